#pragma once
// An analysis window a family made, brought into the program through its
// host: registered under its class while it lives (so the layout templates,
// "Undock All", "Close All Popups" and the "PopUps" toggles reach it, its
// settings read and written by the frame's LoadSettings and SaveSettings),
// in the shell's list of analysis windows (class sub-menus, options), its
// section written by the program's settings save when a slot is given, and
// freed with the window management.
//
//   auto* W = new TfrmDriveTimesReport(Host.AnalysisHooks());
//   RegisterAnalysisWindow(Host, "TfrmDriveTimesReport", *W);

#include <optional>
#include <string>

#include "windows/frame/host/core/SaveParticipants.h"

class IWindowHost;
class TAnalysisWindow;
class TLayoutWidget;

// The window's layout adapter: the frame's settings (the given ini, the
// section the window's own), its float back by Undock.
TLayoutWidget& AnalysisLayoutOf(TAnalysisWindow& Window);

// Registers the window (see above); Slot: the settings save writes its
// section there (visible or not). Returns its layout adapter.
TLayoutWidget& RegisterAnalysisWindow(IWindowHost& Host, const std::string& Class, TAnalysisWindow& Window,
                                      std::optional<TSaveSlot> Slot = std::nullopt);
