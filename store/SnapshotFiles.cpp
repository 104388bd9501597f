#include "store/SnapshotFiles.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>

#include "common/FileNames.h"
#include "common/MemoryStream.h"
#include "common/Numeric.h"
#include "common/Streams.h"
#include "common/StringHelpers.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/Services.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "store/Snapshot.h"

namespace {

std::string OpenDatabaseFileName() {
  return SessionDatabase && !SessionDatabase->IsMemory() ? SessionDatabase->FileName() : std::string();
}

std::string Timed(const std::string& text, TDateTime start) {
  const TDateTime now = Now();
  return text + " (" + SecondsSince(start, now) + "s) @ " + AnnouncementTimeStamp(now);
}

std::string ErrorText(const std::exception& e) { return e.what(); }

}  // namespace

std::string AnnouncementTimeStamp(TDateTime When) { return FormatDateTime("yyyy-mm-dd h:nn:ss", When); }

std::string SecondsSince(TDateTime Start, TDateTime Now) {
  return FormatFixed(static_cast<double>(DateTimeToMs(Now) - DateTimeToMs(Start)) / 1000.0, 3);
}

std::string ProposedSessionFileName() {
  const std::string database = OpenDatabaseFileName();
  if (database.empty()) return std::string();
  return std::filesystem::path(database).replace_extension(".bin").string();
}

std::string AutomaticSessionFileName() {
  std::string name;
  {
    std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
    if (!LiveSession.EventName.empty()) name += LiveSession.EventName + "_";
    if (!TrackData.Venue.empty()) name += TrackData.Venue + "_";
    name += LiveSession.RunName.empty() ? LiveSession.SessionCode : LiveSession.RunName;
  }
  name = CleanFileName(name + ".bin");
  const std::string database = OpenDatabaseFileName();
  if (database.empty()) return DatabasesFolder + name;
  return (std::filesystem::path(database).parent_path() / name).string();
}

bool IsSessionFileName(const std::string& FileName) {
  return SameText(std::filesystem::path(FileName).extension().string(), ".bin");
}

TSessionFileResult SaveSessionFile(const std::string& FileName) {
  TSessionFileResult result;
  const TDateTime start = Now();
  TMemoryStream buffer;
  std::string error;
  if (!SaveSessionSnapshot(buffer, &error)) {
    result.Announcements.push_back(Timed("ERROR: Session NOT Saved " + FileName, start));
    result.Error = error;
    return result;
  }
  try {
    TMemoryStream packed;
    CompressStream(buffer, packed);
    packed.SaveToFile(FileName);
  } catch (const std::exception& e) {
    result.Announcements.push_back(Timed("COMPRESS ERROR: Session NOT Saved " + FileName, start));
    result.Error = ErrorText(e);
    return result;
  }
  result.Announcements.push_back(Timed("Session Saved " + FileName, start));
  result.Ok = true;
  return result;
}

TSessionFileResult LoadSessionFile(const std::string& FileName, TSessionLoadUi* Ui) {
  TSessionFileResult result;
  const TDateTime start = Now();
  result.Announcements.push_back("Session Loading " + FileName + " @ " + AnnouncementTimeStamp(start));
  if (IsSessionFileName(FileName)) {
    TMemoryStream buffer;
    try {
      TMemoryStream file;
      file.LoadFromFile(FileName);
      DecompressStream(file, buffer);
    } catch (const std::exception& e) {
      result.Error = "Cannot open session file " + FileName + ": " + ErrorText(e);
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName, start));
      return result;
    }
    std::string error;
    if (!LoadSessionSnapshot(buffer, Ui, &error)) {
      result.Error = error;
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName + " - " + error, start));
      return result;
    }
  } else {
    try {
      // The chosen file or none: a file that cannot be used leaves the live
      // session and its database as they were.
      std::string reason;
      if (!OpenChosenSessionDatabase(FileName, &reason, StoredSessionProblem)) throw std::runtime_error(reason);
      LoadSession(nullptr, false, 0);
    } catch (const std::exception& e) {
      result.Error = "Cannot load session database " + FileName + ": " + ErrorText(e);
      result.Announcements.push_back(Timed("ERROR: Session NOT Loaded " + FileName, start));
      return result;
    }
  }
  result.Announcements.push_back(Timed("Session Loaded " + FileName, start));
  result.Ok = true;
  return result;
}

TSessionFileResult LoadTelemetryFile(const std::string& FileName) {
  TSessionFileResult result;
  const TDateTime start = Now();
  TMemoryStream file;
  try {
    file.LoadFromFile(FileName);
  } catch (const std::exception& e) {
    result.Error = "Cannot open telemetry file " + FileName + ": " + ErrorText(e);
    return result;
  }
  LoadTelemetryLog(file);
  result.Announcements.push_back(Timed("Session Telemetry Loaded " + FileName, start));
  result.Ok = true;
  return result;
}
