/*
 * Prints the chosen report grids and track maps as a queue of small steps, because some grid
 * windows must be shown and given time before they are read. PrintReports fills the queue from the
 * check boxes, RunSteps works through it and resumes after each wait, and Finish reports the
 * outcome. The steps share one open job, the next free height on its page and the names of the
 * reports drawn into it. A report in a shared job counts as printed only when that job ends well;
 * otherwise it is listed as failed with the reason.
 */
#include "windows/quickprint/QuickPrintWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "common/DateTime.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "windows/quickprint/core/QuickPrintPlan.h"

namespace {

// The ini section for the check boxes; each key is the box's object name, so renaming a box in the
// constructor loses its saved state.
const char* const kSection = "QuickPrint";

QString HeadLine() {
  const QString App = QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Korvane")
                                                                       : QApplication::applicationDisplayName();
  return App + " - Quick Print of the session's reports";
}

// Used for both the head and the foot line, so the line height measured when a job begins still
// fits the foot line when it ends.
void SetHeadLook(QPainter& P) {
  P.setBrush(Qt::white);
  P.setPen(Qt::black);
  QFont F = P.font();
  F.setPointSize(10);
  P.setFont(F);
}

}  // namespace

// Fills in a default for the job, copies, clock and wait hooks the caller left empty, then builds
// the controls. The remaining hooks may stay empty and are tested before use.
TfrmQuickPrint::TfrmQuickPrint(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName("frmQuickPrint");
  setWindowTitle("QuickPrint");
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  if (!FHooks.NewJob)
    FHooks.NewJob = [this] {
      QPrinter& Printer = CurrentPrinter();
      if (!FChosenFile.empty()) {
        // The number goes up with every job, so several jobs of one print command do not share a
        // file name. BeginPrintJob and the single map step pick the name up from FNewJobFile.
        FNewJobFile = QuickPrintJobFile(FChosenFile, ++FJobNumber);
        Printer.setOutputFileName(QString::fromStdString(FNewJobFile));
      }
      return std::make_unique<TPrinterJob>(Printer);
    };
  if (!FHooks.SetCopies) FHooks.SetCopies = [](int32_t Copies) { CurrentPrinter().setCopyCount(Copies); };
  if (!FHooks.Now) FHooks.Now = [] { return ::Now(); };
  if (!FHooks.Wait)
    FHooks.Wait = [this](int32_t Ms, std::function<void()> Next) { QTimer::singleShot(Ms, this, std::move(Next)); };
  auto* G = new QGridLayout(this);
  G->addWidget(new QLabel("Select Reports/Maps to print:", this), 0, 0);
  // Boxes start checked and FormCreate then applies the saved state. The name also serves as the
  // settings key.
  const auto Box = [this, G](const char* Name, const char* Caption, int Row, int Col) {
    auto* B = new QCheckBox(Caption, this);
    B->setObjectName(Name);
    B->setChecked(true);
    G->addWidget(B, Row, Col);
    return B;
  };
  cbxPrintF4 = Box("cbxPrintF4", "Best Lap Times [F4]", 1, 0);
  cbxPrintF1 = Box("cbxPrintF1", "Best Split Times [F1]", 2, 0);
  cbxPrintF2 = Box("cbxPrintF2", "Best Speed Traps [F2]", 3, 0);
  cbxPrintF3 = Box("cbxPrintF3", "All Lap Times Per Driver [F3]", 4, 0);
  cbxPrintSF4 = Box("cbxPrintSF4", "Best Lap Map [Shift+F4]", 5, 0);
  cbxPrintSF1 = Box("cbxPrintSF1", "Best Split Map [Shift+F1]", 6, 0);
  auto* Line = new QFrame(this);
  Line->setFrameShape(QFrame::VLine);
  G->addWidget(Line, 0, 1, 7, 1);
  G->addWidget(new QLabel("Font Size", this), 0, 2);
  cbxFontSize = new QComboBox(this);
  cbxFontSize->setObjectName("cbxFontSize");
  // Being editable, this box and the copies box can hold text that is not in their lists;
  // PrintReports has to interpret whatever was typed.
  cbxFontSize->setEditable(true);
  cbxFontSize->addItem("Auto");
  for (int S = 5; S <= 20; ++S) cbxFontSize->addItem(QString::number(S));
  G->addWidget(cbxFontSize, 1, 2);
  cbxPrintGroup = Box("cbxPrintGroup", "Group Reports", 2, 2);
  cbxPrintMaps = Box("cbxPrintMaps", "Group Maps", 3, 2);
  cbxCopies = new QComboBox(this);
  cbxCopies->setObjectName("cbxCopies");
  cbxCopies->setEditable(true);
  for (int C = 1; C <= 10; ++C) cbxCopies->addItem(QString::number(C));
  G->addWidget(cbxCopies, 4, 2);
  G->addWidget(new QLabel("copies", this), 4, 3);
  btnCancel = new QPushButton("&Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  btnSetup = new QToolButton(this);
  btnSetup->setObjectName("btnSetup");
  btnSetup->setText("&Setup");
  btnPrint = new QPushButton("Print", this);
  btnPrint->setObjectName("btnPrint");
  btnPrint->setDefault(true);
  G->addWidget(btnCancel, 7, 0);
  G->addWidget(btnSetup, 7, 2);
  G->addWidget(btnPrint, 7, 3);
  connect(btnCancel, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(btnSetup, &QToolButton::clicked, this, [this] { SetupPrinter(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { PrintReports(); });
  resize(313, 145);
}

// The flag is set first so that a failed save shows no message during destruction. A visible
// dialog must save here, because once this body has run the base class's own hiding no longer
// reaches this class's hideEvent. A job still open is aborted, not ended.
TfrmQuickPrint::~TfrmQuickPrint() {
  FDestroying = true;
  // A hidden dialog saved when it was hidden.
  if (isVisible()) SaveSettings();
  if (FJob) FJob->Abort();
}

std::vector<QCheckBox*> TfrmQuickPrint::Boxes() const {
  return {cbxPrintF4, cbxPrintF1, cbxPrintF2, cbxPrintF3, cbxPrintSF4, cbxPrintSF1, cbxPrintGroup, cbxPrintMaps};
}

// Prefers the file SaveSettings writes and falls back to the program's ini while that one does not
// exist. When neither exists the first path is still returned, and reading it yields the defaults.
std::string TfrmQuickPrint::SettingsFileToRead() const {
  const std::string Own = (FHooks.SettingsBase ? FHooks.SettingsBase() : std::string()) + ".ini";
  if (std::filesystem::exists(Own)) return Own;
  const std::string Exe = FHooks.ExecutableIni ? FHooks.ExecutableIni() : std::string();
  if (!Exe.empty() && std::filesystem::exists(Exe)) return Exe;
  return Own;
}

// Runs at creation and again whenever settings are reloaded, so it overwrites unsaved box states.
// The on-screen correction comes last because the loaded position may lie outside the present
// screens.
void TfrmQuickPrint::FormCreate() {
  IniFile Ini(SettingsFileToRead());
  for (QCheckBox* B : Boxes()) B->setChecked(Ini.ReadBool(kSection, B->objectName().toStdString(), true));
  LoadFormState(*this, Ini);
  KeepFormOnScreen(*this);
}

void TfrmQuickPrint::SaveSettings() {
  if (!FHooks.SettingsBase) return;
  const std::string File = FHooks.SettingsBase() + ".ini";
  // A settings file that is there but cannot be read is left as it is.
  std::error_code Missing;
  // symlink_status does not follow links, so a link with a missing target also counts as there;
  // opening it fails and nothing is written. The error code overload keeps a failed check from
  // throwing.
  if (std::filesystem::exists(std::filesystem::symlink_status(File, Missing)) && !std::ifstream(File).good()) return;
  IniFile Ini(File);
  WriteFormState(*this, Ini, true);
  for (QCheckBox* B : Boxes()) Ini.WriteBool(kSection, B->objectName().toStdString(), B->isChecked());
  std::string Error;
  if (!Ini.UpdateFile(&Error) && FHooks.Prompts && !FDestroying) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

// Changes only whether boxes can be used, not their checks, so a box can be checked and disabled
// at once. That is why the step builders test for the window or the enabled state themselves. It
// runs at each show, since windows may have come or gone.
void TfrmQuickPrint::EnableBoxes() {
  const std::pair<QCheckBox*, const char*> Grids[] = {
      {cbxPrintF4, "TF4"}, {cbxPrintF1, "TF1"}, {cbxPrintF2, "TF2"}, {cbxPrintF3, "TF3"}};
  for (const auto& [Box, Class] : Grids) Box->setEnabled(FHooks.Window && FHooks.Window(Class));
  const bool Maps = FHooks.MapsAvailable && FHooks.MapsAvailable();
  cbxPrintSF4->setEnabled(Maps);
  cbxPrintSF1->setEnabled(Maps);
}

void TfrmQuickPrint::showEvent(QShowEvent* Event) {
  EnableBoxes();
  // A spontaneous event comes from the window system, for example on restoring a minimised window;
  // the dialog then stays where the user put it.
  if (!Event->spontaneous()) CentreOnOwner();
  QWidget::showEvent(Event);
}

void TfrmQuickPrint::CentreOnOwner() {
  const QWidget* Owner = FHooks.Owner ? FHooks.Owner() : nullptr;
  if (!Owner || !Owner->isVisible()) return;
  QRect Frame = frameGeometry();
  Frame.moveCenter(Owner->frameGeometry().center());
  move(Frame.topLeft());
}

// Minimising also sends a hide event but leaves isHidden false, so settings are saved only on a
// real hide.
void TfrmQuickPrint::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (isHidden() && !FDestroying) SaveSettings();
}

void TfrmQuickPrint::SetupPrinter() {
  if (FHooks.Prompts) FHooks.Prompts->PrinterSetupDialog(CurrentPrinter());
}

// Reports already drawn into the aborted job move to the failed list, so they are not counted as
// printed. With no job open this only hides the dialog.
void TfrmQuickPrint::Cancel() {
  if (FJob) {
    FJob->Abort();
    for (const std::string& Report : FInJob) FFailed.push_back(Report + ": the job was cancelled");
    FInJob.clear();
    FJob.reset();
  }
  hide();
}

// Opens the shared job and draws the head line; on failure FJob stays null and FStartFailure holds
// the reason for ReportFailed. The file name is cleared before the hook runs, so a job that writes
// no file does not inherit the previous job's name.
void TfrmQuickPrint::BeginPrintJob() {
  FNewJobFile.clear();
  FJob = FHooks.NewJob();
  FJobFile = FNewJobFile;
  FInJob.clear();
  if (!FJob || !FJob->BeginDoc(FDocTitle)) {
    FStartFailure = FJob && !FJob->Failure().empty() ? FJob->Failure() : "the print job could not start";
    FJob.reset();
    return;
  }
  QPainter& P = FJob->Canvas();
  SetHeadLook(P);
  const QFontMetrics M(P.font(), FJob->Device());
  FH = M.height();
  const int X0 = int(std::lround(PrintMargins.Left * FJob->DpiX()));
  // drawText takes the baseline, so the ascent is added to put the top of the text at OffsetY.
  // Callers then start their content at OffsetY + FH, just below this line.
  P.drawText(X0, FJob->OffsetY() + M.ascent(), HeadLine());
}

void TfrmQuickPrint::EndPrintJob() {
  if (!FJob) return;
  QPainter& P = FJob->Canvas();
  SetHeadLook(P);
  const QFontMetrics M(P.font(), FJob->Device());
  const int X0 = int(std::lround(PrintMargins.Left * FJob->DpiX()));
  // Places the foot line in the last FH units above the bottom offset: with a page height of 6600,
  // an offset of 100 and FH 40 it fills 6460 to 6500.
  P.drawText(X0, FJob->PageHeight() - FJob->OffsetY() - FH + M.ascent(), HeadLine());
  JobEnded(FJob->EndDoc());
}

// Ends the shared job, leaving out the foot line when the content reaches too far down the page.
// Without an open job it does nothing, so it can be queued whether or not reports were grouped.
void TfrmQuickPrint::CloseJob() {
  if (!FJob) return;
  if (QuickPrintFootFits(FY, FJob->PageHeight(), FJob->OffsetY()))
    EndPrintJob();
  else
    JobEnded(FJob->EndDoc());
}

// Settles every report drawn into the job in one go. The failure text must be read before FJob is
// reset, and FInJob is emptied so that the next job does not count these reports again.
void TfrmQuickPrint::JobEnded(bool Ended) {
  if (Ended) {
    FCount += static_cast<int32_t>(FInJob.size());
    if (!FJobFile.empty()) FFiles.push_back(FJobFile);
  } else {
    const std::string Why = FJob && !FJob->Failure().empty() ? FJob->Failure() : "the print job did not end";
    for (const std::string& Report : FInJob) FFailed.push_back(Report + ": " + Why);
  }
  FInJob.clear();
  FJob.reset();
}

void TfrmQuickPrint::ReportPrinted(const QCheckBox* Box) { FInJob.push_back(Box->text().toStdString()); }

// An empty reason stands for a job that did not start, and the text kept by BeginPrintJob is used
// instead.
void TfrmQuickPrint::ReportFailed(const QCheckBox* Box, std::string Why) {
  FFailed.push_back(Box->text().toStdString() + ": " + (Why.empty() ? FStartFailure : Why));
}

// Returns false without drawing when the window, its grid or the job is missing. On success FY
// moves below the grid, FGridRight keeps its right edge for a map beside it, and the job's title
// becomes the title of the next job.
bool TfrmQuickPrint::PrintGridOf(QWidget* Window) {
  auto* Grid = Window ? Window->findChild<TStringGrid*>("sgdResults") : nullptr;
  if (!Grid || !FJob) return false;
  const auto Names = FHooks.EventAndTrack ? FHooks.EventAndTrack() : std::pair<std::string, std::string>{};
  const std::string Title = QuickPrintTitle(Window->windowTitle().toStdString(), Names.first, Names.second, FHooks.Now());
  FY = PrintStringGrid(*FJob, *Grid, Title, FY, FFontSize, false, 3, false);
  FGridRight = FJob->PenPos().x();
  FDocTitle = FJob->Title();
  return true;
}

// Queues two steps: show the window, then print its grid one second later. The window is looked up
// again in each step because it may have closed in between, and FWasVisible carries its earlier
// state from the first to the second.
void TfrmQuickPrint::AddGridSteps(const std::string& Class, QCheckBox* Box) {
  if (!Box->isChecked() || !FHooks.Window || !FHooks.Window(Class)) return;
  auto TopBefore = std::make_shared<int32_t>(1);
  FSteps.push_back({[this, Class] {
                      if (QWidget* W = FHooks.Window(Class)) {
                        FWasVisible = W->isVisible();
                        W->show();
                        W->raise();
                      }
                    },
                    1000});
  FSteps.push_back({[this, Class, Box, TopBefore] {
    QWidget* W = FHooks.Window(Class);
    // With grouping on, the job left open by an earlier grid is reused and FY still points below
    // that grid.
    if (!FJob) {
      BeginPrintJob();
      FY = (FJob ? FJob->OffsetY() : 0) + FH;
    }
    // Taken once the job is open: a map beside the first grid of a job
    // starts below the grid's title line, not over it.
    *TopBefore = FY;
    if (PrintGridOf(W))
      ReportPrinted(Box);
    else
      ReportFailed(Box, FJob ? "its window has no grid" : "");
    const bool Group = cbxPrintGroup->isChecked();
    // TF2 is the last of the grouped grids, so the primary track map is added after it. The
    // earlier grids end their job only when grouping is off.
    if (Class != "TF2") {
      if (!Group) EndPrintJob();
    } else if (Group && FJob) {
      const QFontMetrics M(FJob->Canvas().font(), FJob->Device());
      const TPrintPage Page{FJob->PageWidth(), FJob->PageHeight(), FJob->OffsetX(), FJob->OffsetY()};
      TMapBesideGrid Map = QuickPrintMapBesideGrid(Page, FGridRight, M.horizontalAdvance("X"), *TopBefore, FY, FH);
      // When the map needs its own page, the grid's job is ended, which settles its reports, and a
      // new one is opened for the map. The map adds nothing to FInJob, so it does not raise the
      // printed count.
      if (Map.OwnPage) {
        EndPrintJob();
        BeginPrintJob();
      }
      FY = Map.Y;
      if (FJob && FHooks.DrawMap) FHooks.DrawMap("PrimaryTrackMap", *FJob, Map.X, Map.Top, Map.Width, Map.Height);
    } else if (!Group) {
      EndPrintJob();
    }
    if (W && !FWasVisible) W->hide();
  }});
}

// Prints TF3 in a job of its own whatever the grouping says. It opens a job without testing for an
// open one, so it relies on the CloseJob step queued before it. The pause of 0 still goes through
// Wait, and by default that lets the event loop run before printing.
void TfrmQuickPrint::AddF3Steps() {
  if (!cbxPrintF3->isChecked() || !FHooks.Window || !FHooks.Window("TF3")) return;
  FSteps.push_back({[this] {
                      if (QWidget* W = FHooks.Window("TF3")) {
                        FWasVisible = W->isVisible();
                        W->show();
                        W->raise();
                      }
                    },
                    0});
  FSteps.push_back({[this] {
    QWidget* W = FHooks.Window("TF3");
    BeginPrintJob();
    FY = (FJob ? FJob->OffsetY() : 0) + FH;
    if (PrintGridOf(W))
      ReportPrinted(cbxPrintF3);
    else
      ReportFailed(cbxPrintF3, FJob ? "its window has no grid" : "");
    CloseJob();
    if (W && !FWasVisible) W->hide();
  }});
}

// Unlike the grid steps, this looks up or creates the map window within the single step. A window
// created here counts as not visible before, so it is hidden again afterwards.
void TfrmQuickPrint::AddMapSteps(const std::string& Class, QCheckBox* Box, bool BestLap) {
  if (!Box->isChecked() || !Box->isEnabled() || !FHooks.DrawMap) return;
  FSteps.push_back({[this, Class, Box, BestLap] {
    QWidget* W = FHooks.Window ? FHooks.Window(Class) : nullptr;
    const bool WasVisible = W && W->isVisible();
    if (!W && FHooks.MakeMap) W = FHooks.MakeMap(Class);
    if (!W) {
      ReportFailed(Box, "its map window could not be opened");
      return;
    }
    W->show();
    if (cbxPrintMaps->isChecked()) {
      if (!FJob) {
        BeginPrintJob();
        FY = (FJob ? FJob->OffsetY() : 0) + FH;
      }
      if (FJob) {
        const int32_t M = QuickPrintMapHeight(FJob->PageHeight(), FJob->OffsetY(), FH, true);
        const int32_t Below = FHooks.DrawMap(Class, *FJob, 0, FY, FJob->PageWidth(), M);
        // Keeps the second map from starting above mid-page: on a page 6600 high, a best lap map
        // ending at 3000 moves FY to 3300, while one ending at 3500 leaves it at 3500.
        FY = BestLap ? std::max(Below, FJob->PageHeight() / 2) : Below;
        ReportPrinted(Box);
      } else {
        ReportFailed(Box);
      }
    } else if (FHooks.PrintMap) {
      // Ungrouped maps use a separate job that never becomes FJob, so JobEnded does not see it;
      // the count and the file list are updated here.
      FNewJobFile.clear();
      std::unique_ptr<TPrintJob> Own = FHooks.NewJob();
      if (Own && FHooks.PrintMap(Class, *Own)) {
        ++FCount;
        if (!FNewJobFile.empty()) FFiles.push_back(FNewJobFile);
      } else {
        ReportFailed(Box, Own && !Own->Failure().empty() ? Own->Failure() : "the map could not be printed");
      }
    }
    if (!WasVisible) W->hide();
  }});
}

void TfrmQuickPrint::PrintReports() {
  // Waits return to the event loop, so Print can be clicked again in the middle of a run; that
  // click is ignored.
  if (FRunning) return;
  const std::optional<int32_t> Copies = QuickPrintCopies(cbxCopies->currentText().toStdString());
  if (!Copies) {
    if (FHooks.Prompts)
      FHooks.Prompts->ShowMessage("'" + cbxCopies->currentText().toStdString() + "' is not a valid integer value",
                                  TMessageKind::Error);
    return;
  }
  FHooks.SetCopies(*Copies);
  const std::string Size = cbxFontSize->currentText().toStdString();
  const int Chosen = cbxFontSize->findText(cbxFontSize->currentText());
  // The flag says whether the text is the list's selected entry or was typed. With "Auto" still
  // current at index 0, typed 12 is found at index 8 and typed 30 gives -1; both yield false.
  FFontSize = QuickPrintFontSize(Size, Chosen >= 0 && Chosen == cbxFontSize->currentIndex());
  FY = 1;
  FCount = 0;
  FDocTitle = "QuickPrint";
  FInJob.clear();
  FFiles.clear();
  FFailed.clear();
  FStartFailure.clear();
  // A printer that writes a PDF file: each job of the command writes one
  // of its own, named after the chosen file.
  const QPrinter& Printer = CurrentPrinter();
  FChosenFile = Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName().toStdString() : "";
  FJobNumber = 0;
  FSteps.clear();
  FNext = 0;
  AddGridSteps("TF4", cbxPrintF4);
  AddGridSteps("TF1", cbxPrintF1);
  AddGridSteps("TF2", cbxPrintF2);
  // Closes the job that grouped grids leave open, so the steps after it start with none.
  FSteps.push_back({[this] { CloseJob(); }});
  AddF3Steps();
  AddMapSteps("BestLap", cbxPrintSF4, true);
  AddMapSteps("BestSplits", cbxPrintSF1, false);
  FSteps.push_back({[this] { CloseJob(); }});
  FRunning = true;
  RunSteps();
}

// FNext advances before the step runs, so the call made after a wait carries on with the following
// step. S refers into FSteps, so a step must not add to or clear the queue. The return directly
// after Wait matters too: a hook that calls back at once may already have reached Finish, which
// clears the queue.
void TfrmQuickPrint::RunSteps() {
  while (FNext < FSteps.size()) {
    const TStep& S = FSteps[FNext++];
    S.Run();
    if (S.PauseAfter >= 0) {
      FHooks.Wait(S.PauseAfter, [this] { RunSteps(); });
      return;
    }
  }
  Finish();
}

// Puts back the PDF name that the single jobs replaced; otherwise the next print would take the
// last numbered file as the chosen one.
void TfrmQuickPrint::Finish() {
  FRunning = false;
  FSteps.clear();
  // The printer writes the chosen file again for the next print.
  if (!FChosenFile.empty()) CurrentPrinter().setOutputFileName(QString::fromStdString(FChosenFile));
  if (FHooks.Prompts)
    FHooks.Prompts->ShowMessage(QuickPrintDoneText(FCount, FFiles, FFailed),
                                FFailed.empty() ? TMessageKind::Information : TMessageKind::Warning);
  hide();
}
