// The printed comparison map: the window's display drawn onto a print canvas
// with a pen scaled for the printer, every path a Bezier poly-curve and
// every analysis label drawn by the map itself.

#include <QFontMetrics>
#include <QLabel>
#include <QPainterPath>

#include <algorithm>
#include <exception>

#include "common/Numeric.h"
#include "common/TimeText.h"
#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/SectionBests.h"
#include "model/TrackSections.h"
#include "windows/maps/AnalysisDisplays.h"
#include "windows/maps/TrackMapRenderer.h"
#include "windows/maps/core/LapComparison.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// Angles in radians for RotatePointAbout. The half turn is exactly twice the quarter turn, so the
// two ends of a timing line or of the start/finish marker come out opposite each other.
constexpr double kPrintQuarterTurn = 1.570788;
constexpr double kPrintHalfTurn = 3.141576;
// TColor keeps red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000 is
// blue, the reverse of the usual RGB hex order.
constexpr TColor kPrintRed = 0x0000FF;
constexpr TColor kPrintLime = 0x00FF00;
constexpr TColor kPrintGreen = 0x008000;
constexpr TColor kPrintBlue = 0xFF0000;
constexpr TColor kPrintPurple = 0x800080;
constexpr TColor kPrintWhite = 0xFFFFFF;

// The sign is tested before the cast, because a negative index cast to size_t would become a huge
// number. Callers can therefore pass a lookup result or a computed distance straight in.
bool InPrintList(int64_t Index, size_t Count) { return Index >= 0 && static_cast<size_t>(Index) < Count; }

// A type may hold several letters, and one match with a switched-on option is enough: "SI" is
// selected when either standard or intermediate sections are shown.
bool PrintSelected(const TTrackLayerOptions& O, const std::string& Type) {
  return (O.StandardSections && Type.find('S') != std::string::npos) ||
         (O.CustomSections && Type.find('C') != std::string::npos) ||
         (O.IntermediateSections && Type.find('I') != std::string::npos);
}

// Negative widths are raised to 0, which Qt draws as a one-pixel line at any scale. Round caps and
// joins keep wide strokes free of notches where a path bends.
QPen PrintPen(TColor Color, int32_t Width) {
  QPen Pen(MapColor(Color), std::max(0, Width));
  Pen.setCapStyle(Qt::RoundCap);
  Pen.setJoinStyle(Qt::RoundJoin);
  return Pen;
}

// Clears the busy flag and puts the track colour back however the print ends.
struct TPrintGuard {
  TMapViewState& View;
  TColor& TrackColor;
  // A copy, not a reference: it must be taken before the print changes the track colour, otherwise
  // there is nothing to put back.
  TColor Kept;
  ~TPrintGuard() {
    TrackColor = Kept;
    View.RedrawTrack = false;
    View.Resizing = false;
  }
};

}  // namespace

// Strokes R.Points_ with whatever pen the caller has set. The list is padded and shifted in place,
// so it is used up by the call and must be refilled before the next one.
void TAnalysisDisplays::DrawBezierPath() {
  std::vector<TPoint>& Points = R.Points_;
  if (Points.empty()) return;
  PadBezierPoints(Points);
  if (Print_->X0 > 0 || Print_->Y0 > 0)
    for (TPoint& P : Points) {
      P.X += Print_->X0;
      P.Y += Print_->Y0;
    }
  QPainterPath Path(QPointF(Points[0].X, Points[0].Y));
  // The first point opens the path and each further three make one curve: two control points and
  // an end. With 7 points, i takes 1 and 4, giving two curves; a remainder shorter than three is
  // not drawn.
  for (size_t i = 1; i + 2 < Points.size(); i += 3)
    Path.cubicTo(QPointF(Points[i].X, Points[i].Y), QPointF(Points[i + 1].X, Points[i + 1].Y),
                 QPointF(Points[i + 2].X, Points[i + 2].Y));
  QPainter& C = *Print_->Canvas;
  C.save();
  // DrawComparisonMap leaves a white brush on the canvas, and drawPath fills as well as strokes.
  // Without NoBrush the path's interior would be painted white over what is already there; save
  // and restore hand the brush back afterwards.
  C.setBrush(Qt::NoBrush);
  C.drawPath(Path);
  C.restore();
}

void TAnalysisDisplays::DrawPrintPitLane() {
  const std::vector<TPoint>& Pit = R.View.PitScreenPoints;
  if (Pit.empty()) return;
  // At least 1, since the step is a divisor on the next line.
  const size_t Step = static_cast<size_t>(std::max(1, R.View.SmoothFactor));
  const size_t Count = (Pit.size() - 1) / Step + 1;
  R.Points_.clear();
  for (size_t i = 0; i < Count; ++i) R.Points_.push_back(Pit[i * Step]);
  // Thinning can stop short of the lane's end, so the last kept point is replaced by the real one.
  // With 10 points and a step of 4 the kept indexes are 0, 4 and 8, and the 8 becomes 9.
  R.Points_.back() = Pit.back();
  const char16_t Lane = ViewSession.PitLaneOpen;
  // 'C' gives red, 'M' and 'P' the caution colour, and any other value the normal pit colour.
  const TColor Color = Lane == u'C' ? kPrintRed : Lane == u'M' || Lane == u'P' ? R.Look.CautionColor : R.Look.PitColor;
  Print_->Canvas->setPen(PrintPen(Color, std::max(3, R.Look.TrackWidth / 2)));
  DrawBezierPath();
}

// Picks one of three point sources, strokes it in the colour of the track status, then lays the
// name labels over it and sets the caption. The path goes first because each label changes the
// canvas pen.
void TAnalysisDisplays::DrawPrintDefaultMap() {
  QPainter& C = *Print_->Canvas;
  const std::vector<TPoint>& Screen = R.View.TrackScreenPoints;
  const TTrackLayerOptions& O = R.LayerOptions;
  // The points.
  R.Points_.clear();
  // The first track point decides: if it is an outline point, the shape is built from the outline
  // points alone and the smoothing factor plays no part.
  if (!TrackPoints.empty() && TrackPoints.front().Outline) {
    for (const TTrackArray& P : TrackPoints)
      if (P.Outline) R.Points_.push_back(MapToScreen(R.View, P));
    // Repeating the first point closes the outline.
    R.Points_.push_back(MapToScreen(R.View, TrackPoints.front()));
  } else if (R.View.SmoothFactor > 1 && Screen.size() > 1000) {
    const size_t Step = static_cast<size_t>(R.View.SmoothFactor);
    // Only lists above 1000 points are thinned. With 1005 points and a step of 10, i runs from 0
    // to 100 and ends on index 1000; the next line swaps that for index 1004 so the track's end is
    // kept.
    for (size_t i = 0; i <= (Screen.size() - 1) / Step; ++i) R.Points_.push_back(Screen[i * Step]);
    R.Points_.back() = Screen.back();
  } else {
    R.Points_.assign(Screen.begin(), Screen.end());
  }
  // The flag's colour.
  const TColor Track = Print_->TrackColor;
  const std::string& Status = ViewSession.TrackStatus;
  TColor Color = Track;
  // Only the first letter counts, and an empty status falls through to the plain track colour. 'C'
  // and 'G' colour the track only when the flag option is on, whereas 'Y' and 'R' do so regardless
  // of it.
  switch (Status.empty() ? '\0' : Status[0]) {
    case 'C':
      Color = O.TrackFlag ? kPrintBlue : Track;
      break;
    case 'G':
      // A dark background gets the bright lime, a lighter one the darker green, so the line stands
      // out on both.
      Color = !O.TrackFlag ? Track : ColorBrightness(R.Look.BGColor) < 50 ? kPrintLime : kPrintGreen;
      break;
    case 'K':
    case 'W':
      Color = !ViewSession.SessionState.empty() && ViewSession.SessionState[0] == 'Y' ? R.Look.CautionColor : Track;
      break;
    case 'Y':
      Color = R.Look.CautionColor;
      break;
    case 'R':
      Color = kPrintRed;
      break;
    default:
      break;
  }
  C.setPen(PrintPen(Color, Print_->PenWidth));
  DrawBezierPath();
  // Name labels.
  if (O.SectionLabels) {
    C.setFont(R.Look.MapFont);
    const QFontMetrics M = C.fontMetrics();
    const int64_t Lap = Trunc(TrackData.Length * kMetresPerMile);
    const std::vector<TSectionData>& List = TrackData.SectionList;
    // A trap's end that is not above 0 stands for the lap's end, a
    // section's only when it is 0 (a negative one is kept).
    auto Label = [&](const TSectionData& S, TColor Box, TColor Font, bool Trap) {
      int64_t End = Trunc(S.EndDistance);
      if (End == 0 || (Trap && End < 0)) End = Lap;
      const int64_t Start = Trunc(static_cast<double>(End) - S.Length * kMetresPerMile);
      // Distances are whole metres and serve directly as indexes into the screen points. An end of
      // 1000 with a length of 0.25 miles (about 402.3 m) gives a start of 597 and a middle of 597
      // + 403 / 2 = 798.
      const int64_t Mid = Start + (End - Start) / 2;
      // A middle before the start line or past the last point has no place on the map, so that
      // label is left out.
      if (!InPrintList(Mid, Screen.size())) return;
      const TPoint P = Screen[static_cast<size_t>(Mid)];
      const QString T = QString::fromStdString(O.UseAlternateSectionNames ? S.Alias : S.Name);
      const int w = M.horizontalAdvance(T), h = M.height();
      // The box is centred on the point horizontally and rests on top of it vertically.
      const QRect Rect(P.X - w / 2 + Print_->X0, P.Y + Print_->Y0 - h, w + 1, h);
      C.fillRect(Rect, MapColor(Box));
      C.setPen(MapColor(Font));
      C.drawText(Rect, Qt::AlignLeft | Qt::AlignTop, T);
    };
    if (!O.HideSpeedTraps)
      for (const TSectionData& Trap : TrackData.SpeedTraps) {
        if (Trap.Name.size() >= 2 && Trap.Name[0] == 'P') continue;
        // The trap supplies only its name. The distances and the label text come from the section
        // list entry found under that name, so a trap without an entry gets no label.
        const int32_t i = FindSection(Trap.Name);
        if (InPrintList(i, List.size())) Label(List[static_cast<size_t>(i)], kPrintPurple, kPrintWhite, true);
      }
    for (const TSectionData& Entry : List) {
      if (!PrintSelected(O, Entry.SectionType)) continue;
      const int32_t i = FindSection(Entry.Name);
      if (!InPrintList(i, List.size())) continue;
      const TSectionData& S = List[static_cast<size_t>(i)];
      Label(S, R.Look.LabelColor, ContrastColor(R.Look.LabelColor, R.Look.MapFontColor), false);
    }
  }
  // The caption.
  if (O.Default) {
    R.Caption("Track Map");
  } else if (O.Telemetry) {
    if (O.TelemetryCarSpeed)
      R.Caption("Telemetry - Car Speed");
    else if (R.CarOptions.TelemetryGear)
      R.Caption("Telemetry - Gear");
    else if (R.CarOptions.TelemetryThrottle)
      R.Caption("Telemetry - Throttle");
    else if (R.CarOptions.TelemetryBrake)
      R.Caption("Telemetry - Braking");
    else
      R.Caption("Telemetry");
  }
}

// Works in two passes: first the coloured bands for sections and traps, then all labels, so that
// no band covers a label. The lambdas share the canvas and R.Points_, and the first pass can
// correct section distances that the second one reads.
void TAnalysisDisplays::DrawPrintLapComparison(TLapTimes& A, TLapTimes& B, TLapTimes& D) {
  QPainter& C = *Print_->Canvas;
  std::vector<TSectionData>& List = TrackData.SectionList;
  const size_t Count = List.size();
  const TDeltaColors Delta = CurrentDeltaColors();
  const TTrackLayerOptions& O = R.LayerOptions;
  const TColor Track = Print_->TrackColor;
  const std::vector<TPoint>& Screen = R.View.TrackScreenPoints;
  const int64_t Lap = Trunc(TrackData.Length * kMetresPerMile);
  // Gives a section's stretch in whole metres, an end of 0 meaning the end of the lap. The start
  // may be negative when the section crosses the start line: end 100 and length 0.25 miles give
  // -302.
  auto Stretch = [&](const TSectionData& S, int64_t& Start, int64_t& End) {
    End = Trunc(S.EndDistance);
    if (End == 0) End = Lap;
    Start = Trunc(static_cast<double>(End) - S.Length * kMetresPerMile);
  };
  // Used for placing labels, where a negative start must become a real position. On a 4000 m lap,
  // -302 becomes 3698; that lies beyond the end of 100, so the end is set to 3698 too and the
  // label sits at the section's start.
  auto Wrapped = [&](const TSectionData& S, int64_t& Start, int64_t& End) {
    Stretch(S, Start, End);
    if (Start < 0) Start += Lap;
    if (Start > End) End = Start;
  };
  // SectionPoints has to succeed before the stroke, as DrawBezierPath draws from the shared point
  // list. When it returns false or throws, only this band is dropped and the rest of the print
  // goes on.
  auto Band = [&](int64_t Start, int64_t End, TColor Color) {
    try {
      if (!SectionPoints(Start, End)) return;
    } catch (const std::exception&) {
      return;
    }
    C.setPen(PrintPen(Color, Print_->PenWidth));
    DrawBezierPath();
  };
  // Coloured sections; a negative end is repaired from its end line.
  for (const TSectionData& Entry : List) {
    if (!PrintSelected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InPrintList(i, Count)) continue;
    TSectionData& S = List[static_cast<size_t>(i)];
    int64_t Start = 0, End = 0;
    Stretch(S, Start, End);
    // The repair writes to the model's own section: end from the timing line's lap distance, start
    // by subtracting the length in metres. No band is drawn on this pass, but the label loop below
    // reads the new distance. If the line is not found, the values stay as they were.
    if (End < 0) {
      const int32_t Line = FindTimeLine(S.EndLine, false);
      if (InPrintList(Line, TrackData.TimeLines.size())) {
        S.EndDistance = TrackData.TimeLines[static_cast<size_t>(Line)].LapDistance;
        S.StartDistance = S.EndDistance - S.Length * kMetresPerMile;
      }
      continue;
    }
    // A stretch that crosses the start line gets no band here, though its label is still placed
    // through Wrapped.
    if (Start < 0) continue;
    Band(Start, End, SectionColor(A, B, D, static_cast<size_t>(i), Count, Track, Delta));
  }
  // Coloured speed traps.
  if (!O.HideSpeedTraps)
    for (const TSectionData& Trap : TrackData.SpeedTraps) {
      if (Trap.Name.size() >= 2 && Trap.Name[0] == 'P') continue;
      const int32_t i = FindSection(Trap.Name);
      if (!InPrintList(i, Count)) continue;
      int64_t Start = 0, End = 0;
      Stretch(List[static_cast<size_t>(i)], Start, End);
      if (Start < 0 || End < 0) continue;
      Band(Start, End, TrapColor(A, B, D, static_cast<size_t>(i), Track, Delta));
    }
  // MidPoint falls back to the last screen point, so the list must hold at least one from here on.
  if (Screen.empty()) return;
  // Labels, measured on the canvas.
  C.setFont(R.Look.MapFont);
  const QFontMetrics M = C.fontMetrics();
  const int32_t X0 = Print_->X0, Y0 = Print_->Y0, Width = Print_->Width, Height = Print_->Height;
  // Dividing the print pen by the screen track width leaves the printer's scale alone, which is
  // the width for thin lines: a pen of 40 for a track of 8 gives 5. A track width of 0 skips the
  // division.
  const int32_t LinePen = R.Look.TrackWidth > 0 ? Print_->PenWidth / R.Look.TrackWidth : Print_->PenWidth;
  TLabelFormat Format;
  Format.ShowSpeed = R.Analysis.ShowSpeed;
  Format.HidePercent = R.Analysis.HidePercent;
  Format.ReportDigits = R.Analysis.ReportDigits;
  Format.Decimals = ViewSession.Decimals;
  Format.TimeFactor = std::max(1, ViewSession.TimeFactor);
  Format.Metric = ViewSession.Metric;
  Format.Separator = LocaleDecimalSeparator();
  auto MidPoint = [&](int64_t Mid) {
    return Screen[static_cast<size_t>(InPrintList(Mid, Screen.size()) ? Mid : static_cast<int64_t>(Screen.size()) - 1)];
  };
  struct TCorner {
    int X1, Y1, W, H;
  };
  // Shifts a label so that its two lines fit the print, moves the QLabel along with it, and
  // returns the corner in canvas coordinates. With X0 100, Width 1000, text 200 wide and the label
  // at 900, the right edge would be 1200; Left becomes 699, the corner 799 and the edge 999.
  auto Corner = [&](QLabel& L, const TLabelLines& Lines) {
    const QString T1 = QString::fromStdString(Lines.Line1), T2 = QString::fromStdString(Lines.Line2);
    const int W = std::max(M.horizontalAdvance(T1), M.horizontalAdvance(T2));
    const int H = M.height();
    int Left = L.x(), Top = L.y();
    if (Left + X0 + W > Width - 1) Left = Width - W - X0 - 1;
    if (Left + X0 < 0) Left = X0;
    if (Top + Y0 + 2 * H > Height + Y0 - 5) Top = Height - 2 * H - 5;
    if (Top + Y0 < 0) Top = Y0;
    if (Left != L.x() || Top != L.y()) L.move(Left, Top);
    return TCorner{std::clamp(Left + X0, 0, std::max(0, Width + X0 - 2)),
                   std::clamp(Top + Y0, 0, std::max(0, Height + Y0 - 2)), W, H};
  };
  // Both ends are kept inside the print area, so a section middle outside it still gets a line
  // running to the border.
  auto LeaderLine = [&](const TCorner& K, TPoint Mid) {
    try {
      const int MX = std::clamp(Mid.X + X0, 0, std::max(0, Width + X0 - 2));
      const int MY = std::clamp(Mid.Y + Y0, 0, std::max(0, Height + Y0 - 2));
      C.setPen(PrintPen(R.Look.LabelColor, LinePen));
      C.drawLine(K.X1, K.Y1, MX, MY);
    } catch (const std::exception&) {
    }
  };
  auto Text = [&](int X, int Y, const std::string& S, TColor Font) {
    const QString T = QString::fromStdString(S);
    C.setPen(MapColor(Font));
    C.drawText(QRect(X, Y, M.horizontalAdvance(T) + 1, M.height()), Qt::AlignLeft | Qt::AlignTop, T);
  };
  // The renderer's offsets are shared state. They hold the print offsets while labels are placed
  // and are put back after the last one.
  const int32_t SavedX = R.OffsetX_, SavedY = R.OffsetY_;
  R.OffsetX_ = X0;
  R.OffsetY_ = Y0;
  // Runs on through both label loops, so trap labels take the slots after the section labels
  // rather than reusing them.
  size_t n = 0;
  for (const TSectionData& Entry : List) {
    if (!PrintSelected(O, Entry.SectionType)) continue;
    const int32_t i = FindSection(Entry.Name);
    if (!InPrintList(i, Count)) continue;
    TSectionData& S = List[static_cast<size_t>(i)];
    const size_t si = static_cast<size_t>(i);
    const TColor Color = SectionLabelColor(A, B, D, si, Count, Track, Delta);
    int64_t Start = 0, End = 0;
    Wrapped(S, Start, End);
    const TPoint Mid = MidPoint(Start + (End - Start) / 2);
    const std::string Name = R.LayerOptions.UseAlternateSectionNames ? S.Alias : S.Name;
    const TLabelLines Lines = SectionLabelLines(Name, A, B, D, si, S.Length, Format);
    const TColor FontColor = ContrastColor(Color, R.Look.MapFontColor);
    // Centred by the width of the name alone, although the finished lines may be wider; Corner
    // then corrects a label that would run past the edge.
    QLabel& L = PlaceLabel(n++, i, Mid.X - M.horizontalAdvance(QString::fromStdString(Name)) / 2 + X0,
                           Mid.Y - M.height() + Y0, Color, FontColor, Name);
    const TCorner K = Corner(L, Lines);
    // Drawn before the box is filled, so the box covers the part of the line that runs beneath it.
    if (End > 0) LeaderLine(K, Mid);
    try {
      C.fillRect(QRect(QPoint(K.X1, K.Y1),
                       QPoint(std::min(K.X1 + K.W, Width + X0 - 2), std::min(K.Y1 + 2 * K.H, Height + Y0 - 2))),
                 MapColor(Color));
      Text(K.X1, K.Y1, Lines.Line1, FontColor);
      Text(K.X1, std::min(K.Y1 + K.H, Height + Y0 - 2), Lines.Line2, FontColor);
    } catch (const std::exception&) {
    }
  }
  if (!O.HideSpeedTraps)
    for (const TSectionData& Trap : TrackData.SpeedTraps) {
      if (Trap.Name.size() >= 2 && Trap.Name[0] == 'P') continue;
      const int32_t i = FindSection(Trap.Name);
      if (!InPrintList(i, Count)) continue;
      TSectionData& S = List[static_cast<size_t>(i)];
      int64_t Start = 0, End = 0;
      Wrapped(S, Start, End);
      const TPoint Mid = End < 0 ? TPoint{0, 0} : MidPoint(Start + (End - Start) / 2);
      const std::string Name = R.LayerOptions.UseAlternateSectionNames ? S.Alias : S.Name;
      const TLabelLines Lines = TrapLabelLines(Name, A, B, static_cast<size_t>(i), S.Length, Format);
      // Trap labels start at the point's own height, while section labels sit one text line above
      // it. Each of the two lines also gets its own box, as wide as its text, instead of one box
      // for both.
      QLabel& L = PlaceLabel(n++, i, Mid.X - M.horizontalAdvance(QString::fromStdString(Name)) / 2 + X0, Mid.Y + Y0,
                             kPrintPurple, kPrintWhite, Name);
      const TCorner K = Corner(L, Lines);
      const QString T1 = QString::fromStdString(Lines.Line1);
      C.fillRect(QRect(K.X1, K.Y1, M.horizontalAdvance(T1) + 1, K.H), MapColor(kPrintPurple));
      Text(K.X1, K.Y1, Lines.Line1, kPrintWhite);
      if (End > 0) LeaderLine(K, Mid);
      try {
        const int Y2 = std::min(K.Y1 + K.H, Height + Y0 - 2);
        const int W2 = M.horizontalAdvance(QString::fromStdString(Lines.Line2));
        C.fillRect(
            QRect(QPoint(K.X1, Y2), QPoint(std::min(K.X1 + W2, Width + X0 - 2), std::min(Y2 + K.H, Height + Y0 - 2))),
            MapColor(kPrintPurple));
        Text(K.X1, Y2, Lines.Line2, kPrintWhite);
      } catch (const std::exception&) {
      }
    }
  R.OffsetX_ = SavedX;
  R.OffsetY_ = SavedY;
}

// Runs in a fixed order: checks, lock and busy flag, pen scale, pit lane, the chosen display, then
// timing lines, start/finish and custom labels on top. TPrintRun carries the canvas, offsets and
// pen width to the display methods.
void DrawComparisonMap(TTrackMapRenderer& R, QPainter& Canvas, int32_t X0, int32_t Y0, int32_t Width, int32_t Height) {
  TMapViewState& View = R.View;
  // Nothing is printed without track points or a target, nor while a draw runs.
  if (View.TrackScreenPoints.empty()) return;
  if (!R.TargetImage) {
    R.Caption("No where to draw.");
    return;
  }
  // Resizing doubles as the busy flag. The return comes before the guard exists, so a refused call
  // cannot clear the flag of the draw that is still running.
  if (View.Resizing) return;
  // The print reads the model and writes repaired section distances, label
  // places and a typed car into it; nothing here waits for the user.
  const std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  View.Resizing = true;
  // Built after the lock, so it is destroyed first and the state is reset while the lock is still
  // held. It also has to copy the track colour before white is swapped for black below.
  TPrintGuard Guard{View, R.Look.TrackColor, R.Look.TrackColor};
  // A clear track layer the size of the target.
  R.TrackLayer = QImage(std::max(1, R.TargetImage->width()), std::max(1, R.TargetImage->height()),
                        QImage::Format_ARGB32_Premultiplied);
  R.TrackLayer.fill(Qt::transparent);
  // The pen scale: the canvas's height of "X" against the screen's.
  const int32_t PrintHeight = Canvas.fontMetrics().height();
  const int32_t ScreenHeight = R.MapBitmap.isNull() ? QFontMetrics(R.Look.MapFont).height()
                                                    : QFontMetrics(R.Look.MapFont, &R.MapBitmap).height();
  TPrintRun Run;
  Run.Canvas = &Canvas;
  Run.X0 = X0;
  Run.Y0 = Y0;
  Run.Width = Width;
  Run.Height = Height;
  Run.PenWidth = PrintPenWidth(PrintHeight, R.Look.TrackWidth, ScreenHeight);
  // White would not show on white paper, so it prints as black; the guard restores the original.
  // Run takes its copy afterwards and so gets the replaced colour.
  if (R.Look.TrackColor == 0xFFFFFF) R.Look.TrackColor = 0;
  Run.TrackColor = R.Look.TrackColor;
  Canvas.setBrush(Qt::white);
  Canvas.setPen(Qt::white);
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  TAnalysisDisplays Displays(R, &Run);
  // The pit lane, in the map font.
  Canvas.setFont(R.Look.MapFont);
  Displays.DrawPrintPitLane();
  // The analysis display the options choose.
  const TTrackLayerOptions& O = R.LayerOptions;
  // The first option that is set wins, even if several are on. The three best-time maps have the
  // section bests recalculated just before they are drawn.
  if (O.Compare2Laps) {
    Displays.DrawCompare2Laps();
  } else if (O.VsBestLap) {
    RecalcSectionBests();
    Displays.DrawBestLapMap();
  } else if (O.VsBestSplits) {
    RecalcSectionBests();
    Displays.DrawBestSplitsMap();
  } else if (O.VsBestRollingLap) {
    RecalcSectionBests();
    Displays.DrawBestRollingLapMap();
  } else if (O.Default || O.Telemetry) {
    Displays.DrawPrintDefaultMap();
  }
  // Timing lines.
  Canvas.setFont(R.Look.MapFont);
  const QFontMetrics M = Canvas.fontMetrics();
  const int32_t LinePen = R.Look.TrackWidth > 0 ? Run.PenWidth / R.Look.TrackWidth : Run.PenWidth;
  const TColor FontColor = ContrastColor(R.Look.BGColor, R.Look.MapFontColor);
  for (const TTimeLine& L : TrackData.TimeLines) {
    if (!L.NewCrossing) continue;
    const double d = L.LapDistance;
    if (d < 0) continue;
    const bool TrackLine = L.Name == L.TrackLine;
    const std::vector<TPoint>& Screen = TrackLine ? View.TrackScreenPoints : View.PitScreenPoints;
    const int64_t i = Trunc(d);
    // The direction of the track is taken from the point 25 places ahead, so that index must stay
    // below the last one. With 1000 points the highest usable i is 973.
    if (!(i + 25 < static_cast<int64_t>(Screen.size()) - 1)) continue;
    // On the track the second end turns about the rounded position, in the pit lane about the
    // truncated one: 120.6 gives 121 or 120. The check above leaves room for the extra index.
    const int64_t About = TrackLine ? RoundHalfEven(d) : i;
    const TPoint Centre = Screen[static_cast<size_t>(i)];
    // A quarter turn of the point ahead about the crossing gives one end of a line square to the
    // track, and a half turn of that end gives the other.
    const TPoint P1 = RotatePointAbout(Screen[static_cast<size_t>(i + 25)], kPrintQuarterTurn, Centre);
    const TPoint P2 = RotatePointAbout(P1, kPrintHalfTurn, Screen[static_cast<size_t>(About)]);
    int x1 = P1.X + X0, y1 = P1.Y + Y0, x2 = P2.X + X0, y2 = P2.Y + Y0;
    Canvas.setPen(PrintPen(R.Look.LabelColor, LinePen));
    Canvas.drawLine(x1, y1, x2, y2);
    if (!O.TimeLineLabels) continue;
    const QString Name = QString::fromStdString(L.Name);
    const int w = M.horizontalAdvance(Name), h = M.height();
    // The line is already drawn, so its end coordinates can now be turned into label corners. The
    // label at the higher end moves up by its full height and so clears the line; if the ends are
    // within 5 pixels, both move up by half. The x values follow the same pattern with the width.
    if (y2 - y1 < -5)
      y2 -= h;
    else if (y2 - y1 > 5)
      y1 -= h;
    else {
      y1 -= h / 2;
      y2 -= h / 2;
    }
    if (x2 - x1 < -5)
      x2 -= w;
    else if (x2 - x1 > 5)
      x1 -= w;
    else {
      x1 -= w / 2;
      x2 -= w / 2;
    }
    // By default a track line is labelled at its second end and a pit line at its first; the flip
    // option swaps both.
    const bool AtFirst = TrackLine ? O.FlipTimelineLabels : !O.FlipTimelineLabels;
    const QRect Box(AtFirst ? x1 : x2, AtFirst ? y1 : y2, w + 1, h);
    Canvas.fillRect(Box, MapColor(R.Look.LabelColor));
    Canvas.setPen(MapColor(FontColor));
    Canvas.drawText(Box, Qt::AlignLeft | Qt::AlignTop, Name);
  }
  // Start/finish.
  const std::vector<TPoint>& Screen = View.TrackScreenPoints;
  const size_t Count = Screen.size();
  TPoint P1 = Screen[0];
  // The look-ahead grows with the list: index 1 up to 100 points, 5 up to 500, otherwise 50. With
  // three points or fewer both ends stay on the first point, and the marker shrinks to a short
  // diagonal stroke.
  if (Count > 3) P1 = RotatePointAbout(Screen[Count <= 100 ? 1 : Count <= 500 ? 5 : 50], kPrintQuarterTurn, Screen[0]);
  const TPoint P2 = RotatePointAbout(P1, kPrintHalfTurn, Screen[0]);
  const int x1 = P1.X + X0, y1 = P1.Y + Y0, x2 = P2.X + X0, y2 = P2.Y + Y0;
  Canvas.setPen(PrintPen(kPrintRed, LinePen));
  // The four points form one stroke: a diagonal tick at each end, joined by the line across the
  // track.
  const QPoint Marker[4] = {{x1 - 5, y1 - 5}, {x1 + 5, y1 + 5}, {x2 + 5, y2 + 5}, {x2 - 5, y2 - 5}};
  Canvas.drawPolyline(Marker, 4);
  // Custom labels.
  if (O.ShowCustomLabels)
    for (size_t i = 0; i < View.CustomLabels.size(); ++i) {
      const TLabelLocations& L = View.CustomLabels[i];
      QFont Font = R.Look.CustomFont;
      TColor Color = R.Look.CustomFontColor;
      if (L.Font) {
        Font = QFont(QString::fromStdString(L.Font->Name), L.Font->Size);
        Color = L.Font->Color;
      }
      // Boxes are matched to labels by index and the box list may be shorter, hence the bounds
      // check. With a visible box the text colour is adjusted to contrast with it; otherwise the
      // font's own colour stands.
      if (i < R.CustomLabelBoxes.size() && !R.CustomLabelBoxes[i].Transparent) {
        const TCustomLabelBox& Box = R.CustomLabelBoxes[i];
        Color = ContrastColor(Box.Color, Color);
        Canvas.fillRect(Box.Rect.translated(X0, Y0), MapColor(Box.Color));
      }
      const TPoint At = MapPointToScreen(View, L.Position);
      Canvas.setFont(Font);
      const QFontMetrics FM = Canvas.fontMetrics();
      const QString T = QString::fromStdString(L.Caption);
      const int w = FM.horizontalAdvance(T), h = FM.height();
      Canvas.setPen(MapColor(Color));
      // The text is centred on its map point both ways, using the metrics of the label's own font.
      Canvas.drawText(QRect(At.X + X0 - w / 2, At.Y + Y0 - h / 2, w + 1, h), Qt::AlignLeft | Qt::AlignTop, T);
    }
  // 11: the guard.
}
