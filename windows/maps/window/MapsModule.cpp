// The track map family in the program: the classes its windows register
// under, the items that show them, and its creation: the track map core's
// hooks, the linear map, the
// map windows with the legend, the maps' part in the feed's hooks and the
// track editor page, all through the host interface; what the main window
// asks of the maps goes to the host last.
#include "windows/maps/window/MapsModule.h"

#include "generated/MenuNames.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/maps/window/MapWindowsWiring.h"

TWindowModule MapsModule() {
  TWindowModule M;
  M.Name = "maps";
  M.Classes = {"PrimaryTrackMap", "BestLap", "BestSplits", "BestRollingLap", "TfrmLegend", "TfrmLinearMap"};
  M.ToggleItems = {mnu::AddMap,    mnu::BestLapMap, mnu::FastestSplitsMap, mnu::BestRollingLapMap,
                   mnu::MapLegend, mnu::LinearMap,  mnu::TrackEditor};
  M.Refresh = {TModuleRefresh::Crossings, TModuleRefresh::DisplayTick};
  M.Create = [](IWindowHost& Host) {
    TMapHostHooks Hooks;
    WireTrackMapCore(Host);
    WireLinearMap(Host);
    WireMapWindows(Host, Hooks);
    WireMapHooks(Host);
    WireTrackEditor(Host, Hooks);
    Host.SetTrackMapHooks(std::move(Hooks));
  };
  return M;
}
