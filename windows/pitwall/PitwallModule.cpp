// The pit-wall family in the program: the running order (made at start-up,
// hidden; "Dock to Results" into the main window's top panel; the feed
// dispatch's pit-in and blend-line calls; the crossing refresh group), the
// pit lane monitor, the pit stop analysis (made by its first toggle), the
// fuel economy group the setup dialog's "Pit Stops" page shows, the
// post-pit car window, and
// the pit windows window (the display tick's "RefreshPitStops"). Each window
// registers under its class, reads its settings once the data folder is
// known and joins the settings save where it writes its own sections.
#include "windows/pitwall/PitwallModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

#include "engine/input/MainCore.h"
#include "common/DataFolder.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dock.h"
#include "store/SessionDatabase.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/FreezeOrder.h"
#include "windows/frame/host/services/PostPitRow.h"
#include "windows/frame/host/SetupPortTable.h"
#include "windows/frame/host/services/SetupDialog.h"
#include "windows/frame/host/services/SetupPages.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/frame/host/core/WindowModule.h"
#include "windows/pitwall/FuelEconomyGroup.h"
#include "windows/pitwall/PitLaneMonitorWindow.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"
#include "windows/pitwall/PitWindowsSetupPort.h"
#include "windows/pitwall/PitWindowsWindow.h"
#include "windows/pitwall/PostPitCarWindow.h"
#include "windows/pitwall/RunningOrderWindow.h"
#include "windows/pitwall/core/FuelEconomyPage.h"

namespace {

// A copy of a live car taken under the model's lock (null when the index
// is not a car).
std::unique_ptr<TCompetitorInfo> CarCopy(int32_t Index) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (Index < 0 || static_cast<size_t>(Index) >= LiveCompetitors.size()) return nullptr;
  return std::make_unique<TCompetitorInfo>(LiveCompetitors[static_cast<size_t>(Index)]);
}




// The track map's post-pit marker settings, read once the data folder is known.
struct TPostPitMarker {
  TColor Color = 42495;
  int32_t Size = 5;
};


// The hooks of a running order window: its dock sites ("Dock to Results":
// the top panel's site when there is one), the settings it reads.
TfrmRunningOrder::THooks RunningOrderHooks(IWindowHost& Host, const std::shared_ptr<TDockSite>& TopSite) {
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  TfrmRunningOrder::THooks H;
  H.Prompts = &Host.Prompts();
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Host, TopSite](const std::string& Site) -> TDockSite* {
    if (Site == "pnlTop" && TopSite) return TopSite.get();
    // "Dock to Main" and a saved "frmMain": the main window's page control.
    if (Site == "frmMain") return &Host.MainSite();
    return &Host.SavedSite(Site);
  };
  H.DockingLocked = [&Host] { return Host.DockingLocked(); };
  H.FocusMain = [MainWindow] {
    if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
  };
  H.Detach = [] { return QCoreApplication::arguments().value(1).contains("detach"); };
  H.Settings = [&Host] {
    TRunningOrderSettings S;
    S.TeamCarColor = Host.Settings().TeamCarColor;
    S.HighlightColor = Host.Settings().HighlightColor;
    S.PitTime = Host.Settings().PitStopTime;
    S.FuelFlowRate = Host.Settings().FuelFlowRate;
    return S;
  };
  H.MainColor = [&Host] { return Host.Settings().ApplicationColor; };
  return H;
}

// The freeze order window: a second running order window, made on the
// first freeze and kept for the run (not in the registry: layouts and the
// settings save leave it alone).
class TFreezeOrder : public IFreezeOrder {
 public:
  TFreezeOrder(IWindowHost& Host, std::shared_ptr<TDockSite> TopSite) : FHost(Host), FTopSite(std::move(TopSite)) {}
  bool FreezeAtCrossing(const TLineCrossings& Crossings, int64_t Elapsed, int32_t LapSlot,
                        int32_t LineIndex) override {
    if (!FWindow) {
      try {
        FWindow = new TfrmRunningOrder(RunningOrderHooks(FHost, FTopSite));
      } catch (const std::exception&) {
        return false;
      }
      FWindow->setObjectName("frmFreezeOrder");
      FreedWithHost(FHost, FWindow);
    }
    TRunningOrder& Core = FWindow->Core();
    Core.SetChecked(mnu::StartGrid, false);
    Core.SetChecked(mnu::BlendLine, false);
    Core.FreezeAtCrossing(Crossings, Elapsed, LapSlot, LineIndex);
    // Its update every second, whatever it was set to before.
    Core.SetTimerInterval(1000);
    // Shown first: the show takes the main window's colour, which the
    // freeze window's own colour then replaces.
    if (!FWindow->isVisible()) FWindow->show();
    Core.WindowColor = kFreezeColor;
    Core.UpdateRunningOrder();
    return true;
  }
  static constexpr TColor kFreezeColor = 0x00800080;  // purple

 private:
  IWindowHost& FHost;
  std::shared_ptr<TDockSite> FTopSite;
  QPointer<TfrmRunningOrder> FWindow;
};

void WireRunningOrder(IWindowHost& Host) {
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  // "Dock to Results": the top panel takes the window at its right.
  QWidget* TopPanel = Host.Panel("pnlTop");
  auto TopSite = TopPanel ? std::make_shared<TDockSite>(*TopPanel) : nullptr;
  if (TopSite) AddDockSite(*TopSite);
  // Owned by the application; it goes with the window management.
  QPointer<TfrmRunningOrder> W(new TfrmRunningOrder(RunningOrderHooks(Host, TopSite)));
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [W, TopSite, Alive] {
    *Alive = false;
    if (TopSite) RemoveDockSite(*TopSite);
    delete W.data();
  });
  TLayoutWidget& L = OwnSettingsAdapter(W, &TfrmRunningOrder::tmrUpdate);
  Host.Registry().SetWindow("TfrmRunningOrder", &L);
  // The setup dialog's running order page follows its options.
  W->Core().Host.SetupPage = [&Host] {
    if (ISetupPages* Pages = Host.Services().Find<ISetupPages>()) Pages->tabF9Show();
  };
  const int Id = Host.SaveParticipants().Add(TSaveSlot::RunningOrder, {[W] { return W && IsOpenWindow(*W); },
                                                                       [W](IniFile& Content, const std::string&) {
                                                                         if (W) W->SaveSettings(Content);
                                                                       }});
  QObject::connect(W, &QObject::destroyed, [&Host, Id, Alive] {
    if (!*Alive) return;
    Host.SaveParticipants().Remove(Id);
    Host.Registry().SetWindow("TfrmRunningOrder", nullptr);
  });
  // Its settings once the data folder is known.
  QTimer::singleShot(0, W, [W, &Host] {
    if (W) W->LoadSettings(IniFile(Host.MainSettingsFile()));
  });
  // The line chart's freeze at a crossing goes to a second window of its own.
  ProvideForHostLife<IFreezeOrder>(Host, std::make_shared<TFreezeOrder>(Host, TopSite));

  // The feed dispatch's pit-in and blend-line crossings, with a copy of the car.
  auto Pit = Host.Core().Hooks.MovePittingCarToEnd;
  Host.Core().Hooks.MovePittingCarToEnd = [Pit, W](int32_t Index) {
    if (Pit) Pit(Index);
    if (auto C = CarCopy(Index); C && W) W->Core().MovePittingCarToEnd(*C);
  };
  auto Blend = Host.Core().Hooks.BlendCar;
  Host.Core().Hooks.BlendCar = [Blend, W](int32_t Index) {
    if (Blend) Blend(Index);
    if (auto C = CarCopy(Index); C && W) W->Core().BlendCar(*C);
  };
  // The crossing refresh: the visible, event-driven window; under a caution
  // always, so that the pass-around flags stay current for the maps.
  auto Classes = std::make_shared<size_t>(0);
  Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [W, MainWindow, Classes] {
    if (!W) return;
    size_t Now = 0;
    bool Caution = false;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Now = ClassList.size();
      Caution = LiveSession.TrackStatus.starts_with("Y");
    }
    try {
      if (Now != *Classes) {
        *Classes = Now;
        W->ppmMenuPopup();
      }
      if ((W->isVisible() && W->Core().TimerInterval() == 0) || Caution) W->Core().UpdateRunningOrder();
    } catch (const std::exception&) {
      if (MainWindow) MainWindow->setWindowTitle("Error updating field");
    }
  });
}

void WirePitLaneMonitor(IWindowHost& Host) {
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  TfrmPitLaneMonitor::THooks H;
  H.Prompts = &Host.Prompts();
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Host](const std::string& Site) { return &Host.SavedSite(Site); };
  H.DockingLocked = [&Host] { return Host.DockingLocked(); };
  H.FocusMain = [MainWindow] {
    if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
  };
  H.TeamCarColor = [&Host] { return Host.Settings().TeamCarColor; };
  // A hide keeps the settings in the program's own settings file, once the
  // data folder names it.
  H.SettingsFile = [&Host] { return ::DataFolder.empty() ? std::string() : Host.OwnSettingsFile(); };
  // The setup dialog's running order page reloads after its options too.
  H.TabF9Show = [&Host] {
    if (ISetupPages* Pages = Host.Services().Find<ISetupPages>()) Pages->tabF9Show();
  };
  QPointer<TfrmPitLaneMonitor> W(new TfrmPitLaneMonitor(std::move(H)));
  const auto Alive = FreedWithHost(Host, W);
  TLayoutWidget& L = OwnSettingsAdapter(W, &TfrmPitLaneMonitor::tmrUpdate);
  RegisterWhileAlive(Host, "TfrmPitLaneMonitor", W, &L, Alive);
  // The program's settings save writes its section.
  const int Id = Host.SaveParticipants().Add(TSaveSlot::PitLaneMonitor,
                                             {[W] { return W && IsOpenWindow(*W); },
                                              [W](IniFile& Content, const std::string&) {
                                                if (W) W->SaveSettings(Content);
                                              }});
  QObject::connect(W, &QObject::destroyed, [&Host, Id, Alive] {
    if (*Alive) Host.SaveParticipants().Remove(Id);
  });
  QTimer::singleShot(0, W, [W, &Host] {
    if (W) W->LoadSettings(IniFile(Host.MainSettingsFile()));
  });
}

void WirePitStopAnalysis(IWindowHost& Host) {
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  Host.SetWindowMaker("TfrmPitStopAnalysis", [&Host, MainWindow]() -> ILayoutWindow* {
    TfrmPitStopAnalysis::THooks H;
    H.Prompts = &Host.Prompts();
    H.DataFolder = [] { return ::DataFolder; };
    H.SettingsBase = [] { return ::SettingsBase; };
    H.Site = [&Host](const std::string& Site) { return &Host.SavedSite(Site); };
    H.DockingLocked = [&Host] { return Host.DockingLocked(); };
    H.FocusMain = [MainWindow] {
      if (MainWindow && MainWindow->isVisible()) MainWindow->setFocus();
    };
    H.ShowTimeCard = [&Host](const std::string& Cars) {
      if (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Cards->ShowTimeCard(Cars);
    };
    H.TeamCarColor = [&Host] { return Host.Settings().TeamCarColor; };
    H.HighlightColor = [&Host] { return Host.Settings().HighlightColor; };
    H.MainColor = [&Host] { return Host.Settings().ApplicationColor; };
    H.TabZU2Show = [&Host] {
      if (ISetupPages* Pages = Host.Services().Find<ISetupPages>()) Pages->tabZU2Show();
    };
    QPointer<TfrmPitStopAnalysis> W(new TfrmPitStopAnalysis(std::move(H)));
    const auto Alive = FreedWithHost(Host, W);
    TLayoutWidget& L = OwnSettingsAdapter(W);
    // What the setup dialog's page runs that is no menu item.
    auto Port = std::make_shared<TSetupPortTable>(*W);
    Port->Operations["RefreshPitStops"] = [W] {
      if (W) W->RefreshPitStops();
    };
    Port->Operations["ppmMenuPopup"] = [W] {
      if (W) W->ppmMenuPopup();
    };
    HandSetupPort(L, *W, Port);
    // The program's settings save writes its section.
    const int Id = Host.SaveParticipants().Add(TSaveSlot::PitStopAnalysis,
                                               {[W] { return W && IsOpenWindow(*W); },
                                                [W](IniFile& Content, const std::string&) {
                                                  if (W) W->SaveSettings(Content);
                                                }});
    QObject::connect(W, &QObject::destroyed, [&Host, Id, Alive] {
      if (!*Alive) return;
      Host.SaveParticipants().Remove(Id);
      Host.Registry().SetWindow("TfrmPitStopAnalysis", nullptr);
    });
    const std::string File = Host.MainSettingsFile();
    W->LoadSettings(&File);
    // The toggle that made it shows it.
    if (W->isWindow()) W->hide();
    return &L;
  });
}

// The post-pit car window's second row, as the track maps read it.
class TPostPitSecondRow : public IPostPitRow {
 public:
  explicit TPostPitSecondRow(QPointer<TfrmPostPitCar> W) : FWindow(std::move(W)) {}
  std::optional<TPostPitRow> SecondRow() override {
    if (!FWindow) return std::nullopt;
    TPostPitRow Row;
    Row.Car = FWindow->Edit(TPostPitField::PostPit2Car)->text().toStdString();
    Row.Start = FWindow->Edit(TPostPitField::PostPit2Start)->text().toStdString();
    Row.Range = FWindow->Edit(TPostPitField::PostPit2Range)->text().toStdString();
    Row.Color = FWindow->shpPPS2->BrushColor();
    return Row;
  }

 private:
  QPointer<TfrmPostPitCar> FWindow;
};

// "Set Fuel Economy": the pit stop page over the fuel economy group.
class TPitStopPage : public IPitStopPage {
 public:
  explicit TPitStopPage(std::function<void()> Show) : FShow(std::move(Show)) {}
  void ShowSetupPitStops() override { FShow(); }

 private:
  std::function<void()> FShow;
};

// The fuel economy group, shown by the setup dialog on its "Pit Stops"
// page (the pit windows hand it in); "Set Fuel Economy" shows that page.
struct TFuelEconomyWiring {
  std::function<void()> ShowSetupPitStops;
  std::shared_ptr<QPointer<TFuelEconomyGroup>> Group;
};

TFuelEconomyWiring WireFuelEconomy(IWindowHost& Host) {
  auto Marker = std::make_shared<TPostPitMarker>();
  auto Group = std::make_shared<QPointer<TFuelEconomyGroup>>(new TFuelEconomyGroup(Host.Prompts()));
  (*Group)->hide();
  FreedWithHost(Host, *Group);
  // An import's error in the caption of the dialog that shows the group.
  (*Group)->SetCaption = [G = *Group](const std::string& Text) {
    if (G) G->window()->setWindowTitle(QString::fromStdString(Text));
  };

  const std::function<void()> ShowSetupPitStops = [&Host] {
    if (ISetupDialog* D = Host.Services().Find<ISetupDialog>()) D->ShowPage("tabPitStops");
  };

  TfrmPostPitCar::THooks H;
  H.Prompts = &Host.Prompts();
  H.PostPitCarColor = [Marker] { return Marker->Color; };
  H.SetPostPitCarColor = [Marker](TColor C) { Marker->Color = C; };
  H.PostPitSize = [Marker] { return Marker->Size; };
  H.SetPostPitSize = [Marker](int32_t S) { Marker->Size = S; };
  H.setTeamCar = [&Host](const std::string& List) {
    Host.SetTeamCars(List);
  };
  H.tabPitStopsShow = [Group, &Host] {
    if (*Group) {
      (*Group)->tabPitStopsShow();
    } else {
      TFuelEconomyPage Page;
      tabPitStopsShow(Page, Host.Prompts());
    }
  };
  QPointer<TfrmPostPitCar> W(new TfrmPostPitCar(std::move(H)));
  W->setWindowFlag(Qt::Tool);
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [W, Alive] {
    *Alive = false;
    delete W.data();
  });
  TLayoutWidget& L = LayoutWidgetOf(*W);
  RegisterWhileAlive(Host, "TfrmPostPitCar", W, &L, Alive);
  Host.Core().Hooks.ShowPostPitCar = [W](const std::string& Number) {
    if (W) W->ShowTeamCar(Number);
  };
  // The track maps draw the window's second row.
  ProvideWhileAlive<IPostPitRow>(Host, *W, std::make_shared<TPostPitSecondRow>(W));
  QTimer::singleShot(0, W, [Marker, &Host] {
    const IniFile Ini(Host.MainSettingsFile());
    const auto TeamColor = Ini.ReadInteger("TrackMap", "TeamCarColor", 42495);
    Marker->Color = TColor(Ini.ReadInteger("TrackMap", "PostPitCarColor", TeamColor));
    Marker->Size = Ini.ReadInteger("TrackMap", "PostPitSize", 5);
  });
  ProvideForHostLife<IPitStopPage>(Host, std::make_shared<TPitStopPage>(ShowSetupPitStops));
  return {ShowSetupPitStops, Group};
}

void WirePitWindows(IWindowHost& Host, const TFuelEconomyWiring& Fuel) {
  const std::function<void()> ShowSetupPitStops = Fuel.ShowSetupPitStops;
  QPointer<QWidget> MainWindow(&Host.MainWindow());
  TfrmPitWindows::THooks H;
  H.Prompts = &Host.Prompts();
  H.DataFolder = [] { return ::DataFolder; };
  H.Site = [&Host](const std::string& Site) { return &Host.SavedSite(Site); };
  H.DockingLocked = [&Host] { return Host.DockingLocked(); };
  H.TeamCarColor = [&Host] { return Host.Settings().TeamCarColor; };
  H.HighlightColor = [&Host] { return Host.Settings().HighlightColor; };
  H.FormColor = [&Host] { return Host.Settings().ApplicationColor; };
  H.PitTimeDigits = [&Host] { return Host.Settings().PitStopsDigits; };
  H.ShowFuelPage = ShowSetupPitStops;
  QPointer<TfrmPitWindows> W(new TfrmPitWindows(std::move(H)));
  const auto Alive = FreedWithHost(Host, W);
  TLayoutWidget& L = OwnSettingsAdapter(W, &TfrmPitWindows::tmrDisplay);
  L.Port = PitWindowsSetupPort(*W, [Group = Fuel.Group] { return Group->data(); });
  Host.Registry().SetWindow("TfrmPitWindows", &L);
  Host.SetDisplayStep("RefreshPitStops", [W] {
    if (W) W->RefreshPitStops();
  });
  QObject::connect(W, &QObject::destroyed, [&Host, Alive] {
    if (!*Alive) return;
    Host.Registry().SetWindow("TfrmPitWindows", nullptr);
    Host.SetDisplayStep("RefreshPitStops", nullptr);
  });
  QTimer::singleShot(0, W, [W, &Host] {
    if (W) W->LoadSettings(IniFile(Host.MainSettingsFile()), true);
  });
}

}  // namespace

TWindowModule PitwallModule() {
  TWindowModule M;
  M.Name = "pitwall";
  M.Classes = {"TfrmRunningOrder", "TfrmPitLaneMonitor", "TfrmPitStopAnalysis", "TfrmPostPitCar", "TfrmPitWindows"};
  M.ToggleItems = {"mnuRunningOrder", "mnuPitLaneMonitor", "mnuPitStopAnalysis", "mnuPitWindows"};
  M.Refresh = {TModuleRefresh::Crossings, TModuleRefresh::DisplayTick};
  M.Create = [](IWindowHost& Host) {
    WireRunningOrder(Host);
    WirePitLaneMonitor(Host);
    WirePitStopAnalysis(Host);
    WirePitWindows(Host, WireFuelEconomy(Host));
  };
  return M;
}
