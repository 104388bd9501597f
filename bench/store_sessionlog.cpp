// SessionLog inserts through the database layer next to the same inserts as
// raw bound sqlite3_step calls: 100,000 rows, 100 rows per transaction, into
// a fresh file each run with the SessionLog columns and indexes.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/DbTable.h"
#include "store/SessionDatabase.h"

namespace {

// Measures the insert rate twice over the same generated rows, once through DbTable and once with
// a prepared statement. Both paths get an empty table from FreshFile, take their values from
// ValueFor and delete their file at the end. Each starts its clock once its connection is ready
// and stops it after the last commit, so building the table and closing stay out of the result.
// BM_SessionLogInsert sums the seconds of both and turns them into rates.
constexpr int kRows = 100000;
// Must divide kRows evenly, since the insert loops test kRows only between batches; 100000 / 100
// gives 1000 transactions.
constexpr int kBatch = 100;

// The columns the lap writer sets on every SessionLog row.
const std::vector<std::string>& Columns() {
  // The order matters: ValueFor picks its value by position in this list, so a column inserted or
  // moved here needs its case numbers changed too.
  static const std::vector<std::string> columns = {
      "SessionCode", "Number",         "Driver",        "TOD",         "GapOnTrack",
      "PriorCar",    "MinimumGap",     "TransponderID", "Class",       "Rank",
      "ClassRank",   "LapsLed",        "Laps",          "ElapsedTime", "LapTime",
      "TimeBLeader", "LapsBLeader",    "TimeBPrec",     "LapsBPrec",   "Status",
      "LapStatus",   "PitStops",       "LastPitLap",    "TrackStatus", "OverallBestTime",
      "LeaderLap",   "ClassLeaderLap", "FastTime",      "FastLap",     "TimeStamp"};
  return columns;
}

DbValue ValueFor(size_t column, int row) {
  switch (column) {
    case 0:
      return DbValue("R1");
    case 1:
      return DbValue(std::to_string(row % 40));
    case 2:
      return DbValue("Driver Name");
    case 5:
      return DbValue(std::to_string((row + 1) % 40));
    case 8:
      return DbValue("GTP");
    case 19:
      return DbValue("Active");
    case 20:
      return DbValue("T");
    case 23:
      return DbValue("G");
    case 29:
      // Each row adds 1/86400, one second as a fraction of a day: row 43200 gives 46001.0.
      return DbValue(46000.5 + row / 86400.0);
    default:
      // The remaining columns get integers that differ by row and column: row 2, column 9 gives 2
      // * 7 + 9 = 23.
      return DbValue(static_cast<int64_t>(row) * 7 + static_cast<int64_t>(column));
  }
}

// The tag and process id keep the two paths and parallel runs apart. Every iteration reuses the
// same name, so the previous file is deleted first.
std::string FreshFile(const char* tag) {
  std::string file = (std::filesystem::temp_directory_path() /
                      ("korvane-bench-" + std::string(tag) + "-" + std::to_string(getpid()) + ".abs"))
                         .string();
  DbDatabase::DeleteDatabaseFile(file);
  DbDatabase::CreateDatabaseFile(file);
  DbDatabase db("setup", file);
  db.Open();
  DbTable table(&db, "SessionLog");
  DefineSessionTable(table);
  table.CreateTable();
  return file;
}

double LayerSeconds() {
  std::string file = FreshFile("layer");
  DbDatabase db("VnK", file);
  db.Open();
  DbTable table(&db, "SessionLog");
  table.SetIndexName("Rank");
  table.Open();
  const auto& columns = Columns();
  auto start = std::chrono::steady_clock::now();
  // No increment here: the inner loop advances row, one batch per transaction.
  for (int row = 0; row < kRows;) {
    DbTransaction transaction(db);
    for (int i = 0; i < kBatch; ++i, ++row) {
      table.Append();
      for (size_t c = 0; c < columns.size(); ++c) table.Set(columns[c], ValueFor(c, row));
      table.Post();
    }
    transaction.Commit();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  table.Close();
  db.Close();
  DbDatabase::DeleteDatabaseFile(file);
  return seconds;
}

double RawSeconds() {
  std::string file = FreshFile("raw");
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE the file must already exist, which FreshFile sees to.
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  const auto& columns = Columns();
  std::string names, marks;
  for (size_t c = 0; c < columns.size(); ++c) {
    // Builds "SessionCode", "Number" and so on, beside ?1, ?2 in marks, so that parameter c + 1
    // belongs to column c.
    names += (c ? ", \"" : "\"") + columns[c] + "\"";
    marks += (c ? ", ?" : "?") + std::to_string(c + 1);
  }
  std::string sql = "INSERT INTO SessionLog (" + names + ") VALUES (" + marks + ")";
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  auto start = std::chrono::steady_clock::now();
  for (int row = 0; row < kRows;) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kBatch; ++i, ++row) {
      for (size_t c = 0; c < columns.size(); ++c) {
        DbValue v = ValueFor(c, row);
        int index = static_cast<int>(c + 1);
        if (auto* n = v.IfInteger()) {
          sqlite3_bind_int64(stmt, index, *n);
        } else if (auto* d = v.IfFloat()) {
          sqlite3_bind_double(stmt, index, *d);
        } else {
          // ValueFor returns integers, floats or text, so text is what remains here.
          const std::string& s = *v.IfText();
          // SQLITE_TRANSIENT makes SQLite copy the text, because v is gone before sqlite3_step
          // runs.
          sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
      }
      sqlite3_step(stmt);
      // A stepped statement must be reset before the next row can bind to it.
      sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  DbDatabase::DeleteDatabaseFile(file);
  return seconds;
}

// One iteration inserts the rows both ways; the counters give both rates and
// the layer's time over the raw time.
void BM_SessionLogInsert(benchmark::State& state) {
  double layer = 0, raw = 0;
  for (auto _ : state) {
    raw += RawSeconds();
    layer += LayerSeconds();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["layer_rows_per_s"] = kRows * runs / layer;
  state.counters["raw_rows_per_s"] = kRows * runs / raw;
  // Above 1 the layer is slower: 3 s against 1.5 s gives 2.
  state.counters["layer_over_raw"] = layer / raw;
}
BENCHMARK(BM_SessionLogInsert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
