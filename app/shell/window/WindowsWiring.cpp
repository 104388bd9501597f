// The main window's part in the window management: its dock sites, the
// "PopUps" and "Windows" menus, the layout templates and the window openers
// (app/shell/popups) get the window's controls and callbacks here.
#include <QAction>
#include <QMenuBar>
#include <QSplitter>

#include "app/shell/popups/ShellWindows.h"
#include "app/shell/window/MainWindow.h"
#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FormState.h"
#include "store/SessionDatabase.h"

// Collects the main window's controls and callbacks in S, builds TShellWindows from it, then
// points the window, core and controller hooks at the result. The controls are copied as they are
// now, so they must exist before this runs.
void TfrmMainWindow::WireWindows() {
  TShellWindowsSetup S;
  S.Main = this;
  S.MenuBar = menuBar();
  S.pgMaster = pgMaster;
  S.tabDefault = tabDefault;
  S.pgMain = pgMain;
  S.pnlRightSide = pnlRightSide;
  S.pnlSplits = pnlSplits;
  S.sgdSessionResults = sgdSessionResults;
  S.sgdLiveSections = sgdLiveSections;
  S.tmrDisplay = tmrDisplay;
  S.Prompts = FPrompts;
  S.SettingsBase = [] { return ::SettingsBase; };
  S.DataFolder = [] { return ::DataFolder; };
  S.Item = [this](const std::string& Name) { return Item(Name); };
  S.Announce = [this](const std::string& Line) { AddAnnouncement(Line); };
  S.SetCaption = [this](const std::string& Caption) { SetCaption(Caption); };
  S.SetRunType = [](const std::string& RunType) {
    // LiveSession is shared with other users of the feed buffer lock, so the write takes it too.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.RunType = RunType;
  };
  S.SetLapsToGoCaption = [this](bool FromApplication) { SetLapsToGoCaption(FromApplication); };
  // A negative size leaves its splitter alone. In a window 900 high, TopHeight 200 gives 200 and
  // 700; TopHeight 850 would leave 50, so 80 is asked for and the splitter scales both to fit.
  S.SetPanels = [this](int32_t TopHeight, int32_t MapWidth) {
    if (TopHeight >= 0) splLiveSplits->setSizes({TopHeight, std::max(80, height() - TopHeight)});
    if (MapWidth >= 0) splSessionResults->setSizes({MapWidth, std::max(240, width() - MapWidth)});
  };
  S.SaveProgramSettings = [this] { FController->saveProgramSettings(); };
  S.SaveMainState = [this](IniFile& Ini) { WriteFormState(*this, Ini, true); };
  // S is moved from and must not be used after this line. The hooks below use FWindows without a
  // null check, so it has to exist whenever they can be called.
  FWindows = std::make_unique<TShellWindows>(std::move(S));
  // The text is built before the lock is released, so the three fields belong to the same car:
  // "12", "Ann" and "Lee" give "12 Ann Lee".
  FWindows->TeamCarText = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return TeamCarInfo.Number + " " + TeamCarInfo.FirstName + " " + TeamCarInfo.LastName;
  };
  WindowHooks.LoadTemplate = [this](const std::string& Item) { FWindows->LoadTemplate(Item); };
  WindowHooks.SaveTemplate = [this] { FWindows->SaveTemplate(""); };
  FCore->Hooks.LoadTemplate = [this](const std::string& Item) { FWindows->LoadTemplate(Item); };
  FCore->Hooks.TemplateChecked = [this](const std::string& Item) { return Checked(Item); };
  FController->Hooks.SetDockingAllowed = [this](bool Allowed) { FWindows->SetDockingAllowed(Allowed); };
}
