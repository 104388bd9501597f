/*
 * Defines the storage of the shared session model with its starting values, the program-wide
 * settings, the diagnostic log and the two operations that empty the model. Log lines go through
 * one replaceable sink behind a lock of its own, separate from FeedBufferLock, which guards the
 * feed and model data. ResetSessionInfo returns the live session record to its waiting state but
 * keeps what identifies the run. FreeCompetitorObjects lets go of what the cars own before it
 * removes the cars.
 */
#include "model/VAKDB.h"
#include "model/Classes.h"

#include <utility>

// ---- Shared feed data and the diagnostic log --------------------------

std::string FeedBuffer;
std::recursive_mutex FeedBufferLock;
uint8_t WriteToDatabase = 1;
uint8_t JumpingFlag = 0;

namespace {

// The lock and the sink are static locals, built on first use, so a line logged while other
// globals are still being constructed finds both ready.
std::mutex& DebugLogSinkLock() {
  static std::mutex lock;
  return lock;
}

TDebugLogSink& DebugLogSinkSlot() {
  static TDebugLogSink sink;
  return sink;
}

}  // namespace

// Hands back the sink that was installed before, so a caller can put it back later. An empty Sink
// turns the log off.
TDebugLogSink SetDebugLogSink(TDebugLogSink Sink) {
  std::lock_guard<std::mutex> guard(DebugLogSinkLock());
  return std::exchange(DebugLogSinkSlot(), std::move(Sink));
}

void DebugLog(std::string_view Line) {
  try {
    // The sink runs with this non-recursive lock held, so a sink must not itself call DebugLog or
    // SetDebugLogSink on the same thread.
    std::lock_guard<std::mutex> guard(DebugLogSinkLock());
    if (DebugLogSinkSlot()) DebugLogSinkSlot()(Line);
  } catch (...) {
    // A log that cannot be written never interrupts the step that writes.
  }
}

// ---- Live model -------------------------------------------------------

ArrayOfCompetitors LiveCompetitors;
TCompetitorInfo TeamCarInfo;
int32_t TeamCarIndex = -1;
TSessionInfo LiveSession;
TTrackData TrackData;

TArrayOfScoreboard PositionOrder;
TArrayOfScoreboard BestLapOrder;
TArrayOfScoreboard QRollingOrder;
TArrayOfScoreboard NonTowOrder;
TArrayOfScoreboard ClassOrder;
TArrayOfScoreboard StatusOrder;
TArrayOfScoreboard TrackOrder;
TArrayOfScoreboard PitOrder;
TArrayOfScoreboard CombinedOrder;

ArrayOfLeaders ClassList;
ArrayOfLeaders ClassLeaders;
std::vector<std::vector<TLapInfo>> PerLapOrder;
TLapTimes SessionBestSectors;
TLapTimes DefaultLap;
TLapTimes YellowLap;
std::vector<TSectionTimes> MinimumSectionTimes;
std::vector<TLapDetails> CrossingsByLap;
std::vector<TLineCrossings> CrossingsByLine;
TLapTimesArray LeaderLapList;
int32_t ProjectionLapTime = 0;
std::string TeamCarNumbers;
uint8_t ShowMinutes = 0;
ArrayOfFlagInfo FlagPeriods;
TReplayState ReplayState;
ArrayOfTelemLog TelemetryLogs;
ArrayOfHeatMap HeatMap;

ArrayOfCompetitors* ViewCompetitors = &LiveCompetitors;
TArrayOfScoreboard* ViewScoreboard = &PositionOrder;
TSessionInfo ViewSession;

std::string FeedMessage;
int32_t MaxLapsLed = 0;
std::vector<int32_t> PointsByPosition;
int32_t LapLedBonus = 0;
int32_t MostLedBonus = 0;
std::array<uint8_t, 32> SessionCountersA{};
std::array<uint8_t, 32> SessionCountersB{};

uint8_t SplitsChanged = 0;
uint8_t LapsChanged = 0;
uint8_t BestLapsChanged = 0;
uint8_t ExcelExportPending = 0;
uint8_t ClassesChanged = 0;

// ---- Settings block ---------------------------------------------------

std::string TrackInfoOverride;
int32_t PitStopRange = 5000;
int32_t MinimumPitStopTime = 0;
int32_t MinimumRequiredTime = 0;
int32_t PitBoxToPitOutTime = 0;
uint8_t HideInactive = 0;
double FuelCapacity = 18.5;
uint32_t Shaded = 0xC0C0C0;
uint32_t Title = 0xC0C0C0;
uint32_t LappedCar = 0xC0C0C0;
uint32_t DeltaR1 = 0x0000FF;
// The lowest byte is red: 0x0045FF is red 255, green 69, blue 0, an orange.
uint32_t DeltaR2 = 0x0045FF;
uint32_t DeltaR3 = 0x00A5FF;
uint32_t DeltaR = 0xCBC0FF;
uint32_t DeltaG = 0x008000;
uint32_t SessionBest = 0x800080;
uint32_t PersonalBest = 0x00FF00;
uint32_t MapCarColor = 0xFF0000;
uint32_t Warn = 0x00A5FF;
uint32_t Alert = 0x0000FF;
uint32_t AlternateTireColor = 0x0000FF;
uint32_t PassAroundColor = 0x00A5FF;
uint32_t DefaultCarColor = 0;
int32_t GrowFont = 0;
uint8_t BoldFont = 0;
int32_t MaxLapTime = 1200000;
int32_t MaxTrackTime = 1800000;
int32_t TimeDecimals = 3;
int32_t MaxStintTime = 10800000;
int32_t TowThreshold = 70000;
uint8_t TowFilter = 0;
int32_t RowsToShade = 1;
uint8_t SectionRankByPercent = 0;
uint8_t ExcludeOtherClasses = 0;
// Each name has a comma on both sides, the first and last included, so a search for ",T1," finds
// T1 and does not stop at T1T.
std::string StraightLines = ",SF,SFT,T1,T1T,BS,T3,T3T,FS,";
int32_t TemplateValue = 40;
int32_t MapCarValue = 3;
int32_t LapFactor = 5;
int32_t FastLapMargin = 200;
int32_t PitLaneState = -1;
int32_t QTargetValue = -1;
int32_t LapsToAverage = 3;
int32_t YellowLapsToAverage = 1;
std::string PitSectionName = "PIT";
std::string PitInLine;
std::string PitOutLine;
int32_t PitInLineIndex = -1;
int32_t PitOutLineIndex = -1;
int32_t PitSectionIndex = -1;
std::string PitInCommitLine;
std::string BlendLine;
uint8_t IgnoreInLapSectionTimes = 0;
uint8_t UseSectionTime = 0;
double BlueFlagThreshold = 0.25;

// ---- Operations -------------------------------------------------------

void ResetSessionInfo() {
  // The lock is recursive, so a caller that already holds it, as the header asks, can enter again
  // without blocking itself.
  std::lock_guard<std::recursive_mutex> guard(FeedBufferLock);
  TSessionInfo& s = LiveSession;

  // The run name survives the reset and decides the run type. The match is exact and
  // case-sensitive: "Race" gives R, while "Race 2" or the filled-in "Unknown" gives U.
  if (s.RunName.empty()) s.RunName = "Unknown";
  if (s.RunName == "Race")
    s.RunType = "R";
  else if (s.RunName == "Qualifying" || s.RunName == "Indy Qualifying")
    s.RunType = "Q";
  else if (s.RunName == "Practice")
    s.RunType = "P";
  else
    s.RunType = "U";

  s.SessionCode.clear();
  s.TimeToGo = "0";
  s.TimeOfDay = "0:00:00";
  s.RaceTime = "0:00:00";
  // A series name already known is kept; the placeholder fills only an empty one.
  if (s.Series.empty()) s.Series = "Series";
  s.TrackStatus = "U";
  s.SessionState = "U";
  s.StatusText = "Waiting to Begin";

  s.RunSequence = 0;
  s.LeaderLap = 0;
  s.StartTime = 0;
  s.StartDate = 0;
  s.StartDateTime = 0;
  s.ElapsedSeconds = 0;
  s.TimeToGoSeconds = 0;
  s.LeadChanges = 0;
  s.SessionLaps = 0;
  s.LapsToGo = 0;
  s.NumYellows = 0;
  s.SpareCount = 0;
  s.RedTime = 0;
  s.YellowTime = 0;
  s.GreenTime = 0;
  s.SessionDuration = 0;
  s.CurrentDateTime = 0;
  s.FlagStart = 0;
  s.LeaderCount = 1;
  s.FirstCarChecker = -1;
  // A factor already set is kept. Zero becomes 1 because the projections divide by this factor.
  if (s.TimeFactor == 0) s.TimeFactor = 1;

  MaxLapsLed = 0;
  ClassList.clear();
  // Comes after the clear, so the call finds the list already empty.
  ClassListReplaced();
}

namespace {

// Drops one owned object: gives it the chance to release what it holds, and
// lets go of the handle whatever happens there.
void DropObject(TObjectRef& Object) {
  if (!Object) return;
  try {
    Object->Release();
  } catch (...) {
    // A picture that cannot be released is dropped all the same.
  }
  // Stands outside the try block, so the handle is let go even when Release throws.
  Object.reset();
}

// Empties a telemetry sample list, then drops it.
void DropTelemetry(TTelemetryListRef& List) {
  if (!List) return;
  try {
    // If Clear throws, Release is skipped, but the handle is still reset below.
    List->Clear();
    List->Release();
  } catch (...) {
  }
  List.reset();
}

}  // namespace

void FreeCompetitorObjects() {
  std::lock_guard<std::recursive_mutex> guard(FeedBufferLock);
  // The owned objects are released while the car records still exist; after the clear below there
  // is no handle left to reach them through.
  for (TCompetitorInfo& c : LiveCompetitors) {
    DropObject(c.CarImage);
    DropTelemetry(c.CurrentLapTelemetry);
    DropTelemetry(c.TelemetryLapB.Telemetry);
    DropTelemetry(c.LastLapTelemetry);
    DropTelemetry(c.TelemetryLapA.Telemetry);
    for (TLapTimes& lap : c.LapTimes) DropTelemetry(lap.Telemetry);
  }
  // The list object itself stays, so a ViewCompetitors that points at it remains valid and sees no
  // cars. References to single cars do not survive this line.
  LiveCompetitors.clear();
  // Entries above slot 0 refer to cars by their index in the list just emptied. On an order that
  // was still empty, the resize creates slot 0.
  PositionOrder.resize(1);  // slot 0 only
  BestLapOrder.resize(1);
  ClassList.clear();
  ClassListReplaced();
  SessionCountersA.fill(0);
  SessionCountersB.fill(0);
}
