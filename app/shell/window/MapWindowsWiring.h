#pragma once
// The track map windows in the program: the primary map ("PrimaryTrackMap",
// made by the start-up's EnableTrackMap), the best-time maps and the extra
// maps of "Add Map" (the registry's map list), each a TfrmCarTracker behind
// the registry's adapter, with the controls the main window's openers use.

#include <functional>
#include <string>

class ILayoutWindow;
class QLabel;
class TfrmCarTracker;
class QWidget;
class TMainController;
class TShellWindows;
class IUserPrompts;
struct TMainHooks;

// MainLayout: the main window lays out its map panel and panels again (the
// primary map moved between its panel and its own window). The legend
// window "TfrmLegend" is made here too.
void WireMapWindows(TShellWindows& Windows, TMainController& Controller, IUserPrompts& Prompts, QWidget& Main,
                    QLabel& MainImage, std::function<std::string()> MainSettingsFile,
                    std::function<void()> MainLayout = {});

// The legend window, null when none.
QWidget* MapLegendOf(TShellWindows& Windows);

// The main window's map hooks: the map file in use, the primary map's
// redraw and banner, the maps around the new-session question, and the
// primary map's part in a session clear (chained after the hooks set before).
void WireMapHooks(TShellWindows& Windows, TMainHooks& Hooks);

// The map window a registry entry holds ("PrimaryTrackMap", "BestSplits"), null when none.
TfrmCarTracker* MapWindowOf(TShellWindows& Windows, const std::string& Class);
