/*
 * Chooses which model the windows read and works out a car's expected remaining laps.
 * SelectViewModel points the view at the live or replay lists, copies the session, refreshes the
 * car's rolling average and then its projection, and writes the session back. The leader's
 * projection also sets the session's projected finish, from which the other cars' laps are
 * counted. Separately, BestRollingLapAverage stores a car's best qualifying run, and
 * BuildQRollingAverageOrder ranks the live cars by those stored totals.
 */
#include "model/ReplayRecords.h"
#include "model/ViewModel.h"

#include <algorithm>
#include <cmath>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

namespace {

bool ViewStartsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

// A car with no track status yet counts as not running, just like one whose status starts with K.
bool RunningOn(const TCompetitorInfo& c) { return !c.TrackStatus.empty() && !ViewStartsWith(c.TrackStatus, 'K'); }

bool IsTeamCar(const TCompetitorInfo& c) { return c.Number == TeamCarInfo.Number; }

// Counts the laps that fit in the remaining time plus the one under way when it runs out: 250000
// at 60000 a lap gives 4 + 1 = 5. The rate must be above zero, which every caller checks first.
int32_t LapsIn(double remaining, double rate) { return int32_t(Trunc(remaining / rate)) + 1; }

// Walks back from the newest lap until LapsToAverage laps are taken. A lap counts only when it and
// the lap before it are both green with status T, so the first lap after an interruption is left
// out. With no such lap the average stays 0, which makes Project fall back to other lap times.
void UpdateRollingAverage(TCompetitorInfo& c) {
  c.RollingAverage = 0;
  int64_t sum = 0;
  int32_t taken = 0;
  // Read only: laps the car has no data for stay unmade.
  const TLapTimesArray& laps = c.LapTimes;
  const auto green = [&laps](int32_t i) {
    const TLapTimes& lap = laps[i];
    return ViewStartsWith(lap.TrackStatus, 'G') && lap.LapStatus == "T";
  };
  for (int32_t i = c.Laps; i >= 1 && taken < LapsToAverage; --i) {
    // Goes on instead of stopping, because the lap count can run ahead of the stored laps while
    // older ones are still there.
    if (size_t(i) >= laps.size()) continue;
    if (green(i) && green(i - 1)) {
      sum += laps[i].LapTime;
      ++taken;
    }
  }
  if (taken > 0) c.RollingAverage = int32_t(RoundHalfEven(double(sum) / taken));
}

// Car times divided by 1000 and by k are seconds. With k = 1, an elapsed time of 600000 and 5 laps
// of 60000 to go, the projected finish is 900 seconds.
void ProjectLeaderFinish(TCompetitorInfo& c, double k) {
  TSessionInfo& s = ViewSession;
  const int32_t g = s.LapsToGo, laps = s.SessionLaps;
  const double e = double(c.ElapsedTime);
  ProjectionLapTime = c.RollingAverage >= 1 ? c.RollingAverage : int32_t(c.LapTime);
  const char flag = s.TrackStatus.empty() ? 0 : s.TrackStatus[0];
  // Under another flag, or with none, the leader's previous projected laps stay in force.
  if (flag == 'G' || flag == 'R' || flag == 'U' || flag == 'Y') {
    s.LeaderProjectedLaps = laps > 0 && c.Laps < laps ? std::min(laps - c.Laps, c.ProjectedLaps) : c.ProjectedLaps;
  }
  // A lap time of an hour or more is no basis for a projection, so the earlier finish is kept.
  if (ProjectionLapTime < k * 3600000.0) {
    s.ProjectedFinish = (e + double(s.LeaderProjectedLaps) * ProjectionLapTime) / 1000.0 / k;
  }
  ArrayOfCompetitors& cars = ViewList();
  const TArrayOfScoreboard& order = ViewOrder();
  // Slot 0 is empty and slot 1 is the leader's place, so the other cars start at 2.
  for (size_t j = 2; j < order.size(); ++j) {
    if (!(g > 0 && s.ProjectedFinish > 0)) break;
    const int32_t xi = order[j].CompetitorIndex;
    if (!IsCompetitorIndex(xi, cars)) continue;
    TCompetitorInfo& x = cars[xi];
    const double f = s.ProjectedFinish * 1000.0 * k;
    const double xe = double(x.ElapsedTime);
    if (IsTeamCar(x) && x.AverageLapOverride >= 1) {
      x.ProjectedLaps = std::min(g, LapsIn(f - xe, x.AverageLapOverride));
    } else if (x.RollingAverage > 0) {
      // A car at least one leader's lap behind in elapsed time is counted from the leader's time,
      // so time it has lost earns no laps. With the leader at 600000 and a lap of 60000, a car at
      // 590000 counts from 590000, but one at 500000 counts from 600000.
      const double from = e - xe < double(c.LapTime) ? xe : e;
      x.ProjectedLaps = std::min(g, LapsIn(f - from, x.RollingAverage));
    }
  }
}

void Project(TCompetitorInfo& c) {
  TSessionInfo& s = ViewSession;
  const double k = TimeFactorOrOne(s.TimeFactor);
  const double d = s.SessionDuration, now = s.ElapsedSeconds, toGo = s.TimeToGoSeconds;
  const int32_t g = s.LapsToGo, laps = s.SessionLaps;
  const double e = double(c.ElapsedTime);
  // Tests whether the session clock is less than two seconds behind the car's own time. If it lags
  // further, the remaining time comes from the time-to-go value instead of duration minus elapsed
  // time.
  const bool clockCurrent = now + 2 > e / 1000.0 / k;
  const double remaining = clockCurrent ? d * 1000.0 * k - e : toGo * 1000.0 * k;
  const auto capped = [&](double rate) {
    const int32_t n = LapsIn(remaining, rate);
    return g != 0 ? std::min(g, n) : n;
  };
  // A session longer than 60 seconds is projected by time, from the best basis at hand: rolling
  // average, then fastest lap, then last lap. With 3000000 left at 60000 a lap this gives 51 laps,
  // or the laps to go if fewer. Other cases use the lap counts alone.
  if (d > 60 && c.RollingAverage > 0)
    c.ProjectedLaps = RunningOn(c) ? capped(c.RollingAverage) : 0;
  else if (d > 60 && c.FastTime > 0)
    c.ProjectedLaps = capped(double(c.FastTime));
  else if (d > 60 && c.LapTime > 0)
    c.ProjectedLaps = capped(double(c.LapTime));
  else {
    int32_t n = g > 99998 ? 0 : g;
    if (laps > 0) n = std::min(n, laps - c.Laps);
    c.ProjectedLaps = n;
  }
  // The team car's override replaces the result above, whichever basis gave it.
  if (IsTeamCar(c) && c.AverageLapOverride >= 1 && RunningOn(c)) {
    int32_t n = d > 60 ? LapsIn(d * 1000.0 * k - e, c.AverageLapOverride) : g;
    // Scheduled laps cap the projection only in a session that has them; a
    // timed session (no scheduled laps) would otherwise project negative laps.
    if (laps > 0) n = std::min(laps - c.Laps, n);
    c.ProjectedLaps = n;
  }
  // Cars other than the leader are counted to the projected finish that an earlier pass for the
  // leader left in the session. A leader without projected laps also ends here, so it cannot set a
  // new finish.
  if (c.Rank != 1 || c.ProjectedLaps <= 0) {
    if (g > 0 && s.ProjectedFinish > 0 && RunningOn(c)) {
      const int32_t rate = IsTeamCar(c) && c.AverageLapOverride >= 1 ? c.AverageLapOverride : c.RollingAverage;
      if (rate >= 1) c.ProjectedLaps = std::min(g, LapsIn(s.ProjectedFinish * 1000.0 * k - e, rate));
    }
    return;
  }
  ProjectLeaderFinish(c, k);
}

}  // namespace

void SelectViewModel(TCompetitorInfo& c) {
  const bool replay = ReplayState.Active;
  if (replay) {
    ViewCompetitors = &ReplayState.Competitors;
    ViewScoreboard = &ReplayState.PositionOrder;
    // The lists are pointed at but the session is copied, so what the projection writes reaches
    // the source only through the copy back at the end.
    ViewSession = ReplayState.Session;
  } else {
    ViewCompetitors = &LiveCompetitors;
    ViewScoreboard = &PositionOrder;
    ViewSession = LiveSession;
  }
  if (c.Laps > 0 && c.LapTimes.size() >= size_t(c.Laps)) {
    UpdateRollingAverage(c);
    Project(c);
  }
  if (replay)
    ReplayState.Session = ViewSession;
  else
    LiveSession = ViewSession;
}

void BestRollingLapAverage(TCompetitorInfo& c, int32_t start) {
  const int32_t runLength = LiveSession.QRollingLaps;
  // Start 0, or a start among the last four laps, is replaced by the newest full run: with 20 laps
  // and a run of 4, the search begins at lap 17. A car with fewer laps than a run begins at lap 1.
  if (start == 0 || start > c.Laps - 4) start = c.Laps >= runLength ? c.Laps - runLength + 1 : 1;
  // An index outside the stored laps is not clean, which also ends a run at the end of the list.
  const auto clean = [&c](int64_t i) {
    if (i < 0 || size_t(i) >= c.LapTimes.size()) return false;
    const TLapTimes& lap = std::as_const(c.LapTimes)[i];
    return lap.LapTime > 0 && lap.LapStatus == "T" && lap.TrackStatus == "G" && lap.GapOnTrack > TowThreshold;
  };
  for (int64_t a = std::max(start, 0); a <= c.Laps && size_t(a) < c.LapTimes.size(); ++a) {
    if (!clean(a)) continue;
    int64_t total = std::as_const(c.LapTimes)[a].LapTime;
    int32_t count = 1;
    for (int64_t b = a + 1; count < runLength && clean(b); ++b) {
      total += std::as_const(c.LapTimes)[b].LapTime;
      ++count;
    }
    // Only a full run counts. The total is kept between calls, with 0 meaning none yet, so a
    // search of the newest laps can still only improve it; an equal total keeps the earlier run.
    if (count == runLength && (c.QRollingTotal == 0 || c.QRollingTotal > total)) {
      c.QRollingTotal = int32_t(total);
      c.QRollingFirstLap = int32_t(a);
    }
  }
  if (c.QRollingFirstLap < 1 || int64_t(c.LapTimes.size()) <= int64_t(c.QRollingFirstLap) + runLength) {
    c.QRollingText = "N/A";
    return;
  }
  c.QRollingLaps = runLength;
  if (c.QRollingLapList.size() < size_t(runLength) + 1) c.QRollingLapList.resize(size_t(runLength) + 1);
  // Slot 0 takes the lap before the run and the slots after it the run itself: a run of 4 from lap
  // 17 stores laps 16 to 20.
  for (int32_t f = 0; f <= runLength; ++f) {
    const int64_t lap = int64_t(c.QRollingFirstLap) + f - 1;
    if (lap < 0 || size_t(lap) >= c.LapTimes.size()) {
      c.QRollingFirstLap = 0;
      continue;
    }
    c.QRollingLapList[f] = std::as_const(c.LapTimes)[lap];
  }
  c.QRollingText = "Calc.";
}

void BuildQRollingAverageOrder() {
  if (LiveCompetitors.empty()) return;
  ArrayOfCompetitors& cars = LiveCompetitors;
  const int32_t runLength = LiveSession.QRollingLaps;
  // A total made with another run length does not count as complete, so changing the length puts
  // such cars behind until they are recalculated.
  const auto complete = [runLength](const TCompetitorInfo& c) {
    return c.QRollingTotal >= 1 && c.QRollingLaps == runLength;
  };
  // Complete runs come first, the lower total ahead, and Rank settles equal totals. Cars that both
  // have fewer laps than the run are ordered by Rank.
  const auto ahead = [&](const TCompetitorInfo& x, const TCompetitorInfo& y) {
    if (complete(x)) {
      const bool yNone = y.QRollingLaps < runLength || y.QRollingTotal == 0;
      return yNone || x.QRollingTotal < y.QRollingTotal || (x.QRollingTotal == y.QRollingTotal && x.Rank < y.Rank);
    }
    return x.QRollingLaps < runLength && y.QRollingLaps < runLength && x.Rank < y.Rank;
  };
  std::vector<int32_t> order;
  order.reserve(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) {
    TCompetitorInfo& c = cars[i];
    const bool ranked =
        !c.CarNumber.empty() && !(c.ElapsedTime < 0 && ViewStartsWith(c.Status, 'I')) && !ViewStartsWith(c.Number, 'P');
    if (!ranked) {
      c.QualifyingPosition = 0;
      continue;
    }
    order.push_back(int32_t(i));
    // Any value above 0 marks the car as ranked for the loop that appends the rest; the final
    // position is written at the end. The car then moves up past each neighbour it beats.
    c.QualifyingPosition = int32_t(order.size());
    for (size_t j = order.size() - 1; j > 0 && ahead(cars[order[j]], cars[order[j - 1]]); --j) {
      std::swap(order[j], order[j - 1]);
    }
  }
  for (size_t i = 0; i < cars.size(); ++i) {
    if (cars[i].QualifyingPosition == 0) order.push_back(int32_t(i));
  }
  QRollingOrder.assign(order.size() + 1, TScoreboard{});
  BestLapOrder.assign(order.size() + 1, TScoreboard{});
  for (size_t j = 1; j <= order.size(); ++j) {
    TCompetitorInfo& c = cars[order[j - 1]];
    c.QualifyingPosition = int32_t(j);
    QRollingOrder[j] = TScoreboard{order[j - 1], c.QRollingLaps};
    BestLapOrder[j] = QRollingOrder[j];
  }
}
