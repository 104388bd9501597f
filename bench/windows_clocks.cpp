// One tick of ten clocks of mixed types over a 60-car race, each clock's
// label repainted offscreen afterwards (target under 2 ms: each clock ticks
// ten times a second): with the texts as they were (nine ticks in ten), with
// a new second at every tick (every time text drawn again), and the ticks
// without the repaint. The fonts were fitted before the timing starts, as
// they are after the first tick of a clock whose size does not change.
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "windows/clocks/ClockWindow.h"
#include "bench/BenchApp.h"

#include <QAction>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kCars = 60;

void SeedRace() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveCompetitors.clear();
  PositionOrder.assign(1, TScoreboard());
  for (int C = 0; C < kCars; ++C) {
    TCompetitorInfo Car;
    Car.Number = std::to_string(C + 1);
    Car.Rank = C + 1;
    Car.StartPosition = (C * 7) % kCars + 1;
    Car.Laps = 120;
    Car.CurrentLap = 121;
    Car.ElapsedTime = 120 * 91000 + C * 500;
    Car.FastTime = 89000 + C * 10;
    Car.Status = "Active";
    LiveCompetitors.push_back(Car);
    PositionOrder.push_back({C, 120});
  }
  ViewCompetitors = &LiveCompetitors;
  ViewScoreboard = &PositionOrder;
  LiveSession.RunType = "R";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TimeOfDay = "14:05:30.250";
  LiveSession.RaceTime = "3:02:01.000";
  LiveSession.TrackStatus = "G";
  LiveSession.ElapsedSeconds = 10921;
  LiveSession.GreenTime = 9000;
  LiveSession.YellowTime = 1500;
  LiveSession.YellowLaps = 12;
  LiveSession.FlagStart = 10000;
  LiveSession.SessionDuration = 14400;
  LiveSession.LapsToGo = 38;
  LiveSession.SessionLaps = 0;
  LiveSession.LeaderLap = 121;
  ProjectionLapTime = 91000;
  TeamCarInfo = LiveCompetitors[6];
  ViewSession = LiveSession;
}

// Ten clocks, fitted once.
std::vector<std::unique_ptr<TfrmCustomWindow>> TenClocks() {
  BenchApp("bench_windows_clocks", true);
  SeedRace();
  const TClockType Types[] = {TClockType::TimeOfDay,       TClockType::ElapsedTime,  TClockType::GreenTime,
                              TClockType::YellowTime,      TClockType::LapsToGo,     TClockType::CurrentTotalLaps,
                              TClockType::MostImproved,    TClockType::LapTimer,     TClockType::CurrentFlagTime,
                              TClockType::BestLapCountdownTimer};
  std::vector<std::unique_ptr<TfrmCustomWindow>> Clocks;
  for (int I = 0; I < 10; ++I) {
    TfrmCustomWindow::THooks H;
    auto W = std::make_unique<TfrmCustomWindow>(I, std::move(H));
    W->TypeItem(Types[I])->setChecked(true);
    W->resize(400, 120);
    W->tmrDisplayTimer();  // the first fit
    W->tmrDisplay->stop();
    Clocks.push_back(std::move(W));
  }
  return Clocks;
}

void BM_TickTenClocks(benchmark::State& State) {
  auto Clocks = TenClocks();
  QPixmap Picture(400, 120);
  for (auto _ : State) {
    for (auto& W : Clocks) {
      W->tmrDisplayTimer();
      W->labClock->render(&Picture);
    }
  }
  for (auto& W : Clocks) W->tmrDisplay->stop();
  State.counters["clocks"] = 10;
}
BENCHMARK(BM_TickTenClocks)->Unit(benchmark::kMillisecond);

// A new second at every tick: every time clock's text changes and is
// drawn again (the case once a second).
void BM_TickTenClocksNewSecond(benchmark::State& State) {
  auto Clocks = TenClocks();
  QPixmap Picture(400, 120);
  int Second = 0;
  for (auto _ : State) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Second = (Second + 1) % 60;
      LiveSession.ElapsedSeconds += 1;
      LiveSession.TimeOfDay = "14:05:" + std::string(Second < 10 ? "0" : "") + std::to_string(Second) + ".250";
      LiveSession.RaceTime = "3:02:" + std::string(Second < 10 ? "0" : "") + std::to_string(Second) + ".000";
      ViewSession = LiveSession;
    }
    for (auto& W : Clocks) {
      W->tmrDisplayTimer();
      W->labClock->render(&Picture);
    }
  }
  for (auto& W : Clocks) W->tmrDisplay->stop();
  State.counters["clocks"] = 10;
}
BENCHMARK(BM_TickTenClocksNewSecond)->Unit(benchmark::kMillisecond);

// The ticks alone, without the repaint.
void BM_TickTenClocksWithoutPaint(benchmark::State& State) {
  auto Clocks = TenClocks();
  for (auto _ : State)
    for (auto& W : Clocks) W->tmrDisplayTimer();
  for (auto& W : Clocks) W->tmrDisplay->stop();
  State.counters["clocks"] = 10;
}
BENCHMARK(BM_TickTenClocksWithoutPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
