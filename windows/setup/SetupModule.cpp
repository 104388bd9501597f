// The setup dialog in the program: made once at start-up and hidden, its
// core's links over the host (the main window's items and option handler,
// the main settings by section and key, the colour and font commands, the
// results layout, the feed input and its buffer), the pages other windows
// hand in (the track maps' "Track Editor"), the received-records counter
// the feed dispatch writes while the dialog shows, and ISetupDialog.
#include "windows/setup/SetupModule.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <mutex>

#include "common/DataFolder.h"
#include "common/Numeric.h"
#include "engine/input/InputThread.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "model/ModelView.h"
#include "platform/db/DbDatabase.h"
#include "platform/prompts/UserPrompts.h"
#include "platform/ui/Controls.h"
#include "platform/ui/core/MenuItems.h"
#include "store/SessionDatabase.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/TrackMapControls.h"
#include "windows/frame/host/services/SetupDialog.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/setup/ReportTabs.h"
#include "windows/setup/DatabasePage.h"
#include "windows/setup/GraphingPage.h"
#include "windows/setup/MapPages.h"
#include "windows/setup/PitStopsPage.h"
#include "windows/setup/SetupWindow.h"

namespace {

ISetupPort* TrackEditorPort(IWindowHost& Host) {
  ITrackMaps* Maps = Host.Services().Find<ITrackMaps>();
  return Maps ? Maps->TrackEditorPort() : nullptr;
}

TSetupLinks MakeLinks(IWindowHost& Host) {
  TSetupLinks L;
  TfrmMain& Core = Host.Core();
  TMainGrids& G = Host.Grids();
  L.Menu = &Host.MenuItems();
  L.ToggleMenuItem = [&Host](const std::string& Item) { Host.ToggleMenuItem(Item); };
  L.ClickItem = [&Host](const std::string& Item) {
    if (QAction* A = Host.Item(Item)) A->trigger();
  };
  L.Setting = [&Host](const std::string& S, const std::string& K) { return Host.MainSetting(S, K); };
  L.SetSetting = [&Host](const std::string& S, const std::string& K, const std::string& V) {
    return Host.SetMainSetting(S, K, V);
  };
  L.RunCommand = [&Host](const std::string& Command) { Host.RunMainCommand(Command); };
  L.SetTeamCars = [&Host](const std::string& List) { Host.SetTeamCars(List); };
  L.SaveProgramSettings = [&Host] { Host.SaveProgramSettings(); };
  L.SetDoubleBuffered = [&Host](bool On) { Host.SetDoubleBuffered(On); };
  L.Looks = [&Host] {
    const TSetupDialogFields F = Host.SetupFields();
    TSetupLooks Looks;
    Looks.FlashColor = F.FlashColor;
    Looks.AnnouncementColor = F.AnnouncementColor;
    Looks.WindowColor = F.WindowColor;
    Looks.ResultsFont = F.ResultsFont;
    Looks.LiveSectionsFont = F.LiveSectionsFont;
    Looks.LiveSectionsColor = F.LiveSectionsColor;
    Looks.AnnouncementsFont = F.AnnouncementsFont;
    return Looks;
  };
  L.ResultsLayout = [&G] { return G.ResultsLayout ? G.ResultsLayout() : TColumnLayout{}; };
  L.SetResultsLayout = [&G](const TColumnLayout& Layout) {
    if (G.SetResultsLayout) G.SetResultsLayout(Layout);
  };
  L.LayoutSplitsPanel = [&G] {
    if (G.LayoutSplitsPanel) G.LayoutSplitsPanel();
  };
  // The comparison items' own handler runs with the checked item.
  L.UpdateFastestSplitsMenus = [&Host] {
    const char* Item = IsChecked(Host.MenuItems(), "mnuvsP1Optimal") ? "mnuvsP1Optimal" : "mnuvsOptimal";
    if (QAction* A = Host.Item(Item)) A->trigger();
  };
  L.FeedRunning = [&Core] { return Core.InputThread != nullptr; };
  L.SocketAddr = [&Core] { return Core.InputThread ? Core.InputThread->SocketAddr() : std::string(); };
  L.SocketPort = [&Core] { return Core.InputThread ? Core.InputThread->SocketPort() : std::string(); };
  L.Readdress = [&Host](const std::string& Addr, const std::string& Port) { Host.ReaddressFeed(Addr, Port); };
  L.ResetInput = [&Core] {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer.clear();
    }
    // The counter after the buffer's lock was let go; the decoder's state
    // is still only touched under it.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Core.Decoder()) Core.Decoder()->ResetInCount();
  };
  L.InCount = [&Core] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return Core.Decoder() ? Core.Decoder()->InCount() : 0;
  };
  L.SupplierExists = [&Host] { return Host.SetupFields().SupplierWindow; };
  L.ShowSupplier = [&Host] { Host.RunMainCommand("DisplayAKS"); };
  L.HistoryFile = [] { return DataFolder + "ServerAddress.txt"; };
  L.FilesInUse = [&Core] {
    std::vector<std::string> Files;
    if (Core.InputThread) Files.push_back(Core.InputThread->CurrentLogName());
    if (SessionDatabase) Files.push_back(SessionDatabase->FileName());
    return Files;
  };
  L.AskYes = [&Host](const std::string& Question) {
    return Host.Prompts().Confirm("", Question, TButtonSet::YesNo) == TPromptResult::Yes;
  };
  L.ShowMessage = [&Host](const std::string& Text) { Host.Prompts().ShowMessage(Text); };
  L.BrowseFolder = [&Host](const std::string& Title, std::string& Folder) {
    return Host.Prompts().InputQuery(Title, "Folder", Folder);
  };
  L.SectionNames = [] {
    TModelReadGuard Guard;
    std::vector<std::string> Names;
    for (const TSectionData& S : Guard.View().Track().SectionList) Names.push_back(S.Name);
    return Names;
  };
  L.PageText = [&Host](const std::string& Edit, std::string& Text) {
    ISetupPort* Port = TrackEditorPort(Host);
    return Port && Port->Field(Edit, Text);
  };
  L.PagePaint = [&Host](const std::string& Edit, TColor Color) {
    if (ISetupPort* Port = TrackEditorPort(Host)) Port->PaintField(Edit, Color);
  };
  return L;
}

// The primary track map's port, found at use.
ISetupPort* PrimaryMapPort(IWindowHost& Host) {
  ILayoutWindow* Map = Host.Registry().Window("PrimaryTrackMap");
  return Map ? Map->SetupPort() : nullptr;
}

// The "Track map" and "GPS Map" pages over the primary map.
void AdoptMapPages(IWindowHost& Host, QPointer<TfrmSetup> W) {
  TMapPageHooks H;
  H.Port = [&Host] { return PrimaryMapPort(Host); };
  H.AskYes = [&Host](const std::string& Question) {
    return Host.Prompts().Confirm("", Question, TButtonSet::YesNo) == TPromptResult::Yes;
  };
  H.Reload = [W] {
    if (W) W->RefreshSettings();
  };
  H.PitTimeText = [&Host] {
    int32_t Decimals = 3;
    {
      TModelReadGuard Guard;
      Decimals = Guard.View().LiveSession().Decimals;
    }
    return SecondsText(StrToFloatDef(Host.MainSetting("PitStops", "Time"), 0), 6, Decimals);
  };
  auto* Map = new TTrackMapPage(H);
  W->AdoptPage("tabTrackmap", Map, [Map] { Map->Load(); });
  W->PageLoads.push_back([Map] { Map->Load(); });
  auto* Gps = new TGpsMapPage(H);
  W->AdoptPage("tabGPSMap", Gps, [Gps] { Gps->Load(); });

  // "Pit Stops" over the pit windows and the fuel economy group they hand in.
  TPitStopsPageHooks P;
  P.Port = [&Host]() -> ISetupPort* {
    ILayoutWindow* Pit = Host.Registry().Window("TfrmPitWindows");
    return Pit ? Pit->SetupPort() : nullptr;
  };
  P.Prompts = &Host.Prompts();
  P.Setting = [&Host](const std::string& S, const std::string& K) { return Host.MainSetting(S, K); };
  P.SetSetting = [&Host](const std::string& S, const std::string& K, const std::string& V) {
    return Host.SetMainSetting(S, K, V);
  };
  P.IndividualMaxLaps = [&Host] { return IsChecked(Host.MenuItems(), "mnuUseIndividualMaxLaps"); };
  P.SetIndividualMaxLaps = [&Host](bool On) {
    IMenuItems& M = Host.MenuItems();
    M.SetChecked(M.Find("mnuUseIndividualMaxLaps"), On);
    Host.ToggleMenuItem("mnuUseIndividualMaxLaps");
  };
  P.OverrideApplied = [&Host] { Host.RunMainCommand("OverRideAverageLaptime"); };
  QPointer<TTrackMapPage> MapPage(Map);
  P.ShowPitStopTime = [MapPage](const std::string& Text) {
    if (!MapPage) return;
    if (auto* E = qobject_cast<QLineEdit*>(MapPage->Control("edtPitStopTime"))) E->setText(QString::fromStdString(Text));
  };
  auto* Pit = new TPitStopsPage(P);
  W->AdoptPage("tabPitStops", Pit, [Pit] { Pit->Load(); });

  // "Database" over the session database and the session loader.
  TDatabasePageHooks D;
  D.Prompts = &Host.Prompts();
  D.SetCaption = [W](const std::string& Caption) {
    if (W) W->setWindowTitle(QString::fromStdString(Caption));
  };
  D.ShowProgress = [W](const std::string& Text) {
    auto* L = W ? W->findChild<QLabel*>("StatusBarProgress") : nullptr;
    if (L) L->setText(QString::fromStdString(Text));
  };
  D.LoadPath = [&Host] { return Host.MainSetting("Database", "LoadPath"); };
  TfrmMain& Core = Host.Core();
  auto Held = std::make_shared<TInputThread*>(nullptr);
  D.HoldInput = [&Core, Held] {
    *Held = Core.InputThread;
    if (*Held) (*Held)->AddHold();
  };
  D.ReleaseInput = [&Core, Held] {
    if (*Held && Core.InputThread == *Held) (*Held)->ReleaseHold();
    *Held = nullptr;
  };
  // The store writes on a copy of the file while the statement writes the
  // file, and the pump goes on; a store that cannot (its writes failing)
  // has the pump wait for the statement instead.
  auto Pause = std::make_shared<std::unique_ptr<TPumpPause>>();
  D.HoldPump = [&Core, Pause](bool Held, const std::function<bool()>& Turn) {
    Pause->reset();
    Core.ReleaseSessionWrites();
    if (!Held) return false;
    bool Stopped = false;
    if (Core.HoldSessionWrites(Turn, &Stopped)) return true;
    if (Stopped) return false;
    *Pause = std::make_unique<TPumpPause>(Core);
    return (*Pause)->Active();
  };
  D.MapResize = [&Host] {
    ILayoutWindow* Map = Host.Registry().Window("PrimaryTrackMap");
    if (ITrackMapControls* C = Map ? Map->MapControls() : nullptr) C->FormResize();
  };
  // "Graphing" over the graph window activated last, else the first of the list.
  TGraphingPageHooks G;
  G.Port = [&Host]() -> ISetupPort* {
    ISetupPort* First = nullptr;
    for (ILayoutWindow* Graph : Host.Registry().List(TWindowList::Graphs)) {
      ISetupPort* Port = Graph ? Graph->SetupPort() : nullptr;
      if (!Port) continue;
      if (!First) First = Port;
      std::string Last;
      if (Port->Field("LastActivated", Last) && Last == "1") return Port;
    }
    return First;
  };
  G.Prompts = &Host.Prompts();
  G.Sections = [] {
    TModelReadGuard Guard;
    std::vector<TTrackSection> Out;
    for (const TSectionData& S : Guard.View().Track().SectionList) Out.push_back({S.Alias, S.SectionType});
    return Out;
  };
  auto* Graphing = new TGraphingPage(G);
  W->AdoptPage("tabGraphing", Graphing, [Graphing] { Graphing->tabGraphingShow(); });

  auto* Database = new TDatabasePage(D);
  W->AdoptPage("tabDatabase", Database, [Database] { Database->tabDatabaseShow(); });
}

class TSetupDialog : public ISetupDialog {
 public:
  explicit TSetupDialog(QPointer<TfrmSetup> W) : FWindow(std::move(W)) {}
  void RefreshSettings() override {
    if (FWindow) FWindow->RefreshSettings();
  }
  void FillSetupDialog(const TSetupDialogFields& F) override {
    if (!FWindow) return;
    TSetupCore& C = FWindow->Core();
    C.Control("edtLogPath").Text = F.LogPath;
    C.Control("edtDatabasePath").Text = F.DatabasePath;
    if (F.FeedRunning) {
      C.Control("edtAddress").Text = F.Address;
      C.Control("edtPort").Text = F.Port;
    }
    FWindow->Sync();
  }
  bool ShowPage(const std::string& Page) override {
    if (!FWindow || !FWindow->SelectPage(Page)) return false;
    FWindow->show();
    FWindow->raise();
    return true;
  }

 private:
  QPointer<TfrmSetup> FWindow;
};

}  // namespace

TWindowModule SetupModule() {
  TWindowModule M;
  M.Name = "setup";
  M.Classes = {"TfrmSetup"};
  auto Made = std::make_shared<QPointer<TfrmSetup>>();
  M.Create = [Made](IWindowHost& Host) {
    QPointer<TfrmSetup> W(new TfrmSetup(MakeLinks(Host), &Host.MainWindow()));
    W->hide();
    *Made = W;
    TSetupLinks& Links = W->Core().Links();
    Links.SetCaption = [W](const std::string& Caption) {
      if (W) W->setWindowTitle(QString::fromStdString(Caption));
    };
    Links.ShowPage = [W](const std::string& Page) {
      if (W) W->SelectPage(Page);
    };
    // "Apply" also reads the edits of the pages the dialog took in ("Pit
    // Time" of the fuel economy group, "Pit Stop Digits").
    // The track editor page's edits hold its values once it was shown: an
    // "Apply" before that loads it first, as its showing would.
    auto EditorLoaded = std::make_shared<bool>(false);
    Links.PageText = [&Host, W, EditorLoaded](const std::string& Edit, std::string& Text) {
      if (ISetupPort* Port = TrackEditorPort(Host); Port && Port->Field(Edit, Text)) {
        if (!*EditorLoaded) {
          *EditorLoaded = true;
          Port->ShowPage("tabTrackEditor");
          Port->Field(Edit, Text);
        }
        return true;
      }
      auto* E = W ? W->findChild<QLineEdit*>(QString::fromStdString(Edit)) : nullptr;
      if (!E) return false;
      Text = E->text().toStdString();
      return true;
    };
    Links.PagePaint = [&Host, W](const std::string& Edit, TColor Color) {
      std::string Unused;
      if (ISetupPort* Port = TrackEditorPort(Host); Port && Port->Field(Edit, Unused)) {
        Port->PaintField(Edit, Color);
        return;
      }
      if (auto* E = W ? W->findChild<QLineEdit*>(QString::fromStdString(Edit)) : nullptr) {
        QPalette P = E->palette();
        P.setColor(QPalette::Base, ToQColor(Color));
        E->setPalette(P);
      }
    };
    // The track maps' page, taken when the dialog needs it.
    W->AdoptPages = [&Host, W, EditorLoaded] {
      ISetupPort* Port = TrackEditorPort(Host);
      if (!W || !Port) return;
      QWidget* Page = Port->Page("tabTrackEditor");
      if (Page && W->Page("tabTrackEditor") != Page)
        W->AdoptPage("tabTrackEditor", Page, [&Host, EditorLoaded] {
          if (ISetupPort* P = TrackEditorPort(Host)) {
            *EditorLoaded = true;
            P->ShowPage("tabTrackEditor");
          }
        });
    };
    AdoptMapPages(Host, W);
    const auto Alive = FreedWithHost(Host, W);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    RegisterWhileAlive(Host, "TfrmSetup", W, &L, Alive);
    ProvideWhileAlive<ISetupDialog>(Host, *W, std::make_shared<TSetupDialog>(W));
    // The report sub-tabs and their re-sync handlers.
    AddReportPages(Host, *W);
    // The feed dispatch's count of received records, while the dialog shows.
    Host.Core().Hooks.ShowInCount = [W](int32_t Count) {
      if (!W || !W->isVisible()) return;
      W->Core().Control("labInCount").Text = std::to_string(Count);
      W->Sync();
    };
  };
  // The pages the other families hand in, once every family is made.
  M.Started = [Made](IWindowHost&) {
    if (*Made && (*Made)->AdoptPages) (*Made)->AdoptPages();
    // The report sub-tabs whose owners no module lists stay disabled.
    if (TReportPages* Reports = *Made ? ReportPagesOf(**Made) : nullptr) Reports->CheckOwners();
  };
  // "Load Settings": the creation steps again (the address history read,
  // the first page).
  M.ReloadSettings = [Made](const IniFile&, const std::string&) {
    if (!*Made) return;
    (*Made)->Core().FormCreate();
    (*Made)->pgMain->setCurrentIndex(0);
  };
  return M;
}
