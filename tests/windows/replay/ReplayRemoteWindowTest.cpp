// The replay remote's window mirrors its controller and drives it.
#include "engine/input/MainCore.h"
#include "tests/engine/input/NullDecoder.h"
#include "engine/input/ReplayRemote.h"
#include "model/FeedBuffer.h"
#include "model/ReplayCopy.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "tests/support/WidgetFixture.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace {

// Puts the replay remote's window in front of a real TReplayRemote and checks both directions:
// what a control does to the remote, and what the window shows afterwards. The remote works on a
// main form fed by a null decoder. It is one running story, so speed, play and live build on the
// state the steps before them left.
class ReplayRemoteWindowTest : public TWidgetTest {};

TEST_F(ReplayRemoteWindowTest, ControlsDriveTheRemote) {
  TNullDecoder Decoder;
  TfrmMain Main(&Decoder);
  Main.Prompts = &Prompts;
  TReplayRemote Remote(Main);
  TfrmReplayRemote W(Remote);
  Show(W, 364, 126);
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(W.btnPlay->text(), ">");
  EXPECT_EQ(W.edtSpeed->text(), "1");
  EXPECT_EQ(Remote.PositionMax(), W.tbrPosition->width());

  // One move of the bar has to reach two places, the remote's speed position and the text beside
  // it.
  W.tbrSpeed->setValue(-5);
  EXPECT_EQ(Remote.SpeedPosition(), -5);
  EXPECT_EQ(W.edtSpeed->text(), "-5");
  W.edtSpeed->clear();
  QTest::keyClicks(W.edtSpeed, "0");
  EXPECT_EQ(W.tbrSpeed->value(), -5) << "\"0\" does not move the bar";

  QTest::mouseClick(W.btnPlay, Qt::LeftButton);
  EXPECT_EQ(W.btnPlay->text(), "||");
  EXPECT_TRUE(Remote.Stepping());

  // The answer is queued before the click, because the prompt is answered while the click is being
  // handled.
  Prompts.Expect(TPromptAnswer::Input("abc"));
  QTest::mouseClick(W.btnSetTargetTime, Qt::LeftButton);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Invalid Time:abc"});

  QTest::mouseClick(W.btnLive, Qt::LeftButton);
  EXPECT_EQ(W.btnPlay->text(), ">");
  EXPECT_FALSE(Remote.Stepping());
  EXPECT_NE(W.btnLive->styleSheet().indexOf("#00ff00"), -1);
  // The position moved by code positions nothing.
  W.tbrPosition->setValue(10);
  EXPECT_FALSE(ReplayState.Active);
}

}  // namespace
