/*
 * Brings one car record level with another through a set of Level overloads, picked by the type of
 * the member at hand. The small overloads handle texts, shared objects and lists; those for
 * sections, crossings, laps, telemetry, drivers and stints walk a record member by member and hand
 * its texts and lists to the small ones. LevelCarValues and LevelCarRecords cover two separate
 * halves of a car, and LevelCarCopy runs both. The lap lists are emptied instead of copied. No
 * lock is taken, so the caller must keep the source car from changing during a call.
 */
#include "model/CarCopy.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/TelemetryRecords.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Every member of each record is listed below: a member added to one of these
// records must be added here too (the size checks stop the build until then,
// and the copy test compares every stored member).
static_assert(sizeof(TSectionTimes) == 136, "a member of TSectionTimes is missing from its Level below");
// These sizes belong to one platform and standard library, because strings and lists differ in
// size between library implementations. When a check fails after a member was added, write the
// member into the matching function first and change the number last; changing the number alone
// silences the check and leaves the copy short.
static_assert(sizeof(TCrossingInfo) == 120, "a member of TCrossingInfo is missing from its Level below");
static_assert(sizeof(TLapTimes) == 592, "a member of TLapTimes is missing from its Level below");
static_assert(sizeof(TTelemetryData) == 680, "a member of TTelemetryData is missing from its Level below");
static_assert(sizeof(TTeamDriver) == 256, "a member of TTeamDriver is missing from its Level below");
static_assert(sizeof(TStint) == 264, "a member of TStint is missing from its Level below");
// A car has no Level of its own: its members are split between LevelCarValues and LevelCarRecords,
// and a new one belongs in exactly one of them. A car also holds other records inside itself, such
// as Live, so a change to one of those can move this number too.
static_assert(sizeof(TCompetitorInfo) == 12552, "a member of TCompetitorInfo is missing from its Level below");

namespace {

// Texts here are short (numbers, names, flags): the test runs inline.
[[gnu::always_inline]] inline void Level(std::string& to, const std::string& from) {
  const size_t n = from.size();
  // Different lengths already prove the texts differ, so the characters are read only when the
  // lengths match.
  if (n == to.size()) {
    const char* a = to.data();
    const char* b = from.data();
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    // Reached with i equal to n only when no character differed. For "12" against "14" the loop
    // stops at i = 1 while n is 2, so the text is assigned; two empty texts give n = 0 and return
    // here at once.
    if (i == n) return;
  }
  to = from;
}

// A shared text: the same text is the same pointer, nothing to compare.
[[gnu::always_inline]] inline void Level(TSharedText& to, const TSharedText& from) {
  if (!(to == from)) to = from;
}

// An owned object: the same object under the same ownership is left alone.
template <class T>
void Level(std::shared_ptr<T>& to, const std::shared_ptr<T>& from) {
  // Comparing the pointers alone is not enough: two shared pointers can name the same object yet
  // keep different owners alive. Neither being ordered before the other means they share one
  // owner. Two empty pointers pass the test as well, and skipping the assignment saves touching
  // the reference count.
  if (to.get() == from.get() && !to.owner_before(from) && !from.owner_before(to)) return;
  // Shares the object and does not duplicate it, so a later change made inside the object is seen
  // through both cars. The object held before is released here and is destroyed if this was its
  // last owner.
  to = from;
}

// These declarations must stand above the list template. Its call to Level for an entry finds only
// overloads declared before it, since lookup by argument type does not search an unnamed
// namespace. A new record type that is to be kept in a list needs its declaration here too.
void Level(TSectionTimes& to, const TSectionTimes& from);
void Level(TCrossingInfo& to, const TCrossingInfo& from);
void Level(TTeamDriver& to, const TTeamDriver& from);
void Level(TStint& to, const TStint& from);

// A list: the entries both have are levelled in place, the rest removed or
// copied.
template <class T>
void Level(std::vector<T>& to, const std::vector<T>& from) {
  // Cutting the surplus first ensures that the list is no longer than its source, which the two
  // steps below rely on. With 5 entries against 3, entries 3 and 4 go, three are levelled and
  // nothing is appended.
  if (to.size() > from.size()) to.erase(to.begin() + std::ptrdiff_t(from.size()), to.end());
  // Entries are paired by place, not by any identity. If the source gains a new first entry, each
  // later pair differs and is rewritten; the result is still right, only more work.
  for (size_t i = 0; i < to.size(); ++i) Level(to[i], from[i]);
  // Appends what the source has beyond the shared part: with 2 entries against 4, source entries 2
  // and 3 are copied whole. This may move the list to new storage, so pointers or references to
  // its entries must not be kept across a refresh.
  to.insert(to.end(), from.begin() + std::ptrdiff_t(to.size()), from.end());
}

void Level(TSectionTimes& to, const TSectionTimes& from) {
  // Members that are not texts, lists or shared objects are assigned without a test, here and in
  // the records below, as comparing them first would save nothing. If such a member becomes a text
  // or a list, switch it to Level; plain assignment would still be correct but would copy it at
  // each refresh.
  to.Lap = from.Lap;
  Level(to.Section, from.Section);
  to.SectionTime = from.SectionTime;
  to.SectionRank = from.SectionRank;
  to.ElapsedTime = from.ElapsedTime;
  to.TOD = from.TOD;
  to.StartElapsed = from.StartElapsed;
  to.EndElapsed = from.EndElapsed;
  to.StartDateTime = from.StartDateTime;
  to.EndDateTime = from.EndDateTime;
  to.GapOnTrack = from.GapOnTrack;
  Level(to.PriorCar, from.PriorCar);
  Level(to.Status, from.Status);
  Level(to.TrackStatus, from.TrackStatus);
  to.PassedCount = from.PassedCount;
  to.Passes = from.Passes;
  // Reserved members are carried over like the others, because they count towards the record's
  // size and its stored contents.
  to.Reserved92 = from.Reserved92;
  to.PushToPassCount = from.PushToPassCount;
  to.PushToPassUsed = from.PushToPassUsed;
  to.Reserved101 = from.Reserved101;
  to.LoopTime = from.LoopTime;
}

// The crossings of a lap reach this through the list template, so a lap that gained one crossing
// has its earlier ones levelled in place and only the new one copied.
void Level(TCrossingInfo& to, const TCrossingInfo& from) {
  Level(to.Car, from.Car);
  to.ElapsedTime = from.ElapsedTime;
  to.TOD = from.TOD;
  Level(to.TrackStatus, from.TrackStatus);
  Level(to.CrossingStatus, from.CrossingStatus);
  to.Lap = from.Lap;
  Level(to.PriorCar, from.PriorCar);
  to.GapOnTrack = from.GapOnTrack;
  to.Reserved68 = from.Reserved68;
  to.PushToPassCount = from.PushToPassCount;
  Level(to.TimeLine, from.TimeLine);
  to.Reserved85 = from.Reserved85;
  to.SectionRank = from.SectionRank;
  to.Reserved105 = from.Reserved105;
  to.CrossingDateTime = from.CrossingDateTime;
}

// The deepest of the records: its sections and crossings are lists of records with texts of their
// own, so refreshing an unchanged lap still reads through all of them.
void Level(TLapTimes& to, const TLapTimes& from) {
  to.Rank = from.Rank;
  to.ClassRank = from.ClassRank;
  to.Lap = from.Lap;
  to.LapTime = from.LapTime;
  to.ElapsedTime = from.ElapsedTime;
  to.TOD = from.TOD;
  Level(to.GapToLeader, from.GapToLeader);
  Level(to.GapToAhead, from.GapToAhead);
  to.Passes = from.Passes;
  to.PassedCount = from.PassedCount;
  Level(to.LapStatus, from.LapStatus);
  Level(to.TrackStatus, from.TrackStatus);
  Level(to.Driver, from.Driver);
  to.GapOnTrack = from.GapOnTrack;
  to.MinimumGap = from.MinimumGap;
  to.MinGapOnStraights = from.MinGapOnStraights;
  Level(to.PriorCar, from.PriorCar);
  Level(to.TowStatus, from.TowStatus);
  to.LeaderLap = from.LeaderLap;
  to.ClassLeaderLap = from.ClassLeaderLap;
  to.Reserved120 = from.Reserved120;
  to.FuelUsed = from.FuelUsed;
  to.FuelTotal = from.FuelTotal;
  Level(to.StopInfo, from.StopInfo);
  to.Reserved164 = from.Reserved164;
  to.PushToPassRemaining = from.PushToPassRemaining;
  to.FTwoOTValue = from.FTwoOTValue;
  to.Reserved176 = from.Reserved176;
  to.TrackTemp = from.TrackTemp;
  to.AmbTemp = from.AmbTemp;
  to.Humidity = from.Humidity;
  to.Pressure = from.Pressure;
  to.WindSpeed = from.WindSpeed;
  Level(to.WindDirection, from.WindDirection);
  to.Reserved230 = from.Reserved230;
  to.WindChill = from.WindChill;
  to.RainToday = from.RainToday;
  to.RainYesterday = from.RainYesterday;
  to.Reserved262 = from.Reserved262;
  Level(to.Sections, from.Sections);
  Level(to.Crossings, from.Crossings);
  Level(to.Telemetry, from.Telemetry);
  to.TimeStamp = from.TimeStamp;
}

// Only TireCompound, LastLineName, LastLineFlag and Source are compared before writing; the rest
// is overwritten each time. A car carries several telemetry records, so this runs more than once
// per refresh.
void Level(TTelemetryData& to, const TTelemetryData& from) {
  to.HasPosition = from.HasPosition;
  to.LastCrossingDateTime = from.LastCrossingDateTime;
  to.SampleCount = from.SampleCount;
  to.FirstSampleTime = from.FirstSampleTime;
  to.LastLineTime = from.LastLineTime;
  to.Distance = from.Distance;
  to.Reserved37 = from.Reserved37;
  to.Speed = from.Speed;
  to.RPM = from.RPM;
  to.Gear = from.Gear;
  to.Brake = from.Brake;
  to.Throttle = from.Throttle;
  to.Steering = from.Steering;
  to.SpareChannel = from.SpareChannel;
  to.TirePressureFL = from.TirePressureFL;
  to.TireTempFL = from.TireTempFL;
  to.TirePressureFR = from.TirePressureFR;
  to.TireTempFR = from.TireTempFR;
  to.TirePressureRL = from.TirePressureRL;
  to.TireTempRL = from.TireTempRL;
  to.TirePressureRR = from.TirePressureRR;
  to.TireTempRR = from.TireTempRR;
  to.FuelUsed = from.FuelUsed;
  to.PushToPassTime = from.PushToPassTime;
  to.Reserved213 = from.Reserved213;
  to.StageValue1 = from.StageValue1;
  to.StageValue2 = from.StageValue2;
  to.Reserved237 = from.Reserved237;
  to.StageValue3 = from.StageValue3;
  to.Reserved253 = from.Reserved253;
  to.MaxSpeed = from.MaxSpeed;
  Level(to.TireCompound, from.TireCompound);
  to.PushToPassValue = from.PushToPassValue;
  to.PushToPassOn = from.PushToPassOn;
  to.PositionStatus = from.PositionStatus;
  to.Reserved306 = from.Reserved306;
  to.EstimatedDistance = from.EstimatedDistance;
  to.EstimateTime = from.EstimateTime;
  to.DisplayDistance = from.DisplayDistance;
  to.Reserved338 = from.Reserved338;
  to.BrakeFullScale = from.BrakeFullScale;
  to.CurrentSection = from.CurrentSection;
  to.LastTimeLine = from.LastTimeLine;
  to.LastTrackLineIndex = from.LastTrackLineIndex;
  Level(to.LastLineName, from.LastLineName);
  Level(to.LastLineFlag, from.LastLineFlag);
  to.LastLineElapsed = from.LastLineElapsed;
  to.MaxRPM = from.MaxRPM;
  to.Reserved394 = from.Reserved394;
  to.MaxValue = from.MaxValue;
  to.Reserved410 = from.Reserved410;
  to.SampleTOD = from.SampleTOD;
  to.Reserved458 = from.Reserved458;
  to.DistanceTime = from.DistanceTime;
  to.SampleTime = from.SampleTime;
  to.MapPosition = from.MapPosition;
  to.RPMTime = from.RPMTime;
  to.Reserved494 = from.Reserved494;
  Level(to.Source, from.Source);
  to.Altitude = from.Altitude;
  to.Latitude = from.Latitude;
  to.Longitude = from.Longitude;
  to.NewAltitude = from.NewAltitude;
  to.NewLatitude = from.NewLatitude;
  to.NewLongitude = from.NewLongitude;
  to.PositionTime = from.PositionTime;
  to.NewPositionTime = from.NewPositionTime;
}

// The whole driver is overwritten, DriverID included, so an entry that held another driver before
// keeps nothing of that driver.
void Level(TTeamDriver& to, const TTeamDriver& from) {
  to.DriverID = from.DriverID;
  to.DriverNumber = from.DriverNumber;
  Level(to.FirstName, from.FirstName);
  Level(to.LastName, from.LastName);
  Level(to.ShortName, from.ShortName);
  Level(to.DisplayName, from.DisplayName);
  Level(to.Hometown, from.Hometown);
  Level(to.Nationality, from.Nationality);
  Level(to.Grade, from.Grade);
  to.FastTime = from.FastTime;
  to.FastLap = from.FastLap;
  to.Laps = from.Laps;
  to.Reserved84 = from.Reserved84;
}

void Level(TStint& to, const TStint& from) {
  Level(to.SessionCode, from.SessionCode);
  Level(to.Number, from.Number);
  to.TransponderID = from.TransponderID;
  Level(to.DriverName, from.DriverName);
  to.StartLap = from.StartLap;
  to.EndLap = from.EndLap;
  to.StartTOD = from.StartTOD;
  to.EndTOD = from.EndTOD;
  to.StartTime = from.StartTime;
  to.EndTime = from.EndTime;
  to.Duration = from.Duration;
  Level(to.Status, from.Status);
  to.StartRank = from.StartRank;
  to.EndRank = from.EndRank;
  to.GreenLaps = from.GreenLaps;
  to.YellowLaps = from.YellowLaps;
  to.FastLap = from.FastLap;
  to.AverageLapTime = from.AverageLapTime;
  to.GreenLapTime = from.GreenLapTime;
  to.YellowLapTime = from.YellowLapTime;
  to.FastLapTime = from.FastLapTime;
  Level(to.Tires, from.Tires);
}

}  // namespace

// Writes the members in place and undoes nothing: if memory runs out halfway, the copy is a mix of
// old and new. A later call that completes puts that right, because it does not depend on what the
// copy held.
void LevelCarValues(TCompetitorInfo& to, const TCompetitorInfo& from) {
  // Needed for correctness, not just speed: with one car as both arguments, the clear calls below
  // would empty that car's own lap lists.
  if (&to == &from) return;
  Level(to.Number, from.Number);
  Level(to.CarNumber, from.CarNumber);
  to.TransponderID = from.TransponderID;
  to.Reserved20 = from.Reserved20;
  Level(to.FirstName, from.FirstName);
  Level(to.LastName, from.LastName);
  Level(to.Country, from.Country);
  Level(to.LapStatus, from.LapStatus);
  Level(to.Make, from.Make);
  Level(to.DriverName, from.DriverName);
  Level(to.Drivers, from.Drivers);
  to.ClassIndex = from.ClassIndex;
  to.Rank = from.Rank;
  to.PreviousRank = from.PreviousRank;
  to.Laps = from.Laps;
  to.FastLap = from.FastLap;
  to.SecondBestLap = from.SecondBestLap;
  to.TrackPosition = from.TrackPosition;
  to.GapOnTrack = from.GapOnTrack;
  to.MinimumGap = from.MinimumGap;
  to.MinGapOnStraights = from.MinGapOnStraights;
  to.TrackGapToTeamCar = from.TrackGapToTeamCar;
  to.Reserved132 = from.Reserved132;
  to.ProjectedLaps = from.ProjectedLaps;
  to.ElapsedTime = from.ElapsedTime;
  to.LapTime = from.LapTime;
  to.FastTime = from.FastTime;
  to.SecondBestTime = from.SecondBestTime;
  to.TOD = from.TOD;
  // Has to be carried over because a copy cannot work it out: CountClassLapsLed counts through
  // LapTimes, and with that list empty it would set LapsLed to 0.
  to.LapsLed = from.LapsLed;
  to.StartPosition = from.StartPosition;
  to.PitStops = from.PitStops;
  to.LastPitLap = from.LastPitLap;
  to.TCLValue = from.TCLValue;
  to.NonTowFastTime = from.NonTowFastTime;
  to.NonTowFastLap = from.NonTowFastLap;
  to.NonTowRank = from.NonTowRank;
  to.AverageLapTime = from.AverageLapTime;
  to.RollingAverage = from.RollingAverage;
  to.AverageLapOverride = from.AverageLapOverride;
  Level(to.GapToLeader, from.GapToLeader);
  Level(to.GapToAhead, from.GapToAhead);
  Level(to.Status, from.Status);
  Level(to.GapToReference, from.GapToReference);
  to.GapToLeaderLaps = from.GapToLeaderLaps;
  to.GapToAheadLaps = from.GapToAheadLaps;
  to.GapToLeaderTime = from.GapToLeaderTime;
  to.GapToAheadTime = from.GapToAheadTime;
  Level(to.LiveGapToLeader, from.LiveGapToLeader);
  Level(to.LiveGapToAhead, from.LiveGapToAhead);
  Level(to.PriorCar, from.PriorCar);
  Level(to.TowStatus, from.TowStatus);
  to.LastSpeed = from.LastSpeed;
  to.BestSpeed = from.BestSpeed;
  to.Pace = from.Pace;
  // Ranks and gaps are taken as the car holds them; nothing is ranked or formatted here. The copy
  // therefore shows the outcome of the last UpdateClassRanks pass over the source car.
  to.ClassRank = from.ClassRank;
  to.ClassGapToLeaderLaps = from.ClassGapToLeaderLaps;
  to.ClassGapToAheadLaps = from.ClassGapToAheadLaps;
  to.ClassGapToLeaderTime = from.ClassGapToLeaderTime;
  to.ClassGapToAheadTime = from.ClassGapToAheadTime;
  to.FrozenClassGapLaps = from.FrozenClassGapLaps;
  to.FrozenLapsDown = from.FrozenLapsDown;
  to.PassAround = from.PassAround;
  Level(to.TrackStatus, from.TrackStatus);
  to.Points = from.Points;
  to.Reserved394 = from.Reserved394;
  to.EntrantPoints = from.EntrantPoints;
  to.ChassisPoints = from.ChassisPoints;
  to.EnginePoints = from.EnginePoints;
  to.Hidden = from.Hidden;
  to.Reserved411 = from.Reserved411;
  Level(to.HomeTown, from.HomeTown);
  Level(to.Chassis, from.Chassis);
  Level(to.Aero, from.Aero);
  Level(to.Engine, from.Engine);
  Level(to.Tires, from.Tires);
  Level(to.Nation, from.Nation);
  Level(to.Sponsor, from.Sponsor);
  Level(to.TeamName, from.TeamName);
  Level(to.ClassName, from.ClassName);
  to.Reserved507 = from.Reserved507;
  to.RankTrend = from.RankTrend;
  to.BestLapTrend = from.BestLapTrend;
  to.LapTimeTrend = from.LapTimeTrend;
  to.GapToLeaderTrend = from.GapToLeaderTrend;
  to.GapToAheadTrend = from.GapToAheadTrend;
  to.OverallBestTime = from.OverallBestTime;
  to.QualifyingTime = from.QualifyingTime;
  to.PrevBestTime = from.PrevBestTime;
  to.BestTimeTieBreak = from.BestTimeTieBreak;
  to.QualifyingPosition = from.QualifyingPosition;
  to.OverallRank = from.OverallRank;
  to.OverallBestLap = from.OverallBestLap;
  to.QRollingFirstLap = from.QRollingFirstLap;
  to.RaceRecordLaps = from.RaceRecordLaps;
  Level(to.ClassGapToLeader, from.ClassGapToLeader);
  Level(to.ClassGapToAhead, from.ClassGapToAhead);
  to.OverallBestSpeed = from.OverallBestSpeed;
  to.Reserved594 = from.Reserved594;
  Level(to.DriverIDs, from.DriverIDs);
  to.Reserved622 = from.Reserved622;
  to.TrackOrderKey = from.TrackOrderKey;
  to.Reserved662 = from.Reserved662;
  to.GreenFlagStops = from.GreenFlagStops;
  to.PushToPass = from.PushToPass;
  to.MarkerRank = from.MarkerRank;
  // Whatever laps the copy held are dropped at each refresh. Code that needs single laps must read
  // them from the car, since in a copy even the lap numbered by Laps is absent.
  to.LapTimes.clear();
  to.LapsByTime.clear();
  Level(to.BestLap, from.BestLap);
  to.Selected = from.Selected;
  to.FuelEconomyGreen = from.FuelEconomyGreen;
  to.FuelEconomyYellow = from.FuelEconomyYellow;
  to.FuelCapacity = from.FuelCapacity;
  to.PitWindowLaps = from.PitWindowLaps;
  to.LapScans = from.LapScans;  // a copy's memo starts empty, as for a whole copy
  to.LineChartCursor = from.LineChartCursor;
  to.CurrentLap = from.CurrentLap;
  to.Reserved4257 = from.Reserved4257;
  to.CarColor = from.CarColor;
  to.PenColor = from.PenColor;
  // The copy shares the picture object with the car. If the car later drops its picture, the copy
  // keeps the object alive until its own next refresh.
  Level(to.CarImage, from.CarImage);
  to.GraphColor = from.GraphColor;
  to.GraphShape = from.GraphShape;
  to.GraphSize = from.GraphSize;
  to.GraphWidth = from.GraphWidth;
  to.StintMark = from.StintMark;
  to.Reserved4294 = from.Reserved4294;
  to.LastRecordElapsed = from.LastRecordElapsed;
  to.LastLineTime = from.LastLineTime;
  to.TimeToLine = from.TimeToLine;
  to.PPlusBase = from.PPlusBase;
  to.LastLapRank = from.LastLapRank;
  to.LastLapClassRank = from.LastLapClassRank;
  to.PPlusMark = from.PPlusMark;
  to.LeaderDelta = from.LeaderDelta;
  to.SectionDelta = from.SectionDelta;
  to.LiveDelta = from.LiveDelta;
  to.ProjectedLapTime = from.ProjectedLapTime;
  to.ClassOrderMark = from.ClassOrderMark;
  to.QTotalPlusBase = from.QTotalPlusBase;
  to.LivePosition = from.LivePosition;
  to.PlacesGained = from.PlacesGained;
  to.LiveClassPosition = from.LiveClassPosition;
  to.RollingLapTime = from.RollingLapTime;
  to.QRollingLaps = from.QRollingLaps;
  // QRollingLaps, QRollingTotal and QRollingText beside it are still copied, so in a copy they
  // stand without the list and must not be checked against it or rebuilt from it.
  to.QRollingLapList.clear();
  to.QRollingTotal = from.QRollingTotal;
  Level(to.QRollingText, from.QRollingText);
  to.QAttempt = from.QAttempt;
  to.Highlighted = from.Highlighted;
  to.QDay = from.QDay;
  to.QualifyingDriverID = from.QualifyingDriverID;
  Level(to.TireType, from.TireType);
  to.PushToPassCount = from.PushToPassCount;
  to.PushToPassActive = from.PushToPassActive;
  to.Passes = from.Passes;
  to.Reserved4452 = from.Reserved4452;
  to.BestPosition = from.BestPosition;
  to.WorstPosition = from.WorstPosition;
  Level(to.PitInCommitFlag, from.PitInCommitFlag);
  to.CrossingRecordValue = from.CrossingRecordValue;
  // Levelled inside the car's own storage, so a reference to the copy's Live record stays valid
  // across refreshes, unlike one to a list entry.
  Level(to.Live, from.Live);
  to.Reserved5066 = from.Reserved5066;
  Level(to.SpareTelemetry, from.SpareTelemetry);
  Level(to.CurrentLapTelemetry, from.CurrentLapTelemetry);
  Level(to.LastLapTelemetry, from.LastLapTelemetry);
  to.Reserved6946 = from.Reserved6946;
  to.Reserved6978 = from.Reserved6978;
  to.LiveDriverID = from.LiveDriverID;
  to.Reserved6986 = from.Reserved6986;
  to.CurrentLapStartTime = from.CurrentLapStartTime;
}

namespace {

// The other half of the copy: the records only the windows read of a copy.
void LevelCarRecords(TCompetitorInfo& to, const TCompetitorInfo& from) {
  // None of the members here is touched by LevelCarValues. A copy refreshed by that function alone
  // keeps these records as they were at its last full refresh, or as it was created.
  Level(to.PitStopList, from.PitStopList);
  Level(to.BestLapDelta, from.BestLapDelta);
  Level(to.BestSectors, from.BestSectors);
  Level(to.BestSectorsDelta, from.BestSectorsDelta);
  Level(to.BestSectorsClassDelta, from.BestSectorsClassDelta);
  Level(to.BestRollingLap, from.BestRollingLap);
  Level(to.BestRollingLapDelta, from.BestRollingLapDelta);
  Level(to.ProjectionLap, from.ProjectionLap);
  Level(to.SpareLap1, from.SpareLap1);
  Level(to.SpareLap2, from.SpareLap2);
  Level(to.BestNonTowLap, from.BestNonTowLap);
  // Stints are paired by place as well, so when the car only adds a stint at the end, the earlier
  // ones are compared and the new one is appended.
  Level(to.Stints, from.Stints);
  Level(to.SpareLap3, from.SpareLap3);
  Level(to.ReferenceLap, from.ReferenceLap);
  Level(to.TelemetryLapA, from.TelemetryLapA);
  Level(to.TelemetryLapB, from.TelemetryLapB);
}

}  // namespace

void LevelCarCopy(TCompetitorInfo& to, const TCompetitorInfo& from) {
  // LevelCarValues guards itself against this case; returning here also spares walking the records
  // of a car that is already level with itself.
  if (&to == &from) return;
  // The two halves write different members and read only from the source, so their order does not
  // matter. A member moved from one half to the other changes what callers of LevelCarValues alone
  // get to see.
  LevelCarValues(to, from);
  LevelCarRecords(to, from);
}
