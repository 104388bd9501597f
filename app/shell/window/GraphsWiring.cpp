#include "app/shell/window/GraphsWiring.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>

#include "windows/results/ResultsGridView.h"
#include "app/input/MainCore.h"
#include "windows/frame/host/LayoutWidget.h"
#include "app/shell/popups/ShellWindows.h"
#include "app/shell/settings/MainController.h"
#include "common/DataFolder.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/graphs/GraphWindow.h"

namespace {

TfrmGraphAnalysis* GraphOf(ILayoutWindow* W) {
  auto* L = dynamic_cast<TLayoutWidget*>(W);
  return L ? dynamic_cast<TfrmGraphAnalysis*>(L->Widget()) : nullptr;
}

std::vector<TfrmGraphAnalysis*> GraphWindows(TShellWindows& Windows) {
  std::vector<TfrmGraphAnalysis*> Out;
  for (ILayoutWindow* W : Windows.Registry.List(TWindowList::Graphs))
    if (TfrmGraphAnalysis* G = GraphOf(W)) Out.push_back(G);
  return Out;
}

}  // namespace

void WireGraphWindows(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, TResultsGridView& Results,
                      IUserPrompts& Prompts, QWidget& Main, std::function<std::string()> MainSettingsFile) {
  QPointer<QWidget> MainWindow(&Main);
  // The window management goes before the controller at the end: while it
  // lives, the controller's save list does too.
  auto Alive = std::make_shared<bool>(true);
  // The windows belong to the application; they go with the window
  // management, their timers stopped.
  auto Made = std::make_shared<std::vector<QPointer<TfrmGraphAnalysis>>>();
  QObject::connect(&Windows, &QObject::destroyed, [Alive, Made] {
    *Alive = false;
    for (QPointer<TfrmGraphAnalysis>& W : *Made) delete W.data();
    Made->clear();
  });
  Windows.Registry.SetFactory(TWindowList::Graphs, [&Windows, &Controller, &Prompts, MainWindow, MainSettingsFile,
                                                    Alive, Made](int32_t Tag) -> ILayoutWindow* {
    std::vector<std::string> Taken;
    for (ILayoutWindow* W : Windows.Registry.List(TWindowList::Graphs))
      if (W) Taken.push_back(W->Name());
    TfrmGraphAnalysis::THooks H;
    H.Prompts = &Prompts;
    H.DataFolder = [] { return ::DataFolder; };
    H.Site = [&Windows](const std::string& Site) -> TDockSite* {
      if (Site == "pgMain") return &Windows.MainSite();
      if (Site == "pgPageControl") return Windows.DockHost() ? &Windows.DockHost()->Site() : nullptr;
      return &Windows.MasterSite();
    };
    H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
    H.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
    };
    H.Detach = [] { return QCoreApplication::arguments().value(1).contains("detach"); };
    H.MainSettingsFile = MainSettingsFile;
    // Owned by the application: freed by the registry's release or at the end.
    auto* W = new TfrmGraphAnalysis(std::move(H));
    W->setObjectName(QString::fromStdString(GraphWindowName(Taken)));
    Made->push_back(W);
    W->setProperty("Tag", Tag);
    TLayoutWidget& L = LayoutWidgetOf(*W);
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
    W->FormCreate(IniFile(MainSettingsFile ? MainSettingsFile() : std::string()));
    // Every graph window writes its section when the program settings are saved.
    const int Id = Controller.Participants.Add(
        TSaveSlot::GraphWindow, {[G] { return G && G->isVisible(); },
                                 [G](IniFile& Content, const std::string&) {
                                   if (G) G->SaveSettings(Content);
                                 }});
    QObject::connect(W, &QObject::destroyed, [&Controller, Id, Alive] {
      if (*Alive) Controller.Participants.Remove(Id);
    });
    return &L;
  });
  Core.RegisterRefresh(TRefreshGroup::Laps, [&Windows] {
    for (TfrmGraphAnalysis* G : GraphWindows(Windows))
      if (G->isVisible()) G->RefreshChart("");
  });
  Core.RegisterRefresh(TRefreshGroup::Crossings, [&Windows] {
    for (TfrmGraphAnalysis* G : GraphWindows(Windows))
      if (G->isVisible() && G->Checked("mnuCompareCurrentLap")) G->RefreshChart("");
  });
  // A graph check mark redraws every graph window, visible or not.
  auto Marks = Results.Hooks.RefreshSelectedCarWindows;
  Results.Hooks.RefreshSelectedCarWindows = [Marks, &Windows] {
    if (Marks) Marks();
    for (TfrmGraphAnalysis* G : GraphWindows(Windows)) G->RefreshChart("Checkmark");
  };
  // A cleared session leaves the windows without cars.
  auto Clear = Core.Hooks.ClearWindowsBefore;
  Core.Hooks.ClearWindowsBefore = [Clear, &Windows] {
    if (Clear) Clear();
    for (TfrmGraphAnalysis* G : GraphWindows(Windows)) G->MenuClick("mnuClearAllCars");
  };
}

TfrmGraphAnalysis* CommandGraphWindow(TShellWindows& Windows, bool OpenWhenNone) {
  std::vector<TfrmGraphAnalysis*> All = GraphWindows(Windows);
  if (TfrmGraphAnalysis* Last = TfrmGraphAnalysis::LastActivated())
    if (std::find(All.begin(), All.end(), Last) != All.end()) return Last;
  const auto& List = Windows.Registry.List(TWindowList::Graphs);
  if (!List.empty() && GraphOf(List.front())) return GraphOf(List.front());
  if (!OpenWhenNone) return nullptr;
  Windows.AddGraph();
  const auto& Now = Windows.Registry.List(TWindowList::Graphs);
  return Now.empty() ? nullptr : GraphOf(Now.front());
}
