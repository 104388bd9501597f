/*
 * Checks column numbers against spreadsheet letters in both directions, and the column and row
 * read from a cell reference.
 */
#include "common/CellNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CellNames, ColumnLetters) {
  struct Case {
    int32_t column;
    const char* letters;
  };
  const Case cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"},     {28, "AB"}, {52, "AZ"}, {53, "BA"},
                        {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}, {0, ""},    {-3, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(ExcelColumnName(c.column), c.letters) << c.column;
    // Zero and negatives both give empty text, so there is no way back to the number.
    if (c.column > 0) {
      EXPECT_EQ(ColumnLettersToIndex(c.letters), c.column) << c.letters;
    }
  }
  for (int32_t n = 1; n <= 20000; ++n) ASSERT_EQ(ColumnLettersToIndex(ExcelColumnName(n)), n) << n;

  struct RefCase {
    const char* text;
    int32_t column;
    int32_t row;
  };
  // B1x yields the letters BX, 2 * 26 + 24 = 76; a missing or malformed row reads as 0.
  const RefCase refs[] = {
      {"B12", 2, 12},
      {"ab", 28, 0},
      {"  c7 ", 3, 7},
      {"$B$12", 2, 0},
      {"12", 0, 12},
      {"", 0, 0},
      {"B1x", 76, 0},  // every letter counts, the row must be a number
      {"XFD1048576", 16384, 1048576},
  };
  for (const RefCase& r : refs) {
    EXPECT_EQ(ColumnLettersToIndex(r.text), r.column) << r.text;
    EXPECT_EQ(RowOfCellRef(r.text), r.row) << r.text;
  }
  // Too many letters for int32_t stop at its maximum instead of wrapping.
  EXPECT_EQ(ColumnLettersToIndex("ZZZZZZZZZZZZZZZZZZ"), 2147483647);
}

}  // namespace
