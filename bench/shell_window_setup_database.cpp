// The setup dialog's "Database" page over a long session in the real main
// window, while another thread decodes a recorded feed into the same session
// database (each record under the model's lock, as the pump does):
//
//   ChooseLargeTable  "SectionLog" of 230,000 rows chosen on the Tables page,
//                     until its columns are sized (every row measured)
//   LargeCustomQuery  "SELECT * FROM SectionLog" run on the Custom page
//   LargeWritingStatement  a CREATE TABLE ... AS SELECT over a self-join of
//                     SectionLog, run on the Custom page
//   MergeLongSession  "Merge Sessions" of a copy of the long session's file
//   IdleUnderTheFeed  nothing for two seconds: the figures the feed and the
//                     open windows give by themselves
//
// Each reports the longest wait of the event loop (the largest gap between
// two ticks of a 1 ms timer), the time of the step that starts the work (the
// choice, the query's run), the feed thread's longest wait for the lock,
// its longest gap between two decoded batches (the feed thread decodes only
// while the pump's busy flag is free to it, as the processing thread does:
// a held pump holds it back), and the records the feed decoded meanwhile.
#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"
#include "bench/BenchMainWindow.h"
#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "platform/db/DbDatabase.h"
#include "platform/ui/DbGrid.h"
#include "store/SessionDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SessionFileCopy.h"
#include "tests/support/TestPaths.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/SetupWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int64_t kRows = 230000;

std::string FeedText() {
  std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

struct TBenchDatabase : TBenchMainWindowSetup {
  TBenchDatabase() : TBenchMainWindowSetup("bench_shell_window_setup_database") {
    Main = std::make_unique<TfrmMainWindow>(Setup);
    Main->resize(1280, 800);
    Main->show();
    (void)QTest::qWaitForWindowExposed(Main.get());
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    ResetSessionInfo();
    PositionOrder.assign(1, TScoreboard());
    LiveSession.TimeFactor = 1;
    OpenSessionDatabase(Dir + "/Long.abs", true);
    Feed = FeedText();
    Decode(Feed);
    // The session's rows again and again, to a long race's count.
    const std::string Columns =
        "SessionCode, Number, Driver, TransponderID, Section, ElapsedTime, TOD, SectionTime, Lap, Status, "
        "TrackStatus, GapOnTrack, PriorCar, LapStatus";
    for (int I = 0; I < 40 && Count() < kRows; ++I) {
      const int64_t Missing = kRows - Count();
      SessionDatabase->Execute("INSERT INTO SectionLog (" + Columns + ") SELECT " + Columns +
                               " FROM SectionLog LIMIT " + std::to_string(Missing));
    }
    if (QAction* A = Main->Item("mnuConfiguration")) A->trigger();
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    auto* Dialog = L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
    if (Dialog && Dialog->SelectPage("tabDatabase")) Page = dynamic_cast<TDatabasePage*>(Dialog->pgMain->currentWidget());
  }
  ~TBenchDatabase() {
    Main->close();
    Main.reset();
    CloseSessionDatabase();
  }
  static void Decode(std::string Text) {
    TRMON Decoder;
    Decoder.CreateFilters(std::string());
    int32_t Result = 0;
    while (Decoder.PendingLength(Text) > 4 && Result != -1) {
      Result = Decoder.ProcessInput(Text);
      FeedMessage.clear();
    }
  }
  static int64_t Count() {
    sqlite3_stmt* S = SessionDatabase->Statement("SELECT COUNT(*) FROM SectionLog");
    sqlite3_step(S);
    const int64_t N = sqlite3_column_int64(S, 0);
    sqlite3_reset(S);
    return N;
  }

  // Runs Work, then the event loop until Done, while a thread decodes the
  // feed record by record; the figures into the state's counters.
  void Measure(benchmark::State& State, const std::function<void()>& Work, const std::function<bool()>& Done) {
    std::atomic<bool> Stop{false};
    std::atomic<int64_t> LongestLockWaitUs{0}, LongestHeldUs{0}, Records{0};
    std::thread Feed([&] {
      TRMON Decoder;
      Decoder.CreateFilters(std::string());
      std::string Text = this->Feed;
      auto LastBatch = std::chrono::steady_clock::now();
      // A feed replayed at speed: 20 records a millisecond, each batch
      // under the lock.
      while (!Stop.load()) {
        if (!Main->Core().TryBeginProcessing()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        {
          const auto Asked = std::chrono::steady_clock::now();
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          const int64_t Waited =
              std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Asked).count();
          if (Waited > LongestLockWaitUs.load()) LongestLockWaitUs = Waited;
          for (int I = 0; I < 20; ++I) {
            if (Decoder.PendingLength(Text) <= 4) Text = this->Feed;
            Decoder.ProcessInput(Text);
            FeedMessage.clear();
            ++Records;
          }
        }
        Main->Core().EndProcessing();
        const auto Now = std::chrono::steady_clock::now();
        const int64_t Gap = std::chrono::duration_cast<std::chrono::microseconds>(Now - LastBatch).count();
        if (Gap > LongestHeldUs.load()) LongestHeldUs = Gap;
        LastBatch = Now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    QElapsedTimer Clock;
    int64_t Last = 0, LongestGapMs = 0;
    QTimer Tick;
    Tick.setInterval(1);
    QObject::connect(&Tick, &QTimer::timeout, [&] {
      const int64_t Now = Clock.elapsed();
      LongestGapMs = std::max(LongestGapMs, Now - Last);
      Last = Now;
    });
    Clock.start();
    Tick.start();
    QApplication::processEvents();
    Last = Clock.elapsed();
    const int64_t Before = Clock.elapsed();
    Work();
    State.counters["first_step_ms"] = static_cast<double>(Clock.elapsed() - Before);
    while (!Done()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The first tick after the work, which counts a step that never gave
    // the event loop its turn.
    const int64_t End = Clock.elapsed();
    while (Clock.elapsed() - End < 5) QApplication::processEvents(QEventLoop::AllEvents, 5);
    Tick.stop();
    Stop = true;
    Feed.join();
    State.counters["event_loop_longest_wait_ms"] = static_cast<double>(LongestGapMs);
    State.counters["feed_longest_lock_wait_ms"] = static_cast<double>(LongestLockWaitUs.load()) / 1000.0;
    State.counters["feed_longest_held_ms"] = static_cast<double>(LongestHeldUs.load()) / 1000.0;
    State.counters["feed_records_meanwhile"] = static_cast<double>(Records.load());
    State.counters["total_ms"] = static_cast<double>(Clock.elapsed());
  }

  // Work that ends when it returns.
  void MeasureOnce(benchmark::State& State, const std::function<void()>& Work) {
    bool Ran = false;
    Measure(
        State,
        [&] {
          Work();
          Ran = true;
        },
        [&] { return Ran; });
  }
  // The text run as the Custom page's query.
  void RunCustomQuery(benchmark::State& State, const char* Sql) {
    Page->pgDatabaseTables->setCurrentIndex(1);
    MeasureOnce(State, [&] {
      Page->edtCustomQuery->setText(Sql);
      Page->UpdateCustomQuery();
    });
  }
  bool Ready(benchmark::State& State) {
    if (!Page) State.SkipWithError("no database page");
    return Page != nullptr;
  }

  std::unique_ptr<TfrmMainWindow> Main;
  TDatabasePage* Page = nullptr;
  std::string Feed;
};

void BM_ChooseLargeTable(benchmark::State& State) {
  TBenchDatabase B;
  if (!B.Ready(State)) return;
  for (auto _ : State) {
    B.Page->pgDatabaseTables->setCurrentIndex(0);
    B.Measure(
        State,
        [&] {
          B.Page->cbxTables->setEditText("SectionLog");
          B.Page->cbxTablesChange();
        },
        [&] { return !B.Page->dbgSelectedTable->AutoWidthRunning(); });
    State.counters["rows_shown"] = B.Page->dbgSelectedTable->RowCount() - 1;
  }
}
BENCHMARK(BM_ChooseLargeTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargeCustomQuery(benchmark::State& State) {
  TBenchDatabase B;
  if (!B.Ready(State)) return;
  for (auto _ : State) {
    B.RunCustomQuery(State, "SELECT * FROM SectionLog");
    State.counters["rows_shown"] = B.Page->dbgCustomQuery->RowCount() - 1;
  }
}
BENCHMARK(BM_LargeCustomQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LargeWritingStatement(benchmark::State& State) {
  TBenchDatabase B;
  if (!B.Ready(State)) return;
  for (auto _ : State) {
    B.RunCustomQuery(State, "CREATE TABLE Copied AS SELECT a.* FROM SectionLog a JOIN SectionLog b ON b.IDX = a.IDX");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    sqlite3_stmt* S = SessionDatabase->Statement("SELECT COUNT(*) FROM Copied");
    State.counters["rows_written"] = sqlite3_step(S) == SQLITE_ROW ? sqlite3_column_int64(S, 0) : -1;
    sqlite3_reset(S);
  }
}
BENCHMARK(BM_LargeWritingStatement)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MergeLongSession(benchmark::State& State) {
  TBenchDatabase B;
  if (!B.Ready(State)) return;
  const std::string Second = B.Dir + "/Second.abs";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CopySessionFile(SessionDatabase->FileName(), Second);
  }
  B.Prompts.OpenFile = Second;
  for (auto _ : State) {
    const int64_t Before = [] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      return TBenchDatabase::Count();
    }();
    B.MeasureOnce(State, [&] { B.Page->MergeSessions(); });
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    State.counters["section_rows_merged"] = static_cast<double>(TBenchDatabase::Count() - Before);
  }
}
BENCHMARK(BM_MergeLongSession)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IdleUnderTheFeed(benchmark::State& State) {
  TBenchDatabase B;
  if (!B.Ready(State)) return;
  for (auto _ : State) {
    QElapsedTimer Since;
    B.Measure(State, [&] { Since.start(); }, [&] { return Since.elapsed() >= 2000; });
  }
}
BENCHMARK(BM_IdleUnderTheFeed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
