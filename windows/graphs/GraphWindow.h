#pragma once
// A graph window, "Graphing Analysis": one chart (dbcLapTimes, a chart view)
// of one chart type for a list of cars, steered by the chart's popup menu
// ppmChart (and ppmEditCar for one car's look). Any number of them exist,
// made on demand; each is a tool window that floats or docks like the other
// analysis windows and keeps its settings in a section named after it.
//
//   auto* W = new TfrmGraphAnalysis(Hooks);   // owned by the application
//   W->setObjectName("frmGraphAnalysis");
//   W->FormCreate(MainSettings);
//   W->LoadSettings(IniFile(DataFolder + "Graph_0.ini"));
//   W->show();
//   W->RefreshChart("");   // the main window's lap refresh

#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/input/PeriodicTimer.h"
#include "platform/ui/QtMenuItems.h"
#include "platform/ui/Menus.h"
#include "windows/graphs/core/ChartOptions.h"
#include "windows/graphs/core/ChartOutput.h"
#include "windows/graphs/core/GraphCore.h"

class IniFile;
class IUserPrompts;
class QPainter;
class QPrinter;
class TChartEditor;
class TChartView;
class TDockSite;

class TfrmGraphAnalysis : public QWidget {
 public:
  // What the window needs of the program; an empty hook is skipped.
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    std::function<std::string()> DataFolder;  // ends with "/"
    // The dock site a saved "DockSite" names: "pgMain", "pgPageControl"
    // (null while the dock host does not exist) or another page control.
    std::function<TDockSite*(const std::string& DockSite)> Site;
    std::function<bool()> DockingLocked;
    std::function<void()> FocusMain;  // the main window, when visible, gets the focus
    std::function<QRect()> Desktop;   // default: the primary screen's available area
    // Whether the first command-line argument contains "detach".
    std::function<bool()> Detach;
    // The main settings file, where the base-lap colour is stored at once.
    std::function<std::string()> MainSettingsFile;
    TGraphSession Session = TGraphSession::Live();
    TChartOptionsSession Options = TChartOptionsSession::Live();
    // Sets one look field of the car of that number in the live list and
    // stores the car's look; false when no such car (default: the live
    // model under its lock, then the car colour file).
    std::function<bool(const std::string& Car, TCarLook Look, int32_t Value)> SetCarLook;
    // The current value of that field; none when no such car.
    std::function<std::optional<int32_t>(const std::string& Car, TCarLook Look)> CarLook;
  };

  explicit TfrmGraphAnalysis(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmGraphAnalysis() override;

  TChartView* dbcLapTimes = nullptr;
  QMenu ppmChart;
  QMenu ppmEditCar;
  TBuiltMenu ChartMenu;
  TBuiltMenu EditCarMenu;
  TSVATimer tmrUpdate;
  QRect WindowPosition;

  TGraphCore& Core() { return *FCore; }
  IMenuItems& Menus() { return FItems; }
  bool Checked(const std::string& Item) const;
  QAction* Item(const std::string& Name) const { return ChartMenu.Item(Name); }

  // Creation: the menu state of a new window, then its settings from the
  // main settings file.
  void FormCreate(const IniFile& MainSettings);
  void LoadSettings(const IniFile& Ini);
  void SaveSettings(IniFile& Ini);
  void Undock();
  void RefreshChart(const std::string& Sender);
  // Prints the chart onto a printer (the print command's dialog aside).
  bool PrintChart(QPrinter& Printer);
  // A click on an item of ppmChart, as the menu makes it.
  void MenuClick(const std::string& Item);
  // The options pass (Sender "" for none; Flipped: the menu flipped the
  // Sender's check already).
  void toggleChartMenuItem(const std::string& Sender, bool Flipped = false);
  // "Time Range": the start and end prompts, then the options pass.
  void mnuTimeRangeClick();
  // ppmChart about to open: the section items and the class caption.
  void ppmChartPopup();
  // The popup menu the next context menu opens: ppmEditCar after a right
  // click on a legend row, else ppmChart.
  QMenu* ChartPopup() { return FEditCarPopup ? &ppmEditCar : &ppmChart; }
  // Output and look commands.
  void CopyDatatoClipboard();
  void SaveCSV();
  void setLineWidth(const std::string& Sender);
  void setPointSize(const std::string& Sender);
  void EditCar(TCarLook Look, const std::string& Sender);
  // The chart editor beside the window (one at a time).
  void showChartEditor();
  QPointer<TChartEditor> Editor;
  // "Save Settings" and "Load Settings": the chart as a template file.
  void ChartTemplateFile(bool Saving);
  // Caution bands and the present-time marker, below the grid.
  void PaintBands(QPainter& Painter);
  // The graph window activated (or clicked) last; null when none lives.
  static TfrmGraphAnalysis* LastActivated();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  bool CanDraw() const;
  void ApplyStayOnTop();
  // "Hide Borders": a floating window loses its frame; a docked one only
  // records the choice (BorderStyle) until it floats again.
  void ApplyBorders();
  std::string TemplateFile() const;

  THooks FHooks;
  TQtMenuItems FItems;
  std::unique_ptr<TGraphCore> FCore;
  bool FMenuBusy = false;
  bool FEditCarPopup = false;
  void WireChartMouse();
};
