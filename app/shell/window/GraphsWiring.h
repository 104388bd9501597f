#pragma once
// The graph windows in the program: the "Graphs" list's factory (so "Add
// Graph" and layout templates make them), their part in the settings save,
// the lap and crossing refresh groups, the results grid's graph check marks
// and the session clear.

#include <functional>
#include <string>

class QWidget;
class TfrmMain;
class TMainController;
class TResultsGridView;
class TShellWindows;
class TfrmGraphAnalysis;
class IUserPrompts;

// MainSettingsFile gives the file a new window reads at its creation.
void WireGraphWindows(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, TResultsGridView& Results,
                      IUserPrompts& Prompts, QWidget& Main, std::function<std::string()> MainSettingsFile);

// The graph window that commands of other windows reach ("Add To LapTime
// Chart", the setup dialog's "Max Laps"): the one activated last, else the
// window of slot 0; with OpenWhenNone a window is opened when none exists.
TfrmGraphAnalysis* CommandGraphWindow(TShellWindows& Windows, bool OpenWhenNone);
