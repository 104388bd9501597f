// "Merge Sessions" of the setup dialog's Database page: the recorded
// Sebring session's database merged into a fresh copy of itself each
// iteration; reports the rows appended per second.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "windows/setup/core/DatabaseRules.h"

namespace {

// Times only MergeSessionTables, with the recorded feed decoded once into a source database and a
// new copy of that file made for each pass. Folder and StoredSession keep their results in
// function statics, so the temporary folder and the decoded session are made on first use and
// shared by later calls.
std::string Folder() {
  static const std::string F = [] {
    // A writable array, since mkdtemp puts the real name over the X's in place.
    char Pattern[] = "/tmp/korvane_bench_merge_XXXXXX";
    return std::string(mkdtemp(Pattern)) + "/";
  }();
  return F;
}

// The recorded session stored as the decoder stores it, once.
const std::string& StoredSession() {
  static const std::string File = [] {
    DataFolder = DatabasesFolder = Folder();
    SettingsBase = Folder() + "Korvane";
    ResetSessionModel();
    OpenSessionDatabase(Folder() + "Sebring.abs", true);
    DecodeFeedFile(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
    // Read while the database is still open, then closed so that the file can be copied as a
    // whole.
    const std::string Name = SessionDatabase->FileName();
    CloseSessionDatabase();
    return Name;
  }();
  return File;
}

void BM_MergeRecordedSession(benchmark::State& State) {
  const std::string& Source = StoredSession();
  int64_t Rows = 0;
  for (auto _ : State) {
    State.PauseTiming();
    const std::string Target = Folder() + "target.abs";
    // Clears the last pass's target: copy_file fails on an existing file, and a leftover -wal or
    // -shm would not belong to the new copy.
    std::filesystem::remove(Target);
    std::filesystem::remove(Target + "-wal");
    std::filesystem::remove(Target + "-shm");
    std::filesystem::copy_file(Source, Target);
    OpenSessionDatabase(Target, false);
    DbDatabase TmpDB("tmpDB", Source);
    TmpDB.Open();
    TMergeHooks H;
    H.Lock = &FeedBufferLock;
    State.ResumeTiming();
    const TMergeResult R = MergeSessionTables(*SessionDatabase, TmpDB, H);
    State.PauseTiming();
    Rows += R.Rows;
    // Both databases close while the timer is paused, so closing them is not counted.
    TmpDB.Close();
    CloseSessionDatabase();
    State.ResumeTiming();
  }
  State.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(Rows), benchmark::Counter::kIsRate);
  State.counters["rows"] = static_cast<double>(Rows / std::max<int64_t>(1, State.iterations()));
}
// Fixed at three passes, because the untimed copying and opening would not show in the time the
// library sizes its runs by.
BENCHMARK(BM_MergeRecordedSession)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
