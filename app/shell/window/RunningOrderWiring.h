#pragma once
// The running order in the program: the one window made at start-up
// (hidden) and registered as "TfrmRunningOrder", so "Running Order" (F9)
// toggles it and layout templates reach it; its part in the settings save;
// the feed dispatch's pit-in and blend-line calls; the crossing refresh
// group; "Dock to Results" (the main window's top panel) and "Dock to Main".

#include <functional>
#include <string>

class QWidget;
class TfrmMain;
class TMainController;
class TShellWindows;
class IUserPrompts;

// TopPanel: the main window's top panel ("pnlTop"), a dock site of one
// window. MainSettingsFile gives the file the window's settings are read
// from once the start-up has found the data folder.
void WireRunningOrder(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                      QWidget& Main, QWidget& TopPanel, std::function<std::string()> MainSettingsFile);
