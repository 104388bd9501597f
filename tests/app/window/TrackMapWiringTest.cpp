// The main window's part in the track map's core: the feed's control-line
// and save hooks reach the map core, and its questions and messages go to
// the window's prompts; a save that fails says so.
#include "MainWindowFixture.h"

#include <QApplication>

#include "platform/db/SmallDisk.h"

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

// The messages of one kind the window showed, in order.
std::vector<TAsked> ErrorsOf(const TScriptedPrompts& P) {
  std::vector<TAsked> Out;
  for (const TAsked& A : P.Asked())
    if (A.Kind == TPromptKind::Message && A.MessageKind == TMessageKind::Error) Out.push_back(A);
  return Out;
}

// "Load Map" on a full disk: the map is loaded, and the settings file that
// could not take its name says so; a settings file that cannot be read is
// left alone, and says so too.
TEST_F(TrackMapWiringTest, LoadMapSaysWhenItsSettingsAreNotSaved) {
  TSmallDisk Disk(1 << 20);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  Create();
  const std::string Folder = PathOf("maps") + "/";
  std::filesystem::create_directories(Folder);
  std::ofstream(Folder + "road.csv") << "a,0,0,0\nb,1,1,0\nc,2,1,1\nd,3,0,1\ne,4,0,0\n";
  const std::string KeptBase = ::SettingsBase;
  ::SettingsBase = Disk.Path() + "korvane";
  const std::string Settings = OwnSettingsFile(::SettingsBase);
  std::ofstream(Settings) << "[TrackMap]\nfilename=old.csv\n";
  Disk.Fill();
  Prompts.Expect(TPromptAnswer::OpenFile(Folder + "road.csv"));
  LoadMap(PrimaryMapView);
  const std::vector<TAsked> Full = ErrorsOf(Prompts);
  EXPECT_EQ(TrackPoints.size(), 4u);
  Disk.FreeUp();
  EXPECT_EQ(IniFile(Settings).ReadString("TrackMap", "filename", ""), "old.csv");

  // The settings file is a folder: it cannot be read.
  std::filesystem::remove(Settings);
  std::filesystem::create_directories(Settings);
  Prompts.Expect(TPromptAnswer::OpenFile(Folder + "road.csv"));
  LoadMap(PrimaryMapView);
  const std::vector<TAsked> Unread = ErrorsOf(Prompts);
  ::SettingsBase = KeptBase;
  TrackPoints.clear();
  PitPoints.clear();
  ASSERT_EQ(Full.size(), 1u);
  EXPECT_EQ(Full[0].Text.rfind("The map file \"road.csv\" could not be saved to \"" + Settings + "\": ", 0), 0u)
      << Full[0].Text;
  ASSERT_EQ(Unread.size(), 2u);
  EXPECT_EQ(
      Unread[1].Text.rfind(
          "The settings file \"" + Settings + "\" could not be read, so the map file \"road.csv\" is not saved: ", 0),
      0u)
      << Unread[1].Text;
  EXPECT_TRUE(std::filesystem::is_directory(Settings));
}

// The track definition saved while the session switches to a new track
// record: a file that cannot be written is said once the switch is done.
TEST_F(TrackMapWiringTest, ASessionsTrackDefinitionSaveThatFailsIsSaid) {
  TReadOnlyFolder Folder;
  if (!Folder.Usable()) GTEST_SKIP() << Folder.Why();
  Create();
  const std::string MapFile = Folder.Path() + "track.csv";
  std::ofstream(MapFile) << "0,0,0\n";
  ASSERT_TRUE(Folder.Seal());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackMapFile = MapFile;
  }
  const size_t Before = ErrorsOf(Prompts).size();
  Main->Core().Hooks.SaveTrackDefinition();
  EXPECT_EQ(ErrorsOf(Prompts).size(), Before);  // not inside the switch
  QApplication::processEvents();
  const std::vector<TAsked> Said = ErrorsOf(Prompts);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackMapFile.clear();
  }
  ASSERT_EQ(Said.size(), Before + 1);
  EXPECT_EQ(
      Said.back().Text.rfind("The track definition could not be saved to \"" + Folder.Path() + "track.ini\": ", 0), 0u)
      << Said.back().Text;
}

}  // namespace
