// The standings of the session object: overall finish-line and live
// standings, the participant details, and the class standings.

#include <cstdint>
#include <exception>
#include <string>

#include "common/Json.h"
#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/ClassRanks.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/GapTexts.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"

using namespace aks;

namespace {

// Positions name a car of the live list and lap numbers stay within a
// session, as for the record feed: beyond them a value sizes no order and
// no lap list. A negative one names no slot and its entry is skipped.
constexpr int32_t kMaxPosition = rmon::kMaxPosition;
constexpr int32_t kMaxLap = rmon::kMaxLap;

// A position or lap number: ESupplierConvertError beyond the bound, false
// (skip the entry) below 0.
bool ReadBounded(const TJson* value, int32_t high, int32_t& out) {
  const int32_t v = JsonInt32(value);
  if (v > high) ToInt32Within(JsonText(value), 0, high);  // refused: raises
  if (v < 0) return false;
  out = v;
  return true;
}
bool ReadBoundedKey(const std::string& key, int32_t high, int32_t& out) {
  const int32_t v = ToInt32(key);
  if (v > high) ToInt32Within(key, 0, high);
  if (v < 0) return false;
  out = v;
  return true;
}

// The order slot p, the order grown to hold it.
TScoreboard& Slot(TArrayOfScoreboard& order, int32_t p) {
  if (order.size() < static_cast<size_t>(p) + 1) order.resize(static_cast<size_t>(p) + 1);
  return order[static_cast<size_t>(p)];
}

// The class order slot p, the order grown to hold it. Slots grown here
// name no car (index -1): the class orders are written only by these
// standings, and a grown slot holding index 0 would hand the entry of a
// position nobody took to the first car of the list, whatever its class.
TScoreboard& ClassSlot(TArrayOfScoreboard& order, int32_t p) {
  if (order.size() < static_cast<size_t>(p) + 1) order.resize(static_cast<size_t>(p) + 1, TScoreboard{-1, 0});
  return order[static_cast<size_t>(p)];
}

bool ValidCar(int32_t idx) { return idx >= 0 && static_cast<size_t>(idx) < LiveCompetitors.size(); }

// The car of a standings entry with a "participant", found or added.
int32_t ParticipantCar(const TJson* participant) {
  const std::string number = TextOf(participant);
  if (number.empty()) return -1;
  return FindCompetitor(number, -1, true, -1, false);
}

// A gap member: absent leaves the field, null gives 0.
template <typename T>
void ReadGap(const TJsonObject& entry, const char* name, T& field) {
  if (const TJson* v = Member(entry, name)) field = v->IsNull() ? 0 : static_cast<T>(JsonInt32(v));
}

// "lapNumber", "lapTime", "elapsedTime" and "status" of any standings
// entry; false when the lap number is negative (the entry is skipped).
bool ReadLapMembers(const TJsonObject& entry, TCompetitorInfo& car) {
  if (const TJson* v = Member(entry, "lapNumber")) {
    int32_t laps = 0;
    if (!ReadBounded(v, kMaxLap, laps)) return false;
    car.Laps = laps;
    car.CurrentLap = laps + 1;
  }
  if (const TJson* v = Member(entry, "lapTime")) car.LapTime = JsonInt32(v);
  if (const TJson* v = Member(entry, "elapsedTime")) car.ElapsedTime = JsonInt32(v);
  if (const TJson* v = Member(entry, "status")) {
    const std::string status = TextOf(v);
    car.Status = status == "CLASSIFIED" ? std::string("Active") : status;
  }
  return true;
}

// The finish-line gap text: laps behind ("2L"), else the time behind.
std::string GapText(int32_t laps, int64_t time) {
  if (laps > 0) return std::to_string(laps) + "L";
  if (time > 0) return StandingsTimeText(time, TimeFactorOrOne(LiveSession.TimeFactor), LiveSession.Decimals);
  return std::string();
}

// The live gap text: laps behind ("2 L") when sent, else the time behind in
// seconds with three decimals; null clears it, absence leaves it.
void LiveGap(const TJsonObject& entry, const char* lapsName, const char* timeName, std::string& text) {
  if (const TJson* laps = Member(entry, lapsName)) {
    text = laps->IsNull() ? std::string() : TextOf(laps) + " L";
  } else if (const TJson* time = Member(entry, timeName)) {
    text = time->IsNull() ? std::string()
                          : FixedPointText(JsonInt32(time) / 1000.0 / TimeFactorOrOne(LiveSession.TimeFactor), 15, 3);
  }
}

// The car of an overall entry: by participant (its position stored and its
// slot written) or by the order slot of the key. -1 when there is none.
int32_t OverallCar(const std::string& key, const TJsonObject& entry, TArrayOfScoreboard& order, int32_t& position,
                   int32_t TCompetitorInfo::*field) {
  int32_t p = 0;
  if (!ReadBoundedKey(key, kMaxPosition, p)) return -1;
  if (const TJson* participant = Member(entry, "participant")) {
    if (const TJson* v = Member(entry, "position")) {
      if (!ReadBounded(v, kMaxPosition, p)) return -1;
    }
    if (p < 1) return -1;  // slot 0 stays empty
    const int32_t idx = ParticipantCar(participant);
    if (!ValidCar(idx)) return -1;
    LiveCompetitors[static_cast<size_t>(idx)].*field = p;
    Slot(order, p).CompetitorIndex = idx;
    position = p;
    return idx;
  }
  if (p < 1 || static_cast<size_t>(p) >= order.size()) return -1;
  const int32_t idx = order[static_cast<size_t>(p)].CompetitorIndex;
  if (!ValidCar(idx)) return -1;
  position = LiveCompetitors[static_cast<size_t>(idx)].*field;
  return idx;
}

void ReadFinishLine(const TJsonObject& finishLine) {
  for (int32_t i = 0; i < finishLine.MemberCount(); ++i) {
    const TJsonObject* entry = AsObject(finishLine.GetMemberValue(i));
    if (!entry) continue;
    int32_t rank = 0;
    const int32_t idx = OverallCar(finishLine.GetMemberName(i), *entry, PositionOrder, rank, &TCompetitorInfo::Rank);
    if (idx < 0) continue;
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
    ReadGap(*entry, "gapFirstTime", car.GapToLeaderTime);
    ReadGap(*entry, "gapFirstLaps", car.GapToLeaderLaps);
    ReadGap(*entry, "gapPreviousTime", car.GapToAheadTime);
    ReadGap(*entry, "gapPreviousLaps", car.GapToAheadLaps);
    if (!ReadLapMembers(*entry, car)) continue;
    if (LiveSession.RunType == "R" && rank >= 1 && rank <= kMaxPosition) Slot(PositionOrder, rank).Value = car.Laps;
    car.GapToLeader = GapText(car.GapToLeaderLaps, car.GapToLeaderTime);
    car.GapToAhead = GapText(car.GapToAheadLaps, car.GapToAheadTime);
    if (car.Rank == 1) {
      CountClassLapsLed(car);
      LiveSession.Leader = car.Number;
    }
  }
}

void ReadActive(const TJsonObject& active) {
  for (int32_t i = 0; i < active.MemberCount(); ++i) {
    const TJsonObject* entry = AsObject(active.GetMemberValue(i));
    if (!entry) continue;
    int32_t position = 0;
    const int32_t idx =
        OverallCar(active.GetMemberName(i), *entry, ClassOrder, position, &TCompetitorInfo::LivePosition);
    if (idx < 0) continue;
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
    LiveGap(*entry, "gapFirstLaps", "gapFirstTime", car.LiveGapToLeader);
    LiveGap(*entry, "gapPreviousLaps", "gapPreviousTime", car.LiveGapToAhead);
    if (!ReadLapMembers(*entry, car)) continue;
    if (LiveSession.RunType == "R" && position >= 1 && position <= kMaxPosition)
      Slot(ClassOrder, position).Value = car.Laps;
  }
}

// Member lookups of one participant, remembering the index the last one
// found (for the participant's error line).
struct TLookup {
  int32_t Last = -1;
  const TJson* operator()(const TJsonObject& object, const char* name) {
    Last = object.Find(name);
    return Last >= 0 ? object.GetMemberValue(Last) : nullptr;
  }
};

// The car's lap record at index lap, the list grown to hold it; nullptr for
// a lap below 0 or beyond what the live lists may hold.
TLapTimes* StandingsLapRecord(TCompetitorInfo& car, int32_t lap) {
  if (lap < 0) return nullptr;
  if (lap > kMaxLap || !rmon::RoomForLap(car, lap)) {
    throw ESupplierConvertError("lap " + std::to_string(lap) + " is beyond the laps a session holds");
  }
  const size_t held = car.LapTimes.size();
  if (held < static_cast<size_t>(lap) + 1) {
    car.LapTimes.resize(static_cast<size_t>(lap) + 1);
    for (size_t n = held; n < car.LapTimes.size(); ++n) car.LapTimes[n].Lap = static_cast<int32_t>(n);
  }
  return &car.LapTimes[static_cast<size_t>(lap)];
}

void ReadParticipant(TAKSContext& aks, const std::string& key, const TJsonObject& details, int32_t index,
                     TLookup& look) {
  const TJsonObject& p = *AsObject(details.GetMemberValue(index));
  std::string number;
  for (char c : key)
    if (c != '"') number += c;
  if (number.empty()) return;
  const int32_t idx = FindCompetitor(number, -1, true, -1, false);
  if (!ValidCar(idx)) return;
  TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];

  // One step on its own: its failure is logged and the next step runs.
  auto step = [&](const char* message, auto read) {
    try {
      read();
    } catch (...) {
      aks.WriteError(std::string(message) + std::to_string(index) + " : " + std::to_string(look.Last) + ") " +
                     JsonText(&p));
    }
  };

  step("Error processing participant status (", [&] {
    if (const TJson* v = look(p, "status")) {
      const std::string status = TextOf(v);
      if (status == "TRACK" || status == "OUT_LAP") {
        car.Status = "Active";
      } else if (status == "BOX") {
        car.Status = "In Pit";
        car.LastPitLap = car.Laps;
      } else {
        car.Status = status;
      }
    }
  });
  if (const TJson* v = look(p, "pitStops")) car.PitStops = JsonInt32(v);
  if (const TJson* v = look(p, "currentLap")) {
    int32_t lap = 0;
    if (!ReadBounded(v, kMaxLap, lap)) return;
    if (lap > car.CurrentLap) {
      LapsChanged = 1;
      if (!TeamCarInfo.Number.empty() && car.Number == TeamCarInfo.Number) ExcelExportPending = true;
    }
    car.CurrentLap = lap;
  }
  if (const TJson* v = look(p, "currentLapStartTime"); v && !v->IsNull()) {
    car.CurrentLapStartTime = FeedTimeToLocal(JsonInt64(v), LiveSession.UtcOffset);
  }
  if (const TJson* v = look(p, "elapsedLaps"); v && !v->IsNull()) {
    int32_t laps = 0;
    if (!ReadBounded(v, kMaxLap, laps)) return;
    car.Laps = laps;
  }

  step("Error processing participant LastLap (", [&] {
    const TJsonObject* last = AsObject(look(p, "lastLap"));
    if (!last) return;
    TLapTimes* lap = StandingsLapRecord(car, car.CurrentLap - 1);
    if (!lap) return;
    if (const TJson* v = look(*last, "dayTime")) lap->TimeStamp = FeedTimeToLocal(JsonInt64(v), LiveSession.UtcOffset);
    if (const TJson* v = look(*last, "time")) {
      lap->LapTime = JsonInt32(v);
      car.LapTime = lap->LapTime;
    }
    if (const TJson* v = look(*last, "loopsectors")) ProcessLoopSectors(aks, *lap, v);
    if (const TJson* v = look(*last, "sectors")) ProcessSectors(aks, *lap, v);
  });

  step("Error processing participant BestLap (", [&] {
    const TJsonObject* best = AsObject(look(p, "bestLap"));
    if (!best) return;
    TLapTimes& record = car.BestLap;
    if (const TJson* v = look(*best, "dayTime"))
      record.TimeStamp = FeedTimeToLocal(JsonInt64(v), LiveSession.UtcOffset);
    if (const TJson* v = look(*best, "time")) {
      record.LapTime = JsonInt32(v);
      car.FastTime = record.LapTime;
    }
    if (const TJson* v = look(*best, "number")) {
      const int32_t n = JsonInt32(v);
      if (n != car.FastLap) BestLapsChanged = 1;
      record.Lap = n;
      car.FastLap = n;
      if (n >= 0 && static_cast<size_t>(n) < car.LapTimes.size()) record = car.LapTimes[static_cast<size_t>(n)];
    }
    if (const TJson* v = look(*best, "driver")) {
      const int32_t d = JsonInt32(v);
      if (d >= 1 && static_cast<size_t>(d) <= car.Drivers.size())
        record.Driver = car.Drivers[static_cast<size_t>(d) - 1].DisplayName;
    }
    if (const TJson* v = look(*best, "loopsectors")) ProcessLoopSectors(aks, record, v);
    if (const TJson* v = look(*best, "sectors")) ProcessSectors(aks, record, v);
  });

  step("Error processing participant BestSectors (", [&] {
    if (const TJson* v = AsObject(look(p, "bestSectors"))) {
      ProcessSectors(aks, car.BestSectors, v);
      SplitsChanged = 1;
    }
  });
  step("Error processing participant LastSectors (", [&] {
    if (const TJson* v = AsObject(look(p, "lastSectors"))) {
      if (TLapTimes* lap = StandingsLapRecord(car, car.CurrentLap)) ProcessSectors(aks, *lap, v);
    }
  });
  step("Error processing participant LoopSectors (", [&] {
    if (const TJson* v = AsObject(look(p, "loopSectors"))) {
      if (TLapTimes* lap = StandingsLapRecord(car, car.CurrentLap)) ProcessLoopSectors(aks, *lap, v);
    }
  });
}

void ReadParticipantDetails(TAKSContext& aks, const TJsonObject& details) {
  for (int32_t i = 0; i < details.MemberCount(); ++i) {
    const TJsonObject* participant = AsObject(details.GetMemberValue(i));
    if (!participant) continue;
    TLookup look;
    try {
      ReadParticipant(aks, details.GetMemberName(i), details, i, look);
    } catch (...) {
      aks.WriteError("Error processing participant (" + std::to_string(i) + " : " + std::to_string(look.Last) + ") " +
                     JsonText(participant));
    }
  }
}

// The class standings of one kind: finish line (with gaps, into
// ClassStandings by ClassRank) or live (into LiveStandings by
// LiveClassPosition).
void ReadClassStandings(const TJsonObject& byClass, bool finishLine) {
  for (int32_t c = 0; c < byClass.MemberCount(); ++c) {
    const int32_t cls = FindRaceClass(byClass.GetMemberName(c), true);
    if (cls < 0 || static_cast<size_t>(cls) >= ClassList.size()) continue;
    const TJsonObject* value = AsObject(byClass.GetMemberValue(c));
    if (!value) continue;
    const TJson* standingsValue = Member(*value, "standings");
    if (!standingsValue) continue;
    const TJsonObject* standings = AsObject(standingsValue);
    if (!standings) throw ESupplierConvertError("class standings are not an object");
    auto order = [&]() -> TArrayOfScoreboard& {
      TClassLeader& leader = ClassList[static_cast<size_t>(cls)];
      return finishLine ? leader.ClassStandings : leader.LiveStandings;
    };
    int32_t TCompetitorInfo::*field = finishLine ? &TCompetitorInfo::ClassRank : &TCompetitorInfo::LiveClassPosition;
    for (int32_t i = 0; i < standings->MemberCount(); ++i) {
      const TJsonObject* entry = AsObject(standings->GetMemberValue(i));
      if (!entry) throw ESupplierConvertError("a class standings entry is not an object");
      int32_t p = 0;
      if (!ReadBoundedKey(standings->GetMemberName(i), kMaxPosition, p)) continue;
      ClassSlot(order(), p);
      int32_t idx = -1;
      if (const TJson* participant = Member(*entry, "participant")) {
        idx = ParticipantCar(participant);
        if (!ValidCar(idx)) continue;
        LiveCompetitors[static_cast<size_t>(idx)].*field = p;
        order()[static_cast<size_t>(p)].CompetitorIndex = idx;
      } else {
        idx = order()[static_cast<size_t>(p)].CompetitorIndex;
        if (!ValidCar(idx)) continue;
        int32_t& position = LiveCompetitors[static_cast<size_t>(idx)].*field;
        if (position != p) position = p;
      }
      TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
      if (finishLine) {
        ReadGap(*entry, "gapFirstTime", car.ClassGapToLeaderTime);
        ReadGap(*entry, "gapFirstLaps", car.ClassGapToLeaderLaps);
        ReadGap(*entry, "gapPreviousTime", car.ClassGapToAheadTime);
        ReadGap(*entry, "gapPreviousLaps", car.ClassGapToAheadLaps);
      }
      if (!ReadLapMembers(*entry, car)) continue;
      const int32_t position = car.*field;
      if (position >= 0 && position <= kMaxPosition) ClassSlot(order(), position).Value = car.Laps;
      if (finishLine && car.ClassRank == 1) CountClassLapsLed(car);
    }
  }
}

// A block of the standings: a failure ends the block silently.
template <typename Read>
void Block(Read read) {
  try {
    read();
  } catch (...) {
  }
}

}  // namespace

void ProcessStandings(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* standings = AsObject(value);
  if (!standings) return;  // no standings to relay or read
  aks.AKSProcessingChannel = "standings";
  if (aks.Caches.standingscache.empty()) aks.Caches.standingscache = aks.Data;

  if (const TJsonObject* overall = AsObject(Member(*standings, "overall"))) {
    if (const TJsonObject* finishLine = AsObject(Member(*overall, "finishLine"))) {
      Block([&] { ReadFinishLine(*finishLine); });
    }
    if (const TJsonObject* active = AsObject(Member(*overall, "active"))) {
      Block([&] { ReadActive(*active); });
    }
    if (const TJsonObject* details = AsObject(Member(*overall, "participantDetails"))) {
      try {
        ReadParticipantDetails(aks, *details);
      } catch (...) {
        aks.WriteError("Participant Details error");
      }
    }
  }
  if (const TJsonObject* byClass = AsObject(Member(*standings, "byClass"))) {
    if (const TJsonObject* finishLine = AsObject(Member(*byClass, "finishLine"))) {
      Block([&] { ReadClassStandings(*finishLine, true); });
    }
    if (const TJsonObject* active = AsObject(Member(*byClass, "active"))) {
      Block([&] { ReadClassStandings(*active, false); });
    }
  }
}
