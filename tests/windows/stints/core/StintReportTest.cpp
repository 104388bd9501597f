// The stint report's rows from a car's stint records: one per start lap
// (the later of two), a running stint up to the session clock with the
// car's position and lap, the times of day filled in from the session's
// start, the driver's time inside the drive window; the cars of "Include
// All Cars", and the cells' looks.
#include "windows/stints/core/StintReport.h"

#include "StintsFixture.h"

namespace {

constexpr int64_t kReportHour = 3600000;

// The units differ: the session clock is in seconds, while the start time of day is in
// milliseconds since midnight.
TStintReportSession StintReportSessionAt(double Seconds, const char* Flag = "G") {
  TStintReportSession S;
  S.ElapsedSeconds = Seconds;
  S.StartTime = 10 * kReportHour;  // 10:00 in the morning
  S.TrackStatus = Flag;
  return S;
}

// The car must already be among LiveCompetitors, because the position found is used as an index.
// The window is in milliseconds, and 0 asks for none, which the rows report as a TimeInWindow of
// -1.
std::vector<TStintReportRow> StintReportRowsFor(const std::string& Number, const TStintReportSession& S, int64_t Window) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return StintReportRowsOf(LiveCompetitors[static_cast<size_t>(FindCompetitor(Number))], S, static_cast<int32_t>(Window));
}

TEST_F(StintsTest, StintReportRowsFollowTheCarsStints) {
  OpenEmptyDatabase();
  // An end of -1 leaves the stint running. A drives the first and third stints, so the driver
  // alone does not identify a row.
  DriveCar("12", {{"A", 0, kReportHour}, {"B", kReportHour, 2 * kReportHour}, {"A", 2 * kReportHour, -1}});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(FindCompetitor("12"))];
    C.Rank = 3;  // as the standings left it
    C.CurrentLap = 40;
    // 12:30 as milliseconds since midnight. It is the car's last crossing, which the checkered
    // flag case at the end expects as 12.5 / 24 of a day.
    C.TOD = 12 * kReportHour + 1800000;
  }
  // The clock stands at 9000 seconds and the running stint began at 7200, hence its duration of
  // 1800. Rows count in seconds although the stint records hold milliseconds.
  const auto Rows = StintReportRowsFor("12", StintReportSessionAt(2.5 * 3600), 0);
  ASSERT_EQ(Rows.size(), 3u);
  EXPECT_EQ(Rows[0].Driver, "A");
  EXPECT_DOUBLE_EQ(Rows[0].Duration, 3600);
  EXPECT_DOUBLE_EQ(Rows[1].ElapsedIn, 3600);
  EXPECT_DOUBLE_EQ(Rows[1].ElapsedOut, 7200);
  EXPECT_EQ(Rows[1].Laps, Rows[1].LapOut - Rows[1].LapIn + 1);
  // The running stint: to the clock, the car's position and laps so far.
  const TStintReportRow& Running = Rows[2];
  EXPECT_DOUBLE_EQ(Running.ElapsedOut, 0);
  EXPECT_DOUBLE_EQ(Running.Duration, 1800);
  EXPECT_FALSE(Running.TodOut.has_value());
  EXPECT_EQ(Running.OutRank, 3);
  // A closed stint counts both its first and last lap, hence the + 1 further up. The running one
  // is the car's current lap, 40, minus the start lap, with nothing added.
  EXPECT_EQ(Running.Laps, 40 - Running.LapIn);
  EXPECT_DOUBLE_EQ(Running.TimeInWindow, -1);
  // The stint records' times of day; one the record lacks comes from the
  // session's start (10:00) and is written into the record.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(FindCompetitor("12"))];
    for (size_t I = 0; I < Rows.size(); ++I) {
      EXPECT_GT(Rows[I].TodIn, 0);
      EXPECT_DOUBLE_EQ(Rows[I].TodIn, C.Stints[I].StartTOD);
    }
  }
  // Under the checkered flag the running stint ends at the car's last crossing.
  const auto Finished = StintReportRowsFor("12", StintReportSessionAt(2.5 * 3600, "K"), 0);
  // This has to stop the test if the value is missing, since the next line reads the optional's
  // content.
  ASSERT_TRUE(Finished[2].TodOut.has_value());
  EXPECT_NEAR(*Finished[2].TodOut, 12.5 / 24, 1e-9);
}

TEST_F(StintsTest, StintReportTimeInWindowCountsTheDriversTimeInsideIt) {
  OpenEmptyDatabase();
  DriveCar("12", {{"A", 0, kReportHour}, {"B", kReportHour, 2 * kReportHour}, {"A", 2 * kReportHour, -1}});
  struct Case {
    const char* Name;
    int64_t Window;
    double InWindow;  // of the running stint, seconds
  };
  // The clock is at 9000 s, and A drove 0 to 3600 and 7200 to 9000. A three-hour window holds
  // both: 3600 + 1800 = 5400. Two hours begin at 1800 and cut the first stint to 1800, giving
  // 3600. One hour begins at 5400 and leaves 1800 of the running stint, and a quarter of an hour
  // is filled completely with 900. B's hour in between never counts.
  const Case Cases[] = {
      {"the whole earlier stint inside", 3 * kReportHour, 5400},
      {"the earlier stint over the window start", 2 * kReportHour, 3600},
      {"the earlier stint ended before the window", kReportHour, 1800},
      {"at most the window", kReportHour / 4, 900},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto Rows = StintReportRowsFor("12", StintReportSessionAt(2.5 * 3600), C.Window);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Rows[2].TimeInWindow, C.InWindow);
  }
}

TEST_F(StintsTest, StintReportKeepsTheLaterOfTwoStintsOfOneStartLap) {
  OpenEmptyDatabase();
  DriveCar("12", {{"A", 0, kReportHour}, {"B", kReportHour, 2 * kReportHour}});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(FindCompetitor("12"))];
    // The new stint is given the first stint's start lap, so two stints compete for one row and
    // the later driver, B, has to win.
    StartStint(C, "B", 1, -1, C.Stints[0].StartLap);
  }
  const auto Rows = StintReportRowsFor("12", StintReportSessionAt(3 * 3600), 0);
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0].Driver, "B");
}

TEST_F(StintsTest, IncludeAllCarsLeavesOutExtraSafetyAndClasslessCars) {
  DecodeSebringIntoDatabase();
  std::vector<std::string> Expected;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // E5 and SC1 are kept out of the expected list by number. 777 is not, so it drops out there
    // only through an empty class name.
    for (const char* Extra : {"E5", "SC1", "777"}) FindCompetitor(Extra, -1, true);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.ClassName.empty() && C.Number != "E5" && C.Number != "SC1") Expected.push_back(C.Number);
  }
  ASSERT_GT(Expected.size(), 5u);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(StintReportCars(LiveCompetitors, true, "3"), Expected);
  // With the option off, the typed text is split at the commas: the blank before 007 and the empty
  // entry after the last comma go, while the leading zeros stay, because car numbers are text.
  EXPECT_EQ(StintReportCars(LiveCompetitors, false, "3, 007,"), (std::vector<std::string>{"3", "007"}));
  EXPECT_EQ(StintReportCarList(true, "3,7", "3"), "3,7");
  EXPECT_EQ(StintReportCarList(false, "3,7", "3"), "3");
}

TEST(StintReportLooks, CellsShadeMarkAndFormat) {
  TStintReportLookSettings S;
  S.WindowColor = 0x00FFFFFF;
  S.ShadeColor = 0x00E0E0E0;
  S.TeamCars = "12,7";
  S.TeamCarColor = 0x00112233;
  S.HighlightColor = 0x00445566;
  // Window and maximum are in milliseconds, here six and four hours, while the TimeInWindow cells
  // hold seconds. The limit for a cell is therefore 14400.
  S.DriveTimeWindow = 21600000;
  S.DriveTimeMax = 14400000;
  // Both cars are on the TeamCars list and differ only in their number, yet 12 is expected in the
  // team colour and 7 in the highlight colour.
  const TStintReportRowCar Twelve{true, "12", 0x00ABCDEF};
  const TStintReportRowCar Seven{true, "7", 0x00ABCDEF};
  struct Case {
    const char* Name;
    const char* Field;
    TStintReportKind Kind;
    DbValue Value;
    int RecNo;
    TStintReportRowCar Car;
    TColor Background;
    const char* Text;
  };
  // Colours are written 0x00BBGGRR, so 0x000000FF is red and 0x0000FFFF yellow. The order of
  // precedence shows in the rows: a Driver cell takes the class colour even for a team car. The
  // maximum itself is still allowed, and only 14401 turns red. A zero average and a missing time
  // of day give empty text.
  const Case Cases[] = {
      {"odd row", "Laps", TStintReportKind::Integer, DbValue(12), 1, {}, 0x00FFFFFF, "12"},
      {"even row", "Laps", TStintReportKind::Integer, DbValue(12), 2, {}, 0x00E0E0E0, "12"},
      {"team car", "Laps", TStintReportKind::Integer, DbValue(12), 1, Twelve, 0x00112233, "12"},
      {"followed car", "Laps", TStintReportKind::Integer, DbValue(12), 1, Seven, 0x00445566, "12"},
      {"class colour", "Driver", TStintReportKind::Text, DbValue("A"), 1, Twelve, 0x00ABCDEF, "A"},
      {"over the window's maximum", "TimeInWindow", TStintReportKind::Float, DbValue(14401.0), 1, {}, 0x000000FF,
       "14401.000"},
      {"within it", "TimeInWindow", TStintReportKind::Float, DbValue(14400.0), 1, {}, 0x00FFFFFF, "14400.000"},
      {"green", "Driver", TStintReportKind::Text, DbValue("G"), 1, {}, 0x0000FF00, "G"},
      {"yellow", "Driver", TStintReportKind::Text, DbValue("Y"), 1, {}, 0x0000FFFF, "Y"},
      {"a time of day", "TOD_IN", TStintReportKind::DateTime, DbValue(11.5 / 24), 1, {}, 0x00FFFFFF, "11:30:00.000"},
      {"no time of day", "TOD_OUT", TStintReportKind::DateTime, DbValue(), 1, {}, 0x00FFFFFF, ""},
      {"zero", "Average", TStintReportKind::Float, DbValue(0.0), 1, {}, 0x00FFFFFF, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TStintReportLook L = StintReportCellLook(S, C.Field, C.Kind, C.Value, C.RecNo, C.Car);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.Text, C.Text);
  }
  // The background turns black for K, so the text colour has to change to white to stay readable.
  // For P it is the text that becomes red.
  const TStintReportLook K = StintReportCellLook(S, "Driver", TStintReportKind::Text, DbValue("K"), 1, {});
  EXPECT_EQ(K.Background, 0u);
  EXPECT_EQ(K.TextColor, 0x00FFFFFFu);
  EXPECT_EQ(StintReportCellLook(S, "Driver", TStintReportKind::Text, DbValue("P"), 1, {}).TextColor, 0x000000FFu);
  // Switched on last, because the cases above expect plain seconds: 92.5 now reads as one minute
  // and 32.5 seconds.
  S.ShowMinutes = true;
  EXPECT_EQ(StintReportCellLook(S, "Average", TStintReportKind::Float, DbValue(92.5), 1, {}).Text, "1:32.500");
}

}  // namespace
