#pragma once
// The track maps as the shell and the other families reach them: what the
// main window asks of the maps (the primary map's window, its timer, its
// options, the track editor page, drops onto a floating map), and the
// map's picture and printed page for the windows that show or print it
// (the spreadsheet link, the quick print). Provided by the track map family.
//
//   if (ITrackMaps* Maps = Host.Services().Find<ITrackMaps>()) Maps->StopTimer();

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ILayoutWindow;
class IMapView;
class ISetupPort;
class QImage;
class QWidget;
class TPrintJob;

class ITrackMaps {
 public:
  virtual ~ITrackMaps() = default;
  // The primary map's window, made by the start-up's map set-up and by the
  // openers that need it (null when it cannot be made).
  virtual ILayoutWindow* NewTrackMap() = 0;
  // Whether the primary map draws into the main window's map image.
  virtual bool PrimaryMapInMain() = 0;
  // The replay's speed, and the primary map's timer stopped or started
  // again around a dialog's work on the model.
  virtual void SetReplaySpeed(double Speed) = 0;
  virtual void StopTimer() = 0;
  virtual void StartTimer() = 0;
  // The fastest splits' reference (vs. P1) and "Hide Inactive".
  virtual void SetVsP1(bool VsP1) = 0;
  virtual void SetHideInactive(bool Checked) = 0;
  // The setup dialog's "Track Editor" page (the page "tabTrackEditor", its
  // show handler, its "Max Track Time" edit).
  virtual ISetupPort* TrackEditorPort() = 0;
  // A window dropped onto a floating window: the family's answer when the
  // target is one of its maps, nothing otherwise (the host's rules apply).
  virtual std::optional<bool> DockOnto(QWidget& Target, QWidget& Dropped) = 0;
  // The image the primary map draws on (its own, or the main window's map
  // image while the map is docked there): the screen position of its client
  // origin, and whether its parent and every ancestor above are visible
  // (the linked clocks show and hide with it). None without a primary map.
  struct TMapImagePlace {
    int32_t X = 0;
    int32_t Y = 0;
    bool Shown = false;
  };
  virtual std::optional<TMapImagePlace> PrimaryMapImage() = 0;
  // The primary map and the extra maps (the "Add Map" windows) as the Help
  // menu's commands see them; null and empty without. A view lives until
  // the next call asks again.
  virtual IMapView* PrimaryMapView() = 0;
  virtual std::vector<IMapView*> ExtraMapViews() = 0;
};

class ITrackMapPicture {
 public:
  virtual ~ITrackMapPicture() = default;
  // The primary map as it was drawn last (a null image while there is no
  // primary map or it has not drawn yet).
  virtual QImage Picture() = 0;
  // The primary map's printed page (its title and session lines above the
  // map) into (X, Y, Width, Height) of the job's current page, printer
  // pixels; the y below it, Y when there is no primary map.
  virtual int32_t DrawPrintPage(TPrintJob& Job, int32_t X, int32_t Y, int32_t Width, int32_t Height) = 0;
  // The same of the map window registered under Class ("BestLap",
  // "BestSplits"); Y when there is no such window.
  virtual int32_t DrawPrintPageOf(const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t Width,
                                  int32_t Height) = 0;
  // That map's page as a document of its own on a job not open yet (no
  // print dialog); false when nothing was printed.
  virtual bool PrintMapPageOf(const std::string& Class, TPrintJob& Job) = 0;
};
