// The setup dialog's report sub-tabs in the real main window, offscreen,
// over the report windows as the program makes them and the recorded
// Sebring session: the sub-tabs of owners no module lists are disabled,
// the others write their windows' options and run their commands, and the
// windows' own option changes reload the open sub-tab.
#include "tests/app/window/MainWindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

#include "model/Settings.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/core/MenuItems.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"
#include "windows/pitwall/RunningOrderWindow.h"
#include "windows/setup/ReportTabs.h"
#include "windows/setup/SetupWindow.h"
#include "windows/stints/DriveTimesReport.h"
#include "windows/laptimes/LapTimesWindow.h"
#include "windows/timecards/TimeCardWindow.h"

namespace {

class ReportTabsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
    Seed("");
    Start({"-offline"});
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  }
  void TearDown() override {
    if (TfrmSetup* D = Dialog()) D->hide();
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      TowFilter = 0;
    }
    TMainWindowTest::TearDown();
  }
  TfrmSetup* Dialog() const {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    return L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
  }
  TReportPages& Pages() {
    TReportPages* P = Dialog() ? ReportPagesOf(*Dialog()) : nullptr;
    EXPECT_NE(P, nullptr);
    return *P;
  }
  // The dialog shown on the Reports page, on the sub-tab.
  void Open(const char* Tab) {
    TfrmSetup* D = Dialog();
    ASSERT_NE(D, nullptr);
    D->show();
    D->pgMain->setCurrentWidget(D->Page("tabReports"));
    QWidget* Sub = D->pgReports->findChild<QWidget*>(Tab);
    ASSERT_NE(Sub, nullptr) << Tab;
    if (D->pgReports->currentWidget() == Sub)
      Pages().Tabs().TabChanged(Tab);
    else
      D->pgReports->setCurrentWidget(Sub);
  }
  template <class W>
  W* Control(const char* Name) {
    auto* C = qobject_cast<W*>(Pages().ControlWidget(Name));
    EXPECT_NE(C, nullptr) << Name;
    return C;
  }
  QCheckBox* Box(const char* Name) { return Control<QCheckBox>(Name); }
  void ClickBox(const char* Name) {
    QCheckBox* B = Box(Name);
    ASSERT_TRUE(B && B->isEnabled() && B->isVisible()) << Name;
    QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(4, B->height() / 2));
  }
  void Press(const char* Name) {
    QPushButton* B = Control<QPushButton>(Name);
    ASSERT_TRUE(B && B->isEnabled()) << Name;
    B->click();
  }
  QWidget* Window(const char* Class) const {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    return L ? L->Widget() : nullptr;
  }
  template <class T>
  T* Of(const char* Class) const {
    return dynamic_cast<T*>(Window(Class));
  }
  static QAction* ItemOf(QWidget* W, const char* Name) {
    for (QAction* A : W->findChildren<QAction*>())
      if (A->objectName() == Name) return A;
    return nullptr;
  }
  // The sub-menu's entry with the caption (NoMenuItem: none).
  static TMenuItem EntryOf(IMenuItems& Menus, const char* SubMenu, const std::string& Caption) {
    for (TMenuItem I : Menus.Children(Menus.Find(SubMenu)))
      if (Menus.Caption(I) == Caption) return I;
    return NoMenuItem;
  }
  size_t Asked(TPromptKind Kind) const {
    size_t N = 0;
    for (const TAsked& A : Prompts.Asked()) N += A.Kind == Kind;
    return N;
  }
};

TEST_F(ReportTabsTest, EverySubTabServesItsWindowOnceItsOwnerIsListed) {
  TfrmSetup* D = Dialog();
  ASSERT_NE(D, nullptr);
  // Every owner's module is registered: no sub-tab is left disabled.
  for (const char* Tab : {"tabF1", "tabF2", "tabF3", "tabF4", "tabF6", "tabF8", "tabF9", "tabZU2",
                          "tabDriverPerformance", "tabStints"}) {
    QWidget* Sub = D->pgReports->findChild<QWidget*>(Tab);
    ASSERT_NE(Sub, nullptr) << Tab;
    EXPECT_TRUE(D->pgReports->isTabEnabled(D->pgReports->indexOf(Sub))) << Tab;
  }
  EXPECT_EQ(D->pgReports->currentWidget()->objectName().toStdString(), "tabF1");
  EXPECT_TRUE(Box("ckF2ShowPitTraps")->isEnabled());
  EXPECT_TRUE(Control<QPushButton>("btnDriverPerformanceSaveCSV")->isEnabled());
  // Switching sub-tabs names the shown one in the caption.
  Open("tabF2");
  EXPECT_EQ(D->windowTitle().toStdString(), "Settings - F2 - Best Traps");
  Open("tabF9");
  EXPECT_EQ(D->windowTitle().toStdString(), "Settings - F9 - Running Order");
  Open("tabZU2");
  EXPECT_EQ(D->windowTitle().toStdString(), "Settings - ZU2 - Pit Stop Report");
}

TEST_F(ReportTabsTest, RunningOrderOptionsFollowBothWaysAndItsCommandsShowItFirst) {
  Open("tabF9");
  auto* Order = Of<TfrmRunningOrder>("TfrmRunningOrder");
  ASSERT_NE(Order, nullptr);
  QAction* Shaded = ItemOf(Order, "mnuShadedRows");
  ASSERT_NE(Shaded, nullptr);
  const bool Was = Shaded->isChecked();
  EXPECT_EQ(Box("ckF9ShadedRows")->isChecked(), Was);
  ClickBox("ckF9ShadedRows");
  EXPECT_EQ(Shaded->isChecked(), !Was);
  EXPECT_EQ(Box("ckF9ShadedRows")->isChecked(), !Was);
  // The window's own menu: the open sub-tab follows at once.
  Shaded->trigger();
  EXPECT_EQ(Box("ckF9ShadedRows")->isChecked(), Was);
  // The pit lane monitor's options reload the three boxes from the running order.
  Shaded->setChecked(!Was);
  auto* Monitor = Of<TfrmPitLaneMonitor>("TfrmPitLaneMonitor");
  ASSERT_NE(Monitor, nullptr);
  QAction* MonitorShaded = ItemOf(Monitor, "mnuShadedRows");
  ASSERT_NE(MonitorShaded, nullptr);
  MonitorShaded->trigger();
  EXPECT_EQ(Box("ckF9ShadedRows")->isChecked(), !Was);

  // "Highlight Gap" answered 0 with no caution threshold: unchecked.
  Prompts.Expect(TPromptAnswer::Input("0"));
  ClickBox("ckF9HighlightGap");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_FALSE(ItemOf(Order, "mnuHighlightGap")->isChecked());
  EXPECT_FALSE(Box("ckF9HighlightGap")->isChecked());

  // "Copy to Clipboard" shows the hidden running order and copies its data.
  ASSERT_FALSE(Order->isVisible());
  QGuiApplication::clipboard()->clear();
  Press("btnF9CopyToClipboard");
  EXPECT_TRUE(Order->isVisible());
  EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
  // "Save CSV" on the shown window leaves it shown and saves.
  const std::string File = PathOf("order.csv");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  Press("btnF9SaveCSV");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_TRUE(Order->isVisible());
  EXPECT_TRUE(std::filesystem::exists(File));
}

TEST_F(ReportTabsTest, PitStopReportOptionsAndSaveOverTheRealWindow) {
  Open("tabZU2");
  // The window is made by its show item; "Open Window" opens it.
  Press("btnZU2OpenWindow");
  auto* Stops = Of<TfrmPitStopAnalysis>("TfrmPitStopAnalysis");
  ASSERT_NE(Stops, nullptr);
  EXPECT_TRUE(Stops->isVisible());
  Open("tabZU2");
  EXPECT_FALSE(Control<QPushButton>("btnZU2OpenWindow")->isVisible());
  QAction* Leader = ItemOf(Stops, "mnuTimelostvsLeader");
  ASSERT_NE(Leader, nullptr);
  const bool Was = Leader->isChecked();
  ClickBox("ckZU2TimeLostVsLeader");
  EXPECT_EQ(Leader->isChecked(), !Was);
  EXPECT_EQ(Box("ckZU2TimeLostVsLeader")->isChecked(), !Was);
  // Save CSV on the shown window: shown still, the table rebuilt and saved.
  const std::string File = PathOf("stops.csv");
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  Press("btnZU2SaveCSV");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_TRUE(Stops->isVisible());
  EXPECT_TRUE(std::filesystem::exists(File));
}

TEST_F(ReportTabsTest, LapChartSubTabRunsTheLapChartsCommands) {
  Open("tabF8");
  QWidget* Chart = Window("TfrmLapChart");
  ASSERT_NE(Chart, nullptr);
  ASSERT_FALSE(Chart->isVisible());
  Press("btnF8OpenWindow");
  EXPECT_TRUE(Chart->isVisible());
  // "Save CSV" on the shown chart leaves it shown and asks for the file.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  Press("btnF8SaveCSV");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_TRUE(Chart->isVisible());
}

TEST_F(ReportTabsTest, BestLapsTowFilterIsTheMainWindowsOption) {
  Open("tabF4");
  ASSERT_FALSE(Action("mnuTowFilter")->isChecked());
  ClickBox("ckF4TowFilter");
  EXPECT_TRUE(Action("mnuTowFilter")->isChecked());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_NE(TowFilter, 0);
  }
  Action("mnuTowFilter")->trigger();
  EXPECT_FALSE(Action("mnuTowFilter")->isChecked());
  Open("tabF4");
  EXPECT_FALSE(Box("ckF4TowFilter")->isChecked());
  // "Include All Ratings" only with "Show By Drivers".
  EXPECT_EQ(Box("ckF4AllRatings")->isEnabled(), Box("ckF4ShowByDrivers")->isChecked());
}

TEST_F(ReportTabsTest, SplitAnalysisGreysWhatItsOptionsRuleOut) {
  Open("tabF1");
  QWidget* F1 = Window("TF1");
  ASSERT_NE(F1, nullptr);
  EXPECT_EQ(Control<QPushButton>("btnF1OpenWindow")->isVisible(), !F1->isVisible());
  if (Box("ckF1ShowByDrivers")->isChecked()) ClickBox("ckF1ShowByDrivers");
  ClickBox("ckF1ShowByDrivers");
  EXPECT_TRUE(ItemOf(F1, "mnuShowbyDrivers")->isChecked());
  EXPECT_FALSE(Box("ckF1BestRollingLap")->isEnabled());
  EXPECT_FALSE(Box("ckF1vsP1")->isEnabled());
  // The window does not offer averaged times: its item and the box stay greyed.
  EXPECT_FALSE(Box("ckF1AverageTimes")->isEnabled());
  ClickBox("ckF1ShowByDrivers");
  EXPECT_TRUE(Box("ckF1BestRollingLap")->isEnabled());
  EXPECT_TRUE(Box("ckF1vsP1")->isEnabled());
  // "Exclude Other Classes" greys the class list.
  if (!Box("ckF1ExcludeOtherClasses")->isChecked()) ClickBox("ckF1ExcludeOtherClasses");
  EXPECT_TRUE(ItemOf(F1, "mnuExcludeOtherClasses")->isChecked());
  EXPECT_FALSE(Control<QListWidget>("lstF1Classes")->isEnabled());
  ClickBox("ckF1ExcludeOtherClasses");
  EXPECT_TRUE(Control<QListWidget>("lstF1Classes")->isEnabled());
  // The class list holds the session's classes; a click toggles the
  // window's entry of that caption.
  QListWidget* Classes = Control<QListWidget>("lstF1Classes");
  ASSERT_NE(Classes, nullptr);
  ASSERT_GE(Classes->count(), 2);
  QListWidgetItem* First = Classes->item(0);
  auto* W = dynamic_cast<TAnalysisWindow*>(F1);
  ASSERT_NE(W, nullptr);
  const TMenuItem Entry = EntryOf(W->Menus(), "mnuClasses", First->text().toStdString());
  ASSERT_NE(Entry, NoMenuItem);
  const bool EntryWas = W->Menus().Checked(Entry);
  QTest::mouseClick(Classes->viewport(), Qt::LeftButton, {}, Classes->visualItemRect(First).center());
  EXPECT_NE(W->Menus().Checked(Entry), EntryWas);
  EXPECT_EQ(First->checkState() == Qt::Checked, W->Menus().Checked(Entry));
  // "Open Window" shows the window and is hidden at the next load.
  Press("btnF1OpenWindow");
  EXPECT_TRUE(F1->isVisible());
  Open("tabF1");
  EXPECT_FALSE(Control<QPushButton>("btnF1OpenWindow")->isVisible());
}

TEST_F(ReportTabsTest, LapTimesAverageEditAndOneSectionAtATime) {
  Open("tabF3");
  auto* F3 = Of<TF3>("TF3");
  ASSERT_NE(F3, nullptr);
  QLineEdit* Laps = Control<QLineEdit>("edtF3LapsToAverage");
  ASSERT_NE(Laps, nullptr);
  // The edit commits on every change.
  Laps->selectAll();
  QTest::keyClicks(Laps, "25%");
  EXPECT_DOUBLE_EQ(F3->Core.AverageFraction, 0.25);
  Open("tabF3");
  EXPECT_EQ(Laps->text().toStdString(), "25.00%");
  Laps->selectAll();
  QTest::keyClicks(Laps, "5");
  EXPECT_EQ(F3->Core.LapsToAverage, 5);
  EXPECT_EQ(F3->Core.AverageFraction, 0);
  Open("tabF3");
  EXPECT_EQ(Laps->text().toStdString(), "5");
  // "Section Analysis" fills the section list; a choice leaves exactly that
  // entry checked and switches the window to it.
  if (Box("ckF3SectionAnalysis")->isChecked()) ClickBox("ckF3SectionAnalysis");
  ClickBox("ckF3SectionAnalysis");
  EXPECT_TRUE(F3->Checked("mnuSectionAnalysis"));
  QListWidget* Sections = Control<QListWidget>("lstF3Sections");
  ASSERT_NE(Sections, nullptr);
  ASSERT_GE(Sections->count(), 2);
  QListWidgetItem* Second = Sections->item(1);
  QTest::mouseClick(Sections->viewport(), Qt::LeftButton, {}, Sections->visualItemRect(Second).center());
  for (int I = 0; I < Sections->count(); ++I)
    EXPECT_EQ(Sections->item(I)->checkState() == Qt::Checked, I == 1) << Sections->item(I)->text().toStdString();
  const TMenuItem Chosen = EntryOf(F3->Menus(), "mnuSelectSection", Second->text().toStdString());
  ASSERT_NE(Chosen, NoMenuItem);
  EXPECT_TRUE(F3->Menus().Checked(Chosen));
}

TEST_F(ReportTabsTest, TimeCardOptionsGoToEveryOpenCard) {
  // No card open: showing the sub-tab leaves its boxes as they were.
  Open("tabF6");
  ClickBox("ckF6Weather");
  Open("tabF6");
  EXPECT_TRUE(Box("ckF6Weather")->isChecked());

  ITimeCards* Cards = Main->Host().Services().Find<ITimeCards>();
  ASSERT_NE(Cards, nullptr);
  for (const char* Car : {"45", "92", "44"}) Cards->ShowTimeCard(Car);
  std::vector<TfrmTimeCard*> Open3;
  for (ILayoutWindow* E : Main->Windows().Registry.List(TWindowList::TimeCards))
    for (QWidget* W : QApplication::allWidgets())
      if (auto* C = dynamic_cast<TfrmTimeCard*>(W); C && &C->Entry() == E) Open3.push_back(C);
  ASSERT_EQ(Open3.size(), 3u);
  const auto Shown = [](TfrmTimeCard* C) {
    int N = 0;
    for (const TDbGridColumn& Column : C->dbgResults->Columns()) N += Column.Width > 0;
    return N;
  };
  std::vector<int> Columns;
  for (TfrmTimeCard* C : Open3) {
    ::SetChecked(C->Menus(), "mnuPitSections", false);
    C->ResetColumns();
    Columns.push_back(Shown(C));
  }
  Open("tabF6");
  EXPECT_FALSE(Box("ckF6PitSections")->isChecked());
  ClickBox("ckF6PitSections");
  for (size_t I = 0; I < Open3.size(); ++I) {
    EXPECT_TRUE(Open3[I]->Checked("mnuPitSections")) << I;
    EXPECT_GT(Shown(Open3[I]), Columns[I]) << "card " << I << " shows its pit section columns";
  }
  EXPECT_TRUE(Box("ckF6PitSections")->isChecked());
  // "Font": one dialog a card.
  const size_t Before = Asked(TPromptKind::Font);
  for (int I = 0; I < 3; ++I) Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Font));
  Press("btnF6Font");
  EXPECT_EQ(Asked(TPromptKind::Font) - Before, 3u);
  Prompts.Clear();
}

TEST_F(ReportTabsTest, TheDriveTimesReportReSyncsItsSubTabOnlyWhileTheDialogShowsIt) {
  Open("tabStints");
  auto* Report = Of<TfrmDriveTimesReport>("TfrmDriveTimesReport");
  ASSERT_NE(Report, nullptr);
  QAction* Color = ItemOf(Report, "mnuCarColorRows");
  ASSERT_NE(Color, nullptr);
  const bool Was = Color->isChecked();
  Color->trigger();
  EXPECT_EQ(Box("ckStintCarColorRows")->isChecked(), !Was);
  Open("tabF9");
  Color->trigger();
  EXPECT_EQ(Box("ckStintCarColorRows")->isChecked(), !Was) << "another sub-tab shows: not reloaded";
  Open("tabStints");
  EXPECT_EQ(Box("ckStintCarColorRows")->isChecked(), Was);
}

TEST_F(ReportTabsTest, StintsWriteTheDriveTimesReportAndOpenTheStintReport) {
  Open("tabStints");
  auto* Report = Of<TfrmDriveTimesReport>("TfrmDriveTimesReport");
  ASSERT_NE(Report, nullptr);
  QLineEdit* Max = Control<QLineEdit>("edtStintsMaxInWindow");
  ASSERT_NE(Max, nullptr);
  Max->setFocus();
  Max->selectAll();
  QTest::keyClicks(Max, "4:00:00");
  QTest::keyClick(Max, Qt::Key_Return);
  EXPECT_EQ(Report->DriveTimeMax, 14400000);
  Open("tabStints");
  EXPECT_EQ(Max->text().toStdString(), "4:00:00");
  // "Hide Previous Stints" also checks "Reverse Stints".
  if (Box("ckStintReverse")->isChecked()) ClickBox("ckStintReverse");
  if (!Box("ckStintHidePrevious")->isChecked()) ClickBox("ckStintHidePrevious");
  Open("tabStints");
  EXPECT_TRUE(Box("ckStintReverse")->isChecked());
  // "Show All Competitors" greys both lists and boxes.
  if (!Box("ckStintShowAllCompetitors")->isChecked()) ClickBox("ckStintShowAllCompetitors");
  Open("tabStints");
  for (const char* Name : {"ckStintsExcludeOtherClasses", "ckStintIncludeAllRatings"})
    EXPECT_FALSE(Box(Name)->isEnabled()) << Name;
  for (const char* Name : {"lstStintsClasses", "lstStintsRatings"})
    EXPECT_FALSE(Control<QListWidget>(Name)->isEnabled()) << Name;
  // "Open Window" opens the stint report, not the drive times report.
  const bool ReportShown = Report->isVisible();
  Press("btnStintsOpenWindow");
  QWidget* Stint = Window("TfrmStintReport");
  ASSERT_NE(Stint, nullptr);
  EXPECT_TRUE(Stint->isVisible());
  EXPECT_EQ(Report->isVisible(), ReportShown);
}

}  // namespace
