/*
 * Fills the pit stop table and works out the stint bars, pit windows and lap markers of the chart
 * beside it. UpdatePitStops takes the feed lock and runs Pass, which fixes the lap scale in
 * DrawBackground, walks the running order, writes a table row per shown car and hands chart
 * elements to Request, where ElementLook turns lap numbers into pixels and colours. The fuel
 * commands work on the live cars instead: they rewrite the fuel used per lap, from which
 * StopRefuelled decides whether a stop counts. Commands that prompt release the lock while the
 * user answers.
 */
#include "windows/pitwall/core/PitWindows.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/PitEstimate.h"
#include "model/PitTimes.h"
#include "model/Settings.h"
#include "model/TeamCars.h"
#include "model/ViewAccess.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/pitwall/core/FuelEconomy.h"

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

// Blue sits in the high byte and red in the low one, so 0x0000FF is red and 0xFFFF00 is aqua.
constexpr TColor kPwBlack = 0x000000;
constexpr TColor kPwWhite = 0xFFFFFF;
constexpr TColor kPwSilver = 0xC0C0C0;
constexpr TColor kPwRed = 0x0000FF;
constexpr TColor kPwGreen = 0x008000;
constexpr TColor kPwAqua = 0xFFFF00;

int32_t PwRound(double V) { return static_cast<int32_t>(RoundHalfEven(V)); }
bool Begins(const std::string& S, char C) { return !S.empty() && S[0] == C; }
bool BeginsGRY(const std::string& S) { return Begins(S, 'G') || Begins(S, 'R') || Begins(S, 'Y'); }

// Looks at the first character alone. Any other text, the empty one included, counts as "P".
std::string TireLetter(const std::string& Text) {
  if (Begins(Text, 'A')) return "A";
  if (Begins(Text, 'W')) return "W";
  return "P";
}

// The tyre text a lap's own record holds (a session taken from a file or
// another desk carries it; the feeds leave it empty).
std::string LapRecordTireText(const TCompetitorInfo& Car, int32_t Lap) {
  if (Lap < 0 || static_cast<size_t>(Lap) >= Car.LapTimes.size()) return {};
  return Car.LapTimes[static_cast<size_t>(Lap)].StopInfo;
}

// The tyre text of the stint covering a lap: the last stint begun at or
// before it, which took the car's tyre type while it ran ("" when none).
std::string StintTireText(const TCompetitorInfo& Car, int32_t Lap) {
  std::string Text;
  // There is no break at the first match: a later stint that also began in time overwrites the
  // text. With stints from laps 1, 20 and 40, lap 25 ends up with the second one's tyre.
  for (const TStint& S : Car.Stints)
    if (S.StartLap <= Lap) Text = S.Tires;
  return Text;
}

// The tyre letter of the stint that ended at a stop on lap L: the text of
// lap L - 1, else that of lap L, from the laps' own records; without one,
// from the stints covering those laps. "" before the first lap.
std::string StopTireLetter(const TCompetitorInfo& Car, int32_t L) {
  if (L < 1) return {};
  std::string Text = LapRecordTireText(Car, L - 1);
  if (Text.empty()) Text = LapRecordTireText(Car, L);
  if (Text.empty()) Text = StintTireText(Car, L - 1);
  if (Text.empty()) Text = StintTireText(Car, L);
  // When all four lookups came back empty, TireLetter still answers "P", so a stop from lap 1 on
  // has a letter.
  return TireLetter(Text);
}

// The position of the number in the team car list: 0 the team car, above 0
// a highlighted car, -1 none.
int TeamPosition(const std::string& List, const std::string& Number) {
  // An empty number has to be refused here, since it would match an empty entry such as the middle
  // one of "5,,7".
  if (Number.empty() || List.empty()) return -1;
  int Pos = 0;
  size_t Start = 0;
  // Entries are compared whole and untrimmed. In "12,7,31" the number "7" fails against "12", then
  // matches at Start 3 and gives 1. After the last entry End is the list's size, so Start passes
  // it and the loop ends.
  while (Start <= List.size()) {
    const size_t End = std::min(List.find(',', Start), List.size());
    if (List.compare(Start, End - Start, Number) == 0) return Pos;
    ++Pos;
    Start = End + 1;
  }
  return -1;
}

// A lap outside the list gives 0, the same as a lap with no fuel used, so a caller that must tell
// them apart checks the range itself, as Pass does with HasLap.
double LapFuel(const TCompetitorInfo& Car, int32_t Lap) {
  return Lap >= 0 && static_cast<size_t>(Lap) < Car.LapTimes.size() ? Car.LapTimes[static_cast<size_t>(Lap)].FuelUsed
                                                                    : 0.0;
}

// The index of the car's driver of that lap, as the driver list would give
// it: an unknown name would be appended, so it gets the next index (the
// list itself is not changed).
int32_t DriverIndex(const TCompetitorInfo& Car, const std::string& Name) {
  for (size_t I = 0; I < Car.Drivers.size(); ++I)
    if (Car.Drivers[I].DisplayName == Name) return static_cast<int32_t>(I);
  return static_cast<int32_t>(Car.Drivers.size());
}

// The pointer goes into LiveCompetitors, so it is good only while FeedBufferLock is held and the
// list keeps its size. Callers look the car up again after a prompt.
TCompetitorInfo* LiveCarByNumber(const std::string& Number) {
  const int32_t I = FindCompetitor(Trim(Number), -1, false);
  return I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size() ? &LiveCompetitors[static_cast<size_t>(I)] : nullptr;
}

// The last stop reached walking back from the car's last stop while Cond
// holds for the current one.
template <class TCond>
size_t WalkBack(const TCompetitorInfo& Car, TCond Cond) {
  // The stop list must not be empty, or size() - 1 wraps round. Index 0 is returned without Cond
  // being tested on it, so a caller that needs a real match has to test the result again.
  size_t K = Car.PitStopList.size() - 1;
  while (K > 0 && Cond(Car.PitStopList[K])) --K;
  return K;
}

std::string IntText(int64_t V) { return std::to_string(V); }

}  // namespace

// ---- Fuel rules -------------------------------------------------------------

bool StopRefuelled(const TCompetitorInfo& Car, const TSectionTimes& Stop) {
  // A refuelled stop shows as a lap whose used fuel is 0. A stop whose lap is below 1 or has no
  // lap record counts as refuelled.
  if (Stop.Lap < 1 || static_cast<size_t>(Stop.Lap) >= Car.LapTimes.size()) return true;
  return Car.LapTimes[static_cast<size_t>(Stop.Lap)].FuelUsed == 0;
}

// Carries the fuel used forward from lap From to the last lap, as if no refuelling took place
// there. A 0 at a stop's lap becomes the previous lap's sum plus one lap, after which
// StopRefuelled no longer accepts that stop.
void RunStintFuel(TCompetitorInfo& Car, int32_t From, double TrackLength) {
  // Starts at lap 1 at the earliest because each lap reads the one before it. Going upwards
  // matters too: each sum builds on the one just written.
  for (size_t J = static_cast<size_t>(std::max(From, 1)); J < Car.LapTimes.size(); ++J) {
    TLapTimes& Lap = Car.LapTimes[J];
    const TLapTimes& Prev = Car.LapTimes[J - 1];
    // The flag of the previous lap picks the economy. With a track length of 2.5 and a green
    // economy of 5 each lap adds 0.5, so 10 becomes 10.5, then 11. A green lap without a green
    // economy falls to the yellow one, and with neither the lap keeps its value.
    if (Prev.TrackStatus == "G" && Car.FuelEconomyGreen > 0)
      Lap.FuelUsed = Prev.FuelUsed + TrackLength / Car.FuelEconomyGreen;
    else if (Car.Laps >= 1 && Car.FuelEconomyYellow > 0)
      Lap.FuelUsed = Prev.FuelUsed + TrackLength / Car.FuelEconomyYellow;
  }
}

// ---- Lap scale --------------------------------------------------------------

namespace {

// The zoomed scale, or false when the zoom does not apply.
bool ZoomScale(const TLapScaleInput& In, TLapScale& S) {
  // Without a known tank range there is nothing to zoom around, so the caller falls back to its
  // unzoomed scale.
  if (!In.Zoom || In.LapsPerTank <= 0) return false;
  // Shows one and a half tanks behind the team car and up to two ahead. With 20 laps per tank and
  // the team on lap 50, F is 20 and L is 90, or the expected last lap if that comes sooner.
  S.F = std::max(0, In.TeamLaps - PwRound(1.5 * In.LapsPerTank));
  S.L = std::max(20, std::min(In.LeaderLap + In.LapsToGo - 1, PwRound(In.TeamLaps + 2 * In.LapsPerTank)));
  return true;
}

int32_t LastLap(const TLapScaleInput& In, int32_t LeaderBound) {
  // Outside a race there is no distance to scale to, so the axis ends two laps after the leader's
  // lap. Every branch keeps at least 20 laps.
  if (!In.Race) return std::max(20, In.LeaderLap + 2);
  // Once the leader bound has reached the scheduled laps, the schedule no longer tells the end, so
  // the laps to go are added to the leader's own laps.
  if (In.SessionLaps <= LeaderBound && In.HasLeader) return std::max(20, In.LapsToGo + In.LeaderLaps);
  return std::max(20, In.SessionLaps);
}

void SetPixels(const TLapScaleInput& In, TLapScale& S) {
  // Twenty pixels of the width are kept free. A chart 820 wide showing 40 laps gives 800 / 40 = 20
  // pixels per lap. An empty lap range gives 0 rather than a division by zero.
  S.u = S.L != S.F ? static_cast<double>(In.ChartWidth - 20) / (S.L - S.F) : 0;
}

}  // namespace

TLapScale ElementLapScale(const TLapScaleInput& In) {
  TLapScale S;
  if (!ZoomScale(In, S)) {
    S.F = 0;
    S.L = LastLap(In, In.LeaderLap);
  }
  // Widens a short range to 20 laps by moving its start back: 90 to 100 becomes 80 to 100. L is at
  // least 20 on both paths, so F does not drop below 0.
  if (S.L - S.F < 20) S.F = S.L - 20;
  SetPixels(In, S);
  return S;
}

TLapScale BackgroundLapScale(const TLapScaleInput& In, int ZeroesWidth) {
  TLapScale S;
  if (!ZoomScale(In, S)) {
    // In a race with neither all stops nor tyre types drawn, the axis starts five laps before the
    // team car's lap. The other cases start at lap 0.
    S.F = (!In.Race || In.DrawAllPitStops || In.DrawTireType) ? 0 : std::max(0, In.TeamLaps - 5);
    S.L = LastLap(In, In.LeaderLap + 1);
  }
  // More than 20 laps get a line every 5 laps. A shorter range is stretched back to 20 laps, or to
  // lap 0, and gets a line for each lap.
  if (S.L - S.F > 20) {
    S.Step = 5;
  } else {
    S.F = std::max(0, S.L - 20);
    S.Step = 1;
  }
  // The pixels per lap must be known before the step is widened. The loop raises the step to the
  // next multiple of 5 until a label fits: at 4 pixels per lap a label 30 wide does not fit in 5
  // laps (20 pixels) but does in 10 (40). From step 1 the first raise gives 5. The test on u ends
  // the loop when the scale is 0, where no step would ever be wide enough.
  SetPixels(In, S);
  while (ZeroesWidth > S.Step * S.u && S.u > 0) S.Step = (S.Step + 5) / 5 * 5;
  return S;
}

// Lap F lies 5 pixels from the left edge. With F = 20 and 20 pixels per lap, lap 25 lands at 105.
int32_t LapX(const TLapScale& S, double Lap) { return PwRound((Lap - S.F) * S.u) + 5; }

// ---- Table cells --------------------------------------------------------------

std::string PitCellCarNumber(const std::string& Text) {
  // Takes out the first 'K' and the first 'C' wherever they stand, so "K12C" becomes "12", the
  // form in which the team list and the car map are searched.
  std::string N = Trim(Text);
  if (const size_t K = N.find('K'); K != std::string::npos) N.erase(K, 1);
  if (const size_t C = N.find('C'); C != std::string::npos) N.erase(C, 1);
  return N;
}

// Layers the colours from general to specific, each step overwriting the one before: table or
// shade, team or highlight, car colour row, class colour in the identifying columns, and last the
// car's own colour in "Nr".
TPitCellLook PitCellLook(const TPitCellPaint& P, const ITextGrid& Grid, int Col, int Row) {
  TPitCellLook L;
  const std::string Text = Grid.Cell(Col, Row);
  const std::string ColTitle = Grid.Cell(Col, 0);
  // Title cells take no row colours, so they are finished here.
  if (Row == 0) {
    L.Text = Text;
    if (const size_t S = L.Text.find('*'); S != std::string::npos) L.Text.erase(S, 1);
    L.Background = P.Title;
    L.TextColor = ContrastColor(L.Background, kPwBlack);
    return L;
  }
  L.Text = Text;
  // Rows alternate in groups of RowsToShade. With 2, rows 1 and 2 are plain, 3 and 4 shaded, 5 and
  // 6 plain again. The test for above 0 also keeps the division valid.
  L.Background = P.ShadeRows && P.RowsToShade > 0 && ((Row - 1) / P.RowsToShade) % 2 == 1 ? P.Shaded : P.TableColor;
  // Column 2 is used when no title reads "Nr".
  int NrCol = 2;
  for (int C = 0; C < Grid.ColCount(); ++C)
    if (Grid.Cell(C, 0) == "Nr") {
      NrCol = C;
      break;
    }
  const std::string Number = PitCellCarNumber(Grid.Cell(NrCol, Row));
  switch (const int Pos = TeamPosition(P.TeamCarList, Number); Pos) {
    case -1:
      break;
    case 0:
      L.Background = P.TeamCarColor;
      L.FontGrow = P.GrowFont;
      L.Bold = P.BoldFont;
      break;
    default:
      L.Background = P.HighlightColor;
  }
  // A row without a number, such as one Pass has blanked, gets no car colours.
  const auto It = Number.empty() ? P.Cars.end() : P.Cars.find(Number);
  if (It != P.Cars.end()) {
    const TPitCellPaint::TCar& Car = It->second;
    if (P.CarColorRows && Car.CarColor != P.DefaultCarColor) L.Background = Car.CarColor;
    L.Italic = Car.Marked;
    if (ColTitle == "Nr" || ColTitle == "Name" || ColTitle == "P") L.Background = Car.ClassColor;
    if (ColTitle == "Nr" && Car.CarColor != P.DefaultCarColor) {
      L.Background = Car.CarColor;
      L.TextColor = Car.PenColor;
    }
  }
  // Must come after all the background choices, since the contrast is taken against the final
  // colour. A pen colour set above goes in as the wanted text colour.
  L.TextColor = ContrastColor(L.Background, L.TextColor);
  if (ColTitle.find('.') != std::string::npos) {
    L.Alignment = TOrderAlign::Right;
    L.Indent = 5;
  }
  return L;
}

// ---- The window's core ----------------------------------------------------------

const std::vector<TPitWindows::TMenuRow>& TPitWindows::MenuRows() {
  // The names are the keys that Checked is asked for throughout the code. A name changed here
  // alone would read as unchecked there, because an unknown key counts as off. The flag is the
  // state at start.
  static const std::vector<TMenuRow> Rows = {
      {"mnuDrawAllPitStops", "Draw All PitStops", true},
      {"mnuDrawTireType", "Draw Tire Type", false},
      {"mnuDrawDriver", "Draw Driver", false},
      {"mnuDrawPitLap", "Pit Lap #", false},
      {"mnuIncludeStintlength", "Include Stint length", true},
      {"mnuShowAllPitWindows", "Show All Cars", true},
      {"mnuUseIndividualMaxLaps", "Individual Max Laps", true},
      {"mnuShadeRows", "Shade Rows", true},
      {"mnuFullName", "Full Name", true},
      {"mnuCarColorRows", "Car Color Rows", false},
      {"mnuPitWindowsExcludeOtherClasses", "Exclude Other Classes", true},
      {"mnuZoomInPitWindows", "Zoom In", false},
  };
  return Rows;
}

TPitWindows::TPitWindows(ITextGrid& Grid, IUserPrompts& Prompts) : FGrid(Grid), FPrompts(Prompts) {
  // The defaults are written straight to FChecks, so the host gets no CheckChanged call while the
  // object is being built.
  for (const TMenuRow& R : MenuRows()) FChecks[R.Name] = R.Default;
  if (FGrid.ColCount() < 8) FGrid.SetColCount(8);
  if (FGrid.RowCount() < 2) FGrid.SetRowCount(2);
}

bool TPitWindows::Checked(const std::string& Item) const {
  const auto It = FChecks.find(Item);
  return It != FChecks.end() && It->second;
}

void TPitWindows::SetChecked(const std::string& Item, bool On) {
  // An unknown name is added rather than refused, and the host is told even when the state stays
  // the same.
  FChecks[Item] = On;
  if (Host.CheckChanged) Host.CheckChanged(Item, On);
}

int TPitWindows::TextWidth(const std::string& S) const {
  // Host callbacks are optional. Without one, text counts as 7 pixels per character and 13 high,
  // so the layout still has usable sizes.
  return Host.TextWidth ? Host.TextWidth(S) : static_cast<int>(S.size()) * 7;
}
int TPitWindows::TextHeight() const { return Host.TextHeight ? Host.TextHeight() : 13; }

void TPitWindows::ppmPitStopsPopup() {
  TLock Lock(FeedBufferLock);
  // With fewer than two classes there is nothing to choose, and the items are left as they are.
  if (ClassList.size() < 2) {
    ClassesVisible = false;
    return;
  }
  ClassesVisible = true;
  // Items are hidden, not removed, so a class that comes back keeps its check mark. The loop below
  // shows again those in ClassList, whatever FindRaceClass said.
  for (TRunningOrder::TClassItem& I : ClassItems) I.Visible = FindRaceClass(I.Caption, false) >= 0;
  for (const TClassLeader& K : ClassList) {
    if (K.Name.empty()) continue;
    const auto Same = [&K](const TRunningOrder::TClassItem& I) { return I.Caption == K.Name; };
    if (auto It = std::find_if(ClassItems.begin(), ClassItems.end(), Same); It != ClassItems.end()) {
      It->Visible = true;
      continue;
    }
    TRunningOrder::TClassItem I;
    I.Caption = K.Name;
    I.Name = ClassMenuItemName(K.Name);
    // A class seen for the first time is checked unless ClassItemDefault says otherwise.
    I.Checked = ClassItemDefault ? ClassItemDefault(I.Name) : true;
    ClassItems.push_back(I);
  }
}

void TPitWindows::toggleMenuItem(const std::string& Item) {
  if (Item == "All") {
    // "All" checks every class item and does not touch the menu rows. Any other name is tried as a
    // menu row first, then as a class by name or caption.
    for (TRunningOrder::TClassItem& I : ClassItems) I.Checked = true;
  } else if (FChecks.count(Item)) {
    SetChecked(Item, !Checked(Item));
  } else {
    for (TRunningOrder::TClassItem& I : ClassItems)
      if (I.Name == Item || I.Caption == Item) I.Checked = !I.Checked;
  }
  // Cuts the table back to the title and one row. The next Pass adds rows again for the cars that
  // are still shown.
  FGrid.SetRowCount(2);
}

void TPitWindows::DrawPitStopTitles() {
  if (Host.SetDefaultRowHeight) Host.SetDefaultRowHeight(TextHeight() + 2);
  if (FGrid.ColCount() < 6) FGrid.SetColCount(6);
  if (FGrid.RowCount() < 1) FGrid.SetRowCount(1);
  // These eight titles cover columns 0 to 7, matching the C < 8 test below. Columns 6 and 7 hold
  // the newest stop, and older ones follow in pairs: column 8 is "Stop -1", column 10 is (10 - 6)
  // / 2, so "Stop -2".
  static const char* const kFirst[] = {"", "Nr", "Name", "Total", "Fuel", "Next(#Rq)", "Stop N", "Pit Time"};
  for (int C = 0; C < FGrid.ColCount(); ++C) {
    if (C < 8)
      FGrid.SetCell(C, 0, kFirst[C]);
    else if (C % 2 == 1)
      FGrid.SetCell(C, 0, "Pit Time");
    else
      FGrid.SetCell(C, 0, "Stop -" + std::to_string((C - 6) / 2));
  }
  FGrid.SetColWidth(0, TextWidth("XX") + 5);
  FGrid.SetColWidth(1, TextWidth("XX") + 5);
  FGrid.SetColWidth(2, TextWidth("XXXXXXXXXXXXXXXXX") + 5);
  FGrid.SetColWidth(3, TextWidth("0:00:00.0000") + 5);
  for (int C = 8; C < FGrid.ColCount(); ++C)
    FGrid.SetColWidth(C, C % 2 == 1 ? TextWidth("000.000") + 5 : TextWidth("Stop 00") + 2);
  // A second round widens columns to their longest cell and does not narrow them. Row 0 is left
  // out, so a title alone does not widen its column.
  for (int C = 0; C < FGrid.ColCount(); ++C) {
    int W = FGrid.ColWidth(C);
    for (int R = 1; R < FGrid.RowCount(); ++R) W = std::max(W, TextWidth(FGrid.Cell(C, R)));
    FGrid.SetColWidth(C, W);
  }
}

void TPitWindows::UpdateRowHeight(int Rows) {
  if (!Host.SetDefaultRowHeight) return;
  const int Th = TextHeight();
  const int Tall = Host.TableHeight ? Host.TableHeight() : 0;
  // Rows get two text lines only when drivers are drawn and the table can hold all rows at that
  // height: with text 13 high, 10 rows need 260 pixels.
  if (Checked("mnuDrawDriver") && Tall >= Th * Rows * 2)
    Host.SetDefaultRowHeight(2 * TextHeight());
  else
    Host.SetDefaultRowHeight(Th + 2);
}

TLapScaleInput TPitWindows::ScaleInput() const {
  const TSessionInfo& S = ViewSession;
  TLapScaleInput In;
  In.Zoom = Checked("mnuZoomInPitWindows");
  // Laps on a full tank are economy times capacity over track length: 5 * 40 / 2.5 = 80. An
  // unknown economy or length gives 0, which switches the zoom off in ZoomScale.
  In.LapsPerTank = TeamCarInfo.FuelEconomyGreen > 0 && S.TrackLength > 0
                       ? TeamCarInfo.FuelEconomyGreen * FuelCapacity / S.TrackLength
                       : 0;
  In.TeamLaps = TeamCarInfo.Laps;
  In.LeaderLap = S.LeaderLap;
  In.LapsToGo = S.LapsToGoEstimate;
  In.SessionLaps = S.SessionLaps;
  In.Race = S.RunType == "R";
  In.DrawAllPitStops = Checked("mnuDrawAllPitStops");
  In.DrawTireType = Checked("mnuDrawTireType");
  const ArrayOfCompetitors& Cars = ViewList();
  const TArrayOfScoreboard& Order = ViewOrder();
  // The running order counts from 1, so the leader is entry 1 and a usable order has at least two
  // entries.
  if (Order.size() > 1 && IsCompetitorIndex(Order[1].CompetitorIndex, Cars)) {
    In.HasLeader = true;
    In.LeaderLaps = Cars[static_cast<size_t>(Order[1].CompetitorIndex)].Laps;
  }
  In.ChartWidth = Host.ChartWidth ? Host.ChartWidth() : 0;
  return In;
}

// Starts the chart for a pass. It has to run before the first Request, because it sets the scale
// that ElementLook uses and empties the lists that Request fills.
void TPitWindows::DrawBackground() {
  TPitBackground& B = FChart.Background;
  const TLapScaleInput In = ScaleInput();
  B.Scale = BackgroundLapScale(In, TextWidth("000"));
  B.FormColor = Host.FormColor ? Host.FormColor() : 0x00F0F0F0;
  B.Stripes.clear();
  const int Top = Host.TopRow ? Host.TopRow() : 1;
  for (int R = std::max(Top, 1); R < FGrid.RowCount(); ++R) {
    const int Y = Host.RowTop ? Host.RowTop(R) : R * FChart.rh;
    if (Y < 0) continue;
    // Uses the same grouping as PitCellLook, so the stripes line up with the shaded table rows.
    const bool Shade = RowsToShade > 0 && ((R - 1) / RowsToShade) % 2 == 1;
    B.Stripes.push_back({Y, Host.RowHeight ? Host.RowHeight(R) : FChart.rh, Shade ? Shaded : B.FormColor});
  }
  B.YellowLaps.clear();
  // Yellow laps are collected only for a race axis that starts at lap 0. A lap's flag is read from
  // the car in first position on that lap.
  if (B.Scale.F == 0 && In.Race)
    for (size_t I = 0; I < PerLapOrder.size(); ++I)
      if (PerLapOrder[I].size() > 1 && Begins(PerLapOrder[I][1].TrackStatus, 'Y'))
        B.YellowLaps.push_back(static_cast<int32_t>(I));
  FChart.Scale = ElementLapScale(In);
  FChart.Requests.clear();
  FChart.Looks.clear();
}

// The lap values select what is drawn: an EndLap above 0 gives a pit window, a negative one a
// stint of StintLength laps, and a CurrentLap of 0 or more the car's marker. A stint with a
// negative CurrentLap is a finished one and ends in a stop circle.
void TPitWindows::Request(int Row, const std::string& RegNr, int32_t StartLap, int32_t EndLap, int32_t CurrentLap,
                          bool Refuel, int32_t StintLength, const std::string& Tire) {
  TPitWindowRequest R;
  R.Y = Host.RowTop ? Host.RowTop(Row) : Row * FChart.rh;
  R.h = Host.RowHeight ? Host.RowHeight(Row) : FChart.rh;
  R.RegNr = RegNr;
  R.StartLap = StartLap;
  R.EndLap = EndLap;
  R.CurrentLap = CurrentLap;
  R.refuel = Refuel;
  R.stintlength = StintLength;
  R.tiretype = Tire;
  // A race running past its scheduled laps: the rest of the pass scales to
  // the car's lap.
  TSessionInfo& S = ViewSession;
  // The new value goes into ViewSession itself, so Pass reads it when it works out the last lap M
  // for the cars that follow. Laps from 6000 up are ignored.
  if (CurrentLap >= 0 && S.RunType == "R" && S.SessionLaps > 0 && S.SessionLaps < CurrentLap && CurrentLap < 6000 &&
      BeginsGRY(S.TrackStatus))
    S.SessionLaps = CurrentLap;
  // The look is taken before R is moved away. Both lists grow together, so a request and its look
  // share an index.
  FChart.Looks.push_back(ElementLook(R));
  FChart.Requests.push_back(std::move(R));
}

// Works out the positions, colours and texts of one request without painting. Window, stint and
// marker are tested separately, so one request can give a stint and a marker.
TPitElementLook TPitWindows::ElementLook(const TPitWindowRequest& R) const {
  TPitElementLook K;
  const int ChartWidth = Host.ChartWidth ? Host.ChartWidth() : 0;
  // Drawn stays unset for a row above the first pixel or a chart under 5 pixels wide.
  if (R.Y < 1 || ChartWidth < 5) return K;
  K.Drawn = true;
  const TColor Form = Host.FormColor ? Host.FormColor() : 0x00F0F0F0;
  const bool Dark = ColorBrightness(Form) < 51;
  K.Pen = Dark ? kPwSilver : kPwBlack;
  K.Font = Dark ? kPwWhite : kPwBlack;
  const TLapScale& S = FChart.Scale;
  const int Rh = FChart.rh;
  const auto CarIt = FCars.find(R.RegNr);
  // Pass stores a car's facts before its first request. Without facts the form colour is used, and
  // driver bar and marker are left out.
  const TPitCarFacts* Car = CarIt != FCars.end() ? &CarIt->second : nullptr;
  TColor Brush = Car && Car->OwnColor ? Car->CarColor : Form;

  if (R.StartLap >= 0 && R.EndLap > 0) {
    K.Window = true;
    K.WinX1 = LapX(S, R.StartLap);
    // A window whose start is not before its end would have no width, so it is made wide enough
    // for the start lap's text plus 14 pixels.
    K.WinX2 = R.StartLap < R.EndLap ? LapX(S, R.EndLap)
                                    : PwRound((R.EndLap - S.F) * S.u) + TextWidth(IntText(R.StartLap)) + 14;
    const std::string TeamList = TeamCarNumbers;
    const int Pos = TeamPosition(TeamList, R.RegNr);
    // The team car's own number wins over its place in the list. Position 0 in the list without
    // that match gets the plain form colour.
    if (!TeamCarInfo.Number.empty() && R.RegNr == TeamCarInfo.Number)
      K.WinBrush = Host.TeamCarColor ? Host.TeamCarColor() : 0x0000A5FF;
    else if (Pos > 0)
      K.WinBrush = Host.HighlightColor ? Host.HighlightColor() : 0x0000A5FF;
    else
      K.WinBrush = Form;
  }
  // A stint that began before the first lap of the scale is left out altogether, not cut off at
  // the edge.
  if (R.StartLap >= 0 && R.EndLap < 0 && R.StartLap >= S.F) {
    K.Stint = true;
    K.StintX1 = PwRound((R.StartLap - S.F) * S.u) + (R.StartLap >= 1 ? Rh : 0);
    K.StintX2 = PwRound((R.StartLap + R.stintlength - S.F) * S.u) + Rh;
    if (Checked("mnuDrawTireType")) {
      if (R.tiretype == "P") {
        K.TireBar = true;
        K.TireBrush = kPwBlack;
        K.TireFont = kPwWhite;
      } else if (R.tiretype == "A") {
        K.TireBar = true;
        K.TireBrush = AlternateTireColor;
        K.TireFont = ContrastColor(AlternateTireColor, kPwWhite);
      } else if (R.tiretype == "W") {
        K.TireBar = true;
        K.TireBrush = kPwAqua;
        K.TireFont = kPwBlack;
      }
    }
    bool Hatched = false;
    const int32_t End = R.StartLap + R.stintlength;
    if (Checked("mnuDrawDriver")) {
      // The bar goes by the driver of the stint's last lap, End - 1, and is drawn only if the car
      // has completed End laps and that lap has an entry.
      if (Car && End > 0 && End <= Car->Laps && static_cast<size_t>(End - 1) < Car->DriverOfLap.size()) {
        K.DriverBar = true;
        const int32_t D = Car->DriverOfLap[static_cast<size_t>(End - 1)];
        static const TPitHatch kStyles[] = {TPitHatch::Solid,     TPitHatch::FDiagonal, TPitHatch::DiagCross,
                                            TPitHatch::BDiagonal, TPitHatch::Cross,     TPitHatch::Vertical,
                                            TPitHatch::Horizontal};
        // Seven drivers get a hatch of their own, later ones a solid fill. The shade then repeats
        // every three drivers: 0, 3 and 6 are lighter, 1 and 4 darker, 2 and 5 unchanged.
        K.Hatch = D >= 0 && D < 7 ? kStyles[D] : TPitHatch::Solid;
        Hatched = K.Hatch != TPitHatch::Solid;
        switch (D % 3) {
          case 0:
            Brush = LightenColor(Brush, 25);
            break;
          case 1:
            Brush = DarkenColor(Brush, 25);
            break;
          default:
            break;
        }
      }
    } else {
      // The car's own colour is used for stints only while drivers are drawn.
      Brush = Form;
    }
    K.StintBrush = Brush;
    if (R.stintlength > 0) {
      K.StintLabel = Checked("mnuIncludeStintlength");
      // A hatched bar lets the form colour through, so the label is set against that colour
      // instead of the brush.
      K.StintLabelFont = ContrastColor(Hatched ? Form : Brush, kPwWhite);
      if (R.CurrentLap < 0) {
        K.StopCircle = true;
        K.StopX = LapX(S, End);
        // A red text marks a stop with refuelling, a white one a stop without.
        K.StopFont = R.refuel ? kPwRed : kPwWhite;
        K.StopText = Checked("mnuDrawPitLap") ? IntText(End) : R.RegNr;
      }
    }
  }
  if (R.CurrentLap >= 0 && Car) {
    K.Marker = true;
    K.MarkerX = LapX(S, R.CurrentLap);
    if (Car->Status.empty())
      K.MarkerBrush = kPwSilver;
    else if (Car->Status == "Active")
      K.MarkerBrush = kPwGreen;
    else if (Car->Status == "In Pit")
      K.MarkerBrush = kPwRed;
    else
      K.MarkerBrush = kPwBlack;
    K.MarkerText = R.RegNr != "PPS";
    K.MarkerFont = K.MarkerBrush == kPwSilver ? kPwBlack : kPwWhite;
    const std::string& Flag = ViewSession.TrackStatus;
    if (!Flag.empty() && !Begins(Flag, 'C') && Checked("mnuUseIndividualMaxLaps") && Car->ProjectedLaps > 0) {
      K.Projected = true;
      // ProjectedLaps counts the laps still to come, so the car's own laps are added to get its
      // last lap, the same sum Pass uses for M.
      K.ProjectedX = PwRound((Car->ProjectedLaps + Car->Laps - S.F) * S.u);
    }
  }
  return K;
}

void TPitWindows::UpdatePitStops() {
  // The feed lock is recursive and would let the same thread in again, for instance from a host
  // callback during a pass. This flag turns such a call away before it can clear the lists in use.
  if (FUpdating) return;
  FUpdating = true;
  // Resets the flag on every way out, an exception included. Without it one failed pass would
  // block all later ones.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } Clear{FUpdating};
  TLock Lock(FeedBufferLock);
  Pass();
}

void TPitWindows::Pass() {
  TSessionInfo& S = ViewSession;
  // The track length is a divisor further down, so no pass runs until it is known.
  if (S.TrackLength == 0) return;
  ArrayOfCompetitors& Cars = ViewList();
  const TArrayOfScoreboard& Order = ViewOrder();
  // The row height comes first because DrawBackground, Request and ElementLook all use it.
  FChart.rh = Host.DefaultRowHeight ? Host.DefaultRowHeight() : 16;
  if (S.SessionLaps > 0 && S.TrackLength > 0 && !Cars.empty() && Cars[0].FuelCapacity > 0 &&
      Cars[0].FuelEconomyGreen > 0) {
    // Race distance over laps per tank, cut to a whole number: 202 laps with 18 * 4 / 2.5 = 28.8
    // laps per tank give 7. The table is widened to that count but not narrowed.
    const int Cols = static_cast<int>(
        std::trunc((S.SessionLaps + S.PaceLaps) / (Cars[0].FuelCapacity * Cars[0].FuelEconomyGreen / S.TrackLength)));
    if (FGrid.ColCount() < Cols) {
      FGrid.SetColCount(Cols);
      DrawPitStopTitles();
    }
  }
  FCars.clear();
  DrawBackground();

  FCells.Titles.clear();
  for (int C = 0; C < FGrid.ColCount(); ++C) FCells.Titles.push_back(FGrid.Cell(C, 0));
  FCells.TeamCarList = TeamCarNumbers;
  FCells.Title = Title;
  FCells.Shaded = Shaded;
  FCells.TeamCarColor = Host.TeamCarColor ? Host.TeamCarColor() : 0x0000A5FF;
  FCells.HighlightColor = Host.HighlightColor ? Host.HighlightColor() : 0x0000A5FF;
  FCells.DefaultCarColor = DefaultCarColor;
  FCells.RowsToShade = RowsToShade;
  FCells.GrowFont = GrowFont;
  FCells.BoldFont = BoldFont != 0;
  FCells.ShadeRows = Checked("mnuShadeRows");
  FCells.CarColorRows = Checked("mnuCarColorRows");
  FCells.Cars.clear();

  const bool Race = S.RunType == "R";
  // Stored times become seconds by dividing by 1000 and then by this factor.
  const int32_t Factor = TimeFactorOrOne(S.TimeFactor);
  // The digits are limited by both the host's setting and the session's decimals, and kept within
  // 0 to 7.
  const int32_t Digits = std::clamp(std::min(Host.PitTimeDigits ? Host.PitTimeDigits() : 4, S.Decimals), 0, 7);
  const auto PitTimeText = [&](double Seconds) {
    return ShowMinutes ? FormatSeconds(Seconds, true, Digits) : FuelFixedText(Seconds, 7, Digits);
  };
  const std::string TeamClass = TeamCarInfo.ClassName;
  const std::string TeamList = TeamCarNumbers;
  int R = 0;
  bool Filled = false;
  const IniFile* FuelFile = nullptr;

  for (size_t P = 1; P < Order.size(); ++P) {
    const int32_t F = Order[P].CompetitorIndex;
    if (!IsCompetitorIndex(F, Cars)) continue;
    TCompetitorInfo& Car = Cars[static_cast<size_t>(F)];
    // M is the lap on which this car is expected to finish: its own projection if wanted, else the
    // scheduled laps, else an estimate from the leader. A car with 50 laps done and 30 projected
    // gets 80.
    int32_t M = 0;
    if (Checked("mnuUseIndividualMaxLaps") && Car.Laps > 0)
      M = Car.ProjectedLaps + Car.Laps;
    else if (S.SessionLaps > 0)
      M = S.SessionLaps;
    else
      M = S.LeaderLap + S.LapsToGoEstimate - 1;

    const bool Shown = Checked("mnuShowAllPitWindows") || Car.Selected || IsTeamCarNumber(TeamList, Car.Number);
    const bool ClassOk =
        !Checked("mnuPitWindowsExcludeOtherClasses") || TeamClass.empty() || Car.ClassName == TeamClass;
    // The class menu filters only when there are at least two classes, and a class without an item
    // stays visible.
    bool ClassItemOk = true;
    if (ClassList.size() >= 2)
      for (const TRunningOrder::TClassItem& I : ClassItems)
        if (I.Caption == Car.ClassName) ClassItemOk = I.Checked;
    if (!Shown || !ClassOk || !ClassItemOk) continue;
    // The row is counted before the check below, so a car that fails it leaves a blank row and the
    // cars after it keep their places.
    ++R;
    if (R + 1 > FGrid.RowCount()) {
      FGrid.SetRowCount(R + 1);
      UpdateRowHeight(R + 1);
    }
    if (Begins(Car.Number, 'P') || Car.Rank != static_cast<int32_t>(P)) {
      for (int C = 0; C < FGrid.ColCount(); ++C) FGrid.SetCell(C, R, "");
      continue;
    }
    // A car without economy takes the file's values, as getFuelEconomy's
    // copy of it would have them (the file is parsed again only when it
    // changed).
    if (Car.FuelEconomyGreen == 0) {
      // The file is fetched at most once in a pass, and only when some car needs it.
      if (!FuelFile) FuelFile = &FFuelFile.Current();
      ApplyFuelEconomy(Car, *FuelFile);
    }
    Filled = true;
    {
      // Must be filled before the first Request for this car, because ElementLook looks the facts
      // up by number.
      TPitCarFacts& Facts = FCars[Car.Number];
      Facts.CarColor = Car.CarColor;
      Facts.OwnColor = Car.CarColor != DefaultCarColor || Car.PenColor != 0;
      Facts.Status = Car.Status;
      Facts.Laps = Car.Laps;
      Facts.ProjectedLaps = Car.ProjectedLaps;
      if (Checked("mnuDrawDriver")) {
        Facts.DriverOfLap.resize(Car.LapTimes.size());
        for (size_t I = 0; I < Car.LapTimes.size(); ++I)
          Facts.DriverOfLap[I] = DriverIndex(Car, Car.LapTimes[I].Driver);
      }
      FCells.Cars[Car.Number] = {Car.CarColor, Car.PenColor, GetClassColor(Car.ClassName), false};
    }
    FGrid.SetCell(0, R, std::to_string(P));
    FGrid.SetCell(1, R, Car.Number);
    FGrid.SetCell(2, R,
                  !Checked("mnuFullName") && !Trim(Car.LastName).empty() ? Car.LastName
                                                                         : Trim(Car.FirstName + " " + Car.LastName));
    // Stops.
    int64_t Total = 0;
    const size_t Stops = Car.PitStopList.size();
    for (size_t K = 0; K < Stops; ++K) {
      const TSectionTimes& Stop = Car.PitStopList[K];
      const int32_t L = Stop.Lap;
      // Stops on laps the car has not reached yet are passed over but still count in Stops, so the
      // columns of the others do not shift.
      if (L > Car.Laps) continue;
      // The first stint counts from lap 0. Stops on laps 20 and 45 give stints of 20 and 25 laps.
      const int32_t Prev = K > 0 ? Car.PitStopList[K - 1].Lap : 0;
      // A stop time longer than the elapsed time at that stop cannot be right and stays out of the
      // total.
      if (Stop.SectionTime <= Stop.ElapsedTime) Total += Stop.SectionTime;
      const std::string Tire = StopTireLetter(Car, L);
      if (Checked("mnuDrawAllPitStops")) Request(R, Car.Number, Prev, -1, -1, StopRefuelled(Car, Stop), L - Prev, Tire);
      // The newest stop lands in column 6 and each older one two columns further right: with three
      // stops the first goes to 2 * 3 + 4 = 10. The time needs the column after it, hence the
      // check against ColCount() - 2.
      const int C = static_cast<int>(Stops - K) * 2 + 4;
      if (C > FGrid.ColCount() - 2) {
        FGrid.SetColCount(C + 2);
        DrawPitStopTitles();
      }
      FGrid.SetCell(C, R, Checked("mnuIncludeStintlength") ? IntText(L) + "(" + IntText(L - Prev) + ")" : IntText(L));
      FGrid.SetCell(C + 1, R, PitTimeText(static_cast<double>(Stop.SectionTime) / 1000.0 / Factor));
    }
    // Clears what an earlier pass left behind the car's stops. Three stops fill columns 6 to 11,
    // so clearing starts at 12.
    for (int C = static_cast<int>(Stops) * 2 + 6; C < FGrid.ColCount(); ++C) FGrid.SetCell(C, R, "");
    // Standing in the pit lane: its laps and the time since pit-in.
    if (Stops > 0 && Car.Status == "In Pit" && BeginsGRY(S.TrackStatus) &&
        (Car.TrackStatus.empty() || BeginsGRY(Car.TrackStatus))) {
      // While the car stands in the pit lane, the newest stop's two cells show its present lap and
      // the running time instead. This has to come after the stop loop, which writes the same
      // cells.
      const int64_t PitIn = StopPitIn(Car, Car.PitStopList.back(), S);
      if (PitIn > 0) {
        const double T = S.ElapsedSeconds - static_cast<double>(PitIn / 1000) / Factor;
        if (T > 0) {
          if (FGrid.ColCount() < 8) {
            FGrid.SetColCount(8);
            DrawPitStopTitles();
          }
          FGrid.SetCell(6, R, IntText(Car.Laps));
          FGrid.SetCell(7, R, FormatSeconds(T, true, 0));
        }
      }
    }
    const int32_t N = Car.Laps;
    const bool Running = Car.Status == "Active" || UpperCase(Car.Status) == "IN PIT";
    // Finds the last planned pit lap at or before E, searching from the end, or -1 when none is.
    // With laps 30, 60 and 90, E = 65 gives index 1. The list is taken to be in rising order.
    const auto Planned = [&Car](int32_t E) {
      for (size_t K = Car.PitWindowLaps.size(); K-- > 0;)
        if (Car.PitWindowLaps[K] <= E) return static_cast<int32_t>(K);
      return -1;
    };
    if (Race) {
      const bool HasLap = N >= 0 && Car.LapTimes.size() > static_cast<size_t>(N);
      double U = LapFuel(Car, N);
      // A 0 on the current lap that is neither lap 0 nor the last pit lap means its fuel is not
      // worked out yet, so the previous lap's figure stands in.
      if (HasLap && U <= 0 && N != 0 && N != Car.LastPitLap) U = LapFuel(Car, N - 1);
      const double Cap = Car.FuelCapacity;
      const double G = Car.FuelEconomyGreen;
      if (HasLap && Cap > 0 && G > 0)
        FGrid.SetCell(
            4, R,
            S.Metric ? FuelFixedText((Cap - U) * kLitresPerGallon, 3, 1) + " L" : FuelFixedText(Cap - U, 3, 1) + " g");
      else
        FGrid.SetCell(4, R, "");
      // E is the lap on which the fuel runs out. With 18 in the tank, 8 used, an economy of 5 and
      // a track length of 2.5, (18 - 8) * 5 / 2.5 = 20 laps remain. A car already past its
      // capacity gets the next lap.
      int32_t E = N;
      if (G > 0 && HasLap) {
        if (Cap - LapFuel(Car, N) < 0)
          E = N + 1;
        else
          E = N + static_cast<int32_t>(std::trunc((Cap - U) * G / S.TrackLength));
        Car.GreenFlagStops = E;
      } else if (S.TrackLength > 0) {
        // Without a lap record the tank is taken as full.
        E = N + static_cast<int32_t>(std::trunc(Cap * G / S.TrackLength));
      }
      int32_t Required = 0;
      // A stop is needed only if the fuel runs out before the car's last lap. The window runs from
      // the planned lap to E, or from lap 1 when no planned lap comes that early.
      if (E < M) {
        const int32_t K = Planned(E);
        if (K >= 0 && Running)
          Request(R, Car.Number, Car.PitWindowLaps[static_cast<size_t>(K)], E, -1, true, 0, "");
        else if (K < 0)
          Request(R, Car.Number, 1, E, -1, true, 0, "");
        // Counts the planned laps from index K on: with three laps and K = 1 that is 2. K = -1
        // gives one more than the list holds.
        Required = static_cast<int32_t>(Car.PitWindowLaps.size()) - K;
      }
      if (Checked("mnuIncludeStintlength") && (Begins(S.TrackStatus, 'C') || Begins(S.TrackStatus, 'K')))
        FGrid.SetCell(5, R, IntText(N) + " (" + IntText(N - Car.LastPitLap) + ")");
      else if (E < M)
        FGrid.SetCell(5, R, IntText(E) + " (" + IntText(Required) + ")");
      else
        FGrid.SetCell(5, R, "");
      // Later windows.
      E += static_cast<int32_t>(std::trunc(FuelCapacity * G / S.TrackLength));
      if (Car.PitWindowLaps.empty()) ComputePitWindowLaps(Car);
      const int32_t PerTank = static_cast<int32_t>(std::trunc(Cap * G / S.TrackLength));
      // PerTank must be above 0, or E would stay put and the loop would not end. With E = 81, a
      // tank of 36 laps and M = 120, windows end on laps 81 and 117, and 153 ends the loop.
      if (!Car.PitWindowLaps.empty() && PerTank > 0)
        while (E < M) {
          const int32_t K = Planned(E);
          if (K >= 0 && Running)
            Request(R, Car.Number, Car.PitWindowLaps[static_cast<size_t>(K)], E, -1, true, 0, "");
          else if (K < 0)
            Request(R, Car.Number, 1, E, N + 1, true, 0, "");
          E += PerTank;
        }
      const std::string TotalText = FormatSeconds(static_cast<double>(Total) / 1000.0 / Factor, true, Digits);
      FGrid.SetCell(3, R, TotalText);
      if (TextWidth(TotalText) + 5 > FGrid.ColWidth(3)) FGrid.SetColWidth(3, TextWidth(TotalText) + 5);
    }
    // An EndLap of 0 is neither above nor below 0, so this request gives the marker alone, placed
    // at lap 0. The other branch draws the running stint since the last stop, and its CurrentLap
    // keeps the stop circle away.
    if (Car.Status == "IN PIT")
      Request(R, Car.Number, 0, 0, 0, true, 0, "");
    else
      Request(R, Car.Number, static_cast<int32_t>(Car.LastPitLap), -1, Car.CurrentLap, false,
              Car.Laps - static_cast<int32_t>(Car.LastPitLap), TireLetter(Car.TireType));
  }
  // Rows left from an earlier pass with more cars shown.
  for (int Row = R + 1; Row < FGrid.RowCount(); ++Row)
    for (int C = 0; C < FGrid.ColCount(); ++C) FGrid.SetCell(C, Row, "");
  // When the filters leave no row filled, showing all cars is switched on, which takes effect on
  // the next pass.
  if (!Filled) SetChecked("mnuShowAllPitWindows", true);
}

// ---- Commands ----------------------------------------------------------------

int TPitWindows::ColumnOf(const std::string& T) const {
  for (int C = 0; C < FGrid.ColCount(); ++C)
    if (FGrid.Cell(C, 0) == T) return C;
  return -1;
}

std::string TPitWindows::ActiveNumber() const {
  const int C = ColumnOf("Nr");
  if (C < 0 || ActiveRow < 0 || ActiveRow >= FGrid.RowCount()) return {};
  return Trim(FGrid.Cell(C, ActiveRow));
}

// Applies the minimum stop time to the fuel of all live cars. From the menu it asks for a new
// minimum first; otherwise it uses the present one.
void TPitWindows::SetMinimumPitStopTime(bool FromMenu) {
  if (FromMenu) {
    int32_t Factor = 1, Decimals = 0, Minimum = 0;
    {
      // Copies the values and lets go of the lock, so the feed is not held up while the input box
      // is open.
      TLock Lock(FeedBufferLock);
      Factor = TimeFactorOrOne(LiveSession.TimeFactor);
      Decimals = std::clamp(LiveSession.Decimals, 0, 7);
      Minimum = MinimumPitStopTime;
    }
    std::string Value = FuelFixedText(static_cast<double>(Minimum) / 1000.0 / Factor, 6, Decimals);
    const std::string Answer =
        FPrompts.InputBox("Minimum Pit Lane Time for Pit Stop",
                          "Enter minimum Pit Lane Time for Pit Stop, stops less than this will not reset fuel", Value);
    double Seconds = 0;
    // An answer that cannot be read keeps the old minimum, and the fuel is still run through
    // below. A readable one is turned into stored units: 25.5 seconds at factor 1 become 25500.
    if (TryReadFuelNumber(Answer, Seconds)) {
      TLock Lock(FeedBufferLock);
      MinimumPitStopTime = static_cast<int32_t>(std::clamp<int64_t>(
          RoundHalfEven(Seconds * 1000.0 * TimeFactorOrOne(LiveSession.TimeFactor)), INT32_MIN, INT32_MAX));
    }
  }
  TLock Lock(FeedBufferLock);
  const double Length = LiveSession.TrackLength;
  for (TCompetitorInfo& Car : LiveCompetitors) {
    if (Car.PitStopList.empty()) continue;
    const auto Qualifies = [&Car](const TSectionTimes& Stop) {
      return StopRefuelled(Car, Stop) && Stop.SectionTime >= MinimumPitStopTime;
    };
    const size_t K = WalkBack(Car, [&](const TSectionTimes& Stop) { return !Qualifies(Stop); });
    // WalkBack may have ended on the first stop without testing it, so it is tested here. Of stops
    // on laps 20, 40 and 60 with only the first long enough, fuel is carried on from lap 40. If
    // none qualifies, it is carried on from the first stop.
    if (Qualifies(Car.PitStopList[K])) {
      if (K + 1 < Car.PitStopList.size()) RunStintFuel(Car, Car.PitStopList[K + 1].Lap, Length);
    } else {
      RunStintFuel(Car, Car.PitStopList[0].Lap, Length);
    }
  }
}

// Cancels the refuelling of the car's last refuelled stop. The stop stays in PitStopList; only the
// fuel from its lap on is rewritten.
void TPitWindows::DeletePitStop() {
  if (ActiveCol < 0 || ActiveRow <= 0) return;
  const std::string Number = ActiveNumber();
  int32_t Lap = 0;
  {
    TLock Lock(FeedBufferLock);
    const TCompetitorInfo* Car = Number.empty() ? nullptr : LiveCarByNumber(Number);
    if (!Car || Car->PitStopList.empty()) return;
    // If no stop was refuelled, the walk ends on the first one and that lap is offered.
    Lap = Car->PitStopList[WalkBack(*Car, [Car](const TSectionTimes& S) { return !StopRefuelled(*Car, S); })].Lap;
  }
  if (FPrompts.Confirm({}, "Delete Pit Stop for #" + Number + " Lap " + IntText(Lap), TButtonSet::YesAbort) !=
      TPromptResult::Yes)
    return;
  TLock Lock(FeedBufferLock);
  // The car is looked up again because the list may have changed during the prompt. The lap stays
  // the one the user confirmed.
  if (TCompetitorInfo* Car = LiveCarByNumber(Number)) RunStintFuel(*Car, Lap, LiveSession.TrackLength);
}

void TPitWindows::mnuDeleteLastPitStopsClick() {
  if (FPrompts.Confirm({}, "Delete Last Non-Green Pit Stop for all active cars.", TButtonSet::YesAbort) !=
      TPromptResult::Yes)
    return;
  TLock Lock(FeedBufferLock);
  for (TCompetitorInfo& Car : LiveCompetitors) {
    if (Car.PitStopList.empty() || (Car.Status != "Active" && Car.Status != "In Pit")) continue;
    const int32_t I =
        Car.PitStopList[WalkBack(Car, [&Car](const TSectionTimes& S) { return !StopRefuelled(Car, S); })].Lap;
    // Only the last refuelled stop is looked at. If its lap was green the car is left alone, and
    // earlier stops are not searched.
    if (I >= 1 && static_cast<size_t>(I) < Car.LapTimes.size() &&
        Car.LapTimes[static_cast<size_t>(I)].TrackStatus != "G")
      RunStintFuel(Car, I, LiveSession.TrackLength);
  }
}

// Rebuilds the fuel used since each car's last stop from the economy figures, replacing values
// entered by hand for those laps where an economy is known.
void TPitWindows::RecalculatePitWindows() {
  TLock Lock(FeedBufferLock);
  const double Length = LiveSession.TrackLength;
  for (TCompetitorInfo& Car : LiveCompetitors) {
    if (Car.Laps < 0) continue;
    // Laps up to the current one are indexed below, so the list is made long enough first.
    if (Car.LapTimes.size() <= static_cast<size_t>(Car.Laps)) Car.LapTimes.resize(static_cast<size_t>(Car.Laps) + 1);
    const int64_t Last = Car.LastPitLap;
    // A car that has stopped starts again from 0 on that lap. One that has not is charged the pace
    // laps on lap 0 at the yellow economy: two laps of 2.5 at 5 make 1.
    if (Last != 0) {
      if (Last > 0 && static_cast<size_t>(Last) < Car.LapTimes.size())
        Car.LapTimes[static_cast<size_t>(Last)].FuelUsed = 0;
    } else if (Car.FuelEconomyYellow > 0) {
      Car.LapTimes[0].FuelUsed = Length / Car.FuelEconomyYellow * LiveSession.PaceLaps;
    }
    for (int64_t I = std::max<int64_t>(Last + 1, 1); I <= Car.Laps; ++I) {
      TLapTimes& Lap = Car.LapTimes[static_cast<size_t>(I)];
      const TLapTimes& Prev = Car.LapTimes[static_cast<size_t>(I - 1)];
      // A lap counts as yellow if its own flag is set and not "G", or if the previous lap was not
      // "G", where an empty flag also counts as not green.
      const bool Yellow = (!Lap.TrackStatus.empty() && Lap.TrackStatus != "G") || Prev.TrackStatus != "G";
      const double E = Yellow ? Car.FuelEconomyYellow : Car.FuelEconomyGreen;
      if (E > 0) Lap.FuelUsed = Prev.FuelUsed + Length / E;
    }
  }
}

void TPitWindows::setActiveCellFuelInCar(int Col, int Row, bool LeftButton) {
  // The cell is remembered for any click, since DeletePitStop works on it later. Only a left click
  // on the number, name or fuel column of a car row goes on to the prompt.
  ActiveCol = Col;
  ActiveRow = Row;
  if (!LeftButton || (Col != 1 && Col != 2 && Col != 4) || Row <= 0) return;
  const std::string Number = ActiveNumber();
  std::string Prompt;
  std::string Value;
  bool Metric = false;
  {
    TLock Lock(FeedBufferLock);
    const TCompetitorInfo* Car = Number.empty() ? nullptr : LiveCarByNumber(Number);
    if (!Car || Car->Laps < 0 || Car->LapTimes.size() <= static_cast<size_t>(Car->Laps)) return;
    // Laps store fuel used while the user sees fuel left, so the value is turned round here and
    // back again when stored.
    const double F = Car->FuelCapacity - Car->LapTimes[static_cast<size_t>(Car->Laps)].FuelUsed;
    Metric = LiveSession.Metric;
    Prompt = "#" + Car->Number + "-" + Car->LastName + (Metric ? " (Litres)" : " (gallons)");
    Value = FuelFixedText(Metric ? F * kLitresPerGallon : F, 5, 2);
  }
  if (!FPrompts.InputQuery("Set Fuel In Car", Prompt, Value)) return;
  double A = 0;
  if (!TryReadFuelNumber(Value, A)) return;
  // Uses the unit the prompt showed, not the session's present one, so the answer is read as it
  // was typed.
  if (Metric) A /= kLitresPerGallon;
  TLock Lock(FeedBufferLock);
  TCompetitorInfo* Car = LiveCarByNumber(Number);
  // The car and its lap are checked afresh, as the feed may have changed both while the prompt was
  // open.
  if (!Car || Car->Laps < 0 || Car->LapTimes.size() <= static_cast<size_t>(Car->Laps)) return;
  // With a capacity of 18, an answer of 10 stores 8 used. Entering the full capacity stores 0,
  // which StopRefuelled takes as refuelling if a stop lies on that lap.
  Car->LapTimes[static_cast<size_t>(Car->Laps)].FuelUsed = Car->FuelCapacity - A;
}

void TPitWindows::SetFuelEconomy() {
  std::string Text;
  {
    TLock Lock(FeedBufferLock);
    // The text is made under the lock and the page shown after it is released. Nothing is changed
    // here.
    Text = FuelFixedText(LiveSession.Metric ? FuelCapacity * kLitresPerGallon : FuelCapacity, 3, 1);
  }
  if (Host.ShowFuelPage) Host.ShowFuelPage(Text);
}
