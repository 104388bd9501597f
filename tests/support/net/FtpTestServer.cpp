/*
 * Serves FTP uploads from the event loop, without blocking calls: each control connection gets a
 * TFtpTestSession, which cuts the incoming bytes into lines and answers them one by one. EPSV or
 * PASV opens a listener, while EPRT or PORT only notes an address that STOR connects to later;
 * both ways end in Adopt, which collects the bytes. The end of the data connection completes the
 * upload: DataClosed files the bytes and sends the final reply. Sessions write their results
 * straight into the server's public fields. A client must choose the data mode before STOR, and
 * PROT before the data connection is made.
 */
#include "tests/support/net/FtpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

// A listener whose connections are QSslSockets (so they can turn to TLS).
class TSslListener : public QTcpServer {
 public:
  std::function<void(qintptr)> OnIncoming;

 protected:
  // Replaces QTcpServer's own handling, which would wrap the descriptor in a plain QTcpSocket that
  // cannot turn to TLS.
  void incomingConnection(qintptr Descriptor) override {
    if (OnIncoming) OnIncoming(Descriptor);
  }
};

}  // namespace

class TFtpTestSession : public QObject {
 public:
  TFtpTestSession(TFtpTestServer& Server, qintptr Descriptor) : FServer(Server) {
    FControl = new QSslSocket(this);
    FControl->setSocketDescriptor(Descriptor);
    // Only prepares the certificate and key; the connection stays in plain text until AUTH starts
    // the handshake.
    Configure(*FControl);
    QObject::connect(FControl, &QSslSocket::readyRead, this, [this] { ReadControl(); });
    Reply("220 Korvane test FTP server ready.");
  }

 private:
  // A data connection speaks TLS 1.2: a TLS 1.3 server sends session
  // tickets after the handshake, which an uploading client never reads, and
  // a socket closed with unread input resets the connection, dropping the
  // last part of the file before the server has read it.
  void Configure(QSslSocket& Socket, bool Data = false) {
    if (!FServer.TlsAvailable()) return;
    QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
    if (Data) Config.setProtocol(QSsl::TlsV1_2);
    Config.setLocalCertificate(QSslCertificate(FServer.CertPem(), QSsl::Pem));
    // The key is read as an elliptic-curve key, so the test's PEM text must hold one of that type.
    Config.setPrivateKey(QSslKey(FServer.KeyPem(), QSsl::Ec, QSsl::Pem));
    Config.setPeerVerifyMode(QSslSocket::VerifyNone);
    Socket.setSslConfiguration(Config);
  }

  void Reply(const std::string& Line) {
    FControl->write(QByteArray::fromStdString(Line + "\r\n"));
    FControl->flush();
  }

  void ReadControl() {
    FBuffer += FControl->readAll();
    // One read may bring several commands or part of one. "USER a\r\nPA" runs "USER a" and keeps
    // "PA" until the rest arrives.
    for (qsizetype End = FBuffer.indexOf("\r\n"); End >= 0; End = FBuffer.indexOf("\r\n")) {
      const std::string Line = FBuffer.left(End).toStdString();
      FBuffer.remove(0, End + 2);
      Command(Line);
    }
  }

  void Command(const std::string& Line) {
    const size_t Blank = Line.find(' ');
    // Without a blank, Blank is npos and the whole line is the verb. "stor a b.txt" gives STOR
    // with the argument "a b.txt", blanks kept.
    std::string Verb = Line.substr(0, Blank);
    for (char& C : Verb) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    const std::string Arg = Blank == std::string::npos ? std::string() : Line.substr(Blank + 1);
    FServer.Journal.push_back(Verb == "PASS" ? Verb : Line);
    if (Verb == "AUTH") {
      if (!FServer.TlsAvailable()) return Reply("502 TLS not offered here.");
      // Must go out before encryption starts: the client waits for this reply in plain text and
      // only then begins its handshake.
      Reply("234 Proceed with negotiation.");
      FControl->startServerEncryption();
      FTls = true;
    } else if (Verb == "USER") {
      FUser = Arg;
      Reply("331 Password required.");
    } else if (Verb == "PASS") {
      // Noted before the login is checked, so refused passwords are listed too.
      if (!FTls) FServer.PlainPasswords.push_back(Arg);
      if (FServer.RefuseLogin || FUser != FServer.User || Arg != FServer.Password) return Reply("530 Login incorrect.");
      ++FServer.Logins;
      Reply("230 Logged in.");
    } else if (Verb == "PBSZ") {
      Reply("200 PBSZ=0");
    } else if (Verb == "PROT") {
      // Read when a data connection is adopted, so a change does not affect one already open. Any
      // argument other than exactly "P" means plain data.
      FProtected = Arg == "P";
      Reply("200 Protection set.");
    } else if (Verb == "TYPE") {
      Reply("200 Type set.");
    } else if (Verb == "PWD") {
      Reply("257 \"/\" is the current folder.");
    } else if (Verb == "CWD") {
      Reply("250 Folder changed.");
    } else if (Verb == "EPSV" || Verb == "PASV") {
      Listen();
      // PASV sends the port as two bytes: 50000 goes out as 195,80, since 195 * 256 + 80 = 50000.
      const int Port = FListener->serverPort();
      if (Verb == "EPSV")
        Reply("229 Entering Extended Passive Mode (|||" + std::to_string(Port) + "|)");
      else
        Reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(Port / 256) + "," + std::to_string(Port % 256) +
              ")");
    } else if (Verb == "EPRT" || Verb == "PORT") {
      if (!ActiveAddress(Verb, Arg)) return Reply("501 Bad address.");
      Reply("200 Active mode.");
    } else if (Verb == "STOR") {
      Store(Arg);
    } else if (Verb == "NOOP") {
      Reply("200 OK.");
    } else if (Verb == "QUIT") {
      Reply("221 Goodbye.");
      FControl->disconnectFromHost();
    } else {
      Reply("502 Not implemented.");
    }
  }

  void Listen() {
    // Each passive request starts afresh: the previous listener and data connection go before a
    // new free port is taken.
    DropData();
    FListener = new TSslListener();
    FListener->setParent(this);
    FListener->OnIncoming = [this](qintptr D) {
      auto* S = new QSslSocket(this);
      S->setSocketDescriptor(D);
      Adopt(S);
    };
    FListener->listen(QHostAddress::LocalHost, 0);
    // Forgets an earlier EPRT or PORT, so that Store waits for the client instead of connecting
    // out.
    FActivePort = 0;
  }

  bool ActiveAddress(const std::string& Verb, const std::string& Arg) {
    DropData();
    if (Verb == "EPRT") {  // |1|127.0.0.1|port|
      const char D = Arg.empty() ? '|' : Arg[0];
      std::vector<std::string> Parts;
      size_t From = 1;
      for (size_t At = Arg.find(D, From); At != std::string::npos; At = Arg.find(D, From)) {
        Parts.push_back(Arg.substr(From, At - From));
        From = At + 1;
      }
      if (Parts.size() < 3) return false;
      FActiveHost = Parts[1];
      FActivePort = std::atoi(Parts[2].c_str());
    } else {  // h1,h2,h3,h4,p1,p2
      int N[6] = {0};
      if (std::sscanf(Arg.c_str(), "%d,%d,%d,%d,%d,%d", &N[0], &N[1], &N[2], &N[3], &N[4], &N[5]) != 6) return false;
      FActiveHost =
          std::to_string(N[0]) + "." + std::to_string(N[1]) + "." + std::to_string(N[2]) + "." + std::to_string(N[3]);
      FActivePort = N[4] * 256 + N[5];
    }
    FServer.Journal.push_back("active");
    // A port of 0, which atoi also gives for text that is no number, is refused with 501.
    return FActivePort > 0;
  }

  void Adopt(QSslSocket* S) {
    FData = S;
    Configure(*S, true);
    QObject::connect(S, &QSslSocket::readyRead, this, [this, S] { FReceived += S->readAll(); });
    QObject::connect(S, &QSslSocket::errorOccurred, this, [this, S](QAbstractSocket::SocketError) {
      // In FTP the client ends an upload by closing the data connection, so this is the normal end
      // and not a failure.
      if (S->error() == QAbstractSocket::RemoteHostClosedError) return;
      FDataFailed = true;
      FServer.Journal.push_back("data error: " + S->errorString().toStdString());
    });
    QObject::connect(S, &QSslSocket::disconnected, this, [this, S] {
      // Takes the bytes still unread before DataClosed stores the file.
      FReceived += S->readAll();
      DataClosed();
    });
    // This side is the TLS server even in active mode, where it opened the connection itself.
    if (FProtected) S->startServerEncryption();
  }

  void Store(const std::string& Path) {
    ++FServer.Stores;
    // A failing store takes the file and then cannot keep it (as a full disk
    // would): the data connection is not torn down under the client.
    FFailThis = FServer.FailStores > 0;
    if (FFailThis) --FServer.FailStores;
    FStorePath = Path;
    FReceived.clear();
    FDataFailed = false;
    FStoring = true;
    Reply("150 Ready to receive.");
    // In passive mode the client connects to the listener instead, and nothing needs to be done
    // here.
    if (FActivePort > 0) {
      auto* S = new QSslSocket(this);
      QObject::connect(S, &QSslSocket::connected, this, [this, S] { Adopt(S); });
      S->connectToHost(QString::fromStdString(FActiveHost), static_cast<quint16>(FActivePort));
    }
  }

  void DataClosed() {
    // Without a STOR under way a closing data connection gets no reply; clearing the flag next
    // keeps it to one final reply per STOR.
    if (!FStoring) return;
    FStoring = false;
    // Deleted later because this runs inside a signal of that same socket.
    if (FData) FData->deleteLater();
    FData = nullptr;
    // A broken transfer is reported ahead of a scripted failure, and neither leaves an entry in
    // Files.
    if (FDataFailed) return Reply("426 Connection closed; transfer aborted.");
    if (FFailThis) return Reply("452 Insufficient storage space.");
    FServer.Files[FStorePath] = FReceived;
    Reply("226 Transfer complete.");
  }

  void DropData() {
    if (FData) {
      // Cut off first, so that abort does not reach the disconnected handler and send a reply for
      // a dropped connection.
      FData->disconnect(this);
      FData->abort();
      FData->deleteLater();
      FData = nullptr;
    }
    if (FListener) {
      FListener->close();
      FListener->deleteLater();
      FListener = nullptr;
    }
  }

  TFtpTestServer& FServer;
  QSslSocket* FControl = nullptr;
  QPointer<QSslSocket> FData;
  TSslListener* FListener = nullptr;
  QByteArray FBuffer, FReceived;
  std::string FUser, FStorePath, FActiveHost;
  // Above 0 only in active mode; 0 tells Store not to connect out.
  int FActivePort = 0;
  bool FTls = false, FProtected = false, FStoring = false, FDataFailed = false, FFailThis = false;
};

TFtpTestServer::TFtpTestServer(const std::string& CertPem, const std::string& KeyPem)
    : FCert(QByteArray::fromStdString(CertPem)), FKey(QByteArray::fromStdString(KeyPem)) {
  if (!listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("FTP test server cannot listen");
  // Kept in a field so that Port and Host still answer after the listener has closed.
  FPort = serverPort();
}

TFtpTestServer::~TFtpTestServer() {
  close();
  // Sessions hold a reference to this server, so they go while its journal and files still exist.
  FSessions.clear();
}

// Matches a whole entry or its first words up to a blank: "AUTH" finds "AUTH TLS", but "AUT" finds
// nothing. Case counts, since the journal keeps lines as the client sent them.
bool TFtpTestServer::Logged(const std::string& Command) const {
  for (const std::string& L : Journal)
    if (L == Command || L.rfind(Command + " ", 0) == 0) return true;
  return false;
}

void TFtpTestServer::incomingConnection(qintptr Descriptor) {
  // Sessions stay until the server is destroyed, even after QUIT. They are held by pointer because
  // a QObject cannot be moved when the vector grows.
  FSessions.push_back(std::make_unique<TFtpTestSession>(*this, Descriptor));
}
