// The main window's session commands that reach the work of engine/input and
// engine/commands: the session files, the timing CSV import, the lap CSV
// options, entry lists, the log and problem-report uploads, the track status
// request, Get Session with the saved "ClientSocket" server, the automatic
// saves of a session's close and of the shut-down, and the rule that an
// item whose window does not exist is disabled until the window is
// registered.

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/commands/DatabaseCommands.h"
#include "engine/commands/EntryLists.h"
#include "engine/commands/LapCsv.h"
#include "engine/commands/LogUploads.h"
#include "engine/commands/SessionTiming.h"
#include "engine/input/InputThread.h"
#include "engine/input/Replay.h"
#include "engine/input/SessionFiles.h"
#include "engine/input/SessionRequest.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "app/settings/MainMenus.h"
#include "app/settings/MainSettings.h"
#include "app/window/MainWindow.h"
#include "common/DataFolder.h"
#include "common/DateTime.h"
#include "model/FeedBuffer.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/net/NetWorker.h"
#include "platform/sys/Registry.h"
#include "platform/ui/EventHook.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "store/SnapshotFiles.h"

namespace {

// The items whose work needs a window of a later subsystem, by the window
// they need. Each is disabled while that window is not there.
struct TWindowNeed {
  const char* Item;
  const char* Class;  // a registered single-copy window
};
constexpr TWindowNeed kWindowNeeds[] = {
    {"mnuConfiguration", "TfrmSetup"},      {"mnuTrackEditor", "TfrmSetup"},
    {"mnuQuickPrint", "TfrmQuickPrint"},
    {"mnuExcelExport", "TfrmExcelInterface"}, {"mnuPostPitSettings", "TfrmPostPitCar"},
};

// Items bound to the toggle, or listed, with no window that answers to them.
constexpr const char* kNoWindow[] = {"mnuStartAudit", "mnuRestartAnalysis", "mnuAddTelemDisplay"};

std::string ClassOfBestMap(const std::string& Item) {
  if (Item == "mnuBestLapMap") return "BestLap";
  if (Item == "mnuFastestSplitsMap") return "BestSplits";
  if (Item == "mnuBestRollingLapMap") return "BestRollingLap";
  return {};
}

}  // namespace

void TfrmMainWindow::WireCommands() {
  const auto On = [this](const char* Name, std::function<void()> Work) {
    if (QAction* A = Item(Name)) connect(A, &QAction::triggered, this, [Work = std::move(Work)] { Work(); });
  };
  // An option copied where it acts whenever its check changes: a click,
  // the menu checks restored from a settings file, a template.
  const auto OnCheck = [this](const char* Name, std::function<void(bool)> Work) {
    QAction* A = Item(Name);
    if (!A) return;
    connect(A, &QAction::toggled, this, [Work](bool Checked) { Work(Checked); });
    Work(A->isChecked());
  };

  // ---- Session files --------------------------------------------------
  FSessionFiles = std::make_unique<TSessionFiles>(*FCore);
  FSessionFiles->setTeamCar = [this] { FController->setTeamCar(NoMenuItem); };
  FSessionFiles->ScrollAnnouncements = [this] { lstAnnouncements->scrollToTop(); };
  if (!FCore->Hooks.FillClassesSubMenus)
    FCore->Hooks.FillClassesSubMenus = [this] {
      FController->FillClassesSubMenu(FMenuItems.Find(kResultsPopupRoot));
      FController->FillClassesSubMenu(FMenuItems.Find(kLiveSectionsPopupRoot));
      AnalysisWindows.FillClassesSubMenus();
    };
  On("mnuAKSV2", [this] { DisplayAKS(); });
  On("mnuLoadStream", [this] {
    FSessionFiles->LoadSessionStream();
    SetCaption(ComposeCaption());
  });
  On("mnuSaveStream", [this] { SaveSessionStream(true); });
  On("mnuLoadTelemetry", [this] { FSessionFiles->mnuLoadTelemetryClick(); });
  On("mnuSaveTelemetry", [this] { FSessionFiles->mnuSaveTelemetryClick(); });

  // ---- The session close's automatic saves ------------------------------
  FSessionChange.SaveSessionStream = [this] { SaveSessionStream(false); };
  FSessionChange.SaveDefaultLap = [this] { SaveDefaultLap(); };
  FSessionChange.SaveCSV = [this] {
    try {
      const std::string File = ::SaveCSV(nullptr, FController->Settings.LogFolder, Checked("mnuBasicCSV"));
      // The upload of the finished log packs the CSV just saved beside it.
      FSessionChange.SaveDialogFileName = File;
    } catch (const std::exception& E) {
      DebugLine(std::string("*** Save CSV: ") + E.what());
      AddAnnouncement(std::string("ERROR: CSV NOT Saved - ") + E.what() + " @ " + AnnouncementTimeStamp(Now()));
    }
  };
  OnCheck("mnuAutoSaveCSV", [this](bool On) { FSessionChange.AutoSaveCSV = On; });

  // ---- Database commands ------------------------------------------------
  FCore->Hooks.RecalculateQRollingLapAverage = [] { RecalculateQRollingLapAverage(); };
  OnCheck("mnuCalculateQRollingLapAverage", [this](bool On) { FCore->Options.CalculateQRollingLapAverage = On; });

  // ---- Entry lists --------------------------------------------------------
  On("mnuSaveEntryList", [this] {
    try {
      ::SaveEntryList(FPrompts);
    } catch (const std::exception& E) {
      FPrompts->ShowMessage(E.what(), TMessageKind::Error);
    }
  });
  On("mnuGetEntryList", [this] {
    const std::string Base = IniFile(MainSettingsFileForReading(::SettingsBase, FExecutableBase))
                                 .ReadString("Application", "EntryListServer", kDefaultWebSite);
    const std::vector<std::string> Classes = LiveClassNames();
    const std::string Folder = DataFolder;
    FNetWorker->Run<TDownloadResult>(
        [Base, Classes, Folder](const std::atomic<bool>& Abort) {
          TNetOptions O;
          O.Abort = &Abort;
          return DownloadEntryLists(Base, Classes, Folder, O);
        },
        [this](TDownloadResult R) {
          for (const std::string& Line : R.Announcements) AddAnnouncement(Line);
          for (const std::string& M : R.Messages) FPrompts->ShowMessage(M, TMessageKind::Error);
          ImportEntryLists();
        },
        [](const std::string& Error) {
          TDownloadResult R;
          R.Announcements.push_back("Get Entry List failed: " + Error);
          return R;
        });
  });

  // ---- Uploads ----------------------------------------------------------
  On("mnuUploadLogfile", [this] {
    const TInputThread* T = FFeed ? FFeed->FeedInputThread() : nullptr;
    FUploader->UploadLogPackage(T ? T->CurrentLogName() : std::string(), "", false);
  });
  FReporter = std::make_unique<TProblemReporter>(
      *FNetWorker, *FPrompts, [this](const std::string& Text) { AddAnnouncement(Text); }, ProtectedTextKeyFile());
  On("mnuPackagefilesforVelmor", [this] {
    const TProblemReportSettings Settings = ReadProblemReportSettings(
        MainSettingsFileForReading(::SettingsBase, FExecutableBase), ProtectedTextKeyFile());
    const char* AppData = std::getenv("APPDATA");
    const std::string Program = std::filesystem::path(FSetup.ExecutablePath).filename().string();
    FReporter->PackageAndSendFiles(Settings, ProblemReportArchiveName("Korvane", Now(), Program),
                                   AppData ? AppData : "", FController->Settings.LogFolder);
  });

  // ---- Timing commands --------------------------------------------------
  const auto ChangeTrackStatus = [this] {
    ::ChangeTrackStatus([this] { return WindowHooks.SupplierConnected && WindowHooks.SupplierConnected(); },
                        [this](const std::string& Command) {
                          if (WindowHooks.SupplierSendCommand) WindowHooks.SupplierSendCommand(Command);
                        });
  };
  // "Track Status" opens its sub-menu: the opening is its click.
  if (QAction* A = Item("mnuTrackStatus"); A && A->menu())
    connect(A->menu(), &QMenu::aboutToShow, this, ChangeTrackStatus);
  new TEventHook(imgPitStatus, QEvent::MouseButtonDblClick, [ChangeTrackStatus](QEvent*) {
    ChangeTrackStatus();
    return true;
  });
  OnCheck("mnuResetFlagTimesonFirstFlag", [this](bool On) { FParser.ResetFlagsOnFirstFlag = On; });

  // ---- Get Session ------------------------------------------------------
  FSessionRequest->setTeamCar = [this] { FController->setTeamCar(NoMenuItem); };
  FSessionRequest->AfterLoad = [this] {
    if (FCore->Hooks.FillClassesSubMenus) FCore->Hooks.FillClassesSubMenus();
    // The live lines that waited meanwhile are decoded on top of the snapshot.
    FCore->ProcessInputTimer();
  };

  // ---- Items whose window does not exist yet ----------------------------
  FWindows->Registry.OnChanged = [this] { UpdateItemAvailability(); };
  for (QMenu* M : menuBar()->findChildren<QMenu*>())
    connect(M, &QMenu::aboutToShow, this, [this] { UpdateItemAvailability(); });
  connect(tmrDisplay, &QTimer::timeout, this, [this] { UpdateItemAvailability(); });
  // The items the start-up adds after this are there once the event loop runs.
  QTimer::singleShot(0, this, [this] { UpdateItemAvailability(); });
  UpdateItemAvailability();
}

std::string TfrmMainWindow::MissingWindowOf(const std::string& Name) const {
  if (!FWindows) return {};
  const TShellWindows& W = *FWindows;
  const TWindowRegistry& R = W.Registry;
  for (const char* N : kNoWindow)
    if (Name == N) return "no window";
  for (const TWindowNeed& N : kWindowNeeds)
    if (Name == N.Item) return R.Window(N.Class) ? std::string() : N.Class;
  // "Set Fuel Economy" opens the setup dialog's pit stop page, not only the dialog.
  if (Name == "mnuSetFuelEconomy")
    return FController && FController->Hooks.ShowSetupPitStops ? std::string() : "the setup dialog's pit stop page";
  if (const std::string Map = ClassOfBestMap(Name); !Map.empty())
    return R.Window(Map) || W.NewTrackMap ? std::string() : Map;
  const std::pair<const char*, TWindowList> Lists[] = {{"mnuScoreboard", TWindowList::Scoreboards},
                                                       {"mnuAddCustom", TWindowList::Clocks},
                                                       {"mnuAddGraph", TWindowList::Graphs},
                                                       {"mnuAddMap", TWindowList::Maps}};
  for (const auto& [Item, List] : Lists)
    if (Name == Item) return R.HasFactory(List) ? std::string() : std::string("a factory of ") + Item;
  if (Name == "mnuLapGraph") return R.Window("TfrmLapChartGraph") || W.NewLapChartGraph ? "" : "TfrmLapChartGraph";
  if (Name == "mnuTimeCard" || Name == "mnuCompare2Laps")
    return W.TimeCardActions.ShowTimeCard ? "" : "TfrmTimeCard";
  if (Name == "mnuMapLegend") return ShellViews.LegendWindow && ShellViews.LegendWindow() ? "" : "TfrmLegend";
  // "Test" moves the clocks beside the primary map.
  if (Name == "est1") return R.Window("PrimaryTrackMap") ? "" : "PrimaryTrackMap";
  if (Name == "mnuFixMap") return ShellViews.PrimaryMap && ShellViews.PrimaryMap() ? "" : "PrimaryTrackMap";
  // The "PopUps" items that toggle a single-copy window.
  if (W.PopUpsMenu.Item(Name)) {
    const std::string Class = ToggledClass(Name);
    if (Class.empty()) return {};
    // A window no registered module claims is not built.
    if (!FModules.OwnerOfItem(Name)) return Class;
    if (W.HasWindowMaker(Class)) return {};
    return R.Window(Class) ? std::string() : Class;
  }
  return {};
}

void TfrmMainWindow::UpdateItemAvailability() {
  if (!FWindows || FShutDown) return;
  for (const TMenuItem I : FMenuItems.NamedItems()) {
    QAction* A = FMenuItems.Action(I);
    if (!A || A->menu()) continue;
    const std::string Name = A->objectName().toStdString();
    bool Ruled = false;
    for (const char* N : kNoWindow) Ruled = Ruled || Name == N;
    for (const TWindowNeed& N : kWindowNeeds) Ruled = Ruled || Name == N.Item;
    Ruled = Ruled || Name == "mnuSetFuelEconomy" || !ClassOfBestMap(Name).empty() || FWindows->PopUpsMenu.Item(Name) || Name == "mnuLapGraph" ||
            Name == "est1" || Name == "mnuFixMap" || Name == "mnuMapLegend";
    if (!Ruled) continue;
    const bool Enabled = MissingWindowOf(Name).empty();
    if (A->isEnabled() != Enabled) A->setEnabled(Enabled);
  }
}

bool TfrmMainWindow::SaveSessionStream(bool FromMenu) {
  try {
    return FSessionFiles->SaveSessionStream(FromMenu);
  } catch (const std::exception& E) {
    DebugLine(std::string("*** Error in SaveSessionStream: ") + E.what());
    AddAnnouncement(std::string("ERROR: Session NOT Saved - ") + E.what() + " @ " + AnnouncementTimeStamp(Now()));
    return false;
  }
}

bool TfrmMainWindow::SaveDefaultLap() {
  std::string Error = "the file could not be written", File;
  bool Ok = false;
  try {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    File = DefaultLapFileName();
    // The file is replaced as a whole: a save that took is a regular file
    // written from now on.
    const auto Before = std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(50);
    SaveDefaultLapFile();
    std::error_code Ec;
    Ok = std::filesystem::is_regular_file(File, Ec) && std::filesystem::last_write_time(File, Ec) >= Before && !Ec;
  } catch (const std::exception& E) {
    Error = E.what();
  }
  if (Ok) return true;
  DebugLine("*** Error in SaveDefaultLapFile: " + File + " " + Error);
  AddAnnouncement("ERROR: Default Lap NOT Saved " + File + " - " + Error + " @ " + AnnouncementTimeStamp(Now()));
  return false;
}

void TfrmMainWindow::mnuGetSessionClick() {
  TMainSettings& S = FController->Settings;
  // A request in progress keeps its server; a new one starts at the saved one.
  if (!FSessionRequest->Busy()) {
    FSessionRequest->Addr = S.ClientAddr;
    FSessionRequest->Port = S.ClientPort;
  }
  FSessionRequest->mnuGetSessionClick();
  S.ClientAddr = FSessionRequest->Addr;
  S.ClientPort = FSessionRequest->Port;
}
