/*
 * Converts between desktop pixels and a scaled picture of the desktop, and computes window
 * arrangements. VirtualDesktop and DesktopScale supply the frame and factor; MapToPicture goes
 * into the picture and DraggedWindowPlace comes back, so both need the same Desktop and Scale. The
 * functions share no state, and the arrangements return changed copies.
 */
#include "app/layout/DesktopPicture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/StringHelpers.h"

TScreenRect VirtualDesktop(const std::vector<TScreenRect>& Monitors) {
  if (Monitors.empty()) return {};
  // Starts from the first monitor and not from zero, which would stretch the result to the origin.
  // Monitors {-1920,0,1920,1080} and {0,0,2560,1440} give {-1920,0,4480,1440}.
  int32_t L = Monitors[0].Left, T = Monitors[0].Top, R = Monitors[0].Right(), B = Monitors[0].Bottom();
  for (const TScreenRect& M : Monitors) {
    L = std::min(L, M.Left);
    T = std::min(T, M.Top);
    R = std::max(R, M.Right());
    B = std::max(B, M.Bottom());
  }
  return {L, T, R - L, B - T};
}

// The smaller ratio makes the whole desktop fit both ways: 4480x1440 in a 448x288 picture gives
// min(0.1, 0.2) = 0.1. An empty desktop gives 0, which DraggedWindowPlace checks for.
double DesktopScale(int32_t PictureWidth, int32_t PictureHeight, const TScreenRect& Desktop) {
  if (Desktop.Width <= 0 || Desktop.Height <= 0) return 0;
  return std::min(static_cast<double>(PictureWidth) / Desktop.Width,
                  static_cast<double>(PictureHeight) / Desktop.Height);
}

namespace {

int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

}  // namespace

// Edges are rounded and the size taken from them, so touching windows still touch in the picture.
// At scale 0.25, spans 0-10 and 10-20 become 0-2 and 2-5.
TScreenRect MapToPicture(const TScreenRect& R, const TScreenRect& Desktop, double Scale) {
  const int32_t L = RoundEven((R.Left - Desktop.Left) * Scale);
  const int32_t T = RoundEven((R.Top - Desktop.Top) * Scale);
  const int32_t Rt = RoundEven((R.Right() - Desktop.Left) * Scale);
  const int32_t B = RoundEven((R.Bottom() - Desktop.Top) * Scale);
  return {L, T, Rt - L, B - T};
}

std::string WindowManagerCaption(const TScreenRect& D) {
  return "Window Manager (Beta) Desktop:" + std::to_string(D.Width) + "x" + std::to_string(D.Height) + " (" +
         std::to_string(D.Left) + "," + std::to_string(D.Top) + ")";
}

TDesktopPoint DraggedWindowPlace(int32_t ThumbLeft, int32_t ThumbTop, int32_t Dx, int32_t Dy, double Scale,
                                 const TScreenRect& Desktop) {
  if (Scale <= 0) return {Desktop.Left, Desktop.Top};
  // With thumbnail left 10, Dx 5, scale 0.25 and desktop left -1920, X is 60 - 1920 = -1860.
  return {RoundEven((ThumbLeft + Dx) / Scale) + Desktop.Left, RoundEven((ThumbTop + Dy) / Scale) + Desktop.Top};
}

std::vector<TScreenRect> CascadeWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop) {
  std::vector<TScreenRect> Out = Windows;
  for (size_t K = 0; K < Out.size(); ++K) {
    Out[K].Top = Desktop.Top + 50 * static_cast<int32_t>(K);
    Out[K].Left = Desktop.Left + 50 * static_cast<int32_t>(K);
  }
  return Out;
}

std::vector<TScreenRect> StackWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop) {
  std::vector<TScreenRect> Out = Windows;
  if (Out.empty()) return Out;
  // The early return above keeps this from dividing by zero. Only Top changes: 7 windows on a
  // height of 1080 are 154 apart.
  const int32_t H = Desktop.Height / static_cast<int32_t>(Out.size());
  for (size_t K = 0; K < Out.size(); ++K) Out[K].Top = Desktop.Top + H * static_cast<int32_t>(K);
  return Out;
}

std::vector<TScreenRect> CenterWindows(const std::vector<TScreenRect>& Windows, const TScreenRect& Desktop) {
  std::vector<TScreenRect> Out = Windows;
  for (TScreenRect& W : Out) {
    W.Top = Desktop.Top + (Desktop.Height - W.Height) / 2;
    W.Left = Desktop.Left + (Desktop.Width - W.Width) / 2;
  }
  return Out;
}

TScreenRect MonitorOf(const TScreenRect& Window, const std::vector<TScreenRect>& Monitors) {
  if (Monitors.empty()) return {};
  const int64_t Cx = Window.Left + Window.Width / 2, Cy = Window.Top + Window.Height / 2;
  int64_t Best = std::numeric_limits<int64_t>::max();
  TScreenRect Found = Monitors[0];
  for (const TScreenRect& M : Monitors) {
    // Right and bottom edges are exclusive: a centre at x 1920 is 1 pixel away from a monitor
    // spanning 0 to 1920.
    const int64_t Dx = Cx < M.Left ? M.Left - Cx : (Cx >= M.Right() ? Cx - M.Right() + 1 : 0);
    const int64_t Dy = Cy < M.Top ? M.Top - Cy : (Cy >= M.Bottom() ? Cy - M.Bottom() + 1 : 0);
    // The strict comparison lets the earlier monitor win a tie.
    if (Dx * Dx + Dy * Dy < Best) {
      Best = Dx * Dx + Dy * Dy;
      Found = M;
    }
  }
  return Found;
}

int32_t RefreshPeriodFromAnswer(const std::string& Answer, int32_t Current) {
  const std::string T = Trim(Answer);
  int32_t V = 0;
  const auto [End, Ec] = std::from_chars(T.data(), T.data() + T.size(), V);
  // Requiring the parse to reach the end rejects "12ab"; a number too large for 32 bits also keeps
  // the current period.
  if (T.empty() || Ec != std::errc() || End != T.data() + T.size()) return Current;
  return V;
}
