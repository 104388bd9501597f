#pragma once
// Helpers shared by the layer's own sources; not for users of the layer.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/db/DbDatabase.h"

namespace dbinternal {

void Bind(DbDatabase& db, sqlite3_stmt* stmt, int index, const DbValue& value);
// As Bind, without a copy of a text: the value must stay alive and unchanged
// until the statement has been stepped and reset. Every later use of the
// statement binds all its parameters again (Statement clears them).
void BindKept(DbDatabase& db, sqlite3_stmt* stmt, int index, const DbValue& value);

// Configures the library once, before the first connection is opened.
void ConfigureLibrary();
DbValue Column(sqlite3_stmt* stmt, int column);

// Resets the statement when the scope ends, also when a step throws.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementScope() {
    if (stmt_) sqlite3_reset(stmt_);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// Steps once: true for a row, false when done; throws on an error.
bool Step(DbDatabase& db, sqlite3_stmt* stmt, const char* what);

std::string Lower(const std::string& text);

// The text after blanks and comments.
const char* SkipBlanks(const char* p);
// Whether the text begins with the word (without regard to case), not as
// the start of a longer name.
bool StartsWithWord(const char* p, const char* word);

}  // namespace dbinternal
