/*
 * Turns the best lap table into what a string grid shows: column titles, sample texts for widths,
 * cell texts, heat colours, cell looks and sort fields, without touching a widget. The layout
 * comes first, and the other steps read it by position: seven fixed columns, then from column 7 on
 * three per section (time, delta, rank), then the closing columns. Filling sets the table's
 * filter, walks its records and returns cell texts and car data row by row, which the look of a
 * cell then reads. Titles double as keys, since the code compares them to tell columns apart, so a
 * changed title must be changed in each place that tests it.
 */
#include "windows/bestlaps/core/BestLapsGrid.h"

#include <cmath>
#include <cstdio>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/ModelView.h"

namespace {

// True when Type holds at least one of Letters; a section's type is a set of letters, so one
// section can be of several kinds.
bool HasAny(const std::string& Type, const char* Letters) {
  return Type.find_first_of(Letters) != std::string::npos;
}
bool Begins(const std::string& S, const char* Prefix) { return S.rfind(Prefix, 0) == 0; }

// One ticked kind is enough to show a section of several kinds. A "T" counts as a trap speed only
// without a "P" beside it, so "TP" is not shown by the trap speed option, while "TS" still appears
// under standard sections.
bool KindShown(const std::string& Type, const TBestLapsChecks& C) {
  return (HasAny(Type, "S") && C.StandardSections) || (HasAny(Type, "C") && C.CustomSections) ||
         (HasAny(Type, "T") && !HasAny(Type, "P") && C.TrapSpeedSections) ||
         (HasAny(Type, "I") && C.IntermediateSections);
}

// Follows the seven fixed titles when the track has fewer than two sections. The bytes C2 B1 are
// the plus-minus sign in UTF-8, and the width samples compare against the same bytes.
const char* const kNoSectionTail[] = {"FL",  "Laps",  "LapTime", "\xC2\xB1 FLT", "PTS",
                                      "PTime", "\xC2\xB1 PT", "ElapsedTime", "TOD", "Average"};

}  // namespace

// Formats with Decimals places after first cutting the value to Precision significant digits, when
// Precision is above 0. 123456 with Precision 4 has 6 digits, so Keep is -2, Scale is 0.01 and the
// value becomes 123500. Infinite and not-a-number values give an empty text.
std::string BestLapsNumber(double Value, int32_t Decimals, int32_t Precision) {
  if (!std::isfinite(Value)) return "";
  // Zero must stay out, as its logarithm is minus infinity and has no digit count.
  if (Value != 0 && Precision > 0) {
    const int Digits = static_cast<int>(std::floor(std::log10(std::fabs(Value)))) + 1;
    const int Keep = Precision - Digits;
    // With Keep at Decimals or above, the final formatting already rounds at least as coarsely, so
    // a first rounding would add nothing.
    if (Keep < Decimals) {
      const double Scale = std::pow(10.0, Keep);
      Value = static_cast<double>(RoundHalfEven(Value * Scale)) / Scale;
    }
  }
  return FormatFixed(Value, Decimals < 0 ? 0 : Decimals);
}

// ---- Layout ------------------------------------------------------------------

TBestLapsLayout BestLapsLayout(const TBestLapsTrack& Track, const TBestLapsChecks& Checks,
                               const TBestLapsProgram& Program) {
  TBestLapsLayout L;
  const std::string Delta = Program.DeltaPercentage ? "Delta %" : "Delta";
  // Columns 0 to 6 are the same in both layouts; code further down relies on these numbers, such
  // as 2 for the car number and 7 for the first section.
  L.Titles = {"", "P", "No", "Class", "Driver", Checks.ShowSpeed ? "BestSpeed" : "BestTime", Delta};
  if (Track.SSections < 2) {
    for (const char* T : kNoSectionTail) L.Titles.push_back(T);
    return L;
  }
  L.SectionColumns = true;
  for (const TBestLapsSection& S : Track.List) {
    if (!S.LaidOut) continue;
    // The size before the pushes is the column of the section's time; its delta and rank follow at
    // +1 and +2.
    L.Sections.push_back({static_cast<int32_t>(L.Titles.size()), S.Index});
    L.Titles.push_back(S.Name);
    L.Titles.push_back(Delta);
    // The rank title swaps the name's first character for "R" and keeps up to two more: "S1" gives
    // "R1", "S12" gives "R12", and a one-letter name gives "R". The leading "R" is how later code
    // recognises a rank column.
    L.Titles.push_back("R" + (S.Name.size() > 1 ? S.Name.substr(1, 2) : std::string()));
  }
  for (const char* T : {"Engine", "FL", "Tow", "ElapsedTime", "TOD"}) L.Titles.push_back(T);
  if (Checks.ShowByDrivers) L.Titles.push_back("Rating");
  return L;
}

// Compares the titles in place with the option, so the caller can tell that they were made under
// the other setting. Without a "Delta %" title the answer is simply DeltaPercentage.
bool DeltaTitlesStale(const std::vector<std::string>& Titles, bool DeltaPercentage) {
  bool Percent = false;
  for (size_t I = 1; I < Titles.size(); ++I)
    if (Titles[I] == "Delta %") Percent = true;
  return DeltaPercentage != Percent;
}

// Gives one sample text per title, in the same order, long enough for the column's usual content;
// the sample is empty where the options turn a column off.
std::vector<std::string> BestLapsWidthSamples(const TBestLapsLayout& Layout, const TBestLapsTrack& Track,
                                              const TBestLapsChecks& Checks) {
  std::vector<std::string> Out;
  // Starts below any column, so that the first section name found opens a group.
  int32_t SectionEnd = -1;  // past the current section's rank column
  int32_t NameColumn = -1;
  bool On = false;
  for (size_t C = 0; C < Layout.Titles.size(); ++C) {
    const std::string& T = Layout.Titles[C];
    std::string W;
    if (T.empty() || T == "IDX") W = "";
    else if (T == "P" || T == "No") W = "000";
    else if (T == "Tow") W = "00.0000";
    else if (T == "Class") W = "XXXXX";
    else if (T == "Driver") W = "XXXXXXXXXXXXXXXX";
    else if (T == "Engine") W = Checks.Engine ? "XXXXXXXXXX" : "";
    else if (T == "Rating") W = Checks.ShowByDrivers ? "XXXXXXXXXX" : "";
    else if (T == "Track" || T == "Ambient" || T == "Humidity" || T == "Pressure" || T == "WindSpeed" ||
             T == "WindDirection")
      W = "";
    else if (T == "FL" || T == "P2P" || T == "Tire") W = "XXXX";
    else if (T == "ElapsedTime" || T == "TOD") W = "00:00:00.0000";
    else {
      // The default for times and for whatever title was not matched above; the branches below
      // narrow or empty it.
      W = "000.0000";
      if (!Layout.SectionColumns) {
        const bool Car = T == "Laps" || T == "LapTime" || T == "PTime" || T == "\xC2\xB1 FLT" ||
                         T == "\xC2\xB1 PT" || T == "PTS" || T == "Average";
        if (Checks.ShowByDrivers && Car) W = "";
        else if (T == "Laps") W = "000";
        else if (T == "PTS") W = "0000";
      } else if (C >= 7) {
        // A section's three columns: its name, its delta and its rank.
        if (const TBestLapsSection* S = Track.ByName(T); S && static_cast<int32_t>(C) >= SectionEnd) {
          NameColumn = static_cast<int32_t>(C);
          SectionEnd = NameColumn + 3;
          On = KindShown(S->Type, Checks);
        }
        if (static_cast<int32_t>(C) < SectionEnd) {
          if (!On) W = "";
          else if (static_cast<int32_t>(C) == NameColumn) W = Checks.HideSectionTimes ? "" : "000.0000";
          else if (Begins(T, "Delta")) W = Checks.HideDeltas ? "" : "000.000";
          else if (Begins(T, "R")) W = Checks.HideSectionRank ? "" : "000";
        }
      }
    }
    // Also reaches the lap's own delta in column 6, which lies outside the section groups.
    if (Checks.HideDeltas && Begins(T, "Delta")) W = "";
    Out.push_back(W);
  }
  return Out;
}

// ---- Filling -----------------------------------------------------------------

TColor HeatColor(const ArrayOfHeatMap& HeatMap, double Base, double Car) {
  if (HeatMap.empty() || Base <= 0) return 0;
  // Rounding to ten decimals removes floating-point noise, which could otherwise push a gap across
  // a row limit of the heat map.
  const double D = Car > 0 ? std::round((Base - Car) * 1e10) / 1e10 : 0.0;
  return HeatMap[HeatMapRow(HeatMap, D / Base * 100.0)].Color;
}

// Moves the table's cursor and leaves the filter set and the cursor past the last record. An
// absent or inactive table gives an empty grid.
TBestLapsGrid FillBestLapsGrid(TBestLapsTable& Table, const TBestLapsLayout& Layout, const TModelView& Model,
                               const ArrayOfHeatMap& HeatMap, TColor DefaultCarColor) {
  (void)DefaultCarColor;
  TBestLapsGrid G;
  DbTable* T = Table.Table();
  if (!T || !T->Active()) return G;
  const TBestLapsTrack Track = BestLapsTrackOf(Model);
  const TBestLapsChecks& Checks = Table.Checks;
  const TBestLapsProgram& Program = Table.Program;
  const TSessionInfo& Live = Model.LiveSession();
  // Time units per millisecond, taken as 1 when not set. Dividing by 1000 and K gives seconds, and
  // 3600000 * K is one hour.
  const double K = Live.TimeFactor > 0 ? Live.TimeFactor : 1.0;
  const int32_t Decimals = Live.Decimals;
  const int32_t Report = std::min(Live.Decimals, Program.ReportDigits);
  const double Metric = Live.Metric ? 1.609344 : 1.0;
  DbFilter F = {{"BestTime", DbCompare::Greater, DbValue(0)},
                {"BestTime", DbCompare::Less, DbValue(36000000)},
                {"BestTime", DbCompare::IsNotNull, DbValue()}};
  if (const std::string Team = Table.ClassFilter(Model); !Team.empty()) F.push_back(DbEq("Class", Team));
  T->SetFilter(F);
  T->SetFiltered(true);
  T->Refresh();
  T->First();
  // Read after filtering, from the first record in the table's current order; 0 when no record
  // passes. It is the divisor of the lap's percentage delta.
  const double Base = T->Eof() ? 0.0 : static_cast<double>(T->Get("BestTime").AsInt64());
  const TLapTimes& Ref = Table.ReferenceLap();
  // Shows a lap time as speed, as minutes or as seconds, in that order of preference; a missing
  // time stays blank. With K 1, a length of 2.5 and a time of 90000 give 2.5 / 90000 * 3600000 =
  // 100.000, or 160.934 when metric.
  const auto Time = [&](int64_t V) -> std::string {
    if (V <= 0 || V >= kBestLapsNoTime * K) return "";
    if (Checks.ShowSpeed && Live.TrackLength > 0)
      return BestLapsNumber(Live.TrackLength * Metric / double(V) * 3600000.0 * K, 3);
    if (Program.ShowMinutes) return FormatSeconds(double(V) / 1000.0 / K, true, Decimals, '.');
    return BestLapsNumber(double(V) / 1000.0 / K, Decimals);
  };
  // The heat map's leader: slot 1 of the view's order.
  const TArrayOfScoreboard& Order = Model.ViewOrder();
  // Slot 1 exists only from two entries on; without a leader the section cells get no heat colour.
  const TCompetitorInfo* Leader = Order.size() >= 2 ? Model.ViewCar(Order[1].CompetitorIndex) : nullptr;
  // Column -> field, once.
  // The section groups' cells come from the section walk alone.
  const size_t GroupsEnd = Layout.SectionColumns ? 7 + 3 * Layout.Sections.size() : 7;
  // -1 marks a column that the general pass leaves blank, either for want of a field or because
  // the section walk fills it.
  std::vector<int> Fields(Layout.Titles.size(), -1);
  for (size_t C = 0; C < Layout.Titles.size(); ++C) {
    const std::string Name = FieldOfTitle(Layout.Titles[C], Track);
    if (!Name.empty() && (C < 7 || C >= GroupsEnd)) Fields[C] = T->ColumnIndex(Name);
  }
  // The section walk: every laid-out section in the layout's order.
  struct TWalk {
    int32_t Column, Index, Value, Delta, Rank;
  };
  std::vector<TWalk> Walk;
  if (Layout.SectionColumns) {
    int32_t Column = 7;
    for (const TBestLapsSection& S : Track.List) {
      if (!S.Included) continue;
      // Tested before LaidOut, so a section that is included but not shown can also reveal that
      // the table lacks its field.
      if (!Table.HasSectionField(S.Index, S.Name)) {
        // A table made while the track had one section has none to gain.
        if (S.Length > 0 && Track.Sections > 1) {
          // Ends the walk but not the filling: the rows still come out with the sections gathered
          // so far, and the flag tells the caller that the table is out of date.
          G.RefreshNeeded = true;
          break;
        }
        continue;
      }
      if (!S.LaidOut) continue;
      Walk.push_back({Column, S.Index, T->ColumnIndex(SectionField(S.Index)),
                      T->ColumnIndex(SectionDeltaField(S.Index)), T->ColumnIndex(SectionRankField(S.Index))});
      Column += 3;
    }
  }
  for (; !T->Eof(); T->Next()) {
    std::vector<std::string> Row(Layout.Titles.size());
    const int64_t Best = T->Get("BestTime").AsInt64();
    for (size_t C = 0; C < Layout.Titles.size(); ++C) {
      if (Fields[C] < 0) continue;
      const DbValue V = T->Field(Fields[C]).Value();
      // A null field leaves its cell empty rather than showing 0.
      if (V.IsNull()) continue;
      const std::string& Title = Layout.Titles[C];
      const std::string Name = FieldOfTitle(Title, Track);
      if (Name == "Rank" || Name == "PTS" || Name == "FL" || Name == "Laps" || Name == "IDX")
        Row[C] = std::to_string(V.AsInt64());
      else if (Name == "No" || Name == "Driver" || Name == "Class" || Name == "Rating" || Name == "Engine")
        Row[C] = V.AsString();
      else if (Name == "BestTime" || Name == "LapTime" || Name == "PTime" || Name == "Average" ||
               Name == "PlusMinusFLT" || Name == "PlusMinusPT")
        Row[C] = Time(V.AsInt64());
      else if (Name == "Delta") {
        // A record with no positive gap, such as the reference itself, shows a blank delta.
        const int64_t D = V.AsInt64();
        if (D <= 0) continue;
        // Percent wins over speed, and speed over time. Percent and speed are negative for a
        // slower car: a gap of 450 on a Base of 90000 gives -0.5, and length 2.5 with times 100000
        // against 90000 gives 90 - 100 = -10. A time gap stays positive.
        if (Program.DeltaPercentage)
          Row[C] = Base > 0 ? BestLapsNumber(-double(D) / Base * 100.0, Report) : "";
        else if (Checks.ShowSpeed && Best > 0 && Table.ReferenceLapTime() > 0)
          Row[C] = BestLapsNumber((1.0 / double(Best) - 1.0 / double(Table.ReferenceLapTime())) * Live.TrackLength * Metric *
                                      3600000.0 * K,
                                  Report);
        else if (Program.ShowMinutes)
          Row[C] = FormatSeconds(double(D) / 1000.0 / K, true, Decimals, '.');
        else
          Row[C] = BestLapsNumber(double(D) / 1000.0 / K, Decimals);
      } else if (Name == "ElapsedTime" || Name == "Tow" || Name == "TOD") {
        if (V.AsInt64() > 0) Row[C] = FormatSeconds(double(V.AsInt64()) / 1000.0 / K, true, Decimals, '.');
      } else if (Begins(Title, "R")) {
        Row[C] = std::to_string(V.AsInt64());
      } else {
        Row[C] = BestLapsNumber(double(V.AsInt64()) / 1000.0 / K, Report, 12);
      }
    }
    TBestLapsRowCar Car;
    // One entry per column, so that a cell's column indexes it directly; an empty entry means no
    // heat colour.
    Car.Heat.assign(Layout.Titles.size(), std::nullopt);
    Car.Number = Trim(Row.size() > 2 ? Row[2] : std::string());
    // The car is found by the text of the "No" column, so the colours come from the live list and
    // not from the table. A record whose car is not found keeps its texts but has no car colours.
    const int32_t Index = Car.Number.empty() ? -1 : FindCompetitor(Car.Number);
    const TCompetitorInfo* Found = Model.LiveCar(Index);
    if (Found) {
      Car.Found = true;
      Car.ClassColor = GetClassColor(Found->ClassName);
      Car.CarColor = Found->CarColor;
      Car.PenColor = Found->PenColor;
    }
    for (const TWalk& W : Walk) {
      const size_t C = static_cast<size_t>(W.Column);
      if (C + 2 >= Row.size() || W.Value < 0) continue;
      // The section's Index is used as its position in Track.List, so the two must agree.
      const TBestLapsSection& S = Track.List[static_cast<size_t>(W.Index)];
      if (UpperCase(S.Name) == "STOPTIME") continue;
      const DbValue V = T->Field(W.Value).Value();
      const int64_t Sv = V.IsNull() ? 0 : V.AsInt64();
      // A time outside 1 to 999998 leaves the section's delta, rank and heat colour blank as well.
      if (Sv <= 0 || Sv >= 999999) continue;
      const double L = S.Length;
      // Trap sections show a speed even when times are chosen, but a section without a length has
      // to fall back to its time.
      const bool Speed = (Checks.ShowSpeed || HasAny(S.Type, "T")) && L > 0;
      if (Speed)
        Row[C] = BestLapsNumber(L * Metric / double(Sv) * 3600000.0 * K, Report);
      else if (Program.ShowMinutes)
        Row[C] = FormatSeconds(double(Sv) / 1000.0 / K, true, Report, '.');
      else
        Row[C] = BestLapsNumber(double(Sv) / 1000.0 / K, Report);
      const DbValue D = W.Delta >= 0 ? T->Field(W.Delta).Value() : DbValue();
      const size_t U = static_cast<size_t>(W.Index);
      if (Program.DeltaPercentage) {
        // The percentage is taken of the reference lap's own section: a delta of 150 on 30000
        // gives -0.5. Without a reference time of at least 1 the cell stays blank.
        const int64_t R = U < Ref.Sections.size() ? Ref.Sections[U].SectionTime : 0;
        if (R >= 1 && !D.IsNull()) Row[C + 1] = BestLapsNumber(-double(D.AsInt64()) / double(R) * 100.0, Report);
      } else if (!D.IsNull()) {
        // A speed's delta is read as thousandths of a speed, so the time factor K applies only to
        // the other case.
        Row[C + 1] = Speed ? BestLapsNumber(double(D.AsInt64()) / 1000.0, Report)
                           : BestLapsNumber(double(D.AsInt64()) / 1000.0 / K, Report);
      }
      const DbValue R = W.Rank >= 0 ? T->Field(W.Rank).Value() : DbValue();
      if (!R.IsNull()) Row[C + 2] = std::to_string(R.AsInt64());
      // The heat map against the leader's (or the class leader's) section.
      if (HeatMap.empty() || !Leader || U >= Leader->BestLap.Sections.size()) continue;
      const double Lt = Leader->BestLap.Sections[U].SectionTime;
      if (Lt <= 0 || Lt >= 3600000.0 * K || Trim(Row[C]).empty()) continue;
      // The overall leader's time is the fallback; with other classes excluded, the leader of the
      // car's own class replaces it if that car has a time for this section.
      double B = Lt;
      if (Program.MainExcludeOtherClasses && Found && Found->ClassIndex >= 0 &&
          static_cast<size_t>(Found->ClassIndex) < Model.ClassList().size()) {
        const TCompetitorInfo* CL =
            Model.ViewCar(Model.ClassList()[static_cast<size_t>(Found->ClassIndex)].LeaderIndex);
        if (CL && U < CL->BestLap.Sections.size() && CL->BestLap.Sections[U].SectionTime > 0)
          B = CL->BestLap.Sections[U].SectionTime;
      }
      // Taken from the live car's best lap, not from the cell, and converted to seconds like the
      // base. It stays 0 when the car has no time there.
      double Mine = 0;
      if (Found && U < Found->BestLap.Sections.size() && Found->BestLap.Sections[U].SectionTime >= 1)
        Mine = Found->BestLap.Sections[U].SectionTime / K / 1000.0;
      Car.Heat[C] = HeatColor(HeatMap, B / K / 1000.0, Mine);
    }
    // Cells and Cars grow together, so one index serves both for the same record.
    G.Cells.push_back(std::move(Row));
    G.Cars.push_back(std::move(Car));
  }
  return G;
}

// ---- Looks -------------------------------------------------------------------

TBestLapsCellLook BestLapsCellLook(const TBestLapsPaint& P, const TBestLapsLayout& Layout,
                                   const TBestLapsTrack& Track, int32_t Col, int32_t Row,
                                   const std::vector<std::string>* Cells, const TBestLapsRowCar* Car) {
  // Backgrounds are laid in rising priority, each later one replacing the earlier: band, team or
  // highlight colour, class colour, car colour, session best, heat map.
  TBestLapsCellLook L;
  static const std::string None;
  const auto Title = [&](int32_t C) -> const std::string& {
    return C >= 0 && static_cast<size_t>(C) < Layout.Titles.size() ? Layout.Titles[static_cast<size_t>(C)] : None;
  };
  const auto Text = [&](int32_t C) -> const std::string& {
    return Cells && C >= 0 && static_cast<size_t>(C) < Cells->size() ? (*Cells)[static_cast<size_t>(C)] : None;
  };
  if (Row == 0) {
    L.Text = Title(Col);
    if (P.UseAlternateSectionNames)
      if (const TBestLapsSection* S = Track.ByName(L.Text); S && !S->Alias.empty()) L.Text = S->Alias;
    L.Background = P.TitleColor;
    L.TextColor = ContrastColor(P.TitleColor, 0);
    L.Align = TCellTextAlign::Center;
    return L;
  }
  L.Text = Text(Col);
  const bool Found = Car && Car->Found;
  // Bands of RowsToShade rows, counted from row 1.
  const int32_t Band = (Row - 1) / std::max(1, P.RowsToShade);
  L.Background = Band % 2 == 1 ? P.ShadeColor : P.WindowColor;
  const int32_t Place = Found && !P.TeamCars.empty() ? TeamListPlace(P.TeamCars, Car->Number) : 0;
  if (Place == 1) {
    L.Background = P.TeamCarColor;
    L.FontGrow = P.TeamGrowFont;
    L.Bold = P.TeamBoldFont;
  } else if (Place == 2) {
    L.Background = P.HighlightColor;
  }
  const std::string& T = Title(Col);
  // The class colour marks just the columns that identify the car, and a team or highlighted car
  // keeps its own colour even there.
  if (Found && (T == "Class" || T == "P" || T == "No" || T == "Driver")) {
    L.Background = Car->ClassColor;
    if (Place == 1) L.Background = P.TeamCarColor;
    else if (Place == 2) L.Background = P.HighlightColor;
  }
  TColor Font = 0;
  // Covers the whole row, team colours included. A car still at the default colour with pen 0
  // counts as uncoloured and keeps the background chosen so far.
  if (P.CarColorRows && Found && (Car->CarColor != P.DefaultCarColor || Car->PenColor != 0)) {
    L.Background = Car->CarColor;
    Font = Car->PenColor;
  }
  // Needed here for the columns that return early; it is worked out again below once the
  // background is final.
  L.TextColor = ContrastColor(L.Background, Font);
  L.RightLine = true;
  if (Col == 0) {
    L.DrawText = false;
    return L;
  }
  if (Col == 1 || Col == 3) {
    L.Align = TCellTextAlign::Center;
    return L;
  }
  if (Col == 4) {
    L.Align = TCellTextAlign::Left;
    L.Indent = 2;
    return L;
  }
  if (!Layout.SectionColumns) {
    L.Align = TCellTextAlign::Right;
    L.Indent = 5;
    return L;
  }
  if (Col >= 7) {
    // Finds the first column of the group: column 11 gives 7 + 3 * (4 / 3) = 10, whose rank is in
    // column 12. A rank of "1" colours the group's three cells. The "R" test keeps out the Engine,
    // FL and Tow columns, which follow the sections in the same step of three.
    const int32_t Group = 7 + 3 * ((Col - 7) / 3);
    if (static_cast<size_t>(Group + 2) < Layout.Titles.size() && Begins(Title(Group + 2), "R") &&
        Text(Group + 2) == "1")
      L.Background = P.SessionBestColor;
  }
  // Heat is stored for a section's time column alone, so its delta and rank cells keep the session
  // best colour.
  if (P.HeatMap && Car && static_cast<size_t>(Col) < Car->Heat.size() && Car->Heat[static_cast<size_t>(Col)])
    L.Background = *Car->Heat[static_cast<size_t>(Col)];
  L.TextColor = ContrastColor(L.Background, Font);
  // Multiples of three are the lap delta in column 6 and the rank column of each section, 9, 12
  // and so on.
  if (Col % 3 == 0 || T == "ElapsedTime" || T == "TOD" || T == "Tow") {
    L.Align = TCellTextAlign::Right;
    L.Indent = 5;
  } else {
    L.Align = TCellTextAlign::Center;
  }
  return L;
}

// ---- Mouse ---------------------------------------------------------------------

std::string BestLapsSortField(const TBestLapsLayout& Layout, const TBestLapsTrack& Track, int32_t Col) {
  if (Col < 0 || static_cast<size_t>(Col) >= Layout.Titles.size()) return "";
  const auto& T = Layout.Titles;
  if (!Layout.SectionColumns) return FieldOfTitle(T[static_cast<size_t>(Col)], Track);
  // The lap delta sorts by BestTime, like the column before it.
  static const char* const Fixed[] = {"", "Rank", "No", "Class", "Driver", "BestTime", "BestTime"};
  if (Col <= 6) return Fixed[Col];
  if (Track.ByName(T[static_cast<size_t>(Col)])) return FieldOfTitle(T[static_cast<size_t>(Col)], Track);
  // The delta and rank titles do not name their section, so such a column goes back to the group's
  // first title: column 9 gives Group 7.
  const size_t Group = static_cast<size_t>(7 + 3 * ((Col - 7) / 3));
  return Group < T.size() ? FieldOfTitle(T[Group], Track) : std::string();
}

// Switches between one fixed column and all columns up to the driver. With 5 fixed, a click on
// titles 0 to 6 returns 1; with 1 fixed, a click elsewhere returns the index of "Driver" plus one,
// which is 5 in the standard layout. Otherwise the number stays as it is.
int32_t BestLapsFixedColumns(const std::vector<std::string>& Titles, int32_t FixedNow, int32_t Col, int32_t Row) {
  if (Row == 0 && Col >= 0 && Col <= FixedNow + 1) return 1;
  if (FixedNow == 1)
    for (size_t I = 0; I < Titles.size(); ++I)
      if (Titles[I] == "Driver") return static_cast<int32_t>(I) + 1;
  return FixedNow;
}
