// map-screenshot-check: writes a picture of the whole X screen to a PNG file
// and looks for what a floating track map shows during a live race: the pit
// ticker across the map's top in the pit colour with its text on it, the
// track band in the track colour (the caution colour under a yellow flag)
// where the course crosses the map's middle column (a stadium: both
// straights) over the background, and car markers in the car colour.
//
//   map-screenshot-check OUT.png X Y W H TRACK CAUTION BACKGROUND PIT CAR [LEADER]
//
// X Y W H: the map window's client area on the screen; the colours are
// Windows colours (0x00BBGGRR, decimal) as the settings file holds them.
// With LEADER (the race leader's marker colour) a second picture is taken a
// second after the first, and the leader's marker must have moved by the
// distance the simulator's leader covers in a second (its 3-mile lap in
// about 100 s) at the map's scale, within a few pixels: the scale is the
// track band's width across the stadium (1957 m from end to end).
// Exit code 0 when the picture was written and the checks passed, 1 when a
// check failed, 2 on a usage or screen error.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

QRgb FromWindowsColour(const char* Text) {
  const unsigned long C = std::strtoul(Text, nullptr, 10);
  return qRgb(static_cast<int>(C & 0xFF), static_cast<int>((C >> 8) & 0xFF), static_cast<int>((C >> 16) & 0xFF));
}

bool Same(QRgb A, QRgb B) { return (A & 0xFFFFFF) == (B & 0xFFFFFF); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 11 && argc != 12) {
    std::fprintf(stderr, "usage: map-screenshot-check OUT.png X Y W H TRACK CAUTION BACKGROUND PIT CAR [LEADER]\n");
    return 2;
  }
  QGuiApplication App(argc, argv);
  QScreen* Screen = QGuiApplication::primaryScreen();
  if (!Screen) {
    std::fprintf(stderr, "map-screenshot-check: no screen\n");
    return 2;
  }
  const QImage Image = Screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (Image.isNull() || !Image.save(argv[1], "PNG")) {
    std::fprintf(stderr, "map-screenshot-check: cannot write %s\n", argv[1]);
    return 2;
  }
  const QRect Map =
      QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])) & Image.rect();
  const QRgb Track = FromWindowsColour(argv[6]), Caution = FromWindowsColour(argv[7]),
             Background = FromWindowsColour(argv[8]), Pit = FromWindowsColour(argv[9]),
             Car = FromWindowsColour(argv[10]);
  if (Map.width() < 100 || Map.height() < 100) {
    std::fprintf(stderr, "map-screenshot-check: the map area is off the screen\n");
    return 2;
  }
  bool Ok = true;

  // The pit ticker: rows near the top mostly in the pit colour, with text.
  int TickerTop = -1, TickerBottom = -1;
  for (int Y = Map.top(); Y < Map.top() + 40; ++Y) {
    int N = 0;
    for (int X = Map.left(); X <= Map.right(); ++X) N += Same(Image.pixel(X, Y), Pit);
    if (N * 10 < Map.width() * 6) {
      if (TickerTop >= 0) break;
      continue;
    }
    if (TickerTop < 0) TickerTop = Y;
    TickerBottom = Y;
  }
  int TextPixels = 0;
  if (TickerTop >= 0)
    for (int Y = TickerTop; Y <= TickerBottom; ++Y)
      for (int X = Map.left() + 2; X < Map.left() + Map.width() / 2; ++X) TextPixels += !Same(Image.pixel(X, Y), Pit);
  std::printf("pit ticker: rows %d-%d, %d text pixels\n", TickerTop, TickerBottom, TextPixels);
  if (TickerTop < 0 || TextPixels < 20) {
    std::printf("FAIL: no pit ticker with its text across the map's top\n");
    Ok = false;
  }

  // The track band where the middle column crosses both straights.
  const int Column = Map.left() + Map.width() / 2;
  // The band is in one colour: the one met first down the column.
  std::vector<std::pair<int, int>> Runs;
  QRgb Band = 0;
  for (int Y = (TickerBottom >= 0 ? TickerBottom : Map.top()) + 1; Y <= Map.bottom(); ++Y) {
    const QRgb P = Image.pixel(Column, Y);
    if (Runs.empty() && (Same(P, Track) || Same(P, Caution))) Band = P;
    if (Runs.empty() ? !(Same(P, Track) || Same(P, Caution)) : !Same(P, Band)) continue;
    if (!Runs.empty() && Runs.back().second >= Y - 2) {
      Runs.back().second = Y;
      continue;
    }
    Runs.push_back({Y, Y});
  }
  std::printf("track band: %zu runs in column %d", Runs.size(), Column);
  for (const auto& [From, To] : Runs) std::printf(" %d-%d", From, To);
  std::printf("\n");
  if (Runs.size() < 2 || Runs.front().second - Runs.front().first < 2 ||
      Runs.back().first - Runs.front().second < Map.height() / 4) {
    std::printf("FAIL: the track band does not cross the map's middle twice\n");
    Ok = false;
  } else {
    const int Y = (Runs.front().first + Runs.front().second) / 2;
    const int X0 = Column - Map.width() / 4;
    std::printf("band colour at (%d,%d): %06X, background at (%d,%d): %06X\n", Column, Y,
                Image.pixel(Column, Y) & 0xFFFFFF, X0, (Runs.front().second + Runs.back().first) / 2,
                Image.pixel(X0, (Runs.front().second + Runs.back().first) / 2) & 0xFFFFFF);
    if (!Same(Image.pixel(X0, (Runs.front().second + Runs.back().first) / 2), Background)) {
      std::printf("FAIL: the infield is not in the background colour\n");
      Ok = false;
    }
  }

  // Car markers.
  int CarPixels = 0;
  for (int Y = Map.top(); Y <= Map.bottom(); ++Y)
    for (int X = Map.left(); X <= Map.right(); ++X) CarPixels += Same(Image.pixel(X, Y), Car);
  std::printf("car markers: %d pixels\n", CarPixels);
  if (CarPixels < 40) {
    std::printf("FAIL: no car markers on the map\n");
    Ok = false;
  }
  if (!Ok || argc != 12) return Ok ? 0 : 1;

  // The leader's marker a second later.
  const QRgb Leader = FromWindowsColour(argv[11]);
  const auto Centre = [&](const QImage& Picture, int& Pixels) {
    double SX = 0, SY = 0;
    Pixels = 0;
    for (int Y = Map.top(); Y <= Map.bottom(); ++Y)
      for (int X = Map.left(); X <= Map.right(); ++X)
        if (Same(Picture.pixel(X, Y), Leader)) {
          SX += X;
          SY += Y;
          ++Pixels;
        }
    return Pixels ? QPointF(SX / Pixels, SY / Pixels) : QPointF();
  };
  int Before = 0, After = 0;
  const QPointF From = Centre(Image, Before);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const QImage Later = Screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  const QPointF To = Centre(Later, After);
  // The band's extent across the map: the stadium's length end to end.
  int Left = Map.right(), Right = Map.left();
  for (int Y = Map.top(); Y <= Map.bottom(); ++Y)
    for (int X = Map.left(); X <= Map.right(); ++X)
      if (Same(Image.pixel(X, Y), Track) || Same(Image.pixel(X, Y), Caution)) {
        Left = std::min(Left, X);
        Right = std::max(Right, X);
      }
  const double PixelsPerMetre = Right > Left ? (Right - Left) / 1957.0 : 0;
  const double Expected = 4828.0 / 100.0 * PixelsPerMetre;
  const double Moved = std::hypot(To.x() - From.x(), To.y() - From.y());
  std::printf("leader marker: %d pixels at (%.1f,%.1f), a second later %d at (%.1f,%.1f): moved %.1f px, "
              "its pace gives %.1f px\n",
              Before, From.x(), From.y(), After, To.x(), To.y(), Moved, Expected);
  if (Before < 20 || After < 20) {
    std::printf("FAIL: the leader's marker is not on the map in both pictures\n");
    return 1;
  }
  if (std::abs(Moved - Expected) > 4) {
    std::printf("FAIL: the leader's marker did not move by its pace\n");
    return 1;
  }
  return 0;
}
