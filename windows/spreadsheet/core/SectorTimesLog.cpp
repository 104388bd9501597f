/*
 * Turns the section times of a session database into rows and sheet operations for a log.
 * ReadSectorLogRows runs one query per section and copies its result into plain structs, so the
 * later steps need no database. SectorLogHeader and SectorLogRowOps then build lists of operations
 * without touching a sheet themselves; the caller plays them. Header and rows share LastColumn and
 * one column order, so a column added to one must be added to the other. Times stay whole numbers
 * until they are divided by 1000 and the time factor on output.
 */
#include "windows/spreadsheet/core/SectorTimesLog.h"

#include <cmath>
#include <cstdio>

#include "common/Colors.h"
#include "platform/db/DbQuery.h"

std::string SectorLogSectionCaption(const std::string& Section) {
  return "Excel Interface - Exporting Sector Times Log Report - " + Section + ".";
}

std::string SectorLogRowCaption(const std::string& Section, int32_t Row, int32_t Rows) {
  return "Excel Interface - Exporting Sector Times Log Report - " + Section + "-" + std::to_string(Row) + "/" +
         std::to_string(Rows) + ".";
}

namespace {

// Keeps a database null apart from 0, so that a missing time ends as an empty cell and not as 0.
std::optional<int64_t> Number(const DbValue& V) {
  if (V.IsNull()) return std::nullopt;
  return V.AsInt64();
}

// Both joins are inner: a time without its lap row, or a lap row without its
// car, is left out.
constexpr const char* kSectorLogSql =
    "SELECT s.\"Number\" AS \"Number\", s.\"Lap\" AS \"Lap\", s.\"Driver\" AS \"Driver\","
    " l.\"LapTime\" AS \"LapTime\", l.\"MinGapOnStraights\" AS \"LapTow\", s.\"SectionTime\" AS \"SectionTime\","
    " s.\"GapOnTrack\" AS \"Tow\", c.\"Engine\" AS \"Engine\""
    " FROM \"SectionLog\" s"
    " JOIN \"SessionLog\" l ON l.\"Number\" = s.\"Number\" AND l.\"Laps\" = s.\"Lap\""
    " JOIN \"Competitors\" c ON c.\"Number\" = l.\"Number\" AND c.\"Class\" = l.\"Class\""
    " WHERE s.\"Section\" = ?1 AND s.\"SectionTime\" > 0 AND s.\"Lap\" IS NOT NULL AND s.\"Lap\" > 0"
    " ORDER BY s.\"SectionTime\", s.\"IDX\"";

}  // namespace

// The field numbers below follow the order of the SELECT list, so a column inserted there shifts
// every later number. Rows with equal times keep the order of IDX, which makes the list the same
// on each run.
std::vector<TSectorLogRow> ReadSectorLogRows(DbDatabase& Database, const std::string& Section) {
  std::vector<TSectorLogRow> Rows;
  DbQuery Q(&Database, kSectorLogSql);
  Q.SetParam(1, DbValue(Section));
  Q.ForEachRow([&Rows](const DbRowView& R) {
    TSectorLogRow Row;
    Row.Number = R.Field(0).AsString();
    Row.Lap = Number(R.Field(1));
    // Driver and engine may be null and become empty texts. The car number needs no such test,
    // because the join on it drops rows where it is null.
    Row.Driver = R.IsNull(2) ? std::string() : R.Field(2).AsString();
    Row.LapTime = Number(R.Field(3));
    Row.LapTow = Number(R.Field(4));
    Row.SectionTime = Number(R.Field(5));
    Row.Tow = Number(R.Field(6));
    Row.Engine = R.IsNull(7) ? std::string() : R.Field(7).AsString();
    Rows.push_back(std::move(Row));
  });
  return Rows;
}

// Works on the unrounded speed: 2.54 miles in 47123 ms at factor 1 is 9144 / 47.123 = 194.04537,
// given as "194.045". A missing or non-positive length or time returns early, which also keeps the
// division away from zero.
std::string SectorLogSpeedText(double Miles, std::optional<int64_t> Time, int32_t TimeFactor, char DecimalSeparator) {
  if (Miles <= 0 || !Time || *Time <= 0) return {};
  const double Seconds = double(*Time) / 1000.0 / double(TimeFactor < 1 ? 1 : TimeFactor);
  double Speed = Miles * 3600.0 / Seconds;
  // At most 6 significant digits, then shown with 3 decimals.
  const int Whole = Speed >= 1 ? int(std::floor(std::log10(Speed))) + 1 : 1;
  // Whole counts the digits before the point, and the rest of the six go behind it. 1234.567 has
  // four, so it is rounded at scale 100 to 1234.57 and shown as "1234.570". Speeds below 1 count
  // as one digit, as their logarithm would give zero or less.
  if (Whole < 6) {
    const double Scale = std::pow(10.0, 6 - Whole);
    Speed = std::round(Speed * Scale) / Scale;
  } else {
    const double Scale = std::pow(10.0, Whole - 6);
    Speed = std::round(Speed / Scale) * Scale;
  }
  char Buffer[64];
  std::snprintf(Buffer, sizeof Buffer, "%.3f", Speed);
  std::string Text = Buffer;
  // Swaps the point for the locale's separator after formatting, which expects the program to run
  // with a C numeric locale.
  for (char& C : Text)
    if (C == '.') C = DecimalSeparator;
  return Text;
}

namespace {

constexpr int32_t kSectorLogColumns = 10;
constexpr double kSectorLogWidths[kSectorLogColumns] = {3, 3, 15, 8, 8, 8, 8, 8, 8, 8};

TSheetOp LogOp(TSheetOp::TKind Kind, int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) {
  TSheetOp O;
  O.Kind = Kind;
  O.Range = {Top, Left, Bottom, Right};
  return O;
}

// The last column in use: from start column 1 it is 10 with the engine and 9 without.
int32_t LastColumn(TStartCell Start, bool Engine) { return Start.Column + (Engine ? 9 : 8); }

// 83456 at factor 1 gives 83.456, and so does 834560 at factor 10. A factor below 1 counts as 1.
TSheetValue Seconds(std::optional<int64_t> Time, int32_t TimeFactor) {
  if (!Time) return {};
  return double(*Time) / 1000.0 / double(TimeFactor < 1 ? 1 : TimeFactor);
}

}  // namespace

TSheetOps SectorLogHeader(const TReportSection& Section, bool Engine, const TReportLooks& Looks, TStartCell Start) {
  TSheetOps Ops;
  const int32_t R = Start.Row;
  const int32_t C = Start.Column;
  const int32_t Last = LastColumn(Start, Engine);
  TSheetOp Header = LogOp(TSheetOp::TKind::Values, R, C, R, Last);
  Header.Values.push_back({std::string("Car"), std::string("Lap"), std::string("Driver"), std::string("Tow"),
                           std::string("LapTime"), std::string("MPH"), Section.Name, std::string("MPH"),
                           std::string("Tow")});
  // Keeps the row of values as wide as the range, which already reaches to Last.
  if (Engine) Header.Values.back().emplace_back(std::string("Engine"));
  Ops.push_back(std::move(Header));
  for (int32_t K = 0; K < kSectorLogColumns; ++K) {
    TSheetOp W = LogOp(TSheetOp::TKind::Width, R, C + K, R, C + K);
    W.Width = kSectorLogWidths[K];
    Ops.push_back(std::move(W));
  }
  TSheetOp Fill = LogOp(TSheetOp::TKind::Fill, R, C, R, Last);
  Fill.Color = Looks.TitleColor;
  Ops.push_back(std::move(Fill));
  TSheetOp Font = LogOp(TSheetOp::TKind::FontRows, R, C, R, Last);
  Font.Color = ContrastColor(Looks.TitleColor, 0x000000);
  Ops.push_back(std::move(Font));
  Ops.push_back(LogOp(TSheetOp::TKind::BoldRows, R, C, R, Last));
  return Ops;
}

TSheetOps SectorLogRowOps(const TSectorLogRow& Row, int32_t P, const TReportSection& Section,
                          const TReportModel& Model, bool Engine, const TReportLooks& Looks, TStartCell Start) {
  TSheetOps Ops;
  // Row 0 is the header's, so a position below 1 gives no operations instead of overwriting it.
  if (P <= 0) return Ops;
  const int32_t R = Start.Row + P;
  const int32_t C = Start.Column;
  const int32_t Last = LastColumn(Start, Engine);
  const int32_t TF = Model.TimeFactor;
  // Speeds here are texts in miles per hour whatever the units setting.
  auto Speed = [&Looks, TF](double Miles, std::optional<int64_t> Time) -> TSheetValue {
    return SectorLogSpeedText(Miles, Time, TF, Looks.DecimalSeparator);
  };
  TSheetOp Values = LogOp(TSheetOp::TKind::Values, R, C, R, Last);
  Values.Values.push_back({Row.Number,
                           Row.Lap ? TSheetValue(*Row.Lap) : TSheetValue{},
                           Row.Driver,
                           Seconds(Row.LapTow, TF),
                           Seconds(Row.LapTime, TF),
                           Speed(Model.TrackDataLength, Row.LapTime),
                           Seconds(Row.SectionTime, TF),
                           Speed(Section.Length, Row.SectionTime),
                           Seconds(Row.Tow, TF)});
  if (Engine) Values.Values.back().emplace_back(Row.Engine);
  Ops.push_back(std::move(Values));
  TReportCar Car;
  // The fill is looked up by car number alone; the other fields of Car keep their defaults.
  Car.Number = Row.Number;
  if (const auto Color = ReportRowFill(Car, false, Looks)) {
    TSheetOp Fill = LogOp(TSheetOp::TKind::Fill, R, C, R, Last);
    Fill.Color = *Color;
    Ops.push_back(std::move(Fill));
  }
  return Ops;
}
