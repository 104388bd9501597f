/*
 * Gates the readers' table writes on an open database, groups one message's rows in a transaction,
 * and shortens flag texts.
 */
#include "feeds/supplier/ReaderSupport.h"

#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"

namespace aks {

DbTable* StoredTable(DbTable* table) {
  // WriteRow returns at once on nullptr, so callers need no check.
  if (!WriteToDatabase || !table || !table->Database() || !table->Database()->IsOpen()) return nullptr;
  return table;
}

std::unique_ptr<DbTransaction> MessageTransaction() {
  if (!SessionDatabase || !SessionDatabase->IsOpen()) return nullptr;
  try {
    return std::make_unique<DbTransaction>(*SessionDatabase);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string WithoutFirstFull(std::string text) {
  const size_t at = text.find("FULL_");
  // "FULL_RED" is found at 0 and becomes "RED".
  if (at != std::string::npos) text.erase(at, 5);
  return text;
}

}  // namespace aks
