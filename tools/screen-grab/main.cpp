// screen-grab: writes a picture of the whole X screen to a PNG file and,
// with --check, looks for what the main window shows during a live race:
// the status grid's lime, yellow and red value cells, the flag picture in
// its colour (a large lime area under green), dark text in the announcement
// list near the bottom of the window, and what a user reads in the grids:
// the results grid's title row in the title colour with at least ten car
// rows below it (--rows N: N), one of them in the team car's colour, and
// below the results the live sections grid's title row with at least five
// rows (--live-rows N: N) whose section columns (the right part of the
// grid) are filled with times; with --map, the track map's area shows the
// track band and car markers on it.
//
//   screen-grab OUT.png [--check [--window X Y W H] [--title RRGGBB] [--team RRGGBB]
//                                [--rows N] [--live-rows N] [--map X Y W H]]
//
// Exit code 0 when the picture was written (and the checks passed), 1 when
// a check failed, 2 on a usage or screen error.
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>

#include <algorithm>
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

// The longest run of the colour on line Y between Left and Right, allowing
// gaps of up to 3 pixels (grid lines): its first and last x, or {-1, -1}.
std::pair<int, int> Run(const QImage& Image, int Y, int Left, int Right, QRgb Colour) {
  std::pair<int, int> Best{-1, -1};
  int From = -1, Last = -1;
  for (int X = Left; X <= Right; ++X) {
    if ((Image.pixel(X, Y) & 0xFFFFFF) != (Colour & 0xFFFFFF)) continue;
    if (From < 0 || X - Last > 4) From = X;
    Last = X;
    if (Last - From > Best.second - Best.first) Best = {From, Last};
  }
  return Best;
}

struct TTitleRow {
  int Top = -1, Bottom = -1, Left = -1, Right = -1;
};

// What the track map's area shows: its background is the commonest colour,
// the track band the second; car markers are the strongly coloured pixels
// other than the pit lane's blue.
struct TMapPixels {
  int Band = 0, Markers = 0;
};
TMapPixels CountMapPixels(const QImage& Image, const QRect& Area) {
  QHash<QRgb, int> Counts;
  TMapPixels Out;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
    for (int X = Area.left(); X <= Area.right(); ++X) {
      const QRgb P = Image.pixel(X, Y) & 0xFFFFFF;
      ++Counts[P];
      const int R = qRed(P), G = qGreen(P), B = qBlue(P);
      const bool Strong = std::max({R, G, B}) - std::min({R, G, B}) > 100;
      const bool PitBlue = B > R + 50 && B > G + 50;
      if (Strong && !PitBlue) ++Out.Markers;
    }
  std::vector<int> Sizes;
  for (int N : Counts) Sizes.push_back(N);
  std::sort(Sizes.rbegin(), Sizes.rend());
  Out.Band = Sizes.size() > 1 ? Sizes[1] : 0;
  return Out;
}

// The title rows (bands of lines with a run of the title colour at least
// MinWidth long) between Top and Bottom, top to bottom.
std::vector<TTitleRow> TitleRows(const QImage& Image, const QRect& Area, QRgb Colour, int MinWidth) {
  std::vector<TTitleRow> Rows;
  for (int Y = Area.top(); Y <= Area.bottom(); ++Y) {
    const auto [L, R] = Run(Image, Y, Area.left(), Area.right(), Colour);
    if (L < 0 || R - L < MinWidth) continue;
    if (!Rows.empty() && Rows.back().Bottom == Y - 1) {
      Rows.back().Bottom = Y;
      continue;
    }
    Rows.push_back({Y, Y, L, R});
  }
  return Rows;
}

// The grid rows below a title row: the stretches of one background colour
// down the grid's first column (a pixel inside it), each at least 8 pixels
// high and holding text somewhere along the grid's width, up to the first
// stretch much taller than a row (the grid's empty part), much shorter than
// one (what follows the grid) or Bottom.
struct TGridRows {
  int Count = 0;
  int Bottom = 0;
};
TGridRows GridRows(const QImage& Image, const TTitleRow& Title, QRgb TitleColour, int Bottom) {
  TGridRows Out;
  Out.Bottom = Title.Bottom;
  const int X = Title.Left + 5;
  int From = Title.Bottom + 1;
  std::vector<std::pair<int, int>> Stretches;
  for (int Y = From + 1; Y <= Bottom + 1; ++Y) {
    const bool End = Y > Bottom || (Image.pixel(X, Y) & 0xFFFFFF) != (Image.pixel(X, From) & 0xFFFFFF);
    if (!End) continue;
    if (Y - From >= 8) Stretches.push_back({From, Y - 1});
    From = Y;
  }
  int Height = 0;
  for (const auto& [T, B] : Stretches) {
    const int H = B - T + 1;
    // The title row's lines below its first text line.
    if (Height == 0 && (Image.pixel(X, T) & 0xFFFFFF) == (TitleColour & 0xFFFFFF)) continue;
    if (Height == 0) Height = H;
    if (H > 2 * Height + 4) break;
    // Much shorter than a row: below the grid (its scroll bar, the next grid).
    if (H * 3 < Height * 2) break;
    if (DarkPixels(Image, QRect(Title.Left, T, Title.Right - Title.Left, H)) < 4) break;
    ++Out.Count;
    Out.Bottom = B;
  }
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
    std::fprintf(stderr, "usage: screen-grab OUT.png [--check [--window X Y W H] [--title RRGGBB] [--team RRGGBB] [--rows N] "
                 "[--live-rows N] [--map X Y W H]]\n");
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
  int MinResultRows = 10, MinLiveRows = 5;
  QRect Map;  // the track map's area: empty, not checked
  for (int I = 3; I < argc; ++I) {
    if (std::strcmp(argv[I], "--window") == 0 && I + 4 < argc) {
      Window = QRect(std::atoi(argv[I + 1]), std::atoi(argv[I + 2]), std::atoi(argv[I + 3]), std::atoi(argv[I + 4])) &
               Image.rect();
      I += 4;
    } else if (std::strcmp(argv[I], "--title") == 0 && I + 1 < argc) {
      TitleColour = ColourArgument(argv[++I], TitleColour);
    } else if (std::strcmp(argv[I], "--team") == 0 && I + 1 < argc) {
      TeamColour = ColourArgument(argv[++I], TeamColour);
    } else if (std::strcmp(argv[I], "--rows") == 0 && I + 1 < argc) {
      MinResultRows = std::atoi(argv[++I]);
    } else if (std::strcmp(argv[I], "--live-rows") == 0 && I + 1 < argc) {
      MinLiveRows = std::atoi(argv[++I]);
    } else if (std::strcmp(argv[I], "--map") == 0 && I + 4 < argc) {
      Map = QRect(std::atoi(argv[I + 1]), std::atoi(argv[I + 2]), std::atoi(argv[I + 3]), std::atoi(argv[I + 4])) &
            Image.rect();
      I += 4;
    }
  }
  const int Lime = CountColour(Image, Window, qRgb(0, 255, 0));
  const int Yellow = CountColour(Image, Window, qRgb(255, 255, 0));
  const int Red = CountColour(Image, Window, qRgb(255, 0, 0));
  const QRect Bottom(Window.left(), Window.top() + Window.height() * 85 / 100, Window.width(), Window.height() / 8);
  const int Text = DarkPixels(Image, Bottom & Image.rect());

  // The results grid: right of the track map, in the upper part of the
  // window; its title row is the first row of the title colour there. Its
  // car rows hold text; one of them is in the team car's colour. The rows
  // are told apart in its first column, whose cells alternate between the
  // shaded and the plain colour (the columns that show a car's class stay
  // in the class's colour from car to car).
  const QRect Upper(Window.left() + Window.width() * 2 / 5, Window.top(), Window.width() * 3 / 5 - 1,
                    Window.height() / 2);
  const std::vector<TTitleRow> ResultsTitles = TitleRows(Image, Upper & Image.rect(), TitleColour, Window.width() / 3);
  int ResultRows = 0, Team = 0, ResultsEnd = Window.top() + Window.height() / 2;
  if (!ResultsTitles.empty()) {
    const TTitleRow& T = ResultsTitles.front();
    const TGridRows Rows = GridRows(Image, T, TitleColour, Window.bottom() - Window.height() / 8);
    ResultRows = Rows.Count;
    ResultsEnd = std::max(Rows.Bottom, T.Bottom) + 1;
    Team = CountColour(Image, QRect(T.Left, T.Bottom, T.Right - T.Left, ResultsEnd - T.Bottom) & Image.rect(), TeamColour);
  }
  // The live sections grid below the results: the last row of the title
  // colour (the fastest splits grid above it has one too), then its rows;
  // the section columns are the last quarter of the grid's width.
  const QRect Lower(Window.left(), ResultsEnd, Window.width(), Window.bottom() - Window.height() / 8 - ResultsEnd);
  const std::vector<TTitleRow> LowerTitles = TitleRows(Image, Lower & Image.rect(), TitleColour, Window.width() / 3);
  int LiveRows = 0, SectionText = 0;
  if (!LowerTitles.empty()) {
    const TTitleRow& T = LowerTitles.back();
    const int Width = (T.Right - T.Left) / 4, Left = T.Right - Width;
    LiveRows = TextRows(Image, Left, Width, T.Bottom + 1, Lower.bottom(), 12);
    SectionText = DarkPixels(Image, QRect(Left, T.Bottom + 1, Width, Lower.bottom() - T.Bottom) & Image.rect());
  }
  const TMapPixels MapPixels = Map.isEmpty() ? TMapPixels{} : CountMapPixels(Image, Map);
  if (!Map.isEmpty()) std::printf("map: track band pixels %d, car marker pixels %d\n", MapPixels.Band, MapPixels.Markers);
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
  Fail(ResultRows < MinResultRows, "fewer result rows than asked for");
  Fail(Team < 200, "no row in the team car's colour");
  Fail(LowerTitles.empty(), "no live sections title row");
  Fail(LiveRows < MinLiveRows || SectionText < 300, "the live sections' section columns are empty");
  if (!Map.isEmpty()) {
    Fail(MapPixels.Band < Map.width() * Map.height() / 100, "the track map shows no track band");
    Fail(MapPixels.Markers < 100, "the track map shows no car markers");
  }
  if (!Ok) std::fprintf(stderr, "screen-grab: the picture does not show a live race\n");
  return Ok ? 0 : 1;
}
