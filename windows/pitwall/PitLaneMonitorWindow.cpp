/*
 * Shows the pit lane in a grid window whose content and options are run by FCore; the window
 * supplies the widgets, menu, dialogs and settings. FCore writes through FCells and reaches the
 * window by the Host callbacks, which the constructor sets before it connects the grid's events
 * and starts the timer. Menu commands go through MenuClick, while the timer and showEvent ask the
 * core for updates. Session data and the pit time values are used under FeedBufferLock, which is
 * released before a question is asked. LoadSettings and SaveSettings mirror each other, and hiding
 * the window also saves.
 */
#include "windows/pitwall/PitLaneMonitorWindow.h"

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
#include <mutex>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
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

// Serves as the window's object name and as its section in the settings and in ClassMenus.ini, so
// a new value would lose what users have saved.
constexpr const char* kSection = "frmPitLaneMonitor";
constexpr const char* kCaption = "Pit Lane Monitor";

// The items whose click runs the option toggle.
constexpr const char* kToggled[] = {"mnuShowDetails",  "mnuShowDriver",  "mnuShadedRows",
                                    "mnuHideInactive", "mnuExcludeOtherClasses", "mnuAllClasses",
                                    "mnuShowAllCars",  "mnuShowLastStops"};

}  // namespace

// Complete only in this file, so code that creates or deletes a TCells has to stay here.
class TfrmPitLaneMonitor::TCells : public TStringGridCells {
 public:
  using TStringGridCells::TStringGridCells;
};

// Built on the first call and shared afterwards. The names are keys: MenuClick and kToggled
// compare against them, so a renamed row must be renamed there too.
const std::vector<TMenuRow>& PitLaneMonitorMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    const auto Cmd = [&R](const char* Name, const char* Caption, const char* Key = "") {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key});
    };
    const auto Check = [&R](const char* Name, const char* Caption, const char* Key = "", bool On = false) {
      R.push_back({.Name = Name, .Caption = Caption, .ShortCut = Key, .Checkable = true, .Checked = On});
    };
    Cmd("mnuUndo", "Undo", "Ctrl+Z");
    Check("mnuPause", "Pause", "P");
    Check("mnuShowDetails", "Show Details", "D", true);
    Check("mnuShowDriver", "Driver Name", "N");
    Check("mnuShadedRows", "Shaded  Rows", "", true);
    Check("mnuHideInactive", "Hide Inactive");
    Check("mnuSortbyPitInTime", "Sort by Pit In Time");
    R.push_back({.Name = "N1", .Caption = "-"});
    Check("mnuExcludeOtherClasses", "Exclude Other Classes", "X");
    R.push_back({.Name = "mnuClasses", .Caption = "Classes"});
    // Not checkable, unlike the class items that SyncClassItems adds beside it. MenuClick
    // therefore sets its state in the core itself.
    R.push_back({.Parent = "mnuClasses", .Name = "mnuAllClasses", .Caption = "All"});
    Check("mnuShowAllCars", "Show All Cars", "", true);
    Check("mnuShowLastStops", "Show Last Stops", "", true);
    R.push_back({.Name = "N2", .Caption = "-"});
    Cmd("mnuFont", "Font");
    Cmd("mnuTimedRefreshes", "Refresh Rate");
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S");
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C");
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Shift+Ctrl+C");
    Cmd("mnuPrint", "Print", "Ctrl+P");
    Cmd("mnuClose", "Close", "F9");
    Cmd("mnuRefresh", "Refresh", "F5");
    Cmd("mnuResetColumns", "Reset Columns");
    R.push_back({.Name = "N3", .Caption = "-"});
    Cmd("mnuMinimumRequiredTime", "Minimum Required Pit Stop Time");
    R.push_back({.Name = "mnuPitBoxToPitOutTime", .Caption = "PitBox to Pit Out Time", .Hint = "Launch time"});
    return R;
  }();
  return Rows;
}

TfrmPitLaneMonitor::TfrmPitLaneMonitor(THooks Hooks, QWidget* Parent) : QWidget(Parent), FHooks(std::move(Hooks)) {
  setObjectName(kSection);
  setWindowTitle(kCaption);
  sgdResults = AddOrderGrid(*this);
  // The order is fixed: the cells wrap the grid, and the core is built on the cells.
  FCells = std::make_unique<TCells>(*sgdResults);
  FCore = std::make_unique<TPitLaneMonitor>(*FCells, InDataFolder("PitLaneMonitor.fields"));
  ppmMenu.setObjectName("ppmMenu");
  Menu = BuildPopupMenu(ppmMenu, PitLaneMonitorMenuRows(), this);
  // The first callback runs a command; the second passes a changed check mark on to the core,
  // which keeps its own copy.
  ConnectMenuItems(
      *this, Menu, [this](const std::string& N) { MenuClick(N); },
      [this](const std::string& N, bool On) { FCore->SetChecked(N, On); });
  QObject::connect(&ppmMenu, &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
  AttachPopupMenu(*sgdResults, ppmMenu);

  TPitLaneMonitor::THost& H = FCore->Host;
  // The callbacks hold references to this window, its grid, its timer and the core's WindowColor,
  // so all of them must live as long as the core uses its host.
  BindGridHost(H, *this, *sgdResults, FCore->WindowColor, tmrUpdate, [this](const std::string& N) { return Item(N); });
  H.FieldsFile = [this] { return InDataFolder("PitLaneMonitor.fields"); };
  // A cell's look follows its whole row (class leader, flag, team car, pass
  // around), so a fill repaints every cell, not only those whose text changed.
  H.Repaint = [this] { sgdResults->Invalidate(); };
  // The fallback is orange: red ff in the lowest byte, green a5, blue 00.
  H.TeamCarColor = [this] { return FHooks.TeamCarColor ? FHooks.TeamCarColor() : TColor(0x0000A5FF); };
  H.ClassesChanged = [this] { ppmMenuPopup(); };
  // Decides whether a class item starts out checked. The window's own section in ClassMenus.ini
  // wins if it exists, else "frmMain" is used; a missing entry or data folder gives true. The
  // sections are not merged, so one entry in the window's own section is enough to leave "frmMain"
  // unread.
  FCore->ClassItemDefault = [this](const std::string& Name) {
    if (DataFolder().empty()) return true;
    IniFile Ini(DataFolder() + "ClassMenus.ini");
    const std::string S = Ini.SectionExists(kSection) ? kSection : "frmMain";
    return Ini.ReadBool(S, Name, true);
  };

  // Painting reads only what the last fill copied.
  sgdResults->SetDrawCellHandler([this](int Col, int Row, const TCellState&, TCellLook& Look) {
    // An exception must not leave a paint handler, as Qt cannot pass it on. The cell keeps the
    // grid's look, and only debug mode names it in the caption.
    try {
      ApplyOrderLook(sgdResultsDrawCell(FCore->Paint(), *FCells, Col, Row, Look.Text), Look);
    } catch (const std::exception&) {
      if (FHooks.DebugMode && FHooks.DebugMode()) ShowDrawCellError(*this, *sgdResults, Col, Row);
    }
  });
  QObject::connect(sgdResults, &TStringGrid::cellDoubleClicked, this, [this](int Col, int Row) {
    FCore->ClickedCol = Col;
    FCore->ClickedRow = Row;
    // The car is fixed before the question is asked, so a refill while the question is open cannot
    // change which car gets hidden.
    const std::string Car = FCore->CarAtClick();
    if (Car.empty() || !FHooks.Prompts) return;
    if (FHooks.Prompts->Confirm(kCaption, "Hide Car " + Car + "?", TButtonSet::YesNo) == TPromptResult::Yes)
      FCore->HideCar(Car);
  });
  QObject::connect(sgdResults, &TStringGrid::columnMoved, this, [this](int, int) { FCore->SaveColumnList(); });
  // Mouse releases arrive at the viewport and not at the grid itself, and OrderGridRelease tests
  // for that same object.
  sgdResults->Viewport()->installEventFilter(this);
  tmrUpdate.setObjectName("tmrUpdate");
  QObject::connect(&tmrUpdate, &QTimer::timeout, this, [this] { FCore->OnTimer(); });
  tmrUpdate.start(FCore->TimerInterval());

  resize(349, 349);
  MakeToolWindow(*this);
  setWindowFlag(::Qt::WindowStaysOnTopHint, true);
  FCore->UpdateTitles(false);
  FitRowHeight(*sgdResults);
}

// The flag makes hideEvent return early, so a hide during destruction saves nothing and calls no
// hook. The timer is stopped so that no tick reaches the core any more.
TfrmPitLaneMonitor::~TfrmPitLaneMonitor() {
  FDestroying = true;
  tmrUpdate.stop();
}

std::string TfrmPitLaneMonitor::DataFolder() const { return FHooks.DataFolder ? FHooks.DataFolder() : std::string(); }

// Without a data folder the result is empty and not the bare name, which would point into the
// working directory. The two parts are joined as they are, so the folder must end with its
// separator.
std::string TfrmPitLaneMonitor::InDataFolder(const std::string& Name) const {
  const std::string Folder = DataFolder();
  return Folder.empty() ? std::string() : Folder + Name;
}

QAction* TfrmPitLaneMonitor::Item(const std::string& Name) const { return FindMenuItem(*this, Menu, Name); }

// The core brings ClassItems and ClassesVisible up to date first and the menu then follows them.
// It runs before the menu opens, when the core reports changed classes, and when the window is
// shown.
void TfrmPitLaneMonitor::ppmMenuPopup() {
  FCore->ppmMenuPopup();
  QMenu* Classes = Menu.SubMenu("mnuClasses");
  if (!Classes) return;
  Classes->menuAction()->setVisible(FCore->ClassesVisible);
  SyncClassItems(*this, Classes, FCore->ClassItems, true, [this](const std::string& N) { MenuClick(N); });
}

// Value is shared data, so it is read and written under the lock, in two separate steps around the
// question. Factor is kept from the first step, so the answer is read on the same scale as the
// proposal even if the session's factor changes meanwhile.
void TfrmPitLaneMonitor::AskTime(const char* Caption, const char* Prompt, int32_t& Value) {
  if (!FHooks.Prompts) return;
  int32_t Factor = 1, Current = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Factor = LiveSession.TimeFactor;
    Current = Value;
  }
  // The question is asked without the lock.
  const std::string Answer = FHooks.Prompts->InputBox(Caption, Prompt, TimeProposal(Current, Factor));
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Value = TimeAnswer(Answer, Factor);
  }
  FCore->UpdateTitles(false);
  FCore->FillGrid();
}

// Runs one command by its item name. A call that arrives while another is still running, for
// instance during a dialog, is dropped. Class items are looked for first, since their names come
// from the core and not from the fixed menu rows.
void TfrmPitLaneMonitor::MenuClick(const std::string& Name) {
  if (FMenuBusy) return;
  FMenuBusy = true;
  try {
    QAction* A = Item(Name);
    const bool Toggled = std::any_of(std::begin(kToggled), std::end(kToggled), [&](const char* N) { return Name == N; });
    auto ClassIt = std::find_if(FCore->ClassItems.begin(), FCore->ClassItems.end(),
                                [&](const TRunningOrder::TClassItem& I) { return I.Name == Name; });
    if (ClassIt != FCore->ClassItems.end()) {
      // Qt has already switched the check mark when the click arrives, so isChecked gives the new
      // state. The core's item must have it before ToggleMenuItem runs.
      ClassIt->Checked = A && A->isChecked();
      FCore->ToggleMenuItem(Name);
      if (FHooks.TabF9Show) FHooks.TabF9Show();
    } else if (Toggled) {
      // "All" has no check mark to read, so it is switched on in the core before the toggle. The
      // class items' states are then copied back from the core to the menu.
      if (Name == "mnuAllClasses") FCore->SetChecked(Name, true);
      FCore->ToggleMenuItem(Name);
      if (Name == "mnuAllClasses")
        for (const TRunningOrder::TClassItem& I : FCore->ClassItems)
          if (QAction* C = Item(I.Name)) C->setChecked(I.Checked);
      if (FHooks.TabF9Show) FHooks.TabF9Show();
    } else if (Name == "mnuUndo") {
      FCore->Undo();
    } else if (Name == "mnuRefresh") {
      FCore->Refresh();
    } else if (Name == "mnuResetColumns") {
      FCore->UpdateTitles(true);
    } else if (Name == "mnuMinimumRequiredTime") {
      AskTime("Minimum REQUIRED Pit Stop Time", "Enter Minimum Required Pit Stop Time", MinimumRequiredTime);
    } else if (Name == "mnuPitBoxToPitOutTime") {
      AskTime("Pit Box To Pit Out Time", "Pit Box To Pit Out Time", PitBoxToPitOutTime);
    } else if (Name == "mnuTimedRefreshes" && FHooks.Prompts) {
      int32_t V = 0;
      // An answer that is not a whole number leaves the interval as it was.
      if (TryStrToInt(FHooks.Prompts->InputBox("Update Interval", "Update Interval (ms), 0=event driven",
                                               std::to_string(FCore->TimerInterval())), V))
        FCore->SetTimerInterval(V);
    } else if (Name == "mnuFont" && FHooks.Prompts) {
      if (QFont Font; AskFont(*FHooks.Prompts, sgdResults->font(), Font)) {
        // The font comes first: both the row height and the column widths are measured with it.
        sgdResults->setFont(Font);
        FitRowHeight(*sgdResults);
        // The columns take the widths of the new font's samples, shown
        // or not yet.
        FCore->UpdateTitles(false);
        show();
      }
    } else if (Name == "mnuSaveCSV" && FHooks.Prompts) {
      SaveCsvAs(*FHooks.Prompts, [this](const std::string& File) { ExportGridToCsv(*sgdResults, File); });
    } else if (Name == "mnuPrint" && FHooks.Prompts) {
      PrintWithDialog(*FHooks.Prompts, [this](TPrintJob& Job, const std::string& Stamp) { PrintGrid(Job, Stamp); });
    } else if (Name == "mnuCopyToClipboard") {
      CopyGridToClipboard(*sgdResults, false, "\t");
    } else if (Name == "mnuCopyImageToClipboard") {
      CopyToClipboard(sgdResults, FHooks.Prompts);
    } else if (Name == "mnuClose") {
      // Closing hides the window, and hideEvent then saves its settings.
      close();
    }
  } catch (const std::exception&) {
  }
  // Reached after a caught exception too; otherwise one failed command would leave the menu dead
  // until the window is built again.
  FMenuBusy = false;
}

// False means the document could not be started or finished. The menu command ignores the result,
// as PrintWithDialog reads the failure from Job and shows it.
bool TfrmPitLaneMonitor::PrintGrid(TPrintJob& Job, const std::string& Stamp) {
  std::string Title;
  {
    // The session's names may change while the feed runs, so the title is put together under the
    // lock, which is released before printing starts.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Title = windowTitle().toStdString() + " " + LiveSession.EventName + "-" + LiveSession.TrackName +
            " (Printed at:" + Stamp + ")";
  }
  // A device that reports no resolution counts as 96 dots per inch. The margins are multiplied by
  // it, so a margin of 0.5 becomes 48 dots at 96 and 300 at 600.
  const int Dpi = Job.DpiX() > 0 ? Job.DpiX() : 96;
  const int X = int(RoundHalfEven(PrintMargins.Left * Dpi)), Y = int(RoundHalfEven(PrintMargins.Top * Dpi));
  if (!Job.BeginDoc(Title)) return false;
  QPainter& P = Job.Canvas();
  QFont F = P.font();
  F.setPointSize(10);
  P.setFont(F);
  P.setPen(::Qt::black);
  const QString Head = QApplication::applicationName() + " - " + kCaption;
  const int Line = QFontMetrics(F, Job.Device()).height();
  P.drawText(X, Y + Line, Head);
  PrintStringGrid(Job, *sgdResults, Title, Y + Line + Line, 0, false, 3, false);
  // Drawn after the grid, so it goes on the page the job has reached by then.
  Job.Canvas().drawText(X, Job.PageHeight() - Job.OffsetY() - Line, Head);
  return Job.EndDoc();
}

void TfrmPitLaneMonitor::Undock() { UndockOnTop(*this, WindowPosition); }

void TfrmPitLaneMonitor::KeepOnDesktop() { KeepWholeOnDesktop(*this, FHooks.Desktop); }

// Place and size are taken only while the window floats, as a docked window gets them from its
// site. Keys that are missing keep the current values. The font is loaded before UpdateTitles,
// which sizes the columns by it.
void TfrmPitLaneMonitor::LoadSettings(const IniFile& Ini) {
  const std::string S = kSection;
  if (isWindow()) {
    PlaceWindowFrame(*this, QPoint(Ini.ReadInteger(S, "Left", x()), Ini.ReadInteger(S, "Top", y())));
    resize(Ini.ReadInteger(S, "Width", width()), Ini.ReadInteger(S, "Height", height()));
  }
  LoadGridFont(*sgdResults, Ini, S);
  ::LoadMenuChecks(&ppmMenu, Ini, S);
  // Every checkable item is copied to the core, because a check mark that loading left unchanged
  // sends no signal and the core could hold a different state.
  for (const auto& [Name, A] : Menu.Items())
    if (A->isCheckable()) FCore->SetChecked(Name, A->isChecked());
  FCore->GapThreshold = Ini.ReadInteger(S, "GapThreshold", 0);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    PassAroundColor = static_cast<uint32_t>(Ini.ReadInteger(S, "PassAroundColor", 255));
    PitBoxToPitOutTime = Ini.ReadInteger(S, "PitBoxToPitOutTime", 0);
  }
  // When the settings ask for docking, DockFromSettings has already dealt with showing the window.
  // Only a floating one is undocked if necessary and shown or hidden by "Visible".
  if (!DockFromSettings(*this, Ini, S, false, "", FHooks.Site)) {
    if (!isWindow()) Undock();
    setVisible(Ini.ReadBool(S, "Visible", false));
  }
  FCore->UpdateTitles(false);
  KeepOnDesktop();
}

void TfrmPitLaneMonitor::SaveSettings(IniFile& Ini) {
  const std::string S = kSection;
  SaveDockState(*this, Ini, S);
  Ini.WriteBool(S, "Visible", IsOpenWindow(*this));
  SaveGridFont(*sgdResults, Ini, S);
  ::SaveMenuChecks(&ppmMenu, Ini, S);
  Ini.WriteInteger(S, "GapThreshold", FCore->GapThreshold);
  // Taken last, so the lock covers just the shared values below and not the widget work above.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // The signed form loses nothing: 0xFFFFFFFF is written as -1, and the cast in LoadSettings turns
  // it back into the same colour.
  Ini.WriteInteger(S, "PassAroundColor", static_cast<int32_t>(PassAroundColor));
  Ini.WriteInteger(S, "PitBoxToPitOutTime", PitBoxToPitOutTime);
}

void TfrmPitLaneMonitor::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  setProperty("DockSiteEnabled", isWindow() && !(FHooks.DockingLocked && FHooks.DockingLocked()));
  if (!isWindow()) {
    const QWidget* P = parentWidget();
    // Docked in a parent that is not on screen, the window skips the update below.
    if (P && !P->isVisible()) return;
  }
  FitRowHeight(*sgdResults);
  ppmMenuPopup();
  FCore->UpdatePitLane();
}

// Saves the settings each time the window is hidden, except during destruction. The base class
// runs first, and the focus goes to the main window whether or not the saving worked.
void TfrmPitLaneMonitor::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FDestroying) return;
  // Hiding keeps the window's settings in the main settings file.
  if (const std::string File = FHooks.SettingsFile ? FHooks.SettingsFile() : std::string(); !File.empty()) {
    IniFile Ini(File);
    // A settings file that could not be read is not written, so its contents are left alone.
    if (Ini.LoadError().empty()) {
      SaveSettings(Ini);
      std::string Error;
      if (!Ini.UpdateFile(&Error) && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    }
  }
  if (FHooks.FocusMain) FHooks.FocusMain();
}

void TfrmPitLaneMonitor::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // Kept only while floating, as a docked window's geometry is relative to its site. Undock uses
  // the stored rectangle.
  if (isWindow()) WindowPosition = geometry();
}

// Only listens: the result of OrderGridRelease is ignored and the event goes on, so the grid still
// handles its own clicks. The cell it stores is the one the core's commands later treat as
// clicked.
bool TfrmPitLaneMonitor::eventFilter(QObject* Watched, QEvent* Event) {
  OrderGridRelease(*sgdResults, Watched, Event, FCore->ClickedCol, FCore->ClickedRow, FHooks.Prompts);
  return QWidget::eventFilter(Watched, Event);
}
