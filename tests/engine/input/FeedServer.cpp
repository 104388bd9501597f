/*
 * Plays a prepared list of steps to one TCP client at a time on a worker thread. The constructor
 * binds the listening socket, the Add calls fill FSteps, and Start hands the list to Run, which
 * reads it without a lock, so the script must be complete by then. The test's thread follows
 * progress through atomics and reads FSent under FMutex. The waits on clients and the timed steps
 * poll FStop, which Stop sets before it joins.
 */
#include "FeedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

TFeedServer::TFeedServer() {
  FListen = ::socket(AF_INET, SOCK_STREAM, 0);
  if (FListen < 0) return;
  int One = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;  // a free port
  socklen_t Len = sizeof A;
  // With port 0 the system picks the port at bind, so getsockname has to read it back into A. A
  // failure leaves FListen at -1, which makes Listening() false and Start() do nothing.
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(FListen, 4) != 0 ||
      ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
    ::close(FListen);
    FListen = -1;
    return;
  }
  FPort = ntohs(A.sin_port);
}

TFeedServer::~TFeedServer() {
  // The thread polls and accepts on FListen, so it has to end before that socket is closed.
  Stop();
  if (FListen >= 0) ::close(FListen);
}

std::vector<std::string> TFeedServer::ReadFeedLines(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  const std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<std::string> Lines;
  size_t Start = 0;
  while (Start < All.size()) {
    size_t End = All.find('\n', Start);
    // A last line without a line end is kept as it is: for "a\nb" the second search fails, End
    // becomes 2, and substr(2, 1) gives "b".
    if (End == std::string::npos) End = All.size() - 1;
    Lines.push_back(All.substr(Start, End + 1 - Start));
    Start = End + 1;
  }
  return Lines;
}

void TFeedServer::AddLines(const std::vector<std::string>& Lines, size_t From, size_t To) {
  for (size_t I = From; I < Lines.size() && I < To; ++I) AddLine(Lines[I]);
}

void TFeedServer::AddLine(const std::string& Line) { FSteps.push_back({TStep::Line, Line, 0}); }
void TFeedServer::AddDrop() { FSteps.push_back({TStep::Drop, {}, 0}); }
void TFeedServer::AddStall(int Ms) { FSteps.push_back({TStep::Stall, {}, Ms}); }
void TFeedServer::AddStallUntilClosed() { FSteps.push_back({TStep::StallUntilClosed, {}, 0}); }
void TFeedServer::AddHold() { FSteps.push_back({TStep::Hold, {}, 0}); }

void TFeedServer::SetPace(int Burst, int PauseMs) {
  FBurst = Burst;
  FPauseMs = PauseMs;
}

void TFeedServer::Start() {
  if (FListen < 0 || FThread.joinable()) return;
  FThread = std::thread([this] { Run(); });
}

void TFeedServer::Stop() {
  FStop.store(true);
  if (FThread.joinable()) FThread.join();
}

std::string TFeedServer::SentBytes() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FSent;
}

int TFeedServer::AcceptClient() {
  while (!FStop.load()) {
    pollfd P{FListen, POLLIN, 0};
    // The 20 ms limit lets the loop see FStop soon after Stop() even when no client ever connects.
    if (::poll(&P, 1, 20) > 0) {
      const int Fd = ::accept(FListen, nullptr, nullptr);
      if (Fd >= 0) {
        ++FConnections;
        FClient.store(Fd);
        return Fd;
      }
    }
  }
  return -1;
}

// A timeout or a failed poll counts as still open. Up to 256 bytes the client sent are read and
// discarded, because only a recv of 0 or a real error tells a close from incoming data.
bool TFeedServer::PeerClosed(int Fd, int WaitMs) {
  pollfd P{Fd, POLLIN, 0};
  if (::poll(&P, 1, WaitMs) <= 0) return false;
  if (P.revents & (POLLHUP | POLLERR)) return true;
  char Buf[256];
  const ssize_t N = ::recv(Fd, Buf, sizeof Buf, MSG_DONTWAIT);
  return N == 0 || (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

bool TFeedServer::SendAll(int Fd, const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    // One send may take only part of the bytes, so Done advances by what was taken. MSG_NOSIGNAL
    // turns a write to a closed peer into an error return instead of a SIGPIPE that would end the
    // test process.
    const ssize_t N = ::send(Fd, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<size_t>(N);
  }
  return true;
}

void TFeedServer::CloseClient(int& Fd) {
  if (Fd >= 0) {
    ::shutdown(Fd, SHUT_RDWR);
    ::close(Fd);
  }
  Fd = -1;
  FClient.store(-1);
}

void TFeedServer::Run() {
  int Fd = AcceptClient();
  int InBurst = 0;
  size_t I = 0;
  while (!FStop.load() && Fd >= 0 && I < FSteps.size()) {
    const TStep& S = FSteps[I];
    switch (S.Kind) {
      case TStep::Line:
        // A client that went away is noticed before a line is given to it, so
        // every line is either sent in full to a live client or sent again.
        if (PeerClosed(Fd, 0)) {
          CloseClient(Fd);
          Fd = AcceptClient();
          continue;
        }
        // On failure the step index stays put, so the next client gets this line from its first
        // byte, and the cut-off attempt is counted neither in FSent nor in FLinesSent.
        if (!SendAll(Fd, S.Text)) {
          CloseClient(Fd);
          Fd = AcceptClient();
          continue;
        }
        {
          std::lock_guard<std::mutex> Lock(FMutex);
          FSent += S.Text;
        }
        ++FLinesSent;
        // With a burst of 50 and a pause of 2, the thread sleeps 2 ms after every 50th line. Drops
        // and stalls do not reset the count, and a burst of 0 turns pacing off.
        if (FBurst > 0 && ++InBurst >= FBurst) {
          InBurst = 0;
          if (FPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FPauseMs));
        }
        break;
      case TStep::Drop:
        CloseClient(Fd);
        Fd = AcceptClient();
        break;
      case TStep::Stall: {
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(S.Ms);
        while (!FStop.load() && std::chrono::steady_clock::now() < Until)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        break;
      }
      case TStep::Hold:
        while (!FStop.load() && !FReleased.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        break;
      case TStep::StallUntilClosed:
        // The wait is inside PeerClosed, up to 20 ms a call, so the empty body does not spin on a
        // quiet client.
        while (!FStop.load() && !PeerClosed(Fd, 20)) {
        }
        CloseClient(Fd);
        Fd = AcceptClient();
        break;
    }
    ++I;
  }
  // A script that ends in a drop counts as finished only after another client has connected, since
  // that step waits in AcceptClient first.
  FFinished.store(I >= FSteps.size());
  // Keep the last connection open until stopped, as a quiet feed would.
  while (!FStop.load() && Fd >= 0) {
    if (PeerClosed(Fd, 20)) {
      CloseClient(Fd);
      Fd = AcceptClient();
    }
  }
  CloseClient(Fd);
}
