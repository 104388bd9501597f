/*
 * Writes the filled columns of a row into a table's current record. Each column list is expanded
 * twice, once into the names and once into one SetGiven call per column, so names, column numbers
 * and fields stay in step by position.
 */
#include "store/SessionRows.h"

#include <utility>
#include <vector>

#include "store/TableColumns.h"

namespace {

template <typename T>
void SetGiven(DbTable& table, int column, const std::string& name, std::optional<T>& value) {
  // Only a missing value is skipped; a given 0 or empty text is written.
  if (!value) return;
  if (column >= 0) {
    table.SetAt(column, DbValue(std::move(*value)));
  } else {
    table.Set(name, DbValue(std::move(*value)));  // a column the table lacks: skipped or refused by name
  }
}

}  // namespace

// Each row type's column names are built once, and their column numbers
// looked up once per opening of the table (TTableColumns).
#define KORVANE_COLUMN_NAME(type, column) #column,
// k advances for an empty field too, since SetGiven returns only from itself. With Number left
// out, TransponderID still uses names[2].
#define KORVANE_SET_COLUMN(type, column) \
  SetGiven(table, numbers[k], names[k], row.column); \
  ++k;
// The names are shared by all threads, while each thread keeps its own column lookup.
#define KORVANE_SET_COLUMNS(COLUMNS)                                    \
  static const std::vector<std::string> names = {COLUMNS(KORVANE_COLUMN_NAME)}; \
  thread_local TTableColumns columns;                                   \
  const std::vector<int>& numbers = columns.Of(table, names);           \
  size_t k = 0;                                                         \
  COLUMNS(KORVANE_SET_COLUMN)

void SetColumns(DbTable& table, TCompetitorsRow&& row) { KORVANE_SET_COLUMNS(KORVANE_COMPETITORS_COLUMNS) }
void SetColumns(DbTable& table, TSessionRow&& row) { KORVANE_SET_COLUMNS(KORVANE_SESSION_COLUMNS) }
void SetColumns(DbTable& table, TSessionLogRow&& row) { KORVANE_SET_COLUMNS(KORVANE_SESSION_LOG_COLUMNS) }
void SetColumns(DbTable& table, TSectionInfoRow&& row) { KORVANE_SET_COLUMNS(KORVANE_SECTION_INFO_COLUMNS) }
void SetColumns(DbTable& table, TLineCrossingRow&& row) { KORVANE_SET_COLUMNS(KORVANE_LINE_CROSSING_COLUMNS) }
void SetColumns(DbTable& table, TStintRow&& row) {
  KORVANE_SET_COLUMNS(KORVANE_STINT_COLUMNS)
  if (row.ClearEnd) {
    // Runs after the given columns, so an EndTime carried by the same row is emptied as well.
    static const std::string ends[] = {"EndTime", "EndLap", "EndTOD", "EndRank"};
    for (const std::string& column : ends) table.Set(column, DbValue());
  }
}
void SetColumns(DbTable& table, TFlagTimesRow&& row) { KORVANE_SET_COLUMNS(KORVANE_FLAG_TIMES_COLUMNS) }

void SetColumns(DbTable& table, TSessionInfoRow&& row) {
  static const std::string startDate("StartDate"), venue("Venue");
  // Dropping the value first keeps SetGiven from setting a missing column by name.
  if (row.StartDate && !table.HasField(startDate)) row.StartDate.reset();
  if (row.Venue && !table.HasField(venue)) row.Venue.reset();
  KORVANE_SET_COLUMNS(KORVANE_SESSION_INFO_COLUMNS)
}

#undef KORVANE_SET_COLUMNS
#undef KORVANE_SET_COLUMN
#undef KORVANE_COLUMN_NAME
