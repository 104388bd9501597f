// The replay commands driven by scripted prompts over a small scripted
// decoder: each log line "$F|Lap=3|Elapsed=90|Status=G|TOD=3600000" sets the
// named session fields; a "$F" line gives result 0, any other line 1.

#include "QtTestApp.h"
#include "engine/input/InputThread.h"
#include "engine/input/MainCore.h"
#include "engine/input/Replay.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Stands in for a real feed decoder so that a test log can set session fields directly. Calls
// counts the lines decoded, and Jumping keeps, for each of them, whether JumpingFlag was on at
// that moment, which shows how a jump feeds its lines.
class TFieldDecoder : public IFeedDecoder {
 public:
  int Calls = 0;
  std::vector<bool> Jumping;
  // Takes one line off the front of the buffer per call. Without a line end it returns -1 and
  // leaves the buffer as it is, so an unfinished line can be completed later.
  int32_t ProcessInput(std::string& Buffer) override {
    const size_t End = Buffer.find('\n');
    if (End == std::string::npos) return -1;
    ++Calls;
    Jumping.push_back(JumpingFlag != 0);
    std::string Record = Buffer.substr(0, End);
    Buffer.erase(0, End + 1);
    // The search was for '\n' alone, so the '\r' of a CRLF line is still there and would end up in
    // the last value, for example "G\r" as a track status.
    if (!Record.empty() && Record.back() == '\r') Record.pop_back();
    std::stringstream In(Record);
    std::string Part;
    std::getline(In, Part, '|');
    const bool Flag = Part == "$F";
    while (std::getline(In, Part, '|')) {
      const size_t Eq = Part.find('=');
      const std::string K = Part.substr(0, Eq), V = Part.substr(Eq + 1);
      // Number fields must hold numbers in the test logs: std::stoi, std::stod and std::stoll
      // throw on other text. Fields with another name are passed over.
      if (K == "Lap") LiveSession.LeaderLap = std::stoi(V);
      if (K == "Elapsed") LiveSession.ElapsedSeconds = std::stod(V);
      if (K == "Status") LiveSession.TrackStatus = V;
      if (K == "TOD") LiveSession.FeedTimeOfDay = std::stoll(V);
    }
    return Flag ? 0 : 1;
  }
  size_t PendingLength(const std::string& Buffer) const override { return Buffer.size(); }
  void ReleaseBuffer(std::string&) override {}
  std::string StatsMessage() const override { return {}; }
  bool TrackDefinitionFilter() const override { return false; }
  void SetTrackDefinitionFilter(bool) override {}
};

// Drives a TReplay through its menu commands, with both clocks, the prompts and the relay
// replaced. Time moves only when a test changes SteadyNow or ClockNow, so waits and durations come
// out as exact numbers, while the replay's steps still run on the real event loop.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(Dir.isValid());
    Reset();
    // The sink is global and captures this fixture, so TearDown has to take it away again.
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    Main.Prompts = &Prompts;
    Replay.SteadyMs = [this] { return SteadyNow; };
    Replay.Clock = [this] { return ClockNow; };
    Replay.Hooks.RelayLine = [this](const std::string& L) { Relayed.push_back(L); };
  }
  void TearDown() override {
    // Closing comes first, while the sink, the clocks and the relay list that the replay calls
    // into still exist.
    Replay.ClosePlaybackFile();
    SetDebugLogSink({});
    Reset();
    // WriteToDatabase is global and one test turns it off, so it is put back for the tests that
    // follow.
    WriteToDatabase = 1;
  }
  static void Reset() {
    // The live model and FeedBuffer are cleared under one lock, so no other holder of it sees one
    // emptied and the other not.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    FeedBuffer.clear();
    // With a factor of 1 a TOD field is in milliseconds, so "TOD=3600000" is 1:00:00.
    LiveSession.TimeFactor = 1;
  }
  std::string Path(const std::string& Name) const { return Dir.path().toStdString() + "/" + Name; }
  std::string WriteLog(const std::string& Name, const std::vector<std::string>& Lines) const {
    // Binary mode keeps the CRLF written below as it is on every platform.
    std::ofstream Out(Path(Name), std::ios::binary);
    for (const auto& L : Lines) Out << L << "\r\n";
    return Path(Name);
  }
  void Open(const std::vector<std::string>& Lines) {
    Prompts.Expect(TPromptAnswer::OpenFile(WriteLog("session.log", Lines)));
    Replay.LoadFile();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(Replay.FileOpen());
  }
  void Speed(const std::string& Text) {
    Prompts.Expect(TPromptAnswer::Input(Text));
    Replay.setPlaybackSpeed();
  }
  // Runs the event loop once: the step timers that are due fire.
  static void Turn() { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
  // Ends on a pause as well as at the end of the file. A test that needs to know which one it was
  // checks FileOpen() afterwards.
  bool PlayToEnd(int TimeoutMs = 5000) {
    return PumpUntil([&] { return !Replay.FileOpen() || !Replay.Playing(); }, TimeoutMs);
  }

  QTemporaryDir Dir;
  TFieldDecoder Decoder;
  TfrmMain Main{&Decoder};
  TMenuItemStates Items{ReplayMenuRows()};
  // Replay is built on Main and Items and so comes after them. The members below it are destroyed
  // before it, which is why TearDown closes the file rather than leaving that to the destructor.
  TReplay Replay{Main, Items};
  TScriptedPrompts Prompts;
  std::vector<std::string> Debug, Relayed;
  int64_t SteadyNow = 0;
  // A TDateTime counts days, so .5 is noon and one second is 1.0 / 86400.
  TDateTime ClockNow = 46000.5;
};

// Zero and negative answers fall back to 1, while text that is no number keeps the speed in force,
// here 2.5.
TEST_F(ReplayTest, SpeedPrompt) {
  Speed("0");
  EXPECT_EQ(Replay.ReplaySpeed(), 1);
  EXPECT_EQ(Items.Caption("mnuPlaybackSpeed"), "Speed [1x]");
  Speed("2.5");
  EXPECT_EQ(Items.Caption("mnuPlaybackSpeed"), "Speed [2.5x]");
  // This is the text the box offered when "2.5" was typed: the speed set by the answer before it.
  EXPECT_EQ(Prompts.Asked().back().Shown, "1");
  Speed("abc");
  EXPECT_EQ(Replay.ReplaySpeed(), 2.5);
  EXPECT_EQ(Items.Caption("mnuPlaybackSpeed"), "Speed [2.5x]");
  Speed("-3");
  EXPECT_EQ(Replay.ReplaySpeed(), 1);
  const TAsked& A = Prompts.Asked().back();
  EXPECT_EQ(A.Caption, "Playback Speed");
  EXPECT_EQ(
      A.Text,
      "Rate to playback replay files:\r\n>20, fast as possible\r\n>39, update 1/second\r\n>49 update 1/5 seconds.");
}

TEST_F(ReplayTest, OpenEnablesCommandsAndCaption) {
  EXPECT_FALSE(Items.Enabled("mnuPlay"));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.Venue = "Sebring";
    LiveSession.RunName = "Race";
    LiveSession.SessionCode = "R1";
  }
  Open({"$F"});
  for (const char* N : {"mnuPlay", "mnuCloseFile", "mnuPlayUntil", "mnuJumpTo", "mnuDisableDB"})
    EXPECT_TRUE(Items.Enabled(N)) << N;
  EXPECT_EQ(Main.Caption(), "[Replay] " + Main.AppTitle + " - Korvane Sebring Race (R1)");
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  // Set as soon as a file is open, although replay() has not been called and nothing has been
  // read.
  EXPECT_TRUE(Main.ReplayPlaying);
  Replay.ClosePlaybackFile();
  EXPECT_EQ(Main.Caption(), Main.AppTitle + " - Korvane Sebring Race (R1)");
  EXPECT_FALSE(Items.Enabled("mnuJumpTo"));
}

TEST_F(ReplayTest, UnopenableFileSaysSo) {
  Prompts.Expect(TPromptAnswer::OpenFile(Path("missing.log")));
  Replay.LoadFile();
  EXPECT_FALSE(Replay.FileOpen());
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Unable to open file:" + Path("missing.log")});
  EXPECT_FALSE(Items.Enabled("mnuPlay"));
}

// At speed 1 a "$F" line 200 ms after the mark waits 80 ticks of 10 ms.
TEST_F(ReplayTest, FlagLineWaitsAtSpeedOne) {
  // replay() only starts the run; the first line is read when the event loop turns. SteadyNow
  // moves to 200 in between, so the wait at speed 1 is 1000 - 200 = 800 ms.
  Open({"$F|Elapsed=1", "$F|Elapsed=2"});
  Replay.replay();
  EXPECT_EQ(Items.Caption("mnuPlay"), "&Pause");
  SteadyNow = 200;
  Turn();
  EXPECT_EQ(Replay.LinesRead(), 1u);
  EXPECT_EQ(Replay.PendingWaitMs(), 800);
  // The wait passes on the event loop; the second line follows.
  SteadyNow = 1000;
  ASSERT_TRUE(PumpUntil([&] { return Replay.LinesRead() == 2u; }, 60000));
  EXPECT_EQ(Relayed, (std::vector<std::string>{"$F|Elapsed=1\r\n", "$F|Elapsed=2\r\n"}));
}

TEST_F(ReplayTest, EndOfFile) {
  Open({"$F|Elapsed=1", "$X", "$F|Elapsed=2"});
  // The click changes the menu item's check mark and the call below runs its handler, so both are
  // needed to switch the database off.
  Items.Click("mnuDisableDB");
  Replay.mnuDisableDBClick();
  EXPECT_EQ(WriteToDatabase, 0);
  Speed("99");
  Replay.replay();
  EXPECT_EQ(WriteToDatabase, 0);
  // Moved after replay() has noted its start, so the run lasts 65 s and the message reads 1:05.
  ClockNow += 65.0 / 86400;
  ASSERT_TRUE(PlayToEnd());
  EXPECT_FALSE(Replay.FileOpen());
  EXPECT_EQ(Decoder.Calls, 3);
  // Writing comes back on at the end of the file even though the menu item stays checked.
  EXPECT_EQ(WriteToDatabase, 1);
  EXPECT_TRUE(Items.Checked("mnuDisableDB"));
  for (const char* N : {"mnuPlay", "mnuCloseFile", "mnuPlayUntil", "mnuJumpTo", "mnuDisableDB"})
    EXPECT_FALSE(Items.Enabled(N)) << N;
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  EXPECT_EQ(Items.Caption("mnuReplay"), "Replay");
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Replay took: 1:05"});
  EXPECT_EQ(Replay.ReplayStart(), 0);
}

// A line longer than any record (a crashed log's zero-filled tail) is
// dropped up to its line end with one diagnostic line: it is neither decoded
// nor relayed, and the lines after it play on.
TEST_F(ReplayTest, OverlongLinesAreDroppedUpToTheirLineEnd) {
  // More than three times the limit, so the line cannot be dropped in a single piece of that size
  // and the dropping has to carry on until the line end.
  const std::string Zeros(3 * TInputThread::kMaxUnfinishedLine + 17, '\0');
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Relayed;
    int Drops;
  } Cases[] = {
      {"in the middle", "$F|Elapsed=1\r\n" + Zeros + "\r\n$F|Elapsed=2\r\n",
       {"$F|Elapsed=1\r\n", "$F|Elapsed=2\r\n"},
       1},
      {"the tail without a line end", "$F|Elapsed=1\r\n" + Zeros, {"$F|Elapsed=1\r\n"}, 1},
      {"just the longest kept", "$F|Elapsed=1\r\n" + std::string(TInputThread::kMaxUnfinishedLine, 'x') + "\n",
       {"$F|Elapsed=1\r\n", std::string(TInputThread::kMaxUnfinishedLine, 'x') + "\r\n"},
       0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // All cases share one fixture, so what the last one recorded is cleared first.
    Debug.clear();
    Relayed.clear();
    Decoder.Calls = 0;
    {
      std::ofstream Out(Path("long.log"), std::ios::binary);
      Out << C.Bytes;
    }
    Prompts.Expect(TPromptAnswer::OpenFile(Path("long.log")));
    Replay.LoadFile();
    ASSERT_TRUE(Replay.FileOpen());
    Speed("99");
    Replay.replay();
    ASSERT_TRUE(PlayToEnd());
    // The third case shows two rules: a line of exactly the limit is still kept, and a line that
    // ended in "\n" alone is relayed with "\r\n".
    EXPECT_EQ(Relayed, C.Relayed);
    EXPECT_EQ(Decoder.Calls, static_cast<int>(C.Relayed.size()));
    int Dropped = 0;
    for (const std::string& L : Debug)
      if (L.find("bytes dropped: longer than any record") != std::string::npos) ++Dropped;
    // One dropped line gives one message however long it is, and the line at the limit gives none.
    EXPECT_EQ(Dropped, C.Drops);
  }
}

TEST_F(ReplayTest, PlayUntilFlagPausesOnce) {
  Open({"$F|Status=Y", "$F|Status=GREEN", "$F|Status=G"});
  // At 25 the stops are tested after every line and no line waits. SteadyNow stands still here, so
  // at a speed such as 99, which tests only after a span of time, the stop would be missed.
  Speed("25");
  Prompts.Expect(TPromptAnswer::Input("G"));
  Replay.SetReplayStopPoint();
  EXPECT_EQ(Replay.Stops.StopFlag, "G");
  Replay.replay();
  ASSERT_TRUE(PlayToEnd());
  EXPECT_TRUE(Replay.FileOpen());
  // "GREEN" on the second line meets the stop "G" by its first letter. The third line would match
  // too but has not been read.
  EXPECT_EQ(Replay.LinesRead(), 2u);
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Replay paused at Flag=G. 0:00:00.000."});
  // The default text of the box is the stop set, none now.
  Prompts.Expect(TPromptAnswer::Input("TOD=1:00:00"));
  Replay.SetReplayStopPoint();
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox).back().Shown, "");
  EXPECT_EQ(Replay.Stops.StopTOD, 3600);
}

TEST_F(ReplayTest, TwoStopsAfterOneLinePauseOnce) {
  Open({"$F|Lap=2|Elapsed=60", "$F|Lap=3|Elapsed=95", "$F|Lap=4|Elapsed=120"});
  Speed("25");
  // A lap and an elapsed time are different kinds, so the second answer adds to the first instead
  // of replacing it. The second line, with lap 3 and 95 s, meets both; 95 is past 1:30 (90 s),
  // which is enough.
  Prompts.Expect({TPromptAnswer::Input("3"), TPromptAnswer::Input("1:30")});
  Replay.SetReplayStopPoint();
  Replay.SetReplayStopPoint();
  Replay.replay();
  ASSERT_TRUE(PlayToEnd());
  EXPECT_EQ(Replay.LinesRead(), 2u);
  EXPECT_EQ(Prompts.Messages(),
            (std::vector<std::string>{"Replay paused on Lap 3. 0:00:00.000.", "Replay paused at 1:30. 0:00:00.000."}));
  // Play goes on from the next line to the end.
  Replay.replay();
  ASSERT_TRUE(PlayToEnd());
  // Elapsed=120 is past 1:30 as well, but a stop is cleared when it fires, so the second run goes
  // through to the end.
  EXPECT_EQ(Decoder.Calls, 3);
}

TEST_F(ReplayTest, CloseFileWhilePlayingStopsBeforeTheNextLine) {
  Open({"$F|Elapsed=1", "$F|Elapsed=2", "$F|Elapsed=3"});
  Speed("25");  // window messages after every line
  // The click comes while the first line is handled.
  Replay.Hooks.RelayLine = [this](const std::string&) { Replay.ClosePlaybackFile(); };
  Replay.replay();
  // The loop keeps turning for a while so that a step still waiting after the close would show up
  // as a second line read.
  PumpFor(50);
  EXPECT_EQ(Replay.LinesRead(), 1u);
  EXPECT_EQ(Decoder.Calls, 1);
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  EXPECT_EQ(WriteToDatabase, 1);
}

TEST_F(ReplayTest, JumpToNeverReachedReadsToTheEnd) {
  Open({"$F|TOD=1000", "$A", "$F|TOD=2000"});
  // 23:00:00 is 82800000 in feed units, far above the 1000 and 2000 in the log, so the jump runs
  // out of lines.
  Prompts.Expect(TPromptAnswer::Input("TOD=23:00:00"));
  Replay.JumpTo();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Jump to Point");
  EXPECT_TRUE(Main.ProcessingInput()) << "the pump is paused";
  // Set after the jump began at 0, which gives the 0:00:01.500 in the message.
  SteadyNow = 1500;
  ASSERT_TRUE(PumpUntil([&] { return !Replay.Jumping(); }, 60000));
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Jump To Point not found. 0:00:01.500."});
  // Lines passed over by a jump are decoded, to bring the session up to date, but they are not
  // relayed.
  EXPECT_TRUE(Relayed.empty());
  EXPECT_EQ(Decoder.Jumping, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(JumpingFlag, 0);
  // The hold on the input pump must end with the jump even when the point was not found, or live
  // input would stay stopped.
  EXPECT_FALSE(Main.ProcessingInput());
}

TEST_F(ReplayTest, JumpToFlagStopsThereAndPlayContinues) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackStatus = "G";  // reset to "U" by the jump
  }
  Open({"$F|Status=Y", "$X|Status=G", "$F", "$F|Status=G", "$F|Elapsed=7"});
  // No lines are read for the empty answer, so the jump to "G" below still starts at the first
  // line.
  Prompts.Expect(TPromptAnswer::Input(""));
  Replay.JumpTo();
  EXPECT_FALSE(Replay.Jumping()) << "an empty answer does nothing";
  Prompts.Expect(TPromptAnswer::Input("G"));
  Replay.JumpTo();
  ASSERT_TRUE(PumpUntil([&] { return !Replay.Jumping(); }, 60000));
  // Line 2 set the flag, but only a result 0 is tested: line 3 stops.
  EXPECT_EQ(Replay.LinesRead(), 3u);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Replay paused at Flag=G. 0:00:00.000."});
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  Speed("99");
  Replay.replay();
  ASSERT_TRUE(PlayToEnd());
  // Relaying begins with the fourth line, the one after the stop; the three lines read by the jump
  // are missing here.
  EXPECT_EQ(Relayed, (std::vector<std::string>{"$F|Status=G\r\n", "$F|Elapsed=7\r\n"}));
}

// A fast replay stops the map's timer for its run; a Jump To pauses the
// run, so the timer runs again at once (not only once Play ends).
TEST_F(ReplayTest, JumpToDuringAFastReplayRestartsTheMapTimer) {
  std::vector<std::string> Map;
  Replay.Hooks.StopMapTimer = [&] { Map.push_back("stop"); };
  Replay.Hooks.StartMapTimer = [&] { Map.push_back("start"); };
  Replay.Hooks.SetMapReplaySpeed = [&](double S) { Map.push_back("speed " + std::to_string(int(S))); };
  Open({"$F|Elapsed=1", "$F|Elapsed=2", "$F|Elapsed=3", "$F|Status=Y", "$F|Elapsed=5"});
  Speed("99");
  // Only what replay() and later calls report is compared, so anything sent while opening the file
  // and setting the speed is dropped.
  Map.clear();
  Replay.replay();
  ASSERT_TRUE(Replay.Playing());
  EXPECT_EQ(Map, (std::vector<std::string>{"speed 99", "stop"}));
  Prompts.Expect(TPromptAnswer::Input("Y"));
  Replay.JumpTo();
  EXPECT_FALSE(Replay.Playing());
  // Checked before the event loop has turned: the timer is started inside JumpTo itself, not by a
  // later step.
  EXPECT_EQ(Map, (std::vector<std::string>{"speed 99", "stop", "speed 1", "start", "speed 1"}));
  ASSERT_TRUE(PumpUntil([&] { return !Replay.Jumping(); }, 3000));
  EXPECT_EQ(Items.Caption("mnuPlay"), "Play");
  // Play goes on from the point, its own run again.
  Replay.replay();
  ASSERT_TRUE(PlayToEnd());
  EXPECT_EQ(Map.back(), "speed 1");
  // Each of the two runs stops the timer once. The starts that match them come from the jump,
  // which ended the first run, and from the end of the file.
  EXPECT_EQ(std::count(Map.begin(), Map.end(), "stop"), 2);
  EXPECT_EQ(std::count(Map.begin(), Map.end(), "start"), 2);
}

// Unpacking goes to a temporary folder apart from the one holding the archives, so a test can tell
// a file left beside an archive from one unpacked where it belongs.
class ReplayZipTest : public ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    ASSERT_TRUE(Unpacked.isValid());
    Replay.ExtractFolder = Unpacked.path().toStdString();
  }
  // Uses EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
  // value.
  std::string Zip(const std::string& Name, const std::vector<std::pair<std::string, std::string>>& Entries) {
    TZipWriter W;
    EXPECT_TRUE(W.Create(Path(Name)));
    for (const auto& [N, Bytes] : Entries) EXPECT_TRUE(W.AddData(N, Bytes)) << N;
    EXPECT_TRUE(W.Close());
    return Path(Name);
  }
  // The names in the archives' folder, archives left out.
  std::vector<std::string> BesideTheArchives() const {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator(Dir.path().toStdString()))
      if (E.path().extension() != ".zip") Names.push_back(E.path().filename().string());
    return Names;
  }
  // Counts the folders directly under ExtractFolder; 0 means that nothing unpacked is left behind.
  size_t UnpackFolders() const {
    size_t N = 0;
    for (const auto& E : std::filesystem::directory_iterator(Replay.ExtractFolder)) N += E.is_directory() ? 1 : 0;
    return N;
  }
  QTemporaryDir Unpacked;
};

// The chosen log is unpacked alone into a private folder of its own, which
// goes when the file is closed; the dialog comes back to the archive's
// folder.
TEST_F(ReplayZipTest, OpensTheLogEntry) {
  // A .log entry is preferred even when a .txt comes before it, a .txt is taken when there is no
  // log, and an archive with neither opens nothing.
  const struct {
    std::vector<std::pair<std::string, std::string>> Entries;
    const char* Opened;  // "" = none: the dialog comes again
  } Cases[] = {
      {{{"notes.txt", "$F|Elapsed=1\r\n"}, {"day/race.log", "$F|Elapsed=2\r\n"}}, "day/race.log"},
      {{{"readme.md", "x"}, {"only.txt", "$F|Elapsed=3\r\n"}}, "only.txt"},
      {{{"readme.md", "x"}}, ""},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Opened);
    // Forgets the prompts of the case before, so that the index and the count of open dialogs
    // below belong to this case.
    Prompts.Clear();
    const std::string Archive = Zip("logs" + std::to_string(N++) + ".zip", C.Entries);
    Prompts.Expect(TPromptAnswer::OpenFile(Archive));
    // An archive without a log brings the dialog back, which needs an answer of its own;
    // cancelling ends LoadFile.
    if (!*C.Opened) Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
    Replay.LoadFile();
    EXPECT_TRUE(Prompts.AllAnswered());
    EXPECT_TRUE(BesideTheArchives().empty());
    if (*C.Opened) {
      ASSERT_TRUE(Replay.FileOpen());
      const std::string Name = Replay.FileName();
      // Cuts the entry name and the slash before it off the full name: for "day/race.log" that is
      // 12 + 1 characters. What remains is the private folder, even when the entry lies in a
      // subfolder.
      const std::string Folder = Name.substr(0, Name.size() - std::strlen(C.Opened) - 1);
      EXPECT_EQ(Name.substr(Folder.size() + 1), C.Opened);
      EXPECT_EQ(std::filesystem::path(Folder).parent_path().string(), Replay.ExtractFolder);
      // owner_all means read, write and search for the owner and nothing for group or others.
      EXPECT_EQ(std::filesystem::status(Folder).permissions(), std::filesystem::perms::owner_all);
      EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Caption, "Open Replay File");
      EXPECT_EQ(Replay.ReplayFolder, Path(""));
      // Only the log was unpacked.
      size_t Files = 0;
      for (const auto& E : std::filesystem::recursive_directory_iterator(Folder)) Files += E.is_regular_file();
      EXPECT_EQ(Files, 1u);
      Replay.ClosePlaybackFile();
      EXPECT_FALSE(std::filesystem::exists(Folder));
    } else {
      EXPECT_FALSE(Replay.FileOpen());
      EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).size(), 2u);
    }
    // Holds for the archive without a log too: no empty folder may stay behind.
    EXPECT_EQ(UnpackFolders(), 0u);
  }
}

// Files of the archive named like the program's own never replace those
// beside the archive.
TEST_F(ReplayZipTest, NothingBesideTheArchiveIsReplaced) {
  {
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the archive is opened.
    std::ofstream(Path("Korvane.ini")) << "[Application]\r\nmine=1\r\n";
    std::ofstream(Path("logging.config")) << "[FTP]\r\nHost=mine\r\n";
  }
  const std::string Archive = Zip("theirs.zip", {{"Korvane.ini", "[Application]\r\ntheirs=1\r\n"},
                                                 {"logging.config", "[FTP]\r\nHost=theirs\r\n"},
                                                 {"race.log", "$F|Elapsed=4\r\n"}});
  Prompts.Expect(TPromptAnswer::OpenFile(Archive));
  Replay.LoadFile();
  ASSERT_TRUE(Replay.FileOpen());
  std::ifstream Ini(Path("Korvane.ini")), Config(Path("logging.config"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Ini), {}), "[Application]\r\nmine=1\r\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Config), {}), "[FTP]\r\nHost=mine\r\n");
  // Another file opened: the first one's folder goes.
  const std::string First = Replay.FileName();
  const std::string Plain = WriteLog("plain.log", {"$F|Elapsed=5"});
  Prompts.Expect(TPromptAnswer::OpenFile(Plain));
  // There is no ClosePlaybackFile() before this; opening another file has to remove the first
  // one's folder by itself.
  Replay.LoadFile();
  EXPECT_EQ(Replay.FileName(), Plain);
  EXPECT_FALSE(std::filesystem::exists(First));
  EXPECT_EQ(UnpackFolders(), 0u);
}

// Names that leave the folder are never written nor opened.
TEST_F(ReplayZipTest, HostileNamesAreRefused) {
  // Both refused entries end in .log and would be preferred to "good.txt" by name, so opening the
  // .txt shows that they were left out of the choice, not just skipped when writing.
  const std::string Archive =
      Zip("hostile.zip", {{"../escape.log", "$F|Elapsed=9\r\n"}, {"/tmp/abs.log", "x"}, {"good.txt", "$F\r\n"}});
  Prompts.Expect(TPromptAnswer::OpenFile(Archive));
  Replay.LoadFile();
  ASSERT_TRUE(Replay.FileOpen());
  EXPECT_EQ(std::filesystem::path(Replay.FileName()).filename(), "good.txt");
  // The two places "../escape.log" would land in, seen from the archive's folder and from the
  // unpack folder.
  EXPECT_FALSE(std::filesystem::exists(Dir.path().toStdString() + "/../escape.log"));
  EXPECT_FALSE(std::filesystem::exists(Replay.ExtractFolder + "/../escape.log"));
  EXPECT_TRUE(BesideTheArchives().empty());
}

}  // namespace
