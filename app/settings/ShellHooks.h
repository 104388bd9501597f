#pragma once
// The steps of the options, the car commands and the settings save that
// reach the main window's displays, panels, docking and other windows: one
// callback each, filled by the window and the subsystems that own them. An
// empty callback is skipped, so a headless run (tests, benchmarks) does only
// the model and file work; tests record the calls.
//
// Sender names are the object names of the menu items ("" = no sender).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IniFile;
struct TMainSettings;

struct TShellHooks {
  // ---- Display refresh -------------------------------------------------
  std::function<void(const std::string& Sender)> SetLapsToGoCaption;
  std::function<void(const std::string& Sender)> SetupLiveSectionsColumns;
  std::function<void(const std::string& Sender)> SizeLiveSectionsColumns;
  std::function<void()> UpdateDisplays;
  std::function<void()> RefreshBestLapWindows;
  std::function<void()> RefreshSplitWindows;
  std::function<void()> RefreshLapWindows;
  // The team car changed (the windows' options carry the new list first).
  std::function<void()> RefreshTeamCarWindows;
  // ---- Panels and docking ----------------------------------------------
  // pgMaster, pgMain, pnlRightSide and the dock host's pages accept docking.
  std::function<void(bool Allowed)> SetDockingAllowed;
  // The announcement list and its splitter.
  std::function<void(bool Visible)> ShowAnnouncements;
  // The track map panel and its splitter on the right (true) or the left.
  std::function<void(bool Right)> FlipWithTrackMap;
  std::function<void(int32_t Width)> SetResultsGridLineWidth;
  // The session laps the session status display saw last go back to 0.
  std::function<void()> ResetSeenSessionLaps;
  // The primary track map's own "Hide Inactive" item (when the map exists).
  std::function<void(bool Checked)> SetMapHideInactive;
  // The session status grid's second title cell ("Session" / "Elapsed").
  std::function<void(const std::string& Title)> SetStatusTimeTitle;
  // The setup dialog reloads its controls (when it exists and is visible).
  std::function<void()> RefreshSetup;
  // The results column drop-down is refilled, sorted or in list order.
  std::function<void(bool Sorted)> RefillFieldList;
  // The splits panel is laid out again.
  std::function<void()> LayoutSplitsPanel;
  // ---- Commands --------------------------------------------------------
  // The setup window is shown in front on its "Pit Stops" page.
  std::function<void()> ShowSetupPitStops;
  // The feed pump timer starts.
  std::function<void()> StartFeedPump;
  // ---- The settings save -----------------------------------------------
  // The main window's caption (the save reports its progress there).
  std::function<void(const std::string& Caption)> SetCaption;
  // The record-feed decoder writes its own section to the file on disk.
  std::function<void()> SaveInputSettings;
  // The window-owned values (panel sizes, fonts, columns, sockets, window
  // state) are copied into the settings before they are written.
  std::function<void(TMainSettings& Settings)> CaptureWindowValues;
  // The main window's own state (placement, docking, fonts, colour, child
  // controls) goes into section "frmMain" of the content.
  std::function<void(IniFile& Content)> SaveFormState;
  // The printer's orientation (0 portrait, 1 landscape); may throw.
  std::function<int32_t()> PrinterOrientation;
  // The main window is set to the normal state while its sizes are taken,
  // and gets its state back at the end of the save.
  std::function<void()> NormalWindowState;
  std::function<void()> RestoreWindowState;
};
