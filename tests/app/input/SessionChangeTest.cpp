/*
 * Calls the session hooks that InstallSessionChange puts on the main object, without feed or input
 * thread, and checks what they do to the databases and the global model. A test fills the venue,
 * event and run with StartSession, and UpdateTrackDefinition then opens the database named after
 * them. CloseSession runs the save steps, and ClearData empties the model and returns to the
 * start-up database. The globals are shared by all tests, so the fixture sets them up and puts
 * them back.
 */
#include "app/input/SessionChange.h"

#include "model/Services.h"
#include "model/VAKDB.h"
#include "store/SessionDatabase.h"
#include "tests/app/input/QtTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Decodes nothing and consumes nothing. TfrmMain needs a decoder to be built, but these tests call
// its hooks directly.
struct NullDecoder : IFeedDecoder {
  int32_t ProcessInput(std::string &) override { return 0; }
  size_t PendingLength(const std::string &B) const override { return B.size(); }
  void ReleaseBuffer(std::string &) override {}
  std::string StatsMessage() const override { return ""; }
  bool TrackDefinitionFilter() const override { return false; }
  void SetTrackDefinitionFilter(bool) override {}
};

class SessionChangeTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    // The process id keeps test programs running side by side apart, and the removal clears what
    // an earlier run with the same id may have left.
    Folder = fs::temp_directory_path() / ("korvane_session_change_" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SavedFolder = DatabasesFolder;
    DatabasesFolder = Folder.string() + "/";
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    // Fixes the time at noon on 24 May 2026 (0.5 is half a day), so that the expected file names
    // can end in 2026-05-24.
    State.Clock = [] { return EncodeDate(2026, 5, 24) + 0.5; };
    // The tests change callbacks and settings in State after this call and expect the hooks to
    // follow them, so State has to live as long as Main is used.
    InstallSessionChange(Main, State);
    OpenSessionDatabase(State.StartupDatabase, true);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FreeCompetitorObjects();
      ResetSessionInfo();
    }
    TrackData = TTrackData{};
  }
  void TearDown() override {
    // The database is closed before its folder is removed. The log sink is replaced because it
    // captures this fixture and would otherwise write into a destroyed object.
    CloseSessionDatabase();
    SetDebugLogSink({});
    DatabasesFolder = SavedFolder;
    TrackData = TTrackData{};
    fs::remove_all(Folder);
  }
  // Only fills the globals; no file is opened until UpdateTrackDefinition is called. The session
  // code is the run name with an "R" in front, so "Race" gives "RRace".
  void StartSession(const std::string &Venue, const std::string &Event, const std::string &Run) {
    TrackData.Venue = Venue;
    LiveSession.EventName = Event;
    LiveSession.RunName = Run;
    LiveSession.SessionCode = "R" + Run;
  }
  bool Logged(const std::string &Line) const {
    for (const auto &L : Debug)
      if (L == Line) return true;
    return false;
  }

  fs::path Folder;
  std::string SavedFolder;
  std::vector<std::string> Debug;
  NullDecoder Decoder;
  TfrmMain Main{&Decoder};
  TSessionChange State;
};

// An empty venue is left out together with its underscore. Characters that a file name cannot hold
// become "_": "Night: 500" gives "Night_ 500" and "Race/1" gives "Race_1".
TEST_F(SessionChangeTest, DatabaseFileNameFollowsVenueEventRunAndDate) {
  struct Case {
    const char *Venue, *Event, *Run, *Expected;
  } Cases[] = {
      {"Lakeside", "Spring Cup", "Race", "Lakeside_Spring Cup_Race_2026-05-24.abs"},
      {"", "Spring Cup", "Qualifying", "Spring Cup_Qualifying_2026-05-24.abs"},
      {"O", "Night: 500", "Race/1", "O_Night_ 500_Race_1_2026-05-24.abs"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Expected);
    StartSession(C.Venue, C.Event, C.Run);
    EXPECT_EQ(SessionDatabaseFileName(LiveSession, TrackData, State.Clock()), C.Expected);
  }
  StartSession("Lakeside", "Spring Cup", "Race");
  // The replay name is built differently: a blank between venue and event, the session code
  // "RRace" in place of the run name, and no date.
  EXPECT_EQ(ReplayDatabaseFileName(LiveSession, TrackData), "Lakeside Spring Cup_RRace_replay.abs");
}

TEST_F(SessionChangeTest, RunChangeClosesOldSessionAndOpensNewFile) {
  StartSession("Lakeside", "Spring Cup", "Practice");
  Main.Hooks.UpdateTrackDefinition(true);
  const std::string First = DatabasesFolder + "Lakeside_Spring Cup_Practice_2026-05-24.abs";
  ASSERT_NE(SessionDatabase, nullptr);
  EXPECT_EQ(SessionDatabase->FileName(), First);
  EXPECT_TRUE(fs::exists(First));
  EXPECT_EQ(State.SaveDialogFileName, "Lakeside_Spring Cup_Practice_2026-05-24.abs");

  // A second track definition of the same session keeps its database open.
  LiveSession.RunName = "Other";
  // The run name was changed just before, so opening a database again would show up as a different
  // file name here.
  Main.Hooks.UpdateTrackDefinition(false);
  EXPECT_EQ(SessionDatabase->FileName(), First);

  // The run change: close, clear (back to the start-up database), new run.
  Main.Hooks.CloseSession(false);
  Main.Hooks.ClearData();
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + State.StartupDatabase);
  EXPECT_TRUE(LiveCompetitors.empty());
  StartSession("Lakeside", "Spring Cup", "Race");
  Main.Hooks.UpdateTrackDefinition(true);
  const std::string Second = DatabasesFolder + "Lakeside_Spring Cup_Race_2026-05-24.abs";
  EXPECT_EQ(SessionDatabase->FileName(), Second);
  EXPECT_TRUE(fs::exists(First));
  EXPECT_TRUE(fs::exists(Second));
  EXPECT_TRUE(Main.MapFixPending);
  EXPECT_TRUE(Debug.empty() || !Logged("*** Error in OpenSessionDatabase"));
}

// The first pass creates the dated file, and ClearData goes back to the start-up database so that
// the next track definition opens one again. With Replaying true and the dated file already there,
// the replay file is opened instead.
TEST_F(SessionChangeTest, ReplayOfAnExistingSessionOpensTheReplayFile) {
  StartSession("Lakeside", "Spring Cup", "Race");
  Main.Hooks.UpdateTrackDefinition(true);
  Main.Hooks.ClearData();
  State.Replaying = [] { return true; };
  StartSession("Lakeside", "Spring Cup", "Race");
  Main.Hooks.UpdateTrackDefinition(false);
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "Lakeside Spring Cup_RRace_replay.abs");
}

// Two save steps throw, yet the CSV step after them must still run. Comparing the whole vector
// also fixes the order of the steps: snapshot, default lap, CSV.
TEST_F(SessionChangeTest, FailingStepDoesNotStopTheNextOnes) {
  std::vector<std::string> Ran;
  State.SaveSessionStream = [&] {
    Ran.push_back("snapshot");
    throw std::runtime_error("disk full");
  };
  State.SaveDefaultLap = [&] {
    Ran.push_back("defaultlap");
    throw std::runtime_error("disk full");
  };
  State.AutoSaveCSV = true;
  State.SaveCSV = [&] { Ran.push_back("csv"); };
  Main.Hooks.CloseSession(false);
  EXPECT_EQ(Ran, (std::vector<std::string>{"snapshot", "defaultlap", "csv"}));
  EXPECT_TRUE(Logged("*** Error in SaveSessionStream"));
  EXPECT_TRUE(Logged("*** Error in SaveDefaultLapFile"));

  // A database that cannot be opened is logged; the model is still cleared.
  LiveCompetitors.resize(2);
  // No folders can be made under /proc, so opening this database fails whatever rights the test
  // runs with.
  State.StartupDatabase = "/proc/no/such/folder/start.abs";
  Main.Hooks.ClearData();
  EXPECT_TRUE(LiveCompetitors.empty());
  EXPECT_TRUE(TrackData.TimeLines.empty());
}

// A line name found in the track's list is kept, and a missing one falls back to T1, or to P1 for
// the pit. In the second case control line T9 becomes T1 with a warning; in the third, pit line P9
// and start line T9 are replaced without one.
TEST_F(SessionChangeTest, TrackSwitchKeepsExistingLinesAndDefaultsMissingOnes) {
  struct Case {
    const char *Control, *Pit, *Start;
    const char *WantControl, *WantPit, *WantStart;
    bool Warning;
  } Cases[] = {
      {"T3", "P2", "T3", "T3", "P2", "T3", false},
      {"T9", "P2", "T3", "T1", "P2", "T3", true},
      {"T3", "P9", "T9", "T3", "P1", "T1", false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Control + std::string("/") + C.Pit + "/" + C.Start);
    TrackData = TTrackData{};
    for (const char *Line : {"T1", "T3", "P1", "P2"}) {
      TTimeLine L;
      L.Name = Line;
      TrackData.TimeLines.push_back(L);
    }
    TrackData.LSections = 2;
    TrackData.SectionsSaved = true;
    TrackData.ControlLine = C.Control;
    TrackData.PitControlLine = C.Pit;
    TrackData.StartLine = C.Start;
    // Clears the caption so that the warning of the second case cannot be mistaken for one in the
    // third.
    Main.SetCaption("");
    StartSession("Lakeside", "Spring Cup", "Race");
    Main.Hooks.UpdateTrackDefinition(false);
    EXPECT_EQ(TrackData.ControlLine, C.WantControl);
    EXPECT_EQ(TrackData.PitControlLine, C.WantPit);
    EXPECT_EQ(TrackData.StartLine, C.WantStart);
    // The warning must stand at the very start of the caption and name the missing line T9, not
    // its replacement.
    EXPECT_EQ(Main.Caption().find("Warning: SF Track line (T9)") == 0, C.Warning);
  }
}

}  // namespace
