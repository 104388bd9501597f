// Default session-change steps of the main window core: the session close
// (close line, snapshot, lap CSV, final log name, intersession log, upload),
// the clear for a new session (back to the start-up database) and the track
// switch that opens the session's own database file. Each step is guarded on
// its own: a failure writes "*** Error in " + the step name to the diagnostic
// log and the next step still runs, so the session close never throws.
#pragma once

#include "engine/input/LogUpload.h"
#include "engine/input/MainCore.h"
#include "common/DateTime.h"
#include "model/RecordBasics.h"
#include "model/SessionRecords.h"
#include "model/TrackRecords.h"

#include <functional>
#include <string>

struct TSessionChange {
  // The start-up database (the executable's name with ".abs").
  std::string StartupDatabase = "korvane.abs";
  // The session database file name chosen last (the save dialog's file name).
  std::string SaveDialogFileName;
  // Local date-time; tests fix it.
  std::function<TDateTime()> Clock = [] { return Now(); };
  // Replay state: a file is playing or the replay remote is shown.
  std::function<bool()> Replaying;
  // Optional work of the session close: snapshot and default lap, lap CSV.
  std::function<void()> SaveSessionStream;
  std::function<void()> SaveDefaultLap;
  std::function<void()> SaveCSV;
  bool AutoSaveCSV = false;
  // The clear reloads the primary map's track file (the menu's and the feed
  // dispatch's clears do; a clear from code without a sender does not).
  bool ReloadTrackFileOnClear = true;
  // Sends the finished log of a closed session; none: no upload.
  ILogUpload* LogUpload = nullptr;
  // Stores the section information when the track's sections are not saved.
  std::function<void()> SaveSessionInfo;
};

// The session database file name (without folder) of a session.
std::string SessionDatabaseFileName(const TSessionInfo& Session, const TTrackData& Track, TDateTime Today);
// The name a replayed session uses when its own file already exists.
std::string ReplayDatabaseFileName(const TSessionInfo& Session, const TTrackData& Track);

// Runs one step; a throw is logged as "*** Error in " + Step. True when it ran.
bool SessionStep(const char* Step, const std::function<void()>& Work);

// Closes the running session. With an input thread its replay log gets the
// close line and is closed; with a connected feed the log then takes its
// final name, the intersession log is opened and the finished log uploaded.
// Never waits for the input thread (it may be waiting for this close) and
// never throws: a failing step is logged and the close goes on.
void CloseSessionDefault(TfrmMain& Main, TSessionChange& State, bool AddRunTime);
void ClearDataDefault(TfrmMain& Main, TSessionChange& State);
void UpdateTrackDefinitionDefault(TfrmMain& Main, TSessionChange& State, bool NewSession);

// Fills the CloseSession, ClearData and UpdateTrackDefinition hooks left
// empty. State must outlive Main.
void InstallSessionChange(TfrmMain& Main, TSessionChange& State);
