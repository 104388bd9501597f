#pragma once
// The lap chart graph "Graph" (form "frmLapChartGraph"): chosen cars'
// positions lap by lap on a chart view, one line a car over the session
// database's SessionLog (windows/graphs/core/LapChartGraph.h), on the
// analysis window frame. The cars checked in the results grid show at
// once; its popup adds one car, all cars of the checked classes or clears
// them, opens the chart editor, refreshes, prints and
// copies the chart as a picture or as text. Made once at start-up; the laps
// refresh group re-reads it in races while it is visible.
//
//   auto* W = new TfrmLapChartGraph(Host.AnalysisHooks());
//   W->AddToLapChart("12");
//   W->RefreshChart();

#include <QPointer>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/graphs/core/LapChartGraph.h"

class TChartEditor;
class TChartView;

// The popup's rows.
const std::vector<TMenuRow>& LapChartGraphMenuRows();

class TfrmLapChartGraph : public TAnalysisWindow {
 public:
  explicit TfrmLapChartGraph(TAnalysisHooks Hooks);
  ~TfrmLapChartGraph() override;

  TChartView* DBChart = nullptr;
  QPointer<TChartEditor> ChartEditor;
  TLapChartLines& Lines() { return FLines; }

  // Every shown car's line read again (the frame's refresh guard first).
  void RefreshChart();
  // The car's line added (the number trimmed) unless it is shown.
  void AddToLapChart(const std::string& RegNr);
  // The lines follow the results grid's check marks (checked cars added,
  // unchecked ones that only their check showed taken off); the window
  // does so as it is shown, the main window as the checks change.
  void FollowCheckedCars();
  void AddCar();
  void AddAllCars();
  void ClearAllCars();
  void mnuAllClassesClick();
  void EditChart();
  void CopyToClipboard();
  void CopyImageToClipboard();
  void Print();
  // The shut-down begins: the visibility the window has now is what its
  // section keeps, whatever the shut-down hides before the window goes.
  void ShutDownBegins() { FVisibleAtShutDown = isVisible(); }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Command(const std::string& Item);
  void AddLine(const std::string& Number);
  bool IsClassItem(const std::string& Item) const;

  TAnalysisHooks FHooks;
  TLapChartLines FLines;
  TLapChartChecks FChecks;
  std::optional<bool> FVisibleAtShutDown;
};
