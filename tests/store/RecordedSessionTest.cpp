// A recorded session decoded into the live model, then saved and loaded
// back: through a ".bin" session file, and through its session database.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fstream>
#include <sstream>

#include "LoadFixture.h"
#include "SampleSession.h"
#include "common/RecordStream.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Orders.h"
#include "model/RecordLayouts.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"

namespace {

std::string ReadFeed(const std::string& name) {
  std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The standings as the overall order gives them: car number, laps and best
// time by position, for the cars that have a lap or a time (cars without
// either tie, and their order among themselves is the list's), then the
// count of all cars.
struct TStanding {
  std::string Number;
  int32_t Laps;
  int64_t FastTime;
  bool operator==(const TStanding&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TStanding& s) {
  return out << s.Number << ":" << s.Laps << ":" << s.FastTime;
}
std::vector<TStanding> Standings() {
  BuildOverallScoreboard();
  std::vector<TStanding> rows;
  for (size_t p = 1; p < PositionOrder.size(); ++p) {
    const int32_t i = PositionOrder[p].CompetitorIndex;
    if (i < 0 || i >= static_cast<int32_t>(LiveCompetitors.size())) continue;
    const TCompetitorInfo& c = LiveCompetitors[i];
    if (c.Laps > 0 || c.FastTime > 0) rows.push_back({c.Number, c.Laps, c.FastTime});
  }
  rows.push_back({"cars", static_cast<int32_t>(LiveCompetitors.size()), 0});
  return rows;
}

// Cars without a lap or a best time have no position of their own: their
// order among themselves is not part of the standings, so compare them as a set.
std::vector<TStanding> RankedThenSorted(std::vector<TStanding> rows) {
  auto unranked = std::find_if(rows.begin(), rows.end(), [](const TStanding& r) {
    return r.Number != "cars" && r.Laps == 0 && r.FastTime >= 3599999;
  });
  auto end = rows.end() - 1;  // the "cars" count stays last
  if (unranked < end)
    std::sort(unranked, end, [](const TStanding& a, const TStanding& b) { return a.Number < b.Number; });
  return rows;
}

const TCompetitorInfo* CarNumbered(const std::string& number) {
  for (const TCompetitorInfo& c : LiveCompetitors)
    if (c.Number == number) return &c;
  return nullptr;
}

class RecordedSessionTest : public LoadTest {
 protected:
  void Decode(const std::string& file) {
    OpenSessionDatabase(DatabasesFolder + "Recorded.abs", true);
    std::string buffer = ReadFeed(file);
    ASSERT_FALSE(buffer.empty()) << file;
    TRMON decoder;
    decoder.CreateFilters(std::string());
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    int32_t result = 0;
    while (decoder.PendingLength(buffer) > 4 && result != -1) {
      result = decoder.ProcessInput(buffer);
      FeedMessage.clear();
    }
  }
};

TEST_F(RecordedSessionTest, SebringThroughASessionFile) {
  Decode("2009_Sebring_ALMS_Session_4.txt");
  ASSERT_GE(LiveCompetitors.size(), 20u);
  const ArrayOfCompetitors cars = LiveCompetitors;
  const ArrayOfFlagInfo flags = FlagPeriods;
  const TSessionInfo session = LiveSession;
  const std::string file = File("Sebring.bin");
  ASSERT_TRUE(SaveSessionFile(file).Ok);
  const auto standings = Standings();

  ResetStoreModel();
  const TSessionFileResult loaded = LoadSessionFile(file, nullptr);
  ASSERT_TRUE(loaded.Ok) << loaded.Error;
  EXPECT_EQ(LiveSession.SessionCode, session.SessionCode);
  EXPECT_EQ(LiveSession.TrackName, session.TrackName);
  EXPECT_TRUE(TKBDynamic::Compare(FlagPeriods, flags, KBTypeOf<ArrayOfFlagInfo>()));
  ASSERT_EQ(LiveCompetitors.size(), cars.size());
  for (const TCompetitorInfo& want : cars) {
    SCOPED_TRACE(want.Number);
    const TCompetitorInfo* got = CarNumbered(want.Number);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Laps, want.Laps);
    EXPECT_EQ(got->FastTime, want.FastTime);
    EXPECT_EQ(got->ClassName, want.ClassName);
    EXPECT_TRUE(SameStoredLaps(got->LapTimes, want.LapTimes));
    EXPECT_TRUE(TKBDynamic::Compare(got->Stints, want.Stints, KBTypeOf<std::vector<TStint>>()));
  }
  EXPECT_EQ(RankedThenSorted(Standings()), RankedThenSorted(standings));
}

TEST_F(RecordedSessionTest, SebringThroughItsDatabase) {
  Decode("2009_Sebring_ALMS_Session_4.txt");
  const auto standings = Standings();
  ASSERT_FALSE(standings.empty());
  const std::string database = SessionDatabase->FileName();

  ResetStoreModel();
  OpenSessionDatabase(database, false);
  LoadSession(nullptr);
  // The log ends with a second club session under run 95, which never starts
  // a new run: cars 9 and 21 run again there and their live best is cleared
  // by that session's records, while the stored Session rows keep the best of
  // the first session. Every car's laps must reload; best times must reload
  // wherever the live model still holds one.
  const auto reloaded = Standings();
  ASSERT_EQ(reloaded.size(), standings.size());
  std::map<std::string, TStanding> byNumber;
  for (const TStanding& r : reloaded) byNumber[r.Number] = r;
  for (const TStanding& want : standings) {
    SCOPED_TRACE(want.Number);
    ASSERT_EQ(byNumber.count(want.Number), 1u);
    EXPECT_EQ(byNumber[want.Number].Laps, want.Laps);
    if (want.FastTime < 3599999) {
      EXPECT_EQ(byNumber[want.Number].FastTime, want.FastTime);
    }
  }
}

}  // namespace
