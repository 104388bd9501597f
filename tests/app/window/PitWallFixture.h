// The pit-wall windows in the real main window: a generated race fed through
// the program's own drain, second by second of feed time, and the colours a
// grid's cells show on the screen (the window's backing store, so a cell the
// grid did not repaint still shows its old look).
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "MainWindowFixture.h"
#include "common/Colors.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"

class TPitWallTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The next Seconds of the race through the feed buffer and the main
  // window's drain.
  void Feed(TRaceGenerator& Race, int Seconds) {
    for (int S = 0; S < Seconds && !Race.Finished(); ++S) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
      }
      Main->Core().ProcessInString();
    }
  }
  // Feeds the race until Done holds; false when the race ended first.
  bool FeedUntil(TRaceGenerator& Race, const std::function<bool()>& Done) {
    while (!Race.Finished()) {
      Feed(Race, 1);
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (Done()) return true;
    }
    return false;
  }
  template <class TWindow>
  TWindow* Registered(const char* Class) {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    return L ? dynamic_cast<TWindow*>(L->Widget()) : nullptr;
  }
};

// A colour value as the screen shows it.
inline QRgb ScreenRgb(TColor C) {
  const TColor V = ColorToRGB(C);
  return qRgb(RedOf(V), GreenOf(V), BlueOf(V));
}

// What the window shows now, as its backing store holds it.
inline QImage Painted(QWidget& Window) {
  QApplication::processEvents();
  return Window.screen()->grabWindow(Window.winId()).toImage();
}

// The colour most of a cell's pixels show (a 3 pixel margin keeps out the
// grid lines and frames), in the window's picture.
inline QRgb CellColour(const QImage& Picture, QWidget& Window, const TStringGrid& Grid, int Col, int Row) {
  const QRect Cell = Grid.CellRect(Col, Row);
  const QPoint At = Grid.Viewport()->mapTo(&Window, Cell.topLeft());
  const QRect Inner = QRect(At, Cell.size()).adjusted(3, 3, -3, -3).intersected(Picture.rect());
  std::map<QRgb, int> Count;
  for (int Y = Inner.top(); Y <= Inner.bottom(); ++Y)
    for (int X = Inner.left(); X <= Inner.right(); ++X) ++Count[(Picture.pixel(X, Y) & 0xFFFFFFu) | 0xFF000000u];
  QRgb Best = 0;
  int Most = -1;
  for (const auto& [Rgb, N] : Count)
    if (N > Most) Best = Rgb, Most = N;
  return Best;
}

// Every shown cell of rows 1 .. Rows - 1 whose picture differs from the
// look the grid paints now, as "col,row" texts.
inline std::vector<std::string> StaleCells(QWidget& Window, const TStringGrid& Grid, int Rows) {
  const QImage Picture = Painted(Window);
  std::vector<std::string> Out;
  for (int R = 1; R < Rows && R < Grid.RowCount(); ++R)
    for (int C = 0; C < Grid.ColCount(); ++C) {
      if (Grid.ColWidth(C) < 8 || Grid.CellRect(C, R).isEmpty()) continue;
      if (CellColour(Picture, Window, Grid, C, R) != ScreenRgb(Grid.CellLook(C, R).Background))
        Out.push_back(Grid.Cell(C, 0) + "," + std::to_string(R));
    }
  return Out;
}
