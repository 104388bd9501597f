// The simulator's generated race: the record decoder's standings at the end
// equal the generator's own, the race holds what a newcomer should see (a
// yellow, pit stops, a driver change, the finish), a late client catches up
// from the refresh, and the same seed gives the same feed.
#include "tools/feed-sim/RaceGenerator.h"

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "store/SessionDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace {

struct TRun {
  std::vector<std::string> Lines;
  std::vector<std::vector<std::string>> Standings;
};

TRun Generate(uint32_t Seed, int Laps) {
  TRaceOptions O;
  O.Seed = Seed;
  O.Laps = Laps;
  TRaceGenerator Race(O);
  TRun R;
  while (!Race.Finished() && Race.FeedSecond() < 20000) {
    for (std::string& L : Race.NextSecond()) R.Lines.push_back(std::move(L));
    for (auto& B : Race.TakeStandings()) R.Standings.push_back(std::move(B));
  }
  return R;
}

size_t Count(const std::vector<std::string>& Lines, const std::string& Part) {
  return static_cast<size_t>(std::count_if(Lines.begin(), Lines.end(),
                                           [&](const std::string& L) { return L.find(Part) != std::string::npos; }));
}

std::vector<std::string> Decoded(const std::vector<std::string>& Lines, size_t From) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
  }
  // A database folder of the test's own.
  static const std::string Folder = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "korvane_feed_sim_test").string() + "/";
    std::filesystem::create_directories(F);
    return F;
  }();
  DatabasesFolder = Folder;
  OpenSessionDatabase(":memory:", true);
  std::string Text;
  for (size_t I = From; I < Lines.size(); ++I) Text += Lines[I] + "\r\n";
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  const TLogDecodeResult R = DecodeLogText(Rmon, Text);
  EXPECT_FALSE(R.DatabaseFailed) << R.Message;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  std::vector<std::string> Order = OverallOrderCsv();
  CloseSessionDatabase();
  return Order;
}

TEST(RaceGeneratorTest, DecodedStandingsEqualTheGeneratorsOwn) {
  const TRun Run = Generate(7, 12);
  ASSERT_FALSE(Run.Standings.empty());
  EXPECT_EQ(Decoded(Run.Lines, 0), Run.Standings.back());
  EXPECT_EQ(Run.Standings.back().size(), 20u);
}

TEST(RaceGeneratorTest, TheRaceHasWhatANewcomerSees) {
  const TRun Run = Generate(1, 12);
  EXPECT_GT(Count(Run.Lines, "\"Yellow\""), 60u);
  EXPECT_GT(Count(Run.Lines, "\"Finish\""), 0u);
  EXPECT_EQ(Count(Run.Lines, "\"PIP\""), 20u);  // one stop a car
  EXPECT_EQ(Count(Run.Lines, "\"POP\""), 20u);
  EXPECT_GT(Count(Run.Lines, "$T,"), 0u);
  EXPECT_EQ(Count(Run.Lines, "\"Finish\""), Count(Run.Lines, "$F,") - Count(Run.Lines, "\"Yellow\"") -
                                                Count(Run.Lines, "\"Green \"") - Count(Run.Lines, "\"      \""));
  // The driver change: the first car's entry names a second driver.
  const std::string FirstCar = Run.Standings.front().front();
  std::vector<std::string> Drivers;
  for (const std::string& L : Run.Lines)
    if (L.rfind("$COMP,", 0) == 0) Drivers.push_back(L.substr(0, L.find(',', 6)) + L.substr(L.find(",\"", 12)));
  std::sort(Drivers.begin(), Drivers.end());
  Drivers.erase(std::unique(Drivers.begin(), Drivers.end()), Drivers.end());
  EXPECT_EQ(Drivers.size(), 21u);
}

TEST(RaceGeneratorTest, LateClientCatchesUpFromTheRefresh) {
  const TRun Run = Generate(3, 12);
  // A client that joins after the opening records: from the first "$F" after
  // 10 minutes of feed time on.
  size_t From = 0;
  int Seen = 0;
  for (size_t I = 0; I < Run.Lines.size(); ++I)
    if (Run.Lines[I].rfind("$F,", 0) == 0 && ++Seen == 600) {
      From = I + 1;
      break;
    }
  ASSERT_GT(From, 0u);
  EXPECT_EQ(Decoded(Run.Lines, From), Run.Standings.back());
}

TEST(RaceGeneratorTest, SameSeedSameFeed) {
  EXPECT_EQ(Generate(5, 6).Lines, Generate(5, 6).Lines);
  EXPECT_NE(Generate(5, 6).Lines, Generate(6, 6).Lines);
}

}  // namespace
