#pragma once
// The one Qt application of a widget benchmark, made at its first use in
// private test folders: Name is the program's name, Offscreen puts it on
// the offscreen platform, DejaVu gives it the 9-point DejaVu Sans every
// figure was taken with.

#include <QApplication>
#include <QFont>

#include <cstring>

#include "tests/support/TestEnvironment.h"

inline QApplication& BenchApp(const char* Name, bool Offscreen, bool DejaVu = true) {
  static QApplication* A = [&] {
    UsePrivateTestFolders();
    if (Offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Program[64];
    std::strncpy(Program, Name, sizeof Program - 1);
    static char* Argv[] = {Program, nullptr};
    auto* App = new QApplication(Argc, Argv);
    if (DejaVu) QApplication::setFont(QFont("DejaVu Sans", 9));
    return App;
  }();
  return *A;
}
