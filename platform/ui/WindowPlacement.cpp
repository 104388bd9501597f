// Keeping windows on the desktop and raising them.
#include "platform/ui/FormState.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QRect DesktopRect() {
  QRect R;
  for (QScreen* S : QGuiApplication::screens()) R = R.united(S->geometry());
  return R;
}

void KeepFormOnScreen(QWidget& Window) { KeepFormOnScreen(Window, DesktopRect()); }

void KeepFormOnScreen(QWidget& Window, const QRect& Desktop) {
  if (Desktop.isEmpty()) return;
  const Qt::WindowStates State = Window.windowState();
  if (State & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
    Window.setWindowState(State & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  QPoint P = Window.pos();
  const QSize Size = Window.frameGeometry().size();
  const int Right = Desktop.left() + Desktop.width();
  const int Bottom = Desktop.top() + Desktop.height();
  if (P.y() < Desktop.top()) P.setY(Desktop.top());
  if (P.y() >= Bottom) P.setY(Bottom - Size.height());
  if (P.x() < Desktop.left()) P.setX(Desktop.left());
  if (P.x() >= Right) P.setX(Right - Size.width());
  if (P != Window.pos()) Window.move(P);
  if (Window.windowState() != State) Window.setWindowState(State);
}

QRect AvailableDesktopRect() {
  QRect R;
  for (QScreen* S : QGuiApplication::screens()) R = R.united(S->availableGeometry());
  return R;
}

namespace {

// Under a window manager a window's frame (its title bar) is known only once
// the window is on the screen. Qt places a window that has its native window
// already (a widget that was shown inside another before it became a window
// of its own) but was never shown with its client area where it was asked to
// be, its title bar above that: above the screen's top edge for a window
// placed at the top. When a window is first exposed, with its frame known, a
// frame whose top-left corner lies off the available desktop is brought onto
// it.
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

  void Arm(QWidget& W) {
    QWindow* Handle = W.windowHandle();
    FPending.insert(Handle, &W);
    connect(Handle, &QObject::destroyed, this, &TFramePlacer::Forget, Qt::UniqueConnection);
  }

  // The key only: the window is gone.
  void Forget(QObject* Handle) { FPending.remove(static_cast<QWindow*>(Handle)); }

  void Settle(QWindow* Handle) {
    QWidget* W = FPending.take(Handle);
    if (W && W->isVisible() && W->isWindow()) KeepFormOnScreen(*W, AvailableDesktopRect());
  }

  QHash<QWindow*, QPointer<QWidget>> FPending;
};

}  // namespace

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
