/*
 * Draws a scaled-down picture of the whole desktop with one label per open window, and turns mouse
 * actions on those labels into changes to the real windows. RefreshDisplay computes the shared
 * Scale and fills a reused pool of labels, each carrying its window's index in
 * ApplicationWindows(); WindowOfSlot turns that index back into a window for dragging and full
 * screen. A timer, window activation and a mouse release on the picture redraw it. Effects spread
 * over time go through RunSteps, and FBusy keeps two of them from overlapping.
 */
#include "app/popups/WindowManager.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "app/popups/PopUps.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ShownBy.h"
#include "platform/ui/StringGrid.h"

namespace {

// Position plus size is carried both ways, because QRect::right() is left + width - 1 and would
// lose a pixel if taken as an edge.
QRect Q(const TScreenRect& R) { return QRect(R.Left, R.Top, R.Width, R.Height); }
TScreenRect T(const QRect& R) { return {R.left(), R.top(), R.width(), R.height()}; }

// A window's popup menu: its own, else that of the first of its grids and
// images (in their order) that has one.
QMenu* WindowPopupMenu(const QWidget& W) {
  if (QMenu* M = PopupMenuOf(W)) return M;
  // findChildren searches the whole tree below the window, so a grid nested inside panels is found
  // too.
  for (QWidget* C : W.findChildren<QWidget*>())
    if (qobject_cast<TStringGrid*>(C) || qobject_cast<QLabel*>(C))
      if (QMenu* M = PopupMenuOf(*C)) return M;
  return nullptr;
}

}  // namespace

TfrmWindowManager::TfrmWindowManager(IUserPrompts* Prompts, QWidget* Parent) : QMainWindow(Parent), FPrompts(Prompts) {
  TrackWindowOrder();
  setObjectName("frmWindowManager");
  setWindowTitle("Window Manager");
  MarkAsForm(*this);
  imgDesktop = new QLabel(this);
  imgDesktop->setObjectName("imgDesktop");
  imgDesktop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  imgDesktop->setMinimumSize(64, 48);
  imgDesktop->installEventFilter(this);
  setCentralWidget(imgDesktop);
  mnuRefreshDisplay = menuBar()->addAction("Refresh Display");
  mnuRefreshDisplay->setObjectName("mnuRefreshDisplay");
  mnuRefreshDisplay->setCheckable(true);
  connect(mnuRefreshDisplay, &QAction::triggered, this, [this] { mnuRefreshDisplayClick(); });
  mnuWindows = menuBar()->addMenu("Windows");
  mnuWindows->setObjectName("mnuWindows");
  auto AddItem = [this](const char* Name, const char* Caption, void (TfrmWindowManager::*F)()) {
    QAction* A = mnuWindows->addAction(Caption);
    A->setObjectName(Name);
    connect(A, &QAction::triggered, this, F);
  };
  AddItem("mnuCascadeWindows", "Cascade", &TfrmWindowManager::mnuCascadeWindowsClick);
  AddItem("mnuStackWindows", "Stack", &TfrmWindowManager::mnuStackWindowsClick);
  AddItem("mnuCenterWindows", "Center", &TfrmWindowManager::mnuCenterWindowsClick);
  mnuWindows->addSeparator();
  AddItem("mnuRestoreMinimized", "Restore Minimized", &TfrmWindowManager::mnuRestoreMinimizedClick);
  // Entries are added just before the menu opens, so a window that is hidden now but knows how it
  // is brought up can still be picked.
  connect(mnuWindows, &QMenu::aboutToShow, this, &TfrmWindowManager::ListShownByWindows);
  tmrRefreshDisplay = new QTimer(this);
  tmrRefreshDisplay->setObjectName("tmrRefreshDisplay");
  tmrRefreshDisplay->setInterval(1000);
  connect(tmrRefreshDisplay, &QTimer::timeout, this, &TfrmWindowManager::RefreshDisplay);
  tmrRefreshDisplay->start();
  // Kept as a replaceable function, so the screen list can be supplied from elsewhere; its order
  // gives the numbers drawn on the monitors.
  Monitors = [] {
    std::vector<TScreenRect> M;
    for (QScreen* S : QGuiApplication::screens()) M.push_back(T(S->geometry()));
    return M;
  };
  resize(640, 480);
}

TScreenRect TfrmWindowManager::Desktop() const {
  return VirtualDesktop(Monitors ? Monitors() : std::vector<TScreenRect>{});
}

std::vector<QWidget*> TfrmWindowManager::Windows() const {
  std::vector<QWidget*> Out;
  for (QWidget* W : ApplicationWindows()) {
    // The object name serves as tooltip text, menu caption and search key, so a window without one
    // is left out. Qt counts a minimized window as visible, so those stay in.
    if (W == this || !W->isVisible() || !W->isWindow() || W->objectName().isEmpty()) continue;
    // The type is compared exactly, which keeps out popup menus, tooltips and splash screens
    // although they are top-level as well.
    const Qt::WindowType Type = W->windowType();
    if (Type != Qt::Window && Type != Qt::Tool && Type != Qt::Dialog) continue;
    Out.push_back(W);
  }
  return Out;
}

// The list is fetched anew and the index checked against it, so an index past its end gives null
// instead of a stale pointer. This window itself gives null too; callers must handle that.
QWidget* TfrmWindowManager::WindowOfSlot(const QLabel& Slot) const {
  const std::vector<QWidget*> All = ApplicationWindows();
  const int Index = Slot.property("WindowIndex").toInt();
  if (Index < 0 || Index >= static_cast<int>(All.size())) return nullptr;
  QWidget* W = All[static_cast<size_t>(Index)];
  return W == this ? nullptr : W;
}

QLabel* TfrmWindowManager::SlotOfWindow(const QWidget& W) const {
  // Only the first FUsed labels belong to the current picture; the ones behind them still carry an
  // index from an earlier refresh.
  for (int I = 0; I < FUsed && I < static_cast<int>(FSlots.size()); ++I)
    if (WindowOfSlot(*FSlots[static_cast<size_t>(I)]) == &W) return FSlots[static_cast<size_t>(I)];
  return nullptr;
}

void TfrmWindowManager::RefreshDisplay() {
  if (!isVisible()) return;
  const std::vector<TScreenRect> Screens = Monitors ? Monitors() : std::vector<TScreenRect>{};
  const TScreenRect D = VirtualDesktop(Screens);
  // Kept in a member because MoveBy needs the same factor to turn a drag in the picture back into
  // desktop coordinates.
  Scale = DesktopScale(imgDesktop->width(), imgDesktop->height(), D);
  setWindowTitle(QString::fromStdString(WindowManagerCaption(D)));
  QPixmap Picture(imgDesktop->size());
  Picture.fill(Qt::black);
  {
    // The inner block ends the painter before the pixmap is handed to the label.
    QPainter P(&Picture);
    for (size_t I = 0; I < Screens.size(); ++I) {
      const QRect R = Q(MapToPicture(Screens[I], D, Scale));
      P.fillRect(R, QColor(0xC0, 0xC0, 0xC0));
      P.setPen(Qt::white);
      P.drawText(R.center().x(), R.center().y() + P.fontMetrics().ascent(), QString::number(I));
      // drawRect with a one-pixel pen covers one pixel more than the given size, so a
      // 100-pixel-wide monitor is outlined with width 99 and stays within pixels 0 to 99.
      P.drawRect(R.adjusted(0, 0, -1, -1));
    }
    const QRect Own = Q(MapToPicture(T(frameGeometry()), D, Scale));
    P.fillRect(Own, QColor(0, 0xFF, 0, 0x80));
    P.setPen(Qt::white);
    P.drawRect(Own.adjusted(0, 0, -1, -1));
    P.setPen(Qt::black);
    P.drawText(Own.left() + 2, Own.top() + 2 + P.fontMetrics().ascent(), objectName());
  }
  imgDesktop->setPixmap(Picture);
  // Indexes refer to this full list, not to the filtered Windows(), since WindowOfSlot looks them
  // up in ApplicationWindows().
  const std::vector<QWidget*> All = ApplicationWindows();
  auto IndexOf = [&All](QWidget* W) { return static_cast<int>(std::find(All.begin(), All.end(), W) - All.begin()); };
  FUsed = 0;
  for (QWidget* W : Windows()) {
    // FUsed is both the number of labels in use and the next free position, so a new label is made
    // only when the pool is used up.
    if (FUsed == static_cast<int>(FSlots.size())) {
      auto* Slot = new QLabel(imgDesktop);
      Slot->setScaledContents(true);
      Slot->installEventFilter(this);
      FSlots.push_back(Slot);
      ListWindow(*W);
    }
    QLabel* Slot = FSlots[static_cast<size_t>(FUsed++)];
    Slot->setProperty("WindowIndex", IndexOf(W));
    Slot->setGeometry(Q(MapToPicture(T(W->frameGeometry()), D, Scale)));
    Slot->setToolTip(QString::number(IndexOf(W)) + "-" + W->objectName());
    // Held through a QPointer, so a menu destroyed between two refreshes reads as null.
    Slot->setProperty("PopupMenu", QVariant::fromValue(QPointer<QObject>(WindowPopupMenu(*W))));
    // Scaling to an empty size gives a null pixmap, so a window too small for the scale still gets
    // one pixel.
    const QSize Size = Slot->size().expandedTo(QSize(1, 1));
    Slot->setPixmap(W->grab().scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    Slot->raise();
    Slot->show();
  }
  // Surplus labels are hidden rather than deleted, ready for the next refresh with more windows.
  for (size_t I = static_cast<size_t>(FUsed); I < FSlots.size(); ++I) {
    FSlots[I]->hide();
    FSlots[I]->resize(1, 1);
  }
}

void TfrmWindowManager::ListWindow(const QWidget& W) {
  // The caption is the key: a second window of the same name gets no entry of its own.
  for (QAction* A : mnuWindows->actions())
    if (A->text() == W.objectName()) return;
  QAction* A = mnuWindows->addAction(W.objectName());
  connect(A, &QAction::triggered, this, [this, A] { SelectWIndow(A->text()); });
}

void TfrmWindowManager::ListShownByWindows() {
  for (QWidget* W : ShownByWindows())
    if (W != this && !W->objectName().isEmpty()) ListWindow(*W);
}

QMenu* TfrmWindowManager::PopupMenuOfSlot(const QLabel& Slot) const {
  const QVariant V = Slot.property("PopupMenu");
  return V.isValid() ? qobject_cast<QMenu*>(V.value<QPointer<QObject>>().data()) : nullptr;
}

void TfrmWindowManager::ShowPopup(const QPoint& Global) {
  // The menu's commands act on the window it belongs to, not on the picture.
  if (FPopup) FPopup->popup(Global);
}

// Each refused call reports through Refusal when it is set, so callers ask only once they have
// something to move.
bool TfrmWindowManager::CanMove() {
  if (QGuiApplication::platformName().startsWith("wayland")) {
    if (Refusal) Refusal("The window manager cannot move windows here: the Wayland compositor places them itself.");
    return false;
  }
  return true;
}

// For a top-level window move() places the corner of the frame, the same corner that
// frameGeometry() gives the picture.
void TfrmWindowManager::MoveWindow(QWidget& W, int32_t Left, int32_t Top) { W.move(Left, Top); }

void TfrmWindowManager::MoveBy(QLabel& Slot, QPoint Delta) {
  QWidget* W = WindowOfSlot(Slot);
  if (!W || !CanMove()) return;
  // Must be computed before the label moves: afterwards Slot.x() would already contain Delta.
  const TDesktopPoint P = DraggedWindowPlace(Slot.x(), Slot.y(), Delta.x(), Delta.y(), Scale, Desktop());
  Slot.move(Slot.pos() + Delta);
  MoveWindow(*W, P.X, P.Y);
}

// Runs the first step at once and one more per Pause from the event loop, so three steps at 100 ms
// run at 0, 100 and 200. FBusy stays set until the last has run. It is not tested here, so callers
// check it first.
void TfrmWindowManager::RunSteps(std::vector<std::function<void()>> Steps, int Pause) {
  FBusy = true;
  // Shared ownership keeps steps and position alive for the timer's handler after this function
  // has returned.
  auto Shared = std::make_shared<std::vector<std::function<void()>>>(std::move(Steps));
  auto Index = std::make_shared<size_t>(0);
  auto* Timer = new QTimer(this);
  Timer->setInterval(Pause);
  connect(Timer, &QTimer::timeout, this, [this, Shared, Index, Timer] {
    if (*Index < Shared->size()) (*Shared)[(*Index)++]();
    if (*Index >= Shared->size()) {
      Timer->stop();
      Timer->deleteLater();
      FBusy = false;
    }
  });
  // The first step at once.
  if (!Shared->empty()) (*Shared)[(*Index)++]();
  // With no step or a single one the timer is never started and FBusy is released right here.
  if (*Index >= Shared->size()) {
    Timer->deleteLater();
    FBusy = false;
    return;
  }
  Timer->start();
}

void TfrmWindowManager::ToggleFullScreenMode(QLabel& Slot) {
  QPointer<QWidget> W = WindowOfSlot(Slot);
  if (!W || FBusy || !CanMove()) return;
  std::vector<std::function<void()>> Steps;
  // The frameless flag itself is the full-screen state; no separate record is kept. Going full
  // takes six steps at 100 ms: top, left, width, height, frame removed, then the picture redrawn
  // at 500 ms.
  if (!(W->windowFlags() & Qt::FramelessWindowHint)) {
    const TScreenRect M = MonitorOf(T(W->frameGeometry()), Monitors ? Monitors() : std::vector<TScreenRect>{});
    // W is a QPointer and tested in each step, because the window may be destroyed between two of
    // them.
    Steps.push_back([W, M] {
      if (W) W->move(W->x(), M.Top);
    });
    Steps.push_back([W, M] {
      if (W) W->move(M.Left, W->y());
    });
    Steps.push_back([W, M] {
      if (W) W->resize(M.Width, W->height());
    });
    Steps.push_back([W, M] {
      if (W) W->resize(W->width(), M.Height);
    });
    Steps.push_back([W, M] {
      if (!W) return;
      W->setWindowFlag(Qt::FramelessWindowHint, true);
      W->setGeometry(Q(M));
      // Changing window flags hides a widget in Qt, so it has to be shown again.
      W->show();
    });
  } else {
    Steps.push_back([W] {
      if (!W) return;
      // Read before the flag changes and set again after it: the frame comes back, but the window
      // keeps its present size, not the one it had before full screen.
      const QRect G = W->geometry();
      W->setWindowFlag(Qt::FramelessWindowHint, false);
      W->setGeometry(G);
      W->show();
    });
  }
  Steps.push_back([this] { RefreshDisplay(); });
  RunSteps(std::move(Steps), 100);
}

void TfrmWindowManager::SelectWIndow(const QString& Caption) {
  QString Name = Caption;
  // In a Qt action's text '&' marks a shortcut letter, so "&frmMain" has to become "frmMain" to
  // match an object name.
  Name.remove('&');
  QWidget* W = nullptr;
  const std::vector<QWidget*> All = ApplicationWindows();
  // The loop doesn't stop at a match, so the last of several windows with the same name wins.
  for (QWidget* C : All)
    if (C->objectName() == Name) W = C;
  if (!W)
    for (QWidget* C : ShownByWindows())
      if (C->objectName() == Name) W = C;
  if (!W) return;
  // A hidden window that knows how it is brought up comes up that way; one
  // on its page among the docked windows needs no more.
  if (QAction* Shower = ShownBy(*W); Shower && !W->isVisible()) {
    Shower->trigger();
    if (!W->isWindow()) return;
  }
  if (W->isMinimized()) W->showNormal();
  BringWindowToFront(W);
  KeepFormOnScreen(*W);
  if (W->isVisible()) W->activateWindow(), W->setFocus();
  const int Index = static_cast<int>(std::find(All.begin(), All.end(), W) - All.begin());
  QPointer<QLabel> Slot;
  for (QLabel* S : FSlots)
    if (S->property("WindowIndex").toInt() == Index) Slot = S;
  // The window is already in front by now; while other steps run only the blinking is dropped.
  if (!Slot || FBusy) return;
  Slot->raise();
  Slot->show();
  std::vector<std::function<void()>> Steps;
  // Four hide and show pairs make eight steps 250 ms apart, the last at 1750 ms; ending on a show
  // leaves the label visible.
  for (int I = 0; I < 4; ++I) {
    Steps.push_back([Slot] {
      if (Slot) Slot->hide();
    });
    Steps.push_back([Slot] {
      if (Slot) Slot->show();
    });
  }
  RunSteps(std::move(Steps), 250);
}

// How must return one rectangle per window in the order given, since results are matched by
// position. Only Left and Top are used, so sizes stay. Raising in that order puts later windows on
// top.
void TfrmWindowManager::Arrange(
    const std::function<std::vector<TScreenRect>(const std::vector<TScreenRect>&, const TScreenRect&)>& How,
    bool Raise) {
  const std::vector<QWidget*> W = Windows();
  if (W.empty() || !CanMove()) return;
  std::vector<TScreenRect> R;
  for (QWidget* X : W) R.push_back(T(X->frameGeometry()));
  R = How(R, Desktop());
  for (size_t K = 0; K < W.size(); ++K) {
    MoveWindow(*W[K], R[K].Left, R[K].Top);
    if (Raise) W[K]->raise();
  }
}

void TfrmWindowManager::mnuCascadeWindowsClick() { Arrange(CascadeWindows, true); }
void TfrmWindowManager::mnuStackWindowsClick() { Arrange(StackWindows, false); }
void TfrmWindowManager::mnuCenterWindowsClick() { Arrange(CenterWindows, false); }

void TfrmWindowManager::mnuRestoreMinimizedClick() {
  for (QWidget* W : QApplication::topLevelWidgets())
    if (W->isWindow() && (W->windowState() & Qt::WindowMinimized))
      W->setWindowState(W->windowState() & ~Qt::WindowMinimized);
}

void TfrmWindowManager::mnuRefreshDisplayClick() {
  // A checkable action has already switched when triggered arrives, so this is the new state.
  // Cancelling the question keeps the interval and still starts the timer.
  if (mnuRefreshDisplay->isChecked()) {
    std::string Value = std::to_string(tmrRefreshDisplay->interval());
    if (FPrompts && FPrompts->InputQuery("Refresh Rate", "ms between updates", Value))
      tmrRefreshDisplay->setInterval(RefreshPeriodFromAnswer(Value, tmrRefreshDisplay->interval()));
    tmrRefreshDisplay->start();
  } else {
    tmrRefreshDisplay->stop();
  }
}

void TfrmWindowManager::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  KeepFormOnScreen(*this);
}

bool TfrmWindowManager::event(QEvent* Event) {
  // Deferred to the event loop, so the windows are grabbed after the activation has been handled.
  if (Event->type() == QEvent::WindowActivate) QTimer::singleShot(0, this, &TfrmWindowManager::RefreshDisplay);
  return QMainWindow::event(Event);
}

bool TfrmWindowManager::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == imgDesktop) {
    if (Event->type() == QEvent::MouseButtonRelease) RefreshDisplay();
    // A right click beside the labels opens the menu of the label pressed last.
    if (Event->type() == QEvent::ContextMenu && FPopup) {
      ShowPopup(static_cast<QContextMenuEvent*>(Event)->globalPos());
      return true;
    }
    return false;
  }
  auto* Slot = qobject_cast<QLabel*>(Watched);
  if (!Slot) return false;
  // The cast is made for any event but used only in the mouse cases below, where the type fits.
  auto* M = static_cast<QMouseEvent*>(Event);
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      StartPosition = M->position().toPoint();
      FPopup = PopupMenuOfSlot(*Slot);
      return true;
    case QEvent::ContextMenu:
      FPopup = PopupMenuOfSlot(*Slot);
      ShowPopup(static_cast<QContextMenuEvent*>(Event)->globalPos());
      return true;
    case QEvent::MouseButtonRelease:
      EndPosition = M->position().toPoint();
      // Both positions are relative to the label, which stays put during the drag: a press at (5,
      // 5) and release at (25, 10) move it by (20, 5) picture pixels.
      if (M->button() == Qt::LeftButton) MoveBy(*Slot, EndPosition - StartPosition);
      return true;
    case QEvent::MouseButtonDblClick:
      ToggleFullScreenMode(*Slot);
      return true;
    default:
      return false;
  }
}
