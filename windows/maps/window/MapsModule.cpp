// The track map family as the host knows it: the classes its windows
// register under and the items that show them. Its windows are still made
// by the main window's map wiring, so the module has no creation of its own.
#include "windows/maps/window/MapsModule.h"

TWindowModule MapsModule() {
  TWindowModule M;
  M.Name = "maps";
  M.Classes = {"PrimaryTrackMap", "BestLap", "BestSplits", "BestRollingLap", "TfrmLegend", "TfrmLinearMap"};
  M.ToggleItems = {"mnuAddMap",       "mnuBestLapMap", "mnuFastestSplitsMap", "mnuBestRollingLapMap",
                   "mnuMapLegend",    "mnuLinearMap",  "mnuTrackEditor"};
  M.Refresh = {TModuleRefresh::Crossings, TModuleRefresh::DisplayTick};
  return M;
}
