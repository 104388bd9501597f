// Flag record "$F": the session clock, start time, time and laps to go, the
// flag and its periods, and the end of the session.

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "common/Tokens.h"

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
  LiveSession.FeedTimeOfDay = RoundHalfEven(TimeTextToSeconds(timeOfDay, '.') * 1000.0 * LiveSession.TimeFactor);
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

}  // namespace

void TRMON::ReadGeneralInfoRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string lapsText = NextToken(line, delimiter);
  const std::string timeToGo = NextToken(line, delimiter);
  const std::string timeOfDay = NextToken(line, delimiter);
  std::string raceTime = NextToken(line, delimiter);
  std::string flag = NextToken(line, delimiter);
  if (flag.empty()) flag = std::string(line);
  flag = Trim(rmon::RemoveQuotes(flag));

  int32_t lapsToGo = 0;
  const bool lapsReadable = rmon::ReadInt(lapsText, lapsToGo);
  if (!lapsReadable) {
    // The laps stay as they were; the rest of the record is still read.
    lapsToGo = 0;
    FeedMessage += "INVALID LapsToGo:" + lapsText + rmon::kCrLf;
  }

  // Idle heartbeat: only the time of day moves.
  if (lapsToGo == 0 && flag.empty() && timeToGo == "00:00:00" && raceTime == "00:00:00") {
    if (timeOfDay != "00:00:00") TakeTimeOfDay(timeOfDay);
    return;
  }
  if (TimeTextToSeconds(timeOfDay, '.') == 0) return;
  TakeTimeOfDay(timeOfDay);

  if (flag.empty() && PreGreenRaceTime(raceTime)) raceTime = "0";
  if (!(std::fabs(TimeTextToSeconds(raceTime, '.')) <= kMaxRaceTimeSeconds)) {
    // The race time stays as it was; the rest of the record is still read.
    FeedMessage += "INVALID RaceTime:" + raceTime + rmon::kCrLf;
    raceTime = LiveSession.RaceTime;
  }
  if (raceTime != LiveSession.RaceTime && TimeTextToSeconds(raceTime, '.') > 0 && LiveSession.StatusText != "FINISHED")
    LiveSession.StatusText = "In Progress";
  if (flag.empty() || SameText(flag, "NONE")) {
    flag = "U";
  } else {
    LiveSession.RaceTime = raceTime;
  }

  const double factor = LiveSession.TimeFactor != 0 ? LiveSession.TimeFactor : 1;
  LiveSession.ElapsedSeconds = TimeTextToSeconds(LiveSession.RaceTime, '.');
  const double elapsed = LiveSession.ElapsedSeconds;
  LiveSession.CurrentDateTime = LiveSession.StartDate + std::floor(elapsed / 86400.0) +
                                static_cast<double>(LiveSession.FeedTimeOfDay) / 86400000.0 / factor;

  auto goCold = [&]() {
    LiveSession.SessionState = "C";
    PostFlagChange("COLD", LiveSession.RaceTime);
    LiveSession.StatusText = "Finished";
    LiveSession.LeaderProjectedLaps = 0;
    flag = "U";
  };

  if (flag == "Finish") {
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

  if (flag != "U" && LiveSession.StartTime < 1 && elapsed > 0) {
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

  if (lapsReadable) {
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

  const double units = 1000.0 * (LiveSession.TimeFactor != 0 ? LiveSession.TimeFactor : 1);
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
  if (WriteToDatabase && table && table->Active()) {
    if (!table->IsEmpty()) {
      // The last row written, whatever the table's current order.
      const std::string index = table->IndexName();
      table->SetIndexName("Primary");
      table->Last();
      table->SetIndexName(index);
      table->Edit();
      if (table->Get("TOD").IsNull() || table->Get("TOD").AsFloat() == 0) table->Set("TOD", LiveSession.StartDateTime);
      table->Set("Duration", period);
      table->Set("GreenTime", info.GreenTime);
      table->Set("GreenLaps", info.GreenLaps);
      table->Set("YellowTime", info.YellowTime);
      table->Set("YellowLaps", info.YellowLaps);
      table->Set("RedTime", info.RedTime);
      table->Set("NumYellows", info.NumYellows);
      table->Set("LeadChanges", info.LeadChanges);
      table->Set("AverageSpeed", info.AverageSpeed);
      table->Post();
    }
    table->Insert();
    if (LiveSession.StartDateTime > 0) table->Set("TOD", LiveSession.StartDateTime + elapsed / 86400.0);
    table->Set("ElapsedTime", elapsed - 1);
    table->Set("TrackStatus", newFlag);
    table->Set("LeaderLap", info.LeaderLap);
    table->Set("Leader", LiveSession.Leader);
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
