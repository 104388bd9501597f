#include "feeds/supplier/ReaderSupport.h"

#include "platform/db/DbDatabase.h"

namespace aks {

DbTable* StoredTable(DbTable* table) {
  if (!WriteToDatabase || !table || !table->Database() || !table->Database()->IsOpen()) return nullptr;
  return table;
}


std::string WithoutFirstFull(std::string text) {
  const size_t at = text.find("FULL_");
  if (at != std::string::npos) text.erase(at, 5);
  return text;
}

}  // namespace aks
