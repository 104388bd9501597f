/*
 * Ranks the viewed cars by where they are on the circuit and keeps what hangs on that ranking:
 * TrackPosition, the team car's copy and the live gap text. A full update sorts the field into
 * TrackOrder and PitOrder, then joins them into CombinedOrder, road cars first, turned in a race
 * so that the head car leads. The orders hold indexes into the car list behind a filler in slot 0,
 * so deleting a car has to renumber the stored indexes. The single-car update and the lead-lap
 * search read the orders as they stand.
 */
#include "model/TrackOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/CarCopy.h"
#include "model/CarPicture.h"
#include "model/KeptOrder.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

// Upper limit on the decimals of the live gap text; a smaller LiveSession.Decimals wins, so 4 here
// and 3 there show 3.
int32_t LiveSectionsDecimals = 4;

namespace {

// While a drain of the record feed runs, the team car's copy takes the
// car's values on each crossing; the whole copy is refreshed when the drain
// ends (SettleTeamCarInfo).
bool TeamCarRecordsDeferred = false;

}  // namespace

namespace {

bool TrackOrderStartsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

// Exact text test with the length known at compile time (no library call).
template <size_t N>
bool IsText(const std::string& text, const char (&literal)[N]) {
  // N counts the literal's closing zero, so "Active" has N = 7 and six characters are compared.
  // The size test comes first to keep memcmp within the text.
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

// Exchanges only the car indexes. The Value fields stay with their slots, which works because
// placing runs while they are still 0.
void Swap(TArrayOfScoreboard& order, size_t slot) {
  std::swap(order[slot].CompetitorIndex, order[slot - 1].CompetitorIndex);
}

// What the track rule compares of a car, side by side for the whole field:
// the insertion below compares each car with many others.
struct TTrackKey {
  int32_t Line = 0;     // Live.LastTrackLineIndex
  int32_t Rank = 0;     // Rank
  double Crossed = 0;   // Live.LastCrossingDateTime
};

// Track rule: the car furthest round the lap first; on the same line the
// earlier crossing; before any crossing, by Rank.
void PlaceOnTrack(TArrayOfScoreboard& order, const std::vector<TTrackKey>& keys) {
  // The new car enters at the end of an order already in sequence and climbs until a comparison
  // fails. Ending at j = 2 leaves the filler in slot 0 untouched.
  for (size_t j = order.size() - 1; j > 1; --j) {
    const TTrackKey& a = keys[order[j].CompetitorIndex];
    const TTrackKey& b = keys[order[j - 1].CompetitorIndex];
    if (a.Line > b.Line) {
      Swap(order, j);
      continue;
    }
    if (a.Line != b.Line) return;
    if (b.Crossed > a.Crossed) {
      Swap(order, j);
      continue;
    }
    if (a.Crossed <= 0 && b.Crossed <= 0 && a.Rank < b.Rank) {
      Swap(order, j);
      continue;
    }
    return;
  }
}

// Pit-in time of the car's latest stop, 0 when it has none.
int32_t PitInTime(const TCompetitorInfo& c) { return c.PitStopList.empty() ? 0 : c.PitStopList.back().StartElapsed; }

// Earlier pit-in time first, cars without a recorded stop last. The pass does not end at the first
// pair already in order. With times 5000 and 0 listed, a new car at 3000 passes the 0 and then the
// 5000, giving 3000, 5000, 0.
void PlaceInPitMerged(TArrayOfScoreboard& order, const ArrayOfCompetitors& cars) {
  for (size_t j = order.size() - 1; j > 1; --j) {
    const int32_t a = PitInTime(cars[order[j].CompetitorIndex]);
    const int32_t b = PitInTime(cars[order[j - 1].CompetitorIndex]);
    if (a > 0 && (b == 0 || a < b)) Swap(order, j);
  }
}

// Cars last seen at or past PitInLineIndex go ahead of the rest; inside each group the higher line
// wins, then the earlier crossing, and equal cars keep their list order.
void PlaceInPitByLine(TArrayOfScoreboard& order, const ArrayOfCompetitors& cars) {
  const int32_t pitIn = PitInLineIndex;
  for (size_t j = order.size() - 1; j > 1; --j) {
    const TCompetitorInfo& a = cars[order[j].CompetitorIndex];
    const TCompetitorInfo& b = cars[order[j - 1].CompetitorIndex];
    const bool aIn = a.Live.LastTrackLineIndex >= pitIn, bIn = b.Live.LastTrackLineIndex >= pitIn;
    if (aIn && !bIn) {
      Swap(order, j);
      continue;
    }
    if (!aIn && bIn) return;
    if (a.Live.LastTrackLineIndex > b.Live.LastTrackLineIndex) {
      Swap(order, j);
      continue;
    }
    if (a.Live.LastTrackLineIndex != b.Live.LastTrackLineIndex) return;
    if (b.Live.LastCrossingDateTime > a.Live.LastCrossingDateTime) {
      Swap(order, j);
      continue;
    }
    return;
  }
}

}  // namespace

// Rebuilds the three orders from the viewed cars; mergePitLane sorts the pit cars by pit-in time
// instead of by last line. The work lists are static to keep their capacity between calls, so two
// calls must not overlap.
void UpdateTrackOrder(bool mergePitLane) {
  ArrayOfCompetitors& cars = ViewList();
  TrackOrder.assign(1, TScoreboard{});
  PitOrder.assign(1, TScoreboard{});
  int32_t leadLap = 0;
  bool anyOnTrack = false;
  static std::vector<TTrackKey> keys;
  static std::vector<int32_t> roadCars;
  // Entries of cars off the road may be left over from an earlier call; only indexes held in
  // roadCars are looked up.
  keys.resize(cars.size());
  roadCars.clear();
  // The track rule ranks the cars on track strictly (a tie left to list
  // order) unless a crossing time is not a number or cars that have not
  // crossed carry different times; then the cars are inserted one by one.
  bool ranked = true;
  bool anyUncrossed = false;
  double uncrossed = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    TCompetitorInfo& c = cars[i];
    c.TrackPosition = 0;
    if (c.CarNumber.empty()) continue;
    const bool active = IsText(c.Status, "Active");
    const bool inPit = !active && c.Status.size() == 6 && SameText(c.Status, "IN PIT");
    // A car still marked as in the pits counts as on the road once its last line is BlendLine. The
    // empty-name test stops a car without a crossing from matching an empty BlendLine.
    const bool onTrack = active || (inPit && !c.Live.LastLineName.empty() && c.Live.LastLineName == BlendLine);
    if (onTrack) {
      const double crossed = c.Live.LastCrossingDateTime;
      keys[i] = TTrackKey{c.Live.LastTrackLineIndex, c.Rank, crossed};
      // A NaN compares false both ways, which would leave the sort without a consistent order.
      if (std::isnan(crossed)) {
        ranked = false;
      } else if (crossed <= 0) {
        // For uncrossed cars with different times, such as 0 and -1, PlaceOnTrack can let Rank
        // decide where the sort would go by time, so such a field takes the insertion path.
        if (anyUncrossed && crossed != uncrossed) ranked = false;
        anyUncrossed = true;
        uncrossed = crossed;
      }
      roadCars.push_back(int32_t(i));
      leadLap = anyOnTrack ? std::max(leadLap, c.CurrentLap) : c.CurrentLap;
      anyOnTrack = true;
    } else if (inPit && c.Number != "PPS") {
      PitOrder.push_back(TScoreboard{int32_t(i), 0});
      if (mergePitLane)
        PlaceInPitMerged(PitOrder, cars);
      else
        PlaceInPitByLine(PitOrder, cars);
    }
  }
  if (ranked) {
    static TKeptOrder kept;
    const auto before = [](int32_t x, int32_t y) {
      const TTrackKey& a = keys[size_t(x)];
      const TTrackKey& b = keys[size_t(y)];
      if (a.Line != b.Line) return a.Line > b.Line;
      if (a.Crossed != b.Crossed) return a.Crossed < b.Crossed;
      if (a.Crossed <= 0 && a.Rank != b.Rank) return a.Rank < b.Rank;
      // The index as last resort makes the order total and agrees with insertion, where equal cars
      // stay in list order.
      return x < y;
    };
    for (const int32_t i : kept.Sort(roadCars, cars.size(), before)) TrackOrder.push_back(TScoreboard{i, 0});
  } else {
    for (const int32_t i : roadCars) {
      TrackOrder.push_back(TScoreboard{i, 0});
      PlaceOnTrack(TrackOrder, keys);
    }
  }

  const TArrayOfScoreboard& overall = ViewOrder();
  const bool race = ViewSession.RunType == "R" && overall.size() > 1;
  const bool unflagged = ViewSession.TrackStatus == "U";
  const bool leaderHasLap = overall.size() > 1 && overall[1].Value >= 1;
  const bool yellow = TrackOrderStartsWith(ViewSession.TrackStatus, 'Y');

  CombinedOrder.assign(1, TScoreboard{});
  CombinedOrder.reserve(TrackOrder.size() + PitOrder.size() - 1);
  static std::vector<TScoreboard> beforeHead;
  beforeHead.clear();
  bool headFound = false;
  auto append = [&cars](const TScoreboard& slot) {
    CombinedOrder.push_back(slot);
    cars[slot.CompetitorIndex].TrackPosition = int32_t(CombinedOrder.size()) - 1;
  };
  for (size_t s = 1; s < TrackOrder.size(); ++s) {
    const int32_t ci = TrackOrder[s].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    TCompetitorInfo& c = cars[ci];
    // Without a completed lap, CurrentLap is derived here: 1 after any elapsed time or a crossing
    // later than the session start, otherwise 0. This has to precede the head test, which reads
    // it.
    if (c.Laps < 1) {
      const bool started = c.ElapsedTime > 0 ||
                           (LiveSession.StartDateTime > 0 && c.Live.LastCrossingDateTime > LiveSession.StartDateTime);
      c.CurrentLap = started ? 1 : 0;
    }
    TrackOrder[s].Value = c.CurrentLap;
    // TrackOrder begins with the car furthest round the lap, who need not lead the race. Cars met
    // before the head are held back and appended after the other road cars: if A, B, C are on laps
    // 9, 10, 9, B is the head and the result is B, C, A.
    if (race && !headFound) {
      // With track status "U", or before the first overall slot has a Value of 1, the head is the
      // car with Rank 1. Later it is the first car on the highest lap found on the road or, under
      // yellow, one whose number starts with "SC".
      const bool head = !unflagged && leaderHasLap ? c.CurrentLap >= leadLap || (yellow && c.Number.rfind("SC", 0) == 0)
                                                   : c.Rank == 1;
      if (head) {
        headFound = true;
        append(TrackOrder[s]);
      } else {
        beforeHead.push_back(TrackOrder[s]);
      }
      continue;
    }
    append(TrackOrder[s]);
    const TCompetitorInfo& head = cars[CombinedOrder[1].CompetitorIndex];
    const bool behindOnLap = c.Live.LastTimeLine < head.Live.LastTimeLine ||
                             (c.Live.LastTimeLine == head.Live.LastTimeLine && c.LastLineTime > head.LastLineTime);
    if (c.Laps < head.Laps && behindOnLap) c.GapToLeaderLaps = std::max(head.Laps - c.Laps, 0);
  }
  if (headFound) {
    for (const auto& slot : beforeHead) append(slot);
  }
  for (size_t s = 1; s < PitOrder.size(); ++s) {
    const int32_t ci = PitOrder[s].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    PitOrder[s].Value = cars[ci].CurrentLap;
    append(PitOrder[s]);
  }

  if (!IsCompetitorIndex(TeamCarIndex, cars)) return;
  TCompetitorInfo& team = cars[TeamCarIndex];
  // While records are deferred, only LevelCarValues runs here. If the view's team car is
  // TeamCarInfo itself, the refresh returns at once, so the object is not levelled with itself.
  if (!TeamCarRecordsDeferred || &team == &TeamCarInfo) {
    RefreshTeamCarInfo(team);
    return;
  }
  LevelCarValues(TeamCarInfo, team);
}

void RefreshTeamCarInfo(TCompetitorInfo& car) {
  if (&car == &TeamCarInfo) return;
  // Refreshed on every crossing of any car, the copy is mostly what it was:
  // it is brought level with the car rather than copied afresh.
  LevelCarCopy(TeamCarInfo, car);
}

// Switching the flag off does not update the copy; SettleTeamCarInfo does that.
void DeferTeamCarRecords(bool deferred) { TeamCarRecordsDeferred = deferred; }

void SettleTeamCarInfo() {
  ArrayOfCompetitors& cars = ViewList();
  if (IsCompetitorIndex(TeamCarIndex, cars)) RefreshTeamCarInfo(cars[TeamCarIndex]);
}

void UpdateLiveGapToAhead(TCompetitorInfo& c) { c.LiveGapToAhead = LiveGapToAheadText(c); }

std::string LiveGapToAheadText(const TCompetitorInfo& c) {
  if (c.Status != "Active" || c.Live.LastTimeLine < 0 || size_t(c.Live.LastTimeLine) >= TrackData.TimeLines.size())
    return {};
  const int64_t g = c.GapOnTrack;
  // A gap of 0 or less brings nothing new to show, so the previous text stands.
  if (g <= 0) return c.LiveGapToAhead;
  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  const int32_t decimals = std::max(std::min(LiveSession.Decimals, LiveSectionsDecimals), 0);
  const std::string time = FormatSeconds(double(g) / 1000.0 / double(k), true, decimals);
  // The limits are 0.1, 0.25 and 0.5 seconds, scaled by the time factor. With k = 10, a gap of
  // 2400 is 0.24 s: not below 1000 but below 2500, so it gets "+".
  const char* mark = g < 100 * k ? "**" : g < 250 * k ? "+" : g < 500 * k ? "*" : "";
  return mark + time;
}

void UpdateTrackPosition(TCompetitorInfo& c) {
  const int32_t line = c.Live.LastTimeLine;
  if (line >= 0 && size_t(line) < TrackData.TimeLines.size()) c.Live.Distance = TrackData.TimeLines[size_t(line)].LapDistance;
  // The orders hold indexes into the view; the car is found there by its key.
  const ArrayOfCompetitors& cars = ViewList();
  // The car passed in need not be an element of the view, hence the search by Number. A car absent
  // from CombinedOrder keeps position 0.
  c.TrackPosition = 0;
  for (size_t slot = 1; slot < CombinedOrder.size(); ++slot) {
    const int32_t index = CombinedOrder[slot].CompetitorIndex;
    if (IsCompetitorIndex(index, cars) && cars[size_t(index)].Number == c.Number) {
      c.TrackPosition = int32_t(slot);
      break;
    }
  }
  UpdateLiveGapToAhead(c);
}

// Returns the index of the car with the largest StartPosition minus Rank, even if no car gained,
// or -1 for an empty field. Ties go to the better Rank: from 10 to 4 and from 8 to 2 both gain 6,
// and the second car wins.
int32_t BiggestMover() {
  if (LiveCompetitors.empty()) return -1;
  int32_t best = 0;
  int64_t bestGain = LiveCompetitors[0].StartPosition - LiveCompetitors[0].Rank;
  for (size_t i = 1; i < LiveCompetitors.size(); ++i) {
    const TCompetitorInfo& c = LiveCompetitors[i];
    const int64_t gain = c.StartPosition - c.Rank;
    if (gain > bestGain || (gain == bestGain && c.Rank < LiveCompetitors[best].Rank)) {
      best = int32_t(i);
      bestGain = gain;
    }
  }
  return best;
}

int32_t LastCarOnLeadLap() {
  const auto qualifies = [](const TCompetitorInfo& c) {
    return c.Status == "Active" && !c.Live.LastLineName.empty() && !TrackOrderStartsWith(c.Live.LastLineName, 'P') &&
           c.ClassName != "Safety" && !c.TrackStatus.empty() && !TrackOrderStartsWith(c.TrackStatus, 'K') &&
           !TrackOrderStartsWith(c.TrackStatus, 'C');
  };
  const int64_t last = int64_t(TrackOrder.size()) - 1;
  // Scans downward from a slot to slot 1, stopping at a slot without a car.
  const auto scan = [&](int64_t from) -> int32_t {
    for (int64_t s = from; s >= 1; --s) {
      const int32_t ci = TrackOrder[s].CompetitorIndex;
      if (!IsCompetitorIndex(ci, LiveCompetitors)) return -1;
      if (qualifies(LiveCompetitors[ci])) return ci;
    }
    return -1;
  };
  if (LiveSession.RunType != "R") return scan(last);
  int64_t leaderSlot = -1;
  for (int64_t s = last; s >= 1; --s) {
    const int32_t ci = TrackOrder[s].CompetitorIndex;
    if (!IsCompetitorIndex(ci, LiveCompetitors)) break;
    if (LiveCompetitors[ci].LivePosition == 1) {
      leaderSlot = s;
      break;
    }
  }
  if (leaderSlot < 0) return -1;
  // In a race the search starts with the car directly ahead of the leader on the road, wrapping to
  // the last slot when the leader is in slot 1. With five slots and the leader in slot 3, it tries
  // 2 and 1, then 5 downward, which can end at the leader.
  const int32_t found = scan(leaderSlot == 1 ? last : leaderSlot - 1);
  return found >= 0 ? found : scan(last);
}

// newIndexOf is addressed by old index and gives the new one, or -1 for a removed car. Indexes
// outside it also become -1.
void RemapCompetitorIndexes(const std::vector<int32_t>& newIndexOf) {
  const auto remap = [&newIndexOf](int32_t index) {
    return index >= 0 && size_t(index) < newIndexOf.size() ? newIndexOf[index] : -1;
  };
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder}) {
    if (order->empty()) continue;
    // The filler is carried over first so that cars still start at slot 1. Slots of removed cars
    // are dropped and later ones close up, each with its Value.
    TArrayOfScoreboard kept(1, (*order)[0]);
    for (size_t s = 1; s < order->size(); ++s) {
      const int32_t index = remap((*order)[s].CompetitorIndex);
      if (index < 0) continue;
      kept.push_back(TScoreboard{index, (*order)[s].Value});
    }
    *order = std::move(kept);
  }
  for (ArrayOfLeaders* list : {&ClassList, &ClassLeaders}) {
    // Class entries stay even when their leader is gone; only the index becomes -1.
    for (auto& cls : *list) cls.LeaderIndex = remap(cls.LeaderIndex);
  }
  TeamCarIndex = remap(TeamCarIndex);
  for (TSessionInfo* session : {&LiveSession, &ViewSession}) {
    session->NonTowBestCar = remap(session->NonTowBestCar);
    session->LastLeadLapCar = remap(session->LastLeadLapCar);
  }
}

void DeleteCompetitor(int32_t index) {
  if (!IsCompetitorIndex(index, LiveCompetitors)) return;
  std::vector<int32_t> newIndexOf(LiveCompetitors.size());
  for (size_t i = 0; i < newIndexOf.size(); ++i) {
    // Deleting index 1 of four cars gives 0, -1, 1, 2.
    newIndexOf[i] = int32_t(i) < index ? int32_t(i) : int32_t(i) == index ? -1 : int32_t(i) - 1;
  }
  // The picture has to be released before the erase, after which this index names the next car or
  // none.
  ReleaseCarPicture(LiveCompetitors[index]);
  LiveCompetitors.erase(LiveCompetitors.begin() + index);
  RemapCompetitorIndexes(newIndexOf);
}
