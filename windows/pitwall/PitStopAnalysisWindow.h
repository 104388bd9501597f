#pragma once
// The pit stop analysis window, "ZU2 - Pit Stop Analysis": the data grid
// dbgResults over the table of stops of the pit-wall core
// (TPitStopAnalysis), steered by its popup menu ppmMenu; a tool window that
// stays on top while it floats, docks, and keeps its settings in the
// section "frmPitStopAnalysis". Its table is rebuilt when it is shown and
// on each option; no timer refreshes it.
//
//   auto* W = new TfrmPitStopAnalysis(Hooks);
//   W->LoadSettings(nullptr);     // the main settings file
//   W->show();                    // FormShow: the table is built

#include <QMenu>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "windows/pitwall/core/PitStopAnalysis.h"

class IniFile;
class IUserPrompts;
class TDbGrid;
class TDockSite;
class TPrintJob;
class IGridDataset;

class TfrmPitStopAnalysis : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    std::function<std::string()> DataFolder;    // ends with "/"
    std::function<std::string()> SettingsBase;  // the main settings file without ".ini"
    std::function<TDockSite*(const std::string& DockSite)> Site;
    std::function<bool()> DockingLocked;
    std::function<void()> FocusMain;
    std::function<QRect()> Desktop;
    std::function<void(const std::string& Cars)> ShowTimeCard;
    // The setup dialog's page mirrors the options.
    std::function<void()> TabZU2Show;
    std::function<TColor()> TeamCarColor;
    std::function<TColor()> HighlightColor;
    std::function<TColor()> MainColor;  // the main window's colour
  };

  explicit TfrmPitStopAnalysis(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmPitStopAnalysis() override;

  TDbGrid* dbgResults = nullptr;
  QMenu ppmMenu;
  TBuiltMenu Menu;
  QRect WindowPosition;
  std::string CustomFilter;
  TPitStopSort Sort;
  int ActiveColumn = -1;

  TPitStopAnalysis& Core() { return *FCore; }
  QAction* Item(const std::string& Name) const;
  bool Checked(const std::string& Name) const;
  // A click on an item of ppmMenu (a check item's mark already changed).
  void MenuClick(const std::string& Name);

  void FormShow();
  void RefreshPitStops();
  // Sender: the menu item that asked ("" when none).
  void ResetColumns(const std::string& Sender);
  void SelectIndex(int Column);
  void SetBaseLaptime();
  void setCustomFilter();
  void ppmMenuPopup();
  void updateMenuItem(const std::string& Name);
  void LoadLayout();
  void Savelayout();
  bool PrintGrid(TPrintJob& Job, const std::string& Stamp);
  // The grid's dataset (fields under their shown names); null before the first build.
  IGridDataset* Dataset() const;

  // Settings: the given file, else the main settings file.
  void LoadSettings(const std::string* FileName);
  void SaveSettings(const std::string* FileName);
  void LoadSettings(IniFile& Ini);
  void SaveSettings(IniFile& Ini);
  void Undock();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TDataset;
  std::string DataFolder() const;
  std::string SettingsFile() const;
  TPitStopOptions Options() const;
  TPitStopColumnOptions ColumnOptions() const;
  void ColumnSetUp();
  void BindTable();
  void ReadRows();
  void BuildPaint();
  void KeepOnDesktop();
  int TextWidth(const std::string& Text) const;

  THooks FHooks;
  std::unique_ptr<TPitStopAnalysis> FCore;
  std::unique_ptr<TDataset> FDataset;
  TPitStopPaint FPaint;
  TColor FTitleColor = 0x00C0C0C0;
  // What the grid shows, read at each refresh: per record the values of
  // every field, so painting never reads the table.
  std::vector<std::vector<DbValue>> FRows;
  std::vector<std::string> FClassItems;  // names of the class items added
  bool FMenuBusy = false;
  bool FSuspended = false;
};

// The popup menu's rows, in menu order.
const std::vector<TMenuRow>& PitStopAnalysisMenuRows();
