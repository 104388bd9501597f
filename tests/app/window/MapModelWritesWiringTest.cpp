// The primary map's model writes in the real main window while the feed
// holds FeedBufferLock (a drain in progress on another thread): "Hide
// Inactive", "Load Settings" (the shared colours), the tyre and default car
// colours and "Unstick Cars" return at once instead of waiting for the feed,
// and the model takes the writes once the feed lets go.
#include "MainWindowFixture.h"

#include <QTest>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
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
  // Runs the commands, in order, while another thread holds FeedBufferLock;
  // for each, whether it returned before that thread let go. A command that
  // waited for the lock gets it once the limit lets the thread go, and
  // counts false.
  static std::vector<bool> ReturnWhileTheFeedHoldsTheModel(const std::vector<std::function<void()>>& Commands) {
    std::promise<void> Held, Done;
    std::atomic<bool> Holding{false};
    std::thread Feed([&] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Holding = true;
      Held.set_value();
      Done.get_future().wait_for(std::chrono::seconds(20));
      Holding = false;
    });
    Held.get_future().wait();
    std::vector<bool> Returned;
    for (const auto& Command : Commands) {
      Command();
      Returned.push_back(Holding);
    }
    Done.set_value();
    Feed.join();
    return Returned;
  }
  static bool ReturnsWhileTheFeedHoldsTheModel(const std::function<void()>& Command) {
    return ReturnWhileTheFeedHoldsTheModel({Command})[0];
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

  const std::vector<bool> Returned = ReturnWhileTheFeedHoldsTheModel({
      [Map] { Map->Item("mnuHideInactive")->trigger(); },
      [this, Map, &Template] {
        Prompts.Expect(TPromptAnswer::OpenFile(Template));
        Map->Item("mnuLoadSettings")->trigger();
      },
  });
  EXPECT_EQ(Returned, (std::vector<bool>{true, true}));
  EXPECT_TRUE(Prompts.AllAnswered());

  const auto Written = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return ::HideInactive == 1 && AlternateTireColor == 65280 && DefaultCarColor == 255;
  };
  EXPECT_TRUE(QTest::qWaitFor(Written, 10000));
}

// The colour and car commands of the map's menu, answered while the feed
// holds the model: each returns at once, and the model takes the change
// once the feed lets go.
TEST_F(MapModelWritesWiringTest, ColourAndCarCommandsNeverWaitForTheFeed) {
  Seed("");
  Start({"-offline"});
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(L, nullptr);
  auto* Map = dynamic_cast<TfrmCarTracker*>(L->Widget());
  ASSERT_NE(Map, nullptr);
  DecodeSebringClasses();
  // The display cycle shows the live cars; the feed left their last lines.
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return ViewCompetitors == &LiveCompetitors;
      },
      10000));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    size_t Crossed = 0;
    for (const TCompetitorInfo& Car : LiveCompetitors) Crossed += Car.Live.LastLineElapsed != 0;
    ASSERT_GT(Crossed, 0u);
  }
  const struct {
    const char* Item;
    std::vector<TPromptAnswer> Answers;
    std::function<bool()> Written;  // read with the lock held
  } Cases[] = {
      {"mnuAlternateTireColor", {TPromptAnswer::ColorChoice(0x00ABCDEF)}, [] { return AlternateTireColor == 0x00ABCDEFu; }},
      {"mnuDefaultColor", {TPromptAnswer::ColorChoice(0x00000080)}, [] { return DefaultCarColor == 0x00000080u; }},
      {"mnuUnstickCars", {}, [] {
         for (const TCompetitorInfo& Car : LiveCompetitors)
           if (Car.Live.LastLineElapsed != 0) return false;
         return !LiveCompetitors.empty();
       }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    QAction* Item = Map->Item(C.Item);
    ASSERT_NE(Item, nullptr);
    ASSERT_TRUE(Item->isEnabled());
    for (const TPromptAnswer& A : C.Answers) Prompts.Expect(A);
    EXPECT_TRUE(ReturnsWhileTheFeedHoldsTheModel([Item] { Item->trigger(); }));
    EXPECT_TRUE(Prompts.AllAnswered());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return C.Written();
        },
        10000));
  }
}

}  // namespace
