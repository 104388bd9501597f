#pragma once
// SQL that a user typed, run against a database that another thread writes
// (the session database and its feed writer).
//
// The text may hold several statements; each runs in turn, on its own:
// - A statement that only reads runs on a connection of its own to the same
//   file, holding no lock of the writer's: the writer goes on writing while
//   it runs (write-ahead logging lets both work at once). While it runs,
//   SQLite's progress handler and the row loop ask Hooks.SliceOver whether
//   the time of one step is used up, and then hand control to Hooks.Yield,
//   which gives the event loop its turn and says whether to go on (false
//   stops the statement: the run ends as cancelled).
// - A statement that writes, given Hooks.HoldWriter, runs on that same
//   connection of its own, in the same steps with the same turns: the writer
//   is held off the file first (HoldWriter(true, Turn): SQLite lets one
//   connection write at a time; the holder may take turns of the event loop
//   through Turn meanwhile, which answers false once the run is to stop)
//   and let go once the statement ended (HoldWriter(false, ...)); a writer
//   that cannot be held has the statement run as below. The statement is
//   its own transaction, so one that is stopped is rolled back whole. The
//   writer's tables are then marked as changed (TouchAll).
// - Without HoldWriter, or where the statement cannot be prepared on the
//   connection of its own (it names the writer's temporary tables, say), it
//   runs on the writer's connection while Hooks.Lock is held, as a statement
//   of its own (its own transaction, or a part of the writer's open one): it
//   ends before the writer writes again.
// - A database in memory has no second connection: its tables are copied,
//   under Hooks.Lock, into one of its own in memory, on which its reads run
//   as above; its writing statements run on the writer's connection.
// - BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT and RELEASE are refused before
//   anything runs: a transaction the user opened would hold the writer's
//   connection, and every row the writer added to it would be lost with it.
//   A statement that leaves a transaction open all the same is rolled back.
// The rows kept are those of the last statement that gives rows.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/db/DbValue.h"

class DbDatabase;

// The statements of the text in their order, each without its ";" and
// with its blanks kept; empty statements (";;") are left out.
std::vector<std::string> DbSplitStatements(const std::string& text);
// Whether the statement begins, after blanks and comments, with BEGIN,
// COMMIT, END, ROLLBACK, SAVEPOINT or RELEASE.
bool DbIsTransactionControl(const std::string& statement);

enum class DbUserSqlEnd { Done, Refused, Failed, Cancelled };

struct DbUserSqlHooks {
  // Held for every use of the writer's connection; Writer is asked for
  // that connection while it is held (null: no database is open).
  std::recursive_mutex* Lock = nullptr;
  std::function<DbDatabase*()> Writer;
  // Whether a step's time is used up (never: no yields).
  std::function<bool()> SliceOver;
  // The event loop's turn; false stops the run.
  std::function<bool()> Yield;
  // Told the rows read so far before each turn.
  std::function<void(int64_t Rows)> RowsRead;
  // Keeps the writer off the file (true; the answer says whether it is
  // held) and lets it write there again (false). Turn: the event loop's turn
  // when the step's time is used up; false once the run is to stop.
  std::function<bool(bool Held, const std::function<bool()>& Turn)> HoldWriter;
  // Rows copied between two looks at SliceOver.
  int RowsPerLook = 256;
  // SQLite's virtual machine steps between two calls of its progress handler.
  int StepsPerLook = 1000;
};

struct DbUserSqlResult {
  DbUserSqlEnd End = DbUserSqlEnd::Done;
  std::string Message;   // the refusal, SQLite's message or the stop
  int Statements = 0;    // statements in the text
  int Ran = 0;           // statements that ran to their end
  int Failed = -1;       // the statement (0-based) that failed or was stopped
  bool HasRows = false;  // a statement gave result columns
  std::vector<std::string> Names;
  std::vector<std::vector<DbValue>> Rows;
  int64_t Changed = 0;   // rows changed by the writing statements
};

// KeepRows false: rows are read and dropped (the statements still run).
DbUserSqlResult DbRunUserSql(const std::string& text, bool keepRows, const DbUserSqlHooks& hooks);
