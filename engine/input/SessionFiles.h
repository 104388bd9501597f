// The main window's session-file commands: Save Session (from the menu with
// the save dialog, or at a session's close and at shut-down under the
// automatic name), Load Session and Load Telemetry. The file work is the
// store's; these show the dialogs and the announcements and refresh what a
// loaded session changes.
#pragma once

#include "engine/input/MenuItemStates.h"

#include <functional>
#include <string>
#include <vector>

class TfrmMain;
class TSessionLoadUi;

// File's "mnuLoadStream", File, Save's "mnuSaveStream" and Telemetry's
// "mnuLoadTelemetry" and "mnuSaveTelemetry".
const std::vector<TMenuRow>& SessionFileMenuRows();

inline constexpr const char* kSessionFileFilter = "Session File (*.bin);;All Files (*.*)";

class TSessionFiles {
 public:
  explicit TSessionFiles(TfrmMain& Main) : FMain(Main) {}

  // After a load: the stored team-car list applied again.
  std::function<void()> setTeamCar;
  // After a load: the class menus of the analysis windows rebuilt (the
  // main window's own go through the pump's FillClassesSubMenus hook).
  std::function<void()> RebuildClassMenus;
  // The announcement list scrolls to its top.
  std::function<void()> ScrollAnnouncements;
  // The question a loaded snapshot asks (may stay null).
  TSessionLoadUi* LoadUi = nullptr;

  // FromMenu asks for the file; else the automatic name is used. True when
  // the session was saved.
  bool SaveSessionStream(bool FromMenu);
  void LoadSessionStream();
  void mnuLoadTelemetryClick();
  void mnuSaveTelemetryClick() {}

 private:
  void Announce(const std::vector<std::string>& Lines);
  TfrmMain& FMain;
  std::string FLastTelemetry;
};
