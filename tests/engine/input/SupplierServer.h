// A loopback supplier-feed server for tests: listens on 127.0.0.1 on a free
// port, plain or TLS (OpenSSL, with the test certificates), on a thread of
// its own so it runs whatever the test's event loop is doing. It answers a
// LOGIN with the reply the test chose, acknowledges JOIN and LEAVE, records
// every line it receives with the connection and the time it came, and on
// the test's word sends bytes (fixture lines cut anywhere), drops the
// connection or stops listening (later connections are refused). What is
// not sent is a stall.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_ctx_st;
struct ssl_st;

class TSupplierServer {
 public:
  struct TTls {
    std::string CertPem;
    std::string KeyPem;
  };
  struct TReceived {
    int Connection = 0;  // from 1
    int64_t Ms = 0;      // steady clock
    std::string Line;    // without its CR LF
  };

  explicit TSupplierServer(const TTls* Tls = nullptr);
  ~TSupplierServer();
  TSupplierServer(const TSupplierServer&) = delete;
  TSupplierServer& operator=(const TSupplierServer&) = delete;

  uint16_t Port() const { return FPort; }

  // The DATA of the LOGIN reply ("LOGIN:::" + Data); empty: no reply.
  void SetLoginReply(const std::string& Data);
  // ACK every JOIN and LEAVE ("ACK:" ID ":" CHANNEL ":"); on by default.
  void SetAutoAck(bool On) { FAutoAck = On; }

  // Queued for the server's thread, in order; a Send waits for a client.
  void Send(const std::string& Bytes);
  void Drop();
  void Refuse();

  std::vector<TReceived> Received() const;
  // The lines of one connection.
  std::vector<std::string> Lines(int Connection) const;
  int Connections() const { return FConnections.load(); }
  int FailedHandshakes() const { return FFailedHandshakes.load(); }
  bool ClientConnected() const { return FClientUp.load(); }
  bool Listening() const { return FListening.load(); }
  // Bytes of the queued Sends written so far.
  size_t BytesSent() const { return FBytesSent.load(); }

 private:
  struct TCommand {
    enum TKind { Send, Drop, Refuse } Kind = Send;
    std::string Bytes;
  };
  void Run();
  void Accept();
  void ReadClient();
  void Line(const std::string& Text);
  bool Write(const std::string& Bytes);
  void CloseClient();
  void Wake();

  ssl_ctx_st* FCtx = nullptr;
  int FListen = -1;
  int FClient = -1;
  ssl_st* FSsl = nullptr;
  int FWake[2] = {-1, -1};
  uint16_t FPort = 0;
  std::string FPending;  // received text not yet a line
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FAutoAck{true};
  std::atomic<bool> FClientUp{false};
  std::atomic<bool> FListening{true};
  std::atomic<int> FConnections{0};
  std::atomic<int> FFailedHandshakes{0};
  std::atomic<size_t> FBytesSent{0};
  mutable std::mutex FMutex;
  std::string FLoginReply = "{\"pingRate\":5}";
  std::deque<TCommand> FCommands;
  std::vector<TReceived> FReceived;
};
