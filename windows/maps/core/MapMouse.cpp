/*
 * Turns mouse events on a map window into changes of the view and the track model, and works out
 * where section and speed-trap labels go. A left press copies the timing line under the mouse into
 * TMapMouse, each move applies the distance since the previous event, and the release writes the
 * dropped place to the model and tells the window through TMapUpResult what to run next. Between
 * events the drag lives in TMapMouse, where -1 in both MapDragX and MapDragY means none. Stored
 * label places are map coordinates with 0 for "not placed", so a reset sends labels back to their
 * track positions. TrackData is written under FeedBufferLock.
 */
#include "windows/maps/core/MapMouse.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numbers>

#include "model/Classes.h"
#include "model/FeedBuffer.h"
#include "model/LiveTrack.h"
#include "windows/maps/core/ViewTransform.h"

namespace {

// Under the default rounding mode ties go to the even number: 2.5 gives 2, 3.5 gives 4.
int32_t RoundEven(double Value) { return static_cast<int32_t>(std::nearbyint(Value)); }

// A place stored by a drag wins, and one non-zero coordinate is enough. Otherwise the rounded lap
// distance is the index into the screen points.
TPoint LinePoint(const TMapViewState& View, const TTimeLine& Line) {
  if (Line.TempLocationX != 0 || Line.TempLocationY != 0)
    return MapPointToScreen(View, TMapPoint{Line.TempLocationX, Line.TempLocationY});
  // at() throws on a bad index instead of reading past the list; FindPoint catches that and goes
  // on with the next line.
  return View.TrackScreenPoints.at(static_cast<size_t>(RoundEven(Line.LapDistance)));
}

double LapLength() { return TrackData.MapLapLength; }

}  // namespace

int32_t FindPoint(TMapViewState& View, int32_t X, int32_t Y, const std::function<void(const std::string&)>& Caption) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  const int64_t Points = static_cast<int64_t>(View.TrackScreenPoints.size());
  for (int32_t d = 5; d <= 19; ++d) {
    for (size_t i = 0; i < TrackData.TimeLines.size(); ++i) {
      TTimeLine& Line = TrackData.TimeLines[i];
      try {
        // Runs before RoundEven, whose cast to int32_t is undefined for values this large. The -1
        // is written to the model, so the line stays unpickable afterwards.
        if (Line.LapDistance > 2147483647.0) Line.LapDistance = -1;
        // Written as negated comparisons so that a NaN distance is skipped too. A lap length of 0
        // rules out all lines.
        if (!(Line.LapDistance > -1) || !(Line.LapDistance < LapLength())) continue;
        if (RoundEven(Line.LapDistance) >= Points) continue;
        const TPoint P = LinePoint(View, Line);
        // Each axis is tested on its own, so the hit area is a square: 19 pixels off in both
        // directions still counts.
        if (std::abs(X - P.X) <= d && std::abs(Y - P.Y) <= d) return static_cast<int32_t>(i);
      } catch (const std::exception&) {
        if (Caption) Caption("FindPoint error:" + std::to_string(i));
      }
    }
  }
  return -1;
}

void MapMouseDown(TMapViewState& View, TMapMouse& Mouse, bool LeftButton, int32_t X, int32_t Y) {
  if (LeftButton) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const auto& Track = ActiveTrackPoints(View);
    // FindPoint rejects lines at or beyond the lap length, so an unset length has to be taken from
    // the last track point before the search.
    if (TrackData.MapLapLength <= 0 && !Track.empty()) TrackData.MapLapLength = Track.back().Distance;
    const int32_t i = FindPoint(View, X, Y);
    if (i >= 0 && static_cast<size_t>(i) < TrackData.TimeLines.size()) {
      // The drag works on a copy and later finds the model's line again by name, so no index has
      // to stay valid between events.
      Mouse.DraggedTimeLine = TrackData.TimeLines[i];
      TTimeLine& Line = Mouse.DraggedTimeLine;
      const int32_t At = RoundEven(Line.LapDistance);
      // A line without a stored place gets its track point as the starting place; otherwise the
      // first move would shift it from map point (0, 0).
      if (Line.TempLocationX == 0 && Line.TempLocationY == 0 && At >= 0 && static_cast<size_t>(At) < Track.size()) {
        Line.TempLocationX = RoundEven(Track[At].X);
        Line.TempLocationY = RoundEven(Track[At].Y);
      }
    } else {
      Mouse.DraggedTimeLine.Name.clear();
    }
  }
  // Any button starts a drag of the map, but only the left one picks a label.
  Mouse.MapDragX = X;
  Mouse.MapDragY = Y;
}

// The keys are tested one by one, so several can act in the same move. The view is changed first,
// and a dragged label is then converted with the new angle, scale and offset.
TMapMoveResult MapMouseMove(TMapViewState& View, TMapMouse& Mouse, TMapKeys Keys, int32_t X, int32_t Y,
                            int32_t Width, int32_t Height) {
  TMapMoveResult Result;
  if (Mouse.MapDragX == -1 && Mouse.MapDragY == -1) return Result;
  const int32_t dx = X - Mouse.MapDragX;
  const int32_t dy = Y - Mouse.MapDragY;
  auto Refit = [&] { FitMapToView(View, Width, Height); };
  if (Keys.Ctrl) {
    // A tenth of a degree per pixel: 20 pixels to the right turn the angle by -2, 20 pixels down
    // by +2.
    View.Angle = View.Angle - dx / 10.0 + dy / 10.0;
    Refit();
    View.RedrawTrack = true;
  }
  if (!View.AutoResize && Keys.Shift) {
    View.Scale = View.Scale - dx / 1000.0 + dy / 1000.0;
    Refit();
  }
  if (!View.AutoResize && Keys.Alt) {
    View.OffsetX += dx;
    // Subtracted because screen Y grows downwards while OffsetY grows upwards.
    View.OffsetY -= dy;
    Refit();
  }
  Result.DrawTrack = Keys.Ctrl;
  if (!Mouse.DraggedTimeLine.Name.empty()) {
    TTimeLine& Line = Mouse.DraggedTimeLine;
    // The shift is in pixels, so the place goes from map to screen, is moved there and goes back
    // to map coordinates.
    const TPoint P = MapPointToScreen(View, TMapPoint{Line.TempLocationX, Line.TempLocationY});
    const TMapPoint To = ScreenToMap(View, TPoint{P.X + dx, P.Y + dy});
    Line.TempLocationX = To.X;
    Line.TempLocationY = To.Y;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const int32_t i = FindTimeLine(Line.Name, false);
    if (i >= 0 && static_cast<size_t>(i) < TrackData.TimeLines.size()) {
      TrackData.TimeLines[i].TempLocationX = To.X;
      TrackData.TimeLines[i].TempLocationY = To.Y;
    }
  }
  // Moving the start along makes the next dx and dy count from this event, not from the press.
  Mouse.MapDragX = X;
  Mouse.MapDragY = Y;
  View.RedrawTrack = true;
  return Result;
}

TMapUpResult MapMouseUp(TMapViewState& View, TMapMouse& Mouse, TMapKeys Keys, int32_t X, int32_t Y) {
  TMapUpResult Result;
  if (!(Mouse.MapDragX == -1 && Mouse.MapDragY == -1)) {
    // Moves have already advanced the start, so only the rest is added: last move at 100 and
    // release at 103 add 3.
    View.OffsetX += X - Mouse.MapDragX;
    View.OffsetY -= Y - Mouse.MapDragY;
  }
  Mouse.MapDragX = -1;
  Mouse.MapDragY = -1;
  if (!Mouse.DraggedTimeLine.Name.empty()) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      const int32_t i = FindTimeLine(Mouse.DraggedTimeLine.Name, false);
      if (i >= 0 && static_cast<size_t>(i) < TrackData.TimeLines.size()) {
        // A press and release without a move also gets here and stores the place seeded by
        // MapMouseDown, which fixes the label there.
        TrackData.TimeLines[i].TempLocationX = Mouse.DraggedTimeLine.TempLocationX;
        TrackData.TimeLines[i].TempLocationY = Mouse.DraggedTimeLine.TempLocationY;
        Result.SaveTrackDefinition = true;
      }
    }
    View.RedrawTrack = true;
    Result.Resize = true;
  }
  Mouse.DraggedTimeLine.Name.clear();
  // Ctrl is tested first, so Ctrl with Shift refits the map and leaves the label places alone.
  if (Keys.Ctrl) {
    Result.Refit = true;
    View.RedrawTrack = true;
    Result.Resize = true;
  } else if (Keys.Shift) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // 0 is the mark that LinePoint and PlaceMapLabels read as "no place", so labels return to
    // their automatic positions. This includes a label dropped by this same release.
    for (TTimeLine& Line : TrackData.TimeLines) Line.TempLocationX = Line.TempLocationY = 0;
    for (TSectionData& Section : TrackData.SectionList) Section.LabelX = Section.LabelY = 0;
    Result.Resize = true;
  }
  // Measured from the GPS reference point, the point the GPS placement of
  // the cars starts from (a point index; the control line's index counts
  // timing lines).
  const int32_t Reference = GPSReferencePoint;
  if (Keys.Shift && Keys.Ctrl && Reference >= 0 && static_cast<size_t>(Reference) < View.TrackScreenPoints.size()) {
    const TPoint S = View.TrackScreenPoints[static_cast<size_t>(Reference)];
    // Turns the mouse point about the reference point to take out the map's rotation, since the
    // scales below apply to unrotated axes. Angle is in degrees, RotationAdjustment in radians.
    const TPoint Rt = RotatePoint(X, Y, View.Angle * std::numbers::pi / 180 - RotationAdjustment, S.X, S.Y);
    double Longitude = 0, Latitude = 0;
    // Pixels become degrees: 50 pixels right of the reference with LongitudeScale 100000 and Scale
    // 0.5 add 0.001. A zero scale leaves the value at 0.
    if (LongitudeScale != 0 && View.Scale != 0) Longitude = SFLongitude + (Rt.X - S.X) / LongitudeScale / View.Scale;
    if (LatitudeScale != 0 && View.Scale != 0) Latitude = SFLatitude - (Rt.Y - S.Y) / LatitudeScale / View.Scale;
    char Buffer[128];
    std::snprintf(Buffer, sizeof Buffer, "Longitude:%.10f Latitude:%.10f", Longitude, Latitude);
    Result.GpsReadOut = Buffer;
  }
  return Result;
}

TPoint SectionLabelAnchor(const TMapViewState& View, const TSectionData& Section) {
  const auto& Points = View.TrackScreenPoints;
  if (Points.empty()) return {};
  // Distances in metres serve as point indices, and an EndDistance of 0 means the end of the lap.
  // With End 1000 and a length of 0.25 miles (402.336 m), Start is 597 and Mid 798.
  const int32_t End = Section.EndDistance != 0 ? static_cast<int32_t>(std::trunc(Section.EndDistance))
                                               : static_cast<int32_t>(std::trunc(TrackData.Length * 1609.344));
  const int32_t Start = static_cast<int32_t>(std::trunc(End - Section.Length * 1609.344));
  const int32_t Mid = Start + (End - Start) / 2;
  if (Mid >= 1 && static_cast<int64_t>(Mid) < static_cast<int64_t>(Points.size()) - 1) return Points[Mid];
  return Points.back();
}

// Any name starting with a capital "P" is left out, as is an empty one.
bool SpeedTrapGetsLabel(const std::string& Name) { return !Name.empty() && Name[0] != 'P'; }

std::vector<TMapLabelPlace> PlaceMapLabels(const TMapViewState& View, const TMapLabelOptions& Options) {
  std::vector<TMapLabelPlace> Out;
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  // Hidden labels are still placed and returned; only their Visible flag differs.
  const bool Visible = !Options.DefaultDisplay || Options.SectionLabels;
  auto Width = [&](const std::string& T) { return Options.TextWidth ? Options.TextWidth(T) : 0; };
  auto Height = [&](const std::string& T) { return Options.TextHeight ? Options.TextHeight(T) : 0; };
  auto Place = [&](int32_t i, bool Trap) {
    TSectionData& S = TrackData.SectionList[i];
    const TPoint A = SectionLabelAnchor(View, S);
    TMapLabelPlace L;
    L.SectionIndex = i;
    L.SpeedTrap = Trap;
    L.Caption = Options.UseAlternateSectionNames && !S.Alias.empty() ? S.Alias : S.Name;
    const int32_t AutoLeft = A.X - Width(S.Name) / 2;
    // A section label is centred on its anchor, a trap label hangs below it: anchor (300, 200) and
    // a 40 x 12 text give left 280 and top 194 or 200.
    const int32_t AutoTop = Trap ? A.Y : A.Y - Height(S.Name) / 2;
    if (S.LabelX == 0 || S.LabelY == 0) {
      L.Left = AutoLeft;
      L.Top = AutoTop;
      // Stored in map coordinates, so that later calls put the label at the same spot of the map
      // after a turn or zoom.
      const TMapPoint Stored = ScreenToMap(View, TPoint{AutoLeft, AutoTop});
      S.LabelX = Stored.X;
      S.LabelY = Stored.Y;
    } else {
      const TPoint P = MapPointToScreen(View, TMapPoint{S.LabelX, S.LabelY});
      L.Left = P.X;
      L.Top = P.Y;
    }
    L.Visible = Visible;
    Out.push_back(L);
  };
  auto Index = [](const std::string& Name) {
    const int32_t i = FindSection(Name);
    return i >= 0 && static_cast<size_t>(i) < TrackData.SectionList.size() ? i : -1;
  };
  for (size_t s = 0; s < TrackData.SectionList.size(); ++s) {
    const std::string& Type = TrackData.SectionList[s].SectionType;
    // One combined test, so a section whose type holds several wanted letters gets a single label.
    const bool Takes = (Options.Standard && Type.find('S') != std::string::npos) ||
                       (Options.Custom && Type.find('C') != std::string::npos) ||
                       (Options.Intermediate && Type.find('I') != std::string::npos);
    if (!Takes) continue;
    const int32_t i = Index(TrackData.SectionList[s].Name);
    if (i >= 0) Place(i, false);
  }
  if (!Options.HideSpeedTraps) {
    for (const TSectionData& Trap : TrackData.SpeedTraps) {
      if (!SpeedTrapGetsLabel(Trap.Name)) continue;
      // Traps are placed through the section of the same name; a trap without one gets no label.
      const int32_t i = Index(Trap.Name);
      if (i >= 0) Place(i, true);
    }
  }
  return Out;
}

std::vector<int32_t> SurplusCustomLabels(int32_t Controls, int32_t Count) {
  std::vector<int32_t> Out;
  // A negative Count frees all controls; 5 controls for 3 labels give 3 and 4.
  for (int32_t i = Count < 0 ? 0 : Count; i < Controls; ++i) Out.push_back(i);
  return Out;
}
