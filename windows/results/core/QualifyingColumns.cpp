/*
 * Turns one car's record and its session into the text of a single grid cell, keeping no state
 * between calls. Times are held as integers in units of a thousandth of a second divided by the
 * session factor, so code that compares or prints them scales by that factor first. Most of the
 * output comes from the car and session passed in, while the target car, team car, running order,
 * class bests and hold time are read from shared globals that must be filled beforehand. Missing
 * values become placeholders such as "N/A", "-" or an empty text, and some texts start with a
 * marker for the painter.
 */
#include "windows/results/core/QualifyingColumns.h"

#include <algorithm>

#include "common/Numeric.h"
#include "model/CompetitorRecords.h"

namespace {

// A lap time as the speed over one lap (option on and a time above 0) or as
// its time text.
std::string LapTimeOrSpeed(double v, const TSessionInfo& session, bool showAsSpeed) {
  // A time of 0 or less skips the speed and goes through the time text, so no speed is worked out
  // over a zero time.
  if (showAsSpeed && v > 0) return LapSpeedText(v, session);
  return ResultTimeText(v, session);
}

// Seconds in fixed-point form whatever ShowMinutes says.
std::string PlainSecondsText(double value, const TSessionInfo& session) {
  // Dividing by 1000 and by the session factor gives seconds: with a factor of 1 a value of 45678
  // becomes 45.678, with a factor of 10 a value of 456780 does.
  return FixedText(value / 1000.0 / SessionFactor(session), 7, ResultDecimals(session));
}

// The brackets are added whenever the option is on, so an empty tow status still gives " []".
std::string TowSuffix(const TLapTimes& lap, bool includeTowCar) {
  return includeTowCar ? " [" + lap.TowStatus + "]" : std::string();
}

// Looks at the shared track data and not at the session passed in, and compares the whole venue
// code exactly.
bool IsOvalVenue() { return TrackData.Venue == "I" || TrackData.Venue == "O"; }

// "P+" and "PIC+": the line rank in oval qualifying, else the live position q
// against the position r, marked "*" when the car is projected ahead.
std::string ProjectedPlaceText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t q, int32_t r) {
  // This case comes first, so q and r play no part for an active car in oval qualifying. A car in
  // the pit does not match it and goes on to the live position below.
  if (car.Status == "Active" && session.RunType == "Q" && IsOvalVenue())
    return car.PPlusBase > 0 ? IntText(car.PPlusBase) : "-";
  // With q = 3 and r = 5 the text is "*3"; with q = 5 and r = 3 it is a plain "5". A q of 0 or
  // less means no live position, and the cell stays empty.
  if ((car.Status == "Active" || car.Status == "In Pit") && q > 0) return (q < r ? "*" : "") + IntText(q);
  return {};
}

}  // namespace

// Reads from the finished run when there is one, and otherwise falls back to the lap of the same
// number in the car's lap records. The switch depends on the size of the run's list, so the
// warm-up and lap columns of one car change source together.
std::string QualifyingLapText(const TCompetitorInfo& car, const TSessionInfo& session, int32_t entry,
                              bool showAsSpeed) {
  const TLapTimesArray& run = car.QRollingLapList;
  // With a session count of 4 the list needs 5 entries, the warm-up lap and four laps. The sum is
  // done in 64 bits so that adding 1 cannot overflow.
  if (int64_t(run.size()) >= int64_t(session.QRollingLaps) + 1) {
    // A complete run holds the warm-up lap and the session's count of laps;
    // an entry beyond them does not exist.
    if (entry < 0 || entry > session.QRollingLaps || size_t(entry) >= run.size()) return "-";
    const int64_t v = run[size_t(entry)].LapTime;
    if (v == 0) return "-";
    return LapTimeOrSpeed(double(v), session, showAsSpeed);
  }
  const TLapTimes* lap = LapOf(car, entry);
  // Covers both a lap with no record and a record without a usable time. The finished run above
  // shows "-" for a zero time instead.
  if (!lap || lap->LapTime < 1) return "N/A";
  return LapTimeOrSpeed(double(lap->LapTime), session, showAsSpeed);
}

std::string ResultColumnQWUText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return QualifyingLapText(car, session, 0, showAsSpeed);
}
std::string ResultColumnQL1Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return QualifyingLapText(car, session, 1, showAsSpeed);
}
std::string ResultColumnQL2Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return QualifyingLapText(car, session, 2, showAsSpeed);
}
std::string ResultColumnQL3Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return QualifyingLapText(car, session, 3, showAsSpeed);
}
std::string ResultColumnQL4Text(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return QualifyingLapText(car, session, 4, showAsSpeed);
}

std::string ResultColumnQTotalText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  // The distance uses the laps this car has run so far, not the session's count, because the total
  // covers just those laps.
  if (showAsSpeed && car.QRollingTotal > 0)
    return SpeedValueText(SpeedOver(session.TrackLength * car.QRollingLaps, car.QRollingTotal, session));
  return ResultTimeText(double(car.QRollingTotal), session);
}

std::string ResultColumnQLTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // Both checks are needed: the lap count is the divisor below, and a total of 0 would give a
  // meaningless average.
  if (car.QRollingTotal <= 0 || car.QRollingLaps <= 0) return "N/A";
  return ResultTimeText(double(car.QRollingTotal) / car.QRollingLaps, session);
}

std::string ResultColumnQSpeedText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.QRollingTotal <= 0) return "N/A";
  return SpeedValueText(SpeedOver(session.TrackLength * car.QRollingLaps, car.QRollingTotal, session));
}

std::string ResultColumnQStatusText(const TCompetitorInfo& car, const TSessionInfo&) { return car.QRollingText; }

std::string ResultColumnQLapsText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.QRollingLaps); }

std::string ResultColumnQRankText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IntText(car.QualifyingPosition);
}

std::string ResultColumnQAttemptText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.QAttempt); }

std::string ResultColumnQDayText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.QDay); }

std::string ResultColumnQTargetText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  // The target is a position in the live competitor list. An index that is negative or past the
  // end leaves no target, which ends in the dashes at the bottom.
  const TCompetitorInfo* target =
      QTargetCar >= 0 && size_t(QTargetCar) < LiveCompetitors.size() ? &LiveCompetitors[size_t(QTargetCar)] : nullptr;
  // The target must have run fewer laps than this car, which also keeps the divisor below above 0
  // and rules out the target car itself.
  if (target && target->QRollingLaps < car.QRollingLaps && car.QRollingTotal > 0) {
    // The time per lap this car's run must beat over the laps the target car
    // has still to run (whole time units).
    const int64_t t =
        (int64_t(car.QRollingTotal) - target->QRollingTotal) / (int64_t(car.QRollingLaps) - target->QRollingLaps);
    // Example: this car has 160000 over 4 laps and the target 121000 over 3, so the target has
    // 39000 left for its one lap. If the target has already used up the total, t is 0 or negative
    // and no speed can be shown.
    if (showAsSpeed) return t > 0 ? LapSpeedText(double(t), session) : std::string();
    return ResultTimeText(double(t), session);
  }
  return showAsSpeed ? "-.---" : "-.----";
}

std::string ResultColumnQTotalPlusText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  const int32_t projected = car.QTotalPlusBase;
  // The projection is shown just while the run is incomplete; once the car has the session's lap
  // count the cell empties.
  if (car.QRollingLaps >= session.QRollingLaps || projected <= 0) return {};
  // A projected total stands for the full run, so the distance is the session's lap count and not
  // the laps done so far.
  if (showAsSpeed) return SpeedValueText(SpeedOver(session.TrackLength * session.QRollingLaps, projected, session));
  return PlainSecondsText(projected, session);
}

std::string ResultColumnTowFLText(const TCompetitorInfo& car, const TSessionInfo& session, bool includeTowCar) {
  const TLapTimes* lap = LapOf(car, car.FastLap);
  if (!lap) return "N/A";
  return ResultTimeText(lap->MinimumGap, session) + TowSuffix(*lap, includeTowCar);
}

std::string ResultColumnTowLLText(const TCompetitorInfo& car, const TSessionInfo& session, bool includeTowCar) {
  const TLapTimes* lap = LapOf(car, car.Laps);
  if (!lap) return "N/A";
  return PlainSecondsText(lap->MinimumGap, session) + TowSuffix(*lap, includeTowCar);
}

std::string ResultColumnProjText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  const int32_t k = SessionFactor(session);
  // Brings the session's elapsed seconds to the same units as the car's times: 100 seconds with a
  // factor of 1 is 100000.
  const double elapsed = session.ElapsedSeconds * 1000.0 * k;
  // Example with a factor of 1: a crossing at 97000 and a hold of 5000 keep the completed lap on
  // show until the session reaches 102000, when the projection takes over. A hold of 0 turns this
  // off, and nothing is held until the session has run longer than the hold.
  if (HoldTime > 0 && HoldTime<elapsed&& double(car.ElapsedTime) + HoldTime> double(RoundHalfEven(elapsed))) {
    // Just crossed the line: the lap just completed, without a marker.
    if (showAsSpeed) return car.LapTime > 0 ? LapSpeedText(double(car.LapTime), session) : std::string();
    return ResultTimeText(double(car.LapTime), session);
  }
  const int64_t p = car.ProjectedLapTime;
  const int64_t hour = int64_t(k) * 3600000;
  // A projection of an hour or more is treated as no projection, as is one for a car that is not
  // active.
  if (car.Status != "Active" || p <= 0 || p >= hour) return {};
  const int64_t liveHour = int64_t(SessionFactor(LiveSession)) * 3600000;
  const int64_t best = car.BestLap.LapTime;
  std::string marker;
  // Beating either of the car's two best times is enough for the marker. Bests of 0 or of an hour
  // and more count as not set, and the first is measured against the live session's hour, the
  // second against this session's.
  if ((best > 0 && best < liveHour && p < best) || (car.FastTime > 0 && car.FastTime < hour && p < car.FastTime))
    marker = "*";
  if (car.ClassIndex >= 0 && size_t(car.ClassIndex) < ClassList.size()) {
    const int64_t classBest = ClassList[size_t(car.ClassIndex)].ClassBestTime;
    // Runs after the car's own check so that "**" replaces "*" rather than being added to it.
    if (classBest > 0 && classBest < hour && p < classBest) marker = "**";
  }
  return marker + (showAsSpeed ? LapSpeedText(double(p), session) : ResultTimeText(double(p), session));
}

std::string ResultColumnPICPlusText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ProjectedPlaceText(car, session, car.LiveClassPosition, car.ClassRank);
}

std::string ResultColumnPPlusText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ProjectedPlaceText(car, session, car.LivePosition, car.Rank);
}

std::string ResultColumnLPPlusText(const TCompetitorInfo& car, const TSessionInfo&) {
  const int32_t v = car.PlacesGained;
  if (v <= 0) return {};
  // With a rank of 6 a value of 4 gives "*4"; with a rank of 3 it gives "-4". Equal values, or a
  // rank of 0, get no marker.
  const char* marker = v < car.Rank ? "*" : (car.Rank > 0 && car.Rank < v ? "-" : "");
  return marker + IntText(v);
}

std::string ResultColumnLLRText(const TCompetitorInfo& car, const TSessionInfo&) {
  return car.LastLapRank <= 0 ? "-" : IntText(car.LastLapRank);
}

std::string ResultColumnNTFLapText(const TCompetitorInfo& car, const TSessionInfo&) {
  return car.NonTowFastLap <= 0 ? "-" : IntText(car.NonTowFastLap);
}

std::string ResultColumnNTFTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultTimeText(car.NonTowFastTime, session);
}

std::string ResultColumnNTFSpeedText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.NonTowFastTime <= 0) return "---.---";
  return LapSpeedText(car.NonTowFastTime, session);
}

std::string ResultColumnNTRText(const TCompetitorInfo& car, const TSessionInfo&) {
  // The test is on the non-tow lap and not on the rank, so a rank is not shown for a car without
  // such a lap.
  return car.NonTowFastLap <= 0 ? "-" : IntText(car.NonTowRank);
}

std::string ResultColumnGapOnTrackText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.Status != "Active") return car.Status;
  return ResultTimeText(car.GapOnTrack, session);
}

std::string ResultColumnGapToNextText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.Status != "Active") return car.Status;
  // Widened before adding 1, so the largest position cannot overflow.
  const int64_t next = int64_t(car.TrackPosition) + 1;
  const int64_t slots = int64_t(CombinedOrder.size());
  const TCompetitorInfo* follower = nullptr;
  // Cars are taken from index 1 on, so index 0 is never used. With 5 slots the car at 4 has next =
  // 5, which wraps round to the car at 1.
  if (next >= 1 && next < slots) {
    follower = OrderCar(CombinedOrder, size_t(next));
    // A follower in the pit lane or off the track is no one to follow: the
    // order's first car stands in.
    if (follower && follower->Status != "Active") follower = OrderCar(CombinedOrder, 1);
  } else if (next >= slots && slots >= 2) {
    follower = OrderCar(CombinedOrder, 1);
  }
  if (!follower) return "-";
  // The gap shown is the follower's own.
  return ResultTimeText(follower->GapOnTrack, session);
}

std::string ResultColumnL2PassText(const TCompetitorInfo& car, const TSessionInfo&) {
  if (TeamCarInfo.Number.empty() || !ViewCompetitors || TeamCarIndex < 0 ||
      size_t(TeamCarIndex) >= ViewCompetitors->size())
    return "-";
  const TCompetitorInfo& team = (*ViewCompetitors)[size_t(TeamCarIndex)];
  const int64_t c = car.ElapsedTime, t = team.ElapsedTime, lap = team.LapTime;
  const int64_t r = car.RollingAverage, q = team.RollingAverage;
  int64_t g = 0;
  // The smaller rolling average is the faster car. The gap is what that car must make up: the
  // plain time difference if it is behind, or a lap of the team car less the difference if it is
  // in front.
  if (r < q)
    g = t < c ? c - t : c + lap - t;
  else
    g = t < c ? t + lap - c : t - c;
  // Equal averages would divide by zero.
  if (g == 0 || r == q) return "-";
  // The sign tells who is catching: 2000 behind with averages of 30000 against the team's 31000
  // gives -2, this car closing in two laps. A positive value means the team car is the faster one.
  return FixedText(double(g) / double(r - q), 6, 3);
}

std::string ResultColumnMaxLText(const TCompetitorInfo& car, const TSessionInfo&) {
  int64_t laps = int64_t(car.Laps) + car.ProjectedLaps;
  // The cap applies to races with a set distance and follows the live session, not the session
  // passed in.
  if (LiveSession.RunType == "R" && LiveSession.SessionLaps > 0)
    laps = std::min<int64_t>(laps, LiveSession.SessionLaps);
  return IntText(laps);
}

std::string ResultColumnL2GText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.ProjectedLaps); }

std::string ResultColumnImpText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Positive when places were gained: a start from 8 and a rank of 5 give 3.
  return IntText(car.StartPosition - car.Rank);
}

std::string ResultColumnMKRText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Codes 4 and 5 carry the painter's marker before the arrow; other values are shown as numbers.
  // The arrows are written as UTF-8 bytes.
  switch (car.MarkerRank) {
    case 0:
      return {};
    case 4:
      return "*\xE2\xAE\x9D";  // "*" and an upward arrowhead
    case 5:
      return "-\xE2\xAE\x9F";  // "-" and a downward arrowhead
    default:
      return IntText(car.MarkerRank);
  }
}

std::string ResultColumnRollAvgText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return LapTimeOrSpeed(car.RollingAverage, session, showAsSpeed);
}

std::string ResultColumn2ndFTimeText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  return LapTimeOrSpeed(double(LapTimeAfterBest(car, 1)), session, showAsSpeed);
}
