/*
 * Serves one client at a time from a background thread that polls a wake pipe, the listening
 * socket and the client socket. Calls from the test only queue commands under FMutex and write a
 * byte to the pipe, so while the thread runs it alone touches the sockets and the TLS session.
 * Received bytes collect in FPending, are cut at CR LF, then recorded and perhaps answered line by
 * line. Counters and flags the test reads without the lock are atomics. The destructor must join
 * the thread before it releases anything the thread uses.
 */
#include "SupplierServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

// Steady time never jumps with the system clock, so differences between received lines are
// reliable; the value is not a time of day.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The socket is already listening when the constructor returns, so a test can connect at once.
// Setup failures throw.
TSupplierServer::TSupplierServer(const TTls* Tls) {
  if (Tls) {
    FCtx = SSL_CTX_new(TLS_server_method());
    BIO* CertBio = BIO_new_mem_buf(Tls->CertPem.data(), int(Tls->CertPem.size()));
    BIO* KeyBio = BIO_new_mem_buf(Tls->KeyPem.data(), int(Tls->KeyPem.size()));
    X509* Cert = PEM_read_bio_X509(CertBio, nullptr, nullptr, nullptr);
    EVP_PKEY* Key = PEM_read_bio_PrivateKey(KeyBio, nullptr, nullptr, nullptr);
    // The context takes its own references to the certificate and key, so the local ones are freed
    // whether or not this succeeds.
    const bool Ok =
        FCtx && Cert && Key && SSL_CTX_use_certificate(FCtx, Cert) == 1 && SSL_CTX_use_PrivateKey(FCtx, Key) == 1;
    X509_free(Cert);
    EVP_PKEY_free(Key);
    BIO_free(CertBio);
    BIO_free(KeyBio);
    if (!Ok) throw std::runtime_error("supplier test server: TLS setup failed");
  }
  FListen = ::socket(AF_INET, SOCK_STREAM, 0);
  int One = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
  A.sin_port = 0;
  if (::bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || ::listen(FListen, 8) != 0)
    throw std::runtime_error("supplier test server: cannot listen");
  socklen_t Len = sizeof A;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &Len);
  FPort = ntohs(A.sin_port);
  // The pipe must exist before the thread starts, because Run polls its read end from the first
  // turn.
  if (::pipe(FWake) != 0) throw std::runtime_error("supplier test server: pipe");
  FThread = std::thread([this] { Run(); });
}

TSupplierServer::~TSupplierServer() {
  // Set the flag before waking, so the thread sees it as soon as poll returns. Closing descriptors
  // waits until after the join.
  FStop = true;
  Wake();
  if (FThread.joinable()) FThread.join();
  CloseClient();
  if (FListen >= 0) ::close(FListen);
  ::close(FWake[0]);
  ::close(FWake[1]);
  if (FCtx) SSL_CTX_free(FCtx);
}

void TSupplierServer::SetLoginReply(const std::string& Data) {
  std::lock_guard<std::mutex> Lock(FMutex);
  FLoginReply = Data;
}

// The byte stays in the pipe until Run drains it, so a wake sent before the thread reaches poll is
// not lost.
void TSupplierServer::Wake() {
  const char C = 1;
  [[maybe_unused]] ssize_t N = ::write(FWake[1], &C, 1);
}

void TSupplierServer::Send(const std::string& Bytes) {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FCommands.push_back({TCommand::Send, Bytes});
  }
  Wake();
}

void TSupplierServer::Drop() {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FCommands.push_back({TCommand::Drop, {}});
  }
  Wake();
}

void TSupplierServer::Refuse() {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FCommands.push_back({TCommand::Refuse, {}});
  }
  Wake();
}

std::vector<TSupplierServer::TReceived> TSupplierServer::Received() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FReceived;
}

std::vector<std::string> TSupplierServer::Lines(int Connection) const {
  std::vector<std::string> Out;
  for (const TReceived& R : Received())
    if (R.Connection == Connection) Out.push_back(R.Line);
  return Out;
}

// Can be called with no client. Clearing FPending keeps half a line from one connection from being
// joined to the first line of the next.
void TSupplierServer::CloseClient() {
  if (FSsl) {
    SSL_shutdown(FSsl);
    SSL_free(FSsl);
    FSsl = nullptr;
  }
  if (FClient >= 0) ::close(FClient);
  FClient = -1;
  FPending.clear();
  FClientUp = false;
}

// Loops because a send may take only part: of 10 bytes, if 6 go out, Done becomes 6 and the next
// call offers 4. MSG_NOSIGNAL turns a plain send to a closed peer into an error instead of
// SIGPIPE. A failure returns false and leaves the client open.
bool TSupplierServer::Write(const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const int N = FSsl ? SSL_write(FSsl, Bytes.data() + Done, int(Bytes.size() - Done))
                       : int(::send(FClient, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL));
    if (N <= 0) return false;
    Done += size_t(N);
  }
  return true;
}

void TSupplierServer::Accept() {
  const int Fd = ::accept(FListen, nullptr, nullptr);
  if (Fd < 0) return;
  CloseClient();  // one client at a time: a new one replaces the old
  // The socket blocks, so these ten-second limits keep a silent peer from holding the thread, and
  // the destructor's join, indefinitely.
  timeval Tv{10, 0};
  ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Tv, sizeof Tv);
  ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &Tv, sizeof Tv);
  if (FCtx) {
    SSL* S = SSL_new(FCtx);
    SSL_set_fd(S, Fd);
    if (SSL_accept(S) != 1) {
      // A failed handshake is counted separately and gets no connection number. The error queue is
      // per thread and is cleared so that old entries do not colour later TLS calls.
      ++FFailedHandshakes;
      SSL_free(S);
      ::close(Fd);
      ERR_clear_error();
      return;
    }
    FSsl = S;
  }
  FClient = Fd;
  ++FConnections;
  FClientUp = true;
}

// The line is recorded before the reply goes out, so a client that has seen the answer can rely on
// Received holding the command. Write runs after the lock is released, so a slow client does not
// block the test's calls.
void TSupplierServer::Line(const std::string& Text) {
  std::string Reply;
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FReceived.push_back({FConnections.load(), SteadyMs(), Text});
    if (Text.rfind("LOGIN:", 0) == 0 && !FLoginReply.empty()) Reply = "LOGIN:::" + FLoginReply + "\r\n";
  }
  if (FAutoAck && (Text.rfind("JOIN:", 0) == 0 || Text.rfind("LEAVE:", 0) == 0)) {
    // "ACK:" ID ":" CHANNEL ":" of the command.
    const size_t A = Text.find(':');
    // "JOIN:7:timing:x" has colons at 4, 6 and 13, giving "ACK:7:timing:". Without a third colon
    // the channel is the rest of the text; without a second, "JOIN:7" gives "ACK:7::".
    const size_t B = Text.find(':', A + 1);
    const size_t C = B == std::string::npos ? std::string::npos : Text.find(':', B + 1);
    Reply = "ACK:" + Text.substr(A + 1, B - A - 1) + ":" +
            (B == std::string::npos ? std::string() : Text.substr(B + 1, C - B - 1)) + ":\r\n";
  }
  if (!Reply.empty()) Write(Reply);
}

void TSupplierServer::ReadClient() {
  char Buf[65536];
  // poll sees only the socket, not bytes TLS has already decrypted, so those are drained here;
  // otherwise they would wait for more network data. A plain socket with data left simply polls
  // ready again.
  do {
    const int N = FSsl ? SSL_read(FSsl, Buf, sizeof Buf) : int(::recv(FClient, Buf, sizeof Buf, 0));
    if (N <= 0) {
      CloseClient();
      return;
    }
    FPending.append(Buf, size_t(N));
  } while (FSsl && SSL_pending(FSsl) > 0);
  size_t End;
  // Searching all of FPending finds a CR LF even when it was split between reads. "A\r\nB" yields
  // the line A and keeps B for later.
  while ((End = FPending.find("\r\n")) != std::string::npos) {
    const std::string Text = FPending.substr(0, End);
    FPending.erase(0, End + 2);
    Line(Text);
    if (FClient < 0) return;
  }
}

void TSupplierServer::Run() {
  while (!FStop) {
    pollfd Fds[3];
    int N = 0;
    Fds[N++] = {FWake[0], POLLIN, 0};
    // Slots shift once Refuse has closed the listener: the client is then at 1 instead of 2, so
    // positions are remembered rather than fixed.
    const int ListenAt = FListen >= 0 ? N : -1;
    if (FListen >= 0) Fds[N++] = {FListen, POLLIN, 0};
    const int ClientAt = FClient >= 0 ? N : -1;
    if (FClient >= 0) Fds[N++] = {FClient, POLLIN, 0};
    ::poll(Fds, nfds_t(N), 50);
    if (Fds[0].revents & POLLIN) {
      char Drain[64];
      [[maybe_unused]] ssize_t R = ::read(FWake[0], Drain, sizeof Drain);
    }
    if (FStop) break;
    if (ListenAt >= 0 && (Fds[ListenAt].revents & POLLIN)) Accept();
    // FClient is tested again because Accept may have closed the old client and then failed the
    // new handshake.
    if (ClientAt >= 0 && FClient >= 0 && (Fds[ClientAt].revents & (POLLIN | POLLHUP | POLLERR))) ReadClient();
    // The test's commands, in order; a Send waits for a client.
    for (;;) {
      TCommand C;
      {
        std::lock_guard<std::mutex> Lock(FMutex);
        if (FCommands.empty()) break;
        // A Send without a client stays at the front and also holds back any Drop or Refuse queued
        // behind it.
        if (FCommands.front().Kind == TCommand::Send && FClient < 0) break;
        C = std::move(FCommands.front());
        FCommands.pop_front();
      }
      if (C.Kind == TCommand::Send) {
        // Only blocks written in full are counted; a failed Send adds nothing, even if part of it
        // went out.
        if (Write(C.Bytes)) FBytesSent += C.Bytes.size();
      } else if (C.Kind == TCommand::Drop) {
        CloseClient();
      } else if (FListen >= 0) {
        ::close(FListen);
        // Refusing affects new connections only; the current client stays connected and is still
        // served.
        FListen = -1;
        FListening = false;
      }
    }
  }
}
