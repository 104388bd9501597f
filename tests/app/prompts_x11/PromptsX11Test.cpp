// The program's prompts on a real X11 display with a window manager (run
// under Xvfb and openbox by prompts_x11.sh), through the program's own Qt
// prompts: with the lap times, best laps, a time card and the lap chart
// open (windows that stay on top), every box one of them asks for is the
// topmost window of the screen, not hidden behind the window that asked.
#include "tests/support/WidgetFixture.h"
#include "tests/support/WindowStacking.h"
#include "tests/support/TestPaths.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/timecards/TimeCardWindow.h"
#include "windows/quickprint/QuickPrintWindow.h"
#include "platform/ui/GridPrint.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/SetupWindow.h"
#include "platform/ui/UserQuery.h"
#include "store/SessionDatabase.h"
#include "tests/support/SessionFileCopy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace {

class PromptsX11Test : public TMainWindowTest {
 protected:
  struct TSeen {
    std::string Title;
    bool Topmost = false;
  };

  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
    Seed("");
    // The program's own prompts: no scripted ones.
    TMainWindowSetup S = Setup({"-offline"});
    S.Prompts = nullptr;
    Main = std::make_unique<TfrmMainWindow>(S);
    Show(*Main, 1000, 700);
    TRaceOptions O;
    O.Laps = 4;
    O.Cars = 10;
    DecodeFeedText(RaceLogText(O), true);
    Watch.setInterval(20);
    QObject::connect(&Watch, &QTimer::timeout, [this] { Look(); });
    Watch.start();
  }
  void TearDown() override {
    Watch.stop();
    TMainWindowTest::TearDown();
  }

  // Each box shown: once the manager stacked it on top (or after 3 s), it
  // is noted and answered with the next answer.
  void Look() {
    QWidget* Box = QApplication::activeModalWidget();
    if (!Box) return;
    if (Box != FBox) {
      FBox = Box;
      FTries = 0;
    }
    const std::vector<WId> Ids = Stacking();
    const bool Top = !Ids.empty() && Ids.back() == Box->winId();
    if (!Top && ++FTries < 150) return;
    Seen.push_back({Box->windowTitle().toStdString(), Top});
    FBox = nullptr;
    if (Answers.empty()) {
      qobject_cast<QDialog*>(Box)->reject();
      return;
    }
    const auto Answer = Answers.front();
    Answers.pop_front();
    Answer(Box);
  }

  TAnalysisWindow* Registered(const char* Class) {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    return L ? dynamic_cast<TAnalysisWindow*>(L->Widget()) : nullptr;
  }
  // The window opened by its item, in front, as a user's click makes it.
  static void Activate(QWidget& W) {
    W.show();
    W.raise();
    W.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&W] { return QApplication::activeWindow() == &W; }, 3000))
        << W.windowTitle().toStdString();
  }
  static void Click(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menu.Item(Item);
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }

  // The setup dialog on its "Database" page, in front, as a user opens it.
  TDatabasePage* DatabasePage() {
    Action("mnuConfiguration")->trigger();
    auto* D = Main->findChild<TfrmSetup*>("frmSetup");
    if (!D || !D->SelectPage("tabDatabase")) return nullptr;
    Activate(*D);
    return dynamic_cast<TDatabasePage*>(D->pgMain->currentWidget());
  }

  QTimer Watch;
  std::vector<TSeen> Seen;
  std::deque<std::function<void(QWidget*)>> Answers;
  QWidget* FBox = nullptr;
  int FTries = 0;
};

TEST_F(PromptsX11Test, EveryPromptOfTheWindowsThatStayOnTopIsTheTopmostWindow) {
  Action("mnuLapTimes")->trigger();
  Action("mnuFastestLaps")->trigger();
  Action("mnuLapChart")->trigger();
  ITimeCards* Cards = Main->Host().Services().Find<ITimeCards>();
  ASSERT_NE(Cards, nullptr);
  std::string Car;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GE(PositionOrder.size(), 2u);
    Car = LiveCompetitors[static_cast<size_t>(PositionOrder[1].CompetitorIndex)].Number;
  }
  Cards->ShowTimeCard(Car);
  TAnalysisWindow* Card = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* C = dynamic_cast<TfrmTimeCard*>(W); C && C->isVisible()) Card = C;
  TAnalysisWindow* F3 = Registered("TF3");
  TAnalysisWindow* F4 = Registered("TF4");
  TAnalysisWindow* Chart = Registered("TfrmLapChart");
  ASSERT_TRUE(F3 && F4 && Chart && Card);
  // A new user's windows float and stay on top of the main window.
  for (TAnalysisWindow* W : {F3, F4, Chart, Card}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W)) << W->windowTitle().toStdString();
    EXPECT_TRUE(W->isWindow() && (W->windowFlags() & Qt::WindowStaysOnTopHint)) << W->windowTitle().toStdString();
  }
  const auto Reject = [](QWidget* Box) { qobject_cast<QDialog*>(Box)->reject(); };
  const struct {
    TAnalysisWindow* Window;
    const char* Item;
    std::vector<std::string> Titles;  // the boxes it asks, in order
    std::vector<std::function<void(QWidget*)>> Answers;
  } Cases[] = {
      {F3, "mnuSaveCSV", {"Save LapTimes as CSV file"}, {Reject}},
      {F4, "mnuSetFont", {"Select Font"}, {Reject}},
      {Chart, "mnuSaveCSV", {"Save CSV"}, {Reject}},
      {Card,
       "mnuTopLapsFilter",
       {"Top Laps Filter", "Custom Query"},
       {[](QWidget* Box) {
          auto* D = qobject_cast<QInputDialog*>(Box);
          D->setTextValue("3");
          D->accept();
        },
        [](QWidget* Box) { qobject_cast<QDialog*>(Box)->accept(); }}},
      // An unknown car: the input box, then the message about it.
      {Card,
       "mnuCompare2Laps",
       {"Compare 2 Cars", "Korvane"},
       {[](QWidget* Box) {
          auto* D = qobject_cast<QInputDialog*>(Box);
          D->setTextValue("777");
          D->accept();
        },
        [](QWidget* Box) { qobject_cast<QMessageBox*>(Box)->accept(); }}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    Activate(*C.Window);
    Seen.clear();
    Answers.assign(C.Answers.begin(), C.Answers.end());
    Click(*C.Window, C.Item);
    ASSERT_EQ(Seen.size(), C.Titles.size()) << (Seen.empty() ? "" : Seen.back().Title);
    for (size_t K = 0; K < Seen.size(); ++K) {
      if (C.Titles[K] != "Korvane") {
        EXPECT_EQ(Seen[K].Title.rfind(C.Titles[K], 0), 0u) << Seen[K].Title;
      }
      EXPECT_TRUE(Seen[K].Topmost) << Seen[K].Title << " opened behind another window";
    }
  }
}

TEST_F(PromptsX11Test, QuickPrintOpensCentredAndItsSetupChoosesAPdfFileThatThePrintWrites) {
  // The dialog over the main window's middle, not at the screen's corner.
  Main->move(180, 120);
  QApplication::processEvents();
  Action("mnuQuickPrint")->trigger();
  TfrmQuickPrint* D = nullptr;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* Q = dynamic_cast<TfrmQuickPrint*>(W)) D = Q;
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
  const QPoint Off = D->frameGeometry().center() - Main->frameGeometry().center();
  // Placed before the manager adds its frame: off by no more than that.
  EXPECT_LE(Off.manhattanLength(), 16) << Off.x() << "," << Off.y();
  // "&Setup": the printer setup dialog opens in front and a PDF file is
  // chosen in it, as a user without a printer does.
  const std::string File = PathOf("chosen-in-setup.pdf");
  Seen.clear();
  Answers.push_back([&File](QWidget* Box) {
    auto* Printers = Box->findChild<QComboBox*>("printers");
    auto* Name = Box->findChild<QLineEdit*>("filename");
    if (Printers && Name) {
      Printers->setCurrentIndex(Printers->count() - 1);
      Name->setText(QString::fromStdString(File));
    }
    qobject_cast<QDialog*>(Box)->accept();
  });
  D->btnSetup->click();
  ASSERT_EQ(Seen.size(), 1u);
  EXPECT_EQ(Seen[0].Title, "Printer Setup");
  EXPECT_TRUE(Seen[0].Topmost) << "the setup opened behind another window";
  EXPECT_EQ(CurrentPrinter().outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(CurrentPrinter().outputFileName().toStdString(), File);
  // Print: the chosen file is written, and the message says so.
  for (QCheckBox* B : D->findChildren<QCheckBox*>()) B->setChecked(B == D->cbxPrintF3);
  std::string Said;
  Seen.clear();
  Answers.push_back([&Said](QWidget* Box) {
    Said = qobject_cast<QMessageBox*>(Box)->text().toStdString();
    qobject_cast<QDialog*>(Box)->accept();
  });
  D->btnPrint->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !D->Printing() && !Said.empty(); }, 20000));
  EXPECT_EQ(Said, "1 Reports Printed.\nWritten: " + File);
  EXPECT_EQ(PdfFileFailure(File), "");
}

TEST_F(PromptsX11Test, TheQueryRunningWindowOpensActiveOverItsWindowWithItsTitleAndTheRowsRead) {
  TDatabasePage* P = DatabasePage();
  ASSERT_NE(P, nullptr);
  QWidget* Setup = P->window();
  P->pgDatabaseTables->setCurrentIndex(1);
  // Rows that come slowly, so that the count grows while the user looks.
  P->edtCustomQuery->setText(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 30000000) SELECT x FROM c WHERE x % "
      "20000 = 0");
  P->edtCustomQuery->setFocus();
  bool Found = false, Active = false, CancelFocused = false;
  QRect Over, Asker;
  int64_t RowsShown = -1;
  QTimer Look;
  QObject::connect(&Look, &QTimer::timeout, [&] {
    if (Found) return;
    QWidget* W = nullptr;
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (Top->objectName() == "frmQueryRunning" && Top->isVisible()) W = Top;
    if (!W) return;
    Found = true;
    // Active for the window manager, and so for the program.
    Active = QTest::qWaitFor(
        [W] { return ActiveWindow() == W->winId() && QApplication::activeWindow() == W; }, 5000);
    Over = Geometry(W->winId());
    Asker = Geometry(Setup->winId());
    auto* Rows = W->findChild<QLabel*>("labRowsRead");
    (void)QTest::qWaitFor([&] { return Rows && Rows->text() != "Rows read: 0"; }, 10000);
    if (Rows && Rows->text().startsWith("Rows read: ")) RowsShown = Rows->text().mid(11).toLongLong();
    // The user's key goes to the focused button.
    QWidget* Focus = QApplication::focusWidget();
    CancelFocused = Focus && Focus->objectName() == "btnCancelQuery";
    if (Focus) QTest::keyClick(Focus, Qt::Key_Space);
  });
  Look.start(20);
  QTest::keyClick(P->edtCustomQuery, Qt::Key_Return);
  Look.stop();
  ASSERT_TRUE(Found);
  EXPECT_FALSE(UserQueryRunning());
  EXPECT_TRUE(Active) << "the window is not the active one";
  EXPECT_TRUE(CancelFocused);
  // Over the window that asked.
  EXPECT_TRUE(Asker.contains(Over.center())) << Over.x() << "," << Over.y() << " over " << Asker.x() << ","
                                             << Asker.y() << " " << Asker.width() << "x" << Asker.height();
  // Wide enough for the title in the frame's bold font and its buttons.
  QFont Title = QApplication::font();
  Title.setBold(true);
  EXPECT_GE(Over.width(), QFontMetrics(Title).horizontalAdvance("Query running") + 80) << Over.width();
  EXPECT_GT(RowsShown, 0);
}

TEST_F(PromptsX11Test, ABoxAskedWhileNoWindowIsActiveOpensInFrontOfTheWindowThatAsked) {
  // A session in its own file, and a copy of it to merge.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetModel();
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Merge.abs"), true));
  }
  TRaceOptions O;
  O.Laps = 4;
  O.Cars = 10;
  DecodeFeedText(RaceLogText(O), true);
  const std::string Second = PathOf("Second.abs");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CopySessionFile(SessionDatabase->FileName(), Second);
  }
  TDatabasePage* P = DatabasePage();
  ASSERT_NE(P, nullptr);
  QWidget* Setup = P->window();
  int64_t Now = 0;
  TDatabasePage::SetStepClock([&Now] { return Now += 1000; });
  // While the merge runs another program's window takes the focus.
  QProcess Other;
  bool NoneActive = false;
  QTimer Steal;
  QObject::connect(&Steal, &QTimer::timeout, [&] {
    if (!P->Merging() || Other.state() != QProcess::NotRunning) return;
    Other.start("xmessage", {"-geometry", "+0+0", "another program"});
    NoneActive = QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000);
  });
  Steal.start(1);
  bool InFront = false, Belongs = false;
  std::string Text;
  Answers = {[&](QWidget* Box) {
               auto* D = qobject_cast<QFileDialog*>(Box);
               ASSERT_NE(D, nullptr);
               D->selectFile(QString::fromStdString(Second));
               static_cast<QDialog*>(D)->accept();
             },
             [&](QWidget* Box) {
               // The copy shares the live session's code: the merge asks first.
               auto* Question = qobject_cast<QMessageBox*>(Box);
               ASSERT_NE(Question, nullptr);
               Question->button(QMessageBox::Yes)->click();
             },
             [&](QWidget* Box) {
               Text = qobject_cast<QMessageBox*>(Box)->text().toStdString();
               InFront = StackPlace(Box->winId()) > StackPlace(Setup->winId());
               Belongs = TransientFor(Box->winId()) == Setup->winId();
               qobject_cast<QDialog*>(Box)->accept();
             }};
  P->btnMergeSessions->click();
  Steal.stop();
  TDatabasePage::SetStepClock(nullptr);
  if (Other.state() != QProcess::NotRunning) {
    Other.kill();
    Other.waitForFinished(3000);
  }
  EXPECT_TRUE(NoneActive) << "another program's window did not take the focus";
  ASSERT_EQ(Seen.size(), 3u);
  EXPECT_EQ(Text, "Database merged.");
  EXPECT_TRUE(InFront) << "the box opened behind the setup dialog";
  EXPECT_TRUE(Belongs) << "the box belongs to another window than the setup dialog";
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
