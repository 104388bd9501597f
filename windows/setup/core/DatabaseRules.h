#pragma once
// The rules of the setup dialog's "Database" page as plain code: how a
// custom statement runs, when "Select Session" is offered, and the merge of
// another session database's tables into the open one.
//
//   TMergeResult R = MergeSessionTables(Target, Source, Hooks);
//   // R.Errors: "ERROR, could not find table X" for the tables only the file has

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class DbDatabase;

// A text holding "SELECT" (capitals, anywhere) is opened for its rows; any
// other runs as a statement without a result.
bool RunsAsSelect(const std::string& Sql);

// A statement that changes data runs once per text: Enter then leaving the
// edit runs it once; a SELECT is opened every time.
class TCustomQueryRuns {
 public:
  bool ShouldRun(const std::string& Sql);
  // A failed statement may be run again.
  void Failed() { FLast.clear(); }

 private:
  std::string FLast;
};

// "Select Session" is shown only on the "Tables" page with the table
// "SessionInfo" (exact case) shown.
bool SelectSessionShown(bool TablesPage, const std::string& ShownTable);

// A table name as an SQL identifier (double-quoted).
std::string QuotedIdentifier(const std::string& Name);

struct TMergeHooks {
  // The dialog's caption ("Processing " + table, a field's failure).
  std::function<void(const std::string& Caption)> Caption;
  // A table the session database lacks.
  std::function<void(const std::string& Message)> Message;
  // Held around each table's statements (the decoder writes the session
  // database on the processing thread); none: no lock.
  std::recursive_mutex* Lock = nullptr;
};
struct TMergeResult {
  int64_t Rows = 0;              // rows appended
  std::vector<std::string> Tables;  // the tables merged, in the order listed
  std::vector<std::string> Errors;
  bool Stopped = false;          // a row could not be posted: the rows before it stay
  std::string StopMessage;
};
// Every table of Source, in its listed order, appended row by row to the
// table of the same name in Target: each field the target has, but "IDX"
// (which the target numbers itself), copied; rows are never matched.
TMergeResult MergeSessionTables(DbDatabase& Target, DbDatabase& Source, const TMergeHooks& Hooks);
