#pragma once
// The results grid's graph check marks as the graph windows follow them:
// Run is called after every change of the check marks (after the grid's
// own work of the change), for as long as the grid lives. Provided by the
// results grid's family.

#include <functional>

class IResultsCheckMarks {
 public:
  virtual ~IResultsCheckMarks() = default;
  virtual void AddCheckMarkRefresh(std::function<void()> Run) = 0;
};
