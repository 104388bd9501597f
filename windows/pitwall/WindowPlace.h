#pragma once
// Where a pit-wall tool window goes when it floats: back to its own place
// from a dock, and whole onto the desktop.

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

#include "platform/ui/Dock.h"

// Out of its dock into Position (when known), on top of the other windows.
// A change of the flags hides the window: it is shown again as it was.
inline void UndockOnTop(QWidget& W, const QRect& Position) {
  if (W.isWindow()) return;
  UndockWindow(W);
  if (!Position.isNull()) W.setGeometry(Position);
  const bool Shown = W.isVisible();
  W.setWindowFlag(::Qt::WindowStaysOnTopHint, true);
  if (Shown) W.show();
}

// A floating window moved so that all of it is on the desktop (Desktop, or
// the primary screen's available area).
inline void KeepWholeOnDesktop(QWidget& W, const std::function<QRect()>& Desktop) {
  if (!W.isWindow()) return;
  const QRect D = Desktop                            ? Desktop()
                  : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                     : QRect(0, 0, 1920, 1080);
  const int L = std::max(D.left(), std::min(W.x(), D.left() + D.width() - W.width()));
  const int T = std::max(D.top(), std::min(W.y(), D.top() + D.height() - W.height()));
  if (L != W.x() || T != W.y()) W.move(L, T);
}
