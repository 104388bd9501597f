// The main settings file and the option handler: the start-up read of a full
// main settings file (40 results columns, 40 live sections columns, 300 menu
// keys) with its menu checks, the save of the same file, and the option
// handler with no sender over a 60-car race of 300 laps (it checks every
// lap's validity and recomputes every section best).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/NoPrompts.h"
#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/LapValidity.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "store/SessionDatabase.h"
#include "SyntheticRace.h"

namespace {

constexpr int kColumns = 40;
constexpr int kMenuKeys = 300;
constexpr int kCars = 60;
constexpr int kLaps = 300;
constexpr int kLines = 10;

struct TBenchFolder {
  std::filesystem::path Dir;
  TBenchFolder() {
    Dir = std::filesystem::temp_directory_path() / ("korvane_bench_settings_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    DataFolder = Dir.string() + "/";
  }
  ~TBenchFolder() { std::filesystem::remove_all(Dir); }
};

// A main settings file as a season of use leaves it: every program-wide key,
// both column lists, the menu checks of 300 items and the sections of a few
// windows.
void WriteFullFile(const std::string& File) {
  TMainSettings S;
  S.TeamCars = "12,7,3";
  for (int C = 0; C < kColumns; ++C) {
    S.ResultsColumns.push_back({"Column " + std::to_string(C), 40 + C});
    S.LiveSectionsColumns.push_back({"S" + std::to_string(C), 50 + C});
  }
  IniFile Ini(File);
  WriteMainSettings(Ini, S, TSaveWrite::Settings);
  WriteMainSettings(Ini, S, TSaveWrite::ClientSocket);
  for (int K = 0; K < kMenuKeys; ++K) Ini.WriteBool("frmMain", "mnuItem" + std::to_string(K), K % 3 == 0);
  for (int W = 0; W < 4; ++W)
    for (int K = 0; K < 25; ++K) Ini.WriteInteger("TimingWindow_" + std::to_string(W), "Key" + std::to_string(K), K);
  Ini.UpdateFile();
}

// The main window's menus with 300 named items in all.
void AddMenus(TMenuModel& Menu) {
  AddMainMenus(Menu);
  std::vector<TMenuRow> Rows;
  for (int K = int(Menu.NamedItems().size()); K < kMenuKeys; ++K) {
    TMenuRow R;
    R.Name = "mnuItem" + std::to_string(K);
    R.Caption = R.Name;
    R.Checkable = true;
    Rows.push_back(R);
  }
  Menu.AddRoot("OtherItems", Rows);
}

// A controller over the full file in a folder of its own.
struct TFullFile {
  TBenchFolder Folder;
  TMenuModel Menu;
  TNoPrompts Prompts;
  TMainController Main{Menu, Prompts};
  TFullFile() {
    AddMenus(Menu);
    Main.SettingsBase = Folder.Dir.string() + "/korvane";
    WriteFullFile(Main.SettingsBase + ".ini");
  }
};

void BM_ReadMainSettingsFile(benchmark::State& state) {
  TFullFile F;
  for (auto _ : state) {
    F.Main.Settings = TMainSettings{};
    F.Main.LoadProgramSettings({100, 3});
  }
  state.counters["results_columns"] = double(F.Main.Settings.ResultsColumns.size());
  state.counters["menu_items"] = double(F.Menu.NamedItems().size());
}
BENCHMARK(BM_ReadMainSettingsFile)->Unit(benchmark::kMillisecond);

void BM_SaveMainSettingsFile(benchmark::State& state) {
  TFullFile F;
  F.Main.LoadProgramSettings({100, 3});
  LiveCompetitors.clear();
  for (auto _ : state) F.Main.saveProgramSettings();
  state.counters["bytes"] = double(std::filesystem::file_size(F.Main.SettingsBase + ".ini"));
}
BENCHMARK(BM_SaveMainSettingsFile)->Unit(benchmark::kMillisecond);

// A race of kCars cars over kLaps laps of a track of kLines sections.
void MakeRace() {
  MakeSyntheticSession(kCars, kLines);
  RunSyntheticLaps(kLaps);
  for (TCompetitorInfo& Car : LiveCompetitors)
    for (TLapTimes& Lap : Car.LapTimes) Lap.LapTime = int32_t(SumStandardSections(Lap));
  RecalcAllSectionBests();
}

void BM_ToggleMenuItemWithoutSender(benchmark::State& state) {
  TBenchFolder Folder;
  WriteToDatabase = 1;  // no session database is open: no rows are written
  MakeRace();
  TMenuModel Menu;
  AddMainMenus(Menu);
  TNoPrompts Prompts;
  TMainController Main(Menu, Prompts);
  Main.Settings.TeamCars = "12";
  for (auto _ : state) Main.toggleMenuItem(NoMenuItem);
  state.counters["cars"] = double(LiveCompetitors.size());
  state.counters["laps"] = double(LiveCompetitors[0].LapTimes.size() - 1);
}
BENCHMARK(BM_ToggleMenuItemWithoutSender)->Unit(benchmark::kMillisecond);

// The model's part of the handler alone, for comparison.
void BM_LapValidityAndSectionBests(benchmark::State& state) {
  TBenchFolder Folder;
  MakeRace();
  for (auto _ : state) {
    CheckLapValidity();
    RecalcAllSectionBests();
  }
}
BENCHMARK(BM_LapValidityAndSectionBests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
