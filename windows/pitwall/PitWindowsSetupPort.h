#pragma once
// What the pit windows hand the setup dialog's "Pit Stops" page: the five
// drawing items (their checks, set without their handlers), the table's
// font, the font and minimum-time commands, and the fuel economy group as
// the page's own part ("tabPitStops") with its show handler.

#include <QPointer>

#include <functional>

class ISetupPort;
class TFuelEconomyGroup;
class TfrmPitWindows;

// Freed with the window; Group is the fuel economy group the page shows.
ISetupPort* PitWindowsSetupPort(TfrmPitWindows& Window, std::function<TFuelEconomyGroup*()> Group);
