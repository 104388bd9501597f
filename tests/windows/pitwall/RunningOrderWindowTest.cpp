// The running order window offscreen: a fresh window's menu, its settings
// (position back on the desktop, "Highlight Gap", "ClassMenus.ini"), the
// class sub-menus, hiding a car by a double click, print, clipboard and the
// cell looks painted from the order's copied rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTest>

#include <fstream>

#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/WidgetFixture.h"
#include "windows/pitwall/RunningOrderWindow.h"

namespace {

// Drives the running order window offscreen and reads the results back from its menu, grid,
// settings, PDF file and clipboard. The tests share the model's globals (LiveCompetitors,
// CombinedOrder, ClassList, LiveSession), which are reset before and after each test. A test fills
// them, writes any file the window should find, and then calls NewWindow, which passes in scripted
// prompts, the test's data folder and a fixed desktop size. Cars reach the grid when
// Core().UpdateRunningOrder() runs, so a test that changes a car must update again before it reads
// cells. A prompt's answer has to be queued before the action that asks.
class RunningOrderWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetSessionModel();
    CombinedOrder.assign(1, TScoreboard());
    // With room for 64 cars reserved, adding cars does not move the ones already listed, so
    // references to them hold up to that count.
    LiveCompetitors.reserve(64);
  }
  void TearDown() override {
    // The window is destroyed before the model is reset, so it never lives on over emptied lists.
    Window.reset();
    ResetSessionModel();
    TWidgetTest::TearDown();
  }
  TfrmRunningOrder& NewWindow() {
    TfrmRunningOrder::THooks H;
    H.Prompts = &Prompts;
    // The lambda captures the fixture, so the window must not outlive it; TearDown's reset sees to
    // that.
    H.DataFolder = [this] { return DataDir + "/"; };
    H.Desktop = [] { return QRect(0, 0, 1280, 800); };
    // A second call builds the new window first and then destroys the old one, so a reference from
    // an earlier call is dead afterwards.
    Window = std::make_unique<TfrmRunningOrder>(H);
    return *Window;
  }
  void AddCars(int Count) {
    ViewSession.TrackStatus = "G";
    for (int I = 1; I <= Count; ++I) {
      TCompetitorInfo C;
      C.Number = std::to_string(I);
      C.Status = "Active";
      C.GapOnTrack = 1000 * I;
      C.Live.LastLineName = "SF";
      // Car 2 alone crossed its last line under yellow, which gives the look and clipboard tests
      // one row that differs from the rest.
      C.Live.LastLineFlag = I == 2 ? "Y" : "G";
      LiveCompetitors.push_back(C);
      CombinedOrder.push_back({I - 1, 0});
    }
  }
  void AddClass(const std::string& Name) {
    TClassLeader K;
    K.Name = Name;
    ClassList.push_back(K);
  }
  static IniFile Settings(const std::string& Text) {
    IniFile I;
    I.LoadFromString(Text);
    return I;
  }
  // Finds a column by its title in row 0, so tests need not fix its position; -1 means no column
  // has the title.
  int ColOf(const std::string& Title) const {
    for (int C = 0; C < Window->sgdResults->ColCount(); ++C)
      if (Window->sgdResults->Cell(C, 0) == Title) return C;
    return -1;
  }
  std::unique_ptr<TfrmRunningOrder> Window;
};

TEST_F(RunningOrderWindowTest, AFreshWindow) {
  TfrmRunningOrder& W = NewWindow();
  std::vector<std::string> Checked;
  for (const auto& [Name, A] : W.Menu.Items())
    if (A->isChecked()) Checked.push_back(Name);
  // The vectors are compared in order, so this also relies on Items() giving the names
  // alphabetically.
  EXPECT_EQ(Checked, (std::vector<std::string>{"mnuCautionOnly", "mnuHideInactive", "mnuHighlightPassAround",
                                                "mnuLiveRank", "mnuOpenOnCaution", "mnuShadedRows",
                                                "mnuShowDetails"}));
  for (const char* Name : {"mnuShowDetails", "mnuHighlightPassAround", "mnuCautionOnly", "mnuLiveRank",
                           "mnuShadedRows", "mnuHideInactive"})
    EXPECT_TRUE(W.Checked(Name)) << Name;
  EXPECT_FALSE(W.tmrUpdate.isActive());
  EXPECT_EQ(W.windowTitle(), "Running Order");
  EXPECT_EQ(W.sgdResults->ColCount(), 22);
  EXPECT_FALSE(W.Item("mnuStartGrid")->isVisible());
  EXPECT_FALSE(W.Item("mnuStartGrid")->isEnabled());
  // The column list is written at once, in the data folder.
  EXPECT_TRUE(std::filesystem::exists(PathOf("RunningOrder.fields")));
}

TEST_F(RunningOrderWindowTest, SettingsRoundTripAndStayOnTheDesktop) {
  TfrmRunningOrder& W = NewWindow();
  // On the 1280 by 800 desktop from the hook, Left=5000 is far off to the right and Top=-400 is
  // above the screen, so loading has to move the window on both axes.
  W.LoadSettings(Settings("[frmRunningOrder]\nLeft=5000\nTop=-400\nWidth=300\nHeight=200\nmnuGap2Us=1\n"
                          "mnuLiveRank=0\nGapThreshold=2000\nDisplayPrecision=2\n"));
  EXPECT_GE(W.x(), 0);
  EXPECT_LE(W.x() + W.width(), 1280);
  EXPECT_GE(W.y(), 0);
  EXPECT_TRUE(W.Checked("mnuGap2Us"));
  EXPECT_FALSE(W.Checked("mnuLiveRank"));
  // The settings text has no mnuHighlightGap key; the check mark follows from GapThreshold=2000.
  EXPECT_TRUE(W.Item("mnuHighlightGap")->isChecked());
  EXPECT_EQ(PassAroundColor, 255u) << "the window's own default";
  IniFile Out;
  W.SaveSettings(Out);
  EXPECT_EQ(Out.ReadInteger("frmRunningOrder", "GapThreshold", 0), 2000);
  EXPECT_EQ(Out.ReadInteger("frmRunningOrder", "DisplayPrecision", 0), 2);
  EXPECT_TRUE(Out.ReadBool("frmRunningOrder", "mnuGap2Us", false));
  // The fallback is true, so only a value really written as false can pass.
  EXPECT_FALSE(Out.ReadBool("frmRunningOrder", "Docked", true));
  EXPECT_EQ(Out.ReadString("sgdResults", "Col_7_Name", ""), "Nr");
}

TEST_F(RunningOrderWindowTest, HighlightGapIsCheckedWhileAThresholdIsSet) {
  const struct {
    int32_t Caution;
    const char* Answer;
    bool Checked;
    // Each case starts at a threshold of 1000. The answer is in seconds and the threshold in
    // milliseconds, so "1.5" gives 1500. "0" clears it, yet the item stays checked when the
    // caution threshold is 5000. "x" leaves the 1000 in place.
    int32_t Threshold;
  } Cases[] = {{0, "0", false, 0}, {5000, "0", true, 0}, {0, "1.5", true, 1500}, {0, "x", true, 1000}};
  for (const auto& C : Cases) {
    // A new window for each case keeps thresholds from carrying over, while Prompts collects
    // across all four; the single message counted after the loop therefore belongs to "x".
    TfrmRunningOrder& W = NewWindow();
    W.Core().GapThreshold = 1000;
    W.Core().CautionGapThreshold = C.Caution;
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    W.MenuClick("mnuHighlightGap");
    EXPECT_EQ(W.Item("mnuHighlightGap")->isChecked(), C.Checked) << C.Answer;
    EXPECT_EQ(W.Core().GapThreshold, C.Threshold) << C.Answer;
  }
  // A text that is not a number: the standard error message.
  EXPECT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Caption, "Gap Threshold");
}

TEST_F(RunningOrderWindowTest, ClassMenusFromTheClassList) {
  {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // window is made. In the item's name the hyphen of "GT-D Pro" becomes an underscore and the
    // blank is dropped.
    std::ofstream(PathOf("ClassMenus.ini")) << "[frmRunningOrder]\nmnuGT_DPro=0\n[LSP Threshold]\nLMP2=12\n";
  }
  TfrmRunningOrder& W = NewWindow();
  AddClass("GT-D Pro");
  AddClass("LMP2");
  // The class items are looked up after this handler has run, so the classes must be in ClassList
  // by then.
  W.ppmMenuPopup();
  ASSERT_NE(W.Item("mnuGT_DPro"), nullptr);
  ASSERT_NE(W.Item("mnuLSP_GT_DPro"), nullptr);
  EXPECT_FALSE(W.Item("mnuGT_DPro")->isChecked());
  // LMP2 has no menu key in the file, so its item starts checked.
  EXPECT_TRUE(W.Item("mnuLMP2")->isChecked());
  EXPECT_EQ(ClassList[1].LSPThreshold, 12);
  EXPECT_TRUE(W.Menu.SubMenu("mnuClasses")->menuAction()->isVisible());
  // The threshold item asks and writes the file.
  Prompts.Expect(TPromptAnswer::Input("9"));
  W.Item("mnuLSP_LMP2")->trigger();
  EXPECT_EQ(ClassList[1].LSPThreshold, 9);
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox).back().Caption, "LSP Threshold for LMP2");
  // A new IniFile reads from disk, which shows that the answer was stored and not just kept in
  // ClassList.
  EXPECT_EQ(IniFile(PathOf("ClassMenus.ini")).ReadInteger("LSP Threshold", "LMP2", 0), 9);
  // One class: "Classes" hidden, the threshold items ask nothing.
  ClassList.resize(1);
  W.ppmMenuPopup();
  EXPECT_FALSE(W.Menu.SubMenu("mnuClasses")->menuAction()->isVisible());
  // The count is taken after the earlier prompt, so the comparison below sees only what this click
  // adds.
  const size_t Asked = Prompts.Asked().size();
  W.MenuClick("mnuLSP_GT_DPro");
  EXPECT_EQ(Prompts.Asked().size(), Asked) << "nothing is asked with one class";
  EXPECT_EQ(IniFile(PathOf("ClassMenus.ini")).ReadInteger("LSP Threshold", "GT DPro", -1), -1);
}

TEST_F(RunningOrderWindowTest, DoubleClickOnACarNumberHidesIt) {
  AddCars(20);
  TfrmRunningOrder& W = NewWindow();
  // The window needs enough height for row 3 to be visible, otherwise its cell rectangle could be
  // empty and there would be nothing to click.
  Show(W, 700, 600);
  W.Core().UpdateRunningOrder();
  ASSERT_EQ(W.sgdResults->RowCount(), 21);
  const int Nr = ColOf("Nr");
  ASSERT_GE(Nr, 0);
  // The cell joins the flag letter of the last line crossed to the car number, here G and 3.
  EXPECT_EQ(W.sgdResults->Cell(Nr, 3), "G3");
  const QRect R = W.sgdResults->CellRect(Nr, 3);
  ASSERT_FALSE(R.isEmpty());
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  // A real double click begins with a press and a release, so the viewport gets those events
  // first.
  QTest::mousePress(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  QTest::mouseRelease(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  QTest::mouseDClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm)[0].Text, "Hide Car 3?");
  // Hiding puts the status in parentheses and leaves the car at its index in the list; the grid
  // changes with the next update, when car 4 moves up into row 3.
  EXPECT_EQ(LiveCompetitors[2].Status, "(Active)");
  W.Core().UpdateRunningOrder();
  EXPECT_EQ(W.sgdResults->Cell(Nr, 3), "G4");
  // The look comes from the copied rows: row 2 crossed under yellow
  // (shaded when the row shading is on).
  W.Item("mnuShadedRows")->trigger();
  EXPECT_FALSE(W.Checked("mnuShadedRows"));
  // Row 2 is car 2, the one AddCars gives the Y flag.
  const TCellLook L = W.sgdResults->CellLook(ColOf("Lap"), 2);
  EXPECT_EQ(L.Background, 65535u);
}

TEST_F(RunningOrderWindowTest, PrintAndClipboardKeepWhatTheGridShows) {
  AddCars(4);
  LiveSession.EventName = "Sebring";
  LiveSession.TrackName = "Sebring International";
  TfrmRunningOrder& W = NewWindow();
  Show(W);
  W.Core().UpdateRunningOrder();
  // The print time is passed in as text, so the title can be compared exactly.
  EXPECT_EQ(W.PrintTitle("2024-05-01 10:11:12"),
            "Running Order Sebring-Sebring International (Printed at:2024-05-01 10:11:12)");
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("order.pdf")));
  TPrinterJob Job(Printer);
  ASSERT_TRUE(W.PrintGrid(Job, "2024-05-01 10:11:12"));
  QFile Pdf(QString::fromStdString(PathOf("order.pdf")));
  ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Pdf.read(4) == "%PDF");
  // The copy keeps the marker letters.
  W.MenuClick("mnuCopyDatatoClipboard");
  const QString Text = QApplication::clipboard()->text();
  // The tabs on both sides show that the field is exactly Y2: car 2 with its yellow marker.
  EXPECT_TRUE(Text.contains("\tY2\t")) << Text.toStdString();
  EXPECT_TRUE(Text.startsWith("#\t")) << Text.toStdString();
}

TEST_F(RunningOrderWindowTest, ResetColumnsAndAColumnListWithoutLastLap) {
  {
    // The last title is LastLap, at index 21. The shortened list is written before the window
    // exists because the window reads it while being built, and it must still end up with that
    // column.
    std::vector<std::string> T = RunningOrderTitles();
    T.pop_back();
    std::ofstream(PathOf("RunningOrder.fields"), std::ios::binary) << ColumnListBytes(T);
  }
  TfrmRunningOrder& W = NewWindow();
  EXPECT_EQ(W.sgdResults->Cell(21, 0), "LastLap");
  // The altered title is saved to the file too, so the reset has to restore both the grid and the
  // file.
  W.sgdResults->SetCell(7, 0, "X");
  W.Core().SaveColumnList();
  W.MenuClick("mnuResetColumns");
  EXPECT_EQ(W.sgdResults->Cell(7, 0), "Nr");
  std::vector<std::string> Lines;
  std::ifstream In(PathOf("RunningOrder.fields"), std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  ASSERT_TRUE(ParseColumnList(S.str(), Lines));
  EXPECT_EQ(Lines, RunningOrderTitles());
}

}  // namespace
