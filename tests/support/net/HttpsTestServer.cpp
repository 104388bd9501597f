/*
 * Answers HTTPS requests from a table of fixed replies keyed by path. Each accepted socket feeds
 * its bytes to Answer, which gathers them until the request head is complete, logs the path, looks
 * it up and writes the reply. The Serve methods only fill that table, and a later call for the
 * same path replaces the earlier entry. All of it runs in Qt signal handlers, so nothing is
 * answered unless the event loop runs.
 */
#include "tests/support/net/HttpsTestServer.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <stdexcept>

THttpsTestServer::THttpsTestServer(const std::string& CertPem, const std::string& KeyPem) {
  QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
  Config.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(CertPem), QSsl::Pem));
  Config.setPrivateKey(QSslKey(QByteArray::fromStdString(KeyPem), QSsl::Ec, QSsl::Pem));
  // Clients are not asked for a certificate of their own.
  Config.setPeerVerifyMode(QSslSocket::VerifyNone);
  FServer.setSslConfiguration(Config);
  QObject::connect(&FServer, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket*) { ++FHandshakes; });
  QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
    while (FServer.hasPendingConnections()) {
      auto* Socket = static_cast<QSslSocket*>(FServer.nextPendingConnection());
      Socket->setParent(this);
      QObject::connect(Socket, &QSslSocket::readyRead, this, [this, Socket] { Answer(Socket); });
      QObject::connect(Socket, &QSslSocket::disconnected, Socket, &QObject::deleteLater);
      // The request may have arrived before readyRead was connected, and no further signal would
      // announce those bytes.
      if (Socket->bytesAvailable() > 0) Answer(Socket);
    }
  });
  // Port 0 lets the system pick a free port, so the real number can be read only after listen
  // succeeds.
  if (!FServer.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("HTTPS test server cannot listen");
  FPort = FServer.serverPort();
}

THttpsTestServer::~THttpsTestServer() { FServer.close(); }

void THttpsTestServer::Serve(const std::string& Path, int Status, const std::string& Body) {
  FAnswers[Path] = TAnswer{Status, Body};
}

void THttpsTestServer::ServeWithoutLength(const std::string& Path, const std::string& Body) {
  FAnswers[Path] = TAnswer{200, Body, false};
}

void THttpsTestServer::ServeStalled(const std::string& Path, const std::string& Body, int64_t Length) {
  TAnswer A{200, Body};
  A.Stall = Length;
  FAnswers[Path] = A;
}

void THttpsTestServer::Answer(QSslSocket* Socket) {
  // A request can arrive in pieces, so the bytes so far are kept on the socket itself, and nothing
  // is answered before the blank line that ends the head.
  QByteArray Request = Socket->property("request").toByteArray() + Socket->readAll();
  Socket->setProperty("request", Request);
  if (!Request.contains("\r\n\r\n")) return;
  const QList<QByteArray> Words = Request.left(Request.indexOf("\r\n")).split(' ');
  const std::string Path = Words.size() > 1 ? Words[1].toStdString() : std::string();
  FRequests.push_back(Path);
  // The exact path wins; otherwise the query is cut off, so "/a.txt?x=1" falls back to the entry
  // for "/a.txt".
  auto Found = FAnswers.find(Path);
  if (Found == FAnswers.end() && Path.find('?') != std::string::npos)
    Found = FAnswers.find(Path.substr(0, Path.find('?')));
  const TAnswer A = Found == FAnswers.end() ? TAnswer{404, "<html><body>Not Found</body></html>"} : Found->second;
  const char* Reason = A.Status == 200 ? "OK" : A.Status == 404 ? "Not Found" : "Error";
  QByteArray Reply = "HTTP/1.1 " + QByteArray::number(A.Status) + " " + Reason +
                     "\r\nContent-Type: text/plain\r\nConnection: close\r\n" +
                     (A.Length ? "Content-Length: " + QByteArray::number(static_cast<qsizetype>(A.Body.size())) + "\r\n"
                               : QByteArray()) +
                     "\r\n" + QByteArray::fromStdString(A.Body);
  Socket->setProperty("request", QByteArray());
  if (A.Stall >= 0) {
    Socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(A.Stall) +
                  "\r\n\r\n" + QByteArray::fromStdString(A.Body));
    return;
  }
  Socket->write(Reply);
  // Qt sends the pending bytes before it closes, and this close marks the end of a body sent
  // without a length.
  Socket->disconnectFromHost();
}
