// The event loop against a stopped (SIGSTOP) headless Calc: the longest
// time the loop waits on Calc while a cycle's writes are due every second,
// once with the writes on the loop's own thread (each call held until the
// driver's watchdog drops the connection) and once handed to the link's own
// thread with the program's wait (80 ms). A 5 ms heartbeat timer on the loop
// measures its longest gap.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "bench/BenchCalc.h"
#include "platform/sheet/SheetWorker.h"

namespace {

TBenchCalc& StallCalc() {
  static TBenchCalc* B = new TBenchCalc("stall");
  return *B;
}

QCoreApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench";
  static char* Argv[] = {Name, nullptr};
  static QCoreApplication* A = new QCoreApplication(Argc, Argv);
  return *A;
}

// Runs the loop for Ms with a write of ten cells every second, through Write;
// the loop's longest gap between two heartbeats, in ms.
double LongestGap(int32_t Ms, const std::function<void()>& Write) {
  QElapsedTimer Clock;
  Clock.start();
  qint64 Last = 0, Longest = 0;
  QTimer Beat;
  Beat.setInterval(5);
  QObject::connect(&Beat, &QTimer::timeout, [&] {
    const qint64 Now = Clock.elapsed();
    Longest = std::max(Longest, Now - Last);
    Last = Now;
  });
  QTimer Tick;
  Tick.setInterval(1000);
  QObject::connect(&Tick, &QTimer::timeout, Write);
  Beat.start();
  Tick.start();
  QTimer::singleShot(Ms, &App(), [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  return double(Longest);
}

void WriteRow(ISheet& Sheet, int32_t Row) {
  try {
    for (int32_t C = 1; C <= 10; ++C) Sheet.SetInteger(Row, C, Row * 100 + C);
  } catch (const TSheetError&) {
    // A stopped Calc refuses; the next tick tries again.
  }
}

void BM_StoppedCalcOnTheEventLoop(benchmark::State& State) {
  App();
  TBenchCalc& B = StallCalc();
  if (!B.Ready()) {
    State.SkipWithError(B.Why.c_str());
    return;
  }
  double Gap = 0;
  for (auto _ : State) {
    kill(-B.Group, SIGSTOP);
    int32_t Row = 1;
    Gap = LongestGap(12000, [&] { WriteRow(*B.Sheet, Row++); });
    kill(-B.Group, SIGCONT);
  }
  State.counters["longest_wait_ms"] = Gap;
}
BENCHMARK(BM_StoppedCalcOnTheEventLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StoppedCalcThroughTheLinksThread(benchmark::State& State) {
  App();
  TBenchCalc& B = StallCalc();
  // The first run's stall cost the connection: the same Calc again.
  B.Sheet.reset();
  B.Book.reset();
  try {
    B.Calc->Connect();
    B.Book = B.Calc->FindWorkbook("stall.csv");
    if (B.Book) B.Sheet = B.Book->Sheet(1);
  } catch (const TSheetError& E) {
    State.SkipWithError(E.what());
    return;
  }
  if (!B.Sheet) {
    State.SkipWithError("the workbook is gone");
    return;
  }
  double Gap = 0;
  int64_t Worst = 0;
  for (auto _ : State) {
    TSheetWorker Worker(SpreadsheetWaitMs());
    kill(-B.Group, SIGSTOP);
    int32_t Row = 1;
    std::shared_ptr<ISheet> Sheet = B.Sheet;
    Gap = LongestGap(12000, [&] {
      const int32_t R = Row++;
      Worker.Run([Sheet, R] { WriteRow(*Sheet, R); }, nullptr);
    });
    kill(-B.Group, SIGCONT);
    Worst = Worker.LongestWaitUs();
  }
  State.counters["longest_wait_ms"] = Gap;
  State.counters["longest_handover_ms"] = double(Worst) / 1000.0;
}
BENCHMARK(BM_StoppedCalcThroughTheLinksThread)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StallCalc().Close();
  return 0;
}
