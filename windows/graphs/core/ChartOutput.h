#pragma once
// What a graph window's popup commands do to the chart, headless: the data
// rows the clipboard copy and the CSV file write, the chart-wide look
// commands (line width, point size, left-axis limits, extrapolated laps) and
// the per-car look commands of ppmEditCar.
//
//   const std::string Text = ChartClipboardText(Chart, Decimals);
//   const std::string Csv = ChartCsvText(Chart, Decimals);   // UTF-8; WriteCsvFile stores CP1252

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/chart/ChartModel.h"

class TGraphCore;
class IUserPrompts;
struct TCompetitorInfo;

// A value as the output writes it: rounded to 6 significant digits, then
// fixed-point with Decimals decimals (scientific beyond 6 digits before the
// point), in the user's decimal separator.
std::string ChartValueText(double Value, int32_t Decimals);

struct TChartDataRow {
  std::string Key;                            // the row's X: the points' X, or "h:mm:ss"
  std::vector<std::optional<double>> Values;  // per series in chart order; none is a blank
};
// One row per distinct X of the points of all series, in order of X, each
// point's value in its own X's row (a series with n points at one X has n
// rows there); the key is the X (a whole number as such), or on a
// date-time axis its time of day.
std::vector<TChartDataRow> ChartDataRows(const TChartModel& Chart);

// "#", TAB, each title quoted and followed by TAB; rows of the key, TAB and
// each value (or a blank) followed by TAB; lines end with CR alone.
std::string ChartClipboardText(const TChartModel& Chart, int32_t Decimals);
// "#," and each title quoted (inner quotes doubled, made spreadsheet-safe)
// followed by ","; rows of the key, "," and each value followed by "," or
// " ," for a blank; lines end with CR LF.
std::string ChartCsvText(const TChartModel& Chart, int32_t Decimals);

// ---- Look of the whole chart --------------------------------------------------

// GraphLineWidth applied: 0 or less makes every series vanish; otherwise a
// visible line gets the width, twice it for a title with "-" but no "-Lap".
void ApplyLineWidth(TChartModel& Chart, int32_t Width);
// Every line series gets points of that size.
void ApplyPointSize(TChartModel& Chart, int32_t Size);

// The two left-axis prompts of "Set Min/Max" by chart type, answered and
// applied; false when an answer was not a number (the axis untouched). The
// ends offered are the shown ones: Shown (the drawn axis's) when given,
// else the chart's (its data's with the margin on the ends it takes from
// the data).
bool SetLeftAxisLimits(TGraphCore& Core, IUserPrompts* Prompts, std::optional<TAxisRange> Shown = std::nullopt);

// ---- Look of one car --------------------------------------------------------

enum class TCarLook { Color, Width, Shape, Size };
// The command's caption and prompt for car Car ("Color" has none).
std::string CarLookCaption(TCarLook Look, const std::string& Car);
std::string CarLookPrompt(TCarLook Look);
// The field of the car record the command sets.
int32_t& CarLookField(TCompetitorInfo& Car, TCarLook Look);
