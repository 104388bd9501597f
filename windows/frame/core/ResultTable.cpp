/*
 * Keeps a result table in an in-memory database while callers address its columns and indexes by
 * free-form labels. Define must run first: it turns each label into a name the database accepts,
 * records the pairs in parallel lists and creates the table. Reads, writes, searches and index
 * choices then translate labels through those lists, and the dataset shows the labels back in
 * place of the column names. Sort keys also stay labels until SelectSort builds the index.
 */
#include "windows/frame/core/ResultTable.h"

#include <algorithm>

#include "common/StringHelpers.h"
#include "windows/frame/core/FrameCore.h"

namespace {

// In capitals because it is compared with the upper-cased label, while the generated names are
// spelled "Fld_".
constexpr const char* kGeneratedPrefix = "FLD_";

// The table's name in its own database: a name that cannot stand in SQL (a
// timing line's name) is only the table's label.
std::string SqlTableName(const std::string& Name) { return DbValidIdentifier(Name) ? Name : "ResultTable"; }

// The table under its labels.
class TResultDataset : public TDbTableDataset {
 public:
  // Labels is held by reference, so the list must outlive the dataset; a later Define shows
  // through without a new dataset.
  TResultDataset(DbTable& Table, const std::vector<std::string>& Labels) : TDbTableDataset(Table), FLabels(Labels) {}
  std::string FieldName(int Field) const override {
    return Field >= 0 && static_cast<size_t>(Field) < FLabels.size() ? FLabels[static_cast<size_t>(Field)]
                                                                      : TDbTableDataset::FieldName(Field);
  }

 private:
  const std::vector<std::string>& FLabels;
};

}  // namespace

// Taken holds upper-cased names, so uniqueness ignores case: after "ByLap", a "BYLAP" at position
// 2 becomes "Fld_2".
std::string ResultSqlName(const std::string& Label, int Position, std::vector<std::string>& Taken) {
  const std::string Upper = UpperCase(Label);
  const bool Free = std::find(Taken.begin(), Taken.end(), Upper) == Taken.end();
  std::string Name = Label;
  // Labels that already begin with the prefix are replaced too. Otherwise a label "Fld_2" in first
  // place would collide with the name generated for position 2; here it becomes "Fld_1".
  if (!DbValidIdentifier(Label) || !Free || Upper.rfind(kGeneratedPrefix, 0) == 0)
    Name = "Fld_" + std::to_string(Position);
  Taken.push_back(UpperCase(Name));
  return Name;
}

TResultTable::TResultTable(std::string TableName)
    : FTableName(std::move(TableName)), FDatabase("Results", ":memory:"), FTable(&FDatabase, SqlTableName(FTableName)) {
  FDatabase.Open();
  FDataset = std::make_unique<TResultDataset>(FTable, FLabels);
}

TResultTable::~TResultTable() {
  FTable.Close();
  FDatabase.Close();
}

int TResultTable::Column(const std::string& Label) const {
  for (size_t I = 0; I < FLabels.size(); ++I)
    if (FLabels[I] == Label) return static_cast<int>(I);
  // A label that differs only in case names the same field, as field names do.
  for (size_t I = 0; I < FLabels.size(); ++I)
    if (SameText(FLabels[I], Label)) return static_cast<int>(I);
  return -1;
}

std::string TResultTable::SqlName(const std::string& Label) const {
  const int C = Column(Label);
  return C < 0 ? std::string() : FSqlNames[static_cast<size_t>(C)];
}

std::string TResultTable::LabelOf(const std::string& Name) const {
  for (size_t I = 0; I < FSqlNames.size(); ++I)
    if (SameText(FSqlNames[I], Name)) return FLabels[I];
  return {};
}

// Translates a list of labels into database names joined by ";", in the same order. One unknown
// label throws, so no partial list is returned.
std::string TResultTable::SqlFieldList(const std::string& Labels) const {
  std::string Out;
  for (const std::string& L : DbSplitFieldList(Labels)) {
    const std::string N = SqlName(L);
    if (N.empty()) throw DbError("The table " + FTableName + " has no field " + L);
    if (!Out.empty()) Out += ";";
    Out += N;
  }
  return Out;
}

std::string TResultTable::IndexSqlName(const std::string& Name) const {
  for (size_t I = 0; I < FIndexNames.size(); ++I)
    if (SameText(FIndexNames[I], Name)) return FIndexSqlNames[I];
  return {};
}

// Replaces the table as a whole: the earlier one is deleted with its rows, even if the new
// definition then fails.
void TResultTable::Define(const std::vector<TResultField>& Fields, const std::vector<TResultIndex>& Indexes) {
  FTable.Close();
  if (FTable.Exists()) FTable.DeleteTable();
  FLabels.clear();
  FSqlNames.clear();
  FIndexNames.clear();
  FIndexSqlNames.clear();
  FTable.FieldDefs().clear();
  FTable.IndexDefs().clear();
  std::vector<std::string> Taken;
  for (size_t I = 0; I < Fields.size(); ++I) {
    const TResultField& F = Fields[I];
    // Column searches the labels added so far and ignores case, so "Lap" followed by "LAP" is
    // refused.
    if (Column(F.Label) >= 0) {
      FLabels.clear();
      FSqlNames.clear();
      throw DbError("The field " + F.Label + " is given twice for " + FTableName);
    }
    FLabels.push_back(F.Label);
    FSqlNames.push_back(ResultSqlName(F.Label, static_cast<int>(I) + 1, Taken));
    FTable.AddFieldDef(FSqlNames.back(), F.Type, F.Size);
  }
  try {
    // Indexes have their own list of taken names, separate from the fields, so an index may carry
    // the same name as a column.
    std::vector<std::string> IndexTaken;
    for (size_t I = 0; I < Indexes.size(); ++I) {
      const TResultIndex& X = Indexes[I];
      std::string Desc;
      if (!X.DescendingFields.empty()) Desc = SqlFieldList(X.DescendingFields);
      DbIndexDef Def = MakeIndexDef(ResultSqlName(X.Name, static_cast<int>(I) + 1, IndexTaken),
                                    SqlFieldList(X.Fields), X.Options, Desc);
      FIndexNames.push_back(X.Name);
      FIndexSqlNames.push_back(Def.Name);
      FTable.AddIndexDef(std::move(Def));
    }
    FTable.CreateTable();
    FTable.Open();
  } catch (...) {
    // With the lists emptied, later lookups report an unknown field or index instead of naming
    // parts of a table that was not created.
    FLabels.clear();
    FSqlNames.clear();
    FIndexNames.clear();
    FIndexSqlNames.clear();
    FTable.Close();
    throw;
  }
}

DbValue TResultTable::Get(const std::string& Label) {
  const std::string N = SqlName(Label);
  if (N.empty()) throw DbError("The table " + FTableName + " has no field " + Label);
  return FTable.Get(N);
}

void TResultTable::Set(const std::string& Label, DbValue Value) {
  const int C = Column(Label);
  if (C < 0) throw DbError("The table " + FTableName + " has no field " + Label);
  FTable.SetAt(FTable.ColumnIndex(FSqlNames[static_cast<size_t>(C)]), std::move(Value));
}

bool TResultTable::Locate(const std::string& Labels, const std::vector<DbValue>& Values) {
  return FTable.Locate(SqlFieldList(Labels), Values);
}

void TResultTable::Empty() { FTable.EmptyTable(); }

// An unknown name throws before the current index is changed; an empty one skips the lookup and
// clears the index name.
void TResultTable::SetIndex(const std::string& Name) {
  if (Name.empty()) {
    FTable.SetIndexName("");
    return;
  }
  const std::string N = IndexSqlName(Name);
  if (N.empty()) throw DbError("Index " + Name + " not found in " + FTableName);
  FTable.SetIndexName(N);
}

// False means the click was refused and the order is untouched. With keys "Gap DESC" and then
// "Lap", the index covers Gap descending, then Lap; if a new Define dropped Lap, it covers Gap
// alone.
bool TResultTable::SelectSort(TSortState& State, const std::string& Label) {
  if (!ApplyTitleClick(State, Label, [this](const std::string& L) { return HasField(L); })) return false;
  std::vector<DbIndexColumn> Columns = SortIndexColumns(State);
  // The keys stay labels; the index is made over the database names. A
  // previous key the table no longer has is left out.
  std::vector<DbIndexColumn> Sql;
  for (DbIndexColumn C : Columns) {
    C.Field = SqlName(C.Field);
    if (!C.Field.empty()) Sql.push_back(C);
  }
  if (Sql.empty()) return true;
  FTable.SetIndexName(FTable.FindOrCreateIndex(Sql));
  return true;
}
