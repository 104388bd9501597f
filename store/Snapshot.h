#pragma once
// The session snapshot stream: the whole live model as four streamed blocks,
// TrackData, LiveSession, LiveCompetitors and FlagPeriods, each with user
// version 1 and 8-bit texts with their code page (every block begins with the
// bytes 02 09 01 00). It is what the ".bin" session files hold compressed and
// what the feed relay sends to another copy of the program.
//
// SaveSessionSnapshot, LoadSessionSnapshot and LoadTelemetryLog
// (model/Services.h) take FeedBufferLock themselves. Saving writes the session
// block with an empty name/value list and leaves the live list as it was.
// Loading reads all four blocks into a separate model first: a stream that
// cannot be read, a block that is rejected, or a snapshot whose counts or
// indexes exceed what the live feed builds (model/Limits.h: sections,
// timing lines, laps, cars, class numbers) leaves the live model exactly as
// it was. Only when every block was read is the live model replaced and
// its derived values rebuilt (track sections, class list, orders, lap
// validity, sorted lap lists, section bests, the Stints table), and the
// session's database is opened.

#include <string>

#include "model/Services.h"

class TStream;
class TSessionLoadUi;

// The question asked before a loaded snapshot's crossings are written to the
// session database.
inline constexpr const char* kSaveLineCrossingsQuestion = "Save Line Crossing Log? Used with Line Chart";

// LoadSessionSnapshot with the window that answers its question (may be
// null: the crossings are then not written) and the reason of a failure.
// The question is asked after the blocks are read and before FeedBufferLock
// is taken.
bool LoadSessionSnapshot(TStream& Stream, TSessionLoadUi* Ui, std::string* Error = nullptr);

// LoadSessionSnapshot into the live model alone: the blocks are read,
// checked and rebuilt as there, but no session database is opened (the
// tables of a database already open still get the stints). For tools and
// the fuzz target.
bool LoadSessionSnapshotIntoModel(TStream& Stream, std::string* Error = nullptr);

// SaveSessionSnapshot with the reason of a failure.
bool SaveSessionSnapshot(TStream& Stream, std::string* Error);

// The session database file of a loaded snapshot: DatabasesFolder + the
// cleaned name of Venue_EventName_RunName_SessionCode.abs (without the venue
// and its "_" when the venue is empty).
std::string SnapshotDatabaseFileName();
