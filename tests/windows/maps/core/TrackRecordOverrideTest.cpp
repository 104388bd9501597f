// The track editor's custom record split for its two input boxes, and
// "Max Track Time" from seconds.
#include <gtest/gtest.h>

#include "windows/maps/core/TrackRecordOverride.h"

TEST(TrackRecordOverride, TheSecondPartTakesEverythingAfterTheFirst) {
  const struct {
    size_t Length;
    size_t Part1, Part2;
  } Cases[] = {{0, 0, 0}, {40, 40, 0}, {255, 255, 0}, {300, 255, 45}, {510, 255, 255}, {600, 255, 345}};
  // The first box takes at most 255 characters and the second has no limit of its own: 300 splits
  // into 255 and 45, and 600 into 255 and 345.
  for (const auto& C : Cases) {
    std::string Record;
    // The letters differ from place to place, so parts that were swapped or shifted would fail the
    // joined comparison even with the right sizes.
    for (size_t I = 0; I < C.Length; ++I) Record += static_cast<char>('A' + I % 26);
    const TTrackRecordParts P = SplitTrackRecord(Record);
    EXPECT_EQ(P.Part1.size(), C.Part1) << C.Length;
    EXPECT_EQ(P.Part2.size(), C.Part2) << C.Length;
    // Nothing is cut: joined again, the record is whole.
    EXPECT_EQ(P.Part1 + P.Part2, Record) << C.Length;
  }
}

TEST(TrackRecordOverride, MaxTrackTimeIsCutTowardZero) {
  const struct {
    const char* Text;
    int32_t TimeFactor;
    char Separator;
    std::optional<int32_t> Units;
  } Cases[] = {{"120.9999", 1, '.', 120999}, {" 90 ", 1, '.', 90000}, {"1.25", 10, '.', 12500},
               {"-1.9999", 1, '.', -1999},   {"120,5", 1, ',', 120500}, {"abc", 1, '.', std::nullopt},
               {"", 1, '.', std::nullopt},   {"9e9", 1, '.', std::nullopt}};
  // Units are seconds times 1000 times the factor: 1.25 at factor 10 gives 12500. 9e9 seconds
  // would be 9e12 units, beyond int32_t, so it gives no value.
  for (const auto& C : Cases) EXPECT_EQ(MaxTrackTimeUnits(C.Text, C.TimeFactor, C.Separator), C.Units) << C.Text;
  EXPECT_EQ(NotAFloatMessage("abc"), "'abc' is not a valid floating point value");
}
