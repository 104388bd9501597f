#pragma once
// A running spreadsheet application as the spreadsheet link drives it: its
// open workbooks, their sheets, cells and ranges. Plain C++, so the window's
// headless core writes through it and its tests use TFakeSpreadsheet.
//
// API note
// - Every call may throw TSheetError. Two are expected: FindWorkbook of a
//   workbook that is not open gives null (no throw), SheetByName of a name
//   the workbook lacks throws. Lost() tells a dead application or bridge
//   from a refused call; after a loss, Connect reconnects (starting the
//   application when it has to) and Open reopens the workbook.
// - Rows and columns count from 1 ("A1" is row 1, column 1); sheets count
//   from 1 in workbook order.
// - Colours are Windows colour values 0x00BBGGRR.
// - Texts are UTF-8 and always become text cells (a text "=A1" or "07"
//   stays that text); only SetFormula and FormulaColumn write formulas.
// - A block cell left as TSheetValue{} (no value) keeps what the sheet holds.
//
//   std::shared_ptr<IWorkbook> Book = Sheet.FindWorkbook("laps.ods");
//   if (!Book) Book = Sheet.Open("/home/me/laps.ods");
//   auto Laps = Book->SheetByName("Laps");
//   Laps->SetText(2, 2, "Smith");
//   Laps->SetBlock(3, 1, {{int64_t(1), std::string("Smith"), 83.456}});

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class TSheetError : public std::runtime_error {
 public:
  explicit TSheetError(const std::string& Message, bool Lost = false) : std::runtime_error(Message), FLost(Lost) {}
  // The connection to the application went (process ended, bridge closed,
  // a call that never returned).
  bool Lost() const { return FLost; }

 private:
  bool FLost;
};

// A cell value of a block: none (the cell keeps its content), an integer, a
// real or a text.
using TSheetValue = std::variant<std::monostate, int64_t, double, std::string>;

// A rectangle of cells, both corners included (1-based).
struct TCellRange {
  int32_t Top = 1;
  int32_t Left = 1;
  int32_t Bottom = 1;
  int32_t Right = 1;
  // From two cell references ("A1", "H9"); corners in any order. Throws
  // TSheetError on a reference without a column or a row.
  static TCellRange FromRefs(const std::string& First, const std::string& Last);
  bool operator==(const TCellRange&) const = default;
};

class ISheet {
 public:
  virtual ~ISheet() = default;
  virtual std::string Name() = 0;
  virtual void Rename(const std::string& Name) = 0;
  // Makes it the workbook's active sheet.
  virtual void Select() = 0;
  virtual void SetInteger(int32_t Row, int32_t Column, int64_t Value) = 0;
  virtual void SetReal(int32_t Row, int32_t Column, double Value) = 0;
  virtual void SetText(int32_t Row, int32_t Column, const std::string& Value) = 0;
  virtual void SetFormula(int32_t Row, int32_t Column, const std::string& Formula) = 0;
  // The text the cell shows ("" for an empty cell).
  virtual std::string ShownText(int32_t Row, int32_t Column) = 0;
  // Contents and formats.
  virtual void Clear(const TCellRange& Range) = 0;
  // The columns of the range, Width characters wide.
  virtual void SetColumnWidths(const TCellRange& Range, double Width) = 0;
  virtual void Fill(const TCellRange& Range, uint32_t Color) = 0;
  // The font colour of the range, or of the whole rows it spans.
  virtual void SetFontColor(const TCellRange& Range, uint32_t Color, bool WholeRows) = 0;
  virtual void SetBoldRows(const TCellRange& Range) = 0;
  // Rows of values from the cell at Row, Column on; a row may be shorter
  // than the others.
  virtual void SetBlock(int32_t Row, int32_t Column, const std::vector<std::vector<TSheetValue>>& Rows) = 0;
  // Formulas down one column from Row on.
  virtual void SetFormulaColumn(int32_t Row, int32_t Column, const std::vector<std::string>& Formulas) = 0;
};

class IWorkbook {
 public:
  virtual ~IWorkbook() = default;
  // The file name part of the workbook's path ("laps.ods").
  virtual std::string FileName() = 0;
  virtual int32_t SheetCount() = 0;
  // Sheet N (1-based, workbook order); throws when there is none.
  virtual std::shared_ptr<ISheet> Sheet(int32_t N) = 0;
  // Throws when the workbook has no sheet of that name.
  virtual std::shared_ptr<ISheet> SheetByName(const std::string& Name) = 0;
  // A new sheet after the last one, named Name.
  virtual std::shared_ptr<ISheet> AddLastSheet(const std::string& Name) = 0;
  virtual void SetAutomaticCalculation(bool On) = 0;
};

class ISpreadsheet {
 public:
  virtual ~ISpreadsheet() = default;
  // Reaches the running application, starting it when none listens;
  // harmless when connected.
  virtual void Connect() = 0;
  virtual int32_t WorkbookCount() = 0;
  // The open workbook whose file name is FileName; null when none is open.
  virtual std::shared_ptr<IWorkbook> FindWorkbook(const std::string& FileName) = 0;
  virtual std::shared_ptr<IWorkbook> Open(const std::string& Path) = 0;
  virtual void MakeVisible() = 0;
  // The workbook the user works in, else the one found or opened last;
  // throws when there is none.
  virtual std::shared_ptr<IWorkbook> ActiveWorkbook() = 0;
  // Stores the workbooks the link found, opened or attached, when the
  // application is one this driver started (headless or on the screen),
  // so that an application that ends loses nothing the link wrote. True
  // when it stored (or had nothing to store); an application the user
  // started keeps its workbooks as the user saves them (false, no store).
  // Throws when a store fails, naming a read-only workbook the link wrote
  // into.
  virtual bool StoreUnattended() { return false; }
};
