/*
 * Checks the logic that decides when a replay pauses and how long it waits between lines, with
 * plain values and no window or file. ReadStopPoint changes one kind of stop in a TReplayStops,
 * and StopPointText turns the set back into the text of the prompt. TestStops compares the set
 * with a TStopView, clears each stop that fires and returns the messages. Since reading and
 * testing both alter the set they are given, the tests check what is left in it as well as the
 * result.
 */
#include "engine/input/ReplayStops.h"

#include <gtest/gtest.h>

namespace {

// Stops are written as lap, elapsed seconds, time of day in seconds and flag text. A -1 or an
// empty flag means that kind is not set.
struct TStopCase {
  const char* Answer;
  TReplayStops Before;
  TReplayStops After;
  TStopKind Kind;
};

TEST(ReplayStops, ReadsAnswers) {
  const TReplayStops None;
  const TReplayStops Lap7{7, -1, -1, ""};
  // "TOD=" decides before the colon does, since such an answer holds colons too; a colon alone
  // means elapsed time, and what fits no other kind is a lap. An unreadable value clears its own
  // kind. 13:05:30.6 is 46800 + 300 + 30.6 = 47130.6 s, kept as 47131.
  const TStopCase Cases[] = {
      {"TOD=1:00:00", None, {-1, -1, 3600, ""}, TStopKind::TimeOfDay},
      {"  TOD= 13:05:30.6", None, {-1, -1, 47131, ""}, TStopKind::TimeOfDay},
      {"TOD=abc", {-1, -1, 100, ""}, None, TStopKind::TimeOfDay},
      {"1:30", None, {-1, 90, -1, ""}, TStopKind::Elapsed},
      {"1:30", Lap7, {7, 90, -1, ""}, TStopKind::Elapsed},  // other kinds stay
      {"x:y", {-1, 5, -1, ""}, None, TStopKind::Elapsed},
      {"G", None, {-1, -1, -1, "G"}, TStopKind::Flag},
      {"GREEN", None, {-1, -1, -1, "GREEN"}, TStopKind::Flag},
      {"Yellow", Lap7, {7, -1, -1, "Yellow"}, TStopKind::Flag},
      // A lower-case flag letter is a lap that is no number: the lap stop clears.
      {"g", Lap7, None, TStopKind::Lap},
      {" 12 ", None, {12, -1, -1, ""}, TStopKind::Lap},
      {"", Lap7, None, TStopKind::Lap},
  };
  for (const auto& C : Cases) {
    TReplayStops S = C.Before;
    EXPECT_EQ(ReadStopPoint(C.Answer, S), C.Kind) << C.Answer;
    EXPECT_EQ(S, C.After) << C.Answer;
  }
}

// With several stops set, the choice goes by kind: flag before time of day, then elapsed time,
// then lap.
TEST(ReplayStops, DefaultTextShowsTheLastKindSet) {
  EXPECT_EQ(StopPointText({}), "");
  EXPECT_EQ(StopPointText({12, -1, -1, ""}), "12");
  EXPECT_EQ(StopPointText({12, 90, -1, ""}), "1:30");
  EXPECT_EQ(StopPointText({12, 90, 3600, ""}), "1:00:00");
  EXPECT_EQ(StopPointText({12, 90, 3600, "Y"}), "Y");
}

struct TFlagCase {
  const char* Stop;
  const char* Status;
  bool Fires;
};

TEST(ReplayStops, FlagStopMatchesFirstLetterOrWholeStatus) {
  const TFlagCase Cases[] = {
      {"G", "GREEN", true},   {"G", "g", true},      {"g", "G", true}, {"GREEN", "green", true},
      {"GR", "GREEN", false}, {"Y", "GREEN", false}, {"G", "", false},
  };
  for (const auto& C : Cases) {
    // The other three stops stay unset, so the number of messages is the flag's alone.
    TReplayStops S;
    S.StopFlag = C.Stop;
    TStopView V;
    V.TrackStatus = C.Status;
    const auto M = TestStops(S, V, "0:00:01.000", false);
    EXPECT_EQ(M.size(), C.Fires ? 1u : 0u) << C.Stop << " / " << C.Status;
    EXPECT_EQ(S.StopFlag.empty(), C.Fires);
    if (C.Fires) {
      // The message quotes the stop as it was typed, not the track status: "G" met by "GREEN"
      // reads "Flag=G".
      EXPECT_EQ(M[0], std::string("Replay paused at Flag=") + C.Stop + ". 0:00:01.000.");
    }
  }
}

TEST(ReplayStops, StopsTestedInOrderAndCleared) {
  TReplayStops S{5, 90, 3600, "Y"};
  TStopView V;
  V.LeaderLap = 5;
  V.ElapsedSeconds = 90;
  V.TrackStatus = "G";
  // One short of 3600 s * 1000, so the time of day does not fire in the first round.
  V.FeedTimeOfDay = 3599999;
  const auto M = TestStops(S, V, "0:00:00.250", false);
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0], "Replay paused on Lap 5. 0:00:00.250.");
  EXPECT_EQ(M[1], "Replay paused at 1:30. 0:00:00.250.");
  EXPECT_EQ(S, (TReplayStops{-1, -1, 3600, "Y"}));

  V.FeedTimeOfDay = 3600000;
  V.TrackStatus = "Y";
  const auto J = TestStops(S, V, "W", true);  // the jump stops at the first
  ASSERT_EQ(J.size(), 1u);
  EXPECT_EQ(J[0], "Replay paused at Flag=Y. W.");
  // The flag is tested ahead of the time of day. Both are met here, but a jump ends at the first,
  // so the time of day stays set and fires in the next call.
  EXPECT_EQ(S.StopTOD, 3600);
  EXPECT_EQ(TestStops(S, V, "W", true), std::vector<std::string>{"Replay paused at 1:00:00. W."});

  // The time of day is compared in time units.
  TReplayStops T{-1, -1, 10, ""};
  // 10 s * 1000 * a factor of 2 is 20000 units, so 19999 is one short.
  V.FeedTimeOfDay = 19999;
  V.TimeFactor = 2;
  EXPECT_TRUE(TestStops(T, V, "W", false).empty());
  V.FeedTimeOfDay = 20000;
  EXPECT_EQ(TestStops(T, V, "W", false).size(), 1u);
}

struct TPacingCase {
  double S;
  int64_t D;
  bool Flag;
  size_t Buffered;
  TPacing P;
};

TEST(ReplayStops, PacingBands) {
  // The wait is (1000 - second number) / 10 / first number, and not below 0: {1, 200} gives 80,
  // {2, 200} gives 40 and {1, 1500} gives 0. In the last row 32001 buffered bytes make a line
  // other than "$F" wait as well, 80 / 20 = 4. The rows of 99 and 45 do nothing until more than
  // 5000 or 1000 has passed.
  const TPacingCase Cases[] = {
      {99, 5000, true, 0, {false, false, false, false, 0}},
      {99, 5001, true, 0, {true, true, true, false, 0}},
      {45, 1000, false, 0, {false, false, false, false, 0}},
      {45, 1001, false, 0, {true, true, false, true, 0}},
      {30, 0, true, 0, {true, false, false, true, 0}},
      {20, 0, true, 0, {true, false, false, false, 0}},  // "$F" waits only below 20
      {1, 200, true, 0, {true, true, false, false, 80}},
      {2, 200, true, 0, {true, true, false, false, 40}},
      {0.5, 0, true, 0, {true, true, false, false, 200}},
      {1, 1500, true, 0, {true, true, false, false, 0}},
      {1, 200, false, 0, {true, false, false, false, 0}},
      {20, 200, false, 32001, {true, true, false, false, 4}},
  };
  for (const auto& C : Cases) {
    const TPacing P = ReplayPacing(C.S, C.D, C.Flag, C.Buffered);
    EXPECT_EQ(P.StopTest, C.P.StopTest) << C.S << " " << C.D;
    EXPECT_EQ(P.ResetMark, C.P.ResetMark) << C.S << " " << C.D;
    EXPECT_EQ(P.Progress, C.P.Progress) << C.S << " " << C.D;
    EXPECT_EQ(P.Messages, C.P.Messages) << C.S << " " << C.D;
    EXPECT_EQ(P.WaitTicks, C.P.WaitTicks) << C.S << " " << C.D;
  }
}

TEST(ReplayStops, Texts) {
  EXPECT_EQ(ReplayProgressCaption(512, 1024), "Replay (512/1024 - 50%)");
  // A total of 0 has to give 0% instead of a division by zero.
  EXPECT_EQ(ReplayProgressCaption(0, 0), "Replay (0/0 - 0%)");
  EXPECT_EQ(DurationHmsz(3723004), "1:02:03.004");
  EXPECT_EQ(ShortestNumber(1), "1");
  EXPECT_EQ(ShortestNumber(2.5), "2.5");
  int32_t Ms = 0;
  EXPECT_TRUE(TryReadTimeMs("0:00", Ms));
  EXPECT_EQ(Ms, 0);
  EXPECT_FALSE(TryReadTimeMs("abc", Ms));
  double S = 0;
  EXPECT_TRUE(TryReadTimeSeconds("1:30", S));
  EXPECT_DOUBLE_EQ(S, 90);
  EXPECT_FALSE(TryReadTimeSeconds("abc", S));
}

}  // namespace
