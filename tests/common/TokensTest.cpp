// Cutting delimited fields: the quoting rule, the string and view forms,
// and cutting by position.

#include "common/Tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// The cutting rule written out plainly, step by step, to check the fast
// implementation against on every short line over a small alphabet.
std::string PlainNextToken(std::string& line, const std::string& delimiter) {
  std::string search = delimiter;
  if (!line.empty() && line[0] == '"') {
    line.erase(0, 1);
    search = "\"" + delimiter;
  }
  const size_t at = search.empty() ? std::string::npos : line.find(search);
  if (at != std::string::npos) {
    std::string result = line.substr(0, at);
    line = line.substr(at + search.size());
    return result;
  }
  std::string result = line;
  if (search.size() > 1 && search[0] == '"' && !result.empty() && result.back() == '"') result.pop_back();
  line.clear();
  return result;
}

}  // namespace

TEST(Tokens, NextTokenCutsFields) {
  struct Case {
    const char* line;
    const char* delimiter;
    const char* field;
    const char* rest;
  };
  const Case cases[] = {
      {"a,b,c", ",", "a", "b,c"},
      {"\"x,y\",z", ",", "x,y", "z"},       // quoted field holding the delimiter
      {"\"last\"", ",", "last", ""},        // quoted last field
      {"\"open,end", ",", "open,end", ""},  // unterminated quote
      {"a,,b", ",", "a", ",b"},
      {",b", ",", "", "b"},
      {"", ",", "", ""},
      {"abc", ",", "abc", ""},
      {"a\"b\",c", ",", "a\"b\"", "c"},      // quotes inside an unquoted field stay
      {"\"a\"\"b\",c", ",", "a\"\"b", "c"},  // doubled quotes are not collapsed
      {"\"\",x", ",", "", "x"},              // empty quoted field
      {"\"", ",", "", ""},
      {"a\tb", "\t", "a", "b"},
      {"1:23:45", ":", "1", "23:45"},
      {"a::b", "::", "a", "b"},
      {"abc", "", "abc", ""},        // an empty delimiter is never found
      {"\"ab\"cd", "", "ab", "cd"},  // ...but a quoted field still ends at its quote
      {"\"abcd", "", "abcd", ""},
      {"\"a\",\"b\",c", ",", "a", "\"b\",c"},
      {"\"a,\"b\",c", ",", "a,\"b", "c"},
      {"x\",\"y", "\",\"", "x", "y"},  // caller's own quote delimiter
      {"xy\"", "\",\"", "xy", ""},
      {"xy\"", ",", "xy\"", ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(NextToken(line, c.delimiter), c.field) << '[' << c.line << "] by [" << c.delimiter << ']';
    EXPECT_EQ(line, c.rest) << '[' << c.line << "] by [" << c.delimiter << ']';
    // The same cut by position on a view of the line.
    std::string_view view = c.line;
    EXPECT_EQ(NextToken(view, c.delimiter), c.field) << '[' << c.line << "] by [" << c.delimiter << ']';
    EXPECT_EQ(view, c.rest) << '[' << c.line << "] by [" << c.delimiter << ']';
  }
}

TEST(Tokens, NextTokenFollowsThePlainRuleOnEveryShortLine) {
  const char alphabet[] = {'a', ',', '"', ':'};
  const std::string delimiters[] = {",", "", "\",", "::", ":", ",\""};
  for (int length = 0; length <= 7; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= 4;
    for (int code = 0; code < combinations; ++code) {
      std::string line;
      for (int i = 0, c = code; i < length; ++i, c /= 4) line.push_back(alphabet[c % 4]);
      for (const std::string& d : delimiters) {
        std::string fast = line, plain = line;
        std::string_view view = line;
        const std::string fastField = NextToken(fast, d);
        const std::string viewField = NextToken(view, d);
        const std::string plainField = PlainNextToken(plain, d);
        ASSERT_EQ(fastField, plainField) << '[' << line << "] by [" << d << ']';
        ASSERT_EQ(fast, plain) << '[' << line << "] by [" << d << ']';
        ASSERT_EQ(viewField, plainField) << '[' << line << "] by [" << d << ']';
        ASSERT_EQ(view, plain) << '[' << line << "] by [" << d << ']';
      }
    }
  }
}

TEST(Tokens, NextTokenWalksARecord) {
  std::string line = "$G,3,\"1234BE\",14,\"01:12:47.123\"";
  const char* expected[] = {"$G", "3", "1234BE", "14", "01:12:47.123"};
  for (const char* e : expected) EXPECT_EQ(NextToken(line, ","), e);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(NextToken(line, ","), "");
}

TEST(Tokens, FieldsAreCutByPositionWithoutCopies) {
  // A long record: every field is a view into it at the position where the
  // field stands, so the rest of the line is never moved or copied.
  std::string record = "$T";
  for (int i = 0; i < 200000; ++i) record += "," + std::to_string(i);
  std::string_view line = record;
  size_t at = 0, fields = 0;
  while (!line.empty()) {
    const std::string_view field = CutField(line, ",");
    ASSERT_EQ(field.data(), record.data() + at) << "field " << fields;
    at += field.size() + 1;
    ++fields;
  }
  EXPECT_EQ(fields, 200001u);
  EXPECT_EQ(at, record.size() + 1);
}
