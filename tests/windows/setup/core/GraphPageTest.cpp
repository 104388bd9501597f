// The Graphing page's rules: the groups loaded from the first checked item,
// the controls shown by the window's items, and the section list.
#include <gtest/gtest.h>

#include <set>

#include "windows/setup/core/GraphPage.h"

namespace {

// Both sets are captured by value, so the callbacks stay valid after the caller's temporary sets
// are gone. An item in neither set answers false without an error, so a misspelt item name in a
// case looks just like an unchecked or hidden one.
TGraphItemState SetupGraphState(const std::set<std::string>& Checked, const std::set<std::string>& Visible) {
  TGraphItemState S;
  S.Checked = [Checked](const std::string& I) { return Checked.count(I) > 0; };
  S.Visible = [Visible](const std::string& I) { return Visible.count(I) > 0; };
  return S;
}

// The reference points into the table that GraphRadioRows() hands out, so that table has to
// outlive this call. An unknown group throws, which makes a typo in a case fail the test instead
// of comparing some other row.
const TGraphRadioRow& SetupGraphGroup(const char* Group) {
  for (const TGraphRadioRow& R : GraphRadioRows())
    if (std::string(R.Group) == Group) return R;
  throw std::runtime_error(Group);
}

}  // namespace

TEST(SetupGraphPage, GroupsTakeTheFirstCheckedItem) {
  const struct {
    const char* Group;
    std::set<std::string> Checked;
    int32_t Index;
  } Cases[] = {{"rdoCompareLap", {"mnuCompareCurrentLap"}, 3},
               {"rdoCompareLap", {}, 0},
               {"rdoGraphType", {"mnuSectionAnalysis", "mnuGapAnalysis"}, 1},
               {"rdoBaseLap", {"mnuBaseLapZero"}, 7},
               {"rdoGapAnalysisBaseLap", {"mnuvsAverageLap"}, 3}};
  for (const auto& C : Cases)
    EXPECT_EQ(GraphRadioIndex(SetupGraphGroup(C.Group), SetupGraphState(C.Checked, {})), C.Index) << C.Group;
}

TEST(SetupGraphPage, ControlsShowWithTheirItems) {
  const struct {
    const char* Name;
    std::set<std::string> Checked, Visible;
    // Want names just the controls a case is about; the others in the returned map are not
    // compared.
    std::map<std::string, bool> Want;
  } Cases[] = {
      {"gap analysis",
       {"mnuGapAnalysis"},
       {"mnuSelectBaseLap", "mnuGraphAsSpeed"},
       {{"rdoGapAnalysisBaseLap", true}, {"btnAddVirtualCar", true}, {"rdoBaseLap", true}, {"rdoCompareLap", false},
        {"ckGraphSpeed", true}, {"ckYellowLaps", false}, {"ckDriverName", true}, {"SectionList", false}}},
      {"section analysis",
       {"mnuSectionAnalysis"},
       {"mnuSelectLap", "mnuMaxLaps", "mnuSetMinMax"},
       {{"rdoGapAnalysisBaseLap", false}, {"btnAddVirtualCar", false}, {"rdoCompareLap", true}, {"SectionList", true},
        {"edtMaxLaps", true}, {"btnSetMinMax", true}, {"ckDriverName", true}}},
      {"nothing shown", {}, {}, {{"ckDriverName", true}, {"ckLeaderOnTop", false}, {"edtMaxLaps", false}}},
  };
  for (const auto& C : Cases) {
    const auto Shown = GraphControlsShown(SetupGraphState(C.Checked, C.Visible));
    // at() throws for a control the map does not hold, so a renamed control fails here rather than
    // passing as hidden.
    for (const auto& [Control, On] : C.Want) EXPECT_EQ(Shown.at(Control), On) << C.Name << " " << Control;
  }
}

TEST(SetupGraphPage, TheSectionListLeavesOutPitsAndTrapsAndOnlyGrows) {
  std::vector<TGraphSectionEntry> List;
  // PI, SP1, PitLane and ACC drop out by their type, and the second S1 adds no second entry, which
  // leaves S1, S2 and Lap in track order. The check given as "&S2" still lands on S2.
  const std::vector<TTrackSection> Track = {
      {"S1", "S"}, {"PI", "P"}, {"SP1", "T"}, {"S2", "S"}, {"PitLane", "LP"}, {"S1", "C"}, {"ACC", "SP"}, {"Lap", "L"}};
  AddGraphSections(List, Track, {{"&S2", true}});
  EXPECT_EQ(List, (std::vector<TGraphSectionEntry>{{"S1", false}, {"S2", true}, {"Lap", false}}));
  // Shown again with another item checked: the old check stays, nothing goes.
  AddGraphSections(List, {{"S1", "S"}, {"S3", "S"}}, {{"s1", true}});
  // The check for "s1" reaches S1 in spite of its case, S2 stays checked though this call does not
  // mention it, Lap stays though the track no longer has it, and S3 goes to the end.
  EXPECT_EQ(List, (std::vector<TGraphSectionEntry>{{"S1", true}, {"S2", true}, {"Lap", false}, {"S3", false}}));
  EXPECT_TRUE(CaptionsMatch("&Sector 1", "sector 1"));
  EXPECT_FALSE(CaptionsMatch("Sector 1", "Sector 2"));
}
