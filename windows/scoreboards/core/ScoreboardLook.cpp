/*
 * Turns one cell's title, text and car into colours, alignment and shapes, without painting
 * anything. A title row is finished early; a car row first gets a background from successive
 * rules, where a later rule overrides an earlier one, and then its column's own branch may replace
 * that background and settles the text's placement. The font colour is adjusted against the
 * background after the column has chosen it, so that order must be kept. All inputs arrive as
 * arguments, so the same inputs give the same look.
 */
#include "windows/scoreboards/core/ScoreboardLook.h"

#include <cmath>
#include <cstdlib>

#include "common/Numeric.h"
#include "common/StringHelpers.h"

namespace {

constexpr TColor Black = 0x000000, White = 0xFFFFFF, Silver = 0xC0C0C0, Red = 0x0000FF, Lime = 0x00FF00,
                 Yellow = 0x00FFFF, Blue = 0xFF0000;

// The font colour readable on the brush when the two are too alike.
void BrightnessRule(TScoreboardCellDraw& L) {
  const double B = ColorBrightness(L.Background);
  // A brightness difference under 51 counts as too alike; the replacement is white on a background
  // darker than 50, else black.
  if (std::abs(B - ColorBrightness(L.TextColor)) < 51) L.TextColor = B < 50 ? White : Black;
}
void ContrastStep(TScoreboardCellDraw& L) { L.TextColor = ContrastColor(L.Background, L.TextColor); }

bool Listed(const std::string& TeamCars, const std::string& Number) {
  // The commas put around both sides make the match whole-number: "2" is not found in "12,22", but
  // is in "12,2". The list must hold no spaces around its commas.
  return !TeamCars.empty() && ("," + TeamCars + ",").find("," + Number + ",") != std::string::npos;
}
bool FirstListed(const std::string& TeamCars, const std::string& Number) {
  // A reverse search limited to position 0 tests just the start of the list, so this is true for
  // its first car alone.
  return !TeamCars.empty() && ("," + TeamCars + ",").rfind("," + Number + ",", 0) == 0;
}

// A road-course "INDY" qualifying group: the cars that go on.
bool GroupHighlight(const TScoreboardLookCar& C, const std::string& Code) {
  const int32_t Q = C.QualifyingPosition;
  // This group goes by Rank, the others by the qualifying position; a position of 0 or less
  // excludes the car in each of them.
  if (Code == "IQ01") return Q > 0 && C.Rank < 7 && C.FastTime > 0;
  if (Code == "IQ02") return Q > 0 && Q < 13 && C.FastTime > 0;
  if (Code == "IQ03") return Q > 0 && Q < 7 && C.FastTime > 0;
  if (Code == "IQ04") return Q > 0 && Q < 7;
  return false;
}

TCellShape Shape(TCellShapeKind Kind, std::vector<std::pair<int, int>> Points, TColor Pen, std::optional<TColor> Brush) {
  TCellShape S;
  S.Kind = Kind;
  S.Points = std::move(Points);
  S.Pen = Pen;
  S.Brush = Brush;
  return S;
}

void PositionMarkers(TScoreboardLook& Out, const std::string& Text, int Height, const TScoreboardLookCar& C,
                     const TScoreboardLookContext& X) {
  TScoreboardCellDraw& L = Out.Look;
  // The height is made even before the margin is taken off, so heights 20 and 21 both give 16, and
  // the halves and quarters in the arrow work from an even size.
  const int S = Height / 2 * 2 - 4;
  const std::pair<int, int> From{2, 2}, To{S + 3, S + 3};
  std::string T = Text;
  // A leading "*" is a signal, not text: it selects the arrow instead of the dot and is removed
  // before the text is drawn.
  const bool Arrow = !T.empty() && T[0] == '*';
  if (Arrow) T.erase(0, 1);
  L.Text = T;
  ContrastStep(L);
  L.Alignment = TScoreboardAlign::Right;
  L.Indent = 2;
  const TColor Flag = ScoreboardMarkerColor(C.TrackStatus);
  const auto Crossed = [&] {
    if (Arrow)
      L.Shapes.push_back(Shape(TCellShapeKind::Polygon,
                               {{S / 2 + 2, 2},
                                {S + 2, S / 2 + 2},
                                {3 * S / 4 + 2, S / 2 + 2},
                                {3 * S / 4 + 2, S + 2},
                                {S / 4 + 2, S + 2},
                                {S / 4 + 2, S / 2 + 2},
                                {2, S / 2 + 2}},
                               Black, Flag));
    else
      L.Shapes.push_back(Shape(TCellShapeKind::Ellipse, {From, To}, Black, Flag));
  };
  // Elapsed and lap times are divided by 1000 and this factor to compare with the clock in
  // seconds; a factor of 0 or less would break the division, so 1 stands in.
  const double Tf = X.TimeFactor > 0 ? X.TimeFactor : 1;
  const double E = static_cast<double>(C.ElapsedTime), Lap = static_cast<double>(C.LapTime);
  if (X.RunType == "R") {
    // In a race a car whose elapsed time has reached that of the leader's last crossing gets the
    // crossing marker. Otherwise it is measured against its own last lap: with ElapsedTime 600000,
    // LapTime 60000 and factor 1, the square is silver after 690 seconds and black after 720.
    if (X.OrderLength > 1 && X.LeaderElapsed && *X.LeaderElapsed > 0 && C.ElapsedTime >= *X.LeaderElapsed) {
      Crossed();
    } else if (C.ElapsedTime > 0 && X.ElapsedSeconds > (E + 1.5 * Lap) / 1000 / Tf) {
      const bool Late = X.ElapsedSeconds > (E + 2 * Lap) / 1000 / Tf;
      L.Shapes.push_back(Shape(TCellShapeKind::Rectangle, {From, To}, Black, Late ? Black : Silver));
    }
  } else if (C.ElapsedTime >= 0 && E / 1000 / Tf < X.ElapsedSeconds && X.ElapsedSeconds < (E + X.HoldTime) / 1000 / Tf) {
    Crossed();
  }
  // Added after the other markers and at the same corners, so the pit sign goes on top of a dot or
  // square already in the list.
  if (UpperCase(C.Status) == "IN PIT") {
    L.Shapes.push_back(Shape(TCellShapeKind::Ellipse, {From, To}, Blue, Blue));
    TCellShape P = Shape(TCellShapeKind::Text, {{2, 2}}, White, std::nullopt);
    P.Text = "P";
    L.Shapes.push_back(std::move(P));
  }
}

}  // namespace

std::string ScoreboardTitleText(const std::string& Title, bool ShowAsSpeed) {
  if (Title == "OR" || Title == "QRank") return "P";
  if (Title == "QLaps") return "NL";
  if (Title == "QTotal" && ShowAsSpeed) return "Avg. SPD";
  return Title;
}

TColor ScoreboardMarkerColor(const std::string& TrackStatus) {
  // An empty status is replaced by a space, which avoids reading a missing first character and
  // ends in the default colour.
  switch (TrackStatus.empty() ? ' ' : TrackStatus[0]) {
    case 'C':
    case 'K': return Black;
    case 'R': return Red;
    case 'U': return White;
    case 'Y': return Yellow;
    default: return Lime;
  }
}

TScoreboardLook ScoreboardCellLook(const std::string& Title, int Row, const std::string& Text, int Width, int Height,
                                   const TScoreboardLookCar* Car, const TScoreboardLookContext& X) {
  TScoreboardLook Out;
  TScoreboardCellDraw& L = Out.Look;
  L.TextColor = X.FontColor;
  if (Row == 0) {
    // The triangle is half the size of a position marker: at height 20 it is 8, and in a cell 100
    // wide the upward one has its tip at (94, 2) and its base from 90 to 98.
    const int S = (Height / 2 * 2 - 4) / 2;
    L.Text = ScoreboardTitleText(Title, X.ShowAsSpeed);
    L.Background = X.TitleColor;
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Center;
    // "POS" shows the same values order as "P", so it carries the triangle when the sort index is
    // "P".
    const bool Up = X.SortIndexName == Title || (Title == "POS" && X.SortIndexName == "P");
    const bool Down = X.SortIndexName == Title + " DESC" || (Title == "POS" && X.SortIndexName == "P DESC");
    const int R = Width;
    if (Up)
      L.Shapes.push_back(
          Shape(TCellShapeKind::Polygon, {{R - S / 2 - 2, 2}, {R - S - 2, S + 2}, {R - 2, S + 2}}, Black, std::nullopt));
    else if (Down)
      L.Shapes.push_back(
          Shape(TCellShapeKind::Polygon, {{R - S / 2 - 2, S + 2}, {R - S - 2, 2}, {R - 2, 2}}, Black, std::nullopt));
    return Out;
  }
  if (!X.HasCarColumn) {
    Out.Draw = false;
    return Out;
  }
  // Keeps the division below from meeting a zero when no group size is set.
  const int32_t Group = X.RowsToShade > 0 ? X.RowsToShade : 1;
  // Row 0 is the title, hence the minus one. With groups of 2, rows 1 and 2 are plain, 3 and 4
  // shaded, 5 and 6 plain again.
  const bool Shaded = X.ShadeRows && ((Row - 1) / Group) % 2 == 1;
  L.Background = Shaded ? X.ShadedColor : X.GridColor;
  const std::string CarText = Trim(Text);
  if (Car) {
    if (X.AutoDisplayMode && X.RunType == "Q" && X.Series == "INDY" && !X.Oval && GroupHighlight(*Car, X.SessionCode))
      L.Background = Shaded ? Lime : DarkenColor(Lime, 25);
    // A team car passes through here too, but the next rule replaces its background; the highlight
    // colour stays for a car marked just by the "*" in its first name.
    if (Listed(X.TeamCars, Car->Number) || (!Car->FirstName.empty() && Car->FirstName[0] == '*')) {
      L.Background = X.HighlightColor;
      BrightnessRule(L);
    }
    if (Listed(X.TeamCars, Car->Number)) {
      L.Background = X.TeamCarColor;
      BrightnessRule(L);
    }
    // A car with a colour of its own overrides the team and highlight colours and brings its own
    // font colour.
    if (Car->CarColor != X.DefaultCarColor) {
      L.Background = Car->CarColor;
      L.TextColor = Car->PenColor;
    }
    // Comes last of the row rules, so the latest car to cross shows yellow even over its own
    // colour.
    if (X.RunName == "Qualifying" && X.Oval && Car->Number == X.LastCrossingCar) L.Background = Yellow;
  }
  L.Text = Text;
  const auto LeftText = [&L] {
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Left;
    L.Indent = 5;
  };
  // Without a car these titles fall through to the plain right-aligned branch, as the markers need
  // the car's times.
  if ((Title == "P" || Title == "POS" || Title == "OR") && Car) {
    PositionMarkers(Out, Text, Height, *Car, X);
  } else if (Title == "Tire") {
    if (!Text.empty()) {
      // Just the first character decides, so longer tyre names give the same colours as their
      // initial.
      switch (Text[0]) {
        case 'A':
          L.TextColor = ContrastColor(X.AlternateTireColor, White);
          L.Background = X.AlternateTireColor;
          break;
        case 'P': L.TextColor = White, L.Background = Black; break;
        case 'W': L.TextColor = White, L.Background = Blue; break;
        default: L.TextColor = Black, L.Background = White; break;
      }
    }
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Center;
  } else if ((Title == "P2P" || Title == "OT") && Car) {
    if (Car->PushToPassActive) {
      L.Background = Lime;
      const std::string Left = std::to_string(RoundHalfEven(Car->PushToPassTime));
      // With 3 uses left in the count and 42.4 in the time, the text is "3/42"; with a count of 0
      // it is "42". While inactive, the cell keeps the text passed in.
      L.Text = Car->PushToPassCount > 0 ? std::to_string(Car->PushToPassCount) + "/" + Left : Left;
      BrightnessRule(L);
    }
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Center;
  } else if (Title == "Status") {
    if (Text == "Active") {
      L.TextColor = X.FontColor;
    } else if (Text == "In Pit") {
      L.Background = Red;
      L.TextColor = White;
    } else {
      L.TextColor = Silver;
    }
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Right;
    L.Indent = 5;
  } else if (Title == "Name") {
    LeftText();
  } else if (Title == "LD" || Title == "LapsDown") {
    if (!Text.empty() && Text != "0") L.Background = Yellow;
    LeftText();
  } else if ((Title == "CLASS" || Title == "PIC" || Title == "Nr") && Car) {
    // Replaces the row's background, including the car's own colour. A listed car then shows the
    // team colour if it is first in the list, else the highlight colour.
    L.Background = Car->ClassColor;
    if (Listed(X.TeamCars, Car->Number)) L.Background = FirstListed(X.TeamCars, Car->Number) ? X.TeamCarColor : X.HighlightColor;
    LeftText();
  } else {
    // The name is reported for the picture, yet the text stays in the look as well.
    if (Title == "Engine" && !Text.empty()) Out.EnginePicture = Text;
    ContrastStep(L);
    L.Alignment = TScoreboardAlign::Right;
    L.Indent = 5;
  }
  (void)CarText;
  return Out;
}
