#pragma once
// Section bests of the session model: each car's optimal lap (its best time of
// every section), the class and session bests, the per-section ranks of the
// field, and the difference records the split and best-lap windows show.

#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"
#include "model/LapRecords.h"

// Sum of the section times of the standard sections (type letters containing
// "S") of a lap record; 0 as soon as one of them is below 1, or, when
// `noTime` is above 0, at least `noTime`.
int64_t SumStandardSections(const TLapTimes& lap, int64_t noTime = 0);

// The lap time of a best-sectors record (a car's optimal lap, the class and
// session bests): the sum of its standard sections, 0 until every one of them
// has a time. A section kept at one hour (k x 3,600,000) has none.
int64_t OptimalLapTime(const TLapTimes& bests);

// Propagates car C's best of section s to the session and class bests.
void UpdateBestSection(TCompetitorInfo& C, int32_t s);

// Recomputes C's best of section s from its laps; s < 0 does every section and
// re-sums the optimal lap.
void UpdateSectionTimes(TCompetitorInfo& C, int32_t s);

// Ranks the live field per section and by lap time for the best lap, the
// optimal lap and the best rolling lap of every car.
void RecalcSectionBests();

// Fills C's four difference records against the reference car and the class or
// session bests.
void UpdateBestDeltas(TCompetitorInfo& C);

// RecalcSectionBests, then UpdateBestDeltas for every live car.
void RecalcAllSectionBests();

// The user's recompute of the optimal laps: every car's bests propagated to
// the session and class bests again (UpdateBestSection of every section),
// or with EverySectionTime every car's section times recomputed from its
// laps (UpdateSectionTimes of all sections).
void RecomputeSectionBests(bool EverySectionTime);

// The analysis windows' "Recalculate": every live car's section times
// recomputed from its laps (UpdateSectionTimes of all sections), in list
// order, then the field ranked again (RecalcSectionBests). One write of the
// model: the caller holds FeedBufferLock.
void RecalculateLiveSectionTimes();

// The same result as RecalcAllSectionBests, for the line crossings: it
// remembers what the last pass ranked and compared, re-ranks only the
// sections whose times changed since, puts back ranks that a copied record
// overwrote, and rebuilds the difference records only of cars whose records,
// reference car or bests changed. RecalcAllSectionBests starts it afresh.
void RefreshSectionBests();

// The next RefreshSectionBests makes a full pass, as after a new track or
// session.
void ForgetSectionBests();

// Tells the next RefreshSectionBests that the best lap, optimal lap or best
// rolling lap of live car C (their times, lap times or section ranks) may
// have been written: it reads that car again. Every writer of those records
// calls it; a car it is not called for keeps what the last pass read of it
// (a record list that moved or changed length is read again all the same).
void SectionBestsChanged(const TCompetitorInfo& C);

// D := A - B section by section, then ranks D's sections by the time lost.
// A's and B's section lists are sized to the track's sections.
TLapTimes& LapDifference(TLapTimes& D, TLapTimes& A, TLapTimes& B, bool byRatio);

// Sets the SectionRank of every entry of D (the differences) with A (the
// base lap) as the reference for ratios.
void RankSectionDeltas(std::vector<TSectionTimes>& D, const std::vector<TSectionTimes>& A, bool byRatio);
