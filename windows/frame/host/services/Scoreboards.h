#pragma once
// The scoreboards as the shell reaches them: a board the "Scoreboard"
// command (or a layout template) is about to show takes the main results
// grid's font and row height, the program's row spacing ("Application"
// "RowSpace") and lays out its columns. Provided by the scoreboards'
// family; while none provides it, a board is shown as it is.
//
//   if (IScoreboards* B = Pool.Find<IScoreboards>()) B->PrepareBoard(Window, RowSpace);

#include <cstdint>

class ILayoutWindow;

class IScoreboards {
 public:
  virtual ~IScoreboards() = default;
  // Board: a window of the registry's scoreboard list (another window is
  // left alone).
  virtual void PrepareBoard(ILayoutWindow& Board, int32_t RowSpace) = 0;
};
