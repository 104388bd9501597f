#pragma once
// The drive times report, "Drive Times Report": each driver's drive time
// against the class limits and the rolling drive window, in the data grid
// dbgResults over the report's table (TDriveTimesTable,
// windows/stints/core), refreshed every second while it shows
// (tmrUpdateDisplay), on the analysis window frame. Its popup holds the
// options, the limit and window commands and the stint repairs.
//
//   auto* W = new TfrmDriveTimesReport(Host.AnalysisHooks(), ReportHooks);
//   W->LoadSettings(nullptr, "");
//   W->FormShow();

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/stints/core/DriveTimes.h"

class TDbGrid;
class TDbTableDataset;
struct TCellLook;

// The popup's rows.
const std::vector<TMenuRow>& DriveTimesMenuRows();

class TfrmDriveTimesReport : public TAnalysisWindow {
 public:
  struct TReportHooks {
    std::function<TColor()> MainColor;  // the main window's colour
    // The stint report of a car (the grid's double click); empty: none.
    std::function<void(const std::string& Car)> ShowStintReport;
  };

  TfrmDriveTimesReport(TAnalysisHooks Hooks, TReportHooks ReportHooks);
  ~TfrmDriveTimesReport() override;

  TDriveTimesTable Core;
  TDbGrid* dbgResults = nullptr;
  QTimer tmrUpdateDisplay;
  std::vector<std::string> Cars;
  int32_t MaxTime = 0, MinTime = 0;
  int32_t DriveTimeWindow = 0, DriveTimeMax = 0;

  // The option handler: Sender the clicked item's name ("" none).
  void toggleMenuItem(const std::string& Sender);
  void BuildCarList();
  void RefreshStintTimes();
  // The team car changed: a shown report is made again for the new car's
  // list, without the rows of the cars it no longer reports.
  void TeamCarChanged();
  void ResetColumns();
  void tmrUpdateDisplayTimer();
  // The commands of the popup.
  void mnuSetDriveWindowClick();
  void mnuSetMaxInWindowClick();
  void SetMaximumTime();
  void SetMinimumTime();
  void SaveDriverClassifications();
  void mnuCleanDuplicatesClick();
  void mnuExcludeRedTimesClick();
  void Filter90percent();
  void mnuResetStintsClick();
  // The Ctrl+click on a Rating cell of the record's row.
  void AssignRating(int RecNo);
  // The grid's double click on the record's row.
  void dbgResultsDblClick(int RecNo);
  // The layout file of "Save layout", "Load Layout" and the stint columns'
  // growth, in the settings folder.
  std::string LayoutFile() const;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormShowBody();
  void ShowTable();
  void DropTable();
  void UpdateCaptions();
  void SetTime(bool Window);
  void SetClassTimes(bool Maximum);
  void Paint(int Col, int Row, TCellLook& Look);
  void TitleClick(int Col);

  TAnalysisHooks FHooks;
  TReportHooks FReportHooks;
  TStintsRowsCache FStints;
  std::unique_ptr<TDbTableDataset> FDataset;
  // The row the painter read last, with what its cells' looks read.
  int FPaintRow = -1;
  std::vector<DbValue> FPaintValues;
  struct TPaintRow;
  std::unique_ptr<TPaintRow> FPaint;
};
