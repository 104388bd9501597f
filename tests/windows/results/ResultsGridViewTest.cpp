// The results grid widget offscreen: the refresh fills the real grid, the
// delegate paints the looks, and mouse presses, keys, the wheel and the car
// commands act on the model and the settings files.

#include "windows/results/ResultsGridView.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <QPrinter>

#include "windows/results/core/ResultText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/ColorSettings.h"
#include "model/LiveModel.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/WidgetFixture.h"

namespace {

// Builds the results grid inside a parent widget, fills the live model with twelve cars and then
// works the grid as a user does, with clicks, keys, the wheel and scripted prompt answers.
// RefreshResults carries the model into the cells, so tests call it before they click or read a
// row. Clicks go the other way and change the competitors, the team list or the settings files.
// Car N has rank N, so after a refresh it stands in row N and at LiveCompetitors[N - 1]; the row
// numbers in the tests rely on this.
class ResultsGridViewTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    // The view's session is a copy, so it is taken after the live one has its values.
    ViewSession = LiveSession;
    for (TArrayOfScoreboard* O : {&PositionOrder, &BestLapOrder, &NonTowOrder, &PitOrder}) O->assign(1, {});
    DefaultCarColor = 0x00008000;
    Parent = std::make_unique<QWidget>();
    View = BuildResultsGrid(Parent.get(), Prompts);
    // The view gets a pointer to the fixture's string, so shift clicks change TeamCars directly.
    View->TeamCars = &TeamCars;
    TColumnLayout L;
    for (const char* T : {"CK", "P", "Nr", "Name", "Laps", "Status"}) L.Columns.push_back({T, 70});
    // Columns count from 0, so "Nr" as the third title is column 2.
    L.NrCol = 2;
    View->SetLayout(L);
    for (int I = 1; I <= 12; ++I) AddCar(std::to_string(I), I);
    Show(*Parent);
  }
  // The widgets go before the model they show. Parent also has to go here and not with the
  // fixture's members: those are destroyed in reverse order, so TeamCars would go while the view
  // still points to it.
  void TearDown() override {
    Parent.reset();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  static void AddCar(const std::string& Number, int32_t Rank) {
    TCompetitorInfo C{};
    C.Number = C.CarNumber = Number;
    C.Rank = Rank;
    C.Status = "Active";
    C.CarColor = DefaultCarColor;
    C.ClassIndex = -1;
    LiveCompetitors.push_back(C);
    // The entry is the index of the car just added, so the car has to be pushed first.
    PositionOrder.push_back({int32_t(LiveCompetitors.size()) - 1, 0});
  }
  TStringGrid& Grid() { return View->Grid(); }
  QPoint CellCentre(int Col, int Row) { return Grid().CellRect(Col, Row).center(); }
  void Press(int Col, int Row, Qt::KeyboardModifiers M = Qt::NoModifier) {
    // The event goes to the viewport at a point taken from CellRect, so the cell has to be in view
    // for the click to meet it.
    QTest::mousePress(Grid().Viewport(), Qt::LeftButton, M, CellCentre(Col, Row));
    QTest::mouseRelease(Grid().Viewport(), Qt::LeftButton, M, CellCentre(Col, Row));
  }
  // A double click: the press that records the cell, then the double click.
  void DoubleClick(int Col, int Row) {
    Press(Col, Row);
    QTest::mouseDClick(Grid().Viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(Col, Row));
  }

  std::unique_ptr<QWidget> Parent;
  TResultsGridView* View = nullptr;
  std::string TeamCars;
};

TEST_F(ResultsGridViewTest, RefreshFillsRowsAndThePainterShowsTheirLooks) {
  TeamCars = "7";
  View->Paint.TeamCars = "7";
  // Colours keep red in the lowest byte: 0x0000A5FF is red FF, green A5, blue 00, the QColor
  // checked below.
  View->Paint.TeamCarColor = 0x0000A5FF;
  LiveCompetitors[3].Status = "In Pit";
  View->RefreshResults();
  // Twelve cars and the title row.
  EXPECT_EQ(Grid().RowCount(), 13);
  EXPECT_EQ(Grid().Cell(2, 7), "7");
  EXPECT_EQ(Grid().Cell(5, 4), "In Pit");
  // One of the twelve cars is in the pit, which leaves 11 on track.
  EXPECT_EQ(View->CarsInPit.Text, "IN PIT:  [11 cars on track]");
  // The delegate paints what the looks say: the team car's row in
  // TeamCarColor, "In Pit" white on red.
  const QImage Shot = Grid().grab().toImage();
  // Takes a point two pixels inside the cell's corner, clear of its border and text. The picture
  // is of the whole grid widget, so viewport points are mapped to it first.
  auto PixelIn = [&](int Col, int Row) {
    const QRect R = Grid().CellRect(Col, Row);
    const QPoint P = Grid().Viewport()->mapTo(&Grid(), QPoint(R.left() + 2, R.top() + 2));
    return Shot.pixelColor(P);
  };
  EXPECT_EQ(PixelIn(4, 7), QColor(0xFF, 0xA5, 0x00));
  EXPECT_EQ(PixelIn(5, 4), QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(PixelIn(1, 0), QColor(0xC0, 0xC0, 0xC0));  // the title row
  EXPECT_EQ(Grid().CellLook(5, 4).Text, "In Pit");
  // "In Pit" is white on red, right-aligned 5 pixels from the cell's edge.
  const QRect Cell = Grid().CellRect(5, 4);
  int RightmostText = -1;
  for (int X = Cell.left(); X <= Cell.right(); ++X)
    for (int Y = Cell.top(); Y <= Cell.bottom(); ++Y) {
      const QColor C = Shot.pixelColor(Grid().Viewport()->mapTo(&Grid(), QPoint(X, Y)));
      // The red fill has no green, so a high green value marks the white text. X runs from left to
      // right, so the last hit is the rightmost one.
      if (C.red() > 200 && C.green() > 200) RightmostText = X;
    }
  ASSERT_GE(RightmostText, 0);
  // A range and not exactly 5, since the last letter's shape and smoothing differ between fonts.
  EXPECT_GE(Cell.right() - RightmostText, 4);
  EXPECT_LE(Cell.right() - RightmostText, 8);
}

TEST_F(ResultsGridViewTest, ShiftClicksEditTheTeamList) {
  View->RefreshResults();
  TeamCars = "7,5";
  // Shift puts a new car at the front of the list, Shift with Alt at its end; Shift on a car
  // already listed takes it out, and Ctrl with Shift empties the list.
  Press(2, 12, Qt::ShiftModifier);
  EXPECT_EQ(TeamCars, "12,7,5");
  TeamCars = "7,5";
  Press(3, 12, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(TeamCars, "7,5,12");
  TeamCars = "7,5,3";
  Press(3, 5, Qt::ShiftModifier);
  EXPECT_EQ(TeamCars, "7,3");
  Press(4, 5, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(TeamCars, "");
}

TEST_F(ResultsGridViewTest, CtrlClicksEditClassAndCarColours) {
  TColumnLayout L = View->Layout();
  L.Columns.push_back({"CLASS", 60});
  View->SetLayout(L);
  LiveCompetitors[0].ClassName = "LMX";
  FindRaceClass("LMX", true);
  View->RefreshResults();
  // The cell's text differs from the car's class on purpose: the colour still goes to "LMX", the
  // class held by the car.
  Grid().SetCell(6, 1, "X");
  Prompts.Expect(TPromptAnswer::ColorChoice(0x123456));
  Press(6, 1, Qt::ControlModifier);
  EXPECT_EQ(GetClassColor("LMX"), 0x123456u);
  // Two answers for one click: the first becomes the car's colour, the second its pen colour.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00FFFF));
  Press(2, 2, Qt::ControlModifier);
  EXPECT_EQ(LiveCompetitors[1].CarColor, 0x0000FFu);
  EXPECT_EQ(LiveCompetitors[1].PenColor, 0x00FFFFu);
}

TEST_F(ResultsGridViewTest, DoubleClickOnStatusHidesAnActiveCarAndUnknownNumbersAddNoCar) {
  View->RefreshResults();
  DoubleClick(5, 3);
  EXPECT_EQ(LiveCompetitors[2].Status, "(Active)");
  // Hiding an active car asks nothing; bringing it back asks for the status, so an answer is
  // queued only for the second double click.
  Prompts.Expect(TPromptAnswer::Query("Active"));
  DoubleClick(5, 3);
  EXPECT_EQ(LiveCompetitors[2].Status, "Active");
  // The row now shows a number that no car has, so the double click finds nobody and must not add
  // a car 99.
  Grid().SetCell(2, 4, "99");
  DoubleClick(5, 4);
  EXPECT_EQ(LiveCompetitors.size(), 12u);
  std::string Opened;
  View->Hooks.ShowTimeCard = [&](const std::string& N) { Opened = N; };
  DoubleClick(3, 6);
  EXPECT_EQ(Opened, "6");
}

TEST_F(ResultsGridViewTest, CheckMarksSurviveARestart) {
  View->RefreshResults();
  Press(0, 4);
  EXPECT_TRUE(LiveCompetitors[3].Selected);
  // The default given is the opposite of what is expected, here and at the end of the test, so a
  // value missing from the file would fail the check.
  EXPECT_TRUE(IniFile(DataFolder + "CarColors.ini").ReadBool("4", "Selected", false));
  // Select All inverts every mark of the rows in view.
  View->SelectAllResults();
  // Car 4 was marked by the click and so loses its mark, while car 1 had none and gets one.
  EXPECT_FALSE(LiveCompetitors[3].Selected);
  EXPECT_TRUE(LiveCompetitors[0].Selected);
  View->DeselectAllResults();
  EXPECT_FALSE(LiveCompetitors[0].Selected);
  EXPECT_FALSE(IniFile(DataFolder + "CarColors.ini").ReadBool("1", "Selected", true));
}

TEST_F(ResultsGridViewTest, DigitKeysOpenFindCarAndTheWheelScrollsOneRow) {
  View->RefreshResults();
  Prompts.Expect(TPromptAnswer::Input("12"));
  // The answer 12 moves that car to the front, "5,12,7" to "12,5,7"; the caption still shows the
  // list as it was when the prompt opened.
  TeamCars = "5,12,7";
  QTest::keyClick(Grid().View(), Qt::Key_7);
  EXPECT_EQ(TeamCars, "12,5,7");
  EXPECT_EQ(Prompts.Asked().back().Caption, "Find Car (5,12,7)");
  QTest::keyClick(Grid().View(), Qt::Key_A);  // letters do not ask
  auto Wheel = [&](int Dy) {
    // 120 is one notch of a usual wheel, positive for up.
    QWheelEvent E(QPointF(50, 50), Grid().Viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, Dy),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid().Viewport(), &E);
  };
  // The grid is already at its first row below the title, so turning up changes nothing.
  Wheel(120);
  EXPECT_EQ(Grid().TopRow(), 1);
  // At this height the 13 rows no longer fit, which gives the wheel something to scroll. The
  // events are processed first so that the grid has its new size.
  Parent->resize(800, 150);
  QApplication::processEvents();
  Wheel(-120);
  EXPECT_EQ(Grid().TopRow(), 2);
}

TEST_F(ResultsGridViewTest, QRankLapAndColumnEditing) {
  Prompts.Expect(TPromptAnswer::Input("3"));
  View->setSortByQRankPlus(true);
  EXPECT_EQ(View->QRankPlusCaption, "Sort By QRank_3");
  // Text that is no number leaves the lap at the 3 set before and shows a message.
  Prompts.Expect(TPromptAnswer::Input("abc"));
  View->setSortByQRankPlus(true);
  EXPECT_EQ(View->QRankLap, 3);
  EXPECT_EQ(Prompts.Asked().back().Text, "Invalid Lap Number abc. Lap not changed.");

  // The new column goes in at the popup's column 2, which moves "Nr" from 2 to 3; NrCol has to
  // follow, or car numbers would be looked up in the wrong column.
  View->PopupCol = 2;
  View->InsertColumn();
  EXPECT_TRUE(View->FieldEditor().isVisible());
  EXPECT_EQ(View->FieldEditor().count(), 60);
  EXPECT_EQ(View->NrCol, 3);
  // Typed in small letters, the title is stored as the key "Laps".
  View->FieldEditor().setEditText("laps");
  View->changeResultsField();
  EXPECT_FALSE(View->FieldEditor().isVisible());
  EXPECT_EQ(Grid().Cell(2, 0), "Laps");
  IniFile Ini;
  View->SaveResultsColumns(Ini);
  EXPECT_EQ(Ini.ReadString("SessionResults", "ColumnTitle_3", ""), "Nr");
  // Saved columns count from 0, so the six columns and the new one end at 6.
  EXPECT_TRUE(Ini.ValueExists("SessionResults", "ColumnWidth_6"));
}

TEST_F(ResultsGridViewTest, TitlesReachTheirRenderers) {
  // No "Nr" title: the number goes into column 2 (whose "MNT" keeps what
  // the cell holds). A key in small letters
  // is no key; "LastTime" is "LapTime"; "LAP_x" empties its cell only.
  TColumnLayout L;
  for (const char* T : {"P", "X", "MNT", "laps", "LastTime", "LapTime", "LAP_x", "Laps", "TOP_10%"})
    L.Columns.push_back({T, 70});
  View->SetLayout(L);
  TCompetitorInfo& C = LiveCompetitors[0];
  C.Laps = 23;
  C.LapTime = 61234;
  View->RefreshResults();
  // Old texts are planted in the "laps" and "LAP_x" cells, since both have to come out empty.
  Grid().SetCell(3, 1, "old");
  Grid().SetCell(6, 1, "old");
  TResultsGridOptions O;
  {
    // The lock is held while the line is written from the model's view, and the braces release it
    // before the checks.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateResultLine(ModelViewUnderLock(), Grid(), C, 0, O);
  }
  EXPECT_EQ(Grid().Cell(2, 1), "1");
  EXPECT_EQ(Grid().Cell(3, 1), "");
  EXPECT_EQ(Grid().Cell(4, 1), Grid().Cell(5, 1));
  // Guards the comparison above, which two empty cells would pass as well.
  EXPECT_FALSE(Grid().Cell(5, 1).empty());
  EXPECT_EQ(Grid().Cell(6, 1), "");
  EXPECT_EQ(Grid().Cell(7, 1), "23");
}

TEST_F(ResultsGridViewTest, HideCompetitorLooksUpWithoutAdding) {
  // An empty argument makes HideCompetitor ask for the number. The second round needs two answers,
  // the number and then the status to give back.
  Prompts.Expect(TPromptAnswer::Query("3"));
  View->HideCompetitor("");
  EXPECT_EQ(LiveCompetitors[2].Status, "(Active)");
  Prompts.Expect(TPromptAnswer::Query("3"));
  Prompts.Expect(TPromptAnswer::Query("Active"));
  View->HideCompetitor("");
  EXPECT_EQ(LiveCompetitors[2].Status, "Active");
  Prompts.Expect(TPromptAnswer::Query("77"));
  View->HideCompetitor("");
  EXPECT_EQ(LiveCompetitors.size(), 12u);
}

TEST_F(ResultsGridViewTest, PrintsToAPdfFile) {
  View->RefreshResults();
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("results.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  View->PrintResults();
  std::ifstream In(PathOf("results.pdf"), std::ios::binary);
  // Starts as four zero bytes, so a file that is missing or empty fails the comparison.
  std::string Head(4, '\0');
  In.read(Head.data(), 4);
  EXPECT_EQ(Head, "%PDF");
  // The printer is shared, so the file name is taken back for whoever prints next.
  Printer.setOutputFileName({});
}

TEST_F(ResultsGridViewTest, PrintsTheGridWithItsTitle) {
  LiveSession.EventName = "Club Enduro";
  LiveSession.TrackName = "Road Course";
  View->RefreshResults();
  TImagePrintJob Job(QSize(850, 1100), 100);
  // This form takes the print time as text, which keeps the title the same on each run.
  EXPECT_TRUE(View->PrintResults(Job, "2026-12-15 10:00:00"));
  EXPECT_EQ(Job.Title(), "Club Enduro-Road Course (Printed at:2026-12-15 10:00:00)");
  EXPECT_GE(Job.Pages().size(), 1u);
}

}  // namespace
