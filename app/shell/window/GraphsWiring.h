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
class IUserPrompts;

// MainSettingsFile gives the file a new window reads at its creation.
void WireGraphWindows(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, TResultsGridView& Results,
                      IUserPrompts& Prompts, QWidget& Main, std::function<std::string()> MainSettingsFile);
