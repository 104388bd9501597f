#pragma once
// What every column of the results grid shares: the display settings the
// columns read, the options the grid's popup menu hands them, the time,
// speed and number texts, and the reference cars (P1, the best-lap leader,
// the class leader, the team car).
//
// Each column of the grid turns one car into the text of one cell. The text
// is computed here, without a window, by plain functions of the car, the
// session record and the live model; windows/results writes it into the grid.
// Callers hold FeedBufferLock for the whole row: the live lists and orders
// do not change under a column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ChampionshipPoints.h"
#include "model/ColorSettings.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"

// ---- Display settings ---------------------------------------------------
// The settings the results columns read. Several are the model's own
// settings under the name the results grid knows them by; ShowMinutes and
// ExcludeOtherClasses are read under their model names.

// Largest number of decimals of the grid ("SessionResults" "Digits").
inline int32_t& ResultsDigits = TimeDecimals;
// Background of title cells ("Colors" "Title").
inline uint32_t& TitleColor = Title;
// The most laps any car led; championship points by finishing position; the
// bonus for a led lap and for the most laps led ("Points.txt").
inline int32_t& MostLapsLed = MaxLapsLed;
inline std::vector<int32_t>& PositionPoints = PointsByPosition;
inline int32_t& LapLedPoints = LapLedBonus;
inline int32_t& MostLedPoints = MostLedBonus;
// Shortest pit-lane time a stop must last, time units; 0 = none
// ("PitStops" "MinimumRequiredTime").
inline int32_t& MinimumRequiredStopTime = MinimumRequiredTime;
// Index in LiveCompetitors of the qualifying target car; -1 = none.
inline int32_t& QTargetCar = QTargetValue;
// How long after a crossing "Proj." keeps showing the lap just completed,
// time units; 0 = not at all ("SessionResults" "HoldTime").
extern double HoldTime;
// The default of the lap-time-remaining threshold ("SessionResults"
// "LTRThreshold").
constexpr double kDefaultLTRThreshold = 0.1;

// The grid's popup-menu options a column may take, read by the caller when
// it fills a row.
struct TResultColumnOptions {
  bool ShowAsSpeed = false;     // "Show As Speed": lap times as speeds
  bool FullName = false;        // "Full Name": "Name" shows the driver's display name
  bool LiveGapOnTrack = false;  // "LiveGapOnTrack": "TrackGap2Us" adds up the gaps along the road
  bool IncludeTowCar = false;   // "Include Tow Car": "Tow FL" / "Tow LL" name the tow car
  double LTRThreshold = kDefaultLTRThreshold;
  // Base lap of "LTR": 0 average lap, 1 best lap, 2 last lap, 3 P1's average
  // lap, 4 P1's best lap, 5 P1's last lap.
  int32_t LTRMode = 0;
};

// ---- Texts --------------------------------------------------------------

// The session's time factor k (times count 1 / (1000 k) seconds); 1 when the
// record holds none.
int32_t SessionFactor(const TSessionInfo& session);

// Decimals of a time: the smaller of the session's Decimals and
// ResultsDigits, at least 0.
int32_t ResultDecimals(const TSessionInfo& session);

// A number of seconds as the grid shows times: FormatSeconds' compact form
// while ShowMinutes is on, else fixed-point rounded to 7 significant digits;
// the locale's decimal separator.
std::string ResultSecondsText(double seconds, int32_t decimals);

// A time in time units of the session: value / 1000 / k seconds with
// ResultDecimals(session) decimals.
std::string ResultTimeText(double value, const TSessionInfo& session);

// The compact FormatSeconds form whatever ShowMinutes says.
std::string CompactTimeText(double value, const TSessionInfo& session, int32_t decimals);

// A lap time that counts as none: 59:59.000 (3,599,000 units x the live
// time factor) or more.
bool IsNoLapTime(int64_t value);

// A stored speed in miles per hour as text: kilometres per hour when the
// session is metric, min(ResultsDigits, 3) decimals.
std::string ResultSpeedText(double mph, const TSessionInfo& session);
// Decimals of a speed: min(ResultsDigits, 3), at least 0.
int32_t SpeedDecimals();
// A speed already in the session's unit, with SpeedDecimals().
std::string SpeedValueText(double speed);

// Miles covered in `time` time units as miles per hour (kilometres per hour
// when metric); 0 when time is not above 0.
double SpeedOver(double miles, double time, const TSessionInfo& session);
// The speed text of one lap of the session's track in `time` units.
std::string LapSpeedText(double time, const TSessionInfo& session);

// Fixed-point text with exactly `digits` decimals after rounding to
// `precision` significant digits; the locale's separator.
std::string FixedText(double value, int precision, int digits);

// Whole numbers in decimal.
std::string IntText(int64_t value);

// ---- Model helpers ------------------------------------------------------

// The running states that show a gap rather than the state itself.
bool IsRunningStatus(std::string_view status);

// The car in `slot` of an order when the order holds the slot and its index
// is one of LiveCompetitors; nullptr otherwise.
const TCompetitorInfo* OrderCar(const TArrayOfScoreboard& order, size_t slot);
// P1: slot 1 of PositionOrder.
const TCompetitorInfo* P1Car();
// The best-lap leader: slot 1 of BestLapOrder.
const TCompetitorInfo* BestLapLeader();
// The leader of the car's class (ClassList entry of its class index).
const TCompetitorInfo* ClassLeaderOf(const TCompetitorInfo& car);

// Section s of a lap record, nullptr when the lap has none.
const TSectionTimes* SectionOf(const TLapTimes& lap, int32_t s);
// Section s of the track, nullptr when the track has none.
const TSectionData* TrackSection(int32_t s);
// Lap n of the car, nullptr when the car has no such lap.
const TLapTimes* LapOf(const TCompetitorInfo& car, int64_t n);
// The place of the car's best lap in its laps sorted by time: the first
// entry from which the lap times are not below FastTime (at most the last).
size_t BestLapPlace(const TCompetitorInfo& car);
// The lap time of the sorted-laps entry n places after the best lap; 0 when
// the list holds no such entry (or only entry 0).
int64_t LapTimeAfterBest(const TCompetitorInfo& car, int64_t n);
// Whether a flag text begins with one of the letters.
bool FlagIs(std::string_view flag, std::string_view letters);
