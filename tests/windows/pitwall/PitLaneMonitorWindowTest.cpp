// The pit lane monitor window offscreen: its menu, the two time inputs and
// the refresh rate answered by scripted prompts, hiding a car by a double
// click, a ".fields" file and "ClassMenus.ini" from the data folder, its
// settings, CSV and clipboard text with their marker letters, and the cell
// looks painted from the copied rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include <fstream>
#include <sstream>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"

namespace {

// Each test starts from an emptied session model, adds its cars and files, then builds the window
// with NewWindow and reads the grid through Cell. The model lives in globals shared by the whole
// test program, so TearDown has to put back what SetUp changed.
class PitLaneMonitorWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetSessionModel();
    // One blank entry takes index 0, so the cars pushed by AddCarsInLane start at index 1.
    PitOrder.assign(1, TScoreboard());
    CombinedOrder.assign(1, TScoreboard());
    LiveCompetitors.reserve(64);
    PitInLineIndex = 1;
    PitOutLineIndex = 2;
    // Both times are in milliseconds, so 30000 is the "0:30.000" a user would type.
    MinimumRequiredTime = 30000;
    PitBoxToPitOutTime = 8000;
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    LiveSession.Decimals = 3;
  }
  void TearDown() override {
    // The window goes first, while the model it reads still stands; the globals are cleared after
    // it.
    Window.reset();
    ResetSessionModel();
    MinimumRequiredTime = PitBoxToPitOutTime = 0;
    PitInLineIndex = PitOutLineIndex = -1;
    TWidgetTest::TearDown();
  }
  // The hooks replace the real dialogs, folder and screen. Files the window reads while it is
  // built, such as the ".fields" file, must be in DataDir before this call. A second call destroys
  // the window of the first.
  TfrmPitLaneMonitor& NewWindow() {
    TfrmPitLaneMonitor::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [this] { return DataDir + "/"; };
    // A fixed desktop keeps the limits checked in SettingsRoundTrip independent of the machine's
    // screen.
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    Window = std::make_unique<TfrmPitLaneMonitor>(H);
    return *Window;
  }
  // Cars in the pit lane since 100 s, with a yellow last line for car 2.
  void AddCarsInLane(int Count, const std::string& Class = "") {
    for (int I = 1; I <= Count; ++I) {
      TCompetitorInfo C;
      C.Number = std::to_string(I);
      C.Status = "In Pit";
      C.ClassName = Class;
      C.ClassIndex = -1;
      C.Rank = I;
      C.Live.LastLineName = "PI";
      C.Live.LastLineFlag = I == 2 ? "Y" : "G";
      C.Live.LastLineElapsed = 100000;
      TSectionTimes S;
      // Time in the lane counts from here: at 110 s of session time it is 10 s.
      S.StartElapsed = 100000;
      C.PitStopList.push_back(S);
      LiveCompetitors.push_back(C);
      PitOrder.push_back({I - 1, 0});
      PositionOrder.push_back({I - 1, 0});
    }
  }
  // Columns are looked up by their title in row 0, since a ".fields" file can change which ones
  // there are and where. The first match wins; -1 means no such title.
  int ColOf(const std::string& Title) const {
    for (int C = 0; C < Window->sgdResults->ColCount(); ++C)
      if (Window->sgdResults->Cell(C, 0) == Title) return C;
    return -1;
  }
  std::string Cell(const std::string& Title, int Row) const { return Window->sgdResults->Cell(ColOf(Title), Row); }

  std::unique_ptr<TfrmPitLaneMonitor> Window;
};

TEST_F(PitLaneMonitorWindowTest, AFreshWindow) {
  TfrmPitLaneMonitor& W = NewWindow();
  EXPECT_EQ(W.windowTitle(), "Pit Lane Monitor");
  EXPECT_EQ(W.objectName(), "frmPitLaneMonitor");
  EXPECT_EQ(W.size(), QSize(349, 349));
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(W.tmrUpdate.interval(), 500);
  EXPECT_EQ(W.Core().FreezeLap, -1);
  for (const char* On : {"mnuShowDetails", "mnuShadedRows", "mnuShowAllCars", "mnuShowLastStops"})
    EXPECT_TRUE(W.Item(On)->isChecked()) << On;
  for (const char* Off : {"mnuPause", "mnuShowDriver", "mnuSortbyPitInTime", "mnuExcludeOtherClasses"})
    EXPECT_FALSE(W.Item(Off)->isChecked()) << Off;
  EXPECT_EQ(W.Item("mnuUndo")->shortcut(), QKeySequence("Ctrl+Z"));
  EXPECT_EQ(W.Item("mnuPause")->shortcut(), QKeySequence("P"));
  EXPECT_EQ(W.Item("mnuPitBoxToPitOutTime")->toolTip(), "Launch time");
  // Columns count from 0, so this is the thirteenth title of the default layout.
  EXPECT_EQ(W.sgdResults->Cell(12, 0), "CountDown");
}

// "Font" on a shown window: every shown column widens to its sample in the
// new font, the titles are not clipped.
TEST_F(PitLaneMonitorWindowTest, AFontChangeWidensTheColumnsAtOnce) {
  TfrmPitLaneMonitor& W = NewWindow();
  W.show();
  AddCarsInLane(2);
  W.Core().UpdatePitLane();
  TFontChoice Big;
  Big.Size = 24;
  // The answer is queued before the item is triggered, because the prompt takes it during the
  // trigger.
  Prompts.Expect(TPromptAnswer::FontChoice(Big));
  W.Item("mnuFont")->trigger();
  // With the answer unused the font would not have changed, and the widths below would prove
  // nothing.
  ASSERT_TRUE(Prompts.AllAnswered());
  const QFontMetrics Metrics(W.sgdResults->font());
  for (const auto& [Title, Sample] : std::vector<std::pair<std::string, std::string>>{
           {"Nr", "000"}, {"Gap", "00.0000"}, {"Elapsed", "0:00:00.0000"}, {"CountDown", "CountDown"}})
    EXPECT_GE(W.sgdResults->ColWidth(ColOf(Title)), Metrics.horizontalAdvance(QString::fromStdString(Sample)))
        << Title;
}

TEST_F(PitLaneMonitorWindowTest, TheTwoTimeInputs) {
  TfrmPitLaneMonitor& W = NewWindow();
  struct TCase {
    bool Cancel;
    const char* Answer;
    int32_t Ms;
  };
  // The order matters, as each case starts from the value the one before left. Text that is no
  // time sets 0 instead of keeping 30000; "1:05.500" is 60000 + 5500 ms; Cancel keeps that 65500.
  const TCase Cases[] = {{false, "0:30.000", 30000}, {false, "abc", 0}, {false, "1:05.500", 65500},
                         {true, "", 65500}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    Prompts.Expect(C.Cancel ? TPromptAnswer::Cancelled(TPromptKind::InputBox) : TPromptAnswer::Input(C.Answer));
    W.MenuClick("mnuMinimumRequiredTime");
    EXPECT_EQ(MinimumRequiredTime, C.Ms);
  }
  const auto Asked = Prompts.Asked(TPromptKind::InputBox);
  // A cancelled box counts as asked, so four cases give four prompts.
  ASSERT_EQ(Asked.size(), 4u);
  EXPECT_EQ(Asked[0].Caption, "Minimum REQUIRED Pit Stop Time");
  EXPECT_EQ(Asked[0].Text, "Enter Minimum Required Pit Stop Time");
  // A time without decimals is accepted too: 8 s become 8000 ms.
  Prompts.Expect(TPromptAnswer::Input("0:08"));
  W.MenuClick("mnuPitBoxToPitOutTime");
  EXPECT_EQ(PitBoxToPitOutTime, 8000);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox).back().Caption, "Pit Box To Pit Out Time");
  // With a minimum the count-down column shows; without, its width is 0.
  EXPECT_GT(W.sgdResults->ColWidth(ColOf("CountDown")), 0);
  Prompts.Expect(TPromptAnswer::Input("0"));
  W.MenuClick("mnuMinimumRequiredTime");
  EXPECT_EQ(W.sgdResults->ColWidth(ColOf("CountDown")), 0);
  // The refresh rate: an integer, or nothing.
  Prompts.Expect(TPromptAnswer::Input("250"));
  W.MenuClick("mnuTimedRefreshes");
  EXPECT_EQ(W.tmrUpdate.interval(), 250);
  // Text that is no number keeps the old interval of 250 ms, unlike the time input above, where
  // "abc" gave 0.
  Prompts.Expect(TPromptAnswer::Input("fast"));
  W.MenuClick("mnuTimedRefreshes");
  EXPECT_EQ(W.tmrUpdate.interval(), 250);
}

TEST_F(PitLaneMonitorWindowTest, CountDownPaintedFromTheCopiedRows) {
  AddCarsInLane(3);
  TfrmPitLaneMonitor& W = NewWindow();
  // The window is made wide so that the count-down column is in view: its cell rectangle and
  // pixels are read below.
  Show(W, 1400, 349);
  // 110 - 100 = 10 s in the lane, which leaves 30 - 10 = 20 s of the required minimum.
  LiveSession.ElapsedSeconds = 110;
  W.Core().UpdatePitLane();
  EXPECT_EQ(Cell("CountDown", 1), "20");
  EXPECT_EQ(Cell("PitLane", 1), "10");
  EXPECT_EQ(W.sgdResults->RowCount(), 5) << "one blank row below the last car";
  // The painter reads the copy, not the model: empty the model and paint.
  {
    // The lock covers just the clearing of the model and is released before the grid paints.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors.clear();
    PitOrder.assign(1, TScoreboard());
  }
  const QImage Image = W.sgdResults->Viewport()->grab().toImage();
  const QRect R = W.sgdResults->CellRect(ColOf("CountDown"), 1);
  ASSERT_TRUE(R.isValid());
  EXPECT_EQ(Image.pixelColor(R.topLeft() + QPoint(2, 2)), QColor(255, 0, 0)) << "hold: red";
  // Row 2 crossed its last line under yellow, on a shaded row (25 % darker).
  const QRect Lap = W.sgdResults->CellRect(ColOf("Lap"), 2);
  // Yellow at three quarters: 0.75 * 255 = 191.25, cut to 191, while blue stays 0.
  EXPECT_EQ(Image.pixelColor(Lap.topLeft() + QPoint(2, 2)), QColor(191, 191, 0));
}

TEST_F(PitLaneMonitorWindowTest, HidingACarByADoubleClickAndUndo) {
  AddCarsInLane(3);
  // A status unlike that of the other cars shows that hiding keeps the old text and puts it in
  // brackets, from which undo can restore it.
  LiveCompetitors[1].Status = "Active";
  TfrmPitLaneMonitor& W = NewWindow();
  Show(W);
  W.Core().UpdatePitLane();
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  // The signal is sent directly, so no mouse position is involved; row 2 holds car 2.
  emit W.sgdResults->cellDoubleClicked(ColOf("Nr"), 2);
  ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text, "Hide Car 2?");
  EXPECT_EQ(LiveCompetitors[1].Status, "(Active)");
  W.Core().UpdatePitLane();
  // The list has an entry at index 0 ahead of the cars, so two cars left give 3, and the undo
  // below brings it back to 4.
  EXPECT_EQ(W.Core().PitLaneList.size(), 3u);
  // A double click outside a number column asks nothing.
  emit W.sgdResults->cellDoubleClicked(ColOf("Gap"), 1);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  W.MenuClick("mnuUndo");
  W.MenuClick("mnuRefresh");
  EXPECT_EQ(W.Core().PitLaneList.size(), 4u);
}

TEST_F(PitLaneMonitorWindowTest, FilesOfTheDataFolder) {
  // Binary mode keeps the line ends as written. The unnamed stream closes at the end of the
  // statement, so the file is complete before the window opens it.
  std::ofstream(PathOf("PitLaneMonitor.fields"), std::ios::binary) << "#\r\nNr\r\nLSP\r\nLD\r\nCLS\r\n";
  std::ofstream(PathOf("ClassMenus.ini"), std::ios::binary) << "[frmPitLaneMonitor]\r\nmnuGT=0\r\n";
  AddCarsInLane(2, "GT");
  // Car 1 stays in GT and car 2 moves to P1, so switching GT off must leave car 2 alone in the
  // list.
  LiveCompetitors[1].ClassName = "P1";
  for (const char* Name : {"GT", "P1"}) {
    TClassLeader K;
    K.Name = Name;
    ClassList.push_back(K);
  }
  TfrmPitLaneMonitor& W = NewWindow();
  EXPECT_EQ(W.sgdResults->Cell(2, 0), "LSP");
  EXPECT_EQ(W.sgdResults->Cell(3, 0), "LD");
  // The class items are looked up after the menu has popped up, which is when they are made from
  // ClassList.
  W.ppmMenuPopup();
  ASSERT_NE(W.Item("mnuGT"), nullptr);
  // "ClassMenus.ini" turns GT off; P1 has no key there and comes up checked.
  EXPECT_FALSE(W.Item("mnuGT")->isChecked());
  EXPECT_TRUE(W.Item("mnuP1")->isChecked());
  W.Core().UpdatePitLane();
  ASSERT_EQ(W.Core().PitLaneList.size(), 2u);
  EXPECT_EQ(W.Core().PitLaneList[1].Nr, "2");
  // Copy and CSV keep the marker letters ("P": the car is in the lane).
  W.MenuClick("mnuCopyToClipboard");
  const QString Text = QApplication::clipboard()->text();
  EXPECT_TRUE(Text.startsWith("#\tNr\tLSP\tLD\tCLS")) << Text.toStdString();
  EXPECT_TRUE(Text.contains("\tP2\t")) << Text.toStdString();
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("pit.csv")));
  W.MenuClick("mnuSaveCSV");
  std::stringstream Csv;
  Csv << std::ifstream(PathOf("pit.csv"), std::ios::binary).rdbuf();
  EXPECT_NE(Csv.str().find("P2"), std::string::npos) << Csv.str();
  // "Reset Columns": the default titles, written back.
  W.MenuClick("mnuResetColumns");
  EXPECT_EQ(W.sgdResults->Cell(2, 0), "Driver");
}

TEST_F(PitLaneMonitorWindowTest, SettingsRoundTrip) {
  TfrmPitLaneMonitor& W = NewWindow();
  // Left=5000 lies far to the right of the 1280 pixel desktop, so loading has to move the window.
  // mnuShowDriver is off in a fresh window, so its 1 is a real change.
  IniFile In;
  In.LoadFromString(
      "[frmPitLaneMonitor]\nLeft=5000\nTop=20\nGapThreshold=2000\nPitBoxToPitOutTime=9000\nmnuShowDriver=1\n"
      "PassAroundColor=123\n");
  W.LoadSettings(In);
  EXPECT_EQ(W.Core().GapThreshold, 2000);
  // This value is a global and not part of the window's core, yet it is loaded and saved with the
  // window's settings.
  EXPECT_EQ(PitBoxToPitOutTime, 9000);
  EXPECT_TRUE(W.Item("mnuShowDriver")->isChecked());
  EXPECT_LE(W.x() + W.width(), 1280) << "moved back onto the desktop";
  IniFile Out;
  W.SaveSettings(Out);
  // The fallbacks here and below differ from the expected values, so a key that was not written
  // fails its check.
  EXPECT_EQ(Out.ReadInteger("frmPitLaneMonitor", "GapThreshold", 0), 2000);
  EXPECT_EQ(Out.ReadInteger("frmPitLaneMonitor", "PitBoxToPitOutTime", 0), 9000);
  EXPECT_EQ(Out.ReadInteger("frmPitLaneMonitor", "PassAroundColor", 0), 123);
  EXPECT_FALSE(Out.ReadBool("frmPitLaneMonitor", "Docked", true));
}

}  // namespace
