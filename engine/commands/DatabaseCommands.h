// The session-wide commands of the File and Help menus: a new session
// database with the current one kept under a numbered name, a consistent copy
// of the running database, the track and weather resets and the recount of
// passes.
#pragma once

#include <functional>
#include <string>

#include "common/DateTime.h"

// The first free name F with its extension replaced by "_" + n + ".abs"
// (n = 0, 1, 2 ...).
std::string NumberedDatabaseName(const std::string& FileName);

// Keeps the open session database under its first free numbered name and
// opens an empty one under the old name. The file is closed first, so its
// write-ahead log moves with it; when the move fails, the empty database
// takes the numbered name and the old file stays. Nothing happens without an
// open session database. The result is the name of the new database ("" when
// nothing happened).
std::string NewDatabase();

// The copy's proposed name: F (with its ".abs") + "_" + the time as
// "yyyy_mm_dd_hh-nn-ss" + ".abs".
std::string CopyDatabaseDefaultName(const std::string& FileName, TDateTime At);

// Copies every table of the session database into the file at Path while
// Pause(true) keeps the feed pump from draining (Pause(false) after, also on
// failure); the announcement "Database copied to " + Path + " @ " + time.
// A failed copy throws DbError after the pump is released.
std::string CopyDatabase(const std::string& Path, const std::function<void(bool)>& Pause);

// "New Track": the next track definition the feed sends counts as new.
void MarkNewTrack();

// "New Weather": empties the Weather table (failures are ignored).
void EmptyWeather();

// "Recalculate Passes": recounts every pass from the crossing log; the
// message "Recalculate Passes (" + stretches counted + " iterations) took "
// + seconds + " s.". Takes FeedBufferLock.
std::string RecalculatePassesCommand();

// The qualifying rolling average of every car (at least 2 laps; only the run
// ending at each car's last lap is tested) and its order. Takes
// FeedBufferLock.
void RecalculateQRollingLapAverage();
