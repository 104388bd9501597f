// The Qt application of a test program that runs the local TLS servers (made
// once, after the private test folders), and the certificates they use.
#pragma once

#include <QCoreApplication>

#include "tests/support/TestEnvironment.h"
#include "tests/support/net/TestCertificates.h"

inline QCoreApplication* NetTestApp() {
  static int Argc = 1;
  static char Name[] = "korvane_net_test";
  static char* Argv[] = {Name, nullptr};
  static QCoreApplication* A = [] {
    UsePrivateTestFolders();
    return new QCoreApplication(Argc, Argv);
  }();
  return A;
}

inline const TTestCertificates& Certs() { return TestCertificates(TestRootFolder()); }
