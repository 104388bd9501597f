// The graph window's output and mouse offscreen: the clipboard and CSV copy
// of real series, the look commands, a right click on a legend row opening
// the car's menu and that menu writing the car colour file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QFile>
#include <QPrinter>
#include <QTest>

#include <fstream>
#include <sstream>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "platform/chartview/ChartEditor.h"
#include "platform/chartview/ChartView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/PdfText.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/graphs/GraphWindow.h"

namespace {

// Holds one window at a time on the test's own prompts and files. NewOutputWindow feeds it two
// cars with known points, so the tests below can expect exact texts, widths and positions.
class GraphOutputWindowTest : public TWidgetTest {
 protected:
  void TearDown() override {
    // The window goes first: its hooks point to this fixture's Prompts and capture the fixture,
    // and its charts draw from the live model that is reset next.
    Window.reset();
    ResetSessionModel();
    TWidgetTest::TearDown();
  }
  // The window on the test's prompts and folders (Decimals 0: the
  // session's own).
  TfrmGraphAnalysis& MakeWindow(int32_t Decimals) {
    TfrmGraphAnalysis::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [this] { return DataDir + "/"; };
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    // With 0 the hook stays unset instead of returning 0, which leaves the choice to the window.
    if (Decimals > 0) H.Options.Decimals = [Decimals] { return Decimals; };
    H.MainSettingsFile = [this] { return PathOf("Main.ini"); };
    Window = std::make_unique<TfrmGraphAnalysis>(H);
    return *Window;
  }
  // A window whose lap chart draws two cars: "12-Van Dam" on laps 1 to 3
  // and "7" on laps 2 and 4.
  TfrmGraphAnalysis& NewOutputWindow() {
    {
      // The live model is changed under the feed buffer's lock. The block ends before the window
      // is made, so the lock is not held while it is built and shown.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const char* N : {"12", "7"}) LiveCompetitors[size_t(FindCompetitor(N, -1, true))].Selected = true;
    }
    TfrmGraphAnalysis& W = MakeWindow(2);
    // The test's builder takes the place of the lap time chart's before FormCreate and Show, so
    // the points do not depend on recorded laps. The two cars share lap 2 only, which gives the
    // copies rows with one empty cell and one row with none.
    W.Core().SetBuilder("BuildLapTimeAnalysis", [](TRefreshContext& C) {
      C.Window->SweepToLineSeries();
      C.Window->ForEachCar(C, [&](const TCompetitorInfo& Car) {
        TChartSeries& S = C.Window->NextSeries(C, TSeriesKind::Line, Car);
        if (Car.Number == "12") {
          // The title differs from the car number on purpose: tests can tell where the window uses
          // the series title and where the bare number "12".
          S.Title = "12-Van Dam";
          // Lap L gets 80 + L / 4, so laps 1 to 3 read 80.25, 80.50 and 80.75, exact at the two
          // decimals the window is made with.
          for (double L : {1.0, 2.0, 3.0}) S.Add(L, 80 + L / 4);
        } else {
          S.Title = Car.Number;
          S.Add(2, 90);
          S.Add(4, 91.5);
        }
        C.Window->FinishSeries(C, S);
      });
    });
    W.FormCreate(IniFile());
    Show(W, 800, 600);
    // The chart is drawn at once, because the tests go on to ask for legend rows and pixel
    // positions without running an event loop first.
    W.dbcLapTimes->ReplotNow();
    return W;
  }
  // A point of the view on legend row Row.
  QPoint LegendPoint(int Row) {
    // Searches from the top down and from the right edge inwards, every third pixel, until the
    // view reports the wanted row. The point returned lies two pixels lower, off the row's upper
    // edge, and is mapped to the plot widget because that widget receives the clicks.
    TChartView& V = *Window->dbcLapTimes;
    for (int Y = 0; Y < V.height(); ++Y)
      for (int X = V.width() - 1; X >= 0; X -= 3)
        if (V.LegendRowAt(QPoint(X, Y)) == Row) return V.PlotWidget()->mapFrom(&V, QPoint(X, Y + 2));
    // This failure does not stop the test: the caller goes on with the point (0, 0).
    ADD_FAILURE() << "no legend row " << Row;
    return {};
  }
  std::unique_ptr<TfrmGraphAnalysis> Window;
};

// A row per lap the series draw, each time beside its own lap.
TEST_F(GraphOutputWindowTest, ClipboardAndCsvOfTheChartsSeries) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  ASSERT_EQ(W.dbcLapTimes->Model().SeriesCount(), 2u);
  W.Item("mnuCopyDatatoClipboard")->trigger();
  // The rows are the union of both cars' laps, 1 to 4. A car without a point on a lap gets a
  // single space, so the columns stay aligned; each cell ends with a separator, and here a row
  // ends with a bare carriage return.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "#\t\"12-Van Dam\"\t\"7\"\t\r"
            "1\t80.25\t \t\r"
            "2\t80.50\t90.00\t\r"
            "3\t80.75\t \t\r"
            "4\t \t91.50\t\r");
  // An answer is queued before the command is triggered, since the prompt is asked and answered
  // while trigger() runs.
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("laps.csv")));
  W.Item("mnuSaveCSV")->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Save CSV");
  // Read in binary, so that the CSV's line ends are compared byte for byte; unlike the clipboard's
  // they are CR LF.
  std::ifstream In(PathOf("laps.csv"), std::ios::binary);
  std::stringstream Bytes;
  Bytes << In.rdbuf();
  EXPECT_EQ(Bytes.str(), "#,\"12-Van Dam\",\"7\",\r\n1,80.25, ,\r\n2,80.50,90.00,\r\n3,80.75, ,\r\n4, ,91.50,\r\n");
}

TEST_F(GraphOutputWindowTest, LineWidthCommand) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  const TChartModel& M = W.dbcLapTimes->Model();
  Prompts.Expect(TPromptAnswer::Input("x"));
  W.Item("mnuLineWidth")->trigger();
  // Text that is no integer is answered with a message quoting it, and that message is the last
  // thing asked.
  EXPECT_EQ(Prompts.Asked().back().Text, "Invalid integer:x. Please try again.");
  Prompts.Expect(TPromptAnswer::Input("2"));
  W.Item("mnuLineWidth")->trigger();
  EXPECT_EQ(M.Series(0).LineWidth, 4);  // "12-Van Dam": twice
  EXPECT_EQ(M.Series(1).LineWidth, 2);
  // Width 0 hides the lines: both series become fully transparent.
  Prompts.Expect(TPromptAnswer::Input("0"));
  W.Item("mnuLineWidth")->trigger();
  EXPECT_EQ(M.Series(0).Transparency, 100);
  EXPECT_EQ(M.Series(1).Transparency, 100);
}

TEST_F(GraphOutputWindowTest, RightClickOnALegendRowEditsThatCar) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  QWidget* Plot = W.dbcLapTimes->PlotWidget();
  QTest::mouseClick(Plot, Qt::RightButton, Qt::NoModifier, LegendPoint(0));
  EXPECT_EQ(W.ChartPopup(), &W.ppmEditCar);
  // A shown Qt popup grabs the mouse, so the menu is closed before the test goes on.
  W.ppmEditCar.hide();
  // The highlight keeps the whole series title, while the menu's caption and the colour file's
  // section below use only the number "12".
  EXPECT_EQ(W.Core().HighlightedCar, "12-Van Dam");
  EXPECT_EQ(W.dbcLapTimes->Hint().toStdString(), "#12-Van Dam");
  EXPECT_EQ(W.dbcLapTimes->Model().Series(0).LineWidth, 4);
  Prompts.Expect(TPromptAnswer::Input("14"));
  W.EditCarMenu.Item("mnuEditCarShape")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Car #12 Point Shape.");
  // The file is read afresh from disk, which proves that the menu wrote it. The default of -1
  // cannot be taken for the stored 14.
  const IniFile Colors(PathOf("CarColors.ini"));
  EXPECT_EQ(Colors.ReadInteger("12", "GraphShape", -1), 14);
  EXPECT_EQ(W.dbcLapTimes->Model().Series(0).PointShape, TPointShape::Donut);
  Prompts.Expect(TPromptAnswer::Input("-1"));
  W.EditCarMenu.Item("mnuEditCarShape")->trigger();
  // The answer -1 removes the key. ValueExists is asked because ReadInteger with a default of -1
  // could not tell a missing key from a stored -1.
  EXPECT_FALSE(IniFile(PathOf("CarColors.ini")).ValueExists("12", "GraphShape"));
  // A later plain click brings back the options.
  QTest::mouseClick(Plot, Qt::LeftButton, Qt::NoModifier, QPoint(Plot->width() / 2, Plot->height() / 2));
  EXPECT_EQ(W.ChartPopup(), &W.ppmChart);
}

TEST_F(GraphOutputWindowTest, ChartTemplatesSavedAndLoadedWithTheirData) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("mine.tee")));
  W.Item("mnuSaveChartSettings")->trigger();
  TChartModel& M = W.dbcLapTimes->Model();
  // The series are dropped and the left axis is fixed before loading, so the checks below pass
  // only if the template brings back both the data and the axis setting.
  M.ClearSeries();
  M.Axis(TAxisSide::Left).Automatic = false;
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("mine.tee")));
  W.Item("mnuLoadChartSettings")->trigger();
  ASSERT_EQ(M.SeriesCount(), 2u);
  EXPECT_EQ(M.Series(0).Title, "12-Van Dam");
  EXPECT_EQ(M.Series(1).Count(), 2u);
  EXPECT_TRUE(M.Axis(TAxisSide::Left).Automatic);
  // A file that is no template says so and leaves the chart.
  {
    std::ofstream Out(PathOf("other.tee"));
    Out << "[Other]\nA=1\n";
  }
  // The file exists and can be read but holds only a foreign section, so it is refused for its
  // content. The two series loaded before must survive.
  Prompts.Expect(TPromptAnswer::OpenFile(PathOf("other.tee")));
  W.Item("mnuLoadChartSettings")->trigger();
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
  EXPECT_EQ(M.SeriesCount(), 2u);
}

// Pixels of the caution yellow in the chart's picture.
int YellowPixels(TChartView& V) {
  const QImage I = V.Picture(V.size());
  int N = 0;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X)
      if (I.pixelColor(X, Y) == QColor(255, 255, 0)) ++N;
  return N;
}

TEST_F(GraphOutputWindowTest, CautionBandsOnlyInRaces) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "R";
    PerLapOrder.clear();
    // The index in PerLapOrder is the lap and slot 1 is that lap's leader; slot 0 is a filler. The
    // third flag therefore makes lap 2 the yellow one, inside the laps 1 to 4 that the chart
    // draws.
    for (const char* Flag : {"G", "G", "Y", "G", "G"}) {
      TLapInfo Leader;
      Leader.Number = "12";
      Leader.TrackStatus = Flag;
      PerLapOrder.push_back({TLapInfo{}, Leader});
    }
  }
  TfrmGraphAnalysis& W = NewOutputWindow();
  W.Item("mnuLapStatus")->trigger();
  ASSERT_TRUE(W.Checked("mnuLapStatus"));
  W.dbcLapTimes->ReplotNow();
  // A band covers an area, so far more than a few stray pixels must be yellow.
  EXPECT_GT(YellowPixels(*W.dbcLapTimes), 1000);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Only the run type changes and the yellow lap stays in PerLapOrder, so the bands can vanish
    // for no other reason.
    LiveSession.RunType = "P";
  }
  W.dbcLapTimes->ReplotNow();
  EXPECT_EQ(YellowPixels(*W.dbcLapTimes), 0);
}

TEST_F(GraphOutputWindowTest, BaseLapColourAndTimeRangeFlipTheirItems) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  Prompts.Expect(TPromptAnswer::ColorChoice(255));
  W.Item("mnuBaseLapColor")->trigger();
  EXPECT_EQ(W.Core().BaseLapColor, 255u);
  EXPECT_EQ(IniFile(PathOf("Main.ini")).ReadInteger("BaseLap", "Color", 0), 255);
  EXPECT_TRUE(W.Checked("mnuBaseLapColor"));
  // Cancelling the colour dialog still has an effect: the item, checked by the choice before, is
  // unchecked.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  W.Item("mnuBaseLapColor")->trigger();
  EXPECT_FALSE(W.Checked("mnuBaseLapColor"));
  // Time range: the start read as a time, an empty end leaves it open.
  Prompts.Expect({TPromptAnswer::Input("10:00:00"), TPromptAnswer::Input("")});
  W.Item("mnuTimeRange")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Time Range to Graph");
  EXPECT_EQ(Prompts.Asked().back().Text, "Enter maximum Time Of Day to graph");
  // The time of day is kept in seconds: 10:00:00 is 10 * 3600 = 36000. An end of 0 stands for an
  // open range.
  EXPECT_EQ(W.Core().TimeRangeStart, 36000);
  EXPECT_EQ(W.Core().TimeRangeEnd, 0);
  EXPECT_TRUE(W.Checked("mnuTimeRange"));
}

TEST_F(GraphOutputWindowTest, OfTwoPointTextsInOnePixelColumnTheLaterIsEmptied) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  TChartModel& M = W.dbcLapTimes->Model();
  M.ClearSeries();
  TChartSeries& S = M.AddSeries(TSeriesKind::Point);
  // The first two points are 0.01 apart where all three spread over 2, a two-hundredth of the
  // width, so their texts compete for one place. The third stands well clear.
  S.Add(1, 1, "First");
  S.Add(1.01, 2, "Second");
  S.Add(3, 3, "Third");
  M.Axis(TAxisSide::Bottom).LabelStyle = TLabelStyle::PointLabels;
  W.dbcLapTimes->Refresh();
  W.dbcLapTimes->ReplotNow();
  std::vector<std::string> Texts;
  for (const auto& [X, Text] : W.dbcLapTimes->Ticks(TAxisSide::Bottom)) Texts.push_back(Text);
  // The later text is emptied but its tick stays in the list, so there are still three entries.
  EXPECT_EQ(Texts, (std::vector<std::string>{"First", "", "Third"}));
}

TEST_F(GraphOutputWindowTest, PrintFromTheMenuAfterThePrintDialog) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  // The printer is held by reference and shared with the window's print command, so what is set
  // here decides where the command prints. The format and file name are put back at the end.
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("menu.pdf")));
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Print));
  W.Item("mnuPrint")->trigger();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("menu.pdf"))));
  // A PDF that cannot be written (tests run as root: its folder is a file):
  // a message, and the printer takes the next job.
  std::ofstream(PathOf("plain-file")) << "x";
  Printer.setOutputFileName(QString::fromStdString(PathOf("plain-file/menu.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  W.Item("mnuPrint")->trigger();
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  // Only the start of the message is compared, as the reason after the title may depend on the
  // system.
  EXPECT_EQ(Prompts.Messages()[0].rfind("Not printed: " + W.windowTitle().toStdString() + ": ", 0), 0u)
      << Prompts.Messages()[0];
  // A device that takes no byte: the chart is not printed, and says so.
  Printer.setOutputFileName("/dev/full");
  Prompts.Expect(TPromptAnswer::Print());
  W.Item("mnuPrint")->trigger();
  ASSERT_EQ(Prompts.Messages().size(), 2u);
  EXPECT_EQ(Prompts.Messages()[1],
            "Not printed: " + W.windowTitle().toStdString() + ": the file /dev/full was not written whole.");
  // The next print writes a whole file, titled as this window.
  Printer.setDocName("An earlier job");
  Printer.setOutputFileName(QString::fromStdString(PathOf("menu.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  W.Item("mnuPrint")->trigger();
  // Still the two messages from the failed jobs: success adds none.
  EXPECT_EQ(Prompts.Messages().size(), 2u);
  EXPECT_EQ(PdfFileFailure(PathOf("menu.pdf")), "");
  if (HavePdfTools()) {
    const std::string Info = CommandOutput("pdfinfo " + QuotedPath(PathOf("menu.pdf")));
    const size_t At = Info.find("Title:");
    ASSERT_NE(At, std::string::npos) << Info;
    // "Title:" is 6 characters long, so the value runs from At + 6 to the end of the line. The
    // spaces pdfinfo pads it with are skipped in the comparison.
    const std::string Line = Info.substr(At + 6, Info.find('\n', At) - At - 6);
    EXPECT_EQ(Line.substr(Line.find_first_not_of(' ')), W.windowTitle().toStdString());
  }
  Printer.setOutputFileName(QString());
  Printer.setOutputFormat(QPrinter::NativeFormat);
}

TEST_F(GraphOutputWindowTest, AFullFieldsLegendAndTitlesKeepTheirTextsWhole) {
  for (const int Cars : {60, 120}) {
    SCOPED_TRACE(Cars);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (int N = 1; N <= Cars; ++N) LiveCompetitors[size_t(FindCompetitor(std::to_string(N), -1, true))].Selected = true;
    }
    TfrmGraphAnalysis& W = MakeWindow(0);
    W.Core().SetBuilder("BuildLapTimeAnalysis", [](TRefreshContext& C) {
      C.Window->SweepToLineSeries();
      C.Window->ForEachCar(C, [&](const TCompetitorInfo& Car) {
        TChartSeries& S = C.Window->NextSeries(C, TSeriesKind::Line, Car);
        S.Title = Car.Number;
        // Each car's line is raised by a tenth of its number, so no two cars coincide: on lap 1
        // car 60 lies at 80 + 1 + 6 = 87 and car 120 at 93.
        for (double L : {1.0, 2.0, 3.0}) S.Add(L, 80 + L + std::atoi(Car.Number.c_str()) / 10.0);
        C.Window->FinishSeries(C, S);
      });
      C.Window->Chart().SubTitle = {"12 Hours of Sebring", "Race"};
    });
    W.FormCreate(IniFile());
    Show(W, 1000, 700);
    W.RefreshChart("");
    W.dbcLapTimes->ReplotNow();
    const TChartView& V = *W.dbcLapTimes;
    const std::vector<TChartView::TTextBox> Legend = V.LegendBoxes();
    // One row per car: a legend that dropped rows to make the others fit would fail here.
    ASSERT_EQ(Legend.size(), size_t(Cars));
    const QRect Inside = V.rect();
    for (const TChartView::TTextBox& Row : Legend) {
      // Measured in the row's own font, so the view may choose a smaller font for a full field as
      // long as each text fits its box.
      const QFontMetrics M(Row.Font);
      EXPECT_GE(Row.Box.height(), M.height()) << Row.Text.toStdString();
      EXPECT_GE(Row.Box.width(), M.horizontalAdvance(Row.Text)) << Row.Text.toStdString();
      EXPECT_TRUE(Inside.contains(Row.Box)) << Row.Text.toStdString();
    }
    const std::vector<TChartView::TTextBox> Titles = V.TitleBoxes();
    ASSERT_EQ(Titles.size(), 2u);
    for (const TChartView::TTextBox& T : Titles) {
      // The empty rectangle sets no limit, so the result is the room the text needs by itself,
      // with its line breaks counted.
      const QRect Need = QFontMetrics(T.Font).boundingRect(QRect(), Qt::AlignCenter, T.Text);
      EXPECT_GE(T.Box.height(), Need.height()) << T.Text.toStdString();
      EXPECT_GE(T.Box.width(), Need.width()) << T.Text.toStdString();
    }
    // The plot keeps most of the window.
    EXPECT_GT(V.PlotRect().width(), V.width() / 2);
    EXPECT_GT(V.PlotRect().height(), V.height() / 2);
    // The window goes before the model it draws, as in TearDown, and the second pass then starts
    // without the first pass's cars.
    Window.reset();
    ResetSessionModel();
  }
}

TEST_F(GraphOutputWindowTest, ClicksOnAPointHighlightAndShiftClickRestores) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  TChartView& V = *W.dbcLapTimes;
  // Aims at the last point of car "7", lap 4 at 91.5. ToPixel answers in the view's coordinates,
  // and the click needs the plot widget's.
  const QPoint At = V.PlotWidget()->mapFrom(&V, QPoint(int(std::lround(V.ToPixel(TAxisSide::Bottom, 4))),
                                                       int(std::lround(V.ToPixel(TAxisSide::Left, 91.5)))));
  QTest::mouseClick(V.PlotWidget(), Qt::LeftButton, Qt::NoModifier, At);
  EXPECT_EQ(V.Hint().toStdString(), "#7 (4,91.5)");
  EXPECT_EQ(V.Model().Series(1).LineWidth, 4);
  // Unlike a right click on a legend row, a click on a point highlights the car but keeps the
  // chart's options as the popup.
  EXPECT_EQ(W.ChartPopup(), &W.ppmChart);
  QTest::mouseClick(V.PlotWidget(), Qt::LeftButton, Qt::ShiftModifier, At);
  EXPECT_EQ(V.Hint().toStdString(), "");
  // The shift click takes the width from the highlight's 4 back to 1 and clears the highlighted
  // car as well.
  EXPECT_EQ(V.Model().Series(1).LineWidth, 1);
  EXPECT_TRUE(W.Core().HighlightedCar.empty());
}

TEST_F(GraphOutputWindowTest, AZoomDragPausesATelemetryChart) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  TChartView& V = *W.dbcLapTimes;
  // setChecked only sets the state and does not trigger the action, so the test's two series stay
  // on the chart while the window counts it as telemetry.
  W.Item("mnuTelemetry")->setChecked(true);
  const QRect R = V.PlotRect();
  QWidget* P = V.PlotWidget();
  const QPoint From = P->mapFrom(&V, R.topLeft() + QPoint(20, 20));
  const QPoint To = P->mapFrom(&V, R.center());
  QTest::mousePress(P, Qt::LeftButton, Qt::NoModifier, From);
  // A move event names no changed button, but the held left button has to be in its button state
  // for the move to count as a drag. The event is therefore built by hand.
  QMouseEvent Move(QEvent::MouseMove, QPointF(To), QPointF(P->mapToGlobal(To)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(P, &Move);
  QTest::mouseRelease(P, Qt::LeftButton, Qt::NoModifier, To);
  // The zoom has fixed the bottom axis to the dragged range; on a telemetry chart it also sets the
  // pause.
  EXPECT_FALSE(V.Model().Axis(TAxisSide::Bottom).Automatic);
  EXPECT_TRUE(W.Checked("mnuPause"));
}

TEST_F(GraphOutputWindowTest, TheTitleSetsTheGapChartsAverageLap) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The gap charts are drawn only for race sessions, so the run type is set before the window is
    // made.
    LiveSession.RunType = "R";
  }
  TfrmGraphAnalysis& W = NewOutputWindow();
  W.Item("mnuGapAnalysis")->trigger();
  ASSERT_TRUE(W.Checked("mnuGapAnalysis"));
  ASSERT_TRUE(W.Item("mnuvsAverageLap")->isVisible());
  Prompts.Expect(TPromptAnswer::Input("0"));
  W.Item("mnuvsAverageLap")->trigger();
  W.dbcLapTimes->ReplotNow();
  TChartView& V = *W.dbcLapTimes;
  QPoint Title;
  // Walks down the middle of the view to the first pixel of the title. A null point means not
  // found; a hit cannot be mistaken for it, since Y + 2 is at least 2.
  for (int Y = 0; Y < V.height() && Title.isNull(); ++Y)
    if (V.TitleAt(QPoint(V.width() / 2, Y))) Title = QPoint(V.width() / 2, Y + 2);
  ASSERT_FALSE(Title.isNull());
  Prompts.Expect(TPromptAnswer::Input("95.5"));
  QTest::mouseClick(V.PlotWidget(), Qt::LeftButton, Qt::NoModifier, V.PlotWidget()->mapFrom(&V, Title));
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Average Laptime");
  // The prompt takes seconds and the core keeps milliseconds: 95.5 becomes 95500.
  EXPECT_EQ(W.Core().AverageLapTime, 95500);
  // Unreadable: the value kept, the error shown after the redraw.
  Prompts.Expect(TPromptAnswer::Input("abc"));
  QTest::mouseClick(V.PlotWidget(), Qt::LeftButton, Qt::NoModifier, V.PlotWidget()->mapFrom(&V, Title));
  EXPECT_EQ(W.Core().AverageLapTime, 95500);
  EXPECT_EQ(Prompts.Asked().back().MessageKind, TMessageKind::Error);
}

TEST_F(GraphOutputWindowTest, TheChartEditorChangesTheChartUntilTheNextRestyle) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  TChartModel& M = W.dbcLapTimes->Model();
  QTest::mouseDClick(W.dbcLapTimes->PlotWidget(), Qt::LeftButton, Qt::NoModifier,
                     W.dbcLapTimes->PlotRect().center());
  ASSERT_TRUE(W.Editor);
  TChartEditor& E = *W.Editor;
  // The editor works on the live chart: the typed character is in the model's title at once, with
  // no button to apply it.
  QTest::keyClicks(E.edtChartTitle, "!");
  EXPECT_EQ(M.TitleText().back(), '!');
  E.lstSeries->setCurrentRow(1);
  E.spnLineWidth->setValue(5);
  EXPECT_EQ(M.Series(1).LineWidth, 5);
  // Unchecking a series hides it by full transparency. It stays in the model, so its row can still
  // be recoloured, moved and deleted below.
  E.lstSeries->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(M.Series(1).Transparency, 100);
  Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
  E.btnColor->click();
  EXPECT_EQ(M.Series(1).Color, 0x0000FFu);
  E.btnUp->click();
  // Moving up swaps the order in the model, and the selection goes along with the series: the
  // deletion below removes "7" and leaves "12-Van Dam".
  EXPECT_EQ(M.Series(0).Title, "7");
  // Deleting asks first; No keeps the series.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  E.btnDelete->click();
  EXPECT_EQ(M.SeriesCount(), 2u);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  E.btnDelete->click();
  ASSERT_EQ(M.SeriesCount(), 1u);
  EXPECT_EQ(M.Series(0).Title, "12-Van Dam");
  // The next refresh restyles the series: the cars' own look is back.
  W.RefreshChart("");
  // The refresh runs the builder again, which draws both selected cars, so the deleted series
  // returns too.
  EXPECT_EQ(M.SeriesCount(), 2u);
  E.close();
}

TEST_F(GraphOutputWindowTest, ShiftWheelZoomsTheValueAxis) {
  TfrmGraphAnalysis& W = NewOutputWindow();
  TChartView& V = *W.dbcLapTimes;
  // Taken before the wheel turns, as the zoom is measured against the range shown until then.
  const TAxisRange Before = V.ShownRange(TAxisSide::Left);
  const QRect R = V.PlotRect();
  // An angle of 120 is one notch of a common mouse wheel, here turned forward with Shift held.
  QWheelEvent Wheel(QPointF(R.center()), QPointF(V.PlotWidget()->mapToGlobal(R.center())), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(V.PlotWidget(), &Wheel);
  const TChartAxis& A = V.Model().Axis(TAxisSide::Left);
  const double Range = Before.Max - Before.Min;
  // One notch leaves nine tenths of the range, with 2 % of it as tolerance: a range of 12 would
  // shrink to 10.8, give or take 0.24.
  EXPECT_NEAR(A.Maximum() - A.Minimum(), Range * 0.9, Range * 0.02);
}

}  // namespace
