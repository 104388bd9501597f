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

// Where a merge is: the table (from 1, of Tables) and its rows.
struct TMergeProgress {
  std::string Table;
  int TableNumber = 0, Tables = 0;
  int64_t Done = 0, Total = 0;
};
// The status bar's text for where a merge is ("Merging Stints (2 of 9): 120
// of 4000 rows"); a progress without a table number is the cancel's
// ("Taking the merged rows of Stints out again").
std::string MergeProgressText(const TMergeProgress& Progress);

struct TMergeHooks {
  // The dialog's caption ("Processing " + table, a field's failure).
  std::function<void(const std::string& Caption)> Caption;
  // A table the session database lacks.
  std::function<void(const std::string& Message)> Message;
  // Held around each step's statements (the decoder writes the session
  // database on the processing thread); none: no lock.
  std::recursive_mutex* Lock = nullptr;
  // Whether a step's time is used up, asked every RowsPerLook rows (none:
  // one step per table).
  std::function<bool()> SliceOver;
  int RowsPerLook = 64;
  // The event loop's turn after a step, the step committed and the lock let
  // go; false cancels the merge.
  std::function<bool(const TMergeProgress& Progress)> Yield;
  // Asked under the lock after each turn: whether Target is still the
  // database to merge into (none: always).
  std::function<bool()> TargetOpen;
};
struct TMergeResult {
  int64_t Rows = 0;              // rows appended (and kept)
  std::vector<std::string> Tables;  // the tables merged, in the order listed
  std::vector<std::string> Errors;
  bool Stopped = false;          // a row could not be posted, or Target went: the rows before stay
  std::string StopMessage;
  bool Cancelled = false;        // cancelled at a turn: the rows appended were deleted again
};
// Every table of Source, in its listed order, appended row by row to the
// table of the same name in Target: each field the target has, but "IDX"
// (which the target numbers itself), copied; rows are never matched. The
// rows go in steps, each its own transaction under the lock, with the
// event loop's turn between them (the feed writes Target meanwhile). A
// cancel deletes the rows appended, by the row ids each step gave them, in
// steps as well.
TMergeResult MergeSessionTables(DbDatabase& Target, DbDatabase& Source, const TMergeHooks& Hooks);
