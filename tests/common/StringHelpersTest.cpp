/*
 * Table tests for text helpers that trim, fold ASCII case, search and copy by one-based positions,
 * and read hex digits. Many rows sit on a boundary: empty texts, offsets outside the text and
 * characters next to an accepted range.
 */
#include "common/StringHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StringHelpers, TrimRemovesBlanksAndControls) {
  struct Case {
    const char* text;
    const char* both;
    const char* left;
    const char* right;
  };
  const Case cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\nx\x01\x1f", "x", "x\x01\x1f", "\t\r\nx"},
      {"", "", "", ""},
      {" \t ", "", "", ""},
      {"abc", "abc", "abc", "abc"},
      {"\xC3\xA9 ", "\xC3\xA9", "\xC3\xA9 ", "\xC3\xA9"},  // bytes above 127 are not blanks
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text), c.both);
    EXPECT_EQ(TrimLeft(c.text), c.left);
    EXPECT_EQ(TrimRight(c.text), c.right);
  }
}

TEST(StringHelpers, AsciiCaseFolding) {
  EXPECT_EQ(UpperCase("abc-XyZ 09\xC3\xA9"), "ABC-XYZ 09\xC3\xA9");
  EXPECT_EQ(LowerCase("ABC-xYz \xC3\x89"), "abc-xyz \xC3\x89");
  struct Case {
    const char* a;
    const char* b;
    int compare;
  };
  const Case cases[] = {
      {"Safety", "SAFETY", 0}, {"gt", "GTC", -1}, {"b", "A", 1}, {"", "", 0}, {"a_", "A^", 1},
  };
  for (const Case& c : cases) {
    const int got = CompareText(c.a, c.b);
    // Reduced to -1, 0 or 1 because only the sign of CompareText matters. In "a_" against "A^" the
    // letters fold to equal and '_' (95) against '^' (94) decides.
    EXPECT_EQ((got > 0) - (got < 0), c.compare) << c.a << " vs " << c.b;
    EXPECT_EQ(SameText(c.a, c.b), c.compare == 0);
  }
  // The prefix comes first here, whereas ContainsText below takes the searched text first.
  EXPECT_TRUE(StartsText("sc", "SC01"));
  EXPECT_FALSE(StartsText("SC01x", "SC01"));
  EXPECT_TRUE(ContainsText("Pit In", "IT I"));
  EXPECT_FALSE(ContainsText("Pit", "pits"));
}

TEST(StringHelpers, OneBasedPositions) {
  struct PosCase {
    const char* sub;
    const char* text;
    size_t offset;
    size_t pos;
  };
  const PosCase cases[] = {
      {",", "a,b,c", 1, 2}, {",", "a,b,c", 3, 4}, {",", "a,b,c", 5, 0}, {"x", "abc", 1, 0}, {"", "abc", 1, 0},
      {"a", "", 1, 0},      {"c", "abc", 3, 3},   {"a", "abc", 0, 0},   {"a", "abc", 4, 0},
  };
  // Positions count from 1 and 0 means not found: in "a,b,c" a search from 3 finds the second
  // comma at 4. An empty search text or an offset outside the text also gives 0.
  for (const PosCase& c : cases) EXPECT_EQ(PosEx(c.sub, c.text, c.offset), c.pos) << c.sub << " in " << c.text;
  EXPECT_EQ(Pos("b,", "a,b,c"), 3u);

  struct CopyCase {
    int64_t index;
    int64_t count;
    const char* result;
  };
  // An index below 1 is treated as 1 without shortening the count, so -5 with count 2 still gives
  // "ab". A count past the end is cut to what is left.
  const CopyCase copies[] = {
      {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {4, 10, "def"},
      {6, 1, "f"},   {7, 1, ""},   {2, 0, ""},   {2, -1, ""},
  };
  for (const CopyCase& c : copies) EXPECT_EQ(Copy("abcdef", c.index, c.count), c.result) << c.index << "," << c.count;
}

TEST(StringHelpers, HexDigitValues) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}, {'G', -1},
               {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {' ', -1}, {'\0', -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << int(c.c);
}

}  // namespace
