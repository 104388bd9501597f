#pragma once
// What an analysis window takes from the program: the hooks the host hands
// every window of the frame (dock sites, the dock host's drop, "Docking
// Locked", the settings files, the session's names and classes) and the
// program-wide options the shell copies into each window after each option
// change. A family gets both from its host (IWindowHost::AnalysisHooks).

#include <QRect>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "windows/frame/core/FrameCore.h"
#include "windows/frame/host/core/ServicePool.h"
#include "windows/frame/grids/core/ResultsColouring.h"

class IUserPrompts;
class QWidget;
class TDockSite;

// The program-wide options the shell copies into each window after each
// option change.
struct TAnalysisOptions {
  TGridPaintSettings Paint;
  int32_t ReportsDigits = 4;
  bool DeltaPercentage = false;
  bool UseAlternateSectionNames = false;
  bool ShowMinutes = false;
};

// What the frame needs of the program; an empty hook is skipped.
struct TAnalysisHooks {
  IUserPrompts* Prompts = nullptr;
  // The page control a target names (null when it does not exist: the
  // dock host before the first drop).
  std::function<TDockSite*(TDockTarget Target)> Site;
  std::function<bool()> DockingLocked;
  // The dock host's DockClient: the host (made when missing; an empty one
  // at the target's place) takes the target, then the dropped window.
  std::function<bool(QWidget& Target, QWidget& Dropped)> DockClient;
  std::function<void()> FocusMain;
  std::function<QRect()> Desktop;  // default: the virtual desktop
  std::function<std::vector<std::string>()> Arguments;  // default: CommandLine()
  std::function<std::string()> SettingsBase;
  std::function<std::string()> ExecutableIni;
  std::function<std::string()> DataFolder;  // ends with "/"
  std::function<std::string()> LogFolder;   // the replay logs' folder, ends with "/"
  // The names the print title takes (LiveSession's event and track).
  std::function<std::pair<std::string, std::string>()> EventAndTrack;
  // The same names of the view (ViewSession), for the windows whose print
  // title reads the view; empty: EventAndTrack.
  std::function<std::pair<std::string, std::string>()> ViewEventAndTrack;
  // The live track's section names and aliases (TrackData), for the copies
  // with "Use Alternate Section Names"; empty: the titles stay as shown.
  std::function<TTrackSectionNames()> TrackSections;
  // The class list's names and the team car's class.
  std::function<std::vector<std::string>()> Classes;
  std::function<std::string()> TeamClassName;
  std::function<double()> Now;
  // The services the families offer each other (the time cards, the setup
  // dialog's pages ...; windows/frame/host/services/); null: none.
  TServicePool* Services = nullptr;
};
