#pragma once
// The pit lane monitor window, "Pit Lane Monitor": the grid sgdResults over
// the pit lane list of the pit-wall core (TPitLaneMonitor), steered by its
// popup menu ppmMenu; a 349 x 349 tool window that stays on top while it
// floats, docks, refreshes itself every 500 ms while shown, and keeps its
// settings in the section "frmPitLaneMonitor". The program makes one at
// start-up (hidden).
//
//   auto* W = new TfrmPitLaneMonitor(Hooks);
//   W->LoadSettings(MainSettings);
//   W->show();

#include <QMenu>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Menus.h"
#include "windows/pitwall/core/PitLaneMonitor.h"

class IniFile;
class IUserPrompts;
class TDockSite;
class TPrintJob;
class TStringGrid;

class TfrmPitLaneMonitor : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    std::function<std::string()> DataFolder;  // ends with "/"
    // The dock site a saved "DockSite" names: "pgMain", "pgPageControl", else the master site.
    std::function<TDockSite*(const std::string& DockSite)> Site;
    std::function<bool()> DockingLocked;
    std::function<void()> FocusMain;
    std::function<QRect()> Desktop;  // default: the primary screen's available area
    std::function<TColor()> TeamCarColor;
    std::function<bool()> DebugMode;
    // The settings file a hide writes the window's section into ("": none).
    std::function<std::string()> SettingsFile;
    // The setup dialog's running order page, re-synced after an option change.
    std::function<void()> TabF9Show;
  };

  explicit TfrmPitLaneMonitor(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmPitLaneMonitor() override;

  TStringGrid* sgdResults = nullptr;
  QMenu ppmMenu;
  TBuiltMenu Menu;
  QTimer tmrUpdate;
  QRect WindowPosition;

  TPitLaneMonitor& Core() { return *FCore; }
  QAction* Item(const std::string& Name) const;
  bool Checked(const std::string& Name) const { return FCore->Checked(Name); }
  // A click on an item of ppmMenu (its check already changed).
  void MenuClick(const std::string& Name);
  // Rebuilds the "Classes" sub-menu.
  void ppmMenuPopup();
  void LoadSettings(const IniFile& Ini);
  void SaveSettings(IniFile& Ini);
  void Undock();
  bool PrintGrid(TPrintJob& Job, const std::string& Stamp);

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TCells;
  std::string DataFolder() const;
  // Name in the data folder; "" while the folder is not known (no file is
  // read or written then).
  std::string InDataFolder(const std::string& Name) const;
  void KeepOnDesktop();
  void AskTime(const char* Caption, const char* Prompt, int32_t& Value);

  THooks FHooks;
  std::unique_ptr<TCells> FCells;
  std::unique_ptr<TPitLaneMonitor> FCore;
  bool FMenuBusy = false;
  bool FDestroying = false;
};

// The popup menu's rows, in menu order.
const std::vector<TMenuRow>& PitLaneMonitorMenuRows();
