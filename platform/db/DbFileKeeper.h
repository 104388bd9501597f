#pragma once
// A connection of its own to a database file that only keeps the file open,
// for a caller that closes a database object of the file and does not want
// that close to be the file's last one. SQLite's last close of a file in
// write-ahead logging copies what is left of the log into the file and
// removes the log; on a long race the log has grown to hundreds of
// megabytes, and its removal alone holds the closing thread for a fifth of
// a second. While a keeper is open, the closes of the other objects leave
// the log as it is; the keeper's own close is the last one when no other
// connection has the file open then (and does that work), else it leaves the
// log to the connections still open.
//
// The keeper takes no advisory lock of the database objects (see
// DbDatabase.h), so an Exclusive open of the file by an object still
// succeeds while it is open. Like a database object it is used by one thread
// at a time; it may be handed to another thread to be closed there.

#include <string>

struct sqlite3;

class DbFileKeeper {
 public:
  // Opens the file and reads it once (a connection holds the file only once
  // it has read it). A file that cannot be opened or read keeps nothing.
  explicit DbFileKeeper(const std::string& fileName);
  ~DbFileKeeper();
  DbFileKeeper(const DbFileKeeper&) = delete;
  DbFileKeeper& operator=(const DbFileKeeper&) = delete;

  bool Keeping() const { return db_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  // Closes the connection (nothing when it keeps nothing).
  void Close();

 private:
  std::string fileName_;
  sqlite3* db_ = nullptr;
};
