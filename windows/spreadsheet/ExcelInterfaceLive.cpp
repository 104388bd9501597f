// The live team-car export of the spreadsheet link window: the page's
// summary controls, the live timer's tick, the update buttons and the
// "Enabled" switch. The model is copied under the read guard and the
// spreadsheet is called after the guard is gone.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>

#include "common/TimeText.h"
#include "model/ModelView.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"
#include "windows/spreadsheet/core/SpreadsheetLink.h"

namespace {

QString LiveQ(const std::string& S) { return QString::fromStdString(S); }

// The summary cells: check box, caption, cell edit, sheet box.
struct TLiveSummaryControls {
  const char* Check;
  const char* Caption;
  const char* Cell;
  const char* Sheet;
};
const TLiveSummaryControls kLiveSummaryControls[] = {
    {"ckTeamAverage", "Team Average", "edtTeamAverage", "cbxTeamAverage"},
    {"ckTeamLaps", "Team Laps", "edtTeamLaps", "cbxTeamLaps"},
    {"ckP1Average", "P1 Average", "edtP1Average", "cbxP1Average"},
    {"ckP1Laps", "P1 Laps", "edtP1Laps", "cbxP1Laps"},
};

}  // namespace

void TfrmExcelInterface::BuildLivePage(QWidget* Page) {
  auto* Grid = qobject_cast<QGridLayout*>(Page->layout());
  const int Top = Grid ? Grid->rowCount() : 0;
  if (Grid) {
    Grid->addWidget(new QLabel("CELL", Page), Top, 5);
    Grid->addWidget(new QLabel("Worksheet", Page), Top, 6);
    Grid->addWidget(new QLabel("Laps between updates", Page), Top, 7);
  }
  int Row = Top + 1;
  for (const auto& S : kLiveSummaryControls) {
    auto* C = new QCheckBox(S.Caption, Page);
    C->setObjectName(S.Check);
    auto* E = new QLineEdit("A1", Page);
    E->setObjectName(S.Cell);
    if (Grid) {
      Grid->addWidget(C, Row, 4);
      Grid->addWidget(E, Row, 5);
      if (QComboBox* B = Box(S.Sheet)) {
        // Room for a sheet's name ("Summary") beside the arrow.
        B->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        B->setMinimumContentsLength(12);
        Grid->addWidget(B, Row, 6);
      }
    }
    ++Row;
  }
  // The two intervals under "Laps between updates": the team car's on the
  // team rows, the leader's on the P1 rows.
  if (Grid)
    for (const auto& [Name, At] : {std::pair<const char*, int>{"edtUpdateInterval", Top + 1},
                                   std::pair<const char*, int>{"edtP1UpdateInterval", Top + 3}})
      if (QLineEdit* E = Edit(Name)) {
        Grid->removeWidget(E);
        Grid->addWidget(E, At, 7);
      }
  for (const char* N : {"edtUpdateInterval", "edtP1UpdateInterval"})
    if (QLineEdit* E = Edit(N)) E->setToolTip("Number of laps between updates");
  LiveClock = [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
  connect(&liveupdatetimer, &QTimer::timeout, this, [this] { LiveUpdateCheck(); });
  connect(Check("ckLiveUpdate"), &QCheckBox::clicked, this, [this] { ToggleLiveUpdate(); });
  connect(Button("btnUpdateAllLaps"), &QPushButton::clicked, this, [this] { UpdateAllLaps(true); });
  connect(Button("btnUpdateNew"), &QPushButton::clicked, this, [this] { UpdateAllLaps(false); });
  connect(pgMain, &QTabWidget::currentChanged, this, [this](int) {
    if (pgMain->currentWidget() == tabLiveExport) tabLiveExportShow();
  });
}

int32_t TfrmExcelInterface::SheetEntryOf(const char* BoxName) {
  QComboBox* B = Box(BoxName);
  if (!B) return -1;
  const int I = B->findText(B->currentText(), Qt::MatchExactly);
  if (I < 0) return -1;
  if (B->currentIndex() != I) B->setCurrentIndex(I);
  return I;
}

TLiveOptions TfrmExcelInterface::LiveOptions() {
  TLiveOptions O = DefaultLiveOptions();
  const auto& Controls = LiveFieldControls();
  for (size_t I = 0; I < Controls.size() && I < static_cast<size_t>(kLiveFieldCount); ++I) {
    auto& F = O.Fields[I];
    F.On = Check(Controls[I].Check)->isChecked();
    F.SheetEntry = SheetEntryOf(Controls[I].Sheet);
    F.Sheet = Box(Controls[I].Sheet)->currentText().toStdString();
    F.Cell = Edit(Controls[I].Cell)->text().toStdString();
  }
  O.Title = Check("ckTitle")->isChecked();
  O.ColorCells = Check("ckColorCells")->isChecked();
  O.ByClass = Check("ckClass")->isChecked();
  O.Initials = Check("ckDriverInitials")->isChecked();
  O.LapTimeMinutes = Check("ckLapTimeMinutes")->isChecked();
  O.ElapsedTimeMinutes = Check("ckElapsedTimeMinutes")->isChecked();
  O.DecimalSeparator = LocaleDecimalSeparator();
  return O;
}

TLiveSummary TfrmExcelInterface::LiveSummary() {
  TLiveSummary S;
  TLiveSummaryCell* Cells[] = {&S.TeamAverage, &S.TeamLaps, &S.P1Average, &S.P1Laps};
  for (size_t I = 0; I < 4; ++I) {
    const auto& C = kLiveSummaryControls[I];
    Cells[I]->On = Check(C.Check)->isChecked();
    Cells[I]->SheetEntry = SheetEntryOf(C.Sheet);
    Cells[I]->Sheet = Box(C.Sheet)->currentText().toStdString();
    Cells[I]->Cell = Edit(C.Cell)->text().toStdString();
  }
  S.UpdateInterval = Edit("edtUpdateInterval")->text().toStdString();
  S.P1UpdateInterval = Edit("edtP1UpdateInterval")->text().toStdString();
  S.LiveUpdate = Check("ckLiveUpdate")->isChecked();
  return S;
}

TLiveView TfrmExcelInterface::LiveViewOf() {
  TLiveView V;
  V.Caption = LaterText([](TfrmExcelInterface& W, const std::string& C) { W.setWindowTitle(LiveQ(C)); });
  V.LiveCaption =
      LaterText([](TfrmExcelInterface& W, const std::string& C) { W.Check("ckLiveUpdate")->setText(LiveQ(C)); });
  const auto Paint = LaterText([](TfrmExcelInterface& W, const std::string& Red) {
    QPalette P = W.palette();
    P.setColor(QPalette::Window, Red == "red" ? QColor(Qt::red) : QPalette().color(QPalette::Window));
    W.setPalette(P);
    W.setAutoFillBackground(Red == "red");
  });
  V.Red = [Paint](bool Red) { Paint(Red ? "red" : ""); };
  V.Clock = LiveClock;
  return V;
}

// The team part of a tick or of the update buttons: everything it reads of
// the model and the page, taken here, and what its work leaves.
struct TfrmExcelInterface::TTeamRun {
  TLiveTeam Team;
  TLiveCopy Copy;
  TLiveState State;
  TLiveTarget Target;
  TLiveOptions Options;
  TLiveSummary Summary;
  TLiveView View;
  std::shared_ptr<TLoadResult> Reloaded = std::make_shared<TLoadResult>();
  bool Done = true;  // no summary cell refused / calculation switched
};

std::shared_ptr<TfrmExcelInterface::TTeamRun> TfrmExcelInterface::PrepareTeamRun(bool Buttons, bool All) {
  auto Run = std::make_shared<TTeamRun>();
  {
    TModelReadGuard Guard;
    Run->Team = CopyLiveTeam(Guard.View());
    // The buttons take every lap: "Update New" goes on from the last lap
    // the workbook holds, which a workbook opened again may set back.
    (void)All;
    const int32_t From = Buttons ? 1 : LastLapUpdated + 1;
    const int32_t To = Buttons ? Run->Team.LapEntries - 1 : Run->Team.Laps;
    Run->Copy = CopyLiveModel(Guard.View(), From, To);
  }
  Run->State.LastLapUpdated = LastLapUpdated;
  Run->State.LastLapP1Updated = LastLapP1Updated;
  Run->State.UpdateNewLaps = updateNewLaps;
  Run->Target.Workbook = LiveWorkbook;
  Run->Target.Reload = LiveReload(Run->Reloaded);
  Run->Options = LiveOptions();
  Run->Summary = LiveSummary();
  Run->View = LiveViewOf();
  return Run;
}

void TfrmExcelInterface::LiveUpdateCheck() {
  // One tick's work at a time: while the last one runs on the link's
  // thread this tick waits for the next.
  if (FLinkRunning) return;
  std::shared_ptr<TTeamRun> Team;
  if (updateNewLaps && Check("ckLiveUpdate")->isChecked()) {
    Team = PrepareTeamRun(false, false);
    updateNewLaps = false;
  }
  std::shared_ptr<TLapRun> Laps = PrepareLapRun(TLapListPass::Tick);
  if (!Team && !Laps->Any) return;
  std::string Why;
  ISpreadsheet* Sheet = FAvailable ? Application(Why) : nullptr;
  const bool Started = OnLink(
      [Team, Laps, Sheet] {
        bool Wrote = false;
        if (Team) {
          Team->Done = LiveTick(Team->Target, Team->State, Team->Team, Team->Copy, Team->Options, Team->Summary,
                                Team->View);
          Wrote = Team->State.Wrote;
          // The rest of the tick waits for the next one after a refused
          // summary cell.
          if (!Team->Done) Laps->Any = false;
        }
        WorkLapRun(*Laps);
        Wrote = Wrote || Laps->Result.Written > 0;
        if (Wrote && Sheet) {
          try {
            Sheet->StoreUnattended();
          } catch (const TSheetError& E) {
            if (Team) Team->View.Caption(std::string(kLinkNotStored) + " " + E.what());
          }
        }
      },
      [this, Team, Laps] {
        if (Team) {
          LastLapUpdated = Team->State.LastLapUpdated;
          if (Team->Reloaded->Workbook) ApplyLoad(true, *Team->Reloaded);
          if (Team->Target.Workbook) LiveWorkbook = Team->Target.Workbook;
          // Laps the reloaded workbook lacks: the next tick writes them.
          if (Team->State.Rewound) updateNewLaps = true;
        }
        EndLapRun(*Laps);
      });
  if (!Started && Team) updateNewLaps = true;
}

void TfrmExcelInterface::UpdateAllLaps(bool All) {
  auto Team = PrepareTeamRun(true, All);
  auto Laps = PrepareLapRun(All ? TLapListPass::UpdateAll : TLapListPass::UpdateNew);
  const double Start = LiveClock ? LiveClock() : 0;
  std::string Why;
  ISpreadsheet* Sheet = FAvailable ? Application(Why) : nullptr;
  auto Went = std::make_shared<bool>(true);
  auto NotStored = std::make_shared<std::string>();
  const bool Started = OnLink(
      [Team, Laps, Sheet, All, Went, NotStored] {
        *Went = LiveUpdateAllLaps(Team->Target, Team->State, Team->Team, Team->Copy, Team->Options, All, Team->View);
        // Calculation could not be switched: the lists wait too.
        if (!*Went) return;
        WorkLapRun(*Laps);
        if ((Team->State.Wrote || Laps->Result.Written > 0) && Sheet) {
          try {
            Sheet->StoreUnattended();
          } catch (const TSheetError& E) {
            *NotStored = std::string(kLinkNotStored) + " " + E.what();
          }
        }
      },
      [this, Team, Laps, Went, Start, NotStored] {
        LastLapUpdated = Team->State.LastLapUpdated;
        if (Team->Reloaded->Workbook) ApplyLoad(true, *Team->Reloaded);
        if (Team->Target.Workbook) LiveWorkbook = Team->Target.Workbook;
        if (!*Went) return;
        const bool AnyRow = !LapTimeExportSettings.empty();
        EndLapRun(*Laps);
        // A store that failed is the last word: nothing was kept.
        if (!NotStored->empty()) {
          setWindowTitle(LiveQ(*NotStored));
          return;
        }
        if (!Laps->Result.Refusal.empty() || !Team->State.Failure.empty()) return;
        if (AnyRow || Team->Team.Number.empty())
          setWindowTitle(LiveQ(LiveStatusCaption((LiveClock ? LiveClock() : 0) - Start, Team->Team.TimeOfDay)));
      });
  if (!Started) setWindowTitle(LiveQ(BusyText()));
}

void TfrmExcelInterface::ToggleLiveUpdate() {
  if (!isVisible()) return;
  liveupdatetimer.stop();
  liveupdatetimer.setInterval(1000);
  if (Check("ckLiveUpdate")->isChecked()) {
    LoadWorkbook(true);
    updateNewLaps = true;
    liveupdatetimer.start();
    return;
  }
  // Off: the lap-time list keeps the timer while a row is enabled.
  const TLapTimeList& Rows = LapTimeSettings();
  if (Rows.empty()) return;
  LoadWorkbook(true);
  for (const auto& R : Rows)
    if (R.Enabled) {
      liveupdatetimer.start();
      return;
    }
}

void TfrmExcelInterface::tabLiveExportShow() {
  TLiveTeam Team;
  {
    TModelReadGuard Guard;
    Team = CopyLiveTeam(Guard.View());
  }
  Check("ckLiveUpdate")->setText(LiveQ(LiveEnabledCaption(Team)));
}
