/*
 * Lets windows be dragged by a grip or a tab between floating, tab sites and panel sites. One
 * shared event filter knows the registered sites and drop handlers: a left press picks the window,
 * moves draw an outline, and the release docks it, passes it to a handler, undocks it or moves it.
 * Where a window is docked is read from its parent, a sheet of a tab site or the panel itself, and
 * is stored nowhere else. DockWindow and UndockWindow take it out through LeaveSite, which the old
 * site can refuse, and the rectangle it had while floating is kept as a property for its return.
 */
#include "platform/ui/Dock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/ui/FormState.h"

TTabSheet::TTabSheet(QWidget* Parent) : QWidget(Parent) {
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
}

namespace {

constexpr const char* kFloatingRect = "FloatingRect";
constexpr const char* kToolWindow = "DockToolWindow";

// Counts the widget and its parents: 1 for a top-level widget, 2 for its child. DockSiteAt uses it
// to prefer the inner of two nested sites.
int Depth(const QWidget* W) {
  int D = 0;
  for (; W; W = W->parentWidget()) ++D;
  return D;
}

// Follows drags of grips and of tabs out of tab sites.
class TDockDragger : public QObject {
 public:
  // Borrowed pointers; a site takes itself off the list in its destructor.
  std::vector<TDockSite*> Sites;
  // Takes drops on floating tool windows that have no handler of their own.
  TDockClient Client;
  // Keyed by address. The entry goes when its window is destroyed, so a later window at the same
  // address does not inherit the handler.
  std::unordered_map<const QObject*, TDropHandler> Handlers;
  const TDropHandler* HandlerOf(const QWidget& Target) const {
    const auto I = Handlers.find(&Target);
    return I == Handlers.end() ? nullptr : &I->second;
  }
  // Whether a drop on that floating window does something.
  bool TakesDrops(const QWidget& Target) const { return Client || HandlerOf(Target); }
  // Made on first use, because a widget cannot be created before the QApplication exists.
  QRubberBand* Band() {
    if (!FBand) {
      FBand = new QRubberBand(QRubberBand::Rectangle);
      FBand->setObjectName("DockPreview");
    }
    return FBand;
  }

 protected:
  // Returning false lets the grip or tab bar handle the event as usual, so plain clicks still
  // work; true keeps the moves and the drop of a running drag from it.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type T = Event->type();
    if (T != QEvent::MouseButtonPress && T != QEvent::MouseMove && T != QEvent::MouseButtonRelease)
      return QObject::eventFilter(Watched, Event);
    auto* M = static_cast<QMouseEvent*>(Event);
    const QPoint Global = M->globalPosition().toPoint();
    if (T == QEvent::MouseButtonPress && M->button() == Qt::LeftButton) {
      FWindow = WindowFor(Watched, M->position().toPoint());
      FStart = Global;
      FDragging = false;
      FFromTab = qobject_cast<QTabBar*>(Watched) != nullptr;
      FTabBar = qobject_cast<QTabBar*>(Watched);
      // Where in the window the cursor took hold, so that a moved window keeps that point under
      // the cursor. A tab has no such point, and its window is placed with the corner at the
      // cursor.
      if (FWindow && !FFromTab) FGrabOffset = Global - FWindow->frameGeometry().topLeft();
      return false;
    }
    if (!FWindow) return false;
    if (T == QEvent::MouseMove) {
      if (!(M->buttons() & Qt::LeftButton)) return false;
      if (!FDragging) {
        if ((Global - FStart).manhattanLength() < QApplication::startDragDistance()) return false;
        // A tab starts a drag only once the cursor leaves the tab bar.
        if (FFromTab && FTabBar && FTabBar->rect().contains(FTabBar->mapFromGlobal(Global))) return false;
        FDragging = true;
      }
      Preview(Global);
      return true;
    }
    // Release.
    const bool Was = FDragging;
    FDragging = false;
    Band()->hide();
    // The drag state is cleared before Drop runs, as handlers called there may start other work.
    // The guarded pointer turns null if the window is destroyed meanwhile.
    QPointer<QWidget> W = FWindow;
    FWindow = nullptr;
    // Releasing another button during a drag ends it without moving anything.
    if (!Was || !W || M->button() != Qt::LeftButton) return false;
    Drop(*W, Global);
    return true;
  }

 private:
  QWidget* WindowFor(QObject* Watched, const QPoint& Pos) {
    if (auto* Bar = qobject_cast<QTabBar*>(Watched)) {
      // The empty part of the bar has no tab and gives -1, so a press there starts no drag.
      const int I = Bar->tabAt(Pos);
      auto* Pages = qobject_cast<QTabWidget*>(Bar->parentWidget());
      if (I < 0 || !Pages) return nullptr;
      QWidget* Sheet = Pages->widget(I);
      return Sheet ? DockedWindowOn(*Sheet) : nullptr;
    }
    auto* Grip = qobject_cast<QWidget*>(Watched);
    QWidget* W = Grip ? qobject_cast<QWidget*>(Grip->property("DockGripOf").value<QObject*>()) : nullptr;
    return W;
  }

  QWidget* FloatingTargetAt(const QPoint& Global, const QWidget& Dragged) const {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W != &Dragged && W->isVisible() && IsToolWindow(*W) && W->isWindow() && W->frameGeometry().contains(Global))
        return W;
    return nullptr;
  }

  // Looks for a target in the same order as Drop: a site, then a floating window, then a free
  // place. A change to one order has to be made in both, or the outline promises something else
  // than the drop does.
  void Preview(const QPoint& Global) {
    QWidget& W = *FWindow;
    QRect Target;
    if (TDockSite* S = DockSiteAt(Global, W); S && S != DockSiteOf(W)) {
      Target = QRect(S->Widget()->mapToGlobal(QPoint(0, 0)), S->Widget()->size());
    } else if (QWidget* F = FloatingTargetAt(Global, W); F && TakesDrops(*F)) {
      Target = F->frameGeometry();
    } else {
      const QRect R = W.isWindow() ? W.frameGeometry() : FloatingRect(W);
      // If a floating window was gripped 30 right of and 10 below its corner, a cursor at (500,
      // 300) puts the outline at (470, 290).
      Target = QRect(FFromTab ? Global : Global - FGrabOffset, R.size());
    }
    Band()->setGeometry(Target);
    Band()->show();
  }

  void Drop(QWidget& W, const QPoint& Global) {
    if (TDockSite* S = DockSiteAt(Global, W)) {
      // Dropped on the site it is already in, the window stays as it is.
      if (S != DockSiteOf(W)) DockWindow(W, *S);
      return;
    }
    if (QWidget* F = FloatingTargetAt(Global, W); F && TakesDrops(*F)) {
      // Copied: the handler may go with its window.
      if (const TDropHandler* Own = HandlerOf(*F)) {
        const TDropHandler Handler = *Own;
        Handler(W);
      } else {
        Client(*F, W);
      }
      return;
    }
    if (!W.isWindow()) {
      UndockWindow(W, &Global);
      return;
    }
    W.move(Global - FGrabOffset);
  }

  QPointer<QWidget> FWindow;
  QPointer<QTabBar> FTabBar;
  QPoint FStart;
  QPoint FGrabOffset;
  bool FDragging = false;
  bool FFromTab = false;
  QRubberBand* FBand = nullptr;
};

// Created once and not deleted, so a site destroyed late at program exit can still take itself off
// the list.
TDockDragger& Dragger() {
  static TDockDragger* D = new TDockDragger;
  return *D;
}

// A site without a callback allows every window.
bool Allows(const std::function<bool(QWidget&)>& F, QWidget& W) { return !F || F(W); }

}  // namespace

// Pages() tells the two kinds apart: set for a tab site, null for a panel.
TDockSite::TDockSite(QTabWidget& Pages) : FWidget(&Pages), FPages(&Pages) {}
TDockSite::TDockSite(QWidget& Panel) : FWidget(&Panel) {}
TDockSite::~TDockSite() { RemoveDockSite(*this); }

// Adding a site twice has no effect. The filter on the tab bar is what makes its tabs draggable;
// windows on a panel site are dragged by their grips.
void AddDockSite(TDockSite& Site) {
  auto& S = Dragger().Sites;
  if (std::find(S.begin(), S.end(), &Site) != S.end()) return;
  S.push_back(&Site);
  if (Site.Pages()) Site.Pages()->tabBar()->installEventFilter(&Dragger());
}

// Does nothing for a site that is not listed, so the destructor may follow an explicit removal.
void RemoveDockSite(TDockSite& Site) {
  auto& S = Dragger().Sites;
  S.erase(std::remove(S.begin(), S.end(), &Site), S.end());
}

void MakeToolWindow(QWidget& Window) {
  Window.setProperty(kToolWindow, true);
  MarkAsForm(Window);
  // Only for a top-level window: the tool flag would turn a docked child into a window of its own.
  // Qt hides a visible window when its flags are set this way, so the caller has to show it again.
  if (Window.isWindow()) Window.setWindowFlags(Qt::Tool);
}

void SetWindowHint(QWidget& Window, Qt::WindowType Hint, bool On) {
  const Qt::WindowFlags Flags = On ? Window.windowFlags() | Hint : Window.windowFlags() & ~Qt::WindowFlags(Hint);
  if (Flags == Window.windowFlags()) return;
  QWindow* Native = Window.windowHandle();
  // setWindowFlags would hide a window that is on screen. Here QWidget's record of the flags and
  // the native window are changed separately, and both have to get the same value.
  if (Window.isWindow() && Window.isVisible() && Native && Native->handle()) {
    Window.overrideWindowFlags(Flags);
    Native->setFlags(Flags);
    return;
  }
  // Read before the flags change, because setWindowFlags hides the window.
  const bool Shown = Window.isVisible();
  Window.setWindowFlags(Flags);
  if (Shown) Window.show();
}

bool IsToolWindow(const QWidget& Window) { return Window.property(kToolWindow).toBool(); }

void SetDockGrip(QWidget& Window, QWidget& Grip) {
  Grip.setProperty("DockGripOf", QVariant::fromValue<QObject*>(&Window));
  Grip.installEventFilter(&Dragger());
}

// A window docked on a background tab is not visible but still counts as open, as long as it was
// not hidden itself.
bool IsOpenWindow(const QWidget& Window) {
  if (Window.isVisible()) return true;
  return !Window.isWindow() && !Window.isHidden() && DockSiteOf(Window) != nullptr;
}

TDockSite* DockSiteOf(const QWidget& Window) {
  if (Window.isWindow()) return nullptr;
  const QWidget* P = Window.parentWidget();
  for (TDockSite* S : Dragger().Sites) {
    if (!S->Widget()) continue;
    if (S->Pages()) {
      // The tab widget keeps its pages in an inner stack, so a sheet's parent is not the tab
      // widget and indexOf has to be asked.
      if (qobject_cast<const TTabSheet*>(P) && S->Pages()->indexOf(const_cast<QWidget*>(P)) >= 0) return S;
    } else if (P == S->Widget()) {
      return S;
    }
  }
  return nullptr;
}

TTabSheet* DockSheetOf(const QWidget& Window) {
  TDockSite* S = DockSiteOf(Window);
  return S && S->Pages() ? qobject_cast<TTabSheet*>(Window.parentWidget()) : nullptr;
}

// Finds the window by its form mark, which is why DockWindow calls MarkAsForm before the window
// goes on a sheet.
QWidget* DockedWindowOn(const QWidget& Sheet) {
  for (QObject* C : Sheet.children())
    if (auto* W = qobject_cast<QWidget*>(C); W && IsForm(W)) return W;
  return nullptr;
}

QRect FloatingRect(const QWidget& Window) {
  // A window that was never docked has no stored rectangle, so its present place is used.
  const QRect R = Window.property(kFloatingRect).toRect();
  return R.isValid() ? R : QRect(Window.pos(), Window.size());
}

namespace {

// Takes the window out of its site without floating it (the caller gives it
// a new place); false when the site keeps it.
bool LeaveSite(QWidget& Window) {
  TDockSite* From = DockSiteOf(Window);
  if (!From) return true;
  // Asked before anything is changed, so a refusal leaves the window docked as it was.
  if (!Allows(From->UnDock, Window)) return false;
  if (QTabWidget* Pages = From->Pages()) {
    QWidget* Sheet = Window.parentWidget();
    const int I = Pages->indexOf(Sheet);
    // The window has to leave the sheet first, or it would be deleted along with it as its child.
    // removeTab does not delete the page, so the sheet is deleted separately.
    Window.setParent(nullptr);
    if (I >= 0) Pages->removeTab(I);
    Sheet->deleteLater();
  } else {
    Window.setParent(nullptr);
  }
  return true;
}

}  // namespace

// Unlike LeaveSite this does not ask the site, and it leaves the window hidden and without a
// parent. The result is null for a panel site as well as for a window that was not docked.
QTabWidget* ReleaseFromSite(QWidget& Window) {
  TDockSite* From = DockSiteOf(Window);
  if (!From) return nullptr;
  QTabWidget* Pages = From->Pages();
  QWidget* Sheet = Window.parentWidget();
  Window.hide();
  Window.setParent(nullptr);
  if (!Pages) return nullptr;
  const int I = Pages->indexOf(Sheet);
  if (I >= 0) Pages->removeTab(I);
  if (Sheet) Sheet->deleteLater();
  return Pages;
}

bool DockWindow(QWidget& Window, TDockSite& Site, bool WhileLocked) {
  if (!Site.Widget() || (!Site.Enabled && !WhileLocked) || !Allows(Site.DockOver, Window)) return false;
  if (DockSiteOf(Window) == &Site) return true;
  const bool WasWindow = Window.isWindow();
  // Taken before the parent changes. A window going from one site to another keeps its earlier
  // rectangle: floating at 300 x 200, then docked in A and in B, it still undocks at 300 x 200.
  const QRect Floating = WasWindow ? QRect(Window.pos(), Window.size()) : FloatingRect(Window);
  if (!LeaveSite(Window)) return false;
  Window.setProperty(kFloatingRect, Floating);
  Window.setProperty("undockedSize", Floating.size());
  MarkAsForm(Window);
  if (QTabWidget* Pages = Site.Pages()) {
    auto* Sheet = new TTabSheet;
    Sheet->setObjectName("tab" + Window.objectName());
    // Qt::Widget takes off the window flags so that it is embedded. Changing the parent also hides
    // it, hence the show() further down.
    Window.setParent(Sheet, Qt::Widget);
    Sheet->layout()->addWidget(&Window);
    const int I = Pages->addTab(Sheet, Window.windowTitle());
    Pages->setCurrentIndex(I);
  } else {
    Window.setParent(Site.Widget(), Qt::Widget);
    if (QLayout* L = Site.Widget()->layout()) L->addWidget(&Window);
    // Fills the panel at once, which also covers a panel without a layout.
    Window.setGeometry(QRect(QPoint(0, 0), Site.Widget()->size()));
  }
  Window.show();
  if (Site.DockDrop) Site.DockDrop(Window);
  return true;
}

bool UndockWindow(QWidget& Window, const QPoint* At) {
  if (Window.isWindow()) return true;
  // Read while still docked, since leaving the site changes parent and geometry.
  const QRect R = FloatingRect(Window);
  if (!LeaveSite(Window)) return false;
  Window.setParent(nullptr, Qt::Tool);
  Window.resize(R.size());
  Window.move(At ? *At : R.topLeft());
  Window.show();
  return true;
}

TDockSite* DockSiteAt(const QPoint& Global, QWidget& Window) {
  TDockSite* Best = nullptr;
  for (TDockSite* S : Dragger().Sites) {
    QWidget* W = S->Widget();
    // A site inside the dragged window is passed over, as the window cannot be docked into itself.
    if (!W || !S->Enabled || !W->isVisible() || W == &Window || Window.isAncestorOf(W)) continue;
    // A panel site of width 0 still takes drops along its edge.
    QRect Area = W->rect();
    // Makes a strip 8 wide, from 4 left of the edge to 3 right of it, so a collapsed panel can be
    // hit.
    if (Area.width() == 0) Area.adjust(-4, 0, 4, 0);
    if (!Area.contains(W->mapFromGlobal(Global))) continue;
    // The deepest site under the cursor wins, and at equal depth the one registered first.
    if (Best && Depth(W) <= Depth(Best->Widget())) continue;
    // Asked last, so a site that refuses leaves the outer one found before it in place.
    if (!Allows(S->DockOver, Window)) continue;
    Best = S;
  }
  return Best;
}

void SetDockClient(TDockClient Client) { Dragger().Client = std::move(Client); }

void SetDropHandler(QWidget& Window, TDropHandler Handler) {
  TDockDragger& D = Dragger();
  const QObject* Key = &Window;
  if (!Handler) {
    D.Handlers.erase(Key);
    return;
  }
  // Replacing a handler must not connect to destroyed a second time.
  const bool Known = D.Handlers.count(Key) > 0;
  D.Handlers[Key] = std::move(Handler);
  // Only the address is used here, because the window is already being destroyed when the signal
  // comes.
  if (!Known) QObject::connect(&Window, &QObject::destroyed, &D, [Key] { Dragger().Handlers.erase(Key); });
}

QRubberBand* DockPreview() { return Dragger().Band(); }
