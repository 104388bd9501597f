#pragma once
// The main window's openers of track map and list windows, over the window
// registry: the three best-time maps, the primary track map's set-up, and
// "Add Graph" / "Add Map". The windows themselves come from their own
// subsystems; what the openers change inside a track map window goes
// through ITrackMapControls, so tests register fakes that record the calls.
//
//   TOpenerActions A;
//   A.NewTrackMap = [] { return MakeTrackMap(); };
//   ShowBestTimeMap(Registry, "BestLap", /*FromMenu=*/true, A);
//
// Best-time maps: classes (and component names and sections) "BestLap",
// "BestSplits", "BestRollingLap"; created once, kept for the whole run.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/layout/WindowRegistry.h"
#include "windows/frame/host/core/TrackMapControls.h"

class IniFile;

// The controls of a registered window when it is a track map, else null.
ITrackMapControls* MapControlsOf(ILayoutWindow* Window);

struct TBestMapKind {
  const char* Class;          // "BestLap"
  const char* CaptionPrefix;  // "Best Lap Map - Car #"
  const char* DisplayType;    // the display type that stays checked
  bool StopTimer;             // its own redraw timer is stopped
  bool ToggleFromMenu;        // a menu click toggles a floating map (else shows it)
  bool VisibleFromFile;       // a template's call sets a floating map's visibility from the main settings file
  std::vector<const char*> Hidden;  // menu items hidden besides the common ones
};
const std::vector<TBestMapKind>& BestMapKinds();
const TBestMapKind* FindBestMap(const std::string& Class);

struct TOpenerActions {
  // A new track map window (owned by the application), null when none can be made.
  std::function<ILayoutWindow*()> NewTrackMap;
  // The team car's number, first and last name ("7 Ann Lee").
  std::function<std::string()> TeamCarText;
  // "Visible" of a section of the main settings file (default false).
  std::function<bool(const std::string& Section)> MainFileVisible;
  // A docked window brought forward: visible, its tab activated, "Main"
  // shown when its page control lies there, the window holding it shown.
  std::function<void(ILayoutWindow& Window)> BringUp;
};

// "Best Lap Map", "Best Splits Map", "Best Rolling Lap Map" (FromMenu) and
// the template reader's call. Returns the map, null when none could be made.
ILayoutWindow* ShowBestTimeMap(TWindowRegistry& R, const std::string& Class, bool FromMenu, const TOpenerActions& A);

// The primary track map's set-up at start-up: made when missing, drawing
// into the main window unless it is visible and already draws into its own image.
ILayoutWindow* EnableTrackMap(TWindowRegistry& R, const TOpenerActions& A);

// One more window of a list ("Add Graph", "Add Map"): the first hidden
// window is reused, else a new one goes at the end; its tag is its slot.
// Returns the slot, -1 when no window could be made.
int32_t AddListWindow(TWindowRegistry& R, TWindowList List);
