// The primary map's model writes in the real main window while the feed
// holds FeedBufferLock (a drain in progress on another thread): "Hide
// Inactive" and "Load Settings" (the shared colours) return at once instead of waiting for the feed, and the
// model takes the writes once the feed lets go.
#include "MainWindowFixture.h"

#include <QTest>

#include <atomic>
#include <future>
#include <thread>

#include "model/ColorSettings.h"
#include "model/Settings.h"
#include "tests/support/RecordedFeed.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

class MapModelWritesWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
};

TEST_F(MapModelWritesWiringTest, MenuAndSettingsWritesNeverWaitForTheFeed) {
  Seed("");
  Start({"-offline"});
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(L, nullptr);
  auto* Map = dynamic_cast<TfrmCarTracker*>(L->Widget());
  ASSERT_NE(Map, nullptr);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_EQ(::HideInactive, 0);
    ASSERT_NE(DefaultCarColor, 255u);
  }
  const std::string Template = PathOf("template.ini");
  std::ofstream(Template) << "[TrackMap]\nCarColor=255\nAlternateTireColor=65280\n";

  std::promise<void> Held, Done;
  std::atomic<bool> Holding{false};
  std::thread Feed([&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Holding = true;
    Held.set_value();
    // A main thread that waited for the lock is let go after a while, and
    // the checks below see that it waited.
    Done.get_future().wait_for(std::chrono::seconds(20));
    Holding = false;
  });
  Held.get_future().wait();
  Map->Item("mnuHideInactive")->trigger();
  const bool HideReturnedWhileHeld = Holding;
  Prompts.Expect(TPromptAnswer::OpenFile(Template));
  Map->Item("mnuLoadSettings")->trigger();
  const bool LoadReturnedWhileHeld = Holding;
  Done.set_value();
  Feed.join();
  EXPECT_TRUE(HideReturnedWhileHeld);
  EXPECT_TRUE(LoadReturnedWhileHeld);
  EXPECT_TRUE(Prompts.AllAnswered());

  const auto Written = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return ::HideInactive == 1 && AlternateTireColor == 65280 && DefaultCarColor == 255;
  };
  EXPECT_TRUE(QTest::qWaitFor(Written, 10000));
}

}  // namespace
