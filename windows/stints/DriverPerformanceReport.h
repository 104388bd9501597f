#pragma once
// The driver performance report, "Driver Performance": one row per driver
// and car of the reported cars, with the driver's laps, green laps, fastest
// lap and the averages of his best CountA and CountB laps, in the data grid
// dbgResults over the report's table (TDriverPerformanceTable,
// windows/stints/core), on the analysis window frame. The main window's
// laps refresh group refreshes it while it shows; its popup holds the
// options, the ratings and classes, the counts and the car list.
//
//   auto* W = new TfrmDriverPerformance(Host.AnalysisHooks(), ReportHooks);
//   W->LoadSettings(nullptr, "");
//   W->FormShow();

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/stints/core/DriverPerformance.h"

class TDbGrid;
class TDbTableDataset;
struct TCellLook;

// The popup's rows.
const std::vector<TMenuRow>& DriverPerformanceMenuRows();

class TfrmDriverPerformance : public TAnalysisWindow {
 public:
  struct TReportHooks {
    std::function<TColor()> MainColor;  // the main window's colour
  };

  TfrmDriverPerformance(TAnalysisHooks Hooks, TReportHooks ReportHooks);
  ~TfrmDriverPerformance() override;

  TDriverPerformanceTable Core;
  // Each driver's figures, read again only when the car's laps changed.
  TDriverFiguresCache Figures;
  TDbGrid* dbgResults = nullptr;
  std::vector<std::string> Cars;
  double CountA = kDefaultCountA, CountB = kDefaultCountB;

  // The option handler: Sender the clicked item's name ("" none).
  void toggleMenuItem(const std::string& Sender);
  void BuildCarList();
  void RefreshReport();
  // The team car changed: a shown report is made again for the new car's
  // list (a typed list stays), without the rows of the cars it no longer
  // reports.
  void TeamCarChanged();
  void ResetColumns();
  void SetLapsToCompare();
  void UpdateCarList();
  // The Ctrl+click on a Rating cell of the record's row.
  void AssignRating(int RecNo);
  // The layout file of "Save layout", "Load Layout" and the settings save,
  // in the settings folder.
  std::string LayoutFile() const;
  // The counts as their question writes them.
  std::string CountField(bool First) const;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormShowBody();
  void ShowTable();
  void DropTable();
  void SetTitles();
  void ApplyFont(const QFont& Font);
  void Paint(int Col, int Row, TCellLook& Look);
  void TitleClick(int Col);

  TAnalysisHooks FHooks;
  TReportHooks FReportHooks;
  std::unique_ptr<TDbTableDataset> FDataset;
  // A list typed into "Update Car List": kept until an option is clicked.
  bool FTypedCars = false;
  // The row the painter read last, with what its cells' looks read.
  int FPaintRow = -1;
  std::vector<DbValue> FPaintValues;
  struct TPaintRow;
  std::unique_ptr<TPaintRow> FPaint;
};
