// Docking of tool windows into page controls and panels, our own layer over
// Qt Widgets (Qt's dock widgets dock only into a QMainWindow's edges).
//
// A dock site is a QTabWidget (each docked window sits on a tab sheet of its
// own, the tab showing the window's caption) or a panel (it holds one
// window). A tool window is a top-level Qt::Tool window; docked, its parent
// is the tab sheet (a TTabSheet) or the panel, so the window state keys
// "Docked", "DockSite" and "DockParentClass" follow from its parent chain.
// It remembers the rectangle it had while floating and gets it back when it
// is floated again.
//
// API note
// - AddDockSite / RemoveDockSite: the sites that drags can drop on. A site
//   that is not Enabled, or whose DockOver refuses the window, takes none;
//   UnDock runs before a window leaves and may refuse it (false). DockDrop
//   runs after a window docked. An empty callback accepts.
// - MakeToolWindow(w): w becomes a floating tool window (Qt::Tool, marked as
//   a form of its own). SetDockGrip(w, grip): dragging grip moves w, and
//   drops it on the site under the cursor.
// - Dragging a tab out of a tab site floats its window at the cursor, or
//   drops it on the site under the cursor.
// - A window dropped on another floating tool window goes to DockClient
//   (the receiving window, the dropped one), which may gather both in a
//   tabbed host; without one nothing happens. A window with a drop handler
//   of its own (SetDropHandler) answers drops on it itself instead.
// - While a drag is on, DockPreview() is the rubber band over the place the
//   window would land (hidden otherwise).
#pragma once

#include <QPointer>
#include <QRect>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QRubberBand;

class TTabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TTabSheet(QWidget* Parent = nullptr);
};

class TDockSite {
 public:
  explicit TDockSite(QTabWidget& Pages);
  explicit TDockSite(QWidget& Panel);
  ~TDockSite();
  TDockSite(const TDockSite&) = delete;
  TDockSite& operator=(const TDockSite&) = delete;

  QWidget* Widget() const { return FWidget; }
  QTabWidget* Pages() const { return FPages; }
  bool Enabled = true;
  std::function<bool(QWidget& Window)> DockOver;
  std::function<void(QWidget& Window)> DockDrop;
  std::function<bool(QWidget& Window)> UnDock;

 private:
  QPointer<QWidget> FWidget;
  QPointer<QTabWidget> FPages;
};

void AddDockSite(TDockSite& Site);
void RemoveDockSite(TDockSite& Site);

void MakeToolWindow(QWidget& Window);
// Turns a hint of a floating window (stay on top, no borders) on or off. A
// window on the screen keeps its native window and its place: the window
// system is told the new hints (a hide and show would give the manager a
// new window to frame, which a busy manager can leave unframed).
void SetWindowHint(QWidget& Window, Qt::WindowType Hint, bool On);
void SetDockGrip(QWidget& Window, QWidget& Grip);
bool IsToolWindow(const QWidget& Window);

// Docks the window into the site (false when the site refuses it or the
// window's present site does not let it go). A site that takes no drops
// (Enabled off: docking locked) refuses it too, unless WhileLocked: the
// analysis windows dock where their settings say, also while a layout
// being loaded has locked the docking.
bool DockWindow(QWidget& Window, TDockSite& Site, bool WhileLocked = false);
// Floats a docked window back to its floating rectangle, or with its top
// left at At when given (false when its site refuses). A floating window is
// left as it is (true).
bool UndockWindow(QWidget& Window, const QPoint* At = nullptr);
TDockSite* DockSiteOf(const QWidget& Window);
// Open: shown on its own, or docked and not closed (its tab may lie behind
// another's, or its host be hidden): what a layout keeps as "Visible".
bool IsOpenWindow(const QWidget& Window);
// The tab sheet of a window docked in a tab site (null otherwise).
TTabSheet* DockSheetOf(const QWidget& Window);
// The window on a tab sheet of a site.
QWidget* DockedWindowOn(const QWidget& Sheet);
// The rectangle the window had while it floated last.
QRect FloatingRect(const QWidget& Window);

// Takes a window that is going away out of its site, whatever the site's
// UnDock says: its tab and tab sheet go too. The page control it left, or
// null when it sat in no tab site.
QTabWidget* ReleaseFromSite(QWidget& Window);

// The site (enabled, accepting the window) under a desktop point; the
// innermost when sites lie in each other. Null when none.
TDockSite* DockSiteAt(const QPoint& Global, QWidget& Window);

using TDockClient = std::function<bool(QWidget& Target, QWidget& Dropped)>;
void SetDockClient(TDockClient Client);
// The receiving window's own answer to a window dropped on it while it
// floats (false: nothing happened); it goes with the window. An empty
// handler gives the window's drops back to the DockClient.
using TDropHandler = std::function<bool(QWidget& Dropped)>;
void SetDropHandler(QWidget& Window, TDropHandler Handler);

QRubberBand* DockPreview();
