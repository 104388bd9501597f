// One driver's drive times from the Stints rows of its group: the total, the
// time left in the rolling window (measured now or projected forward), the
// earliest start of a last stint to the flag, the limits, the status rules
// of a running stint; and the grouping of the query's rows into drivers.
#include "windows/stints/core/DriveTimes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int64_t kHour = 3600000;

TStintsRow StintsDriveRow(const char* Driver, std::optional<int64_t> Start, std::optional<int64_t> End,
                          const char* Status, const char* Number = "7") {
  TStintsRow R;
  R.Number = Number;
  if (Driver) R.DriverName = Driver;
  R.StartTime = Start;
  R.EndTime = End;
  if (Status) R.Status = Status;
  return R;
}

// Window 6 h, maximum 4 h, a 24-hour session at 10:00:00.
TDriveTimesWalk StintsEnduranceWalk() {
  TDriveTimesWalk W;
  W.TimeFactor = 1;
  W.ElapsedSeconds = 10 * 3600;
  W.SessionSeconds = 24 * 3600;
  W.DriveTimeWindow = static_cast<int32_t>(6 * kHour);
  W.DriveTimeMax = static_cast<int32_t>(4 * kHour);
  W.Reverse = false;
  W.Project = false;
  return W;
}

TEST(DriveTimesCompute, WindowSumsOfTheWorkedCases) {
  struct Case {
    const char* Name;
    std::vector<TStintsRow> Rows;
    TDriveTimesWalk Walk;
    double Total, InWindow;
    std::optional<double> LastStint;
    const char* Status;
  };
  TDriveTimesWalk NoWindow = StintsEnduranceWalk();
  NoWindow.DriveTimeWindow = 0;
  TDriveTimesWalk NoMax = StintsEnduranceWalk();
  NoMax.DriveTimeMax = 0;
  TDriveTimesWalk Short = StintsEnduranceWalk();
  Short.SessionSeconds = 6 * 3600;
  TDriveTimesWalk Reverse = StintsEnduranceWalk();
  Reverse.Reverse = true;
  TDriveTimesWalk Late = StintsEnduranceWalk();
  Late.ElapsedSeconds = 20 * 3600;
  const std::vector<TStintsRow> Worked = {StintsDriveRow("A", 6 * kHour, 8 * kHour, "COMPLETED"),
                                          StintsDriveRow("A", 9 * kHour, std::nullopt, "RUNNING")};
  const Case Cases[] = {
      {"6-8 and 9-running at 10 h", Worked, StintsEnduranceWalk(), 10800, 3600, 72000, "RUNNING"},
      {"the same, latest first", {Worked[1], Worked[0]}, Reverse, 10800, 3600, 72000, "RUNNING"},
      {"no window length", Worked, NoWindow, 10800, 0, std::nullopt, "RUNNING"},
      {"no window maximum", Worked, NoMax, 10800, 0, std::nullopt, "RUNNING"},
      {"a session no longer than the window", Worked, Short, 10800, 0, std::nullopt, "RUNNING"},
      // 3:00-5:00 straddles the window start 4:00: one hour counts in S,
      // nothing in U; S 1 h + 1 h = 2 h is within 4 h, so M - U = 3 h shows.
      {"a stint over the window start",
       {StintsDriveRow("A", 3 * kHour, 5 * kHour, "COMPLETED"), StintsDriveRow("A", 8 * kHour, 9 * kHour, "COMPLETED")},
       StintsEnduranceWalk(),
       10800,
       10800,
       72000,
       "COMPLETED"},
      // Over the maximum in the window: S 5 h > M, so M - S = -1 h.
      {"over the window maximum",
       {StintsDriveRow("A", 9 * kHour / 2, 19 * kHour / 2, "COMPLETED")},
       StintsEnduranceWalk(),
       18000,
       -3600,
       72000,
       "COMPLETED"},
      // At 20 h the final window (from 18 h) has begun: the running stint
      // since 17 h counts 2 h of it, so the last stint may start at
      // 24 h - (4 h - 2 h) = 22 h.
      {"in the final window",
       {StintsDriveRow("A", 17 * kHour, std::nullopt, "RUNNING")},
       Late,
       10800,
       3600,
       79200,
       "RUNNING"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDriverTimes T = ComputeDriverTimes(C.Rows, C.Walk, 0, 0);
    EXPECT_DOUBLE_EQ(T.TotalTime, C.Total);
    EXPECT_DOUBLE_EQ(T.TimeInWindow, C.InWindow);
    EXPECT_EQ(T.LastStint.has_value(), C.LastStint.has_value());
    if (T.LastStint && C.LastStint) {
      EXPECT_DOUBLE_EQ(*T.LastStint, *C.LastStint);
    }
    EXPECT_EQ(T.Status.value_or(""), C.Status);
  }
}

TEST(DriveTimesCompute, TheLimitsAreWhatIsLeftOfTheDriversTotal) {
  const std::vector<TStintsRow> Rows = {StintsDriveRow("A", 0, 2 * kHour, "COMPLETED")};
  TDriveTimesWalk W = StintsEnduranceWalk();
  W.TimeFactor = 10;  // time units of a tenth of a millisecond
  const std::vector<TStintsRow> Tenths = {StintsDriveRow("A", 0, 20 * kHour, "COMPLETED")};
  const TDriverTimes T = ComputeDriverTimes(Tenths, W, static_cast<int32_t>(30 * kHour), static_cast<int32_t>(10 * kHour));
  EXPECT_DOUBLE_EQ(T.TotalTime, 7200);
  EXPECT_DOUBLE_EQ(T.TimeToMax, 3600);
  EXPECT_DOUBLE_EQ(T.TimeToMin, -3600);
  ASSERT_EQ(T.Stints.size(), 1u);
  EXPECT_DOUBLE_EQ(*T.Stints[0].second, 7200);
  const TDriverTimes U = ComputeDriverTimes(Rows, StintsEnduranceWalk(), 0, static_cast<int32_t>(3 * kHour));
  EXPECT_DOUBLE_EQ(U.TimeToMax, -7200);
  EXPECT_DOUBLE_EQ(U.TimeToMin, 3600);
}

TEST(DriveTimesCompute, ProjectionFreesTheStintsThatLeaveTheWindow) {
  struct Case {
    const char* Name;
    std::vector<TStintsRow> Rows;
    double InWindow;  // what the driver can drive on from now, seconds
  };
  const Case Cases[] = {
      // Out of the car since 8 h with 2 h in the window: 2 h now, and as the
      // window moves on nothing leaves it before 12 h (the 6 h stint start +
      // 6 h): 2 h more driving ends at 12 h, where 6-8 leaves, freeing 2 h.
      {"one stint, then out of the car", {StintsDriveRow("A", 6 * kHour, 8 * kHour, "COMPLETED")}, 14400},
      // Running since 9 h (1 h in the window so far, 3 h left): it may run
      // to 13 h, 4 h in the window ending there.
      {"a running stint", {StintsDriveRow("A", 9 * kHour, std::nullopt, "RUNNING")}, 10800},
      // Nothing driven: the whole maximum.
      {"a stint long gone", {StintsDriveRow("A", 0, kHour, "COMPLETED")}, 14400},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDriveTimesWalk W = StintsEnduranceWalk();
    W.Project = true;
    const TDriverTimes T = ComputeDriverTimes(C.Rows, W, 0, 0);
    EXPECT_DOUBLE_EQ(T.TimeInWindow, C.InWindow);
    EXPECT_GE(T.TimeInWindow, 0);
    EXPECT_LE(T.TimeInWindow, 14400);
  }
}

TEST(DriveTimesCompute, RunningStintsNeedAStartAndNoEnd) {
  struct Case {
    const char* Name;
    bool Reverse;
    std::vector<TStintsRow> Rows;
    double ElapsedSeconds;
    const char* Status;
    double Total;
    bool MissingEnd;
  };
  const Case Cases[] = {
      {"running with an end", false, {StintsDriveRow("A", 0, kHour, "RUNNING")}, 7200, "COMPLETED!", 3600, false},
      {"running with an end, latest first", true, {StintsDriveRow("A", 0, kHour, "RUNNING")}, 7200, "COMPLETED!", 3600,
       false},
      {"running without a start", true, {StintsDriveRow("A", std::nullopt, std::nullopt, "RUNNING")}, 7200,
       "COMPLETED!", 0, false},
      {"the clock past its range", false, {StintsDriveRow("A", 0, std::nullopt, "RUNNING")}, 2147483.647,
       "COMPLETED!", 0, false},
      {"no end and not running", false, {StintsDriveRow("A", kHour, std::nullopt, "COMPLETED")}, 7200, "COMPLETED", 0,
       true},
      {"running", false, {StintsDriveRow("A", kHour, std::nullopt, "RUNNING")}, 7200, "RUNNING", 3600, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDriveTimesWalk W;
    W.Reverse = C.Reverse;
    W.ElapsedSeconds = C.ElapsedSeconds;
    W.SessionSeconds = 86400;
    const TDriverTimes T = ComputeDriverTimes(C.Rows, W, 0, 0);
    EXPECT_EQ(T.Status.value_or(""), C.Status);
    EXPECT_DOUBLE_EQ(T.TotalTime, C.Total);
    EXPECT_EQ(T.MissingEnd, C.MissingEnd);
  }
  // Docked, the missing end is not told.
  TDriveTimesWalk Docked;
  Docked.Floating = false;
  EXPECT_FALSE(ComputeDriverTimes(std::vector<TStintsRow>{StintsDriveRow("A", kHour, std::nullopt, "COMPLETED")},
                                  Docked, 0, 0)
                   .MissingEnd);
}

TEST(DriveTimesCompute, RowsGroupByDriverAndWithByCarByCarToo) {
  const std::vector<TStintsRow> Rows = {
      StintsDriveRow(nullptr, 0, 1, "COMPLETED", "3"), StintsDriveRow("A", 0, 1, "COMPLETED", "3"),
      StintsDriveRow("A", 5, 6, "COMPLETED", "9"),     StintsDriveRow("B", 1, 2, "COMPLETED", "3"),
      StintsDriveRow("B", 3, 4, "COMPLETED", "3"),
  };
  using G = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(DriverGroups(Rows, false), (G{{1, 3}, {3, 5}}));
  EXPECT_EQ(DriverGroups(Rows, true), (G{{1, 2}, {2, 3}, {3, 5}}));
}

}  // namespace
