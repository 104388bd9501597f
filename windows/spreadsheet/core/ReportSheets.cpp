/*
 * Builds car timing reports for a spreadsheet in two stages. CopyReportModel first takes out of
 * the model view what the reports read, and each report function then turns that copy into a list
 * of sheet operations without touching a sheet. PlaySheetOps later carries such a list out on an
 * ISheet, strictly in order, and the order matters because later fills and formulas land on cells
 * that earlier steps cleared or wrote. The ranked reports describe their columns and hand them to
 * RankingTable, which places a car by its rank; StintReport lays out its own rows in position
 * order.
 */
#include "windows/spreadsheet/core/ReportSheets.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "common/CellNames.h"
#include "common/Colors.h"
#include "common/TimeText.h"
#include "model/ModelView.h"

namespace {

// The model keeps this value while a car has no lap without a tow.
constexpr int32_t kNoNonTowTime = 9999999;

}  // namespace

// Returns the number of operations carried out: Ops.size() when the list ran through, else the
// index of the one that was refused. What was written before a refusal stays on the sheet.
// Exceptions other than TSheetError pass through to the caller.
size_t PlaySheetOps(ISheet& Sheet, const TSheetOps& Ops, std::string* Why) {
  for (size_t I = 0; I < Ops.size(); ++I) {
    const TSheetOp& Op = Ops[I];
    try {
      switch (Op.Kind) {
        case TSheetOp::TKind::Clear:
          Sheet.Clear(Op.Range);
          break;
        case TSheetOp::TKind::Values:
          // Only the top left corner of the range is handed over here and for formulas; the extent
          // comes from the data itself, so rows may be wider than the range says.
          Sheet.SetBlock(Op.Range.Top, Op.Range.Left, Op.Values);
          break;
        case TSheetOp::TKind::Formulas:
          Sheet.SetFormulaColumn(Op.Range.Top, Op.Range.Left, Op.Formulas);
          break;
        case TSheetOp::TKind::Fill:
          Sheet.Fill(Op.Range, Op.Color);
          break;
        case TSheetOp::TKind::FontRows:
          Sheet.SetFontColor(Op.Range, Op.Color, true);
          break;
        case TSheetOp::TKind::BoldRows:
          Sheet.SetBoldRows(Op.Range);
          break;
        case TSheetOp::TKind::Width:
          Sheet.SetColumnWidths(Op.Range, Op.Width);
          break;
      }
    } catch (const TSheetError& E) {
      // Why may be null when the caller doesn't want the reason, and it is left untouched when
      // nothing is refused.
      if (Why) *Why = E.what();
      return I;
    }
  }
  return Ops.size();
}

// Accepts capital letters followed by digits up to the end of the text, so "B12" gives row 12 and
// the index of column B. Lower case, blanks and "$" are refused.
std::optional<TStartCell> ParseStartCell(const std::string& Text) {
  size_t Letters = 0;
  while (Letters < Text.size() && Text[Letters] >= 'A' && Text[Letters] <= 'Z') ++Letters;
  // Refuses text without leading letters (empty text included), with more than three, or with
  // letters and no row number after them.
  if (Letters == 0 || Letters > 3 || Letters == Text.size()) return std::nullopt;
  int64_t Row = 0;
  for (size_t I = Letters; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9') return std::nullopt;
    Row = Row * 10 + (Text[I] - '0');
    // 1048576 is the last row of an Excel sheet. Testing after every digit also keeps Row small,
    // so a very long run of digits can't overflow it.
    if (Row > 1048576) return std::nullopt;
  }
  // Rows count from 1, so "A0" is refused here.
  if (Row < 1) return std::nullopt;
  TStartCell S;
  S.Column = ColumnLettersToIndex(Text.substr(0, Letters));
  S.Row = int32_t(Row);
  return S;
}

// The row of the car is relative and the first data row is fixed with "$". For column E, row 7 and
// first data row 5 the result is "=E7-E$5", the gap to the top row of the table.
std::string DeltaFormula(int32_t TimeColumn, int32_t Row, int32_t FirstDataRow) {
  const std::string T = ExcelColumnName(TimeColumn);
  return "=" + T + std::to_string(Row) + "-" + T + "$" + std::to_string(FirstDataRow);
}

TReportModel CopyReportModel(const TModelView& View) {
  TReportModel M;
  const TSessionInfo& S = View.LiveSession();
  // Held at 1 or more because Seconds divides by it.
  M.TimeFactor = S.TimeFactor < 1 ? 1 : S.TimeFactor;
  M.TrackLength = S.TrackLength;
  M.TrackDataLength = View.Track().Length;
  M.Metric = S.Metric != 0;
  const TArrayOfScoreboard& Order = View.PositionOrder();
  // Entry 0 of the position order is skipped; the places start at 1. What is kept are indexes into
  // the car list, which StintReport checks against its size before use.
  for (size_t P = 1; P < Order.size(); ++P) M.PositionOrder.push_back(Order[P].CompetitorIndex);
  // The sections have to be copied before the cars, because Entries sizes its lists by M.Sections.
  for (const TSectionData& D : View.Track().SectionList) M.Sections.push_back({D.Name, D.Length, D.SectionType});
  const ArrayOfCompetitors& Cars = View.LiveCompetitors();
  M.Cars.reserve(Cars.size());
  for (const TCompetitorInfo& C : Cars) {
    TReportCar R;
    R.Number = C.Number;
    R.LastName = C.LastName;
    R.Engine = C.Engine;
    R.CarColor = C.CarColor;
    R.BestLapRank = C.BestLap.Rank;
    R.BestLapLap = C.BestLap.Lap;
    R.BestLapTime = C.BestLap.LapTime;
    R.BestSpeed = C.BestSpeed;
    R.BestSectorsRank = C.BestSectors.Rank;
    R.BestSectorsTime = C.BestSectors.LapTime;
    R.NonTowRank = C.NonTowRank;
    // Folds both forms of "no time" into 0, which LapSpeed turns into an empty cell. Without this
    // the placeholder would be shown as a real, very slow lap.
    R.NonTowFastTime = (C.NonTowFastTime <= 0 || C.NonTowFastTime >= kNoNonTowTime) ? 0 : C.NonTowFastTime;
    // Gives one entry per track section whatever the length of the car's own list, so one index
    // fits Sections, BestSectors and BestLapSections. With five sections and three times, entries
    // 0 to 2 are marked Has; times beyond the track's sections are dropped.
    auto Entries = [&M](const std::vector<TSectionTimes>& From) {
      std::vector<TReportSectionTime> Out(M.Sections.size());
      for (size_t I = 0; I < Out.size() && I < From.size(); ++I) {
        Out[I].Has = true;
        Out[I].Time = From[I].SectionTime;
        Out[I].Rank = From[I].SectionRank;
        Out[I].Lap = From[I].Lap;
        Out[I].Elapsed = From[I].ElapsedTime;
        Out[I].TOD = From[I].TOD;
      }
      return Out;
    };
    R.BestSectors = Entries(C.BestSectors.Sections);
    R.BestLapSections = Entries(C.BestLap.Sections);
    R.LapDrivers.reserve(C.LapTimes.size());
    R.LapTimes.reserve(C.LapTimes.size());
    // LapDrivers and LapTimes are filled together and keep the positions of the model's list. The
    // reports index both by lap number, so no entry may be skipped here.
    for (const TLapTimes& L : C.LapTimes) {
      R.LapDrivers.push_back(L.Driver);
      R.LapTimes.push_back(L.LapTime);
    }
    R.FirstName = C.FirstName;
    R.Laps = C.Laps;
    for (const TSectionTimes& Stop : C.PitStopList) R.PitStopLaps.push_back(Stop.Lap);
    M.Cars.push_back(std::move(R));
  }
  return M;
}

// The car's own colour goes before the follow list, and no value means the row is left unfilled.
std::optional<uint32_t> ReportRowFill(const TReportCar& Car, bool CarColors, const TReportLooks& Looks) {
  // A car still carrying the default colour counts as having none and goes on to the follow list.
  if (CarColors && Car.CarColor != Looks.DefaultCarColor) return Car.CarColor;
  if (Looks.FollowCars.empty()) return std::nullopt;
  // Commas on both ends make whole numbers match, so car "5" isn't found in "55". With "24,5" the
  // list becomes ",24,5,": car 24 is found at 0 and takes the team colour, car 5 at 3 and takes
  // the follow colour. A blank after a comma would prevent the match.
  const std::string List = "," + Looks.FollowCars + ",";
  const size_t At = List.find("," + Car.Number + ",");
  if (At == std::string::npos) return std::nullopt;
  return At == 0 ? Looks.TeamCarColor : Looks.FollowCarsColor;
}

namespace {

// One column of a report table: its header, width and the value of a car
// (none: the cell is not written). A delta column holds formulas on the
// column DeltaOf columns to its left instead.
struct TRankColumn {
  std::string Header;
  double Width;
  std::function<TSheetValue(const TReportCar&)> Value;
  // Above 0 marks a delta column. Value may then be null, because RankingTable doesn't call it for
  // such a column.
  int32_t DeltaOf = 0;
};

// All four bounds are inclusive, so a single cell has equal top and bottom and equal left and
// right.
TSheetOp Op(TSheetOp::TKind Kind, int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) {
  TSheetOp O;
  O.Kind = Kind;
  O.Range = {Top, Left, Bottom, Right};
  return O;
}

// A table of ranked rows: its columns from the start cell on, the rank a car
// takes in it, where the header fill, the row fills and the clear end
// (column indexes; -1: the last column), and what a row adds after its fill.
struct TTableSpec {
  TStartCell Start;
  std::vector<TRankColumn> Columns;
  std::function<int32_t(const TReportCar&)> RankOf;
  // These three ends are relative to the start column. For a table starting at column 4, an index
  // of 5 means sheet column 9.
  int32_t HeaderFillLast = -1;
  int32_t RowFillLast = -1;
  int32_t ClearLast = -1;
  // Receives the sheet row, not the rank, and may be left empty.
  std::function<void(const TReportCar&, int32_t Row, TSheetOps&)> AfterFill;
};

// Leaves the three ends at -1 and AfterFill empty, so clear and fills span exactly the table's
// columns.
TTableSpec PlainTable(TStartCell Start, std::vector<TRankColumn> Columns,
                      std::function<int32_t(const TReportCar&)> RankOf) {
  TTableSpec T;
  T.Start = Start;
  T.Columns = std::move(Columns);
  T.RankOf = std::move(RankOf);
  return T;
}

// The table's common steps: clear, header row, widths, title fill and font,
// then the ranked rows (a block per run of ranks held by a car), their delta
// formulas and their fills (one per run of rows of one colour).
TSheetOps RankingTable(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                       const TTableSpec& T) {
  TSheetOps Ops;
  const int32_t First = T.Start.Column;
  const int32_t Last = First + int32_t(T.Columns.size()) - 1;
  auto LastOf = [&](int32_t Index) { return Index < 0 ? Last : First + Index; };
  const int32_t HeaderRow = T.Start.Row;
  // Covers the header and one row per car: with the header in row 5 and 20 cars, rows 5 to 25. It
  // has to come first, before anything is written to the same cells.
  if (Options.ClearCells)
    Ops.push_back(
        Op(TSheetOp::TKind::Clear, HeaderRow, First, HeaderRow + int32_t(Model.Cars.size()), LastOf(T.ClearLast)));
  TSheetOp Header = Op(TSheetOp::TKind::Values, HeaderRow, First, HeaderRow, Last);
  Header.Values.emplace_back();
  for (const TRankColumn& C : T.Columns) Header.Values.back().emplace_back(C.Header);
  Ops.push_back(std::move(Header));
  for (size_t K = 0; K < T.Columns.size(); ++K) {
    TSheetOp W = Op(TSheetOp::TKind::Width, HeaderRow, First + int32_t(K), HeaderRow, First + int32_t(K));
    W.Width = T.Columns[K].Width;
    Ops.push_back(std::move(W));
  }
  TSheetOp TitleFill = Op(TSheetOp::TKind::Fill, HeaderRow, First, HeaderRow, LastOf(T.HeaderFillLast));
  TitleFill.Color = Looks.TitleColor;
  Ops.push_back(std::move(TitleFill));
  TSheetOp Font = Op(TSheetOp::TKind::FontRows, HeaderRow, First, HeaderRow, Last);
  Font.Color = ContrastColor(Looks.TitleColor, 0x000000);
  Ops.push_back(std::move(Font));
  Ops.push_back(Op(TSheetOp::TKind::BoldRows, HeaderRow, First, HeaderRow, Last));

  // Rank to car; a rank two cars hold goes to the later one, as the rows
  // would be written over one another in list order.
  std::map<int32_t, const TReportCar*> Ranked;
  for (const TReportCar& C : Model.Cars) {
    // A rank of 0 or below means the car has no place in this table, and it gets no row.
    const int32_t R = T.RankOf(C);
    if (R > 0) Ranked[R] = &C;
  }
  const int32_t FirstDataRow = HeaderRow + 1;
  // Ranks 1, 2 and 4 make two runs, 1 to 2 and 4 alone. The row for rank 3 belongs to no block, so
  // it isn't written and keeps what it held unless the table was cleared.
  auto It = Ranked.begin();
  while (It != Ranked.end()) {
    // A run of consecutive ranks.
    auto End = std::next(It);
    while (End != Ranked.end() && End->first == std::prev(End)->first + 1) ++End;
    // The rank itself decides the row: with the header in row 5, rank 3 goes to row 8, whether or
    // not ranks 1 and 2 are held.
    const int32_t Top = HeaderRow + It->first;
    const int32_t Bottom = HeaderRow + std::prev(End)->first;
    TSheetOp Rows = Op(TSheetOp::TKind::Values, Top, First, Bottom, Last);
    std::vector<TSheetOp> Deltas;
    for (size_t K = 0; K < T.Columns.size(); ++K) {
      if (T.Columns[K].DeltaOf <= 0) continue;
      const int32_t Column = First + int32_t(K);
      TSheetOp D = Op(TSheetOp::TKind::Formulas, Top, Column, Bottom, Column);
      for (auto R = It; R != End; ++R)
        D.Formulas.push_back(DeltaFormula(Column - T.Columns[K].DeltaOf, HeaderRow + R->first, FirstDataRow));
      Deltas.push_back(std::move(D));
    }
    std::vector<std::optional<uint32_t>> Fills;
    for (auto R = It; R != End; ++R) {
      const TReportCar& Car = *R->second;
      std::vector<TSheetValue> Row;
      // A delta cell gets an empty value in the block merely to keep the later columns in their
      // places.
      for (const TRankColumn& C : T.Columns) Row.push_back(C.DeltaOf > 0 ? TSheetValue{} : C.Value(Car));
      Rows.Values.push_back(std::move(Row));
      Fills.push_back(ReportRowFill(Car, Options.CarColors, Looks));
    }
    Ops.push_back(std::move(Rows));
    // The formulas follow the block that spans the same cells, so its empty values can't replace
    // them.
    for (TSheetOp& D : Deltas) Ops.push_back(std::move(D));
    for (size_t I = 0; I < Fills.size();) {
      size_t J = I + 1;
      while (J < Fills.size() && Fills[J] == Fills[I]) ++J;
      if (Fills[I]) {
        TSheetOp F = Op(TSheetOp::TKind::Fill, Top + int32_t(I), First, Top + int32_t(J) - 1, LastOf(T.RowFillLast));
        F.Color = *Fills[I];
        Ops.push_back(std::move(F));
      }
      I = J;
    }
    // Runs after the row fills so that highlights added here lie over the row's colour.
    if (T.AfterFill)
      for (auto R = It; R != End; ++R) T.AfterFill(*R->second, HeaderRow + R->first, Ops);
    It = End;
  }
  return Ops;
}

// Model times count thousandths of a second divided further by the time factor: 83456 with factor
// 1 and 834560 with factor 10 both give 83.456.
double Seconds(int64_t Time, int32_t TimeFactor) { return double(Time) / 1000.0 / double(TimeFactor); }

// The speed of a lap over the track's length; none without a length or a time.
TSheetValue LapSpeed(const TReportModel& M, int64_t Time) {
  // 3600000 is the number of milliseconds in an hour, and the time factor cancels the finer unit
  // of Time. A length of 2.5 and a time of 45000 with factor 1 give 2.5 / 45000 * 3600000 = 200,
  // in miles per hour before the metric conversion.
  if (M.TrackLength <= 0 || Time <= 0) return {};
  const double Mph = M.TrackLength / double(Time) * 3600000.0 * double(M.TimeFactor);
  return M.Metric ? Mph * kKmPerMile : Mph;
}

// Takes the same function the table ranks by, so the number shown agrees with the row the car is
// placed in.
TRankColumn PlaceColumn(const std::function<int32_t(const TReportCar&)>& RankOf) {
  return {"P", 2, [RankOf](const TReportCar& C) { return TSheetValue(int64_t(RankOf(C))); }};
}
TRankColumn CarColumn() {
  return {"Car", 3, [](const TReportCar& C) { return TSheetValue(C.Number); }};
}
TRankColumn DriverColumn() {
  return {"Driver", 15, [](const TReportCar& C) { return TSheetValue(C.LastName); }};
}
// Of counts columns to the left, so the default needs the time column directly before this one.
// Inserting a column between them means passing a larger number.
TRankColumn DeltaColumn(int32_t Of = 1) { return {"Delta", 8, nullptr, Of}; }
TRankColumn EngineColumn() {
  return {"Engine", 8, [](const TReportCar& C) { return TSheetValue(C.Engine); }};
}

}  // namespace

TSheetOps FastLapReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                        TStartCell Start) {
  auto Rank = [](const TReportCar& C) { return C.BestLapRank; };
  const int32_t TF = Model.TimeFactor;
  const bool Metric = Model.Metric;
  std::vector<TRankColumn> Cols = {
      PlaceColumn(Rank),
      CarColumn(),
      DriverColumn(),
      {"FLap", 3, [](const TReportCar& C) { return TSheetValue(int64_t(C.BestLapLap)); }},
      {"Time", 8, [TF](const TReportCar& C) { return TSheetValue(Seconds(C.BestLapTime, TF)); }},
      DeltaColumn()};
  // Uses the speed stored with the car, whereas the theoretical and tow reports work theirs out
  // from the time and the track length.
  if (Options.Speed)
    Cols.push_back({"Speed", 8, [Metric](const TReportCar& C) {
                      return TSheetValue(Metric ? C.BestSpeed * kKmPerMile : C.BestSpeed);
                    }});
  if (Options.Engine) Cols.push_back(EngineColumn());
  return RankingTable(Model, Options, Looks, PlainTable(Start, std::move(Cols), Rank));
}

// Ranks by the time made of a car's best sectors. The last fixed column shows how much slower the
// real best lap was: 84000 against 83500 with factor 1 gives 0.5.
TSheetOps TheoreticalReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                            TStartCell Start) {
  auto Rank = [](const TReportCar& C) { return C.BestSectorsRank; };
  const int32_t TF = Model.TimeFactor;
  std::vector<TRankColumn> Cols = {
      PlaceColumn(Rank),
      CarColumn(),
      DriverColumn(),
      {"Time", 8, [TF](const TReportCar& C) { return TSheetValue(Seconds(C.BestSectorsTime, TF)); }},
      DeltaColumn(),
      {"\xC2\xB1 FL", 8,
       [TF](const TReportCar& C) { return TSheetValue(Seconds(C.BestLapTime - C.BestSectorsTime, TF)); }}};
  // The column may hold Model by reference because RankingTable calls it before returning, and the
  // operations keep only the resulting values.
  if (Options.Speed)
    Cols.push_back({"Speed", 8, [&Model](const TReportCar& C) { return LapSpeed(Model, C.BestSectorsTime); }});
  if (Options.Engine) Cols.push_back(EngineColumn());
  return RankingTable(Model, Options, Looks, PlainTable(Start, std::move(Cols), Rank));
}

// Ranks by the best lap without a tow. CopyReportModel has set a missing time to 0, for which the
// speed cell stays empty.
TSheetOps TowReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                    TStartCell Start) {
  auto Rank = [](const TReportCar& C) { return C.NonTowRank; };
  const int32_t TF = Model.TimeFactor;
  std::vector<TRankColumn> Cols = {
      PlaceColumn(Rank),
      CarColumn(),
      DriverColumn(),
      {"Time", 8, [TF](const TReportCar& C) { return TSheetValue(Seconds(C.NonTowFastTime, TF)); }},
      DeltaColumn()};
  if (Options.Speed)
    Cols.push_back({"Speed", 8, [&Model](const TReportCar& C) { return LapSpeed(Model, C.NonTowFastTime); }});
  if (Options.Engine) Cols.push_back(EngineColumn());
  return RankingTable(Model, Options, Looks, PlainTable(Start, std::move(Cols), Rank));
}

// One matching letter is enough, as a type may hold several: a section of type "TL" is included
// when only Ln is on.
bool SectionIncluded(const TReportSection& Section, const TReportOptions& Options) {
  auto Has = [&Section](char Letter) { return Section.Type.find(Letter) != std::string::npos; };
  return (Options.Sn && Has('S')) || (Options.Tn && Has('T')) || (Options.Ln && Has('L')) ||
         (Options.In && Has('I')) || (Options.Pn && Has('P'));
}

// Decides whether a section shows a speed instead of a time. Without a positive length no speed
// can be worked out, so that is ruled out first.
bool IsSpeedSection(const TReportSection& Section) {
  if (Section.Length <= 0) return false;
  if (Section.Type == "T") return true;
  if (!Section.Name.empty() && Section.Name[0] == 'T') return true;
  // Position is the first 'T' counted from 1, or 0 without one, so the test holds when the first
  // 'T' ends the name: "FT" gives 2 of 2, "FTX" 2 of 3. An empty name gives 0 of 0 and passes too.
  const size_t FirstT = Section.Name.find('T');
  const size_t Position = FirstT == std::string::npos ? 0 : FirstT + 1;
  return Position == Section.Name.size();
}

std::optional<std::string> SectionSpeedText(const TReportSection& Section, int32_t Time, const TReportModel& Model,
                                            const TReportLooks& Looks) {
  if (Time <= 0) return std::nullopt;
  // Works like LapSpeed over the section's length: 0.25 in 4500 with factor 1 gives 200, shown as
  // "200,0" with one digit and a comma as separator.
  double Speed = Section.Length * 3600000.0 * double(Model.TimeFactor) / double(Time);
  if (Model.Metric) Speed *= kKmPerMile;
  // Limits the configured digits to 0 to 3 before they reach the format as its precision.
  const int Decimals = std::clamp(Looks.ReportsDigits, 0, 3);
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.*f", Decimals, Speed);
  std::string Text = Buffer;
  for (char& C : Text)
    if (C == '.') C = Looks.DecimalSeparator;
  return Text;
}

namespace {

// The driver of a car's lap: the lap's own, else the car's current one.
std::string DriverOfLap(const TReportCar& Car, int32_t Lap) {
  // A lap outside the list, or one stored without a driver, falls through to the car's last name.
  if (Lap >= 0 && size_t(Lap) < Car.LapDrivers.size() && !Car.LapDrivers[size_t(Lap)].empty())
    return Car.LapDrivers[size_t(Lap)];
  return Car.LastName;
}

// A section time's cell: the speed text of a speed section (none without a
// time), else seconds.
TSheetValue SectionValue(const TReportSection& Section, int32_t Time, const TReportModel& Model,
                         const TReportLooks& Looks) {
  // The two kinds treat a missing time differently: a speed section leaves the cell empty, while a
  // plain section writes 0 seconds.
  if (IsSpeedSection(Section)) {
    const auto Text = SectionSpeedText(Section, Time, Model, Looks);
    return Text ? TSheetValue(*Text) : TSheetValue{};
  }
  return Seconds(Time, Model.TimeFactor);
}

}  // namespace

// Puts one ranked table per included section side by side, each closed by a narrow black column.
// Six columns from column 1 fill 1 to 6, the separator takes 7 and the next table starts at 8.
TSheetOps BestSectorsReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                            TStartCell Start) {
  TSheetOps Ops;
  const int32_t TF = Model.TimeFactor;
  const int32_t Rows = int32_t(Model.Cars.size());
  int32_t Column = Start.Column;
  for (size_t S = 0; S < Model.Sections.size(); ++S) {
    const TReportSection& Section = Model.Sections[S];
    if (!SectionIncluded(Section, Options)) continue;
    // S indexes the track's sections and the car's entries alike, and null stands for a car
    // without a time in this section.
    auto Entry = [S](const TReportCar& C) -> const TReportSectionTime* {
      return S < C.BestSectors.size() && C.BestSectors[S].Has ? &C.BestSectors[S] : nullptr;
    };
    TTableSpec T;
    T.Start = {Column, Start.Row};
    // Rank 0 keeps cars without an entry out of the table. The columns below rely on that and use
    // Entry(C) without testing it for null.
    T.RankOf = [Entry](const TReportCar& C) {
      const TReportSectionTime* E = Entry(C);
      return E ? E->Rank : 0;
    };
    T.Columns = {
        {"P", 2, [Entry](const TReportCar& C) { return TSheetValue(int64_t(Entry(C)->Rank)); }},
        CarColumn(),
        {"Driver", 15, [Entry](const TReportCar& C) { return TSheetValue(DriverOfLap(C, Entry(C)->Lap)); }},
        {"Lap", 3, [Entry](const TReportCar& C) { return TSheetValue(int64_t(Entry(C)->Lap)); }},
        {Section.Name, 8,
         [Entry, &Section, &Model, &Looks](const TReportCar& C) {
           return SectionValue(Section, Entry(C)->Time, Model, Looks);
         }},
        {"Diff", 8, nullptr, 1}};
    if (Options.TOD)
      T.Columns.push_back({"TIME OUT", 10, [Entry, TF](const TReportCar& C) {
                             const TReportSectionTime* E = Entry(C);
                             // Falls back to the elapsed time when no time of day of at least 1
                             // was recorded.
                             const double At = E->TOD >= 1 ? Seconds(E->TOD, TF) : Seconds(E->Elapsed, TF);
                             return TSheetValue(FormatSeconds(At, true, 0));
                           }});
    T.RowFillLast = 5;  // the "TIME OUT" cell is never filled
    // One index past the last column, so the clear also takes in the separator column.
    T.ClearLast = int32_t(T.Columns.size());
    const int32_t Separator = Column + int32_t(T.Columns.size());
    TSheetOps Block = RankingTable(Model, Options, Looks, T);
    Ops.insert(Ops.end(), std::make_move_iterator(Block.begin()), std::make_move_iterator(Block.end()));
    TSheetOp W = Op(TSheetOp::TKind::Width, Start.Row, Separator, Start.Row, Separator);
    W.Width = 1;
    Ops.push_back(std::move(W));
    // Runs from the header down one row per car, even where fewer cars are ranked. It follows the
    // table's block because the clear in there reaches this column.
    TSheetOp Black = Op(TSheetOp::TKind::Fill, Start.Row, Separator, Start.Row + Rows, Separator);
    Black.Color = 0;
    Ops.push_back(std::move(Black));
    Column = Separator + 1;
  }
  return Ops;
}

// One row per car by best lap rank, with three columns for each included section: its value, the
// delta and the section rank.
TSheetOps BestLapSectorsReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                               TStartCell Start) {
  const int32_t TF = Model.TimeFactor;
  TTableSpec T;
  T.Start = Start;
  T.RankOf = [](const TReportCar& C) { return C.BestLapRank; };
  // RankOf has to be set before this line, since PlaceColumn takes a copy of it here.
  T.Columns = {PlaceColumn(T.RankOf),
               CarColumn(),
               {"Driver", 15, [](const TReportCar& C) { return TSheetValue(DriverOfLap(C, C.BestLapLap)); }},
               {"FastTime", 8, [TF](const TReportCar& C) { return TSheetValue(Seconds(C.BestLapTime, TF)); }},
               DeltaColumn(),
               {"FastLap", 8, [](const TReportCar& C) { return TSheetValue(int64_t(C.BestLapLap)); }}};
  std::vector<std::pair<size_t, int32_t>> Included;  // section, its first column index
  for (size_t S = 0; S < Model.Sections.size(); ++S) {
    const TReportSection& Section = Model.Sections[S];
    if (!SectionIncluded(Section, Options)) continue;
    auto Entry = [S](const TReportCar& C) -> const TReportSectionTime* {
      return S < C.BestLapSections.size() && C.BestLapSections[S].Has ? &C.BestLapSections[S] : nullptr;
    };
    // Taken before the section's columns are added, so it is the index of the first of them: 6 for
    // the first included section, 9 for the second.
    Included.emplace_back(S, int32_t(T.Columns.size()));
    T.Columns.push_back({Section.Name, 8, [Entry, &Section, &Model, &Looks](const TReportCar& C) {
                           // Rows are chosen by lap rank here, so a listed car can lack this
                           // section and the null test is needed.
                           const TReportSectionTime* E = Entry(C);
                           return E ? SectionValue(Section, E->Time, Model, Looks) : TSheetValue{};
                         }});
    // A car without the section leaves its delta empty too.
    T.Columns.push_back(DeltaColumn());
    T.Columns.push_back({"R" + Section.Name, 3, [Entry](const TReportCar& C) {
                           const TReportSectionTime* E = Entry(C);
                           return E ? TSheetValue(int64_t(E->Rank)) : TSheetValue{};
                         }});
  }
  T.Columns.push_back({"Tire", 3, [](const TReportCar&) { return TSheetValue{}; }});
  T.AfterFill = [Start, Included](const TReportCar& C, int32_t Row, TSheetOps& Ops) {
    if (C.BestLapRank == 1) {
      // Columns 3 to 5 are FastTime, Delta and FastLap; reordering the fixed columns means
      // changing these numbers.
      TSheetOp G = Op(TSheetOp::TKind::Fill, Row, Start.Column + 3, Row, Start.Column + 5);
      G.Color = kReportGreen;
      Ops.push_back(std::move(G));
    }
    for (const auto& [S, Index] : Included) {
      if (S >= C.BestLapSections.size() || !C.BestLapSections[S].Has || C.BestLapSections[S].Rank != 1) continue;
      // Spans the section's three columns, starting at the index remembered in Included.
      TSheetOp G = Op(TSheetOp::TKind::Fill, Row, Start.Column + Index, Row, Start.Column + Index + 2);
      G.Color = kReportGreen;
      Ops.push_back(std::move(G));
    }
  };
  return RankingTable(Model, Options, Looks, T);
}

namespace {

// The driver of a stint: its first lap's, else the car's first and last name.
std::string StintDriver(const TReportCar& Car, int32_t Lap) {
  if (Lap >= 0 && size_t(Lap) < Car.LapDrivers.size() && !Car.LapDrivers[size_t(Lap)].empty())
    return Car.LapDrivers[size_t(Lap)];
  // With one of the names empty a blank is left at an end, which the trimming below removes; with
  // both empty only the blank remains and the result is empty.
  std::string Name = Car.FirstName + " " + Car.LastName;
  const size_t B = Name.find_first_not_of(' ');
  if (B == std::string::npos) return {};
  return Name.substr(B, Name.find_last_not_of(' ') - B + 1);
}

}  // namespace

// Writes a row per stint with its lap times running to the right, cars in position order. The
// options aren't used, so nothing is cleared and rows get no colour.
TSheetOps StintReport(const TReportModel& Model, const TReportOptions&, const TReportLooks& Looks, TStartCell Start) {
  TSheetOps Ops;
  const int32_t C = Start.Column;
  const int32_t T = C + 5;
  const int32_t R = Start.Row;
  const std::pair<const char*, double> Headers[] = {{"P", 2},   {"Car", 3}, {"Driver", 15},
                                                    {"Tire", 4}, {"Lap", 4}, {"LapTimes", 8}};
  TSheetOp Header = Op(TSheetOp::TKind::Values, R, C, R, T);
  Header.Values.emplace_back();
  for (int32_t K = 0; K < 6; ++K) {
    Header.Values.back().emplace_back(std::string(Headers[K].first));
  }
  Ops.push_back(std::move(Header));
  for (int32_t K = 0; K < 6; ++K) {
    TSheetOp W = Op(TSheetOp::TKind::Width, R, C + K, R, C + K);
    W.Width = Headers[K].second;
    Ops.push_back(std::move(W));
  }
  // Called twice: for the six fixed columns at once, and again at the end when the longest stint
  // is known.
  auto HeaderStyle = [&Ops, &Looks, R, C](int32_t Last) {
    TSheetOp F = Op(TSheetOp::TKind::Fill, R, C, R, Last);
    F.Color = Looks.TitleColor;
    Ops.push_back(std::move(F));
    TSheetOp Font = Op(TSheetOp::TKind::FontRows, R, C, R, Last);
    Font.Color = ContrastColor(Looks.TitleColor, 0x000000);
    Ops.push_back(std::move(Font));
    Ops.push_back(Op(TSheetOp::TKind::BoldRows, R, C, R, Last));
  };
  HeaderStyle(T);

  const int32_t TF = Model.TimeFactor;
  // The last row used so far, starting at the header; a car's block begins on the row below it.
  int32_t Row = R;
  size_t Most = 0;
  for (const int32_t Index : Model.PositionOrder) {
    if (Index < 0 || size_t(Index) >= Model.Cars.size()) continue;
    const TReportCar& Car = Model.Cars[size_t(Index)];
    // The car's rows, one block: a row per stint, laps j to the stop's lap - 1.
    TSheetOp Block = Op(TSheetOp::TKind::Values, Row + 1, C, Row + 1, T);
    // J is taken by reference and left at EndBefore, so the next stint begins with the stop's lap.
    // Stops on laps 10 and 20 give laps 1 to 9 and then 10 to 19.
    auto Stint = [&](int32_t& J, int32_t EndBefore) {
      std::vector<TSheetValue> Cells = {TSheetValue{}, TSheetValue(Car.Number), TSheetValue(StintDriver(Car, J)),
                                        TSheetValue{}, TSheetValue(int64_t(J))};
      size_t Written = 0;
      for (; J < EndBefore; ++J, ++Written) {
        if (J >= 0 && size_t(J) < Car.LapTimes.size()) {
          Cells.emplace_back(Seconds(Car.LapTimes[size_t(J)], TF));
        } else {
          // A lap without a stored time still takes up a cell, so the laps after it stay under
          // their own "+n" header.
          Cells.emplace_back();
        }
      }
      Most = std::max(Most, Written);
      Block.Values.push_back(std::move(Cells));
    };
    int32_t J = 1;
    // A stop on lap 1 or earlier has no lap before it and would only add an empty stint.
    for (const int32_t StopLap : Car.PitStopLaps)
      if (StopLap > 1) Stint(J, StopLap);
    // The stint after the last stop. It runs for a car without stops too, so every listed car gets
    // at least one row.
    Stint(J, Car.Laps);
    Block.Range.Bottom = Row + int32_t(Block.Values.size());
    Row = Block.Range.Bottom;
    Ops.push_back(std::move(Block));
  }
  int32_t LastHeader = C;
  // The first lap of a stint stands under "LapTimes" in column T, so a longest stint of 9 laps
  // needs "+1" to "+8" in T + 1 to T + 8.
  if (Most > 1) {
    TSheetOp Plus = Op(TSheetOp::TKind::Values, R, T + 1, R, T + int32_t(Most) - 1);
    Plus.Values.emplace_back();
    for (size_t I = 1; I < Most; ++I) Plus.Values.back().emplace_back("+" + std::to_string(I));
    Ops.push_back(std::move(Plus));
    LastHeader = T + int32_t(Most) - 1;
  }
  HeaderStyle(LastHeader);
  return Ops;
}
