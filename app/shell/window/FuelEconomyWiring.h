#pragma once
// The fuel economy page and the post-pit car window in the program. "Set
// Fuel Economy" opens the page in a small "Setup" dialog of its own until the
// setup dialog hosts it. The post-pit window is made at start-up (hidden) and
// registered as "TfrmPostPitCar", so "Post Pit Settings" and layout templates
// reach it; the status timer puts the team car's number into its box. Its
// marker colour and width are the track map's "PostPitCarColor" and
// "PostPitSize" of the main settings' "TrackMap" section.

#include <functional>
#include <string>

class QWidget;
class TfrmMain;
class TMainController;
class TShellWindows;
class IUserPrompts;

void WireFuelEconomy(TShellWindows& Windows, TfrmMain& Core, TMainController& Controller, IUserPrompts& Prompts,
                     QWidget& Main, std::function<std::string()> MainSettingsFile);
