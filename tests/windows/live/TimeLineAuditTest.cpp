// The time line audit in the real main window offscreen over the recorded
// Sebring session with its "$L" crossings (decoded with a session database
// open, the crossing refresh after each drain): "Line Audit" shows it, a
// line button fills its monitor, team car filter, the double click's
// selection, typed lines, the layout and the session clear.
#include "tests/app/window/MainWindowFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "engine/input/InputThread.h"
#include "model/Classes.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/DbGrid.h"
#include "tests/engine/input/FeedServer.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/live/TimeLineAuditWindow.h"

namespace {

class TimeLineAuditTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    if (Server) Server->Stop();
    TMainWindowTest::TearDown();
  }
  TfrmTimeLineAudit& Audit() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmTimeLineAudit"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmTimeLineAudit*>(L->Widget());
  }
  void StartSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    Decoder.CreateFilters(std::string());
    std::ifstream In(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
    for (std::string L; std::getline(In, L);) FeedLines.push_back(L + "\n");
  }
  // The recorded session names its lines but sends no track: a track of two
  // sections ending at its first two lines, injected as the operator would.
  void InjectSebringTrack() {
    std::vector<std::string> Lines;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const TTimeLine& L : TrackData.TimeLines) Lines.push_back(L.Name);
    }
    ASSERT_GE(Lines.size(), 2u);
    Main->Core().InjectRecord("$T,\"Sebring\",\"Sebring\",3.7,2,\"S01\",\"" + Lines[0] + "\",\"" + Lines[1] +
                              "\",95040,\"L02\",\"" + Lines[1] + "\",\"" + Lines[0] + "\",100000");
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_EQ(TrackData.Sections, 2);
  }
  // Feed lines [From, To) decoded a block at a time, the crossing refresh
  // after each block as after a drain.
  void Drain(size_t From, size_t To) {
    for (size_t I = From; I < To; I += 400) {
      std::string Block;
      for (size_t J = I; J < std::min(To, I + 400); ++J) Block += FeedLines[J];
      {
        // One decoder for the whole session, as the feed pump keeps it.
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        int32_t Result = 0;
        while (Decoder.PendingLength(Block) > 4 && Result != -1) {
          Result = Decoder.ProcessInput(Block);
          FeedMessage.clear();
        }
      }
      Main->Core().RefreshCrossingWindows();
    }
  }
  static QPushButton* AuditButton(TfrmTimeLineAudit::TMonitor& M, const std::string& Line) {
    for (QPushButton* B : M.Buttons)
      if (B->text().toStdString() == Line) return B;
    return nullptr;
  }
  // The line with the most crossings.
  static std::string BusiestLine() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    size_t Best = 0;
    std::string Name;
    for (size_t K = 0; K < CrossingsByLine.size() && K < TrackData.TimeLines.size(); ++K)
      if (CrossingsByLine[K].Crossings.size() > Best) {
        Best = CrossingsByLine[K].Crossings.size();
        Name = TrackData.TimeLines[K].Name;
      }
    return Name;
  }
  static size_t ShownCrossings(const std::string& Line) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t K = FindTimeLine(Line, false);
    // One row a car and elapsed time.
    std::set<std::pair<std::string, int64_t>> Rows;
    for (const TCrossingInfo& C : CrossingsByLine[size_t(K)].Crossings)
      if (C.TrackStatus != "U") Rows.emplace(C.Car, C.ElapsedTime);
    return Rows.size();
  }
  static void AuditClick(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  // Every line the server sent so far received by the input thread and
  // decoded.
  bool LiveFeedDecoded(size_t Lines) {
    return QTest::qWaitFor(
        [&] {
          if (Server->LinesSent() < Lines) return false;
          const TInputThread* Thread = Main->Feed().FeedInputThread();
          if (!Thread || Thread->LinesReceived() < Lines) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty() && !Main->Core().ProcessingInput();
        },
        60000);
  }
  // A T1 crossing of the generated race: the car, its elapsed ms and its
  // time from its last I2 crossing (the section that ends at T1).
  struct TT1Crossing {
    std::string Car;
    int64_t Elapsed = 0;
    int64_t Section = 0;
  };
  // A generated race of 5 laps and 8 cars served live, its race time held
  // at zero for the first StoppedClock seconds of green: the main window
  // started on it, the T1 monitor of "Line Audit" chosen before the green,
  // the race decoded to its end. The T1 crossings in Truth; returns the
  // session's start time (-1 when a step failed).
  int64_t LiveT1Audit(int64_t StoppedClock) {
    TRaceOptions O;
    O.Laps = 5;
    O.Cars = 8;
    TRaceGenerator Race(O);
    std::map<size_t, int64_t> LastI2;
    Race.SetCrossingObserver([&](const TRaceGenerator& R, const TRaceGenerator::TCrossing& X) {
      if (X.Line == 0) Truth.push_back({R.Cars()[X.Car].Number, X.AtMs, X.AtMs - LastI2[X.Car]});
      if (X.Line == 2) LastI2[X.Car] = X.AtMs;
    });
    std::vector<std::string> Before, After;
    while (!Race.Finished()) {
      const int64_t Second = Race.FeedSecond() + 1;
      for (std::string L : Race.NextSecond()) {
        if (Second >= Race.GreenSecond() && Second < Race.GreenSecond() + StoppedClock && L.rfind("$F,", 0) == 0) {
          // $F,laps,"to go","time of day","race time","flag"
          size_t Field = 0;
          for (int Comma = 0; Comma < 4; ++Comma) Field = L.find(',', Field) + 1;
          L.replace(Field, L.find(',', Field) - Field, "\"00:00:00\"");
        }
        (Second < Race.GreenSecond() ? Before : After).push_back(L + "\r\n");
      }
    }
    EXPECT_GT(Truth.size(), 20u);
    Server = std::make_unique<TFeedServer>();
    Server->AddLines(Before);
    Server->AddHold();
    Server->AddLines(After);
    Server->SetPace(200, 1);
    Server->Start();
    Seed("", std::to_string(Server->Port()));
    Start();
    if (!LiveFeedDecoded(Before.size())) return -1;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_LT(LiveSession.StartTime, 1);
    }
    Action("mnuLineAudit")->trigger();
    TfrmTimeLineAudit& W = Audit();
    if (!W.isVisible() || W.Monitors().empty()) return -1;
    QPushButton* T1 = AuditButton(*W.Monitors()[0], "T1");
    if (!T1) return -1;
    QTest::mouseClick(T1, Qt::LeftButton);
    Server->Release();
    if (!LiveFeedDecoded(Before.size() + After.size())) return -1;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.StartTime, TRaceGenerator::DayStartMs() + Race.GreenSecond() * 1000);
    return LiveSession.StartTime;
  }
  std::vector<std::string> FeedLines;
  TRMON Decoder;
  std::unique_ptr<TFeedServer> Server;
  std::vector<TT1Crossing> Truth;
};

TEST_F(TimeLineAuditTest, LineAuditShowsAMonitorThatFollowsTheChosenLineDrainByDrain) {
  StartSebring();
  Drain(0, FeedLines.size() / 10);
  InjectSebringTrack();
  Drain(FeedLines.size() / 10, FeedLines.size() / 2);
  QAction* Toggle = Action("mnuLineAudit");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  TfrmTimeLineAudit& W = Audit();
  EXPECT_FALSE(W.isVisible());
  Toggle->trigger();
  ASSERT_TRUE(W.isVisible());
  ASSERT_EQ(W.Monitors().size(), 1u);
  TfrmTimeLineAudit::TMonitor& M = *W.Monitors()[0];
  EXPECT_EQ(M.Line.TimeLine, "Tn");
  EXPECT_EQ(M.LineLabel->text(), "Tn");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_GT(TrackData.TimeLines.size(), 1u);
    EXPECT_EQ(M.Buttons.size(), TrackData.TimeLines.size());
  }
  const std::string Line = BusiestLine();
  QPushButton* B = AuditButton(M, Line);
  ASSERT_NE(B, nullptr) << Line;
  QTest::mouseClick(B, Qt::LeftButton);
  EXPECT_EQ(M.LineLabel->text().toStdString(), Line);
  ASSERT_GT(ShownCrossings(Line), 20u);
  EXPECT_EQ(M.Table->RecordCount(), static_cast<int>(ShownCrossings(Line)));
  EXPECT_EQ(M.Grid->RowCount() - 1, M.Table->RecordCount());
  // Following the end: the rest of the session's drains keep adding.
  EXPECT_EQ(M.Grid->Row(), M.Grid->RowCount() - 1);
  Drain(FeedLines.size() / 2, FeedLines.size());
  EXPECT_EQ(M.Table->RecordCount(), static_cast<int>(ShownCrossings(Line)));
  EXPECT_EQ(M.Grid->Row(), M.Grid->RowCount() - 1);
  // A time column narrower than its text grows after the paint.
  const int TodCol = M.Grid->ColumnOfField(M.Dataset->FindField("TOD"));
  M.Grid->SetColWidth(TodCol, 10);
  M.Grid->SetTopRow(1);
  M.Grid->CellLook(TodCol, 1);
  QApplication::processEvents();
  EXPECT_GT(M.Grid->ColWidth(TodCol), 10);
  // A refresh with nothing new keeps the rows.
  const int Rows = M.Table->RecordCount();
  Main->Core().RefreshCrossingWindows();
  EXPECT_EQ(M.Table->RecordCount(), Rows);
  // The session's SectionLog holds its table; the audit's tables are its own.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_TRUE(SessionDatabase->TableExists("SectionLog"));
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

// The T1 monitor over a generated race, sent live over the loopback feed.
// The monitor is chosen before the start; the race's clock records may hold
// the race time at zero for the first two and a half minutes of green, so
// that the crossings of the first lap come before the session's start is
// known (it becomes known with the first lap's end). At the race's end the
// monitor holds every T1 crossing of the race once, with its elapsed time
// and time of day from the start, in the order they happened.
TEST_F(TimeLineAuditTest, AT1MonitorChosenBeforeTheStartHoldsEveryCrossingOfTheRace) {
  const int64_t At = LiveT1Audit(150);
  ASSERT_GE(At, 0);
  TfrmTimeLineAudit::TMonitor& M = *Audit().Monitors()[0];
  std::vector<std::pair<std::string, int64_t>> Rows, Expected;
  M.Table->SetIndexName("");
  for (M.Table->First(); !M.Table->Eof(); M.Table->Next()) {
    Rows.emplace_back(M.Table->Get("Car").AsString(), M.Table->Get("ElapsedTime").AsInt64());
    EXPECT_EQ(M.Table->Get("TOD").AsInt64(), Rows.back().second + At) << Rows.back().first;
  }
  for (const TT1Crossing& X : Truth) Expected.emplace_back(X.Car, X.Elapsed);
  EXPECT_EQ(Rows, Expected);
  // What the grid shows: the first lap's crossings timed from the start.
  const int Tod = M.Grid->ColumnOfField(M.Dataset->FindField("TOD"));
  const int Elapsed = M.Grid->ColumnOfField(M.Dataset->FindField("ElapsedTime"));
  for (int Row = 1; Row <= 8; ++Row) {
    const int64_t E = Truth[size_t(Row - 1)].Elapsed;
    EXPECT_EQ(M.Grid->CellLook(Elapsed, Row).Text, AuditTimeText(E, 1)) << Row;
    EXPECT_EQ(M.Grid->CellLook(Tod, Row).Text, AuditTimeText(E + At, 1)) << Row;
  }
}

// With the start known from the green, each T1 row holds the car's time of
// the section that ends at T1 (the lap the crossing ends, not the one it
// starts), the last laps' too; copying the monitor gives the times in
// milliseconds.
TEST_F(TimeLineAuditTest, TheSectionTimeAtTheControlLineIsTheSectionTheCrossingEnds) {
  const int64_t Start = LiveT1Audit(0);
  ASSERT_GE(Start, 0);
  TfrmTimeLineAudit::TMonitor& M = *Audit().Monitors()[0];
  EXPECT_EQ(M.Line.Section, "S03");  // from I2 to T1
  std::vector<std::tuple<std::string, int64_t, int64_t>> Rows, Expected;
  M.Table->SetIndexName("");
  for (M.Table->First(); !M.Table->Eof(); M.Table->Next())
    Rows.emplace_back(M.Table->Get("Car").AsString(), M.Table->Get("ElapsedTime").AsInt64(),
                      M.Table->Get("SectionTime").IsNull() ? -1 : M.Table->Get("SectionTime").AsInt64());
  for (const TT1Crossing& X : Truth) Expected.emplace_back(X.Car, X.Elapsed, X.Section);
  EXPECT_EQ(Rows, Expected);
  const int Section = M.Grid->ColumnOfField(M.Dataset->FindField("SectionTime"));
  EXPECT_EQ(M.Grid->CellLook(Section, M.Table->RecordCount()).Text, AuditTimeText(Truth.back().Section, 1));
  // "Copy Data To Clipboard" on the monitor clicked: the titles, then a line
  // a row with the times as plain milliseconds.
  QTest::mouseClick(M.Grid->Viewport(), Qt::LeftButton, {}, M.Grid->CellRect(1, 2).center());
  AuditClick(Audit(), "mnuCopyDataToClipboard");
  const QStringList Lines = QGuiApplication::clipboard()->text().split("\r\n");
  ASSERT_EQ(Lines.size(), M.Table->RecordCount() + 1);
  EXPECT_EQ(Lines[0].toStdString(), "TOD\tElapsedTime\tSectionTime\tCar\tLap\tLine\tDelta\tFlag\t");
  const TT1Crossing& First = Truth.front();
  EXPECT_EQ(Lines[1].toStdString().substr(0, Lines[1].toStdString().find("\tT1\t")),
            std::to_string(First.Elapsed + Start) + "\t" + std::to_string(First.Elapsed) + "\t" +
                std::to_string(First.Section) + "\t" + First.Car + "\t2");  // in the lap it starts
}

TEST_F(TimeLineAuditTest, ACurrentRowFarFromTheEndStaysAndNearItFollows) {
  StartSebring();
  Drain(0, FeedLines.size() / 10);
  InjectSebringTrack();
  Drain(FeedLines.size() / 10, FeedLines.size() / 2);
  TfrmTimeLineAudit& W = Audit();
  W.show();
  TfrmTimeLineAudit::TMonitor& M = *W.Monitors()[0];
  const std::string Line = BusiestLine();
  QTest::mouseClick(AuditButton(M, Line), Qt::LeftButton);
  const int Rows = M.Table->RecordCount();
  ASSERT_GT(Rows, 20);
  const int Far = Rows - 10;  // the 10th row from the end: it stays
  M.Grid->SetCurrent(0, Far);
  M.Table->SetRecNo(Far);
  const std::string Car = M.Table->Get("Car").AsString();
  const int64_t Elapsed = M.Table->Get("ElapsedTime").AsInt64();
  Drain(FeedLines.size() / 2, FeedLines.size() * 3 / 4);
  ASSERT_GT(M.Table->RecordCount(), Rows);
  M.Table->SetRecNo(M.Grid->Row());
  EXPECT_EQ(M.Table->Get("Car").AsString(), Car);
  EXPECT_EQ(M.Table->Get("ElapsedTime").AsInt64(), Elapsed);
  // One row nearer the end: the grid goes to the last row.
  const int Near = M.Table->RecordCount() - 9;
  M.Grid->SetCurrent(0, Near);
  Drain(FeedLines.size() * 3 / 4, FeedLines.size());
  EXPECT_EQ(M.Grid->Row(), M.Table->RecordCount());
}

TEST_F(TimeLineAuditTest, TeamCarOnlyDoubleClickTypedLinesAndTheWidths) {
  StartSebring();
  Drain(0, FeedLines.size());
  TfrmTimeLineAudit& W = Audit();
  W.Undock();
  W.show();
  const std::string Line = BusiestLine();
  QTest::mouseClick(AuditButton(*W.Monitors()[0], Line), Qt::LeftButton);
  // "Add Monitor" while a "Tn" monitor waits adds nothing.
  AuditClick(W, "mnuAddMonitor");
  AuditClick(W, "mnuAddMonitor");
  ASSERT_EQ(W.Monitors().size(), 2u);
  TfrmTimeLineAudit::TMonitor& Second = *W.Monitors()[1];
  EXPECT_EQ(Second.Line.TimeLine, "Tn");
  // Typed answers that change nothing: "Tn", blanks, nothing.
  size_t Lines = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Lines = TrackData.TimeLines.size();
  }
  for (const char* Answer : {"Tn", "   ", ""}) {
    Prompts.Expect(TPromptAnswer::Input(Answer));
    QTest::mouseDClick(Second.LineLabel, Qt::LeftButton);
    EXPECT_EQ(Second.LineLabel->text(), "Tn") << Answer;
  }
  // A line named like a session table: the track takes it, every monitor
  // gets its button, and the session's SectionLog stays as it was.
  int64_t SectionRows = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM SectionLog");
    Q.Open();
    SectionRows = Q.FieldByName("N").AsInt64();
  }
  ASSERT_GT(SectionRows, 0);
  Prompts.Expect(TPromptAnswer::Input(" SectionLog "));
  QTest::mouseDClick(Second.LineLabel, Qt::LeftButton);
  EXPECT_EQ(Second.Line.TimeLine, "SectionLog");
  EXPECT_EQ(Second.Buttons.size(), Lines + 1);
  EXPECT_EQ(W.Monitors()[0]->Buttons.size(), Lines + 1);
  AuditClick(W, "mnuClearData");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(TrackData.TimeLines.size(), Lines + 1);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) AS N FROM SectionLog");
    Q.Open();
    EXPECT_EQ(Q.FieldByName("N").AsInt64(), SectionRows);
  }
  // Both monitors on the busy line; three monitors in 901 are 300 each.
  QTest::mouseClick(AuditButton(Second, Line), Qt::LeftButton);
  AuditClick(W, "mnuAddMonitor");
  ASSERT_EQ(W.Monitors().size(), 3u);
  W.resize(901 + (W.width() - W.contentsRect().width()), 400);
  for (const auto& M : W.Monitors()) EXPECT_EQ(M->GroupBox->width(), 300);
  // The double click selects a car in every monitor.
  TfrmTimeLineAudit::TMonitor& First = *W.Monitors()[0];
  ASSERT_GT(First.Table->RecordCount(), 5);
  const QRect Cell = First.Grid->CellRect(0, 3);
  First.Grid->SetCurrent(0, 3);
  First.Table->SetRecNo(3);
  const std::string Car = First.Table->Get("Car").AsString();
  const int64_t Elapsed = First.Table->Get("ElapsedTime").AsInt64();
  W.SelectCell(0, 3);
  EXPECT_EQ(W.SelectedCar(), Car);
  EXPECT_EQ(W.windowTitle().toStdString(),
            "Time Line Audit: #" + Car + " at " + AuditTimeText(Elapsed, 1) + " [TOD: " +
                AuditTimeText(Elapsed + LiveSession.StartTime, 1) + "]");
  const int CarCol = First.Grid->ColumnOfField(First.Dataset->FindField("Car"));
  for (const auto& M : W.Monitors()) {
    if (M->Line.TimeLine != Line) continue;
    // Each monitor of the line stands on the chosen crossing's time.
    M->Table->SetRecNo(M->Grid->Row());
    EXPECT_EQ(M->Table->Get("ElapsedTime").AsInt64(), Elapsed);
    for (int R = 1; R < M->Grid->RowCount(); ++R)
      if (M->Grid->Cell(CarCol, R) == Car) {
        EXPECT_EQ(M->Grid->CellLook(CarCol, R).Background, Main->Host().Settings().TeamCarColor);
      }
  }
  (void)Cell;
  // "Team Car Only" without a team car: no rows; with one, only its rows.
  AuditClick(W, "mnuTeamCarOnly");
  EXPECT_EQ(First.Table->RecordCount(), 0);
  AuditClick(W, "mnuTeamCarOnly");
  EXPECT_GT(First.Table->RecordCount(), 0);
  Main->Host().SetTeamCars(Car);
  AuditClick(W, "mnuTeamCarOnly");
  ASSERT_GT(First.Table->RecordCount(), 0);
  for (First.Table->First(); !First.Table->Eof(); First.Table->Next())
    EXPECT_EQ(First.Table->Get("Car").AsString(), Car);
}

TEST_F(TimeLineAuditTest, ANewSessionEmptiesTheTablesAndTheLayoutComesBack) {
  StartSebring();
  Drain(0, FeedLines.size() / 2);
  TfrmTimeLineAudit& W = Audit();
  W.show();
  const std::string Line = BusiestLine();
  QTest::mouseClick(AuditButton(*W.Monitors()[0], Line), Qt::LeftButton);
  ASSERT_GT(W.Monitors()[0]->Table->RecordCount(), 0);
  AuditClick(W, "SaveLayout1");
  const IniFile Saved(PathOf("korvane.ini"));
  EXPECT_EQ(Saved.ReadInteger("TimeLineAudit", "Monitors", 0), 1);
  EXPECT_EQ(Saved.ReadString("TimeLineAudit", "Line_0", ""), Line);
  EXPECT_TRUE(std::filesystem::exists(PathOf("TimeLineAudit.dbg")));
  // The session clear: emptied, read from the first crossing again; the
  // monitor of the last press goes.
  W.SetSelectedControl(W.Monitors()[0]->Grid);
  ASSERT_TRUE(Main->Core().Hooks.ClearData);
  Main->Core().Hooks.ClearData();
  EXPECT_TRUE(W.Monitors().empty());
  EXPECT_EQ(W.Tables().TableOf(Line).RecordCount(), 0);
  // The session again, then "Load Layout" brings the saved monitor back on
  // its line, read from the first crossing.
  Drain(0, FeedLines.size() / 2);
  AuditClick(W, "LoadLayout1");
  ASSERT_EQ(W.Monitors().size(), 1u);
  EXPECT_EQ(W.Monitors()[0]->Line.TimeLine, Line);
  EXPECT_EQ(W.Monitors()[0]->Table->RecordCount(), static_cast<int>(ShownCrossings(Line)));
}

}  // namespace
