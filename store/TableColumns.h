#pragma once
// The column numbers of a list of field names in a table, looked up once per
// opening of the table: writers that set many rows set values by number.
// A name the table lacks has number -1 (the writer sets it by name, so that
// the table skips or refuses it as Set does).

#include <string>
#include <vector>

#include "platform/db/DbTable.h"

class TTableColumns {
 public:
  const std::vector<int>& Of(const DbTable& table, const std::vector<std::string>& names) {
    if (&table != table_ || table.ColumnsVersion() != version_ || numbers_.size() != names.size()) {
      table_ = &table;
      version_ = table.ColumnsVersion();
      numbers_.clear();
      for (const std::string& name : names) numbers_.push_back(table.ColumnIndex(name));
    }
    return numbers_;
  }

 private:
  const DbTable* table_ = nullptr;
  uint64_t version_ = 0;
  std::vector<int> numbers_;
};
