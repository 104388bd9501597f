// The "pitIn" and "pitOut" members of the supplier's analysis: the laps a
// car entered and left the pit lane on, the pit-section record of the stop
// and its entry in the car's pit stop list.
#include <algorithm>
#include <exception>

#include "common/Json.h"
#include "common/Numeric.h"
#include "feeds/supplier/AnalysisReaders.h"
#include "feeds/supplier/AnalysisSupport.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "model/Classes.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"

using namespace aks;

namespace {

// The car of one member of a pit list and its "pits" value, or nullptr when
// the member is passed over: no "participant", no usable number, no pit
// section on the track, no "pits".
struct TPitMember {
  TCompetitorInfo* car = nullptr;
  const TJson* pits = nullptr;
};

TPitMember PitMember(const TJson* value) {
  const TJsonObject* member = AsObject(value);
  if (!member) return {};
  const TJson* participant = Member(*member, "participant");
  if (!participant) return {};
  const int32_t index = FindCompetitor(CarNumberText(participant), -1, true);
  if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) return {};
  PitSectionIndex = FindSection(PitSectionName);
  if (PitSectionIndex < 0 || static_cast<size_t>(PitSectionIndex) >= TrackData.SectionList.size()) return {};
  const TJson* pits = Member(*member, "pits");
  if (!pits) return {};
  return {&LiveCompetitors[static_cast<size_t>(index)], pits};
}

// Lap record `lap` of the car, the list grown to hold it.
TLapTimes& PitLap(TCompetitorInfo& car, int32_t lap, int32_t listLap) {
  if (!rmon::RoomForLap(car, listLap)) throw ESupplierConvertError("no room for lap " + std::to_string(listLap));
  if (car.LapTimes.size() < static_cast<size_t>(listLap) + 1) car.LapTimes.resize(static_cast<size_t>(listLap) + 1);
  return car.LapTimes[static_cast<size_t>(lap)];
}

// The pit-section record of the lap, the section list grown to hold it.
TSectionTimes& PitSection(TLapTimes& lap) {
  const size_t need = static_cast<size_t>(PitSectionIndex) + 1;
  if (lap.Sections.size() < need) lap.Sections.resize(need);
  return lap.Sections[static_cast<size_t>(PitSectionIndex)];
}

// The car's stop whose pit-in is the section's, appended when it has none.
TSectionTimes& StopOf(TCompetitorInfo& car, const TSectionTimes& pit) {
  for (TSectionTimes& stop : car.PitStopList)
    if (stop.StartElapsed == pit.StartElapsed) return stop;
  car.PitStopList.emplace_back();
  return car.PitStopList.back();
}

// The driver a pit entry names: the entry's driver d (1-based), with its
// display name even when that is empty; other numbers leave the lap's.
void PitDriver(const TCompetitorInfo& car, const TJson* value, TLapTimes& lap) {
  const int32_t d = JsonInt32(value);
  if (d >= 1 && static_cast<size_t>(d) <= car.Drivers.size()) lap.Driver = car.Drivers[size_t(d - 1)].DisplayName;
}

void PitInEntry(TCompetitorInfo& car, const TJsonObject& entry) {
  const TJson* lapNumber = Member(entry, "lapNumber");
  const int32_t N = lapNumber ? RawLap(lapNumber) : car.Laps;
  if (N <= 0) return;
  if (N >= car.Laps) car.Status = "In Pit";
  TLapTimes& lap = PitLap(car, N, N);
  TSectionTimes& pit = PitSection(lap);
  lap.LapStatus = "P";
  if (const TJson* v = Member(entry, "dayTime")) {
    const TDateTime t = StampDateTime(JsonInt64(v));
    pit.LoopTime = t;
    if (LiveSession.StartDateTime > 0) pit.StartElapsed = SessionTimeOf(t);
  }
  if (const TJson* v = Member(entry, "driver")) PitDriver(car, v, lap);
  TSectionTimes& stop = StopOf(car, pit);
  stop.StartElapsed = pit.StartElapsed;
  stop.Lap = N;
}

void PitOutEntry(TAKSContext& aks, TCompetitorInfo& car, const TJsonObject& entry) {
  const TJson* lapNumber = Member(entry, "lapNumber");
  if (!lapNumber) return;
  const int32_t M = RawLap(lapNumber);
  if (M <= 0) return;
  if (M > car.LastPitLap) car.LastPitLap = M;
  if (M >= car.Laps) car.Status = "Active";
  PitLap(car, M - 1, M);
  TLapTimes& inLap = car.LapTimes[static_cast<size_t>(M - 1)];
  TSectionTimes& pit = PitSection(inLap);
  inLap.LapStatus = "P";
  if (const TJson* v = Member(entry, "dayTime")) {
    try {
      const TDateTime t = StampDateTime(JsonInt64(v));
      pit.LoopTime = t;
      if (LiveSession.StartDateTime > 0) pit.ElapsedTime = SessionTimeOf(t);
      pit.EndElapsed = pit.ElapsedTime;
    } catch (const ESupplierConvertError&) {
      aks.ShowCaption("LAP: " + std::to_string(M) + ", UTC Time: " + RawText(v));
    }
  }
  if (const TJson* v = Member(entry, "pitTime")) pit.SectionTime = JsonInt32(v);
  if (const TJson* v = Member(entry, "driver")) PitDriver(car, v, car.LapTimes[static_cast<size_t>(M)]);
  TSectionTimes& stop = StopOf(car, pit);
  stop.EndElapsed = pit.EndElapsed;
  stop.Lap = M;
  stop.SectionTime = pit.SectionTime;
  stop.ElapsedTime = pit.ElapsedTime;
  stop.TOD = pit.TOD;
  stop.LoopTime = pit.LoopTime;
  if (stop.StartElapsed == 0) stop.StartElapsed = ClampedDifference(stop.EndElapsed, stop.SectionTime);
}

}  // namespace

void ProcessPitIn(IAKSClient& Client, const TJsonObject& pitIn) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "pitin";
  Client.Stamps().timingPitInOutTimestamp = Client.NowStamp();
  for (int32_t i = 0; i < pitIn.MemberCount(); ++i) {
    const TPitMember member = PitMember(pitIn.GetMemberValue(i));
    if (!member.car) continue;
    // Not guarded: pits that are no object, or an entry value that does
    // not convert, end the list.
    const TJsonObject* pits = AsObject(member.pits);
    if (!pits) throw ESupplierConvertError("pits is not an object");
    for (int32_t k = 0; k < pits->MemberCount(); ++k)
      if (const TJsonObject* entry = AsObject(pits->GetMemberValue(k))) PitInEntry(*member.car, *entry);
  }
}

void ProcessPitOut(IAKSClient& Client, const TJsonObject& pitOut) {
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "pitOut";
  Client.Stamps().timingPitInOutTimestamp = Client.NowStamp();
  for (int32_t i = 0; i < pitOut.MemberCount(); ++i) {
    const TJson* value = pitOut.GetMemberValue(i);
    try {
      const TPitMember member = PitMember(value);
      if (!member.car) continue;
      const TJsonObject* pits = AsObject(member.pits);
      if (!pits) continue;
      for (int32_t k = 0; k < pits->MemberCount(); ++k)
        if (const TJsonObject* entry = AsObject(pits->GetMemberValue(k))) PitOutEntry(aks, *member.car, *entry);
    } catch (const ESupplierConvertError&) {
      throw;  // ends the list (logged by the analysis router)
    } catch (const std::exception&) {
      // A failure no check foresees: reported once per text, and the next
      // member is read.
      aks.ShowNotice("Should not get here: " + JsonText(value));
    }
  }
}
