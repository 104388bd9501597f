#pragma once
// The time line audit, "Time Line Audit": one monitor a chosen timing line,
// side by side, each a group box with the line's name, a button a timing
// line of the track and a data grid over the line's audit table (every
// crossing of the line: time of day, elapsed time, section time, car, lap,
// line, the gap to the crossing before and the flag; windows/live/core/
// LineAudit.h). The main window refreshes it after every crossing refresh
// and injected record (UpdateTimeLineButtons); it reads the model under
// TModelReadGuard and writes it only where a typed line joins the track
// (under FeedBufferLock, after the question).
//
//   auto* W = new TfrmTimeLineAudit(Host.AnalysisHooks(), Looks);
//   W->LoadLayout();
//   W->show();                       // a first show adds a "Tn" monitor

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/frame/AnalysisWindow.h"
#include "windows/live/core/LineAudit.h"

class TDbGrid;
class TDbTableDataset;
struct TCellLook;

// The popup's rows.
const std::vector<TMenuRow>& TimeLineAuditMenuRows();

class TfrmTimeLineAudit : public TAnalysisWindow {
 public:
  // The main settings' colours the grids take.
  struct TLooks {
    std::function<TColor()> TeamCarColor;
    std::function<TColor()> TitleColor;
    std::function<TColor()> WindowColor;
  };
  struct TMonitor {
    TLineMonitor Line;
    QGroupBox* GroupBox = nullptr;
    QLabel* LineLabel = nullptr;
    std::vector<QPushButton*> Buttons;
    TDbGrid* Grid = nullptr;
    DbTable* Table = nullptr;
    std::unique_ptr<TDbTableDataset> Dataset;
  };

  TfrmTimeLineAudit(TAnalysisHooks Hooks, TLooks Looks);
  ~TfrmTimeLineAudit() override;

  const std::vector<std::unique_ptr<TMonitor>>& Monitors() const { return FMonitors; }
  TLineAuditTables& Tables() { return FTables; }
  QWidget* SelectedControl() const { return FSelected; }
  void SetSelectedControl(QWidget* W) { FSelected = W; }
  const std::string& SelectedCar() const { return FSelectedCar; }

  void AddMonitor();
  void DeleteMonitor();
  // A line button's click (Sender), or the refresh pass alone (null).
  void SelectTimeLine(QPushButton* Sender);
  void UpdateTimeLineButtons();
  // "Clear Data": the tables of the track's timing lines emptied. A new
  // session (NewSession) empties every monitor's table and reads its line
  // again from the first crossing.
  void ClearData(bool NewSession = false);
  void LoadLayout();
  void SaveLayout();
  // The line label's double click of a monitor.
  void setTimeLine(size_t Monitor);
  // The double click on a grid row of a monitor.
  void SelectCell(size_t Monitor, int Row);
  void toggleMenuItem();
  void CopyDataToClipboard();
  void LayOutMonitors();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void MenuCommand(const std::string& Item);
  void BuildButtons(TMonitor& M);
  void BindTable(TMonitor& M);
  void RefreshPass();
  void ApplyTeamFilter(TMonitor& M, const std::string& TeamNumber);
  void DrawCell(TMonitor& M, int Col, int Row, TCellLook& Look);
  TMonitor* MonitorOf(QObject* Control);
  std::vector<std::string> TrackLines() const;
  std::string SettingsFileName() const;

  TAnalysisHooks FHooks;
  TLooks FLooks;
  TLineAuditTables FTables;
  std::vector<std::unique_ptr<TMonitor>> FMonitors;
  QPointer<QWidget> FSelected;
  std::string FSelectedCar;
  // The session's time factor as the last refresh pass read it.
  int32_t FTimeFactor = 1;
  int64_t FSelectedElapsed = 0;
};
