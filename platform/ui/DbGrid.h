// The data grid: a string grid that shows a dataset, one column per field
// (row 0 the titles, one row per record), with a column layout file of its
// own (".dbg", an ini text) that keeps each column's field, title, width
// and visibility.
//
// API note
// - SetDataset(dataset) binds an IGridDataset (platform/export/Dataset.h);
//   Refresh() reads the records again (the grid shows what it last read:
//   windows refresh after they change the table). It reads the rows in view
//   at once and every other row when it is first used (painted, asked for
//   through Cell, copied), so its cost follows the rows shown, not the
//   records; the dataset must stay alive while it is bound (bind nullptr
//   before it goes). RefreshFrom(record) reads only the records from one on. Columns() are the grid's
//   columns in display order; a column of width 0 is hidden.
// - DefaultColumns() rebuilds the columns from the dataset's fields.
// - SaveColumns(path) / LoadColumns(path): the ".dbg" file; a file that
//   cannot be read gives false with a message and leaves the columns as
//   they were.
// - CurrentRecord(): the dataset's record number of the current row.
// - FieldIndex(col): the dataset field of a grid column (-1 none).
// - SetEditing(true): a typed cell text is posted into the dataset's
//   record of that row (IGridDataset::SetText; a text the field cannot
//   take puts the cell back); Ctrl+Del deletes the current row's record
//   once ConfirmDelete (asked first, outside the access scope) says yes.
// - SetAccessScope(scope): every read of the dataset (Refresh, the rows'
//   first use), every post and every delete runs inside the scope, so the
//   owner can hold the lock of a table another thread writes.
// - AutoWidth(margin, reset, titles): sizes the columns to their texts with
//   every record visited (DbGridColumnAutoWidth's rule), in steps of at
//   most kAutoWidthStepMs that hand the event loop back between them (a
//   large table's pass never holds the program or the access scope for
//   long); the widths are set once the last row was measured. A new
//   dataset or column set drops a pass that runs. SetStepClock times the
//   steps (null: the steady clock).
// - DatasetCopy(): a copy of the dataset's records taken inside the access
//   scope (null without an active dataset); the prints and copies of the
//   grid read it, so nothing they do holds the owner's lock.
// The draw-cell handler of TStringGrid colours its cells as for any grid.
#pragma once

#include "platform/export/Dataset.h"
#include "platform/ui/StringGrid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TDbGridColumn {
  std::string FieldName;
  std::string Title;  // "" = the dataset's label of the field
  int Width = 64;     // 0 = hidden
  bool operator==(const TDbGridColumn&) const = default;
};

class TDbGrid : public TStringGrid {
  Q_OBJECT
 public:
  explicit TDbGrid(QWidget* Parent = nullptr);

  void SetDataset(IGridDataset* Dataset);
  IGridDataset* Dataset() const { return FDataset; }
  // Reads the dataset again into the cells (its position is kept).
  void Refresh();
  // The same for the records from Record on (1 the first); the rows before
  // keep their texts: for an owner that knows its change left them as they
  // were.
  void RefreshFrom(int Record);

  // The columns with their present widths.
  std::vector<TDbGridColumn> Columns() const;
  void SetColumns(std::vector<TDbGridColumn> Columns);
  void DefaultColumns();
  int FieldIndex(int Col) const;
  // The grid column of a dataset field; -1 when it has none.
  int ColumnOfField(int Field) const;
  // The column width of a dataset field (0 when it has no column).
  int FieldWidth(int Field) const;
  std::vector<int> FieldWidths() const;

  int CurrentRecord() const;

  // The text a field shows in a cell.
  static std::string DisplayText(IGridDataset& Dataset, int Field);

  // Editing (see above).
  void SetEditing(bool On);
  bool Editing() const { return Editable(); }
  std::function<bool()> ConfirmDelete;
  using TAccessScope = std::function<void(const std::function<void()>& Access)>;
  void SetAccessScope(TAccessScope Scope) { FAccess = std::move(Scope); }
  // The typed text of a cell posted into its record; false (the cell shows
  // the record again) when the field did not take it.
  bool PostText(int Col, int Row, const std::string& Text);
  // Ctrl+Del: the current row's record deleted after the confirmation;
  // false when refused or there is none.
  bool DeleteCurrentRecord();
  std::unique_ptr<IGridDataset> DatasetCopy();

  void AutoWidth(int Margin, bool Reset, bool IncludeTitles);
  bool AutoWidthRunning() const { return FWidthPass.Running; }
  static constexpr int kAutoWidthStepMs = 25;
  static constexpr int kAutoWidthFirstStepMs = 5;
  static void SetStepClock(std::function<int64_t()> NowMs);

  bool SaveColumns(const std::string& FileName, std::string* Error = nullptr) const;
  bool LoadColumns(const std::string& FileName, std::string* Error = nullptr);

 protected:
  void FillRows(int From, int Count) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void ApplyColumns();
  void Access(const std::function<void()>& Work);
  void RefreshRows(int From = 1);
  void WidthStep(uint64_t Pass, int BudgetMs);
  struct TWidthPass {
    bool Running = false;
    uint64_t Pass = 0;
    int Margin = 0;
    int Row = 1;
    std::vector<int> Widths;
  } FWidthPass;
  IGridDataset* FDataset = nullptr;
  TAccessScope FAccess;
  bool FPosting = false;
  std::vector<TDbGridColumn> FColumns;
  std::vector<int> FColumnFields;  // dataset field per column, -1 none
};
