/*
 * Places a pit stop's two ends on the session's elapsed-time scale. SinceStart converts a
 * date-time when it and the session start are set; otherwise each end falls back to the times
 * stored in the stop or the car.
 */
#include "model/PitTimes.h"

#include <cmath>

#include "common/TimeUnits.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/SessionRecords.h"

namespace {

constexpr double kMsPerDay = 86400000.0;

// A date-time of the session as its elapsed time; false when either is unset.
bool SinceStart(double DateTime, const TSessionInfo& S, int64_t& Ms) {
  if (!(S.StartDateTime > 1) || !(DateTime > 0)) return false;
  // Half a day after the start gives 43200000 at factor 1; a remaining fraction of a unit is cut
  // off.
  Ms = static_cast<int64_t>(std::trunc((DateTime - S.StartDateTime) * kMsPerDay * TimeFactorOrOne(S.TimeFactor)));
  return true;
}

}  // namespace

bool StopCompleted(const TSectionTimes& Stop) { return Stop.StartElapsed > 0 && Stop.EndElapsed > 0; }

int64_t StopPitIn(const TCompetitorInfo& Car, const TSectionTimes& Stop, const TSessionInfo& Session) {
  int64_t Ms = 0;
  if (SinceStart(Stop.StartDateTime, Session, Ms)) return Ms;
  // The last test keeps pit-in from going negative: 500000 less 30000 gives 470000.
  if (StopCompleted(Stop) && Stop.ElapsedTime > 0 && Stop.ElapsedTime >= Stop.SectionTime)
    return static_cast<int64_t>(Stop.ElapsedTime) - Stop.SectionTime;
  return Car.Live.LastLineElapsed;
}

int64_t StopPitOut(const TSectionTimes& Stop, const TSessionInfo& Session) {
  int64_t Ms = 0;
  if (SinceStart(Stop.EndDateTime, Session, Ms)) return Ms;
  return Stop.ElapsedTime;
}

TPitTimes StopPitTimes(const TCompetitorInfo& Car, const TSectionTimes& Stop, const TSessionInfo& Session) {
  return {StopPitIn(Car, Stop, Session), StopPitOut(Stop, Session)};
}
