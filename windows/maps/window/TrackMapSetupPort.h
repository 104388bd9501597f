#pragma once
// What a track map window hands the setup dialog's "Track map" and "GPS Map"
// pages: its values by their settings keys, its menu items' checks, its
// colours and fonts, the GPS calibration, and its commands by name.

class ISetupPort;
class TfrmCarTracker;

// The port of Window, freed with the window.
ISetupPort* TrackMapSetupPort(TfrmCarTracker& Window);
