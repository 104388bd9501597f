// Sessions decoded into their database, restored from it (File, "Restore
// Session": the database opened as the live session's and loaded) and fed
// again, as after a restart of the program mid-session: what the model and
// the tables hold against a single run of the same feed.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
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
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"
#include "tests/store/LoadFixture.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

std::string RestoredFeedText(const std::string& name) {
  std::string text, error;
  EXPECT_TRUE(ReadLogFile(std::string(KORVANE_FEEDS_DIR) + "/" + name, text, error)) << error;
  return text;
}

// The place and best time the last "$H" of every car gave it.
struct TRestoredGiven {
  int32_t Position = 0;
  int64_t BestTime = 0;
  bool Timed() const { return BestTime >= 1 && BestTime != 3599999; }
};

std::map<std::string, TRestoredGiven> RestoredLastPractice(const std::string& text) {
  std::map<std::string, TRestoredGiven> cars;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(at, end - at));
    at = end + 1;
    if (line.rfind("$H,", 0) != 0) continue;
    NextToken(line, ",");
    const int32_t p = StrToIntDef(NextToken(line, ","), 0);
    const std::string number = NextToken(line, ",");
    NextToken(line, ",");
    cars[number] = TRestoredGiven{p, TimeTextToMs(NextToken(line, ","), '.')};
  }
  return cars;
}

// What is wrong with the running order: a car in two slots, or a car with a
// place that stands in none. Empty when whole.
std::string RestoredOrderFault() {
  std::set<int32_t> placed;
  for (size_t j = 1; j < PositionOrder.size(); ++j) {
    const int32_t i = PositionOrder[j].CompetitorIndex;
    if (i < 0 || static_cast<size_t>(i) >= LiveCompetitors.size()) continue;
    if (!placed.insert(i).second) return "car " + LiveCompetitors[i].Number + " twice in the order";
  }
  for (size_t i = 0; i < LiveCompetitors.size(); ++i)
    if (LiveCompetitors[i].Rank >= 1 && !placed.count(static_cast<int32_t>(i)))
      return "car " + LiveCompetitors[i].Number + " at P" + std::to_string(LiveCompetitors[i].Rank) +
             " stands nowhere in the order";
  return std::string();
}

int32_t RestoredRankOf(const std::string& number) {
  for (const TCompetitorInfo& car : LiveCompetitors)
    if (car.Number == number) return car.Rank;
  return -1;
}

class RestoredSessionTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    file_ = File("Restored_Session.abs");
    std::string why;
    ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file_, &why)) << why;
  }
  // The live feed into the open session database, drained as the pump does.
  void Feed(const std::string& text) {
    const TLogDecodeResult result = DecodeLogText(*decoder_, text);
    ASSERT_FALSE(result.DatabaseFailed) << result.Message;
  }
  // A new start of the program decoding into the file.
  void DecodeInto(const std::string& text, bool empty) {
    EmptyStoreModel();
    std::string why;
    ASSERT_TRUE(OpenExactSessionDatabase(file_, empty, &why)) << why;
    decoder_ = std::make_unique<TRMON>();
    decoder_->CreateFilters(std::string());
    Feed(text);
  }
  // File, "Restore Session" of the file after a new start of the program.
  void Restore() {
    CloseSessionDatabase();
    EmptyStoreModel();
    ASSERT_TRUE(OpenSessionDatabase(file_, false));
    LoadSession(nullptr, true, 0);
    decoder_ = std::make_unique<TRMON>();
    decoder_->CreateFilters(std::string());
  }
  std::string file_;
  std::unique_ptr<TRMON> decoder_;
};

// A test session whose feed ends with the next session's entries given the
// first places without a time: live, after Restore Session and after Load
// Session of the session file, every timed car stands where the feed's last
// best-lap record put it, and the order holds every car once.
TEST_F(RestoredSessionTest, TimedCarsKeepTheFeedsPlacesThroughRestoreAndLoad) {
  const std::string text = RestoredFeedText("2009_Sebring_ALMS_Session_4.txt");
  const std::map<std::string, TRestoredGiven> given = RestoredLastPractice(text);
  DecodeInto(text, true);
  const std::string snapshot = File("practice.bin");
  ASSERT_TRUE(SaveSessionFile(snapshot).Ok);
  const TTrackData track = TrackData;

  // The timed cars in the feed's order by best lap.
  std::vector<std::string> feedOrder;
  for (const auto& [number, car] : given)
    if (car.Timed()) feedOrder.push_back(number);
  std::sort(feedOrder.begin(), feedOrder.end(),
            [&](const std::string& a, const std::string& b) { return given.at(a).Position < given.at(b).Position; });
  ASSERT_GE(feedOrder.size(), 9u);
  // Exact: every timed car at its place, in the slot of it; else (a session
  // file, whose load ranks the cars again by best lap) the timed cars in the
  // same order, in the order and by their places.
  const auto check = [&](bool exact) {
    EXPECT_EQ(RestoredOrderFault(), "");
    std::vector<std::string> standing, ranked = feedOrder;
    for (size_t j = 1; j < PositionOrder.size(); ++j) {
      const int32_t i = PositionOrder[j].CompetitorIndex;
      if (i < 0 || static_cast<size_t>(i) >= LiveCompetitors.size()) continue;
      const std::string& number = LiveCompetitors[i].Number;
      const auto car = given.find(number);
      if (car == given.end() || !car->second.Timed()) continue;
      standing.push_back(number);
      if (exact) {
        EXPECT_EQ(j, static_cast<size_t>(car->second.Position)) << "car " << number;
      }
    }
    EXPECT_EQ(standing, feedOrder);
    std::stable_sort(ranked.begin(), ranked.end(), [](const std::string& a, const std::string& b) {
      return RestoredRankOf(a) < RestoredRankOf(b);
    });
    EXPECT_EQ(ranked, feedOrder);
    for (const std::string& number : feedOrder) {
      if (exact) {
        EXPECT_EQ(RestoredRankOf(number), given.at(number).Position) << "car " << number;
      }
    }
  };
  {
    SCOPED_TRACE("live");
    check(true);
  }
  {
    SCOPED_TRACE("Restore Session");
    Restore();
    check(true);
  }
  {
    SCOPED_TRACE("Load Session");
    CloseSessionDatabase();
    EmptyStoreModel();
    TrackData = track;
    const TSessionFileResult loaded = LoadSessionFile(snapshot, nullptr);
    ASSERT_TRUE(loaded.Ok) << loaded.Error;
    check(false);
  }
}

// What tells one stored row from another, by table: the lap, crossing,
// section, stint or flag period it holds and its times.
const std::map<std::string, std::vector<std::string>>& RestoredRowKeys() {
  static const std::map<std::string, std::vector<std::string>> keys = {
      {"Competitors", {"Number"}},
      {"Session", {"SessionCode", "Number", "Class", "Laps", "ElapsedTime"}},
      {"SessionLog", {"SessionCode", "Number", "Laps", "ElapsedTime", "LapTime", "Driver", "LapStatus"}},
      {"SectionLog", {"SessionCode", "Number", "Section", "ElapsedTime", "TOD", "SectionTime", "Lap"}},
      {"LineCrossingLog", {"SessionCode", "Number", "TimeLine", "ElapsedTime", "TOD", "Lap"}},
      {"Stints", {"SessionCode", "Number", "DriverName", "StartLap", "EndLap", "StartTime", "EndTime"}},
      {"FlagTimes", {"TrackStatus", "ElapsedTime"}},
  };
  return keys;
}

// Every keyed session table's rows, each as its key values joined, sorted:
// table name -> rows.
std::map<std::string, std::vector<std::string>> RestoredTableRows() {
  std::map<std::string, std::vector<std::string>> tables;
  for (const auto& [table, columns] : RestoredRowKeys()) {
    std::string select;
    for (const std::string& column : columns) select += (select.empty() ? "" : ", ") + DbQuoteIdentifier(column);
    DbQuery q(SessionDatabase, "SELECT " + select + " FROM " + DbQuoteIdentifier(table));
    q.Open();
    std::vector<std::string>& rows = tables[table];
    for (q.First(); !q.Eof(); q.Next()) {
      std::string row;
      for (int i = 0; i < q.FieldCount(); ++i) {
        const DbValue& value = q.Field(i);
        row += (value.IsNull() ? std::string("-") : value.AsString()) + "|";
      }
      rows.push_back(std::move(row));
    }
    q.Close();
    std::sort(rows.begin(), rows.end());
  }
  return tables;
}

// Per car what its windows show: laps, laps led, stops, every lap's time and
// pit mark, every stint's driver, laps and times.
std::vector<std::string> RestoredCarFacts() {
  std::vector<std::string> cars;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    std::string facts = car.Number + " laps " + std::to_string(car.Laps) + " led " + std::to_string(car.LapsLed) +
                        " stops " + std::to_string(car.PitStops) + " best " + std::to_string(car.FastTime) + ":";
    for (int32_t n = 1; n <= car.Laps && static_cast<size_t>(n) < car.LapTimes.size(); ++n)
      facts += " " + std::to_string(car.LapTimes[n].LapTime) + car.LapTimes[n].LapStatus;
    for (const TStint& stint : car.Stints)
      facts += " / " + stint.DriverName + " " + std::to_string(stint.StartLap) + "-" + std::to_string(stint.EndLap) +
               " " + std::to_string(stint.StartTime) + "-" + std::to_string(stint.EndTime);
    cars.push_back(std::move(facts));
  }
  std::sort(cars.begin(), cars.end());
  return cars;
}

// The rows of one run against those of another: the first few rows only one
// of them holds.
std::string RestoredRowsDiffer(const std::vector<std::string>& single, const std::vector<std::string>& again) {
  std::vector<std::string> onlySingle, onlyAgain;
  std::set_difference(single.begin(), single.end(), again.begin(), again.end(), std::back_inserter(onlySingle));
  std::set_difference(again.begin(), again.end(), single.begin(), single.end(), std::back_inserter(onlyAgain));
  std::string out = std::to_string(single.size()) + " rows against " + std::to_string(again.size());
  for (size_t i = 0; i < onlySingle.size() && i < 3; ++i) out += "\n  single run only: " + onlySingle[i];
  for (size_t i = 0; i < onlyAgain.size() && i < 3; ++i) out += "\n  fed again only:  " + onlyAgain[i];
  return onlySingle.empty() && onlyAgain.empty() ? std::string() : out;
}

// A race restored and fed again (the program restarted mid-race, Restore
// Session, and the feed from the start again into the same file): every
// table holds each lap, crossing, section, stint and flag period once, as a
// single run of the feed stores them.
TEST_F(RestoredSessionTest, ARaceRestoredAndFedAgainStoresEveryRowOnce) {
  TRaceOptions options;
  options.Laps = 12;
  options.PitEvery = 5;
  const std::string text = RaceLogText(options);
  DecodeInto(text, true);
  const auto single = RestoredTableRows();
  const std::vector<std::string> singleCars = RestoredCarFacts();
  CloseSessionDatabase();

  std::string why;
  ASSERT_TRUE(DbDatabase::CreateDatabaseFile(file_, &why)) << why;
  const size_t cut = text.find("\r\n", text.size() / 2) + 2;
  DecodeInto(text.substr(0, cut), true);
  Restore();
  Feed(text);
  const auto again = RestoredTableRows();
  // What the windows show: the cars' laps (F3, the time cards), stints
  // (Drive Times), stops and laps led.
  EXPECT_EQ(RestoredCarFacts(), singleCars);
  for (const auto& [table, rows] : single) {
    SCOPED_TRACE(table);
    EXPECT_EQ(RestoredRowsDiffer(rows, again.at(table)), "");
  }
}

}  // namespace
