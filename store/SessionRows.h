#pragma once
// Rows of the session tables and the one writer of each table.
//
// A row carries the columns one write gives: a column left empty keeps what
// the stored row holds (in a new row, the column's default). SetColumns sets
// the given columns of the table's current row, which the caller has put in
// edit or insert mode, and leaves positioning and posting to the caller. The
// values are moved into the table, so a row is written once.
//
// The section log's rows are the model's TSectionLogRow, written by the
// store's section log (store/SessionLogs.cpp).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/db/DbTable.h"

// The columns each row can carry: X(type, column).
#define KORVANE_COMPETITORS_COLUMNS(X)                                                                             \
  X(std::string, SessionCode)                                                                                      \
  X(std::string, Number)                                                                                           \
  X(int64_t, TransponderID)                                                                                        \
  X(std::string, ShortName) X(int64_t, StartPosition) X(std::string, Class) X(int64_t, ClassNr)                    \
      X(std::string, HomeTown) X(std::string, Nation) X(std::string, Sponsor) X(std::string, Chassis)              \
          X(std::string, Engine) X(std::string, Tires) X(int64_t, Points) X(int64_t, PrevBestTime)                 \
              X(std::string, FullName) X(std::string, FirstName) X(std::string, LastName) X(std::string, TeamName) \
                  X(std::string, AbreviatedName) X(int64_t, QualifyingPosition)                            \
                      X(double, FuelEconomy_G) X(double, FuelEconomy_Y)

#define KORVANE_SESSION_COLUMNS(X)                                                                                   \
  X(std::string, SessionCode)                                                                                        \
  X(std::string, Number)                                                                                             \
  X(int64_t, TransponderID)                                                                                          \
  X(std::string, Class) X(int64_t, Rank) X(int64_t, ClassRank) X(int64_t, Laps) X(int64_t, ElapsedTime)              \
      X(int64_t, TOD) X(int64_t, LapTime) X(std::string, LapStatus) X(int64_t, FastTime) X(int64_t, FastLap)         \
          X(int64_t, TimeBLeader) X(int64_t, LapsBLeader) X(int64_t, TimeBPrec) X(int64_t, LapsBPrec)                \
              X(int64_t, OverallRank) X(int64_t, OverallBestTime) X(std::string, Status) X(std::string, TrackStatus) \
                  X(int64_t, PitStops) X(int64_t, LastPitLap) X(int64_t, StartPosition) X(int64_t, LapsLed)          \
                      X(int64_t, LeaderLap) X(double, TimeStamp) X(double, TrackTemp) X(double, AmbTemp)         \
                          X(double, Humidity) X(double, Pressure) X(double, WindSpeed) X(std::string, WindDirection)

// A session log row: the Session columns and the car's place on the road.
#define KORVANE_SESSION_LOG_COLUMNS(X) \
  KORVANE_SESSION_COLUMNS(X)           \
  X(std::string, Driver)               \
  X(int64_t, GapOnTrack) X(std::string, PriorCar) X(int64_t, MinimumGap) X(int64_t, ClassLeaderLap)

#define KORVANE_SESSION_INFO_COLUMNS(X)                                                                              \
  X(std::string, SessionCode)                                                                                        \
  X(std::string, EventName)                                                                                          \
  X(std::string, EventShortName)                                                                                     \
  X(std::string, RunName) X(std::string, Series) X(std::string, RunType) X(int64_t, RunNr) X(int64_t, StartDate)     \
      X(int64_t, StartTime) X(double, StartDateTime) X(int64_t, QLaps) X(int64_t, PitLaps) X(std::string, TrackName) \
          X(std::string, Venue) X(double, TrackLength) X(int64_t, Sections)

#define KORVANE_SECTION_INFO_COLUMNS(X) \
  X(std::string, SessionCode)           \
  X(int64_t, ID) X(std::string, Name) X(int64_t, Length) X(std::string, Start) X(std::string, End)

#define KORVANE_LINE_CROSSING_COLUMNS(X)                                                          \
  X(std::string, SessionCode)                                                                     \
  X(std::string, Number)                                                                          \
  X(int64_t, TransponderID)                                                                       \
  X(std::string, TimeLine) X(int64_t, ElapsedTime) X(int64_t, TOD) X(std::string, TrackStatus)    \
      X(std::string, CrossingStatus) X(std::string, Driver) X(int64_t, Lap) X(int64_t, LeaderLap) \
          X(int64_t, GapOnTrack) X(std::string, PriorCar) X(double, TimeStamp) X(std::string, Source) \
              X(int64_t, TimeToLine)

#define KORVANE_STINT_COLUMNS(X)                                                                                      \
  X(std::string, SessionCode)                                                                                         \
  X(std::string, Number)                                                                                              \
  X(std::string, Class)                                                                                               \
  X(int64_t, TransponderID) X(std::string, DriverName) X(int64_t, StartTime) X(int64_t, EndTime) X(int64_t, StartLap) \
      X(int64_t, EndLap) X(std::string, Status) X(double, StartTOD) X(double, EndTOD) X(int64_t, StartRank)           \
          X(int64_t, EndRank)

#define KORVANE_FLAG_TIMES_COLUMNS(X)                                                                                \
  X(std::string, SessionCode)                                                                                        \
  X(std::string, TrackStatus)                                                                                        \
  X(double, TOD) X(double, ElapsedTime) X(std::string, Leader) X(int64_t, LeaderLap) X(int64_t, GreenTime)           \
      X(int64_t, GreenLaps) X(int64_t, YellowTime) X(int64_t, YellowLaps) X(int64_t, RedTime) X(int64_t, NumYellows) \
          X(int64_t, LeadChanges) X(double, AverageSpeed) X(double, Duration) X(std::string, Comment)

#define KORVANE_ROW_FIELD(type, column) std::optional<type> column;

struct TCompetitorsRow {
  KORVANE_COMPETITORS_COLUMNS(KORVANE_ROW_FIELD)
};
struct TSessionRow {
  KORVANE_SESSION_COLUMNS(KORVANE_ROW_FIELD)
};
struct TSessionLogRow {
  KORVANE_SESSION_LOG_COLUMNS(KORVANE_ROW_FIELD)
};
// StartDate and Venue are left out where the table lacks them (session files
// of older versions).
struct TSessionInfoRow {
  KORVANE_SESSION_INFO_COLUMNS(KORVANE_ROW_FIELD)
};
struct TSectionInfoRow {
  KORVANE_SECTION_INFO_COLUMNS(KORVANE_ROW_FIELD)
};
struct TLineCrossingRow {
  KORVANE_LINE_CROSSING_COLUMNS(KORVANE_ROW_FIELD)
};
struct TStintRow {
  KORVANE_STINT_COLUMNS(KORVANE_ROW_FIELD)
  bool ClearEnd = false;  // empties EndTime, EndLap, EndTOD and EndRank (a stint running again)
};
struct TFlagTimesRow {
  KORVANE_FLAG_TIMES_COLUMNS(KORVANE_ROW_FIELD)
};

#undef KORVANE_ROW_FIELD

void SetColumns(DbTable& table, TCompetitorsRow&& row);
void SetColumns(DbTable& table, TSessionRow&& row);
void SetColumns(DbTable& table, TSessionLogRow&& row);
void SetColumns(DbTable& table, TSessionInfoRow&& row);
void SetColumns(DbTable& table, TSectionInfoRow&& row);
void SetColumns(DbTable& table, TLineCrossingRow&& row);
void SetColumns(DbTable& table, TStintRow&& row);
void SetColumns(DbTable& table, TFlagTimesRow&& row);
