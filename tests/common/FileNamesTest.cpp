/*
 * Pins down how free text becomes a file name or an identifier, and how UTF-16 text files are
 * split into UTF-8 lines. The name tests run tables through pure functions. The file tests build
 * exact bytes with Utf16, store them with Write and hand the returned path to LoadUnicodeTextFile,
 * inside a directory that the fixture makes before a test and removes after it.
 */
#include "common/FileNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(FileNames, CleanAndSafeFileNames) {
  struct Case {
    const char* text;
    const char* clean;
    const char* safe;
  };
  // The clean form trims spaces and control characters at both ends and puts "_" for bad ones
  // inside. The safe form trims nothing: spaces and most bad characters become "-", "/" becomes
  // "_", and control characters stay.
  const Case cases[] = {
      {"  12 / Smith: Who?  ", "12 _ Smith_ Who_", "--12-_-Smith--Who---"},
      {"a\tb", "a_b", "a\tb"},
      {"\t\r\nname\x01", "name", "\t\r\nname\x01"},
      {"a\x01"
       "b",
       "a_b",
       "a\x01"
       "b"},
      {"x\"*<>|\\y", "x______y", "x------y"},
      {"M\xC3\xBCller-#1.abs", "M\xC3\xBCller-#1.abs", "M\xC3\xBCller-#1.abs"},  // non-ASCII kept
      {"", "", ""},
      {"   ", "", "---"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CleanFileName(c.text), c.clean) << '[' << c.text << ']';
    EXPECT_EQ(SafeFileName(c.text), c.safe) << '[' << c.text << ']';
  }
}

TEST(FileNames, Identifiers) {
  struct CharCase {
    int position;
    char32_t c;
    bool valid;
  };
  // Positions count from 1, so '5' is refused at 1 but accepted at 2. 0xE9 is refused at both, as
  // letters outside ASCII don't count.
  const CharCase chars[] = {{1, 'a', true},  {1, 'Z', true},  {1, '_', true},   {1, '5', false}, {2, '5', true},
                            {2, '-', false}, {3, ' ', false}, {1, 0xE9, false}, {2, 0xE9, false}};
  for (const CharCase& c : chars)
    EXPECT_EQ(IsValidIdentChar(c.position, c.c), c.valid) << c.position << " " << static_cast<int>(c.c);

  struct Case {
    const char* text;
    const char* ident;
  };
  // A bad character is replaced, not prefixed: the leading '1' of "1st" turns into "_", and "-#"
  // gives two of them.
  const Case cases[] = {
      {"1st car-#5", "_st_car__5"},
      {"", ""},
      {"Team_01", "Team_01"},
      {"\xC3\xA9t\xC3\xA9", "_t_"},  // one "_" per character, not per byte
      {"9", "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeValidIdentifier(c.text), c.ident) << c.text;
}

class UnicodeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    dir_ = std::filesystem::temp_directory_path() / ("korvane_unicode_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps line breaks as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Utf16(const std::u16string& text, bool bigEndian, bool mark) {
    std::string out;
    std::u16string all = mark ? u"\uFEFF" + text : text;
    // Units are split without any check, so U+00FC gives FC 00 or 00 FC, and an unpaired surrogate
    // can be written too.
    for (char16_t u : all) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out.push_back(bigEndian ? hi : lo);
      out.push_back(bigEndian ? lo : hi);
    }
    return out;
  }

  std::filesystem::path dir_;
};

TEST_F(UnicodeFileTest, ByteOrdersGiveTheSameLines) {
  // Mixes CR LF, LF and a lone CR as breaks; the final break must not add an empty fifth line.
  const std::u16string text = u"Pos,No,Name\r\n1,12,M\u00FCller\n2,7,\u65E5\u672C\r3,9,\U0001F3C1\r\n";
  const std::vector<std::string> expected = {"Pos,No,Name", "1,12,M\xC3\xBCller", "2,7,\xE6\x97\xA5\xE6\x9C\xAC",
                                             "3,9,\xF0\x9F\x8F\x81"};
  struct Case {
    const char* name;
    bool bigEndian, mark;
  };
  // Without a mark the bytes are taken as little-endian.
  const Case cases[] = {{"le_mark.csv", false, true}, {"le_plain.csv", false, false}, {"be_mark.csv", true, true}};
  for (const Case& c : cases) {
    // The old entry must be gone after loading: the list is replaced, not extended.
    std::vector<std::string> lines = {"old"};
    ASSERT_TRUE(LoadUnicodeTextFile(Write(c.name, Utf16(text, c.bigEndian, c.mark)), lines)) << c.name;
    EXPECT_EQ(lines, expected) << c.name;
  }
}

TEST_F(UnicodeFileTest, TextEndsAtTheFirstZeroUnit) {
  std::string bytes = Utf16(u"a\r\nb", false, true);
  // The explicit length is needed, since a plain literal would end at its first zero byte.
  bytes += std::string("\0\0", 2) + Utf16(u"hidden", false, false);
  std::vector<std::string> lines;
  ASSERT_TRUE(LoadUnicodeTextFile(Write("zero.csv", bytes), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST_F(UnicodeFileTest, OddLengthEmptyAndBlankLines) {
  std::vector<std::string> lines;
  // Four units and one stray byte make nine bytes; the stray byte still counts as the character
  // "z".
  ASSERT_TRUE(LoadUnicodeTextFile(Write("odd.csv", Utf16(u"x\n\ny", false, false) + "z"), lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"x", "", "yz"}));
  // An empty file is a success that clears the lines left from the load before.
  ASSERT_TRUE(LoadUnicodeTextFile(Write("empty.csv", ""), lines));
  EXPECT_TRUE(lines.empty());
  ASSERT_TRUE(LoadUnicodeTextFile(Write("lone.csv", Utf16(u"a\xD800"
                                                          "b",
                                                          false, true)),
                                  lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a\xEF\xBF\xBD"
                                             "b"}));
}

TEST_F(UnicodeFileTest, MissingFileLeavesTheListAlone) {
  std::vector<std::string> lines = {"kept"};
  std::string error;
  EXPECT_FALSE(LoadUnicodeTextFile((dir_ / "absent.csv").string(), lines, &error));
  EXPECT_EQ(lines, (std::vector<std::string>{"kept"}));
  EXPECT_NE(error.find("absent.csv"), std::string::npos);
}

}  // namespace
