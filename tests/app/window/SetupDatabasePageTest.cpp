// The setup dialog's "Database" page in the real main window over the
// session database of the recorded Sebring session: the tables and the
// custom SQL in their grids, "Select Session" offered only for SessionInfo,
// a restore from the file (and one aborted), and the merge of a second
// file with a table of its own.
#include "MainWindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <filesystem>
#include <mutex>
#include <thread>

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "engine/input/FeedConnection.h"
#include "engine/input/FeedServer.h"
#include "engine/input/MainCore.h"
#include "model/SectionTimes.h"
#include "platform/ui/UserQuery.h"
#include "tests/support/QueryCancel.h"
#include "tests/support/SessionFileCopy.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "engine/input/InputThread.h"
#include "windows/frame/host/WindowHost.h"
#include "model/CompetitorRecords.h"
#include "model/SessionRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveCars.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"

#include <sqlite3.h>
#include "platform/ui/DbGrid.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/SetupWindow.h"

namespace {

class SetupDatabasePageTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (QWidget* D = Main ? Main->findChild<QWidget*>("frmSetup") : nullptr) D->hide();
    CloseQuietly();
    if (Server) Server->Stop();
    SetUserQueryClock(nullptr);
    TDbGrid::SetStepClock(nullptr);
    TDatabasePage::SetStepClock(nullptr);
    TMainWindowTest::TearDown();
  }
  // Rows of the session's tables as another connection reads them from
  // the file (what is committed).
  struct TStored {
    int64_t Crossings = 0, Sections = 0;
    bool operator==(const TStored&) const = default;
  };
  static TStored StoredIn(const std::string& File) {
    DbDatabase Db("Count", File);
    Db.Open();
    TStored S;
    for (auto [Table, Into] : {std::pair{"LineCrossingLog", &S.Crossings}, std::pair{"SectionLog", &S.Sections}}) {
      DbQuery Q(&Db, std::string("SELECT COUNT(*) FROM ") + Table);
      Q.Open();
      *Into = Q.Field(0).AsInt64();
    }
    return S;
  }
  // The feed's rows of the file, as another connection reads them, in the
  // order they were written: a crossing by car, line, time and lap; a
  // section by car, section, time and lap; a lap by car, lap and time.
  static std::vector<std::string> RowsIn(const std::string& File) {
    DbDatabase Db("Rows", File);
    Db.Open();
    std::vector<std::string> Rows;
    for (const char* Sql :
         {"SELECT 'C', Number, TimeLine, ElapsedTime, Lap FROM LineCrossingLog ORDER BY rowid",
          "SELECT 'S', Number, Section, ElapsedTime, SectionTime, Lap FROM SectionLog ORDER BY rowid",
          "SELECT 'L', Number, Laps, ElapsedTime, LapTime FROM SessionLog ORDER BY rowid"}) {
      DbQuery Q(&Db, Sql);
      Q.Open();
      for (Q.First(); !Q.Eof(); Q.Next()) {
        std::string Row;
        for (int F = 0; F < Q.FieldCount(); ++F) Row += Q.Field(F).AsString() + "|";
        Rows.push_back(Row);
      }
    }
    return Rows;
  }
  // The laps of the live model: what a window shows of the race.
  static int64_t LiveLaps() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    int64_t Laps = 0;
    for (const TCompetitorInfo& Car : LiveCompetitors) Laps += Car.Laps;
    return Laps;
  }
  // The generated race served by a loopback feed in two parts: AtHold runs
  // once the first part is decoded by the program's pump, then the rest is
  // served and decoded. The session database's file.
  // FeedUnder: the rest is served (at a pace a statement can be seen under)
  // while AtHold runs.
  std::string Replay(const std::function<void()>& AtHold, bool FeedUnder = false) {
    TRaceOptions O;
    O.Laps = 4;
    O.Cars = 10;
    TRaceGenerator Race(O);
    std::vector<std::string> Lines;
    while (!Race.Finished())
      for (std::string& L : Race.NextSecond()) Lines.push_back(L + "\r\n");
    const size_t Half = Lines.size() / 2;
    Server = std::make_unique<TFeedServer>();
    Server->AddLines(Lines, 0, Half);
    Server->AddHold();
    Server->AddLines(Lines, Half);
    if (FeedUnder)
      Server->SetPace(10, 5);
    else
      Server->SetPace(400, 1);
    Server->Start();
    Seed("", std::to_string(Server->Port()));
    Start();
    const auto Decoded = [&](size_t Count) {
      return QTest::qWaitFor(
          [&] {
            const TInputThread* Thread = Main->Feed().FeedInputThread();
            if (!Thread || Thread->LinesReceived() < Count) return false;
            std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
            return FeedBuffer.empty() && !Main->Core().ProcessingInput();
          },
          60000);
    };
    EXPECT_TRUE(Decoded(Half));
    if (FeedUnder) Server->Release();
    AtHold();
    Server->Release();
    EXPECT_TRUE(Decoded(Lines.size()));
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return SessionDatabase && SessionDatabase->IsOpen() ? SessionDatabase->FileName() : std::string();
  }
  // A fresh program over an empty data folder.
  void Restart() {
    CloseQuietly();
    Main.reset();
    if (Server) Server->Stop();
    Server.reset();
    CloseSessionDatabase();
    ResetModel();
    std::filesystem::remove_all(DataDir + "/Databases");
  }
  std::unique_ptr<TFeedServer> Server;
  // The recorded session decoded into its own session database file.
  void StartWithStoredSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  TDatabasePage* Open() {
    Action("mnuConfiguration")->trigger();
    auto* D = Main->findChild<TfrmSetup*>("frmSetup");
    if (!D || !D->SelectPage("tabDatabase")) return nullptr;
    return dynamic_cast<TDatabasePage*>(D->pgMain->currentWidget());
  }
  static void Choose(TDatabasePage& P, const char* Table) {
    P.cbxTables->setEditText(Table);
    P.cbxTablesChange();
  }
  static void Leave(QLineEdit* E) {
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(E, &Out);
  }
  static void Enter(TDatabasePage& P, const std::string& Sql) {
    P.edtCustomQuery->setText(QString::fromStdString(Sql));
    QTest::keyClick(P.edtCustomQuery, Qt::Key_Return);
  }
  static int64_t Count(const std::string& Table) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM " + Table);
    Q.Open();
    return Q.Field(0).AsInt64();
  }
  // Whether, inside one turn of the event loop of a long piece of work, the
  // input thread took in 50 more feed lines and another thread could take
  // the model's lock (what the decoder needs).
  bool FeedGoesOn() {
    const TInputThread* Thread = Main->Feed().FeedInputThread();
    if (!Thread) return false;
    const uint64_t From = Thread->LinesReceived();
    return QTest::qWaitFor(
        [&] {
          return Thread->LinesReceived() >= From + 50 && LockFreeToAnotherThread(FeedBufferLock);
        },
        20000);
  }
  static QWidget* QueryRunning() {
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (Top->objectName() == "frmQueryRunning" && Top->isVisible()) return Top;
    return nullptr;
  }
  static size_t Cars() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return LiveCompetitors.size();
  }
};

TEST_F(SetupDatabasePageTest, TablesCustomSqlAndTheSessionItem) {
  StartWithStoredSebring();
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  EXPECT_GE(P->cbxTables->findText("SessionInfo"), 0);
  EXPECT_GE(P->cbxTables->findText("Stints"), 0);
  Choose(*P, "Stints");
  const int StintRows = P->dbgSelectedTable->RowCount();
  EXPECT_EQ(StintRows - 1, Count("Stints"));
  // A typed name the database lacks leaves the grid.
  Choose(*P, "NoSuchTable");
  EXPECT_EQ(P->ShownTable(), "Stints");
  EXPECT_EQ(P->dbgSelectedTable->RowCount(), StintRows);
  // "Select Session" only on "Tables" with SessionInfo shown.
  P->ppmDatabasePopup();
  EXPECT_FALSE(P->mnuSelectSession->isVisible());
  Choose(*P, "SessionInfo");
  P->ppmDatabasePopup();
  EXPECT_TRUE(P->mnuSelectSession->isVisible());
  P->pgDatabaseTables->setCurrentIndex(1);
  P->ppmDatabasePopup();
  EXPECT_FALSE(P->mnuSelectSession->isVisible());

  // A SELECT shows its rows; "select" in lower case runs as a statement.
  Enter(*P, "SELECT * FROM SessionInfo");
  EXPECT_EQ(P->dbgCustomQuery->RowCount() - 1, Count("SessionInfo"));
  Enter(*P, "select * from SessionInfo");
  EXPECT_LE(P->dbgCustomQuery->RowCount(), 1);
  EXPECT_TRUE(Prompts.Messages().empty());
  // A changing statement runs once for Enter and the leave after it.
  const int64_t Flags = Count("FlagTimes");
  Enter(*P, "INSERT INTO FlagTimes (TOD) VALUES (1)");
  Leave(P->edtCustomQuery);
  EXPECT_EQ(Count("FlagTimes"), Flags + 1);
  Enter(*P, "SELECT nonsense FROM");
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_EQ(Prompts.Messages().back(), "Error opening SQL Query. Please confirm Query.");
  Enter(*P, "DROP TABLE NoSuchTable");
  EXPECT_EQ(Prompts.Messages().back(), "Error executing SQL Query. Please confirm Query.");
}

TEST_F(SetupDatabasePageTest, TransactionStatementsAreRefusedAndTheFeedsRowsAreKept) {
  // Without the page.
  const std::string Plain = Replay([] {});
  ASSERT_FALSE(Plain.empty());
  const TStored Expected = StoredIn(Plain);
  EXPECT_GT(Expected.Crossings, 100);
  EXPECT_GT(Expected.Sections, 100);
  Restart();

  // Typed into Custom Query half-way: each refused with a message, nothing
  // left open on the session's connection.
  std::vector<std::string> Refused;
  const std::string File = Replay([&] {
    TDatabasePage* P = Open();
    ASSERT_NE(P, nullptr);
    P->pgDatabaseTables->setCurrentIndex(1);
    for (const char* Sql : {"BEGIN", "COMMIT", "ROLLBACK", "begin transaction", "SAVEPOINT s", "RELEASE s",
                            "SELECT COUNT(*) FROM SectionLog; BEGIN"}) {
      const size_t Before = Prompts.Messages().size();
      Enter(*P, Sql);
      ASSERT_EQ(Prompts.Messages().size(), Before + 1) << Sql;
      Refused.push_back(Prompts.Messages().back());
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_TRUE(sqlite3_get_autocommit(SessionDatabase->Handle())) << Sql;
    }
  });
  for (const std::string& M : Refused) EXPECT_EQ(M.rfind("The query was not run: BEGIN, COMMIT", 0), 0u) << M;
  // Every row the feed wrote is in the file, before the program ends.
  EXPECT_EQ(StoredIn(File), Expected);
}

TEST_F(SetupDatabasePageTest, EveryStatementOfATextRunsAndSameNamedColumnsKeepTheirValues) {
  StartWithStoredSebring();
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  ASSERT_GT(Count("FlagTimes"), 0);
  ASSERT_GT(Count("Stints"), 0);
  Enter(*P, "DELETE FROM FlagTimes; DELETE FROM Stints");
  EXPECT_EQ(Count("FlagTimes"), 0);
  EXPECT_EQ(Count("Stints"), 0);
  EXPECT_TRUE(Prompts.Messages().empty());
  // A failing statement in the middle: the first ran, the last did not, and
  // the message says so.
  Enter(*P, "INSERT INTO FlagTimes (TOD) VALUES (1); DELETE FROM NoSuchTable; INSERT INTO Stints (Number) VALUES ('9')");
  EXPECT_EQ(Count("FlagTimes"), 1);
  EXPECT_EQ(Count("Stints"), 0);
  ASSERT_EQ(Prompts.Messages().size(), 1u);
  EXPECT_EQ(Prompts.Messages()[0].rfind("Error executing SQL Query. Please confirm Query.\nStatement 2 of 3 failed", 0),
            0u)
      << Prompts.Messages()[0];

  // Two columns of one name: each shows its own field.
  Enter(*P,
        "SELECT a.IDX, b.IDX FROM LineCrossingLog a, LineCrossingLog b WHERE b.IDX = a.IDX + 1 ORDER BY a.IDX LIMIT 5");
  TDbGrid& G = *P->dbgCustomQuery;
  ASSERT_EQ(G.RowCount(), 6);
  ASSERT_EQ(G.ColCount(), 2);
  for (int R = 1; R < G.RowCount(); ++R)
    EXPECT_EQ(std::stoll(G.Cell(1, R)), std::stoll(G.Cell(0, R)) + 1) << R;
}

// A query of one row, and the last row of a longer one, shows its values:
// each cell against what the same statement reads from the session.
TEST_F(SetupDatabasePageTest, AOneRowResultShowsItsValues) {
  Replay([] {});
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  ASSERT_GT(Count("SectionLog"), 2);
  struct TCase {
    const char* Sql;
    int Rows;
  };
  const TCase Cases[] = {
      {"SELECT count(*) FROM SectionLog", 1},
      {"SELECT Number, Lap FROM SectionLog ORDER BY IDX LIMIT 1", 1},
      {"SELECT 5, 'abc'", 1},
      {"SELECT Number, Lap FROM SectionLog ORDER BY IDX LIMIT 2", 2},
      {"SELECT Number, Lap FROM SectionLog ORDER BY IDX LIMIT 3", 3},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Sql);
    Enter(*P, C.Sql);
    std::vector<std::vector<std::string>> Want;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      DbQuery Q(SessionDatabase, C.Sql);
      Q.Open();
      for (; !Q.Eof(); Q.Next()) {
        std::vector<std::string>& Row = Want.emplace_back();
        for (int F = 0; F < Q.FieldCount(); ++F) Row.push_back(Q.Field(F).AsString());
      }
    }
    ASSERT_EQ(static_cast<int>(Want.size()), C.Rows);
    TDbGrid& G = *P->dbgCustomQuery;
    ASSERT_EQ(G.RowCount(), C.Rows + 1);
    for (int R = 1; R <= C.Rows; ++R)
      for (int F = 0; F < G.ColCount(); ++F) {
        EXPECT_FALSE(G.Cell(F, R).empty()) << R << "," << F;
        EXPECT_EQ(G.Cell(F, R), Want[static_cast<size_t>(R - 1)][static_cast<size_t>(F)]) << R << "," << F;
      }
  }
}

TEST_F(SetupDatabasePageTest, ALongQueryLetsTheFeedGoOnAndCancelEndsIt) {
  StartWithStoredSebring();
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  // Every look at the clock ends a step.
  int64_t Now = 0;
  SetUserQueryClock([&Now] { return Now += 1000; });
  // While the query runs, another thread decodes a record into the session;
  // then Cancel is clicked where the user clicks it.
  TCancelAfterFeed User;
  Enter(*P, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 30000000) SELECT COUNT(*) FROM c");
  User.Stop();
  EXPECT_TRUE(User.Shown());
  EXPECT_TRUE(User.FeedDone());
  // Stopped: no rows, no message, and the window is gone.
  EXPECT_LE(P->dbgCustomQuery->RowCount(), 1);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_FALSE(UserQueryRunning());
  for (QWidget* Top : QApplication::topLevelWidgets()) EXPECT_NE(Top->objectName().toStdString(), "frmQueryRunning");
}

TEST_F(SetupDatabasePageTest, AWritingStatementRunsInStepsUnderTheFeedAndCancelRollsItBack) {
  const std::string Plain = Replay([] {});
  ASSERT_FALSE(Plain.empty());
  const TStored Expected = StoredIn(Plain);
  const std::vector<std::string> ExpectedRows = RowsIn(Plain);
  Restart();
  const char* Numbers =
      "CREATE TABLE Numbers AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 2000000) "
      "SELECT x FROM c";
  const char* Long = "(SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT "
                     "3000000) SELECT x FROM c)) > 0";
  const struct {
    const char* Name;
    std::string Sql;
    bool Cancel;
    int64_t Rows;  // of Numbers afterwards; -1: no such table
  } Cases[] = {
      {"a statement that ends", Numbers, false, 2000000},
      {"a statement cancelled", Numbers, true, -1},
      {"a delete cancelled", std::string("DELETE FROM SectionLog WHERE ") + Long, true, -1},
      // The feed's own table written and committed under the feed.
      {"an update of the feed's rows that ends", std::string("UPDATE SectionLog SET Lap = Lap WHERE ") + Long, false,
       -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (Main) Restart();
    // Every look at the clock ends a step.
    int64_t Now = 0;
    SetUserQueryClock([&Now] { return Now += 1000; });
    bool Shown = false, FedUnder = false, LapsUnder = false, StoredUnder = false;
    int64_t SectionsBefore = -1, SectionsAfter = -1;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      QWidget* W = QueryRunning();
      if (!W || Shown) return;
      Shown = true;
      // The user waits for the feed to go on under the statement, then
      // cancels it or lets it end.
      FedUnder = FeedGoesOn();
      // Meanwhile the statement still runs, and the live model follows
      // the feed: laps are decoded, and their sections are stored (the
      // store reads its own rows back).
      const int64_t Laps = LiveLaps(), Sections = Count("SectionLog");
      LapsUnder = QTest::qWaitFor([&] { return LiveLaps() > Laps + 2; }, 20000) && UserQueryRunning();
      StoredUnder = Count("SectionLog") > Sections;
      if (C.Cancel)
        if (auto* Cancel = W->findChild<QPushButton*>("btnCancelQuery")) Cancel->click();
    });
    Watch.start(1);
    const std::string File = Replay(
        [&] {
          TDatabasePage* P = Open();
          ASSERT_NE(P, nullptr);
          SectionsBefore = Count("SectionLog");
          Enter(*P, C.Sql);
          SectionsAfter = Count("SectionLog");
          EXPECT_FALSE(UserQueryRunning());
          EXPECT_EQ(QueryRunning(), nullptr);
        },
        true);
    Watch.stop();
    SetUserQueryClock(nullptr);
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(FedUnder);
    EXPECT_TRUE(LapsUnder);
    EXPECT_TRUE(StoredUnder);
    EXPECT_TRUE(Prompts.Messages().empty()) << (Prompts.Messages().empty() ? "" : Prompts.Messages().back());
    // Nothing announced a store that failed.
    for (const std::string& A : Main->Core().Announcements()) EXPECT_EQ(A.find("could not be written"), std::string::npos) << A;
    // Cancelled: rolled back whole; the feed's rows are kept.
    if (C.Cancel) {
      EXPECT_GE(SectionsAfter, SectionsBefore);
    }
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      EXPECT_EQ(SessionDatabase->TableExists("Numbers"), C.Rows >= 0);
    }
    if (C.Rows >= 0) {
      EXPECT_EQ(Count("Numbers"), C.Rows);
    }
    // Every row the feed gave is in the file, once, in the feed's order.
    EXPECT_EQ(StoredIn(File), Expected);
    EXPECT_EQ(RowsIn(File), ExpectedRows);
  }
}

TEST_F(SetupDatabasePageTest, ALargeTableIsSizedInStepsThatLeaveTheLockFree) {
  StartWithStoredSebring();
  const int64_t Rows = Count("LineCrossingLog");
  ASSERT_GT(Rows, 100);
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  int64_t Now = 0;
  TDbGrid::SetStepClock([&Now] { return Now += 1000; });
  Choose(*P, "LineCrossingLog");
  TDbGrid& G = *P->dbgSelectedTable;
  EXPECT_EQ(G.RowCount() - 1, Rows);
  // The pass has only begun: the program goes on, and so can the feed.
  EXPECT_TRUE(G.AutoWidthRunning());
  EXPECT_TRUE(LockFreeToAnotherThread(FeedBufferLock));
  // Every record visited, then the widths set once.
  const std::vector<int> Before = G.FieldWidths();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !G.AutoWidthRunning(); }, 60000));
  const std::vector<int> After = G.FieldWidths();
  EXPECT_NE(Before, After);
  for (int W : After) EXPECT_GT(W, 5);
}

TEST_F(SetupDatabasePageTest, ADroppedTableIsToldOnceAndTheFeedGoesOn) {
  const std::string File = Replay([&] {
    TDatabasePage* P = Open();
    ASSERT_NE(P, nullptr);
    Enter(*P, "DROP TABLE SectionLog");
    EXPECT_TRUE(Prompts.Messages().empty());
  });
  ASSERT_FALSE(File.empty());
  size_t Told = 0;
  for (const std::string& A : Main->Core().Announcements())
    if (A.rfind("ERROR: the SectionLog row of car ", 0) == 0) ++Told;
  EXPECT_EQ(Told, 1u);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_GT(SectionLogFailures().Rows, 1);
}

TEST_F(SetupDatabasePageTest, RestoreSelectSessionAndAbort) {
  StartWithStoredSebring();
  const size_t Stored = Cars();
  ASSERT_GT(Stored, 10u);
  const std::string File = SessionDatabase->FileName();
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  TInputThread* Thread = Main->Feed().FeedInputThread();
  const int32_t Holds = Thread ? Thread->Holds() : 0;
  // A timer due at once fires in the load's first turn of the event loop.
  int32_t HeldDuring = -1;
  std::string CaptionDuring;
  QTimer::singleShot(0, P, [&] {
    HeldDuring = Thread ? Thread->Holds() : 0;
    CaptionDuring = P->btnSelectDatabase->text().toStdString();
  });
  ResetModel();
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  P->btnSelectDatabase->click();
  EXPECT_EQ(Prompts.Asked().back().Caption, "Open Session to load");
  EXPECT_EQ(Cars(), Stored);
  EXPECT_EQ(P->btnSelectDatabase->text().toStdString(), "Restore Session");
  EXPECT_EQ(CaptionDuring, "Abort Restore.");
  if (Thread) {
    EXPECT_EQ(HeldDuring, Holds + 1);
    EXPECT_EQ(Thread->Holds(), Holds);
  }

  // A second click, on "Abort Restore." while the load runs, reaches the
  // button and stops the load early.
  bool Clicked = false;
  QTimer::singleShot(0, P, [&] {
    if (P->btnSelectDatabase->text() != "Abort Restore.") return;
    Clicked = true;
    QTest::mouseClick(P->btnSelectDatabase, Qt::LeftButton);
  });
  ResetModel();
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  P->btnSelectDatabase->click();
  EXPECT_EQ(P->btnSelectDatabase->text().toStdString(), "Restore Session");
  size_t Laps = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) Laps += C.LapTimes.size();
  }
  EXPECT_TRUE(Clicked);
  ResetModel();
  Prompts.Expect(TPromptAnswer::OpenFile(File));
  P->btnSelectDatabase->click();
  size_t AllLaps = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) AllLaps += C.LapTimes.size();
  }
  EXPECT_LT(Laps, AllLaps);

  // "Select Session" on a row without a start time loads the latest session.
  Enter(*P, "UPDATE SessionInfo SET StartDateTime = NULL");
  P->pgDatabaseTables->setCurrentIndex(0);
  Choose(*P, "SessionInfo");
  ResetModel();
  P->mnuSelectSession->trigger();
  EXPECT_EQ(Cars(), Stored);
  EXPECT_EQ(P->btnSelectDatabase->text().toStdString(), "Restore Session");
}

TEST_F(SetupDatabasePageTest, MergeNamesOnlyTheTableTheSessionLacks) {
  StartWithStoredSebring();
  const std::string Second = PathOf("Second.abs");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CopySessionFile(SessionDatabase->FileName(), Second);
  }
  {
    DbDatabase Extra("Extra", Second);
    Extra.Open();
    Extra.Execute("CREATE TABLE OnlyInSecond (A INTEGER)");
    Extra.Close();
  }
  const int64_t Stints = Count("Stints"), Sessions = Count("SessionInfo");
  TDatabasePage* P = Open();
  ASSERT_NE(P, nullptr);
  // The copy holds the open session's code: the merge asks first, and a "No"
  // writes nothing.
  Prompts.Expect(TPromptAnswer::OpenFile(Second));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  P->btnMergeSessions->click();
  ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::Confirm).back().Caption, "Merge Sessions");
  EXPECT_NE(Prompts.Asked(TPromptKind::Confirm).back().Text.find("Merge anyway?"), std::string::npos);
  EXPECT_TRUE(Prompts.Messages().empty());
  EXPECT_EQ(Count("Stints"), Stints);
  EXPECT_EQ(Count("SessionInfo"), Sessions);
  Prompts.Expect(TPromptAnswer::OpenFile(Second));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  P->btnMergeSessions->click();
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).back().Caption, "Merge Sessions");
  const std::vector<std::string> M = Prompts.Messages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0], "ERROR, could not find table OnlyInSecond");
  EXPECT_EQ(M[1], "Database merged.");
  EXPECT_EQ(Count("Stints"), 2 * Stints);
  EXPECT_EQ(Count("SessionInfo"), 2 * Sessions);
}

TEST_F(SetupDatabasePageTest, MergeGoesInStepsUnderTheFeedAndCancelTakesItsRowsOut) {
  const std::string Plain = Replay([] {});
  ASSERT_FALSE(Plain.empty());
  const TStored Expected = StoredIn(Plain);
  const struct {
    const char* Name;
    bool Cancel;
  } Cases[] = {{"left to end", false}, {"cancelled", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Restart();
    int64_t Now = 0;
    TDatabasePage::SetStepClock([&Now] { return Now += 1000; });
    const std::string Second = PathOf("Second.abs");
    TStored Merged;
    bool Seen = false, FedUnder = false;
    std::string Button, Progress;
    TDatabasePage* P = nullptr;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      if (!P || !P->Merging() || Seen) return;
      Seen = true;
      Button = P->btnMergeSessions->text().toStdString();
      if (auto* L = P->window()->findChild<QLabel*>("StatusBarProgress")) Progress = L->text().toStdString();
      // The user watches the feed go on, then cancels or lets it end.
      FedUnder = FeedGoesOn();
      if (C.Cancel) QTest::mouseClick(P->btnMergeSessions, Qt::LeftButton);
    });
    Watch.start(1);
    const std::string File = Replay(
        [&] {
          {
            // The session so far, in a file of its own.
            std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
            CopySessionFile(SessionDatabase->FileName(), Second);
          }
          Merged = StoredIn(Second);
          P = Open();
          ASSERT_NE(P, nullptr);
          Prompts.Expect(TPromptAnswer::OpenFile(Second));
          // A copy of the live session shares its code: the merge asks first.
          Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
          P->btnMergeSessions->click();
          EXPECT_FALSE(P->Merging());
          EXPECT_EQ(P->btnMergeSessions->text().toStdString(), "Merge Sessions");
        },
        true);
    Watch.stop();
    EXPECT_TRUE(Seen);
    EXPECT_TRUE(FedUnder);
    EXPECT_EQ(Button, "Cancel Merge");
    EXPECT_EQ(Progress.rfind("Merging ", 0), 0u) << Progress;
    ASSERT_FALSE(Prompts.Messages().empty());
    EXPECT_GT(Merged.Sections, 0);
    TStored Want = Expected;
    if (C.Cancel) {
      EXPECT_EQ(Prompts.Messages().back(), "Merge cancelled: the rows merged from " + Second + " were taken out again.");
    } else {
      EXPECT_EQ(Prompts.Messages().back(), "Database merged.");
      Want.Crossings += Merged.Crossings;
      Want.Sections += Merged.Sections;
    }
    // Every feed row, and the merged ones unless cancelled.
    EXPECT_EQ(StoredIn(File), Want);
  }
}

// The rows of a session database's lap, crossing and section tables that
// tell one from another, as "table|values", sorted.
std::vector<std::string> MergedRowsOf(const std::string& File) {
  static const std::pair<const char*, const char*> Keys[] = {
      {"SessionLog", "SessionCode, Number, Laps, ElapsedTime, LapTime, Driver, LapStatus"},
      {"LineCrossingLog", "SessionCode, Number, TimeLine, ElapsedTime, TOD, Lap"},
      {"SectionLog", "SessionCode, Number, Section, ElapsedTime, TOD, SectionTime, Lap"},
  };
  DbDatabase Db("Merged", File);
  Db.Open();
  std::vector<std::string> Rows;
  for (const auto& [Table, Columns] : Keys) {
    DbQuery Q(&Db, std::string("SELECT ") + Columns + " FROM " + Table);
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) {
      std::string Row = Table;
      for (int I = 0; I < Q.FieldCount(); ++I) Row += "|" + (Q.Field(I).IsNull() ? std::string("-") : Q.Field(I).AsString());
      Rows.push_back(std::move(Row));
    }
  }
  Db.Close();
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

// Merge Sessions of another race with the live session's code, asked and
// answered "Yes" half-way through the live race, then the race goes on: the
// file holds every lap, crossing and section of both races, the live race's
// as a run without the merge stores them.
TEST_F(SetupDatabasePageTest, AMergeWithTheLiveSessionsCodeLosesNothingOfEither) {
  // The other race, of the same code and the same cars, a little slower, in
  // a file of its own.
  const std::string Other = PathOf("Other_Race.abs");
  {
    TRaceOptions O;
    O.PaceFactor = 1.02;
    O.Laps = 4;
    O.Cars = 10;
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(Other, true));
    TRMON Decoder;
    Decoder.CreateFilters(std::string());
    ASSERT_FALSE(DecodeLogText(Decoder, RaceLogText(O)).DatabaseFailed);
    CloseSessionDatabase();
    ResetModel();
  }
  const std::vector<std::string> OtherRows = MergedRowsOf(Other);
  ASSERT_GT(OtherRows.size(), 100u);
  const std::string Plain = Replay([] {});
  ASSERT_FALSE(Plain.empty());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CloseSessionDatabase();
  }
  std::vector<std::string> Expected = MergedRowsOf(Plain);
  Expected.insert(Expected.end(), OtherRows.begin(), OtherRows.end());
  std::sort(Expected.begin(), Expected.end());
  Restart();

  const std::string File = Replay([&] {
    TDatabasePage* P = Open();
    ASSERT_NE(P, nullptr);
    const size_t Asked = Prompts.Asked(TPromptKind::Confirm).size();
    Prompts.Expect(TPromptAnswer::OpenFile(Other));
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    P->btnMergeSessions->click();
    ASSERT_EQ(Prompts.Asked(TPromptKind::Confirm).size(), Asked + 1);
    EXPECT_NE(Prompts.Asked(TPromptKind::Confirm).back().Text.find("\"RMON\""), std::string::npos);
    ASSERT_FALSE(Prompts.Messages().empty());
    EXPECT_EQ(Prompts.Messages().back(), "Database merged.");
  });
  ASSERT_FALSE(File.empty());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CloseSessionDatabase();
  }
  const std::vector<std::string> Found = MergedRowsOf(File);
  std::vector<std::string> Lost, Extra;
  std::set_difference(Expected.begin(), Expected.end(), Found.begin(), Found.end(), std::back_inserter(Lost));
  std::set_difference(Found.begin(), Found.end(), Expected.begin(), Expected.end(), std::back_inserter(Extra));
  EXPECT_TRUE(Lost.empty()) << Lost.size() << " rows lost, the first: " << Lost.front();
  EXPECT_TRUE(Extra.empty()) << Extra.size() << " rows not of either race, the first: " << Extra.front();
}

}  // namespace
