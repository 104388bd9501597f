// The track editor on a track of 40 timing lines and 30 sections: the page
// refresh with its boxes and both grids (wanted under 20 ms), and Save with
// the section rebuild, the track definition file and the session's track
// rows in a real session database.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NoPrompts.h"
#include "common/DataFolder.h"
#include "common/TimeText.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "store/SessionDatabase.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackEditor.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

// Builds a synthetic track in the global TrackData and times one TTrackEditor over it, with its
// files in a temporary folder made once per process. Each benchmark runs EditorTrack first, which
// resets the live model and points the global folders and map file at that folder, then builds the
// editor with the callbacks from BenchHooks. BM_Save also needs an open session database and shows
// the page once before its loop. The setup stays outside the timed loops.
std::string EditorFolder() {
  static const std::string F = [] {
    std::string P = (std::filesystem::temp_directory_path() / "korvane-bench-editor-XXXXXX").string();
    if (!::mkdtemp(P.data())) std::abort();
    return P;
  }();
  return F;
}

void EditorTrack() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  LiveSession.SessionCode = "R1";
  DataFolder = EditorFolder() + "/";
  DatabasesFolder = DataFolder;
  TrackMapFile = EditorFolder() + "/track.csv";
  // The temporary stream is closed at the end of this statement, so the one-line map file is
  // complete on disk before the editor runs.
  std::ofstream(TrackMapFile) << "0,0,0\n";
  TrackData.TrackName = "Bench";
  TrackData.Venue = "R";
  TrackData.Length = LiveSession.TrackLength = 3.7;
  TrackData.ControlLine = "T00";
  const double Lap = TrackData.Length * kMetresPerMile;
  for (int I = 0; I < 40; ++I) {
    TTimeLine L;
    L.Name = L.TrackLine = "T" + PadLeft(std::to_string(I), 2, "0");
    // Lines stand a fortieth of a lap apart: T00 at 0, T10 at a quarter of the lap, T39 one step
    // before its end.
    L.LapDistance = Lap * I / 40;
    TrackData.TimeLines.push_back(L);
  }
  for (int I = 0; I < 30; ++I) {
    TSectionData S;
    S.Name = "S" + PadLeft(std::to_string(I + 1), 2, "0");
    S.StartLine = TrackData.TimeLines[static_cast<size_t>(I)].Name;
    // The last section, S30, runs from T29 to T30, so the index stays inside the 40 lines and the
    // last quarter of the lap has no section.
    S.EndLine = TrackData.TimeLines[static_cast<size_t>(I + 1)].Name;
    S.Length = TrackData.Length / 40;
    S.SectionType = "S";
    S.StartDistance = S.EndDistance = -1;
    TrackData.SectionList.push_back(S);
  }
  TrackData.Sections = 30;
}

TTrackEditorHooks BenchHooks(IUserPrompts& Prompts) {
  TTrackEditorHooks H;
  // The hooks keep only a pointer, so the prompts object must outlive the editor that receives
  // them.
  H.Prompts = &Prompts;
  H.TrackRecordsOn = [] { return true; };
  H.SaveTrackDefinition = [] { return SaveTrackDefinitionProblem(PrimaryMapView); };
  H.RegenerateSectionTimes = [] {};
  return H;
}

void BM_PageRefresh(benchmark::State& State) {
  EditorTrack();
  TNoPrompts Prompts;
  TTrackEditor Editor(BenchHooks(Prompts));
  Editor.Page.rdoUnits = UnitsInches;
  for (auto _ : State) {
    Editor.tabTrackEditorShow(true);
    benchmark::DoNotOptimize(Editor.Page.sgdSections.Cells.data());
  }
}
BENCHMARK(BM_PageRefresh)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& State) {
  EditorTrack();
  if (!OpenSessionDatabase("bench-editor.abs", true)) {
    State.SkipWithError("no session database");
    // SkipWithError does not leave the function, so the return is needed to keep the save loop
    // from running without a database.
    return;
  }
  TNoPrompts Prompts;
  TTrackEditor Editor(BenchHooks(Prompts));
  Editor.tabTrackEditorShow(true);
  for (auto _ : State) Editor.SaveTrackConfiguration();
  CloseSessionDatabase();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
