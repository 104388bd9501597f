// The rows the decoder stores in the session database for a recorded session
// and a generated race, compared table by table with the rows an earlier
// build of the store wrote for the same feeds (fixtures/StoredRows.txt: per
// feed and table the row count and a digest of every row, read in row id
// order). A change to how rows are written must leave them as they were.
//
// With KORVANE_WRITE_STORED_ROWS set to a file name the test writes the
// lines it finds there instead of comparing (to make the fixture).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbQuery.h"
#include "store/SessionDatabase.h"
#include "tests/support/FileText.h"
#include "tests/support/FixtureLines.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

std::string StoredRowsFeedText(const std::string& name) { return ReadFile(std::string(KORVANE_FEEDS_DIR) + "/" + name); }

// The generated endurance race of the given minutes, as its log holds it.
std::string StoredRowsGeneratedRace(double minutes) {
  TRaceGenerator race(EnduranceRaceOptions(minutes / 60.0));
  std::string text;
  while (!race.Finished() && race.FeedSecond() < 200000)
    for (const std::string& line : race.NextSecond()) text += line + "\r\n";
  return text;
}

// FNV-1a over the row texts.
struct TStoredRowsDigest {
  uint64_t Value = 1469598103934665603ull;
  void Add(const std::string& text) {
    for (unsigned char c : text) {
      Value ^= c;
      Value *= 1099511628211ull;
    }
    Value ^= 0xff;  // the end of one value
    Value *= 1099511628211ull;
  }
};

// Columns the store fills from the wall clock of the run: they differ from
// run to run by design.
bool StoredRowsWallClockColumn(const std::string& column) { return column == "TimeStamp"; }

// "feed table rows digest" for every session table of the open database.
std::vector<std::string> StoredRowsOf(const std::string& feed) {
  std::vector<std::string> lines;
  for (const std::string& table : SessionTableNames()) {
    DbQuery q(SessionDatabase, "SELECT * FROM " + DbQuoteIdentifier(table) + " ORDER BY rowid");
    q.Open();
    TStoredRowsDigest digest;
    int rows = 0;
    for (q.First(); !q.Eof(); q.Next()) {
      ++rows;
      for (int i = 0; i < q.FieldCount(); ++i) {
        if (StoredRowsWallClockColumn(q.FieldNames()[i])) continue;
        const DbValue& value = q.Field(i);
        digest.Add(std::to_string(static_cast<int>(value.Type())) + ":" + (value.IsNull() ? "" : value.AsString()));
      }
    }
    q.Close();
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest.Value));
    lines.push_back(feed + " " + table + " " + std::to_string(rows) + " " + hex);
  }
  return lines;
}

// The feed decoded into a fresh model and a new session database file, as
// the log decoder drains it.
std::vector<std::string> StoredRowsDecoded(const std::string& feed, const std::string& text) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("korvane_stored_rows_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "rows.abs").string();
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    CloseSessionDatabase();
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    BestLapOrder.assign(1, TScoreboard());
    LiveSession.TimeFactor = 1;
  }
  DatabasesFolder = folder.string() + "/";
  std::string why;
  EXPECT_TRUE(DbDatabase::CreateDatabaseFile(file, &why)) << why;
  EXPECT_TRUE(OpenExactSessionDatabase(file, true, &why)) << why;
  TRMON decoder;
  decoder.CreateFilters(std::string());
  const TLogDecodeResult result = DecodeLogText(decoder, text);
  EXPECT_FALSE(result.DatabaseFailed) << result.Message;
  std::vector<std::string> lines = StoredRowsOf(feed);
  CloseSessionDatabase();
  std::filesystem::remove_all(folder);
  return lines;
}

std::vector<std::string> StoredRowsFixture() { return FixtureLines("tests/store/fixtures/StoredRows.txt"); }

TEST(StoredRows, DecodedFeedsStoreTheRowsOfTheFixture) {
  struct TCase {
    const char* Feed;
    std::string Text;
  };
  const TCase cases[] = {
      {"sebring4", StoredRowsFeedText("2009_Sebring_ALMS_Session_4.txt")},
      {"generated30", StoredRowsGeneratedRace(30)},
  };
  std::vector<std::string> found;
  for (const TCase& c : cases) {
    ASSERT_FALSE(c.Text.empty()) << c.Feed;
    for (std::string& line : StoredRowsDecoded(c.Feed, c.Text)) found.push_back(std::move(line));
  }
  if (const char* out = std::getenv("KORVANE_WRITE_STORED_ROWS")) {
    WriteFixtureLines(out, "feed table rows digest (TimeStamp columns left out)", found);
    GTEST_SKIP() << "fixture written to " << out;
  }
  const std::vector<std::string> expected = StoredRowsFixture();
  ASSERT_FALSE(expected.empty()) << "no fixture";
  EXPECT_EQ(expected, found);
}

}  // namespace
