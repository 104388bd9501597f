// The session-file commands over the store's file work: names, dialogs,
// announcements and the "session seen" flag.

#include "QtTestApp.h"
#include "engine/input/MainCore.h"
#include "tests/engine/input/NullDecoder.h"
#include "engine/input/SessionFiles.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "store/SessionDatabase.h"
#include "tests/store/LoadFixture.h"
#include "tests/store/SampleSession.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Fixture that wires a main form to scripted prompts and counts the hooks a load fires. Member
// order matters: Main holds the address of Decoder and Files refers to Main, so each must be
// declared after the one it uses. Members are destroyed in reverse order.
class SessionFilesTest : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    EnsureQtApp();
    // The sink captures this fixture, so TearDown replaces it with an empty one before the object
    // goes away.
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    Main.Prompts = &Prompts;
    Main.Hooks.FillClassesSubMenus = [this] { ++ClassMenus; };
    Files.setTeamCar = [this] { ++TeamCar; };
    OpenSessionDatabase(DatabasesFolder + "Open.abs", true);
    BuildSampleSession();
  }
  void TearDown() override {
    SetDebugLogSink({});
    LoadTest::TearDown();
  }
  bool Announced(const std::string& Prefix) const { return HasAnnouncement(Main, Prefix); }

  TNullDecoder Decoder;
  TfrmMain Main{&Decoder};
  TScriptedPrompts Prompts;
  TSessionFiles Files{Main};
  std::vector<std::string> Debug;
  int ClassMenus = 0, TeamCar = 0;
};

// With event name and venue both empty, the file name falls back to Race.bin. Passing false saves
// without a dialog, which the empty list of prompts confirms.
TEST_F(SessionFilesTest, SaveAtCloseUsesTheRunNameInTheDatabaseFolder) {
  LiveSession.EventName.clear();
  TrackData.Venue.clear();
  Main.SessionSeen = true;
  ASSERT_TRUE(Files.SaveSessionStream(false));
  const std::string File = DatabasesFolder + "Race.bin";
  EXPECT_TRUE(std::filesystem::exists(File));
  EXPECT_TRUE(Announced("Session Saved " + File + " ("));
  EXPECT_FALSE(Main.SessionSeen);
  EXPECT_TRUE(Prompts.Asked().empty());
}

TEST_F(SessionFilesTest, FailedSaveLeavesTheSessionSeen) {
  Main.SessionSeen = true;
  // The folder does not exist, so writing the file fails after the dialog has been answered. The
  // flag must survive, since the session is still unsaved.
  const std::string File = DataFolder + "missing/folder/x.bin";
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  EXPECT_FALSE(Files.SaveSessionStream(true));
  EXPECT_TRUE(Main.SessionSeen);
  EXPECT_TRUE(Announced("COMPRESS ERROR: Session NOT Saved " + File));
  const TAsked A = Prompts.Asked(TPromptKind::SaveFile)[0];
  EXPECT_EQ(A.Caption, "Save Session");
  // The dialog proposes the open database's name with another extension: Open.abs gives Open.bin.
  EXPECT_EQ(A.Shown, DatabasesFolder + "Open.bin");
  EXPECT_EQ(Prompts.Messages().size(), 0u);
}

TEST_F(SessionFilesTest, LoadRestoresTheSavedSession) {
  const std::string File = DataFolder + "copy.bin";
  Prompts.Expect(TPromptAnswer::SaveFile(File));
  ASSERT_TRUE(Files.SaveSessionStream(true));
  const size_t Cars = LiveCompetitors.size();
  // Reset the model between save and load, so that the final car count has to come from the file.
  ResetStoreModel();
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  Files.LoadSessionStream();
  EXPECT_EQ(LiveCompetitors.size(), Cars);
  EXPECT_EQ(Main.Caption(), "Load Session");
  EXPECT_TRUE(Announced("Session Loaded " + File + " ("));
  // A successful load runs each hook exactly once; the corrupt-file test expects the team car hook
  // not to run at all.
  EXPECT_EQ(TeamCar, 1);
  EXPECT_EQ(ClassMenus, 1);
}

TEST_F(SessionFilesTest, CorruptFileIsAnnouncedAsNotLoaded) {
  const std::string File = DataFolder + "bad.bin";
  std::ofstream(File, std::ios::binary) << "not a zlib stream";
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  Files.LoadSessionStream();
  EXPECT_TRUE(Announced("ERROR: Session NOT Loaded " + File));
  EXPECT_FALSE(Announced("Session Loaded "));
  // A failed load also shows one message box, unlike the failed save above, which is only
  // announced.
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(TeamCar, 0);
  EXPECT_EQ(LiveCompetitors.size(), 3u) << "the live session stays";
}

}  // namespace
