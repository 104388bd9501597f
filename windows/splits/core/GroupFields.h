#pragma once
// The current row's fields of a result table by label, each label's column
// looked up once.
class TRowFields {
 public:
  explicit TRowFields(TResultTable& Table) : FResults(Table), FTable(Table.Table()) {}
  DbValue operator()(const std::string& Label) {
    auto It = FColumns.find(Label);
    if (It == FColumns.end()) It = FColumns.emplace(Label, FTable.ColumnIndex(FResults.SqlName(Label))).first;
    if (It->second < 0) return DbValue();
    return FTable.Field(It->second).Value();
  }
  // A whole number, or none for an empty field.
  static std::optional<int64_t> Int(const DbValue& V) {
    if (V.IsNull()) return std::nullopt;
    return V.AsInt64();
  }

 private:
  TResultTable& FResults;
  DbTable& FTable;
  std::unordered_map<std::string, int> FColumns;
};

// The six fields a section (split analysis) or a trap (trap speeds) has in
// its result table, as column numbers of the table, and one group's values
// written into the current row. A column of -1 and an absent value write
// nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/db/DbTable.h"
#include "platform/db/DbValue.h"
#include "windows/frame/core/ResultTable.h"

struct TGroupColumns {
  int Time = -1, Delta = -1, Rank = -1, Lap = -1, Elapsed = -1, Tod = -1;
};

// The columns of the group whose fields are named Time and by Field ("Delta",
// "SR", "Lap", "ElapsedTime", "TOD" into the group's own names); Column
// gives a field's column (-1 when the table has none). TimeOwn false: the
// time has no field of its own.
inline TGroupColumns GroupColumnsOf(const std::function<int(const std::string&)>& Column, const std::string& Time,
                                    bool TimeOwn, const std::string& Delta, const std::string& Rank,
                                    const std::string& Lap, const std::string& Elapsed, const std::string& Tod) {
  return {TimeOwn ? Column(Time) : -1, Column(Delta), Column(Rank), Column(Lap), Column(Elapsed), Column(Tod)};
}

template <class TValue>
void PutIf(DbTable& Table, int Column, const std::optional<TValue>& Value) {
  if (Column >= 0 && Value) Table.SetAt(Column, DbValue(*Value));
}

// One group's values (members Time, Delta, Rank, Lap, Elapsed, Tod, each
// optional) into the current row.
template <class TGroup>
void PutGroup(DbTable& Table, const TGroupColumns& C, const TGroup& G) {
  PutIf(Table, C.Time, G.Time);
  PutIf(Table, C.Delta, G.Delta);
  PutIf(Table, C.Rank, G.Rank);
  PutIf(Table, C.Lap, G.Lap);
  PutIf(Table, C.Elapsed, G.Elapsed);
  PutIf(Table, C.Tod, G.Tod);
}
