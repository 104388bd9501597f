#pragma once
// What the session model needs of its neighbours: the feed buffer and its
// lock, the diagnostic log, and the services of the session store (stints,
// track sections, snapshots, stored session info).
//
// The shared data below (FeedBuffer, FeedBufferLock, WriteToDatabase,
// JumpingFlag) and DebugLog are defined with the model (model/VAKDB.cpp), so
// every headless library and test links them. The functions under "Session
// store" are defined by the store (store/); the model only calls them.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "model/Records.h"

class TStream;

// ---- Feed input -------------------------------------------------------

// The record-feed text as it arrived (8-bit Windows-1252 bytes, not UTF-8).
// The input thread and the replay append to it; the feed pump drains it.
extern std::string FeedBuffer;

// Guards FeedBuffer and the whole session model: every write of the model,
// on any thread, holds it, and so does every read that can race a writer.
// Recursive, because the decoder calls model operations that take it again.
// Lock order: DisplayLock, then FeedBufferLock, then LogWriteLock.
extern std::recursive_mutex FeedBufferLock;

// 1 at start; while 0 the feed decoders leave the session tables alone.
extern uint8_t WriteToDatabase;

// Set only while a replay jumps to a chosen point; then only "$F" and "$C"
// records take effect.
extern uint8_t JumpingFlag;

// ---- Diagnostic log ---------------------------------------------------

// Where DebugLog lines go. The shell installs a sink that appends the line
// to its log file and flushes; without one, lines are dropped.
using TDebugLogSink = std::function<void(std::string_view Line)>;

// Replaces the sink (an empty function drops lines). Returns the old one.
TDebugLogSink SetDebugLogSink(TDebugLogSink Sink);

// Appends one line to the diagnostic log. A failing sink is ignored: the
// step that writes goes on.
void DebugLog(std::string_view Line);

// ---- Session store ----------------------------------------------------
// A value of -1 (-1.0 for a time of day) stands for "not given" and takes
// the default the store describes (the car's last stint, its CurrentLap,
// its Rank, the elapsed time of its last line crossing...).

// Opens or corrects the start of a stint (by default the last one) and its
// running row in the Stints table.
void StartStint(TCompetitorInfo& Competitor, const std::string& DriverName = std::string(), int32_t StintIndex = -1,
                int64_t StartTime = -1, int32_t StartLap = -1, int32_t StartRank = -1, TDateTime StartTOD = -1.0);

// Records the end of a stint (by default the last one) and completes its row.
void UpdateStint(TCompetitorInfo& Competitor, int64_t EndTime = -1, int32_t EndLap = -1, TDateTime EndTOD = -1.0,
                 int32_t EndRank = -1, int32_t StintIndex = -1);

// Closes the running stint at a pit stop and opens the next one; returns the
// index of the new stint.
int32_t EndStint(TCompetitorInfo& Competitor, int64_t Time = -1, int32_t Lap = -1, TDateTime TOD = -1.0,
                 int32_t Rank = -1);

// A driver change: updates and ends the car's running stint.
void ApplyDriverChange(TCompetitorInfo& Competitor);

// Recomputes PitWindowLaps of every live car whose fuel inputs are all set.
void SetPitEstimate();

// Rebuilds the sections of TrackData from its timing lines and realigns
// every car's section times. Failures are raised to the caller.
void BuildTrackSections(bool Rebuild = true);

// Adds the user's custom sections of the track from its definition file.
void LoadCustomSections();

// Writes TrackData, LiveSession (its Values emptied first), LiveCompetitors
// and FlagPeriods as four streamed blocks; false when any write failed.
bool SaveSessionSnapshot(TStream& Stream);

// Reads the four blocks back into the live model and rebuilds what derives
// from them; false when a block could not be read.
bool LoadSessionSnapshot(TStream& Stream);

// Reads one telemetry log per live competitor into TelemetryLogs, stopping
// at the first block that cannot be read.
void LoadTelemetryLog(TStream& Stream);

// Reads the stored session's SessionInfo row into LiveSession and its
// sections into TrackData.
void LoadSessionInfo();

// Writes DefaultLap to the current track's default-lap file.
void SaveDefaultLapFile();
