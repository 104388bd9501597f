// The generated supplier race played by the loopback server through the
// supplier-feed client and the program's dispatcher into the session
// readers and a real session database. The bytes are cut at odd offsets (single bytes, a cut between
// CR and LF, chunks over many lines); at each lap's end the server has sent
// that lap's lines and part of the next one, and the consumer of the turn
// (the timer pass, or "AKSThread", a few laps each) has dispatched them, in
// order and each once: then the orders, laps and gap texts equal the lap's
// truth. At the end the flag periods and their FlagTimes rows are the race's.
#include "AKSSessionSupport.h"
#include "SupplierServer.h"

#include "model/Settings.h"
#include "tests/feeds/supplier/race/SupplierRace.h"
#include "tests/feeds/supplier/race/SupplierRaceChecks.h"

#include <algorithm>
#include <clocale>

namespace {

// Chunk sizes the race's bytes are cut into, in turn.
constexpr size_t kChunks[] = {1, 2, 4093, 7, 16384, 3, 777, 1, 9000, 64, 2048, 5};
// How much of the next line goes out with a lap's last line (at most all
// of it but its LF).
constexpr size_t kTails[] = {0, 1, 19, 300, 1, 4000, 7, 100000};

class AKSSupplierRaceTest : public AKSClientTest {
 protected:
  void SetUp() override {
    AKSClientTest::SetUp();
    ASSERT_TRUE(OpenSupplierSession(Dir.path().toStdString() + "/"));
    std::setlocale(LC_NUMERIC, "C");  // gap texts use the locale's separator
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.Decimals = 3;
      LiveSession.TimeFactor = 1;
      ShowMinutes = 0;
    }
    // The readers' error and parsed lines, from either consumer.
    Core->Context().ErrorLog = [this](const std::string& L) { Record(Errors, L); };
    Core->Context().ParsedLog = [this](const std::string& L) { Record(Parsed, L); };
    // Each race line must come once and in order; the dispatch of one that
    // fails is recorded (the core drops it and goes on).
    Core->ProcessPacket = [this](IAKSClient& C, std::string_view Line, bool background) {
      if (Line.substr(0, 5) == "JSON:") {
        const size_t K = Dispatched.load();
        if (K >= Race.Lines.size() || Race.Lines[K] != Line)
          Record(Problems, "line " + std::to_string(K) + " is not the race's: " + std::string(Line.substr(0, 80)));
        ++Dispatched;
      }
      try {
        ::ProcessPacket(C, Line, background);
      } catch (const std::exception& E) {
        Record(Problems, std::string("ERROR processing timing.session: ") + E.what());
      }
    };
  }
  void TearDown() override {
    AKSClientTest::TearDown();
    CloseSupplierSession();
  }

  void Record(std::vector<std::string>& To, const std::string& Line) {
    std::lock_guard<std::mutex> L(SeenMutex);
    To.push_back(Line);
  }
  std::vector<std::string> Recorded(const std::vector<std::string>& From) {
    std::lock_guard<std::mutex> L(SeenMutex);
    return From;
  }

  // The consumer of the turn works the buffer off until Lines race lines
  // are dispatched: the timer pass run by the test, or "AKSThread" started
  // by the health tick with "Thread" checked and joined.
  bool DispatchUpTo(size_t Lines, bool Worker) {
    Core->Settings.ckThread = Worker;
    return Until([&] {
      if (Worker) {
        Core->tmrHealthTimer();
        Core->WaitForThread();
      } else {
        Core->tmrProcessAKSTimer();
      }
      return Dispatched.load() >= Lines;
    });
  }

  TSupplierRace Race;
  std::atomic<size_t> Dispatched{0};
  std::vector<std::string> Errors, Parsed, Problems;
};

TEST_F(AKSSupplierRaceTest, GeneratedRaceThroughBothConsumersGivesItsStandingsAfterEveryLap) {
  Race = GenerateSupplierRace(TSupplierRaceOptions());
  ASSERT_GT(Race.Laps.size(), 20u * 25);
  std::string Bytes;
  std::vector<size_t> Ends;  // the end of each line, after its CR LF
  for (const std::string& Line : Race.Lines) {
    Bytes += Line + "\r\n";
    Ends.push_back(Bytes.size());
  }

  TSupplierServer Server;
  Server.SetAutoAck(false);  // the LOGIN reply joins the timing channels
  Core->Settings.ckTiming = true;
  Connect(Server.Port());
  ASSERT_TRUE(ServerLines(Server, 1, 1));  // the LOGIN; its reply comes first
  size_t Sent = 0, Chunk = 0;
  auto SendUpTo = [&](size_t Target) {
    while (Sent < Target) {
      const size_t N = std::min(kChunks[Chunk++ % std::size(kChunks)], Target - Sent);
      Server.Send(Bytes.substr(Sent, N));
      Sent += N;
    }
  };

  const std::vector<std::string> Classes = SupplierRaceClasses();
  size_t Turns[2] = {0, 0};  // laps dispatched by the timer pass, by the worker
  for (size_t K = 0; K < Race.Laps.size(); ++K) {
    const TSupplierLap& Lap = Race.Laps[K];
    ASSERT_GT(Lap.Lines, 0u);
    // The lap's lines and a part of the next that is no line yet.
    size_t Tail = 0;
    if (Lap.Lines < Race.Lines.size())
      Tail = std::min(kTails[K % std::size(kTails)], Ends[Lap.Lines] - Ends[Lap.Lines - 1] - 1);
    SendUpTo(Ends[Lap.Lines - 1] + Tail);
    const bool Worker = (K / 3) % 2 == 1;
    ++Turns[Worker ? 1 : 0];
    ASSERT_TRUE(DispatchUpTo(Lap.Lines, Worker)) << "lap " << K << ": " << Dispatched.load() << " lines";
    // The part of the next line waits; the first lap that differs tells it.
    ASSERT_EQ(Dispatched.load(), Lap.Lines) << "lap " << K;
    if (!ExpectSupplierLapTruth(Lap, Classes)) break;
  }
  SendUpTo(Bytes.size());
  ASSERT_TRUE(DispatchUpTo(Race.Lines.size(), false));
  EXPECT_GT(Turns[0], 0u);
  EXPECT_GT(Turns[1], 0u);
  EXPECT_EQ(Dispatched.load(), Race.Lines.size());
  EXPECT_EQ(Core->Waiting(), 0u);
  for (const std::string& L : Recorded(Problems)) ADD_FAILURE() << L;
  for (const std::string& L : Recorded(Errors)) ADD_FAILURE() << "error log: " << L;
  for (const std::string& L : Recorded(Parsed)) ADD_FAILURE() << "parsed log: " << L;
  ExpectSupplierRaceEnd(Race);
}

}  // namespace
