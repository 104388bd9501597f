// Korvane start-up. The main window is not built yet: until it is, the program
// starts its headless core, says what it cannot show yet, and ends.
#include <QCoreApplication>
#include <cstdio>

#include "store/SessionLogs.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ConnectSessionStore();  // the live model's logs are the session database's tables
  QCoreApplication::setApplicationName("Korvane V&K Analysis Module (ORVA Vestral)");
  std::printf("%s\n", QCoreApplication::applicationName().toUtf8().constData());
  std::printf(
      "The session model, decoders and session store are built; the main window "
      "is not built yet, so there is nothing to show. Exiting.\n");
  return 0;
}
