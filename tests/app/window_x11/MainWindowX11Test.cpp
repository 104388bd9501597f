// The real main window on an X11 display with a window manager (run under
// Xvfb with openbox by window_x11.sh), from the run command's first
// settings: the windows the menus open have their title bars on the
// desktop, ten closes and starts in a row give the same layout, and the
// windows open at a close are back at the next start where they were.
#include "tests/support/WidgetFixture.h"
#include "tests/support/TestPaths.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QListView>
#include <QScrollBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QWindow>

#include <cstdlib>
#include <map>

#include "platform/ui/FormState.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/AnalysisWindow.h"

namespace {

void Settle(int Ms = 300) {
  for (int T = 0; T < Ms; T += 20) QTest::qWait(20);
}

bool WaitFor(const std::function<bool()>& Done, int Ms = 3000) {
  for (int T = 0; T < Ms && !Done(); T += 20) QTest::qWait(20);
  return Done();
}

// A window the program shows at the top level, by its caption.
std::map<std::string, QWidget*> ShownWindows(const QWidget& Main) {
  std::map<std::string, QWidget*> Out;
  for (QWidget* W : QApplication::topLevelWidgets())
    if (W != &Main && W->isVisible() && W->windowType() != Qt::Popup && W->windowType() != Qt::ToolTip &&
        !(W->windowFlags() & Qt::FramelessWindowHint))
      Out[W->objectName().toStdString()] = W;
  return Out;
}

// The frame's place and size as the window system tells them.
QRect FrameOf(const QWidget& W) {
  const QMargins M = W.windowHandle() ? W.windowHandle()->frameMargins() : QMargins();
  return W.geometry().marginsAdded(M);
}

std::string Where(const QWidget& W) {
  const QRect F = FrameOf(W), G = W.geometry();
  return W.objectName().toStdString() + " frame " + std::to_string(F.x()) + "," + std::to_string(F.y()) + " client " +
         std::to_string(G.x()) + "," + std::to_string(G.y());
}

class MainWindowX11Test : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X11 display";
    // The run command's first settings, as a new user gets them (the feed at
    // a port where nothing listens).
    const std::string Command = std::string("bash '") + KORVANE_SOURCE_DIR + "/scripts/first-settings.sh' '" +
                                KORVANE_BINARY_DIR + "' '" + DataDir + "' 1 >/dev/null";
    ASSERT_EQ(std::system(Command.c_str()), 0);
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmMainWindow& StartShown() {
    Create({"-offline"});
    Main->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    Settle();
    return *Main;
  }
  // Closes the window answering "Close Korvane?" and "Save Settings" Yes.
  void CloseSaving() {
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    Main->close();
    EXPECT_TRUE(Main->ShutDownDone());
    Main.reset();
    CloseSessionDatabase();
    ResetModel();
    QApplication::processEvents();
  }
  void Trigger(const char* Item) {
    QAction* A = Action(Item);
    ASSERT_NE(A, nullptr) << Item;
    ASSERT_TRUE(A->isEnabled()) << Item;
    A->trigger();
    Settle(200);
  }
  // Under a window manager the frame is larger than the client area (as
  // the window system tells it).
  static bool Framed(const QWidget& W) { return W.windowHandle() && !W.windowHandle()->frameMargins().isNull(); }
};

TEST_F(MainWindowX11Test, WindowsTheMenusOpenHaveTheirTitleBarsOnTheDesktop) {
  StartShown();
  ASSERT_TRUE(WaitFor([&] { return Framed(*Main); }, 10000)) << "no window manager frames the windows";
  const QRect Desktop = AvailableDesktopRect();
  EXPECT_TRUE(Desktop.contains(FrameOf(*Main).topLeft())) << Where(*Main);
  static const char* const kItems[] = {
      "mnuFastestSplits", "mnuTrapSpeeds",       "mnuLapTimes",     "mnuFastestLaps",
      "mnuScoreboard",    "mnuLapChart",         "mnuLineChart",    "mnuDriveTimes",
      "mnuStintReport",   "mnuDriverPerformanceReport", "mnuFlagTimes", "mnuFastestSplitsMap",
      "mnuBestLapMap",    "mnuBestRollingLapMap", "mnuPitWindows",  "mnuPitStopAnalysis",
      "mnuRunningOrder",  "mnuPitLaneMonitor",   "mnuLapGraph",     "mnuAddGraph",
      "mnuAddMap",        "mnuLinearMap",        "mnuQuickPrint",
  };
  for (const char* Item : kItems) {
    SCOPED_TRACE(Item);
    const auto Before = ShownWindows(*Main);
    Trigger(Item);
    for (const auto& [Name, W] : ShownWindows(*Main)) {
      if (Before.count(Name)) continue;
      ASSERT_TRUE(WaitFor([W = W] { return Framed(*W); }, 10000)) << Where(*W);
      // The title bar's left end: the frame's top-left corner.
      EXPECT_TRUE(WaitFor([&, W = W] { return Desktop.contains(FrameOf(*W).topLeft()); })) << Item << ": " << Where(*W);
    }
  }
}

// What a user sees of the main window's layout after a start.
struct TLayoutSeen {
  std::vector<int> Announcements, LiveSplits, SessionResults, Columns;
  int TopHeight = 0, ListHeight = 0, ResultRows = 0, RowHeight = 0, Bars = 0;  // Bars: 1 horizontal, 2 vertical
  std::string ResultsFont;
  QRect Frame, Grid, Status;
  bool operator==(const TLayoutSeen&) const = default;
};

TLayoutSeen LayoutOf(TfrmMainWindow& M) {
  TLayoutSeen L;
  auto Sizes = [&M](const char* Name) {
    const QList<int> S = M.findChild<QSplitter*>(Name)->sizes();
    return std::vector<int>(S.begin(), S.end());
  };
  L.Announcements = Sizes("splAnnouncements");
  L.LiveSplits = Sizes("splLiveSplits");
  L.SessionResults = Sizes("splSessionResults");
  L.TopHeight = M.findChild<QWidget*>("pnlTop")->height();
  L.ListHeight = M.findChild<QListView*>("lstAnnouncements")->height();
  // The car rows the results grid has room for below its title row (the
  // session has no car: the grid's rows are not there to count).
  const TStringGrid& G = *M.sgdSessionResults;
  const int Row = G.DefaultRowHeight() + G.GridLineWidth();
  L.ResultRows = (G.Viewport()->height() - G.FixedRows() * Row) / Row;
  L.RowHeight = Row;
  L.Grid = G.geometry();
  for (const QScrollBar* B : G.findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (B->isVisible()) L.Bars += B->orientation() == Qt::Horizontal ? 1 : 2;
  L.Status = M.findChild<QWidget*>("sgdSessionStatus")->geometry();
  for (int C = 0; C < G.ColCount(); ++C) L.Columns.push_back(G.ColWidth(C));
  L.ResultsFont = G.font().toString().toStdString();
  L.Frame = FrameOf(M);
  return L;
}

std::string Text(const TLayoutSeen& L) {
  auto Join = [](const std::vector<int>& V) {
    std::string S;
    for (int X : V) S += std::to_string(X) + " ";
    return S;
  };
  auto R = [](const QRect& Q) {
    return std::to_string(Q.x()) + "," + std::to_string(Q.y()) + " " + std::to_string(Q.width()) + "x" +
           std::to_string(Q.height());
  };
  return "grid " + R(L.Grid) + " bars " + std::to_string(L.Bars) + " status " + R(L.Status) + " columns " + Join(L.Columns) + "| announcements " + Join(L.Announcements) + "| live " + Join(L.LiveSplits) + "| results " +
         Join(L.SessionResults) + "| top " + std::to_string(L.TopHeight) + " list " + std::to_string(L.ListHeight) +
         " rows " + std::to_string(L.ResultRows) + " of " + std::to_string(L.RowHeight) + " px, " + L.ResultsFont +
         " frame " + std::to_string(L.Frame.x()) + "," +
         std::to_string(L.Frame.y()) + " " + std::to_string(L.Frame.width()) + "x" +
         std::to_string(L.Frame.height());
}

TEST_F(MainWindowX11Test, TenClosesAndStartsKeepTheLayout) {
  const IniFile First(PathOf("korvane.ini"));
  const int FirstTop = First.ReadInteger("Layout", "TopHeight", -1);
  TLayoutSeen Seen;
  for (int Cycle = 1; Cycle <= 10; ++Cycle) {
    SCOPED_TRACE("start " + std::to_string(Cycle));
    StartShown();
    const TLayoutSeen Now = LayoutOf(*Main);
    if (Cycle == 1) {
      Seen = Now;
      // The first settings' panels as written, the whole window on the
      // desktop, room for twenty result rows and lines of announcements.
      EXPECT_EQ(Now.TopHeight, FirstTop);
      EXPECT_TRUE(AvailableDesktopRect().contains(Now.Frame)) << Text(Now);
      EXPECT_GE(Now.ResultRows, 20) << Text(Now);
      EXPECT_GE(Now.ListHeight, 4 * QFontMetrics(Main->findChild<QListView*>("lstAnnouncements")->font()).height());
    }
    EXPECT_EQ(Now, Seen) << "now:   " << Text(Now) << "\nfirst: " << Text(Seen);
    CloseSaving();
    EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("Layout", "TopHeight", -1), Seen.TopHeight);
  }
}

TEST_F(MainWindowX11Test, WindowsOpenAtACloseAreBackAtTheNextStart) {
  StartShown();
  Trigger("mnuPitLaneMonitor");
  Trigger("mnuPitStopAnalysis");
  Trigger("mnuScoreboard");
  Trigger("mnuLineAudit");
  std::map<std::string, QRect> Open;
  for (const auto& [Name, W] : ShownWindows(*Main)) {
    ASSERT_TRUE(WaitFor([W = W] { return Framed(*W); }, 10000)) << Where(*W);
    Open[Name] = FrameOf(*W);
  }
  ASSERT_EQ(Open.size(), 4u);
  // The scoreboard and the audit moved by the user, lower on the screen.
  QWidget* Board = nullptr;
  for (const auto& [Name, W] : ShownWindows(*Main))
    if (QString::fromStdString(Name).contains("F7")) Board = W;
  ASSERT_NE(Board, nullptr);
  Board->move(300, 150);
  ASSERT_TRUE(WaitFor([&] { return FrameOf(*Board).topLeft() == QPoint(300, 150); })) << Where(*Board);
  Open[Board->objectName().toStdString()] = FrameOf(*Board);
  QWidget* Audit = nullptr;
  for (const auto& [Name, W] : ShownWindows(*Main))
    if (W->objectName().contains("Audit")) Audit = W;
  ASSERT_NE(Audit, nullptr) << "the audit is shown";
  Audit->move(420, 260);
  ASSERT_TRUE(WaitFor([&] { return FrameOf(*Audit).topLeft() == QPoint(420, 260); })) << Where(*Audit);
  Open[Audit->objectName().toStdString()] = FrameOf(*Audit);
  // Its own "Save Layout" stores its monitors and its place.
  auto* AuditWindow = dynamic_cast<TAnalysisWindow*>(Audit);
  ASSERT_NE(AuditWindow, nullptr);
  AuditWindow->MenuClick("SaveLayout1");
  CloseSaving();

  StartShown();
  const auto Back = ShownWindows(*Main);
  for (const auto& [Name, Frame] : Open) {
    SCOPED_TRACE(Name);
    const auto It = Back.find(Name);
    ASSERT_NE(It, Back.end()) << "not shown again";
    ASSERT_TRUE(WaitFor([&, W = It->second] { return Framed(*W) && FrameOf(*W) == Frame; }))
        << Where(*It->second) << " " << It->second->width() << "x" << It->second->height() << ", was "
        << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x" << Frame.height();
  }
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
