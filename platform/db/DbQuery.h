#pragma once
// An SQL statement run on a database with bound parameters. Open runs a
// SELECT and keeps its whole result in memory, so it can be walked in both
// directions and counted; ExecSQL runs a statement without rows (UPDATE ...
// SET ... WHERE, DELETE, INSERT) and gives the number of rows changed;
// ForEachRow runs a SELECT and hands its rows over one at a time, keeping
// none, for reading a large result once in order.
//
// The text is SQLite's dialect: names in double quotes or square brackets,
// LIMIT n in place of TOP n. Values belong in parameters (?1, ?2 or :name),
// never pasted into the text.

#include <functional>
#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

struct sqlite3_stmt;

// The current row of DbQuery::ForEachRow, read straight from the statement;
// valid only during the call that gets it.
class DbRowView {
 public:
  explicit DbRowView(sqlite3_stmt* stmt, int columns) : stmt_(stmt), columns_(columns) {}
  int FieldCount() const { return columns_; }
  // Throws DbError for an index that is not a result column.
  DbValue Field(int index) const;
  bool IsNull(int index) const;
  double AsFloat(int index) const;  // a null or a text that is not a number reads as 0
  // False for a null; else true with the value as AsFloat reads it.
  bool Float(int index, double& value) const;

 private:
  void Check(int index) const;
  sqlite3_stmt* stmt_;
  int columns_;
};

class DbQuery {
 public:
  // Whether the text is exactly one statement that reads rows and changes
  // nothing (SQLite reports it read-only, it gives result columns and it is
  // a SELECT or WITH query); else false with the reason in why. For text a
  // user typed, checked before it runs.
  static bool IsSingleReadOnlyQuery(DbDatabase& database, const std::string& sql, std::string* why = nullptr);

  explicit DbQuery(DbDatabase* database = nullptr, std::string sql = {});

  DbDatabase* Database() const { return db_; }
  void SetDatabase(DbDatabase* database);
  const std::string& SQL() const { return sql_; }
  void SetSQL(std::string sql);  // closes the query and clears the parameters

  // Parameters by position (1-based, as ?1) or by name (":name" or "name").
  void SetParam(int position, DbValue value);
  void SetParam(const std::string& name, DbValue value);
  void SetParams(std::vector<DbValue> values);
  void ClearParams();
  // The parameter (1-based, as ?2) that names a row by its id, for the
  // database's log of writes (DbWriteLog): a write made again after the
  // row was inserted again under another id names the new one. 0: none.
  void SetRowIdParam(int position) { rowIdParam_ = position; }

  void Open();
  int64_t ExecSQL();
  // Runs the query and calls Row for each result row in turn. The query holds
  // no rows afterwards (it is closed); an exception from Row ends the run.
  void ForEachRow(const std::function<void(const DbRowView&)>& Row);
  void Close();
  bool Active() const { return active_; }
  // The query open on rows read elsewhere (a user's statement run in steps,
  // platform/db/DbUserSql.h), at its first row.
  void SetResult(std::vector<std::string> names, std::vector<std::vector<DbValue>> rows);

  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return rows_.empty(); }
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  int RecNo() const { return active_ && !rows_.empty() ? position_ + 1 : 0; }

  int FieldCount() const { return static_cast<int>(names_.size()); }
  const std::vector<std::string>& FieldNames() const { return names_; }
  bool HasField(const std::string& name) const { return FindField(name) >= 0; }
  // The value of the current row; null when there is no row. Throws DbError
  // for a name that is not a result column.
  const DbValue& FieldByName(const std::string& name) const;
  const DbValue& Field(int index) const;

 private:
  int FindField(const std::string& name) const;
  // Runs the statement; each row goes to OnRow when given, else to the kept
  // rows when keepRows.
  void Run(bool keepRows, const std::function<void(const DbRowView&)>* OnRow = nullptr);

  DbDatabase* db_ = nullptr;
  std::string sql_;
  std::vector<std::pair<int, DbValue>> positional_;
  std::vector<std::pair<std::string, DbValue>> named_;
  std::vector<std::string> names_;
  std::vector<std::vector<DbValue>> rows_;
  bool active_ = false;
  int rowIdParam_ = 0;
  int position_ = 0;
  bool eof_ = true;
  bool bof_ = true;
};
