#pragma once
// The flag times window, "Flag Times": the data grid dbgResults over the
// session database's flag periods ("FlagTimes", in time-of-day order), one
// row a period painted in its flag's colour (windows/live/core/FlagLooks.h),
// on the analysis window frame. The grid reads its own handle of the table,
// opened again at every showing and "Refresh" (each session has a table of
// its own); what the user types into a cell is posted into the table and
// Ctrl+Del deletes a period after the question. The record decoder and the
// supplier client write the same table on the processing thread: every
// read, post and delete holds FeedBufferLock, the question comes before it.
//
//   auto* W = new TfrmFlagTimes(Host.AnalysisHooks());
//   W->LoadSettings("");
//   W->show();

#include <memory>
#include <string>
#include <vector>

#include "windows/frame/AnalysisWindow.h"

class DbTable;
class TDbGrid;
class TDbTableDataset;
struct TCellLook;

// The popup's rows.
const std::vector<TMenuRow>& FlagTimesMenuRows();

class TfrmFlagTimes : public TAnalysisWindow {
 public:
  explicit TfrmFlagTimes(TAnalysisHooks Hooks);
  ~TfrmFlagTimes() override;

  TDbGrid* dbgResults = nullptr;

  // The frame's settings of section "frmFlagTimes" (FileName "": the main
  // settings file), with the grid's layout file "FlagTimes.dbg" beside the
  // file written when the grid has more than 2 columns.
  void LoadSettings(const std::string& FileName);
  void SaveSettings(const std::string& FileName);
  // The frame's settings of an open ini (a template, the settings save).
  void SaveSettingsTo(IniFile& Ini, const std::string& FileName);
  // "Refresh" and the show: the grid bound to the current flag periods.
  void BindGrid();
  // The display cycle's step: while the session the grid was bound in
  // goes on, a new flag period (or a change of the last one) reads the
  // grid's rows again; a new session waits for the next showing or Refresh.
  void FollowRace();
  void ResetColumns();
  void LoadLayout();
  // "Close": hides a floating window only.
  void Close() { mnuCloseClick(); }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void MenuCommand(const std::string& Item);
  void DrawCell(int Col, int Row, TCellLook& Look);
  TAnalysisHooks FHooks;
  std::unique_ptr<DbTable> FTable;
  std::unique_ptr<TDbTableDataset> FDataset;
  std::vector<int> FFieldTypes;  // DbFieldType per dataset field
  int FStatusField = -1;
  // What the flag periods were at the last read of the rows.
  struct TPeriodsSeen {
    std::string SessionCode;
    size_t Count = 0;
    std::string LastStatus;
    int32_t LastElapsed = 0;
    bool operator==(const TPeriodsSeen&) const = default;
  };
  static TPeriodsSeen PeriodsNow();
  TPeriodsSeen FSeen;
  // The session's time factor and decimals, copied with the rows: the paint
  // and the exports read these, never the live session.
  int32_t FTimeFactor = 1;
  int32_t FDecimals = 3;
  void TakeSessionFormat();
};
