// The best lap window in the real main window, offscreen: made by its module
// at start-up, toggled by "Best Laps", filled from a generated race, its
// title sorts, its double click onto a real time card, its commands through
// the scripted prompts and its option toggles.
#include "tests/app/window/MainWindowFixture.h"

#include <QTest>

#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/bestlaps/BestLapsWindow.h"
#include "windows/frame/host/LayoutWidget.h"

namespace {

class BestLapsWindowTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TF4& Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TF4"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TF4*>(L->Widget());
  }
  static void DecodeRace() {
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 8;
    O.PitEvery = 3;
    DecodeFeedText(RaceLogText(O), true);
  }
  static std::vector<std::string> Column(TF4& W, int Col) {
    std::vector<std::string> Out;
    for (int R = 1; R < W.sgdResults->RowCount(); ++R) Out.push_back(W.sgdResults->Cell(Col, R));
    return Out;
  }
  static int TitleColumn(TF4& W, const std::string& Title) {
    for (int C = 0; C < W.sgdResults->ColCount(); ++C)
      if (W.sgdResults->Cell(C, 0) == Title) return C;
    return -1;
  }
  // A double click on a cell, as the mouse gives it.
  static void DoubleClick(TF4& W, int Col, int Row) {
    const QRect R = W.sgdResults->CellRect(Col, Row);
    ASSERT_FALSE(R.isEmpty());
    QTest::mouseDClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  }
};

TEST_F(BestLapsWindowTest, BestLapsTogglesTheWindowWhichShowsEveryCarsBestLap) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  EXPECT_EQ(W.objectName(), "F4");
  EXPECT_FALSE(W.isVisible());
  QAction* Toggle = Action("mnuFastestLaps");
  ASSERT_NE(Toggle, nullptr);
  ASSERT_TRUE(Toggle->isEnabled());
  Toggle->trigger();
  ASSERT_TRUE(W.isVisible());
  // A new user selects no car for graphs: the rebuild turned "Show All
  // Cars" on and shows all eight.
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_EQ(W.sgdResults->RowCount(), 9);
  EXPECT_EQ(W.sgdResults->Cell(5, 0), "BestTime");
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F4 - Best Lap Analysis", 0), 0u);
  EXPECT_FALSE(W.Menus().Visible(W.Menus().Find("mnuExcludeP2PLaps")));
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

TEST_F(BestLapsWindowTest, TitleDoubleClicksSortAndARowOpensItsTimeCard) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  Show(W, 1200, 500);
  const int Driver = TitleColumn(W, "Driver");
  ASSERT_EQ(Driver, 4);
  std::vector<std::string> Names = Column(W, Driver);
  std::vector<std::string> Up = Names, Down = Names;
  std::sort(Up.begin(), Up.end());
  std::sort(Down.rbegin(), Down.rend());
  // Column 0 does nothing; "Driver" sorts ascending, then descending.
  const std::vector<std::string> Before = Column(W, 2);
  W.sgdResults->SetFixedCols(5);
  DoubleClick(W, 1, 0);
  W.sgdResults->SetFixedCols(5);
  W.sgdResultsMouseUp(0, 0);
  W.sgdResultsDblClick();
  EXPECT_EQ(Column(W, 2).size(), Before.size());
  W.sgdResultsMouseUp(Driver, 0);
  W.sgdResultsDblClick();
  EXPECT_EQ(Column(W, Driver), Up);
  W.sgdResultsMouseUp(Driver, 0);
  W.sgdResultsDblClick();
  EXPECT_EQ(Column(W, Driver), Down);
  // A double click on a row opens the car's time card.
  const size_t Cards = Main->Windows().Registry.List(TWindowList::TimeCards).size();
  W.sgdResults->SetFixedCols(5);
  DoubleClick(W, 5, 1);
  EXPECT_EQ(Main->Windows().Registry.List(TWindowList::TimeCards).size(), Cards + 1);
}

TEST_F(BestLapsWindowTest, InvalidateFastLapAsksThenRebuildsThenTellsTheChange) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  const std::string Car = Trim(W.sgdResults->Cell(2, 1));
  int32_t Lap = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Lap = LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))].FastLap;
  }
  // Abort changes nothing.
  W.sgdResultsMouseUp(3, 1);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Abort));
  W.MenuClick("mnuInvalidateFastLap");
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Invalidate Lap #" + std::to_string(Lap) + " for Car #" + Car + "?");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))].FastLap, Lap);
  }
  const int Before = W.Rebuilds();
  Prompts.Clear();
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  W.MenuClick("mnuInvalidateFastLap");
  EXPECT_EQ(W.Rebuilds(), Before + 1);
  int32_t Now = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Now = LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))].FastLap;
  }
  EXPECT_NE(Now, Lap);
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0], "Refresh displays for updated Fast Lap for Car #" + Car + ". Changed from " +
                                       std::to_string(Lap) + " to " + std::to_string(Now) + ".");
  // The reset gives the lap back, without a message.
  Prompts.Clear();
  W.MenuClick("mnuResetInvalidatedLaps");
  EXPECT_TRUE(Prompts.Messages().empty());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))].FastLap, Lap);
}

TEST_F(BestLapsWindowTest, OptionTogglesRebuildAndDriverRatingsShowOnlyByDrivers) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  QAction* Drivers = W.Menus().Action(W.Menus().Find("mnuShowByDrivers"));
  ASSERT_NE(Drivers, nullptr);
  W.ppmMenuPopup();
  EXPECT_FALSE(W.Menus().Visible(W.Menus().Find("mnuRatings")));
  Drivers->trigger();
  W.ppmMenuPopup();
  EXPECT_TRUE(W.Menus().Visible(W.Menus().Find("mnuRatings")));
  EXPECT_EQ(W.sgdResults->RowCount(), 17);
  EXPECT_EQ(W.sgdResults->Cell(W.sgdResults->ColCount() - 1, 0), "Rating");
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F4 - Driver Best Lap Analysis", 0), 0u);
  // "Exclude Other Classes" by drivers: three rebuilds.
  const int Before = W.Rebuilds();
  W.Menus().Action(W.Menus().Find("mnuExcludeOtherClasses"))->trigger();
  EXPECT_EQ(W.Rebuilds(), Before + 3);
  EXPECT_TRUE(W.Checked("mnuShowByDrivers"));
}

}  // namespace
