// The linear gap map's picture as data: the gaps summed along the combined
// order, the positions, stacking, pit row, lap images, bands, ticks, end
// labels, shapes and flashes, post-pit lines, click zones, and the real
// recorded session drawn after every record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/TimeText.h"
#include "feeds/record/RecordDecoder.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "tests/support/TestPaths.h"
#include "windows/maps/core/LinearMapScene.h"

namespace {

// Noon of a day plus the given milliseconds, as the clock gives it.
TDateTime LinearMapNoonPlus(int32_t Ms) { return 45000.5 + Ms / 86400000.0; }

// Ten cars on the road in combined order "1" .. "10", 2 s apart, car "5" the
// team car; a 600 x 160 picture, text 7 pixels a character and 12 high
// (so T = 21, the line at y = 118, the centre at x = 300).
class LinearMapSceneTest : public ::testing::Test {
 protected:
  // Lays out a race under green with round numbers, so that expected pixels can be worked out by
  // hand. LiveSession and ViewSession are set alike, because some cases later change just one of
  // them.
  void SetUp() override {
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.RunType = "R";
    LiveSession.TrackStatus = "G";
    ViewSession = TSessionInfo{};
    ViewSession.TimeFactor = 1;
    ViewSession.RunType = "R";
    ViewSession.TrackStatus = "G";
    // A car's LastTimeLine is an index into this list: 0 is a line on the track and 1 a line in
    // the pit lane.
    TrackData.TimeLines.resize(2);
    TrackData.TimeLines[0].Name = "T1";
    TrackData.TimeLines[1].Name = "P1";
    TrackData.TimeLines[1].Pit = true;
    // Both orders start with a placeholder, so position n is entry n. The entries pushed below
    // hold the car's index, which is one less than its number.
    CombinedOrder.assign(1, TScoreboard());
    PositionOrder.assign(1, TScoreboard());
    for (int I = 1; I <= 10; ++I) {
      TCompetitorInfo C;
      C.Number = C.CarNumber = std::to_string(I);
      C.Status = "Active";
      C.Rank = I + 1;  // no overall leader unless a case makes one
      C.GapOnTrack = 2000;
      C.LastLineTime = 100000;
      C.LapTime = 20000;
      C.TrackPosition = I;
      C.CarColor = 0x00808080;
      C.PenColor = 0;
      C.Live.LastTimeLine = 0;
      C.Live.LastLineName = "T1";
      LiveCompetitors.push_back(C);
      CombinedOrder.push_back({I - 1, 0});
      PositionOrder.push_back({I - 1, 0});
    }
    // Index 4 is car "5". This has to follow the loop, since SetTeamCar copies the finished record
    // out of LiveCompetitors.
    SetTeamCar(4);
    In.Width = 600;
    In.Height = 160;
    In.Now = LinearMapNoonPlus(0);
    // Fixed text sizes make the layout independent of any font. A height of 12 gives markers that
    // reach 9 pixels to each side.
    In.Metrics.TextWidth = [](const std::string& S) { return static_cast<int32_t>(7 * S.size()); };
    In.Metrics.TextHeight = [](const std::string&) { return 12; };
    In.Fields.clLeader = 0x0000FF00;
    In.Fields.clSlowCar = 0x00FF00FF;
    In.Options.Ticks = false;
  }
  void TearDown() override { ResetLiveModel(); }

  // Sets the team car's record and index together so that they can't disagree; a negative index
  // means no team car. The record is a copy, so a later change through Car doesn't show in
  // TeamCarInfo.
  static void SetTeamCar(int Index) {
    if (Index < 0) {
      TeamCarInfo = TCompetitorInfo{};
      TeamCarIndex = -1;
      return;
    }
    TeamCarInfo = LiveCompetitors[static_cast<size_t>(Index)];
    TeamCarIndex = Index;
  }
  // Returns the live record itself, so a test changes the model through it. An unknown number
  // throws and fails the test instead of changing some other car.
  TCompetitorInfo& Car(const std::string& Number) {
    for (TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    throw std::runtime_error("no car " + Number);
  }
  TLinearMapScene Draw() {
    // The scene is built from the shared live model, so the feed lock is held for the whole build.
    // The scene and Zones are the test's own and are read after the lock is released.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return BuildLinearMapScene(In, Zones);
  }
  // The markers drawn for a car (its marker, then its lap image).
  static std::vector<const TSceneCar*> MarkersOf(const TLinearMapScene& S, const std::string& Number) {
    // The pointers lead into S.Cars, so the scene has to outlive them. That is why the tests keep
    // the result of Draw in a variable, and ask again after drawing anew.
    std::vector<const TSceneCar*> R;
    for (const TSceneCar& C : S.Cars)
      if (C.Number == Number) R.push_back(&C);
    return R;
  }
  const THitZone& ZoneOf(const std::string& Number) {
    // Zones runs parallel to LiveCompetitors, with an entry for undrawn cars too, so the index of
    // the car is the index of its zone. Draw must have run before.
    for (size_t I = 0; I < LiveCompetitors.size(); ++I)
      if (LiveCompetitors[I].Number == Number) return Zones[I];
    throw std::runtime_error("no car " + Number);
  }

  TLinearMapInput In;
  std::vector<THitZone> Zones;
};

// The line runs from 10 to 590, so 290 pixels stand for 10 s on each side, or 29 a second. Car 6
// is 2 s behind at 300 - 58 = 242. Car 1 is 12 s behind, which is 8 s ahead round the lap: 300 +
// 232 = 532.
TEST_F(LinearMapSceneTest, GapsAddUpBehindTheTeamCarAndRoundTheLap) {
  const TLinearMapScene S = Draw();
  ASSERT_TRUE(S.Drawn);
  EXPECT_EQ(S.Caption, "Linear Map - Car 5");
  EXPECT_DOUBLE_EQ(S.Range, 10000);  // half the 20 s lap
  struct TCase {
    const char* Number;
    double Gap;
    int32_t X;
  };
  // Cars behind run towards the left end; those round the lap come back
  // from the right after the wrap (18 s behind is 2 s ahead).
  const TCase Cases[] = {{"5", 0, 300},     {"6", 2000, 242},  {"7", 4000, 184},
                         {"10", 10000, 10}, {"1", 12000, 532}, {"4", 18000, 358}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Number);
    EXPECT_DOUBLE_EQ(ZoneOf(C.Number).Gap2Us, C.Gap);
    // Building the scene also writes each gap back into the live record, in whole milliseconds.
    EXPECT_EQ(Car(C.Number).TrackGapToTeamCar, static_cast<int32_t>(C.Gap));
    const auto M = MarkersOf(S, C.Number);
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0]->X, C.X);
    EXPECT_EQ(M[0]->Y, 118);
    EXPECT_EQ(ZoneOf(C.Number).Nr, C.Number);
  }
  // The team car's fill, the others' own colour, every number inside.
  EXPECT_EQ(MarkersOf(S, "5")[0]->Fill, In.Settings.TeamCarColor);
  EXPECT_EQ(MarkersOf(S, "6")[0]->Fill, 0x00808080u);
  EXPECT_EQ(MarkersOf(S, "6")[0]->Label, "6");
}

TEST_F(LinearMapSceneTest, CarsWithoutAUsableLineOrTooOldAddNothing) {
  // Car 7 last crossed a pit-lane line: gap 0, drawn in the pit row, the
  // sum goes on without it. Car 8's crossing is older than a minute.
  Car("7").Live.LastTimeLine = 1;
  Car("7").Live.LastLineName = "P1";
  Car("8").LastLineTime = 30000;
  Car("9").Live.LastTimeLine = 5;  // beyond the last line
  const TLinearMapScene S = Draw();
  struct TCase {
    const char* Number;
    double Gap;
  };
  // The sum starts at car 6 with 2000. Car 7 shows 0 but leaves the sum alone, car 8 shows it
  // without adding its own 2000, car 9 shows 0 again, and car 10 brings it to 4000.
  const TCase Cases[] = {{"6", 2000}, {"7", 0}, {"8", 2000}, {"9", 0}, {"10", 4000}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Number);
    EXPECT_DOUBLE_EQ(ZoneOf(C.Number).Gap2Us, C.Gap);
  }
  const auto Pit = MarkersOf(S, "7");
  ASSERT_EQ(Pit.size(), 1u);
  EXPECT_EQ(Pit[0]->X, 300);  // the pit row starts at the centre
  EXPECT_EQ(Pit[0]->Y, 160 - 21);
  EXPECT_EQ(Pit[0]->Fill, In.Settings.PitColor);
}

// Cars in the pit are set one T (21 pixels) apart, whatever their gaps: 300 and then 279 on a
// horizontal map, 300 and then 321 downwards on a vertical one.
TEST_F(LinearMapSceneTest, ThePitRowRunsLeftThenDownwards) {
  for (const char* N : {"2", "3"}) Car(N).Status = "IN PIT";
  TLinearMapScene S = Draw();
  EXPECT_EQ(MarkersOf(S, "2")[0]->X, 300);
  EXPECT_EQ(MarkersOf(S, "3")[0]->X, 279);
  In.Options.Horizontal = false;
  In.Width = 160;
  In.Height = 600;
  S = Draw();
  EXPECT_EQ(MarkersOf(S, "2")[0]->X, 21);
  EXPECT_EQ(MarkersOf(S, "2")[0]->Y, 300);
  EXPECT_EQ(MarkersOf(S, "3")[0]->Y, 321);
}

TEST_F(LinearMapSceneTest, CentreCarChoice) {
  struct TCase {
    const char* Name;
    bool LeaderOnTop;
    const char* RunType;
    int TeamCar;
    bool ScoreboardLeader;
    const char* Caption;
    bool Cleared;
  };
  // The leader on top replaces the team car only in a race. The leader is found through entry 1 of
  // PositionOrder, so with just the placeholder there and no team car, nobody is left for the
  // centre. The scene then still counts as drawn, but is marked as cleared.
  const TCase Cases[] = {
      {"team car", false, "R", 4, true, "Linear Map - Car 5", false},
      {"race leader on top", true, "R", 4, true, "Linear Map - Car 1", false},
      {"leader on top outside a race", true, "P", 4, true, "Linear Map - Car 5", false},
      {"no team car: the leader", false, "R", -1, true, "Linear Map - Car 1", false},
      {"no centre car", false, "R", -1, false, "Linear Map - Car ", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    In.Options.LeaderOnTop = C.LeaderOnTop;
    LiveSession.RunType = C.RunType;
    SetTeamCar(C.TeamCar);
    if (C.ScoreboardLeader)
      PositionOrder.assign({TScoreboard(), TScoreboard{0, 0}});
    else
      PositionOrder.assign(1, TScoreboard());
    const TLinearMapScene S = Draw();
    EXPECT_TRUE(S.Drawn);
    EXPECT_EQ(S.Caption, C.Caption);
    EXPECT_EQ(S.Cleared, C.Cleared);
  }
}

TEST_F(LinearMapSceneTest, NothingIsDrawnWithoutCarsOrTimeFactor) {
  LiveSession.TimeFactor = 0;
  EXPECT_FALSE(Draw().Drawn);
  // The time factor is restored so that the second check can fail to draw only because there are
  // no cars.
  LiveSession.TimeFactor = 1;
  LiveCompetitors.clear();
  CombinedOrder.assign(1, TScoreboard());
  EXPECT_FALSE(Draw().Drawn);
}

// Unlike a map without cars, this one counts as drawn: the background has to be painted even
// though no line or marker follows.
TEST_F(LinearMapSceneTest, DistanceGapDrawsOnlyTheClearedPicture) {
  In.Options.TimeGap = false;
  const TLinearMapScene S = Draw();
  EXPECT_TRUE(S.Drawn);
  EXPECT_TRUE(S.Cars.empty());
  EXPECT_TRUE(S.Lines.empty());
  EXPECT_EQ(S.Background, In.Fields.bgcolor);
}

TEST_F(LinearMapSceneTest, CarsBeyondTheCustomSpanAreNotDrawn) {
  In.Options.CustomScale = true;
  // With 290 pixels for 5 s, car 6 lies 2 * 58 = 116 pixels from the centre. Cars 8 to 10 are 6 to
  // 10 s behind, and cars 1 and 2 are 8 and 6 s ahead round the lap, all beyond the span.
  In.Fields.customscale = 5;  // ± 5 s
  const TLinearMapScene S = Draw();
  EXPECT_EQ(MarkersOf(S, "6")[0]->X, 300 - 116);
  for (const char* N : {"8", "9", "10", "1", "2"}) {
    SCOPED_TRACE(N);
    EXPECT_TRUE(MarkersOf(S, N).empty());
    EXPECT_TRUE(ZoneOf(N).Zone.Empty());
    // An undrawn car keeps its number in its zone; only the rectangle is empty.
    EXPECT_EQ(ZoneOf(N).Nr, N);
  }
}

// Markers are 18 pixels wide, so cars 3 pixels apart would cover each other. Each one too close to
// the last moves up by T: 118, 97, 76. A class leader stays on the line even when it overlaps.
TEST_F(LinearMapSceneTest, CloseCarsStackAndClassLeadersReturnToTheLine) {
  Car("7").GapOnTrack = 100;  // 3 pixels behind car 6
  Car("8").GapOnTrack = 100;  // 3 more
  TLinearMapScene S = Draw();
  EXPECT_EQ(MarkersOf(S, "6")[0]->Y, 118);
  EXPECT_EQ(MarkersOf(S, "7")[0]->Y, 97);
  EXPECT_EQ(MarkersOf(S, "8")[0]->Y, 76);
  EXPECT_EQ(MarkersOf(S, "9")[0]->Y, 118);  // 55 pixels on: back on the line
  Car("8").LiveClassPosition = 1;
  S = Draw();
  EXPECT_EQ(MarkersOf(S, "8")[0]->Y, 118);
}

TEST_F(LinearMapSceneTest, SafetyAndEmergencyCars) {
  struct TCase {
    const char* Number;
    const char* Flag;
    bool Drawn;
  };
  const TCase Cases[] = {
      {"SC", "G", false}, {"SC", "Y", true}, {"SC", "", true}, {"E1", "Y", false}, {"E1", "G", false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Number) + " under " + C.Flag);
    // The car is reached by index because its number changes from case to case, and Car("2") would
    // throw after the first change.
    LiveCompetitors[1].Number = LiveCompetitors[1].CarNumber = C.Number;
    ViewSession.TrackStatus = C.Flag;
    const TLinearMapScene S = Draw();
    const auto M = MarkersOf(S, C.Number);
    EXPECT_EQ(M.size(), C.Drawn ? 1u : 0u);
    EXPECT_EQ(ZoneOf(C.Number).Zone.Empty(), !C.Drawn);
    if (C.Drawn) {
      EXPECT_EQ(M[0]->Fill, 255u);
      EXPECT_EQ(M[0]->Outline, 65535u);
      EXPECT_EQ(M[0]->FillAlpha, 200);
      EXPECT_TRUE(M[0]->Label.empty());
      EXPECT_EQ(M[0]->Size, 4);  // half of 9
    }
  }
}

// One lap now fills each side, 20 s on 290 pixels, so 2 s are 29 pixels instead of 58. Cars on the
// track are drawn a second time, one lap away.
TEST_F(LinearMapSceneTest, OneLapImages) {
  In.Options.OneLap = true;
  Car("9").Status = "IN PIT";
  const TLinearMapScene S = Draw();
  EXPECT_DOUBLE_EQ(S.Range, 20000);
  // The team car has no lap image, nor has a car in the pit.
  EXPECT_EQ(MarkersOf(S, "5").size(), 1u);
  EXPECT_EQ(MarkersOf(S, "9").size(), 1u);
  // Car 6, 2 s behind: once at 300 - 29, and one lap ahead from the right end.
  const auto M = MarkersOf(S, "6");
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0]->X, 271);
  EXPECT_TRUE(M[1]->LapImage);
  EXPECT_EQ(M[1]->X, 590 - 29);
  // A car has just one click zone, and the marker drawn last keeps it. The first marker at 271 is
  // still found, because FindHitZone also looks 290 pixels further on: 271 + 290 = 561.
  EXPECT_EQ(ZoneOf("6").Zone, M[1]->Zone);
}

// With the leader at the end, the whole line stands for one lap. The leader's gap of 0 falls on
// the right end because the scale is reversed, and its lap image falls on the left end.
TEST_F(LinearMapSceneTest, LeaderOnTopReversedShowsTheLeaderAtBothEnds) {
  In.Options.OneLap = true;
  In.Options.LeaderOnTop = true;
  In.Options.ReverseScale = true;
  PositionOrder.assign({TScoreboard(), TScoreboard{0, 0}});
  const TLinearMapScene S = Draw();
  const auto M = MarkersOf(S, "1");
  ASSERT_EQ(M.size(), 2u);
  EXPECT_EQ(M[0]->X, 590);
  EXPECT_EQ(M[1]->X, 10);
}

TEST_F(LinearMapSceneTest, EndLabels) {
  // The label is built with the program's own formatter, so the cases check sign and place and not
  // how a number is written.
  const std::string S10 = FormatSeconds(10, true, 0) + "s";
  struct TCase {
    const char* Name;
    bool Horizontal, LeaderOnTop, Reverse;
    std::string AtA, AtB;
  };
  const TCase Cases[] = {
      {"horizontal", true, false, false, "-" + S10, "+" + S10},
      {"horizontal reversed", true, false, true, "+" + S10, "-" + S10},
      {"horizontal leader on top", true, true, false, "-" + S10, "0"},
      {"horizontal leader on top reversed", true, true, true, "+" + S10, "-" + S10},
      {"vertical leader on top reversed", false, true, true, "0", "-" + S10},
  };
  // The leader-on-top cases need a leader in the order. They also come last in the table, because
  // OneLap is not switched off again once one of them has set it.
  PositionOrder.assign({TScoreboard(), TScoreboard{0, 0}});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    In.Options.Horizontal = C.Horizontal;
    In.Options.LeaderOnTop = C.LeaderOnTop;
    In.Options.ReverseScale = C.Reverse;
    In.Width = C.Horizontal ? 600 : 160;
    In.Height = C.Horizontal ? 160 : 600;
    // The text names half the line: 10 s either way (± 1 Lap with the
    // leader at the end, whose line is one 20 s lap).
    if (C.LeaderOnTop) In.Options.OneLap = true;
    const TLinearMapScene S = Draw();
    ASSERT_EQ(S.Texts.size(), 2u);
    // The first text belongs to the left or lower end, the second to the right or upper end. The
    // vertical checks show it: 590 less the text height, then 10.
    EXPECT_EQ(S.Texts[0].Text, C.AtA);
    EXPECT_EQ(S.Texts[1].Text, C.AtB);
    if (C.Horizontal) {
      EXPECT_EQ(S.Texts[0].X, 10);
      EXPECT_EQ(S.Texts[1].Align, TSceneAlign::Right);
      EXPECT_EQ(S.Texts[1].X, 590);
      EXPECT_EQ(S.Texts[1].Y, 160 - 21);
    } else {
      EXPECT_EQ(S.Texts[0].X, 5);
      EXPECT_EQ(S.Texts[0].Y, 590 - 12);
      EXPECT_EQ(S.Texts[1].Y, 10);
    }
  }
}

TEST_F(LinearMapSceneTest, TicksEverySecondAndLongerEveryFifth) {
  In.Options.Ticks = true;
  const TLinearMapScene S = Draw();
  // The line, the three centre lines, the two end lines, then 10 pairs of ticks.
  ASSERT_EQ(S.Lines.size(), 6u + 20u);
  const TSceneLine& First = S.Lines[6];
  EXPECT_EQ(First.From.X, 300 - 29);
  EXPECT_EQ(First.From.Y, 118 - 10);
  EXPECT_EQ(First.To.Y, 118 + 10);
  const TSceneLine& Fifth = S.Lines[6 + 8];
  EXPECT_EQ(Fifth.From.X, 300 - 145);
  EXPECT_EQ(Fifth.From.Y, 118 - 21);
  EXPECT_EQ(S.Lines[6 + 9].From.X, 300 + 145);
  for (int D : {-1, 0, 1}) EXPECT_EQ(S.Lines[static_cast<size_t>(2 + D)].From.X, 300 + D);
}

TEST_F(LinearMapSceneTest, TimeBands) {
  // A 120 s lap: a 60 s range, 290 pixels to each side.
  for (TCompetitorInfo& C : LiveCompetitors) C.GapOnTrack = 12000;
  struct TCase {
    const char* Name;
    int32_t Start, End;
    double CustomSpan;
    std::vector<TSceneRect> Areas;
    uint8_t Alpha;
  };
  // At 290 pixels for 60 s, 10 and 30 s behind fall on 252 and 155. In the second case 50 s falls
  // on 58, and 70 s is 50 s ahead round the lap, on 542, so the band splits in two. The custom 20
  // s span puts 10 s on 155 and 30 s outside the picture.
  const TCase Cases[] = {
      {"inside", 10000, 30000, 0, {{155, 0, 252, 118}}, 64},
      {"wraps through the ends", 50000, 70000, 0, {{0, 0, 58, 118}, {542, 0, 600, 118}}, 64},
      {"end beyond the picture", 10000, 30000, 20, {{0, 0, 155, 118}, {465, 0, 600, 118}}, 64},
      {"start beyond the picture", 30000, 10000, 20, {{0, 0, 155, 118}, {465, 0, 600, 118}}, 128},
      {"both beyond", 40000, 50000, 20, {}, 64},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    In.Options.CustomScale = C.CustomSpan > 0;
    In.Fields.customscale = C.CustomSpan;
    // The range is built directly, so a start later than its end reaches the scene as it is.
    // MakeTimeRange would have put the two in order.
    In.Fields.CustomTimeRanges = {{C.Start, C.End, "Pit window", 0x000000FF}};
    const TLinearMapScene S = Draw();
    ASSERT_EQ(S.Bands.size(), C.Areas.size());
    for (size_t I = 0; I < C.Areas.size(); ++I) {
      EXPECT_EQ(S.Bands[I].Area, C.Areas[I]) << I;
      EXPECT_EQ(S.Bands[I].Alpha, C.Alpha);
      EXPECT_EQ(S.Bands[I].Color, 0x000000FFu);
    }
    // The description is drawn only along with some part of its band.
    const bool Described =
        std::any_of(S.Texts.begin(), S.Texts.end(), [](const TSceneText& T) { return T.Text == "Pit window"; });
    EXPECT_EQ(Described, !C.Areas.empty());
  }
}

// Shape and colour are decided separately. Leading the live order gives the diamond and the
// leader's outline, while overall rank 1 gives only the leader's fill. A box needs a lap lost both
// overall and in class, so car 8 stays round. PassAround adds a ring and its outline to either
// shape.
TEST_F(LinearMapSceneTest, ShapesAndColours) {
  Car("2").Rank = 1;  // overall leader, not leading the live order
  Car("3").LivePosition = 1;
  Car("9").GapToLeaderLaps = 1;
  Car("9").ClassGapToLeaderLaps = 1;
  Car("8").GapToLeaderLaps = 1;  // a lap down overall, not in class
  Car("6").PassAround = true;
  Car("7").PassAround = true;
  Car("7").GapToLeaderLaps = Car("7").ClassGapToLeaderLaps = 2;
  In.Options.HighlightSlowCars = true;
  In.Options.PassAround = true;
  LiveSession.TrackStatus = "Y";
  ViewSession.TrackStatus = "Y";
  PassAroundColor = 0x0000A5FF;
  const TLinearMapScene S = Draw();
  struct TCase {
    const char* Number;
    TCarShape Shape;
    TColor Fill, Outline;
    bool Ring;
    uint8_t Alpha;
  };
  const TColor Grey = 0x00808080;
  const TCase Cases[] = {
      {"2", TCarShape::Circle, 0x0000FF00, ContrastColor(0x0000FF00, 0), false, 200},
      {"3", TCarShape::Diamond, Grey, 0x0000FF00, false, 255},
      {"9", TCarShape::Box, Grey, ContrastColor(Grey, 0), false, 200},
      {"8", TCarShape::Circle, Grey, ContrastColor(Grey, 0), false, 200},
      {"6", TCarShape::Circle, Grey, 0x0000A5FF, true, 200},
      {"7", TCarShape::Box, Grey, 0x0000A5FF, true, 200},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Number);
    const auto M = MarkersOf(S, C.Number);
    ASSERT_EQ(M.size(), 1u);
    EXPECT_EQ(M[0]->Shape, C.Shape);
    EXPECT_EQ(M[0]->Fill, C.Fill);
    EXPECT_EQ(M[0]->Outline, C.Outline);
    EXPECT_EQ(M[0]->Ring, C.Ring);
    EXPECT_EQ(M[0]->FillAlpha, C.Alpha);
    // The whole marker answers a click: 9 pixels (0.75 of the text height) each side.
    EXPECT_EQ(M[0]->Zone, (TSceneRect{M[0]->X - 9, M[0]->Y - 9, M[0]->X + 9, M[0]->Y + 9}));
  }
}

// The team car's own colour wins over the highlight although "5" is in the list too. Car 8 takes
// its class colour because its own is the default; the grey cars in the other tests keep theirs.
TEST_F(LinearMapSceneTest, HighlightedTeamCarsAndClassColours) {
  In.Options.HighlightTeamCars = true;
  In.Settings.TeamCars = "5,7";
  In.Settings.HighlightColor = 0x00112233;
  ClassList.resize(2);
  ClassList[0].Name = "GT";
  Car("8").CarColor = DefaultCarColor;
  Car("8").ClassName = "GT";
  const TLinearMapScene S = Draw();
  EXPECT_EQ(MarkersOf(S, "7")[0]->Fill, 0x00112233u);
  EXPECT_EQ(MarkersOf(S, "5")[0]->Fill, In.Settings.TeamCarColor);
  EXPECT_EQ(MarkersOf(S, "8")[0]->Fill, GetClassColor("GT"));
}

TEST_F(LinearMapSceneTest, FlashesFollowTheClock) {
  Car("3").LivePosition = 1;
  In.Options.FlashLeaderUnderCaution = true;
  ViewSession.TrackStatus = "Y";
  struct TCase {
    int32_t Ms;
    bool Flash;
  };
  // The flash is on for the first 600 milliseconds of a second and off for the rest, so 599 and
  // 600 test both sides of the change.
  const TCase Cases[] = {{100, true}, {599, true}, {600, false}, {999, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Ms);
    In.Now = LinearMapNoonPlus(C.Ms);
    const TLinearMapScene S = Draw();
    const TSceneCar& M = *MarkersOf(S, "3")[0];
    EXPECT_EQ(M.Flash, C.Flash);
    EXPECT_EQ(M.Fill, C.Flash ? 255u : 0x00808080u);
    // The flashing diamond is two pixels larger.
    EXPECT_EQ(M.Polygon, LinearMapDiamond(M.X, M.Y, C.Flash ? 11 : 9, C.Flash ? 11 : 9));
  }
}

TEST_F(LinearMapSceneTest, SlowInSectionFlashes) {
  TLapTimes Green;
  Green.Sections.resize(3);
  Green.Sections[2].SectionTime = 10000;
  // The settings hold just the address of this lap, so it must live until the last Draw of the
  // test.
  In.Settings.GreenReferenceLap = &Green;
  In.Options.HighlightSlowCarsInSection = true;
  ViewSession.StartTime = 1;
  ViewSession.ElapsedSeconds = 200;
  TCompetitorInfo& C = Car("6");
  C.Live.CurrentSection = 2;
  struct TCase {
    const char* Name;
    int32_t LastLine;
    int32_t Ms;
    TColor Fill;
  };
  // 10 s × 1.5 + 1 s allowed: slow once 16 s have passed since the line.
  const TCase Cases[] = {{"in time", 185000, 700, 0x00808080},
                         {"slow, white phase", 180000, 700, 0x00FFFFFF},
                         {"slow, colour phase", 180000, 100, 0x00FF00FF}};
  for (const TCase& T : Cases) {
    SCOPED_TRACE(T.Name);
    C.Live.LastLineElapsed = T.LastLine;
    In.Now = LinearMapNoonPlus(T.Ms);
    const TLinearMapScene S = Draw();
    EXPECT_EQ(MarkersOf(S, "6")[0]->Fill, T.Fill);
  }
}

TEST_F(LinearMapSceneTest, PostPitLines) {
  In.Options.PostPitForSelected = true;
  In.Settings.FuelFlowRate = 2;
  Car("8").Selected = true;
  Car("8").Laps = 1;
  Car("8").LapTimes.resize(2);
  // The fuel is read from the entry of the car's current lap, number 1, and 10 units at a flow
  // rate of 2 take the 5 s.
  Car("8").LapTimes[1].FuelUsed = 10;  // 5 s more in the pit
  Car("9").Selected = true;
  Car("9").Status = "IN PIT";
  const TLinearMapScene S = Draw();
  // Car 9 is selected as well but already in the pit, so it gets no line. The selected car comes
  // first and the team car last.
  ASSERT_EQ(S.PostPits.size(), 2u);
  // Car 8: 6 s + 15 s + 5 s = 26 s, wrapped to 6 s: at 300 - trunc(174).
  EXPECT_EQ(S.PostPits[0].Label.Text, "(#8)");
  EXPECT_EQ(S.PostPits[0].Line.From.X, 300 - 174);
  EXPECT_EQ(S.PostPits[0].Line.Alpha, 128);
  EXPECT_EQ(S.PostPits[0].Line.Color, 0x00808080u);
  // The label sits one T below the team car's, so the two texts stay apart even when their lines
  // are close.
  EXPECT_EQ(S.PostPits[0].Label.Y, 10 + 21);
  // The team car's own: 15 s, wrapped to 5 s ahead.
  EXPECT_EQ(S.PostPits[1].Label.Text, "PostPit (#5)");
  EXPECT_EQ(S.PostPits[1].Line.From.X, 300 + 145);
  EXPECT_EQ(S.PostPits[1].Line.Color, In.Settings.TeamCarColor);
  EXPECT_EQ(S.PostPits[1].Label.Y, 10);
}

TEST_F(LinearMapSceneTest, VerticalLayout) {
  In.Options.Horizontal = false;
  In.Width = 160;
  In.Height = 600;
  const TLinearMapScene S = Draw();
  // Cars behind go down from the centre, at the line x = 2T.
  const TSceneCar& M = *MarkersOf(S, "6")[0];
  EXPECT_EQ(M.X, 42);
  EXPECT_EQ(M.Y, 300 + 58);
  // Cars behind run towards smaller X on a horizontal map but towards larger Y here, so the scale
  // changes its sign.
  EXPECT_LT(S.Scale, 0);
}

TEST(LinearMapShapesTest, Vertices) {
  struct TCase {
    int32_t R;
    size_t Count;
  };
  // The number of corners doubles as the radius passes 8, 16 and 32, so large circles stay smooth
  // and small ones cheap. The first corner is straight below the centre.
  for (const TCase& C : {TCase{8, 8}, TCase{9, 16}, TCase{16, 16}, TCase{17, 32}, TCase{33, 64}}) {
    SCOPED_TRACE(C.R);
    const auto P = LinearMapCircle(100, 50, C.R);
    ASSERT_EQ(P.size(), C.Count);
    EXPECT_EQ(P[0], (TScenePoint{100, 50 + C.R}));
  }
  // The diamond is larger than the size asked for and not symmetric: 9 reaches 11 pixels up and
  // left but 12 right and down. Size 1 gives exactly one pixel each way.
  EXPECT_EQ(LinearMapDiamond(100, 50, 9, 9), (std::vector<TScenePoint>{{100, 39}, {112, 50}, {100, 62}, {89, 50}}));
  EXPECT_EQ(LinearMapDiamond(100, 50, 1, 1), (std::vector<TScenePoint>{{100, 49}, {101, 50}, {100, 51}, {99, 50}}));
  EXPECT_EQ(LinearMapBox(100, 50, 3, 4), (std::vector<TScenePoint>{{97, 46}, {103, 46}, {103, 54}, {97, 54}}));
}

TEST(LinearMapPromptsTest, AnswersBecomeValues) {
  struct TCase {
    int32_t Percent, Alpha;
  };
  // Percentages are rounded to the nearest step of 255: 50 % is 127.5 and becomes 128, 25 % is
  // 63.75 and becomes 64.
  for (const TCase& C : {TCase{50, 128}, TCase{100, 255}, TCase{25, 64}, TCase{0, 0}}) {
    SCOPED_TRACE(C.Percent);
    EXPECT_EQ(CarAlphaFromPercent(C.Percent), C.Alpha);
  }
  EXPECT_EQ(PercentFromCarAlpha(200), 78);
  // The two ends are given in the wrong order and come back sorted.
  const TTimeRange R = MakeTimeRange(30000, 10000, "window", 255);
  EXPECT_EQ(R.StartTime, 10000);
  EXPECT_EQ(R.EndTime, 30000);
}

// A click that hits no zone is tried again 290 pixels away, towards the other half: 120 + 290 =
// 410 is in the third zone, 395 - 290 = 105 in the second. Edges count as inside, as 418,58 shows,
// and the empty zone at index 0 must not catch the click at 0,0.
TEST(LinearMapHitZonesTest, DirectAndShiftedSearch) {
  std::vector<THitZone> Z(3);
  Z[0].Zone = {};  // a car not drawn
  Z[1].Zone = {100, 40, 118, 58};
  Z[2].Zone = {400, 40, 418, 58};
  struct TCase {
    int32_t X, Y;
    bool Horizontal;
    int32_t Hit;
  };
  const TCase Cases[] = {
      {105, 45, true, 1},  {418, 58, true, 2},
      {0, 0, true, -1},    {120, 45, true, 2},  // left half: x + 300 - 10 finds the right car
      {395, 45, true, 1},                       // right half: x - 300 + 10
      {800, 45, true, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
    EXPECT_EQ(FindHitZone(Z, C.X, C.Y, 600, 160, C.Horizontal), C.Hit);
  }
  // Vertically the right half searches further down.
  std::vector<THitZone> V(1);
  V[0].Zone = {100, 400, 118, 418};
  // Here the shift has to be 300, the full half height: 100 + 300 just reaches the zone's upper
  // edge at 400, while 290 would stop at 390.
  EXPECT_EQ(FindHitZone(V, 100, 100, 160, 600, false), 0);
}

TEST(LinearMapRecordedSessionTest, SebringDrawnAfterEveryRecord) {
  ResetLiveModel();
  // The team car's number is set after the reset and before the first record, so that the decoder
  // can pick the car out of the feed.
  TeamCarNumbers = "40";
  std::ifstream File(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  std::stringstream Content;
  Content << File.rdbuf();
  std::string Buffer = Content.str();
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  TLinearMapInput In;
  In.Width = 1200;
  In.Height = 160;
  In.Metrics.TextWidth = [](const std::string& S) { return static_cast<int32_t>(7 * S.size()); };
  In.Metrics.TextHeight = [](const std::string&) { return 12; };
  In.Options.OneLap = true;
  In.Options.HighlightSlowCars = In.Options.PassAround = In.Options.PostPitForMyClass = true;
  std::vector<THitZone> Zones;
  int32_t Result = 0;
  size_t Draws = 0, CarsSeen = 0;
  // ProcessInput takes its record out of Buffer, so the pending length shrinks with each pass. The
  // loop ends when no more than 4 are pending or when a record returns -1.
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
    Result = Decoder.ProcessInput(Buffer);
    // The lock is taken only once the record is decoded, and is released at the end of each pass.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    In.Options.Horizontal = Draws % 2 == 0;
    std::swap(In.Width, In.Height);
    const TLinearMapScene S = BuildLinearMapScene(In, Zones);
    ++Draws;
    // Some records leave nothing to draw, such as those before the first car is known, so such a
    // scene is passed over and not counted as a failure.
    if (!S.Drawn) continue;
    ASSERT_EQ(Zones.size(), ViewCompetitors->size());
    for (const TSceneCar& C : S.Cars) {
      ++CarsSeen;
      // Each marker must lie within its own click zone, lap images and pit cars included, or it
      // could not be clicked.
      ASSERT_TRUE(C.Zone.Contains(C.X, C.Y)) << C.Number << " after record " << Draws;
    }
  }
  // Without this minimum the test would pass with nothing checked if the recording could not be
  // read, since the loop would not run at all.
  EXPECT_GT(CarsSeen, 1000u);
  EXPECT_FALSE(TeamCarInfo.Number.empty());
  ResetLiveModel();
}

}  // namespace
