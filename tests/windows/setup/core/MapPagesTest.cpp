// The rules of the setup dialog's map pages: opacity both ways, the edits'
// writes, the GPS commit and the nudges, and the option and label tables
// against the map window's item names.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "windows/setup/core/MapPages.h"

namespace {

// Finds an edit's row by exact name and throws for an unknown one, so a wrong name in a case
// cannot quietly test another edit. The result refers into the table behind MapEditRows() and is
// good for as long as that table is.
const TMapEditRow& SetupMapEdit(const char* Edit) {
  for (const TMapEditRow& R : MapEditRows())
    if (std::string(R.Edit) == Edit) return R;
  throw std::runtime_error(Edit);
}

}  // namespace

TEST(SetupMapOpacity, WindowAndCarOpacityBothWays) {
  // Percent to alpha rounds 255 * Percent / 100: 50 gives 127.5 and so 128, 99 gives 252.45 and so
  // 252. Blending is off at both ends, 0 as well as 100. The way back cuts the fraction: 252 * 100
  // / 255 is 98.8 and shows 98, so 99 does not survive the round trip.
  const struct {
    int32_t Percent;
    int32_t Alpha;
    bool Blend;
    int32_t ShownBack;
  } Window[] = {{100, 255, false, 100}, {0, 0, false, 0}, {50, 128, true, 50}, {1, 3, true, 1}, {99, 252, true, 98}};
  for (const auto& C : Window) {
    EXPECT_EQ(WindowAlphaOfPercent(C.Percent), (TMapWindowAlpha{C.Alpha, C.Blend})) << C.Percent;
    EXPECT_EQ(WindowOpacityOfAlpha(C.Alpha), C.ShownBack) << C.Percent;
  }
  // The car's way back rounds where the window's cuts: alpha 191 is 74.9 percent and shows 75, and
  // alpha 27, stored for 10.5, is 10.6 percent and shows 11. Using one function for both would
  // break one of the two tables.
  const struct {
    double Percent;
    int32_t CarAlpha;
    int32_t ShownBack;
  } Car[] = {{50, 128, 50}, {100, 255, 100}, {0, 0, 0}, {75, 191, 75}, {10.5, 27, 11}};
  for (const auto& C : Car) {
    EXPECT_EQ(CarAlphaOfPercent(C.Percent), C.CarAlpha) << C.Percent;
    EXPECT_EQ(CarOpacityOfAlpha(C.CarAlpha), C.ShownBack) << C.Percent;
  }
}

TEST(SetupMapEdits, EachEditWritesItsFieldOrNothing) {
  const struct {
    const char* Edit;
    const char* Text;
    std::vector<std::pair<std::string, std::string>> Fields;  // empty: nothing written
    // The operations expected with the write, in order. The list may be empty while a field is
    // still stored, as for the car opacity and the caution speed.
    std::vector<std::string> Operations;
  } Cases[] = {
      {"edtMapRefreshInterval", "250", {{"RefreshInterval", "250"}}, {"RefreshInterval"}},
      {"edtMapRefreshInterval", "250.5", {{"RefreshInterval", "250"}}, {"RefreshInterval"}},
      {"edtMapRefreshInterval", "", {}, {}},
      {"edtMapRefreshInterval", "fast", {}, {}},
      {"edtMapTransparency", "50", {{"WindowAlpha", "128"}, {"AlphaBlend", "1"}}, {"ApplyWindowAlpha"}},
      {"edtMapTransparency", "0", {{"WindowAlpha", "0"}, {"AlphaBlend", "0"}}, {"ApplyWindowAlpha"}},
      {"edtMapTransparency", "50.5", {}, {}},
      {"edtCarTransparency", "50", {{"CarAlpha", "128"}}, {}},
      {"edtCarTransparency", "x", {}, {}},
      {"edtTrackWidth", "7", {{"TrackWidth", "7"}}, {"DrawTrackMap"}},
      {"edtTrackWidth", "7.5", {}, {}},
      {"edtCautionSpeed", "65.5", {{"CautionSpeed", "65.5"}}, {}},
      {"edtMinimumSpacing", "abc", {}, {}},
      {"edtSlowThreshold", " 1.25 ", {{"SlowTheshold", "1.25"}}, {}},
  };
  // The edits differ in what they accept. The refresh interval takes 250.5 and stores 250, while
  // the map opacity refuses 50.5 and the track width 7.5. Blanks around a number are dropped, as "
  // 1.25 " shows. A map opacity of 0 is a real write, not an empty one.
  for (const auto& C : Cases) {
    const auto W = MapEditWrite(SetupMapEdit(C.Edit), C.Text);
    SCOPED_TRACE(std::string(C.Edit) + " '" + C.Text + "'");
    if (C.Fields.empty()) {
      // A refused text gives no write at all, rather than a write with empty lists, so a caller
      // has to test the optional before using it.
      EXPECT_FALSE(W.has_value());
      continue;
    }
    // ASSERT ends the test here because the next lines dereference W, which is undefined when it
    // holds nothing.
    ASSERT_TRUE(W.has_value());
    EXPECT_EQ(W->Fields, C.Fields);
    EXPECT_EQ(W->Operations, C.Operations);
  }
  EXPECT_EQ(RefreshIntervalText(250), "Refresh (250 ms)");
  const struct {
    const char* Edit;
    // The value as the map field stores it, in text form. Both opacities turn alpha 128 back into
    // 50, the caution speed is given one decimal, and the minimum spacing two.
    const char* Field;
    const char* Shown;
  } Shown[] = {{"edtCarTransparency", "128", "50"}, {"edtMapTransparency", "128", "50"},
               {"edtCautionSpeed", "50", "50.0"},   {"edtMinimumSpacing", "2.5", "2.50"},
               {"edtSlowThreshold", "1.5", "1.5"},  {"edtMapRefreshInterval", "100", "100"}};
  for (const auto& S : Shown) EXPECT_EQ(MapEditText(SetupMapEdit(S.Edit), S.Field), S.Shown) << S.Edit;
}

TEST(SetupMapGps, CommitReadsInOrderAndStopsAtTheFirstBadText) {
  // Factor from degrees to radians: the rotation adjustment is typed in degrees and stored in
  // radians, so 90 is expected as about 1.5708. The map rotation angle is stored as typed.
  const double Deg = std::numbers::pi / 180.0;
  const struct {
    const char* Name;
    TGpsTexts Texts;
    TGpsValues Want;
    double WantAngle;
    const char* LatitudeText;
  } Cases[] = {
      {"all read", {"-86.2", "39.8", "85000", "111000", "90", "12.5"}, {-86.2, 39.8, 85000, 111000, 90 * Deg}, 12.5, "111000"},
      {"latitude scale 0", {"1", "2", "3", "0", "0", "0"}, {1, 2, 3, 111320, 0}, 0, "111320"},
      {"latitude scale below 0", {"1", "2", "3", "-5", "0", "0"}, {1, 2, 3, 111320, 0}, 0, "111320"},
      {"bad longitude scale", {"1", "2", "x", "5", "45", "9"}, {1, 2, 7, 8, 0.5}, 4, "5"},
      {"bad rotation", {"1", "2", "3", "4", "?", "9"}, {1, 2, 3, 4, 0.5}, 4, "4"},
      {"bad map rotation", {"1", "2", "3", "4", "0", "?"}, {1, 2, 3, 4, 0}, 4, "4"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The starting values differ from what the cases type in, so a field that was not reached
    // shows its old value. With a bad longitude scale the first two fields become 1 and 2, while
    // 7, 8, 0.5 and the angle 4 stay.
    TGpsValues G{5, 6, 7, 8, 0.5};
    double Angle = 4;
    // A copy that can be changed, because CommitGps also corrects the text: a latitude scale of 0
    // or below is replaced by 111320 in both the value and the edit.
    TGpsTexts T = C.Texts;
    CommitGps(G, Angle, T);
    EXPECT_DOUBLE_EQ(G.SFLongitude, C.Want.SFLongitude);
    EXPECT_DOUBLE_EQ(G.SFLatitude, C.Want.SFLatitude);
    EXPECT_DOUBLE_EQ(G.LongitudeScale, C.Want.LongitudeScale);
    EXPECT_DOUBLE_EQ(G.LatitudeScale, C.Want.LatitudeScale);
    EXPECT_NEAR(G.RotationAdjustment, C.Want.RotationAdjustment, 1e-12);
    EXPECT_DOUBLE_EQ(Angle, C.WantAngle);
    EXPECT_EQ(T.LatitudeScale, C.LatitudeText);
  }
}

TEST(SetupMapGps, NudgesNeedCtrlAndMoveThePairedValue) {
  const struct {
    const char* Edit;
    TNudgeKey Key;
    bool Ctrl, Shift;
    // The edit whose value moved, which need not be the one with the focus; empty when the key did
    // nothing.
    const char* Changed;
    TGpsValues Want;
  } Cases[] = {
      {"edtGPSRotationAdjustment", TNudgeKey::Up, true, true, "edtGPSRotationAdjustment", {0, 0, 1000, 2000, 0.1}},
      {"edtGPSRotationAdjustment", TNudgeKey::Down, true, false, "edtGPSRotationAdjustment", {0, 0, 1000, 2000, -0.01}},
      {"edtGPSRotationAdjustment", TNudgeKey::Up, false, true, "", {0, 0, 1000, 2000, 0}},
      {"edtGPSRotationAdjustment", TNudgeKey::Left, true, false, "", {0, 0, 1000, 2000, 0}},
      {"edtLatitudeScale", TNudgeKey::Right, true, false, "edtLongitudeScale", {0, 0, 1100, 2000, 0}},
      {"edtLongitudeScale", TNudgeKey::Up, true, true, "edtLatitudeScale", {0, 0, 1000, 3000, 0}},
      {"edtLongitudeScale", TNudgeKey::Left, true, false, "edtLongitudeScale", {0, 0, 900, 2000, 0}},
      {"edtSFLatitude", TNudgeKey::Left, true, false, "edtSFLongitude", {-0.000001, 0, 1000, 2000, 0}},
      {"edtSFLongitude", TNudgeKey::Down, true, true, "edtSFLatitude", {0, -0.00001, 1000, 2000, 0}},
      {"edtMapRotation", TNudgeKey::Up, true, false, "", {0, 0, 1000, 2000, 0}},
  };
  // Up and Down move the latitude value of a pair, Left and Right the longitude value, whichever
  // of the two edits has the focus. Shift makes the step ten times larger: 0.01 to 0.1 for the
  // rotation, 100 to 1000 for the scales, 0.000001 to 0.00001 for the start/finish position.
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Edit) + " key " + std::to_string(static_cast<int>(C.Key)));
    TGpsValues G{0, 0, 1000, 2000, 0};
    EXPECT_EQ(NudgeGps(G, C.Edit, C.Key, C.Ctrl, C.Shift), C.Changed);
    // The tolerance has to stay far below the smallest step of 0.000001, or a nudge that did
    // nothing would pass.
    EXPECT_NEAR(G.SFLongitude, C.Want.SFLongitude, 1e-12);
    EXPECT_NEAR(G.SFLatitude, C.Want.SFLatitude, 1e-12);
    EXPECT_DOUBLE_EQ(G.LongitudeScale, C.Want.LongitudeScale);
    EXPECT_DOUBLE_EQ(G.LatitudeScale, C.Want.LatitudeScale);
    EXPECT_NEAR(G.RotationAdjustment, C.Want.RotationAdjustment, 1e-12);
  }
  // The rotation adjustment shows in degrees.
  TGpsValues G;
  G.RotationAdjustment = 0.1;
  // 0.1 radians is 5.729577951308232 degrees; the expected text carries 15 significant digits of
  // it.
  EXPECT_EQ(GpsEditText(G, 0, "edtGPSRotationAdjustment"), "5.72957795130823");
}

TEST(SetupMapTables, OptionBoxesAndLabelsNameDistinctItems) {
  ASSERT_EQ(MapOptionRows().size(), 22u);
  std::set<std::string> Items, Disabled, Kept;
  for (const TMapOptionRow& R : MapOptionRows()) {
    Items.insert(R.Item);
    if (!R.Loaded) Disabled.insert(R.Box);
    if (R.KeepHandler) Kept.insert(R.Box);
  }
  // The set drops repeats, so 22 items out of 22 rows proves that no two option boxes drive the
  // same item.
  EXPECT_EQ(Items.size(), 22u);
  // Rows with Loaded off. A box added to the table without loading has to be named here too, and
  // likewise for KeepHandler below.
  EXPECT_EQ(Disabled, (std::set<std::string>{"ckTrackData", "ckTelemetryLapDistance", "ckTelemetrySpeed"}));
  EXPECT_EQ(Kept, (std::set<std::string>{"ckSectionLabels", "ckTimelineLabels"}));
  EXPECT_STREQ(DefaultColorCommand(true), "mnuResetCarColors");
  EXPECT_STREQ(DefaultColorCommand(false), "mnuDefaultColor");
  EXPECT_EQ(MapLabelRows().size(), 18u);
}
