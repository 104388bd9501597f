#include "windows/spreadsheet/core/ReportSheets.h"

#include <functional>
#include <map>

#include "common/CellNames.h"
#include "common/Colors.h"
#include "model/ModelView.h"

namespace {

// The model keeps this value while a car has no lap without a tow.
constexpr int32_t kNoNonTowTime = 9999999;

}  // namespace

size_t PlaySheetOps(ISheet& Sheet, const TSheetOps& Ops) {
  for (size_t I = 0; I < Ops.size(); ++I) {
    const TSheetOp& Op = Ops[I];
    try {
      switch (Op.Kind) {
        case TSheetOp::TKind::Clear:
          Sheet.Clear(Op.Range);
          break;
        case TSheetOp::TKind::Values:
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
    } catch (const TSheetError&) {
      return I;
    }
  }
  return Ops.size();
}

std::optional<TStartCell> ParseStartCell(const std::string& Text) {
  size_t Letters = 0;
  while (Letters < Text.size() && Text[Letters] >= 'A' && Text[Letters] <= 'Z') ++Letters;
  if (Letters == 0 || Letters > 3 || Letters == Text.size()) return std::nullopt;
  int64_t Row = 0;
  for (size_t I = Letters; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9') return std::nullopt;
    Row = Row * 10 + (Text[I] - '0');
    if (Row > 1048576) return std::nullopt;
  }
  if (Row < 1) return std::nullopt;
  TStartCell S;
  S.Column = ColumnLettersToIndex(Text.substr(0, Letters));
  S.Row = int32_t(Row);
  return S;
}

std::string DeltaFormula(int32_t TimeColumn, int32_t Row, int32_t FirstDataRow) {
  const std::string T = ExcelColumnName(TimeColumn);
  return "=" + T + std::to_string(Row) + "-" + T + "$" + std::to_string(FirstDataRow);
}

TReportModel CopyReportModel(const TModelView& View) {
  TReportModel M;
  const TSessionInfo& S = View.LiveSession();
  M.TimeFactor = S.TimeFactor < 1 ? 1 : S.TimeFactor;
  M.TrackLength = S.TrackLength;
  M.Metric = S.Metric != 0;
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
    R.NonTowFastTime = (C.NonTowFastTime <= 0 || C.NonTowFastTime >= kNoNonTowTime) ? 0 : C.NonTowFastTime;
    M.Cars.push_back(std::move(R));
  }
  return M;
}

std::optional<uint32_t> ReportRowFill(const TReportCar& Car, bool CarColors, const TReportLooks& Looks) {
  if (CarColors && Car.CarColor != Looks.DefaultCarColor) return Car.CarColor;
  if (Looks.FollowCars.empty()) return std::nullopt;
  const std::string List = "," + Looks.FollowCars + ",";
  const size_t At = List.find("," + Car.Number + ",");
  if (At == std::string::npos) return std::nullopt;
  return At == 0 ? Looks.TeamCarColor : Looks.FollowCarsColor;
}

namespace {

// One column of a ranking table: its header, width and the value of a car
// (none: the cell is not written). The delta column holds formulas instead.
struct TRankColumn {
  const char* Header;
  double Width;
  std::function<TSheetValue(const TReportCar&)> Value;
  bool Delta = false;
};

TSheetOp Op(TSheetOp::TKind Kind, int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) {
  TSheetOp O;
  O.Kind = Kind;
  O.Range = {Top, Left, Bottom, Right};
  return O;
}

// The table's common steps: clear, header row, widths, title fill and font,
// then the ranked rows (a block per run of ranks held by a car), their delta
// formulas and their fills (one per run of rows of one colour).
TSheetOps RankingTable(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                       TStartCell Start, const std::vector<TRankColumn>& Columns, int32_t TimeColumnIndex,
                       const std::function<int32_t(const TReportCar&)>& RankOf) {
  TSheetOps Ops;
  const int32_t First = Start.Column;
  const int32_t Last = First + int32_t(Columns.size()) - 1;
  const int32_t HeaderRow = Start.Row;
  if (Options.ClearCells)
    Ops.push_back(Op(TSheetOp::TKind::Clear, HeaderRow, First, HeaderRow + int32_t(Model.Cars.size()), Last));
  TSheetOp Header = Op(TSheetOp::TKind::Values, HeaderRow, First, HeaderRow, Last);
  Header.Values.emplace_back();
  for (const TRankColumn& C : Columns) Header.Values.back().emplace_back(std::string(C.Header));
  Ops.push_back(std::move(Header));
  for (size_t K = 0; K < Columns.size(); ++K) {
    TSheetOp W = Op(TSheetOp::TKind::Width, HeaderRow, First + int32_t(K), HeaderRow, First + int32_t(K));
    W.Width = Columns[K].Width;
    Ops.push_back(std::move(W));
  }
  TSheetOp TitleFill = Op(TSheetOp::TKind::Fill, HeaderRow, First, HeaderRow, Last);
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
    const int32_t R = RankOf(C);
    if (R > 0) Ranked[R] = &C;
  }
  const int32_t FirstDataRow = HeaderRow + 1;
  const int32_t TimeColumn = First + TimeColumnIndex;
  auto It = Ranked.begin();
  while (It != Ranked.end()) {
    // A run of consecutive ranks.
    auto End = std::next(It);
    while (End != Ranked.end() && End->first == std::prev(End)->first + 1) ++End;
    const int32_t Top = HeaderRow + It->first;
    const int32_t Bottom = HeaderRow + std::prev(End)->first;
    TSheetOp Rows = Op(TSheetOp::TKind::Values, Top, First, Bottom, Last);
    TSheetOp Deltas;
    int32_t DeltaIndex = -1;
    for (size_t K = 0; K < Columns.size(); ++K)
      if (Columns[K].Delta) DeltaIndex = int32_t(K);
    if (DeltaIndex >= 0) Deltas = Op(TSheetOp::TKind::Formulas, Top, First + DeltaIndex, Bottom, First + DeltaIndex);
    std::vector<std::optional<uint32_t>> Fills;
    for (auto R = It; R != End; ++R) {
      const TReportCar& Car = *R->second;
      std::vector<TSheetValue> Row;
      for (const TRankColumn& C : Columns) Row.push_back(C.Delta ? TSheetValue{} : C.Value(Car));
      Rows.Values.push_back(std::move(Row));
      if (DeltaIndex >= 0) Deltas.Formulas.push_back(DeltaFormula(TimeColumn, HeaderRow + R->first, FirstDataRow));
      Fills.push_back(ReportRowFill(Car, Options.CarColors, Looks));
    }
    Ops.push_back(std::move(Rows));
    if (DeltaIndex >= 0) Ops.push_back(std::move(Deltas));
    for (size_t I = 0; I < Fills.size();) {
      size_t J = I + 1;
      while (J < Fills.size() && Fills[J] == Fills[I]) ++J;
      if (Fills[I]) {
        TSheetOp F = Op(TSheetOp::TKind::Fill, Top + int32_t(I), First, Top + int32_t(J) - 1, Last);
        F.Color = *Fills[I];
        Ops.push_back(std::move(F));
      }
      I = J;
    }
    It = End;
  }
  return Ops;
}

double Seconds(int64_t Time, int32_t TimeFactor) { return double(Time) / 1000.0 / double(TimeFactor); }

// The speed of a lap over the track's length; none without a length or a time.
TSheetValue LapSpeed(const TReportModel& M, int64_t Time) {
  if (M.TrackLength <= 0 || Time <= 0) return {};
  const double Mph = M.TrackLength / double(Time) * 3600000.0 * double(M.TimeFactor);
  return M.Metric ? Mph * kKmPerMile : Mph;
}

TRankColumn PlaceColumn(const std::function<int32_t(const TReportCar&)>& RankOf) {
  return {"P", 2, [RankOf](const TReportCar& C) { return TSheetValue(int64_t(RankOf(C))); }};
}
TRankColumn CarColumn() {
  return {"Car", 3, [](const TReportCar& C) { return TSheetValue(C.Number); }};
}
TRankColumn DriverColumn() {
  return {"Driver", 15, [](const TReportCar& C) { return TSheetValue(C.LastName); }};
}
TRankColumn DeltaColumn() { return {"Delta", 8, nullptr, true}; }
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
  if (Options.Speed)
    Cols.push_back({"Speed", 8, [Metric](const TReportCar& C) {
                      return TSheetValue(Metric ? C.BestSpeed * kKmPerMile : C.BestSpeed);
                    }});
  if (Options.Engine) Cols.push_back(EngineColumn());
  return RankingTable(Model, Options, Looks, Start, Cols, 4, Rank);
}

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
  if (Options.Speed)
    Cols.push_back({"Speed", 8, [&Model](const TReportCar& C) { return LapSpeed(Model, C.BestSectorsTime); }});
  if (Options.Engine) Cols.push_back(EngineColumn());
  return RankingTable(Model, Options, Looks, Start, Cols, 3, Rank);
}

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
  return RankingTable(Model, Options, Looks, Start, Cols, 3, Rank);
}
