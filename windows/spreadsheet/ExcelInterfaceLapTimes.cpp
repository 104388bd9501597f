// The lap-time list of the spreadsheet link window: the "Lap Times " page's
// header, its rows' controls made at run time, the page's popup commands,
// the passes over the rows and their sections in the settings file. The
// rules are windows/spreadsheet/core/LapTimeLists; the one write of the
// live model (a lap without its number) and the copy are made under the
// model's lock, the spreadsheet is called after it is released.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <mutex>

#include "common/TimeText.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/spreadsheet/ExcelInterfaceWindow.h"
#include "windows/spreadsheet/core/LiveExport.h"

namespace {

QString LapQ(const std::string& S) { return QString::fromStdString(S); }

// The page's header labels, left to right: the check box, the sheet box,
// the cell edits and the section edits stand under them.
struct TLapHeader {
  // The label's object name, by which ShowLapRows finds the label again to take a column's left
  // edge from it.
  const char* Name;
  const char* Caption;
};
// The order is fixed: 0 is the check box, 1 the sheet box, 2 to 11 the ten cell edits in the order
// of kLapCellFields, 12 to 14 the sections. A label put in or moved shifts the edits below unless
// the two constants and kLapCellFields follow.
const TLapHeader kLapHeaders[] = {
    {"labCarNr", "Car #"},     {"labSheet", "Sheet"},     {"labCarNrCell", "Car"},
    {"labLap", "Lap"},         {"labLapTime", "Laptime"}, {"labFlag", "Flag"},
    {"labSF", "SF"},           {"labDriver", "Driver"},   {"labElapsedTime", "Elapsed"},
    {"labRank", "P"},          {"labDiff", "Diff"},       {"labGap", "Gap"},
    {"labS01", "S01"},         {"labS02", "S02"},         {"labS03", "S03"}};
// Cell edit K stands under header 2 + K, so the last of the ten, K = 9, stands under header 11,
// "Gap".
constexpr int kLapFirstCellHeader = 2;
// Only this section header is looked up for its position; the section edits to the right of it are
// placed by column width.
constexpr int kLapFirstSectionHeader = 12;

// The row's cell texts under the headers "Car" to "Gap".
std::string TLapTimeSettings::* const kLapCellFields[] = {
    &TLapTimeSettings::CarNrCell,   &TLapTimeSettings::LapCell,         &TLapTimeSettings::LapTimeCell,
    &TLapTimeSettings::FlagCell,    &TLapTimeSettings::CrossingCell,    &TLapTimeSettings::DriverCell,
    &TLapTimeSettings::ElapsedTimeCell, &TLapTimeSettings::RankCell,    &TLapTimeSettings::DiffCell,
    &TLapTimeSettings::GapCell};

}  // namespace

// Makes the header, the popup and its connections, but no rows: ShowLapRows makes those later and
// reads their left edges from the labels placed here.
void TfrmExcelInterface::BuildLapTimesPage() {
  auto* Outer = new QVBoxLayout(tabLapTimes);
  Outer->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(tabLapTimes);
  // The body keeps the size given by resize, which ShowLapRows adjusts to the rows; a resizable
  // widget would be sized by the scroll area instead.
  Scroll->setWidgetResizable(false);
  FLapBody = new QWidget;
  Scroll->setWidget(FLapBody);
  Outer->addWidget(Scroll);
  // ShowLapRows computes the edits' width with the same expression; the two must stay equal or the
  // edits no longer fit their headers.
  const int Width = fontMetrics().horizontalAdvance("XXXXXX") + 8;
  int Left = 8;
  for (size_t I = 0; I < std::size(kLapHeaders); ++I) {
    auto* L = new QLabel(kLapHeaders[I].Caption, FLapBody);
    L->setObjectName(kLapHeaders[I].Name);
    // 80 and 110 are also the widths ShowLapRows gives the check box and the sheet box. With the
    // gap of 4 the first columns start at 8, 92 and 206.
    const int W = I == 0 ? 80 : I == 1 ? 110 : Width;
    L->setGeometry(Left, 8, W, L->sizeHint().height());
    Left += W + 4;
  }
  FLapBody->resize(Left + 8, 40);

  ppmLapTimes = new QMenu(tabLapTimes);
  ppmLapTimes->setObjectName("ppmLapTimes");
  auto Item = [this](const char* Caption, auto Handler) {
    QAction* A = ppmLapTimes->addAction(Caption);
    connect(A, &QAction::triggered, this, Handler);
    return A;
  };
  Item("Add Car", [this] { mnuAddCarClick(); })->setObjectName("mnuAddCar");
  Item("Add Class", [this] { mnuAddClassClick(); })->setObjectName("mnuAddClass");
  Item("Add All Cars", [this] { AddAllCarsToLapTimeSettings(); })->setObjectName("mnuAddAllCars");
  ppmLapTimes->addSeparator();
  Item("Edit Car Number", [this] { mnuEditCarNumberClick(); })->setObjectName("mnuEditCarNumber");
  Item("Delete Car", [this] { mnuDeleteCarClick(); })->setObjectName("mnuDeleteCar");
  Item("Clear List", [this] { mnuClearCarListClick(); })->setObjectName("mnuClearCarList");
  ppmLapTimes->addSeparator();
  Item("Load Settings", [this] { mnuLoadSettingsClick(); })->setObjectName("mnuLoadSettings");
  Item("Save Settings", [this] { SaveSettings(true); })->setObjectName("mnuSaveSettings");
  ppmLapTimes->addSeparator();
  Item("Apply Sheet to all", [this] { mnuApplySheettoallClick(); })->setObjectName("mnuLapApplySheettoall");
  Item("Auto Populate Cells", [this] { AutoPopulateCells(); })->setObjectName("mnuAutoPopulateCells");
  Item("Refresh", [this] { RefreshLapTimes(); })->setObjectName("mnuRefresh");
  // The entries for a single row are shown or hidden at each opening, because ActiveObject may
  // have changed since the last one.
  connect(ppmLapTimes, &QMenu::aboutToShow, this, [this] { ppmLapTimesPopup(); });
  for (QWidget* W : {tabLapTimes, static_cast<QWidget*>(FLapBody)}) {
    W->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(W, &QWidget::customContextMenuRequested, this,
            [this, W](const QPoint& P) { ppmLapTimes->popup(W->mapToGlobal(P)); });
  }
  // Leaving the page forgets the row last right-clicked, so a later popup cannot act on it.
  connect(pgMain, &QTabWidget::currentChanged, this, [this](int) {
    if (pgMain->currentWidget() != tabLapTimes) tabLapTimesExit();
  });
}

// The rows are read first so that the caller gets what is typed in the controls now, not what was
// last shown.
const TLapTimeList& TfrmExcelInterface::LapTimeSettings() {
  ReadLapRows();
  return LapTimeExportSettings;
}

void TfrmExcelInterface::ReadLapRows() {
  for (size_t I = 0; I < FLapRows.size() && I < LapTimeExportSettings.size(); ++I) {
    const TLapTimeRowControls& C = FLapRows[I];
    TLapTimeSettings& R = LapTimeExportSettings[I];
    R.Enabled = C.Enabled->isChecked();
    // The check box's caption is the row's car number; no other control holds it.
    R.CarNumber = C.Enabled->text().toStdString();
    R.Sheet = C.Sheet->currentText().toStdString();
    // A box without a selection takes the entry its text names.
    const int Entry = C.Sheet->findText(C.Sheet->currentText(), Qt::MatchExactly);
    if (Entry >= 0 && C.Sheet->currentIndex() != Entry) {
      // The selection is only brought in line with the text already shown, so slots on the box
      // must not take it for a user's choice.
      const QSignalBlocker Block(C.Sheet);
      C.Sheet->setCurrentIndex(Entry);
    }
    // Stays -1 when the text names no entry of the box; the typed name is still kept in Sheet.
    R.SheetEntry = Entry;
    for (size_t K = 0; K < C.Cells.size(); ++K) R.*kLapCellFields[K] = C.Cells[K]->text().toStdString();
    for (size_t K = 0; K < C.Sections.size(); ++K) R.SectionTimes[K] = C.Sections[K]->text().toStdString();
  }
}

// Makes the controls match the list: surplus rows go from the end, lacking ones are added at the
// end, then every row's texts are written anew. Controls belong to a position, not to a car, so
// deleting a middle entry moves the later cars up one row of controls.
void TfrmExcelInterface::ShowLapRows() {
  while (FLapRows.size() > LapTimeExportSettings.size()) {
    TLapTimeRowControls& C = FLapRows.back();
    // The check box is about to be destroyed, and ActiveObject would be left pointing at it.
    if (ActiveObject == C.Enabled) ActiveObject = nullptr;
    delete C.Enabled;
    delete C.Sheet;
    for (QLineEdit* E : C.Cells) delete E;
    for (QLineEdit* E : C.Sections) delete E;
    FLapRows.pop_back();
  }
  auto HeaderLeft = [this](size_t I) { return FLapBody->findChild<QLabel*>(kLapHeaders[I].Name)->x(); };
  const QLabel* First = FLapBody->findChild<QLabel*>(kLapHeaders[0].Name);
  const int Width = fontMetrics().horizontalAdvance("XXXXXX") + 8;
  QStringList Sheets;
  // New rows offer the same sheets as the page's master box; without that box their lists start
  // empty.
  if (QComboBox* Master = Box("cbxLapSheet"))
    for (int I = 0; I < Master->count(); ++I) Sheets << Master->itemText(I);
  while (FLapRows.size() < LapTimeExportSettings.size()) {
    TLapTimeRowControls C;
    // QRect's bottom is top + height - 1: a header at 8 with height 16 ends at 23, so the first
    // row starts at 28. With rows 24 high the second starts at 52, directly below the first.
    const int Top = FLapRows.empty() ? First->geometry().bottom() + 5
                                     : FLapRows.back().Enabled->y() + FLapRows.back().Enabled->height();
    C.Enabled = new QCheckBox(FLapBody);
    C.Enabled->setGeometry(HeaderLeft(0), Top, 80, C.Enabled->sizeHint().height() + 4);
    C.Enabled->setContextMenuPolicy(Qt::CustomContextMenu);
    QCheckBox* Box = C.Enabled;
    // Captures the check box pointer rather than C, which is a local copy gone after the loop. The
    // row is made active before the popup opens, as ppmLapTimesPopup decides by it which entries
    // to show.
    connect(Box, &QWidget::customContextMenuRequested, this, [this, Box](const QPoint& P) {
      setActiveObject(Box);
      ppmLapTimes->popup(Box->mapToGlobal(P));
    });
    auto* Sheet = new TSheetBox(FLapBody);
    Sheet->setEditable(true);
    Sheet->addItems(Sheets);
    Sheet->setGeometry(HeaderLeft(1), Top, 110, C.Enabled->height());
    C.Sheet = Sheet;
    for (size_t K = 0; K < C.Cells.size(); ++K) {
      C.Cells[K] = new QLineEdit(FLapBody);
      C.Cells[K]->setGeometry(HeaderLeft(kLapFirstCellHeader + K), Top, Width, C.Enabled->height());
    }
    for (size_t K = 0; K < C.Sections.size(); ++K) {
      C.Sections[K] = new QLineEdit(FLapBody);
      // Steps by the same width plus 4 as the headers, so section K = 2 stands two column steps
      // right of "S01".
      C.Sections[K]->setGeometry(HeaderLeft(kLapFirstSectionHeader) + static_cast<int>(K) * (Width + 4), Top, Width,
                                 C.Enabled->height());
    }
    // Qt leaves a child hidden when it is added to a parent that is already visible, so new
    // controls need an explicit show.
    for (QWidget* W : std::initializer_list<QWidget*>{C.Enabled, C.Sheet}) W->show();
    for (QLineEdit* E : C.Cells) E->show();
    for (QLineEdit* E : C.Sections) E->show();
    FLapRows.push_back(C);
  }
  for (size_t I = 0; I < FLapRows.size(); ++I) {
    const TLapTimeRowControls& C = FLapRows[I];
    const TLapTimeSettings& R = LapTimeExportSettings[I];
    {
      // Setting the state from the list is no click by the user, so the toggle signal is held
      // back.
      const QSignalBlocker Block(C.Enabled);
      C.Enabled->setChecked(R.Enabled);
    }
    C.Enabled->setText(LapQ(R.CarNumber));
    {
      const QSignalBlocker Block(C.Sheet);
      // A sheet name not in the box gives index -1, which clears the edit text. The text therefore
      // has to be set after the index, and the unknown name stays visible.
      C.Sheet->setCurrentIndex(C.Sheet->findText(LapQ(R.Sheet), Qt::MatchExactly));
      C.Sheet->setEditText(LapQ(R.Sheet));
    }
    for (size_t K = 0; K < C.Cells.size(); ++K) C.Cells[K]->setText(LapQ(R.*kLapCellFields[K]));
    for (size_t K = 0; K < C.Sections.size(); ++K) C.Sections[K]->setText(LapQ(R.SectionTimes[K]));
  }
  const int Bottom = FLapRows.empty() ? First->geometry().bottom()
                                      : FLapRows.back().Enabled->y() + FLapRows.back().Enabled->height();
  // Only the height follows the rows; the width stays as BuildLapTimesPage set it from the
  // headers.
  FLapBody->resize(FLapBody->width(), Bottom + 8);
}

bool TfrmExcelInterface::AddCarToList(const std::string& CarNumber) {
  ReadLapRows();
  // The leading :: picks the free function that holds the list's rule; without it the method would
  // call itself. When it refuses the number, the controls are left as they are.
  if (!::AddCarToList(LapTimeExportSettings, CarNumber)) return false;
  ShowLapRows();
  return true;
}

void TfrmExcelInterface::mnuAddCarClick() {
  if (!FLinks.Prompts) return;
  std::string Number;
  if (!FLinks.Prompts->InputQuery("Add Car to Lap Times Export List", "Enter Car Number to add to Lap Times Export List",
                                  Number))
    return;
  AddCarToList(Number);
}

// Offers the team car's class as the default answer. The model is read under two separate guards
// so that none is held while the prompt waits for the user.
void TfrmExcelInterface::mnuAddClassClick() {
  if (!FLinks.Prompts) return;
  std::string Class;
  {
    TModelReadGuard Guard;
    Class = Guard.View().TeamCar().ClassName;
  }
  if (!FLinks.Prompts->InputQuery("Add Cars in Class to Lap Times Export List",
                                  "Enter Class Name to add to Lap Times Export List", Class))
    return;
  std::vector<std::string> Cars;
  {
    TModelReadGuard Guard;
    Cars = CarsOfClass(Guard.View(), Class, false);
  }
  ReadLapRows();
  // A number the list refuses is passed over and the others still go in; the controls are rebuilt
  // once, after the loop.
  for (const auto& N : Cars) ::AddCarToList(LapTimeExportSettings, N);
  ShowLapRows();
}

void TfrmExcelInterface::AddAllCarsToLapTimeSettings() {
  std::vector<std::string> Cars;
  {
    TModelReadGuard Guard;
    Cars = CarsOfClass(Guard.View(), {}, true);
  }
  ReadLapRows();
  for (const auto& N : Cars) ::AddCarToList(LapTimeExportSettings, N);
  ShowLapRows();
}

// The new number goes into the active check box's caption first and reaches the list through
// ReadLapRows. Cancelling, an empty number or one that another row carries leaves the row
// unchanged.
void TfrmExcelInterface::mnuEditCarNumberClick() {
  if (!FLinks.Prompts || !ActiveObject) return;
  ReadLapRows();
  std::string Number = ActiveObject->text().toStdString();
  if (!FLinks.Prompts->InputQuery("Edit Car Number", "Enter New Car Number", Number) || Number.empty()) return;
  // A number another row follows already would list the car twice.
  for (const auto& C : FLapRows)
    if (C.Enabled != ActiveObject && C.Enabled->text().toStdString() == Number) return;
  ActiveObject->setText(LapQ(Number));
  ReadLapRows();
}

void TfrmExcelInterface::mnuDeleteCarClick() {
  if (!ActiveObject) return;
  ReadLapRows();
  for (size_t I = 0; I < FLapRows.size(); ++I)
    if (FLapRows[I].Enabled == ActiveObject) {
      // Cleared before the rows are shown again, because this check box may live on with another
      // car. With rows 5, 12 and 44, deleting 12 puts 44 into the second row's controls and
      // destroys the third row's.
      ActiveObject = nullptr;
      DeleteLapTimeRow(LapTimeExportSettings, I);
      ShowLapRows();
      return;
    }
}

// Needs no ReadLapRows, as the typed texts go with the rows; ShowLapRows then destroys the
// controls and resets ActiveObject if it was one of them.
void TfrmExcelInterface::mnuClearCarListClick() {
  LapTimeExportSettings.clear();
  ShowLapRows();
}

void TfrmExcelInterface::mnuApplySheettoallClick() {
  ReadLapRows();
  ApplySheetToAll(LapTimeExportSettings);
  ShowLapRows();
}

void TfrmExcelInterface::RefreshLapTimes() { LapTimesPass(TLapListPass::Refresh); }

void TfrmExcelInterface::ppmLapTimesPopup() {
  const bool OnRow = bool(ActiveObject);
  MenuItem("mnuDeleteCar")->setVisible(OnRow);
  MenuItem("mnuEditCarNumber")->setVisible(OnRow);
}

void TfrmExcelInterface::setActiveObject(QCheckBox* Box) { ActiveObject = Box; }

void TfrmExcelInterface::tabLapTimesExit() { ActiveObject = nullptr; }

// Gathers on the window's side what the pass needs, so that WorkLapRun touches neither controls
// nor the live model. The result is never null; Any is false when no row is enabled or there is
// neither a workbook nor a way to reload one.
std::shared_ptr<TfrmExcelInterface::TLapRun> TfrmExcelInterface::PrepareLapRun(TLapListPass Pass) {
  auto Run = std::make_shared<TLapRun>();
  ReadLapRows();
  for (const auto& R : LapTimeExportSettings) Run->Any = Run->Any || R.Enabled;
  if (!Run->Any) return Run;
  Run->Book = LiveWorkbook;
  if (FLapReload) {
    // A workbook opened again may lack laps written before: this pass
    // writes every row from lap 1.
    FLapReload = false;
    // Only prepares the reload; WorkLapRun carries it out, and what it loaded comes back through
    // Reloaded.
    Run->Reload = LiveReload(Run->Reloaded);
    for (auto& R : LapTimeExportSettings) R.LastLapUpdated = 0;
  }
  if (!Run->Book && !Run->Reload) {
    Run->Any = false;
    return Run;
  }
  {
    // The one write of the live model: laps the feed left without their
    // number get it; the copy is taken in the same hold.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Run->Copy = TakeLapListCopy(LiveCompetitors, ModelViewUnderLock(), LapTimeExportSettings, Pass);
  }
  // Copied after the reset of LastLapUpdated above, so a reload pass starts from 0. The pass works
  // on this copy while the user may go on editing the list.
  Run->Rows = LapTimeExportSettings;
  Run->Format.LapTimeMinutes = Check("ckLapTimeMinutes")->isChecked();
  Run->Format.DecimalSeparator = LocaleDecimalSeparator();
  return Run;
}

// Uses nothing but Run, so it can work away from the window. A reload replaces the workbook; if it
// yields none, Result keeps its initial state.
void TfrmExcelInterface::WorkLapRun(TLapRun& Run) {
  if (!Run.Any) return;
  if (Run.Reload) Run.Book = Run.Reload();
  if (!Run.Book) return;
  Run.Result = RunLapListPass(Run.Rows, Run.Copy, Run.Book.get(), Run.Format);
}

// Brings the results of the pass back into the window, whose list may have changed meanwhile.
void TfrmExcelInterface::EndLapRun(TLapRun& Run) {
  if (!Run.Any) return;
  // What the pass wrote, into the rows that are still the same cars.
  for (size_t I = 0; I < Run.Rows.size() && I < LapTimeExportSettings.size(); ++I) {
    TLapTimeSettings& R = LapTimeExportSettings[I];
    const TLapTimeSettings& W = Run.Rows[I];
    // Rows are matched by position and number. If 12 was deleted from 5, 12, 44 during the pass,
    // position 1 now holds 44 against 12 and is skipped, so 44 keeps its earlier LastLapUpdated.
    if (R.CarNumber != W.CarNumber) continue;
    R.LastLapUpdated = W.LastLapUpdated;
    R.LapTimeCol = W.LapTimeCol;
    R.Lap0Row = W.Lap0Row;
    R.FlagCol = W.FlagCol;
  }
  // Reloaded is read even when no reload was asked for, so it must point to an object in every run
  // that has Any set.
  if (Run.Reloaded->Workbook) ApplyLoad(true, *Run.Reloaded);
  // A workbook lost during the pass makes the next PrepareLapRun ask for a reload and start the
  // rows from lap 1.
  FLapReload = Run.Result.Lost;
  if (!Run.Result.Refusal.empty()) setWindowTitle(LapQ(Run.Result.Refusal));
}

// Runs one pass in three steps: PrepareLapRun here, WorkLapRun through OnLink, then EndLapRun with
// the results. When OnLink turns the work down, the window title tells the user.
void TfrmExcelInterface::LapTimesPass(TLapListPass Pass) {
  auto Run = PrepareLapRun(Pass);
  if (!Run->Any) return;
  std::string Why;
  ISpreadsheet* Sheet = FAvailable ? Application(Why) : nullptr;
  // Both functions hold the shared pointer, so the run outlives this method. The first does not
  // capture the window, only the second does.
  if (!OnLink(
          [Run, Sheet] {
            WorkLapRun(*Run);
            // A pass that wrote nothing leaves the workbook unstored.
            if (Run->Result.Written > 0 && Sheet) {
              try {
                Sheet->StoreUnattended();
              } catch (const TSheetError&) {
                // The next pass that writes stores again.
              }
            }
          },
          [this, Run] { EndLapRun(*Run); }))
    setWindowTitle(LapQ(BusyText()));
}

// Reads the controls first so that edits not yet taken into the list are saved too.
void TfrmExcelInterface::SaveLapTimeSettings(IniFile& Ini) {
  ReadLapRows();
  WriteLapTimeList(Ini, LapTimeExportSettings);
}

void TfrmExcelInterface::LoadLapTimeSettings(IniFile& Ini) {
  // Drops the old rows with their controls first, so the loaded list gets fresh ones and
  // ActiveObject cannot stay on a row of the old list.
  mnuClearCarListClick();
  LapTimeExportSettings = ReadLapTimeList(Ini);
  ShowLapRows();
}
