/*
 * Wires a grid, a popup menu and a timer to a TRunningOrder core that fills the running order.
 * Data goes from the core through FCells into the grid, and the draw handler then reads the core's
 * paint state and those cells to choose each cell's look. Clicks go the other way: mouse handlers
 * record the clicked cell in the core, and menu items reach MenuClick, which calls the core or
 * asks through the Prompts hook. The core must exist before the menu callbacks are connected, and
 * saved settings are loaded later by the caller. Feed data shared with other threads is touched
 * here only under FeedBufferLock.
 */
#include "windows/pitwall/RunningOrderWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/StringGrid.h"
#include "windows/pitwall/WindowPlace.h"
#include "windows/pitwall/GridCells.h"
#include "windows/pitwall/GridWindow.h"

namespace {

// Serves as the object name, the section of the main settings file and the first section tried in
// ClassMenus.ini. Changing it orphans settings already saved.
constexpr const char* kOrderSection = "frmRunningOrder";

// The items whose click runs the option toggle.
constexpr const char* kOrderToggled[] = {"mnuBlendLine",           "mnuRestart",         "mnuStartGrid",
                                    "mnuShowDetails",         "mnuGap2Us",          "mnuShowDriver",
                                    "mnuHighlightLeadLap",    "mnuHighlightPassAround",
                                    "mnuLapDownAFTERCaution", "mnuLiveRank",        "mnuShadedRows",
                                    "mnuHideInactive",        "mnuExcludeOtherClasses",
                                    "mnuIncludeClassLeaders", "mnuAllClasses",      "mnuExcludeEmergencyCars"};
// Created hidden and disabled; their checks are still restored.
constexpr const char* kHidden[] = {"mnuFreezeField", "mnuStartGrid",     "mnuRestart",       "mnuClearFreeze",
                                   "mnuBlendLine",   "mnuSetLeader",     "mnuOpenOnCaution", "mnuAutoFreezeField"};

}  // namespace

// Adds nothing to its base but the inherited constructors. The core is built on this object and
// the draw handler reads it, so it has to be created after the grid and before the core.
class TfrmRunningOrder::TCells : public TStringGridCells {
 public:
  using TStringGridCells::TStringGridCells;
};

// The table is built on the first call and shared by later ones. Names are the keys for everything
// else: MenuClick dispatches on them, the window looks items up by them, and a row's Parent must
// match the Name of a row above it. The Checked values are only starting states, which
// LoadSettings can replace.
const std::vector<TMenuRow>& RunningOrderMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, const char* Key = "", bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Checkable = true, .Checked = On});
    };
    Cmd("mnuClearFreeze", "Clear Freeze", "Alt+C");
    Cmd("mnuFreezeField", "Freeze Field", "Alt+F");
    Cmd("mnuUndo", "Undo", "Ctrl+Z");
    Check("mnuBlendLine", "BlendLine", "Alt+B");
    Check("mnuPause", "Pause", "Alt+P");
    Check("mnuRestart", "Restart", "Alt+R");
    Check("mnuStartGrid", "Start Grid", "Alt+S");
    Cmd("mnuSetLeader", "Set Leader", "Ctrl+L");
    Check("mnuShowDetails", "Show Details", "Alt+D", true);
    Check("mnuShowSpeed", "- Show Speed");
    Check("mnuGap2Us", "Gap2Us", "Alt+G");
    Cmd("mnuGapPrecision", "- Gap Precision");
    Check("mnuShowDriver", "Driver Name", "Alt+N");
    Check("mnuShowLastName", "- Last Name Only");
    Check("mnuHighlightGap", "Highlight Gap");
    R.push_back({.Name = "mnuHighlightLeadLap", .Caption = "Highlight Lead Lap",
                 .Hint = "Highlight cars on the Lead Lap", .Checkable = true});
    Check("mnuHighlightPassAround", "Highlight Pass Around", "", true);
    Cmd("mnuPassAroundColor", "> Pass Around Color");
    // Starts hidden because its two choices matter only while the lead lap is highlighted;
    // ApplyMenuVisibility shows it then.
    R.push_back({.Name = "mnuHighlightLL", .Caption = "> Highlight ", .Visible = false});
    R.push_back({.Parent = "mnuHighlightLL", .Name = "mnuCautionOnly", .Caption = "Caution Only", .Checkable = true,
                 .Checked = true});
    R.push_back({.Parent = "mnuHighlightLL", .Name = "mnuTeamClassOnly", .Caption = "Team Class Only",
                 .Checkable = true});
    R.push_back({.Name = "mnuLapDownAFTERCaution", .Caption = "Lap Down AFTER Caution", .Checkable = true,
                 .Enabled = false});
    R.push_back({.Name = "mnuLiveRank", .Caption = "Live Rank", .ShortCut = "Alt+L",
                 .Hint = "Rank updated at each timeline", .Checkable = true, .Checked = true});
    Check("mnuShadedRows", "Shaded  Rows", "", true);
    Check("mnuHideInactive", "Hide Inactive", "", true);
    Check("mnuAutoFreezeField", "Auto Freeze On FCY");
    Check("mnuShowLastCaronLap", "Show Last Car on Lap");
    Check("mnuPostPitCar", "Post Pit Car");
    Check("mnuHighlightLSP", "Highlight Laps Since Pit");
    R.push_back({.Name = "mnuLSPThresholds", .Caption = "LSP Thresholds"});
    R.push_back({.Parent = "mnuLSPThresholds", .Name = "mnuLSPNone", .Caption = "(no classes)", .Visible = false});
    Check("mnuHighlightTeamCars", "Highlight Team Cars");
    Cmd("mnuHideColumn", "Hide Column");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", "Alt+X");
    R.push_back({.Name = "mnuIncludeClassLeaders", .Caption = "Include Class Leaders", .Checkable = true,
                 .Visible = false});
    R.push_back({.Name = "mnuClasses", .Caption = "Classes"});
    // Not checkable, unlike the class items added beside it, so MenuClick has to set the core's
    // check for it by hand.
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Check("mnuHighlightTeamClassLeaderOnly", "Highlight Team Class Leader Only");
    Check("mnuExcludeEmergencyCars", "Exclude Emergency (E) Cars");
    R.push_back({.Name = "N2", .Caption = "-"});
    Cmd("mnuFont", "Font");
    Cmd("mnuTimedRefreshes", "Refresh Rate");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuClose", "Close", "F9");
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuResetColumns", "Reset Columns");
    Cmd("mnuSaveLayout", "Save Layout");
    Cmd("mnuCopyDatatoClipboard", "Copy Data to Clipboard", "Ctrl+C");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Shift+Ctrl+C");
    Check("mnuDocktoMain", "Dock to Main");
    Check("mnuDocktoResults", "Dock to Results");
    Check("mnuOpenOnCaution", "Open On Caution", "", true);
    return R;
  }();
  return Rows;
}

// The order matters: the grid comes first, then the cells over it, then the core over the cells,
// then the menu whose callbacks use the core. UpdateTitles runs near the end because it needs the
// Host hooks that are filled in between.
TfrmRunningOrder::TfrmRunningOrder(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kOrderSection);
  setWindowTitle("Running Order");
  sgdResults = AddOrderGrid(*this);
  FCells = std::make_unique<TCells>(*sgdResults);
  FCore = std::make_unique<TRunningOrder>(*FCells, InDataFolder("RunningOrder.fields"));
  ppmMenu.setObjectName("ppmMenu");
  Menu = BuildPopupMenu(ppmMenu, RunningOrderMenuRows(), this);
  // The first callback runs a command. The second passes a check state to the core, which keeps
  // its own copy and does not ask the QAction.
  ConnectMenuItems(
      *this, Menu, [this](const std::string& N) { MenuClick(N); },
      [this](const std::string& N, bool On) { FCore->SetChecked(N, On); });
  // The comma joins both calls under the one if. A disabled action also ignores its shortcut, so
  // Alt+F or Ctrl+L has no effect while these stay disabled.
  for (const char* N : kHidden)
    if (QAction* A = Item(N)) A->setVisible(false), A->setEnabled(false);
  // The class lists are brought up to date each time the menu opens, since the session's classes
  // can change while the window is up. The submenu is the context object, so the connection ends
  // with it.
  if (QMenu* All = Menu.SubMenu("mnuClasses")) QObject::connect(&ppmMenu, &QMenu::aboutToShow, All, [this] { ppmMenuPopup(); });
  AttachPopupMenu(*sgdResults, ppmMenu);

  // A reference, not a copy: the assignments below must land in the core's own Host, through which
  // it reaches this window.
  TRunningOrder::THost& H = FCore->Host;
  BindGridHost(H, *this, *sgdResults, FCore->WindowColor, tmrUpdate, [this](const std::string& N) { return Item(N); });
  H.Relayout = [this] {
    if (isVisible()) sgdResults->Invalidate();
  };
  // Only a top-level window is resized, because a docked one gets its size from its site. With W
  // at 400 and a scroll bar 16 pixels wide, the window becomes 420 wide and keeps its height.
  H.SetClientWidth = [this](int W) {
    // The grid's columns and its vertical scroll bar.
    if (isWindow()) resize(W + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4, height());
  };
  H.Settings = [this] { return FHooks.Settings ? FHooks.Settings() : TRunningOrderSettings(); };
  H.FieldsFile = [this] { return InDataFolder("RunningOrder.fields"); };
  // A cell's look follows its whole row (class leader, flag, team car, pass
  // around), so a fill repaints every cell, not only those whose text changed.
  H.Repaint = [this] { sgdResults->Invalidate(); };
  // Gives a class item's first check state. This window's own section of ClassMenus.ini wins as a
  // whole if it exists, otherwise "frmMain" is read; a key missing from the chosen section, or an
  // empty data folder, gives true.
  FCore->ClassItemDefault = [this](const std::string& Name) {
    if (DataFolder().empty()) return true;
    IniFile Ini(DataFolder() + "ClassMenus.ini");
    const std::string S = Ini.SectionExists(kOrderSection) ? kOrderSection : "frmMain";
    return Ini.ReadBool(S, Name, true);
  };
  // Reads back what SetLSPThreshold wrote, keyed by class name, and falls back to the value the
  // core passed in.
  FCore->ClassLspDefault = [this](const std::string& Class, int32_t Current) {
    if (DataFolder().empty()) return Current;
    return IniFile(DataFolder() + "ClassMenus.ini").ReadInteger("LSP Threshold", Class, Current);
  };

  // Painting reads only what the last fill copied.
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    // An exception must not escape into Qt's painting code, so a cell that fails keeps whatever
    // look it had so far. The error is shown only in debug mode.
    try {
      ApplyOrderLook(sgdResultsDrawCell(FCore->Paint(), *FCells, Col, Row, Look.Text), Look);
    } catch (const std::exception&) {
      if (FHooks.Settings && FHooks.Settings().DebugMode) ShowDrawCellError(*this, *sgdResults, Col, Row);
    }
  });
  // The pressed cell is stored for commands that come later, such as Hide Column, which have no
  // mouse position of their own.
  QObject::connect(sgdResults, &TStringGrid::mousePressed, this, [this](::Qt::MouseButton, ::Qt::KeyboardModifiers, QPoint P) {
    const TGridCoord C = sgdResults->MouseToCell(P);
    FCore->ClickedCol = C.Col;
    FCore->ClickedRow = C.Row;
  });
  // Stores the cell before calling CarAtClick, which works from those two fields. A row without a
  // car, or a window without prompts, ends here with nothing asked.
  QObject::connect(sgdResults, &TStringGrid::cellDoubleClicked, this, [this](int Col, int Row) {
    FCore->ClickedCol = Col;
    FCore->ClickedRow = Row;
    const std::string Car = FCore->CarAtClick();
    if (Car.empty() || !FHooks.Prompts) return;
    if (FHooks.Prompts->Confirm("Running Order", "Hide Car " + Car + "?", TButtonSet::YesNo) == TPromptResult::Yes)
      FCore->HideCar(Car);
  });
  QObject::connect(sgdResults, &TStringGrid::columnMoved, this, [this](int, int) { FCore->SaveColumnList(); });
  // A dragged row: the title row is kept for the settings file, and the
  // window is laid out again.
  sgdResults->SetRowMoving(true);
  QObject::connect(sgdResults, &TStringGrid::rowMoved, this, [this](int, int) {
    RowMoved = true;
    FCore->UpdateRunningOrder();
  });
  // Mouse events over the cells go to the grid's viewport and not to the grid widget, so the
  // filter has to sit there for eventFilter to see them.
  sgdResults->Viewport()->installEventFilter(this);
  tmrUpdate.setObjectName("tmrUpdate");
  QObject::connect(&tmrUpdate, &QTimer::timeout, this, [this] { FCore->OnTimer(); });

  resize(349, 349);
  MakeToolWindow(*this);
  setWindowFlag(::Qt::WindowStaysOnTopHint, true);
  // Clears only the window type bits and puts an ordinary window in place of the tool window.
  // Other flags survive, including the stay-on-top hint set just above, so this must follow both
  // calls.
  if (FHooks.Detach && FHooks.Detach()) setWindowFlags((windowFlags() & ~::Qt::WindowType_Mask) | ::Qt::Window);
  // Creation: the settings of the main settings file come from the caller.
  FCore->UpdateTitles(false);
  FitRowHeight(*sgdResults);
}

// Stops the timer before the members go, so no tick can call a core that is being destroyed.
TfrmRunningOrder::~TfrmRunningOrder() { tmrUpdate.stop(); }

std::string TfrmRunningOrder::DataFolder() const { return FHooks.DataFolder ? FHooks.DataFolder() : std::string(); }

// An unknown folder gives an empty path and not the bare name, which would point into the current
// directory. The folder is joined as it stands, so it must end in a separator: "data/" gives
// "data/RunningOrder.fields".
std::string TfrmRunningOrder::InDataFolder(const std::string& Name) const {
  const std::string Folder = DataFolder();
  return Folder.empty() ? std::string() : Folder + Name;
}

QAction* TfrmRunningOrder::Item(const std::string& Name) const { return FindMenuItem(*this, Menu, Name); }

// Has to run after each change of the two checks it depends on, which is why both the toggle
// branch of MenuClick and LoadSettings call it.
void TfrmRunningOrder::ApplyMenuVisibility() {
  if (QMenu* M = Menu.SubMenu("mnuHighlightLL")) M->menuAction()->setVisible(Checked("mnuHighlightLeadLap"));
  if (QAction* A = Item("mnuIncludeClassLeaders")) A->setVisible(Checked("mnuExcludeOtherClasses"));
}

// The core refreshes ClassesVisible, ClassItems and LspItems first; only then are the submenus
// matched to them. New items get the same MenuClick route as the fixed ones.
void TfrmRunningOrder::ppmMenuPopup() {
  FCore->ppmMenuPopup();
  QMenu* Classes = Menu.SubMenu("mnuClasses");
  QMenu* Lsp = Menu.SubMenu("mnuLSPThresholds");
  if (Classes) Classes->menuAction()->setVisible(FCore->ClassesVisible);
  const auto Click = [this](const std::string& N) { MenuClick(N); };
  SyncClassItems(*this, Classes, FCore->ClassItems, true, Click);
  SyncClassItems(*this, Lsp, FCore->LspItems, false, Click);
}

// Finds the item by name in a fixed order: class items, LSP items, option toggles, then single
// commands. A command that needs a dialog is skipped when there are no prompts. Standard
// exceptions are swallowed so that the busy flag is cleared at the end; an early return added
// inside the try would leave the menu dead.
void TfrmRunningOrder::MenuClick(const std::string& Name) {
  // Drops a click that arrives while another is being handled, for example from a dialog's event
  // loop or from a check set in code below.
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    QAction* A = Item(Name);
    const bool Toggled = std::any_of(std::begin(kOrderToggled), std::end(kOrderToggled), [&](const char* N) { return Name == N; });
    auto ClassIt = std::find_if(FCore->ClassItems.begin(), FCore->ClassItems.end(),
                                [&](const TRunningOrder::TClassItem& I) { return I.Name == Name; });
    auto LspIt = std::find_if(FCore->LspItems.begin(), FCore->LspItems.end(),
                              [&](const TRunningOrder::TClassItem& I) { return I.Name == Name; });
    if (ClassIt != FCore->ClassItems.end()) {
      // Qt has already flipped the action by now, so its state is copied into the core's item
      // before the toggle runs on it.
      ClassIt->Checked = A && A->isChecked();
      FCore->ToggleMenuItem(Name);
    } else if (LspIt != FCore->LspItems.end()) {
      // The caption is passed because it is the class name, which both the class lookup and the
      // ini key use.
      SetLSPThreshold(LspIt->Caption);
    } else if (Toggled) {
      // The core is told the item is on, since the action carries no check. The toggle may change
      // several classes at once, so their new states are then copied back to the menu actions.
      if (Name == "mnuAllClasses") FCore->SetChecked(Name, true);
      FCore->ToggleMenuItem(Name);
      if (Name == "mnuAllClasses")
        for (const TRunningOrder::TClassItem& I : FCore->ClassItems)
          if (QAction* C = Item(I.Name)) C->setChecked(I.Checked);
      ApplyMenuVisibility();
    } else if (Name == "mnuClearFreeze") {
      FCore->ClearFreeze();
    } else if (Name == "mnuFreezeField") {
      FCore->FreezeField();
    } else if (Name == "mnuUndo") {
      FCore->Undo();
    } else if (Name == "mnuRefresh") {
      FCore->Refresh();
    } else if (Name == "mnuResetColumns") {
      FCore->UpdateTitles(true);
    } else if (Name == "mnuSetLeader" && FHooks.Prompts) {
      FCore->SetLeader(FHooks.Prompts->InputBox("Select Leader", "Enter Car Number of Leader", FCore->LeaderProposal()));
    } else if (Name == "mnuHighlightGap") {
      HighlightGap();
    } else if (Name == "mnuGapPrecision" && FHooks.Prompts) {
      int32_t V = 0;
      // Text that is not an integer leaves the precision alone. Numbers are held to 0 to 9, so an
      // answer of 12 gives 9.
      if (TryStrToInt(FHooks.Prompts->InputBox("Gap Precision", "Enter number of digits to display",
                                               std::to_string(FCore->DisplayPrecision)), V))
        FCore->DisplayPrecision = std::clamp(V, 0, 9);
    } else if (Name == "mnuTimedRefreshes" && FHooks.Prompts) {
      int32_t V = 0;
      if (TryStrToInt(FHooks.Prompts->InputBox("Update Interval", "Update Interval (ms), 0=event driven",
                                               std::to_string(FCore->TimerInterval())), V))
        FCore->SetTimerInterval(V);
    } else if (Name == "mnuPassAroundColor" && FHooks.Prompts) {
      // The dialog works on a copy, so PassAroundColor changes only when it reports success.
      uint32_t C = PassAroundColor;
      if (FHooks.Prompts->ColorDialog(C)) PassAroundColor = C;
    } else if (Name == "mnuFont" && FHooks.Prompts) {
      if (QFont Font; AskFont(*FHooks.Prompts, sgdResults->font(), Font)) {
        sgdResults->setFont(Font);
        FitRowHeight(*sgdResults);
        show();
      }
    } else if (Name == "mnuSaveCSV" && FHooks.Prompts) {
      SaveCsvAs(*FHooks.Prompts, [this](const std::string& File) { ExportGridToCsv(*sgdResults, File); });
    } else if (Name == "mnuSaveLayout" && FHooks.Prompts) {
      TFileRequest R{"Save Layout", {}, {}, "Configuration Files (*.ini);;All Files (*.*)", "ini"};
      std::string File;
      if (FHooks.Prompts->SaveFileDialog(R, File)) {
        // Only the grid's columns go into the chosen file; the font, checks and thresholds stay
        // with the main settings. A failed write is reported to the user.
        IniFile Ini(File);
        SaveGridColumns(*sgdResults, Ini);
        std::string Error;
        if (!Ini.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
      }
    } else if (Name == "mnuPrint" && FHooks.Prompts) {
      PrintWithDialog(*FHooks.Prompts, [this](TPrintJob& Job, const std::string& Stamp) { PrintGrid(Job, Stamp); });
    } else if (Name == "mnuCopyDatatoClipboard") {
      CopyGridToClipboard(*sgdResults, false, "\t");
    } else if (Name == "mnuCopyImageToClipboard") {
      CopyToClipboard(sgdResults, FHooks.Prompts);
    } else if (Name == "mnuClose") {
      close();
    } else if (Name == "mnuHideColumn") {
      // Hiding means a width of zero, so the column keeps its index. The range check covers a
      // click that hit no cell and a column count that has shrunk since.
      if (FCore->ClickedCol >= 0 && FCore->ClickedCol < sgdResults->ColCount())
        sgdResults->SetColWidth(FCore->ClickedCol, 0);
    } else if (Name == "mnuDocktoMain" || Name == "mnuDocktoResults") {
      DocktoMain(Name);
    }
  } catch (const std::exception&) {
  }
  FMenuBusy = false;
}

// Thresholds are kept as whole feed units, TimeFactor of them to a millisecond, while the user
// reads and types seconds. With a factor of 10, an answer of 1.5 is stored as 1.5 * 1000 * 10 =
// 15000 and shown again as 15000 / 1000 / 10 = 1.5.
void TfrmRunningOrder::HighlightGap() {
  if (!FHooks.Prompts) return;
  int32_t TF = 1, Decimals = 3;
  {
    // The lock is held just long enough to copy two values, so the feed is not blocked while the
    // dialog waits. The lower bound of 1 keeps Text from dividing by zero.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TF = std::max<int32_t>(1, ViewSession.TimeFactor);
    Decimals = ViewSession.Decimals;
  }
  const auto Text = [&](int32_t Ms) { return FormatFixed(double(Ms) / 1000.0 / TF, std::clamp(Decimals, 0, 7)); };
  const std::string Answer = FHooks.Prompts->InputBox("Gap Threshold", "Gap to highlight, 0 to disable.",
                                                      Text(FCore->GapThreshold));
  double Seconds = 0;
  if (TryStrToFloat(Trim(Answer), Seconds))
    FCore->GapThreshold = static_cast<int32_t>(RoundHalfEven(Seconds * 1000.0 * TF));
  else
    FHooks.Prompts->ShowMessage("'" + Answer + "' is not a valid floating point value", TMessageKind::Error);
  // Runs after a rejected answer too, because the click itself flipped the check. The check is set
  // again from the thresholds, and stays on at a gap of 0 if the caution threshold is above 0.
  if (QAction* A = Item("mnuHighlightGap")) {
    A->setText(QString::fromStdString("Highlight Gap (" + Text(FCore->GapThreshold) + ")"));
    A->setChecked(FCore->GapThreshold > 0 || FCore->CautionGapThreshold > 0);
  }
  if (FCore->Host.SetupPage) FCore->Host.SetupPage();
}

void TfrmRunningOrder::SetLSPThreshold(const std::string& Caption) {
  if (!FHooks.Prompts) return;
  int32_t Current = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (ClassList.size() < 2) return;
    const int32_t I = FindRaceClass(Caption, false);
    if (I < 0) return;
    Current = ClassList[static_cast<size_t>(I)].LSPThreshold;
  }
  // The question is asked without the lock.
  int32_t V = Current;
  TryStrToInt(FHooks.Prompts->InputBox("LSP Threshold for " + Caption,
                                       "Enter LSP Threshold. Values less than threshold will be highlighted in red "
                                       "as likely to pit.",
                                       std::to_string(Current)),
              V);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // Looked up again because ClassList may have changed while the dialog was open, and the first
    // index could now mean another class or lie past the end.
    const int32_t I = FindRaceClass(Caption, false);
    if (I >= 0) ClassList[static_cast<size_t>(I)].LSPThreshold = V;
  }
  // Without a data folder the new threshold lives only in memory.
  if (DataFolder().empty()) return;
  IniFile Ini(DataFolder() + "ClassMenus.ini");
  Ini.WriteInteger("LSP Threshold", Caption, V);
  std::string Error;
  if (!Ini.UpdateFile(&Error)) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

// The lock guards the event and track names, which the feed can replace. An event "Race 1" at
// track "Oval" gives "Running Order Race 1-Oval (Printed at:" followed by the stamp and a closing
// bracket.
std::string TfrmRunningOrder::PrintTitle(const std::string& Stamp) const {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return windowTitle().toStdString() + " " + LiveSession.EventName + "-" + LiveSession.TrackName +
         " (Printed at:" + Stamp + ")";
}

bool TfrmRunningOrder::PrintGrid(TPrintJob& Job, const std::string& Stamp) {
  return PrintGridUnderHead(Job, *sgdResults, PrintTitle(Stamp), QApplication::applicationName() + " - Running Order");
}

// The two dock items act as a pair of which at most one is on, and with neither on the window
// floats. If Main is on and the user checks Results, Main is cleared and the site becomes
// "pnlTop"; unchecking Results then leaves no site, and the window undocks. If the Site hook is
// absent or returns null, the window stays where it is.
void TfrmRunningOrder::DocktoMain(const std::string& Sender) {
  QAction* Main = Item("mnuDocktoMain");
  QAction* Results = Item("mnuDocktoResults");
  if (Sender == "mnuDocktoMain" && Main && Main->isChecked() && Results) Results->setChecked(false);
  if (Sender == "mnuDocktoResults" && Results && Results->isChecked() && Main) Main->setChecked(false);
  const std::string Site = Results && Results->isChecked() ? "pnlTop" : Main && Main->isChecked() ? "frmMain" : "";
  if (!Site.empty()) {
    if (TDockSite* S = FHooks.Site ? FHooks.Site(Site) : nullptr) DockWindow(*this, *S);
  } else if (!isWindow()) {
    Undock();
  }
}

// Returns the window to WindowPosition, the last geometry it had while floating.
void TfrmRunningOrder::Undock() { UndockOnTop(*this, WindowPosition); }

void TfrmRunningOrder::KeepOnDesktop() { KeepWholeOnDesktop(*this, FHooks.Desktop); }

// Restores place, font, checks, thresholds, docking and columns, in that order. The checks must be
// in the menu before they are handed to the core, and the columns are loaded before the titles are
// refreshed.
void TfrmRunningOrder::LoadSettings(const IniFile& Ini) {
  const std::string S = kOrderSection;
  if (isWindow()) {
    // Position and size apply only to a floating window. Both are set before the desktop check,
    // which needs the final rectangle to judge whether the window fits.
    PlaceWindowFrame(*this, QPoint(Ini.ReadInteger(S, "Left", 0), Ini.ReadInteger(S, "Top", 0)));
    resize(Ini.ReadInteger(S, "Width", width()), Ini.ReadInteger(S, "Height", height()));
    KeepOnDesktop();
  }
  LoadGridFont(*sgdResults, Ini, S);
  ::LoadMenuChecks(&ppmMenu, Ini, S);
  // The core holds its own copy of each check, so every checkable item is passed on after loading,
  // whether or not its state changed.
  for (const auto& [Name, A] : Menu.Items())
    if (A->isCheckable()) FCore->SetChecked(Name, A->isChecked());
  FCore->GapThreshold = Ini.ReadInteger(S, "GapThreshold", 0);
  FCore->CautionGapThreshold = Ini.ReadInteger(S, "CautionGapThreshold", 0);
  // Overrides the check just loaded from the file, so the menu cannot disagree with the
  // thresholds.
  if (QAction* A = Item("mnuHighlightGap")) A->setChecked(FCore->GapThreshold > 0 || FCore->CautionGapThreshold > 0);
  // When the settings do not dock the window, one that is docked now is floated first, and only
  // then is its saved visibility applied.
  if (!DockFromSettings(*this, Ini, S, false, "", FHooks.Site)) {
    if (!isWindow()) Undock();
    setVisible(Ini.ReadBool(S, "Visible", false));
  }
  // The colour is unsigned here but saved as a signed integer. A value such as 0xFF0000FF is
  // written as -16776961, and this cast turns it back into the same bits.
  PassAroundColor = static_cast<uint32_t>(Ini.ReadInteger(S, "PassAroundColor", 255));
  FCore->DisplayPrecision = Ini.ReadInteger(S, "DisplayPrecision", FCore->DisplayPrecision);
  LoadGridColumns(*sgdResults, Ini);
  FCore->UpdateTitles(false);
  ApplyMenuVisibility();
  // Checked a second time because docking, undocking or the loaded columns may have moved or
  // resized the window since the first check.
  KeepOnDesktop();
}

// A docked window writes its site and size but no Left or Top: its coordinates are relative to the
// site, and writing them would overwrite the last floating position in the file.
void TfrmRunningOrder::SaveSettings(IniFile& Ini) {
  const std::string S = kOrderSection;
  if (!isWindow()) {
    Ini.WriteBool(S, "Docked", true);
    Ini.WriteString(S, "DockSite", DockSiteName(*this));
    Ini.WriteInteger(S, "Width", width());
    Ini.WriteInteger(S, "Height", height());
  } else {
    Ini.WriteBool(S, "Docked", false);
    // For a top-level window Qt's x and y include the frame while width and height do not, which
    // matches the PlaceWindowFrame and resize pair in LoadSettings.
    Ini.WriteInteger(S, "Left", x());
    Ini.WriteInteger(S, "Top", y());
    Ini.WriteInteger(S, "Width", width());
    Ini.WriteInteger(S, "Height", height());
  }
  SaveGridFont(*sgdResults, Ini, S);
  ::SaveMenuChecks(&ppmMenu, Ini, S);
  Ini.WriteInteger(S, "GapThreshold", FCore->GapThreshold);
  Ini.WriteInteger(S, "CautionGapThreshold", FCore->CautionGapThreshold);
  Ini.WriteInteger(S, "PassAroundColor", static_cast<int32_t>(PassAroundColor));
  Ini.WriteInteger(S, "DisplayPrecision", FCore->DisplayPrecision);
  Ini.WriteBool(S, "Visible", IsOpenWindow(*this));
  SaveGridColumns(*sgdResults, Ini);
  // The title row file is written only after a row has been dragged, so an untouched order leaves
  // the existing file as it is.
  if (RowMoved) SaveTitleRowFile();
}

void TfrmRunningOrder::SaveTitleRowFile() const {
  TColumnList(InDataFolder("RunningOrder.ini"), {}).Write(sgdResults->RowTexts(0));
}

// Runs the first fill each time the window appears. It also publishes, as a property, whether the
// window may take docked windows: only while it floats and docking is not locked.
void TfrmRunningOrder::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  setProperty("DockSiteEnabled", isWindow() && !(FHooks.DockingLocked && FHooks.DockingLocked()));
  if (!isWindow()) {
    const QWidget* P = parentWidget();
    // A docked window whose site is hidden is not on screen, so the recolouring and the fill are
    // skipped.
    if (P && !P->isVisible()) return;
  }
  // The main window's colour; a freeze or blend-line toggle recolours it later.
  if (FHooks.MainColor) FCore->WindowColor = FHooks.MainColor();
  FitRowHeight(*sgdResults);
  FCore->UpdateRunningOrder();
}

// Saves a dragged title row here too, so it does not depend on SaveSettings being called. Qt also
// sends hide events when a window is minimised, so this must stand being run repeatedly.
void TfrmRunningOrder::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (RowMoved) SaveTitleRowFile();
  if (FHooks.FocusMain) FHooks.FocusMain();
}

// Only floating geometry is remembered. Once docked, the rectangle is relative to the site, and
// storing it would send Undock to the wrong place.
void TfrmRunningOrder::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  if (isWindow()) WindowPosition = geometry();
}

// Follows the same rule as resizing, since a move alone raises no resize event.
void TfrmRunningOrder::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  if (isWindow()) WindowPosition = geometry();
}

// The release helper looks at the event first, and the base class then decides the result, so the
// viewport still receives the event.
bool TfrmRunningOrder::eventFilter(QObject* Watched, QEvent* Event) {
  OrderGridRelease(*sgdResults, Watched, Event, FCore->ClickedCol, FCore->ClickedRow, FHooks.Prompts);
  return QWidget::eventFilter(Watched, Event);
}
