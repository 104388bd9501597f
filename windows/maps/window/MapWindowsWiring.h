#pragma once
// The track map family's wiring, which its module runs at start-up through
// the host interface, in this order: the track map core's hooks, the linear
// map, the map windows with the legend, the maps' part in the feed's hooks,
// the track editor page.

#include <functional>
#include <optional>

class ILayoutWindow;
class ISetupPort;
class IWindowHost;
class QWidget;

// What the main window asks of the maps, as the wiring fills it; the module
// offers it as the track maps' service (windows/frame/host/services/
// TrackMaps.h). An empty hook does nothing.
struct TMapHostHooks {
  std::function<ILayoutWindow*()> NewTrackMap;
  std::function<bool()> PrimaryMapInMain;
  std::function<void(double Speed)> SetReplaySpeed;
  std::function<void()> StopTimer;
  std::function<void()> StartTimer;
  std::function<void(bool VsP1)> SetVsP1;
  std::function<void(bool Checked)> SetHideInactive;
  std::function<ISetupPort*()> TrackEditorPort;
  std::function<std::optional<bool>(QWidget& Target, QWidget& Dropped)> DockOnto;
};

// The track map core's part in the program: the feed dispatch's control
// line and track definition hooks, the track routines' questions, messages
// and record injection, and the map loading's prompts, maps folder,
// registry value and settings file.
void WireTrackMapCore(IWindowHost& Host);

// The linear gap map: the one window made at start-up (hidden) and
// registered as "TfrmLinearMap", so "Linear Map β" (Ctrl+Alt+F9) toggles it,
// layout templates reach it and the right side panel takes it. Besides its
// own 200 ms timer the crossing refresh group redraws it while it is shown.
void WireLinearMap(IWindowHost& Host);

// The track map windows: the primary map ("PrimaryTrackMap", made by the
// start-up's EnableTrackMap through Hooks.NewTrackMap), the best-time maps
// and the extra maps of "Add Map" (the registry's map list), each a
// TfrmCarTracker behind the registry's adapter, with the controls the
// host's openers use; the legend window "TfrmLegend"; the drop rule of a
// floating map and the settings save of every map window. Hooks takes what
// the main window asks of the maps.
void WireMapWindows(IWindowHost& Host, TMapHostHooks& Hooks);

// The feed's map hooks: the map file in use, the primary map's redraw and
// banner, the maps around the new-session question, and the primary map's
// part in a session clear (chained around the hooks set before, so it runs
// before every other window's part and after it on the way back).
void WireMapHooks(IWindowHost& Host);

// The track editor: the "Track Editor" page, made at start-up and handed to
// the setup dialog through the track maps' service (Hooks.TrackEditorPort),
// and the feed's track changes refresh the page while it is shown.
void WireTrackEditor(IWindowHost& Host, TMapHostHooks& Hooks);
