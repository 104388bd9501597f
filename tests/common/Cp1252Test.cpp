/*
 * Converts between Windows-1252 bytes and UTF-8 both ways: known pairs first, then a round trip of
 * all byte values, then UTF-8 that has no Windows-1252 form.
 */
#include "common/Cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, DecodesEveryByteToUtf8) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  };
  // Undefined bytes map to the code point of the same number, 0x81 to U+0081, so they can come
  // back. The literals are split before a 5 because the hex escape would swallow that digit.
  const Case cases[] = {
      {"$A,\"12\",\"Smith\"", "$A,\"12\",\"Smith\""},
      {"M\xFCller", "M\xC3\xBCller"},                                        // u umlaut (Latin-1 range)
      {"\x80", "\xE2\x82\xAC"},                                              // euro sign
      {"\x96", "\xE2\x80\x93"},                                              // en dash
      {"\x9F", "\xC5\xB8"},                                                  // Y diaeresis
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes survive
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
      {"Caf\xE9 \x80" "5 \x96", "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xE2\x80\x93"},  // text between and after
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8) << c.cp1252;
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
  }
}

TEST(Cp1252, EveryByteRoundTrips) {
  // Starts with a zero byte, so the conversions must go by length and not stop at a terminator.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, UnencodableAndInvalidInputBecomesQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  // A well-formed character gives one question mark however long it is; in the overlong and
  // surrogate forms each byte gives its own.
  const Case cases[] = {
      {"\xE6\x97\xA5", "?"},        // a CJK character
      {"\xF0\x9F\x8F\x81!", "?!"},  // a four-byte emoji
      {"a\xC3", "a?"},              // truncated sequence
      {"\xC3\x28", "?("},           // bad continuation byte
      {"\xC0\xAF", "??"},           // overlong form
      {"\xED\xA0\x80", "???"},      // surrogate
      {"\xFF", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

}  // namespace
