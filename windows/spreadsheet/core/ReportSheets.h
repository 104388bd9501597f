#pragma once
// The report sheets of the spreadsheet link's "Reports" page without widgets:
// each report is worked out from a copy of the model into a list of sheet
// operations (clear, a block of values, a column of formulas, fills, widths,
// the header row's font), and one player sends them to a sheet and stops at
// the first refusal. So a report is tested by its operations on the
// in-memory spreadsheet, and a live Calc gets the same calls.
//
//   TReportModel M = CopyReportModel(Guard.View());
//   TSheetOps Ops = FastLapReport(M, Options, Looks, *ParseStartCell("C4"));
//   if (PlaySheetOps(*Sheet, Ops) < Ops.size()) ShowMessage(kReportRefused);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sheet/Spreadsheet.h"

class TModelView;

// ---- Texts --------------------------------------------------------------
inline constexpr const char* kReportRefused = "Please make sure Excel is not in Interactive Mode.";
inline constexpr const char* kFastLapExporting = "Excel Interface - Exporting Fast Lap Report.";
inline constexpr const char* kFastLapComplete = "Excel Interface - Fast Lap Report complete.";
inline constexpr const char* kTheoreticalExporting = "Excel Interface - Exporting Theoretical Lap Report.";
inline constexpr const char* kTheoreticalComplete = "Excel Interface - Theoretical Lap Report Complete.";
inline constexpr const char* kTowExporting = "Excel Interface - Exporting Tow Report.";
inline constexpr const char* kTowComplete = "Excel Interface - Tow Report Complete.";
inline constexpr const char* kBestSectorsExporting = "Excel Interface - Exporting Best Sectors Report.";
inline constexpr const char* kBestSectorsComplete = "Excel Interface - Best Sectors Report Complete.";
inline constexpr const char* kExportAllDone = "Export Complete. Continue.";
inline constexpr const char* kTrackMapTitle = "Track Map";
inline constexpr const char* kTrackMapPaste =
    "Not yet implemented, please paste clipboard (CTRL+V) into Excel cell then close this requestor.";
inline constexpr const char* kStintExporting = "Excel Interface - Exporting Stint Report.";
inline constexpr const char* kStintComplete = "Excel Interface - Stint LapTimes Report Complete.";
// The fill of the best-lap sectors report's fastest lap and field-best sections.
inline constexpr uint32_t kReportGreen = 65280;

// Kilometres in a mile: speeds in metric units.
inline constexpr double kKmPerMile = 1.609344;

// ---- Sheet operations ------------------------------------------------------
struct TSheetOp {
  enum class TKind {
    Clear,      // contents and formats of Range
    Values,     // Values from Range's top left cell on
    Formulas,   // Formulas down Range's left column from its top on
    Fill,       // Range filled with Color
    FontRows,   // the font of the whole rows of Range in Color
    BoldRows,   // the whole rows of Range bold
    Width,      // the columns of Range Width characters wide
  };
  TKind Kind = TKind::Values;
  TCellRange Range;
  std::vector<std::vector<TSheetValue>> Values;
  std::vector<std::string> Formulas;
  uint32_t Color = 0;
  double Width = 0;
};
using TSheetOps = std::vector<TSheetOp>;

// Sends the operations to the sheet in their order; stops at the first one
// the sheet refuses (that one writes nothing of itself, the ones before it
// stay). The result is the index of the refused operation, or Ops.size()
// when all went through.
size_t PlaySheetOps(ISheet& Sheet, const TSheetOps& Ops, std::string* Why = nullptr);

// ---- The report's start cell ---------------------------------------------
struct TStartCell {
  int32_t Column = 1;  // 1-based
  int32_t Row = 1;
};
// The start cell edit's text: a run of capital letters A to Z, then a whole
// row number above 0 ("C4", "AB12"); anything else (a1, 12, C, C4x) gives
// none, which the report treats as a refused call.
std::optional<TStartCell> ParseStartCell(const std::string& Text);
// The delta formula of a data row: the row's time minus the first data row's.
std::string DeltaFormula(int32_t TimeColumn, int32_t Row, int32_t FirstDataRow);

// ---- What the reports read -------------------------------------------------
// A track section as the sector reports read it.
struct TReportSection {
  std::string Name;
  double Length = 0;  // miles
  std::string Type;   // type letters ("S", "T", "SP" ...)
};
// One section time of a car's optimal lap or best lap.
struct TReportSectionTime {
  bool Has = false;  // the car's record has an entry for the section
  int32_t Time = 0;
  int32_t Rank = 0;
  int32_t Lap = 0;  // the optimal lap's: the lap the time was set on
  int32_t Elapsed = 0;
  int64_t TOD = 0;
};
// One car as the reports read it.
struct TReportCar {
  std::string Number;
  std::string LastName;
  std::string Engine;
  uint32_t CarColor = 0;
  int32_t BestLapRank = 0;
  int32_t BestLapLap = 0;
  int64_t BestLapTime = 0;
  double BestSpeed = 0;
  int32_t BestSectorsRank = 0;
  int64_t BestSectorsTime = 0;
  int32_t NonTowRank = 0;
  int64_t NonTowFastTime = 0;  // 0: no lap without a tow
  // Per track section: the optimal lap's and the best lap's entries.
  std::vector<TReportSectionTime> BestSectors;
  std::vector<TReportSectionTime> BestLapSections;
  // The driver of each lap, by lap number ("" where the feed named none).
  std::vector<std::string> LapDrivers;
  // The lap time of each lap, by lap number (the car's lap list's length).
  std::vector<int64_t> LapTimes;
  std::string FirstName;
  int32_t Laps = 0;  // completed laps
  // The lap of each pit stop, in the order of the stops.
  std::vector<int32_t> PitStopLaps;
};
struct TReportModel {
  std::vector<TReportCar> Cars;  // the live list's order
  int32_t TimeFactor = 1;
  double TrackLength = 0;  // miles
  double TrackDataLength = 0;  // the track definition's length, miles
  bool Metric = false;
  std::vector<TReportSection> Sections;  // the track's sections in list order
  // The running order: the car index of position 1, 2 ... (-1: an empty slot).
  std::vector<int32_t> PositionOrder;
};
// The copy a report works from, taken while the caller holds the model.
TReportModel CopyReportModel(const TModelView& View);

// The "Reports" page's shared option boxes, as a report reads them.
struct TReportOptions {
  bool CarColors = false;   // "Use Car Colors"
  bool ClearCells = false;  // "Clear Cells"
  bool Speed = false;       // "Include Speed"
  bool Engine = false;      // "Include Engine"
  bool TOD = false;         // "Include TOD"
  // The section type boxes: "Physical" S, "Track" T, "Logical" L,
  // "Intermediates" I, "Pit" P.
  bool Sn = false, Tn = false, Ln = false, In = false, Pn = false;
};
// The display settings the reports colour with.
struct TReportLooks {
  uint32_t TitleColor = 0xC0C0C0;
  uint32_t TeamCarColor = 0x0000A5FF;
  uint32_t FollowCarsColor = 0x0000A5FF;
  uint32_t DefaultCarColor = 0;
  std::string FollowCars;  // "12,7,33": the team car first
  int32_t ReportsDigits = 4;    // speed texts show at most 3 of them
  char DecimalSeparator = '.';  // the user's locale's
};
// The fill of a car's data row: its own colour with "Use Car Colors", else
// the team car's or a followed car's colour; none otherwise.
std::optional<uint32_t> ReportRowFill(const TReportCar& Car, bool CarColors, const TReportLooks& Looks);

// ---- Section rules --------------------------------------------------------
// Whether a section's type letters are among the checked type boxes.
bool SectionIncluded(const TReportSection& Section, const TReportOptions& Options);
// A speed-trap section: a length, and type "T", a name that begins with "T"
// or whose first "T" is its last character (an empty name too).
bool IsSpeedSection(const TReportSection& Section);
// The speed text of a section time: miles or kilometres per hour with
// min(ReportsDigits, 3) decimals; none for a time of 0 or less.
std::optional<std::string> SectionSpeedText(const TReportSection& Section, int32_t Time, const TReportModel& Model,
                                            const TReportLooks& Looks);

// ---- The ranking reports -----------------------------------------------------
// Fast lap ranking: by the best lap's rank.
TSheetOps FastLapReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                        TStartCell Start);
// Theoretical ranking: by the optimal lap's rank, with "± FL".
TSheetOps TheoreticalReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                            TStartCell Start);
// Tow ranking: by the rank of the best lap without a tow.
TSheetOps TowReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                    TStartCell Start);

// ---- The sector reports ------------------------------------------------------
// Best sectors: a block per included section, cars by their best time in it,
// each block followed by a black separator column.
TSheetOps BestSectorsReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                            TStartCell Start);
// Best-lap sectors: cars by best lap, with each included section's time of
// that lap, its delta and its place; the fastest lap and the field's best
// sections green.
TSheetOps BestLapSectorsReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                               TStartCell Start);

// Stint lap times: a row per stint of every car in running order, the stint
// cut at each pit stop, its lap times side by side.
TSheetOps StintReport(const TReportModel& Model, const TReportOptions& Options, const TReportLooks& Looks,
                      TStartCell Start);
