/*
 * Connects the feed input to the live program's globals. Session calls read or write LiveSession,
 * FeedMessage and ClassList under FeedBufferLock and return copies, so no reference outlives the
 * lock. ApplyRun has to follow ResetForNewRun, which would otherwise overwrite the series it set.
 * Close, relay and message calls take no lock here and go straight to their hooks.
 */
#include "engine/input/LiveSession.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"

// Recursive because callers hold it around DebugLog, whose file sink locks it again on the same
// thread.
std::recursive_mutex LogWriteLock;

TFeedShared LiveFeedShared() {
  TFeedShared S;
  S.Buffer = &FeedBuffer;
  S.BufferLock = &FeedBufferLock;
  S.LogWriteLock = &LogWriteLock;
  S.DebugLog = [](const std::string& Line) { DebugLog(Line); };
  return S;
}

bool OpenDebugLogFile(const std::string& Folder) {
  // Shared because a stream cannot be copied with the sink; the file closes when the last copy of
  // the sink is gone.
  auto File = std::make_shared<std::ofstream>();
  {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    std::error_code Ec;
    // With Ec a failure does not throw; it shows when the open below fails.
    if (!Folder.empty()) std::filesystem::create_directories(Folder, Ec);
    // Plain concatenation, so Folder needs its trailing separator: "logs/" gives
    // "logs/DebugLog.txt", "logs" gives "logsDebugLog.txt".
    File->open(Folder + kDebugLogFile, std::ios::binary | std::ios::app);
  }
  if (!*File) {
    SetDebugLogSink({});
    return false;
  }
  SetDebugLogSink([File](std::string_view Line) {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    File->write(Line.data(), static_cast<std::streamsize>(Line.size()));
    *File << "\r\n";
    File->flush();
    // A failed write (a full disk) leaves the stream usable for the next line.
    File->clear();
  });
  return true;
}

void CloseDebugLogFile() { SetDebugLogSink({}); }

TInputSessionText TLiveSessionModel::SessionText() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const TSessionInfo& S = LiveSession;
  return {S.EventName, S.TrackName, S.RunName, S.Series, S.SessionCode, S.TrackStatus, S.SessionState};
}

// The pump's ColdStep compares this value between records: "G" followed by "C" counts as gone cold
// and closes the session.
void TLiveSessionModel::SetTrackStatus(const std::string& Status) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LiveSession.TrackStatus = Status;
}

char TLiveSessionModel::FeedDelimiter() {
  // Only the first character counts: ";|" gives ';', and a null or empty field gives a comma.
  return ParserDelimiterField && !ParserDelimiterField->empty() ? (*ParserDelimiterField)[0] : ',';
}

std::vector<std::string> TLiveSessionModel::ClassNames() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  std::vector<std::string> Names;
  Names.reserve(ClassList.size());
  for (const TClassLeader& C : ClassList) Names.push_back(C.Name);
  return Names;
}

void TLiveSessionModel::ResetForNewRun() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FreeCompetitorObjects();
  ResetSessionInfo();
  // The new run's section information is stored again at its track switch.
  TrackData.SectionsSaved = false;
  LiveSession.Series = "Series";
}

void TLiveSessionModel::ApplyRun(const TRunApply& Run) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TSessionInfo& S = LiveSession;
  S.RunDescription = Run.Venue;
  S.Series = Run.Series;
  S.RunName = Run.RunName;
  S.RunType = Run.RunType;
  S.RunSequence = Run.GridSession;
  // Without StartRank the status text, flag and times stay as they were.
  if (Run.StartRank) {
    S.StatusText = "Waiting to Begin";
    S.TrackStatus = "UNFLAGGED";
    S.ElapsedSeconds = 0;
    S.RaceTime = "0";
  }
  S.SessionCode = Run.SessionCode;
  // The parser and the session change number together or not at all. RunChangeStep takes a change,
  // say 12 to 13, as a new session and clears the data.
  if (Run.RunNrValid) {
    *ParserRunNrField = Run.RunNr;
    S.RunNr = Run.RunNr;
  }
  S.EventName = Run.EventName;
}

bool TLiveSessionModel::PostRunRow(const TRunApply& Run, int32_t RunNr) {
  if (!WriteToDatabase) return true;
  // The hook replaces the table write below and is called before FeedBufferLock is taken here.
  if (PostRun) return PostRun(Run, RunNr);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  DbTable* T = SessionInfoTable;
  if (!T || !T->Active()) return true;
  try {
    // The row of the session code, added when there is none. Each column
    // takes its own value, as the decoder's run record and the stored-session
    // loader read them: RunType the type letter, RunName the run name and
    // EventName the run description.
    if (T->Locate("SessionCode", {DbValue(Run.SessionCode)}))
      T->Edit();
    else
      T->Insert();
    T->Set("SessionCode", Run.SessionCode);
    T->Set("RunType", Run.RunType);
    T->Set("RunName", Run.RunName);
    T->Set("EventName", Run.EventName);
    // Taken from the parameter, since Run.RunNr may be marked invalid.
    T->Set("RunNr", RunNr);
    T->Post();
    return true;
  } catch (...) {
    try {
      // Drops the half-filled row; an exception from Cancel itself is swallowed so the caller
      // still gets false.
      T->Cancel();
    } catch (...) {
    }
    return false;
  }
}

void TLiveSessionModel::AppendFeedMessage(const std::string& Text) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // No separator is added: "A" then "B" reads "AB" until a reader such as AnnounceFeedMessage
  // clears it.
  FeedMessage += Text;
}

void TLiveSessionModel::SetFeedMessage(const std::string& Text) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FeedMessage = Text;
}

void TLiveSessionModel::CloseSession(bool AddRunTime) {
  if (OnCloseSession) OnCloseSession(AddRunTime);
}

void TLiveSessionModel::ForwardToRelay(const std::string& Line) {
  if (OnForwardToRelay) OnForwardToRelay(Line);
}

void TLiveSessionModel::ShowMessage(const std::string& Text) {
  if (OnShowMessage) OnShowMessage(Text);
}

void TLiveSessionModel::Announce(const std::string& Text) {
  if (OnAnnounce) OnAnnounce(Text);
}

// An unset hook counts as no relay.
bool TLiveSessionModel::RelayActive() { return OnRelayActive && OnRelayActive(); }
