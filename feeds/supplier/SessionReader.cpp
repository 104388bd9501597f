// The session object: its router, the session information and the session
// status.

#include <cstdint>
#include <exception>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

// A UTC offset beyond a day is damage, not a time zone: it would move every
// local time by years.
constexpr int32_t kMaxUtcOffset = 24;

// One fixed member of the session object, guarded on its own: its failure
// goes to the processing log and the next member is still read.
template <typename Reader>
bool Guarded(TAKSContext& aks, const char* message, const std::string& name, const TJson* value, Reader reader) {
  try {
    return reader();
  } catch (const std::exception&) {
    aks.WriteParsed(std::string(message) + name + " - " + JsonText(value));
  } catch (...) {
    aks.WriteParsed(std::string(message) + name + " - " + JsonText(value));
  }
  return false;
}

std::string RunTypeOf(const std::string& type) {
  if (type.find("PRACTICE") != std::string::npos) return "P";
  if (type.find("QUAL") != std::string::npos) return "Q";
  if (type.find("RACE") != std::string::npos) return "R";
  return "T";
}

// The session's row of the SessionInfo table, found by event, run and series.
void WriteSessionInfoRow() {
  const TSessionInfo& s = LiveSession;
  WriteRow(StoredTable(SessionInfoTable), "EventName;RunName;Series",
           {DbValue(s.EventName), DbValue(s.RunName), DbValue(s.Series)}, [&](DbTable& table) {
             TSessionInfoRow row;
             row.SessionCode = s.SessionCode;
             row.EventName = s.EventName;
             row.EventShortName = s.EventName;
             row.RunName = s.RunName;
             row.Series = s.Series;
             row.RunType = s.RunType;
             row.StartDate = s.StartDate;  // left out by the writer where the table lacks it
             row.StartTime = s.StartTime;
             row.StartDateTime = s.StartDateTime;
             row.QLaps = s.PitLaps;
             row.PitLaps = s.PitLaps;
             row.TrackName = TrackData.TrackName;
             row.Venue = TrackData.Venue;
             row.TrackLength = TrackData.Length;
             row.Sections = TrackData.Sections;
             SetColumns(table, std::move(row));
           });
}

}  // namespace

void ProcessSession(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* session = AsObject(value);
  if (!session) {
    LogUnhandledJSON(aks, "Session Object NOT TJSONObject. >", value);
    return;
  }
  aks.AKSProcessingChannel = "session";

  if (const TJson* info = Member(*session, "info")) {
    if (aks.Caches.sessioncache.empty()) aks.Caches.sessioncache = aks.Data;
    Guarded(aks, "Error processing Session Info message:", "info", info, [&] {
      ProcessSessionInfo(aks, info);
      return true;
    });
  }
  if (const TJson* track = Member(*session, "track")) {
    Guarded(aks, "Error processing Session Track message:", "track", track, [&] {
      ProcessTrackInfo(aks, track);
      return true;
    });
  }
  if (const TJson* classes = Member(*session, "classes")) {
    Guarded(aks, "Error processing Session Classes message:", "classes", classes,
            [&] { return ProcessClasses(aks, classes); });
  }
  if (const TJson* entry = Member(*session, "entry")) {
    const bool read = Guarded(aks, "Error processing Session Entry message:", "entry", entry,
                              [&] { return ProcessEntry(aks, entry); });
    // The main window saves the entry list (with a backup of the old file)
    // for every list announced here; a list equal to the last one announced
    // (a repeated snapshot, or a relay peer asking again) is not announced.
    if (read) {
      std::string text = JsonText(entry);
      if (text != aks.LastEntryList) {
        aks.LastEntryList = std::move(text);
        aks.NewEntryList = true;
      }
    }
  }

  for (int32_t i = 0; i < session->MemberCount(); ++i) {
    const std::string& name = session->GetMemberName(i);
    const TJson* member = session->GetMemberValue(i);
    const bool object = member && member->IsObject();
    if (object && (name == "info" || name == "track" || name == "classes" || name == "entry")) continue;
    if (name == "standings") {
      ProcessStandings(aks, member);
    } else if (name == "startingGrid") {
      ProcessStartingGrid(aks, member);
    } else if (name == "flags") {
      ProcessFlags(aks, member);
    } else if (name == "status") {
      ProcessSessionStatus(aks, member);
    } else if (name == "bestResults") {
      LogUnhandledJSON(aks, "session.bestResults.", member);
    } else if (object) {
      LogUnhandledJSON(aks, "session." + name + ".", member);
    } else if (member && member->IsArray()) {
      LogUnhandledJSON(aks, "Unexpected JSON Array in Session Object. >", member);
    } else {
      LogUnhandledJSON(aks, "Unexpected JSON Element in Session Object. >", member);
    }
  }
}

void ProcessSessionInfo(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* info = AsObject(value);
  if (!info) {
    LogUnhandledJSON(aks, "Info Object NOT TJSONObject. >", value);
    return;
  }
  aks.AKSProcessingChannel = "sessionInfo";
  TSessionInfo& s = LiveSession;

  if (const TJson* v = Member(*info, "champName")) s.Series = TextOf(v);
  if (const TJson* v = Member(*info, "eventName")) s.EventName = TextOf(v);
  if (const TJson* v = Member(*info, "type")) {
    const std::string type = TextOf(v);
    s.RunName = type;
    s.RunDescription = type;  // the session type, the record's first field
    s.RunType = RunTypeOf(type);
  }
  if (const TJson* v = Member(*info, "closed"); v && IsTrueText(v)) s.StatusText = "COLD";
  if (const TJson* v = Member(*info, "utcOffset")) {
    try {
      s.UtcOffset = ToInt32Within(TextOf(v), -kMaxUtcOffset, kMaxUtcOffset);
    } catch (const ESupplierConvertError&) {
      // The offset stays; the rest of the information still applies.
    }
  }
  if (const TJson* v = Member(*info, "date")) {
    const int64_t date = TextInt64(v);
    s.StartDateTime = FeedTimeToLocal(date, s.UtcOffset);
    s.StartTime = static_cast<int32_t>(FeedTimeOfDay(date, s.UtcOffset));
    s.StartDate = static_cast<int32_t>(Trunc(s.StartDateTime));
  }

  try {
    WriteSessionInfoRow();
  } catch (...) {
    // The table is a record of the model; its failures are not the feed's.
  }
}

void ProcessSessionStatus(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* status = AsObject(value);
  if (!status) return;
  aks.AKSProcessingChannel = "status";
  TSessionInfo& s = LiveSession;

  if (const TJson* v = Member(*status, "sessionStartTime")) {
    s.StartDateTime = v->IsNull() ? 0 : FeedTimeToLocal(TextInt64(v), s.UtcOffset);
  }
  if (const TJson* v = Member(*status, "finalTime")) s.SessionDuration = static_cast<double>(TextInt64(v));
  if (const TJson* v = Member(*status, "finalLaps")) s.SessionLaps = v->IsNull() ? 0 : TextInt32(v);
  if (const TJson* v = Member(*status, "currentFlag")) {
    std::string flag = Trim(TextOf(v));
    if (flag == "FULL_YELLOW") {
      flag = "YELLOW";
    } else if (flag != "GREEN") {
      flag = WithoutFirstFull(std::move(flag));
    }
    s.TrackStatus = flag;
  }
  if (const TJson* v = Member(*status, "currentFlagTime")) {
    if (v->IsNull()) {
      s.FlagStart = 0;
    } else {
      const int64_t at = TextInt64(v);
      s.FlagStart = (msecstodatetime(at) + s.UtcOffset / 24.0 - s.StartDateTime) * 86400.0;
    }
  }
  if (const TJson* v = Member(*status, "currentLap")) {
    if (v->IsNull()) {
      s.LeaderLap = 0;
    } else {
      const int32_t lap = TextInt32(v);
      s.LeaderLap = lap;
      if (lap < s.SessionLaps) {
        // Counted wide: a damaged lap far below zero must not overflow.
        const int64_t toGo = int64_t(s.SessionLaps) - lap + 1;
        s.LapsToGo = toGo > INT32_MAX ? INT32_MAX : static_cast<int32_t>(toGo);
      }
    }
  }
  if (const TJson* v = Member(*status, "isClosed"); v && IsTrueText(v)) s.StatusText = "COLD";
  if (const TJson* v = Member(*status, "isFinished"); v && IsTrueText(v)) {
    s.TrackStatus = "CHECKERED";
    s.StatusText = "Finished";
  }
  if (const TJson* v = Member(*status, "isSessionRunning"); v && IsTrueText(v)) s.StatusText = "In Progress";
  if (const TJson* v = Member(*status, "stoppedSeconds")) s.RedTime = TextInt32(v);
  if (const TJson* v = Member(*status, "stoppedMilliseconds")) s.RedTime = TextInt64(v) / 1000.0;
}
