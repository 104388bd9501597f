// The lap chart and the line chart in the real main window (offscreen, a new
// user's settings), over a generated race fed through the feed buffer and
// the main window's drain, as the feed pump drains it.
#pragma once

#include <QTest>

#include <functional>
#include <string>

#include "generated/MenuNames.h"
#include "model/LiveLaps.h"
#include "platform/ui/StringGrid.h"
#include "tests/app/window/MainWindowFixture.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/lapchart/LapChartWindow.h"
#include "windows/lapchart/LineChartWindow.h"

class LapChartWindowsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  void StartOffline() {
    Seed("");
    Start({"-offline"});
  }
  // The next Seconds of the race through the feed buffer and the drain.
  void Feed(TRaceGenerator& Race, int Seconds) {
    for (int S = 0; S < Seconds && !Race.Finished(); ++S) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
      }
      Main->Core().ProcessInString();
    }
  }
  void FeedAll(TRaceGenerator& Race) {
    while (!Race.Finished()) Feed(Race, 60);
  }
  template <class TWindow>
  TWindow* Registered(const char* Class) {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    return L ? dynamic_cast<TWindow*>(L->Widget()) : nullptr;
  }
  TfrmLapChart& LapChart() {
    TfrmLapChart* W = Registered<TfrmLapChart>(windowclass::TfrmLapChart);
    EXPECT_NE(W, nullptr);
    return *W;
  }
  TfrmLineChart& LineChart() {
    TfrmLineChart* W = Registered<TfrmLineChart>(windowclass::TfrmLineChart);
    EXPECT_NE(W, nullptr);
    return *W;
  }
  static void Click(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  // A cell clicked with the mouse (press, release) and double-clicked.
  static void DoubleClickCell(TStringGrid& G, int Col, int Row, Qt::KeyboardModifiers Keys = {}) {
    const QPoint At = G.CellRect(Col, Row).center();
    QTest::mousePress(G.Viewport(), Qt::LeftButton, Keys, At);
    QTest::mouseRelease(G.Viewport(), Qt::LeftButton, Keys, At);
    QTest::mouseDClick(G.Viewport(), Qt::LeftButton, Keys, At);
  }
  static void ClickCell(TStringGrid& G, int Col, int Row) {
    const QPoint At = G.CellRect(Col, Row).center();
    QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, At);
    QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, At);
  }
};
