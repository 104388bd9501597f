#pragma once
// A table of a DbDatabase and a cursor over it, in the order of its current
// index and restricted by its filter.
//
// Tables are made from field and index definitions (CreateTable). A table
// handle with InMemory set keeps its table in memory only (a temporary table
// of the database's connection, seen by queries under the same name in place
// of a file table); it is made empty whenever it is created.
//
// Navigation follows the classic dataset rules: First sets Bof, Last sets
// Eof; Next on the last row sets Eof and stays there; Prior on the first row
// sets Bof. Moving, locating or closing while a row is being edited or
// inserted posts it first (Close cancels it). Edit on an empty table inserts.
//
// Field lists of Locate, Lookup and SetIndexFieldNames name fields separated
// by ";" (or ","): "SessionCode;Number;Class". Filters are lists of
// conditions joined by AND whose values are bound parameters.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/db/DbDatabase.h"

enum class DbFieldType { AutoInc, Int32, Int64, Float, DateTime, Text, Boolean, Blob };

struct DbFieldDef {
  std::string Name;
  DbFieldType Type = DbFieldType::Text;
  int Size = 0;  // the size given for a text; kept, but never used to cut a value
};

struct DbIndexColumn {
  std::string Field;
  bool Descending = false;
  bool NoCase = false;
};

struct DbIndexDef {
  std::string Name;
  std::vector<DbIndexColumn> Columns;
  bool Unique = false;  // a primary index is unique
};

enum DbIndexOption : unsigned { DbIndexPrimary = 1, DbIndexUnique = 2, DbIndexDescending = 4, DbIndexNoCase = 8 };

// An index definition from a field list ("Number, StartTime, EndTime" or
// "Laps;ElapsedTime"); DbIndexDescending makes every field descending,
// descFields names the fields that are descending on their own.
DbIndexDef MakeIndexDef(const std::string& name, const std::string& fields, unsigned options = 0,
                        const std::string& descFields = {});

// The field names of a list separated by ";" or ",", trimmed.
std::vector<std::string> DbSplitFieldList(const std::string& fields);

class DbDatabase;
// Where a table that skips missing columns reports each one (table, column);
// without a reporter nothing is reported. Returns the previous one.
using DbMissingColumnReporter = std::function<void(const std::string& Table, const std::string& Column)>;
DbMissingColumnReporter DbSetMissingColumnReporter(DbMissingColumnReporter Reporter);

// Copies a table of the source database, with its fields, indexes and rows,
// into the target database, replacing a table of that name there.
void DbCopyTable(DbDatabase& source, const std::string& tableName, DbDatabase& target);

enum class DbCompare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, IsNull, IsNotNull };

struct DbCondition {
  std::string Field;
  DbCompare Op = DbCompare::Equal;
  DbValue Value;  // Equal or NotEqual with a null value test for null
};
using DbFilter = std::vector<DbCondition>;

inline DbCondition DbEq(std::string field, DbValue value) {
  return DbCondition{std::move(field), DbCompare::Equal, std::move(value)};
}

// A filter as a tree: a condition, or the AND, OR or NOT of its children
// (NOT takes one). Every value is bound like the flat filter's; the tree is
// turned into a WHERE clause whose only texts are the quoted field names.
struct DbFilterNode {
  enum class Kind { Condition, And, Or, Not };
  Kind Type = Kind::Condition;
  DbCondition Condition;
  std::vector<DbFilterNode> Children;
};
inline DbFilterNode DbFilterLeaf(DbCondition condition) {
  return DbFilterNode{DbFilterNode::Kind::Condition, std::move(condition), {}};
}
inline DbFilterNode DbFilterJoin(DbFilterNode::Kind kind, std::vector<DbFilterNode> children) {
  return DbFilterNode{kind, {}, std::move(children)};
}

enum class DbState { Inactive, Browse, Edit, Insert };

class DbTable;

// One column of the table's current row.
class DbField {
 public:
  DbField(DbTable* table, int column) : table_(table), column_(column) {}
  const std::string& Name() const;
  DbFieldType Type() const;
  int Size() const;
  const DbValue& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::string AsString() const { return Value().AsString(); }
  int32_t AsInt32() const { return Value().AsInt32(); }
  int64_t AsInt64() const { return Value().AsInt64(); }
  double AsFloat() const { return Value().AsFloat(); }
  double AsDateTime() const { return Value().AsFloat(); }
  bool AsBool() const { return Value().AsBool(); }

  // Only while the table is in Edit or Insert state.
  void SetValue(DbValue value);
  DbField& operator=(DbValue value) {
    SetValue(std::move(value));
    return *this;
  }
  void Clear() { SetValue(DbValue()); }

 private:
  DbTable* table_;
  int column_;
};

class DbTable {
 public:
  explicit DbTable(DbDatabase* database = nullptr, std::string tableName = {});
  ~DbTable();
  DbTable(const DbTable&) = delete;
  DbTable& operator=(const DbTable&) = delete;

  DbDatabase* Database() const { return db_; }
  void SetDatabase(DbDatabase* database);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(std::string name);  // only while closed
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool inMemory);  // only while closed

  // Definitions used by CreateTable; ReadDefinitions fills them from the
  // existing table.
  std::vector<DbFieldDef>& FieldDefs() { return fieldDefs_; }
  std::vector<DbIndexDef>& IndexDefs() { return indexDefs_; }
  void AddFieldDef(std::string name, DbFieldType type, int size = 0);
  void AddIndexDef(DbIndexDef index) { indexDefs_.push_back(std::move(index)); }
  void ReadDefinitions();

  bool Exists() const;
  // Whether the table holds no row at all, whatever the filter; the table
  // must exist. Reads one row at most.
  bool HoldsNoRows();
  // Creates the table from the definitions, replacing one of the same name.
  void CreateTable();
  void DeleteTable();
  // Removes every row (the table may be open).
  void EmptyTable();
  // Adds an index to the existing table (kept with the definitions).
  void AddIndex(const DbIndexDef& index);
  // Adds the index to the existing table unless it has an index of that
  // name already (which is left as it is); kept with the definitions. For
  // files written before an index was defined.
  void EnsureIndex(const DbIndexDef& index);
  // The index on exactly these fields, directions and case rules; created
  // when the table has none. Returns its name.
  std::string FindOrCreateIndex(const std::vector<DbIndexColumn>& columns);
  std::vector<DbIndexDef> Indexes() const;  // the existing table's indexes

  void Open();
  void Close();
  // False also once the database was closed under the open table.
  bool Active() const;
  DbState State() const { return Active() ? state_ : DbState::Inactive; }

  // The current index by name ("" = the order of the rows' ids), or by a
  // field list (ascending). The current row is kept.
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  void SetIndexFieldNames(const std::string& fields);

  void SetFilter(DbFilter filter);
  const DbFilter& Filter() const { return filter_; }
  // A condition tree applied besides the flat filter (both must hold) while
  // Filtered; an empty optional removes it. Throws DbError, keeping the
  // previous tree, when it names a field the open table lacks.
  void SetFilterTree(std::optional<DbFilterNode> tree);
  const std::optional<DbFilterNode>& FilterTree() const { return filterTree_; }
  void SetFiltered(bool filtered);
  bool Filtered() const { return filtered_; }

  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  int RecordCount();
  int RecNo();  // 1-based; 0 without a current row
  void SetRecNo(int recNo);
  // Re-reads rows and order, keeping the current row.
  void Refresh();
  // The first row whose key (the current index's fields) is at or after the
  // values, which are given for the leading fields of the index.
  bool FindNearest(const std::vector<DbValue>& values);

  // The first row, in index order among the filtered rows, whose fields equal
  // the values (a null value matches a null column). The cursor moves there;
  // it stays where it was when there is none.
  bool Locate(const std::string& fields, const std::vector<DbValue>& values);
  // The result field of that row, without moving; null when there is none.
  DbValue Lookup(const std::string& fields, const std::vector<DbValue>& values, const std::string& resultField);

  void Insert();
  void Append() { Insert(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  bool HasField(const std::string& name) const { return FindColumn(name) >= 0; }
  DbField FieldByName(const std::string& name);  // throws DbError for an unknown field
  int FieldCount() const { return static_cast<int>(columns_.size()); }
  DbField Field(int index) { return DbField(this, index); }
  std::vector<std::string> FieldNames() const;
  // Shorthands for FieldByName(name).Value() and .SetValue(value). With
  // SkipMissingFields set, Set of a column the table lacks sets nothing and
  // is reported once per column and opening of the table.
  DbValue Get(const std::string& name) { return FieldByName(name).Value(); }
  void Set(const std::string& name, DbValue value);
  // For writers that set many rows: the column number of a field (-1 when
  // the table has none) and a number that is new whenever the columns are
  // read again (at each opening), so that numbers kept with it stay right.
  // SetAt sets a value by column number, as Set does by name.
  int ColumnIndex(std::string_view name) const { return FindColumn(name); }
  uint64_t ColumnsVersion() const { return columnsVersion_; }
  void SetAt(int column, DbValue value) { SetValueAt(column, std::move(value)); }
  // A number that grows whenever rows of the table may have changed: a row
  // written through any handle of the table, a writing query or a rolled
  // back transaction on the database. The table must have a database.
  uint64_t ChangeStamp() const { return Stamp(); }
  // For a view of a table that another handle writes all the time (the feed
  // appending to a log): the list of the rows read stays as it is until
  // Refresh (or a change through this handle), instead of being read again
  // after every write, so that walking a long table costs its rows once.
  void SetKeepRowList(bool keep) { keepRowList_ = keep; }
  // For writers of tables that may be older than their definitions: a row is
  // written with the columns the table has.
  void SetSkipMissingFields(bool skip) { skipMissing_ = skip; }
  bool SkipMissingFields() const { return skipMissing_; }

 private:
  friend class DbField;
  struct Column {
    std::string Name;
    DbFieldType Type = DbFieldType::Text;
    int Size = 0;
    bool IsRowId = false;
  };

  void RequireDatabase() const;
  void RequireActive() const;
  std::string Schema() const { return inMemory_ ? "\"temp\"" : "\"main\""; }
  std::string Qualified() const;
  std::string IndexSqlName(const std::string& indexName) const;
  std::string CreateIndexSql(const DbIndexDef& index, bool ifNotExists = false) const;
  void KeepIndexDef(const DbIndexDef& index);
  uint64_t* Counter() const {
    if (counterDb_ != db_ || !counter_) {
      counter_ = db_->StampCounter(tableKey_);
      counterDb_ = db_;
    }
    return counter_;
  }
  uint64_t Stamp() const { return db_->GlobalStamp() + *Counter(); }
  void Touch() { ++*Counter(); }
  void UpdateKey();
  mutable uint64_t* counter_ = nullptr;
  mutable DbDatabase* counterDb_ = nullptr;
  std::vector<uint8_t> lastInsertMask_;
  sqlite3_stmt* lastInsertStatement_ = nullptr;
  int FindColumn(std::string_view name) const;
  int ColumnOrThrow(const std::string& name) const;
  void LoadColumns();
  void BuildOrder(const std::vector<DbIndexColumn>& columns);
  std::string WhereClause(std::vector<DbValue>& params) const;
  void TreeSql(const DbFilterNode& node, std::string& sql, std::vector<DbValue>& params) const;
  void CheckTreeFields(const DbFilterNode& node) const;
  void EnsureList();
  void SyncPosition();
  void MoveTo(int position);
  void LoadBuffer();
  sqlite3_stmt* SelectRowStatement();
  void CompleteEditBuffer();
  void ReadEditValue(int column);
  const DbValue& ValueAt(int column);
  void SetValueAt(int column, DbValue value);
  void CheckBrowseMode();
  bool OrderOrFilterColumn(int column) const;
  std::optional<int64_t> FindRow(const std::string& fields, const std::vector<DbValue>& values);
  // Binds the filter's values from parameter 1 on; returns how many.
  int BindFilter(sqlite3_stmt* stmt) const;
  // Indexes(), read again only when the schema may have changed.
  const std::vector<DbIndexDef>& CurrentIndexes();

  // Statements a cursor runs again and again (Locate, Post of an edit),
  // kept while the database stays open and the order and filter stay as
  // they are: DropPlans forgets them whenever one of those changes.
  struct LocatePlan {
    size_t fieldCount = 0;
    std::string uniqueSql;   // no order and LIMIT 2: a single match needs no sort
    std::string orderedSql;  // in index order, LIMIT 1: the first of several matches
    sqlite3_stmt* unique = nullptr;
    sqlite3_stmt* ordered = nullptr;
  };
  struct UpdatePlan {
    std::vector<uint8_t> mask;  // the modified columns
    std::vector<int> changed;
    sqlite3_stmt* stmt = nullptr;
    bool reorders = false;  // sets a column of the order or the filter
  };
  void DropPlans();
  void CheckPlans();
  std::unordered_map<std::string, LocatePlan> locatePlans_;
  std::unordered_map<std::string, UpdatePlan> updatePlans_;
  UpdatePlan* lastUpdatePlan_ = nullptr;
  uint64_t plansGeneration_ = 0;
  std::vector<DbIndexDef> indexCache_;
  bool indexCacheValid_ = false;
  uint64_t indexCacheGeneration_ = 0;
  uint64_t indexCacheStamp_ = 0;
  int64_t indexCacheSchema_ = 0;

  bool skipMissing_ = false;
  bool keepRowList_ = false;
  std::vector<std::string> reportedMissing_;  // since the table was opened

  DbDatabase* db_ = nullptr;
  std::string tableName_;
  bool inMemory_ = false;
  std::string tableKey_;
  uint64_t openGeneration_ = 0;
  std::vector<DbFieldDef> fieldDefs_;
  std::vector<DbIndexDef> indexDefs_;

  std::vector<Column> columns_;
  uint64_t columnsVersion_ = 0;  // unique in the process, new at each LoadColumns
  // The columns by name without regard to case: open addressing on a cheap
  // hash of the name, slots hold the column number + 1 (0 is empty), the size
  // is a power of two at least twice the number of columns.
  std::vector<int> columnSlots_;
  int rowIdColumn_ = -1;
  std::string selectRowSql_;

  DbState state_ = DbState::Inactive;
  std::string indexName_;
  std::vector<DbIndexColumn> orderColumns_;
  std::string orderSql_;
  DbFilter filter_;
  std::optional<DbFilterNode> filterTree_;
  bool filtered_ = false;

  // The ids of the visible rows in order, built when needed; valid while the
  // stamp matches.
  std::vector<int64_t> rows_;
  bool rowsValid_ = false;
  uint64_t rowsStamp_ = 0;
  int position_ = -1;
  bool positionStale_ = false;  // position_ is only a hint until the list is synced
  int64_t currentId_ = 0;
  bool hasCurrent_ = false;
  bool eof_ = true;
  bool bof_ = true;

  // The current row's values; in Edit and Insert state the values being set.
  std::vector<DbValue> buffer_;
  std::vector<uint8_t> modified_;
  bool bufferValid_ = false;
  // In Edit state: buffer_ holds only the values set so far; the others are
  // read from the row when first asked for, one by one and then the rest of
  // the row at once (writers that only set values never read the row).
  bool editPartial_ = false;
  std::vector<uint8_t> known_;  // in a partial edit: the values read one by one
  int columnReads_ = 0;
  sqlite3_stmt* selectRowStmt_ = nullptr;
  uint64_t selectRowGeneration_ = 0;
  std::vector<sqlite3_stmt*> columnStmts_;  // one column of a row, by column
  uint64_t columnStmtsGeneration_ = 0;
  int64_t bufferId_ = 0;
  uint64_t bufferStamp_ = 0;
  uint64_t insertGeneration_ = 0;
  std::unordered_map<std::string, sqlite3_stmt*> insertStatements_;
};
