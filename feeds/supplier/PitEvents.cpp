// The live pit entries and exits of the timing channel: the car's pit
// state, the pit lap's record, the pit section's time and the crossing of
// the pit line.
#include <algorithm>
#include <cmath>
#include <optional>

#include "common/Json.h"
#include "common/Numeric.h"
#include "feeds/supplier/AKSDispatch.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

// Milliseconds from a reference date-time to t; 0 while the reference is not
// known (a reference of 0 would give the whole date as a time).
int32_t MsSince(TDateTime t, TDateTime reference) {
  if (!(reference > 0)) return 0;
  const double ms = std::round((t - reference) * 86400000.0);
  return static_cast<int32_t>(std::clamp(ms, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

struct TPitStart {
  const TJsonObject* event = nullptr;
  TCompetitorInfo* car = nullptr;
};

// The common start: the channel, the car (added when unknown) and the pit
// section; nullptr car when nothing more is to be done.
TPitStart StartPitEvent(IAKSClient& Client, const TJson* value, const char* channel) {
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = channel;
  Client.Stamps().timingPitInOutTimestamp = Client.NowStamp();
  TPitStart start;
  start.event = AsObject(value);
  if (!start.event) return start;
  const TJson* participant = Member(*start.event, "participant");
  if (!participant) return start;
  const int32_t index = FindCompetitor(CarNumberText(participant), -1, true);
  if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) return start;
  PitSectionIndex = FindSection(PitSectionName);
  if (PitSectionIndex < 0) return start;
  start.car = &LiveCompetitors[static_cast<size_t>(index)];
  return start;
}

TLapTimes& PitLap(TCompetitorInfo& car, int32_t n) {
  if (!rmon::RoomForLap(car, n)) throw ESupplierConvertError("no room for lap " + std::to_string(n));
  if (car.LapTimes.size() <= static_cast<size_t>(n)) car.LapTimes.resize(static_cast<size_t>(n) + 1);
  TLapTimes& lap = car.LapTimes[static_cast<size_t>(n)];
  if (lap.Sections.size() <= static_cast<size_t>(PitSectionIndex))
    lap.Sections.resize(static_cast<size_t>(PitSectionIndex) + 1);
  lap.LapStatus = "P";
  return lap;
}

void DriverOfLap(const TCompetitorInfo& car, TLapTimes& lap, const TJsonObject& event) {
  if (const TJson* v = Member(event, "driver")) {
    const int32_t d = TextInt32(v);
    if (d >= 1 && static_cast<size_t>(d) <= car.Drivers.size())
      lap.Driver = car.Drivers[static_cast<size_t>(d - 1)].DisplayName;
  }
}

// The crossing of a pit line: the car's line state, the gap behind the
// line's last car, the log row and the line's list, then the section time.
// The car's last event time stays (the next fl or loop event moves it).
void CrossPitLine(TAKSContext& aks, TCompetitorInfo& car, TDateTime t, int32_t i, const std::string& L) {
  const int64_t todMs = TodMs(t);
  const int32_t E = MsSince(t, LiveSession.StartDateTime);
  car.Live.LastTimeLine = i;
  car.Live.LastTrackLineIndex = i;
  car.Live.LastLineTime = static_cast<double>(todMs) / 1000.0;
  car.Live.LastLineElapsed = E;
  car.LastLineTime = E;
  car.TimeToLine = MsSince(t, car.CurrentLapStartTime);
  car.Live.LastLineName = L;
  if (LiveSession.StartDateTime > 0)
    LiveSession.ElapsedSeconds = std::max(LiveSession.ElapsedSeconds, (t - LiveSession.StartDateTime) * 86400.0);
  const bool valid = i >= 0 && static_cast<size_t>(i) < TrackData.TimeLines.size();
  std::string prior;
  if (valid) {
    TTimeLine& line = TrackData.TimeLines[static_cast<size_t>(i)];
    prior = line.LastCar;
    car.GapOnTrack = GapOnTrackMs(todMs, line.LastCrossingTOD);
    if (car.MinimumGap == 0 || (car.GapOnTrack > 0 && car.GapOnTrack < car.MinimumGap)) car.MinimumGap = car.GapOnTrack;
    car.PriorCar = prior;
    car.Live.Distance = line.LapDistance;
    car.Live.EstimatedDistance = line.LapDistance;
    car.Live.EstimateTime = Now();
    line.LastCar = car.Number;
    line.LastCrossingTOD = todMs;
    if (LiveSession.StartDateTime > 0) line.LastCrossingElapsed = E;
    line.NewCrossing = true;
  }
  if (WriteToDatabase && LineCrossingLogTable) {
    DbTable& table = *LineCrossingLogTable;
    try {
      WriteCrossingLogRow(car, L, E, todMs, "P", prior, t, car.TimeToLine);
    } catch (...) {
      // a pit line's row that cannot be written is dropped
      try {
        table.Cancel();
      } catch (...) {
      }
    }
  }
  (void)aks;
  TCrossingInfo crossing;
  if (valid) {
    crossing.Car = car.Number;
    crossing.ElapsedTime = E;
    crossing.TOD = todMs;
    crossing.TrackStatus = LiveSession.TrackStatus;
    crossing.CrossingStatus = "P";
    crossing.Lap = car.CurrentLap;
    crossing.PriorCar = prior;
    crossing.GapOnTrack = car.GapOnTrack;
    crossing.TimeLine = L;
    crossing.CrossingDateTime = t;
    if (CrossingsByLine.size() < TrackData.TimeLines.size()) CrossingsByLine.resize(TrackData.TimeLines.size());
    TLineCrossings& entry = CrossingsByLine[static_cast<size_t>(i)];
    if (entry.LastElapsed < E) {
      entry.LastElapsed = E;
      entry.LastCar = car.Number;
      entry.TimeLine = L;
    }
    auto& list = entry.Crossings;
    size_t at = list.size();
    while (at > 0 && list[at - 1].ElapsedTime > crossing.ElapsedTime) --at;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), crossing);
  }
  ProcessSectionTime(car, crossing);
  UpdateTrackPosition(car);
}

// The car's pit stop list gets the stop's exit: the entry the pit entry on
// lap n - 1 made (the first whose elapsed time is that lap's pit record's),
// else a new one, takes the pit record R of lap n.
void RepairPitStopEntry(TCompetitorInfo& car, int32_t n, const TSectionTimes& R) {
  const TCompetitorInfo& reader = car;  // reading lap n - 1 makes no block
  const TSectionTimes* entry = nullptr;
  if (n >= 1 && static_cast<size_t>(n - 1) < reader.LapTimes.size()) {
    const TLapTimes& before = reader.LapTimes[static_cast<size_t>(n - 1)];
    if (static_cast<size_t>(PitSectionIndex) < before.Sections.size()) entry = &before.Sections[PitSectionIndex];
  }
  TSectionTimes* target = nullptr;
  if (entry) {
    for (TSectionTimes& s : car.PitStopList)
      if (s.ElapsedTime == entry->ElapsedTime) {
        target = &s;
        break;
      }
  }
  if (!target) target = &car.PitStopList.emplace_back();
  target->EndElapsed = R.EndElapsed;
  target->SectionTime = R.SectionTime;
  target->ElapsedTime = R.ElapsedTime;
  target->TOD = R.TOD;
  target->LoopTime = R.LoopTime;
  target->Lap = n;
  if (target->StartElapsed == 0) target->StartElapsed = ClampedDifference(target->EndElapsed, target->SectionTime);
}

}  // namespace

void ProcessLivePitIn(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TPitStart start = StartPitEvent(Client, value, "livePitIn");
  if (!start.car) return;
  TCompetitorInfo& car = *start.car;
  const TJsonObject& event = *start.event;
  int32_t n = car.CurrentLap > car.Laps ? car.CurrentLap : car.Laps + 1;
  if (const TJson* v = Member(event, "lapNumber")) n = LapNumber(v);
  if (n <= 0) return;
  if (n >= car.Laps) car.Status = "In Pit";
  TLapTimes& lap = PitLap(car, n);
  std::optional<TDateTime> t;
  if (const TJson* v = Member(event, "dayTime")) t = SupplierDateTime(v);
  DriverOfLap(car, lap, event);
  if (t) CrossPitLine(Client.Context(), car, *t, PitInLineIndex, PitInLine);
}

void ProcessLivePitOut(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TPitStart start = StartPitEvent(Client, value, "livePitOut");
  if (!start.car) return;
  TCompetitorInfo& car = *start.car;
  const TJsonObject& event = *start.event;
  int32_t n = car.Laps;
  if (const TJson* v = Member(event, "lapNumber")) n = LapNumber(v);
  if (n <= 0) return;
  if (car.LastPitLap < n) car.LastPitLap = n;
  if (n >= car.Laps) car.Status = "Active";
  TLapTimes& lap = PitLap(car, n);
  TSectionTimes& pit = lap.Sections[static_cast<size_t>(PitSectionIndex)];
  std::optional<TDateTime> t;
  if (const TJson* v = Member(event, "dayTime")) {
    t = SupplierDateTime(v);
    pit.LoopTime = *t;
    pit.ElapsedTime = MsSince(*t, LiveSession.StartDateTime);
    pit.EndElapsed = pit.ElapsedTime;
    if (LiveSession.StartDateTime > 0)
      LiveSession.ElapsedSeconds = std::max(LiveSession.ElapsedSeconds, (*t - LiveSession.StartDateTime) * 86400.0);
  }
  if (const TJson* v = Member(event, "pitTime")) pit.SectionTime = TextInt32(v);
  DriverOfLap(car, lap, event);
  RepairPitStopEntry(car, n, pit);
  if (t) CrossPitLine(Client.Context(), car, *t, PitOutLineIndex, PitOutLine);
}
