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

#include "engine/input/Replay.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "app/settings/MainSettings.h"
#include "app/window/MainWindow.h"
#include "app/popups/DockHost.h"
#include "platform/ui/Dock.h"
#include "common/DataFolder.h"
#include "store/SessionDatabase.h"

TShellHost::TShellHost(TfrmMainWindow& Main) : FMain(Main) {}

TfrmMain& TShellHost::Core() { return *FMain.FCore; }
IUserPrompts& TShellHost::Prompts() { return *FMain.FPrompts; }
QWidget& TShellHost::MainWindow() { return FMain; }
QObject& TShellHost::Lifetime() { return *FMain.FWindows; }
TWindowRegistry& TShellHost::Registry() { return FMain.FWindows->Registry; }
TDockSite& TShellHost::MainSite() { return FMain.FWindows->MainSite(); }
TDockSite& TShellHost::SavedSite(const std::string& Name) { return FMain.FWindows->SavedSite(Name); }
bool TShellHost::DockingLocked() const { return FMain.FWindows->DockingLocked(); }

QWidget* TShellHost::Panel(const std::string& Name) {
  return FMain.findChild<QWidget*>(QString::fromStdString(Name));
}

void TShellHost::SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker) {
  FMain.FWindows->SetWindowMaker(Class, std::move(Maker));
}

std::string TShellHost::MainSettingsFile() const {
  return MainSettingsFileForReading(::SettingsBase, FMain.FExecutableBase);
}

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

void TShellHost::SetTeamCars(const std::string& List) {
  FMain.FController->Settings.TeamCars = List;
  FMain.FController->setTeamCar(NoMenuItem);
}

TSaveParticipants& TShellHost::SaveParticipants() { return FMain.FController->Participants; }

void TShellHost::SetDisplayStep(const std::string& Name, std::function<void()> Run) {
  FMain.SetDisplayStep(Name, std::move(Run));
}

void TShellHost::SetShowSetupPitStops(std::function<void()> Show) {
  FMain.FController->Hooks.ShowSetupPitStops = std::move(Show);
}

void TShellHost::ShowTimeCard(const std::string& CarList) {
  const TTimeCardActions& A = FMain.FWindows->TimeCardActions;
  if (A.ShowTimeCard) A.ShowTimeCard(CarList);
}

QAction* TShellHost::Item(const std::string& Name) { return FMain.Item(Name); }

std::string& TShellHost::ReplayFolder() { return FMain.FReplay->ReplayFolder; }

void TShellHost::PauseFeedAndDisplays(bool Pause) {
  if (Pause) {
    FMain.tmrDisplay->stop();
    FMain.FCore->tmrProcessInput.SetEnabled(false);
    if (FMain.WindowHooks.StopMapTimer) FMain.WindowHooks.StopMapTimer();
  } else {
    FMain.FCore->tmrProcessInput.SetEnabled(true);
    FMain.tmrDisplay->start();
    if (FMain.WindowHooks.StartMapTimer) FMain.WindowHooks.StartMapTimer();
  }
}

void TShellHost::BindItem(const std::string& Name, std::function<void()> Work) {
  if (QAction* A = FMain.Item(Name)) QObject::connect(A, &QAction::triggered, &FMain, [Work = std::move(Work)] { Work(); });
}

TMainGrids& TShellHost::Grids() { return FMain.FGrids; }

void TShellHost::CreateModules(TWindowModules& Modules) {
  RegisterWindowModules(Modules);
  for (const TWindowModule& M : Modules.All())
    if (M.Create) M.Create(*this);
}

std::string TShellHost::ExecutablePath() const { return FMain.FSetup.ExecutablePath; }
std::string TShellHost::ProgramVersion() const { return FMain.VersionText; }

void TShellHost::SaveBeforeRestart() {
  if (FMain.FShutDown) return;
  FMain.FSaveWithoutAsking = true;
  FMain.FormClose();
}

void TShellHost::ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current) {
  FMain.ShowUpdateNotice(Date, Version, Current);
}

TDockSite* TShellHost::ExistingSite(const std::string& Name) {
  TShellWindows& W = *FMain.FWindows;
  if (Name == "pgMain") return &W.MainSite();
  if (Name == "pgPageControl") return W.DockHost() ? &W.DockHost()->Site() : nullptr;
  return &W.MasterSite();
}

void TShellHost::AddCheckMarkRefresh(std::function<void()> Run) {
  if (Run && FMain.FGrids.AddCheckMarkRefresh) FMain.FGrids.AddCheckMarkRefresh(std::move(Run));
}

void TShellHost::SetTrackMapHooks(TMapHostHooks Hooks) {
  TShellWindows& W = *FMain.FWindows;
  W.NewTrackMap = Hooks.NewTrackMap;
  W.PrimaryMapInMain = Hooks.PrimaryMapInMain;
  FMain.WindowHooks.SetMapReplaySpeed = Hooks.SetReplaySpeed;
  FMain.WindowHooks.StopMapTimer = Hooks.StopTimer;
  FMain.WindowHooks.StartMapTimer = Hooks.StartTimer;
  FMain.WindowHooks.SetMapsVsP1 = Hooks.SetVsP1;
  FMain.FController->Hooks.SetMapHideInactive = Hooks.SetHideInactive;
  W.ShowTrackEditorPage = Hooks.ShowTrackEditorPage;
  if (!Hooks.DockOnto) return;
  // A window dropped onto a floating map goes by the map's own rules; onto
  // any other floating window, as the shell's windows do.
  SetDockClient([&W, DockOnto = std::move(Hooks.DockOnto)](QWidget& Target, QWidget& Dropped) {
    if (Target.property("NoDockDrop").toBool()) return false;
    if (std::optional<bool> Taken = DockOnto(Target, Dropped)) return *Taken;
    if (W.DockingLocked()) return false;
    return TfrmDockHost::DockClient(Target, Dropped, W.DockHost(), [&W] { return &W.EnsureDockHost(); });
  });
}

void TShellHost::LayOutMapPanel() {
  FMain.pnlTrackMapResize();
  FMain.FormResize();
}

void TShellHost::MoveClocksWithTrackMap() {
  TShellWindows& W = *FMain.FWindows;
  // Every clock of the list, in list order: a clock that is not linked to
  // the map leaves the move to itself.
  for (ILayoutWindow* C : W.Registry.List(TWindowList::Clocks))
    if (C && W.MoveWithTrackMap) W.MoveWithTrackMap(*C);
}

TDockSite& TShellHost::RightSite() { return FMain.FWindows->RightSite(); }

std::string TShellHost::OwnSettingsFile() const { return ::OwnSettingsFile(::SettingsBase); }

void TShellHost::SetTeamCarColor(TColor Color) { FMain.FController->Settings.TeamCarColor = Color; }

void TShellHost::SetDeltaColor(int32_t Which, TColor Color) {
  TMainSettings& S = FMain.FController->Settings;
  uint32_t* Fields[] = {&S.DeltaR1Color, &S.DeltaR2Color, &S.DeltaR3Color, &S.DeltaRColor, &S.DeltaGColor};
  if (Which >= 0 && Which < 5) *Fields[Which] = Color;
}

void TShellHost::SetPostPitSecondRow(std::function<std::optional<TPostPitRow>()> Read) {
  FPostPitSecondRow = std::move(Read);
}

std::optional<TPostPitRow> TShellHost::PostPitSecondRow() {
  return FPostPitSecondRow ? FPostPitSecondRow() : std::nullopt;
}

std::string& TShellHost::MapsFolder() { return FMain.MapsFolder; }

bool TShellHost::AskYesNoOrTimeOut(const std::string& Question) {
  // Prompts given to the window (tests) answer themselves.
  if (!FMain.FOwnPrompts) return FMain.FPrompts->AskYesNo(Question);
  // The window's own box closes itself after 5 s, which counts as No: the
  // timer belongs to the box, so it closes this box and nothing else.
  QMessageBox Box(QMessageBox::Question, FMain.windowTitle(), QString::fromStdString(Question),
                  QMessageBox::Yes | QMessageBox::No, &FMain);
  QTimer::singleShot(5000, &Box, &QMessageBox::reject);
  return Box.exec() == QMessageBox::Yes;
}

void TShellHost::StartModules(const TWindowModules& Modules) {
  for (const TWindowModule& M : Modules.All())
    if (M.Started) M.Started(*this);
}

void TShellHost::ShutDownModules(const TWindowModules& Modules) {
  for (const TWindowModule& M : Modules.All())
    if (M.ShutDown) M.ShutDown();
}
