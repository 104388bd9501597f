/*
 * Ties the main window's docking, popup menus and layout templates together. The constructor sets
 * up three dock sites, then builds the menus and binds their actions; from there a click leads to
 * a toggle, an opener or a template load or save. Windows are looked up by class name in Registry,
 * which the openers and the template routines share, and some are made on first use. FBusy keeps
 * loading, saving and the timed opening of the popups from overlapping. The main window's own
 * parts are reached through the setup S, many of whose callbacks may be empty.
 */
#include "app/popups/ShellWindows.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>

#include "windows/results/core/ResultText.h"
#include "app/popups/DockHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/core/ServicePool.h"
#include "windows/frame/host/services/Scoreboards.h"
#include "app/popups/PopUps.h"
#include "app/popups/WindowManager.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Dock.h"
#include "platform/ui/FormState.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"

namespace {

// The one static request is filled anew at each call, so the reference shows the values of the
// latest call; finish with one dialog before asking for the next.
const TFileRequest& TemplateRequest(const std::string& Folder, const std::string& FileName) {
  static TFileRequest R;
  R.Caption = "Display Template";
  R.Folder = Folder;
  R.FileName = FileName;
  R.Filter = "Templates (*.ini);;All Files (*.*)";
  R.DefaultExt = "ini";
  return R;
}

}  // namespace

// pgMaster, pgMain and pnlRightSide are dereferenced at once and must be set, while Main and
// MenuBar may be null. The menus have to be built before they are bound, because BindMenus walks
// the items that BuildMenus leaves in PopUpsMenu.
TShellWindows::TShellWindows(TShellWindowsSetup Setup) : S(std::move(Setup)) {
  TrackWindowOrder();
  FMaster = std::make_unique<TDockSite>(*S.pgMaster);
  FMain = std::make_unique<TDockSite>(*S.pgMain);
  FRight = std::make_unique<TDockSite>(*S.pnlRightSide);
  // The "Main" tab's tab shows only beside docked windows.
  QTabWidget* Master = S.pgMaster;
  Master->setTabBarAutoHide(true);
  FMaster->DockDrop = [Master](QWidget& W) {
    // A track map docked here shows no border of its own.
    if (ITrackMapControls* Map = LayoutWidgetOf(W).MapControls()) Map->CheckItem("Hide Borders", true);
    if (Master->count() <= 1) Master->setCurrentIndex(0);
  };
  // The leaving window is still counted: at 2 pages one will remain, so the first page comes to
  // the front; at 3 a docked page stays beside it and the current tab is left alone.
  FMaster->UnDock = [Master](QWidget&) {
    // Counted before the window leaves.
    if (Master->count() < 3) Master->setCurrentIndex(0);
    return true;
  };
  // The right side panel takes the linear map only, at the width it had.
  FRight->DockOver = [this](QWidget& W) { return WidgetOf(Registry.Window("TfrmLinearMap")) == &W; };
  FRight->DockDrop = [this](QWidget& W) {
    // A window without a FloatingRect yields an empty rectangle of width 0, and the panel gets the
    // minimum of 40. A width of 300 is kept as 300.
    FRightSideWidth = std::max(W.property("FloatingRect").toRect().width(), 40);
    S.pnlRightSide->setFixedWidth(FRightSideWidth);
  };
  FRight->UnDock = [this](QWidget&) {
    // At width 0 the empty panel takes no room; the next drop sets the width again.
    S.pnlRightSide->setFixedWidth(0);
    return true;
  };
  for (TDockSite* Site : {FMaster.get(), FMain.get(), FRight.get()}) AddDockSite(*Site);
  SetDockClient([this](QWidget& Target, QWidget& Dropped) {
    // A window that takes no drops (the line chart) docks nothing.
    if (DockingLocked() || Target.property("NoDockDrop").toBool()) return false;
    // The host is made through the callback, and the refusals above come first, so a refused drop
    // does not create an empty host as a side effect.
    return TfrmDockHost::DockClient(Target, Dropped, FHost, [this] { return &EnsureDockHost(); });
  });
  BuildMenus();
  BindMenus();
  SetDockingAllowed(!DockingLocked());
  if (S.Main) S.Main->installEventFilter(this);
}

TShellWindows::~TShellWindows() {
  // The callback holds this and must be cleared before the object goes. The host is deleted here
  // in the body because its destructor asks SettingsFile for the path, which needs S to be alive
  // still.
  SetDockClient({});
  // The host goes with the program: its layout is written as it is freed.
  delete FHost.data();
  delete FManager.data();
}

bool TShellWindows::Checked(const std::string& Name) const {
  QAction* A = S.Item ? S.Item(Name) : nullptr;
  return A && A->isChecked();
}

std::string TShellWindows::SettingsFile() const { return MainSettingsFile(S.SettingsBase ? S.SettingsBase() : ""); }

std::string TShellWindows::SettingsFileToRead() const {
  return SettingsFileForReading(S.SettingsBase ? S.SettingsBase() : "", S.ExecutablePath ? S.ExecutablePath() : "");
}

bool TShellWindows::DockingLocked() const {
  QAction* A = S.Item ? S.Item("mnuDisableDocking") : nullptr;
  // Without the menu item docking counts as locked, so a set-up that lacks it gets disabled sites.
  return A ? A->isChecked() : true;
}

void TShellWindows::SetDockingAllowed(bool Allowed) {
  for (TDockSite* Site : {FMaster.get(), FMain.get(), FRight.get()}) Site->Enabled = Allowed;
  // A host that does not exist yet is not made just for this; EnsureDockHost reads the lock itself
  // when it makes one.
  if (FHost) FHost->Site().Enabled = Allowed;
}

TDockSite& TShellWindows::SavedSite(const std::string& Name) {
  if (Name == "pgMain") return MainSite();
  // Asking for this name makes the host when there is none. A name that is neither of the two
  // falls to the master site.
  if (Name == "pgPageControl") return EnsureDockHost().Site();
  return MasterSite();
}

// The host is made at the first request and registered, so that the layout routines can find it by
// class name. Its callbacks hold this and read the paths and the lock when called, so a changed
// settings folder or menu check takes effect without rebuilding the host.
TfrmDockHost& TShellWindows::EnsureDockHost() {
  if (!FHost) {
    FHost = new TfrmDockHost([this] { return SettingsFile(); }, [this] { return DockingLocked(); });
    FHost->ReadSettingsFile = [this] { return SettingsFileToRead(); };
    FHost->Site().Enabled = !DockingLocked();
    FHost->FocusMain = [this] {
      if (S.Main) S.Main->setFocus();
    };
    Registry.SetWindow("TfrmDockHost", &LayoutWidgetOf(*FHost));
  }
  return *FHost;
}

TfrmWindowManager& TShellWindows::WindowManager() {
  if (!FManager) {
    FManager = new TfrmWindowManager(S.Prompts);
    FManager->Refusal = [this](const std::string& T) {
      if (S.Announce) S.Announce(T);
    };
    Registry.SetWindow("TfrmWindowManager", &LayoutWidgetOf(*FManager));
  }
  return *FManager;
}

void TShellWindows::BuildMenus() {
  // Without a menu bar PopUpsMenu stays empty; BindMenus then finds no popup items but still binds
  // those it gets through S.Item.
  if (!S.MenuBar) return;
  PopUpsMenu = BuildMenuBar(*S.MenuBar, PopUpsMenuRows(), S.Main);
  WindowsMenu = BuildMenuBar(*S.MenuBar, WindowsMenuRows(), S.Main);
  mnuWindows = WindowsMenu.SubMenu("mnuWindows");
  // The list is refreshed on each opening, so windows shown or closed in between need no notice to
  // the menu.
  if (mnuWindows) connect(mnuWindows, &QMenu::aboutToShow, this, [this] { updateWindowsList(); });
}

// The popup items with work of their own are picked out by name, and the rest fall through to
// togglePopUps with their name. A new popup row therefore needs a branch here only if a plain
// toggle does not suit it. Items from other menus follow and are skipped where S.Item gives no
// action.
void TShellWindows::BindMenus() {
  for (const auto& [Name, A] : PopUpsMenu.Items()) {
    // The lambdas outlive the loop, so they capture this copy and not a reference to the loop's
    // variable.
    const std::string N = Name;
    std::function<void()> Work;
    if (N == "mnuScoreboard")
      Work = [this] { OpenTimingWindow(); };
    else if (N == "mnuUndockAll")
      Work = [this] { UndockAll(); };
    else if (N == "mnuCloseAllPopups")
      Work = [this] { CloseAllPopups(); };
    else if (N == "mnuBestLapMap")
      Work = [this] { ShowBestMap("BestLap", true); };
    else if (N == "mnuFastestSplitsMap")
      Work = [this] { ShowBestMap("BestSplits", true); };
    else if (N == "mnuBestRollingLapMap")
      Work = [this] { ShowBestMap("BestRollingLap", true); };
    else if (N == "mnuAddCustom")
      Work = [this] { AddCustom(); };
    else if (N == "mnuLapGraph")
      Work = [this] { mnuLapGraphClick(); };
    else if (N == "mnuWindowManager")
      Work = [this] {
        TfrmWindowManager& M = WindowManager();
        // Qt hides a window when its flags change, so show() has to come after this line, not
        // before it.
        M.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        M.show();
        BringWindowToFront(&M);
      };
    else if (N == "mnuTimeCard")
      Work = [this] { DisplayTimeCard(TTimeCardSender::TimeCard); };
    else if (N == "mnuCompare2Laps")
      Work = [this] { DisplayTimeCard(TTimeCardSender::Compare2Laps); };
    else if (N == "mnuAddGraph")
      Work = [this] { AddGraph(); };
    else if (N == "mnuAddMap")
      Work = [this] { AddMap(); };
    else if (N == "mnuPostPitSettings")
      Work = [this] { ShowWindow("TfrmPostPitCar"); };
    else if (N == "mnuMapLegend")
      continue;  // the main window's appearance commands bind it
    else
      Work = [this, N] { togglePopUps(N); };
    connect(A, &QAction::triggered, this, [Work] { Work(); });
  }
  if (S.Item)
    for (const TTemplateItem& T : TemplateItems())
      if (QAction* A = S.Item(T.Name)) {
        const std::string N = T.Name;
        connect(A, &QAction::triggered, this, [this, N] { LoadTemplate(N); });
      }
  for (const char* N : {"mnuLoadTemplate", "mnuSaveTemplate"})
    if (QAction* A = S.Item ? S.Item(N) : nullptr) {
      const std::string Name = N;
      connect(A, &QAction::triggered, this, [this, Name] {
        if (Name == "mnuLoadTemplate")
          LoadTemplate(Name);
        else
          SaveTemplate(Name);
      });
    }
  const std::pair<const char*, const char*> Links[] = {{"mnuLaunchMaps", "/maps/"},
                                                       {"mnuLaunchLogfiles", "/Logfiles/ORVA/2023/"},
                                                       {"mnuLaunchDocumentation", "/korvane/documentation/"}};
  for (const auto& [N, Path] : Links)
    if (QAction* A = S.Item ? S.Item(N) : nullptr) {
      const std::string P = Path;
      connect(A, &QAction::triggered, this, [this, P] { OpenWebLink(P); });
    }
  const std::pair<const char*, std::function<void()>> Openers[] = {
      {"mnuConfiguration", [this] { ConfigurationDialog(); }},
      {"mnuTrackEditor", [this] { ShowTrackEditor(); }},
      {"mnuQuickPrint", [this] { ShowWindow("TfrmQuickPrint"); }},
      {"mnuPrintSetup", [this] { PrintSetup(); }},
      {"mnuExcelExport", [this] { ShowWindow("TfrmExcelInterface"); }}};
  for (const auto& [N, Work] : Openers)
    if (QAction* A = S.Item ? S.Item(N) : nullptr) connect(A, &QAction::triggered, this, Work);
  // "Table" of the "Telemetry" menu shares the toggle; no window answers to it.
  if (QAction* A = S.Item ? S.Item("mnuTelemetryTable") : nullptr)
    connect(A, &QAction::triggered, this, [this] { togglePopUps("mnuTelemetryTable"); });
  if (QAction* A = S.Item ? S.Item("mnuOpenAllPopups") : nullptr)
    connect(A, &QAction::triggered, this, [this] { OpenAllPopups(); });
}

TOpenerActions TShellWindows::OpenerActions() {
  TOpenerActions A;
  A.NewTrackMap = NewTrackMap;
  A.TeamCarText = TeamCarText;
  // The file is opened again for each question, so the answer follows what has been saved since; a
  // missing key counts as not visible.
  A.MainFileVisible = [this](const std::string& Section) {
    return IniFile(SettingsFileToRead()).ReadBool(Section, "Visible", false);
  };
  A.BringUp = [this](ILayoutWindow& W) { BringUp(W); };
  return A;
}

QWidget* TShellWindows::WidgetOf(ILayoutWindow* W) const {
  // Null comes back both for a null window and for one that is not a TLayoutWidget, so callers
  // need a single test.
  auto* L = dynamic_cast<TLayoutWidget*>(W);
  return L ? L->Widget() : nullptr;
}

// ---- PopUps ---------------------------------------------------------------

void TShellWindows::TogglePopUpForm(QWidget* Window) {
  if (!S.Main) return;
  ::TogglePopUpForm(Window, *S.Main, S.pnlSplits ? S.pnlSplits->font() : S.Main->font());
}

void TShellWindows::togglePopUps(const std::string& Item) {
  // The primary map is laid out anew first, even when the item turns out to name no window class.
  if (ITrackMapControls* Map = MapControlsOf(Registry.Window("PrimaryTrackMap"))) Map->FormResize();
  const std::string Class = ToggledClass(Item);
  if (Class.empty()) return;
  ILayoutWindow* W = Registry.Window(Class);
  // A window with a maker is made on first use; a failure leaves the toggle doing nothing.
  if (const auto Maker = FMakers.find(Class); !W && Maker != FMakers.end() && Maker->second) {
    try {
      // The new window is registered so that the next toggle can find it instead of making a
      // second one. A null result is not registered, which leaves the maker to be tried again.
      if ((W = Maker->second())) Registry.SetWindow(Class, W);
    } catch (const std::exception&) {
      return;
    }
  }
  if (QWidget* Widget = WidgetOf(W)) {
    TogglePopUpForm(Widget);
  } else if (W) {
    // A registered window that is no widget: shown or hidden.
    if (W->Visible())
      W->Close();
    else
      W->Show();
  }
}

// An empty maker removes the entry, so HasWindowMaker answers by presence alone. OnChanged runs in
// both cases, because either one changes which windows can be opened.
void TShellWindows::SetWindowMaker(const std::string& Class, std::function<ILayoutWindow*()> Maker) {
  if (Maker)
    FMakers[Class] = std::move(Maker);
  else
    FMakers.erase(Class);
  if (Registry.OnChanged) Registry.OnChanged();
}

bool TShellWindows::HasWindowMaker(const std::string& Class) const { return FMakers.count(Class) != 0; }

// Unlike the toggle this never hides the window: a floating one is just shown, and for a docked
// one the containers around it are opened on the way up.
void TShellWindows::BringUp(ILayoutWindow& Window) {
  QWidget* W = WidgetOf(&Window);
  if (!W) {
    Window.Show();
    return;
  }
  W->show();
  if (W->isWindow()) return;
  // The tab, the page control's own tab on "Main", the window holding it.
  for (QWidget* P = W->parentWidget(); P; P = P->parentWidget()) {
    // A QTabWidget keeps its pages in an inner stack, so the page control is the sheet's
    // grandparent.
    if (auto* Sheet = qobject_cast<TTabSheet*>(P))
      if (auto* Pages = qobject_cast<QTabWidget*>(Sheet->parentWidget()->parentWidget()))
        Pages->setCurrentWidget(Sheet);
    if (P == S.tabDefault) S.pgMaster->setCurrentIndex(0);
    // The main window is left as it is; only another window holding the page is restored and
    // shown.
    if (P->isWindow() && P != S.Main) {
      if (P->isMinimized()) P->showNormal();
      P->show();
    }
  }
}

// The callbacks hold this, so the returned set must not outlive the object. They read FRowSpace,
// Services and the menu checks when they run, not when the set is built.
TLayoutActions TShellWindows::Actions() {
  TLayoutActions A;
  A.Toggle = [this](const std::string& Item) { togglePopUps(Item); };
  A.ShowBestMap = [this](const std::string& Class) { ShowBestMap(Class, false); };
  A.BringUp = [this](ILayoutWindow& W) { BringUp(W); };
  A.Caption = [this](const std::string& T) {
    // The text is added to the title as it stands, so repeated calls lengthen it; SaveTemplate
    // puts the old title back after a successful save.
    if (S.SetCaption && S.Main) S.SetCaption(S.Main->windowTitle().toStdString() + T);
  };
  A.SaveResultsColumns = S.SaveResultsColumns;
  A.PrepareScoreboard = [this](ILayoutWindow& W) {
    if (IScoreboards* Boards = Services ? Services->Find<IScoreboards>() : nullptr) Boards->PrepareBoard(W, FRowSpace);
  };
  A.ScoreboardSettings = [this]() -> const IniFile& {
    const std::string Base = S.SettingsBase ? S.SettingsBase() : "";
    // The member keeps the file alive behind the returned reference. The next call replaces it, so
    // a reference from an earlier call must no longer be used then.
    FScoreboardFile = std::make_unique<IniFile>(ScoreboardSettingsFile(
        Base, S.ExecutablePath ? S.ExecutablePath() : "", [this](const std::string& I) { return Checked(I); }));
    return *FScoreboardFile;
  };
  return A;
}

void TShellWindows::OpenTimingWindow() {
  if (S.SaveResultsColumns) S.SaveResultsColumns();
  TLayoutActions A = Actions();
  try {
    ::OpenTimingWindow(Registry, A.ScoreboardSettings(), A.PrepareScoreboard);
  } catch (const std::exception&) {
  }
}

void TShellWindows::UndockAll() { UndockAllWindows(Registry); }

void TShellWindows::CloseAllPopups() { CloseAllPopupWindows(Registry); }

// Triggers the popup items one per timer tick, 10 ms apart, so the event loop can run between two
// windows. The method returns at once, and the list and position live in shared pointers that the
// timer's callback holds.
void TShellWindows::OpenAllPopups() {
  if (FBusy || !S.MenuBar) return;
  QMenu* Menu = PopUpsMenu.SubMenu("mnuPopUps");
  if (!Menu) return;
  auto Items = std::make_shared<std::vector<QPointer<QAction>>>();
  // QPointer turns null if an action is deleted between two ticks, and the callback skips such
  // entries.
  for (QAction* A : Menu->actions()) Items->push_back(A);
  // FBusy is held from here to the last tick, so a template load or save asked for in between is
  // refused, and so is a second run of this method.
  FBusy = FOpeningAll = true;
  auto Next = std::make_shared<size_t>(0);
  auto* Timer = new QTimer(this);
  Timer->setInterval(10);
  connect(Timer, &QTimer::timeout, this, [this, Items, Next, Timer] {
    while (*Next < Items->size()) {
      // The position moves on before the trigger, so an item that fails is not tried again at the
      // next tick.
      QAction* A = (*Items)[(*Next)++];
      if (!A || A->isSeparator()) continue;
      const std::string N = A->objectName().toStdString();
      // Undocking or closing everything would undo the run, so these two are left out, together
      // with the two time card items.
      if (N == "mnuUndockAll" || N == "mnuCloseAllPopups" || N == "mnuCompare2Laps" || N == "mnuTimeCard") continue;
      // These items can add a further window at each click, so they run only while their list is
      // empty: with one graph open, "mnuAddGraph" is skipped.
      if ((N == "mnuAddGraph" && !Registry.List(TWindowList::Graphs).empty()) ||
          (N == "mnuAddMap" && !Registry.List(TWindowList::Maps).empty()) ||
          (N == "mnuAddCustom" && !Registry.List(TWindowList::Clocks).empty()) ||
          (N == "mnuScoreboard" && !Registry.List(TWindowList::Scoreboards).empty()))
        continue;
      try {
        A->trigger();
      } catch (const std::exception&) {
      }
      return;  // the next item at the next tick
    }
    // Reached when no item is left to trigger. The timer is deleted later because this code still
    // runs inside its own signal.
    Timer->stop();
    Timer->deleteLater();
    FBusy = FOpeningAll = false;
  });
  Timer->start();
}

void TShellWindows::updateWindowsList() {
  if (!mnuWindows || !S.Main) return;
  UpdateWindowsList(*mnuWindows, WindowsMenu.Item("mnuResetWindowLocations"), *S.Main,
                    [this](QAction& A) { SelectWindow(A); });
}

void TShellWindows::SelectWindow(QAction& Item) { ::SelectWindow(Item.text()); }

// ---- Layout templates -----------------------------------------------------

void TShellWindows::ApplyColumns(const IniFile& Ini) {
  if (TStringGrid* G = S.sgdSessionResults) {
    std::vector<TLayoutColumn> Now;
    // Row 0 holds the titles. The present columns go in with the file, and the outcome says
    // whether to keep the defaults or which columns to set.
    for (int C = 0; C < G->ColCount(); ++C) Now.push_back({G->Cell(C, 0), G->ColWidth(C)});
    const TResultsColumnsLoad L = TemplateResultsColumns(Ini, Now);
    if (L.Defaults) {
      if (S.SetLapsToGoCaption) S.SetLapsToGoCaption(true);
    } else if (SetResultsColumns) {
      // When an owner of the columns is bound it applies them, and it also gets NrCol, which the
      // plain path below has no use for.
      SetResultsColumns(L.Columns, L.NrCol);
    } else {
      // The count is set before the titles and widths, so each column written below exists.
      G->SetColCount(static_cast<int>(L.Columns.size()));
      for (size_t C = 0; C < L.Columns.size(); ++C) {
        G->SetCell(static_cast<int>(C), 0, L.Columns[C].Title);
        G->SetColWidth(static_cast<int>(C), L.Columns[C].Width);
      }
    }
  }
  if (TStringGrid* G = S.sgdLiveSections) {
    std::vector<TLayoutColumn> Now;
    for (int C = 0; C < G->ColCount(); ++C) Now.push_back({G->Cell(C, 0), G->ColWidth(C)});
    const std::vector<TLayoutColumn> L = TemplateLiveSectionsColumns(Ini, Now);
    G->SetColCount(static_cast<int>(L.size()));
    for (size_t C = 0; C < L.size(); ++C) {
      G->SetCell(static_cast<int>(C), 0, L[C].Title);
      G->SetColWidth(static_cast<int>(C), L[C].Width);
    }
  }
}

// Sender picks the source: empty means the main settings file, "mnuLoadTemplate" asks the user,
// and another known item stands for its own template file. The values are read and applied first,
// then the columns and then the windows, since opening windows depends on values set earlier.
void TShellWindows::LoadTemplate(const std::string& Sender) {
  if (FBusy) {
    if (S.Announce) S.Announce("The layout cannot be loaded while windows are still being opened.");
    return;
  }
  const std::string Base = S.SettingsBase ? S.SettingsBase() : "";
  // The file: the main settings file, the item's layout template or one the user picks.
  std::string File;
  const TTemplateItem* Item = FindTemplateItem(Sender);
  if (Sender.empty()) {
    File = MainSettingsFile(Base);
  } else if (Item) {
    File = TemplateFileOf(Base, Sender);
    // Qt checks a checkable item before it reports the click, so a click on the item also sets the
    // run type. A call from code for an unchecked item loads the layout without changing it.
    if (Checked(Sender) && S.SetRunType) S.SetRunType(Item->RunType);
  }
  if (Sender == "mnuLoadTemplate" || File.empty()) {
    if (!S.Prompts) return;
    std::string Chosen;
    // A cancelled dialog leaves before FBusy is set and before anything has changed.
    if (!S.Prompts->OpenFileDialog(TemplateRequest(S.DataFolder ? S.DataFolder() : "", ""), Chosen)) return;
    File = Chosen;
  }
  // A missing file: the main settings file.
  if (!std::filesystem::exists(File)) File = MainSettingsFile(Base);
  const IniFile Ini(File);
  FBusy = true;
  if (S.Announce) S.Announce("Loading Template " + File + ".");
  // The values besides the windows; the fonts, colours and
  // limits from the main settings file only.
  const bool MainFile = Sender.empty();
  TTemplateSettings Values = S.TemplateValues ? S.TemplateValues() : TTemplateSettings{};
  ReadTemplateSettings(Ini, MainFile, S.TimeFactor ? S.TimeFactor() : 1, Values);
  // The item is checked (the radio group unchecks the others); docking
  // locked; the main window no longer stays on top.
  if (!Sender.empty() && Sender != "mnuLoadTemplate" && S.Item)
    if (QAction* A = S.Item(Sender); A && A->isCheckable()) A->setChecked(true);
  if (QAction* A = S.Item ? S.Item("mnuDisableDocking") : nullptr) A->setChecked(true);
  // Both steps are needed: the check makes DockingLocked answer true, and this call switches off
  // the sites that already exist.
  SetDockingAllowed(false);
  if (S.Main && (S.Main->windowFlags() & Qt::WindowStaysOnTopHint)) {
    // Changing the flag hides the window, so its visibility is noted first and it is shown again
    // only if it was visible.
    const bool Shown = S.Main->isVisible();
    S.Main->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (Shown) S.Main->show();
  }
  // PrepareScoreboard reads this while the windows are loaded, so it must be set before
  // LoadTemplateWindows runs.
  FRowSpace = Values.RowSpace;
  // The maps folder and the map file.
  ReadTemplateMapFiles(Ini, S.RegistryMapPath, Values);
  // Values has been filled in two steps by now, first the settings and then the map files, so the
  // main window gets them in one call.
  if (S.ApplyTemplateValues) S.ApplyTemplateValues(Values, MainFile);
  // The primary map's own "Hide Inactive" follows the main window's.
  if (ITrackMapControls* Map = MapControlsOf(Registry.Window("PrimaryTrackMap")))
    Map->CheckItem("Hide Inactive", Checked("mnuHideInactive"));
  if (S.SetPanels) S.SetPanels(Values.TopHeight, Values.MapWidth);
  if (S.SetupSessionStatus) S.SetupSessionStatus();
  // The caption is switched off before the columns are applied, because ApplyColumns switches it
  // on again when the defaults are used. In the other order that would be lost.
  if (S.SetLapsToGoCaption) S.SetLapsToGoCaption(false);
  ApplyColumns(Ini);
  // The windows.
  try {
    LoadTemplateWindows(Registry, Ini, File, Actions());
  } catch (...) {
    // The flag is cleared before the exception goes on; left set, it would refuse each later load
    // and save.
    FBusy = false;
    throw;
  }
  // The points table.
  const TPointsTable P = ReadPointsTable((S.DataFolder ? S.DataFolder() : "") + "Points.txt");
  Points = P;
  PositionPoints = P.PositionPoints;
  LapLedPoints = P.LapLedPoints;
  MostLedPoints = P.MostLedPoints;
  // The first page in front; the docking host shows only while one of its tabs is visible.
  S.pgMaster->setCurrentIndex(0);
  // The host is not made just to be hidden. With two pages whose tabs are both hidden it
  // disappears; one visible tab is enough to show it.
  if (FHost) {
    bool AnyVisible = false;
    for (int I = 0; I < FHost->pgPageControl->count(); ++I)
      AnyVisible = AnyVisible || FHost->pgPageControl->isTabVisible(I);
    FHost->setVisible(FHost->pgPageControl->count() > 0 && AnyVisible);
  }
  FBusy = false;
  if (S.Announce) S.Announce("Template " + File + " loaded.");
}

// An empty Sender saves to the current template together with the program's settings, and
// "mnuSaveTemplate" asks for a file. The checked template items decide which file is current.
void TShellWindows::SaveTemplate(const std::string& Sender) {
  if (FBusy) {
    if (S.Announce) S.Announce("The layout cannot be saved while windows are still being opened.");
    return;
  }
  const std::string Base = S.SettingsBase ? S.SettingsBase() : "";
  std::string File = CurrentTemplateFile(Base, [this](const std::string& I) { return Checked(I); });
  if (Sender.empty() && S.SaveProgramSettings) S.SaveProgramSettings();
  if (Sender == "mnuSaveTemplate") {
    if (!S.Prompts) return;
    // The current file is offered as the default and changes only if the dialog is accepted; a
    // cancel returns before anything is written to the template.
    std::string Chosen = File;
    if (!S.Prompts->SaveFileDialog(TemplateRequest(S.DataFolder ? S.DataFolder() : "", File), Chosen)) return;
    File = Chosen;
  }
  IniFile Ini(File);
  FBusy = true;
  // The values, the main window's state and the columns of the two grids.
  TTemplateSettings Values = S.TemplateValues ? S.TemplateValues() : TTemplateSettings{};
  // The open tab is taken from the widget at the moment of saving, over whatever TemplateValues
  // supplied.
  if (S.pgMain) Values.MainPageTabIndex = S.pgMain->currentIndex();
  WriteTemplateSettings(Ini, Values, Sender.empty());
  if (S.SaveMainState) S.SaveMainState(Ini);
  // A grid that is not there gives an empty list of columns, so the two calls below need no test
  // of their own.
  auto Columns = [](TStringGrid* G) {
    std::vector<TLayoutColumn> C;
    if (G)
      for (int I = 0; I < G->ColCount(); ++I) C.push_back({G->Cell(I, 0), G->ColWidth(I)});
    return C;
  };
  WriteTemplateColumns(Ini, "SessionResults", Columns(S.sgdSessionResults));
  WriteTemplateColumns(Ini, "LiveSections", Columns(S.sgdLiveSections));
  // The title is kept because the Caption action adds text to it while the windows are saved.
  const std::string OldCaption = S.Main ? S.Main->windowTitle().toStdString() : "";
  if (S.SetCaption) S.SetCaption("Saving template");
  try {
    SaveTemplateWindows(Registry, Ini, File, Actions());
  } catch (...) {
    FBusy = false;
    throw;
  }
  FBusy = false;
  std::string Error;
  // A failed write is raised to the caller with its reason. FBusy is already clear at this point,
  // so the user can try again, and the cars' colours are saved only after the template itself.
  if (!Ini.UpdateFile(&Error)) throw std::runtime_error("Template " + File + " not saved: " + Error);
  if (S.SetCaption) S.SetCaption(OldCaption);
  // The cars' colours.
  if (S.SaveCarColors) S.SaveCarColors();
  if (S.Announce) S.Announce("Template " + File + " saved.");
}

// ---- Time cards -----------------------------------------------------------

void TShellWindows::DisplayTimeCard(TTimeCardSender Sender) {
  // The defaults are filled into a copy, so TimeCardActions keeps its empty entries and a callback
  // set later takes effect at the next call.
  TTimeCardActions A = TimeCardActions;
  if (!A.AskCarNumber)
    A.AskCarNumber = [this](const std::string& Offered) {
      std::string Value = Offered;
      // Without prompts, or after a cancel, the offered number is returned unchanged.
      if (!S.Prompts || !S.Prompts->InputQuery("Time Card", "Car Number to Display", Value)) return Offered;
      return Value;
    };
  if (!A.Announce) A.Announce = S.Announce;
  // The feed adds numbers while the pass runs: the pass works on a copy and
  // takes out of the list only what it consumed.
  std::vector<std::string> Before, Pending;
  if (PendingTimeCards) {
    // The lock covers the copying only. It is released at the end of this block, so the feed is
    // not held up while the pass runs or the user is asked for a number.
    std::unique_lock<std::recursive_mutex> Lock;
    if (LockPending) Lock = LockPending();
    Before = Pending = PendingTimeCards();
  }
  ::DisplayTimeCard(Registry, Sender, Pending, A);
  // Equal sizes mean the pass consumed nothing, and the live list is left alone.
  if (!PendingTimeCards || Pending.size() == Before.size()) return;
  std::unique_lock<std::recursive_mutex> Lock;
  if (LockPending) Lock = LockPending();
  std::vector<std::string>& Live = PendingTimeCards();
  // A number is taken from the live list if it was there before the pass and is gone after it.
  // With 12, 24, 48 before and 48 left over, 12 and 24 are erased; a 7 added by the feed meanwhile
  // stays, leaving 48 and 7.
  for (const std::string& Car : Before)
    if (std::find(Pending.begin(), Pending.end(), Car) == Pending.end())
      if (auto It = std::find(Live.begin(), Live.end(), Car); It != Live.end()) Live.erase(It);
}

// ---- Window openers -------------------------------------------------------

void TShellWindows::ShowBestMap(const std::string& Class, bool FromMenu) {
  ShowBestTimeMap(Registry, Class, FromMenu, OpenerActions());
}

void TShellWindows::EnableTrackMap() { ::EnableTrackMap(Registry, OpenerActions()); }

// The window is made at the first click and registered. After that a docked one is brought to view
// on each click, while a floating one is shown and closed in turn.
void TShellWindows::mnuLapGraphClick() {
  ILayoutWindow* W = Registry.Window("TfrmLapChartGraph");
  if (!W && NewLapChartGraph) {
    W = NewLapChartGraph();
    if (W) Registry.SetWindow("TfrmLapChartGraph", W);
  }
  if (!W) return;
  if (W->Docked())
    BringUp(*W);
  else if (W->Visible())
    W->Close();
  else
    W->Show();
}

void TShellWindows::AddCustom() {
  const IniFile Main(SettingsFileToRead());
  auto& Clocks = Registry.List(TWindowList::Clocks);
  // The tag is the list's size before the new window is added, so it equals the window's place in
  // the list: the first clock gets 0 and looks for the section "Clock_0". Without a section of its
  // own it takes the shared "Clock".
  const int32_t Tag = static_cast<int32_t>(Clocks.size());
  ILayoutWindow* W = Registry.Create(TWindowList::Clocks, Tag);
  if (!W) return;
  Clocks.push_back(W);
  W->SetTag(Tag);
  W->Show();
  const std::string Own = "Clock_" + std::to_string(Tag);
  W->LoadSettings(Main, Main.SectionExists(Own) ? Own : std::string("Clock"), "");
}

void TShellWindows::BringCustomWindowsToFront() {
  for (ILayoutWindow* W : Registry.List(TWindowList::Clocks))
    if (W && W->Visible())
      if (QWidget* Q = WidgetOf(W)) BringWindowToFront(Q);
}

// Moves the visible clocks along with the track map while the display timer runs. Nothing is done
// when the map draws into its own image; when the primary window has no map controls,
// PrimaryMapInMain decides, and an unset one counts as no.
void TShellWindows::RefreshCustomWindows() {
  if (!S.tmrDisplay || !S.tmrDisplay->isActive()) return;
  ILayoutWindow* Primary = Registry.Window("PrimaryTrackMap");
  if (!Primary) return;
  if (ITrackMapControls* Map = Primary->MapControls()) {
    if (Map->DrawsIntoOwnImage()) return;
  } else if (!PrimaryMapInMain || !PrimaryMapInMain()) {
    return;
  }
  for (ILayoutWindow* W : Registry.List(TWindowList::Clocks))
    if (W && W->Visible() && MoveWithTrackMap) MoveWithTrackMap(*W);
}

void TShellWindows::AddGraph() {
  const int32_t Slot = AddListWindow(Registry, TWindowList::Graphs);
  // A negative slot means that no window was added, and it must not be used as an index below.
  if (Slot < 0) return;
  ILayoutWindow& W = *Registry.List(TWindowList::Graphs)[static_cast<size_t>(Slot)];
  // Each graph window keeps its settings in a file of its own.
  const std::string File = (S.DataFolder ? S.DataFolder() : "") + "Graph_" + std::to_string(Slot) + ".ini";
  // The file name is joined to the data folder without a separator, so the folder has to end with
  // one. Slot 2 reads "Graph_2.ini", from the section named after the window.
  W.LoadSettings(IniFile(File), W.Name(), File);
  W.Show();
}

void TShellWindows::AddMap() {
  const int32_t Slot = AddListWindow(Registry, TWindowList::Maps);
  if (Slot < 0) return;
  ILayoutWindow& W = *Registry.List(TWindowList::Maps)[static_cast<size_t>(Slot)];
  const std::string Name = "Map_" + std::to_string(Slot);
  // The name, the settings section and the slot go together: slot 1 gives the name and section
  // "Map_1" and the caption "Track Map 1". Unlike the graphs, the maps share the main settings
  // file.
  W.SetName(Name);
  if (ITrackMapControls* Map = W.MapControls()) Map->SetCaption("Track Map " + std::to_string(Slot));
  W.LoadSettings(IniFile(SettingsFileToRead()), Name, "");
  W.Show();
}

void TShellWindows::ConfigurationDialog() {
  ILayoutWindow* Setup = Registry.Window("TfrmSetup");
  if (!Setup) return;
  // The fields are filled before the dialog appears; without a source for them it starts from
  // default values.
  if (FillSetupDialog) FillSetupDialog(SetupFields ? SetupFields() : TSetupDialogFields{});
  Setup->Show();
}

void TShellWindows::ShowTrackEditor() {
  ILayoutWindow* Setup = Registry.Window("TfrmSetup");
  if (!Setup) return;
  // The page is chosen before the show, so the dialog opens on it.
  if (ShowTrackEditorPage) ShowTrackEditorPage();
  Setup->Show();
}

void TShellWindows::ShowWindow(const std::string& Class) {
  // This does not use the window makers: a class that is not registered is left alone.
  if (ILayoutWindow* W = Registry.Window(Class)) W->Show();
}

void TShellWindows::PrintSetup() {
  if (S.Prompts) SetPrintMargins(*S.Prompts);
}

void TShellWindows::OpenWebLink(const std::string& Path) {
  // Site and path are joined as they are, and the paths bound in BindMenus begin with a slash, so
  // the site should not end with one.
  const std::string Site = S.WebSite ? S.WebSite() : std::string(kDefaultWebSite);
  // A failure is not reported.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(Site + Path)));
}

bool TShellWindows::eventFilter(QObject* Watched, QEvent* Event) {
  // The constructor installs this filter on the main window, so the clocks follow each of its
  // moves. The event itself is passed on.
  if (Watched == S.Main && Event->type() == QEvent::Move) RefreshCustomWindows();
  return QObject::eventFilter(Watched, Event);
}
