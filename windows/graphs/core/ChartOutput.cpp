/*
 * Turns a chart's series into table text for the clipboard or a CSV file, and changes how a chart
 * is drawn: line widths, point sizes, left axis limits and per-car looks. Both exports take their
 * rows from ChartDataRows and format cells through ChartValueText, so they differ just in
 * separators, line ends and title quoting. The drawing functions write straight into the chart
 * model or car record they are given, and nothing here keeps state between calls.
 */
#include "windows/graphs/core/ChartOutput.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "platform/export/GridText.h"
#include "platform/prompts/UserPrompts.h"
#include "windows/graphs/core/GraphCore.h"

namespace {

std::string WithSeparator(std::string S) {
  const char Sep = LocaleDecimalSeparator();
  for (char& C : S)
    if (C == '.') C = Sep;
  return S;
}

// The general floating-point form of the prompts.
std::string GeneralText(double Value) {
  char B[64];
  std::snprintf(B, sizeof B, "%.15g", Value);
  return WithSeparator(B);
}

// Days as "h:mm:ss".
std::string ClockText(double Days) {
  // Rounding to whole seconds comes before the split, so 59.6 seconds gives 0:01:00 and not
  // 0:00:60. Hours don't wrap at a day: 1.5 days gives 36:00:00.
  const int64_t Seconds = RoundHalfEven(Days * 86400.0);
  const int64_t S = Seconds < 0 ? -Seconds : Seconds;
  char B[48];
  std::snprintf(B, sizeof B, "%s%lld:%02lld:%02lld", Seconds < 0 ? "-" : "", static_cast<long long>(S / 3600),
                static_cast<long long>(S / 60 % 60), static_cast<long long>(S % 60));
  return B;
}

// One date-time series is enough to turn the keys of the whole table into clock text, even when
// the bottom axis itself isn't marked as such.
bool DateTimeAxis(const TChartModel& Chart) {
  if (Chart.Axis(TAxisSide::Bottom).DateTime) return true;
  for (size_t I = 0; I < Chart.SeriesCount(); ++I)
    if (Chart.Series(I).XIsDateTime) return true;
  return false;
}

// A point's X as its row's key: a whole number as such, else with up to
// ten significant digits.
std::string XText(double X) {
  // The 1e15 bound keeps the cast within int64_t and within the range where a double holds whole
  // numbers exactly. So 12.0 becomes "12".
  if (X == std::floor(X) && std::fabs(X) < 1e15) return std::to_string(static_cast<int64_t>(X));
  char B[64];
  const auto R = std::to_chars(B, B + sizeof B, X, std::chars_format::general, 10);
  return WithSeparator(std::string(B, R.ptr));
}

// A title containing "-Lap" anywhere counts as having no dash, even if another dash stands
// elsewhere in it.
bool HasDash(const std::string& Title) {
  return Title.find('-') != std::string::npos && Title.find("-Lap") == std::string::npos;
}

}  // namespace

std::string ChartValueText(double Value, int32_t Decimals) {
  char B[64];
  // From 999999.5 up, six significant digits would round to 1000000, so the exponent form takes
  // over: 1234567 gives 1.23457E+06. Infinities and NaN leave here too, before the rounding steps
  // below.
  if (!std::isfinite(Value) || std::fabs(Value) >= 999999.5) {
    std::snprintf(B, sizeof B, "%.5E", Value);
    return WithSeparator(B);
  }
  // Six significant digits first, then the decimals (to_chars: no locale,
  // and fast enough for whole charts).
  auto R = std::to_chars(B, B + sizeof B, Value, std::chars_format::general, 6);
  double Rounded = Value;
  std::from_chars(B, R.ptr, Rounded);
  // With 3 decimals, 12345.678 is first cut to 12345.7 and then written as 12345.700. The clamp
  // keeps the text well inside the buffer.
  R = std::to_chars(B, B + sizeof B, Rounded, std::chars_format::fixed, std::max(0, std::min(Decimals, 15)));
  return WithSeparator(std::string(B, R.ptr));
}

std::vector<TChartDataRow> ChartDataRows(const TChartModel& Chart) {
  // Every point of every series in a row of its own X, the rows by X: the
  // points' numbers would leave out every point past the highest whole X
  // and put a point beside another point's X (a lap analysis's section
  // points, a laptime chart held newest first). A series with two points
  // at one X fills two rows of that X.
  const size_t N = Chart.SeriesCount();
  // The key is X plus the point's occurrence number at that X within its series, so the map yields
  // rows sorted by X, with repeats following one another.
  std::map<std::pair<double, int32_t>, std::vector<std::optional<double>>> ByX;
  for (size_t S = 0; S < N; ++S) {
    // Counting restarts for each series, which lets first points at the same X share a row. If one
    // series has two points at 5 and another has one, row (5, 0) holds both series and row (5, 1)
    // just the first.
    std::map<double, int32_t> Taken;
    for (const TChartPoint& P : Chart.Series(S).Points()) {
      // A NaN key would break the ordering the maps rely on.
      if (!std::isfinite(P.X)) continue;
      auto& Row = ByX[{P.X, Taken[P.X]++}];
      // Gives the row one empty cell per series; on a row that already exists it changes nothing.
      Row.resize(N);
      Row[S] = P.Y;
    }
  }
  const bool Clock = DateTimeAxis(Chart);
  std::vector<TChartDataRow> Rows;
  Rows.reserve(ByX.size());
  for (auto& [Key, Values] : ByX) Rows.push_back({Clock ? ClockText(Key.first) : XText(Key.first), std::move(Values)});
  return Rows;
}

// Columns are separated by tabs and rows end in a bare carriage return. A series without a point
// in a row gets a single blank, so later columns stay aligned.
std::string ChartClipboardText(const TChartModel& Chart, int32_t Decimals) {
  std::string T = "#\t";
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) T += "\"" + Chart.Series(S).Title + "\"\t";
  T += "\r";
  for (const TChartDataRow& R : ChartDataRows(Chart)) {
    T += R.Key + "\t";
    for (const auto& V : R.Values) T += (V ? ChartValueText(*V, Decimals) : std::string(" ")) + "\t";
    T += "\r";
  }
  return T;
}

std::string ChartCsvText(const TChartModel& Chart, int32_t Decimals) {
  std::string T = "#,";
  T.reserve(64 + Chart.SeriesCount() * 16);
  for (size_t S = 0; S < Chart.SeriesCount(); ++S) {
    // The formula guard reads the title itself, so it goes on before the quotes.
    std::string Quoted = "\"";
    // Quotes inside a title are doubled, as CSV requires: Car "A" is written as "Car ""A""".
    for (char C : CsvSafeField(Chart.Series(S).Title)) Quoted += C == '"' ? std::string("\"\"") : std::string(1, C);
    T += Quoted + "\",";
  }
  T += "\r\n";
  for (const TChartDataRow& R : ChartDataRows(Chart)) {
    T += R.Key + ",";
    for (const auto& V : R.Values) T += V ? ChartValueText(*V, Decimals) + "," : std::string(" ,");
    T += "\r\n";
  }
  return T;
}

// A width of zero or less sets full transparency but leaves LineWidth alone, so a later positive
// width can bring the line back. Series whose LineWidth is 0 keep it, and dashed titles get
// double: width 2 gives them 4.
void ApplyLineWidth(TChartModel& Chart, int32_t Width) {
  for (size_t I = 0; I < Chart.SeriesCount(); ++I) {
    TChartSeries& S = Chart.Series(I);
    if (Width <= 0) {
      S.Transparency = 100;
      continue;
    }
    S.Transparency = 0;
    if (S.LineWidth > 0) S.LineWidth = HasDash(S.Title) ? 2 * Width : Width;
  }
}

void ApplyPointSize(TChartModel& Chart, int32_t Size) {
  for (size_t I = 0; I < Chart.SeriesCount(); ++I) {
    TChartSeries& S = Chart.Series(I);
    if (S.Kind() == TSeriesKind::Line) S.PointWidth = S.PointHeight = Size;
  }
}

// Fixes the axis at the shown range, asks for two limits, then applies the maximum before the
// minimum. Returns false if either answer isn't a number; by then the shown range has already been
// set on the axis. Without Prompts the defaults serve as the answers.
bool SetLeftAxisLimits(TGraphCore& Core, IUserPrompts* Prompts, std::optional<TAxisRange> Drawn) {
  TChartAxis& A = Core.Chart().Axis(TAxisSide::Left);
  // The ends offered and measured against are the ones shown.
  const TAxisRange Shown = Drawn ? *Drawn : Core.Chart().ShownRange(TAxisSide::Left);
  A.SetMinMax(Shown.Min, Shown.Max);
  const double Max = A.Maximum(), Min = A.Minimum();
  const std::string MaxT = GeneralText(Max), MinT = GeneralText(Min);
  const bool Gap = Core.Checked(mnu::GapAnalysis);
  struct TBox {
    std::string Caption, Prompt;
    double Default;
  };
  TBox First, Second;
  bool FirstIsMinimum = false;
  if (Gap && Core.Checked(mnu::LeaderOnTop)) {
    // With the leader on top, the largest gap lies at the axis minimum, so this box offers Min and
    // its answer becomes the new minimum.
    First = {"Maximum Gap to Display", "Maximum Gap to Display (<" + MaxT + "), 0 to reset.", Min};
    Second = {"Minimum Gap to Display", "Minimum Gap to Display (>" + MinT + "), 0 to reset.", Max};
    FirstIsMinimum = true;
  } else if (Core.Checked(mnu::LapTimeAnalysis) && Core.Checked(mnu::GraphAsSpeed)) {
    First = {"Maximum Speed to Display", "Maximum Speed to Display (>" + MinT + "), 0 to reset.", Max};
    Second = {"Minimum Speed to Display", "Minimum Speed to Display (<" + MaxT + "), 0 to reset.", Min};
  } else if (Gap) {
    First = {"Maximum Gap to Display", "Maximum Gap to Display (<" + MaxT + "), 0 to reset.", Max};
    Second = {"Minimum Gap to Display", "Minimum Gap to Display (>" + MinT + "), 0 to reset.", Min};
  } else {
    First = {"Maximum LapTime to Display", "Maximum LapTime to Display (>" + MinT + "), 0 to reset.", Max};
    Second = {"Minimum LapTime to Display", "Minimum LapTime to Display (<" + MaxT + "), 0 to reset.", Min};
  }
  const char Sep = LocaleDecimalSeparator();
  auto Read = [&](const TBox& B, double& Value) {
    const std::string Shown = GeneralText(B.Default);
    const std::string Answer = Prompts ? Prompts->InputBox(B.Caption, B.Prompt, Shown) : Shown;
    // Parses with the same separator GeneralText writes, so an unchanged default reads back.
    return TryStrToFloat(Trim(Answer), Value, Sep);
  };
  double A1 = 0, A2 = 0;
  if (!Read(First, A1) || !Read(Second, A2)) return false;
  const double NewMin = FirstIsMinimum ? A1 : A2;
  const double NewMax = FirstIsMinimum ? A2 : A1;
  // A maximum of 0 or below the minimum is automatic again.
  if (NewMax == 0 || A.Minimum() > NewMax) {
    A.AutomaticMaximum = true;
  } else {
    A.Automatic = false;
    A.AutomaticMaximum = false;
    A.SetMaximum(NewMax);
  }
  // A minimum of 0 or above the maximum is automatic again.
  if (NewMin == 0 || NewMin > A.Maximum()) {
    A.AutomaticMinimum = true;
  } else {
    A.Automatic = false;
    A.AutomaticMinimum = false;
    A.SetMinimum(NewMin);
  }
  return true;
}

// Color has no caption and yields an empty string, as it does in CarLookPrompt.
std::string CarLookCaption(TCarLook Look, const std::string& Car) {
  switch (Look) {
    case TCarLook::Width:
      return "Set Car #" + Car + " line width.";
    case TCarLook::Shape:
      return "Set Car #" + Car + " Point Shape.";
    case TCarLook::Size:
      return "Set Car #" + Car + " Point Size.";
    case TCarLook::Color:
      break;
  }
  return "";
}

std::string CarLookPrompt(TCarLook Look) {
  switch (Look) {
    case TCarLook::Width:
      return "Enter Line Width. Enter -1 to use default.";
    case TCarLook::Shape:
      return "Enter Point Shape. Enter -1 to use default.";
    case TCarLook::Size:
      return "Enter Point Size. Enter -1 to use default.";
    case TCarLook::Color:
      break;
  }
  return "";
}

// The reference points into Car, so assigning to it changes the record directly, and it must not
// outlive Car. Size leaves the switch and is served by the final return.
int32_t& CarLookField(TCompetitorInfo& Car, TCarLook Look) {
  switch (Look) {
    case TCarLook::Color:
      return Car.GraphColor;
    case TCarLook::Width:
      return Car.GraphWidth;
    case TCarLook::Shape:
      return Car.GraphShape;
    case TCarLook::Size:
      break;
  }
  return Car.GraphSize;
}
