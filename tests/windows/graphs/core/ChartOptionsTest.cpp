/*
 * Runs the options pass of a graph window without the window and checks what it leaves behind:
 * checked and visible items, captions, axis flags, car lists and stored prompt answers. A click
 * goes through the menu's trigger handler into toggleChartMenuItem, which works on the core and
 * reads the session through callbacks bound to the fixture's fields. Tests therefore change those
 * fields between clicks, queue prompt answers before the click that asks for them, and call the
 * pass directly to imitate a restored window or a command without a click.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/ScriptedPrompts.h"
#include "windows/graphs/core/ChartOptions.h"
#include "windows/graphs/core/GraphCore.h"
#include "model/CompetitorRecords.h"

namespace {

// A new graph window's menu and core over a small session; menu clicks run
// the options pass as the window's click handler does.
struct TOptionsFixture {
  // The callbacks below capture this fixture by address and the core is built over Chart and
  // Menus, so a fixture must stay where it was constructed. Core is declared after both and is
  // destroyed before them.
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  TCompetitorInfo Team;
  int32_t Classes = 2;
  std::string RunType = "R";
  std::vector<std::string> Sections;
  std::vector<std::string> Events;  // locks, marks and refreshes in order
  TScriptedPrompts Prompts;
  TChartOptionsSession Session;
  std::unique_ptr<TGraphCore> Core;
  std::string Caption = "Graphing Analysis";

  TOptionsFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    ApplyCreationMenuState(Menus);
    TGraphSession S;
    // The two events bracket the work, so a test can tell from their order whether a car was
    // marked inside the lock or outside it.
    S.Locked = [this](const std::function<void()>& Work) {
      Events.push_back("lock");
      Work();
      Events.push_back("unlock");
    };
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    // Despite its name this lookup adds nothing: an unknown number gives -1 and leaves the list as
    // the test built it.
    S.FindOrAdd = [this](const std::string& N) {
      for (size_t I = 0; I < Cars.size(); ++I)
        if (Cars[I].Number == N) return int32_t(I);
      return int32_t(-1);
    };
    S.TeamCar = [this]() -> const TCompetitorInfo& { return Team; };
    S.ClassCount = [this] { return Classes; };
    S.Unmark = [this](const std::string& N) {
      Events.push_back("unmark " + N);
      for (TCompetitorInfo& C : Cars)
        if (C.Number == N) C.Selected = false;
    };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    Core->Host.Caption = [this] { return Caption; };
    Core->Host.SetCaption = [this](const std::string& C) { Caption = C; };
    Core->Host.Replot = [this] { Events.push_back("replot"); };
    Core->Host.Prompts = &Prompts;
    Session.RunType = [this] { return RunType; };
    Session.TimeFactor = [] { return 1.0; };
    Session.Decimals = [] { return 3; };
    Session.SectionAliases = [this] { return Sections; };
    // Marks in list order and returns the numbers in that order, which is the order the car list
    // test expects in CarList.
    Session.MarkClass = [this](int32_t Class) {
      std::vector<std::string> Numbers;
      for (TCompetitorInfo& C : Cars)
        if (C.ClassIndex == Class) {
          Events.push_back("mark " + C.Number);
          C.Selected = true;
          Numbers.push_back(C.Number);
        }
      return Numbers;
    };
    // Filters as well as forwards: an item that is neither an options item nor a section item does
    // nothing when clicked. The core is looked up at click time, since section items are added by
    // later passes.
    Menus.SetTriggerHandler([this](TMenuItem I) {
      const std::string N = Menus.Name(I);
      if (RunsOptionsPass(N) || IsSectionItem(*Core, N)) toggleChartMenuItem(*Core, Session, N, true);
    });
    // A first pass without a sender brings the menu and caption into their settled state, so tests
    // start from "Laptime Chart" and not from the caption set above.
    toggleChartMenuItem(*Core, Session, "", false);
  }
  void Click(const std::string& Item) { Menus.Trigger(Item); }
  bool On(const std::string& Item) const { return IsChecked(Menus, Item); }
  // An item that does not exist counts as not seen, so a false result alone does not prove that
  // the item is there but hidden.
  bool Seen(const std::string& Item) const {
    const TMenuItem I = Menus.Find(Item);
    return I != NoMenuItem && Menus.Visible(I);
  }
  std::string CaptionOf(const std::string& Item) const { return Menus.Caption(Menus.Find(Item)); }
  void AddCar(const std::string& Number, int32_t Class) {
    TCompetitorInfo C;
    C.Number = Number;
    C.ClassIndex = Class;
    Cars.push_back(C);
  }
};

TEST(ChartOptionsPass, ChartTypesCaptionsAndTheRaceRule) {
  TOptionsFixture F;
  EXPECT_EQ(F.Caption, "Laptime Chart");
  const struct {
    const char* Item;
    const char* Run;
    const char* Checked;
    const char* Caption;
  } Cases[] = {
      {"mnuGapAnalysis", "P", "mnuLapTimeAnalysis", "Laptime Chart"},
      {"mnuGapAnalysis", "R", "mnuGapAnalysis", "Gap Analysis"},
      {"mnuSectionAnalysis", "P", "mnuSectionAnalysis", "Section Time Chart"},
      {"mnuAverageLaptimes", "P", "mnuAverageLaptimes", "Average Laptimes Chart"},
      {"mnuGapToLeaderAnalysis", "R", "mnuGapToLeaderAnalysis", "Gap On Track Analysis"},
      {"mnuLapAnalysis", "Q", "mnuLapAnalysis", "Lap Analysis"},
  };
  // The cases share one fixture and each starts from the chart the last one left. The first shows
  // the race rule: a gap analysis clicked in practice ends as the lap time chart, while the same
  // click in a race stays.
  for (const auto& C : Cases) {
    F.RunType = C.Run;
    F.Click(C.Item);
    EXPECT_TRUE(F.On(C.Checked)) << C.Item << " " << C.Run;
    EXPECT_EQ(F.Caption, C.Caption) << C.Item << " " << C.Run;
  }
  // A restored "Gap Analysis" outlives a pass without a sender in practice.
  F.RunType = "P";
  SetChecked(F.Menus, "mnuGapAnalysis", true);
  toggleChartMenuItem(*F.Core, F.Session, "", false);
  EXPECT_TRUE(F.On("mnuGapAnalysis"));
  EXPECT_FALSE(F.On("mnuLapTimeAnalysis"));
}

TEST(ChartOptionsPass, AxisRulesAndItemsNoPassLeavesChecked) {
  TOptionsFixture F;
  // The lap analysis forces the distance axis in place of "vs Lap". Going back to lap times does
  // not undo that, because a valid X axis is already checked.
  F.Click("mnuLapAnalysis");
  EXPECT_TRUE(F.On("mnuvsLapDistance"));
  EXPECT_FALSE(F.On("mnuVsLap"));
  F.Click("mnuLapTimeAnalysis");
  EXPECT_TRUE(F.On("mnuvsLapDistance"));
  EXPECT_TRUE(F.Seen("mnuvsLapDistance"));
  // No X axis checked: "vs Lap" comes back.
  SetChecked(F.Menus, "mnuvsLapDistance", false);
  toggleChartMenuItem(*F.Core, F.Session, "", false);
  EXPECT_TRUE(F.On("mnuVsLap"));
  // The items are checked by hand first, so the pass has to both uncheck and hide them; otherwise
  // their unchecked state would prove nothing.
  for (const char* N : {"mnuP2PLaps", "mnuP2PSection", "mnuTelemetry"}) SetChecked(F.Menus, N, true);
  toggleChartMenuItem(*F.Core, F.Session, "", false);
  for (const char* N : {"mnuP2PLaps", "mnuP2PSection", "mnuTelemetry"}) {
    EXPECT_FALSE(F.On(N)) << N;
    EXPECT_FALSE(F.Seen(N)) << N;
  }
  // An exclusive click resets both axes unless the scale is locked.
  for (bool Locked : {false, true}) {
    SetChecked(F.Menus, "mnuLockScale", Locked);
    TChartAxis& B = F.Chart.Axis(TAxisSide::Bottom);
    // The flags are cleared in each round so that a reset shows. Unlocked, the click sets
    // Automatic again; locked, it stays false.
    B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
    F.Click("mnuLapTimeAnalysis");
    EXPECT_EQ(B.Automatic, !Locked) << Locked;
  }
}

TEST(ChartOptionsPass, TheLayoutTableShowsEachTypesItems) {
  TOptionsFixture F;
  for (const TChartLayout& L : ChartLayouts()) {
    // A telemetry check does not survive a pass, so its row cannot be tried this way.
    if (L.Type == "mnuTelemetry" || L.Type == "mnuGapToClassLeaderAnalysis") continue;
    SetChecked(F.Menus, L.Type, true);
    // Both items would otherwise change the result: sorting hides the time axes and the lap
    // status, and "Caution Offset" appears in the gap analysis when the average lap is the
    // reference.
    SetChecked(F.Menus, "mnuSortByLapTimes", false);
    SetChecked(F.Menus, "mnuvsAverageLap", true);
    toggleChartMenuItem(*F.Core, F.Session, "", false);
    for (const std::string& Item : LayoutItems()) {
      // Items in Kept are left out of the comparison, as the layout promises neither shown nor
      // hidden for them.
      if (std::find(L.Kept.begin(), L.Kept.end(), Item) != L.Kept.end()) continue;
      const bool Want = std::find(L.Shown.begin(), L.Shown.end(), Item) != L.Shown.end();
      EXPECT_EQ(F.Seen(Item), Want) << L.Type << " " << Item;
    }
    const bool Weather = L.Type == "mnuWeather";
    for (const char* N : {"mnuChartDriverName", "mnuChartMake", "mnuClearAllCars", "mnuSelectAllCars"})
      EXPECT_EQ(F.Seen(N), !Weather) << L.Type << " " << N;
  }
  // The reference items and "Caution Offset" come with the gap analysis.
  F.Click("mnuGapAnalysis");
  SetChecked(F.Menus, "mnuvsLapLeader", true);
  toggleChartMenuItem(*F.Core, F.Session, "", false);
  for (const char* N : {"mnuvsLapLeader", "mnuvsCurrentLeader", "mnuvsSpecificCar", "mnuvsAverageLap"})
    EXPECT_TRUE(F.Seen(N)) << N;
  EXPECT_FALSE(F.Seen("mnuCautionOffset"));
  // Sorted lap times hide the time axes and the lap status.
  F.Click("mnuLapTimeAnalysis");
  F.Click("mnuSortByLapTimes");
  for (const char* N : {"mnuvsTimeOfDay", "mnuvsElapsedTime", "mnuLapStatus"}) EXPECT_FALSE(F.Seen(N)) << N;
  EXPECT_TRUE(F.Seen("mnuvsLSP"));
}

TEST(ChartOptionsPass, PromptsOfTheReferenceAndLapItems) {
  TOptionsFixture F;
  F.Click("mnuGapAnalysis");
  // The answer has to be queued before the click, because the prompt runs inside it. The blanks
  // around 12 are trimmed before the number is stored and put in the caption.
  F.Prompts.Expect(TPromptAnswer::Input(" 12 "));
  F.Click("mnuvsSpecificCar");
  EXPECT_EQ(F.Core->CompareCar, "12");
  EXPECT_EQ(F.CaptionOf("mnuvsSpecificCar"), "vs Car #12");
  // The average: shown in seconds; cancelled keeps it, unreadable keeps it.
  F.Core->AverageLapTime = -5;
  F.Prompts.Expect(TPromptAnswer::Input("0.000"));
  F.Click("mnuvsAverageLap");
  EXPECT_EQ(F.Prompts.Asked().back().Shown, "0.000");
  EXPECT_TRUE(F.Seen("mnuCautionOffset"));
  // The order of the rows matters: 95.5 s is stored as 95500 ms, "abc" must then leave that value,
  // and "0" is a real answer that replaces it. Clicking the item again asks again, though it is
  // already the reference.
  const struct {
    const char* Answer;
    int32_t Want;
  } Averages[] = {{"95.5", 95500}, {"abc", 95500}, {"0", 0}};
  for (const auto& A : Averages) {
    F.Prompts.Expect(TPromptAnswer::Input(A.Answer));
    F.Click("mnuvsAverageLap");
    EXPECT_EQ(F.Core->AverageLapTime, A.Want) << A.Answer;
  }
  F.Click("mnuLapAnalysis");
  // One click asks twice, first for the car and then for the lap. The second prompt shows the old
  // lap number, 0, and the answer is trimmed to 4.
  F.Prompts.Expect({TPromptAnswer::Input("7"), TPromptAnswer::Input(" 4 ")});
  F.Click("mnuBaseLapSpecificLap");
  EXPECT_EQ(F.Core->BaseLapCar, "7");
  EXPECT_EQ(F.Core->BaseLapNumber, 4);
  EXPECT_EQ(F.Prompts.Asked().back().Text, "Base Lap Lap Number: 0");
  F.Prompts.Expect(TPromptAnswer::Input("x"));
  F.Click("mnuCompareSpecificLap");
  EXPECT_EQ(F.Core->CompareLapNumber, 0);
  EXPECT_TRUE(F.Prompts.AllAnswered());
}

TEST(ChartOptionsPass, MaxLapsAsksWhenTurnedOnAndStopsOnAnUnreadableNumber) {
  TOptionsFixture F;
  F.Core->MaxLapsToGraph = 10;
  F.Prompts.Expect(TPromptAnswer::Input("20"));
  F.Click("mnuMaxLaps");
  EXPECT_EQ(F.CaptionOf("mnuMaxLaps"), "Max Laps [20]");
  // Off: no question, the bottom axis freed.
  TChartAxis& B = F.Chart.Axis(TAxisSide::Bottom);
  // Cleared by hand so that the click has something to free; the single question counted below is
  // the one from turning the item on.
  B.Automatic = B.AutomaticMinimum = B.AutomaticMaximum = false;
  F.Click("mnuMaxLaps");
  EXPECT_FALSE(F.On("mnuMaxLaps"));
  EXPECT_TRUE(B.AutomaticMinimum && B.AutomaticMaximum);
  EXPECT_EQ(F.Prompts.Asked().size(), 1u);
  // "abc": the error shown, the caption rewritten with the old value, no redraw.
  const uint64_t Refreshes = F.Core->Refreshes();
  F.Prompts.Expect(TPromptAnswer::Input("abc"));
  F.Click("mnuMaxLaps");
  EXPECT_EQ(F.Core->MaxLapsToGraph, 20);
  EXPECT_EQ(F.CaptionOf("mnuMaxLaps"), "Max Laps [20]");
  EXPECT_EQ(F.Prompts.Asked().back().Text, "'abc' is not a valid integer value");
  EXPECT_EQ(F.Core->Refreshes(), Refreshes);
}

TEST(ChartOptionsPass, TelemetryPromptsOfARestoredTelemetryChart) {
  TOptionsFixture F;
  SetChecked(F.Menus, "mnuTelemetry", true);
  F.Core->TelemetryDisplayDuration = 0;
  F.Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  // Called directly with the axis item as sender while telemetry is checked. A stored duration of
  // 0 is offered as 5:00, and cancelling still stores that offer, 5 x 60 x 1000 = 300000 ms. The
  // same pass then unchecks telemetry, so the next part has to check it again.
  toggleChartMenuItem(*F.Core, F.Session, "mnuvsTimeOfDay", true);
  ASSERT_EQ(F.Prompts.Asked().size(), 1u);
  EXPECT_EQ(F.Prompts.Asked()[0].Caption, "Telemetry Time to display");
  EXPECT_EQ(F.Prompts.Asked()[0].Shown, "5:00");
  EXPECT_EQ(F.Core->TelemetryDisplayDuration, 300000);
  EXPECT_FALSE(F.On("mnuTelemetry"));
  // Restored again: the lap count, 1 for an unreadable answer.
  SetChecked(F.Menus, "mnuTelemetry", true);
  F.Prompts.Expect(TPromptAnswer::Input("zz"));
  toggleChartMenuItem(*F.Core, F.Session, "mnuvsLapDistance", true);
  EXPECT_EQ(F.Prompts.Asked().back().Caption, "Telemetry Laps to display");
  EXPECT_EQ(F.Core->TelemetryLaps, 1);
}

TEST(ChartOptionsPass, CarListModesMarkUnderTheLock) {
  TOptionsFixture F;
  F.AddCar("1", 0);
  F.AddCar("2", 1);
  F.AddCar("3", 0);
  F.Team.Number = "3";
  F.Team.ClassIndex = 0;
  SetVisible(F.Menus, "mnuMyClass", true);
  F.Click("mnuSelectAllCars");
  // Drops the events of the setup click, so the first four entries belong to the class click
  // alone. The size is asserted before the slice, as a shorter list would put begin() + 4 out of
  // range; later events are not compared.
  F.Events.clear();
  F.Click("mnuMyClass");
  EXPECT_EQ(F.Core->CarList, (std::vector<std::string>{"1", "3"}));
  EXPECT_FALSE(F.On("mnuSelectAllCars"));
  ASSERT_GE(F.Events.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(F.Events.begin(), F.Events.begin() + 4),
            (std::vector<std::string>{"lock", "mark 1", "mark 3", "unlock"}));
  F.Events.clear();
  F.Click("mnuClearAllCars");
  EXPECT_TRUE(F.Core->CarList.empty());
  for (const char* N : {"mnuClearAllCars", "mnuSelectAllCars", "mnuMyClass"}) EXPECT_FALSE(F.On(N)) << N;
  ASSERT_GE(F.Events.size(), 4u);
  // Only the cars that were in the list are unmarked, so car 2 does not appear.
  EXPECT_EQ(std::vector<std::string>(F.Events.begin(), F.Events.begin() + 4),
            (std::vector<std::string>{"lock", "unmark 1", "unmark 3", "unlock"}));
  // A team car without a class builds nothing.
  F.Team.ClassIndex = -1;
  F.Click("mnuMyClass");
  EXPECT_TRUE(F.Core->CarList.empty());
}

TEST(ChartOptionsPass, SectionItemsOnePerAliasInTwoGroups) {
  TOptionsFixture F;
  F.Sections = {"S1", "T-2 a", "S1", ""};
  F.Click("mnuSectionAnalysis");
  EXPECT_TRUE(F.Seen("mnuSelectSection"));
  F.Sections.push_back("Pit In");
  // The whole alias list is passed again with group 2, yet only "Pit In" is new: aliases that
  // already have an item keep it and stay in group 1.
  AddSectionItems(*F.Core, F.Sections, 2);  // the popup's own
  F.Click("mnuSectionAnalysis");
  const TMenuItem Parent = F.Menus.Find("mnuSelectSection");
  std::vector<std::string> Captions, Names;
  for (TMenuItem I : F.Menus.Children(Parent)) {
    Captions.push_back(F.Menus.Caption(I));
    Names.push_back(F.Menus.Name(I));
  }
  EXPECT_EQ(Captions, (std::vector<std::string>{"S1", "T-2 a", "", "Pit In"}));
  // Names drop blanks and turn "-" into "_". The empty alias leaves nothing to build on and takes
  // its place among the kept items, 2, as the repeated S1 was skipped.
  EXPECT_EQ(Names, (std::vector<std::string>{"mnuS1", "mnuT_2a", "mnu_2", "mnuPitIn"}));
  EXPECT_EQ(F.Core->SectionGroups["mnuPitIn"], 2);
  EXPECT_EQ(F.Core->SectionGroups["mnuS1"], 1);
  // Exclusive within a group, and the builders read the checked caption.
  F.Click("mnuS1");
  F.Click("mnuT_2a");
  EXPECT_FALSE(F.On("mnuS1"));
  EXPECT_EQ(CheckedSectionAlias(F.Menus), "T-2 a");
  // Pit In is in the other group, so checking it leaves T-2 a checked.
  F.Click("mnuPitIn");
  EXPECT_TRUE(F.On("mnuT_2a"));
  EXPECT_TRUE(F.On("mnuPitIn"));
}

TEST(ChartOptionsPass, PauseMarksTheCaptionAndVirtualLeaderFollowsItsItem) {
  TOptionsFixture F;
  SetChecked(F.Menus, "mnuPause", true);
  F.Click("mnuLapTimeAnalysis");
  EXPECT_EQ(F.Caption, "Laptime Chart (PAUSED)");
  SetChecked(F.Menus, "mnuPause", false);
  F.Click("mnuGapAnalysis");
  F.Core->VirtualCars = {"12G1.5"};
  // Turning the item on appends "L" behind the cars already there, and turning it off removes that
  // entry alone.
  F.Click("mnuLapBehindLeader");
  EXPECT_EQ(F.Core->VirtualCars, (std::vector<std::string>{"12G1.5", "L"}));
  F.Click("mnuLapBehindLeader");
  EXPECT_EQ(F.Core->VirtualCars, (std::vector<std::string>{"12G1.5"}));
  // A command's own item flips once per run.
  toggleChartMenuItem(*F.Core, F.Session, "mnuTimeRange", false);
  EXPECT_TRUE(F.On("mnuTimeRange"));
  toggleChartMenuItem(*F.Core, F.Session, "mnuTimeRange", false);
  EXPECT_FALSE(F.On("mnuTimeRange"));
}

}  // namespace
