// The look of one live sections cell, from its markers, its column and the
// row's car.

#include <algorithm>

#include "windows/livesections/core/LiveSections.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"

namespace {

// Turns a cell's raw text and its row's car into a background, text colour, alignment and cleaned
// text. Colours are laid on in layers, from grid and shading through team, class and car to the
// markers in the text, and a later layer replaces an earlier one, so the order of the steps
// decides what shows. The refresh copies the car and session facts into the grid; given those, the
// painter leaves the live records alone, otherwise it reads them itself.
constexpr TColor clBlack = 0x00000000;
constexpr TColor clWhite = 0x00FFFFFF;
// The low byte is red, then green, then blue: full red and green make 0x0000FFFF yellow.
constexpr TColor clYellow = 0x0000FFFF;
constexpr TColor clRed = 0x000000FF;
constexpr TColor kLeaderColor = 0x00E6E0B0;

bool StartsWith(std::string_view T, std::string_view P) { return T.substr(0, P.size()) == P; }

// Call it after the background is chosen, as the text colour is worked out against it.
void Contrast(TGridCellStyle& S) { S.TextColor = ContrastColor(S.Background, S.TextColor); }

// The team car's pit window closes: it has green-flag stops to make and at
// most one lap left before the next.
bool TeamPitWindowCloses(const TCompetitorInfo& Team, bool Race) {
  // GreenFlagStops is compared with lap numbers here. With 30, a last stop on lap 10 and 29 laps
  // done, 30 - 29 is 1 and the result is true; at 28 laps the difference is 2 and it is false.
  return Team.Status == "Active" && Race && Team.GreenFlagStops > 0 && Team.GreenFlagStops > Team.LastPitLap &&
         Team.GreenFlagStops - Team.Laps < 2;
}

TLiveRowLook RowLookOf(const TCompetitorInfo* Car) {
  TLiveRowLook L;
  if (!Car) return L;
  L.Car = true;
  L.ClassColor = GetClassColor(Car->ClassName);
  L.CarColor = Car->CarColor;
  L.PenColor = Car->PenColor;
  return L;
}

}  // namespace

void CopyLivePaintFacts(const TModelView& M, TLiveGrid& Grid) {
  TLivePaintFacts& F = Grid.Looks;
  F.Race = M.LiveSession().RunType == "R";
  F.TeamPitWindow = TeamPitWindowCloses(M.TeamCar(), F.Race);
  // Sized like RowCars so that both share the row index; rows without a number keep the default
  // look, with Car false.
  F.Rows.assign(Grid.RowCars.size(), {});
  for (size_t R = 1; R < Grid.RowCars.size(); ++R) {
    const std::string& Number = Grid.RowCars[R];
    if (!Number.empty()) F.Rows[R] = RowLookOf(M.LiveCar(M.FindLiveCar(Number)));
  }
}

TGridCellStyle PaintLiveSectionsCell(const TLivePaintInput& In, const TGridPaintSettings& P) {
  TGridCellStyle S;
  S.Background = P.GridColor;
  S.TextColor = P.GridFontColor;
  if (!In.InView || !In.Cells) {
    S.Draw = false;
    return S;
  }
  const std::string OwnTitle = In.Title ? std::string() : In.Cells->Cell(In.Col, 0);
  // OwnTitle is a separate variable because Title is a reference and needs a string that lives as
  // long as the function.
  const std::string& Title = In.Title ? *In.Title : OwnTitle;
  std::string Text(In.Text);
  if (In.Row == 0) {
    if (In.Cells->ColWidth(In.Col) <= 0) {
      S.Draw = false;
      return S;
    }
    S.Background = P.TitleColor;
    Contrast(S);
    S.Align = TCellTextAlign::Center;
    S.Text = Text;
    return S;
  }
  // At least 1, as it is a divisor. With 3, rows 1 to 3 stay plain, rows 4 to 6 are shaded, and so
  // on.
  const int32_t Shade = std::max(1, P.RowsToShade);
  if (P.ShadeRows && ((In.Row - 1) / Shade) % 2 == 1) S.Background = P.ShadedColor;
  const int32_t Place = In.TeamPlace >= 0 ? In.TeamPlace : TeamListPlace(P.TeamCars, In.CarNumber);
  const auto TeamColours = [&] {
    if (Place == 1) {
      S.Background = P.TeamCarColor;
      S.FontGrow = P.TeamGrowFont;
      S.Bold = P.TeamBoldFont;
    } else if (Place == 2) {
      S.Background = P.HighlightColor;
    }
  };
  TeamColours();
  const bool Race = In.Facts ? In.Facts->Race : LiveSession.RunType == "R";
  // The team car flashes while its pit window closes: every other tick.
  const bool PitWindow = In.Facts ? In.Facts->TeamPitWindow : TeamPitWindowCloses(TeamCarInfo, Race);
  if (Place == 1 && PitWindow && In.FlashOn) S.Background = In.FlashColor;
  // The row's car: as the refresh copied it, or read from the live list.
  TLiveRowLook Own;
  if (In.Facts) {
    if (In.Row >= 0 && size_t(In.Row) < In.Facts->Rows.size()) Own = In.Facts->Rows[size_t(In.Row)];
  } else {
    // -1 is a finished lookup that found no car and is not repeated; only a value below it starts
    // the search.
    const int32_t Index = In.CarIndex >= -1 ? In.CarIndex : In.CarNumber.empty() ? -1 : FindCompetitor(In.CarNumber);
    Own = RowLookOf(Index >= 0 && size_t(Index) < LiveCompetitors.size() ? &LiveCompetitors[size_t(Index)] : nullptr);
  }
  const TLiveRowLook* Car = Own.Car ? &Own : nullptr;
  if (Car && (Title == "P" || Title == "Nr" || Title == "Name")) S.Background = Car->ClassColor;
  // The class colour has just covered the team's background in the "P", "Nr" and "Name" columns,
  // so the team colours are laid on again.
  TeamColours();
  // A car with the default colour and a pen colour of 0 counts as having no colours of its own.
  // For others this comes after the team colours and replaces them.
  if (P.CarColorRows && Car && !(Car->CarColor == In.DefaultCarColor && Car->PenColor == 0))
    S.Background = Car->CarColor;
  if (P.GridBorders) S.RightBorder = true;
  // A blank cell leaves here with its background, before code that expects text.
  if (Trim(Text).empty()) {
    S.Text.clear();
    return S;
  }
  static constexpr std::string_view kMarked[] = {"Nr",           "Time",        "Proj.",       "Proj.*",
                                                 "\xC2\xB1 FLT", "\xC2\xB1 P1", "\xC2\xB1 P6", "P+"};
  if (std::find(std::begin(kMarked), std::end(kMarked), Title) != std::end(kMarked)) {
    // The minus belongs to the value and stays in the text, while a leading plus is only a marker
    // and is removed.
    if (StartsWith(Text, "-")) {
      S.Background = P.SessionBestColor;
    } else if (StartsWith(Text, "+")) {
      S.Background = P.SessionBestColor;
      Text.erase(0, 1);
    } else if (StartsWith(Text, "*")) {
      // "*12.3+" gets the session best colour and "*12.3" the personal best one; both are shown as
      // "12.3".
      S.Background =
          Text.size() > 1 && Text.find('+', 1) != std::string::npos ? P.SessionBestColor : P.PersonalBestColor;
      const bool Two = StartsWith(Text, "**");
      std::erase(Text, '*');
      std::erase(Text, '+');
      Contrast(S);
      if (Two) S.TextColor = clRed;
    }
    // Tests the original text, since the stars are already gone from Text. A second contrast pass
    // would undo the red set for "**".
    if (!StartsWith(In.Text, "**")) Contrast(S);
  }
  S.Align = TCellTextAlign::Right;
  if (Title == "Nr") {
    if (Car && Car->CarColor != In.DefaultCarColor) {
      S.Background = Car->CarColor;
      S.TextColor = Car->PenColor;
    }
    // The last letter outranks the car's own colours and is not shown: "12C" is drawn as "12",
    // white on black.
    const char Last = Text.empty() ? ' ' : Text.back();
    if (Last == 'C' || Last == 'K') {
      Text.pop_back();
      S.Background = clBlack;
      S.TextColor = clWhite;
    } else if (Last == 'Y') {
      Text.pop_back();
      S.Background = clYellow;
    } else if (Last == 'R') {
      Text.pop_back();
      S.Background = clRed;
      S.TextColor = clWhite;
    }
  } else if ((Title == "Gap" && Race) || Title == "Lap") {
    // The leader light blue and lapped cars in their colour, in races.
    if (Title == "Gap") {
      // In a race the gap drops the team, class and car colours laid on so far and starts again
      // from the plain grid colours.
      S.Background = P.GridColor;
      S.TextColor = P.GridFontColor;
    } else {
      S.TextColor = clBlack;
    }
    if (Race && StartsWith(Text, "**"))
      S.Background = kLeaderColor;
    else if (Race && StartsWith(Text, "*"))
      S.Background = P.LappedCarColor;
    // With the markers gone, the general star rules below cannot recolour these cells.
    std::erase(Text, '*');
    std::erase(Text, '+');
  }
  // Flag letter and best markers of every other cell.
  const bool Red = S.TextColor == clRed;
  // Names are left out because a driver's name may itself begin with Y. "Y*12.3" is drawn as
  // "12.3" in red on yellow, and the return keeps the best colours from replacing the yellow.
  if (Title != "Name" && StartsWith(Text, "Y")) {
    S.Background = clYellow;
    S.TextColor = Text.size() > 1 && Text[1] == '*' ? clRed : ContrastColor(clYellow, S.TextColor);
    std::erase(Text, 'Y');
    std::erase(Text, '*');
    S.Text = Text;
    return S;
  }
  if (StartsWith(Text, "**"))
    S.Background = P.SessionBestColor;
  else if (StartsWith(Text, "*"))
    S.Background = P.PersonalBestColor;
  std::erase(Text, '*');
  // Red text chosen for a marker and the black of "Lap" must survive, so neither is adjusted to
  // the background.
  if (!Red && Title != "Lap") Contrast(S);
  if (Title == "Name") S.Align = TCellTextAlign::Left;
  S.Text = Text;
  return S;
}
