/*
 * Checks how windows are restored from a layout template and saved to it, and how they are
 * undocked and closed in bulk. Fake windows append their calls to the log of a TFakeRegistry and
 * keep their state in plain fields, so no real window is needed. A typical test fills such a
 * registry, runs one function on an ini held in memory or in a temporary folder, and compares log,
 * window state and ini values. The save tests read the written file back, since the order of
 * writes to it is part of what they check.
 */
#include "app/layout/WindowRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/app/layout/FakeWindows.h"
#include "tests/support/TestEnvironment.h"
#include "IniText.h"

namespace {

bool Logged(const std::vector<std::string>& Log, const std::string& Line) {
  return std::find(Log.begin(), Log.end(), Line) != Log.end();
}

// The toggle as the main window does it for a floating window.
TLayoutActions Toggling(TFakeRegistry& F) {
  TLayoutActions A;
  // The lambdas keep a reference to F, so the actions must not outlive the registry they were made
  // for.
  A.Toggle = [&F](const std::string& Item) {
    F.Log.push_back("toggle " + Item);
    // The cast is unchecked: a window registered under a toggled class has to be a TFakeWindow. An
    // item without a window leaves just its log entry.
    if (auto* W = static_cast<TFakeWindow*>(F.R.Window(ToggledClass(Item)))) W->IsVisible = !W->IsVisible;
  };
  A.ShowBestMap = [&F](const std::string& Class) {
    if (!F.R.Window(Class)) F.Single(Class);
    F.Log.push_back("best " + Class);
  };
  return A;
}

}  // namespace

TEST(WindowRegistryTest, SingleWindowsFollowTheirWantedState) {
  // Toggled tells whether the load had to ask for a toggle. A toggle flips the state, so a
  // needless one would do harm: TF1 that is visible and wanted must get none, or it would end up
  // hidden.
  const struct {
    const char* Class;
    bool Visible, Docked;
    const char* Section;
    bool WantedVisible;  // "Visible" of the section
    bool ShownAfter;
    bool Toggled;
    bool Loaded;
  } Cases[] = {
      {"TF1", false, false, "F1", true, true, true, true},
      {"TF1", true, false, "F1", true, true, false, false},
      {"TF1", true, false, "F1", false, false, true, true},
      {"TfrmLapChart", true, true, "frmLapChart", false, false, true, false},  // floated, then hidden
      {"TfrmLapChart", false, false, "frmLapChart", true, true, true, true},
      {"TfrmLegend", true, false, "frmLegend", false, true, false, false},  // never hidden
      {"TfrmPostPitCar", false, false, "frmPostPitCar", true, true, false, false},
      {"TfrmLapChartGraph", true, false, "frmLapChartGraph", false, true, false, true},  // read while shown
      {"TfrmLapChartGraph", false, false, "frmLapChartGraph", true, true, false, false},
      {"TfrmStintReport", false, false, "frmStintReport", true, true, true, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Class) + (C.WantedVisible ? " wanted" : " not wanted"));
    TFakeRegistry F;
    TFakeWindow& W = F.Single(C.Class, C.Visible, C.Docked);
    const IniFile Ini = IniOf(std::string("[") + C.Section + "]\nVisible=" + (C.WantedVisible ? "1" : "0") + "\n");
    LoadTemplateWindows(F.R, Ini, "/t.ini", Toggling(F));
    EXPECT_EQ(W.IsVisible, C.ShownAfter);
    // FindWindowKind is dereferenced at once, so a new row needs a class that has a window kind.
    EXPECT_EQ(Logged(F.Log, "toggle " + (FindWindowKind(C.Class)->ToggleItem)), C.Toggled);
    EXPECT_EQ(Logged(F.Log, std::string(C.Class) + ".Load " + C.Section), C.Loaded);
    // A window whose Undock was logged must not be docked at the end; a row without an undock
    // passes this line either way.
    EXPECT_FALSE(W.IsDocked && Logged(F.Log, std::string(C.Class) + ".Undock"));
  }
  // The stint report reads its own default file, the others the template.
  TFakeRegistry F;
  TFakeWindow& Stint = F.Single("TfrmStintReport");
  TFakeWindow& Flags = F.Single("TfrmFlagTimes");
  LoadTemplateWindows(F.R, IniOf("[frmStintReport]\nDocked=1\n[frmFlagTimes]\nVisible=1\n"), "/t.ini", Toggling(F));
  EXPECT_EQ(Stint.LoadedFrom, "");
  EXPECT_EQ(Flags.LoadedFrom, "/t.ini");
}

TEST(WindowRegistryTest, LoadRebuildsTheListsFromZero) {
  TFakeRegistry F;
  F.Single("PrimaryTrackMap", true, true);
  for (int I = 0; I < 2; ++I) OpenTimingWindow(F.R, IniFile());
  // Read again after the load has dropped this board from the list, so the fake has to outlive its
  // release.
  TFakeWindow& OldBoard = F.At(TWindowList::Scoreboards, 0);
  F.R.List(TWindowList::Graphs).push_back(F.R.Create(TWindowList::Graphs, 0));
  // Two old boards meet TimingWindows=2 and one old graph meets Graphs=2, so lists that were added
  // to instead of rebuilt would end with 4 and 3 entries.
  const IniFile Ini = IniOf(
      "[Application]\nTimingWindows=2\nMaps=1\nGraphs=2\n[Clock]\nNumber=3\n[Clock_0]\nValue=a\n[Clock_2]\nValue=c\n"
      "[TimingWindow_1]\nValue=second\n");
  TLayoutActions A = Toggling(F);
  // The written return type matters: without it the lambda would return a copy of Ini instead of a
  // reference to it.
  A.ScoreboardSettings = [&Ini]() -> const IniFile& { return Ini; };
  // Each scoreboard opened writes the results columns first, as "Scoreboard" does.
  A.SaveResultsColumns = [&F] { F.Log.push_back("results columns saved"); };
  LoadTemplateWindows(F.R, Ini, "/t.ini", A);
  EXPECT_EQ(std::count(F.Log.begin(), F.Log.end(), "results columns saved"), 2);
  EXPECT_TRUE(OldBoard.Released);
  ASSERT_EQ(F.R.List(TWindowList::Scoreboards).size(), 2u);
  for (int I = 0; I < 2; ++I) {
    // Numbering starts again at 0, and the slot number is both the Tag and the end of the name.
    EXPECT_EQ(F.At(TWindowList::Scoreboards, I).Tag, I);
    EXPECT_EQ(F.At(TWindowList::Scoreboards, I).Name(), "F7_" + std::to_string(I));
  }
  EXPECT_EQ(F.At(TWindowList::Scoreboards, 1).Value, "second");
  // Clock slot 1 has no section and stays empty.
  ASSERT_EQ(F.R.List(TWindowList::Clocks).size(), 3u);
  EXPECT_EQ(F.R.List(TWindowList::Clocks)[1], nullptr);
  EXPECT_EQ(F.At(TWindowList::Clocks, 2).Value, "c");
  EXPECT_EQ(F.At(TWindowList::Clocks, 2).Tag, 2);
  EXPECT_EQ(F.R.List(TWindowList::Maps).size(), 1u);
  ASSERT_EQ(F.R.List(TWindowList::Graphs).size(), 2u);
  EXPECT_EQ(F.At(TWindowList::Graphs, 1).Tag, 1);
  EXPECT_TRUE(F.At(TWindowList::Graphs, 1).IsVisible);
  // The three best-time maps exist after a load, hidden unless wanted.
  for (const char* Best : {"BestLap", "BestSplits", "BestRollingLap"}) {
    ASSERT_NE(F.R.Window(Best), nullptr) << Best;
    EXPECT_FALSE(F.R.Window(Best)->Visible());
    EXPECT_TRUE(Logged(F.Log, std::string(Best) + ".Load " + Best));
  }
}

TEST(WindowRegistryTest, OpenTimingWindowReusesAHiddenScoreboard) {
  TFakeRegistry F;
  for (int I = 0; I < 3; ++I) OpenTimingWindow(F.R, IniFile());
  F.At(TWindowList::Scoreboards, 1).IsVisible = false;
  // Slot 1 is the hidden one and comes back first. Then slots 0 to 2 are all visible, so the next
  // call adds slot 3.
  EXPECT_EQ(OpenTimingWindow(F.R, IniFile()), 1);
  EXPECT_EQ(OpenTimingWindow(F.R, IniFile()), 3);
  TWindowRegistry Bare;
  // This registry has no factory for scoreboards, and -1 reports that no window could be opened.
  EXPECT_EQ(OpenTimingWindow(Bare, IniFile()), -1);
}

TEST(WindowRegistryTest, SavedTemplateOpensTheVisibleScoreboardsAgain) {
  const std::string File = TestRootFolder() + "/layout_save/k_RaceRoad.ini";
  std::filesystem::create_directories(TestRootFolder() + "/layout_save");
  TFakeRegistry F;
  for (int I = 0; I < 5; ++I) {
    OpenTimingWindow(F.R, IniFile());
    F.At(TWindowList::Scoreboards, I).Value = "board" + std::to_string(I);
  }
  // Boards 0, 2 and 4 stay visible and are saved without gaps as TimingWindow_0 to TimingWindow_2,
  // which is why "board4" is expected in section 2.
  F.At(TWindowList::Scoreboards, 1).IsVisible = false;
  F.At(TWindowList::Scoreboards, 3).IsVisible = false;
  for (int I = 0; I < 2; ++I) F.R.List(TWindowList::Clocks).push_back(F.R.Create(TWindowList::Clocks, I));
  F.At(TWindowList::Clocks, 1).Show();
  std::vector<std::string> Caption;
  TLayoutActions A;
  A.Caption = [&Caption](const std::string& T) { Caption.push_back(T); };
  F.Single("TF7", true);
  F.Single("TfrmRunningOrder");
  {
    IniFile Ini(File);
    // A section that belongs to no window; it must come through the save unchanged.
    Ini.WriteString("Other", "Kept", "yes");
    SaveTemplateWindows(F.R, Ini, File, A);
    ASSERT_TRUE(Ini.UpdateFile());
  }
  // One caption for the scoreboards, although three of them are saved.
  EXPECT_EQ(Caption, (std::vector<std::string>{" Saving Scoreboard Settings.", " Saving RunningOrder Settings."}));
  const IniFile Back(File);
  EXPECT_EQ(Back.ReadInteger("Application", "TimingWindows", -1), 3);
  EXPECT_EQ(Back.ReadString("TimingWindow_2", "Value", ""), "board4");
  EXPECT_FALSE(Back.SectionExists("TimingWindow_3"));
  EXPECT_EQ(Back.ReadInteger("Clock", "Number", -1), 1);
  // The save renumbers the window too: the one visible clock sat in slot 1 and now carries Tag 0,
  // matching its place in the file.
  EXPECT_EQ(F.At(TWindowList::Clocks, 1).Tag, 0);
  EXPECT_EQ(Back.ReadString("Other", "Kept", ""), "yes");

  // A second, empty registry stands for the next program start, so nothing can be left over from
  // the windows that were saved.
  TFakeRegistry G;
  TLayoutActions L;
  L.ScoreboardSettings = [&Back]() -> const IniFile& { return Back; };
  LoadTemplateWindows(G.R, Back, File, L);
  ASSERT_EQ(G.R.List(TWindowList::Scoreboards).size(), 3u);
  EXPECT_EQ(G.At(TWindowList::Scoreboards, 2).Value, "board4");
  EXPECT_EQ(G.At(TWindowList::Clocks, 0).IsVisible, true);
  std::filesystem::remove_all(TestRootFolder() + "/layout_save");
}

TEST(WindowRegistryTest, UndockAllAndCloseAll) {
  TFakeRegistry F;
  TFakeWindow& Primary = F.Single("PrimaryTrackMap", true, true);
  TFakeWindow& Docked = F.Single("TF1", true, true);
  TFakeWindow& Floating = F.Single("TF2", true, false);
  TFakeWindow& Setup = F.Single("TfrmSetup", true, true);
  TFakeWindow& Card = F.Single("TfrmTimeCard", true, false);
  for (int I = 0; I < 2; ++I) {
    OpenTimingWindow(F.R, IniFile());
    F.At(TWindowList::Scoreboards, I).IsDocked = true;
  }
  F.R.List(TWindowList::TimeCards).push_back(F.R.Create(TWindowList::TimeCards, 0));
  UndockAllWindows(F.R);
  EXPECT_FALSE(F.At(TWindowList::Scoreboards, 1).IsDocked);
  EXPECT_FALSE(Docked.IsDocked);
  EXPECT_TRUE(Primary.IsDocked);

  // Docked again, because the call above has just undocked it and closing has to meet a docked
  // window.
  Docked.IsDocked = true;
  // Taken before the call, which empties the list this board is reached through.
  TFakeWindow& Board = F.At(TWindowList::Scoreboards, 0);
  CloseAllPopupWindows(F.R);
  EXPECT_TRUE(Board.Released);
  EXPECT_TRUE(F.R.List(TWindowList::Scoreboards).empty());
  EXPECT_TRUE(F.R.List(TWindowList::TimeCards).empty());
  EXPECT_TRUE(Docked.IsVisible);     // docked: stays
  EXPECT_FALSE(Floating.IsVisible);  // floating: closed
  EXPECT_FALSE(Setup.IsVisible);     // always closed
  EXPECT_TRUE(Card.Released);
  EXPECT_EQ(F.R.Window("TfrmTimeCard"), nullptr);
  // Cleared so that the check sees entries of the second undock pass alone.
  F.Log.clear();
  UndockAllWindows(F.R);
  EXPECT_FALSE(Logged(F.Log, "Board0.Undock"));
}

namespace {

// A window that writes its section into the named file at once, as the
// stint report and flag times do.
struct TFileWriter : TFakeWindow {
  using TFakeWindow::TFakeWindow;
  void SaveSettings(IniFile& Ini, const std::string& Section, const std::string& File) override {
    if (!ToIni) {
      // A second object on the same file: the caller's Ini was read earlier and does not see what
      // is written here.
      IniFile Own(File);
      Own.WriteString(Section, "Value", Value);
      Own.UpdateFile();
    } else {
      Ini.WriteString(Section, "Value", Value);
    }
  }
  // Chooses the route of the value: false writes the file directly, true puts it into the
  // template's ini for the caller to write.
  bool ToIni = false;
};

}  // namespace

TEST(WindowRegistryTest, SectionsWrittenThroughTheFileSurviveTheTemplatesWrite) {
  const std::string Dir = TestRootFolder() + "/layout_through_file";
  // Removed first as well, so that values left by an aborted run cannot reach the checks.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);
  const std::string File = Dir + "/k_RaceRoad.ini";
  {
    IniFile Old(File);
    // These values are in the file when Ini reads it below. If the final write put them back, the
    // checks would find "old stint" instead of the new value.
    Old.WriteString("frmStintReport", "Value", "old stint");
    Old.WriteString("frmFlagTimes", "Value", "old flags");
    ASSERT_TRUE(Old.UpdateFile());
  }
  for (bool ToIni : {false, true}) {
    SCOPED_TRACE(ToIni ? "written into the template" : "written into the file");
    TFakeRegistry F;
    std::vector<std::unique_ptr<TFileWriter>> Own;
    for (const char* Class : {"TfrmStintReport", "TfrmFlagTimes"}) {
      Own.push_back(std::make_unique<TFileWriter>(Class, &F.Log));
      // The second pass works on the file of the first, so its values get a suffix that tells them
      // from those already there.
      Own.back()->Value = std::string("new ") + Class + (ToIni ? " in ini" : "");
      Own.back()->ToIni = ToIni;
      F.R.SetWindow(Class, Own.back().get());
    }
    IniFile Ini(File);  // read before the windows write
    SaveTemplateWindows(F.R, Ini, File, {});
    // The critical step: Ini was filled before the windows wrote, and this write must not bring
    // its old copy of their sections back.
    ASSERT_TRUE(Ini.UpdateFile());
    const IniFile Back(File);
    EXPECT_EQ(Back.ReadString("frmStintReport", "Value", ""), Own[0]->Value);
    EXPECT_EQ(Back.ReadString("frmFlagTimes", "Value", ""), Own[1]->Value);
  }
  std::filesystem::remove_all(Dir);
}
