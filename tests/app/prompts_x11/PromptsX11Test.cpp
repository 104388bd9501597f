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

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
