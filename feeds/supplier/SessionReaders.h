#pragma once
// Readers of the supplier feed's timing session channel: the "session"
// object of a "timing" message and the parts it routes to (information and
// status, track with its loops, sections and sectors, classes, entry list,
// starting grid, standings and flags), and the sector routines that the lap
// and live-event readers share.
//
// Every reader takes FeedBufferLock for the time it runs (the dispatch of a
// line holds it already; the lock is recursive), writes the live model and
// the session tables, and reports through the context. A reader that is
// "guarded by its caller" may throw: ESupplierConvertError for a value that
// does not convert, other std::exception for a failure of the model or the
// tables.

#include <cstdint>
#include <string>
#include <string_view>

#include "feeds/supplier/AKSContext.h"

class TJson;
struct TLapTimes;

// The "session" member of a timing message. Guarded by its caller, which
// writes "ERROR processing timing.session:" and the timing object.
void ProcessSession(TAKSContext& aks, const TJson* value);
void ProcessSessionInfo(TAKSContext& aks, const TJson* value);
// Guarded by its caller: a conversion error (a null "finalTime") stops it
// where it was.
void ProcessSessionStatus(TAKSContext& aks, const TJson* value);

// Track, loops and sections ("track" of the session object).
void ProcessTrackInfo(TAKSContext& aks, const TJson* value);
void ProcessTimingLoops(TAKSContext& aks, const TJson* value);
void ProcessTrackSections(TAKSContext& aks, const TJson* value);
// Section, loop-sector and sector times of one lap record of a car.
void ProcessSections(TAKSContext& aks, TLapTimes& lap, const TJson* sections);
void ProcessLoopSectors(TAKSContext& aks, TLapTimes& lap, const TJson* loopSectors);
void ProcessSectors(TAKSContext& aks, TLapTimes& lap, const TJson* sectors);
// Live events: a sector or a section of a car's lap in progress.
void ProcessLiveSector(TAKSContext& aks, const TJson* value);
void ProcessLiveSection(TAKSContext& aks, const TJson* value);

// Classes and the entry list: each record has its own guard, which writes
// the record's line to the processing log and goes on with the next record.
// True when every record was read.
bool ProcessClasses(TAKSContext& aks, const TJson* value);
bool ProcessEntry(TAKSContext& aks, const TJson* value);
// Guarded by its caller.
void ProcessStartingGrid(TAKSContext& aks, const TJson* value);

// Standings and flag records; guarded by their caller.
void ProcessStandings(TAKSContext& aks, const TJson* value);
void ProcessFlags(TAKSContext& aks, const TJson* value);
// One flag record, from the session's list or (fromLiveEvents) from the
// live events; guarded by its caller.
void ProcessFlag(TAKSContext& aks, const TJson* flag, bool fromLiveEvents);
// The FlagTimes rows of a flags message that wait for their step (the
// message planned and wrote rows until the context's StepTimeUp said its
// time was used): whether some wait, and a step of them (until StepTimeUp
// again, or every one when the context has none); true when some still
// wait.
bool FlagRowsPending();
bool WriteFlagRowsStep(TAKSContext& aks);

// The sector name of a sector number: "S" and the number padded on the left
// with "0" to two characters ("S01", "S10", "S100").
std::string SectorName(std::string_view number);
