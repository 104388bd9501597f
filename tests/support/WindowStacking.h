// The window manager's stacking order of the client windows, read from the
// X server with xprop (tests under Xvfb with a window manager).
#pragma once

#include <QProcess>
#include <QString>
#include <QWidget>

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
