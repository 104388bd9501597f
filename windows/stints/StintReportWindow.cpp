/*
 * Shows the stints of the chosen cars in a grid over a result table, and lets the user edit,
 * insert and delete stints in the live data. A refresh copies the rows from LiveCompetitors under
 * FeedBufferLock, fills the table through Core once the lock is released, and the grid then draws
 * its cells through Paint. The editing commands read the selected row, find the stint under the
 * lock, ask their questions without it, then lock again and look the stint up afresh before
 * changing it. Afterwards the car's stints are computed again, the Stints table is rewritten and
 * the report refilled.
 */
#include "windows/stints/StintReportWindow.h"

#include <QFontMetrics>
#include <QShowEvent>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/DriverStints.h"
#include "model/LiveSessionRecord.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "store/Stints.h"
#include "windows/stints/core/StintEditing.h"

namespace {

// The first window has a fixed form name, the others carry their tag: Tag 3 gives "StintReport_3".
// WritesPlacement is off, and SaveOwnSettings writes the position and size itself.
TAnalysisWindow::TTraits StintTraits(int32_t Tag, bool First) {
  TAnalysisWindow::TTraits T;
  T.FormName = First ? "frmStintReport" : "StintReport_" + std::to_string(Tag);
  T.Caption = "Stint Times Report";
  T.WritesDockParentClass = true;
  T.WritesPlacement = false;
  return T;
}

// The report's columns whose double click asks only their own boxes.
bool EditsOwnField(const std::string& Field) {
  for (const char* F : {"TOD_IN", "Lap_IN", "Elapsed_IN", "TOD_OUT", "Lap_OUT", "Elapsed_OUT"})
    if (Field == F) return true;
  return false;
}

// Reads LiveSession, so the callers hold FeedBufferLock. A time factor of zero or less is taken as
// 1.
TStintEditSession EditSessionOfLive() {
  TStintEditSession S;
  S.SessionStart = LiveSession.StartTime;
  S.StartDateTime = LiveSession.StartDateTime;
  S.TimeFactor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
  return S;
}

}  // namespace

// The rows are built once, on the first call, and shared by the windows. MenuClick, Checked and
// the Hide Column switch look items up by these names, so a name changed here must change there
// too.
const std::vector<TMenuRow>& StintReportMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "", const char* Hint = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Hint = Hint});
    };
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyImageToClipboard", "Copy Image to Clipboard", "Shift+Ctrl+C");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("mnuClose", "Close", "Shift+F2");
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuResetColumns", "Reset Columns");
    Cmd("Savelayout1", "Save layout");
    Cmd("LoadLayout1", "Load Layout");
    Cmd("mnuSetFont", "Set Font");
    R.push_back({.Name = "N2", .Caption = "-"});
    R.push_back({.Name = "mnuIncludeFollowCars", .Caption = "Include Follow Cars", .Checkable = true});
    R.push_back({.Name = "mnuIncludeAllCars", .Caption = "Include All Cars", .Checkable = true});
    Cmd("mnuDeleteEmptyPitStops", "Exclude empty PITLANE stops", "", "Delete Empty PitStops");
    R.push_back({.Name = "N3", .Caption = "-"});
    Cmd("mnuDeleteStint", "Delete Stint");
    Cmd("mnuEditStint", "Edit Stint");
    Cmd("mnuInsertStint", "Insert Stint");
    return R;
  }();
  return Rows;
}

// Each window fills a result table of its own, named after its tag unless it is the first: Tag 3
// gives "_DriveTimes_3". The base class is built before the members, so it takes its copy of Hooks
// before FHooks moves from it.
TfrmStintReport::TfrmStintReport(int32_t Tag, bool First, TAnalysisHooks Hooks, TStintHooks StintHooks)
    : TAnalysisWindow(StintTraits(Tag, First), Hooks),
      Tag(Tag),
      First(First),
      Core(ResultTableName(First ? "_DriveTimes" : "_DriveTimes_" + std::to_string(Tag))),
      FHooks(std::move(Hooks)),
      FStintHooks(std::move(StintHooks)) {
  setWindowTitle("Stint Times Report");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  dbgResults->SetRowSelect(true);
  Layout->addWidget(dbgResults);
  SetGrip(*dbgResults);
  SetMenuRows(StintReportMenuRows());
  AttachPopupMenu(*dbgResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(640, 480);
  // A plain refresh keeps the table and the columns and fills the rows again. The commands that
  // need new columns call Rebuild(true) instead.
  Refresh = [this] { Rebuild(false); };
  MenuClick = [this](const std::string& Item) {
    // A failure in a command ends here as an error message, so no standard exception travels out
    // into Qt's event handling.
    try {
      if (Item == "mnuRefresh" || Item == "mnuIncludeFollowCars" || Item == "mnuIncludeAllCars") FormShow();
      else if (Item == "mnuPrint") mnuPrintClick(nullptr, dbgResults, LiveSession.Decimals);
      else if (Item == "mnuSaveCSV") SaveCSV(nullptr, dbgResults);
      else if (Item == "mnuCopyImageToClipboard") ::CopyToClipboard(this, FHooks.Prompts);
      else if (Item == "mnuCopyToClipboard") CopyToClipboard(nullptr, dbgResults, false, LiveSession.Decimals);
      else if (Item == "mnuClose") mnuCloseClick();
      else if (Item == "mnuHideColumn") HideColumn(*dbgResults);
      else if (Item == "mnuResetColumns") ResetColumns();
      else if (Item == "Savelayout1") SaveSettings(nullptr, "");
      else if (Item == "LoadLayout1") {
        // A missing file, or a load result of 5 or less, gives the default columns. Otherwise the
        // table is made anew, and Rebuild reads the same layout file again into the new columns.
        if (std::filesystem::exists(LayoutFile()) && LoadLayout1Click(*dbgResults, LayoutFile()) > 5) Rebuild(true);
        else ResetColumns();
      } else if (Item == "mnuEditStint") EditStintDialog("");
      else if (Item == "mnuInsertStint") InsertStint();
      else if (Item == "mnuDeleteStint") DeleteStint();
      else if (Item == "mnuDeleteEmptyPitStops") DeleteEmptyPitStops();
      else if (Item == "mnuSetFont") {
        SetFont(*dbgResults);
        Rebuild(true);
      }
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& S) {
    // Position and size are kept only for a top-level window; the geometry of a docked one is
    // relative to its parent.
    if (isWindow()) {
      Ini.WriteInteger(S, "Left", geometry().x());
      Ini.WriteInteger(S, "Top", geometry().y());
      Ini.WriteInteger(S, "Width", width());
      Ini.WriteInteger(S, "Height", height());
    }
    Ini.WriteString(S, "Font", font().family().toStdString());
    Ini.WriteInteger(S, "FontSize", font().pointSize());
    // A grid with two columns or fewer does not overwrite the saved layout. An error in saving is
    // not reported.
    if (dbgResults->Columns().size() > 2) {
      std::string Error;
      dbgResults->SaveColumns(LayoutFile(), &Error);
    }
  };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& S) {
    if (isWindow())
      setGeometry(Ini.ReadInteger(S, "Left", 0), Ini.ReadInteger(S, "Top", 0), Ini.ReadInteger(S, "Width", 640),
                  Ini.ReadInteger(S, "Height", 480));
    QFont F = dbgResults->font();
    F.setFamily(Q(Ini.ReadString(S, "Font", F.family().toStdString())));
    // Qt gives a point size of -1 for a font that was set in pixels, and setPointSize needs a
    // value above zero, so such a stored size leaves the font's size alone.
    const int Size = Ini.ReadInteger(S, "FontSize", F.pointSize());
    if (Size > 0) F.setPointSize(Size);
    // The font goes to the window as well as the grid, because RefreshStintTimes and ResetColumns
    // copy the window's font back to the grid.
    setFont(F);
    dbgResults->setFont(F);
  };
  dbgResults->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState&, TCellLook& Look) { Paint(Col, Row, Look); });
  QObject::connect(dbgResults, &TStringGrid::mousePressed, this,
                   [this](Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers, QPoint At) {
                     // The double click signal carries no modifier keys, so the ones of the last
                     // press are kept for the handler below, which tests Shift.
                     FPressModifiers = Modifiers;
                     const TGridCoord C = dbgResults->MouseToCell(At);
                     // Hide Column is switched off on each press and on again just for a right
                     // press on a cell, so it acts on the column that ActiveColumn has then taken.
                     Menus().SetEnabled(Menus().Find("mnuHideColumn"), false);
                     if (C.Col >= 0 && C.Row >= 0) ActiveColumn = C.Col;
                     if (Button == Qt::RightButton && C.Col >= 0 && C.Row >= 0)
                       Menus().SetEnabled(Menus().Find("mnuHideColumn"), true);
                     // A left press on the title row sorts the table by that column's field.
                     if (Button == Qt::LeftButton && C.Row == 0 && C.Col >= 0 && Core.Table()) {
                       const int Field = dbgResults->FieldIndex(C.Col);
                       if (Field >= 0 && dbgResults->Dataset()) {
                         // After sorting, a row number can stand for another record, so the
                         // painter must read its row again.
                         FPaintRow = -1;
                         SelectIndex(*Core.Table(), dbgResults->Dataset()->FieldName(Field), dbgResults);
                       }
                     }
                   });
  QObject::connect(dbgResults, &TStringGrid::cellDoubleClicked, this,
                   [this](int Col, int Row) { dbgResultsDblClick(Col, Row, FPressModifiers & Qt::ShiftModifier); });
}

// Taken apart from the outside in: the grid lets go of the dataset, the dataset of the table, and
// then the table is dropped. Another order would leave one of them pointing at something already
// gone.
TfrmStintReport::~TfrmStintReport() {
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  Core.Drop();
}

// The name holds no tag, so the stint report windows share one layout file, and the last save
// wins.
std::string TfrmStintReport::LayoutFile() const {
  return (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + "AF2_DriveTimesReport.dbg";
}

void TfrmStintReport::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // Spontaneous show events come from the window system, such as a restore after minimizing, and
  // do not rebuild the report.
  if (!Event->spontaneous() && RefreshGuard()) Rebuild(true);
}

// Brings the whole report up to date. With Recreate the table is dropped first, so Create makes a
// new one with new columns; without it an existing table and its columns stay and just the rows
// change.
void TfrmStintReport::Rebuild(bool Recreate) {
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // With no competitors the report stays as it is, even when Recreate was asked for.
    if (LiveCompetitors.empty()) return;
  }
  if (FStintHooks.MainColor) {
    QPalette P = palette();
    // A TColor has red in its lowest byte and blue in its third: 0x0000FFFF becomes QColor(255,
    // 255, 0), yellow.
    const TColor C = FStintHooks.MainColor();
    P.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    setPalette(P);
  }
  if (Recreate && Core.Table()) {
    dbgResults->SetDataset(nullptr);
    FDataset.reset();
    Core.Drop();
  }
  // New columns take the default set, then the sample widths, then the saved layout. The layout
  // comes last so that the user's own choice overrides the measured widths.
  if (Core.Create()) {
    FDataset = std::make_unique<TDbTableDataset>(*Core.Table());
    dbgResults->SetDataset(FDataset.get());
    dbgResults->DefaultColumns();
    WidthsFromSamples();
    if (std::filesystem::exists(LayoutFile())) {
      std::string Error;
      dbgResults->LoadColumns(LayoutFile(), &Error);
    }
  }
  RefreshStintTimes();
  // A saved layout can name a field the table does not have; one such column sends the whole grid
  // back to the defaults. The loop stops there because the reset replaces the columns it runs
  // over.
  for (const TDbGridColumn& C : dbgResults->Columns())
    if (C.FieldName.empty() || !Core.Table()->HasField(C.FieldName)) {
      ResetColumns();
      break;
    }
}

// Sets each column as wide as a sample text in the grid's font, mostly with 10 pixels to spare.
// The order of the tests matters: "TimeInWindow" also contains "Time", so it must be met first to
// get the longer sample with hours. The field's kind decides only when the title matches none of
// the words.
void TfrmStintReport::WidthsFromSamples() {
  IGridDataset* D = dbgResults->Dataset();
  if (!D) return;
  const QFontMetrics M(dbgResults->font());
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  for (TDbGridColumn& C : Columns) {
    const std::string T = C.Title.empty() ? C.FieldName : C.Title;
    const int F = D->FindField(C.FieldName);
    const TFieldKind K = F >= 0 ? D->Kind(F) : TFieldKind::Other;
    const auto W = [&M](const char* S) { return M.horizontalAdvance(S) + 10; };
    if (T == "Car") C.Width = W("000");
    else if (T.find("TimeInWindow") != std::string::npos || T.find("Duration") != std::string::npos) C.Width = W("0:00:00.0000");
    else if (T.find("Time") != std::string::npos || T.find("Average") != std::string::npos) C.Width = W("0:00.0000");
    else if (K == TFieldKind::Float || K == TFieldKind::DateTime) C.Width = W("00:00:00.0000");
    else if (K == TFieldKind::Integer) C.Width = M.horizontalAdvance("Lap_OUT");
    else if (K == TFieldKind::Text) C.Width = W("XXXXXXXXXXXXXXXXXXX");
    else C.Width = W("000.0000");
  }
  dbgResults->SetColumns(Columns);
}

// Fills the table again from the live data and keeps the user's place in the grid. The lock covers
// only the copying of the rows; writing the table and drawing come after it, so the feed is not
// held up by them.
void TfrmStintReport::RefreshStintTimes() {
  setWindowTitle("Stint Times Report");
  dbgResults->setFont(font());
  const bool All = Checked("mnuIncludeAllCars");
  const bool Follow = Checked("mnuIncludeFollowCars");
  // The first number is the drive window and the second the longest drive time in it. Without the
  // hook both are 0, which means no drive window.
  const auto Window = FStintHooks.DriveWindow ? FStintHooks.DriveWindow() : std::make_pair(0, 0);
  std::vector<TStintReportRow> Rows;
  {
    // The rows are copied, and the missing times of day filled in, under the lock.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The first window works its car list out again on each refresh, so it follows the options and
    // the team car. The others do so only while their list is empty.
    if (First || CarList.empty()) CarList = StintReportCarList(Follow, Options.Paint.TeamCars, TeamCarInfo.Number);
    TStintReportSession S;
    S.TimeFactor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
    S.ElapsedSeconds = LiveSession.ElapsedSeconds;
    S.StartTime = LiveSession.StartTime;
    S.TrackStatus = LiveSession.TrackStatus;
    for (const std::string& Car : StintReportCars(LiveCompetitors, All, CarList)) {
      const int32_t I = FindCompetitor(Car, -1, false);
      if (I < 0) continue;
      for (TStintReportRow& R : StintReportRowsOf(LiveCompetitors[static_cast<size_t>(I)], S, Window.first))
        Rows.push_back(std::move(R));
    }
  }
  const int Before = dbgResults->Dataset() ? dbgResults->Dataset()->RecNo() : 0;
  Core.Fill(Rows);
  // The column shows only with a drive window.
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  // A width of 0 hides the column. When a drive window is set, only a hidden column gets the
  // sample width, so a width the user chose stays.
  for (TDbGridColumn& C : Columns)
    if (C.FieldName == "TimeInWindow") {
      if (Window.first <= 0) C.Width = 0;
      else if (C.Width == 0) C.Width = QFontMetrics(dbgResults->font()).horizontalAdvance("0:00:00.0000") + 10;
    }
  dbgResults->SetColumns(Columns);
  FPaintRow = -1;
  dbgResults->Refresh();
  // Someone reading near the end is moved to the last record, so new stints stay in sight. With 50
  // records, 45 is above 40 and goes to 50, while 12 stays 12; 0 is raised to 1.
  if (IGridDataset* D = dbgResults->Dataset(); D && D->RecordCount() > 0)
    D->SetRecNo(std::clamp(Before > D->RecordCount() - 10 ? D->RecordCount() : Before, 1, D->RecordCount()));
}

void TfrmStintReport::ResetColumns() {
  if (!dbgResults->Dataset()) return;
  dbgResults->DefaultColumns();
  dbgResults->setFont(font());
  FPaintRow = -1;
  dbgResults->Refresh();
}

// The grid's row number serves as the record number, since row 0 is the title and record 1 is row
// 1. A Car cell opens the time card, Shift inserts a stint, and other cells open the edit boxes:
// one of the six in and out fields passes its name, the rest pass an empty one.
void TfrmStintReport::dbgResultsDblClick(int Col, int RecNo, bool Shift) {
  DbTable* T = Core.Table();
  IGridDataset* D = dbgResults->Dataset();
  if (!T || !D || RecNo < 1 || RecNo > T->RecordCount() || ActiveColumn < 0) return;
  T->SetRecNo(RecNo);
  const DbValue Car = T->Get("Car");
  if (Car.IsNull()) return;
  const int Field = dbgResults->FieldIndex(Col);
  const std::string Name = Field >= 0 ? D->FieldName(Field) : std::string();
  if (Name == "Car") {
    if (FStintHooks.ShowTimeCard) FStintHooks.ShowTimeCard(Trim(Car.AsString()));
  } else if (Shift) {
    InsertStint();
  } else {
    EditStintDialog(EditsOwnField(Name) ? Name : std::string());
  }
}

// Reads the key of the chosen stint: car, driver, first and last lap. It moves the table's current
// record although the method is const. Out counts only when the result is true; a null lap is read
// as 0 and a null driver as empty text.
bool TfrmStintReport::Selected(TSelectedStint& Out) const {
  DbTable* T = Core.Table();
  IGridDataset* D = dbgResults->Dataset();
  if (!T || !D || T->RecordCount() == 0) return false;
  const int RecNo = dbgResults->CurrentRecord() > 0 ? dbgResults->CurrentRecord() : D->RecNo();
  if (RecNo < 1 || RecNo > T->RecordCount()) return false;
  T->SetRecNo(RecNo);
  const DbValue Car = T->Get("Car");
  if (Car.IsNull()) return false;
  Out.Car = Trim(Car.AsString());
  const DbValue Driver = T->Get("Driver");
  Out.Driver = Driver.IsNull() ? std::string() : Driver.AsString();
  const DbValue In = T->Get("Lap_IN");
  const DbValue Last = T->Get("Lap_OUT");
  Out.LapIn = In.IsNull() ? 0 : In.AsInt32();
  Out.LapOut = Last.IsNull() ? 0 : Last.AsInt32();
  return true;
}

// The callers hold FeedBufferLock, so a failure is returned as text and shown once the lock is
// released, rather than opening a message while the feed waits.
std::string TfrmStintReport::RewriteStintsTable() {
  try {
    RebuildStintsTable(true);
  } catch (const std::exception& E) {
    return E.what();
  }
  return {};
}

void TfrmStintReport::ShowError(const std::string& Error) {
  if (!Error.empty() && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

namespace {

// The selected stint, read under the lock the caller holds.
struct TStintCopy {
  int32_t Car = -1, Index = -1;
  TStint Stint;
  TStintEditSession Session;
  TStintLapCrossings Crossings;
};

// Index stays -1 when the car or the stint is not found, and the callers test it before going on.
// The stint is copied by value, so it can be used after the lock is released, when the live list
// may change.
template <class TSelected>
TStintCopy CopyOfSelected(const TSelected& R) {
  TStintCopy Out;
  Out.Car = FindCompetitor(R.Car, -1, false);
  if (Out.Car < 0) return Out;
  TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(Out.Car)];
  Out.Index = FindStint(C.Stints, R.LapIn, R.LapOut, R.Driver);
  if (Out.Index < 0) return Out;
  Out.Stint = C.Stints[static_cast<size_t>(Out.Index)];
  Out.Session = EditSessionOfLive();
  Out.Crossings = StintLapCrossingsOf(C, PitOutLineIndex, PitInLineIndex);
  return Out;
}

}  // namespace

// The boxes change a copy and are open without the lock, so the feed goes on while the user types.
// The copy is written back in a second locked step.
void TfrmStintReport::EditStintDialog(const std::string& FieldName) {
  TSelectedStint R;
  if (!FHooks.Prompts || !Selected(R)) return;
  TStintCopy Copy;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Copy = CopyOfSelected(R);
  }
  if (Copy.Index < 0) return;
  IUserPrompts* P = FHooks.Prompts;
  EditStintBoxes(
      Copy.Stint, FieldName,
      [P](const std::string& C, const std::string& Q, const std::string& D) { return P->InputBox(C, Q, D); },
      Copy.Session, Copy.Crossings);
  std::string Error;
  {
    // Found again: the feed may have changed the car's stints meanwhile.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(R.Car, -1, false);
    if (I < 0) return;
    TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
    // The search uses the laps and driver read before the boxes opened, not the edited ones. If no
    // stint matches them any more, the edit is dropped.
    const int32_t J = FindStint(C.Stints, R.LapIn, R.LapOut, R.Driver);
    if (J < 0) return;
    C.Stints[static_cast<size_t>(J)] = Copy.Stint;
    // The neighbours are adjusted to the edited stint before the car's stints are computed, and
    // the table is written last, so that it is rebuilt after the live data is complete.
    ApplyStintNeighbours(C.Stints, static_cast<size_t>(J), EditSessionOfLive(),
                         StintLapCrossingsOf(C, PitOutLineIndex, PitInLineIndex));
    ComputeStints(C);
    Error = RewriteStintsTable();
  }
  ShowError(Error);
  RefreshStintTimes();
}

void TfrmStintReport::InsertStint() {
  TSelectedStint R;
  if (!FHooks.Prompts || !Selected(R)) return;
  TStintCopy Copy;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Copy = CopyOfSelected(R);
  }
  if (Copy.Index < 0) return;
  IUserPrompts* P = FHooks.Prompts;
  // The boxes start from a copy of the selected stint, which becomes the new stint; the selected
  // one is looked up again below to give the place for it.
  InsertStintBoxes(
      Copy.Stint,
      [P](const std::string& C, const std::string& Q, const std::string& D) { return P->InputBox(C, Q, D); },
      Copy.Session, Copy.Crossings);
  std::string Error;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindCompetitor(R.Car, -1, false);
    if (I < 0) return;
    TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
    const int32_t J = FindStint(C.Stints, R.LapIn, R.LapOut, R.Driver);
    if (J < 0) return;
    InsertStintAfter(C.Stints, static_cast<size_t>(J), Copy.Stint, EditSessionOfLive(),
                     StintLapCrossingsOf(C, PitOutLineIndex, PitInLineIndex));
    ComputeStints(C);
    Error = RewriteStintsTable();
  }
  ShowError(Error);
  RefreshStintTimes();
}

void TfrmStintReport::DeleteStint() {
  TSelectedStint R;
  if (!Selected(R)) return;
  bool Found = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Checked before asking, so the question is put only for a stint that is still in the live
    // data.
    Found = CopyOfSelected(R).Index >= 0;
  }
  // Without prompts nobody can confirm, so the answer stays No and nothing is deleted.
  bool Yes = false;
  if (Found && FHooks.Prompts)
    Yes = FHooks.Prompts->Confirm("Delete Stint", DeleteStintQuestion(R.Car, R.LapIn, R.LapOut), TButtonSet::YesNo) ==
          TPromptResult::Yes;
  std::string Error;
  {
    // The Stints table is written again whatever the answer.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Any answer but Yes gives -1, which skips the deletion and leaves just the rewriting of the
    // table.
    const int32_t I = Yes ? FindCompetitor(R.Car, -1, false) : -1;
    if (I >= 0) {
      TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
      const int32_t J = FindStint(C.Stints, R.LapIn, R.LapOut, R.Driver);
      if (J >= 0) {
        DeleteStintAt(C.Stints, static_cast<size_t>(J), R.Driver);
        ComputeStints(C);
      }
    }
    Error = RewriteStintsTable();
  }
  ShowError(Error);
  RefreshStintTimes();
}

void TfrmStintReport::DeleteEmptyPitStops() {
  {
    // The lock ends with this block, before the rebuild takes it for itself. The leading colons in
    // the call pick the free function; without them the method would name itself.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::DeleteEmptyPitStops(LiveCompetitors);
  }
  Rebuild(true);
}

// Gives a data cell its colours, text and alignment. The grid asks cell by cell, so the row's
// values, the settings and the car are read once per row and reused until FPaintRow differs. Code
// that changes the records or their order must set FPaintRow to -1, or old values would be drawn.
void TfrmStintReport::Paint(int Col, int Row, TCellLook& Look) {
  IGridDataset* D = dbgResults->Dataset();
  if (!D || Row < 1) return;
  const int Field = dbgResults->FieldIndex(Col);
  if (Field < 0 || D->RecordCount() == 0) return;
  try {
    if (FPaintRow != Row) {
      FPaintValues = D->RowValues(Row);
      FPaintRow = Row;
      TStintReportLookSettings& S = FPaintSettings;
      S.WindowColor = FStintHooks.MainColor ? FStintHooks.MainColor() : 0x00FFFFFF;
      S.ShadeColor = Options.Paint.ShadedColor;
      S.TeamCars = Options.Paint.TeamCars;
      S.TeamCarColor = Options.Paint.TeamCarColor;
      S.HighlightColor = Options.Paint.HighlightColor;
      S.ShowMinutes = Options.ShowMinutes;
      const auto Window = FStintHooks.DriveWindow ? FStintHooks.DriveWindow() : std::make_pair(0, 0);
      S.DriveTimeWindow = Window.first;
      S.DriveTimeMax = Window.second;
      const int CarField = D->FindField("Car");
      const std::string Number = CarField >= 0 ? Trim(FPaintValues[static_cast<size_t>(CarField)].AsString()) : "";
      FPaintCar = {};
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      S.TimeFactor = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
      S.Decimals = LiveSession.Decimals;
      // The live car gives the class colour. An empty or unknown number leaves FPaintCar at its
      // defaults, with Known not set here.
      const int32_t I = Number.empty() ? -1 : FindCompetitor(Number);
      if (I >= 0) {
        const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(I)];
        FPaintCar.Known = true;
        FPaintCar.Number = C.Number;
        FPaintCar.ClassColor = GetClassColor(C.ClassName);
      }
    }
    const TFieldKind K = D->Kind(Field);
    const TStintReportKind Kind = K == TFieldKind::Float      ? TStintReportKind::Float
                                  : K == TFieldKind::Integer  ? TStintReportKind::Integer
                                  : K == TFieldKind::DateTime ? TStintReportKind::DateTime
                                                              : TStintReportKind::Text;
    const TStintReportLook L = StintReportCellLook(FPaintSettings, D->FieldName(Field), Kind,
                                                   FPaintValues[static_cast<size_t>(Field)], Row, FPaintCar);
    // Look is written only after the cell's look has been worked out, so a cell whose values
    // cannot be read keeps the look the grid gave it.
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Text = L.Text;
    Look.Alignment = L.Right ? TCellAlign::Right : TCellAlign::Center;
    if (L.Right) Look.Indent = 5;
  } catch (const std::exception&) {
  }
}
