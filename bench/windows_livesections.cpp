// The live sections refresh with "Show All Cars" on for 60 cars on a track
// of 20 sections (every row of the live sections grid, then the fastest
// splits grid), one offscreen repaint of both grids, and a refresh with the
// repaint it asks for.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <mutex>
#include <random>

#include "windows/livesections/LiveSectionsView.h"
#include "bench/NoPrompts.h"
#include "model/DerivedState.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/ModelView.h"

namespace {

constexpr int kCars = 60;
constexpr int kSections = 20;
constexpr int kLaps = 30;

QApplication* App() {
  static int argc = 1;
  static char name[] = "bench_windows_livesections";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// A race at lap 31 of 30 completed laps; each car half way round its lap.
void BuildField() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  LiveSession.RunType = "R";
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackStatus = "G";
  LiveSession.TrackLength = 3.7;
  LiveSession.ElapsedSeconds = kLaps * 120.0 + 60;
  TrackData.Length = 3.7;
  TrackData.ControlLine = "L0";
  TrackData.SectionList.clear();
  for (int S = 0; S < kSections; ++S) {
    TSectionData D{};
    D.Name = "S" + std::to_string(S + 1);
    D.SectionType = "S";
    D.Length = 3.7 / kSections;
    D.EndLine = "L" + std::to_string((S + 1) % kSections);
    D.EndDistance = 3.7 * 1609.344 * (S + 1) / kSections;
    TrackData.SectionList.push_back(D);
  }
  TrackData.Sections = kSections;
  std::mt19937 Rng(7);
  std::uniform_int_distribution<int32_t> Jitter(0, 800);
  PositionOrder.assign(1, {});
  BestLapOrder.assign(1, {});
  SessionBestSectors.Sections.assign(kSections, {});
  for (int I = 0; I < kCars; ++I) {
    TCompetitorInfo C{};
    C.Number = C.CarNumber = std::to_string(I + 1);
    C.LastName = "Driver" + std::to_string(I + 1);
    C.Status = "Active";
    C.Rank = I + 1;
    C.Laps = kLaps;
    C.LapTimes.resize(kLaps + 2);
    for (int L = 1; L <= kLaps + 1; ++L) {
      TLapTimes& Lap = C.LapTimes[size_t(L)];
      Lap.Lap = L;
      const int Done = L <= kLaps ? kSections : kSections / 2;
      Lap.Sections.resize(kSections);
      int64_t Sum = 0;
      for (int S = 0; S < Done; ++S) {
        TSectionTimes& T = Lap.Sections[size_t(S)];
        T.SectionTime = 6000 + Jitter(Rng);
        Sum += T.SectionTime;
        T.ElapsedTime = int32_t((L - 1) * 120000 + Sum);
        T.Lap = L;
      }
      Lap.LapTime = Sum;
    }
    C.BestLap = C.LapTimes[3];
    C.BestSectors = C.LapTimes[4];
    C.FastTime = C.LapTime = C.BestLap.LapTime;
    C.FastLap = 3;
    C.ElapsedTime = kLaps * 120000;
    C.ProjectedLapTime = int32_t(C.FastTime + 300);
    C.LiveDelta = 150 - I * 10;
    C.LiveGapToAhead = "1.234";
    C.GapToLeader = I > 40 ? "1 L" : "12.3";
    for (int S = 0; S < kSections; ++S) {
      auto& B = SessionBestSectors.Sections[size_t(S)];
      const int32_t T = C.BestSectors.Sections[size_t(S)].SectionTime;
      if (B.SectionTime == 0 || T < B.SectionTime) B.SectionTime = T, B.Section = C.Number, B.Lap = 4;
    }
    LiveCompetitors.push_back(C);
    PositionOrder.push_back({I, 0});
    BestLapOrder.push_back({I, 0});
  }
  TeamCarInfo.Number = "5";
  ViewSession = LiveSession;
  // What the feed pump works out after a drain.
  UpdateDerivedState("5,9");
}

struct TFixture {
  TFixture() {
    BuildField();
    Parent.resize(2400, 1200);
    Live = new TStringGrid(&Parent);
    Splits = new TStringGrid(&Parent);
    Live->setGeometry(0, 120, 2400, 1080);
    Splits->setGeometry(0, 0, 2400, 120);
    View = new TLiveSectionsView(*Live, *Splits, Prompts);
    View->Paint.TeamCars = "5,9";
    View->Hooks.Checked = [](const std::string& Item) {
      return Item == "mnuShowAllLiveSections" || Item == "mnuVsBL" || Item == "mnuSnTn" ||
             Item == "mnuUseProjTimeForP1";
    };
    View->InitColumns();
    Parent.show();
    View->RefreshLiveSections();
    QApplication::processEvents();
  }
  bool AppReady = App() != nullptr;  // before any widget
  TNoPrompts Prompts;
  QWidget Parent;
  TStringGrid* Live = nullptr;
  TStringGrid* Splits = nullptr;
  TLiveSectionsView* View = nullptr;
};

// The live sections step: the options, every row, the fastest splits grid
// and the copy into both string grids.
void BM_RefreshLiveSections60Cars20Sections(benchmark::State& State) {
  TFixture F;
  for (auto _ : State) F.View->RefreshLiveSections();
  State.counters["rows"] = double(F.View->LiveModel().RowCount() - 1);
  State.counters["cols"] = double(F.View->LiveModel().ColCount());
}
BENCHMARK(BM_RefreshLiveSections60Cars20Sections)->Unit(benchmark::kMillisecond);

// The same without the copy into the widgets: the rows and the fastest
// splits grid alone.
void BM_RefreshLiveSectionsModel(benchmark::State& State) {
  TFixture F;
  TLiveGrid Live = F.View->LiveModel();
  TTextGrid Splits = F.View->SplitsModel();
  TLiveSectionsOptions O;
  O.Columns.HideDeltas = false;
  for (auto _ : State) {
    const TModelReadGuard Read;
    benchmark::DoNotOptimize(Refresh(Read.View(), Live, Splits, O));
  }
}
BENCHMARK(BM_RefreshLiveSectionsModel)->Unit(benchmark::kMillisecond);

// One repaint of both grids offscreen.
void BM_RepaintBothGrids(benchmark::State& State) {
  TFixture F;
  QImage A(F.Live->Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  QImage B(F.Splits->Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    F.Live->Viewport()->render(&A);
    F.Splits->Viewport()->render(&B);
    benchmark::DoNotOptimize(A.bits());
  }
  State.counters["visible_rows"] = double(F.Live->VisibleRowCount());
}
BENCHMARK(BM_RepaintBothGrids)->Unit(benchmark::kMillisecond);

// A refresh and the repaint it asks for, as on screen: a car's lap moves on
// by one section between refreshes, so only the cells whose look changed
// are painted again.
void BM_RefreshAndItsRepaint(benchmark::State& State) {
  TFixture F;
  QApplication::processEvents();
  int64_t Step = 0;
  for (auto _ : State) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TCompetitorInfo& C = LiveCompetitors[size_t(Step % kCars)];
      TSectionTimes& T = C.LapTimes[kLaps + 1].Sections[size_t(kSections / 2 + Step / kCars % (kSections / 2))];
      T.SectionTime = 6000 + int32_t(Step % 700);
      ++Step;
    }
    F.View->RefreshLiveSections();
    QApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshAndItsRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
