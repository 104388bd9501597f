// Flag records: the flag periods, their totals, the session's flag state
// and the FlagTimes rows.

#include "SupplierTest.h"
#include "common/DateTime.h"
#include "feeds/supplier/JsonValues.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/RefreshFlags.h"

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

using ::testing::ElementsAre;

namespace {

// 2024-06-01 14:30:00 UTC: the session's start (offset 0).
constexpr int64_t kStart = 1717252200000;

// The time goes out in feed milliseconds: 10 s from the start is 1717252200000 + 10,000. The text
// in more is put in unchanged before the closing brace, so it must begin with a comma, or the
// record is no valid JSON.
std::string FlagRecord(const std::string& type, int64_t secondsFromStart, const std::string& more = "") {
  return R"({"type": ")" + type + R"(", "time": )" + std::to_string(kStart + secondsFromStart * 1000) + more + "}";
}

}  // namespace

class FlagsReaderTest : public SupplierTest {
 protected:
  void SetUp() override {
    SupplierTest::SetUp();
    LiveSession.UtcOffset = 0;
    LiveSession.TimeFactor = 1;
    // The start and the records use the same zero offset, so a record's seconds are its elapsed
    // time: 10 s gives ElapsedTime 10000.
    LiveSession.StartDateTime = aks::FeedTimeToLocal(kStart, 0);
  }
  // Keys are "0", "1" and so on in the order of the vector, so a test sets the message order by
  // its arguments alone. A record is put in as raw text, which also lets a test pass a member that
  // is no object, such as 5.
  void Flags(const std::vector<std::string>& records) {
    std::string list = "{";
    for (size_t i = 0; i < records.size(); ++i) list += (i ? ", \"" : "\"") + std::to_string(i) + "\": " + records[i];
    Session(R"({"flags": )" + list + "}}");
  }
  // A 20-lap race: lap L ends L x 100 s after the start; car "1" leads laps
  // 0 to 7, car "2" from lap 8.
  void TwentyLaps() {
    // The outer index is the lap and the inner one the position; place 1 is the leader and place 0
    // stays blank. Laps 0 to 20 need 21 entries.
    PerLapOrder.assign(21, std::vector<TLapInfo>(2));
    for (int lap = 0; lap <= 20; ++lap) {
      TLapInfo& leader = PerLapOrder[static_cast<size_t>(lap)][1];
      leader.Number = lap < 8 ? "1" : "2";
      leader.TimeStamp = aks::FeedTimeToLocal(kStart + int64_t(lap) * 100000, 0);
    }
    LiveSession.LeaderLap = 20;
  }
};

// The message has four members but one usable time: the second GREEN repeats 10 s, the YELLOW has
// no time and 5 is no object. FeedMessage still says 4, as it counts the members and not the
// periods they give.
TEST_F(FlagsReaderTest, OneTimeMakesOnePeriodAndOneRow) {
  OpenDatabase();
  Flags({FlagRecord("GREEN", 10), FlagRecord("GREEN", 10), R"({"type": "YELLOW"})", "5"});
  EXPECT_EQ(FeedMessage, "4 Flag records to process");
  ASSERT_EQ(FlagPeriods.size(), 1u);
  EXPECT_EQ(FlagPeriods[0].TrackStatus, "GREEN");
  EXPECT_EQ(FlagPeriods[0].ElapsedTime, 10000);
  EXPECT_EQ(LiveSession.TrackStatus, "GREEN");
  // Units differ by place: the period keeps milliseconds (10000), while the session's FlagStart
  // and the row's ElapsedTime hold seconds (10).
  EXPECT_DOUBLE_EQ(LiveSession.FlagStart, 10);
  const auto rows = Rows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("TrackStatus"), "GREEN");
  EXPECT_EQ(rows[0].at("ElapsedTime"), "10");
  EXPECT_EQ(rows[0].at("SessionCode"), "AKS1");
  EXPECT_FALSE(aks.Caches.flagscache.empty());
}

TEST_F(FlagsReaderTest, RecordWithoutTimeChangesNothing) {
  LiveSession.TrackStatus = "U";
  ProcessFlag(aks, Json(R"({"type": "RED"})"), false);
  EXPECT_TRUE(FlagPeriods.empty());
  EXPECT_EQ(LiveSession.TrackStatus, "U");
  // A time that is present but no number is an error rather than a missing time, and it too leaves
  // the periods as they were.
  EXPECT_THROW(ProcessFlag(aks, Json(R"({"type": "RED", "time": "soon"})"), false), ESupplierConvertError);
  EXPECT_TRUE(FlagPeriods.empty());
}

TEST_F(FlagsReaderTest, TypesAndComments) {
  struct Case {
    std::string record;
    const char* status;
    const char* comment;
  };
  const Case cases[] = {
      {FlagRecord("FLAG_INFO", 20, R"(, "info": " RED FLAG ", "sector": "3")"), "RED", "FLAG_INFO RED FLAG@Sector: 3"},
      {FlagRecord("FLAG_INFO", 30, R"(, "info": "red flag")"), "RED", "FLAG_INFO red flag"},
      {FlagRecord("FLAG_INFO", 40, R"(, "info": "GREEN", "sector": 2, "section": "S7")"), "GREEN",
       "FLAG_INFO GREEN@Sector: 2 Section: S7"},
      {FlagRecord("FLAG_INFO", 45), "GREEN", "FLAG_INFO"},
      {FlagRecord("SAFETY_CAR", 50, R"(, "info": "deployed")"), "YELLOW", "SAFETY_CAR"},
      {FlagRecord("FULL_YELLOW", 60), "YELLOW", ""},
      {FlagRecord("CODE60", 70, R"(, "info": "slow")"), "CODE60", "slow"},
  };
  // The cases share one FlagPeriods list and their times rise from 20 to 70 s, so back() is the
  // period just made. Order matters: the record at 45 s has no info and takes GREEN from the one
  // at 40 s.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ProcessFlag(aks, Json(c.record), false);
    const TFlagInfo& last = FlagPeriods.back();
    EXPECT_EQ(last.TrackStatus, c.status);
    EXPECT_EQ(last.Comment, c.comment);
    EXPECT_EQ(LiveSession.TrackStatus, c.status);
  }
  // The first period of a list has no previous status to take.
  FlagPeriods.clear();
  ProcessFlag(aks, Json(FlagRecord("FLAG_INFO", 80, R"(, "info": "debris")")), false);
  EXPECT_EQ(FlagPeriods.back().TrackStatus, "");
}

TEST_F(FlagsReaderTest, LiveAllSetsTheTrackStatus) {
  ProcessFlag(aks, Json(FlagRecord("GREEN", 100)), false);
  ProcessFlag(aks, Json(FlagRecord("ALL", 50)), false);  // from the list: the latest period's status
  EXPECT_EQ(LiveSession.TrackStatus, "GREEN");
  EXPECT_DOUBLE_EQ(LiveSession.FlagStart, 100);
  // With true as the last argument the record sets the session's status and start by itself,
  // although 60 s is before the GREEN at 100 s.
  ProcessFlag(aks, Json(FlagRecord("ALL", 60)), true);
  EXPECT_EQ(LiveSession.TrackStatus, "ALL");
  EXPECT_NEAR(LiveSession.FlagStart, 60, 1e-4);
}

TEST_F(FlagsReaderTest, TotalsOfOldestFirstRecords) {
  OpenDatabase();
  TwentyLaps();
  Flags({FlagRecord("GREEN", 10), FlagRecord("YELLOW", 950), FlagRecord("GREEN", 1350)});
  ASSERT_EQ(FlagPeriods.size(), 3u);
  struct Expect {
    const char* leader;
    int32_t leaderLap, greenTime, greenLaps, yellowTime, yellowLaps, numYellows, leadChanges;
  };
  // A period carries the totals up to its own start. 950 s lies in lap 10 (lap 9 ends at 900 s)
  // and 1350 s in lap 14, so the second period shows the GREEN before it: 950 - 10 = 940 s and 10
  // - 1 = 9 laps. The third adds the YELLOW: 400 s and 14 - 10 = 4 laps. The change from car 1 to
  // car 2 at lap 8 counts once.
  const Expect expect[] = {
      {"1", 1, 0, 0, 0, 0, 0, 0},
      {"2", 10, 940000, 9, 0, 0, 1, 1},
      {"2", 14, 940000, 9, 400000, 4, 1, 1},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TFlagInfo& p = FlagPeriods[i];
    EXPECT_EQ(p.Leader, expect[i].leader);
    EXPECT_EQ(p.LeaderLap, expect[i].leaderLap);
    EXPECT_EQ(p.GreenTime, expect[i].greenTime);
    EXPECT_EQ(p.GreenLaps, expect[i].greenLaps);
    EXPECT_EQ(p.YellowTime, expect[i].yellowTime);
    EXPECT_EQ(p.YellowLaps, expect[i].yellowLaps);
    EXPECT_EQ(p.NumYellows, expect[i].numYellows);
    EXPECT_EQ(p.LeadChanges, expect[i].leadChanges);
  }
  // The session holds the same totals in seconds. The GREEN that starts at 1350 s is still open
  // and adds nothing yet.
  EXPECT_DOUBLE_EQ(LiveSession.GreenTime, 940);
  EXPECT_DOUBLE_EQ(LiveSession.YellowTime, 400);
  EXPECT_EQ(LiveSession.GreenLaps, 9);
  EXPECT_EQ(LiveSession.YellowLaps, 4);
  EXPECT_EQ(LiveSession.TrackStatus, "GREEN");

  // Each row's Duration is the seconds to the next period; a row holds the
  // totals known when it was written.
  const auto rows = Rows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NEAR(std::stod(rows[0].at("Duration")), 940, 1e-3);
  EXPECT_NEAR(std::stod(rows[1].at("Duration")), 400, 1e-3);
  EXPECT_EQ(rows[2].at("Duration"), "");
  EXPECT_EQ(rows[1].at("GreenTime"), "940000");
  EXPECT_EQ(rows[1].at("LeaderLap"), "10");
  EXPECT_EQ(rows[2].at("YellowLaps"), "4");
}

TEST_F(FlagsReaderTest, NewestFirstRecordsGetNoTotals) {
  OpenDatabase();
  TwentyLaps();
  Flags({FlagRecord("GREEN", 1350), FlagRecord("YELLOW", 950), FlagRecord("GREEN", 10)});
  ASSERT_EQ(FlagPeriods.size(), 3u);
  EXPECT_EQ(FlagPeriods[0].ElapsedTime, 10000);  // kept in time order
  EXPECT_EQ(FlagPeriods[2].ElapsedTime, 1350000);
  for (const TFlagInfo& p : FlagPeriods) {
    EXPECT_EQ(p.LeaderLap, 0);
    EXPECT_EQ(p.GreenTime, 0);
    EXPECT_EQ(p.Leader, "");
  }
  EXPECT_DOUBLE_EQ(LiveSession.GreenTime, 0);
  EXPECT_EQ(LiveSession.TrackStatus, "GREEN");
  const auto rows = Rows(*FlagTimesTable);
  ASSERT_EQ(rows.size(), 3u);
  // The rows are read in time order although their records came in reverse: rows[0] is the period
  // at 10 s and lasts 950 - 10 = 940 s.
  EXPECT_NEAR(std::stod(rows[0].at("Duration")), 940, 1e-3);
  EXPECT_NEAR(std::stod(rows[1].at("Duration")), 400, 1e-3);
  EXPECT_EQ(rows[2].at("Duration"), "");

  // A record between two periods: totals recomputed, and the predecessor's
  // row (found by its own time) gets the seconds to it.
  Flags({FlagRecord("RED", 1100)});
  ASSERT_EQ(FlagPeriods.size(), 4u);
  EXPECT_EQ(FlagPeriods[2].TrackStatus, "RED");
  // 1100 s is exactly the end of lap 11 and still counts as lap 11, not 12.
  EXPECT_EQ(FlagPeriods[2].LeaderLap, 11);
  // RED runs from 1100 to 1350 s, so its 250 s appear in the period that follows it.
  EXPECT_EQ(FlagPeriods[3].RedTime, 250000);
  EXPECT_DOUBLE_EQ(LiveSession.RedTime, 250);
  const auto after = Rows(*FlagTimesTable);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_NEAR(std::stod(after[1].at("Duration")), 150, 1e-3);
  EXPECT_NEAR(std::stod(after[2].at("Duration")), 250, 1e-3);
}

TEST_F(FlagsReaderTest, ShortLapOrderIsRebuiltFirst) {
  TwentyLaps();
  LiveSession.LeaderLap = 30;  // the order lacks laps: the laps led are updated first (a race without cars: no change)
  Flags({FlagRecord("GREEN", 10), FlagRecord("YELLOW", 950)});
  EXPECT_EQ(FlagPeriods[1].LeaderLap, 10);
}

// A whole list in one message gives the periods, totals and session state
// that the records give one at a time, whatever their order; in time order
// the rows are the same too (out of order, a record's row is written with
// the totals of the whole list rather than those known at its turn).
TEST_F(FlagsReaderTest, ListGivesWhatRecordsOneAtATimeGive) {
  constexpr int kRecords = 1500;
  auto race = [] {
    // 400 laps of 10 s; the lead changes every 3 laps.
    PerLapOrder.assign(401, std::vector<TLapInfo>(2));
    for (int lap = 0; lap <= 400; ++lap) {
      TLapInfo& leader = PerLapOrder[static_cast<size_t>(lap)][1];
      leader.Number = (lap / 3) % 2 ? "2" : "1";
      leader.TimeStamp = aks::FeedTimeToLocal(kStart + int64_t(lap) * 10000, 0);
    }
    LiveSession.LeaderLap = 400;
  };
  // GREEN stands at both ends, so records 5 and 6 are two GREEN periods in a row; YELLOW and
  // FULL_YELLOW give neighbours with the same status.
  const char* kinds[] = {"GREEN", "YELLOW", "FULL_YELLOW", "RED", "SAFETY_CAR", "GREEN"};
  // Records are 2 s apart from 1 s on, so the last is at 1 + 1499 x 2 = 2999 s, inside the 4000 s
  // of laps. The times are odd seconds and so do not fall on a lap end.
  auto record = [&](int i) { return FlagRecord(kinds[i % 6], 1 + int64_t(i) * 2); };
  std::vector<int> oldest(kRecords);
  for (int i = 0; i < kRecords; ++i) oldest[static_cast<size_t>(i)] = i;
  std::vector<int> newest(oldest.rbegin(), oldest.rend());
  std::vector<int> shuffled = oldest;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  // In order, then earlier records to the front, one in the middle, more
  // to the front, and repeats.
  std::vector<int> mixed;
  for (int i = 500; i < 1000; ++i) mixed.push_back(i);
  for (int i = 499; i >= 300; --i) mixed.push_back(i);
  mixed.push_back(1200);
  for (int i = 299; i >= 0; --i) mixed.push_back(i);
  // These run from 0 to 343 and are in the list already, so its 1,051 entries make 1,001 periods.
  for (int i = 0; i < 50; ++i) mixed.push_back(i * 7);
  struct Case {
    const char* name;
    const std::vector<int>* order;
    bool sameRows;
  };
  const Case cases[] = {
      {"oldest first", &oldest, true},
      {"newest first", &newest, false},
      {"shuffled", &shuffled, false},
      {"front after middle", &mixed, false},
  };
  auto fields = [](const TFlagInfo& p) {
    return std::make_tuple(p.TrackStatus, p.TOD, p.ElapsedTime, p.Leader, p.LeaderLap, p.GreenTime, p.GreenLaps,
                           p.YellowTime, p.YellowLaps, p.RedTime, p.NumYellows, p.LeadChanges, p.Comment);
  };
  auto state = [] {
    const TSessionInfo& s = LiveSession;
    return std::make_tuple(s.TrackStatus, s.FlagStart, s.GreenTime, s.YellowTime, s.RedTime, s.GreenLaps,
                           s.YellowLaps);
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each run starts from an empty period list, a rebuilt lap order and a database file of its
    // own, so the second cannot pass on what the first left there.
    auto run = [&](bool asList) {
      CloseSessionDatabase();
      FlagPeriods.clear();
      LiveSession.TrackStatus.clear();
      race();
      LiveSession.SessionCode = "AKS1";
      EXPECT_TRUE(OpenSessionDatabase("flags" + std::to_string(file++) + ".abs", true));
      if (asList) {
        std::vector<std::string> records;
        for (int i : *c.order) records.push_back(record(i));
        Flags(records);
      } else {
        for (int i : *c.order) ProcessFlag(aks, Json(record(i)), false);
      }
    };
    run(false);
    std::vector<decltype(fields(TFlagInfo()))> byRecord;
    // Copied out because the next run clears FlagPeriods; the rows are read now too, as the next
    // run closes this database.
    for (const TFlagInfo& p : FlagPeriods) byRecord.push_back(fields(p));
    const auto stateByRecord = state();
    const auto rowsByRecord = Rows(*FlagTimesTable);
    run(true);
    std::vector<decltype(fields(TFlagInfo()))> byList;
    for (const TFlagInfo& p : FlagPeriods) byList.push_back(fields(p));
    // A repeated time adds no period, so the number of distinct records is expected: 1,500 in the
    // first three cases.
    ASSERT_EQ(byList.size(), std::set<int>(c.order->begin(), c.order->end()).size());
    EXPECT_TRUE(byList == byRecord);
    EXPECT_TRUE(state() == stateByRecord);
    auto rows = Rows(*FlagTimesTable);
    ASSERT_EQ(rows.size(), rowsByRecord.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i].at("TOD"), rowsByRecord[i].at("TOD"));
      const std::string d = rows[i].at("Duration"), e = rowsByRecord[i].at("Duration");
      EXPECT_EQ(d.empty(), e.empty());
      if (!d.empty() && !e.empty()) {
        EXPECT_NEAR(std::stod(d), std::stod(e), 1e-3);
      }
      // Out of time order the other columns may differ, so those cases stop at TOD and Duration;
      // row 0 is held to these two as well. Duration was compared above within 1 ms, so it is
      // taken out before the exact comparison of the row.
      if (!c.sameRows || i == 0) continue;
      rows[i].erase("Duration");
      auto expected = rowsByRecord[i];
      expected.erase("Duration");
      EXPECT_EQ(rows[i], expected);
      if (HasFailure()) break;
    }
  }
}
