/*
 * Sorts the cars of the view list into the overall, best-lap, non-tow, last-lap and class orders,
 * and writes the resulting positions and gaps back into the cars. An order holds indexes into the
 * car list, not cars, so it has meaning only together with the list it was built from. The
 * builders size an order to the car count plus one, fill it from slot 1, cut it to the filled
 * length and then walk it to hand out positions. BuildOverallScoreboard has to run before
 * BuildStatusScoreboard, which compares the Rank it writes. The results go into shared globals, so
 * the builders must not run side by side.
 */
#include "model/Orders.h"

#include <functional>

#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/GapTexts.h"
#include "model/KeptOrder.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

namespace {

bool StartsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

int32_t ViewFactor() { return TimeFactorOrOne(ViewSession.TimeFactor); }

// Insertion of the car in the last slot: it moves up while `before` says it
// comes ahead of the car above it. Only the competitor indexes move.
void MoveUp(TArrayOfScoreboard& order, size_t slot, const ArrayOfCompetitors& cars,
            const std::function<bool(const TCompetitorInfo&, const TCompetitorInfo&)>& before) {
  // Slot 1 is the top, so the loop never touches slot 0. The indexes are used unchecked and must
  // be valid for `cars`. Where `before` is false for equal cars, the one earlier in the list stays
  // ahead. Value can stay behind because it is filled in only after sorting.
  while (slot > 1 && before(cars[order[slot].CompetitorIndex], cars[order[slot - 1].CompetitorIndex])) {
    std::swap(order[slot].CompetitorIndex, order[slot - 1].CompetitorIndex);
    --slot;
  }
}

// More laps come first, then the smaller elapsed time: at 10 laps each, 600000 stands ahead of
// 601000. A negative elapsed time counts as none, and a car above that has none is passed whatever
// its laps.
bool RaceBefore(const TCompetitorInfo& a, const TCompetitorInfo& b) {
  return a.Laps > b.Laps || b.ElapsedTime < 0 ||
         (a.Laps == b.Laps && a.ElapsedTime >= 0 && a.ElapsedTime < b.ElapsedTime);
}

// A FastTime of 0 means no lap set, so a car with a time passes every car without one. Equal times
// go to the smaller second best: with 80000 each, a second best of 80500 passes one of 81000.
bool BestLapBefore(const TCompetitorInfo& a, const TCompetitorInfo& b) {
  if (a.FastTime >= 1) {
    return b.FastTime == 0 || b.FastTime > a.FastTime ||
           (a.FastTime == b.FastTime && a.SecondBestTime >= 1 && b.SecondBestTime > a.SecondBestTime);
  }
  // With no lap time on either side the race-like rule decides: laps first, then elapsed time,
  // where a car without an elapsed time gives way.
  if (a.FastTime == 0 && b.FastTime == 0) {
    return a.Laps > b.Laps ||
           (a.Laps == b.Laps && (b.ElapsedTime < 0 || (a.ElapsedTime >= 0 && a.ElapsedTime < b.ElapsedTime)));
  }
  return false;
}

// Laps-behind count of the race gaps, against the live record of the car
// ahead (its road position is what the live record knows best).
int32_t RaceLapsBehind(const TCompetitorInfo& c, const TCompetitorInfo& aheadView, int32_t aheadIndex) {
  const TCompetitorInfo& live =
      IsCompetitorIndex(aheadIndex, LiveCompetitors) ? LiveCompetitors[aheadIndex] : aheadView;
  if (c.Laps == live.Laps) return 0;
  const bool behindOnLap = c.Live.LastTimeLine < live.Live.LastTimeLine ||
                           (c.Live.LastTimeLine == live.Live.LastTimeLine && live.LastLineTime <= c.LastLineTime);
  if (c.Laps < live.Laps && behindOnLap) return std::max(aheadView.Laps - c.Laps, 0);
  return std::max(aheadView.Laps - c.Laps - 1, 0);
}

std::string GapText(int64_t t) { return StandingsTimeText(t, ViewFactor(), ViewSession.Decimals); }

// A damaged session file can hold any times: a difference wraps round as
// the processor's arithmetic does rather than overflowing.
int64_t Minus(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
int64_t Plus(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

// Here `l` is the leader and `p` the car ahead, null for the leader itself. `c` and `l` may be the
// same object; the lap counts are then equal and the gap comes out as 0.
void RaceGaps(TCompetitorInfo& c, const TCompetitorInfo& l, int32_t li, const TCompetitorInfo* p, int32_t pi) {
  if (c.Laps == l.Laps) {
    c.GapToLeaderLaps = 0;
    c.GapToLeaderTime = Minus(c.ElapsedTime, l.ElapsedTime);
    c.GapToLeader = GapText(c.GapToLeaderTime);
  } else if (c.Laps == l.Laps - 1 && c.ElapsedTime < l.ElapsedTime) {
    // One lap fewer but an earlier elapsed time means the car is still on the lead lap, and the
    // leader has just begun another. Adding the leader's lap time compares both at the end of the
    // same lap: leader at 2000000 with a lap of 100000, car at 1905000, gives -95000 + 100000 =
    // 5000.
    c.GapToLeaderLaps = 0;
    c.GapToLeaderTime = Plus(Minus(c.ElapsedTime, l.ElapsedTime), l.LapTime);
    c.GapToLeader = GapText(c.GapToLeaderTime);
  } else {
    c.GapToLeaderTime = c.ElapsedTime < l.ElapsedTime ? Minus(Minus(c.ElapsedTime, l.ElapsedTime), l.LapTime)
                                                      : Minus(c.ElapsedTime, l.ElapsedTime);
    // From here on the text shows laps only, such as "2L"; the time difference is still kept in
    // GapToLeaderTime.
    c.GapToLeaderLaps = RaceLapsBehind(c, l, li);
    c.GapToLeader = std::to_string(c.GapToLeaderLaps) + "L";
  }
  if (!p) {
    c.GapToAheadLaps = 0;
    c.GapToAheadTime = 0;
    c.GapToAhead = "---";
    return;
  }
  if (c.Laps == p->Laps) {
    c.GapToAheadLaps = 0;
    c.GapToAheadTime = Minus(c.ElapsedTime, p->ElapsedTime);
    c.GapToAhead = GapText(c.GapToAheadTime);
  } else if (c.Laps == p->Laps - 1 && c.ElapsedTime < p->ElapsedTime) {
    c.GapToAheadLaps = 0;
    c.GapToAheadTime = Plus(Minus(c.ElapsedTime, p->ElapsedTime), p->LapTime);
    c.GapToAhead = GapText(c.GapToAheadTime);
  } else {
    c.GapToAheadTime = c.ElapsedTime < p->ElapsedTime
                           ? Minus(Minus(Plus(c.ElapsedTime, c.LapTime), p->ElapsedTime), p->LapTime)
                           : Minus(c.ElapsedTime, p->ElapsedTime);
    c.GapToAheadLaps = RaceLapsBehind(c, *p, pi);
    c.GapToAhead = std::to_string(c.GapToAheadLaps) + "L";
  }
}

// Gaps outside a race are differences of best laps: 80400 against a leader's 80000 gives 400.
// Without a car ahead both gaps are 0. Anything below 1 shows as empty text, which covers equal
// times and a car without a lap, whose 0 - 80000 is negative.
void OtherGaps(TCompetitorInfo& c, const TCompetitorInfo& l, const TCompetitorInfo* p) {
  c.GapToLeaderLaps = 0;
  c.GapToAheadLaps = 0;
  c.GapToLeaderTime = p ? Minus(c.FastTime, l.FastTime) : 0;
  c.GapToAheadTime = p ? Minus(c.FastTime, p->FastTime) : 0;
  c.GapToLeader = c.GapToLeaderTime < 1 ? std::string() : GapText(c.GapToLeaderTime);
  c.GapToAhead = c.GapToAheadTime < 1 ? std::string() : GapText(c.GapToAheadTime);
}

// Starting grid: each car in the slot of its start position. Cars without
// one take their list position; a car whose start position is taken or
// beyond the field fills the first free slot, so every car stands once.
void BuildGrid(ArrayOfCompetitors& cars, TArrayOfScoreboard& order) {
  // A default entry holds index 0, which is a real car, so free grid slots need -1 to be told
  // apart. Slot 0 gets the default entry back, as in the other orders.
  TScoreboard empty{};
  empty.CompetitorIndex = -1;
  order.assign(cars.size() + 1, empty);
  order[0] = TScoreboard{};
  std::vector<int32_t> homeless;
  for (size_t i = 0; i < cars.size(); ++i) {
    TCompetitorInfo& c = cars[i];
    // The list position is stored in the car, so the next build finds it as a normal start
    // position.
    if (c.StartPosition < 1) c.StartPosition = int64_t(i) + 1;
    c.Rank = int32_t(c.StartPosition);
    if (c.Rank <= int32_t(cars.size()) && order[c.Rank].CompetitorIndex < 0)
      order[c.Rank].CompetitorIndex = int32_t(i);
    else
      homeless.push_back(int32_t(i));
  }
  size_t next = 1;
  // Four cars with start positions 2, 2, 0 and 9: the first takes slot 2, the third gets position
  // 3, and the second and fourth are left over. They fill slots 1 and 4. There are as many slots
  // as cars, so a free one is always found, and `next` need not go back because the slots before
  // it are taken.
  for (int32_t i : homeless) {
    while (order[next].CompetitorIndex >= 0) ++next;
    order[next].CompetitorIndex = i;
    // Only Rank follows the slot given here; StartPosition keeps its original value.
    cars[i].Rank = int32_t(next);
  }
}

}  // namespace

// Takes one of three paths: a starting grid before the race, the standing order left untouched
// while the race leader has no lap, or a full rebuild with ranks, gaps and leader.
void BuildOverallScoreboard() {
  ArrayOfCompetitors& cars = ViewList();
  TArrayOfScoreboard& order = ViewOrder();
  TSessionInfo& session = ViewSession;

  if (UpperCase(Trim(session.RunType)) == "R" && StartsWith(session.TrackStatus, 'U') &&
      StartsWith(session.StatusText, 'W')) {
    // This path ends before the gaps, the session leader and the copy to the published order are
    // written.
    BuildGrid(cars, order);
    return;
  }
  // `session` refers to ViewSession, so the default run type stays in the view's record after this
  // call. It leads to the best-lap rule and best-lap gaps.
  if (session.RunType.empty()) session.RunType.assign(1, 'T');
  const bool race = session.RunType == "R";
  // Only an order with a valid car in slot 1 can stand. An empty order, or an index outside the
  // list, falls through to the rebuild.
  if (race && order.size() > 1 && IsCompetitorIndex(order[1].CompetitorIndex, cars) &&
      cars[order[1].CompetitorIndex].Laps == 0) {
    return;  // the order stands until the leader completes a lap
  }

  // Sorting asks only for a leading R, while the race gaps and LeaderLap below ask for exactly
  // "R".
  const bool raceRule = StartsWith(session.RunType, 'R');
  order.assign(cars.size() + 1, TScoreboard{});
  size_t filled = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    TCompetitorInfo& c = cars[i];
    // A car needs a car number to be ranked, and drops out when it has no elapsed time and a
    // status beginning with I. Rank 0 marks the cars passed over here for the second loop.
    const bool qualifies = !c.CarNumber.empty() && !(c.ElapsedTime < 0 && StartsWith(c.Status, 'I'));
    if (!qualifies || StartsWith(c.Number, 'P')) {
      c.Rank = 0;
      continue;
    }
    order[++filled].CompetitorIndex = int32_t(i);
    // A provisional value that only has to differ from 0, so that the second loop skips the car.
    // The final rank is written once sorting is done.
    c.Rank = int32_t(filled);
    MoveUp(order, filled, cars, raceRule ? RaceBefore : BestLapBefore);
  }
  // Unranked cars follow in list order behind the sorted ones, so the order still holds every car
  // once and they too receive a final rank.
  for (size_t i = 0; i < cars.size(); ++i) {
    if (cars[i].Rank != 0) continue;
    order[++filled] = TScoreboard{int32_t(i), 0};
  }
  order.resize(filled + 1);

  for (size_t j = 1; j <= filled; ++j) {
    const int32_t ci = order[j].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    TCompetitorInfo& c = cars[ci];
    const int32_t li = order[1].CompetitorIndex;
    const int32_t pi = order[j - 1].CompetitorIndex;
    // The test for j > 1 is needed because slot 0 holds index 0, which would pass as a valid car
    // ahead of the leader.
    const TCompetitorInfo* p = j > 1 && IsCompetitorIndex(pi, cars) ? &cars[pi] : nullptr;
    c.Rank = int32_t(j);
    if (IsCompetitorIndex(li, cars)) {
      // The gap writers change only C's gap fields, so the leader can be read
      // in place even when C is the leader.
      const TCompetitorInfo& l = cars[li];
      if (race)
        RaceGaps(c, l, li, p, pi);
      else
        OtherGaps(c, l, p);
    }
    order[j].Value = c.Laps;
  }

  if (order.size() > 1 && IsCompetitorIndex(order[1].CompetitorIndex, cars)) {
    const TCompetitorInfo& leader = cars[order[1].CompetitorIndex];
    // ViewSession is a copy of a session record, so the leader has to be written to the live
    // record separately.
    session.Leader = leader.Number;
    LiveSession.Leader = leader.Number;
    if (race) {
      session.LeaderLap = leader.CurrentLap;
      LiveSession.LeaderLap = leader.CurrentLap;
    } else {
      const int32_t last = order.back().CompetitorIndex;
      if (IsCompetitorIndex(last, cars)) session.SessionLaps = cars[last].Laps;
    }
  }

  // An active replay gets its own position order, leaving the live one alone. When the view
  // already points at the target, the order was built in place and there is nothing to copy.
  TArrayOfScoreboard& published = ReplayState.Active ? ReplayState.PositionOrder : PositionOrder;
  if (&published != &order) published = order;
}

namespace {

// Shared shape of the best-lap style orders: qualifying cars by insertion,
// then positions written by `place`.
void BuildOrder(TArrayOfScoreboard& order, const std::function<bool(const TCompetitorInfo&)>& qualifies,
                const std::function<bool(const TCompetitorInfo&, const TCompetitorInfo&)>& before,
                const std::function<void(TCompetitorInfo&, TScoreboard&, int32_t)>& place) {
  // The cars come from the view list, while the caller picks the order to fill. A car that does
  // not qualify is left out and never reaches `place`, so its rank field is not touched.
  ArrayOfCompetitors& cars = ViewList();
  order.assign(cars.size() + 1, TScoreboard{});
  size_t filled = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    if (!qualifies(cars[i])) continue;
    order[++filled].CompetitorIndex = int32_t(i);
    MoveUp(order, filled, cars, before);
  }
  order.resize(filled + 1);
  for (size_t j = 1; j <= filled; ++j) {
    const int32_t ci = order[j].CompetitorIndex;
    if (IsCompetitorIndex(ci, cars)) place(cars[ci], order[j], int32_t(j));
  }
}

}  // namespace

void BuildBestLapScoreboard() {
  BuildOrder(
      BestLapOrder,
      [](const TCompetitorInfo& c) { return !c.CarNumber.empty() && (c.OverallBestTime > 0 || c.ElapsedTime >= 0); },
      [](const TCompetitorInfo& a, const TCompetitorInfo& b) {
        // A time of 0 means none set and sorts behind every real time. Equal best times go to the
        // smaller BestTimeTieBreak, provided the car moving up has one of at least 1.
        if (a.OverallBestTime >= 1) {
          return b.OverallBestTime == 0 || b.OverallBestTime > a.OverallBestTime ||
                 (a.OverallBestTime == b.OverallBestTime && a.BestTimeTieBreak >= 1 &&
                  a.BestTimeTieBreak < b.BestTimeTieBreak);
        }
        // Two cars without a time compare by laps, then elapsed time. A car without a time never
        // passes one that has a time.
        return a.OverallBestTime == 0 && b.OverallBestTime == 0 &&
               (a.Laps > b.Laps || (a.Laps == b.Laps && a.ElapsedTime < b.ElapsedTime));
      },
      [](TCompetitorInfo& c, TScoreboard& slot, int32_t position) {
        c.OverallRank = position;
        slot.Value = c.Laps;
      });
}

void BuildNonTowOrder() {
  BuildOrder(
      NonTowOrder,
      [](const TCompetitorInfo& c) { return !c.CarNumber.empty() && (c.NonTowFastTime > 0 || c.ElapsedTime >= 0); },
      [](const TCompetitorInfo& a, const TCompetitorInfo& b) {
        // Works like the best-lap rule but without a tie-break: equal non-tow times stay in list
        // order.
        if (a.NonTowFastTime >= 1) return b.NonTowFastTime == 0 || b.NonTowFastTime > a.NonTowFastTime;
        return a.NonTowFastTime == 0 && b.NonTowFastTime == 0 &&
               (a.Laps > b.Laps || (a.Laps == b.Laps && a.ElapsedTime < b.ElapsedTime));
      },
      [](TCompetitorInfo& c, TScoreboard&, int32_t position) { c.NonTowRank = position; });
  const ArrayOfCompetitors& cars = ViewList();
  if (NonTowOrder.size() > 1 && IsCompetitorIndex(NonTowOrder[1].CompetitorIndex, cars)) {
    // Cars without a non-tow lap qualify too, so the car in slot 1 may have a time of 0.
    // NonTowBestTime of 0 therefore means no such lap yet, even when NonTowBestCar names a car.
    ViewSession.NonTowBestCar = NonTowOrder[1].CompetitorIndex;
    ViewSession.NonTowBestTime = cars[NonTowOrder[1].CompetitorIndex].NonTowFastTime;
  } else {
    ViewSession.NonTowBestCar = -1;
    ViewSession.NonTowBestTime = 0;
  }
}

void BuildStatusScoreboard() {
  ArrayOfCompetitors& cars = ViewList();
  // Brings the session clock to the unit of the cars' times: 100 seconds with a factor of 10
  // become 1000000.
  const double now = ViewSession.ElapsedSeconds * 1000.0 * ViewFactor();
  auto current = [now](const TCompetitorInfo& c) {
    // A lap counts as current until two more laps of the same length have gone by. With an elapsed
    // time of 600000 and a lap of 90000, the car is current while `now` is below 780000.
    return c.LapTime > 0 && c.Status == "Active" && double(c.ElapsedTime + 2 * c.LapTime) > now;
  };
  TArrayOfScoreboard& order = StatusOrder;
  order.assign(cars.size() + 1, TScoreboard{});
  size_t filled = 0;
  for (size_t i = 0; i < cars.size(); ++i) {
    if (cars[i].CarNumber.empty()) continue;
    order[++filled].CompetitorIndex = int32_t(i);
    // Unlike MoveUp, this pass does not stop at the first pair left unswapped. If `a` is current,
    // the loop goes on with the pair above, where `a` is then the car that stood ahead. Only a car
    // that is not current and has no better Rank than the one above ends the pass.
    for (size_t j = filled; j > 1; --j) {
      const TCompetitorInfo& a = cars[order[j].CompetitorIndex];
      const TCompetitorInfo& b = cars[order[j - 1].CompetitorIndex];
      if (a.LapTime >= (int64_t(1) << 30)) continue;
      if (current(a)) {
        if (b.LapTime == 0 || b.Status != "Active" || !current(b) || a.LapTime < b.LapTime) {
          std::swap(order[j].CompetitorIndex, order[j - 1].CompetitorIndex);
        }
        continue;
      }
      // A car without a current lap moves by its overall rank, so Rank must be up to date before
      // this call.
      if (a.Rank < b.Rank) {
        std::swap(order[j].CompetitorIndex, order[j - 1].CompetitorIndex);
        continue;
      }
      break;
    }
  }
  order.resize(filled + 1);
  std::vector<int32_t> perClass(ClassList.size(), 0);
  for (size_t j = 1; j <= filled; ++j) {
    const int32_t ci = order[j].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    TCompetitorInfo& c = cars[ci];
    c.LastLapRank = int32_t(j);
    // Counting down the order gives the class ranks: cars of classes 0, 1, 0 in slots 1 to 3 get
    // class ranks 1, 1 and 2. A class index outside ClassList gets none.
    if (c.ClassIndex >= 0 && size_t(c.ClassIndex) < perClass.size()) c.LastLapClassRank = ++perClass[c.ClassIndex];
  }
}

// Puts the cars of all classes into one running order, by laps and track position in a race and by
// ClassOrderMark otherwise. Class positions and class leaders are then counted while walking down
// that order.
void BuildClassScoreboard() {
  // With these track statuses the last order, positions and class leaders stay as they are.
  if (StartsWith(ViewSession.TrackStatus, 'C') || StartsWith(ViewSession.TrackStatus, 'U')) return;
  ArrayOfCompetitors& cars = ViewList();
  const bool race = StartsWith(ViewSession.RunType, 'R');
  const bool vir = ViewSession.TrackName == "VIR";
  auto lapCount = [vir](const TCompetitorInfo& c) {
    // On this one track a car last seen at the pit-out or pit control line counts one lap less:
    // CurrentLap 12 ranks as 11, behind the cars on lap 12 elsewhere.
    const bool pitLine = c.Live.LastTimeLine == PitOutLineIndex || c.Live.LastTimeLine == TrackData.PitControlLineIndex;
    return c.CurrentLap - (vir && pitLine ? 1 : 0);
  };
  // What the rules compare of each car, side by side: the insertion compares
  // each car with many others.
  struct TKey {
    int32_t Laps = 0, Line = 0, Mark = 0;
    int64_t LineTime = 0, TOD = 0;
  };
  auto raceBefore = [](const TKey& a, const TKey& b) {
    if (a.Laps != b.Laps) return a.Laps > b.Laps;
    // A car without a line neither passes nor is passed by a car on the same lap. It thus ties
    // with cars that differ among themselves, which a general sort cannot work with; this is why
    // such a field is inserted car by car.
    if (a.Line < 0 || b.Line < 0) return false;
    if (a.Line != b.Line) return a.Line > b.Line;
    if (a.LineTime != b.LineTime) return a.LineTime < b.LineTime;
    return a.TOD < b.TOD;
  };
  auto markBefore = [](const TKey& a, const TKey& b) { return a.Mark >= 1 && (b.Mark == 0 || b.Mark > a.Mark); };
  // Being static, the buffer is reused between calls and can be read by the lambdas without a
  // capture. Cars without a number keep old entries in it, which are not read because only
  // `members` are sorted.
  static std::vector<TKey> keys;
  keys.resize(cars.size());
  TArrayOfScoreboard& order = ClassOrder;
  order.assign(cars.size() + 1, TScoreboard{});
  auto moveUp = [&](size_t slot) {
    while (slot > 1) {
      const TKey& a = keys[order[slot].CompetitorIndex];
      const TKey& b = keys[order[slot - 1].CompetitorIndex];
      if (!(race ? raceBefore(a, b) : markBefore(a, b))) break;
      std::swap(order[slot].CompetitorIndex, order[slot - 1].CompetitorIndex);
      --slot;
    }
  };
  // The rules rank the cars strictly (a tie left to list order) unless, in a
  // race, a car has no line yet, or, outside races, a mark is negative: then
  // the cars are inserted one by one.
  static std::vector<int32_t> members;
  members.clear();
  bool ranked = true;
  for (size_t i = 0; i < cars.size(); ++i) {
    const TCompetitorInfo& c = cars[i];
    if (c.CarNumber.empty()) continue;
    keys[i] = TKey{lapCount(c), c.Live.LastTimeLine, c.ClassOrderMark, c.LastLineTime, c.TOD};
    if (race ? keys[i].Line < 0 : keys[i].Mark < 0) ranked = false;
    members.push_back(int32_t(i));
  }
  size_t filled = 0;
  if (ranked) {
    static TKeptOrder kept;
    const auto before = [race](int32_t x, int32_t y) {
      const TKey& a = keys[size_t(x)];
      const TKey& b = keys[size_t(y)];
      if (race) {
        if (a.Laps != b.Laps) return a.Laps > b.Laps;
        if (a.Line != b.Line) return a.Line > b.Line;
        if (a.LineTime != b.LineTime) return a.LineTime < b.LineTime;
        if (a.TOD != b.TOD) return a.TOD < b.TOD;
      } else if (a.Mark != b.Mark) {
        return a.Mark != 0 && (b.Mark == 0 || a.Mark < b.Mark);
      }
      // Falling back to the list index leaves no two cars equal and gives ties the same result as
      // the insertion, where the earlier car stays ahead.
      return x < y;
    };
    for (const int32_t i : kept.Sort(members, cars.size(), before)) order[++filled].CompetitorIndex = i;
  } else {
    for (const int32_t i : members) {
      order[++filled].CompetitorIndex = i;
      moveUp(filled);
    }
  }
  order.resize(filled + 1);

  // Clears the previous leaders first, so a class with no car in the order ends with -1 instead of
  // an old leader.
  for (auto& leader : ClassLeaders) {
    leader.LeaderIndex = -1;
    leader.LeaderLaps = 0;
  }
  std::vector<int32_t> perClass(ClassList.size(), 0);
  for (size_t j = 1; j <= filled; ++j) {
    const int32_t ci = order[j].CompetitorIndex;
    if (!IsCompetitorIndex(ci, cars)) continue;
    TCompetitorInfo& c = cars[ci];
    // PlacesGained receives the slot number itself, in every run type; LivePosition is updated
    // only in a race.
    c.PlacesGained = int32_t(j);
    if (race) c.LivePosition = int32_t(j);
    if (c.ClassIndex < 0 || size_t(c.ClassIndex) >= perClass.size()) continue;
    c.LiveClassPosition = ++perClass[c.ClassIndex];
    if (c.LiveClassPosition != 1) continue;
    if (size_t(c.ClassIndex) >= ClassLeaders.size()) {
      // Growing the list may also add entries for lower class indexes. The -1 marks them as
      // leaderless until the walk meets their first car.
      TClassLeader entry{};
      entry.LeaderIndex = -1;
      ClassLeaders.resize(size_t(c.ClassIndex) + 1, entry);
      ClassLeaders[c.ClassIndex].Name = c.ClassName;
    }
    ClassLeaders[c.ClassIndex].LeaderIndex = ci;
    ClassLeaders[c.ClassIndex].LeaderLaps = c.Laps;
  }
}
