/*
 * Shows lap times in a grid and carries out its popup menu. A refresh goes through FormShowFrom,
 * which checks that a session log exists and settles the section, and on to UpdateLapTimes, where
 * the menu's check marks become options, Core builds its cells from the model and WriteGrid copies
 * the differences to the widget. Painting and hints later read the same Core and the cars noted
 * during the build, so these have to match the last build. The model is read under a guard or lock
 * that is released before a dialog opens.
 */
#include "windows/laptimes/LapTimesWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/Menus.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"

namespace {

// Changes plain a to z and leaves other bytes alone, so accented letters in UTF-8 stay intact but
// are compared with their case.
std::string Upper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}

TAnalysisWindow::TTraits LapTimesTraits() {
  TAnalysisWindow::TTraits T;
  T.FormName = "F3";
  T.Caption = "F3 - Lap Times";
  T.DockSiteIgnoresLock = true;
  T.CloseHidesWhenDocked = true;
  T.HasClassMenu = true;
  T.ClassMenu = TClassMenuWindow::LapTimes;
  T.WritesClassChecks = true;
  T.ClassAllItem = mnu::AllClasses;
  T.Csv = TCsvWindow::LapTimes;
  T.PrintTitleRowOnly = true;
  return T;
}

// The options that run the option handling when clicked (the others have
// handlers of their own, or none).
const char* const kOptionItems[] = {
    "mnuSectionAnalysis", "mnuShowAll",       "mnuExcludeOtherClasses", "mnuSortByLapTimes", "mnuVsLaps",
    "mnuTOD",             "mnuShowSpeed",     "mnuShowAverages",        "mnuTowFilter",      "mnuHighlightTow",
    "mnuHighlightP2PLaps", "mnuStintAverages", "mnusnn",                "mnuCarColorRows",   "mnuAutoSize"};

constexpr const char* kSelectSection = "mnuSelectSection";

}  // namespace

// Built once and shared. The item names are the keys by which ReadOptions, Command and the
// settings of the check marks find a row, so renaming one here means renaming it there.
const std::vector<TMenuRow>& LapTimesMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, bool On = false, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Checkable = true, .Checked = On});
    };
    Check("mnuSectionAnalysis", "Section Analysis");
    // Starts hidden and without children; SectionItems shows it and fills it from the track's
    // sections.
    R.push_back({.Name = "mnuSelectSection", .Caption = "Select Section", .Visible = false, .SubMenu = true});
    Check("mnuShowAll", "Show All", true);
    Check("mnuExcludeOtherClasses", "Exclude Other Classes");
    R.push_back({.Name = "mnuClasses", .Caption = "Classes", .SubMenu = true});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuMyClass", .Caption = "My Class"});
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All Classes"});
    Check("mnuSortByLapTimes", "Sort By LapTimes");
    Check("mnuVsLaps", "Vs. Laps", true, "Alt+L");
    Check("mnuTOD", "Time Of Day");
    Check("mnuShowSpeed", "Show as Speed", false, "Alt+S");
    Check("mnuShowAverages", "Show Averages", true, "Alt+A");
    Cmd("mnuLapsToAverage", "# Laps To Average");
    Check("mnuTowFilter", "Tow Filter", false, "Alt+T");
    Check("mnuHighlightTow", "Highlight Tow Laps", false, "Ctrl+T");
    Check("mnuHighlightP2PLaps", "Highlight P2P Laps", false, "Alt+P");
    Cmd("mnuSetHighlightColor", "Set Highlight Color");
    Check("mnuStintAverages", "Stint Averages");
    Check("mnusnn", "1/100th (s.nn)");
    Check("mnuCarColorRows", "Car Color Rows");
    Cmd("mnuSetFont", "Set Font");
    Cmd("mnuInvalidateLap", "Invalidate Lap");
    Check("mnuAutoSize", "Auto Size");
    Check("mnuExcludeSlowLaps", "Exclude Slow Laps");
    Check("mnuExcludeShortStint", "Exclude Short Stint");
    Check("mnuManualUpdate", "Manual Update");
    R.push_back({.Name = "N1", .Caption = "-"});
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("mnuCopyRAWToClipboard", "Copy RAW To Clipboard", "Ctrl+Alt+C");
    Cmd("mnuCopyGraphicToClipboard", "Copy Graphic To Clipboard", "Shift+Ctrl+C");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuClose", "Close", "F3");
    Cmd("mnuRefresh", "Refresh", "F5");
    return R;
  }();
  return Rows;
}

// The base class is initialised first and gets a copy of Hooks, so moving from Hooks for FHooks
// afterwards is in order.
TF3::TF3(TAnalysisHooks Hooks, TF3Hooks Own)
    : TAnalysisWindow(LapTimesTraits(), Hooks), FHooks(std::move(Hooks)), FOwn(std::move(Own)) {
  setObjectName("F3");
  setWindowTitle("F3 - Lap Times");
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  sgdResults = new TStringGrid(this);
  sgdResults->setObjectName("sgdResults");
  sgdResults->setToolTip("Laptimes in session");
  Layout->addWidget(sgdResults);
  SetGrip(*sgdResults);
  SetMenuRows(LapTimesMenuRows());
  AttachPopupMenu(*sgdResults, ppmMenu);
  AddMenuShortcuts(*this, Menu);
  QObject::connect(&ppmMenu, &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
  PopupOwnItems = [this] { SectionItems(); };
  resize(640, 480);
  Refresh = [this] { FormShowFrom("form"); };
  MenuClick = [this](const std::string& Item) { Command(Item); };
  LoadOwnSettings = [this](const IniFile& Ini, const std::string& S) {
    // Each default is the value in use, so a key missing from the file leaves that setting as it
    // is.
    TowLapColor = static_cast<TColor>(Ini.ReadInteger(S, "TowLapColor", static_cast<int32_t>(TowLapColor)));
    QFont F = font();
    F.setFamily(Q(Ini.ReadString(S, "Font", sgdResults->font().family().toStdString())));
    const int Size = Ini.ReadInteger(S, "FontSize", sgdResults->font().pointSize());
    // Qt reports -1 as the point size of a font set in pixels; such a value must not be passed on
    // to setPointSize.
    if (Size > 0) F.setPointSize(Size);
    setFont(F);
    sgdResults->setFont(F);
    const QFontMetrics M(F);
    // The column width follows a sample lap time in the chosen font plus 10 pixels. FontChanged
    // repeats the sum, so the two should stay alike.
    sgdResults->SetDefaultColWidth(M.horizontalAdvance("0:00.0000") + 10);
    sgdResults->SetDefaultRowHeight(M.height());
  };
  SaveOwnSettings = [this](IniFile& Ini, const std::string& S) {
    Ini.WriteInteger(S, "TowLapColor", static_cast<int32_t>(TowLapColor));
    Ini.WriteString(S, "Font", font().family().toStdString());
    Ini.WriteInteger(S, "FontSize", font().pointSize());
  };
  FontChanged = [this](const QFont& F) {
    const QFontMetrics M(F);
    sgdResults->SetDefaultColWidth(M.horizontalAdvance("0:00.0000") + 10);
    sgdResults->SetDefaultRowHeight(M.height());
  };
  // Runs while painting, cell by cell. An exception must not leave it, since it would pass through
  // Qt's event handling.
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    try {
      const TLapCellLook L = LookOf(Col, Row);
      Look.Background = L.Background;
      Look.TextColor = L.TextColor;
      Look.Text = L.Text;
      Look.Alignment = L.Alignment == TLapCellAlign::Right ? TCellAlign::Right : TCellAlign::Center;
      Look.Indent = L.Indent;
      Look.FrameWidth = L.Framed ? 1 : 0;
      Look.FrameColor = L.FrameColor;
    } catch (const std::exception&) {
      // A cell that fails keeps its default look.
    }
  });
  QObject::connect(sgdResults, &TStringGrid::cellDoubleClicked, this, [this](int, int) { OpenTimeCard(); });
  // Without tracking, Qt sends move events only while a button is down, and the hint would not
  // follow a free pointer.
  sgdResults->Viewport()->setMouseTracking(true);
  sgdResults->Viewport()->installEventFilter(this);
}

// The shut-down's settings save writes the window's section; a write as it
// goes would replace a settings file the program could not read.
TF3::~TF3() = default;

// Takes a snapshot of the menu and the program options for one build. ClassHidden is the
// exception: it still looks at the live menu when it is called, so it must not outlive the window.
TLapTimesOptions TF3::ReadOptions() const {
  TLapTimesOptions O;
  O.SectionAnalysis = Checked("mnuSectionAnalysis");
  O.ShowAll = Checked("mnuShowAll");
  O.ExcludeOtherClasses = Checked("mnuExcludeOtherClasses");
  O.SortByLapTimes = Checked("mnuSortByLapTimes");
  O.VsLaps = Checked("mnuVsLaps");
  O.TimeOfDay = Checked("mnuTOD");
  O.ShowSpeed = Checked("mnuShowSpeed");
  O.ShowAverages = Checked("mnuShowAverages");
  O.TowFilter = Checked("mnuTowFilter");
  O.HighlightTow = Checked("mnuHighlightTow");
  O.StintAverages = Checked("mnuStintAverages");
  O.Hundredths = Checked("mnusnn");
  O.ExcludeSlowLaps = Checked("mnuExcludeSlowLaps");
  O.ExcludeShortStint = Checked("mnuExcludeShortStint");
  O.ShowMinutes = Options.ShowMinutes;
  O.ReportDigits = Options.ReportsDigits;
  O.Floating = isWindow();
  const size_t Classes = FHooks.Classes ? FHooks.Classes().size() : 0;
  // With fewer than two classes ClassHidden stays unset and no class is filtered by the menu.
  if (Classes >= 2) {
    const IMenuItems& Items = const_cast<TF3*>(this)->Menus();
    const std::vector<TMenuItem> ClassItemList = ClassItems(Items);
    O.ClassHidden = [&Items, ClassItemList](const std::string& ClassName) {
      const std::string Want = Upper(ClassName);
      // The first visible item with the class's name decides, whatever the case of the letters: an
      // unchecked "GT3" hides class "gt3". A class without such an item is shown.
      for (TMenuItem I : ClassItemList)
        if (Items.Visible(I) && Upper(PlainCaption(Items.Caption(I))) == Want) return !Items.Checked(I);
      return false;
    };
  }
  return O;
}

void TF3::SetCaption(const std::string& Caption) { setWindowTitle(Q(Caption)); }

// Sender tells how thorough the refresh is. An empty one wipes the cells first, for changes that
// make the old contents useless; any other text, such as "form" or an item's name, lets the build
// update what is there.
void TF3::FormShowFrom(const std::string& Sender) {
  if (!RefreshGuard()) return;
  // The hook takes precedence when set; otherwise the log table must exist in an open database.
  // Without a log the grid keeps its contents.
  const bool HasLog = FOwn.SessionLogExists ? FOwn.SessionLogExists()
                                            : (SessionLogTable && SessionLogTable->Database() &&
                                               SessionLogTable->Database()->IsOpen() && SessionLogTable->Exists());
  if (!HasLog) return;
  ppmMenuPopup();
  if (Sender.empty()) {
    Core.Grid.Clear();
    sgdResults->ClearCells();
    // The widget's cells were emptied, so the next WriteGrid has to compare all rows, not just
    // those the build reports as changed.
    FWriteAll = true;
    for (int C = 0; C < sgdResults->ColCount(); ++C) sgdResults->SetCell(C, 0, "");
  }
  if (Checked("mnuSectionAnalysis")) {
    // Takes the first checked section. If none is checked, Core keeps the name it had.
    if (const TMenuItem Select = Menus().Find(kSelectSection); Select != NoMenuItem) {
      for (TMenuItem I : Menus().Children(Select))
        if (Menus().Checked(I)) {
          std::string Name = Menus().Caption(I);
          // The caption may carry an "&" as a shortcut mark, which is not part of the section's
          // name and would spoil the search below.
          if (const size_t Amp = Name.find('&'); Amp != std::string::npos) Name.erase(Amp, 1);
          Core.SectionName = Name;
          break;
        }
    }
    const TModelReadGuard Read;
    Core.SectionIndex = FindSection(Core.SectionName);
  }
  UpdateLapTimes();
}

// The order matters: options and scroll position are read first, then the model under the guard,
// then menu and settings are adjusted without it. The grid is written after the column cut, and
// the sizes are measured from what was written.
void TF3::UpdateLapTimes() {
  if (!RefreshGuard()) return;
  const bool Section = Checked("mnuSectionAnalysis");
  if (!isWindow())
    SetCaption(Section ? "F3 - Section Analysis" : "F3 - Lap Times");
  else
    SetCaption(Section ? "F3 - Section Analysis calculating..." : "F3 - Lap Times per Driver calculating...");
  TLapTimesOptions O = ReadOptions();
  // The scroll position is kept unless the grid shows its end.
  const int Top = sgdResults->TopRow();
  // True when the last visible row is well above the end. With 60 rows and 20 visible, a top of 10
  // gives 35 and is kept, while a top of 40 gives 65, so the grid goes on following the newest
  // laps.
  const bool KeepTop = Top + sgdResults->VisibleRowCount() + 5 < sgdResults->RowCount();
  TLapTimesResult R;
  int32_t MaxBefore = 0;
  {
    // The build and the list of column cars share one guard, so that both see the same state of
    // the model.
    const TModelReadGuard Read;
    TLapTimesLimits Limits;
    Limits.MaxLapTime = MaxBefore = ::MaxLapTime;
    Limits.TowThreshold = ::TowThreshold;
    R = Core.Build(Read.View(), O, Limits);
    // The cars heading the columns, for the painter.
    const auto& Cars = Read.View().ViewCompetitors();
    // One entry per column, with entry 0 for the row labels left empty. LookOf uses these copies,
    // so painting needs no access to the model.
    FColumnCars.assign(static_cast<size_t>(Core.Grid.ColCount()), TLapLookCar());
    for (int C = 1; C < Core.Grid.ColCount(); ++C) {
      TLapLookCar& Car = FColumnCars[static_cast<size_t>(C)];
      Car.Number = Trim(Core.Grid.Cell(C, Core.CarNumberRow));
      const int32_t I = Car.Number.empty() ? -1 : FindCompetitor(Car.Number);
      // The index is checked against the view's own list before use; a number that is not found
      // leaves Known false and the default colours.
      if (I >= 0 && static_cast<size_t>(I) < Cars.size()) {
        Car.Known = true;
        Car.CarColor = Cars[static_cast<size_t>(I)].CarColor;
        Car.PenColor = Cars[static_cast<size_t>(I)].PenColor;
      }
    }
  }
  if (R.ShowAllSwitched) ::SetChecked(Menus(), "mnuShowAll", true);
  // The build can come back with another limit than it was given. The hook is called just for a
  // real change, and after the guard has ended.
  if (R.MaxLapTime != MaxBefore && FOwn.SetMaxLapTime) FOwn.SetMaxLapTime(R.MaxLapTime);
  if (!R.LapsToAverageCaption.empty()) ::SetCaption(Menus(), "mnuLapsToAverage", R.LapsToAverageCaption);
  // Auto Size on a floating window cuts the columns after the last car.
  const bool AutoSize = Checked("mnuAutoSize") && isWindow();
  // Column 0 holds the labels, so a highest column of 7 needs 8 columns.
  if (AutoSize) Core.Grid.SetColCount(R.HighestCol + 1);
  WriteGrid();
  if (KeepTop && Top >= 1)
    sgdResults->SetTopRow(Top);
  else
    sgdResults->SetTopRow(std::max(sgdResults->FixedRows(), sgdResults->RowCount() - sgdResults->VisibleRowCount()));
  if (AutoSize) {
    // Measures the widest text of a column and adds 5 pixels. The window then takes the sums plus
    // a margin, cut to the size of the primary screen.
    const QFontMetrics M(sgdResults->font());
    int Width = 0;
    for (int C = 0; C < sgdResults->ColCount(); ++C) {
      int W = 0;
      for (int Row = 0; Row < sgdResults->RowCount(); ++Row)
        W = std::max(W, M.horizontalAdvance(Q(Core.Grid.Cell(C, Row))));
      sgdResults->SetColWidth(C, W + 5);
      Width += W + 5;
    }
    int Height = 0;
    for (int Row = 0; Row < sgdResults->RowCount(); ++Row) Height += sgdResults->RowHeight(Row);
    const QRect Screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1920, 1080);
    resize(std::min(Width + 50, Screen.width()), std::min(Height + 100, Screen.height()));
  } else if (!isWindow() && parentWidget()) {
    // A docked window has no size of its own and fills its parent.
    resize(parentWidget()->size());
  }
  if (!isWindow() || !Section) {
    ::SetVisible(Menus(), kSelectSection, false);
    Menus().SetEnabled(Menus().Find(kSelectSection), false);
  }
  // Replaces the "calculating..." title set at the start with the one the build made.
  SetCaption(R.Caption);
}

// Copies Core's cells to the widget and writes just those that differ. The counts are set first so
// that the cells exist.
void TF3::WriteGrid() {
  TStringGrid& G = *sgdResults;
  const TLapTimesCells& C = Core.Grid;
  if (G.ColCount() != C.ColCount()) G.SetColCount(C.ColCount());
  if (G.RowCount() != C.RowCount()) G.SetRowCount(C.RowCount());
  // At least one row stays fixed, and with two or more rows at least one can scroll: a first lap
  // row of 3 in a grid of 3 rows gives 2 fixed rows.
  const int Fixed = std::max(1, std::min(Core.FirstLapRow, G.RowCount() - 1));
  if (G.FixedRows() != Fixed) G.SetFixedRows(Fixed);
  const auto Copy = [&](int Col, int Row) {
    const std::string& Text = C.Cell(Col, Row);
    if (G.Cell(Col, Row) != Text) G.SetCell(Col, Row, Text);
  };
  // The rows above the laps and the row labels are compared whole; of the
  // lap rows only those the build wrote.
  const bool All = Core.AllChanged || FWriteAll;
  // The request for a full comparison holds for one write.
  FWriteAll = false;
  for (int Row = 0; Row < C.RowCount(); ++Row) Copy(0, Row);
  for (int Col = 1; Col < C.ColCount(); ++Col) {
    const size_t At = static_cast<size_t>(Col);
    // The first lap row the build changed in this column. A column without an entry gets
    // INT32_MAX, which skips its lap rows altogether.
    const int From = All ? 0 : At < Core.ChangedFrom.size() ? Core.ChangedFrom[At] : INT32_MAX;
    const int Head = std::min(Core.FirstLapRow, C.RowCount());
    for (int Row = 0; Row < Head; ++Row) Copy(Col, Row);
    // Starts below the heading rows, which the loop above has compared already, even if the change
    // began higher up.
    for (int Row = std::max(Head, From); Row < C.RowCount(); ++Row) Copy(Col, Row);
  }
}

// Gathers the settings anew for the cell being painted, so a changed colour or check mark shows at
// the next repaint without a rebuild.
TLapCellLook TF3::LookOf(int Col, int Row) const {
  TLapLookSettings S;
  const TGridPaintSettings& P = Options.Paint;
  S.TitleColor = P.TitleColor;
  S.ShadeColor = P.ShadedColor;
  S.WindowColor = FOwn.MainColor ? FOwn.MainColor() : 0x00FFFFFF;
  S.FontColor = 0;
  S.TeamCarColor = P.TeamCarColor;
  S.HighlightColor = P.HighlightColor;
  S.AlternateTireColor = P.AlternateTireColor;
  S.DefaultCarColor = ::DefaultCarColor;
  S.TowLapColor = TowLapColor;
  S.RowsToShade = P.RowsToShade;
  S.TeamCars = P.TeamCars;
  S.CarColorRows = Checked("mnuCarColorRows");
  S.ShowAverages = Checked("mnuShowAverages");
  S.CarNumberRow = Core.CarNumberRow;
  S.FirstLapRow = Core.FirstLapRow;
  static const TLapLookCar kNone;
  // A column outside the list, for example before the first build, gets the empty car.
  const TLapLookCar& Car =
      Col >= 0 && static_cast<size_t>(Col) < FColumnCars.size() ? FColumnCars[static_cast<size_t>(Col)] : kNone;
  return LapCellLook(S, Col, Row, sgdResults->Cell(Col, Row), sgdResults->Cell(0, Row), Car);
}

// Shared by the hint and by Invalidate Lap, so that both find the same lap for a cell.
THintContext TF3::HintContext() const {
  THintContext X;
  X.ShowAverages = Checked("mnuShowAverages");
  X.VsLaps = Checked("mnuVsLaps");
  X.SortByLapTimes = Checked("mnuSortByLapTimes");
  X.SectionAnalysis = Checked("mnuSectionAnalysis");
  X.SectionIndex = Core.SectionIndex;
  X.CarNumberRow = Core.CarNumberRow;
  X.FirstLapRow = Core.FirstLapRow;
  return X;
}

std::string TF3::HintAt(int Col, int Row) {
  const TModelReadGuard Read;
  return LapTimesHint(Read.View(), Core.Grid, Col, Row, HintContext());
}

// Watches the grid's viewport: moves update the tooltip, and a released button notes the cell that
// the double click and Invalidate Lap work on. The event is passed to the base class in either
// case, so the grid still gets it.
bool TF3::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == sgdResults->Viewport()) {
    if (Event->type() == QEvent::MouseMove) {
      const auto* M = static_cast<QMouseEvent*>(Event);
      const TGridCoord C = sgdResults->MouseToCell(M->position().toPoint());
      std::string Hint;
      try {
        Hint = HintAt(C.Col, C.Row);
      } catch (const std::exception&) {
      }
      sgdResults->Viewport()->setToolTip(Q(Hint));
    } else if (Event->type() == QEvent::MouseButtonRelease) {
      const auto* M = static_cast<QMouseEvent*>(Event);
      const TGridCoord C = sgdResults->MouseToCell(M->position().toPoint());
      // A double click starts with a full press and release, so the cell is already noted when
      // OpenTimeCard runs.
      ClickedCol = C.Col;
      ClickedRow = C.Row;
    }
  }
  return TAnalysisWindow::eventFilter(Watched, Event);
}

bool TF3::IsSectionItem(const std::string& Item) const {
  const TMenuItem Select = const_cast<TF3*>(this)->Menus().Find(kSelectSection);
  const TMenuItem I = const_cast<TF3*>(this)->Menus().Find(Item);
  return Select != NoMenuItem && I != NoMenuItem && const_cast<TF3*>(this)->Menus().Parent(I) == Select;
}

// Adds the sections that the sub-menu lacks and leaves existing items and their check marks alone,
// so it can be called repeatedly. Without section analysis it just hides the sub-menu.
void TF3::SectionItems() {
  IMenuItems& M = Menus();
  const TMenuItem Select = M.Find(kSelectSection);
  if (Select == NoMenuItem) return;
  if (!Checked("mnuSectionAnalysis")) {
    M.SetVisible(Select, false);
    M.SetEnabled(Select, false);
    return;
  }
  M.SetVisible(Select, true);
  M.SetEnabled(Select, true);
  // The names are copied under the guard so that the menu can be changed after it has ended.
  std::vector<std::string> Names;
  {
    const TModelReadGuard Read;
    for (const TSectionData& S : Read.View().Track().SectionList) Names.push_back(S.Name);
  }
  for (const std::string& Name : Names) {
    bool Held = false;
    for (TMenuItem I : M.Children(Select))
      if (Upper(PlainCaption(M.Caption(I))) == Upper(PlainCaption(Name))) Held = true;
    if (Held) continue;
    // "mnu" + the section's name as an item name; a name taken already gets
    // the section's place.
    std::string ItemName = ClassItemName(Name);
    // With 3 sections in the sub-menu the taken name gets "_3" at its end.
    if (M.Find(ItemName) != NoMenuItem) ItemName += "_" + std::to_string(M.Children(Select).size());
    M.AddItem(Select, ItemName, Name, false);
  }
}

// Sends a clicked item to its handler. Names with a handler of their own come first, then the
// sections and listed options, and last the items found by their parent, as class names are not
// known beforehand. An exception from a handler ends here as a message.
void TF3::Command(const std::string& Item) {
  try {
    if (Item == "mnuLapsToAverage") mnuLapsToAverageClick();
    else if (Item == "mnuExcludeSlowLaps") mnuExcludeSlowLapsClick();
    else if (Item == "mnuExcludeShortStint") mnuExcludeShortStintClick();
    else if (Item == "mnuInvalidateLap") mnuInvalidateLapClick();
    else if (Item == "mnuSetHighlightColor") SetHighlightColor();
    else if (Item == "mnuSetFont") SetFont(*sgdResults);
    else if (Item == "mnuCopyToClipboard") CopyToClipboard(sgdResults, nullptr, true, 0);
    else if (Item == "mnuCopyRAWToClipboard") CopyToClipboard(sgdResults, nullptr, false, 0);
    else if (Item == "mnuCopyGraphicToClipboard") ::CopyToClipboard(sgdResults, FHooks.Prompts);
    else if (Item == "mnuSaveCSV") SaveCSV(sgdResults, nullptr);
    else if (Item == "mnuPrint") {
      int32_t Decimals = 3;
      {
        // The guard covers just the read of Decimals, so it is not held while printing.
        const TModelReadGuard Read;
        Decimals = Read.View().ViewSession().Decimals;
      }
      mnuPrintClick(sgdResults, nullptr, Decimals);
    } else if (Item == "mnuClose") mnuCloseClick();
    else if (Item == "mnuRefresh") FormShowFrom("mnuRefresh");
    else if (Item == "mnuManualUpdate") return;
    else if (Item == mnu::MyClass) {
      // The class selection changes which cars count, so the averages are dropped and the empty
      // sender wipes the old cells.
      Core.EmptyAverages();
      FormShowFrom("");
    } else if (Item == mnu::AllClasses || IsSectionItem(Item)) toggleMenuItem(Item);
    else {
      // Unknown items fall through both tests and do nothing.
      for (const char* I : kOptionItems)
        if (Item == I) return toggleMenuItem(Item);
      // A class item of the "Classes" sub-menu.
      const TMenuItem Classes = Menus().Find(mnu::Classes);
      const TMenuItem It = Menus().Find(Item);
      if (Classes != NoMenuItem && It != NoMenuItem && Menus().Parent(It) == Classes) toggleMenuItem(Item);
    }
  } catch (const std::exception& E) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
  }
}

// Expects the check mark to be in its new state already. It first settles the items that depend on
// each other, then drops the averages and rebuilds, as the build reads its options from the menu.
void TF3::toggleMenuItem(const std::string& Item) {
  IMenuItems& M = Menus();
  // A section item excludes the others.
  if (IsSectionItem(Item) && Checked(Item)) {
    const TMenuItem Select = M.Find(kSelectSection);
    for (TMenuItem I : M.Children(Select))
      if (M.Name(I) != Item) M.SetChecked(I, false);
  }
  const TMenuItem Tod = M.Find("mnuTOD");
  const TMenuItem VsLaps = M.Find("mnuVsLaps");
  if (Item == "mnuVsLaps") {
    if (Checked("mnuVsLaps")) {
      // Cuts Core and widget alike to 3 rows, so that rows of the former layout do not linger
      // below the new laps; the next write compares everything.
      Core.Grid.SetRowCount(3);
      sgdResults->SetRowCount(3);
      FWriteAll = true;
      // Time of day is out of reach while "Vs. Laps" is on.
      M.SetEnabled(Tod, false);
    } else {
      M.SetEnabled(Tod, true);
    }
  }
  if (Item == "mnuSortByLapTimes") {
    if (Checked("mnuSortByLapTimes")) {
      M.SetEnabled(VsLaps, false);
      M.SetEnabled(Tod, false);
    } else {
      // Leaving the sort gives "Vs. Laps" back at once, but time of day only if "Vs. Laps" is off,
      // in keeping with the rule above.
      M.SetEnabled(VsLaps, true);
      M.SetEnabled(Tod, !Checked("mnuVsLaps"));
    }
  }
  const TMenuItem Select = M.Find(kSelectSection);
  // Also fills the sub-menu when section analysis was already on but no section had been listed.
  if (Item == "mnuSectionAnalysis" || (Checked("mnuSectionAnalysis") && Select != NoMenuItem && M.Children(Select).empty()))
    SectionItems();
  Core.EmptyAverages();
  FormShowFrom(Item);
  if (ISetupPages* Pages = Service<ISetupPages>()) Pages->tabF3Show();
}

void TF3::mnuLapsToAverageClick() {
  if (!FHooks.Prompts) return;
  // The answer is applied to a copy, which is then written back as a pair. Answer starts out as
  // the text for the present values.
  TLapsToAverage V{Core.LapsToAverage, Core.AverageFraction};
  std::string Answer = LapsToAverageDefault(V);
  FHooks.Prompts->InputQuery("Set Laps To Average", "Number of Laps To Average or % laps to aveage (include %)",
                             Answer);
  ApplyLapsToAverageAnswer(V, Answer);
  Core.LapsToAverage = V.Laps;
  Core.AverageFraction = V.Fraction;
  UpdateLapTimes();
}

void TF3::mnuExcludeSlowLapsClick() {
  int32_t TF = 1, Decimals = 3, Max = 0;
  {
    // Ends before the input box opens, so the guard is not held while the user types.
    const TModelReadGuard Read;
    TF = Read.View().LiveSession().TimeFactor;
    Decimals = Read.View().LiveSession().Decimals;
    Max = ::MaxLapTime;
  }
  if (Checked("mnuExcludeSlowLaps") && FHooks.Prompts) {
    const std::string Answer =
        FHooks.Prompts->InputBox("Exclude Slow Laps - set maximum laptime to include", "Enter maximum laptime to include",
                                 SlowLapSeconds(Max, TF, Decimals));
    // An answer that gives no value leaves the limit as it was.
    if (const std::optional<int32_t> Units = SlowLapAnswer(Answer, TF)) {
      Max = *Units;
      if (FOwn.SetMaxLapTime) FOwn.SetMaxLapTime(Max);
    }
  }
  {
    const TModelReadGuard Read;
    // Read again after the hook has run, so that the caption shows the limit the model holds and
    // not the one typed.
    Max = ::MaxLapTime;
  }
  ::SetCaption(Menus(), "mnuExcludeSlowLaps", ExcludeSlowLapsCaption(Max, TF, Decimals));
  FormShowFrom("");
}

void TF3::mnuExcludeShortStintClick() {
  if (Checked("mnuExcludeShortStint") && FHooks.Prompts) {
    const std::string Answer = FHooks.Prompts->InputBox("Exclude Short Stint - set minimum Stint length",
                                                        "Enter minimum stint laps to include",
                                                        std::to_string(Core.MinStintLaps));
    int32_t Laps = 0;
    // Text that is not a whole number leaves both the minimum and the caption unchanged.
    if (TryStrToInt(Trim(Answer), Laps)) {
      Core.MinStintLaps = Laps;
      ::SetCaption(Menus(), "mnuExcludeShortStint", ExcludeShortStintCaption(Laps));
    }
  }
  FormShowFrom("");
}

void TF3::SetHighlightColor() {
  if (!FHooks.Prompts) return;
  // The dialog works on a copy, so cancelling keeps the old colour. A repaint is enough
  // afterwards, because LookOf reads TowLapColor for the cells it paints.
  uint32_t Color = TowLapColor;
  if (FHooks.Prompts->ColorDialog(Color)) {
    TowLapColor = Color;
    sgdResults->Invalidate();
  }
}

void TF3::OpenTimeCard() {
  // Column 0 holds row labels and no car; a value below that means no cell was hit.
  if (ClickedCol <= 0) return;
  try {
    if (ITimeCards* Cards = Service<ITimeCards>())
      Cards->ShowTimeCard(Trim(Core.Grid.Cell(ClickedCol, Core.CarNumberRow)));
  } catch (const std::exception&) {
  }
}

// Finds the car and the lap from the clicked cell, asks for what the cell does not tell, and
// changes the model after a confirmation. The model's lock is taken anew for the question and for
// the change, and not held while a prompt is open.
void TF3::mnuInvalidateLapClick() {
  if (ClickedCol <= 0 || ClickedRow <= Core.CarNumberRow) return;
  IUserPrompts* P = FHooks.Prompts;
  std::string Car = Trim(Core.Grid.Cell(ClickedCol, Core.CarNumberRow));
  const auto Find = [](const std::string& Number) {
    const TModelReadGuard Read;
    return Number.empty() ? -1 : FindCompetitor(Number);
  };
  int32_t Index = Find(Car);
  // The cell names no known car, so the user is asked once; a second miss ends the command.
  if (Index < 0) {
    if (!P) return;
    Car = Trim(P->InputBox("Invalidate Lap", "Enter Car Number of Competitor", Car));
    Index = Find(Car);
    if (Index < 0) return;
  }
  int64_t Lap = 0;
  // In a sorted grid the row says nothing about the lap number, so it is looked up from the cell.
  // A lap of another car counts as 0 and leads to the prompt below.
  if (Checked("mnuSortByLapTimes")) {
    // The lap shown in the cell, found as the hint finds it.
    const TModelReadGuard Read;
    const TCellLap At = LapTimesCellLap(Read.View(), Core.Grid, ClickedCol, ClickedRow, HintContext());
    Lap = At.CarIndex == Index ? At.Lap : 0;
  } else if (Checked("mnuVsLaps")) {
    // With "Vs. Laps" the row label is the lap number, and a label that is no number gives -1. In
    // the remaining layouts Lap stays 0; both lead to the prompt.
    Lap = StrToIntDef(Trim(Core.Grid.Cell(0, ClickedRow)), -1);
  }
  if (Lap <= 0 && P) {
    int32_t Asked = 0;
    if (TryStrToInt(Trim(P->InputBox("Invalidate Lap", "Enter Lap to Invalidate for Car #" + Car, "")), Asked))
      Lap = Asked;
  }
  // Keeps the casts to 32 bits below exact and refuses an answer of 0 or less.
  if (Lap <= 0 || Lap > INT32_MAX) return;
  std::string Question;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The lock was free during the prompts, so the index is checked again. Lap numbers index
    // LapTimes directly, and a lap the car does not have leaves Question empty, which ends in no
    // change.
    if (static_cast<size_t>(Index) < LiveCompetitors.size()) {
      const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(Index)];
      if (static_cast<size_t>(Lap) < C.LapTimes.size())
        Question = InvalidateQuestion(Car, static_cast<int32_t>(Lap), C.LapTimes[static_cast<size_t>(Lap)].LapTime,
                                      LiveSession.TimeFactor, LiveSession.Decimals);
    }
  }
  if (!Question.empty() && P &&
      P->Confirm("Invalidate Lap", Question, TButtonSet::YesAbort, TMessageKind::Confirmation) == TPromptResult::Yes) {
    TInvalidation R;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      R = InvalidateLap(Index, static_cast<int32_t>(Lap));
    }
    if (R.Done) P->ShowMessage(InvalidatedMessage(Car, static_cast<int32_t>(Lap), R));
  }
  // Runs after a refusal as well and wipes the grid, so it shows what the model holds now.
  FormShowFrom("");
}

void TF3::showEvent(QShowEvent* Event) {
  TAnalysisWindow::showEvent(Event);
  // A spontaneous show comes from the window system, for example on restoring a minimised window,
  // and needs no rebuild.
  if (!Event->spontaneous()) FormShowFrom("form");
}

void TF3::hideEvent(QHideEvent* Event) {
  TAnalysisWindow::hideEvent(Event);
  // Only the window's own hide (not its page put behind another).
  if (!isHidden()) return;
  try {
    // A failed save must not disturb the hiding, nor let an exception pass through Qt's event
    // handling.
    SaveSettings(nullptr, "");
  } catch (const std::exception&) {
  }
}
