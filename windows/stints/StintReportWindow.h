#pragma once
// The stint report, "Stint Times Report": one row per stint of its cars in
// the data grid dbgResults over the window's table (TStintReportTable,
// windows/stints/core), on the analysis window frame. The first window
// (tag 0, "frmStintReport") follows the team car or the followed cars;
// each window ShowStintReport opens ("StintReport_" + index) keeps its car.
// Rebuilt when shown and by its commands; no timer.
//
//   auto* W = new TfrmStintReport(0, true, Host.AnalysisHooks(), Hooks);
//   W->LoadSettings(nullptr, "");
//   W->FormShow();

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/stints/core/StintReport.h"

class TDbGrid;
class TDbTableDataset;
struct TCellLook;

const std::vector<TMenuRow>& StintReportMenuRows();

class TfrmStintReport : public TAnalysisWindow {
 public:
  struct TStintHooks {
    std::function<TColor()> MainColor;
    // The drive times report's window rule (time units; 0 none).
    std::function<std::pair<int32_t, int32_t>()> DriveWindow;
    std::function<void(const std::string& Car)> ShowTimeCard;
  };

  // First: the start-up window; else the window of index Tag.
  TfrmStintReport(int32_t Tag, bool First, TAnalysisHooks Hooks, TStintHooks StintHooks);
  ~TfrmStintReport() override;

  const int32_t Tag;
  const bool First;
  std::string CarList;
  TStintReportTable Core;
  TDbGrid* dbgResults = nullptr;

  // Builds the table (anew with Recreate) and refreshes.
  void Rebuild(bool Recreate);
  void RefreshStintTimes();
  void ResetColumns();
  // A double click on a row: Car opens its time card; with Shift held,
  // "Insert Stint"; on a time or lap column the boxes of that field, on
  // any other column all boxes of "Edit Stint".
  void dbgResultsDblClick(int Col, int RecNo, bool Shift = false);
  // The corrections of the current row's stint (FieldName: the report's
  // field whose boxes are asked, empty for all).
  void EditStintDialog(const std::string& FieldName);
  void InsertStint();
  void DeleteStint();
  // "Exclude empty PITLANE stops": every car's empty pit stops go, the
  // table is made anew.
  void DeleteEmptyPitStops();
  // The layout file ("AF2_DriveTimesReport.dbg" of the data folder).
  std::string LayoutFile() const;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Paint(int Col, int Row, TCellLook& Look);
  void WidthsFromSamples();
  // The current row's car, laps and driver; false without a row.
  struct TSelectedStint {
    std::string Car, Driver;
    int32_t LapIn = 0, LapOut = 0;
  };
  bool Selected(TSelectedStint& Out) const;
  // After a change of the car's stints: the Stints table rewritten from
  // every car, under the lock the caller holds; a failure's text.
  static std::string RewriteStintsTable();
  void ShowError(const std::string& Error);

  TAnalysisHooks FHooks;
  TStintHooks FStintHooks;
  std::unique_ptr<TDbTableDataset> FDataset;
  int FPaintRow = -1;
  Qt::KeyboardModifiers FPressModifiers;
  std::vector<DbValue> FPaintValues;
  TStintReportRowCar FPaintCar;
  TStintReportLookSettings FPaintSettings;
};
