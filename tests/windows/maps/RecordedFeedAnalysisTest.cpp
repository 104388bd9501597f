// The real Sebring session decoded, its leader set as the team car: every
// analysis display and its print run over a track of the session's length
// without a failure caption.

#include <cmath>
#include <numbers>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/RecordedFeed.h"
#include "tests/windows/maps/MapRenderFixture.h"
#include "windows/maps/AnalysisDisplays.h"

namespace {

// Runs the comparison displays on data decoded from a recorded session, once on screen and once
// through a print job, and looks for error captions. The feed fills the live model, a circle made
// up from the track's length stands in for its shape, and one competitor serves as both the team
// car and the first car compared. Each display is then switched on alone, drawn and printed.
class RecordedFeedAnalysisTest : public MapRenderTest {};

}  // namespace

TEST_F(RecordedFeedAnalysisTest, EverySebringDisplayAndItsPrintDrawWithoutAFailure) {
  DecodeRecordedFeed(KORVANE_FEEDS_DIR, "2009_Sebring_ALMS_Session_4.txt");
  // SetUp copied the session before the feed was decoded, so the view needs a new copy.
  ViewSession = LiveSession;
  // Entry 2 is read below.
  ASSERT_GT(PositionOrder.size(), 2u);
  const double Miles = TrackData.Length > 0 ? TrackData.Length : 6000 / 1609.344;
  const int n = static_cast<int>(Miles * 1609.344);
  TrackPoints.resize(static_cast<size_t>(n));
  // A circumference of n metres keeps the points about one metre apart: 6000 points give a radius
  // of about 955 m.
  const double Radius = n / (2 * std::numbers::pi);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    TrackPoints[static_cast<size_t>(i)] = TTrackArray{double(i), Radius * std::sin(a), Radius * std::cos(a), 0, 0};
  }
  // A circle that wide does not fit a 400 by 300 image at one pixel per metre.
  View.AutoResize = true;
  FitMapToView(View, kWidth, kHeight);
  ASSERT_FALSE(View.TrackScreenPoints.empty());
  const TCompetitorInfo& Second = LiveCompetitors[static_cast<size_t>(PositionOrder[2].CompetitorIndex)];
  TeamCarInfo = Second;
  TeamCarNumbers = Second.Number;
  R->LayerOptions.Default = false;
  R->LayerOptions.StandardSections = true;
  R->Analysis.RegNr1 = Second.Number;
  R->Analysis.RegNr2 = "P1";
  R->Analysis.CompareLap1 = "BL";
  R->Analysis.CompareLap2 = "OPT";
  struct Case {
    bool TTrackLayerOptions::*Type;
    const char* Name;
  } Cases[] = {{&TTrackLayerOptions::Compare2Laps, "compare"},
               {&TTrackLayerOptions::Summary, "summary"},
               {&TTrackLayerOptions::VsBestLap, "bestlap"},
               {&TTrackLayerOptions::VsBestSplits, "splits"},
               {&TTrackLayerOptions::VsBestRollingLap, "rolling"}};
  for (const Case& C : Cases) {
    R->LayerOptions.Compare2Laps = R->LayerOptions.Summary = R->LayerOptions.VsBestLap = false;
    R->LayerOptions.VsBestSplits = R->LayerOptions.VsBestRollingLap = false;
    R->LayerOptions.*C.Type = true;
    // Cleared for each display, so the captions checked below come from its own drawing and
    // printing.
    Captions.clear();
    Redraw();
    TImagePrintJob Job(QSize(kWidth, kHeight), 300);
    Job.BeginDoc("map");
    Job.Canvas().setFont(R->Look.MapFont);
    DrawComparisonMap(*R, Job.Canvas(), 0, 0, kWidth, kHeight);
    Job.EndDoc();
    // The summary has no printed form and shows the default display without an optimal lap.
    if (C.Type != &TTrackLayerOptions::Summary) {
      EXPECT_FALSE(Captions.empty()) << C.Name;
    }
    for (const std::string& Text : Captions) {
      EXPECT_EQ(Text.rfind("Error", 0), std::string::npos) << C.Name << ": " << Text;
    }
    EXPECT_TRUE(R->Analysis.PendingMessages.empty()) << C.Name;
    KeepOnFailure(R->TrackLayer, C.Name);
  }
}
