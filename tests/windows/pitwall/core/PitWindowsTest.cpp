// The pit windows without a window: the table cells and chart requests of a
// pass over hand-made races, the lap scales, the element and cell looks, and
// the fuel bookkeeping commands on the live cars with scripted boxes.
#include "windows/pitwall/core/PitWindows.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "common/DataFolder.h"
#include "common/TimeText.h"
#include "model/ColorSettings.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPaths.h"
#include "windows/pitwall/core/FuelEconomy.h"

namespace {

// Tests build cars straight into the global live model, run a pass and read back the grid, the
// chart requests or the changed cars. SetUp and TearDown both reset those globals, so a setting
// left by one test does not reach the next.
class PitWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected texts carry a decimal point, which a locale with a decimal comma would change.
    std::setlocale(LC_NUMERIC, "C");
    ResetSessionModel();
    // Car() returns a reference into this vector and some tests hold one while adding further
    // cars. The reserve keeps push_back from reallocating, and so from leaving those references
    // dangling, up to 64 cars.
    LiveCompetitors.reserve(64);
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TestRootFolder() + "/pitwin_" + Info->name();
    // A run that was broken off skips TearDown, so files it left under the same test name are
    // removed before the folder is made anew.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    DataFolder = Dir + "/";
    FuelCapacity = 18.5;
    MinimumPitStopTime = 0;
    TeamCarNumbers.clear();
    TeamCarInfo = TCompetitorInfo();
    ShowMinutes = 0;
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    LiveSession.TrackLength = 2.5;
    LiveSession.SessionLaps = 100;
    LiveSession.Decimals = 3;
    LiveSession.PaceLaps = 2;
    W = std::make_unique<TPitWindows>(Grid, Prompts);
    // The scale leaves 20 of these 620 pixels free, so 600 are shared out among the laps: 200 laps
    // get 3 pixels a lap.
    W->Host.ChartWidth = [] { return 620; };
    W->DrawPitStopTitles();
  }
  void TearDown() override {
    // The windows object goes first, while the grid, the prompts and the model it was working on
    // still exist.
    W.reset();
    ResetSessionModel();
    // The view holds its own copy of the session, so the reset one is copied over as well.
    ViewSession = LiveSession;
    DataFolder.clear();
    TeamCarNumbers.clear();
    TeamCarInfo = TCompetitorInfo();
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }

  // A running car in overall position Slot with Laps green laps, fuel values
  // set and no fuel used.
  TCompetitorInfo& Car(const std::string& Nr, int32_t Laps, int Slot) {
    TCompetitorInfo C;
    C.Number = Nr;
    C.LastName = "Driver" + Nr;
    C.Laps = Laps;
    C.CurrentLap = Laps + 1;
    C.Rank = Slot;
    C.Status = "Active";
    C.ClassIndex = -1;
    C.FuelEconomyGreen = 3.25;
    C.FuelEconomyYellow = 7;
    C.FuelCapacity = 18.5;
    C.CarColor = DefaultCarColor;
    // One entry more than the laps, because lap 0 has its own: 41 laps give 42 entries and the
    // index is the lap number.
    C.LapTimes.resize(static_cast<size_t>(Laps) + 1);
    for (int32_t I = 0; I <= Laps; ++I) {
      C.LapTimes[size_t(I)].Lap = I;
      C.LapTimes[size_t(I)].TrackStatus = "G";
    }
    LiveCompetitors.push_back(C);
    // The index in PositionOrder is the overall position. Slots start at 1, so entry 0 is a
    // filler, and the list grows as far as the slot asked for.
    if (PositionOrder.size() <= size_t(Slot)) PositionOrder.resize(size_t(Slot) + 1);
    PositionOrder[size_t(Slot)].CompetitorIndex = int32_t(LiveCompetitors.size() - 1);
    // The element in the vector is returned, not the local C, so that later changes by the test
    // reach the live car. Clearing LiveCompetitors ends the reference.
    return LiveCompetitors.back();
  }
  // Appends a finished stop of Ms milliseconds and zeroes that lap's counter, the mark of a
  // refuelling stop. Call it in lap order, since LastPitLap takes the lap of the latest call.
  // Elapsed time assumes 90 s a lap: lap 12 with 25500 ms gives 1105500 ms. A lap beyond LapTimes
  // gets its stop but no counter.
  static void Stop(TCompetitorInfo& C, int32_t Lap, int32_t Ms) {
    TSectionTimes S;
    S.Lap = Lap;
    S.SectionTime = Ms;
    S.ElapsedTime = Lap * 90000 + Ms;
    C.PitStopList.push_back(S);
    C.LastPitLap = Lap;
    if (size_t(Lap) < C.LapTimes.size()) C.LapTimes[size_t(Lap)].FuelUsed = 0;
  }
  // Counters as the decoders keep them: 0 at each stop's lap, growing by a
  // green lap's fuel after it.
  static void Count(TCompetitorInfo& C) {
    for (size_t I = 1; I < C.LapTimes.size(); ++I) {
      bool Reset = false;
      for (const TSectionTimes& S : C.PitStopList) Reset |= size_t(S.Lap) == I;
      // 2.5 is the track length and 3.25 the green economy set above, about 0.769 a lap. With a
      // stop at 12, lap 12 holds 0 and lap 13 holds 0.769. The sum builds on the lap before, so
      // the loop must run upwards from lap 1. Flags are not looked at.
      C.LapTimes[I].FuelUsed = Reset ? 0 : C.LapTimes[I - 1].FuelUsed + 2.5 / 3.25;
    }
  }
  // Tests change LiveSession; the copy brings those changes into the view before the table and
  // chart are worked out.
  void Pass() {
    ViewSession = LiveSession;
    W->UpdatePitStops();
  }
  // Column first, then row; row 0 holds the titles.
  std::string Cell(int Col, int Row) const { return Grid.Cell(Col, Row); }

  std::string Dir;
  TOrderTextGrid Grid;
  TScriptedPrompts Prompts;
  std::unique_ptr<TPitWindows> W;
};

// ---- The table -------------------------------------------------------------

TEST_F(PitWindowsTest, StopsFillColumnsNewestFirstAndEmptyTheRest) {
  TCompetitorInfo& C = Car("7", 41, 1);
  Stop(C, 12, 25500);
  Stop(C, 30, 31250);
  Count(C);
  // Stops take two columns each from column 6 on, so two stops fill 6 to 9 and leave 10 and 11
  // over. The titles are drawn again because SetUp drew them for the earlier column count.
  Grid.SetColCount(12);
  W->DrawPitStopTitles();
  // Stands in the first column after the two stops, where a pass has to wipe it.
  Grid.SetCell(10, 1, "old");
  for (const bool Stint : {false, true}) {
    W->SetChecked("mnuIncludeStintlength", Stint);
    Pass();
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(1, 1), "7");
    // The number in brackets is the stint's length: 30 - 12 = 18 for the newer stop, and 12 laps
    // from the start for the first one.
    EXPECT_EQ(Cell(6, 1), Stint ? "30(18)" : "30");
    EXPECT_EQ(Cell(8, 1), Stint ? "12(12)" : "12");
    EXPECT_EQ(Cell(7, 1), "31.250");
    EXPECT_EQ(Cell(9, 1), "25.500");
    EXPECT_EQ(Cell(10, 1), "");
    // The sum of both stops: 31.250 + 25.500.
    EXPECT_EQ(Cell(3, 1), "56.750");
    EXPECT_EQ(Cell(8, 0), "Stop -1");
    EXPECT_EQ(Cell(9, 0), "Pit Time");
  }
}

TEST_F(PitWindowsTest, NumberBeginningWithPOrRankOffItsSlotGivesAnEmptyRow) {
  Car("P1", 10, 1);
  // The car stands in slot 2 of PositionOrder but claims rank 5, so the two disagree.
  Car("8", 10, 2).Rank = 5;
  Car("9", 10, 3);
  // Filled beforehand to show that the pass empties the row and does not merely skip it.
  for (int C = 0; C < 8; ++C) Grid.SetCell(C, 1, "x");
  Pass();
  for (int Row : {1, 2})
    for (int C = 0; C < 8; ++C) EXPECT_EQ(Cell(C, Row), "") << Row << "/" << C;
  // The skipped cars keep their rows: car 9 in slot 3 stays in row 3 and does not move up.
  EXPECT_EQ(Cell(1, 3), "9");
}

TEST_F(PitWindowsTest, PracticeKeepsTheRaceColumnsEmptyButListsAndDrawsStops) {
  LiveSession.RunType = "P";
  TCompetitorInfo& C = Car("7", 20, 1);
  Stop(C, 10, 20000);
  Count(C);
  Pass();
  // Time in the pits, fuel left and the window's end.
  for (int Col : {3, 4, 5}) EXPECT_EQ(Cell(Col, 1), "") << Col;
  EXPECT_EQ(Cell(6, 1), "10(10)");
  // One request for the stint that ended at the stop and one for the stint still running.
  ASSERT_EQ(W->Chart().Requests.size(), 2u);
  // After the car number come the stint's first lap, the window's end, the current lap, whether
  // the stop refuelled, and the stint's laps; -1 stands for an end or current lap that does not
  // apply. The second request starts at lap 10 and carries current lap 21, one more than the 20
  // laps done.
  EXPECT_EQ(W->Chart().Requests[0], (TPitWindowRequest{16, 16, "7", 0, -1, -1, true, 10, "P"}));
  EXPECT_EQ(W->Chart().Requests[1], (TPitWindowRequest{16, 16, "7", 10, -1, 21, false, 10, "P"}));
}

TEST_F(PitWindowsTest, EveryCarFilteredOutChecksShowAllCarsForTheNextPass) {
  Car("7", 10, 1);
  W->SetChecked("mnuShowAllPitWindows", false);
  // The pass that finds no car to show still leaves the row empty and switches the check on; the
  // car appears with the next pass.
  Pass();
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_TRUE(W->Checked("mnuShowAllPitWindows"));
  Pass();
  EXPECT_EQ(Cell(1, 1), "7");
}

TEST_F(PitWindowsTest, RowsLeftFromAnEarlierPassAreCleared) {
  Car("7", 10, 1);
  Car("8", 10, 2);
  Pass();
  EXPECT_EQ(Cell(1, 2), "8");
  // With the show-all check off, Selected decides. Car 7 stays selected because a pass without any
  // car would turn the check on again and bring car 8 back.
  LiveCompetitors[1].Selected = false;
  W->SetChecked("mnuShowAllPitWindows", false);
  LiveCompetitors[0].Selected = true;
  Pass();
  EXPECT_EQ(Cell(1, 1), "7");
  EXPECT_EQ(Cell(1, 2), "");
}

// The window's end follows from the fuel left. 18.5 - 10 = 8.5 gallons at 3.25 over a 2.5 lap last
// 11.05 laps, so 40 + 11 = 51; in litres 8.5 reads 32.2. With 19 used the fuel left is negative,
// and the end is lap 41, the one being driven.
struct TFuelCase {
  const char* Name;
  double Used;  // at lap 40
  bool Metric;
  const char* Fuel;
  int32_t WindowEnd;
};

TEST_F(PitWindowsTest, FuelLeftAndTheCurrentWindowsEnd) {
  const TFuelCase Cases[] = {
      {"imperial", 10, false, "8.5 g", 51},
      {"metric", 10, true, "32.2 L", 51},
      {"more than the tank", 19, false, "-0.5 g", 41},
  };
  W->SetChecked("mnuUseIndividualMaxLaps", false);
  for (const TFuelCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    // The cases share one fixture, so the car and its slot are rebuilt; the single entry left in
    // PositionOrder is the filler for index 0.
    LiveCompetitors.clear();
    PositionOrder.assign(1, TScoreboard());
    TCompetitorInfo& C = Car("7", 40, 1);
    C.LapTimes[40].FuelUsed = K.Used;
    LiveSession.Metric = K.Metric;
    Pass();
    EXPECT_EQ(Cell(4, 1), K.Fuel);
    // Despite its name this field takes the lap at which the window ends, not a number of stops.
    EXPECT_EQ(LiveCompetitors[0].GreenFlagStops, K.WindowEnd);
    EXPECT_EQ(Cell(5, 1), std::to_string(K.WindowEnd) + " (1)");
    ASSERT_FALSE(W->Chart().Requests.empty());
    EXPECT_EQ(W->Chart().Requests[0], (TPitWindowRequest{16, 16, "7", 1, K.WindowEnd, -1, true, 0, ""}));
  }
}

// A car without economy takes "FuelEconomy.ini"'s values at every pass, as a
// fresh getFuelEconomy copy of it has them, and follows each change of the
// file, one of the same size written at once included.
TEST_F(PitWindowsTest, ACarWithoutEconomyFollowsTheFuelFileFromPassToPass) {
  struct TFileCase {
    const char* Name;
    const char* File;  // "" none
    double Green;
  };
  // The order matters: one windows object runs through all the cases, so values kept from the file
  // before would show. Green=0 and Green=4 give files of equal length, so the size alone cannot
  // tell them apart.
  const TFileCase Cases[] = {
      {"no file: the defaults", "", 3.25},
      {"its section gives none", "[Car_7]\r\nGreen=0\r\nCapacity=18.5\r\n", 0},
      {"its section rewritten", "[Car_7]\r\nGreen=4\r\nCapacity=18.5\r\n", 4},
      {"the capacity changed", "[Car_7]\r\nGreen=0\r\nCapacity=20.0\r\n", 0},
      {"the defaults give none", "[FuelEconomy]\r\nGreen=0\r\nCapacity=12\r\n", 0},
      {"removed again", "", 3.25},
  };
  W->SetChecked("mnuUseIndividualMaxLaps", false);
  for (const TFileCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    std::filesystem::remove(Dir + "/FuelEconomy.ini");
    // Binary mode keeps the \r\n as written; text mode on Windows would turn it into \r\r\n. The
    // temporary stream closes at the end of the statement, before the file is read.
    if (*K.File) std::ofstream(Dir + "/FuelEconomy.ini", std::ios::binary) << K.File;
    LiveCompetitors.clear();
    PositionOrder.assign(1, TScoreboard());
    TCompetitorInfo& C = Car("7", 40, 1);
    C.FuelEconomyGreen = 0;
    C.LastPitLap = 20;
    // Laps 25, 30, 35 and 40 are yellow, so both economy values enter the counters since the stop
    // at 20.
    for (int32_t L = 21; L <= 40; ++L) C.LapTimes[size_t(L)].TrackStatus = L % 5 ? "G" : "Y";
    // Taken before the pass changes the live car, so both calculations start from the same
    // figures.
    const TCompetitorInfo Expected = getFuelEconomy(C);
    Pass();
    const TCompetitorInfo& Got = LiveCompetitors[0];
    EXPECT_DOUBLE_EQ(Got.FuelEconomyGreen, K.Green);
    EXPECT_DOUBLE_EQ(Got.FuelEconomyGreen, Expected.FuelEconomyGreen);
    EXPECT_DOUBLE_EQ(Got.FuelEconomyYellow, Expected.FuelEconomyYellow);
    EXPECT_DOUBLE_EQ(Got.FuelCapacity, Expected.FuelCapacity);
    EXPECT_EQ(Got.PitWindowLaps, Expected.PitWindowLaps);
    ASSERT_EQ(Got.LapTimes.size(), Expected.LapTimes.size());
    // Compared exactly, without a tolerance: the pass must arrive at the very same counters as
    // getFuelEconomy.
    for (size_t L = 0; L < Got.LapTimes.size(); ++L)
      EXPECT_EQ(Got.LapTimes[L].FuelUsed, Expected.LapTimes[L].FuelUsed) << "lap " << L;
    // The fuel left, from the counters the file's values gave.
    EXPECT_EQ(Cell(4, 1), K.Green > 0 ? FuelFixedText(Expected.FuelCapacity - Expected.LapTimes[40].FuelUsed, 3, 1) + " g"
                                      : std::string());
  }
}

TEST_F(PitWindowsTest, CheckeredFlagWithStintLengthShowsLapsAndLapsSinceTheStop) {
  TCompetitorInfo& C = Car("7", 87, 1);
  Stop(C, 64, 30000);
  Count(C);
  LiveSession.TrackStatus = "K";
  Pass();
  // The laps done, then the laps since the stop: 87 - 64 = 23.
  EXPECT_EQ(Cell(5, 1), "87 (23)");
}

TEST_F(PitWindowsTest, CarStandingInThePitLaneShowsItsLapsAndSecondsSincePitIn) {
  TCompetitorInfo& C = Car("7", 20, 1);
  Stop(C, 12, 30000);
  // An entry with a lap but no time is the stop still going on.
  TSectionTimes Open;
  Open.Lap = 20;
  C.PitStopList.push_back(Open);
  C.Status = "In Pit";
  C.Live.LastLineElapsed = 1800000;  // its pit-in line crossing
  // The line crossing is in milliseconds and the session clock in seconds: 1842.5 - 1800 = 42.5 s
  // in the lane.
  LiveSession.ElapsedSeconds = 1842.5;
  Pass();
  // The open stop shows its bare lap, without the stint length in brackets.
  EXPECT_EQ(Cell(6, 1), "20");
  EXPECT_EQ(Cell(7, 1), FormatSeconds(42.5, true, 0));
}

TEST_F(PitWindowsTest, ACellNamingAnUnknownCarAddsNone) {
  Car("7", 10, 1);
  Pass();
  Grid.SetCell(1, 1, "99");
  const size_t Before = LiveCompetitors.size();
  // The car number is looked up in three ways here: by a chart element, by painting a cell and by
  // a click. A lookup that inserted missing cars would raise the count.
  W->ElementLook({16, 16, "99", 0, -1, 5, false, 10, "P"});
  PitCellLook(W->CellPaint(), Grid, 1, 1);
  Prompts.Clear();
  W->setActiveCellFuelInCar(1, 1, true);
  EXPECT_EQ(LiveCompetitors.size(), Before);
  EXPECT_TRUE(Prompts.Asked().empty());
}

// ---- Lap scale ---------------------------------------------------------------

struct TScaleCase {
  const char* Name;
  TLapScaleInput In;
  // First and last lap drawn; u is the width of one lap in pixels.
  int32_t F, L;
  double u;
  int32_t Step;  // background's
};

TEST(PitWindowsLapScale, FirstAndLastLapPixelsAndLabelStep) {
  TLapScaleInput Race;
  Race.Race = true;
  Race.SessionLaps = 200;
  Race.ChartWidth = 620;
  TLapScaleInput Zoom = Race;
  Zoom.Zoom = true;
  Zoom.LapsPerTank = 24;
  Zoom.TeamLaps = 100;
  Zoom.LeaderLap = 101;
  Zoom.LapsToGo = 99;
  TLapScaleInput Practice;
  Practice.LeaderLap = 5;
  Practice.ChartWidth = 620;
  // The label step is the first that gives a 20 pixel label room. At 3 pixels a lap, 5 laps make
  // 15 and are too narrow, 10 make 30. The zoom spans 148 - 64 = 84 laps at 7.14 pixels, so 5 laps
  // make 35.7. Practice with the leader on lap 5 still spans 20 laps, 30 pixels each.
  const TScaleCase Cases[] = {
      {"200 laps", Race, 0, 200, 3.0, 10},
      {"zoom", Zoom, 64, 148, 600.0 / 84, 5},
      {"practice", Practice, 0, 20, 30.0, 1},
  };
  for (const TScaleCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    const TLapScale E = ElementLapScale(K.In);
    EXPECT_EQ(E.F, K.F);
    EXPECT_EQ(E.L, K.L);
    EXPECT_DOUBLE_EQ(E.u, K.u);
    const TLapScale B = BackgroundLapScale(K.In, 20);
    EXPECT_EQ(B.F, K.F);
    EXPECT_EQ(B.L, K.L);
    EXPECT_EQ(B.Step, K.Step);
  }
  // 10 laps of 3 pixels plus a left margin of 5.
  EXPECT_EQ(LapX(ElementLapScale(Race), 10), 35);
}

TEST(PitWindowsLapScale, BackgroundAndElementsDifferOnTheFirstLapAndShortSpans) {
  TLapScaleInput In;
  In.Race = true;
  In.SessionLaps = 100;
  In.TeamLaps = 40;
  In.DrawAllPitStops = false;
  In.ChartWidth = 620;
  // With the same input the elements still count from lap 0 while the background starts at 35,
  // shortly before the team's 40 laps.
  EXPECT_EQ(ElementLapScale(In).F, 0);
  EXPECT_EQ(BackgroundLapScale(In, 20).F, 35);
  // Scheduled laps reached: the leader's laps and the laps to go decide.
  In.SessionLaps = 30;
  In.LeaderLap = 30;
  In.HasLeader = true;
  In.LeaderLaps = 30;
  // 30 laps done and 5 to go put the last lap at 35, past the 30 scheduled.
  In.LapsToGo = 5;
  EXPECT_EQ(ElementLapScale(In).L, 35);
  // Zoomed near the end: both spans open to 20 laps.
  In.Zoom = true;
  In.LapsPerTank = 24;
  In.TeamLaps = 100;
  In.LeaderLap = 101;
  // A negative number of laps to go pulls the last lap back to 70, before the team's own 100. The
  // first lap then moves to 50 to keep the span at 20.
  In.LapsToGo = -30;
  const TLapScale E = ElementLapScale(In), B = BackgroundLapScale(In, 20);
  EXPECT_EQ(E.L, 70);
  EXPECT_EQ(E.F, 50);
  EXPECT_EQ(B.F, 50);
  EXPECT_EQ(B.Step, 1);
  EXPECT_EQ(BackgroundLapScale(In, 40).Step, 5);  // "000" wider than one lap of 30 pixels
}

// ---- Element looks -----------------------------------------------------------

TEST_F(PitWindowsTest, DriverChangesAlternateHatchesAndShades) {
  // The look follows the driver's place in Drivers: the first is solid and lighter, the second
  // diagonal and darker, the third cross-hatched in the plain car colour.
  TCompetitorInfo& C = Car("7", 30, 1);
  C.CarColor = 0x00336699;
  for (const char* D : {"Ann", "Ben", "Cy"}) {
    TTeamDriver T;
    T.DisplayName = D;
    C.Drivers.push_back(T);
  }
  // The lap of a stop already names the new driver: lap 10 is Ben's, yet the stint from 0 to 10
  // must be drawn as Ann's.
  for (int I = 0; I <= 30; ++I) C.LapTimes[size_t(I)].Driver = I < 10 ? "Ann" : I < 20 ? "Ben" : "Cy";
  Stop(C, 10, 30000);
  Stop(C, 20, 30000);
  Count(C);
  W->SetChecked("mnuDrawDriver", true);
  Pass();
  const auto& Looks = W->Chart().Looks;
  ASSERT_GE(Looks.size(), 3u);
  EXPECT_EQ(Looks[0].Hatch, TPitHatch::Solid);
  EXPECT_EQ(Looks[0].StintBrush, LightenColor(0x00336699, 25));
  EXPECT_EQ(Looks[1].Hatch, TPitHatch::FDiagonal);
  EXPECT_EQ(Looks[1].StintBrush, DarkenColor(0x00336699, 25));
  const TPitElementLook Third = W->ElementLook({16, 16, "7", 20, -1, -1, true, 10, "P"});
  EXPECT_EQ(Third.Hatch, TPitHatch::DiagCross);
  EXPECT_EQ(Third.StintBrush, 0x00336699u);
  // Looking up drivers while drawing must not add to the car's list.
  EXPECT_EQ(LiveCompetitors[0].Drivers.size(), 3u);
}

TEST_F(PitWindowsTest, CurrentLapCircleColourFollowsTheStatus) {
  struct TCase {
    const char* Status;
    // The lowest byte of a colour is red and the highest blue, so 0x0000FF is red and 0x008000
    // green.
    TColor Brush, Font;
  } Cases[] = {{"", 0xC0C0C0, 0x000000},
               {"In Pit", 0x0000FF, 0xFFFFFF},
               {"Active", 0x008000, 0xFFFFFF},
               {"Retired", 0x000000, 0xFFFFFF}};
  Car("7", 10, 1);
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Status);
    LiveCompetitors[0].Status = K.Status;
    Pass();
    // The current lap, 11 here, is what asks for the marker circle.
    const TPitElementLook L = W->ElementLook({16, 16, "7", 0, -1, 11, false, 10, "P"});
    EXPECT_TRUE(L.Marker);
    EXPECT_EQ(L.MarkerBrush, K.Brush);
    EXPECT_EQ(L.MarkerFont, K.Font);
    EXPECT_TRUE(L.MarkerText);
  }
}

TEST_F(PitWindowsTest, StopCircleTextIsTheNumberOrThePitLapAndRedWhenRefuelled) {
  Car("7", 30, 1);
  Pass();
  // The look comes from the request alone; the car itself has no stop. The stint starts at lap 10
  // and lasts 12 laps, so the circle sits at lap 22.
  TPitElementLook L = W->ElementLook({16, 16, "7", 10, -1, -1, true, 12, "P"});
  EXPECT_TRUE(L.StopCircle);
  EXPECT_EQ(L.StopText, "7");
  EXPECT_EQ(L.StopFont, 0x0000FFu);
  EXPECT_EQ(L.StopX, LapX(W->Chart().Scale, 22));
  // The check takes effect on the next look, without another pass.
  W->SetChecked("mnuDrawPitLap", true);
  L = W->ElementLook({16, 16, "7", 10, -1, -1, false, 12, "P"});
  EXPECT_EQ(L.StopText, "22");
  EXPECT_EQ(L.StopFont, 0xFFFFFFu);
  // An element at X 0 is not drawn at all.
  EXPECT_FALSE(W->ElementLook({0, 16, "7", 10, -1, -1, false, 12, "P"}).Drawn);
}

TEST_F(PitWindowsTest, WindowBrushMarksTheTeamAndHighlightedCars) {
  Car("7", 10, 1);
  Car("8", 10, 2);
  Car("9", 10, 3);
  TeamCarNumbers = "7,8";
  // Both numbers are listed, but car 7 is the team's current car and takes the team colour; 8 is
  // merely highlighted, and 9, not listed, gets the form's colour.
  TeamCarInfo.Number = "7";
  W->Host.TeamCarColor = [] { return TColor(0x111111); };
  W->Host.HighlightColor = [] { return TColor(0x222222); };
  W->Host.FormColor = [] { return TColor(0x333333); };
  Pass();
  EXPECT_EQ(W->ElementLook({16, 16, "7", 1, 30, -1, true, 0, ""}).WinBrush, 0x111111u);
  EXPECT_EQ(W->ElementLook({16, 16, "8", 1, 30, -1, true, 0, ""}).WinBrush, 0x222222u);
  EXPECT_EQ(W->ElementLook({16, 16, "9", 1, 30, -1, true, 0, ""}).WinBrush, 0x333333u);
}

// ---- Cell looks -----------------------------------------------------------------

TEST_F(PitWindowsTest, NumberCellWithMarkerLettersFindsItsCar) {
  TCompetitorInfo& C = Car("12", 10, 1);
  C.CarColor = 0x00112233;
  C.PenColor = 0x00FFFFFF;
  Pass();
  Grid.SetCell(1, 1, "K12C");
  // The marker letters around the digits are dropped before the car is looked up.
  EXPECT_EQ(PitCellCarNumber("K12C"), "12");
  const TPitCellLook L = PitCellLook(W->CellPaint(), Grid, 1, 1);
  EXPECT_EQ(L.Background, 0x00112233u);
  EXPECT_EQ(L.TextColor, ContrastColor(0x00112233, 0x00FFFFFF));
  EXPECT_EQ(PitCellLook(W->CellPaint(), Grid, 0, 0).Background, Title);
}

TEST_F(PitWindowsTest, TeamCarRowGrowsAndHighlightedRowIsHighlighted) {
  Car("7", 10, 1);
  Car("8", 10, 2);
  // TeamCarInfo is left blank here, and the first number listed still gets the team's look, the
  // second the highlight.
  TeamCarNumbers = "7,8";
  GrowFont = 2;
  BoldFont = 1;
  W->Host.TeamCarColor = [] { return TColor(0x111111); };
  W->Host.HighlightColor = [] { return TColor(0x222222); };
  Pass();
  const TPitCellLook Team = PitCellLook(W->CellPaint(), Grid, 4, 1);
  EXPECT_EQ(Team.Background, 0x111111u);
  EXPECT_EQ(Team.FontGrow, 2);
  EXPECT_TRUE(Team.Bold);
  EXPECT_EQ(PitCellLook(W->CellPaint(), Grid, 4, 2).Background, 0x222222u);
  // Both are globals, so they are put back by hand for the tests that follow.
  GrowFont = 0;
  BoldFont = 0;
}

// ---- Commands ---------------------------------------------------------------------

TEST_F(PitWindowsTest, MinimumPitStopTimeRemovesTheResetsOfShortStops) {
  struct TCase {
    const char* Name;
    int32_t LastStop;  // ms of the stop at lap 45
    bool Continues;
  } Cases[] = {{"short stop", 8000, true}, {"long stop", 30000, false}};
  for (const TCase& K : Cases) {
    SCOPED_TRACE(K.Name);
    LiveCompetitors.clear();
    PositionOrder.assign(1, TScoreboard());
    TCompetitorInfo& C = Car("7", 50, 1);
    Stop(C, 20, 30000);
    Stop(C, 45, K.LastStop);
    // Resets the counter at both stops however short they were; taking back the one at the short
    // stop is left to the command.
    Count(C);
    // Answers are queued before the command that asks. The entry is in seconds and stored in
    // milliseconds: 10 becomes 10000.
    Prompts.Expect(TPromptAnswer::Input("10"));
    W->SetMinimumPitStopTime(true);
    EXPECT_EQ(MinimumPitStopTime, 10000);
    const TCompetitorInfo& A = LiveCompetitors[0];
    EXPECT_EQ(A.LapTimes[20].FuelUsed, 0);
    if (K.Continues) {
      // Without the reset at 45 the count runs on from lap 20: 25 laps make 19.23, and 30 laps at
      // lap 50 make 23.08.
      EXPECT_NEAR(A.LapTimes[45].FuelUsed, 25 * 2.5 / 3.25, 1e-9);
      EXPECT_NEAR(A.LapTimes[50].FuelUsed, 30 * 2.5 / 3.25, 1e-9);
    } else {
      EXPECT_EQ(A.LapTimes[45].FuelUsed, 0);
    }
  }
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Minimum Pit Lane Time for Pit Stop");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "0.000");
  // The second case is offered the value entered in the first, as the minimum is not reset between
  // them.
  EXPECT_EQ(Prompts.Asked()[1].Shown, "10.000");
}

TEST_F(PitWindowsTest, MinimumPitStopTimeWithOneShortStopContinuesThroughIt) {
  TCompetitorInfo& C = Car("7", 50, 1);
  Stop(C, 45, 8000);
  Count(C);
  MinimumPitStopTime = 10000;
  // With false the stored minimum is applied without asking.
  W->SetMinimumPitStopTime(false);
  // The one stop no longer counts, so lap 46 holds the fuel of 46 laps from the start, about 35.4.
  EXPECT_NEAR(LiveCompetitors[0].LapTimes[46].FuelUsed, 46 * 2.5 / 3.25, 1e-9);
  EXPECT_TRUE(Prompts.Asked().empty());
}

TEST_F(PitWindowsTest, DeletePitStopNamesTheLatestRefuellingStop) {
  TCompetitorInfo& C = Car("7", 40, 1);
  Stop(C, 20, 30000);
  Stop(C, 30, 30000);
  Count(C);
  // Set after Count(), which would have put the 0 back. A counter above 0 at a stop means no fuel
  // was taken, so the command passes over lap 30 and offers lap 20.
  C.LapTimes[30].FuelUsed = 12.0;  // the stop at 30 did not refuel
  Pass();
  // Makes row 1 the active one, from which DeletePitStop takes its car; false means no fuel
  // prompt.
  W->setActiveCellFuelInCar(6, 1, false);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Abort));
  W->DeletePitStop();
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Delete Pit Stop for #7 Lap 20");
  // Any stop deleted on Abort would show here as a counter above 0.
  EXPECT_EQ(LiveCompetitors[0].LapTimes[20].FuelUsed, 0);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  W->DeletePitStop();
  EXPECT_NEAR(LiveCompetitors[0].LapTimes[20].FuelUsed, 20 * 2.5 / 3.25, 1e-9);
}

TEST_F(PitWindowsTest, DeleteLastPitStopsLeavesGreenStopsAndCarsNotRunning) {
  TCompetitorInfo& Green = Car("1", 30, 1);
  Stop(Green, 20, 30000);
  Count(Green);
  TCompetitorInfo& Yellow = Car("2", 30, 2);
  Stop(Yellow, 20, 30000);
  Count(Yellow);
  // The flag on the stop's own lap decides whether it was a green stop. This car is the one the
  // command may change: car 1 stopped under green and car 3 is retired.
  Yellow.LapTimes[20].TrackStatus = "Y";
  TCompetitorInfo& Out = Car("3", 30, 3);
  Stop(Out, 20, 30000);
  Count(Out);
  Out.LapTimes[20].TrackStatus = "Y";
  Out.Status = "Retired";
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  W->mnuDeleteLastPitStopsClick();
  EXPECT_EQ(Prompts.Asked()[0].Text, "Delete Last Non-Green Pit Stop for all active cars.");
  EXPECT_EQ(LiveCompetitors[0].LapTimes[20].FuelUsed, 0);
  EXPECT_GT(LiveCompetitors[1].LapTimes[20].FuelUsed, 0);
  EXPECT_EQ(LiveCompetitors[2].LapTimes[20].FuelUsed, 0);
}

TEST_F(PitWindowsTest, RecalculateSeedsThePaceLapsOfACarWithoutStops) {
  TCompetitorInfo& C = Car("7", 3, 1);
  C.FuelEconomyYellow = 7;
  // The command has to extend the list to the laps done plus lap 0, four entries, before it can
  // count.
  C.LapTimes.resize(2);  // shorter than its laps
  C.LapTimes[0].TrackStatus.clear();
  C.LapTimes[1].TrackStatus = "G";
  W->RecalculatePitWindows();
  const TCompetitorInfo& A = LiveCompetitors[0];
  ASSERT_EQ(A.LapTimes.size(), 4u);
  // Two pace laps at the yellow economy: 2 * 2.5 / 7.
  EXPECT_NEAR(A.LapTimes[0].FuelUsed, 2.5 / 7 * 2, 1e-12);
  EXPECT_NEAR(A.LapTimes[0].FuelUsed, 0.714285, 1e-6);
  // Lap 0's flag is empty: lap 1 counts yellow; lap 2 after a green lap 1
  // and with an empty own flag, green; lap 3 after the empty lap 2, yellow.
  EXPECT_NEAR(A.LapTimes[1].FuelUsed, 3 * 2.5 / 7, 1e-12);
  EXPECT_NEAR(A.LapTimes[2].FuelUsed, 3 * 2.5 / 7 + 2.5 / 3.25, 1e-12);
  EXPECT_NEAR(A.LapTimes[3].FuelUsed, 4 * 2.5 / 7 + 2.5 / 3.25, 1e-12);
}

TEST_F(PitWindowsTest, SetFuelInCarProposesTheFuelLeftAndSetsTheCounter) {
  TCompetitorInfo& C = Car("7", 10, 1);
  C.LapTimes[10].FuelUsed = 6.5;
  Pass();
  Prompts.Expect(TPromptAnswer::Query("15"));
  W->setActiveCellFuelInCar(4, 1, true);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Set Fuel In Car");
  EXPECT_EQ(Prompts.Asked()[0].Text, "#7-Driver7 (gallons)");
  // The tank less the fuel used: 18.5 - 6.5. The answer 15 is turned back into a counter of 18.5 -
  // 15 = 3.5.
  EXPECT_EQ(Prompts.Asked()[0].Shown, "12.00");
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].LapTimes[10].FuelUsed, 3.5);
  // Not a number, another column or another button: nothing changes.
  Prompts.Expect(TPromptAnswer::Query("lots"));
  W->setActiveCellFuelInCar(1, 1, true);
  W->setActiveCellFuelInCar(6, 1, true);
  W->setActiveCellFuelInCar(4, 1, false);
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].LapTimes[10].FuelUsed, 3.5);
  // One more prompt, not three: column 1 asked and got a text that is no number, while column 6
  // and the other button did not ask.
  EXPECT_EQ(Prompts.Asked().size(), 2u);
  // The active cell is noted even when the click opens no prompt; the call before had set column
  // 6.
  EXPECT_EQ(W->ActiveCol, 4);
}

TEST_F(PitWindowsTest, DoubleClickOpensTheFuelPageWithTheCapacity) {
  std::string Shown;
  // The callback refers to a local string, so it must not be called after the test body, although
  // W lives until TearDown.
  W->Host.ShowFuelPage = [&Shown](const std::string& T) { Shown = T; };
  W->SetFuelEconomy();
  EXPECT_EQ(Shown, "18.5");
  LiveSession.Metric = true;
  W->SetFuelEconomy();
  // 18.5 gallons in litres, to one decimal.
  EXPECT_EQ(Shown, "70.0");
}

TEST_F(PitWindowsTest, ToggleSetsTheRowCountBackAndAllChecksEveryClass) {
  Car("7", 10, 1);
  Car("8", 10, 2);
  Pass();
  // The title row and one row for each of the two cars.
  EXPECT_EQ(Grid.RowCount(), 3);
  W->ClassItems.push_back({"GT", "mnuGT", false, true});
  W->toggleMenuItem("All");
  EXPECT_TRUE(W->ClassItems[0].Checked);
  // Back to the titles and one row; the rows grow again with a pass.
  EXPECT_EQ(Grid.RowCount(), 2);
  W->toggleMenuItem("mnuShowAllPitWindows");
  EXPECT_FALSE(W->Checked("mnuShowAllPitWindows"));
}

TEST_F(PitWindowsTest, NoTrackLengthLeavesTableAndChartAsTheyWere) {
  Car("7", 10, 1);
  Pass();
  const size_t Requests = W->Chart().Requests.size();
  LiveSession.TrackLength = 0;
  // The new number would appear in the table if the pass wrote anything in spite of the missing
  // length.
  LiveCompetitors[0].Number = "9";
  Pass();
  EXPECT_EQ(Cell(1, 1), "7");
  EXPECT_EQ(W->Chart().Requests.size(), Requests);
  EXPECT_FALSE(W->Updating());
}

}  // namespace

namespace {

// ---- The recorded session ------------------------------------------------------

TEST_F(PitWindowsTest, RecordedSessionWithFuelFiguresInOnePass) {
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  // Stops the test at once, since the later checks mean nothing without cars.
  ASSERT_GT(LiveCompetitors.size(), 10u) << "the recorded feed is missing";
  for (TCompetitorInfo& C : LiveCompetitors) {
    C.FuelEconomyGreen = 3.25;
    C.FuelEconomyYellow = 7;
    C.FuelCapacity = 18.5;
  }
  // Without a track length the pass would leave the table and chart untouched.
  if (LiveSession.TrackLength <= 0) LiveSession.TrackLength = 3.7;
  LiveSession.RunType = "R";
  const size_t Cars = LiveCompetitors.size();
  Pass();
  EXPECT_EQ(LiveCompetitors.size(), Cars) << "no car is added";
  int Filled = 0;
  for (int Row = 1; Row < Grid.RowCount(); ++Row) {
    if (Cell(1, Row).empty()) continue;
    ++Filled;
    // Column 0 gives the position, and PositionOrder leads from there to the car; the bound is
    // checked before it is used as an index.
    const size_t Slot = std::stoul(Cell(0, Row));
    ASSERT_LT(Slot, PositionOrder.size());
    const TCompetitorInfo& C = LiveCompetitors[size_t(PositionOrder[Slot].CompetitorIndex)];
    EXPECT_EQ(Cell(1, Row), C.Number);
    std::vector<int32_t> Laps;
    for (const TSectionTimes& S : C.PitStopList)
      if (S.Lap <= C.Laps) Laps.push_back(S.Lap);
    // A car in the pit lane shows its open stop instead, so its newest finished stop need not be
    // in column 6.
    if (!Laps.empty() && C.Status != "In Pit") {
      // Cuts off the stint length in brackets; where there is none, find returns npos and the
      // whole text is kept.
      EXPECT_EQ(Cell(6, Row).substr(0, Cell(6, Row).find('(')), std::to_string(Laps.back())) << C.Number;
    }
    if (C.LapTimes.size() > size_t(C.Laps)) {
      // The window's end must not lie before the laps already done.
      EXPECT_GE(C.GreenFlagStops, C.Laps) << C.Number;
    }
  }
  EXPECT_GT(Filled, 10);
  int32_t LastY = 0;
  for (const TPitWindowRequest& R : W->Chart().Requests) {
    EXPECT_GE(R.Y, LastY) << "requests come row by row";
    LastY = R.Y;
  }
}

}  // namespace
