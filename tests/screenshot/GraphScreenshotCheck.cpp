// graph-screenshot-check: writes a picture of the whole X screen to a PNG
// file and counts the line colours a graph window shows: the colours (not
// greys, not pale tints) found in at least a third of the window's columns,
// as a car's line drawn from lap to lap is, where the legend's short
// samples and the point marks at the laps (a few columns each, even over a
// whole race) are not, nor the axes, the grid, the texts and the
// background, which are grey.
//
//   graph-screenshot-check OUT.png X Y W H MINIMUM
//
// X Y W H: the graph window's client area on the screen; MINIMUM: the
// number of distinct line colours the picture must show.
// Exit code 0 when the picture was written and it shows at least MINIMUM
// line colours, 1 when it shows fewer, 2 on a usage or screen error.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace {

// The pixels of one colour: how many, the columns they span and the
// columns that hold at least one of them.
struct TColourPixels {
  int Count = 0;
  int Left = 1 << 30, Right = -1;
  std::set<int> Columns;
};

// A car colour is fully saturated: its strongest channel stands well above
// its weakest (by 100 and more at every lightness the colour list uses);
// greys, black, white and the pale grid have next to no difference.
bool Coloured(QRgb P) {
  const int Hi = std::max({qRed(P), qGreen(P), qBlue(P)}), Lo = std::min({qRed(P), qGreen(P), qBlue(P)});
  return Hi - Lo >= 60;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: graph-screenshot-check OUT.png X Y W H MINIMUM\n");
    return 2;
  }
  QGuiApplication App(argc, argv);
  QScreen* Screen = QGuiApplication::primaryScreen();
  if (!Screen) {
    std::fprintf(stderr, "graph-screenshot-check: no screen\n");
    return 2;
  }
  const QImage Image = Screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (Image.isNull() || !Image.save(argv[1], "PNG")) {
    std::fprintf(stderr, "graph-screenshot-check: cannot write %s\n", argv[1]);
    return 2;
  }
  const QRect Area =
      QRect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5])) & Image.rect();
  const int Minimum = std::atoi(argv[6]);
  if (Area.width() < 200 || Area.height() < 150) {
    std::fprintf(stderr, "graph-screenshot-check: the window's area is off the screen\n");
    return 2;
  }
  std::map<QRgb, TColourPixels> Colours;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X) {
      const QRgb P = Image.pixel(X, Y) & 0xFFFFFF;
      if (!Coloured(P)) continue;
      TColourPixels& C = Colours[P];
      ++C.Count;
      C.Left = std::min(C.Left, X);
      C.Right = std::max(C.Right, X);
      C.Columns.insert(X);
    }
  int Lines = 0;
  for (const auto& [Colour, C] : Colours) {
    if (C.Count < 30) continue;
    const int Columns = static_cast<int>(C.Columns.size());
    const bool Line = Columns * 3 >= Area.width();
    std::printf("colour %06X: %d pixels in %d of the columns %d-%d%s\n", static_cast<unsigned>(Colour), C.Count,
                Columns, C.Left, C.Right, Line ? "" : " (not a line)");
    Lines += Line;
  }
  std::printf("line colours: %d (at least %d wanted)\n", Lines, Minimum);
  if (Lines < Minimum) {
    std::printf("FAIL: fewer line colours than wanted\n");
    return 1;
  }
  return 0;
}
