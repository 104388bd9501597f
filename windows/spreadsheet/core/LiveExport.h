#pragma once
// The live team-car export's fields without widgets: each field's value for
// one lap worked out from a copy of the team car's laps, the per-lap order
// and the page's options, and the two writes over ISpreadsheet: the title
// cells (LiveTitles) and one lap's row (UpdateLap).
//
//   TLiveCopy Copy = ...;                       // taken under the read guard
//   TLiveOptions Options = ...;                 // the page's boxes and cells
//   TLiveWriteResult R = UpdateLap(Target, Copy, Options, 7);
//   if (R.Written) LastLapUpdated = 7;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sheet/Spreadsheet.h"

// The live fields in the order of their default cells.
enum class TLiveField {
  Lap,
  Driver,
  LapTime,
  TrackStatus,
  ElapsedTime,
  TOD,
  Position,
  Diff,
  GapBehind,
  GapAhead,
  TopSpeed,
  SFStatus,
  LapsDown,
  DiffOnTrack,
  P2P,
  Tire,
  PitLap,
  PitInTime,
  PitOutTime,
};
inline constexpr int kLiveFieldCount = 19;

inline constexpr uint32_t kLiveGreen = 0x00FF00;
inline constexpr uint32_t kLiveYellow = 0x00FFFF;
inline constexpr uint32_t kLiveWhite = 0xFFFFFF;
inline constexpr uint32_t kLiveRed = 0x0000FF;

// One crossing of a timing line on a lap.
struct TLiveCrossing {
  int64_t ElapsedTime = 0;
  std::string Status;
};

// What the fields read of one lap of the team car.
struct TLiveLap {
  int32_t Rank = 0;
  int32_t ClassRank = 0;
  int32_t ClassLeaderLap = 0;
  int64_t LapTime = 0;
  int64_t ElapsedTime = 0;
  int64_t TOD = 0;
  std::string LapStatus;
  std::string TrackStatus;
  std::string Driver;
  std::vector<int64_t> SectionTimes;       // by section index
  std::vector<TLiveCrossing> Crossings;    // by timing line index
};

// One slot of the per-lap order.
struct TLiveSlot {
  bool Empty = true;
  // The car is in the live list and in the team car's class.
  bool ClassCar = false;
  int64_t ElapsedTime = 0;
  // The car's own record of this lap's elapsed time, when it has the lap.
  std::optional<int64_t> OwnLapElapsed;
};

struct TLiveSection {
  double Length = 0;  // miles
  std::string Type;
};

// The copy of the model the fields are worked out from.
struct TLiveCopy {
  std::string Number;  // empty: no team car
  std::string FirstName;
  std::string LastName;
  std::vector<TLiveLap> Laps;                      // by lap number
  std::vector<std::vector<TLiveSlot>> Order;       // per lap, slot p = position p
  std::vector<TLiveSection> Sections;              // the track's sections by index
  int32_t PitInIndex = -1;   // the pit-in line's index when it names a timing line, else -1
  int32_t PitOutIndex = -1;  // the same for the pit-out line
  double TimeFactor = 1;
  int32_t Decimals = 3;
  bool Metric = false;
  std::string TimeOfDay;
  uint32_t TitleColor = 0xC0C0C0;
};

// One field's controls as the page holds them.
struct TLiveFieldSetting {
  bool On = false;
  int32_t SheetEntry = -1;  // position in the sheet box; -1: none selected
  std::string Cell;
  // The sheet box's text: a workbook loaded again by the cycle (whose list
  // the box may not show yet) gives SheetEntry anew by it ("": kept).
  std::string Sheet;
};

struct TLiveOptions {
  TLiveFieldSetting Fields[kLiveFieldCount];
  bool Title = true;
  bool ColorCells = true;
  bool ByClass = true;
  bool Initials = false;
  bool LapTimeMinutes = true;
  bool ElapsedTimeMinutes = true;
  char DecimalSeparator = '.';
  TLiveFieldSetting& operator[](TLiveField F) { return Fields[static_cast<int>(F)]; }
  const TLiveFieldSetting& operator[](TLiveField F) const { return Fields[static_cast<int>(F)]; }
};

// The page's defaults: every field with its default box and cell, no sheet
// selected.
TLiveOptions DefaultLiveOptions();

// A value for one cell: nothing, an integer, a real or a text, its fill,
// and whether it sets the status caption.
struct TLiveValue {
  TSheetValue Value;  // monostate: nothing is written
  std::optional<uint32_t> Fill;
  bool Status = false;
};

// The title of a field ("" for the two without behaviour).
std::string LiveTitle(TLiveField Field, const TLiveOptions& Options);
// The value of a field for lap N (the copy holds lap N with a lap time).
// Gap Ahead gives its value for lap N; UpdateLap also refills lap N - 1.
TLiveValue LiveValue(TLiveField Field, const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N);
// Gap Ahead's value for lap M.
TLiveValue LiveGapAhead(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t M);
// The driver text of a lap.
std::string LiveDriverText(const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N);

// Where the writes go: the live workbook and the live Load button.
struct TLiveTarget {
  std::shared_ptr<IWorkbook> Workbook;
  // Runs the live workbook's load and gives the attached workbook (or null).
  std::function<std::shared_ptr<IWorkbook>()> Reload;
};

struct TLiveWriteResult {
  // Every enabled field was handled (UpdateLap: the lap counts as written).
  bool Written = false;
  // Nothing to do (no team car, no such lap, no title wanted).
  bool Skipped = false;
  // A call was refused: the text to show ("" when none).
  std::string Refusal;
  // A value rule asked for the status caption.
  bool Status = false;
};

// Writes the title cell of every enabled field.
TLiveWriteResult LiveTitles(TLiveTarget& Target, const TLiveCopy& Copy, const TLiveOptions& Options);
// Writes lap N of the team car into every enabled field.
TLiveWriteResult UpdateLap(TLiveTarget& Target, const TLiveCopy& Copy, const TLiveOptions& Options, int32_t N);

// The status caption: "Update took 0.012 @ 14:03:22".
std::string LiveStatusCaption(double Seconds, const std::string& TimeOfDay);
