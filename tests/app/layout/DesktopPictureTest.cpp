/*
 * Exercises the arithmetic behind a small picture of a multi-monitor desktop. Monitor rectangles
 * are joined into one desktop rectangle, a scale is chosen for it, and desktop and scale together
 * map monitors into the picture or a dragged thumbnail back to desktop coordinates. The window
 * arrangements and the monitor lookup work on plain rectangles too, so no real screen is needed.
 */
#include "app/layout/DesktopPicture.h"

#include <gtest/gtest.h>

TEST(DesktopPictureTest, MonitorsInThePicture) {
  const struct {
    const char* Name;
    std::vector<TScreenRect> Monitors;
    int32_t W, H;
    double Scale;
    std::vector<TScreenRect> Mapped;
  } Cases[] = {
      {"one 1920 x 1080 monitor in 640 x 480", {{0, 0, 1920, 1080}}, 640, 480, 1.0 / 3, {{0, 0, 640, 360}}},
      {"the left monitor at a negative left",
       {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}},
       960,
       540,
       0.25,
       {{480, 0, 480, 270}, {0, 0, 480, 270}}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TScreenRect D = VirtualDesktop(C.Monitors);
    // The scale is the smaller of the two ratios. In the second case the desktop is 3840 x 1080
    // from left -1920, so 960 / 3840 = 0.25 wins over 540 / 1080 = 0.5, and the monitor at left 0
    // lands at (0 + 1920) * 0.25 = 480.
    const double S = DesktopScale(C.W, C.H, D);
    EXPECT_DOUBLE_EQ(S, C.Scale);
    for (size_t I = 0; I < C.Monitors.size(); ++I) EXPECT_EQ(MapToPicture(C.Monitors[I], D, S), C.Mapped[I]);
  }
  EXPECT_EQ(WindowManagerCaption(VirtualDesktop({{0, 0, 1920, 1080}, {-1920, -10, 1920, 1080}})),
            "Window Manager (Beta) Desktop:3840x1090 (-1920,-10)");
}

TEST(DesktopPictureTest, DraggedThumbnailPlacesItsWindow) {
  const TScreenRect D{-100, 20, 4000, 2000};
  // A thumbnail at (10, 5) dragged by (30, 15) at scale 0.25.
  EXPECT_EQ(DraggedWindowPlace(10, 5, 30, 15, 0.25, D), (TDesktopPoint{160 - 100, 80 + 20}));
  // Without a drag the thumbnail offset is still divided by the scale and moved by the desktop's
  // origin: 10 / 0.25 - 100 = -60.
  EXPECT_EQ(DraggedWindowPlace(10, 5, 0, 0, 0.25, D), (TDesktopPoint{40 - 100, 20 + 20}));
}

TEST(DesktopPictureTest, Arrangements) {
  const TScreenRect D{-10, 0, 1921, 1080};
  const std::vector<TScreenRect> W = {{500, 500, 300, 201}, {7, 9, 100, 100}, {0, 0, 1000, 50}};
  const std::vector<TScreenRect> Cascade = CascadeWindows(W, D);
  const std::vector<TScreenRect> Stack = StackWindows(W, D);
  const std::vector<TScreenRect> Center = CenterWindows(W, D);
  for (size_t K = 0; K < W.size(); ++K) {
    const int32_t K32 = static_cast<int32_t>(K);
    EXPECT_EQ(Cascade[K], (TScreenRect{-10 + 50 * K32, 50 * K32, W[K].Width, W[K].Height}));
    // Three windows share the height of 1080, so each starts 360 below the last; left edge and
    // size stay as they were.
    EXPECT_EQ(Stack[K], (TScreenRect{W[K].Left, 360 * K32, W[K].Width, W[K].Height}));
  }
  // (1921 - 300) div 2 = 810, (1080 - 201) div 2 = 439.
  EXPECT_EQ(Center[0], (TScreenRect{-10 + 810, 439, 300, 201}));
  // A window wider than the desktop: the division truncates toward zero.
  EXPECT_EQ(CenterWindows({{0, 0, 1924, 1083}}, {0, 0, 1921, 1080})[0], (TScreenRect{-1, -1, 1924, 1083}));
  EXPECT_TRUE(StackWindows({}, D).empty());
}

TEST(DesktopPictureTest, MonitorOfAWindow) {
  const std::vector<TScreenRect> M = {{0, 0, 1920, 1080}, {-1280, 0, 1280, 1024}};
  EXPECT_EQ(MonitorOf({-600, 100, 200, 200}, M), M[1]);
  EXPECT_EQ(MonitorOf({1800, 100, 400, 200}, M), M[0]);
  // A window that touches no monitor is given to the first one.
  EXPECT_EQ(MonitorOf({5000, 5000, 10, 10}, M), M[0]);
}

TEST(DesktopPictureTest, RefreshRateAnswers) {
  const struct {
    const char* Answer;
    int32_t Period;
  } Cases[] = {{"abc", 1000}, {" 250 ", 250}, {"", 1000}, {"12x", 1000}, {"99999999999", 1000}};
  // The whole text must be a number that fits in 32 bits, apart from blanks around it; otherwise
  // the second argument comes back.
  for (const auto& C : Cases) EXPECT_EQ(RefreshPeriodFromAnswer(C.Answer, 1000), C.Period) << C.Answer;
}
