#pragma once
// The rows of a session table as texts by column name, in the table's
// current index order: what a test compares after the readers wrote them.

#include <map>
#include <string>
#include <vector>

#include "platform/db/DbTable.h"

inline std::vector<std::map<std::string, std::string>> TableRows(DbTable& table) {
  std::vector<std::map<std::string, std::string>> rows;
  if (!table.Active()) table.Open();
  table.Refresh();
  for (table.First(); !table.Eof(); table.Next()) {
    std::map<std::string, std::string> row;
    for (const std::string& name : table.FieldNames()) row[name] = table.Get(name).AsString();
    rows.push_back(row);
  }
  return rows;
}
