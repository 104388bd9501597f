#pragma once
// Helpers of the session channel's readers (not part of their interface).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/Json.h"
#include "feeds/record/ReaderHelpers.h"
#include "model/FeedBuffer.h"
#include "platform/db/DbTable.h"

class DbTransaction;

namespace aks {

// The reader's hold of the model lock.
using TModelLock = std::lock_guard<std::recursive_mutex>;

// The value as an object, or nullptr when it is another kind.
inline const TJsonObject* AsObject(const TJson* value) {
  return value && value->IsObject() ? static_cast<const TJsonObject*>(value) : nullptr;
}

// The member's value (the last of repeated names), or nullptr when absent.
inline const TJson* Member(const TJsonObject& object, std::string_view name) { return object.GetMember(name); }

// The session table while the session is being stored and the feeds may
// write it; nullptr otherwise.
DbTable* StoredTable(DbTable* table);

// The transaction the rows of one message share: the consumer's when one is
// open (this one then nests in it), else its own; nullptr without an open
// session database or when none can begin (the rows are then written one
// by one).
std::unique_ptr<DbTransaction> MessageTransaction();

// Puts the table on the row whose fields equal the values, in Edit, or on a
// new row in Insert when none does, as the record decoder's readers do.
inline void EditOrInsert(DbTable& table, const std::string& fields, const std::vector<DbValue>& values) {
  rmon::EditRow(table, fields, values);
}

// Posts the row; a failure cancels it and is swallowed (the tables are a
// record of the model: a failed write never stops a reader).
template <typename Fill>
void WriteRow(DbTable* table, const std::string& fields, const std::vector<DbValue>& values, Fill fill) {
  if (!table) return;
  try {
    EditOrInsert(*table, fields, values);
    fill(*table);
    table->Post();
  } catch (...) {
    try {
      table->Cancel();
    } catch (...) {
    }
  }
}

// The text with its first "FULL_" removed.
std::string WithoutFirstFull(std::string text);

}  // namespace aks
