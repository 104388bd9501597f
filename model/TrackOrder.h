#pragma once
// The physical order of the field: cars on the road (`TrackOrder`), cars in
// the pit lane in the order they rejoin (`PitOrder`), and the two joined,
// starting at the race leader (`CombinedOrder`), with the small services that
// sit on the same road.

#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"

// Decimals of the live sections ("LiveSections" "Digits", 4 by default); the
// on-track gap text shows no more than these.
extern int32_t LiveSectionsDecimals;

// Rebuilds the three orders and each car's TrackPosition, corrected
// CurrentLap and laps behind the head of the field; refreshes `TeamCarInfo`.
// mergePitLane orders the pit lane by pit-in time instead of by line.
void UpdateTrackOrder(bool mergePitLane);

// Refreshes `TeamCarInfo` from the team car: every value of the car but its
// lap lists (LapTimes, LapsByTime, QRollingLapList), which the copy leaves
// empty. The live displays read the team car's values, best laps and
// differences from the copy, never its laps, and a copy of the laps would
// cost the whole race on every crossing.
void RefreshTeamCarInfo(TCompetitorInfo& car);

// Within a drain of the record feed every crossing rebuilds the orders, and
// a whole refresh of `TeamCarInfo` on each would read all of the team car's
// records each time, though only the windows read the records of the copy,
// after the drain. While deferred, UpdateTrackOrder brings only the copy's
// values level (LevelCarValues: every member the model reads of it, the best
// lap among them). SettleTeamCarInfo, which the decoder calls when a drain
// has no complete record left, refreshes the copy whole: after a drain it
// equals the team car as the drain left it.
void DeferTeamCarRecords(bool deferred);
void SettleTeamCarInfo();

// The car's LiveGapToAhead text: its gap on track with a closeness mark.
void UpdateLiveGapToAhead(TCompetitorInfo& c);
// The text UpdateLiveGapToAhead would leave in the car's LiveGapToAhead,
// worked out without writing the car.
std::string LiveGapToAheadText(const TCompetitorInfo& c);

// The car's place on the road from its last timing line: its lap distance
// at that line (when the line is known), its slot in `CombinedOrder`
// (TrackPosition, 0 when it is in no order) and its on-track gap text.
void UpdateTrackPosition(TCompetitorInfo& c);

// Index in `LiveCompetitors` of the car that gained most places since the
// start; -1 for an empty list.
int32_t BiggestMover();

// Index in `LiveCompetitors` of the last car still on the leader's lap; -1
// when none.
int32_t LastCarOnLeadLap();

// Removes one car from `LiveCompetitors`; every order and index of the model
// that named a car is kept pointing at the same cars.
void DeleteCompetitor(int32_t index);

// After cars of `LiveCompetitors` were removed or reordered: newIndexOf[old]
// is each old index's new index (-1 for a removed car). Every order drops the
// removed cars and takes the new indexes, and so do `TeamCarIndex`, the class
// leaders and the session's car indexes.
void RemapCompetitorIndexes(const std::vector<int32_t>& newIndexOf);
