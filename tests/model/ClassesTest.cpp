/*
 * Checks how names become indexes: race classes in ClassList, and sections and time lines in
 * TrackData, with -1 when nothing matches. The expectations rest on global lists and on ini files
 * written through the fixture. Class files are written before the first lookup, because adding a
 * class is what loads its settings. ResetModel empties the lists but leaves ClassColors.ini in
 * place, so a colour seen after it has come from disk.
 */
#include <gtest/gtest.h>

#include "StandingsFixture.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/LiveClasses.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"

namespace {

using ClassesTest = StandingsTest;

TEST_F(ClassesTest, FindRaceClassMatchesTrimmedNameWithoutCase) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"proto ", "PROTO", true},
      {"  GT Am", "gt am  ", true},
      {"GT", "GTA", false},
      {"P2", "P 2", false},
  };
  for (const auto& c : cases) {
    // Starting each pair from an empty list makes the first name index 0, so the final size tells
    // whether the second name was merged (1) or added (2).
    ResetModel();
    const int32_t a = FindRaceClass(c.first, true);
    const int32_t b = FindRaceClass(c.second, true);
    EXPECT_EQ(a, 0) << c.first;
    EXPECT_EQ(a == b, c.same) << c.first << " / " << c.second;
    EXPECT_EQ(ClassList[0].Name, Trim(c.first)) << "the class keeps the name of its first sight";
    EXPECT_EQ(ClassList.size(), c.same ? 1u : 2u);
  }
}

TEST_F(ClassesTest, BlankOrMissingClasses) {
  EXPECT_EQ(FindRaceClass("   ", true), -1);
  EXPECT_EQ(FindRaceClass("", true), -1);
  EXPECT_TRUE(ClassList.empty());
  // Without the add argument an unknown name is only reported as -1; neither the list nor
  // ClassesChanged may move.
  EXPECT_EQ(FindRaceClass("GT", false), -1);
  EXPECT_TRUE(ClassList.empty());
  EXPECT_EQ(ClassesChanged, 0);
  SetClassColor("  ", 0x123456);
  EXPECT_TRUE(ClassList.empty());
  EXPECT_FALSE(Exists("ClassColors.ini"));
  EXPECT_EQ(GetClassColor(" "), 0xFFFFFFu);
  EXPECT_EQ(RaceClassName(0), "");
  EXPECT_EQ(RaceClassName(-1), "");
}

TEST_F(ClassesTest, AddingAClassLoadsItsSettingsOnce) {
  WriteFile("ClassColors.ini",
            "[ClassColors]\nLMP=255\n[MinimumDriveTimes]\nLMP=1800000\n"
            "[MaximumDriveTimes]\nLMP=14400000\n");
  WriteFile("ClassMenus.ini", "[LSP Threshold]\nLMP=25\n");
  const int32_t index = FindRaceClass(" LMP ", true);
  ASSERT_EQ(index, 0);
  ASSERT_EQ(ClassList.size(), 1u) << "adding must not add the class a second time";
  EXPECT_EQ(ClassesChanged, 1);
  const TClassLeader& cls = ClassList[0];
  EXPECT_EQ(cls.Name, "LMP");
  EXPECT_EQ(cls.Color, 255u);
  EXPECT_EQ(cls.MinDriveTime, 1800000);
  EXPECT_EQ(cls.MaxDriveTime, 14400000);
  EXPECT_EQ(cls.LSPThreshold, 25);
  EXPECT_EQ(cls.LeaderLaps, 0);
  EXPECT_EQ(RaceClassName(0), "LMP");
}

TEST_F(ClassesTest, ColourFallsBackToBuiltInListThenWhite) {
  // The built-in table is global, so its first name is set again at the end. The checks in between
  // are EXPECT, which carry on after a failure and still reach that line.
  BuiltInClassColors[0].Name = "ORVA Proto";
  WriteFile("ClassColors.ini", "[ClassColors]\nGT=16711680\n");
  struct Case {
    const char* name;
    uint32_t color;
  };
  const Case cases[] = {
      {"GT", 0xFF0000},          // the file wins over the built-in list
      {"ORVA Proto", 0x0000FF},  // built-in, first colour
      {"orva proto x", 0xFFFFFF},
      {"Safety", 0xFFFFFF},
  };
  for (const auto& c : cases) EXPECT_EQ(GetClassColor(c.name), c.color) << c.name;
  // Asking for a colour adds the class as well: four distinct names leave four entries.
  EXPECT_EQ(ClassList.size(), 4u);
  BuiltInClassColors[0].Name = "PROTO";
}

TEST_F(ClassesTest, SetClassColorWritesTheFile) {
  SetClassColor("GT", 0x00AA00);
  ASSERT_EQ(ClassList.size(), 1u);
  EXPECT_EQ(ClassList[0].Color, 0x00AA00u);
  // The file holds colours in decimal: 0x00AA00 is 170 * 256 = 43520.
  EXPECT_NE(ReadFile("ClassColors.ini").find("GT=43520"), std::string::npos) << ReadFile("ClassColors.ini");
  ResetModel();
  EXPECT_EQ(GetClassColor("GT"), 0x00AA00u) << "read back after the class list was emptied";
}

TEST_F(ClassesTest, FindSectionByNameThenExactAlias) {
  TSectionData pit{};
  pit.Name = "PIT";
  pit.Alias = "PitLane";
  TSectionData s1{};
  s1.Name = "S1";
  s1.Alias = "pit";
  // S1 carries the alias "pit" to separate the two searches. FindSection matches "pit" to the name
  // PIT at index 0, while FindSectionExact rejects that name for its case and goes on to the alias
  // at index 1.
  TrackData.SectionList = {pit, s1};
  struct Case {
    const char* name;
    int32_t section;
    int32_t exact;
  };
  const Case cases[] = {
      {"pit", 0, 1},        // the name pass wins, without regard to case
      {"PitLane", 0, 0},    // alias
      {"pitlane", -1, -1},  // aliases match exactly
      {"s1", 1, -1},       {"", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindSection(c.name), c.section) << c.name;
    EXPECT_EQ(FindSectionExact(c.name), c.exact) << c.name;
  }
  TrackData.SectionList.clear();
  EXPECT_EQ(FindSection("PIT"), -1);
}

TEST_F(ClassesTest, FindTimeLineAddsSupplierLapLineAsT1) {
  EXPECT_EQ(FindTimeLine("FL", false), -1);
  ASSERT_EQ(FindTimeLine("FL", true), 0);
  ASSERT_EQ(TrackData.TimeLines.size(), 1u);
  EXPECT_EQ(TrackData.TimeLines[0].Name, "T1");
  EXPECT_EQ(TrackData.TimeLines[0].AKSLoopName, "FL");
  EXPECT_EQ(TrackData.TimeLines[0].LapDistance, -1.0);
  // The line added for "FL" is now found under its name as well as its alias, so neither lookup
  // may add a second one.
  EXPECT_EQ(FindTimeLine("T1", false), 0);
  EXPECT_EQ(FindTimeLine("FL", false), 0);

  struct Case {
    const char* name;
    const char* lineName;
    const char* alias;
  };
  const Case added[] = {{"T1", "T1", "FL"}, {"SFP", "SFP", "SFP"}, {"t5", "t5", "t5"}};
  for (const auto& c : added) {
    TrackData.TimeLines.clear();
    ASSERT_EQ(FindTimeLine(c.name, true), 0) << c.name;
    EXPECT_EQ(TrackData.TimeLines[0].Name, c.lineName);
    EXPECT_EQ(TrackData.TimeLines[0].AKSLoopName, c.alias);
  }
  EXPECT_EQ(FindTimeLine("T5", false), -1) << "line names match exactly";
  EXPECT_EQ(FindTimeLine("", true), -1);
  EXPECT_EQ(TrackData.TimeLines.size(), 1u);
}

}  // namespace
