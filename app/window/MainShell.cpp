// The main window's own handlers around its panels and windows: the window
// and map image resizes, the map panel's collapse while the primary map
// floats, the start-up and update notices in the alert window, a docked
// tab's close, "Load Settings" of the registered windows, and the grid
// line and print margin settings.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/layout/Openers.h"
#include "app/layout/WindowRegistry.h"
#include "app/popups/ShellWindows.h"
#include "app/window/AnnouncementList.h"
#include "app/window/MainWindow.h"

#include "app/window/ShellHost.h"
#include "windows/frame/host/services/AlertWindow.h"
#include "common/Colors.h"
#include "common/DataFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"

namespace {


// Resizes of the window, the map panel and the map image reach their
// handlers through this filter.
class TResizeEvents : public QObject {
 public:
  // The main window is the filter's QObject parent and deletes it, so WireShell keeps no pointer
  // to it.
  TResizeEvents(TfrmMainWindow& Main) : QObject(&Main), FMain(Main) {}

 protected:
  // Passes a resize to the handler of the widget it came from, and stops doing so once the main
  // window reports its shut-down as done. The result is false in every case, so the widget still
  // handles its own event.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Resize && !FMain.ShutDownDone()) {
      if (Watched == &FMain) FMain.FormResize();
      if (Watched == FMain.imgTrackmap) FMain.imgTrackmapResize();
      if (Watched == FMain.pnlTrackMap) FMain.pnlTrackMapResize();
    }
    return false;
  }

 private:
  TfrmMainWindow& FMain;
};

// FontStyle is a set of bits: 1 bold, 2 italic, 4 underline, 8 strike-out, so 5 gives bold and
// underlined. A size of zero or less becomes 9 points, because QFont needs a positive size.
QFont FontOfLook(const ITrackMapControls::TLabelLook& L) {
  QFont F(QString::fromStdString(L.FontName), L.FontSize > 0 ? L.FontSize : 9);
  F.setBold(L.FontStyle & 1);
  F.setItalic(L.FontStyle & 2);
  F.setUnderline(L.FontStyle & 4);
  F.setStrikeOut(L.FontStyle & 8);
  return F;
}

// Changes a copy of the label's palette and sets it back, which leaves the other colour roles as
// they were. The background shows only where the label fills it, which FitToOneLine switches on.
void SetColours(QLabel& Text, uint32_t Background, uint32_t Foreground) {
  QPalette P = Text.palette();
  P.setColor(QPalette::Window, ToQColor(Background));
  P.setColor(QPalette::WindowText, ToQColor(Foreground));
  Text.setPalette(P);
}

// Packs the colour with red in the lowest byte, then green, then blue: red 0x12, green 0x34, blue
// 0x56 gives 0x563412.
uint32_t TextColourOf(const QLabel& Text) {
  const QColor C = Text.palette().color(QPalette::WindowText);
  return uint32_t(C.red()) | uint32_t(C.green()) << 8 | uint32_t(C.blue()) << 16;
}

// One line of its font high, opaque, its text kept and shown.
void FitToOneLine(QLabel& Text) {
  // The height is measured with a fixed sample, one tall letter and one that reaches below the
  // line, so that an empty or long text gives the same height. The label's font has to be set
  // before this call, as the size hint follows from it.
  const QString Kept = Text.text();
  Text.setAutoFillBackground(true);
  Text.setText("Hg");
  Text.setFixedHeight(Text.sizeHint().height());
  Text.setText(Kept);
  Text.setVisible(true);
}

}  // namespace

// Needs the controller and the three watched widgets to exist already. One filter object serves
// all three and tells them apart by address.
void TfrmMainWindow::WireShell() {
  auto* Events = new TResizeEvents(*this);
  installEventFilter(Events);
  imgTrackmap->installEventFilter(Events);
  pnlTrackMap->installEventFilter(Events);

  TShellHooks& H = FController->Hooks;
  // The hook reaches the grid through this window each time it is called, so the grid may be
  // replaced without setting the hook again.
  H.SetResultsGridLineWidth = [this](int32_t Width) { sgdSessionResults->SetGridLineWidth(Width); };
  // The print margins live in the printing layer, which every printout
  // reads; the save takes them from there.
  H.CaptureWindowValues = [this, Capture = H.CaptureWindowValues](TMainSettings& S) {
    // The hook that was set before is copied into this one and runs first; the margins are then
    // written over whatever it left in those four fields.
    if (Capture) Capture(S);
    S.PrintTopMargin = PrintMargins.Top;
    S.PrintBottomMargin = PrintMargins.Bottom;
    S.PrintLeftMargin = PrintMargins.Left;
    S.PrintRightMargin = PrintMargins.Right;
  };
}

// ---- Window size -----------------------------------------------------------

void TfrmMainWindow::FormResize() {
  // Setting the maximum or label heights below can resize the window or the map image, and the
  // filter would bring that straight back here. The flag makes such a nested call return at once.
  if (FInFormResize) return;
  FInFormResize = true;
  // Never taller than the work area of its monitor, plus its frame.
  if (const QScreen* S = screen()) {
    // A work area 1040 high allows a window of 1055. The limit is worked out on each resize, so it
    // follows the window to another monitor.
    const int Most = S->availableGeometry().height() + 15;
    if (maximumHeight() != Most) setMaximumHeight(Most);
  }
  // The primary map may not exist yet. Map is then null, the labels keep their font and colours,
  // and only their heights are fitted.
  ITrackMapControls* Map = FWindows ? MapControlsOf(FWindows->Registry.Window("PrimaryTrackMap")) : nullptr;
  // The map waits with its redraws until the resize is over.
  if (Map) Map->MarkResizing();
  // The banner and the cars-in-pit text in the map's look.
  ITrackMapControls::TLabelLook Look;
  // Look may be read only when this is true; otherwise it holds no look from the map.
  const bool HasLook = Map && Map->LabelLook(Look);
  if (HasLook) {
    txtAnnouncements->setFont(FontOfLook(Look));
    SetColours(*txtAnnouncements, Look.Background, ContrastColor(Look.Background, 0x00FFFFFF));
  }
  // Fitted after the font is set, because the new height comes from the new font.
  FitToOneLine(*txtAnnouncements);
  if (HasLook) {
    txtCarsInPit->setFont(FontOfLook(Look));
    SetColours(*txtCarsInPit, Look.PitColor, ContrastColor(Look.PitColor, TextColourOf(*txtCarsInPit)));
  }
  FitToOneLine(*txtCarsInPit);
  // The flag is cleared only here, so a return added above must clear it too, or later resizes
  // would be ignored.
  FInFormResize = false;
}

// A resize of the image caused by FormResize itself ends at that method's guard.
void TfrmMainWindow::imgTrackmapResize() { FormResize(); }

// Keeps the panel in step with the primary map. A visible, undocked map collapses the panel to
// nothing, once; when the map is docked or hidden again, the panel gets its width back; at other
// times the resize is passed on to the map. FMapPanelCollapsed records which state the panel is
// in.
void TfrmMainWindow::pnlTrackMapResize() {
  // The cars-in-pit text reaches to the panel's right edge.
  if (QWidget* P = txtCarsInPit->parentWidget())
    txtCarsInPit->setMinimumWidth(std::max(0, P->contentsRect().width() - txtCarsInPit->x() - 2));
  ILayoutWindow* Primary = FWindows ? FWindows->Registry.Window("PrimaryTrackMap") : nullptr;
  ITrackMapControls* Map = MapControlsOf(Primary);
  // The width is written to this file on collapse, before the panel gives up its room.
  const std::string Own = OwnSettingsFile(::SettingsBase);
  if (Primary && Primary->Visible() && !Primary->Docked()) {
    // The map is a window of its own: the panel gives its room to the
    // results, once, remembering its width.
    if (FMapPanelCollapsed) return;
    // If the file could not be loaded, nothing is written to it and the width is not remembered.
    IniFile Ini(Own);
    if (Ini.LoadError().empty()) {
      Ini.WriteInteger("Layout", "MapWidth", pnlTrackMap->width());
      (void)Ini.UpdateFile();
    }
    // Set before the sizes change: the resize this causes can come back here, and the flag makes
    // that call return before it could store the collapsed width over the remembered one.
    FMapPanelCollapsed = true;
    // The minimum width would otherwise hold the panel open.
    pnlTrackMap->setMinimumWidth(0);
    const QList<int> Sizes = splSessionResults->sizes();
    int Total = 0;
    for (int S : Sizes) Total += S;
    const int MapAt = splSessionResults->indexOf(pnlTrackMap);
    QList<int> New;
    // The map's pane gets 0 and the other the whole sum: panes of 300 and 900 with the map first
    // become 0 and 1200.
    for (int I = 0; I < Sizes.size(); ++I) New.push_back(I == MapAt ? 0 : Total);
    splSessionResults->setSizes(New);
    return;
  }
  if (FMapPanelCollapsed) {
    // Back at its side with its remembered width.
    FMapPanelCollapsed = false;
    // Inserting a widget the splitter already holds moves it, so this also takes up a flip chosen
    // while the panel was collapsed: index 1 puts the map second, 0 first.
    splSessionResults->insertWidget(Checked("mnuFlipwithTrackMap") ? 1 : 0, pnlTrackMap);
    pnlTrackMap->setMinimumWidth(100);
    // Without a stored width the panel's present one is used, and neither goes below the minimum
    // of 100: a stored 60 gives 100.
    const int Width = std::max(100, IniFile(MainSettingsFileForReading(::SettingsBase, FExecutableBase))
                                        .ReadInteger("Layout", "MapWidth", pnlTrackMap->width()));
    const int Total = splSessionResults->width();
    const int MapAt = splSessionResults->indexOf(pnlTrackMap);
    // The list follows the order of the panes. With a total of 1200 and a width of 300, a map in
    // first place gives 300 and 900, in second place 900 and 300. A splitter narrower than the
    // width leaves 0 for the results, not a negative size.
    splSessionResults->setSizes(MapAt == 0 ? QList<int>{Width, std::max(0, Total - Width)}
                                           : QList<int>{std::max(0, Total - Width), Width});
  } else if (Map) {
    // Reached only when the panel was not collapsed on entry. After a restore, the map hears of
    // its new size through the next resize of the panel.
    Map->FormResize();
  }
  // The cars-in-pit text in the map's look.
  ITrackMapControls::TLabelLook Look;
  // Not reached while the map floats, since that branch returns above.
  if (Map && Map->LabelLook(Look)) {
    txtCarsInPit->setFont(FontOfLook(Look));
    SetColours(*txtCarsInPit, Look.PitColor, ContrastColor(Look.PitColor, TextColourOf(*txtCarsInPit)));
  }
}

// ---- Notices -----------------------------------------------------------------

IAlertWindow* TfrmMainWindow::Alert() const { return FHost ? FHost->Services().Find<IAlertWindow>() : nullptr; }

// Does nothing when there is no host or it offers no alert window. Text, timer and font size are
// set before Show, so the window appears complete.
void TfrmMainWindow::ShowStartupNotice() {
  IAlertWindow* A = Alert();
  if (!A) return;
  A->SetText(FCore->AppTitle + " " + VersionText);
  A->SetTimer(10000);
  A->SetFontSize(12);
  A->Show();
}

// Announces the new version in up to three places. The list and the caption get the notice in any
// case; the alert window gets it only while it is still on screen, as an addition to the text
// already there.
void TfrmMainWindow::ShowUpdateNotice(const std::string& Date, const std::string& Version,
                                      const std::string& Current) {
  const std::string Notice = "New Version Available. Updated " + Date + " V" + Version + " vs Current Version V" + Current;
  if (IAlertWindow* A = Alert(); A && A->Visible()) {
    A->SetText(A->Text() + "\n" + Notice + ".");
    // Text() is read again after SetText, so the label gets the earlier text and the notice
    // together.
    A->SetLabelText(A->Text());
  }
  // Goes below the last line, where AddLine would have put it on top.
  Announcements->AppendLine(Notice + ".");
  // Builds on the present title, so a second call adds a second notice, and a caption composed
  // anew drops them.
  SetCaption(windowTitle().toStdString() + " ***" + Notice + "***");
}

// ---- Docked tabs ---------------------------------------------------------------

void TfrmMainWindow::CloseDockedTab(int Index) {
  // An index without a page gives null and is ignored, and the default tab is never closed.
  QWidget* Sheet = pgMaster->widget(Index);
  if (!Sheet || Sheet == tabDefault) return;
  // The window on the sheet floats again at its undocked size and closes;
  // the sheet goes with its tab.
  if (QWidget* Window = DockedWindowOn(*Sheet)) {
    // Size and position are taken while the window is still on its sheet, before the change of
    // parent below.
    const QSize Undocked = Window->property("undockedSize").toSize();
    const QRect Floating = FloatingRect(*Window);
    Window->hide();
    // Without a parent the window no longer belongs to the sheet, so deleting the sheet does not
    // delete the window with it. It stays hidden: nothing here shows it again.
    Window->setParent(nullptr, Qt::Tool);
    // A window without the property yields an invalid size; the size of its floating rectangle is
    // used then.
    Window->resize(Undocked.isValid() ? Undocked : Floating.size());
    Window->move(Floating.topLeft());
  }
  // The tab is looked up again by its sheet, because taking the window off may have changed the
  // tabs; -1 means that the tab has already gone.
  const int At = pgMaster->indexOf(Sheet);
  if (At >= 0) pgMaster->removeTab(At);
  // removeTab leaves the page itself alive. It is deleted from the event loop, after the handler
  // that asked for the close has returned.
  Sheet->deleteLater();
  // The "Main" tab alone shows no tab bar entry of its own.
  if (pgMaster->count() <= 1) pgMaster->setCurrentWidget(tabDefault);
}

// ---- Load Settings -------------------------------------------------------------

void TfrmMainWindow::ReloadWindows(const IniFile& Ini, const std::string& File) {
  // Hands the settings to the windows that exist and creates none. What differs between the groups
  // below is how a window's section is found: by its kind, its own name, its class or its place in
  // a list.
  if (!FWindows) return;
  TWindowRegistry& R = FWindows->Registry;
  // A null window, from a class that is not open or an empty place in a list, is skipped.
  const auto Reload = [&](ILayoutWindow* W, const std::string& Section) {
    if (W) W->LoadSettings(Ini, Section, File);
  };
  // The section comes from the window kind; a class without a kind uses its own name as section.
  const auto Single = [&](const char* Class) {
    const TWindowKind* K = FindWindowKind(Class);
    Reload(R.Window(Class), K ? K->Section : std::string(Class));
  };
  Single("TF1");
  Single("TF2");
  Single("TF3");
  Single("TF4");
  Single("TfrmTimeCard");
  // Several of these can be open at once, so each reads the section that bears its own name.
  for (ILayoutWindow* W : R.List(TWindowList::TimeCards)) Reload(W, W ? W->Name() : std::string());
  for (ILayoutWindow* W : R.List(TWindowList::Graphs)) Reload(W, W ? W->Name() : std::string());
  Single("TfrmLapChart");
  Single("TfrmLapChartGraph");
  Single("TfrmQuickPrint");
  Single("TfrmRunningOrder");
  Single("TF7");
  Single("TfrmTimeLineAudit");
  Single("TfrmLineChart");
  Single("TfrmExcelInterface");
  Single("TfrmPitStopAnalysis");
  Single("TfrmPitLaneMonitor");
  Single("TfrmSetup");
  for (const char* Class : {"BestLap", "BestSplits", "BestRollingLap"}) {
    ILayoutWindow* W = R.Window(Class);
    Reload(W, Class);
    // Runs after the load, so the texts end up hidden whatever the settings brought in. A window
    // without map controls is passed over.
    if (ITrackMapControls* M = MapControlsOf(W)) M->HideTexts();
  }
  const auto& Clocks = R.List(TWindowList::Clocks);
  for (size_t I = 0; I < Clocks.size(); ++I) {
    // The third clock reads "Clock_2" if the file has that section and the shared "Clock" if not.
    // The number is the clock's place in the list, so the order of the list decides which settings
    // it gets.
    const std::string Own = "Clock_" + std::to_string(I);
    Reload(Clocks[I], Ini.SectionExists(Own) ? Own : std::string("Clock"));
  }
  const auto& Boards = R.List(TWindowList::Scoreboards);
  // Numbered by place like the clocks, but without a shared section to fall back on: the second
  // scoreboard reads "TimingWindow_1".
  for (size_t I = 0; I < Boards.size(); ++I) Reload(Boards[I], "TimingWindow_" + std::to_string(I));
  // The window families that read more than their windows' sections.
  for (const TWindowModule& M : FModules.All())
    if (M.ReloadSettings) M.ReloadSettings(Ini, File);
}

// Lists the hooks that hold no function at the moment of the call, so it tells something useful
// only after the wiring is done. The tables are kept by hand: a new hook is reported only once it
// has a row here, under the group it belongs to.
std::vector<std::string> TfrmMainWindow::UnconnectedHooks() const {
  // Each row turns a hook into true when it holds a function; none of them is called.
  const std::pair<const char*, bool> Core[] = {
      {"CloseSession", bool(FCore->Hooks.CloseSession)},
      {"ClearData", bool(FCore->Hooks.ClearData)},
      {"ClearWindowsBefore", bool(FCore->Hooks.ClearWindowsBefore)},
      {"ClearWindowsAfter", bool(FCore->Hooks.ClearWindowsAfter)},
      {"UpdateTrackDefinition", bool(FCore->Hooks.UpdateTrackDefinition)},
      {"SectionsSaved", bool(FCore->Hooks.SectionsSaved)},
      {"TemplateChecked", bool(FCore->Hooks.TemplateChecked)},
      {"LoadTemplate", bool(FCore->Hooks.LoadTemplate)},
      {"BiggestMover", bool(FCore->Hooks.BiggestMover)},
      {"UpdateOverallOrder", bool(FCore->Hooks.UpdateOverallOrder)},
      {"UpdateLapsLed", bool(FCore->Hooks.UpdateLapsLed)},
      {"RecalculateQRollingLapAverage", bool(FCore->Hooks.RecalculateQRollingLapAverage)},
      {"TrackMapFile", bool(FCore->Hooks.TrackMapFile)},
      {"SetMapControlLines", bool(FCore->Hooks.SetMapControlLines)},
      {"SetLiveSectionsColumns", bool(FCore->Hooks.SetLiveSectionsColumns)},
      {"LiveSectionsColumns", bool(FCore->Hooks.LiveSectionsColumns)},
      {"SetupLiveSectionsColumns", bool(FCore->Hooks.SetupLiveSectionsColumns)},
      {"SizeLiveSectionsColumns", bool(FCore->Hooks.SizeLiveSectionsColumns)},
      {"LoadGridLayout", bool(FCore->Hooks.LoadGridLayout)},
      {"SaveTrackDefinition", bool(FCore->Hooks.SaveTrackDefinition)},
      {"RedrawPrimaryMap", bool(FCore->Hooks.RedrawPrimaryMap)},
      {"RebuildScoreboards", bool(FCore->Hooks.RebuildScoreboards)},
      {"RefreshTrackEditor", bool(FCore->Hooks.RefreshTrackEditor)},
      {"UpdateTimeLineButtons", bool(FCore->Hooks.UpdateTimeLineButtons)},
      {"FillClassesSubMenus", bool(FCore->Hooks.FillClassesSubMenus)},
      {"MovePittingCarToEnd", bool(FCore->Hooks.MovePittingCarToEnd)},
      {"BlendCar", bool(FCore->Hooks.BlendCar)},
      {"ExcelLinkExists", bool(FCore->Hooks.ExcelLinkExists)},
      {"ExcelGapAhead", bool(FCore->Hooks.ExcelGapAhead)},
      {"ExcelUpdateNewLaps", bool(FCore->Hooks.ExcelUpdateNewLaps)},
      {"ShowInCount", bool(FCore->Hooks.ShowInCount)},
      {"ShowMapBanner", bool(FCore->Hooks.ShowMapBanner)},
      {"TogglePlay", bool(FCore->Hooks.TogglePlay)},
      {"HideMapsForPrompt", bool(FCore->Hooks.HideMapsForPrompt)},
      {"RestoreMapsAfterPrompt", bool(FCore->Hooks.RestoreMapsAfterPrompt)},
      {"SetDecoderMergePitLane", bool(FCore->Hooks.SetDecoderMergePitLane)},
      {"SupplierSocketText", bool(FCore->Hooks.SupplierSocketText)},
      {"FixMap", bool(FCore->Hooks.FixMap)},
      {"ShowFeedBufferLength", bool(FCore->Hooks.ShowFeedBufferLength)},
      {"ShowPostPitCar", bool(FCore->Hooks.ShowPostPitCar)},
      {"BeginDrain", bool(FCore->Hooks.BeginDrain)},
      {"EndDrain", bool(FCore->Hooks.EndDrain)},
  };
  // Some names, such as "SetupLiveSectionsColumns", stand in more than one table. They are
  // separate hooks, and each must be set by itself.
  const std::pair<const char*, bool> Shell[] = {
      {"SetLapsToGoCaption", bool(FController->Hooks.SetLapsToGoCaption)},
      {"SetupLiveSectionsColumns", bool(FController->Hooks.SetupLiveSectionsColumns)},
      {"SizeLiveSectionsColumns", bool(FController->Hooks.SizeLiveSectionsColumns)},
      {"UpdateDisplays", bool(FController->Hooks.UpdateDisplays)},
      {"RefreshBestLapWindows", bool(FController->Hooks.RefreshBestLapWindows)},
      {"RefreshSplitWindows", bool(FController->Hooks.RefreshSplitWindows)},
      {"RefreshLapWindows", bool(FController->Hooks.RefreshLapWindows)},
      {"RefreshTeamCarWindows", bool(FController->Hooks.RefreshTeamCarWindows)},
      {"SetDockingAllowed", bool(FController->Hooks.SetDockingAllowed)},
      {"ShowAnnouncements", bool(FController->Hooks.ShowAnnouncements)},
      {"FlipWithTrackMap", bool(FController->Hooks.FlipWithTrackMap)},
      {"SetResultsGridLineWidth", bool(FController->Hooks.SetResultsGridLineWidth)},
      {"ResetSeenSessionLaps", bool(FController->Hooks.ResetSeenSessionLaps)},
      {"SetMapHideInactive", bool(FController->Hooks.SetMapHideInactive)},
      {"SetStatusTimeTitle", bool(FController->Hooks.SetStatusTimeTitle)},
      {"RefreshSetup", bool(FController->Hooks.RefreshSetup)},
      {"RefillFieldList", bool(FController->Hooks.RefillFieldList)},
      {"LayoutSplitsPanel", bool(FController->Hooks.LayoutSplitsPanel)},
      {"ShowSetupPitStops", bool(FController->Hooks.ShowSetupPitStops)},
      {"StartFeedPump", bool(FController->Hooks.StartFeedPump)},
      {"SetCaption", bool(FController->Hooks.SetCaption)},
      {"SaveInputSettings", bool(FController->Hooks.SaveInputSettings)},
      {"CaptureWindowValues", bool(FController->Hooks.CaptureWindowValues)},
      {"SaveFormState", bool(FController->Hooks.SaveFormState)},
      {"PrinterOrientation", bool(FController->Hooks.PrinterOrientation)},
      {"NormalWindowState", bool(FController->Hooks.NormalWindowState)},
      {"RestoreWindowState", bool(FController->Hooks.RestoreWindowState)},
  };
  // ChangeTrackStatus tests the two supplier hooks before it calls them, so leaving them unset
  // shows up here and not as a failed call.
  const std::pair<const char*, bool> Window[] = {
      {"UpdateScoreboard", bool(WindowHooks.UpdateScoreboard)},
      {"RefreshLiveSections", bool(WindowHooks.RefreshLiveSections)},
      {"DisplayTimeCard", bool(WindowHooks.DisplayTimeCard)},
      {"LoadTemplate", bool(WindowHooks.LoadTemplate)},
      {"SaveTemplate", bool(WindowHooks.SaveTemplate)},
      {"ReplayFile", bool(WindowHooks.ReplayFile)},
      {"PlaybackSpeed", bool(WindowHooks.PlaybackSpeed)},
      {"SetMapReplaySpeed", bool(WindowHooks.SetMapReplaySpeed)},
      {"StopMapTimer", bool(WindowHooks.StopMapTimer)},
      {"StartMapTimer", bool(WindowHooks.StartMapTimer)},
      {"SetMapsVsP1", bool(WindowHooks.SetMapsVsP1)},
      {"SupplierConnected", bool(WindowHooks.SupplierConnected)},
      {"SupplierSendCommand", bool(WindowHooks.SupplierSendCommand)},
  };
  // While "LegendWindow" or "PrimaryMap" is unset, MissingWindowOf reports a missing window for
  // the menu items that depend on it, and they stay disabled.
  const std::pair<const char*, bool> Views[] = {
      {"PrimaryMap", bool(ShellViews.PrimaryMap)},
      {"ExtraMaps", bool(ShellViews.ExtraMaps)},
      {"LegendWindow", bool(ShellViews.LegendWindow)},
  };
  // The modules' half of what the main window and its grids' families hand
  // each other.
  const std::pair<const char*, bool> Grids[] = {
      {"UpdateScoreboard", bool(FGrids.UpdateScoreboard)},
      {"RefreshLiveSections", bool(FGrids.RefreshLiveSections)},
      {"LastPress", bool(FGrids.LastPress)},
      {"RecordPress", bool(FGrids.RecordPress)},
      {"ResultsLayout", bool(FGrids.ResultsLayout)},
      {"SetResultsLayout", bool(FGrids.SetResultsLayout)},
      {"ResultsNrCol", bool(FGrids.ResultsNrCol)},
      {"SizeResultsColumns", bool(FGrids.SizeResultsColumns)},
      {"SaveResultsColumns", bool(FGrids.SaveResultsColumns)},
      {"SetLTRThreshold", bool(FGrids.SetLTRThreshold)},
      {"SetupLiveSectionsColumns", bool(FGrids.SetupLiveSectionsColumns)},
      {"SizeLiveSectionsColumns", bool(FGrids.SizeLiveSectionsColumns)},
      {"FastestSplitsReference", bool(FGrids.FastestSplitsReference)},
  };
  std::vector<std::string> Names;
  // The tables differ in length, so the parameter is generic and takes each array by reference. An
  // unset FixMap hook in the first table becomes "Core.FixMap"; the group in front keeps equal
  // names apart.
  const auto Collect = [&Names](const char* Group, const auto& Hooks) {
    for (const auto& [Name, Set] : Hooks)
      if (!Set) Names.push_back(std::string(Group) + "." + Name);
  };
  // The order of these calls is the order of the result, and within a group the names follow their
  // table. An empty result means that every listed hook is set.
  Collect("Core", Core);
  Collect("Shell", Shell);
  Collect("Window", Window);
  Collect("Views", Views);
  Collect("Grids", Grids);
  return Names;
}
