/*
 * Handles a change of session: the old one is closed, the live data cleared, and the database of
 * the new one opened. InstallSessionChange puts the three default handlers into the main window's
 * hooks, and they do most of their work in SessionStep calls, so a step that throws is logged and
 * the next one still runs. They share the globals LiveSession, TrackData and SessionDatabase.
 * ClearDataDefault asks for the startup database, and that state is what lets
 * UpdateTrackDefinitionDefault open the session's own file afterwards.
 */
#include "app/input/SessionChange.h"

#include "app/input/LiveSession.h"
#include "common/FileNames.h"
#include "model/Classes.h"
#include "model/Services.h"
#include "model/VAKDB.h"
#include "store/SessionDatabase.h"

#include <filesystem>
#include <mutex>

namespace {

std::string NameOnly(const std::string &Path) {
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Only the parts after the last "/" are compared, so a startup name without a folder still matches
// the open file's full path. No database, or one with an empty file name, counts as startup too.
bool OpenIsStartup(const TSessionChange &State) {
  return SessionDatabase == nullptr || SessionDatabase->FileName().empty() ||
         NameOnly(SessionDatabase->FileName()) == NameOnly(State.StartupDatabase);
}

// A name that already holds a "/" is used as it stands. DatabasesFolder is joined without a
// separator, so it has to bring its own.
std::string InFolder(const std::string &Name) {
  return Name.find('/') == std::string::npos ? DatabasesFolder + Name : Name;
}

}  // namespace

// Builds Venue_Event_Run_yyyy-mm-dd.abs; an empty venue drops out together with its underscore.
// CleanFileName runs last, over the whole name.
std::string SessionDatabaseFileName(const TSessionInfo &Session, const TTrackData &Track, TDateTime Today) {
  std::string Name = Session.EventName + "_" + Session.RunName + "_" + FormatDateTime("yyyy-mm-dd", Today) + ".abs";
  if (!Track.Venue.empty()) Name = Track.Venue + "_" + Name;
  return CleanFileName(Name);
}

// Carries no date, so repeated replays of one venue, event and session code get the same name.
std::string ReplayDatabaseFileName(const TSessionInfo &Session, const TTrackData &Track) {
  return CleanFileName(Track.Venue + " " + Session.EventName + "_" + Session.SessionCode + "_replay.abs");
}

// An empty Work also ends here as a failed step, since calling it throws inside the try.
bool SessionStep(const char *Step, const std::function<void()> &Work) {
  try {
    Work();
    return true;
  } catch (...) {
    // Logging can throw as well; the inner try keeps that from escaping to the caller, who gets
    // false either way.
    try {
      std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
      DebugLog(std::string("*** Error in ") + Step);
    } catch (...) {
    }
    return false;
  }
}

void CloseSessionDefault(TfrmMain &Main, TSessionChange &State, bool AddRunTime) {
  (void)Main;
  // Comes before the saves, so that a save reading LiveSession.RunName finds the time already
  // appended.
  if (AddRunTime)
    SessionStep("AddRunTime", [&] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.RunName += "(" + FormatDateTime("yyyy-mm-dd_hnnss", LiveSession.CurrentDateTime) + ")";
    });
  if (State.SaveSessionStream) SessionStep("SaveSessionStream", State.SaveSessionStream);
  if (State.SaveDefaultLap) SessionStep("SaveDefaultLapFile", State.SaveDefaultLap);
  if (State.AutoSaveCSV && State.SaveCSV) SessionStep("SaveCSV", State.SaveCSV);
}

void ClearDataDefault(TfrmMain &Main, TSessionChange &State) {
  // The busy state is ended at the bottom only if it was not set on entry, so a call made during
  // input processing does not end its caller's processing.
  const bool WasBusy = Main.ProcessingInput();
  if (!WasBusy) Main.TryBeginProcessing();
  {
    // Held across all the steps, so another thread taking this lock sees the data before or after
    // the clearing, not in between.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionStep("ClearOrders", [] {
      PitOrder.clear();
      TrackOrder.clear();
    });
    SessionStep("FreeCompetitorObjects", [] { FreeCompetitorObjects(); });
    SessionStep("ResetSessionInfo", [] {
      ResetSessionInfo();
      LiveSession.FlagStart = 0;
    });
    SessionStep("OpenSessionDatabase", [&] { OpenSessionDatabase(State.StartupDatabase, true); });
    SessionStep("ClearTrack", [] {
      TrackData.SectionList.clear();
      TrackData.SpeedTraps.clear();
      TrackData.TimeLines.clear();
      TrackData.PitSections.clear();
      TrackData.StandardSections.clear();
      TrackData.CustomSectionList.clear();
      TrackData.TrackDefinition.clear();
      TrackData.Sections = 0;
      TrackData.LSections = 0;
      TrackData.SPSections = 0;
    });
    SessionStep("TeamCar", [] {
      TeamCarInfo.Laps = 0;
      TeamCarIndex = -1;
    });
  }
  // Runs after FeedBufferLock is released but before the busy state ends.
  Main.ClearAnnouncements();
  if (!WasBusy) Main.EndProcessing();
}

void UpdateTrackDefinitionDefault(TfrmMain &Main, TSessionChange &State, bool NewSession) {
  // Leaves everything below undone as well: no database is opened and MapFixPending is not set.
  if (TrackData.CustomDefined) return;
  // Makes up a missing code: series "Cup" and run "Practice" give "Cup_Practice". The literal
  // series name "Series" gives none.
  if (LiveSession.SessionCode.empty() && LiveSession.Series != "Series")
    LiveSession.SessionCode = LiveSession.Series + "_" + LiveSession.RunName;
  const std::string &Code = LiveSession.SessionCode;
  if (!Code.empty() && Code != "new" && TrackData.LSections + TrackData.SPSections > 0) {
    SessionStep("TrackLines", [&] {
      // A line the feed named and the track has is kept; only a missing one
      // falls back to the default line.
      const bool ControlMissing = FindTimeLine(TrackData.ControlLine, false) < 0;
      const bool PitMissing = FindTimeLine(TrackData.PitControlLine, false) < 0;
      const bool StartMissing = FindTimeLine(TrackData.StartLine, false) < 0;
      if (ControlMissing) {
        if (!TrackData.ControlLine.empty())
          Main.SetCaption("Warning: SF Track line (" + TrackData.ControlLine +
                          ") not found, changing to default SF. Please check SF settings.");
        TrackData.ControlLine = "T1";
      }
      if (PitMissing) TrackData.PitControlLine = "P1";
      if (StartMissing) TrackData.StartLine = "T1";
      if (TrackData.InLap.empty()) TrackData.InLap = "IL";
      if (TrackData.OutLap.empty()) TrackData.OutLap = "OL";
      if ((ControlMissing || PitMissing) && Main.Hooks.RefreshTrackEditor) Main.Hooks.RefreshTrackEditor();
    });
  }
  SessionStep("OpenSessionDatabase", [&] {
    std::string Name = SessionDatabaseFileName(LiveSession, TrackData, State.Clock());
    const bool Replay = State.Replaying && State.Replaying();
    bool Empty = NewSession;
    // When the session's regular file already exists, a replay goes to its own file, opened as
    // empty, rather than into the existing one.
    if (Replay && std::filesystem::exists(InFolder(Name))) {
      Name = ReplayDatabaseFileName(LiveSession, TrackData);
      Empty = true;
    }
    // Set even when the open below is skipped because a session database is already open.
    State.SaveDialogFileName = Name;
    if (OpenIsStartup(State)) OpenSessionDatabase(Name, Empty);
  });
  if (!TrackData.SectionsSaved && State.SaveSessionInfo) SessionStep("SaveSessionInfo", State.SaveSessionInfo);
  Main.MapFixPending = true;
}

// Hooks that are already set are kept. The lambdas hold plain pointers, so Main and State must
// outlive the hooks.
void InstallSessionChange(TfrmMain &Main, TSessionChange &State) {
  TfrmMain *M = &Main;
  TSessionChange *S = &State;
  if (!Main.Hooks.CloseSession) Main.Hooks.CloseSession = [M, S](bool AddRunTime) { CloseSessionDefault(*M, *S, AddRunTime); };
  if (!Main.Hooks.ClearData) Main.Hooks.ClearData = [M, S] { ClearDataDefault(*M, *S); };
  if (!Main.Hooks.UpdateTrackDefinition)
    Main.Hooks.UpdateTrackDefinition = [M, S](bool NewSession) { UpdateTrackDefinitionDefault(*M, *S, NewSession); };
}
