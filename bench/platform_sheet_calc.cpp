// The Calc driver over a pipe to a headless Calc: one lap's live writes,
// a 60-car report of 20 columns through blocks and cell by cell, a connect
// to a listening Calc, and a cold start of Calc (a figure only).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sheet/CalcLoader.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Holds one listening Calc process and one driver connected to it, shared by the benchmarks. A set
// Sheet means ready; a text in Why means that setup failed.
struct TBenchCalc {
  fs::path Folder;
  std::string Pipe;
  // The listener's process id, which is also its process group id because the child makes itself
  // group leader. Zero means that none was started.
  int32_t Group = 0;
  std::unique_ptr<ISpreadsheet> Calc;
  std::shared_ptr<ISheet> Sheet;
  std::string Why;

  // Started writes the process id through G, so the integer behind it must live until Calc has
  // been started.
  TCalcOptions Options(const std::string& PipeName, const fs::path& Profile, int32_t* G) const {
    TCalcOptions O;
    O.Connection = "pipe,name=" + PipeName;
    O.StartArguments = {"-env:UserInstallation=file://" + Profile.string()};
    O.Headless = TCalcOptions::THeadless::Yes;
    O.Started = [G](int32_t P) { *G = P; };
    return O;
  }
  // The first call does the whole setup and later calls return at once. A failure is remembered in
  // Why and not retried, so later benchmarks skip with the same reason. After Detach a caller must
  // Attach again, or the next Ready would start a second listener.
  bool Ready() {
    if (Sheet) return true;
    if (!Why.empty()) return false;
    SetCalcModuleFolder(KorvaneProgramFolder());
    Folder = fs::temp_directory_path() / ("korvane-calc-bench-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    // The process id in the folder and pipe names keeps two runs at the same time apart.
    Pipe = "korvane-calc-bench-" + std::to_string(getpid());
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Calc opens it.
    std::ofstream(Folder / "bench.csv") << "a,b\n1,2\n";
    // The listening Calc is the benchmark's own, so that drivers come and go
    // without ending it.
    Group = StartListener(Pipe, Folder / "profile");
    if (!WaitForPipe(Pipe)) {
      Why = "Calc did not start";
      return false;
    }
    return Attach();
  }
  // Connects a new driver to the running listener and opens the sheet. It reports a TSheetError
  // through Why and false; Sheet is assigned only when every step has succeeded.
  bool Attach() {
    int32_t Unused = 0;
    Calc = MakeCalcSpreadsheet(Options(Pipe, Folder / "profile", &Unused), Why);
    if (!Calc) return false;
    try {
      Calc->Connect();
      Sheet = Calc->Open((Folder / "bench.csv").string())->Sheet(1);
    } catch (const TSheetError& E) {
      Why = E.what();
      return false;
    }
    return true;
  }
  // Lets go of the sheet before the driver it came from. The listener keeps running, so Attach can
  // follow.
  void Detach() {
    Sheet.reset();
    Calc.reset();
  }
  static int32_t StartListener(const std::string& PipeName, const fs::path& Profile) {
    const pid_t Pid = fork();
    if (Pid == 0) {
      // A group of its own lets the later kill reach the processes that soffice starts, without
      // touching the benchmark.
      setpgid(0, 0);
      const std::string Env = "-env:UserInstallation=file://" + Profile.string();
      const std::string Accept = "--accept=pipe,name=" + PipeName + ";urp;";
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("soffice", "soffice", Env.c_str(), Accept.c_str(), "--headless", "--norestore", "--nologo", "--nodefault",
             static_cast<char*>(nullptr));
      // Reached only if execlp fails. _exit skips the exit handlers and stream buffers copied from
      // the parent, which sees the failure only as a pipe that never appears.
      _exit(127);
    }
    return int32_t(Pid);
  }
  // Polls for the socket file every 50 ms, up to 400 times, so it gives up after about 20 seconds.
  // It checks only that the file exists and does not connect.
  static bool WaitForPipe(const std::string& PipeName) {
    const fs::path Socket = fs::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + PipeName);
    for (int I = 0; I < 400; ++I) {
      if (fs::exists(Socket)) return true;
      usleep(50000);
    }
    return false;
  }
  // Drops the driver while the listener still runs, then kills the listener and removes the files.
  ~TBenchCalc() {
    Sheet.reset();
    Calc.reset();
    if (Group > 0) {
      // The negative id addresses the whole process group.
      kill(-Group, SIGKILL);
      int Status = 0;
      waitpid(Group, &Status, WNOHANG);
    }
    // With an error code the removals report failure without throwing, which matters in a
    // destructor.
    std::error_code E;
    fs::remove_all(Folder, E);
    fs::remove(fs::path("/tmp") / ("OSL_PIPE_" + std::to_string(getuid()) + "_" + Pipe), E);
  }
};

// Made on first use, freed before the program's end (the UNO runtime's own
// statics go then).
std::unique_ptr<TBenchCalc>& BenchHolder() {
  static std::unique_ptr<TBenchCalc> B;
  return B;
}

// Creates only the empty holder; processes and files come with Ready.
TBenchCalc& Bench() {
  if (!BenchHolder()) BenchHolder() = std::make_unique<TBenchCalc>();
  return *BenchHolder();
}

void BM_CalcOneLapLiveWrites(benchmark::State& State) {
  if (!Bench().Ready()) return State.SkipWithError(Bench().Why.c_str());
  ISheet& S = *Bench().Sheet;
  int32_t Lap = 1;
  for (auto _ : State) {
    // Cycles through rows 1 to 500, so the sheet does not grow with the number of rounds. Lap 1
    // writes row 2, lap 499 row 500 and lap 500 row 1.
    const int32_t Row = 1 + Lap++ % 500;
    S.SetInteger(Row, 1, Lap);
    S.SetText(Row, 2, "Smith");
    S.SetText(Row, 3, "00:01:23.456");
    S.SetText(Row, 4, "G");
    S.SetText(Row, 5, "01:02:03.456");
    S.SetText(Row, 6, "14:05:06");
    S.SetInteger(Row, 7, 3);
    S.SetReal(Row, 8, 12.345);
    S.SetReal(Row, 9, 1.5);
    S.SetReal(Row, 10, 2.25);
    S.SetText(Row, 11, "175.3");
    S.SetText(Row, 12, "T");
    S.SetText(Row, 13, "0");
    S.SetText(Row, 14, "3.250");
    S.SetText(Row, 15, "1");
    S.SetText(Row, 16, "00:59:00.000");
    S.SetText(Row, 17, "01:00:00.000");
    S.Fill({Row, 4, Row, 4}, 0x00FF00);
    S.Fill({Row, 12, Row, 12}, 0xFFFFFF);
    S.Fill({Row, 15, Row, 15}, 0x0000FF);
    // Reads from the row above, which the previous round wrote; row 1 has none above it and reads
    // itself.
    benchmark::DoNotOptimize(S.ShownText(Row - 1 > 0 ? Row - 1 : 1, 10));
  }
}
BENCHMARK(BM_CalcOneLapLiveWrites)->Unit(benchmark::kMillisecond);

// Gives 60 rows of 20 values: one integer, two texts and 17 reals, so all three kinds of cell are
// written.
std::vector<std::vector<TSheetValue>> ReportRows() {
  std::vector<std::vector<TSheetValue>> Rows;
  for (int32_t Car = 0; Car < 60; ++Car) {
    std::vector<TSheetValue> R;
    R.emplace_back(int64_t(Car + 1));
    // Pads to two digits: index 8 gives "09" and index 9 gives "10".
    R.emplace_back(std::string(Car < 9 ? "0" : "") + std::to_string(Car + 1));
    R.emplace_back(std::string("Driver ") + std::to_string(Car));
    for (int32_t C = 3; C < 20; ++C) R.emplace_back(80.0 + Car * 0.1 + C * 0.01);
    Rows.push_back(std::move(R));
  }
  return Rows;
}

// Shared by both report benchmarks, so they differ only in how the values are written.
void ReportLooks(ISheet& S) {
  S.SetColumnWidths({1, 1, 61, 20}, 10);
  S.Fill({1, 1, 1, 20}, 0xC0C0C0);
  S.Fill({5, 1, 5, 20}, 0x00A5FF);
  S.Fill({9, 1, 9, 20}, 0xFFFF00);
  S.SetBoldRows({1, 1, 1, 20});
}

void BM_CalcReport60x20Blocks(benchmark::State& State) {
  if (!Bench().Ready()) return State.SkipWithError(Bench().Why.c_str());
  ISheet& S = *Bench().Sheet;
  const auto Rows = ReportRows();
  for (auto _ : State) {
    // Ranges are first row, first column, last row, last column. Clearing 20 columns each round
    // keeps a round from writing over the values of the one before.
    S.Clear({1, 30, 61, 49});
    S.SetBlock(2, 30, Rows);
    ReportLooks(S);
  }
}
BENCHMARK(BM_CalcReport60x20Blocks)->Unit(benchmark::kMillisecond);

// Writes the same values to the same place as the block version, but with 1200 separate calls per
// round.
void BM_CalcReport60x20CellByCell(benchmark::State& State) {
  if (!Bench().Ready()) return State.SkipWithError(Bench().Why.c_str());
  ISheet& S = *Bench().Sheet;
  const auto Rows = ReportRows();
  for (auto _ : State) {
    S.Clear({1, 30, 61, 49});
    for (size_t I = 0; I < Rows.size(); ++I)
      for (size_t J = 0; J < Rows[I].size(); ++J) {
        const int32_t R = int32_t(I) + 2, C = int32_t(J) + 30;
        // Picks the setter by the type held in the value. The last branch takes text for granted,
        // so a new kind of value needs its own branch or std::get throws.
        if (const auto* N = std::get_if<int64_t>(&Rows[I][J])) S.SetInteger(R, C, *N);
        else if (const auto* D = std::get_if<double>(&Rows[I][J])) S.SetReal(R, C, *D);
        else S.SetText(R, C, std::get<std::string>(Rows[I][J]));
      }
    ReportLooks(S);
  }
}
BENCHMARK(BM_CalcReport60x20CellByCell)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frees the shared driver but leaves the listener up. Making and releasing each driver happens
// with the clock stopped, so only connecting and one query are timed.
void BM_CalcConnectToListener(benchmark::State& State) {
  if (!Bench().Ready()) return State.SkipWithError(Bench().Why.c_str());
  Bench().Detach();
  for (auto _ : State) {
    State.PauseTiming();
    std::string Why;
    int32_t Unused = 0;
    auto C = MakeCalcSpreadsheet(Bench().Options(Bench().Pipe, Bench().Folder / "profile", &Unused), Why);
    State.ResumeTiming();
    C->Connect();
    benchmark::DoNotOptimize(C->WorkbookCount());
    State.PauseTiming();
    C.reset();
    State.ResumeTiming();
  }
  // Restores the shared sheet, which the next benchmark's Ready looks for.
  Bench().Attach();
}
BENCHMARK(BM_CalcConnectToListener)->Unit(benchmark::kMillisecond)->Iterations(5);

// A figure only: Calc started on a fresh profile until it answers.
void BM_CalcColdStart(benchmark::State& State) {
  if (!Bench().Ready()) return State.SkipWithError(Bench().Why.c_str());
  Bench().Detach();
  for (auto _ : State) {
    const fs::path Profile = Bench().Folder / "cold-profile";
    std::string Why;
    int32_t Group = 0;
    // No listener serves the "-cold" pipe, so connecting has to start a Calc, whose process id
    // arrives in Group.
    auto C = MakeCalcSpreadsheet(Bench().Options(Bench().Pipe + "-cold", Profile, &Group), Why);
    C->Connect();
    State.PauseTiming();
    C.reset();
    if (Group > 0) {
      kill(-Group, SIGKILL);
      int Status = 0;
      // Blocks until a killed child has ended, so that its profile is not removed while it still
      // runs.
      waitpid(Group, &Status, 0);
    }
    std::error_code E;
    fs::remove_all(Profile, E);
    State.ResumeTiming();
  }
  Bench().Attach();
}
BENCHMARK(BM_CalcColdStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Written out instead of using BENCHMARK_MAIN, because the holder has to be released after the
// last benchmark and before main returns.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  BenchHolder().reset();
  return 0;
}
