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

#include "platform/sheet/CalcLoader.h"
#include "platform/sheet/SheetWorker.h"
#include "platform/sheet/Spreadsheet.h"
#include "windows/spreadsheet/core/LapTimeLists.h"
#include "windows/spreadsheet/core/LiveExportCycle.h"
#include "windows/spreadsheet/core/ReportSheets.h"
#include "windows/spreadsheet/core/SectorAverages.h"
#include "windows/spreadsheet/core/SectorTimesLog.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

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
    // How long the event loop waits for the link's own thread (ms) before
    // it goes on and takes the result when it comes.
    int32_t WaitMs = 80;
    // How long the program's end waits for the link's thread to store the
    // workbooks and let the application go (ms).
    int32_t ReleaseLimitMs = kSpreadsheetReleaseMs;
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
  // Lets the application go: the workbooks of a Calc the link started are
  // stored, a headless one ends, a visible one stays as the user has it.
  // The next load connects again. Waits for the link's thread to end its
  // work at most the release limit: a store that fails is said in a
  // message, and so is one that did not end in time, naming the workbooks
  // whose last writes are not stored (the thread is then left to the end
  // of the process).
  void ReleaseSheet();
  // Waits, running the window's events, until the link's thread has ended
  // its work and the window took the result, at most Ms; true when it did.
  bool WaitForLink(int32_t Ms);
  // Work of the link still running on its thread.
  bool LinkBusy() const { return FLinkRunning; }
  const TSheetWorker& LinkWorker() const { return *FWorker; }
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
  // One pass of the list on the link's thread (its caption shown when a
  // write was refused).
  void LapTimesPass(TLapListPass Pass);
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
  // The program is ending: hiding the window saves nothing.
  bool ShuttingDown = false;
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
  // Runs Work on the link's thread (the calls into the application; the
  // window's texts only through Later), then Done on the window's thread:
  // at once when Work ended within the wait, else when it ends. False, and
  // nothing run, while earlier work still runs.
  bool OnLink(std::function<void()> Work, std::function<void()> Done);
  // From work on the link's thread: F runs on the window's thread, in the
  // order given, before the work's Done. On the window's thread: at once.
  void Later(std::function<void()> F);
  void FlushLater();
  // A text shown by Show on the window's thread, for work on the link's
  // thread (which holds only the queue: the window may be gone by then).
  std::function<void(const std::string&)> LaterText(
      std::function<void(TfrmExcelInterface&, const std::string&)> Show);
  // The load's caption and messages, as Later calls.
  TLoadView LaterView();
  // The text shown when the link is still busy with earlier work.
  static std::string BusyText();
  // What a load got, put into the window: the workbook attached, its sheets
  // listed, the export buttons and the timer.
  void ApplyLoad(bool Live, const TLoadResult& R);
  // The live workbook's load as work of the link's thread runs it (no
  // dialog: a missing file fails the load).
  std::function<std::shared_ptr<IWorkbook>()> LiveReload(std::shared_ptr<TLoadResult> Into);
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
  // Then (may be null) follows with whether the report ended without a
  // refusal, once the report's work ended.
  void RunRankingReport(const TRankingReport& R, std::function<void(bool)> Then = nullptr);
  TReportOptions ReportOptions() const;
  // The live page's boxes and cells as the live export reads them; a sheet
  // box's selection becomes the entry its text names.
  TLiveOptions LiveOptions();
  TLiveSummary LiveSummary();
  int32_t SheetEntryOf(const char* BoxName);
  TLiveView LiveViewOf();
  void BuildLivePage(QWidget* Page);
  void BuildLapTimesPage();
  // The team part of the live timer's tick and the lap-time list's step,
  // as one piece of the link's work.
  struct TTeamRun;
  // The work of a tick's or a button's lap-time pass: the rows and the
  // copy taken here, what the pass left.
  struct TLapRun {
    TLapTimeList Rows;
    TLapListCopy Copy;
    TLapListFormat Format;
    std::shared_ptr<IWorkbook> Book;
    std::function<std::shared_ptr<IWorkbook>()> Reload;
    std::shared_ptr<TLoadResult> Reloaded = std::make_shared<TLoadResult>();
    TLapListResult Result;
    bool Any = false;
  };
  std::shared_ptr<TTeamRun> PrepareTeamRun(bool AllLaps, bool All);
  std::shared_ptr<TLapRun> PrepareLapRun(TLapListPass Pass);
  static void WorkLapRun(TLapRun& Run);
  void EndLapRun(TLapRun& Run);
  // The list from the row controls (texts, checks, sheet entries), and the
  // row controls from the list (made or removed to match).
  void ReadLapRows();
  void ShowLapRows();
  // Where a report writes: the report workbook and the sheet its box
  // names, loaded first when no workbook is attached or the box's list
  // lacks the name (Find on the link's thread); Missing when the name is
  // still not there.
  struct TReportPlace {
    ISpreadsheet* Sheet = nullptr;
    std::string Path;
    std::string BoxName;
    std::string Text;
    std::vector<std::string> List;
    std::shared_ptr<IWorkbook> Book;
    bool Load = false;
    TLoadView View;
    bool Loaded = false;
    TLoadResult Result;
    bool Missing = false;
    int32_t Index = -1;
  };
  std::shared_ptr<TReportPlace> PrepareReportPlace(const char* BoxName);
  static std::shared_ptr<ISheet> FindReportSheet(TReportPlace& Place);
  void EndReportPlace(TReportPlace& Place);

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
  std::shared_ptr<ISpreadsheet> FSheet;
  bool FAvailable = true;
  bool FInLoad = false;
  // The link's own thread, the texts its work leaves for the window, and
  // work that outlasted the wait (its Done still to come).
  std::unique_ptr<TSheetWorker> FWorker;
  struct TLaterQueue;
  std::shared_ptr<TLaterQueue> FLater;
  bool FLinkRunning = false;
  // The end's wait ran out: the link's thread is left to the end of the
  // process.
  bool FWorkerLeft = false;
  // Raised when the application is let go: endings of earlier work are
  // dropped.
  uint64_t FLinkGeneration = 0;
  // Applications let go while the link's thread was busy; they end with
  // the window.
  std::vector<std::shared_ptr<ISpreadsheet>> FRetired;
  void LetSheetGo();
  bool FClosed = false;
};
