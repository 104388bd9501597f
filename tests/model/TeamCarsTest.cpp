// The team car list: one normal form whoever typed it, the team car's
// number, and membership of the list.

#include <gtest/gtest.h>

#include "model/TeamCars.h"

TEST(TeamCarListTest, EveryListHasOneNormalForm) {
  const std::pair<const char*, const char*> Cases[] = {
      {" 12  7 ", "12,7"}, {"12, 7", "12,7"},      {"12 , 7", "12,7"}, {"12   7", "12,7"},
      {"12,,7", "12,7"},   {",12,", "12"},         {"", ""},           {"   ", ""},
      {"12\t7", "12,7"},   {"12, 7 ,3", "12,7,3"}, {"7", "7"},         {"1A , 2B", "1A,2B"},
  };
  for (const auto& [Text, Want] : Cases) EXPECT_EQ(NormaliseTeamCars(Text), Want) << "\"" << Text << "\"";
  EXPECT_EQ(TeamCarNumber("12,7"), "12");
  EXPECT_EQ(TeamCarNumber(" 12 "), "12");
  EXPECT_TRUE(IsTeamCarNumber("12,7", "7"));
  EXPECT_FALSE(IsTeamCarNumber("12,7", "1"));
  EXPECT_FALSE(IsTeamCarNumber("12,7", ""));
}
