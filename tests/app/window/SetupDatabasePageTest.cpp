// The setup dialog's "Database" page in the real main window over the
// session database of the recorded Sebring session: the tables and the
// custom SQL in their grids, "Select Session" offered only for SessionInfo,
// a restore from the file (and one aborted), and the merge of a second
// file with a table of its own.
#include "MainWindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <mutex>

#include "engine/input/FeedConnection.h"
#include "engine/input/InputThread.h"
#include "windows/frame/host/WindowHost.h"
#include "model/CompetitorRecords.h"
#include "model/SessionRecords.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveCars.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/DbGrid.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/SetupWindow.h"

namespace {

class SetupDatabasePageTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (QWidget* D = Main ? Main->findChild<QWidget*>("frmSetup") : nullptr) D->hide();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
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
    std::filesystem::copy_file(SessionDatabase->FileName(), Second);
    for (const char* Side : {"-wal", "-shm"})
      if (std::filesystem::exists(SessionDatabase->FileName() + Side))
        std::filesystem::copy_file(SessionDatabase->FileName() + Side, Second + Side);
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
  Prompts.Expect(TPromptAnswer::OpenFile(Second));
  P->btnMergeSessions->click();
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).back().Caption, "Merge Sessions");
  const std::vector<std::string> M = Prompts.Messages();
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0], "ERROR, could not find table OnlyInSecond");
  EXPECT_EQ(M[1], "Database merged.");
  EXPECT_EQ(Count("Stints"), 2 * Stints);
  EXPECT_EQ(Count("SessionInfo"), 2 * Sessions);
}

}  // namespace
