// The pit lane monitor without a window: the list built from hand-made
// sessions, the grid texts (times, count-down, markers), the cell looks,
// hiding and "Undo", the time inputs, the column-list file and the list at
// every tick of a simulated clock over a recorded session.
#include "windows/pitwall/core/PitLaneMonitor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/DataFolder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/PitTimes.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPaths.h"
#include "PitwallColours.h"

namespace {


// Hand-made cars go into the global session model, the monitor turns that model into PitLaneList
// and a text grid, and the tests read both back by column title and row. AddCar fills
// LiveCompetitors and the order lists, At sets the session clock, and UpdatePitLane then rebuilds
// the list from them. UpdateTitles has to run before cells can be found, since the title row is
// what the lookups search. The model, the data folder and the pit settings are globals, so SetUp
// and TearDown both put them back to known values. The last test replaces the hand-made cars with
// a recorded feed and checks the list at each simulated tick.
class PitLaneMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSessionModel();
    // AddCar returns a reference into this vector. The reserved room keeps such references valid
    // while further cars are added, up to 64 in total.
    LiveCompetitors.reserve(64);
    // Slot 0 of the order lists is a placeholder, so cars start at index 1 and an index equals the
    // position.
    PitOrder.assign(1, TScoreboard());
    PositionOrder.assign(1, TScoreboard());
    CombinedOrder.assign(1, TScoreboard());
    PitInLineIndex = 1;
    PitOutLineIndex = 2;
    // Both times are in milliseconds. With a 30 s minimum, a car 10 s into its stop has 20 s left,
    // and below 8 s left the count-down turns yellow.
    MinimumRequiredTime = 30000;
    PitBoxToPitOutTime = 8000;
    TeamCarNumbers.clear();
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    LiveSession.Decimals = 3;
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TestRootFolder() + "/plm_" + Info->name();
    // A run that was aborted may have left the folder behind. A stale PitLaneMonitor.fields in it
    // would change the columns, so the folder starts empty.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    // Class colours are kept in the data folder.
    DataFolder = Dir + "/";
    M = std::make_unique<TPitLaneMonitor>(Grid, Dir + "/PitLaneMonitor.fields");
    M->Host.Caption = [this] { return Caption; };
    M->Host.SetCaption = [this](const std::string& C) { Caption = C; };
    M->Host.Visible = [] { return true; };
    M->Host.Today = [] { return std::string("2024-05-01"); };
    // Writes the title row. No fields file exists yet at this point, so the tests begin with the
    // standard columns.
    M->UpdateTitles(false);
  }
  void TearDown() override {
    M.reset();
    ResetSessionModel();
    DataFolder.clear();
    MinimumRequiredTime = PitBoxToPitOutTime = 0;
    PitInLineIndex = PitOutLineIndex = -1;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }

  // A car in overall order; in the pit lane with a stop that began at
  // PitIn (elapsed, rebuilt), or completed with a pit-out.
  TCompetitorInfo& AddCar(const std::string& Nr, bool InLane, int32_t PitIn = 0, int32_t PitOut = 0,
                          int32_t Gap = 1000, const std::string& Class = "") {
    TCompetitorInfo C;
    C.Number = Nr;
    C.Status = InLane ? "In Pit" : "Active";
    C.GapOnTrack = Gap;
    C.ClassName = Class;
    C.ClassIndex = -1;
    // Taken before the car is appended: with the placeholder in slot 0 the first car gets rank 1,
    // the second rank 2.
    C.Rank = static_cast<int32_t>(PositionOrder.size());
    C.Live.LastLineName = InLane ? "PI" : "SF";
    C.Live.LastLineFlag = "G";
    C.Live.LastLineElapsed = PitIn;
    // A PitIn of 0 leaves the car without a stop entry, even when InLane is true. A PitOut of 0
    // marks a stop still in progress, with a section time of 0. PitIn 50000 and PitOut 80500 give
    // a completed stop of 30500 ms.
    if (PitIn > 0) {
      TSectionTimes S;
      S.StartElapsed = PitIn;
      S.EndElapsed = PitOut;
      S.ElapsedTime = PitOut;
      S.SectionTime = PitOut > 0 ? PitOut - PitIn : 0;
      C.PitStopList.push_back(S);
    }
    LiveCompetitors.push_back(C);
    const int32_t I = static_cast<int32_t>(LiveCompetitors.size()) - 1;
    PositionOrder.push_back({I, 0});
    CombinedOrder.push_back({I, 0});
    // Being in the lane is decided by membership of PitOrder, so a car can have a stop entry and
    // still be out on track.
    if (InLane) PitOrder.push_back({I, 0});
    return LiveCompetitors.back();
  }
  // The clock is in seconds while the crossing and pit times are in milliseconds: At(110) is 10 s
  // after a PitIn of 100000.
  void At(double Seconds) { LiveSession.ElapsedSeconds = Seconds; }
  // Finds the column by its title in row 0, so a test does not depend on the column order. The
  // text for an unknown title differs from an empty cell, which is a valid result.
  std::string Cell(const std::string& Title, int Row) const {
    for (int C = 0; C < Grid.ColCount(); ++C)
      if (Grid.Cell(C, 0) == Title) return Grid.Cell(C, Row);
    return "<no column>";
  }
  // A hidden column has width 0 and an absent one gives -1, so a test for a width above 0 rejects
  // both.
  int Width(const std::string& Title) const {
    for (int C = 0; C < Grid.ColCount(); ++C)
      if (Grid.Cell(C, 0) == Title) return Grid.ColWidth(C);
    return -1;
  }
  // Calls the cell drawing rule directly with the grid's own text, which gives the colours and the
  // final text without painting. An unknown title gives a default look.
  TOrderCellLook Look(const std::string& Title, int Row) const {
    for (int C = 0; C < Grid.ColCount(); ++C)
      if (Grid.Cell(C, 0) == Title) return sgdResultsDrawCell(M->Paint(), Grid, C, Row, Grid.Cell(C, Row));
    return {};
  }
  // Car numbers in list order. Entry 0 of PitLaneList is a placeholder like the one in the order
  // lists and is skipped.
  std::vector<std::string> Order() const {
    std::vector<std::string> N;
    for (size_t R = 1; R < M->PitLaneList.size(); ++R) N.push_back(M->PitLaneList[R].Nr);
    return N;
  }

  std::string Dir;
  std::string Caption = "Pit Lane Monitor";
  TOrderTextGrid Grid;
  // Declared after Grid because the monitor writes into that grid: members are destroyed in
  // reverse order, so the monitor goes first.
  std::unique_ptr<TPitLaneMonitor> M;
};

TEST_F(PitLaneMonitorTest, CountDownTextAndColourThroughTheStop) {
  AddCar("7", true, 100000);
  M->UpdateTitles(false);
  struct TStep {
    double Now;
    const char* PitLane;
    const char* CountDown;
    TColor Back;
  };
  // The car came in at 100 s and must stay 30 s. At 110 s it has 20 s left, more than the 8 s
  // launch time, so red; at 123 s it has 7 s left, so yellow; at 131 s it is 1 s over, so lime.
  // Running stops show whole seconds.
  const TStep Steps[] = {{110, "10", "20", kRed}, {123, "23", "7", kYellow}, {131, "31", "-1", kLime}};
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Now);
    At(S.Now);
    M->UpdatePitLane();
    EXPECT_EQ(Cell("PitLane", 1), S.PitLane);
    EXPECT_EQ(Cell("CountDown", 1), S.CountDown);
    EXPECT_EQ(Look("CountDown", 1).Background, S.Back);
  }
}

TEST_F(PitLaneMonitorTest, CountDownLimitFallsBackToTheGapThreshold) {
  AddCar("7", true, 100000);
  At(123);  // 7 s left
  struct TCase {
    int32_t Launch, Gap, Minimum;
    TColor Back;
    bool Shown;
  };
  // With 7 s left and no launch time, the gap threshold is the limit: 7 is below 10, so yellow,
  // but above 5, so red. With neither limit set the cell stays red until the time is served. A
  // minimum time of 0 hides the column and leaves the cell white.
  const TCase Cases[] = {{0, 10000, 30000, kYellow, true},
                         {0, 5000, 30000, kRed, true},
                         {0, 0, 30000, kRed, true},
                         {8000, 0, 0, kWhite, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Gap);
    PitBoxToPitOutTime = C.Launch;
    MinimumRequiredTime = C.Minimum;
    M->GapThreshold = C.Gap;
    // The minimum time decides whether the count-down column has a width, so the titles are
    // rebuilt before the list in each case.
    M->UpdateTitles(false);
    M->UpdatePitLane();
    EXPECT_EQ(Width("CountDown") > 0, C.Shown);
    EXPECT_EQ(Look("CountDown", 1).Background, C.Back);
  }
}

TEST_F(PitLaneMonitorTest, CompletedStopShowsDecimalsAndFollowsInARace) {
  AddCar("1", false, 50000, 80500);  // a completed stop of 30.5 s
  AddCar("2", false);                // no stop
  AddCar("3", true, 100000);         // in the lane
  TCompetitorInfo& NoEntry = AddCar("4", true);  // in the lane, no stop entry
  (void)NoEntry;
  At(110);
  M->UpdatePitLane();
  // Cars in the lane come first and completed stops follow. Car 2 has no stop, and car 4 is in
  // PitOrder but has no stop entry to take a pit-in time from, so neither gets a row.
  EXPECT_EQ(Order(), (std::vector<std::string>{"3", "1"}));
  // A completed stop shows the session's three decimals: 80500 - 50000 is 30.500 s, which is 0.500
  // s over the 30 s minimum and so counts down to -0.500.
  EXPECT_EQ(Cell("PitLane", 2), "30.500");
  EXPECT_EQ(Cell("CountDown", 2), "-0.500");
  EXPECT_EQ(M->PitLaneList[2].PitIn, 50000);
  EXPECT_EQ(M->PitLaneList[2].PitOut, 80500);
  // One blank row below the last car.
  EXPECT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Cell("Nr", 3), "");
  // Outside a race, or without "Show Last Stops": the lane only.
  LiveSession.RunType = "P";
  M->UpdatePitLane();
  EXPECT_EQ(Order(), (std::vector<std::string>{"3"}));
  // Back to a race, so that the menu item alone accounts for the completed stop being absent
  // below.
  LiveSession.RunType = "R";
  M->SetChecked("mnuShowLastStops", false);
  M->UpdatePitLane();
  EXPECT_EQ(Order(), (std::vector<std::string>{"3"}));
}

TEST_F(PitLaneMonitorTest, AnEmptyListKeepsOneBlankRow) {
  M->UpdatePitLane();
  // The title row plus one blank row, so the grid keeps a data row even without cars.
  EXPECT_EQ(Grid.RowCount(), 2);
  EXPECT_EQ(Cell("Nr", 1), "");
}

TEST_F(PitLaneMonitorTest, TeamCarsOnlyWithoutShowAllCars) {
  // A car without a number, which must not match when the team list is empty too; the second half
  // of the test depends on it.
  AddCar("", true, 100000);
  AddCar("5", true, 100000);
  AddCar("6", true, 100000);
  TeamCarNumbers = "6";
  M->SetChecked("mnuShowAllCars", false);
  M->UpdatePitLane();
  EXPECT_EQ(Order(), (std::vector<std::string>{"6"}));
  TeamCarNumbers = "";
  M->UpdatePitLane();
  EXPECT_TRUE(Order().empty());
}

TEST_F(PitLaneMonitorTest, ExcludeOtherClassesAddsPassedOverGapsAndColoursThem) {
  TeamCarInfo.ClassName = "GT";
  AddCar("1", true, 100000, 0, 1000, "GT");
  AddCar("2", true, 100000, 0, 500, "P1");
  AddCar("3", true, 100000, 0, 1000, "GT");
  AddCar("4", true, 100000, 0, 3500, "GT");
  AddCar("5", true, 100000, 0, 4000, "GT");
  AddCar("6", true, 100000, 0, 0, "GT");
  M->SetChecked("mnuExcludeOtherClasses", true);
  // Row shading also sets backgrounds, so it is switched off to leave the gap colours as the cause
  // of what is checked.
  M->SetChecked("mnuShadedRows", false);
  M->GapThreshold = 2000;
  At(110);
  M->UpdatePitLane();
  ASSERT_EQ(Order(), (std::vector<std::string>{"1", "3", "4", "5", "6"}));
  // Car 2 is of another class and gets no row, but its gap still counts: 500 + 1000 puts car 3 at
  // 1500 behind the car listed before it.
  EXPECT_EQ(M->PitLaneList[2].Gap, 1500);
  // Against the threshold of 2000, a gap of 1500 is red and 3500 is yellow. A gap of 4000, twice
  // the threshold, gets neither colour.
  EXPECT_EQ(Look("Gap", 2).Background, kRed);
  EXPECT_EQ(Look("Gap", 2).Text, "1.500");
  EXPECT_EQ(Look("Gap", 3).Background, kYellow);
  EXPECT_NE(Look("Gap", 4).Background, kYellow);
  EXPECT_NE(Look("Gap", 4).Background, kRed);
  EXPECT_EQ(Cell("Gap", 5), "0.000");
}

TEST_F(PitLaneMonitorTest, SortByPitInTimeIsStable) {
  AddCar("1", true, 120000);
  AddCar("2", true, 100000);
  AddCar("3", true, 120000);
  AddCar("4", true, 100000);
  M->SetChecked("mnuSortbyPitInTime", true);
  At(130);
  M->UpdatePitLane();
  // Two pairs share a pit-in time. Within each pair the cars keep their lane order: 2 before 4 at
  // 100 s, then 1 before 3 at 120 s.
  EXPECT_EQ(Order(), (std::vector<std::string>{"2", "4", "1", "3"}));
}

TEST_F(PitLaneMonitorTest, RowLooks) {
  TCompetitorInfo& Y = AddCar("8", true, 100000, 0, 1000, "GT");
  Y.Live.LastLineFlag = "Y";
  Y.ClassRank = 2;
  TCompetitorInfo& L = AddCar("9", true, 100000, 0, 1000, "P1");
  L.ClassRank = 1;
  TCompetitorInfo& S = AddCar("10", true, 100000, 0, 1000, "GT");
  S.ClassRank = 3;
  ClassList.resize(2);
  ClassList[0].Name = "GT";
  ClassList[1].Name = "P1";
  SetClassColor("P1", 0x123456);
  M->ClassItemDefault = [](const std::string&) { return true; };
  M->ppmMenuPopup();
  // Shades alternate single rows, which puts the class leader of row 2 on a shaded row and leaves
  // row 3 unshaded.
  RowsToShade = 1;
  At(110);
  M->UpdatePitLane();
  ASSERT_EQ(Order(), (std::vector<std::string>{"8", "9", "10"}));
  // A car that crossed its last line under yellow.
  EXPECT_EQ(Look("Lap", 1).Background, kYellow);
  EXPECT_EQ(Look("PitIn", 1).Background, kYellow);
  // Its number cell: the pit-lane frame, the marker letters removed, the
  // class colour.
  EXPECT_EQ(Look("Nr", 1).Text, "8");
  EXPECT_EQ(Look("Nr", 1).FrameWidth, 1);
  // Row 3 has the same stop and class but a green last line, and its cell is white, so the yellow
  // here does not come from the pit time.
  EXPECT_EQ(Look("PitLane", 1).Background, kYellow);
  // A class leader's row in its class colour, also on a shaded row.
  EXPECT_EQ(Look("PitLane", 2).Background, 0x123456u);
  EXPECT_EQ(Look("Lap", 2).Background, 0x123456u);
  // The next row is plain.
  EXPECT_EQ(Look("PitLane", 3).Background, kWhite);
  // Rows beyond the list keep the grid's own drawing.
  EXPECT_TRUE(Look("Nr", 4).Default);
}

TEST_F(PitLaneMonitorTest, AStopBegunUnderYellowColoursItsPitIn) {
  TCompetitorInfo& C = AddCar("5", true, 100000);
  // The flag is set on the stop entry and the car's last line stays green. That colours the PitIn
  // cell alone, unlike a yellow last line, which colours the Lap cell as well.
  C.PitStopList.back().TrackStatus = "Y";
  AddCar("6", true, 100000);
  M->SetChecked("mnuShadedRows", false);
  M->UpdatePitLane();
  EXPECT_EQ(Look("PitIn", 1).Background, kYellow);
  EXPECT_EQ(Look("Lap", 1).Background, kWhite);
  EXPECT_EQ(Look("PitIn", 2).Background, kWhite);
}

TEST_F(PitLaneMonitorTest, HidingAndUndo) {
  TCompetitorInfo& A = AddCar("3", true, 100000);
  A.Status = "Active";  // still counted in the lane by the order
  AddCar("4", true, 100000);
  M->UpdatePitLane();
  M->HideCar("3");
  // Hiding is stored in the model by putting the status in brackets, so it outlasts a rebuild of
  // the list. Undo brings the car back to the list but leaves the brackets in place.
  EXPECT_EQ(LiveCompetitors[0].Status, "(Active)");
  M->UpdatePitLane();
  EXPECT_EQ(Order(), (std::vector<std::string>{"4"}));
  M->Undo();
  M->UpdatePitLane();
  EXPECT_EQ(Order(), (std::vector<std::string>{"3", "4"}));
  EXPECT_EQ(LiveCompetitors[0].Status, "(Active)");
}

TEST_F(PitLaneMonitorTest, FalsePassAroundIsWrittenBack) {
  TCompetitorInfo& C = AddCar("3", true, 100000);
  C.PassAround = true;
  LiveSession.TrackStatus = "Y";
  M->UpdatePitLane();
  // UpdatePitLane does more than read: a pass-around flag that it finds false is cleared on the
  // competitor as well as in the list row.
  EXPECT_FALSE(LiveCompetitors[0].PassAround);
  EXPECT_FALSE(M->PitLaneList[1].PassAround);
}

TEST_F(PitLaneMonitorTest, TimeInputs) {
  struct TCase {
    const char* Answer;
    int32_t Factor;
    int32_t Ms;
  };
  // Plain seconds and m:ss.nnn are both accepted, and text that is no time gives 0. The factor
  // multiplies the result: 30 s with factor 10 is 300000 ms.
  const TCase Cases[] = {{"0:30.000", 1, 30000}, {"abc", 1, 0}, {"30", 1, 30000}, {"0:30.000", 10, 300000}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Answer);
    EXPECT_EQ(TimeAnswer(C.Answer, C.Factor), C.Ms);
  }
  // A cancel returns the proposal, which reads back to the same value.
  for (int32_t Ms : {0, 30000, 95500}) EXPECT_EQ(TimeAnswer(TimeProposal(Ms, 1), 1), Ms);
}

TEST_F(PitLaneMonitorTest, AFieldsFileChoosesTheColumns) {
  {
    // The inner block closes the stream, so the file is complete on disk before UpdateTitles reads
    // it.
    std::ofstream Out(Dir + "/PitLaneMonitor.fields", std::ios::binary);
    Out << "#\r\nNr\r\nLSP\r\nLD\r\nPitIn\r\n";
  }
  TCompetitorInfo& C = AddCar("3", true, 100000);
  C.Laps = 12;
  C.LastPitLap = 4;
  C.ClassGapToLeaderLaps = 2;
  M->UpdateTitles(false);
  M->UpdatePitLane();
  // Laps since the pit stop: 12 laps driven less the last pit lap 4 gives 8.
  EXPECT_EQ(Cell("LSP", 1), "8");
  EXPECT_EQ(Cell("LD", 1), "2");
  EXPECT_EQ(Cell("Gap", 1), "<no column>");
  // Passing true brings back the standard columns although the fields file still exists, so Gap
  // has a column again.
  M->UpdateTitles(true);
  EXPECT_EQ(Grid.Cell(3, 0), "Gap");
}

TEST_F(PitLaneMonitorTest, FreezeFollowsTheStoredCrossings) {
  LineCrossingOrder.resize(1);
  LineCrossingOrder[0].Lines.resize(1);
  TLineCrossings& L = LineCrossingOrder[0].Lines[0];
  L.TimeLine = "SF";
  TCrossingInfo X;
  X.Car = "3";
  X.ElapsedTime = 90000;
  X.CrossingStatus = "T";
  L.Crossings.push_back(X);
  M->FreezeLap = M->FreezeLine = 0;
  At(100);
  M->OnTimer();
  ASSERT_EQ(M->FrozenOrder.size(), 2u);
  // Lap and line are stored from 0 and the lap is shown from 1. The time is the session clock of
  // 100 s, not the crossing's 90 s.
  EXPECT_EQ(Caption, "Freeze @ Lap 1 Line:SF at: 1:40.0000");
  X.Car = "4";
  L.Crossings.push_back(X);
  // The frozen order is rebuilt on each tick while its crossings exist, so a later crossing at the
  // same line still joins it: two cars plus the placeholder in slot 0.
  M->OnTimer();
  EXPECT_EQ(M->FrozenOrder.size(), 3u);
  // Once the stored lap is gone the freeze index falls back to -1, but the order frozen last is
  // kept. The reference L is dangling from here on.
  LineCrossingOrder.clear();
  M->OnTimer();
  EXPECT_EQ(M->FreezeLap, -1);
  EXPECT_EQ(M->FrozenOrder.size(), 3u);
}

// ---- The recorded session ------------------------------------------------------

TEST_F(PitLaneMonitorTest, RecordedSessionListedAtEveryTick) {
  ResetSessionModel();
  std::ifstream In(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  ASSERT_TRUE(In) << "the recorded feed is missing";
  std::stringstream S;
  S << In.rdbuf();
  std::string Buffer = S.str();
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  M->ClassItemDefault = [](const std::string&) { return true; };
  int32_t Result = 0;
  int64_t NextTick = 0;
  size_t Ticks = 0, MostInLane = 0, MostRows = 0;
  // ProcessInput takes its records out of Buffer, so the pending length shrinks until too little
  // is left, or until it returns -1.
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
    Result = Decoder.ProcessInput(Buffer);
    // The simulated clock: a tick every 500 ms of session time.
    const int64_t Now = static_cast<int64_t>(LiveSession.ElapsedSeconds * 1000);
    // Several records can fall within one tick, and those are decoded without a refresh. After a
    // jump in session time there is one tick, not a series to catch up, because the next one is
    // set from the current time.
    if (Now < NextTick) continue;
    NextTick = Now + 500;
    ++Ticks;
    M->ppmMenuPopup();
    M->OnTimer();
    // The lane part: every car of PitOrder with a stop entry, in order,
    // each with its stop's pit-in time.
    std::vector<std::string> Want;
    for (size_t P = 1; P < PitOrder.size(); ++P) {
      const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(PitOrder[P].CompetitorIndex)];
      if (!C.PitStopList.empty()) Want.push_back(C.Number);
    }
    // The extra 1 is the placeholder entry. Completed stops may follow, so the list can be longer,
    // and stopping here keeps the loop below within its bounds.
    ASSERT_GE(M->PitLaneList.size(), Want.size() + 1) << "tick " << Ticks;
    for (size_t R = 0; R < Want.size(); ++R) {
      const TPitLaneDetail& D = M->PitLaneList[R + 1];
      ASSERT_EQ(D.Nr, Want[R]) << "tick " << Ticks;
      ASSERT_EQ(D.PitOut, 0);
    }
    // The completed stops: pit-out after pit-in.
    for (size_t R = Want.size() + 1; R < M->PitLaneList.size(); ++R) {
      const TPitLaneDetail& D = M->PitLaneList[R];
      // Without both line indexes the pit times cannot be compared, so these rows are then left
      // unchecked.
      if (PitOutLineIndex >= 0 && PitInLineIndex >= 0) {
        ASSERT_GT(D.PitOut, D.PitIn) << D.Nr << " tick " << Ticks;
      }
    }
    MostInLane = std::max(MostInLane, Want.size());
    MostRows = std::max(MostRows, M->PitLaneList.size() - 1);
  }
  // These guard against an empty pass: a feed that gave few ticks or put no car in the lane would
  // satisfy the loops above without testing anything.
  EXPECT_GT(Ticks, 100u);
  EXPECT_GE(MostInLane, 1u);
  EXPECT_GE(MostRows, MostInLane);
}

}  // namespace
