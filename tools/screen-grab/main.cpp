// screen-grab: writes a picture of the whole X screen to a PNG file and,
// with --check, looks for what the main window shows during a live race:
// the status grid's lime, yellow and red value cells, the flag picture in
// its colour (a large lime area under green), dark text in the announcement
// list near the bottom of the window, and what a user reads in the grids:
// the results grid's title row in the title colour with at least ten car
// rows below it, one of them in the team car's colour, and below the
// results the live sections grid's title row with its rows' section
// columns (the right part of the grid) filled with times.
//
//   screen-grab OUT.png [--check [--window X Y W H] [--title RRGGBB] [--team RRGGBB]]
//
// Exit code 0 when the picture was written (and the checks passed), 1 when
// a check failed, 2 on a usage or screen error.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The rows (top to bottom) of Area where at least Share of the pixels have
// the colour.
std::vector<int> BandRows(const QImage& Image, const QRect& Area, QRgb Colour, double Share) {
  std::vector<int> Rows;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    if (CountColour(Image, QRect(Area.left(), Y, Area.width(), 1), Colour) >= Share * Area.width()) Rows.push_back(Y);
  return Rows;
}

// The first row of each band of rows that follow each other.
std::vector<int> Bands(const std::vector<int>& Rows) {
  std::vector<int> Out;
  for (size_t I = 0; I < Rows.size(); ++I)
    if (I == 0 || Rows[I] != Rows[I - 1] + 1) Out.push_back(Rows[I]);
  return Out;
}

// Text lines below Top inside the columns of Area: groups of lines with dark
// pixels, separated by lines without; ends at a gap of MaxGap text-free
// lines or at Bottom.
int TextRows(const QImage& Image, int Left, int Width, int Top, int Bottom, int MaxGap) {
  int Rows = 0, Gap = 0;
  bool InText = false;
  for (int Y = Top; Y <= Bottom; ++Y) {
    const bool Text = DarkPixels(Image, QRect(Left, Y, Width, 1)) >= 2;
    if (Text && !InText) ++Rows;
    InText = Text;
    Gap = Text ? 0 : Gap + 1;
    if (Rows > 0 && Gap > MaxGap) break;
  }
  return Rows;
}

QRgb ColourArgument(const char* Text, QRgb Default) {
  if (!Text || std::strlen(Text) != 6) return Default;
  return qRgb(0, 0, 0) | static_cast<QRgb>(std::strtoul(Text, nullptr, 16));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen-grab OUT.png [--check [--window X Y W H] [--title RRGGBB] [--team RRGGBB]]\n");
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
  // The program's default title colour (grey) and team car colour (orange).
  QRgb TitleColour = qRgb(128, 128, 128), TeamColour = qRgb(255, 165, 0);
  for (int I = 3; I < argc; ++I) {
    if (std::strcmp(argv[I], "--window") == 0 && I + 4 < argc) {
      Window = QRect(std::atoi(argv[I + 1]), std::atoi(argv[I + 2]), std::atoi(argv[I + 3]), std::atoi(argv[I + 4])) &
               Image.rect();
      I += 4;
    } else if (std::strcmp(argv[I], "--title") == 0 && I + 1 < argc) {
      TitleColour = ColourArgument(argv[++I], TitleColour);
    } else if (std::strcmp(argv[I], "--team") == 0 && I + 1 < argc) {
      TeamColour = ColourArgument(argv[++I], TeamColour);
    }
  }
  const int Lime = CountColour(Image, Window, qRgb(0, 255, 0));
  const int Yellow = CountColour(Image, Window, qRgb(255, 255, 0));
  const int Red = CountColour(Image, Window, qRgb(255, 0, 0));
  const QRect Bottom(Window.left(), Window.top() + Window.height() * 85 / 100, Window.width(), Window.height() / 8);
  const int Text = DarkPixels(Image, Bottom & Image.rect());

  // The results grid: right of the track map, in the upper part of the
  // window; its title row is the first band of the title colour there.
  const QRect Right(Window.left() + Window.width() / 2, Window.top(), Window.width() / 2 - 20, Window.height() / 2);
  const std::vector<int> ResultsTitles = Bands(BandRows(Image, Right & Image.rect(), TitleColour, 0.5));
  int ResultRows = 0, Team = 0, ResultsEnd = Window.top() + Window.height() / 2;
  if (!ResultsTitles.empty()) {
    int Top = ResultsTitles.front();
    while (Top < Right.bottom() && CountColour(Image, QRect(Right.left(), Top, Right.width(), 1), TitleColour) >
                                       Right.width() / 2)
      ++Top;
    ResultRows = TextRows(Image, Right.left(), Right.width(), Top, Window.bottom(), 12);
    // The rows end at the first text-free stretch.
    int Y = Top, Gap = 0;
    for (; Y < Window.bottom() && Gap <= 12; ++Y)
      Gap = DarkPixels(Image, QRect(Right.left(), Y, Right.width(), 1)) >= 2 ? 0 : Gap + 1;
    ResultsEnd = Y;
    Team = CountColour(Image, QRect(Right.left(), Top, Right.width(), ResultsEnd - Top) & Image.rect(), TeamColour);
  }
  // The live sections grid below the results: the last band of the title
  // colour across most of the window's width (the fastest splits grid above
  // it has one too), then its rows; the section columns are the grid's
  // right part.
  const QRect Lower(Window.left(), ResultsEnd, Window.width(), Window.bottom() - Window.height() / 8 - ResultsEnd);
  const std::vector<int> LowerTitles = Bands(BandRows(Image, Lower & Image.rect(), TitleColour, 0.5));
  int LiveRows = 0, SectionText = 0;
  if (!LowerTitles.empty()) {
    int Top = LowerTitles.back();
    while (Top < Lower.bottom() && CountColour(Image, QRect(Lower.left(), Top, Lower.width(), 1), TitleColour) >
                                       Lower.width() / 2)
      ++Top;
    const int SectionsLeft = Window.left() + Window.width() * 60 / 100, SectionsWidth = Window.width() * 35 / 100;
    LiveRows = TextRows(Image, SectionsLeft, SectionsWidth, Top, Lower.bottom(), 12);
    SectionText = DarkPixels(Image, QRect(SectionsLeft, Top, SectionsWidth, Lower.bottom() - Top) & Image.rect());
  }
  std::printf(
      "lime %d, yellow %d, red %d, dark pixels in the bottom band %d; results title rows %zu, result rows %d, "
      "team car pixels %d; live sections title rows %zu, rows with section times %d, dark pixels there %d\n",
      Lime, Yellow, Red, Text, ResultsTitles.size(), ResultRows, Team, LowerTitles.size(), LiveRows, SectionText);
  bool Ok = true;
  const auto Fail = [&Ok](bool Failed, const char* What) {
    if (!Failed) return;
    std::fprintf(stderr, "screen-grab: %s\n", What);
    Ok = false;
  };
  // The flag picture under green fills far more than the green cell.
  Fail(Lime <= 2000 || Yellow <= 150 || Red <= 150, "the status grid's flag cells or the flag picture are missing");
  Fail(Text <= 20, "the announcement list is empty");
  Fail(ResultsTitles.empty(), "no results title row in the title colour");
  Fail(ResultRows < 10, "fewer than ten result rows");
  Fail(Team < 200, "no row in the team car's colour");
  Fail(LowerTitles.empty(), "no live sections title row");
  Fail(LiveRows < 5 || SectionText < 500, "the live sections' section columns are empty");
  if (!Ok) std::fprintf(stderr, "screen-grab: the picture does not show a live race\n");
  return Ok ? 0 : 1;
}
