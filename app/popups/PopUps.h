#pragma once
// The "PopUps" and "Windows" menus of the main window and the routines
// behind them that need only widgets: the toggle that shows, hides or
// brings up one window, the "Windows" menu's generated items and the
// choice of one of them.

#include <QString>

#include <functional>
#include <vector>

#include "platform/ui/Menus.h"

class QAction;
class QFont;
class QMenu;
class QWidget;

// The "PopUps" menu (under "mnuPopUps") and the "Windows" menu ("mnuWindows"
// with its fixed "Reset" item), in menu order.
std::vector<TMenuRow> PopUpsMenuRows();
std::vector<TMenuRow> WindowsMenuRows();

// Shows, hides or brings up one window: a minimised visible window is
// restored and raised; a floating one has its visibility inverted; a docked
// one has its tab activated and the window holding the page control shown
// (in Font) and raised; in a panel its visibility is inverted. Focus goes
// to the window when visible, else to Main.
void TogglePopUpForm(QWidget* Window, QWidget& Main, const QFont& Font);

// The application's top-level widgets in a steady order: the order in
// which this first saw each (Qt keeps them in no order of its own).
// TrackWindowOrder starts the stamping as windows are shown (the window
// manager and the main window's window management call it).
std::vector<QWidget*> ApplicationWindows();
void TrackWindowOrder();

// The windows the "Windows" menu lists: visible top-level windows without a
// parent other than Main, in the application's order.
std::vector<QWidget*> ListedWindows(const QWidget& Main);
// Refreshes the generated items of the menu (every item after Fixed): one
// per listed window, caption its name less a leading "frm", data its index
// in the application's top-level list; Select runs on a click.
void UpdateWindowsList(QMenu& Menu, const QAction* Fixed, const QWidget& Main,
                       const std::function<void(QAction&)>& Select);
// The window an item names (caption less "&": the name, or "frm" + it),
// restored, raised, kept on the desktop and focused. Null when none.
QWidget* SelectWindow(const QString& Caption);
