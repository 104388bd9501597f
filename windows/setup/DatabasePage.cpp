/*
 * Builds the setup dialog's database page and runs its four jobs: showing a chosen table, running
 * typed SQL, restoring a session and merging another file's sessions. The session database is
 * shared with the feed, so the page takes FeedBufferLock for short reads and opens, and lets go
 * before it asks a question. Loads, merges and typed SQL hand turns to the event loop, so clicks
 * can arrive in the middle of them; button captions, FMerging and QPointer checks keep the page
 * consistent. A grid is detached from its dataset before the table or query behind it is closed or
 * reopened.
 */
#include "windows/setup/DatabasePage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/CompetitorRecords.h"
#include "model/OrderRecords.h"
#include "model/ViewModel.h"
#include "platform/db/DbDatabase.h"
#include "platform/db/DbQuery.h"
#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/EventSteps.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/StepClock.h"
#include "platform/ui/UserQuery.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "windows/setup/core/MergeCodes.h"

namespace {

// The caption doubles as the page's load state: SelectSession and btnSelectDatabaseClick compare
// the button's text with it, so a changed or translated caption must go through this constant.
constexpr const char* kRestore = "Restore Session";
constexpr const char* kAbort = "Abort Restore.";
constexpr const char* kDatabaseFilter = "Database Files (*.abs);;All Files (*)";
constexpr const char* kMerge = "Merge Sessions";
constexpr const char* kCancelMerge = "Cancel Merge";
constexpr int64_t kMergeStepMs = 25;

// One clock shared by all pages, made at first use; SetStepClock replaces its time source.
TStepClock& MergeClock() {
  static TStepClock C;
  return C;
}

// The load's progress in the status bar's last panel. The load runs in steps
// of the event loop's (the abort button and the windows run between them);
// each turn shows the newest text, and Flush the last one.
class TPageLoadUi : public TSessionLoadUi {
 public:
  // Flush is hooked in front of each turn, so the panel has the newest text by the time the event
  // loop paints.
  explicit TPageLoadUi(std::function<void(const std::string&)> Show) : FShow(std::move(Show)) {
    FSteps.BeforeTurn = [this] { Flush(); };
  }
  // Stores the text without touching the panel: ten calls between two turns cost one update, with
  // the tenth text.
  void ShowProgress(const std::string& Text) override {
    FText = Text;
    FShown = false;
  }
  bool OneLineProgress() const override { return true; }
  void ProcessMessages() override { FSteps.Pause(); }
  void Flush() {
    if (FShown) return;
    FShown = true;
    if (FShow) FShow(FText);
  }

 private:
  std::function<void(const std::string&)> FShow;
  TEventSteps FSteps;
  std::string FText;
  // Starts true so that a load without progress does not blank the panel at the final Flush.
  bool FShown = true;
};

// Makes the grid read its rows under FeedBufferLock, one access at a time. The mutex is recursive,
// so an access from code that already holds it on the same thread does not deadlock.
void GridScope(TDbGrid& Grid) {
  Grid.SetAccessScope([](const std::function<void()>& Access) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Access();
  });
}

}  // namespace

TDatabasePage::TDatabasePage(TDatabasePageHooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  auto* L = new QVBoxLayout(this);
  auto* Top = new QHBoxLayout;
  btnSelectDatabase = new QPushButton(kRestore, this);
  btnSelectDatabase->setObjectName("btnSelectDatabase");
  btnMergeSessions = new QPushButton(kMerge, this);
  btnMergeSessions->setObjectName("btnMergeSessions");
  Top->addWidget(btnSelectDatabase);
  Top->addWidget(btnMergeSessions);
  Top->addStretch(1);
  L->addLayout(Top);
  pgDatabaseTables = new QTabWidget(this);
  pgDatabaseTables->setObjectName("pgDatabaseTables");
  L->addWidget(pgDatabaseTables, 1);

  auto* Tables = new QWidget;
  Tables->setObjectName("tabTables");
  auto* TL = new QVBoxLayout(Tables);
  cbxTables = new QComboBox(Tables);
  cbxTables->setObjectName("cbxTables");
  cbxTables->setEditable(true);
  // A typed name stays in the edit and does not become an item of the list; cbxTablesChange checks
  // that the table exists.
  cbxTables->setInsertPolicy(QComboBox::NoInsert);
  cbxTables->setEditText("Select Table");
  TL->addWidget(cbxTables);
  dbgSelectedTable = new TDbGrid(Tables);
  dbgSelectedTable->setObjectName("dbgSelectedTable");
  dbgSelectedTable->SetEditing(true);
  GridScope(*dbgSelectedTable);
  TL->addWidget(dbgSelectedTable, 1);
  pgDatabaseTables->addTab(Tables, "Tables");

  auto* Custom = new QWidget;
  Custom->setObjectName("tabCustomQuery");
  auto* CL = new QVBoxLayout(Custom);
  auto* Row = new QHBoxLayout;
  auto* Label = new QLabel("Custom Query", Custom);
  Label->setObjectName("labCustomQuery");
  // QLabel has no double-click signal, so the page watches its events. No pointer to the label is
  // kept, which is why eventFilter knows it by its object name.
  Label->installEventFilter(this);
  edtCustomQuery = new QLineEdit(Custom);
  edtCustomQuery->setObjectName("edtCustomQuery");
  edtCustomQuery->installEventFilter(this);
  Row->addWidget(Label);
  Row->addWidget(edtCustomQuery, 1);
  CL->addLayout(Row);
  dbgCustomQuery = new TDbGrid(Custom);
  dbgCustomQuery->setObjectName("dbgCustomQuery");
  GridScope(*dbgCustomQuery);
  CL->addWidget(dbgCustomQuery, 1);
  pgDatabaseTables->addTab(Custom, "Custom");

  ppmDatabase = new QMenu(this);
  ppmDatabase->setObjectName("ppmDatabase");
  mnuSelectSession = ppmDatabase->addAction("Select Session");
  mnuSelectSession->setObjectName("mnuSelectSession");
  mnuResizeGrid = ppmDatabase->addAction("Resize Grid");
  mnuResizeGrid->setObjectName("mnuResizeGrid");
  connect(ppmDatabase, &QMenu::aboutToShow, this, [this] { ppmDatabasePopup(); });
  connect(mnuSelectSession, &QAction::triggered, this, [this] { SelectSession(); });
  connect(mnuResizeGrid, &QAction::triggered, this, [this] { mnuResizeGridClick(); });
  // Both grids share one menu; the handlers find out from the current tab which grid is meant.
  for (TDbGrid* G : {dbgSelectedTable, dbgCustomQuery}) {
    G->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(G, &QWidget::customContextMenuRequested, this,
            [this, G](const QPoint& P) { ppmDatabase->popup(G->mapToGlobal(P)); });
  }
  connect(cbxTables, &QComboBox::textActivated, this, [this] { cbxTablesChange(); });
  connect(btnSelectDatabase, &QPushButton::clicked, this, [this] { btnSelectDatabaseClick(); });
  connect(btnMergeSessions, &QPushButton::clicked, this, [this] { MergeSessions(); });
}

// The page's own members are destroyed before QWidget deletes the child grids, so without this the
// grids would outlive the datasets they point to.
TDatabasePage::~TDatabasePage() { DropDatasets(); }

// Detaches the grids but frees nothing; FTableSet and FQuerySet stay with the page.
void TDatabasePage::DropDatasets() {
  dbgSelectedTable->SetDataset(nullptr);
  dbgCustomQuery->SetDataset(nullptr);
}

void TDatabasePage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  tabDatabaseShow();
}

// Copies the names under the lock and fills the list after letting it go. With no open database
// the list ends empty.
void TDatabasePage::tabDatabaseShow() {
  std::vector<std::string> Names;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (SessionDatabase && SessionDatabase->IsOpen()) Names = SessionDatabase->TableNames();
  }
  const QString Text = cbxTables->currentText();
  // Clearing and refilling would otherwise send change signals; the text shown is put back
  // afterwards, even when no table of that name is left.
  const QSignalBlocker Block(cbxTables);
  cbxTables->clear();
  for (const std::string& N : Names) cbxTables->addItem(QString::fromStdString(N));
  cbxTables->setEditText(Text);
}

std::string TDatabasePage::ShownTable() const {
  return SelectedTable && SelectedTable->Active() ? SelectedTable->TableName() : std::string();
}

// Opens the chosen table and hands it to the grid: detach, close, rename, open, then a new
// dataset. The grid must have let go of the old dataset before FTableSet is replaced, since the
// assignment frees it.
void TDatabasePage::cbxTablesChange() {
  const std::string Name = cbxTables->currentText().toStdString();
  {
    // The lock for the table's opening only: the grid reads its rows in
    // steps, each in its own access scope.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The text can be typed or come from an outdated list; an unknown name leaves the present
    // table on show.
    if (!SessionDatabase || !SessionDatabase->IsOpen() || !SessionDatabase->TableExists(Name)) return;
    // A DbTable belongs to the database it was made with, so another database object needs a new
    // one.
    if (!SelectedTable || SelectedTable->Database() != SessionDatabase)
      SelectedTable = std::make_unique<DbTable>(SessionDatabase);
    dbgSelectedTable->SetDataset(nullptr);
    try {
      // A failing close must not keep the user from opening the next table.
      if (SelectedTable->Active()) SelectedTable->Close();
    } catch (const std::exception&) {
    }
    SelectedTable->SetTableName(Name);
    // The feed appends to the session's tables all the time: the rows shown
    // are those read at the choice (or a refresh), each read once.
    SelectedTable->SetKeepRowList(true);
    SelectedTable->Open();
  }
  FTableSet = std::make_unique<TDbTableDataset>(*SelectedTable);
  dbgSelectedTable->SetDataset(FTableSet.get());
  dbgSelectedTable->DefaultColumns();
  dbgSelectedTable->Refresh();
  DbGridColumnAutoWidth(*dbgSelectedTable, 5, true, true);
}

// Runs the typed SQL, reached by Return, by leaving the edit and by a double-click on the label.
// One text can therefore arrive twice in a row, and FRuns decides whether it runs.
void TDatabasePage::UpdateCustomQuery() {
  // The run hands the event loop its turn: leaving the edit for its Cancel
  // must not start it again.
  if (UserQueryRunning()) return;
  const std::string Sql = edtCustomQuery->text().toStdString();
  if (!FRuns.ShouldRun(Sql)) return;
  // Decides whether the rows are kept for the grid and which error text is shown.
  const bool Select = RunsAsSelect(Sql);
  {
    // Held for this check and released before the run, which gets the lock through the request.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
  }
  if (!qryCustomQuery) qryCustomQuery = std::make_unique<DbQuery>();
  dbgCustomQuery->SetDataset(nullptr);
  qryCustomQuery->Close();
  // The user's own statements, each run on its own: the feed's writes go on
  // meanwhile, and no statement can hold the session's connection in a
  // transaction of the user's.
  TUserQueryRequest Request;
  Request.Asker = this;
  Request.Text = Sql;
  Request.KeepRows = Select;
  Request.Lock = &FeedBufferLock;
  // Looks the database up when called instead of capturing a pointer that could be outdated by
  // then.
  Request.Writer = [] { return SessionDatabase; };
  Request.HoldWriter = FHooks.HoldPump;
  // The page can be deleted during the run's event loop turns, so no member may be touched after
  // it until Alive is checked.
  const QPointer<TDatabasePage> Alive(this);
  TUserQueryResult R = RunUserQuery(Request);
  if (!Alive || R.Busy) return;
  if (R.End == DbUserSqlEnd::Done && Select && R.HasRows) {
    qryCustomQuery->SetResult(std::move(R.Names), std::move(R.Rows));
    FQuerySet = std::make_unique<TDbQueryDataset>(*qryCustomQuery);
    dbgCustomQuery->SetDataset(FQuerySet.get());
    dbgCustomQuery->DefaultColumns();
  }
  dbgCustomQuery->Refresh();
  // Done and cancelled end quietly; what follows is for refused or failed statements.
  if (R.End == DbUserSqlEnd::Done || R.End == DbUserSqlEnd::Cancelled) return;
  FRuns.Failed();
  if (FHooks.Prompts) {
    std::string Message;
    if (R.End == DbUserSqlEnd::Refused)
      Message = "The query was not run: " + R.Message + ".";
    else
      Message = Select ? "Error opening SQL Query. Please confirm Query."
                       : "Error executing SQL Query. Please confirm Query.";
    // R.Failed counts from 0: with Failed 1 of 3 statements the text reads "Statement 2 of 3
    // failed".
    if (R.End == DbUserSqlEnd::Failed && R.Statements > 1)
      Message += "\nStatement " + std::to_string(R.Failed + 1) + " of " + std::to_string(R.Statements) +
                 " failed (" + R.Message + "); the statements before it ran, the ones after it did not.";
    FHooks.Prompts->ShowMessage(Message, TMessageKind::Error);
  }
  if (edtCustomQuery->isVisible() && edtCustomQuery->isEnabled()) edtCustomQuery->setFocus();
}

void TDatabasePage::ppmDatabasePopup() {
  mnuSelectSession->setVisible(SelectSessionShown(pgDatabaseTables->currentIndex() == 0, ShownTable()));
}

void TDatabasePage::mnuResizeGridClick() {
  TDbGrid* G = pgDatabaseTables->currentIndex() == 0 ? dbgSelectedTable : dbgCustomQuery;
  DbGridColumnAutoWidth(*G, 5, true, true);
}

// Catches the load's exceptions and shows them, so the callers go on to restore caption, cursor
// and feed input. StartDateTime is 0 after a file is opened, or the chosen row's value from
// SelectSession.
void TDatabasePage::Load(double StartDateTime) {
  TPageLoadUi Ui(FHooks.ShowProgress);
  try {
    LoadSession(&Ui, false, StartDateTime);
  } catch (const std::exception& E) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
  }
  Ui.Flush();
}

// Reloads from the open database the session of the grid's current SessionInfo row. Start stays 0
// when another table is shown, the table is at its end or the field is null.
void TDatabasePage::SelectSession() {
  if (FMerging) return;
  if (btnSelectDatabase->text() != kRestore) {
    if (FHooks.Prompts)
      FHooks.Prompts->ShowMessage("Please abort current restore before selecting a different session.");
    return;
  }
  double Start = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (ShownTable() == "SessionInfo" && SelectedTable->HasField("StartDateTime") && !SelectedTable->Eof()) {
      // The grid's current row.
      const int Rec = dbgSelectedTable->CurrentRecord();
      // The grid's current row and the table's cursor are separate, so the cursor is moved before
      // the field is read.
      if (Rec > 0 && FTableSet) FTableSet->SetRecNo(Rec);
      const DbValue V = SelectedTable->Get("StartDateTime");
      if (!V.IsNull()) Start = V.AsFloat();
    }
    FreeCompetitorObjects();
  }
  btnSelectDatabase->setText(kAbort);
  // The load runs window events, and the grid must not read the table during them.
  dbgSelectedTable->SetDataset(nullptr);
  Load(Start);
  btnSelectDatabase->setText(kRestore);
  // Tested again because events during the load may have closed or dropped the table.
  if (FTableSet && SelectedTable && SelectedTable->Active()) {
    dbgSelectedTable->SetDataset(FTableSet.get());
    dbgSelectedTable->Refresh();
  }
}

// Starts a restore, or stops the running one, depending on the caption.
void TDatabasePage::btnSelectDatabaseClick() {
  if (btnSelectDatabase->text() != kRestore) {
    // The running load stops at its next check.
    AbortSessionLoad = true;
    // The caption goes back before the load has ended; from here the SessionLoadRunning check
    // keeps a new restore from starting too early.
    btnSelectDatabase->setText(kRestore);
    return;
  }
  // Another window's load is running (its turn of the event loop).
  if (SessionLoadRunning()) return;
  TFileRequest R;
  R.Caption = "Open Session to load";
  R.DefaultExt = "abs";
  R.Filter = kDatabaseFilter;
  R.Folder = FHooks.LoadPath ? FHooks.LoadPath() : std::string();
  std::string File;
  const bool Chosen = FHooks.Prompts && FHooks.Prompts->OpenFileDialog(R, File);
  if (Chosen) {
    btnSelectDatabase->setText(kAbort);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (FHooks.SetCaption) FHooks.SetCaption("Restoring Session " + File);
    if (FHooks.HoldInput) FHooks.HoldInput();
    // Grids first, then table and query: these belong to the database about to be replaced.
    // FTableSet still refers to the dropped table until the next choice, so SelectedTable must be
    // tested before it is used.
    DropDatasets();
    SelectedTable.reset();
    qryCustomQuery.reset();
    bool Open = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Open = OpenSessionDatabase(File, false);
    }
    if (Open) Load(0);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // Entry 1 is read, so the list needs at least two. The sign is checked before the cast, as
      // -1 would turn into a huge index.
      if (PositionOrder.size() > 1 && PositionOrder[1].CompetitorIndex >= 0 &&
          static_cast<size_t>(PositionOrder[1].CompetitorIndex) < LiveCompetitors.size())
        SelectViewModel(LiveCompetitors[static_cast<size_t>(PositionOrder[1].CompetitorIndex)]);
    }
    if (FHooks.MapResize) FHooks.MapResize();
    // Qt stacks override cursors, so this must match the one set above on every path.
    QApplication::restoreOverrideCursor();
    if (FHooks.ReleaseInput) FHooks.ReleaseInput();
    tabDatabaseShow();
  }
  btnSelectDatabase->setText(kRestore);
}

void TDatabasePage::SetStepClock(std::function<int64_t()> NowMs) { MergeClock().Set(std::move(NowMs)); }

// Collects the shared codes under the lock and asks after releasing it, so the feed is not held up
// by an open question. Without shared codes nothing is asked; without an open database the merge
// does not go on.
bool TDatabasePage::MergeCodesAccepted(DbDatabase& Source, const std::string& File) {
  std::vector<std::string> Codes;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionDatabase || !SessionDatabase->IsOpen()) return false;
    Codes = SharedSessionCodes(*SessionDatabase, Source, LiveSession.SessionCode);
  }
  return Codes.empty() || FHooks.Prompts->Confirm("Merge Sessions", SharedSessionCodesText(File, Codes),
                                                  TButtonSet::YesNo, TMessageKind::Warning) == TPromptResult::Yes;
}

void TDatabasePage::MergeSessions() {
  // A click while the merge runs (the button reads "Cancel Merge") stops it.
  if (FMerging) {
    // Just a flag: the running merge sees it when its current Yield returns.
    FMergeCancelled = true;
    return;
  }
  TFileRequest R;
  R.Caption = "Merge Sessions";
  R.DefaultExt = "abs";
  R.Filter = kDatabaseFilter;
  std::string File;
  if (!FHooks.Prompts || !FHooks.Prompts->OpenFileDialog(R, File)) return;
  DbDatabase Source("tmpDB", File);
  std::string Error;
  if (!Source.TryOpen(DbOpenMode::Shared, &Error)) {
    FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    return;
  }
  // Checks of the file made once, before any row is merged (a question may
  // run the event loop, so the session's database is taken after them).
  if (!MergeCodesAccepted(Source, File)) {
    Source.Close();
    return;
  }
  DbDatabase* Target = nullptr;
  uint64_t Opening = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!SessionDatabase || !SessionDatabase->IsOpen()) return;
    Target = SessionDatabase;
    // The same database object may be closed and opened again, so the pointer alone does not prove
    // that the target is unchanged; the opening number does.
    Opening = SessionDatabaseOpening();
  }

  const QPointer<TDatabasePage> Alive(this);
  FMerging = true;
  FMergeCancelled = false;
  btnMergeSessions->setText(kCancelMerge);
  // A restore would replace the merge's target; SelectSession checks FMerging for itself.
  btnSelectDatabase->setEnabled(false);
  // Shared by reference between SliceOver and Yield: with a start of 1000, the slice is over at
  // 1025.
  int64_t SliceStart = MergeClock().Now();
  TMergeHooks H;
  H.Caption = FHooks.SetCaption;
  H.Message = [this](const std::string& M) { FHooks.Prompts->ShowMessage(M, TMessageKind::Error); };
  H.Lock = &FeedBufferLock;
  H.SliceOver = [&SliceStart] { return MergeClock().Now() - SliceStart >= kMergeStepMs; };
  H.Yield = [&](const TMergeProgress& P) {
    if (FHooks.ShowProgress) FHooks.ShowProgress(MergeProgressText(P));
    // The turn lasts two milliseconds at least, the events run or awaited: a
    // thread that waits for the lock gets it then, before the next step
    // takes it again.
    QTimer Wake;
    Wake.setSingleShot(true);
    Wake.setTimerType(Qt::PreciseTimer);
    Wake.start(2);
    // WaitForMoreEvents sleeps when nothing is pending, and the timer's own event wakes it, so the
    // loop ends even in an idle window.
    do {
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } while (Wake.isActive());
    // The new slice starts after the turn, so time spent on window events does not shorten it.
    SliceStart = MergeClock().Now();
    // Alive comes first, because FMergeCancelled is gone together with the page.
    return Alive && !FMergeCancelled;
  };
  // The pointers are compared before Target is used, so a target that has been replaced is not
  // dereferenced.
  H.TargetOpen = [Target, Opening] {
    return SessionDatabase == Target && Target->IsOpen() && SessionDatabaseOpening() == Opening;
  };
  const TMergeResult Result = MergeSessionTables(*Target, Source, H);
  // "tmpDB" closes however the merge ended.
  Source.Close();
  // Source is a local and could be closed without the page; everything below uses members.
  if (!Alive) return;
  FMerging = false;
  btnMergeSessions->setText(kMerge);
  btnSelectDatabase->setEnabled(true);
  if (FHooks.ShowProgress) FHooks.ShowProgress("");
  if (Result.Cancelled) {
    FHooks.Prompts->ShowMessage("Merge cancelled: the rows merged from " + File + " were taken out again.");
    return;
  }
  if (Result.Stopped) {
    FHooks.Prompts->ShowMessage(Result.StopMessage, TMessageKind::Error);
    return;
  }
  if (FHooks.SetCaption)
    FHooks.SetCaption("Database " + File + " merged with current database " + Target->FileName());
  FHooks.Prompts->ShowMessage("Database merged.");
  // The shown table keeps the rows read when it was chosen, so merged rows appear only after it is
  // read again.
  if (SelectedTable && SelectedTable->Active()) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      SelectedTable->Refresh();
    }
    dbgSelectedTable->Refresh();
  }
}

// Return and leaving the edit run the query but are passed on, so the edit still handles them
// itself.
bool TDatabasePage::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edtCustomQuery) {
    if (Event->type() == QEvent::KeyPress) {
      const int Key = static_cast<QKeyEvent*>(Event)->key();
      if (Key == Qt::Key_Return || Key == Qt::Key_Enter) UpdateCustomQuery();
    }
    if (Event->type() == QEvent::FocusOut) {
      const Qt::FocusReason R = static_cast<QFocusEvent*>(Event)->reason();
      // Switching to another window or opening the edit's context menu also takes the focus, but
      // does not mean the text is finished.
      if (R != Qt::ActiveWindowFocusReason && R != Qt::PopupFocusReason) UpdateCustomQuery();
    }
  }
  if (Watched->objectName() == "labCustomQuery" && Event->type() == QEvent::MouseButtonDblClick) {
    UpdateCustomQuery();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}
