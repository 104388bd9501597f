#include "engine/input/SessionChange.h"

#include "engine/input/DecoderAdapter.h"
#include "feeds/record/RecordDecoder.h"

#include "engine/input/InputText.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "common/DataFolder.h"
#include "platform/db/DbQuery.h"
#include "platform/db/SmallDisk.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "tests/engine/input/FeedServer.h"
#include "tests/engine/input/QtTestApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/FileText.h"
#include "ProgramTitle.h"

namespace fs = std::filesystem;

namespace {

struct NullDecoder : IFeedDecoder {
  int32_t ProcessInput(std::string&) override { return 0; }
  size_t PendingLength(const std::string& B) const override { return B.size(); }
  void ReleaseBuffer(std::string&) override {}
  std::string StatsMessage() const override { return ""; }
  bool TrackDefinitionFilter() const override { return false; }
  void SetTrackDefinitionFilter(bool) override {}
};

class SessionChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    Folder = fs::temp_directory_path() / ("korvane_session_change_" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    SavedFolder = DatabasesFolder;
    SavedDataFolder = DataFolder;
    DatabasesFolder = Folder.string() + "/";
    DataFolder = Folder.string() + "/";  // the fallback folder of a database that cannot be opened
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    State.Clock = [] { return EncodeDate(2026, 5, 24) + 0.5; };
    InstallSessionChange(Main, State);
    OpenSessionDatabase(State.StartupDatabase, true);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ResetLiveModel();
      ResetSessionInfo();
      PositionOrder.assign(1, TScoreboard{});
      BestLapOrder.assign(1, TScoreboard{});
    }
  }
  void TearDown() override {
    CloseSessionDatabase();
    SetDebugLogSink({});
    DatabasesFolder = SavedFolder;
    DataFolder = SavedDataFolder;
    TrackData = TTrackData{};
    fs::remove_all(Folder);
  }
  void StartSession(const std::string& Venue, const std::string& Event, const std::string& Run) {
    TrackData.Venue = Venue;
    LiveSession.EventName = Event;
    LiveSession.RunName = Run;
    LiveSession.SessionCode = "R" + Run;
  }
  bool Logged(const std::string& Line) const {
    for (const auto& L : Debug)
      if (L == Line) return true;
    return false;
  }

  fs::path Folder;
  std::string SavedFolder, SavedDataFolder;
  std::vector<std::string> Debug;
  NullDecoder Decoder;
  TfrmMain Main{&Decoder};
  TSessionChange State;
};

TEST_F(SessionChangeTest, DatabaseFileNameFollowsVenueEventRunAndDate) {
  struct Case {
    const char *Venue, *Event, *Run, *Expected;
  } Cases[] = {
      {"Lakeside", "Spring Cup", "Race", "Lakeside_Spring Cup_Race_2026-05-24.abs"},
      {"", "Spring Cup", "Qualifying", "Spring Cup_Qualifying_2026-05-24.abs"},
      {"O", "Night: 500", "Race/1", "O_Night_ 500_Race_1_2026-05-24.abs"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Expected);
    StartSession(C.Venue, C.Event, C.Run);
    EXPECT_EQ(SessionDatabaseFileName(LiveSession, TrackData, State.Clock()), C.Expected);
  }
  StartSession("Lakeside", "Spring Cup", "Race");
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

// Runs of one day with the same venue, event and run name: each keeps its
// own file. A file that holds another run's rows is never emptied; the new
// run takes the next free name, and a run that comes back (a restart of
// the program) finds its own file again.
TEST_F(SessionChangeTest, SecondRunOfTheSameNameGetsAFileOfItsOwn) {
  const std::string First = DatabasesFolder + "Lakeside_Spring Cup_Race_2026-05-24.abs";
  auto Run = [&](int32_t RunNr, const std::string& Car) {
    Main.Hooks.ClearData();
    StartSession("Lakeside", "Spring Cup", "Race");
    LiveSession.SessionCode = "RMON";
    LiveSession.RunNr = RunNr;
    Main.Hooks.UpdateTrackDefinition(true);
    // What the run writes: its SessionInfo row and a car.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionInfoTable->Locate("SessionCode", {DbValue("RMON")})) {
      SessionInfoTable->Append();
      SessionInfoTable->Set("SessionCode", "RMON");
      SessionInfoTable->Set("RunNr", RunNr);
      SessionInfoTable->Post();
    }
    CompetitorsTable->Append();
    CompetitorsTable->Set("SessionCode", "RMON");
    CompetitorsTable->Set("Number", Car);
    CompetitorsTable->Post();
    return SessionDatabase->FileName();
  };
  auto Cars = [](const std::string& File) {
    DbDatabase Db("Check", File);
    Db.Open();
    std::vector<std::string> Numbers;
    DbQuery Q(&Db, "SELECT Number FROM Competitors ORDER BY IDX");
    for (Q.Open(); !Q.Eof(); Q.Next()) Numbers.push_back(Q.Field(0).AsString());
    return Numbers;
  };
  struct Case {
    int32_t RunNr;
    const char* Car;
    std::string File;
  } Cases[] = {
      {5, "1", First},
      {6, "2", DatabasesFolder + "Lakeside_Spring Cup_Race_2026-05-24_2.abs"},
      {7, "3", DatabasesFolder + "Lakeside_Spring Cup_Race_2026-05-24_3.abs"},
      {6, "4", DatabasesFolder + "Lakeside_Spring Cup_Race_2026-05-24_2.abs"},  // run 6 again
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.RunNr);
    EXPECT_EQ(Run(C.RunNr, C.Car), C.File);
    EXPECT_EQ(State.SaveDialogFileName, fs::path(C.File).filename().string());
  }
  Main.Hooks.ClearData();
  EXPECT_EQ(Cars(First), std::vector<std::string>{"1"});
  EXPECT_EQ(Cars(Cases[2].File), std::vector<std::string>{"3"});
  // Run 6 came back with a new session (emptied as before): its own file only.
  EXPECT_EQ(Cars(Cases[1].File), std::vector<std::string>{"4"});
}

// A full disk at a run change: the session is announced as not stored, and
// the next run change, once there is room, stores it again.
TEST_F(SessionChangeTest, FullDiskAtARunChangeIsAnnouncedAndTheNextOneStoresAgain) {
  TSmallDisk Disk(1 << 20);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  CloseSessionDatabase();
  DatabasesFolder = Disk.Path();
  DataFolder = Disk.Path();
  Disk.Fill();
  Main.Hooks.ClearData();
  EXPECT_FALSE(SessionDatabaseStored());
  ASSERT_EQ(Main.Announcements().size(), 1u);
  EXPECT_NE(Main.Announcements()[0].find("the session is NOT being stored"), std::string::npos);
  Disk.FreeUp();
  Main.Hooks.ClearData();  // the next run change
  EXPECT_TRUE(SessionDatabaseStored());
  EXPECT_TRUE(SessionTable->Active());
  ASSERT_FALSE(Main.Announcements().empty());
  EXPECT_NE(Main.Announcements()[0].find("the session is being stored again"), std::string::npos);
  CloseSessionDatabase();
}

TEST_F(SessionChangeTest, ReplayOfAnExistingSessionOpensTheReplayFile) {
  StartSession("Lakeside", "Spring Cup", "Race");
  Main.Hooks.UpdateTrackDefinition(true);
  Main.Hooks.ClearData();
  State.Replaying = [] { return true; };
  StartSession("Lakeside", "Spring Cup", "Race");
  Main.Hooks.UpdateTrackDefinition(false);
  EXPECT_EQ(SessionDatabase->FileName(), DatabasesFolder + "Lakeside Spring Cup_RRace_replay.abs");
}

// A clear leaves nothing of the old session behind for the next one: the
// run record is forgotten (the same "$B" again starts the session anew), and
// the best sections, green lap, per-lap orders and clock values are emptied.
TEST_F(SessionChangeTest, ClearForgetsTheOldSessionsRunAndBests) {
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Adapter(Rmon);
  TfrmMain Live(&Adapter);
  TSessionChange LiveState;
  LiveState.StartupDatabase = State.StartupDatabase;
  InstallSessionChange(Live, LiveState);
  std::string Buffer = "$B,11,\"Practice 1\"\r\n";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Rmon.ProcessInput(Buffer);
    ASSERT_FALSE(Rmon.LastRunPacket.empty());
    SessionBestSectors.LapTime = 90000;
    SessionBestSectors.Sections.resize(3);
    DefaultLap.LapTime = 95000;
    DefaultLap.Sections.resize(3);
    PerLapOrder.resize(4);
    LiveSession.Values.resize(2);
  }
  // The windows let go of the old session around the model's clear.
  std::vector<std::string> Seen;
  Live.Hooks.ClearWindowsBefore = [&] { Seen.push_back("before " + std::to_string(PerLapOrder.size())); };
  Live.Hooks.ClearWindowsAfter = [&](bool Reload) {
    Seen.push_back("after " + std::to_string(PerLapOrder.size()) + (Reload ? " reload" : ""));
  };
  Live.Hooks.ClearData();
  EXPECT_EQ(Seen, (std::vector<std::string>{"before 4", "after 0 reload"}));
  EXPECT_FALSE(Live.ProcessingInput());
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(Rmon.LastRunPacket.empty());
  EXPECT_EQ(SessionBestSectors.LapTime, 0);
  EXPECT_TRUE(SessionBestSectors.Sections.empty());
  EXPECT_EQ(DefaultLap.LapTime, 0);
  EXPECT_TRUE(DefaultLap.Sections.empty());
  EXPECT_TRUE(PerLapOrder.empty());
  EXPECT_TRUE(LiveSession.Values.empty());
}

// A clear from the menu while a drain holds the pump's busy flag leaves that
// flag to the drain.
TEST_F(SessionChangeTest, ClearLeavesABusyFlagItDidNotTake) {
  ASSERT_TRUE(Main.TryBeginProcessing());
  Main.Hooks.ClearData();
  EXPECT_TRUE(Main.ProcessingInput());
  Main.EndProcessing();
  Main.Hooks.ClearData();
  EXPECT_FALSE(Main.ProcessingInput());
}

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
  struct : ILogUpload {
    int Calls = 0;
    void UploadLogPackage(const std::string&, const std::string&, bool) override { ++Calls; }
  } Upload;
  State.LogUpload = &Upload;
  Main.Hooks.CloseSession(false);
  EXPECT_EQ(Ran, (std::vector<std::string>{"snapshot", "defaultlap", "csv"}));
  EXPECT_EQ(Upload.Calls, 0);  // no input thread: no log to send
  EXPECT_TRUE(Logged("*** Error in SaveSessionStream"));
  EXPECT_TRUE(Logged("*** Error in SaveDefaultLapFile"));

  // A database that cannot be opened is logged; the model is still cleared.
  LiveCompetitors.resize(2);
  State.StartupDatabase = "/proc/no/such/folder/start.abs";
  Main.Hooks.ClearData();
  EXPECT_TRUE(LiveCompetitors.empty());
  EXPECT_TRUE(TrackData.TimeLines.empty());
}

TEST_F(SessionChangeTest, TrackSwitchKeepsExistingLinesAndDefaultsMissingOnes) {
  struct Case {
    const char *Control, *Pit, *Start;
    int GridColumns;  // the live sections grid's columns before the switch
    const char *WantControl, *WantPit, *WantStart;
    bool Warning, Saved;
    const char* Caption;
  } Cases[] = {
      {"T3", "P2", "T3", 5, "T3", "P2", "T3", false, false,
       "Korvane V&K Analysis Module (ORVA Vestral) - Korvane Lakeside Race (RRace)"},
      {"T9", "P2", "T3", 5, "T1", "P2", "T3", true, true, "Warning: SF Track line (T9) not found"},
      {"T3", "P9", "T9", 5, "T3", "P1", "T1", false, true,
       "Korvane V&K Analysis Module (ORVA Vestral) - Korvane Lakeside Race (RRace)"},
      // The grid already fits the track's sections: lines and caption stay.
      {"T9", "P9", "T9", 2 * 2 + 12, "T9", "P9", "T9", false, false, ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Control + std::string("/") + C.Pit + "/" + C.Start);
    TrackData = TTrackData{};
    for (const char* Line : {"T1", "T3", "P1", "P2"}) {
      TTimeLine L;
      L.Name = Line;
      TrackData.TimeLines.push_back(L);
    }
    TrackData.SectionList.resize(2);
    TrackData.LSections = 2;
    TrackData.SectionsSaved = true;
    TrackData.ControlLine = C.Control;
    TrackData.PitControlLine = C.Pit;
    TrackData.StartLine = C.Start;
    int Grid = C.GridColumns;
    Main.Hooks.LiveSectionsColumns = [&] { return Grid; };
    Main.Hooks.SetLiveSectionsColumns = [&](int N) { Grid = N; };
    bool Saved = false;
    Main.Hooks.SaveTrackDefinition = [&] { Saved = true; };
    Debug.clear();
    Main.SetCaption("");
    StartSession("Lakeside", "Spring Cup", "Race");
    Main.Hooks.UpdateTrackDefinition(false);
    EXPECT_EQ(TrackData.ControlLine, C.WantControl);
    EXPECT_EQ(TrackData.PitControlLine, C.WantPit);
    EXPECT_EQ(TrackData.StartLine, C.WantStart);
    EXPECT_EQ(Main.Caption().find("Warning: SF Track line (T9)") == 0, C.Warning);
    EXPECT_EQ(Main.Caption().rfind(C.Caption, 0), 0u) << Main.Caption();
    EXPECT_EQ(Grid, 2 * 2 + 12);
    // A line put back to its default: the track is saved and its sections
    // rebuilt on the lines it now has.
    EXPECT_EQ(Saved, C.Saved);
    bool Rebuilt = false;
    for (const auto& L : Debug) Rebuilt |= L.rfind("SortTrack - UpdateTrackDefinition, New TrackDefinition @ ", 0) == 0;
    EXPECT_EQ(Rebuilt, C.Saved);
  }
}

// ---------------------------------------------------------------- the replay log at the close


// Records the uploads; can fail like an upload whose server is down. Notes
// whether the close held a lock while it waited for the upload.
struct TFakeUpload : ILogUpload {
  struct TCall {
    std::string Log, Extra;
    bool SessionClose;
    bool operator==(const TCall& O) const { return Log == O.Log && Extra == O.Extra && SessionClose == O.SessionClose; }
  };
  std::vector<TCall> Calls;
  bool Throws = false;
  bool LockHeld = false;

  void UploadLogPackage(const std::string& Log, const std::string& Extra, bool SessionClose) override {
    Calls.push_back({Log, Extra, SessionClose});
    LockHeld |= !LocksFree();
    if (Throws) throw std::runtime_error("Could not connect to ftp.example.invalid");
  }
  // Another thread can take both locks (tried a few times: the input thread
  // takes them for a moment now and then).
  static bool LocksFree() {
    bool Free = false;
    for (int I = 0; I < 20 && !Free; ++I) {
      std::thread T([&Free] {
        if (!LogWriteLock.try_lock()) return;
        if (FeedBufferLock.try_lock()) {
          Free = true;
          FeedBufferLock.unlock();
        }
        LogWriteLock.unlock();
      });
      T.join();
      if (!Free) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Free;
  }
};

// A real input thread on the live locks and model, connected to a loopback
// server that sends some lines and then stays silent (or not connected at
// all), with the fake upload behind the close.
class SessionCloseLogTest : public SessionChangeTest {
 protected:
  void SetUp() override {
    SessionChangeTest::SetUp();
    LogDir = Folder.string() + "/Logfiles/";
    fs::create_directories(LogDir);
    State.LogUpload = &Upload;
    LiveSession.CurrentDateTime = EncodeDate(2026, 5, 24) + EncodeTime(9, 5, 7, 0);
    Model.PostRun = [](const TRunApply&, int32_t) { return true; };
    Model.OnCloseSession = [this](bool AddRunTime) { Main.Hooks.CloseSession(AddRunTime); };
  }
  void TearDown() override {
    Main.InputThread = nullptr;
    Thread.reset();
    Server.reset();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer.clear();
    }
    SessionChangeTest::TearDown();
  }

  void MakeThread(uint16_t Port) {
    TInputSettings Settings;
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.PrimaryPort = std::to_string(Port);
    Settings.LogFolder = LogDir;
    Settings.DataFolder = Folder.string() + "/";
    Settings.VersionText = "0.1";
    Settings.PassMs = 40;
    Settings.Idletimeout = 10000;  // the silence after the script never closes the feed
    Thread = std::make_unique<TInputThread>(Settings, LiveFeedShared(), &Model);
    Main.InputThread = Thread.get();
  }
  // A thread whose socket is connected and that has logged Lines.
  void Connect(const std::vector<std::string>& Lines) {
    Server = std::make_unique<TFeedServer>();
    ASSERT_TRUE(Server->Listening());
    Server->AddLines(Lines);
    Server->AddStallUntilClosed();
    Server->Start();
    MakeThread(Server->Port());
    Thread->Resume();
    ASSERT_TRUE(PumpUntil([&] { return Thread->SocketConnected() && Thread->LinesReceived() == Lines.size(); }, 60000));
  }
  // The thread's log becomes Name (in the log folder), a new file holding
  // Bytes; every other file of the folder is removed.
  void UseLog(const std::string& Name, const std::string& Bytes) {
    Thread->WithLog([&](TReplayLog& Log, std::string& CurrentLogName) {
      Log.Close();
      for (const auto& E : fs::directory_iterator(LogDir)) fs::remove(E.path());
      CurrentLogName = LogDir + Name;
      ASSERT_TRUE(Log.Open(CurrentLogName, true));
      Log.WriteRaw(Bytes);
    });
  }
  bool LogOpen() {
    bool Open = false;
    Thread->WithLog([&](TReplayLog& Log, std::string&) { Open = Log.IsOpen(); });
    return Open;
  }
  std::vector<std::string> LogFiles() {
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(LogDir)) Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }
  void SetSession(const std::string& Event, const std::string& Run, const std::string& Code) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.EventName = Event;
    LiveSession.TrackName = "Lakeside";
    LiveSession.RunName = Run;
    LiveSession.Series = "GT";
    LiveSession.SessionCode = Code;
  }
  static std::string CloseLine(const std::string& Event, const std::string& Code) {
    const QDateTime At(QDate(2026, 5, 24), QTime(12, 0, 0));
    return "*** Close Session - " + Event + " (" + Code + ") " + ProgramTitle + " 0.1 @" + InputText::SystemDateTime(At) +
           "\r\n";
  }
  static std::string IntersessionLine(const std::string& Event, const std::string& Run, const std::string& Code) {
    return "*** Log Intersession - " + Event + " - " + Run + " (" + Code +
           ") @2026-05-24 12:00:00 Thread:" + std::to_string(static_cast<long long>(::gettid())) + " ***\r\n";
  }
  std::string Intersession() const { return LogDir + ProgramTitle + "_2026-05-24.log"; }

  std::string LogDir;
  TLiveSessionModel Model;
  TFakeUpload Upload;
  std::unique_ptr<TFeedServer> Server;
  std::unique_ptr<TInputThread> Thread;
};

TEST_F(SessionCloseLogTest, ConnectedCloseRenamesOpensIntersessionAndUploads) {
  Connect({"$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"\r\n"});
  struct Case {
    const char *Name, *Event, *Run, *Code;
    bool AddRunTime;
    const char* Final;  // file name the session's log ends up with
  } Cases[] = {
      {"session code", "Spring Cup", "Race", "R1", false, "Spring Cup(Lakeside)-Race_(R1)_2026-05-24.log"},
      {"run time appended", "Spring Cup", "Race", "R1", true,
       "Spring Cup(Lakeside)-Race(2026-05-24_90507)_(R1)_2026-05-24.log"},
      {"no session code: series", "Spring Cup", "Race", "", false, "Spring Cup(Lakeside)-Race_GT_2026-05-24.log"},
      {"code new counts as none", "Spring Cup", "Race", "new", false, "Spring Cup(Lakeside)-Race_GT_2026-05-24.log"},
      {"no event: already the intersession log", "", "Race", "R1", false,
       "Korvane V&K Analysis Module (ORVA Vestral)_2026-05-24.log"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Upload.Calls.clear();
    SetSession(C.Event, C.Run, C.Code);
    const std::string Final = LogDir + C.Final;
    const bool AlreadyIntersession = Final == Intersession();
    // The thread named the log when the session began: without an event,
    // that is the intersession log.
    const std::string Start = AlreadyIntersession ? std::string(C.Final) : "start.log";
    const std::string Before = "$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"\r\n";
    UseLog(Start, Before);

    Main.Hooks.CloseSession(C.AddRunTime);

    const std::string Run = C.AddRunTime ? std::string(C.Run) + "(2026-05-24_90507)" : C.Run;
    EXPECT_EQ(LiveSession.RunName, Run);
    const std::string Closed = Before + CloseLine(C.Event, C.Code);
    const std::string Opened = IntersessionLine(C.Event, Run, C.Code);
    if (AlreadyIntersession) {
      EXPECT_EQ(ReadFile(Final), Closed + Opened);
      EXPECT_EQ(LogFiles(), std::vector<std::string>{C.Final});
    } else {
      EXPECT_EQ(ReadFile(Final), Closed);
      EXPECT_EQ(ReadFile(Intersession()), Opened);
      EXPECT_FALSE(fs::exists(LogDir + "start.log"));
    }
    EXPECT_EQ(Thread->CurrentLogName(), Intersession());
    EXPECT_TRUE(LogOpen());
    EXPECT_EQ(Upload.Calls, (std::vector<TFakeUpload::TCall>{{Final, "", true}}));
    EXPECT_FALSE(Upload.LockHeld);
  }
}

TEST_F(SessionCloseLogTest, RenamedLogKeepsWhatTheThreadLoggedThenTheCloseLine) {
  const std::vector<std::string> All =
      TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  std::vector<std::string> Lines;
  for (size_t I = 0; I < All.size() && Lines.size() < 400; ++I)
    if (All[I].find("$B,") == std::string::npos) Lines.push_back(All[I]);  // no run change here
  SetSession("ALMS Sebring", "Race", "R4");
  Connect(Lines);
  const std::string Logged = Thread->CurrentLogName();
  const std::string Before = ReadFile(Logged);
  for (const auto& L : Lines) ASSERT_NE(Before.find(L), std::string::npos);

  Main.Hooks.CloseSession(false);

  const std::string Final = LogDir + "ALMS Sebring(Lakeside)-Race_(R4)_2026-05-24.log";
  ASSERT_NE(Logged, Final);
  EXPECT_FALSE(fs::exists(Logged));
  EXPECT_EQ(ReadFile(Final), Before + CloseLine("ALMS Sebring", "R4"));
  EXPECT_EQ(Upload.Calls, (std::vector<TFakeUpload::TCall>{{Final, "", true}}));
}

TEST_F(SessionCloseLogTest, FinalNameTakenByAnotherLogReplacesNothing) {
  Connect({"$F,1\r\n"});
  SetSession("Spring Cup", "Race", "R1");
  const std::string Final = LogDir + "Spring Cup(Lakeside)-Race_(R1)_2026-05-24.log";
  UseLog("start.log", "$F,2\r\n");
  {
    std::ofstream Other(Final, std::ios::binary);
    Other << "$F,1\r\n";
  }
  Main.Hooks.CloseSession(false);
  // Both logs survive whole: the other log under its name, this session's
  // under the name it had.
  EXPECT_EQ(ReadFile(Final), "$F,1\r\n");
  EXPECT_EQ(ReadFile(LogDir + "start.log"), "$F,2\r\n" + CloseLine("Spring Cup", "R1"));
  EXPECT_EQ(Thread->CurrentLogName(), Intersession());
}

TEST_F(SessionCloseLogTest, UnconnectedFeedOnlyClosesTheLog) {
  struct Case {
    const char* Name;
    bool Stopped;  // connected once, then the thread was stopped; else held from creation
  } Cases[] = {{"held, never connected", false}, {"stopped after connecting", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Upload.Calls.clear();
    if (C.Stopped) {
      Connect({"$F,1\r\n"});
      Thread->Stop();
    } else {
      MakeThread(1);
    }
    ASSERT_FALSE(Thread->SocketConnected());
    SetSession("Spring Cup", "Race", "R1");
    UseLog("start.log", "$F,2\r\n");

    Main.Hooks.CloseSession(true);

    EXPECT_EQ(ReadFile(LogDir + "start.log"), "$F,2\r\n" + CloseLine("Spring Cup", "R1"));
    EXPECT_FALSE(LogOpen());
    EXPECT_EQ(Thread->CurrentLogName(), LogDir + "start.log");
    EXPECT_EQ(LogFiles(), std::vector<std::string>{"start.log"});
    EXPECT_TRUE(Upload.Calls.empty());
    Main.InputThread = nullptr;
    Thread.reset();
    Server.reset();
  }
}

TEST_F(SessionCloseLogTest, FailingCsvOrUploadIsLoggedAndTheCloseFinishes) {
  Connect({"$F,1\r\n"});
  struct Case {
    const char* Name;
    bool CsvThrows, UploadThrows;
  } Cases[] = {{"csv fails", true, false}, {"upload fails", false, true}, {"both fail", true, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Debug.clear();
    Upload.Calls.clear();
    Upload.Throws = C.UploadThrows;
    bool CsvRan = false;
    State.AutoSaveCSV = true;
    State.SaveDialogFileName = Folder.string() + "/Lakeside_Spring Cup_Race_2026-05-24.csv";
    State.SaveCSV = [&] {
      CsvRan = true;
      if (C.CsvThrows) throw std::runtime_error("disk full");
    };
    SetSession("Spring Cup", "Race", "R1");
    UseLog("start.log", "$F,1\r\n");

    EXPECT_NO_THROW(Main.Hooks.CloseSession(false));

    EXPECT_TRUE(CsvRan);
    EXPECT_EQ(Logged("*** Error in SaveCSV"), C.CsvThrows);
    EXPECT_EQ(Logged("*** Error in UploadLogPackage"), C.UploadThrows);
    const std::string Final = LogDir + "Spring Cup(Lakeside)-Race_(R1)_2026-05-24.log";
    EXPECT_EQ(Upload.Calls,
              (std::vector<TFakeUpload::TCall>{{Final, "Lakeside_Spring Cup_Race_2026-05-24.csv", true}}));
    // The close went through: final name, intersession log open.
    EXPECT_TRUE(fs::exists(Final));
    EXPECT_EQ(Thread->CurrentLogName(), Intersession());
    EXPECT_TRUE(LogOpen());
  }
}

// The close handed over by the input thread's run change: the thread waits
// for it on the main thread, so the close must not wait for the thread; a
// failed upload must not stop the reset and set-up of the new run.
TEST_F(SessionCloseLogTest, RunChangeCloseWithFailingUploadStillStartsTheNewRun) {
  SetSession("Spring Cup", "Practice", "R1");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackStatus = "K";
  }
  Upload.Throws = true;
  const std::vector<std::string> Script = {
      "$B,5,\"Practice 1\"\r\n", "$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"Finish\"\r\n",
      "$B,6,\"Qualifying 2\"\r\n", "$F,9999,\"00:00:00\",\"07:59:37\",\"00:59:59\",\"Green \"\r\n"};
  Connect(Script);
  Thread->Stop();

  const std::string Final = LogDir + "Spring Cup(Lakeside)-Practice_(R1)_2026-05-24.log";
  EXPECT_EQ(Upload.Calls, (std::vector<TFakeUpload::TCall>{{Final, "", true}}));
  EXPECT_TRUE(Logged("*** Error in UploadLogPackage"));
  EXPECT_FALSE(Logged("*** Error in CloseSession"));
  const std::string Closed = ReadFile(Final);
  EXPECT_NE(Closed.find(Script[1]), std::string::npos);
  EXPECT_NE(Closed.find(CloseLine("Spring Cup", "R1")), std::string::npos);
  EXPECT_EQ(Closed.find(Script[2]), std::string::npos);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.RunName, "Qualifying");
    EXPECT_EQ(LiveSession.SessionCode, "RMON");
  }
  // The new run's log holds the new run's lines.
  const std::string NewLog = Thread->CurrentLogName();
  EXPECT_NE(NewLog.find("Qualifying 2(Lakeside)-Qualifying_(RMON)_"), std::string::npos) << NewLog;
  const std::string New = ReadFile(NewLog);
  EXPECT_NE(New.find(Script[2] + Script[3]), std::string::npos);
}

}  // namespace
