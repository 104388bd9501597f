/*
 * Supplies the rows of two menus and the widget routines behind them. Top-level windows get a
 * rising number the first time they are seen, by an application-wide event filter or by a call to
 * ApplicationWindows, and that number gives the steady order on which the window list is built.
 * UpdateWindowsList turns this order into menu items, and SelectWindow goes back from an item's
 * text to the window. TogglePopUpForm works apart from the order and walks up the parents of a
 * docked window to bring it into view.
 */
#include "app/popups/PopUps.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"

namespace {

TMenuRow Item(const char* Name, const char* Caption, const char* ShortCut = "", const char* Hint = "") {
  TMenuRow R;
  R.Parent = "mnuPopUps";
  R.Name = Name;
  R.Caption = Caption;
  R.ShortCut = ShortCut;
  R.Hint = Hint;
  return R;
}

TMenuRow Separator() {
  TMenuRow R;
  R.Parent = "mnuPopUps";
  R.Caption = "-";
  return R;
}

}  // namespace

std::vector<TMenuRow> PopUpsMenuRows() {
  TMenuRow Top;
  Top.Name = "mnuPopUps";
  Top.Caption = "PopUps";
  Top.Position = 75;
  std::vector<TMenuRow> Rows = {
      Top,
      Item("mnuPitWindows", "Pit Windows", "Ctrl+Shift+F2"),
      Item("mnuFastestSplits", "Best Splits", "F1"),
      Item("mnuTrapSpeeds", "Trap Speeds", "F2"),
      Item("mnuPitStopAnalysis", "Pit Stop Analysis", "Shift+F2"),
      Item("mnuLapTimes", "Lap Times", "F3"),
      Item("mnuFastestLaps", "Best Laps", "F4"),
      Item("mnuTimeCard", "Time Card", "F6"),
      Item("mnuCompare2Laps", "Compare 2 Laps", "Shift+F6"),
      Item("mnuScoreboard", "Scoreboard", "F7"),
      Item("mnuLapChart", "Lap Chart", "F8"),
      Item("mnuRunningOrder", "Running Order", "F9"),
      Item("mnuLineChart", "Line Chart β", "Shift+F9"),
      Item("mnuLineAudit", "Line Audit", "Ctrl+F9", "Show Timeline Audit"),
      Item("mnuStartAudit", "Start Audit", "Ctrl+Shift+F9"),
      Item("mnuDriveTimes", "Drive Times", "Ctrl+F2"),
      Item("mnuStintReport", "Stint Report", "Alt+F2"),
      Item("mnuDriverPerformanceReport", "Driver Performance Report", "Ctrl+F4"),
      Item("mnuPitLaneMonitor", "Pit Lane Monitor", "Alt+F9"),
      Item("mnuFlagTimes", "Flag Times", "Ctrl+F3"),
      Item("mnuRestartAnalysis", "Restart Analysis"),
      Separator(),
      Item("mnuAddGraph", "Add Graph", "Ctrl+Shift+F3"),
      Item("mnuLapGraph", "Lap Chart Graph", "Shift+F7"),
      Item("mnuAddMap", "Add Map", "Ctrl+Alt+M"),
      Item("mnuLinearMap", "Linear Map β", "Ctrl+Alt+F9"),
      Item("mnuFastestSplitsMap", "Best Splits Map", "Shift+F1"),
      Item("mnuBestRollingLapMap", "Best Rolling Lap Map", "Ctrl+Shift+F1"),
      Item("mnuBestLapMap", "Best Lap Map", "Shift+F4"),
      Separator(),
      Item("mnuAddCustom", "Add Custom Popup", "Ctrl+Alt+C", "Open Custom popup (Clocks, etc.)"),
      Item("mnuMapLegend", "Map Legend"),
      Item("mnuPostPitSettings", "Post Pit Settings", "Ctrl+Alt+P"),
      Separator(),
      Item("mnuWindowManager", "Window Manager", "Alt+W", "Edit placement of windows on all screens"),
      Item("mnuUndockAll", "Undock All"),
      Item("mnuCloseAllPopups", "Close All Popups"),
  };
  // Started without a window to show (hidden until there is one).
  for (TMenuRow& R : Rows)
    if (R.Name == "mnuStartAudit" || R.Name == "mnuRestartAnalysis") R.Visible = false;
  return Rows;
}

std::vector<TMenuRow> WindowsMenuRows() {
  TMenuRow Top;
  Top.Name = "mnuWindows";
  Top.Caption = "Windows";
  Top.Position = 76;
  TMenuRow Reset;
  Reset.Parent = "mnuWindows";
  Reset.Name = "mnuResetWindowLocations";
  Reset.Caption = "Reset";
  return {Top, Reset};
}

void TogglePopUpForm(QWidget* Window, QWidget& Main, const QFont& Font) {
  if (!Window) return;
  // Tested first, since a minimised window still counts as visible and the toggle below would hide
  // it instead of restoring it.
  if (Window->isVisible() && Window->isWindow() && Window->isMinimized()) {
    Window->showNormal();
    BringWindowToFront(Window);
    return;
  }
  if (Window->isWindow()) Window->setVisible(!Window->isVisible());
  // A floating window starts the walk with null, so the loop is skipped. For a docked one the walk
  // climbs parent by parent and handles each kind of container it meets.
  for (QWidget* P = Window->isWindow() ? nullptr : Window->parentWidget(); P;) {
    if (auto* Sheet = qobject_cast<TTabSheet*>(P)) {
      auto* Stack = qobject_cast<QStackedWidget*>(Sheet->parentWidget());
      auto* Pages = Stack ? qobject_cast<QTabWidget*>(Stack->parentWidget()) : nullptr;
      if (!Pages) break;
      const int I = Pages->indexOf(Sheet);
      Pages->setTabVisible(I, true);
      Pages->setCurrentIndex(I);
      Window->show();
      // The climb goes on from the page control, not from the sheet's direct parent, so a page
      // control nested in another one has its outer tab activated too.
      P = Pages;
    } else if (qobject_cast<QTabWidget*>(P) || qobject_cast<QStackedWidget*>(P)) {
      P = P->parentWidget();
    } else if (P->isWindow()) {
      // The main window keeps its own font; other windows that hold the page take the one passed
      // in.
      if (P != &Main) P->setFont(Font);
      if (P->isMinimized()) P->showNormal();
      P->show();
      BringWindowToFront(P);
      Window->show();
      P = P->parentWidget();
    } else if (DockSiteOf(*Window) && Window->parentWidget() == P) {
      // The panel site.
      Window->setVisible(!Window->isVisible());
      break;
    } else {
      // A page's own container on the way up (the main window's tab page).
      P = P->parentWidget();
    }
  }
  if (Window->isVisible())
    Window->setFocus();
  else
    Main.setFocus();
}

namespace {

qint64 NextWindowOrder = 0;

// The first number stays for the life of the widget, so a later show or a new listing does not
// move it in the order.
void Stamp(QWidget& W) {
  if (!W.property("WindowOrder").isValid()) W.setProperty("WindowOrder", ++NextWindowOrder);
}

// Stamps each top-level widget as it is first shown.
class TWindowOrder : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* W = qobject_cast<QWidget*>(Watched); W && W->isWindow()) Stamp(*W);
    // Returning false lets the event go on to its receiver; the filter only watches.
    return false;
  }
};

}  // namespace

void TrackWindowOrder() {
  static TWindowOrder* Filter = nullptr;
  // One filter serves the whole process. A call made before the application object exists does
  // nothing and leaves Filter null, so a later call can still install it.
  if (Filter || !qApp) return;
  Filter = new TWindowOrder;
  qApp->installEventFilter(Filter);
}

std::vector<QWidget*> ApplicationWindows() {
  TrackWindowOrder();
  std::vector<QWidget*> All;
  for (QWidget* W : QApplication::topLevelWidgets()) {
    // Widgets that were never shown, or were shown before the filter was installed, get their
    // number here, so the sort below has a valid key for each.
    Stamp(*W);
    All.push_back(W);
  }
  std::sort(All.begin(), All.end(), [](QWidget* A, QWidget* B) {
    return A->property("WindowOrder").toLongLong() < B->property("WindowOrder").toLongLong();
  });
  return All;
}

std::vector<QWidget*> ListedWindows(const QWidget& Main) {
  std::vector<QWidget*> Out;
  for (QWidget* W : ApplicationWindows())
    if (W != &Main && W->isVisible() && W->isWindow() && !W->objectName().isEmpty() &&
        (W->windowType() == Qt::Window || W->windowType() == Qt::Tool || W->windowType() == Qt::Dialog))
      Out.push_back(W);
  return Out;
}

void UpdateWindowsList(QMenu& Menu, const QAction* Fixed, const QWidget& Main,
                       const std::function<void(QAction&)>& Select) {
  std::vector<QAction*> Generated;
  // Without a fixed item the whole menu counts as generated. With one, the flag is set after the
  // test in the loop, so the fixed item itself is neither marked nor removed.
  bool After = Fixed == nullptr;
  for (QAction* A : Menu.actions()) {
    if (After) {
      // The mark -1 means "no window found yet". Items matched below get an index of 0 or more,
      // and those still negative at the end are removed.
      A->setData(-1);
      Generated.push_back(A);
    }
    if (A == Fixed) After = true;
  }
  const std::vector<QWidget*> All = ApplicationWindows();
  for (QWidget* W : ListedWindows(Main)) {
    // The index counts in the complete list, not in the listed windows. With Main, a hidden window
    // and frmLapTimes in that order, frmLapTimes is the first item listed but gets index 2, and
    // its caption becomes "LapTimes".
    const int Index = static_cast<int>(std::find(All.begin(), All.end(), W) - All.begin());
    QString Caption = W->objectName();
    if (Caption.startsWith("frm")) Caption.remove(0, 3);
    // An item already shown for the window keeps its place, so the list
    // stays the same from one opening to the next.
    QAction* Found = nullptr;
    for (QAction* A : Generated)
      if (A->text() == W->objectName() || A->text() == Caption) Found = A;
    if (Found) {
      Found->setData(Index);
      continue;
    }
    QAction* A = Menu.addAction(Caption);
    A->setData(Index);
    QObject::connect(A, &QAction::triggered, &Menu, [A, Select] {
      if (Select) Select(*A);
    });
  }
  for (QAction* A : Generated)
    if (A->data().toInt() < 0) {
      Menu.removeAction(A);
      // The action leaves the menu at once but is deleted later, from the event loop, so code
      // still handling it does not lose it midway.
      A->deleteLater();
    }
}

QWidget* SelectWindow(const QString& Caption) {
  QString Name = Caption;
  // An "&" in a menu text marks the shortcut letter and is no part of the name: "&LapTimes"
  // becomes "LapTimes", which matches a window named "LapTimes" or "frmLapTimes".
  Name.remove('&');
  for (QWidget* W : ApplicationWindows()) {
    if (W->objectName() != Name && W->objectName() != "frm" + Name) continue;
    if (W->isMinimized()) W->showNormal();
    BringWindowToFront(W);
    KeepFormOnScreen(*W);
    if (W->isVisible()) W->setFocus();
    return W;
  }
  return nullptr;
}
