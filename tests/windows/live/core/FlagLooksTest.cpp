// The flag times grid's cells: the flag's colour of a TrackStatus, and the
// text and place of each field by its name, type and value.
#include "windows/live/core/FlagLooks.h"

#include <gtest/gtest.h>

namespace {

TEST(FlagLooksTest, TrackStatusGivesTheRowsColour) {
  struct Case {
    std::string Status;
    std::optional<TColor> Colour;
  } const Cases[] = {
      {"Green", 0x0000FF00}, {"GREEN", 0x0000FF00}, {"G", 0x0000FF00}, {"g", std::nullopt},
      {"Y", 0x0000FFFF},     {"yellow", 0x0000FFFF}, {"RED", 0x000000FF}, {"R", 0x000000FF},
      {"K", std::nullopt},   {"White", std::nullopt},
  };
  for (const Case& C : Cases) EXPECT_EQ(FlagColor(C.Status), C.Colour) << C.Status;
  // The text over it stays readable.
  EXPECT_EQ(FlagCellTextColor(0x0000FF00), 0x00000000u);
  EXPECT_EQ(FlagCellTextColor(0x000000FF), 0x00FFFFFFu);
}

TEST(FlagLooksTest, FieldsShowByTheirNameTypeAndValue) {
  struct Case {
    TFlagField Field;
    std::string Status;
    bool Paint;
    std::string Shown;
    TFlagAlign Align;
  } const Cases[] = {
      {{"ElapsedTime", TFlagFieldType::Float, DbValue(3723.4), ""}, "G", true, "1:02:03", TFlagAlign::Right},
      {{"GreenTime", TFlagFieldType::Integer, DbValue(int64_t(125000)), ""}, "G", true, "2:05", TFlagAlign::Centre},
      {{"ElapsedTime", TFlagFieldType::Integer, DbValue(int64_t(125)), ""}, "G", true, "2:05", TFlagAlign::Centre},
      {{"Duration", TFlagFieldType::Float, DbValue(0.0), ""}, "Y", true, "", TFlagAlign::Right},
      {{"Duration", TFlagFieldType::Float, DbValue(), ""}, "Y", true, "", TFlagAlign::Right},
      {{"AverageSpeed", TFlagFieldType::Float, DbValue(123.4567), ""}, "RED", true, "123.457", TFlagAlign::Right},
      {{"LeaderLap", TFlagFieldType::Integer, DbValue(int64_t(42)), ""}, "G", true, "42", TFlagAlign::Centre},
      {{"Leader", TFlagFieldType::Text, DbValue(std::string("7")), ""}, "K", true, "7", TFlagAlign::Centre},
      {{"Comment", TFlagFieldType::Text, DbValue(std::string()), ""}, "G", true, " ", TFlagAlign::Centre},
      {{"TOD", TFlagFieldType::DateTime, DbValue(0.5), "12/30/1899 12:00:00"}, "G", true, "12/30/1899 12:00:00",
       TFlagAlign::Centre},
      // The key keeps the grid's drawing; so does a row without a flag.
      {{"IDX", TFlagFieldType::Other, DbValue(int64_t(3)), ""}, "G", false, "", TFlagAlign::Centre},
      {{"GreenTime", TFlagFieldType::Integer, DbValue(int64_t(125000)), ""}, "", false, "", TFlagAlign::Centre},
  };
  for (const Case& C : Cases) {
    const TFlagCell Cell = FlagCell(C.Field, C.Status, 1.0);
    EXPECT_EQ(Cell.Paint, C.Paint) << C.Field.Name;
    if (!C.Paint) continue;
    EXPECT_EQ(Cell.Shown, C.Shown) << C.Field.Name;
    EXPECT_EQ(Cell.Align, C.Align) << C.Field.Name;
  }
  // Another flag keeps the grid's colour under the text.
  EXPECT_FALSE(FlagCell({"Leader", TFlagFieldType::Text, DbValue(std::string("7")), ""}, "K", 1).Background);
  // The time factor divides the milliseconds.
  EXPECT_EQ(FlagCell({"GreenTime", TFlagFieldType::Integer, DbValue(int64_t(250000)), ""}, "G", 2.0).Shown, "2:05");
  EXPECT_EQ(FlagFieldType(DbFieldType::AutoInc), TFlagFieldType::Other);
}

TEST(FlagLooksTest, TextsAreCentredOrFivePixelsFromTheRight) {
  EXPECT_EQ(FlagTextLeft(TFlagAlign::Centre, 10, 101, 40), 10 + 30);
  EXPECT_EQ(FlagTextLeft(TFlagAlign::Right, 10, 100, 40), 65);
}

}  // namespace
