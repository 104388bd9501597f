// The setup dialog's results lists over a results layout, the key hints and
// the feed address history with its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "windows/setup/core/ResultsFields.h"
#include "windows/setup/core/ServerAddressHistory.h"

namespace {

TColumnLayout SetupLayoutOf(std::initializer_list<const char*> Titles) {
  TColumnLayout L;
  int32_t W = 10;
  for (const char* T : Titles) L.Columns.push_back({T, W++});
  return L;
}

std::vector<std::string> SetupTitles(const TColumnLayout& L) {
  std::vector<std::string> Out;
  for (const TColumnEntry& C : L.Columns) Out.push_back(C.Title);
  return Out;
}

}  // namespace

TEST(SetupResultsHints, DescribeEveryKind) {
  const struct {
    const char* Key;
    const char* Hint;
  } Cases[] = {
      {"CLSDiff", "CLSDiff - Gap to class leader"},
      {"TOP_5", "TOP_5 - Average of top 5 lap"},
      {"TOP_10%", "TOP_10% - Average of top 10% lap"},
      {"BSD_T3", "BSD_T3 - Best Sector time/speed delta to leader for T3"},
      {"BLD_S1", "BLD_S1 - Best Lap Sector time/speed delta to leader for S1"},
      {"BL_S1", "BL_S1 - Best Lap Sector time/speed for S1"},
      {"BS_T3", "BS_T3 - Best Sector time/speed for T3"},
      {"2ndFTime", "2ndFTime - 2nd fastest lap time"},
      {"FTime", "FTime"},  // "FTime" only counts from the second character
      {"Sponsor", "Sponsor"},
      {"Line", "Line"},
      {"clsdiff", "clsdiff"},  // the vocabulary compares with regard to case
      {"\u00b1 Restart", "\u00b1 Restart - Total Change in position on Restarts"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ResultsFieldHint(C.Key), C.Hint) << C.Key;
}

TEST(SetupResultsLists, LoadListsEachKeyOnceAndKeepsAvailableOrder) {
  TResultsFieldLists Lists;
  TColumnLayout L = SetupLayoutOf({"P", "Nr", "", "Name", "Nr", "BS_T3"});
  EXPECT_TRUE(LoadResultsLists(Lists, L));
  EXPECT_EQ(SetupTitles(L), (std::vector<std::string>{"P", "Nr", "Name", "Nr", "BS_T3"}));
  EXPECT_EQ(Lists.Selected, (std::vector<std::string>{"P", "Nr", "Name", "BS_T3"}));
  ASSERT_EQ(Lists.Available.size(), 57u);
  EXPECT_EQ(Lists.Available.front(), "Laps");
  // A second load appends nothing and keeps what the page put back.
  Lists.Available.erase(Lists.Available.begin());
  Lists.Available.push_back("Laps");
  EXPECT_FALSE(LoadResultsLists(Lists, L));
  EXPECT_EQ(Lists.Available.size(), 57u);
  EXPECT_EQ(Lists.Available.back(), "Laps");
}

TEST(SetupResultsLists, AddRemoveAndMove) {
  TResultsFieldLists Lists;
  TColumnLayout L = SetupLayoutOf({"Nr", "Name", "Imp", "TOP_5", "BS_T3"});
  LoadResultsLists(Lists, L);
  // Nothing chosen: nothing happens.
  EXPECT_FALSE(AddResultsField(Lists, L, -1));
  EXPECT_FALSE(RemoveResultsField(Lists, L, -1));
  EXPECT_FALSE(AddResultsField(Lists, L, static_cast<int32_t>(Lists.Available.size())));
  // Adding "P" (the first available key) appends it as the last column.
  ASSERT_EQ(Lists.Available.front(), "P");
  EXPECT_TRUE(AddResultsField(Lists, L, 0));
  EXPECT_EQ(SetupTitles(L).back(), "P");
  EXPECT_EQ(Lists.Selected.back(), "P");
  EXPECT_EQ(Lists.Available.front(), "Laps");
  // Removing "P": no earlier standard key is available, so it goes first.
  EXPECT_TRUE(RemoveResultsField(Lists, L, 5));
  EXPECT_EQ(Lists.Available.front(), "P");
  // "Imp" goes back after the nearest earlier available key ("3rdFTime").
  EXPECT_TRUE(RemoveResultsField(Lists, L, 2));
  EXPECT_EQ(Lists.Available.back(), "Imp");
  // A top-laps key and a custom key drop their columns and are not listed.
  const size_t Available = Lists.Available.size();
  EXPECT_TRUE(RemoveResultsField(Lists, L, 2));
  EXPECT_TRUE(RemoveResultsField(Lists, L, 2));
  EXPECT_EQ(Lists.Available.size(), Available);
  EXPECT_EQ(SetupTitles(L), (std::vector<std::string>{"Nr", "Name"}));
  // Moves keep the width with the title; the ends do not move.
  EXPECT_EQ(MoveResultsField(Lists, L, 0, -1), -1);
  EXPECT_EQ(MoveResultsField(Lists, L, 1, 1), -1);
  const int32_t NameWidth = L.Columns[1].Width;
  EXPECT_EQ(MoveResultsField(Lists, L, 1, -1), 0);
  EXPECT_EQ(SetupTitles(L), (std::vector<std::string>{"Name", "Nr"}));
  EXPECT_EQ(L.Columns[0].Width, NameWidth);
  EXPECT_EQ(L.NrCol, 1);
  EXPECT_EQ(Lists.Selected, (std::vector<std::string>{"Name", "Nr"}));
}

TEST(SetupResultsLists, CustomKeysAndSectionEntries) {
  const struct {
    const char* Type;
    const char* Section;
    const char* Key;
    const char* Problem;
  } Cases[] = {
      {"bs_", "T3", "bs_T3", ""},
      {"BSD_", "S1", "BSD_S1", ""},
      {"Select", "T3", "", "Select Field Type"},
      {"BL_", "Select", "", "Select Section"},
      {"BL_", "select", "BL_select", ""},
  };
  for (const auto& C : Cases) {
    std::string Problem;
    EXPECT_EQ(CustomResultsKey(C.Type, C.Section, Problem), C.Key) << C.Type << C.Section;
    EXPECT_EQ(Problem, C.Problem);
  }
  std::vector<std::string> Entries;
  AddSectionEntries(Entries, {"S1", "T3", "s1"});
  AddSectionEntries(Entries, {"S1", "T3", "S2"});
  EXPECT_EQ(Entries, (std::vector<std::string>{"S1", "T3", "S2"}));
}

TEST(SetupAddressHistory, RecordsNewestFirst) {
  const struct {
    std::vector<std::string> Before;
    const char* Address;
    std::vector<std::string> After;
  } Cases[] = {
      {{}, "10.0.0.1", {"10.0.0.1"}},
      {{"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}},
      {{"a", "b", "c"}, "a", {"a", "b", "c"}},
      // Another case: the new spelling on top, the old one kept.
      {{"a", "host.x"}, "HOST.X", {"HOST.X", "a", "host.x"}},
      {{"Host.x", "b"}, "host.x", {"Host.x", "b"}},
      // A find clears empty lines and later exact copies.
      {{"a", "", "c", "c"}, "c", {"c", "a"}},
  };
  for (const auto& C : Cases) {
    TServerAddressHistory H;
    H.Items = C.Before;
    H.Record(C.Address);
    EXPECT_EQ(H.Items, C.After) << C.Address;
  }
  TServerAddressHistory H;
  H.Items = {"a", "B"};
  EXPECT_TRUE(H.Remove("b"));
  EXPECT_FALSE(H.Remove("zz"));
  EXPECT_EQ(H.Items, std::vector<std::string>{"a"});
}

TEST(SetupAddressHistory, FileIsCp1252WithCrLf) {
  const std::filesystem::path Dir = std::filesystem::temp_directory_path() / "korvane_setup_history";
  std::filesystem::create_directories(Dir);
  const std::string File = (Dir / "ServerAddress.txt").string();
  TServerAddressHistory H;
  H.Items = {"10.0.0.2", "caf\u00e9.local"};
  std::string Error;
  ASSERT_TRUE(H.Save(File, Error)) << Error;
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  EXPECT_EQ(S.str(), std::string("10.0.0.2\r\ncaf\xe9.local\r\n"));
  TServerAddressHistory Back;
  Back.Load(File);
  EXPECT_EQ(Back.Items, H.Items);
  TServerAddressHistory Missing;
  Missing.Items = {"kept"};
  Missing.Load((Dir / "none.txt").string());
  EXPECT_EQ(Missing.Items, std::vector<std::string>{"kept"});
  EXPECT_FALSE(H.Save((Dir / "no" / "such" / "x.txt").string(), Error));
  std::filesystem::remove_all(Dir);
}
