#include "store/SessionRows.h"

#include <utility>

namespace {

template <typename T>
void SetGiven(DbTable& table, const std::string& column, std::optional<T>& value) {
  if (value) table.Set(column, DbValue(std::move(*value)));
}

}  // namespace

// Each column's name is built once, on the first write.
#define KORVANE_SET_COLUMN(type, column)    \
  {                                         \
    static const std::string name(#column); \
    SetGiven(table, name, row.column);      \
  }

void SetColumns(DbTable& table, TCompetitorsRow&& row) { KORVANE_COMPETITORS_COLUMNS(KORVANE_SET_COLUMN) }
void SetColumns(DbTable& table, TSessionRow&& row) { KORVANE_SESSION_COLUMNS(KORVANE_SET_COLUMN) }
void SetColumns(DbTable& table, TSessionLogRow&& row) { KORVANE_SESSION_LOG_COLUMNS(KORVANE_SET_COLUMN) }
void SetColumns(DbTable& table, TSectionInfoRow&& row) { KORVANE_SECTION_INFO_COLUMNS(KORVANE_SET_COLUMN) }
void SetColumns(DbTable& table, TLineCrossingRow&& row) { KORVANE_LINE_CROSSING_COLUMNS(KORVANE_SET_COLUMN) }
void SetColumns(DbTable& table, TStintRow&& row) {
  KORVANE_STINT_COLUMNS(KORVANE_SET_COLUMN)
  if (row.ClearEnd) {
    static const std::string ends[] = {"EndTime", "EndLap", "EndTOD", "EndRank"};
    for (const std::string& column : ends) table.Set(column, DbValue());
  }
}
void SetColumns(DbTable& table, TFlagTimesRow&& row) { KORVANE_FLAG_TIMES_COLUMNS(KORVANE_SET_COLUMN) }

void SetColumns(DbTable& table, TSessionInfoRow&& row) {
  static const std::string startDate("StartDate"), venue("Venue");
  if (row.StartDate && !table.HasField(startDate)) row.StartDate.reset();
  if (row.Venue && !table.HasField(venue)) row.Venue.reset();
  KORVANE_SESSION_INFO_COLUMNS(KORVANE_SET_COLUMN)
}

#undef KORVANE_SET_COLUMN
