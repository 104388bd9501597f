/*
 * Holds the storage of the live session's shared state and the operations that clear it, in three
 * depths. ResetSessionInfo returns the session record to its waiting state but keeps what
 * identifies the run; FreeCompetitorObjects releases what the cars own and empties the car list;
 * ResetLiveModel does the latter and then gives each listed global its start value. All three hold
 * FeedBufferLock while they work, and the lock is recursive because ResetLiveModel calls
 * FreeCompetitorObjects with it held.
 */
#include "model/CompetitorRecords.h"
#include "model/LiveModel.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/TimeUnits.h"
#include "model/ChampionshipPoints.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTelemetry.h"
#include "model/TrackSections.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/PitEstimate.h"
#include "model/RefreshFlags.h"
#include "model/ReplayRecords.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "model/TrackSections.h"
#include "model/SectionBests.h"

// Every global of the live model with its start value, in one list: the
// definitions below and ResetLiveModel come from it, so the two cannot
// drift apart. FeedBufferLock is not in it (a lock is never reset).
using TCounterBlock = std::array<uint8_t, 32>;

// clang-format off
#define KORVANE_LIVE_MODEL_GLOBALS(X) \
  X(ArrayOfCompetitors, LiveCompetitors, {}) \
  X(TCompetitorInfo, TeamCarInfo, {}) \
  X(int32_t, TeamCarIndex, -1) \
  X(TSessionInfo, LiveSession, {}) \
  X(TTrackData, TrackData, {}) \
  X(TArrayOfScoreboard, PositionOrder, {}) \
  X(TArrayOfScoreboard, BestLapOrder, {}) \
  X(TArrayOfScoreboard, QRollingOrder, {}) \
  X(TArrayOfScoreboard, NonTowOrder, {}) \
  X(TArrayOfScoreboard, ClassOrder, {}) \
  X(TArrayOfScoreboard, StatusOrder, {}) \
  X(TArrayOfScoreboard, TrackOrder, {}) \
  X(TArrayOfScoreboard, PitOrder, {}) \
  X(TArrayOfScoreboard, CombinedOrder, {}) \
  X(ArrayOfLeaders, ClassList, {}) \
  X(ArrayOfLeaders, ClassLeaders, {}) \
  X(std::vector<std::vector<TLapInfo>>, PerLapOrder, {}) \
  X(std::vector<uint64_t>, PerLapOrderStamps, {}) \
  X(TLapsLedMarks, LapsLedMarks, {}) \
  X(TLapTimes, SessionBestSectors, {}) \
  X(TLapTimes, DefaultLap, {}) \
  X(TLapTimes, YellowLap, {}) \
  X(std::vector<TSectionTimes>, MinimumSectionTimes, {}) \
  X(std::vector<TLapDetails>, CrossingsByLap, {}) \
  X(std::vector<TLineCrossings>, CrossingsByLine, {}) \
  X(std::vector<TLapDetails>, LineCrossingOrder, {}) \
  X(TLapTimesArray, LeaderLapList, {}) \
  X(int32_t, ProjectionLapTime, 0) \
  X(std::string, TeamCarNumbers, {}) \
  X(uint8_t, ShowMinutes, 0) \
  X(ArrayOfFlagInfo, FlagPeriods, {}) \
  X(TReplayState, ReplayState, {}) \
  X(ArrayOfTelemLog, TelemetryLogs, {}) \
  X(ArrayOfHeatMap, HeatMap, {}) \
  X(ArrayOfCompetitors*, ViewCompetitors, &LiveCompetitors) \
  X(TArrayOfScoreboard*, ViewScoreboard, &PositionOrder) \
  X(TSessionInfo, ViewSession, {}) \
  X(std::string, FeedMessage, {}) \
  X(int32_t, MaxLapsLed, 0) \
  X(std::vector<int32_t>, PointsByPosition, {}) \
  X(int32_t, LapLedBonus, 0) \
  X(int32_t, MostLedBonus, 0) \
  X(TCounterBlock, SessionCountersA, {}) \
  X(TCounterBlock, SessionCountersB, {}) \
  X(uint8_t, SplitsChanged, 0) \
  X(uint8_t, LapsChanged, 0) \
  X(uint8_t, BestLapsChanged, 0) \
  X(std::atomic<bool>, ExcelExportPending, false) \
  X(uint8_t, ClassesChanged, 0) \
  X(std::string, CustomTrackRecord, {}) \
  X(std::string, SessionFilter, {}) \
  X(int32_t, PitStopTime, 15000) \
  X(int32_t, PitStopRange, 5000) \
  X(double, FuelFlowRate, 0) \
  X(int32_t, MinimumPitStopTime, 0) \
  X(int32_t, MinimumRequiredTime, 0) \
  X(int32_t, PitBoxToPitOutTime, 0) \
  X(uint8_t, HideInactive, 0) \
  X(double, FuelCapacity, 18.5) \
  X(uint32_t, Shaded, 0xC0C0C0) \
  X(uint32_t, Title, 0xC0C0C0) \
  X(uint32_t, LappedCar, 0xC0C0C0) \
  X(uint32_t, DeltaR1, 0x0000FF) \
  X(uint32_t, DeltaR2, 0x0045FF) \
  X(uint32_t, DeltaR3, 0x00A5FF) \
  X(uint32_t, DeltaR, 0xCBC0FF) \
  X(uint32_t, DeltaG, 0x008000) \
  X(uint32_t, SessionBest, 0x800080) \
  X(uint32_t, PersonalBest, 0x00FF00) \
  X(uint32_t, MapCarColor, 0xFF0000) \
  X(uint32_t, Warn, 0x00A5FF) \
  X(uint32_t, Alert, 0x0000FF) \
  X(uint32_t, AlternateTireColor, 0x0000FF) \
  X(uint32_t, PassAroundColor, 0x00A5FF) \
  X(uint32_t, DefaultCarColor, 0) \
  X(int32_t, GrowFont, 0) \
  X(uint8_t, BoldFont, 0) \
  X(int32_t, MaxLapTime, 1200000) \
  X(int32_t, MaxTrackTime, 1800000) \
  X(int32_t, TimeDecimals, 3) \
  X(int32_t, MaxStintTime, 10800000) \
  X(int32_t, TowThreshold, 70000) \
  X(uint8_t, TowFilter, 0) \
  X(int32_t, RowsToShade, 1) \
  X(uint8_t, SectionRankByPercent, 0) \
  X(uint8_t, ExcludeOtherClasses, 0) \
  X(std::string, StraightLines, ",SF,SFT,T1,T1T,BS,T3,T3T,FS,") \
  X(int32_t, TemplateValue, 40) \
  X(int32_t, MapCarValue, 3) \
  X(int32_t, LapFactor, 5) \
  X(int32_t, FastLapMargin, 200) \
  X(int32_t, PitLaneState, -1) \
  X(int32_t, QTargetValue, -1) \
  X(int32_t, LapsToAverage, 3) \
  X(int32_t, YellowLapsToAverage, 1) \
  X(std::string, PitSectionName, "PIT") \
  X(std::string, PitInLine, {}) \
  X(std::string, PitOutLine, {}) \
  X(int32_t, PitInLineIndex, -1) \
  X(int32_t, PitOutLineIndex, -1) \
  X(int32_t, PitSectionIndex, -1) \
  X(std::string, PitInCommitLine, {}) \
  X(std::string, BlendLine, {}) \
  X(uint8_t, IgnoreInLapSectionTimes, 0) \
  X(uint8_t, UseSectionTime, 0) \
  X(double, BlueFlagThreshold, 0.25) \
  X(std::string, FeedBuffer, {}) \
  X(uint8_t, WriteToDatabase, 1) \
  X(uint8_t, JumpingFlag, 0)
// clang-format on

#define KORVANE_DEFINE_GLOBAL(Type, Name, Start) Type Name = Start;
// Each entry expands to a definition here and to an assignment in ResetLiveModel, so its start
// value must be valid in both. A type with a comma outside parentheses would be split into two
// macro arguments; the 32-byte array therefore needs its alias TCounterBlock. The two view
// pointers start at the live lists, and a reset points them there again.
KORVANE_LIVE_MODEL_GLOBALS(KORVANE_DEFINE_GLOBAL)
#undef KORVANE_DEFINE_GLOBAL

std::recursive_mutex FeedBufferLock;

// ---- Operations -------------------------------------------------------

void ResetSessionInfo() {
  std::lock_guard<std::recursive_mutex> guard(FeedBufferLock);
  TSessionInfo& s = LiveSession;

  // The run type follows from the exact name, case included: "Race" gives R, while "race" or an
  // empty name gives U. The line ranking depends on these letters, R for a race and Q for
  // qualifying.
  if (s.RunName.empty()) s.RunName = "Unknown";
  if (s.RunName == "Race")
    s.RunType = "R";
  else if (s.RunName == "Qualifying" || s.RunName == "Indy Qualifying")
    s.RunType = "Q";
  else if (s.RunName == "Practice")
    s.RunType = "P";
  else
    s.RunType = "U";

  // From here on the fields take their values for a session that has not begun. RunName and Series
  // are only filled in when empty, so a name already known survives.
  s.SessionCode.clear();
  s.TimeToGo = "0";
  s.TimeOfDay = "0:00:00";
  s.RaceTime = "0:00:00";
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
  // These two do not start at 0: the leader count begins at 1, and -1 stands for no car.
  s.LeaderCount = 1;
  s.FirstCarChecker = -1;
  // The factor is carried over, not cleared, because the session's times are counted in its units.
  s.TimeFactor = TimeFactorOrOne(s.TimeFactor);

  MaxLapsLed = 0;
  // Emptying ClassList is followed by ClassListReplaced here and in FreeCompetitorObjects; code
  // that empties the list elsewhere must keep the pair together.
  ClassList.clear();
  ClassListReplaced();
}

namespace {

// Drops one owned object: gives it the chance to release what it holds, and
// lets go of the handle whatever happens there.
void DropObject(TObjectRef& Object) {
  // An empty handle is left alone, and the handle is empty afterwards, so dropping the same one
  // twice does nothing the second time.
  if (!Object) return;
  try {
    Object->Release();
  } catch (...) {
    // A picture that cannot be released is dropped all the same.
  }
  Object.reset();
}

// Empties a telemetry sample list, then drops it.
void DropTelemetry(TTelemetryListRef& List) {
  // Both calls share one try block: if Clear throws, Release is skipped, but the handle is still
  // let go and the exception does not reach the caller. One bad list therefore cannot stop the
  // release of the other cars' objects.
  if (!List) return;
  try {
    List->Clear();
    List->Release();
  } catch (...) {
  }
  List.reset();
}

}  // namespace

// Releases the picture and telemetry of each car, then empties the lists built on the cars. Any
// pointer or index into LiveCompetitors is invalid after this call.
void FreeCompetitorObjects() {
  std::lock_guard<std::recursive_mutex> guard(FeedBufferLock);
  for (TCompetitorInfo& c : LiveCompetitors) {
    DropObject(c.CarImage);
    DropTelemetry(c.CurrentLapTelemetry);
    DropTelemetry(c.TelemetryLapB.Telemetry);
    DropTelemetry(c.LastLapTelemetry);
    DropTelemetry(c.TelemetryLapA.Telemetry);
    // Laps hold telemetry handles of their own, besides the four in the car record, so they must
    // be dropped before the list is cleared.
    c.LapTimes.ForEachHeld([](size_t, TLapTimes& lap) { DropTelemetry(lap.Telemetry); });
  }
  LiveCompetitors.clear();
  ForgetDeferredRealignment();
  ForgetSectionBests();
  // Places count from 1, so slot 0 stays as the unused head, and resize creates it if the order
  // was empty. The remaining orders are not touched here; their rows may still hold indexes of
  // cars that are gone, so readers must check them against LiveCompetitors.
  PositionOrder.resize(1);  // slot 0 only
  BestLapOrder.resize(1);
  ClassList.clear();
  ClassListReplaced();
  SessionCountersA.fill(0);
  SessionCountersB.fill(0);
}

void ResetLiveModel() {
  // Held over the whole reset, so a thread that takes the same lock cannot see the model half
  // cleared.
  std::lock_guard<std::recursive_mutex> guard(FeedBufferLock);
  FreeCompetitorObjects();  // releases the objects the cars own before the list goes
#define KORVANE_RESET_GLOBAL(Type, Name, Start) Name = Start;
  // This goes further than the call above: settings such as TowThreshold return to their start
  // values, PositionOrder and BestLapOrder lose slot 0 too, and LiveSession is replaced whole,
  // including the names ResetSessionInfo keeps.
  KORVANE_LIVE_MODEL_GLOBALS(KORVANE_RESET_GLOBAL)
#undef KORVANE_RESET_GLOBAL
  // Globals of the track and fuel units, defined with them.
  TrackMapFile.clear();
  // These globals are outside the list, so their reset values are written by hand; a start value
  // changed at the definition must be changed here as well.
  StintStartLine.clear();
  StintEndLine.clear();
  UseIndividualMaxLaps = false;
  LiveSectionsDecimals = 4;
}
