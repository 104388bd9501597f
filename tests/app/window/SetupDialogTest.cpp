// The setup dialog in the real main window, offscreen: its pages, the
// mirroring of the main window's items both ways, the numeric-edit rules,
// the results field lists over the results grid, the feed address with its
// history file and the input thread re-pointed to a second loopback feed,
// "Apply", "Clean" over real files and "Reset Input".
#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/input/FeedConnection.h"
#include "engine/input/InputThread.h"
#include "engine/input/MainCore.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "platform/ui/StringGrid.h"
#include "tests/engine/input/FeedServer.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/maps/TrackEditorTab.h"
#include "tests/support/PictureDiff.h"
#include "windows/setup/ReportTabs.h"
#include "windows/setup/SetupWindow.h"

namespace {

class SetupDialogTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (TfrmSetup* D = Dialog()) D->hide();
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SessionFilter.clear();
      LapsToAverage = 3;
    }
    TMainWindowTest::TearDown();
  }
  template <class F>
  static bool Until(F Done, int Rounds = 3000) {
    for (int I = 0; I < Rounds && !Done(); ++I) QTest::qWait(10);
    return Done();
  }
  TfrmSetup* Dialog() const {
    if (!Main) return nullptr;
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    return L ? qobject_cast<TfrmSetup*>(L->Widget()) : nullptr;
  }
  // "Configuration" from the main menu: the dialog shown.
  TfrmSetup& Open() {
    Action("mnuConfiguration")->trigger();
    TfrmSetup* D = Dialog();
    EXPECT_NE(D, nullptr);
    EXPECT_TRUE(D && D->isVisible());
    return *D;
  }
  template <class W>
  W* Control(const char* Name) {
    return Dialog() ? qobject_cast<W*>(Dialog()->ControlWidget(Name)) : nullptr;
  }
  bool Checked(const char* Item) const { return Main->Item(Item) && Main->Item(Item)->isChecked(); }
  // The user types Text into an edit (replacing what it held).
  void Type(const char* Edit, const std::string& Text) {
    QLineEdit* E = Control<QLineEdit>(Edit);
    ASSERT_NE(E, nullptr) << Edit;
    E->selectAll();
    if (Text.empty())
      QTest::keyClick(E, Qt::Key_Backspace);
    else
      QTest::keyClicks(E, QString::fromStdString(Text));
  }
  // The focus leaves an edit.
  void Leave(QWidget* W) {
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(W, &Out);
  }
  void Leave(const char* Edit) { Leave(Dialog()->ControlWidget(Edit)); }
  void LeaveAddress() { Leave(Control<QComboBox>("edtAddress")->lineEdit()); }
  void SetAddress(const std::string& Addr, const std::string& Port) {
    QComboBox* A = Control<QComboBox>("edtAddress");
    A->lineEdit()->setText(QString::fromStdString(Addr));
    QLineEdit* P = Control<QLineEdit>("edtPort");
    P->setText(QString::fromStdString(Port));
    emit P->textEdited(P->text());
  }
  std::string Setting(const char* Section, const char* Key) { return Main->Host().MainSetting(Section, Key); }
  static std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  std::string HistoryFile() const { return DataDir + "/ServerAddress.txt"; }
};

TEST_F(SetupDialogTest, TheDialogHasItsPagesAndFollowsTheMainWindow) {
  Seed("");
  Start({"-offline"});
  TfrmSetup* D = Dialog();
  ASSERT_NE(D, nullptr);
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(D->objectName().toStdString(), "frmSetup");
  const char* const Pages[][2] = {{"tabGeneral", "General"},      {"tabResults", "Session Results"},
                                  {"tabLiveSections", "Live Sections"}, {"tabPitStops", "Pit Stops"},
                                  {"tabGraphing", "Graphing"},    {"tabTrackmap", "Track map"},
                                  {"tabTrackEditor", "Track Editor"}, {"tabReports", "Reports"},
                                  {"tabDatabase", "Database"},    {"tabGPSMap", "GPS Map"}};
  ASSERT_EQ(D->pgMain->count(), 10);
  for (int I = 0; I < 10; ++I) {
    EXPECT_EQ(D->pgMain->widget(I)->objectName().toStdString(), Pages[I][0]);
    EXPECT_EQ(D->pgMain->tabText(I).toStdString(), Pages[I][1]);
  }
  ASSERT_NE(D->pgReports, nullptr);
  EXPECT_EQ(D->pgReports->count(), 10);
  EXPECT_EQ(D->pgReports->tabText(0).toStdString(), "F1 - Best Splits");
  // The pages their owners fill are enabled ("Pit Stops" by the pit windows).
  EXPECT_TRUE(D->pgMain->isTabEnabled(0));
  EXPECT_TRUE(D->pgMain->isTabEnabled(3));

  Open();
  EXPECT_EQ(D->pgMain->currentIndex(), 0);
  EXPECT_EQ(Control<QPushButton>("btnLaunchTS")->isEnabled(), Main->AKSWindow() != nullptr);
  D->pgMain->setCurrentIndex(1);
  EXPECT_EQ(D->windowTitle().toStdString(), "Settings - Session Results");
  // "m:ss.nnn" in the menu while the dialog shows: the box follows at once.
  QCheckBox* Minutes = Control<QCheckBox>("ckShowMinutes");
  ASSERT_NE(Minutes, nullptr);
  EXPECT_TRUE(Minutes->isChecked());
  Action("mnuShowMinutes")->trigger();
  EXPECT_FALSE(Checked("mnuShowMinutes"));
  EXPECT_FALSE(Minutes->isChecked());
  // The feed dispatch's record count reaches the counter while the dialog shows.
  ASSERT_TRUE(static_cast<bool>(Main->Core().Hooks.ShowInCount));
  Main->Core().Hooks.ShowInCount(42);
  EXPECT_EQ(Control<QLabel>("labInCount")->text().toStdString(), "42");
  // Esc closes even from an edit.
  QLineEdit* Tow = Control<QLineEdit>("edtTowThreshold");
  Tow->setFocus();
  QTest::keyClick(Tow, Qt::Key_Escape);
  EXPECT_FALSE(D->isVisible());
  Main->Core().Hooks.ShowInCount(43);
  EXPECT_EQ(Control<QLabel>("labInCount")->text().toStdString(), "42");
}

TEST_F(SetupDialogTest, EveryPageShowsOnlyItsOwnControlsAtTheFirstOpen) {
  Seed("");
  Start({"-offline"});
  TfrmSetup& D = Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&D));
  // Each page at the first open, then again once every page was shown:
  // the same picture, and no control of another page shown over it.
  // One size for both passes: a page's load may change what the pages ask for.
  D.setFixedSize(D.size().expandedTo(QSize(1100, 720)));
  std::map<int, QImage> First;
  for (int Pass = 0; Pass < 2; ++Pass)
    for (int I = 0; I < D.pgMain->count(); ++I) {
      if (!D.pgMain->isTabEnabled(I)) continue;
      D.pgMain->setCurrentIndex(I);
      const std::string Name = D.pgMain->widget(I)->objectName().toStdString();
      for (int J = 0; J < D.pgMain->count(); ++J) {
        if (J == I) continue;
        EXPECT_FALSE(D.pgMain->widget(J)->isVisible())
            << Name << " under " << D.pgMain->widget(J)->objectName().toStdString();
      }
      QCoreApplication::processEvents();
      const QImage Picture = D.pgMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
      if (Pass == 0)
        First[I] = Picture;
      else
        EXPECT_LT(DifferingShare(First[I], Picture), 0.01) << Name;
    }
  // The field type box reads "Select" until a type is chosen; hidden
  // threshold edits hide their labels with them.
  EXPECT_EQ(D.Core().Control("cbxFieldType").Text, "Select");
  EXPECT_EQ(Control<QComboBox>("cbxFieldType")->currentText().toStdString(), "Select");
  D.pgMain->setCurrentIndex(0);
  const std::pair<const char*, const char*> Hidden[] = {{"edtDiffThreshold", "Diff/Pace Threshold"},
                                                       {"edtBrakeThreshold", "Brake Threshold (psi)"},
                                                       {"edtThrottleThreshold", "Throttle Threshold"},
                                                       {"edtSteeringThreshold", "Steering Threshold"}};
  for (const auto& [Edit, Caption] : Hidden) {
    ASSERT_NE(D.ControlWidget(Edit), nullptr) << Edit;
    EXPECT_FALSE(D.ControlWidget(Edit)->isVisible()) << Edit;
    for (QLabel* L : D.Page("tabGeneral")->findChildren<QLabel*>()) {
      if (L->text() != Caption) continue;
      EXPECT_FALSE(L->isVisible()) << Caption;
    }
  }
  EXPECT_TRUE(D.ControlWidget("edtTowThreshold")->isVisible());
}

TEST_F(SetupDialogTest, BoxesWriteTheirItemsAndRunTheOwnersRules) {
  Seed("");
  Start({"-offline"});
  Open();
  const struct {
    const char* Box;
    const char* Item;
    bool Inverse;
  } Boxes[] = {{"ckMetric", "mnuMetric", false},          {"ckGridBorders", "mnuGridborders", false},
               {"ckFullName", "mnuFullName", false},      {"ckCarColorRows", "mnuCarColorRows", false},
               {"ckTrackSections", "mnuSnTn", false},     {"ckByTrackPosition", "mnuLiveSectionsByTrackPosition", false},
               {"ckLiveSectionShowAsSpeed", "mnuAllAsSpeed", false}, {"ckLockDocking", "mnuDisableDocking", false},
               {"ckShowDeltaRank", "mnuHideDeltaRank", true}};
  for (const auto& B : Boxes) {
    SCOPED_TRACE(B.Box);
    QCheckBox* Box = Control<QCheckBox>(B.Box);
    ASSERT_NE(Box, nullptr);
    ASSERT_NE(Main->Item(B.Item), nullptr);
    EXPECT_EQ(Box->isChecked(), Checked(B.Item) != B.Inverse);
    const bool Was = Box->isChecked();
    Box->click();
    EXPECT_EQ(Box->isChecked(), !Was);
    EXPECT_EQ(Checked(B.Item), !Was != B.Inverse);
  }
  EXPECT_EQ(Main->Item("mnuDisableDocking")->text().toStdString(), "Docking Unlocked");
  // "Only Deltas" clears "Hide Deltas", in the menu and on the page.
  ASSERT_TRUE(Checked("mnuHideDeltas"));
  Control<QCheckBox>("ckOnlyDeltas")->click();
  EXPECT_TRUE(Checked("mnuOnlyDeltas"));
  EXPECT_FALSE(Checked("mnuHideDeltas"));
  EXPECT_FALSE(Control<QCheckBox>("ckHideDeltas")->isChecked());
  // "Fastest Splits Table" off: only its hide item, and the table hidden.
  for (int I = 0; I < Main->pgMain->count(); ++I)
    if (Main->pgMain->widget(I)->isAncestorOf(Main->pnlSplits)) Main->pgMain->setCurrentIndex(I);
  ASSERT_TRUE(Main->pnlSplits->isVisible());
  TStringGrid* Splits = Main->Host().Grids().SplitsGrid;
  ASSERT_NE(Splits, nullptr);
  EXPECT_TRUE(Splits->isVisible());
  const bool TeamCar = Checked("mnuHideTeamCar"), Live = Checked("mnuHideLiveTeam");
  Control<QCheckBox>("ckShowFastestSplits")->click();
  EXPECT_TRUE(Checked("mnuHideFastestSplits"));
  EXPECT_EQ(Checked("mnuHideTeamCar"), TeamCar);
  EXPECT_EQ(Checked("mnuHideLiveTeam"), Live);
  EXPECT_FALSE(Splits->isVisible());
  // "vs P1 Optimal" clears the session optimal; the next load shows entry 1.
  Dialog()->findChild<QRadioButton*>("rdoFastestSplits_1")->click();
  EXPECT_TRUE(Checked("mnuvsP1Optimal"));
  EXPECT_FALSE(Checked("mnuvsOptimal"));
  Dialog()->Core().RefreshSettings();
  EXPECT_TRUE(Dialog()->findChild<QRadioButton*>("rdoFastestSplits_1")->isChecked());
  // The race kind clicks its item.
  Dialog()->findChild<QRadioButton*>("rdoRaceType_1")->click();
  EXPECT_TRUE(Checked("mnuTimedRace"));
  EXPECT_FALSE(Checked("mnuTimeDistanceRace"));
  // "Telemetry Fields" stays hidden; "0.1 ms precision" too.
  EXPECT_FALSE(Control<QCheckBox>("ckTelemetryFields")->isVisibleTo(Dialog()));
  EXPECT_FALSE(Control<QCheckBox>("ck01ms")->isVisibleTo(Dialog()));
}

TEST_F(SetupDialogTest, EditsCommitByTheirRules) {
  Seed("");
  Start({"-offline"});
  DecodeSebringClasses();
  Open();
  // Enter in "Tow Threshold" commits as leaving does.
  Type("edtTowThreshold", "1.5");
  QTest::keyClick(Control<QLineEdit>("edtTowThreshold"), Qt::Key_Return);
  EXPECT_EQ(Setting("SessionResults", "TowThreshold"), "1500");
  // A non-number restores the old value; the message is shown once, no red.
  const size_t Before = Prompts.Messages().size();
  Type("edtTowThreshold", "abc");
  Leave("edtTowThreshold");
  EXPECT_EQ(Setting("SessionResults", "TowThreshold"), "1500");
  EXPECT_EQ(Control<QLineEdit>("edtTowThreshold")->text().toStdString().rfind("1.5", 0), 0u);
  ASSERT_EQ(Prompts.Messages().size(), Before + 1);
  EXPECT_EQ(Prompts.Messages().back(), "Error updating TowFlter, reset to original value. Please try again.");
  EXPECT_NE(Control<QLineEdit>("edtTowThreshold")->palette().color(QPalette::Base), QColor(255, 0, 0));
  // A bad whole number paints red and keeps the setting.
  const std::string Digits = Setting("Reports", "Digits");
  Type("edtReportDigits", "x2");
  Leave("edtReportDigits");
  EXPECT_EQ(Setting("Reports", "Digits"), Digits);
  EXPECT_EQ(Control<QLineEdit>("edtReportDigits")->palette().color(QPalette::Base), QColor(255, 0, 0));
  Type("edtReportDigits", "2");
  Leave("edtReportDigits");
  EXPECT_EQ(Setting("Reports", "Digits"), "2");
  EXPECT_EQ(Control<QLineEdit>("edtReportDigits")->palette().color(QPalette::Base), QColor(255, 255, 255));
  // "Laps To Average" at its value recomputes nothing; another value does.
  const auto Marked = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return !LiveCompetitors.empty() && LiveCompetitors[0].RollingAverage == -77;
  };
  const auto Mark = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors) C.RollingAverage = -77;
  };
  Mark();
  Type("edtLapsToAverage", "3");
  Leave("edtLapsToAverage");
  EXPECT_TRUE(Marked());
  Type("edtLapsToAverage", "5");
  Leave("edtLapsToAverage");
  EXPECT_FALSE(Marked());
  EXPECT_EQ(LapsToAverage, 5);
  // "Rows to Group" on every change of its text.
  const struct {
    const char* Text;
    const char* Stored;
  } Rows[] = {{"4", "4"}, {"0", "4"}, {"-3", "1"}, {"7", "7"}, {"ab", "7"}, {"", "7"}};
  for (const auto& R : Rows) {
    Type("edtRowsToGroup", R.Text);
    EXPECT_EQ(Setting("Layout", "RowsToShade"), R.Stored) << R.Text;
  }
  // "Session Filter": trimmed, upper case; the caption's prefix.
  Type("edtSessionFilter", " ab ");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(SessionFilter, "AB");
  }
  Main->triggerUpdateDisplays();
  EXPECT_NE(Main->windowTitle().toStdString().find("[ AB ONLY ] "), std::string::npos);
  Type("edtSessionFilter", "");
  Main->triggerUpdateDisplays();
  EXPECT_EQ(Main->windowTitle().toStdString().find("ONLY ]"), std::string::npos);
  // "Follow Cars": tidied by the team car command, the first the team car.
  Type("edtFollowCars", "12, 7,,3");
  QTest::keyClick(Control<QLineEdit>("edtFollowCars"), Qt::Key_Return);
  EXPECT_EQ(Setting("Team", "TeamCars"), "12,7,3");
  EXPECT_EQ(Main->Item("mnuSetTeamCar")->text().toStdString(), "Set Team Car [12,7,3]");
}

TEST_F(SetupDialogTest, ResultsListsEditTheResultsGrid) {
  Seed("");
  Start({"-offline"});
  TfrmSetup& D = Open();
  D.pgMain->setCurrentIndex(1);
  TMainGrids& G = Main->Host().Grids();
  ASSERT_TRUE(static_cast<bool>(G.ResultsLayout));
  const auto Titles = [&G] {
    std::vector<std::string> Out;
    for (const TColumnEntry& C : G.ResultsLayout().Columns) Out.push_back(C.Title);
    return Out;
  };
  QListWidget* Fields = Control<QListWidget>("lbxFields");
  QListWidget* Selected = Control<QListWidget>("lbxSelected");
  ASSERT_EQ(Selected->count(), static_cast<int>(Titles().size()));
  const std::vector<std::string> Start = Titles();
  // Nothing selected: the buttons do nothing.
  Fields->setCurrentRow(-1);
  Selected->setCurrentRow(-1);
  Control<QPushButton>("btnRight")->click();
  Control<QPushButton>("btnLeft")->click();
  Control<QPushButton>("btnUP")->click();
  EXPECT_EQ(Titles(), Start);
  // Add the first available key: the grid's last column.
  ASSERT_GT(Fields->count(), 0);
  const std::string Key = Fields->item(0)->text().toStdString();
  Fields->setCurrentRow(0);
  Control<QPushButton>("btnRight")->click();
  EXPECT_EQ(Titles().back(), Key);
  EXPECT_EQ(Selected->item(Selected->count() - 1)->text().toStdString(), Key);
  // Move it up with its width; Down on the last does nothing.
  const int Last = Selected->count() - 1;
  Selected->setCurrentRow(Last);
  Control<QPushButton>("btnDown")->click();
  EXPECT_EQ(Titles().back(), Key);
  const int32_t Width = G.ResultsLayout().Columns.back().Width;
  Control<QPushButton>("btnUP")->click();
  EXPECT_EQ(Titles()[static_cast<size_t>(Last - 1)], Key);
  EXPECT_EQ(G.ResultsLayout().Columns[static_cast<size_t>(Last - 1)].Width, Width);
  EXPECT_EQ(Selected->currentRow(), Last - 1);
  // A top-laps key and a custom key of a typed-in type.
  Type("edtTopLaps", "5");
  Control<QPushButton>("btnAddTopLaps")->click();
  EXPECT_EQ(Titles().back(), "TOP_5");
  Control<QComboBox>("cbxFieldType")->setEditText("bs_");
  Control<QComboBox>("cbxFieldSection")->setEditText("T3");
  Control<QPushButton>("btnAddCustomField")->click();
  EXPECT_EQ(Titles().back(), "bs_T3");
  Control<QComboBox>("cbxFieldSection")->setEditText("Select");
  Control<QPushButton>("btnAddCustomField")->click();
  EXPECT_EQ(Prompts.Messages().back(), "Select Section");
  // Hints follow the clicked entry.
  Selected->setCurrentRow(Selected->count() - 2);
  emit Selected->itemClicked(Selected->currentItem());
  EXPECT_EQ(Selected->toolTip().toStdString(), "TOP_5 - Average of top 5 lap");
  // Removing a custom key drops its column and does not list it.
  Selected->setCurrentRow(Selected->count() - 1);
  Control<QPushButton>("btnLeft")->click();
  EXPECT_NE(Titles().back(), "bs_T3");
  EXPECT_TRUE(Fields->findItems("bs_T3", Qt::MatchExactly).isEmpty());
}

TEST_F(SetupDialogTest, TheFeedAddressMovesTheInputThreadAndTheHistory) {
  TFeedServer First, Second;
  ASSERT_TRUE(First.Listening() && Second.Listening());
  First.AddStallUntilClosed();
  Second.AddStallUntilClosed();
  First.Start();
  Second.Start();
  std::ofstream(HistoryFile(), std::ios::binary) << "10.0.0.1\r\n10.0.0.2\r\n127.0.0.1\r\nlocalhost\r\n";
  Seed("[Application]\nIdletimeout=100000\n", std::to_string(First.Port()));
  Start();
  ASSERT_TRUE(Until([&] { return First.ClientConnected(); }));
  TfrmSetup& D = Open();
  EXPECT_EQ(Control<QComboBox>("edtAddress")->currentText().toStdString(), "127.0.0.1");
  EXPECT_EQ(Control<QLineEdit>("edtPort")->text().toStdString(), std::to_string(First.Port()));
  EXPECT_EQ(Control<QComboBox>("edtAddress")->count(), 4);
  // The pair in use: no new connection, the address (third) on top.
  LeaveAddress();
  EXPECT_EQ(ReadFile(HistoryFile()), "127.0.0.1\r\n10.0.0.1\r\n10.0.0.2\r\nlocalhost\r\n");
  EXPECT_EQ(First.Connections(), 1);
  // Ctrl+Del, pressed where the user's key goes (the box), removes the
  // shown address; leaving puts it back on top.
  QTest::keyClick(Control<QComboBox>("edtAddress"), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Control<QComboBox>("edtAddress")->count(), 3);
  LeaveAddress();
  EXPECT_EQ(Control<QComboBox>("edtAddress")->itemText(0).toStdString(), "127.0.0.1");
  // Another spelling of a later entry: the new one on top, the old kept.
  SetAddress("LOCALHOST", std::to_string(First.Port()));
  LeaveAddress();
  EXPECT_EQ(ReadFile(HistoryFile()), "LOCALHOST\r\n127.0.0.1\r\n10.0.0.1\r\n10.0.0.2\r\nlocalhost\r\n");
  // A new pair: the input thread connects the second server by itself.
  SetAddress("127.0.0.1", std::to_string(Second.Port()));
  Leave("edtPort");
  ASSERT_TRUE(Until([&] { return Second.ClientConnected(); }, 300));  // about two seconds of its rounds
  EXPECT_EQ(Main->Core().InputThread->SocketPort(), std::to_string(Second.Port()));
  EXPECT_TRUE(Until([&] { return !First.ClientConnected(); }, 300));
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("Primary", "Port", ""), std::to_string(Second.Port()));
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("Secondary", "Port", ""), std::to_string(First.Port()));
  (void)D;
}

TEST_F(SetupDialogTest, ALongAddressInTheHistoryKeepsTheDialogOnTheScreen) {
  Seed("");
  const std::string Long(10000, '7');
  std::ofstream(HistoryFile()) << Long << "\r\n127.0.0.1\r\n";
  Start({"-offline"});
  TfrmSetup& D = Open();
  QComboBox* Box = Control<QComboBox>("edtAddress");
  ASSERT_NE(Box, nullptr);
  ASSERT_GE(Box->findText(QString::fromStdString(Long)), 0);
  // Kept as stored, and every button of the row within the dialog.
  EXPECT_LT(D.minimumSizeHint().width(), 1200);
  EXPECT_LT(D.width(), 1200);
  QPushButton* Reset = Control<QPushButton>("btnResetInput");
  EXPECT_LE(Reset->mapTo(&D, QPoint(Reset->width(), 0)).x(), D.width());
}

TEST_F(SetupDialogTest, PagesLoadWhenTheirTabsAreShown) {
  Seed("");
  Start({"-offline"});
  Main->Core().InjectRecord("$T,Feed Track,Feed Venue,3.7,1,LAP,SF,SF,234432");
  TfrmSetup& D = Open();
  // "Apply" before the track editor page was ever shown: its values, not
  // empty texts (no red "Max Track Time").
  auto* Editor = D.findChild<TTrackEditorTab*>("tabTrackEditor");
  ASSERT_NE(Editor, nullptr);
  Control<QPushButton>("btnApply")->click();
  EXPECT_FALSE(Editor->edtMaxTrackTime->text().isEmpty());
  EXPECT_NE(Editor->edtMaxTrackTime->palette().color(QPalette::Base), QColor(255, 0, 0));
  // Its tab clicked (not the menu): the grids filled.
  D.pgMain->setCurrentWidget(Editor);
  EXPECT_GT(Editor->sgdTimeLines->RowCount(), 1);
  EXPECT_EQ(Editor->sgdTimeLines->Cell(0, 1).empty(), false);
  // The Reports page shown: its sub-tab in front (F1) loads, though no
  // sub-tab changed.
  TReportPages* Reports = ReportPagesOf(D);
  ASSERT_NE(Reports, nullptr);
  ASSERT_TRUE(Reports->Tabs().TabEnabled("tabF1"));
  const int32_t Shows = Reports->Tabs().ShowCount();
  D.pgMain->setCurrentWidget(D.Page("tabReports"));
  EXPECT_EQ(D.pgReports->currentWidget()->objectName().toStdString(), "tabF1");
  EXPECT_EQ(Reports->Tabs().ShowCount(), Shows + 1);
}

TEST_F(SetupDialogTest, ApplyCommitsAndSavesEvenWithoutAFeed) {
  Seed("");
  Start({"-offline"});
  TfrmSetup& D = Open();
  // "Track Editor" shows this dialog on its page, filled.
  Action("mnuTrackEditor")->trigger();
  auto* Editor = qobject_cast<TTrackEditorTab*>(D.pgMain->currentWidget());
  ASSERT_NE(Editor, nullptr);
  EXPECT_EQ(D.pgMain->currentWidget()->objectName().toStdString(), "tabTrackEditor");
  // An unreadable "Max Track Time" turns red; "Max LapTime" is stored.
  Editor->edtMaxTrackTime->setText("x");
  Type("edtMaxLapTime", "95.5");
  SetAddress("", "50003");
  std::filesystem::remove(PathOf("korvane.ini"));
  Control<QPushButton>("btnApply")->click();
  EXPECT_EQ(Setting("SessionResults", "MaxLapTime"), "95500");
  EXPECT_EQ(Editor->edtMaxTrackTime->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_TRUE(std::filesystem::exists(PathOf("korvane.ini")));
  EXPECT_FALSE(std::filesystem::exists(HistoryFile())) << ReadFile(HistoryFile());
  // Without an input thread: leaving the box does nothing, "Apply" records.
  Main->Feed().SetConnectChecked(true);
  Main->Feed().ConnectMenuClick();
  ASSERT_TRUE(Until([&] { return Main->Core().InputThread == nullptr; }));
  SetAddress("10.1.1.1", "50003");
  LeaveAddress();
  EXPECT_FALSE(std::filesystem::exists(HistoryFile()));
  Control<QPushButton>("btnApply")->click();
  EXPECT_EQ(ReadFile(HistoryFile()), "10.1.1.1\r\n");
}

TEST_F(SetupDialogTest, CleanKeepsTheFilesInUseAndResetInputEmptiesTheBuffer) {
  Seed("");
  Start({"-offline"});
  TfrmSetup& D = Open();
  const std::string Logs = DataDir + "/cleanlogs/";
  std::filesystem::create_directories(Logs);
  for (const char* F : {"a.log", "b.log", "keep.txt"}) std::ofstream(Logs + F) << "x";
  // "Browse" puts the chosen folder with its "/" into the edit.
  Prompts.Expect(TPromptAnswer::Query(DataDir + "/cleanlogs"));
  Control<QPushButton>("btnLogBrowse")->click();
  EXPECT_EQ(Control<QLineEdit>("edtLogPath")->text().toStdString(), Logs);
  EXPECT_EQ(Prompts.Asked().back().Caption, "Directory to save Log (*.log) file");
  // No: nothing.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  const std::string Caption = D.windowTitle().toStdString();
  Control<QPushButton>("btnCleanLogs")->click();
  EXPECT_TRUE(std::filesystem::exists(Logs + "a.log"));
  EXPECT_EQ(D.windowTitle().toStdString(), Caption);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Control<QPushButton>("btnCleanLogs")->click();
  EXPECT_FALSE(std::filesystem::exists(Logs + "a.log"));
  EXPECT_FALSE(std::filesystem::exists(Logs + "b.log"));
  EXPECT_TRUE(std::filesystem::exists(Logs + "keep.txt"));
  EXPECT_EQ(D.windowTitle().toStdString(), "Deleted: " + Logs + "b.log");
  // The session files: the open database stays.
  const std::string Db = DataDir + "/cleandb/";
  std::filesystem::create_directories(Db);
  for (const char* F : {"old.abs", "old.bin"}) std::ofstream(Db + F) << "x";
  ASSERT_TRUE(OpenSessionDatabase(Db + "open.abs", true));
  Type("edtDatabasePath", Db);
  std::vector<std::string> Captions;
  QObject::connect(&D, &QWidget::windowTitleChanged, &D,
                   [&Captions](const QString& T) { Captions.push_back(T.toStdString()); });
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Control<QPushButton>("btnCleanDatabase")->click();
  EXPECT_FALSE(std::filesystem::exists(Db + "old.abs"));
  EXPECT_FALSE(std::filesystem::exists(Db + "old.bin"));
  EXPECT_TRUE(std::filesystem::exists(Db + "open.abs"));
  EXPECT_EQ(Captions, (std::vector<std::string>{"Deleted: " + Db + "old.abs", "Not Deleted: " + Db + "open.abs",
                                                "Deleted: " + Db + "old.bin"}));
  // Every database the program has open stays, with its -wal and -shm
  // files: the weather database beside an old session's file.
  std::string Weather;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_TRUE(WeatherDatabase && WeatherDatabase->IsOpen());
    Weather = WeatherDatabase->FileName();
  }
  const std::filesystem::path WeatherPath(Weather);
  const std::string WeatherFolder = WeatherPath.parent_path().string() + "/";
  std::ofstream(WeatherFolder + "gone.abs") << "x";
  for (const char* Side : {"-wal", "-shm"}) ASSERT_TRUE(std::filesystem::exists(Weather + Side)) << Side;
  Type("edtDatabasePath", WeatherFolder);
  Captions.clear();
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Control<QPushButton>("btnCleanDatabase")->click();
  for (const char* Side : {"", "-wal", "-shm"}) EXPECT_TRUE(std::filesystem::exists(Weather + Side)) << Side;
  EXPECT_FALSE(std::filesystem::exists(WeatherFolder + "gone.abs"));
  EXPECT_NE(std::find(Captions.begin(), Captions.end(), "Not Deleted: " + WeatherFolder + WeatherPath.filename().string()),
            Captions.end());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_NO_THROW(WeatherDatabase->Execute("SELECT COUNT(*) FROM sqlite_master"));
  }
  // Reset Input: the buffer emptied, the counter zeroed.
  DecodeSebringClasses();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer = "$F,1\r\n";
  }
  Control<QPushButton>("btnResetInput")->click();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_TRUE(FeedBuffer.empty());
  }
  EXPECT_EQ(Control<QLabel>("labInCount")->text().toStdString(), "0");
}

}  // namespace

namespace {

TEST_F(SetupDialogTest, ColourLabelsRunTheMainWindowsCommands) {
  Seed("[Log]\nPath=" + DataDir + "/logs/\n");
  Start({"-offline"});
  TfrmSetup& D = Open();
  EXPECT_EQ(Control<QLineEdit>("edtLogPath")->text().toStdString(), DataDir + "/logs/");
  const auto Background = [&](const char* Label) {
    return FromQColor(Control<QLabel>(Label)->palette().color(QPalette::Window));
  };
  // "Session Best Color" opens on a single click and reloads.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  QTest::mouseClick(Control<QLabel>("labSessionBestColor"), Qt::LeftButton);
  EXPECT_EQ(Background("labSessionBestColor"), 0x00123456u);
  // "Column Title Color" on a double click, through the results grid's command.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00204060));
  QTest::mouseDClick(Control<QLabel>("labTitleColor"), Qt::LeftButton);
  EXPECT_EQ(Background("labTitleColor"), 0x00204060u);
  // "Background color": the main window takes it, the label only at the next load.
  const TColor Before = Background("labBackgroundColor");
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00010203));
  QTest::mouseClick(Control<QLabel>("labBackgroundColor"), Qt::LeftButton);
  EXPECT_EQ(Background("labBackgroundColor"), Before);
  D.Core().RefreshSettings();
  EXPECT_EQ(Background("labBackgroundColor"), 0x00010203u);
  // A cancelled dialog keeps the colour.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  QTest::mouseClick(Control<QLabel>("labSessionBestColor"), Qt::LeftButton);
  EXPECT_EQ(Background("labSessionBestColor"), 0x00123456u);
  // The results font: the main window's font command, then the label shows it.
  TFontChoice Font;
  Font.Name = "DejaVu Serif";
  Font.Size = 14;
  Prompts.Expect(TPromptAnswer::FontChoice(Font));
  QTest::mouseDClick(Control<QLabel>("labResultsFont"), Qt::LeftButton);
  EXPECT_EQ(Main->pnlSessionResults->font().pointSize(), 14);
  EXPECT_EQ(Control<QLabel>("labResultsFont")->font().pointSize(), 14);
  // "Announcements": its colour, then the list's font, kept in the settings.
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00445566));
  Font.Size = 12;
  Prompts.Expect(TPromptAnswer::FontChoice(Font));
  QTest::mouseDClick(Control<QLabel>("labAnnouncements"), Qt::LeftButton);
  EXPECT_EQ(Main->AnnouncementColor, 0x00445566u);
  EXPECT_EQ(Main->lstAnnouncements->font().pointSize(), 12);
  EXPECT_EQ(Setting("Announcements", "FontSize"), "12");
  EXPECT_EQ(Background("labAnnouncements"), 0x00445566u);
  // The delta colours' label shows the track map page.
  QTest::mouseDClick(Control<QLabel>("labLiveSectionsDeltaColors"), Qt::LeftButton);
  EXPECT_EQ(D.pgMain->currentWidget()->objectName().toStdString(), "tabTrackmap");
}

}  // namespace

namespace {

// "Load Settings" runs the creation steps again: the history read anew and
// the first page shown.
TEST_F(SetupDialogTest, LoadSettingsReadsTheHistoryAgain) {
  Seed("");
  Start({"-offline"});
  TfrmSetup& D = Open();
  D.pgMain->setCurrentIndex(2);
  std::ofstream(HistoryFile(), std::ios::binary) << "10.9.9.9\r\n10.8.8.8\r\n";
  const TWindowModule* Setup = Main->Modules().Find("setup");
  ASSERT_NE(Setup, nullptr);
  ASSERT_TRUE(static_cast<bool>(Setup->ReloadSettings));
  Setup->ReloadSettings(IniFile(), "");
  QComboBox* Address = Control<QComboBox>("edtAddress");
  ASSERT_EQ(Address->count(), 2);
  EXPECT_EQ(Address->itemText(0).toStdString(), "10.9.9.9");
  EXPECT_EQ(D.pgMain->currentIndex(), 0);
}

}  // namespace
