// The main window's part in the track map's core: the feed's control-line
// and save hooks reach the map core, and its questions and messages go to
// the window's prompts.
#include "MainWindowFixture.h"

#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

class TrackMapWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    TrackMapHooks = TTrackMapHooks{};
    TMainWindowTest::TearDown();
  }
};

TEST_F(TrackMapWiringTest, FeedHooksReachTheMapCore) {
  Create();
  TMainHooks& H = Main->Core().Hooks;
  ASSERT_TRUE(H.SetMapControlLines);
  ASSERT_TRUE(H.SaveTrackDefinition);

  H.SetMapControlLines("NOPE", "P1");
  ASSERT_FALSE(Prompts.Asked().empty());
  EXPECT_EQ(Prompts.Asked().back().Text, "Track Control Line (NOPE) not found.");
  EXPECT_EQ(TrackData.TrackDefinition, "X");

  const std::string MapFile = PathOf("track.csv");
  std::ofstream(MapFile) << "0,0,0\n";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackMapFile = MapFile;
    TrackData.Venue = "R";
  }
  PrimaryMapView.OffsetX = 17;
  H.SaveTrackDefinition();
  const IniFile Saved(PathOf("track.ini"));
  EXPECT_EQ(Saved.ReadString("Track", "Venue", ""), "R");
  EXPECT_EQ(Saved.ReadInteger("Track", "X", 0), 17);
  PrimaryMapView = TMapViewState{};
  PrimaryMapView.Primary = true;

  // The track definition question goes to the window's prompts.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  ASSERT_TRUE(TrackMapHooks.AskYesNo);
  EXPECT_FALSE(TrackMapHooks.AskYesNo(kUseTrackDefinitionQuestion));
  EXPECT_EQ(Prompts.Asked().back().Text, kUseTrackDefinitionQuestion);
  EXPECT_TRUE(Prompts.AllAnswered());
}

}  // namespace
