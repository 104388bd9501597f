// The window manager's stacking order of the client windows, read from the
// X server with xprop (tests under Xvfb with a window manager).
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <vector>

// The client windows, bottom to top.
inline std::vector<WId> Stacking() {
  QProcess P;
  P.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  P.waitForFinished(3000);
  std::vector<WId> Ids;
  const QString Out = QString::fromLatin1(P.readAllStandardOutput());
  const qsizetype Hash = Out.indexOf('#');
  if (Hash < 0) return Ids;
  for (const QString& Part : Out.mid(Hash + 1).split(',', Qt::SkipEmptyParts)) {
    bool Ok = false;
    const WId Id = Part.trimmed().toULongLong(&Ok, 16);
    if (Ok) Ids.push_back(Id);
  }
  return Ids;
}

// The client window the manager made active.
inline WId ActiveWindow() {
  QProcess P;
  P.start("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
  P.waitForFinished(3000);
  const QString Out = QString::fromLatin1(P.readAllStandardOutput());
  const qsizetype Hash = Out.indexOf('#');
  return Hash < 0 ? 0 : Out.mid(Hash + 1).trimmed().split(',').front().toULongLong(nullptr, 16);
}

// The window a transient window belongs to, as its WM_TRANSIENT_FOR says.
inline WId TransientFor(WId Id) {
  QProcess P;
  P.start("xprop", {"-id", QString::number(Id), "WM_TRANSIENT_FOR"});
  P.waitForFinished(3000);
  const QString Out = QString::fromLatin1(P.readAllStandardOutput());
  const qsizetype Hash = Out.indexOf('#');
  return Hash < 0 ? 0 : Out.mid(Hash + 1).trimmed().toULongLong(nullptr, 16);
}

// A window's _NET_WM_STATE as xprop prints it (the states the manager set).
inline QString NetWmState(WId Id) {
  QProcess P;
  P.start("xprop", {"-id", QString::number(Id), "_NET_WM_STATE"});
  P.waitForFinished(3000);
  return QString::fromLatin1(P.readAllStandardOutput()).trimmed();
}

// A window's place and size on the screen as the X server has them.
inline QRect Geometry(WId Id) {
  QProcess P;
  P.start("xwininfo", {"-id", QString::number(Id)});
  P.waitForFinished(3000);
  int X = 0, Y = 0, W = 0, H = 0;
  for (const QString& Line : QString::fromLatin1(P.readAllStandardOutput()).split('\n')) {
    const QString L = Line.trimmed();
    const int Value = L.section(':', 1).trimmed().toInt();
    if (L.startsWith("Absolute upper-left X:")) X = Value;
    if (L.startsWith("Absolute upper-left Y:")) Y = Value;
    if (L.startsWith("Width:")) W = Value;
    if (L.startsWith("Height:")) H = Value;
  }
  return QRect(X, Y, W, H);
}

// A window's place in the manager's stacking order, from the bottom.
inline size_t StackPlace(WId Id) {
  const std::vector<WId> Ids = Stacking();
  return static_cast<size_t>(std::find(Ids.begin(), Ids.end(), Id) - Ids.begin());
}
