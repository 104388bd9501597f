/*
 * Shows the FlagTimes table of the open session in an editable grid, coloured by flag. BindGrid
 * opens the table on a handle of its own, wraps it in a dataset and gives that to the grid;
 * DrawCell then restyles the cells, and FollowRace refreshes the grid when the live flag periods
 * change. The table is opened and closed, and the live records are read, under FeedBufferLock. The
 * grid must let go of the dataset before it is freed, and the dataset goes before the table it
 * refers to. Menu items reach MenuCommand by name.
 */
#include "windows/live/FlagTimesWindow.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "model/FeedBuffer.h"
#include "model/LiveFlags.h"
#include "model/LiveSessionRecord.h"
#include "platform/db/DbTable.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "store/SessionDatabase.h"
#include "windows/live/core/FlagLooks.h"

namespace {

constexpr const char* kLayoutFile = "FlagTimes.dbg";

TAnalysisWindow::TTraits FlagTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmFlagTimes";
  T.Caption = "Flag Times";
  // The standard creation parameters and no dock-client message of its own.
  T.Detachable = false;
  T.DropTarget = false;
  T.WritesDockParentClass = true;
  T.LoadKeepsFloatingVisibility = true;
  T.FormStateSettings = true;
  return T;
}

// The slash is kept, so a file name can be put straight behind it: "C:/data/a.ini" gives
// "C:/data/". A name without a slash gives an empty folder, and SaveOwnSettings then asks for the
// data folder.
std::string FolderOf(const std::string& File) {
  const size_t Slash = File.rfind('/');
  return Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1);
}

TCellAlign CellAlign(TFlagAlign A) { return A == TFlagAlign::Right ? TCellAlign::Right : TCellAlign::Center; }

// Each column's width in the font: its sample text plus 10 ("TOD" a date
// and time, "Comment" 25 letters, the keys hidden), and at least its title
// and, for the flag, its longest name ("Checkered") plus 10, so that no
// title runs into the next on the screen or on paper.
void FlagTimesColumnWidths(std::vector<TDbGridColumn>& Columns, const QFontMetrics& M) {
  for (TDbGridColumn& C : Columns) {
    if (C.FieldName == "IDX" || C.FieldName == "SessionCode") {
      C.Width = 0;
      continue;
    }
    if (C.FieldName == "TOD")
      C.Width = M.horizontalAdvance("mm/dd/yyy hh:mm:ss AM") + 10;
    else if (C.FieldName == "ElapsedTime")
      C.Width = M.horizontalAdvance("00:00:00.000") + 10;
    else if (C.FieldName == "Comment")
      C.Width = M.horizontalAdvance(QString(25, 'X')) + 10;
    else
      C.Width = M.horizontalAdvance("000.0000") + 10;
    const std::string Title = C.Title.empty() ? C.FieldName : C.Title;
    C.Width = std::max(C.Width, M.horizontalAdvance(QString::fromStdString(Title)) + 10);
    if (C.FieldName == "TrackStatus") C.Width = std::max(C.Width, M.horizontalAdvance("Checkered") + 10);
  }
}


}  // namespace

// MenuCommand compares these names as text, so a renamed row needs the same change there. "Hide
// Column" starts disabled because it needs the column that a right press picks.
const std::vector<TMenuRow>& FlagTimesMenuRows() {
  static const std::vector<TMenuRow> Rows = {
      {.Name = "mnuRefresh", .Caption = "Refresh", .ShortCut = "F5"},
      {.Name = "mnuPrint", .Caption = "Print", .ShortCut = "Ctrl+P"},
      {.Name = "mnuSaveCSV", .Caption = "Save CSV", .ShortCut = "Ctrl+S"},
      {.Name = "mnuCopyToClipboard", .Caption = "Copy To Clipboard", .ShortCut = "Ctrl+C"},
      {.Name = "mnuCopyImageToClipboard", .Caption = "Copy Image To Clipboard", .ShortCut = "Ctrl+Shift+C"},
      {.Name = "mnuClose", .Caption = "Close", .ShortCut = "Shift+F2"},
      {.Name = "N2", .Caption = "-"},
      {.Name = "mnuHideColumn", .Caption = "Hide Column", .Enabled = false},
      {.Name = "mnuResetColumns", .Caption = "Reset Columns"},
      {.Name = "mnuSavelayout", .Caption = "Save layout"},
      {.Name = "mnuLoadLayout", .Caption = "Load Layout"},
      {.Name = "mnuSetFont", .Caption = "Set Font"},
  };
  return Rows;
}

// The base class is set up before the members, so it gets Hooks before the move empties it; the
// body has to use FHooks.
TfrmFlagTimes::TfrmFlagTimes(TAnalysisHooks Hooks) : TAnalysisWindow(FlagTraits(), Hooks), FHooks(std::move(Hooks)) {
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  dbgResults->SetRowSelect(false);
  dbgResults->SetEditing(true);
  Layout->addWidget(dbgResults);
  SetGrid(*dbgResults);
  SetGrip(*dbgResults);
  SetMenuRows(FlagTimesMenuRows());
  AttachPopupMenu(*dbgResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  resize(900, 300);
  // The decoder writes the table on the processing thread.
  dbgResults->SetAccessScope([](const std::function<void()>& Access) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Access();
  });
  IUserPrompts* Prompts = FHooks.Prompts;
  // Without prompts nobody can be asked, and the delete is refused.
  dbgResults->ConfirmDelete = [Prompts] { return Prompts && Prompts->AskYesNo("Delete record?"); };
  dbgResults->SetDrawCellHandler(
      [this](int Col, int Row, const TCellState& State, TCellLook& Look) {
        if (!State.Fixed) DrawCell(Col, Row, Look);
      });
  // Every press takes "Hide Column" away; a right press over a column
  // makes it the active one.
  connect(dbgResults, &TStringGrid::mousePressed, this,
          [this](Qt::MouseButton Button, Qt::KeyboardModifiers, QPoint Pos) {
            ActiveColumn = -1;
            Menus().SetEnabled(Menus().Find("mnuHideColumn"), false);
            if (Button != Qt::RightButton) return;
            const TGridCoord Cell = dbgResults->MouseToCell(Pos);
            if (Cell.Col < 0 || Cell.Col >= dbgResults->ColCount()) return;
            ActiveColumn = Cell.Col;
            Menus().SetEnabled(Menus().Find("mnuHideColumn"), true);
          });
  Refresh = [this] { BindGrid(); };
  MenuClick = [this](const std::string& Item) {
    // Qt does not carry exceptions through its event handling, so a failing command ends in a
    // message here.
    try {
      MenuCommand(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
  FontChanged = [this](const QFont& F) { dbgResults->setFont(F); };
  SaveOwnSettings = [this](IniFile& Ini, const std::string&) {
    // Two columns or fewer are not saved, so they cannot replace a fuller layout on disk.
    if (dbgResults->Columns().size() <= 2) return;
    // The layout goes beside the settings file, or to the data folder when the file name has no
    // folder part.
    std::string Folder = FolderOf(Ini.FileName());
    if (Folder.empty() && FHooks.DataFolder) Folder = FHooks.DataFolder();
    std::string Error;
    if (!dbgResults->SaveColumns(Folder + kLayoutFile, &Error) && FHooks.Prompts)
      FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  };
}

TfrmFlagTimes::~TfrmFlagTimes() {
  // The grid is a child widget and is still alive here; it lets go of the dataset before both
  // objects are freed.
  dbgResults->SetDataset(nullptr);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FDataset.reset();
  FTable.reset();
}

void TfrmFlagTimes::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  FormShow();
}

void TfrmFlagTimes::BindGrid() {
  // Copied before the grid loses its dataset, so that the user's layout can be put back below.
  const std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  // Noted before the table is read: a period that arrives in between still differs from FSeen, and
  // FollowRace picks it up.
  FSeen = PeriodsNow();
  TakeSessionFormat();
  dbgResults->SetDataset(nullptr);
  FFieldTypes.clear();
  FStatusField = -1;
  {
    // A handle of its own: the decoder's moves its cursor as it writes.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FDataset.reset();
    FTable.reset();
    if (SessionDatabase && SessionDatabase->IsOpen() && SessionDatabase->TableExists("FlagTimes")) {
      try {
        // Handed to FTable only once it is open, so a failed Open leaves no half-ready table
        // behind.
        auto T = std::make_unique<DbTable>(SessionDatabase, "FlagTimes");
        T->SetIndexName("TOD");
        T->Open();
        FTable = std::move(T);
      } catch (const std::exception&) {
        FTable.reset();  // the grid stays empty
      }
    }
    if (FTable) {
      FDataset = std::make_unique<TDbTableDataset>(*FTable);
      for (int F = 0; F < FTable->FieldCount(); ++F) {
        // Kept by field number, so DrawCell can look up a type without going to the table.
        FFieldTypes.push_back(static_cast<int>(FTable->Field(F).Type()));
        if (FTable->Field(F).Name() == "TrackStatus") FStatusField = F;
      }
    }
  }
  dbgResults->SetDataset(FDataset.get());
  // The columns the user laid out stay while the table has their fields.
  bool Kept = false;
  if (!Columns.empty() && FDataset) {
    bool Known = true;
    for (const TDbGridColumn& C : Columns) Known = Known && FDataset->FindField(C.FieldName) >= 0;
    if (Known) dbgResults->SetColumns(Columns);
    Kept = Known;
  }
  // Columns the user has not laid out get their own widths.
  if (!Kept && FDataset) {
    std::vector<TDbGridColumn> Own = dbgResults->Columns();
    FlagTimesColumnWidths(Own, QFontMetrics(dbgResults->font()));
    dbgResults->SetColumns(Own);
  }
  dbgResults->Invalidate();
}

TfrmFlagTimes::TPeriodsSeen TfrmFlagTimes::PeriodsNow() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TPeriodsSeen S;
  S.SessionCode = LiveSession.SessionCode;
  // The count and the last period stand for the whole list, so a call need not compare the periods
  // one by one.
  S.Count = FlagPeriods.size();
  if (!FlagPeriods.empty()) {
    S.LastStatus = FlagPeriods.back().TrackStatus;
    S.LastElapsed = FlagPeriods.back().ElapsedTime;
  }
  return S;
}

void TfrmFlagTimes::TakeSessionFormat() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FTimeFactor = LiveSession.TimeFactor;
  FDecimals = LiveSession.Decimals;
}

void TfrmFlagTimes::FollowRace() {
  if (!isVisible() || !FDataset) return;
  const TPeriodsSeen Now = PeriodsNow();
  // Another session code means the open table may belong to the old session. FSeen stays as it is,
  // so nothing is refreshed here until BindGrid has run again.
  if (Now == FSeen || Now.SessionCode != FSeen.SessionCode) return;
  FSeen = Now;
  TakeSessionFormat();
  dbgResults->Refresh();
}

void TfrmFlagTimes::DrawCell(int Col, int Row, TCellLook& Look) {
  // Col is the place on screen, Field the number in the table; they differ once columns are hidden
  // or moved.
  const int Field = dbgResults->FieldIndex(Col);
  if (Field < 0 || static_cast<size_t>(Field) >= FFieldTypes.size() || dbgResults->RowCount() <= 1) return;
  // The colour follows the status of the same row, read from its grid cell; when that column is
  // not in the grid the status is empty.
  const int StatusCol = dbgResults->ColumnOfField(FStatusField);
  const std::string Status = StatusCol >= 0 ? dbgResults->Cell(StatusCol, Row) : std::string();
  // The cell's text is the field's: its value read back from it.
  TFlagField F;
  F.Name = FDataset ? FDataset->FieldName(Field) : std::string();
  F.Type = FlagFieldType(static_cast<DbFieldType>(FFieldTypes[static_cast<size_t>(Field)]));
  F.Text = Look.Text;
  if (F.Type == TFlagFieldType::Integer) {
    int64_t V = 0;
    if (TryStrToInt64(Look.Text, V)) F.Value = DbValue(V);
  } else if (F.Type == TFlagFieldType::Float) {
    double V = 0;
    if (TryStrToFloat(Look.Text, V)) F.Value = DbValue(V);
  } else {
    F.Value = DbValue(Look.Text);
  }
  // Paint false keeps the grid's look; otherwise background and text are replaced each on its own,
  // so a cell may get a colour and keep its text.
  const TFlagCell C = FlagCell(F, Status, FTimeFactor);
  if (!C.Paint) return;
  if (C.Background) {
    Look.Background = *C.Background;
    Look.TextColor = FlagCellTextColor(*C.Background);
  }
  if (C.Text) {
    Look.Text = C.Shown;
    Look.Alignment = CellAlign(C.Align);
    Look.Indent = C.Align == TFlagAlign::Right ? 5 : 0;
  }
}


void TfrmFlagTimes::ResetColumns() {
  FormShow();
  dbgResults->DefaultColumns();
  dbgResults->setFont(DialogFont());
  // Measured in the font the grid has just been given, since widths from another font would not
  // fit.
  const QFontMetrics M(DialogFont());
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  FlagTimesColumnWidths(Columns, M);
  dbgResults->SetColumns(Columns);
  SaveSettings("");
}

void TfrmFlagTimes::LoadSettings(const std::string& FileName) { TAnalysisWindow::LoadSettings(nullptr, FileName); }

void TfrmFlagTimes::SaveSettings(const std::string& FileName) { TAnalysisWindow::SaveSettings(nullptr, FileName); }

void TfrmFlagTimes::SaveSettingsTo(IniFile& Ini, const std::string& FileName) {
  TAnalysisWindow::SaveSettings(&Ini, FileName);
}

void TfrmFlagTimes::LoadLayout() {
  // Without a data folder the bare name is looked up in the current directory.
  const std::string File = (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + kLayoutFile;
  // With the error code a failed lookup counts as no file and does not throw.
  std::error_code Ec;
  // A file that does not load leaves the columns as they are.
  if (std::filesystem::exists(File, Ec)) dbgResults->LoadColumns(File);
}

// Runs the command named in FlagTimesMenuRows; other names do nothing. The image copy calls the
// global CopyToClipboard, so its leading colons matter. Exceptions are left to the handler in
// MenuClick.
void TfrmFlagTimes::MenuCommand(const std::string& Item) {
  if (Item == "mnuRefresh")
    FormShow();
  else if (Item == "mnuPrint")
    mnuPrintClick(nullptr, dbgResults, FDecimals);
  else if (Item == "mnuSaveCSV")
    SaveCSV(nullptr, dbgResults);
  else if (Item == "mnuCopyToClipboard")
    CopyToClipboard(nullptr, dbgResults, false, FDecimals);
  else if (Item == "mnuCopyImageToClipboard")
    ::CopyToClipboard(dbgResults, FHooks.Prompts);
  else if (Item == "mnuClose")
    Close();
  else if (Item == "mnuHideColumn")
    HideColumn(*dbgResults);
  else if (Item == "mnuResetColumns")
    ResetColumns();
  else if (Item == "mnuSavelayout")
    SaveSettings("");
  else if (Item == "mnuLoadLayout")
    LoadLayout();
  else if (Item == "mnuSetFont")
    SetFont(*dbgResults);
}
