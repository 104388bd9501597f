// The replay remote's targets and controls over a small recorded session.

#include "QtTestApp.h"
#include "engine/input/MainCore.h"
#include "tests/engine/input/NullDecoder.h"
#include "engine/input/ReplayRemote.h"
#include "model/FeedBuffer.h"
#include "model/LiveView.h"
#include "model/ReplayCopy.h"
#include "model/ReplayRecords.h"
#include "tests/store/LoadFixture.h"
#include "tests/store/SampleSession.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

// The tests run over the sample session with its elapsed time set to 400 s, and scripted answers
// take the place of the dialogs. Moving to a time fills ReplayState and points ViewCompetitors at
// its copy; going live points it back at LiveCompetitors. The tests check both sides of that
// switch.
class ReplayRemoteTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    EnsureQtApp();
    Main.Prompts = &Prompts;
    BuildSampleSession();
    LiveSession.ElapsedSeconds = 400;
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    Remote.ClockText = [] { return std::string("7:00:00.000"); };
  }
  void TearDown() override {
    // ReplayState and the view pointers are global, so a replay left active by one test would
    // reach the next one.
    LeaveReplayCopy();
    LoadTest::TearDown();
  }
  void GoTo(const std::string& Text) {
    // The answer is queued first, because the call below asks for the time before it returns.
    Prompts.Expect(TPromptAnswer::Input(Text));
    Remote.SetReplayElapsedTime(TRemoteSender::GoTo);
  }
  static double CopyElapsed() { return ReplayState.Session.ElapsedSeconds; }

  // The application first: the remote starts its status timer at once.
  QCoreApplication* App = EnsureQtApp();
  // Members are built in this order. Main takes the decoder's address and Remote is built on Main,
  // so neither may move above what it uses.
  TNullDecoder Decoder;
  TfrmMain Main{&Decoder};
  TScriptedPrompts Prompts;
  TReplayRemote Remote{Main};
};

TEST_F(ReplayRemoteTest, GoTo) {
  GoTo("abc");
  EXPECT_FALSE(ReplayState.Active);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Invalid Time:abc"});
  GoTo("1:40");
  ASSERT_TRUE(ReplayState.Active);
  EXPECT_DOUBLE_EQ(CopyElapsed(), 100);
  EXPECT_EQ(ViewCompetitors, &ReplayState.Competitors);
  EXPECT_EQ(Remote.Panel(0), "1:40");
  // 100 s is a quarter of the 400 s session, hence 25.
  EXPECT_EQ(Remote.Position(), 25) << "the bar follows a target set by code";
  const TAsked A = Prompts.Asked(TPromptKind::InputBox).back();
  EXPECT_EQ(A.Caption, "Go to time");
  EXPECT_EQ(A.Text, "Elapsed Time");
  // An unreadable time returns to the live model.
  GoTo("1:x");
  EXPECT_FALSE(ReplayState.Active);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
}

TEST_F(ReplayRemoteTest, PositionBarSpansTheLiveSession) {
  // On a bar resized to 200, position 100 is the middle, so it stands for half of the 400 s.
  Remote.FormResize(200);
  Remote.tbrPositionChange(100, false);  // by code: nothing
  EXPECT_FALSE(ReplayState.Active);
  Remote.tbrPositionChange(100, true);
  ASSERT_TRUE(ReplayState.Active);
  EXPECT_DOUBLE_EQ(CopyElapsed(), 200);
  EXPECT_EQ(Remote.Position(), 100);
}

// A timer tick moves the copy by a tenth of the speed, in seconds: -5 goes from 1 to 0.5 and then
// to 0. Reaching 0 still keeps the replay active; the tick after it goes back to live.
TEST_F(ReplayRemoteTest, StepsBackwardsToLive) {
  GoTo("1");
  Remote.tbrSpeedChange(-5);
  EXPECT_EQ(Remote.SpeedText(), "-5");
  Remote.SetReplayElapsedTime(TRemoteSender::Timer);
  EXPECT_DOUBLE_EQ(CopyElapsed(), 0.5);
  Remote.SetReplayElapsedTime(TRemoteSender::Timer);
  EXPECT_TRUE(ReplayState.Active);
  EXPECT_DOUBLE_EQ(CopyElapsed(), 0);
  Remote.SetReplayElapsedTime(TRemoteSender::Timer);
  EXPECT_FALSE(ReplayState.Active);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
  Remote.SetReplayElapsedTime(TRemoteSender::Timer);
  EXPECT_FALSE(ReplayState.Active) << "further ticks stay live";
  // Forwards at 10: one second per tick.
  GoTo("10");
  Remote.tbrSpeedChange(10);
  Remote.SetReplayElapsedTime(TRemoteSender::Timer);
  EXPECT_DOUBLE_EQ(CopyElapsed(), 11);
}

TEST_F(ReplayRemoteTest, SpeedEditAndPlayButton) {
  // The rows run in order on one remote. The 7 of the first row stays through "0", the empty text
  // and "abc" because those change nothing, and 99 is held to 50.
  const struct {
    const char* Text;
    int Speed;
  } Cases[] = {{"7", 7}, {"0", 7}, {"", 7}, {"abc", 7}, {"-12", -12}, {"99", 50}};
  for (const auto& C : Cases) {
    Remote.edtSpeedChange(C.Text);
    EXPECT_EQ(Remote.SpeedPosition(), C.Speed) << C.Text;
  }
  Remote.btnPlayClick();
  EXPECT_EQ(Remote.PlayCaption(), "||");
  EXPECT_TRUE(Remote.Stepping());
  Remote.btnPlayClick();
  EXPECT_EQ(Remote.PlayCaption(), ">");
  EXPECT_FALSE(Remote.Stepping());
}

TEST_F(ReplayRemoteTest, LiveAndStatus) {
  std::vector<std::string> Ran;
  Main.RegisterRefresh(TRefreshGroup::Laps, [&] { Ran.push_back("laps"); });
  Main.RegisterRefresh(TRefreshGroup::BestLaps, [&] { Ran.push_back("best"); });
  Main.RegisterRefresh(TRefreshGroup::Splits, [&] { Ran.push_back("splits"); });
  Main.RegisterRefresh(TRefreshGroup::Crossings, [&] { Ran.push_back("crossings"); });
  Remote.UpdateStatus();
  EXPECT_TRUE(Ran.empty());
  EXPECT_EQ(Remote.LiveColor(), TReplayRemote::clLime);
  GoTo("2:00");
  Remote.btnPlayClick();
  Remote.UpdateStatus();
  EXPECT_EQ(Remote.LiveColor(), TReplayRemote::clRed);
  // The groups run in this order, which is not the order they were registered in above.
  EXPECT_EQ(Ran, (std::vector<std::string>{"crossings", "splits", "best", "laps"}));
  Remote.btnLiveClick();
  EXPECT_FALSE(ReplayState.Active);
  EXPECT_FALSE(Remote.Stepping());
  EXPECT_EQ(Remote.PlayCaption(), ">");
  EXPECT_EQ(Remote.LiveColor(), TReplayRemote::clLime);
  EXPECT_EQ(ViewCompetitors, &LiveCompetitors);
}

}  // namespace
