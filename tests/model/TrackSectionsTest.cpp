/*
 * Checks how a short list of sections and timing lines in the global TrackData becomes a complete
 * track model. A test fills TrackData, calls BuildTrackSections, or LoadCustomSections for a
 * definition file, and looks the results up by name, because the build adds and sorts entries.
 * Section lengths are in miles, while line and section distances are in metres along the lap.
 * Default, yellow and recorded section times share the index of their section in SectionList, so
 * times recorded under another order must move with their sections. The later tests also write the
 * default lap to disk and read it back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TrackFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"

namespace {

class TrackSectionsTest : public DataFolderTest {};

// The reference points into SectionList, so it holds only until the list is next rebuilt or
// assigned. An unknown name records a failure without ending the test and yields an empty section,
// which keeps a negative index from reaching the list.
const TSectionData& Section(const std::string& name) {
  const int i = SectionIndex(name);
  EXPECT_GE(i, 0) << name;
  static const TSectionData none{};
  return i >= 0 ? TrackData.SectionList[i] : none;
}

// Works like Section: a missing line fails the test but still gives the caller an empty line to
// read, and the reference must not be kept across a build.
const TTimeLine& Line(const std::string& name) {
  const int i = LineIndex(name);
  EXPECT_GE(i, 0) << name;
  static const TTimeLine none{};
  return i >= 0 ? TrackData.TimeLines[i] : none;
}

// With no sections there is nothing to measure, so the build adds neither sections nor lines. It
// still drops the leftover speed trap and turns a time factor of 0 into 1.
TEST_F(TrackSectionsTest, EmptyTrackIsLeftAlone) {
  TrackData.Length = 2;
  TrackData.SpeedTraps.push_back(MakeSection("SP1", 0.1, "T1", "T2", "T"));
  LiveSession.TimeFactor = 0;
  BuildTrackSections();
  EXPECT_TRUE(TrackData.SectionList.empty());
  EXPECT_TRUE(TrackData.TimeLines.empty());
  EXPECT_TRUE(TrackData.SpeedTraps.empty());
  EXPECT_EQ(LiveSession.TimeFactor, 1);
}

// The LAP section alone supplies both control lines: its start T1 becomes the control line and its
// end P1 the pit control line. The line entries themselves are created by the build, since
// TimeLines starts empty here.
TEST_F(TrackSectionsTest, LapOnlyTrackGainsStandardSections) {
  TrackData.Length = 2;
  TrackData.SectionList.push_back(MakeSection("LAP", 2, "T1", "P1", "L"));
  BuildTrackSections();

  for (const char* name : {"PIT", "IL", "OL", "ACC"}) EXPECT_GE(SectionIndex(name), 0) << name;
  // Without a given pit length the build assumes 200 m, stored in miles like the other section
  // lengths: 200 / 1609.344 is about 0.124.
  EXPECT_DOUBLE_EQ(Section("PIT").Length, 200.0 / kMetresPerMile);
  EXPECT_EQ(Section("PIT").SectionType, "LP");
  EXPECT_EQ(Section("ACC").SectionType, "SP");
  EXPECT_EQ(TrackData.ControlLine, "T1");
  EXPECT_EQ(TrackData.PitControlLine, "P1");
  EXPECT_DOUBLE_EQ(Line("T1").LapDistance, 0);
  EXPECT_FALSE(Line("T1").Pit);
  EXPECT_TRUE(Line("P1").Pit);
  // A pit line is tied to the track line with the same digit, here P1 to T1.
  EXPECT_EQ(Line("P1").TrackLine, "T1");
  EXPECT_EQ(TrackData.ControlLineIndex, LineIndex("T1"));
  EXPECT_EQ(TrackData.PitControlLineIndex, LineIndex("P1"));
  EXPECT_EQ(TrackData.InLap, "IL");
  EXPECT_EQ(TrackData.OutLap, "OL");
  EXPECT_EQ(TrackData.InLapIndex, SectionIndex("IL"));
  EXPECT_EQ(TrackData.OutLapIndex, SectionIndex("OL"));
  EXPECT_EQ(PitSectionIndex, SectionIndex("PIT"));
  EXPECT_FALSE(TrackData.SectionsSaved);
}

// No line has a distance yet, so each one must come from adding up the section lengths in front of
// it.
TEST_F(TrackSectionsTest, IntermediateSectionsLaidEndToEnd) {
  TrackData.Length = 2.5;
  TrackData.SSections = 3;
  TrackData.SectionList = {MakeSection("S01", 0.5, "T1", "T2", "S"), MakeSection("S02", 0.75, "T2", "T3", "S"),
                           MakeSection("S03", 1.25, "T3", "T1", "S")};
  BuildTrackSections();

  // Running sums in metres: 0.5 miles is 804.672, 0.5 + 0.75 miles is 2011.68, and the full 2.5
  // miles is 4023.36. S03 ends on T1 but keeps the full lap length as its end distance, while the
  // line T1 itself stays at 0.
  struct Case {
    const char* section;
    const char* startLine;
    double start, end;
  } cases[] = {{"S01", "T1", 0, 804.672}, {"S02", "T2", 804.672, 2011.68}, {"S03", "T3", 2011.68, 4023.36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_NEAR(Section(c.section).EndDistance, c.end, 1e-9);
    EXPECT_NEAR(Section(c.section).StartDistance, c.start, 1e-9);
    EXPECT_NEAR(Line(c.startLine).LapDistance, c.start, 1e-9);
  }
  // Along the lap the lines come in order T1, T2, T3.
  EXPECT_LT(LineIndex("T1"), LineIndex("T2"));
  EXPECT_LT(LineIndex("T2"), LineIndex("T3"));
}

// The lap is 4023.36 m. A distance of -100 becomes 3923.36 and 5000 becomes 976.64. The last case,
// -4123.36, needs the lap length added twice, so a single correction would not be enough.
TEST_F(TrackSectionsTest, LineDistancesFoldIntoOneLap) {
  struct Case {
    double given, expected;
  } cases[] = {{-100, 3923.36}, {5000, 976.64}, {1234.5, 1234.5}, {-4123.36, 3923.36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // The model is global, so without a reset the sections and lines built for the previous case
    // would still be there.
    ResetStoreModel();
    TrackData.Length = 2.5;
    TrackData.SectionList.push_back(MakeSection("LAP", 2.5, "T1", "P1", "L"));
    TrackData.TimeLines.push_back(MakeLine("T5", c.given));
    BuildTrackSections();
    EXPECT_NEAR(Line("T5").LapDistance, c.expected, 1e-9);
  }
}

// Plain folding would put T9 at 9000 - 2 * 4023.36 = 953.28 m. As the start line of X1, lying more
// than two laps out, it is expected at 0 instead, and the section start follows it.
TEST_F(TrackSectionsTest, FarSectionStartLineIsResetToControlLine) {
  TrackData.Length = 2.5;
  TrackData.SectionList = {MakeSection("LAP", 2.5, "T1", "P1", "L"), MakeSection("X1", 0.1, "T9", "T8", "L")};
  TrackData.TimeLines = {MakeLine("T9", 9000), MakeLine("T8", 100)};
  BuildTrackSections();
  EXPECT_DOUBLE_EQ(Line("T9").LapDistance, 0);
  EXPECT_DOUBLE_EQ(Section("X1").StartDistance, 0);
}

// The lines are given in descending order to make the sort visible. P1 and T1 share distance 0,
// and P2 and T2 share 1000, so the pit line has to win both ties. That is why the control line
// ends up at index 1 and the pit control line at 0.
TEST_F(TrackSectionsTest, LinesSortedAlongTheLapPitLineFirst) {
  TrackData.Length = 2;
  TrackData.SectionList.push_back(MakeSection("LAP", 2, "T1", "P1", "L"));
  TrackData.TimeLines = {MakeLine("T3", 2000), MakeLine("T2", 1000), MakeLine("P2", 1000, true)};
  BuildTrackSections();
  std::vector<std::string> names;
  for (const TTimeLine& l : TrackData.TimeLines) names.push_back(l.Name);
  const std::vector<std::string> expected{"P1", "T1", "P2", "T2", "T3"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(TrackData.ControlLineIndex, 1);
  EXPECT_EQ(TrackData.PitControlLineIndex, 0);
}

// P3 and P4 are named only by the PIT section. The build has to create them, mark them as pit
// lines and copy the distance of T3 and T4.
TEST_F(TrackSectionsTest, PitLineTakesItsTrackLineDistance) {
  TrackData.Length = 2;
  PitSectionName = "PIT";
  TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L"), MakeSection("PIT", 0.2, "P3", "P4", "P", 0, 0)};
  TrackData.TimeLines = {MakeLine("T3", 2500), MakeLine("T4", 400)};
  BuildTrackSections();
  // Stops here if P3 was not created, as the checks below would only repeat that failure.
  ASSERT_GE(LineIndex("P3"), 0);
  EXPECT_TRUE(Line("P3").Pit);
  EXPECT_EQ(Line("P3").TrackLine, "T3");
  EXPECT_DOUBLE_EQ(Line("P3").LapDistance, 2500);
  EXPECT_EQ(PitInLine, "P3");
  EXPECT_EQ(PitOutLine, "P4");
  EXPECT_EQ(PitInLineIndex, LineIndex("P3"));
  EXPECT_EQ(PitOutLineIndex, LineIndex("P4"));
  // The pit exit (T4 at 400 m) lies before the entry (T3 at 2500 m): the
  // pit lane runs across the control line.
  EXPECT_TRUE(TrackData.PitLinesInOrder);
}

// LONG and SHORT both start at T2. LONG is listed first, so a sort by start distance alone could
// leave it there; the shorter length has to break the tie.
TEST_F(TrackSectionsTest, EqualStartsShorterFirst) {
  TrackData.Length = 2;
  TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L"), MakeSection("LONG", 0.5, "T2", "T4", "L"),
                           MakeSection("SHORT", 0.2, "T2", "T3", "L")};
  TrackData.TimeLines = {MakeLine("T2", 500), MakeLine("T3", 800), MakeLine("T4", 1300)};
  BuildTrackSections();
  EXPECT_LT(SectionIndex("SHORT"), SectionIndex("LONG"));
}

// A pit section without lines has no known place. The build then puts its middle on the control
// line: 0.25 miles is 402.336 m, half of that is 201.168, and the lap is 3218.688, so it runs from
// 3017.52 across the line to 201.168. A custom track record turns this off, which leaves start and
// end equal.
TEST_F(TrackSectionsTest, UnknownPitLaneCentredOnControlLine) {
  struct Case {
    const char* customDefinition;
    bool centred;
  } cases[] = {{"", true}, {"$T,custom", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.customDefinition);
    ResetStoreModel();
    CustomTrackRecord = c.customDefinition;
    TrackData.Length = 2;
    TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L"), MakeSection("PIT", 0.25, "", "", "LP")};
    BuildTrackSections();
    if (c.centred) {
      EXPECT_NEAR(Section("PIT").StartDistance, 3017.52, 1e-9);
      EXPECT_NEAR(Section("PIT").EndDistance, 201.168, 1e-9);
    } else {
      EXPECT_DOUBLE_EQ(Section("PIT").StartDistance, Section("PIT").EndDistance);
    }
  }
}

// SP2 is listed before SP1, so the expected order shows that the traps are sorted and not just
// copied. Their end distances come from the lines T3 and T6, not from the given length of 0.
TEST_F(TrackSectionsTest, SpeedTrapsFollowTheirEndLines) {
  TrackData.Length = 2;
  TrackData.SPSections = 2;
  TrackData.Sections = 4;
  TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L"), MakeSection("SP2", 0, "T5", "T6", "T"),
                           MakeSection("SP1", 0, "T2", "T3", "T")};
  TrackData.TimeLines = {MakeLine("T2", 900), MakeLine("T3", 1000), MakeLine("T5", 2000), MakeLine("T6", 2100)};
  BuildTrackSections();
  // The size must be right before the two entries are indexed.
  ASSERT_EQ(TrackData.SpeedTraps.size(), 2u);
  EXPECT_EQ(TrackData.SpeedTraps[0].Name, "SP1");
  EXPECT_EQ(TrackData.SpeedTraps[1].Name, "SP2");
  EXPECT_DOUBLE_EQ(TrackData.SpeedTraps[0].EndDistance, 1000);
  EXPECT_DOUBLE_EQ(TrackData.SpeedTraps[1].EndDistance, 2100);
}

// Default times come from length and a fixed speed. One mile at 50 mph takes 72000 ms, used for
// both the default and the yellow lap. The minimum times correspond to 250 mph: 14400 ms for one
// mile and 36000 ms for the 2.5 mile lap.
TEST_F(TrackSectionsTest, DefaultMinimumAndYellowTimes) {
  TrackData.Length = 2.5;
  TrackData.SSections = 1;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S"), MakeSection("S02", 1.5, "T2", "T1", "S")};
  BuildTrackSections();
  EXPECT_EQ(TrackData.MinLapTime, 36000);
  const int s1 = SectionIndex("S01");
  ASSERT_GE(s1, 0);
  // These lists are read with an index taken from SectionList, so equal sizes are a precondition
  // for the checks that follow.
  ASSERT_EQ(MinimumSectionTimes.size(), TrackData.SectionList.size());
  ASSERT_EQ(DefaultLap.Sections.size(), TrackData.SectionList.size());
  ASSERT_EQ(YellowLap.Sections.size(), TrackData.SectionList.size());
  EXPECT_EQ(MinimumSectionTimes[s1].SectionTime, 14400);
  EXPECT_EQ(YellowLap.Sections[s1].SectionTime, 72000);
  EXPECT_EQ(DefaultLap.Sections[s1].SectionTime, 72000);
  // Lap -1 marks a time that was calculated and not driven; a time taken from a car carries its
  // lap number.
  EXPECT_EQ(DefaultLap.Sections[s1].Lap, -1);
  EXPECT_EQ(DefaultLap.Sections[s1].Section, "S01");
  // The default lap is the sum of the standard sections: 1 + 1.5 miles at 50 mph.
  EXPECT_EQ(DefaultLap.LapTime, 72000 + 108000);
  // Crossings run parallel to TimeLines in the same way as section times do to SectionList.
  EXPECT_EQ(DefaultLap.Crossings.size(), TrackData.TimeLines.size());
}

// The file has one group per section and one per timing line, each under its own name. The class
// list is filled before the build so that the class gets its section template as well.
TEST_F(TrackSectionsTest, DefaultLapFileRoundTrip) {
  TrackData.Length = 2;
  TrackData.TrackName = "Sebring";
  TrackData.SSections = 2;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S"), MakeSection("S02", 1, "T2", "T1", "S")};
  ClassList.resize(1);
  ClassList[0].Name = "GT";
  BuildTrackSections();
  const int s1 = SectionIndex("S01"), s2 = SectionIndex("S02");
  // These differ from the calculated 72000, so the values read back can only be the ones set here.
  // They agree with each other: T2 is crossed at 50000, the end of S01, and 50000 + 60000 gives
  // the lap of 110000.
  DefaultLap.Sections[s1].SectionTime = 50000;
  DefaultLap.Sections[s2].SectionTime = 60000;
  DefaultLap.Crossings[LineIndex("T2")].ElapsedTime = 50000;
  DefaultLap.ElapsedTime = 110000;
  DefaultLap.LapTime = 110000;
  SaveDefaultLapFile();  // no team car, no standings: the default lap itself

  ASSERT_TRUE(std::filesystem::exists(DataFolder + "Sebring_DefaultLap.lap"));
  const IniFile file(DataFolder + "Sebring_DefaultLap.lap");
  EXPECT_EQ(file.ReadInteger("S01", "SectionTime", 0), 50000);
  EXPECT_EQ(file.ReadString("S01", "Name", ""), "S01");
  EXPECT_DOUBLE_EQ(file.ReadFloat("S01", "Length", 0), 1.0);
  EXPECT_EQ(file.ReadInteger("T2", "TimeToLine", 0), 50000);

  // Emptying the lap in memory forces the second build to take the times from the file.
  DefaultLap = TLapTimes{};
  BuildTrackSections();
  EXPECT_EQ(DefaultLap.Sections[SectionIndex("S01")].SectionTime, 50000);
  EXPECT_EQ(DefaultLap.Sections[SectionIndex("S02")].SectionTime, 60000);
  EXPECT_EQ(DefaultLap.LapTime, 110000);
  EXPECT_EQ(DefaultLap.Crossings[LineIndex("T2")].ElapsedTime, 50000);
  // The class had no leader: its times stay at 50 mph.
  EXPECT_EQ(ClassList[0].SectionTemplate.Sections[SectionIndex("S01")].SectionTime, 72000);
}

// With a leader in the standings, his best lap is saved in place of the calculated default lap.
// The class's own time goes into the same group under the class name, here the key GTP in S01.
TEST_F(TrackSectionsTest, DefaultLapFromLeaderWithClassTimes) {
  TrackData.Length = 2;
  TrackData.TrackName = "Road";
  TrackData.SSections = 2;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S"), MakeSection("S02", 1, "T2", "T1", "S")};
  ClassList.resize(1);
  ClassList[0].Name = "GTP";
  ClassList[0].LeaderIndex = 0;
  BuildTrackSections();
  LiveCompetitors.resize(1);
  TLapTimes& best = LiveCompetitors[0].BestLap;
  best.LapTime = 100000;
  // Starting from the default sections gives the best lap the right size and section names; only
  // S01 is then changed, from 72000 to 45000.
  best.Sections = DefaultLap.Sections;
  best.Sections[SectionIndex("S01")].SectionTime = 45000;
  best.Sections[SectionIndex("S01")].Lap = 7;
  // Positions count from 1: entry 0 is a filler and entry 1 refers to competitor 0.
  PositionOrder = {TScoreboard{}, TScoreboard{0, 1}};
  SaveDefaultLapFile();
  const IniFile file(DataFolder + "Road_DefaultLap.lap");
  EXPECT_EQ(file.ReadInteger("S01", "SectionTime", 0), 45000);
  EXPECT_EQ(file.ReadInteger("S01", "Lap", 0), 7);
  EXPECT_EQ(file.ReadInteger("S01", "GTP", 0), 45000);
}

// The track name is part of the file name, so path parts in it must not lead to another folder.
TEST_F(TrackSectionsTest, DefaultLapFileStaysInDataFolder) {
  TrackData.Length = 2;
  TrackData.TrackName = "../../escape";
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S")};
  BuildTrackSections();
  DefaultLap.Sections[0].SectionTime = 1;
  SaveDefaultLapFile();
  const std::string name = DefaultLapFileName();
  // DataFolder ends with a separator, so its parent_path is the folder itself, which makes the two
  // sides comparable.
  EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(DataFolder).parent_path());
  EXPECT_TRUE(std::filesystem::exists(name));
}

// The definition file is found from the map file's name with the extension ini; the csv file
// itself need not exist. Neither the track nor the file is given a venue or name here, and the
// label places are accepted.
TEST_F(TrackSectionsTest, TrackDefinitionFileGivesAliasesAndLabels) {
  TrackMapFile = File("track.csv");
  {
    IniFile def(File("track.ini"));
    def.WriteString("Alias", "S01", "Turn 1");
    def.WriteInteger("S01", "X", 120);
    def.WriteInteger("S01", "Y", 45);
    def.WriteInteger("T2", "TempLocation_X", 7);
    ASSERT_TRUE(def.UpdateFile());
  }
  TrackData.Length = 2;
  TrackData.SSections = 1;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S")};
  BuildTrackSections();
  EXPECT_EQ(Section("S01").Alias, "Turn 1");
  EXPECT_EQ(Section("S01").LabelX, 120);
  EXPECT_EQ(Section("S01").LabelY, 45);
  EXPECT_EQ(Line("T2").TempLocationX, 7);
}

// Label places come only from a definition file of this track; aliases from
// any.
TEST_F(TrackSectionsTest, LabelPlacesOnlyFromAFileOfThisTrack) {
  struct Case {
    const char* venue;
    const char* name;
    int32_t labelX;
  } cases[] = {{"R", "Club", 120}, {"O", "Club", 5}, {"R", "Other", 5}, {nullptr, nullptr, 5}};
  TrackMapFile = File("track.csv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.venue ? c.venue : "no names");
    IniFile def(File("track.ini"));
    // The file of the previous case is still on disk. Without clearing, the last case would
    // inherit a venue and name.
    def.Clear();
    if (c.venue) def.WriteString("Track", "Venue", c.venue);
    if (c.name) def.WriteString("Track", "Name", c.name);
    def.WriteString("Alias", "S01", "Turn 1");
    def.WriteInteger("S01", "X", 120);
    def.WriteInteger("S01", "Y", 45);
    ASSERT_TRUE(def.UpdateFile());
    TrackData.Venue = "R";
    TrackData.TrackName = "Club";
    TrackData.Length = 2;
    TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S")};
    TrackData.SectionList[0].LabelX = 5;
    BuildTrackSections();
    EXPECT_EQ(Section("S01").LabelX, c.labelX);
    EXPECT_EQ(Section("S01").Alias, "Turn 1");
  }
}

// The first build fixes the section order; the lap is then filled against that order and the
// second build has to repair it by section name. The track does not change in between, so s1 and
// s2 remain valid afterwards.
TEST_F(TrackSectionsTest, CarSectionTimesFollowTheirSections) {
  TrackData.Length = 2;
  TrackData.SSections = 2;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S"), MakeSection("S02", 1, "T2", "T1", "S")};
  BuildTrackSections();
  const int s1 = SectionIndex("S01"), s2 = SectionIndex("S02");
  const size_t n = TrackData.SectionList.size();
  ASSERT_GE(n, 3u);
  // A lap recorded under another section order: the two times swapped,
  // and a time of a section the track no longer has.
  TSectionTimes a{}, b{}, stray{};
  a.Section = "S02";
  a.SectionTime = 2222;
  b.Section = "S01";
  b.SectionTime = 1111;
  stray.Section = "GONE";
  stray.SectionTime = 99;
  TLapTimes lap{};
  lap.Sections.assign(n, TSectionTimes{});
  lap.Sections[s1] = a;
  lap.Sections[s2] = b;
  // Picks an index from 0 to 2 that neither section occupies, which is why at least three sections
  // are required. With s1 = 0 and s2 = 1, for example, it gives 2.
  const size_t strayAt = (s1 != 0 && s2 != 0) ? 0 : (s1 != 1 && s2 != 1 ? 1 : 2);
  lap.Sections[strayAt] = stray;
  LiveCompetitors.resize(1);
  // Laps are indexed by number, so an empty entry 0 comes before lap 1.
  LiveCompetitors[0].LapTimes = {TLapTimes{}, lap};
  BuildTrackSections();

  const auto& sections = LiveCompetitors[0].LapTimes[1].Sections;
  EXPECT_EQ(sections[s1].SectionTime, 1111);
  EXPECT_EQ(sections[s1].Section, "S01");
  EXPECT_EQ(sections[s2].SectionTime, 2222);
  // A time whose section no longer exists is cleared, not left to be read as the time of the
  // section now at that index.
  EXPECT_EQ(sections[strayAt].SectionTime, 0);
  EXPECT_TRUE(sections[strayAt].Section.empty());
}

TEST_F(TrackSectionsTest, ShortSectionListGrowsWithItsSections) {
  // A lap that holds only the first two entries, recorded before the build
  // added the standard sections: its times move to their sections' new
  // places beyond the end of the short list instead of being dropped.
  TrackData.Length = 2;
  TrackData.SectionList = {MakeSection("S01", 1, "T1", "T2", "S"), MakeSection("S02", 1, "T2", "T1", "S")};
  TSectionTimes a{}, b{};
  a.Section = "S01";
  a.SectionTime = 1111;
  b.Section = "S02";
  b.SectionTime = 2222;
  TLapTimes lap{};
  lap.Sections = {a, b};
  LiveCompetitors.resize(1);
  LiveCompetitors[0].LapTimes = {TLapTimes{}, lap};
  BuildTrackSections();

  const int s1 = SectionIndex("S01"), s2 = SectionIndex("S02");
  // Guards the premise of the test: if both sections stayed at 0 and 1, the short list would never
  // have to grow.
  ASSERT_TRUE(s1 > 1 || s2 > 1) << "the build did not move the sections";
  const auto& sections = LiveCompetitors[0].LapTimes[1].Sections;
  ASSERT_GT(sections.size(), static_cast<size_t>(std::max(s1, s2)));
  EXPECT_EQ(sections[s1].SectionTime, 1111);
  EXPECT_EQ(sections[s2].SectionTime, 2222);
}

// The count of 2 limits reading to Section_0 and Section_1, so Section_2 is not added. Blanks
// around a name are trimmed. LAPX is already in the list, so its entry only changes type from L to
// C.
TEST_F(TrackSectionsTest, CustomSectionsFromDefinitionFile) {
  TrackMapFile = File("track.csv");
  {
    IniFile def(File("track.ini"));
    def.WriteInteger("Track", "Sections", 2);
    def.WriteString("Sections", "Section_0", " BACK ");
    def.WriteString("Sections", "Section_1", "LAPX");
    def.WriteString("Sections", "Section_2", "IGNORED");
    def.WriteString("BACK", "Type", "C");
    def.WriteString("BACK", "Start", "T3");
    def.WriteString("BACK", "End", "T4");
    def.WriteString("Alias", "BACK", "Back stretch");
    def.WriteString("LAPX", "Type", "C");
    def.WriteString("IGNORED", "Type", "S");
    ASSERT_TRUE(def.UpdateFile());
  }
  TrackData.Length = 2;
  TrackData.CustomDefined = true;  // keeps the build from re-measuring
  TrackData.SectionList = {MakeSection("LAPX", 2, "T1", "T1", "L")};
  TrackData.TimeLines = {MakeLine("T1", 0), MakeLine("T3", 3000), MakeLine("T4", 500)};
  LoadCustomSections();
  ASSERT_GE(SectionIndex("BACK"), 0);
  // BACK runs across the control line: from 3000 m to 500 m is -2500 m, or -1.5534 miles, and
  // adding the 2 mile lap gives 0.4466.
  EXPECT_NEAR(Section("BACK").Length, (500 - 3000) / kMetresPerMile + 2, 1e-9);
  EXPECT_NEAR(Section("BACK").Length, 0.4466, 1e-4);
  EXPECT_EQ(Section("BACK").Alias, "Back stretch");
  EXPECT_EQ(Section("BACK").SectionType, "C");
  EXPECT_EQ(Section("LAPX").SectionType, "C");
  EXPECT_LT(SectionIndex("IGNORED"), 0);
  EXPECT_EQ(TrackData.Sections, 2);
}

TEST_F(TrackSectionsTest, CustomSectionMeasuredByBuild) {
  TrackData.Length = 2;
  TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L"), MakeSection("CUST", 0, "T3", "T4", "C")};
  TrackData.TimeLines = {MakeLine("T3", 1000), MakeLine("T4", 1804.672)};
  BuildTrackSections();
  EXPECT_NEAR(Section("CUST").Length, 0.5, 1e-9);
}

// PIT is not in the list given, so finding it shows that LoadCustomSections goes on to the build
// even when there is no definition file to read.
TEST_F(TrackSectionsTest, MissingDefinitionFileStillBuilds) {
  TrackMapFile = File("nothing.csv");
  TrackData.Length = 2;
  TrackData.SectionList = {MakeSection("LAP", 2, "T1", "P1", "L")};
  LoadCustomSections();
  EXPECT_GE(SectionIndex("PIT"), 0);
}

}  // namespace
