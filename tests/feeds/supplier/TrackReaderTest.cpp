// The track, its loops and sections, and the sector times of a car's lap.

#include <clocale>

#include "CommaLocale.h"
#include "SupplierTest.h"
#include "feeds/supplier/JsonValues.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/Limits.h"

using ::testing::ElementsAre;

namespace {

// Leaves out the length, so a match of shapes says nothing about lengths; tests that care about a
// length check it apart, with a tolerance.
struct SectionShape {
  std::string name, type, start, end;
};

// The result follows the order of names, not of SectionList. A name with no section adds nothing
// and a name held twice adds two entries, so a missing or doubled section shows up as a wrong
// element count in ElementsAre.
std::vector<SectionShape> Shapes(const std::vector<std::string>& names) {
  std::vector<SectionShape> shapes;
  for (const std::string& name : names) {
    for (const TSectionData& s : TrackData.SectionList) {
      if (s.Name == name) shapes.push_back({s.Name, s.SectionType, s.StartLine, s.EndLine});
    }
  }
  return shapes;
}

// ElementsAre compares through this operator. It stands in the namespace of SectionShape so that
// argument-dependent lookup finds it from inside the matcher.
bool operator==(const SectionShape& a, const SectionShape& b) {
  return a.name == b.name && a.type == b.type && a.start == b.start && a.end == b.end;
}
// Lets a failed match print "S01 L SF->IM1" instead of raw bytes.
void PrintTo(const SectionShape& s, std::ostream* os) {
  *os << s.name << " " << s.type << " " << s.start << "->" << s.end;
}

}  // namespace

class TrackReaderTest : public SupplierTest {
 protected:
  // Wraps the text as a session member and sends it through the router, so these tests cover the
  // routing and the error report as well as the track reader itself.
  void Track(const std::string& track) { Session(R"({"track": )" + track + "}"); }

  // A car with its lap 3 in progress.
  TLapTimes& LapOf(const std::string& number) {
    // The third argument lets the lookup add the car, which is why the index is used without a
    // check. The returned reference points into LiveCompetitors and its LapTimes, so it must not
    // be kept across anything that grows either vector.
    const int32_t idx = FindCompetitor(number, -1, true, -1, false);
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
    car.CurrentLap = 3;
    // Laps are stored at the index of their number, so lap 3 needs four entries.
    car.LapTimes.resize(4);
    car.LapTimes[3].Lap = 3;
    return car.LapTimes[3];
  }
};

TEST_F(TrackReaderTest, NamesAndLength) {
  Track(R"({"info": {"name": "Road Course", "shortName": "RC", "length": 10}})");
  EXPECT_EQ(TrackData.TrackName, "Road Course");
  EXPECT_EQ(TrackData.Venue, "RC");
  // The feed sends kilometres and the model keeps miles: 10 / 1.609344 = 6.2137. The tolerance
  // covers the four decimals written here.
  EXPECT_NEAR(TrackData.Length, 6.2137, 5e-5);
  EXPECT_NEAR(LiveSession.TrackLength, 6.2137, 5e-5);
  EXPECT_TRUE(parsed.empty());
  EXPECT_FALSE(aks.Caches.trackcache.empty());
}

TEST_F(TrackReaderTest, LengthIsReadInJsonsOwnFormUnderADecimalComma) {
  // Copied into a string because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma installed";
  Track(R"({"info": {"length": 5.8, "sections": {"a": {"name": "S1", "length": 1.25}}}})");
  // Restored before the first assertion: a failing ASSERT leaves the test at once and would pass
  // the comma locale on to the tests after it. A locale-bound parse would stop at the point and
  // read 5.8 as 5, giving 3.107 instead of 3.604.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_NEAR(TrackData.Length, 5.8 / 1.609344, 1e-9);
  ASSERT_NE(Section("S1"), nullptr);
  EXPECT_DOUBLE_EQ(Section("S1")->Length, 1.25);  // stored as sent
  EXPECT_TRUE(parsed.empty());
}

TEST_F(TrackReaderTest, NumberOfSectorsOnAnEmptyTrack) {
  TrackData.ControlLine = "SF";
  Track(R"({"info": {"numberOfSectors": 3}})");
  EXPECT_EQ(TrackData.LSections, 3);
  // Each section starts where the one before it ends. The last one ends at IM3 and not back at SF,
  // unlike the sections made from loops or from sector times in the tests below.
  EXPECT_THAT(Shapes({"S01", "S02", "S03"}),
              ElementsAre(SectionShape{"S01", "L", "SF", "IM1"}, SectionShape{"S02", "L", "IM1", "IM2"},
                          SectionShape{"S03", "L", "IM2", "IM3"}));
}

TEST_F(TrackReaderTest, AksPriorityMakesOneSectionWithoutAName) {
  aks.Options.AKSPriority = true;
  Track(R"({"info": {"numberOfSectors": 3}})");
  // Counted over the list, since a section with an empty name can't be told apart by a lookup on
  // its name.
  int32_t unnamed = 0;
  for (const TSectionData& s : TrackData.SectionList) unnamed += s.Name.empty() ? 1 : 0;
  EXPECT_EQ(unnamed, 1);
  EXPECT_EQ(Section("S01"), nullptr);
}

TEST_F(TrackReaderTest, LoopsWithoutSectionsMakeSectorsBetweenTheLoops) {
  Track(R"({"info": {"length": 4, "numberOfTimingLoops": 4, "timingLoops": {
      "a": {"name": "FL", "index": 0}, "b": {"name": "IM1", "index": 1},
      "c": {"name": "IM2", "index": 2}, "d": {"name": "IM3", "index": 3}}}})");
  EXPECT_EQ(TrackData.SSections, 4);
  EXPECT_EQ(TrackData.ControlLine, "FL");
  // The loop of index 0 becomes the control line and the fourth section closes the lap on it, so
  // four loops give four sections.
  EXPECT_THAT(Shapes({"S01", "S02", "S03", "S04"}),
              ElementsAre(SectionShape{"S01", "S", "FL", "IM1"}, SectionShape{"S02", "S", "IM1", "IM2"},
                          SectionShape{"S03", "S", "IM2", "IM3"}, SectionShape{"S04", "S", "IM3", "FL"}));
  ASSERT_NE(Section("S02"), nullptr);
  // The track length is shared evenly: 4 km is 2.4855 miles, a quarter of which is 0.6214.
  EXPECT_NEAR(Section("S02")->Length, 4 / 1.609344 / 4, 1e-9);
  ASSERT_GE(TrackData.TimeLines.size(), 4u);
  int32_t im2 = FindTimeLine("IM2", false);
  ASSERT_GE(im2, 0);
  EXPECT_EQ(TrackData.TimeLines[static_cast<size_t>(im2)].AKSLoopIndex, 2);
}

TEST_F(TrackReaderTest, LoopsAreLeftAloneWithoutTimingLoops) {
  aks.Options.TimingLoops = false;
  Track(R"({"info": {"numberOfTimingLoops": 4, "timingLoops": {"a": {"name": "IM1", "index": 1}}}})");
  // The second argument false keeps the lookup from adding the line, so -1 shows that the message
  // did not create it.
  EXPECT_EQ(FindTimeLine("IM1", false), -1);
}

TEST_F(TrackReaderTest, WithADefinitionTheFinishLoopJoinsTheControlLine) {
  TrackData.TrackDefinition = "Road Course.ini";
  TTimeLine control;
  control.Name = "SF";
  TTimeLine second;
  second.Name = "T5";
  // The control line is put second on purpose. Loop index 0 has to reach it through
  // ControlLineIndex; a reader that took the index as a slot would overwrite T5.
  TrackData.TimeLines = {second, control};
  TrackData.ControlLineIndex = 1;
  Track(R"({"info": {"timingLoops": {"a": {"name": "FL", "index": 0}, "b": {"name": "IM7"}}}})");
  const int32_t sf = FindTimeLine("SF", false);
  ASSERT_GE(sf, 0);
  // The line keeps its own name SF, and the supplier's name is stored beside it.
  EXPECT_EQ(TrackData.TimeLines[static_cast<size_t>(sf)].AKSLoopName, "FL");
  EXPECT_EQ(TrackData.TimeLines[static_cast<size_t>(sf)].AKSLoopIndex, 0);
  EXPECT_GE(FindTimeLine("T5", false), 0);  // timing line 0 was not redefined
  const int32_t im7 = FindTimeLine("IM7", false);
  ASSERT_GE(im7, 0);
  // A loop sent without an index is still added, with -1 for the index.
  EXPECT_EQ(TrackData.TimeLines[static_cast<size_t>(im7)].AKSLoopIndex, -1);
}

TEST_F(TrackReaderTest, BoundsOfTheTrackAreRefusedAndReported) {
  struct Case {
    const char* info;
  };
  // The first three counts lie one step outside their range, and index 500 is one past the last of
  // 500 loops. The index -2 lies below the -1 held by a loop without one, and "one" is no number.
  const Case cases[] = {
      {R"({"numberOfSectors": 251})"},
      {R"({"numberOfSectors": -1})"},
      {R"({"numberOfTimingLoops": 501})"},
      {R"({"timingLoops": {"a": {"name": "X", "index": 500}}})"},
      {R"({"timingLoops": {"a": {"name": "X", "index": -2}}})"},
      {R"({"timingLoops": {"a": {"name": "X", "index": "one"}}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    // Each case expects exactly one report and a nearly empty track, so what the case before it
    // left must go first.
    parsed.clear();
    TrackData.SectionList.clear();
    TrackData.TimeLines.clear();
    Track(std::string(R"({"info": )") + c.info + "}");
    ASSERT_EQ(parsed.size(), 1u);
    // rfind with start 0 tests for a prefix; the reason after the dash differs from case to case
    // and is not compared.
    EXPECT_EQ(parsed[0].rfind("Error processing Session Track message:track - ", 0), 0u);
    EXPECT_LE(TrackData.TimeLines.size(), 1u);
    EXPECT_LE(TrackData.SectionList.size(), 1u);
  }
  // The largest track is still read.
  parsed.clear();
  // Both limits are inclusive: 500 loops and 250 sectors pass without a report.
  Track(R"({"info": {"numberOfTimingLoops": 500, "numberOfSectors": 250, "sections": {}}})");
  EXPECT_TRUE(parsed.empty());
  EXPECT_EQ(TrackData.LSections, 250);
}

TEST_F(TrackReaderTest, SectorNamesArePaddedNeverCut) {
  EXPECT_EQ(SectorName("1"), "S01");
  EXPECT_EQ(SectorName("10"), "S10");
  EXPECT_EQ(SectorName("100"), "S100");
  TLapTimes& lap = LapOf("7");
  // Numbers 10 and 100 share their first digits. With names cut to three characters both would
  // land in S10, and 2000 would replace 1000.
  ProcessSectors(aks, lap, Json(R"({"a": {"number": 10, "time": 1000}, "b": {"number": 100, "time": 2000}})"));
  ASSERT_NE(Section("S10"), nullptr);
  ASSERT_NE(Section("S100"), nullptr);
  const int32_t s10 = FindSection("S10"), s100 = FindSection("S100");
  EXPECT_EQ(lap.Sections.at(static_cast<size_t>(s10)).SectionTime, 1000);
  EXPECT_EQ(lap.Sections.at(static_cast<size_t>(s100)).SectionTime, 2000);
}

TEST_F(TrackReaderTest, LoopSectorTimesAreDifferencesInMessageOrder) {
  struct Case {
    const char* list;
    std::vector<std::pair<std::string, int32_t>> times;
  };
  // Loop times count from the start of the lap, and each sector is the time minus the one listed
  // before it. In order: 65000 - 30000 = 35000. With b first, S02 gets the whole 65000, S01 gets
  // 30000 - 65000 = -35000 and S03 gets 100000 - 30000 = 70000, so members must be walked in
  // message order and not sorted.
  const Case cases[] = {
      {R"({"a": {"number": 1, "time": 30000}, "b": {"number": 2, "time": 65000}, "c": {"number": 3, "time": 100000}})",
       {{"S01", 30000}, {"S02", 35000}, {"S03", 35000}}},
      {R"({"b": {"number": 2, "time": 65000}, "a": {"number": 1, "time": 30000}, "c": {"number": 3, "time": 100000}})",
       {{"S02", 65000}, {"S01", -35000}, {"S03", 70000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    crossings.clear();
    TLapTimes& lap = LapOf("7");
    // LapOf returns the same lap of the same car for both cases, so the times of the first case
    // are dropped here.
    lap.Sections.clear();
    ProcessLoopSectors(aks, lap, Json(c.list));
    for (const auto& [name, time] : c.times) {
      const int32_t idx = FindSection(name);
      ASSERT_GE(idx, 0) << name;
      EXPECT_EQ(lap.Sections.at(static_cast<size_t>(idx)).SectionTime, time) << name;
      EXPECT_EQ(lap.Sections.at(static_cast<size_t>(idx)).Lap, 3);
      EXPECT_EQ(TrackData.SectionList[static_cast<size_t>(idx)].SectionType, "S");
    }
    // The crossing event fires once for the message, not once for each sector.
    EXPECT_THAT(crossings, ElementsAre(-1));
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(TrackReaderTest, LoopSectorWithANullTimeIsReportedAndItsDayTimeStillApplies) {
  LiveSession.UtcOffset = -5;
  TLapTimes& lap = LapOf("7");
  ProcessLoopSectors(aks, lap, Json(R"({"a": {"number": 1, "time": null, "dayTime": 1717252215250},
                                         "b": {"number": 2, "time": 40000}})"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error processing participant LoopSectors - time (0 : 1) null");
  const TSectionTimes& first = lap.Sections.at(static_cast<size_t>(FindSection("S01")));
  EXPECT_NEAR(first.LoopTime, aks::FeedTimeToLocal(1717252215250, -5), 1e-12);
  // The time of day in UTC is 52215250 ms, 14:30:15.250; five hours less gives 34215250 ms,
  // 09:30:15.250 local.
  EXPECT_EQ(first.TOD, 52215250 - 5 * 3600000);
  EXPECT_DOUBLE_EQ(LiveSession.CurrentDateTime, first.LoopTime);
  // The null time does not become a base for the next difference: S02 gets 40000 - 0.
  EXPECT_EQ(lap.Sections.at(static_cast<size_t>(FindSection("S02"))).SectionTime, 40000);
}

TEST_F(TrackReaderTest, LoopSectorBeyondTheTrackIsReported) {
  // Fills the list to its limit with unnamed sections, so S07 can be neither found nor added.
  TrackData.SectionList.resize(kMaxTrackSections);
  TLapTimes& lap = LapOf("7");
  ProcessLoopSectors(aks, lap, Json(R"({"a": {"time": 1, "number": 7}})"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error processing participant LoopSectors - sectorID (0 : 1) 7");
  EXPECT_EQ(TrackData.SectionList.size(), static_cast<size_t>(kMaxTrackSections));
}

TEST_F(TrackReaderTest, SectorMakesAMissingSection) {
  TrackData.ControlLine = "SF";
  TrackData.Length = 3;
  TLapTimes& lap = LapOf("7");
  ProcessSectors(aks, lap, Json(R"({"a": {"number": 2, "time": 41000, "flag": "FULL_YELLOW", "driver": 1},
                                     "b": {"number": 1, "time": "x"}, "c": {"number": 3}})"));
  EXPECT_THAT(Shapes({"S01", "S02", "S03"}),
              ElementsAre(SectionShape{"S01", "I", "SF", "IM1"}, SectionShape{"S02", "I", "IM1", "IM2"},
                          SectionShape{"S03", "I", "IM2", "SF"}));
  ASSERT_NE(Section("S02"), nullptr);
  // S02 comes first in the message, yet its length is 3 / 3 = 1: all three sections count in the
  // share.
  EXPECT_NEAR(Section("S02")->Length, 1, 1e-12);
  const TSectionTimes& s02 = lap.Sections.at(static_cast<size_t>(FindSection("S02")));
  EXPECT_EQ(s02.SectionTime, 41000);
  EXPECT_EQ(s02.TrackStatus, "YELLOW");
  EXPECT_EQ(s02.Section, "S02");
  EXPECT_EQ(lap.Sections.at(static_cast<size_t>(FindSection("S01"))).SectionTime, 0);  // unreadable time
  EXPECT_THAT(crossings, ElementsAre(-1));
}

TEST_F(TrackReaderTest, LiveSectorsAndSectionsGoToTheLapInProgress) {
  LiveSession.UtcOffset = 0;
  ProcessLiveSector(aks, Json(R"({"participant": "99", "a": {"number": 1, "time": 5}})"));
  // An unknown participant drops the whole message: no car, no section and no crossing event come
  // of it.
  EXPECT_TRUE(LiveCompetitors.empty());
  EXPECT_TRUE(crossings.empty());
  EXPECT_TRUE(TrackData.SectionList.empty());

  const int32_t idx = FindCompetitor("7", -1, true, -1, false);
  LiveCompetitors[static_cast<size_t>(idx)].CurrentLap = 2;
  ProcessLiveSector(aks, Json(R"({"participant": "7", "a": {"number": 1, "time": 5000}})"));
  const TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
  // The car had no laps stored, so the reader has to grow the list to three entries before it can
  // write lap 2.
  ASSERT_EQ(car.LapTimes.size(), 3u);
  EXPECT_EQ(car.LapTimes[2].Sections.at(static_cast<size_t>(FindSection("S01"))).SectionTime, 5000);
  EXPECT_THAT(crossings, ElementsAre(-1));

  LiveCompetitors[static_cast<size_t>(idx)].CurrentLap = 4;
  ProcessLiveSection(aks, Json(R"({"participant": "7", "x": {"name": "s01", "dayTime": 1}, "y": {"name": "none"}})"));
  ASSERT_EQ(car.LapTimes.size(), 5u);
  const TSectionTimes& entry = car.LapTimes[4].Sections.at(static_cast<size_t>(FindSection("S01")));
  // The name is matched without regard to case, but the entry keeps the spelling that was sent.
  EXPECT_EQ(entry.Section, "s01");
  EXPECT_EQ(entry.SectionTime, 0);  // sections carry no time
  EXPECT_EQ(aks.AKSProcessingChannel, "sections");
}

TEST_F(TrackReaderTest, TrackSectionsAndTheSessionInfoRow) {
  // Must come before the message, because the SessionInfo row is read back from this database. It
  // also sets the session code AKS1 checked below.
  OpenDatabase();
  Track(R"({"info": {"name": "Road Course", "length": 5, "sections": {
      "a": {"name": "S1", "length": 1200}, "b": {"name": "S2"}, "c": 4}}})");
  ASSERT_NE(Section("S1"), nullptr);
  EXPECT_EQ(Section("S1")->SectionType, "L");
  EXPECT_DOUBLE_EQ(Section("S1")->Length, 1200);
  ASSERT_NE(Section("S2"), nullptr);
  const auto rows = Rows(*SessionInfoTable);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("TrackName"), "Road Course");
  EXPECT_EQ(rows[0].at("SessionCode"), "AKS1");
}
