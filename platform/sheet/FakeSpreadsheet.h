#pragma once
// A spreadsheet application in memory, for the rules' tests: workbooks made
// from a list of sheet names, cells that keep their kind (integer, real,
// text, formula), fills, font colours, bold rows and column widths, a log of
// the calls in their order and failures scripted per call.
//
//   TFakeSpreadsheet Calc;
//   Calc.AddFile("/data/laps.ods", {"Laps", "Stints"});
//   Calc.FailNext("SetText");            // the next SetText throws
//   Calc.FailNext("Connect", true);      // ... as a lost connection

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sheet/Spreadsheet.h"

class TFakeSpreadsheet : public ISpreadsheet {
 public:
  enum class TKind { Empty, Integer, Real, Text, Formula };
  struct TCell {
    TKind Kind = TKind::Empty;
    int64_t Integer = 0;
    double Real = 0;
    std::string Text;  // a text's or a formula's text
    uint32_t Fill = 0xFFFFFFFF;       // none
    uint32_t FontColor = 0xFFFFFFFF;  // none
  };
  struct TFakeSheet {
    int32_t Id = 0;
    std::string Name;
    std::map<std::pair<int32_t, int32_t>, TCell> Cells;  // (row, column)
    std::map<int32_t, double> ColumnWidths;              // column: characters
    std::map<int32_t, uint32_t> RowFontColors;
    std::vector<int32_t> BoldRows;
    const TCell& At(int32_t Row, int32_t Column) const;
  };
  struct TFakeBook {
    std::string Path;
    std::vector<TFakeSheet> Sheets;
    bool Open = false;
    bool AutomaticCalculation = true;
    int32_t ActiveSheet = 1;
  };

  // A workbook file that Open can open.
  void AddFile(const std::string& Path, const std::vector<std::string>& SheetNames);
  // The workbook is open in the application (as if the user opened it),
  // and becomes the active one.
  void OpenByUser(const std::string& Path);
  // The user's active workbook ("" : none, the last one found or opened counts).
  void SetActive(const std::string& Path);
  // The user closed the workbook: its objects throw from now on.
  void CloseByUser(const std::string& Path);
  // The next call of that name throws (Lost: as a lost connection); Times
  // calls in a row when more than one.
  void FailNext(const std::string& Call, bool Lost = false, int32_t Times = 1);
  // Every call of that name fails until it is cleared.
  void FailAlways(const std::string& Call, bool Lost = false);
  void ClearFailures();

  TFakeBook& Book(const std::string& Path);
  // The calls in their order: "Connect", "FindWorkbook laps.ods",
  // "SetText Laps!B2 Smith", "SetBlock Laps!A3 1x3" ...
  std::vector<std::string> Calls;
  bool Connected = false;
  bool Visible = false;
  // Stores of its workbooks, as of an application that nobody else saves.
  int32_t Stores = 0;

  void Connect() override;
  int32_t WorkbookCount() override;
  std::shared_ptr<IWorkbook> FindWorkbook(const std::string& FileName) override;
  std::shared_ptr<IWorkbook> Open(const std::string& Path) override;
  void MakeVisible() override;
  bool StoreUnattended() override;
  std::shared_ptr<IWorkbook> ActiveWorkbook() override;

  // Throws when a failure of the call is scripted; logs the call.
  void Enter(const std::string& Call, const std::string& Detail = {});

 private:
  struct TFailure {
    int32_t Times = 0;  // -1: always
    bool Lost = false;
  };
  std::vector<TFakeBook> FBooks;
  std::map<std::string, TFailure> FFailures;
  std::string FActive;
  std::string FLastFound;
  int32_t FNextSheetId = 1;
  friend class TFakeBookObject;
  friend class TFakeSheetObject;
  std::shared_ptr<IWorkbook> BookObject(const std::string& Path);
};
