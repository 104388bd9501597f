// screen-grab: writes a picture of the whole X screen to a PNG file and,
// with --check, looks for what the main window shows during a live race:
// the status grid's lime, yellow and red value cells, the flag picture in
// its colour (a large lime area under green), the results grid's rows (text
// and cells below its title row, right of the window's middle) and dark text
// in the announcement list near the bottom of the window.
//
//   screen-grab OUT.png [--check [--window X Y W H]]
//
// Exit code 0 when the picture was written (and the checks passed), 1 when
// a check failed, 2 on a usage or screen error.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int CountColour(const QImage& Image, const QRect& Area, QRgb Colour) {
  int N = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if ((Image.pixel(X, Y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++N;
  return N;
}

// Dark pixels (text) inside a light band: the announcement list's lines.
int DarkPixels(const QImage& Image, const QRect& Area) {
  int N = 0;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X)
      if (qGray(Image.pixel(X, Y)) < 80) ++N;
  return N;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen-grab OUT.png [--check [--window X Y W H]]\n");
    return 2;
  }
  QGuiApplication App(argc, argv);
  QScreen* Screen = QGuiApplication::primaryScreen();
  if (!Screen) {
    std::fprintf(stderr, "screen-grab: no screen\n");
    return 2;
  }
  const QImage Image = Screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (Image.isNull() || !Image.save(argv[1], "PNG")) {
    std::fprintf(stderr, "screen-grab: cannot write %s\n", argv[1]);
    return 2;
  }
  if (argc < 3 || std::strcmp(argv[2], "--check") != 0) return 0;
  QRect Window = Image.rect();
  if (argc >= 8 && std::strcmp(argv[3], "--window") == 0)
    Window = QRect(std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])) & Image.rect();
  const int Lime = CountColour(Image, Window, qRgb(0, 255, 0));
  const int Yellow = CountColour(Image, Window, qRgb(255, 255, 0));
  const int Red = CountColour(Image, Window, qRgb(255, 0, 0));
  const QRect Bottom(Window.left(), Window.top() + Window.height() * 80 / 100, Window.width(), Window.height() / 6);
  const int Text = DarkPixels(Image, Bottom & Image.rect());
  const QRect Results(Window.left() + Window.width() / 2, Window.top() + Window.height() * 12 / 100,
                      Window.width() / 2, Window.height() * 20 / 100);
  const int Rows = DarkPixels(Image, Results & Image.rect());
  std::printf("lime %d, yellow %d, red %d, dark pixels in the results rows %d, in the bottom band %d\n", Lime,
              Yellow, Red, Rows, Text);
  // The flag picture under green fills far more than the green cell; an empty
  // results grid is white below its title row.
  const bool Ok = Lime > 2000 && Yellow > 150 && Red > 150 && Rows > 200 && Text > 20;
  if (!Ok) std::fprintf(stderr, "screen-grab: the picture does not show a live race\n");
  return Ok ? 0 : 1;
}
