#pragma once
// A window's string grid as the text grid of a pit-wall core. Cells and
// column widths are written only when they change, so a refresh repaints
// only what moved.

#include <string>

#include "platform/ui/StringGrid.h"
#include "windows/pitwall/core/RunningOrder.h"

class TStringGridCells : public ITextGrid {
 public:
  explicit TStringGridCells(TStringGrid& G) : FG(G) {}
  int ColCount() const override { return FG.ColCount(); }
  int RowCount() const override { return FG.RowCount(); }
  void SetColCount(int Count) override { FG.SetColCount(Count); }
  void SetRowCount(int Count) override { FG.SetRowCount(Count); }
  std::string Cell(int Col, int Row) const override { return FG.Cell(Col, Row); }
  void SetCell(int Col, int Row, const std::string& Text) override {
    if (FG.Cell(Col, Row) != Text) FG.SetCell(Col, Row, Text);
  }
  int ColWidth(int Col) const override { return FG.ColWidth(Col); }
  void SetColWidth(int Col, int Width) override {
    if (FG.ColWidth(Col) != Width) FG.SetColWidth(Col, Width);
  }
  int GridLineWidth() const override { return FG.GridLineWidth(); }

 private:
  TStringGrid& FG;
};
