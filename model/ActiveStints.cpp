/*
 * Turns cars that have gone quiet from "Active" to "(Active)" and updates their open stint,
 * judging silence by the session clock against each car's last recorded times.
 */
#include <cstdint>

#include "common/TimeUnits.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/DriverStints.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

// Kept apart from the other housekeeping: it is the one that closes stints
// through the session store.
void UpdateActiveStints() {
  if (!HideInactive) return;
  const double k = TimeFactorOrOne(LiveSession.TimeFactor);
  const double now = LiveSession.ElapsedSeconds * 1000.0 * k;
  const bool fewLines = TrackData.TimeLines.size() <= 2;
  const TCompetitorInfo* leader = nullptr;
  // Index 0 holds no place, so a list of one entry has no leader.
  if (PositionOrder.size() > 1 && IsCompetitorIndex(PositionOrder[1].CompetitorIndex, LiveCompetitors)) {
    leader = &LiveCompetitors[PositionOrder[1].CompetitorIndex];
  }
  for (auto& c : LiveCompetitors) {
    if (c.Status != "Active") continue;
    const int64_t e = c.ElapsedTime;
    const double silent = now - double(e);
    bool stale;
    if (c.LastPitLap < c.Laps) {
      // With LapTime 90000 the limit is 270000, or 135000 with at most two timing lines; a zero
      // time switches its test off.
      stale = (c.LapTime > 0 && (silent > 3.0 * double(c.LapTime) || (fewLines && silent > 1.5 * double(c.LapTime)))) ||
              (c.FastTime > 0 && silent > 3.0 * double(c.FastTime));
    } else {
      // Without a leader's lap time the car stays "Active".
      stale = leader && leader->LapTime >= 1 && now - double(c.Live.LastLineElapsed) > double(leader->LapTime);
    }
    if (!stale) continue;
    c.Status = "(Active)";
    // Passes the car's last time, not the current clock.
    if (!c.Stints.empty() && c.Stints.back().EndTime == 0) UpdateStint(c, int32_t(e));
  }
}
