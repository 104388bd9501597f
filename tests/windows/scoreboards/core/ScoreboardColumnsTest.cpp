// The scoreboard's column sets headless: the layout and default list of
// each kind of session, manual mode's starting titles, the ".fields" name
// search and codec, and the class choice, "Top Row" and title rules of the
// popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/ini/IniFile.h"
#include "tests/support/TestPaths.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/scoreboards/core/ScoreboardColumns.h"
#include "windows/scoreboards/core/ScoreboardMenus.h"

namespace {

using Titles = std::vector<std::string>;

// The facts of a session select both the layout and the list, and the lists are compared in order.
// Among these cases only the INDY road qualifying sessions get two grids. An oval race shows
// "LastSpeed" where a road race shows "LapTime", and has no "Tire". IQ01 starts with "P" but IQ03
// with "QRank", so the session code matters beyond the run type.
TEST(ScoreboardColumnsTest, EachSessionGetsItsLayoutAndDefaultList) {
  struct Case {
    // The last number sets how many "QL" columns oval qualifying gets: 0 and 1 both give two, 4
    // gives four.
    TScoreboardSessionFacts Facts;
    bool TwoGrids;
    Titles Expected;
  } Cases[] = {
      {{"R", "Club", "R12", "Race", false, 0}, false,
       {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LapTime", "Pits", "LSP", "P2P", "Tire", "Status"}},
      {{"R", "INDY", "R1", "Race", true, 0}, false,
       {"P", "Nr", "Name", "Laps", "Diff", "Gap", "LastSpeed", "Pits", "LSP", "P2P", "Status"}},
      {{"Q", "INDY", "IQ01", "Qualifying", false, 0}, true, {"P", "Nr", "Name", "FastTime", "LapTime", "Tire", "Laps"}},
      {{"Q", "INDY", "IQ03", "Qualifying", false, 0}, true,
       {"QRank", "Nr", "Name", "FastTime", "LapTime", "Tire", "Laps"}},
      {{"Q", "INDY", "Q1", "Qualifying", true, 0}, false,
       {"QRank", "Nr", "Name", "QTotal", "Diff SPD", "QLaps", "QWU", "QL1", "QL2", "QStatus"}},
      {{"Q", "INDY", "Q1", "Qualifying", true, 1}, false,
       {"QRank", "Nr", "Name", "QTotal", "Diff SPD", "QLaps", "QWU", "QL1", "QL2", "QStatus"}},
      {{"Q", "INDY", "Q1", "Qualifying", true, 4}, false,
       {"QRank", "Nr", "Name", "QTotal", "Diff SPD", "QLaps", "QWU", "QL1", "QL2", "QL3", "QL4", "QStatus"}},
      // Road qualifying of another series: one grid, the road list.
      {{"Q", "Club", "Q1", "Qualifying", false, 0}, false,
       {"P", "Nr", "Name", "FastTime", "FL", "Diff", "Gap", "Laps", "LapTime", "BestSpeed", "LastSpeed", "Status"}},
      {{"P", "Club", "P1", "Practice", true, 0}, false,
       {"P", "Nr", "Name", "BestSpeed", "FL", "Diff SPD", "Gap SPD", "Laps", "LastSpeed", "BestTime", "LapTime",
        "Status"}},
  };
  for (const Case& C : Cases) {
    // Code "Q1" occurs for oval and for road sessions, so the trace needs both parts.
    SCOPED_TRACE(C.Facts.SessionCode + (C.Facts.Oval ? " oval" : " road"));
    EXPECT_EQ(ScoreboardTwoGrids(C.Facts), C.TwoGrids);
    EXPECT_EQ(ScoreboardDefaultFields(C.Facts), C.Expected);
  }
}

// The number of titles does not simply grow with the sections: 0 and 1 give 19, 4 gives 18, and 6
// with delta gives 24. The car number stays at index 2, while index 5 switches between "Gap" and
// "Delta %".
TEST(ScoreboardColumnsTest, ManualModeStartsFromTheSectionCount) {
  struct Case {
    int32_t Sections;
    bool Delta;
    size_t Count;
  } Cases[] = {{0, false, 19}, {1, false, 19}, {4, false, 18}, {6, true, 24}};
  for (const Case& C : Cases) {
    const Titles T = ScoreboardManualTitles(C.Sections, C.Delta);
    // ASSERT stops the test here, as the next lines index into the list.
    ASSERT_EQ(T.size(), C.Count) << C.Sections;
    EXPECT_EQ(T[2], "Nr");
    EXPECT_EQ(T[5], C.Delta ? "Delta %" : "Gap");
  }
  // Beyond the 21 known titles the columns start blank.
  EXPECT_EQ(ScoreboardManualTitles(6, false)[20], "LastSpeed");
  // The 21 known titles fill indexes 0 to 20, which makes 21 the first blank one.
  EXPECT_EQ(ScoreboardManualTitles(6, false)[21], "");
  // Two field names are translated to the title used on the board; others, such as "Laps", pass
  // through unchanged.
  EXPECT_EQ(ScoreboardManualTitle("TOD"), "ElapsedTime");
  EXPECT_EQ(ScoreboardManualTitle("LastTime"), "LapTime");
  EXPECT_EQ(ScoreboardManualTitle("Laps"), "Laps");
}

// The longest prefix with a file wins: for "R12", "R1.fields" is taken ahead of "R.fields". When
// no file exists the answer is still ".fields", so a caller gets a path that may not exist.
TEST(ScoreboardColumnsTest, TheFieldsFileIsTheLongestPrefixOfTheSessionCodeInsideTheDataFolder) {
  struct Case {
    std::set<std::string> Files;
    std::string Code;
    std::string Expected;
  } Cases[] = {
      {{"R1.fields", "R.fields"}, "R12", "R1.fields"},
      {{"R12.fields", "R1.fields"}, "R12", "R12.fields"},
      {{".fields"}, "R12", ".fields"},
      {{}, "R12", ".fields"},
      {{}, "", ".fields"},
      // A code naming folders stays one plain name in the data folder.
      {{}, "../R1", ".fields"},
      {{".._R1.fields"}, "../R1", ".._R1.fields"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Code);
    std::vector<std::string> Asked;
    // The callback replaces the check on disk and records each path asked for, so the test needs
    // no real files.
    const std::string Found = ScoreboardFieldsFile("/data/", C.Code, [&](const std::string& F) {
      Asked.push_back(F);
      // "/data/" is six characters long; cutting them leaves the bare name held in Files.
      return C.Files.count(F.substr(6)) > 0;
    });
    EXPECT_EQ(Found, "/data/" + C.Expected);
    // Looks for a slash after the folder part. In "../R1" the slash becomes an underscore, so no
    // path asked for may lead out of the folder, whether or not it is found.
    for (const std::string& A : Asked) EXPECT_EQ(A.find('/', 6), std::string::npos) << A;
  }
}

// Reading stops at the first blank title, and a line of spaces counts as blank, so titles after it
// are dropped. Sixty lines are cut to 50. Bare LF endings and a last line without an ending are
// accepted too.
TEST(ScoreboardColumnsTest, FieldsFilesReadUpToTheFirstBlankTitleAndFiftyLines) {
  std::string Sixty;
  for (int I = 0; I < 60; ++I) Sixty += "F" + std::to_string(I) + "\r\n";
  struct Case {
    std::string Bytes;
    size_t Count;
  } Cases[] = {
      {Sixty, 50},
      {"P\r\nNr\r\nName\r\n\r\nLaps\r\n", 3},
      {"P\r\nNr\r\n  \r\nName\r\n", 2},
      {"P\nNr\nName\nLaps", 4},
      {"", 0},
  };
  for (const Case& C : Cases) EXPECT_EQ(ReadScoreboardFields(C.Bytes).size(), C.Count) << C.Bytes.substr(0, 20);
  // Windows-1252 both ways, lines ended by CR LF.
  const Titles T = {"P", "± FLT", "Nr"};
  const std::string Bytes = WriteScoreboardFields(T);
  // The plus-minus sign becomes the single byte B1 in the file, and every title, the last
  // included, gets its CR LF.
  EXPECT_EQ(Bytes, "P\r\n\xB1 FLT\r\nNr\r\n");
  EXPECT_EQ(ReadScoreboardFields(Bytes), T);
}

// An inserted column goes before the clicked one and copies its width, so a click on "Nr" gives a
// blank column of 40. With no valid click it is appended with the default width of 64. Deleting
// has no such fallback: an index outside the list changes nothing and returns false.
TEST(ScoreboardColumnsTest, InsertAndDeleteMoveTitlesWithTheirWidths) {
  using Cols = std::vector<TScoreboardColumn>;
  const Cols Start = {{"P", 30}, {"Nr", 40}, {"Name", 90}};
  struct Case {
    const char* What;
    int32_t Clicked;
    // The index returned for the new column: the clicked one, or the old column count, 3, when
    // appended.
    int32_t NewColumn;
    Cols Want;
  } Inserts[] = {
      {"nothing clicked appends", -1, 3, {{"P", 30}, {"Nr", 40}, {"Name", 90}, {"", 64}}},
      {"a stale click appends", 7, 3, {{"P", 30}, {"Nr", 40}, {"Name", 90}, {"", 64}}},
      {"first column", 0, 0, {{"", 30}, {"P", 30}, {"Nr", 40}, {"Name", 90}}},
      {"before the car number", 1, 1, {{"P", 30}, {"", 40}, {"Nr", 40}, {"Name", 90}}},
      {"last column", 2, 2, {{"P", 30}, {"Nr", 40}, {"", 90}, {"Name", 90}}},
  };
  for (const Case& C : Inserts) {
    Cols Columns = Start;
    EXPECT_EQ(ScoreboardInsertColumn(Columns, C.Clicked, 64), C.NewColumn) << C.What;
    EXPECT_EQ(Columns, C.Want) << C.What;
  }
  struct DeleteCase {
    int32_t Clicked;
    bool Done;
    Cols Want;
    // Where "Nr" stands after the deletion: removing "P" moves it from 1 to 0, and removing "Nr"
    // itself gives -1.
    int32_t CarColumn;
  } Deletes[] = {
      {-1, false, Start, 1},
      {3, false, Start, 1},
      {0, true, {{"Nr", 40}, {"Name", 90}}, 0},
      {1, true, {{"P", 30}, {"Name", 90}}, -1},
      {2, true, {{"P", 30}, {"Nr", 40}}, 1},
  };
  for (const DeleteCase& C : Deletes) {
    // A fresh copy for each case, since the call edits the list in place.
    Cols Columns = Start;
    EXPECT_EQ(ScoreboardDeleteColumn(Columns, C.Clicked), C.Done) << C.Clicked;
    EXPECT_EQ(Columns, C.Want) << C.Clicked;
    Titles T;
    for (const TScoreboardColumn& Col : Columns) T.push_back(Col.Title);
    EXPECT_EQ(ScoreboardCarColumn(T), C.CarColumn) << C.Clicked;
  }
  // The last "Nr" is the car column.
  EXPECT_EQ(ScoreboardCarColumn({"Nr", "P", "Nr"}), 2);
}

// The text must equal a list entry exactly: other case, a trailing space or an empty text is
// refused.
TEST(ScoreboardColumnsTest, TheChooserKeepsOnlyFieldsOfItsList) {
  const Titles List = {"LD", "Nr", "P", "POS"};
  struct Case {
    const char* Text;
    bool Kept;
  } Cases[] = {{"Nr", true}, {"POS", true}, {"", false}, {"nr", false}, {"Nr ", false}, {"Speed", false}};
  for (const Case& C : Cases) EXPECT_EQ(ScoreboardFieldChosen(C.Text, List), C.Kept) << C.Text;
}

// The popup's "Classes" sub-menu with three classes, all checked.
class ScoreboardClassMenuTest : public ::testing::Test {
 protected:
  // The "Classes" item has to exist before FillClassesSubMenu puts the class items under it.
  // Afterwards "GTP" and "GT'S" are checked, having no entry in the board's section, and "LMP2" is
  // not.
  void SetUp() override {
    Menus.AddRoot("ppmMenu", {{.Name = "mnuExcludeOtherClasses", .Caption = "Exclude Other Classes", .Checkable = true},
                              {.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true},
                              {.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"}});
    TClassMenuContext C;
    C.Window = TClassMenuWindow::Scoreboard;
    C.FormName = "TimingWindow_1";
    C.Classes = {"GTP", "GT'S", "LMP2"};
    IniFile Settings;
    Settings.WriteBool("TimingWindow_1", "mnuLMP2", false);
    // No fallback to the main window's section.
    Settings.WriteBool("frmMain", "mnuGTP", false);
    // Points at a local that lives until SetUp returns, which covers the fill below.
    C.ClassMenus = &Settings;
    FillClassesSubMenu(Menus, C);
  }
  // Captions in menu order. "All" is not among the ClassItems, so checking everything yields just
  // the three classes.
  std::vector<std::string> CheckedClasses() const {
    std::vector<std::string> Out;
    for (TMenuItem I : ClassItems(Menus))
      if (Menus.Checked(I)) Out.push_back(Menus.Caption(I));
    return Out;
  }
  void CheckAll() {
    for (TMenuItem I : ClassItems(Menus)) Menus.SetChecked(I, true);
  }
  TMenuModel Menus;
};

TEST_F(ScoreboardClassMenuTest, ClassChecksComeFromTheBoardsOwnSection) {
  EXPECT_EQ(CheckedClasses(), (std::vector<std::string>{"GTP", "GT'S"}));
  // The excluded classes are the unchecked ones.
  EXPECT_EQ(ScoreboardExcludedClasses(Menus, false, "GTP"), (std::vector<std::string>{"LMP2"}));
}

// Each case starts with all classes checked. With the option on, a click on a class leaves that
// class alone, while a click on "All" or on the option itself clears every check. With it off, all
// three stay checked, even after a click on "LMP2".
TEST_F(ScoreboardClassMenuTest, ExcludeOtherClassesLeavesTheClickedClassAndNeverDropsTheTeamClass) {
  struct Case {
    const char* Clicked;
    bool Exclude;
    std::vector<std::string> Checked;
  } Cases[] = {
      {"mnuGTP", true, {"GTP"}},
      {"mnuExcludeOtherClasses", true, {}},
      {"mnuAllClasses", true, {}},
      {"mnuAllClasses", false, {"GTP", "GT'S", "LMP2"}},
      {"mnuLMP2", false, {"GTP", "GT'S", "LMP2"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Clicked);
    // Resets what the previous case left behind, so the order of the cases does not matter.
    CheckAll();
    ScoreboardClassClick(Menus, C.Clicked, true, 3, C.Exclude);
    EXPECT_EQ(CheckedClasses(), C.Checked);
  }
  // Every item unchecked with the option on: the team car's class stays on
  // the board, the others go.
  CheckAll();
  ScoreboardClassClick(Menus, "mnuAllClasses", true, 3, true);
  // Nothing is checked at this point, so the second argument alone decides: true spares the team's
  // "GT'S", false excludes all three.
  EXPECT_EQ(ScoreboardExcludedClasses(Menus, true, "GT'S"), (std::vector<std::string>{"GTP", "LMP2"}));
  EXPECT_EQ(ScoreboardExcludedClasses(Menus, false, "GT'S"), (std::vector<std::string>{"GTP", "GT'S", "LMP2"}));
  // None checked before a plain click: "All" checks them again.
  for (TMenuItem I : ClassItems(Menus)) Menus.SetChecked(I, false);
  // The result is three checked classes, not just the clicked "GTP".
  ScoreboardClassClick(Menus, "mnuGTP", true, 3, false);
  EXPECT_EQ(CheckedClasses().size(), 3u);
}

// An answer that is no integer gives std::nullopt, which keeps it apart from a real 0. Negative
// numbers come back as typed, so ReadTopRow itself sets no lower limit at zero.
TEST(ScoreboardTopRowTest, AnIntegerAnswerSetsTheTopRow) {
  EXPECT_EQ(ReadTopRow("5"), 5);
  EXPECT_EQ(ReadTopRow("0"), 0);
  EXPECT_EQ(ReadTopRow("-3"), -3);
  EXPECT_EQ(ReadTopRow("five"), std::nullopt);
  EXPECT_EQ(ReadTopRow(""), std::nullopt);
  EXPECT_EQ(TopRowCaption(5), "Top Row [5]");
}

}  // namespace
