// The session status grid's values: the to-go cell of races and other
// sessions, the flag picture and the flag time cells, and the write-back
// that keeps what another thread changed.
#include "app/core/SessionStatus.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace StatusColors;

namespace {

// Feeds hand-built sessions to UpdateSessionStatus, which both returns the grid's cell values and
// flags and writes derived figures back into the session it is given. The tests therefore check
// the result and the changed session side by side. The third argument is the lap count that the
// session's laps are compared with to report a change. The remaining tests cover the write-back
// into a live session and the cell colours and titles. This helper builds a 50-lap race with the
// same flag letter in both status fields.
TSessionInfo Race(const std::string& Flag) {
  TSessionInfo S;
  S.RunType = "R";
  S.TrackStatus = Flag;
  S.SessionState = Flag;
  S.TimeFactor = 1;
  S.SessionLaps = 50;
  return S;
}

class SessionStatusTest : public ::testing::Test {
 protected:
  // The numeric locale is process-wide and decides the decimal separator in C number formatting;
  // fixing it keeps the expected texts independent of the machine's settings.
  void SetUp() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(SessionStatusTest, RaceToGoCell) {
  struct Case {
    const char* Name;
    const char* Flag;
    // -1 stands for no leader, which differs from a leader with 0 laps.
    int32_t LeaderLaps;
    const char* Cell;
    // Scheduled laps less the leader's: 50 - 48 = 2. With 55 laps the difference would be -5 and
    // is held at 0. Under white it is 1 whatever the leader's count.
    int32_t LapsToGo;
    // The value expected after the call; every case starts at 50. A white flag with the leader on
    // 52 means one more lap, so the total grows to 52 + 1 = 53.
    int32_t SessionLaps;
  } Cases[] = {
      {"green, leader on 48 of 50", "G", 48, "2 / 50", 2, 50},
      {"white flag, leader on 49", "W", 49, "*1 / 50*", 1, 50},
      {"white flag, leader on 52 stretches the race", "W", 52, "*1 / 53*", 1, 53},
      {"checkered on 50", "C", 50, "*0 / 50*", 0, 50},
      {"checkered letter K", "K", 50, "*0 / 50*", 0, 50},
      {"no leader: all scheduled laps to go", "G", -1, "50 / 50", 50, 50},
      {"leader past the scheduled laps: never below 0", "G", 55, "0 / 50", 0, 50},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The call changes the session's lap fields, so each case needs a new one.
    TSessionInfo S = Race(C.Flag);
    TStatusInputs In;
    In.LeaderLaps = C.LeaderLaps;
    const TStatusResult R = UpdateSessionStatus(S, In, 0);
    EXPECT_EQ(R.Values[2], C.Cell);
    EXPECT_EQ(S.LapsToGo, C.LapsToGo);
    EXPECT_EQ(S.SessionLaps, C.SessionLaps);
  }
}

TEST_F(SessionStatusTest, NonRaceShowsTimeToGoCutAtTheSeparator) {
  TSessionInfo S;
  S.RunType = "P";
  // The fraction is cut, not rounded: 34.567 seconds shows as 34, where rounding would give 35.
  S.TimeToGo = "0:12:34.567";
  S.RaceTime = "1:02:03.250";
  const TStatusResult R = UpdateSessionStatus(S, TStatusInputs{}, 0);
  EXPECT_EQ(R.Values[2], "0:12:34");
  EXPECT_EQ(R.Values[1], "1:02:03");
  // A race whose to-go title asks for time shows time too.
  TSessionInfo Q = Race("G");
  Q.TimeToGo = "0:05:00.000";
  TStatusInputs In;
  // The title without spaces is the form that ToggledToGoTitle returns; here it overrides the lap
  // count a race would otherwise show.
  In.ToGoTitle = "TimeToGo";
  EXPECT_EQ(UpdateSessionStatus(Q, In, 0).Values[2], "0:05:00");
}

TEST_F(SessionStatusTest, TimedRaceOutOfTimeSwitchesToTimeDistance) {
  TSessionInfo S = Race("G");
  S.LapsToGo = 3;
  // No time is left although 3 laps remain, and that makes the timed race ask for the
  // time-distance check.
  S.TimeToGoSeconds = 0;
  TStatusInputs In;
  In.TimedRace = true;
  In.LeaderLaps = 40;
  const TStatusResult R = UpdateSessionStatus(S, In, 50);
  EXPECT_TRUE(R.CheckTimeDistanceRace);
  EXPECT_TRUE(R.KeepToGoCell);
  // The to-go cell is marked as not set, in step with KeepToGoCell, so its entry in Values is no
  // new text to show.
  EXPECT_FALSE(R.Set[2]);
}

TEST_F(SessionStatusTest, SessionLapsChangeIsReported) {
  TSessionInfo S = Race("W");
  TStatusInputs In;
  In.LeaderLaps = 49;
  // Under white the total is the leader's laps plus one: 49 + 1 = 50 equals the 50 passed in. With
  // the leader on 50 it becomes 51, which is reported as a change.
  EXPECT_FALSE(UpdateSessionStatus(S, In, 50).SessionLapsChanged);
  In.LeaderLaps = 50;
  EXPECT_TRUE(UpdateSessionStatus(S, In, 50).SessionLapsChanged);
}

TEST_F(SessionStatusTest, FlagPicture) {
  struct Case {
    const char* Name;
    const char* Flag;
    const char* Series;
    char16_t Pits;
    // "In Progress" leaves the flag's own text in place; "Finished" replaces the text but not the
    // flag's colour.
    const char* Status;
    bool Replay;
    const char* Text;
    uint32_t Colour;
  } Cases[] = {
      {"green", "G", "", 0, "In Progress", false, "GREEN", clLime},
      {"cold", "C", "", 0, "In Progress", false, "COLD", clBlue},
      {"any other letter", "SC", "", 0, "In Progress", false, "SC", clWhite},
      {"unflagged", "U", "", 0, "In Progress", false, "UNFLAGGED", clAqua},
      {"checkered", "K", "", 0, "In Progress", false, "CHECKERED", clBlack},
      {"indy yellow, pits closed", "Y", "INDY", u'C', "In Progress", false, "Pits CLOSED", clYellow},
      {"indy yellow, unknown pit letter", "Y", "INDY", u'X', "In Progress", false, "YELLOW", clYellow},
      {"status text replaces the flag", "G", "", 0, "Finished", false, "Finished", clLime},
      {"replay mark in front", "G", "", 0, "Finished", true, "[REPLAY] Finished", clLime},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The letter C gives the cold picture here, while the to-go cell above treats it as the
    // checkered flag.
    TSessionInfo S = Race(C.Flag);
    S.Series = C.Series;
    S.PitLaneOpen = C.Pits;
    TStatusInputs In;
    In.LiveStatusText = C.Status;
    In.ReplayPositioned = C.Replay;
    const TStatusResult R = UpdateSessionStatus(S, In, 0);
    EXPECT_TRUE(R.FlagShown);
    EXPECT_EQ(R.FlagText, C.Text);
    EXPECT_EQ(R.FlagColor, C.Colour);
  }
  EXPECT_EQ(FlagTextColor(clBlue), clWhite);
  EXPECT_EQ(FlagTextColor(clWhite), clBlack);
  EXPECT_EQ(FlagTextColor(clYellow), clBlack);
  // Without a flag letter there is no picture to show, so FlagShown stays false.
  TSessionInfo Empty = Race("");
  EXPECT_FALSE(UpdateSessionStatus(Empty, TStatusInputs{}, 0).FlagShown);
}

TEST_F(SessionStatusTest, RedCellByTheSessionClockUnderYellow) {
  TSessionInfo S;
  S.RunType = "P";
  S.TrackStatus = "Y";
  S.StartDateTime = 46000.5;
  // Date-times count in days, so seconds are divided by 86400. 4200 seconds make the session time
  // 1:10:00.
  S.CurrentDateTime = S.StartDateTime + 4200.0 / 86400.0;
  S.GreenTime = 3000;
  S.YellowTime = 900;
  S.RedTime = 0;
  S.FlagStart = 3600;
  // The yellow has been running for 3660 - 3600 = 60 seconds, which are added to the 900 already
  // stored. That gives the 960 in the red time: 4200 - 960 - 3000 = 240 seconds, or 4:00.
  S.ElapsedSeconds = 3660;
  TStatusInputs In;
  In.SessionTime = true;
  In.FeedActive = true;  // the feed's elapsed value stays
  const TStatusResult R = UpdateSessionStatus(S, In, 0);
  EXPECT_EQ(R.Values[5], "4:00");  // 4200 - 960 - 3000 seconds
  EXPECT_EQ(R.Values[3], "50:00");
  EXPECT_EQ(R.Values[1], "1:10:00");  // the session time
}

TEST_F(SessionStatusTest, OvalQualifyingHidesTheFlagTimes) {
  TSessionInfo S;
  S.RunType = "Q";
  S.TrackStatus = "G";
  TStatusInputs In;
  In.OvalTrack = true;
  const TStatusResult R = UpdateSessionStatus(S, In, 0);
  // Cells 3 to 5 are the green, yellow and red times; all three get the placeholder.
  for (int C = 3; C <= 5; ++C) EXPECT_EQ(R.Values[static_cast<size_t>(C)], "--.---");
}

TEST_F(SessionStatusTest, SessionClockWithoutFeed) {
  TSessionInfo S;
  S.RunType = "P";
  S.StartDateTime = 46000.5;
  S.CurrentDateTime = S.StartDateTime + 90.5 / 86400.0;
  S.SessionDuration = 600;
  S.Decimals = 3;
  UpdateSessionStatus(S, TStatusInputs{}, 0);
  // A double near 46000 days resolves only to about 0.6 microseconds, so the elapsed seconds
  // cannot be compared exactly. Time to go is 600 - 90.5 = 509.5 seconds, shown as 8:29.500.
  EXPECT_NEAR(S.ElapsedSeconds, 90.5, 1e-6);
  EXPECT_NEAR(S.TimeToGoSeconds, 509.5, 1e-6);
  EXPECT_EQ(S.RaceTime, "1:30.500");
  EXPECT_EQ(S.TimeToGo, "8:29.500");
  // With the feed active the feed's values stay.
  TSessionInfo F = S;
  // The copied start and current times still lie 90.5 seconds apart, so a recalculation would
  // overwrite this 12.
  F.ElapsedSeconds = 12;
  TStatusInputs In;
  In.FeedActive = true;
  UpdateSessionStatus(F, In, 0);
  EXPECT_EQ(F.ElapsedSeconds, 12);
}

TEST_F(SessionStatusTest, WriteBackKeepsTheOtherFields) {
  TSessionInfo Live = Race("G");
  // The view is a snapshot taken before the live session changes, so it still holds the green flag
  // and no new leader.
  TSessionInfo View = Live;
  View.LapsToGo = 7;
  View.SessionLaps = 60;
  View.RaceTime = "1:00";
  View.SessionState = "G";
  // Meanwhile the input thread changed the flag and the leader.
  Live.TrackStatus = "Y";
  Live.Leader = "12";
  // Only the derived clock and lap fields may be copied; assigning the whole view would undo the
  // flag and leader set above.
  WriteBackSessionClock(Live, View);
  EXPECT_EQ(Live.LapsToGo, 7);
  EXPECT_EQ(Live.SessionLaps, 60);
  EXPECT_EQ(Live.RaceTime, "1:00");
  EXPECT_EQ(Live.TrackStatus, "Y");
  EXPECT_EQ(Live.Leader, "12");
}

TEST_F(SessionStatusTest, CellColoursAndTitles) {
  // In the to-go column the text picks the colour: starred laps are blue, "N/A" red and plain laps
  // silver. Columns 3 to 5 have fixed colours, even for an empty text.
  EXPECT_EQ(StatusCellColors(2, "*12 / 110*").Background, clBlue);
  EXPECT_EQ(StatusCellColors(2, "*12 / 110*").Text, clWhite);
  EXPECT_EQ(StatusCellColors(2, "N/A").Background, clRed);
  EXPECT_EQ(StatusCellColors(2, "3 / 50").Background, clSilver);
  EXPECT_EQ(StatusCellColors(3, "").Background, clLime);
  EXPECT_EQ(StatusCellColors(4, "").Background, clYellow);
  EXPECT_EQ(StatusCellColors(5, "").Text, clWhite);
  EXPECT_EQ(LapsToGoTitles("R").ToGo, "Laps To Go");
  EXPECT_EQ(LapsToGoTitles("R").Columns[6], "Laps");
  EXPECT_EQ(LapsToGoTitles("P").ToGo, "Time To Go");
  EXPECT_EQ(LapsToGoTitles("P").Columns.size(), 14u);
  // Two clicks on the to-go cell of a race: time, then laps again.
  std::string T = ToggledToGoTitle("R", "Laps To Go");
  EXPECT_EQ(T, "TimeToGo");
  EXPECT_EQ(ToggledToGoTitle("R", T), "LapsToGo");
  EXPECT_EQ(ToggledToGoTitle("Q", "LapsToGo"), "TimeToGo");
  // The session-time switch renames column 1, the same index that holds the session time in
  // Values.
  EXPECT_EQ(StatusTitles(true)[1], "Session");
}

}  // namespace
