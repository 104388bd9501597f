// The pit stop analysis window offscreen: its menu, the table built when it
// is shown, title clicks, the base lap and custom filter answered by
// scripted prompts, the double click, print to PDF, the CSV file and the
// clipboard text, "ZU2_PitStops.dbg" and "ClassMenus.ini" in the data
// folder, and the "Classes" sub-menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"

namespace {

// A car of 12 laps of (90 + n) s with sections of 10, 80 and 85 s and one
// stop of PitLane ms on lap StopLap.
void AddStopWindowCar(const std::string& Number, const std::string& Class, int32_t StopLap, int32_t PitLane,
                      const std::string& Flag = "G") {
  TCompetitorInfo C;
  C.Number = Number;
  C.ClassName = Class;
  C.LastName = "Driver" + Number;
  C.Laps = 12;
  // Thirteen entries for twelve laps, so LapTimes[N] is lap N and entry 0 stands for the start.
  for (int32_t N = 0; N <= 12; ++N) {
    TLapTimes L;
    // Each lap has its own time, so a base lap shows which lap it came from: 94 s is lap 4, the
    // one before a stop on lap 5.
    L.LapTime = (90 + N) * 1000;
    L.ElapsedTime = N * 100000;
    // The rank equals the lap number, so the "P" of a stop on lap 5 is 5, as the CSV row in
    // PrintCsvAndClipboard expects.
    L.Rank = N;
    L.LapStatus = "T";
    L.TrackStatus = "G";
    // A stop's total is section 1, the pit lane and section 2, matching the in and out lap indexes
    // of SetUp: 80 + 25 + 85 = 190 s for car 7.
    for (int32_t T : {10000, 80000, 85000}) {
      TSectionTimes S;
      S.SectionTime = T;
      L.Sections.push_back(S);
    }
    C.LapTimes.push_back(L);
  }
  TSectionTimes S;
  S.Lap = StopLap;
  S.SectionTime = PitLane;
  // The first sort of the table rests on this value: 320000 for car 9, 525000 for car 7 and 535000
  // for car 8 give the row order 9, 7, 8.
  S.ElapsedTime = StopLap * 100000 + PitLane;
  S.TrackStatus = Flag;
  C.PitStopList.push_back(S);
  LiveCompetitors.push_back(C);
}

// Three team cars with one stop each are in the model before each test. Their numbers are chosen
// so that list order, elapsed order and falling time lost all differ, which lets Column tell from
// the car numbers how the table is sorted.
class PitStopWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetSessionModel();
    TrackData = TTrackData();
    TrackData.ControlLine = TrackData.PitControlLine = "SF";
    TrackData.InLapIndex = 1;
    TrackData.OutLapIndex = 2;
    PitInLineIndex = 1;
    PitOutLineIndex = 0;
    ClassList.clear();
    TeamCarNumbers = "7,8,9";
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    LiveSession.Decimals = 3;
    ShowMinutes = 0;
    // Time lost: 190 - 94 (car 7), 200 - 94 (car 8), 185 - 92 (car 9, yellow).
    AddStopWindowCar("7", "GT", 5, 25000);
    AddStopWindowCar("8", "GT", 5, 35000);
    AddStopWindowCar("9", "GT", 3, 20000, "Y");
  }
  void TearDown() override {
    // The window's hooks write to TimeCards and SetupPageShown. Those members are declared after
    // Window and would be destroyed before it, so the window is dropped here.
    Window.reset();
    ResetSessionModel();
    TrackData = TTrackData();
    ClassList.clear();
    TeamCarNumbers.clear();
    PitInLineIndex = PitOutLineIndex = -1;
    TWidgetTest::TearDown();
  }
  // The opening of other pages is replaced by records in the fixture: the cars of a time card
  // request are stored, the setup page calls counted. A second call destroys the first window, so
  // references to that one must not be used afterwards.
  TfrmPitStopAnalysis& NewWindow() {
    TfrmPitStopAnalysis::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [this] { return DataDir + "/"; };
    // A path without an extension; the tests find the settings under it with ".ini" added.
    H.SettingsBase = [this] { return DataDir + "/Korvane"; };
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    H.ShowTimeCard = [this](const std::string& Cars) { TimeCards.push_back(Cars); };
    H.TabZU2Show = [this] { ++SetupPageShown; };
    Window = std::make_unique<TfrmPitStopAnalysis>(H);
    return *Window;
  }
  int ColOf(const std::string& Title) const {
    for (int C = 0; C < Window->dbgResults->ColCount(); ++C)
      if (Window->dbgResults->Cell(C, 0) == Title) return C;
    return -1;
  }
  // Joins one column from top to bottom with commas, leaving out the title row, as in "9,7,8". It
  // reads the text as the cell shows it, so a pit lane time comes as "25.000".
  std::string Column(const std::string& Title) const {
    std::string S;
    for (int R = 1; R < Window->dbgResults->RowCount(); ++R)
      S += (S.empty() ? "" : ",") + Window->dbgResults->CellLook(ColOf(Title), R).Text;
    return S;
  }
  // Sends a real click to the title row, so the column must be in view. The ASSERT needs a void
  // function and leaves this helper alone; the calling test goes on.
  void ClickTitle(const std::string& Title) {
    const QRect R = Window->dbgResults->CellRect(ColOf(Title), 0);
    ASSERT_FALSE(R.isEmpty()) << Title;
    QTest::mouseClick(Window->dbgResults->Viewport(), Qt::LeftButton, {}, R.center());
  }
  std::string ReadText(const std::string& Path) {
    // Binary mode keeps "\r\n" intact, which the search for a CSV row relies on.
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }

  std::unique_ptr<TfrmPitStopAnalysis> Window;
  std::vector<std::string> TimeCards;
  int SetupPageShown = 0;
};

TEST_F(PitStopWindowTest, AFreshWindowAndItsMenu) {
  TfrmPitStopAnalysis& W = NewWindow();
  EXPECT_EQ(W.objectName(), "frmPitStopAnalysis");
  // The trailing blank belongs to the title: once the window is shown, the team car numbers follow
  // it.
  EXPECT_EQ(W.windowTitle(), "Pit Stops ");
  EXPECT_EQ(W.font().pointSize(), 8);
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  for (const char* On : {"mnuShowPrePitLaptimes", "mnuShowPostPitLaptimes", "mnuAddPitStopAtChecker", "mnuEngine"})
    EXPECT_TRUE(W.Checked(On)) << On;
  for (const char* Off : {"mnuTimelostvsLeader", "mnuShowAll", "mnuExcludeOtherClasses", "mnuCarColorRows",
                          "mnuExcludenonGreenStops", "mnuCustomFilter", "mnuShowLn"})
    EXPECT_FALSE(W.Checked(Off)) << Off;
  EXPECT_EQ(W.Item("mnuRefresh")->shortcut(), QKeySequence("F5"));
  EXPECT_EQ(W.Item("mnuClose")->shortcut(), QKeySequence("Shift+F2"));
  EXPECT_EQ(W.Item("mnuCopyImageToClipboard")->shortcut(), QKeySequence("Ctrl+Shift+C"));
  EXPECT_EQ(W.Item("mnuDeleteEmptyPITLANEstops")->toolTip(), "Delete Empty PitStops");
  // Hiding needs a column picked by a right-button press, which has not happened yet.
  EXPECT_FALSE(W.Item("mnuHideColumn")->isEnabled());
}

TEST_F(PitStopWindowTest, ShownItListsTheStopsAndTitleClicksSort) {
  TfrmPitStopAnalysis& W = NewWindow();
  Show(W);
  EXPECT_EQ(W.windowTitle(), "Pit Stops 7 8 9 ");
  ASSERT_EQ(W.dbgResults->RowCount(), 4);
  EXPECT_EQ(W.dbgResults->Cell(0, 0), "P");
  EXPECT_GE(ColOf("Pit+4"), 0);
  EXPECT_GT(W.dbgResults->ColWidth(ColOf("Pit+4")), 0);
  EXPECT_EQ(W.dbgResults->CellLook(0, 0).Background, Title);
  // Cells as the pit stop looks give them: a green flag is lime.
  EXPECT_EQ(W.dbgResults->CellLook(ColOf("Flag"), 2).Background, 0x0000FF00u);
  // The active index is the elapsed time.
  EXPECT_EQ(Column("Car"), "9,7,8");
  EXPECT_EQ(Column("PitLane"), "20.000,25.000,35.000");
  // Time lost is 93 s for car 9, 96 s for car 7 and 106 s for car 8. The first click sorts it
  // rising, the second falling and the third rising again.
  ClickTitle("TimeLost");
  EXPECT_EQ(Column("Car"), "9,7,8");
  ClickTitle("TimeLost");
  EXPECT_EQ(Column("Car"), "8,7,9");
  ClickTitle("TimeLost");
  EXPECT_EQ(Column("Car"), "9,7,8");
  // Cars 7 and 8 both stopped on lap 5. The field sorted before becomes the second key and breaks
  // that tie, 96 s ahead of 106 s.
  ClickTitle("Lap");
  EXPECT_EQ(W.Sort.SecondSortField, "TimeLost");
  EXPECT_EQ(Column("Car"), "9,7,8");
  // A double click on a row opens the time card of its car.
  const QRect R = W.dbgResults->CellRect(ColOf("Car"), 2);
  QTest::mouseDClick(W.dbgResults->Viewport(), Qt::LeftButton, {}, R.center());
  EXPECT_EQ(TimeCards, std::vector<std::string>{"7"});
}

TEST_F(PitStopWindowTest, BaseLaptimeByHand) {
  TfrmPitStopAnalysis& W = NewWindow();
  Show(W);
  W.dbgResults->SetCurrent(0, 2);  // car 7, lap 5
  Prompts.Expect(TPromptAnswer::Query("1:23.456"));
  W.MenuClick("mnuSetBaseLaptime");
  const auto Asked = Prompts.Asked(TPromptKind::InputQuery);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0].Caption, "Set base laptime");
  EXPECT_EQ(Asked[0].Text, "Lap 5");
  // The box offers the present base lap in seconds, 90 + 4 for lap 4.
  EXPECT_EQ(Asked[0].Shown, "94");
  // The new base goes to both stops on lap 5, cars 7 and 8, not just to the current row; car 9
  // stopped on lap 3 and keeps its 92 s.
  EXPECT_EQ(Column("BaseLap"), "92.000,83.456,83.456");
  // The time lost follows the base: 190 - 83.456 = 106.544 and 200 - 83.456 = 116.544.
  EXPECT_EQ(Column("TimeLost"), "93.000,106.544,116.544");
  // Row 1 is car 9. Text that is no lap time brings a message and leaves its base as it was.
  W.dbgResults->SetCurrent(0, 1);
  Prompts.Expect(TPromptAnswer::Query("abc"));
  W.MenuClick("mnuSetBaseLaptime");
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"invalid laptime"});
  EXPECT_EQ(Column("BaseLap"), "92.000,83.456,83.456");
}

TEST_F(PitStopWindowTest, FiltersFromTheMenu) {
  TfrmPitStopAnalysis& W = NewWindow();
  Show(W);
  // trigger() flips the check of the item as a user's click does, so the second trigger below
  // takes the filter off again.
  W.Item("mnuExcludenonGreenStops")->trigger();
  EXPECT_EQ(Column("Car"), "7,8");
  W.Item("mnuExcludenonGreenStops")->trigger();
  EXPECT_EQ(Column("Car"), "9,7,8");
  // Both conditions must hold: cars 7 and 9 lost 96 s and 93 s, which leaves car 8 with its 106 s.
  Prompts.Expect(TPromptAnswer::Query("TimeLost > 100 AND Flag = 'G'"));
  W.Item("mnuCustomFilter")->trigger();
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputQuery).back().Caption, "Set Custom Filter");
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputQuery).back().Text, "Enter Filter. Times in seconds. ()");
  EXPECT_EQ(W.CustomFilter, "TimeLost > 100 AND Flag = 'G'");
  EXPECT_EQ(Column("Car"), "8");
  // A filter that is no expression is refused and the table stays whole.
  Prompts.Expect(TPromptAnswer::Query("Car = '7'; DROP TABLE x"));
  W.MenuClick("mnuCustomFilter");  // still checked: asks again
  // Positions count from 1: "Car = '7'" takes nine characters, so the semicolon is the tenth.
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Invalid filter: unexpected ';' at position 10"});
  EXPECT_EQ(Column("Car"), "9,7,8");
  // Unchecking removes the filter without asking.
  W.CustomFilter = "Car = '7'";
  // No answer is queued for this trigger, since taking the check away must not open a prompt.
  W.Item("mnuCustomFilter")->trigger();
  EXPECT_EQ(Column("Car"), "9,7,8");
}

TEST_F(PitStopWindowTest, PrintCsvAndClipboard) {
  LiveSession.EventName = "Sebring";
  LiveSession.TrackName = "Sebring International";
  TfrmPitStopAnalysis& W = NewWindow();
  Show(W);
  QPrinter Printer(QPrinter::HighResolution);
  // Printing to a PDF file needs no printer on the machine.
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("stops.pdf")));
  TPrinterJob Job(Printer);
  ASSERT_TRUE(W.PrintGrid(Job, "2024-05-01 10:11:12"));
  QFile Pdf(QString::fromStdString(PathOf("stops.pdf")));
  ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
  // A PDF file begins with these four bytes; the printed page itself is not compared.
  EXPECT_TRUE(Pdf.read(4) == "%PDF");

  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("stops.csv")));
  W.MenuClick("mnuSaveCSV");
  EXPECT_EQ(Prompts.Asked(TPromptKind::SaveFile).back().Caption, "Save CSV");
  const std::string Csv = ReadText(PathOf("stops.csv"));
  EXPECT_TRUE(Csv.starts_with("P,Car,Class,Driver,Stop,Lap,BaseLap,InLap,PitLane,OutLap,Total,Average,TimeLost,Pit-4,"))
      << Csv;
  // The row starts with the rank on lap 5, the car number and the class.
  EXPECT_NE(Csv.find("\r\n5,7,GT,"), std::string::npos) << Csv;

  W.MenuClick("mnuCopyToClipboard");
  const QString Text = QApplication::clipboard()->text();
  EXPECT_TRUE(Text.startsWith("P\tCar\tClass\t")) << Text.toStdString();
  // The clipboard carries the bare value 25, where the grid shows "25.000".
  EXPECT_TRUE(Text.contains("\t25\t")) << Text.toStdString();  // car 7's pit lane
}

TEST_F(PitStopWindowTest, LayoutFilesAndHiddenColumns) {
  {
    // A layout of three columns is too few: the columns are reset.
    TDbGrid G;
    G.SetColumns({{"Car", "", 40}, {"Lap", "", 40}, {"TimeLost", "", 40}});
    // The layout is saved before the window is built, so that showing the window already finds it.
    ASSERT_TRUE(G.SaveColumns(PathOf("ZU2_PitStops.dbg")));
  }
  TfrmPitStopAnalysis& W = NewWindow();
  Show(W);
  EXPECT_EQ(W.dbgResults->Columns().size(), PitStopFields().size());
  W.MenuClick("mnuLoadLayout");
  EXPECT_EQ(W.dbgResults->Columns().size(), PitStopFields().size());
  // Options hide their columns and save the settings.
  W.Item("mnuEngine")->trigger();
  // A hidden column stays in the grid with width 0, so ColOf still finds it.
  EXPECT_EQ(W.dbgResults->ColWidth(ColOf("Engine")), 0);
  W.Item("mnuShowPostPitLaptimes")->trigger();
  EXPECT_EQ(W.dbgResults->ColWidth(ColOf("Pit+1")), 0);
  EXPECT_GT(W.dbgResults->ColWidth(ColOf("Pit-1")), 0);
  // Each of the two options changed above calls the setup page hook at least once.
  EXPECT_GE(SetupPageShown, 2);
  // The fallback is true, so the check passes only with a stored false.
  EXPECT_FALSE(IniFile(PathOf("Korvane.ini")).ReadBool("frmPitStopAnalysis", "mnuEngine", true));
  // "Save layout": the settings with the grid's own column file beside them.
  W.MenuClick("Savelayout1");
  EXPECT_TRUE(IniFile(PathOf("Korvane.ini")).ValueExists("frmPitStopAnalysis", "CustomFilter"));
  EXPECT_TRUE(std::filesystem::exists(PathOf("frmPitStopAnalysis_dbgResults.dbg")));
  // A layout of every column loads with its widths, and again at each rebuild.
  ASSERT_TRUE(W.dbgResults->SaveColumns(PathOf("ZU2_PitStops.dbg")));
  // The option brings the column back, but loading the layout sets its width to 0 again, and so
  // does the rebuild by mnuRefresh. The file has the last word over the option.
  W.Item("mnuEngine")->trigger();
  EXPECT_GT(W.dbgResults->ColWidth(ColOf("Engine")), 0);
  W.MenuClick("mnuLoadLayout");
  EXPECT_EQ(W.dbgResults->ColWidth(ColOf("Engine")), 0);
  W.MenuClick("mnuRefresh");
  EXPECT_EQ(W.dbgResults->ColWidth(ColOf("Engine")), 0);
  // "Hide Column" hides the column of the last right-button press.
  const QRect R = W.dbgResults->CellRect(ColOf("Driver"), 1);
  QTest::mousePress(W.dbgResults->Viewport(), Qt::RightButton, {}, R.center());
  QTest::mouseRelease(W.dbgResults->Viewport(), Qt::RightButton, {}, R.center());
  // The right-button press can open the popup menu. It is closed here so that it does not stay
  // open over the steps that follow.
  if (QWidget* Popup = QApplication::activePopupWidget()) Popup->close();
  EXPECT_TRUE(W.Item("mnuHideColumn")->isEnabled());
  W.MenuClick("mnuHideColumn");
  EXPECT_EQ(W.dbgResults->ColWidth(ColOf("Driver")), 0);
}

TEST_F(PitStopWindowTest, ClassesSubMenuAndClassMenusIni) {
  ClassList.resize(1);
  ClassList[0].Name = "GT";
  TfrmPitStopAnalysis& W = NewWindow();
  W.ppmMenuPopup();
  // With a single class there is nothing to exclude or choose, so both entries are hidden.
  EXPECT_FALSE(W.Item("mnuExcludeOtherClasses")->isVisible());
  EXPECT_FALSE(W.Menu.SubMenu("mnuClasses")->menuAction()->isVisible());
  // A second class: both shown, one item per class, its check read from "ClassMenus.ini".
  {
    IniFile Ini(PathOf("ClassMenus.ini"));
    // Item names come from class names: the hyphen of "LMP-2" becomes an underscore and the blank
    // of "GT 3" is dropped. The check is kept under "frmMain", not under this window's own name.
    Ini.WriteBool("frmMain", "mnuLMP_2", false);
    ASSERT_TRUE(Ini.UpdateFile());
  }
  ClassList.resize(3);
  ClassList[1].Name = "LMP-2";
  ClassList[2].Name = "GT 3";
  AddStopWindowCar("31", "LMP-2", 4, 25000);
  AddStopWindowCar("32", "GT 3", 4, 25000);
  // The menu has to pop up again for the new classes to get their items.
  W.ppmMenuPopup();
  EXPECT_TRUE(W.Item("mnuExcludeOtherClasses")->isVisible());
  ASSERT_NE(W.Item("mnuLMP_2"), nullptr);
  ASSERT_NE(W.Item("mnuGT3"), nullptr);
  EXPECT_FALSE(W.Item("mnuLMP_2")->isChecked());
  EXPECT_TRUE(W.Item("mnuGT3")->isChecked());
  Show(W);
  W.Item("mnuShowAll")->trigger();
  // Car 32 stopped on lap 4, between car 9 on lap 3 and the two on lap 5. Car 31 did too, but its
  // class is unchecked.
  EXPECT_EQ(Column("Car"), "9,32,7,8");
  // "All" checks every class.
  W.MenuClick("mnuAllClasses");
  EXPECT_TRUE(W.Item("mnuLMP_2")->isChecked());
  // Cars 31 and 32 have the same elapsed time, 425000, and appear in the order they were added.
  EXPECT_EQ(Column("Car"), "9,31,32,7,8");
}

TEST_F(PitStopWindowTest, SettingsComeBackAndTheWindowStaysOnTheDesktop) {
  {
    TfrmPitStopAnalysis& W = NewWindow();
    W.CustomFilter = "Lap > 3";
    W.Item("mnuShowAll")->setChecked(true);
    // The cast makes the null a string pointer and so picks that form of the method. With null the
    // settings go to the file named by the SettingsBase hook, which is read back below.
    W.SaveSettings(static_cast<const std::string*>(nullptr));
  }
  IniFile Ini(PathOf("Korvane.ini"));
  EXPECT_EQ(Ini.ReadString("frmPitStopAnalysis", "CustomFilter", ""), "Lap > 3");
  EXPECT_EQ(Ini.ReadInteger("frmPitStopAnalysis", "FontSize", 0), 8);
  // Both values lie outside the 1280 x 800 desktop, one beyond the right edge and one above the
  // top, so loading has to correct each direction.
  Ini.WriteInteger("frmPitStopAnalysis", "Left", 5000);
  Ini.WriteInteger("frmPitStopAnalysis", "Top", -300);
  // The edits sit in this object until they are written out; the second window reads the file.
  ASSERT_TRUE(Ini.UpdateFile());
  TfrmPitStopAnalysis& W = NewWindow();
  W.LoadSettings(static_cast<const std::string*>(nullptr));
  EXPECT_EQ(W.CustomFilter, "Lap > 3");
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_GE(W.x(), 0);
  EXPECT_LE(W.x() + W.width(), 1280);
  EXPECT_EQ(W.y(), 0);
}

}  // namespace
