#include "store/Writers.h"

#include <cstdio>

#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "store/SessionDatabase.h"

namespace {

void FindOrInsert(DbTable& table, const std::string& fields, const std::vector<DbValue>& values) {
  if (table.Locate(fields, values)) {
    table.Edit();
  } else {
    table.Insert();
  }
}

std::string ClassText(const TCompetitorInfo& car) {
  const int32_t index = car.ClassIndex;
  if (index >= 0 && index < static_cast<int32_t>(ClassList.size()) && !ClassList[index].Name.empty())
    return ClassList[index].Name;
  return std::to_string(index);
}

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
    table.Set("SessionCode", code);
    table.Set("EventName", LiveSession.EventName);
    table.Set("EventShortName", LiveSession.EventName);
    table.Set("RunName", LiveSession.RunName);
    table.Set("Series", LiveSession.Series);
    table.Set("RunType", LiveSession.RunType);
    if (table.HasField("StartDate")) table.Set("StartDate", LiveSession.StartDate);
    table.Set("StartTime", LiveSession.StartTime);
    table.Set("StartDateTime", LiveSession.StartDateTime);
    table.Set("QLaps", LiveSession.PitLaps);
    table.Set("PitLaps", LiveSession.PitLaps);
    table.Set("TrackName", TrackData.TrackName);
    table.Set("Venue", TrackData.Venue);
    table.Set("TrackLength", TrackData.Length);
    table.Set("Sections", TrackData.Sections);
    table.Post();
  } catch (...) {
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
        const std::string name = Trim(car.FirstName + " " + car.LastName);
        table.Set("SessionCode", code);
        table.Set("Number", car.Number);
        table.Set("TransponderID", car.TransponderID);
        table.Set("ShortName", name);
        table.Set("StartPosition", car.StartPosition);
        table.Set("ClassNr", car.ClassIndex);
        table.Set("Class", ClassText(car));
        table.Set("HomeTown", car.HomeTown);
        table.Set("Nation", car.Nation);
        table.Set("Sponsor", car.Sponsor);
        table.Set("Chassis", car.Chassis);
        table.Set("Engine", car.Engine);
        table.Set("Tires", car.Tires);
        table.Set("Points", car.Points);
        table.Set("PrevBestTime", car.PrevBestTime);
        table.Set("FullName", name);
        table.Set("TeamName", car.TeamName);
        table.Set("AbreviatedName", "");
        table.Set("QualifyingPosition", car.QualifyingPosition);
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
      for (auto& car : LiveCompetitors) {
        if (car.Number.empty() || car.Rank <= 0) continue;
        FindOrInsert(table, "SessionCode;Number", {code, car.Number});
        table.Set("SessionCode", code);
        table.Set("Number", car.Number);
        table.Set("TransponderID", car.TransponderID);
        table.Set("Class", ClassText(car));
        table.Set("Laps", car.Laps);
        table.Set("Rank", car.Rank);
        table.Set("ElapsedTime", car.ElapsedTime);
        table.Set("LapTime", car.LapTime);
        table.Set("LapStatus", car.LapStatus);
        table.Set("FastTime", car.FastTime);
        table.Set("FastLap", car.FastLap);
        if (car.GapToLeader.find('L') != std::string::npos) {
          table.Set("TimeBLeader", 0);
          table.Set("LapsBLeader", OrderValue(1) - car.Laps);
        } else {
          table.Set("TimeBLeader", TimeTextToMs(car.GapToLeader));
          table.Set("LapsBLeader", 0);
        }
        if (car.GapToAhead.find('L') != std::string::npos) {
          table.Set("TimeBPrec", 0);
          table.Set("LapsBPrec", OrderValue(car.Rank - 1) - car.Laps);
        } else {
          table.Set("TimeBPrec", TimeTextToMs(car.GapToAhead));
          table.Set("LapsBPrec", 0);
        }
        if (car.TrackStatus.empty()) car.TrackStatus = LiveSession.TrackStatus;
        table.Set("TrackStatus", car.TrackStatus.substr(0, 1));
        table.Set("OverallRank", car.OverallRank);
        int64_t best = car.FastTime;
        if (car.PrevBestTime > 0 && car.FastTime < 1) {
          best = car.PrevBestTime;
        } else if (car.PrevBestTime > 0 && car.FastTime > 0) {
          best = std::min(car.PrevBestTime, car.FastTime);
        }
        car.OverallBestTime = best;
        table.Set("OverallBestTime", best);
        table.Set("Status", car.Status);
        table.Set("PitStops", car.PitStops);
        table.Set("LastPitLap", car.LastPitLap);
        table.Set("StartPosition", car.StartPosition);
        table.Set("LapsLed", car.LapsLed);
        if (car.Laps >= 0 && car.Laps < static_cast<int64_t>(car.LapTimes.size()))
          table.Set("LeaderLap", car.LapTimes[car.Laps].LeaderLap);
        table.Set("TimeStamp", Now());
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
    std::snprintf(percent, sizeof percent, "%.1f", static_cast<double>(i) / static_cast<double>(cars) * 100.0);
    ShowStoreCaption("Saving Line Crossings for Car #" + car.Number + " (" + percent + "%)");
    InOneTransaction(table, [&] {
      for (size_t j = 0; j < car.LapTimes.size(); ++j) {
        const TLapTimes& lap = car.LapTimes[j];
        int32_t lapNumber = lap.Lap;
        if (lapNumber == 0) lapNumber = j + 1 == car.LapTimes.size() ? car.CurrentLap : static_cast<int32_t>(j);
        for (const TCrossingInfo& crossing : lap.Crossings) {
          // A lap keeps one entry per timing line; elapsed time 0 marks a
          // line the car has not crossed on that lap.
          if (crossing.ElapsedTime == 0) continue;
          FindOrInsert(table, "Number;TimeLine;ElapsedTime", {car.Number, crossing.TimeLine, crossing.ElapsedTime});
          table.Set("SessionCode", code);
          table.Set("Number", car.Number);
          table.Set("TransponderID", car.TransponderID);
          table.Set("TimeLine", crossing.TimeLine);
          table.Set("ElapsedTime", crossing.ElapsedTime);
          table.Set("TOD", crossing.TOD);
          table.Set("TrackStatus", crossing.TrackStatus);
          table.Set("CrossingStatus", crossing.CrossingStatus);
          table.Set("Driver", lap.Driver);
          table.Set("Lap", lapNumber);
          table.Set("LeaderLap", lap.LeaderLap);
          table.Set("GapOnTrack", crossing.GapOnTrack);
          table.Set("PriorCar", crossing.PriorCar);
          table.Post();
        }
      }
    });
  }
}
