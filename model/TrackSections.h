#pragma once
// The track's sections and timing lines, completed and ordered.
//
// Sections and lines reach TrackData from the feed's track definition, the
// supplier feed, a stored session, a snapshot, the track map's definition
// file and the track editor. BuildTrackSections then adds
// the standard pit and lap sections, derives missing distances of sections
// and lines from each other, sorts both along the lap, measures the custom
// sections, prepares DefaultLap, YellowLap and MinimumSectionTimes and moves
// every car's section times and each class's section bests to the positions
// of the new section order.
//
// Distances along the lap are metres from the control line (negative = not
// known yet); section and track lengths are miles. Call with FeedBufferLock
// held: everything here changes the session model.

#include <cstdint>
#include <string>

struct TCompetitorInfo;

// Metres in a mile.
constexpr double kMetresPerMile = 1609.344;

// The track map's point file; its definition file is the same path with the
// extension ".ini" (aliases, label places, custom sections).
extern std::string TrackMapFile;
// Lines at which stints start and end ("" when not set); found or added by
// every build.
extern std::string StintStartLine;
extern std::string StintEndLine;

// The track definition file of a map point file: the path with the first
// "_Pit" of its file name removed (exact case), so that a pit-lane point file
// shares the definition file of its track, and the extension replaced by
// ".ini"; "" for an empty path. The one naming of the file for its readers
// and writers.
std::string TrackDefinitionFileOf(const std::string& MapFile);
// The track definition file of TrackMapFile.
std::string TrackDefinitionFileName();

// The default-lap file of the current track: DataFolder + track name +
// "_DefaultLap.lap". The track name comes from the feed, so it is cleaned of
// characters a file name cannot hold (a "/" cannot lead out of the folder).
std::string DefaultLapFileName();

// Rebuilds the sections of TrackData from its timing lines and realigns
// every car's section times. Failures are raised to the caller.
void BuildTrackSections(bool Rebuild = true);

// The same build for the feed's moves of its control lines, which may come
// with every crossing: the track, the class bests and the cars' current
// sections are done at once, the realignment of the cars' laps and optimal
// laps waits for FinishDeferredRealignment, so that a drain of many moves
// realigns each car once. Until then a car's laps are at the places of an
// earlier section order: RealignDeferredCompetitor(car) realigns one car
// before its own laps are read or written.
void BuildTrackSectionsDeferred();
// Whether cars wait for their realignment.
bool RealignmentDeferred();
// Realigns that car's laps now when they wait.
void RealignDeferredCompetitor(TCompetitorInfo& c);
// Realigns every car that waits, puts the session bests together again
// from the cars' bests and ranks the field's bests (RecalcAllSectionBests).
// Nothing when no car waits. The feed decoder calls it at the end of each
// drain; every read of the model (TModelReadGuard) and every record other
// than a line crossing calls it first.
void FinishDeferredRealignment();
// Drops the waiting realignment (the cars are gone).
void ForgetDeferredRealignment();

// The work of the realignments BuildTrackSections made, counted for tests
// and benchmarks: laps looked at, laps whose entries had to move, and cars
// whose section bests were worked out again from all their laps.
struct TRealignmentCounters {
  uint64_t LapsLooked = 0;
  uint64_t LapsMoved = 0;
  uint64_t CarsRescanned = 0;
};
extern TRealignmentCounters RealignmentCounters;

// Adds the user's custom sections of the track from its definition file.
void LoadCustomSections();

// Writes DefaultLap to the current track's default-lap file.
void SaveDefaultLapFile();
