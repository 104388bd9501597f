/*
 * Runs one SQL text with bound parameters on a DbDatabase and gives its rows either as a list in
 * memory or one at a time through DbRowView. Open, ExecSQL and ForEachRow close the query first
 * and then go through Run, which fetches the statement, binds the parameters, steps through the
 * rows and reports a write to the database. Only Open and SetResult leave the query active; First,
 * Last, Next and Prior then move position_ over the kept rows, and the end flags tell when a step
 * went past either end.
 */
#include "platform/db/DbQuery.h"

#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <cstring>

#include "platform/db/DbInternal.h"

namespace {
// Field returns a reference, so the null it gives when there is no row has to outlive the call.
const DbValue kNullValue;
}

// Prepares the text without running it, so checking a statement changes no data. The first word is
// tested before SQLite sees the text, and each refusal puts its reason in why when the caller
// passed one.
bool DbQuery::IsSingleReadOnlyQuery(DbDatabase& database, const std::string& sql, std::string* why) {
  const auto Refuse = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!database.IsOpen()) return Refuse("The database is not open");
  const char* start = dbinternal::SkipBlanks(sql.c_str());
  if (!dbinternal::StartsWithWord(start, "SELECT") && !dbinternal::StartsWithWord(start, "WITH"))
    return Refuse("Only a SELECT query can run here");
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(database.Handle(), start, -1, &stmt, &tail) != SQLITE_OK || !stmt) {
    const std::string message = sqlite3_errmsg(database.Handle());
    sqlite3_finalize(stmt);
    return Refuse(message);
  }
  // Being read-only is not enough: SQLite also reports statements such as BEGIN as read-only, and
  // those give no columns.
  const bool readOnly = sqlite3_stmt_readonly(stmt) != 0 && sqlite3_column_count(stmt) > 0;
  sqlite3_finalize(stmt);
  if (!readOnly) return Refuse("Only a query that changes nothing can run here");
  // A semicolon may end the statement; nothing may follow it.
  const char* rest = dbinternal::SkipBlanks(tail ? tail : "");
  while (*rest == ';') rest = dbinternal::SkipBlanks(rest + 1);
  if (*rest) return Refuse("Only one statement can run here");
  return true;
}

DbQuery::DbQuery(DbDatabase* database, std::string sql) : db_(database), sql_(std::move(sql)) {}

void DbQuery::SetDatabase(DbDatabase* database) {
  Close();
  db_ = database;
}

// The parameters go with the old text, since their positions and names belong to it. Close alone
// keeps them, so a query can be opened again with the same values.
void DbQuery::SetSQL(std::string sql) {
  Close();
  sql_ = std::move(sql);
  ClearParams();
}

void DbQuery::SetParam(int position, DbValue value) {
  for (auto& entry : positional_) {
    if (entry.first == position) {
      entry.second = std::move(value);
      return;
    }
  }
  positional_.emplace_back(position, std::move(value));
}

// A name without a prefix gets a colon, so "id" and ":id" set the same entry, while "@id" and
// "$id" stay separate ones. SQLite looks a parameter up by its name with the prefix.
void DbQuery::SetParam(const std::string& name, DbValue value) {
  std::string key = name.empty() || name[0] == ':' || name[0] == '@' || name[0] == '$' ? name : ":" + name;
  for (auto& entry : named_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  named_.emplace_back(key, std::move(value));
}

// Replaces the positional values, the first one becoming ?1; named ones stay as they are.
void DbQuery::SetParams(std::vector<DbValue> values) {
  positional_.clear();
  for (size_t i = 0; i < values.size(); ++i) positional_.emplace_back(static_cast<int>(i + 1), std::move(values[i]));
}

void DbQuery::ClearParams() {
  positional_.clear();
  named_.clear();
}

// The parameters are bound before the old rows and names are cleared, so an unknown name throws
// with those two lists untouched. With OnRow given no row is kept, whatever keepRows says.
void DbQuery::Run(bool keepRows, const std::function<void(const DbRowView&)>* OnRow) {
  if (!db_ || !db_->IsOpen()) throw DbError("Database of the query is not open");
  sqlite3_stmt* stmt = db_->Statement(sql_);
  dbinternal::StatementScope scope(stmt);
  for (const auto& [position, value] : positional_) dbinternal::Bind(*db_, stmt, position, value);
  for (const auto& [name, value] : named_) {
    int position = sqlite3_bind_parameter_index(stmt, name.c_str());
    if (position == 0) throw DbError("Unknown parameter " + name);
    dbinternal::Bind(*db_, stmt, position, value);
  }
  rows_.clear();
  names_.clear();
  // Read before the first step, because an insert changes the last row id and the log entry needs
  // the earlier one.
  const int64_t idBefore = db_->LastInsertRowId();
  const int columns = sqlite3_column_count(stmt);
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    names_.push_back(name ? name : "");
  }
  const DbRowView View(stmt, columns);
  while (dbinternal::Step(*db_, stmt, "query")) {
    if (OnRow) {
      (*OnRow)(View);
      continue;
    }
    if (!keepRows) continue;
    std::vector<DbValue> row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i) row.push_back(dbinternal::Column(stmt, i));
    rows_.push_back(std::move(row));
  }
  // A statement that wrote may have touched any table, so everything is marked as changed, not one
  // table. For the log, named values are put at their SQLite position: with ?1 and :name in the
  // text, :name has position 2 and goes to params[1]. A rowIdParam_ of 0 becomes -1, meaning none.
  if (!sqlite3_stmt_readonly(stmt)) {
    db_->TouchAll();
    if (db_->LogsWrites()) {
      // The values by position, as a replay binds them.
      std::vector<DbValue> params(static_cast<size_t>(sqlite3_bind_parameter_count(stmt)));
      for (const auto& [position, value] : positional_)
        if (position >= 1 && position <= static_cast<int>(params.size())) params[position - 1] = value;
      for (const auto& [name, value] : named_) params[sqlite3_bind_parameter_index(stmt, name.c_str()) - 1] = value;
      db_->NoteWrite(stmt, std::move(params), rowIdParam_ - 1, idBefore);
    }
  }
}

void DbQuery::Open() {
  Close();
  Run(true);
  active_ = true;
  First();
}

int64_t DbQuery::ExecSQL() {
  Close();
  Run(false);
  return sqlite3_changes64(db_->Handle());
}

void DbQuery::ForEachRow(const std::function<void(const DbRowView&)>& Row) {
  Close();
  Run(false, &Row);
  names_.clear();
}

void DbQuery::SetResult(std::vector<std::string> names, std::vector<std::vector<DbValue>> rows) {
  Close();
  names_ = std::move(names);
  rows_ = std::move(rows);
  active_ = true;
  First();
}

void DbRowView::Check(int index) const {
  if (index < 0 || index >= columns_) throw DbError("Field out of range");
}

DbValue DbRowView::Field(int index) const {
  Check(index);
  return dbinternal::Column(stmt_, index);
}

bool DbRowView::IsNull(int index) const {
  Check(index);
  return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

double DbRowView::AsFloat(int index) const {
  double value = 0;
  Float(index, value);
  return value;
}

bool DbRowView::Float(int index, double& value) const {
  Check(index);
  // SQLite stores a type with each value, not with the column, so the type is asked again for
  // every row.
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      value = sqlite3_column_double(stmt_, index);
      return true;
    case SQLITE_NULL:
      value = 0;
      return false;
    default:
      value = Field(index).AsFloat();  // a text reads as DbValue reads it
      return true;
  }
}

void DbQuery::Close() {
  active_ = false;
  rows_.clear();
  names_.clear();
  position_ = 0;
  eof_ = bof_ = true;
}

void DbQuery::First() {
  position_ = 0;
  bof_ = true;
  eof_ = rows_.empty();
}

// Sets eof_ although the last row is current: Next then does nothing, while Prior clears the flag
// and goes to the row before it.
void DbQuery::Last() {
  position_ = rows_.empty() ? 0 : static_cast<int>(rows_.size()) - 1;
  eof_ = true;
  bof_ = rows_.empty();
}

// Stepping past the last row sets eof_ and leaves position_ on that row. With 3 rows, the third
// Next after First finds position_ at 2 and ends the walk.
void DbQuery::Next() {
  if (eof_) return;
  bof_ = false;
  if (position_ + 1 < static_cast<int>(rows_.size())) {
    ++position_;
  } else {
    eof_ = true;
  }
}

void DbQuery::Prior() {
  if (bof_) return;
  eof_ = false;
  if (position_ > 0) {
    --position_;
  } else {
    bof_ = true;
  }
}

// Compares without regard to case; when two result columns share a name, the first one is found.
int DbQuery::FindField(const std::string& name) const {
  std::string wanted = dbinternal::Lower(name);
  for (size_t i = 0; i < names_.size(); ++i) {
    if (dbinternal::Lower(names_[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

const DbValue& DbQuery::FieldByName(const std::string& name) const {
  int index = FindField(name);
  if (index < 0) throw DbError("Field '" + name + "' not found in the query result");
  return Field(index);
}

// The index is checked against the names first, so a wrong column throws even when there are no
// rows.
const DbValue& DbQuery::Field(int index) const {
  if (index < 0 || index >= static_cast<int>(names_.size())) throw DbError("Field out of range");
  if (!active_ || rows_.empty()) return kNullValue;
  return rows_[position_][index];
}
