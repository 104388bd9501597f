#pragma once
// A writer's memory of the rows it wrote into one table, so that a write that
// would store the same values into the same row again is left out (the
// writers of the feed restate a car's row on every lap or refresh).
//
// The memory holds only while nobody else changed the table: every write of
// the writer's own is announced (Writing before it, Wrote or Changed after
// it), and any other change of the table, through another handle, a query,
// a rolled back transaction or a new opening, makes the memory forget what
// it held. The handle must stay unfiltered and in the order it had: the
// writers find their rows by locating them on it.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/db/DbTable.h"

class TRowMemo {
 public:
  // Whether the writer's last write for the key stored exactly these values
  // and the table is as that write left it.
  bool Holds(const DbTable& table, const std::string& key, const std::string& values) const {
    if (!Current(table)) return false;
    const auto it = rows_.find(key);
    return it != rows_.end() && it->second == values;
  }

  // Before a write of the writer's own: forgets what it held when the table
  // changed since the writer's last write.
  void Writing(const DbTable& table) {
    if (!Current(table)) rows_.clear();
  }

  // After a write of the writer's own that left the key's row holding the
  // values.
  void Wrote(const DbTable& table, const std::string& key, std::string values) {
    Take(table);
    if (valid_) rows_[key] = std::move(values);
  }

  // After a write of the writer's own that the memory does not describe:
  // everything is forgotten.
  void Changed(const DbTable& table) {
    rows_.clear();
    Take(table);
  }

 private:
  bool Current(const DbTable& table) const {
    return valid_ && table.Database() == database_ && table.Database()->Generation() == generation_ &&
           table.ColumnsVersion() == columns_ && table.ChangeStamp() == stamp_ && !table.Filtered() &&
           table.IndexName() == index_;
  }

  void Take(const DbTable& table) {
    valid_ = table.Database() != nullptr && !table.Filtered();
    if (!valid_) {
      rows_.clear();
      return;
    }
    database_ = table.Database();
    generation_ = database_->Generation();
    columns_ = table.ColumnsVersion();
    stamp_ = table.ChangeStamp();
    index_ = table.IndexName();
  }

  bool valid_ = false;
  const DbDatabase* database_ = nullptr;
  uint64_t generation_ = 0, columns_ = 0, stamp_ = 0;
  std::string index_;
  std::unordered_map<std::string, std::string> rows_;
};
