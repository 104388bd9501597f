#pragma once
// The main window as the host of the window families (IWindowHost): made by
// the main window once its window management exists; CreateModules collects
// the modules the build lists (and those the program adds) and makes each
// one's windows. It holds the services pool the families meet in, which
// outlives the window management.

#include <memory>

#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/WindowModule.h"

class TfrmMainWindow;

class TShellHost : public IWindowHost {
 public:
  explicit TShellHost(TfrmMainWindow& Main);

  TfrmMain& Core() override;
  IUserPrompts& Prompts() override;
  QWidget& MainWindow() override;
  QObject& Lifetime() override;
  TWindowRegistry& Registry() override;
  TDockSite& MainSite() override;
  TDockSite& SavedSite(const std::string& Name) override;
  bool DockingLocked() const override;
  QWidget* Panel(const std::string& Name) override;
  void SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker) override;
  std::string MainSettingsFile() const override;
  THostSettings Settings() const override;
  void SetTeamCars(const std::string& List) override;
  std::string MainSetting(const std::string& Section, const std::string& Key) const override;
  bool SetMainSetting(const std::string& Section, const std::string& Key, const std::string& Value) override;
  std::string& ReplayFolder() override;
  TSaveParticipants& SaveParticipants() override;
  void SetDisplayStep(const std::string& Name, std::function<void()> Run) override;
  void PauseFeedAndDisplays(bool Pause) override;
  QAction* Item(const std::string& Name) override;
  void BindItem(const std::string& Name, std::function<void()> Work) override;
  std::string ExecutablePath() const override;
  std::string ProgramVersion() const override;
  void SaveBeforeRestart() override;
  void ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current) override;
  TDockSite* ExistingSite(const std::string& Name) override;
  TMainGrids& Grids() override;
  void LayOutPanels() override;
  TDockSite& RightSite() override;
  std::string OwnSettingsFile() const override;
  void SetTeamCarColor(TColor Color) override;
  void SetDeltaColor(int32_t Which, TColor Color) override;
  std::string& MapsFolder() override;
  bool AskYesNoOrTimeOut(const std::string& Question) override;
  TAnalysisHooks AnalysisHooks() override;
  void AddAnalysisWindow(TAnalysisWindow& Window) override;
  IMenuItems& MenuItems() override;
  void ToggleMenuItem(const std::string& Item) override;
  void SaveProgramSettings() override;
  bool RunMainCommand(const std::string& Name) override;
  void SetDoubleBuffered(bool On) override;
  TSetupDialogFields SetupFields() override;
  void ReaddressFeed(const std::string& Addr, const std::string& Port) override;
  bool ModuleListsClass(const std::string& Class) const override;
  TServicePool& Services() override { return FServices; }

  // Every module the build lists into Modules, then each one's windows made.
  void CreateModules(TWindowModules& Modules);
  // The start-up's end and the shut-down's start, each module's in order.
  void StartModules(const TWindowModules& Modules);
  static void ShutDownModules(const TWindowModules& Modules);

 private:
  // The shell's own hooks follow the services the families provide: each
  // is set while its service has a provider and finds it at every call.
  void ApplyServices();

  TfrmMainWindow& FMain;
  TServicePool FServices;
  std::shared_ptr<bool> FWindowsGone = std::make_shared<bool>(false);
};
