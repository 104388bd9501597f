#pragma once
// What a clock window shows: one pure function per clock type over a copy
// of the model values the type reads (taken under the model's read guard by
// CopyClockInputs), the clock's own state and its label as it is now. A face
// gives the label's new text, and where the type says so a caption and
// colours; nothing here touches a widget or the model.
//
//   TClockInputs In = CopyClockInputs(View, Type, Settings);   // under TModelReadGuard
//   TClockFace F = ClockFace(Type, In, State, Label);
//
// Also here: the flag colours, the colour stages, the font searches over a
// text-measure callback, and the small rules of the clock's commands.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/RecordBasics.h"
#include "model/SessionRecords.h"
#include "windows/clocks/core/ClockTypes.h"

class TModelView;

constexpr TColor kClockWhite = 0x00FFFFFF;
constexpr TColor kClockBlack = 0x00000000;
constexpr TColor kClockLime = 0x0000FF00;
constexpr TColor kClockRed = 0x000000FF;
constexpr TColor kClockAqua = 0x00FFFF00;
constexpr TColor kClockYellow = 0x0000FFFF;

// One colour stage: from this value (seconds) down the label takes Color.
struct TStages {
  double Time = 0;
  TColor Color = 0;
};

// What the faces read of one car.
struct TClockCar {
  std::string Number;
  int32_t Rank = 0;
  int32_t Laps = 0;
  int32_t CurrentLap = 0;
  int32_t ProjectedLaps = 0;
  int64_t ElapsedTime = 0;
  int64_t FastTime = 0;
  int64_t StartPosition = 0;
  int32_t RollingAverage = 0;
  int32_t AverageLapOverride = 0;
  std::string Status;
  double FuelCapacity = 0;
  double LastLapFuelUsed = 0;  // FuelUsed of the lap record numbered by Laps (0 without one)
  bool HasPitStop = false;     // the pit-stop log is not empty
  TSectionTimes LastPitStop;   // its last entry
  double EstimatedDistance = 0;
  int32_t CurrentSection = 0;
  std::string LastLineName;
};

// The model values a tick reads, copied under the read guard.
struct TClockInputs {
  TSessionInfo View;  // the view's session; the lap types write their counts into this copy
  TSessionInfo Live;
  TClockCar Team;                     // the team car's copy
  std::optional<TClockCar> TeamEntry;  // the view list's entry at the team car's index
  std::optional<TClockCar> Leader;     // slot 1 of the view order, with at least 2 entries
  int32_t LeaderValue = 0;             // the sort value kept in that slot
  size_t OrderSize = 0;                // entries of the view order
  bool BestLapP1Valid = false;         // the best-lap order has slot 1 on a car
  std::vector<TClockCar> Cars;         // the view list (Most Improved only)
  size_t FlagPeriodCount = 0;
  std::string PreviousFlag;       // the second-to-last period's flag
  int32_t PreviousFlagStart = 0;  // and its start and the last one's (elapsed time)
  int32_t LastFlagStart = 0;
  std::string TeamSectionName;  // the section the team car's entry is in ("" outside the list)
  bool BioMetricCarFound = false;
  int32_t LeaderAverageLapTime = 0;
  // The main settings the types read.
  int32_t PitStopTime = 0;
  double FuelFlowRate = 0;
  int32_t ResultsDigits = 3;
};

// The main settings copied with the inputs.
struct TClockSettings {
  int32_t PitStopTime = 0;
  double FuelFlowRate = 0;
  int32_t ResultsDigits = 3;
};

// Copies what the type reads; the caller holds the model's read guard.
TClockInputs CopyClockInputs(const TModelView& View, TClockType Type, const TClockSettings& Settings);

// The clock's own values (never taken from the model).
struct TClockState {
  TColor ClockColor = kClockWhite;
  TColor WindowColor = kClockWhite;  // the window's own colour (the stages' fall-back)
  TDateTime TargetTime = 0;
  int32_t BaseTime = 0;
  int32_t GuaranteedGreen = 0;
  std::vector<TStages> Stages;
  int32_t MinimumPitTime = 0;
  int32_t BoxToOutTime = 0;
  bool HideBorders = false;
  // The penalty clock waits for the green flag with its penalty (a day
  // fraction) ready.
  bool PenaltyWaiting = false;
  TDateTime PenaltyTime = 0;
};

// The label as it is before the tick.
struct TClockLabel {
  std::string Text;
  TColor Background = kClockWhite;
  TColor TextColor = kClockBlack;
};

struct TClockFace {
  std::optional<std::string> Text;  // unset: the label keeps its text
  std::optional<std::string> Caption;
  std::optional<TColor> Background;
  std::optional<TColor> TextColor;
};

// The checked type's face. May throw where a type is not guarded (the
// tick then ends early); the guarded types keep the label's text instead.
TClockFace ClockFace(TClockType Type, TClockInputs& In, TClockState& State, const TClockLabel& Label);

// The flag colours of a flag text's first character (background, text);
// none for an empty text or a letter without colours.
std::optional<std::pair<TColor, TColor>> FlagColors(const std::string& Flag);

// The label's background for a value v (seconds) from the stages, in the
// order they were entered; the window's colour when v is not below the
// last stage. None without stages.
std::optional<TColor> StageColor(const std::vector<TStages>& Stages, double Value, TColor WindowColor);

// ---- Font sizes --------------------------------------------------------------

struct TTextSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
// The size of a text at a font size in points.
using TTextMeasure = std::function<TTextSize(int32_t Points, const std::string& Text)>;

// The first fit: the largest size at which "X" stays below the client
// height and the sample below the client width (each the first size from 8
// points up that reaches it, less one), the smaller of the two.
int32_t FirstFitFontSize(const TTextMeasure& Measure, const std::string& Sample, int32_t ClientWidth,
                         int32_t ClientHeight);
// The overflow fit: the first size from 8 points up at which "X" reaches
// the client height, or the text's width plus 5 the client width, the
// smaller of the two.
int32_t OverflowFontSize(const TTextMeasure& Measure, const std::string& Text, int32_t ClientWidth,
                         int32_t ClientHeight);
// Weather's shrink: the first size from 8 points up at which the text
// reaches the client width, less one, or Current when that is smaller.
int32_t WeatherFontSize(const TTextMeasure& Measure, const std::string& Text, int32_t ClientWidth, int32_t Current);
// The sample text the first fit sizes the font for.
std::string FontSample(TClockType Type, const std::string& LabelText);

// ---- Texts and rules of the commands -------------------------------------------

// A number with at most Precision significant digits and Decimals
// decimals (scientific notation when the integer part is longer).
std::string FixedDigits(double Value, int Precision, int Decimals);
// A time of day text ("14:05:30.250", "2:05 PM"; "*" marks ignored), or a
// date and time ("12/17/2026 2:05 PM"), as a date-time; false when the
// text is no time.
bool ReadTimeOfDay(const std::string& Text, TDateTime& Value);
// The text with every "*" removed.
std::string WithoutStars(const std::string& Text);
// The penalty prompt's default: "4:00" for a session code of two or more
// characters beginning "A", else "8:00".
std::string PenaltyDefault(const std::string& SessionCode);
// The opacity (0..255) of a transparency answer in percent (above 100
// counts as 100; at least 10); none for an answer that is no whole number.
std::optional<int32_t> OpacityOfPercent(const std::string& Answer);
// The percent the transparency prompt shows for an opacity.
int32_t PercentOfOpacity(int32_t Opacity);
// The message for a stage count that is no whole number.
std::string StageCountMessage(const std::string& Answer);
// The caption of a guaranteed green clock (amounts in time units).
std::string GuaranteedGreenCaption(int32_t GuaranteedGreen, int32_t BaseTime, int32_t TimeFactor);
// The caption of the pit launch clock.
std::string PitLaunchCaption(const std::string& Number, int32_t MinimumPitTime, int32_t BoxToOutTime,
                             int32_t TimeFactor);
