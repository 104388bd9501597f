// Practice record "$H" and qualifying record "$Q": a car's position by best
// lap, its best lap number and time. Both keep the car's best values (this
// session and earlier ones); outside a race they set the standings by best
// time; both write the Session and SessionLog tables.

#include <algorithm>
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
#include "model/ClassRanks.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "model/DriverStints.h"
#include "model/SectionBests.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

namespace {

void FillClassName(TCompetitorInfo& car) {
  if (car.ClassName.empty() && car.ClassIndex >= 0 && static_cast<size_t>(car.ClassIndex) < ClassList.size())
    car.ClassName = ClassList[car.ClassIndex].Name;
}

// The best time of earlier sessions, looked up once per car (a car without
// stored times gets 3,599,999 and is not searched again).
void LookUpPreviousBest(TCompetitorInfo& car, const std::string& number, bool needDatabaseWrites) {
  if (LiveSession.RunType == "R" || car.PrevBestTime >= 1) return;
  FillClassName(car);
  DbTable* session = rmon::SessionTable();
  if (!session || car.ClassName.empty() || (needDatabaseWrites && !WriteToDatabase)) return;
  car.PrevBestTime = rmon::EarlierBestTime(*session, car.ClassName, number);
}

// Best-time steps shared by both records, after FastLap and FastTime are set.
void ApplyOverallBest(TCompetitorInfo& car) {
  car.OverallBestTime = car.PrevBestTime < 1 ? car.FastTime : std::min(car.PrevBestTime, car.FastTime);
  if (car.OverallBestTime == 0 || (car.FastTime > 0 && car.FastTime < car.OverallBestTime)) {
    car.SecondBestTime = car.OverallBestTime;
    car.SecondBestLap = car.OverallBestLap;
    car.OverallBestTime = car.FastTime;
    car.OverallBestLap = car.FastLap;
    car.OverallBestSpeed = car.BestSpeed;
  }
}

double SpeedOf(int64_t time) {
  if (LiveSession.TrackLength > 0 && time > 0 && time < kNoTime)
    return LiveSession.TrackLength / (static_cast<double>(time) / 1000.0) * 3600.0;
  return 0;
}

void MarkBestLap(TCompetitorInfo& car) {
  SectionBestsChanged(car);
  car.BestLap.Lap = car.FastLap;
  car.BestLap.LapTime = car.FastTime;
  car.BestLap.ElapsedTime = car.ElapsedTime;
  car.BestLap.TrackStatus = LiveSession.TrackStatus;
}

bool HasBestTime(const TCompetitorInfo& car) { return car.FastTime >= 1 && car.FastTime != kNoTime; }

// Puts the car into slot p of PositionOrder, lengthening it as needed; the
// car it displaces takes the car's old slot and, unless moveRank, keeps its
// Rank. In the order by best lap a car without a time leaves a timed car its
// slot (the next session's entries, sent at the first places before they
// have driven a lap): it stays in the slot it stood in, or takes the first
// empty one, so the timed cars stand at the places their records gave them.
void PlaceInPositionOrder(int32_t index, int32_t rank, int32_t p, bool moveRank) {
  if (rank >= 0 && (PositionOrder.size() <= 1 || static_cast<size_t>(rank) + 1 >= PositionOrder.size()))
    rmon::GrowOrder(PositionOrder, static_cast<size_t>(rank) + 1);
  if (p < 1) return;
  rmon::GrowOrder(PositionOrder, static_cast<size_t>(p) + 1);
  const int32_t held = rmon::PositionCar(static_cast<size_t>(p));
  if (!moveRank && held >= 0 && held != index && !HasBestTime(LiveCompetitors[index]) &&
      HasBestTime(LiveCompetitors[held])) {
    size_t free = 0;
    for (size_t j = 1; j < PositionOrder.size(); ++j) {
      if (PositionOrder[j].CompetitorIndex == index) return;
      if (free == 0 && rmon::PositionCar(j) < 0) free = j;
    }
    if (free == 0) {
      free = PositionOrder.size();
      rmon::GrowOrder(PositionOrder, free + 1);
    }
    PositionOrder[free].CompetitorIndex = index;
    return;
  }
  rmon::PlaceInPositionOrder(static_cast<size_t>(p), TScoreboard{index, PositionOrder[p].Value}, moveRank);
}

// Gaps by best lap against the car in slot 1 and the car in slot Rank - 1.
template <typename TextOf>
void BestLapGaps(TCompetitorInfo& car, const std::string& none, TextOf textOf) {
  car.GapToLeaderTrend = u'|';
  car.GapToAheadTrend = u'|';
  if (car.Rank < 2 || car.FastTime < 1 || car.FastTime == kNoTime) {
    car.GapToLeader = none;
    car.GapToAhead = none;
    return;
  }
  const int32_t leader = rmon::PositionCar(1);
  if (leader >= 0) car.GapToLeader = textOf(car.FastTime - LiveCompetitors[leader].FastTime);
  const int32_t ahead = rmon::PositionCar(static_cast<size_t>(car.Rank - 1));
  if (ahead >= 0) car.GapToAhead = textOf(car.FastTime - LiveCompetitors[ahead].FastTime);
}

void WritePracticeSessionRow(DbTable& table, const TCompetitorInfo& car, const std::string& number) {
  rmon::EditRow(table, "SessionCode;Number;Class",
                {DbValue(LiveSession.SessionCode), DbValue(number), DbValue(car.ClassName)});
  TSessionRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.Number;
  row.Class = car.ClassName;
  row.Rank = car.Rank;
  row.FastTime = car.FastTime;
  row.FastLap = car.FastLap;
  rmon::FillGapColumns(row, car);
  row.TrackStatus = rmon::TrackStatusColumn(car);
  row.PitStops = car.PitStops;
  row.LastPitLap = car.LastPitLap;
  row.OverallBestTime = car.OverallBestTime;
  row.TimeStamp = Now();
  SetColumns(table, std::move(row));
  table.Post();
}

void WritePracticeLogRow(DbTable& table, TCompetitorInfo& car, const std::string& number, bool classRanksFirst) {
  if (!table.Active()) table.Open();
  TSessionLogRow row;
  if (table.Locate("Number;Laps", {DbValue(number), DbValue(car.Laps)})) {
    table.Edit();
  } else {
    table.Insert();
    row.SessionCode = LiveSession.SessionCode;
    row.Number = car.CarNumber;
    row.Class = car.ClassName;
    row.Laps = car.Laps;
    row.ElapsedTime = car.ElapsedTime;
    row.LapTime = car.LapTime;
    row.TrackStatus = rmon::TrackStatusColumn(car);
    row.Driver = car.DriverName;
    row.PitStops = car.PitStops;
    row.LastPitLap = car.LastPitLap;
    row.TimeStamp = Now();
  }
  if (LiveSession.RunType != "R" && table.Get("Rank").IsNull()) {
    if (classRanksFirst) UpdateClassRanks();
    row.Rank = car.Rank;
    row.ClassRank = car.ClassRank;
  }
  row.FastTime = car.FastTime;
  row.FastLap = car.FastLap;
  SetColumns(table, std::move(row));
  table.Post();
}

// Session and SessionLog rows of both records; false when a write failed.
bool WritePracticeRows(int32_t index, const std::string& number, bool classRanksFirst, bool& ended) {
  ended = false;
  DbTable* session = rmon::SessionTable();
  if (!session) {
    ended = true;
    return true;
  }
  if (!WriteToDatabase) return true;
  bool ok = true;
  try {
    if (!session->Active()) session->Open();
    WritePracticeSessionRow(*session, LiveCompetitors[index], number);
  } catch (const std::exception&) {
    ok = false;
  }
  DbTable* log = SessionLogTable && SessionLogTable->Database() ? SessionLogTable : nullptr;
  if (!log) {
    ended = true;
    return ok;
  }
  try {
    WritePracticeLogRow(*log, LiveCompetitors[index], number, classRanksFirst);
  } catch (const std::exception&) {
    ok = false;
  }
  return ok;
}

// Cuts the common front of both records; false (with the note) when the
// position or the best lap number cannot be read.
bool ReadStanding(const std::string& command, const std::string& positionText, const std::string& bestLapText,
                  int32_t& P, int32_t& B) {
  if (!rmon::ReadPosition(positionText, P) || !rmon::ReadLap(bestLapText, B)) {
    FeedMessage += "INVALID Message:" + command + rmon::kCrLf;
    return false;
  }
  return true;
}

}  // namespace

int32_t TRMON::ReadPracticeQualRecord(const std::string& record) {
  std::string_view line = record;
  const std::string command = NextToken(line, delimiter);
  const std::string positionText = NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  const std::string bestLapText = NextToken(line, delimiter);
  const std::string bestTimeText = rmon::RemoveQuotes(NextToken(line, delimiter));
  int32_t P = 0, B = 0;
  if (!ReadStanding(command, positionText, bestLapText, P, B)) return -1;
  const int64_t BT = TimeTextToMs(bestTimeText, '.');

  if (number.empty() || rmon::SkippedNumber(number)) return -1;
  const int32_t index = FindCompetitor(number, -1, true, 0, false);
  if (!rmon::ValidCar(index)) return -1;
  TCompetitorInfo& car = LiveCompetitors[index];
  if (Filter(BoxFilterUnrelated) && rmon::UnrelatedCar(car)) return index;

  const bool race = LiveSession.RunType == "R";
  int32_t result = index;

  if (BT >= 1) {
    car.Number = number;
    const bool changed = car.FastLap != B;
    if (changed) {
      BestLapsChanged = 1;
      car.SecondBestLap = car.FastLap;
      car.SecondBestTime = car.FastTime;
    }
    car.FastLap = B;
    car.FastTime = BT;
    if (car.FastLap >= 0 && static_cast<size_t>(car.FastLap) < car.LapTimes.size()) {
      // A copy of the lap: read only, so that the lap is not marked changed.
      car.BestLap = std::as_const(car.LapTimes)[car.FastLap];
      SectionBestsChanged(car);
    }
    car.BestLapTrend = (car.Laps > 1 && car.FastLap == car.Laps) ? u'+' : u'-';
    car.BestSpeed = SpeedOf(car.FastTime);
    LookUpPreviousBest(car, number, false);
    ApplyOverallBest(car);
    if (changed) MarkBestLap(car);
    if (P >= 1) {
      rmon::GrowOrder(BestLapOrder, static_cast<size_t>(P) + 1);
      BestLapOrder[P] = TScoreboard{index, car.Laps};
    }

    if (!race) {
      car.PreviousRank = car.Rank;
      car.Rank = P;
      if (car.Laps >= 0) {
        if (car.LapTimes.size() <= static_cast<size_t>(car.Laps))
          car.LapTimes.resize(static_cast<size_t>(car.Laps) + 1);
        if (car.LapTimes[car.Laps].Rank == 0) car.LapTimes[car.Laps].Rank = car.Rank;
      }
      // The class positions count along the order the car has its place in.
      PlaceInPositionOrder(index, car.Rank, P, false);
      UpdateClassRanks();
      if (car.Laps >= 0) car.LapTimes[car.Laps].ClassRank = car.ClassRank;
      car.RankTrend = car.Rank < car.PreviousRank ? u'+' : u'|';
      BestLapGaps(car, "---", [](int64_t ms) { return rmon::GapText(ms); });
      if (car.Laps >= 0) {
        car.LapTimes[car.Laps].GapToLeader = car.GapToLeader;
        car.LapTimes[car.Laps].GapToAhead = car.GapToAhead;
      }
    }

    if (car.Status == "***") car.Status = "IN PIT";
    const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
    const int64_t now = Trunc(LiveSession.ElapsedSeconds * 1000.0 * static_cast<double>(k));
    if (car.Status == "Active" && car.LapTime > 0 && now - car.ElapsedTime > 3 * car.LapTime &&
        car.LastPitLap < car.Laps) {
      car.Status = "(Active)";
      if (!car.Stints.empty() && car.Stints.back().EndTime == 0) UpdateStint(car, car.ElapsedTime);
    }
    FillClassName(car);
    bool ended = false;
    if (!WritePracticeRows(index, number, false, ended)) result = -1;
    if (ended) return result;
  } else if (!race) {
    car.PreviousRank = car.Rank;
    car.Rank = P;
    PlaceInPositionOrder(index, car.Rank, P, false);
    UpdateClassRanks();
  }

  // Single-car runs: when the next car starts its first lap, the cars still
  // running in the standings have finished their runs.
  if (!LiveSession.RunName.empty() && LiveSession.RunName[0] == 'S') {
    TCompetitorInfo& starter = LiveCompetitors[index];
    if (starter.Status == "Active" && starter.Laps == 0 && starter.ElapsedTime > 0) {
      for (size_t p = 1; p < PositionOrder.size(); ++p) {
        const int32_t other = rmon::PositionCar(p);
        if (other >= 0 && other != index && LiveCompetitors[other].Status == "Active")
          LiveCompetitors[other].Status = "DONE";
      }
    }
  }
  return result;
}

int32_t TRMON::ReadQualifyRecord(const std::string& record) {
  std::string_view line = record;
  const std::string command = NextToken(line, delimiter);
  const std::string positionText = NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  const std::string bestLapText = NextToken(line, delimiter);
  NextToken(line, delimiter);
  const std::string bestTimeText = rmon::RemoveQuotes(NextToken(line, delimiter));
  const std::string statusText = NextToken(line, delimiter);
  NextToken(line, delimiter);
  NextToken(line, delimiter);
  const std::string stateText = Trim(NextToken(line, delimiter));
  int32_t P = 0, B = 0;
  if (!ReadStanding(command, positionText, bestLapText, P, B)) return -1;
  const int64_t BT = TimeTextToMs(bestTimeText, '.');
  std::string status = statusText;
  int32_t state = 0;
  if (!rmon::ReadInt(stateText, state)) {
    FeedMessage = "error calculating behindleader.";
  } else {
    switch (state) {
      case 0:
        status = "Warmup";
        break;
      case 1:
        status = "Points";
        break;
      case 2:
        status = "Qualified";
        break;
      case 4:
        status = "- ? -";
        break;
      case 5:
        status = "DNQ";
        break;
      default:
        break;
    }
  }

  if (number.empty() || rmon::SkippedNumber(number)) return -1;
  const int32_t index = FindCompetitor(number, -1, true, 0, false);
  if (!rmon::ValidCar(index)) return -1;
  TCompetitorInfo& car = LiveCompetitors[index];
  if (Filter(BoxFilterUnrelated) && rmon::UnrelatedCar(car)) return index;

  car.Number = number;
  const bool changed = car.FastLap != B;
  car.FastLap = B;
  car.FastTime = BT;
  car.BestSpeed = SpeedOf(car.FastTime);
  LookUpPreviousBest(car, number, true);
  ApplyOverallBest(car);
  if (changed) MarkBestLap(car);
  if (P == 1) {
    SessionBestSectors.LapTime = car.FastTime;
    SessionBestSectors.Lap = car.FastLap;
    SessionBestSectors.ElapsedTime = car.ElapsedTime;
  }

  if (LiveSession.RunType != "R") {
    car.RankTrend = u'|';
    if (P >= 1 && P < car.Rank) {
      car.RankTrend = u'+';
      // The cars it passed move down one place.
      for (int32_t k = car.Rank; k >= P + 1; --k) {
        if (rmon::PositionCar(static_cast<size_t>(k)) < 0) continue;
        const int32_t moved = rmon::PositionCar(static_cast<size_t>(k - 1));
        if (moved < 0) continue;
        PositionOrder[k].CompetitorIndex = moved;
        TCompetitorInfo& other = LiveCompetitors[moved];
        other.PreviousRank = other.Rank;
        other.Rank = k;
        other.RankTrend = u'-';
      }
    }
    car.PreviousRank = car.Rank;
    car.Rank = P;
    PlaceInPositionOrder(index, car.Rank, P, true);
    BestLapGaps(car, "0.000", [](int64_t ms) { return FormatSeconds(static_cast<double>(ms) / 1000.0, true, 3); });
  }
  car.Status = status;

  int32_t result = index;
  if (rmon::SessionTable()) {
    FillClassName(car);
    bool ended = false;
    if (!WritePracticeRows(index, number, true, ended)) result = -1;
  }
  return result;
}
