// A loopback record-feed server for tests: listens on 127.0.0.1 on a free
// port and plays a script of feed lines to one client at a time, at a chosen
// pace, with drops of the connection, stalls and extra lines (a run change)
// placed anywhere in the script. Plain POSIX sockets on a thread of its own,
// so it runs whatever the Qt event loop of the test is doing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFeedServer {
 public:
  struct TStep {
    enum TKind { Line, Drop, Stall, StallUntilClosed, Hold } Kind = Line;
    std::string Text;  // Line: the bytes to send, line end included
    int Ms = 0;        // Stall: how long nothing is sent
  };

  TFeedServer();
  ~TFeedServer();
  TFeedServer(const TFeedServer&) = delete;
  TFeedServer& operator=(const TFeedServer&) = delete;

  uint16_t Port() const { return FPort; }
  bool Listening() const { return FListen >= 0; }

  // The lines of a recorded feed file, each with its own line end as stored.
  static std::vector<std::string> ReadFeedLines(const std::string& Path);

  // Script building (before Start).
  void AddLines(const std::vector<std::string>& Lines, size_t From = 0, size_t To = SIZE_MAX);
  void AddLine(const std::string& Line);
  void AddDrop();              // close the connection; the rest goes to the next one
  void AddStall(int Ms);       // send nothing for Ms, keep the connection
  void AddStallUntilClosed();  // send nothing until the client closes
  void AddHold();              // send nothing until Release(), keep the connection
  // Pace: Burst lines, then a pause of PauseMs (0: as fast as the socket takes).
  void SetPace(int Burst, int PauseMs);

  void Start();
  void Stop();
  // Lets the script go on past its holds (any thread).
  void Release() { FReleased.store(true); }

  // What was delivered: the bytes of every line sent in full, in order.
  std::string SentBytes() const;
  size_t LinesSent() const { return FLinesSent.load(); }
  int Connections() const { return FConnections.load(); }
  bool Finished() const { return FFinished.load(); }
  // True while a client connection is open.
  bool ClientConnected() const { return FClient.load() >= 0; }

 private:
  void Run();
  int AcceptClient();  // waits for the next client; -1 when stopping
  bool PeerClosed(int Fd, int WaitMs);
  bool SendAll(int Fd, const std::string& Bytes);
  void CloseClient(int& Fd);

  int FListen = -1;
  uint16_t FPort = 0;
  std::vector<TStep> FSteps;
  int FBurst = 0;
  int FPauseMs = 0;
  std::thread FThread;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FReleased{false};
  std::atomic<int> FConnections{0};
  std::atomic<int> FClient{-1};
  std::atomic<size_t> FLinesSent{0};
  mutable std::mutex FMutex;
  std::string FSent;
};
