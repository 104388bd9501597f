// The ground of every widget test: one QApplication per test program on the
// offscreen platform, with a private runtime folder (0700), private config,
// data and cache folders, DejaVu fonts, a device pixel ratio of 1 and 96 dpi,
// and per test a scripted prompts object and a temporary data folder.
//
//   class MyGridTest : public TWidgetTest {};
//   TEST_F(MyGridTest, ...) { TStringGrid Grid; Show(Grid); ... Prompts.Expect(...); }
//
// EnsureWidgetApp() may also be called on its own (benchmarks, helpers).
#pragma once

#include "common/DataFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Sets the environment the first time (before any QApplication exists) and
// creates the application.
inline QApplication* EnsureWidgetApp() {
  static QApplication* App = [] {
    UsePrivateTestFolders();
    static int Argc = 1;
    static char Name[] = "korvane_widget_test";
    static char* Argv[] = {Name, nullptr};
    QApplication* A = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!A) A = new QApplication(Argc, Argv);
    QApplication::setStyle("Fusion");
    QApplication::setFont(QFont("DejaVu Sans", 9));
    return A;
  }();
  return App;
}

// The main() of a widget test program that runs on an X server (Xvfb, with a
// window manager where the test needs one): the private folders, fonts and
// style of every widget test, on the xcb platform.
inline int RunWidgetTestsOnX11(int Argc, char** Argv) {
  UsePrivateTestFolders();
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication App(Argc, Argv);
  EnsureWidgetApp();
  ::testing::InitGoogleTest(&Argc, Argv);
  return RUN_ALL_TESTS();
}

class TWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureWidgetApp();
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(Info->test_suite_name()) + "_" + Info->name();
    for (char& C : Name)
      if (C == '/') C = '_';
    DataDir = TestRootFolder() + "/data/" + Name;
    std::filesystem::remove_all(DataDir);
    std::filesystem::create_directories(DataDir);
    SavedDataFolder = DataFolder;
    DataFolder = DataDir + "/";
  }
  void TearDown() override {
    DataFolder = SavedDataFolder;
    EXPECT_TRUE(Prompts.AllAnswered()) << Prompts.Pending() << " prompt answer(s) were never asked for";
    std::error_code Ec;
    std::filesystem::remove_all(DataDir, Ec);
  }

  // A path inside the test's data folder.
  std::string PathOf(const std::string& Name) const { return DataDir + "/" + Name; }

  // Shows a widget offscreen at a fixed size and waits until it is exposed.
  static void Show(QWidget& W, int Width = 800, int Height = 600) {
    W.resize(Width, Height);
    W.show();
    (void)QTest::qWaitForWindowExposed(&W);
    QApplication::processEvents();
  }

  TScriptedPrompts Prompts;
  std::string DataDir;
  std::string SavedDataFolder;
};
