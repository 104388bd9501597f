#include "app/window/Program.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "app/window/MainWindow.h"

namespace {

// The write end of the pipe the signal handler tells the message loop
// through: a handler may only write a byte.
int SignalPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnEndSignal(int) {
  const int Saved = errno;
  const char Byte = 1;
  if (SignalPipe[1] >= 0) (void)!::write(SignalPipe[1], &Byte, 1);
  errno = Saved;
}

void CatchEndSignals(bool On) {
  for (int S : kEndSignals) {
    struct sigaction A {};
    A.sa_handler = On ? OnEndSignal : SIG_DFL;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESTART;
    sigaction(S, &A, nullptr);
  }
}

}  // namespace

int RunProgram(int argc, char** argv, const TProgramRun& Run) {
  QApplication App(argc, argv);
  QApplication::setApplicationName("Korvane V&K Analysis Module (ORVA Vestral)");
  QApplication::setStyle("Fusion");
  // The end of the program follows the main window's shut-down, not the
  // last window that closes.
  QApplication::setQuitOnLastWindowClosed(false);

  TMainWindowSetup Setup;
  for (int I = 0; I < argc; ++I) Setup.Arguments.emplace_back(argv[I]);
  Setup.ExecutablePath = QCoreApplication::applicationFilePath().toStdString();
  // exit, not quit: quit first asks every window to close, and a window that
  // only hides refuses, which would keep the loop running.
  Setup.ShutDownDone = [] { QCoreApplication::exit(0); };
  if (Run.Configure) Run.Configure(Setup);

  // A signal that ends the program before the main window exists ends it as
  // it always would; from then on it runs the shut-down.
  std::unique_ptr<QSocketNotifier> Signals;
  if (::pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    Signals = std::make_unique<QSocketNotifier>(SignalPipe[0], QSocketNotifier::Read);
    Signals->setEnabled(false);
  }
  TfrmMainWindow Main(Setup);
  // The windows of the other subsystems are created here, in their order, as
  // they come to exist.
  if (!Main.ContinueStartup) return 0;
  if (Signals) {
    QObject::connect(Signals.get(), &QSocketNotifier::activated, &Main, [&Main] {
      char Bytes[16];
      while (::read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {
      }
      Main.ShutDownFromOutside();
    });
    Signals->setEnabled(true);
    CatchEndSignals(true);
  }
  Main.show();
  if (Run.Started) QTimer::singleShot(0, &Main, [&Main, &Run] { Run.Started(Main); });
  const int Code = QApplication::exec();
  // A further signal while the windows are taken down ends the process.
  CatchEndSignals(false);
  return Code;
}
