// The hand corrections of the session's timing, answered by scripted boxes.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/commands/SessionTiming.h"
#include "common/DateTime.h"
#include "common/TimeText.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "support/ScriptedPrompts.h"

namespace {

// Runs the hand corrections of the session's times, laps and flags with answers prepared in
// advance. SetSessionDuration takes a column number and asks the questions that belong to it; the
// scripted prompts hand out the queued answers in order and record each caption, text and default,
// and the corrected values end up in the global LiveSession. Answers therefore have to be queued
// before the command is called, and TearDown fails a test that leaves one unused. The last test
// covers the flag setters and the status request, which ask nothing.
class SessionTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLiveModel();
    ResetSessionInfo();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
  }
  void TearDown() override { EXPECT_TRUE(Prompts.AllAnswered()); }
  TScriptedPrompts Prompts;
};

TEST_F(SessionTimingTest, CancelledStartTimeIsStoredAgainDatedToday) {
  LiveSession.StartTime = 28798445;  // 07:59:58.445
  LiveSession.StartDateTime = EncodeDate(2009, 1, 27);
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  SetSessionDuration(colSessionTime, Prompts);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "[1] Session Start Time");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Enter Session Start Time (h:mm:ss)");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "7:59:58.445");
  EXPECT_EQ(LiveSession.StartTime, 28798445);
  // The stored value is today's midnight plus 28798.445 s as a fraction of a day, so the date from
  // 2009 is replaced even though the box was cancelled. The tolerance of 1e-9 days is about 0.09
  // ms.
  EXPECT_NEAR(LiveSession.StartDateTime, std::floor(Now()) + 28798.445 / 86400, 1e-9);

  Prompts.Expect(TPromptAnswer::Input("8:00:05.5"));
  SetSessionDuration(colSessionTime, Prompts);
  // 8:00:05.5 is 8 * 3600 + 5.5 = 28805.5 s, stored in thousandths.
  EXPECT_EQ(LiveSession.StartTime, 28805500);
}

TEST_F(SessionTimingTest, DurationAsksForTotalLapsOnlyInARace) {
  // Each case starts from 3600 s and 50 laps. 2:45:00 gives 9900 s and 20:00 gives 1200; "N/A" is
  // accepted as 0, whereas cancelling keeps the old duration. Only run type R goes on to the lap
  // question.
  const struct {
    const char* RunType;
    std::vector<TPromptAnswer> Answers;
    double Duration;
    int32_t Laps;
  } Cases[] = {
      {"R", {TPromptAnswer::Input("2:45:00"), TPromptAnswer::Input("120")}, 9900, 120},
      {"R", {TPromptAnswer::Input("N/A"), TPromptAnswer::Input("many")}, 0, 50},  // not a number: laps kept
      {"Q", {TPromptAnswer::Input("20:00")}, 1200, 50},
      {"P", {TPromptAnswer::Cancelled(TPromptKind::InputBox)}, 3600, 50},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.RunType) + " " + std::to_string(C.Duration));
    // Clear empties the record of questions as well, so index 0 below is the first question of
    // this case.
    Prompts.Clear();
    LiveSession.RunType = C.RunType;
    LiveSession.SessionDuration = 3600;
    LiveSession.SessionLaps = 50;
    for (const TPromptAnswer& A : C.Answers) Prompts.Expect(A);
    SetSessionDuration(colTimeToGo, Prompts);
    EXPECT_TRUE(Prompts.AllAnswered());
    EXPECT_EQ(Prompts.Asked()[0].Caption, "[2] Session Duration");
    // The default is the duration before the change, whatever the case then enters.
    EXPECT_EQ(Prompts.Asked()[0].Shown, "1:00:00.000");
    if (C.Answers.size() > 1) {
      EXPECT_EQ(Prompts.Asked()[1].Text, "Enter Total Laps (Laps)");
      EXPECT_EQ(Prompts.Asked()[1].Shown, "50");
    }
    EXPECT_DOUBLE_EQ(LiveSession.SessionDuration, C.Duration);
    EXPECT_EQ(LiveSession.SessionLaps, C.Laps);
  }
}

TEST_F(SessionTimingTest, FlagAndLapCountResets) {
  // Builds the running order of one lap with the leader in slot 1. Slot 0 is left blank, and the
  // leader's flag decides how the lap is counted.
  auto Leader = [](const char* Flag) {
    std::vector<TLapInfo> Lap(2);
    Lap[1].Number = "3";
    Lap[1].TrackStatus = Flag;
    return Lap;
  };
  // In the first case the leaders' flags are G, Y, G, none and R, and the last lap has no leader
  // entry. That makes 2 green laps and 1 yellow; the others count as neither. Where the counts are
  // not reset, 9 and 4 stay. An empty order, or one holding just the empty lap 0, gives 0 and 0.
  const struct {
    TPromptResult Times, Counts;
    std::vector<std::vector<TLapInfo>> Order;
    double Green;
    int32_t GreenLaps, YellowLaps;
  } Cases[] = {
      // No to the first question still asks the second.
      {TPromptResult::No,
       TPromptResult::Yes,
       {{}, Leader("G"), Leader("Y"), Leader("G"), Leader(""), Leader("R"), std::vector<TLapInfo>(1)},
       500,
       2,
       1},
      {TPromptResult::Yes, TPromptResult::No, {{}, Leader("G")}, 0, 9, 4},
      {TPromptResult::Yes, TPromptResult::Yes, {}, 0, 0, 0},
      {TPromptResult::No, TPromptResult::Yes, {{}}, 500, 0, 0},
  };
  for (const auto& C : Cases) {
    Prompts.Clear();
    LiveSession.GreenTime = 500;
    LiveSession.YellowTime = 60;
    LiveSession.RedTime = 30;
    LiveSession.GreenLaps = 9;
    LiveSession.YellowLaps = 4;
    PerLapOrder = C.Order;
    // One call asks both questions, so both answers are queued together.
    Prompts.Expect({TPromptAnswer::Button(C.Times), TPromptAnswer::Button(C.Counts)});
    SetSessionDuration(colGreen, Prompts);
    ASSERT_EQ(Prompts.Asked().size(), 2u);
    EXPECT_EQ(Prompts.Asked()[0].Text, "Reset Flag Times?");
    EXPECT_EQ(Prompts.Asked()[1].Text, "Reset Lap Counts?");
    EXPECT_DOUBLE_EQ(LiveSession.GreenTime, C.Green);
    // The flag times are reset together: red is 0 where green is, and otherwise keeps its 30.
    EXPECT_DOUBLE_EQ(LiveSession.RedTime, C.Green == 0 ? 0 : 30);
    EXPECT_EQ(LiveSession.GreenLaps, C.GreenLaps);
    EXPECT_EQ(LiveSession.YellowLaps, C.YellowLaps);
  }
}

TEST_F(SessionTimingTest, YellowLapsAndTheTimeOfDayOffset) {
  LiveSession.LeaderLap = 20;
  LiveSession.YellowLaps = 1;
  LiveSession.GreenLaps = 18;
  Prompts.Expect(TPromptAnswer::Input("3"));
  SetSessionDuration(colYellow, Prompts);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Set Yellow Laps");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "1");
  EXPECT_EQ(LiveSession.YellowLaps, 3);
  // Laps move between the two counts: two more yellow laps leave 18 - 2 = 16 green ones, and the
  // sum stays 19.
  EXPECT_EQ(LiveSession.GreenLaps, 16);

  Prompts.Expect(TPromptAnswer::Input("x"));  // not a number: both kept
  SetSessionDuration(colYellow, Prompts);
  EXPECT_EQ(LiveSession.YellowLaps, 3);
  EXPECT_EQ(LiveSession.GreenLaps, 16);

  // Two answers for two calls. The first arrives through the column, the second through
  // SetTODoffset directly, and its empty text keeps the -5.
  Prompts.Expect({TPromptAnswer::Input("-5"), TPromptAnswer::Input("")});
  SetSessionDuration(colTimeOfDay, Prompts);
  EXPECT_EQ(LiveSession.TODOffsetHours, -5);
  SetTODoffset(Prompts);
  EXPECT_EQ(Prompts.Asked().back().Caption, "Time Of Day Offset");
  EXPECT_EQ(LiveSession.TODOffsetHours, -5);

  SetSessionDuration(6, Prompts);  // no command: nothing asked
  SetSessionDuration(-1, Prompts);
  // Two yellow questions and two offset questions, so the last two calls added none.
  EXPECT_EQ(Prompts.Asked().size(), 4u);
}

TEST_F(SessionTimingTest, FlagTimesKeepGreenAsTheRemainder) {
  // Green is what yellow and red leave. With no flag start it is taken from the elapsed time, 100
  // - 10 - 5 = 85, and the flag start becomes one second earlier, 99. A flag start already set is
  // kept and used instead: 90 - 10 - 5 = 75. At 0.8 s one second earlier would be below zero, so 0
  // is stored.
  const struct {
    double Elapsed, FlagStart;
    const char* Yellow;
    const char* Red;
    double NewFlagStart, Green;
  } Cases[] = {
      {0.8, 0, "0.1", "0.2", 0, 0.5},  // never a negative flag start
      {100, 0, "10", "5", 99, 85},
      {100, 90, "10", "5", 90, 75},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Elapsed);
    Prompts.Clear();
    LiveSession.ElapsedSeconds = C.Elapsed;
    LiveSession.FlagStart = C.FlagStart;
    LiveSession.GreenTime = 0.25;
    // The green time typed here only shapes the default of the yellow box; the final value is
    // worked out again from yellow and red.
    Prompts.Expect({TPromptAnswer::Input("0.3"), TPromptAnswer::Input(C.Yellow), TPromptAnswer::Input(C.Red)});
    SetSessionDuration(colRed, Prompts);
    ASSERT_EQ(Prompts.Asked().size(), 3u);
    EXPECT_EQ(Prompts.Asked()[0].Shown, "0.250");
    // The yellow default is what the typed green leaves of the elapsed time.
    EXPECT_EQ(Prompts.Asked()[1].Shown, FormatSeconds(C.Elapsed - 0.3, true, 3));
    EXPECT_EQ(Prompts.Asked()[2].Caption, "Set Red Time");
    EXPECT_DOUBLE_EQ(LiveSession.FlagStart, C.NewFlagStart);
    EXPECT_NEAR(LiveSession.GreenTime, C.Green, 1e-9);
  }
}

TEST_F(SessionTimingTest, FlagLettersAndTheStatusRequest) {
  SetFlagYELLOW();
  EXPECT_EQ(LiveSession.TrackStatus, "Y");
  SetFlagGREEN();
  EXPECT_EQ(LiveSession.TrackStatus, "G");

  std::vector<std::string> Sent;
  auto Send = [&](const std::string& C) { Sent.push_back(C); };
  // Nothing is sent when the check answers false or when there is no check at all.
  ChangeTrackStatus([] { return false; }, Send);
  ChangeTrackStatus(nullptr, Send);
  EXPECT_TRUE(Sent.empty());
  ChangeTrackStatus([] { return true; }, Send);
  // The same subject is left and then joined again, and the order of the two messages is part of
  // the check.
  EXPECT_EQ(Sent, (std::vector<std::string>{"LEAVE:9000:timing.session.status:", "JOIN:9000:timing.session.status:"}));
}

}  // namespace
