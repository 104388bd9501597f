// What a widget repainted, for tests of updates that repaint only what
// changed: TRepainted gathers the regions of the widget's paint events
// while it lives; ScreenOf paints the whole widget into a picture (its own
// paint events, which a TRepainted would count: take the region first);
// StaleOutside counts the pixels outside a region where two pictures
// differ, that is, what a screen that repainted only that region would show
// wrongly.
#pragma once

#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

class TRepainted : public QObject {
 public:
  explicit TRepainted(QWidget& W) { W.installEventFilter(this); }
  QRegion Region;

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) Region += static_cast<QPaintEvent*>(E)->region();
    return false;
  }
};

inline QImage ScreenOf(QWidget& W) {
  QImage I(W.size(), QImage::Format_ARGB32_Premultiplied);
  I.fill(Qt::white);
  W.render(&I);
  return I;
}

inline int StaleOutside(const QImage& Before, const QImage& After, const QRegion& Repainted) {
  int Stale = 0;
  for (const QRect& R : QRegion(Before.rect()) - Repainted)
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
      for (int X = R.left(); X <= R.right(); ++X) Stale += Before.pixel(X, Y) != After.pixel(X, Y);
  return Stale;
}
