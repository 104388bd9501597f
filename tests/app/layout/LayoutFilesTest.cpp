/*
 * Checks how a program path and a checked menu item lead to a settings file, and what is then read
 * from or written to such files. Column tests feed ini text and a numbered grid to the readers, so
 * each resulting column shows whether it came from the file or from the grid. The points table and
 * the scoreboard fallback depend on files really existing, so those tests build folders under the
 * test root and remove them at the end.
 */
#include "app/layout/LayoutFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ini/IniFile.h"
#include "tests/support/TestEnvironment.h"
#include "IniText.h"

namespace {

// Title and width both give away the position: Numbered(3) is C0 at 0, C1 at 10 and C2 at 20. A
// column kept from the grid can thus be recognised in a result.
std::vector<TLayoutColumn> Numbered(int Count) {
  std::vector<TLayoutColumn> C;
  for (int I = 0; I < Count; ++I) C.push_back({"C" + std::to_string(I), 10 * I});
  return C;
}

}  // namespace

TEST(LayoutFilesTest, TemplateFilesAndRunTypes) {
  const struct {
    const char* Item;
    const char* File;
    const char* RunType;
  } Cases[] = {
      {"mnuRaceOval", "/d/korvane_RaceOval.ini", "R"},
      {"mnuRaceRoad", "/d/korvane_RaceRoad.ini", "R"},
      {"mnuPracticeOval", "/d/korvane_PracticeOval.ini", "P"},
      {"mnuPracticeRoad", "/d/korvane_PracticeRoad.ini", "P"},
      {"mnuQualifyingOval", "/d/korvane_QualifyingOval.ini", "Q"},
      {"mnuQualifyingRoad", "/d/korvane_QualifyingRoad.ini", "Q"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    EXPECT_EQ(TemplateFileOf("/d/korvane", C.Item), C.File);
    // An ".exe" ending is dropped before the suffix is added, so both spellings of the program
    // path lead to the same file.
    EXPECT_EQ(TemplateFileOf("/d/korvane.exe", C.Item), C.File);
    // Must stop the test on failure, because the following lines dereference the result.
    ASSERT_NE(FindTemplateItem(C.Item), nullptr);
    EXPECT_STREQ(FindTemplateItem(C.Item)->RunType, C.RunType);
    // Goes the other way: run type and oval flag together must lead back to the item they were
    // taken from.
    EXPECT_EQ(AutoTemplateItem(C.RunType, FindTemplateItem(C.Item)->Oval), C.Item);
  }
  // A dot in a folder name is no extension.
  EXPECT_EQ(MainSettingsFile("/home/a.b/korvane"), "/home/a.b/korvane.ini");
  // A run type that no template has gives an empty item name.
  EXPECT_EQ(AutoTemplateItem("W", false), "");
}

TEST(LayoutFilesTest, CurrentTemplateFileIsTheCheckedItemsElseTheMainFile) {
  EXPECT_EQ(CurrentTemplateFile("/d/k", [](const std::string&) { return false; }), "/d/k.ini");
  EXPECT_EQ(CurrentTemplateFile("/d/k", [](const std::string& I) { return I == "mnuQualifyingRoad"; }),
            "/d/k_QualifyingRoad.ini");
}

TEST(LayoutFilesTest, ResultsColumnsFromATemplate) {
  const std::vector<TLayoutColumn> Grid = Numbered(14);
  const struct {
    const char* Name;
    const char* Ini;
    bool Defaults;
    std::vector<TLayoutColumn> Columns;
    int32_t NrCol;
  } Cases[] = {
      {"no width of column 0: the default columns", "[SessionResults]\nColumnWidth_1=5\n", true, {}, -1},
      {"columns 0 and 1: five columns, 2 to 4 kept",
       "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\nColumnTitle_1=Nr\nColumnWidth_1=40\n",
       false,
       {{"Pos", 30}, {"Nr", 40}, {"C2", 20}, {"C3", 30}, {"C4", 40}},
       1},
      {"an empty title drops the column, later ones move up",
       "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\nColumnTitle_1=\nColumnWidth_1=40\n"
       "ColumnTitle_2=LastTime\nColumnWidth_2=50\nColumnWidth_3=60\n",
       false,
       {{"Pos", 30}, {"LapTime", 50}, {"C3", 60}, {"C3", 30}, {"C4", 40}},
       -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // In the last case column 1 has an empty title and is dropped, "LastTime" becomes "LapTime",
    // and column 3 has a width but no title, so it takes C3 from the grid. That fills places 0 to
    // 2; places 3 and 4 are topped up from the same places of the grid, which is why C3 appears
    // twice.
    const TResultsColumnsLoad L = TemplateResultsColumns(IniOf(C.Ini), Grid);
    EXPECT_EQ(L.Defaults, C.Defaults);
    EXPECT_EQ(L.Columns, C.Columns);
    // The index of the column titled "Nr" in the result, or -1 when there is none.
    EXPECT_EQ(L.NrCol, C.NrCol);
  }
}

TEST(LayoutFilesTest, LiveSectionsColumnsKeepTwelveAndShowLap) {
  const IniFile Ini = IniOf(
      "[LiveSections]\nColumnTitle_0=Laps\nColumnWidth_0=20\nColumnWidth_1=30\nColumnTitle_2=S1\nColumnWidth_2=40\n");
  // The grid has two columns but twelve come back. The old title "Laps" is turned into "Lap", and
  // column 1, which has a width but no title, keeps the grid's C1.
  const std::vector<TLayoutColumn> Cols = TemplateLiveSectionsColumns(Ini, Numbered(2));
  ASSERT_EQ(Cols.size(), 12u);
  EXPECT_EQ(Cols[0], (TLayoutColumn{"Lap", 20}));
  EXPECT_EQ(Cols[1], (TLayoutColumn{"C1", 30}));
  EXPECT_EQ(Cols[2], (TLayoutColumn{"S1", 40}));
}

TEST(LayoutFilesTest, WrittenColumnsReplaceTheOldOnes) {
  IniFile Ini = IniOf("[SessionResults]\nHoldTime=5\nColumnTitle_5=Old\nColumnWidth_5=9\n");
  // Old column keys have to go even beyond the new count: a leftover column 5 could otherwise turn
  // up in a later load. Other keys of the section, such as HoldTime, must survive.
  WriteTemplateColumns(Ini, "SessionResults", {{"Pos", 30}, {"Nr", 40}});
  EXPECT_FALSE(Ini.ValueExists("SessionResults", "ColumnTitle_5"));
  EXPECT_EQ(Ini.ReadString("SessionResults", "HoldTime", ""), "5");
  const TResultsColumnsLoad Back = TemplateResultsColumns(Ini, Numbered(5));
  // Two columns were written, and the reader fills up to five from the grid, so places 2 to 4 are
  // C2, C3 and C4.
  EXPECT_EQ(Back.Columns, (std::vector<TLayoutColumn>{{"Pos", 30}, {"Nr", 40}, {"C2", 20}, {"C3", 30}, {"C4", 40}}));
}

TEST(LayoutFilesTest, PointsTableStopsAtTheFirstMissingPosition) {
  const std::string Dir = TestRootFolder() + "/layout_points";
  std::filesystem::create_directories(Dir);
  std::ofstream(Dir + "/Points.txt") << "[Points]\nP1=50\nP2=40\nP3=35\nP5=30\nLapLed=2\nMostLed=3\n";
  const TPointsTable T = ReadPointsTable(Dir + "/Points.txt");
  // P4 is missing, so reading ends there and P5 is ignored. Entry 0 is a filler that lets the
  // finishing position serve as the index: entry 1 is the winner's 50.
  EXPECT_EQ(T.PositionPoints, (std::vector<int32_t>{0, 50, 40, 35}));
  EXPECT_EQ(T.LapLedPoints, 2);
  EXPECT_EQ(T.MostLedPoints, 3);
  const TPointsTable Missing = ReadPointsTable(Dir + "/None.txt");
  // Without a file there is not even the filler entry, so a caller has to check the size before
  // indexing.
  EXPECT_TRUE(Missing.PositionPoints.empty());
  EXPECT_EQ(Missing.LapLedPoints + Missing.MostLedPoints, 0);
  std::filesystem::remove_all(Dir);
}

TEST(LayoutFilesTest, ScoreboardSettingsFallBackToTheExecutablesIni) {
  const std::string Dir = TestRootFolder() + "/layout_scoreboard_file";
  // Files left by an interrupted run would change which settings file is found, so the folder
  // starts out empty.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir + "/data");
  std::filesystem::create_directories(Dir + "/bin");
  const std::string Base = Dir + "/data/korvane", Exe = Dir + "/bin/korvane";
  auto None = [](const std::string&) { return false; };
  auto RaceRoad = [](const std::string& I) { return I == "mnuRaceRoad"; };
  // Checked items are looked for ovals first.
  auto Two = [](const std::string& I) { return I == "mnuQualifyingRoad" || I == "mnuPracticeOval"; };
  const struct {
    const char* What;
    bool Own, Beside;
    std::function<bool(const std::string&)> Checked;
    std::string File;
  } Cases[] = {
      {"neither file", false, false, None, Base + ".ini"},
      {"only the executable's", false, true, None, Exe + ".ini"},
      {"the executable's, with an item", false, true, RaceRoad, Exe + "_RaceRoad.ini"},
      {"both", true, true, None, Base + ".ini"},
      {"both, with an item", true, true, Two, Base + "_PracticeOval.ini"},
      {"only the own, with an item", true, false, RaceRoad, Base + "_RaceRoad.ini"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // The files of the previous case are still there, and the outcome depends on which of the two
    // exist.
    std::filesystem::remove(Base + ".ini");
    std::filesystem::remove(Exe + ".ini");
    if (C.Own) std::ofstream(Base + ".ini") << "[Application]\n";
    if (C.Beside) std::ofstream(Exe + ".ini") << "[Application]\n";
    // No template file is ever created here. The main ini files alone decide between the two
    // folders, and the item's suffix is added afterwards.
    EXPECT_EQ(ScoreboardSettingsFile(Base, Exe, C.Checked), C.File);
  }
  // A folder of that name is no settings file; no executable path: the own file.
  std::filesystem::remove(Exe + ".ini");
  std::filesystem::create_directories(Exe + ".ini");
  std::filesystem::remove(Base + ".ini");
  EXPECT_EQ(SettingsFileForReading(Base, Exe), Base + ".ini");
  EXPECT_EQ(SettingsFileForReading(Base, ""), Base + ".ini");
  std::filesystem::remove_all(Dir);
}
