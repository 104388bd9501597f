#include "engine/input/SessionChange.h"

#include "engine/input/InputText.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/ReplayLog.h"
#include "common/FileNames.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/TrackSections.h"
#include "store/SessionDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace {

std::string NameOnly(const std::string& Path) {
  const size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool OpenIsStartup(const TSessionChange& State) {
  return SessionDatabase == nullptr || SessionDatabase->FileName().empty() ||
         NameOnly(SessionDatabase->FileName()) == NameOnly(State.StartupDatabase);
}

std::string InFolder(const std::string& Name) {
  return Name.find('/') == std::string::npos ? DatabasesFolder + Name : Name;
}

QDateTime ToQDateTime(TDateTime Value) {
  int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, S = 0, Ms = 0;
  DecodeDateTime(Value, Y, Mo, D, H, Mi, S, Ms);
  return QDateTime(QDate(Y, Mo, D), QTime(H, Mi, S, Ms));
}

// The session texts the log lines and log names quote, read under the model's
// lock (the input thread may be changing the session meanwhile).
TInputSessionText LiveSessionText() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const TSessionInfo& S = LiveSession;
  return {S.EventName, S.TrackName, S.RunName, S.Series, S.SessionCode, S.TrackStatus, S.SessionState};
}

// Gives a closed log its final name, but never over an existing file: that
// file holds another log, which a replacing rename would lose.
bool RenameKeepingTarget(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse a replacement by itself.
  std::error_code Error;
  if (std::filesystem::exists(To, Error) || Error) return false;
  return std::rename(From.c_str(), To.c_str()) == 0;
}

}  // namespace

std::string SessionDatabaseFileName(const TSessionInfo& Session, const TTrackData& Track, TDateTime Today) {
  std::string Name = Session.EventName + "_" + Session.RunName + "_" + FormatDateTime("yyyy-mm-dd", Today) + ".abs";
  if (!Track.Venue.empty()) Name = Track.Venue + "_" + Name;
  return CleanFileName(Name);
}

std::string ReplayDatabaseFileName(const TSessionInfo& Session, const TTrackData& Track) {
  return CleanFileName(Track.Venue + " " + Session.EventName + "_" + Session.SessionCode + "_replay.abs");
}

bool SessionStep(const char* Step, const std::function<void()>& Work) {
  try {
    Work();
    return true;
  } catch (...) {
    try {
      std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
      DebugLog(std::string("*** Error in ") + Step);
    } catch (...) {
    }
    return false;
  }
}

void CloseSessionDefault(TfrmMain& Main, TSessionChange& State, bool AddRunTime) {
  TInputThread* Thread = Main.InputThread;
  if (AddRunTime)
    SessionStep("AddRunTime", [&] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveSession.RunName += "(" + FormatDateTime("yyyy-mm-dd_hnnss", LiveSession.CurrentDateTime) + ")";
    });
  // The session's log gets its close line and is closed; the model is read
  // before the log lock is taken (never the other way round).
  if (Thread)
    SessionStep("CloseLog", [&] {
      const TInputSessionText S = LiveSessionText();
      const std::string Line = "*** Close Session - " + S.EventName + " (" + S.SessionCode + ") " + Thread->AppTitle() +
                               " " + Thread->VersionText() + " @" +
                               InputText::SystemDateTime(ToQDateTime(State.Clock()));
      Thread->WithLog([&](TReplayLog& Log, std::string&) {
        Log.WriteLine(Line);  // a failed write still closes the log
        Log.Close();
      });
    });
  if (State.SaveSessionStream) SessionStep("SaveSessionStream", State.SaveSessionStream);
  if (State.SaveDefaultLap) SessionStep("SaveDefaultLapFile", State.SaveDefaultLap);
  if (State.AutoSaveCSV && State.SaveCSV) SessionStep("SaveCSV", State.SaveCSV);
  // Without a connected feed the log keeps its name until the thread opens
  // the next one, and nothing is uploaded.
  if (!Thread || !Thread->SocketConnected()) return;
  std::string Finished;
  SessionStep("IntersessionLog", [&] {
    TInputSessionText S = LiveSessionText();
    const std::string SessionCode = S.SessionCode;
    if (S.SessionCode == "new") S.SessionCode.clear();
    const TDateTime Today = State.Clock();
    const std::string DateIso = FormatDateTime("yyyy-mm-dd", Today);
    const std::string Title = Thread->AppTitle();
    const std::string Line = "*** Log Intersession - " + S.EventName + " - " + S.RunName + " (" + SessionCode + ") @" +
                             FormatDateTime("yyyy-mm-dd hh:nn:ss", Today) +
                             " Thread:" + std::to_string(static_cast<long long>(::gettid())) + " ***";
    Thread->WithLog([&](TReplayLog& Log, std::string& CurrentLogName) {
      const std::string Folder = Thread->LogFolder();
      const std::string FinalName = Folder + ReplayLogName(S, Title, DateIso);
      if (FinalName != CurrentLogName) {
        RenameKeepingTarget(CurrentLogName, FinalName);  // as before, the outcome is not checked
        CurrentLogName = FinalName;
      }
      Finished = CurrentLogName;
      CurrentLogName = Folder + CleanFileName(Title + "_" + DateIso + ".log");
      std::error_code Error;
      const bool Exists = std::filesystem::exists(CurrentLogName, Error);
      if (Log.Open(CurrentLogName, !Exists)) Log.WriteLine(Line);
    });
  });
  // The upload waits for the server: no lock is held meanwhile.
  if (State.LogUpload && !Finished.empty())
    SessionStep("UploadLogPackage", [&] {
      State.LogUpload->UploadLogPackage(Finished, State.AutoSaveCSV ? NameOnly(State.SaveDialogFileName) : "", true);
    });
}

void ClearDataDefault(TfrmMain& Main, TSessionChange& State) {
  if (Main.Hooks.ClearWindowsBefore) SessionStep("ClearWindows", Main.Hooks.ClearWindowsBefore);
  // Called from the dispatch, the pump's busy flag is already held; from the
  // menu it is taken here and given back only when taken here.
  const bool Took = !Main.ProcessingInput() && Main.TryBeginProcessing();
  std::vector<std::string> StoreNews;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionStep("LastRunPacket", [&] {
      if (Main.Decoder()) Main.Decoder()->ForgetLastRun();
    });
    SessionStep("ClearOrders", [] {
      PitOrder.clear();
      TrackOrder.clear();
    });
    SessionStep("FreeCompetitorObjects", [] { FreeCompetitorObjects(); });
    SessionStep("ResetSessionInfo", [] {
      ResetSessionInfo();
      LiveSession.FlagStart = 0;
    });
    SessionStep("ClearSessionLists", [] {
      LiveSession.Values.clear();
      PerLapOrder.clear();
      PerLapOrderStamps.clear();
      // The old session's best sections and green lap would otherwise be
      // the targets of the new one.
      for (TLapTimes* Lap : {&SessionBestSectors, &DefaultLap}) {
        Lap->LapTime = 0;
        Lap->Sections.clear();
      }
    });
    const size_t Before = Main.Announcements().size();
    SessionStep("OpenSessionDatabase", [&] { OpenSessionDatabase(State.StartupDatabase, true); });
    const size_t Added = Main.Announcements().size() > Before ? Main.Announcements().size() - Before : 0;
    StoreNews.assign(Main.Announcements().begin(), Main.Announcements().begin() + static_cast<std::ptrdiff_t>(Added));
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
  Main.ClearAnnouncements();
  // What the store announced while the database was opened (not being
  // stored, or stored again) is news of the new session: it stays.
  for (auto It = StoreNews.rbegin(); It != StoreNews.rend(); ++It) Main.AddAnnouncement(*It);
  if (Took) Main.EndProcessing();
  if (Main.Hooks.ClearWindowsAfter)
    SessionStep("ClearWindows", [&] { Main.Hooks.ClearWindowsAfter(State.ReloadTrackFileOnClear); });
}

void UpdateTrackDefinitionDefault(TfrmMain& Main, TSessionChange& State, bool NewSession) {
  if (TrackData.CustomDefined) return;
  if (LiveSession.SessionCode.empty() && LiveSession.Series != "Series")
    LiveSession.SessionCode = LiveSession.Series + "_" + LiveSession.RunName;
  const std::string& Code = LiveSession.SessionCode;
  const bool Replay = State.Replaying && State.Replaying();
  const int Columns = 2 * static_cast<int>(TrackData.SectionList.size()) + 12;
  if (!Code.empty() && Code != "new" && TrackData.LSections + TrackData.SPSections > 0 &&
      !(Main.Hooks.LiveSectionsColumns && Main.Hooks.LiveSectionsColumns() == Columns)) {
    if (Main.Hooks.SetLiveSectionsColumns)
      SessionStep("LiveSectionsColumns", [&] { Main.Hooks.SetLiveSectionsColumns(Columns); });
    bool Warned = false;
    SessionStep("TrackLines", [&] {
      // A line the feed named and the track has is kept; only a missing one
      // falls back to the default line, and then the track is saved and its
      // sections rebuilt on the lines it now has.
      const bool ControlMissing = FindTimeLine(TrackData.ControlLine, false) < 0;
      const bool PitMissing = FindTimeLine(TrackData.PitControlLine, false) < 0;
      const bool StartMissing = FindTimeLine(TrackData.StartLine, false) < 0;
      if (ControlMissing) {
        Warned = true;
        Main.SetCaption("Warning: SF Track line (" + TrackData.ControlLine +
                        ") not found, changing to default SF. Please check SF settings.");
        TrackData.ControlLine = "T1";
      }
      if (PitMissing) TrackData.PitControlLine = "P1";
      if (StartMissing) TrackData.StartLine = "T1";
      if (TrackData.InLap.empty()) TrackData.InLap = "IL";
      if (TrackData.OutLap.empty()) TrackData.OutLap = "OL";
      if (!ControlMissing && !PitMissing) return;
      if (Main.Hooks.SaveTrackDefinition) SessionStep("SaveTrackDefinition", Main.Hooks.SaveTrackDefinition);
      {
        std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
        DebugLog("SortTrack - UpdateTrackDefinition, New TrackDefinition @ " +
                 FormatDateTime("h:nn:ss.zzz", State.Clock()) + " Track:" + TrackData.TrackDefinition);
      }
      SessionStep("BuildTrackSections", [] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        BuildTrackSections();
      });
      if (Main.Hooks.RefreshTrackEditor) SessionStep("RefreshTrackEditor", Main.Hooks.RefreshTrackEditor);
    });
    SessionStep("LiveSectionsLayout", [&] {
      if (Main.Options.ResetOnNewSession) {
        if (Main.Hooks.SetLiveSectionsColumns) Main.Hooks.SetLiveSectionsColumns(2 * TrackData.Sections + 12);
        if (Main.Hooks.SetupLiveSectionsColumns) Main.Hooks.SetupLiveSectionsColumns(true);
        if (Main.Hooks.SizeLiveSectionsColumns) Main.Hooks.SizeLiveSectionsColumns();
      } else if (Main.Hooks.LoadGridLayout) {
        Main.Hooks.LoadGridLayout();
      }
      if (Main.Hooks.SetupLiveSectionsColumns) Main.Hooks.SetupLiveSectionsColumns(false);
    });
    // The warning of a missing start/finish line stays in the caption.
    if (!Warned)
      Main.SetCaption(std::string(Replay ? "[Replay] " : "") + Main.AppTitle + " - Korvane " + TrackData.Venue + " " +
                      LiveSession.RunName + " (" + Code + ")");
  }
  SessionStep("OpenSessionDatabase", [&] {
    std::string Name = SessionDatabaseFileName(LiveSession, TrackData, State.Clock());
    bool Empty = NewSession;
    if (Replay && std::filesystem::exists(InFolder(Name))) {
      Name = ReplayDatabaseFileName(LiveSession, TrackData);
      Empty = true;
    } else if (OpenIsStartup(State)) {
      // A file of an earlier run of the same name (the same venue, event
      // and run name on one day) is kept: this run takes the next free name.
      Name = NameOnly(SessionFileForRun(InFolder(Name), LiveSession.SessionCode, LiveSession.RunNr));
    }
    State.SaveDialogFileName = Name;
    // The input thread may post into the session database meanwhile: the
    // switch happens under the lock that guards every use of it.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (OpenIsStartup(State)) OpenSessionDatabase(Name, Empty);
  });
  if (!TrackData.SectionsSaved && State.SaveSessionInfo) SessionStep("SaveSessionInfo", State.SaveSessionInfo);
  Main.MapFixPending = true;
}

void InstallSessionChange(TfrmMain& Main, TSessionChange& State) {
  TfrmMain* M = &Main;
  TSessionChange* S = &State;
  if (!Main.Hooks.CloseSession)
    Main.Hooks.CloseSession = [M, S](bool AddRunTime) { CloseSessionDefault(*M, *S, AddRunTime); };
  if (!Main.Hooks.ClearData) Main.Hooks.ClearData = [M, S] { ClearDataDefault(*M, *S); };
  if (!Main.Hooks.UpdateTrackDefinition)
    Main.Hooks.UpdateTrackDefinition = [M, S](bool NewSession) { UpdateTrackDefinitionDefault(*M, *S, NewSession); };
}
