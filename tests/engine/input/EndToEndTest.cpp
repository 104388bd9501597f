// The main road end to end: the loopback server plays a recorded session,
// the input thread logs and buffers it, the feed pump decodes it into the
// live model and the session database.
#include "FeedServer.h"
#include "FeedStandings.h"
#include "QtTestApp.h"
#include "TestSlowdown.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "engine/input/SessionChange.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Orders.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include "tests/support/FileText.h"

namespace {

void ResetModel() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ResetLiveModel();
  ResetSessionInfo();
  PositionOrder.assign(1, TScoreboard());
  BestLapOrder.assign(1, TScoreboard());
}

int Rows(DbTable* T) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  T->Refresh();
  return T->RecordCount();
}

// Rows of the session tables the timing records fill.
std::vector<int> TableRows() {
  return {Rows(SessionTable),     Rows(SessionLogTable), Rows(LineCrossingLogTable), Rows(SectionLogTable),
          Rows(CompetitorsTable), Rows(StintsTable),     Rows(FlagTimesTable),       Rows(SessionInfoTable)};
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
  // The input thread's settings for the loopback server: passes of 40 ms,
  // and no idle close within any run of these tests (on a busy machine a
  // limit of 10 s of passes let the thread reconnect in the middle of the
  // feed), so a connection ends only where the server's script ends it.
  TInputSettings FeedSettings(const TFeedServer& Server) const {
    TInputSettings Settings;
    Settings.PrimaryAddr = "127.0.0.1";
    Settings.PrimaryPort = std::to_string(Server.Port());
    Settings.LogFolder = Dir.path().toStdString() + "/Logfiles/";
    Settings.DataFolder = DataFolder;
    Settings.PassMs = 40;
    Settings.Idletimeout = std::numeric_limits<int32_t>::max() / 4;
    QDir().mkpath(QString::fromStdString(Settings.LogFolder));
    return Settings;
  }
  QTemporaryDir Dir;
};

TEST_F(EndToEndTest, SebringThroughSocketPumpAndDatabase) {
  const std::string File = std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt";
  const std::string Bytes = ReadFile(File);
  const auto Lines = TFeedServer::ReadFeedLines(File);

  // What decode-log makes of the file: the overall order and the rows of
  // the session tables, decoded into a session database of its own.
  std::vector<std::string> Expected, ExpectedOrder;
  std::vector<int> ExpectedRows;
  OpenSessionDatabase("decode-log.abs", true);
  ASSERT_NE(SessionDatabase, nullptr);
  {
    TRMON Direct;
    Direct.CreateFilters(std::string());
    const TLogDecodeResult R = DecodeLogText(Direct, Bytes);
    ASSERT_FALSE(R.DatabaseFailed) << R.Message;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ExpectedOrder = OverallOrderCsv();
  }
  Expected = Standings();
  ExpectedRows = TableRows();
  CloseSessionDatabase();
  ASSERT_GT(Expected.size(), 10u);
  ResetModel();

  OpenSessionDatabase("Korvane.abs", true);
  ASSERT_NE(SessionDatabase, nullptr);
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  TLiveSessionModel Model;
  Model.ParserRunNrField = &Rmon.RunNr;
  Model.ParserDelimiterField = &Rmon.delimiter;
  int Closes = 0;
  Model.OnCloseSession = [&](bool) { ++Closes; };

  TFeedServer Server;
  Server.AddLines(Lines, 0, Lines.size() / 2);
  Server.AddDrop();
  Server.AddLines(Lines, Lines.size() / 2);
  Server.SetPace(200, 1);
  Server.Start();
  const TInputSettings Settings = FeedSettings(Server);
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Main.InputThread = &Thread;
  Main.tmrProcessInput.SetEnabled(true);
  Thread.Resume();
  auto Drained = [&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return Decoder.PendingLength(FeedBuffer) <= 4;
  };
  ASSERT_TRUE(
      PumpUntil([&] { return Server.Finished() && Thread.LinesReceived() == Lines.size() && Drained(); }, 120000));
  // A last tick of the pump: two more handed over, so the first has run.
  {
    const uint64_t Ticks = Main.tmrProcessInput.TicksHandedOver();
    ASSERT_TRUE(PumpUntil([&] { return Main.tmrProcessInput.TicksHandedOver() >= Ticks + 2; }, 60000));
  }
  Main.tmrProcessInput.SetEnabled(false);
  Thread.Stop();
  Main.InputThread = nullptr;

  EXPECT_EQ(Server.Connections(), 2);
  EXPECT_EQ(Server.SentBytes(), Bytes);
  // Every line once, in order, across the session's logs.
  std::string Feed;
  int Connected = 0, Closed = 0;
  for (const QString& F : QDir(QString::fromStdString(Settings.LogFolder)).entryList({"*.log"}, QDir::Files)) {
    const std::string Log = ReadFile(Settings.LogFolder + F.toStdString());
    size_t Start = 0;
    while (Start < Log.size()) {
      size_t End = Log.find('\n', Start);
      if (End == std::string::npos) End = Log.size() - 1;
      const std::string Line = Log.substr(Start, End + 1 - Start);
      Start = End + 1;
      if (Line.rfind("$V\xA6", 0) == 0) {
        Connected += Line.find(
                         "\xA6"
                         "Connected (") != std::string::npos;
        Closed += Line.find(
                      "\xA6"
                      "Closed (") != std::string::npos;
      } else if (Line.rfind("*** ", 0) != 0) {
        Feed += Line;
      }
    }
  }
  EXPECT_TRUE(Feed == Bytes) << Feed.size() << " of " << Bytes.size() << " bytes logged";
  // The drop and the reconnect show in the log as status records.
  EXPECT_EQ(Connected, 2);
  EXPECT_GE(Closed, 1);

  {
    // Before the scoreboard is built: building it renumbers the ranks.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(OverallOrderCsv(), ExpectedOrder);
  }
  EXPECT_EQ(Standings(), Expected);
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
  EXPECT_GT(Rows(SessionTable), 0);
  EXPECT_GT(Rows(SessionLogTable), 0);
  EXPECT_GT(Rows(LineCrossingLogTable), 0);
  // The same rows as decode-log wrote in one pass: the drains, the drop and
  // the reconnect neither lose nor double a row.
  EXPECT_EQ(TableRows(), ExpectedRows);
  EXPECT_EQ(SessionDatabase->TransactionDepth(), 0);
  EXPECT_GE(Main.DrainCount(), 1u);
}

// A run change arriving over the socket: the checkered session is closed,
// the model cleared, and the new run's track definition opens the new run's
// own database file, named after venue, event, run and date; the old file
// keeps its rows.
TEST_F(EndToEndTest, RunChangeOverTheSocketOpensTheNewRunsDatabase) {
  const std::string Track = "$T,\"Lakeside Circuit\",\"Lakeside\",2.5,1,\"LAP\",\"T1\",\"P1\",158400";
  const std::vector<std::string> Run1 = {
      "$B,11,\"Practice 1\"",
      Track,
      "$C,1,\"GT\"",
      "$A,\"7\",\"7\",1007,\"Ann\",\"Lee\",\"\",1",
      "$COMP,\"7\",\"7\",1,\"Ann\",\"Lee\",\"\",\"\"",
      "$F,9999,\"00:30:00\",\"10:00:00\",\"00:00:00\",\"Green \"",
      "$G,1,\"7\",1,\"00:01:30.000\"",
      "$H,1,\"7\",1,\"00:01:30.000\"",
      "$J,\"7\",\"00:01:30.000\",\"00:01:30.000\"",
      "$F,9999,\"00:28:30\",\"10:01:30\",\"00:01:30\",\"Finish\"",
  };
  const std::vector<std::string> Run2 = {
      "$B,12,\"Qualifying 1\"",
      Track,
      "$C,1,\"GT\"",
      "$A,\"8\",\"8\",1008,\"Bo\",\"Kim\",\"\",1",
      "$COMP,\"8\",\"8\",1,\"Bo\",\"Kim\",\"\",\"\"",
      "$F,9999,\"00:15:00\",\"11:00:00\",\"00:00:00\",\"Green \"",
      "$G,1,\"8\",1,\"00:01:40.000\"",
  };
  auto WithEnds = [](std::vector<std::string> Lines) {
    for (std::string& L : Lines) L += "\r\n";
    return Lines;
  };

  TSessionChange Change;
  Change.StartupDatabase = "Korvane.abs";
  Change.Clock = [] { return EncodeDate(2026, 5, 24) + 0.5; };
  OpenSessionDatabase(Change.StartupDatabase, true);
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  InstallSessionChange(Main, Change);
  int Closes = 0;
  auto Close = Main.Hooks.CloseSession;
  Main.Hooks.CloseSession = [&](bool AddRunTime) {
    ++Closes;
    Close(AddRunTime);
  };
  TLiveSessionModel Model;
  Model.ParserRunNrField = &Rmon.RunNr;
  Model.ParserDelimiterField = &Rmon.delimiter;
  Model.OnCloseSession = [&](bool AddRunTime) { Main.Hooks.CloseSession(AddRunTime); };

  TFeedServer Server;
  Server.AddLines(WithEnds(Run1));
  Server.AddHold();  // released once the pump has decoded the first run
  Server.AddLines(WithEnds(Run2));
  Server.Start();
  const TInputSettings Settings = FeedSettings(Server);
  TInputThread Thread(Settings, LiveFeedShared(), &Model);
  Main.InputThread = &Thread;
  Main.tmrProcessInput.SetEnabled(true);
  Thread.Resume();
  // The first run received and decoded, and two more ticks of the pump handed
  // over (so the last has run): only then does the second run come.
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return Thread.LinesReceived() == Run1.size() && Decoder.PendingLength(FeedBuffer) <= 4;
      },
      30000 * kTestSlowdown));
  {
    const uint64_t Ticks = Main.tmrProcessInput.TicksHandedOver();
    ASSERT_TRUE(PumpUntil([&] { return Main.tmrProcessInput.TicksHandedOver() >= Ticks + 2; }, 60000));
  }
  Server.Release();
  const size_t Total = Run1.size() + Run2.size();
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return Thread.LinesReceived() == Total && Decoder.PendingLength(FeedBuffer) <= 4;
      },
      30000 * kTestSlowdown));
  // A last tick of the pump: two more handed over, so the first has run.
  {
    const uint64_t Ticks = Main.tmrProcessInput.TicksHandedOver();
    ASSERT_TRUE(PumpUntil([&] { return Main.tmrProcessInput.TicksHandedOver() >= Ticks + 2; }, 60000));
  }
  Main.tmrProcessInput.SetEnabled(false);
  Thread.Stop();
  Main.InputThread = nullptr;

  const std::string First = DatabasesFolder + "Lakeside_Practice 1_Practice_2026-05-24.abs";
  const std::string Second = DatabasesFolder + "Lakeside_Qualifying 1_Qualifying_2026-05-24.abs";
  EXPECT_EQ(Closes, 1);  // by the input thread, before the reset; never twice
  ASSERT_NE(SessionDatabase, nullptr);
  EXPECT_EQ(SessionDatabase->FileName(), Second);
  EXPECT_EQ(Change.SaveDialogFileName, "Lakeside_Qualifying 1_Qualifying_2026-05-24.abs");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_EQ(LiveCompetitors.size(), 1u);
    EXPECT_EQ(LiveCompetitors[0].Number, "8");
    EXPECT_EQ(LiveSession.RunNr, 12);
  }
  EXPECT_EQ(Rows(CompetitorsTable), 1);
  CloseSessionDatabase();
  // The first run's file still holds its car.
  OpenSessionDatabase(First, false);
  ASSERT_NE(SessionDatabase, nullptr);
  EXPECT_EQ(SessionDatabase->FileName(), First);
  EXPECT_EQ(Rows(CompetitorsTable), 1);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CompetitorsTable->First();
    EXPECT_EQ(CompetitorsTable->Get("Number").AsString(), "7");
  }
}

}  // namespace
