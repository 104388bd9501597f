// What the model hands to its logs, recorded by fakes, and the model with no
// log connected at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionFixture.h"
#include "model/CompetitorRecords.h"
#include "model/DriverStints.h"
#include "model/LineRanking.h"
#include "model/Passes.h"
#include "model/SectionTimes.h"
#include "model/SessionLogs.h"

namespace {

// One recorded call. The defaulted comparison lets a test compare the whole list of calls, order
// included.
struct StintCall {
  std::string What;
  int32_t StartLap, EndLap;
  int64_t Time;  // the stint's start time; for "added" the time of the change
  bool operator==(const StintCall&) const = default;
};

// Lets gtest print readable calls when two lists differ.
std::ostream& operator<<(std::ostream& out, const StintCall& c) {
  return out << c.What << " start lap " << c.StartLap << " end lap " << c.EndLap << " time " << c.Time;
}

class RecordingStints : public IStintLog {
 public:
  void StintStarted(const TCompetitorInfo&, const TStint& s, int32_t formerStartLap) override {
    // For "started" the recorded start lap is the former one passed in by the caller, not the
    // stint's own as in the other two calls.
    calls.push_back({"started", formerStartLap, s.EndLap, s.StartTime});
  }
  void StintEnded(const TCompetitorInfo&, const TStint& s) override {
    calls.push_back({"ended", s.StartLap, s.EndLap, s.EndTime});
  }
  void StintAdded(const TCompetitorInfo&, const TStint& s, int64_t time) override {
    calls.push_back({"added", s.StartLap, s.EndLap, time});
  }
  std::vector<StintCall> calls;
};

class RecordingSections : public ISectionLog {
 public:
  // A test sets the flag to false to play a log that is closed; Append itself does not look at it.
  bool Writable() override { return writable; }
  void Append(const TSectionLogRow& row, bool) override { rows.push_back(row); }
  bool writable = true;
  std::vector<TSectionLogRow> rows;
};

class SessionLogsTest : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // Connecting returns the logs that were in use, and these are kept so that TearDown can put
    // them back.
    before_ = ConnectSessionLogs({&sections, &stints, nullptr});
  }
  void TearDown() override {
    // The connected logs are members of this test object, so they must be disconnected before it
    // is destroyed.
    ConnectSessionLogs(before_);
    SessionFixture::TearDown();
  }
  RecordingSections sections;
  RecordingStints stints;

 private:
  TSessionLogs before_;
};

TEST_F(SessionLogsTest, StintChangesReachTheStintLogInOrder) {
  struct Case {
    const char* name;
    void (*run)(TCompetitorInfo&);
    std::vector<StintCall> calls;
  };
  // Each list is everything the log receives in that case. In the driver change, lap 5 and elapsed
  // 400000 close the stint as laps 1 to 5, and the next one is added at lap 5 with end lap 0 and
  // the same time.
  const Case cases[] = {
      {"the first stint opens at lap 1 and is started",
       [](TCompetitorInfo& car) { StartStint(car); },
       {{"added", 1, 0, 0}, {"started", 1, 0, 0}}},
      {"a driver change ends the running stint and adds the next one",
       [](TCompetitorInfo& car) {
         StartStint(car);
         car.CurrentLap = 5;
         car.Live.LastLineElapsed = 400000;
         ApplyDriverChange(car);
       },
       {{"added", 1, 0, 0}, {"started", 1, 0, 0}, {"ended", 1, 5, 400000}, {"added", 5, 0, 400000}}},
      {"an end before the stint's start changes nothing",
       [](TCompetitorInfo& car) {
         StartStint(car);
         // The start is moved to 500000, later than the end of 100000 passed next, so no "ended"
         // call may follow.
         car.Stints.back().StartTime = 500000;
         UpdateStint(car, 100000);
       },
       {{"added", 1, 0, 0}, {"started", 1, 0, 0}}},
      {"a stint opened at lap 0 has no row", [](TCompetitorInfo& car) { EndStint(car, 0, 0); }, {}},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole test, so the model and the recorded calls are emptied for each
    // case here.
    ResetModel();
    stints.calls.clear();
    TCompetitorInfo& car = AddCar("7");
    car.DriverName = "A. Driver";
    c.run(car);
    EXPECT_EQ(stints.calls, c.calls) << c.name;
  }
}

// The section's end line is handed in before its start line. The row appears once the start is
// known, with 40000 - 30250 = 9750 as section time.
TEST_F(SessionLogsTest, LateStartRowWithoutStartDateHasNoElapsedTime) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  TCompetitorInfo& car = AddCar("7");
  car.CurrentLap = 0;
  // In seconds: 43230.25 is the same moment as the 43230250 ms of the T1 crossing below.
  car.Live.LastLineTime = 43230.25;
  ProcessSectionTime(car, Crossing("T2", 43240000, 40000, "G", 0));
  ProcessSectionTime(car, Crossing("T1", 43230250, 30250, "G", 0));
  // Asserted, because the checks below index the first row.
  ASSERT_EQ(sections.rows.size(), 1u);
  EXPECT_FALSE(sections.rows[0].ElapsedTime.has_value());
  ASSERT_TRUE(sections.rows[0].TOD.has_value());
  EXPECT_EQ(*sections.rows[0].TOD, 43230250);
  EXPECT_EQ(sections.rows[0].SectionTime, 9750);
}

TEST_F(SessionLogsTest, ALogThatCannotTakeRowsGetsNone) {
  MakeTrack({"T1", "T2"}, {{"S1", "T1", "T2"}}, "T1");
  TCompetitorInfo& car = AddCar("7");
  sections.writable = false;
  ProcessSectionTime(car, Crossing("T1", 10000, 10000));
  ProcessSectionTime(car, Crossing("T2", 20000, 20000));
  // The section time, 20000 - 10000, is still stored with the car in lap 1; just the log row is
  // left out.
  EXPECT_EQ(SectionTimeOf(car, 1, 0), 10000);
  EXPECT_TRUE(sections.rows.empty());
}

// The model without any store: sections, stints, passes and line ranks are
// worked out from the model alone.
TEST_F(SessionFixture, TheModelRunsWithNoLogConnected) {
  // This test uses the plain fixture, so it swaps the logs itself. The checks in between are
  // EXPECTs, which do not leave the test, so a failed one still reaches the call that puts the
  // logs back.
  const TSessionLogs before = ConnectSessionLogs({});
  MakeTrack({"SF", "T1"}, {{"S1", "SF", "T1"}}, "SF");
  TrackData.OvalTrack = true;
  LiveSession.RunType = "Q";
  TCompetitorInfo& car = AddCar("7");
  // Gives laps 0 to 2 an entry, as lap 1 is read directly below.
  car.LapTimes.resize(3);
  car.Live.LastLineName = "T1";
  // Index of T1 in the track above, in step with the line name set just before.
  car.Live.LastTimeLine = 1;
  ProcessSectionTime(car, Crossing("SF", 10000, 10000));
  ProcessSectionTime(car, Crossing("T1", 20000, 20000));
  EXPECT_EQ(SectionTimeOf(car, 1, 0), 10000);
  StartStint(car);
  EXPECT_EQ(car.Stints.size(), 1u);
  UpdatePasses(car, 10000, "SF", 20000, "T1");
  EXPECT_EQ(car.LapTimes[1].PassedCount, 0);
  EXPECT_TRUE(ReadPassCrossings().empty());
  LineCrossingRanking(car);
  EXPECT_EQ(car.PPlusBase, -1);
  ConnectSessionLogs(before);
}

}  // namespace
