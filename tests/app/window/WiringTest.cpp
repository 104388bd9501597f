// The main window with its feed: the results grid fed by a generated race
// and by a recorded session (rows in the model's order, the status texts,
// the team car's colour, a repaint while the feed runs), and the relay
// forwarding the live lines to a loopback client; the feed pump over a
// backlog, in steps and in one drain.
#include "MainWindowFixture.h"

#include "windows/livesections/LiveSectionsView.h"
#include "windows/results/ResultsGridView.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "engine/input/FeedServer.h"
#include "engine/input/RelayServer.h"
#include "engine/input/MainCore.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QLabel>
#include <QTcpSocket>
#include <QDeadlineTimer>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

class WiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    if (Server) Server->Stop();
    TMainWindowTest::TearDown();
  }
  // KeepOpen: the connection stays open after the last line, so the feed
  // warning ("NOT CONNECTED") never replaces the cars-in-pit text.
  void Serve(const std::vector<std::string>& Lines, int StallMs = 0, bool KeepOpen = false) {
    Server = std::make_unique<TFeedServer>();
    if (StallMs > 0) Server->AddStall(StallMs);
    Server->AddLines(Lines);
    if (KeepOpen) Server->AddStallUntilClosed();
    Server->SetPace(200, 1);
    Server->Start();
  }
  // Waits until every line was sent and the pump has taken up the buffer.
  bool Drained(size_t Total) {
    return QTest::qWaitFor(
        [&] {
          if (Server->LinesSent() < Total) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty();
        },
        60000);
  }
  // The car numbers of the grid's rows, top down. The grid writes only the
  // cells in view, so it is scrolled a page at a time, each page refreshed.
  std::vector<std::string> GridNumbers(size_t Count) {
    TStringGrid& G = *Main->sgdSessionResults;
    const int32_t Nr = FindColumn(G, "Nr");
    std::vector<std::string> Out;
    if (Nr < 0) return Out;
    const int Page = std::max(1, G.VisibleRowCount());
    for (int Top = 1; Out.size() < Count && Top < G.RowCount(); Top += Page) {
      G.SetTopRow(Top);
      Main->triggerUpdateDisplays();
      for (int R = Top; R < Top + Page && Out.size() < Count && R < G.RowCount(); ++R)
        Out.push_back(CarNumberOfCell(G.Cell(Nr, R)));
    }
    G.SetTopRow(1);
    return Out;
  }
  static std::vector<std::string> ModelNumbers() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> Out;
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t I = PositionOrder[P].CompetitorIndex;
      if (I < 0 || size_t(I) >= LiveCompetitors.size()) break;
      Out.push_back(LiveCompetitors[size_t(I)].Number);
    }
    return Out;
  }
  std::unique_ptr<TFeedServer> Server;
};

// The generated race to its finish: the rows follow the generator's final
// standings, car by car.
TEST_F(WiringTest, GeneratedRaceRowsFollowTheFinishOrder) {
  TRaceOptions O;
  O.Laps = 4;
  TRaceGenerator Race(O);
  std::vector<std::string> Lines;
  std::vector<std::string> Final;
  for (int S = 0; S < 20000 && !Race.Finished(); ++S) {
    for (std::string& L : Race.NextSecond()) Lines.push_back(L + "\r\n");
    for (auto& Standings : Race.TakeStandings()) Final = Standings;
  }
  ASSERT_TRUE(Race.Finished());
  ASSERT_EQ(Final.size(), 20u);
  Serve(Lines, 0, true);
  // No idle close of the quiet feed after its last line (ten passes by
  // default), so the feed warning never replaces the cars-in-pit text however
  // long the checks below take.
  Seed("[Application]\nIdletimeout=100000\n", std::to_string(Server->Port()));
  Start();
  ASSERT_TRUE(Drained(Lines.size()));
  Main->triggerUpdateDisplays();
  std::vector<std::string> Truth;
  for (const std::string& Row : Final) {
    std::istringstream In(Row);
    std::string Position, Number;
    std::getline(In, Position, ',');
    std::getline(In, Number, ',');
    Truth.push_back(Number);
  }
  EXPECT_EQ(GridNumbers(Truth.size()), Truth);
  EXPECT_EQ(Main->txtCarsInPit->text().toStdString().rfind("IN PIT: ", 0), 0u)
      << Main->txtCarsInPit->text().toStdString();
}

// How a painted cell looks: the share of its pixels (inside a 2 pixel margin,
// clear of the grid lines) in one colour, and whether anything else (the
// text) is drawn on it.
struct TPaintedCell {
  double Share = 0;
  bool Drawn = false;
};
TPaintedCell PaintedCell(const QImage& Picture, const QRect& Cell, QRgb Colour) {
  const QRect Inner = Cell.adjusted(2, 2, -2, -2).intersected(Picture.rect());
  TPaintedCell Out;
  if (Inner.isEmpty()) return Out;
  int Same = 0;
  const QRgb First = Picture.pixel(Inner.topLeft()) & 0xFFFFFFu;
  for (int Y = Inner.top(); Y <= Inner.bottom(); ++Y)
    for (int X = Inner.left(); X <= Inner.right(); ++X) {
      const QRgb P = Picture.pixel(X, Y) & 0xFFFFFFu;
      Same += P == (Colour & 0xFFFFFFu);
      Out.Drawn = Out.Drawn || P != First;
    }
  Out.Share = double(Same) / double(Inner.width() * Inner.height());
  return Out;
}

// A recorded session part-way: the rows are the model's order, the team car
// of the settings file is painted in the team colour, and a repaint while
// the feed goes on writing the model paints every row in view.
TEST_F(WiringTest, RecordedSessionRowsTeamCarAndRepaint) {
  const auto Feed = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  ASSERT_GT(Feed.size(), 12000u);
  const std::vector<std::string> First(Feed.begin(), Feed.begin() + 4000);
  Server = std::make_unique<TFeedServer>();
  Server->AddLines(First);
  Server->AddHold();
  Server->AddLines(Feed, First.size(), 12000);
  Server->SetPace(20, 1);
  Server->Start();
  Seed("[Colors]\nTeamCar=255\n", std::to_string(Server->Port()));
  Start();
  ASSERT_TRUE(Drained(First.size()));
  const std::vector<std::string> Order = ModelNumbers();
  ASSERT_GE(Order.size(), 10u);
  Main->Controller().Settings.TeamCars = Order[2];
  Main->triggerUpdateDisplays();
  EXPECT_EQ(GridNumbers(Order.size()), Order);
  Main->triggerUpdateDisplays();
  const TStringGrid& G = *Main->sgdSessionResults;
  const int32_t Nr = FindColumn(G, "Nr");
  ASSERT_GE(Nr, 0);
  EXPECT_EQ(G.CellLook(Nr, 3).Background, 0x000000FFu);
  EXPECT_NE(G.CellLook(Nr, 2).Background, 0x000000FFu);
  // The picture: the team car's number cell in the team colour (red), the
  // car above it not, and each with its number drawn.
  const QRgb Red = qRgb(255, 0, 0);
  const QImage Picture = G.Viewport()->grab().toImage();
  ASSERT_FALSE(Picture.isNull());
  const TPaintedCell Team = PaintedCell(Picture, G.CellRect(Nr, 3), Red);
  const TPaintedCell Above = PaintedCell(Picture, G.CellRect(Nr, 2), Red);
  EXPECT_GT(Team.Share, 0.5);
  EXPECT_TRUE(Team.Drawn);
  EXPECT_EQ(Above.Share, 0.0);
  EXPECT_TRUE(Above.Drawn);

  // The feed goes on; a repaint meanwhile paints every row in view.
  Server->Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Server->LinesSent() > First.size() + 2000; }, 60000));
  Main->triggerUpdateDisplays();
  const QImage During = G.Viewport()->grab().toImage();
  const int Rows = std::min<int>(int(Order.size()), G.VisibleRowCount());
  ASSERT_GE(Rows, 3);
  for (int R = 1; R <= Rows; ++R) EXPECT_TRUE(PaintedCell(During, G.CellRect(Nr, R), Red).Drawn) << "row " << R;
}

// The options both grids paint with reach each of them from the same menu
// items: "Grid borders" and "Shade Rows" show, checked and unchecked, in the
// results and the live sections grids' paint settings at the next display
// update.
TEST_F(WiringTest, GridOptionsReachBothGrids) {
  Seed("", "1");
  Start({"-offline"});
  for (const bool On : {false, true, false}) {
    SCOPED_TRACE(On ? "checked" : "unchecked");
    for (const char* Name : {"mnuGridborders", "mnuShadeRows"}) {
      QAction* A = Main->findChild<QAction*>(Name);
      ASSERT_NE(A, nullptr) << Name;
      A->setChecked(On);
    }
    Main->triggerUpdateDisplays();
    // The live sections family's view, made by its module over the main window's grids.
    auto* LiveSections = dynamic_cast<TLiveSectionsView*>(Main->findChild<QObject*>("LiveSectionsView"));
    ASSERT_NE(LiveSections, nullptr);
    const std::pair<const char*, const TGridPaintSettings*> Grids[] = {
        {"results", &Main->ResultsView->Paint}, {"live sections", &LiveSections->Paint}};
    for (const auto& [Grid, Paint] : Grids) {
      EXPECT_EQ(Paint->GridBorders, On) << Grid;
      EXPECT_EQ(Paint->ShadeRows, On) << Grid;
    }
  }
}

// A layout template that moves the "Nr" column: the results view looks car
// numbers up in the column the template put it in.
TEST_F(WiringTest, ATemplateMovesTheResultsNumberColumn) {
  Seed("", "1");
  Start({"-offline"});
  std::ofstream(PathOf("korvane_RaceRoad.ini"))
      << "[SessionResults]\nColumnTitle_0=Pos\nColumnWidth_0=30\nColumnTitle_1=\nColumnWidth_1=40\n"
         "ColumnTitle_2=Name\nColumnWidth_2=90\nColumnTitle_3=Nr\nColumnWidth_3=35\n";
  QAction* RaceRoad = Main->findChild<QAction*>("mnuRaceRoad");
  ASSERT_NE(RaceRoad, nullptr);
  RaceRoad->trigger();
  ASSERT_EQ(Main->sgdSessionResults->Cell(2, 0), "Nr");
  EXPECT_EQ(Main->ResultsView->NrCol, 2);
}

// "Find Car" edits the settings' team car list: the answered number goes to
// the front, "x" + number takes it out again.
TEST_F(WiringTest, FindCarEditsTheTeamCarsOfTheSettings) {
  Seed("", "1");
  Start({"-offline"});
  Main->Controller().Settings.TeamCars = "7";
  Prompts.Expect(TPromptAnswer::Input("12"));
  Main->ResultsView->FindCar();
  EXPECT_EQ(Main->Controller().Settings.TeamCars, "12,7");
  Prompts.Expect(TPromptAnswer::Input("x7"));
  Main->ResultsView->FindCar();
  EXPECT_EQ(Main->Controller().Settings.TeamCars, "12");
}

// Live lines reach a relay client once it is connected; the relay asks for
// no address when it starts from the settings.
TEST_F(WiringTest, RelayForwardsTheLiveFeedToItsClient) {
  const auto Feed = TFeedServer::ReadFeedLines(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt");
  const std::vector<std::string> First(Feed.begin(), Feed.begin() + 300);
  Serve(First, 1500);
  Seed("[RelayServer]\nAddress=127.0.0.1\nPort=0\n", std::to_string(Server->Port()));
  Start();
  Main->CommandItems().SetChecked("mnuRelayServer", true);
  Main->Relay().toggleRelayServer(false);
  ASSERT_TRUE(Main->Relay().Listening());
  QTcpSocket Client;
  Client.connectToHost("127.0.0.1", Main->Relay().ServerPort());
  ASSERT_TRUE(Client.waitForConnected(3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Relay().ClientCount() == 1; }, 60000));
  std::string Expected;
  for (const std::string& L : First) Expected += L;
  std::string Got;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        Got += Client.readAll().toStdString();
        return Got.size() >= Expected.size() + 22;
      },
      60000));
  // The relay's greeting, then the feed's lines as they came.
  const std::string Greeting = "Korvane Relay Server\r\n";
  ASSERT_EQ(Got.compare(0, Greeting.size(), Greeting), 0);
  EXPECT_TRUE(Got.compare(Greeting.size(), Expected.size(), Expected) == 0);
  EXPECT_NE(Main->Item("mnuRelayServer")->text().toStdString().find("- 1"), std::string::npos)
      << Main->Item("mnuRelayServer")->text().toStdString();
}

// "Remote Control" opens the replay remote; the feed warning then counts it.
TEST_F(WiringTest, RemoteControlOpensTheReplayRemote) {
  Seed("");
  Start({"-offline"});
  EXPECT_EQ(RemoteWindowOf(*Main), nullptr);
  Main->Item("mnuRemoteControl")->setEnabled(true);
  Main->Item("mnuRemoteControl")->trigger();
  ASSERT_NE(RemoteWindowOf(*Main), nullptr);
  EXPECT_TRUE(RemoteWindowOf(*Main)->isVisible());
  Main->Item("mnuRemoteControl")->trigger();  // a second click raises the same window
  EXPECT_TRUE(RemoteWindowOf(*Main)->isVisible());
}

}  // namespace

// The feed pump of the real main window over a backlog: decoded in steps of
// a few records (the drain's clock counts the records it decoded), with the
// other timers and the windows' events between the steps, it leaves the
// same model and the same session file rows as one drain of the whole
// backlog; the lap windows refresh less often than the steps run, and after
// the last record.
namespace {

// What a drain leaves: each car's standing and laps, the overall order, and
// every row of every table of the session file.
struct TOutcome {
  std::vector<std::string> Cars;
  std::vector<std::string> Order;
  std::vector<std::string> Rows;
  uint64_t Steps = 0;
  int64_t Decoded = 0;  // records
  int LapRefreshes = 0;
  int CrossingRefreshes = 0;
  size_t LapsAtLastRefresh = 0;
  int OtherTimer = 0;  // runs of another timer while the drain went on
};

size_t ModelLaps() {
  size_t Laps = 0;
  for (const TCompetitorInfo& C : LiveCompetitors) Laps += C.LapTimes.size();
  return Laps;
}

// A time of day the store stamps a row with when it writes it (a date of
// these days, in days since 1899-12-30) differs from run to run.
std::string UnlessWrittenNow(const std::string& Text) {
  const double Today =
      25569.0 +
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() / 86400.0;
  char* End = nullptr;
  const double V = std::strtod(Text.c_str(), &End);
  return !Text.empty() && End && *End == 0 && std::abs(V - Today) < 2 ? std::string("(written now)") : Text;
}

// Every row of every table of a session file, "table:field|field|...", the
// time each row was written left out.
std::vector<std::string> FileRows(const std::string& File) {
  DbDatabase Db("Check", File);
  Db.Open();
  std::vector<std::string> Tables;
  {
    DbQuery Q(&Db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    for (Q.Open(); !Q.Eof(); Q.Next()) Tables.push_back(Q.Field(0).AsString());
  }
  std::vector<std::string> Rows;
  for (const std::string& T : Tables) {
    DbQuery Q(&Db, "SELECT * FROM \"" + T + "\" ORDER BY rowid");
    for (Q.Open(); !Q.Eof(); Q.Next()) {
      std::string Row = T + ":";
      for (int F = 0; F < Q.FieldCount(); ++F) Row += UnlessWrittenNow(Q.Field(F).AsString()) + "|";
      Rows.push_back(Row);
    }
  }
  return Rows;
}

class DrainStepsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  // The backlog through the pump's tick and the steps it leaves to the event
  // loop; Stepped: a step ends after kDrainStepMs records, else the drain's
  // clock stands still and one drain takes everything.
  TOutcome Run(const std::string& Backlog, bool Stepped) {
    TOutcome Out;
    StartOverSessionFile(Stepped ? "Stepped.abs" : "Whole.abs");
    const std::string File = SessionDatabase->FileName();
    TfrmMain& Core = Main->Core();
    int64_t Decoded = 0;
    Core.StepScope = [&](const char* Step, const std::function<void()>& Work) {
      if (std::strcmp(Step, "Decode") == 0) ++Decoded;
      Work();
    };
    Core.DrainClock = [&, Stepped] { return Stepped ? Decoded : int64_t{0}; };
    Core.RegisterRefresh(TRefreshGroup::Crossings, [&] { ++Out.CrossingRefreshes; });
    Core.RegisterRefresh(TRefreshGroup::Laps, [&] {
      ++Out.LapRefreshes;
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Out.LapsAtLastRefresh = ModelLaps();
    });
    const uint64_t Before = Core.DrainCount();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer += Backlog;
    }
    QTimer Other;
    Other.setInterval(0);
    QObject::connect(&Other, &QTimer::timeout, [&] { Out.OtherTimer += Core.NextStepDue(); });
    Other.start();
    Core.ProcessInputTimer();
    for (QDeadlineTimer Limit(120000); Core.NextStepDue() && !Limit.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Other.stop();
    Out.Steps = Core.DrainCount() - Before;
    Out.Decoded = Decoded;
    Core.StepScope = nullptr;
    Core.DrainClock = nullptr;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_LT(FeedBuffer.size(), 5u);
      for (const TCompetitorInfo& C : LiveCompetitors) {
        std::string Car = C.Number + " laps " + std::to_string(C.Laps) + " rank " + std::to_string(C.Rank) +
                          " best " + std::to_string(C.FastTime) + " led " + std::to_string(C.LapsLed) + " stops " +
                          std::to_string(C.PitStops) + " elapsed " + std::to_string(C.ElapsedTime) + ":";
        for (size_t K = 0; K < C.LapTimes.size(); ++K) {
          const TLapTimes& L = std::as_const(C.LapTimes)[K];
          Car += " " + std::to_string(L.Lap) + "/" + std::to_string(L.LapTime) + "/" + std::to_string(L.Rank) + "/" +
                 std::to_string(L.ClassRank) + "/" + L.GapToLeader + "/" + L.LapStatus + "/" + L.TrackStatus;
        }
        Out.Cars.push_back(Car);
      }
      for (size_t P = 1; P < PositionOrder.size(); ++P) {
        const int32_t I = PositionOrder[P].CompetitorIndex;
        Out.Order.push_back(I >= 0 && size_t(I) < LiveCompetitors.size() ? LiveCompetitors[size_t(I)].Number : "-");
      }
      EXPECT_EQ(Out.LapsAtLastRefresh, ModelLaps()) << "the lap windows refreshed after the last record";
    }
    Out.Rows = FileRows(File);
    CloseQuietly();
    Main.reset();
    CloseSessionDatabase();
    ResetModel();
    return Out;
  }
};

TEST_F(DrainStepsTest, ABacklogDecodedInStepsLeavesWhatOneDrainLeaves) {
  TRaceOptions O;
  O.Laps = 3;
  O.Cars = 12;
  O.PitEvery = 2;
  TRaceGenerator Race(O);
  std::string Backlog;
  for (int S = 0; S < 20000 && !Race.Finished(); ++S)
    for (const std::string& L : Race.NextSecond()) Backlog += L + "\r\n";
  ASSERT_TRUE(Race.Finished());

  const TOutcome Whole = Run(Backlog, false);
  const TOutcome Stepped = Run(Backlog, true);
  ASSERT_FALSE(Whole.Cars.empty());
  EXPECT_EQ(Whole.Steps, 1u);
  EXPECT_GT(Stepped.Steps, 20u) << "the drain ran in steps";
  EXPECT_GT(Stepped.OtherTimer, 0) << "other timers ran between the steps";
  EXPECT_GE(Stepped.LapRefreshes, 1);
  // The windows that follow the drain refresh at most once per pump tick of
  // the drain's clock (a record here), besides the first and the last time.
  EXPECT_LE(Stepped.CrossingRefreshes, Stepped.Decoded / TfrmMain::kRefreshEveryMs + 2)
      << "not a refresh after every step";
  EXPECT_LE(Stepped.LapRefreshes, Stepped.Decoded / TfrmMain::kRefreshEveryMs + 2);
  EXPECT_EQ(Stepped.Cars, Whole.Cars);
  EXPECT_EQ(Stepped.Order, Whole.Order);
  ASSERT_FALSE(Whole.Rows.empty());
  EXPECT_EQ(Stepped.Rows.size(), Whole.Rows.size());
  for (size_t R = 0; R < Stepped.Rows.size() && R < Whole.Rows.size(); ++R)
    if (Stepped.Rows[R] != Whole.Rows[R]) {
      ADD_FAILURE() << "first row that differs:\n  in steps: " << Stepped.Rows[R] << "\n  one drain: " << Whole.Rows[R];
      break;
    }
}

}  // namespace
