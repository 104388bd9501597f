// The host's list of window families: lookups by menu item and by class,
// the refresh groups the families join, and one descriptor per family.
#include <gtest/gtest.h>

#include "windows/frame/host/core/WindowModule.h"

namespace {

// Refresh may be left out, so a family can join no refresh group at all. The replacement test
// below depends on that to make a group lose its member.
TWindowModule Module(const std::string& Name, std::vector<std::string> Classes, std::vector<std::string> Items,
                     std::vector<TModuleRefresh> Refresh = {}) {
  TWindowModule M;
  M.Name = Name;
  M.Classes = std::move(Classes);
  M.ToggleItems = std::move(Items);
  M.Refresh = std::move(Refresh);
  return M;
}

// The two families share no class, item or refresh group, so a hit in a lookup can come from one
// of them alone. "pitwall" is added first and "maps" second, which lets a test see whether a
// replacement keeps its place.
TWindowModules TwoFamilies() {
  TWindowModules L;
  L.Add(Module("pitwall", {"TfrmRunningOrder", "TfrmPitWindows"}, {"mnuRunningOrder", "mnuPitWindows"},
               {TModuleRefresh::Crossings}));
  L.Add(Module("maps", {"PrimaryTrackMap", "TfrmLinearMap"}, {"mnuLinearMap"}, {TModuleRefresh::DisplayTick}));
  return L;
}

TEST(WindowModulesTest, ItemsAndClassesFindTheirFamily) {
  const TWindowModules L = TwoFamilies();
  struct TCase {
    const char* Item;
    const char* Family;  // "" none
  } Cases[] = {
      {"mnuRunningOrder", "pitwall"}, {"mnuPitWindows", "pitwall"}, {"mnuLinearMap", "maps"},
      {"mnuFastestSplits", ""},       {"", ""},                     {"mnuRunningOrde", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    const TWindowModule* M = L.OwnerOfItem(C.Item);
    // A null owner is read as an empty name, so "" in the table means that no family may be found.
    // "mnuRunningOrde" lacks its last letter and catches a lookup that would accept a prefix.
    EXPECT_EQ(M ? M->Name : std::string(), C.Family);
  }
  ASSERT_NE(L.OwnerOfClass("TfrmLinearMap"), nullptr);
  EXPECT_EQ(L.OwnerOfClass("TfrmLinearMap")->Name, "maps");
  EXPECT_EQ(L.OwnerOfClass("TF1"), nullptr);
  EXPECT_EQ(L.OwnerOfClass(""), nullptr);
  EXPECT_TRUE(L.Joins(TModuleRefresh::Crossings));
  EXPECT_TRUE(L.Joins(TModuleRefresh::DisplayTick));
  EXPECT_FALSE(L.Joins(TModuleRefresh::Laps));
}

TEST(WindowModulesTest, AFamilyRegistersOnceAndKeepsItsPlace) {
  TWindowModules L = TwoFamilies();
  // The family's second descriptor replaces its first where it stood.
  L.Add(Module("pitwall", {"TfrmRunningOrder"}, {"mnuRunningOrder"}));
  ASSERT_EQ(L.All().size(), 2u);
  EXPECT_EQ(L.All()[0].Name, "pitwall");
  EXPECT_EQ(L.All()[1].Name, "maps");
  EXPECT_EQ(L.OwnerOfItem("mnuPitWindows"), nullptr) << "the replaced descriptor's items are gone";
  // The new descriptor came without refresh groups and "maps" joins only DisplayTick, so Crossings
  // has no member left.
  EXPECT_FALSE(L.Joins(TModuleRefresh::Crossings));
  ASSERT_NE(L.Find("maps"), nullptr);
  EXPECT_EQ(L.Find("graphs"), nullptr);
}

}  // namespace
