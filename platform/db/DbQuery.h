#pragma once
// An SQL statement run on a database with bound parameters. Open runs a
// SELECT and keeps its whole result in memory, so it can be walked in both
// directions and counted; ExecSQL runs a statement without rows (UPDATE ...
// SET ... WHERE, DELETE, INSERT) and gives the number of rows changed.
//
// The text is SQLite's dialect: names in double quotes or square brackets,
// LIMIT n in place of TOP n. Values belong in parameters (?1, ?2 or :name),
// never pasted into the text.

#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

class DbQuery {
 public:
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

  void Open();
  int64_t ExecSQL();
  void Close();
  bool Active() const { return active_; }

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
  void Run(bool keepRows);

  DbDatabase* db_ = nullptr;
  std::string sql_;
  std::vector<std::pair<int, DbValue>> positional_;
  std::vector<std::pair<std::string, DbValue>> named_;
  std::vector<std::string> names_;
  std::vector<std::vector<DbValue>> rows_;
  bool active_ = false;
  int position_ = 0;
  bool eof_ = true;
  bool bof_ = true;
};
