/*
 * Runs the spreadsheet link window: it builds the pages, keeps the settings, attaches the live and
 * report workbooks, and writes the reports. Controls are read on the window's thread and copied
 * into shared objects, OnLink hands the spreadsheet calls to one worker thread, and an ending back
 * on the window's thread applies the result. Texts the work wants shown take a second road, the
 * TLaterQueue, which outlives the window. Build must come before FormCreate, since the settings
 * are read into controls found by name. LetSheetGo and ReleaseSheet give the application up and
 * raise FLinkGeneration, so an ending still under way is dropped.
 */
#include "windows/spreadsheet/ExcelInterfaceWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/FormState.h"
#include "platform/ui/QtText.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

// A workbook edit: its double click chooses the workbook.
class TWorkbookEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // Empty until Build sets it; an empty one leaves the edit with the plain double click of its
  // base class.
  std::function<void()> DoubleClick;

 protected:
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    // Runs before the base class sees the click, so a dialog opened here is over, and the text
    // perhaps replaced, when the base class selects a word.
    if (DoubleClick && isEnabled()) DoubleClick();
    QLineEdit::mouseDoubleClickEvent(E);
  }
};

// Opening one of these boxes loads the live workbook again. The four summary boxes are not among
// them and show the list of the last load.
const char* const kLiveDropDownBoxes[] = {
    "cbxLapTimeSheet",    "cbxTrackStatusSheet", "cbxElapsedTimeSheet", "cbxTODSheet",
    "cbxDriverSheet",     "cbxLapSheet",         "cbxPICSheet",         "cbxGAPBehindSheet",
    "cbxGAPAheadSheet",   "cbxP2PSheet",         "cbxTireSheet",        "cbxDiffSheet",
    "cbxTopSpeedSheet",   "cbxStatusSheet",      "cbxTeamLapsDownSheet", "cbxTeamGapOnTrackSheet"};
// The report buttons that SetExportEnabled switches together. The track map's button is left out
// because it also needs a picture source. Each name is used without a null check, so it must match
// a button made in Build.
const char* const kBuiltReportButtons[] = {"btnExportFastLap", "btnExporttheoretical", "btnExportTowReports",
                                           "btnExportBestLapSectors", "btnExportBestSectors", "btnExportStintReport",
                                           "btnExportAll", "btnExportSectorTimesLog", "btnExportSectorAverages"};

}  // namespace

// The handler comes first so that a load which ends within the worker's wait has refilled the list
// before it opens. When the load takes longer, the popup opens with the old entries and the ending
// refills them later.
void TSheetBox::showPopup() {
  if (BeforeDropDown) BeforeDropDown();
  QComboBox::showPopup();
}

// Texts and calls on their way from the link's thread to the window. The window and the work share
// ownership, so the queue is still valid for work that ends after the window has gone.
struct TfrmExcelInterface::TLaterQueue {
  // Guards Items and Window. Worker needs no guard: the constructor sets it before it gives the
  // thread any work.
  std::mutex Mutex;
  std::vector<std::function<void()>> Items;
  // The window while it lives: work the link's thread still runs after the
  // window went posts to nobody.
  TfrmExcelInterface* Window = nullptr;
  // The link's thread. Post takes a caller on a different thread to be on the window's thread and
  // calls F directly.
  std::thread::id Worker;
  // F on the window's thread: at once when called there, else queued.
  static void Post(const std::shared_ptr<TLaterQueue>& Q, std::function<void()> F) {
    if (std::this_thread::get_id() != Q->Worker) {
      F();
      return;
    }
    // Held until the call is posted, so the destructor cannot clear Window between the test and
    // the use of the pointer. Qt discards a queued call whose receiver has been destroyed.
    std::lock_guard<std::mutex> Lock(Q->Mutex);
    if (!Q->Window) return;
    Q->Items.push_back(std::move(F));
    TfrmExcelInterface* W = Q->Window;
    QMetaObject::invokeMethod(W, [W] { W->FlushLater(); }, Qt::QueuedConnection);
  }
};

// FWorker takes its wait from FLinks, not from Links, which has been moved from by then. Members
// are initialised in the order of their declaration, so FLinks has to be declared before FWorker.
TfrmExcelInterface::TfrmExcelInterface(TLinks Links, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint),
      FLinks(std::move(Links)),
      FWorker(std::make_unique<TSheetWorker>(FLinks.WaitMs)),
      FLater(std::make_shared<TLaterQueue>()) {
  setObjectName("frmExcelInterface");
  setWindowTitle(kLinkCaption);
  MarkAsForm(*this);
  // The timer is a member with a parent. Members are destroyed before the QWidget base deletes its
  // children, so the timer has left the parent's list by then and is not deleted twice.
  liveupdatetimer.setParent(this);
  liveupdatetimer.setObjectName("liveupdatetimer");
  liveupdatetimer.setInterval(1000);
  // The queue needs its window and its worker's id before the first load. Without the id, Post
  // would run calls from the link's thread right there, on the wrong thread.
  FLater->Window = this;
  FLater->Worker = FWorker->ThreadId();
  Build();
  resize(1013, 570);
  FormCreate();
}

// The window is taken out of the queue first, so work that is still running can no longer post to
// it. Then the last references to workbooks and applications travel to the link's thread inside
// one final job.
TfrmExcelInterface::~TfrmExcelInterface() {
  {
    std::lock_guard<std::mutex> Lock(FLater->Mutex);
    FLater->Window = nullptr;
    FLater->Items.clear();
  }
  // The application's objects end on the link's thread, after its work;
  // a thread that does not get there in time is left to the end of the
  // process rather than waited for without limit.
  std::vector<std::shared_ptr<ISpreadsheet>> Going = std::move(FRetired);
  Going.push_back(std::move(FSheet));
  // The workbooks are let go before the applications they came from. The lambda is mutable because
  // it empties its own captures, which makes the objects end where the job runs.
  auto Drop = [Going = std::move(Going), Live = std::move(LiveWorkbook),
               Report = std::move(ReportWorkbook)]() mutable {
    Live.reset();
    Report.reset();
    Going.clear();
  };
  // When the last job does not end in time, the worker object is given up instead of destroyed, as
  // its thread may still be using it. FWorkerLeft means ReleaseSheet has already waited the full
  // limit, so the wait here is 0.
  if (!FWorker->RunLast(std::move(Drop), FWorkerLeft ? 0 : FLinks.ReleaseLimitMs)) (void)FWorker.release();
  FWorker.reset();
}

// Runs Work on the link's thread and Done on the window's. If Work ends within the worker's wait,
// Done has run before this returns; otherwise it comes later through the event loop. Both cases
// return true. False means the link is busy: neither Work nor Done will run, and the caller has to
// clean up itself. Done is also dropped when the generation has changed, so nothing vital may
// depend on it alone.
bool TfrmExcelInterface::OnLink(std::function<void()> Work, std::function<void()> Done) {
  // Stays set until the ending has been delivered, not just until the thread is idle. A new job
  // started in between would work on state that the last ending has yet to change.
  if (FLinkRunning) return false;
  // Shared because two places may call it: the direct path below or the queued one, depending on
  // how Run ends.
  auto Ending = std::make_shared<std::function<void()>>(std::move(Done));
  const uint64_t Generation = FLinkGeneration;
  const TSheetWorker::TStart Start = FWorker->Run(std::move(Work), [Q = FLater, Ending, Generation] {
    std::lock_guard<std::mutex> Lock(Q->Mutex);
    TfrmExcelInterface* W = Q->Window;
    if (!W) return;
    QMetaObject::invokeMethod(
        W,
        [W, Ending, Generation] {
          // Cleared before the ending runs, so that the ending may start the next job. The chain
          // of \"Export All\" depends on it.
          W->FLinkRunning = false;
          // Captions and messages posted by the work come before those of its ending, so the
          // ending's caption is the one that stays.
          W->FlushLater();
          // The application was let go meanwhile: its results count no more.
          if (Generation == W->FLinkGeneration && *Ending) (*Ending)();
        },
        Qt::QueuedConnection);
  });
  switch (Start) {
    case TSheetWorker::TStart::Done:
      FlushLater();
      if (*Ending) (*Ending)();
      return true;
    case TSheetWorker::TStart::Running:
      // Setting this after Run returned is early enough: the queued ending needs this thread's
      // event loop and cannot have run yet.
      FLinkRunning = true;
      return true;
    case TSheetWorker::TStart::Busy:
      break;
  }
  return false;
}

void TfrmExcelInterface::Later(std::function<void()> F) { TLaterQueue::Post(FLater, std::move(F)); }

// Wraps Show so that either thread may call it: on the window's thread it shows at once, on the
// link's thread the text is copied into the queue.
std::function<void(const std::string&)> TfrmExcelInterface::LaterText(
    std::function<void(TfrmExcelInterface&, const std::string&)> Show) {
  // Work on the link's thread holds the queue, never the window.
  return [Q = FLater, Show = std::move(Show), W = this](const std::string& Text) {
    // W is only captured here and is used when the item runs. Post refuses the item from the
    // link's thread once the window has gone.
    TLaterQueue::Post(Q, [W, Show, Text] { Show(*W, Text); });
  };
}

// Runs what the link's thread has queued, in the order it was posted. Several calls may be pending
// for one batch; the later ones find the queue empty and do nothing.
void TfrmExcelInterface::FlushLater() {
  std::vector<std::function<void()>> Items;
  {
    std::lock_guard<std::mutex> Lock(FLater->Mutex);
    // The items are swapped out and run without the lock. One of them may open a message box, and
    // holding the mutex that long would stall the link's thread at its next text.
    Items.swap(FLater->Items);
  }
  for (auto& F : Items) F();
}

// The view handed to LoadWorkbookInto, which runs on the link's thread; caption and message both
// come back through the queue.
TLoadView TfrmExcelInterface::LaterView() {
  TLoadView View;
  View.Caption = LaterText([](TfrmExcelInterface& W, const std::string& C) { W.setWindowTitle(Q(C)); });
  View.Message = LaterText([](TfrmExcelInterface& W, const std::string& M) {
    if (W.FLinks.Prompts) W.FLinks.Prompts->ShowMessage(M);
  });
  return View;
}

std::string TfrmExcelInterface::BusyText() { return std::string(kLinkBusy) + " " + kLinkInteractive; }

// Waits up to Ms milliseconds for the link to be idle and tells whether it got there. It has to
// process events while waiting, because FLinkRunning is cleared by a queued call; a plain sleep
// would never see it change.
bool TfrmExcelInterface::WaitForLink(int32_t Ms) {
  QElapsedTimer Timer;
  Timer.start();
  while (FLinkRunning || FWorker->Busy()) {
    if (Timer.elapsed() > Ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // One more round for calls that were posted just as the loop ended.
  QCoreApplication::processEvents();
  return true;
}

// The names these lookups take are the object names given in Build. ReadControls and WriteControls
// use the same names as keys of the settings file, so renaming a control also loses its saved
// value.
QLineEdit* TfrmExcelInterface::Edit(const char* Name) const { return Control<QLineEdit>(Name); }
QComboBox* TfrmExcelInterface::Box(const char* Name) const { return Control<QComboBox>(Name); }
QCheckBox* TfrmExcelInterface::Check(const char* Name) const { return Control<QCheckBox>(Name); }
QPushButton* TfrmExcelInterface::Button(const char* Name) const { return Control<QPushButton>(Name); }
QAction* TfrmExcelInterface::MenuItem(const char* Name) const { return Control<QAction>(Name); }

// Creates the controls with their defaults and connects them. Other methods find them by object
// name and often use the pointer unchecked, so a control that is left out here shows up as a crash
// elsewhere.
void TfrmExcelInterface::Build() {
  auto* Top = new QVBoxLayout(this);
  labNoCalc = new QLabel(kLinkNoCalc, this);
  labNoCalc->setObjectName("labNoCalc");
  labNoCalc->setWordWrap(true);
  labNoCalc->hide();
  Top->addWidget(labNoCalc);
  pgMain = new QTabWidget(this);
  pgMain->setObjectName("pgMain");
  // The window state walks into the pages through the page control's stack,
  // which a name of its own keeps in the walk.
  if (auto* Stack = pgMain->findChild<QStackedWidget*>()) Stack->setObjectName("pgMainPages");
  Top->addWidget(pgMain);

  // ---- Team Live Export ----------------------------------------------------
  tabLiveExport = new QWidget;
  tabLiveExport->setObjectName("tabLiveExport");
  pgMain->addTab(tabLiveExport, "Team Live Export");
  auto* Live = new QGridLayout(tabLiveExport);
  // The starting text names no workbook file, so a load with it untouched leads to the file
  // dialog.
  auto* LiveBook = new TWorkbookEdit(kLinkSelectWorkbook, tabLiveExport);
  LiveBook->setObjectName("edtLiveWorkbook");
  LiveBook->DoubleClick = [this] { SelectWorkBook(true); };
  auto* LoadLive = new QPushButton("Load", tabLiveExport);
  LoadLive->setObjectName("btnLoadLiveWorkbook");
  connect(LoadLive, &QPushButton::clicked, this, [this] { LoadWorkbook(true); });
  Live->addWidget(LiveBook, 0, 0, 1, 3);
  Live->addWidget(LoadLive, 0, 3);
  int Row = 1;
  for (const TLiveFieldControls& F : LiveFieldControls()) {
    auto* C = new QCheckBox(F.Caption, tabLiveExport);
    C->setObjectName(F.Check);
    C->setChecked(F.On);
    auto* B = new TSheetBox(tabLiveExport);
    B->setObjectName(F.Sheet);
    // Editable so that the box can show a sheet name from the settings before a workbook has been
    // loaded. \"Select\" counts as no sheet unless the workbook has one of that name.
    B->setEditable(true);
    B->setEditText("Select");
    auto* E = new QLineEdit(F.DefaultCell, tabLiveExport);
    E->setObjectName(F.Cell);
    Live->addWidget(C, Row, 0);
    Live->addWidget(B, Row, 1);
    Live->addWidget(E, Row, 2);
    ++Row;
  }
  for (const char* N : kLiveDropDownBoxes)
    if (auto* B = dynamic_cast<TSheetBox*>(Box(N))) B->BeforeDropDown = [this] { LoadWorkbook(true); };
  // The signal activated comes from a user's choice only, so refilling the box from code does not
  // raise the question of cbxLapSheetSelect.
  connect(Box("cbxLapSheet"), QOverload<int>::of(&QComboBox::activated), this, [this](int) { cbxLapSheetSelect(); });
  // Column 4 fills downwards: the seven check boxes take rows 1 to 7, the intervals 8 and 9, the
  // summary boxes 10 to 13 and the buttons 14 and 15.
  int OptionRow = 1;
  for (const auto& [Name, Caption, On] : std::initializer_list<std::tuple<const char*, const char*, bool>>{
           {"ckTitle", "Title", true},
           {"ckColorCells", "Color Code Cells", true},
           {"ckClass", "By Class", true},
           {"ckDriverInitials", "Initials", false},
           {"ckLapTimeMinutes", "m:ss.nnn", true},
           {"ckElapsedTimeMinutes", "m:ss.nnn", true},
           {"ckLiveUpdate", "Enabled", false}}) {
    auto* C = new QCheckBox(Caption, tabLiveExport);
    C->setObjectName(Name);
    C->setChecked(On);
    Live->addWidget(C, OptionRow++, 4);
  }
  // Placed here for the moment; BuildLivePage moves both intervals to column 7.
  for (const auto& [Name, Text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"edtUpdateInterval", "1"}, {"edtP1UpdateInterval", "1"}}) {
    auto* E = new QLineEdit(Text, tabLiveExport);
    E->setObjectName(Name);
    Live->addWidget(E, OptionRow++, 4);
  }
  // Also moved by BuildLivePage, to column 6 beside their check boxes and cells.
  for (const char* N : {"cbxP1Average", "cbxP1Laps", "cbxTeamAverage", "cbxTeamLaps"}) {
    auto* B = new TSheetBox(tabLiveExport);
    B->setObjectName(N);
    B->setEditable(true);
    B->setEditText("Select");
    Live->addWidget(B, OptionRow++, 4);
  }
  for (const auto& [Name, Caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"btnUpdateAllLaps", "Update All Laps"}, {"btnUpdateNew", "Update New"}}) {
    auto* P = new QPushButton(Caption, tabLiveExport);
    P->setObjectName(Name);
    Live->addWidget(P, OptionRow++, 4);
  }
  // Must follow the controls above: it looks up the intervals, summary boxes, \"Enabled\" switch
  // and update buttons by name to move or connect them.
  BuildLivePage(tabLiveExport);
  ppmTeamExport = new QMenu(tabLiveExport);
  ppmTeamExport->setObjectName("ppmTeamExport");
  QAction* Apply = ppmTeamExport->addAction("Apply Sheet to All");
  Apply->setObjectName("mnuApplySheettoAll");
  connect(Apply, &QAction::triggered, this, [this] { ApplySheettoAllTeams(); });
  QAction* Populate = ppmTeamExport->addAction("Populate CELLS");
  Populate->setObjectName("mnuPopulateCells");
  connect(Populate, &QAction::triggered, this, [this] { AutoPopulateCells(); });
  // Without this policy the page does not emit customContextMenuRequested and the menu would not
  // open. The signal's point is relative to the page, hence mapToGlobal.
  tabLiveExport->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabLiveExport, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { ppmTeamExport->popup(tabLiveExport->mapToGlobal(P)); });

  // ---- Lap Times -------------------------------------------------------------
  tabLapTimes = new QWidget;
  tabLapTimes->setObjectName("tabLapTimes");
  pgMain->addTab(tabLapTimes, "Lap Times ");
  BuildLapTimesPage();

  // ---- Reports ---------------------------------------------------------------
  tabReports = new QWidget;
  tabReports->setObjectName("tabReports");
  pgMain->addTab(tabReports, "Reports");
  auto* Rep = new QGridLayout(tabReports);
  auto* ReportBook = new TWorkbookEdit(kLinkSelectWorkbook, tabReports);
  ReportBook->setObjectName("edtReportWorkbook");
  ReportBook->DoubleClick = [this] { SelectWorkBook(false); };
  auto* LoadReport = new QPushButton("Load", tabReports);
  LoadReport->setObjectName("btnLoadReportWorkbook");
  connect(LoadReport, &QPushButton::clicked, this, [this] { LoadWorkbook(false); });
  Rep->addWidget(ReportBook, 0, 0, 1, 2);
  Rep->addWidget(LoadReport, 0, 2);
  // One row per report: label, start cell edit, sheet box, "Export".
  struct TReportRow {
    const char* Label;
    const char* Cell;
    // Null for a report that takes its sheet names from the sections; a label then stands where
    // the box would be.
    const char* Box;
    const char* Button;
  };
  const TReportRow Rows[] = {
      {"Fast Lap Ranking", "edtFastLapCell", "cbxFastLapSheet", "btnExportFastLap"},
      {"Theoretical Ranking", "edtTheoreticalCell", "cbxtheoreticalSheet", "btnExporttheoretical"},
      {"Tow Reports", "edtTowReportsCell", "cbxTowReportsSheet", "btnExportTowReports"},
      {"Track Map", "edtTrackmapCell", "cbxTrackMapSheet", "btnExportTrackMap"},
      {"Best Lap Sectors", "edtBestLapSectorsCell", "cbxBestLapSectorsSheet", "btnExportBestLapSectors"},
      {"Best Sectors", "edtBestSectorsCell", "cbxBestSectorsSheet", "btnExportBestSectors"},
      {"Stint Lap Times Report", "edtStintReportCell", "cbxStintReportSheet", "btnExportStintReport"},
      {"Sector Average", "edtSectorAverageCell", "cbxSectorAverageSheet", "btnExportSectorAverages"},
      {"Sector Times Log", "edtSectorTimesLogCell", nullptr, "btnExportSectorTimesLog"},
  };
  // Reused from the live page; row 0 holds the workbook edit.
  Row = 1;
  for (const TReportRow& R : Rows) {
    Rep->addWidget(new QLabel(R.Label, tabReports), Row, 0);
    auto* E = new QLineEdit("A1", tabReports);
    E->setObjectName(R.Cell);
    Rep->addWidget(E, Row, 1);
    if (R.Box) {
      auto* B = new TSheetBox(tabReports);
      B->setObjectName(R.Box);
      B->setEditable(true);
      B->setEditText("Select");
      B->BeforeDropDown = [this] { LoadWorkbook(false); };
      Rep->addWidget(B, Row, 2);
    } else {
      Rep->addWidget(new QLabel("Sheet=Section Name", tabReports), Row, 2);
    }
    auto* P = new QPushButton("Export", tabReports);
    P->setObjectName(R.Button);
    Rep->addWidget(P, Row, 3);
    ++Row;
  }
  // The nine reports take rows 1 to 9, so this button lands in row 10.
  auto* All = new QPushButton("Export All", tabReports);
  All->setObjectName("btnExportAll");
  Rep->addWidget(All, Row++, 3);
  connect(Button("btnExportFastLap"), &QPushButton::clicked, this, [this] { ExportFastLap(); });
  connect(Button("btnExporttheoretical"), &QPushButton::clicked, this, [this] { ExportTheoretical(); });
  connect(Button("btnExportTowReports"), &QPushButton::clicked, this, [this] { ExportTowReports(); });
  connect(Button("btnExportBestSectors"), &QPushButton::clicked, this, [this] { ExportBestSectors(); });
  connect(Button("btnExportBestLapSectors"), &QPushButton::clicked, this, [this] { ExportBestLapSectors(); });
  connect(Button("btnExportStintReport"), &QPushButton::clicked, this, [this] { ExportStintReport(); });
  connect(Button("btnExportTrackMap"), &QPushButton::clicked, this, [this] { ExportTrackMap(); });
  connect(All, &QPushButton::clicked, this, [this] { btnExportAllClick(); });
  connect(Button("btnExportSectorTimesLog"), &QPushButton::clicked, this, [this] { ExportSectorTimesLog(); });
  connect(Button("btnExportSectorAverages"), &QPushButton::clicked, this, [this] { btnExportSectorAveragesClick(); });
  // The shared report options.
  const std::pair<const char*, const char*> Options[] = {
      {"cbxSn", "Physical"},        {"cbxTn", "Track"},           {"cbxLn", "Logical"},
      {"cbxPn", "Pit"},             {"cbxIn", "Intermediates"},   {"cbxCarColors", "Use Car Colors"},
      {"ckSpeed", "Include Speed"}, {"ckEngine", "Include Engine"},
      {"ckIncludeTOD", "Include TOD"}, {"ckByDriver", "By Driver"}};
  // The ten options fill rows 1 to 10, \"Clear Cells\" row 11 and the laps to average row 12.
  int ReportOptionRow = 1;
  for (const auto& [Name, Caption] : Options) {
    // All of these are check boxes, those named \"cbx\" as well, so they are read with Check and
    // not with Box.
    auto* C = new QCheckBox(Caption, tabReports);
    C->setObjectName(Name);
    Rep->addWidget(C, ReportOptionRow++, 4);
  }
  auto* ClearCells = new QCheckBox("Clear Cells", tabReports);
  ClearCells->setObjectName("mnuClearCells");
  Rep->addWidget(ClearCells, ReportOptionRow++, 4);
  auto* Average = new QLineEdit("10", tabReports);
  Average->setObjectName("edtLapsToAverage");
  // The row is advanced by the next statement, which puts the label and its edit side by side.
  Rep->addWidget(new QLabel("Laps to average", tabReports), ReportOptionRow, 5);
  Rep->addWidget(Average, ReportOptionRow++, 4);
  // The track map's controls are hidden but still exist, because SetExportEnabled and
  // ExportTrackMap look them up by name.
  for (QWidget* W : {static_cast<QWidget*>(Edit("edtTrackmapCell")), static_cast<QWidget*>(Box("cbxTrackMapSheet")),
                     static_cast<QWidget*>(Button("btnExportTrackMap"))}) {
    W->setEnabled(false);
    W->hide();
  }
  SetExportEnabled(true);
  // The track map's button waits for the report workbook's load.
  Button("btnExportTrackMap")->setEnabled(false);
}

// On is a wish: while the spreadsheet is not available the buttons stay disabled whatever the
// caller asks.
void TfrmExcelInterface::SetExportEnabled(bool On) {
  for (const char* N : kBuiltReportButtons) Button(N)->setEnabled(On && FAvailable);
  // The track map's button (hidden) needs a map to draw.
  Button("btnExportTrackMap")->setEnabled(On && FAvailable && bool(FLinks.MapPicture));
}

// A copy of the check boxes, taken on the window's thread before the report is built. Clicks made
// while the report is being written do not change it.
TReportOptions TfrmExcelInterface::ReportOptions() const {
  TReportOptions O;
  O.CarColors = Check("cbxCarColors")->isChecked();
  O.ClearCells = Check("mnuClearCells")->isChecked();
  O.Speed = Check("ckSpeed")->isChecked();
  O.Engine = Check("ckEngine")->isChecked();
  O.TOD = Check("ckIncludeTOD")->isChecked();
  O.Sn = Check("cbxSn")->isChecked();
  O.Tn = Check("cbxTn")->isChecked();
  O.Ln = Check("cbxLn")->isChecked();
  O.In = Check("cbxIn")->isChecked();
  O.Pn = Check("cbxPn")->isChecked();
  return O;
}

// Collects on the window's thread what FindReportSheet needs later, when it may not touch a
// control. If a workbook is attached and the box's text is in its list, no load is needed;
// otherwise the load is either done here with its dialog or left to the work.
std::shared_ptr<TfrmExcelInterface::TReportPlace> TfrmExcelInterface::PrepareReportPlace(const char* BoxName) {
  auto P = std::make_shared<TReportPlace>();
  QComboBox* B = Box(BoxName);
  P->BoxName = BoxName;
  P->Text = B->currentText().toStdString();
  for (int I = 0; I < B->count(); ++I) P->List.push_back(B->itemText(I).toStdString());
  // The box is editable, so its text may name a sheet the list lacks, for instance one from the
  // settings or one added to the workbook since the last load.
  const bool Listed = B->findText(B->currentText()) >= 0;
  if (!ReportWorkbook || !Listed) {
    P->Path = Edit("edtReportWorkbook")->text().toStdString();
    std::error_code E;
    // A missing file needs the dialog, which belongs on this thread. With a file in place the load
    // becomes part of the report's own job, as the link takes one job at a time.
    if (!std::filesystem::is_regular_file(P->Path, E)) {
      // The workbook dialog of the load; the report goes on with what it
      // attached.
      LoadWorkbook(false);
    } else {
      std::string Why;
      P->Sheet = FAvailable ? Application(Why) : nullptr;
      P->Load = P->Sheet != nullptr;
      P->View = LaterView();
    }
  }
  // Read last, since the load with the dialog may have attached another workbook.
  P->Book = ReportWorkbook;
  return P;
}

// Runs on the link's thread and touches nothing but P. It returns the sheet, returns null with
// Missing set when the text names no sheet, or throws TSheetError when there is no workbook.
std::shared_ptr<ISheet> TfrmExcelInterface::FindReportSheet(TReportPlace& P) {
  if (P.Load) {
    P.Result = LoadWorkbookInto(*P.Sheet, P.Path, P.View);
    P.Loaded = true;
    if (P.Result.Workbook) {
      P.Book = P.Result.Workbook;
      P.List = P.Result.Sheets;
    }
  }
  for (size_t I = 0; I < P.List.size(); ++I)
    if (P.List[I] == P.Text) P.Index = int32_t(I);
  if (!P.Book) {
    // The load's own reason is preferred to the general text below.
    if (P.Loaded && !P.Result.Error.empty()) throw TSheetError(P.Result.Error);
    throw TSheetError("No report workbook is attached.");
  }
  if (P.Index < 0) {
    // The box names no sheet of the workbook ("Select"): nothing to write.
    P.Missing = true;
    return nullptr;
  }
  // Index counts from 0 and the workbook's sheets from 1: with the list \"Laps\", \"Summary\" and
  // the text \"Summary\", Index is 1 and Sheet(2) is taken.
  return P.Book->Sheet(P.Index + 1);
}

// The window's half of the search. The load is applied first because it refills the box; selecting
// the entry before that would be undone.
void TfrmExcelInterface::EndReportPlace(TReportPlace& P) {
  if (P.Loaded) ApplyLoad(false, P.Result);
  if (P.Index < 0) return;
  QComboBox* B = Box(P.BoxName.c_str());
  const QSignalBlocker Block(B);
  // The box may hold fewer entries than the list the work searched, so the index is checked
  // against it.
  if (P.Index < B->count()) B->setCurrentIndex(P.Index);
}

// The common path of the reports: cells, model and options are read here, the operations are built
// here, and the link's thread only plays them on the sheet. Then gets true when nothing was
// refused, which includes a box that names no sheet, and false after a refusal or a busy link.
void TfrmExcelInterface::RunRankingReport(const TRankingReport& R, std::function<void(bool)> Then) {
  // A report without captions passes null and leaves the title alone.
  auto Caption = [this](const char* Text) {
    if (Text) setWindowTitle(Text);
  };
  Caption(R.Exporting);
  auto Place = PrepareReportPlace(R.Box);
  const auto Start = ParseStartCell(Edit(R.Cell)->text().toStdString());
  const TReportModel Model = FLinks.ReportModel ? FLinks.ReportModel(R.Rank) : TReportModel();
  const TReportLooks Looks = FLinks.ReportLooks ? FLinks.ReportLooks() : TReportLooks();
  // Built even when the start cell cannot be parsed, with a default cell in its place. The work
  // then refuses only if there is something to write, so an empty report with a bad cell still
  // ends normally.
  auto Ops = std::make_shared<TSheetOps>(R.Build(Model, ReportOptions(), Looks, Start.value_or(TStartCell{})));
  auto Why = std::make_shared<std::string>();
  const bool Parsed = Start.has_value();
  auto Refused = [this](const std::string& Reason) {
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(Reason.empty() ? kReportRefused : Reason + " " + kReportRefused);
  };
  std::string NoApp;
  ISpreadsheet* App = FAvailable ? Application(NoApp) : nullptr;
  auto NotStored = std::make_shared<std::string>();
  const bool Started = OnLink(
      [Place, Ops, Why, Parsed, App, NotStored] {
        try {
          std::shared_ptr<ISheet> Sheet = FindReportSheet(*Place);
          if (Place->Missing) return;
          if (!Sheet) throw TSheetError("The sheet cannot be reached.");
          // A start cell that is no reference fails where the report would write.
          if (!Parsed && !Ops->empty()) throw TSheetError("The start cell is no cell reference.");
          std::string Reason;
          // PlaySheetOps returns how many operations went through; fewer than there are means it
          // stopped at a refused one, with the reason in Reason.
          const bool All = PlaySheetOps(*Sheet, *Ops, &Reason) == Ops->size();
          // What the report wrote reaches the file when it ends.
          *NotStored = StoreLinkWorkbooks(App);
          // Thrown after the store, so the part of the report that was written is kept in the file
          // although the report counts as refused.
          if (!All) throw TSheetError(Reason);
        } catch (const TSheetError& E) {
          *Why = E.what();
          // An empty Why means success to the ending, so a refusal without a text needs one.
          if (Why->empty()) *Why = "A call was refused.";
        }
      },
      [this, Place, Why, R, Caption, Refused, Then, NotStored] {
        // Comes before the messages, so the box already shows the right sheet while a message is
        // open.
        EndReportPlace(*Place);
        if (!NotStored->empty() && FLinks.Prompts) FLinks.Prompts->ShowMessage(*NotStored, TMessageKind::Error);
        if (!Why->empty()) {
          Refused(*Why);
          if (Then) Then(false);
          return;
        }
        Caption(R.Complete);
        if (Then) Then(true);
      });
  // The ending never runs in this case, so Then is called here; ExportFastLap would otherwise
  // leave its buttons disabled.
  if (!Started) {
    Refused(kLinkBusy);
    if (Then) Then(false);
  }
}

// Keeps the report buttons disabled until the report has ended, however it ended. The result true
// says that the request was handled, not that the report was written.
bool TfrmExcelInterface::ExportFastLap() {
  SetExportEnabled(false);
  RunRankingReport({"cbxFastLapSheet", "edtFastLapCell", kFastLapExporting, kFastLapComplete, true, &FastLapReport},
                   [this](bool) { SetExportEnabled(true); });
  return true;
}

bool TfrmExcelInterface::ExportTheoretical() {
  RunRankingReport({"cbxtheoreticalSheet", "edtTheoreticalCell", kTheoreticalExporting, kTheoreticalComplete, true,
                    &TheoreticalReport});
  return true;
}

bool TfrmExcelInterface::ExportBestSectors() {
  RunRankingReport({"cbxBestSectorsSheet", "edtBestSectorsCell", kBestSectorsExporting, kBestSectorsComplete, true,
                    &BestSectorsReport});
  return true;
}

bool TfrmExcelInterface::ExportBestLapSectors() {
  // This report leaves the caption as it is.
  RunRankingReport({"cbxBestLapSectorsSheet", "edtBestLapSectorsCell", nullptr, nullptr, true, &BestLapSectorsReport});
  return true;
}

// The false here reaches FLinks.ReportModel as Rank; the fast lap, theoretical and sector reports
// pass true.
bool TfrmExcelInterface::ExportStintReport() {
  RunRankingReport({"cbxStintReportSheet", "edtStintReportCell", kStintExporting, kStintComplete, false, &StintReport});
  return true;
}

// Writes only the title to the sheet; the picture goes to the clipboard in the ending, on the
// window's thread. True means done or still running, false means refused or link busy.
bool TfrmExcelInterface::ExportTrackMap() {
  auto Place = PrepareReportPlace("cbxTrackMapSheet");
  const auto Start = ParseStartCell(Edit("edtTrackmapCell")->text().toStdString());
  auto Why = std::make_shared<std::string>();
  std::string NoApp;
  ISpreadsheet* App = FAvailable ? Application(NoApp) : nullptr;
  auto NotStored = std::make_shared<std::string>();
  // How the export ended, shared with an ending that may come after this
  // function returned.
  struct TEnd {
    bool Ended = false;
    bool Done = false;
  };
  auto End = std::make_shared<TEnd>();
  const bool Started = OnLink(
      [Place, Start, Why, App, NotStored] {
        try {
          std::shared_ptr<ISheet> Sheet = FindReportSheet(*Place);
          if (Place->Missing) return;
          if (!Sheet || !Start) throw TSheetError("The start cell is no cell reference.");
          // A title is the only cell written, so no list of operations is built. Selecting the
          // sheet afterwards leaves it in front.
          Sheet->SetText(Start->Row, Start->Column, kTrackMapTitle);
          Sheet->Select();
          *NotStored = StoreLinkWorkbooks(App);
        } catch (const TSheetError& E) {
          *Why = E.what();
        }
      },
      [this, Place, Why, End, NotStored] {
        // Set before all else, even for a refusal, so that the test at the end can tell an ended
        // export from one still running.
        End->Ended = true;
        EndReportPlace(*Place);
        if (!NotStored->empty() && FLinks.Prompts) FLinks.Prompts->ShowMessage(*NotStored, TMessageKind::Error);
        if (!Why->empty()) {
          if (FLinks.Prompts) FLinks.Prompts->ShowMessage(*Why + " " + kReportRefused);
          return;
        }
        End->Done = true;
        // No sheet was named and nothing was written, so this counts as done but shows no message.
        if (Place->Missing) return;
        if (FLinks.MapPicture && FLinks.CopyToClipboard) {
          const QImage Picture = FLinks.MapPicture();
          // A null picture leaves the clipboard with what it had.
          if (!Picture.isNull()) FLinks.CopyToClipboard(Picture);
        }
        if (FLinks.Prompts) FLinks.Prompts->ShowMessage(kTrackMapPaste);
      });
  if (!Started && FLinks.Prompts) FLinks.Prompts->ShowMessage(BusyText());
  // Still running: its ending follows, with its own messages.
  if (Started && !End->Ended) return true;
  return End->Done;
}

// Runs the fast lap, theoretical, best lap sectors and best sectors reports, then the closing
// message. The steps are defined from last to first because each lambda captures a copy of the one
// after it. The result of a step is ignored, so a refused report does not stop the rest.
void TfrmExcelInterface::btnExportAllClick() {
  // Each report once the one before it ended.
  auto Last = [this](bool) {
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(kExportAllDone);
  };
  auto Fourth = [this, Last](bool) {
    RunRankingReport({"cbxBestSectorsSheet", "edtBestSectorsCell", kBestSectorsExporting, kBestSectorsComplete, true,
                      &BestSectorsReport},
                     Last);
  };
  auto Third = [this, Fourth](bool) {
    RunRankingReport(
        {"cbxBestLapSectorsSheet", "edtBestLapSectorsCell", nullptr, nullptr, true, &BestLapSectorsReport}, Fourth);
  };
  auto Second = [this, Third](bool) {
    RunRankingReport({"cbxtheoreticalSheet", "edtTheoreticalCell", kTheoreticalExporting, kTheoreticalComplete, true,
                      &TheoreticalReport},
                     Third);
  };
  SetExportEnabled(false);
  RunRankingReport({"cbxFastLapSheet", "edtFastLapCell", kFastLapExporting, kFastLapComplete, true, &FastLapReport},
                   [this, Second](bool Done) {
                     // The buttons come back after the first report, not after the whole chain.
                     SetExportEnabled(true);
                     Second(Done);
                   });
}

bool TfrmExcelInterface::ExportTowReports() {
  RunRankingReport({"cbxTowReportsSheet", "edtTowReportsCell", kTowExporting, kTowComplete, false, &TowReport});
  return true;
}

// Moves the window back onto the desktop. On a desktop from 0 to 1920, a window 1013 wide at x =
// 1500 goes to 1920 - 1013 = 907. The right and bottom limits are applied last, so a window wider
// than the desktop keeps its right edge visible and its left edge goes off.
void TfrmExcelInterface::KeepOnDesktop() {
  const QRect D = DesktopRect();
  int Left = std::min(std::max(x(), D.left()), D.left() + D.width() - width());
  int Top = std::min(std::max(y(), D.top()), D.top() + D.height() - height());
  move(Left, Top);
}

// Fills the named controls from the settings section. A missing key leaves an edit or box as it is
// but clears a check box, so without WithChecks the defaults from Build survive.
void TfrmExcelInterface::ReadControls(const IniFile& Ini, bool WithChecks) {
  for (QObject* O : findChildren<QObject*>()) {
    const std::string Name = O->objectName().toStdString();
    // The name is the key, so a control without one has no place in the file.
    if (Name.empty()) continue;
    if (auto* C = qobject_cast<QCheckBox*>(O)) {
      if (WithChecks) C->setChecked(Ini.ReadBool(kLinkSection, Name, false));
    } else if (auto* B = qobject_cast<QComboBox*>(O)) {
      B->setEditText(Q(Ini.ReadString(kLinkSection, Name, B->currentText().toStdString())));
    } else if (auto* E = qobject_cast<QLineEdit*>(O)) {
      // The edit inside an editable box is skipped; its text is the box's and is handled there.
      if (E->parent() && qobject_cast<QComboBox*>(E->parent())) continue;
      E->setText(Q(Ini.ReadString(kLinkSection, Name, E->text().toStdString())));
    }
  }
}

// Walks the controls by the same rules as ReadControls; a change to what is skipped has to be made
// in both.
void TfrmExcelInterface::WriteControls(IniFile& Ini) {
  for (QObject* O : findChildren<QObject*>()) {
    const std::string Name = O->objectName().toStdString();
    if (Name.empty()) continue;
    if (auto* C = qobject_cast<QCheckBox*>(O)) {
      Ini.WriteBool(kLinkSection, Name, C->isChecked());
    } else if (auto* B = qobject_cast<QComboBox*>(O)) {
      Ini.WriteString(kLinkSection, Name, B->currentText().toStdString());
    } else if (auto* E = qobject_cast<QLineEdit*>(O)) {
      if (E->parent() && qobject_cast<QComboBox*>(E->parent())) continue;
      Ini.WriteString(kLinkSection, Name, E->text().toStdString());
    }
  }
  Ini.WriteString(kLinkSection, kLinkConnectionKey, Connection);
}

// Brings the window to its starting state: geometry, texts, connection, form state, then the
// lap-time list. Without a settings file to name, an empty name is passed on.
void TfrmExcelInterface::FormCreate() {
  LastLapUpdated = 0;
  updateNewLaps = false;
  const std::string File = FLinks.ReadFile ? FLinks.ReadFile() : std::string();
  {
    IniFile Ini(File);
    // The defaults are the present geometry, so a missing key changes nothing.
    const int Top = Ini.ReadInteger(kLinkSection, "Top", y());
    const int Left = Ini.ReadInteger(kLinkSection, "Left", x());
    const int Width = Ini.ReadInteger(kLinkSection, "Width", width());
    const int Height = Ini.ReadInteger(kLinkSection, "Height", height());
    move(Left, Top);
    resize(Width, Height);
    // Needs the final width and height, so it follows the resize.
    KeepOnDesktop();
    ReadControls(Ini, false);
    Connection = Ini.ReadString(kLinkSection, kLinkConnectionKey, "");
    LoadFormState(*this, Ini);
  }
  Check("ckLiveUpdate")->setChecked(false);
  pgMain->setCurrentIndex(0);
  // Hidden, not deleted: the walks over the window's children and the lookups by name still reach
  // these controls.
  for (const char* N : {"ckP2P", "edtP2PCell", "cbxP2PSheet", "ckTire", "edtTireCell", "cbxTireSheet"}) {
    auto* W = Control<QWidget>(N);
    if (auto* C = qobject_cast<QCheckBox*>(W)) C->setChecked(false);
    W->hide();
  }
  // The lap-time list, then the window state again as the list's reader
  // ends with it: the check boxes take their saved states without their
  // handlers.
  IniFile Again(File);
  LoadLapTimeSettings(Again);
  LoadFormState(*this, Again);
  // Whatever the loading above may have started, no tick comes before a workbook is loaded or a
  // switch starts the timer.
  liveupdatetimer.stop();
  // Runs last so that availability has the final word on which buttons are enabled.
  CheckAvailable();
}

void TfrmExcelInterface::CheckAvailable() {
  std::string Why;
  // Without a function to ask, the spreadsheet is taken to be available.
  FAvailable = !FLinks.SheetAvailable || FLinks.SheetAvailable(Why);
  // What is missing, as the loader found it.
  labNoCalc->setText(Q(Why.empty() ? std::string(kLinkNoCalc) : Why));
  labNoCalc->setVisible(!FAvailable);
  for (const char* N : {"btnLoadLiveWorkbook", "btnLoadReportWorkbook"}) Button(N)->setEnabled(FAvailable);
  Check("ckLiveUpdate")->setEnabled(FAvailable);
  for (const char* N : {"btnUpdateAllLaps", "btnUpdateNew"}) Button(N)->setEnabled(FAvailable);
  if (!FAvailable) {
    SetExportEnabled(false);
  }
}

// From the menu the user picks the file and a cancel saves nothing; otherwise the window's own
// file is used, and an empty name also saves nothing.
void TfrmExcelInterface::SaveSettings(bool FromMenu) {
  std::string File;
  if (FromMenu) {
    if (!FLinks.Prompts) return;
    TFileRequest R;
    R.Caption = "Save Excel Export Module Settings";
    R.Filter = kLinkSettingsFilter;
    R.DefaultExt = "ini";
    if (!FLinks.Prompts->SaveFileDialog(R, File)) return;
  } else {
    File = FLinks.OwnFile ? FLinks.OwnFile() : std::string();
  }
  if (File.empty()) return;
  IniFile Ini(File);
  Ini.WriteInteger(kLinkSection, "Top", y());
  Ini.WriteInteger(kLinkSection, "Left", x());
  Ini.WriteInteger(kLinkSection, "Width", width());
  Ini.WriteInteger(kLinkSection, "Height", height());
  WriteControls(Ini);
  std::error_code E;
  const auto Folder = std::filesystem::path(File).parent_path();
  // This changes the current folder of the whole process, so relative paths used from here on
  // resolve beside the settings file. A failure lands in E and does not stop the save.
  if (!Folder.empty()) std::filesystem::current_path(Folder, E);
  SaveLapTimeSettings(Ini);
  // The save also runs while the window closes or hides, so a failure becomes a message and does
  // not leave the event handler as an exception.
  try {
    SaveFormState(*this, Ini, true);
  } catch (const std::exception& Ex) {
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(Ex.what(), TMessageKind::Error);
  }
}

// Unlike the start, this reads the check boxes too, so one whose key is missing is cleared. Of the
// geometry only the size is taken, and the window is then moved back onto the desktop if it no
// longer fits.
void TfrmExcelInterface::mnuLoadSettingsClick() {
  if (!FLinks.Prompts) return;
  TFileRequest R;
  R.Caption = "Load Excel Export Module Settings";
  R.Filter = kLinkSettingsFilter;
  std::string File;
  if (!FLinks.Prompts->OpenFileDialog(R, File)) return;
  IniFile Ini(File);
  resize(Ini.ReadInteger(kLinkSection, "Width", width()), Ini.ReadInteger(kLinkSection, "Height", height()));
  KeepOnDesktop();
  ReadControls(Ini, true);
  // A missing key keeps the present connection. An application that already exists is not
  // replaced; the new value counts the next time one is made.
  Connection = Ini.ReadString(kLinkSection, kLinkConnectionKey, Connection);
  LoadLapTimeSettings(Ini);
  LoadFormState(*this, Ini);
}

// Makes the application on first use and keeps it. After a failure the next call tries again, with
// the reason in Why. The caller gets a borrowed pointer: FSheet owns the object, and LetSheetGo
// and ReleaseSheet pass that ownership to the link's thread or FRetired, so it outlives the work
// already running.
ISpreadsheet* TfrmExcelInterface::Application(std::string& Why) {
  if (!FSheet && FLinks.MakeSheet) FSheet = FLinks.MakeSheet(Connection, Why);
  return FSheet.get();
}

// Attaches the workbook named in the edit. If the path is no file, it asks for one and calls
// itself with the answer; otherwise the load runs on the link's thread and ApplyLoad takes over
// its result.
void TfrmExcelInterface::LoadWorkbook(bool Live) {
  if (!FAvailable || FInLoad) return;
  // Clears the flag on each way out. FInLoad keeps a second load from starting inside this one,
  // for example from a drop-down.
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } Guard{FInLoad = true};
  QLineEdit* BookEdit = Edit(Live ? "edtLiveWorkbook" : "edtReportWorkbook");
  const std::string Path = BookEdit->text().toStdString();
  std::error_code E;
  if (!std::filesystem::is_regular_file(Path, E)) {
    // The workbook dialog, with Live Update off meanwhile; a cancel of the
    // live workbook's dialog leaves Live Update off, so the user is not
    // asked again and again.
    QCheckBox* LiveUpdate = Check("ckLiveUpdate");
    const bool Was = LiveUpdate->isChecked();
    // Keeps a tick from writing while the dialog is open. Setting the box from code does not emit
    // clicked, so ToggleLiveUpdate is not called.
    LiveUpdate->setChecked(false);
    // Cleared early, since the nested LoadWorkbook below would otherwise return at once.
    FInLoad = false;
    const bool Chosen = [&] {
      if (!FLinks.Prompts) return false;
      TFileRequest R;
      R.Filter = kLinkWorkbookFilter;
      R.FileName = Path;
      R.Folder = std::filesystem::path(Path).parent_path().string();
      std::string File;
      if (!FLinks.Prompts->OpenFileDialog(R, File)) return false;
      BookEdit->setText(Q(File));
      LoadWorkbook(Live);
      return true;
    }();
    // Live Update as it was, unless the live workbook's own dialog was
    // cancelled: the load would only ask again.
    if (Chosen || !Live) LiveUpdate->setChecked(Was);
    return;
  }
  std::string Why;
  ISpreadsheet* Sheet = Application(Why);
  if (!Sheet) {
    setWindowTitle(kLinkFailedConnection);
    if (FLinks.Prompts) FLinks.Prompts->ShowMessage(Why.empty() ? std::string(kLinkNotSupported) : Why + " " + kLinkNotSupported);
    return;
  }
  auto Result = std::make_shared<TLoadResult>();
  const TLoadView View = LaterView();
  // The live workbook opened again from its file (after Calc ended) may
  // lack the laps written since it was last stored: they are written again.
  auto Held = std::make_shared<TLiveState>();
  // Zero for the report workbook, which makes the work skip the comparison of laps.
  Held->LastLapUpdated = Live ? LastLapUpdated : 0;
  TLiveOptions Options = Live ? LiveOptions() : DefaultLiveOptions();
  // Read here because the work may not touch the box.
  const std::string LapSheet = Box("cbxLapSheet")->currentText().toStdString();
  if (!OnLink(
          [Sheet, Path, View, Result, Held, Options, LapSheet]() mutable {
            *Result = LoadWorkbookInto(*Sheet, Path, View);
            if (!Result->Workbook || Held->LastLapUpdated <= 0) return;
            // The lap field's sheet as the workbook now lists it.
            const auto It = std::find(Result->Sheets.begin(), Result->Sheets.end(), LapSheet);
            // The entry from LiveOptions belongs to the box's old list. With the sheets
            // \"Summary\" and \"Laps\" now, the text \"Laps\" gives 1; a sheet that has gone gives
            // -1.
            Options[TLiveField::Lap].SheetEntry =
                It == Result->Sheets.end() ? -1 : static_cast<int32_t>(It - Result->Sheets.begin());
            TLiveTarget Target{Result->Workbook, nullptr};
            RewindToHeldLaps(Target, *Held, Options);
          },
          [this, Live, Result, Held] {
            ApplyLoad(Live, *Result);
            // The count only ever goes down here. If 20 laps were written and the file holds 12,
            // LastLapUpdated becomes 12 and the next live tick starts from lap 13.
            if (Held->Rewound && Held->LastLapUpdated < LastLapUpdated) {
              LastLapUpdated = Held->LastLapUpdated;
              updateNewLaps = true;
            }
          }))
    setWindowTitle(Q(BusyText()));
}

// Takes a finished load into the window. A load that failed leaves the workbook attached before in
// place, so a bad file does not cut a working link.
void TfrmExcelInterface::ApplyLoad(bool Live, const TLoadResult& R) {
  if (R.Refused) return;
  if (!R.Workbook) {
    if (FLinks.Prompts && !R.Error.empty()) FLinks.Prompts->ShowMessage(R.Error, TMessageKind::Error);
    return;
  }
  (Live ? LiveWorkbook : ReportWorkbook) = R.Workbook;
  PopulateWorkSheets(Live, R.Sheets);
  if (!Live) SetExportEnabled(true);
  // Started after a load of either workbook; the tick itself decides whether there is anything to
  // write.
  liveupdatetimer.start();
}

// Prepares the function with which a running tick can open the live workbook again. Path and
// application are taken now, on the window's thread; the result is left in Into for the tick's
// ending to apply. An empty function means no reopening is possible.
std::function<std::shared_ptr<IWorkbook>()> TfrmExcelInterface::LiveReload(std::shared_ptr<TLoadResult> Into) {
  std::string Why;
  ISpreadsheet* Sheet = FAvailable ? Application(Why) : nullptr;
  const std::string Path = Edit("edtLiveWorkbook")->text().toStdString();
  std::error_code E;
  if (!Sheet || !std::filesystem::is_regular_file(Path, E)) return nullptr;
  const TLoadView View = LaterView();
  return [Sheet, Path, View, Into]() -> std::shared_ptr<IWorkbook> {
    *Into = LoadWorkbookInto(*Sheet, Path, View);
    return Into->Workbook;
  };
}

void TfrmExcelInterface::SelectWorkBook(bool Live) {
  if (!FLinks.Prompts) return;
  QLineEdit* BookEdit = Edit(Live ? "edtLiveWorkbook" : "edtReportWorkbook");
  const std::string Path = BookEdit->text().toStdString();
  TFileRequest R;
  R.Filter = kLinkWorkbookFilter;
  R.FileName = Path;
  R.Folder = std::filesystem::path(Path).parent_path().string();
  std::string File;
  if (!FLinks.Prompts->OpenFileDialog(R, File)) return;
  BookEdit->setText(Q(File));
  LoadWorkbook(Live);
}

// Gives the boxes the new sheet list while keeping their texts. For the live workbook this
// includes the rows of the lap-time page, which lie outside the live page.
void TfrmExcelInterface::PopulateWorkSheets(bool Live, const std::vector<std::string>& Sheets) {
  QComboBox* Master = Box(Live ? "cbxLapTimeSheet" : "cbxTrackMapSheet");
  QStringList List;
  for (const auto& S : Sheets) List << Q(S);
  auto Refill = [&List](QComboBox* B) {
    const QString Text = B->currentText();
    // Keeps the box's handlers from reacting to the refill as if the user had chosen something.
    const QSignalBlocker Block(B);
    B->clear();
    B->addItems(List);
    // Gives -1, no entry, when the new list lacks the sheet; the text is put back all the same, so
    // the choice is still there if the sheet returns.
    B->setCurrentIndex(B->findText(Text));
    B->setEditText(Text);
  };
  Refill(Master);
  QWidget* Page = Live ? tabLiveExport : tabReports;
  for (QComboBox* B : Page->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
    if (B != Master) Refill(B);
  if (Live)
    for (const TLapTimeRowControls& R : FLapRows) Refill(R.Sheet);
}

void TfrmExcelInterface::cbxLapSheetSelect() {
  if (!FLinks.Prompts) return;
  if (FLinks.Prompts->Confirm("", kLinkApplyQuestion, TButtonSet::YesNo) == TPromptResult::Yes) ApplySheettoAllTeams();
}

// Sets texts only, in the summary boxes too. SheetEntryOf matches them with the list when the
// options are next read.
void TfrmExcelInterface::ApplySheettoAllTeams() {
  const QString Text = Box("cbxLapSheet")->currentText();
  for (QComboBox* B : tabLiveExport->findChildren<QComboBox*>(QString(), Qt::FindDirectChildrenOnly))
    B->setEditText(Text);
}

void TfrmExcelInterface::AutoPopulateCells() {
  // The leading :: picks the free function; without it this method would find itself. It returns
  // pairs of edit name and cell text worked out from the lap cell.
  for (const auto& [Name, Text] : ::AutoPopulateCells(Edit("edtLapCell")->text().toStdString()))
    Edit(Name.c_str())->setText(Q(Text));
}

void TfrmExcelInterface::closeEvent(QCloseEvent* Event) {
  SaveSettings(false);
  // Tells the hideEvent that follows the close not to save the settings a second time.
  FClosed = true;
  LetSheetGo();
  QWidget::closeEvent(Event);
}

// Gives the application up without waiting, when the window closes. The next use makes a new one
// through Application.
void TfrmExcelInterface::LetSheetGo() {
  liveupdatetimer.stop();
  // An ending still on its way belongs to the old application; OnLink compares this number and
  // drops it.
  ++FLinkGeneration;
  std::shared_ptr<ISpreadsheet> Going = std::move(FSheet);
  FSheet.reset();
  std::shared_ptr<IWorkbook> Live = std::move(LiveWorkbook), Report = std::move(ReportWorkbook);
  LiveWorkbook.reset();
  ReportWorkbook.reset();
  if (!Going) return;
  if (FWorker->Busy()) {
    // Ended with the window, after the work that holds the link's thread.
    FRetired.push_back(std::move(Going));
    return;
  }
  // The store and the end of a headless Calc run on the link's thread; the
  // last reference goes there.
  FWorker->Run(
      [Going = std::move(Going), Live = std::move(Live), Report = std::move(Report)]() mutable {
        Live.reset();
        Report.reset();
        try {
          Going->StoreUnattended();
        } catch (const TSheetError&) {
          // The driver's end stores once more.
        }
        Going.reset();
      },
      nullptr);
}

// The thorough form of LetSheetGo: it also takes the retired applications, waits up to the release
// limit for them to be stored, and reports what could not be kept. The worker gets its last job
// here.
void TfrmExcelInterface::ReleaseSheet() {
  liveupdatetimer.stop();
  ++FLinkGeneration;
  // The workbooks whose last writes are lost when the application does not
  // answer in time.
  std::vector<std::string> Held;
  for (const auto& [Book, EditName] : {std::pair{LiveWorkbook.get(), "edtLiveWorkbook"},
                                       std::pair{ReportWorkbook.get(), "edtReportWorkbook"}}) {
    const std::string Name = LinkFileName(Edit(EditName)->text().toStdString());
    // Live and report edits may name the same file, which is then listed once.
    if (Book && std::find(Held.begin(), Held.end(), Name) == Held.end()) Held.push_back(Name);
  }
  std::vector<std::shared_ptr<ISpreadsheet>> Going = std::move(FRetired);
  FRetired.clear();
  Going.push_back(std::move(FSheet));
  FSheet.reset();
  auto Why = std::make_shared<std::string>();
  auto Store = [Going = std::move(Going), Live = std::move(LiveWorkbook), Report = std::move(ReportWorkbook),
                Why]() mutable {
    Live.reset();
    Report.reset();
    // Each application is stored on its own, so one that fails does not keep the others from being
    // stored. Why keeps the last failure.
    for (auto& S : Going) {
      if (!S) continue;
      try {
        S->StoreUnattended();
      } catch (const TSheetError& E) {
        *Why = E.what();
      }
      S.reset();
    }
    Going.clear();
  };
  LiveWorkbook.reset();
  ReportWorkbook.reset();
  const bool Ended = FWorker->RunLast(std::move(Store), FLinks.ReleaseLimitMs);
  // No ending will clear this any more, as the generation has changed.
  FLinkRunning = false;
  FlushLater();
  if (!Ended) {
    // The store still runs when the application answers, if the program
    // is still there.
    FWorkerLeft = true;
    if (FLinks.Prompts && !Held.empty())
      FLinks.Prompts->ShowMessage(LinkNoAnswerText(FLinks.ReleaseLimitMs, Held), TMessageKind::Error);
    return;
  }
  // Reached only when the job has ended. After a timeout the link's thread may still be writing to
  // Why, so the branch above returns without reading it.
  if (!Why->empty() && FLinks.Prompts)
    FLinks.Prompts->ShowMessage(std::string(kLinkNotStored) + " " + *Why, TMessageKind::Error);
}

void TfrmExcelInterface::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  // Hidden by the program ("Close All Popups" closes the window so): the
  // close's save of the settings, unless the close itself saved them or
  // the program is ending.
  if (!Event->spontaneous() && !FClosed && !ShuttingDown) SaveSettings(false);
  // Reset for the next time, so that a window shown again and then hidden by the program saves its
  // settings.
  FClosed = false;
  if (FLinks.FocusMain) FLinks.FocusMain();
}
