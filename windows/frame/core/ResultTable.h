#pragma once
// The in-memory result table of an analysis window (the split analysis, the
// trap speeds, each scoreboard, each monitored timing line): a database of
// its own (":memory:"), one table in it, made again with new fields whenever
// the window's columns change.
//
// A field is known by its label, the text the window shows over its column
// ("Lap", "± FLT", a section name from the feed). A label that can stand in
// SQL as it is (DbValidIdentifier, not taken already without regard to case)
// is also the field's name in the database; any other reaches SQL only as a
// generated name ("Fld_3": the field's position), so no outside text ever
// becomes part of a statement. Everything the window sees speaks labels: the
// field list, the dataset the grid, the printout, the CSV file and the
// clipboard read, the sort of a title click and the field lists of indexes
// and locates.
//
//   TResultTable R(ResultTableName("TrapSpeed"));
//   R.Define({{"Car", DbFieldType::Text}, {"± FLT", DbFieldType::Float}},
//            {{"Speed", "± FLT", DbIndexDescending}});
//   R.Table().Insert(); R.Set("± FLT", 1.25); R.Table().Post();
//   R.SetIndex("Speed");
//   Grid.SetDataset(&R.Dataset());

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"

struct TSortState;

struct TResultField {
  TResultField(std::string L, DbFieldType T = DbFieldType::Text, int S = 0) : Label(std::move(L)), Type(T), Size(S) {}
  std::string Label;
  DbFieldType Type = DbFieldType::Text;
  int Size = 0;
};

struct TResultIndex {
  TResultIndex(std::string N, std::string F, unsigned O = 0, std::string D = {})
      : Name(std::move(N)), Fields(std::move(F)), Options(O), DescendingFields(std::move(D)) {}
  std::string Name;    // the Part's name of the index ("Speed", "Primary")
  std::string Fields;  // labels separated by ";" or ","
  unsigned Options = 0;          // DbIndexOption
  std::string DescendingFields;  // labels that are descending on their own
};

class TResultTable {
 public:
  // A fresh in-memory database; the table is made by Define.
  explicit TResultTable(std::string TableName);
  ~TResultTable();
  TResultTable(const TResultTable&) = delete;
  TResultTable& operator=(const TResultTable&) = delete;

  const std::string& TableName() const { return FTableName; }
  // Drops the table (with its indexes) and makes it again, empty and open,
  // with these fields in this order and these indexes. Throws DbError for a
  // label given twice (without regard to case) or an index over a label the
  // fields lack; the table is then closed and gone.
  void Define(const std::vector<TResultField>& Fields, const std::vector<TResultIndex>& Indexes = {});
  bool Defined() const { return FTable.Active(); }

  DbTable& Table() { return FTable; }
  const std::vector<std::string>& Labels() const { return FLabels; }
  bool HasField(const std::string& Label) const { return Column(Label) >= 0; }
  // The field's name in the database ("" when no field has that label).
  std::string SqlName(const std::string& Label) const;
  // The label of a database field name ("" when none).
  std::string LabelOf(const std::string& SqlName) const;
  // A list of labels as the same list of database names, ";" separated;
  // throws DbError for a label the table lacks.
  std::string SqlFieldList(const std::string& Labels) const;

  // The current row's value of a field, and the value set while the table
  // is in Edit or Insert state. Both throw DbError for an unknown label.
  DbValue Get(const std::string& Label);
  void Set(const std::string& Label, DbValue Value);
  // Locate over labels.
  bool Locate(const std::string& Labels, const std::vector<DbValue>& Values);
  // Every row removed; fields and indexes stay.
  void Empty();

  // The current index by the name given to Define ("" the order of entry).
  void SetIndex(const std::string& Name);
  // A title click on a column: the sort keys (labels) change as the frame's
  // title sort does and the table follows them with an index of its own.
  // False (nothing changed) when no field has that label.
  bool SelectSort(TSortState& State, const std::string& Label);

  // The table as a grid, a printout, a CSV file and the clipboard see it:
  // the fields under their labels.
  IGridDataset& Dataset() { return *FDataset; }

 private:
  int Column(const std::string& Label) const;
  std::string IndexSqlName(const std::string& Name) const;

  std::string FTableName;
  DbDatabase FDatabase;
  DbTable FTable;
  std::vector<std::string> FLabels;
  std::vector<std::string> FSqlNames;
  std::vector<std::string> FIndexNames, FIndexSqlNames;
  std::unique_ptr<IGridDataset> FDataset;
};

// The name a label has in the database among the names already given (their
// upper-cased forms in Taken, which it joins): the label itself when it is a
// valid identifier that is free and not of the generated form, else
// "Fld_" + Position.
std::string ResultSqlName(const std::string& Label, int Position, std::vector<std::string>& Taken);
