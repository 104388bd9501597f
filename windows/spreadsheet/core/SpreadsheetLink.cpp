/*
 * Holds the rules by which live fields are given cells and a workbook is attached through
 * ISpreadsheet. LoadWorkbookInto runs connect, find or open, make visible and attach in that
 * order, and reports its progress through the callbacks of TLoadView. Only a failure from making
 * visible onwards ends the load without a workbook; earlier ones are reported or passed over. The
 * remaining functions build cell references and message texts and keep no state between calls.
 */
#include "windows/spreadsheet/core/SpreadsheetLink.h"

#include "common/CellNames.h"

const std::vector<TLiveFieldControls>& LiveFieldControls() {
  static const std::vector<TLiveFieldControls> Fields = {
      {"ckLap", "Lap", true, "cbxLapSheet", "edtLapCell", "A1"},
      {"ckDriver", "Driver", true, "cbxDriverSheet", "edtDriverCell", "B1"},
      {"ckLapTime", "Lap Time", true, "cbxLapTimeSheet", "edtLapTimeCell", "C1"},
      {"ckTrackStatus", "Track Status", true, "cbxTrackStatusSheet", "edtTrackStatusCell", "D1"},
      {"ckElapsedTime", "Elapsed Time", true, "cbxElapsedTimeSheet", "edtElapsedTimeCell", "E1"},
      {"ckTOD", "TOD", true, "cbxTODSheet", "edtTODCell", "F1"},
      {"ckPIC", "Position", true, "cbxPICSheet", "edtPICCell", "G1"},
      {"ckDiff", "Diff", true, "cbxDiffSheet", "edtDiffCell", "H1"},
      {"ckGapBehind", "Gap Behind", true, "cbxGAPBehindSheet", "edtGAPBehindCell", "I1"},
      {"ckGapAhead", "Gap Ahead", true, "cbxGAPAheadSheet", "edtGAPAheadCell", "J1"},
      {"ckTopSpeed", "Top Speed", true, "cbxTopSpeedSheet", "edtTopSpeedCell", "K1"},
      {"ckStatus", "S/F Status", true, "cbxStatusSheet", "edtStatusCELL", "L1"},
      {"ckTeamLapsDown", "Laps Down", true, "cbxTeamLapsDownSheet", "edtTeamLapsDownCell", "M1"},
      {"ckTeamDiffOnTrack", "Diff On Track", true, "cbxTeamGapOnTrackSheet", "edtTeamGapOnTrackCell", "N1"},
      {"ckP2P", "P2P", false, "cbxP2PSheet", "edtP2PCell", "O1"},
      {"ckTire", "Tire Type", false, "cbxTireSheet", "edtTireCell", "P1"},
      {"ckPitStatus", "Pit Lap (0/1)", false, "cbxPitStatusSheet", "edtPitStatusCELL", "Q1"},
      {"ckPitInTime", "Pit In Time", false, "cbxPitInTimeSheet", "edtPitInTimeCELL", "R1"},
      {"ckPitOutTime", "Pit Out Time", false, "cbxPitOutTimeSheet", "edtPitOutTimeCELL", "S1"},
  };
  return Fields;
}

// Lays the fields out to the right of the lap cell, all in its row: "C5" gives the driver D5, the
// lap time E5 and so on. P2P and tire are not in the list, so the pit fields follow the gap on
// track directly; from "A1" the pit status gets O1, not its form default Q1.
std::vector<std::pair<std::string, std::string>> AutoPopulateCells(const std::string& LapCell) {
  static const char* const Edits[] = {
      "edtDriverCell",      "edtLapTimeCell",      "edtTrackStatusCell", "edtElapsedTimeCell",
      "edtTODCell",         "edtPICCell",          "edtDiffCell",        "edtGAPBehindCell",
      "edtGAPAheadCell",    "edtTopSpeedCell",     "edtStatusCELL",      "edtTeamLapsDownCell",
      "edtTeamGapOnTrackCell", "edtPitStatusCELL", "edtPitInTimeCELL",   "edtPitOutTimeCELL"};
  const int32_t Row = RowOfCellRef(LapCell);
  const int32_t Column = ColumnLettersToIndex(LapCell);
  std::vector<std::pair<std::string, std::string>> Out;
  int32_t Offset = 1;
  for (const char* E : Edits) Out.emplace_back(E, ExcelColumnName(Column + Offset++) + std::to_string(Row));
  return Out;
}

std::string LinkRefusal(const std::string& Why) {
  return Why.empty() ? std::string(kLinkInteractive) : Why + " " + kLinkInteractive;
}

// A null Sheet means nothing was linked and counts as success. Only TSheetError is turned into
// text; other exceptions reach the caller.
std::string StoreLinkWorkbooks(ISpreadsheet* Sheet) {
  if (!Sheet) return {};
  try {
    Sheet->StoreUnattended();
  } catch (const TSheetError& E) {
    return std::string(kLinkNotStored) + " " + E.what();
  }
  return {};
}

std::string LinkNoAnswerText(int32_t LimitMs, const std::vector<std::string>& Workbooks) {
  std::string Names;
  // Joins the names as "A", "A and B" or "A, B and C".
  for (size_t I = 0; I < Workbooks.size(); ++I)
    Names += (I == 0 ? "" : I + 1 == Workbooks.size() ? " and " : ", ") + Workbooks[I];
  // The limit is rounded up to whole seconds, so 2500 ms reads as 3 s and 1 ms as 1 s, not 0.
  return "LibreOffice Calc did not answer within " + std::to_string((LimitMs + 999) / 1000) +
         " s: what was written into " + Names + " since it was last stored is not stored.";
}

// Splits at the last slash only. A path without one is returned whole, and one ending in a slash
// gives an empty name.
std::string LinkFileName(const std::string& Path) {
  const auto Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

TLoadResult LoadWorkbookInto(ISpreadsheet& Sheet, const std::string& Path, const TLoadView& View) {
  TLoadResult R;
  View.Caption(kLinkTryConnecting);
  // A failure's message: the driver's reason, then the stated ending.
  auto Said = [](const TSheetError& E, const char* Ending) {
    const std::string Why = E.what();
    return Why.empty() ? std::string(Ending) : Why + " " + Ending;
  };
  // A failed connection is shown but does not end the load; the calls below show whether the
  // application can be used after all.
  try {
    Sheet.Connect();
  } catch (const TSheetError& E) {
    View.Caption(kLinkFailedConnection);
    View.Message(Said(E, kLinkNotSupported));
  }
  const std::string Name = LinkFileName(Path);
  std::shared_ptr<IWorkbook> Found;
  // An error while searching counts as not found, which leads to opening the file. Found only
  // settles that choice and the caption: what is attached later is the active workbook.
  try {
    Found = Sheet.FindWorkbook(Name);
  } catch (const TSheetError&) {
  }
  if (Found) {
    View.Caption(Name + " already opened. Connecting to Excel Application.");
  } else {
    View.Caption(Name + " not opened. Opening workbook.");
    try {
      Sheet.Open(Path);
    } catch (const TSheetError&) {
    }
  }
  // The deciding step: a refusal here returns at once with Refused set, so Workbook stays null and
  // Sheets empty.
  try {
    Sheet.MakeVisible();
    View.Caption("Connected to Excel Application, " + Name + ".");
  } catch (const TSheetError& E) {
    View.Message(Said(E, kLinkInteractive));
    R.Refused = true;
    return R;
  }
  try {
    R.Workbook = Sheet.ActiveWorkbook();
    const int32_t Count = R.Workbook->SheetCount();
    // Sheets are numbered from 1, so the loop runs up to and including Count.
    for (int32_t I = 1; I <= Count; ++I) R.Sheets.push_back(R.Workbook->Sheet(I)->Name());
  } catch (const TSheetError& E) {
    // An error halfway through the list would leave some names behind, so workbook and names are
    // cleared together and the result is either complete or empty.
    R.Workbook.reset();
    R.Sheets.clear();
    R.Error = E.what();
  }
  return R;
}
