// The stint corrections over a copy of a car's stints: the boxes of "Edit
// Stint" per field of the report and of "Insert Stint" (what each proposes,
// how each answer and a cancel are stored, a time of day before the
// session start), the neighbour rules, the merge of "Delete Stint", and the
// removal of empty pit stops from the decoded Sebring session.
#include "windows/stints/core/StintEditing.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>

#include "StintsFixture.h"
#include "model/SectionTimes.h"

namespace {

// 10:00:00 with time factor 1: the session's start time of day.
constexpr int64_t kEditStart = 36000000;

// The two start fields describe the same moment in different units: SessionStart counts
// milliseconds since midnight, StartDateTime counts days, with 10.0 / 24.0 as the fraction for ten
// o'clock. They have to be changed together, because the expected clock texts below rest on both.
TStintEditSession EditSession() {
  TStintEditSession S;
  S.SessionStart = kEditStart;
  S.StartDateTime = 45000.0 + 10.0 / 24.0;
  S.TimeFactor = 1;
  return S;
}

// Both tables are indexed by lap and hold elapsed milliseconds, with 0 for a lap without a
// crossing. Only laps 12 and 21 have a pit-out and only laps 7 and 30 a pit-in. With the 10:00
// start, lap 12's 1100000 is proposed as 10:18:20.000 and lap 30's 2500000 as 10:41:40.000.
TStintLapCrossings EditCrossings() {
  TStintLapCrossings C;
  C.PitOut.assign(40, 0);
  C.PitIn.assign(40, 0);
  C.PitOut[12] = 1100000;
  C.PitOut[21] = 1150000;
  C.PitIn[7] = 480000;
  C.PitIn[30] = 2500000;
  return C;
}

// An End of 0 means a running stint, which gets neither a duration nor an end time of day. The
// times of day are derived from the elapsed times here, so ExpectStint can later tell whether the
// tested code kept the two in step.
TStint EditStint(const std::string& Driver, int32_t StartLap, int32_t EndLap, int32_t Start, int32_t End) {
  TStint S;
  S.Number = "7";
  S.DriverName = Driver;
  S.StartLap = StartLap;
  S.EndLap = EndLap;
  S.StartTime = Start;
  S.EndTime = End;
  S.Duration = End > 0 ? End - Start : 0;
  S.StartTOD = EditSession().TimeOfDay(Start);
  S.EndTOD = End > 0 ? EditSession().TimeOfDay(End) : 0;
  S.EndRank = 4;
  return S;
}

// A box expected: its caption, prompt and proposal, and the answer (none:
// cancelled, which gives the proposal).
struct TEditBox {
  const char* Caption;
  const char* Prompt;
  const char* Proposal;
  std::optional<std::string> Answer;
};

// Plays the user: each call takes the next expected box, compares the three texts and gives the
// scripted answer. Order matters, since boxes are matched by position. The returned function holds
// a pointer to this object, so the asker has to outlive the call it is passed to.
struct TEditAsker {
  std::vector<TEditBox> Boxes;
  size_t Next = 0;
  TStintAsk Ask() {
    return [this](const std::string& C, const std::string& P, const std::string& D) -> std::string {
      EXPECT_LT(Next, Boxes.size()) << "unexpected box " << P;
      // One box too many fails the check above but does not stop the test, so this return keeps
      // the next line from reading past the end of Boxes. It acts like a cancel.
      if (Next >= Boxes.size()) return D;
      const TEditBox& B = Boxes[Next++];
      EXPECT_EQ(C, B.Caption);
      EXPECT_EQ(P, B.Prompt);
      EXPECT_EQ(D, B.Proposal) << P;
      return B.Answer ? *B.Answer : D;
    };
  }
};

struct TEditOutcome {
  int32_t StartLap, EndLap, StartTime, EndTime;
  const char* Driver;
};

// Besides the five listed values this checks that the derived ones follow them: times of day to
// within 1e-9 of a day, less than a tenth of a millisecond, and the duration as end minus start.
// For a running stint, EndTime 0, the end time of day and duration are left unchecked.
void ExpectStint(const TStint& S, const TEditOutcome& E, const std::string& Where) {
  EXPECT_EQ(S.StartLap, E.StartLap) << Where;
  EXPECT_EQ(S.EndLap, E.EndLap) << Where;
  EXPECT_EQ(S.StartTime, E.StartTime) << Where;
  EXPECT_EQ(S.EndTime, E.EndTime) << Where;
  EXPECT_EQ(S.DriverName, E.Driver) << Where;
  EXPECT_NEAR(S.StartTOD, EditSession().TimeOfDay(S.StartTime), 1e-9) << Where;
  if (S.EndTime > 0) {
    EXPECT_NEAR(S.EndTOD, EditSession().TimeOfDay(S.EndTime), 1e-9) << Where;
    EXPECT_EQ(S.Duration, S.EndTime - S.StartTime) << Where;
  }
}

TEST(StintEditingTest, EditBoxesPerFieldProposeAndStore) {
  constexpr auto E = "Edit Stint";
  struct Case {
    const char* Name;
    const char* Field;
    std::vector<TEditBox> Boxes;
    TEditOutcome After;
  };
  // Elapsed results are the typed clock time minus the 10:00 start. For 09:00:00 that is 32400000
  // - 36000000 = -3600000, and adding a day of 86400000 gives the expected 82800000. In "elapsed
  // start", 00:20:00.5 is stored as 1200500, so the digit after the point counts tenths. In "all
  // boxes", 10:15:00 becomes 900000.
  const Case Cases[] = {
      // A start lap with a pit-out crossing proposes its time; Cancel stores it.
      {"start lap to a pit-out lap",
       "Lap_IN",
       {{E, "StartLap", "10", "12"}, {E, "TOD Start Time (Pit Out for Lap 12)", "10:18:20.000", std::nullopt}},
       {12, 25, 1100000, 2000000, "Alpha"}},
      {"start lap without a crossing keeps the time",
       "Lap_IN",
       {{E, "StartLap", "10", "11"}, {E, "TOD Start Time (Pit Out for Lap 11)", "10:16:40.000", std::nullopt}},
       {11, 25, 1000000, 2000000, "Alpha"}},
      // Before the session's start time of day: the next day's.
      {"time of day before the start",
       "TOD_IN",
       {{E, "StartLap", "10", std::nullopt}, {E, "TOD Start Time (Pit Out for Lap 10)", "10:16:40.000", "09:00:00"}},
       {10, 25, 82800000, 2000000, "Alpha"}},
      {"elapsed start",
       "Elapsed_IN",
       {{E, "StartLap", "10", "12"}, {E, "Elapsed Start Time (Pit Out for Lap 12)", "00:18:20.000", "00:20:00.5"}},
       {12, 25, 1200500, 2000000, "Alpha"}},
      {"driver only", "Driver", {{E, "Driver", "Alpha", "Bravo"}}, {10, 25, 1000000, 2000000, "Bravo"}},
      // Text that is no whole number keeps the lap.
      {"unreadable end lap",
       "Lap_OUT",
       {{E, "EndLap", "25", "2x"}, {E, "TOD End Time (Pit In for Lap 25)", "10:33:20.000", std::nullopt}},
       {10, 25, 1000000, 2000000, "Alpha"}},
      // Text that reads as no time keeps the time; an empty answer is midnight.
      {"unreadable time",
       "TOD_IN",
       {{E, "StartLap", "10", std::nullopt}, {E, "TOD Start Time (Pit Out for Lap 10)", "10:16:40.000", "soon"}},
       {10, 25, 1000000, 2000000, "Alpha"}},
      {"empty time",
       "Elapsed_IN",
       {{E, "StartLap", "10", std::nullopt}, {E, "Elapsed Start Time (Pit Out for Lap 10)", "00:16:40.000", ""}},
       {10, 25, 0, 2000000, "Alpha"}},
      {"elapsed end to a pit-in lap",
       "Elapsed_OUT",
       {{E, "EndLap", "25", "30"}, {E, "Elapsed End Time (Pit In for Lap 30)", "00:41:40.000", std::nullopt}},
       {10, 30, 1000000, 2500000, "Alpha"}},
      {"all boxes",
       "",
       {{E, "StartLap", "10", std::nullopt},
        {E, "TOD Start Time (Pit Out for Lap 10)", "10:16:40.000", "10:15:00"},
        {E, "Driver", "Alpha", "Charlie"},
        {E, "EndLap", "25", "30"},
        {E, "TOD End Time (Pit In for Lap 30)", "10:41:40.000", std::nullopt}},
       {10, 30, 900000, 2500000, "Charlie"}},
  };
  for (const Case& C : Cases) {
    // A fresh stint for each case, laps 10 to 25 and 1000000 to 2000000 ms, so the proposals read
    // 10:16:40 and 10:33:20 and no answer carries over into the next case.
    TStint S = EditStint("Alpha", 10, 25, 1000000, 2000000);
    TEditAsker Asker{C.Boxes};
    EditStintBoxes(S, C.Field, Asker.Ask(), EditSession(), EditCrossings());
    // The asker itself only notices boxes that are too many or different. Comparing the count
    // afterwards catches a box that was never asked.
    EXPECT_EQ(Asker.Next, C.Boxes.size()) << C.Name;
    ExpectStint(S, C.After, C.Name);
    EXPECT_EQ(S.EndRank, 4) << C.Name;
  }
}

TEST(StintEditingTest, EditTimeOfDayProposalIsTakenModuloADay) {
  // A stint that started just before midnight and runs into the next day.
  TStint S = EditStint("Alpha", 10, 25, 50400000 - 1000, 50400000 + 7200000);
  // Midnight lies 50400000 ms after the 10:00 start. The end is 57600000 elapsed, which is 26:00
  // on the session's clock and is shown as 02:00. Reading 02:00 back gives 7200000 - 36000000 =
  // -28800000, and a day added restores 57600000, so a cancel leaves the end unchanged.
  TEditAsker Asker{{{"Edit Stint", "EndLap", "25", std::nullopt},
                    {"Edit Stint", "TOD End Time (Pit In for Lap 25)", "02:00:00.000", std::nullopt}}};
  EditStintBoxes(S, "TOD_OUT", Asker.Ask(), EditSession(), EditCrossings());
  EXPECT_EQ(S.EndTime, 50400000 + 7200000);
}

// Unlike the edit, an insert adds no day to a time before the session start: 09:00:00 is stored as
// -3600000, where the edit test expects 82800000 for the same text.
TEST(StintEditingTest, InsertBoxesAskTheNewStintAndStoreEarlyTimesAsNegative) {
  constexpr auto I = "Insert Stint";
  TStint S = EditStint("Alpha", 10, 25, 1000000, 2000000);
  // The stint passed in supplies the proposals and is overwritten with the answers. The first
  // prompt names its start lap as the lower bound, and the time box already uses the new lap 12,
  // whose pit-out gives 10:18:20.
  TEditAsker Asker{{{I, "StartLap (>10)", "10", "12"},
                    {I, "TOD Start Time (Pit Out for Lap 12)", "10:18:20.000", "09:00:00"},
                    {I, "Driver", "Alpha", "Bravo"},
                    {I, "EndLap", "25", std::nullopt},
                    {I, "TOD End Time (Pit In for Lap 25)", "10:33:20.000", std::nullopt}}};
  InsertStintBoxes(S, Asker.Ask(), EditSession(), EditCrossings());
  EXPECT_EQ(Asker.Next, Asker.Boxes.size());
  ExpectStint(S, {12, 25, -3600000, 2000000, "Bravo"}, "insert");
  EXPECT_EQ(S.EndRank, 4);
}

// The stints join without a gap in laps or time: each ends at the millisecond where the next
// starts. The neighbour cases depend on that, since moving one edge of the middle stint at once
// opens a gap or an overlap.
std::vector<TStint> ThreeStints() {
  return {EditStint("A", 1, 10, 0, 600000), EditStint("B", 11, 20, 600000, 1200000),
          EditStint("C", 21, 30, 1200000, 1800000)};
}

TEST(StintEditingTest, NeighboursOfAnEditedStintMakeRoomOrFollow) {
  struct Case {
    const char* Name;
    int32_t StartLap, EndLap, Start, End;  // the middle stint after its edit
    bool Crossings;
    TEditOutcome Previous, Next;
  };
  // With the start lap moved to 8, the previous stint ends on lap 7. Its end time is the edited
  // start, 500000, unless lap 7 has a pit-in crossing, which then wins with 480000. Likewise the
  // next stint takes the edited end, 1100000, or the pit-out of its own lap 21, 1150000. Ending
  // early on lap 18 does not move the next start lap, but an end on lap 24 pushes it to 25.
  const Case Cases[] = {
      {"unchanged", 11, 20, 600000, 1200000, false, {1, 10, 0, 600000, "A"}, {21, 30, 1200000, 1800000, "C"}},
      {"start before the previous end", 8, 20, 500000, 1200000, false,
       {1, 7, 0, 500000, "A"}, {21, 30, 1200000, 1800000, "C"}},
      // The next stint, which starts where the edited one ends, moves to its
      // own pit-out crossing.
      {"cut at the previous end lap's pit-in", 8, 20, 500000, 1200000, true,
       {1, 7, 0, 480000, "A"}, {21, 30, 1150000, 1800000, "C"}},
      {"end before the next start pulls it back", 11, 18, 600000, 1100000, false,
       {1, 10, 0, 600000, "A"}, {21, 30, 1100000, 1800000, "C"}},
      {"pulled back to its pit-out", 11, 18, 600000, 1100000, true,
       {1, 10, 0, 600000, "A"}, {21, 30, 1150000, 1800000, "C"}},
      // An overlapping next stint keeps its start time, its start lap moves.
      {"overlapping next keeps its start", 11, 24, 600000, 1400000, false,
       {1, 10, 0, 600000, "A"}, {25, 30, 1200000, 1800000, "C"}},
  };
  for (const Case& C : Cases) {
    std::vector<TStint> Stints = ThreeStints();
    Stints[1] = EditStint("B", C.StartLap, C.EndLap, C.Start, C.End);
    // The empty crossings must work as "no crossing on any lap", although their tables have no
    // entries to index; the expected times then come from the edited stint alone.
    ApplyStintNeighbours(Stints, 1, EditSession(), C.Crossings ? EditCrossings() : TStintLapCrossings{});
    ASSERT_EQ(Stints.size(), 3u) << C.Name;
    ExpectStint(Stints[0], C.Previous, std::string(C.Name) + ": previous");
    ExpectStint(Stints[2], C.Next, std::string(C.Name) + ": next");
    // The correction may change the neighbours only; the edited stint has to keep exactly what the
    // user entered.
    ExpectStint(Stints[1], {C.StartLap, C.EndLap, C.Start, C.End, "B"}, std::string(C.Name) + ": edited");
  }
  // The first and the last stint have one neighbour each.
  std::vector<TStint> Stints = ThreeStints();
  // Index 0 has no previous stint and index 2 no next one, so these two calls also cover the ends
  // of the list, where looking at both sides would leave it.
  Stints[0].EndTime = 500000;
  ApplyStintNeighbours(Stints, 0, EditSession(), {});
  EXPECT_EQ(Stints[1].StartTime, 500000);
  Stints[2].StartTime = 1000000;
  ApplyStintNeighbours(Stints, 2, EditSession(), {});
  EXPECT_EQ(Stints[1].EndTime, 1000000);
  // A running stint pulls no next stint back to time 0.
  Stints = ThreeStints();
  // An end time of 0 marks a running stint. Taken as an ordinary time it would lie before the next
  // start and drag that back to 0.
  Stints[1].EndTime = 0;
  ApplyStintNeighbours(Stints, 1, EditSession(), {});
  EXPECT_EQ(Stints[2].StartTime, 1200000);
}

// The new stint goes in right behind the selected one, which is cut where it begins: start lap 15
// at 900000 leaves B with laps 11 to 14 and an end of 900000. C already starts at the new stint's
// end and stays as it was.
TEST(StintEditingTest, InsertSplitsTheSelectedStint) {
  std::vector<TStint> Stints = ThreeStints();
  InsertStintAfter(Stints, 1, EditStint("D", 15, 20, 900000, 1200000), EditSession(), {});
  ASSERT_EQ(Stints.size(), 4u);
  ExpectStint(Stints[1], {11, 14, 600000, 900000, "B"}, "cut");
  ExpectStint(Stints[2], {15, 20, 900000, 1200000, "D"}, "new");
  ExpectStint(Stints[3], {21, 30, 1200000, 1800000, "C"}, "next");
}

TEST(StintEditingTest, DeleteMergesIntoANeighbourOrRemoves) {
  struct Case {
    const char* Name;
    std::vector<TStint> Stints;
    size_t J;
    std::vector<TEditOutcome> After;
  };
  // "Row" in a result marks a merge, as the joined stint takes the driver name passed to the call.
  // The last two cases merge nothing: a lone stint just goes, and when the second stint starts on
  // lap 0 the first is dropped while B keeps its name and its start of 1000.
  const Case Cases[] = {
      {"middle into previous", ThreeStints(), 1, {{1, 20, 0, 1200000, "Row"}, {21, 30, 1200000, 1800000, "C"}}},
      {"last into previous", ThreeStints(), 2, {{1, 10, 0, 600000, "A"}, {11, 30, 600000, 1800000, "Row"}}},
      {"first takes the second's end", ThreeStints(), 0,
       {{1, 20, 0, 1200000, "Row"}, {21, 30, 1200000, 1800000, "C"}}},
      {"only stint", {EditStint("A", 1, 10, 0, 600000)}, 0, {}},
      {"first before a second of lap 0", {EditStint("A", 0, 0, 0, 1000), EditStint("B", 0, 10, 1000, 600000)}, 0,
       {{0, 10, 1000, 600000, "B"}}},
  };
  for (const Case& C : Cases) {
    std::vector<TStint> Stints = C.Stints;
    // Read before the call, because the deletion shifts the list. The min keeps the index inside
    // it when the last or only stint is deleted.
    const int32_t Rank = Stints[std::min(C.J + 1, Stints.size() - 1)].EndRank;
    DeleteStintAt(Stints, C.J, "Row");
    ASSERT_EQ(Stints.size(), C.After.size()) << C.Name;
    for (size_t K = 0; K < Stints.size(); ++K) ExpectStint(Stints[K], C.After[K], C.Name);
    if (!Stints.empty()) {
      EXPECT_EQ(Stints[0].EndRank, Rank) << C.Name;
    }
  }
  EXPECT_EQ(DeleteStintQuestion("12", 10, 25), "Delete Stint for Car #12 from Lap 10 to Lap 25.");
}

// Both laps and the driver must agree. The fourth stint repeats the second one's laps and driver
// at other times, and the result 1 shows that the first match in the list wins.
TEST(StintEditingTest, FindStintMatchesLapsAndDriver) {
  std::vector<TStint> Stints = ThreeStints();
  Stints.push_back(EditStint("B", 11, 20, 1800000, 2000000));
  EXPECT_EQ(FindStint(Stints, 11, 20, "B"), 1);
  EXPECT_EQ(FindStint(Stints, 11, 20, "C"), -1);
  EXPECT_EQ(FindStint(Stints, 11, 21, "B"), -1);
}

TEST_F(StintsTest, EmptyPitStopsGoAndTheCountFollowsTheList) {
  DecodeSebringIntoDatabase();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // One list of laps for each car, in the order of LiveCompetitors. A car without stops gets an
  // empty list too, otherwise Kept[I] would belong to a different car in the comparison below.
  std::vector<std::vector<int32_t>> Kept;
  size_t Empty = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    std::vector<int32_t>& K = Kept.emplace_back();
    for (const TSectionTimes& S : C.PitStopList)
      if (S.SectionTime == 0) ++Empty;
      else K.push_back(S.Lap);
  }
  // Taken before the removal and compared at the end: dropping pit stops must not change the
  // stints table.
  const auto Stints = TableStints(LiveCompetitors.front().Number);
  // Every stop of the session was a real one: the test makes one empty.
  ASSERT_GT(Empty, 0u);
  DeleteEmptyPitStops(LiveCompetitors);
  for (size_t I = 0; I < LiveCompetitors.size(); ++I) {
    const TCompetitorInfo& C = LiveCompetitors[I];
    std::vector<int32_t> Laps;
    for (const TSectionTimes& S : C.PitStopList) Laps.push_back(S.Lap);
    EXPECT_EQ(Laps, Kept[I]) << C.Number;
    // PitStops is stored separately from the list, so the removal has to update it as well.
    EXPECT_EQ(C.PitStops, static_cast<int64_t>(C.PitStopList.size())) << C.Number;
  }
  EXPECT_EQ(TableStints(LiveCompetitors.front().Number), Stints);
}

// The feed's stops after the removal go after the kept ones: none of the
// removed empty entries comes back and the count stays the list's length.
TEST_F(StintsTest, StopsAfterTheRemovalFollowTheKeptOnes) {
  OpenEmptyDatabase();
  // Binary mode keeps the file's bytes and line ends as they are, so the text handed to the
  // decoder is not altered on the way.
  std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  const std::string Feed = Text.str();
  // Cut at a line break about half way through.
  const size_t Cut = Feed.find('\n', Feed.size() / 2) + 1;
  // The first part includes the line break it was cut at, so no feed line is split between the two
  // decoding calls.
  DecodeFeedText(Feed.substr(0, Cut), true);
  std::map<std::string, std::vector<int32_t>> Kept;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DeleteEmptyPitStops(LiveCompetitors);
    for (const TCompetitorInfo& C : LiveCompetitors)
      for (const TSectionTimes& S : C.PitStopList) Kept[C.Number].push_back(S.Lap);
  }
  DecodeFeedText(Feed.substr(Cut), true);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  size_t Later = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) {
    // A car first seen in the second half, or one without stops before the cut, gets an empty list
    // here, so its stops all count as later ones.
    const std::vector<int32_t>& K = Kept[C.Number];
    ASSERT_GE(C.PitStopList.size(), K.size()) << C.Number;
    EXPECT_EQ(C.PitStops, static_cast<int64_t>(C.PitStopList.size())) << C.Number;
    for (size_t I = 0; I < K.size(); ++I) EXPECT_EQ(C.PitStopList[I].Lap, K[I]) << C.Number;
    for (size_t I = K.size(); I < C.PitStopList.size(); ++I) {
      ++Later;
      // The last stop may still have a section time of 0, so it is given 1 extra and passes; an
      // earlier stop with 0 stays at 0 and fails.
      EXPECT_GT(C.PitStopList[I].SectionTime + (I + 1 == C.PitStopList.size() ? 1 : 0), 0) << C.Number;
      if (I > 0) {
        // At the first later stop this compares with the last kept one, so the laps must also rise
        // across the point where the removal happened.
        EXPECT_GT(C.PitStopList[I].Lap, C.PitStopList[I - 1].Lap) << C.Number;
      }
    }
  }
  // Without at least one stop in the second half the checks in the loop above would prove nothing.
  EXPECT_GT(Later, 0u);
}

}  // namespace
