/*
 * Builds the SQL a time card can run on its table, reads what the user typed for lap counts and
 * lap comparisons, and holds a query's result in memory for sorting and reading. A comparison
 * answer is split at its comma, each part can become a target in time units, the target picks a
 * lap's elapsed time, and a filter bounds ElapsedTime between two values. TTimeCardRows must be
 * filled by Take before SortBy or Value has rows to work on; both use the same row position.
 */
#include "windows/timecards/core/TimeCardViews.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "platform/db/DbQuery.h"

std::string TimeCardPreset(TTimeCardPreset Preset, const std::string& T) {
  switch (Preset) {
    case TTimeCardPreset::All: return "SELECT * FROM " + T;
    case TTimeCardPreset::P2PLaps: return "SELECT * FROM " + T + " T1 WHERE OT_Used>0";
    case TTimeCardPreset::NonP2PLaps: return "SELECT * FROM " + T + " T1 WHERE OT_Used=0";
    case TTimeCardPreset::GreenLaps: return "SELECT * FROM " + T + " T1 WHERE Flag='G'";
    case TTimeCardPreset::NonGreenLaps: return "SELECT * FROM " + T + " T1 WHERE Flag<>'G'";
  }
  return "SELECT * FROM " + T;
}

// The inner query is tied to the outer row by Car, so the limit applies to each car separately:
// with Laps = 3, a card of two cars can show three laps of each.
std::string TopLapsStatement(const std::string& T, int32_t Laps) {
  return "SELECT * FROM " + T + " T1 WHERE Lap IN (SELECT Lap FROM " + T +
         " T2 WHERE T1.Car=T2.Car ORDER BY LapTime LIMIT " + std::to_string(Laps) + ")";
}

std::optional<int32_t> LapCountOf(const std::string& Answer) {
  const std::string T = Trim(Answer);
  // At most nine characters, sign included, keeps the value within int32_t, so stoi below can't
  // overflow.
  if (T.empty() || T.size() > 9) return std::nullopt;
  size_t I = T[0] == '-' || T[0] == '+' ? 1 : 0;
  if (I == T.size()) return std::nullopt;
  for (size_t J = I; J < T.size(); ++J)
    if (!std::isdigit(static_cast<unsigned char>(T[J]))) return std::nullopt;
  return std::stoi(T);
}

std::string InvalidLapCountMessage(const std::string& Answer) {
  return "Invalid Number of Laps " + Answer + ". Please try again.";
}

bool RunsOnCard(const std::string& Statement, const std::string& Table) {
  return Statement.find(Table) != std::string::npos;
}

TCompareSplit SplitCompareAnswer(const std::string& Answer) {
  const size_t Comma = Answer.find(',');
  if (Comma == std::string::npos) return {Trim(Answer), ""};
  // Only the first comma splits: "5,1:02,7" gives "5" and "1:02,7". The second part keeps its
  // blanks.
  return {Trim(Answer.substr(0, Comma)), Answer.substr(Comma + 1)};
}

std::optional<int64_t> CompareTarget(const std::string& Text, double Units) {
  const std::string T = Trim(Text);
  if (T.empty() || !std::any_of(T.begin(), T.end(), [](unsigned char C) { return std::isdigit(C); }))
    return std::nullopt;
  int32_t Ms = 0;
  const double Seconds = TimeTextToSeconds(T);
  // Zero seconds may be a real zero or text that didn't parse; the second parser tells them apart.
  if (Seconds == 0 && !TryTimeTextToMs(T, '.', Ms)) return std::nullopt;
  return RoundHalfEven(Seconds * Units);
}

std::optional<int64_t> CompareLapTime(const std::vector<int64_t>& Elapsed, int64_t Target) {
  if (Elapsed.empty()) return std::nullopt;
  size_t I = 0;
  while (I < Elapsed.size() && Elapsed[I] < Target) ++I;
  // With laps at 100, 200 and 300, a target of 150 stops at index 1 and gives 200.
  if (I >= 1 && I + 1 < Elapsed.size()) return Elapsed[I];
  return Elapsed.back();
}

DbFilter CompareFilter(double From, double To) {
  return {{"ElapsedTime", DbCompare::GreaterOrEqual, DbValue(From)},
          {"ElapsedTime", DbCompare::LessOrEqual, DbValue(To)}};
}

// Copies names, kinds and values together, replacing the earlier result, and leaves the query at
// its end.
void TTimeCardRows::Take(DbQuery& Query) {
  if (!Query.Active()) Query.Open();
  TDbQueryDataset Fields(Query);
  FNames = Query.FieldNames();
  FKinds.clear();
  for (int F = 0; F < Query.FieldCount(); ++F) FKinds.push_back(Fields.Kind(F));
  FRows.clear();
  for (Query.First(); !Query.Eof(); Query.Next()) {
    std::vector<DbValue> Row;
    for (int F = 0; F < Query.FieldCount(); ++F) Row.push_back(Query.Field(F));
    FRows.push_back(std::move(Row));
  }
  FPos = 0;
}

bool TTimeCardRows::SortBy(const std::string& SortText) {
  std::string Name = Trim(SortText);
  bool Descending = false;
  // The suffix must be upper case after a blank: "LapTime DESC" sorts LapTime downwards.
  if (Name.size() > 5 && Name.compare(Name.size() - 5, 5, " DESC") == 0) {
    Descending = true;
    Name = Trim(Name.substr(0, Name.size() - 5));
  }
  const int Field = FindField(Name);
  if (Field < 0) return false;
  const size_t F = static_cast<size_t>(Field);
  const auto Less = [F](const std::vector<DbValue>& A, const std::vector<DbValue>& B) {
    const DbValue &X = A[F], &Y = B[F];
    // Nulls come first ascending and last descending; two nulls count as equal, which the sort's
    // strict ordering requires.
    if (X.IsNull() || Y.IsNull()) return X.IsNull() && !Y.IsNull();
    if (X.IfText() || Y.IfText()) return X.AsString() < Y.AsString();
    return X.AsFloat() < Y.AsFloat();
  };
  if (Descending)
    std::stable_sort(FRows.begin(), FRows.end(), [&Less](const auto& A, const auto& B) { return Less(B, A); });
  else
    std::stable_sort(FRows.begin(), FRows.end(), Less);
  FPos = 0;
  return true;
}

std::string TTimeCardRows::FieldName(int Field) const {
  return Field >= 0 && Field < FieldCount() ? FNames[static_cast<size_t>(Field)] : std::string();
}

TFieldKind TTimeCardRows::Kind(int Field) const {
  return Field >= 0 && Field < FieldCount() ? FKinds[static_cast<size_t>(Field)] : TFieldKind::Other;
}

DbValue TTimeCardRows::Value(int Field) {
  if (Field < 0 || Field >= FieldCount() || FPos < 0 || FPos >= static_cast<int>(FRows.size())) return {};
  return FRows[static_cast<size_t>(FPos)][static_cast<size_t>(Field)];
}
