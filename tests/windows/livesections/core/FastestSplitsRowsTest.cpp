// The rows of the fastest splits grid that are hidden, by the team car
// list, the hide options, the track and the run type.
#include "windows/livesections/core/LiveSections.h"

#include <gtest/gtest.h>

namespace {

TEST(FastestSplitsRowsTest, HiddenRows) {
  TSplitsRowOptions Road;
  Road.TeamCarsEmpty = true;
  Road.RunType = "Q";
  EXPECT_EQ(HiddenFastestSplitsRows(Road), (std::vector<int>{2, 3, 5, 6, 7}));  // rows 0, 1 and 4 shown
  TSplitsRowOptions Oval = Road;
  Oval.OvalTrack = true;
  EXPECT_EQ(HiddenFastestSplitsRows(Oval), (std::vector<int>{2, 3, 5, 6}));
  TSplitsRowOptions Team;
  Team.HideDeltaRank = true;
  Team.HideTeamLive = true;
  EXPECT_EQ(HiddenFastestSplitsRows(Team), (std::vector<int>{3, 6, 7}));
  EXPECT_TRUE(HiddenFastestSplitsRows(TSplitsRowOptions{}).empty());
}

}  // namespace
