// The trap speed window in the real main window, offscreen: made by its
// module at start-up, toggled by "Trap Speeds", filled from a generated race
// whose track has a speed trap, its title sorts, its row double click onto a
// real time card, its CSV file, the session clear, and its refresh after a
// failing split analysis refresh.
#include "tests/windows/splits/SplitsFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <fstream>
#include <functional>
#include <mutex>

#include "common/DataFolder.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tests/windows/splits/TrapRace.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/splits/SplitAnalysisWindow.h"
#include "windows/splits/TrapSpeedsWindow.h"

namespace {

// The race with a quarter-mile trap "SP1" over the second section's lines.
std::string TrapWindowRaceText() {
  TRaceOptions O;
  O.Laps = 8;
  O.Cars = 8;
  O.PitEvery = 3;
  return TrapRaceText(O);
}

class TrapWindowTest : public TSplitWindowsTest {
 protected:
  TF2& Trap() { return Window<TF2>("TF2"); }
  static void DecodeRace() {
    OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
    DecodeFeedText(TrapWindowRaceText(), true);
  }
  static std::vector<std::string> Column(TF2& W, int Col) {
    std::vector<std::string> Out;
    for (int R = 1; R < W.sgdResults->RowCount(); ++R) Out.push_back(W.sgdResults->Cell(Col, R));
    return Out;
  }
  static void DoubleClick(TF2& W, int Col, int Row) {
    const QRect R = W.sgdResults->CellRect(Col, Row);
    ASSERT_FALSE(R.isEmpty());
    QTest::mouseDClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  }
  static void Click(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
};

TEST_F(TrapWindowTest, TrapSpeedsTogglesTheWindowWhichRanksEveryCar) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF2& W = Trap();
  EXPECT_EQ(W.objectName(), "F2");
  EXPECT_EQ(W.sgdResults->objectName(), "sgdResults");
  EXPECT_EQ(W.windowTitle().toStdString(), "F2 - TrapSpeeds");
  EXPECT_FALSE(W.isVisible());
  QAction* Toggle = Action("mnuTrapSpeeds");
  ASSERT_NE(Toggle, nullptr);
  ASSERT_TRUE(Toggle->isEnabled());
  Toggle->trigger();
  ASSERT_TRUE(W.isVisible());
  EXPECT_TRUE(W.Checked("mnuShowAll")) << "no car is selected for a new user";
  EXPECT_EQ(W.sgdResults->RowCount(), 9);
  EXPECT_EQ(W.sgdResults->Cell(1, 0), "P");
  EXPECT_EQ(W.sgdResults->Cell(5, 0), "Best Time");
  EXPECT_EQ(W.sgdResults->Cell(6, 0), "SP1") << "one trap: no top speed column";
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F2 - Trap Speeds", 0), 0u);
  std::vector<std::string> Ranks = Column(W, 8);
  std::sort(Ranks.begin(), Ranks.end());
  EXPECT_EQ(Ranks, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  // The columns the options leave out have no width.
  for (int C = 9; C <= 11; ++C) EXPECT_EQ(W.sgdResults->ColWidth(C), 0) << W.sgdResults->Cell(C, 0);

  // "Sort By Top Speed" adds its column and orders by it, highest first.
  Click(W, "mnuSortByTime");
  EXPECT_EQ(W.sgdResults->Cell(6, 0), "TopSpeed");
  std::vector<double> Top;
  for (const std::string& S : Column(W, 6)) Top.push_back(std::stod(S));
  EXPECT_TRUE(std::is_sorted(Top.rbegin(), Top.rend()));
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

TEST_F(TrapWindowTest, TitleDoubleClicksSortAndARowOpensItsTimeCard) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF2& W = Trap();
  Action("mnuTrapSpeeds")->trigger();
  Show(W, 1200, 500);
  DoubleClick(W, 1, 0);  // "P": rank descending
  std::vector<int> Desc;
  for (const std::string& R : Column(W, 1)) Desc.push_back(std::stoi(R));
  EXPECT_TRUE(std::is_sorted(Desc.rbegin(), Desc.rend()));
  EXPECT_EQ(W.Core.Sort.SortField, "Rank DESC");
  DoubleClick(W, 8, 0);  // the trap's "R": by its time
  EXPECT_EQ(W.Core.Sort.SortField, "SP1");
  std::vector<int> Trap;
  for (const std::string& R : Column(W, 8)) Trap.push_back(std::stoi(R));
  EXPECT_TRUE(std::is_sorted(Trap.begin(), Trap.end()));
  const size_t Cards = Main->Windows().Registry.List(TWindowList::TimeCards).size();
  DoubleClick(W, 5, 1);
  EXPECT_EQ(Main->Windows().Registry.List(TWindowList::TimeCards).size(), Cards + 1);
}

// The CSV file: every line begins with the hidden row number (empty in the
// title line); the columns of width 0 are left out.
TEST_F(TrapWindowTest, SaveCsvLeavesOutTheHiddenColumns) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF2& W = Trap();
  Action("mnuTrapSpeeds")->trigger();
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("traps.csv")));
  W.MenuClick("mnuSaveCSV");
  std::ifstream In(PathOf("traps.csv"));
  std::string Title, Row;
  ASSERT_TRUE(std::getline(In, Title));
  ASSERT_TRUE(std::getline(In, Row));
  EXPECT_EQ(Title.rfind(",P,Nr,", 0), 0u) << Title;
  EXPECT_EQ(Title.find("Lap"), std::string::npos) << Title;
  EXPECT_EQ(Title.find("TOD"), std::string::npos) << Title;
  // The row number, then the position.
  const std::string Idx = Row.substr(0, Row.find(','));
  EXPECT_FALSE(Idx.empty()) << Row;
  EXPECT_TRUE(std::all_of(Idx.begin(), Idx.end(), [](char C) { return C >= '0' && C <= '9'; })) << Row;
  EXPECT_EQ(Row.substr(Idx.size(), 3), ",1,") << Row;
}

// The session clear drops the table; the next refresh makes a new one.
// A split analysis refresh that fails shows in the main caption and the
// trap speeds still refresh after it.
TEST_F(TrapWindowTest, TheClearDropsTheTableAndAFailingSplitRefreshLetsTheTrapsRefresh) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF2& W = Trap();
  Action("mnuTrapSpeeds")->trigger();
  ASSERT_NE(W.Core.ResultsTable(), nullptr);
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  EXPECT_EQ(W.Core.ResultsTable(), nullptr);
  DecodeRace();
  W.Rebuild(false);
  ASSERT_NE(W.Core.ResultsTable(), nullptr);
  EXPECT_TRUE(W.Core.ResultsTable()->HasField("SP1"));

  TF1& F1 = Window<TF1>("TF1");
  Action("mnuFastestSplits")->trigger();
  ASSERT_TRUE(F1.isVisible());
  Click(F1, "mnuUseDatabase");
  // A damaged database: its section log is gone.
  DbQuery(SessionDatabase, "DROP TABLE SectionLog").ExecSQL();
  W.sgdResults->SetCell(2, 1, "");
  Main->Core().RefreshSplitWindows();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !F1.DatabaseReading(); }));
  EXPECT_EQ(Main->windowTitle().toStdString().rfind("Error: Update F1", 0), 0u) << Main->windowTitle().toStdString();
  EXPECT_FALSE(W.sgdResults->Cell(2, 1).empty()) << "the trap speeds refreshed";
}

}  // namespace

namespace {

// The titles of a window's grid.
std::vector<std::string> Titles(const TStringGrid& G) {
  std::vector<std::string> Out;
  for (int C = 0; C < G.ColCount(); ++C) Out.push_back(G.Cell(C, 0));
  return Out;
}
bool Holds(const std::vector<std::string>& Titles, const std::string& Title) {
  return std::find(Titles.begin(), Titles.end(), Title) != Titles.end();
}

// F1 and F2 open, with their tables made for the start-up track, before the
// feed defines its own: the next display update after each track record
// shows the new track's sections and traps, without an F5. A later track
// record whose trap has another name replaces the first.
TEST_F(TrapWindowTest, ATrackDefinedAfterTheWindowsOpenedShowsAtTheNextDisplayUpdate) {
  Seed("");
  Start({"-offline"});
  TF1& F1 = Window<TF1>("TF1");
  TF2& F2 = Trap();
  Action("mnuFastestSplits")->trigger();
  Action("mnuTrapSpeeds")->trigger();
  ASSERT_TRUE(F1.isVisible() && F2.isVisible());
  Main->Cycle().UpdateDisplays();
  QApplication::processEvents();
  ASSERT_FALSE(Holds(Titles(*F2.sgdResults), "SP1"));

  TRaceOptions O;
  O.Laps = 4;
  O.Cars = 8;
  TRaceGenerator Race(O);
  std::string Track;
  const auto Run = [&](int Seconds, const std::function<std::string(const std::string&)>& Edit) {
    for (int S = 0; S < Seconds && !Race.Finished(); ++S) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) {
          const std::string Line = Edit(L);
          if (Line.rfind("$T,", 0) == 0) Track = Line;
          FeedBuffer += Line + "\r\n";
        }
      }
      Main->Core().ProcessInString();
      Main->Cycle().UpdateDisplays();
      QApplication::processEvents();
    }
  };
  Run(150, WithSpeedTrap);
  ASSERT_FALSE(Track.empty());
  std::vector<std::string> T2 = Titles(*F2.sgdResults), T1 = Titles(*F1.sgdResults);
  EXPECT_TRUE(Holds(T2, "SP1")) << "F2 shows no trap column";
  for (const char* Section : {"S01", "S02", "S03"}) EXPECT_TRUE(Holds(T1, Section)) << Section;
  bool Ranked = false;
  for (int R = 1; R < F2.sgdResults->RowCount(); ++R) Ranked = Ranked || F2.sgdResults->Cell(8, R) == "1";
  EXPECT_TRUE(Ranked) << "no car holds rank 1 of the trap";

  // The timing system sends its track again, the trap renamed.
  std::string Renamed = Track;
  Renamed.replace(Renamed.find("\"SP1\""), 5, "\"SP2\"");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer += Renamed + "\r\n";
  }
  Run(120, WithSpeedTrap);
  T2 = Titles(*F2.sgdResults);
  EXPECT_TRUE(Holds(T2, "SP2"));
  EXPECT_FALSE(Holds(T2, "SP1"));
}

}  // namespace

namespace {

// A field whose classes have long names: every text F2 shows fits its cell.
TEST_F(TrapWindowTest, EveryCellHoldsItsText) {
  Seed("");
  Start({"-offline"});
  OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
  std::string Text = TrapWindowRaceText();
  for (const auto& [From, To] : {std::pair{"$C,1,\"P\"", "$C,1,\"Prototype Am\""},
                                 std::pair{"$C,2,\"GT\"", "$C,2,\"Grand Touring Pro\""}})
    for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + 1))
      Text.replace(At, std::string(From).size(), To);
  DecodeFeedText(Text, true);
  TF2& W = Trap();
  Action("mnuTrapSpeeds")->trigger();
  ASSERT_TRUE(W.isVisible());
  TStringGrid& G = *W.sgdResults;
  const QFontMetrics M(G.font());
  bool Long = false;
  for (int R = 1; R < G.RowCount(); ++R) Long = Long || G.Cell(3, R) == "Prototype Am";
  ASSERT_TRUE(Long) << "the class names of the feed";
  for (int C = 1; C < G.ColCount(); ++C) {
    if (G.ColWidth(C) <= 0) continue;
    for (int R = 1; R < G.RowCount(); ++R)
      EXPECT_LE(M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))) + 4, G.ColWidth(C))
          << "\"" << G.Cell(C, R) << "\" in column " << G.Cell(C, 0);
  }
}

}  // namespace
