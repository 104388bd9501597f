// What one lap costs each lap window at hour 1 and at hour 24 of the same
// race: the real main window (offscreen, a new user's settings) decodes the
// feed simulator's 24-hour race of 60 cars second by second through its own
// drain, with the lap windows shown: F3 lap times, a time card of each of
// the first twenty cars, F4 best laps, the lap chart, F1 split analysis and
// F2 trap speeds, and the race's laps led. From the first hour's end (and again from the
// 24th hour's), each second that completes a lap is one sample: the drain's
// lap refresh is held back and each window's refresh is timed on its own,
// as the drain and the display cycle run it (F1 and F2 when a section time
// moved, F4 when a best lap did, a time card when its car finished a lap).
// Between the two points the windows are hidden, so the decode runs at the
// model's own pace; each shows again with a full build before its samples.
//
// The counters are each window's median milliseconds per lap refresh (and
// the median count of blocks of 16 laps the drains of a sample wrote, by the
// model's change marks); each "cpu" counter is that window's processor time
// (the wall time less the waits and the time other processes took the core).
// The last lines give hour 24 against hour 1.
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/popups/ShellWindows.h"
#include "bench/BenchMainWindow.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "model/BlockList.h"
#include "model/CompetitorRecords.h"
#include "model/LapData.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/RefreshFlags.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/bestlaps/BestLapsWindow.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/lapchart/LapChartWindow.h"
#include "windows/laptimes/LapTimesWindow.h"
#include "windows/splits/SplitAnalysisWindow.h"
#include "windows/splits/TrapSpeedsWindow.h"
#include "windows/timecards/TimeCardWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsOf(const std::function<void()>& Work) {
  const auto Start = Clock::now();
  Work();
  return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

// The calling thread's processor time of Work (the wall time less the waits
// and the time other processes took the core).
double CpuMsOf(const std::function<void()>& Work) {
  timespec A{}, B{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &A);
  Work();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &B);
  return static_cast<double>(B.tv_sec - A.tv_sec) * 1000.0 + static_cast<double>(B.tv_nsec - A.tv_nsec) / 1e6;
}

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

class TLapHours : public TBenchMainWindowSetup {
 public:
  TLapHours() : TBenchMainWindowSetup("bench_windows_lap_hours"), Main(Setup), Race(EnduranceRaceOptions(24)) {
    Main.resize(1280, 800);
    Main.show();
    (void)QTest::qWaitForWindowExposed(&Main);
    // The drain's lap and best-lap refreshes wait while samples are taken.
    Main.Core().StepScope = [this](const char* Name, const std::function<void()>& Step) {
      const std::string N = Name;
      if (FHold && (N == "RefreshLapWindows" || N == "RefreshBestLapWindows")) return;
      Step();
    };
    for (const char* Item : {"mnuLapTimes", "mnuFastestLaps", "mnuLapChart", "mnuFastestSplits", "mnuTrapSpeeds"})
      if (QAction* A = Main.Item(Item)) A->trigger();
    F3 = Find<TF3>("TF3");
    F4 = Find<TF4>("TF4");
    Chart = Find<TfrmLapChart>("TfrmLapChart");
    F1 = Find<TF1>("TF1");
    F2 = Find<TF2>("TF2");
  }
  ~TLapHours() { Main.close(); }

  // The race fed up to Hours with the windows hidden, then the windows shown
  // and built in full.
  void AdvanceTo(double Hours) {
    Show(false);
    FHold = false;
    while (!Race.Finished() && Race.FeedSecond() < static_cast<int64_t>(Hours * 3600)) FeedSecond();
    Show(true);
    FHold = true;
    if (Cards.empty()) {
      std::vector<std::string> Leaders;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (size_t P = 1; P < PositionOrder.size() && Leaders.size() < kCards; ++P)
          Leaders.push_back(LiveCompetitors[size_t(PositionOrder[P].CompetitorIndex)].Number);
      }
      ITimeCards* Service = Main.Host().Services().Find<ITimeCards>();
      for (const std::string& Car : Leaders) {
        if (Service) Service->ShowTimeCard(Car);
        // The card of the car (not the start-up card, which shows nothing).
        for (QWidget* W : QApplication::allWidgets())
          if (auto* C = dynamic_cast<TfrmTimeCard*>(W); C && C->Core.Tag >= 0 && C->Core.CarList == Car)
            Cards.push_back({C, Car});
      }
    }
    RefreshAll(true);
  }

  // One sample: the seconds up to the next that completes a lap, then each
  // window's refresh on its own.
  void Sample(std::map<std::string, std::vector<double>>& Ms) {
    std::vector<int32_t> CardLaps;
    for (const TCard& C : Cards) CardLaps.push_back(LapsOf(C.Car));
    uint64_t Point = 0;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LapsChanged = 0;
      BestLapsChanged = 0;
      SplitsChanged = 0;
      Point = BlockListReadPoint();
    }
    while (!Race.Finished()) {
      FeedSecond();
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (LapsChanged) break;
    }
    bool Best = false, Splits = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Best = BestLapsChanged;
      Splits = SplitsChanged;
      // How many blocks of laps the drains wrote (the model's change marks).
      double Blocks = 0;
      for (const TCompetitorInfo& C : LiveCompetitors) C.LapTimes.ForEachChangedSince(Point, [&](size_t, size_t) { ++Blocks; });
      Ms["blocks written"].push_back(Blocks);
      LapsChanged = 0;
      BestLapsChanged = 0;
      SplitsChanged = 0;
    }
    // Each window's wall time, and beside it its processor time ("cpu").
    const auto Time = [&Ms](const std::string& Name, const std::function<void()>& Work) {
      double Cpu = 0;
      Ms[Name].push_back(MsOf([&] { Cpu = CpuMsOf(Work); }));
      Ms[Name + " cpu"].push_back(Cpu);
    };
    Time("laps led", [] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      UpdateLapsLed(false);
    });
    Time("lap chart", [this] { Chart->FormShow(); });
    Time("F3 lap times", [this] { F3->UpdateLapTimes(); });
    if (Best) Time("F4 best laps", [this] { F4->Rebuild(false); });
    if (Splits) {
      Time("F1 split analysis", [this] { F1->Rebuild(false); });
      Time("F2 trap speeds", [this] { F2->Rebuild(false); });
    }
    for (size_t I = 0; I < Cards.size(); ++I)
      if (LapsOf(Cards[I].Car) != CardLaps[I]) Time("time card", [Card = Cards[I].Window] { Card->Rebuild(true); });
  }

  TfrmMainWindow Main;
  TRaceGenerator Race;
  TF3* F3 = nullptr;
  TF4* F4 = nullptr;
  TfrmLapChart* Chart = nullptr;
  TF1* F1 = nullptr;
  TF2* F2 = nullptr;
  // The cards of the first cars of the order at hour 1, each timed when
  // its car finished a lap (a card of one car would give a lap or two of
  // samples).
  static constexpr size_t kCards = 20;
  struct TCard {
    TfrmTimeCard* Window = nullptr;
    std::string Car;
  };
  std::vector<TCard> Cards;

 private:
  bool FHold = false;
  template <class T>
  T* Find(const char* Class) {
    auto* L = dynamic_cast<TLayoutWidget*>(Main.Windows().Registry.Window(Class));
    return L ? dynamic_cast<T*>(L->Widget()) : nullptr;
  }
  void FeedSecond() {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
    }
    Main.Core().ProcessInString();
  }
  void Show(bool On) {
    // The card stays shown: a hidden card forgets its cars and would come
    // back as a card of every car.
    for (QWidget* W : std::initializer_list<QWidget*>{F3, F4, Chart, F1, F2})
      if (W) W->setVisible(On);
    QApplication::processEvents();
  }
  void RefreshAll(bool) {
    Main.Core().RefreshLapWindows();
    Main.Core().RefreshBestLapWindows();
    Main.Core().RefreshSplitWindows();
    for (const TCard& C : Cards) C.Window->Rebuild(true);
    QApplication::processEvents();
  }
  static int32_t LapsOf(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C.Laps;
    return -1;
  }
};

TLapHours& Bench() {
  static TLapHours* B = new TLapHours();
  return *B;
}

std::map<int, std::map<std::string, double>> Medians;

// Arg: the hour of the race the samples start at.
void BM_LapWindowsOneLap(benchmark::State& State) {
  TLapHours& B = Bench();
  B.AdvanceTo(static_cast<double>(State.range(0)));
  std::map<std::string, std::vector<double>> Ms;
  for (auto _ : State) {
    B.Sample(Ms);
    double Total = 0;
    for (const auto& [Name, V] : Ms)
      if (Name != "blocks written" && !Name.ends_with(" cpu")) Total += V.back();
    State.SetIterationTime(Total / 1000.0);
  }
  for (const auto& [Name, V] : Ms) {
    State.counters[Name] = Median(V);
    Medians[int(State.range(0))][Name] = Median(V);
  }
  size_t Laps = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) Laps += size_t(std::max(C.Laps, 0));
  }
  State.counters["laps"] = double(Laps);
}
BENCHMARK(BM_LapWindowsOneLap)->Arg(1)->Arg(24)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int Argc, char** Argv) {
  BenchApp("bench_windows_lap_hours", false);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  if (Medians.count(1) && Medians.count(24)) {
    std::printf("median ms per lap refresh: hour 1, hour 24, hour 24 / hour 1\n");
    for (const auto& [Name, One] : Medians[1]) {
      const double Late = Medians[24].count(Name) ? Medians[24][Name] : 0;
      std::printf("  %-22s %7.2f %7.2f %6.2f x\n", Name.c_str(), One, Late, One > 0 ? Late / One : 0);
    }
  }
  benchmark::Shutdown();
  return 0;
}
