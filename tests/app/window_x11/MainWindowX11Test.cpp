// The real main window on an X11 display with a window manager (run under
// Xvfb with openbox by window_x11.sh), from the run command's first
// settings: the windows the menus open have their title bars on the
// desktop, ten closes and starts in a row give the same layout, the
// windows open at a close are back at the next start where they were, the
// grids' texts fit their cells at any font, a graph window comes in front,
// the status texts and announcements read on their backgrounds and the
// font dialog accepted as offered keeps the font.
#include "tests/support/WidgetFixture.h"
#include "tests/support/WindowStacking.h"
#include "tests/app/window_x11/ServerKeys.h"
#include "tests/support/TestPaths.h"
#include "tests/app/window/MainWindowFixture.h"

#include <QFontDialog>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProcess>
#include <QScrollBar>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QWindow>

#include <cstdlib>
#include <map>
#include <set>

#include "common/Colors.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

void Settle(int Ms = 300) {
  for (int T = 0; T < Ms; T += 20) QTest::qWait(20);
}

bool WaitFor(const std::function<bool()>& Done, int Ms = 10000) {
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

// What the X server says of a window's frame and of the manager, for a
// failure's message.
std::string XState(const QWidget& W) {
  const WId Id = W.windowHandle() && W.windowHandle()->handle() ? W.windowHandle()->winId() : W.winId();
  QProcess P;
  P.start("xprop", {"-id", QString::number(Id), "_NET_FRAME_EXTENTS", "WM_STATE"});
  P.waitForFinished(3000);
  QProcess R;
  R.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
  R.waitForFinished(3000);
  return (QString::fromLatin1(P.readAll()) + QString::fromLatin1(R.readAll())).simplified().toStdString();
}

std::string Where(const QWidget& W) {
  // The native window the widget names and the one its window has now (a
  // window the system made again leaves the widget's name behind).
  const QWindow* Native = W.windowHandle();
  const std::string Ids = " ids " + QString::number(W.internalWinId(), 16).toStdString() + "/" +
                          (Native && Native->handle() ? QString::number(Native->winId(), 16).toStdString() : "-");
  const QRect F = FrameOf(W), G = W.geometry();
  return W.objectName().toStdString() + " frame " + std::to_string(F.x()) + "," + std::to_string(F.y()) + " client " +
         std::to_string(G.x()) + "," + std::to_string(G.y()) + (W.isVisible() ? " shown" : " hidden") + Ids + " [" +
         XState(W) + "]";
}

// Where the window is in the stacking order (-1: not listed). The manager
// lists its frame's client: the top-level window Qt made.
int StackPlace(const QWidget& W) {
  const std::vector<WId> S = Stacking();
  for (size_t I = 0; I < S.size(); ++I)
    if (S[I] == W.winId()) return static_cast<int>(I);
  return -1;
}

// The cells in view whose text is wider than the room it has, as the grid
// paints them (its font in the look's size and style, less the indents).
std::vector<std::string> CutTexts(const TStringGrid& G) {
  std::vector<std::string> Out;
  std::vector<int> Rows;
  for (int R = 0; R < G.FixedRows(); ++R) Rows.push_back(R);
  for (int R = G.TopRow(); R < G.RowCount() && R <= G.TopRow() + G.VisibleRowCount(); ++R) Rows.push_back(R);
  for (const int R : Rows)
    for (int C = 0; C < G.ColCount(); ++C) {
      if (G.CellRect(C, R).isEmpty()) continue;
      const TCellLook L = G.CellLook(C, R);
      if (L.Text.empty() || L.RunsOn || L.TextShift != 0) continue;
      QFont F = G.font();
      if (L.FontSize > 0) F.setPointSize(L.FontSize);
      F.setBold(L.Bold);
      F.setItalic(L.Italic);
      const double Text = QFontMetricsF(F).horizontalAdvance(QString::fromStdString(L.Text));
      if (Text > G.ColWidth(C) - 2 * L.Indent + 0.5)
        Out.push_back(G.objectName().toStdString() + " " + std::to_string(C) + "," + std::to_string(R) + " \"" +
                      L.Text + "\" " + std::to_string(Text) + " px in " + std::to_string(G.ColWidth(C)));
    }
  return Out;
}

// The share of a widget's pixels that differ clearly from its most common
// colour (its background): its texts' ink as a user sees it.
double InkShare(QWidget& W) {
  const QImage I = W.grab().toImage().convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> Count;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X) ++Count[I.pixel(X, Y)];
  QRgb Back = 0;
  int Most = -1;
  for (const auto& [C, N] : Count)
    if (N > Most) Back = C, Most = N;
  const QColor B(Back);
  int Ink = 0;
  for (int Y = 0; Y < I.height(); ++Y)
    for (int X = 0; X < I.width(); ++X) {
      const QColor P(I.pixel(X, Y));
      if (std::abs(P.value() - B.value()) > 60 || std::abs(P.lightness() - B.lightness()) > 60) ++Ink;
    }
  return I.isNull() ? 0 : double(Ink) / (I.width() * I.height());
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
  // The first minutes of a race of twenty cars through the feed buffer and
  // the program's own drain, second by second of feed time; then shown.
  void RunRace() {
    TRaceOptions O;
    O.Cars = 20;
    TRaceGenerator Race(O);
    for (int Second = 0; Second < 400 && !Race.Finished(); ++Second) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
      }
      Main->Core().ProcessInString();
    }
    Main->triggerUpdateDisplays();
    Settle(300);
  }
  // Each window of Windows but the one named Skip at a place and of a size
  // of its own (on the desktop); their frames as the window system has
  // them then.
  std::map<std::string, QRect> PlaceWindows(const std::map<std::string, QWidget*>& Windows,
                                            const std::string& Skip = "") {
    std::map<std::string, QPoint> Places;
    int Step = 0;
    for (const auto& [Name, W] : Windows) {
      if (Name == Skip) continue;
      EXPECT_TRUE(WaitFor([W = W] { return Framed(*W); }, 30000)) << Where(*W);
      W->resize(std::min(W->width(), 480) + 5 * Step, std::min(W->height(), 280) + 5 * Step);
      Places[Name] = QPoint(60 + 40 * Step, 60 + 20 * Step);
      W->move(Places[Name]);
      ++Step;
    }
    std::map<std::string, QRect> Frames;
    for (const auto& [Name, At] : Places) {
      QWidget* W = Windows.at(Name);
      EXPECT_TRUE(WaitFor([&, W] { return FrameOf(*W).topLeft() == At; })) << Where(*W);
      Frames[Name] = FrameOf(*W);
    }
    return Frames;
  }
  // After a start: each window of Frames shown again with that frame; the
  // windows that size themselves to their grid (the best splits, the trap
  // speeds, the scoreboard, the timeline audit) at least in that place, or,
  // where their grid grew wider than the room there, moved left only as far
  // as keeps them on the screen.
  void ExpectBackWhereTheyWere(const std::map<std::string, QRect>& Frames) {
    static const std::set<std::string> SizedByTheirGrid = {"F1", "F2", "F7_0", "frmTimeLineAudit"};
    Settle(500);
    const auto Back = ShownWindows(*Main);
    for (const auto& [Name, Frame] : Frames) {
      SCOPED_TRACE(Name);
      const auto It = Back.find(Name);
      if (It == Back.end()) {
        ADD_FAILURE() << "not shown again";
        continue;
      }
      const bool Sized = !SizedByTheirGrid.count(Name);
      const QRect Free = Main->screen()->availableGeometry();
      const auto InPlace = [&](const QRect& F) {
        if (Sized) return F == Frame;
        return F.top() == Frame.top() &&
               (F.left() == Frame.left() || (F.left() < Frame.left() && F.right() >= Free.right() - 2));
      };
      EXPECT_TRUE(WaitFor([&, W = It->second] { return Framed(*W) && InPlace(FrameOf(*W)); }, 30000))
          << Where(*It->second) << " " << It->second->width() << "x" << It->second->height() << ", was "
          << Frame.x() << "," << Frame.y() << " " << Frame.width() << "x" << Frame.height();
    }
  }
  // The windows a menu item opened.
  std::vector<QWidget*> Opened(const char* Item) {
    const auto Before = ShownWindows(*Main);
    Trigger(Item);
    std::vector<QWidget*> Out;
    for (const auto& [Name, W] : ShownWindows(*Main))
      if (!Before.count(Name)) Out.push_back(W);
    return Out;
  }
};

TEST_F(MainWindowX11Test, WindowsTheMenusOpenHaveTheirTitleBarsOnTheDesktop) {
  StartShown();
  ASSERT_TRUE(WaitFor([&] { return Framed(*Main); }, 30000)) << "no window manager frames the windows: " << Where(*Main);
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
      ASSERT_TRUE(WaitFor([W = W] { return Framed(*W); }, 30000)) << Where(*W);
      // The title bar's left end: the frame's top-left corner.
      EXPECT_TRUE(WaitFor([&, W = W] { return Desktop.contains(FrameOf(*W).topLeft()); })) << Item << ": " << Where(*W);
    }
  }
}

// What a user sees of the main window's layout after a start.
struct TLayoutSeen {
  std::vector<int> Announcements, LiveSplits, SessionResults, Columns;
  int TopHeight = 0, ListHeight = 0, ResultRows = 0, RowHeight = 0, Bars = 0;  // Bars: 1 horizontal, 2 vertical
  int LiveRows = 0, LiveRowHeight = 0;
  QRect LiveGrid, SplitsGrid;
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
  // The car rows the live sections grid shows below its title row.
  const TStringGrid& Live = *M.sgdLiveSections;
  const int LiveRow = Live.DefaultRowHeight() + Live.GridLineWidth();
  L.LiveRows = (Live.Viewport()->height() - Live.FixedRows() * LiveRow) / LiveRow;
  L.LiveRowHeight = LiveRow;
  L.LiveGrid = Live.geometry();
  L.SplitsGrid = M.findChild<QWidget*>("sgdFastestSplits")->geometry();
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
         " rows " + std::to_string(L.ResultRows) + " of " + std::to_string(L.RowHeight) + " px, live rows " +
         std::to_string(L.LiveRows) + " of " + std::to_string(L.LiveRowHeight) + " px in " + R(L.LiveGrid) +
         " below splits " + R(L.SplitsGrid) + ", " + L.ResultsFont +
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
      // The live sections below the fastest splits' shown rows (the three
      // a field without team cars shows), not below all eight.
      EXPECT_GE(Now.LiveRows, 15) << Text(Now);
      EXPECT_LT(Now.SplitsGrid.height(), 4 * Now.LiveRowHeight) << Text(Now);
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
    ASSERT_TRUE(WaitFor([W = W] { return Framed(*W); }, 30000)) << Where(*W);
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

// A first hour's windows, moved, one docked, closed with Yes, Yes and
// started again, with and without a ticked layout: each window is back,
// in its place, of its size, docked where it was and showing the session.
class LayoutComesBackX11Test : public MainWindowX11Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(LayoutComesBackX11Test, EveryWindowIsBackWithItsPlaceSizeDockingAndContents) {
  const std::string Layout = GetParam();
  StartShown();
  if (!Layout.empty()) Trigger(Layout.c_str());
  RunRace();
  if (Action("mnuDisableDocking")->isChecked()) Trigger("mnuDisableDocking");
  std::map<std::string, QWidget*> Made;
  for (const char* Item : {"mnuScoreboard", "mnuFlagTimes", "mnuPitLaneMonitor", "mnuPitStopAnalysis", "mnuAddCustom",
                           "mnuRunningOrder"})
    for (QWidget* W : Opened(Item)) Made[W->objectName().toStdString()] = W;
  ASSERT_EQ(Made.size(), 6u) << ::testing::PrintToString([&] {
    std::vector<std::string> N;
    for (const auto& [Name, W] : Made) N.push_back(Name);
    return N;
  }());
  // Each floating window somewhere of its own, of a size of its own.
  const std::map<std::string, QRect> Frames = PlaceWindows(Made, "frmRunningOrder");
  QWidget* Order = Made["frmRunningOrder"];
  ASSERT_TRUE(DockWindow(*Order, Main->Windows().MasterSite()));
  Main->pgMaster->setCurrentIndex(0);
  Settle(200);
  CloseSaving();

  StartShown();
  ExpectBackWhereTheyWere(Frames);
  QWidget* Again = nullptr;
  for (QWidget* W : QApplication::allWidgets())
    if (W->objectName() == "frmRunningOrder" && W->findChild<TStringGrid*>()) Again = W;
  ASSERT_NE(Again, nullptr);
  EXPECT_FALSE(Again->isWindow()) << "the running order floats";
  EXPECT_EQ(DockSiteOf(*Again), &Main->Windows().MasterSite());
  // The session's cars in the windows once the feed runs again.
  Main->pgMaster->setCurrentWidget(DockSheetOf(*Again));
  RunRace();
  const TStringGrid& Grid = *Again->findChild<TStringGrid*>();
  const auto Cars = [&Grid] {
    int N = 0;
    for (int R = 1; R < Grid.RowCount(); ++R) {
      bool Any = false;
      for (int C = 1; C < Grid.ColCount(); ++C) Any = Any || !Grid.Cell(C, R).empty();
      N += Any;
    }
    return N;
  };
  EXPECT_TRUE(WaitFor([&] { return Cars() >= 20; })) << Cars() << " cars in the running order";
  Main->pgMaster->setCurrentIndex(0);
}

// The analysis windows, placed and sized, File > Save Settings, the program
// closed with Yes, Yes and started again: each is back where it was, of its
// size.
TEST_F(MainWindowX11Test, SavedSettingsBringBackTheAnalysisWindowsInTheirPlaces) {
  StartShown();
  RunRace();
  std::map<std::string, QWidget*> Made;
  for (const char* Item : {"mnuFastestSplits", "mnuTrapSpeeds", "mnuLapTimes", "mnuFastestLaps", "mnuLineChart",
                           "mnuDriveTimes", "mnuLineAudit", "mnuDriverPerformanceReport", "mnuStintReport",
                           "mnuAddGraph", "mnuLapChart", "mnuPitLaneMonitor", "mnuBestLapMap"}) {
    SCOPED_TRACE(Item);
    const std::vector<QWidget*> New = Opened(Item);
    EXPECT_FALSE(New.empty()) << "nothing opened";
    for (QWidget* W : New) Made[W->objectName().toStdString()] = W;
  }
  const std::map<std::string, QRect> Frames = PlaceWindows(Made);
  Trigger("mnuSaveSettings");
  CloseSaving();

  StartShown();
  ExpectBackWhereTheyWere(Frames);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutComesBackX11Test, ::testing::Values("", "mnuRaceRoad"),
                         [](const ::testing::TestParamInfo<const char*>& I) {
                           return std::string(*I.param ? "WithTheTickedLayout" : "WithoutALayout");
                         });

// Results > Font 12 and the Race Road layout, then the running order at
// its own font: every text in view fits its cell, the first digits and the
// sign of a time too, once the grids have painted.
TEST_F(MainWindowX11Test, GridTextsFitTheirCellsAfterAFontChangeAndAFill) {
  StartShown();
  RunRace();
  TFontChoice Big;
  Big.Name = "DejaVu Sans";
  Big.Size = 12;
  Prompts.Expect(TPromptAnswer::FontChoice(Big));
  Trigger("mnuResultsFont");
  Trigger("mnuRaceRoad");
  Main->triggerUpdateDisplays();
  TStringGrid& Results = *Main->sgdSessionResults;
  ASSERT_GT(Results.RowCount(), 20);
  EXPECT_TRUE(WaitFor([&] { return CutTexts(Results).empty(); }))
      << ::testing::PrintToString(CutTexts(Results));
  // The fill of a later cycle: the texts still fit.
  RunRace();
  EXPECT_TRUE(WaitFor([&] { return CutTexts(Results).empty(); }))
      << ::testing::PrintToString(CutTexts(Results));
  const std::vector<QWidget*> Order = Opened("mnuRunningOrder");
  ASSERT_FALSE(Order.empty());
  Main->triggerUpdateDisplays();
  for (QWidget* W : Order)
    for (TStringGrid* G : W->findChildren<TStringGrid*>()) {
      SCOPED_TRACE(G->objectName().toStdString());
      EXPECT_TRUE(WaitFor([&] { return CutTexts(*G).empty(); })) << ::testing::PrintToString(CutTexts(*G));
    }
}

// PopUps > Add Graph over a scoreboard: the graph comes in front, and comes
// in front again when it is activated after the scoreboard.
TEST_F(MainWindowX11Test, AGraphWindowOpensInFrontAndComesForward) {
  StartShown();
  const std::vector<QWidget*> Boards = Opened("mnuScoreboard");
  ASSERT_EQ(Boards.size(), 1u);
  QWidget* Board = Boards[0];
  const std::vector<QWidget*> Graphs = Opened("mnuAddGraph");
  ASSERT_EQ(Graphs.size(), 1u);
  QWidget* Graph = Graphs[0];
  ASSERT_TRUE(WaitFor([&] { return Framed(*Graph) && Framed(*Board); }, 30000));
  EXPECT_TRUE(WaitFor([&] { return StackPlace(*Graph) > StackPlace(*Board); }))
      << "graph " << StackPlace(*Graph) << " scoreboard " << StackPlace(*Board);
  EXPECT_TRUE(WaitFor([&] { return StackPlace(*Graph) > StackPlace(*Main); }));
  Board->activateWindow();
  Board->raise();
  ASSERT_TRUE(WaitFor([&] { return StackPlace(*Board) > StackPlace(*Graph); }));
  Graph->activateWindow();
  Graph->raise();
  EXPECT_TRUE(WaitFor([&] { return StackPlace(*Graph) > StackPlace(*Board); }))
      << "graph " << StackPlace(*Graph) << " scoreboard " << StackPlace(*Board);
}

// The map's top and bottom lines after a display refresh, and the
// announcements under the dark theme: their texts show on their
// backgrounds.
TEST_F(MainWindowX11Test, StatusTextsAndAnnouncementsReadOnTheirBackgrounds) {
  StartShown();
  RunRace();
  auto* Pit = Main->findChild<QLabel*>("txtCarsInPit");
  auto* Banner = Main->findChild<QLabel*>("txtAnnouncements");
  ASSERT_NE(Pit, nullptr);
  ASSERT_NE(Banner, nullptr);
  for (QLabel* L : {Pit, Banner}) {
    SCOPED_TRACE(L->objectName().toStdString() + " \"" + L->text().toStdString() + "\"");
    if (L->text().trimmed().isEmpty()) continue;
    const QPalette P = L->palette();
    const double Back = P.color(QPalette::Window).valueF(), Ink = P.color(QPalette::WindowText).valueF();
    EXPECT_GE(std::abs(Back - Ink), 0.2) << P.color(QPalette::Window).name().toStdString() << " "
                                         << P.color(QPalette::WindowText).name().toStdString();
    EXPECT_GT(InkShare(*L), 0.01);
  }
  auto* List = Main->findChild<QListView*>("lstAnnouncements");
  ASSERT_NE(List, nullptr);
  ASSERT_GT(List->model()->rowCount(), 0);
  const double Light = InkShare(*List->viewport());
  EXPECT_GT(Light, 0.005);
  Trigger("mnuDarkTheme");
  Main->triggerUpdateDisplays();
  Settle(200);
  const QPalette P = List->palette();
  EXPECT_LT(P.color(QPalette::Base).valueF(), 0.5) << "the dark theme's list is dark";
  EXPECT_GT(InkShare(*List->viewport()), 0.005) << "its lines show";
}

// Layout > Reset Fonts in the program's own font dialog, accepted as it is
// offered: nothing turns italic, and the style saved stays upright.
TEST_F(MainWindowX11Test, TheFontDialogAcceptedAsOfferedKeepsTheFont) {
  TMainWindowSetup S = Setup({"-offline"});
  S.Prompts = nullptr;
  Main = std::make_unique<TfrmMainWindow>(S);
  Main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
  ASSERT_FALSE(Main->font().italic());
  bool Seen = false;
  QTimer Accept;
  Accept.setInterval(20);
  QObject::connect(&Accept, &QTimer::timeout, [&] {
    if (auto* D = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
      Seen = true;
      D->accept();
    }
  });
  Accept.start();
  Action("mnuResetFonts")->trigger();
  Accept.stop();
  ASSERT_TRUE(Seen) << "no font dialog";
  EXPECT_FALSE(Main->font().italic());
  EXPECT_FALSE(Main->menuBar()->font().italic());
  EXPECT_FALSE(Main->findChild<QListView*>("lstAnnouncements")->font().italic());
  // Shut without the close's questions: the real prompts would ask them.
  Main->hide();
}

// The Linear Map's key typed on the X server's keyboard into the active
// main window: the item shows Shift+Ctrl+Alt+F9 and that key opens the map
// (Ctrl+Alt+F9 itself never reaches a program on X: the server switches
// consoles with it).
TEST_F(MainWindowX11Test, TheLinearMapsKeyOpensTheMap) {
  StartShown();
  ASSERT_EQ(Action("mnuLinearMap")->shortcut(), QKeySequence("Shift+Ctrl+Alt+F9"));
  ILayoutWindow* Linear = Main->Windows().Registry.Window("TfrmLinearMap");
  ASSERT_NE(Linear, nullptr);
  ASSERT_FALSE(Linear->Visible());
  Main->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Main.get(); }, 5000));
  if (!PressOnServer({"Shift_L", "Control_L", "Alt_L", "F9"})) GTEST_SKIP() << "the X server has no XTest extension";
  EXPECT_TRUE(WaitFor([&] { return Linear->Visible(); }, 3000));
}

// Stay On Top and Hide Borders of a floating map on the screen: the
// manager is told each change of the same window, which stays framed (or
// frameless) where it was; a hide and show gave the manager a new window,
// which a busy manager left unframed.
TEST_F(MainWindowX11Test, AFloatingMapsHintsChangeOnTheWindowOnTheScreen) {
  StartShown();
  const std::vector<QWidget*> New = Opened("mnuBestLapMap");
  ASSERT_EQ(New.size(), 1u);
  auto* Map = dynamic_cast<TfrmCarTracker*>(New.front());
  ASSERT_NE(Map, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Framed(*Map); }, 30000)) << Where(*Map);
  ASSERT_TRUE(Map->Checked("mnuStayOnTop"));
  const WId Id = Map->winId();
  const QPoint At = FrameOf(*Map).topLeft();
  const auto Above = [&] { return NetWmState(Id).contains("_NET_WM_STATE_ABOVE"); };
  EXPECT_TRUE(WaitFor(Above)) << NetWmState(Id).toStdString();
  struct TStep {
    const char* Item;
    bool Framed, Above;
  };
  for (const TStep& S : {TStep{"mnuStayOnTop", true, false}, TStep{"mnuStayOnTop", true, true},
                         TStep{"mnuHideBorders", false, true}, TStep{"mnuHideBorders", true, true}}) {
    SCOPED_TRACE(std::string(S.Item) + (S.Framed ? " framed" : " frameless") + (S.Above ? " above" : ""));
    Map->Item(S.Item)->trigger();
    EXPECT_TRUE(WaitFor([&] { return Framed(*Map) == S.Framed && Above() == S.Above; }, 10000))
        << Where(*Map) << " " << NetWmState(Id).toStdString();
    EXPECT_TRUE(Map->isVisible());
    EXPECT_EQ(Map->windowHandle()->winId(), Id);
    if (S.Framed) {
      EXPECT_TRUE(WaitFor([&] { return FrameOf(*Map).topLeft() == At; })) << Where(*Map);
    }
  }
}

}  // namespace

int main(int Argc, char** Argv) { return RunWidgetTestsOnX11(Argc, Argv); }
