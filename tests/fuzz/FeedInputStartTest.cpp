// The feed fuzz targets run input after input in one process and bring it
// back to their start state after each. An input run after another must
// behave exactly as when it is run alone, or a crash found in a long run
// would not reproduce on its own: here two different inputs go through the
// targets' own per-input steps, and the second leaves the same model
// (its snapshot) and the same stored rows as when it ran alone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/MemoryStream.h"
#include "fuzz/FeedInputStart.h"
#include "fuzz/RecordFeedInput.h"
#include "fuzz/SupplierFeedInput.h"
#include "model/LiveCars.h"
#include "store/SessionDatabase.h"
#include "store/Snapshot.h"
#include "tests/support/TableRows.h"
#include "tests/support/TestPaths.h"

namespace {

using TFuzzRows = std::vector<std::map<std::string, std::string>>;

// What an input left: the live model as its snapshot, the rows of every
// session table and of the weather table, and the number of cars.
struct TFuzzInputState {
  std::vector<uint8_t> Snapshot;
  std::map<std::string, TFuzzRows> Rows;
  size_t Cars = 0;
  size_t StoredRows = 0;
};

// The snapshot with the clock's times (a car's last update, say) zeroed:
// every 8 bytes that read as a date and time within a day of now.
std::vector<uint8_t> FuzzWithoutClockTimes(std::vector<uint8_t> bytes) {
  const double now =
      25569.0 + std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() / 86400.0;
  for (size_t at = 0; at + sizeof(double) <= bytes.size(); ++at) {
    double value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    if (value > now - 1 && value < now + 1) std::memset(bytes.data() + at, 0, sizeof value);
  }
  return bytes;
}

TFuzzInputState FuzzStateNow() {
  TFuzzInputState state;
  TMemoryStream stream;
  EXPECT_TRUE(SaveSessionSnapshot(stream));
  state.Snapshot = FuzzWithoutClockTimes(stream.Bytes());
  for (DbTable* table : {CompetitorsTable, SessionTable, SessionLogTable, SessionInfoTable, SectionInfoTable,
                         SectionLogTable, LineCrossingLogTable, StintsTable, FlagTimesTable, WeatherTable}) {
    TFuzzRows rows = TableRows(*table);
    state.StoredRows += rows.size();
    state.Rows[table->TableName()] = std::move(rows);
  }
  state.Cars = LiveCompetitors.size();
  return state;
}

// Where two snapshots part: "" when they are the same, else the offset and
// the bytes from there.
std::string FuzzFirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a == b) return "";
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  auto bytes = [at](const std::vector<uint8_t>& v) {
    std::string text;
    for (size_t i = at; i < v.size() && i < at + 24; ++i) text += std::to_string(v[i]) + " ";
    return text;
  };
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
         std::to_string(at) + ": " + bytes(a) + "/ " + bytes(b);
}

// The first row and column where two tables' rows part ("" when none do).
// "TimeStamp" is the clock's time of the write, not the input's.
std::string FuzzFirstDifference(const TFuzzRows& a, const TFuzzRows& b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " rows and " + std::to_string(b.size()) + " rows";
  for (size_t r = 0; r < a.size(); ++r)
    for (const auto& [column, value] : a[r])
      if (column != "TimeStamp" && (!b[r].count(column) || b[r].at(column) != value))
        return "row " + std::to_string(r) + " column " + column + ": " + value + " / " +
               (b[r].count(column) ? b[r].at(column) : std::string("(none)"));
  return "";
}

// One target's per-input steps, as its LLVMFuzzerTestOneInput takes them,
// with the state looked at after the input's own work.
struct TFuzzTarget {
  const char* Name;
  const char* Tag;
  feedfuzz::TStartState Start;
  void (*Run)(const uint8_t*, size_t);
};

TFuzzInputState RunFuzzInput(const TFuzzTarget& target, const std::string& input) {
  feedfuzz::BeginInput(target.Tag, target.Start);
  target.Run(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  TFuzzInputState state = FuzzStateNow();
  feedfuzz::EndInput(target.Start);
  return state;
}

std::string FuzzFeedHead(const std::string& name, int lines) {
  std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/" + name, std::ios::binary);
  std::string feed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t cut = 0;
  for (int n = 0; n < lines && cut != std::string::npos; ++n) cut = feed.find('\n', cut + 1);
  if (cut != std::string::npos) feed.resize(cut + 1);
  return feed;
}

// Supplier lines of a few laps, pit stops and crossings of the given cars,
// with the weather and a race control message.
std::string FuzzSupplierLines(const std::vector<std::string>& cars, int laps, const std::string& weather) {
  std::string out;
  const int64_t start = 1768046400000;
  for (int lap = 1; lap <= laps; ++lap) {
    for (size_t c = 0; c < cars.size(); ++c) {
      const int64_t lapTime = 100000 + int64_t(c) * 1500 + lap * 37;
      const int64_t day = start + lap * 101000 + int64_t(c) * 1700;
      const std::string car = "\"participant\":\"" + cars[c] + "\"";
      out += R"(JSON:1:timing:{"timing":{"liveEvents":{"loop":{)" + car + R"(,"loop":2,"loopName":"T2","accumTime":)" +
             std::to_string(lapTime / 2) + R"(,"dayTime":)" + std::to_string(day - lapTime / 2) + "}}}}\n";
      out += R"(JSON:1:timing:{"timing":{"liveEvents":{"fl":{)" + car + R"(,"lapNumber":)" + std::to_string(lap) +
             R"(,"elapsedTime":)" + std::to_string(lap * 101000) + R"(,"lapTime":)" + std::to_string(lapTime) +
             R"(,"dayTime":)" + std::to_string(day) + R"(,"driver":1}}}})" + "\n";
      if (lap == 2) {
        out += R"(JSON:1:timing:{"timing":{"liveEvents":{"pitIn":{)" + car + R"(,"lapNumber":2,"dayTime":)" +
               std::to_string(day + 20000) + R"(,"driver":1}}}})" + "\n";
        out += R"(JSON:1:timing:{"timing":{"liveEvents":{"pitOut":{)" + car + R"(,"lapNumber":2,"dayTime":)" +
               std::to_string(day + 60000) + R"(,"pitTime":40000}}}})" + "\n";
      }
    }
  }
  out += R"(JSON:1:weather:{"weather":{"currentData":{"dayTime":)" + std::to_string(start + 5000) +
         R"(,"ambientTemperatureF":)" + weather + R"(,"humidity":45,"windDirection":270}}})" + "\n";
  out += R"(JSON:1:raceControl:{"raceControl":{"messages":{"1":{"text":"Car )" + cars[0] + R"( warned","dayTime":)" +
         std::to_string(start + 9000) + R"(,"foregroundColor":"#FF0000"}}}})" + "\n";
  return out;
}

struct TFuzzPairCase {
  TFuzzTarget Target;
  std::string First;   // the input run before
  std::string Second;  // the input looked at
};

std::vector<TFuzzPairCase> FuzzPairCases() {
  const TFuzzTarget record{"record feed", "fuzz-test", nullptr, feedfuzz::record::RunInput};
  const TFuzzTarget supplier{"supplier feed", "fuzz-test", feedfuzz::supplier::SetUpTrack,
                             feedfuzz::supplier::RunInput};
  // The first byte is the target's mode: 0 writes to the database and reads
  // the text as it is; 0x14 (record feed) also overrides the session and
  // keeps the jumping flag; 0x02 (supplier feed) takes the GPS channel.
  return {
      {record, std::string("\x14", 1) + FuzzFeedHead("2009_Sebring_ALMS_Session_4.txt", 3000),
       std::string("\x00", 1) + FuzzFeedHead("Orbits_Mock_Session.txt", 600)},
      {record, std::string("\x00", 1) + FuzzFeedHead("club_endurance_start.txt", 3300),
       std::string("\x00", 1) + FuzzFeedHead("2009_Sebring_ALMS_Session_4.txt", 1500)},
      {supplier, std::string("\x02", 1) + FuzzSupplierLines({"7", "8", "31"}, 5, "77.5"),
       std::string("\x00", 1) + FuzzSupplierLines({"12", "8"}, 3, "60.1")},
  };
}

TEST(FeedFuzzInputs, AnInputAfterAnotherBehavesAsWhenRunAlone) {
  for (const TFuzzPairCase& c : FuzzPairCases()) {
    SCOPED_TRACE(c.Target.Name);
    // Alone: on the start state as the first input of a run finds it.
    feedfuzz::BeginInput(c.Target.Tag, c.Target.Start);
    feedfuzz::SetStartState(c.Target.Start);
    const TFuzzInputState alone = RunFuzzInput(c.Target, c.Second);
    ASSERT_GT(alone.Cars, 0u);
    ASSERT_GT(alone.StoredRows, 0u);

    const TFuzzInputState first = RunFuzzInput(c.Target, c.First);
    ASSERT_GT(first.StoredRows, 0u);
    ASSERT_NE(first.Snapshot, alone.Snapshot);  // the first input left a model of its own
    const TFuzzInputState after = RunFuzzInput(c.Target, c.Second);

    EXPECT_EQ(after.Cars, alone.Cars);
    EXPECT_EQ(FuzzFirstDifference(after.Snapshot, alone.Snapshot), "") << "the model differs";
    for (const auto& [table, rows] : alone.Rows) {
      SCOPED_TRACE(table);
      EXPECT_EQ(FuzzFirstDifference(after.Rows.at(table), rows), "");
    }
  }
}

}  // namespace
