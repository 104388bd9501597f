#pragma once
// The time line audit's plain part: the monitors (one chosen timing line
// each), their audit tables in the window's own in-memory database, the
// intake of a line's new crossings into its table, and the texts and looks
// of the grid's cells. The window shows the tables and paints the looks.
//
// A table is known by its label, "TimeLineAudit_" + the line's name; in the
// database it has a generated name, so a line named like any other table
// (or holding blanks or quotes) never reaches SQL and never meets the
// session's tables. Two monitors on one line share its table.
//
//   TLineAuditTables Tables;
//   TLineMonitor M;
//   SelectMonitorLine(M, "T5", Track, Tables);
//   ReadLineCrossings(M, Tables.TableOf("T5"), Crossings, Session, Lookup);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/LapRecords.h"
#include "model/SessionRecords.h"
#include "model/TrackRecords.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbTable.h"
#include "platform/db/DbValue.h"

// A monitor waiting for its line.
inline constexpr const char* kWaitingLine = "Tn";

struct TLineMonitor {
  std::string TimeLine = kWaitingLine;
  // The section whose time the SectionTime column shows.
  std::string Section;
  // Index, in the line's crossing list, of the last crossing read.
  int32_t NextIndex = 0;
  // The crossing at NextIndex and the list's length when last read: a list
  // that grew before it moved it on.
  std::string LastCar;
  int64_t LastElapsed = 0;
  size_t SeenCount = 0;
  // The line ends the cars' laps (the control line, the pit lane's): a
  // crossing there counts in the lap it starts, and the section it ends
  // belongs to the lap before.
  bool StartsLap = false;
};

// Whether a crossing of the line ends a lap.
bool EndsLaps(const TTrackData& Track, const std::string& Line);

// The window's audit tables.
class TLineAuditTables {
 public:
  TLineAuditTables();
  ~TLineAuditTables();
  TLineAuditTables(const TLineAuditTables&) = delete;
  TLineAuditTables& operator=(const TLineAuditTables&) = delete;

  static std::string Label(const std::string& Line) { return "TimeLineAudit_" + Line; }
  bool Exists(const std::string& Line) const { return FTables.count(Line) > 0; }
  // The line's table, open; made empty with the audit fields and the indexes
  // "ElapsedTime" and "Car" when the line has none yet.
  DbTable& TableOf(const std::string& Line);
  // The line's table emptied (when it exists).
  void Empty(const std::string& Line);
  void EmptyAll();
  DbDatabase& Database() { return FDatabase; }

 private:
  DbDatabase FDatabase;
  std::map<std::string, std::unique_ptr<DbTable>> FTables;
  int32_t FMade = 0;
};

// The section a line's SectionTime column follows: the first section of the
// track whose end line is the line and whose name begins with Prefix
// (Current when there is none).
std::string MonitorSection(const TTrackData& Track, const std::string& Line, char Prefix, const std::string& Current);

// The car's time of the section on that lap (from the session's SectionLog),
// none when there is no such row.
using TSectionTimeLookup =
    std::function<std::optional<int64_t>(const std::string& Car, const std::string& Section, int32_t Lap)>;

// The line's crossings from the monitor's NextIndex on into its table: the
// SectionTime column the car's time of the section the crossing ends; a
// crossing of flag "U" adds no row, nor does one whose car and elapsed time
// a row holds already; NextIndex ends on the last crossing read (read again
// next time); crossings put into the list before NextIndex since the last
// pass take NextIndex back to the earliest of them first; a list that no
// longer holds the last crossing read (its times derived again once the
// session's start was known) empties the table and is read again from its
// first crossing. TOD = elapsed + StartTime + TODAdjust of the session;
// Delta the gap to the crossing before it in the list (empty for the
// first). Returns the rows added.
int32_t ReadLineCrossings(TLineMonitor& Monitor, DbTable& Table, const std::vector<TCrossingInfo>& Crossings,
                          const TSessionInfo& Session, const TSectionTimeLookup& SectionTime);

// Where the grid stands before a pass, and where it goes after it: a
// current row within 10 of the end (or none) follows the end.
struct TAuditView {
  bool FollowEnd = true;
  int32_t Row = 0;
};
TAuditView RememberAuditView(int32_t CurrentRow, int32_t RowCount);

// "Team Car Only": the rows of the team car (none when no team car is set).
DbFilter TeamCarFilter(const std::string& TeamNumber);

// A time column's text: milliseconds / 1000 / time factor, compact, 3 decimals.
std::string AuditTimeText(int64_t Ms, int32_t TimeFactor);

// The caption after a row's double click: its car, its elapsed time and the
// time of day without the session's time-of-day adjustment.
std::string AuditSelectionCaption(const std::string& Car, int64_t Elapsed, const TSessionInfo& Session);

// A typed line: trimmed; none for an empty answer or "Tn".
std::optional<std::string> TypedLine(const std::string& Answer);

// The look of one cell.
struct TAuditCellLook {
  bool Draw = false;  // false: nothing is drawn (an empty value, no field)
  std::string Text;
  TColor Background = 0;
  TColor TextColor = 0;
  bool RightAligned = false;  // 2 pixels from the right edge; else centred
};
struct TAuditCellInput {
  std::string Field;
  DbValue Value;
  std::string RowCar;
  std::string SelectedCar;
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  TColor TeamCarColor = 0x0000A5FF;
  int32_t TimeFactor = 1;
};
TAuditCellLook AuditCellLook(const TAuditCellInput& In);

// The monitors' width in a window of that client width.
int32_t MonitorWidth(int32_t ClientWidth, int32_t Monitors);
