// The running order in the real main window: "Running Order" (F9) is
// enabled and toggles the window made at start-up; "Dock to Results" puts
// it into the main window's top panel; the crossing refresh under a caution
// rebuilds it even while it is hidden; its settings go into the save. With
// a new user's settings and a generated race: the shaded rows, the looks
// that follow the car of a row, the title row under a freeze, a dragged row
// and the files the start-up writes.
#include "MainWindowFixture.h"
#include "PitWallFixture.h"

#include <QAction>
#include <QTest>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "tests/support/RecordedFeed.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/FreezeOrder.h"
#include "windows/pitwall/RunningOrderWindow.h"

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>

namespace {

// The crossings of the first timing line the model names in lap slot Lap,
// one a car, in the order the cars crossed it (as the line chart keeps them).
TLineCrossings CrossingsOfTheFirstLine(size_t Lap) {
  TLineCrossings Line;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.LapTimes.size() <= Lap) continue;
      for (const TCrossingInfo& X : C.LapTimes[Lap].Crossings) {
        if (Line.TimeLine.empty()) Line.TimeLine = X.TimeLine;
        if (X.TimeLine == Line.TimeLine && !X.Car.empty()) {
          Line.Crossings.push_back(X);
          break;
        }
      }
    }
  }
  std::sort(Line.Crossings.begin(), Line.Crossings.end(),
            [](const TCrossingInfo& A, const TCrossingInfo& B) { return A.ElapsedTime < B.ElapsedTime; });
  return Line;
}

class RunningOrderWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmRunningOrder* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmRunningOrder"));
    return L ? dynamic_cast<TfrmRunningOrder*>(L->Widget()) : nullptr;
  }
};

TEST_F(RunningOrderWiringTest, TheMenuItemTogglesTheWindow) {
  Seed("");
  Start({"-offline"});
  TfrmRunningOrder* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->isVisible()) << "made hidden at start-up";
  QAction* Item = Action("mnuRunningOrder");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuRunningOrder").empty());
  Item->trigger();
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->windowTitle(), "Running Order");
  // "Dock to Results": in the main window's top panel; unchecked, floating.
  W->Item("mnuDocktoResults")->trigger();
  ASSERT_FALSE(W->isWindow());
  EXPECT_EQ(W->parentWidget()->objectName(), "pnlTop");
  W->Item("mnuDocktoResults")->trigger();
  EXPECT_TRUE(W->isWindow());
  EXPECT_TRUE(W->isVisible());
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

TEST_F(RunningOrderWiringTest, TheCrossingRefreshUnderCautionRebuildsAHiddenWindow) {
  Seed("");
  Start({"-offline"});
  TfrmRunningOrder* W = Window();
  ASSERT_NE(W, nullptr);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const char* Nr : {"7", "12"}) {
      TCompetitorInfo C;
      C.Number = Nr;
      C.Status = "Active";
      C.Live.LastLineName = "SF";
      LiveCompetitors.push_back(C);
    }
    CombinedOrder = {TScoreboard(), {0, 0}, {1, 0}};
    LiveSession.TrackStatus = "G";
  }
  Main->Core().RefreshCrossingWindows();
  EXPECT_TRUE(W->Core().LiveOrder.empty()) << "hidden, green: left alone";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackStatus = "Y";
  }
  Main->Core().RefreshCrossingWindows();
  ASSERT_EQ(W->Core().LiveOrder.size(), 3u);
  EXPECT_EQ(W->Core().LiveOrder[1].Nr, "7");
  // The settings save writes its section.
  IniFile Ini;
  W->SaveSettings(Ini);
  EXPECT_TRUE(Ini.SectionExists("frmRunningOrder"));
}

// The line chart's freeze at a crossing: a second running order window,
// made on the first freeze, purple, without "Start Grid" and "BlendLine",
// shown with the field in the order the cars crossed the line.
TEST_F(RunningOrderWiringTest, AFreezeAtACrossingOpensTheFreezeOrderWindow) {
  Seed("");
  Start({"-offline"});
  IFreezeOrder* Freeze = Main->Host().Services().Find<IFreezeOrder>();
  ASSERT_NE(Freeze, nullptr);
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  const TLineCrossings Line = CrossingsOfTheFirstLine(3);
  ASSERT_GE(Line.Crossings.size(), 2u);
  ASSERT_TRUE(Freeze->FreezeAtCrossing(Line, Line.Crossings.back().ElapsedTime + 1000, 3, 0));
  auto* W = Main->findChild<TfrmRunningOrder*>("frmFreezeOrder");
  if (!W)
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (Top->objectName() == "frmFreezeOrder") W = dynamic_cast<TfrmRunningOrder*>(Top);
  ASSERT_NE(W, nullptr);
  EXPECT_NE(W, Window());
  EXPECT_TRUE(W->isVisible());
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_EQ(W->Core().WindowColor, 0x00800080u);
  EXPECT_FALSE(W->Checked("mnuStartGrid"));
  EXPECT_FALSE(W->Checked("mnuBlendLine"));
  EXPECT_EQ(W->windowTitle().left(9), "Freeze @ ");
  ASSERT_GE(W->Core().FrozenOrder.size(), 3u);
  EXPECT_EQ(W->Core().FrozenOrder[1].Nr, Line.Crossings[0].Car);
  // The next freeze reuses the window.
  ASSERT_TRUE(Freeze->FreezeAtCrossing(Line, Line.Crossings.back().ElapsedTime + 2000, 3, 0));
  int Windows = 0;
  for (QWidget* Top : QApplication::topLevelWidgets()) Windows += Top->objectName() == "frmFreezeOrder";
  EXPECT_EQ(Windows, 1);
  // Frozen at a crossing, its title row is silver; the live window's keeps
  // the title colour.
  QApplication::processEvents();
  const int Nr = [W] {
    for (int C = 0; C < W->sgdResults->ColCount(); ++C)
      if (W->sgdResults->Cell(C, 0) == "Nr") return C;
    return -1;
  }();
  ASSERT_GE(Nr, 0);
  EXPECT_EQ(CellColour(Painted(*W), *W, *W->sgdResults, Nr, 0), ScreenRgb(0x00C0C0C0));
}

class RunningOrderLooksTest : public TPitWallTest {
 protected:
  TfrmRunningOrder* Window() { return Registered<TfrmRunningOrder>("TfrmRunningOrder"); }
  int ColOf(TfrmRunningOrder& W, const std::string& Title) {
    for (int C = 0; C < W.sgdResults->ColCount(); ++C)
      if (W.sgdResults->Cell(C, 0) == Title) return C;
    return -1;
  }
  // The window shown floating from its menu item, in a generated race
  // running for a few laps.
  TfrmRunningOrder& ShownInRace(TRaceGenerator& Race) {
    Seed("");
    Start({"-offline"});
    Feed(Race, 400);
    TfrmRunningOrder* W = Window();
    EXPECT_NE(W, nullptr);
    Action("mnuRunningOrder")->trigger();
    W->resize(700, 800);
    QApplication::processEvents();
    return *W;
  }
};

// "Shaded  Rows" is on for a new user: every second row is the main
// window's colour 25 % darker, the others the main window's colour; no row
// is black.
TEST_F(RunningOrderLooksTest, ShadedRowsAreTheWindowColourDarkened) {
  TRaceGenerator Race(TRaceOptions{});
  TfrmRunningOrder& W = ShownInRace(Race);
  ASSERT_TRUE(W.Checked("mnuShadedRows"));
  ASSERT_GE(W.Core().LiveOrder.size(), 6u);
  const int Lap = ColOf(W, "Lap");
  ASSERT_GE(Lap, 0);
  const TColor Window = Main->Host().Settings().ApplicationColor;  // white for a new user
  const QImage Picture = Painted(W);
  int Checked[2] = {0, 0};
  for (size_t R = 1; R < W.Core().LiveOrder.size() && W.sgdResults->CellRect(Lap, int(R)).isValid(); ++R) {
    const TRunningOrderDetail& D = W.Core().LiveOrder[R];
    const QRgb Shown = CellColour(Picture, W, *W.sgdResults, Lap, int(R));
    EXPECT_NE(Shown & 0xFFFFFFu, 0u) << "row " << R << " is black";
    // Rows that a flag, a class lead or the team car colour are left out.
    if (D.ClassPosition == 1 || D.LineFlag == "Y" || D.PassAround) continue;
    const bool Shaded = (R - 1) % 2 == 1;
    EXPECT_EQ(Shown, ScreenRgb(Shaded ? DarkenColor(Window, 25) : Window)) << "row " << R << " car " << D.Nr;
    ++Checked[Shaded];
  }
  EXPECT_GT(Checked[0], 0);
  EXPECT_GT(Checked[1], 0);
}

// A refill that puts another car into a class leader's row: no cell of any
// row keeps the look of the car that was there, whether its text changed
// or not.
TEST_F(RunningOrderLooksTest, ARowTakesTheLookOfItsNewCar) {
  TRaceGenerator Race(TRaceOptions{});
  TfrmRunningOrder& W = ShownInRace(Race);
  const auto Leaders = [&W] {
    std::map<size_t, std::string> Out;
    for (size_t R = 1; R < W.Core().LiveOrder.size(); ++R)
      if (W.Core().LiveOrder[R].ClassPosition == 1) Out[R] = W.Core().LiveOrder[R].Nr;
    return Out;
  };
  const std::map<size_t, std::string> Before = Leaders();
  ASSERT_FALSE(Before.empty());
  EXPECT_TRUE(StaleCells(W, *W.sgdResults, int(W.Core().LiveOrder.size())).empty());
  // Until a class leader's row holds another car.
  ASSERT_TRUE(FeedUntil(Race, [&] {
    for (const auto& [Row, Nr] : Before)
      if (Row < W.Core().LiveOrder.size() && W.Core().LiveOrder[Row].Nr != Nr) return true;
    return false;
  }));
  const std::vector<std::string> Stale = StaleCells(W, *W.sgdResults, int(W.Core().LiveOrder.size()));
  EXPECT_TRUE(Stale.empty()) << Stale.size() << " stale cells, the first " << Stale.front();
}

// A row dragged by its number cell: the title row goes to "RunningOrder.ini"
// in the data folder when the window is hidden.
TEST_F(RunningOrderLooksTest, ADraggedRowKeepsTheTitleRowFile) {
  TRaceGenerator Race(TRaceOptions{});
  TfrmRunningOrder& W = ShownInRace(Race);
  const QRect From = W.sgdResults->CellRect(0, 2);
  const QRect To = W.sgdResults->CellRect(0, 4);
  ASSERT_FALSE(From.isEmpty());
  ASSERT_FALSE(To.isEmpty());
  EXPECT_FALSE(W.RowMoved);
  QTest::mousePress(W.sgdResults->Viewport(), Qt::LeftButton, {}, From.center());
  QTest::mouseRelease(W.sgdResults->Viewport(), Qt::LeftButton, {}, To.center());
  EXPECT_TRUE(W.RowMoved);
  Action("mnuRunningOrder")->trigger();
  ASSERT_FALSE(W.isVisible());
  std::ifstream In(PathOf("RunningOrder.ini"), std::ios::binary);
  ASSERT_TRUE(In) << "no RunningOrder.ini in the data folder";
  std::string First;
  std::getline(In, First);
  EXPECT_EQ(First, "#\r");
}

// The freeze order window's title row through its menu, with a title colour
// of the user's own (red) so that each colour tells its state: silver while
// frozen at a crossing, yellow while the frozen field is kept after "Clear
// Freeze", aqua with the blend line, and the user's title colour again
// once "Undo" dropped the frozen field. The live window keeps the user's.
// The crossings frozen at are those of one line on the race's fourth lap.
TEST_F(RunningOrderLooksTest, TheTitleRowFollowsTheFreezeAndTheBlendLine) {
  constexpr TColor kTitle = 255;
  Seed("[Colors]\nTitle=255\n");
  Start({"-offline"});
  IFreezeOrder* Freeze = Main->Host().Services().Find<IFreezeOrder>();
  ASSERT_NE(Freeze, nullptr);
  // A generated race through the program's own drain, a few laps in.
  TRaceGenerator Race(TRaceOptions{});
  Feed(Race, 500);
  const TLineCrossings Line = CrossingsOfTheFirstLine(3);
  ASSERT_GE(Line.Crossings.size(), 2u);
  ASSERT_TRUE(Freeze->FreezeAtCrossing(Line, Line.Crossings.back().ElapsedTime + 1000, 3, 0));
  TfrmRunningOrder* W = nullptr;
  for (QWidget* Top : QApplication::topLevelWidgets())
    if (Top->objectName() == "frmFreezeOrder") W = dynamic_cast<TfrmRunningOrder*>(Top);
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->isVisible());
  const auto TitleShown = [](TfrmRunningOrder& On) {
    int Nr = -1;
    for (int C = 0; C < On.sgdResults->ColCount() && Nr < 0; ++C)
      if (On.sgdResults->Cell(C, 0) == "Nr") Nr = C;
    EXPECT_GE(Nr, 0);
    return Nr < 0 ? QRgb(0) : CellColour(Painted(On), On, *On.sgdResults, Nr, 0);
  };
  EXPECT_EQ(TitleShown(*W), ScreenRgb(0x00C0C0C0)) << "frozen at a crossing";
  // "BlendLine" is hidden in the menu, so its check is set as a restored
  // setting sets it; its click does the rest.
  const auto BlendLine = [W](bool On) {
    W->Item("mnuBlendLine")->setChecked(On);
    W->MenuClick("mnuBlendLine");
  };
  struct TStep {
    const char* Name;
    std::function<void()> Do;
    TColor Title;
  };
  const TStep Steps[] = {
      {"Clear Freeze keeps the frozen field", [W] { W->MenuClick("mnuClearFreeze"); }, 65535},
      {"the blend line", [&] { BlendLine(true); }, 16776960},
      {"the blend line off", [&] { BlendLine(false); }, 65535},
      {"Undo drops the frozen field",
       [W] {
         W->MenuClick("mnuUndo");
         W->MenuClick("mnuRefresh");
       },
       kTitle},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Do();
    EXPECT_EQ(W->Checked("mnuBlendLine"), S.Title == 16776960);
    EXPECT_EQ(TitleShown(*W), ScreenRgb(S.Title));
  }
  TfrmRunningOrder* Live = Window();
  ASSERT_NE(Live, nullptr);
  Action("mnuRunningOrder")->trigger();
  ASSERT_TRUE(Live->isVisible());
  EXPECT_EQ(TitleShown(*Live), ScreenRgb(kTitle)) << "the live window";
}

// The start-up as the program makes it (the data folder unknown while the
// windows are made): the column-list files land in the data folder, nothing
// in the working folder.
TEST_F(RunningOrderLooksTest, TheStartUpWritesNothingIntoTheWorkingFolder) {
  const std::filesystem::path Work = PathOf("work");
  std::filesystem::create_directories(Work);
  const std::filesystem::path Before = std::filesystem::current_path();
  std::filesystem::current_path(Work);
  ::DataFolder.clear();
  Seed("");
  Start({"-offline"});
  QApplication::processEvents();
  CloseQuietly();
  Main.reset();
  std::filesystem::current_path(Before);
  std::vector<std::string> Left;
  for (const auto& E : std::filesystem::directory_iterator(Work)) Left.push_back(E.path().filename().string());
  EXPECT_TRUE(Left.empty()) << Left.front() << " in the working folder";
  EXPECT_TRUE(std::filesystem::exists(PathOf("RunningOrder.fields")));
  EXPECT_TRUE(std::filesystem::exists(PathOf("PitLaneMonitor.fields")));
}

}  // namespace
