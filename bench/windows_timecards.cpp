// The time cards over an all-cars card of 60 cars with 300 laps each on a
// track of 12 sections: the first fill of its table (target under 1 s), a
// Live Update after one more lap of one car (under 5 ms; only that lap is
// read and written; the window's grid then reads again the rows in view and
// leaves the others to their first use, measured apart), and an offscreen
// repaint of a card showing 40 rows (under a frame, 16 ms).
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/ui/DbGrid.h"
#include "windows/timecards/TimeCardWindow.h"
#include "windows/timecards/core/TimeCardTable.h"
#include "bench/BenchApp.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

constexpr int kCars = 60, kLaps = 300, kSections = 12;

TLapTimes LapOf(int Car, int N) {
  TLapTimes L;
  L.Lap = N;
  L.LapTime = 90000 + (N * 37 + Car * 11) % 4000;
  L.ElapsedTime = int64_t(N) * 92000 + Car * 300;
  L.TOD = 36000000 + L.ElapsedTime;
  L.Rank = 1 + (Car + N) % kCars;
  L.ClassRank = 1 + (Car + N) % 30;
  L.LapStatus = N % 40 == 39 ? "P" : "T";
  L.TrackStatus = N % 9 == 4 ? "Y" : "G";
  L.Driver = N < 150 ? "Driver A" : "Driver B";
  L.GapToLeader = std::to_string(Car) + ".250";
  L.GapToAhead = "0.750";
  for (int S = 0; S < kSections; ++S) {
    TSectionTimes T;
    T.Lap = N;
    T.SectionTime = 7000 + (S * 131 + N * 7 + Car) % 900;
    L.Sections.push_back(T);
  }
  return L;
}

void SeedField() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveCompetitors.clear();
  TrackData = TTrackData();
  TrackData.SSections = kSections;
  for (int S = 0; S < kSections; ++S) {
    TSectionData D;
    D.Name = "S" + std::to_string(S + 1);
    D.SectionType = "S";
    D.Length = 0.25;
    TrackData.SectionList.push_back(D);
  }
  for (int I = 0; I < kCars; ++I) {
    TCompetitorInfo C;
    C.Number = std::to_string(I + 1);
    C.ClassName = I % 2 ? "GT" : "P1";
    C.FirstName = "First";
    C.LastName = "Driver" + C.Number;
    for (int N = 0; N <= kLaps; ++N) C.LapTimes.push_back(LapOf(I, N));
    LiveCompetitors.push_back(C);
  }
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackLength = 3.0;
}

void BM_FirstFillAllCars(benchmark::State& State) {
  SeedField();
  int Rows = 0;
  for (auto _ : State) {
    TTimeCardTable Card(1);
    Card.RefreshTimeCard("");
    Rows = Card.Table()->RecordCount();
  }
  State.counters["rows"] = Rows;
}
BENCHMARK(BM_FirstFillAllCars)->Unit(benchmark::kMillisecond);

void BM_LiveUpdateAfterOneLap(benchmark::State& State) {
  SeedField();
  TTimeCardTable Card(1);
  Card.RefreshTimeCard("");
  int Lap = kLaps;
  for (auto _ : State) {
    State.PauseTiming();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveCompetitors[7].LapTimes.push_back(LapOf(7, ++Lap));
    }
    State.ResumeTiming();
    Card.RefreshTimeCard("8");
  }
  State.counters["rows"] = Card.Table()->RecordCount();
}
BENCHMARK(BM_LiveUpdateAfterOneLap)->Unit(benchmark::kMillisecond);

// The same Live Update in the window: the fill, then the grid's refresh.
void BM_WindowLiveUpdateAfterOneLap(benchmark::State& State) {
  BenchApp("bench_windows_timecards", true);
  SeedField();
  TfrmTimeCard W(1, TAnalysisHooks{}, TfrmTimeCard::TCardHooks{});
  W.show();
  QApplication::processEvents();
  W.RefreshTimeCard("");
  int Lap = kLaps;
  for (auto _ : State) {
    State.PauseTiming();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveCompetitors[7].LapTimes.push_back(LapOf(7, ++Lap));
    }
    State.ResumeTiming();
    W.RefreshTimeCard("8");
  }
  State.counters["rows"] = W.dbgResults->RowCount() - 1;
}
BENCHMARK(BM_WindowLiveUpdateAfterOneLap)->Unit(benchmark::kMillisecond);

void BM_Repaint40Rows(benchmark::State& State) {
  BenchApp("bench_windows_timecards", true);
  SeedField();
  TfrmTimeCard W(1, TAnalysisHooks{}, TfrmTimeCard::TCardHooks{});
  W.show();
  QApplication::processEvents();
  W.RefreshTimeCard("");
  W.resize(1600, W.dbgResults->DefaultRowHeight() * 41 + 40);
  QApplication::processEvents();
  QPixmap Picture(W.dbgResults->size());
  for (auto _ : State) {
    W.dbgResults->Invalidate();
    W.dbgResults->render(&Picture);
  }
  State.counters["rows shown"] = W.dbgResults->VisibleRowCount();
}
BENCHMARK(BM_Repaint40Rows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
