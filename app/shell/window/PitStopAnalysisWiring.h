#pragma once
// The pit stop analysis in the program: made by its first toggle ("Pit Stop
// Analysis") through TShellWindows::NewPitStopAnalysis and registered as
// "TfrmPitStopAnalysis", so layout templates and the settings save reach
// it. Its table is rebuilt when it is shown; no refresh group calls it.

#include <functional>
#include <string>

class QWidget;
class TMainController;
class TShellWindows;
class IUserPrompts;

void WirePitStopAnalysis(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                         std::function<std::string()> MainSettingsFile);
