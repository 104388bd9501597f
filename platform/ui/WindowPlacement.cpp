// Keeping windows on the desktop and raising them.
#include "platform/ui/FormState.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QVariant>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>


QRect DesktopRect() {
  QRect R;
  for (QScreen* S : QGuiApplication::screens()) R = R.united(S->geometry());
  return R;
}

void KeepFormOnScreen(QWidget& Window) { KeepFormOnScreen(Window, DesktopRect()); }

namespace {
// A top-left corner off the desktop brought back onto it.
QPoint OnDesktop(QPoint P, const QSize& Size, const QRect& Desktop) {
  const int Right = Desktop.left() + Desktop.width();
  const int Bottom = Desktop.top() + Desktop.height();
  if (P.y() < Desktop.top()) P.setY(Desktop.top());
  if (P.y() >= Bottom) P.setY(Bottom - Size.height());
  if (P.x() < Desktop.left()) P.setX(Desktop.left());
  if (P.x() >= Right) P.setX(Right - Size.width());
  return P;
}
}  // namespace

void KeepFormOnScreen(QWidget& Window, const QRect& Desktop) {
  if (Desktop.isEmpty()) return;
  const Qt::WindowStates State = Window.windowState();
  if (State & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
    Window.setWindowState(State & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  const QPoint P = OnDesktop(Window.pos(), Window.frameGeometry().size(), Desktop);
  if (P != Window.pos()) Window.move(P);
  if (Window.windowState() != State) Window.setWindowState(State);
}

QRect AvailableDesktopRect() {
  QRect R;
  for (QScreen* S : QGuiApplication::screens()) R = R.united(S->availableGeometry());
  return R;
}

namespace {

// The frame position a window was last placed at by its saved state.
const char* const kFramePlace = "korvaneFramePlace";

// Under a window manager a window's frame (its title bar) is known only once
// the window is on the screen. Qt places a window that has its native window
// already (a widget that was shown inside another before it became a window
// of its own) but was never shown with its client area where its frame was
// asked to be, its title bar above that: above the screen's top edge for a
// window placed at the top, and a title bar's height higher at every start
// for a place saved and restored. When such a window is first exposed, with
// its frame known, a window whose saved state placed it is moved to where
// its frame was asked to be, and a frame whose top-left corner lies off the
// available desktop is brought onto it.
class TFramePlacer : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* Object, QEvent* Event) override {
    if (Event->type() == QEvent::Show) {
      if (auto* W = qobject_cast<QWidget*>(Object); W && Placed(*W)) Arm(*W);
    } else if (Event->type() == QEvent::Expose) {
      if (auto* Handle = qobject_cast<QWindow*>(Object); Handle && FPending.contains(Handle) && Handle->isExposed())
        Settle(Handle);
    }
    return false;
  }

 private:
  static bool Placed(const QWidget& W) {
    if (!W.isWindow() || W.testAttribute(Qt::WA_DontShowOnScreen) || !W.windowHandle()) return false;
    switch (W.windowType()) {
      case Qt::Popup:
      case Qt::ToolTip:
      case Qt::SplashScreen:
      case Qt::Desktop:
        return false;
      default:
        break;
    }
    if (W.windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)) return false;
    // Only a window whose frame is not known yet.
    return W.frameGeometry() == W.geometry();
  }

  struct TPending {
    QPointer<QWidget> Window;
    QPoint ShownAt;  // its place when it was shown
    bool Moved = false;
  };

  void Arm(QWidget& W) {
    QWindow* Handle = W.windowHandle();
    FPending.insert(Handle, {&W, W.pos(), W.testAttribute(Qt::WA_Moved)});
    connect(Handle, &QObject::destroyed, this, &TFramePlacer::Forget, Qt::UniqueConnection);
  }

  // The key only: the window is gone.
  void Forget(QObject* Handle) { FPending.remove(static_cast<QWindow*>(Handle)); }

  void Settle(QWindow* Handle) { Settle(FPending.take(Handle), Handle, 40); }

  // The frame from the window system itself (the widget's copy of it can
  // lag behind); a window not framed yet is looked at again shortly.
  void Settle(const TPending& P, QPointer<QWindow> Handle, int Tries) {
    QWidget* W = P.Window;
    if (!W || !Handle || !W->isVisible() || !W->isWindow() || W->windowHandle() != Handle) return;
    const QMargins M = Handle->frameMargins();
    if (M.isNull() && Tries > 0) {
      QTimer::singleShot(50, this, [this, P, Handle, Tries] { Settle(P, Handle, Tries - 1); });
      return;
    }
    // Shown where its saved state put its frame, or its client area there
    // (placed before its frame was known): its frame goes there. A window
    // placed that the window manager put somewhere else (a place the window
    // had already before it was shown is not passed on) goes where it was
    // placed.
    const QVariant Place = W->property(kFramePlace);
    W->setProperty(kFramePlace, QVariant());
    const QPoint Client = W->geometry().topLeft();
    const QPoint Frame = Client - QPoint(M.left(), M.top());
    QPoint Want = Frame;
    if (Place.isValid() && (P.ShownAt == Place.toPoint() || Client == Place.toPoint()))
      Want = Place.toPoint();
    else if (P.Moved && Frame != P.ShownAt && Client != P.ShownAt)
      Want = P.ShownAt;
    if (W->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QSize Size = W->size().grownBy(M);
    if (const QRect D = AvailableDesktopRect(); !D.isEmpty()) Want = OnDesktop(Want, Size, D);
    // Placed by its client area: the frame's margins are known here.
    if (Want != Frame) Handle->setPosition(Want + QPoint(M.left(), M.top()));
  }

  QHash<QWindow*, TPending> FPending;
};

}  // namespace

void PlaceWindowFrame(QWidget& Window, const QPoint& Frame) {
  Window.move(Frame);
  if (Window.isWindow()) Window.setProperty(kFramePlace, Frame);
}

void ForgetFramePlace(QWidget& Window) { Window.setProperty(kFramePlace, QVariant()); }

void KeepWindowFramesInPlace() {
  static QPointer<TFramePlacer> Placer;
  if (Placer || !qApp) return;
  Placer = new TFramePlacer(qApp);
  qApp->installEventFilter(Placer);
}

void BringWindowToFront(QWidget* Window) {
  if (!Window) return;
  if (Window->isMinimized()) Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
  if (!Window->isVisible()) Window->show();
  Window->raise();
  Window->activateWindow();
}
