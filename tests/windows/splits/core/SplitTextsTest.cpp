// The split analysis' caption, title row and column widths as plain
// functions of the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/splits/core/SplitAnalysis.h"

namespace {

// Runs the split title, caption and width functions directly on option structs, with no session,
// feed or table behind them. Most tests walk a case table and compare whole lists by position,
// because titles such as "Delta" and "Lap" recur in every section group. The title row also
// supplies the first section column and the group size that the width test passes on, so a change
// to the layout reaches both.
TEST(SplitsCaption, FollowsTheFirstCheckedMode) {
  struct Case {
    // When several modes are set, Drivers wins over Rolling and Rolling over Average.
    bool Drivers, Rolling, Average;
    // A count below 1 reads as a share, so 0.5 gives "50%" and 0.125 gives "12%" without decimals,
    // while 3 stays a number of splits. With Floating off the average caption drops the count as
    // well.
    double Count;
    bool Floating;
    // In seconds: 3723.5 is 1 h, 2 min and 3.5 s, and 10 prints without hours or minutes. At 0 the
    // bracketed part is left out even when Floating is set.
    double Elapsed;
    const char* Want;
  } Cases[] = {
      {false, false, false, 0, true, 3723.5, "F1 - Best Splits Analysis [R at 1:02:03.500]"},
      {false, false, false, 0, false, 3723.5, "F1 - Best Splits Analysis"},
      {false, false, false, 0, true, 0, "F1 - Best Splits Analysis"},
      {true, true, true, 0.5, true, 10, "F1 - Driver Best Splits Lap Analysis [R at 10.000]"},
      {false, true, true, 0.5, true, 10, "F1 - Best Rolling Lap Analysis [R at 10.000]"},
      {false, false, true, 0.5, true, 10, "F1 - Average Best 50% Splits Analysis [R at 10.000]"},
      {false, false, true, 0.125, true, 10, "F1 - Average Best 12% Splits Analysis [R at 10.000]"},
      {false, false, true, 3, true, 10, "F1 - Average Best 3 Splits Analysis [R at 10.000]"},
      {false, false, true, 3, false, 10, "F1 - Average Best"},
  };
  for (const Case& C : Cases) {
    TSplitChecks K;
    K.ShowByDrivers = C.Drivers;
    K.BestRollingLap = C.Rolling;
    K.AverageTimes = C.Average;
    EXPECT_EQ(SplitCaption(K, C.Count, C.Floating, "R", C.Elapsed), C.Want);
  }
}

TEST(SplitsTitles, LayOutEachSectionGroup) {
  TSplitChecks K;
  TSplitProgram P;
  // Eight fixed columns (0 to 7) come first, then six per section: S01 starts at 8, LAP at 14, and
  // Rating and Engine follow at 20 and 21. The rank title swaps the section's first letter for R,
  // hence "RAP".
  const auto T = SplitTitleRow({"S01", "LAP"}, K, P);
  const std::vector<std::string> Want = {"",    "Pos",   "Nr",  "Class", "Driver",  "Theoretical", "Delta",
                                         "FL-OL", "S01", "Delta", "R01", "Lap",     "Elapsed",     "TOD",
                                         "LAP", "Delta", "RAP", "Lap",   "Elapsed", "TOD",         "Rating",
                                         "Engine"};
  EXPECT_EQ(T.Titles, Want);
  EXPECT_EQ(T.FirstSectionCol, 8);
  EXPECT_EQ(T.SectionColumns, 6);

  K.AverageTimes = true;
  K.SortBySections = true;
  P.DeltaPercentage = true;
  // With both options set, a group has seven columns and "Nr" leads it, so the section's name
  // moves from 8 to 9.
  const auto A = SplitTitleRow({"S01"}, K, P);
  const std::vector<std::string> WantA = {"",    "Pos",     "Nr",    "Class",  "Driver", "Theoretical", "Delta %",
                                          "FL-OL %", "Nr",  "S01",   "Delta %", "Top 5",  "Top 10",      "SD",
                                          "Median",  "Rating", "Engine"};
  EXPECT_EQ(A.Titles, WantA);
  EXPECT_EQ(A.SectionColumns, 7);
}

// With "Use Alternate Section Names" the column naming a section shows its
// alias; the group's other columns, a section without an alias and the
// fixed columns keep their titles.
TEST(SplitsTitles, AlternateSectionNamesShowTheAliases) {
  const TTrackSectionNames Names{{"S01", "LAP", "S02"}, {"Turn 1", "", "Back"}};
  TSplitChecks K;
  const auto T = SplitTitleRow({"S01", "LAP", "S02"}, K, TSplitProgram{});
  // K is reused, so the unsorted row has to be built before this flag is set.
  K.SortBySections = true;
  const auto Sorted = SplitTitleRow({"S01", "LAP", "S02"}, K, TSplitProgram{});
  struct Case {
    const char* Name;
    bool BySections, Use;
    // Groups start at 8 + 6 * n, which puts the third section at 20. Column 99 lies past the last
    // title and yields an empty text.
    int32_t Col;
    const char* Want;
  } Cases[] = {
      {"section column", false, true, 8, "Turn 1"}, {"off", false, false, 8, "S01"},
      {"its delta", false, true, 9, "Delta"},        {"no alias", false, true, 14, "LAP"},
      {"third group", false, true, 20, "Back"},      {"fixed column", false, true, 4, "Driver"},
      {"sorted: Nr stays", true, true, 8, "Nr"},     {"sorted: the section", true, true, 9, "Turn 1"},
      {"outside", false, true, 99, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSplitChecks Ck;
    Ck.SortBySections = C.BySections;
    EXPECT_EQ(SplitTitleText(C.BySections ? Sorted.Titles : T.Titles, C.Col, Ck, 8, 6, C.Use, Names), C.Want);
  }
}

TEST(SplitsWidths, OptionsHideTheirColumns) {
  const std::vector<std::string> Names = {"S01", "T02", "LAP"};
  // Parallel to Names. T02, of type "T", shows up only in the case that sets SpeedTraps; LAP
  // appears in no expected list although it shares S01's type.
  const std::vector<std::string> Types = {"S", "T", "S"};
  const auto Find = [&](const std::string& Title) -> int32_t {
    for (size_t I = 0; I < Names.size(); ++I)
      if (Names[I] == Title) return static_cast<int32_t>(I);
    return -1;
  };
  const auto Width = [](const std::string& S) { return static_cast<int32_t>(S.size()) * 7; };
  struct Case {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*Set)(TSplitChecks&);
    std::vector<std::string> Visible;  // titles with a width, in order
  } Cases[] = {
      {"defaults",
       [](TSplitChecks&) {},
       {"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL", "S01", "Delta", "R01", "Engine"}},
      {"hide section times",
       [](TSplitChecks& K) { K.HideSectionTimes = true; },
       {"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL", "Engine"}},
      {"speed traps, deltas and ranks hidden, elapsed and TOD shown, drivers",
       [](TSplitChecks& K) {
         K.SpeedTraps = true;
         K.HideDeltas = true;
         K.HideSectionRank = true;
         K.IncludeLap = true;
         K.IncludeElapsedTime = true;
         K.IncludeTOD = true;
         // This is the one case that expects "Rating" to have a width.
         K.ShowByDrivers = true;
       },
       {"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL", "S01", "Lap", "Elapsed", "TOD", "T02", "Lap",
        "Elapsed", "TOD", "Rating", "Engine"}},
      {"average times hides where each time was set",
       [](TSplitChecks& K) {
         K.IncludeLap = true;
         K.IncludeTOD = true;
       },
       {"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL", "S01", "Delta", "R01", "Engine"}},
      {"sorted layout: groups start at their number column",
       [](TSplitChecks& K) {
         K.SortBySections = true;
         K.Engine = false;
       },
       {"Pos", "Nr", "Class", "Driver", "Theoretical", "Delta", "FL-OL", "Nr", "S01", "Delta", "Engine"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSplitChecks K;
    C.Set(K);
    // The case's name acts as a switch here: renaming it in the table alone would leave
    // AverageTimes off, and Lap and TOD would no longer be hidden.
    if (std::string(C.Name) == "average times hides where each time was set") K.AverageTimes = true;
    const TSplitTitles T = SplitTitleRow(Names, K, TSplitProgram());
    const auto W = SplitColumnWidths(T.Titles, K, T.FirstSectionCol, T.SectionColumns, Find, Names, Types, Width);
    std::vector<std::string> Visible;
    // A width of 0 means a hidden column.
    for (size_t I = 0; I < W.size(); ++I)
      if (W[I] > 0) Visible.push_back(T.Titles[I]);
    EXPECT_EQ(Visible, C.Visible);
  }
}

TEST(SplitsWidths, SampleTextsSetTheWidths) {
  const std::vector<std::string> Titles = {"", "Pos", "Driver", "Theoretical", "Elapsed"};
  TSplitChecks K;
  // Sections would start at column 8, beyond these five titles, so "Elapsed" counts as a fixed
  // column and keeps its width. At one unit per character the results show sample length plus 4:
  // "Theoretical" has 11 letters but gets 8 + 4.
  const auto W = SplitColumnWidths(Titles, K, 8, 6, [](const std::string&) { return -1; }, {}, {},
                                   [](const std::string& S) { return static_cast<int32_t>(S.size()); });
  EXPECT_EQ(W, (std::vector<int32_t>{0, 2 + 4, 16 + 4, 8 + 4, 13 + 4}));
}

}  // namespace
