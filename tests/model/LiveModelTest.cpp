
/*
 * Checks how the live model, which lives in global variables, is put back to its start state, and
 * how the debug log treats its sink. Three resets of different reach are covered: ResetSessionInfo
 * for the session record, FreeCompetitorObjects for the cars and what they own, and ResetLiveModel
 * for the globals listed in ModelGlobals. The tests follow one pattern: give the globals values
 * that differ from the defaults, call the reset, and compare. Because the globals are shared by
 * the whole test program, the fixture resets them before and after its tests, and the log test
 * puts the previous sink back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/ChampionshipPoints.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/PitEstimate.h"
#include "model/RefreshFlags.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"
#include "model/TelemetryRecords.h"
#include "model/TrackOrder.h"
#include "model/TrackSections.h"

namespace {

// Puts the live model back to its start state around every test.
class SessionModel : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  // Clearing afterwards matters as well as before: tests without this fixture, such as the one on
  // the built-in values, read the same globals without resetting them.
  void TearDown() override { Clear(); }
  static void Clear() { ResetLiveModel(); }
};

TEST_F(SessionModel, ResetChoosesRunTypeFromRunNameExactly) {
  struct Case {
    const char* runName;
    const char* runNameAfter;
    const char* runType;
  } cases[] = {
      {"Race", "Race", "R"},
      {"Qualifying", "Qualifying", "Q"},
      {"Indy Qualifying", "Indy Qualifying", "Q"},
      {"Practice", "Practice", "P"},
      {"race", "race", "U"},    // the test is case-sensitive
      {"Race ", "Race ", "U"},  // and untrimmed
      {"Warm-up", "Warm-up", "U"},
      {"", "Unknown", "U"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, because the reset writes to RunName and RunType and the next
    // case must not start from that.
    LiveSession = TSessionInfo{};
    LiveSession.RunName = c.runName;
    // A value that none of the cases expects, so an unrecognised name is seen to be set to "U"
    // rather than left as it was.
    LiveSession.RunType = "X";
    ResetSessionInfo();
    EXPECT_EQ(LiveSession.RunName, c.runNameAfter) << c.runName;
    EXPECT_EQ(LiveSession.RunType, c.runType) << c.runName;
  }
}

// Only an empty series is replaced. A single blank counts as given and stays.
TEST_F(SessionModel, ResetKeepsAGivenSeriesAndNamesAnEmptyOne) {
  struct Case {
    const char* series;
    const char* after;
  } cases[] = {{"PELTRA", "PELTRA"}, {"", "Series"}, {" ", " "}};
  for (const Case& c : cases) {
    LiveSession.Series = c.series;
    ResetSessionInfo();
    EXPECT_EQ(LiveSession.Series, c.after) << '"' << c.series << '"';
  }
}

// Every field checked below first gets a value other than its default, so a field the reset
// forgets makes the test fail.
TEST_F(SessionModel, ResetRestoresEveryClockFlagAndCounterDefault) {
  TSessionInfo& s = LiveSession;
  s.SessionCode = "S1";
  s.TimeToGo = "12:00";
  s.TimeOfDay = "14:02:03";
  s.RaceTime = "1:00:00";
  s.TrackStatus = "G";
  s.SessionState = "R";
  s.StatusText = "Running";
  s.RunSequence = 2;
  s.LeaderLap = 40;
  s.StartTime = 50000000;
  s.StartDate = 45000;
  s.StartDateTime = 45000.5;
  s.ElapsedSeconds = 3600;
  s.TimeToGoSeconds = 600;
  s.LeadChanges = 7;
  s.SessionLaps = 200;
  s.LapsToGo = 160;
  s.NumYellows = 3;
  s.SpareCount = 9;
  s.RedTime = 10;
  s.YellowTime = 20;
  s.GreenTime = 30;
  s.SessionDuration = 7200;
  s.CurrentDateTime = 45000.6;
  s.FlagStart = 99;
  s.LeaderCount = 5;
  s.FirstCarChecker = 4;
  // These two are globals outside the session record, yet ResetSessionInfo clears them too.
  MaxLapsLed = 33;
  ClassList.resize(3);

  ResetSessionInfo();

  EXPECT_EQ(s.SessionCode, "");
  EXPECT_EQ(s.TimeToGo, "0");
  EXPECT_EQ(s.TimeOfDay, "0:00:00");
  EXPECT_EQ(s.RaceTime, "0:00:00");
  EXPECT_EQ(s.TrackStatus, "U");
  EXPECT_EQ(s.SessionState, "U");
  EXPECT_EQ(s.StatusText, "Waiting to Begin");
  for (int32_t v : {s.RunSequence, s.LeaderLap, s.StartTime, s.StartDate, s.LeadChanges, s.SessionLaps, s.LapsToGo,
                    s.NumYellows, s.SpareCount})
    EXPECT_EQ(v, 0);
  // Comparing doubles exactly is fine here, since the zeros are assigned and not calculated.
  for (double v : {s.StartDateTime, s.ElapsedSeconds, s.TimeToGoSeconds, s.RedTime, s.YellowTime, s.GreenTime,
                   s.SessionDuration, s.CurrentDateTime, s.FlagStart})
    EXPECT_EQ(v, 0.0);
  // Two counters do not go back to zero: LeaderCount starts at 1 and FirstCarChecker at -1.
  EXPECT_EQ(s.LeaderCount, 1);
  EXPECT_EQ(s.FirstCarChecker, -1);
  EXPECT_EQ(MaxLapsLed, 0);
  EXPECT_TRUE(ClassList.empty());
}

// Marks where the session reset stops. The lap counts GreenLaps and YellowLaps survive, for
// example, while GreenTime and YellowTime in the test above go back to zero.
TEST_F(SessionModel, ResetLeavesTheRestOfTheSessionAlone) {
  TSessionInfo& s = LiveSession;
  s.RunName = "Race";
  s.EventName = "Spring 200";
  s.TrackName = "Harlow";
  s.RunNr = 12;
  s.TrackLength = 1.5;
  s.GreenLaps = 40;
  s.YellowLaps = 8;
  s.Leader = "7";
  s.UtcOffset = -5;
  ResetSessionInfo();
  EXPECT_EQ(s.EventName, "Spring 200");
  EXPECT_EQ(s.TrackName, "Harlow");
  EXPECT_EQ(s.RunNr, 12);
  EXPECT_EQ(s.TrackLength, 1.5);
  EXPECT_EQ(s.GreenLaps, 40);
  EXPECT_EQ(s.YellowLaps, 8);
  EXPECT_EQ(s.Leader, "7");
  EXPECT_EQ(s.UtcOffset, -5);
}

TEST_F(SessionModel, ResetSetsTimeFactorOnlyWhenZero) {
  struct Case {
    // A factor of 0 becomes 1, while a factor already chosen, such as 10, outlives the reset.
    int32_t before, after;
  } cases[] = {{0, 1}, {1, 1}, {10, 10}};
  for (const Case& c : cases) {
    LiveSession.TimeFactor = c.before;
    ResetSessionInfo();
    EXPECT_EQ(LiveSession.TimeFactor, c.after) << c.before;
  }
}

// A picture or sample list that counts its releases; it may refuse to release.
class CountingObject : public TTelemetrySampleList {
 public:
  // Keeps a reference to the caller's counter, so the counter must outlive the object.
  CountingObject(int& releases, bool fails) : FReleases(releases), FFails(fails) {}
  void Release() override {
    // Counted before the throw, so a release that fails is still seen as attempted.
    ++FReleases;
    if (FFails) throw std::runtime_error("cannot release");
  }

 private:
  int& FReleases;
  bool FFails;
};

TEST_F(SessionModel, FreeReleasesEveryOwnedObjectAndEmptiesTheList) {
  int releases = 0;
  // Each list gets three samples, so the test can tell later whether it was emptied. The Release
  // above does not touch them.
  auto list = [&](bool fails = false) {
    auto l = std::make_shared<CountingObject>(releases, fails);
    l->Samples.resize(3);
    return l;
  };
  TCompetitorInfo a;
  a.Number = "7";
  // The failing picture comes first and another failing list hangs on the last lap. If one failure
  // ended the work, the objects after it would be missing from the count.
  a.CarImage = list(true);  // a picture that cannot be released
  a.CurrentLapTelemetry = list();
  a.LastLapTelemetry = list();
  a.TelemetryLapA.Telemetry = list();
  a.TelemetryLapB.Telemetry = list();
  a.LapTimes.resize(3);
  a.LapTimes[1].Telemetry = list();
  a.LapTimes[2].Telemetry = list(true);
  TCompetitorInfo b;
  b.Number = "8";
  b.CarImage = list();
  // Copies the cars, and the copies share the pictures and sample lists of a and b through their
  // shared pointers.
  LiveCompetitors = {a, b};

  // A copy of a car (as the team-car copy is) shares its sample lists; the
  // lists are emptied for it too, as the live car drops them.
  std::shared_ptr<TTelemetrySampleList> kept = LiveCompetitors[0].CurrentLapTelemetry;
  // Gives up the local car's shares. Otherwise the use count checked at the end could not fall to
  // 1.
  a = TCompetitorInfo{};

  PositionOrder.resize(5);
  BestLapOrder.resize(4);
  TrackOrder.resize(6);
  ClassList.resize(2);
  SessionCountersA.fill(7);
  SessionCountersB.fill(9);

  FreeCompetitorObjects();

  // Seven for car 7 (the picture, four lists on the car, two on its laps) and one for car 8. The
  // two that throw are included.
  EXPECT_EQ(releases, 8);
  EXPECT_TRUE(LiveCompetitors.empty());
  // These two orders keep one blank entry, since places count from 1. ResetLiveModel goes further
  // and leaves them empty.
  EXPECT_EQ(PositionOrder.size(), 1u);
  EXPECT_EQ(BestLapOrder.size(), 1u);
  EXPECT_EQ(TrackOrder.size(), 6u);  // the other orders wait for their builders
  EXPECT_TRUE(ClassList.empty());
  // The holder of a shared list sees it emptied as well. Release did not do that here, so
  // FreeCompetitorObjects must clear the samples itself.
  EXPECT_EQ(kept->Count(), 0);
  // The pointer in this test is the last one left, so the live car has let go of its share.
  EXPECT_EQ(kept.use_count(), 1);
  for (uint8_t v : SessionCountersA) EXPECT_EQ(v, 0);
  for (uint8_t v : SessionCountersB) EXPECT_EQ(v, 0);
}

// One global of the model: how a test dirties it and whether it holds its
// start value.
struct GlobalRow {
  const char* name;
  // The two functions must concern the same value: after dirty has run, atStart has to answer
  // false, which the reset test checks for each row.
  std::function<void()> dirty;
  std::function<bool()> atStart;
};

// The rows name T explicitly because the literals would not lead to the global's type: 0 is an int
// where the global is a uint8_t. T must be exactly the global's type, as the reference binds to
// it.
template <typename T>
GlobalRow Value(const char* name, T& global, T start, T other) {
  // The global is captured by reference and the two values by copy, so a row may be used long
  // after this call, provided the global still exists.
  return {name, [&global, other] { global = other; }, [&global, start] { return global == start; }};
}

template <typename T>
GlobalRow List(const char* name, T& global) {
  // Fits lists that start empty. Three default entries are enough to dirty one.
  return {name, [&global] { global.resize(3); }, [&global] { return global.empty(); }};
}

// The list of what ResetLiveModel is checked for. A new global needs its own row here, or the test
// will not notice when its reset is forgotten. Records get hand-written functions that look at a
// few telling fields, and the two view pointers are compared by address, going from the live lists
// to those of the replay.
std::vector<GlobalRow> ModelGlobals() {
  return {
      List("LiveCompetitors", LiveCompetitors),
      {"TeamCarInfo", [] { TeamCarInfo.Number = "7"; }, [] { return TeamCarInfo.Number.empty(); }},
      Value<int32_t>("TeamCarIndex", TeamCarIndex, -1, 4),
      Value<std::string>("TeamCarNumbers", TeamCarNumbers, "", "7,8"),
      {"LiveSession",
       [] {
         // After ResetLiveModel the run name is empty and the time factor 0. ResetSessionInfo, by
         // contrast, turns the same fields into "Unknown" and 1.
         LiveSession.RunName = "Race";
         LiveSession.TimeFactor = 10;
         LiveSession.Values.resize(2);
       },
       [] { return LiveSession.RunName.empty() && LiveSession.TimeFactor == 0 && LiveSession.Values.empty(); }},
      {"TrackData",
       [] {
         TrackData.TrackName = "Sebring";
         TrackData.TimeLines.resize(4);
       },
       [] { return TrackData.TrackName.empty() && TrackData.TimeLines.empty(); }},
      List("PositionOrder", PositionOrder),
      List("BestLapOrder", BestLapOrder),
      List("QRollingOrder", QRollingOrder),
      List("NonTowOrder", NonTowOrder),
      List("ClassOrder", ClassOrder),
      List("StatusOrder", StatusOrder),
      List("TrackOrder", TrackOrder),
      List("PitOrder", PitOrder),
      List("CombinedOrder", CombinedOrder),
      List("ClassList", ClassList),
      List("ClassLeaders", ClassLeaders),
      List("PerLapOrder", PerLapOrder),
      {"SessionBestSectors", [] { SessionBestSectors.Sections.resize(3); },
       [] { return SessionBestSectors.Sections.empty(); }},
      {"DefaultLap", [] { DefaultLap.LapTime = 90000; }, [] { return DefaultLap.LapTime == 0; }},
      {"YellowLap", [] { YellowLap.LapTime = 120000; }, [] { return YellowLap.LapTime == 0; }},
      List("MinimumSectionTimes", MinimumSectionTimes),
      List("CrossingsByLap", CrossingsByLap),
      List("CrossingsByLine", CrossingsByLine),
      List("LeaderLapList", LeaderLapList),
      Value<int32_t>("ProjectionLapTime", ProjectionLapTime, 0, 95000),
      Value<uint8_t>("ShowMinutes", ShowMinutes, 0, 1),
      List("FlagPeriods", FlagPeriods),
      {"ReplayState",
       [] {
         // Dirties a plain flag and a list, so both kinds of replay state have to be put back.
         ReplayState.Active = true;
         ReplayState.Competitors.resize(2);
       },
       [] { return !ReplayState.Active && ReplayState.Competitors.empty(); }},
      List("TelemetryLogs", TelemetryLogs),
      List("HeatMap", HeatMap),
      Value<ArrayOfCompetitors*>("ViewCompetitors", ViewCompetitors, &LiveCompetitors, &ReplayState.Competitors),
      Value<TArrayOfScoreboard*>("ViewScoreboard", ViewScoreboard, &PositionOrder, &ReplayState.PositionOrder),
      {"ViewSession", [] { ViewSession.RunType = "R"; }, [] { return ViewSession.RunType.empty(); }},
      Value<std::string>("FeedMessage", FeedMessage, "", "INVALID LAP"),
      Value<int32_t>("MaxLapsLed", MaxLapsLed, 0, 12),
      List("PointsByPosition", PointsByPosition),
      Value<int32_t>("LapLedBonus", LapLedBonus, 0, 1),
      Value<int32_t>("MostLedBonus", MostLedBonus, 0, 2),
      {"SessionCountersA", [] { SessionCountersA[5] = 3; },
       [] { return SessionCountersA == decltype(SessionCountersA){}; }},
      {"SessionCountersB", [] { SessionCountersB[31] = 1; },
       [] { return SessionCountersB == decltype(SessionCountersB){}; }},
      Value<uint8_t>("SplitsChanged", SplitsChanged, 0, 1),
      Value<uint8_t>("LapsChanged", LapsChanged, 0, 1),
      Value<uint8_t>("BestLapsChanged", BestLapsChanged, 0, 1),
      {"ExcelExportPending", [] { ExcelExportPending = true; }, [] { return !ExcelExportPending; }},
      Value<uint8_t>("ClassesChanged", ClassesChanged, 0, 1),
      Value<std::string>("CustomTrackRecord", CustomTrackRecord, "", "$T,..."),
      Value<int32_t>("PitStopTime", PitStopTime, 15000, 20000),
      Value<int32_t>("PitStopRange", PitStopRange, 5000, 0),
      Value<double>("FuelFlowRate", FuelFlowRate, 0, 0.5),
      Value<int32_t>("MinimumPitStopTime", MinimumPitStopTime, 0, 20000),
      Value<int32_t>("MinimumRequiredTime", MinimumRequiredTime, 0, 30000),
      Value<int32_t>("PitBoxToPitOutTime", PitBoxToPitOutTime, 0, 9000),
      Value<uint8_t>("HideInactive", HideInactive, 0, 1),
      Value<double>("FuelCapacity", FuelCapacity, 18.5, 22),
      Value<uint32_t>("Shaded", Shaded, 0xC0C0C0, 1),
      Value<uint32_t>("Title", Title, 0xC0C0C0, 1),
      Value<uint32_t>("LappedCar", LappedCar, 0xC0C0C0, 1),
      Value<uint32_t>("DeltaR1", DeltaR1, 0x0000FF, 1),
      Value<uint32_t>("DeltaR2", DeltaR2, 0x0045FF, 1),
      Value<uint32_t>("DeltaR3", DeltaR3, 0x00A5FF, 1),
      Value<uint32_t>("DeltaR", DeltaR, 0xCBC0FF, 1),
      Value<uint32_t>("DeltaG", DeltaG, 0x008000, 1),
      Value<uint32_t>("SessionBest", SessionBest, 0x800080, 1),
      Value<uint32_t>("PersonalBest", PersonalBest, 0x00FF00, 1),
      Value<uint32_t>("MapCarColor", MapCarColor, 0xFF0000, 1),
      Value<uint32_t>("Warn", Warn, 0x00A5FF, 1),
      Value<uint32_t>("Alert", Alert, 0x0000FF, 1),
      Value<uint32_t>("AlternateTireColor", AlternateTireColor, 0x0000FF, 1),
      Value<uint32_t>("PassAroundColor", PassAroundColor, 0x00A5FF, 1),
      Value<uint32_t>("DefaultCarColor", DefaultCarColor, 0, 1),
      Value<int32_t>("GrowFont", GrowFont, 0, 2),
      Value<uint8_t>("BoldFont", BoldFont, 0, 1),
      Value<int32_t>("MaxLapTime", MaxLapTime, 1200000, 1),
      Value<int32_t>("MaxTrackTime", MaxTrackTime, 1800000, 1),
      Value<int32_t>("TimeDecimals", TimeDecimals, 3, 4),
      Value<int32_t>("MaxStintTime", MaxStintTime, 10800000, 1),
      Value<int32_t>("TowThreshold", TowThreshold, 70000, 1),
      Value<uint8_t>("TowFilter", TowFilter, 0, 1),
      Value<int32_t>("RowsToShade", RowsToShade, 1, 3),
      Value<uint8_t>("SectionRankByPercent", SectionRankByPercent, 0, 1),
      Value<uint8_t>("ExcludeOtherClasses", ExcludeOtherClasses, 0, 1),
      Value<std::string>("StraightLines", StraightLines, ",SF,SFT,T1,T1T,BS,T3,T3T,FS,", ",SF,"),
      Value<int32_t>("TemplateValue", TemplateValue, 40, 1),
      Value<int32_t>("MapCarValue", MapCarValue, 3, 1),
      Value<int32_t>("LapFactor", LapFactor, 5, 1),
      Value<int32_t>("FastLapMargin", FastLapMargin, 200, 1),
      Value<int32_t>("PitLaneState", PitLaneState, -1, 1),
      Value<int32_t>("QTargetValue", QTargetValue, -1, 1),
      Value<int32_t>("LapsToAverage", LapsToAverage, 3, 5),
      Value<int32_t>("YellowLapsToAverage", YellowLapsToAverage, 1, 2),
      Value<std::string>("PitSectionName", PitSectionName, "PIT", "PL"),
      Value<std::string>("PitInLine", PitInLine, "", "PI"),
      Value<std::string>("PitOutLine", PitOutLine, "", "PO"),
      Value<int32_t>("PitInLineIndex", PitInLineIndex, -1, 2),
      Value<int32_t>("PitOutLineIndex", PitOutLineIndex, -1, 3),
      Value<int32_t>("PitSectionIndex", PitSectionIndex, -1, 4),
      Value<std::string>("PitInCommitLine", PitInCommitLine, "", "PIC"),
      Value<std::string>("BlendLine", BlendLine, "", "BL"),
      Value<uint8_t>("IgnoreInLapSectionTimes", IgnoreInLapSectionTimes, 0, 1),
      Value<uint8_t>("UseSectionTime", UseSectionTime, 0, 1),
      Value<double>("BlueFlagThreshold", BlueFlagThreshold, 0.25, 1),
      Value<std::string>("FeedBuffer", FeedBuffer, "", "$F,..."),
      Value<uint8_t>("WriteToDatabase", WriteToDatabase, 1, 0),
      Value<uint8_t>("JumpingFlag", JumpingFlag, 0, 1),
      Value<std::string>("TrackMapFile", TrackMapFile, "", "track.csv"),
      Value<std::string>("StintStartLine", StintStartLine, "", "SF"),
      Value<std::string>("StintEndLine", StintEndLine, "", "SF"),
      Value<bool>("UseIndividualMaxLaps", UseIndividualMaxLaps, false, true),
      Value<int32_t>("LiveSectionsDecimals", LiveSectionsDecimals, 4, 1),
  };
}

TEST(LiveModelReset, PutsEveryGlobalBackToItsStartValue) {
  // Built once and used for both passes. The rows refer to the globals themselves, so the second
  // pass sees the values after the reset.
  const std::vector<GlobalRow> rows = ModelGlobals();
  for (const GlobalRow& row : rows) {
    row.dirty();
    // Guards the table itself: a row whose other value equals its start value would pass the check
    // after the reset without proving anything.
    EXPECT_FALSE(row.atStart()) << row.name << " was not dirtied";
  }
  // One call after all rows are dirty, so the reset has to cope with a model in which everything
  // has changed at once.
  ResetLiveModel();
  for (const GlobalRow& row : rows) EXPECT_TRUE(row.atStart()) << row.name;
}

TEST(LiveModelReset, ReleasesTheObjectsTheCarsOwn) {
  int releases = 0;
  TCompetitorInfo car;
  car.CarImage = std::make_shared<CountingObject>(releases, false);
  car.LastLapTelemetry = std::make_shared<CountingObject>(releases, false);
  LiveCompetitors = {car};
  // Drops the local shares, which leaves the car in LiveCompetitors as the owner of both objects
  // when the reset runs.
  car = TCompetitorInfo{};
  ResetLiveModel();
  // One release each for the picture and the sample list, so neither is skipped or released twice.
  EXPECT_EQ(releases, 2);
  EXPECT_TRUE(LiveCompetitors.empty());
}

// Reads the globals without resetting them first, so tests that run earlier in the same program
// must leave them at their start values.
TEST(SessionModelStart, GlobalsStartAtTheirBuiltInValues) {
  EXPECT_EQ(TeamCarIndex, -1);
  EXPECT_EQ(WriteToDatabase, 1);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
  EXPECT_EQ(ViewScoreboard, &PositionOrder);
  // Values whose settings-file defaults differ from the built-in ones.
  struct Case {
    const char* name;
    // Wide enough for both kinds of value in the table: the signed -1 of PitLaneState and unsigned
    // colours such as 0xCBC0FF.
    int64_t value, expected;
  } cases[] = {
      {"MaxLapTime", MaxLapTime, 1200000},
      {"MaxTrackTime", MaxTrackTime, 1800000},
      {"TimeDecimals", TimeDecimals, 3},
      {"PitStopRange", PitStopRange, 5000},
      {"FastLapMargin", FastLapMargin, 200},
      {"TowThreshold", TowThreshold, 70000},
      {"MaxStintTime", MaxStintTime, 10800000},
      {"PitLaneState", PitLaneState, -1},
      {"PitSectionIndex", PitSectionIndex, -1},
      {"LapsToAverage", LapsToAverage, 3},
      {"DeltaR", DeltaR, 0xCBC0FF},
      {"SessionBest", SessionBest, 0x800080},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  // Kept out of the integer table, which would cut off the fraction. Both 18.5 and 0.25 are exact
  // in binary, so plain equality holds.
  EXPECT_EQ(FuelCapacity, 18.5);
  EXPECT_EQ(BlueFlagThreshold, 0.25);
  EXPECT_EQ(PitSectionName, "PIT");
  EXPECT_EQ(StraightLines, ",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
}

TEST(DiagnosticLog, LinesGoToTheSinkAndAFailingSinkIsIgnored) {
  std::vector<std::string> lines;
  // Setting a sink hands back the one before it, which is kept for the end. The new sink refers to
  // the local list, so it must be replaced before this test returns. It copies each line into a
  // string, because a view does not own its text.
  TDebugLogSink old = SetDebugLogSink([&](std::string_view line) { lines.emplace_back(line); });
  DebugLog("*** Error in UpdateDisplays");
  SetDebugLogSink([](std::string_view) { throw std::runtime_error("disk full"); });
  // The exception from the sink must stop inside DebugLog, so that a log that cannot be written
  // does not disturb the caller.
  EXPECT_NO_THROW(DebugLog("lost line"));
  // Put back ahead of the ASSERT below, which would leave the test early if it failed.
  SetDebugLogSink(std::move(old));
  // One line only: the second message went to the failing sink that had taken the place of the
  // first.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "*** Error in UpdateDisplays");
}

}  // namespace
