// HTTPS downloads and FTP uploads against local servers on 127.0.0.1, run
// on the net worker while this (the main) thread keeps the servers' event
// loop going: a transfer that waited on the main thread would never end.

#include "platform/net/NetTransfer.h"
#include "platform/net/NetWorker.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/net/FtpTestServer.h"
#include "tests/support/net/HttpsTestServer.h"
#include "tests/support/net/NetTestApp.h"
#include "tests/support/net/TestCertificates.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

QCoreApplication* App() { return NetTestApp(); }

// Runs Work on a worker and pumps this thread's events until it is done.
template <class R>
R OnWorker(TNetWorker& Worker, std::function<R(const std::atomic<bool>&)> Work) {
  // Stays empty until the callback has run, which makes it the end condition of the loop below.
  // The callback is expected on this thread, inside processEvents, so neither variable has a lock.
  std::optional<R> Result;
  Qt::HANDLE MainThread = QThread::currentThreadId();
  Qt::HANDLE DoneThread = nullptr;
  Worker.Run<R>(std::move(Work), [&](R Got) {
    DoneThread = QThread::currentThreadId();
    Result = std::move(Got);
  });
  QElapsedTimer T;
  // The loop gives up after 20 s. That is longer than the 5 s connect limit and the 10 s stall
  // limit set in Trusting, so a single attempt that runs into one of them can still report its own
  // error.
  T.start();
  while (!Result && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(Result.has_value()) << "the transfer did not end";
  EXPECT_EQ(DoneThread, MainThread) << "the result must come back on the main thread";
  // After a timeout the caller gets a default R, so its own checks run and fail instead of reading
  // an empty optional.
  return Result.value_or(R{});
}

// A file that cannot be opened reads as an empty text, so a comparison with a non-empty body fails
// without a separate check.
std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class NetTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object has to exist before OnWorker pumps events.
    App();
    Folder = TestRootFolder() + "/net";
    std::filesystem::create_directories(Folder);
  }
  TNetOptions Trusting() const {
    TNetOptions O;
    // The servers' certificates come from the tests' own CA, which the client knows only through
    // this file.
    O.CaFile = Certs().CaFile;
    O.ConnectTimeoutMs = 5000;
    O.StallTimeoutMs = 10000;
    return O;
  }
  TNetResult Get(const std::string& Url, const TNetOptions& O, const std::string& File) {
    return OnWorker<TNetResult>(Worker, [&](const std::atomic<bool>&) { return HttpsGetToFile(Url, File, O); });
  }
  TFtpUploadResult Put(const TFtpSettings& S, const std::string& Local, const std::string& Remote) {
    // With the 2 given here, a store that fails once is sent on attempt 2, and one that fails
    // twice is given up, as the failure cases further down expect.
    return OnWorker<TFtpUploadResult>(Worker, [&](const std::atomic<bool>&) { return FtpUpload(S, Local, Remote, 2); });
  }
  std::string Folder;
  TNetWorker Worker;
};

TEST_F(NetTransferTest, OnlyA2xxAnswerOverAVerifiedConnectionCounts) {
  THttpsTestServer Good(Certs().ServerCertPem, Certs().ServerKeyPem);
  Good.Serve("/list.txt", 200, "12|GT|Driver");
  Good.Serve("/broken", 500, "<html><body>Internal Server Error</body></html>");
  THttpsTestServer WrongHost(Certs().WrongHostCertPem, Certs().WrongHostKeyPem);
  // The same path and body as on the good server, so the certificate is all that can make this
  // download fail.
  WrongHost.Serve("/list.txt", 200, "12|GT|Driver");
  TNetOptions SystemOnly = Trusting();
  // Without the CA file, the address that succeeds in the first case must fail: the server is the
  // same, only the trust is gone.
  SystemOnly.CaFile.clear();

  struct Case {
    const char* Name;
    std::string Url;
    TNetOptions Options;
    bool Ok;
    // The HTTP status, which is kept for a refused answer too (404, 500). It is 0 when no HTTP
    // answer came at all: a failed TLS handshake, a plain http address or a closed port.
    long Status;
    std::string Body;  // checked when Ok
  } Cases[] = {
      {"file served", Good.BaseUrl() + "/list.txt", Trusting(), true, 200, "12|GT|Driver"},
      {"missing file", Good.BaseUrl() + "/none.txt", Trusting(), false, 404, ""},
      {"error page", Good.BaseUrl() + "/broken", Trusting(), false, 500, ""},
      {"certificate for another host", WrongHost.BaseUrl() + "/list.txt", Trusting(), false, 0, ""},
      {"CA the system does not know", Good.BaseUrl() + "/list.txt", SystemOnly, false, 0, ""},
      {"plain http", "http://127.0.0.1:" + std::to_string(Good.Port()) + "/list.txt", Trusting(), false, 0, ""},
      {"nobody listening", "https://127.0.0.1:1/list.txt", Trusting(), false, 0, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case downloads to this one name. The content is read only after a success, so what a
    // failed download leaves here is not checked.
    const std::string File = Folder + "/download.tmp";
    const TNetResult R = Get(C.Url, C.Options, File);
    EXPECT_EQ(R.Ok, C.Ok) << R.Error;
    EXPECT_EQ(R.Status, C.Status);
    if (C.Ok) {
      EXPECT_EQ(ReadAll(File), C.Body);
      EXPECT_TRUE(R.Error.empty());
    } else {
      EXPECT_FALSE(R.Error.empty());
    }
  }
  // Neither TLS failure reached a request.
  EXPECT_TRUE(WrongHost.Requests().empty());
}

TEST(NetAddressTest, EncodingAndHostNames) {
  // The slash is encoded as well, so the function takes one file name and not a whole path: a path
  // passed through it would lose its folders.
  EXPECT_EQ(PercentEncode("GT Pro/Am #1.txt"), "GT%20Pro%2FAm%20%231.txt");
  EXPECT_EQ(PercentEncode("a-b_c.d~e"), "a-b_c.d~e");
  // Encoding goes byte by byte: the two UTF-8 bytes C3 and BC of one letter become two escapes.
  EXPECT_EQ(PercentEncode("Gr\xC3\xBC"), "Gr%C3%BC");
  struct Case {
    const char* Text;
    bool Ok;
    const char* Host;
    int Port;
  } Cases[] = {
      {"ftp.example.org", true, "ftp.example.org", 21},
      {" ftp.example.org:2121 ", true, "ftp.example.org", 2121},
      {"ftp://127.0.0.1:990/", true, "127.0.0.1", 990},
      {"", false, "", 0},
      {"host:0", false, "", 0},
      {"host:99999", false, "", 0},
      {"host:21x", false, "", 0},
      {"user@host", false, "", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::string Host;
    int Port = 0;
    EXPECT_EQ(SplitHostPort(C.Text, Host, Port, 21), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(Host, C.Host);
      EXPECT_EQ(Port, C.Port);
    }
  }
}

class FtpUploadTest : public NetTransferTest {
 protected:
  void SetUp() override {
    // Must come first, as it sets the Folder that the next line builds on.
    NetTransferTest::SetUp();
    Local = Folder + "/upload.zip";
    // The stream is a temporary, so the file is closed with all its 200003 bytes when this
    // statement ends, before an upload reads it.
    std::ofstream(Local, std::ios::binary) << std::string(200000, 'x') << "end";
  }
  TFtpSettings Settings(const TFtpTestServer& Server) const {
    TFtpSettings S;
    S.Host = Server.Host();
    S.User = Server.User;
    S.Password = Server.Password;
    S.Net = Trusting();
    return S;
  }
  std::string Local;
};

TEST_F(FtpUploadTest, TlsIsNegotiatedBeforeTheLoginAndTheFileArrivesWhole) {
  struct Case {
    const char* Name;
    bool Tls;
    bool Passive;
    const char* Remote;
    // The name under which the server files the upload. It keeps the leading slash, which tells a
    // path from the root from one below the login folder.
    const char* StoredAs;
    // What the server's journal must show for the data connection: the EPSV command, or the word
    // "active" when the client asked for an active one.
    const char* DataCommand;
  } Cases[] = {
      {"passive, below the login folder", true, true, "logs/upload.zip", "logs/upload.zip", "EPSV"},
      {"passive, from the root", true, true, "/logs/upload.zip", "/logs/upload.zip", "EPSV"},
      // An active data connection would go unencrypted: TLS stays passive.
      {"active asked, TLS", true, false, "upload.zip", "upload.zip", "EPSV"},
      {"active, plain", false, false, "upload.zip", "upload.zip", "active"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // An empty certificate and key give a server that does not offer TLS.
    TFtpTestServer Server(C.Tls ? Certs().ServerCertPem : std::string(), C.Tls ? Certs().ServerKeyPem : std::string());
    TFtpSettings S = Settings(Server);
    S.Passive = C.Passive;
    S.RequireTls = C.Tls;
    const TFtpUploadResult R = Put(S, Local, C.Remote);
    EXPECT_TRUE(R.Connected) << R.Error;
    EXPECT_EQ(R.SentOnAttempt, 1) << R.Error;
    ASSERT_EQ(Server.Files.count(C.StoredAs), 1u);
    // Compared inside EXPECT_TRUE, so a mismatch prints the stored size and not two texts of 200
    // kB.
    EXPECT_TRUE(Server.Files[C.StoredAs].toStdString() == ReadAll(Local))
        << Server.Files[C.StoredAs].size() << " bytes stored";
    // Checked in both directions: with TLS no password may arrive in clear, and without it one
    // must, which shows that the server does record them.
    EXPECT_EQ(Server.PlainPasswords.empty(), C.Tls);
    ASSERT_FALSE(Server.Journal.empty());
    // AUTH TLS has to be the very first command; after USER or PASS it would come too late to
    // protect the login.
    EXPECT_EQ(Server.Journal[0] == "AUTH TLS", C.Tls);
    EXPECT_EQ(Server.Logged("PROT P"), C.Tls);
    EXPECT_TRUE(Server.Logged(C.DataCommand));
    EXPECT_FALSE(Server.Logged(std::string(C.DataCommand) == "EPSV" ? "active" : "EPSV"));
  }
}

TEST_F(FtpUploadTest, FailuresOfLoginAndStoreAreToldApart) {
  struct Case {
    const char* Name;
    bool Tls;          // the server offers TLS
    bool RequireTls;   // the client insists on it
    bool RefuseLogin;  // the server refuses the account
    int FailStores;
    std::string Host;  // "" = the server's
    // True once the login went through, whatever the stores do later. An open connection with a
    // refused account counts as false.
    bool Connected;
    // The attempt that stored the file, counted from 1; 0 means that none did.
    int SentOnAttempt;
    bool PasswordInClear;
  } Cases[] = {
      {"first store fails, second succeeds", true, true, false, 1, "", true, 2, false},
      {"both stores fail", true, true, false, 2, "", true, 0, false},
      {"login refused", true, true, true, 0, "", false, 0, false},
      {"server without TLS, TLS required", false, true, false, 0, "", false, 0, false},
      {"server without TLS, plain allowed", false, false, false, 0, "", true, 1, true},
      {"nobody listening", true, true, false, 0, "127.0.0.1:1", false, 0, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFtpTestServer Server(C.Tls ? Certs().ServerCertPem : std::string(), C.Tls ? Certs().ServerKeyPem : std::string());
    Server.RefuseLogin = C.RefuseLogin;
    Server.FailStores = C.FailStores;
    TFtpSettings S = Settings(Server);
    S.RequireTls = C.RequireTls;
    if (!C.Host.empty()) S.Host = C.Host;
    const TFtpUploadResult R = Put(S, Local, "upload.zip");
    EXPECT_EQ(R.Connected, C.Connected) << R.Error;
    EXPECT_EQ(R.SentOnAttempt, C.SentOnAttempt) << R.Error;
    EXPECT_EQ(R.Sent(), C.SentOnAttempt > 0);
    // The error of a failed first attempt must be gone when the second succeeds.
    EXPECT_EQ(R.Error.empty(), C.SentOnAttempt > 0);
    // The error text may end up in front of others, so it must not repeat the password.
    EXPECT_EQ(R.Error.find(S.Password), std::string::npos);
    EXPECT_EQ(!Server.PlainPasswords.empty(), C.PasswordInClear);
    // A client that insists on TLS has to give up before it names even the user.
    if (!C.Tls && C.RequireTls) {
      EXPECT_FALSE(Server.Logged("USER"));
      EXPECT_FALSE(Server.Logged("PASS"));
    }
    EXPECT_EQ(Server.Files.count("upload.zip"), C.SentOnAttempt > 0 ? 1u : 0u);
  }
}

TEST_F(NetTransferTest, ResultsComeBackInOrderAndAClosedWorkerCallsNothing) {
  std::vector<int> Order;
  TNetWorker W;
  for (int I = 0; I < 5; ++I)
    W.Run<int>([I](const std::atomic<bool>&) { return I; }, [&Order](int V) { Order.push_back(V); });
  // Work that throws still yields a result: the third function turns the exception's message into
  // a value, which goes to the same callback in its turn. A wrong message would show up as -1 in
  // Order.
  W.Run<int>([](const std::atomic<bool>&) -> int { throw std::runtime_error("boom"); },
             [&Order](int V) { Order.push_back(V); }, [](const std::string& E) { return E == "boom" ? 99 : -1; });
  QElapsedTimer T;
  T.start();
  while (!W.Idle() && T.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(Order, (std::vector<int>{0, 1, 2, 3, 4, 99}));

  bool Called = false;
  {
    // The worker is gone before this thread handles events again. A result still on its way would
    // arrive in the processEvents call below and set Called.
    TNetWorker Short;
    Short.Run<int>([](const std::atomic<bool>&) { return 1; }, [&Called](int) { Called = true; });
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(Called);
}

}  // namespace
