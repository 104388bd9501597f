#pragma once
// The window manager's picture of the desktop as plain geometry: the
// virtual desktop of every monitor, its scale into the picture, where a
// rectangle lands in the picture and where a dragged thumbnail puts its
// window, and the "Cascade", "Stack" and "Center" arrangements. Rectangles
// are in desktop pixels; the desktop's left and top may be negative.

#include <cstdint>
#include <string>
#include <vector>

struct TScreenRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Right() const { return Left + Width; }
  int32_t Bottom() const { return Top + Height; }
  bool operator==(const TScreenRect&) const = default;
};

// The smallest rectangle holding every monitor.
TScreenRect VirtualDesktop(const std::vector<TScreenRect>& Monitors);
// The smaller of picture width / desktop width and picture height / desktop height.
double DesktopScale(int32_t PictureWidth, int32_t PictureHeight, const TScreenRect& Desktop);
// A desktop rectangle in the picture: each corner (x - left, y - top) x scale,
// rounded to the nearest integer (halves to even).
TScreenRect MapToPicture(const TScreenRect& R, const TScreenRect& Desktop, double Scale);
// "Window Manager (Beta) Desktop:" + width + "x" + height + " (" + left + "," + top + ")".
std::string WindowManagerCaption(const TScreenRect& Desktop);
// The desktop top-left of a window whose thumbnail (at its picture
// top-left) was dragged by (Dx, Dy) picture pixels.
struct TDesktopPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TDesktopPoint&) const = default;
};
TDesktopPoint DraggedWindowPlace(int32_t ThumbLeft, int32_t ThumbTop, int32_t Dx, int32_t Dy, double Scale,
                                 const TScreenRect& Desktop);

// The arrangements over the windows in order; each returns the new rectangles.
std::vector<TScreenRect> CascadeWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop);
std::vector<TScreenRect> StackWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop);
std::vector<TScreenRect> CenterWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop);
// The monitor a window is on: the one holding its centre, else the nearest.
TScreenRect MonitorOf(const TScreenRect& Window, const std::vector<TScreenRect>& Monitors);

// The refresh period from the "Refresh Rate" answer: the trimmed text read
// as a whole number, else the current period.
int32_t RefreshPeriodFromAnswer(const std::string& Answer, int32_t Current);
