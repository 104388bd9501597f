#pragma once
// The lap times window's plain rules besides the build: how a cell looks
// (its marker letters turned into colours and a frame, then stripped), the
// hint over a cell, the texts and answers of the window's commands, and the
// lap invalidation in the live model.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/Colors.h"

class TModelView;
class TLapTimesCells;

// ---- Looks -----------------------------------------------------------------------

struct TLapLookSettings {
  TColor TitleColor = 0x00C0C0C0;
  TColor ShadeColor = 0x00C0C0C0;
  TColor WindowColor = 0x00FFFFFF;
  TColor FontColor = 0;
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor AlternateTireColor = 0x000000FF;
  TColor DefaultCarColor = 0;
  TColor TowLapColor = 8421504;
  int32_t RowsToShade = 1;
  std::string TeamCars;  // "7,12": the team car first
  bool CarColorRows = false;
  bool ShowAverages = true;
  int32_t CarNumberRow = 1;
  int32_t FirstLapRow = 2;
};

// The car heading a lap column.
struct TLapLookCar {
  bool Known = false;  // found among the view's cars
  std::string Number;
  TColor CarColor = 0;
  TColor PenColor = 0;
};

enum class TLapCellAlign { Center, Right };

struct TLapCellLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  std::string Text;  // markers stripped
  TLapCellAlign Alignment = TLapCellAlign::Center;
  int Indent = 0;         // pixels from the right edge when right-aligned
  bool Framed = false;    // "A": a frame in the alternate tyre colour
  TColor FrameColor = 0;
};

// The look of cell (Col, Row) with its text and its row's label (column 0).
TLapCellLook LapCellLook(const TLapLookSettings& S, int Col, int Row, const std::string& Text,
                         const std::string& RowLabel, const TLapLookCar& Car);

// ---- Hint --------------------------------------------------------------------------

struct THintContext {
  bool ShowAverages = true;
  bool VsLaps = true;
  bool SortByLapTimes = false;
  bool SectionAnalysis = false;
  int32_t SectionIndex = -1;
  int32_t CarNumberRow = 1;
  int32_t FirstLapRow = 2;
};
// The car and lap a cell names, as the hint reads them: the car of the
// column (of the ranking for rows 1 to 4 with averages), the lap of the row
// (the lap at the row's place in the sorted layout, the lap holding the
// cell's section time in the sorted section mode). CarIndex -1: no car.
struct TCellLap {
  int32_t CarIndex = -1;
  int64_t Lap = 0;
};
TCellLap LapTimesCellLap(const TModelView& View, const TLapTimesCells& Grid, int Col, int Row, const THintContext& X);
// The hint over a cell: "#12 (Lap 5) - " + driver, "#12 - " + name, or ""
// (no hint: column 0, outside the cells, a car not found). Call with the
// model's lock held.
std::string LapTimesHint(const TModelView& View, const TLapTimesCells& Grid, int Col, int Row,
                         const THintContext& X);

// ---- Commands ----------------------------------------------------------------------

// "# Laps To Average": the answer with "%" is a share of the leader's laps,
// without it a lap count (share 0). An answer that does not read leaves the
// value it would set.
struct TLapsToAverage {
  int32_t Laps = 0;
  double Fraction = 1.0;
};
void ApplyLapsToAverageAnswer(TLapsToAverage& Value, const std::string& Answer);
std::string LapsToAverageDefault(const TLapsToAverage& Value);

// "Exclude Slow Laps": MaxLapTime in seconds with the decimals, and the
// item's caption.
std::string SlowLapSeconds(int32_t MaxLapTime, int32_t TimeFactor, int32_t Decimals);
std::string ExcludeSlowLapsCaption(int32_t MaxLapTime, int32_t TimeFactor, int32_t Decimals);
// The answer in seconds as time units; nullopt when it does not read.
std::optional<int32_t> SlowLapAnswer(const std::string& Answer, int32_t TimeFactor);
std::string ExcludeShortStintCaption(int32_t MinStintLaps);

// "Invalidate Lap" in the live model: the lap's status becomes
// "INVALIDATED"; when it was the car's fast lap, the fastest lap left
// becomes the fast lap (the first of equal ones; none: FastTime 3,600,000 x
// the time factor, FastLap 0), BestLap its copy and the orders are built
// again. The lap validity (non-tow bests, optimal laps, the non-tow order)
// is worked out again in every case. Call with FeedBufferLock held.
struct TInvalidation {
  bool Done = false;  // the car holds the lap
  bool FastLapChanged = false;
  int32_t NewFastLap = 0;
};
TInvalidation InvalidateLap(int32_t CarIndex, int32_t Lap);
std::string InvalidateQuestion(const std::string& Car, int32_t Lap, int64_t LapTime, int32_t TimeFactor,
                               int32_t Decimals);
std::string InvalidatedMessage(const std::string& Car, int32_t Lap, const TInvalidation& Result);
