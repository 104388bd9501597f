// A local HTTPS server for tests (Qt's QSslServer on 127.0.0.1, a free
// port), serving fixed answers by path. It runs on the thread that made it:
// the test keeps that thread's event loop running (PumpUntil) while the
// transfer under test runs on its worker.
//
//   THttpsTestServer Server(Certs.ServerCertPem, Certs.ServerKeyPem);
//   Server.Serve("/a.txt", 200, "text");
//   Server.Serve("/gone", 500, "<html>error</html>");   // any path not served: 404
//   ... "https://127.0.0.1:" + Server.Port() + "/a.txt"
//   Server.Requests();   // the request paths, as sent (still encoded)
#pragma once

#include <QSslServer>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QSslSocket;

class THttpsTestServer : public QObject {
 public:
  THttpsTestServer(const std::string& CertPem, const std::string& KeyPem);
  ~THttpsTestServer() override;

  // A path without "?" also answers requests of that path with a query.
  void Serve(const std::string& Path, int Status, const std::string& Body);
  // The same without a "Content-Length" header (the body ends with the
  // connection).
  void ServeWithoutLength(const std::string& Path, const std::string& Body);
  // Announces Length bytes, sends Body and then holds the connection
  // without sending more (a server that stalls).
  void ServeStalled(const std::string& Path, const std::string& Body, int64_t Length);
  int Port() const { return FPort; }
  std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(FPort); }
  const std::vector<std::string>& Requests() const { return FRequests; }
  int Handshakes() const { return FHandshakes; }

 private:
  struct TAnswer {
    int Status = 404;
    std::string Body;
    bool Length = true;
    int64_t Stall = -1;  // the announced length of a stalled answer (-1 = none)
  };
  void Answer(QSslSocket* Socket);

  QSslServer FServer;
  int FPort = 0;
  int FHandshakes = 0;
  std::map<std::string, TAnswer> FAnswers;
  std::vector<std::string> FRequests;
};
