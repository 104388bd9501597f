// feed-sim: serves "$" records on 127.0.0.1 (loopback only) to every client,
// as a timing system does: a generated race (deterministic from --seed) or a
// recorded log paced one second per "$F" record.
//
//   feed-sim [--port 10030] [--seed 1] [--laps 30] [--pit-lane full|in-out] [--speed 1] [--warmup N]
//            [--start-crossings 0|1] [--log FILE] [--truth FILE]
//   feed-sim [--seed 1] [--laps 30 | --hours H] [--pit-lane full|in-out] [--start-crossings 0|1]
//            --write FILE
//   feed-sim --map FOLDER
//
// --hours H generates a 60-car endurance race of H hours instead; --write
// FILE writes the whole generated race to FILE as a log and ends; --map
// FOLDER writes the course's track map files into FOLDER and ends.
// --pit-lane in-out gives the pit lane only a pit-in and a pit-out line (no
// finish line of its own) and sends no track definition, as some timing
// systems do; "full" (the default) adds the pit lane's finish line.
// --speed N runs N seconds of feed time per second (--warmup N: the first
// N feed seconds 30 times as fast, so that a race at real pace has its
// first laps behind it within seconds); --truth FILE writes the
// generated race's standings after every lap, as decode-log prints them, one
// block per lap, blocks separated by an empty line. --start-crossings 1: the
// grid's race records come before the green, and each car's crossing of the
// start/finish line at the start follows it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/feed-sim/Course.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

volatile sig_atomic_t Stop = 0;

void OnSignal(int) { Stop = 1; }

struct TArgs {
  int Port = 10030;
  uint32_t Seed = 1;
  int Laps = 30;
  double Speed = 1;
  double Hours = 0;
  int64_t Warmup = 0;  // feed seconds served 30 times faster first
  bool PitInOutOnly = false;
  bool StartCrossings = false;
  std::string Log, Truth, Write, Map;
};

bool ParseArgs(int argc, char** argv, TArgs& A) {
  for (int I = 1; I < argc; ++I) {
    const std::string K = argv[I];
    if (I + 1 >= argc) return false;
    const std::string V = argv[++I];
    char* End = nullptr;
    if (K == "--port") {
      const long P = std::strtol(V.c_str(), &End, 10);
      if (*End || P < 1 || P > 65535) return false;
      A.Port = static_cast<int>(P);
    } else if (K == "--seed") {
      A.Seed = static_cast<uint32_t>(std::strtoul(V.c_str(), &End, 10));
      if (*End) return false;
    } else if (K == "--laps") {
      A.Laps = static_cast<int>(std::strtol(V.c_str(), &End, 10));
      if (*End || A.Laps < 2) return false;
    } else if (K == "--speed") {
      A.Speed = std::strtod(V.c_str(), &End);
      if (*End || !(A.Speed > 0) || A.Speed > 1000) return false;
    } else if (K == "--log") {
      A.Log = V;
    } else if (K == "--truth") {
      A.Truth = V;
    } else if (K == "--hours") {
      A.Hours = std::strtod(V.c_str(), &End);
      if (*End || !(A.Hours > 0) || A.Hours > 48) return false;
    } else if (K == "--write") {
      A.Write = V;
    } else if (K == "--warmup") {
      A.Warmup = std::strtoll(V.c_str(), &End, 10);
      if (*End || A.Warmup < 0) return false;
    } else if (K == "--pit-lane") {
      if (V != "full" && V != "in-out") return false;
      A.PitInOutOnly = V == "in-out";
    } else if (K == "--start-crossings") {
      if (V != "0" && V != "1") return false;
      A.StartCrossings = V == "1";
    } else if (K == "--map") {
      A.Map = V;
    } else {
      return false;
    }
  }
  return true;
}

// The listening socket on 127.0.0.1 and its clients.
class TServer {
 public:
  bool Listen(int Port) {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListen < 0) return false;
    const int One = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || listen(FListen, 8) != 0) return false;
    fcntl(FListen, F_SETFL, O_NONBLOCK);
    return true;
  }
  // The session's header records a client gets as it joins (empty: none).
  std::function<std::string()> Greeting;

  void Accept() {
    for (;;) {
      const int C = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (C < 0) return;
      const std::string Header = Greeting ? Greeting() : std::string();
      if (!Header.empty() && !SendAll(C, Header)) {
        close(C);
        continue;
      }
      FClients.push_back(C);
      std::fprintf(stderr, "feed-sim: client connected (%zu)\n", FClients.size());
    }
  }
  // Sends to every client; a client that cannot take the bytes is dropped.
  void Send(const std::string& Bytes) {
    for (size_t I = 0; I < FClients.size();) {
      if (SendAll(FClients[I], Bytes)) {
        ++I;
        continue;
      }
      close(FClients[I]);
      FClients.erase(FClients.begin() + static_cast<long>(I));
      std::fprintf(stderr, "feed-sim: client gone (%zu)\n", FClients.size());
    }
  }
  static bool SendAll(int Client, const std::string& Bytes) {
    size_t Done = 0;
    while (Done < Bytes.size()) {
      const ssize_t N = send(Client, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }
  ~TServer() {
    for (int C : FClients) close(C);
    if (FListen >= 0) close(FListen);
  }

 private:
  int FListen = -1;
  std::vector<int> FClients;
};

// Waits until the feed second's wall time, taking clients meanwhile.
void WaitUntil(TServer& Server, std::chrono::steady_clock::time_point At) {
  while (!Stop) {
    Server.Accept();
    const auto Now = std::chrono::steady_clock::now();
    if (Now >= At) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(At - Now, std::chrono::milliseconds(20)));
  }
}

// The header records of a recorded log sent so far: "$I" starts them
// afresh; the run, track, classes, entries and extras follow, the latest
// record of each (by its type and first field) in the order first seen.
class TLogHeader {
 public:
  void Take(const std::string& Line) {
    static const char* const kTypes[] = {"$B", "$T", "$C", "$COMP", "$A", "$E"};
    const size_t Comma = Line.find(',');
    const std::string Type = Line.substr(0, Comma);
    if (Type == "$I") {
      FLines.assign(1, {"$I", Line});
      return;
    }
    if (std::find(std::begin(kTypes), std::end(kTypes), Type) == std::end(kTypes)) return;
    const size_t Second = Comma == std::string::npos ? Comma : Line.find(',', Comma + 1);
    const std::string Key = Type == "$T" || Type == "$B" ? Type : Line.substr(0, Second);
    for (auto& [K, L] : FLines)
      if (K == Key) {
        L = Line;
        return;
      }
    FLines.push_back({Key, Line});
  }
  std::string Text() const {
    std::string B;
    for (const auto& KL : FLines) B += KL.second + "\r\n";
    return B;
  }

 private:
  std::vector<std::pair<std::string, std::string>> FLines;
};

std::string Joined(const std::vector<std::string>& Lines) {
  std::string B;
  for (const std::string& L : Lines) B += L + "\r\n";
  return B;
}

}  // namespace

int main(int argc, char** argv) {
  TArgs A;
  if (!ParseArgs(argc, argv, A)) {
    std::fprintf(stderr,
                 "usage: feed-sim [--port 10030] [--seed 1] [--laps 30] [--pit-lane full|in-out] [--speed 1] [--warmup N]\n"
                 "                [--start-crossings 0|1] [--log FILE] [--truth FILE]\n"
                 "       feed-sim [--seed 1] [--laps 30 | --hours H] [--pit-lane full|in-out] [--start-crossings 0|1]\n"
                 "                --write FILE\n"
                 "       feed-sim --map FOLDER\n");
    return 2;
  }
  if (!A.Map.empty()) {
    std::string Error;
    if (WriteCourseMap(A.Map, Error)) return 0;
    std::fprintf(stderr, "feed-sim: %s\n", Error.c_str());
    return 1;
  }
  TRaceOptions O;
  if (A.Hours > 0) O = EnduranceRaceOptions(A.Hours);
  O.Seed = A.Seed;
  O.Laps = A.Laps;
  O.PitInOutOnly = A.PitInOutOnly;
  O.StartCrossings = A.StartCrossings;
  if (!A.Write.empty()) {
    std::ofstream Out(A.Write, std::ios::binary | std::ios::trunc);
    Out << RaceLogText(O);
    if (!Out.flush()) {
      std::fprintf(stderr, "feed-sim: cannot write %s\n", A.Write.c_str());
      return 1;
    }
    return 0;
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  signal(SIGPIPE, SIG_IGN);
  TServer Server;
  if (!Server.Listen(A.Port)) {
    std::fprintf(stderr, "feed-sim: cannot listen on 127.0.0.1:%d: %s\n", A.Port, std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "feed-sim: serving %s on 127.0.0.1:%d at speed %g\n",
               A.Log.empty() ? "a generated race" : A.Log.c_str(), A.Port, A.Speed);
  auto Next = std::chrono::steady_clock::now();
  int64_t Served = 0;  // feed seconds sent
  const auto Step = [&] {
    const double Speed = Served++ < A.Warmup ? 30 * A.Speed : A.Speed;
    Next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / Speed));
    WaitUntil(Server, Next);
  };

  if (!A.Log.empty()) {
    // A recorded log: every line as it was recorded, a second per "$F".
    std::ifstream In(A.Log, std::ios::binary);
    if (!In) {
      std::fprintf(stderr, "feed-sim: cannot read %s\n", A.Log.c_str());
      return 1;
    }
    std::string Line, Pending;
    // A client that joins gets the header records the others were sent.
    TLogHeader Sent, Coming;
    Server.Greeting = [&Sent] { return Sent.Text(); };
    while (!Stop && std::getline(In, Line)) {
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      Pending += Line + "\r\n";
      Coming.Take(Line);
      if (Line.rfind("$F", 0) == 0) {
        Server.Send(Pending);
        Sent = Coming;
        Pending.clear();
        Step();
      }
    }
    if (!Pending.empty()) Server.Send(Pending);
    while (!Stop) WaitUntil(Server, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    return 0;
  }

  TRaceGenerator Race(O);
  std::ofstream Truth;
  if (!A.Truth.empty()) {
    Truth.open(A.Truth, std::ios::trunc);
    if (!Truth) {
      std::fprintf(stderr, "feed-sim: cannot write %s\n", A.Truth.c_str());
      return 1;
    }
  }
  // A client that joins gets the session's header records first.
  Server.Greeting = [&Race] { return Joined(Race.Header()); };
  WaitUntil(Server, Next);
  while (!Stop) {
    Server.Send(Joined(Race.NextSecond()));
    for (const auto& Block : Race.TakeStandings()) {
      if (!Truth.is_open()) continue;
      for (const std::string& L : Block) Truth << L << "\n";
      Truth << "\n";
      Truth.flush();
    }
    Step();
  }
  return 0;
}
