/*
 * Copies the live cars, the session record and their line crossings into the tables of the session
 * database. Rows take one path: a key lookup puts the table into edit or insert state, a row
 * struct is filled from the model, SetColumns moves it into the table and Post stores it. Car and
 * crossing rows are written in transactions that commit even when a row fails, while the session's
 * own row is written outside them. The Session pass also changes the model, since it fills in a
 * car's empty track status and sets its overall best time.
 */
#include "store/Writers.h"

#include <cstdio>

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

namespace {

// Leaves the table in edit or insert state, so the caller must go on to SetColumns and Post, or
// Cancel. Because a row with the same key is edited, saving again updates it instead of adding a
// second one.
void FindOrInsert(DbTable& table, const std::string& fields, const std::vector<DbValue>& values) {
  if (table.Locate(fields, values)) {
    table.Edit();
  } else {
    table.Insert();
  }
}

// Falls back to the index as text when the class list has no such entry or its name is empty:
// index 2 without a name gives "2", and -1 gives "-1".
std::string ClassText(const TCompetitorInfo& car) {
  const int32_t index = car.ClassIndex;
  if (index >= 0 && index < static_cast<int32_t>(ClassList.size()) && !ClassList[index].Name.empty())
    return ClassList[index].Name;
  return std::to_string(index);
}

// A slot outside PositionOrder yields 0, so callers can pass a computed slot without checking it
// first.
int32_t OrderValue(int64_t slot) {
  if (slot < 0 || slot >= static_cast<int64_t>(PositionOrder.size())) return 0;
  return PositionOrder[slot].Value;
}

// A batch of writes in one transaction; what was written before a failure
// is kept.
template <typename Work>
void InOneTransaction(DbTable& table, Work work) {
  DbTransaction transaction(*table.Database());
  try {
    work();
  } catch (...) {
    // The half-filled row must be dropped before the commit, so that only posted rows are kept.
    // The state is tested because the failure may also come between rows, when nothing is open.
    if (table.State() == DbState::Edit || table.State() == DbState::Insert) table.Cancel();
    transaction.Commit();
    throw;
  }
  transaction.Commit();
}

void WriteSessionInfoRow(DbTable& table, const std::string& code) {
  if (!table.Active()) table.Open();
  FindOrInsert(table, "SessionCode", {code});
  try {
    TSessionInfoRow row;
    row.SessionCode = code;
    row.EventName = LiveSession.EventName;
    row.EventShortName = LiveSession.EventName;
    row.RunName = LiveSession.RunName;
    row.Series = LiveSession.Series;
    row.RunType = LiveSession.RunType;
    row.StartDate = LiveSession.StartDate;
    row.StartTime = LiveSession.StartTime;
    row.StartDateTime = LiveSession.StartDateTime;
    row.QLaps = LiveSession.PitLaps;
    row.PitLaps = LiveSession.PitLaps;
    row.TrackName = TrackData.TrackName;
    row.Venue = TrackData.Venue;
    row.TrackLength = TrackData.Length;
    row.Sections = TrackData.Sections;
    SetColumns(table, std::move(row));
    table.Post();
  } catch (...) {
    // Takes the table out of edit or insert state before the error leaves, since the caller may
    // swallow it and carry on.
    table.Cancel();
    throw;
  }
}

}  // namespace

void SaveCompetitorsTable() {
  if (LiveCompetitors.empty()) return;
  const std::string code = LiveSession.SessionCode;

  if (CompetitorsTable) {
    DbTable& table = *CompetitorsTable;
    if (!table.Active()) table.Open();
    InOneTransaction(table, [&] {
      for (const auto& car : LiveCompetitors) {
        FindOrInsert(table, "SessionCode;Number", {code, car.Number});
        TCompetitorsRow row;
        // Trim removes the joining space when either name is empty, so a car with only a last name
        // gets just that name.
        row.ShortName = Trim(car.FirstName + " " + car.LastName);
        row.FullName = row.ShortName;
        row.SessionCode = code;
        row.Number = car.Number;
        row.TransponderID = car.TransponderID;
        row.StartPosition = car.StartPosition;
        row.ClassNr = car.ClassIndex;
        row.Class = ClassText(car);
        row.HomeTown = car.HomeTown;
        row.Nation = car.Nation;
        row.Sponsor = car.Sponsor;
        row.Chassis = car.Chassis;
        row.Engine = car.Engine;
        row.Tires = car.Tires;
        row.Points = car.Points;
        row.PrevBestTime = car.PrevBestTime;
        row.TeamName = car.TeamName;
        row.AbreviatedName = std::string();
        row.QualifyingPosition = car.QualifyingPosition;
        SetColumns(table, std::move(row));
        table.Post();
      }
    });
  }

  if (SessionInfoTable) {
    try {
      WriteSessionInfoRow(*SessionInfoTable, code);
    } catch (...) {
      // The session row is optional here: the cars' rows matter.
    }
  }

  if (SessionTable) {
    DbTable& table = *SessionTable;
    if (!table.Active()) table.Open();
    InOneTransaction(table, [&] {
      // The loop takes cars by non-const reference because the track status and overall best time
      // are written back to them.
      for (auto& car : LiveCompetitors) {
        if (car.Number.empty() || car.Rank <= 0) continue;
        FindOrInsert(table, "SessionCode;Number", {code, car.Number});
        TSessionRow row;
        row.SessionCode = code;
        row.Number = car.Number;
        row.TransponderID = car.TransponderID;
        row.Class = ClassText(car);
        row.Laps = car.Laps;
        row.Rank = car.Rank;
        row.ElapsedTime = car.ElapsedTime;
        row.LapTime = car.LapTime;
        row.LapStatus = car.LapStatus;
        row.FastTime = car.FastTime;
        row.FastLap = car.FastLap;
        // A capital L in the gap text marks a gap counted in laps, which is stored as a lap
        // difference with time 0; other text is converted to milliseconds with 0 laps. With 50 in
        // slot 1 and 47 laps for the car, LapsBLeader is 3.
        if (car.GapToLeader.find('L') != std::string::npos) {
          row.TimeBLeader = 0;
          row.LapsBLeader = OrderValue(1) - car.Laps;
        } else {
          row.TimeBLeader = TimeTextToMs(car.GapToLeader);
          row.LapsBLeader = 0;
        }
        if (car.GapToAhead.find('L') != std::string::npos) {
          row.TimeBPrec = 0;
          // The car ahead is looked up one slot before this car's rank: rank 5 reads slot 4.
          row.LapsBPrec = OrderValue(car.Rank - 1) - car.Laps;
        } else {
          row.TimeBPrec = TimeTextToMs(car.GapToAhead);
          row.LapsBPrec = 0;
        }
        if (car.TrackStatus.empty()) car.TrackStatus = LiveSession.TrackStatus;
        row.TrackStatus = car.TrackStatus.substr(0, 1);
        row.OverallRank = car.OverallRank;
        // A time below 1 counts as not set. Previous best 61500 with no fast time gives 61500,
        // 61500 with 60900 gives 60900, and without a previous best the fast time stands, even
        // when it is 0.
        int64_t best = car.FastTime;
        if (car.PrevBestTime > 0 && car.FastTime < 1) {
          best = car.PrevBestTime;
        } else if (car.PrevBestTime > 0 && car.FastTime > 0) {
          best = std::min(car.PrevBestTime, car.FastTime);
        }
        car.OverallBestTime = best;
        row.OverallBestTime = best;
        row.Status = car.Status;
        row.PitStops = car.PitStops;
        row.LastPitLap = car.LastPitLap;
        row.StartPosition = car.StartPosition;
        row.LapsLed = car.LapsLed;
        // Laps is used as an index into LapTimes, so it is checked first; when no such entry
        // exists, LeaderLap is left unassigned in the row.
        if (car.Laps >= 0 && car.Laps < static_cast<int64_t>(car.LapTimes.size()))
          row.LeaderLap = car.LapTimes[car.Laps].LeaderLap;
        row.TimeStamp = Now();
        SetColumns(table, std::move(row));
        table.Post();
      }
    });
  }
}

void SaveLineCrossings() {
  if (!LineCrossingLogTable) return;
  DbTable& table = *LineCrossingLogTable;
  if (!table.Active()) table.Open();
  const std::string code = LiveSession.SessionCode;
  const size_t cars = LiveCompetitors.size();
  for (size_t i = 0; i < cars; ++i) {
    const TCompetitorInfo& car = LiveCompetitors[i];
    char percent[32];
    // The share counts cars already finished: the third of 40 shows 5.0, and the last never
    // reaches 100. With no cars the loop is not entered, so there is no division by zero.
    std::snprintf(percent, sizeof percent, "%.1f", static_cast<double>(i) / static_cast<double>(cars) * 100.0);
    ShowStoreCaption("Saving Line Crossings for Car #" + car.Number + " (" + percent + "%)");
    // Each car has its own transaction, so a failure leaves the crossings of earlier cars
    // committed.
    InOneTransaction(table, [&] {
      for (size_t j = 0; j < car.LapTimes.size(); ++j) {
        const TLapTimes& lap = car.LapTimes[j];
        int32_t lapNumber = lap.Lap;
        // An entry without a lap number takes its index, except the last one, which takes the
        // car's current lap. Of six entries, an unnumbered one at index 3 becomes lap 3, and one
        // at index 5 becomes CurrentLap.
        if (lapNumber == 0) lapNumber = j + 1 == car.LapTimes.size() ? car.CurrentLap : static_cast<int32_t>(j);
        for (const TCrossingInfo& crossing : lap.Crossings) {
          // A lap keeps one entry per timing line; elapsed time 0 marks a
          // line the car has not crossed on that lap.
          if (crossing.ElapsedTime == 0) continue;
          FindOrInsert(table, "Number;TimeLine;ElapsedTime", {car.Number, crossing.TimeLine, crossing.ElapsedTime});
          TLineCrossingRow row;
          row.SessionCode = code;
          row.Number = car.Number;
          row.TransponderID = car.TransponderID;
          row.TimeLine = crossing.TimeLine;
          row.ElapsedTime = crossing.ElapsedTime;
          row.TOD = crossing.TOD;
          row.TrackStatus = crossing.TrackStatus;
          row.CrossingStatus = crossing.CrossingStatus;
          row.Driver = lap.Driver;
          row.Lap = lapNumber;
          row.LeaderLap = lap.LeaderLap;
          row.GapOnTrack = crossing.GapOnTrack;
          row.PriorCar = crossing.PriorCar;
          SetColumns(table, std::move(row));
          table.Post();
        }
      }
    });
  }
}
