#pragma once
// The Help menu's commands of the shell: "Clean Registry", "Test" (the
// linked clock windows back beside the track map) and "Fix Map" (the map
// labels rebuilt), over small views of the windows they touch.

#include <vector>

class IUserPrompts;
struct TDataFolderSetup;

// Asks "Delete Old Versions?" (Yes / No); either way every other version's
// registration goes, the files only with Yes (only regular files named as
// this program or one of its backups, never the running one), and the
// running copy is registered again with a fresh "LastUsed".
void CleanRegistry(const TDataFolderSetup& Setup, IUserPrompts& Prompts);

// A map window as the commands see it.
class IMapView {
 public:
  virtual ~IMapView() = default;
  // The map draws into its own map image (not into a shared one).
  virtual bool DrawsIntoOwnImage() const = 0;
  virtual int ImageWidth() const = 0;
  virtual int ImageHeight() const = 0;
  virtual void BuildMapLabels(int Width, int Height) = 0;
};

// A linked clock window.
class ICustomWindowView {
 public:
  virtual ~ICustomWindowView() = default;
  virtual bool IsVisible() const = 0;
  virtual void MoveWithTrackMap() = 0;
};

// "Test": only with the display timer running and a primary map that draws
// into another image than its own, every visible custom window moves back.
void MoveCustomWindowsWithMap(bool DisplayTimerEnabled, const IMapView* PrimaryMap,
                              const std::vector<ICustomWindowView*>& Windows);

// "Fix Map": without a primary map nothing; else its labels, then every
// extra map's, for the image each draws into.
void FixMap(IMapView* PrimaryMap, const std::vector<IMapView*>& ExtraMaps);
