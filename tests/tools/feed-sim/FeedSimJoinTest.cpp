// The simulator as a program over loopback: a client that joins while the
// race runs gets the session's header records first, as a timing system
// sends them, so the program that connects late still knows the track's
// sections, the classes and the cars, and decodes section times from there.
#include "tools/feed-sim/RaceGenerator.h"

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/Tokens.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

extern char** environ;

namespace {

size_t CountStarting(const std::vector<std::string>& Lines, const std::string& Start) {
  return size_t(std::count_if(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Start, 0) == 0; }));
}

// A free loopback port (the kernel's choice).
int FreePort() {
  const int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) return -1;
  socklen_t N = sizeof A;
  getsockname(S, reinterpret_cast<sockaddr*>(&A), &N);
  close(S);
  return ntohs(A.sin_port);
}

// The program, ended when the test ends.
class TFeedSim {
 public:
  explicit TFeedSim(std::vector<std::string> Args) {
    Args.insert(Args.begin(), KORVANE_FEED_SIM);
    std::vector<char*> Argv;
    for (std::string& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    if (posix_spawn(&FPid, KORVANE_FEED_SIM, nullptr, nullptr, Argv.data(), environ) != 0) FPid = -1;
  }
  ~TFeedSim() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    int Status = 0;
    waitpid(FPid, &Status, 0);
  }
  bool Running() const { return FPid > 0; }

 private:
  pid_t FPid = -1;
};

// A client of the feed: its lines as they come.
class TClient {
 public:
  ~TClient() {
    if (FSocket >= 0) close(FSocket);
  }
  // Tries to connect until the program listens (a bounded number of tries).
  bool Connect(int Port) {
    for (int Try = 0; Try < 500; ++Try) {
      FSocket = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in A{};
      A.sin_family = AF_INET;
      A.sin_port = htons(uint16_t(Port));
      A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0) return true;
      close(FSocket);
      FSocket = -1;
      poll(nullptr, 0, 20);
    }
    return false;
  }
  // Reads until Count lines that begin with Start have come; false when the
  // feed ends first.
  bool ReadUntil(const std::string& Start, size_t Wanted) {
    while (::CountStarting(Lines, Start) < Wanted) {
      pollfd P{FSocket, POLLIN, 0};
      if (poll(&P, 1, 10000) <= 0) return false;
      char Buffer[65536];
      const ssize_t N = recv(FSocket, Buffer, sizeof Buffer, 0);
      if (N <= 0) return false;
      FPending.append(Buffer, size_t(N));
      for (size_t End = FPending.find("\r\n"); End != std::string::npos; End = FPending.find("\r\n")) {
        Lines.push_back(FPending.substr(0, End));
        FPending.erase(0, End + 2);
      }
    }
    return true;
  }
  std::vector<std::string> Lines;

 private:
  int FSocket = -1;
  std::string FPending;
};

// The lines a client got, decoded by a program that started with them: a
// fresh model and an empty session database in memory.
void DecodeAsAProgramThatJoined(const std::vector<std::string>& Lines) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
  }
  DatabasesFolder = (std::filesystem::temp_directory_path() / "korvane_feed_sim_join").string() + "/";
  std::filesystem::create_directories(DatabasesFolder);
  OpenSessionDatabase(":memory:", true);
  std::string Text;
  for (const std::string& L : Lines) Text += L + "\r\n";
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  const TLogDecodeResult R = DecodeLogText(Rmon, Text);
  EXPECT_FALSE(R.DatabaseFailed) << R.Message;
}

TEST(FeedSimJoinTest, AClientThatJoinsLateGetsTheHeaderFirst) {
  const int Port = FreePort();
  ASSERT_GT(Port, 0);
  TFeedSim Sim({"--port", std::to_string(Port), "--speed", "200", "--laps", "4"});
  ASSERT_TRUE(Sim.Running());
  TClient First;
  ASSERT_TRUE(First.Connect(Port));
  // Past the opening records: 30 feed seconds.
  ASSERT_TRUE(First.ReadUntil("$F,", 30));
  TClient Late;
  ASSERT_TRUE(Late.Connect(Port));
  // Two feed laps' time more, so every car completes laps after the join.
  ASSERT_TRUE(Late.ReadUntil("$F,", 250));

  // Before its first second: the header records, the session's "$I" first.
  const auto FirstSecond = std::find_if(Late.Lines.begin(), Late.Lines.end(),
                                        [](const std::string& L) { return L.rfind("$F,", 0) == 0; });
  const std::vector<std::string> Header(Late.Lines.begin(), FirstSecond);
  ASSERT_FALSE(Header.empty());
  EXPECT_EQ(Header.front().rfind("$I,", 0), 0u) << Header.front();
  EXPECT_EQ(CountStarting(Header, "$T,"), 1u);
  EXPECT_EQ(CountStarting(Header, "$C,"), 3u * 2);  // with the run's and the refresh's
  EXPECT_EQ(CountStarting(Header, "$COMP,"), 20u);
  EXPECT_EQ(CountStarting(Header, "$G,"), 20u);
  // The first client got them once, at its start only.
  EXPECT_EQ(CountStarting(First.Lines, "$I,"), 1u);

  // Decoded from the join on: the track's sections and every car, and the
  // laps completed since hold section times.
  DecodeAsAProgramThatJoined(Late.Lines);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> Sections;
    for (const TSectionData& S : TrackData.SectionList)
      if (S.SectionType == "S") Sections.push_back(S.Name);
    EXPECT_EQ(Sections, (std::vector<std::string>{"S01", "S02", "S03"}));
    EXPECT_EQ(LiveCompetitors.size(), 20u);
    int Timed = 0;
    for (const TCompetitorInfo& C : LiveCompetitors)
      for (const TLapTimes& Lap : C.LapTimes)
        for (const auto& S : Lap.Sections) Timed += S.SectionTime > 0 ? 1 : 0;
    EXPECT_GT(Timed, 20);
  }
  CloseSessionDatabase();
}

// The header a joining client gets holds what the opening held, the
// standing of the moment included; before the first second there is none.
TEST(FeedSimJoinTest, HeaderFollowsTheRace) {
  TRaceOptions O;
  O.Seed = 4;
  O.Laps = 5;
  TRaceGenerator Race(O);
  EXPECT_TRUE(Race.Header().empty());
  const std::vector<std::string> Opening = Race.NextSecond();
  const std::vector<std::string> AtStart = Race.Header();
  ASSERT_FALSE(AtStart.empty());
  EXPECT_TRUE(std::equal(AtStart.begin(), AtStart.end(), Opening.begin()));
  while (Race.FeedSecond() < 400) Race.NextSecond();
  const std::vector<std::string> Later = Race.Header();
  EXPECT_EQ(Later.front().rfind("$I,", 0), 0u);
  // The standings of the moment: laps in the cars' "$G" records.
  EXPECT_NE(Later, AtStart);
  EXPECT_EQ(CountStarting(Later, "$G,"), 20u);
}

// The lap times a client's lines carry: for every lap a car completed after
// the client joined, its passing record ("$J") followed by its standing
// ("$G") with the lap's number. Car number -> lap -> ms.
std::map<std::string, std::map<int32_t, int64_t>> LapTimesOfTheFeed(const std::vector<std::string>& Lines) {
  std::map<std::string, std::map<int32_t, int64_t>> Out;
  std::map<std::string, int64_t> Passed;
  for (std::string L : Lines) {
    const bool Passing = L.rfind("$J,", 0) == 0, Standing = L.rfind("$G,", 0) == 0;
    if (!Passing && !Standing) continue;
    NextToken(L, ",");
    if (Passing) {
      const std::string Number = NextToken(L, ",");
      Passed[Number] = TimeTextToMs(NextToken(L, ","), '.');
      continue;
    }
    NextToken(L, ",");
    const std::string Number = NextToken(L, ",");
    const int32_t Laps = StrToIntDef(NextToken(L, ","), 0);
    const auto It = Passed.find(Number);
    if (It == Passed.end()) continue;
    Out[Number][Laps] = It->second;
    Passed.erase(It);
  }
  return Out;
}

// A program that connects to the race minutes after the green: every lap it
// stores holds the time the feed gave the lap, or no time for the lap it
// never saw begin; never the car's elapsed time. The car's laps (F3, Lap
// Analysis), its best lap and the session file agree.
TEST(FeedSimJoinTest, ALateJoinStoresNoElapsedTimeAsALapTime) {
  const int Port = FreePort();
  ASSERT_GT(Port, 0);
  TFeedSim Sim({"--port", std::to_string(Port), "--speed", "200", "--laps", "6"});
  ASSERT_TRUE(Sim.Running());
  TClient First;
  ASSERT_TRUE(First.Connect(Port));
  // Five minutes after the green (at feed second 10): every car is on its
  // third or fourth lap.
  ASSERT_TRUE(First.ReadUntil("$F,", 320));
  TClient Late;
  ASSERT_TRUE(Late.Connect(Port));
  ASSERT_TRUE(Late.ReadUntil("$F,", 250));
  const auto Truth = LapTimesOfTheFeed(Late.Lines);
  ASSERT_EQ(Truth.size(), 20u);

  DecodeAsAProgramThatJoined(Late.Lines);

  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ASSERT_EQ(LiveCompetitors.size(), 20u);
  size_t Checked = 0, Unknown = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    SCOPED_TRACE("car " + C.Number);
    const std::map<int32_t, int64_t>& Own = Truth.at(C.Number);
    ASSERT_FALSE(Own.empty());
    const int32_t FirstSeen = Own.begin()->first - 1;  // the lap the header gave
    ASSERT_GE(FirstSeen, 2);
    int64_t Best = 0;
    for (int32_t N = FirstSeen; N <= C.Laps; ++N) {
      ASSERT_LT(size_t(N), C.LapTimes.size());
      const int64_t Stored = C.LapTimes[size_t(N)].LapTime;
      const auto Given = Own.find(N);
      if (Given == Own.end()) {
        EXPECT_EQ(Stored, 0) << "lap " << N << " (begun before the join)";
        ++Unknown;
      } else {
        EXPECT_EQ(Stored, Given->second) << "lap " << N;
        if (Best == 0 || Given->second < Best) Best = Given->second;
        ++Checked;
      }
      EXPECT_LT(Stored, 200000) << "lap " << N;
    }
    // Lap Analysis draws the best of the car's laps.
    int64_t Drawn = 0;
    for (const TLapTimes& Lap : C.LapTimes)
      if (Lap.LapTime > 0 && (Drawn == 0 || Lap.LapTime < Drawn)) Drawn = Lap.LapTime;
    EXPECT_EQ(Drawn, Best);
    // The session file holds the same lap times.
    DbQuery Q(SessionDatabase, "SELECT Laps, LapTime FROM SessionLog WHERE Number = '" + C.Number + "'");
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) {
      const int32_t N = static_cast<int32_t>(Q.Field(0).AsFloat());
      const auto Given = Own.find(N);
      EXPECT_EQ(static_cast<int64_t>(Q.Field(1).AsFloat()), Given == Own.end() ? 0 : Given->second) << "row of lap " << N;
    }
    Q.Close();
  }
  EXPECT_EQ(Unknown, 20u);
  EXPECT_GE(Checked, 20u);
  CloseSessionDatabase();
}

}  // namespace
