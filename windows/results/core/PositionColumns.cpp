/*
 * Produces the cell texts for ranks, names, lap times, gaps and speed differences. Ready-made car
 * fields are mostly just formatted, while the speed differences, the time to the next crossing and
 * the pace are worked out here against a reference car from P1Car(), BestLapLeader() or an order
 * list. Which reference applies depends on the run type and, for qualifying, on whether the track
 * is an oval. Position markers and status texts share the cell with the value, so a text is not
 * always a plain number or time.
 */
#include "windows/results/core/PositionColumns.h"

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/GapTexts.h"

namespace {

constexpr double kPositionKmPerMile = 1.609344;

// The run type decides whether gap columns may give way to a car's status and whether speed
// differences are shown at all.
bool IsRace(const TSessionInfo& session) { return session.RunType == "R"; }

bool IsOvalQualifying(const TSessionInfo& session) { return session.RunType == "Q" && TrackData.OvalTrack; }

// Miles per hour (or km/h) times the time factor: the factor that turns
// laps per time unit into a speed.
double SpeedScale(const TSessionInfo& session) {
  // 5793638.4 is 3600000 x 1.609344. Dividing the result by a lap time gives a speed: on a 2.5
  // mile track with a factor of 1 the scale is 9000000, and a lap of 50000 units makes 180 mph.
  return session.TrackLength * (session.Metric ? 5793638.4 : 3600000.0) * SessionFactor(session);
}

// Rolling-average speed difference of two cars' qualifying runs.
bool RollingSpeedDifference(const TCompetitorInfo& ref, const TCompetitorInfo& car, const TSessionInfo& session,
                            double& value) {
  // Both totals are divisors and must be above 0; otherwise `value` is left as it was.
  if (ref.QRollingTotal <= 0 || car.QRollingTotal <= 0) return false;
  // Reference minus car, so a slower car gets a positive figure. At a scale of 9000000, 4 laps in
  // 200000 units against 4 laps in 202500 give 180 - 177.778 = 2.222.
  value = SpeedScale(session) *
          (double(ref.QRollingLaps) / ref.QRollingTotal - double(car.QRollingLaps) / car.QRollingTotal);
  return true;
}

// The first character (code point) of a UTF-8 text.
std::string FirstCharacter(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a character, so they are kept with its first byte. An
  // accented initial such as "É" takes two bytes and would be broken by cutting after one.
  if (text.empty()) return {};
  size_t n = 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

}  // namespace

// Marks a recent change of rank: "*" for a gain, "-" for a loss. The marker shows for one lap time
// after the car's last crossing: with a crossing at 600000 units, a lap of 50000 and a factor of
// 1, it shows between 600 s and 650 s, both ends excluded.
std::string PositionChangeMarker(const TCompetitorInfo& car, const TSessionInfo& session) {
  const double k = SessionFactor(session);
  const double t = session.ElapsedSeconds;
  const bool open = car.ElapsedTime >= 0 && double(car.ElapsedTime) / 1000.0 / k < t &&
                    t < double(car.ElapsedTime + car.LapTime) / 1000.0 / k;
  if (!open) return {};
  if (car.PreviousRank > car.Rank) return "*";
  // A previous rank of 0 means there is nothing to compare with; without this test such a car
  // would be marked as having lost places.
  if (car.PreviousRank > 0 && car.PreviousRank < car.Rank) return "-";
  return {};
}

std::string ResultColumnCKText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Selected ? "X" : ""; }

std::string ResultColumnPText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return PositionChangeMarker(car, session) + IntText(car.Rank);
}

// Carries the same marker as the current rank, so both cells change together.
std::string ResultColumnPRText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return PositionChangeMarker(car, session) + IntText(car.PreviousRank);
}

std::string ResultColumnBPText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Here "*" says that the car holds its best position now, not that it has just gained one.
  return (car.BestPosition == car.Rank ? "*" : "") + IntText(car.BestPosition);
}

std::string ResultColumnNrText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // The first letter of the car's own flag goes before its number only if both the session's and
  // the car's flag pass: a flag starting with "C" turns number 12 into "C12".
  if (!car.TrackStatus.empty() && FlagIs(session.TrackStatus, "CKU") && FlagIs(car.TrackStatus, "CK"))
    return car.TrackStatus.substr(0, 1) + car.Number;
  return car.Number;
}

std::string ResultColumnNameText(const TCompetitorInfo& car, const TSessionInfo&, bool fullName) {
  const std::string& first = car.FirstName;
  const std::string& last = car.LastName;
  // A slash in the last name asks for the driver's name even when full names are off. Without a
  // driver name, the first and last name are used in either case.
  if (!car.DriverName.empty() && (fullName || last.find('/') != std::string::npos)) return car.DriverName;
  if (first.empty()) return Trim(last);
  // Shortens to initial and last name, so "Ann" and "Smith" become "A Smith".
  if (!last.empty()) return Trim(FirstCharacter(first) + " " + last);
  return Trim(first);
}

std::string ResultColumnFLText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.FastLap); }

std::string ResultColumnFastTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // A car without a best lap holds 0: that is no time either.
  if (car.FastTime <= 0 || IsNoLapTime(car.FastTime)) return {};
  return ResultTimeText(double(car.FastTime), session);
}

std::string ResultColumnLapTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultTimeText(double(car.LapTime), session);
}

std::string ResultColumnLapsText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.Laps); }

// The last lap minus the car's best, so 0 means that the last lap equals the best. Both times must
// exist for the difference to mean anything.
std::string ResultColumnPlusMinusFLTText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (IsNoLapTime(car.FastTime) || car.LapTime <= 0) return {};
  return ResultTimeText(double(car.LapTime - car.FastTime), session);
}

std::string ResultColumnDiffText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // A car that is out shows its status in place of a gap just while the race is in progress; with
  // another session status the gap text is shown again. The class column below has no such limit.
  if (IsRace(session) && session.StatusText == "In Progress" && !IsRunningStatus(car.Status)) return car.Status;
  return car.GapToLeader;
}

std::string ResultColumnCLSDiffText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (IsRace(session) && !IsRunningStatus(car.Status)) return car.Status;
  return car.ClassGapToLeader;
}

// How much slower the car is than the reference: rolling averages on an oval in qualifying, best
// laps otherwise. At a scale of 9000000, best laps of 50000 and 50500 give 180 - 178.218 = 1.782.
std::string ResultColumnDiffSPDText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (IsRace(session)) return {};
  double value = 0;
  // Tells a true difference of 0, as the leader has against itself, from no difference at all,
  // which is left blank.
  bool formed = false;
  if (IsOvalQualifying(session)) {
    const TCompetitorInfo* ref = BestLapLeader();
    if (ref && car.QRollingLaps > 0) formed = RollingSpeedDifference(*ref, car, session, value);
  } else if (const TCompetitorInfo* ref = P1Car(); ref && ref->FastTime > 0 && car.FastTime > 0) {
    value = SpeedScale(session) * (1.0 / double(ref->FastTime) - 1.0 / double(car.FastTime));
    formed = true;
  }
  return formed ? FixedText(value, 15, 3) : std::string();
}

std::string ResultColumnOptimalText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (IsNoLapTime(car.BestSectors.LapTime)) return {};
  return ResultTimeText(double(car.BestSectors.LapTime), session);
}

std::string ResultColumnBRollLapText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  const int64_t v = car.BestRollingLap.LapTime;
  if (v <= 0 || IsNoLapTime(v)) return {};
  if (showAsSpeed) return LapSpeedText(double(v), session);
  return ResultTimeText(double(v), session);
}

std::string ResultColumnTODText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // Only a negative elapsed time is blank; 0 is a valid reading. The start time and adjustment are
  // added before formatting, so all three must be in the same time units.
  if (car.ElapsedTime < 0) return {};
  return CompactTimeText(double(car.ElapsedTime + session.StartTime + session.TODAdjust), session,
                         ResultDecimals(session));
}

std::string ResultColumnElapsedTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (car.ElapsedTime < 0) return {};
  return CompactTimeText(double(car.ElapsedTime), session, ResultDecimals(session));
}

// Counts down to the car's next crossing: last crossing plus an expected lap, minus now. With
// 600000 + 50000 - 620000 and a factor of 1, 30 seconds remain. Prefixes mark a car that is due
// soon or overdue, and a "P" at the end one in the pits.
std::string ResultColumnLTRText(const TCompetitorInfo& car, const TSessionInfo& session, double threshold,
                                int32_t mode) {
  if (car.Status != "Active" && car.Status != "In Pit") return {};
  const TCompetitorInfo* p1 = P1Car();
  const bool caution = FlagIs(session.TrackStatus, "UY");
  // Only the chosen mode's lap is tried; when it is not above 0 the track's
  // laps stand in.
  int64_t base = 0;
  // Modes 0 to 2 take the lap from the car itself, 3 to 5 from the first-placed car. Modes 0 and 3
  // switch from the rolling average to the reference lap under caution.
  switch (mode) {
    case 0:
      base = caution ? car.ReferenceLap.LapTime : car.RollingAverage;
      break;
    case 1:
      base = car.FastTime;
      break;
    case 2:
      base = car.LapTime;
      break;
    case 3:
      base = p1 ? (caution ? p1->ReferenceLap.LapTime : p1->RollingAverage) : 0;
      break;
    case 4:
      base = p1 ? p1->FastTime : 0;
      break;
    case 5:
      base = p1 ? p1->LapTime : 0;
      break;
    default:
      break;
  }
  // The order matters: under caution the yellow lap is tried before the default lap, which would
  // be too quick a guide if yellow laps are slower.
  if (base <= 0 && caution) base = YellowLap.LapTime;
  if (base <= 0) base = DefaultLap.LapTime;
  if (base <= 0) return {};

  const int32_t k = SessionFactor(session);
  // Brought to whole time units so that it can be subtracted from the stored times.
  const int64_t now = RoundHalfEven(session.ElapsedSeconds * 1000.0 * k);
  const int32_t f = static_cast<int32_t>(car.ElapsedTime + base - now);
  const std::string suffix = car.Status == "In Pit" ? "P" : "";
  const std::string time = FormatSeconds(double(f) / 1000.0 / k, true, 0);
  // Overdue comes first, because a negative remainder would also pass the threshold tests below
  // and lose its second star.
  if (f < 0) return "**" + time + suffix;
  // A threshold below 1 is a share of the car's rolling average: 0.25 of 50000 marks the car once
  // less than 12500 units remain. From 1 up it is itself a number of time units.
  if (threshold < 1 && car.RollingAverage * threshold > f) return "*" + time + suffix;
  if (threshold >= 1 && threshold > f) return "*" + time + suffix;
  return time + suffix;
}

std::string ResultColumnPTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultTimeText(double(car.PrevBestTime), session);
}

std::string ResultColumnPlusMinusPTText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // Negative when the last lap was quicker than the earlier best.
  return ResultTimeText(double(car.LapTime - car.PrevBestTime), session);
}

std::string ResultColumnPICText(const TCompetitorInfo& car, const TSessionInfo&) { return IntText(car.ClassRank); }

std::string ResultColumnCLASSText(const TCompetitorInfo& car, const TSessionInfo&) {
  // The name held by the car wins; the class index is looked up only when that name is empty.
  return car.ClassName.empty() ? RaceClassName(car.ClassIndex) : car.ClassName;
}

std::string ResultColumnGapText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Unlike the gap to the leader, this gives way to the status in any kind of session.
  return IsRunningStatus(car.Status) ? car.GapToAhead : car.Status;
}

std::string ResultColumnCLSGapText(const TCompetitorInfo& car, const TSessionInfo&) {
  return IsRunningStatus(car.Status) ? car.ClassGapToAhead : car.Status;
}

// Compares with the car one place ahead, where the other speed column compares with the leader.
// The first car has nobody ahead and stays blank.
std::string ResultColumnGapSPDText(const TCompetitorInfo& car, const TSessionInfo& session) {
  if (IsRace(session)) return {};
  double value = 0;
  bool formed = false;
  if (IsOvalQualifying(session)) {
    const int32_t q = car.QualifyingPosition;
    // Places are used as indexes, so place q needs more than q entries: place 3 needs at least 4,
    // and its reference is at index 2.
    if (q > 1 && BestLapOrder.size() > size_t(q))
      if (const TCompetitorInfo* ref = OrderCar(BestLapOrder, size_t(q - 1)))
        formed = RollingSpeedDifference(*ref, car, session, value);
  } else {
    const int32_t r = car.Rank;
    if (r > 1 && PositionOrder.size() > size_t(r))
      if (const TCompetitorInfo* ref = OrderCar(PositionOrder, size_t(r - 1));
          ref && ref->BestSpeed > 0 && car.BestSpeed > 0) {
        // Best speeds are held in miles per hour, so the metric conversion is applied once, to the
        // difference.
        value = (ref->BestSpeed - car.BestSpeed) * (session.Metric ? kPositionKmPerMile : 1.0);
        formed = true;
      }
  }
  return formed ? FixedText(value, 15, 3) : std::string();
}

std::string ResultColumnGap2UsText(const TCompetitorInfo& car, const TSessionInfo&) {
  // A negative index means that no team car is chosen, so there is no reference to measure from.
  // The three columns below keep the same rule.
  return TeamCarIndex < 0 ? std::string() : GapToReferenceText(car);
}

std::string ResultColumnTrackGap2UsText(const TCompetitorInfo& car, const TSessionInfo&, bool liveGapOnTrack) {
  return TeamCarIndex < 0 ? std::string() : TrackGapToReferenceText(car, liveGapOnTrack);
}

std::string ResultColumnBehindUsText(const TCompetitorInfo& car, const TSessionInfo&) {
  return TeamCarIndex < 0 ? std::string() : GapBehindReferenceText(car);
}

std::string ResultColumnAheadUsText(const TCompetitorInfo& car, const TSessionInfo&) {
  return TeamCarIndex < 0 ? std::string() : GapAheadOfReferenceText(car);
}

std::string ResultColumnBestTimeText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultTimeText(double(car.OverallBestTime), session);
}

std::string ResultColumnLapsDownText(const TCompetitorInfo& car, const TSessionInfo& session) {
  // Dashes stand for a count that has no meaning outside a race or without a first-placed car.
  if (!IsRace(session) || !P1Car()) return "---";
  return IntText(ExcludeOtherClasses ? car.ClassGapToLeaderLaps : car.GapToLeaderLaps);
}

std::string ResultColumnORText(const TCompetitorInfo& car, const TSessionInfo&) {
  // Ranks outside 1 to 65534 are treated as no rank.
  if (car.OverallRank < 1 || car.OverallRank > 65534) return {};
  return IntText(car.OverallRank);
}

std::string ResultColumnBestSpeedText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultSpeedText(car.BestSpeed, session);
}

std::string ResultColumnLastSpeedText(const TCompetitorInfo& car, const TSessionInfo& session) {
  return ResultSpeedText(car.LastSpeed, session);
}

// The first-placed car shows its own last lap or speed, as the base for the others. The rest show,
// as time, their last lap minus the leader's: 50400 against 50000 gives 400 units, and a quicker
// lap gives a negative value.
std::string ResultColumnPaceText(const TCompetitorInfo& car, const TSessionInfo& session, bool showAsSpeed) {
  const TCompetitorInfo* p1 = P1Car();
  if (!p1) return "-.---";
  if (showAsSpeed) return ResultSpeedText(car.Rank == 1 ? car.LastSpeed : car.Pace, session);
  if (car.Rank == 1) return ResultColumnLapTimeText(car, session);
  return ResultTimeText(double(car.LapTime - p1->LapTime), session);
}

std::string ResultColumnStatusText(const TCompetitorInfo& car, const TSessionInfo&) { return car.Status; }
