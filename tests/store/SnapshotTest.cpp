/*
 * Checks the snapshot format and its loading in memory streams. Saving writes four blocks in a
 * fixed order, the track, the session, the cars and the flag periods, each led by a four-byte
 * header. Loading reads them back, refuses bad data before it touches the live model, then
 * rebuilds what is derived, such as classes, ranks and laps by time, and opens a database named
 * after the session. The tests share the global live model, so they copy what they need before a
 * reset, and rewind a stream they have written before loading from it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "LoadFixture.h"
#include "SampleSession.h"
#include "common/MemoryStream.h"
#include "common/RecordStream.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/RecordBasics.h"
#include "model/RecordLayouts.h"
#include "store/SessionLoad.h"
#include "store/Snapshot.h"

namespace {

// Answers the question and notes what was asked and shown, and whether
// FeedBufferLock was free (for other threads) while the question was asked.
class TRecordingUi : public TSessionLoadUi {
 public:
  explicit TRecordingUi(bool answer) : answer_(answer) {}
  bool Confirm(const std::string& question) override {
    questions.push_back(question);
    std::atomic<bool> free{false};
    // The attempt has to come from another thread: on the thread that asks, a try_lock on a mutex
    // it already holds proves nothing about others.
    std::thread other([&] {
      if (FeedBufferLock.try_lock()) {
        free = true;
        FeedBufferLock.unlock();
      }
    });
    // Joined before the result is read, so the answer is final when it is noted.
    other.join();
    lockFreeWhenAsked = free;
    return answer_;
  }
  void SetCaption(const std::string& text) override { captions.push_back(text); }

  std::vector<std::string> questions, captions;
  bool lockFreeWhenAsked = false;

 private:
  bool answer_;
};

class SnapshotTest : public LoadTest {
 protected:
  // The snapshot bytes of the sample session.
  std::vector<uint8_t> SaveSample(const TSampleOptions& o = {}) {
    // Leaves the sample in the live model after saving. BadSnapshotLeavesTheLiveModelUntouched
    // relies on this when it measures the block sizes.
    BuildSampleSession(o);
    TMemoryStream stream;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(SaveSessionSnapshot(stream));
    return stream.Bytes();
  }
};

bool SameCompetitors(const ArrayOfCompetitors& a, const ArrayOfCompetitors& b) {
  return TKBDynamic::Compare(a, b, KBTypeOf<ArrayOfCompetitors>());
}

TEST_F(SnapshotTest, EveryBlockStartsWithTheSnapshotHeader) {
  BuildSampleSession();
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  // The order of the sizes is the order of the blocks in the stream; a block that moved would put
  // the header checks below at the wrong offsets.
  const int64_t sizes[] = {TKBDynamic::GetSize(TrackData, KBTypeOf<TTrackData>(), kdoAnsiStringCodePage),
                           TKBDynamic::GetSize(LiveSession, KBTypeOf<TSessionInfo>(), kdoAnsiStringCodePage),
                           TKBDynamic::GetSize(LiveCompetitors, KBTypeOf<ArrayOfCompetitors>(), kdoAnsiStringCodePage),
                           TKBDynamic::GetSize(FlagPeriods, KBTypeOf<ArrayOfFlagInfo>(), kdoAnsiStringCodePage)};
  int64_t at = 0;
  for (int64_t size : sizes) {
    SCOPED_TRACE(at);
    ASSERT_LE(at + 4, stream.Size());
    const uint8_t* p = stream.Memory() + at;
    EXPECT_EQ(p[0], 0x02);
    EXPECT_EQ(p[1], 0x09);
    EXPECT_EQ(p[2], 0x01);
    EXPECT_EQ(p[3], 0x00);
    // Steps to the next block by its computed size. The final check that the sum equals the
    // stream's size shows that nothing lies between or after the four blocks.
    at += size;
  }
  EXPECT_EQ(at, stream.Size());
}

TEST_F(SnapshotTest, NoCarsNoFlagsEndsWithTwoEmptyListBlocks) {
  TrackData.TrackName = "Empty";
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  // An empty list block takes 12 bytes, the four-byte header and an eight-byte count of zero, so
  // the cars and the flags together make the last 24.
  const std::vector<uint8_t> tail(stream.Bytes().end() - 24, stream.Bytes().end());
  const std::vector<uint8_t> expected{2, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(tail, expected);
}

TEST_F(SnapshotTest, SavingKeepsTheLiveNameValueList) {
  BuildSampleSession();
  // One number and one text, so that both kinds of value are seen to survive the save.
  LiveSession.Values = {TValuePair{"Laps", int64_t{12}}, TValuePair{"Leader", std::string("7")}};
  TMemoryStream withValues;
  ASSERT_TRUE(SaveSessionSnapshot(withValues));
  ASSERT_EQ(LiveSession.Values.size(), 2u);
  EXPECT_EQ(LiveSession.Values[0].Name, "Laps");
  EXPECT_EQ(std::get<std::string>(LiveSession.Values[1].Value), "7");

  // The bytes are those of the same session without pairs.
  const auto values = LiveSession.Values;
  // Clearing the pairs and saving again must give identical bytes, which shows that the pairs are
  // not stored in the snapshot.
  LiveSession.Values.clear();
  TMemoryStream without;
  ASSERT_TRUE(SaveSessionSnapshot(without));
  EXPECT_EQ(withValues.Bytes(), without.Bytes());
  LiveSession.Values = values;
}

TEST_F(SnapshotTest, RoundTripGivesTheSameSession) {
  BuildSampleSession();
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  // Copies, because the reset that follows empties the globals they are compared with.
  const ArrayOfCompetitors cars = LiveCompetitors;
  const TTrackData track = TrackData;
  const ArrayOfFlagInfo flags = FlagPeriods;
  const std::string code = LiveSession.SessionCode;

  ResetStoreModel();
  stream.SetPosition(0);
  std::string error;
  ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr, &error)) << error;

  EXPECT_EQ(LiveSession.SessionCode, code);
  EXPECT_TRUE(TKBDynamic::Compare(FlagPeriods, flags, KBTypeOf<ArrayOfFlagInfo>()));
  ASSERT_EQ(LiveCompetitors.size(), cars.size());
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cars[i].Number);
    const TCompetitorInfo& got = LiveCompetitors[i];
    EXPECT_EQ(got.Number, cars[i].Number);
    EXPECT_EQ(got.TeamName, cars[i].TeamName);
    EXPECT_TRUE(SameStoredLaps(got.LapTimes, cars[i].LapTimes));
    EXPECT_TRUE(TKBDynamic::Compare(got.Stints, cars[i].Stints, KBTypeOf<std::vector<TStint>>()));
    // The best time has to survive the rebuilding of the derived values that follows the reading.
    EXPECT_EQ(got.FastTime, cars[i].FastTime);
  }
  EXPECT_EQ(TrackData.TrackName, track.TrackName);
  EXPECT_EQ(TrackData.SectionList.size(), track.SectionList.size());
  EXPECT_EQ(TrackData.TimeLines.size(), track.TimeLines.size());
  // The class list is rebuilt from the cars.
  ASSERT_EQ(ClassList.size(), 2u);
  EXPECT_EQ(ClassList[LiveCompetitors[0].ClassIndex].Name, "GTP");
  EXPECT_EQ(ClassList[LiveCompetitors[1].ClassIndex].Name, "GTD");
  // The view must point at the live list itself after a load, not at a copy or at another
  // session's cars.
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
}

// A snapshot whose counts or indexes exceed what the live feed builds (a
// damaged file, a hostile relay) is refused as a whole, before anything of
// it is used: the live model stays as it was, and the reason names the
// value. Each case changes one value of the sample session.
TEST_F(SnapshotTest, SnapshotBeyondTheLiveFeedsBoundsIsRefused) {
  struct Case {
    const char* name;
    // Applied to the sample session before it is saved. Saving does not check these bounds, so the
    // damaged value really reaches the stream and the refusal is the loader's.
    std::function<void()> damage;
    const char* reason;
  } cases[] = {
      {"two billion standard sections", [] { TrackData.SSections = 2000000000; }, "standard sections"},
      {"two billion speed traps", [] { TrackData.SPSections = 2000000000; }, "speed traps"},
      {"251 sections", [] { TrackData.SectionList.resize(251); }, "section list"},
      {"501 timing lines", [] { TrackData.TimeLines.resize(501); }, "timing line list"},
      {"901 cars", [] { LiveCompetitors.resize(901); }, "car list"},
      {"10,002 laps", [] { LiveCompetitors[0].LapTimes.resize(10002); }, "lap list"},
      {"a best lap beyond the longest session", [] { LiveCompetitors[0].FastLap = 10001; }, "best lap"},
      {"a rank of a million", [] { LiveCompetitors[2].Rank = 1000000; }, "rank"},
      {"a lap with 251 sections", [] { LiveCompetitors[0].LapTimes[2].Sections.resize(251); }, "sections"},
      {"a leader lap beyond the longest session", [] { LiveSession.LeaderLap = 2000000000; }, "leader's lap"},
      // Every gap text was made two billion characters long.
      {"two billion decimals", [] { LiveSession.Decimals = 2071690000; }, "time decimals"},
      {"negative decimals", [] { LiveSession.Decimals = -1; }, "time decimals"},
      {"seven decimals", [] { LiveSession.Decimals = 7; }, "time decimals"},
      {"a time factor of two billion", [] { LiveSession.TimeFactor = 2000000000; }, "time factor"},
      {"a negative time factor", [] { LiveSession.TimeFactor = -3; }, "time factor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    BuildSampleSession();
    c.damage();
    TMemoryStream stream;
    ASSERT_TRUE(SaveSessionSnapshot(stream));
    // The second reset and build remove the damaged values, so the live session compared
    // afterwards is a sound one with another code.
    ResetLiveModel();
    BuildSampleSession({2, 3, "LIVE"});
    const ArrayOfCompetitors before = LiveCompetitors;
    const TTrackData track = TrackData;
    // The bytes were written from the start, so reading has to begin there again.
    stream.SetPosition(0);
    std::string error;
    EXPECT_FALSE(LoadSessionSnapshot(stream, nullptr, &error));
    // The reason must name the damaged value; otherwise a refusal for some other cause would pass
    // unnoticed.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(SameCompetitors(LiveCompetitors, before));
    EXPECT_EQ(LiveSession.SessionCode, "LIVE");
    EXPECT_EQ(TrackData.SSections, track.SSections);
    EXPECT_EQ(TrackData.SectionList.size(), track.SectionList.size());
    EXPECT_FALSE(SessionDatabase && SessionDatabase->IsOpen());  // no database was opened for it
  }
}

// Found by the fuzzer: on a track of almost no length a line without a
// distance (-1) is many laps before the control line, and was brought into
// the lap one lap at a time, for ever.
TEST_F(SnapshotTest, LineDistanceOfManyLapsIsFoldedIntoTheLap) {
  // The second length is below the smallest normal double, about 2.2e-308. With 1e-300 miles a lap
  // is about 1.6e-297 metres, and adding that to -1 leaves -1 unchanged by rounding, so adding
  // laps one by one could never end.
  for (double length : {1e-300, 5e-309}) {
    SCOPED_TRACE(length);
    ResetLiveModel();
    BuildSampleSession();
    TrackData.Length = length;
    TTimeLine loose;  // a line no section names: it keeps its distance
    loose.Name = "P9";
    loose.LapDistance = -1;
    TrackData.TimeLines.push_back(loose);
    TMemoryStream stream;
    ASSERT_TRUE(SaveSessionSnapshot(stream));
    ResetLiveModel();
    stream.SetPosition(0);
    std::string error;
    ASSERT_TRUE(LoadSessionSnapshotIntoModel(stream, &error)) << error;
    // Length is in miles and line distances are in metres, 1609.344 to the mile.
    const double lap = TrackData.Length * 1609.344;
    for (const TTimeLine& line : TrackData.TimeLines) {
      // Both ends are allowed, as rounding may bring a folded distance to exactly one lap.
      EXPECT_GE(line.LapDistance, 0) << line.Name;
      EXPECT_LE(line.LapDistance, lap) << line.Name;
    }
  }
}

TEST_F(SnapshotTest, StintStatusAndTheTyreOfEarlierSnapshots) {
  BuildSampleSession();
  // Snapshots of earlier versions hold the stint's tyre where its status
  // belongs: the same bytes as a stint whose status text is a tyre name.
  TCompetitorInfo& old = LiveCompetitors[0];
  old.Stints[0].Status = "Soft";  // ended: it has an end time
  // A copy and not a reference: push_back below may move the vector's elements.
  TStint running = old.Stints[0];
  running.StartLap = old.Stints[0].EndLap;
  running.EndLap = 0;
  // An end time of 0 marks a stint that is still running, and the expected status is derived from
  // it when the stored text is no status.
  running.EndTime = 0;
  running.Status = "";  // no tyre recorded
  old.Stints.push_back(running);
  LiveCompetitors[1].Stints[0].Status = "COMPLETED";
  LiveCompetitors[2].Stints[0].EndTime = 0;
  LiveCompetitors[2].Stints[0].Status = "RUNNING";
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  ResetLiveModel();
  stream.SetPosition(0);
  std::string error;
  ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr, &error)) << error;
  // Car 0's first stint has the text Soft and an end time, so it becomes COMPLETED on Soft tyres.
  // Its second has neither, so it is RUNNING with no tyre. Texts that are already a status, as on
  // cars 1 and 2, stay and must not be copied into the tyre.
  const struct {
    int Car;
    size_t Stint;
    const char* Status;
    const char* Tyre;
  } cases[] = {{0, 0, "COMPLETED", "Soft"}, {0, 1, "RUNNING", ""}, {1, 0, "COMPLETED", ""}, {2, 0, "RUNNING", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE("car " + std::to_string(c.Car) + " stint " + std::to_string(c.Stint));
    ASSERT_LT(c.Stint, LiveCompetitors[c.Car].Stints.size());
    EXPECT_EQ(LiveCompetitors[c.Car].Stints[c.Stint].Status, c.Status);
    EXPECT_EQ(LiveCompetitors[c.Car].Stints[c.Stint].Tires, c.Tyre);
  }
}

TEST_F(SnapshotTest, ClassesAreFoundByNameBeforeTheCarsAreRanked) {
  BuildSampleSession();
  // Class numbers in the file are those of the writer's class list.
  LiveCompetitors[0].ClassIndex = 7;
  // None of these numbers fits the two classes of the reader's list, so using one as an index
  // would go out of range; the class name has to decide.
  LiveCompetitors[1].ClassIndex = 20001;
  LiveCompetitors[2].ClassIndex = 20002;
  // A car without a class name must not add a class of its own: the list still has two entries
  // after loading.
  LiveCompetitors[2].ClassName.clear();
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  ResetLiveModel();
  stream.SetPosition(0);
  ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr));
  ASSERT_EQ(ClassList.size(), 2u);
  EXPECT_EQ(ClassList[LiveCompetitors[0].ClassIndex].Name, "GTP");
  EXPECT_EQ(ClassList[LiveCompetitors[1].ClassIndex].Name, "GTD");
  // Both cars lead their own class. Ranking before the classes were resolved would have worked
  // with the writer's numbers.
  EXPECT_EQ(LiveCompetitors[0].ClassRank, 1);
  EXPECT_EQ(LiveCompetitors[1].ClassRank, 1);
}

TEST_F(SnapshotTest, LoadedCarsHoldNoObjectsOfTheWriter) {
  BuildSampleSession();
  // Objects are attached at the car, in its lap list and in its best lap, so a pointer written
  // into the stream at any of these depths would come back set.
  LiveCompetitors[0].CarImage = std::make_shared<TOwnedObject>();
  LiveCompetitors[0].CurrentLapTelemetry = std::make_shared<TTelemetrySampleList>();
  LiveCompetitors[0].LapTimes[1].Telemetry = std::make_shared<TTelemetrySampleList>();
  LiveCompetitors[0].BestLap.Telemetry = std::make_shared<TTelemetrySampleList>();
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  ResetStoreModel();
  stream.SetPosition(0);
  ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr));
  const TCompetitorInfo& c = LiveCompetitors[0];
  EXPECT_FALSE(c.CarImage);
  EXPECT_FALSE(c.CurrentLapTelemetry);
  EXPECT_FALSE(c.LastLapTelemetry);
  EXPECT_FALSE(c.LapTimes[1].Telemetry);
  EXPECT_FALSE(c.BestLap.Telemetry);
}

// After a load the second best is the lap that follows the best time in the list sorted by time.
// If no lap follows it, the values read from the snapshot are kept.
TEST_F(SnapshotTest, SecondBestLapOnLoading) {
  BuildSampleSession({1, 2});
  TCompetitorInfo& one = LiveCompetitors[0];
  // Lap 1 takes 91000 and lap 2 takes 90000, so the best is lap 2 and the next in order is lap 1
  // with 91000. The zeros set below must be replaced by these.
  one.LapTimes[1].LapTime = 91000;
  one.LapTimes[2].LapTime = 90000;
  one.FastTime = 90000;
  one.FastLap = 2;
  one.SecondBestLap = 0;
  one.SecondBestTime = 0;
  // Copied after the changes to the first car, and then given its own laps: 0 and 80000, with a
  // best time of 90000 that no entry exceeds. Its 44 and 4444 are marks that must come through
  // unchanged.
  TCompetitorInfo two = one;  // best lap the slowest entry of its list
  two.Number = two.CarNumber = "2";
  two.LapTimes.resize(2);
  two.LapTimes[0].LapTime = 0;
  two.LapTimes[1].LapTime = 80000;
  two.FastTime = 90000;  // no lap after it in the sorted list
  two.SecondBestLap = 44;
  two.SecondBestTime = 4444;
  LiveCompetitors.push_back(two);
  TMemoryStream stream;
  ASSERT_TRUE(SaveSessionSnapshot(stream));
  ResetStoreModel();
  stream.SetPosition(0);
  ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr));
  EXPECT_EQ(LiveCompetitors[0].SecondBestLap, 1);
  EXPECT_EQ(LiveCompetitors[0].SecondBestTime, 91000);
  EXPECT_EQ(LiveCompetitors[1].SecondBestLap, 44);
  EXPECT_EQ(LiveCompetitors[1].SecondBestTime, 4444);
  // Two laps and entry 0 make three entries; the fastest real lap, 90000, comes first, so an entry
  // without a time does not take its place.
  ASSERT_EQ(LiveCompetitors[0].LapsByTime.size(), 3u);
  EXPECT_EQ(LiveCompetitors[0].LapsByTime.TimeAt(0), 90000);
}

// Venue, event, run and code are joined by underscores and an empty venue is left out. The venue
// leads here, while AutomaticSessionFileName puts the event first. A slash in the venue becomes an
// underscore, or it would name a subfolder.
TEST_F(SnapshotTest, DatabaseNamedAfterTheSession) {
  struct Case {
    const char* venue;
    const char* expected;
  } cases[] = {{"", "Twelve Hours_Race_R1.abs"},
               {"Sebring", "Sebring_Twelve Hours_Race_R1.abs"},
               {"A/B", "A_B_Twelve Hours_Race_R1.abs"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.venue);
    ResetStoreModel();
    BuildSampleSession();
    TrackData.Venue = c.venue;
    TMemoryStream stream;
    ASSERT_TRUE(SaveSessionSnapshot(stream));
    ResetStoreModel();
    stream.SetPosition(0);
    ASSERT_TRUE(LoadSessionSnapshot(stream, nullptr));
    // The name is worked out from the loaded model, then checked against the database that was
    // opened and the file on disk.
    EXPECT_EQ(SnapshotDatabaseFileName(), DatabasesFolder + c.expected);
    ASSERT_NE(SessionDatabase, nullptr);
    EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + c.expected);
    EXPECT_TRUE(std::filesystem::exists(DatabasesFolder + c.expected));
  }
}

TEST_F(SnapshotTest, LineCrossingQuestionAskedWithoutTheLock) {
  struct Case {
    bool answer;
    std::vector<std::string> captions;
  } cases[] = {{false, {}}, {true, {"Saving Line Crossings to database.", "Saved Line Crossings to database."}}};
  // Starts from an empty folder, so no crossings from an earlier database can be counted.
  std::filesystem::remove_all(DatabasesFolder);
  std::filesystem::create_directories(DatabasesFolder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::vector<uint8_t> bytes = SaveSample();
    ResetStoreModel();
    TMemoryStream stream(bytes);
    TRecordingUi ui(c.answer);
    ASSERT_TRUE(LoadSessionSnapshot(stream, &ui));
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Save Line Crossing Log? Used with Line Chart"});
    EXPECT_TRUE(ui.lockFreeWhenAsked);
    // Captions frame the writing of the crossings, so a refusal leaves the list empty.
    EXPECT_EQ(ui.captions, c.captions);
    // The sample's cars cross every line on every lap.
    const int crossings = 3 * 5 * static_cast<int>(TrackData.TimeLines.size());
    ASSERT_NE(LineCrossingLogTable, nullptr);
    LineCrossingLogTable->Refresh();
    EXPECT_EQ(LineCrossingLogTable->RecordCount(), c.answer ? crossings : 0);
  }
}

// Bad snapshots: each is refused with a message, nothing is asked, and the
// live model stays exactly as it was.
TEST_F(SnapshotTest, BadSnapshotLeavesTheLiveModelUntouched) {
  const std::vector<uint8_t> good = SaveSample({2, 3});
  // The model still holds the session that was just saved, so the sizes measured here are the
  // offsets of the blocks in its bytes.
  const int64_t trackSize = TKBDynamic::GetSize(TrackData, KBTypeOf<TTrackData>(), kdoAnsiStringCodePage);
  const int64_t sessionSize = TKBDynamic::GetSize(LiveSession, KBTypeOf<TSessionInfo>(), kdoAnsiStringCodePage);
  const int64_t carsAt = trackSize + sessionSize;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", {2, 9, 1, 0}});
  {
    auto b = good;
    // The first byte of a block is the stream version, here of the track block.
    b[0] = 3;
    cases.push_back({"unknown stream version", b});
  }
  {
    auto b = good;
    // The third byte of a header is the user version. The track block before it is intact, so the
    // refusal comes after one block has already been read, and that one must not reach the model.
    b[trackSize + 2] = 2;
    cases.push_back({"session block of user version 2", b});
  }
  {
    auto b = good;
    const int64_t huge = int64_t(1) << 40;
    // The count follows the four-byte header as eight bytes. Sizing a list to 2^40 entries before
    // checking it against the stream would exhaust the memory.
    std::memcpy(b.data() + carsAt + 4, &huge, 8);
    cases.push_back({"huge car count", b});
  }
  {
    auto b = good;
    const int64_t negative = -5;
    std::memcpy(b.data() + carsAt + 4, &negative, 8);
    cases.push_back({"negative car count", b});
  }
  {
    auto b = good;
    const int32_t huge = 0x7fffffff;
    // Four header bytes and eight count bytes put the first car at offset 12, and its first field
    // begins with a four-byte length.
    std::memcpy(b.data() + carsAt + 12, &huge, 4);  // the first car's number text
    cases.push_back({"huge text length", b});
  }
  // The cuts fall inside the first header, in the track block, early in the session block, right
  // after the car count, and one byte before the end.
  for (int64_t cut : {int64_t(3), trackSize / 2, trackSize + 10, carsAt + 12, int64_t(good.size()) - 1}) {
    cases.push_back({"cut mid-block", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
  }
  {
    std::vector<uint8_t> noise(4096);
    // A fixed pattern, so a failure can be repeated. The factor is odd, so any 256 bytes in a row
    // hold all byte values.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
    // Restores a valid header, so the reading gets past it and into the noise.
    noise[0] = 2, noise[1] = 9, noise[2] = 1, noise[3] = 0;
    cases.push_back({"noise after a good header", noise});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession({1, 2, "LIVE"});
    // The pairs are not part of a snapshot, so replacing the live session with a loaded one would
    // lose them; their count below shows that it was not replaced.
    LiveSession.Values = {TValuePair{"x", 1.5}};
    const ArrayOfCompetitors carsBefore = LiveCompetitors;
    const TTrackData trackBefore = TrackData;
    const ArrayOfFlagInfo flagsBefore = FlagPeriods;
    const size_t classesBefore = ClassList.size();

    TMemoryStream stream(c.bytes);
    // Would agree to anything asked, so the empty list of questions shows that the refusal comes
    // first.
    TRecordingUi ui(true);
    std::string error;
    EXPECT_FALSE(LoadSessionSnapshot(stream, &ui, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(SameCompetitors(LiveCompetitors, carsBefore));
    EXPECT_TRUE(TKBDynamic::Compare(TrackData, trackBefore, KBTypeOf<TTrackData>()));
    EXPECT_TRUE(TKBDynamic::Compare(FlagPeriods, flagsBefore, KBTypeOf<ArrayOfFlagInfo>()));
    EXPECT_EQ(LiveSession.SessionCode, "LIVE");
    EXPECT_EQ(LiveSession.Values.size(), 1u);
    EXPECT_EQ(ClassList.size(), classesBefore);
    // No database may have been created on behalf of a refused snapshot.
    EXPECT_TRUE(std::filesystem::is_empty(DatabasesFolder));
  }
}

TEST_F(SnapshotTest, SaveFailureIsReported) {
  // A stream that takes no bytes.
  class TFullStream : public TMemoryStream {
   public:
    // Zero means that no byte was taken. SetSize does nothing as well, so the stream cannot be
    // enlarged by another way.
    int64_t Write(const void*, int64_t) override { return 0; }
    void SetSize(int64_t) override {}
  } full;
  BuildSampleSession();
  LiveSession.Values = {TValuePair{"kept", 1.0}};
  std::string error;
  EXPECT_FALSE(SaveSessionSnapshot(full, &error));
  EXPECT_FALSE(error.empty());
  // Saving leaves the pairs out of the stream, and the live list must still have them when the
  // writing fails partway.
  EXPECT_EQ(LiveSession.Values.size(), 1u);
}

TEST_F(SnapshotTest, TelemetryLogFillsCarsInOrder) {
  BuildSampleSession({3, 1});
  ArrayOfTelemetryData first{}, second{};
  first.Number = "1";
  first.Samples.resize(2);
  first.Samples[1].Speed = 155.5;
  second.Number = "2";
  second.Samples.resize(1);
  TMemoryStream file;
  TKBDynamic::WriteTo(file, first, KBTypeOf<ArrayOfTelemetryData>(), 1, kdoAnsiStringCodePage);
  TKBDynamic::WriteTo(file, second, KBTypeOf<ArrayOfTelemetryData>(), 1, kdoAnsiStringCodePage);
  // Three slots for two blocks. The third is marked, so it shows that the reading ends with the
  // stream and does not clear the slots it has no data for.
  TelemetryLogs.resize(3);
  TelemetryLogs[2].Number = "kept";
  file.SetPosition(0);
  LoadTelemetryLog(file);
  ASSERT_EQ(TelemetryLogs.size(), 3u);
  EXPECT_EQ(TelemetryLogs[0].Number, "1");
  ASSERT_EQ(TelemetryLogs[0].Samples.size(), 2u);
  EXPECT_DOUBLE_EQ(TelemetryLogs[0].Samples[1].Speed, 155.5);
  EXPECT_EQ(TelemetryLogs[1].Number, "2");
  EXPECT_EQ(TelemetryLogs[2].Number, "kept");
}

TEST_F(SnapshotTest, TelemetryBlockOfAnotherVersionStopsTheReading) {
  BuildSampleSession({2, 1});
  ArrayOfTelemetryData log{};
  log.Number = "9";
  TMemoryStream file;
  // The first block has user version 2 and the second version 1. Both logs must stay empty: an
  // unknown version ends the reading, and a readable block behind it is not picked up.
  TKBDynamic::WriteTo(file, log, KBTypeOf<ArrayOfTelemetryData>(), 2, kdoAnsiStringCodePage);
  TKBDynamic::WriteTo(file, log, KBTypeOf<ArrayOfTelemetryData>(), 1, kdoAnsiStringCodePage);
  file.SetPosition(0);
  LoadTelemetryLog(file);
  ASSERT_EQ(TelemetryLogs.size(), 2u);
  EXPECT_TRUE(TelemetryLogs[0].Number.empty());
  EXPECT_TRUE(TelemetryLogs[1].Number.empty());
}

}  // namespace
