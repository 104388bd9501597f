#pragma once
// The pit windows window, "Pit Windows": the stop table sgdPitStops beside
// the chart imgPitWindows (split by splPitStops), both filled by the pit
// windows core (TPitWindows) every 500 ms while the window can be seen, and
// the popup menu ppmPitStops with the display options and the fuel
// bookkeeping commands. Settings in the section "frmPitWindows"; docks into
// the main window's pages.
//
//   auto* W = new TfrmPitWindows(Hooks);
//   W->LoadSettings(MainSettings);

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRect>
#include <QSplitter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Menus.h"
#include "windows/pitwall/core/PitWindows.h"

class IniFile;
class IUserPrompts;
class TDockSite;
class TStringGrid;

class TfrmPitWindows : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    std::function<std::string()> DataFolder;  // ends with "/"
    std::function<TDockSite*(const std::string& DockSite)> Site;
    std::function<bool()> DockingLocked;
    std::function<TColor()> TeamCarColor;
    std::function<TColor()> HighlightColor;
    std::function<TColor()> FormColor;
    std::function<int32_t()> PitTimeDigits;
    std::function<void()> ShowFuelPage;  // the setup dialog on its "Pit Stops" page
  };

  explicit TfrmPitWindows(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmPitWindows() override;

  TStringGrid* sgdPitStops = nullptr;
  QLabel* imgPitWindows = nullptr;
  QSplitter* splPitStops = nullptr;
  QMenu ppmPitStops;
  TBuiltMenu Menu;
  QTimer tmrDisplay;
  QRect WindowPosition;

  TPitWindows& Core() { return *FCore; }
  const QImage& ChartImage() const { return FImage; }
  QAction* Item(const std::string& Name) const;
  void MenuClick(const std::string& Name);
  void ppmPitStopsPopup();
  // The timer's pass: only while the window can be seen.
  void UpdateDisplay();
  // The main display refresh's pass: only while the window's timer is off.
  void RefreshPitStops();
  // At creation a missing "DockSite" means the main page "pgMain", in a
  // template load the master site.
  void LoadSettings(const IniFile& Ini, bool AtCreation = false);
  void SaveSettings(IniFile& Ini);
  void Undock();
  void SetFont();
  void CopyPitWindowsToClipboard();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TCells;
  bool CanBeSeen() const;
  void RunPass();
  void DrawChart();

  THooks FHooks;
  std::unique_ptr<TCells> FCells;
  std::unique_ptr<TPitWindows> FCore;
  QImage FImage;
  bool FMenuBusy = false;
};

const std::vector<TMenuRow>& PitWindowsMenuRows();
