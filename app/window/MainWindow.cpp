#include "app/window/MainWindow.h"

#include "platform/ui/QtText.h"
#include "windows/frame/host/services/AlertWindow.h"
#include "app/window/ShellHost.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSplitter>
#include <QStyleFactory>
#include <QTabWidget>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/commands/DatabaseCommands.h"
#include "engine/commands/EntryLists.h"
#include "engine/commands/LapCsv.h"
#include "engine/commands/LogUploads.h"
#include "engine/commands/SessionTiming.h"
#include "engine/input/AKSFeed.h"
#include "engine/input/AKSRelay.h"
#include "feeds/supplier/AKSDispatch.h"
#include "engine/input/InputShutdown.h"
#include "engine/input/RelayServer.h"
#include "engine/input/Replay.h"
#include "engine/input/SessionFiles.h"
#include "engine/input/SessionRequest.h"
#include "engine/commands/Appearance.h"
#include "app/core/MainTexts.h"
#include "app/core/SessionStatus.h"
#include "app/core/StartupDatabase.h"
#include "app/layout/LayoutFiles.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainMenus.h"
#include "app/settings/MenuItems.h"
#include "app/window/AnnouncementList.h"
#include "app/window/WindowMenus.h"
#include "common/Colors.h"
#include "common/DataFolder.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/ReplayCopy.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Orders.h"
#include "model/LapValidity.h"
#include "model/ClassRanks.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LapData.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "model/SectionBests.h"
#include "model/ViewModel.h"
#include "model/PitEstimate.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Registry.h"
#include "platform/sys/SingleInstance.h"
#include "platform/sys/SystemFacts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSteps.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtPrompts.h"
#include "platform/ui/StringGrid.h"
#include "platform/net/NetWorker.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/SnapshotFiles.h"
#include "windows/frame/host/LayoutWidget.h"
#include "engine/input/PeriodicTimer.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/supplier/AKSWindow.h"

namespace {

constexpr const char* kAppTitle = "Korvane V&K Analysis Module (ORVA Vestral)";


std::string WithoutExtension(const std::string& Path) {
  std::filesystem::path P(Path);
  return P.replace_extension().string();
}

// A panel of the control tree: a frame with its object name.
TPanel* NewPanel(QWidget* Parent, const char* Name) {
  auto* P = new TPanel(Parent);
  P->setObjectName(Name);
  return P;
}

QLabel* NewText(QWidget* Parent, const char* Name, const char* Text) {
  auto* L = new QLabel(Text, Parent);
  L->setObjectName(Name);
  L->setFrameShape(QFrame::Panel);
  L->setFrameShadow(QFrame::Sunken);
  L->setAutoFillBackground(true);
  return L;
}

void SetBackground(QWidget* W, uint32_t Color, QPalette::ColorRole Role = QPalette::Window) {
  QPalette P = W->palette();
  P.setColor(Role, ToQColor(Color));
  W->setPalette(P);
  W->setAutoFillBackground(true);
}

// The background and, for the text on it, the text's colour or, where that
// does not read on it, a lighter or darker one.
void SetReadableBackground(QWidget* W, uint32_t Color, QPalette::ColorRole Role = QPalette::Window) {
  const QPalette::ColorRole TextRole = Role == QPalette::Base ? QPalette::Text : QPalette::WindowText;
  const QColor Was = W->palette().color(TextRole);
  const uint32_t Text = uint32_t(Was.red()) | uint32_t(Was.green()) << 8 | uint32_t(Was.blue()) << 16;
  QPalette P = W->palette();
  P.setColor(Role, ToQColor(Color));
  P.setColor(TextRole, ToQColor(ContrastColor(Color, Text)));
  W->setPalette(P);
  W->setAutoFillBackground(true);
}

}  // namespace

TfrmMainWindow::TfrmMainWindow(TMainWindowSetup Setup) : FSetup(std::move(Setup)) {
  setObjectName("frmMain");
  setWindowTitle(kAppTitle);
  if (!FSetup.Prompts) FOwnPrompts = std::make_unique<TQtPrompts>(this, kAppTitle);
  FPrompts = FSetup.Prompts ? FSetup.Prompts : FOwnPrompts.get();
  if (!FSetup.Clock) {
    FSetup.Clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  }
  if (FSetup.Arguments.empty()) FSetup.Arguments.push_back(FSetup.ExecutablePath);
  SetCommandLine(FSetup.Arguments);
  SetFormStatePrompts(FPrompts);
  // The windows the program shows keep their title bars where they were placed.
  KeepWindowFramesInPlace();

  FCore = std::make_unique<TfrmMain>(&FDecoder, this);
  FCore->Prompts = FPrompts;
  // The supplier-feed window's core, right after the main window's: its
  // events and its socket's state reach the main window through these.
  FAKS = std::make_unique<TfrmAKS>();
  FAKS->Prompts = FPrompts;
  FAKS->ProcessPacket = ::ProcessPacket;
  FAKS->WriteWaitingRows = ::WriteWaitingRows;
  // The announcement takes the text and the time stamp; the colours, blink,
  // show and hide times, group, line and id are not shown.
  FAKS->Ports.FOnNewMessage = [this](const TRCMessage& M) { ShowAnnouncement(M.Text, M.When); };
  FAKS->Ports.FOnNewLap = [this] { FCore->RefreshLapWindows(); };
  FAKS->Ports.FOnNewCrossing = [this](int32_t) { FCore->RefreshCrossingWindows(); };
  FAKS->Ports.SaveEntryList = [this] {
    try {
      ::SaveEntryList(nullptr);
    } catch (const std::exception& E) {
      AddAnnouncement(std::string("ERROR: Entry List NOT Saved - ") + E.what() + " @ " + AnnouncementTimeStamp(Now()));
    }
  };
  // Its relay and its window, which lives as long as the main window
  // (closing it hides it).
  FAKSRelay = std::make_unique<TAKSRelay>(*FAKS);
  FAKSRelay->Attach();
  FAKSWindow = std::make_unique<TfrmAKSWindow>(*FAKS, *FAKSRelay, *FPrompts);
  WindowHooks.SupplierConnected = [this] { return FAKS->SocketConnected(); };
  WindowHooks.SupplierSendCommand = [this](const std::string& Command) { FAKS->SendCommand(Command); };
  FCore->Hooks.SupplierSocketText = [this] { return FAKS->SocketText(); };
  FCore->AppTitle = kAppTitle;
  BuildControls();
  BuildMenus();
  FController = std::make_unique<TMainController>(FMenuItems, *FPrompts);
  BindMainMenus(*FController, FMenuItems, *FPrompts);
  WireCore();
  WireReplayAndRelay();
  WireSessionCommands();

  // The display timer runs from the creation on; the status timer from the
  // first activation.
  tmrDisplay = new QTimer(this);
  tmrDisplay->setObjectName("tmrDisplay");
  tmrDisplay->setInterval(500);
  connect(tmrDisplay, &QTimer::timeout, this, [this] { tickUpdateDisplays(); });
  tmrDisplay->start();
  tmrStatus = new QTimer(this);
  tmrStatus->setObjectName("tmrStatus");
  tmrStatus->setInterval(1000);
  connect(tmrStatus, &QTimer::timeout, this, [this] { FCore->StatusTimer(); });
  WireWindows();
  // The window families the build lists make their windows: the results
  // and live sections grids first, which the graph windows' wiring adds to.
  WireGridsHost();
  FHost = std::make_unique<TShellHost>(*this);
  FHost->CreateModules(FModules);
  TakeGridsModules();
  // Their part in the session clear, before and after the model is cleared.
  auto ClearBefore = FCore->Hooks.ClearWindowsBefore;
  FCore->Hooks.ClearWindowsBefore = [this, ClearBefore] {
    if (ClearBefore) ClearBefore();
    for (const TWindowModule& M : FModules.All())
      if (M.ClearBefore) M.ClearBefore();
  };
  auto ClearAfter = FCore->Hooks.ClearWindowsAfter;
  FCore->Hooks.ClearWindowsAfter = [this, ClearAfter](bool ReloadTrackFile) {
    for (const TWindowModule& M : FModules.All())
      if (M.ClearAfter) M.ClearAfter(ReloadTrackFile);
    if (ClearAfter) ClearAfter(ReloadTrackFile);
  };
  // The legend the track map family registered, for the shell's commands.
  ShellViews.LegendWindow = [this]() -> QWidget* {
    auto* L = FWindows ? dynamic_cast<TLayoutWidget*>(FWindows->Registry.Window("TfrmLegend")) : nullptr;
    return L ? L->Widget() : nullptr;
  };
  WireCommands();

  // A second copy during an install or update hands over to the first.
  // The copy that goes on serves the later copies' requests to come forward.
  if (HasCmdLineText("INSTALLING") || HasCmdLineText("UPDATING")) {
    FInstance = std::make_unique<TSingleInstance>(kAppTitle);
    connect(FInstance.get(), &TSingleInstance::raiseRequested, this, [this](const QString&) { BringWindowToFront(this); });
    SingleInstanceCheck(*FInstance);
  }
  // The data folder.
  TDataFolderResult Folder;
  if (FSetup.SetupDataFolder) {
    Folder = FSetup.SetupDataFolder();
  } else {
    TRegistry Registry;
    Folder = ::SetupDataFolder(DefaultDataFolderSetup(kAppTitle, Registry, FPrompts));
  }
  ContinueStartup = Folder.GoOn;
  // A second copy on the same data folder ends here, before it writes there.
  if (ContinueStartup && !TakeDataFolder(Folder.DataFolder)) {
    ContinueStartup = false;
    return;
  }
  DataFolder = Folder.DataFolder;
  if (!Folder.Notice.empty()) AddAnnouncement(Folder.Notice);
  ::SettingsBase = WithoutExtension(Folder.SettingsBase);
  FExecutableBase = WithoutExtension(FSetup.ExecutablePath);
  // The folders until the settings name others.
  FController->SettingsBase = ::SettingsBase;
  FController->ExecutableBase = FExecutableBase;
  FController->Settings.LogFolder = DataFolder + "Logfiles/";
  FController->Settings.DatabasesFolder = DataFolder + "Databases/";
  ::DatabasesFolder = FController->Settings.DatabasesFolder;
  // The drivers file.
  OpenDriverClassFile(DataFolder);
  // The settings file: the version, then the window's saved state.
  VersionText = ProgramVersionText();
  {
    // The version goes into the own settings file only: the executable's
    // file is only read, and an own file that exists but cannot be read is
    // left as it is rather than replaced by one holding the version alone.
    IniFile Ini(MainSettingsFileForReading(::SettingsBase, FExecutableBase));
    if (Ini.FileName() != OwnSettingsFile(::SettingsBase)) {
      // The executable's file, read as it is.
    } else if (!Ini.LoadError().empty()) {
      DebugLine("*** The settings file could not be read, so it is not written: " + Ini.LoadError());
    } else {
      Ini.WriteString("Application", "Version", VersionText);
      std::string Error;
      if (!Ini.UpdateFile(&Error)) DebugLine("*** The settings file could not be written: " + Error);
    }
    LoadFormState(*this, Ini);
    QRankLap = Ini.ReadInteger("QRank", "Lap", -1);
  }
  // The visual style.
  ApplyTheme(Checked("mnuDarkTheme"));
  // A fresh session info, then the caption, the shell's commands and its wiring.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetSessionInfo();
  }
  std::ostringstream Id;
  Id << QThread::currentThreadId();
  SetCaption("ThreadID:" + Id.str());
  InstallShellCommands();
  // The families' part of the start-up's end: the updater, the last window
  // that start-up creates.
  if (FHost) FHost->StartModules(FModules);
  WireShell();
  // The hooks still unconnected once every subsystem is wired.
  if (const std::vector<std::string> Loose = UnconnectedHooks(); !Loose.empty()) {
    std::string Line = "Unconnected hooks (" + std::to_string(Loose.size()) + "):";
    for (const std::string& Name : Loose) Line += " " + Name;
    DebugLine(Line);
  }
}

// The data folder's lock: false (after saying which folder is in use) when
// another copy holds it.
bool TfrmMainWindow::TakeDataFolder(const std::string& Folder) {
  FFolderLock = std::make_unique<TDataFolderLock>();
  if (FFolderLock->Take(Folder)) return true;
  FFolderRefused = true;
  const std::string Text = DataFolderInUseText(Folder, FFolderLock->Holder());
  FPrompts->ShowMessage(Text, TMessageKind::Error);
  return false;
}

TfrmMainWindow::~TfrmMainWindow() {
  if (FFolderRefused) {
    // A copy that ended at its creation owns none of the program's files.
    tmrDisplay->stop();
    tmrStatus->stop();
    FCore->tmrProcessInput.SetEnabled(false);
    return;
  }
  // FormDestroy: the drivers file goes back to disk, the input thread ends.
  std::string DriversError;
  if (!CloseDriverClassFile(&DriversError)) DebugLine("*** The drivers file could not be written: " + DriversError);
  tmrDisplay->stop();
  tmrStatus->stop();
  FCore->tmrProcessInput.SetEnabled(false);
  FCore->StopProcessInputThread();
  if (FAKSWindow && FAKSWindowCreated) {
    IniFile Own(OwnSettingsFile(::SettingsBase));
    FAKSWindow->FormDestroy(Own);
  }
  FAKSWindow.reset();
  FAKSRelay.reset();
  FAKS.reset();  // its timers stop, its background pass ends, its socket closes
  // An input thread the shut-down could not wait for gets one more short
  // wait; one that still runs is left to the end of the process rather
  // than waited for without limit.
  if (FInputThreadLeft && FFeed && FFeed->FeedInputThread() && !FFeed->FeedInputThread()->Stop(FSetup.InputStopLimitMs))
    (void)FFeed.release();
  FFeed.reset();
  FCore->InputThread = nullptr;
  if (!FShutDown) CloseSessionDatabase();
  SetFormStatePrompts(nullptr);
  CloseDebugLogFile();
}

// ---------------------------------------------------------------- controls

void TfrmMainWindow::BuildControls() {
  resize(920, 642);
  QWidget::setFont(QFont("DejaVu Sans", 9));
  pgMaster = new QTabWidget(this);
  pgMaster->setObjectName("pgMaster");
  pgMaster->setTabPosition(QTabWidget::South);
  setCentralWidget(pgMaster);
  tabDefault = new QWidget;
  tabDefault->setObjectName("tabDefault");
  pgMaster->addTab(tabDefault, "Main");
  auto* MainLayout = new QVBoxLayout(tabDefault);
  MainLayout->setContentsMargins(0, 0, 0, 0);

  splAnnouncements = new QSplitter(Qt::Vertical, tabDefault);
  splAnnouncements->setObjectName("splAnnouncements");
  splAnnouncements->setHandleWidth(7);
  MainLayout->addWidget(splAnnouncements);
  splLiveSplits = new QSplitter(Qt::Vertical, splAnnouncements);
  splLiveSplits->setObjectName("splLiveSplits");
  splLiveSplits->setHandleWidth(6);

  // The top: track map and results.
  pnlTop = NewPanel(splLiveSplits, "pnlTop");
  pnlTop->resize(pnlTop->width(), 240);
  auto* TopLayout = new QHBoxLayout(pnlTop);
  TopLayout->setContentsMargins(0, 0, 0, 0);
  splSessionResults = new QSplitter(Qt::Horizontal, pnlTop);
  splSessionResults->setObjectName("splSessionResults");
  splSessionResults->setHandleWidth(2);
  TopLayout->addWidget(splSessionResults);
  pnlTrackMap = NewPanel(splSessionResults, "pnlTrackMap");
  pnlTrackMap->setMinimumSize(80, 80);
  auto* MapLayout = new QHBoxLayout(pnlTrackMap);
  MapLayout->setContentsMargins(0, 0, 0, 0);
  imgTrackmap = new QLabel(pnlTrackMap);
  imgTrackmap->setObjectName("imgTrackmap");
  imgTrackmap->setMinimumSize(1, 1);
  MapLayout->addWidget(imgTrackmap, 1);
  pnlRightSide = NewPanel(pnlTrackMap, "pnlRightSide");
  pnlRightSide->setFixedWidth(0);
  MapLayout->addWidget(pnlRightSide);
  auto* ImageLayout = new QVBoxLayout(imgTrackmap);
  ImageLayout->setContentsMargins(0, 0, 0, 0);
  txtLappedCars = NewText(imgTrackmap, "txtLappedCars", "LAPPED:");
  txtLappedCars->hide();
  txtCarsInPit = NewText(imgTrackmap, "txtCarsInPit", "CARS IN PIT:");
  txtAnnouncements = NewText(imgTrackmap, "txtAnnouncements", "");
  ImageLayout->addWidget(txtLappedCars);
  ImageLayout->addWidget(txtCarsInPit);
  ImageLayout->addStretch(1);
  ImageLayout->addWidget(txtAnnouncements);

  pnlSessionResults = NewPanel(splSessionResults, "pnlSessionResults");
  pnlSessionResults->setMinimumSize(240, 160);
  pnlSessionResults->installEventFilter(this);
  sgdSessionStatus = new TStringGrid(pnlSessionResults);
  sgdSessionStatus->setObjectName("sgdSessionStatus");
  sgdSessionStatus->setFont(QFont("Arial", 9));
  sgdSessionStatus->SetColCount(6);
  sgdSessionStatus->SetRowCount(2);
  sgdSessionStatus->SetFixedRows(0);
  sgdSessionStatus->SetFixedCols(0);
  sgdSessionStatus->SetTopRow(0);
  sgdSessionStatus->SetLeftCol(0);
  sgdSessionStatus->SetDefaultColWidth(51);
  sgdSessionStatus->SetDefaultRowHeight(14);
  sgdSessionStatus->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState&, TCellLook& Look) { StatusDrawCell(Col, Row, Look); });
  connect(sgdSessionStatus, &TStringGrid::cellClicked, this, [this](int Col, int) { sgdSessionStatusClick(Col); });
  imgPitStatus = new QLabel(pnlSessionResults);
  imgPitStatus->setObjectName("imgPitStatus");
  // The results grid with its field editor "cbxFieldList" is its module's
  // (TakeGridsModules); the panel's resize places it below the status grid.
  splSessionResults->setSizes({435, 485});

  // The middle: live sections and fastest splits.
  pgMain = new QTabWidget(splLiveSplits);
  pgMain->setObjectName("pgMain");
  pgMain->setTabPosition(QTabWidget::West);
  pgMain->setMinimumSize(512, 80);
  tabPQ = new QWidget;
  tabPQ->setObjectName("tabPQ");
  pgMain->addTab(tabPQ, "Live Sections");
  auto* PQLayout = new QVBoxLayout(tabPQ);
  PQLayout->setContentsMargins(0, 0, 0, 0);
  pnlSplits = NewPanel(tabPQ, "pnlSplits");
  pnlSplits->setMinimumSize(240, 75);
  PQLayout->addWidget(pnlSplits);
  // The fastest splits grid above the live sections grid, both their
  // module's (TakeGridsModules).
  auto* SplitsLayout = new QVBoxLayout(pnlSplits);
  SplitsLayout->setContentsMargins(0, 0, 0, 0);
  SplitsLayout->setSpacing(0);
  pnlSplits->installEventFilter(this);

  // The bottom: the announcement list.
  lstAnnouncements = new QListView(splAnnouncements);
  lstAnnouncements->setObjectName("lstAnnouncements");
  lstAnnouncements->setMinimumHeight(8);
  lstAnnouncements->setUniformItemSizes(true);
  // Lines are laid out in batches while the event loop runs, so a new line
  // at the top of a long list costs no full layout.
  lstAnnouncements->setLayoutMode(QListView::Batched);
  Announcements = new TAnnouncementModel(lstAnnouncements);
  lstAnnouncements->setModel(Announcements);
  splAnnouncements->setSizes({560, 60});
  splLiveSplits->setSizes({240, 320});
  connect(splLiveSplits, &QSplitter::splitterMoved, this, [this](int, int) { splLiveSplitsMoved(); });
  connect(splAnnouncements, &QSplitter::splitterMoved, this, [this](int, int) { splLiveSplitsMoved(); });
}

void TfrmMainWindow::BuildMenus() {
  BuildMenuBar(*menuBar(), MainWindowMenuRows(), this);
  ppmSessionResults = new QMenu(this);
  ppmSessionResults->setObjectName(kResultsPopupRoot);
  BuildPopupMenu(*ppmSessionResults, ResultsPopupRows(), this);
  ppmLiveSections = new QMenu(this);
  ppmLiveSections->setObjectName(kLiveSectionsPopupRoot);
  BuildPopupMenu(*ppmLiveSections, LiveSectionsPopupRows(), this);
  mnuAnnouncementPopup = new QMenu(this);
  mnuAnnouncementPopup->setObjectName("mnuAnnouncementPopup");
  BuildPopupMenu(*mnuAnnouncementPopup, AnnouncementPopupRows(), this);
  AttachPopupMenu(*lstAnnouncements, *mnuAnnouncementPopup);
  FMenuItems.AddRoot(kMainMenuRoot, menuBar());
  FMenuItems.AddRoot(kResultsPopupRoot, ppmSessionResults);
  FMenuItems.AddRoot(kLiveSectionsPopupRoot, ppmLiveSections);
  FMenuItems.AddRoot("mnuAnnouncementPopup", mnuAnnouncementPopup);

  const auto On = [this](const char* Name, std::function<void()> Work) {
    if (QAction* A = Item(Name)) connect(A, &QAction::triggered, this, [Work] { Work(); });
  };
  On("mnuExit", [this] { mnuExitClick(); });
  On("mnuLoadSettings", [this] { LoadSettings("mnuLoadSettings"); });
  On("mnuRefresh", [this] { refreshGrids(false); });
  On("mnuRefreshAll", [this] { refreshGrids(true); });
  On("mnuConnecttoTimingScoring", [this] {
    if (!FFeed) return;
    FFeed->SetConnectChecked(Checked("mnuConnecttoTimingScoring"));
    FFeed->ConnectToTimingScoring(true);
  });
  On("mnuResultsFont", [this] { setFont(); });
  On("mnuClearAnnouncements", [this] { mnuClearAnnouncementsClick(); });
  On("mnuSaveAnnouncements", [this] { SaveAnnouncements(); });
}

void TfrmMainWindow::WireGridsHost() {
  TMainGrids& G = FGrids;
  G.SetCaption = [this](const std::string& C) { SetCaption(C); };
  G.ComposeCaption = [this] { return ComposeCaption(); };
  G.AddAnnouncement = [this](const std::string& Text) { AddAnnouncement(Text); };
  G.ShowStatusTexts = [this](const TStatusText& CarsInPit, const TStatusText& Banner) {
    txtCarsInPit->setText(Q(CarsInPit.Text));
    SetReadableBackground(txtCarsInPit, CarsInPit.Color);
    // The banner keeps the last announcement unless the feed warning speaks;
    // a warning it shows goes when the warning ends.
    const QString Shown = txtAnnouncements->text();
    if (!Banner.Text.empty()) {
      txtAnnouncements->setText(Q(Banner.Text));
      SetReadableBackground(txtAnnouncements, Banner.Color);
    } else if (Shown.contains("NO DATA FEED") || Shown.contains("NOT CONNECTED")) {
      txtAnnouncements->clear();
      SetReadableBackground(txtAnnouncements, Banner.Color);
    }
  };
  G.SetMainWindowWidth = [this](int32_t Width) {
    resize(std::max(width(), Width + pnlTrackMap->width() + 40), height());
  };
  G.TitleColorChanged = [this](TColor Color) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Title = Color;
    }
    FController->Settings.TitleColor = Color;
    SetLapsToGoCaption(false);
  };
  // The team car command takes up the new list without asking.
  G.TeamCarsChanged = [this] { FController->setTeamCar(NoMenuItem); };
  G.TeamCars = &FController->Settings.TeamCars;
  G.FeedWarning = [this] { return FeedWarning(); };
  G.ResultsPaint = [this](TGridPaintSettings& P) { SyncResultsPaint(P); };
  G.ResultsClassHidden = [this](const std::string& ClassName) {
    const TMenuItem Classes = FMenuItems.Find("mnuClasses");
    if (Classes == NoMenuItem) return false;
    for (TMenuItem I : FMenuItems.Children(Classes)) {
      const std::string Name = FMenuItems.Name(I);
      if (Name == "mnuMyClass" || Name == "mnuAllClasses") continue;
      if (SameText(PlainCaption(FMenuItems.Caption(I)), PlainCaption(ClassName))) return !FMenuItems.Checked(I);
    }
    return false;
  };
  G.QRankLap = [this] { return QRankLap; };
  G.SetQRankLap = [this](int32_t Lap) {
    QRankLap = Lap;
    FController->Settings.QRankLap = Lap;
  };
  G.ResultsDigits = [this] { return FController->Settings.ResultsDigits; };
  G.PopupColumn = [this](int32_t Col) { FController->PopupCol = Col; };
  G.LiveSectionsPaint = [this](TGridPaintSettings& P) { CopyGridPaintSettings(P); };
  G.LiveSectionsValues = [this] {
    const TMainSettings& S = FController->Settings;
    TLiveSectionsValues V;
    V.Digits = S.LiveSectionsDigits;
    V.HoldTime = S.HoldTime;
    V.DiffThreshold = S.DiffThreshold;
    V.DeltaPercentage = S.DeltaPercentage != 0;
    V.ExcludeOtherClasses = S.ExcludeOtherClasses != 0;
    V.CompareCar = FController->CompareCar;
    V.FlashColor = FlashColor;
    return V;
  };
  // The class filter: the live sections popup's own "Classes" sub-menu.
  G.LiveSectionsHiddenClasses = [this] {
    std::vector<std::string> Hidden;
    const TMenuItem Classes = FMenuItems.Find("mnuLiveSectionClasses");
    if (Classes == NoMenuItem) return Hidden;
    for (TMenuItem I : FMenuItems.Children(Classes)) {
      const std::string Name = FMenuItems.Name(I);
      if (Name == "mnuLiveSectionsMyClass" || Name == "mnuLiveSectionsAllClasses") continue;
      if (!FMenuItems.Checked(I)) Hidden.push_back(PlainCaption(FMenuItems.Caption(I)));
    }
    return Hidden;
  };
  G.LiveSectionsTabActive = [this] { return pgMain->currentWidget() == tabPQ; };
  G.MapsVsP1 = [this](bool VsP1) {
    if (WindowHooks.SetMapsVsP1) WindowHooks.SetMapsVsP1(VsP1);
  };
  // The active layout: the main settings file (or the one beside the
  // program), or the checked layout template's file next to it, which also
  // tells whether the track counts as an oval.
  G.GridLayoutFile = [this] {
    std::string File = MainSettingsFileForReading(::SettingsBase, FExecutableBase);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.OvalTrack = TrackData.Venue == "O" || TrackData.Venue == "I";
    for (const TTemplateItem& I : TemplateItems())
      if (Checked(I.Name)) {
        File = TemplateFileOf(File, I.Name);
        TrackData.OvalTrack = I.Oval;
        break;
      }
    return File;
  };
  G.LiveSectionsDigits = &FController->Settings.LiveSectionsDigits;
  G.ReportsDigits = &FController->Settings.ReportsDigits;
  G.AddMenuRoot = [this](const std::string& Root, QMenu* Menu) { FMenuItems.AddRoot(Root, Menu); };
}

void TfrmMainWindow::TakeGridsModules() {
  ResultsView = FGrids.ResultsView;
  sgdSessionResults = FGrids.ResultsGrid;
  sgdLiveSections = FGrids.LiveGrid;
  sgdFastestSplits = FGrids.SplitsGrid;
  if (FWindows) FWindows->SetGrids(sgdSessionResults, sgdLiveSections);
  WindowHooks.UpdateScoreboard = FGrids.UpdateScoreboard;
  WindowHooks.RefreshLiveSections = FGrids.RefreshLiveSections;
  // The options' handler rebuilds and sizes the live sections columns.
  FController->Hooks.SetupLiveSectionsColumns = FGrids.SetupLiveSectionsColumns;
  FController->Hooks.SizeLiveSectionsColumns = FGrids.SizeLiveSectionsColumns;
}
void TfrmMainWindow::MirrorCommandItem(const std::string& Name, const TMenuItemStates::TState& State) {
  QAction* A = Item(Name);
  if (!A) return;
  if (A->text() != Q(State.Caption)) A->setText(Q(State.Caption));
  A->setEnabled(State.Enabled);
  if (A->isCheckable()) A->setChecked(State.Checked);
}

void TfrmMainWindow::WireReplayAndRelay() {
  // The items' states start as the built menu shows them; every later
  // change is mirrored onto the QActions.
  for (const auto* Rows : {&ReplayMenuRows(), &RelayMenuRows()}) {
    std::vector<TMenuRow> Own = *Rows;
    for (TMenuRow& R : Own)
      if (const QAction* A = Item(R.Name)) {
        R.Caption = A->text().toStdString();
        R.Enabled = A->isEnabled();
        R.Checkable = A->isCheckable();
        R.Checked = A->isChecked();
      }
    FCommandItems.Add(Own);
  }
  FCommandItems.OnChanged = [this](const std::string& Name, const TMenuItemStates::TState& State) {
    MirrorCommandItem(Name, State);
  };
  FRelay = std::make_unique<TRelayServer>(*FCore, FCommandItems);
  FRelay->FeedAddress = [this] {
    const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr;
    return T ? std::make_pair(T->SocketAddr(), T->SocketPort()) : std::pair<std::string, std::string>();
  };
  FReplay = std::make_unique<TReplay>(*FCore, FCommandItems);
  FSessionRequest = std::make_unique<TSessionRequest>(*FCore);

  // The live feed's lines go to the relay's live clients (handed to this
  // thread by the input thread, which first asks whether there are any).
  FSessionModel.OnRelayActive = [Relay = FRelay.get()] { return Relay->HasClients(); };
  FSessionModel.OnForwardToRelay = [Relay = FRelay.get()](const std::string& Line) { Relay->ForwardLive(Line); };

  TReplay::THooks& H = FReplay->Hooks;
  H.ConnectChecked = [this] { return Checked("mnuConnecttoTimingScoring"); };
  H.ClickConnect = [this] {
    if (QAction* A = Item("mnuConnecttoTimingScoring")) A->trigger();
  };
  H.SetMapReplaySpeed = [this](double Speed) {
    if (WindowHooks.SetMapReplaySpeed) WindowHooks.SetMapReplaySpeed(Speed);
  };
  H.StopMapTimer = [this] {
    if (WindowHooks.StopMapTimer) WindowHooks.StopMapTimer();
  };
  H.StartMapTimer = [this] {
    if (WindowHooks.StartMapTimer) WindowHooks.StartMapTimer();
  };
  H.RelayLine = [Relay = FRelay.get()](const std::string& Line) { Relay->ForwardAll(Line); };
  H.FocusMain = [this] { activateWindow(); };
  if (!WindowHooks.ReplayFile)
    WindowHooks.ReplayFile = [this](int64_t& Position, int64_t& Size) {
      Position = int64_t(FReplay->BytesRead());
      Size = int64_t(FReplay->FileSize());
      return FReplay->FileOpen();
    };
  if (!WindowHooks.PlaybackSpeed) WindowHooks.PlaybackSpeed = [this] { return FReplay->ReplaySpeed(); };

  // The commands. A checkable item has flipped its own check: the state
  // table takes it first.
  const auto On = [this](const char* Name, std::function<void()> Work) {
    QAction* A = Item(Name);
    if (!A) return;
    connect(A, &QAction::triggered, this, [this, A, Name = std::string(Name), Work] {
      if (A->isCheckable()) FCommandItems.SetChecked(Name, A->isChecked());
      Work();
    });
  };
  TReplay& R = *FReplay;
  On("mnuLoadFile", [&R] { R.LoadFile(); });
  On("mnuPlay", [&R] { R.replay(); });
  On("mnuPlaybackSpeed", [&R] { R.setPlaybackSpeed(); });
  On("mnuCloseFile", [&R] { R.ClosePlaybackFile(); });
  On("mnuPlayUntil", [&R] { R.SetReplayStopPoint(); });
  On("mnuJumpTo", [&R] { R.JumpTo(); });
  On("mnuDisableDB", [&R] { R.mnuDisableDBClick(); });
  On("mnuInsertMessage", [&R] { R.mnuInsertMessageClick(); });
  On("mnuNewLogfile", [&R] { R.mnuNewLogfileClick(); });
  On("mnuRelayServer", [this] { FRelay->toggleRelayServer(true); });
  On("mnuGetSession", [this] { mnuGetSessionClick(); });
}

void TfrmMainWindow::WireSessionCommands() {
  const auto On = [this](const char* Name, std::function<void()> Work) {
    if (QAction* A = Item(Name)) connect(A, &QAction::triggered, this, [Work] { Work(); });
  };
  const auto Say = [this](const std::string& Text) {
    if (!Text.empty()) FPrompts->ShowMessage(Text);
  };
  On("mnuRestoreSession", [this] { mnuRestoreSessionClick(); });
  On("mnuPopulateLapData", [this] { PopulateLapData(); });
  On("mnuNewDatabase", [this] {
    const std::string Name = NewDatabase();
    if (!Name.empty()) AddAnnouncement("New Database " + Name);
  });
  On("mnuNewTrack", [] { MarkNewTrack(); });
  On("mnuNewWeather", [] { EmptyWeather(); });
  On("mnuCopyDatabase", [this] {
    const std::string Current = SessionDatabase ? SessionDatabase->FileName() : std::string();
    if (Current.empty()) return;
    TFileRequest R;
    R.Caption = "Save Session Database";
    R.DefaultExt = "abs";
    R.Filter = "Database (*.abs);;All Files (*)";
    R.FileName = CopyDatabaseDefaultName(Current, Now());
    R.Folder = std::filesystem::path(R.FileName).parent_path().string();
    std::string File;
    if (!FPrompts->SaveFileDialog(R, File)) return;
    // The feed pump keeps off the buffer while the tables are copied.
    std::unique_ptr<TPumpPause> Pause;
    const std::string Said = CopyDatabase(File, [this, &Pause](bool On) {
      if (On)
        Pause = std::make_unique<TPumpPause>(*FCore);
      else
        Pause.reset();
    });
    if (!Said.empty()) AddAnnouncement(Said);
  });
  On("mnuSaveCSV", [this, Say] {
    try {
      SaveCSV(FPrompts, FController->Settings.LogFolder, Checked("mnuBasicCSV"));
    } catch (const std::exception& E) {
      Say(E.what());
    }
  });
  On("mnuRecalculatePasses", [Say] { Say(RecalculatePassesCommand()); });
  On("mnuFlagGREEN", [] { SetFlagGREEN(); });
  On("mnuFlagYELLOW", [] { SetFlagYELLOW(); });
  // A double click on the status grid runs the command of its column.
  connect(sgdSessionStatus, &TStringGrid::cellDoubleClicked, this,
          [this](int Col, int) { SetSessionDuration(Col, *FPrompts); });
  FCore->Hooks.UpdateLapsLed = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateLapsLed(false);
  };
  // The session close sends the finished log to the log server when
  // "logging.config" names one.
  FNetWorker = std::make_unique<TNetWorker>();
  FUploader = std::make_unique<TLogUploader>(
      *FNetWorker, [this](const std::string& Text) { AddAnnouncement(Text); }, ProtectedTextKeyFile());
  FSessionChange.LogUpload = FUploader.get();
}

void TfrmMainWindow::PopulateLapData() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  UpdateLapsLed(false);
  ComputeFlagPeriods();
}

namespace {

// The restore's progress: the alert's label, the window messages between
// rows (the load runs in steps of the event loop's; each turn shows the
// newest text, and Flush the last one), the caption.
class TAlertLoadUi : public TSessionLoadUi {
 public:
  TAlertLoadUi(IAlertWindow& Alert, std::function<void(const std::string&)> Caption)
      : FPopup(Alert), FCaption(std::move(Caption)) {
    FSteps.BeforeTurn = [this] { Flush(); };
  }
  void ShowProgress(const std::string& Text) override {
    FText = Text;
    FShown = false;
  }
  void ProcessMessages() override { FSteps.Pause(); }
  void HideProgressForm() override {
    Flush();
    FPopup.Hide();
  }
  void SetCaption(const std::string& Text) override { FCaption(Text); }
  void Flush() {
    if (FShown) return;
    FShown = true;
    std::string Shown = FText;
    for (size_t P = Shown.find("\r\n"); P != std::string::npos; P = Shown.find("\r\n", P + 1))
      Shown.replace(P, 2, "\n");
    FPopup.SetLabelText(Shown);
  }

 private:
  IAlertWindow& FPopup;
  std::function<void(const std::string&)> FCaption;
  TEventSteps FSteps;
  std::string FText;
  bool FShown = true;
};

}  // namespace

void TfrmMainWindow::mnuRestoreSessionClick() {
  // A click during a running load's turn of the event loop starts nothing.
  if (SessionLoadRunning()) return;
  // The input thread holds for the whole command, also after a cancel.
  AbortSessionLoad = false;
  TInputThread* Thread = FFeed ? FFeed->FeedInputThread() : nullptr;
  if (Thread) Thread->AddHold();
  struct TRelease {
    TFeedConnection* Feed;
    TInputThread* Held;
    ~TRelease() {
      if (Held && Feed && Feed->FeedInputThread() == Held) Held->ReleaseHold();
    }
  } Release{FFeed.get(), Thread};
  if (IAlertWindow* A = Alert(); A && A->Visible()) A->Hide();
  if (const QAction* Play = Item("mnuPlay"); Play && Play->isEnabled()) FReplay->ClosePlaybackFile();
  // Ask which session database to load.
  TFileRequest R;
  R.Caption = "Open Session to load";
  R.Filter = "Database (*.abs);;All Files (*)";
  R.Folder = FController->Settings.SessionLoadFolder.empty() ? DataFolder : FController->Settings.SessionLoadFolder;
  std::string File;
  if (!FPrompts->OpenFileDialog(R, File)) return;
  // The alert.
  IAlertWindow* Alert = this->Alert();
  std::string Name = std::filesystem::path(File).stem().string();
  std::replace(Name.begin(), Name.end(), '_', ' ');
  if (Alert) {
    Alert->SetTimer(0);
    Alert->SetColor(0x00FFFFFF);
    Alert->SetClickHides(false);
    Alert->SetText("Loading Session \n" + Name);
    Alert->Show();
  }
  SetCaption("Restoring Session " + File);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Open the database and load the session, reporting in the alert.
  try {
    // The file that was open is closed for good on a thread of its own.
    if (!OpenSessionDatabaseToLoad(File))
      throw std::runtime_error("The session database " + File + " could not be opened.");
    // The label is the loader's progress text; a click on it hides the alert.
    std::unique_ptr<TAlertLoadUi> Ui;
    if (Alert) {
      Alert->SetClickHides(true);
      Ui = std::make_unique<TAlertLoadUi>(*Alert, [this](const std::string& C) { SetCaption(C); });
    }
    LoadSession(Ui ? static_cast<TSessionLoadUi*>(Ui.get()) : nullptr, true, 0);
    if (Ui) Ui->Flush();
    {
      // The load wrote the cars' best laps and optimal laps.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      ForgetSectionBests();
    }
    if (FCore->Hooks.UpdateTrackDefinition) FCore->Hooks.UpdateTrackDefinition(false);
  } catch (const std::exception& E) {
    DebugLine(std::string("*** Restore Session: ") + E.what());
    FPrompts->ShowMessage(std::string("Restore Session failed: ") + E.what(), TMessageKind::Error);
  }
  // The car in first place becomes the viewed one.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (PositionOrder.size() > 1) {
      const int32_t I = PositionOrder[1].CompetitorIndex;
      if (I >= 0 && size_t(I) < LiveCompetitors.size()) SelectViewModel(LiveCompetitors[size_t(I)]);
    }
  }
  SetCaption(ComposeCaption());
  if (Alert) Alert->Hide();
  QApplication::restoreOverrideCursor();
}

void TfrmMainWindow::CopyGridPaintSettings(TGridPaintSettings& P) const {
  const TMainSettings& S = FController->Settings;
  P.TitleColor = S.TitleColor;
  P.ShadedColor = S.ShadedColor;
  P.TeamCarColor = S.TeamCarColor;
  P.HighlightColor = S.HighlightColor;
  P.LappedCarColor = S.LappedCarColor;
  P.SessionBestColor = S.SessionBestColor;
  P.PersonalBestColor = S.PersonalBestColor;
  P.WindowColor = FWindowColor;
  P.RowsToShade = S.RowsToShade;
  P.TeamCars = S.TeamCars;
  P.TeamGrowFont = S.TeamGrowFont;
  P.TeamBoldFont = S.TeamBoldFont != 0;
  P.ShadeRows = Checked("mnuShadeRows");
  P.CarColorRows = Checked("mnuCarColorRows");
  P.GridBorders = Checked("mnuGridborders");
  P.VsBestSplits = Checked("mnuVsBS");
  P.VsBestLap = Checked("mnuVsBL");
  P.VsP1Lap = Checked("mnuVsP1");
}

IniFile* TfrmMainWindow::DriversFile() const { return DriverClassFile ? &DriverClassFile->Ini() : nullptr; }

TAnalysisOptions TfrmMainWindow::AnalysisOptions() const {
  const TMainSettings& S = FController->Settings;
  TAnalysisOptions O;
  CopyGridPaintSettings(O.Paint);
  O.Paint.UseAlternateSectionNames = Checked("mnuUseAlternateSectionNames");
  O.Paint.ExcludeOtherClasses = S.ExcludeOtherClasses != 0;
  O.ReportsDigits = S.ReportsDigits;
  O.DeltaPercentage = S.DeltaPercentage != 0;
  O.UseAlternateSectionNames = O.Paint.UseAlternateSectionNames;
  O.ShowMinutes = S.ShowMinutes != 0;
  return O;
}

void TfrmMainWindow::SyncResultsPaint(TGridPaintSettings& P) {
  AnalysisWindows.CopyOptions(AnalysisOptions());
  const TMainSettings& S = FController->Settings;
  CopyGridPaintSettings(P);
  P.DeltaR1Color = S.DeltaR1Color;
  P.DeltaR2Color = S.DeltaR2Color;
  P.DeltaR3Color = S.DeltaR3Color;
  P.DeltaRColor = S.DeltaRColor;
  P.DeltaGColor = S.DeltaGColor;
  P.WarnColor = S.WarnColor;
  P.AlertColor = S.AlertColor;
  P.HoldTime = S.HoldTime;
  P.FuelCapacity = S.FuelCapacity;
  P.HeatMap = Checked("mnuHeatMap");
  P.UseAlternateSectionNames = Checked("mnuUseAlternateSectionNames");
  P.ExcludeOtherClasses = Checked("mnuLiveSectionsExcludeOtherClasses");
}

TFeedWarningInput TfrmMainWindow::FeedWarning() const {
  TFeedWarningInput F;
  const QAction* Play = Item("mnuPlay");
  F.ReplayLoaded = Play && Play->isEnabled();
  // No replay remote window counts as a hidden one.
  const ILayoutWindow* Remote = FWindows ? FWindows->Registry.Window("TfrmReplayRemote") : nullptr;
  F.RemoteWindowHidden = !Remote || !Remote->Visible();
  if (const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr) {
    F.HasSocket = !T->Held();
    F.Connected = T->SocketConnected();
    F.IdleSeconds = int32_t(int64_t(T->IdleCount()) * FSetup.FeedPassMs / 1000);
    F.Address = T->SocketAddr();
    F.Port = T->SocketPort();
  } else if (FFeed && FFeed->Disconnected()) {
    F.HasSocket = true;
    F.Address = FFeed->DisconnectedAddress();
  }
  F.SupplierConnected = FAKS && FAKS->SocketConnected();
  F.Second = QTime::currentTime().second();
  return F;
}

void TfrmMainWindow::SaveResultsColumns() {
  IniFile Ini(OwnSettingsFile(::SettingsBase));
  SaveMenuChecks(ppmSessionResults, Ini, "frmMain");
  if (FGrids.SaveResultsColumns) FGrids.SaveResultsColumns(Ini);
  std::string Error;
  if (!Ini.UpdateFile(&Error)) DebugLine("*** The results columns could not be saved: " + Error);
}

QAction* TfrmMainWindow::Item(const std::string& Name) const { return FMenuItems.Action(FMenuItems.Find(Name)); }

bool TfrmMainWindow::Checked(const std::string& Name) const {
  const QAction* A = Item(Name);
  return A && A->isChecked();
}

void TfrmMainWindow::WireCore() {
  FSessionModel.ParserRunNrField = &FParser.RunNr;
  FSessionModel.ParserDelimiterField = &FParser.delimiter;
  FSessionModel.OnCloseSession = [this](bool AddRunTime) {
    if (FCore->Hooks.CloseSession) FCore->Hooks.CloseSession(AddRunTime);
  };
  InstallSessionChange(*FCore, FSessionChange);
  FCore->OnAnnouncement = [this](const std::string& Text, bool Banner) {
    AddAnnouncement(Text);
    if (Banner) txtAnnouncements->setText(Q(Text));
  };
  FCore->OnAnnouncementsCleared = [this] { Announcements->Clear(); };
  // The session clear keeps the display updates from working on the model
  // and the grids while it empties them (the grids' modules empty theirs
  // before this).
  FCore->Hooks.ClearWindowsBefore = [this] { FCycle.SetDisplayBusy(true); };
  FCore->Hooks.ClearWindowsAfter = [this](bool) { FCycle.SetDisplayBusy(false); };

  TShellHooks& H = FController->Hooks;
  H.UpdateDisplays = [this] { FCycle.UpdateDisplays(); };
  H.SetCaption = [this](const std::string& C) { SetCaption(C); };
  H.SaveFormState = [this](IniFile& Content) { WriteFormState(*this, Content, true); };
  H.SetLapsToGoCaption = [this](const std::string& Sender) { SetLapsToGoCaption(Sender == "Application"); };
  H.ShowAnnouncements = [this](bool Visible) { lstAnnouncements->setVisible(Visible); };
  H.SetStatusTimeTitle = [this](const std::string& Title) { sgdSessionStatus->SetCell(1, 0, Title); };
  H.LayoutSplitsPanel = [this] { pnlSplitsResize(); };
  H.StartFeedPump = [this] { FCore->tmrProcessInput.SetEnabled(true); };
  H.RefreshLapWindows = [this] { FCore->RefreshLapWindows(); };
  H.RefreshBestLapWindows = [this] { FCore->RefreshBestLapWindows(); };
  H.RefreshSplitWindows = [this] { FCore->RefreshSplitWindows(); };
  H.RefreshTeamCarWindows = [this] {
    AnalysisWindows.CopyOptions(AnalysisOptions());
    FCore->RefreshTeamCarWindows();
  };
  H.FlipWithTrackMap = [this](bool Right) { splSessionResults->insertWidget(Right ? 1 : 0, pnlTrackMap); };
  H.CaptureWindowValues = [this](TMainSettings& S) {
    S.VersionText = VersionText;
    S.TopHeight = pnlTop->height();
    S.MapWidth = pnlTrackMap->width();
    S.AnnouncementsHeight = lstAnnouncements->height();
    S.MainPageTabIndex = pgMain->currentIndex();
    S.AnnouncementColor = AnnouncementColor;
    S.FlashColor = FlashColor;
    S.ApplicationColor = FWindowColor;
    S.ResultsColumns.clear();
    if (FGrids.ResultsLayout)
      for (const TColumnEntry& C : FGrids.ResultsLayout().Columns) S.ResultsColumns.push_back({C.Title, C.Width});
    // The live sections columns as the grid shows them (moved by the user
    // where the user moved them).
    S.LiveSectionsColumns.clear();
    for (int C = 0; C < sgdLiveSections->ColCount(); ++C)
      S.LiveSectionsColumns.push_back({sgdLiveSections->Cell(C, 0), sgdLiveSections->ColWidth(C)});
  };

  TDisplaySteps& D = FCycle.Steps;
  D.Visible = [this] { return isVisible(); };
  D.ComposeCaption = [this] { return ComposeCaption(); };
  D.SetCaption = [this](const std::string& C) { SetCaption(C); };
  D.DebugLog = [](const std::string& Line) { DebugLog(Line); };
  D.UpdateSessionInfo = [this] { UpdateSessionInfo(); };
  D.UpdateScoreboard = [this] {
    if (WindowHooks.UpdateScoreboard) WindowHooks.UpdateScoreboard();
  };
  D.RefreshLiveSections = [this] {
    if (WindowHooks.RefreshLiveSections) WindowHooks.RefreshLiveSections();
  };
  D.PendingTimeCards = [this] { return !FCore->PendingTimeCards.empty(); };
  D.DisplayTimeCard = [this] {
    if (WindowHooks.DisplayTimeCard) WindowHooks.DisplayTimeCard();
  };
  D.FastReplay = [this] { return ReplayOpen() && WindowHooks.PlaybackSpeed && WindowHooks.PlaybackSpeed() == 99; };
  D.RefreshGroups = [this] {
    const auto Run = [this](const char* Name, const std::function<void()>& Group) {
      if (FCycle.Steps.StepScope)
        FCycle.Steps.StepScope(Name, Group);
      else
        Group();
    };
    if (LapsChanged) Run("RefreshLapWindows", [this] { FCore->RefreshLapWindows(); });
    if (BestLapsChanged) Run("RefreshBestLapWindows", [this] { FCore->RefreshBestLapWindows(); });
    if (SplitsChanged) Run("RefreshSplitWindows", [this] { FCore->RefreshSplitWindows(); });
  };
  D.RefreshGroupParts = [this] {
    std::vector<TDisplayStep> Parts;
    const auto Add = [&](const char* Name, TRefreshGroup Group) {
      for (std::function<void()>& P : FCore->RefreshParts(Group)) Parts.push_back({Name, std::move(P)});
    };
    if (LapsChanged) Add("RefreshLapWindows", TRefreshGroup::Laps);
    if (BestLapsChanged) Add("RefreshBestLapWindows", TRefreshGroup::BestLaps);
    if (SplitsChanged) Add("RefreshSplitWindows", TRefreshGroup::Splits);
    return Parts;
  };
  // A turn's step reads the view its turn selects (a replay opened or
  // closed since the tick).
  D.BeforePart = [this] { SelectDisplayView(); };
  D.Turn = [this](std::function<void()> Next) {
    QTimer::singleShot(0, this, [this, Next = std::move(Next)] {
      if (!FShutDown) Next();
    });
  };
  D.ClassMenus = [this] {
    if (!ClassesChanged) return;
    ClassesChanged = 0;
    FController->FillClassesSubMenu(FMenuItems.Find(kResultsPopupRoot));
    FController->FillClassesSubMenu(FMenuItems.Find(kLiveSectionsPopupRoot));
    AnalysisWindows.FillClassesSubMenus();
  };
}


void TfrmMainWindow::UpdateFastestSplitsMenus(bool VsP1) {
  if (FGrids.FastestSplitsReference) FGrids.FastestSplitsReference(VsP1);
}

void TfrmMainWindow::ApplyTheme(bool Dark) {
  const TTheme T = ThemeOf(Dark);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QPalette P = QApplication::style()->standardPalette();
  if (Dark) {
    P.setColor(QPalette::Window, QColor(32, 32, 32));
    P.setColor(QPalette::WindowText, Qt::white);
    P.setColor(QPalette::Base, Qt::black);
    P.setColor(QPalette::AlternateBase, QColor(0x69, 0x69, 0x69));
    P.setColor(QPalette::Text, Qt::white);
    P.setColor(QPalette::Button, QColor(45, 45, 45));
    P.setColor(QPalette::ButtonText, Qt::white);
  }
  QApplication::setPalette(P);
  setProperty("themeStyle", Q(T.Style));
  FWindowColor = T.WindowColor;
  SetBackground(this, FWindowColor);
  // The announcements' own background follows the theme, its lines
  // readable on it.
  if (lstAnnouncements) SetReadableBackground(lstAnnouncements, FWindowColor, QPalette::Base);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Shaded = T.ShadedColor;
    Title = T.TitleColor;
    if (Dark)
      for (uint32_t& C : ColorList) C = LightenColor(C, 50);
  }
  FController->Settings.ShadedColor = T.ShadedColor;
  FController->Settings.TitleColor = T.TitleColor;
  FController->Settings.ApplicationColor = FWindowColor;
}

void TfrmMainWindow::SetCaption(const std::string& Caption) {
  setWindowTitle(Q(Caption));
  if (FCaptions.empty() || FCaptions.back() != Caption) FCaptions.push_back(Caption);
  FCore->SetCaption(Caption);
}

void TfrmMainWindow::DebugLine(const std::string& Line) {
  try {
    DebugLog(Line);
  } catch (...) {
  }
}

// ---------------------------------------------------------------- start-up

void TfrmMainWindow::SetupSessionStatusGrid() {
  sgdSessionStatus->setFont(pnlSessionResults->font());
  const QFontMetrics M(sgdSessionStatus->font());
  sgdSessionStatus->SetDefaultColWidth(M.horizontalAdvance("0:00:00.000"));
  sgdSessionStatus->SetDefaultRowHeight(M.height());
  SizeStatusGrid();
  const auto Titles = StatusTitles(Checked("mnuSessionTime"));
  for (int C = 0; C < 6; ++C) sgdSessionStatus->SetCell(C, 0, Titles[static_cast<size_t>(C)]);
}

void TfrmMainWindow::SizeStatusGrid() {
  // Six columns and two rows, with room for the view's frame so that no
  // scroll bar shows.
  TStringGrid& G = *sgdSessionStatus;
  G.setFixedWidth((2 * G.GridLineWidth() + G.DefaultColWidth()) * 6 + 16);
  G.setFixedHeight(2 * (G.DefaultRowHeight() + G.GridLineWidth()) + 12);
}

void TfrmMainWindow::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  if (FShown) return;
  FShown = true;
  FormShow();
}

bool TfrmMainWindow::event(QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate && FShown && !FShutDown) FormActivate();
  // The mouse entering the window shows the cursor once more when another
  // window hid it (a blank cursor over the application): one hide undone.
  if (Event->type() == QEvent::Enter && QApplication::overrideCursor() &&
      QApplication::overrideCursor()->shape() == Qt::BlankCursor)
    QApplication::restoreOverrideCursor();
  return QMainWindow::event(Event);
}

void TfrmMainWindow::FormShow() {
  InitForm("frmMain");
  LoadSettings("frmMain");
  pgMaster->setCurrentIndex(0);
  FController->toggleMenuItem(NoMenuItem);
  ShowStartupNotice();
  AddAnnouncement(std::string(kAppTitle) + " " + VersionText + " - started " + FormatDateTime("h:nn:ss", Now()));
  FCore->tmrProcessInput.SetInterval(125);
  FCore->tmrProcessInput.SetEnabled(true);
  FAKS->LogFolder = FController->Settings.LogFolder;
  {
    IniFile Settings(MainSettingsFileForReading(::SettingsBase, FExecutableBase));
    FAKSWindow->FormCreate(Settings);
    FAKSWindowCreated = true;
  }
  FAKS->tmrHealth.SetEnabled(true);
  for (const char* T :
       {"mnuRaceOval", "mnuPracticeOval", "mnuQualifyingOval", "mnuRaceRoad", "mnuPracticeRoad", "mnuQualifyingRoad"}) {
    if (Checked(T)) {
      if (WindowHooks.LoadTemplate) WindowHooks.LoadTemplate(T);
      break;
    }
  }
  if (Checked("mnuConnecttoTimingScoring") && FFeed && FFeed->FeedInputThread() && SocketClosed())
    FFeed->ConnectToTimingScoring(false);
}

void TfrmMainWindow::FormActivate() {
  if (Checked("mnuConnecttoTimingScoring") && FFeed && SocketClosed()) FFeed->ConnectToTimingScoring(false);
  if (!tmrStatus->isActive()) tmrStatus->start();
}

bool TfrmMainWindow::SocketClosed() const {
  const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr;
  // A running thread keeps its connection itself (connecting, connected or
  // reconnecting): only a missing, held or ending thread counts as closed.
  return !T || T->Held() || T->Stopping();
}

void TfrmMainWindow::InitForm(const std::string& Sender) {
  const bool FromMenu = Sender == "mnuLoadSettings";
  // An unset session time factor becomes 1.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
  }
  // Items fixed at every start: visibility and enabled state stay,
  // a check stored in the file wins (the checks are read after this).
  struct TFix {
    const char* Name;
    int Visible;  // -1 keep
    int Checked;
    int Enabled;
  };
  static const TFix Fixes[] = {
      {"mnuOpenAllPopups", 0, -1, -1},   {"mnuDisplayRenderTimes", 0, 0, -1},
      {"mnuUseThread", 0, 0, 0},         {"mnuSortByQRankPlus", 0, 0, -1},
      {"mnuTelemetry", 0, 0, 0},         {"mnuMonitorSteering", 0, 0, 0},
      {"mnuTelemetryPopup", 0, -1, -1},  {"mnuLogTelemetry", 0, 0, -1},
      {"mnuCombineQ", 0, 0, 0},          {"mnuCalculateQRollingLapAverage", 0, 0, 0},
      {"mnuUpdateElapsedTime", 0, 0, 0}, {"mnuQualifyingOval", 0, 0, 0},
      {"mnuPracticeOval", 0, 0, 0},      {"mnuRaceOval", 0, 0, 0},
      {"mnuMergePitLane", 0, 0, 0},      {"mnuvsCarBestLap", 0, -1, 0},
      {"mnuVsCarBestSplits", -1, -1, 0}, {"mnuUseSystemClock", 1, -1, -1},
  };
  for (const TFix& F : Fixes) {
    QAction* A = Item(F.Name);
    if (!A) continue;
    if (F.Visible >= 0) A->setVisible(F.Visible != 0);
    if (F.Checked >= 0) A->setChecked(F.Checked != 0);
    if (F.Enabled >= 0) A->setEnabled(F.Enabled != 0);
  }
  QRankLap = -1;
  VersionText = ProgramVersionText();
  // The decoder's filters, once.
  if (!FromMenu && !FFiltersCreated) {
    FParser.CreateFilters(::SettingsBase, FSetup.ExecutablePath);
    FFiltersCreated = true;
  }
  FParser.ResetFlagsOnFirstFlag = Checked("mnuResetFlagTimesonFirstFlag");
  SetCaption(std::string(kAppTitle) + " - Korvane " + VersionText);
  // The main settings file into the settings,
  // the model and the menu checks. The window's values are the defaults.
  TMainSettings& S = FController->Settings;
  S.TopHeight = pnlTop->height();
  S.MapWidth = pnlTrackMap->width();
  S.AnnouncementColor = AnnouncementColor;
  S.FlashColor = FlashColor;
  TLayoutLimits Limits;
  Limits.MapMinWidth = pnlTrackMap->minimumWidth();
  Limits.PageCount = pgMain->count();
  FController->LoadProgramSettings(Limits);
  {
    // The visual style's shaded and title colours hold unless the file names its own.
    const IniFile Ini(MainSettingsFileForReading(::SettingsBase, FExecutableBase));
    const TTheme Theme = ThemeOf(Checked("mnuDarkTheme"));
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (!Ini.ValueExists("Colors", "Shaded")) Shaded = S.ShadedColor = Theme.ShadedColor;
    if (!Ini.ValueExists("Colors", "Title")) Title = S.TitleColor = Theme.TitleColor;
  }
  QRankLap = S.QRankLap;
  PrintMargins = {S.PrintTopMargin, S.PrintLeftMargin, S.PrintBottomMargin, S.PrintRightMargin};
  // The primary track map in the main window's map panel.
  FWindows->EnableTrackMap();
  FRelay->ApplySettings({S.RelayAddress, S.RelayPort, S.RelayAllowedPeers});
  FReplay->ReplayFolder = S.ReplayFolder;
  FReplay->SetReplaySpeed(S.PlaybackSpeed);
  AnnouncementColor = S.AnnouncementColor;
  FlashColor = S.FlashColor;
  FWindowColor = S.ApplicationColor;
  SetBackground(this, FWindowColor);
  SetPanelSizes(std::max(160, S.TopHeight), S.MapWidth, S.AnnouncementsHeight);
  if (S.MainPageTabIndex >= 0 && S.MainPageTabIndex < pgMain->count()) pgMain->setCurrentIndex(S.MainPageTabIndex);
  // The dock host, once: its place and visibility from the settings file.
  if (!FromMenu && !FWindows->DockHost()) FWindows->EnsureDockHost().FormCreate();
  // Without a checked template the main file is the layout.
  bool AnyTemplate = false;
  for (const char* T :
       {"mnuRaceOval", "mnuRaceRoad", "mnuPracticeOval", "mnuPracticeRoad", "mnuQualifyingOval", "mnuQualifyingRoad"})
    AnyTemplate = AnyTemplate || Checked(T);
  if (!AnyTemplate && WindowHooks.LoadTemplate) WindowHooks.LoadTemplate("");
  // A fresh colour list; no template loaded, docking disabled, the database on.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildCarColorList();
  }
  if (QAction* A = Item("mnuLoadTemplate")) A->setChecked(false);
  if (QAction* A = Item("mnuDisableDocking")) A->setChecked(true);
  if (QAction* A = Item("mnuDisableDB")) A->setChecked(false);
  // The session status grid in the results panel's font.
  SetupSessionStatusGrid();
  SetLapsToGoCaption(true);
  // The results columns sized for their titles' samples ("Name" 20 letters),
  // before the saved columns, whose widths win.
  if (FGrids.SizeResultsColumns) FGrids.SizeResultsColumns(false);
  // The saved results columns replace the run type's default titles.
  if (!S.ResultsColumns.empty()) {
    TColumnLayout L;
    for (const TGridColumn& C : S.ResultsColumns) {
      if (C.Title == "Nr") L.NrCol = int32_t(L.Columns.size());
      L.Columns.push_back({C.Title, C.Width});
    }
    if (FGrids.SetResultsLayout) FGrids.SetResultsLayout(L);
  }
  // The announcement list's font and height.
  QFont AF(Q(S.AnnouncementsFontName), S.AnnouncementsFontSize);
  AF.setBold(S.AnnouncementsFontStyle & fsBold);
  AF.setItalic(S.AnnouncementsFontStyle & fsItalic);
  lstAnnouncements->setFont(AF);
  // Four digits in the live sections, reports and pit stops; then the saved grid layout.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    S.LiveSectionsDigits = S.ReportsDigits = S.PitStopsDigits = 4;
  }
  if (FCore->Hooks.LoadGridLayout) FCore->Hooks.LoadGridLayout();
  // The start-up database, at the start only (not when an imported
  // archive runs the show sequence again).
  if (!FromMenu && !FStartupDatabaseOpened) {
    FStartupDatabaseOpened = true;
    const std::string ExeName = std::filesystem::path(FSetup.ExecutablePath).filename().string();
    const TStartupDatabase Db = PrepareStartupDatabase(::DatabasesFolder, ExeName.empty() ? "korvane" : ExeName);
    if (!Db.Message.empty()) DebugLine("*** " + Db.Message);
    if (!Db.KeptAs.empty()) AddAnnouncement(KeptDatabaseAnnouncement(Db.KeptAs));
    StartupDatabaseName = Db.FileName;
    FSessionChange.StartupDatabase = Db.FileName;
    OpenSessionDatabase(Db.FileName, true);
  }
  // HoldTime keeps what the file said (5000 is its default).
  // The default control lines, in and out lap names and time of day.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackData.ControlLine = "T1";
    TrackData.PitControlLine = "P1";
    TrackData.InLap = "IL";
    TrackData.OutLap = "OL";
    LiveSession.TimeOfDay = "0:00:00";
  }
  // A top panel that pushes the live sections off the screen gives way.
  if (const QScreen* Screen = screen(); Screen && pgMain->height() > 0) {
    const int ScreenHeight = Screen->geometry().height();
    const QList<int> Sizes = splLiveSplits->sizes();
    if (pgMain->mapTo(this, QPoint(0, 0)).y() > ScreenHeight && Sizes.size() == 2)
      splLiveSplits->setSizes({std::max(0, ScreenHeight - pgMain->height()), Sizes[0] + Sizes[1]});
  }
  pnlSessionResultsResize();
  // The feed connection, made once; the command line says whether it is wanted.
  const bool FeedWanted = FeedWantedByCommandLine(FSetup.Arguments);
  if (!FFeed) {
    TFeedConnectionConfig Config;
    ApplySettingsToInput(S, Config.Defaults);
    Config.Defaults.AppTitle = kAppTitle;
    Config.Defaults.VersionText = VersionText;
    Config.Defaults.PassMs = FSetup.FeedPassMs;
    Config.SettingsBase = ::SettingsBase;
    Config.ExecutableBase = FExecutableBase;
    Config.Shared = LiveFeedShared();
    Config.Session = &FSessionModel;
    std::filesystem::create_directories(Config.Defaults.LogFolder.empty() ? DataFolder : Config.Defaults.LogFolder);
    // The diagnostic log beside the replay logs, from here to the end.
    OpenDebugLogFile(Config.Defaults.LogFolder.empty() ? DataFolder : Config.Defaults.LogFolder);
    FFeed = std::make_unique<TFeedConnection>(*FCore, Config);
    FFeed->toggleRelayServer = [this] { FRelay->toggleRelayServer(false); };
  }
  FFeed->CreateInputThread();
  // The menu states; the connect item is checked when the feed is wanted.
  FController->toggleMenuItem(NoMenuItem);
  if (QAction* A = Item("mnuConnecttoTimingScoring")) A->setChecked(FeedWanted);
  FFeed->SetConnectChecked(FeedWanted);
  // The colour list again, lightened for the dark theme.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    BuildCarColorList();
    if (Checked("mnuDarkTheme"))
      for (uint32_t& C : ColorList) C = LightenColor(C, 50);
  }
  // No replay stop point.
  FReplay->Stops = TReplayStops{};
}

void TfrmMainWindow::LoadSettings(const std::string& Sender) {
  const std::string SavedFolder = DataFolder, SavedBase = ::SettingsBase;
  std::string Chosen = MainSettingsFileForReading(::SettingsBase, FExecutableBase);
  if (Sender != "frmMain") {
    TFileRequest R;
    R.Caption = "Load Settings";
    R.DefaultExt = "ini";
    R.Filter = "Configuration (*.ini);;All Files (*)";
    R.FileName = MainSettingsFileForReading(::SettingsBase, FExecutableBase);
    std::string File;
    if (!FPrompts->OpenFileDialog(R, File)) return;
    const std::filesystem::path P(File);
    DataFolder = P.parent_path().string() + "/";
    ::SettingsBase = WithoutExtension(File);
    FController->SettingsBase = ::SettingsBase;
    InitForm(Sender);
    Chosen = File;
  }
  // Every registered window reads its sections of the chosen file.
  {
    const IniFile Ini(Chosen);
    ReloadWindows(Ini, Chosen);
  }
  DataFolder = SavedFolder;
  ::SettingsBase = SavedBase;
  FController->SettingsBase = SavedBase;
}

// ---------------------------------------------------------------- display cycle

bool TfrmMainWindow::ReplayOpen(int64_t* Position, int64_t* Size) const {
  int64_t P = 0, S = 0;
  const QAction* Close = Item("mnuCloseFile");
  const bool Open = Close && Close->isEnabled() && WindowHooks.ReplayFile && WindowHooks.ReplayFile(P, S) && S > 0;
  if (Position) *Position = P;
  if (Size) *Size = S;
  return Open;
}

void TfrmMainWindow::SetDisplayStep(const std::string& Name, std::function<void()> Run) {
  std::vector<TDisplayStep>& Steps = FCycle.Steps.WindowSteps;
  const auto At = std::find_if(Steps.begin(), Steps.end(), [&Name](const TDisplayStep& S) { return S.Name == Name; });
  if (!Run) {
    if (At != Steps.end()) Steps.erase(At);
  } else if (At != Steps.end()) {
    At->Run = std::move(Run);
  } else {
    Steps.push_back({Name, std::move(Run)});
  }
}

std::function<void()> TfrmMainWindow::DisplayStep(const std::string& Name) const {
  for (const TDisplayStep& S : FCycle.Steps.WindowSteps)
    if (S.Name == Name) return S.Run;
  return {};
}

void TfrmMainWindow::SelectDisplayView() {
  int64_t Position = 0, Size = 0;
  const bool Open = ReplayOpen(&Position, &Size);
  const QAction* Play = Item("mnuPlay");
  const std::string Caption = ReplayMenuCaption(Open, Play && Play->text() != "Play", Position, Size);
  if (QAction* Replay = Item("mnuReplay"); Replay && Replay->text() != Q(Caption)) Replay->setText(Q(Caption));
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  PointViewAtModel();
}

void TfrmMainWindow::triggerUpdateDisplays() {
  if (!isVisible()) return;
  tmrDisplay->stop();
  try {
    SelectDisplayView();
    FCycle.UpdateDisplays();
  } catch (...) {
    // The tick survives; the update released its lock and flag itself.
  }
  if (!FShutDown && !FCycle.InTurns()) tmrDisplay->start();
}

void TfrmMainWindow::tickUpdateDisplays() {
  if (!isVisible()) return;
  tmrDisplay->stop();
  bool Started = false;
  try {
    SelectDisplayView();
    Started = FCycle.UpdateDisplaysInTurns([this] {
      if (!FShutDown) tmrDisplay->start();
    });
  } catch (...) {
    // The tick survives; the update released its lock and flag itself.
  }
  if (!Started && !FShutDown && !FCycle.InTurns()) tmrDisplay->start();
}

std::string TfrmMainWindow::ComposeCaption() const {
  TCaptionInputs In;
  In.AppTitle = kAppTitle;
  In.VersionText = VersionText;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    In.Venue = TrackData.Venue;
    In.RunName = LiveSession.RunName;
    In.SessionCode = LiveSession.SessionCode;
    In.Metric = LiveSession.Metric;
    In.TimeFactor = LiveSession.TimeFactor;
    In.TowFilter = TowFilter != 0;
    In.TowThreshold = TowThreshold;
    In.SessionFilter = SessionFilter;
  }
  if (const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr) {
    In.HasSocket = !T->Held();
    In.SocketConnected = T->SocketConnected();
    In.SocketAddress = T->SocketAddr();
  } else if (FFeed && FFeed->Disconnected() && !ReplayOpen()) {
    // Unticked "Connect V&&K": as not connected as a failed connect.
    In.HasSocket = true;
    In.SocketAddress = FFeed->DisconnectedAddress();
  }
  In.SupplierConnected = FAKS && FAKS->SocketConnected();
  if (const IAlertWindow* A = Alert()) {
    In.AlertExists = true;
    In.AlertVisible = A->Visible();
    In.AlertText = A->Text();
    In.AlertLabel = A->LabelText();
  }
  return ComposeMainCaption(In);
}

void TfrmMainWindow::UpdateSessionInfo() {
  TSessionInfo View;
  TStatusInputs In;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
    View = ReplayState.Active ? ReplayState.Session : LiveSession;
    const auto Valid = [](const TArrayOfScoreboard* Order, const ArrayOfCompetitors* Cars) {
      if (!Order || !Cars || Order->size() < 2) return -1;
      const int32_t I = (*Order)[1].CompetitorIndex;
      return I >= 0 && static_cast<size_t>(I) < Cars->size() ? I : -1;
    };
    if (const int32_t L = Valid(&PositionOrder, &LiveCompetitors); L >= 0)
      In.LeaderLaps = LiveCompetitors[static_cast<size_t>(L)].Laps;
    if (const int32_t V = Valid(ViewScoreboard, ViewCompetitors); V >= 0)
      In.ViewLeaderElapsed = (*ViewCompetitors)[static_cast<size_t>(V)].ElapsedTime;
    if (const int32_t Q = Valid(&PositionOrder, ViewCompetitors); Q >= 0)
      In.LiveLeaderElapsed = (*ViewCompetitors)[static_cast<size_t>(Q)].ElapsedTime;
    In.ProjectionLapTime = ProjectionLapTime;
    In.LiveTimeFactor = LiveSession.TimeFactor;
    In.LiveStatusText = LiveSession.StatusText;
    In.OvalTrack = TrackData.OvalTrack;
    In.ReplayPositioned = ReplayState.Active;
  }
  In.Now = Now();
  In.UseSystemClock = Checked("mnuUseSystemClock");
  In.SessionTime = Checked("mnuSessionTime");
  In.TimedRace = Checked("mnuTimedRace");
  In.TimeDistanceRace = Checked("mnuTimeDistanceRace");
  In.ReplayOpen = ReplayOpen();
  const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr;
  In.FeedActive = T && T->Connected();
  In.ToGoTitle = sgdSessionStatus->Cell(2, 0);

  const TStatusResult R = UpdateSessionStatus(View, In, LastSessionLaps);
  if (R.SessionLapsChanged) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SetPitEstimate();
  }
  for (int C = 0; C < 6; ++C)
    if (R.Set[static_cast<size_t>(C)]) sgdSessionStatus->SetCell(C, 1, R.Values[static_cast<size_t>(C)]);
  if (R.CheckTimeDistanceRace)
    if (QAction* A = Item("mnuTimeDistanceRace")) A->setChecked(true);
  if (R.FlagShown) {
    if (R.FlagColorSet) FPitStatusColor = R.FlagColor;
    FPitStatusText = R.FlagText;
    PaintPitStatus();
  }
  // The highlight of a fresh announcement ends after 2 seconds.
  if (lstAnnouncements->palette().color(QPalette::Base) == ToQColor(AnnouncementColor) &&
      std::chrono::steady_clock::now() - LastAnnouncementTime > std::chrono::seconds(2)) {
    SetReadableBackground(lstAnnouncements, FWindowColor, QPalette::Base);
    lstAnnouncements->scrollToTop();
  }
  LastSessionLaps = View.SessionLaps;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  WriteBackSessionClock(ReplayState.Active ? ReplayState.Session : LiveSession, View);
  ViewSession = View;
}

void TfrmMainWindow::StatusDrawCell(int Col, int, TCellLook& Look) {
  const TStatusCellColors C = StatusCellColors(Col, Look.Text);
  Look.Background = C.Background;
  Look.TextColor = C.Text;
  Look.Alignment = TCellAlign::Center;
}

void TfrmMainWindow::PaintPitStatus() {
  const QSize Size = imgPitStatus->size().expandedTo(QSize(1, 1));
  QPixmap P(Size);
  P.fill(ToQColor(FPitStatusColor));
  QPainter Painter(&P);
  QFont F = sgdSessionResults->font();
  F.setPointSizeF(F.pointSizeF() * 1.5);
  Painter.setFont(F);
  Painter.setPen(ToQColor(FlagTextColor(FPitStatusColor)));
  const QFontMetrics M(F);
  const QString Text = Q(FPitStatusText);
  const int X = std::max(0, (Size.width() - M.horizontalAdvance(Text)) / 2);
  const int Y = std::max(0, (Size.height() - M.height()) / 2);
  Painter.drawText(X, Y + M.ascent(), Text);
  Painter.end();
  imgPitStatus->setPixmap(P);
}

void TfrmMainWindow::refreshGrids(bool All) {
  // The model's orders and ranks anew, each step on its own.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (void (*Step)() : {UpdateClassRankAll, BuildOverallScoreboard, BuildBestLapScoreboard, UpdateClassRanks,
                           CheckLapValidity, RecalcAllSectionBests, BuildStatusScoreboard}) {
      try {
        Step();
      } catch (...) {
      }
    }
  }
  if (WindowHooks.UpdateScoreboard) try {
      WindowHooks.UpdateScoreboard();
    } catch (...) {
    }
  // Every scoreboard starts from an empty table at its next update.
  if (FCore->Hooks.RebuildScoreboards) FCore->Hooks.RebuildScoreboards();
  if (All) {
    const QFontMetrics M(sgdSessionResults->font());
    for (int C = 1; C < sgdSessionResults->ColCount(); ++C) {
      int W = 0;
      for (int R = 0; R < sgdSessionResults->RowCount(); ++R)
        W = std::max(W, M.horizontalAdvance(Q(sgdSessionResults->Cell(C, R))));
      sgdSessionResults->SetColWidth(C, W + 10);
    }
  }
  if (ITrackMapControls* Map = MapControlsOf(FWindows->Registry.Window("PrimaryTrackMap"))) Map->FormResize();
  if (All) KeepFormOnScreen(*this);
}

void TfrmMainWindow::SetLapsToGoCaption(bool FromApplication) {
  if (FromApplication) {
    std::string RunType;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      RunType = LiveSession.RunType;
    }
    const TLapsToGoTitles T = LapsToGoTitles(RunType);
    sgdSessionResults->SetColCount(static_cast<int>(T.Columns.size()));
    for (size_t C = 0; C < T.Columns.size(); ++C) sgdSessionResults->SetCell(static_cast<int>(C), 0, T.Columns[C]);
    sgdSessionStatus->SetCell(2, 0, T.ToGo);
  }
  sgdSessionResults->Invalidate();
}

void TfrmMainWindow::sgdSessionStatusClick(int Col) {
  if (Col == 1) {
    QAction* A = Item("mnuSessionTime");
    if (!A) return;
    A->setChecked(!A->isChecked());
    sgdSessionStatus->SetCell(1, 0, A->isChecked() ? "Session" : "Elapsed");
  } else if (Col == 2) {
    std::string RunType;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      RunType = LiveSession.RunType;
    }
    sgdSessionStatus->SetCell(2, 0, ToggledToGoTitle(RunType, sgdSessionStatus->Cell(2, 0)));
  }
}

// ---------------------------------------------------------------- announcements

void TfrmMainWindow::AddAnnouncement(const std::string& Line) {
  LastAnnouncementTime = std::chrono::steady_clock::now();
  Announcements->AddLine(Line);
  lstAnnouncements->scrollToTop();
  SetReadableBackground(lstAnnouncements, AnnouncementColor, QPalette::Base);
}

void TfrmMainWindow::ShowAnnouncement(const std::string& Text, TDateTime When) {
  if (Text.empty()) {
    txtAnnouncements->clear();
    txtAnnouncements->hide();
    return;
  }
  int32_t Offset;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Offset = LiveSession.TODOffsetHours;
  }
  const std::string Line = AnnouncementLine(Text, When, Offset);
  if (txtAnnouncements->text().toStdString().find(Line) == std::string::npos) {
    txtAnnouncements->setText(Q(Line));
    AddAnnouncement(Line);
  }
  txtAnnouncements->show();
}

void TfrmMainWindow::mnuClearAnnouncementsClick() { Announcements->Clear(); }

void TfrmMainWindow::SaveAnnouncements() {
  TFileRequest R;
  R.Caption = "Save Announcements";
  R.Filter = "Text Files (*.txt);;All Files (*)";
  R.Folder = FController->Settings.LogFolder;
  R.DefaultExt = "txt";
  std::string File;
  if (!FPrompts->SaveFileDialog(R, File)) return;
  const std::string Temp = File + ".tmp";
  {
    std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
    Out << Announcements->Text();
    if (!Out) {
      FPrompts->ShowMessage("Cannot create file \"" + File + "\".", TMessageKind::Error);
      return;
    }
  }
  std::error_code Ec;
  std::filesystem::rename(Temp, File, Ec);
  if (Ec) {
    std::filesystem::remove(Temp, Ec);
    FPrompts->ShowMessage("Cannot create file \"" + File + "\".", TMessageKind::Error);
  }
}

void TfrmMainWindow::SetAnnouncementHightlightColor() {
  uint32_t C = AnnouncementColor;
  if (FPrompts->ColorDialog(C)) AnnouncementColor = C;
}

void TfrmMainWindow::SetAnnouncementFont() {
  QFont N = lstAnnouncements->font();
  if (!PickFont(*FPrompts, N)) return;
  lstAnnouncements->setFont(N);
  TMainSettings& S = FController->Settings;
  S.AnnouncementsFontName = N.family().toStdString();
  S.AnnouncementsFontSize = N.pointSize();
  S.AnnouncementsFontStyle = (N.bold() ? fsBold : 0) | (N.italic() ? fsItalic : 0) | (N.underline() ? fsUnderline : 0) |
                             (N.strikeOut() ? fsStrikeOut : 0);
  // The list draws again in the new font.
  lstAnnouncements->doItemsLayout();
  lstAnnouncements->viewport()->update();
}

// ---------------------------------------------------------------- panels

bool TfrmMainWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize) {
    if (Watched == pnlSessionResults) pnlSessionResultsResize();
    if (Watched == pnlSplits) pnlSplitsResize();
  } else if (Event->type() == QEvent::Show && Watched == pnlSplits) {
    // A first show sends its resize while the panel is not visible yet,
    // when the fastest splits grid cannot be laid out.
    pnlSplitsResize();
  }
  return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMainWindow::pnlSessionResultsResize() {
  const int W = pnlSessionResults->width();
  const int H = pnlSessionResults->height();
  const int StatusWidth = sgdSessionStatus->width();
  const int Top =
      std::max(sgdSessionStatus->height(), H - std::max(0, H - 2 * sgdSessionStatus->DefaultRowHeight() - 10));
  sgdSessionStatus->setGeometry(0, 0, StatusWidth, sgdSessionStatus->height());
  imgPitStatus->setGeometry(StatusWidth, 0, std::max(0, W - StatusWidth), Top);
  sgdSessionResults->setGeometry(0, Top, W, std::max(0, H - 2 * sgdSessionStatus->DefaultRowHeight() - 10));
  try {
    PaintPitStatus();
  } catch (...) {
  }
}

void TfrmMainWindow::pnlSplitsResize() {
  if (FGrids.LayoutSplitsPanel) FGrids.LayoutSplitsPanel();
}

namespace {
// The pane at Index of a splitter of two panes gets Size pixels (kept within
// the splitter), the other the rest of what the splitter has now. A splitter
// spreads sizes that do not add up to its own over its panes in proportion,
// so sizes reckoned from the window's height would shrink this pane at every
// start.
void SetPaneSize(QSplitter& Splitter, int Index, int Size) {
  QList<int> Sizes = Splitter.sizes();
  if (Sizes.size() != 2 || Index < 0 || Index > 1) return;
  const int Total = Sizes[0] + Sizes[1];
  if (Total <= 0) return;
  Sizes[Index] = std::clamp(Size, 0, Total);
  Sizes[1 - Index] = Total - Sizes[Index];
  if (Sizes != Splitter.sizes()) Splitter.setSizes(Sizes);
}
}  // namespace

void TfrmMainWindow::SetPanelSizes(int32_t TopHeight, int32_t MapWidth, int32_t AnnouncementsHeight) {
  // The outer splitter first: the announcement list's height sets what the
  // top panel and the live sections share.
  if (AnnouncementsHeight >= 0)
    SetPaneSize(*splAnnouncements, splAnnouncements->indexOf(lstAnnouncements),
                std::max(AnnouncementsHeight, lstAnnouncements->minimumHeight()));
  if (TopHeight >= 0) {
    // The live sections keep at least their minimum height.
    const QList<int> Sizes = splLiveSplits->sizes();
    const int Total = Sizes.size() == 2 ? Sizes[0] + Sizes[1] : 0;
    SetPaneSize(*splLiveSplits, splLiveSplits->indexOf(pnlTop), std::min(TopHeight, Total - pgMain->minimumHeight()));
  }
  if (MapWidth >= 0) SetPaneSize(*splSessionResults, splSessionResults->indexOf(pnlTrackMap), MapWidth);
}

void TfrmMainWindow::splLiveSplitsMoved() {
  const QList<int> Sizes = splLiveSplits->sizes();
  if (Sizes.size() == 2 && Sizes[0] < pnlSessionResults->minimumHeight()) {
    const int Total = Sizes[0] + Sizes[1];
    splLiveSplits->setSizes({pnlSessionResults->minimumHeight(), Total - pnlSessionResults->minimumHeight()});
  }
}

void TfrmMainWindow::setFont() {
  QFont N = pnlSessionResults->font();
  if (!PickFont(*FPrompts, N)) return;
  pnlSessionResults->setFont(N);
  sgdSessionResults->setFont(N);
  sgdSessionResults->SetDefaultRowHeight(QFontMetrics(N).height());
  sgdSessionStatus->setFont(N);
  const QFontMetrics M(N);
  sgdSessionStatus->SetDefaultColWidth(M.horizontalAdvance("0:00:00.000"));
  sgdSessionStatus->SetDefaultRowHeight(M.height());
  SizeStatusGrid();
  pnlSessionResultsResize();
  if (FGrids.SizeResultsColumns) FGrids.SizeResultsColumns(true);
}

namespace {
void PickColour(IUserPrompts& Prompts, uint32_t& Value) {
  uint32_t C = Value;
  if (Prompts.ColorDialog(C)) Value = C;
}
}  // namespace

void TfrmMainWindow::SetPersonalBestColor() {
  uint32_t C = FController->Settings.PersonalBestColor;
  PickColour(*FPrompts, C);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  PersonalBest = FController->Settings.PersonalBestColor = C;
}

void TfrmMainWindow::SetLappedCarColor() {
  uint32_t C = FController->Settings.LappedCarColor;
  PickColour(*FPrompts, C);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LappedCar = FController->Settings.LappedCarColor = C;
}

void TfrmMainWindow::SetBackgroundColor() {
  PickColour(*FPrompts, FWindowColor);
  SetBackground(this, FWindowColor);
}

void TfrmMainWindow::SetSessionBestColor() {
  uint32_t C = FController->Settings.SessionBestColor;
  PickColour(*FPrompts, C);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  SessionBest = FController->Settings.SessionBestColor = C;
}

void TfrmMainWindow::setHighlightColor() { PickColour(*FPrompts, FController->Settings.HighlightColor); }

void TfrmMainWindow::setShadeColor() {
  uint32_t C = FController->Settings.ShadedColor;
  PickColour(*FPrompts, C);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  Shaded = FController->Settings.ShadedColor = C;
}

void TfrmMainWindow::SetTeamCarColor() { PickColour(*FPrompts, FController->Settings.TeamCarColor); }

void TfrmMainWindow::SetFlashColor() { PickColour(*FPrompts, FlashColor); }

// ---------------------------------------------------------------- shut-down

void TfrmMainWindow::closeEvent(QCloseEvent* Event) {
  if (FShutDown) {
    Event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    Event->ignore();
    return;
  }
  FormClose();
  Event->accept();
  // Closing the main window ends the program, also while other windows
  // (floating analysis windows, the supplier window) are still shown.
  if (FSetup.ShutDownDone) FSetup.ShutDownDone();
}

void TfrmMainWindow::ShutDownFromOutside() {
  if (FShutDown) return;
  // A playing replay is paused and its file closed, as an accepted close
  // request does.
  if (QAction* Play = Item("mnuPlay"); Play && Play->text().contains("Pause")) Play->trigger();
  if (QAction* CloseFile = Item("mnuCloseFile"); CloseFile && CloseFile->isEnabled()) CloseFile->trigger();
  FSaveWithoutAsking = true;
  FormClose();
  hide();
  if (FSetup.ShutDownDone) FSetup.ShutDownDone();
}

bool TfrmMainWindow::FormCloseQuery() {
  QAction* Play = Item("mnuPlay");
  const bool Playing = Play && Play->text().contains("Pause");
  if (Playing) Play->trigger();
  bool CanClose = false;
  if (pgMaster->currentWidget() == tabDefault) {
    CanClose = FPrompts->Confirm("", "Close Korvane?", TButtonSet::YesNo) == TPromptResult::Yes;
  } else {
    const int Index = pgMaster->currentIndex();
    const std::string Caption = pgMaster->tabText(Index).toStdString();
    const TPromptResult R =
        FPrompts->Confirm("", "Close Tab " + Caption + " (Yes)? or Close Application (All)?", TButtonSet::YesCancelAll);
    if (R == TPromptResult::Yes) CloseDockedTab(Index);
    CanClose = R == TPromptResult::All;
  }
  if (Playing && !CanClose) Play->trigger();
  // A refused close keeps the replay file open.
  if (CanClose)
    if (QAction* CloseFile = Item("mnuCloseFile"); CloseFile && CloseFile->isEnabled()) CloseFile->trigger();
  return CanClose;
}

double TfrmMainWindow::Elapsed() const { return FSetup.Clock() - FReference; }

void TfrmMainWindow::Closing(const std::string& Text) { SetCaption(ClosingCaption(Text, Elapsed())); }

void TfrmMainWindow::FormClose() {
  // Saving starts: the caption says so and the timers and event filters stop.
  FReference = FSetup.Clock();
  SetCaption("Korvane closing... Saving settings...");
  pnlSessionResults->removeEventFilter(this);
  pnlSplits->removeEventFilter(this);
  tmrDisplay->stop();
  FCore->tmrProcessInput.SetEnabled(false);
  tmrStatus->stop();
  // The window families end what would keep the shut-down waiting: the
  // updater's transfer, if one runs, is aborted, so the shut-down never
  // waits for an update server.
  TShellHost::ShutDownModules(FModules);
  // The processing thread stops, then the input thread ends: its
  // hand-offs to this thread are served while it ends, and its socket is
  // released with it.
  Closing("Korvane closing... Saving settings... Closing Input - ");
  if (!StopInputThreads(*FCore, FFeed ? FFeed->FeedInputThread() : nullptr, FSetup.InputStopLimitMs))
    FInputThreadLeft = true;
  Closing("Korvane closing... Input Thread Terminated. ");
  // The program settings, saved without asking when so set, else when the user agrees.
  if (FSaveWithoutAsking || FPrompts->Confirm("", "Save Settings", TButtonSet::YesNo) == TPromptResult::Yes) {
    FReference = FSetup.Clock();
    Closing("Korvane closing... Saving settings... Saving Program Settings - ");
    try {
      if (WindowHooks.SaveTemplate)
        WindowHooks.SaveTemplate();
      else
        FController->saveProgramSettings();
    } catch (const std::exception& E) {
      DebugLine(std::string("*** Error in SaveTemplate: ") + E.what());
    }
  }
  Closing("Korvane closing... Saving settings... Saving Track Map - ");
  // Only a session that saw a green or yellow flag, with cars.
  bool HasCars;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    HasCars = !LiveCompetitors.empty();
  }
  if (HasCars && FCore->SessionSeen) {
    Closing("Korvane closing... Saving settings... Saving Session - ");
    // The automatic name is a whole path already; each save logs and
    // announces its own failure.
    SaveSessionStream(false);
    SaveDefaultLap();
  }
  // No other thread uses the model, the buffer or the decoder now.
  FCore->PendingTimeCards.clear();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    CloseSessionDatabase();
    FParser.ReleaseFilters();
  }
  FController->ClearClassesSubMenu(FMenuItems.Find(kResultsPopupRoot));
  FController->ClearClassesSubMenu(FMenuItems.Find(kLiveSectionsPopupRoot));
  Closing("Korvane closing... Settings Saved. - ");
  FShutDown = true;
}
