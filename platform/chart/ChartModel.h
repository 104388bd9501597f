#pragma once
// The chart that the graph builders write and a chart view shows: titles, a
// legend, four axes and line, bar and point series of points (X, Y, label,
// colour). Plain C++: builders and their tests fill it without a screen; the
// view (platform/chartview) maps it onto its plot at each refresh.
//
// Colours are Windows colour values (0x00BBGGRR). A point whose colour is
// kSeriesColor takes its series' colour. Times on an axis are date-time
// values in days (seconds / 86,400); their tick texts are times of the day.
//
//   TChartModel C;
//   TChartSeries& S = C.AddSeries(TSeriesKind::Line);
//   S.Title = "12";
//   S.Add(1, 92.5, "1", kSeriesColor);
//   C.Axis(TAxisSide::Left).SetMinMax(80, 100);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// "The series' own colour" of a point (the charting convention's default colour).
constexpr uint32_t kSeriesColor = 0x20000000;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

// Point shapes by their stored numbers ("GraphShape").
enum class TPointShape : int32_t {
  Rectangle = 0,
  Circle = 1,
  Triangle = 2,
  DownTriangle = 3,
  Cross = 4,
  DiagCross = 5,
  Star = 6,
  Diamond = 7,
  SmallDot = 8,
  Nothing = 9,
  LeftTriangle = 10,
  RightTriangle = 11,
  Hexagon = 12,
  Visual = 13,
  Donut = 14,
  Arrow = 15,
};
constexpr int32_t kPointShapeCount = 16;
// A stored number as a shape; numbers outside 0..15 give Rectangle.
TPointShape PointShapeFromNumber(int32_t Number);

enum class TSeriesKind { Line, Bar, Point };
enum class TAxisSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct TChartPoint {
  double X = 0;
  double Y = 0;
  std::string Label;
  uint32_t Color = kSeriesColor;
};

// A picture drawn in place of a point shape (a car-number picture): the file
// the view loads.
struct TPointPicture {
  std::string FileName;
};

class TChartSeries {
 public:
  explicit TChartSeries(TSeriesKind Kind) : FKind(Kind) {}

  TSeriesKind Kind() const { return FKind; }

  std::string Title;
  uint32_t Color = kSeriesColor;  // kSeriesColor until styled: the chart's palette gives one
  TAxisSide VerticalAxis = TAxisSide::Left;
  bool LineVisible = true;
  int32_t LineWidth = 1;      // 0 or less draws no line
  int32_t Transparency = 0;   // percent; 100 hides line and points
  bool PointsVisible = true;  // line and point series
  TPointShape PointShape = TPointShape::Rectangle;
  int32_t PointWidth = 3;  // pixels, half-size as the charting convention counts (radius)
  int32_t PointHeight = 3;
  std::shared_ptr<const TPointPicture> Picture;  // drawn instead of the shape when set
  bool XIsDateTime = false;
  bool MarksVisible = false;  // bar series: value marks

  const std::vector<TChartPoint>& Points() const { return FPoints; }
  size_t Count() const { return FPoints.size(); }
  void Add(double X, double Y, std::string Label = {}, uint32_t Color = kSeriesColor);
  void Clear() { FPoints.clear(); }
  // Orders the points by Y (stable), ascending or descending; the X values
  // stay in place (so the values are renumbered along X).
  void SortValues(bool Ascending);
  double MaxY() const;  // 0 for an empty series
  double MinY() const;
  double MaxX() const;
  double MinX() const;
  // The colour a point is drawn in.
  uint32_t PointColor(const TChartPoint& P) const { return P.Color == kSeriesColor ? Color : P.Color; }

 private:
  TSeriesKind FKind;
  std::vector<TChartPoint> FPoints;
};

// How the values of an axis are written.
enum class TLabelStyle { Values, PointLabels };

struct TAxisRange {
  double Min = 0;
  double Max = 0;
};

class TChartAxis {
 public:
  std::string Title;
  bool Visible = true;
  bool Automatic = true;     // both ends from the data
  bool AutomaticMinimum = true;
  bool AutomaticMaximum = true;
  bool Inverted = false;     // smallest value at the top (vertical) or right
  double Increment = 0;      // wanted tick step; 0 = chosen from the range
  int32_t LabelAngle = 0;    // degrees, counter-clockwise
  bool DateTime = false;     // values are date-times in days
  std::string DateTimeFormat = "h:nn:ss";
  TLabelStyle LabelStyle = TLabelStyle::Values;
  uint32_t LineColor = kBlack;
  uint32_t TitleColor = kBlack;
  uint32_t LabelColor = kBlack;

  double Minimum() const { return FMinimum; }
  double Maximum() const { return FMaximum; }
  // Refused (false, nothing changed) when the value lies beyond the other end.
  bool SetMinimum(double Value);
  bool SetMaximum(double Value);
  // Both ends; refused when Max < Min.
  bool SetMinMax(double Min, double Max);
  // Whether an end takes its value from the data.
  bool MinimumFromData() const { return Automatic || AutomaticMinimum; }
  bool MaximumFromData() const { return Automatic || AutomaticMaximum; }

 private:
  double FMinimum = 0;
  double FMaximum = 0;
};

struct TChartLegend {
  bool Visible = true;
  bool Transparent = true;
  int32_t ColorWidth = 100;  // percent of the symbol width the colour takes
  int32_t SymbolWidth = 20;  // pixels
};

class TChartModel {
 public:
  TChartModel();

  std::vector<std::string> Title{"Lap Times"};
  std::vector<std::string> SubTitle;
  uint32_t TitleColor = kBlack;
  uint32_t BackColor = kWhite;
  TChartLegend Legend;
  // Left, top, right, bottom percentages of the page kept free when printed.
  int32_t MarginLeft = 24, MarginTop = 15, MarginRight = 24, MarginBottom = 15;

  TChartAxis& Axis(TAxisSide Side) { return FAxes[static_cast<size_t>(Side)]; }
  const TChartAxis& Axis(TAxisSide Side) const { return FAxes[static_cast<size_t>(Side)]; }

  // Title text with lines joined by "\n".
  std::string TitleText() const;
  void SetTitle(const std::string& Line) { Title = {Line}; }

  size_t SeriesCount() const { return FSeries.size(); }
  TChartSeries& Series(size_t Index) { return *FSeries.at(Index); }
  const TChartSeries& Series(size_t Index) const { return *FSeries.at(Index); }
  // A new series at the end; its colour is the next palette colour.
  TChartSeries& AddSeries(TSeriesKind Kind);
  void RemoveSeries(size_t Index);
  // A new series of that kind in place of the one at Index (appended when
  // Index is the count); it keeps the old one's colour.
  TChartSeries& ReplaceSeries(size_t Index, TSeriesKind Kind);
  void ClearSeries() { FSeries.clear(); }
  // Moves the series at From to position To (both within the count).
  void MoveSeries(size_t From, size_t To);

  // The ends an axis shows: its own where they are fixed, else the data's
  // (the X values for the bottom and top axes, the Y values of the series
  // on that side for the left and right ones), with a margin for bars. An
  // axis without data shows 0 to 1; a flat range is widened by one on each
  // side (by a second for date-times).
  TAxisRange Range(TAxisSide Side) const;
  // The range the view draws: Range with a margin of kAxisMargin of its span
  // beyond each end taken from the data, so that a line on the data's edge
  // (the leader's zero line of a gap chart) stays clear of the axis and the
  // extreme points are drawn whole. Ends the user fixed are kept.
  TAxisRange ShownRange(TAxisSide Side) const;
  static constexpr double kAxisMargin = 0.03;
  // Width of one bar in X units: 70 % of the smallest gap between two X
  // values of the bar series, shared by the bar series side by side.
  double BarWidth() const;
  size_t BarSeriesCount() const;

  // Counts every change a refresh makes (the view replots when it moved).
  uint64_t Version() const { return FVersion; }
  void Touch() { ++FVersion; }

 private:
  TChartAxis FAxes[4];
  std::vector<std::unique_ptr<TChartSeries>> FSeries;
  size_t FPaletteNext = 0;
  uint64_t FVersion = 0;
};

// The chart's default series colours, in order.
const std::vector<uint32_t>& ChartPalette();

// ---- Ticks -------------------------------------------------------------

// The tick step of an axis showing Range over Pixels pixels, with labels
// about LabelPixels wide (or high): the axis's increment when it leaves
// room for the labels, else the smallest readable multiple of it that does;
// without an increment, a readable step (1, 2, 2.5 or 5 times a power of
// ten; for date-times a whole number of seconds, minutes, hours or days).
double TickStep(const TChartAxis& Axis, TAxisRange Range, double Pixels, double LabelPixels);
// Tick values from the first multiple of Step at or above Range.Min to Range.Max.
std::vector<double> TickValues(TAxisRange Range, double Step);
// The text of a tick: a date-time's time of the day in the axis's format
// (days, no time zone), else the number with as many decimals as Step needs.
std::string TickText(const TChartAxis& Axis, double Value, double Step);
// A time of the day in days written in a format of "h", "hh", "n", "nn",
// "s", "ss", "z", "zzz" and literal characters (":" and "." among them).
std::string FormatDayTime(double Days, const std::string& Format);
