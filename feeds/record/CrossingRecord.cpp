// Line crossing record "$L": one car crossing one named timing line, with the
// date and time of day of the crossing. Counts the laps in progress, keeps
// the track's special lines from the feed, fixes the session start time,
// records the crossing (lap, per-line list, LineCrossingLog table), hands it
// to the section times and moves the car in the orders. The pit-lane rules
// (status, stints, pit stops, fuel at pit lines) run in the middle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <exception>

#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "feeds/record/TimingHelpers.h"
#include "common/Tokens.h"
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
#include "model/RecordBasics.h"
#include "model/RefreshFlags.h"
#include "model/SectionBests.h"
#include "model/SectionTimes.h"
#include "model/DriverStints.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/TrackSections.h"
#include "store/SessionDatabase.h"
#include "store/SessionRows.h"

namespace {

// The gap on the road between two crossings of one line, in time units. A
// damaged time of day on either side (a difference that does not fit the
// gap) gives no gap rather than an overflow.
int32_t GapBetween(int64_t tod, int64_t lastTod) {
  int64_t gap = 0;
  if (__builtin_sub_overflow(tod, lastTod, &gap)) return 0;
  if (gap < std::numeric_limits<int32_t>::min() || gap > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(gap);
}

bool Begins(const std::string& text, char letter) { return !text.empty() && text[0] == letter; }

bool BeginsAny(const std::string& text, const char* letters) {
  return !text.empty() && std::string_view(letters).find(text[0]) != std::string_view::npos;
}

// "mm/dd/yyyy" as a date; false when the text is no such date.
bool ReadFeedDate(const std::string& text, TDateTime& date) {
  int parts[3] = {0, 0, 0};
  int part = 0;
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (parts[part] > 100000) return false;
      parts[part] = parts[part] * 10 + (c - '0');
      digit = true;
    } else if (c == '/' && digit && part < 2) {
      ++part;
      digit = false;
    } else {
      return false;
    }
  }
  if (part != 2 || !digit) return false;
  return TryEncodeDate(parts[2], parts[0], parts[1], date);
}

// Resets of each special line so far: a feed that moves a line with every
// crossing would write a line for each, so the first few are written, then
// one line at each power of ten of the count.
constexpr int64_t kLoggedLineResets = 10;
struct TLineResetCounts {
  int64_t SFT = 0, SFP = 0, POP = 0, PIP = 0;
};
TLineResetCounts& LineResetCounts() {
  static TLineResetCounts counts;
  return counts;
}

void LogLineReset(const char* what, const std::string& type, const char* oldName, const std::string& old,
                  const std::string& name) {
  TLineResetCounts& all = LineResetCounts();
  const std::string_view kind(what);
  int64_t& count = kind == "SFT" ? all.SFT : kind == "SFP" ? all.SFP : kind == "POP" ? all.POP : all.PIP;
  ++count;
  if (count <= kLoggedLineResets) {
    DebugLog(std::string("SortTrack = getLineCrossing, ") + what + " Reset @ " + FormatDateTime("h:nn:ss.zzz", Now()) +
             " LineName:" + type + " " + oldName + ":" + old + " LineNr:" + name);
    if (count == kLoggedLineResets)
      DebugLog(std::string("SortTrack = getLineCrossing, ") + what +
               " keeps moving: its further resets are counted, not written");
    return;
  }
  int64_t power = 100;
  while (power < count && power <= INT64_MAX / 10) power *= 10;
  if (power == count)
    DebugLog(std::string("SortTrack = getLineCrossing, ") + what + " Reset " + std::to_string(count) + " times @ " +
             FormatDateTime("h:nn:ss.zzz", Now()) + " LineName:" + type + " " + oldName + ":" + old +
             " LineNr:" + name);
}

// The feed may move a line with every crossing: the cars' laps are
// realigned once, when the drain ends (or before their next reading).
void RebuildSections() {
  try {
    BuildTrackSectionsDeferred();
  } catch (...) {
    // The track keeps its old sections; the crossing is still recorded.
  }
}

TSectionData* SectionAt(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= TrackData.SectionList.size()) return nullptr;
  return &TrackData.SectionList[index];
}

// The feed names the track's special lines.
void RedefineLines(const std::string& name, const std::string& type, int32_t li) {
  if (type == "SFT" && name != TrackData.ControlLine) {
    LogLineReset("SFT", type, "ControlLine", TrackData.ControlLine, name);
    TrackData.ControlLine = name;
    TrackData.ControlLineIndex = li;
    if (!TrackData.CustomDefined || TrackData.TimeLines.empty()) RebuildSections();
    // The line the feed names stays the control line whatever the rebuild
    // derived from the sections.
    TrackData.ControlLine = name;
    TrackData.ControlLineIndex = FindTimeLine(name, false);
  } else if (type == "SFP" && name != TrackData.PitControlLine && !TrackData.CustomDefined) {
    LogLineReset("SFP", type, "PitControlLine", TrackData.PitControlLine, name);
    TrackData.PitControlLine = name;
    TrackData.PitControlLineIndex = li;
    RebuildSections();
    TrackData.PitControlLine = name;
    TrackData.PitControlLineIndex = FindTimeLine(name, false);
  } else if (type == "POP" && name != PitOutLine) {
    LogLineReset("POP", type, "PitOut", PitOutLine, name);
    PitOutLine = name;
    PitOutLineIndex = li;
    PitSectionIndex = FindSection(PitSectionName);
    if (TSectionData* pit = SectionAt(PitSectionIndex)) pit->EndLine = name;
    if (TSectionData* outLap = SectionAt(TrackData.OutLapIndex)) outLap->StartLine = name;
    if (!TrackData.CustomDefined) {
      RebuildSections();
    } else if (TSectionData* pit = SectionAt(PitSectionIndex); pit && li >= 0) {
      TrackData.TimeLines[li].LapDistance = pit->EndDistance;
    }
  } else if (type == "PIP" && name != PitInLine) {
    LogLineReset("PIP", type, "PitIn", PitInLine, name);
    PitInLine = name;
    PitInLineIndex = li;
    PitSectionIndex = FindSection(PitSectionName);
    if (TSectionData* pit = SectionAt(PitSectionIndex)) pit->StartLine = name;
    if (TSectionData* inLap = SectionAt(TrackData.InLapIndex)) inLap->EndLine = name;
    if (!TrackData.CustomDefined) {
      RebuildSections();
    } else if (TSectionData* pit = SectionAt(PitSectionIndex); pit && li >= 0) {
      TrackData.TimeLines[li].LapDistance = pit->StartDistance;
    }
  }
}

struct TCrossingFacts {
  std::string number;
  std::string name;
  std::string type;
  int32_t li = -1;
  int32_t n = 0;
  TDateTime date = 0;
  int64_t ms = 0;
  int64_t tod = 0;
  int64_t elapsed = 0;
  std::string flag;
  TDateTime now = 0;  // the computer clock when the crossing was taken in
};

TLapTimes* LapAt(TCompetitorInfo& car, int32_t n) {
  return n >= 0 && static_cast<size_t>(n) < car.LapTimes.size() ? &car.LapTimes[n] : nullptr;
}

void GrowLaps(TCompetitorInfo& car, int32_t n) {
  if (n >= 0 && car.LapTimes.size() < static_cast<size_t>(n) + 1) car.LapTimes.resize(static_cast<size_t>(n) + 1);
}

// Pit-lane rules after the lap counting.
void PitLaneRules(TCompetitorInfo& car, TCrossingFacts& x) {
  const std::string& type = x.type;
  if (Begins(x.name, 'T') && car.Status == "In Pit" && type != "POP" && type != "POT" && type != "SFT" &&
      type != "SFP" && type != "PIT" && x.flag != "U" && car.TrackStatus != "K") {
    // Leaving the pit lane over a track line.
    GrowLaps(car, x.n);
    EndStint(car, car.ElapsedTime, x.n, static_cast<TDateTime>(car.TOD), -1);
    car.Status = "Active";
  }
  if (x.name == TrackData.ControlLine) {
    car.Status = "Active";
    car.LapStatus = (TrackData.ControlLine == TrackData.PitControlLine && car.LastPitLap == car.CurrentLap) ? "P" : "T";
    if (car.Laps == 0 && BeginsAny(x.flag, "GY")) EndStint(car, 0, 0, -1.0, -1);
  } else if (x.name == TrackData.PitControlLine) {
    TLapTimes* previous = LapAt(car, x.n - 1);
    if (car.Status == "Active" && PitOutLineIndex <= PitInLineIndex && previous && PitInLineIndex >= 0 &&
        static_cast<size_t>(PitInLineIndex) < previous->Crossings.size() &&
        previous->Crossings[PitInLineIndex].ElapsedTime == 0) {
      // Pit entry without a pit-in crossing on the lap.
      x.n = car.CurrentLap;
      GrowLaps(car, x.n);
      const TLapTimes& lap = car.LapTimes[std::max(0, x.n)];
      const TCrossingInfo* lastTrack = nullptr;
      for (auto it = lap.Crossings.rbegin(); it != lap.Crossings.rend(); ++it)
        if (it->CrossingStatus == "T") {
          lastTrack = &*it;
          break;
        }
      std::string pitInTrackLine;
      if (PitInLineIndex >= 0 && static_cast<size_t>(PitInLineIndex) < TrackData.TimeLines.size())
        pitInTrackLine = TrackData.TimeLines[PitInLineIndex].TrackLine;
      if (!lastTrack || (lastTrack->TimeLine != pitInTrackLine && lastTrack->ElapsedTime > 0)) {
        UpdateStint(car, x.elapsed, x.n, static_cast<TDateTime>(x.tod), car.Rank, -1);
      } else {
        UpdateStint(car, lastTrack->ElapsedTime, x.n, static_cast<TDateTime>(lastTrack->TOD), car.Rank, -1);
      }
      if (!car.PitStopList.empty() && car.PitStopList.back().EndElapsed > 0 && BeginsAny(x.flag, "GKWY")) {
        ++car.PitStops;
        car.Live.FuelUsed = 0;
        car.PitStopList.resize(static_cast<size_t>(car.PitStops));
        TSectionTimes& stop = car.PitStopList.back();
        stop.Lap = x.n;
        stop.Section = "PIT";
        stop.Status = "P";
        stop.StartElapsed = static_cast<int32_t>(x.tod);
        stop.TrackStatus = x.flag;
        stop.SectionRank = car.Rank;
        stop.StartDateTime = x.date + static_cast<double>(x.ms) / static_cast<double>(rmon::OneDay());
        car.LastPitLap = car.Laps + 1;
      }
    }
    car.LapStatus = "P";
    if (car.CurrentLap > 0 && static_cast<size_t>(car.CurrentLap) < car.LapTimes.size()) {
      car.LapTimes[car.CurrentLap - 1].FuelUsed = 0;
      // A lap timed already (a session restored and fed again) keeps the
      // mark its passing gave it.
      if (car.LapTimes[car.CurrentLap].LapTime < 1) car.LapTimes[car.CurrentLap].LapStatus = "P";
    }
  }
  if (LiveSession.TrackName == "VIR" && type == "POP") x.n -= 1;
}

// Pit-line rules after the line bookkeeping.
void PitLineRules(TCompetitorInfo& car, const TCrossingFacts& x) {
  if (!Begins(x.name, 'P') || x.n <= 0) return;
  if (x.name == PitOutLine) {
    car.Status = "Active";
    if (TrackData.ControlLine == TrackData.PitControlLine) {
      car.LapStatus = "P";
      if (TLapTimes* lap = LapAt(car, car.CurrentLap)) lap->LapStatus = "P";
    } else {
      car.LapStatus = "T";
    }
    if (LiveSession.ElapsedSeconds > 0 && BeginsAny(x.flag, "GKY")) {
      if (TLapTimes* lap = LapAt(car, x.n)) lap->FuelUsed = 0;
      car.Live.FuelUsed = 0;
    }
  } else if (PitOutLineIndex < PitInLineIndex) {
    car.Status = "In Pit";
    car.FrozenLapsDown = false;
  } else if (x.li < PitOutLineIndex && x.li >= PitInLineIndex) {
    car.Status = "In Pit";
    car.FrozenLapsDown = false;
  } else {
    car.Status = "Active";
  }
  if (!PitInCommitLine.empty() && x.name == PitInCommitLine) {
    car.CrossingRecordValue = car.Live.LastLineElapsed;
    car.PitInCommitFlag = x.flag;
    if (LiveSession.PitLaneOpen > 0 && LiveSession.PitLaneOpen < 128)
      car.PitInCommitFlag += static_cast<char>(LiveSession.PitLaneOpen);
    if (x.flag == "Y" || x.flag == "YELLOW") FeedMessage = "Car " + car.Number + " Crossed PIC under Caution.";
  }
}

void WriteCrossingRow(DbTable& table, const TCompetitorInfo& car, const TCrossingFacts& x, const std::string& prior) {
  const int32_t startDate = LiveSession.StartDate;
  const TDateTime date = x.date > 0 ? x.date : static_cast<TDateTime>(startDate);
  const bool withinYear = date - startDate <= 365;
  int64_t elapsed = 0;
  if (LiveSession.StartTime >= 1) elapsed = withinYear ? x.elapsed : x.ms - LiveSession.StartTime;
  const int64_t tod = withinYear ? x.tod : x.ms;
  if (!table.Active()) table.Open();
  // A crossing the file holds already (a session restored and fed again) is
  // stored once: the car crossed the line at that time of day.
  if (table.Locate("SessionCode;Number;TimeLine;ElapsedTime;TOD", {DbValue(LiveSession.SessionCode), DbValue(x.number),
                                                                   DbValue(x.name), DbValue(elapsed), DbValue(tod)}))
    return;
  table.Insert();
  TLineCrossingRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = x.number;
  row.TransponderID = car.TransponderID;
  row.Driver = car.DriverName;
  row.TimeLine = x.name;
  row.ElapsedTime = elapsed;
  row.TOD = tod;
  row.TrackStatus = x.flag;
  row.CrossingStatus = x.name.substr(0, 1);
  row.Lap = x.n;
  row.LeaderLap = LiveSession.LeaderLap;
  row.GapOnTrack = car.GapOnTrack;
  row.PriorCar = prior;
  row.TimeStamp = x.now;
  SetColumns(table, std::move(row));
  table.Post();
}

// A line's crossings stored before the session's start was known carry the
// raw time of day as elapsed time (elapsed less the time of day is whole
// days; a known start leaves part of a day) and sort after every later
// crossing. Once the start is known they take time of day less the start and
// their place in the list; the line's newest crossing tells whether any are
// left, so a list is looked through once.
void DeriveEarlyCrossings(TLineCrossings& list) {
  const int64_t day = rmon::OneDay();
  const auto early = [day](const TCrossingInfo& c) { return (c.ElapsedTime - c.TOD) % day == 0; };
  if (LiveSession.StartTime < 1 || list.Crossings.empty() || !early(list.Crossings.back())) return;
  for (TCrossingInfo& c : list.Crossings)
    if (early(c)) c.ElapsedTime -= LiveSession.StartTime;
  std::stable_sort(list.Crossings.begin(), list.Crossings.end(),
                   [](const TCrossingInfo& a, const TCrossingInfo& b) { return a.ElapsedTime < b.ElapsedTime; });
  list.LastElapsed = list.Crossings.back().ElapsedTime;
  list.LastCar = list.Crossings.back().Car.str();
}

// Room for one more crossing in a line's list. The list holds every crossing
// of the line over the session: rather than doubling (each doubling moves the
// whole list and holds it twice meanwhile), a full list grows to what the rest
// of the session is expected to bring at the rate of crossings seen so far.
void MakeRoom(std::vector<TCrossingInfo>& list) {
  const size_t size = list.size();
  if (size < list.capacity()) return;
  size_t room = std::max<size_t>(64, size * 2);
  const double elapsed = LiveSession.ElapsedSeconds;
  const double toGo = LiveSession.TimeToGoSeconds;
  if (size >= 1024 && elapsed >= 600 && toGo > 0 && std::isfinite(toGo) && std::isfinite(elapsed)) {
    // A quarter over the expected count (a line's rate varies with the flags and
    // the pit stops); at least an eighth more, at most four times as many.
    const double expected = static_cast<double>(size) * (elapsed + toGo) / elapsed * 1.25 + 64.0;
    const double least = static_cast<double>(size + size / 8), most = static_cast<double>(size) * 4.0;
    room = static_cast<size_t>(std::clamp(expected, least, most));
  }
  list.reserve(room);
}

// A control-line crossing that begins lap 1: the car has completed no lap,
// its lap in progress is lap 1 (the grid's race records make it so before
// the green), and the crossing comes sooner after the race's start than the
// shortest lap the track allows (its length at 250 miles per hour), so it
// ends no lap: it is the car's start crossing.
bool OpensFirstLap(const TCompetitorInfo& car, double sinceStart) {
  if (car.Laps > 0 || car.CurrentLap != 1 || TrackData.MinLapTime <= 0) return false;
  return sinceStart >= 0 && sinceStart < static_cast<double>(TrackData.MinLapTime);
}

// The fields of a "$L" record as sent.
struct TCrossingText {
  std::string number, name, type, date, time, classNr, className;
};

// A crossing newer than the car's last: the car's class, lap count, pit
// state, gap on the road and place on the line. prior becomes the car that
// crossed the line before it.
void ApplyNewerCrossing(TCompetitorInfo& car, int32_t index, const TCrossingText& text, TCrossingFacts& x,
                        TDateTime crossingDateTime, std::string& prior) {
  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  const int64_t day = rmon::OneDay();
  car.Live.LastCrossingDateTime = crossingDateTime;
  car.Live.LastLineElapsed = static_cast<int32_t>(x.elapsed);
  car.LastLineTime = x.elapsed;

  int32_t classNr = -1;
  if (!rmon::ReadInt(text.classNr, classNr)) classNr = -1;
  if (classNr >= 0 && static_cast<size_t>(classNr) < ClassList.size() && ClassList[classNr].Name.empty()) {
    ClassList[classNr].Name = text.className;
    ClassNameChanged(classNr);
  }
  if (car.ClassName.empty() && !text.className.empty()) {
    car.ClassIndex = classNr;
    car.ClassName = text.className;
  }

  if ((x.type == "SFT" || x.type == "SFP") && x.name != car.Live.LastLineName) {
    car.LastRecordElapsed = x.elapsed;
    if (Begins(x.flag, 'U')) {
      car.CurrentLap = 0;
    } else {
      const bool checkered = x.flag == "K" || Begins(x.flag, 'F');
      const double sinceStart =
          (crossingDateTime - (LiveSession.StartDate + static_cast<double>(LiveSession.StartTime) / day)) * 86400000.0 *
          k;
      if (car.CurrentLap == 0) {
        car.CurrentLap = 1;
      } else if (LiveSession.StartTime >= 1 && OpensFirstLap(car, sinceStart)) {
        // The start crossing opens lap 1: it counts no lap.
        car.CurrentLap = 1;
      } else if (LiveSession.StartTime < 1 || sinceStart <= static_cast<double>(car.ElapsedTime)) {
        if (checkered && LiveSession.FirstCarChecker < 0) LiveSession.FirstCarChecker = index;
      } else {
        // Laps are counted up to what a race can reach and no further.
        if ((car.ElapsedTime == 0 || sinceStart - static_cast<double>(car.ElapsedTime) > 5000.0) &&
            car.CurrentLap < rmon::kMaxLap)
          ++car.CurrentLap;
        if (x.type == "SFT" && checkered && LiveSession.FirstCarChecker < 0) LiveSession.FirstCarChecker = index;
      }
    }
    x.n = car.CurrentLap;
    if (LiveSession.LeaderLap < x.n) LiveSession.LeaderLap = x.n;
  } else {
    x.n = car.CurrentLap;
  }

  PitLaneRules(car, x);
  car.TimeToLine = car.LastLineTime - car.LastRecordElapsed;

  const int32_t li = FindTimeLine(x.name, false);
  if (li >= 0 && static_cast<size_t>(li) < TrackData.TimeLines.size()) {
    TTimeLine& timeLine = TrackData.TimeLines[li];
    car.GapOnTrack = timeLine.LastCrossingTOD < 1 ? 0 : GapBetween(x.tod, timeLine.LastCrossingTOD);
    if (car.MinimumGap == 0 || (car.GapOnTrack > 0 && car.GapOnTrack < car.MinimumGap)) car.MinimumGap = car.GapOnTrack;
    car.PriorCar = timeLine.LastCar;
    prior = car.PriorCar;
    car.Live.LastTimeLine = li;
    car.Live.LastLineName = x.name;
    car.Live.Distance = timeLine.LapDistance;
    car.Live.EstimatedDistance = timeLine.LapDistance;
    std::string trackName = x.name;
    const size_t p = trackName.find('P');
    if (p != std::string::npos) trackName[p] = 'T';
    car.Live.LastTrackLineIndex = -1;
    for (size_t t = 0; t < TrackData.TimeLines.size(); ++t)
      if (TrackData.TimeLines[t].Name == trackName) {
        car.Live.LastTrackLineIndex = static_cast<int32_t>(t);
        break;
      }
    car.Live.LastLineTime = static_cast<double>(x.ms) / 1000.0 / k;
    car.Live.LastCrossingDateTime = crossingDateTime;
    car.Live.EstimateTime = x.now;
    timeLine.LastCar = x.number;
    if (x.ms > 0) timeLine.LastCrossingTOD = x.tod;
    timeLine.LastCrossingElapsed = static_cast<int32_t>(x.elapsed);
    timeLine.LastPassingValue = x.now;
    timeLine.CrossingCount = 0;
    timeLine.NewCrossing = true;
  }
  car.Live.LastLineFlag = x.flag;
  GrowLaps(car, x.n);
  PitLineRules(car, x);
}

TCrossingText ParseLineCrossing(const std::string& record, const std::string& delimiter) {
  TCrossingText text;
  std::string_view line = record;
  NextToken(line, delimiter);
  text.number = Trim(NextToken(line, delimiter));
  text.name = Trim(NextToken(line, delimiter));
  text.type = Trim(NextToken(line, delimiter));
  text.date = Trim(NextToken(line, delimiter));
  text.time = Trim(NextToken(line, delimiter));
  text.classNr = Trim(NextToken(line, delimiter));
  text.className = Trim(NextToken(line, delimiter));
  return text;
}

// The car, the line and the date of a crossing: the car's index when the
// crossing goes on, else what getLineCrossing returns (a car of the 90x
// numbers or of class "X2" returns its index and goes no further). The
// start/finish and pit lines a crossing names are defined on the way, and
// the session's start date is taken from the first dated crossing. A date
// more than a day ahead of the computer clock sets clockError.
int32_t ValidateLineCrossing(const TCrossingText& text, TCrossingFacts& x, bool& goesOn, std::string& clockError) {
  goesOn = false;
  x.number = text.number;
  if (x.number.empty() || (x.number.size() >= 2 && x.number[0] == 'T' && x.number[1] == 'x'))
    return TRMON::kCrossingIgnored;
  int32_t index = FindCompetitor(x.number, -1, true, -1, false);
  x.name = text.name;
  x.type = text.type;
  if (!rmon::ValidCar(index)) return TRMON::kCrossingIgnored;
  if (rmon::IsNinetyX(x.number) || text.className == "X2") return index;
  // A crossing without a line name names nothing: no line is added for it.
  if (x.name.empty()) return TRMON::kCrossingIgnored;

  x.li = FindTimeLine(x.name, false);
  const bool special = x.type == "SFT" || x.type == "SFP" || x.type == "POP" || x.type == "PIP";
  if (x.li < 0 && special) x.li = FindTimeLine(x.name, true);
  if (special) {
    RedefineLines(x.name, x.type, x.li);
    x.li = FindTimeLine(x.name, false);  // a rebuild may have renumbered the lines
    // The car is found again after the track's lines were redefined.
    index = FindCompetitor(x.number, -1, true, -1, false);
    if (!rmon::ValidCar(index)) return TRMON::kCrossingIgnored;
  }

  // One reading of the clock serves the whole crossing.
  x.now = Now();
  const TDateTime today = DateOf(x.now);
  if (!ReadFeedDate(text.date, x.date))
    x.date = LiveSession.StartDate > 0 ? static_cast<TDateTime>(LiveSession.StartDate) : today;
  if (x.date - x.now > 1.0) {
    clockError = "Clock Error. Computer Clock (" + FormatDateTime("mm/dd/yyyy", today) +
                 ") does not match data feed.\r\nPlease check the computer clock, must be on or after " + text.date;
    return TRMON::kCrossingIgnored;
  }
  if (LiveSession.StartDate == 0) LiveSession.StartDate = static_cast<int32_t>(Trunc(x.date));
  if (x.li < 0) return TRMON::kCrossingUnknownLine;
  goesOn = true;
  return index;
}

}  // namespace

int32_t TRMON::getLineCrossing(const std::string& record) {
  const TCrossingText text = ParseLineCrossing(record, delimiter);
  TCrossingFacts x;
  bool goesOn = false;
  std::string clockError;
  const int32_t index = ValidateLineCrossing(text, x, goesOn, clockError);
  if (!clockError.empty()) PostUserMessage(clockError);
  if (!goesOn) return index;
  // The crossing reads and writes its car's laps: a realignment that waits
  // for the end of the drain is done for this car first.
  RealignDeferredCompetitor(LiveCompetitors[index]);
  const std::string& dateText = text.date;
  const std::string& timeText = text.time;

  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  const int64_t day = rmon::OneDay();
  x.ms = RoundHalfEven(TimeTextToSeconds(timeText, '.') * 1000.0);
  auto computeTod = [&x, day]() {
    const int64_t days = Trunc(x.date - LiveSession.StartDate);
    x.tod = x.ms + days * day;
  };
  computeTod();
  x.flag = LiveSession.TrackStatus;
  TCompetitorInfo& car = LiveCompetitors[index];

  // The session's start time from a start/finish crossing of a car whose
  // elapsed time has just been given.
  if (x.type == "SFT" && BeginsAny(x.flag, "GY") && car.ElapsedTime > 0 &&
      (LiveSession.ElapsedSeconds - 5) * 1000.0 * k < static_cast<double>(car.ElapsedTime)) {
    int64_t start = x.tod - car.ElapsedTime;
    if (start < 0 || start >= day) {
      // The start lies on another day than the start date (before it, or
      // after midnight of the first crossing's day): the start date moves
      // to the day of the start.
      const int64_t days = start >= 0 ? start / day : -((-start + day - 1) / day);
      LiveSession.StartDate = static_cast<int32_t>(std::clamp<int64_t>(LiveSession.StartDate + days, 1, INT32_MAX));
      computeTod();
      start = x.tod - car.ElapsedTime;
    }
    if (LiveSession.StartTime < 1 || LiveSession.StartTime != rmon::DayTime(start)) {
      const bool first = LiveSession.StartTime < 1;
      LiveSession.StartTime = static_cast<int32_t>(rmon::DayTime(start));
      LiveSession.StartDateTime = LiveSession.StartDate + static_cast<double>(LiveSession.StartTime) / day;
      StatsMessage = Trim(StatsMessage +
                          (first ? " UpdateElapsedTime set StartTime $L #" : " UpdateElapsedTime new StartTime $L #")) +
                     x.number + " (" + dateText + " " + timeText + ")";
      UpdateElapsedTime();
    }
  }
  x.elapsed = x.tod - LiveSession.StartTime;
  const TDateTime crossingDateTime = x.date + static_cast<double>(x.ms) / static_cast<double>(day);
  const bool newer = crossingDateTime > car.Live.LastCrossingDateTime;
  std::string prior = car.PriorCar;

  if (newer) {
    ApplyNewerCrossing(car, index, text, x, crossingDateTime, prior);
  } else {
    // An older crossing goes into the lap it belongs to: the first lap that
    // ended after it.
    const TLapTimesArray& laps = car.LapTimes;  // read only: makes no lap entry
    int32_t n = std::max(0, car.CurrentLap);
    while (n >= 1 && static_cast<size_t>(n) < laps.size() &&
           (laps[n].ElapsedTime == 0 || laps[n].ElapsedTime > x.elapsed))
      --n;
    x.n = n + 1;
  }

  // The crossing's texts, made once for both of its entries (the lap's and
  // the line's).
  const TSharedText number(x.number), line(x.name), flag(x.flag);

  // The crossing in its lap.
  x.li = FindTimeLine(x.name, false);
  if (x.li >= 0) {
    GrowLaps(car, x.n);
    TLapTimes& lap = car.LapTimes[std::max(0, x.n)];
    if (lap.Crossings.size() < TrackData.TimeLines.size()) {
      lap.Crossings.reserve(TrackData.TimeLines.size());  // exactly the track's lines: a lap keeps them
      lap.Crossings.resize(TrackData.TimeLines.size());
    }
    if (lap.Sections.size() < TrackData.SectionList.size()) {
      lap.Sections.reserve(TrackData.SectionList.size());
      lap.Sections.resize(TrackData.SectionList.size());
    }
    if (static_cast<size_t>(x.li) < lap.Crossings.size()) {
      TCrossingInfo& c = lap.Crossings[x.li];
      c.Car = number;
      c.TimeLine = line;
      c.ElapsedTime = x.elapsed;
      c.TOD = x.tod;
      c.CrossingDateTime = crossingDateTime;
      c.TrackStatus = flag;
      c.CrossingStatus = x.name.substr(0, 1);
      c.Lap = x.n;
      c.GapOnTrack = car.GapOnTrack;
    }
    if (lap.MinimumGap == 0 || (lap.GapOnTrack > 0 && lap.GapOnTrack < lap.MinimumGap)) lap.MinimumGap = lap.GapOnTrack;
  }

  if (WriteToDatabase && LineCrossingLogTable && LineCrossingLogTable->Database()) {
    try {
      WriteCrossingRow(*LineCrossingLogTable, car, x, prior);
    } catch (const std::exception& error) {
      DebugLog(std::string("Error in LineCrossingLog: ") + error.what());
    }
  }

  // The crossing goes to its section times, then (flagged) into its line's
  // list, which the section times do not read.
  TCrossingInfo crossing;
  const bool listed = x.li >= 0 && x.flag != "U" && x.flag != "UNFLAGGED";
  if (listed) {
    crossing.Car = number;
    crossing.ElapsedTime = x.elapsed;
    crossing.TOD = x.ms;
    crossing.TrackStatus = flag;
    crossing.CrossingStatus = TrackData.TimeLines[x.li].Pit ? "P" : "T";
    crossing.Lap = x.n;
    crossing.PriorCar = prior;
    crossing.GapOnTrack = car.GapOnTrack;
    crossing.TimeLine = line;
    crossing.CrossingDateTime = crossingDateTime;
  }

  ProcessSectionTime(car, crossing);

  if (listed) {
    if (CrossingsByLine.size() < TrackData.TimeLines.size()) CrossingsByLine.resize(TrackData.TimeLines.size());
    // Every line's, so that a line crossed seldom (the pit lane's) does not
    // wait for its own next crossing.
    for (TLineCrossings& each : CrossingsByLine) DeriveEarlyCrossings(each);
    TLineCrossings& list = CrossingsByLine[x.li];
    if (list.LastElapsed < x.elapsed) {
      list.LastElapsed = x.elapsed;
      list.LastCar = x.number;
      list.TimeLine = x.name;
    }
    MakeRoom(list.Crossings);
    // Crossings come in time order almost always: the newest goes at the end
    // without a search through the list.
    if (list.Crossings.empty() || list.Crossings.back().ElapsedTime <= x.elapsed) {
      list.Crossings.push_back(std::move(crossing));
    } else {
      auto at = std::upper_bound(list.Crossings.begin(), list.Crossings.end(), x.elapsed,
                                 [](int64_t e, const TCrossingInfo& c) { return e < c.ElapsedTime; });
      list.Crossings.insert(at, std::move(crossing));
    }
  }

  int32_t result = kCrossingIgnored;
  if (newer) {
    TCompetitorInfo& moved = LiveCompetitors[index];
    UpdateLiveGapToAhead(moved);
    int32_t section = -1;
    if ((x.type == "SFP" || x.type == "PIP") && PitSectionIndex >= 0) {
      section = PitSectionIndex;
    } else if (x.type == "POP" && !TrackData.AccelLane.empty() && TrackData.AccelLaneIndex >= 0) {
      section = TrackData.AccelLaneIndex;
    } else {
      for (size_t s = 0; s < TrackData.SectionList.size(); ++s) {
        const TSectionData& data = TrackData.SectionList[s];
        if (data.StartLine == x.name && data.SectionType.find('S') != std::string::npos) {
          section = static_cast<int32_t>(s);
          break;
        }
      }
      if (section < 0) section = moved.Live.CurrentSection + 1;
    }
    if (section < 0 || static_cast<size_t>(section) >= TrackData.SectionList.size()) section = 0;
    moved.Live.CurrentSection = section;
    UpdateTrackOrder(MergePitLane);
    result = index;
    SectionBestsChanged(moved);
    // While cars wait for their realignment the field is ranked once they
    // are realigned, at the end of the drain.
    if (!RealignmentDeferred()) RefreshSectionBests();
    try {
      LineCrossingRanking(LiveCompetitors[index]);
    } catch (...) {
      // The live ranking is a display aid: the crossing stands without it.
    }
    if (x.name == TrackData.PitControlLine || x.name == TrackData.ControlLine) LiveCompetitors[index].MinimumGap = 0;
  }
  return result;
}

void rmon::ResetLineResetCounts() { LineResetCounts() = TLineResetCounts{}; }
