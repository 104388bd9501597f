#pragma once
// The quick print dialog "QuickPrint" (form "frmQuickPrint"): the checked
// analysis grids (F4, F1, F2 and F3, each the grid "sgdResults" of the
// window registered under its class) and the best-lap and best-splits maps
// printed in one command, without a print dialog per report; "Group
// Reports" puts F4, F1 and F2 into one job (the primary map beside the trap
// speed grid), "Group Maps" both maps onto one page. The command runs step
// by step from the event loop (a window shown for printing gets a second to
// refresh), so "&Cancel" can abort the job in progress meanwhile.
//
//   auto* W = new TfrmQuickPrint(Hooks);
//   W->FormCreate();
//   W->PrintReports();

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IUserPrompts;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class TPrintJob;
class TStringGrid;

class TfrmQuickPrint : public QWidget {
 public:
  struct THooks {
    IUserPrompts* Prompts = nullptr;
    // The window the dialog is centred on when it is shown (null: none).
    std::function<QWidget*()> Owner;
    // The widget of the window registered under a class (null: none).
    std::function<QWidget*(const std::string& Class)> Window;
    // The map window of a class made by the shell's item ("BestLap",
    // "BestSplits"); null when it cannot be made.
    std::function<QWidget*(const std::string& Class)> MakeMap;
    // The map of a class drawn into a job, or printed as a job of its own
    // (the track map service); whether the maps can be printed at all.
    std::function<int32_t(const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t W, int32_t H)>
        DrawMap;
    std::function<bool(const std::string& Class, TPrintJob& Job)> PrintMap;
    std::function<bool()> MapsAvailable;
    // The session's event and track names.
    std::function<std::pair<std::string, std::string>()> EventAndTrack;
    std::function<double()> Now;
    // A new print job (default: on the program's printer; when it prints
    // to a PDF file each job of a command writes a file of its own) and the
    // number of copies each job prints.
    std::function<std::unique_ptr<TPrintJob>()> NewJob;
    std::function<void(int32_t Copies)> SetCopies;
    // The settings files: SettingsBase + ".ini" and the executable's.
    std::function<std::string()> SettingsBase;
    std::function<std::string()> ExecutableIni;
    // Runs Next after Ms milliseconds from the event loop (default: a
    // single-shot timer).
    std::function<void(int32_t Ms, std::function<void()> Next)> Wait;
  };

  explicit TfrmQuickPrint(THooks Hooks, QWidget* Parent = nullptr);
  ~TfrmQuickPrint() override;
  THooks& Hooks() { return FHooks; }

  QCheckBox* cbxPrintF4 = nullptr;
  QCheckBox* cbxPrintF1 = nullptr;
  QCheckBox* cbxPrintF2 = nullptr;
  QCheckBox* cbxPrintF3 = nullptr;
  QCheckBox* cbxPrintSF4 = nullptr;
  QCheckBox* cbxPrintSF1 = nullptr;
  QCheckBox* cbxPrintGroup = nullptr;
  QCheckBox* cbxPrintMaps = nullptr;
  QComboBox* cbxFontSize = nullptr;
  QComboBox* cbxCopies = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnSetup = nullptr;
  QPushButton* btnPrint = nullptr;

  // "Print": the command, run step by step from the event loop.
  void PrintReports();
  // "&Cancel": the job in progress aborted, the dialog hidden.
  void Cancel();
  void SetupPrinter();
  void BeginPrintJob();
  void EndPrintJob();
  // The settings read (also on "Load Settings"); their save (on hide).
  void FormCreate();
  void SaveSettings();
  // Whether a command is still running.
  bool Printing() const { return FRunning; }
  // The boxes of windows that are not there disabled.
  void EnableBoxes();

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // Moves the dialog so that its centre is its owner's.
  void CentreOnOwner();

 private:
  struct TStep {
    std::function<void()> Run;
    int32_t PauseAfter = -1;  // -1: the next step at once
  };
  std::vector<QCheckBox*> Boxes() const;
  void RunSteps();
  void AddGridSteps(const std::string& Class, QCheckBox* Box);
  void AddF3Steps();
  void AddMapSteps(const std::string& Class, QCheckBox* Box, bool BestLap);
  bool PrintGridOf(QWidget* Window);
  void CloseJob();
  // The job in progress ended (Ended: the device took it): its reports
  // counted and its file kept, or its reports listed as not printed.
  void JobEnded(bool Ended);
  // A report printed into the job in progress, or not printed for Why
  // (the job that could not start when Why is empty).
  void ReportPrinted(const QCheckBox* Box);
  void ReportFailed(const QCheckBox* Box, std::string Why = {});
  void Finish();
  std::string SettingsFileToRead() const;

  THooks FHooks;
  std::vector<TStep> FSteps;
  size_t FNext = 0;
  bool FRunning = false;
  bool FDestroying = false;
  std::unique_ptr<TPrintJob> FJob;
  std::string FDocTitle = "QuickPrint";
  int32_t FFontSize = 0;
  int32_t FY = 1;
  int32_t FCount = 0;
  int32_t FH = 0;
  int32_t FGridRight = 0;
  bool FWasVisible = false;
  // The PDF file the printer was set to write (empty: none), the number of
  // jobs made for it, the file of the newest job and of the one in progress.
  std::string FChosenFile;
  int32_t FJobNumber = 0;
  std::string FNewJobFile;
  std::string FJobFile;
  // The reports in the job in progress, the files written, the reports not
  // printed with why, and why the last job could not start.
  std::vector<std::string> FInJob;
  std::vector<std::string> FFiles;
  std::vector<std::string> FFailed;
  std::string FStartFailure;
};
