/*
 * Keeps workbooks, sheets and cells in memory behind the IWorkbook and ISheet interfaces, logs the
 * calls made and throws failures on request. The objects handed out hold no data of their own:
 * they keep a reference to the owner with a path, and for sheets an id, and look their target up
 * at each call. A workbook closed meanwhile is thus noticed at the next use. Calls through the
 * interfaces pass Enter, which logs them and then throws a failure set by FailNext or FailAlways.
 * Files must be made known by AddFile before they can be opened, and the owner must outlive the
 * objects.
 */
#include "platform/sheet/FakeSpreadsheet.h"

#include <algorithm>
#include <cstdio>

#include "common/CellNames.h"

namespace {

std::string FileNameOf(const std::string& Path) {
  const auto Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string CellRef(int32_t Row, int32_t Column) { return ExcelColumnName(Column) + std::to_string(Row); }

std::string RangeRef(const TCellRange& R) { return CellRef(R.Top, R.Left) + ":" + CellRef(R.Bottom, R.Right); }

}  // namespace

// Reading a cell that was never written gives one shared empty cell and adds nothing to the map,
// unlike the private Cell helper of the sheet object, which creates the entry.
const TFakeSpreadsheet::TCell& TFakeSpreadsheet::TFakeSheet::At(int32_t Row, int32_t Column) const {
  static const TCell Empty;
  const auto It = Cells.find({Row, Column});
  return It == Cells.end() ? Empty : It->second;
}

// Refers to its sheet by id, because a pointer could dangle when AddLastSheet grows the vector and
// a name changes with Rename.
class TFakeSheetObject : public ISheet {
 public:
  TFakeSheetObject(TFakeSpreadsheet& Owner, std::string Path, int32_t Id)
      : FOwner(Owner), FPath(std::move(Path)), FId(Id) {}

  std::string Name() override { return Live("Name").Name; }
  // Live logs the call before the name is assigned, so the log shows the old name first: "Rename
  // Old!New".
  void Rename(const std::string& Name) override { Live("Rename", Name).Name = Name; }
  void Select() override {
    auto& S = Live("Select");
    auto& B = FOwner.Book(FPath);
    // ActiveSheet counts from 1, so the sheet at index 2 sets it to 3.
    for (size_t I = 0; I < B.Sheets.size(); ++I)
      if (B.Sheets[I].Id == S.Id) B.ActiveSheet = int32_t(I) + 1;
  }
  void SetInteger(int32_t Row, int32_t Column, int64_t Value) override {
    // Ref runs while the arguments are built, so an invalid position throws before the call is
    // logged. Kind decides which value field counts; the other fields may keep older values.
    auto& C = Cell(Live("SetInteger", Ref(Row, Column) + " " + std::to_string(Value)), Row, Column);
    C.Kind = TFakeSpreadsheet::TKind::Integer;
    C.Integer = Value;
  }
  void SetReal(int32_t Row, int32_t Column, double Value) override {
    // The log entry carries the position but not the value.
    auto& C = Cell(Live("SetReal", Ref(Row, Column)), Row, Column);
    C.Kind = TFakeSpreadsheet::TKind::Real;
    C.Real = Value;
  }
  void SetText(int32_t Row, int32_t Column, const std::string& Value) override {
    auto& C = Cell(Live("SetText", Ref(Row, Column) + " " + Value), Row, Column);
    C.Kind = TFakeSpreadsheet::TKind::Text;
    C.Text = Value;
  }
  void SetFormula(int32_t Row, int32_t Column, const std::string& Formula) override {
    auto& C = Cell(Live("SetFormula", Ref(Row, Column) + " " + Formula), Row, Column);
    C.Kind = TFakeSpreadsheet::TKind::Formula;
    // A formula shares the Text field with plain text; only Kind tells them apart.
    C.Text = Formula;
  }
  std::string ShownText(int32_t Row, int32_t Column) override {
    // Formulas are not calculated: the text shown for one is the formula itself.
    const auto& C = Live("ShownText", Ref(Row, Column)).At(Row, Column);
    switch (C.Kind) {
      case TFakeSpreadsheet::TKind::Integer: return std::to_string(C.Integer);
      case TFakeSpreadsheet::TKind::Real: {
        char Buffer[64];
        // Up to 15 significant digits without trailing zeros: 2.0 shows as "2" and 0.1 as "0.1".
        std::snprintf(Buffer, sizeof Buffer, "%.15g", C.Real);
        return Buffer;
      }
      case TFakeSpreadsheet::TKind::Text:
      case TFakeSpreadsheet::TKind::Formula: return C.Text;
      case TFakeSpreadsheet::TKind::Empty: break;
    }
    return {};
  }
  void Clear(const TCellRange& R) override {
    auto& S = Live("Clear", RangeRef(R));
    // Removes whole cells, with their fill and font colours, both edges of the range included.
    // Column widths, bold rows and row font colours are kept outside the cells and stay.
    std::erase_if(S.Cells, [&R](const auto& E) {
      return E.first.first >= R.Top && E.first.first <= R.Bottom && E.first.second >= R.Left && E.first.second <= R.Right;
    });
  }
  void SetColumnWidths(const TCellRange& R, double Width) override {
    auto& S = Live("SetColumnWidths", RangeRef(R));
    // Widths belong to whole columns, so the rows of the range matter only for the log.
    for (int32_t C = R.Left; C <= R.Right; ++C) S.ColumnWidths[C] = Width;
  }
  void Fill(const TCellRange& R, uint32_t Color) override {
    auto& S = Live("Fill", RangeRef(R));
    // Indexing the map creates the cells that are missing, so a filled range has entries even
    // where nothing was written.
    for (int32_t Row = R.Top; Row <= R.Bottom; ++Row)
      for (int32_t C = R.Left; C <= R.Right; ++C) S.Cells[{Row, C}].Fill = Color;
  }
  void SetFontColor(const TCellRange& R, uint32_t Color, bool WholeRows) override {
    auto& S = Live("SetFontColor", RangeRef(R) + (WholeRows ? " rows" : ""));
    for (int32_t Row = R.Top; Row <= R.Bottom; ++Row) {
      // The row's colour is kept besides the cells' own, since the loop below reaches only the
      // columns of the range.
      if (WholeRows) S.RowFontColors[Row] = Color;
      for (int32_t C = R.Left; C <= R.Right; ++C) S.Cells[{Row, C}].FontColor = Color;
    }
  }
  void SetBoldRows(const TCellRange& R) override {
    auto& S = Live("SetBoldRows", RangeRef(R));
    // Bold applies to whole rows, and each row is listed once however often it is set.
    for (int32_t Row = R.Top; Row <= R.Bottom; ++Row)
      if (std::find(S.BoldRows.begin(), S.BoldRows.end(), Row) == S.BoldRows.end()) S.BoldRows.push_back(Row);
  }
  void SetBlock(int32_t Row, int32_t Column, const std::vector<std::vector<TSheetValue>>& Rows) override {
    size_t Width = 0;
    // Rows may differ in length; the log gives the longest. Rows of 2 and 3 values are logged as
    // "2x3".
    for (const auto& R : Rows) Width = std::max(Width, R.size());
    auto& S = Live("SetBlock", Ref(Row, Column) + " " + std::to_string(Rows.size()) + "x" + std::to_string(Width));
    for (size_t I = 0; I < Rows.size(); ++I)
      for (size_t J = 0; J < Rows[I].size(); ++J) {
        const TSheetValue& V = Rows[I][J];
        // An empty value leaves the cell as it was; it does not clear it.
        if (std::holds_alternative<std::monostate>(V)) continue;
        // Writes straight to the sheet, so the block stays one log entry. From row 5, column 2,
        // the value at I = 1, J = 2 lands in row 6, column 4.
        auto& C = Cell(S, Row + int32_t(I), Column + int32_t(J));
        if (const auto* N = std::get_if<int64_t>(&V)) {
          C.Kind = TFakeSpreadsheet::TKind::Integer;
          C.Integer = *N;
        } else if (const auto* D = std::get_if<double>(&V)) {
          C.Kind = TFakeSpreadsheet::TKind::Real;
          C.Real = *D;
        } else {
          C.Kind = TFakeSpreadsheet::TKind::Text;
          // std::get throws for any type not handled above, so a new alternative in TSheetValue
          // needs a branch of its own.
          C.Text = std::get<std::string>(V);
        }
      }
  }
  void SetFormulaColumn(int32_t Row, int32_t Column, const std::vector<std::string>& Formulas) override {
    // One log entry covers the column and names the first cell and the number of formulas, even
    // when there are none.
    auto& S = Live("SetFormulaColumn", Ref(Row, Column) + " " + std::to_string(Formulas.size()));
    for (size_t I = 0; I < Formulas.size(); ++I) {
      auto& C = Cell(S, Row + int32_t(I), Column);
      C.Kind = TFakeSpreadsheet::TKind::Formula;
      C.Text = Formulas[I];
    }
  }

 private:
  // Rows and columns count from 1; anything lower is refused.
  std::string Ref(int32_t Row, int32_t Column) {
    if (Row < 1 || Column < 1) throw TSheetError("Invalid cell reference.");
    return CellRef(Row, Column);
  }
  static TFakeSpreadsheet::TCell& Cell(TFakeSpreadsheet::TFakeSheet& S, int32_t Row, int32_t Column) {
    return S.Cells[{Row, Column}];
  }
  // The sheet, after the call's scripted failure and the workbook's and
  // sheet's existence are checked.
  TFakeSpreadsheet::TFakeSheet& Live(const std::string& Call, const std::string& Detail = {}) {
    auto& B = FOwner.Book(FPath);
    for (auto& S : B.Sheets)
      if (S.Id == FId) {
        // A sheet that is gone throws without a log entry, but a call on a closed workbook is
        // logged first. A scripted failure comes before the "closed" error.
        FOwner.Enter(Call, S.Name + (Detail.empty() ? "" : "!" + Detail));
        if (!B.Open) throw TSheetError("The document is closed.");
        return S;
      }
    throw TSheetError("The sheet no longer exists.");
  }

  TFakeSpreadsheet& FOwner;
  std::string FPath;
  int32_t FId;
};

// Holds only the owner and the path, so several objects for one file all see the same workbook and
// its Open flag.
class TFakeBookObject : public IWorkbook {
 public:
  TFakeBookObject(TFakeSpreadsheet& Owner, std::string Path) : FOwner(Owner), FPath(std::move(Path)) {}

  std::string FileName() override {
    // Called only for its log entry and checks; the name itself comes from the path.
    Live("FileName");
    return FileNameOf(FPath);
  }
  int32_t SheetCount() override { return int32_t(Live("SheetCount").Sheets.size()); }
  std::shared_ptr<ISheet> Sheet(int32_t N) override {
    auto& B = Live("Sheet", std::to_string(N));
    // Sheets are numbered from 1, so sheet 1 is at index 0 below.
    if (N < 1 || N > int32_t(B.Sheets.size())) throw TSheetError("There is no sheet " + std::to_string(N) + ".");
    return std::make_shared<TFakeSheetObject>(FOwner, FPath, B.Sheets[size_t(N) - 1].Id);
  }
  std::shared_ptr<ISheet> SheetByName(const std::string& Name) override {
    auto& B = Live("SheetByName", Name);
    for (const auto& S : B.Sheets)
      if (S.Name == Name) return std::make_shared<TFakeSheetObject>(FOwner, FPath, S.Id);
    throw TSheetError("There is no sheet named " + Name + ".");
  }
  std::shared_ptr<ISheet> AddLastSheet(const std::string& Name) override {
    auto& B = Live("AddLastSheet", Name);
    for (const auto& S : B.Sheets)
      if (S.Name == Name) throw TSheetError("A sheet named " + Name + " exists already.");
    TFakeSpreadsheet::TFakeSheet S;
    // The counter belongs to the owner and only goes up, so an id is unique across all workbooks.
    S.Id = FOwner.FNextSheetId++;
    S.Name = Name;
    // The vector may move its sheets here, so references to them taken earlier must not be used
    // afterwards.
    B.Sheets.push_back(S);
    return std::make_shared<TFakeSheetObject>(FOwner, FPath, S.Id);
  }
  void SetAutomaticCalculation(bool On) override {
    Live("SetAutomaticCalculation", On ? "on" : "off").AutomaticCalculation = On;
  }

 private:
  TFakeSpreadsheet::TFakeBook& Live(const std::string& Call, const std::string& Detail = {}) {
    // Logs before looking the workbook up, so a call on an unknown path still appears in Calls,
    // unlike one made through a sheet object.
    FOwner.Enter(Call, FileNameOf(FPath) + (Detail.empty() ? "" : " " + Detail));
    auto& B = FOwner.Book(FPath);
    if (!B.Open) throw TSheetError("The document is closed.");
    return B;
  }

  TFakeSpreadsheet& FOwner;
  std::string FPath;
};

// Only makes the file known; it does not make it active. If a path is added twice, Book finds the
// first one.
void TFakeSpreadsheet::AddFile(const std::string& Path, const std::vector<std::string>& SheetNames) {
  TFakeBook B;
  B.Path = Path;
  for (const auto& N : SheetNames) {
    TFakeSheet S;
    S.Id = FNextSheetId++;
    S.Name = N;
    B.Sheets.push_back(S);
  }
  FBooks.push_back(std::move(B));
}

// Compares the full path exactly and throws when there is no match, so callers need no check for
// null.
TFakeSpreadsheet::TFakeBook& TFakeSpreadsheet::Book(const std::string& Path) {
  for (auto& B : FBooks)
    if (B.Path == Path) return B;
  throw TSheetError("Cannot open " + Path + ".");
}

// Acts as the user would, past Enter: nothing is logged and no scripted failure applies. An
// unknown path throws before FActive changes.
void TFakeSpreadsheet::OpenByUser(const std::string& Path) {
  Book(Path).Open = true;
  FActive = Path;
}

// The path is not checked; ActiveWorkbook passes over one that matches no open workbook.
void TFakeSpreadsheet::SetActive(const std::string& Path) { FActive = Path; }

void TFakeSpreadsheet::CloseByUser(const std::string& Path) {
  Book(Path).Open = false;
  if (FActive == Path) FActive.clear();
  // Forgets the path in both places, so opening the file again does not by itself bring back its
  // earlier role.
  if (FLastFound == Path) FLastFound.clear();
}

// A new setting for the same call replaces the old one. With Times = 2 the next two calls throw
// and the third goes through.
void TFakeSpreadsheet::FailNext(const std::string& Call, bool Lost, int32_t Times) { FFailures[Call] = {Times, Lost}; }

// Enter counts down only positive numbers, so -1 never runs out.
void TFakeSpreadsheet::FailAlways(const std::string& Call, bool Lost) { FFailures[Call] = {-1, Lost}; }

void TFakeSpreadsheet::ClearFailures() { FFailures.clear(); }

void TFakeSpreadsheet::Enter(const std::string& Call, const std::string& Detail) {
  // Logged before the failure is looked up, so refused calls appear in Calls too.
  Calls.push_back(Detail.empty() ? Call : Call + " " + Detail);
  const auto It = FFailures.find(Call);
  if (It == FFailures.end() || It->second.Times == 0) return;
  const bool Lost = It->second.Lost;
  if (It->second.Times > 0) --It->second.Times;
  // A lost connection stays lost until Connect succeeds; a plain refusal leaves it up.
  if (Lost) Connected = false;
  throw TSheetError(Call + " was refused.", Lost);
}

std::shared_ptr<IWorkbook> TFakeSpreadsheet::BookObject(const std::string& Path) {
  return std::make_shared<TFakeBookObject>(*this, Path);
}

void TFakeSpreadsheet::Connect() {
  // A scripted failure throws here, before Connected is set.
  Enter("Connect");
  Connected = true;
}

int32_t TFakeSpreadsheet::WorkbookCount() {
  Enter("WorkbookCount");
  if (!Connected) throw TSheetError("Not connected.", true);
  // Files that are known but not open are not counted.
  return int32_t(std::count_if(FBooks.begin(), FBooks.end(), [](const TFakeBook& B) { return B.Open; }));
}

std::shared_ptr<IWorkbook> TFakeSpreadsheet::FindWorkbook(const std::string& FileName) {
  Enter("FindWorkbook", FileName);
  if (!Connected) throw TSheetError("Not connected.", true);
  // Matches the bare file name among open workbooks. With the same name in two folders, the one
  // added first wins; no match gives null, not an exception.
  for (const auto& B : FBooks)
    if (B.Open && FileNameOf(B.Path) == FileName) {
      FLastFound = B.Path;
      return BookObject(B.Path);
    }
  return nullptr;
}

std::shared_ptr<IWorkbook> TFakeSpreadsheet::Open(const std::string& Path) {
  Enter("Open", Path);
  if (!Connected) throw TSheetError("Not connected.", true);
  // Throws for an unknown path before anything is changed. Opening sets FLastFound but leaves
  // FActive, which stands for the user's choice.
  TFakeBook& B = Book(Path);
  B.Open = true;
  FLastFound = Path;
  return BookObject(Path);
}

bool TFakeSpreadsheet::StoreUnattended() {
  Enter("StoreUnattended");
  if (!Connected) throw TSheetError("Not connected.", true);
  // Nothing is written; the counter only shows how often storing was asked for.
  ++Stores;
  return true;
}

void TFakeSpreadsheet::MakeVisible() {
  Enter("MakeVisible");
  if (!Connected) throw TSheetError("Not connected.", true);
  Visible = true;
}

std::shared_ptr<IWorkbook> TFakeSpreadsheet::ActiveWorkbook() {
  Enter("ActiveWorkbook");
  if (!Connected) throw TSheetError("Not connected.", true);
  // The workbook the user made active comes first, then the one last found or opened. If FActive
  // names a closed file, the second is used; if neither is open, the call throws.
  for (const std::string& P : {FActive, FLastFound})
    if (!P.empty())
      for (const auto& B : FBooks)
        if (B.Path == P && B.Open) return BookObject(P);
  throw TSheetError("No workbook is active.");
}
