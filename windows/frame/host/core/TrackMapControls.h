#pragma once
// What the host changes inside a track map window (the openers of the
// best-time maps, the primary map's set-up, the main window's map panel):
// the track map family implements it for each of its map windows and hands
// it out through the registry's adapter (ILayoutWindow::MapControls), so
// the host reaches a map without its window class.

#include <cstdint>
#include <string>

// What the main window changes inside a track map window.
class ITrackMapControls {
 public:
  virtual ~ITrackMapControls() = default;
  virtual void SetCaption(const std::string& Caption) = 0;
  // Its creation work again, which reloads its settings.
  virtual void FormCreate() = 0;
  // Stops its own redraw timer.
  virtual void StopDisplayTimer() = 0;
  // An item of its popup menu, by caption ("Vs. Best Lap", "Hide All Cars").
  virtual void CheckItem(const std::string& Caption, bool Checked) = 0;
  virtual void HideItem(const std::string& Caption) = 0;
  // Hides its announcement, cars-in-pit ("IN PIT: ") and lapped-cars ("LAPPED:") texts.
  virtual void HideTexts() = 0;
  // Applies its menu checks and redraws.
  virtual void UpdateMenuItems() = 0;
  // Whether it draws into its own image (else into the main window's map image).
  virtual bool DrawsIntoOwnImage() const = 0;
  // Draws into its own image or the main window's, whose mouse events and
  // popup menu then are the map's.
  virtual void DrawIntoOwnImage(bool Own) = 0;
  // Refits and redraws the map.
  virtual void FormResize() = 0;
  // Rebuilds its draggable labels for its image's size.
  virtual void BuildMapLabels() = 0;
  // A resize of the main window is under way: the map skips its redraws
  // until 250 ms after the last call.
  virtual void MarkResizing() {}
  // The look of the map's own texts, which the main window's texts over the
  // map image take; false while the map has no label font.
  struct TLabelLook {
    std::string FontName;
    int32_t FontSize = 0;
    int32_t FontStyle = 0;     // 1 bold, 2 italic, 4 underline, 8 strike-out
    uint32_t Background = 0;   // the map's background (0x00BBGGRR)
    uint32_t PitColor = 0;     // the colour of the pit lane texts
  };
  virtual bool LabelLook(TLabelLook& Look) const {
    (void)Look;
    return false;
  }
};
