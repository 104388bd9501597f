// What a few short records may cost: lap numbers, live cars, sections,
// timing lines and classes are bounded, and an empty lap entry carries no
// section or crossing slots. Each case asserts the bounded figure (memory
// taken, entries or slots kept, allocations made), never a time.

#include <cstdio>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "TimingFixture.h"
#include "feeds/record/ReaderHelpers.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveClasses.h"
#include "model/LineRanking.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"

namespace {

size_t LapEntries() {
  size_t n = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) n += car.LapTimes.size();
  return n;
}

size_t SectionSlots(const TCompetitorInfo& car) {
  size_t n = 0;
  for (const TLapTimes& lap : car.LapTimes) n += lap.Sections.size();
  return n;
}

size_t CrossingSlots(const TCompetitorInfo& car) {
  size_t n = 0;
  for (const TLapTimes& lap : car.LapTimes) n += lap.Crossings.size();
  return n;
}

// A crossing of car 12 at second s after 08:00:00 on 01/27/2009.
std::string Crossing(const std::string& line, const std::string& type, int s, const std::string& number = "12") {
  char time[32];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d.000", 8 + s / 3600, (s / 60) % 60, s % 60);
  return "$L,\"" + number + "\",\"" + line + "\",\"" + type + "\",\"01/27/2009\",\"" + time + "\",1,\"GT\"";
}

std::string TrackWithSections(int count) {
  std::string t = "$T,\"Track\",\"Venue\",1.5," + std::to_string(count);
  for (int i = 0; i < count; ++i)
    t += ",\"S" + std::to_string(100 + i % 900) + "\",\"T" + std::to_string(i % 2 + 1) + "\",\"T" +
         std::to_string((i + 1) % 2 + 1) + "\",1000";
  return t;
}

}  // namespace

class BoundsTest : public TimingTest {
 protected:
  // Decodes the records in one drain; returns the last result.
  int32_t DecodeAll(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) text += r + "\r\n";
    const std::vector<int32_t> results = Feed(text);
    for (int32_t r : results) EXPECT_TRUE(r >= -1 && r <= 1999) << r;
    return results.size() >= 2 ? results[results.size() - 2] : (results.empty() ? -1 : results.back());
  }
};

TEST_F(BoundsTest, LapNumbersStayWithinARace) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    int32_t lastResult;
    size_t cars;
    size_t lapEntries;  // most lap entries kept, all cars together
    int64_t peakBytes;  // most memory the records may take
  };
  std::vector<std::string> beyond;
  for (int i = 0; i < 120; ++i) beyond.push_back("$G,1,\"" + std::to_string(i) + "\",99999,\"01:00:00.000\"");
  const int64_t lapBytes = static_cast<int64_t>(sizeof(TLapTimes));
  const Case cases[] = {
      {"120 race records far beyond any race", beyond, 2, 0, 0, 256 << 10},
      {"race record one lap beyond the bound", {"$G,1,\"12\",10001,\"01:00:00.000\""}, 2, 0, 0, 64 << 10},
      {"practice best lap beyond the bound", {"$H,1,\"12\",10001,\"00:01:00.000\""}, 2, 0, 0, 64 << 10},
      {"result laps beyond the bound",
       {"$D,\"12\",\"12\",1,10001,\"01:00:00.000\",\"T\",3,\"00:01:00.000\",2,\"00:01:01.000\""},
       2,
       0,
       0,
       64 << 10},
      {"position beyond the live list", {"$G,901,\"12\",3,\"01:00:00.000\""}, 2, 0, 0, 64 << 10},
      // The bound itself is a lap a race can reach: one entry per lap, in the
      // car's laps and in the leader's lap list.
      {"race record at the bound",
       {"$G,1,\"12\",10000,\"01:00:00.000\""},
       100,
       1,
       10001,
       2 * 10001 * lapBytes + (1 << 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    PerLapOrder.clear();
    buffer.clear();
    Run(c.records[0][1] == 'G' ? "R" : "P");
    int32_t last = 0;
    const TAllocationFigures figures = MeasureAllocations([&] { last = DecodeAll(c.records); });
    EXPECT_EQ(last, c.lastResult);
    EXPECT_EQ(LiveCompetitors.size(), c.cars);
    EXPECT_LE(LapEntries(), c.lapEntries);
    EXPECT_LE(figures.PeakBytes, c.peakBytes);
    if (c.cars == 0) {
      EXPECT_NE(FeedMessage.find("INVALID"), std::string::npos);
    }
  }
}

TEST_F(BoundsTest, TheLiveCarsTogetherKeepBoundedLapEntries) {
  // Many cars each first seen near the last lap: the lap entries of all
  // cars together stay within the bound, and a record that would pass it
  // is refused like an unreadable one. (The bound is lowered here so that a
  // few records reach it.)
  const size_t bound = rmon::MaxLapEntries;
  rmon::MaxLapEntries = 30000;
  Run("R");
  std::string text;
  for (int i = 0; i < 12; ++i) text += "$G,1,\"" + std::to_string(i) + "\",9000,\"01:00:00.000\"\r\n";
  text += "$D,\"99\",\"99\",1,9000,\"01:00:00.000\",\"T\",3,\"00:01:00.000\",2,\"00:01:01.000\"\r\n";
  const TAllocationFigures figures = MeasureAllocations([&] { Feed(text); });
  rmon::MaxLapEntries = bound;
  size_t withLaps = 0;
  for (const TCompetitorInfo& car : LiveCompetitors)
    if (!car.LapTimes.empty()) ++withLaps;
  EXPECT_EQ(withLaps, 3u);  // three cars of 9,002 entries fit 30,000
  EXPECT_LE(LapEntries(), 30000u);
  EXPECT_EQ(Car("99").Laps, 0);  // the result line was refused too
  EXPECT_NE(FeedMessage.find("INVALID Message:"), std::string::npos);
  // The lap lists and the leader's lap list; nothing per refused record.
  EXPECT_LE(figures.PeakBytes, static_cast<int64_t>((30000 + 9002) * sizeof(TLapTimes)) + (2 << 20));
}

TEST_F(BoundsTest, PassingsAndCrossingsCountNoLapBeyondTheBound) {
  Run("Q");
  LiveSession.ElapsedSeconds = 10;
  ASSERT_GE(Decode("$JQ,\"12\",\"00:01:00.000\",0,0,\"Active\",\"G\""), 0);
  Car("12").Laps = 10000;
  LiveSession.ElapsedSeconds = 20;
  EXPECT_EQ(Decode("$JQ,\"12\",\"00:01:00.000\",0,0,\"Active\",\"G\""), 2);
  EXPECT_EQ(Car("12").Laps, 10000);
  EXPECT_LE(Car("12").LapTimes.size(), 2u);

  // Start/finish crossings count laps up to the bound and no further.
  ResetLiveModel();
  Run("R");
  LiveSession.TrackStatus = "G";
  ASSERT_GE(Decode(Crossing("T1", "SFT", 0)), 1000);
  LiveSession.StartTime = 1000;
  TCompetitorInfo& car = Car("12");
  car.Laps = car.CurrentLap = 9998;
  car.ElapsedTime = 0;
  for (int s = 10; s < 60; s += 10) Decode(Crossing(s % 20 ? "P1" : "T1", s % 20 ? "SFP" : "SFT", s));
  EXPECT_EQ(Car("12").CurrentLap, 10000);
  EXPECT_LE(Car("12").LapTimes.size(), 10001u);
}

TEST_F(BoundsTest, ACarJoiningLateTakesEmptyLapEntries) {
  // A car whose first record is lap 500 gets 501 lap entries; the laps it
  // never drove hold no section or crossing slots, and every reader of
  // those lists takes them as they are.
  Run("R");
  ASSERT_EQ(Decode("$T,\"Track\",\"Venue\",1.5,3,\"LAP\",\"T1\",\"T1\",95040,\"S01\",\"T1\",\"T2\",47520,"
                   "\"S02\",\"T2\",\"T1\",47520"),
            2);
  const size_t sections = TrackData.SectionList.size();
  const TAllocationFigures figures = MeasureAllocations([&] {
    EXPECT_EQ(DecodeAll({"$G,1,\"12\",500,\"10:00:00.000\"", Crossing("T1", "SFT", 10), Crossing("T2", "T2", 50)}),
              1000);
  });
  const TCompetitorInfo& car = Car("12");
  EXPECT_LE(car.LapTimes.size(), 503u);
  // Lap 0 may hold the ends of sections whose start the car was never
  // seen at; the laps it never drove hold nothing.
  EXPECT_LE(SectionSlots(car), 3 * sections);
  EXPECT_LE(CrossingSlots(car), 2 * TrackData.TimeLines.size());
  for (size_t lap = 1; lap < 500; ++lap) {
    ASSERT_TRUE(car.LapTimes[lap].Sections.empty()) << lap;
    ASSERT_TRUE(car.LapTimes[lap].Crossings.empty()) << lap;
  }
  // Its laps and the leader's lap list, one plain entry per lap, and 1 MB
  // for what the first records of a process set up once (the test may run
  // alone in its process).
  EXPECT_LE(figures.PeakBytes, static_cast<int64_t>(2 * 503 * sizeof(TLapTimes)) + (1 << 20));

  // Readers that walk every lap of the car.
  const std::vector<std::string> more = {
      "$J,\"12\",\"00:01:00.000\",\"10:01:00.000\"",
      Crossing("P1", "PIP", 100),
      Crossing("P2", "POP", 130),
      "$G,1,\"12\",501,\"10:01:40.000\"",
      "$H,1,\"12\",501,\"00:01:00.000\"",
      "$D,\"12\",\"12\",1,501,\"10:01:40.000\",\"T\",501,\"00:01:00.000\",500,\"00:01:01.000\"",
  };
  DecodeAll(more);
  TCompetitorInfo& after = Car("12");
  RebuildCompetitorSectionTimes(after, true);
  RebuildCompetitorSectionTimes(after, false);
  RecalcAllSectionBests();
  EXPECT_GE(AverageLapTime(after.LapTimes, 0), 0);
  for (size_t lap = 1; lap < 499; ++lap) ASSERT_TRUE(after.LapTimes[lap].Sections.empty()) << lap;
}

TEST_F(BoundsTest, CarsFirstSeenAtALateLapCostTheirRecordsNotTheLapNumber) {
  // 120 race records (4 KB) of cars first seen at lap 10,000: each car's lap
  // list reaches lap 10,000, but only the laps the records wrote are made,
  // a block of them per car and per list (the car's laps, the leader's lap
  // list), instead of 10,001 full entries per car.
  Run("R");
  std::string text;
  for (int i = 1; i <= 120; ++i)
    text += "$G," + std::to_string(i) + ",\"" + std::to_string(i) + "\",10000,\"01:00:00.000\"\r\n";
  const TAllocationFigures figures = MeasureAllocations([&] { Feed(text); });
  size_t cars = 0, held = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) {
    if (car.LapTimes.size() != 10001) continue;
    ++cars;
    held += car.LapTimes.HeldEntries();
  }
  ASSERT_GE(cars, 90u);  // those the bound on the live lap entries let in
  EXPECT_EQ(Car("1").Laps, 10000);
  EXPECT_EQ(Car("1").LapTimes[10000].Rank, 1);
  EXPECT_LE(held, 2 * cars * TLapTimesArray::kBlockSize);
  EXPECT_LE(LeaderLapList.HeldEntries(), TLapTimesArray::kBlockSize);
  // The lap-time order keeps 12 bytes per lap index; every lap as a full
  // entry would take over 590.
  const int64_t perLap = 32;
  EXPECT_LE(figures.PeakBytes, static_cast<int64_t>(cars * 10001) * perLap + (8 << 20));
}

TEST_F(BoundsTest, TheLiveListHoldsAtMostTheAddressableCars) {
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(1000 + i);
    text += "$A,\"" + n + "\",\"" + n + "\",1,\"Driver\",\"" + n + "\",\"\",1\r\n";
  }
  text += "$A,\"1950\",\"1950\",1,\"Driver\",\"Again\",\"\",1\r\n";  // refused before: no second note
  Feed(text);
  EXPECT_EQ(LiveCompetitors.size(), kMaxLiveCars);
  size_t notes = 0;
  for (const std::string& line : debugLines)
    if (line.find("refused") != std::string::npos) ++notes;
  EXPECT_EQ(notes, 100u);
  EXPECT_NE(debugLines.back().find("car 1999 refused"), std::string::npos);
  // Cars already in the list are still found; a new one gets no result of
  // its own.
  Run("R");
  EXPECT_EQ(Decode("$G,1,\"1899\",3,\"00:03:00.000\""), 100 + 899);
  EXPECT_EQ(Decode("$G,2,\"1900\",3,\"00:03:01.000\""), 2);
  EXPECT_EQ(LiveCompetitors.size(), kMaxLiveCars);
  // A new session has room again.
  ResetLiveModel();
  EXPECT_EQ(Decode("$A,\"1950\",\"1950\",1,\"Driver\",\"New\",\"\",1"), 1);
  EXPECT_EQ(LiveCompetitors.size(), 1u);
}

TEST_F(BoundsTest, TrackDefinitionsDeclaringMoreSectionsThanATrackAreRefused) {
  struct Case {
    const char* name;
    std::string record;
    bool taken;
    size_t sectionList;  // sections after the record (in-lap and out-lap included)
  };
  const Case cases[] = {
      {"a 25-byte record of 10,000 sections", "$T,\"t\",\"v\",1.5,10000", false, 1},
      {"one section beyond the bound", TrackWithSections(251), false, 1},
      {"a negative count", "$T,\"t\",\"v\",1.5,-3", false, 1},
      {"the bound itself", TrackWithSections(250), true, 252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    decoder.ResetSession();
    const std::string before = TrackData.TrackName;
    EXPECT_EQ(Decode(c.record), 2);
    EXPECT_EQ(TrackData.SectionList.size(), c.sectionList);
    if (!c.taken) {
      EXPECT_NE(FeedMessage.find("INVALID Sections:"), std::string::npos);
      EXPECT_EQ(TrackData.TrackName, before);
      EXPECT_TRUE(TrackData.TrackDefinition.empty());
    }
    // Later crossings give a lap no more slots than the track has sections.
    Run("R");
    LiveSession.TrackStatus = "G";
    for (int s = 0; s < 300; s += 10) Decode(Crossing(s % 20 ? "T2" : "T1", s % 20 ? "T2" : "SFT", s));
    for (const TLapTimes& lap : Car("12").LapTimes) ASSERT_LE(lap.Sections.size(), TrackData.SectionList.size());
  }
}

TEST_F(BoundsTest, NewLineNamesStopAtTheTimingLineBound) {
  // Every crossing of a new start/finish line name would add a timing line
  // and give the car's laps a crossing slot for each.
  Run("R");
  std::string text;
  for (int i = 0; i < 400; ++i) text += Crossing("L" + std::to_string(i), "SFT", i) + "\r\n";
  Feed(text);
  EXPECT_EQ(TrackData.TimeLines.size(), kMaxTimeLines);
  for (const TLapTimes& lap : Car("12").LapTimes) ASSERT_LE(lap.Crossings.size(), kMaxTimeLines);
}

TEST_F(BoundsTest, AClassRecordCostsTheSameWhateverTheNumberOfClasses) {
  // Long names, so that every name a record looked at would be an
  // allocation of its own.
  auto classes = [](int count, int renames) {
    std::string setup;
    for (int i = 0; i < count; ++i)
      setup += "$C," + std::to_string(i) + ",\"A class with a long name " + std::to_string(i) + "\"\r\n";
    std::string text;
    for (int i = 0; i < renames; ++i)
      text +=
          "$C," + std::to_string((i * 7) % count) + ",\"Renamed class with a long name " + std::to_string(i) + "\"\r\n";
    return std::make_pair(setup, text);
  };
  int64_t few = 0, many = 0;
  for (auto [count, figure] : {std::pair<int, int64_t*>{50, &few}, {5000, &many}}) {
    ResetLiveModel();
    buffer.clear();
    // Named, not bound: the lambda below takes the text, and a lambda may not
    // take a structured binding before clang 16.
    const std::pair<std::string, std::string> records = classes(count, 1000);
    const std::string& setup = records.first;
    const std::string& text = records.second;
    Feed(setup);
    ASSERT_EQ(ClassList.size(), static_cast<size_t>(count));
    *figure = MeasureAllocations([&] { Feed(text); }).Allocations;
    // The series word follows every rename.
    std::string word;
    for (const TClassLeader& c : ClassList) word += c.Name + "_";
    EXPECT_EQ(LiveSession.Series, word);
  }
  EXPECT_LE(many, few + few / 2);
  EXPECT_LE(few, 1000 * 40);
}

TEST_F(BoundsTest, ClassesAreFoundByNameWhateverChangedTheList) {
  // The class index follows names changed by records, by code that notes
  // the change, and by code that writes a name without a note.
  Decode("$C,0,\"GT\"");
  Decode("$C,1,\"Proto\"");
  EXPECT_EQ(FindRaceClass(" gt ", false), 0);
  Decode("$C,0,\"GTD\"");
  EXPECT_EQ(FindRaceClass("GT", false), -1);
  EXPECT_EQ(FindRaceClass("gtd", false), 0);
  ClassList[1].Name = "LMP";  // written without a note
  EXPECT_EQ(FindRaceClass("LMP", false), 1);
  EXPECT_EQ(FindRaceClass("Proto", false), -1);
  ClassList.clear();
  ClassList.resize(2);
  ClassList[1].Name = "GTD";
  EXPECT_EQ(FindRaceClass("GTD", false), 1);
  // The first of two classes of one name is the one found.
  Decode("$C,0,\"GTD\"");
  EXPECT_EQ(FindRaceClass("GTD", false), 0);
  EXPECT_EQ(LiveSession.Series, "GTD_GTD_");
}

// A "$L" that names another start/finish or pit control line rebuilds the
// track: the realignment looks at each lap once and moves the entries only
// of the laps whose sections changed places (sections found by name through
// an index), so a feed that flaps its lines pays for what moved. Counted
// through the realignment counters; the laps' entries stay at their
// sections' places throughout.
TEST_F(BoundsTest, ALineRedefinitionMovesOnlyWhatChangedPlace) {
  constexpr int kSections = 40, kCars = 4, kLaps = 3;
  // Sections of no standard type, end to end from T1 round to T1: their
  // order follows the distances of their lines.
  std::string track = "$T,\"Track\",\"Venue\",3.7," + std::to_string(kSections);
  for (int i = 0; i < kSections; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "X%03d", i + 1);
    track += std::string(",\"") + name + "\",\"T" + std::to_string(i + 1) + "\",\"T" +
             std::to_string((i + 1) % kSections + 1) + "\",5860";
  }
  std::vector<std::string> records = {track, "$F,9999,\"00:00:00\",\"08:00:00\",\"00:00:00\",\"Green \""};
  int s = 10;
  for (int lap = 0; lap < kLaps; ++lap)
    for (int line = 1; line <= kSections; ++line, ++s)
      for (int car = 1; car <= kCars; ++car) {
        const std::string name = "T" + std::to_string(line);
        records.push_back(Crossing(name, line == 1 ? "SFT" : name, s, std::to_string(car)));
      }
  Run("R");
  DecodeAll(records);
  auto aligned = [] {
    for (const TCompetitorInfo& car : LiveCompetitors)
      for (const TLapTimes& lap : car.LapTimes)
        for (size_t k = 0; k < lap.Sections.size() && k < TrackData.SectionList.size(); ++k)
          if (!lap.Sections[k].Section.empty() && lap.Sections[k].Section != TrackData.SectionList[k].Name)
            return false;
    return true;
  };
  size_t named = 0;
  for (const TCompetitorInfo& car : LiveCompetitors)
    for (const TLapTimes& lap : car.LapTimes)
      for (const TSectionTimes& entry : lap.Sections) named += !entry.Section.empty();
  ASSERT_GE(named, size_t(kCars * kSections)) << "the laps hold timed sections";

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;  // line and type, one record each
  };
  const Case cases[] = {
      {"the control line again", {{"T2", "SFT"}, {"T2", "SFT"}}},
      {"pit control lines in turn", {{"P1", "SFP"}, {"P2", "SFP"}, {"P1", "SFP"}, {"P2", "SFP"}}},
      {"start/finish lines in turn", {{"T1", "SFT"}, {"T2", "SFT"}, {"T1", "SFT"}, {"T2", "SFT"}}},
      {"a line far round the lap", {{"T21", "SFT"}}},
  };
  DecodeAll({Crossing("T2", "SFT", s++, "1")});
  ASSERT_TRUE(aligned());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealignmentCounters = TRealignmentCounters{};
    for (const auto& [line, type] : c.lines) DecodeAll({Crossing(line, type, s++, "1")});
    size_t laps = 0;
    for (const TCompetitorInfo& car : LiveCompetitors) laps += car.LapTimes.size();
    // Each rebuild looks at each lap once and moves the entries only of the
    // laps whose sections changed places.
    const uint64_t rebuilds = RealignmentCounters.CarsRescanned / LiveCompetitors.size();
    EXPECT_LE(RealignmentCounters.LapsLooked, rebuilds * laps);
    EXPECT_LE(RealignmentCounters.LapsMoved, RealignmentCounters.LapsLooked);
    EXPECT_EQ(rebuilds == 0, c.lines[0].first == "T2") << "naming the control line again rebuilds nothing";
    if (rebuilds > 0) {
      EXPECT_GT(RealignmentCounters.LapsMoved, 0u);
    }
    EXPECT_TRUE(aligned());
  }
}
