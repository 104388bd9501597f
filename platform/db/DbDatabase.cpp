#include "platform/db/DbDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/db/DbInternal.h"

namespace dbinternal {

void Bind(DbDatabase& db, sqlite3_stmt* stmt, int index, const DbValue& value) {
  int rc = SQLITE_OK;
  if (auto* i = value.IfInteger()) {
    rc = sqlite3_bind_int64(stmt, index, *i);
  } else if (auto* d = value.IfFloat()) {
    rc = sqlite3_bind_double(stmt, index, *d);
  } else if (auto* s = value.IfText()) {
    rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else {
    rc = sqlite3_bind_null(stmt, index);
  }
  db.Check(rc, "bind parameter");
}

void BindKept(DbDatabase& db, sqlite3_stmt* stmt, int index, const DbValue& value) {
  if (auto* s = value.IfText()) {
    db.Check(sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8), "bind parameter");
  } else {
    Bind(db, stmt, index, value);
  }
}

void ConfigureLibrary() {
  // Without memory statistics SQLite's allocations take no global mutex;
  // nothing here reads the statistics. Only possible before SQLite has been
  // initialised: later the call is refused and changes nothing.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

DbValue Column(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return DbValue(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
      return DbValue(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
      return DbValue();
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      int size = sqlite3_column_bytes(stmt, column);
      return DbValue(std::string(text ? text : "", text ? static_cast<size_t>(size) : 0));
    }
  }
}

bool Step(DbDatabase& db, sqlite3_stmt* stmt, const char* what) {
  int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  db.Check(rc, what);
  return false;
}

std::string Lower(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* SkipBlanks(const char* p) {
  for (;;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      p = end ? end + 2 : p + std::strlen(p);
    } else {
      return p;
    }
  }
}

bool StartsWithWord(const char* p, const char* word) {
  const size_t n = std::strlen(word);
  return strncasecmp(p, word, n) == 0 && !std::isalnum(static_cast<unsigned char>(p[n])) && p[n] != '_';
}

}  // namespace dbinternal

using dbinternal::StatementScope;

bool DbValidIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

std::string DbQuoteIdentifier(const std::string& name) {
  if (!DbValidIdentifier(name)) throw DbError("Invalid name \"" + name + "\"");
  return "\"" + name + "\"";
}

// One advisory lock per file and process: the descriptor stays open while any
// database object of this process has the file open, since closing another
// descriptor of the file would drop SQLite's own record locks.
struct DbDatabase::FileLock {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
  bool exclusive = false;
  ~FileLock();
};

namespace {

// The registry outlives every database object: a database still open when
// the program ends (a static object destroyed at exit, in any order) lets go
// of its lock here, so the registry is never destroyed.
std::mutex& LockRegistryMutex() {
  static std::mutex* const mutex = new std::mutex;
  return *mutex;
}

std::map<std::pair<dev_t, ino_t>, std::weak_ptr<DbDatabase::FileLock>>& LockRegistry() {
  static auto* const registry = new std::map<std::pair<dev_t, ino_t>, std::weak_ptr<DbDatabase::FileLock>>;
  return *registry;
}

}  // namespace

DbDatabase::FileLock::~FileLock() {
  std::lock_guard<std::mutex> guard(LockRegistryMutex());
  auto& registry = LockRegistry();
  auto it = registry.find({device, inode});
  if (it != registry.end() && it->second.expired()) registry.erase(it);
  if (fd >= 0) ::close(fd);
}

DbDatabase::DbDatabase(std::string databaseName, std::string fileName)
    : databaseName_(std::move(databaseName)), fileName_(std::move(fileName)) {}

// A commit never copies the write-ahead log into the file itself (that
// copy and its disk sync can take a second on a busy disk, on the thread
// that commits): a thread of its own does it about twice a second, on a
// connection of its own, without waiting for readers or writers (a passive
// checkpoint); what it cannot copy yet it copies at a later turn, and the
// last connection's close copies the rest.
class DbDatabase::Checkpointer {
 public:
  explicit Checkpointer(std::string file) : file_(std::move(file)), thread_([this] { Run(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run() {
    sqlite3* handle = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stop_; })) {
      lock.unlock();
      if (!handle && sqlite3_open_v2(file_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                         SQLITE_OK) {
        sqlite3_close_v2(handle);
        handle = nullptr;
      }
      // A connection learns that the file is in write-ahead logging only
      // when it first reads it; until then a checkpoint does nothing.
      if (handle && !readOnce_) readOnce_ = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                                                         nullptr) == SQLITE_OK;
      if (handle) sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    lock.unlock();
    if (handle) sqlite3_close_v2(handle);
  }

  std::string file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool readOnce_ = false;  // the thread's connection has read the file
  std::thread thread_;
};

DbDatabase::~DbDatabase() { Close(); }

void DbDatabase::SetFileName(std::string fileName) {
  if (IsOpen()) throw DbError("Cannot change the file of an open database");
  fileName_ = std::move(fileName);
}

namespace {

DbFailure FailureOf(int resultCode) {
  switch (resultCode & 0xFF) {
    case SQLITE_FULL:
      return DbFailure::Full;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return DbFailure::NotADatabase;
    case SQLITE_READONLY:
      return DbFailure::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DbFailure::InUse;
    default:
      return DbFailure::Other;
  }
}

uint32_t BigEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Whether the file is shorter than the pages its header counts: a file cut
// short (a copy that stopped, a disk that filled) reads as a database whose
// last pages are missing. Files without a valid size in the header pass.
bool CutShort(const std::string& path) {
  unsigned char header[100] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const size_t read = std::fread(header, 1, sizeof header, file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  if (read < sizeof header || size < 0) return false;
  uint32_t pageSize = BigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  const uint32_t pages = BigEndian(header + 28, 4);
  // The page count is valid while the change counter equals the
  // "version valid for" number.
  if (pages == 0 || BigEndian(header + 24, 4) != BigEndian(header + 92, 4)) return false;
  return static_cast<uint64_t>(size) < static_cast<uint64_t>(pages) * pageSize;
}

}  // namespace

void DbDatabase::Check(int resultCode, const char* what) const {
  if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE) return;
  std::string message = std::string(what) + ": ";
  message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(resultCode);
  throw DbError(message, FailureOf(db_ ? sqlite3_errcode(db_) : resultCode));
}

bool DbDatabase::TryOpen(DbOpenMode mode, std::string* message, DbFailure* failure) {
  try {
    Open(mode);
    if (failure) *failure = DbFailure::Other;
    return true;
  } catch (const DbError& e) {
    if (message) *message = e.what();
    if (failure) *failure = e.Failure();
    return false;
  } catch (const std::exception& e) {
    if (message) *message = e.what();
    if (failure) *failure = DbFailure::Other;
    return false;
  }
}

void DbDatabase::Open(DbOpenMode mode) {
  if (IsOpen()) return;
  std::shared_ptr<FileLock> lock;
  const bool memory = IsMemory();
  bool openHere = false;  // another database object of the process has the file open
  if (!memory) {
    struct stat info {};
    if (::stat(fileName_.c_str(), &info) != 0)
      throw DbError("Database file not found: " + fileName_, DbFailure::Missing);
    std::lock_guard<std::mutex> guard(LockRegistryMutex());
    auto& registry = LockRegistry();
    auto key = std::make_pair(info.st_dev, info.st_ino);
    auto it = registry.find(key);
    if (it != registry.end()) lock = it->second.lock();
    openHere = lock != nullptr;
    if (lock) {
      if (lock->exclusive || mode == DbOpenMode::Exclusive)
        throw DbError("Database file in use: " + fileName_, DbFailure::InUse);
    } else {
      int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0)
        throw DbError("Cannot open database file: " + fileName_, errno == ENOENT   ? DbFailure::Missing
                                                                 : errno == EACCES ? DbFailure::ReadOnly
                                                                                   : DbFailure::Other);
      int how = (mode == DbOpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
      if (::flock(fd, how) != 0) {
        // No connection of this process has the file open (no entry), so the
        // descriptor can be closed safely.
        ::close(fd);
        throw DbError("Database file in use: " + fileName_, DbFailure::InUse);
      }
      lock = std::make_shared<FileLock>();
      lock->device = info.st_dev;
      lock->inode = info.st_ino;
      lock->fd = fd;
      lock->exclusive = mode == DbOpenMode::Exclusive;
      registry[key] = lock;
    }
  }

  dbinternal::ConfigureLibrary();
  sqlite3* handle = nullptr;
  // No mutex of SQLite's own on the connection: callers serialise every use
  // of a database object (see above), so each call into SQLite would only
  // pay for locking it.
  int rc = sqlite3_open_v2(memory ? ":memory:" : fileName_.c_str(), &handle,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    throw DbError("Cannot open database " + fileName_ + ": " + text, FailureOf(rc));
  }
  // SQLite falls back to reading alone when the file cannot be written;
  // every use of ours writes.
  if (!memory && sqlite3_db_readonly(handle, "main") == 1) {
    sqlite3_close_v2(handle);
    throw DbError("Database " + fileName_ + " is read-only", DbFailure::ReadOnly);
  }
  // A file another object of the process has open was whole when it was
  // opened there; while a checkpoint copies pages that grow it, its header
  // counts them before they are in the file.
  if (!memory && !openHere && CutShort(fileName_)) {
    sqlite3_close_v2(handle);
    throw DbError("Database " + fileName_ + " is damaged: the file is shorter than its pages", DbFailure::NotADatabase);
  }
  db_ = handle;
  mode_ = mode;
  ++generation_;
  ++statementGeneration_;
  transactionDepth_ = 0;
  try {
    // Double quotes name columns only (never a text in their place).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db_, 2000);
    sqlite3_extended_result_codes(db_, 0);
    // Reading the schema proves that the file is a database of ours.
    Execute("SELECT count(*) FROM sqlite_master");
    if (!memory) {
      sqlite3_stmt* stmt = Statement("PRAGMA journal_mode=WAL");
      StatementScope scope(stmt);
      std::string journal;
      if (dbinternal::Step(*this, stmt, "journal mode")) journal = dbinternal::Column(stmt, 0).AsString();
      if (dbinternal::Lower(journal) != "wal")
        throw DbError("Cannot use write-ahead logging on " + fileName_, DbFailure::ReadOnly);
    }
    Execute("PRAGMA synchronous=NORMAL");
    if (!memory) Execute("PRAGMA wal_autocheckpoint=0");
  } catch (...) {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
  lock_ = std::move(lock);
  if (!memory) checkpointer_ = std::make_unique<Checkpointer>(fileName_);
}

void DbDatabase::Close() {
  DropHoldCopy();
  if (heldLog_) {
    EndHoldOnCopy();
    closedHeld_ = std::move(*heldLog_);
    closedHeldValid_ = true;
    heldLog_.reset();
  }
  // Its connection goes first, so that this close is the last one and copies
  // the whole log into the file.
  checkpointer_.reset();
  if (db_) {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    statements_.clear();
    sqlite3_close_v2(db_);  // an unfinished transaction is rolled back
    db_ = nullptr;
    ++generation_;
    ++statementGeneration_;
  }
  writeLog_ = nullptr;
  transactionDepth_ = 0;
  TouchAll();
  lock_.reset();  // after SQLite has let go of the file
}

bool DbDatabase::FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DbDatabase::CreateDatabaseFile(const std::string& path, std::string* message) {
  if (FileExists(path)) return true;
  dbinternal::ConfigureLibrary();
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (message) *message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    // What the failed creation left (an empty file on a full disk) goes.
    DeleteDatabaseFile(path);
    return false;
  }
  sqlite3_close_v2(handle);
  return FileExists(path);
}

namespace {

// Removes a journal file beside a database ("-wal", "-shm"): only a regular
// file of that name, never a folder or a link and what it points to.
void RemoveJournalFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

}  // namespace

bool DbDatabase::RenameDatabaseFile(const std::string& from, const std::string& to) {
  if (!FileExists(from)) return false;
  RemoveJournalFile(to + "-wal");
  RemoveJournalFile(to + "-shm");
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  if (FileExists(from + "-wal")) std::rename((from + "-wal").c_str(), (to + "-wal").c_str());
  RemoveJournalFile(from + "-shm");
  return true;
}

bool DbDatabase::FileInUse(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  {
    std::lock_guard<std::mutex> guard(LockRegistryMutex());
    auto it = LockRegistry().find(std::make_pair(info.st_dev, info.st_ino));
    if (it != LockRegistry().end() && !it->second.expired()) return true;
  }
  // No database object of this process holds it (so a descriptor of ours
  // can be closed again): another process's open object holds its lock.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool DbDatabase::DeleteDatabaseFile(const std::string& path) {
  // unlink, not remove: a folder of that name is never taken away.
  bool removed = ::unlink(path.c_str()) == 0;
  RemoveJournalFile(path + "-wal");
  RemoveJournalFile(path + "-shm");
  return removed;
}

sqlite3_stmt* DbDatabase::Statement(const std::string& sql) {
  if (!db_) throw DbError("Database " + databaseName_ + " is not open");
  auto it = statements_.find(sql);
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc =
      sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    Check(rc, "prepare statement");
  }
  if (!stmt) throw DbError("Empty statement");
  statements_.emplace(sql, stmt);
  return stmt;
}

int64_t DbDatabase::Execute(const std::string& sql, const std::vector<DbValue>& params) {
  sqlite3_stmt* stmt = Statement(sql);
  StatementScope scope(stmt);
  for (size_t i = 0; i < params.size(); ++i) dbinternal::Bind(*this, stmt, static_cast<int>(i + 1), params[i]);
  const int64_t idBefore = LastInsertRowId();
  while (dbinternal::Step(*this, stmt, "execute")) {
  }
  if (!sqlite3_stmt_readonly(stmt)) {
    TouchAll();
    if (LogsWrites()) NoteWrite(stmt, params, -1, idBefore);
  }
  return sqlite3_changes64(db_);
}

namespace {

void AddWrite(DbWriteLog& log, sqlite3_stmt* stmt, std::vector<DbValue> params, int rowIdParam, int64_t insertedId) {
  DbWriteLog::Write write;
  auto known = log.TextOf.find(stmt);
  if (known == log.TextOf.end()) {
    const char* sql = sqlite3_sql(stmt);
    log.Texts.emplace_back(sql ? sql : "");
    known = log.TextOf.emplace(stmt, static_cast<uint32_t>(log.Texts.size() - 1)).first;
  }
  write.Text = known->second;
  write.Params = std::move(params);
  write.InsertedId = insertedId;
  write.RowIdParam = rowIdParam;
  log.Writes.push_back(std::move(write));
}

}  // namespace

void DbWriteLog::Append(const DbWriteLog& other) {
  std::unordered_map<uint32_t, uint32_t> texts;
  for (const Write& write : other.Writes) {
    auto it = texts.find(write.Text);
    if (it == texts.end()) {
      Texts.push_back(other.Texts[write.Text]);
      it = texts.emplace(write.Text, static_cast<uint32_t>(Texts.size() - 1)).first;
    }
    Writes.push_back(write);
    Writes.back().Text = it->second;
  }
}

void DbDatabase::NoteWrite(sqlite3_stmt* stmt, std::vector<DbValue> params, int rowIdParam, int64_t idBefore) {
  if (!LogsWrites() || !stmt) return;
  const int64_t idAfter = LastInsertRowId();
  const int64_t inserted = idAfter != idBefore ? idAfter : 0;
  if (heldLog_ && writeLog_) {
    AddWrite(*heldLog_, stmt, params, rowIdParam, inserted);
    AddWrite(*writeLog_, stmt, std::move(params), rowIdParam, inserted);
  } else {
    AddWrite(heldLog_ ? *heldLog_ : *writeLog_, stmt, std::move(params), rowIdParam, inserted);
  }
  if (heldLog_ && transactionDepth_ == 0) heldCommitted_ = heldLog_->Size();
}

size_t DbDatabase::ReplayWrites(const DbWriteLog& log, bool skipRefused) {
  // Ids of rows inserted again under another id; a row left out has none.
  constexpr int64_t kNoRow = std::numeric_limits<int64_t>::min();
  std::map<int64_t, int64_t> moved;
  size_t skipped = 0;
  for (const DbWriteLog::Write& write : log.Writes) {
    std::vector<DbValue> params = write.Params;
    if (write.RowIdParam >= 0 && write.RowIdParam < static_cast<int>(params.size())) {
      auto it = moved.find(params[write.RowIdParam].AsInt64());
      if (it != moved.end()) params[write.RowIdParam] = DbValue(it->second);
    }
    const int64_t idBefore = LastInsertRowId();
    sqlite3_stmt* stmt = nullptr;
    try {
      stmt = Statement(log.TextOfWrite(write));
      StatementScope scope(stmt);
      for (size_t i = 0; i < params.size(); ++i) dbinternal::Bind(*this, stmt, static_cast<int>(i + 1), params[i]);
      while (dbinternal::Step(*this, stmt, "write again")) {
      }
    } catch (const DbError&) {
      // A write the file refuses for what it holds now (its table or
      // column gone, a constraint): SQLite took back what it began, and
      // the write is left out. Any other failure (the disk) ends the replay.
      const int code = db_ ? sqlite3_errcode(db_) & 0xFF : SQLITE_OK;
      if (!skipRefused || (code != SQLITE_ERROR && code != SQLITE_CONSTRAINT && code != SQLITE_MISMATCH)) throw;
      ++skipped;
      if (write.InsertedId != 0) moved[write.InsertedId] = kNoRow;
      continue;
    }
    TouchAll();
    if (write.InsertedId != 0 && LastInsertRowId() != idBefore && LastInsertRowId() != write.InsertedId)
      moved[write.InsertedId] = LastInsertRowId();
    if (LogsWrites()) NoteWrite(stmt, std::move(params), write.RowIdParam, idBefore);
  }
  return skipped;
}

// ---- held writes -------------------------------------------------------------

struct DbDatabase::HoldCopy {
  sqlite3* db = nullptr;
  sqlite3_backup* backup = nullptr;
  ~HoldCopy() {
    if (backup) sqlite3_backup_finish(backup);
    if (db) sqlite3_close_v2(db);
  }
};

bool DbDatabase::StepHoldCopy(int pages) {
  if (!db_ || heldLog_) return false;
  // A page read inside an open transaction may still be rolled back: the
  // copy goes on once it ended.
  if (transactionDepth_ > 0 || !sqlite3_get_autocommit(db_)) return holdCopy_ != nullptr || !IsMemory();
  if (!holdCopy_) {
    if (IsMemory()) return false;
    {
      // Tables in memory are not in the file the other connection writes.
      sqlite3_stmt* stmt = Statement("SELECT 1 FROM \"temp\".sqlite_master LIMIT 1");
      StatementScope scope(stmt);
      if (dbinternal::Step(*this, stmt, "temporary tables")) return false;
    }
    auto copy = std::make_unique<HoldCopy>();
    if (sqlite3_open_v2(":memory:", &copy->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
      return false;
    sqlite3_db_config(copy->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(copy->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(copy->db, 0);
    copy->backup = sqlite3_backup_init(copy->db, "main", db_, "main");
    if (!copy->backup) return false;
    holdCopy_ = std::move(copy);
  }
  const int left = HoldCopyLeft();
  const int count = left < 0 ? 0 : std::min(pages, left - 1);
  if (left >= 0 && count <= 0) return true;
  const int rc = sqlite3_backup_step(holdCopy_->backup, count);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
    // Done cannot be (a page is always left), so the copy failed.
    DropHoldCopy();
    return false;
  }
  return true;
}

int DbDatabase::HoldCopyLeft() const {
  if (!holdCopy_ || sqlite3_backup_pagecount(holdCopy_->backup) == 0) return -1;
  return sqlite3_backup_remaining(holdCopy_->backup);
}

void DbDatabase::DropHoldCopy() { holdCopy_.reset(); }

bool DbDatabase::HoldWrites() {
  if (!db_ || heldLog_ || transactionDepth_ > 0 || !sqlite3_get_autocommit(db_)) return false;
  if (!holdCopy_ && !StepHoldCopy(0)) return false;
  const int rc = sqlite3_backup_step(holdCopy_->backup, -1);
  const int finished = sqlite3_backup_finish(holdCopy_->backup);
  holdCopy_->backup = nullptr;
  if (rc != SQLITE_DONE || finished != SQLITE_OK) {
    DropHoldCopy();
    return false;
  }
  fileDb_ = db_;
  db_ = holdCopy_->db;
  holdCopy_->db = nullptr;
  holdCopy_.reset();
  fileStatements_.swap(statements_);
  heldLog_ = std::make_unique<DbWriteLog>();
  heldCommitted_ = 0;
  closedHeld_.Clear();
  closedHeldValid_ = false;
  // Statements cached by pointer were prepared on the file's connection.
  if (writeLog_) writeLog_->TextOf.clear();
  ++statementGeneration_;
  return true;
}

void DbDatabase::EndHoldOnCopy() {
  for (auto& entry : statements_) sqlite3_finalize(entry.second);
  statements_.clear();
  sqlite3_close_v2(db_);
  db_ = fileDb_;
  fileDb_ = nullptr;
  statements_.swap(fileStatements_);
  // The writes of a transaction left open on the copy were never made.
  if (transactionDepth_ > 0) heldLog_->Truncate(heldCommitted_);
  transactionDepth_ = 0;
  if (writeLog_) writeLog_->TextOf.clear();
  ++statementGeneration_;
  TouchAll();
}

DbWriteLog DbDatabase::EndHold(bool* endedByClose) {
  DropHoldCopy();
  DbWriteLog out;
  if (endedByClose) *endedByClose = false;
  if (heldLog_) {
    EndHoldOnCopy();
    out = std::move(*heldLog_);
    heldLog_.reset();
  } else if (closedHeldValid_) {
    out = std::move(closedHeld_);
    closedHeld_.Clear();
    closedHeldValid_ = false;
    if (endedByClose) *endedByClose = true;
  }
  out.TextOf.clear();
  return out;
}

int64_t DbDatabase::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

bool DbDatabase::TableExists(const std::string& tableName, bool inMemory) const {
  if (!db_) return false;
  auto* self = const_cast<DbDatabase*>(this);
  sqlite3_stmt* stmt =
      self->Statement(inMemory ? "SELECT 1 FROM \"temp\".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE"
                               : "SELECT 1 FROM \"main\".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
  StatementScope scope(stmt);
  dbinternal::Bind(*self, stmt, 1, DbValue(tableName));
  return dbinternal::Step(*self, stmt, "table exists");
}

std::vector<std::string> DbDatabase::TableNames() const {
  std::vector<std::string> names;
  if (!db_) return names;
  auto* self = const_cast<DbDatabase*>(this);
  sqlite3_stmt* stmt = self->Statement(
      "SELECT name FROM \"main\".sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "ORDER BY rowid");
  StatementScope scope(stmt);
  while (dbinternal::Step(*self, stmt, "table names")) names.push_back(dbinternal::Column(stmt, 0).AsString());
  return names;
}

bool DbDatabase::HasColumn(const std::string& tableName, const std::string& column, bool inMemory) const {
  if (!db_) return false;
  auto* self = const_cast<DbDatabase*>(this);
  sqlite3_stmt* stmt = self->Statement("SELECT 1 FROM pragma_table_info(?1, ?2) WHERE name = ?3 COLLATE NOCASE");
  StatementScope scope(stmt);
  dbinternal::Bind(*self, stmt, 1, DbValue(tableName));
  dbinternal::Bind(*self, stmt, 2, DbValue(std::string(inMemory ? "temp" : "main")));
  dbinternal::Bind(*self, stmt, 3, DbValue(column));
  return dbinternal::Step(*self, stmt, "table columns");
}

void DbDatabase::RequireColumns(const std::string& tableName, const std::vector<std::string>& columns,
                                bool inMemory) const {
  for (const std::string& column : columns) {
    if (!HasColumn(tableName, column, inMemory))
      throw DbError("Table " + tableName + " has no column " + column, DbFailure::NotADatabase);
  }
}

uint64_t DbDatabase::ChangeStamp(const std::string& tableKey) const {
  auto it = tableStamps_.find(tableKey);
  return globalStamp_ + (it == tableStamps_.end() ? 0 : it->second);
}

void DbDatabase::Touch(const std::string& tableKey) { ++tableStamps_[tableKey]; }

uint64_t DbDatabase::RewriteStamp(const std::string& tableKey) const {
  const auto Appends = tableAppends_.find(tableKey);
  return ChangeStamp(tableKey) - (Appends == tableAppends_.end() ? 0 : Appends->second);
}

DbTransaction::DbTransaction(DbDatabase& database) : database_(database) {
  if (!database_.IsOpen()) throw DbError("Database " + database_.DatabaseName() + " is not open");
  int level = database_.transactionDepth_ + 1;
  std::string sql = level == 1 ? "BEGIN IMMEDIATE" : "SAVEPOINT korvane_sp" + std::to_string(level);
  database_.Check(sqlite3_exec(database_.db_, sql.c_str(), nullptr, nullptr, nullptr), "begin transaction");
  database_.transactionDepth_ = level;
  generation_ = database_.generation_;
  logMark_ = database_.writeLog_ ? database_.writeLog_->Size() : 0;
  heldMark_ = database_.heldLog_ ? database_.heldLog_->Size() : 0;
  level_ = level;
  active_ = true;
}

DbTransaction::~DbTransaction() {
  if (!active_) return;
  try {
    Rollback();
  } catch (...) {
    // A destructor must not throw; the database stays usable.
  }
}

void DbTransaction::Commit() {
  if (!active_) throw DbError("Transaction is not active");
  if (!StillOpen()) {
    active_ = false;
    throw DbError("Transaction ended before it was committed");
  }
  if (level_ != database_.transactionDepth_) throw DbError("Inner transaction still open");
  std::string sql = level_ == 1 ? "COMMIT" : "RELEASE korvane_sp" + std::to_string(level_);
  database_.Check(sqlite3_exec(database_.db_, sql.c_str(), nullptr, nullptr, nullptr), "commit");
  database_.transactionDepth_ = level_ - 1;
  if (level_ == 1 && database_.heldLog_) database_.heldCommitted_ = database_.heldLog_->Size();
  active_ = false;
}

void DbTransaction::Rollback() {
  if (!active_) return;
  active_ = false;
  if (!StillOpen()) return;  // closing, or an outer scope, rolled it back already
  // An inner scope still open is rolled back with this one, and so are the
  // writes the log holds since the scope began.
  database_.transactionDepth_ = level_ - 1;
  database_.TouchAll();
  if (level_ > 1 && database_.writeLog_) database_.writeLog_->Truncate(logMark_);
  // Held writes rolled back were never made, whatever the level.
  if (database_.heldLog_) database_.heldLog_->Truncate(heldMark_);
  if (level_ == 1) {
    if (!sqlite3_get_autocommit(database_.db_))
      database_.Check(sqlite3_exec(database_.db_, "ROLLBACK", nullptr, nullptr, nullptr), "rollback");
  } else {
    std::string name = "korvane_sp" + std::to_string(level_);
    std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
    database_.Check(sqlite3_exec(database_.db_, sql.c_str(), nullptr, nullptr, nullptr), "rollback");
  }
}

bool DbTransaction::StillOpen() const {
  return database_.IsOpen() && database_.generation_ == generation_ && database_.transactionDepth_ >= level_;
}
