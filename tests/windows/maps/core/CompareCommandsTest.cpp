// The texts of the map's comparison commands: how typed cars and laps are
// stored, what the lap question proposes, and the caption of "Compare 2 cars".

#include <gtest/gtest.h>

#include <string>

#include "windows/maps/core/CompareCommands.h"

namespace {

// Trimming comes before the test for empty, so blanks, tabs and line ends alone also give "OPT".
// Only the ends are trimmed: "x y" keeps its inner space and becomes "X Y".
TEST(CompareCommandsTest, TypedLapsAreStoredTrimmedInUpperCaseAndEmptyMeansOptimal) {
  struct Case {
    const char* Answer;
    const char* Stored;
  } Cases[] = {
      {"", "OPT"},    {"   ", "OPT"}, {"\t\n", "OPT"}, {" bl ", "BL"}, {"rl", "RL"},
      {"Opt", "OPT"}, {"12", "12"},   {" 7\t", "7"},   {"x y", "X Y"},
  };
  for (const Case& C : Cases) EXPECT_EQ(CompareLapsLapAnswer(C.Answer), C.Stored) << '"' << C.Answer << '"';
}

// Unlike a lap, a car has no default: blanks alone give an empty text, which the prompt describes
// as the way to abort. "p1" stays in lower case.
TEST(CompareCommandsTest, TypedCarsAreStoredTrimmedWithTheirCaseKept) {
  struct Case {
    const char* Answer;
    const char* Stored;
  } Cases[] = {{" 7 ", "7"}, {"p1", "p1"}, {"  ", ""}, {"X", "X"}, {"\t12a", "12a"}};
  for (const Case& C : Cases) EXPECT_EQ(CompareLapsCarAnswer(C.Answer), C.Stored) << '"' << C.Answer << '"';
}

// The lap question proposes the stored lap, or "OPT" when none is stored. The caption puts in both
// cars as they are, so two empty ones leave "[ vs ]".
TEST(CompareCommandsTest, TheQuestionsAndTheCaption) {
  EXPECT_EQ(CompareLapsLapDefault(""), "OPT");
  EXPECT_EQ(CompareLapsLapDefault("BL"), "BL");
  EXPECT_EQ(CompareLapsCarPrompt(false), "Enter CarNr of first car. P1=P1, X=Session Optimal. Blank to abort.");
  EXPECT_EQ(CompareLapsCarPrompt(true), "Enter CarNr of second car. P1=P1, X=Session Optimal. Blank to abort.");
  EXPECT_EQ(CompareLapsLapPrompt("7"),
            "Enter Lap to compare (use BL=BestLap, OPT=Optimal Lap, RL=Best Rolling Lap) for #7");
  EXPECT_EQ(Compare2CarsCaption("7", "12"), "Compare 2 Cars [7 vs 12]");
  EXPECT_EQ(Compare2CarsCaption("", ""), "Compare 2 Cars [ vs ]");
}

}  // namespace
