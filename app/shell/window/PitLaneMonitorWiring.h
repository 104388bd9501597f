#pragma once
// The pit lane monitor in the program: the one window made at start-up
// (hidden) and registered as "TfrmPitLaneMonitor", so "Pit Lane Monitor"
// (Alt+F9) toggles it and layout templates reach it. It refreshes itself
// from its own timer; no refresh group of the main window calls it.

#include <functional>
#include <string>

class QWidget;
class TMainController;
class TShellWindows;
class IUserPrompts;

// MainSettingsFile gives the file the window's settings are read from once
// the start-up has found the data folder.
void WirePitLaneMonitor(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                        std::function<std::string()> MainSettingsFile);
