/*
 * Shows a bound dataset in a string grid, with the titles in row 0 and record N in grid row N. A
 * new set of columns passes through ApplyColumns, which gives each column its field number, and
 * then RefreshRows, which sizes the grid and marks rows as pending; FillRows reads the texts of
 * those rows once they are needed. Posts, deletes and row reads go through Access and move the
 * dataset to a record by number, so each checks where it landed. AutoWidth measures the cells in
 * short timed steps whose state lives in FWidthPass, and a change of columns stops it.
 */
#include "platform/ui/DbGrid.h"

#include "common/StringHelpers.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/StepClock.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>


#include <filesystem>

namespace {

// One clock serves all grids, so SetStepClock on the class changes the timing of every grid's
// width pass.
TStepClock& StepClock() {
  static TStepClock C;
  return C;
}

}  // namespace

void TDbGrid::SetStepClock(std::function<int64_t()> NowMs) { StepClock().Set(std::move(NowMs)); }

TDbGrid::TDbGrid(QWidget* Parent) : TStringGrid(Parent) {
  SetFixedCols(0);
  SetFixedRows(1);
  SetColCount(0);
  SetRowCount(1);
  SetRowSelect(true);
  // FPosting is set while PostText rewrites the rows, so a cell change reported during that
  // refresh is not posted a second time.
  OnCellEdited = [this](int Col, int Row) {
    if (!FPosting) PostText(Col, Row, Cell(Col, Row));
  };
}

// Callers capture locals by reference and read them straight afterwards, so a scope has to run
// Work before it returns. A scope that does not run it leaves the results at their defaults, such
// as Posted = false.
void TDbGrid::Access(const std::function<void()>& Work) {
  if (FAccess)
    FAccess(Work);
  else
    Work();
}

void TDbGrid::SetEditing(bool On) { SetEditable(On); }

void TDbGrid::keyPressEvent(QKeyEvent* Event) {
  // The cells' view hands on the keys it has no use for.
  if (Editing() && Event->key() == Qt::Key_Delete && (Event->modifiers() & Qt::ControlModifier)) {
    // The key is used up even when the delete is refused, so the base grid does not act on
    // Ctrl+Del as well.
    DeleteCurrentRecord();
    Event->accept();
    return;
  }
  TStringGrid::keyPressEvent(Event);
}

bool TDbGrid::PostText(int Col, int Row, const std::string& Text) {
  const int Field = FieldIndex(Col);
  bool Posted = false;
  if (FDataset && Field >= 0 && Row >= 1) {
    try {
      Access([&] {
        // Tested inside the scope, because the table may have changed since the row was painted.
        if (!FDataset->Active() || Row > FDataset->RecordCount()) return;
        FDataset->SetRecNo(Row);
        // The position is compared after the move, so a dataset that did not reach the record
        // cannot take the text into another one.
        if (FDataset->RecNo() == Row) Posted = FDataset->SetText(Field, Text);
      });
    } catch (const std::exception&) {
      Posted = false;
    }
  }
  // The row shows its record as it now stands (the old value when refused).
  FPosting = true;
  RefreshRows();
  FPosting = false;
  return Posted;
}

bool TDbGrid::DeleteCurrentRecord() {
  // The number is taken before the question is asked. The record count is then tested again inside
  // the scope, as the table may have shrunk while the user was answering.
  const int Record = CurrentRecord();
  if (!FDataset || Record < 1) return false;
  // The question first: nothing is held while the user answers.
  if (ConfirmDelete && !ConfirmDelete()) return false;
  bool Deleted = false;
  try {
    Access([&] {
      if (!FDataset->Active() || Record > FDataset->RecordCount()) return;
      FDataset->SetRecNo(Record);
      if (FDataset->RecNo() == Record) Deleted = FDataset->DeleteRecord();
    });
  } catch (const std::exception&) {
    Deleted = false;
  }
  RefreshRows();
  return Deleted;
}

std::unique_ptr<IGridDataset> TDbGrid::DatasetCopy() {
  std::unique_ptr<IGridDataset> Copy;
  Access([&] {
    if (FDataset && FDataset->Active()) Copy = std::make_unique<TDatasetCopy>(*FDataset);
  });
  return Copy;
}

// The pointer is borrowed, not owned. Columns set for the previous dataset are replaced by the
// defaults, and a null or inactive dataset leaves no columns.
void TDbGrid::SetDataset(IGridDataset* Dataset) {
  FDataset = Dataset;
  FWidthPass.Running = false;
  DefaultColumns();
}

void TDbGrid::DefaultColumns() {
  std::vector<TDbGridColumn> Cols;
  if (FDataset && FDataset->Active())
    for (int F = 0; F < FDataset->FieldCount(); ++F) Cols.push_back({FDataset->FieldName(F), {}, DefaultColWidth()});
  SetColumns(std::move(Cols));
}

// FColumns keeps the widths last applied, while AutoWidth changes only the grid's own, so the
// present widths are read back here before a caller or SaveColumns sees them.
std::vector<TDbGridColumn> TDbGrid::Columns() const {
  std::vector<TDbGridColumn> Out = FColumns;
  for (size_t C = 0; C < Out.size(); ++C) Out[C].Width = ColWidth(static_cast<int>(C));
  return Out;
}

void TDbGrid::SetColumns(std::vector<TDbGridColumn> Columns) {
  FColumns = std::move(Columns);
  ApplyColumns();
  Refresh();
}

void TDbGrid::ApplyColumns() {
  // The pass holds one width per old column, so it must not write them to the new set.
  FWidthPass.Running = false;
  SetColCount(static_cast<int>(FColumns.size()));
  if (FixedCols() != 0) SetFixedCols(0);
  FColumnFields.assign(FColumns.size(), -1);
  // Fields by position: the second column named as another one shows the
  // second field of that name (a join's "a.IDX, b.IDX").
  std::vector<int> Fields;
  if (FDataset && FDataset->Active())
    for (int F = 0; F < FDataset->FieldCount(); ++F) Fields.push_back(F);
  for (size_t C = 0; C < FColumns.size(); ++C) {
    // A matched field is taken off the list. With fields IDX (0), NAME (1), IDX (2) and two
    // columns named IDX, the first column gets 0 and the second gets 2.
    for (auto It = Fields.begin(); It != Fields.end(); ++It)
      if (SameText(FDataset->FieldName(*It), FColumns[C].FieldName)) {
        FColumnFields[C] = *It;
        Fields.erase(It);
        break;
      }
    // Reached when no unused field has the name, such as a third IDX column in that case, or when
    // the dataset is inactive and the list is empty. The lookup by name may then give a field that
    // another column already shows.
    if (FColumnFields[C] < 0 && FDataset) FColumnFields[C] = FDataset->FindField(FColumns[C].FieldName);
    SetColWidth(static_cast<int>(C), FColumns[C].Width);
  }
}

int TDbGrid::FieldIndex(int Col) const {
  return Col >= 0 && Col < static_cast<int>(FColumnFields.size()) ? FColumnFields[Col] : -1;
}

int TDbGrid::ColumnOfField(int Field) const {
  for (size_t C = 0; C < FColumnFields.size(); ++C)
    if (FColumnFields[C] == Field) return static_cast<int>(C);
  return -1;
}

// A result of 0 means either a hidden column or none at all. When two columns show the field, the
// first one counts.
int TDbGrid::FieldWidth(int Field) const {
  const int C = ColumnOfField(Field);
  return C < 0 ? 0 : ColWidth(C);
}

std::vector<int> TDbGrid::FieldWidths() const {
  std::vector<int> Out;
  if (FDataset)
    for (int F = 0; F < FDataset->FieldCount(); ++F) Out.push_back(FieldWidth(F));
  return Out;
}

// Returns 0 on the title row or outside the rows, which DeleteCurrentRecord takes as no record.
int TDbGrid::CurrentRecord() const { return Row() >= 1 && Row() < RowCount() ? Row() : 0; }

std::string TDbGrid::DisplayText(IGridDataset& D, int Field) { return D.Text(Field); }

void TDbGrid::Refresh() { RefreshRows(); }

void TDbGrid::RefreshFrom(int Record) { RefreshRows(std::max(1, Record)); }

void TDbGrid::RefreshRows(int From) {
  for (size_t C = 0; C < FColumns.size(); ++C) {
    std::string Title = FColumns[C].Title;
    if (Title.empty())
      Title = FColumnFields[C] >= 0 && FDataset ? FDataset->Title(FColumnFields[C]) : FColumns[C].FieldName;
    SetCell(static_cast<int>(C), 0, Title);
  }
  bool Active = false;
  int Count = 0;
  try {
    Access([&] {
      Active = FDataset && FDataset->Active();
      if (Active) Count = FDataset->RecordCount();
    });
  } catch (const std::exception&) {
    Active = false;
  }
  if (!Active) {
    // Pending from past the last row leaves nothing to fill, before the grid is cut down to its
    // titles.
    SetRowsPending(RowCount());
    SetRowCount(1);
    return;
  }
  // The rows' height once, as the view's default: rows added at that
  // height cost the view nothing each.
  QHeaderView* Rows = View()->verticalHeader();
  if (Rows->defaultSectionSize() != DefaultRowHeight() + 1) Rows->setDefaultSectionSize(DefaultRowHeight() + 1);
  SetRowCount(Count + 1);
  if (FixedRows() != 1 && Count > 0) SetFixedRows(1);
  // A full refresh marks everything from row 1. A partial one only adds to what is already
  // waiting, so RefreshFrom(50) leaves rows 1 to 49 as they were.
  if (From <= 1)
    SetRowsPending(1);
  else
    AddRowsPending(From);
  // The rows in view now, so that only their changed cells repaint.
  FillPendingRows(TopRow(), TopRow() + VisibleRowCount());
}

void TDbGrid::FillRows(int From, int Count) {
  // The texts are read inside the access scope, the cells written after it.
  std::vector<std::vector<std::string>> Rows;
  try {
    Access([&] {
      if (!FDataset || !FDataset->Active() || From > FDataset->RecordCount()) return;
      // Filling happens whenever rows come into view, so the dataset is put back on this record
      // afterwards and scrolling does not move the owner's position.
      const int Keep = FDataset->RecNo();
      FDataset->SetRecNo(From);
      if (FDataset->RecNo() == From)
        for (int R = From; R < From + Count && !FDataset->Eof(); FDataset->Next(), ++R) {
          std::vector<std::string>& Texts = Rows.emplace_back();
          for (size_t C = 0; C < FColumns.size(); ++C)
            Texts.push_back(FColumnFields[C] >= 0 ? DisplayText(*FDataset, FColumnFields[C]) : std::string());
        }
      if (Keep > 0) FDataset->SetRecNo(Keep);
    });
  } catch (const std::exception&) {
    // A dataset that cannot be read (closed, being edited) shows empty rows.
    Rows.clear();
  }
  // Each requested row is written, read or not, so no old text stays behind. With From 10, Count 5
  // and a last record of 12, rows 10 to 12 get texts and rows 13 and 14 become empty.
  for (int R = From; R < From + Count; ++R) {
    const size_t I = static_cast<size_t>(R - From);
    for (size_t C = 0; C < FColumns.size(); ++C)
      SetCell(static_cast<int>(C), R, I < Rows.size() ? Rows[I][C] : std::string());
  }
}

void TDbGrid::AutoWidth(int Margin, bool Reset, bool IncludeTitles) {
  const QFontMetrics M(font());
  TWidthPass& P = FWidthPass;
  P.Running = true;
  // A step still queued from an earlier call carries the old number and returns at once in
  // WidthStep.
  ++P.Pass;
  P.Margin = Margin;
  P.Row = 1;
  P.Widths.assign(static_cast<size_t>(ColCount()), 0);
  for (int C = 0; C < ColCount(); ++C) {
    const int Title = M.horizontalAdvance(QString::fromStdString(Cell(C, 0)));
    // Without Reset a visible column never shrinks: the margin and the 5 that WidthStep adds are
    // taken off first. With Margin 4, a width of 64 starts at 55 and ends at 64 again if no text
    // is wider. The title then counts whatever IncludeTitles says.
    if (Reset)
      P.Widths[C] = IncludeTitles ? Title : 0;
    else if (ColWidth(C) > 0)
      P.Widths[C] = std::max(Title, ColWidth(C) - Margin - 5);
  }
  // The first step runs in the caller's turn, which has often just read or
  // filled the rows: it gets a small share, so the two together stay short.
  WidthStep(P.Pass, kAutoWidthFirstStepMs);
}

void TDbGrid::WidthStep(uint64_t Pass, int BudgetMs) {
  TWidthPass& P = FWidthPass;
  if (!P.Running || P.Pass != Pass) return;
  const QFontMetrics M(font());
  const int64_t Start = StepClock().Now();
  // The grid's column count can differ from the one the pass began with, so the smaller one bounds
  // the index.
  const int Cols = std::min(ColCount(), static_cast<int>(P.Widths.size()));
  constexpr int kRowsPerLook = 32;
  // Every record shown by the grid.
  for (int Seen = 0; P.Row < RowCount(); ++P.Row) {
    for (int C = 0; C < Cols; ++C)
      if (ColWidth(C) > 0)
        P.Widths[C] = std::max(P.Widths[C], M.horizontalAdvance(QString::fromStdString(Cell(C, P.Row))));
    // The clock is read once per 32 rows, so a step measures at least that many before it can
    // stop, unless the rows end first.
    if (++Seen % kRowsPerLook == 0 && StepClock().Now() - Start >= BudgetMs) {
      // Returning skips the loop's own increment, so the row just measured is passed here.
      ++P.Row;
      // With the grid as context object, Qt drops the call if the grid is destroyed first.
      QTimer::singleShot(0, this, [this, Pass] { WidthStep(Pass, kAutoWidthStepMs); });
      return;
    }
  }
  P.Running = false;
  for (int C = 0; C < Cols; ++C) {
    // Hidden columns stay hidden. With Margin 4, a widest text of 40 gives 49; a column where
    // nothing had any width gets 0 and so becomes hidden.
    const int W = ColWidth(C) <= 0 ? 0 : P.Widths[C];
    SetColWidth(C, W < 1 ? 0 : P.Margin + W + 5);
  }
}

bool TDbGrid::SaveColumns(const std::string& FileName, std::string* Error) const {
  IniFile Ini(FileName);
  // Drops what an earlier layout left: saving three columns over five would otherwise keep the
  // sections Column3 and Column4.
  Ini.Clear();
  const std::vector<TDbGridColumn> Cols = Columns();
  Ini.WriteInteger("Columns", "Count", static_cast<int>(Cols.size()));
  for (size_t C = 0; C < Cols.size(); ++C) {
    const std::string S = "Column" + std::to_string(C);
    Ini.WriteString(S, "FieldName", Cols[C].FieldName);
    Ini.WriteString(S, "Title", Cols[C].Title);
    Ini.WriteInteger(S, "Width", Cols[C].Width);
  }
  return Ini.UpdateFile(Error);
}

// The columns are gathered in a local list and applied only after the last one passed, so a
// failure halfway leaves the grid untouched.
bool TDbGrid::LoadColumns(const std::string& FileName, std::string* Error) {
  auto Fail = [&](const std::string& Why) {
    if (Error) *Error = FileName + ": " + Why;
    return false;
  };
  if (!std::filesystem::is_regular_file(FileName)) return Fail("no such file");
  IniFile Ini(FileName);
  if (!Ini.LoadError().empty()) return Fail(Ini.LoadError());
  // The default of -1 makes a missing count fail the range test below; the missing width of a
  // column is caught in the same way.
  const int Count = Ini.ReadInteger("Columns", "Count", -1);
  if (Count < 0 || Count > 1000) return Fail("not a column layout");
  std::vector<TDbGridColumn> Cols;
  for (int C = 0; C < Count; ++C) {
    const std::string S = "Column" + std::to_string(C);
    TDbGridColumn Col;
    Col.FieldName = Ini.ReadString(S, "FieldName", "");
    Col.Title = Ini.ReadString(S, "Title", "");
    Col.Width = Ini.ReadInteger(S, "Width", -1);
    if (Col.FieldName.empty() || Col.Width < 0 || Col.Width > 10000)
      return Fail("column " + std::to_string(C) + " is damaged");
    // Field names are tested only against an active dataset. Without one the layout is accepted as
    // it stands.
    if (FDataset && FDataset->Active() && FDataset->FindField(Col.FieldName) < 0)
      return Fail("the dataset has no field " + Col.FieldName);
    Cols.push_back(std::move(Col));
  }
  SetColumns(std::move(Cols));
  return true;
}
