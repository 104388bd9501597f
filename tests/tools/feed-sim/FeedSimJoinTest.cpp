// The simulator as a program over loopback: a client that joins while the
// race runs gets the session's header records first, as a timing system
// sends them, so the program that connects late still knows the track's
// sections, the classes and the cars, and decodes section times from there.
#include "tools/feed-sim/RaceGenerator.h"

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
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
  for (const std::string& L : Late.Lines) Text += L + "\r\n";
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  const TLogDecodeResult R = DecodeLogText(Rmon, Text);
  EXPECT_FALSE(R.DatabaseFailed) << R.Message;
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

}  // namespace
