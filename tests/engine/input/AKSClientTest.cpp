// The supplier-feed client against the loopback supplier server: LOGIN,
// subscriptions, pings, the LOGIN reply's ping period, idle, reconnection
// after the server's close, errors that end the feed, TLS, and the input
// buffer with its two consumers and its logs. Every tick is run by the test.
#include "AKSTestSupport.h"
#include "SupplierServer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "support/net/TestCertificates.h"

#include "feeds/supplier/AKSDispatch.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <filesystem>
#include <future>

namespace {

const char* const kLogin =
    "LOGIN:::{\"user\":\"u\\\"1\",\"password\":\"p\",\"app\":\"Korvane\",\"app_ver\":\"0.0.1\","
    "\"protocol\":\"AKS V2 Protocol\",\"protocol_ver\":\"1.0.5\"}";

const std::vector<std::string> kTimingJoin = {
    "JOIN:1000:timing.session.info:",       "JOIN:1000:timing.session.track:",  "JOIN:1000:timing.session.classes:",
    "JOIN:1000:timing.session.entry:",      "LEAVE:9001:timing.session.info:",  "LEAVE:9002:timing.session.track:",
    "LEAVE:9003:timing.session.classes:",   "LEAVE:9004:timing.session.entry:", "JOIN:1000:timing.session.standings:",
    "JOIN:1000:timing.session.flags:",      "JOIN:1000:timing.session:",        "JOIN:1001:timing.analysis:",
    "LEAVE:9005:timing.session.standings:", "LEAVE:9006:timing.session.flags:",
};

std::vector<std::string> Join(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

size_t Count(const std::string& Text, const std::string& What) {
  size_t N = 0;
  for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + 1)) ++N;
  return N;
}

}  // namespace

bool AKSClientTest::ServerLines(const TSupplierServer& S, int Conn, size_t Count) {
  return Until([&] { return S.Lines(Conn).size() >= Count; });
}

// Logs in as soon as the connection opens, and after the LOGIN reply the
// checked channels subscribe; pings carry the count of commands sent.
TEST_F(AKSClientTest, LoginSubscriptionsAndPings) {
  TSupplierServer Server;
  Core->Settings.ckTiming = true;
  Core->Context().Options.LiveEvents = false;
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  EXPECT_EQ(Server.Lines(1)[0], kLogin);
  // The LOGIN reply arrives; the timer consumer dispatches it.
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  EXPECT_EQ(Core->AKSStatus(), "Logged In");
  EXPECT_EQ(Core->tmrPing.Interval(), 5000u);
  ASSERT_TRUE(ServerLines(Server, 1, 15));
  Core->tmrPingTimer();
  Core->tmrPingTimer();
  ASSERT_TRUE(ServerLines(Server, 1, 17));
  EXPECT_EQ(Server.Lines(1), Join(Join({kLogin}, kTimingJoin), {"PING:14::", "PING:15::"}));
  // One warning for the LOGIN without TLS, in the memo and the error log,
  // without the password; the LOGIN line itself is in no log.
  size_t Warnings = 0;
  for (const std::string& L : Memo) Warnings += L.find("WARNING: LOGIN sent without TLS") == 0;
  EXPECT_EQ(Warnings, 1u);
  const std::string Folder = Core->LogFolder;
  const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
  EXPECT_EQ(Count(Error, "WARNING: LOGIN sent without TLS"), 1u);
  for (TAKSLogKind K : {TAKSLogKind::Raw, TAKSLogKind::Error, TAKSLogKind::Parsed, TAKSLogKind::Activity}) {
    const std::string Text = ReadFileBytes(Folder + AKSLogFileName(K, When));
    EXPECT_EQ(Text.find("\"password\""), std::string::npos) << AKSLogFileName(K, When);
  }
  for (const std::string& L : Memo) EXPECT_EQ(L.find("\"password\""), std::string::npos) << L;
  // A second LOGIN (the button on an open socket) warns no more.
  Core->Login();
  ASSERT_TRUE(ServerLines(Server, 1, 18));
  EXPECT_EQ(Server.Lines(1)[17], kLogin);
  Warnings = 0;
  for (const std::string& L : Memo) Warnings += L.find("WARNING: LOGIN sent without TLS") == 0;
  EXPECT_EQ(Warnings, 1u);
  // Unchecking "Timing" leaves the three channels, live events included.
  Core->Settings.ckTiming = false;
  Core->toggleTiming();
  ASSERT_TRUE(ServerLines(Server, 1, 21));
  const auto L = Server.Lines(1);
  EXPECT_EQ(std::vector<std::string>(L.begin() + 18, L.end()),
            (std::vector<std::string>{
                "LEAVE:9007:timing.session:", "LEAVE:9008:timing.analysis:", "LEAVE:9009:timing.liveEvents:"}));
}

TEST_F(AKSClientTest, PingBeforeTheReplyCarriesZero) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Core->Settings.ckTiming = true;
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  Core->tmrPingTimer();
  ASSERT_TRUE(ServerLines(Server, 1, 2));
  EXPECT_EQ(Server.Lines(1)[1], "PING:0::");
}

// The ping period from the LOGIN reply, and the idle limit of twice it.
TEST_F(AKSClientTest, PingRateSetsPeriodAndIdleLimit) {
  struct Case {
    const char* Reply;
    uint32_t Period;
  } Cases[] = {{"{\"pingRate\":5}", 5000}, {"{\"pingRate\":0.5}", 500}, {"{\"pingRate\":\"5\"}", 10000}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Reply);
    TearDown();
    SetUp();
    TSupplierServer Server;
    Server.SetLoginReply(C.Reply);
    Connect(Server.Port());
    ASSERT_TRUE(ServerLines(Server, 1, 1));
    Server.Send("JSON:1:timing:{}\r\n");
    ASSERT_TRUE(Until([&] {
      Core->tmrProcessAKSTimer();
      return SeenLines().size() >= 2;
    }));
    EXPECT_EQ(Core->tmrPing.Interval(), C.Period);
    EXPECT_EQ(Core->AKSStatus(), "Receiving Data");
    const TDateTime Last = Core->AKSTimestamp;
    When = Last + (2.0 * C.Period - 1) / 86400000.0;  // not yet twice the period
    Core->tmrHealthTimer();
    EXPECT_EQ(Core->AKSStatus(), "Receiving Data");
    When = Last + (2.0 * C.Period + 1) / 86400000.0;
    Core->tmrHealthTimer();
    EXPECT_EQ(Core->AKSStatus(), "Idle");
  }
}

// The server closes: "AKS" stays checked, the ping tick connects again with
// new logs, a new LOGIN and subscriptions, counters from 0; while a replay
// runs the ping tick does not log in.
TEST_F(AKSClientTest, ServerCloseReconnectsOnThePingTick) {
  TSupplierServer Server;
  Core->Settings.ckTiming = true;
  Core->Context().Options.LiveEvents = false;
  bool Replaying = false;
  Core->Ports.ReplayRunning = [&] { return Replaying; };
  Connect(Server.Port());
  ASSERT_TRUE(Until([&] { return Core->SocketConnected(); }));
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  ASSERT_TRUE(ServerLines(Server, 1, 15));
  Core->tmrPingTimer();
  ASSERT_TRUE(ServerLines(Server, 1, 16));
  Server.Drop();
  ASSERT_TRUE(Until([&] { return Core->SocketClosed(); }));
  EXPECT_TRUE(Core->Settings.ckAKS);
  EXPECT_EQ(Unchecks, 0);
  EXPECT_EQ(Core->AKSStatus(), "Closed        ");
  Replaying = true;
  Core->tmrPingTimer();
  Core->tmrHealthTimer();  // "Closed        " is not "Closed": no login here either
  PumpFor(20);
  EXPECT_TRUE(Core->SocketClosed());
  EXPECT_EQ(Server.Connections(), 1);
  Replaying = false;
  // The counters as the new connection opens (the LOGIN reply may follow at
  // once).
  std::vector<int32_t> AtConnect;
  Core->Ports.Memo = [&](const std::string& L) {
    Memo.push_back(L);
    if (L == "Connected     ") AtConnect = {Core->messagecount, Core->incount, Core->proccount};
  };
  Core->tmrPingTimer();
  ASSERT_TRUE(Until([&] { return !AtConnect.empty(); }));
  EXPECT_EQ(AtConnect, (std::vector<int32_t>{0, 0, 0}));
  // The first connection's acknowledgements are still waiting; the second
  // LOGIN reply follows them.
  ASSERT_TRUE(Until([&] {
    Core->tmrProcessAKSTimer();
    const auto L = SeenLines();
    return std::count(L.begin(), L.end(), TSeenLine{"LOGIN:::{\"pingRate\":5}", false}) == 2;
  }));
  ASSERT_TRUE(ServerLines(Server, 2, 15));
  EXPECT_EQ(Server.Lines(2), Join({kLogin}, kTimingJoin));
  EXPECT_EQ(Core->messagecount, 14);
  const std::string Raw = ReadFileBytes(Core->Logs().Raw.Path());
  EXPECT_EQ(Count(Raw, "--- AKS v2 Log --- 2024-05-01 14:20:00\r\n"), 3u);  // toggleAKS, Login, reconnect
}

// Any error but the server's orderly close ends the feed: "AKS" unchecked,
// "ERROR", the error line, and no retry.
TEST_F(AKSClientTest, ErrorsUncheckAndDoNotRetry) {
  struct Case {
    const char* Name;
    std::function<uint16_t(std::unique_ptr<TSupplierServer>&)> Make;
    std::string Address = "127.0.0.1";
    bool Tls = false;
  };
  const TTestCertificates& Certs = TestCertificates(TestRootFolder());
  const Case Cases[] = {
      {"refused",
       [](std::unique_ptr<TSupplierServer>& S) {
         S = std::make_unique<TSupplierServer>();
         S->Refuse();
         PumpUntil([&] { return !S->Listening(); }, 20000);
         return S->Port();
       }},
      {"certificate for another host",
       [&](std::unique_ptr<TSupplierServer>& S) {
         TSupplierServer::TTls T{Certs.WrongHostCertPem, Certs.WrongHostKeyPem};
         S = std::make_unique<TSupplierServer>(&T);
         return S->Port();
       },
       "127.0.0.1", true},
      {"unusable port", [](std::unique_ptr<TSupplierServer>&) { return uint16_t(0); }},
      {"unusable address", [](std::unique_ptr<TSupplierServer>&) { return uint16_t(11001); }, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    SetUp();
    std::unique_ptr<TSupplierServer> Server;
    const uint16_t Port = C.Make(Server);
    Core->Settings.ckSSL = C.Tls;
    Core->Settings.CAFile = Certs.CaFile;
    Core->Settings.ckTiming = true;
    Core->Settings.cbxAKSServer = C.Address;
    Core->Settings.edtAKSPort = std::to_string(Port);
    Core->Settings.ckAKS = true;
    Core->toggleAKS();
    ASSERT_TRUE(Until([&] { return !Core->Settings.ckAKS; }));
    ASSERT_TRUE(Until([&] { return Core->SocketClosed(); }));
    EXPECT_EQ(Core->AKSStatus(), "ERROR");
    EXPECT_EQ(Unchecks, 1);
    EXPECT_EQ(std::count_if(Memo.begin(), Memo.end(),
                            [](const std::string& L) { return L.rfind("*** sslSocket ERROR *** ", 0) == 0; }),
              1);
    Core->tmrPingTimer();
    Core->tmrHealthTimer();
    PumpFor(20);
    EXPECT_TRUE(Core->SocketClosed());
    if (Server) {
      EXPECT_EQ(Server->Connections(), 0);
    }
  }
}

// TLS: the server's certificate is checked against the CA file and the
// host name; the LOGIN goes out only once the handshake is done, and no
// warning is written.
TEST_F(AKSClientTest, TlsLoginAndFeed) {
  const TTestCertificates& Certs = TestCertificates(TestRootFolder());
  TSupplierServer::TTls T{Certs.ServerCertPem, Certs.ServerKeyPem};
  TSupplierServer Server(&T);
  Core->Settings.ckSSL = true;
  Core->Settings.CAFile = Certs.CaFile;
  Core->Settings.ckWeather = true;
  Connect(Server.Port());
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  ASSERT_TRUE(ServerLines(Server, 1, 2));
  EXPECT_EQ(Server.Lines(1), (std::vector<std::string>{kLogin, "JOIN:3000:weather:"}));
  Server.Send("JSON:1:weather:{\"weather\":{}}\r\n");
  ASSERT_TRUE(Until([&] {
    Core->tmrProcessAKSTimer();
    return Core->AKSStatus() == "Receiving Data";
  }));
  for (const std::string& L : Memo) EXPECT_EQ(L.find("WARNING"), std::string::npos) << L;
  EXPECT_EQ(Core->SocketText(), "");
  Core->Settings.ckAKS = false;
  Core->toggleAKS();
  ASSERT_TRUE(Until([&] { return Core->SocketClosed(); }));
  EXPECT_EQ(Core->SocketText(), "");  // "AKS" unchecked: the main caption shows nothing
}

// A server that takes the TCP connection and never answers the TLS
// handshake: after the time-out the connection is closed and reported as a
// socket error ("AKS" unchecked, no retry); before it, nothing was sent.
TEST_F(AKSClientTest, StalledTlsHandshakeTimesOut) {
  QTcpServer Silent;
  ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost, 0));
  Core->Settings.ckSSL = true;
  Core->Settings.ckWeather = true;
  Connect(Silent.serverPort());
  ASSERT_TRUE(Until([&] { return Silent.hasPendingConnections() && Core->tmrHandshake.Enabled(); }));
  std::unique_ptr<QTcpSocket> Far(Silent.nextPendingConnection());
  EXPECT_EQ(Core->tmrHandshake.Interval(), TfrmAKS::kHandshakeTimeoutMs);
  EXPECT_FALSE(Core->SocketConnected());
  Core->HandshakeTimedOut();  // the time-out's tick
  EXPECT_TRUE(Core->SocketClosed());
  EXPECT_FALSE(Core->tmrHandshake.Enabled());
  EXPECT_EQ(Core->AKSStatus(), "ERROR");
  EXPECT_FALSE(Core->Settings.ckAKS);
  EXPECT_EQ(Unchecks, 1);
  const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
  EXPECT_NE(Error.find("TLS handshake with 127.0.0.1:" + Core->Settings.edtAKSPort + " not completed"),
            std::string::npos)
      << Error;
  // No retry: the health and ping ticks leave the socket closed.
  Core->tmrHealthTimer();
  Core->tmrPingTimer();
  EXPECT_TRUE(Core->SocketClosed());
  EXPECT_FALSE(Silent.hasPendingConnections());
}

// A line cut over two chunks is one line, and the raw log holds the bytes
// as they came; a short line alone waits for more text on the background
// path; complete lines are dispatched once each, in order.
TEST_F(AKSClientTest, ChunksAndConsumers) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  Server.Send("JSON:1:timing.session:{\"a\"");
  ASSERT_TRUE(Until([&] { return Core->incount == 1; }));
  Drain();
  EXPECT_TRUE(SeenLines().empty());
  Server.Send(":1}\r\n");
  ASSERT_TRUE(Until([&] { return Core->incount == 2; }));
  Drain();
  ASSERT_EQ(SeenLines().size(), 1u);
  EXPECT_EQ(SeenLines()[0].Line, "JSON:1:timing.session:{\"a\":1}");
  EXPECT_FALSE(SeenLines()[0].Background);
  const std::string Raw = ReadFileBytes(Core->Logs().Raw.Path());
  EXPECT_EQ(Raw.substr(Raw.find("\r\n", Raw.rfind("--- AKS v2 Log --- ")) + 2), "JSON:1:timing.session:{\"a\":1}\r\n");

  // "Thread": a lone acknowledgement of nine characters waits.
  Core->Settings.ckThread = true;
  Server.Send("ACK:1::\r\n");
  ASSERT_TRUE(Until([&] { return Core->incount == 3; }));
  Core->tmrHealthTimer();
  Core->WaitForThread();
  EXPECT_EQ(Core->Waiting(), 9u);
  EXPECT_EQ(SeenLines().size(), 1u);
  EXPECT_EQ(Captions.back(), "AKSThread - Receiving Data (buffer: 9 bytes) ");
  Server.Send("ACK:2::\r\n");
  ASSERT_TRUE(Until([&] { return Core->incount == 4; }));
  Core->tmrHealthTimer();
  Core->WaitForThread();
  ASSERT_EQ(SeenLines().size(), 2u);
  EXPECT_EQ(SeenLines()[1].Line, "ACK:1::");
  EXPECT_TRUE(SeenLines()[1].Background);
  EXPECT_EQ(Core->Waiting(), 9u);  // the second waits in turn
}

// The health tick's choice of consumer and its caption.
TEST_F(AKSClientTest, ConsumerChoiceByBacklog) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  const std::string Line = "JSON:1:x:" + std::string(1014, 'a') + "\r\n";  // 1,025 characters
  Server.Send(Line);
  ASSERT_TRUE(Until([&] { return Core->Waiting() == 1025; }));
  Core->tmrHealthTimer();
  EXPECT_EQ(Captions.back(), "AKSThread - Connected      (buffer: 1.001 KB) ");
  Core->WaitForThread();
  ASSERT_EQ(SeenLines().size(), 1u);
  EXPECT_TRUE(SeenLines()[0].Background);
  // "Display JSON" keeps megabytes on the timer.
  Core->Settings.ckDisplayJSON = true;
  std::string Big;
  while (Big.size() < 3u << 20) Big += Line;
  Server.Send(Big);
  ASSERT_TRUE(Until([&] { return Core->Waiting() == Big.size(); }));
  Core->tmrHealthTimer();
  EXPECT_EQ(Captions.back(), "AKS - Receiving Data (buffer: " + std::to_string(Big.size()) + " bytes) ");
  EXPECT_FALSE(Core->ThreadRunning());
  Drain();
  EXPECT_EQ(SeenLines().size(), 1 + Big.size() / Line.size());
  for (size_t I = 1; I < SeenLines().size(); ++I) ASSERT_FALSE(SeenLines()[I].Background);
}

// A timer pass that runs past its budget returns to the event loop and goes
// on; the lines keep their order, and the timer runs again afterwards.
TEST_F(AKSClientTest, TimerPassYieldsAndGoesOn) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  Server.Send("ACK:1::\r\nACK:2::\r\nACK:3::\r\n");
  ASSERT_TRUE(Until([&] { return Core->Waiting() == 27; }));
  Core->ConsumerBudgetMs = 0;
  Core->tmrProcessAKSTimer();
  EXPECT_EQ(SeenLines().size(), 1u);
  EXPECT_FALSE(Core->tmrProcessAKS.Enabled());
  ASSERT_TRUE(Until([&] { return Core->tmrProcessAKS.Enabled(); }));
  ASSERT_EQ(SeenLines().size(), 3u);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(SeenLines()[I].Line, "ACK:" + std::to_string(I + 1) + "::");
  EXPECT_EQ(Core->tmrProcessAKS.Interval(), 100u);
  EXPECT_EQ(Core->proccount, 3);
}

// A connection's end drops its unfinished line (with an error-log line), so
// the next connection's LOGIN reply is a line of its own; the raw log's
// next header starts on its own line.
TEST_F(AKSClientTest, UnfinishedLineOfAClosedConnectionIsDropped) {
  TSupplierServer Server;
  Core->Settings.ckTiming = true;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  Server.Send("JSON:1:timing:{\"cut");
  ASSERT_TRUE(Until([&] { return Core->incount == 1; }));
  Server.Drop();
  ASSERT_TRUE(Until([&] { return Core->SocketClosed(); }));
  EXPECT_EQ(Core->Waiting(), 0u);
  Server.SetLoginReply("{\"pingRate\":5}");
  Core->tmrPingTimer();
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  EXPECT_EQ(Core->AKSStatus(), "Logged In");
  ASSERT_TRUE(ServerLines(Server, 2, 1 + kTimingJoin.size() + 1));
  const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
  EXPECT_NE(Error.find("Incomplete line dropped (the connection ended): 19 characters"), std::string::npos);
  const std::string Raw = ReadFileBytes(Core->Logs().Raw.Path());
  EXPECT_NE(Raw.find("JSON:1:timing:{\"cut\r\n--- AKS v2 Log --- "), std::string::npos);
}

// An unfinished line past the cap is dropped with an error-log line; what
// follows is read as usual.
// A line past the cap is dropped whole, up to its CR LF (which may come
// chunks later, or be cut between CR and LF), with one error-log line; the
// lines around it are dispatched.
TEST_F(AKSClientTest, LinePastTheCapIsDroppedToItsEnd) {
  const std::string Long(TfrmAKS::kMaxIncompleteLine + 1, 'x');
  struct TCase {
    const char* Name;
    std::vector<std::string> Chunks;
  };
  const TCase Cases[] = {
      {"line end in a later chunk", {"ACK:1::\r\n" + Long, std::string(4u << 20, 'y'), "zz\r\nACK:2::\r\n"}},
      {"CR and LF in two chunks", {"ACK:1::\r\n" + Long + "\r", "\nACK:2::\r\n"}},
      {"CR alone, not the end", {"ACK:1::\r\n" + Long, "\r", "x\r\nACK:2::\r\n"}},
      {"line end in the same chunk", {"ACK:1::\r\n" + Long + "\r\nACK:2::\r\n"}},
  };
  int N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    SetUp();
    Core->LogFolder += "case" + std::to_string(++N) + "/";
    Core->Login();  // the logs
    for (const std::string& Chunk : C.Chunks) Core->Receive(Chunk);
    Drain();
    const std::vector<TSeenLine> Want = {{"ACK:1::", false}, {"ACK:2::", false}};
    EXPECT_EQ(SeenLines(), Want);
    const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
    size_t Dropped = 0;
    for (size_t At = Error.find("dropped"); At != std::string::npos; At = Error.find("dropped", At + 1)) ++Dropped;
    EXPECT_EQ(Dropped, 1u) << Error;
  }
}

// The same over a loopback connection: a 20 MB line between two others.
TEST_F(AKSClientTest, TwentyMegabyteLineGivesOneDroppedLine) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  const std::string Long = "JSON:1:timing:" + std::string(20u << 20, 'x') + "\r\n";
  // Everything has come once the raw log holds it (the line may have come
  // in pieces, or whole in one read).
  const std::string RawLog = Core->Logs().Raw.Path();
  const size_t Before = ReadFileBytes(RawLog).size();
  Server.Send("ACK:1::\r\n" + Long + "ACK:2::\r\n");
  ASSERT_TRUE(Until([&] { return std::filesystem::file_size(RawLog) == Before + 18 + Long.size(); }));
  Drain();
  const std::vector<TSeenLine> Want = {{"ACK:1::", false}, {"ACK:2::", false}};
  EXPECT_EQ(SeenLines(), Want);
  const std::string Error = ReadFileBytes(Core->Logs().Error.Path());
  EXPECT_EQ(Error.find("dropped"), Error.rfind("dropped"));
  EXPECT_NE(Error.find("dropped"), std::string::npos);
}

// A LOGIN typed by hand is sent as typed and shown with DATA "***".
TEST_F(AKSClientTest, TypedLoginIsMaskedInLogs) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Core->Context().Options.DisplayLog = true;
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  Core->SendCommand("login:::{\"user\":\"x\",\"password\":\"secret\"}");
  ASSERT_TRUE(ServerLines(Server, 1, 2));
  EXPECT_EQ(Server.Lines(1)[1], "login:::{\"user\":\"x\",\"password\":\"secret\"}");
  EXPECT_NE(std::find(Memo.begin(), Memo.end(), "sending:login:::***"), Memo.end());
  const std::string Activity = ReadFileBytes(Core->Logs().Activity.Path());
  EXPECT_NE(Activity.find(" - Send - login:::***\r\n"), std::string::npos);
  EXPECT_EQ(Activity.find("secret"), std::string::npos);
}

// Logs are named after the moment they are opened and kept past midnight.
TEST_F(AKSClientTest, LogNamesFollowTheOpening) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  When = EncodeDate(2024, 5, 1) + EncodeTime(23, 59, 30, 0);
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  When = EncodeDate(2024, 5, 2) + EncodeTime(0, 0, 30, 0);
  Server.Send("ACK:1::\r\n");
  ASSERT_TRUE(Until([&] { return Core->incount == 1; }));
  const std::string Folder = Core->LogFolder;
  EXPECT_EQ(Core->Logs().Raw.Path(), Folder + "AKSv2_2024-05-01_23.log");
  EXPECT_EQ(Core->Logs().Error.Path(), Folder + "AKSv2_2024-05-01_Error.log");
  EXPECT_EQ(Core->Logs().Parsed.Path(), Folder + "AKSv2_2024-05-01_parsed.log");
  EXPECT_EQ(Core->Logs().Activity.Path(), Folder + "AKSv2_2024-05-01_Activity.log");
  EXPECT_NE(ReadFileBytes(Folder + "AKSv2_2024-05-01_Activity.log").find("0:00:30.000 - ACK:1::... - "),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Folder + "AKSv2_2024-05-02_00.log"));
}

// The health tick's colours and Stats tab.
TEST_F(AKSClientTest, ChannelColoursAndStats) {
  std::map<std::string, uint32_t> Colours;
  std::string Stats;
  Core->Ports.BoxColor = [&](const std::string& Box, uint32_t C) { Colours[Box] = C; };
  Core->Ports.StatsVisible = [] { return true; };
  Core->Ports.Stats = [&](const std::string& T) { Stats = T; };
  Core->Stamps().timingTimestamp = When - 6.0 / 86400;
  Core->Stamps().weatherTimestamp = When - 31.0 / 86400;
  Core->Stamps().gpsTimestamp = When - 1.0 / 86400;
  Core->tmrHealthTimer();
  EXPECT_EQ(Colours["Timing"], kAKSYellow);
  EXPECT_EQ(Colours["Weather"], kAKSRed);
  EXPECT_EQ(Colours["GPS"], kAKSLime);
  EXPECT_EQ(Colours["Race Control"], kAKSRed);  // never set
  EXPECT_EQ(Colours.size(), 9u);
  EXPECT_NE(Stats.find("timing channel last update: 14:19:54 (6.000s)\r\n"), std::string::npos);
  EXPECT_NE(Stats.find("raceControl channel last update: 00:00:00 ("), std::string::npos);
  EXPECT_EQ(Count(Stats, "\r\n"), 8u);
}

// "Refresh": leaves and joins every timing channel in order; with "Yes" the
// competitors and the session are cleared; a feed-built track is emptied,
// one from a definition file survives.
TEST_F(AKSClientTest, RefreshLeavesAndRejoins) {
  TSupplierServer Server;
  Server.SetLoginReply("");
  Server.SetAutoAck(false);
  TScriptedPrompts Prompts;
  Core->Prompts = &Prompts;
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  const std::vector<std::string> Expected = {
      "LEAVE:9000:timing.session.track.info:", "JOIN:1000:timing.session.track.info:",
      "LEAVE:9001:timing.session.info:",       "JOIN:1001:timing.session.info:",
      "LEAVE:9001:timing.session.classes:",    "JOIN:1001:timing.session.classes:",
      "LEAVE:9001:timing.session.entry:",      "JOIN:1001:timing.session.entry:",
      "LEAVE:9001:timing.session.flags:",      "JOIN:1001:timing.session.flags:",
      "LEAVE:9001:timing.analysis:",           "JOIN:1001:timing.analysis:",
      "LEAVE:9001:timing.session.standings:",  "JOIN:1001:timing.session.standings:",
      "LEAVE:9001:timing.session.status:",     "JOIN:1001:timing.session.status:",
  };
  struct Case {
    TPromptResult Answer;
    const char* Definition;
    bool Cleared;
    bool TrackEmptied;
  } Cases[] = {{TPromptResult::No, "Track.ini", false, false}, {TPromptResult::Yes, "X", true, true}};
  int Conn = 1;
  size_t Sent = 1;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Definition);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveCompetitors.resize(2);
      LiveSession.StatusText = "Running";
      TrackData.TrackDefinition = C.Definition;
      TrackData.TrackName = "Road Course";
      TrackData.TimeLines.resize(3);
    }
    Core->Context().Caches.entrycache = "cached";
    Prompts.Expect(TPromptAnswer::Button(C.Answer));
    Core->RefreshAKS(true);
    EXPECT_TRUE(Prompts.AllAnswered());
    ASSERT_TRUE(ServerLines(Server, Conn, Sent + Expected.size()));
    const auto L = Server.Lines(Conn);
    EXPECT_EQ(std::vector<std::string>(L.begin() + long(Sent), L.end()), Expected);
    Sent += Expected.size();
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveCompetitors.empty(), C.Cleared);
    EXPECT_EQ(LiveSession.StatusText != "Running", C.Cleared);
    EXPECT_EQ(TrackData.TimeLines.empty(), C.TrackEmptied);
    EXPECT_EQ(TrackData.TrackName.empty(), C.TrackEmptied);
    EXPECT_TRUE(Core->Context().Caches.entrycache.empty());
  }
  // A relay peer's refresh asks nothing.
  Core->RefreshAKS(false);
  ASSERT_TRUE(ServerLines(Server, Conn, Sent + Expected.size()));
  ResetLiveModel();
}

// A LOGIN reply met by "AKSThread": the ping period and the subscriptions
// are handed to the main thread, which sends them when its events run.
// Checking "AKS" again while connected does nothing.
TEST_F(AKSClientTest, BackgroundLoginReplyIsHandedToTheMainThread) {
  TSupplierServer Server;
  Core->Settings.ckWeather = true;
  Core->Settings.ckThread = true;
  Connect(Server.Port());
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Core->toggleAKS();
  Core->tmrHealthTimer();
  Core->WaitForThread();
  ASSERT_EQ(SeenLines().size(), 1u);
  EXPECT_TRUE(SeenLines()[0].Background);
  EXPECT_EQ(Core->tmrPing.Interval(), 10000u);  // not yet: queued for the main thread
  ASSERT_TRUE(ServerLines(Server, 1, 2));
  EXPECT_EQ(Core->tmrPing.Interval(), 5000u);
  EXPECT_EQ(Server.Lines(1)[1], "JOIN:3000:weather:");
  EXPECT_EQ(Server.Connections(), 1);
  EXPECT_EQ(std::count_if(Memo.begin(), Memo.end(),
                          [](const std::string& L) { return L.rfind("toggleAKS - connect", 0) == 0; }),
            1);
}

// While another thread holds the model's lock the health tick is left out
// instead of stalling the event loop; the next tick catches up.
TEST_F(AKSClientTest, HealthTickDoesNotWaitForTheModel) {
  std::mutex M;
  std::condition_variable Changed;
  bool Locked = false, Release = false;
  std::thread Holder([&] {
    std::lock_guard<std::recursive_mutex> Model(FeedBufferLock);
    std::unique_lock<std::mutex> L(M);
    Locked = true;
    Changed.notify_all();
    Changed.wait(L, [&] { return Release; });
  });
  {
    std::unique_lock<std::mutex> L(M);
    Changed.wait(L, [&] { return Locked; });
  }
  Core->Context().AKSResult = "LOGIN:::{}\r\n";
  Core->tmrHealthTimer();
  // What needs no model (the consumer and its caption) is done; the memo
  // text waits for the next tick.
  EXPECT_EQ(Captions.size(), 1u);
  EXPECT_TRUE(Memo.empty());
  {
    std::lock_guard<std::mutex> L(M);
    Release = true;
  }
  Changed.notify_all();
  Holder.join();
  Core->tmrHealthTimer();
  EXPECT_EQ(Memo, std::vector<std::string>{"LOGIN:::{}\r\n"});
  EXPECT_EQ(Captions.size(), 2u);
}

// A 2 MB ERROR line through the real dispatcher reaches the memo whole, and
// the health tick writes the memo, keeps the relay and saves the entry list
// with FeedBufferLock free (another thread can take it meanwhile).
TEST_F(AKSClientTest, HealthTickWorksOutsideTheModelLock) {
  Core->ProcessPacket = ::ProcessPacket;
  TSupplierServer Server;
  Server.SetLoginReply("");
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));
  const std::string Line = "ERROR:7:timing:" + std::string(2u << 20, 'e');
  Server.Send(Line + "\r\n");
  ASSERT_TRUE(Until([&] { return Core->Waiting() == Line.size() + 2; }));
  Drain();
  std::vector<std::string> HeldDuring;
  auto Note = [&](const char* What) {
    if (FeedLockHeldElsewhere()) HeldDuring.push_back(What);
  };
  Core->Ports.Memo = [&](const std::string& L) {
    Note("memo");
    Memo.push_back(L);
  };
  Core->Ports.RelayUpkeep = [&] { Note("relay upkeep"); };
  Core->Ports.SaveEntryList = [&] { Note("entry list"); };
  Core->Ports.Caption = [&](const std::string&) { Note("caption"); };
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Core->Context().NewEntryList = true;
  }
  Memo.clear();
  Core->tmrHealthTimer();
  EXPECT_TRUE(HeldDuring.empty()) << HeldDuring.front();
  ASSERT_EQ(Memo.size(), 1u);
  // The memo shows the line's first part and its length.
  EXPECT_TRUE(Memo[0] == Line.substr(0, 1000) + " ... (" + std::to_string(Line.size()) + " characters)\r\n")
      << Memo[0].size();
  EXPECT_EQ(Core->AKSStatus(), "ERROR");
}

// A LOGIN reply whose DATA does not parse leaves the dispatcher at once: the
// line is not counted and no channel is joined; the next line counts.
TEST_F(AKSClientTest, LoginReplyThatDoesNotParseIsNotCounted) {
  Core->ProcessPacket = ::ProcessPacket;
  Core->Settings.ckWeather = true;
  TSupplierServer Server;
  Server.SetLoginReply("{\"pingRate\":");
  Connect(Server.Port());
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  EXPECT_EQ(Core->AKSStatus(), "Logged In");
  EXPECT_EQ(Core->proccount.load(), 0);
  EXPECT_GT(Core->AKSStartParsingTime.load(), 0);
  Server.Send("ACK:1::\r\n");
  ASSERT_TRUE(Until([&] { return Core->Waiting() > 0; }));
  Drain();
  EXPECT_EQ(Core->proccount.load(), 1);
  EXPECT_EQ(Core->AKSStartParsingTime.load(), 0);
  EXPECT_EQ(Server.Lines(1), std::vector<std::string>{kLogin});
}
