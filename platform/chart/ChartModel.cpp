/*
 * Holds the data side of a chart: series of points, axis limits, and the arithmetic that turns
 * them into ranges, tick steps and label texts. Range collects the extent of the data and applies
 * fixed axis limits, and ShownRange adds a margin to it. TickStep picks a readable step for a
 * range and the pixels available; TickValues then lists the ticks for that step and TickText
 * writes each one with the precision the step needs.
 */
#include "platform/chart/ChartModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

TPointShape PointShapeFromNumber(int32_t Number) {
  // The check comes before the cast, so a number outside the known shapes becomes a rectangle and
  // never an invalid enum value.
  if (Number < 0 || Number >= kPointShapeCount) return TPointShape::Rectangle;
  return static_cast<TPointShape>(Number);
}

// ---- Series ----------------------------------------------------------------

void TChartSeries::Add(double X, double Y, std::string Label, uint32_t Color) {
  FPoints.push_back({X, Y, std::move(Label), Color});
}

// Moves the values, labels and colours but leaves the X positions in place. Points (1, 30), (2,
// 10), (3, 20) sorted upwards become (1, 10), (2, 20), (3, 30). Points with equal Y keep their
// order.
void TChartSeries::SortValues(bool Ascending) {
  std::vector<TChartPoint> Sorted = FPoints;
  std::stable_sort(Sorted.begin(), Sorted.end(), [Ascending](const TChartPoint& A, const TChartPoint& B) {
    return Ascending ? A.Y < B.Y : A.Y > B.Y;
  });
  for (size_t I = 0; I < FPoints.size(); ++I) {
    const double X = FPoints[I].X;
    FPoints[I] = Sorted[I];
    FPoints[I].X = X;
  }
}

namespace {

template <typename Get>
double Extreme(const std::vector<TChartPoint>& Points, Get Value, bool Largest) {
  // No points give 0. Otherwise the search starts from the first point and not from 0, so the
  // largest of -5 and -2 is -2.
  if (Points.empty()) return 0;
  double R = Value(Points.front());
  for (const TChartPoint& P : Points) R = Largest ? std::max(R, Value(P)) : std::min(R, Value(P));
  return R;
}

}  // namespace

double TChartSeries::MaxY() const {
  return Extreme(FPoints, [](const TChartPoint& P) { return P.Y; }, true);
}
double TChartSeries::MinY() const {
  return Extreme(FPoints, [](const TChartPoint& P) { return P.Y; }, false);
}
double TChartSeries::MaxX() const {
  return Extreme(FPoints, [](const TChartPoint& P) { return P.X; }, true);
}
double TChartSeries::MinX() const {
  return Extreme(FPoints, [](const TChartPoint& P) { return P.X; }, false);
}

// ---- Axis ------------------------------------------------------------------

bool TChartAxis::SetMinimum(double Value) {
  // A value beyond the current maximum is refused and changes nothing. To move an axis from 0..10
  // to 20..30 with the single setters, the maximum has to go first; SetMinMax does it in one call.
  if (!std::isfinite(Value) || Value > FMaximum) return false;
  FMinimum = Value;
  return true;
}

bool TChartAxis::SetMaximum(double Value) {
  if (!std::isfinite(Value) || Value < FMinimum) return false;
  FMaximum = Value;
  return true;
}

bool TChartAxis::SetMinMax(double Min, double Max) {
  // Both values are checked before either is stored, so a refused call leaves the old pair whole.
  // Equal limits are accepted.
  if (!std::isfinite(Min) || !std::isfinite(Max) || Max < Min) return false;
  FMinimum = Min;
  FMaximum = Max;
  return true;
}

// ---- Chart -----------------------------------------------------------------

const std::vector<uint32_t>& ChartPalette() {
  // Red, green, yellow, blue, white-ish grey, grey, fuchsia, teal, navy,
  // maroon, lime, olive, purple, silver, aqua, black.
  static const std::vector<uint32_t> P = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xA0A0A0, 0x808080,
                                          0xFF00FF, 0x808000, 0x800000, 0x000080, 0x00FF00, 0x008080,
                                          0x800080, 0xC0C0C0, 0xFFFF00, 0x000000};
  return P;
}

TChartModel::TChartModel() {
  Axis(TAxisSide::Right).Visible = false;
  Axis(TAxisSide::Top).Visible = false;
}

std::string TChartModel::TitleText() const {
  std::string T;
  for (size_t I = 0; I < Title.size(); ++I) T += (I ? "\n" : "") + Title[I];
  return T;
}

TChartSeries& TChartModel::AddSeries(TSeriesKind Kind) {
  // Each series has its own allocation, so the returned reference stays valid while the list
  // grows, until that series is removed or replaced.
  FSeries.push_back(std::make_unique<TChartSeries>(Kind));
  const std::vector<uint32_t>& P = ChartPalette();
  // The counter moves on with each added series and does not step back on removal. The palette has
  // 16 colours, so the seventeenth series added repeats the colour of the first.
  FSeries.back()->Color = P[FPaletteNext++ % P.size()];
  return *FSeries.back();
}

void TChartModel::RemoveSeries(size_t Index) {
  if (Index < FSeries.size()) FSeries.erase(FSeries.begin() + static_cast<std::ptrdiff_t>(Index));
}

TChartSeries& TChartModel::ReplaceSeries(size_t Index, TSeriesKind Kind) {
  // An index past the end adds a new series, which takes the next palette colour.
  if (Index >= FSeries.size()) return AddSeries(Kind);
  auto New = std::make_unique<TChartSeries>(Kind);
  // Only the colour is carried over; the points of the old series are not. It has to be read
  // before the next line destroys that series.
  New->Color = FSeries[Index]->Color;
  FSeries[Index] = std::move(New);
  return *FSeries[Index];
}

size_t TChartModel::BarSeriesCount() const {
  size_t N = 0;
  for (const auto& S : FSeries) N += S->Kind() == TSeriesKind::Bar;
  return N;
}

// Takes 70 percent of the smallest distance between bar positions and shares it among the bar
// series. With bars at 1, 2 and 4 in two series, the gap is 1 and each bar is 0.35 wide.
double TChartModel::BarWidth() const {
  std::vector<double> Xs;
  for (const auto& S : FSeries)
    if (S->Kind() == TSeriesKind::Bar)
      for (const TChartPoint& P : S->Points()) Xs.push_back(P.X);
  std::sort(Xs.begin(), Xs.end());
  double Gap = 0;
  // Series often share X positions; those zero distances are skipped, or the width would collapse
  // to 0. When no distance is left, the gap counts as 1.
  for (size_t I = 1; I < Xs.size(); ++I)
    if (const double D = Xs[I] - Xs[I - 1]; D > 0 && (Gap == 0 || D < Gap)) Gap = D;
  if (Gap == 0) Gap = 1;
  const size_t N = std::max<size_t>(1, BarSeriesCount());
  return 0.7 * Gap / static_cast<double>(N);
}

TAxisRange TChartModel::Range(TAxisSide Side) const {
  const TChartAxis& A = Axis(Side);
  const bool Horizontal = Side == TAxisSide::Bottom || Side == TAxisSide::Top;
  // The limits start crossed, so Lo is still above Hi after the loop only when no finite value was
  // found, and the range then becomes 0 to 1.
  double Lo = std::numeric_limits<double>::infinity(), Hi = -Lo;
  bool Bars = false;
  for (const auto& S : FSeries) {
    // A horizontal axis covers the X values of all series, a vertical one only the Y values of the
    // series assigned to it.
    if (!Horizontal && S->VerticalAxis != Side) continue;
    if (S->Kind() == TSeriesKind::Bar) Bars = true;
    for (const TChartPoint& P : S->Points()) {
      const double V = Horizontal ? P.X : P.Y;
      if (!std::isfinite(V)) continue;
      Lo = std::min(Lo, V);
      Hi = std::max(Hi, V);
    }
  }
  TAxisRange R;
  if (Lo > Hi) {
    R = {0, 1};
  } else {
    if (Bars && Horizontal) {
      // Leaves room for half a group of bars beyond the outer positions: two series of width 0.35
      // widen 1..4 to 0.65..4.35.
      const double Half = BarWidth() * static_cast<double>(std::max<size_t>(1, BarSeriesCount())) / 2;
      Lo -= Half;
      Hi += Half;
    }
    if (Bars && !Horizontal) {
      // Bars stand on zero.
      Lo = std::min(Lo, 0.0);
      Hi = std::max(Hi, 0.0);
    }
    if (Hi == Lo) {
      // A single value needs a range with some width: 5 becomes 4..6. Date-time values are in
      // days, so there the padding is one second.
      const double Pad = A.DateTime ? 1.0 / 86400 : 1.0;
      Lo -= Pad;
      Hi += Pad;
    }
    R = {Lo, Hi};
  }
  // Fixed limits replace those from the data and may cross them. Data of 1..4 with a fixed minimum
  // of 10 gives 10..4, which the swap turns into 4..10.
  if (!A.MinimumFromData()) R.Min = A.Minimum();
  if (!A.MaximumFromData()) R.Max = A.Maximum();
  if (R.Max < R.Min) std::swap(R.Min, R.Max);
  return R;
}

TAxisRange TChartModel::ShownRange(TAxisSide Side) const {
  // The top axis shows the range of the bottom one, including its fixed limits.
  const TAxisSide Of = Side == TAxisSide::Top ? TAxisSide::Bottom : Side;
  const TChartAxis& A = Axis(Of);
  TAxisRange R = Range(Of);
  const double Pad = (R.Max - R.Min) * kAxisMargin;
  // Written as a negated test so that a NaN is caught along with zero; such a range is returned
  // without a margin.
  if (!(Pad > 0) || !std::isfinite(Pad)) return R;
  // A limit set by hand is shown exactly where it was put; only a limit taken from the data gets
  // the margin.
  if (A.MinimumFromData()) R.Min -= Pad;
  if (A.MaximumFromData()) R.Max += Pad;
  return R;
}

// ---- Ticks -------------------------------------------------------------------

namespace {

constexpr double kSecond = 1.0 / 86400;

// The readable steps of a date-time axis, in seconds.
const double kTimeSteps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,   0.2,   0.5,   1,     2,
                             5,     10,    15,    30,   60,   120,  300,   600,   900,   1800,  3600,
                             7200,  10800, 21600, 43200, 86400, 172800, 604800};

// The readable numbers 1, 2, 2.5 and 5 times a power of ten, from the
// first at or above Wanted upwards.
double ReadableStep(double Wanted, int Skip = 0) {
  if (!(Wanted > 0) || !std::isfinite(Wanted)) return 1;
  // Starts at the power of ten at or below Wanted. For 0.3 that is 0.1, and the first multiple
  // large enough is 0.5; with Skip 1 the answer is 1.
  double Power = std::pow(10.0, std::floor(std::log10(Wanted)));
  const double Multiples[] = {1.0, 2.0, 2.5, 5.0};
  for (;;) {
    // The small tolerance keeps a wanted step that is already round from being passed over through
    // rounding error. Skip counts down only on steps that are large enough.
    for (double M : Multiples)
      if (M * Power >= Wanted * (1 - 1e-9) && Skip-- <= 0) return M * Power;
    Power *= 10;
  }
}

double ReadableTimeStep(double WantedDays, int Skip = 0) {
  const double Seconds = WantedDays * 86400;
  for (double S : kTimeSteps)
    if (S >= Seconds * (1 - 1e-9) && Skip-- <= 0) return S * kSecond;
  // Beyond the table the step is a whole number of weeks: a wanted step of 10 days becomes 14.
  return std::ceil(Seconds / 604800 + Skip) * 604800 * kSecond;
}

bool MultipleOf(double Step, double Increment) {
  const double Times = Step / Increment;
  // Compares with a tolerance because the quotient of two decimal fractions is rarely an exact
  // whole number.
  return std::abs(Times - std::round(Times)) < 1e-6;
}

}  // namespace

double TickStep(const TChartAxis& Axis, TAxisRange Range, double Pixels, double LabelPixels) {
  const double Span = Range.Max - Range.Min;
  if (!(Span > 0) || !(Pixels > 0)) return Axis.Increment > 0 ? Axis.Increment : 1;
  // At most one label per LabelPixels plus a gap of a few pixels.
  const double MaxTicks = std::max(1.0, std::floor(Pixels / std::max(1.0, LabelPixels + 8)));
  // The smallest step whose labels still fit. A span of 100 on 400 pixels with labels 32 wide has
  // room for 10 labels, so the step is at least 10.
  const double Smallest = Span / MaxTicks;
  if (Axis.Increment > 0) {
    // A set increment is used unchanged when its labels have room.
    if (Axis.Increment >= Smallest) return Axis.Increment;
    // The first readable step that is a multiple of the increment, else
    // the smallest whole multiple of it that leaves room.
    for (int Skip = 0; Skip < 40; ++Skip) {
      const double Step = Axis.DateTime ? ReadableTimeStep(Smallest, Skip) : ReadableStep(Smallest, Skip);
      if (MultipleOf(Step, Axis.Increment)) return Step;
    }
    // Reached when no readable step fits the increment. With a smallest step of 10 and an
    // increment of 3, the result is 4 * 3 = 12.
    return std::ceil(Smallest / Axis.Increment - 1e-9) * Axis.Increment;
  }
  return Axis.DateTime ? ReadableTimeStep(Smallest) : ReadableStep(Smallest);
}

std::vector<double> TickValues(TAxisRange Range, double Step) {
  std::vector<double> Out;
  if (!(Step > 0) || !std::isfinite(Range.Min) || !std::isfinite(Range.Max)) return Out;
  // The first whole multiple of Step not below the minimum: for 0.3..1.05 in steps of 0.25 it is
  // 2, and the ticks are 0.5, 0.75 and 1.
  const double First = std::ceil(Range.Min / Step - 1e-9);
  for (double K = First;; K += 1) {
    // Multiplied afresh each time, so rounding errors do not add up along the axis.
    const double V = K * Step;
    // The tolerance keeps a tick that lies on the maximum. The count limit ends the loop when the
    // step is tiny against the range.
    if (V > Range.Max + Step * 1e-9 || Out.size() > 10000) break;
    Out.push_back(std::abs(V) < Step * 1e-9 ? 0 : V);
  }
  return Out;
}

std::string FormatDayTime(double Days, const std::string& Format) {
  // Milliseconds of the day, rounded, wrapped into one day.
  const double Ms = std::round(Days * 86400000.0);
  // Whole days are dropped and a value that is not finite counts as midnight. A negative time
  // wraps into the day: -0.25 becomes 18:00.
  long long Total = std::isfinite(Ms) ? static_cast<long long>(std::fmod(Ms, 86400000.0)) : 0;
  if (Total < 0) Total += 86400000;
  const long long H = Total / 3600000, N = Total / 60000 % 60, S = Total / 1000 % 60, Z = Total % 1000;
  std::string Out;
  char Buf[24];
  // Reads the format in runs of one letter, ignoring case. The run length sets the least number of
  // digits: five past nine is 9:05 with "h:nn" and 09:05 with "hh:nn". Both n and m mean minutes.
  for (size_t I = 0; I < Format.size();) {
    const char C = static_cast<char>(std::tolower(static_cast<unsigned char>(Format[I])));
    size_t Run = 1;
    while (I + Run < Format.size() &&
           std::tolower(static_cast<unsigned char>(Format[I + Run])) == static_cast<unsigned char>(C))
      ++Run;
    // The value -1 marks a run that is no time field and is copied as it stands; real fields are
    // never negative.
    long long V = -1;
    int Width = 0;
    if (C == 'h') V = H, Width = Run >= 2 ? 2 : 1;
    else if (C == 'n' || C == 'm') V = N, Width = Run >= 2 ? 2 : 1;
    else if (C == 's') V = S, Width = Run >= 2 ? 2 : 1;
    else if (C == 'z') V = Z, Width = Run >= 3 ? 3 : 1;
    if (V < 0) {
      Out.append(Format, I, Run);
    } else {
      std::snprintf(Buf, sizeof Buf, "%0*lld", Width, V);
      Out += Buf;
    }
    I += Run;
  }
  return Out;
}

std::string TickText(const TChartAxis& Axis, double Value, double Step) {
  if (Axis.DateTime) {
    std::string Format = Axis.DateTimeFormat.empty() ? "h:nn:ss" : Axis.DateTimeFormat;
    // Steps below a second show the milliseconds.
    if (Step < kSecond * (1 - 1e-9) && Format.find('z') == std::string::npos) Format += ".zzz";
    return FormatDayTime(Value, Format);
  }
  // Finds the fewest decimals, up to 9, that write the step exactly: 0 for 10, 1 for 2.5, 2 for
  // 0.25. All labels of an axis then show the same number of decimals.
  int Decimals = 0;
  if (Step > 0 && std::isfinite(Step))
    while (Decimals < 9 && std::abs(Step * std::pow(10.0, Decimals) - std::round(Step * std::pow(10.0, Decimals))) >
                               1e-6 * std::max(1.0, Step * std::pow(10.0, Decimals)))
      ++Decimals;
  // Without regard to the process locale: a point, never a comma.
  char Buf[64];
  // A value that is zero but for rounding is set to 0, so the label does not read "-0".
  const double V = std::abs(Value) < Step * 1e-9 ? 0.0 : Value;
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::fixed, Decimals);
  // A number too long for the buffer gives an empty text.
  return std::string(Buf, R.ec == std::errc() ? R.ptr : Buf);
}

void TChartModel::MoveSeries(size_t From, size_t To) {
  if (From >= FSeries.size() || To >= FSeries.size() || From == To) return;
  std::unique_ptr<TChartSeries> S = std::move(FSeries[From]);
  FSeries.erase(FSeries.begin() + static_cast<std::ptrdiff_t>(From));
  // To is the position in the finished list, as the series has already been taken out. Moving 0 to
  // 2 in A, B, C, D gives B, C, A, D. Only the pointer moves, so references to the series stay
  // valid.
  FSeries.insert(FSeries.begin() + static_cast<std::ptrdiff_t>(To), std::move(S));
  Touch();
}
