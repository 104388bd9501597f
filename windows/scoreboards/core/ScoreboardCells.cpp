/*
 * Turns scoreboard data into text without touching widgets, in two independent paths. The fill
 * sizes both grids, walks the result table in its current order, filters rows, finds a grid row
 * for each and formats its cells through a context built once from the session. The gained-places
 * mark in that context is the one part that changes from row to row. The panel path computes flag,
 * times and captions from two session records. Row counts and row placement must agree, because
 * row 0 of each grid holds the titles and body rows start at 1.
 */
#include "windows/scoreboards/core/ScoreboardCells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/ModelView.h"
#include "model/SessionRecords.h"
#include "windows/frame/core/ResultTable.h"
#include "windows/scoreboards/core/ScoreboardTable.h"

namespace {

std::string Fixed(double Value, int Decimals) { return FormatFixed(Value, Decimals, LocaleDecimalSeparator()); }

bool OneOf(const std::string& Key, std::initializer_list<std::string_view> Keys) {
  return std::find(Keys.begin(), Keys.end(), Key) != Keys.end();
}

// The value counts as missing in either sign, so a negated no-time also shows as blank instead of
// a huge number.
bool NoTime(int64_t V) { return V == 0 || V == ScoreboardNoTime || V == -ScoreboardNoTime; }

std::string Trim(const std::string& Text) {
  const size_t B = Text.find_first_not_of(' ');
  if (B == std::string::npos) return {};
  const size_t E = Text.find_last_not_of(' ');
  return Text.substr(B, E - B + 1);
}

}  // namespace

// GainedPlaces keeps its default here because it belongs to a single row; the fill sets it before
// formatting. The factor is held at 1 or more since the time texts divide by it.
TScoreboardCellContext ScoreboardCellContext(const TSessionInfo& Session, bool ShowMinutes, bool ShowAsSpeed) {
  TScoreboardCellContext C;
  C.Decimals = Session.Decimals;
  C.TimeFactor = Session.TimeFactor >= 1 ? Session.TimeFactor : 1;
  C.TrackLength = Session.TrackLength;
  C.Metric = Session.Metric;
  C.ShowMinutes = ShowMinutes;
  C.ShowAsSpeed = ShowAsSpeed;
  return C;
}

std::string ScoreboardTimeText(int64_t Value, const TScoreboardCellContext& C) {
  if (NoTime(Value)) return {};
  // The factor scales the units per second: with TimeFactor 10 a value of 754321 is 75.4321
  // seconds, shown with three decimals and no minutes as 75.432.
  const double Seconds = static_cast<double>(Value) / (1000.0 * C.TimeFactor);
  if (C.ShowMinutes) return FormatSeconds(Seconds, true, C.Decimals);
  return Fixed(Seconds, C.Decimals);
}

std::optional<std::string> FormatFieldCell(const std::string& GivenKey, const DbValue& Value,
                                           const TScoreboardCellContext& C) {
  // The alias is resolved before the field check; otherwise "LD" could be rejected as an unknown
  // key.
  const std::string Key = GivenKey == "LD" ? std::string("LapsDown") : GivenKey;
  const auto& Fields = ScoreboardFields();
  if (std::none_of(Fields.begin(), Fields.end(), [&](const TResultField& F) { return F.Label == Key; }))
    return std::nullopt;
  // Null is handled before any conversion, so an empty field gives "" and is not turned into a
  // number such as 0.
  if (Value.IsNull()) return std::string();
  if (Key == "OR") {
    const int64_t V = Value.AsInt64();
    return V < ScoreboardNoRank ? std::to_string(V) : std::string();
  }
  if (OneOf(Key, {"PTS", "FL", "Laps", "LapsDown", "St", "Led", "Pits", "LPit", "OutingLaps", "NTR", "P+"}))
    return std::to_string(Value.AsInt64());
  if (Key == "P") return (C.GainedPlaces ? "*" : "") + std::to_string(Value.AsInt64());
  if (OneOf(Key, {"Nr", "Name", "CK"})) return Value.AsString();
  if (OneOf(Key, {"FastTime", "LapTime", "Average", "PTime", "± FLT", "± PT", "BestTime", "ThisPit", "LastPit",
                  "GapOnTrack", "GapToNext", "NTFTime", "TowFL", "TowLL"}))
    return ScoreboardTimeText(Value.AsInt64(), C);
  if (OneOf(Key, {"Proj.", "Optimal"})) {
    const int64_t V = Value.AsInt64();
    if (NoTime(V)) return std::string();
    if (!C.ShowAsSpeed) return ScoreboardTimeText(V, C);
    // Speed is distance over time: 2.5 miles in 45000 units at factor 1 gives 2.5 / 45000 *
    // 3600000 = 200.000, and 321.869 when metric. The decimals are fixed at three here, whatever
    // the session uses. V cannot be zero, as NoTime has already returned.
    const double Miles = C.TrackLength * (C.Metric ? 1.609344 : 1.0);
    return Fixed(Miles / static_cast<double>(V) * 3600000.0 * C.TimeFactor, 3);
  }
  if (OneOf(Key, {"Gap", "Gap SPD", "Diff SPD", "Diff", "Gap2Us"})) {
    const std::string Text = Value.AsString();
    // Only this exact text is blanked; a zero written with other decimals or another separator
    // stays visible.
    return Text == "0.000" ? std::string() : Text;
  }
  if (Key == "ElapsedTime") {
    const int64_t V = Value.AsInt64();
    // Negative values are blanked too, which ScoreboardTimeText alone would print.
    return V > 0 ? ScoreboardTimeText(V, C) : std::string();
  }
  // The value is taken as whole seconds, so neither the 1000 nor the time factor applies.
  if (Key == "STINT") return FormatSeconds(static_cast<double>(Value.AsInt64()), true, 0);
  if (OneOf(Key, {"BestSpeed", "LastSpeed", "Pace", "NTFSpeed"})) {
    const double V = Value.AsFloat();
    return V > 0 ? Fixed(V, C.Decimals) : std::string();
  }
  return Value.AsString();
}

int ScoreboardRowCount(const TScoreboardFillOptions& O, bool SecondGrid) {
  const int L = O.OrderLength;
  if (O.TwoGrids) {
    // Both grids get the same count, title row included. An OrderLength of 21 gives 22 / 2 + 1 =
    // 12 rows each; with 8 visible rows that is cut to 9.
    int Rows = std::max(2, (L + 1) / 2 + 1);
    if (Rows >= O.VisibleRows && O.VisibleRows > 0) Rows = O.VisibleRows + 1;
    return Rows;
  }
  if (SecondGrid) return 2;
  if (O.TopRow > 0 && O.VisibleRows > 0) return O.VisibleRows + 1;
  return std::max(2, L + 1);
}

std::optional<TScoreboardPlace> ScoreboardPlace(int Record, int FirstGridRows, bool TwoGrids) {
  if (!TwoGrids) return TScoreboardPlace{0, Record};
  const int C = FirstGridRows;
  // With fewer than two rows there is no body row, and the modulo below would divide by zero.
  if (C < 2) return std::nullopt;
  if (Record > 2 * (C - 1)) return std::nullopt;
  TScoreboardPlace P;
  P.Grid = Record < C ? 0 : 1;
  // With 12 rows per grid, records 1 to 11 fill the first grid, record 12 becomes (12 - 1) % 11 +
  // 1 = row 1 of the second, and record 23 is not shown.
  P.Row = (Record - 1) % (C - 1) + 1;
  return P;
}

void FillScoreboardGrids(TResultTable& R, const TModelView& View, const TScoreboardFillOptions& O,
                         TScoreboardGridText& First, TScoreboardGridText& Second) {
  TScoreboardGridText* Grids[2] = {&First, &Second};
  Grids[0]->RowCount = ScoreboardRowCount(O, false);
  // In the single layout the second grid keeps the caller's row count, yet its cells are still
  // reset below.
  Grids[1]->RowCount = O.TwoGrids ? ScoreboardRowCount(O, true) : Grids[1]->RowCount;
  for (TScoreboardGridText* G : Grids) {
    G->Rows.resize(static_cast<size_t>(std::max(G->RowCount, 1)));
    for (auto& Row : G->Rows) Row.assign(G->Keys.size(), std::nullopt);
  }
  // An undefined table ends the fill here, so the cells stay nullopt instead of becoming "".
  if (!R.Defined()) return;
  const TSessionInfo& Session = View.ViewSession();
  TScoreboardCellContext Context = ScoreboardCellContext(Session, O.ShowMinutes, O.ShowAsSpeed);
  const ArrayOfCompetitors& Cars = View.ViewCompetitors();
  DbTable& T = R.Table();
  // Which body rows a table row filled: the others are emptied, so that no
  // grid row goes on showing a car the table no longer holds there.
  std::vector<bool> Filled[2] = {std::vector<bool>(First.Rows.size(), false),
                                 std::vector<bool>(Second.Rows.size(), false)};
  int Record = 0;
  for (T.First(); !T.Eof(); T.Next()) {
    const DbValue P = R.Get("P");
    // Skipped rows do not advance Record, so the rows shown close up: with TopRow 5, position 5
    // lands in row 1. A null position is skipped only when a Top Row is set.
    if (O.TopRow > 0 && (P.IsNull() || P.AsInt64() < O.TopRow)) continue;
    if (O.ExcludeOtherClasses && !O.TeamClass.empty() && R.Get("CLASS").AsString() != O.TeamClass) continue;
    ++Record;
    int Row = Record;
    // The position itself picks the row, so missing positions leave gaps that the last loop
    // empties, and of two rows with the same position the later one overwrites the earlier. A null
    // position falls back to the running count.
    if (O.RowByPosition && !P.IsNull()) Row = static_cast<int>(P.AsInt64());
    const auto Place = ScoreboardPlace(Row, First.RowCount, O.TwoGrids);
    if (!Place) continue;
    TScoreboardGridText& G = *Grids[Place->Grid];
    // Drops positions of zero or below, which would hit the title row, and records past the grid's
    // end.
    if (Place->Row <= 0 || Place->Row >= G.RowCount) continue;
    const DbValue Nr = R.Get("Nr");
    const int32_t Car = Nr.IsNull() ? -1 : View.FindLiveCar(Trim(Nr.AsString()));
    const TCompetitorInfo* C = Car >= 0 && static_cast<size_t>(Car) < Cars.size() ? &Cars[Car] : nullptr;
    // Assigned for each row, also when no car is found, because Context is shared and a mark would
    // otherwise carry over to the next row. A car now ranked 3 and previously 5 gets the asterisk.
    Context.GainedPlaces = C && C->Rank < C->PreviousRank && C->ElapsedTime >= 0;
    auto& Cells = G.Rows[static_cast<size_t>(Place->Row)];
    Filled[Place->Grid][static_cast<size_t>(Place->Row)] = true;
    for (size_t K = 0; K < G.Keys.size(); ++K) {
      const std::string Key = G.Keys[K] == "LD" ? std::string("LapsDown") : G.Keys[K];
      // A key without a table field keeps its nullopt, which hands the cell to the drawing.
      if (!R.HasField(Key)) continue;
      Cells[K] = FormatFieldCell(Key, R.Get(Key), Context);
    }
  }
  for (int G = 0; G < 2; ++G)
    for (size_t Row = 1; Row < Grids[G]->Rows.size(); ++Row)
      if (!Filled[G][Row]) Grids[G]->Rows[Row].assign(Grids[G]->Keys.size(), std::string());
}

TScoreboardFlag ScoreboardFlagOf(const std::string& TrackStatus) {
  // The match is case-sensitive, so a lower-case letter ends up as Unflagged.
  switch (TrackStatus.empty() ? 'U' : TrackStatus[0]) {
    case 'C': return TScoreboardFlag::Checker;
    case 'G': return TScoreboardFlag::Green;
    case 'R': return TScoreboardFlag::Red;
    case 'W': return TScoreboardFlag::White;
    case 'Y': return TScoreboardFlag::Yellow;
    default: return TScoreboardFlag::Unflagged;
  }
}

const char* ScoreboardFlagFile(TScoreboardFlag Flag) {
  switch (Flag) {
    case TScoreboardFlag::Green: return "flag_green.png";
    case TScoreboardFlag::Yellow: return "flag_yellow.png";
    case TScoreboardFlag::Red: return "flag_red.png";
    case TScoreboardFlag::White: return "flag_white.png";
    case TScoreboardFlag::Checker: return "flag_checker.png";
    case TScoreboardFlag::Unflagged: break;
  }
  return "flag_unflagged.png";
}

TScoreboardPanel ScoreboardPanelValues(const TSessionInfo& S, const TSessionInfo& Live, bool Oval) {
  TScoreboardPanel P;
  const std::string Status = S.TrackStatus.empty() ? std::string("U") : S.TrackStatus;
  P.Flag = ScoreboardFlagOf(Status);
  P.Session = S.RunName;
  double G = S.GreenTime, Y = S.YellowTime;
  // The stored totals lack the flag period still running, so its time is added to the matching
  // colour only: elapsed 500 with a flag start of 440 adds 59 seconds.
  const double Running = S.ElapsedSeconds - S.FlagStart - 1;
  if (P.Flag == TScoreboardFlag::Green) G += Running;
  if (P.Flag == TScoreboardFlag::Yellow) Y += Running;
  auto Compact = [](double Seconds) { return FormatSeconds(Seconds, true, 0); };
  if (S.RunType == "R") {
    P.GreenTime = std::to_string(S.GreenLaps) + "/" + Compact(G);
    std::string YText;
    if (P.Flag == TScoreboardFlag::Yellow) {
      YText = NormalizeTimeText(FormatSeconds(std::round(Y), false, 3));
      // The rounded time still carries three zero decimals; the separator and those zeros, four
      // characters, are cut off. The search uses the locale's separator to match the formatted
      // text.
      const size_t At = YText.find(std::string(1, LocaleDecimalSeparator()) + "000");
      if (At != std::string::npos) YText.erase(At, 4);
    } else {
      YText = Compact(Y);
    }
    P.YellowTime = std::to_string(S.YellowLaps) + "/" + YText;
  } else if (!(S.RunType == "Q" && Oval)) {
    P.GreenTime = Compact(G);
    P.YellowTime = Compact(Y);
  }
  P.SessionTime = Compact(S.ElapsedSeconds);
  if (S.RunType != "R") {
    P.TimeToGo = S.TimeToGo;
  } else if (S.TimeToGo == "0") {
    // A time text of "0" means laps alone are shown. Otherwise 25 laps and "0:30:00" give
    // "25/0:30:00", while a lap count outside 1 to 89999 leaves just the time.
    P.TimeToGo = std::to_string(S.LapsToGo);
  } else if (S.LapsToGo > 0 && S.LapsToGo < 90000) {
    P.TimeToGo = std::to_string(S.LapsToGo) + "/" + S.TimeToGo;
  } else {
    P.TimeToGo = S.TimeToGo;
  }
  P.TotalLaps = std::to_string(S.SessionLaps);
  P.YellowPeriods = std::to_string(S.NumYellows);
  P.TimeOfDay = S.TimeOfDay;

  // Layout and captions follow the live session.
  P.StripLayout = Live.RunType == "Q" && Live.Series == "INDY" && !Oval;
  P.TotalLapsVisible = Live.RunType != "R";
  if (Live.RunType == "R") {
    // The same three cases as for the value above, but tested on the live session, so caption and
    // value can differ in form while another session is viewed.
    if (Live.TimeToGo == "0")
      P.TimeToGoCaption = "Laps To Go";
    else if (Live.LapsToGo > 0 && Live.LapsToGo < 90000)
      P.TimeToGoCaption = "Laps/Time To Go";
    else
      P.TimeToGoCaption = "Time To Go";
    P.GreenCaption = "Green Laps/Time";
    P.YellowCaption = "Yellow Laps/Time";
  } else if (Live.RunType == "Q" && Oval && !P.StripLayout) {
    P.GreenCaption.clear();
    P.YellowCaption.clear();
  }
  return P;
}
