// A generated race decoded into its session database and what the database
// gives back: each lap stored once when the same race runs again into its
// file (as after a restart of the program mid-session), and a loaded race in
// the order it finished in.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common/Tokens.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "model/ClassRanks.h"
#include "model/Orders.h"
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"
#include "tests/store/LoadFixture.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

// The race's log text, and the standings the generator gave at the flag
// (car numbers in finishing order).
struct TStoredRaceRun {
  std::string Text;
  std::vector<std::string> Finish;
};

TStoredRaceRun StoredRaceGenerated(const TRaceOptions& options) {
  TRaceGenerator race(options);
  TStoredRaceRun out;
  std::vector<std::string> last;
  while (!race.Finished() && race.FeedSecond() < 100000) {
    for (const std::string& line : race.NextSecond()) out.Text += line + "\r\n";
    for (std::vector<std::string>& standing : race.TakeStandings()) last = std::move(standing);
  }
  for (std::string line : last) {
    NextToken(line, ",");
    out.Finish.push_back(NextToken(line, ","));
  }
  return out;
}

// The car numbers of the running order, slot 1 on.
std::vector<std::string> StoredRaceOrder() {
  std::vector<std::string> numbers;
  for (size_t j = 1; j < PositionOrder.size(); ++j) {
    const int32_t i = PositionOrder[j].CompetitorIndex;
    if (i >= 0 && static_cast<size_t>(i) < LiveCompetitors.size()) numbers.push_back(LiveCompetitors[i].Number);
  }
  return numbers;
}

int64_t StoredRaceCount(const std::string& sql) {
  DbQuery q(SessionDatabase, sql);
  q.Open();
  q.First();
  const int64_t n = q.Eof() ? -1 : static_cast<int64_t>(q.Field(0).AsFloat());
  q.Close();
  return n;
}

class StoredRaceTest : public LoadTest {
 protected:
  // Decodes the race into the database file, a fresh model as a new start of
  // the program has it; Empty starts the file's tables empty.
  void DecodeInto(const std::string& text, bool empty) {
    EmptyStoreModel();
    std::string why;
    ASSERT_TRUE(OpenExactSessionDatabase(file_, empty, &why)) << why;
    TRMON decoder;
    decoder.CreateFilters(std::string());
    const TLogDecodeResult result = DecodeLogText(decoder, text);
    ASSERT_FALSE(result.DatabaseFailed) << result.Message;
  }
  void SetUp() override {
    LoadTest::SetUp();
    file_ = File("Simulator_Feed Simulator Race_Race.abs");
    std::string why;
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file_, &why)) << why;
  }
  std::string file_;
};

TEST_F(StoredRaceTest, RaceRunAgainStoresEachLapOnce) {
  const TStoredRaceRun race = StoredRaceGenerated(TRaceOptions());
  const std::string twice =
      "SELECT COUNT(*) FROM (SELECT Number, Laps FROM SessionLog GROUP BY Number, Laps HAVING COUNT(*) > 1)";
  const std::string pairs = "SELECT COUNT(*) FROM (SELECT DISTINCT Number, Laps FROM SessionLog)";

  DecodeInto(race.Text, true);
  const int64_t laps = StoredRaceCount(pairs);
  EXPECT_GT(laps, 20 * 25);
  EXPECT_EQ(StoredRaceCount(twice), 0);
  EXPECT_EQ(StoredRaceCount("SELECT COUNT(*) FROM SessionLog"), laps);
  CloseSessionDatabase();

  // The same race again into the same file: its laps update their rows.
  DecodeInto(race.Text, false);
  EXPECT_EQ(StoredRaceCount(twice), 0);
  EXPECT_EQ(StoredRaceCount("SELECT COUNT(*) FROM SessionLog"), laps);
  // The rows hold the laps as the second run gave them.
  const TCompetitorInfo& leader = LiveCompetitors[PositionOrder[1].CompetitorIndex];
  EXPECT_EQ(StoredRaceCount("SELECT ElapsedTime FROM SessionLog WHERE Number = '" + leader.CarNumber +
                  "' AND Laps = " + std::to_string(leader.Laps)),
            leader.ElapsedTime);
  CloseSessionDatabase();
}

// Load Session of a finished race, after a restart, from its database and
// from the session file saved at its end: the order it loads, and the order
// the display builds from it, is the live order at the flag, which is the
// generator's finishing order (laps, then the time they took), with the class
// positions along it.
TEST_F(StoredRaceTest, LoadedRaceKeepsTheFinishingOrder) {
  const TStoredRaceRun race = StoredRaceGenerated(TRaceOptions());
  DecodeInto(race.Text, true);
  const std::vector<std::string> live = StoredRaceOrder();
  std::vector<int32_t> liveClassRanks;
  for (size_t j = 1; j < PositionOrder.size(); ++j)
    liveClassRanks.push_back(LiveCompetitors[PositionOrder[j].CompetitorIndex].ClassRank);
  EXPECT_EQ(live, race.Finish);
  const std::string snapshot = File("race.bin");
  ASSERT_TRUE(SaveSessionFile(snapshot).Ok);
  CloseSessionDatabase();
  const TTrackData track = TrackData;

  for (const std::string& file : {file_, snapshot}) {
    SCOPED_TRACE(file);
    EmptyStoreModel();
    TrackData = track;
    // File > Load Session, then the overall order built again as the display
    // refresh builds it.
    const TSessionFileResult loaded = LoadSessionFile(file, nullptr);
    ASSERT_TRUE(loaded.Ok) << loaded.Error;
    EXPECT_EQ(LiveSession.RunType, "R");
    EXPECT_EQ(StoredRaceOrder(), race.Finish);
    {
      std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
      BuildOverallScoreboard();
      UpdateClassRanks();
    }
    EXPECT_EQ(StoredRaceOrder(), race.Finish);
    std::vector<int32_t> loadedClassRanks;
    for (size_t j = 1; j < PositionOrder.size(); ++j)
      loadedClassRanks.push_back(LiveCompetitors[PositionOrder[j].CompetitorIndex].ClassRank);
    EXPECT_EQ(loadedClassRanks, liveClassRanks);
    CloseSessionDatabase();
  }
}

}  // namespace
