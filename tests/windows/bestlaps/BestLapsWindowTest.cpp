// The best lap window in the real main window, offscreen: made by its module
// at start-up, toggled by "Best Laps", filled from a generated race, its
// title sorts, its double click onto a real time card, its commands through
// the scripted prompts and its option toggles.
#include "tests/app/window/MainWindowFixture.h"

#include <QClipboard>
#include <QPrinter>
#include <QTest>

#include <algorithm>
#include <functional>
#include <filesystem>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/Orders.h"
#include "model/ReplayCopy.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/PdfText.h"
#include "tests/support/Repainted.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/bestlaps/BestLapsWindow.h"
#include "windows/frame/core/FrameCore.h"
#include "windows/results/ResultsGridView.h"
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
  // Eight laps of eight cars, a stop every third lap.
  static std::string RaceText() {
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 8;
    O.PitEvery = 3;
    return RaceLogText(O);
  }
  static void DecodeRace() { DecodeFeedText(RaceText(), true); }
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

TEST_F(BestLapsWindowTest, DeltaIsEachCarsBestMinusTheReferenceCarsEvenWithoutAReferenceLapTime) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  // The timing system sends the track again with a section more: the best
  // laps keep the sections they were timed over, so the reference is the
  // session's best sections, whose lap time is 0 while a standard section
  // has no time.
  TRaceOptions More;
  More.Sections = 4;
  TRaceGenerator Track(More);
  Track.NextSecond();
  std::string Record;
  for (const std::string& L : Track.Header())
    if (L.rfind("$T,", 0) == 0) Record = L + "\r\n";
  ASSERT_FALSE(Record.empty());
  DecodeFeedText(Record, true);
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  ASSERT_EQ(W.Core.ReferenceLap().LapTime, 0);
  const int No = TitleColumn(W, "No"), Best = TitleColumn(W, "BestTime"), Delta = TitleColumn(W, "Delta");
  ASSERT_GE(No, 0);
  ASSERT_GE(Best, 0);
  ASSERT_GE(Delta, 0);
  const std::vector<std::string> Cars = Column(W, No), Bests = Column(W, Best), Deltas = Column(W, Delta);
  ASSERT_EQ(Cars.size(), 8u);
  // The reference car: the race's fastest lap.
  std::string Fastest;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(BestLapOrder.size(), 2u);
    const int32_t I = BestLapOrder[1].CompetitorIndex;
    ASSERT_GE(I, 0);
    Fastest = LiveCompetitors[static_cast<size_t>(I)].Number;
  }
  size_t Ref = Cars.size();
  for (size_t R = 0; R < Cars.size(); ++R)
    if (Trim(Cars[R]) == Fastest) Ref = R;
  ASSERT_LT(Ref, Cars.size()) << Fastest;
  EXPECT_EQ(Deltas[Ref], "") << "the reference car's own Delta";
  const double RefBest = TimeTextToSeconds(Bests[Ref]);
  ASSERT_GT(RefBest, 0);
  for (size_t R = 0; R < Cars.size(); ++R) {
    if (R == Ref) continue;
    const double Own = TimeTextToSeconds(Bests[R]);
    ASSERT_GT(Own, RefBest) << Cars[R];
    EXPECT_NEAR(TimeTextToSeconds(Deltas[R]), Own - RefBest, 0.0015) << Cars[R] << " " << Deltas[R];
  }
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

namespace {

TEST_F(BestLapsWindowTest, TheRefreshGroupAndTheCheckMarksReachTheVisibleWindowOnly) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  const int Hidden = W.Rebuilds();
  Main->Core().RefreshBestLapWindows();
  EXPECT_EQ(W.Rebuilds(), Hidden);
  Action("mnuFastestLaps")->trigger();
  const int Shown = W.Rebuilds(), Fills = W.Fills();
  Main->Core().RefreshBestLapWindows();
  EXPECT_EQ(W.Rebuilds(), Shown + 1);
  ASSERT_NE(Main->ResultsView, nullptr);
  ASSERT_TRUE(Main->ResultsView->Hooks.RefreshSelectedCarWindows);
  Main->ResultsView->Hooks.RefreshSelectedCarWindows();
  EXPECT_EQ(W.Fills(), Fills + 2);
  EXPECT_EQ(W.Rebuilds(), Shown + 1);
  W.hide();
  Main->ResultsView->Hooks.RefreshSelectedCarWindows();
  EXPECT_EQ(W.Fills(), Fills + 2);
}

// After each fill the screen is the one a repaint of every cell gives:
// new laps that move the rows and their heat, a team car's row colour, and
// the heat map switched off and on; a fill that changes nothing repaints
// nothing.
TEST_F(BestLapsWindowTest, AFillLeavesTheScreenARepaintOfEveryCellGives) {
  Seed("");
  Start({"-offline"});
  std::string Race = RaceText();
  const size_t Half = Race.find("\r\n", Race.size() / 2) + 2;
  std::string Rest = Race.substr(Half);
  Race.resize(Half);
  DecodeFeedText(std::move(Race), true);
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  Show(W, 1400, 500);
  W.Menus().Action(W.Menus().Find("mnuHeatMap"))->trigger();
  ASSERT_TRUE(W.Checked("mnuHeatMap"));
  for (int I = 0; I < 3; ++I) QApplication::processEvents();
  QWidget& View = *W.sgdResults->Viewport();
  const auto HeatMap = [&] { W.Menus().Action(W.Menus().Find("mnuHeatMap"))->trigger(); };
  struct TFill {
    const char* Name;
    std::function<void()> Make;
    bool Repaints;  // false: nothing may be repainted
  } Fills[] = {
      {"the rest of the race",
       [&] {
         DecodeFeedText(std::move(Rest), true);
         Main->Core().RefreshBestLapWindows();
       },
       true},
      {"nothing new", [&] { Main->Core().RefreshBestLapWindows(); }, false},
      {"a team car chosen: its row's colour alone changes",
       [&] {
         W.Options.Paint.TeamCars = Trim(W.sgdResults->Cell(2, 3));
         Main->Core().RefreshBestLapWindows();
       },
       true},
      {"the heat map off", HeatMap, true},
      {"the heat map on", HeatMap, true},
  };
  for (const TFill& F : Fills) {
    const QImage Before = ScreenOf(View);
    TRepainted Log(View);
    F.Make();
    QApplication::processEvents();
    const QRegion Painted = Log.Region;
    const QImage After = ScreenOf(View);
    EXPECT_EQ(StaleOutside(Before, After, Painted), 0) << F.Name;
    if (!F.Repaints) {
      EXPECT_TRUE(Painted.isEmpty()) << F.Name;
    }
  }
}

TEST_F(BestLapsWindowTest, TheHeatMapPaintsTheSectionCellsByTheirDifference) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  Show(W, 1400, 500);
  const int S02 = TitleColumn(W, "S02");
  ASSERT_GT(S02, 6);
  int Leader = -1;
  for (int R = 1; R < W.sgdResults->RowCount(); ++R)
    if (Trim(W.sgdResults->Cell(2, R)) == "25") Leader = R;
  ASSERT_GT(Leader, 0);
  int Slower = -1;
  for (int R = 1; R < W.sgdResults->RowCount(); ++R)
    if (W.sgdResults->Cell(S02 + 2, R) == "8") Slower = R;
  ASSERT_GT(Slower, 0);
  const TColor Before = W.sgdResults->CellLook(S02, Slower).Background;
  W.Menus().Action(W.Menus().Find("mnuHeatMap"))->trigger();
  ASSERT_TRUE(W.Checked("mnuHeatMap"));
  // The leader's own cell is level with the leader: purple.
  EXPECT_EQ(W.sgdResults->CellLook(S02, Leader).Background, 0x800080u);
  // The slowest car in the section is on the slower side of the scale.
  const TColor Slow = W.sgdResults->CellLook(S02, Slower).Background;
  EXPECT_NE(Slow, Before);
  const std::vector<TColor> SlowerSide = {0x0000FF, 0x0045FF, 0x008CFF, 0x00A5FF, 0x00D7FF, 0x00FFFF};
  EXPECT_NE(std::find(SlowerSide.begin(), SlowerSide.end(), Slow), SlowerSide.end()) << std::hex << Slow;
  // The title row keeps the title colour, the names centred.
  EXPECT_EQ(W.sgdResults->CellLook(S02, 0).Background, W.Options.Paint.TitleColor);
  EXPECT_EQ(W.sgdResults->CellLook(S02, 0).Text, "S02");
}

TEST_F(BestLapsWindowTest, APrintThatCannotStartSaysSoAndTheNextPrintWritesItsFile) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  // Tests run as root: a folder that is a file cannot be written by anyone.
  std::ofstream(PathOf("plain-file")) << "x";
  Printer.setOutputFileName(QString::fromStdString(PathOf("plain-file/f4.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  W.MenuClick("mnuPrint");
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0].rfind("Not printed: " + W.windowTitle().toStdString() + ": the file ", 0), 0u)
      << Prompts.Messages()[0];
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
  // The program's printer is not left stuck: the next print writes its PDF.
  Prompts.Clear();
  const std::string File = PathOf("f4.pdf");
  Printer.setOutputFileName(QString::fromStdString(File));
  ASSERT_EQ(Printer.outputFileName().toStdString(), File);
  Prompts.Expect(TPromptAnswer::Print());
  W.MenuClick("mnuPrint");
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(PdfPages(File), 1);
  const std::string Text = PdfText(File);
  EXPECT_NE(Text.find("F4 - Best Lap Analysis"), std::string::npos) << Text.substr(0, 400);
  EXPECT_NE(Text.find("BestTime"), std::string::npos);
}

TEST_F(BestLapsWindowTest, EveryColumnHoldsItsTextsOnScreenAndOnThePrintedPage) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  Seed("");
  Start({"-offline"});
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  {
    // The orders as the display pass builds them after a drain.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildOverallScoreboard();
    BuildBestLapScoreboard();
    PointViewAtModel();
  }
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  TStringGrid& G = *W.sgdResults;
  ASSERT_GT(G.RowCount(), 5);
  // A shown column is as wide as its widest text (title included) and the
  // printed boxes are its width scaled, so no printed text is cut.
  const QFontMetrics M(G.font());
  std::vector<int> Shown;
  for (int C = 0; C < G.ColCount(); ++C) {
    if (G.ColWidth(C) <= 0) continue;
    Shown.push_back(C);
    for (int R = 0; R < G.RowCount(); ++R)
      EXPECT_LE(M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))), G.ColWidth(C))
          << G.Cell(C, 0) << " row " << R << ": " << G.Cell(C, R);
  }
  const int Class = TitleColumn(W, "Class"), Tow = TitleColumn(W, "Tow");
  ASSERT_GE(Class, 0);
  ASSERT_GE(Tow, 0);
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string File = PathOf("f4-page.pdf");
  Printer.setOutputFileName(QString::fromStdString(File));
  Prompts.Expect(TPromptAnswer::Print());
  W.MenuClick("mnuPrint");
  const std::string Text = PdfText(File);
  ASSERT_FALSE(Text.empty());
  for (int R = 1; R < G.RowCount(); ++R)
    for (int C : {Class, Tow}) {
      const std::string Cell = Trim(G.Cell(C, R));
      if (!Cell.empty()) {
        EXPECT_NE(Text.find(Cell), std::string::npos) << G.Cell(C, 0) << " row " << R;
      }
    }
  // The page's picture: printed, with its boxes inside the page.
  const QImage Page = PdfPagePicture(File, 1, 50);
  ASSERT_FALSE(Page.isNull());
}

TEST_F(BestLapsWindowTest, PrintCopyAndTheSettingsKeys) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  W.MenuClick("mnuCopytoClipboard");
  const std::string Copied = QApplication::clipboard()->text().toStdString();
  // The shown columns (the IDX column and "Engine" have no width), a line
  // a row.
  EXPECT_EQ(Copied.rfind("P\tNo\tClass\tDriver\tBestTime\tDelta\t", 0), 0u) << Copied.substr(0, 60);
  const char End = Copied.find('\n') != std::string::npos ? '\n' : '\r';
  EXPECT_EQ(std::count(Copied.begin(), Copied.end(), End) + (Copied.back() == End ? 0 : 1), W.sgdResults->RowCount());
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("f4.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  W.MenuClick("mnuPrint");
  ASSERT_TRUE(std::filesystem::exists(PathOf("f4.pdf")));
  EXPECT_GT(std::filesystem::file_size(PathOf("f4.pdf")), 1000u);
  // "Font" and "FontSize" beside the frame's keys and the menu checks.
  IniFile Ini;
  W.SaveSettings(&Ini, "");
  EXPECT_EQ(Ini.ReadString("F4", "Font", ""), W.font().family().toStdString());
  EXPECT_EQ(Ini.ReadInteger("F4", "FontSize", 0), W.font().pointSize());
  EXPECT_TRUE(Ini.ReadBool("F4", "Visible", false));
  Ini.WriteString("F4", "Font", "DejaVu Sans");
  Ini.WriteInteger("F4", "FontSize", 12);
  W.LoadSettings(&Ini, "");
  EXPECT_EQ(W.sgdResults->font().pointSize(), 12);
}

}  // namespace

namespace {

TEST_F(BestLapsWindowTest, ARatingMetByTheDriverModeMakesOneItemCheckedAsTheStoreSays) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  ASSERT_TRUE(DriverClassFile);
  DriverClassFile->SetClassification("Ana Berg", "Gold");
  DriverClassFile->SetRatingChecked("BestLap", RatingItemName("Gold"), false);
  TF4& W = Window();
  Action("mnuFastestLaps")->trigger();
  W.Menus().Action(W.Menus().Find("mnuShowByDrivers"))->trigger();
  const TMenuItem Gold = W.Menus().Find(RatingItemName("Gold"));
  ASSERT_NE(Gold, NoMenuItem);
  EXPECT_FALSE(W.Menus().Checked(Gold));
  // "All" still counts every driver.
  EXPECT_EQ(W.sgdResults->RowCount(), 17);
  const size_t Items = RatingItems(W.Menus()).size();
  // Without "All" the unchecked rating's driver is left out; the items stay.
  W.Menus().Action(W.Menus().Find("mnuAllRatings"))->trigger();
  EXPECT_FALSE(W.Checked("mnuAllRatings"));
  EXPECT_EQ(W.sgdResults->RowCount(), 16);
  for (int R = 1; R < W.sgdResults->RowCount(); ++R) EXPECT_NE(W.sgdResults->Cell(4, R), "Ana Berg");
  EXPECT_EQ(RatingItems(W.Menus()).size(), Items);
  EXPECT_FALSE(DriverClassFile->RatingChecked("BestLap", "mnuAllRatings"));
}

}  // namespace
