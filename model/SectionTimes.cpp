/*
 * Turns each line crossing of a car into section times and carries the result on to pit stops,
 * stints, averages, bests and log rows. ProcessSectionTime picks the lap, hands the sections
 * touching the crossed line to StartBranch or EndBranch, and then runs Stints. The two branches
 * meet in the lap's section entry, which holds the start and end as times of day; the one that
 * completes the pair takes the span. Section ends also refresh the car's ProjectionLap and the
 * session-wide DefaultLap and YellowLap, which the cars share. RebuildCompetitorSectionTimes can
 * work from the stored crossings instead, replacing entries and personal bests.
 */
#include "model/SectionTimes.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/SectionBests.h"
#include "model/LapScans.h"
#include "model/SessionLogs.h"
#include "model/DriverStints.h"
#include "model/Settings.h"

// One record for the whole program, built at the first call; callers get a reference, so a change
// made through it is seen by the others.
TSectionLogFailures& SectionLogFailures() {
  static TSectionLogFailures F;
  return F;
}

namespace {

// Rows counts each failure, but only the first one stores its car and error: three failures in a
// row leave Rows at 3 with the first car's number.
void NoteSectionLogFailure(const std::string& Number, const std::string& Error) {
  TSectionLogFailures& F = SectionLogFailures();
  if (F.Rows++ > 0) return;
  F.Number = Number;
  F.Error = Error;
}

// Replacing the whole record clears Told as well as the count, so a later run of failures can be
// told to the user again.
void NoteSectionLogWritten() {
  TSectionLogFailures& F = SectionLogFailures();
  if (F.Rows > 0) F = TSectionLogFailures();
}

// 24 x 60 x 60 x 1000 milliseconds, added to a span that comes out negative because midnight lay
// inside it.
constexpr int64_t kDayMs = 86400000;

// Null means either that no log is connected or that it takes no rows now, so callers need a
// single test.
ISectionLog* WritableSectionLog() {
  ISectionLog* log = SessionLogs().Sections;
  return log && log->Writable() ? log : nullptr;
}

// Multiplier from milliseconds to the session's time units; a value in seconds is first multiplied
// by 1000.
int64_t SectionTimeFactor() { return TimeFactorOrOne(LiveSession.TimeFactor); }

// Only the first character counts, and an empty text matches nothing, so a crossing without a flag
// fails these tests.
bool SectionBeginsWithAny(const std::string& text, const char* letters) {
  return !text.empty() && std::string_view(letters).find(text[0]) != std::string_view::npos;
}

bool HasLetter(const std::string& text, char letter) { return text.find(letter) != std::string::npos; }

// The low 32 bits of a time of day, as the section entries hold it.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Subtracts in 64 bits so that the difference cannot overflow. Across midnight, a start of
// 86399000 and an end of 1000 give -86398000, and the added day makes it 2000.
int32_t SpanOf(int32_t start, int32_t end) {
  int64_t t = static_cast<int64_t>(end) - static_cast<int64_t>(start);
  if (t < 0) t += kDayMs;
  return static_cast<int32_t>(t);
}

// A lap's lists are sized to the track exactly (a list that grows by
// resizing would double its room), as every lap keeps them for the session.
void GrowLap(TLapTimes& lap, size_t sections, size_t lines) {
  if (lap.Sections.size() < sections) {
    lap.Sections.reserve(sections);
    lap.Sections.resize(sections);
  }
  if (lap.Crossings.size() < lines) {
    lap.Crossings.reserve(lines);
    lap.Crossings.resize(lines);
  }
}

// The optimal lap: 0 until every standard section has a best time.
void ResumBestSectors(TCompetitorInfo& C) { C.BestSectors.LapTime = OptimalLapTime(C.BestSectors); }

// The personal best rule, on entry T of lap M for section s.
void ApplyPersonalBest(TCompetitorInfo& C, int32_t s, const TSectionTimes& T, int32_t M) {
  // Besides keeping lap 0 out of the bests, this guarantees that prev below is not negative.
  if (M < 1) return;
  if (IgnoreInLapSectionTimes) {
    // The section counts only if the lap before it has status "T"; a previous lap outside the list
    // rejects it too. The read goes through as_const because writable access can make a lap read
    // as changed.
    const int32_t prev = M - 1;
    if (prev >= static_cast<int32_t>(C.LapTimes.size()) || std::as_const(C.LapTimes)[prev].LapStatus != "T") return;
  }
  if (T.SectionTime < 1 || !SectionBeginsWithAny(T.TrackStatus, "GKWY")) return;
  if (s >= static_cast<int32_t>(C.BestSectors.Sections.size())) C.BestSectors.Sections.resize(s + 1);
  TSectionTimes& best = C.BestSectors.Sections[s];
  // 0 stands for no best yet. An equal time keeps the older best: against 31200, another 31200 is
  // dropped and 31150 replaces it.
  if (best.SectionTime != 0 && best.SectionTime <= T.SectionTime) return;
  SplitsChanged = 1;
  SectionBestsChanged(C);
  // In a best set here, Section carries the car's number, where a lap's entry carries the
  // section's name.
  best.Section = C.Number;
  best.ElapsedTime = T.ElapsedTime;
  best.TOD = T.TOD;
  best.SectionTime = T.SectionTime;
  best.Lap = T.Lap;
  best.Status = T.Status;
  best.TrackStatus = T.TrackStatus;
  ResumBestSectors(C);
}

// An entry of a session-wide average lap, grown to hold section s; a new entry
// takes the section's name.
TSectionTimes& AverageEntry(TLapTimes& lap, int32_t s) {
  // Fills every gap up to s, so an index in the lap stays the index in SectionList: with two
  // entries and s = 4, entries 2, 3 and 4 are added. Use the returned reference before the list
  // grows again.
  while (static_cast<int32_t>(lap.Sections.size()) <= s) {
    TSectionTimes e;
    const size_t i = lap.Sections.size();
    if (i < TrackData.SectionList.size()) e.Section = TrackData.SectionList[i].Name;
    lap.Sections.push_back(e);
  }
  return lap.Sections[s];
}

int64_t ProjectionTimeOf(const TCompetitorInfo& C, int32_t s) {
  return s < static_cast<int32_t>(C.ProjectionLap.Sections.size()) ? C.ProjectionLap.Sections[s].SectionTime : 0;
}

// The projection is marked with the lap after the last completed one, both on the section and on
// the lap as a whole.
void SetProjection(TCompetitorInfo& C, int32_t s, int64_t average) {
  if (static_cast<int32_t>(C.ProjectionLap.Sections.size()) <= s) C.ProjectionLap.Sections.resize(s + 1);
  C.ProjectionLap.Sections[s].SectionTime = static_cast<int32_t>(average);
  C.ProjectionLap.Sections[s].Lap = C.Laps + 1;
  C.ProjectionLap.Lap = C.Laps + 1;
}

// Averages the car's recent laps for one section, choosing green or yellow by the flag on the
// newest entry. A section ending at the control line is looked up on the lap just completed,
// others on the lap in progress: with Laps at 12, that is lap 12 or lap 13.
void RunningAverages(TCompetitorInfo& C, int32_t s) {
  const TSectionData& sec = TrackData.SectionList[s];
  const int32_t A = sec.EndLine != TrackData.ControlLine ? C.Laps + 1 : C.Laps;
  const int32_t top = std::min<int32_t>(A, static_cast<int32_t>(C.LapTimes.size()) - 1);
  // Null covers both a lap outside the list and a lap whose section list is too short, and the
  // const read leaves the lap unmarked.
  auto entryOf = [&](int32_t lap) -> const TSectionTimes* {
    if (lap < 0 || lap >= static_cast<int32_t>(C.LapTimes.size())) return nullptr;
    const auto& secs = std::as_const(C.LapTimes)[lap].Sections;
    return s < static_cast<int32_t>(secs.size()) ? &secs[s] : nullptr;
  };
  const TSectionTimes* head = entryOf(A);
  // A missing entry is treated like one that is not green and goes on to the yellow average.
  if (head && head->TrackStatus == "G") {
    const TSectionScanResult r = ScanSectionLaps(C, s, kScanGreenEntry, top, ProjectionTimeOf(C, s), LapsToAverage);
    // The count is tested before dividing; with no usable lap the earlier averages stay. Integer
    // division drops the fraction, so a sum of 93001 over 3 laps gives 31000.
    if (r.Count > 0) {
      const int64_t average = r.Sum / r.Count;
      SetProjection(C, s, average);
      AverageEntry(DefaultLap, s).SectionTime = static_cast<int32_t>(average);
    }
    return;
  }
  // The first car to get here may set the yellow time, but once it is set only the car ranked
  // first replaces it.
  if (s < static_cast<int32_t>(YellowLap.Sections.size()) && YellowLap.Sections[s].SectionTime != 0 && C.Rank != 1)
    return;
  const TSectionScanResult r = ScanSectionLaps(C, s, kScanYellowEntry, top, 0, YellowLapsToAverage);
  if (r.Count > 0) AverageEntry(YellowLap, s).SectionTime = static_cast<int32_t>(r.Sum / r.Count);
}

// The SectionLog row of a finished section, while database writing is on.
void WriteEndRow(const TCompetitorInfo& C, const TSectionData& sec, const TSectionTimes& E, const TCrossingInfo& X,
                 int32_t lap) {
  ISectionLog* log = WriteToDatabase ? WritableSectionLog() : nullptr;
  if (!log) return;
  TSectionLogRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = C.Number;
  row.Driver = C.DriverName;
  row.TransponderID = C.TransponderID;
  row.Section = sec.Name;
  int64_t elapsed = X.TOD - LiveSession.StartTime;
  // A time of day below the start's means that midnight passed. With a factor of 1, a start of
  // 86000000 and a crossing at 500000 give -85500000, then 900000.
  if (elapsed < 0) elapsed += SectionTimeFactor() * kDayMs;
  row.ElapsedTime = elapsed;
  row.TOD = X.TOD;
  row.SectionTime = E.SectionTime;
  row.Lap = lap;
  row.Status = E.Status;
  row.TrackStatus = X.TrackStatus;
  row.GapOnTrack = X.GapOnTrack;
  row.PriorCar = X.PriorCar;
  row.LapStatus = C.LapStatus;
  try {
    log->Append(row, true);
    NoteSectionLogWritten();
  } catch (const std::exception& E) {
    // The exception ends here so that a storage failure does not stop the crossing: EndBranch
    // still goes on to the bests and averages, and the entry in memory is already complete.
    FeedMessage = C.Number;
    NoteSectionLogFailure(C.Number, E.what());
  }
}

// The SectionLog row of a section whose end line was seen before its start.
void WriteLateStartRow(const TCompetitorInfo& C, const TSectionData& sec, const TSectionTimes& S,
                       const TCrossingInfo& X, int32_t lap) {
  ISectionLog* log = WriteToDatabase ? WritableSectionLog() : nullptr;
  if (!log) return;
  TSectionLogRow row;
  row.SessionCode = LiveSession.SessionCode;
  row.Number = C.Number;
  row.Driver = C.DriverName;
  row.TransponderID = C.TransponderID;
  row.Section = sec.Name;
  // Date-times count days, so half a day becomes 43200000 at a factor of 1. Without a session
  // start the field stays unset and the column is not written.
  if (LiveSession.StartDateTime > 0)
    row.ElapsedTime = Trunc((X.CrossingDateTime - LiveSession.StartDateTime) * 86400000.0 * SectionTimeFactor());
  // The car's last line time is held in seconds of the day; the row stores
  // time units like every other TOD column.
  const int64_t tod = RoundHalfEven(C.Live.LastLineTime * 1000.0 * SectionTimeFactor());
  // A value that does not stay below the 32-bit maximum is left unset rather than cut down to a
  // wrong time.
  if (tod < 2147483647) row.TOD = tod;
  row.SectionTime = S.SectionTime;
  row.Lap = lap;
  row.Status = S.Status;
  row.TrackStatus = LiveSession.TrackStatus;
  row.GapOnTrack = C.GapOnTrack;
  row.PriorCar = C.PriorCar;
  row.LapStatus = C.LapStatus;
  try {
    // With false, a driver or transponder that cannot be stored does not put the car's number into
    // FeedMessage, unlike the row of a normal section end.
    log->Append(row, false);
    NoteSectionLogWritten();
  } catch (const std::exception& E) {
    NoteSectionLogFailure(C.Number, E.what());
  }
}

void StartBranch(TCompetitorInfo& C, int32_t s, const TSectionData& sec, const TCrossingInfo& X, int32_t L) {
  TSectionTimes& S = C.LapTimes[L].Sections[s];
  // The first start wins, so processing the same crossing again, as a rebuild with all = false
  // does, neither moves the start nor opens another pit stop.
  if (S.StartElapsed > 0) return;
  S.Lap = L;
  S.Section = sec.Name;
  S.StartElapsed = Low32(X.TOD);
  // Holds the count at the start until EndBranch subtracts the count at the end from it.
  S.PushToPassCount = X.PushToPassCount;
  S.PushToPassUsed = 0;
  S.SectionRank = X.SectionRank;
  if (S.TOD == 0) S.TOD = X.TOD;

  if (sec.Name == PitSectionName && LiveSession.ElapsedSeconds > 0 && SectionBeginsWithAny(X.TrackStatus, "GRY")) {
    // Looks for a stop already opened on this lap and reuses it; k equal to the list's size means
    // there is none and one is added. A lap therefore gets no second stop from here.
    size_t k = 0;
    while (k < C.PitStopList.size() && C.PitStopList[k].Lap != L) ++k;
    if (k == C.PitStopList.size()) {
      C.PitStopList.emplace_back();
      C.PitStops = static_cast<int64_t>(C.PitStopList.size());
    }
    TSectionTimes& P = C.PitStopList[k];
    P.Lap = L;
    P.Section = S.Section;
    P.StartElapsed = Low32(X.TOD);
    // PitExit falls back on this date-time when the times of day cannot be subtracted directly.
    P.StartDateTime = X.CrossingDateTime;
    P.TrackStatus = X.TrackStatus;
    P.GapOnTrack = static_cast<int32_t>(X.GapOnTrack);
    P.PriorCar = X.PriorCar;
    // Only the newest stop may touch the stints; a start that belongs to an earlier stop must not
    // change the running one.
    if (k + 1 == C.PitStopList.size()) {
      StartStint(C);
      UpdateStint(C, X.ElapsedTime, C.CurrentLap);
    }
  }

  // The end was recorded first and EndBranch left the time at 0, so the steps it skipped are made
  // up here. A start of 50000 and an end of 81000 give 31000.
  if (S.EndElapsed != 0 && S.StartElapsed < S.EndElapsed) {
    S.SectionTime = SpanOf(S.StartElapsed, S.EndElapsed);
    NoteSectionEntry(C, L, s);
    WriteLateStartRow(C, sec, S, X, L);
    ApplyPersonalBest(C, s, S, L);
    UpdateBestSection(C, s);
  }
}

// Completes the pit stop that belongs to lap Lp. EndBranch must have set the entry's SectionTime
// before the call, as the fuel test below reads it.
void PitExit(TCompetitorInfo& C, TSectionTimes& E, const TCrossingInfo& X, int32_t Lp) {
  auto& list = C.PitStopList;
  // An exit needs a new stop when none is listed or when the last one was finished at an earlier
  // elapsed time. A stop opened by StartBranch has no section time yet and is completed instead.
  if (list.empty() || (list.back().SectionTime >= 1 && list.back().ElapsedTime < X.ElapsedTime)) {
    list.emplace_back();
    C.PitStops = static_cast<int64_t>(list.size());
  }
  // Walks back past stops of later laps, so an exit belonging to an older lap does not overwrite a
  // newer stop.
  int64_t k = static_cast<int64_t>(list.size()) - 1;
  while (k >= 0 && list[k].Lap > Lp) --k;
  if (k < 0) {
    C.PitStops = static_cast<int64_t>(list.size());
    return;
  }
  TSectionTimes& P = list[k];
  P.Section = E.Section;
  P.ElapsedTime = static_cast<int32_t>(X.ElapsedTime);
  P.TOD = X.TOD;
  P.EndElapsed = Low32(X.TOD);
  P.EndDateTime = X.CrossingDateTime;
  P.GapOnTrack = static_cast<int32_t>(X.GapOnTrack);
  P.PriorCar = X.PriorCar;
  // Within one day the times of day are subtracted directly. If the end is not after the start, as
  // when midnight lies between, the full date-times decide.
  if (E.StartElapsed < P.EndElapsed) {
    P.SectionTime = P.EndElapsed - E.StartElapsed;
  } else if (P.EndDateTime > P.StartDateTime) {
    int64_t t = Trunc((P.EndDateTime - P.StartDateTime) * 86400000.0 * SectionTimeFactor());
    // A stop cannot last longer than the session has run, so such a result becomes 0: after 3600
    // seconds, at a factor of 1, the limit is 3600000.
    if (static_cast<double>(t) > LiveSession.ElapsedSeconds * 1000.0 * SectionTimeFactor()) t = 0;
    P.SectionTime = static_cast<int32_t>(t);
  }
  if (P.Lap == 0) P.Lap = Lp;
  P.Status = X.CrossingStatus;
  if (P.TrackStatus.empty()) P.TrackStatus = X.TrackStatus;
  // A long enough stop that is not under a red flag restarts the lap's fuel count. Testing for a
  // value above 0 first avoids writing to a lap that has nothing to reset.
  if (C.Laps >= 0 && C.Laps < static_cast<int32_t>(C.LapTimes.size()) && E.TrackStatus != "R" &&
      E.SectionTime > MinimumPitStopTime && std::as_const(C.LapTimes)[Lp].FuelUsed > 0)
    C.LapTimes[Lp].FuelUsed = 0;
  // Moves forward only, so a late exit for an older lap does not turn the last pit lap back.
  if (Lp > C.LastPitLap) C.LastPitLap = Lp;
}

void EndBranch(TCompetitorInfo& C, int32_t s, const TSectionData& sec, const TCrossingInfo& X, int32_t L) {
  // The lap the section started on: read only, so that walking back over
  // laps the car holds no data for makes no entry.
  const TLapTimesArray& laps = C.LapTimes;
  // A section may start on one lap and end on a later one. If it started on lap 4 and L is 5, lap
  // 5 has no start for it, so the walk stops at 4. If no lap has a start, it ends at lap 0.
  int32_t Lp = L;
  while (Lp >= 1 && Lp < static_cast<int32_t>(laps.size()) &&
         (s >= static_cast<int32_t>(laps[Lp].Sections.size()) || laps[Lp].Sections[s].StartElapsed == 0))
    --Lp;
  if (Lp < 0) return;
  if (static_cast<int32_t>(C.LapTimes.size()) <= Lp) C.LapTimes.resize(Lp + 1);
  // A section that ended already (the walk back found a pit stop laps ago)
  // takes at most its elapsed time: its lap is written only then, so that
  // it does not read as changed at every later end of the section.
  if (const auto& held = laps[Lp].Sections; s < static_cast<int32_t>(held.size()) && held[s].EndElapsed != 0) {
    if (held[s].ElapsedTime == 0 && X.ElapsedTime > 0)
      C.LapTimes[Lp].Sections[s].ElapsedTime = static_cast<int32_t>(X.ElapsedTime);
    return;
  }
  auto& secs = C.LapTimes[Lp].Sections;
  if (static_cast<int32_t>(secs.size()) <= s) secs.resize(s + 1);
  TSectionTimes& E = secs[s];
  E.Section = sec.Name;
  E.Lap = Lp;
  E.EndElapsed = Low32(X.TOD);
  if (X.ElapsedTime > 0) E.ElapsedTime = static_cast<int32_t>(X.ElapsedTime);
  if (E.TOD == 0) E.TOD = X.TOD;
  E.GapOnTrack = static_cast<int32_t>(X.GapOnTrack);
  // The flag at the end crossing stands for the whole section; the personal best and the averages
  // judge the entry by it.
  E.TrackStatus = X.TrackStatus;
  E.Status = X.CrossingStatus;
  // Counts down: 10 at the start and 7 at the end mean 3 used. The subtraction must come before
  // the next statement overwrites the starting count.
  if (E.PushToPassCount > 0 && X.PushToPassCount < E.PushToPassCount)
    E.PushToPassUsed = E.PushToPassCount - X.PushToPassCount;
  E.PushToPassCount = X.PushToPassCount;
  E.SectionRank = X.SectionRank;

  // Without a known start (the car was first seen between the lines) there is
  // no section time to take: the end alone would give the time of day.
  if (E.StartElapsed == 0) {
    // A time of 0 keeps the entry out of the personal bests, and StartBranch can still fill it in
    // if the start arrives later.
    E.SectionTime = 0;
    NoteSectionEntry(C, Lp, s);
  } else {
    // Set before the calls below, since the pit stop, the averages, the log row and the bests all
    // depend on this time.
    E.SectionTime = SpanOf(E.StartElapsed, E.EndElapsed);
    NoteSectionEntry(C, Lp, s);
    if (sec.Name == PitSectionName && LiveSession.ElapsedSeconds > 0 && SectionBeginsWithAny(LiveSession.TrackStatus, "GRY"))
      PitExit(C, E, X, Lp);
    UpdateAverageSectionTimes(C, s);
    WriteEndRow(C, sec, C.LapTimes[Lp].Sections[s], X, Lp);
    ApplyPersonalBest(C, s, C.LapTimes[Lp].Sections[s], Lp);
    UpdateBestSection(C, s);
  }
  RunningAverages(C, s);
}

void Stints(TCompetitorInfo& C, const TCrossingInfo& X) {
  // A prefix test: car numbers beginning with "SC" get no stint handling here.
  if (C.Number.rfind("SC", 0) == 0) return;
  if (X.TimeLine == TrackData.ControlLine) StartStint(C);
  const bool onCourse = C.TrackStatus != "K" && C.TrackStatus != "C";
  if (X.TimeLine == PitInLine && onCourse) UpdateStint(C, X.ElapsedTime, X.Lap);
  if (X.TimeLine == PitOutLine && onCourse && X.TrackStatus != "K") {
    // Leaving the pits opens a new stint when there is none, when the last one already has its end
    // (normally set at the pit-in line), or when the car is not active.
    if (C.Stints.empty() || C.Stints.back().EndTime > 0 || C.Status != "Active") {
      EndStint(C, X.ElapsedTime, X.Lap);
    } else if (C.Stints.back().StartLap == X.Lap) {
      // The stint is still open and began on this very lap, so its start moves to the pit exit.
      // StartStint is called afterwards, once the new values are in place, to bring its row into
      // step.
      TStint& st = C.Stints.back();
      st.StartTime = static_cast<int32_t>(X.ElapsedTime);
      st.StartLap = X.Lap;
      // Stored as a fraction of a day: 43200000 becomes 0.5.
      st.StartTOD = static_cast<double>(X.TOD) / 86400000.0;
      StartStint(C);
    }
  }
}

}  // namespace

bool CrossingMatchesLine(const std::string& crossedLine, const std::string& line) {
  if (crossedLine == line) return true;
  // Works in one direction only: a crossing of "P1" counts for "T1", but a crossing of "T1" does
  // not count for "P1".
  const size_t p = crossedLine.find('P');
  if (p == std::string::npos) return false;
  if (crossedLine.size() != line.size()) return false;
  std::string asTrack = crossedLine;
  asTrack[p] = 'T';
  return asTrack == line;
}

int64_t TimeOfDaySpan(int64_t startTod, int64_t endTod) {
  int64_t t = endTod - startTod;
  if (t < 0) t += kDayMs;
  return t;
}

void ProcessSectionTime(TCompetitorInfo& C, const TCrossingInfo& X) {
  const size_t N = TrackData.SectionList.size();
  const size_t lines = TrackData.TimeLines.size();
  // Both best lists are given room for every section up front, so later code can index them by
  // section.
  if (C.BestSectors.Sections.size() < N) C.BestSectors.Sections.resize(N);
  if (SessionBestSectors.Sections.size() < N) SessionBestSectors.Sections.resize(N);

  // Before the session's clock runs the crossing belongs to the car's last
  // completed lap; a crossing under the green belongs to the lap in progress
  // also in the race's first second, before the clock record says so (the
  // field's start crossings open lap 1).
  const bool Running = LiveSession.ElapsedSeconds > 0 || SectionBeginsWithAny(X.TrackStatus.str(), "G");
  // With Laps at 5 and CurrentLap at 6, the crossing goes to lap 5 before the clock runs and to
  // lap 6 afterwards. A negative lap skips the sections, but Stints still runs.
  const int32_t L = Running ? C.CurrentLap : C.Laps;
  if (L >= 0) {
    if (L < static_cast<int32_t>(C.LapTimes.size())) {
      GrowLap(C.LapTimes[L], N, lines);
    } else {
      C.LapTimes.resize(L + 1);
      GrowLap(C.LapTimes[L], N, lines);
    }
    // The names the crossing matches (CrossingMatchesLine), made once for
    // all sections: the line itself and, for a pit line, its track line.
    const std::string& crossed = X.TimeLine;
    // Stays empty when the name has no "P"; the matching below checks for that, so an empty line
    // name is not taken for it.
    std::string asTrack;
    if (const size_t p = crossed.find('P'); p != std::string::npos) {
      asTrack = crossed;
      asTrack[p] = 'T';
    }
    auto matches = [&](const std::string& line) { return line == crossed || (!asTrack.empty() && line == asTrack); };
    // Goes through the whole list because one crossing can end a section and start the next.
    for (size_t i = 0; i < N; ++i) {
      const TSectionData& sec = TrackData.SectionList[i];
      const int32_t s = static_cast<int32_t>(i);
      if (matches(sec.StartLine)) {
        if (sec.Name != "LAP") StartBranch(C, s, sec, X, L);
      } else if (matches(sec.EndLine)) {
        if (sec.Name != "LAP") EndBranch(C, s, sec, X, L);
      }
    }
  }
  Stints(C, X);
}

void UpdateAverageSectionTimes(TCompetitorInfo& C, int32_t s) {
  if (s < 0 || s >= static_cast<int32_t>(TrackData.SectionList.size())) return;
  const TSectionData& sec = TrackData.SectionList[s];
  auto entryOf = [&](int32_t lap) -> const TSectionTimes* {
    if (lap < 0 || lap >= static_cast<int32_t>(C.LapTimes.size())) return nullptr;
    const auto& secs = std::as_const(C.LapTimes)[lap].Sections;
    return s < static_cast<int32_t>(secs.size()) ? &secs[s] : nullptr;
  };
  // Finds the newest lap with a time for the section, stopping at lap 0. With no laps at all F
  // becomes 0 and entryOf gives null, which is handled as yellow below.
  int32_t F = static_cast<int32_t>(C.LapTimes.size()) - 1;
  while (F >= 1 && (!entryOf(F) || entryOf(F)->SectionTime < 1)) --F;
  if (F < 0) F = 0;

  const TSectionTimes* f = entryOf(F);
  const bool ovalQualifying = TrackData.OvalTrack && LiveSession.RunType == "Q";
  // An empty flag counts as green, and in oval qualifying so does any other flag; a missing entry
  // counts as yellow.
  const bool yellow = !f || (!f->TrackStatus.empty() && f->TrackStatus[0] != 'G' && !ovalQualifying);
  if (yellow) {
    // A yellow average is set once: with one set, the scan below (back
    // through the whole race when the yellow laps are few) would change
    // nothing.
    if (s < static_cast<int32_t>(YellowLap.Sections.size()) && YellowLap.Sections[s].SectionTime != 0) return;
    const TSectionScanResult r = ScanSectionLaps(C, s, kScanYellowLap, F, 0, YellowLapsToAverage);
    if (r.Count > 0) {
      TSectionTimes& y = AverageEntry(YellowLap, s);
      if (y.SectionTime == 0) y.SectionTime = static_cast<int32_t>(r.Sum / r.Count);
    }
    return;
  }

  // A pit section has no green average: nothing to scan the laps for.
  if (HasLetter(sec.SectionType, 'P')) return;
  const TSectionScanResult r = ScanSectionLaps(C, s, kScanGreenLap, F, ProjectionTimeOf(C, s), LapsToAverage);
  if (r.Count == 0) return;
  const int64_t average = r.Sum / r.Count;
  // The car's own projection is refreshed before the leader test, so cars that may not change the
  // default time still get theirs.
  SetProjection(C, s, average);
  TSectionTimes& d = AverageEntry(DefaultLap, s);
  // Only the leader replaces a default time once one is set.
  if (d.SectionTime != 0 && d.Lap >= 0 && C.Rank != 1) return;
  d.SectionTime = static_cast<int32_t>(average);
  d.Lap = C.CurrentLap;
  // Only sections of type "S" are added up, so others that may overlap them do not count twice.
  // The sum is taken after the new time is stored.
  int64_t total = 0;
  for (size_t i = 0; i < DefaultLap.Sections.size() && i < TrackData.SectionList.size(); ++i)
    if (TrackData.SectionList[i].SectionType == "S") total += DefaultLap.Sections[i].SectionTime;
  DefaultLap.LapTime = total;
}

void RebuildCompetitorSectionTimes(TCompetitorInfo& C, bool all) {
  SectionBestsChanged(C);
  if (!all) {
    const int32_t lap = C.CurrentLap;
    const int32_t line = C.Live.LastTimeLine;
    if (lap >= 0 && lap < static_cast<int32_t>(C.LapTimes.size()) && line >= 0 &&
        line < static_cast<int32_t>(C.LapTimes[lap].Crossings.size())) {
      // A copy, because processing may resize the lap's lists and leave a reference into them
      // dangling.
      TCrossingInfo copy = C.LapTimes[lap].Crossings[line];
      ProcessSectionTime(C, copy);
    }
    return;
  }
  const size_t N = TrackData.SectionList.size();
  C.BestSectors.Sections.resize(N);
  // Cleared first, or a best whose crossing no longer exists would outlive the rebuild.
  for (auto& e : C.BestSectors.Sections) e.SectionTime = 0;
  for (size_t si = 0; si < N; ++si) {
    const TSectionData& sec = TrackData.SectionList[si];
    const int32_t startLine = FindTimeLine(sec.StartLine, false);
    const int32_t endLine = FindTimeLine(sec.EndLine, false);
    // A section whose lines the track does not have is skipped: its lap entries stay as they are
    // and its best stays at 0.
    if (startLine < 0 || endLine < 0) continue;
    const bool endsAtControl = endLine == TrackData.ControlLineIndex;
    // The laps are looked at read only; a lap's entry is made only when it
    // takes a section time.
    const TLapTimesArray& laps = C.LapTimes;
    for (size_t i = 0; i < laps.size(); ++i) {
      const TLapTimes& held = laps[i];
      const TCrossingInfo* start =
          startLine < static_cast<int32_t>(held.Crossings.size()) ? &held.Crossings[startLine] : nullptr;
      // The control line crossing that ends a lap is stored with the next lap, so the last section
      // of lap 4 finds its end under lap 5. The newest lap has no next one and gets no such time.
      const TLapTimes* endLap = endsAtControl ? (i + 1 < laps.size() ? &laps[i + 1] : nullptr) : &held;
      const TCrossingInfo* end =
          endLap && endLine < static_cast<int32_t>(endLap->Crossings.size()) ? &endLap->Crossings[endLine] : nullptr;
      int64_t o = start ? start->ElapsedTime : -1;
      const int64_t a = end ? end->ElapsedTime : -1;
      // Lap 1 without a start crossing began with the session, at elapsed
      // time 0.
      if (i == 1 && o < 0) o = 0;
      // Missing crossings read as -1. Lap 1 may start at 0, while other laps need a start above 0,
      // and an end is needed in each case.
      if (!((i == 1 || o > 0) && a > 0)) continue;
      TLapTimes& lap = C.LapTimes[i];
      if (lap.Sections.size() != N) lap.Sections.resize(N);
      TSectionTimes& e = lap.Sections[si];
      e.Lap = static_cast<int32_t>(i);
      e.Section = sec.Name;
      e.SectionTime = static_cast<int32_t>(std::max<int64_t>(a - o, 0));
      if (e.ElapsedTime == 0) e.ElapsedTime = static_cast<int32_t>(std::max<int64_t>(a - LiveSession.StartTime, 0));
      e.StartElapsed = static_cast<int32_t>(o);
      e.StartDateTime = start ? start->CrossingDateTime : 0.0;
      e.EndElapsed = static_cast<int32_t>(a);
      e.PriorCar = end->PriorCar;
      e.GapOnTrack = static_cast<int32_t>(end->GapOnTrack);
      e.TOD = end->TOD;
      e.Status = end->CrossingStatus;
      e.TrackStatus = end->TrackStatus;
      e.EndDateTime = end->CrossingDateTime;
      if (!IgnoreInLapSectionTimes || lap.LapStatus == "T") {
        TSectionTimes& best = C.BestSectors.Sections[si];
        if (best.SectionTime <= 0 || best.SectionTime > e.SectionTime) best = e;
      }
    }
  }
  // The loop rewrote entries without calling NoteSectionEntry, so what earlier scans of this car's
  // laps kept is dropped.
  ForgetLapScans(C);
  ResumBestSectors(C);
  // Taken again so that the best lap carries the rebuilt sections; a FastLap outside the list
  // leaves it unchanged.
  if (C.FastLap >= 0 && C.FastLap < static_cast<int32_t>(C.LapTimes.size())) C.BestLap = C.LapTimes[C.FastLap];
}

void DeleteEmptyPitStops(ArrayOfCompetitors& Cars) {
  for (TCompetitorInfo& C : Cars) {
    // A stop whose time PitExit set to 0 for exceeding the session's length goes as well, not just
    // one without an exit.
    std::erase_if(C.PitStopList, [](const TSectionTimes& S) { return S.SectionTime == 0; });
    C.PitStops = static_cast<int64_t>(C.PitStopList.size());
  }
}
