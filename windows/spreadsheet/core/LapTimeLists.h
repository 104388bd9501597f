#pragma once
// The per-car lap-time lists without widgets: the rows of the "Lap Times "
// page as plain values, adding cars, the edits of the list, the copy of the
// cars' laps a pass writes from (taken while the caller holds the model's
// lock, with the one model write the pass makes: a lap without its number
// gets its index), the writes of one lap over ISpreadsheet and the rows'
// sections in the settings file.
//
//   TLapListCopy Copy;
//   { std::lock_guard L(FeedBufferLock); Copy = TakeLapListCopy(LiveCompetitors, ModelViewUnderLock(), Rows, Pass); }
//   TLapListResult R = RunLapListPass(Rows, Copy, Book.get(), Format);   // no lock held

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"
#include "platform/sheet/Spreadsheet.h"

class IniFile;
class TModelView;

// One row of the list: the car, its sheet and the cells its laps go to (an
// empty cell text: that value is not written).
struct TLapTimeSettings {
  bool Enabled = false;
  std::string CarNumber;  // the row's check box caption
  std::string Sheet = "Select";
  std::string CarNrCell = "A1";
  std::string LapCell = "B1";
  std::string LapTimeCell = "C1";
  std::string FlagCell = "E1";
  std::string CrossingCell = "D1";
  std::string DriverCell = "F1";
  std::string ElapsedTimeCell = "G1";
  std::string DiffCell = "I1";
  std::string GapCell = "J1";
  std::string RankCell = "H1";
  std::array<std::string, 3> SectionTimes;  // sections "S01", "S02", "S03"
  int32_t LapTimeCol = 0;
  int32_t Lap0Row = 0;
  int32_t FlagCol = 0;
  int32_t LastLapUpdated = 0;
  // The position of the sheet text in the row's sheet box (-1: none); the
  // view sets it before a pass, it is not stored.
  int32_t SheetEntry = -1;
};
using TLapTimeList = std::vector<TLapTimeSettings>;

// Adds a row for the car unless the number is empty or listed already;
// true when a row was added.
bool AddCarToList(TLapTimeList& List, const std::string& CarNumber);
// The cars of the live list, in list order, whose class is ClassName
// exactly (an empty filter: every car).
std::vector<std::string> CarsOfClass(const TModelView& View, const std::string& ClassName, bool AnyClass);
// "Delete Car": the row leaves the list, the rows below move up with their
// settings and last written lap.
void DeleteLapTimeRow(TLapTimeList& List, size_t Row);
// "Apply Sheet to all": every row after the first takes the first's sheet.
void ApplySheetToAll(TLapTimeList& List);

// Which pass of the list runs.
enum class TLapListPass {
  Tick,       // the live timer: cars past their row's last lap, from that lap
  Refresh,    // "Refresh": cars past their row's last lap, from lap 1
  UpdateAll,  // "Update All Laps": every found car from lap 1
  UpdateNew,  // "Update New": every found car from its row's last lap
};

// What a write reads of one lap.
struct TLapListLap {
  int32_t Lap = 0;
  int64_t LapTime = 0;
  int64_t ElapsedTime = 0;
  int32_t Rank = 0;
  std::string TrackStatus;
  std::string LapStatus;
  std::string Driver;
  std::string GapToLeader;
  std::string GapToAhead;
  std::vector<int64_t> SectionTimes;  // by section index
};
// One row's car as the pass writes it: the laps with a time from the first
// lap of the pass on, in increasing index order.
struct TLapListCar {
  bool Due = false;  // the row is written by this pass
  std::vector<TLapListLap> Laps;
};
struct TLapListCopy {
  std::vector<TLapListCar> Cars;  // by row
  double TimeFactor = 1;
  int32_t Decimals = 3;
  std::array<int32_t, 3> SectionIndex{-1, -1, -1};  // of "S01", "S02", "S03"
};

// The copy a pass writes from, for every enabled row whose car is in the
// live list. A lap with a time and without its number (0 or below) gets
// its index in Cars, the live list: the caller holds FeedBufferLock for
// this one write and the copy.
TLapListCopy TakeLapListCopy(ArrayOfCompetitors& Cars, const TModelView& View, const TLapTimeList& List,
                             TLapListPass Pass);

// How the lap time is shown.
struct TLapListFormat {
  bool LapTimeMinutes = true;
  char DecimalSeparator = '.';
};

struct TLapListResult {
  // The caption of the last refused write ("" when none).
  std::string Refusal;
  // Laps written.
  int32_t Written = 0;
  // The application was lost: the workbook wants loading again.
  bool Lost = false;
};

// Writes one lap of one row into its sheet; on success the row's last
// written lap becomes the lap's number. "" or the refused cell's caption
// (the rest of the lap is not written). Cells of the lap on one sheet row
// next to each other go as one block; a refused block refuses the lap with
// the caption of its first cell in writing order.
std::string UpdateLapTimes(TLapTimeSettings& Row, const TLapListLap& Lap, ISheet& Sheet, const TLapListCopy& Copy,
                           const TLapListFormat& Format);
// Runs a pass over the rows of the copy: each due row's laps in order; a
// refused lap ends that row's pass (it is written again next time), a lost
// application ends the whole pass. Nothing without a workbook. Where a
// row's cells all name one sheet row, its laps of consecutive numbers go
// together, each block of neighbouring cells stacked over them; each sheet
// is reached once a pass.
TLapListResult RunLapListPass(TLapTimeList& List, const TLapListCopy& Copy, IWorkbook* Book,
                              const TLapListFormat& Format);

// The rows' sections "Car_" + i; a section past the list is erased so the
// shorter list ends there.
void WriteLapTimeList(IniFile& Ini, const TLapTimeList& List);
// The rows from "Car_0" on to the first missing section; a section whose
// "RegNr" is empty or repeats an earlier car adds no row.
TLapTimeList ReadLapTimeList(const IniFile& Ini);
