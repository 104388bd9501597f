#pragma once
// The main window as the host of the window families (IWindowHost): made by
// the main window once its window management exists; CreateModules collects
// the modules the build lists and makes each one's windows.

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
  std::string& ReplayFolder() override;
  TSaveParticipants& SaveParticipants() override;
  void SetDisplayStep(const std::string& Name, std::function<void()> Run) override;
  void SetShowSetupPitStops(std::function<void()> Show) override;
  void ShowTimeCard(const std::string& CarList) override;
  void PauseFeedAndDisplays(bool Pause) override;
  QAction* Item(const std::string& Name) override;
  void BindItem(const std::string& Name, std::function<void()> Work) override;
  std::string ExecutablePath() const override;
  std::string ProgramVersion() const override;
  void SaveBeforeRestart() override;
  void ShowUpdateNotice(const std::string& Date, const std::string& Version, const std::string& Current) override;
  TDockSite* ExistingSite(const std::string& Name) override;
  void AddCheckMarkRefresh(std::function<void()> Run) override;
  TMainGrids& Grids() override;
  void SetTrackMapHooks(TMapHostHooks Hooks) override;
  void LayOutMapPanel() override;
  void MoveClocksWithTrackMap() override;
  TDockSite& RightSite() override;
  std::string OwnSettingsFile() const override;
  void SetTeamCarColor(TColor Color) override;
  void SetDeltaColor(int32_t Which, TColor Color) override;
  void SetPostPitSecondRow(std::function<std::optional<TPostPitRow>()> Read) override;
  std::optional<TPostPitRow> PostPitSecondRow() override;
  std::string& MapsFolder() override;
  bool AskYesNoOrTimeOut(const std::string& Question) override;

  // Every module the build lists into Modules, then each one's windows made.
  void CreateModules(TWindowModules& Modules);
  // The start-up's end and the shut-down's start, each module's in order.
  void StartModules(const TWindowModules& Modules);
  static void ShutDownModules(const TWindowModules& Modules);

 private:
  TfrmMainWindow& FMain;
  std::function<std::optional<TPostPitRow>()> FPostPitSecondRow;
};
