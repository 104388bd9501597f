// The real Sebring session decoded and every car drawn on a synthetic track
// of the session's length: no failure in the caption, every active car (or
// car in the pit) drawn once.

#include <cmath>
#include <numbers>

#include "common/StringHelpers.h"
#include "tests/support/RecordedFeed.h"
#include "tests/windows/maps/MapRenderFixture.h"
#include "model/CompetitorRecords.h"

namespace {

class RecordedFeedMarkersTest : public MapRenderTest {};

TEST_F(RecordedFeedMarkersTest, EveryActiveSebringCarIsDrawnOnce) {
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  ViewSession = LiveSession;
  ASSERT_EQ(LiveCompetitors.size(), 24u);
  // A circle of the track's length, one point per metre (6 km when the
  // feed gave no length).
  const double Miles = TrackData.Length > 0 ? TrackData.Length : 6000 / 1609.344;
  const int n = static_cast<int>(Miles * 1609.344);
  TrackPoints.resize(static_cast<size_t>(n));
  const double Radius = n / (2 * std::numbers::pi);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    TrackPoints[static_cast<size_t>(i)] = TTrackArray{double(i), Radius * std::sin(a), Radius * std::cos(a), 0, 0};
  }
  PitPoints.assign(TrackPoints.begin(), TrackPoints.begin() + 400);
  for (TTrackArray& P : PitPoints) {
    P.X *= 0.9;
    P.Y *= 0.9;
  }
  View.AutoResize = true;
  FitMapToView(View, kWidth, kHeight);
  if (TrackData.TimeLines.empty()) TrackData.TimeLines = {TimingLine("SF", 0, true)};
  if (TrackData.SSections == 0) TrackData.SSections = 1;
  // Spread the cars around the lap and along the pit lane (the session ends
  // with most of them in the pit).
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    LiveCompetitors[i].Live.EstimatedDistance = static_cast<double>(i) * n / 24.0;
    LiveCompetitors[i].Live.DisplayDistance = static_cast<double>(i) * 16;
  }
  Redraw();
  ASSERT_FALSE(R->TrackLayer.isNull());
  size_t Shown = 0, Expected = 0;
  for (TCompetitorInfo& Car : LiveCompetitors) {
    const std::string Status = UpperCase(Car.Status);
    const bool Eligible =
        Car.Status == "Active" || Status == "IN PIT" || Car.Number.rfind('M', 0) == 0 || Car.Number.rfind('P', 0) == 0;
    Expected += Eligible;
    R->DrawCar(Car, false);
    Shown += R->LastCar().Shape != TMarkerShape::None;
  }
  EXPECT_EQ(Expected, 24u);
  EXPECT_EQ(Shown, Expected);
  for (const std::string& C : Captions) EXPECT_TRUE(C == "Track Map") << C;
  KeepOnFailure(R->MapBitmap, "sebring");
}

}  // namespace
