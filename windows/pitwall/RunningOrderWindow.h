#pragma once
// The running order window, "Running Order": the grid sgdResults over the
// order of the pit-wall core (TRunningOrder), steered by its popup menu
// ppmMenu; a tool window that stays on top, floats or docks, and keeps its
// settings in the section "frmRunningOrder". The program makes one at
// start-up (hidden); more may be made (a freeze order window).
//
//   auto* W = new TfrmRunningOrder(Hooks);   // owned by the application
//   W->LoadSettings(MainSettings);
//   W->show();
//   W->Core().UpdateRunningOrder();          // the crossing refresh

#include <QMenu>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Menus.h"
#include "windows/pitwall/core/RunningOrder.h"

class IniFile;
class IUserPrompts;
class TDockSite;
class TPrintJob;
class TStringGrid;

class TfrmRunningOrder : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    std::function<std::string()> DataFolder;  // ends with "/"
    // The dock site a saved "DockSite" or a dock item names: "pnlTop" (the
    // main window's top panel, "Dock to Results"), "frmMain" ("Dock to
    // Main"), "pgMain", "pgPageControl", or another page control's name.
    std::function<TDockSite*(const std::string& DockSite)> Site;
    std::function<bool()> DockingLocked;
    std::function<void()> FocusMain;
    std::function<QRect()> Desktop;  // default: the primary screen's available area
    std::function<bool()> Detach;    // the first argument contains "detach"
    std::function<TRunningOrderSettings()> Settings;
    std::function<TColor()> MainColor;  // the main window's colour, taken at each show
    // The check of a class item in "ClassMenus.ini" is read from the data folder.
  };

  explicit TfrmRunningOrder(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmRunningOrder() override;

  TStringGrid* sgdResults = nullptr;
  QMenu ppmMenu;
  TBuiltMenu Menu;
  QTimer tmrUpdate;
  QRect WindowPosition;

  TRunningOrder& Core() { return *FCore; }
  QAction* Item(const std::string& Name) const;
  bool Checked(const std::string& Name) const { return FCore->Checked(Name); }
  // A click on an item of ppmMenu (its check already changed), as the menu makes it.
  void MenuClick(const std::string& Name);
  // Rebuilds the "Classes" and "LSP Thresholds" sub-menus.
  void ppmMenuPopup();
  void LoadSettings(const IniFile& Ini);
  void SaveSettings(IniFile& Ini);
  void Undock();
  // The grid printed under its title line.
  bool PrintGrid(TPrintJob& Job, const std::string& Stamp);
  std::string PrintTitle(const std::string& Stamp) const;
  // "Dock to Main" / "Dock to Results" after their checks changed.
  void DocktoMain(const std::string& Sender);
  // A row was dragged: the title row goes to "RunningOrder.ini" at the next save.
  bool RowMoved = false;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TCells;
  std::string DataFolder() const;
  // Name in the data folder; "" while the folder is not known (no file is
  // read or written then).
  std::string InDataFolder(const std::string& Name) const;
  void KeepOnDesktop();
  void SyncItems();
  void SetLSPThreshold(const std::string& Caption);
  void HighlightGap();
  void ApplyMenuVisibility();
  void SaveTitleRowFile() const;

  THooks FHooks;
  std::unique_ptr<TCells> FCells;
  std::unique_ptr<TRunningOrder> FCore;
  bool FMenuBusy = false;
};

// The popup menu's rows, in menu order.
const std::vector<TMenuRow>& RunningOrderMenuRows();
