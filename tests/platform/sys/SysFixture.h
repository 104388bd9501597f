// Private folders and a QCoreApplication for the system tests, and a
// temporary folder per test.
#pragma once

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Runs its setup once per process, with the private folders chosen before the application object
// exists. Argc and Argv are static because QCoreApplication keeps referring to them for as long as
// it lives.
inline QCoreApplication* EnsureCoreApp() {
  static QCoreApplication* App = [] {
    UsePrivateTestFolders();
    static int Argc = 1;
    static char Name[] = "test_platform_sys";
    static char* Argv[] = {Name, nullptr};
    return QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(Argc, Argv);
  }();
  return App;
}

class TSysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    // Named after the test alone, without its suite. Emptying it first removes what an aborted run
    // left.
    Dir = TestRootFolder() + "/home/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code Ec;
    // A test may have sealed its folder. The error codes keep a failed clean-up from throwing.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, Ec);
    std::filesystem::remove_all(Dir, Ec);
  }
  static void WriteFile(const std::string& Path, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
  }
  // A file that cannot be opened reads as an empty text.
  static std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  }
  std::string Dir;
};
