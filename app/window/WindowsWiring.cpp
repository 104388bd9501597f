// The main window's part in the window management: its dock sites, the
// "PopUps" and "Windows" menus, the layout templates and the window openers
// (app/popups) get the window's controls and callbacks here.
#include <QAction>
#include <QMenuBar>
#include <QSplitter>

#include <QFontMetrics>

#include "engine/input/InputThread.h"
#include "app/popups/ShellWindows.h"
#include "app/window/MainWindow.h"
#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormState.h"
#include "store/SessionDatabase.h"
#include "windows/results/core/ResultText.h"
#include "app/settings/MainController.h"
#include "app/settings/MainSettings.h"
#include "model/Competitors.h"
#include "model/ColorSettings.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/sys/Registry.h"
#include "platform/ui/StringGrid.h"

#include <filesystem>

namespace {

// QFont carries no colour, so the caller passes it in. pointSize gives -1 for a font sized in
// pixels, and that value goes into Size unchanged; QFontOf turns it into 9 points.
TTemplateFont FontOf(const QFont& F, uint32_t Color) {
  TTemplateFont T;
  T.Name = F.family().toStdString();
  T.Size = F.pointSize();
  // One bit per style, so a bold italic font gives fsBold | fsItalic, and QFontOf tests the same
  // bits one by one.
  T.Style = (F.bold() ? fsBold : 0) | (F.italic() ? fsItalic : 0) | (F.underline() ? fsUnderline : 0) |
            (F.strikeOut() ? fsStrikeOut : 0);
  T.Color = Color;
  return T;
}

// The reverse of FontOf except for Color, which a QFont cannot hold: ApplyTemplateValues stores it
// in the settings itself.
QFont QFontOf(const TTemplateFont& T) {
  QFont F(QString::fromStdString(T.Name), T.Size > 0 ? T.Size : 9);
  F.setBold(T.Style & fsBold);
  F.setItalic(T.Style & fsItalic);
  F.setUnderline(T.Style & fsUnderline);
  F.setStrikeOut(T.Style & fsStrikeOut);
  return F;
}

}  // namespace

// Fills S, moves it into the new TShellWindows, then sets the remaining callbacks on that object
// and the hooks that lead back to it. FCore and FController must exist before this runs, as their
// Hooks are written at the end. Most callbacks capture this, so they must not be called after the
// window is gone.
void TfrmMainWindow::WireWindows() {
  TShellWindowsSetup S;
  S.Main = this;
  S.MenuBar = menuBar();
  S.pgMaster = pgMaster;
  S.tabDefault = tabDefault;
  S.pgMain = pgMain;
  S.pnlRightSide = pnlRightSide;
  S.pnlSplits = pnlSplits;
  // The grids are their modules' (SetGrids once they are made).
  S.tmrDisplay = tmrDisplay;
  S.Prompts = FPrompts;
  // A callback and not a copied value, so a settings base changed later is seen at the next call.
  // ExecutablePath and DataFolder are passed in the same way.
  S.SettingsBase = [] { return ::SettingsBase; };
  S.ExecutablePath = [this] { return FSetup.ExecutablePath; };
  S.DataFolder = [] { return ::DataFolder; };
  S.Item = [this](const std::string& Name) { return Item(Name); };
  S.Announce = [this](const std::string& Line) { AddAnnouncement(Line); };
  S.SetCaption = [this](const std::string& Caption) { SetCaption(Caption); };
  // LiveSession is shared with the feed, so the callbacks here that touch it take FeedBufferLock.
  // The mutex is recursive, so a caller already holding it does not deadlock.
  S.SetRunType = [](const std::string& RunType) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = RunType;
  };
  S.SetLapsToGoCaption = [this](bool FromApplication) { SetLapsToGoCaption(FromApplication); };
  S.SetPanels = [this](int32_t TopHeight, int32_t MapWidth) {
    SetPanelSizes(TopHeight, MapWidth, -1);
  };
  S.SaveProgramSettings = [this] { FController->saveProgramSettings(); };
  S.SaveMainState = [this](IniFile& Ini) { WriteFormState(*this, Ini, true); };
  // At least 1 is returned, which lets a caller divide by it: 0 gives 1 and 60 stays 60.
  S.TimeFactor = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return std::max<int32_t>(1, LiveSession.TimeFactor);
  };
  // Passes the Maps folder beside the program as the default for the registry value:
  // "/opt/korvane/korvane" gives "/opt/korvane/Maps".
  S.RegistryMapPath = [this] {
    const std::string Beside =
        std::filesystem::path(FSetup.ExecutablePath).parent_path().string() + "/Maps";
    const TRegistry Registry;
    return Registry.ReadString(VersionsKey(FCore->AppTitle) + "\\Application", "MapPath", Beside);
  };
  // Takes a snapshot of the current state for a template. CaptureModelSettings runs first, so the
  // fields of M are read after it; colours such as FlashColor, the fonts and the panel sizes come
  // straight from the variables and widgets that hold them.
  S.TemplateValues = [this] {
    TMainSettings& M = FController->Settings;
    CaptureModelSettings(M);
    TTemplateSettings T;
    T.ResultsFont = FontOf(pnlSessionResults->font(), M.ResultsFontColor);
    T.LiveSectionsFont = FontOf(sgdLiveSections->font(), M.LiveSectionsFontColor);
    T.TeamCarColor = M.TeamCarColor;
    T.HighlightColor = M.HighlightColor;
    T.TitleColor = M.TitleColor;
    T.FlashColor = FlashColor;
    T.LappedCarColor = M.LappedCarColor;
    T.ShadedColor = M.ShadedColor;
    T.WarnColor = M.WarnColor;
    T.AlertColor = M.AlertColor;
    T.WarningThreshold = M.WarningThreshold;
    T.AlertThreshold = M.AlertThreshold;
    T.RowsToShade = M.RowsToShade;
    T.MaxLapTime = M.MaxLapTime;
    T.MaxTrackTime = M.MaxTrackTime;
    T.HoldTime = M.HoldTime;
    T.LTRThreshold = M.LTRThreshold;
    T.TowThreshold = M.TowThreshold;
    T.DiffThreshold = M.DiffThreshold;
    T.LiveSectionsDigits = M.LiveSectionsDigits;
    T.ReportsDigits = M.ReportsDigits;
    T.PitStopsDigits = M.PitStopsDigits;
    T.PitMinimumTime = M.PitMinimumTime;
    T.AnnouncementColor = AnnouncementColor;
    T.ApplicationColor = FWindowColor;
    T.LapFactor = M.LapFactor;
    T.ResultsDigits = M.ResultsDigits;
    T.TopHeight = pnlTop->height();
    T.MapWidth = pnlTrackMap->width();
    T.ResultsWidth = pnlSessionResults->width();
    T.QRankLap = QRankLap;
    T.MapsFolder = MapsFolder;
    {
      // The inner block ends the lock after these three values, so the settings file below is read
      // without holding up the feed.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      T.MinimumRequiredTime = ::MinimumRequiredTime;
      T.PitBoxToPitOutTime = ::PitBoxToPitOutTime;
      T.TrackMapFile = ::TrackMapFile;
    }
    // The telemetry window keeps its brake threshold in the main settings file.
    T.BrakeThreshold = IniFile(MainSettingsFileForReading(::SettingsBase, FExecutableBase))
                           .ReadFloat("Telemetry", "BrakeThreshold", 0);
    return T;
  };
  // MainFile decides whether fonts, colours, the warning and alert limits and the lap and track
  // time limits are taken over; the rest is applied either way. M is captured first because the
  // whole of it goes to the model at the end, and fields not set here should go back with their
  // current values. The panel sizes in T are not applied here.
  S.ApplyTemplateValues = [this](const TTemplateSettings& T, bool MainFile) {
    TMainSettings& M = FController->Settings;
    CaptureModelSettings(M);
    if (MainFile) {
      // The panel gets the font as well as the two grids because TemplateValues reads it back from
      // the panel.
      const QFont Results = QFontOf(T.ResultsFont);
      pnlSessionResults->setFont(Results);
      sgdSessionResults->setFont(Results);
      sgdSessionStatus->setFont(Results);
      M.ResultsFontColor = T.ResultsFont.Color;
      const QFont Live = QFontOf(T.LiveSectionsFont);
      sgdLiveSections->setFont(Live);
      sgdFastestSplits->setFont(Live);
      // Row height follows the new font, so a larger one is not cut off.
      sgdFastestSplits->SetDefaultRowHeight(QFontMetrics(Live).height());
      M.LiveSectionsFontColor = T.LiveSectionsFont.Color;
      M.TeamCarColor = T.TeamCarColor;
      M.HighlightColor = T.HighlightColor;
      M.TitleColor = T.TitleColor;
      // Both copies are set, since TemplateValues reads the variable and not M.
      M.FlashColor = FlashColor = T.FlashColor;
      M.LappedCarColor = T.LappedCarColor;
      M.ShadedColor = T.ShadedColor;
      M.WarningThreshold = T.WarningThreshold;
      M.AlertThreshold = T.AlertThreshold;
      M.WarnColor = T.WarnColor;
      M.AlertColor = T.AlertColor;
      M.RowsToShade = T.RowsToShade;
      M.MaxLapTime = T.MaxLapTime;
      M.MaxTrackTime = T.MaxTrackTime;
    }
    M.HoldTime = T.HoldTime;
    M.LTRThreshold = T.LTRThreshold;
    M.TowThreshold = T.TowThreshold;
    M.DiffThreshold = T.DiffThreshold;
    M.LiveSectionsDigits = T.LiveSectionsDigits;
    M.ReportsDigits = T.ReportsDigits;
    M.PitStopsDigits = T.PitStopsDigits;
    M.PitMinimumTime = T.PitMinimumTime;
    // These two come from the menu's check marks and not from T, so the model gets what the menu
    // shows.
    M.TowFilter = Checked("mnuTowFilter");
    M.HideInactive = Checked("mnuHideInactive");
    // The function is empty until the grids are handed over, and calling an empty std::function
    // throws.
    if (FGrids.SetLTRThreshold) FGrids.SetLTRThreshold(T.LTRThreshold);
    ::HoldTime = T.HoldTime;
    MapsFolder = T.MapsFolder;
    // Has to follow the assignments to M above, or the model would get the old values.
    ApplySettingsToModel(M);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ::MinimumRequiredTime = T.MinimumRequiredTime;
    ::PitBoxToPitOutTime = T.PitBoxToPitOutTime;
    ::TrackMapFile = T.TrackMapFile;
  };
  // The lock is held for the whole loop so the list cannot change under it. Entries without a
  // number are skipped.
  S.SaveCarColors = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.Number.empty()) SaveCarColors(C);
  };
  S.WebSite = [this] {
    return IniFile(MainSettingsFileForReading(::SettingsBase, FExecutableBase))
        .ReadString("Application", "WebSite", kDefaultWebSite);
  };
  S.SaveResultsColumns = [this] { SaveResultsColumns(); };
  S.SetupSessionStatus = [this] { SetupSessionStatusGrid(); };
  // S is moved from here on, so anything added later has to be set on FWindows, as below.
  FWindows = std::make_unique<TShellWindows>(std::move(S));
  // The spelled-out return type matters: without it the lambda would return a copy, and changes
  // would miss the real list. It takes no lock itself; the caller gets one from LockPending and
  // keeps it while using the list.
  FWindows->PendingTimeCards = [this]() -> std::vector<std::string>& { return FCore->PendingTimeCards; };
  FWindows->LockPending = [] { return std::unique_lock<std::recursive_mutex>(FeedBufferLock); };
  FWindows->TimeCardActions.TeamCarNumber = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return TeamCarInfo.Number;
  };
  WindowHooks.DisplayTimeCard = [this] { FWindows->DisplayTimeCard(TTimeCardSender::Display); };
  FWindows->TeamCarText = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return TeamCarInfo.Number + " " + TeamCarInfo.FirstName + " " + TeamCarInfo.LastName;
  };
  // Without an input thread FeedRunning, Address and Port keep their defaults.
  FWindows->SetupFields = [this] {
    TSetupDialogFields F;
    F.LogPath = FController->Settings.LogFolder;
    F.DatabasePath = ::DatabasesFolder;
    if (TInputThread* Input = FFeed->FeedInputThread()) {
      F.FeedRunning = true;
      F.Address = Input->SocketAddr();
      F.Port = Input->SocketPort();
    }
    return F;
  };
  FWindows->SetResultsColumns = [this](const std::vector<TLayoutColumn>& Columns, int32_t NrCol) {
    TColumnLayout L;
    for (const TLayoutColumn& C : Columns) L.Columns.push_back({C.Title, C.Width});
    // A negative NrCol means keep the grid's present one: 2 stays 2, -1 becomes 3 if the grid
    // reports 3, and it stays -1 while there is no grid to ask.
    L.NrCol = NrCol >= 0 ? NrCol : (FGrids.ResultsNrCol ? FGrids.ResultsNrCol() : -1);
    if (FGrids.SetResultsLayout) FGrids.SetResultsLayout(L);
  };
  WindowHooks.LoadTemplate = [this](const std::string& Item) { FWindows->LoadTemplate(Item); };
  WindowHooks.SaveTemplate = [this] { FWindows->SaveTemplate(""); };
  FCore->Hooks.LoadTemplate = [this](const std::string& Item) { FWindows->LoadTemplate(Item); };
  FCore->Hooks.TemplateChecked = [this](const std::string& Item) { return Checked(Item); };
  FController->Hooks.SetDockingAllowed = [this](bool Allowed) { FWindows->SetDockingAllowed(Allowed); };
}
