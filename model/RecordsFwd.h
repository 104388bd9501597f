#pragma once
// Forward declarations of the model's records, for headers that name a record
// only through a pointer, a reference, a parameter or an extern declaration.
// Such a header includes this one instead of the record's own header, so that
// a change to a record rebuilds only the sources that use its members; the
// sources include the record headers they use.
//
// The list aliases are repeated here exactly as their headers define them
// (an alias may be declared more than once when it names the same type).

#include <cstddef>
#include <vector>

template <class T, size_t N>
class TBlockList;

// model/CompetitorRecords.h: the car.
struct TCompetitorInfo;
using ArrayOfCompetitors = std::vector<TCompetitorInfo>;

// model/DriverRecords.h: the car's drivers and stints.
struct TTeamDriver;
struct TStint;

// model/LapRecords.h: laps, sections and line crossings.
struct TSectionTimes;
struct TCrossingInfo;
struct TLapTimes;
using TLapTimesArray = TBlockList<TLapTimes, 16>;
struct TLineCrossings;
struct TLapDetails;
struct TLapInfo;

// model/LapOrder.h and model/LapScans.h: what the car keeps about its laps.
struct TLapTimeOrder;
struct TLapScanMemo;

// model/SessionRecords.h: the session.
struct TValuePair;
struct TSessionInfo;

// model/OrderRecords.h: the orders.
struct TScoreboard;
using TArrayOfScoreboard = std::vector<TScoreboard>;

// model/ClassRecords.h: the classes.
struct TClassLeader;
using ArrayOfLeaders = std::vector<TClassLeader>;

// model/TelemetryRecords.h: telemetry.
struct TTelemetryData;
class TTelemetrySampleList;
struct ArrayOfTelemetryData;
using ArrayOfTelemLog = std::vector<ArrayOfTelemetryData>;

// model/FlagRecords.h: flag periods.
struct TFlagInfo;
using ArrayOfFlagInfo = std::vector<TFlagInfo>;

// model/TrackRecords.h: the track.
struct TSectionData;
struct TTimeLine;
struct TTrackData;

// model/HeatMapRecords.h: heat maps.
struct THeatMap;
using ArrayOfHeatMap = std::vector<THeatMap>;

// model/ReplayRecords.h: the replay copy.
struct TReplayState;
