/*
 * Checks ScrambleText against fixed results and against a forward scrambler written here, with
 * both the default alphabet and one passed in.
 */
#include "common/Scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The scrambling that ScrambleText undoes, written out for the test.
std::string Scramble(const std::string& plain, const std::string& alphabet) {
  const int64_t n = static_cast<int64_t>(alphabet.size());
  int64_t previous = n / 2;
  std::string out;
  // The text is walked from its end, so the scrambled form is also back to front.
  for (auto it = plain.rbegin(); it != plain.rend(); ++it) {
    // Each position is shifted by the scrambled position before it, starting from half the
    // alphabet: with "ABCD", plain "C" gives (2 + 2) % 4 = 0, so "A". Every plain character has to
    // be in the alphabet, because a failed find would enter the sum as -1.
    int64_t p = (static_cast<int64_t>(alphabet.find(*it)) + previous) % n;
    out += alphabet[static_cast<size_t>(p)];
    previous = p;
  }
  return out;
}

TEST(ScrambleText, UndoesTheScrambling) {
  struct Case {
    std::string text;
    std::string alphabet;
    std::string expect;
  };
  const Case cases[] = {
      {"", "ABCD", ""},
      {"ABCD", "ABCD", "BBBC"},
      {"A", "ABCD", "C"},
      // A character outside the alphabet, then the alphabet's last one.
      {"xD", "ABCD", "AB"},
      {"\xC3\xA9"
       "A",
       "\xC3\xA9"
       "ABC",
       "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScrambleText(c.text, c.alphabet), c.expect);
  }

  const std::string builtIn(ScrambleAlphabet());
  for (const std::string plain : {"secret", "Password_1", "a.b-c"}) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(ScrambleText(Scramble(plain, builtIn)), plain);
    EXPECT_EQ(ScrambleText(Scramble(plain, "0123456789abcdefghijklmnopqrstuvwxyz_.-PSw"),
                           "0123456789abcdefghijklmnopqrstuvwxyz_.-PSw"),
              plain);
  }
}

}  // namespace
