// A copy of the program for the single-instance test, started as a real
// process by the test:
//   first [release-after-ms]  takes the lock, shows a minimised window and
//                             serves "raise"; prints "locked", then
//                             "raised <class> normal" when asked, and ends;
//                             with release-after-ms it gives the lock up
//                             after that time and keeps running a moment.
//   second <retries> <wait-ms> [UPDATING]
//                             runs the start-up check; prints "retry <n>"
//                             after each retry that failed, "going on"
//                             when it may start; the check itself ends the
//                             process otherwise.
#include "platform/sys/SingleInstance.h"
#include "platform/ui/FormState.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  const std::string Mode = argc > 1 ? argv[1] : "";
  TSingleInstance Instance("Korvane V&K Analysis Module (ORVA Vestral)");
  if (Mode == "first") {
    if (!Instance.TryLock() || !Instance.Listen()) {
      std::printf("no lock\n");
      return 2;
    }
    QWidget Window;
    Window.setObjectName("frmMain");
    Window.resize(200, 100);
    Window.showMinimized();
    QObject::connect(&Instance, &TSingleInstance::raiseRequested, &App, [&](const QString& Class) {
      BringWindowToFront(&Window);
      std::printf("raised %s %s\n", Class.toUtf8().constData(), Window.isMinimized() ? "minimised" : "normal");
      std::fflush(stdout);
      App.quit();
    });
    if (argc > 2) {
      QTimer::singleShot(std::atoi(argv[2]), &App, [&] {
        Instance.Unlock();
        std::printf("released\n");
        std::fflush(stdout);
        QTimer::singleShot(500, &App, &QApplication::quit);
      });
    }
    QTimer::singleShot(20000, &App, &QApplication::quit);  // never outlives a broken test
    std::printf("locked\n");
    std::fflush(stdout);
    return App.exec();
  }
  if (Mode == "second") {
    TSingleInstanceOptions Options;
    Options.Retries = argc > 2 ? std::atoi(argv[2]) : 30;
    Options.RetryWaitMs = argc > 3 ? std::atoi(argv[3]) : 1000;
    Options.Retried = [](int Attempt) {
      std::printf("retry %d\n", Attempt);
      std::fflush(stdout);
    };
    if (SingleInstanceCheck(Instance, Options)) {
      std::printf("going on\n");
      return 0;
    }
    std::printf("check returned\n");
    return 1;
  }
  return 2;
}
