// A small local FTP server for tests, on Qt Network (127.0.0.1, a free
// port), running on the thread that made it (the test keeps its event loop
// running while the upload runs on its worker).
//
// Commands: USER, PASS, AUTH TLS (with the given certificate), PBSZ, PROT,
// TYPE, PWD, CWD, EPSV, PASV, EPRT, PORT, STOR, NOOP, QUIT; others get 502.
// Stored files are kept in memory by the path STOR named. Options: refuse
// every login, fail the first STORs (452 once the file
// is in), offer no TLS (AUTH answered 502).
// The journal records every command (PASS without its argument) so tests
// see what the client did and in what order.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class TFtpTestSession;

class TFtpTestServer : public QTcpServer {
 public:
  // Empty certificate texts: a server without TLS.
  TFtpTestServer(const std::string& CertPem = {}, const std::string& KeyPem = {});
  ~TFtpTestServer() override;

  int Port() const { return FPort; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }

  bool RefuseLogin = false;
  int FailStores = 0;  // how many STOR commands fail before one succeeds
  std::string User = "timing";
  std::string Password = "s3cret pass";

  std::map<std::string, QByteArray> Files;  // by the path STOR named
  std::vector<std::string> Journal;         // "USER timing", "PASS", "AUTH TLS", "EPSV", ...
  std::vector<std::string> PlainPasswords;  // passwords received before TLS was on
  int Stores = 0;                           // STOR commands received
  int Logins = 0;                           // accepted logins

  bool Logged(const std::string& Command) const;
  bool TlsAvailable() const { return !FCert.isEmpty(); }
  const QByteArray& CertPem() const { return FCert; }
  const QByteArray& KeyPem() const { return FKey; }

 protected:
  void incomingConnection(qintptr Descriptor) override;

 private:
  QByteArray FCert, FKey;
  int FPort = 0;
  std::vector<std::unique_ptr<TFtpTestSession>> FSessions;
};
