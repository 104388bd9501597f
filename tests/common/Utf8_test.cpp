#include "common/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Utf8, DecodesOneCharacterAndMeasuresIllFormedBytes) {
  struct Case {
    std::string bytes;
    char32_t codePoint;
    size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xBC", 0xFC, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x8F\x81", 0x1F3C1, 4, true},   // chequered flag
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},  // the last code point
      {"\xED\x9F\xBF", 0xD7FF, 3, true},        // just below the surrogates
      {"\xEE\x80\x80", 0xE000, 3, true},        // just above them
      // Ill-formed: U+FFFD, length of the longest well-formed prefix.
      {"\x80", kReplacementChar, 1, false},           // stray continuation byte
      {"\xC0\xAF", kReplacementChar, 1, false},       // overlong lead byte
      {"\xC1\xBF", kReplacementChar, 1, false},
      {"\xE0\x9F\xBF", kReplacementChar, 1, false},   // overlong 3-byte form
      {"\xF0\x8F\xBF\xBF", kReplacementChar, 1, false},  // overlong 4-byte form
      {"\xED\xA0\x80", kReplacementChar, 1, false},   // high surrogate
      {"\xED\xBF\xBF", kReplacementChar, 1, false},   // low surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", kReplacementChar, 1, false},
      {"\xFF", kReplacementChar, 1, false},
      {"\xE2\x82", kReplacementChar, 2, false},       // cut short by the end
      {"\xF0\x9F\x8F", kReplacementChar, 3, false},
      {"\xE2\x82" "A", kReplacementChar, 2, false},   // cut short by ASCII
      {"\xF0\x9F" "\xC3\xBC", kReplacementChar, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const TUtf8Char ch = DecodeUtf8Char(c.bytes, 0);
    EXPECT_EQ(ch.CodePoint, c.codePoint);
    EXPECT_EQ(ch.Length, c.length);
    EXPECT_EQ(ch.Valid, c.valid);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
  }
}

TEST(Utf8, DecodesAtAnOffsetAndChecksWholeTexts) {
  const std::string text = "ab\xE2\x82\xAC";
  EXPECT_EQ(DecodeUtf8Char(text, 2).CodePoint, 0x20ACu);
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("plain \xC3\xBC \xF0\x9F\x8F\x81 end"));
  EXPECT_FALSE(IsValidUtf8("plain \xC3\xBC \xF0\x9F\x8F end"));  // a cut sequence in the middle
  EXPECT_FALSE(IsValidUtf8("ends in \xC3"));
}

TEST(Utf8, EncodesEveryLengthAndRoundTrips) {
  const char32_t points[] = {0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x1F3C1, 0x10FFFF};
  const size_t lengths[] = {1, 1, 2, 2, 3, 3, 4, 4, 4};
  for (size_t k = 0; k < std::size(points); ++k) {
    SCOPED_TRACE(static_cast<uint32_t>(points[k]));
    std::string out;
    AppendUtf8(out, points[k]);
    ASSERT_EQ(out.size(), lengths[k]);
    const TUtf8Char back = DecodeUtf8Char(out, 0);
    EXPECT_TRUE(back.Valid);
    EXPECT_EQ(back.CodePoint, points[k]);
    EXPECT_EQ(back.Length, lengths[k]);
  }
}

TEST(Utf8, PairsSurrogatesFromUtf16AndReplacesLoneHalves) {
  struct Case {
    std::vector<char16_t> units;
    std::string utf8;
  };
  const Case cases[] = {
      {{u'A', 0xFC, 0x20AC}, "A\xC3\xBC\xE2\x82\xAC"},
      {{0xD83C, 0xDFC1}, "\xF0\x9F\x8F\x81"},              // a pair
      {{0xD83C}, "\xEF\xBF\xBD"},                          // high half at the end
      {{0xD83C, u'x'}, "\xEF\xBF\xBDx"},                   // high half before a plain unit
      {{0xDFC1, 0xD83C}, "\xEF\xBF\xBD\xEF\xBF\xBD"},      // halves in the wrong order
      {{0xD83C, 0xD83C, 0xDFC1}, "\xEF\xBF\xBD\xF0\x9F\x8F\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    std::string out;
    AppendUtf16AsUtf8(out, c.units.size(), [&](size_t k) { return c.units[k]; });
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
