/*
 * Turns a car's latest line crossing into live values: time to the line against a reference lap
 * and the leader's lap, a rolling lap, a projected lap time and a place. The deltas come first
 * because the projection adds them to a known lap time; the rolling lap follows, being one source
 * of the projection and its replacement on ovals outside races. Results go into the car record,
 * and each path through the ranking ends by rebuilding the class scoreboard. Small lookups turn an
 * index out of range into null or 0. The lap average stands apart and works on any lap list.
 */
#include "model/CompetitorRecords.h"
#include "model/LineRanking.h"

#include <algorithm>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Orders.h"
#include "model/SessionLogs.h"
#include "model/Settings.h"
#include "model/SectionBests.h"

namespace {

// Row number (from 1) of the car's crossing among this lap's crossings of the
// line under the flag, ordered by time to the line; -1 when it has none.
int32_t LineCrossingQueryRank(const std::string& line, int32_t lap, const std::string& flag,
                              const std::string& number) {
  // A null log also gives -1, so the caller cannot tell it from a car without a crossing.
  ICrossingLog* log = SessionLogs().Crossings;
  return log ? log->LineRank(line, lap, flag, number) : -1;
}

// Time units per millisecond: 600000 * k is ten minutes and 3600000 * k one hour at any clock
// resolution.
int64_t TimeFactor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

const TCrossingInfo* CrossingOf(const TLapTimes& lap, int32_t line) {
  return line >= 0 && line < static_cast<int32_t>(lap.Crossings.size()) ? &lap.Crossings[line] : nullptr;
}

// A lap that is present may still have no time, so callers test LapTime or the crossing
// themselves.
const TLapTimes* LapOf(const TCompetitorInfo& C, int64_t lap) {
  return lap >= 0 && lap < static_cast<int64_t>(C.LapTimes.size()) ? &C.LapTimes[lap] : nullptr;
}

int64_t SectionTimeOf(const TLapTimes* lap, size_t s) {
  return lap && s < lap->Sections.size() ? lap->Sections[s].SectionTime : 0;
}

// Time from the start of a stored lap to its crossing of line T; 0 when the
// lap lacks the elapsed time or the crossing.
int64_t TimeToLineIn(const TLapTimes& lap, int32_t T) {
  const TCrossingInfo* x = CrossingOf(lap, T);
  if (lap.ElapsedTime <= 0 || !x || x->ElapsedTime <= 0) return 0;
  // The lap's start is its end minus its length: a lap of 90000 ending at 500000 began at 410000,
  // so a crossing at 440000 gives 30000. A crossing at the very start gives 0, which callers read
  // as no time.
  return x->ElapsedTime - (lap.ElapsedTime - lap.LapTime);
}

// Slots count places from 1. The result is null for a slot past the order or an index outside
// LiveCompetitors, so an outdated row is harmless to look up.
const TCompetitorInfo* CarInSlot(const TArrayOfScoreboard& order, size_t slot) {
  if (slot >= order.size()) return nullptr;
  const int32_t i = order[slot].CompetitorIndex;
  return i >= 0 && i < static_cast<int32_t>(LiveCompetitors.size()) ? &LiveCompetitors[i] : nullptr;
}

// Measures one full round from line T to line T: the latest crossing minus the one stored with the
// last completed lap, such as 500000 - 410000 = 90000.
void RollingLap(TCompetitorInfo& C, int32_t T) {
  const int32_t lastElapsed = C.Live.LastLineElapsed;
  const TLapTimes* lap = LapOf(C, C.Laps);
  const TCrossingInfo* before = lap ? CrossingOf(*lap, T) : nullptr;
  // When the last car over the line was this car itself, its gap on track is its own round and can
  // stand in for the rolling lap.
  const bool alone = C.PriorCar == C.Number;
  if (lastElapsed < 1 || !before) {
    C.RollingLapTime = alone ? C.GapOnTrack : 0;
    return;
  }
  int64_t rolling = 0;
  bool measured = false;
  const TLapTimes* next = LapOf(C, static_cast<int64_t>(C.Laps) + 1);
  const TCrossingInfo* same = next ? CrossingOf(*next, T) : nullptr;
  // The control-line crossing that ends a lap is stored with the next lap. If lap Laps + 1 already
  // holds an earlier passage, that one starts the round; measuring from lap Laps would span a lap
  // too many.
  if (T == TrackData.ControlLineIndex && same && same->ElapsedTime > 0 && same->ElapsedTime != lastElapsed &&
      same->ElapsedTime <= lastElapsed) {
    rolling = lastElapsed - same->ElapsedTime;
    measured = true;
  } else if (before->ElapsedTime > 0) {
    rolling = lastElapsed - before->ElapsedTime;
    measured = true;
  } else {
    // With no earlier time at T, RollingLapTime keeps its old value unless the crossing on the
    // current lap names the car as its own prior car.
    const TLapTimes* current = LapOf(C, C.CurrentLap);
    const TCrossingInfo* x = current ? CrossingOf(*current, T) : nullptr;
    if (x && x->PriorCar == C.Number) C.RollingLapTime = C.GapOnTrack;
    return;
  }
  if (measured && rolling < 1 && C.GapOnTrack > 0 && alone) rolling = C.GapOnTrack;
  C.RollingLapTime = static_cast<int32_t>(rolling);
}

// Keeps a snapshot of the car at its fastest round. An equal time does not replace the stored one,
// and nothing is kept until the car has completed two laps.
void BestRollingLap(TCompetitorInfo& C, int32_t T) {
  if (C.Laps <= 1 || C.RollingLapTime <= 0) return;
  if (C.BestRollingLap.LapTime != 0 && C.RollingLapTime >= C.BestRollingLap.LapTime) return;
  TLapTimes best;
  best.Rank = C.Rank;
  best.ClassRank = C.ClassRank;
  best.Lap = C.CurrentLap;
  best.LapTime = C.RollingLapTime;
  best.ElapsedTime = C.Live.LastLineElapsed;
  best.Driver = C.DriverName;
  best.TrackStatus = C.TrackStatus;
  best.LapStatus = C.Status;
  best.GapOnTrack = C.GapOnTrack;
  best.MinimumGap = C.MinimumGap;
  best.MinGapOnStraights = C.MinGapOnStraights;
  best.PriorCar = C.PriorCar;
  best.TowStatus = C.TowStatus;
  const TLapTimes* current = LapOf(C, C.CurrentLap);
  const TLapTimes* previous = LapOf(C, static_cast<int64_t>(C.CurrentLap) - 1);
  const size_t N = TrackData.SectionList.size();
  best.Sections.resize(N);
  // A round that ends at T began in the lap before, so sections not yet timed on the current lap
  // come from the previous one.
  for (size_t s = 0; s < N; ++s) {
    if (SectionTimeOf(current, s) > 0)
      best.Sections[s] = current->Sections[s];
    else if (previous && s < previous->Sections.size())
      best.Sections[s] = previous->Sections[s];
  }
  const size_t lines = TrackData.TimeLines.size();
  best.Crossings.resize(lines);
  for (size_t l = 0; l < lines; ++l) {
    const TLapTimes* from = static_cast<int32_t>(l) <= T ? current : previous;
    if (from && l < from->Crossings.size()) best.Crossings[l] = from->Crossings[l];
  }
  C.BestRollingLap = std::move(best);
}

// The place in the overall order that projection p gives: up from the car's
// rank while it is faster than the best lap of the car in the slot above.
int32_t ProjectedPlace(const TCompetitorInfo& C, int64_t p) {
  int32_t place = C.Rank;
  // From rank 5 with p = 89500, a best of 89700 in slot 4 is beaten and 89400 in slot 3 is not:
  // place 4. An equal time does not pass.
  while (place > 1) {
    const TCompetitorInfo* above = CarInSlot(PositionOrder, place - 1);
    if (!above || !(p < above->FastTime)) break;
    --place;
  }
  return place;
}

void OvalQualifying(TCompetitorInfo& C, int64_t projection) {
  const int64_t k = TimeFactor();
  const int32_t sessionLaps = LiveSession.QRollingLaps;
  int64_t total = 0;
  if (projection < 600000 * k) {
    const int64_t lapTime = C.RollingLapTime > 0 ? C.RollingLapTime : projection;
    // Laps already run plus the expected time for the rest: 2 of 4 laps in 80000 and a rolling lap
    // of 39500 give 80000 + 2 * 39500 = 159000.
    total = C.QRollingTotal + lapTime * (sessionLaps - C.QRollingLaps);
  }
  C.QTotalPlusBase = static_cast<int32_t>(total);
  if (total < 1) {
    C.LivePosition = -1;
  } else {
    const size_t lastSlot = QRollingOrder.empty() ? 0 : QRollingOrder.size() - 1;
    size_t slot = 1;
    while (slot < lastSlot) {
      const TCompetitorInfo* X = CarInSlot(QRollingOrder, slot);
      if (!X) break;
      // The walk passes cars with a lower QDay, the car's own slot, and full runs with a smaller
      // total. It stops at a run with a different lap count unless one of the first two applies.
      const bool behind = C.QDay > X->QDay || static_cast<int32_t>(slot) == C.QualifyingPosition ||
                          (X->QRollingLaps == sessionLaps && X->QRollingTotal < total);
      if (!behind) break;
      ++slot;
    }
    int32_t place = static_cast<int32_t>(slot);
    // The car's own slot was stepped over on the way down and must not count: a car qualified 3rd
    // that stops at slot 5 gets place 4.
    if (C.QualifyingPosition > 0 && place > C.QualifyingPosition) --place;
    C.LivePosition = place;
  }
  const std::string flag = LiveSession.TrackStatus.empty() ? "G" : LiveSession.TrackStatus.substr(0, 1);
  C.PPlusBase = LineCrossingQueryRank(C.Live.LastLineName, C.Laps + 1, flag, C.Number);
}

}  // namespace

// Reads the latest crossing from C.Live, LastLineTime and LastRecordElapsed, so these must be up
// to date before the call.
void LineCrossingRanking(TCompetitorInfo& C) {
  SectionBestsChanged(C);  // the best rolling lap
  const int64_t k = TimeFactor();
  const int32_t T = C.Live.LastTimeLine;
  const int32_t L = C.Laps + 1;

  // A car that is not active loses its deltas and projection but still sorts in its class by its
  // best time; its rolling lap is left as it was.
  if (C.Status != "Active") {
    C.LivePosition = 0;
    C.ProjectedLapTime = 0;
    C.SectionDelta = 0;
    C.LeaderDelta = 0;
    C.LiveDelta = 0;
    C.ClassOrderMark = static_cast<int32_t>(C.FastTime);
    BuildClassScoreboard();
    return;
  }

  int64_t liveDelta = 0, timeToLine = 0, sectionDelta = 0, leaderDelta = 0;
  C.LiveDriverID = C.Drivers.size() >= 2 && !C.DriverName.empty() ? AddDriver(C.DriverName, C) : -1;

  // The reference lap: the current driver's best lap, else the car's.
  const TLapTimes* R = &C.BestLap;
  bool driverBest = false;
  if (C.LiveDriverID >= 0 && C.LiveDriverID < static_cast<int32_t>(C.Drivers.size())) {
    const TLapTimes* lap = LapOf(C, C.Drivers[C.LiveDriverID].FastLap);
    if (lap && lap->LapTime > 0) {
      R = lap;
      driverBest = true;
    }
  }
  const bool race = LiveSession.RunType == "R";
  // X may be C itself, in which case the leader delta compares the car with its own best lap.
  const TCompetitorInfo* X = CarInSlot(race ? BestLapOrder : PositionOrder, 1);

  int64_t refTime = 0, leaderTime = 0, defaultTime = 0;
  if (!UseSectionTime) {
    timeToLine = C.LastLineTime - C.LastRecordElapsed;
    refTime = TimeToLineIn(*R, T);
    // Without a reference crossing the car is compared with itself, which makes the live delta 0
    // instead of a full time to the line.
    if (refTime == 0) refTime = timeToLine;
    if (X) {
      leaderTime = TimeToLineIn(X->BestLap, T);
      if (leaderTime != 0) leaderDelta = timeToLine - leaderTime;
    }
    if (const TCrossingInfo* d = CrossingOf(DefaultLap, T)) defaultTime = d->ElapsedTime;
  } else {
    const TLapTimes* lap = LapOf(C, L);
    for (size_t s = 0; s < TrackData.SectionList.size(); ++s) {
      const TSectionData& sec = TrackData.SectionList[s];
      if (sec.Name.empty() || sec.SectionType.find('S') == std::string::npos) continue;
      const int64_t t = SectionTimeOf(lap, s);
      // A section the car has not timed on this lap is left out of all sums, so the other laps get
      // no credit for it.
      if (t <= 0) continue;
      timeToLine += t;
      if (DefaultLap.LapTime > 0 && SectionTimeOf(&DefaultLap, s) > 0) defaultTime += SectionTimeOf(&DefaultLap, s);
      const int64_t r = SectionTimeOf(R, s);
      if (r > 0) {
        refTime += r;
        sectionDelta += t - r;
      }
      const int64_t x = X ? SectionTimeOf(&X->BestLap, s) : 0;
      if (x > 0) {
        leaderTime += x;
        leaderDelta += t - x;
      }
    }
  }
  if (refTime > 0) {
    // Negative means faster than the reference: 30000 to the line against 30200 gives -200.
    liveDelta = timeToLine - refTime;
    if (liveDelta == 0 && sectionDelta != 0) liveDelta = sectionDelta;
  }
  C.TimeToLine = timeToLine;
  C.LiveDelta = static_cast<int32_t>(liveDelta);
  C.SectionDelta = static_cast<int32_t>(sectionDelta);
  C.LeaderDelta = static_cast<int32_t>(leaderDelta);

  RollingLap(C, T);
  BestRollingLap(C, T);

  // The projected lap time, from the first source that has one.
  int64_t projection = -1;
  const TLapTimes* fast = LapOf(C, C.FastLap);
  const TCompetitorInfo* leader = CarInSlot(PositionOrder, 1);
  if (driverBest) {
    // A best lap of 90000 and a live delta of -200 project 89800.
    projection = R->LapTime + liveDelta;
  } else if (fast && fast->LapTime > 0) {
    projection = fast->LapTime + liveDelta;
  } else if (C.BestLap.LapTime >= 1 && C.BestLap.LapTime < 3600000 * k) {
    projection = C.BestLap.LapTime + liveDelta;
  } else if (leader && leaderTime >= 1 && C.ElapsedTime >= 1) {
    // A car without a lap of its own takes the leader's time plus its loss at this line: 88000 +
    // 30500 - 30000 = 88500.
    projection = leader->FastTime + timeToLine - leaderTime;
  } else if (C.RollingLapTime >= 1) {
    projection = C.RollingLapTime;
  } else if (DefaultLap.LapTime > 0) {
    projection = DefaultLap.LapTime + timeToLine - defaultTime;
  }
  C.ProjectedLapTime = static_cast<int32_t>(projection);
  // The class order sorts by the better of best lap and projection: 90000 and 89800 give 89800. A
  // value below 1 means none and must not win the minimum.
  if (projection < 1)
    C.ClassOrderMark = static_cast<int32_t>(C.FastTime);
  else if (C.FastTime < 1)
    C.ClassOrderMark = static_cast<int32_t>(projection);
  else
    C.ClassOrderMark = static_cast<int32_t>(std::min<int64_t>(C.FastTime, projection));

  // In a race LivePosition is not touched, since a projected lap time does not decide the place.
  if (race) {
    BuildClassScoreboard();
    return;
  }

  C.LivePosition = 0;
  // This replaces the projection only for the place and the shown time; ClassOrderMark above keeps
  // the earlier one.
  if (TrackData.OvalTrack && C.RollingLapTime > 0 && C.RollingLapTime < 600000 * k) {
    projection = C.RollingLapTime;
    C.ProjectedLapTime = static_cast<int32_t>(projection);
  }
  const bool qualifying = LiveSession.RunType == "Q";
  if (!TrackData.OvalTrack || !qualifying) {
    // Without a projection (-1) there is nothing to move the car up with.
    if (projection >= 1 && (projection < C.FastTime || C.FastTime < 1))
      C.LivePosition = ProjectedPlace(C, projection);
    else
      C.LivePosition = C.Rank;
  } else {
    OvalQualifying(C, projection);
  }
  BuildClassScoreboard();
}

int32_t AverageLapTime(const TLapTimesArray& laps, int32_t maxTime, const std::string& flagFilter,
                       const std::string& lapStatusFilter) {
  if (maxTime == 0) maxTime = MaxLapTime;
  int64_t sum = 0;
  int64_t count = 0;
  for (const auto& lap : laps) {
    if (lap.LapTime <= 0) continue;
    // If the MaxLapTime setting is 0 as well, there is no upper limit. A lap exactly at the limit
    // does not count.
    if (maxTime != 0 && lap.LapTime >= maxTime) continue;
    if (!flagFilter.empty() && !SameText(lap.TrackStatus, flagFilter)) continue;
    if (!lapStatusFilter.empty() && !SameText(lap.LapStatus, lapStatusFilter)) continue;
    sum += lap.LapTime;
    ++count;
  }
  if (count == 0) return 0;
  // Laps of 90000 and 90001 average 90000.5, which rounds to the even 90000.
  return static_cast<int32_t>(RoundHalfEven(static_cast<double>(sum) / static_cast<double>(count)));
}

void TraceMessage(const std::string&) {}
