// The "analysis" member of the supplier's timing messages: its routing, and
// the laps of every car into their lap records and the SessionLog and
// Session rows.
#include <exception>
#include <memory>
#include <optional>

#include "common/Json.h"
#include "feeds/supplier/AKSDispatch.h"
#include "feeds/supplier/AnalysisReaders.h"
#include "feeds/supplier/AnalysisSupport.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/ClassRanks.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LapData.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/ViewModel.h"
#include "platform/db/DbDatabase.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

// This is the modulus that keeps a lap's end time within one day before the UTC offset is added. A
// start stamp of 86390000 ms and a lap time of 20000 give 86410000, which wraps to 10000; an
// offset of 2 hours then makes the stored TOD 7210000.
constexpr int64_t kDayMs = 86400000;

// The processing-log line of a member whose reader failed, or of a member
// no reader knows.
void LogMember(TAKSContext& aks, const std::string& text, const std::string& name, const TJson* value) {
  aks.WriteParsed(text + name + " - " + JsonText(value));
}

// Runs one member's reader; a failure is logged as the member's line.
template <typename Reader>
void GuardedMember(TAKSContext& aks, const char* text, const std::string& name, const TJson* value, Reader read) {
  // The object check sits inside the try, so a member of the wrong type ends in the same log line
  // as one whose reader throws halfway. The caller carries on with the next member in both cases.
  // Exceptions not derived from std::exception pass through.
  try {
    const TJsonObject* object = AsObject(value);
    if (!object) throw ESupplierConvertError(name + " is not an object");
    read(*object);
  } catch (const std::exception&) {
    LogMember(aks, text, name, value);
  }
}

// Callers run this inside a catch block and then rethrow. An error from Cancel must not escape
// here, because it would replace the table error that caused the cancel.
void CancelQuietly(DbTable& table) {
  try {
    table.Cancel();
  } catch (...) {
  }
}

// The values of the lap's rows that the SessionLog and Session rows share.
template <typename Row>
void FillSharedColumns(Row& row, const TCompetitorInfo& car) {
  // Both row types use the same column names, so one template serves both. The values come from
  // the car and LiveSession; WriteLapRows adds the lap number, time stamp and leader lap columns
  // afterwards, because the two rows fill those differently.
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.Number;
  row.TransponderID = car.TransponderID;
  row.Rank = car.Rank;
  row.Class = car.ClassName;
  row.ElapsedTime = car.ElapsedTime;
  row.TOD = car.ElapsedTime + LiveSession.StartTime;
  row.LapTime = car.LapTime;
  row.LapStatus = car.LapStatus;
  row.FastTime = car.FastTime;
  row.FastLap = car.FastLap;
  row.OverallRank = car.OverallRank;
  row.OverallBestTime = car.OverallBestTime;
  row.Status = car.Status;
  row.TrackStatus = LiveSession.TrackStatus;
  row.PitStops = car.PitStops;
  row.LastPitLap = car.LastPitLap;
  row.StartPosition = car.StartPosition;
  row.LapsLed = car.LapsLed;
  row.ClassRank = car.ClassRank;
  row.TimeBLeader = car.GapToLeaderTime;
  row.LapsBLeader = car.GapToLeaderLaps;
  row.TimeBPrec = car.GapToAheadTime;
  row.LapsBPrec = car.GapToAheadLaps;
  row.TrackTemp = LiveSession.TrackTemp;
  row.AmbTemp = LiveSession.AmbTemp;
  row.Humidity = LiveSession.Humidity;
  row.Pressure = LiveSession.Pressure;
  row.WindSpeed = LiveSession.WindSpeed;
  row.WindDirection = LiveSession.WindDirection;
}

// The lap's SessionLog row (car, lap n) and the car's Session row. A table
// error cancels the row and ends the laps object.
void WriteLapRows(const TCompetitorInfo& car, int32_t n) {
  DbTable* log = StoredTable(SessionLogTable);
  // Without a log table the function ends here, so the Session row is not written either.
  if (!log) return;
  // n must already have a record in LapTimes. ProcessLap grows the list to n + 1 before it calls
  // this function.
  const TLapTimes& lap = car.LapTimes[static_cast<size_t>(n)];
  // The leader laps come from the record at car.Laps, which need not be lap n. The pointer is null
  // when car.Laps is negative or has no record yet, and the two leader lap columns are then not
  // set.
  const TLapTimes* current =
      car.Laps >= 0 && static_cast<size_t>(car.Laps) < car.LapTimes.size() ? &car.LapTimes[size_t(car.Laps)] : nullptr;
  try {
    EditOrInsert(*log, "Number;Laps", {DbValue(car.Number), DbValue(n)});
    TSessionLogRow row;
    FillSharedColumns(row, car);
    row.Driver = lap.Driver;
    row.Laps = n;
    row.TimeStamp = lap.TimeStamp;
    row.GapOnTrack = car.GapOnTrack;
    row.PriorCar = car.PriorCar;
    if (current) {
      row.LeaderLap = current->LeaderLap;
      row.ClassLeaderLap = current->ClassLeaderLap;
    }
    SetColumns(*log, std::move(row));
    log->Post();
  } catch (...) {
    CancelQuietly(*log);
    // The rethrow leaves the Session row untouched and reaches GuardedMember through ProcessLaps,
    // so the remaining laps and cars of the message are not read.
    throw;
  }
  DbTable* session = StoredTable(SessionTable);
  if (!session) return;
  try {
    if (!session->Active()) session->Open();
    // The Session table is searched by car number alone and keeps one row per car, while the
    // SessionLog row above is keyed by number and lap.
    if (session->Locate("Number", {DbValue(car.Number)})) {
      const DbValue laps = session->Get("Laps");
      if (!laps.IsNull() && laps.AsInt64() >= n) return;  // a later lap is stored already
      session->Edit();
    } else {
      session->Insert();
    }
    TSessionRow row;
    FillSharedColumns(row, car);
    row.Laps = car.Laps;
    row.LeaderLap = LiveSession.LeaderLap - 1;
    row.TimeStamp = lap.TimeStamp;
    SetColumns(*session, std::move(row));
    session->Post();
  } catch (...) {
    CancelQuietly(*session);
    throw;
  }
}

// The standings-derived values of the car's lap in progress, filled once
// per lap record (while its LeaderLap is not yet set).
void FillCurrentLap(TCompetitorInfo& car) {
  const int32_t L = car.Laps;
  if (L < 0 || static_cast<size_t>(L) >= car.LapTimes.size()) return;
  TLapTimes& current = car.LapTimes[static_cast<size_t>(L)];
  // A value above 0 marks the record as filled, so later calls for the same lap keep the first
  // snapshot. While LiveSession.LeaderLap is 1 or less the stored value is not positive, and the
  // record is filled again on the next call.
  if (current.LeaderLap > 0) return;
  current.LeaderLap = LiveSession.LeaderLap - 1;
  current.GapToLeader = car.ClassGapToLeader;
  current.GapToAhead = car.ClassGapToAhead;
  current.GapOnTrack = car.GapOnTrack;
  current.TrackStatus = car.TrackStatus;
  // Fuel is a running total carried from the record before, so lap 0 has nothing to build on. With
  // 10.0 used so far, a track length of 4.0 and an economy of 2.0, the new total is 12.0. Status
  // "G" picks the green economy and any other status the yellow one.
  if (L > 0) {
    const double previous = car.LapTimes[static_cast<size_t>(L - 1)].FuelUsed;
    const double economy = current.TrackStatus == "G" ? car.FuelEconomyGreen : car.FuelEconomyYellow;
    // An economy not yet known adds nothing: the lap keeps the fuel of the
    // lap before it rather than dividing by zero.
    current.FuelUsed = economy > 0 ? previous + LiveSession.TrackLength / economy : previous;
  }
  current.MinimumGap = car.MinimumGap;
}

// A sector list of the lap: it must be an object.
template <typename Reader>
void SectorList(const TJsonObject& lap, const char* name, Reader read) {
  // A missing list is normal and does nothing. A list of another type throws out of ProcessLap and
  // ends the laps object, although the lap record and its rows have been written by then.
  const TJson* value = Member(lap, name);
  if (!value) return;
  if (!value->IsObject()) throw ESupplierConvertError(std::string(name) + " is not an object");
  read(value);
}

}  // namespace

void ProcessAnalysis(IAKSClient& Client, const TJsonObject& analysis) {
  // The lock is declared before the transaction, so it is destroyed after it: a rollback at the
  // end of the scope still runs under the lock.
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "Analysis";
  bool first = false;
  // An empty cache marks the first analysis message. The flag is kept in a local because the cache
  // is filled at once, while the work that depends on it has to wait until the members have been
  // read.
  if (aks.Caches.timingcache.empty()) {
    aks.Caches.timingcache = aks.Data;
    first = true;
  }
  // The pointer is empty when the consumer already has a transaction open. The commit at the end
  // is then skipped and left to the owner of that transaction.
  std::unique_ptr<DbTransaction> transaction = MessageTransaction();

  if (aks.Options.TimingStints) {
    if (const TJson* stints = Member(analysis, "stints"))
      GuardedMember(aks, "Error timing.analysis.stints message:", "stints", stints,
                    [&](const TJsonObject& object) { ProcessStints(Client, object); });
  }
  if (const TJson* laps = Member(analysis, "laps")) {
    GuardedMember(aks, "Error timing.analysis.laps message:", "laps", laps,
                  [&](const TJsonObject& object) { ProcessLaps(aks, object); });
    // These two calls run even when the laps reader failed, since GuardedMember swallows the
    // failure and the laps read before it remain in the model.
    UpdateClassRanks();
    Client.RaiseNewLap();
  }
  if (aks.Options.TimingPitInOut) {
    if (const TJson* pitIn = Member(analysis, "pitIn"))
      GuardedMember(aks, "Error timing.analysis.pitIn message:", "pitIn", pitIn,
                    [&](const TJsonObject& object) { ProcessPitIn(Client, object); });
    if (const TJson* pitOut = Member(analysis, "pitOut")) {
      // A pitOut that is no object gets a log text of its own, so its type is tested before
      // GuardedMember would report it as a reader error.
      if (pitOut->IsObject())
        GuardedMember(aks, "Error timing.analysis.pitOut message:", "pitOut", pitOut,
                      [&](const TJsonObject& object) { ProcessPitOut(Client, object); });
      else
        LogMember(aks, "Error timing.analysis.pitOut Not TJSONObject:", "pitOut", pitOut);
    }
  }
  // Both calculations come after the laps and pit members, so they work on the laps this first
  // message has just brought in.
  if (first) {
    UpdateLapsLed(false);
    ComputeFlagPeriods();
  }
  for (int32_t i = 0; i < analysis.MemberCount(); ++i) {
    const std::string& name = analysis.GetMemberName(i);
    // The four known names are skipped whether or not their option is on, so a member that is
    // switched off is not logged as unknown.
    if (name == "stints" || name == "laps" || name == "pitIn" || name == "pitOut") continue;
    LogMember(aks, "Unknown timing.analysis message:", name, analysis.GetMemberValue(i));
  }
  if (transaction) {
    try {
      transaction->Commit();
    } catch (const std::exception&) {
      // The scope rolls back what it could not commit; the model keeps the message.
    }
  }
}

void ProcessLaps(TAKSContext& aks, const TJsonObject& laps) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "laps";
  for (int32_t i = 0; i < laps.MemberCount(); ++i) {
    const TJsonObject* entry = AsObject(laps.GetMemberValue(i));
    // An entry that is no object, or has no participant or laps, is passed over without a log
    // line; the next car is still read.
    if (!entry) continue;
    const TJson* participant = Member(*entry, "participant");
    if (!participant) continue;
    const int32_t index = FindCompetitor(CarNumberText(participant), -1, true);
    if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) continue;
    // No car is added while its laps are read, so the reference stays valid.
    TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(index)];
    const TJson* list = Member(*entry, "laps");
    if (!list) continue;
    const TJsonObject* lapList = AsObject(list);
    if (!lapList) {
      aks.ShowCaption("ERROR: Parse Laps, JSONObject.MemberValue NOT JSONObject.");
      continue;
    }
    // The member names of the lap list are not used: the lap number comes from lapNum inside the
    // lap object. A lap of the wrong type is reported and the others are still read.
    for (int32_t k = 0; k < lapList->MemberCount(); ++k) {
      if (const TJsonObject* lap = AsObject(lapList->GetMemberValue(k)))
        ProcessLap(aks, car, *lap);
      else
        aks.ShowCaption("ERROR: Parse Laps, JSONObject.MemberValue.MemberValue NOT JSONObject.");
    }
    // This runs once per car after its whole lap list. A throw from ProcessLap skips it, along
    // with the cars that follow.
    SelectViewModel(car);
  }
}

void ProcessLap(TAKSContext& aks, TCompetitorInfo& car, const TJsonObject& lapObject) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "lap";
  const TJson* lapNum = Member(lapObject, "lapNum");
  if (!lapNum) return;
  int32_t n = -1;
  try {
    // A lap number that does not convert, or lies beyond the lap range, drops the lap before
    // anything in the model has changed.
    n = CheckedLap(TextInt32(lapNum));
  } catch (const ESupplierConvertError&) {
    return;
  }
  if (n < 0 || !rmon::RoomForLap(car, n)) return;
  // The lap number is the index, so lap 5 needs six records. Growing a list of three creates
  // records 3 to 5, with 3 and 4 left at their defaults. The reference is taken after the resize,
  // which may move the records.
  if (car.LapTimes.size() < static_cast<size_t>(n) + 1) car.LapTimes.resize(static_cast<size_t>(n) + 1);
  TLapTimes& lap = car.LapTimes[static_cast<size_t>(n)];
  lap.Lap = n;
  // The default is set on an empty status alone, so a lap sent again keeps the status it has.
  if (lap.LapStatus.empty()) lap.LapStatus = "T";

  // Not guarded: a position that does not convert ends the laps object.
  if (const TJson* position = Member(lapObject, "position")) lap.Rank = TextInt32(position);

  if (const TJson* driver = Member(lapObject, "driver")) {
    // A driver that does not convert leaves d at -1, for which DriverNameOf returns nothing, and
    // the lap keeps its driver. With two drivers in the entry, 2 gives the second driver's name
    // and 3 gives the text "3".
    int64_t d = -1;
    try {
      d = TextInt32(driver);
    } catch (const ESupplierConvertError&) {
    }
    if (std::optional<std::string> name = DriverNameOf(car, d)) lap.Driver = std::move(*name);
  }
  // The lap time is read before startTime because the end time of day and the elapsed time below
  // both add it. A time that does not convert leaves the stored one in place.
  if (const TJson* time = Member(lapObject, "time")) {
    try {
      lap.LapTime = TextInt32(time);
    } catch (const ESupplierConvertError&) {
    }
  }
  if (const TJson* startTime = Member(lapObject, "startTime")) {
    std::optional<int64_t> ms;
    try {
      ms = CheckedStamp(TextInt64(startTime));
    } catch (const ESupplierConvertError&) {
    }
    if (ms) {
      lap.TimeStamp = StampDateTime(*ms);
      // The session clock moves forward only, so an older lap in the message cannot set it back.
      if (lap.TimeStamp > LiveSession.CurrentDateTime) LiveSession.CurrentDateTime = lap.TimeStamp;
      // The time of day the lap ended; not wrapped again after the offset.
      lap.TOD = ((*ms + lap.LapTime) % kDayMs) + static_cast<int64_t>(LiveSession.UtcOffset) * 3600000;
    }
    if (LiveSession.StartDateTime > 0) lap.ElapsedTime = int64_t(SessionTimeOf(lap.TimeStamp)) + lap.LapTime;
  }
  if (const TJson* topSpeed = Member(lapObject, "topSpeed")) aks.WriteError("lap topSpeed found " + FieldText(topSpeed));

  // This fills the record at car.Laps, not necessarily lap n. It has to precede WriteLapRows,
  // which takes the leader laps from that record.
  FillCurrentLap(car);
  if (WriteToDatabase) WriteLapRows(car, n);

  TLapTimes& record = car.LapTimes[static_cast<size_t>(n)];
  SectorList(lapObject, "sections", [&](const TJson* v) { ProcessSections(aks, record, v); });
  SectorList(lapObject, "loopSectors", [&](const TJson* v) { ProcessLoopSectors(aks, record, v); });
  SectorList(lapObject, "sectors", [&](const TJson* v) { ProcessSectors(aks, record, v); });
}
