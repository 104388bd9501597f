// The session commands on the real window: Restore Session of a database the
// window wrote from a recorded feed, its cancel, Populate Lap Data and the
// status grid's double click.
#include "MainWindowFixture.h"

#include "windows/frame/host/services/AlertWindow.h"

#include <QLabel>

#include "engine/input/FeedServer.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ui/StringGrid.h"

#include <QTest>

namespace {

class SessionCommandsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  struct TCarFacts {
    std::string Number;
    int32_t Laps = 0;
    int64_t FastTime = 0;
    bool operator==(const TCarFacts&) const = default;
  };
  static std::vector<TCarFacts> Cars() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<TCarFacts> Out;
    for (const TCompetitorInfo& C : LiveCompetitors) Out.push_back({C.Number, C.Laps, C.FastTime});
    std::sort(Out.begin(), Out.end(), [](const TCarFacts& A, const TCarFacts& B) { return A.Number < B.Number; });
    return Out;
  }
};

TEST_F(SessionCommandsTest, RestoreSessionLoadsWhatTheFeedStored) {
  // A first run stores part of the recorded session in its database.
  const auto Feed = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  const std::vector<std::string> First(Feed.begin(), Feed.begin() + 5000);
  std::vector<TCarFacts> Stored;
  std::string File;
  {
    TFeedServer Server;
    Server.AddLines(First);
    Server.SetPace(200, 1);
    Server.Start();
    Seed("", std::to_string(Server.Port()));
    Start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (Server.LinesSent() < First.size()) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty();
        },
        30000));
    Stored = Cars();
    ASSERT_GE(Stored.size(), 5u);
    ASSERT_NE(SessionDatabase, nullptr);
    const std::string Written = SessionDatabase->FileName();
    CloseQuietly();
    Main.reset();
    CloseSessionDatabase();
    // The next start prepares its own start-up database: the stored
    // session is kept under a name of its own.
    File = PathOf("Stored_Session.abs");
    std::filesystem::copy_file(Written, File);
    ResetModel();
    Server.Stop();
  }
  // A second, offline run restores it.
  Seed("");
  Start({"-offline"});
  ASSERT_TRUE(Cars().empty());
  TInputThread* Thread = Main->Feed().FeedInputThread();
  const int32_t Holds = Thread ? Thread->Holds() : 0;
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  Action("mnuRestoreSession")->trigger();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Open Session to load");
  EXPECT_EQ(Cars(), Stored);
  ASSERT_NE(Main->Alert(), nullptr);
  EXPECT_FALSE(Main->Alert()->Visible());
  if (Thread) {
    EXPECT_EQ(Thread->Holds(), Holds);  // held during the load only
  }
  // The restored session fills the results grid.
  Main->triggerUpdateDisplays();
  EXPECT_FALSE(Main->sgdSessionResults->Cell(1, 1).empty() && Main->sgdSessionResults->Cell(0, 1).empty());
}

TEST_F(SessionCommandsTest, CancelledRestoreChangesNothingAndReleasesTheThread) {
  Seed("");
  Start({"-offline"});
  TInputThread* Thread = Main->Feed().FeedInputThread();
  const int32_t Holds = Thread ? Thread->Holds() : 0;
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  Action("mnuRestoreSession")->trigger();
  EXPECT_TRUE(Cars().empty());
  // The start-up notice's alert is put away; no load shows in it.
  ASSERT_NE(Main->Alert(), nullptr);
  EXPECT_FALSE(Main->Alert()->Visible());
  EXPECT_EQ(Main->Alert()->LabelText().rfind("Loading Session", 0), std::string::npos);
  if (Thread) {
    EXPECT_EQ(Thread->Holds(), Holds);
  }
}

TEST_F(SessionCommandsTest, PopulateLapDataRecountsLapsLed) {
  Seed("");
  Start({"-offline"});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = "R";
    LiveSession.SessionLaps = 2;
    PositionOrder.assign(1, TScoreboard());
    for (int C = 0; C < 2; ++C) {
      TCompetitorInfo Car{};
      Car.Number = Car.CarNumber = std::to_string(C + 7);
      Car.Laps = 2;
      Car.LapsLed = 50;
      Car.LapTimes.assign(3, TLapTimes{});
      Car.LapTimes[1].Rank = C + 1;  // car 7 leads lap 1
      Car.LapTimes[2].Rank = 2 - C;  // car 8 leads lap 2
      LiveCompetitors.push_back(Car);
      PositionOrder.push_back(TScoreboard{C, 2});
    }
  }
  Action("mnuPopulateLapData")->trigger();
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(LiveCompetitors[0].LapsLed, 1);
  EXPECT_EQ(LiveCompetitors[1].LapsLed, 1);
}

TEST_F(SessionCommandsTest, StatusGridDoubleClickRunsTheColumnsCommand) {
  Seed("");
  Start({"-offline"});
  // Column 0: the time of day offset.
  Prompts.Expect(TPromptAnswer::Input("3"));
  emit Main->sgdSessionStatus->cellDoubleClicked(0, 1);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_EQ(LiveSession.TODOffsetHours, 3);
}

}  // namespace
