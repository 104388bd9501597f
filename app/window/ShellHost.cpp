// The main window as the host of the window families: what a family's
// module may ask of it (windows/frame/host/WindowHost.h), answered from the main
// window's core, settings controller and window management. The modules
// the build lists are made here, in their order.
#include "app/window/ShellHost.h"

#include <QAction>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "engine/input/FeedConnection.h"
#include "engine/input/InputThread.h"
#include "engine/input/Replay.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "app/settings/MainSettings.h"
#include "app/window/MainWindow.h"
#include "app/popups/DockHost.h"
#include "app/window/AnalysisWiring.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/services/ClocksFollowMap.h"
#include "windows/frame/host/services/LapChartGraph.h"
#include "windows/frame/host/services/SetupDialog.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "common/DataFolder.h"
#include "store/SessionDatabase.h"

// Answers what the window families' modules ask for by passing the request to the main window's
// parts, and links the services those modules provide back into the shell's hooks. The constructor
// puts a listener on the service pool that runs ApplyServices again, which empties the hooks and
// sets those whose service is present. Modules are listed and created by CreateModules, then
// StartModules and ShutDownModules walk the same kind of list. The host keeps a reference to the
// main window and owns none of its parts, so the window management and the settings controller
// must exist before the host is built.
IWindowHost& TfrmMainWindow::Host() { return *FHost; }

TShellHost::TShellHost(TfrmMainWindow& Main) : FMain(Main) {
  // The window management goes first at the end: the services it takes
  // with it change nothing of the shell's any more. (Connected before any
  // family provides a service, so it runs before their withdrawals.)
  QObject::connect(FMain.FWindows.get(), &QObject::destroyed, [Gone = FWindowsGone] { *Gone = true; });
  // The flag is shared through a copied pointer, so what the destroyed handler above sets is seen
  // here. Without the early return, a service withdrawn late would make ApplyServices write into
  // window management that is already gone.
  FServices.AddListener([this, Gone = FWindowsGone] {
    if (*Gone) return;
    ApplyServices();
    FMain.UpdateItemAvailability();
  });
  // The listener has not run yet, so this first call brings the hooks in line with the pool as it
  // stands. It dereferences FWindows and FController.
  ApplyServices();
  FMain.FWindows->Services = &FServices;
  // A window dropped onto a floating map goes by the map's own rules; onto
  // any other floating window, as the shell's windows do.
  TShellWindows& W = *FMain.FWindows;
  // The rules are asked in order: the target's own refusal, the maps, the docking lock, then the
  // dock host. The dock host is passed as it is now, together with a callable that makes one, so
  // none has to be created merely to ask the question.
  SetDockClient([this, &W](QWidget& Target, QWidget& Dropped) {
    if (Target.property("NoDockDrop").toBool()) return false;
    // A filled optional is the final answer even when it holds false; an empty one means the maps
    // leave the decision to the rules below. The lock is tested after this, so it does not
    // override what the maps decided.
    if (ITrackMaps* Maps = FServices.Find<ITrackMaps>())
      if (std::optional<bool> Taken = Maps->DockOnto(Target, Dropped)) return *Taken;
    if (W.DockingLocked()) return false;
    return TfrmDockHost::DockClient(Target, Dropped, W.DockHost(), [&W] { return &W.EnsureDockHost(); });
  });
}

// Can run any number of times, since each group of hooks is emptied and then set again only if its
// service is found. The empty state matters: callers such as PauseFeedAndDisplays test a hook
// before calling it. The lambdas keep the pool and not the service pointer, and look the service
// up on each call, so a hook copied earlier does nothing or returns an empty result once the
// service has been withdrawn.
void TShellHost::ApplyServices() {
  TShellWindows& W = *FMain.FWindows;
  TServicePool& P = FServices;
  // The track maps.
  const bool Maps = P.Find<ITrackMaps>() != nullptr;
  // Turns work on the maps into a hook with the remaining arguments: SetMapReplaySpeed(2.0) finds
  // the maps and calls Work(M, 2.0), which sets their speed to 2.0. The wrapper returns nothing,
  // so the hooks that give a result are written out separately below.
  const auto WithMaps = [&P](auto Work) {
    return [&P, Work](auto... Args) {
      if (ITrackMaps* M = P.Find<ITrackMaps>()) Work(*M, Args...);
    };
  };
  // All the map hooks are emptied before the test, so that a run after the maps were withdrawn
  // leaves none of them set.
  W.NewTrackMap = nullptr;
  W.PrimaryMapInMain = nullptr;
  FMain.ShellViews.PrimaryMap = nullptr;
  FMain.ShellViews.ExtraMaps = nullptr;
  FMain.WindowHooks.SetMapReplaySpeed = nullptr;
  FMain.WindowHooks.StopMapTimer = nullptr;
  FMain.WindowHooks.StartMapTimer = nullptr;
  FMain.WindowHooks.SetMapsVsP1 = nullptr;
  FMain.FController->Hooks.SetMapHideInactive = nullptr;
  if (Maps) {
    W.NewTrackMap = [&P]() -> ILayoutWindow* {
      ITrackMaps* M = P.Find<ITrackMaps>();
      return M ? M->NewTrackMap() : nullptr;
    };
    W.PrimaryMapInMain = [&P] {
      ITrackMaps* M = P.Find<ITrackMaps>();
      return M && M->PrimaryMapInMain();
    };
    // Help > "Fix Map" and "Test" reach the maps through their views.
    FMain.ShellViews.PrimaryMap = [&P]() -> IMapView* {
      ITrackMaps* M = P.Find<ITrackMaps>();
      return M ? M->PrimaryMapView() : nullptr;
    };
    FMain.ShellViews.ExtraMaps = [&P] {
      ITrackMaps* M = P.Find<ITrackMaps>();
      // An empty list stands for absent maps, so a caller can walk the result without a test for
      // null.
      return M ? M->ExtraMapViews() : std::vector<IMapView*>{};
    };
    FMain.WindowHooks.SetMapReplaySpeed = WithMaps([](ITrackMaps& M, double Speed) { M.SetReplaySpeed(Speed); });
    FMain.WindowHooks.StopMapTimer = WithMaps([](ITrackMaps& M) { M.StopTimer(); });
    FMain.WindowHooks.StartMapTimer = WithMaps([](ITrackMaps& M) { M.StartTimer(); });
    FMain.WindowHooks.SetMapsVsP1 = WithMaps([](ITrackMaps& M, bool VsP1) { M.SetVsP1(VsP1); });
    FMain.FController->Hooks.SetMapHideInactive = WithMaps([](ITrackMaps& M, bool On) { M.SetHideInactive(On); });
  }
  // The clocks that follow the map.
  W.MoveWithTrackMap = nullptr;
  if (P.Find<IClocksFollowMap>())
    W.MoveWithTrackMap = [&P](ILayoutWindow& Clock) {
      if (IClocksFollowMap* C = P.Find<IClocksFollowMap>()) C->MoveWithTrackMap(Clock);
    };
  // The time cards: "Time Card", "Compare 2 Laps" and the display's pass.
  W.TimeCardActions.ShowTimeCard = nullptr;
  W.TimeCardActions.TimeCardQuery = nullptr;
  if (P.Find<ITimeCards>()) {
    W.TimeCardActions.ShowTimeCard = [&P](const std::string& Cars) {
      if (ITimeCards* T = P.Find<ITimeCards>()) T->ShowTimeCard(Cars);
    };
    W.TimeCardActions.TimeCardQuery = [&P] {
      if (ITimeCards* T = P.Find<ITimeCards>()) T->TimeCardQuery();
    };
  }
  // The lap chart graph, made on the first "Lap Graph".
  W.NewLapChartGraph = nullptr;
  if (P.Find<ILapChartGraph>())
    W.NewLapChartGraph = [&P]() -> ILayoutWindow* {
      ILapChartGraph* G = P.Find<ILapChartGraph>();
      return G ? G->NewLapChartGraph() : nullptr;
    };
  // The setup dialog: its reload after each option change, "Configuration"
  // and "Track Editor".
  FMain.FController->Hooks.RefreshSetup = nullptr;
  W.FillSetupDialog = nullptr;
  W.ShowTrackEditorPage = nullptr;
  if (P.Find<ISetupDialog>()) {
    FMain.FController->Hooks.RefreshSetup = [&P] {
      if (ISetupDialog* D = P.Find<ISetupDialog>()) D->RefreshSettings();
    };
    W.FillSetupDialog = [&P](const TSetupDialogFields& F) {
      if (ISetupDialog* D = P.Find<ISetupDialog>()) D->FillSetupDialog(F);
    };
    W.ShowTrackEditorPage = [&P] {
      if (ISetupDialog* D = P.Find<ISetupDialog>()) D->ShowPage("tabTrackEditor");
    };
  }
  // "Set Fuel Economy": the setup dialog's pit stop page.
  FMain.FController->Hooks.ShowSetupPitStops = nullptr;
  // The pit stop page is a service of its own, looked up apart from ISetupDialog, so this command
  // can be linked while the dialog's hooks are empty, and the other way round.
  if (P.Find<IPitStopPage>())
    FMain.FController->Hooks.ShowSetupPitStops = [&P] {
      if (IPitStopPage* S = P.Find<IPitStopPage>()) S->ShowSetupPitStops();
    };
}

TfrmMain& TShellHost::Core() { return *FMain.FCore; }
IUserPrompts& TShellHost::Prompts() { return *FMain.FPrompts; }
QWidget& TShellHost::MainWindow() { return FMain; }
// This is the object whose destroyed signal sets the flag in the constructor. A connection that
// uses it as context ends together with the window management.
QObject& TShellHost::Lifetime() { return *FMain.FWindows; }
TWindowRegistry& TShellHost::Registry() { return FMain.FWindows->Registry; }
TDockSite& TShellHost::MainSite() { return FMain.FWindows->MainSite(); }
TDockSite& TShellHost::SavedSite(const std::string& Name) { return FMain.FWindows->SavedSite(Name); }
bool TShellHost::DockingLocked() const { return FMain.FWindows->DockingLocked(); }

// Searches the main window's whole tree of children by object name and gives null when no widget
// has that name, so the caller must test the result.
QWidget* TShellHost::Panel(const std::string& Name) {
  return FMain.findChild<QWidget*>(QString::fromStdString(Name));
}

void TShellHost::SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker) {
  FMain.FWindows->SetWindowMaker(Class, std::move(Maker));
}

std::string TShellHost::MainSettingsFile() const {
  return MainSettingsFileForReading(::SettingsBase, FMain.FExecutableBase);
}

// The result is a copy taken at the time of the call. A later change in the controller does not
// reach it, so a module has to ask again to see new values.
THostSettings TShellHost::Settings() const {
  const TMainSettings& M = FMain.FController->Settings;
  THostSettings S;
  S.TeamCarColor = M.TeamCarColor;
  S.HighlightColor = M.HighlightColor;
  S.ApplicationColor = M.ApplicationColor;
  S.PitStopTime = M.PitStopTime;
  S.FuelFlowRate = M.FuelFlowRate;
  S.PitStopsDigits = M.PitStopsDigits;
  S.TeamCars = M.TeamCars;
  S.ReportsDigits = M.ReportsDigits;
  S.UseAlternateSectionNames = M.UseAlternateSectionNames != 0;
  return S;
}

// The list is stored before setTeamCar runs, because that call is given no list and no menu item,
// just NoMenuItem.
void TShellHost::SetTeamCars(const std::string& List) {
  FMain.FController->Settings.TeamCars = List;
  FMain.FController->setTeamCar(NoMenuItem);
}

TSaveParticipants& TShellHost::SaveParticipants() { return FMain.FController->Participants; }

void TShellHost::SetDisplayStep(const std::string& Name, std::function<void()> Run) {
  FMain.SetDisplayStep(Name, std::move(Run));
}

QAction* TShellHost::Item(const std::string& Name) { return FMain.Item(Name); }

std::string& TShellHost::ReplayFolder() { return FMain.FReplay->ReplayFolder; }

// Pausing stops the display before the input, and resuming enables the input before the display.
// No count of pauses is kept here: after two calls with true, a single call with false starts
// everything again. The map hooks are empty while no track maps are provided, hence the tests.
void TShellHost::PauseFeedAndDisplays(bool Pause) {
  if (Pause) {
    FMain.tmrDisplay->stop();
    FMain.Cycle().StopTurns();
    FMain.FCore->tmrProcessInput.SetEnabled(false);
    if (FMain.WindowHooks.StopMapTimer) FMain.WindowHooks.StopMapTimer();
  } else {
    FMain.FCore->tmrProcessInput.SetEnabled(true);
    FMain.tmrDisplay->start();
    if (FMain.WindowHooks.StartMapTimer) FMain.WindowHooks.StartMapTimer();
  }
}

// Adds to the item's handlers and replaces none, so work bound here runs after what was connected
// earlier, and binding twice runs it twice. An item that does not exist yet is passed over
// silently, so it must be made first. With the main window as context, the connection ends when
// that window does.
void TShellHost::BindItem(const std::string& Name, std::function<void()> Work) {
  if (QAction* A = FMain.Item(Name)) QObject::connect(A, &QAction::triggered, &FMain, [Work = std::move(Work)] { Work(); });
}

TMainGrids& TShellHost::Grids() { return FMain.FGrids; }

// Listing and creating are separate passes: the list is complete before the first Create runs, so
// a module's place in it does not decide which others are listed by then. An empty maker is
// skipped, while a module without Create still stays listed.
void TShellHost::CreateModules(TWindowModules& Modules) {
  RegisterWindowModules(Modules);
  for (const auto& Make : ProgramWindowModules())
    if (Make) Modules.Add(Make());
  for (const TWindowModule& M : Modules.All())
    if (M.Create) M.Create(*this);
}

std::string TShellHost::ExecutablePath() const { return FMain.FSetup.ExecutablePath; }
std::string TShellHost::ProgramVersion() const { return FMain.VersionText; }

// The flag is set before FormClose so that the close already finds it. Once FShutDown is set the
// call does nothing, which keeps a close from being started again from here.
void TShellHost::SaveBeforeRestart() {
  if (FMain.FShutDown) return;
  FMain.FSaveWithoutAsking = true;
  FMain.FormClose();
}

void TShellHost::ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current) {
  FMain.ShowUpdateNotice(Date, Version, Current);
}

// Only "pgPageControl" can give null, as its dock host may not have been made and is not made
// here. A name other than the two tested gives the master site, including an unknown one.
TDockSite* TShellHost::ExistingSite(const std::string& Name) {
  TShellWindows& W = *FMain.FWindows;
  if (Name == "pgMain") return &W.MainSite();
  if (Name == "pgPageControl") return W.DockHost() ? &W.DockHost()->Site() : nullptr;
  return &W.MasterSite();
}

void TShellHost::LayOutPanels() {
  FMain.pnlTrackMapResize();
  FMain.FormResize();
}

TDockSite& TShellHost::RightSite() { return FMain.FWindows->RightSite(); }

// An unknown section or key gives an empty text, which looks the same as a setting whose text is
// empty.
std::string TShellHost::MainSetting(const std::string& Section, const std::string& Key) const {
  const TSettingRow* Row = FindSettingRow(Section, Key);
  return Row ? SettingRowText(FMain.FController->Settings, *Row) : std::string();
}

// The limits are read from the live window on each call, so whether a value is accepted can depend
// on the pages and the map panel as they are now. False means either an unknown row or a refused
// value, and in both cases the model is not updated.
bool TShellHost::SetMainSetting(const std::string& Section, const std::string& Key, const std::string& Value) {
  const TSettingRow* Row = FindSettingRow(Section, Key);
  if (!Row) return false;
  TLayoutLimits Limits;
  Limits.MapMinWidth = FMain.pnlTrackMap->minimumWidth();
  Limits.PageCount = FMain.pgMain->count();
  TMainSettings& S = FMain.FController->Settings;
  if (!SetSettingRowText(S, *Row, Value, Limits)) return false;
  ApplySettingsToModel(S);
  return true;
}

std::string TShellHost::OwnSettingsFile() const { return ::OwnSettingsFile(::SettingsBase); }

void TShellHost::SetTeamCarColor(TColor Color) { FMain.FController->Settings.TeamCarColor = Color; }

void TShellHost::SetDeltaColor(int32_t Which, TColor Color) {
  TMainSettings& S = FMain.FController->Settings;
  // The order of this array is the meaning of Which: 0, 1 and 2 are R1, R2 and R3, 3 is
  // DeltaRColor and 4 is DeltaGColor. Reordering it would recolor the wrong field for existing
  // callers; -1 or 5 changes nothing.
  uint32_t* Fields[] = {&S.DeltaR1Color, &S.DeltaR2Color, &S.DeltaR3Color, &S.DeltaRColor, &S.DeltaGColor};
  if (Which >= 0 && Which < 5) *Fields[Which] = Color;
}

std::string& TShellHost::MapsFolder() { return FMain.MapsFolder; }

// The file name and the log folder are handed over as functions, so a log folder changed later is
// seen by windows that already hold these hooks. They refer to this host, which must outlive their
// use.
TAnalysisHooks TShellHost::AnalysisHooks() {
  TAnalysisHooks H =
      AnalysisWindowHooks(*FMain.FWindows, *FMain.FPrompts, &FMain, [this] { return FMain.FExecutableBase + ".ini"; });
  H.Services = &FServices;
  H.LogFolder = [this] { return FMain.FController->Settings.LogFolder; };
  return H;
}

// The window gets the current options at once after joining the list, so it need not wait for the
// next change of options.
void TShellHost::AddAnalysisWindow(TAnalysisWindow& Window) {
  FMain.AnalysisWindows.Add(Window);
  Window.TakeOptions(FMain.AnalysisOptions());
}

bool TShellHost::AskYesNoOrTimeOut(const std::string& Question) {
  // Prompts given to the window (tests) answer themselves.
  if (!FMain.FOwnPrompts) return FMain.FPrompts->AskYesNo(Question);
  // The window's own box closes itself after 5 s, which counts as No: the
  // timer belongs to the box, so it closes this box and nothing else.
  QMessageBox Box(QMessageBox::Question, FMain.windowTitle(), QString::fromStdString(Question),
                  QMessageBox::Yes | QMessageBox::No, &FMain);
  // The shot fires inside the event loop that exec runs. If Yes is clicked after 2 s, the box is
  // destroyed on return and the shot still pending for 5 s is dropped with it.
  QTimer::singleShot(5000, &Box, &QMessageBox::reject);
  // Comparing with Yes alone makes No, Escape and the timed rejection all count as a refusal.
  // Other timers and events of the program go on while the box is open.
  return Box.exec() == QMessageBox::Yes;
}

// Being a separate walk, it lets a module's Started use what other modules set up in Create,
// provided CreateModules ran before.
void TShellHost::StartModules(const TWindowModules& Modules) {
  for (const TWindowModule& M : Modules.All())
    if (M.Started) M.Started(*this);
}

// Modules are shut down in the order they are listed, not in reverse, so a module's ShutDown can
// run while those listed after it are still up.
void TShellHost::ShutDownModules(const TWindowModules& Modules) {
  for (const TWindowModule& M : Modules.All())
    if (M.ShutDown) M.ShutDown();
}

// ---- The setup dialog's links ------------------------------------------------

IMenuItems& TShellHost::MenuItems() { return FMain.FController->Menu(); }

// An empty name is passed on as NoMenuItem without a search, which runs the controller's toggle
// with no item.
void TShellHost::ToggleMenuItem(const std::string& Item) {
  IMenuItems& M = FMain.FController->Menu();
  FMain.FController->toggleMenuItem(Item.empty() ? NoMenuItem : M.Find(Item));
}

void TShellHost::SaveProgramSettings() { FMain.FController->saveProgramSettings(); }

// True means that the name was known and its command was started; false means an unknown name or a
// command that is not available now. Names must match exactly, including case: "setFont" is found,
// "SetFont" is not.
bool TShellHost::RunMainCommand(const std::string& Name) {
  TfrmMainWindow& M = FMain;
  // Only methods without arguments or result fit this table. Commands that need an argument, or
  // that may be absent, are handled one by one below it.
  const std::pair<const char*, void (TfrmMainWindow::*)()> Commands[] = {
      {"SetSessionBestColor", &TfrmMainWindow::SetSessionBestColor},
      {"SetPersonalBestColor", &TfrmMainWindow::SetPersonalBestColor},
      {"SetTeamCarColor", &TfrmMainWindow::SetTeamCarColor},
      {"setHighlightColor", &TfrmMainWindow::setHighlightColor},
      {"SetFlashColor", &TfrmMainWindow::SetFlashColor},
      {"SetLappedCarColor", &TfrmMainWindow::SetLappedCarColor},
      {"setShadeColor", &TfrmMainWindow::setShadeColor},
      {"SetBackgroundColor", &TfrmMainWindow::SetBackgroundColor},
      {"SetAnnouncementHightlightColor", &TfrmMainWindow::SetAnnouncementHightlightColor},
      {"SetAnnouncementFont", &TfrmMainWindow::SetAnnouncementFont},
      {"setFont", &TfrmMainWindow::setFont},
      {"DisplayAKS", &TfrmMainWindow::DisplayAKS},
  };
  for (const auto& [N, Run] : Commands)
    if (Name == N) {
      (M.*Run)();
      return true;
    }
  // The team car's average lap override applied as set (no question).
  if (Name == "OverRideAverageLaptime") {
    FMain.FController->mnuOverRideAverageLaptimeClick(NoMenuItem);
    return true;
  }
  if (Name == "setTitleColor") {
    // The title color is a hook of the grids and may be empty; calling an empty std::function
    // would throw.
    if (!M.FGrids.SetTitleColor) return false;
    M.FGrids.SetTitleColor();
    return true;
  }
  // The live sections font runs through its item.
  const std::pair<const char*, const char*> Items[] = {{"SetLiveSectionsFont", "mnuSetLiveSectionFont"}};
  for (const auto& [N, Item] : Items)
    if (Name == N) {
      QAction* A = M.Item(Item);
      // Triggering a disabled action does nothing, so without this test the method would report
      // success for a command that did not run.
      if (!A || !A->isEnabled()) return false;
      A->trigger();
      return true;
    }
  return false;
}

void TShellHost::SetDoubleBuffered(bool On) { FMain.FController->Settings.Doublebuffered = On ? 1 : 0; }

// Starts from the window management's fields, or from defaults when that hook is empty, and then
// overwrites the colors, fonts and supplier flag below with what the main window shows now. The
// order matters, since the assignment of the whole structure would wipe them.
TSetupDialogFields TShellHost::SetupFields() {
  TSetupDialogFields F = FMain.FWindows->SetupFields ? FMain.FWindows->SetupFields() : TSetupDialogFields{};
  const auto FontOf = [](const QWidget* W) {
    TSetupFont Font;
    // A missing widget gives the default font entry. Qt reports a point size of -1 for a font that
    // was set in pixels, and that value is passed on as it is.
    if (!W) return Font;
    Font.Name = W->font().family().toStdString();
    Font.Size = W->font().pointSize();
    return Font;
  };
  F.FlashColor = FMain.FlashColor;
  F.AnnouncementColor = FMain.AnnouncementColor;
  F.WindowColor = FMain.FWindowColor;
  F.ResultsFont = FontOf(FMain.pnlSessionResults);
  F.LiveSectionsFont = FontOf(FMain.FGrids.LiveGrid);
  // Without a live grid the color keeps the value it got from the first step, unlike the grid's
  // font, which is replaced by the default entry.
  if (FMain.FGrids.LiveGrid) F.LiveSectionsColor = FromQColor(FMain.FGrids.LiveGrid->palette().color(QPalette::Base));
  F.AnnouncementsFont = FontOf(FMain.lstAnnouncements);
  F.SupplierWindow = FMain.AKSWindow() != nullptr;
  return F;
}

bool TShellHost::ModuleListsClass(const std::string& Class) const {
  return FMain.Modules().OwnerOfClass(Class) != nullptr;
}

void TShellHost::ReaddressFeed(const std::string& Addr, const std::string& Port) { FMain.FFeed->Readdress(Addr, Port); }
