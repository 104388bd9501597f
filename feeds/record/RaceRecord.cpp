// Race record "$G": one car's position, completed laps and total time. In a
// race it drives the live standings (positions, lap records, lap chart,
// fuel, lead changes, laps led, gaps); outside a race it only advances the
// car's lap count and elapsed time. Also the race gaps and trend marks.

#include <algorithm>
#include <exception>
#include <utility>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "common/Tokens.h"
#include "feeds/record/RecordDecoder.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/TimingHelpers.h"
#include "feeds/record/RaceGaps.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "feeds/record/TimingHelpers.h"
#include "model/ChampionshipPoints.h"
#include "model/ClassRanks.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/Housekeeping.h"
#include "model/LapOrder.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Orders.h"
#include "model/PitEstimate.h"
#include "model/RefreshFlags.h"
#include "model/DriverStints.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/ViewModel.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

// ---------------------------------------------------------------------------
// Gaps

namespace {

bool StartsWithAny(const std::string& text, const char* letters) {
  return !text.empty() && std::string_view(letters).find(text[0]) != std::string_view::npos;
}

// One gap of car c measured against car x (the leader or the car ahead).
void MeasureGap(const TCompetitorInfo& c, const TCompetitorInfo& x, bool toLeader, bool wholeField, int32_t& laps,
                int64_t& time, std::string& text) {
  if (c.Laps == x.Laps) {
    laps = 0;
    time = c.ElapsedTime - x.ElapsedTime;
    text = rmon::GapText(time);
    return;
  }
  if (x.Laps == c.Laps + 1 && c.ElapsedTime < x.ElapsedTime) {
    // The car ahead crossed the line more recently, but the two are on the
    // same lap of the road.
    laps = 0;
    time = c.ElapsedTime - x.ElapsedTime + x.LapTime;
    text = (wholeField && time < 0) ? std::string(" - ") : rmon::GapText(time);
    return;
  }
  if (c.ElapsedTime < x.ElapsedTime) {
    laps = x.Laps - c.Laps - 1;
    if (toLeader) {
      laps = std::max(laps, 0);
      time = c.ElapsedTime - x.ElapsedTime - x.LapTime;
    } else {
      time = c.ElapsedTime + c.LapTime - x.ElapsedTime - x.LapTime;
    }
  } else {
    laps = x.Laps - c.Laps;
    time = c.ElapsedTime - x.ElapsedTime;
  }
  text = std::to_string(laps) + "L";
}

void GapToLeader(TCompetitorInfo& c, const TCompetitorInfo& leader, bool wholeField) {
  MeasureGap(c, leader, true, wholeField, c.GapToLeaderLaps, c.GapToLeaderTime, c.GapToLeader);
}

void GapToAhead(TCompetitorInfo& c, int32_t aheadIndex, bool wholeField) {
  if (aheadIndex < 0) return;
  const TCompetitorInfo& ahead = LiveCompetitors[aheadIndex];
  MeasureGap(c, ahead, false, wholeField, c.GapToAheadLaps, c.GapToAheadTime, c.GapToAhead);
}

void NoCarAhead(TCompetitorInfo& c) {
  c.GapToAheadLaps = 0;
  c.GapToAheadTime = 0;
  c.GapToAhead = "---";
}

}  // namespace

void RecomputeFieldGaps() {
  const int32_t leaderIndex = rmon::PositionCar(1);
  if (leaderIndex < 0) return;
  const TCompetitorInfo& leader = LiveCompetitors[leaderIndex];
  for (size_t j = 1; j < PositionOrder.size(); ++j) {
    const int32_t index = rmon::PositionCar(j);
    // A slot no record has filled, or one the leader left when it moved up
    // (a car stands in one slot only).
    if (index < 0 || (j > 1 && index == leaderIndex)) continue;
    TCompetitorInfo& c = LiveCompetitors[index];
    GapToLeader(c, index == leaderIndex ? c : leader, true);
    if (j == 1) {
      NoCarAhead(c);
    } else {
      GapToAhead(c, rmon::PositionCar(j - 1), true);
    }
  }
}

void UpdateCarGaps(int32_t carIndex, int32_t position, int32_t laps, std::string& statsMessage) {
  if (!rmon::ValidCar(carIndex)) return;
  TCompetitorInfo& c = LiveCompetitors[carIndex];
  const int32_t leaderIndex = rmon::PositionCar(1);

  if (leaderIndex >= 0 && c.ElapsedTime >= LiveCompetitors[leaderIndex].ElapsedTime) {
    const int64_t leaderElapsed = LiveCompetitors[leaderIndex].ElapsedTime;
    if (position >= 1) {
      rmon::PlaceInPositionOrder(static_cast<size_t>(position), TScoreboard{carIndex, laps});
    }
    // The trend marks compare the texts the previous record left with the
    // new times; the texts themselves are replaced below.
    if (c.Laps < PositionOrder[1].Value) {
      c.GapToLeaderTrend = u'|';
    } else if (c.GapToLeader.find('L') != std::string::npos) {
      c.GapToLeaderTrend = u'-';
    } else {
      try {
        c.GapToLeaderTrend =
            TimeTextToSeconds(c.GapToLeader) > static_cast<double>(c.ElapsedTime - leaderElapsed) / 1000.0 ? u'+'
                                                                                                           : u'-';
      } catch (const std::exception&) {
        FeedMessage = "error calculating behindleader.";
      }
    }
    if (!LiveSession.TrackStatus.empty() && LiveSession.TrackStatus[0] == 'Y' && !LiveSession.LapUnderYellow) {
      LiveSession.LapUnderYellow = true;
      statsMessage += " Yellow Flag at lap:" + std::to_string(LiveSession.LeaderLap);
    }
    c.GapToAheadTrend = u'|';
    const int32_t aheadIndex = c.Rank >= 2 ? rmon::PositionCar(static_cast<size_t>(c.Rank - 1)) : -1;
    if (aheadIndex >= 0 && c.Laps >= PositionOrder[c.Rank - 1].Value && c.GapToAhead.find('L') == std::string::npos) {
      const double old = TimeTextToSeconds(c.GapToAhead);
      const double now = static_cast<double>(c.ElapsedTime - LiveCompetitors[aheadIndex].ElapsedTime) / 1000.0;
      if (old > now) c.GapToAheadTrend = u'+';
      if (old < now) c.GapToAheadTrend = u'-';
    }
  }

  if (leaderIndex >= 0) {
    const TCompetitorInfo& leader = LiveCompetitors[leaderIndex];
    GapToLeader(c, leaderIndex == carIndex ? c : leader, false);
  }
  if (position == 1) {
    NoCarAhead(c);
  } else if (position > 1) {
    GapToAhead(c, rmon::PositionCar(static_cast<size_t>(position - 1)), false);
  }
}

// ---------------------------------------------------------------------------
// The race record

namespace {

// Lap record fuel of a counted lap (economy e in miles per unit).
void BookLapFuel(TCompetitorInfo& car, int32_t oldLaps, int32_t oldCurrentLap, int32_t laps) {
  const std::string& flag = LiveSession.TrackStatus;
  double economy = 0;
  if (StartsWithAny(flag, "GWK") && laps >= 1 &&
      (laps == 1 || (static_cast<size_t>(laps - 1) < car.LapTimes.size() &&
                     !std::as_const(car.LapTimes)[laps - 1].TrackStatus.empty() &&
                     std::as_const(car.LapTimes)[laps - 1].TrackStatus[0] == 'G')) &&
      car.FuelEconomyGreen > 0) {
    economy = car.FuelEconomyGreen;
  } else if (car.CurrentLap > 0 && car.FuelEconomyYellow > 0) {
    economy = car.FuelEconomyYellow;
  }
  if (economy <= 0) return;
  const double lapFuel = LiveSession.TrackLength / economy;
  int32_t target = oldCurrentLap;
  int32_t base = oldCurrentLap - 1;
  if (car.Live.LastLineName == TrackData.ControlLine) {
    target = oldLaps + 1;
    base = oldLaps;
  }
  if (target < 0 || base < 0) return;
  if (car.LapTimes.size() <= static_cast<size_t>(target)) car.LapTimes.resize(static_cast<size_t>(target) + 1);
  car.LapTimes[target].FuelUsed = car.LapTimes[base].FuelUsed + lapFuel;
}

// The standing of a car as both the Session row and its SessionLog row hold it.
template <typename Row>
void FillRaceStanding(Row& row, const TCompetitorInfo& car) {
  row.Class = car.ClassName;
  row.Rank = car.Rank;
  if (LiveSession.RunType == "R") row.ClassRank = car.ClassRank;
  row.LapsLed = car.LapsLed;
  row.Laps = car.Laps;
  row.ElapsedTime = car.ElapsedTime;
  row.LapTime = car.LapTime;
  rmon::FillGapColumns(row, car);
  row.Status = car.Status;
  row.LapStatus = car.LapStatus;
  row.PitStops = car.PitStops;
  row.LastPitLap = car.LastPitLap;
  row.TrackStatus = rmon::TrackStatusColumn(car);
  row.OverallBestTime = car.OverallBestTime;
}

void WriteRaceSessionRow(DbTable& table, const TCompetitorInfo& car, const std::string& number) {
  rmon::EditRow(table, "SessionCode;Number;Class",
                {DbValue(LiveSession.SessionCode), DbValue(number), DbValue(car.ClassName)});
  TSessionRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.CarNumber;
  row.TOD = car.TOD;
  row.TransponderID = car.TransponderID;
  FillRaceStanding(row, car);
  row.TimeStamp = Now();
  SetColumns(table, std::move(row));
  table.Post();
}

void WriteRaceLogRow(DbTable& table, const TCompetitorInfo& car) {
  if (!table.Active()) table.Open();
  // A lap the file holds already (the session run again into its file, a
  // position gained on the lap) updates its row: each lap is stored once.
  // The lap is the one that ended at the same time: a session of the same
  // code merged into the file keeps its rows.
  const bool stored = table.Locate("SessionCode;Number;Laps;ElapsedTime",
                                   {DbValue(LiveSession.SessionCode), DbValue(car.CarNumber), DbValue(car.Laps),
                                    DbValue(car.ElapsedTime)});
  if (stored)
    table.Edit();
  else
    table.Insert();
  TSessionLogRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.CarNumber;
  row.Driver = car.DriverName;
  row.TOD = car.TOD;
  row.GapOnTrack = car.GapOnTrack;
  row.PriorCar = car.PriorCar;
  row.MinimumGap = car.MinimumGap;
  row.TransponderID = car.TransponderID;
  FillRaceStanding(row, car);
  if (car.Laps >= 0 && static_cast<size_t>(car.Laps) < car.LapTimes.size()) {
    const TLapTimes& lap = std::as_const(car.LapTimes)[car.Laps];
    row.LeaderLap = lap.LeaderLap;
    row.ClassLeaderLap = lap.ClassLeaderLap;
    // The row of a lap sent again keeps the lap's times as the lap holds them.
    if (stored) row.LapTime = lap.LapTime;
    if (stored && lap.ElapsedTime > 0) row.ElapsedTime = lap.ElapsedTime;
  }
  row.TimeStamp = Now();
  SetColumns(table, std::move(row));
  table.Post();
}

// The lap chart slot of the car's counted lap.
void PlaceInLapChart(TCompetitorInfo& car, int32_t laps, int32_t position) {
  if (PerLapOrder.size() <= static_cast<size_t>(car.Laps)) PerLapOrder.resize(static_cast<size_t>(car.Laps) + 1);
  std::vector<TLapInfo>& lap = PerLapOrder[car.Laps];
  StampLapOrder(static_cast<size_t>(car.Laps));
  if (lap.size() <= static_cast<size_t>(position)) lap.resize(static_cast<size_t>(position) + 1);
  TLapInfo& slot = lap[position];
  if (!slot.Number.empty() && slot.Number != car.Number && slot.Number != car.CarNumber) {
    const std::vector<TLapInfo> before = lap;
    const std::string holder = slot.Number;
    BuildLapOrder(laps);
    int32_t moved = 0;
    if (static_cast<size_t>(car.Laps) < PerLapOrder.size()) {
      const std::vector<TLapInfo>& after = PerLapOrder[car.Laps];
      for (size_t p = 1; p < std::max(before.size(), after.size()); ++p) {
        const std::string a = p < before.size() ? before[p].Number : std::string();
        const std::string b = p < after.size() ? after[p].Number : std::string();
        if (a != b) ++moved;
      }
    }
    DebugLog("Duplicate LapRank in LapChart - Car " + car.Number + " Lap " + std::to_string(laps) + " Rank " +
             std::to_string(position) + ", Car " + holder + " already in position. " + std::to_string(moved) +
             " Cars moved.");
    return;
  }
  slot.Number = car.Number;
  slot.TrackStatus = car.TrackStatus;
  slot.ElapsedTime = static_cast<int32_t>(car.ElapsedTime);
  car.CurrentLap = (car.TrackStatus.empty() || StartsWithAny(car.TrackStatus, "GRY")) ? car.Laps + 1 : car.Laps;
}

// The fields of a "$G" record as sent: position, car number, laps, time.
struct TRaceInfoText {
  std::string command, position, number, laps, time;
};

TRaceInfoText ParseRaceInfo(const std::string& record, const std::string& delimiter) {
  TRaceInfoText text;
  std::string_view line = record;
  text.command = NextToken(line, delimiter);
  text.position = Trim(NextToken(line, delimiter));
  text.number = NextToken(line, delimiter);
  text.laps = Trim(NextToken(line, delimiter));
  text.time = rmon::RemoveQuotes(NextToken(line, delimiter));
  return text;
}

// The values of a "$G" record: position P, laps L (-1 when the field is
// empty) and time T.
struct TRaceInfo {
  int32_t P = 0;
  int32_t L = -1;
  int64_t T = 0;
};

// Reads the record's values; false refuses the record, its reason added to
// FeedMessage.
bool ValidateRaceInfo(const TRaceInfoText& text, bool race, TRaceInfo& info) {
  int32_t& P = info.P;
  if (!text.position.empty()) {
    if (!rmon::ReadPosition(text.position, P)) {
      FeedMessage += "INVALID Message:" + text.position + rmon::kCrLf;
      return false;
    }
  } else if (race) {
    // A race record without a position cannot place the car.
    FeedMessage += "INVALID Message:" + text.command + rmon::kCrLf;
    return false;
  }
  if (race && P < 1) {
    FeedMessage += "INVALID Message:" + text.position + rmon::kCrLf;
    return false;
  }
  int32_t& L = info.L;
  if (!text.laps.empty() && !rmon::ReadInt(text.laps, L)) L = 0;
  if (L > rmon::kMaxLap) {
    // More laps than a race has: refused like an unreadable record, so it
    // never sizes the lap lists.
    FeedMessage += "INVALID Message:" + text.laps + rmon::kCrLf;
    return false;
  }
  if (L < -1) L = 0;
  int64_t& T = info.T;
  if (!rmon::ReadTimeField(text.time, T)) {
    FeedMessage += "INVALID Message:" + text.time + rmon::kCrLf;
    return false;
  }

  return true;
}

// The checks that need the car. An empty laps field with the no-time total
// is a "null lap" (a car dropping out of the timing), and the lap (in a race
// also the lap after it, the car's current lap) must fit the lap entries of
// the live cars; either leaves the car as it is. Otherwise an empty laps
// field counts as lap 0.
bool ValidateRaceInfoForCar(const TCompetitorInfo& car, const TRaceInfoText& text, TRaceInfo& info) {
  if (info.L == -1) {
    if (info.T == kNoTime && car.ElapsedTime > 0 && car.ElapsedTime != kNoTime) {
      FeedMessage = "null lap";
      return false;
    }
    info.L = 0;
  }
  if (!rmon::RoomForLap(car, info.L + 1)) {
    FeedMessage += "INVALID Message:" + text.laps + rmon::kCrLf;
    return false;
  }
  return true;
}

// Practice and qualifying: the car's laps and elapsed time. True when the
// record counted a new lap.
bool ApplyPracticeStanding(TCompetitorInfo& car, const std::string& number, const TRaceInfo& info) {
  const int32_t L = info.L;
  const int64_t T = info.T;
  bool counted = false;
  if (car.Laps < L) {
    counted = true;
    LapsChanged = 1;
  }
  car.Number = number;
  car.Laps = L;
  car.CurrentLap = L + 1;
  car.ElapsedTime = T - LiveSession.UtcOffset;
  if (car.Laps == 0 && car.ElapsedTime == kNoTime) car.ElapsedTime = -1;
  if (LiveSession.LeaderLap < car.CurrentLap) LiveSession.LeaderLap = car.CurrentLap;
  return counted;
}

// The passing record ("$J") of the lap that ends at elapsed time T was read:
// it put the lap, with the car's lap time, after the car's last counted lap
// (or at it, for a time shorter than the lap).
bool PassingRecordOf(const TCompetitorInfo& car, int32_t laps, int64_t T) {
  if (car.LapTime < 1) return false;
  for (int32_t n = std::max(0, laps); n <= laps + 1; ++n)
    if (static_cast<size_t>(n) < car.LapTimes.size() && std::as_const(car.LapTimes)[n].ElapsedTime == T &&
        std::as_const(car.LapTimes)[n].LapTime == car.LapTime)
      return true;
  return false;
}

// A race: the car's place, lap, lap chart, leader and gaps. True when the
// record counted a new lap (or lap 0, or a gained position).
bool ApplyRaceStanding(int32_t index, const std::string& number, TRaceInfo info, std::string& StatsMessage) {
  TCompetitorInfo& car = LiveCompetitors[index];
  int32_t& P = info.P;
  const int32_t L = info.L;
  const int64_t T = info.T;
  bool counted = false;
  if (car.LapTimes.size() <= static_cast<size_t>(L)) car.LapTimes.resize(static_cast<size_t>(L) + 1);
  if (L == 0 && LiveSession.TrackLength > 0 && car.FuelEconomyYellow > 0)
    car.LapTimes[0].FuelUsed = LiveSession.PaceLaps * LiveSession.TrackLength / car.FuelEconomyYellow;
  if (P == 1 && LiveSession.TrackStatus != "U") {
    LiveSession.LeaderLap = L + 1;
    if (!LiveSession.TrackStatus.empty() && LiveSession.TrackStatus[0] == 'Y' && LiveSession.YellowStartElapsed <= 0)
      LiveSession.YellowStartElapsed = static_cast<int32_t>(T);
  }
  if (LiveSession.StatusText == "Waiting to Begin") {
    // Before the start a car keeps its grid slot; a new car takes the
    // next one.
    if (car.StartPosition >= 1 && car.StartPosition < static_cast<int64_t>(PositionOrder.size())) {
      P = static_cast<int32_t>(car.StartPosition);
    } else {
      size_t s = PositionOrder.size() < 2 ? 1 : PositionOrder.size();
      rmon::PlaceInPositionOrder(s, TScoreboard{index, 0});
      car.StartPosition = static_cast<int64_t>(s);
      P = static_cast<int32_t>(s);
    }
  }
  rmon::GrowOrder(PositionOrder, static_cast<size_t>(P) + 1);

  if (car.Laps >= L && T == car.ElapsedTime) {
    // Nothing new.
    car.Rank = P;
    car.Laps = L;
    car.ElapsedTime = T - LiveSession.UtcOffset;
  } else {
    if (car.Number != number) car.Number = number;
    const int32_t oldLaps = car.Laps;
    const int32_t oldCurrentLap = car.CurrentLap;
    const int64_t oldElapsed = car.ElapsedTime;
    if (oldElapsed < T && oldLaps < L && static_cast<size_t>(L) < car.LapTimes.size() &&
        T != std::as_const(car.LapTimes)[L].ElapsedTime) {
      // The lap's time is the time since its start when the program saw the
      // car begin it (the lap before's record, or the start for lap 1). A
      // lap begun before the program joined the race, or after records it
      // missed, takes the time the lap's passing record carried, or none:
      // the old elapsed time is then an earlier lap's, or no time at all.
      if (L == 1)
        car.LapTime = T - std::max<int64_t>(oldElapsed, 0);  // from the start; -1 is no time
      else if (oldLaps == L - 1 && oldElapsed >= 0)
        car.LapTime = T - oldElapsed;
      else if (!PassingRecordOf(car, oldLaps, T))
        car.LapTime = 0;
      car.LastRecordElapsed = T;
      BookLapFuel(car, oldLaps, oldCurrentLap, L);
    }
    car.ElapsedTime = T - LiveSession.UtcOffset;
    if (L == 0 && car.ElapsedTime == kNoTime) car.ElapsedTime = -1;
    car.TOD = rmon::DayTime(car.ElapsedTime + LiveSession.StartTime);
    car.RaceRecordLaps = oldLaps;

    const int32_t R0 = car.Rank;
    const TLapTimesArray& laps = car.LapTimes;  // read only: makes no lap entry
    // The car led this very lap already (a race restored and fed again): the
    // lap is not counted led a second time.
    const bool ledAlready = L > 0 && static_cast<size_t>(L) < laps.size() && laps[L].Rank == 1 &&
                            laps[L].ElapsedTime == car.ElapsedTime;
    if (car.Laps >= 0 && static_cast<size_t>(car.Laps) < laps.size() && laps[car.Laps].Rank >= 1)
      car.PreviousRank = laps[car.Laps].Rank;
    else if (car.Laps >= 1 && static_cast<size_t>(car.Laps - 1) < laps.size() && laps[car.Laps - 1].Rank >= 1)
      car.PreviousRank = laps[car.Laps - 1].Rank;
    else
      car.PreviousRank = car.Rank;
    car.Rank = P;

    if (!(oldLaps >= L && L != 0 && car.Rank >= car.PreviousRank)) {
      // A new lap, lap 0, or a gained position.
      counted = true;
      LapsChanged = 1;
      car.Laps = L;
      if (car.LapTimes.size() <= static_cast<size_t>(L)) car.LapTimes.resize(static_cast<size_t>(L) + 1);
      TLapTimes& lap = car.LapTimes[L];
      lap.Lap = L;
      lap.Driver = car.DriverName;
      // Lap 0 is the grid: no lap time, also where the car holds one of a
      // later lap (a race restored and fed again from its start).
      if (L > 0 && lap.LapTime < 1 && car.LapTime > 0) lap.LapTime = car.LapTime;
      if (lap.ElapsedTime < 1) lap.ElapsedTime = car.ElapsedTime;
      // A pit lane without a finish line of its own leaves the pit control
      // line the control line, which every lap ends at: the last line then
      // tells nothing, and only a car in the pit lane or one that stopped on
      // this lap (not on the grid, lap 0) drove a pit lap.
      const bool pitFinishLine = TrackData.ControlLine != TrackData.PitControlLine;
      car.LapStatus = (car.Status == "In Pit" || (pitFinishLine && car.Live.LastLineName == TrackData.PitControlLine) ||
                       (!pitFinishLine && car.LastPitLap >= 1 && car.LastPitLap == car.CurrentLap))
                          ? "P"
                          : "T";
      if (lap.LapStatus.empty()) lap.LapStatus = car.LapStatus;
      if (lap.TrackStatus.empty()) lap.TrackStatus = car.TrackStatus;
      if (lap.TOD < 1 && car.TOD > 0)
        lap.TOD = LiveSession.StartTime < 1 ? LiveSession.FeedTimeOfDay
                                            : rmon::DayTime(car.ElapsedTime + LiveSession.StartTime);
      lap.Rank = P;
      lap.LeaderLap = LiveSession.LeaderLap - 1;

      PlaceInLapChart(car, L, P);
      SetPitEstimate();
    }

    car.RankTrend = u'|';
    if (car.Laps > 0 && P < R0) {
      car.RankTrend = u'+';
      FeedMessage.clear();
    }

    if (car.Rank == 1 && L > 0) {
      if (counted) {
        LiveSession.LeaderLap = car.CurrentLap;
        if (!ledAlready) {
          ++car.LapsLed;
          MaxLapsLed = static_cast<int32_t>(std::max<int64_t>(MaxLapsLed, car.LapsLed));
          if (LiveSession.LapUnderYellow)
            ++LiveSession.YellowLaps;
          else
            ++LiveSession.GreenLaps;
        }
        if (LeaderLapList.size() <= static_cast<size_t>(car.Laps))
          LeaderLapList.resize(static_cast<size_t>(car.Laps) + 1);
        LeaderLapList[car.Laps] = car.LapTimes[car.Laps];
      }
      car.GapToLeaderLaps = car.GapToAheadLaps = 0;
      car.ClassGapToLeaderLaps = car.ClassGapToAheadLaps = 0;
      car.GapToLeaderTime = car.GapToAheadTime = 0;
      car.ClassGapToLeaderTime = car.ClassGapToAheadTime = 0;
      if (car.Laps > 1 && number != LiveSession.Leader) {
        ++LiveSession.LeadChanges;
        int32_t leaders = 0;
        for (const TCompetitorInfo& c : LiveCompetitors)
          if (c.LapsLed > 0) ++leaders;
        LiveSession.LeaderCount = leaders;
        StatsMessage += " New Leader, Car #" + car.CarNumber + " on LAP " + std::to_string(car.Laps);
      }
      LiveSession.Leader = number;
      rmon::PlaceInPositionOrder(1, TScoreboard{index, L});
      if (car.ElapsedTime > 0 && LiveSession.TrackLength > 0)
        LiveSession.AverageSpeed =
            car.Laps * LiveSession.TrackLength / (static_cast<double>(car.ElapsedTime) / 1000.0) * 3600.0;
      if (!LiveSession.TrackStatus.empty() && LiveSession.TrackStatus[0] == 'Y') LiveSession.LapUnderYellow = true;
      RecomputeFieldGaps();
    } else {
      UpdateCarGaps(index, P, L, StatsMessage);
    }

    car.LapTimes[L].GapToLeader = car.GapToLeader;
    car.LapTimes[L].GapToAhead = car.GapToAhead;
    if (car.Status == "***" && UpperCase(LiveSession.StatusText) == "WAITING TO BEGIN") car.Status = "GRID";
  }

  // The car stands in the slot of the position it was given, also when its
  // record left the order as it was (no leader yet, a time behind the
  // leader's, nothing new), so that its Rank and the order agree.
  if (car.Rank >= 1 && rmon::PositionCar(static_cast<size_t>(car.Rank)) != index)
    rmon::PlaceInPositionOrder(static_cast<size_t>(car.Rank), TScoreboard{index, car.Laps});
  UpdateClassRanks();
  if (counted && static_cast<size_t>(L) < car.LapTimes.size()) {
    TLapTimes& lap = car.LapTimes[L];
    lap.ClassRank = car.ClassRank;
    if (LiveSession.YellowStartElapsed > 0 && car.ElapsedTime >= LiveSession.YellowStartElapsed &&
        car.ElapsedTime - car.LapTime < LiveSession.YellowStartElapsed) {
      car.FrozenClassGapLaps = car.ClassGapToLeaderLaps;
      car.FrozenLapsDown = car.FrozenClassGapLaps < 0;
    }
    int32_t classLeader = -1;
    if (car.ClassIndex >= 0 && static_cast<size_t>(car.ClassIndex) < ClassList.size())
      classLeader = ClassList[car.ClassIndex].LeaderIndex;
    lap.ClassLeaderLap = rmon::ValidCar(classLeader) ? LiveCompetitors[classLeader].Laps : LiveSession.LeaderLap - 1;
  }
  return counted;
}

}  // namespace

int32_t TRMON::ReadRaceInfoRecord(const std::string& record) {
  const TRaceInfoText text = ParseRaceInfo(record, delimiter);
  const bool race = LiveSession.RunType == "R";
  TRaceInfo info;
  if (!ValidateRaceInfo(text, race, info)) return -1;
  const std::string& number = text.number;
  if (number.empty() || rmon::SkippedNumber(number)) return -1;
  const int32_t index = FindCompetitor(number, -1, true, 0, false);
  if (!rmon::ValidCar(index)) return -1;
  TCompetitorInfo& car = LiveCompetitors[index];
  if (Filter(BoxFilterUnrelated) && rmon::UnrelatedCar(car)) return index;
  if (!ValidateRaceInfoForCar(car, text, info)) return index;

  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  const bool counted =
      race ? ApplyRaceStanding(index, number, info, StatsMessage) : ApplyPracticeStanding(car, number, info);

  // Common steps.
  const int64_t now = Trunc(LiveSession.ElapsedSeconds * 1000.0 * static_cast<double>(k));
  if (car.Status == "Active" && car.LastPitLap < car.Laps) {
    if ((car.LapTime > 0 && now - car.ElapsedTime > 3 * car.LapTime) ||
        (car.FastTime > 0 && now - car.ElapsedTime > 3 * car.FastTime)) {
      car.Status = "(Active)";
      if (!car.Stints.empty() && car.Stints.back().EndTime == 0) UpdateStint(car, car.ElapsedTime);
    }
  }
  if (!TeamCarNumbers.empty()) {
    const std::string first = Trim(TeamCarNumbers.substr(0, TeamCarNumbers.find(',')));
    if (first == car.Number) RefreshTeamCarInfo(car);
  }
  if (car.ClassName.empty() && car.ClassIndex >= 0 && static_cast<size_t>(car.ClassIndex) < ClassList.size())
    car.ClassName = ClassList[car.ClassIndex].Name;

  int32_t result = index;
  DbTable* session = rmon::SessionTable();
  if (session) {
    if (WriteToDatabase) WriteRaceSessionRow(*session, car, number);
    DbTable* log = SessionLogTable && SessionLogTable->Database() ? SessionLogTable : nullptr;
    if (counted) {
      SelectViewModel(car);
      // The new lap takes its place in the order; a lap whose time changed moves.
      RefreshLapTimeOrder(car.LapsByTime, car.LapTimes);
      if (WriteToDatabase && log) WriteRaceLogRow(*log, car);
    }
    if (WriteToDatabase && !log) return index;
    if (TeamCarInfo.Number == car.Number) RefreshTeamCarInfo(car);

    try {
      const int32_t leaderIndex = rmon::PositionCar(1);
      if (car.TrackStatus != "K" && LiveSession.LeaderLap >= 2 && car.Status == "Active" && PositionOrder.size() > 1 &&
          leaderIndex >= 0 && LiveCompetitors[leaderIndex].LapTime > 0) {
        const int64_t leaderLap = LiveCompetitors[leaderIndex].LapTime;
        const int64_t lastLine = car.Live.LastLineElapsed;
        if (now - lastLine > leaderLap && now - car.ElapsedTime > 10 * leaderLap) {
          if (!car.Stints.empty() && car.Stints.back().EndTime < 1) {
            const TStint& stint = car.Stints.back();
            UpdateStint(car, car.ElapsedTime < stint.StartTime ? int64_t{stint.StartTime} : car.ElapsedTime);
          }
          if (HideInactive) {
            car.Status = "(Active)";
            DebugLog("(Active) - set Car " + car.Number + " (" + car.ClassName + ") to Inactive at: " +
                     FormatSeconds(LiveSession.ElapsedSeconds, false, 3) + " Car last line crossing at: " +
                     FormatSeconds(static_cast<double>(lastLine) / k / 1000.0, false, 3) +
                     " SF crossing at:" + FormatSeconds(static_cast<double>(car.ElapsedTime) / k / 1000.0, false, 3));
          }
        }
      }
    } catch (const std::exception&) {
      result = -1;
    }
    BuildClassScoreboard();
  }
  return result;
}
