// One QCoreApplication for the whole test program, created on the thread that
// runs the tests, which thereby is the main thread of every timer and hand-off.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline QCoreApplication* EnsureQtApp() {
  static int Argc = 1;
  static char Name[] = "test_engine_input";
  static char* Argv[] = {Name, nullptr};
  static QCoreApplication* App =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(Argc, Argv);
  return App;
}

// Runs the main thread's event loop for Ms milliseconds.
inline void PumpFor(int Ms) {
  QElapsedTimer T;
  T.start();
  while (T.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// Runs the main thread's event loop until Done() or TimeoutMs; returns Done().
inline bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer T;
  T.start();
  while (!Done()) {
    if (T.elapsed() > TimeoutMs) return Done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}
