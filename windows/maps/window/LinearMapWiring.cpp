// The linear gap map in the program: made hidden at start-up, its settings
// read once the start-up has found the data folder, redrawn by the crossing
// refresh group while shown; it goes with the window management.
#include <QPointer>
#include <QTimer>

#include <memory>

#include "engine/input/MainCore.h"
#include "model/LiveLaps.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/maps/linear/LinearMapWindow.h"
#include "windows/maps/window/MapWindowsWiring.h"
#include "windows/maps/window/MapsModule.h"
#include "windows/maps/window/TrackMapWindow.h"

void WireLinearMap(IWindowHost& Host) {
  TfrmLinearMap::THooks H;
  H.Prompts = &Host.Prompts();
  H.Site = [&Host](const std::string& Site) -> TDockSite* {
    if (Site == "pnlRightSide") return &Host.RightSite();
    return &Host.SavedSite(Site);
  };
  H.SetRightSideWidth = [&Host](int Width) {
    if (QWidget* P = Host.RightSite().Widget()) P->setFixedWidth(Width);
  };
  H.RightSideWidth = [&Host] {
    QWidget* P = Host.RightSite().Widget();
    return P ? P->width() : 0;
  };
  H.DockingLocked = [&Host] { return Host.DockingLocked(); };
  // The primary map's leader, slow car and qualifying colours, which the
  // linear map takes at its creation and at every show; none while there is
  // no primary map (the linear map keeps its own).
  TWindowRegistry& Registry = Host.Registry();
  H.PrimaryMapColors = [&Registry]() -> std::optional<TLinearMapMapColors> {
    const TfrmCarTracker* Map = MapWindowOf(Registry, "PrimaryTrackMap");
    if (!Map) return std::nullopt;
    const TMapWindowSettings& S = Map->Settings;
    TLinearMapMapColors C;
    C.Leader = S.LeaderColor;
    C.Slow = S.SlowColor;
    C.Top6 = S.Top6Color;
    C.NonTop6 = S.NonTop6Color;
    C.ProjP1 = S.ProjP1Color;
    C.Bump = S.BumpColor;
    return C;
  };
  H.Settings = [&Host] {
    const THostSettings Main = Host.Settings();
    TLinearMapSettings S;
    S.TeamCarColor = Main.TeamCarColor;
    S.HighlightColor = Main.HighlightColor;
    S.TeamCars = Main.TeamCars;
    // The pit lane colour the track maps share (their "Pit Color").
    S.PitColor = MapShared.PitColor;
    S.PitStopTime = Main.PitStopTime;
    S.FuelFlowRate = Main.FuelFlowRate;
    // The session's green and caution section times ("Highlight Slow Cars In
    // Section"), read while the scene is built under FeedBufferLock.
    S.GreenReferenceLap = &DefaultLap;
    S.CautionReferenceLap = &YellowLap;
    return S;
  };
  H.SetTeamCarColor = [&Host](TColor C) { Host.SetTeamCarColor(C); };
  H.SettingsFile = [&Host] { return Host.MainSettingsFile(); };
  // Owned by the application; it goes with the window management.
  QPointer<TfrmLinearMap> W(new TfrmLinearMap(std::move(H)));
  const auto Alive = FreedWithHost(Host, W);
  TLayoutWidget& L = OwnSettingsAdapter(W, &TfrmLinearMap::tmrRefreshDisplay);
  RegisterWhileAlive(Host, "TfrmLinearMap", W, &L, Alive);
  Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [W] {
    if (W && W->isVisible()) W->RefreshDisplay();
  });
  QTimer::singleShot(0, W, [W] {
    if (W) W->LoadSettings();
  });
}
