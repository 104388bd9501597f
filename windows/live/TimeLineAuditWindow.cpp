/*
 * Shows crossings of track time lines in monitors side by side, each a group box with line
 * buttons, a big label and a grid over that line's table in FTables. Choosing a line (button,
 * typed name or saved layout) ends in SelectTimeLine, which resets the monitor's reading state,
 * rebinds its grid and runs RefreshPass; that pass reads the model's crossings into the tables and
 * puts the grid cursors back. FSelected, the widget pressed last, decides which monitor the delete
 * and copy commands act on, while FSelectedCar and FTimeFactor feed the painting. Model reads hold
 * TModelReadGuard, and the one model write, a newly typed line, takes FeedBufferLock after the
 * prompt has closed.
 */
#include "windows/live/TimeLineAuditWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTimer>
#include <QMouseEvent>

#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "store/SessionDatabase.h"

namespace {

// Joined directly to DataFolder(), so the folder has to end with its own separator.
constexpr const char* kAuditLayoutFile = "TimeLineAudit.dbg";
constexpr const char* kAuditSection = "TimeLineAudit";

TAnalysisWindow::TTraits AuditTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "frmTimeLineAudit";
  T.Caption = "Time Line Audit";
  return T;
}

// The error_code overload makes a path that can't be examined count as absent instead of throwing.
bool FileExists(const std::string& F) {
  std::error_code Ec;
  return !F.empty() && std::filesystem::exists(F, Ec);
}

// The fields whose cell text DrawCell parses back to an integer before it is formatted; other
// fields go on as text.
bool IsTimeField(const std::string& F) {
  return F == "TOD" || F == "ElapsedTime" || F == "SectionTime" || F == "Delta";
}

}  // namespace

// The Name strings are the keys MenuCommand and Checked() compare against, so a renamed row needs
// the same change there. "Stay On Top" starts checked, so the first toggleMenuItem of a floating
// window already sets the window flag.
const std::vector<TMenuRow>& TimeLineAuditMenuRows() {
  static const std::vector<TMenuRow> Rows = {
      {.Name = "mnuAddMonitor", .Caption = "Add Monitor"},
      {.Name = "mnuDeleteMonitor", .Caption = "Delete Monitor"},
      {.Name = "SaveLayout1", .Caption = "Save Layout"},
      {.Name = "LoadLayout1", .Caption = "Load Layout"},
      {.Name = "N1", .Caption = "-"},
      {.Name = "mnuTeamCarOnly", .Caption = "Team Car Only", .Checkable = true},
      {.Name = "mnuCopyDataToClipboard", .Caption = "Copy Data To Clipboard", .ShortCut = "Ctrl+C"},
      {.Name = "mnuCopyImagetoClipboard", .Caption = "Copy Image to Clipboard", .ShortCut = "Ctrl+Shift+C"},
      {.Name = "mnuClearData", .Caption = "Clear Data"},
      {.Name = "mnuStayOnTop", .Caption = "Stay On Top", .Checkable = true, .Checked = true},
  };
  return Rows;
}

// The base is initialised before the members, so it receives Hooks before FHooks moves them away.
TfrmTimeLineAudit::TfrmTimeLineAudit(TAnalysisHooks Hooks, TLooks Looks)
    : TAnalysisWindow(AuditTraits(), Hooks), FHooks(std::move(Hooks)), FLooks(std::move(Looks)) {
  SetMenuRows(TimeLineAuditMenuRows());
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](QPoint P) { ppmMenu.popup(mapToGlobal(P)); });
  AddMenuShortcuts(*this, Menu);
  resize(280, 400);
  // Exceptions of a command end as a message here, because Qt does not support them passing
  // through its event handling.
  MenuClick = [this](const std::string& Item) {
    try {
      MenuCommand(Item);
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  };
}

// The group boxes and grids are child widgets that Qt destroys only after this body and the
// members are gone. The grids are therefore unbound first, or they would still point at datasets
// already freed with their monitors.
TfrmTimeLineAudit::~TfrmTimeLineAudit() {
  for (auto& M : FMonitors)
    if (M->Grid) M->Grid->SetDataset(nullptr);
  FMonitors.clear();
}

// Copies the names out, so callers can build widgets or empty tables without holding the guard.
std::vector<std::string> TfrmTimeLineAudit::TrackLines() const {
  TModelReadGuard G;
  std::vector<std::string> Names;
  for (const TTimeLine& L : G.View().Track().TimeLines) Names.push_back(L.Name);
  return Names;
}

// The session's own ini wins, then the executable's, each only if it exists. With neither present
// the own name is returned all the same, possibly empty, and LoadLayout falls back on its
// defaults. SaveLayout writes only to the own file, so after the first save that one is read.
std::string TfrmTimeLineAudit::SettingsFileName() const {
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() + ".ini" : std::string();
  if (FileExists(Base)) return Base;
  const std::string Exe = FHooks.ExecutableIni ? FHooks.ExecutableIni() : std::string();
  if (FileExists(Exe)) return Exe;
  return Base;
}

// Climbs the parent chain, so a button, the label, the grid or its viewport all lead to their
// monitor. Null when the control lies in none.
TfrmTimeLineAudit::TMonitor* TfrmTimeLineAudit::MonitorOf(QObject* Control) {
  for (auto& M : FMonitors) {
    if (Control == M->GroupBox) return M.get();
    for (QObject* P = Control; P; P = P->parent())
      if (P == M->GroupBox) return M.get();
  }
  return nullptr;
}

// Brings the buttons in step with the track: surplus ones are deleted from the end, present ones
// are relabelled in place and missing ones are added. Each is 20 pixels wide, so the third line's
// button (J = 2) starts at x = 40.
void TfrmTimeLineAudit::BuildButtons(TMonitor& M) {
  const std::vector<std::string> Lines = TrackLines();
  while (M.Buttons.size() > Lines.size()) {
    delete M.Buttons.back();
    M.Buttons.pop_back();
  }
  for (size_t J = 0; J < Lines.size(); ++J) {
    if (J >= M.Buttons.size()) {
      auto* B = new QPushButton(M.GroupBox);
      // The button is captured, not its name, so a relabelled button selects the line it shows
      // when clicked.
      connect(B, &QPushButton::clicked, this, [this, B] { SelectTimeLine(B); });
      M.Buttons.push_back(B);
    }
    QPushButton* B = M.Buttons[J];
    B->setText(QString::fromStdString(Lines[J]));
    B->setGeometry(20 * static_cast<int>(J), 10, 20, 20);
    B->show();
  }
}

// The grid lets go of the old dataset before that is destroyed. Columns the grid already had are
// put back after the new binding, so a loaded layout or widened column survives a change of line.
void TfrmTimeLineAudit::BindTable(TMonitor& M) {
  M.Grid->SetDataset(nullptr);
  M.Dataset.reset();
  M.Table = &FTables.TableOf(M.Line.TimeLine);
  M.Dataset = std::make_unique<TDbTableDataset>(*M.Table);
  const std::vector<TDbGridColumn> Columns = M.Grid->Columns();
  M.Grid->SetDataset(M.Dataset.get());
  if (!Columns.empty()) M.Grid->SetColumns(Columns);
}

// Adds a monitor at the right, unless one still waits for its line: at most one waiting monitor is
// allowed, and the call then returns without adding. Callers have to check the count afterwards,
// as LoadLayout does.
void TfrmTimeLineAudit::AddMonitor() {
  int Right = 0;
  for (size_t I = 0; I < FMonitors.size();) {
    TMonitor& M = *FMonitors[I];
    if (M.Line.TimeLine.empty()) {
      FSelected = M.GroupBox;
      DeleteMonitor();
      continue;
    }
    if (M.Line.TimeLine == kWaitingLine) return;
    Right = M.GroupBox->x() + M.GroupBox->width();
    ++I;
  }
  auto M = std::make_unique<TMonitor>();
  const int Index = static_cast<int>(FMonitors.size());
  M->GroupBox = new QGroupBox(this);
  M->GroupBox->setProperty("Tag", Index);
  const int Width = FMonitors.empty() ? 275 : FMonitors.front()->GroupBox->width();
  M->GroupBox->setGeometry(Right, 0, Width, height());
  M->GroupBox->installEventFilter(this);
  M->LineLabel = new QLabel(QString(kWaitingLine), M->GroupBox);
  QFont F = M->LineLabel->font();
  F.setPointSize(20);
  M->LineLabel->setFont(F);
  M->LineLabel->adjustSize();
  M->LineLabel->move(M->GroupBox->contentsRect().width() - 50, 10);
  M->LineLabel->installEventFilter(this);
  M->Grid = new TDbGrid(M->GroupBox);
  M->Grid->SetRowSelect(false);
  M->Grid->SetEditing(false);
  M->Grid->SetFixedCols(0);
  M->Grid->setGeometry(0, 50, 200, M->GroupBox->height() - 50);
  M->Grid->Viewport()->installEventFilter(this);
  M->Grid->installEventFilter(this);
  // Moving the unique_ptr into FMonitors does not move the monitor itself, so the handlers may
  // keep this pointer even when the vector grows.
  TMonitor* Raw = M.get();
  M->Grid->SetDrawCellHandler([this, Raw](int Col, int Row, const TCellState& State, TCellLook& Look) {
    if (State.Fixed) {
      if (FLooks.TitleColor) Look.Background = FLooks.TitleColor();
      return;
    }
    DrawCell(*Raw, Col, Row, Look);
  });
  // The index is looked up at the click, since deleting a monitor shifts those after it.
  connect(M->Grid, &TStringGrid::cellDoubleClicked, this, [this, Raw](int, int Row) {
    for (size_t I = 0; I < FMonitors.size(); ++I)
      if (FMonitors[I].get() == Raw) SelectCell(I, Row);
  });
  connect(M->Grid, &TStringGrid::mousePressed, this, [this, Raw](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    FSelected = Raw->Grid;
  });
  AttachPopupMenu(*M->Grid, ppmMenu);
  FMonitors.push_back(std::move(M));
  BuildButtons(*Raw);
  BindTable(*Raw);
  // A saved column layout, when it reads.
  const std::string Layout = (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + kAuditLayoutFile;
  // Loaded once the grid is bound, so the saved columns replace those of the binding; later
  // BindTable calls carry them along.
  if (FileExists(Layout)) Raw->Grid->LoadColumns(Layout);
  Raw->GroupBox->show();
  // The first monitor gives 0 + 275 + 5 = 280, the width the constructor set. A resize to the
  // present size sends no resizeEvent, so LayOutMonitors is called directly as well.
  resize(Raw->GroupBox->x() + Raw->GroupBox->width() + 5, height());
  LayOutMonitors();
}

// Removes the monitor FSelected lies in and closes the gap; nothing happens when no monitor is
// selected. With three monitors 275 wide, deleting the first moves the others to x = 0 and 275 and
// leaves Right at 550, the new window width.
void TfrmTimeLineAudit::DeleteMonitor() {
  if (!FSelected) return;
  size_t Index = FMonitors.size();
  for (size_t I = 0; I < FMonitors.size(); ++I)
    if (MonitorOf(FSelected) == FMonitors[I].get()) Index = I;
  if (Index == FMonitors.size()) return;
  TMonitor& M = *FMonitors[Index];
  int Right = M.GroupBox->x();
  M.Grid->SetDataset(nullptr);
  // Takes the grid, label and buttons with it. The grid is already unbound, and the dataset goes
  // only with the erase that follows.
  delete M.GroupBox;
  FMonitors.erase(FMonitors.begin() + static_cast<std::ptrdiff_t>(Index));
  for (size_t I = Index; I < FMonitors.size(); ++I) {
    QGroupBox* B = FMonitors[I]->GroupBox;
    B->move(Right, B->y());
    B->setProperty("Tag", static_cast<int>(I));
    Right += B->width();
  }
  // It may point at a widget just deleted, so it is cleared before anything can use it.
  FSelected = nullptr;
  // Only a floating window is resized. Deleting the last monitor leaves Right at 0, hence the
  // minimum of 1.
  if (!isWindow()) return;
  resize(std::max(Right, 1), height());
}

// With a button, points its monitor at that line and refreshes; with null, only refreshes all
// monitors. The line name is the button's text, so the text must be the track's exact name.
void TfrmTimeLineAudit::SelectTimeLine(QPushButton* Sender) {
  if (Sender) {
    TMonitor* M = MonitorOf(Sender);
    if (!M) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage("TimeLineMonitors not configured correctly.");
      return;
    }
    M->Line.TimeLine = Sender->text().toStdString();
    // The reading state belonged to the line shown before, so it starts over.
    M->Line.NextIndex = 0;
    M->Line.LastCar.clear();
    M->Line.SeenCount = 0;
    {
      TModelReadGuard G;
      M->Line.Section = MonitorSection(G.View().Track(), M->Line.TimeLine, 'L', M->Line.Section);
      M->Line.StartsLap = EndsLaps(G.View().Track(), M->Line.TimeLine);
      const bool NoCrossings = G.View().CrossingsByLine().empty();
      // Exists has to be asked before TableOf runs for this line, here or in BindTable, since
      // TableOf also makes a table not there yet.
      if (NoCrossings || !FTables.Exists(M->Line.TimeLine)) {
        // A line met for the first time: its table empty, the time of its
        // standard section shown.
        M->Line.Section = MonitorSection(G.View().Track(), M->Line.TimeLine, 'S', M->Line.Section);
        FTables.TableOf(M->Line.TimeLine);
        FTables.Empty(M->Line.TimeLine);
      }
    }
    M->LineLabel->setText(QString::fromStdString(M->Line.TimeLine));
    M->LineLabel->adjustSize();
    BindTable(*M);
  }
  RefreshPass();
}

// M.Table must not be null; callers check that. Unchecking the menu only switches the filter off.
void TfrmTimeLineAudit::ApplyTeamFilter(TMonitor& M, const std::string& TeamNumber) {
  if (Checked("mnuTeamCarOnly")) {
    M.Table->SetFilter(TeamCarFilter(TeamNumber));
    M.Table->SetFiltered(true);
  } else {
    M.Table->SetFiltered(false);
  }
}

// Brings each monitor's table up to the model's crossings in one guarded pass. For each, the
// cursor's row is remembered, the filter lifted, the crossings read, the filter set again and the
// cursor restored. Without any crossings it returns early and leaves tables and grids as they are.
void TfrmTimeLineAudit::RefreshPass() {
  TModelReadGuard G;
  const TModelView& V = G.View();
  // What painting needs of the session, copied once a pass under the guard.
  FTimeFactor = V.LiveSession().TimeFactor;
  if (V.CrossingsByLine().empty()) return;
  // A section time not logged comes back as no value, not as zero, so the reader can tell the two
  // apart.
  const TSectionTimeLookup SectionTime = [](const std::string& Car, const std::string& Section,
                                            int32_t Lap) -> std::optional<int64_t> {
    if (!SectionLogTable || !SectionLogTable->Active()) return std::nullopt;
    const DbValue T = SectionLogTable->Lookup("Number;Section;Lap", {DbValue(Car), DbValue(Section), DbValue(Lap)},
                                              "SectionTime");
    if (T.IsNull()) return std::nullopt;
    return T.AsInt64();
  };
  for (auto& Owned : FMonitors) {
    TMonitor& M = *Owned;
    if (!M.Table) continue;
    DbTable& T = *M.Table;
    if (!T.Active()) {
      T.Open();
      T.First();
    }
    const TAuditView View = RememberAuditView(M.Grid->CurrentRecord(), T.RecordCount());
    std::vector<DbValue> Mark;
    // When the cursor is not following the end, its row is remembered by car and elapsed time,
    // because a row number does not hold once rows are added or the filter changes.
    if (!View.FollowEnd) {
      T.SetRecNo(View.Row);
      Mark = {T.Get("Car"), T.Get("ElapsedTime")};
    }
    // False means look only: nothing may be added to the track under a read guard. A name the
    // track does not know is skipped, and so is a line for which the crossings list has no entry
    // yet.
    const int32_t Line = FindTimeLine(M.Line.TimeLine, false);
    if (Line < 0 || static_cast<size_t>(Line) >= V.CrossingsByLine().size()) continue;
    // Reading has to see the rows of all cars, not just the team car's.
    T.SetFiltered(false);
    ReadLineCrossings(M.Line, T, V.CrossingsByLine()[static_cast<size_t>(Line)].Crossings, V.LiveSession(),
                      SectionTime);
    ApplyTeamFilter(M, V.TeamCar().Number);
    M.Grid->Refresh();
    const int Col = std::max(0, M.Grid->Col());
    // Three outcomes: a remembered row that is found gets the cursor back; a following cursor goes
    // to the last row, or to row 1 in an empty table; a remembered row that is gone, perhaps
    // filtered out, leaves the cursor to the grid.
    if (!Mark.empty() && T.Locate("Car;ElapsedTime", Mark))
      M.Grid->SetCurrent(Col, T.RecNo());
    else if (View.FollowEnd || Mark.empty())
      M.Grid->SetCurrent(Col, std::max(1, T.RecordCount()));
  }
}

void TfrmTimeLineAudit::UpdateTimeLineButtons() {
  try {
    const size_t Lines = TrackLines().size();
    for (auto& M : FMonitors)
      if (M->Buttons.size() != Lines) BuildButtons(*M);
    SelectTimeLine(nullptr);
  } catch (const std::exception&) {
    // The next refresh tries again.
  }
}

// For a new session all tables are emptied and reading restarts at the first crossing. Otherwise
// only the tables of the track's lines are emptied and the reading position stays, so the next
// pass goes on from there instead of starting over.
void TfrmTimeLineAudit::ClearData(bool NewSession) {
  if (NewSession) {
    FTables.EmptyAll();
    for (auto& M : FMonitors) {
      M->Line.NextIndex = 0;
      M->Line.LastCar.clear();
    M->Line.SeenCount = 0;
    }
  } else {
    for (const std::string& L : TrackLines()) FTables.Empty(L);
  }
  for (auto& M : FMonitors)
    if (M->Table) M->Grid->Refresh();
}

// Asks for a line name and selects it, adding it to the track if unknown. No lock is held while
// the dialog is open, so the feed is not kept waiting for the answer.
void TfrmTimeLineAudit::setTimeLine(size_t Index) {
  if (Index >= FMonitors.size() || !FHooks.Prompts) return;
  TMonitor* M = FMonitors[Index].get();
  const std::string Answer =
      FHooks.Prompts->InputBox("Select Timeline", "Enter Timeline", M->LineLabel->text().toStdString());
  const std::optional<std::string> Line = TypedLine(Answer);
  if (!Line) return;
  M->LineLabel->setText(QString::fromStdString(*Line));
  M->LineLabel->adjustSize();
  bool Known = false;
  {
    TModelReadGuard G;
    Known = FindTimeLine(*Line, false) >= 0;
  }
  if (!Known) {
    // The track takes the line: one write of the model, after the question.
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FindTimeLine(*Line, true);
    }
    // Each monitor gets the new line's button, which the search below relies on.
    for (auto& Each : FMonitors) BuildButtons(*Each);
  }
  // Going through the button gives a typed line the same path as a clicked one.
  for (QPushButton* B : M->Buttons)
    if (B->text().toStdString() == *Line) {
      SelectTimeLine(B);
      return;
    }
}

// Makes the crossing in this row the selected one, shows it in the window title and moves every
// bound monitor to its row nearest in elapsed time. Row 0 is the title, so grid row and record
// number agree from 1 on.
void TfrmTimeLineAudit::SelectCell(size_t Index, int Row) {
  if (Index >= FMonitors.size()) return;
  TMonitor& M = *FMonitors[Index];
  if (!M.Table || Row < 1 || Row > M.Table->RecordCount()) return;
  M.Table->SetRecNo(Row);
  FSelectedElapsed = M.Table->Get("ElapsedTime").AsInt64();
  FSelectedCar = M.Table->Get("Car").AsString();
  TSessionInfo Session;
  {
    // The session is copied so the caption is built after the guard is released.
    TModelReadGuard G;
    Session = G.View().LiveSession();
  }
  setWindowTitle(QString::fromStdString(AuditSelectionCaption(FSelectedCar, FSelectedElapsed, Session)));
  for (auto& Each : FMonitors) {
    if (!Each->Table) continue;
    DbTable& T = *Each->Table;
    // FindNearest searches by the current index, so the table is first ordered by elapsed time;
    // that order is not undone here.
    T.SetIndexName("ElapsedTime");
    T.FindNearest({DbValue(FSelectedElapsed)});
    const int At = T.RecNo();
    Each->Grid->Refresh();
    if (At > 0) Each->Grid->SetCurrent(std::max(0, Each->Grid->Col()), At);
    Each->Grid->Invalidate();
  }
}

// Turns the cell's raw text into a typed value, adds the row's car, the selected car and the
// colours, and lets AuditCellLook decide the look. If that says not to draw, the cell stays as it
// was.
void TfrmTimeLineAudit::DrawCell(TMonitor& M, int Col, int Row, TCellLook& Look) {
  try {
    const int Field = M.Grid->FieldIndex(Col);
    if (Field < 0 || !M.Dataset || Row < 1 || Row >= M.Grid->RowCount()) return;
    TAuditCellInput In;
    In.Field = M.Dataset->FieldName(Field);
    if (IsTimeField(In.Field)) {
      int64_t V = 0;
      // A time cell that is empty or not a number leaves the value unset.
      if (TryStrToInt64(Look.Text, V)) In.Value = DbValue(V);
    } else if (!Look.Text.empty()) {
      In.Value = DbValue(Look.Text);
    }
    const int CarField = M.Dataset->FindField("Car");
    // The car is read from the grid's own row, so without a visible "Car" column RowCar is empty.
    const int CarCol = CarField >= 0 ? M.Grid->ColumnOfField(CarField) : -1;
    In.RowCar = CarCol >= 0 ? M.Grid->Cell(CarCol, Row) : std::string();
    In.SelectedCar = FSelectedCar;
    In.Background = Look.Background;
    In.TextColor = Look.TextColor;
    In.TeamCarColor = FLooks.TeamCarColor ? FLooks.TeamCarColor() : In.TeamCarColor;
    In.TimeFactor = FTimeFactor;
    const TAuditCellLook L = AuditCellLook(In);
    if (!L.Draw) return;
    Look.Text = L.Text;
    Look.Background = L.Background;
    Look.TextColor = L.TextColor;
    Look.Alignment = L.RightAligned ? TCellAlign::Right : TCellAlign::Center;
    Look.Indent = L.RightAligned ? 2 : 0;
    // A column narrower than its text and 5 pixels grows, once the paint is over.
    const int Wanted = QFontMetrics(M.Grid->font()).horizontalAdvance(QString::fromStdString(L.Text)) + 5;
    if (M.Grid->ColWidth(Col) < Wanted) {
      // Changing a width in mid-paint would disturb the grid, so it is posted to the event loop.
      // By then the monitor may be deleted or the columns changed, hence the QPointer and the
      // repeated tests. Columns only grow: a text 60 pixels wide asks for 65, and a later request
      // for 58 is ignored.
      QPointer<TDbGrid> Grid(M.Grid);
      QTimer::singleShot(0, this, [Grid, Col, Wanted] {
        if (Grid && Col < Grid->ColCount() && Grid->ColWidth(Col) < Wanted) Grid->SetColWidth(Col, Wanted);
      });
    }
  } catch (const std::exception&) {
    setWindowTitle("Error");
  }
}

// Applies the two checkable menu rows, reading their state from the menu, so the check must have
// changed before this runs.
void TfrmTimeLineAudit::toggleMenuItem() {
  if (isWindow()) {
    const bool OnTop = Checked("mnuStayOnTop");
    // Changing a window flag makes Qt hide the window, so it is shown again. That show leads
    // through showEvent back to this method, and the comparison is what stops the round from
    // repeating.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != OnTop) {
      const bool Shown = isVisible();
      setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
      if (Shown) show();
    }
  }
  std::string Team;
  {
    TModelReadGuard G;
    Team = G.View().TeamCar().Number;
  }
  for (auto& M : FMonitors) {
    // Tables not yet open are left to RefreshPass, which opens them and applies the filter itself.
    if (!M->Table || !M->Table->Active()) continue;
    ApplyTeamFilter(*M, Team);
    M->Table->Refresh();
    M->Grid->Refresh();
  }
}

// Copies the monitor pressed last; after a delete FSelected is null and nothing is copied until
// another is pressed.
void TfrmTimeLineAudit::CopyDataToClipboard() {
  TMonitor* M = FSelected ? MonitorOf(FSelected) : nullptr;
  if (!M) return;
  int32_t Decimals = 0;
  {
    TModelReadGuard G;
    Decimals = G.View().LiveSession().Decimals;
  }
  CopyDbGridToClipboard(*M->Grid, Options.ShowMinutes, Decimals);
}

void TfrmTimeLineAudit::SaveLayout() {
  if (FMonitors.empty()) return;
  const std::string Folder = FHooks.DataFolder ? FHooks.DataFolder() : std::string();
  // The first monitor's columns stand for all, since AddMonitor loads this one file for each new
  // monitor.
  FMonitors.front()->Grid->SaveColumns(Folder + kAuditLayoutFile);
  const std::string File = FHooks.SettingsBase ? FHooks.SettingsBase() + ".ini" : std::string();
  if (File.empty()) return;
  IniFile Ini(File);
  // Clears keys of a larger earlier layout: going from four monitors to two would otherwise leave
  // Line_2 and Line_3 behind.
  Ini.EraseSection(kAuditSection);
  // The place of a floating window is its frame's, its size its client's.
  const QRect R(pos(), size());
  Ini.WriteInteger(kAuditSection, "Top", R.y());
  Ini.WriteInteger(kAuditSection, "Left", R.x());
  Ini.WriteInteger(kAuditSection, "Width", R.width());
  Ini.WriteInteger(kAuditSection, "Height", R.height());
  Ini.WriteInteger(kAuditSection, "Monitors", static_cast<int32_t>(FMonitors.size()));
  for (size_t I = 0; I < FMonitors.size(); ++I)
    Ini.WriteString(kAuditSection, "Line_" + std::to_string(I), FMonitors[I]->Line.TimeLine);
  std::string Error;
  if (!Ini.UpdateFile(&Error) && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

// Restores place, monitors and size, in that order. Monitors beyond the saved count are not
// removed, and without a saved count one is assumed.
void TfrmTimeLineAudit::LoadLayout() {
  const IniFile Ini(SettingsFileName());
  // A place its own layout saved; else the window keeps the one its
  // window settings gave it. The frame goes there also when the window
  // manager has not framed the window yet (its first showing).
  if (isWindow() && Ini.ValueExists(kAuditSection, "Left") && Ini.ValueExists(kAuditSection, "Top"))
    PlaceWindowFrame(*this, QPoint(Ini.ReadInteger(kAuditSection, "Left", x()), Ini.ReadInteger(kAuditSection, "Top", y())));
  const int Count = Ini.ReadInteger(kAuditSection, "Monitors", 1);
  for (int I = 0; I < Count; ++I) {
    if (static_cast<size_t>(I) >= FMonitors.size()) {
      AddMonitor();
      // AddMonitor adds nothing while another monitor waits for its line. With a count of 3 and
      // the first still waiting, the size stays 1 at I = 1 and the loop has to stop before
      // indexing past the end.
      if (static_cast<size_t>(I) >= FMonitors.size()) break;
    }
    TMonitor& M = *FMonitors[static_cast<size_t>(I)];
    // A missing key keeps the line the monitor already has.
    M.Line.TimeLine = Ini.ReadString(kAuditSection, "Line_" + std::to_string(I), M.Line.TimeLine);
    for (QPushButton* B : M.Buttons)
      if (B->text().toStdString() == M.Line.TimeLine) {
        SelectTimeLine(B);
        break;
      }
  }
  // The size comes after the monitors, because each AddMonitor resizes the window.
  if (isWindow() && Ini.ValueExists(kAuditSection, "Width") && Ini.ValueExists(kAuditSection, "Height"))
    resize(Ini.ReadInteger(kAuditSection, "Width", width()), Ini.ReadInteger(kAuditSection, "Height", height()));
  toggleMenuItem();
}

// Gives all monitors equal widths, whatever they had: with W = 200 the third starts at x = 400.
void TfrmTimeLineAudit::LayOutMonitors() {
  if (FMonitors.empty()) return;
  const int W = MonitorWidth(contentsRect().width(), static_cast<int32_t>(FMonitors.size()));
  const int H = contentsRect().height();
  for (size_t I = 0; I < FMonitors.size(); ++I) {
    TMonitor& M = *FMonitors[I];
    M.GroupBox->setGeometry(static_cast<int>(I) * W, 0, W, H);
    const int Client = M.GroupBox->contentsRect().width();
    M.LineLabel->move(Client - 50, 10);
    // QRect's bottom is the last row inside, so a label at y = 10 and 30 high ends at 39 and the
    // grid starts at 41. The height is held at 0 or more for windows shorter than that.
    const int Top = M.LineLabel->geometry().bottom() + 2;
    M.Grid->setGeometry(0, Top, Client, std::max(0, M.GroupBox->contentsRect().height() - Top));
  }
}

void TfrmTimeLineAudit::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  if (FLooks.WindowColor) {
    QPalette P = palette();
    const TColor C = FLooks.WindowColor();
    // TColor keeps red in the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128,
    // blue 255.
    P.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    setPalette(P);
  }
  // The first showing creates one monitor; later ones match the buttons to the track and refresh.
  if (FMonitors.empty())
    AddMonitor();
  else
    UpdateTimeLineButtons();
  toggleMenuItem();
}

void TfrmTimeLineAudit::resizeEvent(QResizeEvent* Event) {
  TAnalysisWindow::resizeEvent(Event);
  LayOutMonitors();
}

// Sees events of the group box, label, grid and viewport before they do. Presses are only noted in
// FSelected and passed on, while a double click on a label is consumed after the line prompt.
bool TfrmTimeLineAudit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress) {
    for (auto& M : FMonitors) {
      if (Watched == M->GroupBox || Watched == M->LineLabel) FSelected = static_cast<QWidget*>(Watched);
      if (Watched == M->Grid->Viewport() || Watched == M->Grid) FSelected = M->Grid;
    }
  } else if (Event->type() == QEvent::MouseButtonDblClick) {
    for (size_t I = 0; I < FMonitors.size(); ++I)
      if (Watched == FMonitors[I]->LineLabel) {
        setTimeLine(I);
        return true;
      }
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

// Names must match TimeLineAuditMenuRows; one without a branch here, such as the separator, does
// nothing.
void TfrmTimeLineAudit::MenuCommand(const std::string& Item) {
  if (Item == "mnuAddMonitor")
    AddMonitor();
  else if (Item == "mnuDeleteMonitor")
    DeleteMonitor();
  else if (Item == "SaveLayout1")
    SaveLayout();
  else if (Item == "LoadLayout1")
    LoadLayout();
  else if (Item == "mnuTeamCarOnly" || Item == "mnuStayOnTop")
    toggleMenuItem();
  else if (Item == "mnuCopyDataToClipboard")
    CopyDataToClipboard();
  else if (Item == "mnuCopyImagetoClipboard")
    ::CopyToClipboard(this, FHooks.Prompts);
  else if (Item == "mnuClearData")
    ClearData();
}
