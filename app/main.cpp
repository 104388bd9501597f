// Korvane start-up: the application object, the main window (whose creation
// chooses the data folder and reads the settings), the message loop, and the
// end of the program when the main window has shut down.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "app/window/MainWindow.h"

int main(int argc, char** argv) {
  QApplication App(argc, argv);
  QApplication::setApplicationName("Korvane V&K Analysis Module (ORVA Vestral)");
  QApplication::setStyle("Fusion");

  TMainWindowSetup Setup;
  for (int I = 0; I < argc; ++I) Setup.Arguments.emplace_back(argv[I]);
  Setup.ExecutablePath = QCoreApplication::applicationFilePath().toStdString();
  TfrmMainWindow Main(Setup);
  // The windows of the other subsystems are created here, in their order, as
  // they come to exist.
  if (!Main.ContinueStartup) return 0;
  Main.show();
  return QApplication::exec();
}
