// Flag record "$F": the session clock, start time, time and laps to go, the
// flag and its periods, and the end of the session.

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "common/Tokens.h"
#include "store/SessionRows.h"

namespace {

constexpr double kOneYearSeconds = 31536000.0;

// A race time no session reaches (longer than a week, either way): a damaged
// field, refused so the session clock keeps counts of milliseconds it can hold.
constexpr double kMaxRaceTimeSeconds = 7 * 86400.0;

int32_t ToInt32(double value) {
  const int64_t v = RoundHalfEven(value);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t TruncToInt32(double value) {
  const int64_t v = Trunc(value);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The time of day: its text as the feed sends it without its points, its
// value read from the field as a time (fraction included).
void TakeTimeOfDay(const std::string& timeOfDay) {
  std::string text;
  for (char c : timeOfDay)
    if (c != '.') text += c;
  LiveSession.TimeOfDay = text;
  LiveSession.FeedTimeOfDay =
      RoundHalfEven(TimeTextToSeconds(timeOfDay, '.') * 1000.0 * TimeFactorOrOne(LiveSession.TimeFactor));
}

// The race time the feed sends before the green flag, with or without its
// milliseconds.
bool PreGreenRaceTime(const std::string& raceTime) { return raceTime == "00:59:59.999" || raceTime == "00:59:59"; }

constexpr int64_t kDayMs = 86400000;

// The day of a time of day (ms) of the feed: the day of the latest crossing,
// or the next day when the time of day lies more than half a day before that
// crossing's time (midnight has passed since), or the day before when it
// lies more than half a day after it. -1 when no crossing has been seen.
int32_t DayOfTimeOfDay(int64_t timeOfDayMs) {
  double latest = 0;
  for (const TCompetitorInfo& car : LiveCompetitors) latest = std::max(latest, car.Live.LastCrossingDateTime);
  if (!(latest > 0) || latest > 2958465.0) return -1;
  const double day = std::floor(latest);
  const int64_t crossingMs = RoundHalfEven((latest - day) * static_cast<double>(kDayMs));
  int64_t result = static_cast<int64_t>(day);
  if (timeOfDayMs < crossingMs - kDayMs / 2) ++result;
  if (timeOfDayMs > crossingMs + kDayMs / 2) --result;
  return static_cast<int32_t>(result);
}

std::string ClockText() { return FormatDateTime("h:nn:ss.zzz", Now()); }

bool ActiveCarInView() {
  if (!ViewScoreboard || !ViewCompetitors) return false;
  const TArrayOfScoreboard& order = *ViewScoreboard;
  const ArrayOfCompetitors& cars = *ViewCompetitors;
  for (size_t slot = 1; slot < order.size(); ++slot) {
    const int32_t i = order[slot].CompetitorIndex;
    if (i < 0 || static_cast<size_t>(i) >= cars.size()) continue;
    if (cars[i].Status == "Active" && cars[i].ClassName != "Safety") return true;
  }
  return false;
}

// The fields of a "$F" record as sent: laps to go, time to go, time of day,
// race time and flag.
struct TGeneralInfoText {
  std::string laps, timeToGo, timeOfDay, raceTime, flag;
};

TGeneralInfoText ParseGeneralInfo(const std::string& record, const std::string& delimiter) {
  TGeneralInfoText text;
  std::string_view line = record;
  NextToken(line, delimiter);
  text.laps = NextToken(line, delimiter);
  text.timeToGo = NextToken(line, delimiter);
  text.timeOfDay = NextToken(line, delimiter);
  text.raceTime = NextToken(line, delimiter);
  text.flag = NextToken(line, delimiter);
  if (text.flag.empty()) text.flag = std::string(line);
  text.flag = Trim(rmon::RemoveQuotes(text.flag));
  return text;
}

// The laps to go; false when unreadable (the laps stay as they were and the
// rest of the record is still read).
bool ValidateLapsToGo(const TGeneralInfoText& text, int32_t& lapsToGo) {
  lapsToGo = 0;
  if (rmon::ReadInt(text.laps, lapsToGo)) return true;
  lapsToGo = 0;
  FeedMessage += "INVALID LapsToGo:" + text.laps + rmon::kCrLf;
  return false;
}

// The race time to take: a pre-green race time counts as 0, and one out of
// range keeps the session's (the rest of the record is still read).
std::string ValidateRaceTime(const TGeneralInfoText& text) {
  std::string raceTime = text.raceTime;
  if (text.flag.empty() && PreGreenRaceTime(raceTime)) raceTime = "0";
  if (!(std::fabs(TimeTextToSeconds(raceTime, '.')) <= kMaxRaceTimeSeconds)) {
    FeedMessage += "INVALID RaceTime:" + raceTime + rmon::kCrLf;
    raceTime = LiveSession.RaceTime;
  }
  return raceTime;
}

// The session's start date and time from the first flagged record with a
// race time.
void ApplyStartTime(double elapsed, double factor) {
  const double timeOfDay = static_cast<double>(LiveSession.FeedTimeOfDay) / 1000.0 / factor;
  // The start date is the day of this time of day (a green flag after
  // midnight of the first crossing's day starts on the next day), less the
  // whole days the race time goes back.
  if (LiveSession.StartDate > 0) {
    const int32_t day = DayOfTimeOfDay(RoundHalfEven(timeOfDay * 1000.0));
    if (day > 0) LiveSession.StartDate = day;
  }
  // Whole days, so the start time is a time of its day whatever the race
  // time (past 48 hours one day back is not enough). Counted in floating
  // point: a damaged race time may name more days than an integer holds.
  const double startMs = (timeOfDay - elapsed) * 1000.0;
  const double days = std::floor(startMs / static_cast<double>(kDayMs));
  int64_t start = RoundHalfEven(startMs - days * static_cast<double>(kDayMs));
  if (start >= kDayMs) start -= kDayMs;
  start = std::clamp<int64_t>(start, 0, kDayMs - 1);
  if (days != 0 && LiveSession.StartDate > 0)
    LiveSession.StartDate = static_cast<int32_t>(std::clamp(LiveSession.StartDate + days, 1.0, 2958465.0));
  LiveSession.StartTime = static_cast<int32_t>(start);
  LiveSession.StartDateTime = LiveSession.StartDate + static_cast<double>(LiveSession.StartTime) / 86400000.0;
}

// The time to go, and the session's duration from it.
void ApplyTimeToGo(const std::string& timeToGo, const std::string& flag, double elapsed) {
  if (timeToGo == "00:00:00" || timeToGo == "59:59:59") {
    const double duration = LiveSession.SessionDuration;
    LiveSession.TimeToGoSeconds = duration > elapsed ? duration - elapsed : 0;
    LiveSession.TimeToGo = FormatSeconds(LiveSession.TimeToGoSeconds, true, 0);
  } else {
    LiveSession.TimeToGo = timeToGo;
    LiveSession.TimeToGoSeconds = TimeTextToSeconds(timeToGo, '.');
    if (flag == "U" || (flag == "K" && LiveSession.TimeToGoSeconds > kOneYearSeconds)) {
      LiveSession.TimeToGoSeconds = 0;
    } else {
      LiveSession.TimeToGo = FormatSeconds(LiveSession.TimeToGoSeconds, true, 0);
      LiveSession.SessionDuration =
          elapsed <= 0 ? LiveSession.TimeToGoSeconds : std::trunc(elapsed + LiveSession.TimeToGoSeconds);
    }
  }
}

// The session's laps and laps to go from the leader's lap.
void ApplyLapsToGo(int32_t lapsToGo) {
  const int32_t leaderLap = LiveSession.LeaderLap;
  if (lapsToGo < 9999) {
    const int64_t laps = leaderLap == 0 ? lapsToGo : int64_t{lapsToGo} + leaderLap - 1;
    LiveSession.SessionLaps = static_cast<int32_t>(std::clamp<int64_t>(laps, INT32_MIN, INT32_MAX));
  } else {
    LiveSession.SessionLaps = 0;
  }
  int64_t toGo = (LiveSession.SessionLaps > 0 && LiveSession.SessionLaps < lapsToGo)
                     ? int64_t{LiveSession.SessionLaps} - leaderLap + 1
                     : lapsToGo;
  if (toGo < 0) toGo = 0;
  if (LiveSession.SessionLaps == 0) toGo = 99999;
  LiveSession.LapsToGo = static_cast<int32_t>(std::min<int64_t>(toGo, INT32_MAX));
}

}  // namespace

// A "Finish" flag: the checkered flag, a reset clock, or the session going
// cold once no car is left on track or the end-of-session time is over.
void TRMON::ApplyFinishFlag(std::string& flag, double elapsed) {
  auto goCold = [&]() {
    LiveSession.SessionState = "C";
    PostFlagChange("COLD", LiveSession.RaceTime);
    LiveSession.StatusText = "Finished";
    LiveSession.LeaderProjectedLaps = 0;
    flag = "U";
  };

  if (LiveSession.TrackStatus == "U") {
    flag = "U";
  } else if (elapsed == 0) {
    // A reset clock: back to waiting.
    flag = "U";
    LiveSession.StatusText = "Waiting to Begin";
    LiveSession.RaceTime = "0";
    LiveSession.GreenTime = 0;
    LiveSession.YellowTime = 0;
    LiveSession.RedTime = 0;
    LiveSession.GreenLaps = 0;
    LiveSession.YellowLaps = 0;
    LiveSession.FirstCarChecker = -1;
    CheckeredTime = 0;
  } else if (CheckeredTime == 0) {
    CheckeredTime = Now();
    flag = "K";
  } else if ((Now() - CheckeredTime) * 86400000.0 > EndOfSessionTimeout && LiveSession.SessionState != "C") {
    DebugLog("EndOfSessionTimeout @ " + ClockText() + " - Checkered Flag at:" +
             FormatDateTime("h:nn:ss.zzz", CheckeredTime) + " LastStatus: " + LiveSession.SessionState);
    goCold();
  } else if (LiveSession.SessionState != "C") {
    if (!ActiveCarInView() && LiveSession.RunType != "Q") {
      const std::string current = LiveSession.TrackStatus;
      goCold();
      DebugLog("EndOfSession - no cars on track after Checkered @ " + ClockText() + " - Session Finished - " +
               LiveSession.EventName + " - " + LiveSession.RunName + " (" + LiveSession.SessionCode + ") @" +
               FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) + " " + current + " to COLD ***");
    } else {
      flag = "K";
    }
  }
  // Else already cold: "Finish" counts as a checkered flag below.
}

// A new flag: the flag periods, the checkered time and the cars' flags.
void TRMON::ApplyFlagChange(std::string& flag) {
  const std::string& current = LiveSession.TrackStatus;
  if (current.empty() || current[0] != flag[0]) {
    switch (flag[0]) {
      case 'Y':
      case 'y':
        LiveSession.SessionState = current;
        CheckeredTime = 0;
        LiveSession.NumYellows += 1;
        PostFlagChange(flag, LiveSession.RaceTime);
        LiveSession.YellowStartElapsed = 0;
        for (TCompetitorInfo& car : LiveCompetitors) {
          car.FrozenClassGapLaps = 0;
          car.FrozenLapsDown = false;
          car.PassAround = false;
        }
        flag = "Y";
        break;
      case 'F':
      case 'f':
      case 'K':
        flag = "K";
        if (current != "K") {
          LiveSession.SessionState = current;
          PostFlagChange("Checkered", LiveSession.RaceTime);
          CheckeredTime = Now();
        }
        LiveSession.LeaderProjectedLaps = 0;
        break;
      case 'G':
      case 'g':
        LiveSession.SessionState = current;
        CheckeredTime = 0;
        PostFlagChange(flag, LiveSession.RaceTime);
        LiveSession.LapUnderYellow = false;
        LiveSession.FirstCarChecker = -1;
        for (TCompetitorInfo& car : LiveCompetitors) car.PassAround = false;
        flag = "G";
        for (TCompetitorInfo& car : LiveCompetitors)
          if (car.Number.rfind("SC", 0) == 0 || car.Number.rfind("E", 0) == 0) car.Status = "Stationed";
        break;
      case 'U':
      case 'u':
        LiveSession.SessionState = current;
        if (current.empty() || !(current[0] == 'K' || current == "CHECKERED")) {
          CheckeredTime = 0;
          flag = "U";
          LiveSession.StatusText = "Waiting to Begin";
          LiveSession.RaceTime = "0";
        } else {
          PostFlagChange("COLD", LiveSession.RaceTime);
          LiveSession.StatusText = "Finished";
          LiveSession.LeaderProjectedLaps = 0;
          flag = "C";
        }
        break;
      default:
        PostFlagChange(flag, LiveSession.RaceTime);
        break;
    }
    LiveSession.TrackStatus = flag;
  }
}

void TRMON::ReadGeneralInfoRecord(const std::string& record) {
  const TGeneralInfoText text = ParseGeneralInfo(record, delimiter);
  int32_t lapsToGo = 0;
  const bool lapsReadable = ValidateLapsToGo(text, lapsToGo);
  std::string flag = text.flag;

  // Idle heartbeat: only the time of day moves.
  if (lapsToGo == 0 && flag.empty() && text.timeToGo == "00:00:00" && text.raceTime == "00:00:00") {
    if (text.timeOfDay != "00:00:00") TakeTimeOfDay(text.timeOfDay);
    return;
  }
  if (TimeTextToSeconds(text.timeOfDay, '.') == 0) return;
  TakeTimeOfDay(text.timeOfDay);

  const std::string raceTime = ValidateRaceTime(text);
  if (raceTime != LiveSession.RaceTime && TimeTextToSeconds(raceTime, '.') > 0 && LiveSession.StatusText != "FINISHED")
    LiveSession.StatusText = "In Progress";
  if (flag.empty() || SameText(flag, "NONE")) {
    flag = "U";
  } else {
    LiveSession.RaceTime = raceTime;
  }

  const double factor = TimeFactorOrOne(LiveSession.TimeFactor);
  LiveSession.ElapsedSeconds = TimeTextToSeconds(LiveSession.RaceTime, '.');
  const double elapsed = LiveSession.ElapsedSeconds;
  LiveSession.CurrentDateTime = LiveSession.StartDate + std::floor(elapsed / 86400.0) +
                                static_cast<double>(LiveSession.FeedTimeOfDay) / 86400000.0 / factor;

  if (flag == "Finish") ApplyFinishFlag(flag, elapsed);
  if (flag != "U" && LiveSession.StartTime < 1 && elapsed > 0) ApplyStartTime(elapsed, factor);
  ApplyTimeToGo(text.timeToGo, flag, elapsed);
  ApplyFlagChange(flag);
  if (lapsReadable) ApplyLapsToGo(lapsToGo);

  if (validateCompetitors) {
    validateCompetitors = false;
    std::erase_if(LiveCompetitors, [](const TCompetitorInfo& car) {
      return car.Status == "***" && Trim(car.FirstName).empty() && Trim(car.LastName).empty();
    });
  }
}

void TRMON::PostFlagChange(const std::string& newFlag, const std::string& raceTime) {
  const std::string old = LiveSession.TrackStatus;
  if (old.empty()) return;
  const double elapsed = LiveSession.ElapsedSeconds;
  const double period = elapsed - LiveSession.FlagStart;
  switch (old[0]) {
    case 'G':
      LiveSession.GreenTime += period;
      break;
    case 'R':
      LiveSession.RedTime += period;
      break;
    case 'Y':
      LiveSession.YellowTime += period;
      break;
    default:
      break;
  }

  StatsMessage += newFlag + " Flag at: " + raceTime + " (" + FormatSeconds(period, true, 0) + " " + old + " time)";
  const bool leaderKnown = PositionOrder.size() > 1;
  if (SameText(LiveSession.RunName, "RACE") && leaderKnown && newFlag != "K")
    StatsMessage += " LAP " + std::to_string(PositionOrder[1].Value);

  if (!FlagPeriods.empty() && FlagPeriods.back().TrackStatus == newFlag) return;

  const double units = 1000.0 * TimeFactorOrOne(LiveSession.TimeFactor);
  TFlagInfo info;
  info.TrackStatus = newFlag;
  info.ElapsedTime = TruncToInt32((elapsed - 1) * units);
  info.GreenTime = ToInt32(LiveSession.GreenTime * units);
  info.YellowTime = ToInt32(LiveSession.YellowTime * units);
  info.RedTime = ToInt32(LiveSession.RedTime * units);
  info.GreenLaps = LiveSession.GreenLaps;
  info.YellowLaps = LiveSession.YellowLaps;
  info.NumYellows = LiveSession.NumYellows;
  info.LeadChanges = LiveSession.LeadChanges;
  info.AverageSpeed = LiveSession.AverageSpeed;
  if (leaderKnown) {
    const int32_t leader = PositionOrder[1].CompetitorIndex;
    if (leader >= 0 && static_cast<size_t>(leader) < LiveCompetitors.size())
      info.LeaderLap = LiveCompetitors[leader].CurrentLap;
  }
  FlagPeriods.push_back(info);

  // FlagTimes rows follow the other session tables: none while database
  // writing is off.
  DbTable* table = rmon::FlagTimesTable();
  // A period the file holds already (a session restored and fed again) is
  // stored once, and the period after it closes it.
  const bool stored = WriteToDatabase && table && table->Active() &&
                      table->Locate("TrackStatus;ElapsedTime", {DbValue(newFlag), DbValue(elapsed - 1)});
  if (WriteToDatabase && table && table->Active() && !stored) {
    if (!table->IsEmpty()) {
      // The last row written, whatever the table's current order.
      const std::string index = table->IndexName();
      table->SetIndexName("Primary");
      table->Last();
      table->SetIndexName(index);
      table->Edit();
      TFlagTimesRow closed;
      if (table->Get("TOD").IsNull() || table->Get("TOD").AsFloat() == 0) closed.TOD = LiveSession.StartDateTime;
      closed.Duration = period;
      closed.GreenTime = info.GreenTime;
      closed.GreenLaps = info.GreenLaps;
      closed.YellowTime = info.YellowTime;
      closed.YellowLaps = info.YellowLaps;
      closed.RedTime = info.RedTime;
      closed.NumYellows = info.NumYellows;
      closed.LeadChanges = info.LeadChanges;
      closed.AverageSpeed = info.AverageSpeed;
      SetColumns(*table, std::move(closed));
      table->Post();
    }
    table->Insert();
    TFlagTimesRow opened;
    if (LiveSession.StartDateTime > 0) opened.TOD = LiveSession.StartDateTime + elapsed / 86400.0;
    opened.ElapsedTime = elapsed - 1;
    opened.TrackStatus = newFlag;
    opened.LeaderLap = info.LeaderLap;
    opened.Leader = LiveSession.Leader;
    SetColumns(*table, std::move(opened));
    table->Post();
  }

  LiveSession.FlagStart = std::max(0.0, elapsed - 1);
  if ((old[0] == 'C' || old[0] == 'K' || old[0] == 'U') && ResetFlagsOnFirstFlag && !newFlag.empty() &&
      newFlag[0] != 'C') {
    LiveSession.GreenTime = 0;
    LiveSession.YellowTime = 0;
    LiveSession.RedTime = 0;
    LiveSession.GreenLaps = 0;
    LiveSession.YellowLaps = 0;
  }
}
