// Keeping windows on the desktop and raising them.
#include "platform/ui/FormState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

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

void BringWindowToFront(QWidget* Window) {
  if (!Window) return;
  if (Window->isMinimized()) Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
  if (!Window->isVisible()) Window->show();
  Window->raise();
  Window->activateWindow();
}
