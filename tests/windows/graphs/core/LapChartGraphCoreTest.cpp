// The lap chart graph's headless part: "Add Car"'s answer cut into numbers,
// the line names and statements, and the cars "Add All Cars" chooses by
// the class items and "Exclude Other Classes".
#include <gtest/gtest.h>

#include <map>

#include "windows/graphs/core/LapChartGraph.h"

namespace {

TEST(LapChartGraphCoreTest, AddCarAnswersGiveTheNumbersUpToTheFirstEmptyOne) {
  struct TCase {
    std::string Answer;
    std::vector<std::string> Cars;
  } const Cases[] = {
      {"12 7", {"12", "7"}},   {"12, 7", {"12"}},         {" 12 ", {"12"}},  {"12,7,3", {"12", "7", "3"}},
      {"", {}},                {"   ", {}},              {"12  7", {"12"}}, {",12", {}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(LapChartCarsOfAnswer(C.Answer), C.Cars) << "'" << C.Answer << "'";
  EXPECT_EQ(LapChartSeriesName(" 12 "), "Car_12");
  EXPECT_NE(LapChartPositionsSql(true).find("ClassRank AS P"), std::string::npos);
  EXPECT_NE(LapChartPositionsSql(false).find("Rank AS P"), std::string::npos);
  EXPECT_EQ(LapChartPositionsSql(false).find("ClassRank"), std::string::npos);
}

TEST(LapChartGraphCoreTest, AddAllCarsFollowsTheClassItems) {
  const std::vector<TLapChartCandidate> Order = {{"1", "A"}, {"2", "B"}, {"3", ""}, {"4", "A"}, {"5", "C"}};
  // Class B's item unchecked; C has no item.
  const std::map<std::string, bool> Items = {{"A", true}, {"B", false}};
  const auto Item = [&Items](const std::string& Class) -> std::optional<bool> {
    const auto I = Items.find(Class);
    return I == Items.end() ? std::nullopt : std::optional<bool>(I->second);
  };
  struct TCase {
    const char* Name;
    size_t Classes;
    bool Exclude;
    std::string Team;
    std::vector<std::string> Cars;
  } const Cases[] = {
      {"class B unchecked", 3, false, "", {"1", "3", "4", "5"}},
      {"one class: the items do not count", 1, false, "", {"1", "2", "3", "4", "5"}},
      {"exclude: the team car's class", 3, true, "A", {"1", "4"}},
      {"exclude without a team car class", 3, true, "", {"1", "3", "4", "5"}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(LapChartAllCars(Order, C.Classes, Item, C.Exclude, C.Team), C.Cars) << C.Name;
}

// The check marks' lines, look by look: newly checked cars are added in the
// order given, unchecked ones lose only the lines their checks gave, a
// claimed line stays, and after "Clear All" only new checks add lines.
TEST(LapChartGraphCoreTest, CheckMarksAddAndTakeOffOnlyTheirOwnLines) {
  using TList = std::vector<std::string>;
  TLapChartChecks Checks;
  const struct {
    const char* Step;
    TList Checked;  // the cars checked at this look
    TList Add, Remove;
  } Looks[] = {
      {"first look", {"12", " 7", "3"}, {"12", "7", "3"}, {}},
      {"nothing changed", {"12", "7", "3"}, {}, {}},
      {"7 unchecked, 9 checked", {"12", "3", "9"}, {"9"}, {"7"}},
      {"a number twice and an empty one", {"12", "3", "9", "12", ""}, {}, {}},
  };
  for (const auto& L : Looks) {
    const TLapChartChecks::TChange C = Checks.Follow(L.Checked);
    EXPECT_EQ(C.Add, L.Add) << L.Step;
    EXPECT_EQ(C.Remove, L.Remove) << L.Step;
  }
  // A command claimed 12: unchecked, its line stays; 3's goes.
  Checks.Claimed("12");
  EXPECT_EQ(Checks.Follow({"9"}).Remove, TList{"3"});
  // "Clear All": 9 stays off while checked, a new check comes, and a car
  // unchecked and checked again comes back.
  Checks.Cleared();
  EXPECT_TRUE(Checks.Follow({"9"}).Add.empty());
  EXPECT_TRUE(Checks.Follow({"9", "5"}).Remove.empty());
  EXPECT_TRUE(Checks.Follow({"5"}).Remove.empty());  // 9 had no line to take off
  EXPECT_EQ(Checks.Follow({"5", "9"}).Add, TList{"9"});
}

}  // namespace
