#pragma once
// The pit windows window in the program: made at start-up and registered
// as "TfrmPitWindows" (so "Pit Windows" and layout templates reach it); the
// main display refresh runs its pass while its own timer is off; its double
// click opens the fuel economy page.

#include <functional>
#include <string>

class QWidget;
class TfrmMainWindow;
class TMainController;
class TShellWindows;
class IUserPrompts;

void WirePitWindows(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                    std::function<void()>& RefreshPitStops, std::function<std::string()> MainSettingsFile);
