#pragma once
// A database of the session store: one SQLite file (or an in-memory database
// for the name ":memory:"), opened in WAL mode with synchronous=NORMAL, so a
// crash of the program never loses a committed transaction.
//
// Statements are prepared once per text and kept for the life of the open
// database. A name in double quotes is always a name: one that is no column
// fails the statement instead of reading as a text. Every value reaches SQL as a bound parameter; names of tables and
// columns come only from our own definitions and are checked by
// DbValidIdentifier before they are put into statement text.
//
// Open modes: Shared lets every copy of the program open the file; Exclusive
// succeeds only while no other database object (of this or another process)
// has the file open. The mode is kept with an advisory lock (flock) taken on
// the file once per process; SQLite's own locks are untouched by it.
//
// No lock of its own, and the SQLite connection is opened without one:
// callers serialise access (the session model's lock), so a database object
// and its tables are never used by two threads at once.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/DbValue.h"

struct sqlite3;
struct sqlite3_stmt;

// Why a database file could not be used; Other for every failure that is not
// one of the named ones.
enum class DbFailure {
  Other,
  Missing,       // the file does not exist
  InUse,         // another database object, of this or another process, holds it
  NotADatabase,  // not a database file, or a damaged one (cut short, say)
  ReadOnly,      // the file or its folder cannot be written
  Full,          // the disk is full
};

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, DbFailure failure = DbFailure::Other)
      : std::runtime_error(message), failure_(failure) {}
  DbFailure Failure() const { return failure_; }

 private:
  DbFailure failure_;
};

enum class DbOpenMode { Shared, Exclusive };

// Letters, digits and "_", not starting with a digit, at most 64 characters.
bool DbValidIdentifier(const std::string& name);
// The name in double quotes; throws DbError when it is not a valid identifier.
std::string DbQuoteIdentifier(const std::string& name);

// The writes of a transaction, kept until it is committed. A commit that
// fails (a full disk rolls the whole transaction back) leaves the writes
// here, and ReplayWrites makes them again in a later transaction, in their
// order, so no row is lost: rows inserted again that get other ids than
// before are followed by the later writes that name them by id.
class DbWriteLog {
 public:
  struct Write {
    uint32_t Text = 0;  // the statement's text in Texts
    std::vector<DbValue> Params;
    int64_t InsertedId = 0;  // the row id an insert gave, else 0
    int RowIdParam = -1;     // the parameter (0-based) that names a row by id, or -1
  };
  bool Empty() const { return Writes.empty(); }
  size_t Size() const { return Writes.size(); }
  void Clear() {
    Writes.clear();
    Texts.clear();
    TextOf.clear();
  }
  void Truncate(size_t size) {
    if (size < Writes.size()) Writes.resize(size);
  }
  const std::string& TextOfWrite(const Write& write) const { return Texts[write.Text]; }
  // The writes of the other log after these, in their order.
  void Append(const DbWriteLog& other);

  std::vector<Write> Writes;
  // Each statement text once; TextOf finds it by the statement that ran it
  // while the log is set on a database (SetWriteLog starts it afresh).
  std::vector<std::string> Texts;
  std::unordered_map<const void*, uint32_t> TextOf;
};

class DbDatabase {
 public:
  explicit DbDatabase(std::string databaseName = {}, std::string fileName = {});
  ~DbDatabase();
  DbDatabase(const DbDatabase&) = delete;
  DbDatabase& operator=(const DbDatabase&) = delete;

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(std::string name) { databaseName_ = std::move(name); }
  const std::string& FileName() const { return fileName_; }
  // Only while closed.
  void SetFileName(std::string fileName);
  bool IsMemory() const { return fileName_ == ":memory:" || fileName_.empty(); }

  // Opens the existing file (an in-memory database is made fresh) for
  // reading and writing. Throws DbError when the file is missing, is not a
  // database or is damaged (shorter than its header says), cannot be
  // written, or is held against the mode asked for; the error tells which.
  void Open(DbOpenMode mode = DbOpenMode::Shared);
  // As Open, reporting failure by the result (and the message and kind).
  bool TryOpen(DbOpenMode mode = DbOpenMode::Shared, std::string* message = nullptr, DbFailure* failure = nullptr);
  // Rolls back an unfinished transaction, drops the prepared statements.
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  DbOpenMode Mode() const { return mode_; }

  // Creates an empty database file; false (and the message) when it cannot be
  // created, for instance because the folder is missing or not writable or
  // the disk is full (nothing is left behind then).
  static bool CreateDatabaseFile(const std::string& path, std::string* message = nullptr);
  // The file and its write-ahead log move together; only for closed files.
  static bool RenameDatabaseFile(const std::string& from, const std::string& to);
  static bool DeleteDatabaseFile(const std::string& path);
  // Whether a database object of this or another process has the file open.
  static bool FileInUse(const std::string& path);
  static bool FileExists(const std::string& path);

  // Tables in the file ("main") or among the in-memory tables ("temp").
  bool TableExists(const std::string& tableName, bool inMemory = false) const;
  // The names of the file's tables, in creation order.
  std::vector<std::string> TableNames() const;
  // Whether the table (of the file, or among the in-memory tables) has the
  // column, without regard to case.
  bool HasColumn(const std::string& tableName, const std::string& column, bool inMemory = false) const;
  // Throws DbError naming the table and the first of the columns it lacks
  // ("Table SectionLog has no column Lap"): a statement that names a column
  // checks it here first.
  void RequireColumns(const std::string& tableName, const std::vector<std::string>& columns,
                      bool inMemory = false) const;

  // Runs one statement with bound parameters (?1.. in the text); rows it may
  // give are ignored. Returns the number of rows changed.
  int64_t Execute(const std::string& sql, const std::vector<DbValue>& params = {});
  int64_t LastInsertRowId() const;

  // A prepared statement for the text, reset and with cleared bindings. It
  // stays owned by the database until Close.
  sqlite3_stmt* Statement(const std::string& sql);
  sqlite3* Handle() const { return db_; }
  // Throws DbError with SQLite's message for a failed result code (a full
  // disk, a damaged or read-only file as their DbFailure).
  void Check(int resultCode, const char* what) const;

  // Transaction depth: 0 outside a transaction (see DbTransaction).
  int TransactionDepth() const { return transactionDepth_; }

  // While a log is set, every write made through the layer (table posts and
  // deletes, Execute, queries run as statements) is added to it once it has
  // succeeded; a savepoint rolled back takes its writes out again. Closing
  // the database unsets the log.
  void SetWriteLog(DbWriteLog* log) {
    writeLog_ = log;
    if (log) log->TextOf.clear();
  }
  DbWriteLog* WriteLog() const { return writeLog_; }
  // Whether a write made now is to be noted (a log is set, or writes are
  // held).
  bool LogsWrites() const { return writeLog_ || heldLog_; }
  // Adds a write that has just succeeded to the logs (the layer's own use).
  void NoteWrite(sqlite3_stmt* stmt, std::vector<DbValue> params, int rowIdParam, int64_t idBefore);
  // Makes the writes of the log again, in order (added to the current log
  // like any write). Throws DbError when one fails; the caller's
  // transaction then holds the writes made before it. SkipRefused: a write
  // the file refuses for what it holds (a table or column that is gone, a
  // constraint) is left out instead, with the writes that name its row;
  // the answer counts them.
  size_t ReplayWrites(const DbWriteLog& log, bool skipRefused = false);

  // Change stamps for the table cursors: every write through the layer makes
  // the stamp of its table grow; TouchAll makes every stamp grow.
  uint64_t ChangeStamp(const std::string& tableKey) const;
  void Touch(const std::string& tableKey);
  void TouchAll() { ++globalStamp_; }
  // The counter behind a table's stamp (stable for the object's life), and
  // the part every table shares: a cursor keeps the pointer to skip lookups.
  uint64_t* StampCounter(const std::string& tableKey) { return &tableStamps_[tableKey]; }
  uint64_t GlobalStamp() const { return globalStamp_; }
  // The table's stamp less the rows a table cursor appended: it stands while
  // rows are only added through the cursor and grows at any other write (an
  // edit, a delete, a statement), so a reader that kept the rows it read
  // need read only the rows with a higher row id while it stands.
  uint64_t RewriteStamp(const std::string& tableKey) const;
  void NoteAppend(const std::string& tableKey) { ++tableAppends_[tableKey]; }
  // Grows at every open: a table handle opened before is closed.
  uint64_t Generation() const { return generation_; }
  // Grows at every open and whenever the statements go to another
  // connection (a hold of the writes, below); cursors drop statements
  // prepared before it.
  uint64_t StatementGeneration() const { return statementGeneration_; }

  // Held writes: while another connection writes the file for a long time
  // (a user's statement; SQLite lets one connection write at a time), this
  // database goes on being read and written on a copy of the file in
  // memory, and what is written there is kept, in order, to be written
  // into the file once the other connection is done.
  // - StepHoldCopy starts the copy (from this database's connection, not
  //   in a transaction) and copies up to Pages more pages of it, but never
  //   the last one: writes made through this database meanwhile go into
  //   the pages copied already. False (the copy dropped) when no copy can
  //   be made: an in-memory database, one with in-memory tables, a copy
  //   that failed. HoldCopyLeft is the pages left (unknown: -1).
  // - HoldWrites copies the rest and puts every statement of the database
  //   on the copy, outside a transaction; false when it cannot (the copy
  //   dropped, the database on its file as before).
  // - EndHold puts the database back on its file (outside a transaction)
  //   and gives the writes made on the copy, in their order, to be made
  //   again on the file (ReplayWrites). A Close while held ends the hold
  //   too: its writes are kept for the next EndHold, and EndedByClose says
  //   so. Table handles stay open throughout; their cursors read again.
  bool StepHoldCopy(int pages);
  int HoldCopyLeft() const;
  bool HoldWrites();
  bool WritesHeld() const { return heldLog_ != nullptr; }
  DbWriteLog EndHold(bool* endedByClose = nullptr);
  void DropHoldCopy();

  // The per-process advisory lock of an open file (kept by the open objects).
  struct FileLock;
  // Copies the write-ahead log into the file on a thread of its own.
  class Checkpointer;
  // The copy of the file being made for a hold.
  struct HoldCopy;

 private:
  friend class DbTransaction;

  std::string databaseName_;
  std::string fileName_;
  sqlite3* db_ = nullptr;
  DbOpenMode mode_ = DbOpenMode::Shared;
  std::shared_ptr<FileLock> lock_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::unordered_map<std::string, uint64_t> tableStamps_;
  std::unordered_map<std::string, uint64_t> tableAppends_;  // of the table's stamp
  uint64_t globalStamp_ = 0;
  uint64_t generation_ = 0;
  int transactionDepth_ = 0;
  DbWriteLog* writeLog_ = nullptr;
  uint64_t statementGeneration_ = 0;
  // While held: the file's connection and statements, the writes made on
  // the copy, and the writes of the log before the outermost open
  // transaction began (what stays when the hold ends inside it).
  std::unique_ptr<HoldCopy> holdCopy_;
  sqlite3* fileDb_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> fileStatements_;
  std::unique_ptr<DbWriteLog> heldLog_;
  size_t heldCommitted_ = 0;
  DbWriteLog closedHeld_;  // of a hold a Close ended
  bool closedHeldValid_ = false;

  void EndHoldOnCopy();
};

// A transaction scope. The outermost scope begins a transaction; an inner one
// (while a transaction is already open) makes a savepoint, so it can be
// rolled back alone. A scope left without Commit rolls its work back.
class DbTransaction {
 public:
  explicit DbTransaction(DbDatabase& database);
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;

  void Commit();
  void Rollback();
  bool Active() const { return active_; }

 private:
  DbDatabase& database_;
  uint64_t generation_ = 0;
  int level_ = 0;
  bool active_ = false;
  size_t logMark_ = 0;   // writes in the database's log when the scope began
  size_t heldMark_ = 0;  // writes held when the scope began

  bool StillOpen() const;  // false once the database was closed or an outer scope ended
};
