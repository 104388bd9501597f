// The live export's cycle on the in-memory spreadsheet: the update
// interval, one cycle's calculation switch, titles and pending laps, a
// refused calculation switch, the summary cells and the leader's interval,
// and the two update buttons.
#include <gtest/gtest.h>

#include "platform/sheet/FakeSpreadsheet.h"
#include "windows/spreadsheet/core/LiveExportCycle.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

constexpr const char* kCycleBookPath = "/w/cycle.ods";

// A team car with Laps laps, each lap in third place.
TLiveCopy CycleCopy(int32_t Laps) {
  TLiveCopy C;
  C.Number = "07";
  C.TimeOfDay = "14:00:00";
  C.Laps.resize(static_cast<size_t>(Laps) + 1);
  for (int32_t N = 1; N <= Laps; ++N) {
    auto& L = C.Laps[static_cast<size_t>(N)];
    L.Rank = 3;
    L.ClassRank = 1;
    L.ClassLeaderLap = N;
    L.LapTime = 90000;
    L.ElapsedTime = 90000 * N;
    L.Driver = "Ann Lee";
  }
  return C;
}

struct LiveExportCycle : ::testing::Test {
  TFakeSpreadsheet Calc;
  TLiveTarget Target;
  TLiveOptions Options = DefaultLiveOptions();
  TLiveState State;
  TLiveTeam Team;
  TLiveSummary Summary;
  std::vector<std::string> Captions;
  std::vector<std::string> LiveCaptions;
  std::vector<bool> Reds;
  TLiveView View{[this](const std::string& C) { Captions.push_back(C); },
                 [this](const std::string& C) { LiveCaptions.push_back(C); }, [this](bool R) { Reds.push_back(R); },
                 [] { return 0.0; }};
  void SetUp() override {
    Calc.AddFile(kCycleBookPath, {"Laps", "Summary"});
    Calc.OpenByUser(kCycleBookPath);
    Calc.Connect();
    Target.Workbook = Calc.FindWorkbook("cycle.ods");
    for (auto& F : Options.Fields) F.On = false;
    Options[TLiveField::Lap].On = true;
    Options[TLiveField::Lap].SheetEntry = 0;
    Team.Number = Team.CarNumber = "07";
    Team.TimeOfDay = "14:00:00";
    Summary.LiveUpdate = true;
  }
  void SetLaps(int32_t Laps) {
    Team.Laps = Laps;
    Team.LapEntries = Laps + 1;
  }
  const TFakeSpreadsheet::TCell& At(int32_t Row, int32_t Column, int32_t Sheet = 0) {
    return Calc.Book(kCycleBookPath).Sheets[static_cast<size_t>(Sheet)].At(Row, Column);
  }
  bool Tick(int32_t Laps) {
    SetLaps(Laps);
    State.UpdateNewLaps = true;
    return LiveTick(Target, State, Team, CycleCopy(Laps), Options, Summary, View);
  }
};

TEST(LiveExportCycleRules, IntervalsAndCaptions) {
  struct TCase {
    const char* Text;
    int32_t Interval;
  } Cases[] = {{"3", 3}, {"1", 1}, {"0", 1}, {"-2", 1}, {"x", 1}, {"", 1}, {"2.5", 1}};
  for (const auto& C : Cases) EXPECT_EQ(LiveInterval(C.Text), C.Interval) << C.Text;
  for (int32_t Laps = 0; Laps <= 7; ++Laps) EXPECT_EQ(LiveCycleDue(Laps, 0, 3), Laps % 3 == 0) << Laps;

  TLiveTeam T;
  EXPECT_EQ(LiveEnabledCaption(T), "Enabled (TeamCar not selected)");
  T.Number = T.CarNumber = "07";
  EXPECT_EQ(LiveEnabledCaption(T), "Enabled for TeamCar #07 No Lap data");
  T.Laps = 4;
  T.LapEntries = 5;
  EXPECT_EQ(LiveEnabledCaption(T), "Enabled for TeamCar #07 Lap 4");
}

TEST_F(LiveExportCycle, ACycleWritesTitlesThenEveryPendingLapWithCalculationOff) {
  Tick(3);
  EXPECT_EQ(State.LastLapUpdated, 3);
  EXPECT_FALSE(State.UpdateNewLaps);
  EXPECT_EQ(At(1, 1).Text, "LAP");
  for (int32_t N = 1; N <= 3; ++N) EXPECT_EQ(At(N + 1, 1).Integer, N);
  // Calculation off before the first write, on after the last.
  const auto& Calls = Calc.Calls;
  const auto Off = std::find(Calls.begin(), Calls.end(), "SetAutomaticCalculation cycle.ods off");
  const auto On = std::find(Calls.begin(), Calls.end(), "SetAutomaticCalculation cycle.ods on");
  ASSERT_NE(Off, Calls.end());
  ASSERT_NE(On, Calls.end());
  EXPECT_LT(Off, On);
  EXPECT_EQ(std::find_if(Calls.begin(), Off, [](const std::string& C) { return C.rfind("SetInteger", 0) == 0; }), Off);
  EXPECT_EQ(Captions.front(), "Update started @ 14:00:00");
  EXPECT_EQ(Captions.back(), "Update took 0.000 @ 14:00:00 Lap 3");
  EXPECT_EQ(LiveCaptions.back(), "Enabled for TeamCar #07 Lap 3");
  // The titles are not written again.
  Calc.Book(kCycleBookPath).Sheets[0].Cells[{1, 1}].Text = "mine";
  Tick(4);
  EXPECT_EQ(At(1, 1).Text, "mine");
  EXPECT_EQ(At(5, 1).Integer, 4);
}

TEST_F(LiveExportCycle, IntervalThreeRunsEveryThirdLap) {
  Summary.UpdateInterval = "3";
  const struct {
    int32_t Laps;
    int32_t Last;
  } Steps[] = {{1, 0}, {2, 0}, {3, 3}, {4, 3}, {5, 3}, {6, 6}};
  for (const auto& S : Steps) {
    Tick(S.Laps);
    EXPECT_EQ(State.LastLapUpdated, S.Last) << S.Laps;
  }
  EXPECT_EQ(At(7, 1).Integer, 6);
}

TEST_F(LiveExportCycle, NothingWithoutAFlagOrWithLiveUpdateOff) {
  SetLaps(2);
  EXPECT_TRUE(LiveTick(Target, State, Team, CycleCopy(2), Options, Summary, View));
  Summary.LiveUpdate = false;
  State.UpdateNewLaps = true;
  EXPECT_TRUE(LiveTick(Target, State, Team, CycleCopy(2), Options, Summary, View));
  EXPECT_TRUE(Calc.Calls.size() <= 3u);  // the set-up's calls only
  EXPECT_EQ(State.LastLapUpdated, 0);
}

TEST_F(LiveExportCycle, NoTeamCarWritesNoLap) {
  Team = TLiveTeam{};
  Team.TimeOfDay = "14:00:00";
  TLiveCopy Copy;
  State.UpdateNewLaps = true;
  LiveTick(Target, State, Team, Copy, Options, Summary, View);
  EXPECT_EQ(State.LastLapUpdated, 0);
  EXPECT_EQ(LiveCaptions.back(), "Enabled (TeamCar not selected)");
  EXPECT_EQ(At(1, 1).Kind, TFakeSpreadsheet::TKind::Empty);
}

TEST_F(LiveExportCycle, ARefusedCalculationSwitchPaintsRedAndWritesNothing) {
  Calc.FailNext("SetAutomaticCalculation");
  SetLaps(2);
  State.LastLapUpdated = 1;
  State.UpdateNewLaps = true;
  LiveTick(Target, State, Team, CycleCopy(2), Options, Summary, View);
  EXPECT_EQ(Captions.back(),
            "Could not update spreadsheet @ 14:00:00 Last Lap Updated 1/2: SetAutomaticCalculation was refused.");
  ASSERT_FALSE(Reds.empty());
  EXPECT_TRUE(Reds.back());
  EXPECT_EQ(State.LastLapUpdated, 1);
  EXPECT_FALSE(State.UpdateNewLaps);
  // The next flag writes the missing lap and the colour comes back.
  Tick(2);
  EXPECT_FALSE(Reds.back());
  EXPECT_EQ(State.LastLapUpdated, 2);
  EXPECT_EQ(At(3, 1).Integer, 2);
}

TEST_F(LiveExportCycle, ARefusedLapIsWrittenByTheNextCycle) {
  Tick(1);
  Calc.FailNext("SetInteger");
  Tick(3);
  EXPECT_EQ(State.LastLapUpdated, 1);
  EXPECT_EQ(Captions.back(), "SetInteger was refused. Please make sure Excel is not in Interactive Mode.");
  EXPECT_EQ(At(3, 1).Kind, TFakeSpreadsheet::TKind::Empty);
  EXPECT_EQ(At(4, 1).Kind, TFakeSpreadsheet::TKind::Empty);  // no lap after the refused one
  Tick(3);
  EXPECT_EQ(State.LastLapUpdated, 3);
  EXPECT_EQ(At(3, 1).Integer, 2);
  EXPECT_EQ(At(4, 1).Integer, 3);
}

TEST_F(LiveExportCycle, ALostApplicationIsLoadedAgainBeforeTheCycle) {
  int32_t Loads = 0;
  Target.Reload = [&] {
    ++Loads;
    Calc.Connect();
    return Calc.FindWorkbook("cycle.ods");
  };
  Tick(1);
  Calc.FailNext("SheetCount", true);  // the application went between two cycles
  Tick(3);
  EXPECT_EQ(Loads, 1);
  EXPECT_EQ(State.LastLapUpdated, 3);
  EXPECT_EQ(At(4, 1).Integer, 3);
}

TEST_F(LiveExportCycle, SummaryCellsAndTheLeadersInterval) {
  Summary.TeamLaps = {true, 1, "B2", ""};
  Summary.TeamAverage = {true, 1, "B3", ""};
  Summary.P1Laps = {true, 1, "C2", ""};
  Summary.P1Average = {true, -1, "C3", ""};  // its box names no sheet
  Summary.P1UpdateInterval = "5";
  Team.RollingAverage = 83456;
  Team.Decimals = 3;
  Team.HasLeader = true;
  Team.LeaderRollingAverage = 80000;
  const struct {
    int32_t LeaderLaps;
    bool Written;
  } Steps[] = {{4, false}, {5, true}, {6, false}, {10, true}};
  for (const auto& S : Steps) {
    Calc.Book(kCycleBookPath).Sheets[1].Cells.erase({2, 3});
    Team.LeaderLaps = S.LeaderLaps;
    Tick(2);
    EXPECT_EQ(At(2, 3, 1).Kind == TFakeSpreadsheet::TKind::Integer, S.Written) << S.LeaderLaps;
  }
  EXPECT_EQ(At(2, 3, 1).Integer, 10);
  EXPECT_EQ(At(2, 2, 1).Integer, 2);
  EXPECT_EQ(At(3, 2, 1).Text, "00:01:23.456");
  EXPECT_EQ(At(3, 3, 1).Kind, TFakeSpreadsheet::TKind::Empty);
  Options.LapTimeMinutes = false;
  Tick(2);
  EXPECT_EQ(At(3, 2, 1).Text, "83.456");

  // A refused summary write ends the tick before the cycle.
  Calc.FailNext("SetInteger");
  EXPECT_FALSE(Tick(3));
  EXPECT_EQ(Captions.back(), "SetInteger was refused. Please make sure Excel is not in Interactive Mode.");
  EXPECT_EQ(State.LastLapUpdated, 2);
  EXPECT_FALSE(State.UpdateNewLaps);
}

// The summary cells on and the application gone (killed, or stalled until
// its connection was dropped): the tick loads the live workbook again
// before the summary cells, so the link never stops at them; the file it
// opens again lacks the last lap, which the next cycle writes again.
TEST_F(LiveExportCycle, WithTheSummaryCellsOnAGoneWorkbookIsLoadedAgainBeforeThem) {
  Summary.TeamLaps = {true, 1, "B2", ""};
  Summary.TeamAverage = {true, 1, "B3", ""};
  int32_t Loads = 0;
  Target.Reload = [&] {
    ++Loads;
    Calc.Connect();
    return Calc.Open(kCycleBookPath);
  };
  Tick(3);
  ASSERT_EQ(State.LastLapUpdated, 3);
  // The application goes; its file was stored at lap 2.
  Calc.CloseByUser(kCycleBookPath);
  Calc.Book(kCycleBookPath).Sheets[0].Cells.erase({4, 1});
  EXPECT_TRUE(Tick(4));
  EXPECT_EQ(Loads, 1);
  EXPECT_EQ(At(2, 2, 1).Integer, 4);
  EXPECT_TRUE(State.Rewound);
  EXPECT_EQ(State.LastLapUpdated, 2);
  // The window raises the flag again for the laps the file lacks.
  State.Rewound = false;
  EXPECT_TRUE(Tick(4));
  EXPECT_EQ(State.LastLapUpdated, 4);
  for (int32_t N = 1; N <= 4; ++N) EXPECT_EQ(At(N + 1, 1).Integer, N) << N;
  EXPECT_EQ(Captions.back(), "Update took 0.000 @ 14:00:00 Lap 4");

  // After a restart nothing is attached and nothing can be loaded: the
  // caption says so, with the summary cells on and off.
  Target.Workbook.reset();
  Target.Reload = nullptr;
  EXPECT_FALSE(Tick(5));
  EXPECT_EQ(Captions.back(), std::string(kLinkNotAttached) + " " + kLinkInteractive);
  Summary.TeamLaps.On = Summary.TeamAverage.On = false;
  EXPECT_TRUE(Tick(5));
  EXPECT_EQ(Captions.back(),
            std::string("Could not update spreadsheet @ 14:00:00 Last Lap Updated 4/5: ") + kLinkNotAttached);
}

TEST_F(LiveExportCycle, UpdateButtons) {
  SetLaps(10);
  Tick(10);
  ASSERT_EQ(State.LastLapUpdated, 10);
  Calc.Calls.clear();
  ASSERT_TRUE(LiveUpdateAllLaps(Target, State, Team, CycleCopy(10), Options, false, View));
  // "Update New": titles, then lap 10 again.
  std::vector<std::string> Writes;
  for (const auto& C : Calc.Calls)
    if (C.rfind("SetInteger", 0) == 0 || C.rfind("SetText", 0) == 0 || C.rfind("SetBlock", 0) == 0)
      Writes.push_back(C);
  ASSERT_EQ(Writes.size(), 2u);
  EXPECT_EQ(Writes[0].rfind("SetBlock Laps!A1 1x", 0), 0u) << Writes[0];  // the titles, one block
  EXPECT_EQ(Writes[1], "SetInteger Laps!A11 10");

  Calc.Calls.clear();
  ASSERT_TRUE(LiveUpdateAllLaps(Target, State, Team, CycleCopy(10), Options, true, View));
  size_t Laps = 0;
  for (const auto& C : Calc.Calls) Laps += C.rfind("SetInteger", 0) == 0;
  EXPECT_EQ(Laps, 10u);
  EXPECT_EQ(State.LastLapUpdated, 10);

  // A refused lap shows its number and the following laps are still written.
  Calc.FailNext("SetInteger");
  ASSERT_TRUE(LiveUpdateAllLaps(Target, State, Team, CycleCopy(3), Options, true, View));
  EXPECT_EQ(Captions.back(), "Error updating lap 1: SetInteger was refused. " + std::string(kLinkInteractive));
  EXPECT_EQ(State.LastLapUpdated, 3);
  // Refused titles are said, not covered by "Update took".
  Calc.FailNext("SetBlock");
  ASSERT_TRUE(LiveUpdateAllLaps(Target, State, Team, CycleCopy(3), Options, true, View));
  EXPECT_EQ(Captions.back(), "SetBlock was refused. " + std::string(kLinkInteractive));
  EXPECT_EQ(State.Failure, Captions.back());

  Calc.FailNext("SetAutomaticCalculation");
  EXPECT_FALSE(LiveUpdateAllLaps(Target, State, Team, CycleCopy(3), Options, true, View));
  EXPECT_EQ(Captions.back(), "Could not update spreadsheet @ 14:00:00: SetAutomaticCalculation was refused.");
}

}  // namespace
