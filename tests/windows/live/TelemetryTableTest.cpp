// The telemetry table in the real main window offscreen: a new user's
// table docked and hidden among the live pages, "Table" showing and hiding
// it, its title lists, rows over the decoded Sebring session's cars with
// hand-made telemetry blocks, the refresh rate, the replay copy, the
// writes of the model ("By Car Number", "Reset Telemetry", "Freq.", the
// car colours), "Audit Logs" and what a tick repaints.
#include "tests/app/window/MainWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QFontMetrics>
#include <QTest>

#include <functional>
#include <vector>

#include "common/TimeText.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "app/popups/WindowManager.h"
#include "platform/ui/StringGrid.h"
#include "tests/engine/input/SupplierServer.h"
#include "tests/support/Repainted.h"
#include "windows/live/TelemetryTableWindow.h"
#include "windows/supplier/AKSWindow.h"

namespace {

class TelemetryTableTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ReplayState = TReplayState();
    }
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmTelemetryTable& Table() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmTelemetryTable"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmTelemetryTable*>(L->Widget());
  }
  // Where the settings put the table.
  struct TPlace {
    const char* Name;
    const char* Section;
    bool Docked;
  };
  // A start with the settings' section, its posted start-up work done.
  TfrmTelemetryTable& StartWith(const char* Section) {
    Seed(Section);
    Start({"-offline"});
    QCoreApplication::processEvents();
    return Table();
  }
  void StartWithSebring() {
    Seed("");
    Start({"-offline"});
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  }
  // A car's live block as the supplier's channels would leave it.
  static std::string GiveTelemetry(size_t Index, double Speed, const std::string& Status) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& C = LiveCompetitors[Index];
    C.Live.Source = "X2";
    C.Live.Speed = Speed;
    C.Live.Latitude = 27.45;
    C.Live.FuelUsed = 37.854118;
    C.Status = Status;
    return C.Number;
  }
  static std::vector<std::string> TelemetryTitleRow(TStringGrid& G) {
    std::vector<std::string> T;
    for (int C = 0; C < G.ColCount(); ++C) T.push_back(G.Cell(C, 0));
    return T;
  }
  static int TelemetryColumn(TStringGrid& G, const std::string& Title) {
    for (int C = 0; C < G.ColCount(); ++C)
      if (G.Cell(C, 0) == Title) return C;
    return -1;
  }
  static int TelemetryRowOf(TStringGrid& G, const std::string& Number) {
    const int Car = TelemetryColumn(G, "Car");
    for (int R = 1; R < G.RowCount(); ++R)
      if (G.Cell(Car, R) == Number) return R;
    return -1;
  }
  // What the table shows in a car's row under a title ("" without the row).
  static std::string Shown(const TfrmTelemetryTable& W, const std::string& Number, const std::string& Title) {
    TStringGrid& G = *W.sgdTelemetry;
    const int Row = TelemetryRowOf(G, Number), Col = TelemetryColumn(G, Title);
    if (Row < 1 || Col < 0) return {};
    const TTelemetryLook* L = W.LookAt(Col, Row);
    return L && L->Painted ? L->Text : std::string();
  }
  static void TelemetryClick(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
};

TEST_F(TelemetryTableTest, ANewUsersTableSitsHiddenInTheLivePagesAndTableTogglesIt) {
  Seed("");
  Start({"-offline"});
  TfrmTelemetryTable& W = Table();
  EXPECT_TRUE(W.Docked());
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.windowTitle(), "Telemetry");
  EXPECT_EQ(TelemetryTitleRow(*W.sgdTelemetry), TelemetryTitles(kTelemetryDefaultTitles));
  EXPECT_EQ(W.sgdTelemetry->ColCount(), 29);
  QAction* Toggle = Action("mnuTelemetryTable");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  // An empty live list: the titles and one empty row.
  W.updateTelemetry();
  EXPECT_EQ(W.sgdTelemetry->RowCount(), 2);
  EXPECT_EQ(W.LookAt(0, 1), nullptr);
  // "Reset Columns": the short list with its widths.
  TelemetryClick(W, "mnuResetColumns");
  EXPECT_EQ(TelemetryTitleRow(*W.sgdTelemetry), (std::vector<std::string>{"P", "Car", "Lat", "Long", "TOD", "Freq."}));
  // Docked, "Table" brings its page up; floating, it hides and shows it.
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  W.Undock();
  W.show();
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  // The drag out to float saved its settings: the short list.
  W.hide();
  Toggle->trigger();
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadString("Telemetry", "Titles", ""), kTelemetryShortTitles);
}

// Its menu hidden, the window manager's "Windows" menu lists the hidden
// table, docked among the live pages or floating, and choosing it shows it;
// choosing it again leaves it shown.
TEST_F(TelemetryTableTest, TheWindowManagerListsTheHiddenTableAndChoosingItShowsIt) {
  const TPlace Cases[] = {
      {"the new user's place", "", true},
      {"floating", "[frmTelemetryTable]\nDocked=0\nVisible=0\nLeft=40\nTop=40\nWidth=500\nHeight=300\n", false},
  };
  for (const TPlace& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfrmTelemetryTable& W = StartWith(C.Section);
    ASSERT_FALSE(W.isVisible());
    EXPECT_EQ(W.Docked(), C.Docked);
    Action("mnuWindowManager")->trigger();
    TfrmWindowManager& Manager = Main->Windows().WindowManager();
    EXPECT_TRUE(Manager.isVisible());
    auto Item = [&Manager]() -> QAction* {
      Manager.mnuWindows->popup(Manager.mapToGlobal(QPoint(10, 10)));
      Manager.mnuWindows->hide();
      for (QAction* A : Manager.mnuWindows->actions())
        if (A->text() == "frmTelemetryTable") return A;
      return nullptr;
    };
    QAction* Listed = Item();
    ASSERT_NE(Listed, nullptr);
    Listed->trigger();
    EXPECT_TRUE(W.isVisible());
    EXPECT_EQ(W.Docked(), C.Docked);
    // Listed once; choosing it while shown does not hide it.
    int Count = 0;
    for (QAction* A : Manager.mnuWindows->actions()) Count += A->text() == "frmTelemetryTable";
    EXPECT_EQ(Count, 1);
    Item()->trigger();
    EXPECT_TRUE(W.isVisible());
    CloseQuietly();
    Main.reset();
  }
}

// A table the settings keep shown comes up with the program: on its page
// among the live pages (a new user's place), or floating where it was.
TEST_F(TelemetryTableTest, ASavedVisibleTableIsShownAtStartUp) {
  const TPlace Cases[] = {
      {"the new user's place", "[frmTelemetryTable]\nVisible=1\n", true},
      {"floating", "[frmTelemetryTable]\nDocked=0\nVisible=1\nLeft=40\nTop=40\nWidth=500\nHeight=300\n", false},
  };
  for (const TPlace& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfrmTelemetryTable& W = StartWith(C.Section);
    EXPECT_EQ(W.Docked(), C.Docked);
    EXPECT_TRUE(W.isVisible());
    CloseQuietly();
    Main.reset();
  }
  // Not shown: hidden.
  Seed("[frmTelemetryTable]\nVisible=0\n");
  Start({"-offline"});
  QCoreApplication::processEvents();
  EXPECT_FALSE(Table().isVisible());
}

TEST_F(TelemetryTableTest, RowsShowTheCarsTelemetryWithItsWarnings) {
  StartWithSebring();
  TfrmTelemetryTable& W = Table();
  Action("mnuTelemetryTable")->trigger();
  ASSERT_TRUE(W.isVisible());
  size_t Cars = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Cars = LiveCompetitors.size();
  }
  ASSERT_GT(Cars, 3u);
  const std::string Slow = GiveTelemetry(0, 9, "Active");
  const std::string Pit = GiveTelemetry(1, 0, "IN PIT");
  std::string Plain;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Plain = LiveCompetitors[2].Number;
    LiveCompetitors[2].Live.Source.clear();
  }
  W.updateTelemetry();
  TStringGrid& G = *W.sgdTelemetry;
  EXPECT_EQ(G.RowCount(), static_cast<int>(Cars) + 1);
  const int Speed = TelemetryColumn(G, "Speed"), Fuel = TelemetryColumn(G, "FuelUsed"),
            MaxSpeed = TelemetryColumn(G, "MaxSpeed");
  const int SlowRow = TelemetryRowOf(G, Slow), PitRow = TelemetryRowOf(G, Pit), PlainRow = TelemetryRowOf(G, Plain);
  ASSERT_GT(SlowRow, 0);
  ASSERT_GT(PitRow, 0);
  ASSERT_GT(PlainRow, 0);
  EXPECT_EQ(G.Cell(Speed, SlowRow), "9");
  EXPECT_EQ(W.LookAt(Speed, SlowRow)->Background, 0x000000FFu);
  EXPECT_EQ(G.CellLook(Speed, SlowRow).Background, 0x000000FFu);
  EXPECT_EQ(G.Cell(Speed, PitRow), "0 P");
  EXPECT_EQ(G.Cell(Fuel, SlowRow), "10.00");
  // A car without a source: its number and "-", its maxima unpainted.
  EXPECT_EQ(G.Cell(Speed, PlainRow), "-");
  EXPECT_FALSE(W.LookAt(MaxSpeed, PlainRow)->Painted);
  // Metric units show litres.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.Metric = 1;
  }
  W.updateTelemetry();
  EXPECT_EQ(G.Cell(Fuel, TelemetryRowOf(G, Slow)), "37.85");
  // A car numbered "P1" gets no row; the row count still counts it.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FindCompetitor("P1", -1, true);
  }
  W.updateTelemetry();
  EXPECT_EQ(G.RowCount(), static_cast<int>(Cars) + 2);
  EXPECT_EQ(TelemetryRowOf(G, "P1"), -1);
  EXPECT_EQ(W.CurrentCompetitor(static_cast<int>(Cars) + 1), -1);
}

// A tick repaints the cells whose look changed (a text, a colour alone, a
// bar or a pointer) and the screen it leaves is the one a repaint of every cell
// gives; a value that comes back gets its picture back.
TEST_F(TelemetryTableTest, ATickRepaintsWhatChangedAndLeavesTheScreenAFullRepaintGives) {
  StartWithSebring();
  TfrmTelemetryTable& W = Table();
  Action("mnuTelemetryTable")->trigger();
  ASSERT_TRUE(W.isVisible());
  W.resize(1400, 600);
  const auto Channels = [](size_t Index, double Speed, double Throttle, double Brake, double Steering) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TTelemetryData& T = LiveCompetitors[Index].Live;
    T.Source = "X2";
    T.Speed = Speed;
    T.Throttle = Throttle;
    T.Brake = Brake;
    T.Steering = Steering;
    T.Latitude = 27.45;
    LiveCompetitors[Index].Status = "Active";
    return LiveCompetitors[Index].Number;
  };
  for (size_t I = 0; I < 4; ++I) Channels(I, 120, 40, 0, 0.1);
  W.updateTelemetry();
  // The resize's layout and the repaints it asks for, done.
  for (int I = 0; I < 3; ++I) QApplication::processEvents();
  TStringGrid& G = *W.sgdTelemetry;
  QWidget& View = *G.Viewport();
  const int Throttle = TelemetryColumn(G, "Throttle");
  ASSERT_GT(Throttle, 0);
  struct TTick {
    const char* Name;
    std::function<void()> Change;
    std::vector<std::pair<size_t, const char*>> Changed;  // car, title
  } Ticks[] = {
      {"nothing moved", [] {}, {}},
      {"a car's throttle and brake", [&] { Channels(0, 120, 90, 30, 0.1); }, {{0, "Throttle"}, {0, "Brake"}}},
      {"a car slowed to a warning", [&] { Channels(1, 9, 40, 0, 0.1); }, {{1, "Speed"}}},
      {"a car steered the other way", [&] { Channels(2, 120, 40, 0, -0.5); }, {{2, "Steering"}}},
      {"the slow car's status gone: the same text, no warning colour",
       [] {
         std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
         LiveCompetitors[1].Status.clear();
       },
       {{1, "Speed"}}},
      {"the throttle and brake back", [&] { Channels(0, 120, 40, 0, 0.1); }, {{0, "Throttle"}, {0, "Brake"}}},
  };
  std::string First;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    First = LiveCompetitors[0].Number;
  }
  std::vector<QImage> Bars;  // the first car's throttle bar after each tick
  std::vector<TCellLook> Speeds;  // the slow car's speed after each tick
  const int Speed = TelemetryColumn(G, "Speed");
  std::string Slow;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Slow = LiveCompetitors[1].Number;
  }
  for (const TTick& T : Ticks) {
    const QImage Before = ScreenOf(View);
    TRepainted Log(View);
    T.Change();
    W.updateTelemetry();
    QApplication::processEvents();
    const QRegion Painted = Log.Region;  // before the picture below paints it all
    const QImage After = ScreenOf(View);
    // Outside what was repainted the screen kept what it showed: it must be
    // what a repaint of every cell shows now.
    EXPECT_EQ(StaleOutside(Before, After, Painted), 0) << T.Name;
    for (const auto& [Car, Title] : T.Changed) {
      std::string Number;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        Number = LiveCompetitors[Car].Number;
      }
      const QRect Cell = G.CellRect(TelemetryColumn(G, Title), TelemetryRowOf(G, Number));
      ASSERT_FALSE(Cell.isEmpty()) << T.Name << " " << Title;
      EXPECT_TRUE(Painted.contains(Cell)) << T.Name << " " << Title;
    }
    // A car that did not move: its row was not repainted.
    std::string Still;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Still = LiveCompetitors[3].Number;
    }
    EXPECT_FALSE(Painted.intersects(G.CellRect(Throttle, TelemetryRowOf(G, Still)))) << T.Name;
    Bars.push_back(G.CellLook(Throttle, TelemetryRowOf(G, First)).Picture);
    Speeds.push_back(G.CellLook(Speed, TelemetryRowOf(G, Slow)));
  }
  ASSERT_EQ(Bars.size(), 6u);
  EXPECT_NE(Bars[1], Bars[0]);
  EXPECT_EQ(Bars[5], Bars[0]);
  EXPECT_FALSE(Bars[0].isNull());
  // The status gone: the text stays, the warning colour goes.
  EXPECT_EQ(Speeds[4].Text, Speeds[3].Text);
  EXPECT_EQ(Speeds[3].Background, 0x000000FFu);
  EXPECT_NE(Speeds[4].Background, Speeds[3].Background);
}

TEST_F(TelemetryTableTest, ThePositionedReplayGivesTheValuesAndTheLiveListTheOrder) {
  StartWithSebring();
  TfrmTelemetryTable& W = Table();
  Action("mnuTelemetryTable")->trigger();
  ASSERT_TRUE(W.isVisible());
  const std::string First = GiveTelemetry(0, 120, "Active");
  GiveTelemetry(1, 130, "Active");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ReplayState.Competitors = LiveCompetitors;
    // The copy holds the cars in another order and with other values.
    std::swap(ReplayState.Competitors[0], ReplayState.Competitors[1]);
    ReplayState.Competitors[1].Live.Speed = 61;
    ReplayState.Competitors.pop_back();
    ReplayState.Active = true;
  }
  W.updateTelemetry();
  TStringGrid& G = *W.sgdTelemetry;
  const int Car = TelemetryColumn(G, "Car"), Speed = TelemetryColumn(G, "Speed");
  EXPECT_EQ(G.Cell(Car, 1), First);  // the live order
  EXPECT_EQ(G.Cell(Speed, 1), "61");  // the replay's value of that car
  // The car the copy lacks: its number and "-".
  size_t Cars = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Cars = LiveCompetitors.size();
  }
  EXPECT_EQ(G.Cell(Speed, static_cast<int>(Cars)), "-");
}

TEST_F(TelemetryTableTest, TheRefreshRateAnswers) {
  Seed("");
  Start({"-offline"});
  TfrmTelemetryTable& W = Table();
  const struct {
    const char* Answer;
    uint32_t Period;
  } Cases[] = {{"4", 250}, {"3", 333}, {"0", 333}, {"often", 333}, {"-1", 333}};
  for (const auto& C : Cases) {
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    TelemetryClick(W, "mnuRefreshRate");
    EXPECT_EQ(W.tmrUpdateTelemetry.Interval(), C.Period) << C.Answer;
    EXPECT_TRUE(W.tmrUpdateTelemetry.Enabled());
  }
}

TEST_F(TelemetryTableTest, TheModelWritesAndTheAudit) {
  StartWithSebring();
  TfrmTelemetryTable& W = Table();
  Action("mnuTelemetryTable")->trigger();
  ASSERT_TRUE(W.isVisible());
  GiveTelemetry(0, 100, "Active");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveCompetitors[0].Live.SampleCount = 12;
    LiveCompetitors[0].Live.FirstSampleTime = 1;
    LiveCompetitors[0].Live.HasPosition = true;
  }
  // "By Car Number" sorts the live list by number.
  TelemetryClick(W, "mnuTelemetryByCarNumber");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t I = 1; I < LiveCompetitors.size(); ++I) {
      auto Key = [](std::string N) {
        std::string K;
        for (char C : N) {
          C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
          if (C != 'X' && C != 'T') K += C;
        }
        return std::string(K.size() < 3 ? 3 - K.size() : 0, ' ') + K;
      };
      EXPECT_LE(Key(LiveCompetitors[I - 1].Number), Key(LiveCompetitors[I].Number));
    }
  }
  // A double click on "Freq." restarts the rate of every car.
  W.updateTelemetry();
  W.ActiveCol = TelemetryColumn(*W.sgdTelemetry, "Freq.");
  W.ActiveRow = 1;
  W.sgdTelemetryDblClick();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      EXPECT_EQ(C.Live.SampleCount, 0);
      EXPECT_EQ(C.Live.FirstSampleTime, 0);
    }
  }
  // "Reset Telemetry" clears the channels and the position flag.
  TelemetryClick(W, "mnuResetTelemetry");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      EXPECT_EQ(C.Live.Speed, 0);
      EXPECT_EQ(C.Live.Latitude, 0);
      EXPECT_FALSE(C.Live.HasPosition);
    }
  }
  // The car colours: both dialogs answered, then written.
  W.updateTelemetry();
  W.ActiveCol = TelemetryColumn(*W.sgdTelemetry, "Car");
  W.ActiveRow = 1;
  const int32_t Index = W.CurrentCompetitor(1);
  ASSERT_GE(Index, 0);
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00123456));
  Prompts.Expect(TPromptAnswer::ColorChoice(0x00654321));
  W.sgdTelemetryDblClick();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveCompetitors[size_t(Index)].CarColor, 0x00123456u);
    EXPECT_EQ(LiveCompetitors[size_t(Index)].PenColor, 0x00654321u);
  }
  EXPECT_EQ(W.windowTitle(), "Change Outline Color");
  // "Audit Logs": one box a car, in list order.
  size_t Cars = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Cars = LiveCompetitors.size();
  }
  const size_t Before = Prompts.Messages().size();
  TelemetryClick(W, "mnuAuditTelementryLogs");
  const std::vector<std::string> Shown = Prompts.Messages();
  ASSERT_EQ(Shown.size(), Before + Cars);
  EXPECT_NE(Shown[Before].find(" laps with valid telemetry data.\r\nBest Lap: Lap "), std::string::npos);
}

// The supplier feed connected as a user connects it ("AKS V2", "Process AKS",
// the server and its port, "AKS"), its position messages through the real
// client and dispatcher: the table a saved "Visible=1" showed at start-up,
// refreshed by its timer while "Telemetry" > "Enabled" is checked, gets a
// row for every car with a position, its latitude and longitude, the
// supplier as its source and the time of the fix, and follows a car that
// moves.
TEST_F(TelemetryTableTest, TheSupplierFeedsPositionsFillTheTableAndItFollowsThem) {
  TSupplierServer Server;
  TfrmTelemetryTable& W = StartWith("[Menu]\nmnuTelemetryEnabled=1\n[frmTelemetryTable]\nVisible=1\n");
  ASSERT_TRUE(W.isVisible());
  EXPECT_TRUE(W.tmrUpdateTelemetry.Enabled());
  Action("mnuAKSV2")->trigger();
  TfrmAKSWindow* Supplier = Main->AKSWindow();
  ASSERT_NE(Supplier, nullptr);
  if (!Supplier->ckProcessAKS->isChecked()) Supplier->ckProcessAKS->click();
  ASSERT_TRUE(Supplier->ckGPS->isChecked());
  Supplier->cbxAKSServer->setEditText("127.0.0.1");
  Supplier->edtAKSPort->setText(QString::number(Server.Port()));
  Supplier->ckAKS->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Server.Lines(1).empty(); }, 20000));
  Server.Send("JSON:1:gps:{\"gps\":{\"12\":{\"lat\":51500000,\"lon\":-120000,\"status\":2},"
              "\"7\":{\"lat\":27450000,\"lon\":-81350000,\"status\":1}}}\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(W, "7", "Lat") == "27.4500000"; }, 20000));
  const struct {
    const char* Car;
    const char* Lat;
    const char* Long;
  } Cars[] = {{"12", "51.5000000", "-0.1200000"}, {"7", "27.4500000", "-81.3500000"}};
  for (const auto& C : Cars) {
    SCOPED_TRACE(C.Car);
    EXPECT_EQ(Shown(W, C.Car, "Car"), C.Car);
    EXPECT_EQ(Shown(W, C.Car, "Lat"), C.Lat);
    EXPECT_EQ(Shown(W, C.Car, "Long"), C.Long);
    EXPECT_EQ(Shown(W, C.Car, "Status"), "X2");
    double Fix = 0;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t I = FindCompetitor(C.Car, -1, false);
      ASSERT_GE(I, 0);
      Fix = LiveCompetitors[size_t(I)].Live.SampleTOD;
    }
    EXPECT_GT(Fix, 0);
    EXPECT_EQ(Shown(W, C.Car, "TOD"), FormatSeconds(Fix / 1000.0, true, 3));
  }
  // Every text the table shows fits its cell, its titles too.
  {
    TStringGrid& G = *W.sgdTelemetry;
    const QFontMetrics M(G.font());
    for (int C = 0; C < G.ColCount(); ++C) {
      if (G.ColWidth(C) <= 0) continue;
      for (int R = 0; R < G.RowCount(); ++R)
        EXPECT_LE(M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))) + 4, G.ColWidth(C))
            << "\"" << G.Cell(C, R) << "\" in column " << G.Cell(C, 0);
    }
  }
  // The next fix moves car 12; the table follows on its own.
  Server.Send("JSON:2:gps:{\"gps\":{\"12\":{\"lat\":51510000,\"lon\":-130000}}}\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(W, "12", "Lat") == "51.5100000"; }, 20000));
  EXPECT_EQ(Shown(W, "12", "Long"), "-0.1300000");
  EXPECT_EQ(Shown(W, "7", "Lat"), "27.4500000");
  Supplier->ckAKS->click();
}

}  // namespace
