/*
 * Decides how one grid cell looks: whether it is drawn, its colours, font, alignment and the text
 * left to show. ColorizeGridCell runs a TPainter over the cell, which works from copied model
 * facts, either handed in or copied for the cell's row. A data row first gets its shading, team
 * and car colours, then rules chosen by the grid and the column title paint over them, so a later
 * assignment wins. Marks inside the text, such as a leading "*", select colours and are removed
 * before the text is put out.
 */
#include "windows/frame/grids/core/ResultsColouring.h"

#include <cmath>

#include "windows/frame/grids/core/ResultsRows.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/ModelView.h"
#include "model/ViewAccess.h"

namespace {

// The red part stands in the lowest byte and blue in the third, so kOrange is red 255, green 165,
// blue 0.
constexpr TColor kRed = 0x000000FF;
constexpr TColor kLime = 0x0000FF00;
constexpr TColor kYellow = 0x0000FFFF;
constexpr TColor kWhite = 0x00FFFFFF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kSilver = 0x00C0C0C0;
constexpr TColor kAqua = 0x00FFFF00;
constexpr TColor kOrange = 0x0000A5FF;

// substr stops at the end of the text, so a text shorter than the marker just compares unequal.
bool Begins(std::string_view Text, std::string_view Marker) { return Text.substr(0, Marker.size()) == Marker; }
bool Has(std::string_view Text, std::string_view Marker) { return Text.find(Marker) != std::string_view::npos; }
void RemoveFirst(std::string& Text, std::string_view Marker) {
  const size_t P = Text.find(Marker);
  if (P != std::string::npos) Text.erase(P, Marker.size());
}
void RemoveAll(std::string& Text, char C) { std::erase(Text, C); }
std::string WithoutFirst(std::string_view Text, std::string_view Marker) {
  std::string T(Text);
  RemoveFirst(T, Marker);
  return T;
}

// A decimal text as the grid shows it (the locale's separator or "."); 0
// when it is no number.
double DecimalOf(std::string_view Text) {
  const std::string T = Trim(Text);
  double V = 0;
  if (TryStrToFloat(T, V, LocaleDecimalSeparator()) || TryStrToFloat(T, V, '.')) return V;
  return 0;
}

// The section lists of a lap record, s checked.
const TSectionTimes* SectionAt(const TLapTimes& Lap, int32_t S) {
  if (S < 0 || size_t(S) >= Lap.Sections.size()) return nullptr;
  return &Lap.Sections[size_t(S)];
}

// The reference record of the heat map's share: the leader's (or, with
// other classes excluded, the class leader's) best lap or optimal lap.
std::optional<double> HeatShare(const TModelView& M, const TCompetitorInfo* ViewCar, const TCompetitorInfo& Own,
                                int32_t Sec, bool BestSectors, const TGridPaintSettings& S) {
  auto Lap = [BestSectors](const TCompetitorInfo& C) -> const TLapTimes& {
    return BestSectors ? C.BestSectors : C.BestLap;
  };
  const TArrayOfScoreboard& Order = M.PositionOrder();
  // An hour in the session's time units, TimeFactor being units per millisecond: a factor of 10
  // gives 36,000,000. A leader's time this long or longer is no usable reference.
  const double Hour = double(TimeFactorOrOne(M.LiveSession().TimeFactor)) * 3600000.0;
  // The leader is read from entry 1, so an order with fewer than two entries has none.
  if (Order.size() < 2) return std::nullopt;
  const TCompetitorInfo* Leader = M.LiveCar(Order[1].CompetitorIndex);
  if (!Leader) return std::nullopt;
  const TSectionTimes* LeaderTime = SectionAt(Lap(*Leader), Sec);
  if (!LeaderTime || LeaderTime->SectionTime <= 0 || LeaderTime->SectionTime >= Hour) return std::nullopt;
  double Ref = LeaderTime->SectionTime;
  const ArrayOfLeaders& Classes = M.ClassList();
  // The class leader's time replaces the reference only if it is there and at least 1; otherwise
  // the overall leader's stays in use.
  if (S.ExcludeOtherClasses && ViewCar && ViewCar->ClassIndex >= 0 && size_t(ViewCar->ClassIndex) < Classes.size()) {
    if (const TCompetitorInfo* ClassLeader = M.LiveCar(Classes[size_t(ViewCar->ClassIndex)].LeaderIndex)) {
      const TSectionTimes* T = SectionAt(Lap(*ClassLeader), Sec);
      if (T && T->SectionTime >= 1) Ref = T->SectionTime;
    }
  }
  // A car without a time of its own in the section gets no heat colour.
  const TSectionTimes* Mine = SectionAt(Lap(Own), Sec);
  if (!Mine || Mine->SectionTime <= 0) return std::nullopt;
  const double Factor = TimeFactorOrOne(M.LiveSession().TimeFactor) * 1000.0;
  const double RefSeconds = Ref / Factor, OwnSeconds = Mine->SectionTime / Factor;
  // Percent of the reference, negative for a slower car: 20.5 s against 20.0 s gives -2.5. The
  // divisor cannot be zero, since a reference of 0 or less was turned away above.
  return (RefSeconds - OwnSeconds) / RefSeconds * 100.0;
}

// State for painting a single cell. It holds references to the input and settings, and F may point
// at its own OwnFacts, so it must neither outlive those arguments nor be copied.
class TPainter {
 public:
  TPainter(const TGridCellInput& In, const TGridPaintSettings& S) : In(In), S(S) {
    if (In.Facts) {
      F = In.Facts;
    } else {
      // Without facts from the caller the model is read now, for this row alone; the rest of the
      // painter then looks at the copy.
      OwnFacts = CopyGridPaintFacts(ModelViewUnderLock(), *In.Cells, S, In.Row);
      F = &OwnFacts;
    }
  }

  TGridCellStyle Run() {
    // A rectangle larger than its row or column, or with a negative edge, is not painted.
    const int32_t W = In.Right - In.Left, H = In.Bottom - In.Top;
    if (In.RowHeight < H || In.Cells->ColWidth(In.Col) < W || In.Left < 0 || In.Top < 0 || In.Right < 0 ||
        In.Bottom < 0)
      return NoDraw();
    // The shift never reaches past the grid's left edge: a cell at 2 moves by 2, one at 80 by 4.
    if (In.DefaultDrawing) Out.LeftShift = std::min(4, In.Left);
    Out.TextColor = S.GridFontColor;
    if (In.Row == 0) return TitleRow();
    // A data row starting at the very top would lie where the titles are; row 0 itself has already
    // returned.
    if (In.Top == 0) return NoDraw();
    DataRowStart();
    if (In.Grid == TPaintGrid::Results) return ResultsRow();
    // Adds backgrounds for its rows and then falls through to the ending it shares with the
    // sections grid.
    if (In.Grid == TPaintGrid::FastestSplits) FastestSplitsRow();
    return SectionsRowEnd();
  }

 private:
  TGridCellStyle NoDraw() {
    Out.Draw = false;
    return Out;
  }
  void Contrast() { Out.TextColor = ContrastColor(Out.Background, Out.TextColor); }
  // The contrast is worked out from the final background, so this must come after the colour
  // rules. Callers that pass false keep the text colour they picked themselves.
  TGridCellStyle Output(TCellTextAlign Align, bool WithContrast = true) {
    if (WithContrast) Contrast();
    Out.Align = Align;
    Out.Text = Text;
    return Out;
  }
  std::string Title(int32_t Col) const { return In.Cells->Cell(Col, 0); }

  TGridCellStyle TitleRow() {
    std::string T = WithoutFirst(In.Cells->Cell(In.Col, 0), "*");
    // The section is looked up after the "*" is gone, as the mark would keep the name from
    // matching.
    const int32_t Sec = F->FindSection(T);
    if (Sec >= 0 && S.UseAlternateSectionNames && size_t(Sec) < F->SectionAliases.size())
      T = F->SectionAliases[size_t(Sec)];
    Out.Background = S.TitleColor;
    Out.WidenToTitle = In.Grid != TPaintGrid::Results;
    Text = T;
    return Output(TCellTextAlign::Center);
  }

  // Repeated by several columns after they set the class colour, which would otherwise hide the
  // team colour. A car outside the list changes nothing.
  void TeamTest() {
    const int32_t Place = TeamListPlace(S.TeamCars, Number);
    if (Place == 1) {
      Out.Background = S.TeamCarColor;
      TeamFont();
    } else if (Place == 2) {
      Out.Background = S.HighlightColor;
    }
  }
  void TeamFont() {
    Out.FontGrow = S.TeamGrowFont;
    Out.Bold = Out.Bold || S.TeamBoldFont;
  }
  bool OwnColour() const { return Car && Car->CarColor != DefaultCarColor; }
  // Callers must have checked Car first.
  TColor ClassColour() const { return Car->ClassColor; }

  void DataRowStart() {
    Text = In.Cells->Cell(In.Col, In.Row);
    ColTitle = Title(In.Col);
    const int32_t Shade = std::max(1, S.RowsToShade);
    // Shading alternates in blocks: with RowsToShade 2, rows 1 and 2 are plain, 3 and 4 shaded, 5
    // and 6 plain. The lower limit of 1 above prevents a division by zero.
    Out.Background = S.ShadeRows && ((In.Row - 1) / Shade) % 2 == 1 ? S.ShadedColor : S.GridColor;
    Number = CarNumberOfCell(In.Cells->Cell(NumberColumn(*In.Cells), In.Row));
    TeamTest();
    if (!Number.empty()) {
      const auto Found = F->Cars.find(Number);
      if (Found != F->Cars.end()) Car = &Found->second;
    }
    // Comes after TeamTest, so with this setting a car's own colour covers the team colour.
    if (S.CarColorRows && OwnColour()) Out.Background = Car->CarColor;
  }

  // ---- The results grid --------------------------------------------------

  int64_t Now() const { return int64_t(F->NowUnits); }

  // Branches that return choose their own alignment and keep any "*" still in the text; the others
  // end in Final, which strips the stars and aligns right. An empty FuelUsed cell also goes that
  // way.
  TGridCellStyle ResultsRow() {
    IndyOvalQualifying();
    const std::string& T = ColTitle;
    if (T == "Tire") return Tire();
    if (T == "P" || T == "PR" || T == "CK" || T == "P2P" || T == "MKR") return PositionMarks();
    if (T == "Name") return Name();
    if (T == "Outing Laps" || T == "Team" || T == "Make") return Output(TCellTextAlign::Left);
    if (T == "FuelUsed" && !Text.empty()) return FuelUsed();
    if (T == "Nr") {
      NumberCell();
    } else if (T == "CLASS" || T == "PIC" || T == "PIC+") {
      if (Car) Out.Background = ClassColour();
      if (Car && TeamListPlace(S.TeamCars, Number) == 1) TeamFont();
      return Output(TCellTextAlign::Center);
    } else if (T == "Status") {
      if (Text == "In Pit") {
        Out.Background = kRed;
        Out.TextColor = kWhite;
      } else if (Text != "Active") {
        Out.TextColor = kSilver;
      }
      return Output(TCellTextAlign::Right);
    } else if (T == "ThisPit") {
      if (!Text.empty() && !Has(Text, ".")) {
        Out.Background = kRed;
        Out.TextColor = kWhite;
      }
      return Output(TCellTextAlign::Right);
    } else if (T == "LST") {
      if (!Text.empty()) {
        // The brackets are removed from a copy for the comparison, so "(12.5)" is compared as 12.5
        // but still shown with its brackets.
        std::string V = Text;
        RemoveAll(V, '(');
        RemoveAll(V, ')');
        const double Value = DecimalOf(V);
        if (Value >= F->AlertThreshold)
          Out.Background = S.AlertColor;
        else if (Value >= F->WarningThreshold)
          Out.Background = S.WarnColor;
      }
      return Output(TCellTextAlign::Right);
    } else if (T == "Pace" || T == "Diff" || T == "CLSDiff") {
      if (Begins(Text, "*")) Out.Background = S.LappedCarColor;
    } else if (T == "LTR") {
      // The double star has to be tested first, since it also begins with a single one.
      if (Begins(Text, "**"))
        Out.Background = kRed;
      else if (Begins(Text, "*"))
        Out.Background = S.LappedCarColor;
      if (Has(Text, "P")) {
        RemoveAll(Text, 'P');
        Out.TextColor = S.PitColor;
        Out.Italic = true;
      }
    } else if (T == "Imp") {
      Improvement();
    } else if (T == "P+" || T == "LP+") {
      if (Begins(Text, "*")) {
        Out.Background = kLime;
      } else if (Begins(Text, "-")) {
        Out.Background = kRed;
        RemoveAll(Text, '-');
      }
    } else if (S.HeatMap && (Begins(T, "BL_") || Begins(T, "BLD_"))) {
      // The prefix is cut off to get the section name, so "BLD_S1" is looked up as "S1". With the
      // heat map off these titles go on to the tests below.
      HeatMapCell(WithoutFirst(WithoutFirst(T, "BLD_"), "BL_"), false);
    } else if (S.HeatMap && (Begins(T, "BS_") || Begins(T, "BSD_"))) {
      HeatMapCell(WithoutFirst(WithoutFirst(T, "BSD_"), "BS_"), true);
    } else if (T == "Proj." || T == "Proj.*") {
      if (Begins(Text, "**"))
        Out.Background = S.SessionBestColor;
      else if (Begins(Text, "*"))
        Out.Background = S.PersonalBestColor;
    } else if (T == "ElapsedTime") {
      Overdue();
    } else if (F->FindSection(T) >= 0) {
      SectionCell();
    }
    return Final();
  }

  // Runs before the column rules, so the lime stays only in columns that set no background of
  // their own.
  void IndyOvalQualifying() {
    if (!F->IndyOvalQualifying || !Car) return;
    const int32_t QStatus = FindColumn(*In.Cells, "QStatus");
    if (QStatus >= 0 && In.Cells->Cell(QStatus, In.Row) == "Qualifying") Out.Background = kLime;
    if (Car->Status == "Active") Out.Background = kLime;
  }

  // The first letter alone decides, and an empty cell keeps the row's background. Contrast is off
  // because each case sets a matching pair of colours.
  TGridCellStyle Tire() {
    if (!Text.empty()) {
      switch (Text[0]) {
        case 'A':
          Out.Background = S.AlternateTireColor;
          Out.TextColor = kWhite;
          break;
        case 'P':
          Out.Background = kBlack;
          Out.TextColor = kWhite;
          break;
        case 'W':
          Out.Background = kSilver;
          Out.TextColor = kBlack;
          break;
        default:
          Out.Background = kWhite;
          Out.TextColor = kBlack;
      }
    }
    return Output(TCellTextAlign::Center, false);
  }

  // Each test sees the text left by the one before, so marks can be stacked in this order: "-+5"
  // turns red, then yellow, and shows "5".
  TGridCellStyle PositionMarks() {
    if (Begins(Text, "-")) {
      Text.erase(0, 1);
      Out.Background = kRed;
    }
    if (Begins(Text, "+")) {
      Text.erase(0, 1);
      Out.Background = kYellow;
    }
    if (Begins(Text, "*")) {
      Text.erase(0, 1);
      Out.Background = kLime;
    }
    return Output(TCellTextAlign::Center);
  }

  bool RecentlyCrossed() const {
    if (!Car) return false;
    const double NowUnits = double(Now());
    // Until the clock has passed HoldTime nothing is marked, which keeps cars plain at the start
    // of a session.
    if (!(S.HoldTime < NowUnits)) return false;
    const double Rounded = double(RoundHalfEven(NowUnits));
    const double Crossed = double(Car->ElapsedTime);
    if (S.HoldTime > 1) return Crossed + S.HoldTime > Rounded;
    // Below 1, HoldTime is a share of a lap, and the longer of the default lap and the car's own
    // lap decides. With 0.1, laps of 80000 and 60000 and a crossing at 100000, the mark lasts
    // until the clock reaches 108000.
    if (S.HoldTime < 1)
      return Crossed + double(F->DefaultLapTime) * S.HoldTime > Rounded ||
             Crossed + double(Car->LapTime) * S.HoldTime > Rounded;
    return false;
  }

  TGridCellStyle Name() {
    if (Car) Out.Background = ClassColour();
    TeamTest();
    // The grid's text and background colours change places, over both class and team colour.
    if (RecentlyCrossed()) {
      Out.Background = S.GridFontColor;
      Out.TextColor = S.GridColor;
    }
    return Output(TCellTextAlign::Left);
  }

  TGridCellStyle FuelUsed() {
    const double Used = DecimalOf(Text);
    // A car with a live record uses its own capacity, any other the one in the settings.
    const double Capacity = Car && Car->Live ? Car->FuelCapacity : S.FuelCapacity;
    Out.TextColor = kBlack;
    // The limits are strict and tested from the top: of a capacity of 100, 98 is red, 96 orange,
    // 91 yellow and exactly 90 still white.
    if (Used > 0.975 * Capacity) {
      Out.Background = kRed;
      Out.TextColor = kWhite;
    } else if (Used > 0.95 * Capacity) {
      Out.Background = kOrange;
    } else if (Used > 0.9 * Capacity) {
      Out.Background = kYellow;
    } else {
      Out.Background = kWhite;
    }
    return Output(TCellTextAlign::Left, false);
  }

  // The class colour, the team colour and the car's own colour are laid on in that order, then the
  // letters at the front of the text override them. The letters are stripped in the order C, K, Y,
  // R.
  void NumberCell() {
    if (Car) {
      Out.Background = ClassColour();
      TeamTest();
      if (OwnColour()) {
        Out.Background = Car->CarColor;
        Out.TextColor = Car->PenColor;
      }
    }
    if (Begins(Text, "C")) {
      Text.erase(0, 1);
      Out.Background = kBlack;
      Out.TextColor = kAqua;
    }
    if (Begins(Text, "K")) {
      Text.erase(0, 1);
      // On a black cell the pair is reversed so that the mark still shows: "K12" is white on
      // black, while "CK12" has just turned black and becomes black on white.
      if (Out.Background == kBlack) {
        Out.Background = kWhite;
        Out.TextColor = kBlack;
      } else {
        Out.Background = kBlack;
        Out.TextColor = kWhite;
      }
    }
    if (Begins(Text, "Y")) {
      Text.erase(0, 1);
      Out.Background = kYellow;
    }
    if (Begins(Text, "R")) {
      Text.erase(0, 1);
      Out.Background = kRed;
      Out.TextColor = kWhite;
    }
  }

  // A text that is no whole number gets no colour.
  void Improvement() {
    int32_t Value = 0;
    if (!TryStrToInt(Trim(Text), Value) || Value <= 0 || ImprovementList.empty()) return;
    const size_t N = ImprovementList.size();
    // The list is read as ascending. With six entries, the last one is the limit for lime and the
    // third for yellow; with fewer than four, the first entry is the limit for yellow.
    if (Value >= ImprovementList[N - 1])
      Out.Background = kLime;
    else if (Value >= ImprovementList[N >= 4 ? N - 4 : 0])
      Out.Background = kYellow;
  }

  void HeatMapCell(const std::string& SectionName, bool BestSectors) {
    // A text with "<" keeps its background, and a starred best time takes the best colour instead
    // of a heat colour.
    if (Has(Text, "<")) return;
    if (Begins(Text, "*")) {
      Out.Background = Begins(Text, "**") ? S.SessionBestColor : S.PersonalBestColor;
      return;
    }
    HeatColour(F->FindSection(SectionName), BestSectors);
  }

  void HeatColour(int32_t Sec, bool BestSectors) {
    if (Sec < 0 || !F->HeatReference || Trim(Text).empty() || !Car) return;
    const auto& Shares = BestSectors ? Car->HeatBestSectors : Car->HeatBestLap;
    if (size_t(Sec) >= Shares.size() || !Shares[size_t(Sec)]) return;
    // HeatMapRow answers 0 for an empty table, so indexing without this test would read past its
    // end.
    if (F->HeatMap.empty()) return;
    Out.Background = F->HeatMap[HeatMapRow(F->HeatMap, *Shares[size_t(Sec)])].Color;
  }

  // Compares the time since the last crossing with the last lap. For a lap of 60000, more than
  // 60000 is yellow, more than 90000 orange and more than 120000 red.
  void Overdue() {
    if (!Car || Car->Status != "Active" || Car->LapTime <= 0) return;
    const double Since = double(Now() - Car->ElapsedTime), L = double(Car->LapTime);
    if (Since > 2 * L)
      Out.Background = kRed;
    else if (Since > 1.5 * L)
      Out.Background = kOrange;
    else if (Since > L)
      Out.Background = kYellow;
  }

  void SectionCell() {
    // A flag letter takes the background, so a best time moves to the text colour. "*Y21.5"
    // becomes a yellow cell with the personal best colour offered as text colour, and Final leaves
    // "21.5".
    if (Has(Text, "Y")) {
      Out.Background = kYellow;
      if (Begins(Text, "**"))
        Out.TextColor = S.SessionBestColor;
      else if (Begins(Text, "*"))
        Out.TextColor = S.PersonalBestColor;
      RemoveFirst(Text, "Y");
    } else if (Has(Text, "R")) {
      Out.Background = kRed;
      if (Begins(Text, "**"))
        Out.TextColor = kYellow;
      else if (Begins(Text, "*"))
        Out.TextColor = kLime;
      RemoveFirst(Text, "R");
    } else if (Begins(Text, "**")) {
      Out.Background = S.SessionBestColor;
    } else if (Begins(Text, "*")) {
      Out.Background = S.PersonalBestColor;
    }
    // These letters choose no colour here; the first of each is just taken out of the shown text.
    for (const char* L : {"G", "K", "C", "U"}) RemoveFirst(Text, L);
  }

  TGridCellStyle Final() {
    RemoveAll(Text, '*');
    return Output(TCellTextAlign::Right);
  }

  // ---- The live sections and fastest splits grids ------------------------

  void DeltaColour(const TSectionTimes& T) {
    switch (T.SectionRank) {
      case 0:
        return;
      case 1:
        Out.Background = S.DeltaR1Color;
        return;
      case 2:
        Out.Background = S.DeltaR2Color;
        return;
      case 3:
        Out.Background = S.DeltaR3Color;
        return;
      default:
        if (T.SectionTime > 0)
          Out.Background = S.DeltaRColor;
        else if (T.SectionTime < 0)
          Out.Background = S.DeltaGColor;
    }
  }

  // The rows of this grid have fixed roles, so the row number picks the rule. In rows 2 and 5 the
  // team colour is set first and a section's delta colour may replace it.
  void FastestSplitsRow() {
    const int32_t Sec = F->FindSection(WithoutFirst(ColTitle, "*"));
    auto Entry = [Sec](const TLapTimes& L) -> const TSectionTimes* {
      const TSectionTimes* T = SectionAt(L, Sec);
      // A time of zero counts as no entry, which lets the caller fall back to another list.
      return T && T->SectionTime != 0 ? T : nullptr;
    };
    switch (In.Row) {
      case 1:
        if (S.VsBestSplits) Out.Background = S.SessionBestColor;
        return;
      case 2:
      case 3: {
        if (In.Row == 2) Out.Background = S.TeamCarColor;
        if (Sec < 0) return;
        // The class delta is preferred when the setting asks for it; a section it lacks is taken
        // from the plain delta.
        const TSectionTimes* T = S.VsSessionOptimal ? Entry(F->TeamBestSectorsClassDelta) : nullptr;
        if (!T) T = Entry(F->TeamBestSectorsDelta);
        if (T) DeltaColour(*T);
        return;
      }
      case 4:
        if (S.VsBestLap || S.VsP1Lap) Out.Background = S.SessionBestColor;
        return;
      case 5:
      case 6: {
        if (In.Row == 5) Out.Background = S.TeamCarColor;
        if (Sec < 0) return;
        if (const TSectionTimes* T = Entry(F->TeamBestLapDelta)) {
          Out.TextColor = kWhite;
          DeltaColour(*T);
        }
        return;
      }
      case 7: {
        // The title comes from the live sections grid when there is one, as the same column there
        // tells which values this row holds.
        const std::string T = In.LiveSections ? In.LiveSections->Cell(In.Col, 0) : ColTitle;
        if (T == "Time" || T == "Proj." || T == "Proj.*" || T == "FastTime" || T == "LapSpeed" || T == "FastSpeed")
          return;
        // The sign that earns lime depends on the title: one with "*" or starting with "T" needs a
        // text without "-", any other needs a "-". "Time" starts with "T" too, so it has to leave
        // above.
        if (Has(T, "*") || Begins(T, "T")) {
          if (!Text.empty() && !Has(Text, "-")) Out.Background = kLime;
        } else if (Has(Text, "-")) {
          Out.Background = kLime;
        }
        return;
      }
      default:
        return;
    }
  }

  // The team colour laid on here also covers what FastestSplitsRow chose, when the row's number is
  // in the team list. In the "Nr" column the car's own colour comes last and wins.
  TGridCellStyle SectionsRowEnd() {
    if (Car && (ColTitle == "Nr" || ColTitle == "Name" || ColTitle == "P")) Out.Background = ClassColour();
    TeamTest();
    if (ColTitle == "Nr" && Car) {
      Out.Background = ClassColour();
      TeamTest();
      if (OwnColour()) {
        Out.Background = Car->CarColor;
        Out.TextColor = Car->PenColor;
      }
    }
    Out.RightBorder = S.GridBorders;
    return Output(Has(ColTitle, ".") ? TCellTextAlign::Right : TCellTextAlign::Center);
  }

  const TGridCellInput& In;
  const TGridPaintSettings& S;
  TGridCellStyle Out;
  std::string Text;
  std::string ColTitle;
  std::string Number;
  TGridPaintFacts OwnFacts;
  const TGridPaintFacts* F = nullptr;
  // Points into the Cars map of F; null when the row has no number or the facts hold no such car.
  const TPaintCar* Car = nullptr;
};

}  // namespace

// A failure costs one cell: the exception ends here, the cell is returned as not drawn, and Error,
// if given, names the grid, cell and rectangle. Without a failure Error is left untouched.
TGridCellStyle ColorizeGridCell(const TGridCellInput& In, const TGridPaintSettings& S, std::string_view GridName,
                                std::string* Error) {
  if (!In.Cells) {
    TGridCellStyle None;
    None.Draw = false;
    return None;
  }
  try {
    return TPainter(In, S).Run();
  } catch (const std::exception&) {
    if (Error)
      *Error = "DrawCell error: " + std::string(GridName) + " [" + std::to_string(In.Col) + "," +
               std::to_string(In.Row) + " RECT(" + std::to_string(In.Left) + "," + std::to_string(In.Top) + "," +
               std::to_string(In.Right) + "," + std::to_string(In.Bottom) + ")";
    TGridCellStyle None;
    None.Draw = false;
    return None;
  }
}

// Gives the key of TGridPaintFacts::Cars. CopyGridPaintFacts stores cars under it and the painter
// looks them up with it, so both must keep using this function. "CK12" gives "12".
std::string CarNumberOfCell(std::string_view Text) {
  std::string T(Text);
  RemoveFirst(T, "K");
  RemoveFirst(T, "C");
  return Trim(T);
}

// Compares without regard to case and returns the first match, or -1.
int32_t FindColumn(const IGridCells& Cells, std::string_view Title) {
  for (int C = 0; C < Cells.ColCount(); ++C)
    if (SameText(Cells.Cell(C, 0), Title)) return C;
  return -1;
}

int32_t NumberColumn(const IGridCells& Cells) {
  const int32_t C = FindColumn(Cells, "Nr");
  return C >= 0 ? C : 2;
}

int32_t TeamListPlace(std::string_view TeamCars, std::string_view Number) {
  if (TeamCars.empty()) return 0;
  // Commas on both sides make whole entries match: in "24,1,12" the number "24" gives 1, "12"
  // gives 2 and "2" gives 0. A space after a comma would prevent a match.
  const std::string List = "," + std::string(TeamCars) + ",";
  const size_t P = List.find("," + std::string(Number) + ",");
  if (P == std::string::npos) return 0;
  return P == 0 ? 1 : 2;
}

size_t HeatMapRow(const ArrayOfHeatMap& Rows, double Percent) {
  size_t I = 0;
  while (I + 1 < Rows.size() && Percent > Rows[I + 1].Threshold) ++I;
  return I;
}

// Names go first, without regard to case, across the whole list, so a section's name beats the
// same text used as another's alias. Aliases must match exactly.
int32_t TGridPaintFacts::FindSection(std::string_view Name) const {
  const std::string Key = UpperCase(Name);
  for (size_t I = 0; I < SectionNames.size(); ++I)
    if (UpperCase(SectionNames[I]) == Key) return int32_t(I);
  for (size_t I = 0; I < SectionAliases.size(); ++I)
    if (SectionAliases[I] == Name) return int32_t(I);
  return -1;
}

TGridPaintFacts CopyGridPaintFacts(const TModelView& M, const IGridCells& Cells, const TGridPaintSettings& S,
                                   int32_t Row) {
  TGridPaintFacts F;
  const TSessionInfo& View = M.ViewSession();
  // Seconds become the session's units, the scale of the cars' ElapsedTime: 12.5 s with a factor
  // of 10 is 125000.
  F.NowUnits = View.ElapsedSeconds * 1000.0 * TimeFactorOrOne(View.TimeFactor);
  F.DefaultLapTime = M.DefaultLap().LapTime;
  F.AlertThreshold = M.LiveSession().AlertThreshold;
  F.WarningThreshold = M.LiveSession().WarningThreshold;
  F.IndyOvalQualifying =
      !View.SessionCode.empty() && View.Series == "INDY" && M.Track().OvalTrack && View.RunType == "Q";
  for (const TSectionData& Sec : M.Track().SectionList) {
    F.SectionNames.push_back(Sec.Name);
    F.SectionAliases.push_back(Sec.Alias);
  }
  const TCompetitorInfo& Team = M.TeamCar();
  F.TeamBestSectorsClassDelta = Team.BestSectorsClassDelta;
  F.TeamBestSectorsDelta = Team.BestSectorsDelta;
  F.TeamBestLapDelta = Team.BestLapDelta;
  F.HeatMap = HeatMap;
  // The same condition HeatShare sets for its leader; without one no heat colour is given.
  F.HeatReference = M.PositionOrder().size() >= 2 && M.LiveCar(M.PositionOrder()[1].CompetitorIndex);
  const int32_t NrCol = NumberColumn(Cells);
  // A row from 1 up copies that row's car, row 0 copies none because the range is empty, and a
  // negative row copies the cars of all data rows.
  const int32_t First = Row >= 1 ? Row : 1, Last = Row >= 1 ? Row : Row == 0 ? 0 : Cells.RowCount() - 1;
  for (int32_t R = First; R <= Last && R < Cells.RowCount(); ++R) {
    const std::string Number = CarNumberOfCell(Cells.Cell(NrCol, R));
    // A number that appears in several rows is copied once.
    if (Number.empty() || F.Cars.count(Number)) continue;
    const int32_t Index = M.FindLiveCar(Number);
    const TCompetitorInfo* Car = M.ViewCar(Index);
    if (!Car) continue;
    TPaintCar& P = F.Cars[Number];
    P.ClassColor = GetClassColor(Car->ClassName);
    P.CarColor = Car->CarColor;
    P.PenColor = Car->PenColor;
    P.Status = Car->Status;
    P.ElapsedTime = Car->ElapsedTime;
    P.LapTime = Car->LapTime;
    if (const TCompetitorInfo* Live = M.LiveCar(Index)) {
      P.Live = true;
      P.FuelCapacity = Live->FuelCapacity;
      // The shares are worked out now so that painting needs no model. Their length follows
      // SectionNames, and with the heat map off the lists stay empty, which HeatColour takes as no
      // colour.
      if (S.HeatMap) {
        const size_t N = F.SectionNames.size();
        P.HeatBestLap.resize(N);
        P.HeatBestSectors.resize(N);
        for (size_t J = 0; J < N; ++J) {
          P.HeatBestLap[J] = HeatShare(M, Car, *Live, int32_t(J), false, S);
          P.HeatBestSectors[J] = HeatShare(M, Car, *Live, int32_t(J), true, S);
        }
      }
    }
  }
  return F;
}
