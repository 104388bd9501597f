#pragma once
// The split analysis and trap speed windows' tests in the real main window:
// the windows as the main window's registry holds them, and the window
// closed without questions at the end.
#include "tests/app/window/MainWindowFixture.h"

#include "windows/frame/host/LayoutWidget.h"

class TSplitWindowsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The window of the registry's class ("TF1", "TF2").
  template <class T>
  T& Window(const char* Class) {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    EXPECT_NE(L, nullptr);
    return *static_cast<T*>(L->Widget());
  }
};
