#pragma once
// The track map windows in the program: the primary map ("PrimaryTrackMap",
// made by the start-up's EnableTrackMap), the best-time maps and the extra
// maps of "Add Map" (the registry's map list), each a TfrmCarTracker behind
// the registry's adapter, with the controls the main window's openers use.

#include <functional>
#include <string>

class QLabel;
class QWidget;
class TMainController;
class TShellWindows;
class IUserPrompts;

void WireMapWindows(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                    QLabel& MainImage, std::function<std::string()> MainSettingsFile);
