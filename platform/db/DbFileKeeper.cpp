#include "platform/db/DbFileKeeper.h"

#include <sqlite3.h>

#include "platform/db/DbInternal.h"

DbFileKeeper::DbFileKeeper(const std::string& fileName) : fileName_(fileName) {
  dbinternal::ConfigureLibrary();
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(fileName.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return;
  }
  // A writer that holds the file for a moment is waited for, as the
  // database objects wait.
  sqlite3_busy_timeout(handle, 2000);
  // The first read joins the write-ahead log; from then on the connection
  // holds its share of the file until it closes.
  if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(handle);
    return;
  }
  db_ = handle;
}

DbFileKeeper::~DbFileKeeper() { Close(); }

void DbFileKeeper::Close() {
  if (!db_) return;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}
