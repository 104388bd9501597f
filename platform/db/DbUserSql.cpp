#include "platform/db/DbUserSql.h"

#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/db/DbDatabase.h"
#include "platform/db/DbInternal.h"

std::vector<std::string> DbSplitStatements(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  const auto keep = [&](size_t end) {
    std::string statement = text.substr(start, end - start);
    if (*dbinternal::SkipBlanks(statement.c_str())) out.push_back(std::move(statement));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';') continue;
    // A ";" inside quotes, a comment or a trigger's body ends nothing.
    if (!sqlite3_complete(text.substr(start, i - start + 1).c_str())) continue;
    keep(i);
    start = i + 1;
  }
  if (start < text.size()) keep(text.size());
  return out;
}

bool DbIsTransactionControl(const std::string& statement) {
  const char* p = dbinternal::SkipBlanks(statement.c_str());
  for (const char* word : {"BEGIN", "COMMIT", "END", "ROLLBACK", "SAVEPOINT", "RELEASE"})
    if (dbinternal::StartsWithWord(p, word)) return true;
  return false;
}

namespace {

struct TRun {
  const DbUserSqlHooks& Hooks;
  DbUserSqlResult& Result;
  bool KeepRows;
  bool Stopped = false;
  int64_t Read = 0;  // rows read by the statements so far

  // The event loop's turn when the step's time is used up; false once the
  // run is to stop.
  bool Look() {
    if (Stopped) return false;
    if (Hooks.SliceOver && Hooks.SliceOver()) {
      if (Hooks.RowsRead) Hooks.RowsRead(Read);
      if (Hooks.Yield && !Hooks.Yield()) Stopped = true;
    }
    return !Stopped;
  }

  void BeginRows(sqlite3_stmt* stmt) {
    const int columns = sqlite3_column_count(stmt);
    if (columns == 0) return;
    Result.HasRows = true;
    Result.Names.clear();
    Result.Rows.clear();
    for (int i = 0; i < columns; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      Result.Names.push_back(name ? name : "");
    }
  }

  void TakeRow(sqlite3_stmt* stmt) {
    ++Read;
    if (!KeepRows) return;
    std::vector<DbValue>& row = Result.Rows.emplace_back();
    const int columns = sqlite3_column_count(stmt);
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) row.push_back(dbinternal::Column(stmt, i));
  }
};

int OnProgress(void* context) { return static_cast<TRun*>(context)->Look() ? 0 : 1; }

// The writer held off for the scope's life (Held false: it could not be).
class TWriterHeld {
 public:
  explicit TWriterHeld(TRun& run)
      : hooks_(run.Hooks), held_(hooks_.HoldWriter(true, [&run] { return run.Look(); })) {}
  ~TWriterHeld() {
    hooks_.HoldWriter(false, [] { return true; });
  }
  TWriterHeld(const TWriterHeld&) = delete;
  TWriterHeld& operator=(const TWriterHeld&) = delete;
  bool Held() const { return held_; }

 private:
  const DbUserSqlHooks& hooks_;
  bool held_;
};

enum class TAlone { NotHere, Ran };

// The statement on the connection of its own, handing control back as it
// goes. NotHere when it could not be prepared there, or writes and Writes
// is false: it runs on the writer's connection then.
TAlone RunAlone(TRun& run, sqlite3* own, const std::string& text, bool writes) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(own, text.c_str(), static_cast<int>(text.size() + 1), &raw, nullptr) != SQLITE_OK ||
      !raw) {
    sqlite3_finalize(raw);
    return TAlone::NotHere;
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  const bool readOnly = sqlite3_stmt_readonly(raw) != 0;
  if (!readOnly && !writes) return TAlone::NotHere;
  std::optional<TWriterHeld> held;
  if (!readOnly) {
    held.emplace(run);
    // Stopped while the writer was being held: nothing was written.
    if (run.Stopped) return TAlone::Ran;
    if (!held->Held()) return TAlone::NotHere;
  }
  run.BeginRows(raw);
  sqlite3_progress_handler(own, run.Hooks.StepsPerLook, OnProgress, &run);
  int rc = SQLITE_ROW;
  for (int rows = 0;;) {
    rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) break;
    run.TakeRow(raw);
    if (++rows % run.Hooks.RowsPerLook == 0 && !run.Look()) break;
  }
  sqlite3_progress_handler(own, 0, nullptr, nullptr);
  // A statement of its own: one that stopped or failed leaves nothing of
  // its changes (SQLite rolls its own transaction back); whatever else is
  // left open goes too.
  std::string failure = rc == SQLITE_DONE || run.Stopped ? std::string() : std::string(sqlite3_errmsg(own));
  stmt.reset();
  if (!sqlite3_get_autocommit(own)) sqlite3_exec(own, "ROLLBACK", nullptr, nullptr, nullptr);
  if (!readOnly) {
    if (!run.Stopped && failure.empty()) run.Result.Changed += sqlite3_changes64(own);
    // The writer's cursors read their tables again.
    std::lock_guard<std::recursive_mutex> lock(*run.Hooks.Lock);
    if (DbDatabase* db = run.Hooks.Writer ? run.Hooks.Writer() : nullptr) db->TouchAll();
  }
  if (!failure.empty()) throw DbError(failure);
  return TAlone::Ran;
}

// The tables of an in-memory database, its own and its temporary ones,
// copied into a database in memory of its own (null when the copy fails:
// the reads run on the writer's then).
std::unique_ptr<DbDatabase> MemoryCopy(DbDatabase& db) {
  auto copy = std::make_unique<DbDatabase>("UserSql", ":memory:");
  if (!copy->TryOpen(DbOpenMode::Shared)) return nullptr;
  // The copy's temporary schema made before it is written.
  if (sqlite3_exec(copy->Handle(), "CREATE TEMP TABLE UserSqlCopy (A); DROP TABLE temp.UserSqlCopy", nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    return nullptr;
  for (const char* schema : {"main", "temp"}) {
    sqlite3_backup* backup = sqlite3_backup_init(copy->Handle(), schema, db.Handle(), schema);
    if (!backup) return nullptr;
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) return nullptr;
  }
  return copy;
}

// The statement on the writer's connection, the lock held for its run.
void RunOnWriter(TRun& run, const std::string& text) {
  std::lock_guard<std::recursive_mutex> lock(*run.Hooks.Lock);
  DbDatabase* db = run.Hooks.Writer ? run.Hooks.Writer() : nullptr;
  if (!db || !db->IsOpen()) throw DbError("No database is open");
  sqlite3* handle = db->Handle();
  const bool inTransaction = db->TransactionDepth() > 0;
  sqlite3_stmt* stmt = db->Statement(text);
  dbinternal::StatementScope scope(stmt);
  const int64_t idBefore = db->LastInsertRowId();
  run.BeginRows(stmt);
  std::string failure;
  try {
    while (dbinternal::Step(*db, stmt, "query")) run.TakeRow(stmt);
  } catch (const DbError& e) {
    failure = e.what();
  }
  if (!sqlite3_stmt_readonly(stmt)) {
    db->TouchAll();
    if (failure.empty()) {
      run.Result.Changed += sqlite3_changes64(handle);
      if (db->LogsWrites())
        db->NoteWrite(stmt, std::vector<DbValue>(static_cast<size_t>(sqlite3_bind_parameter_count(stmt))), -1,
                      idBefore);
    }
  }
  // Nothing the user ran keeps the writer's connection in a transaction.
  if (!inTransaction && !sqlite3_get_autocommit(handle)) {
    sqlite3_reset(stmt);
    sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    if (failure.empty()) failure = "The statement left a transaction open: it was rolled back";
  }
  if (!failure.empty()) throw DbError(failure);
}

}  // namespace

DbUserSqlResult DbRunUserSql(const std::string& text, bool keepRows, const DbUserSqlHooks& hooks) {
  DbUserSqlResult result;
  const std::vector<std::string> statements = DbSplitStatements(text);
  result.Statements = static_cast<int>(statements.size());
  const auto refuse = [&](const std::string& why) {
    result.End = DbUserSqlEnd::Refused;
    result.Message = why;
    return result;
  };
  if (statements.empty()) return refuse("There is no statement to run");
  if (!hooks.Lock) return refuse("No database is open");
  for (const std::string& s : statements)
    if (DbIsTransactionControl(s))
      return refuse(
          "BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT and RELEASE cannot run here: each statement is saved on its "
          "own, so that the feed's rows are saved with it");

  // The connection of its own: on the writer's file, or on a copy of the
  // writer's tables in memory (on which nothing is written).
  std::unique_ptr<DbDatabase> reader;
  bool writes = false;
  {
    std::lock_guard<std::recursive_mutex> lock(*hooks.Lock);
    DbDatabase* db = hooks.Writer ? hooks.Writer() : nullptr;
    if (!db || !db->IsOpen()) return refuse("No database is open");
    if (db->IsMemory()) {
      reader = MemoryCopy(*db);
    } else {
      reader = std::make_unique<DbDatabase>("UserSql", db->FileName());
      if (!reader->TryOpen(DbOpenMode::Shared)) reader.reset();
      writes = reader && hooks.HoldWriter;
    }
  }

  TRun run{hooks, result, keepRows};
  for (size_t i = 0; i < statements.size(); ++i) {
    try {
      const TAlone alone = reader ? RunAlone(run, reader->Handle(), statements[i], writes) : TAlone::NotHere;
      if (run.Stopped) {
        result.End = DbUserSqlEnd::Cancelled;
        result.Failed = static_cast<int>(i);
        result.Message = "The query was stopped";
        result.Rows.clear();
        return result;
      }
      if (alone == TAlone::NotHere) RunOnWriter(run, statements[i]);
    } catch (const DbError& e) {
      result.End = DbUserSqlEnd::Failed;
      result.Failed = static_cast<int>(i);
      result.Message = e.what();
      result.Rows.clear();
      return result;
    }
    ++result.Ran;
  }
  return result;
}
