/*
 * Checks the rules behind the map windows' menus, dialogs and drags by calling the core functions
 * directly, with no window open. Typed text goes through parsers that yield a value or nothing,
 * and other rules map a status, name or flag to a result. The functions that change cars, colours
 * or labels edit the caller's data in place. Each test builds its own data, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "windows/maps/core/MapCommands.h"
#include "model/CompetitorRecords.h"

namespace {

struct TMapNumberCase {
  TMapNumber Kind;
  const char* Answer;
  // nullopt means the answer is refused, which must stay distinct from a valid 0, as for a
  // TrackWidth of "0".
  std::optional<int32_t> Stored;
};

TEST(MapCommandRules, NumberAnswersStoreOnlyValuesTheDrawingCanUse) {
  // The lowest accepted value depends on the kind: SmoothFactor starts at 1, the widths and the
  // label count at 0. Blanks around a number are ignored, while "2.5" is refused and not cut to 2.
  const TMapNumberCase Cases[] = {
      {TMapNumber::SmoothFactor, "4", 4},
      {TMapNumber::SmoothFactor, "1", 1},
      {TMapNumber::SmoothFactor, "0", std::nullopt},  // the drawing divides by it
      {TMapNumber::SmoothFactor, "-3", std::nullopt},
      {TMapNumber::SmoothFactor, "x", std::nullopt},
      {TMapNumber::TrackWidth, "0", 0},
      {TMapNumber::TrackWidth, "12", 12},
      {TMapNumber::TrackWidth, "-1", std::nullopt},
      {TMapNumber::TrackWidth, "2.5", std::nullopt},
      {TMapNumber::EdgeWidth, "3", 3},
      {TMapNumber::EdgeWidth, "-2", std::nullopt},
      {TMapNumber::CustomLabels, "0", 0},
      {TMapNumber::CustomLabels, "-1", std::nullopt},
      {TMapNumber::PostPitSize, "  7 ", 7},
      {TMapNumber::PostPitSize, "", std::nullopt},
  };
  for (const TMapNumberCase& C : Cases)
    EXPECT_EQ(MapNumberAnswer(C.Kind, C.Answer), C.Stored) << static_cast<int>(C.Kind) << " '" << C.Answer << "'";
}

TEST(MapCommandRules, DecimalAnswersAndTheirDefaultTexts) {
  EXPECT_EQ(MapDecimalAnswer("42.5"), 42.5);
  EXPECT_EQ(MapDecimalAnswer("fifty"), std::nullopt);
  EXPECT_EQ(MapDecimalAnswer(""), std::nullopt);
  // The formatted text must parse back to the same number. 47.25 has an exact binary form, so
  // comparing with == holds.
  EXPECT_EQ(MapDecimalAnswer(CautionSpeedText(47.25)), 47.25);
  EXPECT_EQ(MinSpacingText(5), "5.00");
}

TEST(MapCommandRules, HideCarListsSplitAtBlanksAndCommas) {
  EXPECT_EQ(HideCarEntries("12 15"), (std::vector<std::string>{"12", "15"}));
  EXPECT_EQ(HideCarEntries("12,15"), (std::vector<std::string>{"12", "15"}));
  // Each separator ends an entry, so a comma followed by a blank leaves an empty entry between the
  // two numbers.
  EXPECT_EQ(HideCarEntries("12, 15"), (std::vector<std::string>{"12", "", "15"}));
  EXPECT_EQ(HideCarEntries("7"), (std::vector<std::string>{"7"}));
}

TEST(MapCommandRules, HideCarHidesActiveAndPitCarsAndAsksForOthers) {
  // "In pit" matches in any case but "Active" only as spelt; a status already in parentheses asks.
  const struct {
    const char* Status;
    bool Asks;
  } Cases[] = {{"Active", false}, {"IN PIT", false}, {"In Pit", false}, {"in pit", false},
               {"(Active)", true}, {"(IN PIT)", true}, {"active", true},  {"Retired", true}, {"", true}};
  for (const auto& C : Cases) EXPECT_EQ(HideCarAsksStatus(C.Status), C.Asks) << C.Status;
  EXPECT_EQ(HiddenCarStatus("Active"), "(Active)");
  EXPECT_EQ(HiddenCarStatus("IN PIT"), "(IN PIT)");
  EXPECT_EQ(ChangeCarStatusPrompt("(Active)"), "Change Car Satus ((Active))");
}

TEST(MapCommandRules, ResetGivesEveryCarTheDefaultElseOnlyTheOldDefaultsChange) {
  ArrayOfCompetitors Cars(3);
  Cars[0].CarColor = 0x008000;  // the old default
  Cars[1].CarColor = 0x123456;  // a custom colour
  Cars[2].CarColor = 0x008000;
  // Copied before the first call recolours Cars, so both modes start from the same colours.
  ArrayOfCompetitors Reset = Cars;
  EXPECT_EQ(ApplyDefaultCarColor(Cars, 0x008000, 0x0000FF, false), 2);
  EXPECT_EQ(Cars[0].CarColor, 0x0000FFu);
  EXPECT_EQ(Cars[1].CarColor, 0x123456u);
  EXPECT_EQ(Cars[2].CarColor, 0x0000FFu);
  EXPECT_EQ(ApplyDefaultCarColor(Reset, 0x008000, 0x0000FF, true), 3);
  for (const TCompetitorInfo& C : Reset) EXPECT_EQ(C.CarColor, 0x0000FFu);
}

TEST(MapCommandRules, ThePostPitColourFollowsTheTeamColourUntilSetApart) {
  // Equality with the old team colour is what makes the post-pit colour follow. 42495 matches
  // 42495, so both change; later 0x00FF00 differs from 0x0000FF, so only the team colour does.
  uint32_t Team = 42495, PostPit = 42495;
  ApplyTeamColor(Team, PostPit, 0x0000FF);
  EXPECT_EQ(Team, 0x0000FFu);
  EXPECT_EQ(PostPit, 0x0000FFu);
  PostPit = 0x00FF00;  // "Post Pit Color" set another
  ApplyTeamColor(Team, PostPit, 0xFF0000);
  EXPECT_EQ(Team, 0xFF0000u);
  EXPECT_EQ(PostPit, 0x00FF00u);
}

TEST(MapCommandRules, CustomLabelsAreCutOrGrownAtTheOrigin) {
  std::vector<TLabelLocations> Labels(3);
  for (int i = 0; i < 3; ++i) {
    Labels[static_cast<size_t>(i)].Caption = "L" + std::to_string(i + 1);
    Labels[static_cast<size_t>(i)].Position = TMapPoint{10 * i + 5, 7};
  }
  TLabelFont Font;
  Font.Name = "Mono";
  Font.Size = 14;
  std::vector<int32_t> Asked;
  // Growing from 3 to 5 asks once for each new label, by its number counted from 1, hence 4 and 5.
  // The returned text becomes the caption.
  ASSERT_TRUE(ResizeCustomLabels(Labels, 5, Font, [&](int32_t K) {
    Asked.push_back(K);
    return std::to_string(K);
  }));
  EXPECT_EQ(Asked, (std::vector<int32_t>{4, 5}));
  ASSERT_EQ(Labels.size(), 5u);
  EXPECT_EQ(Labels[2].Caption, "L3");
  EXPECT_EQ(Labels[2].Position, (TMapPoint{25, 7}));
  for (size_t i : {3u, 4u}) {
    EXPECT_EQ(Labels[i].Position, (TMapPoint{0, 0}));
    ASSERT_TRUE(Labels[i].Font.has_value());
    EXPECT_EQ(*Labels[i].Font, Font);
  }
  EXPECT_EQ(Labels[3].Caption, "4");
  // Cutting drops labels from the end and needs no captions, so no callback is given.
  ASSERT_TRUE(ResizeCustomLabels(Labels, 1, Font, nullptr));
  ASSERT_EQ(Labels.size(), 1u);
  EXPECT_EQ(Labels[0].Caption, "L1");
  // A negative count keeps the labels.
  EXPECT_FALSE(ResizeCustomLabels(Labels, -2, Font, nullptr));
  EXPECT_EQ(Labels.size(), 1u);
  EXPECT_EQ(CustomLabelTitle(4), "Custom Label 4");
}

TEST(MapCommandRules, DoubleClickTurnsToTheNext45Degrees) {
  // An exact multiple moves on to the next one, so 45 gives 90, and reaching 360 wraps to 0, as
  // from 350 or 315.
  const std::pair<double, double> Cases[] = {{350, 0}, {40, 45}, {45, 90}, {0, 45}, {315, 0}, {44.9, 45}, {-10, 45}};
  for (const auto& [From, To] : Cases) EXPECT_EQ(NextMapAngle(From), To) << From;
}

TEST(MapCommandRules, OnlyALowerCasePngNameSavesAPng) {
  // The match is case-sensitive and not tied to the end of the name, so "/tmp/a.png.bmp" counts
  // too.
  const std::pair<const char*, bool> Cases[] = {
      {"/tmp/x.png", true}, {"/tmp/x.PNG", false}, {"/tmp/x", false}, {"/tmp/x.bmp", false}, {"/tmp/a.png.bmp", true}};
  for (const auto& [Name, Png] : Cases) EXPECT_EQ(SavesAsPng(Name), Png) << Name;
}

TEST(MapCommandRules, FlagDragMovesByTheMouseOffsetUntilReleased) {
  TFlagDrag D;
  EXPECT_FALSE(D.Move(50, 50, 10, 10).has_value());
  D.Press(5, 6);
  // The mouse offset since the press is added to the given place: 100 + (25 - 5) = 120 and 200 +
  // (16 - 6) = 210.
  EXPECT_EQ(D.Move(25, 16, 100, 200), (std::pair<int32_t, int32_t>{120, 210}));
  D.Release();
  EXPECT_FALSE(D.Active());
  EXPECT_FALSE(D.Move(25, 16, 100, 200).has_value());
}

TEST(MapCommandRules, BordersFollowHideBordersAndDocking) {
  // A true first argument gives no border whatever the second says; the second only chooses
  // between ToolWindow and Sizeable.
  EXPECT_EQ(MapBorderFor(true, true), TMapBorder::None);
  EXPECT_EQ(MapBorderFor(true, false), TMapBorder::None);
  EXPECT_EQ(MapBorderFor(false, true), TMapBorder::ToolWindow);
  EXPECT_EQ(MapBorderFor(false, false), TMapBorder::Sizeable);
  EXPECT_EQ(SetSFCaption("T1", "P1"), "Set SF (T1/P1)");
}

}  // namespace
