#pragma once
// Session snapshot files and telemetry log files.
//
// A session file (".bin") is exactly one zlib stream (level 9) of the session
// snapshot stream (store/Snapshot.h), with nothing around it. A telemetry log
// file is the telemetry log stream itself, not compressed.
//
// The functions here do the file work of the main window's "Save Session",
// "Load Session" and "Load Telemetry" commands and return the announcements
// the window shows; the dialogs, the team-car refresh and the class menus
// stay with the window. They run on the main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "model/RecordBasics.h"

class TSessionLoadUi;
class TMemoryStream;

struct TSessionFileResult {
  bool Ok = false;
  // Announcements in the order they happen, each ending with " @ " and the
  // time stamp "yyyy-mm-dd h:nn:ss".
  std::vector<std::string> Announcements;
  // For a file that cannot be opened or unpacked: the error message the
  // window shows (no announcement is made then).
  std::string Error;
};

// The name proposed by the save and open dialogs: the open session database's
// file name with the extension ".bin" ("" when no database is open).
std::string ProposedSessionFileName();

// The name a session is saved under without a dialog (at the close of a
// session and at shut-down): in the folder of the open session database,
// EventName + "_" (when not empty), Venue + "_" (when not empty), then the run
// name (or the session code when it has none) and ".bin", cleaned of
// characters a file name cannot hold.
std::string AutomaticSessionFileName();

// True when the file's extension is ".bin" in any case.
bool IsSessionFileName(const std::string& FileName);

// Writes the live session to FileName, replacing it only once the whole
// compressed snapshot is ready (a failed save leaves an older file intact).
// Ok tells the window to clear its "session seen" flag.
TSessionFileResult SaveSessionFile(const std::string& FileName);

// Loads the chosen file: a ".bin" file (any case) as a session snapshot,
// any other file as a session database whose last session is loaded with
// LoadSession. A file that cannot be read leaves the live model as it was and
// is announced as not loaded. Ui answers the snapshot's question (may be null).
TSessionFileResult LoadSessionFile(const std::string& FileName, TSessionLoadUi* Ui);

// Reads the telemetry logs of all live cars from FileName (LoadTelemetryLog).
TSessionFileResult LoadTelemetryFile(const std::string& FileName);

// The most a packed session snapshot of PackedBytes may unpack to: 64 times
// its size (a real session packs to about a ninth), at least 256 MiB and
// at most kMaxDecompressedSize. A larger answer is no session snapshot.
inline constexpr int64_t kSnapshotUnpackRatio = 64;
inline constexpr int64_t kSnapshotUnpackFloor = int64_t(256) << 20;
int64_t SnapshotUnpackLimit(int64_t PackedBytes);

// Inflates a packed session snapshot (a session file's bytes, a relay's
// answer) into Dest at position 0. The unpacked data must begin with a
// snapshot block header, checked before anything more is inflated, and stay
// within Limit (SnapshotUnpackLimit(Count) when below 0);
// EZDecompressionError otherwise, and for damaged or cut-short data.
void UnpackSessionSnapshot(const uint8_t* Packed, int64_t Count, TMemoryStream& Dest, int64_t Limit = -1);

// "yyyy-mm-dd h:nn:ss" of the given time, and the seconds since Start with
// three decimals: the two parts of every announcement here.
std::string AnnouncementTimeStamp(TDateTime When);
std::string SecondsSince(TDateTime Start, TDateTime Now);
