// The live events of the timing channel: finish-line, loop and top-speed
// events, the live pit entries and exits, and the crossing update they
// share.
#include <algorithm>
#include <cmath>
#include <exception>

#include "common/DateTime.h"
#include "common/Json.h"
#include "common/TimeText.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/supplier/AKSDispatch.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/LiveEventSupport.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LineRanking.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/ViewModel.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

using namespace aks;

namespace {

// One day in milliseconds. GapOnTrackMs adds it for a crossing after midnight and takes half of it
// as the limit between a new day and a merely late event.
constexpr int64_t kEventDayMs = 86400000;

std::string EventIndented(const TJson* value) { return value ? value->ToString(true, false, 2) : "null"; }

// A member with no reader is written to the parsed log rather than raised as an error, so the rest
// of the event is still read.
void UnknownMember(TAKSContext& aks, const std::string& name, const TJson* value) {
  aks.WriteParsed("Unknown timing.liveEvents message:" + name + " - " + EventIndented(value));
}

// Session time (ms) of a local date-time, 0 while the start is not known.
int64_t SessionMs(TDateTime t) {
  const TDateTime start = LiveSession.StartDateTime;
  if (!(start > 0)) return 0;
  return static_cast<int64_t>(std::llround((t - start) * 86400000.0));
}

// The maximum keeps the session clock from running backwards when an event arrives late. With no
// start known there is nothing to measure from, so the clock stays as it is.
void AdvanceElapsedSeconds(TDateTime t) {
  const TDateTime start = LiveSession.StartDateTime;
  if (start > 0) LiveSession.ElapsedSeconds = std::max(LiveSession.ElapsedSeconds, (t - start) * 86400.0);
}

// The session time as a 32-bit field value.
int32_t ClampEvent32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Records are indexed by lap number, so lap 12 needs a list of 13. The room check comes before the
// resize, so a refused lap leaves the list as it was. The lap must not be negative, and the
// reference lasts only until the list is resized again.
TLapTimes& LapRecord(TCompetitorInfo& car, int32_t lap) {
  if (!rmon::RoomForLap(car, lap)) throw ESupplierConvertError("no room for lap " + std::to_string(lap));
  if (car.LapTimes.size() <= static_cast<size_t>(lap)) car.LapTimes.resize(static_cast<size_t>(lap) + 1);
  return car.LapTimes[static_cast<size_t>(lap)];
}

// Takes the completed laps of the car's class leader. Both the class index and the leader index
// are checked, as either may point at nothing; then the session leader's lap less one stands in.
void ClassLeaderLapInto(const TCompetitorInfo& car, TLapTimes& lap) {
  const int32_t cls = car.ClassIndex;
  if (cls >= 0 && static_cast<size_t>(cls) < ClassLeaders.size()) {
    const int32_t leader = ClassLeaders[static_cast<size_t>(cls)].LeaderIndex;
    if (leader >= 0 && static_cast<size_t>(leader) < LiveCompetitors.size()) {
      lap.ClassLeaderLap = LiveCompetitors[static_cast<size_t>(leader)].Laps;
      return;
    }
  }
  lap.ClassLeaderLap = LiveSession.LeaderLap - 1;
}

// Strips blanks only. FinishLine joins first and last name with a blank, so a missing first name
// gives " Smith", which becomes "Smith", and two missing names give an empty text.
std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Inserts the crossing after every crossing of the line whose elapsed time
// is not greater: a backward scan, since crossings come almost in order.
void InsertCrossing(std::vector<TCrossingInfo>& list, TCrossingInfo&& x) {
  // With elapsed times 100, 200, 200, a new 150 goes to index 1, while a new 200 goes to the end,
  // so equal times keep their order of arrival.
  size_t at = list.size();
  while (at > 0 && list[at - 1].ElapsedTime > x.ElapsedTime) --at;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(x));
}

// Copies the elapsed time, gap and lap from the car, so the car's line state and CrossLine's gap
// must be set before this is called.
TCrossingInfo LineListEntry(const TCompetitorInfo& car, const std::string& line, const std::string& status,
                            const std::string& prior, TDateTime t, int64_t todMs) {
  TCrossingInfo x;
  x.Car = car.Number;
  x.ElapsedTime = car.Live.LastLineElapsed;
  x.TOD = todMs;
  x.TrackStatus = LiveSession.TrackStatus;
  x.CrossingStatus = status;
  x.Lap = car.CurrentLap;
  x.PriorCar = prior;
  x.GapOnTrack = car.GapOnTrack;
  x.TimeLine = line;
  x.CrossingDateTime = t;
  return x;
}

// The index must be a valid one of TrackData.TimeLines, since the list is grown to that size and
// then indexed unchecked. A late crossing is still inserted in its place, but it does not replace
// the line's last car.
void RecordInLine(int32_t i, TCrossingInfo&& x) {
  if (CrossingsByLine.size() < TrackData.TimeLines.size()) CrossingsByLine.resize(TrackData.TimeLines.size());
  TLineCrossings& entry = CrossingsByLine[static_cast<size_t>(i)];
  if (entry.LastElapsed < x.ElapsedTime) {
    entry.LastElapsed = x.ElapsedTime;
    entry.LastCar = x.Car;
    entry.TimeLine = x.TimeLine;
  }
  // The move comes last because the lines above still read the entry's fields.
  InsertCrossing(entry.Crossings, std::move(x));
}

// The line steps of a crossing: the gap to the line's last car, the car's
// distance and the line's last crossing. Returns the prior car.
std::string CrossLine(TCompetitorInfo& car, int32_t i, int64_t todMs, TDateTime t) {
  TTimeLine& line = TrackData.TimeLines[static_cast<size_t>(i)];
  // The prior car and the gap are taken before LastCar and LastCrossingTOD are overwritten below;
  // in the other order the car would be measured against itself.
  const std::string prior = line.LastCar;
  car.GapOnTrack = GapOnTrackMs(todMs, line.LastCrossingTOD);
  // A minimum of 0 means none yet. Gaps of 2500, 1800 and 0 in turn give minimums of 2500, 1800
  // and 1800, because a gap of 0 does not count as closer.
  if (car.MinimumGap == 0 || (car.GapOnTrack > 0 && car.GapOnTrack < car.MinimumGap)) car.MinimumGap = car.GapOnTrack;
  car.PriorCar = prior;
  car.Live.Distance = line.LapDistance;
  car.Live.EstimatedDistance = line.LapDistance;
  car.Live.EstimateTime = Now();
  line.LastCar = car.Number;
  line.LastCrossingTOD = todMs;
  // Without a known start SessionMs gives 0, which would overwrite the line's last elapsed time.
  if (LiveSession.StartDateTime > 0) line.LastCrossingElapsed = ClampEvent32(SessionMs(t));
  line.NewCrossing = true;
  return prior;
}

// Cancelling can fail as well; the error is swallowed so that the crossing's remaining steps still
// run.
void CancelRow() {
  try {
    if (LineCrossingLogTable) LineCrossingLogTable->Cancel();
  } catch (...) {
  }
}

// The line index and name come from the car's stored state, not from the event. ApplyLineCrossing
// therefore logs after setting them, and for an old event the text shows the last accepted
// crossing beside the event's own time.
std::string LoopLogTail(int32_t k, const TCompetitorInfo& car, TDateTime shown, int32_t accum, TDateTime t) {
  return " Loop:" + std::to_string(k) + " (" + std::to_string(car.Live.LastTimeLine) + " - " + car.Live.LastLineName +
         " @ " + FormatDateTime("h:mm:ss.zzz", shown) + ") accumTime:" + FormatSeconds(accum / 1000.0, false, 3, '.') +
         " @ " + FormatDateTime("hh:mm:ss.zzz", t);
}

// The "participant" member as a car: found, or added when unknown.
TCompetitorInfo* EventCar(const TJsonObject& event) {
  const TJson* v = Member(event, "participant");
  if (!v) return nullptr;
  const std::string number = CarNumberText(v);
  const int32_t index = FindCompetitor(number, -1, true);
  // The index is checked before the address is taken, as the search may give no car. Callers must
  // handle nullptr, which also stands for an event without a participant.
  if (index < 0 || static_cast<size_t>(index) >= LiveCompetitors.size()) return nullptr;
  return &LiveCompetitors[static_cast<size_t>(index)];
}

TDateTime EventTime(const TJson* v) { return SupplierDateTime(v); }

// Updates the car and session from the event first, then fills the lap's record, logs unknown
// members, and last passes the crossing to ApplyLineCrossing. Members are fetched by name, so
// their order in the feed does not matter here.
void FinishLine(IAKSClient& Client, const TJsonObject& event) {
  TAKSContext& aks = Client.Context();
  TCompetitorInfo* car = EventCar(event);
  TDateTime t = 0;
  int32_t lapNumber = 0;
  if (car) {
    if (const TJson* v = Member(event, "lapNumber")) {
      lapNumber = LapNumber(v);
      car->Laps = lapNumber;
      // The event ends a lap: with lapNumber 12 the car has 12 laps and is now on lap 13.
      car->CurrentLap = lapNumber + 1;
    }
    // Set only when this event brought a readable elapsed time. Otherwise the car still holds an
    // older one, and pairing that with the new dayTime would give a false start.
    bool haveElapsed = false;
    if (const TJson* v = Member(event, "elapsedTime")) {
      try {
        car->ElapsedTime = TextInt64(v);
        haveElapsed = true;
      } catch (const ESupplierConvertError&) {
        // a value that is no number is ignored
      }
    }
    if (const TJson* v = Member(event, "lapTime")) car->LapTime = TextInt64(v);
    if (const TJson* v = Member(event, "dayTime")) {
      t = EventTime(v);
      car->CurrentLapStartTime = t;
      car->TOD = TodMs(t);
      if (haveElapsed) {
        // The start is the crossing time less the elapsed time, as a fraction of a day: 14:30:00
        // with 1,800,000 ms elapsed gives 14:00:00.
        const TDateTime start = t - static_cast<double>(car->ElapsedTime) / 86400000.0;
        LiveSession.StartDateTime = start;
        // Clamped before the cast, because converting a double outside the integer's range is
        // undefined.
        LiveSession.StartDate = static_cast<int32_t>(std::clamp(std::floor(start), -2.0e9, 2.0e9));
        LiveSession.StartTime = static_cast<int32_t>(TodMs(start));
      }
      // Must follow the new StartDateTime, from which the elapsed seconds are measured.
      AdvanceElapsedSeconds(t);
    }
    if (const TJson* v = Member(event, "driver")) {
      const int32_t n = TextInt32(v);
      // The live driver is an index into Drivers (-1: none).
      if (n >= 1 && static_cast<size_t>(n) <= car->Drivers.size()) {
        // The feed counts drivers from 1, so driver 2 is index 1. A number outside the list sets
        // -1 and leaves the names as they were.
        car->LiveDriverID = n - 1;
        car->FirstName = car->Drivers[static_cast<size_t>(n - 1)].FirstName;
        car->LastName = car->Drivers[static_cast<size_t>(n - 1)].LastName;
      } else {
        car->LiveDriverID = -1;
      }
    }
    TLapTimes& lap = LapRecord(*car, std::max(car->Laps, 0));
    car->LapStatus = car->Status == "In Pit" ? "P" : "T";
    ClassLeaderLapInto(*car, lap);
    lap.LeaderLap = LiveSession.LeaderLap - 1;
    lap.Lap = car->Laps;
    lap.ElapsedTime = car->ElapsedTime;
    lap.LapTime = static_cast<int32_t>(std::clamp<int64_t>(car->LapTime, INT32_MIN, INT32_MAX));
    lap.TOD = car->TOD;
    lap.Driver = Trimmed(car->FirstName + " " + car->LastName);
    lap.TimeStamp = car->CurrentLapStartTime;
    car->TrackStatus = LiveSession.TrackStatus;
    lap.TrackStatus = car->TrackStatus;
    SelectViewModel(*car);
  }
  for (int32_t m = 0; m < event.MemberCount(); ++m) {
    const std::string& name = event.GetMemberName(m);
    if (name == "participant" || name == "lapNumber" || name == "elapsedTime" || name == "lapTime" ||
        name == "dayTime" || name == "driver" || name == "lapTimeValid")
      continue;
    UnknownMember(aks, name, event.GetMemberValue(m));
  }
  // A repeated or older dayTime has updated the lap record above but is not applied again as a
  // crossing. Without a dayTime, t stays 0 and no crossing is made either.
  if (!car || !(t > car->Live.LastCrossingDateTime)) return;
  TAKSCrossing x;
  x.t = t;
  x.i = TrackData.ControlLineIndex;
  x.L = TrackData.ControlLine;
  x.E = ClampEvent32(car->ElapsedTime);
  x.S = car->LapStatus;
  x.W = 0;
  x.OrderLine = x.i;
  ApplyLineCrossing(Client, *car, x);
  // The class leader's lap is read again after the crossing has updated the ranking. The record is
  // looked up afresh with a bounds check, as lapNumber is 0 when the event had none.
  if (lapNumber > 0 && static_cast<size_t>(lapNumber) < car->LapTimes.size())
    ClassLeaderLapInto(*car, car->LapTimes[static_cast<size_t>(lapNumber)]);
}

// Members are read in feed order and only collected; the crossing is decided after the loop, when
// the car, time and line are all in.
void LoopEvent(IAKSClient& Client, const TJsonObject& event) {
  TAKSContext& aks = Client.Context();
  TDateTime t = 0;
  TCompetitorInfo* car = nullptr;
  int32_t loop = 0;
  int32_t accum = 0;
  const TJson* loopName = nullptr;
  std::string name;
  for (int32_t m = 0; m < event.MemberCount(); ++m) {
    const std::string& member = event.GetMemberName(m);
    const TJson* v = event.GetMemberValue(m);
    if (member == "dayTime") {
      t = EventTime(v);
      AdvanceElapsedSeconds(t);
    } else if (member == "participant") {
      car = EventCar(event);
    } else if (member == "loop") {
      loop = TextInt32(v);
    } else if (member == "loopName") {
      loopName = v;
      name = TextOf(v);
    } else if (member == "accumTime") {
      try {
        accum = TextInt32(v);
      } catch (const ESupplierConvertError&) {
        accum = 0;
      }
    } else if (member == "driver") {
      (void)TextInt32(v);
    } else {
      UnknownMember(aks, member, v);
    }
  }
  if (!car) return;
  // A loop name takes precedence over the loop number. With loop 4 and no name, i is -1 and k is
  // 4: the car's state records 4, but the steps for a timing line are skipped.
  const int32_t i = loopName ? FindTimeLine(name, false) : -1;
  const int32_t k = loopName ? i : loop;
  if (t > car->Live.LastCrossingDateTime) {
    TAKSCrossing x;
    x.t = t;
    x.i = i;
    x.L = name;
    // Session time is preferred for the elapsed value; the accumulated time stands in while the
    // start is unknown.
    x.E = LiveSession.StartDateTime > 0 ? ClampEvent32(SessionMs(t)) : accum;
    x.S = "T";
    x.W = accum;
    x.OrderLine = k;
    x.Loop = true;
    x.LoopNumber = k;
    ApplyLineCrossing(Client, *car, x);
  } else {
    aks.WriteParsed("liveEvent (old) - Car# " + car->Number +
                    LoopLogTail(k, *car, car->Live.LastCrossingDateTime, accum, t));
  }
}

// Changes no speed in the model, it only logs. Still, EventCar can add an unknown car, and a
// missing speed is shown as 0.
void TopSpeed(TAKSContext& aks, const TJsonObject& event) {
  TCompetitorInfo* car = EventCar(event);
  std::optional<double> speed;
  if (const TJson* v = Member(event, "speed")) speed = ToDecimal(TextOf(v));
  for (int32_t m = 0; m < event.MemberCount(); ++m) {
    const std::string& name = event.GetMemberName(m);
    if (name == "participant" || name == "speed" || name == "dayTime" || name == "driver") continue;
    UnknownMember(aks, name, event.GetMemberValue(m));
  }
  if (car) aks.WriteParsed("liveEvent - Car# " + car->Number + " Top Speed:" + ShortestDecimal(speed.value_or(0)));
}

// Runs one handler and turns any standard exception into two error lines, the given text and the
// event's JSON, so the members after it are still read. A value that is no object is reported the
// same way.
template <typename Handler>
void GuardedEvent(TAKSContext& aks, const char* text, const TJson* value, Handler handle) {
  try {
    if (!value || !value->IsObject()) throw ESupplierConvertError("no object");
    handle();
  } catch (const std::exception&) {
    aks.WriteError(text);
    aks.WriteError(EventIndented(value));
  }
}

}  // namespace

int32_t GapOnTrackMs(int64_t todMs, int64_t lastTodMs) {
  if (lastTodMs < 1) return 0;
  // After midnight: 1,500 less 86,399,000 is -86,397,500, below minus half a day, so a day is
  // added and the gap is 2,500. A late event at 50,000 after 50,200 gives -200 and so 0.
  int64_t gap = todMs - lastTodMs;
  // Only a crossing far below the line's last is one after midnight; an
  // equal or slightly late time of day is no gap.
  if (gap < -kEventDayMs / 2) gap += kEventDayMs;
  if (gap <= 0) return 0;
  return ClampEvent32(gap);
}

// The order matters: the car's line state comes first, then the line's gap and prior car, which
// the log row and the line list read, then section time, position, order and ranking.
void ApplyLineCrossing(IAKSClient& Client, TCompetitorInfo& car, const TAKSCrossing& x) {
  // ProcessLiveEvents already holds this lock when it reaches here through FinishLine or
  // LoopEvent, so the lock must allow the same thread to take it again.
  TModelLock lock(FeedBufferLock);
  TAKSContext& aks = Client.Context();
  const int64_t todMs = TodMs(x.t);
  // Moves the mark that FinishLine and LoopEvent compare with, so the same event sent again counts
  // as old.
  car.Live.LastCrossingDateTime = x.t;
  car.Live.LastLineTime = static_cast<double>(todMs) / 1000.0;
  if (x.t > LiveSession.CurrentDateTime) {
    LiveSession.CurrentDateTime = x.t;
    LiveSession.TimeOfDay = FormatDateTime("h:nn:ss", x.t);
  }
  car.Live.LastTimeLine = x.OrderLine;
  car.Live.LastTrackLineIndex = x.OrderLine;
  car.Live.LastLineElapsed = x.E;
  car.LastLineTime = x.E;
  car.TimeToLine = x.W;
  car.Live.LastLineName = x.L;
  // An index of -1 or past the list means an unknown line. The car's state and log row are still
  // written, but the line's own state and its crossing list are left alone.
  const bool valid = x.i >= 0 && static_cast<size_t>(x.i) < TrackData.TimeLines.size();
  std::string prior;
  if (valid) prior = CrossLine(car, x.i, todMs, x.t);
  if (x.Loop) aks.WriteParsed("liveEvent - Car# " + car.Number + LoopLogTail(x.LoopNumber, car, x.t, x.W, x.t));
  try {
    WriteCrossingLogRow(car, x.L, car.Live.LastLineElapsed, todMs, x.S, prior, x.t,
                x.Loop ? std::optional<int32_t>(car.TimeToLine > INT32_MAX ? INT32_MAX : int32_t(car.TimeToLine))
                       : std::nullopt);
  } catch (const std::exception&) {
    // Drops the half-made row, then carries on: a failed log write does not stop the model's
    // update.
    CancelRow();
    DebugLog("Error in LineCrossingLog: " + aks.Data);
  }
  // Stays empty when the line is unknown or the track is unflagged; ProcessSectionTime is called
  // with it all the same.
  TCrossingInfo crossing;
  const bool flagged = LiveSession.TrackStatus != "U" && LiveSession.TrackStatus != "UNFLAGGED";
  if (valid && flagged) {
    crossing = LineListEntry(car, x.L, x.S, prior, x.t, todMs);
    // Hands over a copy, since the crossing is still needed for the section time below.
    RecordInLine(x.i, TCrossingInfo(crossing));
  }
  ProcessSectionTime(car, crossing);
  UpdateTrackPosition(car);
  int32_t section = -1;
  for (size_t s = 0; s < TrackData.SectionList.size(); ++s)
    if (TrackData.SectionList[s].StartLine == x.L && TrackData.SectionList[s].SectionType == "S") {
      section = static_cast<int32_t>(s);
      break;
    }
  if (section >= 0) {
    car.Live.CurrentSection = section;
  } else {
    // No section of type "S" starts at this line, so the car is taken to enter the next one,
    // wrapping at the end: with five sections, 4 becomes 5 and then 0.
    ++car.Live.CurrentSection;
    if (car.Live.CurrentSection >= static_cast<int32_t>(TrackData.SectionList.size())) car.Live.CurrentSection = 0;
  }
  UpdateTrackOrder(true);
  RecalcAllSectionBests();
  try {
    LineCrossingRanking(car);
  } catch (...) {
  }
  // Starts the minimum gap afresh for the next lap, 0 meaning none yet to CrossLine. It comes
  // last, after this crossing's own gap has been used.
  if (x.L == TrackData.ControlLine || x.L == TrackData.PitControlLine) car.MinimumGap = 0;
}

// Passes each member to its handler in feed order, which counts: a start time set by an fl event
// is used by a loop event after it. A value that is no object changes neither the channel nor the
// time stamp.
void ProcessLiveEvents(IAKSClient& Client, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* events = AsObject(value);
  if (!events) return;
  TAKSContext& aks = Client.Context();
  aks.AKSProcessingChannel = "liveEvents";
  Client.Stamps().liveEventsTimestamp = Client.NowStamp();
  for (int32_t m = 0; m < events->MemberCount(); ++m) {
    const std::string& name = events->GetMemberName(m);
    const TJson* v = events->GetMemberValue(m);
    if (name == "sector") {
      GuardedEvent(aks, "ERROR processing timing.liveEvents.sector:", v, [&] { ProcessLiveSector(aks, v); });
    } else if (name == "section") {
      GuardedEvent(aks, "ERROR processing timing.liveEvents.section:", v, [&] { ProcessLiveSection(aks, v); });
    } else if (name == "pitIn") {
      GuardedEvent(aks, "ERROR processing timing.liveEvents.pitIn:", v, [&] { ProcessLivePitIn(Client, v); });
    } else if (name == "pitOut") {
      GuardedEvent(aks, "ERROR processing timing.liveEvents.pitOut:", v, [&] { ProcessLivePitOut(Client, v); });
    } else if (name == "fl") {
      if (const TJsonObject* e = AsObject(v)) FinishLine(Client, *e);
    } else if (name == "safetyCar") {
    } else if (name == "loop") {
      if (const TJsonObject* e = AsObject(v)) LoopEvent(Client, *e);
    } else if (name == "topSpeed") {
      if (const TJsonObject* e = AsObject(v)) TopSpeed(aks, *e);
    } else if (name == "flag") {
      ProcessFlag(aks, v, true);
    } else {
      UnknownMember(aks, name, v);
    }
  }
}

void aks::WriteCrossingLogRow(const TCompetitorInfo& car, const std::string& line, int32_t elapsed, int64_t todMs,
                 const std::string& status, const std::string& prior, TDateTime t, std::optional<int32_t> timeToLine) {
  DbTable* table = LineCrossingLogTable;
  if (!WriteToDatabase || !table) return;
  // The table is opened at the first crossing that needs it.
  if (!table->Active()) table->Open();
  table->Insert();
  TLineCrossingRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = car.Number;
  row.TransponderID = car.TransponderID;
  row.Driver = car.DriverName;
  row.TimeLine = line;
  row.Source = std::string("AKS");
  row.ElapsedTime = elapsed;
  row.TOD = todMs;
  row.TrackStatus = LiveSession.TrackStatus;
  row.CrossingStatus = status;
  // This is the lap the car is now on: a finish-line crossing that completes lap 12 is logged with
  // 13, because FinishLine has already moved CurrentLap.
  row.Lap = car.CurrentLap;
  row.LeaderLap = LiveSession.LeaderLap;
  row.GapOnTrack = car.GapOnTrack;
  row.PriorCar = prior;
  row.TimeStamp = t;
  // Left unset for a finish-line crossing, which passes no time to line.
  if (timeToLine) row.TimeToLine = *timeToLine;
  SetColumns(*table, std::move(row));
  // The row is stored only here; an error after Insert leaves it pending, which is why callers
  // cancel it.
  table->Post();
}
