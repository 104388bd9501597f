// The track editor page's options in the real main window: "Custom $T"
// asked in two parts and fed through the decoder (a long record comes back
// whole), unchecked so that the feed's own records apply again; "Max Track
// Time" written to the settings; "Tow Timelines" double-clicked.
#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include "engine/input/MainCore.h"
#include "windows/frame/host/WindowHost.h"
#include "model/CompetitorRecords.h"
#include "model/SessionRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "windows/maps/TrackEditorTab.h"

namespace {

class TrackEditorOptionsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      CustomTrackRecord.clear();
    }
    TMainWindowTest::TearDown();
  }
  TTrackEditorTab* ShowPage() {
    Action("mnuTrackEditor")->trigger();
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmSetup"));
    return L && L->Widget() ? L->Widget()->findChild<TTrackEditorTab*>("tabTrackEditor") : nullptr;
  }
  static std::string TrackName() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return TrackData.TrackName;
  }
  static std::string Custom() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return CustomTrackRecord;
  }
};

const char* const kTrackEditorFeedT = "$T,Feed Track,Feed Venue,3.7,1,LAP,SF,SF,234432";

TEST_F(TrackEditorOptionsTest, CustomTrackRecordReplacesTheFeedsUntilUnchecked) {
  Seed("");
  Start({"-offline"});
  TTrackEditorTab* Page = ShowPage();
  ASSERT_NE(Page, nullptr);
  Main->Core().InjectRecord(kTrackEditorFeedT);
  ASSERT_EQ(TrackName(), "Feed Track");
  EXPECT_TRUE(Page->ckCustomT->isEnabled());
  EXPECT_FALSE(Page->ckCustomT->isChecked());

  // A record of 600 characters, typed into the two boxes.
  const std::string LongName(561, 'C');
  const std::string Record = "$T," + LongName + ",Custom Venue,2.5,1,LAP,SF,SF,158400";
  ASSERT_EQ(Record.size(), 600u);
  Prompts.Expect({TPromptAnswer::Input(Record.substr(0, 255)), TPromptAnswer::Input(Record.substr(255))});
  Page->ckCustomT->click();
  ASSERT_TRUE(Prompts.AllAnswered());
  auto Boxes = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Caption, "Over Ride TrackInfo");
  EXPECT_EQ(Boxes[0].Text, "Enter replacement $T part 1/2");
  EXPECT_EQ(Boxes[0].Shown, kTrackEditorFeedT);
  EXPECT_EQ(Boxes[1].Text, "Enter replacement $T part 2/2");
  EXPECT_EQ(Boxes[1].Shown, "");
  EXPECT_EQ(Custom(), Record);
  EXPECT_EQ(TrackName(), LongName);
  EXPECT_TRUE(Page->ckCustomT->isChecked());
  // A feed record changes nothing while the custom one is set.
  Main->Core().InjectRecord(kTrackEditorFeedT);
  EXPECT_EQ(TrackName(), LongName);

  // A right press offers the kept record again in 255 + 345 characters;
  // both boxes cancelled keep it whole.
  Prompts.Clear();
  Prompts.Expect({TPromptAnswer::Cancelled(TPromptKind::InputBox), TPromptAnswer::Cancelled(TPromptKind::InputBox)});
  QTest::mouseClick(Page->ckCustomT, Qt::RightButton);
  Boxes = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Shown.size(), 255u);
  EXPECT_EQ(Boxes[1].Shown.size(), 345u);
  EXPECT_EQ(Custom(), Record);
  EXPECT_TRUE(Page->ckCustomT->isChecked());

  // Unchecked: the record is emptied and the feed's own applies again.
  Page->ckCustomT->click();
  EXPECT_EQ(Custom(), "");
  EXPECT_FALSE(Page->ckCustomT->isChecked());
  Main->Core().InjectRecord(kTrackEditorFeedT);
  EXPECT_EQ(TrackName(), "Feed Track");
}

TEST_F(TrackEditorOptionsTest, MaxTrackTimeAndTowTimelines) {
  Seed("");
  Start({"-offline"});
  TTrackEditorTab* Page = ShowPage();
  ASSERT_NE(Page, nullptr);
  QLineEdit* Max = Page->edtMaxTrackTime;
  EXPECT_FALSE(Max->isReadOnly());
  const auto Leave = [Max](const char* Text) {
    Max->setText(Text);
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Max, &Out);
  };
  Leave("120.9999");
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxTrackTime"), "120999");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(MaxTrackTime, 120999);
  }
  Leave("abc");
  EXPECT_EQ(Prompts.Messages().back(), "'abc' is not a valid floating point value");
  EXPECT_EQ(Main->Host().MainSetting("SessionResults", "MaxTrackTime"), "120999");

  Page->edtTowTimeLines->setText("SF");
  QTest::mouseDClick(Page->edtTowTimeLines, Qt::LeftButton);
  EXPECT_EQ(Page->edtTowTimeLines->text().toStdString(), ",SF,SFT,T1,T1T,BS,T3,T3T,FS,");
}

}  // namespace
