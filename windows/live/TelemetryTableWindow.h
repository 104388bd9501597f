#pragma once
// The telemetry table, "Telemetry": one row a car, one column a chosen value
// of its latest telemetry and position block (windows/live/core/
// TelemetryCells.h for the texts and looks), refreshed by its own timer
// while the main window's "Telemetry" > "Enabled" is checked (or once a
// rate was answered). Reads hold TModelReadGuard; "By Car Number", "Reset
// Telemetry", the "Freq." reset and the car colours write the model as one
// operation under FeedBufferLock, the dialogs before.
//
//   auto* W = new TfrmTelemetryTable(Host.AnalysisHooks(), Looks);
//   W->LoadSettings(nullptr, "");   // the frame's section and "Telemetry"
//   W->updateTelemetry();

#include <QImage>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/PeriodicTimer.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/live/core/TelemetryCells.h"

class TStringGrid;
struct TCellLook;

// The popup's rows.
const std::vector<TMenuRow>& TelemetryMenuRows();

class TfrmTelemetryTable : public TAnalysisWindow {
 public:
  TfrmTelemetryTable(TAnalysisHooks Hooks, std::function<TTelemetryHostLooks()> Looks);
  ~TfrmTelemetryTable() override;

  TStringGrid* sgdTelemetry = nullptr;
  TSVATimer tmrUpdateTelemetry;
  std::string fieldtitles;
  double TPMin[4] = {1, 1, 1, 1};
  double TPMax[4] = {4, 4, 4, 4};
  int32_t ActiveRow = 0;
  int32_t ActiveCol = 0;
  bool telemupdating = false;

  void FormCreate();
  void updateTelemetryTitles();
  void updateTelemetry();
  void ResetColumns();
  // Answers the rate prompt (Hz).
  void setRefreshRate();
  void mnuTelemetryByCarNumberClick();
  void mnuResetTelemetryClick();
  void mnuAuditTelementryLogsClick();
  void sgdTelemetryDblClick();
  void tmrUpdateTelemetryTimer();
  // The look the last refresh gave a body cell (rows from 1).
  const TTelemetryLook* LookAt(int Col, int Row) const;
  // The live index of the car a row shows (-1 none).
  int32_t CurrentCompetitor(int Row) const;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void MenuCommand(const std::string& Item);
  void DrawCell(int Col, int Row, TCellLook& Look);
  std::string SettingsFileName() const;
  TAnalysisHooks FHooks;
  std::function<TTelemetryHostLooks()> FLooks;
  std::vector<std::vector<TTelemetryLook>> FCells;  // per body row, per column
  std::vector<int32_t> FRowCars;                    // per body row: the live index
  // The bar and pointer pictures by what they show: a cell whose value did
  // not move keeps its picture, so a tick repaints only the cells whose
  // look changed.
  std::unordered_map<uint64_t, QImage> FShapePictures;
};
