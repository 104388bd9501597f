// The linear gap map: the scene of 60 cars with every highlight option on,
// and its painting, at 1200 x 160 (horizontal) and 160 x 1200 (vertical).
// Crossings come several times a second besides the 200 ms timer, so one
// pair of draws should stay well under 5 ms.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <mutex>

#include "bench/BenchApp.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "windows/maps/linear/LinearMapWindow.h"

namespace {

// 60 cars in three classes, 1.5 s apart, some in the pit, some laps down,
// a few selected and followed, the team car in the middle.
void SixtyCars() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.RunType = "R";
  LiveSession.TrackStatus = "Y";
  ViewSession = LiveSession;
  ViewSession.StartTime = 1;
  ViewSession.ElapsedSeconds = 3000;
  TrackData.TimeLines.resize(2);
  TrackData.TimeLines[1].Pit = true;
  ClassList.resize(3);
  CombinedOrder.assign(1, TScoreboard());
  PositionOrder.assign(1, TScoreboard());
  for (int I = 1; I <= 60; ++I) {
    TCompetitorInfo C;
    C.Number = C.CarNumber = std::to_string(I);
    C.Status = I % 17 == 0 ? "IN PIT" : "Active";
    C.Rank = I;
    C.LivePosition = I;
    C.LiveClassPosition = I % 20 == 1 ? 1 : 2;
    C.ClassName = I % 3 == 0 ? "GT" : I % 3 == 1 ? "P1" : "P2";
    C.GapOnTrack = 1500;
    C.LastLineTime = 2990000;
    C.LapTime = 90000;
    C.Laps = 30;
    C.GapToLeaderLaps = C.ClassGapToLeaderLaps = I > 40 ? 1 : 0;
    C.PassAround = I % 5 == 0;
    C.Selected = I % 7 == 0;
    C.TrackPosition = I;
    C.CarColor = 0x00808080;
    C.Live.LastTimeLine = I % 17 == 0 ? 1 : 0;
    C.Live.LastLineElapsed = 2980000;
    C.Live.CurrentSection = 1;
    C.LapTimes.resize(31);
    LiveCompetitors.push_back(C);
    CombinedOrder.push_back({I - 1, 0});
    PositionOrder.push_back({I - 1, 0});
  }
  TeamCarInfo = LiveCompetitors[29];
  TeamCarIndex = 29;
}

void LinearMapDraws(benchmark::State& State, bool Paint) {
  BenchApp("bench_windows_maps_linear", true);
  SixtyCars();
  static TLapTimes Green;
  Green.Sections.resize(3);
  Green.Sections[1].SectionTime = 4000;
  const QFont Font("DejaVu Sans", 9);
  const QFontMetrics M(Font);
  TLinearMapInput In;
  In.Options.OneLap = true;
  In.Options.Ticks = In.Options.HighlightSlowCars = In.Options.HighlightSlowCarsInSection = true;
  In.Options.HighlightTeamCars = In.Options.FlashLeaderUnderCaution = In.Options.PostPitForMyClass = true;
  In.Options.PostPitForSelected = In.Options.PassAround = true;
  In.Fields.CustomTimeRanges = {{10000, 30000, "Window", 255}, {50000, 70000, "Wrap", 65280}};
  In.Settings.TeamCars = "30,5,12,44";
  In.Settings.GreenReferenceLap = &Green;
  In.Metrics.TextWidth = [&M](const std::string& S) { return M.horizontalAdvance(QString::fromStdString(S)); };
  In.Metrics.TextHeight = [&M](const std::string&) { return M.height(); };
  In.Now = 45000.5;
  std::vector<THitZone> Zones;
  QImage Wide, High;
  TLinearMapPaintCache Cache;
  size_t Cars = 0;
  for (auto _ : State) {
    for (bool Horizontal : {true, false}) {
      In.Options.Horizontal = Horizontal;
      In.Width = Horizontal ? 1200 : 160;
      In.Height = Horizontal ? 160 : 1200;
      TLinearMapScene S;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        S = BuildLinearMapScene(In, Zones);
      }
      if (Paint) PaintLinearMapScene(S, Font, 2, Horizontal ? Wide : High, Cache);
      Cars = S.Cars.size();
    }
    benchmark::DoNotOptimize(Wide.constBits());
  }
  State.counters["cars"] = static_cast<double>(Cars);
}
// The scene and its picture, as a draw of the window does them.
void LinearMapSceneAndPicture(benchmark::State& State) { LinearMapDraws(State, true); }
// The scene alone (the part under FeedBufferLock).
void LinearMapSceneOnly(benchmark::State& State) { LinearMapDraws(State, false); }
BENCHMARK(LinearMapSceneAndPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(LinearMapSceneOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
