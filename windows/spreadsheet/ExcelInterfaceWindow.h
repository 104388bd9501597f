#pragma once
// The spreadsheet link window (frmExcelInterface, "Excel Interface"): the
// live workbook and its sheet boxes, cells and fields on "Team Live
// Export", the lap-time list's page, and the report workbook on "Reports";
// it keeps its choices in the settings file. A thin view: the rules and the
// workbook load are windows/spreadsheet/core.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheet/Spreadsheet.h"
#include "windows/spreadsheet/core/LapTimeLists.h"
#include "windows/spreadsheet/core/LiveExportCycle.h"
#include "windows/spreadsheet/core/ReportSheets.h"
#include "windows/spreadsheet/core/SectorAverages.h"
#include "windows/spreadsheet/core/SectorTimesLog.h"

class IUserPrompts;
class IniFile;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

// A sheet box that runs its hook before it opens its list.
class TSheetBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> BeforeDropDown;
  void showPopup() override;
};

class TfrmExcelInterface : public QWidget {
 public:
  struct TLinks {
    IUserPrompts* Prompts = nullptr;
    // The settings file to read, and the one the close writes.
    std::function<std::string()> ReadFile;
    std::function<std::string()> OwnFile;
    // The spreadsheet application over the connection string, or null with
    // the reason.
    std::function<std::unique_ptr<ISpreadsheet>(const std::string& Connection, std::string& Why)> MakeSheet;
    std::function<bool(std::string& Why)> SheetAvailable;
    // The main window takes the focus when the link hides.
    std::function<void()> FocusMain;
    // The model copy the report sheets work from (taken under the model's
    // lock; Rank: after the model ranked the best and optimal laps again)
    // and the display settings they colour with.
    std::function<TReportModel(bool Rank)> ReportModel;
    std::function<TReportLooks()> ReportLooks;
    // The primary track map's picture (a null image without a map), and
    // the clipboard that takes it; no picture function: no map to export.
    std::function<QImage()> MapPicture;
    std::function<void(const QImage&)> CopyToClipboard;
    // One section's times from the session database for the sector times
    // log, read under the model's lock; throws when they cannot be read.
    std::function<std::vector<TSectorLogRow>(const std::string& Section)> SectorLogRows;
    // The sector averages' blocks, worked out in the working table on the
    // session database while the model is held; throws when the working
    // table or the car list cannot be made.
    std::function<TAverageResult(std::shared_ptr<DbTable>& Table, const TReportModel&, const TAverageOptions&,
                                 const TReportLooks&, TStartCell)>
        SectorAverages;
  };
  explicit TfrmExcelInterface(TLinks Links, QWidget* Parent = nullptr);
  ~TfrmExcelInterface() override;

  // ---- Handlers -----------------------------------------------------------
  void FormCreate();
  // From a menu item: asks for the file; otherwise the own settings file.
  void SaveSettings(bool FromMenu);
  void mnuLoadSettingsClick();
  // Live: the live workbook; otherwise the report workbook.
  void LoadWorkbook(bool Live);
  void SelectWorkBook(bool Live);
  void PopulateWorkSheets(bool Live, const std::vector<std::string>& Sheets);
  void cbxLapSheetSelect();
  void ApplySheettoAllTeams();
  void AutoPopulateCells();
  // Whether the application can be reached at all; the message at the top
  // and the disabled commands otherwise.
  void CheckAvailable();
  // Lets the application go: a headless Calc the link started stores its
  // documents and ends; a visible one stays as the user has it. The next
  // load connects again.
  void ReleaseSheet();
  // The reports of the "Reports" page; false when the spreadsheet
  // refused a call (the message shown, the caption left on its exporting
  // text).
  bool ExportFastLap();
  bool ExportTheoretical();
  bool ExportTowReports();
  bool ExportBestSectors();
  bool ExportBestLapSectors();
  bool ExportStintReport();
  // "Track Map" into the start cell, the map's picture onto the clipboard
  // and the paste message.
  bool ExportTrackMap();
  // Fast lap, theoretical, best-lap sectors and best sectors in turn, each
  // ending its own way, then the completion message.
  void btnExportAllClick();
  // A sheet per included section, named after it, one row per event-loop
  // turn; a press while the button reads "Abort" stops the run before its
  // next row.
  void ExportSectorTimesLog();
  // The averages of each car's best green times per section, a block per
  // section on the chosen sheet.
  void btnExportSectorAveragesClick();
  // The live team-car export: the timer's tick, "Update All Laps" (All) or
  // "Update New", the "Enabled" box's click and the page's show.
  void LiveUpdateCheck();
  void UpdateAllLaps(bool All);
  void ToggleLiveUpdate();
  void tabLiveExportShow();
  // Seconds for the durations the captions show.
  std::function<double()> LiveClock;
  // The lap-time list of the "Lap Times " page: its commands, the passes
  // (the timer's step, "Refresh", the update buttons) and its sections.
  bool AddCarToList(const std::string& CarNumber);
  void mnuAddCarClick();
  void mnuAddClassClick();
  void AddAllCarsToLapTimeSettings();
  void mnuEditCarNumberClick();
  void mnuDeleteCarClick();
  void mnuClearCarListClick();
  void mnuApplySheettoallClick();
  void RefreshLapTimes();
  void ppmLapTimesPopup();
  void setActiveObject(QCheckBox* Box);
  void tabLapTimesExit();
  // One pass of the list; false when a write was refused (its caption
  // shown).
  bool LapTimesPass(TLapListPass Pass);
  void SaveLapTimeSettings(IniFile& Ini);
  void LoadLapTimeSettings(IniFile& Ini);

  // One row's controls, made at run time on the page and not the window's
  // own (the window state does not hold them).
  struct TLapTimeRowControls {
    QCheckBox* Enabled = nullptr;
    QComboBox* Sheet = nullptr;
    std::array<QLineEdit*, 10> Cells{};  // "Car" to "Gap", in the header's order
    std::array<QLineEdit*, 3> Sections{};
  };
  const std::vector<TLapTimeRowControls>& LapTimeRows() const { return FLapRows; }
  // The rows as the page shows them, with their last written laps.
  const TLapTimeList& LapTimeSettings();

  // ---- State ----------------------------------------------------------------
  int32_t LastLapUpdated = 0;
  int32_t LastLapP1Updated = 0;
  bool updateNewLaps = false;
  std::shared_ptr<IWorkbook> LiveWorkbook;
  std::shared_ptr<IWorkbook> ReportWorkbook;
  // The sector averages' working table while a run lasts (kept after a
  // failed run until the next one replaces it).
  std::shared_ptr<DbTable> tblResults;
  QTimer liveupdatetimer;
  QTabWidget* pgMain = nullptr;
  QWidget* tabLiveExport = nullptr;
  QWidget* tabLapTimes = nullptr;
  QWidget* tabReports = nullptr;
  QLabel* labNoCalc = nullptr;
  QMenu* ppmTeamExport = nullptr;
  QMenu* ppmLapTimes = nullptr;
  QPointer<QCheckBox> ActiveObject;

  template <class T>
  T* Control(const char* Name) const {
    return findChild<T*>(QString::fromLatin1(Name));
  }
  QLineEdit* Edit(const char* Name) const;
  QComboBox* Box(const char* Name) const;
  QCheckBox* Check(const char* Name) const;
  QPushButton* Button(const char* Name) const;
  QAction* MenuItem(const char* Name) const;
  ISpreadsheet* Sheet() const { return FSheet.get(); }
  // The connection string of the settings ("Excel", "CalcConnection").
  std::string Connection;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void Build();
  void ReadControls(const IniFile& Ini, bool WithChecks);
  void WriteControls(IniFile& Ini);
  void KeepOnDesktop();
  ISpreadsheet* Application(std::string& Why);
  void SetExportEnabled(bool On);
  // A report of the page: its sheet box and start cell edit, its captions
  // (null: the report leaves the caption), whether the model ranks the best
  // and optimal laps first, and its sheet operations.
  struct TRankingReport {
    const char* Box;
    const char* Cell;
    const char* Exporting;
    const char* Complete;
    bool Rank;
    TSheetOps (*Build)(const TReportModel&, const TReportOptions&, const TReportLooks&, TStartCell);
  };
  bool RunRankingReport(const TRankingReport& R);
  TReportOptions ReportOptions() const;
  // The live page's boxes and cells as the live export reads them; a sheet
  // box's selection becomes the entry its text names.
  TLiveOptions LiveOptions();
  TLiveSummary LiveSummary();
  int32_t SheetEntryOf(const char* BoxName);
  TLiveTarget LiveTarget();
  TLiveView LiveViewOf();
  void BuildLivePage(QWidget* Page);
  void BuildLapTimesPage();
  // The team part of the live timer's tick; false when a summary cell was
  // refused.
  bool LiveTeamTick();
  // The list from the row controls (texts, checks, sheet entries), and the
  // row controls from the list (made or removed to match).
  void ReadLapRows();
  void ShowLapRows();
  // The sheet the report's box names, after a load when the box names none;
  // Missing when it still names none.
  std::shared_ptr<ISheet> ReportSheet(const char* BoxName, bool& Missing);

  // The running sector times log: its model copy, sections, the sheet it
  // writes (its own handle) and the rows still to write.
  struct TSectorLogRun;
  std::shared_ptr<TSectorLogRun> FSectorLog;
  void SectorLogStep();
  void EndSectorLog(bool Complete);

  TLinks FLinks;
  TLapTimeList LapTimeExportSettings;
  std::vector<TLapTimeRowControls> FLapRows;
  QWidget* FLapBody = nullptr;
  // The last pass lost the application: the next one loads the live
  // workbook first.
  bool FLapReload = false;
  std::unique_ptr<ISpreadsheet> FSheet;
  bool FAvailable = true;
  bool FInLoad = false;
};
