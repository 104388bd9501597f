/*
 * Gives analysis windows their common behaviour: docking, settings, the popup menu, and printing,
 * copying and exporting of grids. FTraits selects the variations, FHooks reaches the program, and
 * callbacks such as Refresh, LoadOwnSettings and MenuClick let the concrete window add its part.
 * Refreshes pass through RefreshGuard, which holds them back while a docked window is out of
 * sight. WindowPosition remembers the floating place across docking, and FDialogFont carries the
 * chosen font between the font dialog, the settings and the grid. SetMenuRows must run once before
 * menu items can be found.
 */
#include "windows/frame/AnalysisWindow.h"

#include <QAction>
#include <QMouseEvent>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/DateTime.h"
#include "model/FeedBuffer.h"
#include "model/SectionBests.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/sys/SystemFacts.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridOutput.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MenuChecks.h"
#include "platform/ui/QtText.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/core/ResultTable.h"

namespace {

// The page control a docked window's tab sheet sits in (null when none).
QTabWidget* PagesOf(const QWidget& Window) {
  // The search starts at the parent, so a page control inside the window itself is not mistaken
  // for its dock.
  for (QWidget* P = Window.parentWidget(); P; P = P->parentWidget())
    if (auto* Pages = qobject_cast<QTabWidget*>(P)) return Pages;
  return nullptr;
}

QFont PrintFont() {
  QFont F("DejaVu Sans");
  F.setPointSize(10);
  return F;
}

// Called before both the head and the foot, because the grid printed in between uses the same
// painter and may leave other settings on it.
void PrepareCanvas(QPainter& P) {
  P.setBrush(Qt::white);
  P.setPen(Qt::black);
  P.setFont(PrintFont());
}
}  // namespace

// The arguments are moved into the members first, so the body must read FTraits and FHooks, not
// the parameters.
TAnalysisWindow::TAnalysisWindow(TTraits Traits, THooks Hooks, QWidget* Parent)
    : QWidget(Parent), FTraits(std::move(Traits)), FHooks(std::move(Hooks)) {
  setObjectName(Q(FTraits.FormName));
  setWindowTitle(Q(FTraits.Caption));
  ppmMenu.setObjectName("ppmMenu");
  MakeToolWindow(*this);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // "detach" in the first argument: a top-level window with a taskbar
  // button of its own and no owner; else a tool window of the main window.
  if (FTraits.Detachable) {
    const std::vector<std::string> Args = FHooks.Arguments ? FHooks.Arguments() : CommandLine();
    // Clearing the type bits before setting Qt::Window removes the tool type but keeps the other
    // hints, such as staying on top.
    if (DetachRequested(Args)) setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
  }
  setProperty("NoDockDrop", !FTraits.DropTarget);
  // A window dragged onto this one goes by this window's own rules.
  SetDropHandler(*this, [this](QWidget& Dropped) { return CMDockClient(Dropped); });
  QObject::connect(&ppmMenu, &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });
  FItems.SetTriggerHandler([this](TMenuItem Item) { OptionClick(Item); });
  FDialogFont = font();
}

// The window leaves its dock site while it is still whole, before the QWidget base is torn down.
TAnalysisWindow::~TAnalysisWindow() { ReleaseFromSite(*this); }

bool TAnalysisWindow::Checked(const std::string& Item) const { return IsChecked(FItems, Item); }

void TAnalysisWindow::SetMenuRows(const std::vector<TMenuRow>& Rows) {
  // Once per window: the actions are connected to the trigger handler as
  // the menu becomes a root of the items.
  if (!Menu.Items().empty()) throw std::logic_error("The menu of " + FTraits.FormName + " is built already");
  Menu = BuildPopupMenu(ppmMenu, Rows, this);
  FItems.AddRoot("ppmMenu", &ppmMenu);
}

// ---- Frame -------------------------------------------------------------------

void TAnalysisWindow::SetGrip(QWidget& Grip) { SetDockGrip(*this, Grip); }

// Returns whether a refresh is worth doing, and brings the docking state up to date on the way.
// FDockSite is recomputed even when the answer is false. A floating window passes at once; a
// docked one needs its sheet, the page control and that control's parent to be visible, and is
// then stretched over the sheet.
bool TAnalysisWindow::RefreshGuard() {
  const bool Locked = FHooks.DockingLocked && FHooks.DockingLocked();
  // A floating window that has taken its single drop stays closed to further ones, whatever the
  // lock says. Otherwise the lock decides, unless DockSiteIgnoresLock is set.
  FDockSite = !FDropTaken && isWindow() && (FTraits.DockSiteIgnoresLock || !Locked);
  if (isWindow()) return true;
  QWidget* Sheet = parentWidget();
  QTabWidget* Pages = PagesOf(*this);
  if (!Sheet || !Sheet->isVisible()) return false;
  if (Pages && (!Pages->isVisible() || !Pages->parentWidget() || !Pages->parentWidget()->isVisible())) return false;
  // These calls raise move and resize events, but KeepPosition ignores them while the window is
  // docked, so the floating place survives.
  move(0, 0);
  resize(Sheet->size());
  return true;
}

void TAnalysisWindow::FormShow() {
  if (!RefreshGuard()) return;
  if (Refresh) Refresh();
}

// Collapses a burst of requests into one refresh: ten calls before the event loop runs give a
// single FormShow. With the window as context object, Qt drops the pending call if the window is
// destroyed first.
void TAnalysisWindow::QueueRefresh() {
  if (FRefreshQueued) return;
  FRefreshQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the refresh runs, so that a request made during FormShow queues another
        // one instead of being lost.
        FRefreshQueued = false;
        FormShow();
      },
      Qt::QueuedConnection);
}

// Returns true when the drop was taken. The trait, an earlier single drop, the docking plan and
// the host's hook can each refuse it.
bool TAnalysisWindow::CMDockClient(QWidget& Dropped) {
  if (!FTraits.DropTarget || FDropTaken) return false;
  const bool Locked = FHooks.DockingLocked && FHooks.DockingLocked();
  if (!PlanDrop(Docked(), Locked, true, 1).Dock) return false;
  // Stays off until the next RefreshGuard computes it anew.
  FDockSite = false;
  if (!FHooks.DockClient || !FHooks.DockClient(*this, Dropped)) return false;
  // Windows with DropsOnce refuse later drops from here on; for the others the flag stays false
  // and the next drop is judged afresh.
  FDropTaken = FTraits.DropsOnce;
  return true;
}

void TAnalysisWindow::Undock() {
  if (isWindow()) return;
  // The float itself moves the window (and records that place): the place
  // it had before it docked is taken first.
  const QRect Place = WindowPosition;
  UndockWindow(*this);
  // When this changes the flags, Qt hides the window. LoadSettings sets the visibility itself
  // after calling Undock.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // A null rectangle means that no floating place was ever recorded; the window then stays where
  // UndockWindow put it.
  if (!Place.isNull()) setGeometry(Place);
}

// While docked, the geometry is relative to the sheet and would overwrite the floating place with
// something like (0, 0), hence the test.
void TAnalysisWindow::KeepPosition() {
  if (isWindow()) WindowPosition = geometry();
}

void TAnalysisWindow::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  KeepPosition();
}

void TAnalysisWindow::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  KeepPosition();
}

void TAnalysisWindow::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // Brings the menu items up to date on activation without opening the menu.
  if (FTraits.PopupOnActivate && Event->type() == QEvent::ActivationChange && isActiveWindow()) ppmMenuPopup();
}

// Qt sends this event also when a parent is hidden, so a docked window can trigger the focus hook
// without having been closed.
void TAnalysisWindow::hideEvent(QHideEvent* Event) {
  QWidget::hideEvent(Event);
  if (FTraits.FocusMainOnHide && FHooks.FocusMain) FHooks.FocusMain();
}

std::string TAnalysisWindow::SettingsFile(const std::string& FileName) const {
  return AnalysisSettingsFile(FileName, FHooks.SettingsBase ? FHooks.SettingsBase() : std::string(),
                              FHooks.ExecutableIni ? FHooks.ExecutableIni() : std::string(),
                              [](const std::string& F) {
                                // With the error code, a path that cannot be examined counts as
                                // missing instead of throwing.
                                std::error_code Ec;
                                return std::filesystem::exists(F, Ec);
                              });
}

QRect TAnalysisWindow::DesktopRect() const {
  if (FHooks.Desktop) return FHooks.Desktop();
  QScreen* S = QGuiApplication::primaryScreen();
  return S ? S->virtualGeometry() : QRect(0, 0, 1920, 1080);
}

// Reads in a fixed order: shared form state, dock state, menu checks and the window's own keys,
// then docking or placement, the clamp, and the font at the end. A null Ini makes the window open
// the file that SettingsFile picks for FileName; a given one is read as it is.
void TAnalysisWindow::LoadSettings(const IniFile* Ini, const std::string& FileName) {
  std::unique_ptr<IniFile> Own;
  if (!Ini) {
    Own = std::make_unique<IniFile>(SettingsFile(FileName));
    Ini = Own.get();
  }
  const std::string S = FTraits.FormName;
  if (FTraits.FormStateSettings) {
    // The routines may change what they read: they read a copy.
    IniFile Copy;
    Copy.LoadFromString(Ini->ToString());
    const std::string File = Ini->FileName();
    const size_t Slash = File.rfind('/');
    // Passes the folder with its slash: "/data/main.ini" gives "/data/", and a name without a
    // slash gives an empty string.
    LoadFormState(*this, Copy, Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1));
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    if (isWindow()) KeepFormOnScreen(*this, DesktopRect());
    const QFont Grid = FGrid ? FGrid->font() : font();
    // The grid's font is the fallback for missing keys. Qt reports a point size of -1 for a font
    // set in pixels, so 9 is used then.
    FDialogFont = QFont(Q(Ini->ReadString(S, "Font", Grid.family().toStdString())),
                        Ini->ReadInteger(S, "FontSize", Grid.pointSize() > 0 ? Grid.pointSize() : 9));
  }
  bool ClientPlaced = false;
  // These are the defaults for missing keys. A docked window offers its remembered floating place,
  // since its own geometry describes the sheet.
  const QRect G = isWindow() ? geometry() : WindowPosition;
  const TFrameDockState V = ReadFrameDockState(*Ini, S, {false, "", "", G.x(), G.y(), G.width(), G.height(), false});
  ::LoadMenuChecks(&ppmMenu, *Ini, S);
  if (LoadOwnSettings) LoadOwnSettings(*Ini, S);
  if (V.Docked) {
    // Where the section says, also while docking is locked (a layout locks
    // it before its windows read their sections); a drop is what the lock
    // refuses.
    TDockSite* Site = FHooks.Site ? FHooks.Site(DockTargetFor(V.DockSite)) : nullptr;
    // A window already at the right site is just shown, not docked again. If the target does not
    // exist or docking fails, the window stays as it was.
    if (Site && (DockSiteOf(*this) == Site || DockWindow(*this, *Site, true))) show();
  } else {
    const bool WasDocked = !isWindow();
    // Must come before the placement below: the saved position is meant for the desktop and would
    // otherwise be applied inside the sheet.
    if (WasDocked) Undock();
    if (FTraits.WritesPlacement && V.Width > 0 && V.Height > 0) {
      setGeometry(V.Left, V.Top, V.Width, V.Height);
      ClientPlaced = true;
    }
    // A window that has just left its dock takes the saved visibility in any case; one that was
    // floating may keep its present state by trait.
    if (WasDocked || !FTraits.LoadKeepsFloatingVisibility) setVisible(V.Visible);
  }
  if (FTraits.Clamp && isWindow()) {
    const QRect D = DesktopRect();
    const TFrameRect R =
        ClampToDesktop({geometry().x(), geometry().y(), width(), height()}, {D.x(), D.y(), D.width(), D.height()});
    // Placing is skipped when the clamp changes nothing, so ClientPlaced does not get set without
    // need and the frame's place is not forgotten.
    if (R.Left != geometry().x() || R.Top != geometry().y()) {
      setGeometry(R.Left, R.Top, width(), height());
      ClientPlaced = true;
    }
  }
  // Its own keys (or the clamp) placed its client area after the shared
  // state placed its frame.
  if (ClientPlaced && isWindow()) ForgetFramePlace(*this);
  if (FTraits.FormStateSettings) ApplyDialogFont();
}

// The font goes to the window and, if there is one, its grid. Cells are resized only for a
// TStringGrid whose window asks for it by trait.
void TAnalysisWindow::ApplyDialogFont() {
  setFont(FDialogFont);
  if (!FGrid) return;
  FGrid->setFont(FDialogFont);
  auto* Grid = qobject_cast<TStringGrid*>(FGrid.data());
  if (!Grid || !FTraits.SizeGridFromFont) return;
  const QFontMetrics M(FDialogFont);
  // The column fits a lap time of that form plus 10 pixels: a text 63 pixels wide gives 73.
  Grid->SetDefaultColWidth(M.horizontalAdvance("0:00.0000") + 10);
  Grid->SetDefaultRowHeight(M.size(0, "Xg").height());
}

// A given Ini is changed in memory and left for the caller to write; a null one makes the window
// open its own file, change it and write it back at the end.
void TAnalysisWindow::SaveSettings(IniFile* Ini, const std::string& FileName) {
  std::unique_ptr<IniFile> Own;
  if (!Ini) {
    Own = std::make_unique<IniFile>(SettingsFile(FileName));
    Ini = Own.get();
  }
  const std::string S = FTraits.FormName;
  if (FTraits.FormStateSettings) {
    const std::string File = Ini->FileName();
    const size_t Slash = File.rfind('/');
    // A failure in the shared form state is reported here, so that the dock state, menu checks and
    // own settings below are still saved.
    try {
      WriteFormState(*this, *Ini, true, Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1));
    } catch (const std::exception& E) {
      if (FHooks.Prompts) FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  }
  TFrameDockState St;
  St.Docked = Docked();
  if (St.Docked) {
    // The page control's name has precedence; the dock site's widget supplies the name when no
    // page control lies above the window.
    if (QTabWidget* Pages = PagesOf(*this)) St.DockSite = Pages->objectName().toStdString();
    else if (TDockSite* Site = DockSiteOf(*this); Site && Site->Widget())
      St.DockSite = Site->Widget()->objectName().toStdString();
    if (parentWidget()) St.DockParentClass = parentWidget()->metaObject()->className();
  } else {
    const QRect G = geometry();
    // Filled for a floating window alone. A docked one leaves the defaults in St, as its geometry
    // is not a place on the desktop.
    St.Left = G.x(), St.Top = G.y(), St.Width = G.width(), St.Height = G.height();
  }
  St.Visible = isVisible();
  WriteFrameDockState(*Ini, S, St, FTraits.WritesDockParentClass, FTraits.WritesPlacement);
  ::SaveMenuChecks(&ppmMenu, *Ini, S);
  if (FTraits.FormStateSettings) {
    Ini->WriteString(S, "Font", font().family().toStdString());
    Ini->WriteInteger(S, "FontSize", font().pointSize());
  }
  if (SaveOwnSettings) SaveOwnSettings(*Ini, S);
  if (Own) {
    std::string Error;
    if (!Own->UpdateFile(&Error) && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
  }
}

// A docked window ignores the command unless CloseHidesWhenDocked is set; a floating one is
// hidden, not destroyed.
void TAnalysisWindow::mnuCloseClick() {
  const bool WasDocked = Docked();
  if (WasDocked && !FTraits.CloseHidesWhenDocked) return;
  hide();
  if (WasDocked && FHooks.FocusMain) FHooks.FocusMain();
}

void TAnalysisWindow::mnuRecalculateClick() {
  // Held for the whole recalculation. The mutex is recursive, so a thread that already owns it can
  // enter here without blocking itself.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  RecalculateLiveSectionTimes();
}

// The window's settings are saved first, whatever the grid holds. The column file is written only
// for more than two columns, so a nearly empty grid does not replace a stored layout.
void TAnalysisWindow::Savelayout1Click(TDbGrid& Grid, const std::string& LayoutFile) {
  SaveSettings(nullptr, "");
  if (Grid.Columns().size() <= 2) return;
  const std::string Path = LayoutFilePath(LayoutFile, FHooks.SettingsBase ? FHooks.SettingsBase() : std::string());
  std::string Error;
  if (!Grid.SaveColumns(Path, &Error) && FHooks.Prompts) FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
}

// Returns the grid's column count after the attempt, whether or not a layout was loaded.
int TAnalysisWindow::LoadLayout1Click(TDbGrid& Grid, const std::string& LayoutFile) {
  const std::string Path = LayoutFilePath(LayoutFile, FHooks.SettingsBase ? FHooks.SettingsBase() : std::string());
  std::error_code Ec;
  // A file that does not read is ignored: the grid keeps its columns.
  if (std::filesystem::exists(Path, Ec)) Grid.LoadColumns(Path);
  return static_cast<int>(Grid.Columns().size());
}

// ---- Grid commands ----------------------------------------------------------

std::string TAnalysisWindow::ClassMenusFile() const {
  return (FHooks.DataFolder ? FHooks.DataFolder() : std::string()) + "ClassMenus.ini";
}

// Prepares the items each time the menu is about to show. The ratings come first, then the
// window's own PopupOwnItems, which can therefore overrule their visibility, and the class submenu
// last.
void TAnalysisWindow::ppmMenuPopup() {
  if (!FTraits.RatingsSection.empty()) {
    const TRatingMenuNames N;
    if (!FTraits.RatingsShownBy.empty()) SetVisible(FItems, FTraits.RatingsShownBy, true);
    // With no controlling item named, the ratings are shown; otherwise they follow that item's
    // check.
    SetVisible(FItems, N.Ratings, FTraits.RatingsShownBy.empty() || IsChecked(FItems, FTraits.RatingsShownBy));
    SetVisible(FItems, N.All, true);
  }
  if (PopupOwnItems) PopupOwnItems();
  if (!FTraits.HasClassMenu) return;
  TClassMenuContext C;
  C.Window = FTraits.ClassMenu;
  C.FormName = FTraits.FormName;
  if (FHooks.Classes) C.Classes = FHooks.Classes();
  if (FHooks.TeamClassName) C.TeamClassName = FHooks.TeamClassName();
  // Read only: the class choices are written when a class item is clicked.
  const bool InSettings = !FTraits.ClassChecksSection.empty();
  if (InSettings) C.FormName = FTraits.ClassChecksSection;
  // The context keeps a pointer to this local object, so it has to live until FillClassesSubMenu
  // has returned.
  const IniFile ClassMenus(InSettings ? SettingsFile("") : ClassMenusFile());
  C.ClassMenus = &ClassMenus;
  FillClassesSubMenu(FItems, C);
}

// Stores rating and class choices before handing the item's name to MenuClick, so the window's
// callback finds them already updated.
void TAnalysisWindow::OptionClick(TMenuItem Item) {
  const std::string Name = FItems.Name(Item);
  // The rating's check first: the window's recompute reads it.
  if (!FTraits.RatingsSection.empty() && FTraits.WritesRatingChecks && DriverClassFile)
    SaveRatingClick(FItems, Item, *DriverClassFile, FTraits.RatingsSection);
  if (FTraits.HasClassMenu && FTraits.WritesClassChecks) {
    const TMenuItem Classes = FItems.Find(TClassMenuNames().Classes);
    // Direct children of the class submenu count here; clicks elsewhere in the menu do not touch
    // the class file.
    if (Classes != NoMenuItem && FItems.Parent(Item) == Classes) {
      const size_t ClassCount = FHooks.Classes ? FHooks.Classes().size() : 0;
      IniFile ClassMenus(ClassMenusFile());
      std::string Error;
      const std::string Team = FHooks.TeamClassName ? FHooks.TeamClassName() : std::string();
      // The order of the conditions matters: the file is written only if the click changed a
      // choice to be kept, and the message appears only if that write fails.
      if (ClassChoiceClick(FItems, Name, ClassCount, ClassMenus, FTraits.FormName, FTraits.ClassAllItem, Team) &&
          !ClassMenus.UpdateFile(&Error) && FHooks.Prompts)
        FHooks.Prompts->ShowMessage(Error, TMessageKind::Error);
    }
  }
  if (MenuClick) MenuClick(Name);
}

TMenuItem TAnalysisWindow::RatingItem(const std::string& Rating) {
  return ::RatingItem(FItems, Rating, DriverClassFile.get(), FTraits.RatingsSection);
}

bool TAnalysisWindow::RatingCounts(const std::string& Rating) const { return ::RatingCounts(FItems, Rating); }

// The rule reads the menu at each call, so later clicks take effect. A class is hidden by an
// unchecked item with its caption; one without an item is shown. The result holds this window's
// pointer and must not outlive it.
std::function<bool(const std::string&)> TAnalysisWindow::ClassShownRule() {
  return [this](const std::string& Class) {
    for (TMenuItem I : ClassItems(Menus()))
      if (Menus().Caption(I) == Class && !Menus().Checked(I)) return false;
    return true;
  };
}

// Looks each driver up once and remembers the answer, an empty one included. The map is shared by
// copies of the returned function and lives as long as they do. Changes to the class file are not
// seen for drivers already asked, so a new recompute needs a new function.
std::function<std::string(const std::string&)> TAnalysisWindow::OnceADriverClassification() {
  auto Ratings = std::make_shared<std::map<std::string, std::string>>();
  return [Ratings](const std::string& Driver) {
    const auto Found = Ratings->find(Driver);
    if (Found != Ratings->end()) return Found->second;
    const std::string R = DriverClassFile ? DriverClassFile->Classification(Driver) : std::string();
    Ratings->emplace(Driver, R);
    return R;
  };
}

// Like OnceADriverClassification, but it remembers whether a rating counts. A check changed later
// is not noticed for ratings already asked, and the captured window must outlive the function.
std::function<bool(const std::string&)> TAnalysisWindow::OnceARatingCounts() {
  auto Counts = std::make_shared<std::map<std::string, bool>>();
  return [this, Counts](const std::string& Rating) {
    const auto Found = Counts->find(Rating);
    if (Found != Counts->end()) return Found->second;
    // Called for its effect on the menu items before RatingCounts reads them; the returned handle
    // is not needed.
    RatingItem(Rating);
    const bool C = RatingCounts(Rating);
    Counts->emplace(Rating, C);
    return C;
  };
}

bool TAnalysisWindow::SelectIndex(DbTable& Table, const std::string& Field, TDbGrid* Grid) {
  // The leading colons reach the free function; without them the name would find this class's own
  // overloads.
  if (!::SelectIndex(Table, Sort, Field)) return false;
  if (Grid) Grid->Refresh();
  return true;
}

bool TAnalysisWindow::SelectIndex(TResultTable& Table, const std::string& Label, TDbGrid* Grid) {
  if (!Table.SelectSort(Sort, Label)) return false;
  if (Grid) Grid->Refresh();
  return true;
}

// Passes on releases, double clicks and right presses, and drops everything else. A right click
// thus reaches MouseUp twice, at press and at release, so the handler must bear repeated calls for
// one cell.
void TAnalysisWindow::RouteGridMouse(TStringGrid& Grid, QEvent* Event,
                                     const std::function<void(int32_t, int32_t)>& MouseUp,
                                     const std::function<void()>& DblClick) {
  const QEvent::Type Type = Event->type();
  const bool RightPress =
      Type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton;
  // This test must precede the cast below, since other event types are not mouse events.
  if (Type != QEvent::MouseButtonRelease && Type != QEvent::MouseButtonDblClick && !RightPress) return;
  const TGridCoord C = Grid.MouseToCell(static_cast<QMouseEvent*>(Event)->position().toPoint());
  MouseUp(C.Col, C.Row);
  // MouseUp has already run for the same cell, so DblClick can rely on what it recorded.
  if (Type == QEvent::MouseButtonDblClick) DblClick();
}

// Hides by setting the width to 0, which keeps the column and the numbering of its neighbours. An
// ActiveColumn outside the grid is ignored.
void TAnalysisWindow::HideColumn(TStringGrid& Grid) {
  if (ActiveColumn < 0 || ActiveColumn >= Grid.ColCount()) return;
  if (auto* Db = qobject_cast<TDbGrid*>(&Grid)) {
    // A database grid takes its widths from its column list, so a changed copy of the list is set
    // back. The list can be shorter than the grid's column count, hence the second range test.
    std::vector<TDbGridColumn> Columns = Db->Columns();
    if (ActiveColumn < static_cast<int>(Columns.size())) {
      Columns[static_cast<size_t>(ActiveColumn)].Width = 0;
      Db->SetColumns(Columns);
    }
    return;
  }
  Grid.SetColWidth(ActiveColumn, 0);
}

std::string TAnalysisWindow::PrintTitle() const {
  // The view's names are used only when the trait asks for them and the hook is set; otherwise the
  // live names serve. With neither hook both names are empty.
  const auto& From =
      FTraits.PrintTitleFromView && FHooks.ViewEventAndTrack ? FHooks.ViewEventAndTrack : FHooks.EventAndTrack;
  const auto Names = From ? From() : std::pair<std::string, std::string>{};
  return ::PrintTitle(windowTitle().toStdString(), Names.first, Names.second, FHooks.Now ? FHooks.Now() : Now());
}

// Prints head, grid and foot as one document and returns whether it was ended properly. If both
// grids are given, DbGrid is printed, though the fixed rows of Grid are still changed and set
// back.
bool TAnalysisWindow::PrintGrid(TPrintJob& Job, TStringGrid* Grid, TDbGrid* DbGrid, int Decimals) {
  // Margins are scaled by the resolution: 0.5 at 600 dots per inch gives 300.
  const int X = static_cast<int>(std::nearbyint(PrintMargins.Left * Job.DpiX()));
  int Y = static_cast<int>(std::nearbyint(PrintMargins.Top * Job.DpiX()));
  if (Grid && FTraits.PrintTitleRowOnly) Grid->SetFixedRows(1);
  if (!Job.BeginDoc(windowTitle().toStdString())) {
    // The fixed rows were reduced before the document began, so this early exit has to set them
    // back as well.
    if (Grid && FTraits.PrintTitleRowOnly) Grid->SetFixedRows(std::max(0, FixedRowsAfterPrint(Grid->RowCount())));
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage(PrintFailedText(Job), TMessageKind::Error);
    return false;
  }
  const QString Head = Q(PrintHeadText());
  PrepareCanvas(Job.Canvas());
  // Measured against the print device, because the same font has another height in pixels on the
  // screen.
  const int Line = QFontMetrics(PrintFont(), Job.Device()).height();
  Job.Canvas().drawText(QRect(X, Y, Job.PageWidth() - X, Line), Qt::AlignLeft | Qt::AlignTop, Head);
  Y += Line;
  const std::string Title = PrintTitle();
  // An exception from the grid is reported here and goes no further, so the foot is still drawn,
  // the document ended and the fixed rows set back.
  try {
    if (DbGrid)
      PrintDbGrid(Job, *DbGrid, Title, Y, 0, FTraits.PrintTimesAlways || Options.ShowMinutes, Decimals, false,
                  FHooks.Prompts);
    else if (Grid)
      PrintStringGrid(Job, *Grid, Title, Y, 0, false, 3, false);
  } catch (const std::exception&) {
    if (FHooks.Prompts) FHooks.Prompts->ShowMessage("Error Printing!", TMessageKind::Error);
  }
  PrepareCanvas(Job.Canvas());
  // Places the foot one line height above the lower edge, less the job's offset.
  const int FootY = Job.PageHeight() - Job.OffsetY() - Line;
  Job.Canvas().drawText(QRect(X, FootY, Job.PageWidth() - X, Line), Qt::AlignLeft | Qt::AlignTop, Head);
  const bool Ended = Job.EndDoc();
  if (Grid && FTraits.PrintTitleRowOnly) Grid->SetFixedRows(std::max(0, FixedRowsAfterPrint(Grid->RowCount())));
  if (!Ended && FHooks.Prompts) FHooks.Prompts->ShowMessage(PrintFailedText(Job), TMessageKind::Error);
  return Ended;
}

// Returns true once the dialog is accepted, even if printing fails afterwards; PrintGrid reports
// such failures itself.
bool TAnalysisWindow::mnuPrintClick(TStringGrid* Grid, TDbGrid* DbGrid, int Decimals) {
  QPrinter& Printer = CurrentPrinter();
  if (!FHooks.Prompts || !FHooks.Prompts->PrintDialog(Printer)) return false;
  TPrinterJob Job(Printer);
  PrintGrid(Job, Grid, DbGrid, Decimals);
  return true;
}

// DbGrid has precedence when both are given. Section aliases are applied to a plain grid alone,
// and only if the trait, the option and the hook agree and there is a title row to change.
void TAnalysisWindow::CopyToClipboard(TStringGrid* Grid, TDbGrid* DbGrid, bool StripMarkers, int Decimals) {
  if (DbGrid) {
    CopyDbGridToClipboard(*DbGrid, Options.ShowMinutes, Decimals);
    return;
  }
  if (!Grid) return;
  const bool Aliases = FTraits.CopyWithSectionAliases && Options.UseAlternateSectionNames && FHooks.TrackSections &&
                       Grid->RowCount() > 0;
  if (!Aliases) {
    CopyGridToClipboard(*Grid, StripMarkers, "");
    return;
  }
  // The title row is set aside for the copy: the grid on screen keeps the
  // section names.
  const std::vector<std::string> Titles = Grid->RowTexts(0);
  Grid->SetRowTexts(0, AliasTitles(Titles, FHooks.TrackSections()));
  try {
    CopyGridToClipboard(*Grid, StripMarkers, "");
  } catch (...) {
    // Titles are put back before the exception travels on; otherwise the aliases would stay on
    // screen.
    Grid->SetRowTexts(0, Titles);
    throw;
  }
  Grid->SetRowTexts(0, Titles);
}

// False covers a missing prompt service, a cancelled dialog and a failed export; only the last
// shows a message.
bool TAnalysisWindow::SaveCSV(TStringGrid* Grid, TDbGrid* DbGrid) {
  if (!FHooks.Prompts) return false;
  std::string Name;
  TFileRequest Request = CsvSaveRequest(FTraits.Csv);
  if (FTraits.CsvInLogFolder && FHooks.LogFolder) Request.Folder = FHooks.LogFolder();
  if (!FHooks.Prompts->SaveFileDialog(Request, Name)) return false;
  try {
    if (DbGrid)
      ExportDbGridToCsv(*DbGrid, Name);
    else if (Grid)
      ExportGridToCsv(*Grid, Name);
  } catch (const std::exception& E) {
    FHooks.Prompts->ShowMessage(E.what(), TMessageKind::Error);
    return false;
  }
  return true;
}

bool TAnalysisWindow::SetFont(QWidget& Grid) {
  if (!FHooks.Prompts) return false;
  const QFont Current = FTraits.FontDialogFromGrid ? Grid.font() : font();
  TFontChoice F;
  F.Name = Current.family().toStdString();
  // A font sized in pixels has no point size and starts the dialog at 9.
  F.Size = Current.pointSize() > 0 ? Current.pointSize() : 9;
  // Styles travel as bits: a bold italic font gives fsBold | fsItalic, and the tests after the
  // dialog split them again.
  F.Style = (Current.bold() ? fsBold : 0) | (Current.italic() ? fsItalic : 0) | (Current.underline() ? fsUnderline : 0) |
            (Current.strikeOut() ? fsStrikeOut : 0);
  if (!FHooks.Prompts->FontDialog(F)) return false;
  QFont Chosen(Q(F.Name), F.Size);
  Chosen.setBold(F.Style & fsBold);
  Chosen.setItalic(F.Style & fsItalic);
  Chosen.setUnderline(F.Style & fsUnderline);
  Chosen.setStrikeOut(F.Style & fsStrikeOut);
  setFont(Chosen);
  Grid.setFont(Chosen);
  // Remembered so that a later ApplyDialogFont does not bring back the former font.
  FDialogFont = Chosen;
  if (FontChanged) FontChanged(Chosen);
  // Goes through FormShow, so a docked window that is out of sight is not recomputed.
  if (FTraits.SetFontRefreshes) FormShow();
  return true;
}
