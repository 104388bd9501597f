// The main window's part in the track map's core: the feed's control-line
// and save hooks reach the map core, and its questions and messages go to
// the window's prompts.
#include "MainWindowFixture.h"

#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "app/settings/MainSettings.h"
#include "store/SessionDatabase.h"
#include "platform/sys/Registry.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"

namespace {

class TrackMapWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    TrackMapHooks = TTrackMapHooks{};
    MapFileHooks = TMapFileHooks{};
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

// "Load Map" through the window: its file dialog, then the maps folder in
// the window and in the registry value the start-up reads, and the map file
// in the main settings.
TEST_F(TrackMapWiringTest, LoadMapReachesTheWindowTheRegistryAndTheSettings) {
  Create();
  ASSERT_EQ(MapFileHooks.Prompts, &Prompts);
  const std::string Folder = PathOf("maps") + "/";
  std::filesystem::create_directories(Folder);
  std::ofstream(Folder + "road.csv") << "a,0,0,0\nb,1,1,0\nc,2,1,1\nd,3,0,1\ne,4,0,0\n";
  Prompts.Expect(TPromptAnswer::OpenFile(Folder + "road.csv"));
  LoadMap(PrimaryMapView);
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(TrackPoints.size(), 4u);
  EXPECT_EQ(Main->MapsFolder, Folder);
  EXPECT_EQ(TRegistry().ReadString(VersionsKey(Main->Core().AppTitle) + "\\Application", "MapPath", ""), Folder);
  const IniFile Settings(OwnSettingsFile(::SettingsBase));
  EXPECT_EQ(Settings.ReadString("TrackMap", "filename", ""), "road.csv");
  EXPECT_EQ(Settings.ReadString("TrackMap", "Path", ""), Folder);
  TrackPoints.clear();
  PitPoints.clear();
}

}  // namespace
