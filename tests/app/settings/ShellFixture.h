/*
 * Drives a real TMainController against temporary files and recorders. SetUp clears the global
 * model, points the global folders at the temporary one, fills the menu and connects its triggers
 * to the controller. The hooks then append to Calls and the caption hook to Captions, and a test
 * compares these with the order it expects. A test may replace single hooks, since they are
 * installed before its body runs. TearDown puts the global folders back, because they outlive the
 * test.
 */
#pragma once
// The ground of the shell tests: a temporary data folder holding the own
// settings file ("korvane.ini") and a folder of the executable ("bin/"), a
// fresh live model, the main window's menus as a headless model (with the
// items of other windows the handlers touch), scripted prompts, a recording
// of every hook call in order, and a clock the test moves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "common/DataFolder.h"
#include "feeds/record/DecoderTest.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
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
#include "store/SessionDatabase.h"
#include "tests/support/ScriptedPrompts.h"

// Binary mode keeps CR LF as it is, so texts can be compared byte for byte. A file that does not
// exist gives an empty string.
inline std::string ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Replaces the former content. The stream is closed on return, so the controller can read the file
// right away.
inline void WriteWholeFile(const std::string& Path, const std::string& Text) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Text;
}

// Lines joined with CR LF, as a settings file written on Windows.
inline std::string WindowsText(const std::vector<std::string>& Lines) {
  // The last line gets its line end as well: {"[Team]", "GrowFont=2"} becomes
  // "[Team]\r\nGrowFont=2\r\n".
  std::string Out;
  for (const std::string& L : Lines) Out += L + "\r\n";
  return Out;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model is global, so what an earlier test in the same process left there would otherwise
    // be seen by this one.
    ResetLiveModel();
    TeamCarInfo = TCompetitorInfo{};
    TeamCarIndex = -1;
    TeamCarNumbers.clear();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    // Both folders must be kept before they are overwritten below, as TearDown restores them from
    // these copies.
    SavedDataFolder = DataFolder;
    SavedDatabasesFolder = DatabasesFolder;
    DataFolder = Folder.Path() + "/";
    DatabasesFolder.clear();
    // Opening a file for writing does not create its folder, so this one must exist before a test
    // writes the executable's settings.
    std::filesystem::create_directories(Folder.File("bin"));

    AddMainMenus(Menu);
    // Items of other windows that the handlers set.
    const auto Row = [](int Position, const char* Name, const char* Caption, int Radio = 0, bool Checked = false) {
      TMenuRow R;
      R.Position = Position;
      R.Name = Name;
      R.Caption = Caption;
      R.RadioGroup = Radio;
      // A row with a radio group can be checked; with group 0, as for "mnuRelayServer", it is a
      // plain command.
      R.Checkable = Radio != 0;
      R.Checked = Checked;
      return R;
    };
    // Oval and Road share group 9, with Oval checked at the start.
    Menu.AddRoot("OtherItems", {Row(10, "mnuRelayServer", "Relay Server"), Row(20, "mnuPlaybackSpeed", "Speed"),
                                Row(30, "mnuRaceOval", "Race Oval", 9, true), Row(40, "mnuRaceRoad", "Race Road", 9),
                                Row(50, "mnuDeleteColumn", "Delete Column")});
    // Both bases come without an extension; the settings files are these paths with ".ini" added,
    // as OwnFile and ExeFile spell them out.
    Main.SettingsBase = Folder.File("korvane");
    Main.ExecutableBase = Folder.File("bin/korvane");
    // Now is read at each call, so a hook or window that adds to it moves the controller's time in
    // the middle of a save.
    Main.Clock = [this] { return Now; };
    Menu.SetTriggerHandler([this](TMenuItem Item) { Main.HandleMenuItem(Item); });
    RecordHooks();
  }

  void TearDown() override {
    // An answer that was scripted but never asked for fails the test, so a prompt that no longer
    // appears is noticed.
    EXPECT_TRUE(Prompts.AllAnswered()) << Prompts.Pending() << " prompt answers left";
    ResetLiveModel();
    DataFolder = SavedDataFolder;
    DatabasesFolder = SavedDatabasesFolder;
  }

  void RecordHooks() {
    TShellHooks& H = Main.Hooks;
    // The name is copied into the returned callable, because the hook is called long after this
    // function has ended.
    const auto Named = [this](std::string N) { return [this, N] { Calls.push_back(N); }; };
    const auto WithText = [this](std::string N) {
      return [this, N](const std::string& S) { Calls.push_back(N + "(" + S + ")"); };
    };
    // The argument becomes part of the entry, for example "SetDockingAllowed(1)".
    const auto WithBool = [this](std::string N) {
      return [this, N](bool B) { Calls.push_back(N + "(" + (B ? "1" : "0") + ")"); };
    };
    H.SetLapsToGoCaption = WithText("SetLapsToGoCaption");
    H.SetupLiveSectionsColumns = WithText("SetupLiveSectionsColumns");
    H.SizeLiveSectionsColumns = WithText("SizeLiveSectionsColumns");
    H.UpdateDisplays = Named("UpdateDisplays");
    H.RefreshBestLapWindows = Named("RefreshBestLapWindows");
    H.RefreshSplitWindows = Named("RefreshSplitWindows");
    H.RefreshLapWindows = Named("RefreshLapWindows");
    H.SetDockingAllowed = WithBool("SetDockingAllowed");
    H.ShowAnnouncements = WithBool("ShowAnnouncements");
    H.FlipWithTrackMap = WithBool("FlipWithTrackMap");
    H.SetResultsGridLineWidth = [this](int32_t W) {
      Calls.push_back("SetResultsGridLineWidth(" + std::to_string(W) + ")");
    };
    H.ResetSeenSessionLaps = Named("ResetSeenSessionLaps");
    H.SetMapHideInactive = WithBool("SetMapHideInactive");
    H.SetStatusTimeTitle = WithText("SetStatusTimeTitle");
    H.RefreshSetup = Named("RefreshSetup");
    H.RefillFieldList = WithBool("RefillFieldList");
    H.LayoutSplitsPanel = Named("LayoutSplitsPanel");
    H.ShowSetupPitStops = Named("ShowSetupPitStops");
    H.StartFeedPump = Named("StartFeedPump");
    // Captions have a list of their own, so they do not mix with the call order that tests
    // compare.
    H.SetCaption = [this](const std::string& C) { Captions.push_back(C); };
  }

  // The calls recorded since the last look, and a fresh start.
  std::vector<std::string> TakeCalls() { return std::exchange(Calls, {}); }

  TMenuItem Item(const char* Name) const { return Menu.Find(Name); }
  bool IsOn(const char* Name) const { return IsChecked(Menu, Name); }

  std::string OwnFile() const { return Folder.File("korvane.ini"); }
  std::string ExeFile() const { return Folder.File("bin/korvane.ini"); }

  TCompetitorInfo& AddCar(const std::string& Number, const std::string& ClassName = {}) {
    const int32_t I = FindCompetitor(Number, -1, true);
    TCompetitorInfo& C = LiveCompetitors[I];
    // Without a class name the car's class fields are not touched; with one, name and index are
    // set together so that they agree.
    if (!ClassName.empty()) {
      C.ClassName = ClassName;
      C.ClassIndex = FindRaceClass(ClassName, true);
    }
    return C;
  }

  TempFolder Folder;
  std::string SavedDataFolder, SavedDatabasesFolder;
  TMenuModel Menu;
  TScriptedPrompts Prompts;
  // Members are built in the order of declaration, so Menu and Prompts must stay above the
  // controller that is made from them.
  TMainController Main{Menu, Prompts};
  std::vector<std::string> Calls;
  std::vector<std::string> Captions;
  double Now = 0;
};
