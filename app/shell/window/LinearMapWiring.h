#pragma once
// The linear gap map in the program: the one window made at start-up
// (hidden) and registered as "TfrmLinearMap", so "Linear Map β"
// (Ctrl+Alt+F9) toggles it, layout templates reach it and the right side
// panel takes it. Besides its own 200 ms timer the crossing refresh group
// redraws it while it is shown.

#include <functional>
#include <string>

class QWidget;
class TfrmMain;
class TMainController;
class TShellWindows;
class IUserPrompts;

// MainSettingsFile gives the file the window's settings are read from once
// the start-up has found the data folder.
void WireLinearMap(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                   std::function<std::string()> MainSettingsFile);
