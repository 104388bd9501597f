// The track map core: saving and loading a track definition file of 40
// sections, 60 timing lines and 100 custom labels; turning a 6,000-point
// track and pit lane to a new control line (a track without sections, so no
// section build); building the circle of a 10-mile lap. Each should take
// under 5 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/DataFolder.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "windows/maps/core/CircleTrack.h"
#include "windows/maps/core/ControlLines.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

// The static lambda makes the directory once, on the first call, and every later call returns the
// same path. mkdtemp replaces the X's in place, so P holds the real name by the time it is
// returned; if the directory cannot be made, the run aborts.
std::string Folder() {
  static const std::string F = [] {
    std::string P = (std::filesystem::temp_directory_path() / "korvane-bench-maps-XXXXXX").string();
    if (!::mkdtemp(P.data())) std::abort();
    return P;
  }();
  return F;
}

// Pads to two digits, so 7 gives "07" and 12 gives "12", and the section names S01 to S40 have
// equal length.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The reset has to come first, because the loops below append to the line and section lists.
// Lengths are in miles, while lap distances are in metres.
void BuildTrack() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  DataFolder = Folder() + "/";
  TrackMapFile = Folder() + "/track.csv";
  // The temporary stream closes at the end of the statement, so the one-point map is on disk
  // before anything reads it.
  std::ofstream(TrackMapFile) << "0,0,0\n";
  TrackData.TrackName = "Bench";
  TrackData.Venue = "R";
  TrackData.Length = 3.7;
  TrackData.ControlLine = "T1";
  TrackData.PitControlLine = "P1";
  const double lap = TrackData.Length * kMetresPerMile;
  // The first 50 lines, T1 to T50, are spaced a fiftieth of the lap apart; the last ten, P1 to
  // P10, are pit lines at distance 0.
  for (int i = 0; i < 60; ++i) {
    TTimeLine L{};
    L.Name = i < 50 ? "T" + std::to_string(i + 1) : "P" + std::to_string(i - 49);
    L.LapDistance = i < 50 ? lap * i / 50 : 0;
    L.Pit = i >= 50;
    TrackData.TimeLines.push_back(L);
  }
  // Section i runs from T(i+1) to T(i+2), so the 40 sections cover T1 to T41, the first four
  // fifths of the lap.
  for (int i = 0; i < 40; ++i) {
    TSectionData S{};
    S.Name = "S" + Two(i + 1);
    S.Alias = "Section " + std::to_string(i + 1);
    S.StartLine = "T" + std::to_string(i + 1);
    S.EndLine = "T" + std::to_string(i + 2);
    S.Length = TrackData.Length / 50;
    S.EndDistance = lap * (i + 1) / 50;
    S.LabelX = 10 * i + 1;
    S.LabelY = -5 * i - 1;
    // Every eighth section, at i = 7, 15, 23, 31 and 39, gets type "C".
    S.SectionType = i % 8 == 7 ? "C" : "S";
    TrackData.SectionList.push_back(S);
  }
  TrackData.Sections = 40;
  PrimaryMapView.CustomLabels.resize(100);
  for (int i = 0; i < 100; ++i) {
    TLabelLocations& L = PrimaryMapView.CustomLabels[i];
    L.Caption = "Label " + std::to_string(i);
    L.Position = {i * 3, -i * 2};
    // The two cycles, of 5 and of 16, make a combination repeat only after 80 labels.
    L.Font = TLabelFont{"DejaVu Sans", 9 + i % 5, 255, i % 16};
  }
}

void BM_SaveTrackDefinition(benchmark::State& State) {
  BuildTrack();
  for (auto _ : State) benchmark::DoNotOptimize(SaveTrackDefinition(PrimaryMapView));
}
BENCHMARK(BM_SaveTrackDefinition)->Unit(benchmark::kMillisecond);

// The primary map's load of a track from the feed: labels, lines, the custom
// sections and their section build, and the write-back.
void BM_LoadTrackDefinition(benchmark::State& State) {
  BuildTrack();
  SaveTrackDefinition(PrimaryMapView);
  // Taken after the save, so that every timed load starts from the same track and not from what
  // the load before it left. The copy back is made with the timer paused.
  const TTrackData Saved = TrackData;
  for (auto _ : State) {
    State.PauseTiming();
    TrackData = Saved;
    State.ResumeTiming();
    LoadTrackDefinition(PrimaryMapView);
  }
}
BENCHMARK(BM_LoadTrackDefinition)->Unit(benchmark::kMillisecond);

void BM_SetMapControlLines(benchmark::State& State) {
  ResetLiveModel();
  TrackData.ControlLine = "T1";
  TrackData.PitControlLine = "P1";
  TrackPoints.resize(6000);
  PitPoints.resize(6000);
  for (size_t i = 0; i < 6000; ++i) {
    // 6000 / 955 is about 6.283, one full turn in radians, so the points close into a ring.
    TrackPoints[i] = TTrackArray{static_cast<double>(i), std::cos(i / 955.0) * 950, std::sin(i / 955.0) * 950, 0, 0};
    PitPoints[i] = TTrackArray{static_cast<double>(i), std::cos(i / 955.0) * 900, std::sin(i / 955.0) * 900, 0, 0};
  }
  std::vector<TTimeLine> Lines(4);
  Lines[0].Name = "T1";
  Lines[1].Name = "T2";
  Lines[1].LapDistance = 2500.5;
  Lines[2].Name = "P1";
  // Halfway between the points at distances 2500 and 2501, so this line falls on no existing
  // point.
  Lines[3].Name = "P2";
  Lines[3].LapDistance = 2400;
  bool Second = false;
  for (auto _ : State) {
    TrackData.TimeLines = Lines;  // emptied by every change
    // Flipped before use: the first pass moves from T1 and P1 to T2 and P2, the next one back, so
    // each call is a real change.
    Second = !Second;
    SetMapControlLines(Second ? "T2" : "T1", Second ? "P2" : "P1");
  }
}
BENCHMARK(BM_SetMapControlLines)->Unit(benchmark::kMillisecond);

void BM_CircleTrack10Miles(benchmark::State& State) {
  for (auto _ : State) {
    BuildCircleTrack(10);
    benchmark::DoNotOptimize(CircleTrackPoints.data());
  }
}
BENCHMARK(BM_CircleTrack10Miles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
