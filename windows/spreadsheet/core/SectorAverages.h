#pragma once
// The sector averages report of the "Reports" page without widgets: each car
// (or each car's driver) ranked by the average of its N best green-flag
// times in each track section of the checked types, a block of columns per
// section side by side, parted by a narrow black column. The averages are
// gathered and ranked in an in-memory table of the session database's
// connection (the working table, named "T" + process id + "_ExcelExport": a
// name the database takes as an identifier), whose fields are the sections'
// names (a made name for one the database would not take).
//
// Everything that touches the database runs in one call while the caller
// holds the model; the blocks it gives are written afterwards.
//
//   TAverageResult R = SectorAveragesReport(*SessionDatabase, Table, Model, Options, Looks, Start, EngineOf);
//   for (const TSheetOps& Block : R.Blocks) PlaySheetOps(*Sheet, Block);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/spreadsheet/core/ReportSheets.h"

class DbDatabase;
class DbTable;

inline constexpr const char* kAveragesExporting = "Excel Interface - Exporting Average Sector Times Report.";
inline constexpr const char* kAveragesComplete = "Excel Interface - Average Sector Times Report Complete.";
// A car without a time to average: after every real average, never written.
inline constexpr int32_t kNoAverage = 99999999;

// The "Laps to average" edit's N for a car with Times green times: a whole
// number of laps (1 when the text is none), or with "%" that share of Times
// rounded half to even (1 when the share cannot be read).
int32_t AverageLapCount(const std::string& LapsText, size_t Times, char DecimalSeparator);
// The average column's header: "10L S1", or "25% S1" with a "%".
std::string AverageHeader(const std::string& LapsText, const std::string& Section);
// The working table's name for a process id: "T4242_ExcelExport".
std::string AverageTableName(int64_t ProcessId);

struct TAverageOptions {
  TReportOptions Types;  // the section type boxes, "Include Engine", "Include TOD", "Clear Cells"
  std::string LapsText = "10";
  bool ByDriver = false;
};

struct TAverageResult {
  // One list of operations per included section, in track order.
  std::vector<TSheetOps> Blocks;
  // A query or table operation failed after the blocks above.
  bool Failed = false;
};

// The engine of a car by class and number (none: the competitor table has
// no such row).
using TEngineLookup = std::function<std::optional<std::string>(const std::string& Class, const std::string& Number)>;

// Makes the working table (deleting one of the same name left by an earlier
// run), reads the car list and each car's green times per included section
// with bound values, ranks them and gives each section's block. Table is
// the window's working table: made when null, left with it.
TAverageResult SectorAveragesReport(DbDatabase& Database, std::shared_ptr<DbTable>& Table,
                                    const std::string& TableName, const TReportModel& Model,
                                    const TAverageOptions& Options, const TReportLooks& Looks, TStartCell Start,
                                    const TEngineLookup& EngineOf);
