#pragma once
// The clock windows that follow the track map: after a map moved, was
// resized or was drawn into the main window, each clock of the registry's
// clock list is handed over in list order, and a clock linked to the map
// moves with it. Provided by the clocks' family; nothing moves while none
// provides it.

class ILayoutWindow;

class IClocksFollowMap {
 public:
  virtual ~IClocksFollowMap() = default;
  // The clock moves with the track map when it is linked to it; a clock
  // not linked to it is left alone.
  virtual void MoveWithTrackMap(ILayoutWindow& Clock) = 0;
};
