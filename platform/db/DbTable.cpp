/*
 * Keeps a cursor over one SQLite table: a list of rowids holds the order of the view, and one
 * buffer holds the values of the current or edited row. Filter and order settings become SQL
 * through WhereClause and BuildOrder; EnsureList reads the ids and SyncPosition finds the current
 * id among them again. Edit or Insert prepares the buffer, SetValueAt marks the columns it changes
 * and Post writes those; moving the cursor posts a pending edit first. Stamps tell when list or
 * buffer is out of date, statement generations when kept statement pointers must be fetched again.
 */
#include "platform/db/DbTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/db/DbInternal.h"

using dbinternal::Bind;
using dbinternal::BindKept;
using dbinternal::StatementScope;
using dbinternal::Step;

namespace {

// ValueAt returns a reference, so the null given for a closed table or a missing row needs storage
// that outlives the call.
const DbValue kNullTableValue;

// Cuts control characters as well as spaces. The cast to unsigned matters: where char is signed,
// the bytes of a UTF-8 letter would be negative and be cut as blanks.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::string Upper(const std::string& text) {
  std::string out(text);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Names of tables, fields and indexes are identifiers: letters, digits and
// "_", compared without regard to the case of ASCII letters.
inline unsigned char FoldAscii(char c) {
  // Sets bit 0x20 for A to Z alone: 'Q' (0x51) becomes 'q' (0x71), while '[' lies 26 past 'A' and
  // stays. A character below 'A' wraps to a large unsigned number and fails the test too.
  const auto u = static_cast<unsigned char>(c);
  return static_cast<unsigned char>(u | (static_cast<unsigned>(u - 'A') < 26u ? 0x20u : 0u));
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Names of one table differ enough in length and in their first, middle and
// last letters; collisions only cost a comparison more.
size_t NameHash(std::string_view name) {
  // The name must not be empty, since its first and last letters are read. Letters are folded, so
  // spellings that SameName holds equal get the same hash. The final shift brings high bits down
  // to the low ones that the slot mask keeps.
  const size_t n = name.size();
  size_t h = n * 0x9E3779B1u;
  h ^= FoldAscii(name[0]) * 0x85EBCA6Bu;
  h ^= FoldAscii(name[n / 2]) * 0x27D4EB2Fu;
  h ^= FoldAscii(name[n - 1]) * 0xC2B2AE35u;
  return h ^ (h >> 13);
}

// A condition of a filter takes a bound value unless it tests for null.
bool TakesParameter(const DbCondition& condition) {
  // Equal and NotEqual against null are written as IS NULL and IS NOT NULL and so take no value;
  // an ordering comparison with null still binds one. ConditionSql and BindFilter must both ask
  // here, or the parameter numbers in the SQL and the bound values drift apart.
  switch (condition.Op) {
    case DbCompare::IsNull:
    case DbCompare::IsNotNull:
      return false;
    case DbCompare::Equal:
    case DbCompare::NotEqual:
      return !condition.Value.IsNull();
    default:
      return true;
  }
}

// A primary index on the table's auto-increment field alone orders the rows
// by their ids, the order SQLite keeps them in: it is made as an index that
// holds no rows (WHERE 0), so that it is known by its name and fields while
// no insert has to write it and the order by the field reads the rows
// themselves.
bool RowIdIndex(const DbIndexDef& index, const std::vector<DbFieldDef>& fields) {
  // Descending and NOCASE columns are refused because such an index does not describe the plain
  // order of the ids.
  if (!index.Unique || index.Columns.size() != 1) return false;
  const DbIndexColumn& column = index.Columns[0];
  if (column.Descending || column.NoCase) return false;
  return std::any_of(fields.begin(), fields.end(), [&](const DbFieldDef& field) {
    return field.Type == DbFieldType::AutoInc && SameName(field.Name, column.Field);
  });
}

// The texts serve SQLite and ParseDeclaredType at once. INTEGER PRIMARY KEY makes the column
// another name for the rowid. The REAL in DATETIME REAL gives the column real affinity, which
// DATETIME alone would not, and the INT in INT32 and INT64 gives integer affinity.
std::string DeclaredType(const DbFieldDef& field) {
  switch (field.Type) {
    case DbFieldType::AutoInc:
      return "INTEGER PRIMARY KEY";
    case DbFieldType::Int32:
      return "INT32";
    case DbFieldType::Int64:
      return "INT64";
    case DbFieldType::Float:
      return "FLOAT";
    case DbFieldType::DateTime:
      return "DATETIME REAL";
    case DbFieldType::Boolean:
      return "BOOLEAN";
    case DbFieldType::Blob:
      return "BLOB";
    case DbFieldType::Text:
      break;
  }
  return field.Size > 0 ? "TEXT(" + std::to_string(field.Size) + ")" : "TEXT";
}

// Reads back what DeclaredType wrote, by the start of the text. INTEGER is an auto-increment field
// when it is the primary key and a 64-bit integer otherwise. For TEXT(40) the bracket is at 4 and
// its end at 7, so the two characters from 5 give size 40; the other types keep size 0.
void ParseDeclaredType(const std::string& declared, bool primaryKey, DbFieldType& type, int& size) {
  std::string upper = Upper(Trim(declared));
  size = 0;
  if (upper.rfind("INT32", 0) == 0) {
    type = DbFieldType::Int32;
  } else if (upper.rfind("INT64", 0) == 0) {
    type = DbFieldType::Int64;
  } else if (upper.rfind("INTEGER", 0) == 0) {
    type = primaryKey ? DbFieldType::AutoInc : DbFieldType::Int64;
  } else if (upper.rfind("DATETIME", 0) == 0) {
    type = DbFieldType::DateTime;
  } else if (upper.rfind("FLOAT", 0) == 0 || upper.rfind("REAL", 0) == 0 || upper.rfind("DOUBLE", 0) == 0) {
    type = DbFieldType::Float;
  } else if (upper.rfind("BOOL", 0) == 0) {
    type = DbFieldType::Boolean;
  } else if (upper.rfind("BLOB", 0) == 0) {
    type = DbFieldType::Blob;
  } else {
    type = DbFieldType::Text;
    auto open = upper.find('(');
    if (open != std::string::npos) size = DbValue(upper.substr(open + 1, upper.find(')') - open - 1)).AsInt32();
  }
}

const char* CompareSql(DbCompare op) {
  switch (op) {
    case DbCompare::Equal:
      return " = ";
    case DbCompare::NotEqual:
      return " <> ";
    case DbCompare::Less:
      return " < ";
    case DbCompare::LessOrEqual:
      return " <= ";
    case DbCompare::Greater:
      return " > ";
    case DbCompare::GreaterOrEqual:
      return " >= ";
    case DbCompare::IsNull:
      return " IS NULL";
    case DbCompare::IsNotNull:
      return " IS NOT NULL";
  }
  return " = ";
}

}  // namespace

// Splits at semicolons and commas and trims each name. "Name; Date" gives two names and a blank
// text gives none, but empty parts next to a separator are kept: "A;" gives "A" and "". Callers
// have to expect empty names.
std::vector<std::string> DbSplitFieldList(const std::string& fields) {
  std::vector<std::string> names;
  std::string current;
  for (char c : fields) {
    if (c == ';' || c == ',') {
      names.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  std::string last = Trim(current);
  if (!last.empty() || !names.empty()) names.push_back(last);
  return names;
}

// A primary index is kept as a unique one. DbIndexDescending turns all fields around, while
// descFields picks single ones: fields "Name;Day" with descFields "day" sorts Name upwards and Day
// downwards, as the names are compared without case.
DbIndexDef MakeIndexDef(const std::string& name, const std::string& fields, unsigned options,
                        const std::string& descFields) {
  DbIndexDef index;
  index.Name = name;
  index.Unique = (options & (DbIndexPrimary | DbIndexUnique)) != 0;
  std::vector<std::string> descending = DbSplitFieldList(descFields);
  for (const auto& field : DbSplitFieldList(fields)) {
    DbIndexColumn column;
    column.Field = field;
    column.Descending =
        (options & DbIndexDescending) != 0 ||
        std::any_of(descending.begin(), descending.end(), [&](const std::string& d) { return SameName(d, field); });
    column.NoCase = (options & DbIndexNoCase) != 0;
    index.Columns.push_back(column);
  }
  return index;
}

// ---- DbField ---------------------------------------------------------------

const std::string& DbField::Name() const { return table_->columns_.at(column_).Name; }
DbFieldType DbField::Type() const { return table_->columns_.at(column_).Type; }
int DbField::Size() const { return table_->columns_.at(column_).Size; }
// A field holds its table and a column number, not a value, so it reads whatever row is current at
// the time of the call.
const DbValue& DbField::Value() const { return table_->ValueAt(column_); }
void DbField::SetValue(DbValue value) { table_->SetValueAt(column_, std::move(value)); }

// ---- DbTable: names and definitions ---------------------------------------

DbTable::DbTable(DbDatabase* database, std::string tableName) : db_(database), tableName_(std::move(tableName)) {
  UpdateKey();
}

DbTable::~DbTable() = default;

// Has to run after each change of the name or of inMemory_: the key is built from both, for
// example "main.orders" for Orders, and the kept plans and index list were made for the former
// table.
void DbTable::UpdateKey() {
  tableKey_ = (inMemory_ ? "temp." : "main.") + dbinternal::Lower(tableName_);
  counter_ = nullptr;
  DropPlans();
  indexCacheValid_ = false;
}

// Closing comes first, while db_ still names the old database. The plans hold statements of that
// database and must not be used with the new one.
void DbTable::SetDatabase(DbDatabase* database) {
  if (Active()) Close();
  db_ = database;
  counter_ = nullptr;
  DropPlans();
  indexCacheValid_ = false;
}

void DbTable::SetTableName(std::string name) {
  if (Active()) throw DbError("Cannot rename the open table " + tableName_);
  tableName_ = std::move(name);
  UpdateKey();
}

void DbTable::SetInMemory(bool inMemory) {
  if (Active()) throw DbError("Cannot change the open table " + tableName_);
  inMemory_ = inMemory;
  UpdateKey();
}

void DbTable::AddFieldDef(std::string name, DbFieldType type, int size) {
  fieldDefs_.push_back(DbFieldDef{std::move(name), type, size});
}

void DbTable::RequireDatabase() const {
  if (!db_ || !db_->IsOpen()) throw DbError("Database of table " + tableName_ + " is not open");
}

// state_ alone does not decide: when the database was closed and opened again, its generation
// differs from openGeneration_ and the table counts as closed until Open runs again.
bool DbTable::Active() const {
  return state_ != DbState::Inactive && db_ && db_->IsOpen() && db_->Generation() == openGeneration_;
}

void DbTable::RequireActive() const {
  if (!Active()) throw DbError("Table " + tableName_ + " is not open");
}

std::string DbTable::Qualified() const { return Schema() + "." + DbQuoteIdentifier(tableName_); }

// Index names share one namespace in an SQLite schema, so the table's name goes in front: index
// ByDay of Orders is stored as "Orders:ByDay", and another table can have its own ByDay. Indexes
// takes the prefix off again.
std::string DbTable::IndexSqlName(const std::string& indexName) const {
  DbQuoteIdentifier(tableName_);
  DbQuoteIdentifier(indexName);
  return "\"" + tableName_ + ":" + indexName + "\"";
}

// The text ends after the column list, without a semicolon, so that CreateTable can add a WHERE to
// it.
std::string DbTable::CreateIndexSql(const DbIndexDef& index, bool ifNotExists) const {
  if (index.Columns.empty()) throw DbError("Index " + index.Name + " has no fields");
  std::string sql = std::string("CREATE ") + (index.Unique ? "UNIQUE " : "") + "INDEX " +
                    (ifNotExists ? "IF NOT EXISTS " : "") + Schema() + "." +
                    IndexSqlName(index.Name) + " ON " + DbQuoteIdentifier(tableName_) + " (";
  for (size_t i = 0; i < index.Columns.size(); ++i) {
    if (i) sql += ", ";
    sql += DbQuoteIdentifier(index.Columns[i].Field);
    if (index.Columns[i].NoCase) sql += " COLLATE NOCASE";
    if (index.Columns[i].Descending) sql += " DESC";
  }
  return sql + ")";
}

bool DbTable::Exists() const { return db_ && db_->IsOpen() && db_->TableExists(tableName_, inMemory_); }

// Asks for one row instead of a count, so the cost does not grow with the table.
bool DbTable::HoldsNoRows() {
  RequireDatabase();
  sqlite3_stmt* stmt = db_->Statement("SELECT 1 FROM " + Qualified() + " LIMIT 1");
  StatementScope scope(stmt);
  return !Step(*db_, stmt, "look for a row");
}

// Makes the table anew from the field and index definitions, dropping one that exists together
// with its rows. The definitions are checked and the SQL is built before anything is closed or
// dropped, so a duplicate field or a second auto-increment field throws with the old table in
// place.
void DbTable::CreateTable() {
  RequireDatabase();
  if (fieldDefs_.empty()) throw DbError("Table " + tableName_ + " has no field definitions");
  std::string sql = "CREATE TABLE " + Qualified() + " (";
  int autoIncs = 0;
  for (size_t i = 0; i < fieldDefs_.size(); ++i) {
    const auto& field = fieldDefs_[i];
    if (field.Type == DbFieldType::AutoInc && ++autoIncs > 1)
      throw DbError("Table " + tableName_ + " has more than one auto-increment field");
    for (size_t j = 0; j < i; ++j) {
      if (SameName(fieldDefs_[j].Name, field.Name)) throw DbError("Duplicate field " + field.Name);
    }
    if (i) sql += ", ";
    sql += DbQuoteIdentifier(field.Name) + " " + DeclaredType(field);
  }
  sql += ")";
  if (Active()) Close();
  // Drop, create and the indexes share one transaction, so a table without its indexes is not
  // committed.
  DbTransaction transaction(*db_);
  db_->Execute("DROP TABLE IF EXISTS " + Qualified());
  db_->Execute(sql);
  for (const auto& index : indexDefs_)
    db_->Execute(CreateIndexSql(index) + (RowIdIndex(index, fieldDefs_) ? " WHERE 0" : ""));
  transaction.Commit();
  Touch();
}

void DbTable::DeleteTable() {
  RequireDatabase();
  if (Active()) Close();
  db_->Execute("DROP TABLE IF EXISTS " + Qualified());
  Touch();
}

// Deletes the rows and keeps the table and its indexes. An open cursor stays open and is set to
// the empty state by hand, which saves reading the list again.
void DbTable::EmptyTable() {
  RequireDatabase();
  // A pending edit is dropped, not posted: its row is about to be deleted, and a pending insert
  // would otherwise be added to the emptied table by the next move.
  if (Active() && (state_ == DbState::Edit || state_ == DbState::Insert)) Cancel();
  db_->Execute("DELETE FROM " + Qualified());
  Touch();
  rowsValid_ = false;
  hasCurrent_ = false;
  positionStale_ = false;
  position_ = -1;
  eof_ = bof_ = true;
}

// Replaces an index of the same name. When the table does not exist yet, only the definition is
// kept, and CreateTable makes the index later.
void DbTable::AddIndex(const DbIndexDef& index) {
  RequireDatabase();
  if (Exists()) {
    DbTransaction transaction(*db_);
    db_->Execute("DROP INDEX IF EXISTS " + Schema() + "." + IndexSqlName(index.Name));
    db_->Execute(CreateIndexSql(index));
    transaction.Commit();
  }
  KeepIndexDef(index);
}

// The name alone decides: an index already stored under it is left as it is, which makes repeated
// calls cheap.
void DbTable::EnsureIndex(const DbIndexDef& index) {
  RequireDatabase();
  if (!Exists()) throw DbError("Table " + tableName_ + " does not exist");
  db_->Execute(CreateIndexSql(index, true));
  KeepIndexDef(index);
}

void DbTable::KeepIndexDef(const DbIndexDef& index) {
  auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(),
                         [&](const DbIndexDef& d) { return SameName(d.Name, index.Name); });
  if (it != indexDefs_.end()) {
    *it = index;
  } else {
    indexDefs_.push_back(index);
  }
}

// Reads the indexes from the database, not from indexDefs_. The names are collected first, and the
// columns are then asked for index by index. A WHERE on an index is not reported; CreateTable
// recognises an index on the row id again by its fields.
std::vector<DbIndexDef> DbTable::Indexes() const {
  std::vector<DbIndexDef> result;
  RequireDatabase();
  const std::string schema = inMemory_ ? "temp" : "main";
  const std::string prefix = dbinternal::Lower(tableName_) + ":";
  std::vector<std::pair<std::string, bool>> names;
  {
    sqlite3_stmt* stmt = db_->Statement("SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) ORDER BY seq DESC");
    StatementScope scope(stmt);
    Bind(*db_, stmt, 1, DbValue(tableName_));
    Bind(*db_, stmt, 2, DbValue(schema));
    while (Step(*db_, stmt, "index list"))
      names.emplace_back(dbinternal::Column(stmt, 0).AsString(), dbinternal::Column(stmt, 1).AsBool());
  }
  for (const auto& [sqlName, unique] : names) {
    // SQLite reserves this prefix for its own objects, such as the indexes it makes for UNIQUE
    // constraints.
    if (sqlName.rfind("sqlite_", 0) == 0) continue;
    DbIndexDef index;
    // An index made outside this class has no table prefix and is listed under its full name.
    index.Name = dbinternal::Lower(sqlName).rfind(prefix, 0) == 0 ? sqlName.substr(prefix.size()) : sqlName;
    index.Unique = unique;
    sqlite3_stmt* stmt =
        db_->Statement("SELECT name, \"desc\", coll FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno");
    StatementScope scope(stmt);
    Bind(*db_, stmt, 1, DbValue(sqlName));
    Bind(*db_, stmt, 2, DbValue(schema));
    while (Step(*db_, stmt, "index columns")) {
      DbIndexColumn column;
      column.Field = dbinternal::Column(stmt, 0).AsString();
      column.Descending = dbinternal::Column(stmt, 1).AsBool();
      column.NoCase = Upper(dbinternal::Column(stmt, 2).AsString()) == "NOCASE";
      index.Columns.push_back(column);
    }
    result.push_back(std::move(index));
  }
  return result;
}

// Returns the name of an index with exactly these columns, directions and NOCASE settings in this
// order, making one if there is none. Whether a found index is unique plays no part, since only
// its order matters here.
std::string DbTable::FindOrCreateIndex(const std::vector<DbIndexColumn>& columns) {
  RequireDatabase();
  if (columns.empty()) throw DbError("No fields for an index of " + tableName_);
  auto existing = Indexes();
  for (const auto& index : existing) {
    if (index.Columns.size() != columns.size()) continue;
    bool same = true;
    for (size_t i = 0; i < columns.size() && same; ++i) {
      same = SameName(index.Columns[i].Field, columns[i].Field) &&
             index.Columns[i].Descending == columns[i].Descending && index.Columns[i].NoCase == columns[i].NoCase;
    }
    if (same) return index.Name;
  }
  // Each field is looked up before the index is made, so the error can name the unknown field. A
  // table that does not exist has no columns to check, and the loop ends at once.
  for (const auto& column : columns) {
    if (!Exists()) break;
    bool known = false;
    sqlite3_stmt* stmt = db_->Statement("SELECT name FROM pragma_table_info(?1, ?2)");
    StatementScope scope(stmt);
    Bind(*db_, stmt, 1, DbValue(tableName_));
    Bind(*db_, stmt, 2, DbValue(std::string(inMemory_ ? "temp" : "main")));
    while (!known && Step(*db_, stmt, "table columns"))
      known = SameName(dbinternal::Column(stmt, 0).AsString(), column.Field);
    if (!known) throw DbError("Field '" + column.Field + "' not found in " + tableName_);
  }
  std::string name;
  // Takes the lowest free number: with Sort1 and Sort3 present the new index is Sort2.
  for (int n = 1;; ++n) {
    name = "Sort" + std::to_string(n);
    bool taken =
        std::any_of(existing.begin(), existing.end(), [&](const DbIndexDef& d) { return SameName(d.Name, name); });
    if (!taken) break;
  }
  DbIndexDef index;
  index.Name = name;
  index.Columns = columns;
  AddIndex(index);
  return name;
}

// Replaces both lists of definitions with what the database holds; the table need not be open.
// DbCopyTable uses this to make the same table elsewhere.
void DbTable::ReadDefinitions() {
  RequireDatabase();
  if (!Exists()) throw DbError("Table " + tableName_ + " does not exist");
  LoadColumns();
  fieldDefs_.clear();
  for (const auto& column : columns_) fieldDefs_.push_back(DbFieldDef{column.Name, column.Type, column.Size});
  indexDefs_ = Indexes();
}

// ---- DbTable: opening and order --------------------------------------------

void DbTable::LoadColumns() {
  // The counter is shared by all tables, so each load gets a number no other load in the process
  // had. Something kept with an older number can be told from the current columns.
  static std::atomic<uint64_t> versions{0};
  columnsVersion_ = ++versions;
  columns_.clear();
  columnSlots_.clear();
  rowIdColumn_ = -1;
  sqlite3_stmt* stmt = db_->Statement("SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY cid");
  StatementScope scope(stmt);
  Bind(*db_, stmt, 1, DbValue(tableName_));
  Bind(*db_, stmt, 2, DbValue(std::string(inMemory_ ? "temp" : "main")));
  while (Step(*db_, stmt, "table columns")) {
    Column column;
    column.Name = dbinternal::Column(stmt, 0).AsString();
    // pk is the 1-based place of the column in the primary key and 0 for other columns.
    ParseDeclaredType(dbinternal::Column(stmt, 1).AsString(), dbinternal::Column(stmt, 2).AsInt64() == 1, column.Type,
                      column.Size);
    column.IsRowId = column.Type == DbFieldType::AutoInc;
    if (column.IsRowId) rowIdColumn_ = static_cast<int>(columns_.size());
    columns_.push_back(std::move(column));
  }
  // The number of slots is a power of two, so a mask can replace the modulo, and at least twice
  // the number of columns: 5 columns get 16 slots. Half of the slots at least stay empty, which is
  // what ends the search in FindColumn.
  size_t slots = 8;
  while (slots < 2 * columns_.size()) slots *= 2;
  columnSlots_.assign(slots, 0);
  for (size_t c = 0; c < columns_.size(); ++c) {
    if (FindColumn(columns_[c].Name) >= 0) continue;  // the first of two spellings
    size_t i = NameHash(columns_[c].Name) & (slots - 1);
    while (columnSlots_[i] != 0) i = (i + 1) & (slots - 1);
    // Slots hold the column number plus one, because 0 marks an empty slot.
    columnSlots_[i] = static_cast<int>(c) + 1;
  }
  // The columns are listed in the order of columns_, so result column i belongs in buffer_[i];
  // LoadBuffer and CompleteEditBuffer rely on this.
  selectRowSql_ = "SELECT ";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i) selectRowSql_ += ", ";
    selectRowSql_ += DbQuoteIdentifier(columns_[i].Name);
  }
  selectRowSql_ += " FROM " + Qualified() + " WHERE rowid = ?1";
  selectRowStmt_ = nullptr;
  columnStmts_.clear();
}

// Starts at the slot of the hash and walks on, wrapping at the end, until the name matches or an
// empty slot shows that it is not there. Gives -1 for an empty name or before the columns were
// loaded.
int DbTable::FindColumn(std::string_view name) const {
  if (columnSlots_.empty() || name.empty()) return -1;
  const size_t mask = columnSlots_.size() - 1;
  for (size_t i = NameHash(name) & mask;; i = (i + 1) & mask) {
    const int slot = columnSlots_[i];
    if (slot == 0) return -1;
    const std::string& candidate = columns_[slot - 1].Name;
    // Names are mostly written as they were defined.
    if (candidate.size() == name.size() && (candidate.compare(name) == 0 || SameName(candidate, name))) return slot - 1;
  }
}

int DbTable::ColumnOrThrow(const std::string& name) const {
  int column = FindColumn(name);
  if (column < 0) throw DbError("Field '" + name + "' not found in " + tableName_);
  return column;
}

std::vector<std::string> DbTable::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& column : columns_) names.push_back(column.Name);
  return names;
}

// Does nothing on an open table. The order comes from the named index if one is set, else from the
// field list kept in orderColumns_. The row list is not read here: First fetches a single id.
void DbTable::Open() {
  if (Active()) return;
  RequireDatabase();
  if (!Exists()) throw DbError("Table " + tableName_ + " does not exist");
  LoadColumns();
  reportedMissing_.clear();
  openGeneration_ = db_->Generation();
  insertStatements_.clear();
  lastInsertStatement_ = nullptr;
  insertGeneration_ = db_->StatementGeneration();
  DropPlans();
  std::vector<DbIndexColumn> order;
  if (!indexName_.empty()) {
    bool found = false;
    for (const auto& index : CurrentIndexes()) {
      if (SameName(index.Name, indexName_)) {
        order = index.Columns;
        found = true;
        break;
      }
    }
    if (!found) throw DbError("Index " + indexName_ + " not found in " + tableName_);
  } else {
    order = orderColumns_;
  }
  // An order set while the table was closed could not be checked then, so its fields are checked
  // now, before the state changes.
  for (const auto& column : order) ColumnOrThrow(column.Field);
  // BuildOrder does not need the state, but First requires an active table, so the state is set
  // before it.
  state_ = DbState::Browse;
  BuildOrder(order);
  rowsValid_ = false;
  hasCurrent_ = false;
  bufferValid_ = false;
  First();
}

// Values not yet posted are lost: the state is reset without a call of Post. Name, filter and
// order stay, so a later Open shows the same view.
void DbTable::Close() {
  if (state_ == DbState::Edit || state_ == DbState::Insert) {
    state_ = DbState::Browse;
  }
  state_ = DbState::Inactive;
  rows_.clear();
  rowsValid_ = false;
  hasCurrent_ = false;
  bufferValid_ = false;
  eof_ = bof_ = true;
  insertStatements_.clear();
  lastInsertStatement_ = nullptr;
  DropPlans();
}

// Ends the order with the rowid, so rows with equal fields still have one fixed order: Name with
// NOCASE and descending gives Name COLLATE NOCASE DESC, rowid. Without it the first row found by
// First and the list read by EnsureList could disagree.
void DbTable::BuildOrder(const std::vector<DbIndexColumn>& columns) {
  DropPlans();
  orderColumns_ = columns;
  orderSql_ = " ORDER BY ";
  for (const auto& column : columns) {
    orderSql_ += DbQuoteIdentifier(column.Field);
    if (column.NoCase) orderSql_ += " COLLATE NOCASE";
    if (column.Descending) orderSql_ += " DESC";
    orderSql_ += ", ";
  }
  orderSql_ += "rowid";
}

// On a closed table the name is just kept, and Open looks it up. On an open one the index is found
// before anything is changed, so an unknown name throws and the old order stays.
void DbTable::SetIndexName(const std::string& name) {
  if (!Active()) {
    indexName_ = name;
    if (name.empty()) orderColumns_.clear();
    return;
  }
  CheckBrowseMode();
  std::vector<DbIndexColumn> order;
  if (!name.empty()) {
    bool found = false;
    for (const auto& index : CurrentIndexes()) {
      if (SameName(index.Name, name)) {
        order = index.Columns;
        found = true;
        break;
      }
    }
    if (!found) throw DbError("Index " + name + " not found in " + tableName_);
  }
  indexName_ = name;
  BuildOrder(order);
  rowsValid_ = false;
  // The current row stays current under the new order; its place is looked up when the list is
  // next read.
  positionStale_ = true;
}

// Orders by plain ascending fields, with no index needed, and clears indexName_, since Open would
// prefer the index. Empty names from the split are skipped, so an empty text gives the order of
// the rowids.
void DbTable::SetIndexFieldNames(const std::string& fields) {
  std::vector<DbIndexColumn> order;
  for (const auto& field : DbSplitFieldList(fields)) {
    if (field.empty()) continue;
    if (Active()) ColumnOrThrow(field);
    order.push_back(DbIndexColumn{field, false, false});
  }
  if (Active()) CheckBrowseMode();
  DropPlans();
  indexName_.clear();
  orderColumns_ = order;
  if (Active()) {
    BuildOrder(order);
    rowsValid_ = false;
    positionStale_ = true;
  }
}

// The filter is kept even while filtered_ is off and then has no effect on the view; the cursor
// goes to the first row only if the filter is in force.
void DbTable::SetFilter(DbFilter filter) {
  if (Active()) CheckBrowseMode();
  DropPlans();
  filter_ = std::move(filter);
  if (Active()) {
    rowsValid_ = false;
    if (filtered_) First();
  }
}

void DbTable::SetFiltered(bool filtered) {
  if (Active()) CheckBrowseMode();
  // The cursor moves to the first row only on a real change, so setting the same value again keeps
  // the place.
  bool changed = filtered != filtered_;
  if (changed) DropPlans();
  filtered_ = filtered;
  if (Active() && changed) {
    rowsValid_ = false;
    First();
  }
}

namespace {

// One condition's SQL, its value (when it takes one) added to the parameters.
void ConditionSql(const DbCondition& condition, std::string& sql, std::vector<DbValue>& params) {
  // A comparison with null by = or <> is never true in SQL, so Equal and NotEqual with a null
  // value become IS NULL and IS NOT NULL. The number of a parameter is the size of the list after
  // its value was added: with two values already there the next one is ?3.
  sql += DbQuoteIdentifier(condition.Field);
  DbCompare op = condition.Op;
  if (condition.Value.IsNull() && op == DbCompare::Equal) op = DbCompare::IsNull;
  if (condition.Value.IsNull() && op == DbCompare::NotEqual) op = DbCompare::IsNotNull;
  sql += CompareSql(op);
  if (TakesParameter(condition)) {
    params.push_back(condition.Value);
    sql += "?" + std::to_string(params.size());
  }
}

// The pointers lead into the tree, which must stay unchanged while they are used.
void TreeFields(const DbFilterNode& node, std::vector<const std::string*>& fields) {
  if (node.Type == DbFilterNode::Kind::Condition) fields.push_back(&node.Condition.Field);
  for (const auto& child : node.Children) TreeFields(child, fields);
}

}  // namespace

// Writes the tree from left to right, adding values in the order BindFilter later walks it. Each
// child gets its own brackets, so AND and OR cannot mix: an Or of A = 1 and a Not of B null
// becomes (A = ?1) OR (NOT (B IS NULL)).
void DbTable::TreeSql(const DbFilterNode& node, std::string& sql, std::vector<DbValue>& params) const {
  switch (node.Type) {
    case DbFilterNode::Kind::Condition:
      ColumnOrThrow(node.Condition.Field);
      ConditionSql(node.Condition, sql, params);
      return;
    case DbFilterNode::Kind::Not:
      if (node.Children.size() != 1) throw DbError("Filter on " + tableName_ + ": NOT takes one condition");
      sql += "NOT (";
      TreeSql(node.Children[0], sql, params);
      sql += ")";
      return;
    case DbFilterNode::Kind::And:
    case DbFilterNode::Kind::Or:
      // An empty And holds for each row and an empty Or for none, written as 1 and 0 so that the
      // SQL stays valid.
      if (node.Children.empty()) {
        sql += node.Type == DbFilterNode::Kind::And ? "1" : "0";
        return;
      }
      for (size_t i = 0; i < node.Children.size(); ++i) {
        if (i > 0) sql += node.Type == DbFilterNode::Kind::And ? " AND " : " OR ";
        sql += "(";
        TreeSql(node.Children[i], sql, params);
        sql += ")";
      }
      return;
  }
}

void DbTable::CheckTreeFields(const DbFilterNode& node) const {
  std::vector<const std::string*> fields;
  TreeFields(node, fields);
  for (const std::string* field : fields) ColumnOrThrow(*field);
}

void DbTable::SetFilterTree(std::optional<DbFilterNode> tree) {
  // Checked before the pending edit is posted and before the old tree is replaced, so an unknown
  // field leaves both as they were.
  if (tree && Active()) CheckTreeFields(*tree);
  if (Active()) CheckBrowseMode();
  DropPlans();
  filterTree_ = std::move(tree);
  if (Active()) {
    rowsValid_ = false;
    if (filtered_) First();
  }
}

// Joins the list of conditions and the tree with AND. An empty result means no filter, and callers
// test for it to start their own condition with WHERE or with AND. Values come back in params,
// numbered from ?1, so a caller's own ones follow after them.
std::string DbTable::WhereClause(std::vector<DbValue>& params) const {
  std::string sql;
  if (!filtered_) return sql;
  for (const auto& condition : filter_) {
    ColumnOrThrow(condition.Field);
    sql += sql.empty() ? " WHERE " : " AND ";
    ConditionSql(condition, sql, params);
  }
  if (filterTree_) {
    sql += sql.empty() ? " WHERE (" : " AND (";
    TreeSql(*filterTree_, sql, params);
    sql += ")";
  }
  return sql;
}

int DbTable::BindFilter(sqlite3_stmt* stmt) const {
  // The same values in the same order as WhereClause gives them.
  int n = 0;
  if (!filtered_) return n;
  for (const auto& condition : filter_) {
    if (TakesParameter(condition)) BindKept(*db_, stmt, ++n, condition.Value);
  }
  if (filterTree_) {
    // Walks the tree with a stack instead of recursion. Children are pushed from last to first, so
    // the first is taken next and the values come in the order TreeSql wrote them.
    std::vector<const DbFilterNode*> pending{&*filterTree_};
    while (!pending.empty()) {
      const DbFilterNode* node = pending.back();
      pending.pop_back();
      if (node->Type == DbFilterNode::Kind::Condition && TakesParameter(node->Condition))
        BindKept(*db_, stmt, ++n, node->Condition.Value);
      for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) pending.push_back(&*it);
    }
  }
  return n;
}

// Plans have the filter and order built into their SQL, and an update plan remembers whether its
// columns affect the order. Each change of filter, order, table or database therefore has to end
// here. lastUpdatePlan_ points into updatePlans_ and must be cleared with it.
void DbTable::DropPlans() {
  locatePlans_.clear();
  updatePlans_.clear();
  lastUpdatePlan_ = nullptr;
}

void DbTable::CheckPlans() {
  // Statements belong to one opening of the database.
  if (plansGeneration_ != db_->StatementGeneration()) {
    DropPlans();
    plansGeneration_ = db_->StatementGeneration();
  }
}

// Reading the definitions takes a query per index, so they are kept and the schema version is
// asked instead. The reference is good until the next call that reads them anew.
const std::vector<DbIndexDef>& DbTable::CurrentIndexes() {
  RequireDatabase();
  int64_t schema = 0;
  {
    sqlite3_stmt* stmt = db_->Statement("PRAGMA " + Schema() + ".schema_version");
    StatementScope scope(stmt);
    if (Step(*db_, stmt, "schema version")) schema = sqlite3_column_int64(stmt, 0);
  }
  // Any change of the schema changes its version; a rollback or a write
  // outside the tables' cursors changes the global stamp.
  if (!indexCacheValid_ || indexCacheGeneration_ != db_->StatementGeneration() || indexCacheStamp_ != db_->GlobalStamp() ||
      indexCacheSchema_ != schema) {
    indexCache_ = Indexes();
    indexCacheValid_ = true;
    indexCacheGeneration_ = db_->StatementGeneration();
    indexCacheStamp_ = db_->GlobalStamp();
    indexCacheSchema_ = schema;
  }
  return indexCache_;
}

// ---- DbTable: the row list and the position ---------------------------------

void DbTable::EnsureList() {
  RequireActive();
  // Reads the ids alone, in view order; values are read for the current row when asked for. With
  // keepRowList_ set, a list once read stays in use although the table has changed since.
  if (!rowsValid_ || (rowsStamp_ != Stamp() && !keepRowList_)) {
    std::vector<DbValue> params;
    std::string sql = "SELECT rowid FROM " + Qualified() + WhereClause(params) + orderSql_;
    sqlite3_stmt* stmt = db_->Statement(sql);
    StatementScope scope(stmt);
    for (size_t i = 0; i < params.size(); ++i) Bind(*db_, stmt, static_cast<int>(i + 1), params[i]);
    rows_.clear();
    while (Step(*db_, stmt, "read rows")) rows_.push_back(sqlite3_column_int64(stmt, 0));
    rowsValid_ = true;
    rowsStamp_ = Stamp();
    positionStale_ = true;
  }
  if (positionStale_) SyncPosition();
}

// Finds the place of currentId_ in a list that may have changed. Without a current row the
// position is -1.
void DbTable::SyncPosition() {
  positionStale_ = false;
  if (rows_.empty()) {
    hasCurrent_ = false;
    position_ = -1;
    return;
  }
  if (!hasCurrent_) {
    position_ = -1;
    return;
  }
  // Often the row is still where it was, which saves the linear search below.
  if (position_ >= 0 && position_ < static_cast<int>(rows_.size()) && rows_[position_] == currentId_) return;
  auto it = std::find(rows_.begin(), rows_.end(), currentId_);
  if (it != rows_.end()) {
    position_ = static_cast<int>(it - rows_.begin());
  } else {
    // The row left the view (deleted, or filtered out): the nearest place.
    position_ = std::clamp(position_, 0, static_cast<int>(rows_.size()) - 1);
    currentId_ = rows_[position_];
  }
}

// The position must be a valid index of rows_; id and position are set together, so no later
// lookup is needed.
void DbTable::MoveTo(int position) {
  position_ = position;
  currentId_ = rows_[position];
  hasCurrent_ = true;
  positionStale_ = false;
}

void DbTable::First() {
  RequireActive();
  CheckBrowseMode();
  // With a usable list the first row is taken from it without a query.
  if (rowsValid_ && (rowsStamp_ == Stamp() || keepRowList_)) {
    if (rows_.empty()) {
      hasCurrent_ = false;
      position_ = -1;
    } else {
      MoveTo(0);
    }
  } else {
    // Only the first id: a table opened for appending never reads its rows.
    std::vector<DbValue> params;
    std::string sql = "SELECT rowid FROM " + Qualified() + WhereClause(params) + orderSql_ + " LIMIT 1";
    sqlite3_stmt* stmt = db_->Statement(sql);
    StatementScope scope(stmt);
    for (size_t i = 0; i < params.size(); ++i) Bind(*db_, stmt, static_cast<int>(i + 1), params[i]);
    hasCurrent_ = Step(*db_, stmt, "first row");
    if (hasCurrent_) currentId_ = sqlite3_column_int64(stmt, 0);
    position_ = hasCurrent_ ? 0 : -1;
    // The list was not read, so position 0 is provisional; EnsureList looks the id up once the
    // list is there.
    positionStale_ = true;
  }
  bof_ = true;
  eof_ = !hasCurrent_;
}

// Needs the whole list of ids, unlike First. eof_ is set although the last row is current, so Next
// does nothing and Prior goes to the row before it.
void DbTable::Last() {
  RequireActive();
  CheckBrowseMode();
  EnsureList();
  if (rows_.empty()) {
    hasCurrent_ = false;
    bof_ = true;
  } else {
    MoveTo(static_cast<int>(rows_.size()) - 1);
    bof_ = false;
  }
  eof_ = true;
}

// Moving past the last row sets eof_ and keeps that row current, so a loop that runs until the end
// sees each row once. The list is brought up to date before the step, so the step starts from
// where the row is now.
void DbTable::Next() {
  RequireActive();
  CheckBrowseMode();
  if (eof_) return;
  EnsureList();
  bof_ = false;
  if (hasCurrent_ && position_ + 1 < static_cast<int>(rows_.size())) {
    MoveTo(position_ + 1);
  } else {
    eof_ = true;
  }
}

void DbTable::Prior() {
  RequireActive();
  CheckBrowseMode();
  if (bof_) return;
  EnsureList();
  eof_ = false;
  if (hasCurrent_ && position_ > 0) {
    MoveTo(position_ - 1);
  } else {
    bof_ = true;
  }
}

// Counts the rows of the view, not of the table, and reads all their ids if the list is not
// current.
int DbTable::RecordCount() {
  RequireActive();
  EnsureList();
  return static_cast<int>(rows_.size());
}

bool DbTable::IsEmpty() { return RecordCount() == 0; }

int DbTable::RecNo() {
  RequireActive();
  // A row being inserted has no place in the list yet.
  if (state_ == DbState::Insert) return 0;
  EnsureList();
  return hasCurrent_ ? position_ + 1 : 0;
}

void DbTable::SetRecNo(int recNo) {
  RequireActive();
  CheckBrowseMode();
  EnsureList();
  // A number outside 1 to the row count is ignored and the cursor stays where it is.
  if (recNo < 1 || recNo > static_cast<int>(rows_.size())) return;
  MoveTo(recNo - 1);
  eof_ = bof_ = false;
}

// Keeps the current row by its id; list and values are read again when next needed.
void DbTable::Refresh() {
  RequireActive();
  CheckBrowseMode();
  rowsValid_ = false;
  bufferValid_ = false;
  positionStale_ = true;
}

// Goes to the first row, in view order, whose leading order fields are equal to the values or come
// after them. Returns false when there is none, with the cursor on the last row.
bool DbTable::FindNearest(const std::vector<DbValue>& values) {
  RequireActive();
  CheckBrowseMode();
  if (values.empty() || values.size() > orderColumns_.size())
    throw DbError("FindNearest needs values for the leading fields of the index");
  std::vector<DbValue> params;
  std::string where = WhereClause(params);
  // The filter's values come first, so with two of them the first search value is ?3.
  const size_t base = params.size();
  for (const auto& value : values) params.push_back(value);
  std::string nearest;
  auto ref = [&](size_t i) { return "?" + std::to_string(base + i + 1); };
  auto name = [&](size_t i) {
    std::string text = DbQuoteIdentifier(orderColumns_[i].Field);
    if (orderColumns_[i].NoCase) text += " COLLATE NOCASE";
    return text;
  };
  // Builds one term for each field that can be the first to differ, plus one for equality. For an
  // order by A and descending B with values 5 and 7 the result is (A > 5) OR (A = 5 AND B < 7) OR
  // (A = 5 AND B = 7).
  for (size_t i = 0; i <= values.size(); ++i) {
    std::string term;
    for (size_t j = 0; j < i && j < values.size(); ++j)
      term += (term.empty() ? "" : " AND ") + name(j) + " = " + ref(j);
    if (i < values.size()) {
      term += (term.empty() ? "" : " AND ") + name(i) + (orderColumns_[i].Descending ? " < " : " > ") + ref(i);
    }
    nearest += (nearest.empty() ? "(" : " OR (") + term + ")";
  }
  std::string sql = "SELECT rowid FROM " + Qualified() + (where.empty() ? " WHERE (" : where + " AND (") + nearest +
                    ")" + orderSql_ + " LIMIT 1";
  bool found = false;
  {
    sqlite3_stmt* stmt = db_->Statement(sql);
    StatementScope scope(stmt);
    for (size_t i = 0; i < params.size(); ++i) Bind(*db_, stmt, static_cast<int>(i + 1), params[i]);
    found = Step(*db_, stmt, "find nearest");
    if (found) currentId_ = sqlite3_column_int64(stmt, 0);
  }
  if (!found) {
    Last();
    return false;
  }
  hasCurrent_ = true;
  positionStale_ = true;
  eof_ = bof_ = false;
  return true;
}

// Finds the id of the first matching row in view order, within the filter, without moving the
// cursor. Its SQL is kept for each field text, so repeated searches only bind new values; the
// filter's values are bound anew each time.
std::optional<int64_t> DbTable::FindRow(const std::string& fields, const std::vector<DbValue>& values) {
  CheckPlans();
  auto it = locatePlans_.find(fields);
  if (it == locatePlans_.end()) {
    std::vector<std::string> names = DbSplitFieldList(fields);
    if (names.empty())
      throw DbError("Locate on " + tableName_ + ": 0 fields but " + std::to_string(values.size()) + " values");
    std::vector<DbValue> params;
    // The values collected here serve only to count the filter's parameters; BindFilter gives the
    // real ones for each search.
    std::string where = WhereClause(params);
    for (size_t i = 0; i < names.size(); ++i) {
      ColumnOrThrow(names[i]);
      where += where.empty() ? " WHERE " : " AND ";
      where += DbQuoteIdentifier(names[i]) + " IS ?" + std::to_string(params.size() + i + 1);
    }
    LocatePlan plan;
    plan.fieldCount = names.size();
    plan.uniqueSql = "SELECT rowid FROM " + Qualified() + where + " LIMIT 2";
    plan.orderedSql = "SELECT rowid FROM " + Qualified() + where + orderSql_ + " LIMIT 1";
    it = locatePlans_.emplace(fields, std::move(plan)).first;
  }
  LocatePlan& plan = it->second;
  if (plan.fieldCount != values.size())
    throw DbError("Locate on " + tableName_ + ": " + std::to_string(plan.fieldCount) + " fields but " +
                  std::to_string(values.size()) + " values");
  auto bind = [&](sqlite3_stmt* stmt) {
    const int base = BindFilter(stmt);
    for (size_t i = 0; i < values.size(); ++i) BindKept(*db_, stmt, base + static_cast<int>(i) + 1, values[i]);
  };
  // Keys usually match one row, which is then the first in any order: the
  // ordered search (a sort of the matches) is only needed for several.
  if (!plan.unique) plan.unique = db_->Statement(plan.uniqueSql);
  int matches = 0;
  int64_t id = 0;
  {
    StatementScope scope(plan.unique);
    bind(plan.unique);
    // Two matches are enough to know that the order has to decide; a single one is returned
    // without sorting.
    while (matches < 2 && Step(*db_, plan.unique, "locate")) {
      if (matches == 0) id = sqlite3_column_int64(plan.unique, 0);
      ++matches;
    }
  }
  if (matches == 0) return std::nullopt;
  if (matches == 1) return id;
  if (!plan.ordered) plan.ordered = db_->Statement(plan.orderedSql);
  StatementScope scope(plan.ordered);
  bind(plan.ordered);
  if (!Step(*db_, plan.ordered, "locate")) return std::nullopt;
  return sqlite3_column_int64(plan.ordered, 0);
}

// If no row matches, the cursor stays on its row, though a pending edit has been posted by then.
bool DbTable::Locate(const std::string& fields, const std::vector<DbValue>& values) {
  RequireActive();
  CheckBrowseMode();
  auto id = FindRow(fields, values);
  if (!id) return false;
  currentId_ = *id;
  hasCurrent_ = true;
  positionStale_ = true;
  eof_ = bof_ = false;
  return true;
}

// Leaves the cursor and a pending edit alone, so it can be used while editing, and reads the row
// as stored in the table. No matching row and a stored null both give a null.
DbValue DbTable::Lookup(const std::string& fields, const std::vector<DbValue>& values, const std::string& resultField) {
  RequireActive();
  int column = ColumnOrThrow(resultField);
  auto id = FindRow(fields, values);
  if (!id) return DbValue();
  sqlite3_stmt* stmt = db_->Statement("SELECT " + DbQuoteIdentifier(columns_[column].Name) + " FROM " + Qualified() +
                                      " WHERE rowid = ?1");
  StatementScope scope(stmt);
  sqlite3_bind_int64(stmt, 1, *id);
  if (!Step(*db_, stmt, "lookup")) return DbValue();
  return dbinternal::Column(stmt, 0);
}

// ---- DbTable: values and editing --------------------------------------------

sqlite3_stmt* DbTable::SelectRowStatement() {
  // A statement pointer is good for one statement generation; after a change it is fetched again,
  // not used.
  if (!selectRowStmt_ || selectRowGeneration_ != db_->StatementGeneration()) {
    selectRowStmt_ = db_->Statement(selectRowSql_);
    selectRowGeneration_ = db_->StatementGeneration();
  }
  return selectRowStmt_;
}

// Fills the buffer with nulls first, so a missing current row, or one deleted meanwhile, reads as
// nulls. Id and stamp are noted so that ValueAt can tell when the buffer no longer fits.
void DbTable::LoadBuffer() {
  buffer_.assign(columns_.size(), DbValue());
  bufferId_ = currentId_;
  bufferStamp_ = Stamp();
  bufferValid_ = true;
  if (!hasCurrent_) return;
  sqlite3_stmt* stmt = SelectRowStatement();
  StatementScope scope(stmt);
  sqlite3_bind_int64(stmt, 1, currentId_);
  if (Step(*db_, stmt, "read row")) {
    for (size_t i = 0; i < columns_.size(); ++i) buffer_[i] = dbinternal::Column(stmt, static_cast<int>(i));
  }
}

// Fills in the rest of an edited row. Columns already set or already read keep their value, so a
// new value is not overwritten with the stored one.
void DbTable::CompleteEditBuffer() {
  editPartial_ = false;
  sqlite3_stmt* stmt = SelectRowStatement();
  StatementScope scope(stmt);
  sqlite3_bind_int64(stmt, 1, currentId_);
  if (!Step(*db_, stmt, "read row")) return;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!modified_[i] && !known_[i]) buffer_[i] = dbinternal::Column(stmt, static_cast<int>(i));
  }
}

void DbTable::ReadEditValue(int column) {
  // A writer usually asks for one or two values of the row it edits; one
  // that asks for more gets the rest of the row at once.
  if (++columnReads_ > 2) {
    CompleteEditBuffer();
    return;
  }
  if (columnStmtsGeneration_ != db_->StatementGeneration() || columnStmts_.size() != columns_.size()) {
    columnStmts_.assign(columns_.size(), nullptr);
    columnStmtsGeneration_ = db_->StatementGeneration();
  }
  // A reference to the slot, so that a statement made here is kept for the next read of the same
  // column.
  sqlite3_stmt*& stmt = columnStmts_[column];
  if (!stmt) {
    stmt = db_->Statement("SELECT " + DbQuoteIdentifier(columns_[column].Name) + " FROM " + Qualified() +
                          " WHERE rowid = ?1");
  }
  StatementScope scope(stmt);
  sqlite3_bind_int64(stmt, 1, currentId_);
  buffer_[column] = Step(*db_, stmt, "read value") ? dbinternal::Column(stmt, 0) : DbValue();
  known_[column] = 1;
}

// Fetches values when they are asked for. The reference leads into the buffer and holds until the
// buffer is filled again or the value is set, so copy it before moving on.
const DbValue& DbTable::ValueAt(int column) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) throw DbError("Field out of range");
  if (!Active()) return kNullTableValue;
  if (state_ == DbState::Browse) {
    if (!hasCurrent_) return kNullTableValue;
    // Either another current row or a write to the table makes the buffer stale.
    if (!bufferValid_ || bufferId_ != currentId_ || bufferStamp_ != Stamp()) LoadBuffer();
  } else if (state_ == DbState::Edit && editPartial_ && !modified_[column] && !known_[column]) {
    ReadEditValue(column);
  }
  return buffer_[column];
}

// Marks the column as changed even if the value is the same, so Post writes it.
void DbTable::SetValueAt(int column, DbValue value) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) throw DbError("Field out of range");
  if (!Active() || (state_ != DbState::Edit && state_ != DbState::Insert))
    throw DbError("Table " + tableName_ + " is not in edit or insert mode");
  buffer_[column] = std::move(value);
  modified_[column] = 1;
}

DbField DbTable::FieldByName(const std::string& name) { return DbField(this, ColumnOrThrow(name)); }

namespace {

// A static inside a function is made on first use, so a reporter can be set while other static
// objects are still being built.
std::mutex& ReporterMutex() {
  static std::mutex mutex;
  return mutex;
}

DbMissingColumnReporter& Reporter() {
  static DbMissingColumnReporter reporter;
  return reporter;
}

}  // namespace

// Returns the former reporter, so a caller can put it back later.
DbMissingColumnReporter DbSetMissingColumnReporter(DbMissingColumnReporter reporter) {
  std::lock_guard<std::mutex> guard(ReporterMutex());
  DbMissingColumnReporter old = std::move(Reporter());
  Reporter() = std::move(reporter);
  return old;
}

// With skipMissing_ set, a value for a column the table lacks is dropped and reported instead of
// throwing. The table still has to be in edit or insert mode, as for a column that exists.
void DbTable::Set(const std::string& name, DbValue value) {
  const int column = FindColumn(name);
  if (column >= 0 || !skipMissing_) {
    SetValueAt(column >= 0 ? column : ColumnOrThrow(name), std::move(value));
    return;
  }
  if (!Active() || (state_ != DbState::Edit && state_ != DbState::Insert))
    throw DbError("Table " + tableName_ + " is not in edit or insert mode");
  // Each missing name is reported once per opening, whatever its case; Open empties the list.
  for (const std::string& reported : reportedMissing_) {
    if (SameName(reported, name)) return;
  }
  reportedMissing_.push_back(name);
  // The reporter is copied under the lock and called after it is released, so it may itself set
  // another reporter without a deadlock.
  DbMissingColumnReporter reporter;
  {
    std::lock_guard<std::mutex> guard(ReporterMutex());
    reporter = Reporter();
  }
  if (reporter) reporter(tableName_, name);
}

// Moves and view changes call this first, so a pending edit is written, not lost. Post can throw,
// and the move is then not made.
void DbTable::CheckBrowseMode() {
  if (state_ == DbState::Edit || state_ == DbState::Insert) Post();
}

// Tells whether a change of this column can move the row in the view or take it out. The row id
// counts in any case, as it ends each order and names the row.
bool DbTable::OrderOrFilterColumn(int column) const {
  const std::string& name = columns_[column].Name;
  for (const auto& order : orderColumns_) {
    if (SameName(order.Field, name)) return true;
  }
  if (filtered_) {
    for (const auto& condition : filter_) {
      if (SameName(condition.Field, name)) return true;
    }
    if (filterTree_) {
      std::vector<const std::string*> fields;
      TreeFields(*filterTree_, fields);
      for (const std::string* field : fields)
        if (SameName(*field, name)) return true;
    }
  }
  return columns_[column].IsRowId;
}

// Starts with nulls and no marked columns. currentId_ is not touched, so Cancel returns to the row
// that was current before.
void DbTable::Insert() {
  RequireActive();
  CheckBrowseMode();
  buffer_.assign(columns_.size(), DbValue());
  modified_.assign(columns_.size(), 0);
  editPartial_ = false;
  state_ = DbState::Insert;
}

void DbTable::Edit() {
  RequireActive();
  if (state_ == DbState::Edit || state_ == DbState::Insert) return;
  if (!hasCurrent_) {
    // Nothing to edit: like the classic dataset, an empty table inserts.
    Insert();
    return;
  }
  // A buffer that fits the current row is edited as it is. Otherwise nothing is read yet, and
  // ReadEditValue gets the values one by one if the caller asks for them.
  if (bufferValid_ && bufferId_ == currentId_ && bufferStamp_ == Stamp()) {
    editPartial_ = false;
  } else {
    buffer_.assign(columns_.size(), DbValue());
    known_.assign(columns_.size(), 0);
    columnReads_ = 0;
    editPartial_ = true;
  }
  modified_.assign(columns_.size(), 0);
  state_ = DbState::Edit;
}

// Writes the marked columns of the buffer as an INSERT or an UPDATE and returns to browsing. If
// writing throws, the state is not reset and the table stays in its edit mode, so the caller can
// correct the values or call Cancel.
void DbTable::Post() {
  RequireActive();
  if (state_ == DbState::Insert) {
    if (insertGeneration_ != db_->StatementGeneration()) {
      insertStatements_.clear();
      lastInsertStatement_ = nullptr;
      insertGeneration_ = db_->StatementGeneration();
    }
    sqlite3_stmt* stmt = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*>::iterator it;
    if (lastInsertStatement_ && lastInsertMask_ == modified_) {
      // The same columns as the last insert: the usual case of a writer.
      stmt = lastInsertStatement_;
      sqlite3_reset(stmt);
    } else if (it = insertStatements_.find(std::string(modified_.begin(), modified_.end()));
               it != insertStatements_.end()) {
      stmt = it->second;
      sqlite3_reset(stmt);
    } else {
      std::string names, marks;
      int n = 0;
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (!modified_[i]) continue;
        if (n) {
          names += ", ";
          marks += ", ";
        }
        names += DbQuoteIdentifier(columns_[i].Name);
        marks += "?" + std::to_string(++n);
      }
      // Columns not set are left out of the statement. With none set, DEFAULT VALUES is needed,
      // since SQLite accepts no empty column list.
      std::string sql = n ? "INSERT INTO " + Qualified() + " (" + names + ") VALUES (" + marks + ")"
                          : "INSERT INTO " + Qualified() + " DEFAULT VALUES";
      stmt = db_->Statement(sql);
      insertStatements_.emplace(std::string(modified_.begin(), modified_.end()), stmt);
    }
    lastInsertStatement_ = stmt;
    lastInsertMask_ = modified_;
    StatementScope scope(stmt);
    int n = 0;
    // Binds in the same column order in which the SQL was written, which is what matches values to
    // their marks.
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (modified_[i]) BindKept(*db_, stmt, ++n, buffer_[i]);
    }
    // Taken before the step, since the insert itself changes the last row id.
    const int64_t idBefore = db_->LastInsertRowId();
    Step(*db_, stmt, "insert row");
    if (db_->LogsWrites()) {
      std::vector<DbValue> params;
      params.reserve(static_cast<size_t>(n));
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (modified_[i]) params.push_back(buffer_[i]);
      }
      db_->NoteWrite(stmt, std::move(params), -1, idBefore);
    }
    int64_t id = db_->LastInsertRowId();
    Touch();
    // A row given its own id may stand before rows already there.
    if (rowIdColumn_ < 0 || !modified_[rowIdColumn_]) db_->NoteAppend(tableKey_);
    // The id given by SQLite is put into the buffer, so the new row can be read at once without a
    // query.
    if (rowIdColumn_ >= 0) buffer_[rowIdColumn_] = DbValue(id);
    currentId_ = id;
    hasCurrent_ = true;
    rowsValid_ = false;
    positionStale_ = true;
    bufferId_ = id;
    bufferStamp_ = Stamp();
    bufferValid_ = true;
    state_ = DbState::Browse;
    eof_ = bof_ = false;
    return;
  }
  if (state_ != DbState::Edit) return;
  // An edit that set nothing writes nothing and leaves the stamp alone. A partly read buffer is
  // dropped, as its unread columns hold nulls that are not the row's values.
  if (std::find(modified_.begin(), modified_.end(), 1) == modified_.end()) {
    if (editPartial_) bufferValid_ = false;
    editPartial_ = false;
    state_ = DbState::Browse;
    return;
  }
  CheckPlans();
  UpdatePlan* plan = lastUpdatePlan_;
  // A writer mostly sets the same columns row after row, so the last plan is compared before the
  // map is searched.
  if (!plan || plan->mask != modified_) {
    std::string key(modified_.begin(), modified_.end());
    auto it = updatePlans_.find(key);
    if (it == updatePlans_.end()) {
      UpdatePlan made;
      made.mask = modified_;
      std::string sql;
      // With the second and fourth columns B and D set, changed is {1, 3} and the SQL reads SET B
      // = ?1, D = ?2 WHERE rowid = ?3.
      for (size_t i = 0; i < columns_.size(); ++i) {
        if (!modified_[i]) continue;
        sql += made.changed.empty() ? "UPDATE " + Qualified() + " SET " : ", ";
        made.changed.push_back(static_cast<int>(i));
        sql += DbQuoteIdentifier(columns_[i].Name) + " = ?" + std::to_string(made.changed.size());
        made.reorders = made.reorders || OrderOrFilterColumn(static_cast<int>(i));
      }
      sql += " WHERE rowid = ?" + std::to_string(made.changed.size() + 1);
      made.stmt = db_->Statement(sql);
      it = updatePlans_.emplace(std::move(key), std::move(made)).first;
    }
    plan = &it->second;
    lastUpdatePlan_ = plan;
  }
  const bool reorders = plan->reorders;
  const std::vector<int>& changed = plan->changed;
  // Asked before Touch, because our own write changes the stamp and the list would look out of
  // date afterwards.
  const bool listCurrent = rowsValid_ && rowsStamp_ == Stamp();
  sqlite3_stmt* stmt = plan->stmt;
  {
    StatementScope scope(stmt);
    for (size_t i = 0; i < changed.size(); ++i) BindKept(*db_, stmt, static_cast<int>(i + 1), buffer_[changed[i]]);
    sqlite3_bind_int64(stmt, static_cast<int>(changed.size() + 1), currentId_);
    const int64_t idBefore = db_->LastInsertRowId();
    Step(*db_, stmt, "update row");
    // An update that found no row is kept out of the log. The row id comes last in the values, so
    // its 0-based place equals the number of changed columns.
    if (db_->LogsWrites() && sqlite3_changes64(db_->Handle()) > 0) {
      std::vector<DbValue> params;
      params.reserve(changed.size() + 1);
      for (int column : changed) params.push_back(buffer_[column]);
      params.push_back(DbValue(currentId_));
      db_->NoteWrite(stmt, std::move(params), static_cast<int>(changed.size()), idBefore);
    }
  }
  // No changed row means that the id no longer exists; the error is raised before any cursor state
  // changes.
  if (sqlite3_changes64(db_->Handle()) == 0) throw DbError("Row of " + tableName_ + " not found: it was deleted");
  Touch();
  // The edit gave the row a new id, and the cursor has to follow it or it would look for the old
  // one.
  if (rowIdColumn_ >= 0 && modified_[rowIdColumn_]) currentId_ = buffer_[rowIdColumn_].AsInt64();
  if (listCurrent && !reorders) {
    rowsStamp_ = Stamp();  // our own change moved no row
  } else {
    rowsValid_ = false;
    positionStale_ = true;
  }
  bufferId_ = currentId_;
  bufferStamp_ = Stamp();
  bufferValid_ = !editPartial_;  // values the edit did not set are read when asked for
  editPartial_ = false;
  state_ = DbState::Browse;
}

// Drops the buffer without touching the table or the current row; outside an edit it does nothing.
void DbTable::Cancel() {
  if (state_ != DbState::Edit && state_ != DbState::Insert) return;
  // The row in the table is as it was: it is read again when a value is asked.
  bufferValid_ = false;
  editPartial_ = false;
  state_ = DbState::Browse;
}

// While inserting there is no stored row yet, so the new one is just discarded and nothing is
// deleted. An edit is cancelled first, and the row it was on is deleted.
void DbTable::Delete() {
  RequireActive();
  if (state_ == DbState::Insert) {
    Cancel();
    return;
  }
  if (state_ == DbState::Edit) Cancel();
  // The position in the list is needed below, and First or Locate may have left it unresolved.
  EnsureList();
  if (!hasCurrent_) throw DbError("Cannot delete from the empty table " + tableName_);
  sqlite3_stmt* stmt = db_->Statement("DELETE FROM " + Qualified() + " WHERE rowid = ?1");
  {
    StatementScope scope(stmt);
    sqlite3_bind_int64(stmt, 1, currentId_);
    const int64_t idBefore = db_->LastInsertRowId();
    Step(*db_, stmt, "delete row");
    if (db_->LogsWrites()) db_->NoteWrite(stmt, {DbValue(currentId_)}, 0, idBefore);
  }
  Touch();
  // Taken before the row is removed from the list, while its size still includes the row.
  const bool wasLast = position_ == static_cast<int>(rows_.size()) - 1;
  rows_.erase(rows_.begin() + position_);
  // The list already lacks the deleted row, so it is marked current instead of being read again.
  rowsStamp_ = Stamp();
  bufferValid_ = false;
  if (rows_.empty()) {
    hasCurrent_ = false;
    position_ = -1;
    eof_ = bof_ = true;
    return;
  }
  // The row after the deleted one moves into its place. Of 3 rows, deleting position 1 leaves the
  // former third row current; deleting position 2 falls back to position 1 and sets eof_, so a
  // loop that deletes until the end stops.
  MoveTo(std::min(position_, static_cast<int>(rows_.size()) - 1));
  bof_ = false;
  eof_ = wasLast;
}

// Copies definitions, indexes and rows, replacing a table of that name in the target. The
// definitions are read first, so a missing source table throws before the target is touched.
void DbCopyTable(DbDatabase& source, const std::string& tableName, DbDatabase& target) {
  DbTable from(&source, tableName);
  from.ReadDefinitions();
  DbTable to(&target, tableName);
  to.FieldDefs() = from.FieldDefs();
  to.IndexDefs() = from.IndexDefs();
  // Covers the new table and all its rows, so the target does not commit a half-filled copy.
  // CreateTable opens its own transaction inside this one.
  DbTransaction transaction(target);
  to.CreateTable();
  std::string names, marks;
  for (size_t i = 0; i < from.FieldDefs().size(); ++i) {
    if (i) {
      names += ", ";
      marks += ", ";
    }
    names += DbQuoteIdentifier(from.FieldDefs()[i].Name);
    marks += "?" + std::to_string(i + 1);
  }
  const int columns = static_cast<int>(from.FieldDefs().size());
  // Both statements use the same list of names, so column i read goes to parameter i + 1. An
  // auto-increment field is copied like the others, which keeps the ids of the rows.
  sqlite3_stmt* read = source.Statement("SELECT " + names + " FROM \"main\"." + DbQuoteIdentifier(tableName));
  StatementScope readScope(read);
  sqlite3_stmt* write = target.Statement("INSERT INTO \"main\"." + DbQuoteIdentifier(tableName) + " (" + names +
                                         ") VALUES (" + marks + ")");
  while (Step(source, read, "copy table")) {
    StatementScope writeScope(write);
    for (int i = 0; i < columns; ++i) Bind(target, write, i + 1, dbinternal::Column(read, i));
    Step(target, write, "copy row");
  }
  transaction.Commit();
  // The rows were written past any open cursor on the target, so all its tables are marked as
  // changed.
  target.TouchAll();
}
