/*
 * Lets the user pick a timing CSV file, shows it, and puts it through two steps: processing the
 * lines, then applying the chosen import passes. Both steps go through Run, which keeps one worker
 * thread and marks the window busy until the worker's last message arrives. The worker doesn't
 * touch the widgets: results, captions and errors are queued to the main thread, and the pass
 * boxes reach it as atomic flags. Apply becomes available only after a file was processed
 * successfully, and the window refuses to close while busy.
 */
#include "windows/importer/CsvImporterDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <utility>

#include "engine/commands/CsvImport.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/QtText.h"

// Prompts and ReplayFolder are kept as references, so both must outlive the dialog. The disconnect
// callback may be empty; it is tested before use.
TfrmCSVImporter::TfrmCSVImporter(IUserPrompts& Prompts, std::string& ReplayFolder, std::function<void()> DisconnectFeed,
                                 QWidget* Parent)
    : QDialog(Parent), FPrompts(Prompts), FReplayFolder(ReplayFolder), FDisconnectFeed(std::move(DisconnectFeed)) {
  setWindowTitle("CSV Importer");
  resize(680, 375);
  auto* Grid = new QGridLayout(this);
  auto* FileLabel = new QLabel("Filename", this);
  edtFilename = new QLineEdit(this);
  edtFilename->setReadOnly(true);
  btnProcess = new QPushButton("Process File", this);
  mmoOutput = new QPlainTextEdit(this);
  mmoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
  mmoOutput->setReadOnly(true);
  labSessionCode = new QLabel("Session Code", this);
  Label1 = new QLabel("Calculate GapOnTrack", this);
  cbxCrossings = new QCheckBox("Crossings", this);
  cbxSections = new QCheckBox("Sections", this);
  cbxPitStops = new QCheckBox("Pit Stops", this);
  cbxPitStops->setChecked(true);
  cbxPitStops->setContentsMargins(16, 0, 0, 0);
  cbxLaps = new QCheckBox("Laps/PQRank", this);
  cbxLaps->setChecked(true);
  Label2 = new QLabel("Calculate", this);
  cbxRaceRank = new QCheckBox("Race Rank", this);
  btnApply = new QPushButton("Apply", this);
  btnApply->setEnabled(false);

  Grid->addWidget(FileLabel, 0, 0);
  Grid->addWidget(edtFilename, 0, 1);
  Grid->addWidget(btnProcess, 0, 2);
  // The output spans rows 1 to 10 beside the controls in column 2: eight of them in rows 1 to 8,
  // the stretch in row 9 and Apply in row 10. Adding a control means raising the span too.
  Grid->addWidget(mmoOutput, 1, 0, 10, 2);
  int Row = 1;
  for (QWidget* W : std::initializer_list<QWidget*>{labSessionCode, Label1, cbxCrossings, cbxSections, cbxPitStops,
                                                    cbxLaps, Label2, cbxRaceRank})
    Grid->addWidget(W, Row++, 2);
  Grid->setRowStretch(Row, 1);
  Grid->addWidget(btnApply, Row + 1, 2);
  Grid->setColumnStretch(1, 1);

  // The boxes are read by the worker between rows.
  auto Track = [](QCheckBox* Box, std::atomic<bool>& Flag) {
    // toggled fires only on a change, so the flag is first set from the box's present state.
    Flag = Box->isChecked();
    QObject::connect(Box, &QCheckBox::toggled, Box, [&Flag](bool On) { Flag = On; });
  };
  Track(cbxCrossings, FKeepCrossings);
  Track(cbxSections, FKeepSections);
  Track(cbxLaps, FKeepLaps);
  Track(cbxRaceRank, FKeepRaceRank);
  connect(btnProcess, &QPushButton::clicked, this, [this] { ProcessUnicode(); });
  connect(this, &QDialog::finished, this, [this] {
    // The exchange empties FPause before the call, so the pause is lifted once per opening,
    // however the dialog ends.
    if (auto Pause = std::exchange(FPause, nullptr)) Pause(false);
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyImport(); });
}

TfrmCSVImporter::~TfrmCSVImporter() {
  // Destroying a thread that is still joinable ends the program, so the worker is waited for, even
  // if it has long finished.
  if (FWorker.joinable()) FWorker.join();
}

void TfrmCSVImporter::Import(std::function<void(bool Pause)> Pause) {
  // A second call while the window is open would overwrite the callback that still has to lift the
  // pause.
  if (isVisible()) return;
  FPause = std::move(Pause);
  // Pausing comes before the window opens. open() returns at once, so lifting the pause is left to
  // the finished signal.
  if (FPause) FPause(true);
  setWindowModality(Qt::ApplicationModal);
  open();
}

void TfrmCSVImporter::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TfrmCSVImporter::closeEvent(QCloseEvent* Event) {
  // The worker uses this object, so closing has to wait until it is done.
  if (FBusy) return Event->ignore();
  QDialog::closeEvent(Event);
}

// Escape comes through here without a close event, so the busy test is needed in both places.
void TfrmCSVImporter::reject() {
  if (!FBusy) QDialog::reject();
}

void TfrmCSVImporter::FormShow() {
  if (FBusy) return;
  setWindowTitle("Import CSV files");
  mmoOutput->setPlainText(
      "CSV Import Module.\n"
      "A. Download CSV from the sanctioning body's timing web site for each session.\n"
      "B. Import CSV files into Korvane\n"
      "\n"
      "Make sure you clear the session before importing another session or else the data will overwrite the "
      "existing session.");
  btnProcess->setEnabled(true);
}

void TfrmCSVImporter::Caption(const std::string& Text) {
  // Called from the worker, so the title is changed through the main thread's queue; the guarded
  // pointer is empty if the window is gone by then.
  QPointer<TfrmCSVImporter> Self(this);
  QMetaObject::invokeMethod(
      this,
      [Self, Text] {
        if (Self) Self->setWindowTitle(Q(Text));
      },
      Qt::QueuedConnection);
}

void TfrmCSVImporter::Run(std::function<void()> Work) {
  // The earlier thread has finished its work but is still joinable, and assigning over a joinable
  // thread would end the program.
  if (FWorker.joinable()) FWorker.join();
  // FBusy is a plain bool, not an atomic: it is set here and cleared in a queued call, both on the
  // main thread. The worker must not touch it.
  FBusy = true;
  FWorker = std::thread([this, Work = std::move(Work)] {
    // An exception that left the thread's function would end the program, so it is turned into a
    // line in the output.
    try {
      Work();
    } catch (const std::exception& E) {
      const std::string Text = std::string("Import failed: ") + E.what();
      QMetaObject::invokeMethod(
          this, [this, Text] { mmoOutput->appendPlainText(Q(Text)); }, Qt::QueuedConnection);
    } catch (...) {
      QMetaObject::invokeMethod(
          this, [this] { mmoOutput->appendPlainText("Import failed."); }, Qt::QueuedConnection);
    }
    // Posted after everything Work has queued. Messages to one receiver keep their order, so
    // results are shown before the window stops being busy.
    QMetaObject::invokeMethod(
        this,
        [this] {
          FBusy = false;
          // Apply is not enabled here; that depends on the processing result. After an apply it
          // stays off until another file is processed.
          btnProcess->setEnabled(true);
        },
        Qt::QueuedConnection);
  });
}

void TfrmCSVImporter::ProcessUnicode() {
  if (FBusy) return;
  // The feed is disconnected before the file is chosen, so it stays disconnected when the user
  // cancels.
  if (FDisconnectFeed) FDisconnectFeed();
  TFileRequest Request;
  Request.Caption = "Load CSV file";
  Request.Folder = FReplayFolder;
  Request.Filter = "CSV File (*.csv);;All Files (*)";
  std::string Path;
  if (!FPrompts.OpenFileDialog(Request, Path)) return;
  btnProcess->setEnabled(false);
  btnApply->setEnabled(false);
  edtFilename->setText(Q(Path));
  // Keeps the folder with its final slash: "/data/a.csv" gives "/data/". Without a slash, npos + 1
  // is 0 and the folder becomes empty. The caller's own string is changed through the reference.
  FReplayFolder = Path.substr(0, Path.find_last_of('/') + 1);
  std::vector<std::string> Lines;
  std::string Error;
  if (!LoadCsvFile(Path, Lines, &Error)) {
    FPrompts.ShowMessage(Error, TMessageKind::Error);
    // Run is not reached on this path, so the button has to be enabled again by hand; the same
    // holds for the unknown header below.
    btnProcess->setEnabled(true);
    return;
  }
  QStringList Shown;
  for (const std::string& L : Lines) Shown << Q(L);
  mmoOutput->setPlainText(Shown.join('\n'));
  if (Lines.empty() || !IsTimingCsvHeader(Lines[0])) {
    FPrompts.ShowMessage("Could not identify Report Type");
    btnProcess->setEnabled(true);
    return;
  }
  // The questions are asked here; the lines then go in on the worker.
  const std::string Type = AskSessionType(FPrompts);
  // The lines are moved into the closure and the type is copied, so the worker has its own data
  // and needs nothing from the dialog while processing.
  Run([this, Lines = std::move(Lines), Type] {
    const TCsvProcessResult R = ProcessAnsweredLines(Lines, Type, [this](const std::string& C) { Caption(C); });
    QMetaObject::invokeMethod(
        this,
        [this, R] {
          QStringList Out;
          for (const std::string& L : R.Output) Out << Q(L);
          mmoOutput->setPlainText(Out.join('\n'));
          labSessionCode->setText(Q(R.SessionCode));
          // Setting the box also updates FKeepRaceRank through its toggled signal.
          cbxRaceRank->setChecked(R.RaceRank);
          btnApply->setEnabled(R.Processed);
        },
        Qt::QueuedConnection);
  });
}

void TfrmCSVImporter::ApplyImport() {
  if (FBusy) return;
  btnApply->setEnabled(false);
  btnProcess->setEnabled(false);
  mmoOutput->clear();
  // The boxes are read on the main thread and handed over as a copy. This decides which passes
  // start; the Keep callback below decides whether a running one goes on.
  TImportPasses P;
  P.Crossings = cbxCrossings->isChecked();
  P.Sections = cbxSections->isChecked();
  P.PitStops = cbxPitStops->isChecked();
  P.Laps = cbxLaps->isChecked();
  P.RaceRank = cbxRaceRank->isChecked();
  Run([this, P]() mutable {
    // Called on the worker with a pass name, so it reads the atomic flags and not the boxes. The
    // texts must match the names the import uses.
    P.Keep = [this](const std::string& Pass) {
      if (Pass == "Crossings") return FKeepCrossings.load();
      if (Pass == "Sections") return FKeepSections.load();
      if (Pass == "Laps/PQRank") return FKeepLaps.load();
      return FKeepRaceRank.load();
    };
    // The leading colons pick the free function; without them the name would mean this method.
    const std::vector<std::string> Log = ::ApplyImport(P, [this](const std::string& C) { Caption(C); });
    QMetaObject::invokeMethod(
        this,
        [this, Log] {
          for (const std::string& L : Log) mmoOutput->appendPlainText(Q(L));
        },
        Qt::QueuedConnection);
  });
}
