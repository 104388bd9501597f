// The graph windows in the program: the "Graphs" list's factory makes each
// window (named after the first free slot, its settings read from the main
// settings file), and the module wires what reaches them: the settings save,
// the lap and crossing refreshes, the results grid's graph check marks and
// the session clear. The windows belong to the application; they go with the
// window management (the host's lifetime), their timers stopped.
#include "windows/graphs/GraphsModule.h"
#include "windows/graphs/GraphSetupPort.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/input/MainCore.h"
#include "common/DataFolder.h"
#include "generated/MenuNames.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/LapChartGraph.h"
#include "windows/frame/host/services/ResultsCheckMarks.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/graphs/GraphWindow.h"
#include "windows/graphs/LapChartGraphWindow.h"
#include "model/ModelView.h"

namespace {

TfrmGraphAnalysis* GraphOf(ILayoutWindow* W) {
  auto* L = dynamic_cast<TLayoutWidget*>(W);
  return L ? dynamic_cast<TfrmGraphAnalysis*>(L->Widget()) : nullptr;
}

std::vector<TfrmGraphAnalysis*> GraphWindows(TWindowRegistry& Registry) {
  std::vector<TfrmGraphAnalysis*> Out;
  for (ILayoutWindow* W : Registry.List(TWindowList::Graphs))
    if (TfrmGraphAnalysis* G = GraphOf(W)) Out.push_back(G);
  return Out;
}

// The graph window a command of another window reaches: the one activated
// last, else the first of the list (null when there is none).
TfrmGraphAnalysis* CurrentGraphWindow(TWindowRegistry& Registry) {
  std::vector<TfrmGraphAnalysis*> All = GraphWindows(Registry);
  if (TfrmGraphAnalysis* Last = TfrmGraphAnalysis::LastActivated())
    if (std::find(All.begin(), All.end(), Last) != All.end()) return Last;
  const auto& List = Registry.List(TWindowList::Graphs);
  return List.empty() ? nullptr : GraphOf(List.front());
}

class TGraphCarList : public IGraphCarList {
 public:
  explicit TGraphCarList(TWindowRegistry& Registry) : FRegistry(Registry) {}
  bool AddToLapTimeChart(const std::string& Number) override {
    TfrmGraphAnalysis* G = CurrentGraphWindow(FRegistry);
    if (!G) return false;
    G->Core().AddCarToList(Number);
    return true;
  }

 private:
  TWindowRegistry& FRegistry;
};

// The registry the module's windows are listed in, from its Create on
// (the session clear reaches them through it); null once the window
// management went.
using TRegistrySlot = std::shared_ptr<TWindowRegistry*>;

void WireGraphWindows(IWindowHost& Host, const TRegistrySlot& Slot) {
  TWindowRegistry& Registry = Host.Registry();
  *Slot = &Registry;
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  // The window management goes before the settings save list at the end:
  // while it lives, the save list does too.
  auto Alive = std::make_shared<bool>(true);
  auto Made = std::make_shared<std::vector<QPointer<TfrmGraphAnalysis>>>();
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [Alive, Made, Slot] {
    *Alive = false;
    *Slot = nullptr;
    for (QPointer<TfrmGraphAnalysis>& W : *Made) delete W.data();
    Made->clear();
  });
  Registry.SetFactory(TWindowList::Graphs, [&Host, &Registry, MainWindow, Alive, Made](int32_t Tag) -> ILayoutWindow* {
    std::vector<std::string> Taken;
    for (ILayoutWindow* W : Registry.List(TWindowList::Graphs))
      if (W) Taken.push_back(W->Name());
    TfrmGraphAnalysis::THooks H;
    H.Prompts = &Host.Prompts();
    H.DataFolder = [] { return ::DataFolder; };
    H.Site = [&Host](const std::string& Site) { return Host.ExistingSite(Site); };
    H.DockingLocked = [&Host] { return Host.DockingLocked(); };
    H.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
    };
    H.Detach = [] { return QCoreApplication::arguments().value(1).contains("detach"); };
    H.MainSettingsFile = [&Host] { return Host.MainSettingsFile(); };
    // Owned by the application: freed by the registry's release or at the end.
    auto* W = new TfrmGraphAnalysis(std::move(H));
    W->setObjectName(QString::fromStdString(GraphWindowName(Taken)));
    Made->push_back(W);
    W->setProperty("Tag", Tag);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    // The setup dialog's "Graphing" page reaches the window through its port.
    L.Port = GraphSetupPort(*W);
    QPointer<TfrmGraphAnalysis> G(W);
    L.Load = [G](const IniFile& Ini, const std::string&, const std::string&) {
      if (G) G->LoadSettings(Ini);
    };
    L.Save = [G](IniFile& Ini, const std::string&, const std::string&) {
      if (G) G->SaveSettings(Ini);
    };
    L.StopTimers = [G] {
      if (G) G->tmrUpdate.SetEnabled(false);
    };
    W->FormCreate(IniFile(Host.MainSettingsFile()));
    // Every graph window writes its section when the program settings are saved.
    TSaveParticipants& Participants = Host.SaveParticipants();
    const int Id = Participants.Add(TSaveSlot::GraphWindow, {[G] { return G && IsOpenWindow(*G); },
                                                             [G](IniFile& Content, const std::string&) {
                                                               if (G) G->SaveSettings(Content);
                                                             }});
    QObject::connect(W, &QObject::destroyed, [&Participants, Id, Alive] {
      if (*Alive) Participants.Remove(Id);
    });
    return &L;
  });
  Host.Core().RegisterRefresh(TRefreshGroup::Laps, [&Registry] {
    for (TfrmGraphAnalysis* G : GraphWindows(Registry))
      if (G->isVisible()) G->RefreshChart("");
  });
  Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [&Registry] {
    for (TfrmGraphAnalysis* G : GraphWindows(Registry))
      if (G->isVisible() && G->Checked(mnu::CompareCurrentLap)) G->RefreshChart("");
  });
  // A graph check mark of the results grid redraws every graph window,
  // visible or not (the grid may be made after the graph windows' module).
  Host.Services().WhenProvided<IResultsCheckMarks>([&Registry](IResultsCheckMarks& Marks) {
    Marks.AddCheckMarkRefresh([&Registry] {
      for (TfrmGraphAnalysis* G : GraphWindows(Registry)) G->RefreshChart("Checkmark");
    });
  });
  // "Add To LapTime Chart": the current graph window takes the car.
  ProvideForHostLife<IGraphCarList>(Host, std::make_shared<TGraphCarList>(Registry));
}

// The lap chart graph: made at start-up, hidden, registered under its
// class (which enables "Lap Chart Graph"), re-read after every lap of a
// race while it is visible, its lines following the grid's check marks.
class TLapChartGraphMaker : public ILapChartGraph {
 public:
  explicit TLapChartGraphMaker(ILayoutWindow* Window) : FWindow(Window) {}
  ILayoutWindow* NewLapChartGraph() override { return FWindow; }

 private:
  ILayoutWindow* FWindow;
};

void WireLapChartGraph(IWindowHost& Host, QPointer<TfrmLapChartGraph>& Made) {
  auto* W = new TfrmLapChartGraph(Host.AnalysisHooks());
  Made = W;
  W->hide();
  TLayoutWidget& L = RegisterAnalysisWindow(Host, windowclass::TfrmLapChartGraph, *W);
  W->LoadSettings(nullptr, "");
  QPointer<TfrmLapChartGraph> Window(W);
  Host.Core().RegisterRefresh(TRefreshGroup::Laps, [Window] {
    if (!Window || !Window->isVisible()) return;
    // Checks the grid's "Select All" and "Clear All" made.
    Window->FollowCheckedCars();
    bool Race = false;
    {
      TModelReadGuard Guard;
      Race = Guard.View().LiveSession().RunType == "R";
    }
    if (Race) Window->RefreshChart();
  });
  // A check mark of the results grid shows or takes off the car's line at once.
  Host.Services().WhenProvided<IResultsCheckMarks>([Window](IResultsCheckMarks& Marks) {
    Marks.AddCheckMarkRefresh([Window] {
      if (Window && Window->isVisible()) Window->FollowCheckedCars();
    });
  });
  ProvideForHostLife<ILapChartGraph>(Host, std::make_shared<TLapChartGraphMaker>(&L));
}

}  // namespace

TWindowModule GraphsModule() {
  TWindowModule M;
  M.Name = "graphs";
  M.Classes = {windowclass::TfrmLapChartGraph};
  M.ToggleItems = {mnu::AddGraph, mnu::LapGraph};
  M.Refresh = {TModuleRefresh::Laps, TModuleRefresh::Crossings};
  auto Slot = std::make_shared<TWindowRegistry*>(nullptr);
  auto LapChart = std::make_shared<QPointer<TfrmLapChartGraph>>();
  M.Create = [Slot, LapChart](IWindowHost& Host) {
    WireGraphWindows(Host, Slot);
    WireLapChartGraph(Host, *LapChart);
  };
  M.ShutDown = [LapChart] {
    if (*LapChart) (*LapChart)->ShutDownBegins();
  };
  // A cleared session leaves the windows without cars.
  M.ClearBefore = [Slot] {
    if (!*Slot) return;
    for (TfrmGraphAnalysis* G : GraphWindows(**Slot)) G->MenuClick(mnu::ClearAllCars);
  };
  return M;
}

TfrmGraphAnalysis* CommandGraphWindow(TWindowRegistry& Registry, const std::function<void()>& AddGraph) {
  if (TfrmGraphAnalysis* Current = CurrentGraphWindow(Registry)) return Current;
  if (!AddGraph) return nullptr;
  AddGraph();
  const auto& Now = Registry.List(TWindowList::Graphs);
  return Now.empty() ? nullptr : GraphOf(Now.front());
}
