// Passing records "$J" and "$JQ": a car passed the finish line with its lap
// time and the session's elapsed time. The main road by which a lap enters
// the car's lap list; also keeps the speed, pit stops by lap time, the
// session start time at the finish line, fuel per lap, the running stint and
// the driver's best lap.

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "feeds/record/TimingHelpers.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/LapScans.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/RefreshFlags.h"
#include "model/DriverStints.h"
#include "model/Settings.h"

namespace {

// An empty flag matches no letter, so a flag that was never set fails every test made through
// here.
bool PassingBegins(const std::string& text, char letter) { return !text.empty() && text[0] == letter; }

// The letters form a set, not a prefix: "GWK" accepts a flag starting with G, W or K.
bool PassingBeginsAny(const std::string& text, const char* letters) {
  return !text.empty() && std::string_view(letters).find(text[0]) != std::string_view::npos;
}

// Elapsed times are scaled by this factor: a duration in seconds becomes an elapsed value through
// * 1000 * Factor(), and the reverse conversions divide by it.
int64_t Factor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

// Lap time and speed, shared by both records.
void ApplyLapTime(TCompetitorInfo& car, int64_t lapTime, const char* invalidNote) {
  // The trend compares with the previous lap time, so it must be set before LapTime is overwritten
  // below. An equal time gives '-'.
  car.LapTimeTrend = lapTime < car.LapTime ? u'+' : u'-';
  // 1000 and 3,599,999 are the feed's "no time" values.
  if (lapTime > 1000 && lapTime < kNoTime) car.LapTime = lapTime;
  // Track length per hour: a length of 2.5 and a lap of 90,000 ms give 2.5 / 90 * 3600 = 100. When
  // the new lap time was turned down above, the speed comes from the car's earlier one. The range
  // test also keeps zero out of the divisor.
  const double speed = (LiveSession.TrackLength > 0 && car.LapTime >= 1 && car.LapTime < kNoTime)
                           ? LiveSession.TrackLength / (static_cast<double>(car.LapTime) / 1000.0) * 3600.0
                           : 0.0;
  if (!std::isfinite(speed)) {
    FeedMessage += invalidNote;
    car.LastSpeed = 0;
  } else {
    car.LastSpeed = speed;
  }
}

// Works on the lap time already applied to the car and must run before the lap count rises, since
// it names the lap Laps + 1. With a best of 90,000 and a second best of 92,000, a lap of 91,000
// becomes the new second best, while one of 90,000 or 92,000 changes nothing. A second best of 0
// means none is kept yet.
void SecondBestLap(TCompetitorInfo& car) {
  if (car.OverallBestTime > 0 &&
      ((car.OverallBestTime < car.LapTime && car.LapTime < car.SecondBestTime) || car.SecondBestTime == 0)) {
    car.SecondBestTime = car.LapTime;
    car.SecondBestLap = car.Laps + 1;
  }
}

// Only grows the list, so section times already stored in the lap survive.
void SizeSections(TLapTimes& lap) {
  if (lap.Sections.size() < TrackData.SectionList.size()) lap.Sections.resize(TrackData.SectionList.size());
}

// The flag is read from entry 1 of the lap's order. A lap outside PerLapOrder, or one with fewer
// than two entries, counts as not yellow.
bool YellowLap(int32_t lap) {
  if (lap < 0 || static_cast<size_t>(lap) >= PerLapOrder.size()) return false;
  const std::vector<TLapInfo>& order = PerLapOrder[lap];
  return order.size() > 1 && PassingBegins(order[1].TrackStatus, 'Y');
}

// Fuel used per lap: laps without a lap time since the last pit stop get
// their share first, then the lap in progress.
void KeepFuel(TCompetitorInfo& car) {
  TLapTimesArray& laps = car.LapTimes;
  const double length = LiveSession.TrackLength;
  const int32_t current = car.CurrentLap;
  // Gives null for a lap outside the list. The pointers stay valid because nothing in this
  // function resizes the list.
  auto lapAt = [&laps](int32_t n) -> TLapTimes* {
    return n >= 0 && static_cast<size_t>(n) < laps.size() ? &laps[n] : nullptr;
  };

  // Looks at laps read only: only the laps that take fuel are made.
  const auto timeOf = [&laps](int32_t n) -> int64_t {
    return n >= 0 && static_cast<size_t>(n) < laps.size() ? std::as_const(laps)[n].LapTime : 0;
  };
  if (car.FuelEconomyGreen > 0 && current > 0 && static_cast<size_t>(current - 1) < laps.size() &&
      timeOf(current - 1) == 0) {
    // Walks back to the last lap with a time, then starts one after it. With current = 8, laps 6
    // to 8 untimed and the last pit lap at 6, m stops at 5, is raised to 6 and then stepped to 7,
    // so only lap 7 is filled.
    int32_t m = current;
    while (m >= 1 && timeOf(m) == 0) --m;
    if (m < car.LastPitLap) m = static_cast<int32_t>(car.LastPitLap);
    ++m;
    for (; m < current; ++m) {
      TLapTimes* lap = lapAt(m);
      TLapTimes* before = lapAt(m - 1);
      if (!lap || !before) continue;
      const bool yellow = YellowLap(m);
      const double economy = yellow ? car.FuelEconomyYellow : car.FuelEconomyGreen;
      // FuelUsed is a running total, so the laps must be filled in ascending order, each on top of
      // the one before. A length of 2.5 and an economy of 5 add 0.5 per lap.
      if (economy > 0) lap->FuelUsed = before->FuelUsed + length / economy;
    }
  }

  const std::string& flag = LiveSession.TrackStatus;
  // Green consumption needs the previous lap to have been green as well; lap 1 has no such lap to
  // ask.
  const bool green = PassingBeginsAny(flag, "GWK") && current >= 1 &&
                     (current == 1 || (lapAt(current - 1) && PassingBegins(lapAt(current - 1)->TrackStatus, 'G'))) &&
                     car.FuelEconomyGreen > 0;
  double economy = 0;
  if (green) {
    economy = car.FuelEconomyGreen;
  } else if (current > 0 && car.FuelEconomyYellow > 0) {
    // Also reached under a green flag when the previous lap was not green or no green economy is
    // known.
    economy = car.FuelEconomyYellow;
  } else {
    // Without a usable economy the stored fuel stays as it is. Past this point current is at least
    // 1.
    return;
  }
  const bool atControlLine = car.Live.LastLineName == TrackData.ControlLine;
  // At the control line the finished lap is Laps + 1, because the count has not risen yet;
  // elsewhere the lap under way takes the fuel.
  TLapTimes* target = atControlLine ? lapAt(car.Laps + 1) : lapAt(current);
  TLapTimes* base = atControlLine ? lapAt(car.Laps) : lapAt(current - 1);
  if (!target) return;
  const bool pitLap =
      car.LapStatus == "P" || (TrackData.ControlLine == TrackData.PitControlLine && car.LastPitLap == car.Laps + 1);
  if (pitLap) {
    // A pit lap restarts the running total, so the following laps add up from 0.
    target->FuelUsed = 0;
    if (green && atControlLine) car.Live.FuelUsed = 0;
  } else if (base) {
    target->FuelUsed = base->FuelUsed + length / economy;
  }
}

// Clears the total of the lap before the current one when the current lap is a pit lap, unless the
// pit-in line was crossed under "R". Does nothing when the pit-in line has no crossing entry in
// that lap.
void PitLapFuelReset(TCompetitorInfo& car) {
  const int32_t current = car.CurrentLap;
  if (current < 1 || static_cast<size_t>(current) >= car.LapTimes.size()) return;
  const TLapTimes& lap = car.LapTimes[current];
  if (!(lap.LapStatus == "P" || car.Status == "In Pit")) return;
  if (PitInLineIndex < 0 || static_cast<size_t>(PitInLineIndex) >= lap.Crossings.size()) return;
  if (lap.Crossings[PitInLineIndex].TrackStatus != "R") car.LapTimes[current - 1].FuelUsed = 0;
}

// End of the session stint when the checkered flag is seen.
int64_t CheckeredEnd(int64_t elapsed) {
  // Time past the planned duration does not count towards the stint: with a duration of 3600 s and
  // a factor of 1, an elapsed 3,650,000 is cut to 3,600,000. A duration of 0 sets no limit.
  if (LiveSession.SessionDuration > 0)
    return std::min<int64_t>(elapsed, RoundHalfEven(LiveSession.SessionDuration * Factor() * 1000.0));
  return elapsed;
}

}  // namespace

// Returns -1 when the record is refused or no car is found, otherwise the car's index, also for
// repeats and filtered cars. The method does not raise car.Laps itself, so Laps + 1 stands for the
// lap just finished throughout.
int32_t TRMON::ReadPassingRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  const int64_t lapTime = TimeTextToMs(NextToken(line, delimiter), '.');
  int64_t elapsed = TimeTextToMs(NextToken(line, delimiter), '.');
  if (number.empty() || rmon::SkippedNumber(number)) return -1;
  const std::string flag = LiveSession.TrackStatus;
  // A record without times is dropped only while the session has no flag or one starting with U;
  // under other flags it goes on.
  if (lapTime + elapsed < 1 && (flag.empty() || PassingBegins(flag, 'U'))) return -1;

  const int32_t index = FindCompetitor(number, -1, true, -1, false);
  if (!rmon::ValidCar(index)) return -1;
  TCompetitorInfo& car = LiveCompetitors[index];
  if (Filter(BoxFilterUnrelated) && rmon::UnrelatedCar(car)) return index;

  // Must come before the search for a repeated passing, which compares the stored laps with
  // car.LapTime.
  ApplyLapTime(car, lapTime, "INVALID $J Message.");
  if (elapsed == car.ElapsedTime && car.TrackStatus != "U") return index;  // a repeat

  const int64_t k = Factor();
  const int64_t day = rmon::OneDay();
  // After about a day the feed's elapsed time starts over, seen as a drop of more than an hour
  // against the car's own. The 30 seconds added match the threshold: just above 86,370 the sum
  // passes 86,400, so at least one day is added.
  if (LiveSession.ElapsedSeconds > 86370 && elapsed < car.ElapsedTime - k * 3600000)
    elapsed += (Trunc(LiveSession.ElapsedSeconds + 30) / 86400) * day;

  // The same passing again (its lap is already in the list): nothing more.
  {
    // Looks at the target lap and the one before it, as the lap count may have risen since the
    // first copy. With 12 laps, entries 12 and 13 are checked; both elapsed and lap time must
    // match.
    const int32_t n = elapsed < car.LapTime ? car.Laps : car.Laps + 1;
    for (int32_t m = std::max(0, n - 1); m <= n; ++m)
      if (static_cast<size_t>(m) < car.LapTimes.size() && car.LapTimes[m].ElapsedTime == elapsed && elapsed > 0 &&
          car.LapTimes[m].LapTime == car.LapTime)
        return index;
  }

  // Set only after the repeat test above, which needs the car's former flag.
  car.TrackStatus = flag;
  car.LastRecordElapsed = elapsed;

  // A long lap stands for a stop the timing lines did not see; a stop the
  // pit lane timed on this lap or the one under way is counted already (a
  // stop counts once per pit-lane entry, also when a slow lap under yellow
  // makes the pit lap long).
  const bool pitLaneTimed = std::any_of(car.PitStopList.begin(), car.PitStopList.end(),
                                        [&car](const TSectionTimes& stop) { return stop.Lap >= car.Laps; });
  if (TrackData.Sections < 3 && car.Laps > 0 && car.LapTime > MaxTrackTime && car.LastPitLap != car.Laps &&
      !pitLaneTimed) {
    ++car.PitStops;
    // Remembering the lap keeps a further record on the same lap count from adding a second stop.
    car.LastPitLap = car.Laps;
  }
  if (car.Laps > 0 && car.LastPitLap == car.CurrentLap) car.LapStatus = "P";

  // The session's start time follows from a passing at the finish line.
  const TDateTime crossing = car.Live.LastCrossingDateTime;
  // The line name is still the one from before this record, as it is updated further down. The
  // crossing must also be recent: with the feed's clock at 36,000,000 (10:00:00) it has to lie
  // after 09:59:55.
  if (car.Live.LastLineName == TrackData.ControlLine && PassingBeginsAny(flag, "GY") &&
      TimeOf(crossing) * 86400.0 > static_cast<double>(LiveSession.FeedTimeOfDay) / 1000.0 - 5) {
    // Time of day of the crossing minus the elapsed time. With a factor of 1, a crossing at
    // 00:10:00 (600,000) and 1,800,000 elapsed give -1,200,000; adding a day makes 85,200,000,
    // which is 23:40:00 the evening before.
    int64_t start = (RoundHalfEven(crossing * 86400000.0 * k) % day) - elapsed;
    if (start < 0) start += day;
    const std::string tail = number + " (" + FormatFixed(static_cast<double>(elapsed) / 1000.0, 3) + ")";
    const TDateTime startDateTime = crossing - static_cast<double>(elapsed) / 86400000.0 / k;
    // The start date is the day of the start, also when the start came
    // after midnight of the first crossing's day.
    const auto startDay = [&startDateTime]() {
      // A start outside this range leaves StartDate untouched.
      if (startDateTime >= 1 && startDateTime < 2958466.0)
        LiveSession.StartDate = static_cast<int32_t>(Trunc(startDateTime));
    };
    if (LiveSession.StartTime < 1) {
      LiveSession.StartTime = static_cast<int32_t>(start);
      LiveSession.StartDateTime = startDateTime;
      startDay();
      StatsMessage = Trim(StatsMessage + " UpdateElapsedTime set StartTime $J Car #" + tail);
      UpdateElapsedTime();
    } else if (LiveSession.StartTime == start) {
      // The time of day agrees, so only the date part is refreshed, without a message or a
      // recalculation.
      LiveSession.StartDateTime = startDateTime;
      startDay();
    } else {
      const int64_t old = LiveSession.StartTime;
      DebugLog("Start Time reset at SFT ($J) from " + FormatSeconds(static_cast<double>(old) / 1000.0 / k, true, 3) +
               " to " + FormatSeconds(static_cast<double>(start) / 1000.0 / k, true, 3) + " (" +
               FormatSeconds(static_cast<double>(old - start) / 1000.0 / k, true, 3) + ") Car " + car.Number + " Lap " +
               std::to_string(car.Laps) + ", " + FormatDateTime("hh:nn:ss.zzz", crossing) + "-" +
               FormatSeconds(static_cast<double>(elapsed) / 1000.0 / k, true, 3));
      LiveSession.StartDateTime = startDateTime;
      startDay();
      LiveSession.StartTime = static_cast<int32_t>(start);
      StatsMessage = Trim(StatsMessage + " UpdateElapsedTime new StartTime $J Car #" + tail);
      UpdateElapsedTime();
    }
  }

  // Settled before the lap is stored, because the lap's own status is taken from car.Status: a car
  // "In Pit" without a counted stop becomes active first.
  if (car.Status.empty() || (UpperCase(car.Status) == "IN PIT" && car.PitStops == 0) || UpperCase(car.Status) == "GRID")
    car.Status = "Active";
  if (car.Status == "(Active)") car.Status = "Active";

  SecondBestLap(car);

  // Makes entries up to Laps + 2 valid. It has to happen before a reference to a lap is taken,
  // since a resize can move the list.
  if (car.LapTimes.size() < static_cast<size_t>(car.Laps) + 3) car.LapTimes.resize(static_cast<size_t>(car.Laps) + 3);
  SizeSections(car.LapTimes[car.Laps]);

  // A lap time longer than the elapsed time means the lap began before the session did, so it goes
  // into entry Laps instead of counting as a further lap. A lap of 95,000 at 20,000 elapsed is
  // such a case.
  const int32_t n = elapsed < car.LapTime ? car.Laps : car.Laps + 1;
  {
    TLapTimes& lap = car.LapTimes[n];
    lap.Driver = car.DriverName;
    lap.Lap = n;
    lap.LapTime = car.LapTime;
    lap.ElapsedTime = elapsed;
    lap.LapStatus = (car.LapStatus == "P" || car.Status == "In Pit") ? "P" : "T";
    lap.TrackStatus = flag;
    lap.TOD = LiveSession.StartTime < 1 ? LiveSession.FeedTimeOfDay : rmon::DayTime(elapsed + LiveSession.StartTime);
    // The gaps stored are those from before this passing; the car's own are recalculated below.
    lap.GapOnTrack = car.GapOnTrack;
    lap.MinimumGap = car.MinimumGap;
    if (n == car.Laps && !TrackData.TimeLines.empty()) TrackData.TimeLines[0].LastCrossingTOD = elapsed;
  }
  SizeSections(car.ProjectionLap);

  // A record older than the car's latest line crossing must not move the car back.
  if (car.LastLineTime < elapsed) {
    car.LastLineTime = elapsed;
    // Comes to 0 here, as LastRecordElapsed was set to the same elapsed time above.
    car.TimeToLine = car.LastLineTime - car.LastRecordElapsed;
    const int32_t c = FindTimeLine(TrackData.ControlLine, false);
    if (c >= 0 && static_cast<size_t>(c) < TrackData.TimeLines.size()) {
      TTimeLine& timeLine = TrackData.TimeLines[c];
      // Read before the line's last crossing is replaced below, otherwise the car would be
      // measured against itself. A last crossing at 600,000 and this one at 602,500 give 2,500.
      car.GapOnTrack = static_cast<int32_t>(elapsed - timeLine.LastCrossingElapsed);
      if (car.MinimumGap == 0 || (car.GapOnTrack > 0 && car.GapOnTrack < car.MinimumGap))
        car.MinimumGap = car.GapOnTrack;
      car.PriorCar = timeLine.LastCar;
      car.Live.LastTimeLine = c;
      car.Live.LastLineName = TrackData.ControlLine;
      car.Live.Distance = timeLine.LapDistance;
      car.Live.EstimatedDistance = timeLine.LapDistance;
      car.Live.LastTrackLineIndex = c;
      car.Live.LastLineTime = static_cast<double>(elapsed + LiveSession.StartTime) / 1000.0;
      car.Live.EstimateTime = Now();
      // A late record does not set the line back to an earlier car.
      if (timeLine.LastCrossingElapsed < elapsed) {
        timeLine.LastCar = number;
        timeLine.LastCrossingTOD = elapsed + LiveSession.StartTime;
        timeLine.LastCrossingElapsed = static_cast<int32_t>(elapsed);
        timeLine.LastPassingValue = Now();
        timeLine.CrossingCount = 0;
        timeLine.NewCrossing = true;
      }
    }
    car.Live.LastLineFlag = flag;
  }

  // A negative mark means no stint has been marked yet.
  if (car.StintMark < 0) car.StintMark = static_cast<int32_t>(elapsed);
  if (TrackData.TimeLines.empty()) {
    FeedMessage = "ERROR: Should not get here. No timelines defined (yet).";
  } else {
    TrackData.TimeLines[0].LastCrossingElapsed = static_cast<int32_t>(elapsed);
    TrackData.TimeLines[0].LastPassingValue = Now();
  }
  car.AverageLapTime = CarAverageLapTime(car);

  // Runs after the line update above, because the fuel goes to a different lap when the car's last
  // line is the control line.
  KeepFuel(car);
  PitLapFuelReset(car);

  if (car.TrackStatus == "K") {
    if (LiveSession.SessionDuration > 0 || car.Status == "Active") UpdateStint(car, CheckeredEnd(elapsed));
    if (LiveSession.RunType == "R") {
      // Every car ahead of a car under the checkered flag has taken it too.
      for (int32_t p = car.Rank - 1; p >= 1; --p) {
        const int32_t j = rmon::PositionCar(static_cast<size_t>(p));
        if (j < 0) continue;
        TCompetitorInfo& ahead = LiveCompetitors[j];
        // FlagStart is in seconds and is scaled to elapsed units. A car whose last elapsed time
        // lies before the flag is left alone.
        if (ahead.TrackStatus != "K" && LiveSession.FlagStart * 1000.0 * k <= static_cast<double>(ahead.ElapsedTime)) {
          ahead.TrackStatus = "K";
          UpdateStint(ahead, CheckeredEnd(ahead.ElapsedTime));
        }
      }
    }
  } else if (car.Status == "Active" && car.TrackStatus != "C") {
    StartStint(car);
  }

  if (!car.DriverName.empty()) {
    const int32_t d = AddDriver(car.DriverName, car);
    if (d >= 0 && static_cast<size_t>(d) < car.Drivers.size()) {
      TTeamDriver& driver = car.Drivers[d];
      // A FastTime of 0 means the driver has no best lap yet.
      if (driver.FastTime == 0 || driver.FastTime > car.LapTime) {
        driver.FastLap = car.Laps + 1;
        driver.FastTime = static_cast<int32_t>(car.LapTime);
        if (car.Laps > 0) ++driver.Laps;
      }
    }
  }
  return index;
}

// Takes the elapsed time from the session's clock, not from the record, and raises the lap count
// itself. Returns -1 when the record is refused or no car is found.
int32_t TRMON::ReadQualPassingRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  if (number.empty() || rmon::SkippedNumber(number)) return -1;
  const int64_t lapTime = TimeTextToMs(NextToken(line, delimiter), '.');
  NextToken(line, delimiter);
  NextToken(line, delimiter);
  const std::string status = NextToken(line, delimiter);
  const std::string flag = NextToken(line, delimiter);
  const int64_t e = RoundHalfEven(LiveSession.ElapsedSeconds * 1000.0);
  if (e + lapTime < 1) return -1;

  const int32_t index = FindCompetitor(number, -1, true, -1, false);
  if (!rmon::ValidCar(index)) return -1;
  TCompetitorInfo& car = LiveCompetitors[index];
  if (Filter(BoxFilterUnrelated) && rmon::UnrelatedCar(car)) return index;
  ApplyLapTime(car, lapTime, "INVALID $JQ Message.");

  // An unchanged elapsed time means this passing is already counted; only the lap time, trend and
  // speed were refreshed.
  if (car.ElapsedTime != e) {
    // Checked before the lap list or the count is touched.
    if (car.Laps >= rmon::kMaxLap || !rmon::RoomForLap(car, car.Laps + 1)) {
      // More laps than a race has: the passing is refused.
      FeedMessage += "INVALID $JQ Message.";
      return -1;
    }
    car.TrackStatus = flag;
    car.Status = status;
    LapsChanged = 1;
    SecondBestLap(car);
    if (e > 0) car.ElapsedTime = e;
    // Entry Laps + 1 must exist before the lap is written: with 4 laps the list needs 6 entries.
    if (car.LapTimes.size() <= static_cast<size_t>(car.Laps) + 1) {
      car.LapTimes.resize(static_cast<size_t>(car.Laps) + 2);
      SizeSections(car.LapTimes[car.Laps + 1]);
    }
    // Only a lap that began after the session's start goes into the next entry; otherwise it goes
    // into entry Laps.
    const bool later = car.LapTime < car.ElapsedTime;
    const int32_t n = later ? car.Laps + 1 : car.Laps;
    TLapTimes& lap = car.LapTimes[n];
    lap.Lap = n;
    lap.Driver = car.DriverName;
    lap.LapTime = car.LapTime;
    lap.ElapsedTime = car.ElapsedTime;
    lap.LapStatus = car.LapStatus;
    lap.TrackStatus = later ? car.TrackStatus : flag;
    SizeSections(car.LapTimes[car.Laps]);
    SizeSections(car.ProjectionLap);
    // Raised last, as the indexes above and the second best lap rely on the old count.
    ++car.Laps;
    car.AverageLapTime = CarAverageLapTime(car);
  }
  return index;
}
