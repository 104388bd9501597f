// The track layer: everything on a map that does not move, rendered only
// when the window marks it for a redraw and otherwise copied into the frame.

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TrackSections.h"
#include "platform/ui/Controls.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/PositionEstimate.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// Radians, just under pi/2 (1.570796), and the next one is exactly twice that. The difference is
// about 0.000008, so even 1000 pixels from the centre a quarter turn is off by less than a
// hundredth of a pixel.
constexpr double kQuarterTurn = 1.570788;
constexpr double kHalfTurn = 3.141576;
// A TColor has red in its lowest byte and blue in its highest, the reverse of the usual RRGGBB.
constexpr TColor kTrackRed = 0x0000FF;
constexpr TColor kTrackLime = 0x00FF00;
constexpr TColor kTrackGreen = 0x008000;
constexpr TColor kTrackBlue = 0xFF0000;

// Clears the busy flag however the run ends.
struct TBusyGuard {
  bool& Flag;
  ~TBusyGuard() { Flag = false; }
};

// Takes a signed index, so a negative result of a lookup or a distance is refused here and is not
// turned into a huge unsigned number.
bool Inside(int64_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// The map point list as screen points: the flagged outline points closed to
// the first, or every SmoothFactor-th screen point ending at the last.
void OutlinePoints(const TMapViewState& View, const std::vector<TTrackArray>& Points, std::vector<TPoint>& Out) {
  // Points must not be empty, since its first point closes the outline; both callers test that
  // first. Four flagged points with the first among them give five screen points, the last equal
  // to the first.
  Out.clear();
  for (const TTrackArray& P : Points)
    if (P.Outline) Out.push_back(MapToScreen(View, P));
  Out.push_back(MapToScreen(View, Points.front()));
}

}  // namespace

// The alpha is clamped, so 300 counts as 255 and -5 as 0.
QColor MapColor(TColor Color, int32_t Alpha) {
  QColor C = ToQColor(Color);
  C.setAlpha(std::clamp(Alpha, 0, 255));
  return C;
}

// The view state is held by reference and must outlive the renderer. The default clock looks at
// MapClock at each call, so a MapClock set later takes effect too.
TTrackMapRenderer::TTrackMapRenderer(TMapViewState& ViewState) : View(ViewState) {
  Clock = [] { return MapClock ? MapClock() : Now(); };
}

// The controls of the renderer's own list have no parent to free them.
TTrackMapRenderer::~TTrackMapRenderer() {
  for (QLabel* L : OwnLabels_)
    if (L && !L->parent()) delete L;
}

void TTrackMapRenderer::Caption(const std::string& Text) const {
  if (SetCaption) SetCaption(Text);
}

TDateTime TTrackMapRenderer::NowTime() const { return Clock ? Clock() : Now(); }

// True in the first 500 milliseconds of each second. A TDateTime counts days, so its fraction is
// turned into milliseconds of the day: 12:00:00.700 gives 43,200,700, the rest is 700, and the
// answer is false.
bool TTrackMapRenderer::FirstHalf() const {
  const double Day = NowTime();
  const double Fraction = Day - std::floor(Day);
  const int64_t Ms = RoundHalfEven(Fraction * 86400000.0);
  return Ms % 1000 < 500;
}

// Fills the outline of a stroke instead of drawing with a wide pen. Fewer than two points or a
// width of zero draw nothing.
void TTrackMapRenderer::StrokeBand(QImage& Bitmap, const QPolygon& Points, bool Closed, double Width,
                                   const QColor& Color) {
  if (Points.size() < 2 || Width <= 0) return;
  Path_.clear();
  Path_.addPolygon(QPolygonF(Points));
  if (Closed) Path_.closeSubpath();
  QPainterPathStroker Stroker;
  Stroker.setWidth(Width);
  Stroker.setJoinStyle(Qt::RoundJoin);
  // Flat caps end an open band exactly at its last point instead of half a width beyond it.
  Stroker.setCapStyle(Qt::FlatCap);
  QPainter P(&Bitmap);
  P.setRenderHint(QPainter::Antialiasing);
  // The stroke's outline overlaps itself at every bend; filled by the
  // winding rule, each pixel is covered once, as a simplified path would be.
  QPainterPath Stroke = Stroker.createStroke(Path_);
  Stroke.setFillRule(Qt::WindingFill);
  P.fillPath(Stroke, Color);
}

// Draws the band through Points_ in BandColor_, which the caller must have set. The offset is
// added to Points_ in place, so the list has to be filled anew before each call; a second call on
// the same points would shift them twice.
void TTrackMapRenderer::FillPolyline(int32_t BandWidth) {
  try {
    if (OffsetX_ > 0 || OffsetY_ > 0)
      for (TPoint& P : Points_) {
        P.X += OffsetX_;
        P.Y += OffsetY_;
      }
    QPolygon Line;
    Line.reserve(static_cast<qsizetype>(Points_.size()));
    for (const TPoint& P : Points_) Line.append(QPoint(P.X, P.Y));
    // A flag-coloured band of width 0 is still 5 pixels wide.
    const bool OwnWidth = BandColor_ == Look.TrackColor || BandColor_ == Look.PitColor || BandWidth > 0;
    // A track width of 1 halves to 0 for the pit lane. In the pit colour that draws nothing, while
    // in the red of a closed lane it becomes 5 pixels.
    const double Width = OwnWidth ? BandWidth : 5.0;
    StrokeBand(*Run_, Line, false, Width, MapColor(BandColor_));
  } catch (const std::exception&) {
    Caption("error");
  }
}

void TTrackMapRenderer::DrawPitLane() {
  const std::vector<TPoint>& Screen = View.PitScreenPoints;
  if (Screen.empty()) return;
  if (!PitPoints.empty() && PitPoints.front().Outline) {
    OutlinePoints(View, PitPoints, Points_);
  } else {
    const size_t n = Screen.size();
    // A smoothing factor of zero or less counts as 1, which also keeps the division below valid.
    const size_t Step = static_cast<size_t>(std::max(1, View.SmoothFactor));
    Points_.clear();
    // With 11 points and a step of 3 this takes points 0, 3, 6 and 9. The last one taken is then
    // replaced by point 10, so the lane reaches its true end. Screen is not empty here, so at
    // least one point is taken.
    for (size_t i = 0; i * Step < n && i <= (n - 1) / Step; ++i) Points_.push_back(Screen[i * Step]);
    Points_.back() = Screen.back();
  }
  // The state of the lane picks the colour: C is red, M and P are the caution colour, and anything
  // else is the normal pit colour.
  const char16_t Lane = ViewSession.PitLaneOpen;
  if (Lane == u'C')
    BandColor_ = kTrackRed;
  else if (Lane == u'M' || Lane == u'P')
    BandColor_ = Look.CautionColor;
  else
    BandColor_ = Look.PitColor;
  FillPolyline(Look.TrackWidth / 2);
}

// Centres the text on the point and puts the bottom of its box there. A text 40 wide and 12 high
// at (100, 50) fills the box from (80, 38).
void TTrackMapRenderer::DrawSectionLabel(const std::string& Text, TPoint At) {
  QPainter P(Run_);
  P.setFont(Look.MapFont);
  const QFontMetrics M(Look.MapFont);
  const QString T = QString::fromStdString(Text);
  const int w = M.horizontalAdvance(T), h = M.height();
  const int Left = At.X - w / 2 + OffsetX_;
  const int Top = At.Y - h + OffsetY_;
  const QRect Box(Left, Top, w, h);
  P.fillRect(Box, MapColor(Look.LabelColor));
  P.setPen(MapColor(ContrastColor(Look.LabelColor, Look.MapFontColor)));
  P.drawText(Box, Qt::AlignLeft | Qt::AlignTop, T);
}

// Draws the track band in the colour of the flag, then the section labels, and sets the caption.
// It expects TrackScreenPoints not to be empty, which DrawTrackMap has tested.
void TTrackMapRenderer::DrawDefaultMap() {
  const std::vector<TPoint>& Screen = View.TrackScreenPoints;
  // The points of the band.
  if (!View.CircleTrack && !TrackPoints.empty() && TrackPoints.front().Outline) {
    OutlinePoints(View, TrackPoints, Points_);
  } else if (View.SmoothFactor > 1 && Screen.size() > 1000) {
    // Thinning applies to lists of more than 1000 points; shorter ones are drawn whole. With 1002
    // points and a step of 4 the points 0, 4 and so on to 1000 are taken, and then point 1001.
    // With 1001 points the last one is added twice, which does not show.
    const size_t n = Screen.size();
    const size_t Step = static_cast<size_t>(View.SmoothFactor);
    Points_.clear();
    for (size_t i = 0; i <= (n - 1) / Step; ++i) Points_.push_back(Screen[i * Step]);
    Points_.push_back(Screen.back());
  } else {
    Points_.assign(Screen.begin(), Screen.end());
  }
  // The colour of the flag.
  const std::string& Status = ViewSession.TrackStatus;
  // The first letter of the status decides. An empty status becomes a zero character and ends in
  // the default case, the plain track colour.
  const char Flag = Status.empty() ? '\0' : Status[0];
  switch (Flag) {
    case 'C':
      // C and G show their colours just when the flag option is on; Y and R do so regardless of
      // it.
      BandColor_ = LayerOptions.TrackFlag ? kTrackBlue : Look.TrackColor;
      break;
    case 'G':
      // On a dark background, with a brightness below 50, the bright lime is used, otherwise the
      // darker green.
      BandColor_ = !LayerOptions.TrackFlag ? Look.TrackColor : ColorBrightness(Look.BGColor) < 50 ? kTrackLime : kTrackGreen;
      break;
    case 'K':
    case 'W':
      // These two states show the caution colour when the session state begins with Y, and the
      // plain track colour otherwise.
      BandColor_ =
          !ViewSession.SessionState.empty() && ViewSession.SessionState[0] == 'Y' ? Look.CautionColor : Look.TrackColor;
      break;
    case 'Y':
      BandColor_ = Look.CautionColor;
      break;
    case 'R':
      BandColor_ = kTrackRed;
      break;
    default:
      BandColor_ = Look.TrackColor;
  }
  // The band.
  FillPolyline(Look.TrackWidth);
  // Labels of the speed traps and sections.
  if (LayerOptions.SectionLabels) {
    // The screen points are indexed by whole metres along the lap, so the middle of a section in
    // metres is directly the index of the point that gets its label.
    const double LapMetres = TrackData.Length * kMetresPerMile;
    const int64_t Lap = Trunc(LapMetres);
    const std::vector<TSectionData>& List = TrackData.SectionList;
    if (!LayerOptions.HideSpeedTraps) {
      for (const TSectionData& Trap : TrackData.SpeedTraps) {
        const std::string& Name = Trap.Name;
        if (Name.size() >= 2 && Name[0] == 'P') continue;
        // The trap gives just its name; the distances and the alias come from the section of that
        // name. A trap without one gets no label.
        const int32_t i = FindSection(Name);
        if (!Inside(i, List.size())) continue;
        const TSectionData& S = List[static_cast<size_t>(i)];
        int64_t End = Trunc(S.EndDistance);
        // An end at 0 means the end of the lap. On a lap of 4000 metres a trap of 200 metres that
        // ends at 0 runs from 3800 to 4000, and its label stands at 3900.
        if (End == 0) End = Lap;
        int64_t Start = Trunc(static_cast<double>(End) - S.Length * kMetresPerMile);
        if (Start < 0) Start += Lap;
        // A trap that runs across the line has its start near the end of the lap and its end near
        // 0. The label then goes to its start: an end at 50 and a length of 200 on a lap of 4000
        // give 3850.
        if (Start > End) End = Start;
        const int64_t Mid = Start + (End - Start) / 2;
        if (!Inside(Mid, Screen.size())) continue;
        DrawSectionLabel(LayerOptions.UseAlternateSectionNames ? S.Alias : Name, Screen[static_cast<size_t>(Mid)]);
      }
    }
    for (const TSectionData& Entry : List) {
      const std::string& Type = Entry.SectionType;
      // A type may hold several letters, and one match with a chosen option is enough. A section
      // that matches more than one still gets a single label.
      const bool Labelled = (LayerOptions.StandardSections && Type.find('S') != std::string::npos) ||
                            (LayerOptions.CustomSections && Type.find('C') != std::string::npos) ||
                            (LayerOptions.IntermediateSections && Type.find('I') != std::string::npos);
      if (!Labelled) continue;
      const int32_t i = FindSection(Entry.Name);
      if (!Inside(i, List.size())) continue;
      const TSectionData& S = List[static_cast<size_t>(i)];
      int64_t Start = Trunc(S.EndDistance - S.Length * kMetresPerMile);
      if (Start < 0) Start += Lap;
      int64_t End = Trunc(S.EndDistance);
      if (End == 0) End = Lap;
      const int64_t Mid = Start + (End - Start) / 2;
      if (!Inside(Mid, Screen.size())) continue;
      DrawSectionLabel(LayerOptions.UseAlternateSectionNames ? S.Alias : S.Name, Screen[static_cast<size_t>(Mid)]);
    }
  }
  // The caption.
  if (LayerOptions.Default) {
    Caption("Track Map");
  } else if (LayerOptions.Telemetry) {
    // The first option that is set names the caption, so car speed goes before gear, throttle and
    // braking.
    if (LayerOptions.TelemetryCarSpeed)
      Caption("Telemetry - Car Speed");
    else if (CarOptions.TelemetryGear)
      Caption("Telemetry - Gear");
    else if (CarOptions.TelemetryThrottle)
      Caption("Telemetry - Throttle");
    else if (CarOptions.TelemetryBrake)
      Caption("Telemetry - Braking");
    else
      Caption("Telemetry");
  }
  // Tells DrawTrackMap to copy the finished layer into TargetImage and show it at once. The copy
  // is made after the overlays, so they are on it too.
  ShownDirectly_ = true;
}

// Draws each timeline as a short line across the track or the pit lane, with its temperature and
// its name when these are chosen. One painter serves the whole loop, so nothing called from it may
// open another one on the same image.
void TTrackMapRenderer::DrawTimeLines() {
  const double Lap = TrackData.Length * kMetresPerMile;
  QPainter P(Run_);
  P.setFont(Look.MapFont);
  const QFontMetrics M(Look.MapFont);
  for (TTimeLine& L : TrackData.TimeLines) {
    double d = L.LapDistance;
    // A distance of two laps or more is drawn at the start of the lap, and a line with a negative
    // distance is passed over.
    if (d >= Lap * 2) d = 0;
    if (d < 0) continue;
    // A line whose own name is its TrackLine lies on the track and is looked up in the track's
    // points. Any other is looked up in the pit lane's points.
    const bool TrackLine = L.Name == L.TrackLine;
    const std::vector<TPoint>& Screen = TrackLine ? View.TrackScreenPoints : View.PitScreenPoints;
    const int64_t i = TrackLine ? RoundHalfEven(d) : Trunc(d);
    // The point 25 places further on gives the direction of the track, so it has to exist. With
    // 1000 points the highest index still drawn is 973.
    if (!(i + 25 < static_cast<int64_t>(Screen.size()) - 1)) continue;
    const TPoint Centre = Screen[static_cast<size_t>(i)];
    const int64_t Round = RoundHalfEven(d);
    // A pit line takes its first centre from the cut distance and its second from the rounded one:
    // 120.6 gives points 120 and 121. When the rounded one is outside the list, the first centre
    // serves for both.
    const TPoint Second = TrackLine || !Inside(Round, Screen.size()) ? Centre : Screen[static_cast<size_t>(Round)];
    // A quarter turn about the centre brings the point ahead to the side of the track, and the
    // half turn below gives the opposite side. With the centre at (100, 100) and the point ahead
    // at (110, 100), the line runs between (100, 90) and (100, 110).
    TPoint P1 = RotatePointAbout(Screen[static_cast<size_t>(i + 25)], kQuarterTurn, Centre);
    TPoint P2 = RotatePointAbout(P1, kHalfTurn, Second);
    int32_t x1 = P1.X + OffsetX_, y1 = P1.Y + OffsetY_, x2 = P2.X + OffsetX_, y2 = P2.Y + OffsetY_;
    // Made before the label code moves the coordinates, so the message names the ends of the line
    // itself.
    const std::string Error = "Error drawing " + L.Name + " (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
                              std::to_string(x2) + "," + std::to_string(y2) + ")";
    // Comes before the test of NewCrossing, so a line that is not drawn can still show its
    // temperature.
    if (LayerOptions.TrackTemperatures) DrawTemperature(P, L, P1);
    if (!L.NewCrossing) continue;
    try {
      P.setRenderHint(QPainter::Antialiasing, false);
      P.setPen(QPen(MapColor(Look.LabelColor), 1));
      P.drawLine(x1, y1, x2, y2);
    } catch (const std::exception&) {
      Caption(Error);
    }
    if (!LayerOptions.TimeLineLabels) continue;
    try {
      const QString Name = QString::fromStdString(L.Name);
      const int w = M.horizontalAdvance(Name), h = M.height();
      // Moves the label position at the upper end up by the height of the text, so the name stands
      // clear of the line. With y1 = 100, y2 = 60 and a text 12 high, y2 becomes 48 and the text
      // fills 48 to 60. Ends within 5 pixels of each other count as level, and both positions are
      // centred.
      if (y2 - y1 < -5)
        y2 -= h;
      else if (y2 - y1 > 5)
        y1 -= h;
      else {
        y1 -= h / 2;
        y2 -= h / 2;
      }
      // The same sideways: the position at the left end moves left by the width of the text.
      if (x2 - x1 < -5)
        x2 -= w;
      else if (x2 - x1 > 5)
        x1 -= w;
      else {
        x1 -= w / 2;
        x2 -= w / 2;
      }
      // Track lines are named at their second end and pit lines at their first. The flip option
      // swaps both, so the two kinds stay on opposite ends.
      const bool AtFirst = TrackLine ? LayerOptions.FlipTimelineLabels : !LayerOptions.FlipTimelineLabels;
      const int x = AtFirst ? x1 : x2, y = AtFirst ? y1 : y2;
      P.setPen(MapColor(ContrastColor(Look.BGColor, Look.MapFontColor)));
      P.drawText(QRect(x, y, w + 1, h), Qt::AlignLeft | Qt::AlignTop, Name);
    } catch (const std::exception&) {
      Caption(Error);
    }
  }
}

// Writes the temperature beside the line. Without a reading it returns before a place is stored.
void TTrackMapRenderer::DrawTemperature(QPainter& P, TTimeLine& L, TPoint P1) {
  if (!LineTemperature) return;
  const std::optional<double> Celsius = LineTemperature(L);
  if (!Celsius) return;
  TPoint At;
  // Both coordinates at zero mean that no place is stored yet. The place is kept in map
  // coordinates, so the text follows the map when the view changes.
  if (L.TempLocationX == 0 && L.TempLocationY == 0) {
    At = P1;
    // The place is kept with the track definition from now on.
    const TMapPoint Place = ScreenToMap(View, P1);
    L.TempLocationX = Place.X;
    L.TempLocationY = Place.Y;
  } else {
    At = MapPointToScreen(View, TMapPoint{L.TempLocationX, L.TempLocationY});
  }
  // The reading comes in Celsius and is converted for display alone: 25 shows as 77.0 when the
  // session is not metric.
  const std::string Text =
      ViewSession.Metric ? FormatFixed(*Celsius, 1) + "\u00B0C" : FormatFixed(*Celsius * 9 / 5 + 32, 1) + "\u00B0F";
  const QFontMetrics M(Look.TemperatureFont);
  const QString T = QString::fromStdString(Text);
  // The painter belongs to DrawTimeLines, which goes on to write names in the map font, so font
  // and pen are put back afterwards.
  P.save();
  P.setFont(Look.TemperatureFont);
  P.setPen(MapColor(Look.TemperatureFontColor));
  const int Top = At.Y - M.height() / 2;
  P.drawText(QRect(At.X, Top, M.horizontalAdvance(T) + 1, M.height()), Qt::AlignLeft | Qt::AlignTop, T);
  P.restore();
}

// Draws the red line across the track at its first point and returns one end of it for
// MarkTrapLabels. The track points must not be empty.
TPoint TTrackMapRenderer::DrawStartFinish() {
  const std::vector<TPoint>& Screen = View.TrackScreenPoints;
  const size_t n = Screen.size();
  TPoint P1 = Screen[0];
  if (n > 3) {
    // The direction is taken from a point further away when the list is longer: 80 points use
    // point 1, 400 use point 5, and 5000 use point 50. With three points or fewer there is no
    // direction, and the line shrinks to a spot.
    const size_t k = n <= 100 ? 1 : n <= 500 ? 5 : 50;
    P1 = RotatePointAbout(Screen[k], kQuarterTurn, Screen[0]);
  }
  const TPoint P2 = RotatePointAbout(P1, kHalfTurn, Screen[0]);
  // Shifts an end by the offset and keeps it inside the image.
  auto Clamp = [this](TPoint P) {
    int32_t x = P.X + OffsetX_, y = P.Y + OffsetY_;
    x = std::max(0, std::min(x, Width_ - 1));
    y = std::max(0, std::min(y, Height_ - 1));
    return QPoint(x, y);
  };
  try {
    const QPoint A = Clamp(P1), B = Clamp(P2);
    QPainter P(Run_);
    P.setPen(QPen(MapColor(kTrackRed), 1));
    P.drawLine(A, B);
    // The line is drawn three times, one pixel apart, to make it thicker. A nearly upright one,
    // with ends at most 4 pixels apart in x, is repeated sideways, any other up and down.
    const QPoint Shift = std::abs(A.x() - B.x()) <= 4 ? QPoint(1, 0) : QPoint(0, 1);
    P.drawLine(A - Shift, B - Shift);
    P.drawLine(A + Shift, B + Shift);
  } catch (const std::exception&) {
  }
  // Returned without the offset and the clamping, because the caller turns it back into a map
  // position.
  return P1;
}

// The label and its box share an index. The list of boxes may be shorter than the list of labels,
// and a label without a box gets no background.
void TTrackMapRenderer::DrawCustomLabels() {
  QPainter P(Run_);
  for (size_t i = 0; i < View.CustomLabels.size(); ++i) {
    const TLabelLocations& L = View.CustomLabels[i];
    QFont Font = Look.CustomFont;
    TColor Color = Look.CustomFontColor;
    if (L.Font) {
      Font = QFont(QString::fromStdString(L.Font->Name), L.Font->Size);
      // The style is a set of bits: 1 bold, 2 italic, 4 underline, 8 strikeout. A style of 5 is
      // bold and underlined.
      Font.setBold(L.Font->Style & 1);
      Font.setItalic(L.Font->Style & 2);
      Font.setUnderline(L.Font->Style & 4);
      Font.setStrikeOut(L.Font->Style & 8);
      Color = L.Font->Color;
    }
    if (i < CustomLabelBoxes.size() && !CustomLabelBoxes[i].Transparent)
      P.fillRect(CustomLabelBoxes[i].Rect, MapColor(CustomLabelBoxes[i].Color));
    const TPoint At = MapPointToScreen(View, L.Position);
    const QFontMetrics M(Font);
    const QString T = QString::fromStdString(L.Caption);
    const int w = M.horizontalAdvance(T), h = M.height();
    P.setFont(Font);
    P.setPen(MapColor(Color));
    P.drawText(QRect(At.X + OffsetX_ - w / 2, At.Y + OffsetY_ - h / 2, w + 1, h), Qt::AlignLeft | Qt::AlignTop, T);
  }
}

// Gives sections with a T in their type a first label place at one end of the start line. A place
// that is already set is kept, and nothing is drawn here.
void TTrackMapRenderer::MarkTrapLabels(TPoint StartFinishP1) {
  for (TSectionData& S : TrackData.SectionList) {
    if (S.SectionType.find('T') == std::string::npos) continue;
    if (S.LabelX == 0 && S.LabelY == 0) {
      const TMapPoint At = ScreenToMap(View, StartFinishP1);
      S.LabelX = At.X;
      S.LabelY = At.Y;
    }
  }
}

// Draws the layer anew, from the bottom up, or else hands out a copy of the one that is kept.
// Points_, BandColor_, the offsets and Run_ are shared by the steps, so they must run one after
// another within this call.
void TTrackMapRenderer::DrawTrackMap(QImage* Target, int32_t OffsetX, int32_t OffsetY, int32_t Width, int32_t Height) {
  // Nothing is drawn without track points or a target, nor while a draw runs.
  if (View.TrackScreenPoints.empty()) return;
  if (!TargetImage) {
    Caption("No where to draw.");
    return;
  }
  ViewSession.TimeFactor = TimeFactorOrOne(ViewSession.TimeFactor);
  if (View.Resizing) return;
  // Raised before any drawing, so a call that comes back in through a hook, such as the caption,
  // ends at the test above. The guard lowers it at each return and on an exception.
  View.Resizing = true;
  TBusyGuard Busy{View.Resizing};
  OffsetX_ = OffsetX;
  OffsetY_ = OffsetY;
  // The track layer is drawn again when asked for or when there is none yet.
  if (View.RedrawTrack || TrackLayer.isNull()) {
    // The main ticker follows the map's car font and pit colour.
    if (StyleMainTicker) StyleMainTicker(Look.CarFont, Look.PitColor);
    // Without a target the layer is a fresh image in the background colour.
    if (!Target) {
      // At least one pixel each way, because an image without size is null and cannot be painted
      // on.
      TrackLayer = QImage(std::max(1, TargetImage->width()), std::max(1, TargetImage->height()),
                          QImage::Format_ARGB32_Premultiplied);
      // A new QImage holds undefined pixels until it is filled.
      TrackLayer.fill(MapColor(Look.BGColor));
      Run_ = &TrackLayer;
    } else {
      // A given target is drawn over as it is, without a fill. The kept layer and its redraw mark
      // stay unchanged by such a run.
      Run_ = Target;
    }
    // The size is taken from the image and not from the parameters, so the clamping of the start
    // line fits what is really drawn on.
    Width_ = Run_->width();
    Height_ = Run_->height();
    (void)Width;
    (void)Height;
    ShownDirectly_ = false;
    // The background bitmap, centred.
    if (!BackgroundBitmap.isNull()) {
      // This painter ends with its block, because a QImage takes one painter at a time and the pit
      // lane opens its own. A bitmap wider than the layer is cut evenly: 1000 on 800 starts at
      // -100.
      QPainter P(Run_);
      P.drawImage((Run_->width() - BackgroundBitmap.width()) / 2, (Run_->height() - BackgroundBitmap.height()) / 2,
                  BackgroundBitmap);
    }
    // Drawn before the track, so that the track's band lies on top where the two meet.
    DrawPitLane();
    // The analysis display the options choose; its failure shows in the caption.
    const char* Error = nullptr;
    // The first option that is set wins. The text also steers the run: null means no display is
    // chosen and no track band is drawn, while the empty text draws but leaves the caption alone
    // on a failure.
    if (LayerOptions.Compare2Laps)
      Error = "";
    else if (LayerOptions.Summary)
      Error = "Error drawing Summary lap";
    else if (LayerOptions.VsBestLap)
      Error = "Error drawing Best lap";
    else if (LayerOptions.VsBestSplits)
      Error = "Error drawing Best Splits map";
    else if (LayerOptions.VsBestRollingLap)
      Error = "Error drawing Best Rolling Lap map";
    else if (LayerOptions.Default || LayerOptions.Telemetry)
      Error = "Error default map";
    if (Error) {
      try {
        // The default map is the fallback for when the analysis displays report that they drew
        // nothing themselves.
        if (!TAnalysisDisplays(*this).Draw()) DrawDefaultMap();
      } catch (const std::exception&) {
        if (*Error) Caption(Error);
      }
    }
    // The overlays.
    DrawTimeLines();
    const TPoint P1 = DrawStartFinish();
    if (LayerOptions.ShowCustomLabels) DrawCustomLabels();
    if (LayerOptions.TrapSpeeds) MarkTrapLabels(P1);
    if (Run_ == &TrackLayer) {
      // A QImage is shared until one side is written to, so this assignment copies no pixels yet.
      MapBitmap = TrackLayer;
      if (ShownDirectly_) {
        *TargetImage = TrackLayer;
        if (ShowLayer) ShowLayer(*TargetImage);
      }
      // Cleared just for the kept layer. A run into another image leaves the mark up, and the
      // layer is still drawn later.
      View.RedrawTrack = false;
    }
    // The target belongs to the caller, so no pointer to it is kept after the run.
    Run_ = nullptr;
    return;
  }
  // A layer too small to use is drawn again next time.
  if (TrackLayer.width() <= 1) View.RedrawTrack = true;
  // Each frame starts from the layer without yesterday's moving parts: a later write to MapBitmap
  // gives it pixels of its own and leaves TrackLayer as it is.
  MapBitmap = TrackLayer;
}
