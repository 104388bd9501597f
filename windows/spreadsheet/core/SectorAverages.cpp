/*
 * Averages the shortest logged times of each car, or of each car and driver pair, in every
 * included track section and turns the ranking into blocks of sheet operations. A run first
 * rebuilds an in-memory working table, then reads the car list from the session log. For each
 * section it stores one average per row, reads the rows back through that section's index to rank
 * them, and lays the block out to the right of the previous one. The working table carries the
 * rows from section to section, so it must exist before the section loop starts. Nothing is sent
 * to a sheet here; the caller receives the operations.
 */
#include "windows/spreadsheet/core/SectorAverages.h"

#include <cstdlib>

#include "common/Colors.h"
#include "common/Numeric.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"

namespace {

// Strips spaces and tabs only. Text that is blank throughout returns early, because the substring
// call below would throw on a start of npos.
std::string SectorTrimmed(const std::string& Text) {
  const size_t B = Text.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  return Text.substr(B, Text.find_last_not_of(" \t") - B + 1);
}

// A whole number, the whole text.
std::optional<int64_t> WholeNumber(const std::string& Text) {
  const std::string T = SectorTrimmed(Text);
  if (T.empty()) return std::nullopt;
  char* End = nullptr;
  const long long V = std::strtoll(T.c_str(), &End, 10);
  // Text left over after the digits rejects the whole entry, so "10" gives 10 while "10x" gives
  // none.
  if (*End != '\0') return std::nullopt;
  return V;
}

// Reads a number written with the user's decimal separator. With ',' as separator, "12,5" gives
// 12.5 but "12.5" gives none, so a point is not silently taken as a decimal sign. A second
// separator, as in "1,2,3", stops the conversion early and also gives none.
std::optional<double> DecimalNumber(std::string Text, char Separator) {
  Text = SectorTrimmed(Text);
  if (Text.empty()) return std::nullopt;
  for (char& C : Text) {
    if (C == Separator) {
      C = '.';
    } else if (C == '.' && Separator != '.') {
      return std::nullopt;
    }
  }
  char* End = nullptr;
  const double V = std::strtod(Text.c_str(), &End);
  if (*End != '\0') return std::nullopt;
  return V;
}

// The cell order is top, left, bottom, right, both ends included. The caller still has to fill in
// whatever the kind needs, such as values, formulas, colour or width.
TSheetOp AvgOp(TSheetOp::TKind Kind, int32_t Top, int32_t Left, int32_t Bottom, int32_t Right) {
  TSheetOp O;
  O.Kind = Kind;
  O.Range = {Top, Left, Bottom, Right};
  return O;
}

// The working table's field of section I: the section's name, or a made
// name where that is no identifier the database takes or is a fixed field's.
std::string SectionField(const TReportModel& Model, size_t I) {
  static const char* const Fixed[] = {"IDX",     "Rank",     "No",       "Class",      "Rating", "Driver",
                                      "LapTime", "FLapTime", "DeltaLap", "DeltaFL2OL", "Engine"};
  const std::string& Name = Model.Sections[I].Name;
  // The three prefixes are barred because this table makes its own fields from them: "Delta0",
  // "SR0" and "Section_0" for section 0. A track section with such a name could otherwise collide
  // with them.
  bool Usable = DbValidIdentifier(Name) && Name.rfind("Delta", 0) != 0 && Name.rfind("SR", 0) != 0 &&
                Name.rfind("Section_", 0) != 0;
  for (const char* F : Fixed) Usable = Usable && Name != F;
  return Usable ? Name : "Section_" + std::to_string(I);
}

struct TCombination {
  std::string Number, Driver, Class;
  // Keeps a NULL driver apart from an empty one, so that the times query can bind NULL again.
  bool HasDriver = false;
};

// One ranked row of a section.
struct TRankedRow {
  // The row's IDX value, used to find it again when rank and delta are written back.
  int64_t Id = 0;
  std::string Number, Driver, Engine;
  int64_t Average = kNoAverage;
};

constexpr const char* kCarListSql =
    "SELECT DISTINCT \"Number\", \"Driver\", \"Class\" FROM \"SessionLog\" ORDER BY \"Number\"";
constexpr const char* kCarListByDriverSql =
    "SELECT DISTINCT \"Number\", \"Driver\", \"Class\" FROM \"SessionLog\" ORDER BY \"Number\", \"Driver\"";
// Ascending order matters: the averaging takes the first rows as the fastest ones. Times of 0 or
// less are left out, which also keeps each average above 0.
constexpr const char* kTimesSql =
    "SELECT \"SectionTime\", \"Lap\" FROM \"SectionLog\" WHERE \"Number\" = ?1 AND \"Section\" = ?2"
    " AND \"SectionTime\" > 0 AND \"Lap\" IS NOT NULL AND \"TrackStatus\" = 'G' ORDER BY \"SectionTime\"";
// IS instead of = lets a NULL driver match rows whose driver is NULL; with = such a comparison is
// never true.
constexpr const char* kTimesByDriverSql =
    "SELECT \"SectionTime\", \"Lap\" FROM \"SectionLog\" WHERE \"Number\" = ?1 AND \"Section\" = ?2"
    " AND \"Driver\" IS ?3 AND \"SectionTime\" > 0 AND \"Lap\" IS NOT NULL AND \"TrackStatus\" = 'G'"
    " ORDER BY \"SectionTime\"";

// The working table as a run begins: the one of that name deleted, then made
// again with the fixed fields and three fields per section.
void MakeWorkingTable(DbDatabase& Database, std::shared_ptr<DbTable>& Table, const std::string& Name,
                      const TReportModel& Model) {
  if (!Table) Table = std::make_shared<DbTable>();
  DbTable& T = *Table;
  if (T.Active()) T.Close();
  T.SetDatabase(&Database);
  T.SetInMemory(true);
  T.SetTableName(Name);
  if (T.Exists()) {
    try {
      T.DeleteTable();
    } catch (const std::exception&) {
      // A table that cannot go is made empty by the create below.
    }
  }
  if (!T.Exists()) {
    // A table object handed in again may still hold its definitions. The fixed ones are added only
    // to an empty list, and the section fields below only where absent, so no field is defined
    // twice.
    if (T.FieldDefs().empty()) {
      using F = DbFieldType;
      T.AddFieldDef("IDX", F::AutoInc);
      T.AddFieldDef("Rank", F::Int32);
      T.AddFieldDef("No", F::Text, 4);
      T.AddFieldDef("Class", F::Text, 20);
      T.AddFieldDef("Rating", F::Text, 10);
      T.AddFieldDef("Driver", F::Text, 80);
      T.AddFieldDef("LapTime", F::Int32);
      T.AddFieldDef("FLapTime", F::Int32);
      T.AddFieldDef("DeltaLap", F::Int32);
      T.AddFieldDef("DeltaFL2OL", F::Int32);
      T.AddFieldDef("Engine", F::Text, 20);
      T.AddIndexDef(MakeIndexDef("Primary", "IDX", DbIndexPrimary));
      T.AddIndexDef(MakeIndexDef("Rank", "Rank"));
      T.AddIndexDef(MakeIndexDef("LapTime", "LapTime"));
    }
    auto Defined = [&T](const std::string& Field) {
      for (const DbFieldDef& D : T.FieldDefs())
        if (D.Name == Field) return true;
      return false;
    };
    for (size_t I = 0; I < Model.Sections.size(); ++I) {
      const std::string S = SectionField(Model, I);
      if (!Defined(S)) {
        T.AddFieldDef(S, DbFieldType::Int32);
        T.AddIndexDef(MakeIndexDef(S, S));
      }
      // The number is the section's place in the model's full list, not among the included ones,
      // so it stays the same whichever type boxes are checked.
      const std::string Delta = "Delta" + std::to_string(I), Rank = "SR" + std::to_string(I);
      if (!Defined(Delta)) T.AddFieldDef(Delta, DbFieldType::Int32);
      if (!Defined(Rank)) T.AddFieldDef(Rank, DbFieldType::Int32);
    }
    T.CreateTable();
  }
  T.Open();
}

}  // namespace

// How many of the fastest times to average. Without '%' the text is the count itself; with it, a
// share of the times found: "50%" of 5 times is 2.5, which rounds half to even and gives 2.
// Unreadable text counts as 1.
int32_t AverageLapCount(const std::string& LapsText, size_t Times, char DecimalSeparator) {
  if (LapsText.find('%') == std::string::npos) {
    const auto N = WholeNumber(LapsText);
    return N ? int32_t(*N) : 1;
  }
  std::string Share;
  for (char C : LapsText)
    if (C != '%') Share += C;
  const auto P = DecimalNumber(Share, DecimalSeparator);
  if (!P) return 1;
  return int32_t(RoundHalfEven(double(Times) * *P / 100.0));
}

// For section "S1", "10" gives "10L S1" and "50%" gives "50% S1".
std::string AverageHeader(const std::string& LapsText, const std::string& Section) {
  const std::string T = SectorTrimmed(LapsText);
  if (LapsText.find('%') == std::string::npos) return T + "L " + Section;
  return T + " " + Section;
}

// The process id keeps the table names of two running processes apart: 1234 gives
// "T1234_ExcelExport".
std::string AverageTableName(int64_t ProcessId) { return "T" + std::to_string(ProcessId) + "_ExcelExport"; }

// Table is created if the caller passes none and is left open on return. Exceptions from building
// it or from reading the car list reach the caller; those raised inside a section end the run with
// Failed set.
TAverageResult SectorAveragesReport(DbDatabase& Database, std::shared_ptr<DbTable>& Table,
                                    const std::string& TableName, const TReportModel& Model,
                                    const TAverageOptions& Options, const TReportLooks& Looks, TStartCell Start,
                                    const TEngineLookup& EngineOf) {
  TAverageResult Result;
  const TReportOptions& O = Options.Types;
  MakeWorkingTable(Database, Table, TableName, Model);
  DbTable& T = *Table;
  std::vector<TCombination> Cars;
  {
    DbQuery List(&Database, Options.ByDriver ? kCarListByDriverSql : kCarListSql);
    List.ForEachRow([&Cars](const DbRowView& R) {
      TCombination C;
      C.Number = R.IsNull(0) ? std::string() : R.Field(0).AsString();
      C.HasDriver = !R.IsNull(1);
      C.Driver = C.HasDriver ? R.Field(1).AsString() : std::string();
      C.Class = R.IsNull(2) ? std::string() : R.Field(2).AsString();
      Cars.push_back(std::move(C));
    });
  }
  // One query object serves all sections, with new parameters set for each car.
  DbQuery Times(&Database, Options.ByDriver ? kTimesByDriverSql : kTimesSql);
  const int32_t E = O.Engine ? 1 : 0;
  const int32_t TOD = O.TOD ? 1 : 0;
  const int32_t Rows = int32_t(Model.Cars.size());
  const int32_t R0 = Start.Row;
  int32_t B = Start.Column;
  for (size_t I = 0; I < Model.Sections.size(); ++I) {
    const TReportSection& Section = Model.Sections[I];
    // A section left out takes no columns, since B moves on only at the end of the loop.
    if (!SectionIncluded(Section, O)) continue;
    const std::string Field = SectionField(Model, I);
    // With B = 3 and no engine or TOD, position, car and driver take columns 3 to 5, the average
    // 6, Diff 7 and the separator 8, so the next block starts at 9. Engine shifts the average and
    // all after it by one; TOD shifts only the separator.
    const int32_t AverageColumn = B + 3 + E;
    const int32_t Diff = AverageColumn + 1;
    const int32_t Separator = Diff + 1 + TOD;
    try {
      // The section's averages into the working table.
      for (const TCombination& C : Cars) {
        Times.SetParams(Options.ByDriver ? std::vector<DbValue>{DbValue(C.Number), DbValue(Section.Name),
                                                                C.HasDriver ? DbValue(C.Driver) : DbValue()}
                                         : std::vector<DbValue>{DbValue(C.Number), DbValue(Section.Name)});
        std::vector<int64_t> Found;
        Times.ForEachRow([&Found](const DbRowView& R) { Found.push_back(R.Field(0).AsInt64()); });
        const int32_t N = AverageLapCount(Options.LapsText, Found.size(), Looks.DecimalSeparator);
        int64_t Sum = 0, Count = 0;
        // Count is the number of times really summed, so a car with fewer than N is averaged over
        // what it has. Times 61200, 61300 and 61500 with N = 2 give 61250. An N of 0 or less sums
        // nothing and leads to kNoAverage.
        for (size_t K = 0; K < Found.size() && int64_t(K) < N; ++K, ++Count) Sum += Found[K];
        // The first section inserts the rows and later ones find them again. Without ByDriver a
        // car with two drivers is listed twice but lands on one row, with the same average both
        // times.
        const bool Located = Options.ByDriver
                                 ? T.Locate("No;Driver", {DbValue(C.Number), DbValue(C.Driver)})
                                 : T.Locate("No", {DbValue(C.Number)});
        if (Located) {
          T.Edit();
        } else {
          T.Insert();
        }
        T.Set("No", DbValue(C.Number));
        T.Set("Class", DbValue(C.Class));
        T.Set("Driver", DbValue(C.Driver));
        if (EngineOf)
          if (const auto Engine = EngineOf(C.Class, C.Number)) T.Set("Engine", DbValue(*Engine));
        T.Set(Field,
              DbValue(Count > 0 ? RoundHalfEven(double(Sum) / double(Count)) : int64_t(kNoAverage)));
        T.Post();
      }
      // Ranked by the section's index; the best average first.
      T.SetIndexName(Field);
      T.Refresh();
      T.First();
      // The rows are copied out before ranks are written, because the Locate calls below move the
      // table's cursor away from this walk.
      std::vector<TRankedRow> Ranked;
      for (; !T.Eof(); T.Next()) {
        TRankedRow Row;
        Row.Id = T.Get("IDX").AsInt64();
        Row.Number = T.Get("No").AsString();
        Row.Driver = T.Get("Driver").IsNull() ? std::string() : T.Get("Driver").AsString();
        Row.Engine = T.Get("Engine").IsNull() ? std::string() : T.Get("Engine").AsString();
        const DbValue V = T.Get(Field);
        Row.Average = V.IsNull() ? int64_t(kNoAverage) : V.AsInt64();
        Ranked.push_back(std::move(Row));
      }
      const int64_t Best = Ranked.empty() ? 0 : Ranked.front().Average;
      for (size_t P = 0; P < Ranked.size(); ++P) {
        if (!T.Locate("IDX", {DbValue(Ranked[P].Id)})) continue;
        T.Edit();
        T.Set("SR" + std::to_string(I), DbValue(int64_t(P + 1)));
        T.Set("Delta" + std::to_string(I), DbValue(Ranked[P].Average - Best));
        T.Post();
      }

      // The block on the sheet.
      TSheetOps Ops;
      // Must come first: operations are played in order, and a later clear would wipe the block's
      // own values and fills.
      if (O.ClearCells) Ops.push_back(AvgOp(TSheetOp::TKind::Clear, R0, B, R0 + Rows, Separator));
      TSheetOp Header = AvgOp(TSheetOp::TKind::Values, R0, B, R0, Diff);
      Header.Values.push_back({std::string("P"), std::string("Car"), std::string("Driver")});
      if (E) Header.Values.back().emplace_back(std::string("Engine"));
      Header.Values.back().emplace_back(AverageHeader(Options.LapsText, Section.Name));
      Header.Values.back().emplace_back(std::string("Diff"));
      Ops.push_back(std::move(Header));
      std::vector<std::pair<int32_t, double>> Widths = {{B, 2}, {B + 1, 3}, {B + 2, 15}};
      if (E) Widths.push_back({B + 3, 8});
      Widths.push_back({AverageColumn, 8});
      Widths.push_back({Diff, 8});
      Widths.push_back({Separator, 1});
      for (const auto& [Column, Width] : Widths) {
        TSheetOp W = AvgOp(TSheetOp::TKind::Width, R0, Column, R0, Column);
        W.Width = Width;
        Ops.push_back(std::move(W));
      }
      TSheetOp Title = AvgOp(TSheetOp::TKind::Fill, R0, B, R0, Diff);
      Title.Color = Looks.TitleColor;
      Ops.push_back(std::move(Title));
      TSheetOp Font = AvgOp(TSheetOp::TKind::FontRows, R0, B, R0, Diff);
      Font.Color = ContrastColor(Looks.TitleColor, 0x000000);
      Ops.push_back(std::move(Font));
      Ops.push_back(AvgOp(TSheetOp::TKind::BoldRows, R0, B, R0, Diff));
      if (!Ranked.empty()) {
        const int32_t Last = R0 + int32_t(Ranked.size());
        TSheetOp Values = AvgOp(TSheetOp::TKind::Values, R0 + 1, B, Last, AverageColumn);
        TSheetOp Deltas = AvgOp(TSheetOp::TKind::Formulas, R0 + 1, Diff, Last, Diff);
        for (size_t P = 0; P < Ranked.size(); ++P) {
          const TRankedRow& Row = Ranked[P];
          // The cells follow the order of the header above, with the engine in between only when
          // its column exists.
          std::vector<TSheetValue> Cells = {int64_t(P + 1), Row.Number, Row.Driver};
          if (E) Cells.emplace_back(Row.Engine);
          // A row without an average keeps its place in the ranking but shows an empty cell
          // instead of the marker value.
          if (Row.Average >= kNoAverage) {
            Cells.emplace_back(std::string());
          } else if (IsSpeedSection(Section)) {
            // Dereferenced without a check because averages are above 0 here, and the speed text
            // is missing only for times of 0 or less.
            Cells.emplace_back(*SectionSpeedText(Section, int32_t(Row.Average), Model, Looks));
          } else {
            // Seconds: 61250 with a TimeFactor of 1 gives 61.25, as does 612500 with a TimeFactor
            // of 10.
            Cells.emplace_back(double(Row.Average) / 1000.0 / double(Model.TimeFactor));
          }
          Values.Values.push_back(std::move(Cells));
          // A formula rather than a stored number, so the difference follows the cells. It refers
          // to the first data row, R0 + 1.
          Deltas.Formulas.push_back(DeltaFormula(AverageColumn, R0 + 1 + int32_t(P), R0 + 1));
        }
        Ops.push_back(std::move(Values));
        Ops.push_back(std::move(Deltas));
        for (size_t P = 0; P < Ranked.size(); ++P) {
          // The number alone is enough, since with car colours off the fill depends on the team
          // and followed cars.
          TReportCar Car;
          Car.Number = Ranked[P].Number;
          if (const auto Color = ReportRowFill(Car, false, Looks)) {
            TSheetOp F = AvgOp(TSheetOp::TKind::Fill, R0 + 1 + int32_t(P), B, R0 + 1 + int32_t(P), Diff);
            F.Color = *Color;
            Ops.push_back(std::move(F));
          }
        }
      }
      TSheetOp Black = AvgOp(TSheetOp::TKind::Fill, R0, Separator, R0 + Rows, Separator);
      Black.Color = 0;
      Ops.push_back(std::move(Black));
      // Added only once the block is complete. If a section throws, the blocks of the earlier
      // sections stay in the result and the failed one is absent.
      Result.Blocks.push_back(std::move(Ops));
    } catch (const std::exception&) {
      Result.Failed = true;
      return Result;
    }
    B = Separator + 1;
  }
  return Result;
}
