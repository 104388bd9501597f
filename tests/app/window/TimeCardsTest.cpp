// The time cards in the real main window: the results grid's double click
// and ShowTimeCard open, raise and cascade cards over the decoded Sebring
// session, cars are added to the newest card, the main window's time card
// pass refreshes the cards marked "Live Update", the options rebuild a card
// from the event loop, the custom views run only read-only queries, and the
// two-car view narrows the card to both cars around a moment.
#include "MainWindowFixture.h"

#include <algorithm>
#include <cstdio>
#include <QClipboard>
#include <QPrinter>
#include <QTabWidget>
#include <QTest>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "generated/MenuNames.h"
#include "tests/support/PdfText.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/RefreshFlags.h"
#include "model/LiveCars.h"
#include "model/LiveTrack.h"
#include "model/LiveLaps.h"
#include "model/TrackRecords.h"
#include "platform/db/DbQuery.h"
#include "platform/ini/IniFile.h"
#include "common/TimeText.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UserQuery.h"
#include "tests/support/QueryCancel.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/timecards/TimeCardWindow.h"

namespace {

class TimeCardsTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  std::vector<ILayoutWindow*>& Cards() { return Main->Windows().Registry.List(TWindowList::TimeCards); }
  ITimeCards& Service() {
    ITimeCards* S = Main->Host().Services().Find<ITimeCards>();
    EXPECT_NE(S, nullptr);
    return *S;
  }
  static TfrmTimeCard* CardNamed(const std::string& Name) {
    for (QWidget* W : QApplication::allWidgets())
      if (auto* C = dynamic_cast<TfrmTimeCard*>(W); C && C->objectName().toStdString() == Name) return C;
    return nullptr;
  }
  TfrmTimeCard& Card(size_t Slot) {
    ILayoutWindow* E = Cards().at(Slot);
    TfrmTimeCard* C = E ? CardNamed(E->Name()) : nullptr;
    EXPECT_NE(C, nullptr);
    return *C;
  }
  static size_t LapsOf(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    size_t N = 0;
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number)
        for (const TLapTimes& L : C.LapTimes) N += L.Lap > 0;
    return N;
  }
  static int DataRows(TfrmTimeCard& C) { return C.dbgResults->RowCount() - 1; }
  void StartWithSebring() {
    Seed("");
    Start({"-offline"});
    DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  }
  // The session stored as decode-log stores it: into a session file of its
  // own, the decoder writing the logs.
  void StartWithStoredSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  // The simulator's race of four laps decoded as the feed pump drains it;
  // its cars' numbers in the generator's order.
  static std::vector<std::string> DecodeSimRace() {
    TRaceOptions O;
    O.Laps = 4;
    DecodeFeedText(RaceLogText(O));
    std::vector<std::string> Numbers;
    const TRaceGenerator Race(O);
    for (const auto& C : Race.Cars()) Numbers.push_back(C.Number);
    return Numbers;
  }
  // The main menu's "Compare 2 Laps" answered in one go: the (car, lap) rows
  // its one card then shows; empty when it shows no filtered view.
  std::set<std::pair<std::string, int32_t>> CompareView(const std::string& Answer) {
    std::set<std::pair<std::string, int32_t>> Shown;
    Prompts.Expect(TPromptAnswer::Query(Answer));
    Action("mnuCompare2Laps")->trigger();
    EXPECT_EQ(Cards().size(), 1u);
    if (Cards().size() != 1u) return Shown;
    DbTable& T = *Card(0).Core.Table();
    EXPECT_TRUE(T.Filtered());
    for (T.First(); !T.Eof(); T.Next()) Shown.insert({T.Get("Car").AsString(), T.Get("Lap").AsInt32()});
    return Shown;
  }
  static void Click(TfrmTimeCard& C, const char* Item) {
    QAction* A = C.Menus().Action(C.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  // The grid's column of a field's title, and a row's text in it.
  static int ColumnOf(TfrmTimeCard& C, const std::string& Title) {
    for (int Col = 0; Col < C.dbgResults->ColCount(); ++Col)
      if (C.dbgResults->Cell(Col, 0) == Title) return Col;
    return -1;
  }
  static std::vector<std::string> ColumnTexts(TfrmTimeCard& C, const std::string& Title) {
    std::vector<std::string> Out;
    const int Col = ColumnOf(C, Title);
    for (int Row = 1; Col >= 0 && Row < C.dbgResults->RowCount(); ++Row) Out.push_back(C.dbgResults->Cell(Col, Row));
    return Out;
  }
  static int64_t StoredRows(const std::string& Table) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM " + Table);
    Q.Open();
    return Q.FieldByName("N").AsInt64();
  }
};

TEST_F(TimeCardsTest, AResultsRowsDoubleClickOpensThatCarsCard) {
  StartWithSebring();
  for (const char* Name : {"mnuTimeCard", "mnuCompare2Laps"}) EXPECT_TRUE(Action(Name)->isEnabled()) << Name;
  Main->WindowHooks.UpdateScoreboard();
  auto* Results = Main->findChild<TStringGrid*>("sgdSessionResults");
  ASSERT_NE(Results, nullptr);
  const int Nr = FindColumn(*Results, "Nr");
  const int Status = FindColumn(*Results, "Status");
  ASSERT_GE(Nr, 0);
  int Col = 1;
  while (Col == Status || Col == Nr) ++Col;
  const std::string Car = CarNumberOfCell(Results->Cell(Nr, 2));
  ASSERT_FALSE(Car.empty());
  const QPoint At = Results->CellRect(Col, 2).center();
  QTest::mousePress(Results->Viewport(), Qt::LeftButton, {}, At);
  QTest::mouseRelease(Results->Viewport(), Qt::LeftButton, {}, At);
  QTest::mouseDClick(Results->Viewport(), Qt::LeftButton, {}, At);
  ASSERT_EQ(Cards().size(), 1u);
  TfrmTimeCard& C = Card(0);
  EXPECT_TRUE(C.isVisible());
  EXPECT_EQ(C.objectName().toStdString(), "frmTimeCard_1");
  EXPECT_EQ(C.Core.CarList, Car);
  EXPECT_EQ(static_cast<size_t>(DataRows(C)), LapsOf(Car));
  EXPECT_NE(C.windowTitle().toStdString().find(" " + Car + " "), std::string::npos);
}

TEST_F(TimeCardsTest, ShowTimeCardReusesRaisesAndCascadesCards) {
  StartWithSebring();
  ITimeCards& S = Service();
  S.ShowTimeCard("45");
  S.ShowTimeCard("45");
  ASSERT_EQ(Cards().size(), 1u);
  TfrmTimeCard& First = Card(0);
  EXPECT_TRUE(First.isVisible());
  EXPECT_EQ(static_cast<size_t>(DataRows(First)), LapsOf("45"));
  S.ShowTimeCard("92");
  ASSERT_EQ(Cards().size(), 2u);
  TfrmTimeCard& Second = Card(1);
  EXPECT_EQ(Second.Core.Tag, 2);
  EXPECT_EQ(Second.pos(), First.pos() + QPoint(10, 10));
  // Cars added go to the newest card; its car list stays.
  ASSERT_TRUE(S.AddCars("44"));
  EXPECT_EQ(Second.Core.Cars, (std::vector<std::string>{"92", "44"}));
  EXPECT_EQ(Second.Core.CarList, "92");
  EXPECT_EQ(static_cast<size_t>(DataRows(Second)), LapsOf("92") + LapsOf("44"));
  // A closed card is hidden and forgets its cars: 45 gets a new card.
  First.Entry().Close();
  EXPECT_FALSE(First.isVisible());
  EXPECT_TRUE(First.Core.CarList.empty());
  EXPECT_FALSE(First.Core.HasTable());
  S.ShowTimeCard("45");
  ASSERT_EQ(Cards().size(), 3u);
  EXPECT_EQ(Card(2).Core.Tag, 3);
  // An empty car list raises the hidden card and fills it for every car.
  S.ShowTimeCard("");
  EXPECT_EQ(Cards().size(), 3u);
  EXPECT_TRUE(First.isVisible());
  EXPECT_TRUE(First.Checked("mnuShowAllCars"));
  EXPECT_GT(DataRows(First), DataRows(Card(2)));
  EXPECT_EQ(First.windowTitle().toStdString().rfind("Time Card for all cars [", 0), 0u);
}

TEST_F(TimeCardsTest, TheTimeCardPassRefreshesLiveCardsOfPendingCars) {
  StartWithSebring();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  ASSERT_NE(C.windowTitle().toStdString().rfind("Time Card for: ", 0), 0u);
  // Without "Live Update" the pass leaves the card alone.
  Main->Core().PendingTimeCards = {"45"};
  Main->WindowHooks.DisplayTimeCard();
  EXPECT_NE(C.windowTitle().toStdString().rfind("Time Card for: ", 0), 0u);
  QAction* Live = C.Menus().Action(C.Menus().Find("mnuLiveUpdate"));
  ASSERT_NE(Live, nullptr);
  Live->trigger();  // an option: the card rebuilds once control is back in the event loop
  QApplication::processEvents();
  ASSERT_TRUE(C.Core.HasTable());
  Main->Core().PendingTimeCards = {"92", "45"};
  Main->WindowHooks.DisplayTimeCard();
  EXPECT_EQ(C.windowTitle().toStdString().rfind("Time Card for:  45 [", 0), 0u) << C.windowTitle().toStdString();
  EXPECT_EQ(Main->Core().PendingTimeCards, std::vector<std::string>{"92"});
  EXPECT_EQ(static_cast<size_t>(DataRows(C)), LapsOf("45"));
}

TEST_F(TimeCardsTest, CustomQueriesRunOnlyOneStatementThatChangesNothing) {
  StartWithStoredSebring();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  const int Laps = DataRows(C);
  ASSERT_GT(Laps, 20);
  const int64_t Stored = StoredRows("SessionLog");
  ASSERT_GT(Stored, 0);
  const std::string Preset = "Custom Query (" + C.Core.TableName() + ")";
  // Statements that write are refused: the file keeps its rows and the card its table.
  for (const char* Sql : {"DELETE FROM SessionLog", "SELECT * FROM SessionLog; DELETE FROM SessionLog",
                          "DROP TABLE SessionLog", "UPDATE SessionLog SET LapTime = 0"}) {
    SCOPED_TRACE(Sql);
    Prompts.Clear();
    Prompts.Expect(TPromptAnswer::Query(Sql));
    Click(C, "mnuCustomQuery");
    ASSERT_EQ(Prompts.Asked(TPromptKind::InputQuery).size(), 1u);
    EXPECT_EQ(Prompts.Asked(TPromptKind::InputQuery)[0].Caption, Preset);
    ASSERT_EQ(Prompts.Messages().size(), 1u);
    EXPECT_EQ(Prompts.Messages()[0].rfind("The query was not run", 0), 0u);
    EXPECT_FALSE(C.ShowsCustomView());
    EXPECT_FALSE(C.Checked("mnuCustomQuery"));
    EXPECT_EQ(DataRows(C), Laps);
  }
  EXPECT_EQ(StoredRows("SessionLog"), Stored);
  // A query that does not name the card's table reads the session file.
  Prompts.Clear();
  Prompts.Expect(TPromptAnswer::Query("SELECT Number, Laps, ElapsedTime FROM SessionLog WHERE Laps > 0"));
  Click(C, "mnuCustomQuery");
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_TRUE(C.ShowsCustomView());
  EXPECT_TRUE(C.Checked("mnuCustomQuery"));
  EXPECT_EQ(C.dbgResults->Cell(0, 0), "Number");
  // Title clicks sort its rows: twice on "Laps" gives the most laps first.
  const int LapsCol = ColumnOf(C, "Laps");
  ASSERT_GE(LapsCol, 0);
  for (int I = 0; I < 2; ++I)
    QTest::mouseClick(C.dbgResults->Viewport(), Qt::LeftButton, {}, C.dbgResults->CellRect(LapsCol, 0).center());
  const std::vector<std::string> Sorted = ColumnTexts(C, "Laps");
  ASSERT_GT(Sorted.size(), 2u);
  EXPECT_GE(std::stoi(Sorted.front()), std::stoi(Sorted.back()));
  // An emptied box returns to the card's table.
  Prompts.Expect(TPromptAnswer::Query(""));
  Click(C, "mnuCustomQuery");
  EXPECT_FALSE(C.ShowsCustomView());
  EXPECT_FALSE(C.Checked("mnuCustomQuery"));
  EXPECT_EQ(DataRows(C), Laps);
}

TEST_F(TimeCardsTest, ALongCustomQueryLetsTheFeedGoOnAndCancelEndsIt) {
  StartWithStoredSebring();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  const int Laps = DataRows(C);
  // Every look at the clock ends a step; while the query runs another
  // thread decodes a record into the session, then Cancel is clicked.
  int64_t Now = 0;
  SetUserQueryClock([&Now] { return Now += 1000; });
  TCancelAfterFeed User;
  Prompts.Expect(TPromptAnswer::Query(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 30000000) SELECT COUNT(*) FROM c"));
  Click(C, "mnuCustomQuery");
  User.Stop();
  SetUserQueryClock(nullptr);
  EXPECT_TRUE(User.Shown());
  EXPECT_TRUE(User.FeedDone());
  // Stopped: the card keeps its table, no message.
  EXPECT_FALSE(C.ShowsCustomView());
  EXPECT_FALSE(C.Checked("mnuCustomQuery"));
  EXPECT_EQ(DataRows(C), Laps);
  EXPECT_TRUE(Prompts.Messages().empty());
}

TEST_F(TimeCardsTest, ALongQueryOfTheCardsOwnTableRunsInStepsUnderTheFeed) {
  StartWithStoredSebring();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  const int Laps = DataRows(C);
  ASSERT_GT(Laps, 20);
  const std::string T = C.Core.TableName();
  const std::string Long =
      "(SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 3000000) "
      "SELECT x FROM c)) > 0";
  const struct {
    const char* Name;
    bool Cancel;
  } Cases[] = {{"cancelled", true}, {"left to end", false}};
  for (const auto& K : Cases) {
    SCOPED_TRACE(K.Name);
    Prompts.Clear();
    int64_t Now = 0;
    SetUserQueryClock([&Now] { return Now += 1000; });
    TCancelAfterFeed User(K.Cancel);
    Prompts.Expect(TPromptAnswer::Query("SELECT * FROM " + T + " WHERE " + Long));
    Click(C, "mnuCustomQuery");
    User.Stop();
    SetUserQueryClock(nullptr);
    // The "Query running" window showed and the feed went on under it.
    EXPECT_TRUE(User.Shown());
    EXPECT_TRUE(User.FeedDone());
    EXPECT_TRUE(Prompts.Messages().empty());
    EXPECT_FALSE(UserQueryRunning());
    // Cancelled: the card keeps its table; else the rows of the card's table.
    EXPECT_EQ(C.ShowsCustomView(), !K.Cancel);
    EXPECT_EQ(C.Checked("mnuCustomQuery"), !K.Cancel);
    EXPECT_EQ(DataRows(C), Laps);
    if (C.ShowsCustomView()) {
      Prompts.Expect(TPromptAnswer::Query(""));
      Click(C, "mnuCustomQuery");
    }
  }
}

TEST_F(TimeCardsTest, PresetViewsOfTheCardsTable) {
  StartWithSebring();
  Service().ShowTimeCard("45,92");
  TfrmTimeCard& C = Card(0);
  // A count that is no number is reported and changes nothing.
  Prompts.Expect(TPromptAnswer::Input("three"));
  Click(C, "mnuTopLapsFilter");
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Invalid Number of Laps three. Please try again."});
  EXPECT_FALSE(C.ShowsCustomView());
  // Each car's three fastest laps; the box offers the statement, kept as it is.
  Prompts.Expect({TPromptAnswer::Input("3"), TPromptAnswer::Cancelled(TPromptKind::InputQuery)});
  Click(C, "mnuTopLapsFilter");
  EXPECT_TRUE(C.ShowsCustomView());
  std::vector<std::string> Cars = ColumnTexts(C, "Car");
  EXPECT_EQ(std::count(Cars.begin(), Cars.end(), "45"), 3);
  EXPECT_EQ(std::count(Cars.begin(), Cars.end(), "92"), 3);
  // Green laps only.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputQuery));
  Click(C, "mnuGreenLaps");
  const std::vector<std::string> Flags = ColumnTexts(C, "Flag");
  ASSERT_FALSE(Flags.empty());
  EXPECT_EQ(std::set<std::string>(Flags.begin(), Flags.end()), std::set<std::string>{"G"});
}

TEST_F(TimeCardsTest, TheTwoCarViewShowsBothCarsAroundTheChosenTime) {
  StartWithSebring();
  // The view's laps, from the decoded session: the lap of each car that
  // ends first at or after 1:05:00 marks the two ends, and every lap of the
  // two cars that ends between them (both included) is shown.
  using TLapKey = std::pair<std::string, int32_t>;
  std::set<TLapKey> Expected;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const auto EndAt = [](const TCompetitorInfo& Car) -> int64_t {
      for (const TLapTimes& L : Car.LapTimes)
        if (L.Lap > 0 && L.ElapsedTime >= 3900000) return L.ElapsedTime;
      return -1;
    };
    const TCompetitorInfo& A = LiveCompetitors[static_cast<size_t>(FindCompetitor("45"))];
    const TCompetitorInfo& B = LiveCompetitors[static_cast<size_t>(FindCompetitor("92"))];
    const int64_t EndA = EndAt(A), EndB = EndAt(B);
    ASSERT_GT(EndA, 0);
    ASSERT_GT(EndB, 0);
    for (const TCompetitorInfo* Car : {&A, &B})
      for (size_t J = 0; J < Car->LapTimes.size(); ++J) {
        const TLapTimes& L = Car->LapTimes[J];
        if (L.Lap > 0 && L.ElapsedTime >= std::min(EndA, EndB) && L.ElapsedTime <= std::max(EndA, EndB))
          Expected.insert({Car->Number, static_cast<int32_t>(J)});
      }
  }
  ASSERT_GE(Expected.size(), 2u);
  const auto Check = [&](TfrmTimeCard& C) {
    std::set<std::string> Cars;
    const int Col = ColumnOf(C, "Car");
    for (int Row = 1; Row < C.dbgResults->RowCount(); ++Row) Cars.insert(C.dbgResults->Cell(Col, Row));
    EXPECT_EQ(Cars, (std::set<std::string>{"45", "92"}));
    DbTable& T = *C.Core.Table();
    EXPECT_TRUE(T.Filtered());
    std::set<TLapKey> Shown;
    for (T.First(); !T.Eof(); T.Next()) Shown.insert({T.Get("Car").AsString(), T.Get("Lap").AsInt32()});
    EXPECT_EQ(Shown, Expected);
    EXPECT_EQ(DataRows(C), static_cast<int>(Expected.size()));
  };
  Service().ShowTimeCard("44");
  TfrmTimeCard& C = Card(0);
  // Everything in one answer: no further question.
  Prompts.Expect(TPromptAnswer::Query("45,92,1:05:00"));
  Click(C, "mnuCompare2Laps");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(C.Core.Cars, (std::vector<std::string>{"45", "92"}));
  Check(C);
  // One car: the second car and the time are asked for.
  Prompts.Clear();
  Prompts.Expect({TPromptAnswer::Query("45"), TPromptAnswer::Input("92"), TPromptAnswer::Input("1:05:00")});
  Click(C, "mnuCompare2Laps");
  ASSERT_EQ(Prompts.Asked().size(), 3u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "45,92,");
  EXPECT_EQ(Prompts.Asked()[1].Text, "Car 2:");
  EXPECT_EQ(Prompts.Asked()[2].Text, "ElapsedTime");
  Check(C);
  // An unknown car joins the live list and has no laps.
  Prompts.Clear();
  Prompts.Expect(TPromptAnswer::Query("777"));
  Click(C, "mnuCompare2Laps");
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Car 777 has no lap data."});
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_GE(FindCompetitor("777"), 0);
  }
  // A card's next fill ends the view.
  Click(C, "mnuRefresh");
  EXPECT_FALSE(C.Core.Table()->Filtered());
  EXPECT_EQ(static_cast<size_t>(DataRows(C)), LapsOf("45") + LapsOf("92"));
}

TEST_F(TimeCardsTest, TheTwoCarViewInsideLapOneShowsBothCarsFirstLap) {
  Seed("");
  Start({"-offline"});
  // The race's first two cars.
  const std::vector<std::string> Numbers = DecodeSimRace();
  const std::string A = Numbers.at(0), B = Numbers.at(1);
  // A time inside both cars' first laps: half the earlier end of lap 1.
  int64_t FirstLapEnd = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const std::string& Car : {A, B}) {
      const int32_t I = FindCompetitor(Car);
      ASSERT_GE(I, 0) << Car;
      const auto& Laps = LiveCompetitors[static_cast<size_t>(I)].LapTimes;
      ASSERT_GE(Laps.size(), 4u) << Car;
      ASSERT_EQ(Laps[1].Lap, 1) << Car;
      FirstLapEnd = FirstLapEnd == 0 ? Laps[1].ElapsedTime : std::min(FirstLapEnd, Laps[1].ElapsedTime);
    }
  }
  const int64_t Seconds = FirstLapEnd / 2000;
  char Target[16];
  std::snprintf(Target, sizeof Target, "%d:%02d", static_cast<int>(Seconds / 60), static_cast<int>(Seconds % 60));
  EXPECT_EQ(CompareView(A + "," + B + "," + Target), (std::set<std::pair<std::string, int32_t>>{{A, 1}, {B, 1}}));
}

TEST_F(TimeCardsTest, TheTwoCarViewAtAndAfterTheLastLapShowsTheLapsBetweenTheCarsLastLaps) {
  Seed("");
  Start({"-offline"});
  const std::vector<std::string> Numbers = DecodeSimRace();
  const std::string A = Numbers.at(0), B = Numbers.at(1);
  // Each car's completed laps: (elapsed time, lap), and the end of its last.
  std::map<std::string, std::vector<std::pair<int64_t, int32_t>>> Laps;
  std::map<std::string, int64_t> Last;
  bool InProgress = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const std::string& Car : {A, B}) {
      const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))];
      ASSERT_GE(C.Laps, 3) << Car;
      for (int32_t J = 1; J <= C.Laps; ++J) Laps[Car].push_back({C.LapTimes[J].ElapsedTime, C.LapTimes[J].Lap});
      Last[Car] = C.LapTimes[C.Laps].ElapsedTime;
      ASSERT_GT(Last[Car], 0) << Car;
      // The decoded race holds the entry of a lap begun after the line.
      InProgress = InProgress || static_cast<int32_t>(C.LapTimes.size()) > C.Laps + 1;
    }
  }
  ASSERT_TRUE(InProgress) << "no car has a lap in progress: the case is not met";
  const int64_t From = std::min(Last[A], Last[B]), To = std::max(Last[A], Last[B]);
  std::set<std::pair<std::string, int32_t>> Expected;
  for (const auto& [Car, List] : Laps)
    for (const auto& [Elapsed, Lap] : List)
      if (Elapsed >= From && Elapsed <= To) Expected.insert({Car, Lap});
  ASSERT_FALSE(Expected.empty());
  const auto Clock = [](int64_t Ms) {
    char T[32];
    const int64_t S = Ms / 1000;
    std::snprintf(T, sizeof T, "%d:%02d.%03d", static_cast<int>(S / 60), static_cast<int>(S % 60),
                  static_cast<int>(Ms % 1000));
    return std::string(T);
  };
  // Before the first lap, at the later car's last lap and after the finish:
  // each car's last lap bounds the view.
  for (const std::string& Target : {std::string("0:00"), Clock(To), Clock(To + 45 * 60 * 1000)}) {
    SCOPED_TRACE(Target);
    Prompts.Clear();
    EXPECT_EQ(CompareView(A + "," + B + "," + Target), Expected);
  }
}

TEST_F(TimeCardsTest, SummaryRowsLeaveASectionNoCarHasATimeInEmpty) {
  Seed("");
  Start({"-offline"});
  const std::string Car = DecodeSimRace().at(0);
  std::vector<std::pair<std::string, int64_t>> Bests;  // each section's session best
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t K = 0; K < TrackData.SectionList.size(); ++K)
      if (TrackData.SectionList[K].Name != "LAP" && TrackData.SectionList[K].Length > 0)
        Bests.emplace_back(TrackData.SectionList[K].Name,
                           K < SessionBestSectors.Sections.size() ? SessionBestSectors.Sections[K].SectionTime : 0);
  }
  // The race has sections without any time (the session's best is an hour).
  ASSERT_TRUE(std::any_of(Bests.begin(), Bests.end(), [](const auto& B) { return B.second >= 3599999; }));
  ASSERT_TRUE(std::any_of(Bests.begin(), Bests.end(), [](const auto& B) { return B.second > 0 && B.second < 3599999; }));
  Service().ShowTimeCard(Car);
  TfrmTimeCard& C = Card(0);
  Click(C, "mnuIncludeSessionSummary");
  QApplication::processEvents();
  ASSERT_TRUE(C.Core.HasTable());
  DbTable& T = *C.Core.Table();
  ASSERT_TRUE(T.Locate("Car", {DbValue(std::string("BTL"))}));
  for (const auto& [Name, Best] : Bests) {
    SCOPED_TRACE(Name);
    if (!T.HasField(Name)) continue;
    const DbValue V = T.Get(Name);
    if (Best >= 3599999)
      EXPECT_TRUE(V.IsNull()) << V.AsFloat();
    else
      EXPECT_NEAR(V.AsFloat(), Best / 1000.0, 1e-6);
  }
}

TEST_F(TimeCardsTest, TheFontColourIsReadAndWrittenAndSetFontRedrawsTheCard) {
  // Red text, as a saved settings file holds it.
  Seed("[F6]\nFontColor=255\n");
  Start({"-offline"});
  const std::string Car = DecodeSimRace().at(0);
  Service().ShowTimeCard(Car);
  TfrmTimeCard& C = Card(0);
  EXPECT_EQ(C.dbgResults->palette().color(QPalette::Text), QColor(255, 0, 0));
  // A plain cell of a lap row takes it (a white or shaded row).
  const int Lap = ColumnOf(C, "Lap");
  ASSERT_GE(Lap, 0);
  ASSERT_GT(C.dbgResults->RowCount(), 3);
  // Red, made readable on the row's colour: no green or blue in it.
  const TColor Text = C.dbgResults->CellLook(Lap, 2, TCellState{}).TextColor;
  EXPECT_GT(Text & 0xFFu, 0x80u) << std::hex << Text;
  EXPECT_EQ(Text & 0xFFFF00u, 0u) << std::hex << Text;
  Click(C, "Savelayout1");
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("F6", "FontColor", 0), 255);
  // "Set Font": the grid takes the font and its rows the font's height.
  const int Rows = DataRows(C);
  Prompts.Expect(TPromptAnswer::FontChoice({"DejaVu Sans", 16, 0}));
  Click(C, "mnuSetFont");
  EXPECT_EQ(C.dbgResults->font().pointSize(), 16);
  EXPECT_GE(C.dbgResults->RowHeight(1), QFontMetrics(C.dbgResults->font()).height());
  EXPECT_EQ(DataRows(C), Rows);
}

TEST_F(TimeCardsTest, ResetColumnsGivesItsOwnWidthsNotTheFirstBuilds) {
  Seed("");
  Start({"-offline"});
  Service().ShowTimeCard(DecodeSimRace().at(0));
  TfrmTimeCard& C = Card(0);
  const QFontMetrics M(C.dbgResults->font());
  const auto Width = [&C](const char* Title) {
    const int Col = ColumnOf(C, Title);
    return Col >= 0 ? C.dbgResults->ColWidth(Col) : -1;
  };
  const auto Of = [&M](const char* Sample) { return M.horizontalAdvance(Sample) + 10; };
  const struct {
    const char* Title;
    int First, Reset;
  } Cases[] = {{"P", Of("000.0000"), Of("000")},      {"Car", Of("000.0000"), Of("000")},
               {"Class", Of("XXXXX"), Of("000.0000")}, {"LapTime", Of("0:00.000"), Of("000.0000")},
               {"Lap", Of("000"), Of("000")},           {"ElapsedTime", Of("00:00:00.000"), Of("00:00:00.000")}};
  for (const auto& Case : Cases) EXPECT_EQ(Width(Case.Title), Case.First) << Case.Title;
  Click(C, "mnuResetColumns");
  for (const auto& Case : Cases) EXPECT_EQ(Width(Case.Title), Case.Reset) << Case.Title;
}

TEST_F(TimeCardsTest, TheMainMenusCompareUsesTheNewestCardWithoutLiveUpdate) {
  StartWithSebring();
  Prompts.Expect(TPromptAnswer::Query("45,92,1:05:00"));
  Action("mnuCompare2Laps")->trigger();
  ASSERT_EQ(Cards().size(), 1u);
  TfrmTimeCard& C = Card(0);
  EXPECT_FALSE(C.Checked("mnuLiveUpdate"));
  EXPECT_EQ(C.Core.Cars, (std::vector<std::string>{"45", "92"}));
  EXPECT_TRUE(C.Core.Table()->Filtered());
}

TEST_F(TimeCardsTest, OptionsRebuildTheCardAndItsSettingsAreKept) {
  StartWithSebring();
  Service().ShowTimeCard("92");
  TfrmTimeCard& C = Card(0);
  // A new user's card: the shared section's size.
  EXPECT_EQ(C.size(), QSize(640, 480));
  const int Laps = DataRows(C);
  Click(C, "mnuIncludeSessionSummary");
  // The table is dropped now and built again from the event loop.
  EXPECT_FALSE(C.Core.HasTable());
  QApplication::processEvents();
  ASSERT_TRUE(C.Core.HasTable());
  const std::vector<std::string> Cars = ColumnTexts(C, "Car");
  for (const char* Key : {"BTL", "VsTL", "P1TL", "VsP1TL", "P1BL", "VsP1BL"})
    EXPECT_EQ(std::count(Cars.begin(), Cars.end(), Key), 1) << Key;
  EXPECT_EQ(DataRows(C), Laps + 6);
  // The option was saved with the card's section; "F6" holds the place and
  // every card's column layout is in the ".dbg" file.
  C.setGeometry(120, 130, 700, 500);
  Click(C, "Savelayout1");
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_TRUE(Ini.ReadBool("frmTimeCard_1", "mnuIncludeSessionSummary", false));
  EXPECT_TRUE(Ini.ReadBool("frmTimeCard_1", "Visible", false));
  EXPECT_EQ(Ini.ReadInteger("F6", "Width", 0), 700);
  EXPECT_EQ(Ini.ReadInteger("F6", "Left", 0), 120);
  TDbGrid Layout;
  EXPECT_TRUE(Layout.LoadColumns(PathOf("korvane.dbg")));
  EXPECT_EQ(Layout.Columns().size(), C.dbgResults->Columns().size());
  // "Save CSV" writes the card's table.
  Prompts.Expect(TPromptAnswer::SaveFile(PathOf("card.csv")));
  Click(C, "mnuSaveCSV");
  std::ifstream Csv(PathOf("card.csv"));
  std::string Line;
  int Lines = 0;
  std::getline(Csv, Line);
  EXPECT_EQ(Line.rfind("P,Car,Class,PIC,Driver,Lap,LapTime,", 0), 0u) << Line;
  while (std::getline(Csv, Line)) ++Lines;
  EXPECT_EQ(Lines, DataRows(C));
}

TEST_F(TimeCardsTest, ALayoutOfFewerThanSixColumnsGivesTheDefaultColumns) {
  StartWithSebring();
  Service().ShowTimeCard("45");
  const size_t Full = Card(0).dbgResults->Columns().size();
  ASSERT_GT(Full, 6u);
  std::vector<TDbGridColumn> Five = Card(0).dbgResults->Columns();
  Five.resize(5);
  TDbGrid Short;
  Short.SetColumns(Five);
  ASSERT_TRUE(Short.SaveColumns(PathOf("korvane.dbg")));
  Service().ShowTimeCard("92");
  EXPECT_EQ(Card(1).dbgResults->Columns().size(), Full);
  // A layout of the card's own fields is kept, widths and all.
  std::vector<TDbGridColumn> Kept = Card(0).dbgResults->Columns();
  Kept[1].Width = 77;
  Short.SetColumns(Kept);
  ASSERT_TRUE(Short.SaveColumns(PathOf("korvane.dbg")));
  Service().ShowTimeCard("44");
  EXPECT_EQ(Card(2).dbgResults->Columns()[1].Width, 77);
}

TEST_F(TimeCardsTest, ADockedCardBehindAnotherPageWaitsUntilItIsShown) {
  StartWithSebring();
  QAction* Lock = Action("mnuDisableDocking");
  if (Lock->isChecked()) Lock->trigger();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  IniFile Ini;
  Ini.WriteBool("frmTimeCard_1", "Docked", true);
  Ini.WriteString("frmTimeCard_1", "DockSite", "pgMain");
  C.LoadSettings(&Ini, "");
  ASSERT_TRUE(C.Docked());
  QTabWidget* Pages = nullptr;
  for (QWidget* P = C.parentWidget(); P && !Pages; P = P->parentWidget()) Pages = qobject_cast<QTabWidget*>(P);
  ASSERT_NE(Pages, nullptr);
  int Own = -1;
  for (int I = 0; I < Pages->count(); ++I)
    if (Pages->widget(I)->isAncestorOf(&C)) Own = I;
  ASSERT_GE(Own, 0);
  ASSERT_GE(Pages->count(), 2);
  Pages->setCurrentIndex(Own == 0 ? 1 : 0);
  QApplication::processEvents();
  // Its page put behind another keeps its table; an option's rebuild waits.
  ASSERT_TRUE(C.Core.HasTable());
  Click(C, "mnuIncludeSessionSummary");
  QApplication::processEvents();
  EXPECT_FALSE(C.Core.HasTable());
  // Raised through ShowTimeCard: its page comes forward and it fills again.
  Service().ShowTimeCard("45");
  EXPECT_EQ(Cards().size(), 1u);
  EXPECT_EQ(Pages->currentIndex(), Own);
  ASSERT_TRUE(C.Core.HasTable());
  EXPECT_EQ(static_cast<size_t>(DataRows(C)), LapsOf("45") + 6);
}

TEST_F(TimeCardsTest, ThePrintedPagesShowEveryTitleAndTextWhole) {
  if (!HavePdfTools()) GTEST_SKIP() << "poppler-utils is missing (scripts/install-deps.sh installs it)";
  StartWithSebring();
  // A car of a class whose name is longer than the column's sample: cut,
  // "Prototype Am" would read as another class.
  std::string Car;
  const std::string Class = "Prototype Am";
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TCompetitorInfo& C : LiveCompetitors)
      if (Car.empty() && C.Laps > 3) {
        Car = C.Number;
        C.ClassName = Class;
      }
  }
  ASSERT_FALSE(Car.empty());
  Service().ShowTimeCard(Car);
  TfrmTimeCard& C = Card(0);
  TDbGrid& G = *C.dbgResults;
  std::vector<std::string> Titles;
  IGridDataset* D = G.Dataset();
  ASSERT_NE(D, nullptr);
  for (int F = 0; F < D->FieldCount(); ++F)
    if (G.FieldWidth(F) > 0 && D->Title(F).find(' ') == std::string::npos && D->Title(F).size() > 1)
      Titles.push_back(D->Title(F));
  ASSERT_GE(Titles.size(), 5u);
  const std::string File = PathOf("card-page.pdf");
  CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
  CurrentPrinter().setOutputFileName(QString::fromStdString(File));
  Prompts.Expect(TPromptAnswer::Print());
  Click(C, "mnuPrint");
  ASSERT_EQ(PdfFileFailure(File), "");
  std::vector<std::string> Needed = Titles;
  for (size_t From = 0; From < Class.size();) {
    const size_t To = std::min(Class.find(' ', From), Class.size());
    if (To > From) Needed.push_back(Class.substr(From, To - From));
    From = To + 1;
  }
  ExpectPagesPrintWhole(File, Needed);
}

TEST_F(TimeCardsTest, TheGridShowsTheCardsLooksAndItsOutputsReadBack) {
  StartWithSebring();
  Service().ShowTimeCard("45");
  TfrmTimeCard& C = Card(0);
  TDbGrid& G = *C.dbgResults;
  const int Status = ColumnOf(C, "Status"), Flag = ColumnOf(C, "Flag"), LapTime = ColumnOf(C, "LapTime");
  ASSERT_GE(Status, 0);
  ASSERT_GE(Flag, 0);
  ASSERT_GE(LapTime, 0);
  // Rows only where the cells are not selected (the current row is).
  int Pit = -1, Green = -1;
  for (int Row = 2; Row < G.RowCount(); ++Row) {
    if (Pit < 0 && G.Cell(Status, Row) == "P") Pit = Row;
    if (Green < 0 && G.Cell(Flag, Row) == "G") Green = Row;
  }
  ASSERT_GT(Pit, 0);
  ASSERT_GT(Green, 0);
  const TCellLook PitLook = G.CellLook(Status, Pit, TCellState{});
  EXPECT_EQ(PitLook.TextColor, ContrastColor(PitLook.Background, RGBColor(139, 0, 0)));
  EXPECT_EQ(G.CellLook(Flag, Green, TCellState{}).Background, RGBColor(0, 255, 0));
  // The lap time as the main window's "m:ss.nnn" shows it (a new user's: off).
  const std::string Shown = G.CellLook(LapTime, Pit, TCellState{}).Text;
  char Seconds[32];
  std::snprintf(Seconds, sizeof Seconds, "%.3f", std::stod(G.Cell(LapTime, Pit)));
  EXPECT_EQ(Shown, C.Options.ShowMinutes ? NormalizeTimeText(Seconds) : std::string(Seconds));

  // "Copy To Clipboard": the titles, then a line a row.
  Click(C, "mnuCopyToClipboard");
  const std::string Copied = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(Copied.rfind("P\tCar\tClass\t", 0), 0u) << Copied.substr(0, 40);
  ASSERT_FALSE(Copied.empty());
  const auto Lines = std::count(Copied.begin(), Copied.end(), '\n') + (Copied.back() == '\n' ? 0 : 1);
  EXPECT_EQ(Lines, G.RowCount());
  // "Print" to a PDF file.
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("card.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  Click(C, "mnuPrint");
  ASSERT_TRUE(std::filesystem::exists(PathOf("card.pdf")));
  std::ifstream Pdf(PathOf("card.pdf"), std::ios::binary);
  std::string Head(5, '\0');
  Pdf.read(Head.data(), 5);
  EXPECT_EQ(Head, "%PDF-");
  EXPECT_GT(std::filesystem::file_size(PathOf("card.pdf")), 1000u);
  // Closing the window hides the card, which says so and forgets its cars.
  C.close();
  EXPECT_FALSE(C.isVisible());
  EXPECT_EQ(C.windowTitle().toStdString(), "Hide");
  EXPECT_TRUE(C.Core.CarList.empty());
  EXPECT_EQ(Cards().size(), 1u);
}

}  // namespace
