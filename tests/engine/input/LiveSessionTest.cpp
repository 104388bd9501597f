/*
 * Checks how TLiveSessionModel carries a run change into the live session record, the class and
 * car lists and the session info table. Two tests send feed lines from a local TFeedServer to a
 * TInputThread that has the model attached; the other two call the model directly. The record, the
 * lists and the feed buffer are globals, so the tests read them under FeedBufferLock and the
 * fixture resets them before and after each test. Callbacks are set on the model before the thread
 * is resumed, so that no line can arrive ahead of them.
 */
#include "FeedServer.h"
#include "QtTestApp.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LiveSessionTest : public ::testing::Test {
 protected:
  // Logs, data and databases all go below the temporary folder, which QTemporaryDir deletes
  // together with the fixture.
  void SetUp() override {
    EnsureQtApp();
    ResetLiveModel();
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.LogFolder = Dir.path().toStdString() + "/";
    Settings.DataFolder = Dir.path().toStdString() + "/";
    Settings.PassMs = 40;
  }
  void TearDown() override { ResetLiveModel(); }

  QTemporaryDir Dir;
  TInputSettings Settings;
};

// Run changes of a recorded weekend written into the live session record.
TEST_F(LiveSessionTest, RunChangesSetTheLiveSession) {
  const auto Lines = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/club_weekend_session_changes.txt");
  TFeedServer Server;
  Server.AddLines(Lines, 0, 10000);  // runs 61, 55 and 62
  Server.SetPace(500, 1);
  Server.Start();
  TLiveSessionModel Model;
  int Closes = 0;
  Model.OnCloseSession = [&](bool) { ++Closes; };
  Settings.PrimaryPort = std::to_string(Server.Port());
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Thread.Resume();
  // Both conditions matter: the server may have sent its last line before the thread has counted
  // it. The 10000 is the number of lines added above and has to change with it.
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread.LinesReceived() == 10000; }, 60000));
  Thread.Stop();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The full text stays in EventName and RunDescription, while RunName and RunType hold a reduced
  // form: "Race Practice 2" gives "Race" and "R".
  EXPECT_EQ(LiveSession.EventName, "Race Practice 2");
  EXPECT_EQ(LiveSession.RunDescription, "Race Practice 2");
  EXPECT_EQ(LiveSession.RunName, "Race");
  EXPECT_EQ(LiveSession.RunType, "R");
  EXPECT_EQ(LiveSession.SessionCode, "RMON");
  EXPECT_EQ(LiveSession.RunNr, 62);
  EXPECT_EQ(Model.ParserRunNr(), 62);
  EXPECT_EQ(Closes, 0);  // never checkered
  // Nothing decodes the feed buffer in this test, so it still holds as many bytes as the server
  // sent. Only the sizes are compared, not the contents.
  EXPECT_EQ(FeedBuffer.size(), Server.SentBytes().size());
}

TEST_F(LiveSessionTest, CheckeredRunChangeClosesThenResets) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // A checkered status is what makes the coming run change close the session; the test above,
    // never checkered, expects no close.
    LiveSession.TrackStatus = "K";
    TClassLeader A, B;
    A.Name = "Alpha";
    B.Name = "Beta";
    ClassList = {A, B};
  }
  TFeedServer Server;
  Server.AddLine("$B,5,\"Sprint 3\"\r\n");
  // Two run records arrive but a single close is expected, so only one of them may close the
  // session.
  Server.AddLine("$B,6,\"Sprint StartRank Q2\"\r\n");
  Server.Start();
  TLiveSessionModel Model;
  std::vector<std::string> SeenAtClose;
  Model.OnCloseSession = [&](bool AddRunTime) {
    EXPECT_FALSE(AddRunTime);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Status and class count go into one string, which shows whether the close came before the
    // reset: "K/2" before it, "UNFLAGGED/0" after it.
    SeenAtClose.push_back(LiveSession.TrackStatus + "/" + std::to_string(ClassList.size()));
  };
  bool Posted = false;
  Model.PostRun = [&](const TRunApply& Run, int32_t Nr) {
    // Each call overwrites Posted, so the check at the end judges the last run posted, which has
    // to be number 6.
    Posted = Run.SessionCode == "RMON" && Run.RunName == "Race" && Run.RunType == "Q" &&
             Run.EventName == "Sprint StartRank Q2" && Nr == 6;
    return true;
  };
  Settings.PrimaryPort = std::to_string(Server.Port());
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Thread.Resume();
  ASSERT_TRUE(PumpUntil([&] { return Thread.LinesReceived() == 2; }, 60000));
  Thread.Stop();
  // The old session was closed while its model was still whole.
  EXPECT_EQ(SeenAtClose, std::vector<std::string>{"K/2"});
  EXPECT_TRUE(Posted);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(ClassList.empty());
  // Series is built from the class names, each followed by an underscore, although the list itself
  // is empty by now. The names must therefore be read before the list is cleared.
  EXPECT_EQ(LiveSession.Series, "Alpha_Beta_");
  EXPECT_EQ(LiveSession.RunName, "Race");
  EXPECT_EQ(LiveSession.RunType, "Q");
  // From "Sprint StartRank Q2" the test expects run type Q and sequence 2.
  EXPECT_EQ(LiveSession.RunSequence, 2);
  EXPECT_EQ(LiveSession.StatusText, "Waiting to Begin");
  EXPECT_EQ(LiveSession.TrackStatus, "UNFLAGGED");
  EXPECT_EQ(LiveSession.RaceTime, "0");
}

// The reset of a run change leaves nothing of the old run that the new one
// would take for its own: the sections count as not stored yet, so the track
// switch of the new run stores them in its session database.
TEST_F(LiveSessionTest, ResetForNewRunForgetsTheOldRun) {
  TLiveSessionModel Model;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.SectionsSaved = true;
    // A value that the reset has to replace; with no classes set up, Series becomes the plain word
    // "Series" instead of joined class names.
    LiveSession.Series = "PELTRA";
    LiveCompetitors.assign(3, TCompetitorInfo{});
  }
  Model.ResetForNewRun();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_FALSE(TrackData.SectionsSaved);
  EXPECT_EQ(LiveSession.Series, "Series");
  EXPECT_TRUE(LiveCompetitors.empty());
  // TrackData is global too and goes back to its defaults for the tests that follow.
  TrackData = TTrackData{};
}

TEST_F(LiveSessionTest, RunIsPostedIntoTheSessionInfoTable) {
  // The folders are set before the database is opened, so that run.abs is created in the temporary
  // folder.
  DatabasesFolder = Dir.path().toStdString() + "/";
  SettingsBase = Dir.path().toStdString() + "/Korvane";
  OpenSessionDatabase("run.abs", true);
  ASSERT_NE(SessionInfoTable, nullptr);
  TLiveSessionModel Model;
  // The fields up to Nr are the input, Rows and the Stored fields the expected table afterwards.
  // The cases share one table and build on each other, so their order matters: the third expects
  // the row that the second left.
  struct Case {
    uint8_t Write;
    const char* Run;
    const char* Type;
    const char* Event;
    int32_t Nr;
    int Rows;
    const char *StoredRun, *StoredType, *StoredEvent;
    int32_t StoredNr;
  } Cases[] = {
      {1, "Qualifying", "Q", "Qualifying 2", 6, 1, "Qualifying", "Q", "Qualifying 2", 6},
      // The same session code: the row is updated.
      {1, "Race", "R", "Race 1", 7, 1, "Race", "R", "Race 1", 7},
      // Not written to a database.
      {0, "Test", "T", "Not written", 8, 1, "Race", "R", "Race 1", 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Event);
    WriteToDatabase = C.Write;
    TRunApply Run;
    Run.SessionCode = "RMON";
    Run.RunName = C.Run;
    Run.RunType = C.Type;
    Run.EventName = C.Event;
    // True is expected even when nothing is written: with WriteToDatabase at 0 the table keeps its
    // one row, still "Race 1" with number 7.
    EXPECT_TRUE(Model.PostRunRow(Run, C.Nr));
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionInfoTable->Refresh();
    EXPECT_EQ(SessionInfoTable->RecordCount(), C.Rows);
    // Locate selects the row that the Get calls below read, so the test stops here if there is no
    // match.
    ASSERT_TRUE(SessionInfoTable->Locate("SessionCode", {DbValue("RMON")}));
    // Each value in its own column, as the decoder's run record writes them
    // and the stored-session loader reads them back.
    EXPECT_EQ(SessionInfoTable->Get("RunName").AsString(), C.StoredRun);
    EXPECT_EQ(SessionInfoTable->Get("RunType").AsString(), C.StoredType);
    EXPECT_EQ(SessionInfoTable->Get("EventName").AsString(), C.StoredEvent);
    EXPECT_EQ(SessionInfoTable->Get("RunNr").AsInt32(), C.StoredNr);
  }
  WriteToDatabase = 1;
  // Closed while the temporary folder still exists, since the fixture deletes it afterwards.
  CloseSessionDatabase();
}

}  // namespace
