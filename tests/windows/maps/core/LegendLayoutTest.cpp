#include <gtest/gtest.h>

#include "windows/maps/core/LegendLayout.h"
#include "model/CompetitorRecords.h"

namespace {

// A legend of text height 16 (unit 12), text 8 pixels a character, tall
// enough for one column.
TLegendInput LegendCaseInput() {
  TLegendInput In;
  In.TextHeight = 16;
  In.ClientHeight = 1000;
  In.TextWidth = [](const std::string& T) { return static_cast<int32_t>(T.size()) * 8; };
  In.YellowFlagHeight = 14;
  In.BGColor = 0x000000;
  In.LeaderColor = 0x00FF00;
  In.DefaultCarColor = 0x008000;
  In.PitColor = 0xFF0000;
  In.SlowColor = 0x00FFFF;
  In.TrackColor = 0xC0C0C0;
  In.LabelColor = 0xFFFFFF;
  In.LeaderNumber = "1";
  In.SecondNumber = "2";
  In.LastNumber = "9";
  In.HasLeader = In.HasSecond = In.HasLast = true;
  return In;
}

std::vector<std::string> LegendCaptions(const TLegendPlan& P) {
  std::vector<std::string> Out;
  for (const TLegendMarker& M : P.Markers) Out.push_back(M.Caption);
  return Out;
}

TEST(LegendLayout, OutlineIsWhiteOnDarkFillsAndBlackOnLightOnes) {
  // Brightness (R 61 + G 174 + B 21) / 256, dark below 150.
  const std::pair<TColor, TColor> Cases[] = {
      {0x000000, 0xFFFFFF},  // 0
      {0xFFFFFF, 0x000000},  // 255
      {0x00FFFF, 0x000000},  // yellow: 234
      {0x0000FF, 0xFFFFFF},  // red: 60
      {0x008000, 0xFFFFFF},  // green: 87
      {0x00FF00, 0x000000},  // lime: 173
      {0xFF0000, 0xFFFFFF},  // blue: 20
      {0x00DB00, 0xFFFFFF},  // 148
      {0x00DD00, 0x000000},  // 150
  };
  for (const auto& [Fill, Outline] : Cases) EXPECT_EQ(LegendOutline(Fill), Outline) << std::hex << Fill;
}

TEST(LegendLayout, EntriesFollowTheSessionAndTheMapsOptions) {
  const struct {
    bool Race, LeaderInPQ, HidePit;
    std::vector<std::string> Captions;
  } Cases[] = {
      {true, false, false, {"Race Leader", "On Track", "In Pit Lane", "Lapped Cars"}},
      {false, false, false, {"On Track", "In Pit Lane", "Out Lap"}},
      {false, true, false, {"Leader", "On Track", "In Pit Lane", "Out Lap"}},
      {true, false, true, {"Race Leader", "On Track", "Lapped Cars"}},
      {false, false, true, {"On Track", "Out Lap"}},
  };
  for (const auto& C : Cases) {
    TLegendInput In = LegendCaseInput();
    In.Race = C.Race;
    In.HighlightLeaderInPQ = C.LeaderInPQ;
    In.HidePitCars = C.HidePit;
    const TLegendPlan P = PlanLegend(In);
    EXPECT_EQ(LegendCaptions(P), C.Captions);
    ASSERT_FALSE(P.Markers.empty());
    // The first entry sits at (2u, 2u), the next ones 3u below.
    EXPECT_EQ(P.Markers[0].X, 24);
    EXPECT_EQ(P.Markers[0].Y, 24);
    for (size_t i = 1; i < P.Markers.size(); ++i) EXPECT_EQ(P.Markers[i].Y, 24 + 36 * static_cast<int32_t>(i));
  }
}

TEST(LegendLayout, MarkersCarryTheirShapeColoursAndCaptionPlaces) {
  TLegendInput In = LegendCaseInput();
  In.Race = true;
  const TLegendPlan P = PlanLegend(In);
  ASSERT_EQ(P.Markers.size(), 4u);
  EXPECT_EQ(P.Unit, 12);
  EXPECT_EQ(P.Markers[0].Shape, TLegendShape::Diamond);
  EXPECT_EQ(P.Markers[0].Fill, In.LeaderColor);
  EXPECT_EQ(P.Markers[0].Outline, 0x000000u);
  EXPECT_EQ(P.Markers[1].Shape, TLegendShape::Round);
  EXPECT_EQ(P.Markers[1].Outline, 0xFFFFFFu);
  EXPECT_EQ(P.Markers[2].Fill, In.PitColor);
  EXPECT_EQ(P.Markers[3].Shape, TLegendShape::Square);
  EXPECT_EQ((std::vector<std::string>{P.Markers[0].Number, P.Markers[1].Number, P.Markers[2].Number,
                                      P.Markers[3].Number}),
            (std::vector<std::string>{"1", "2", "2", "9"}));
  EXPECT_EQ(P.Markers[0].CaptionX, 48);
  EXPECT_EQ(P.Markers[0].CaptionY, 18);
  EXPECT_EQ(P.Markers[0].CaptionColor, ContrastColor(In.BGColor, In.FontColor));
}

TEST(LegendLayout, MissingCarsRepeatThePreviousNumberOrShowNone) {
  ArrayOfCompetitors Cars(2);
  Cars[0].Number = "7";
  Cars[1].Number = "12";
  const struct {
    TArrayOfScoreboard Order;
    std::vector<std::string> Numbers;
  } Cases[] = {
      {{}, {"", "", "", ""}},
      {{{}, {0, 0}}, {"7", "7", "7", "7"}},                   // one car: it is also the last
      {{{}, {1, 0}, {0, 0}}, {"12", "7", "7", "7"}},          // two cars
      {{{}, {1, 0}, {5, 0}, {0, 0}}, {"12", "12", "12", "7"}},  // an index beyond the list
  };
  for (const auto& C : Cases) {
    TLegendInput In = LegendCaseInput();
    In.Race = true;
    LegendNumbers(C.Order, Cars, In);
    const TLegendPlan P = PlanLegend(In);
    std::vector<std::string> Numbers;
    for (const TLegendMarker& M : P.Markers) Numbers.push_back(M.Number);
    EXPECT_EQ(Numbers, C.Numbers) << C.Order.size();
  }
}

TEST(LegendLayout, AShortWindowWrapsMarkersAtTwoUnitsAndBandsAtOne) {
  TLegendInput In = LegendCaseInput();
  In.Race = true;
  In.ClientHeight = 80;  // room for two markers a column (y + u <= 80)
  const TLegendPlan P = PlanLegend(In);
  ASSERT_EQ(P.Markers.size(), 4u);
  // Column 1: 24, 60; "Race Leader" ends at 24 + 24 + 88 = 136; "On Track" at 108.
  EXPECT_EQ(P.Markers[1].X, 24);
  EXPECT_EQ(P.Markers[1].Y, 60);
  EXPECT_EQ(P.Markers[2].Y, 24);
  EXPECT_EQ(P.Markers[2].X, 136 + 36);  // R + 3u after a later entry
  EXPECT_EQ(P.Markers[3].Y, 60);
  ASSERT_EQ(P.Bands.size(), 4u);
  // The first band would sit at 96: a new column at y = u.
  EXPECT_EQ(P.Bands[0].Y, 12);
  // Wrapped right after the first entry: the column starts at R + 2u.
  TLegendInput Tiny = LegendCaseInput();
  Tiny.ClientHeight = 40;
  const TLegendPlan Q = PlanLegend(Tiny);
  EXPECT_EQ(Q.Markers[1].Y, 24);
  EXPECT_EQ(Q.Markers[1].X, 24 + 24 + 64 + 24);  // "On Track" ends at 112, + 2u
}

TEST(LegendLayout, BandsTakeTheFlagColoursAndTheTrackWidth) {
  const struct {
    bool TrackFlag;
    TColor Background;
    TColor Track;
  } Cases[] = {
      {false, 0x000000, 0xC0C0C0},
      {true, 0x000000, 0x00FF00},  // lime on a dark background
      {true, 0xFFFFFF, 0x008000},  // green on a light one
  };
  for (const auto& C : Cases) {
    TLegendInput In = LegendCaseInput();
    In.TrackFlag = C.TrackFlag;
    In.BGColor = C.Background;
    In.TrackWidth = 9;
    const TLegendPlan P = PlanLegend(In);
    ASSERT_EQ(P.Bands.size(), 4u);
    EXPECT_EQ(P.Bands[0].Fill, C.Track);
    EXPECT_EQ(P.Bands[0].Caption, "TRACK");
    EXPECT_EQ(P.Bands[1].Fill, 0x00FFFFu);
    EXPECT_EQ(P.Bands[2].Fill, 0x0000FFu);
    EXPECT_EQ(P.Bands[3].Fill, In.PitColor);
    for (const TLegendBand& B : P.Bands) {
      EXPECT_EQ(B.Width, 24 + 88);
      EXPECT_EQ(B.Height, 4);  // half-height ((9 + 1) / 2) / 2 = 2
      EXPECT_EQ(B.Outline, C.Background);
      EXPECT_EQ(B.CaptionColor, ContrastColor(C.Background, In.LabelColor));
    }
    // Below the three markers: 3u, then 1.5u (18) a band.
    EXPECT_EQ(P.Bands[0].Y, 24 + 2 * 36 + 36);
    EXPECT_EQ(P.Bands[1].Y, P.Bands[0].Y + 18);
    EXPECT_EQ(P.Bands[0].CaptionY, P.Bands[0].Y - 7);
  }
}

}  // namespace

namespace {

// The captions read on the background the map gives: the map's default
// label colour (blue) on black turns white, and every band is cut behind
// its caption so that its line does not run through the text.
TEST(LegendLayout, CaptionsReadOnTheBackgroundAndNoBandCrossesItsCaption) {
  const struct {
    TColor Background, Label, Font;
    TColor BandCaption, MarkerCaption;
  } Cases[] = {
      {0x000000, 0xFF0000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},  // blue labels on black
      {0x400000, 0xFF0000, 0x800000, 0xFFFFFF, 0xFFFFFF},  // dark blue on navy
      {0xFFFFFF, 0xFF0000, 0x000000, 0xFF0000, 0x000000},  // blue on white is kept
      {0xF0F0F0, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000},  // white on light grey
  };
  for (const auto& C : Cases) {
    TLegendInput In = LegendCaseInput();
    In.BGColor = C.Background;
    In.LabelColor = C.Label;
    In.FontColor = C.Font;
    const TLegendPlan P = PlanLegend(In);
    SCOPED_TRACE(C.Background);
    for (const TLegendMarker& M : P.Markers) EXPECT_EQ(M.CaptionColor, C.MarkerCaption) << M.Caption;
    ASSERT_EQ(P.Bands.size(), 4u);
    for (const TLegendBand& B : P.Bands) {
      EXPECT_EQ(B.CaptionColor, C.BandCaption) << B.Caption;
      const int32_t TextWidth = In.TextWidth(B.Caption);
      EXPECT_LE(B.GapLeft, B.CaptionX) << B.Caption;
      EXPECT_GE(B.GapLeft + B.GapWidth, B.CaptionX + TextWidth) << B.Caption;
      // Some of the band still shows left of its caption.
      EXPECT_GT(B.GapLeft, B.Left) << B.Caption;
    }
  }
}

}  // namespace
