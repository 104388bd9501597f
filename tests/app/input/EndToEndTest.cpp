// The main road end to end: the loopback server plays a recorded session,
// the input thread logs and buffers it, the feed pump decodes it into the
// live model and the session database.
#include "app/input/DecoderAdapter.h"
#include "app/input/InputThread.h"
#include "app/input/LiveSession.h"
#include "app/input/MainCore.h"
#include "FeedServer.h"
#include "QtTestApp.h"
#include "common/DataFolder.h"
#include "feeds/record/RMON.h"
#include "model/Orders.h"
#include "model/VAKDB.h"
#include "store/SessionDatabase.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps carriage returns and high bytes as stored, which the byte-for-byte comparisons
// need. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// Puts the global model back to its start state under one hold of the feed lock. It runs before
// and after the test and also between its two decodes. PositionOrder keeps one element because
// places count from 1 and slot 0 is not a car.
void ResetModel() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FeedBuffer.clear();
  FreeCompetitorObjects();
  LiveSession = TSessionInfo();
  ResetSessionInfo();
  TrackData = TTrackData();
  FlagPeriods.clear();
  FeedMessage.clear();
  PositionOrder.assign(1, TScoreboard());
  WriteToDatabase = 1;
  LapsChanged = BestLapsChanged = SplitsChanged = ClassesChanged = 0;
}

// The standings as the overall order gives them: car numbers by position.
std::vector<std::string> Standings() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  BuildOverallScoreboard();
  std::vector<std::string> Numbers;
  for (size_t P = 1; P < PositionOrder.size(); ++P) {
    const int32_t I = PositionOrder[P].CompetitorIndex;
    // An index that points at no car becomes "?", so a broken order shows up as a mismatch in the
    // comparison and not as a read outside the vector.
    Numbers.push_back(I >= 0 && static_cast<size_t>(I) < LiveCompetitors.size()
                          ? LiveCompetitors[static_cast<size_t>(I)].Number
                          : "?");
  }
  return Numbers;
}

// Refreshes the table before counting, under the lock that also guards the feed buffer and the
// model.
int Rows(DbTable *T) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  T->Refresh();
  return T->RecordCount();
}

class EndToEndTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApp();
    ResetModel();
    DataFolder = Dir.path().toStdString() + "/";
    DatabasesFolder = Dir.path().toStdString() + "/";
    SettingsBase = Dir.path().toStdString() + "/Korvane";
  }
  void TearDown() override {
    CloseSessionDatabase();
    ResetModel();
  }
  QTemporaryDir Dir;
};

// Decodes the same recording twice: first straight from memory for reference standings, then
// through socket, input thread, buffer and pump timer. Equal standings at the end mean that the
// long way, with a dropped connection in the middle, changed nothing in the result.
TEST_F(EndToEndTest, SebringThroughSocketPumpAndDatabase) {
  const std::string File = std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt";
  const std::string Bytes = ReadFile(File);
  const auto Lines = TFeedServer::ReadFeedLines(File);

  // What the decoder makes of the file read in one piece.
  std::vector<std::string> Expected;
  {
    TRMON Direct;
    Direct.CreateFilters(std::string());
    std::string B = Bytes;
    int32_t Code = 0;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Four or fewer pending bytes count as nothing left to decode, the same limit that Drained
    // uses below. Code -1 also ends the loop.
    while (Direct.PendingLength(B) > 4 && Code != -1) {
      Code = Direct.ProcessInput(B);
      FeedMessage.clear();
    }
  }
  Expected = Standings();
  // Guards against two empty standings comparing equal later on.
  ASSERT_GT(Expected.size(), 10u);
  // Without this reset the cars of the direct decode would still be in the model, and the final
  // comparison could pass with nothing received over the socket.
  ResetModel();

  OpenSessionDatabase("Korvane.abs", true);
  ASSERT_NE(SessionDatabase, nullptr);
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  TLiveSessionModel Model;
  // The model keeps pointers into Rmon, so Rmon is declared before it and outlives it.
  Model.ParserRunNrField = &Rmon.RunNr;
  Model.ParserDelimiterField = &Rmon.delimiter;
  int Closes = 0;
  Model.OnCloseSession = [&](bool) { ++Closes; };

  TFeedServer Server;
  // The first half of the lines goes out before the drop and the rest after it, which is why two
  // connections are expected below.
  Server.AddLines(Lines, 0, Lines.size() / 2);
  Server.AddDrop();
  Server.AddLines(Lines, Lines.size() / 2);
  Server.SetPace(200, 1);
  Server.Start();
  TInputSettings Settings;
  Settings.PrimaryAddr = "127.0.0.1";
  Settings.PrimaryPort = std::to_string(Server.Port());
  Settings.LogFolder = Dir.path().toStdString() + "/Logfiles/";
  Settings.DataFolder = DataFolder;
  Settings.PassMs = 40;
  QDir().mkpath(QString::fromStdString(Settings.LogFolder));
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Main.InputThread = &Thread;
  Main.tmrProcessInput.SetEnabled(true);
  Thread.Resume();
  auto Drained = [&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return Decoder.PendingLength(FeedBuffer) <= 4;
  };
  // All three conditions are needed: the server may be done while lines are still on their way to
  // the thread, and the thread may have them all while the buffer still waits for the pump.
  ASSERT_TRUE(PumpUntil([&] { return Server.Finished() && Thread.LinesReceived() == Lines.size() && Drained(); },
                        120000));
  PumpFor(300); // a last tick
  // The timer goes off first, then the thread stops, then the pointer is cleared. Thread is
  // declared after Main and so is destroyed before it; Main must not keep its address.
  Main.tmrProcessInput.SetEnabled(false);
  Thread.Stop();
  Main.InputThread = nullptr;

  EXPECT_EQ(Server.Connections(), 2);
  EXPECT_EQ(Server.SentBytes(), Bytes);
  // Every line once, in order, across the session's logs.
  std::string Feed;
  // QDir lists by name unless told otherwise, so the joined text matches the feed only if the
  // names also sort in the order the logs were filled.
  for (const QString &F : QDir(QString::fromStdString(Settings.LogFolder)).entryList({"*.log"}, QDir::Files)) {
    const std::string Log = ReadFile(Settings.LogFolder + F.toStdString());
    size_t Start = 0;
    while (Start < Log.size()) {
      size_t End = Log.find('\n', Start);
      // A last line without a line end is taken up to the final byte; Start then equals the size
      // and the loop ends.
      if (End == std::string::npos) End = Log.size() - 1;
      const std::string Line = Log.substr(Start, End + 1 - Start);
      Start = End + 1;
      // Status records and "*** " comments are the thread's own additions, so they are left out
      // before the comparison with the recording.
      if (Line.rfind("$V\xA6", 0) != 0 && Line.rfind("*** ", 0) != 0) Feed += Line;
    }
  }
  EXPECT_TRUE(Feed == Bytes) << Feed.size() << " of " << Bytes.size() << " bytes logged";

  EXPECT_EQ(Standings(), Expected);
  // A connection lost in mid-session must not be taken for the end of the session.
  EXPECT_EQ(Closes, 0);
  // The session's rows went into the start-up database, drain by drain.
  size_t Cars = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Cars = LiveCompetitors.size();
  }
  ASSERT_GT(Cars, 10u);
  EXPECT_GE(Rows(CompetitorsTable), static_cast<int>(Cars));
  EXPECT_EQ(Rows(SessionInfoTable), 1);
  EXPECT_GT(Rows(FlagTimesTable), 0);
  EXPECT_EQ(SessionDatabase->TransactionDepth(), 0);
  EXPECT_GE(Main.DrainCount(), 1u);
}

} // namespace
