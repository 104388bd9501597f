/*
 * Shows the pit stop table of a TPitStopAnalysis core in a grid and turns menu clicks, title
 * clicks and settings into rebuilds of that table. FormShow is the main path: it drops the table,
 * lets the core build it again from the checked menu items, then copies the colours and rows that
 * the paint handler draws from. The core calls back through its Host when a table has been
 * created, so the grid is bound and its columns laid out then. Live session data is read under
 * FeedBufferLock and copied, so painting needs no lock. The dataset wraps the core's table, so the
 * grid must let go of it, and it must be destroyed, before the table is dropped.
 */
#include "windows/pitwall/PitStopAnalysisWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/FileNames.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "platform/export/Dataset.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/GridPrint.h"
#include "windows/pitwall/GridWindow.h"
#include "windows/pitwall/WindowPlace.h"

namespace {

constexpr const char* kAnalysisSection = "frmPitStopAnalysis";
constexpr const char* kAnalysisCaption = "ZU2 - Pit Stop Analysis";
constexpr const char* kLayoutFile = "ZU2_PitStops.dbg";

bool OneOf(const std::string& Name, std::initializer_list<const char*> Names) {
  return std::any_of(Names.begin(), Names.end(), [&](const char* N) { return Name == N; });
}

// The class item's name: "mnu" + the class name made a file name, "-" as "_", no blanks.
std::string ClassItemName(const std::string& Class) {
  // The name serves both as the action's object name and as its key in the ini file, so it must
  // come out the same on each run. If CleanFileName leaves "GT3-Pro Am" as it is, the result is
  // "mnuGT3_ProAm".
  std::string S = CleanFileName(Class);
  std::replace(S.begin(), S.end(), '-', '_');
  std::erase(S, ' ');
  return "mnu" + S;
}

}  // namespace

// The table under the names the user sees ("Pit+1", not its column "PitP1").
class TfrmPitStopAnalysis::TDataset : public TDbTableDataset {
 public:
  explicit TDataset(DbTable& Table) : TDbTableDataset(Table) {}
  // Positions in PitStopFields() match the table's field positions, so the index serves both. An
  // index outside that list falls back to the table's own column name.
  std::string FieldName(int Field) const override {
    const auto& Fields = PitStopFields();
    return Field >= 0 && static_cast<size_t>(Field) < Fields.size() ? Fields[static_cast<size_t>(Field)].Name
                                                                    : TDbTableDataset::FieldName(Field);
  }
};

// The rows are built once, on the first call, and the same list is returned afterwards. The names
// are the keys that MenuClick, Options and ColumnOptions look up, so renaming a row means changing
// those places too.
const std::vector<TMenuRow>& PitStopAnalysisMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .Checkable = true, .Checked = On});
    };
    Cmd("mnuSetBaseLaptime", "Set Base Laptime");
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Ctrl+Shift+C");
    Cmd("mnuClose", "Close", "Shift+F2");
    R.push_back({.Name = "N2", .Caption = "-"});
    Check("mnuTimelostvsLeader", "Timelost vs. Leader");
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuHideColumn", "Hide Column");
    Cmd("mnuResetColumns", "Reset Columns");
    Check("mnuShowLn", "Show All Logical Sections");
    Check("mnuShowSn", "Show Physical Sections");
    Check("mnuShowIn", "Show Intermediate Sections");
    Check("mnuShowCustomSections", "Show Custom Sections");
    Check("mnuShowPrePitLaptimes", "Show Pre Pit Laptimes", true);
    Check("mnuShowPostPitLaptimes", "Show Post Pit Laptimes", true);
    Check("mnuShowAll", "Show All Cars");
    Check("mnuAddPitStopAtChecker", "Add Pit Stop At Checker", true);
    Check("mnuEngine", "Engine", true);
    Check("mnuExcludeOtherClasses", "Exclude Other Classes");
    R.push_back({.Name = "mnuClasses", .Caption = "Classes"});
    // The sub-menu starts with this single entry, which is not checkable. ppmMenuPopup adds the
    // checkable class items behind it, and the loops over the sub-menu skip it by its name.
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Check("mnuCarColorRows", "Car Color Rows");
    Cmd("Savelayout1", "Save layout");
    Cmd("mnuLoadLayout", "Load Layout");
    Cmd("mnuSetFont", "Set Font");
    R.push_back({.Name = "N3", .Caption = "-"});
    Check("mnuExcludenonGreenStops", "Exclude non-Green Stops");
    Check("mnuCustomFilter", "Custom Filter");
    R.push_back({.Name = "mnuDeleteEmptyPITLANEstops",
                 .Caption = "Delete Empty PITLANE stops",
                 .Hint = "Delete Empty PitStops"});
    return R;
  }();
  return Rows;
}

TfrmPitStopAnalysis::TfrmPitStopAnalysis(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kAnalysisSection);
  setWindowTitle(kAnalysisCaption);
  QFont Font("Tahoma");
  Font.setPointSize(8);
  setFont(Font);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  dbgResults = new TDbGrid(this);
  dbgResults->setObjectName("dbgResults");
  dbgResults->setFont(Font);
  dbgResults->SetFixedRows(1);
  dbgResults->SetRowSelect(true);
  Layout->addWidget(dbgResults);
  FCore = std::make_unique<TPitStopAnalysis>(0);
  ppmMenu.setObjectName("ppmMenu");
  Menu = BuildPopupMenu(ppmMenu, PitStopAnalysisMenuRows(), this);
  ConnectMenuItems(*this, Menu, [this](const std::string& N) { MenuClick(N); });
  // Hiding needs a column to act on, so the item stays disabled until the event filter sees the
  // mouse on the grid.
  if (QAction* H = Item("mnuHideColumn")) H->setEnabled(false);
  QObject::connect(&ppmMenu, &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
  AttachPopupMenu(*dbgResults, ppmMenu);

  TPitStopAnalysis::THost& H = FCore->Host;
  H.Caption = [this] { return windowTitle().toStdString(); };
  H.SetCaption = [this](const std::string& C) { setWindowTitle(QString::fromStdString(C)); };
  H.Floating = [this] { return isWindow(); };
  // The core calls this once it has a new table. Binding comes first because the column set-up
  // works on the columns the grid takes from the dataset.
  H.TableCreated = [this] {
    BindTable();
    ColumnSetUp();
  };
  // While the core holds the window suspended, the paint handler leaves the data cells alone, so
  // no half-changed state is drawn.
  H.Suspend = [this] { FSuspended = true; };
  H.Resume = [this] { FSuspended = false; };
  H.FilterError = [this](const std::string& E) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E, TMessageKind::Error);
  };

  // Painting reads only the rows copied at the last refresh.
  dbgResults->SetDrawCellHandler([this](int Col, int Row, const TCellState& State, TCellLook& Look) {
    if (State.Fixed || Row < 1) {
      Look.Background = FTitleColor;  // the title row in the main settings' title colour
      return;
    }
    if (FSuspended) return;
    try {
      const int Field = dbgResults->FieldIndex(Col);
      // Grid row 0 is the title, so grid row 1 shows FRows[0]. With 12 rows copied, Row 12 is the
      // last one drawn and Row 13 returns here.
      if (Field < 0 || static_cast<size_t>(Row) > FRows.size()) return;
      const auto& Fields = PitStopFields();
      if (static_cast<size_t>(Field) >= Fields.size()) return;
      const std::vector<DbValue>& Values = FRows[static_cast<size_t>(Row - 1)];
      // Field 1 holds the car number; FormatCell gets it beside the cell's own value because
      // colours can depend on the car as well as on the column.
      const TPitStopCellLook L =
          FormatCell(FPaint, Fields[static_cast<size_t>(Field)].Name, Fields[static_cast<size_t>(Field)].Type,
                     Values[static_cast<size_t>(Field)], Row, Values[1].AsString());
      if (!L.Draw) return;
      // A selected cell keeps the colours the grid has already put in Look, so the selection stays
      // visible over car and class colours.
      Look.Background = State.Selected ? Look.Background : L.Background;
      Look.TextColor = State.Selected ? Look.TextColor : L.TextColor;
      Look.Text = L.Text;
      Look.Alignment = L.Alignment == TPitStopAlign::Right    ? TCellAlign::Right
                       : L.Alignment == TPitStopAlign::Center ? TCellAlign::Center
                                                              : TCellAlign::Left;
      Look.Indent = L.Alignment == TPitStopAlign::Right ? 5 : 2;
    } catch (const std::exception&) {
      // The cell stays as far as it got; the next paint draws it again.
    }
  });
  QObject::connect(dbgResults, &TStringGrid::cellDoubleClicked, this, [this](int, int Row) {
    if (Row < 1 || static_cast<size_t>(Row) > FRows.size() || !FHooks.ShowTimeCard) return;
    // The row is looked up in the copied rows, not in the table, so the click finds the car that
    // is drawn there. The number is trimmed, and a blank one opens nothing.
    const std::string Car = Trim(FRows[static_cast<size_t>(Row - 1)][1].AsString());
    if (!Car.empty()) FHooks.ShowTimeCard(Car);
  });
  // Mouse events go to the grid's viewport, so the filter sits there. Tracking makes Qt send moves
  // without a pressed button, which the filter needs to switch "Hide Column" while the mouse only
  // hovers.
  dbgResults->Viewport()->installEventFilter(this);
  dbgResults->Viewport()->setMouseTracking(true);

  resize(640, 480);
  MakeToolWindow(*this);
  setWindowFlag(::Qt::WindowStaysOnTopHint, true);
  setWindowTitle("Pit Stops ");
}

TfrmPitStopAnalysis::~TfrmPitStopAnalysis() {
  // The order matters: the grid drops its pointer to the dataset, the dataset goes, and only then
  // the table it was built over.
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  FCore->DropTable();
}

std::string TfrmPitStopAnalysis::DataFolder() const { return FHooks.DataFolder ? FHooks.DataFolder() : std::string(); }

std::string TfrmPitStopAnalysis::SettingsFile() const {
  // The hook gives a path without its extension. Without the hook a fixed base name in the data
  // folder is used, so ".ini" is added in both cases.
  return (FHooks.SettingsBase ? FHooks.SettingsBase() : DataFolder() + "Korvane") + ".ini";
}

QAction* TfrmPitStopAnalysis::Item(const std::string& Name) const { return FindMenuItem(*this, Menu, Name); }

bool TfrmPitStopAnalysis::Checked(const std::string& Name) const {
  // An unknown name counts as not checked, so callers need no test of their own.
  const QAction* A = Item(Name);
  return A && A->isChecked();
}

IGridDataset* TfrmPitStopAnalysis::Dataset() const { return FDataset.get(); }

int TfrmPitStopAnalysis::TextWidth(const std::string& Text) const {
  return QFontMetrics(dbgResults->font()).horizontalAdvance(QString::fromStdString(Text));
}

TPitStopOptions TfrmPitStopAnalysis::Options() const {
  TPitStopOptions O;
  O.ShowAll = Checked("mnuShowAll");
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.TimelostVsLeader = Checked("mnuTimelostvsLeader");
  O.ShowPrePitLaptimes = Checked("mnuShowPrePitLaptimes");
  O.ShowPostPitLaptimes = Checked("mnuShowPostPitLaptimes");
  O.AddPitStopAtChecker = Checked("mnuAddPitStopAtChecker");
  O.ExcludeNonGreenStops = Checked("mnuExcludenonGreenStops");
  O.CustomFilterOn = Checked("mnuCustomFilter");
  O.CustomFilter = CustomFilter;
  // Class items are keyed by their visible text, which is the class name, not by the cleaned
  // object name. Items hidden because their class is absent are passed on too, with the check they
  // last had.
  if (QMenu* Classes = Menu.SubMenu("mnuClasses"))
    for (QAction* A : Classes->actions())
      if (A->objectName() != "mnuAllClasses" && A->isCheckable())
        O.ClassItems[A->text().toStdString()] = A->isChecked();
  return O;
}

TPitStopColumnOptions TfrmPitStopAnalysis::ColumnOptions() const {
  TPitStopColumnOptions O;
  O.ShowPrePitLaptimes = Checked("mnuShowPrePitLaptimes");
  O.ShowPostPitLaptimes = Checked("mnuShowPostPitLaptimes");
  O.Engine = Checked("mnuEngine");
  O.LogicalSections = Checked("mnuShowLn");
  O.PhysicalSections = Checked("mnuShowSn");
  O.IntermediateSections = Checked("mnuShowIn");
  O.CustomSections = Checked("mnuShowCustomSections");
  // The lookup takes the lock on each call because it runs later, while column widths are worked
  // out, when no lock is held. A section that is not in the track data gives an empty type.
  O.SectionType = [](const std::string& Name) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t I = FindSection(Name);
    return I >= 0 && static_cast<size_t>(I) < TrackData.SectionList.size()
               ? TrackData.SectionList[static_cast<size_t>(I)].SectionType
               : std::string();
  };
  return O;
}

void TfrmPitStopAnalysis::BindTable() {
  // The old dataset is detached from the grid before it is destroyed. If the core has no table the
  // grid is left without a dataset, which is how RefreshPitStops clears it.
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  if (DbTable* T = FCore->Table()) {
    FDataset = std::make_unique<TDataset>(*T);
    dbgResults->SetDataset(FDataset.get());
  }
}

void TfrmPitStopAnalysis::ReadRows() {
  // The copy is emptied first, so a missing or closed table leaves no old rows to be painted.
  FRows.clear();
  DbTable* T = FCore->Table();
  if (!T || !T->Active()) return;
  // Walking the table moves its current record, so the position is noted here and put back after
  // the loop. RefreshPitStops relies on that to select the same record in the grid again.
  const int Keep = T->RecNo();
  const int Count = T->FieldCount();
  for (T->First(); !T->Eof(); T->Next()) {
    std::vector<DbValue> Row;
    Row.reserve(static_cast<size_t>(Count));
    // Values are stored in field order, so the paint handler can index a row directly with the
    // grid's field index.
    for (int F = 0; F < Count; ++F) Row.push_back(T->Field(F).Value());
    FRows.push_back(std::move(Row));
  }
  if (Keep > 0) T->SetRecNo(Keep);
}

void TfrmPitStopAnalysis::BuildPaint() {
  TPitStopPaint& P = FPaint;
  // Cars that have left the feed must not keep their colours, so the map is filled afresh. If two
  // competitors share a number, the later one in the list wins.
  P.Cars.clear();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      P.Cars[C.Number] = {C.ClassName, GetClassColor(C.ClassName), C.CarColor, C.PenColor};
    P.TeamCarList = TeamCarNumbers;
    P.ShadeColor = Shaded;
    P.DefaultCarColor = DefaultCarColor;
    P.MinimumRequiredTime = MinimumRequiredTime;
    P.PitBoxToPitOutTime = PitBoxToPitOutTime;
    P.TimeFactor = LiveSession.TimeFactor;
    P.Decimals = LiveSession.Decimals;
    P.Minutes = ShowMinutes != 0;
    FTitleColor = Title;
  }
  // The hooks are called after the lock is released, so the feed is not held up by whatever they
  // do. Without its hook the window colour is white, and the team and highlight colours keep the
  // values already in FPaint.
  P.WindowColor = FHooks.MainColor ? FHooks.MainColor() : TColor(0x00FFFFFF);
  if (FHooks.TeamCarColor) P.TeamCarColor = FHooks.TeamCarColor();
  if (FHooks.HighlightColor) P.HighlightColor = FHooks.HighlightColor();
  P.CarColorRows = Checked("mnuCarColorRows");
}

// Has the core bring the table up to date, then renews everything that painting reads. Colours and
// rows are copied before the grid is refreshed and repainted, so the next paint finds both from
// the same refresh.
void TfrmPitStopAnalysis::RefreshPitStops() {
  dbgResults->setFont(font());
  FCore->RefreshPitStops(Options());
  // With no table left, binding takes the old dataset off the grid. With a table but no dataset,
  // the grid still has to be bound here; if TableCreated has done it already, neither branch runs.
  if (!FCore->Table()) {
    BindTable();
  } else if (!FDataset) {
    BindTable();
  }
  BuildPaint();
  ReadRows();
  dbgResults->Refresh();
  if (DbTable* T = FCore->Table(); T && T->Active() && T->RecNo() > 0) dbgResults->SetCurrent(0, T->RecNo());
  dbgResults->Invalidate();
}

// Rebuilds the table from nothing and is used by show events and by most menu commands. Since it
// drops the table, sorting and current record are not carried over by the table itself.
void TfrmPitStopAnalysis::FormShow() {
  setProperty("DockSiteEnabled", isWindow() && !(FHooks.DockingLocked && FHooks.DockingLocked()));
  // A docked window does no work while it or its parent is out of sight; its show event calls this
  // again later. A floating window goes on even when hidden.
  if (!isWindow()) {
    const QWidget* P = parentWidget();
    if (!isVisible() || (P && !P->isVisible())) return;
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Without competitors there is nothing to rebuild from, so the table and rows already on
    // screen are kept.
    if (LiveCompetitors.empty()) return;
  }
  dbgResults->SetDataset(nullptr);
  FDataset.reset();
  FCore->DropTable();
  RefreshPitStops();
  // A column whose name is not among the pit stop fields, such as one from a stored layout, makes
  // the whole set fall back to the default. The empty sender is needed: any other would make
  // ResetColumns call FormShow again.
  for (const TDbGridColumn& C : dbgResults->Columns())
    if (PitStopFieldIndex(C.FieldName) < 0) {
      ResetColumns("");
      return;
    }
}

void TfrmPitStopAnalysis::ColumnSetUp() {
  // The default columns are set first, so a missing layout file or one that fails to load still
  // leaves a usable grid.
  ResetColumns("");
  const std::string File = DataFolder() + kLayoutFile;
  if (std::filesystem::exists(File)) {
    std::string Error;
    dbgResults->LoadColumns(File, &Error);  // a layout that does not load is ignored
    std::vector<TDbGridColumn> Columns = dbgResults->Columns();
    const TPitStopColumnOptions O = ColumnOptions();
    // A layout file carries its own widths, so columns the menu options switch off are set to 0
    // again after loading.
    for (TDbGridColumn& C : Columns)
      if (PitStopColumnHidden(C.FieldName, O)) C.Width = 0;
    dbgResults->SetColumns(Columns);
  }
  // Fewer than six columns is taken as a broken layout: five bring the default back, six are kept.
  // LoadLayout draws the line at the same count.
  if (dbgResults->Columns().size() < 6) ResetColumns("");
}

// Sender is the menu item that asked for the reset. An empty one means an internal call, which
// skips the rebuild, so FormShow and ColumnSetUp can call this without going round in a circle.
void TfrmPitStopAnalysis::ResetColumns(const std::string& Sender) {
  if (!Sender.empty()) FormShow();
  dbgResults->setFont(font());
  dbgResults->DefaultColumns();
  std::vector<TDbGridColumn> Columns = dbgResults->Columns();
  const TPitStopColumnOptions O = ColumnOptions();
  // Widths are measured as text in the grid's font, so the font is set on the grid before any
  // column is sized.
  const auto Width = [this](const std::string& T) { return TextWidth(T); };
  for (TDbGridColumn& C : Columns) C.Width = PitStopColumnWidth(C.FieldName, O, Width);
  dbgResults->SetColumns(Columns);
  if (FHooks.TabZU2Show) FHooks.TabZU2Show();
  if (OneOf(Sender, {"mnuShowLn", "mnuShowPrePitLaptimes", "mnuShowPostPitLaptimes", "mnuEngine"}))
    SaveSettings(static_cast<const std::string*>(nullptr));
}

void TfrmPitStopAnalysis::SelectIndex(int Column) {
  DbTable* T = FCore->Table();
  const int Field = dbgResults->FieldIndex(Column);
  if (!T || !T->Active() || Field < 0 || !FDataset) return;
  const std::string Name = FDataset->FieldName(Field);
  // Sort remembers the clicked column between clicks, and ApplyPitStopSort then applies that state
  // to the table. If the table refuses, the grid and the copied rows stay as they were.
  Sort.Click(Name);
  try {
    ApplyPitStopSort(Sort, Name, *T);
  } catch (const DbError&) {
    return;
  }
  // Sorting changes which record stands in which row, and painting goes by row number, so the copy
  // has to be read again before the repaint.
  ReadRows();
  dbgResults->Refresh();
  dbgResults->Invalidate();
}

void TfrmPitStopAnalysis::SetBaseLaptime() {
  DbTable* T = FCore->Table();
  const int Record = dbgResults->CurrentRecord();
  if (!T || !T->Active() || Record < 1 || !FHooks.Prompts) return;
  // The core works on the table's current record, so the grid's selected record is made current
  // first. A record number of 0 afterwards means there is none, and nothing is asked.
  T->SetRecNo(Record);
  if (T->RecNo() == 0) return;
  const std::optional<double> Current = FCore->CurrentBaseLap();
  std::string Value = Current ? DbValue(*Current).AsString() : std::string();
  // The dialog is open without the lock held, so the feed can go on while the user types.
  // Cancelling leaves here before anything is changed.
  if (!FHooks.Prompts->InputQuery("Set base laptime", "Lap " + std::to_string(FCore->CurrentLap()), Value)) return;
  bool Separate = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Tells the core whether the pit lane has a control line of its own, apart from the one on the
    // track.
    Separate = TrackData.PitControlLine != TrackData.ControlLine;
  }
  try {
    const std::optional<double> V = BaseLaptimeValue(Value);
    // Text that gives no number is thrown into the same handler as a failure in the core, so both
    // end in one message. The rows are read again either way.
    if (!V) throw std::runtime_error("no number");
    FCore->SetBaseLaptime(*V, Separate);
  } catch (const std::exception&) {
    FHooks.Prompts->ShowMessage("invalid laptime", TMessageKind::Error);
  }
  ReadRows();
  dbgResults->Refresh();
  dbgResults->Invalidate();
}

void TfrmPitStopAnalysis::setCustomFilter() {
  // The text is asked for only when the filter has just been switched on. Cancelling keeps the
  // previous text with the filter still on; switching off asks nothing, and the rebuild below runs
  // in all these cases.
  if (Checked("mnuCustomFilter") && FHooks.Prompts) {
    std::string Value = CustomFilter;
    if (FHooks.Prompts->InputQuery("Set Custom Filter", "Enter Filter. Times in seconds. (" + CustomFilter + ")",
                                   Value))
      CustomFilter = Value;
  }
  FormShow();
}

// Brings the class items in line with the classes in the session each time the menu opens. The
// names are copied under the lock first, so actions can be created and an ini file read without
// holding it.
void TfrmPitStopAnalysis::ppmMenuPopup() {
  QMenu* Classes = Menu.SubMenu("mnuClasses");
  QAction* Exclude = Item("mnuExcludeOtherClasses");
  std::vector<std::string> Names;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TClassLeader& K : ClassList) Names.push_back(K.Name);
  }
  // With a single class there is nothing to choose, so both class entries are hidden; from two
  // classes on they are shown.
  const bool Several = Names.size() >= 2;
  if (Exclude) Exclude->setVisible(Several);
  if (Classes) Classes->menuAction()->setVisible(Several);
  if (!Several || !Classes) return;
  for (QAction* A : Classes->actions()) {
    if (A->objectName() == "mnuAllClasses") continue;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Items of absent classes are hidden, not deleted, so their check mark is still there when the
    // class comes back.
    if (FindRaceClass(A->text().toStdString(), false) < 0) A->setVisible(false);
  }
  for (const std::string& Class : Names) {
    if (Trim(Class).empty()) continue;
    QAction* Found = nullptr;
    for (QAction* A : Classes->actions())
      if (A->objectName() != "mnuAllClasses" && A->text().toStdString() == Class) Found = A;
    if (Found) {
      Found->setVisible(true);
      continue;
    }
    const std::string Name = ClassItemName(Class);
    auto* A = new QAction(QString::fromStdString(Class), this);
    A->setObjectName(QString::fromStdString(Name));
    A->setCheckable(true);
    IniFile Ini(DataFolder() + "ClassMenus.ini");
    // A new item takes its check from this window's section if the file has one, otherwise from
    // the main window's. A class found in neither starts checked, so its cars are not left out.
    const std::string S = Ini.SectionExists(kAnalysisSection) ? kAnalysisSection : "frmMain";
    A->setChecked(Ini.ReadBool(S, Name, true));
    Classes->addAction(A);
    FClassItems.push_back(Name);
    // The item is created only once per class, so it is connected only once. Its name is also kept
    // in FClassItems, which lets MenuClick accept it.
    QObject::connect(A, &QAction::triggered, this, [this, Name] { updateMenuItem(Name); });
  }
}

void TfrmPitStopAnalysis::updateMenuItem(const std::string& Name) {
  if (Name == "mnuAllClasses") {
    if (QMenu* Classes = Menu.SubMenu("mnuClasses"))
      for (QAction* A : Classes->actions())
        if (A->isCheckable() && A->objectName() != "mnuAllClasses") A->setChecked(true);
  }
  // The null pointer stands for the window's own settings file. Saving comes before the rebuild,
  // so the choice is already stored when the table is made again.
  SaveSettings(static_cast<const std::string*>(nullptr));
  FormShow();
  dbgResults->Invalidate();
  if (FHooks.TabZU2Show) FHooks.TabZU2Show();
}

void TfrmPitStopAnalysis::LoadLayout() {
  const std::string File = DataFolder() + kLayoutFile;
  if (std::filesystem::exists(File)) {
    std::string Error;
    dbgResults->LoadColumns(File, &Error);
  }
  // A usable layout goes through updateMenuItem, which saves it and rebuilds the table. Otherwise
  // the non-empty sender makes ResetColumns rebuild the table before it restores the default
  // columns.
  if (dbgResults->Columns().size() > 5)
    updateMenuItem("mnuLoadLayout");
  else
    ResetColumns("mnuResetColumns");
}

void TfrmPitStopAnalysis::Savelayout() {
  // The grid's columns go with the shared window state, beside the settings file.
  SaveSettings(static_cast<const std::string*>(nullptr));
}

bool TfrmPitStopAnalysis::PrintGrid(TPrintJob& Job, const std::string& Stamp) {
  std::string Title;
  int Decimals = 3;
  bool Minutes = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The title and number format are copied under the lock, which is released before the print
    // job starts, so a slow printer does not hold up the feed.
    Title = windowTitle().toStdString() + " " + LiveSession.EventName + "-" + LiveSession.TrackName +
            " (Printed at:" + Stamp + ")";
    Decimals = LiveSession.Decimals;
    Minutes = ShowMinutes != 0;
  }
  const int Dpi = Job.DpiX() > 0 ? Job.DpiX() : 96;
  // Margins are multiplied by dots per inch: 0.5 at 300 dpi gives 150 dots. If the job reports no
  // resolution, 96 is used and the same margin is 48. Fractions are cut off.
  const int X = static_cast<int>(PrintMargins.Left * Dpi), Y = static_cast<int>(PrintMargins.Top * Dpi);
  if (!Job.BeginDoc(Title)) return false;
  QPainter& P = Job.Canvas();
  QFont F = P.font();
  F.setPointSize(10);
  P.setFont(F);
  P.setPen(::Qt::black);
  const QString Head = QApplication::applicationName() + " - " + kAnalysisCaption;
  const int Line = QFontMetrics(F, Job.Device()).height();
  P.drawText(X, Y + Line, Head);
  PrintDbGrid(Job, *dbgResults, Title, Y + Line + Line, 0, Minutes, Decimals, false, FHooks.Prompts);
  // PrintDbGrid draws with the same painter, so font and pen are set again before the heading is
  // repeated at the foot of the page.
  P.setFont(F);
  P.setPen(::Qt::black);
  Job.Canvas().drawText(X, Job.PageHeight() - Job.OffsetY() - Line, Head);
  return Job.EndDoc();
}

void TfrmPitStopAnalysis::MenuClick(const std::string& Name) {
  // A command can open a dialog, and events go on while it is open. The flag drops a second click
  // until the first command is done.
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    if (OneOf(Name,
              {"mnuTimelostvsLeader", "mnuShowAll", "mnuExcludeOtherClasses", "mnuCarColorRows", "mnuAllClasses"})) {
      updateMenuItem(Name);
    } else if (OneOf(Name, {"mnuResetColumns", "mnuShowLn", "mnuShowSn", "mnuShowIn", "mnuShowCustomSections",
                            "mnuShowPrePitLaptimes", "mnuShowPostPitLaptimes", "mnuEngine"})) {
      ResetColumns(Name);
    } else if (OneOf(Name, {"mnuRefresh", "mnuAddPitStopAtChecker", "mnuExcludenonGreenStops"})) {
      FormShow();
    } else if (Name == "mnuCustomFilter") {
      setCustomFilter();
    } else if (Name == "mnuSetBaseLaptime") {
      SetBaseLaptime();
    } else if (Name == "mnuDeleteEmptyPITLANEstops") {
      TPitStopAnalysis::DeleteEmptyPitStops();
      // The table still holds the deleted stops, so it is taken down at once, in the order the
      // dataset needs. FormShow alone could return early and leave them on screen.
      dbgResults->SetDataset(nullptr);
      FDataset.reset();
      FCore->DropTable();
      FormShow();
    } else if (Name == "mnuHideColumn") {
      if (ActiveColumn >= 0) {
        std::vector<TDbGridColumn> Columns = dbgResults->Columns();
        if (static_cast<size_t>(ActiveColumn) < Columns.size()) {
          // Hiding sets the width to 0 and keeps the column in the list, so the column count does
          // not change.
          Columns[static_cast<size_t>(ActiveColumn)].Width = 0;
          dbgResults->SetColumns(Columns);
        }
      }
    } else if (Name == "Savelayout1") {
      Savelayout();
    } else if (Name == "mnuLoadLayout") {
      LoadLayout();
    } else if (Name == "mnuSetFont" && FHooks.Prompts) {
      if (QFont Font; AskFont(*FHooks.Prompts, font(), Font)) {
        setFont(Font);
        dbgResults->setFont(Font);
        FormShow();
      }
    } else if (Name == "mnuSaveCSV" && FHooks.Prompts) {
      SaveCsvAs(*FHooks.Prompts, [this](const std::string& File) { ExportDbGridToCsv(FDataset.get(), File); });
    } else if (Name == "mnuPrint" && FHooks.Prompts) {
      PrintWithDialog(*FHooks.Prompts, [this](TPrintJob& Job, const std::string& Stamp) { PrintGrid(Job, Stamp); });
    } else if (Name == "mnuCopyToClipboard") {
      int Decimals = 3;
      bool Minutes = false;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        Decimals = LiveSession.Decimals;
        Minutes = ShowMinutes != 0;
      }
      CopyDbGridToClipboard(*dbgResults, Minutes, Decimals);
    } else if (Name == "mnuCopyImageToClipboard") {
      CopyToClipboard(dbgResults, FHooks.Prompts);
    } else if (Name == "mnuClose") {
      // A docked window belongs to its dock site, so the command closes it only while it floats.
      if (isWindow()) hide();
    } else if (std::find(FClassItems.begin(), FClassItems.end(), Name) != FClassItems.end()) {
      updateMenuItem(Name);
    }
  } catch (const std::exception&) {
  }
  FMenuBusy = false;
}

void TfrmPitStopAnalysis::Undock() { UndockOnTop(*this, WindowPosition); }

void TfrmPitStopAnalysis::KeepOnDesktop() { KeepWholeOnDesktop(*this, FHooks.Desktop); }

void TfrmPitStopAnalysis::LoadSettings(const std::string* FileName) {
  std::string File = FileName ? *FileName : SettingsFile();
  // The file named after the program is tried only when no name was passed and the usual file is
  // missing. If neither exists, the usual name is kept and the defaults given to the reads apply.
  if (!FileName && !std::filesystem::exists(File)) {
    const std::string Exe = QApplication::applicationFilePath().toStdString() + ".ini";
    if (std::filesystem::exists(Exe)) File = Exe;
  }
  IniFile Ini(File);
  LoadSettings(Ini);
}

void TfrmPitStopAnalysis::SaveSettings(const std::string* FileName) {
  IniFile Ini(FileName ? *FileName : SettingsFile());
  SaveSettings(Ini);
  // The values written so far are brought to the disk here. The overload that takes an IniFile
  // leaves this step to its caller.
  Ini.UpdateFile();
}

void TfrmPitStopAnalysis::LoadSettings(IniFile& Ini) {
  const std::string S = kAnalysisSection;
  // A docked window gets its place from its dock site, so the stored position and size are applied
  // only while it floats.
  if (isWindow()) {
    PlaceWindowFrame(*this, QPoint(Ini.ReadInteger(S, "Left", 0), Ini.ReadInteger(S, "Top", 0)));
    resize(Ini.ReadInteger(S, "width", 640), Ini.ReadInteger(S, "height", 480));
  }
  QFont F = font();
  F.setFamily(QString::fromStdString(Ini.ReadString(S, "Font", dbgResults->font().family().toStdString())));
  // The size is held at 1 or more because Qt accepts no point size of 0 or less, and a font set in
  // pixels reports -1.
  F.setPointSize(std::max(1, Ini.ReadInteger(S, "FontSize", dbgResults->font().pointSize())));
  setFont(F);
  dbgResults->setFont(F);
  CustomFilter = Ini.ReadString(S, "CustomFilter", CustomFilter);
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() : std::string();
  LoadFormState(*this, Ini, Base.empty() ? std::string() : std::filesystem::path(Base).parent_path().string());
  // Docking is tried after the form state is loaded. When the settings do not lead to a dock site,
  // a window that is docked at the moment is floated first, and only then is its stored visibility
  // applied.
  if (!DockFromSettings(*this, Ini, S, false, "", FHooks.Site)) {
    if (!isWindow()) Undock();
    // A window being made is shown by the command that made it: shown here
    // and hidden again at once, the window manager can miss its frame.
    const bool Visible = Ini.ReadBool(S, "Visible", false);
    if (testAttribute(Qt::WA_WState_Created) || !Visible) setVisible(Visible);
  }
  KeepOnDesktop();
}

void TfrmPitStopAnalysis::SaveSettings(IniFile& Ini) {
  const std::string S = kAnalysisSection;
  Ini.WriteBool(S, "Docked", !isWindow());
  // Only the keys for the current state are written: docked, the site and parent class; floating,
  // the position and size. Docking therefore does not overwrite the stored floating place here.
  if (!isWindow()) {
    if (TDockSite* D = DockSiteOf(*this); D && D->Widget())
      Ini.WriteString(S, "DockSite", D->Widget()->objectName().toStdString());
    if (parentWidget()) Ini.WriteString(S, "DockParentClass", parentWidget()->metaObject()->className());
  } else {
    Ini.WriteInteger(S, "Left", x());
    Ini.WriteInteger(S, "Top", y());
    Ini.WriteInteger(S, "Width", width());
    Ini.WriteInteger(S, "Height", height());
  }
  Ini.WriteBool(S, "Visible", IsOpenWindow(*this));
  Ini.WriteString(S, "Font", font().family().toStdString());
  Ini.WriteInteger(S, "FontSize", font().pointSize());
  Ini.WriteString(S, "CustomFilter", CustomFilter);
  const std::string Base = FHooks.SettingsBase ? FHooks.SettingsBase() : std::string();
  WriteFormState(*this, Ini, false, Base.empty() ? std::string() : std::filesystem::path(Base).parent_path().string());
}

void TfrmPitStopAnalysis::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Qt marks the widget visible before it sends this event, so the visibility test for a docked
  // window in FormShow already sees it as shown.
  FormShow();
}

void TfrmPitStopAnalysis::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FHooks.FocusMain) FHooks.FocusMain();
}

void TfrmPitStopAnalysis::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Only the floating geometry is recorded, so the size given by a dock site does not replace the
  // place Undock uses.
  if (isWindow()) WindowPosition = geometry();
}

// Watches the grid's viewport to choose the column for "Hide Column" and to sort by title clicks.
// The result is the base class's, so the grid still handles the events itself.
bool TfrmPitStopAnalysis::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == dbgResults->Viewport()) {
    QAction* Hide = Item("mnuHideColumn");
    if (Event->type() == QEvent::MouseButtonPress) {
      auto* M = static_cast<QMouseEvent*>(Event);
      const TGridCoord C = dbgResults->MouseToCell(M->position().toPoint());
      // A right press on a column remembers it for the menu. A press with another button, or
      // outside the columns, sets -1, and MenuClick then hides nothing.
      if (M->button() == ::Qt::RightButton && C.Col >= 0) {
        ActiveColumn = C.Col;
        if (Hide) Hide->setEnabled(true);
      } else {
        ActiveColumn = -1;
        if (Hide) Hide->setEnabled(false);
      }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      auto* M = static_cast<QMouseEvent*>(Event);
      const TGridCoord C = dbgResults->MouseToCell(M->position().toPoint());
      // Sorting happens on release of the left button, and only over the title row, so clicks on
      // data rows just select.
      if (M->button() == ::Qt::LeftButton && C.Row == 0 && C.Col >= 0) SelectIndex(C.Col);
    } else if (Event->type() == QEvent::MouseMove) {
      auto* M = static_cast<QMouseEvent*>(Event);
      if (Hide) Hide->setEnabled(dbgResults->MouseToCell(M->position().toPoint()).Row == 0);
    }
  }
  return QWidget::eventFilter(Watched, Event);
}
