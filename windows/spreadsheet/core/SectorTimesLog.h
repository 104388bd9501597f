#pragma once
// The sector times log of the "Reports" page without widgets: a sheet per
// track section, named after it, listing every time the session database
// holds for the section, fastest first, with the car, lap, driver, lap
// time, the two speeds, the tow gaps and, on request, the engine.
//
// The window reads one section's rows at a time (ReadSectorLogRows, under
// the model's lock), writes the header (SectorLogHeader) and then one row
// per event-loop turn (SectorLogRowOps), so "Abort" is seen between rows.
//
//   auto Rows = ReadSectorLogRows(*SessionDatabase, "S1");
//   PlaySheetOps(*Sheet, SectorLogHeader(Section, Engine, Looks, Start));
//   PlaySheetOps(*Sheet, SectorLogRowOps(Rows[0], 1, Section, Model, Engine, Looks, Start));

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows/spreadsheet/core/ReportSheets.h"

class DbDatabase;

// ---- Texts --------------------------------------------------------------
inline constexpr const char* kSectorLogExporting = "Excel Interface - Exporting Sector Times Log Report.";
inline constexpr const char* kSectorLogComplete = "Excel Interface - Sector Times Log Report Complete.";
// The export button's caption: the run state.
inline constexpr const char* kSectorLogIdle = "Export";
inline constexpr const char* kSectorLogAbort = "Abort";
// "Excel Interface - Exporting Sector Times Log Report - S1."
std::string SectorLogSectionCaption(const std::string& Section);
// "Excel Interface - Exporting Sector Times Log Report - S1-3/120."
std::string SectorLogRowCaption(const std::string& Section, int32_t Row, int32_t Rows);

// ---- The rows ---------------------------------------------------------------
// One section time as the log lists it; a missing value leaves its cell empty.
struct TSectorLogRow {
  std::string Number;
  std::optional<int64_t> Lap;
  std::string Driver;
  std::optional<int64_t> LapTime;
  std::optional<int64_t> LapTow;  // the lap's smallest gap on the straights
  std::optional<int64_t> SectionTime;
  std::optional<int64_t> Tow;  // the gap on track at the section's end
  std::string Engine;
};
// Every time of the section above 0 on a lap above 0 that has its lap row and
// that lap row its competitor row, fastest first. The section name is a
// bound value. Throws DbError when the query fails.
std::vector<TSectorLogRow> ReadSectorLogRows(DbDatabase& Database, const std::string& Section);

// ---- The sheet ----------------------------------------------------------------
// Miles over a time as miles per hour: 3 decimals, at most 6 significant
// digits, the locale's separator; "" without a length or a time.
std::string SectorLogSpeedText(double Miles, std::optional<int64_t> Time, int32_t TimeFactor, char DecimalSeparator);
// The header row: the ten columns' widths (the engine's set either way), the
// headers ("Engine" only with Engine), the title fill to the last column and
// the whole row's font.
TSheetOps SectorLogHeader(const TReportSection& Section, bool Engine, const TReportLooks& Looks, TStartCell Start);
// Result row P (1-based) into sheet row start row + P: one block of values,
// then the followed-cars fill to the last column.
TSheetOps SectorLogRowOps(const TSectorLogRow& Row, int32_t P, const TReportSection& Section,
                          const TReportModel& Model, bool Engine, const TReportLooks& Looks, TStartCell Start);
