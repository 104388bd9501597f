/*
 * Exercises the JSON reader, writer and value tree, mostly through tables of input and exact
 * expected text. ParseText turns text into a tree, ToString turns the tree back into text, and
 * ErrorOf turns a raised EJsonError into a string, so success and failure are compared in the same
 * way. The tests fix message wording, line and column counting, number rounding, copy and
 * ownership rules, and date-time strings with their offsets. File tests use a temporary directory,
 * and the locale test restores the process-wide setting it changes.
 */
#include "common/Json.h"

#include "common/MemoryStream.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <random>
#include <cmath>
#include <ctime>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A fresh parser for each call keeps one table row from influencing the next. Errors pass through
// to the caller as EJsonError.
TJsonPtr ParseText(std::string_view text) {
  TJsonParser parser;
  return parser.Parse(text);
}

// The message of the EJsonError that f raises, or "" when it raises none.
std::string ErrorOf(const std::function<void()>& f) {
  // Other exception types are not caught here, so they fail the test instead of passing for a JSON
  // error.
  try {
    f();
  } catch (const EJsonError& e) {
    return e.what();
  }
  return "";
}

// The parsed tree is dropped at once; an empty result means that the text was accepted.
std::string ParseError(std::string_view text) {
  return ErrorOf([&] { ParseText(text); });
}

std::string Compact(std::string_view text) { return ParseText(text)->ToString(false); }

// ---------------------------------------------------------------------------
// Reader

TEST(JsonReader, ErrorsCarryReasonLineAndColumn) {
  struct Case {
    std::string text;
    std::string expect;
  };
  // Columns count from 1 and name the place where reading failed: "1." has two characters, so the
  // missing digit is at column 3. A wrong word is reported at its start, as with "tru" at column
  // 1. Columns count characters, not bytes, but one that needs a surrogate pair counts twice: in
  // the last row the emoji fills columns 3 and 4, which puts x at 7. LF followed by CR is two
  // breaks, unlike CR LF.
  const Case cases[] = {
      {"", "Error at 1, 1: No JSON value found"},
      {"  ", "Error at 1, 3: No JSON value found"},
      {"[1,]", "Error at 1, 4: Incorrect value "},
      {"{\"a\":1,}", "Error at 1, 8: String expected"},
      {"{,}", "Error at 1, 2: String expected"},
      {"01", "Error at 1, 2: Unexpected character"},
      {"1.", "Error at 1, 3: Digit expected"},
      {"1.e5", "Error at 1, 3: Digit expected"},
      {"1e", "Error at 1, 3: Digit expected"},
      {"1e+", "Error at 1, 4: Digit expected"},
      {"-", "Error at 1, 2: Number expected"},
      {"-a", "Error at 1, 2: Number expected"},
      {"--1", "Error at 1, 2: Number expected"},
      {"tru", "Error at 1, 1: Incorrect value tru"},
      {"True", "Error at 1, 1: Incorrect value True"},
      {"NaN", "Error at 1, 1: Incorrect value NaN"},
      {"Infinity", "Error at 1, 1: Incorrect value Infinity"},
      {"+1", "Error at 1, 1: Incorrect value +1"},
      {".5", "Error at 1, 1: Incorrect value .5"},
      {"'a'", "Error at 1, 1: Incorrect value 'a'"},
      {"[nul]", "Error at 1, 2: Incorrect value nul"},
      {"\"a\\x\"", "Error at 1, 3: Incorrect escape sequence"},
      {"\"abc", "Error at 1, 5: Unterminated string"},
      {"\"abc\\", "Error at 1, 6: Unterminated string"},
      {"\"\\u12G4\"", "Error at 1, 6: Hexadecimal digit expected"},
      {"\"\\u12", "Error at 1, 6: Hexadecimal digit expected"},
      {"[1 2]", "Error at 1, 4: ']' expected"},
      {"[1", "Error at 1, 3: ']' expected"},
      {"{\"a\" 1}", "Error at 1, 6: ':' expected"},
      {"{\"a\":1 \"b\":2}", "Error at 1, 8: '}' expected"},
      {"{\"a\":1", "Error at 1, 7: '}' expected"},
      {"{a:1}", "Error at 1, 2: String expected"},
      {"1 2", "Error at 1, 3: Unexpected character"},
      {"{} x", "Error at 1, 4: Unexpected character"},
      {"null,", "Error at 1, 5: Unexpected character"},
      {"/* c */ 1", "Error at 1, 1: Incorrect value /*"},
      // Line and column counting: CR LF is one break, a tab goes to the next stop of 8.
      {"{\r\n  \"a\": x", "Error at 2, 8: Incorrect value x"},
      {"\t#", "Error at 1, 9: Incorrect value #"},
      {"ab\t#", "Error at 1, 1: Incorrect value ab"},
      {"[1,\tx]", "Error at 1, 9: Incorrect value x"},
      {"\nx", "Error at 2, 1: Incorrect value x"},
      {"\rx", "Error at 2, 1: Incorrect value x"},
      {"\n\rx", "Error at 3, 1: Incorrect value x"},
      {"\r\n\r\nx", "Error at 3, 1: Incorrect value x"},
      {"[\"\xC3\xA9\xC3\xA9\",x]", "Error at 1, 7: Incorrect value x"},
      {"[\"\xF0\x9F\x98\x80\",x]", "Error at 1, 7: Incorrect value x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseError(c.text), c.expect);
  }
}

TEST(JsonReader, ValuesAndStructureRoundTripCompact) {
  struct Case {
    std::string text;
    std::string compact;
  };
  // Whitespace between tokens is lost, but member order and repeated names survive. Numbers are
  // written from their value, not from their source text, so -0 gives 0 and -2.5e1 gives -25.
  const Case cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"\r\n\tfalse\n", "false"},
      {"42", "42"},
      {"-0", "0"},
      {"\"x\"", "\"x\""},
      {"[]", "[]"},
      {"[ ]", "[]"},
      {"{}", "{}"},
      {"{ }", "{}"},
      {"[1, [2, [3]], {\"a\": null}]", "[1,[2,[3]],{\"a\":null}]"},
      {"{\"k\":1,\"k\":2}", "{\"k\":1,\"k\":2}"},
      {"[true,false,null]", "[true,false,null]"},
      {"[-1,-2.5e1]", "[-1,-25]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Compact(c.text), c.compact);
  }
}

TEST(JsonReader, NumbersAreCorrectlyRounded) {
  struct Case {
    std::string text;
    double expect;
  };
  // The comparison below is exact, without tolerance, so a reader that is off in the last bit
  // fails. Numbers too large for a double become infinity and those too small become zero; neither
  // is an error.
  const Case cases[] = {
      {"0", 0.0},
      {"7", 7.0},
      {"-12", -12.0},
      {"0.1", 0.1},
      {"0.3", 0.3},
      {"83.456", 83.456},
      {"1.5E-3", 1.5 * std::pow(10.0, -3)},
      {"1.5e-3", 0.0015},
      {"2e+2", 200.0},
      {"2E2", 200.0},
      {"123456789012345678", 123456789012345678.0},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"1e-400", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonPtr v = ParseText(c.text);
    ASSERT_TRUE(v->IsNumber());
    EXPECT_EQ(v->AsNumber(), c.expect);
  }
  // A leading zero ends the integer part inside an array too.
  EXPECT_EQ(ParseError("[01]"), "Error at 1, 3: ']' expected");
}

TEST(JsonReader, StringEscapes) {
  struct Case {
    std::string text;
    std::string expect;
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("a\"b")", "a\"b"},
      {R"("\/\\")", "/\\"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      // A surrogate pair gives one character; an unpaired half gives U+FFFD.
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83Dx")", "\xEF\xBF\xBDx"},
      {R"("\uDE00")", "\xEF\xBF\xBD"},
      {R"("\uD83D\u0041")",
       "\xEF\xBF\xBD"
       "A"},
      // Control characters inside a string are taken as they are.
      {"\"a\tb\nc\"", "a\tb\nc"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonPtr v = ParseText(c.text);
    ASSERT_TRUE(v->IsString());
    EXPECT_EQ(v->AsString(), c.expect);
  }
}

TEST(JsonReader, DuplicateNamesStayInDocumentOrder) {
  TJsonPtr v = ParseText(R"({"k":1,"x":true,"k":2})");
  // The cast is unchecked and holds because the text above is an object.
  TJsonObject* o = static_cast<TJsonObject*>(v.get());
  ASSERT_EQ(o->MemberCount(), 3);
  EXPECT_EQ(o->MemberName(0), "k");
  EXPECT_EQ(o->MemberValue(0)->AsNumber(), 1);
  EXPECT_EQ(o->MemberName(2), "k");
  // Lookups by name take the last duplicate: index 2 with value 2, not index 0 with value 1. Names
  // are case-sensitive, so "K" is not found.
  EXPECT_EQ(o->Find("k"), 2);
  EXPECT_EQ(o->GetNumberValue("k", 0), 2);
  EXPECT_EQ(o->Find("K"), -1);
}

TEST(JsonReader, RefusesDeepNestingWithAClearError) {
  // Builds depth openers, the inner text and as many closers. An object opener carries a name, so
  // depth 2 with '{' gives {"a":{"a":1}}.
  auto nested = [](int depth, char open, const char* inner, char close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"a\":") : std::string(1, open);
    s += inner;
    s.append(static_cast<size_t>(depth), close);
    return s;
  };
  // The limit itself must still parse; one level more must not. Since a '[' takes one column, the
  // error column equals the number of the refused bracket, limit + 1.
  const int limit = TJsonCustomParser::MaxDepth;
  EXPECT_EQ(ParseError(nested(limit, '[', "1", ']')), "");
  EXPECT_EQ(ParseError(nested(limit, '{', "1", '}')), "");
  EXPECT_EQ(ParseError(nested(limit + 1, '[', "1", ']')),
            "Error at 1, " + std::to_string(limit + 1) + ": Nesting deeper than 512 levels");
  // Far deeper than any stack would take: refused, not a crash.
  std::string hostile(1000000, '[');
  // Just the reason is looked for here, so these two checks don't depend on the column.
  EXPECT_NE(ParseError(hostile).find("Nesting deeper than 512 levels"), std::string::npos);
  std::string hostileObjects = nested(100000, '{', "1", '}');
  EXPECT_NE(ParseError(hostileObjects).find("Nesting deeper than 512 levels"), std::string::npos);
}

TEST(JsonReader, Utf8InputForms) {
  TJsonParser parser;
  // A byte-order mark is dropped; the mark alone is no value.
  EXPECT_EQ(parser.ParseUtf8(std::string_view("\xEF\xBB\xBF[1]"))->ToString(false), "[1]");
  // The column stays 1, so the dropped mark does not count as a character.
  EXPECT_EQ(ErrorOf([&] { parser.ParseUtf8(std::string_view("\xEF\xBB\xBF")); }), "Error at 1, 1: No JSON value found");
  // Two bytes are too short to hold a mark and are read as they are.
  EXPECT_EQ(ErrorOf([&] { parser.ParseUtf8(std::string_view("\xEF\xBB")); }),
            "Error at 1, 1: Incorrect value \xEF\xBF\xBD");

  struct Case {
    std::string bytes;
    std::string expect;
  };
  // How many U+FFFD appear depends on what the bytes could have been. E2 82 is a valid start that
  // was cut off, so the pair gives one. C0 can't start a sequence and A0 can't follow ED, so there
  // each byte gives its own: two for C0 AF, three for ED A0 80.
  const Case cases[] = {
      {"\"\xC3\xA9\"", "\xC3\xA9"},
      {"\"a\xFF"
       "b\"",
       "a\xEF\xBF\xBD"
       "b"},                                                         // a byte that never starts a sequence
      {"\"\xC3\"", "\xEF\xBF\xBD"},                                  // a cut sequence
      {"\"\xE2\x82\"", "\xEF\xBF\xBD"},                              // a cut three-byte sequence
      {"\"\xC0\xAF\"", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
      {"\"\xED\xA0\x80\"", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(parser.ParseUtf8(std::string_view(c.bytes))->AsString(), c.expect);
  }

  // Byte array and stream forms; the stream is read from its position.
  std::string text = "xx{\"a\":[1]}";
  // The array form has no position, so the two leading x are left out by the iterator. The stream
  // below holds them and has to be moved past them, or the parse would fail on "xx".
  EXPECT_EQ(parser.ParseUtf8(std::vector<uint8_t>(text.begin() + 2, text.end()))->ToString(false), "{\"a\":[1]}");
  TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
  stream.SetPosition(2);
  EXPECT_EQ(parser.ParseUtf8(stream)->ToString(false), "{\"a\":[1]}");
}

TEST(JsonReader, AnsiInputIsWindows1252) {
  TJsonParser parser;
  // Bytes 80 and 9F tell this code page from Latin-1, where they are control characters; here they
  // become U+20AC and U+0178. E9 is the same in both.
  EXPECT_EQ(parser.ParseAnsi(std::string_view("\"\x80 \xE9 \x9F\""))->AsString(), "\xE2\x82\xAC \xC3\xA9 \xC5\xB8");
}

TEST(JsonReader, AParserReadsManyTextsAndErrorsLeaveNoState) {
  TJsonParser parser;
  EXPECT_EQ(parser.Parse("[1]")->ElementCount(), 1);
  // Fails inside an open array, which is where a leftover position or nesting level would upset
  // the parse that follows.
  EXPECT_NE(ErrorOf([&] { parser.Parse("[1,"); }), "");
  EXPECT_EQ(parser.Parse("\"ok\"")->AsString(), "ok");
}

class JsonFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time from deleting each other's files.
    dir = std::filesystem::temp_directory_path() / ("korvane_json_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Valid from SetUp to TearDown, which removes it with whatever the test left inside.
  std::filesystem::path dir;
};

TEST_F(JsonFiles, WriteAndReadBack) {
  std::string name = (dir / "t.json").string();
  TJsonObject o;
  o.SetString("name", "\xC3\xA9t\xC3\xA9");
  o.SetNumber("n", 1.25);
  o.ToUtf8File(name);
  // Binary mode is needed to see the CR LF breaks as they were written.
  std::ifstream f(name, std::ios::binary);
  // The extra parentheses keep this line from being read as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The file has the indented layout, with no byte-order mark in front and no line break at the
  // end.
  EXPECT_EQ(bytes, "{\r\n  \"name\": \"\xC3\xA9t\xC3\xA9\",\r\n  \"n\": 1.25\r\n}");

  TJsonParser parser;
  TJsonPtr back = parser.ParseUtf8File(name);
  EXPECT_EQ(back->GetStringValue("name", ""), "\xC3\xA9t\xC3\xA9");
  // A missing file raises the stream's exception, not EJsonError, so ErrorOf would not catch it.
  EXPECT_THROW(parser.ParseUtf8File((dir / "missing.json").string()), EStreamError);
}

// ---------------------------------------------------------------------------
// Writer

TEST(JsonWriter, NumberForms) {
  struct Case {
    double value;
    std::string expect;
  };
  // Values keep 15 significant digits and lose trailing zeros: 0.1 + 0.2 is 0.30000000000000004 as
  // a double and comes out as 0.3. The exponent form starts at 1E15 and is also used for 0.00001,
  // while 0.0001 is still written plainly. Negative zero loses its sign.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {-7, "-7"},
      {0.1, "0.1"},
      {0.3, "0.3"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1E-5"},
      {0.0000015, "1.5E-6"},
      {-0.0000015, "-1.5E-6"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1234567.891, "1234567.891"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {9.9999999999999999e14, "1E15"},
      {1e300, "1E300"},
      {5e-324, "4.94065645841247E-324"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(FormatJsonNumber(c.value), c.expect);
  }
}

// Over many values of every magnitude, the written number is the value
// rounded to 15 significant digits (as printf's "%.14e" rounds it).
TEST(JsonWriter, NumberFormRoundsTo15SignificantDigits) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 gen(2024);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    double v = mantissa(gen) * std::pow(10.0, exponent(gen));
    if (i % 3 == 0) v = std::round(v * 1000) / 1000;  // values with few decimals, as lap times have
    if (i % 101 == 0) v *= 1e-310;                    // subnormal
    if (i % 2 == 0) v = -v;
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.14e", v);
    std::string text = FormatJsonNumber(v);
    // The two texts differ in form, so they are compared by the number they read back as: 1234.5
    // is "1234.5" on one side and "1.23450000000000e+03" on the other. std::from_chars ignores the
    // locale, so the comparison does too.
    double written = 0, rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), written);
    std::from_chars(ref, ref + std::strlen(ref), rounded);
    // ASSERT stops at the first mismatch; otherwise one mistake could print thousands of failures.
    ASSERT_EQ(written, rounded) << text << " for " << ref;
  }
}

TEST(JsonWriter, NumberFormIgnoresTheUserLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because later setlocale calls may overwrite the buffer behind the pointer.
  std::string saved = old ? old : "C";
  // Any locale with a decimal comma that is installed will do; C.UTF-8 keeps the test meaningful
  // for the formatting code path even where none is.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    // A null result means that the locale is not installed; the current one then stays in force
    // and the name is skipped.
    if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
    EXPECT_EQ(FormatJsonNumber(1234.5), "1234.5") << name;
    EXPECT_EQ(ParseText("1234.5")->AsNumber(), 1234.5) << name;
  }
  // The locale belongs to the whole process, so without this line it would carry over into later
  // tests. The checks above don't stop the test on failure, so this is still reached.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(JsonWriter, StringForms) {
  struct Case {
    std::string text;
    std::string expect;
  };
  const Case cases[] = {
      {"\t/\x01", "\"\\t/\\u0001\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
      {std::string("\x00\x1F", 2), "\"\\u0000\\u001F\""},
      {"\x7F\xC3\xA9\xE2\x82\xAC", "\"\x7F\xC3\xA9\xE2\x82\xAC\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(TJsonString(c.text).ToString(false), c.expect);
    // The text reads back as it was.
    EXPECT_EQ(ParseText(c.expect)->AsString(), c.text);
  }
}

TEST(JsonWriter, CompactAndIndentedLayout) {
  // The empty object shows the difference between the layouts: "{}" when compact, but its closing
  // brace goes on a line of its own when indented.
  TJsonPtr v = ParseText(R"({"a":[1,true],"b":{}})");
  EXPECT_EQ(v->ToString(false), R"({"a":[1,true],"b":{}})");
  EXPECT_EQ(v->ToString(true, false, 2),
            "{\r\n"
            "  \"a\": [\r\n"
            "    1,\r\n"
            "    true\r\n"
            "  ],\r\n"
            "  \"b\": {\r\n"
            "  }\r\n"
            "}");
  // The defaults are the ones every caller uses.
  EXPECT_EQ(v->ToString(), v->ToString(true, false, 2));

  struct Case {
    std::string text;
    bool useTab;
    int32_t size;
    std::string expect;
  };
  // The size is the number of tabs or spaces for one level. With one tab, the 2 inside the inner
  // array is at level 2 and gets two tabs; with size 4 the member gets four spaces. A bare string
  // or number at the top gets no line breaks.
  const Case cases[] = {
      {"[]", false, 2, "[\r\n]"},
      {"{}", false, 2, "{\r\n}"},
      {"[[]]", false, 2, "[\r\n  [\r\n  ]\r\n]"},
      {"[1,[2]]", true, 1, "[\r\n\t1,\r\n\t[\r\n\t\t2\r\n\t]\r\n]"},
      {"{\"x\":\"y\"}", false, 4, "{\r\n    \"x\": \"y\"\r\n}"},
      {"\"s\"", false, 2, "\"s\""},
      {"5", false, 2, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseText(c.text)->ToString(true, c.useTab, c.size), c.expect);
  }
}

// ---------------------------------------------------------------------------
// Tree

TEST(JsonTree, ArrayCreateAndKindTests) {
  // An array made with a count starts out filled with nulls, not empty.
  TJsonArray a(3);
  ASSERT_EQ(a.ElementCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(a.GetNullAt(i)->IsNull());
  EXPECT_EQ(ErrorOf([&] { a.GetFalseAt(0); }), "Value 'false' expected");

  // The order matters: okIndex in the table below is the position of the matching kind in this
  // array.
  TJsonPtr v = ParseText(R"([null,false,true,{},"s",[],2.5])");
  struct Case {
    const char* name;
    std::function<void(const TJson&, int32_t)> read;
    int32_t okIndex;
    const char* message;
  };
  const Case cases[] = {
      {"null", [](const TJson& j, int32_t i) { j.GetNullAt(i); }, 0, "Value 'null' expected"},
      {"false", [](const TJson& j, int32_t i) { j.GetFalseAt(i); }, 1, "Value 'false' expected"},
      {"true", [](const TJson& j, int32_t i) { j.GetTrueAt(i); }, 2, "Value 'true' expected"},
      {"object", [](const TJson& j, int32_t i) { j.GetObjectAt(i); }, 3, "JSON object expected"},
      {"string", [](const TJson& j, int32_t i) { j.GetStringAt(i); }, 4, "JSON string expected"},
      {"array", [](const TJson& j, int32_t i) { j.GetArrayAt(i); }, 5, "JSON array expected"},
      {"number", [](const TJson& j, int32_t i) { j.GetNumberAt(i); }, 6, "JSON number expected"},
      {"boolean", [](const TJson& j, int32_t i) { j.GetBooleanValueAt(i); }, 1, "Value 'false' or 'true' expected"},
      {"string value", [](const TJson& j, int32_t i) { j.GetStringValueAt(i); }, 4, "JSON string expected"},
      {"number value", [](const TJson& j, int32_t i) { j.GetNumberValueAt(i); }, 6, "JSON number expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.read(*v, c.okIndex); }), "");
    // Index 0 holds null, which is the wrong kind for the other readers; the null reader itself is
    // sent to the number at 6.
    int32_t wrong = c.okIndex == 0 ? 6 : 0;
    EXPECT_EQ(ErrorOf([&] { c.read(*v, wrong); }), c.message);
    // The array has seven elements, so 7 is the first index past the end.
    EXPECT_EQ(ErrorOf([&] { c.read(*v, 7); }), "Incorrect index 7");
    // On an object, every indexed read asks for an array.
    TJsonObject o;
    // The object is empty, yet the message is about the kind: that is tested before the index.
    EXPECT_EQ(ErrorOf([&] { c.read(o, 0); }), "JSON array required");
  }
  EXPECT_TRUE(v->GetBooleanValueAt(2));
  EXPECT_FALSE(v->GetBooleanValueAt(1));
  EXPECT_EQ(v->GetStringValueAt(4), "s");
  EXPECT_EQ(v->GetNumberValueAt(6), 2.5);
}

TEST(JsonTree, ArrayIndexesAndCount) {
  TJsonArray a;
  a.AppendNumber(1);
  a.AppendNumber(2);
  EXPECT_EQ(ErrorOf([&] { a.GetElement(-1); }), "Incorrect index -1");
  EXPECT_EQ(ErrorOf([&] { a.GetElement(2); }), "Incorrect index 2");
  EXPECT_EQ(ErrorOf([&] { a.SetElementCount(-1); }), "Value can't be negative");
  EXPECT_EQ(a.ToString(false), "[1,2]");

  // Growing pads with null and shrinking drops the tail.
  a.SetElementCount(4);
  EXPECT_EQ(a.ToString(false), "[1,2,null,null]");
  a.SetElementCount(1);
  EXPECT_EQ(a.ToString(false), "[1]");

  // Insert at the count appends; one past it is refused and changes nothing.
  a.InsertString(1, "end");
  EXPECT_EQ(ErrorOf([&] { a.InsertString(3, "x"); }), "Incorrect index 3");
  a.InsertTrue(0);
  EXPECT_EQ(a.ToString(false), "[true,1,\"end\"]");

  a.Swap(0, 2);
  EXPECT_EQ(a.ToString(false), "[\"end\",1,true]");
  EXPECT_EQ(ErrorOf([&] { a.Swap(0, 3); }), "Incorrect index 3");
  a.Delete(1);
  EXPECT_EQ(a.ToString(false), "[\"end\",true]");
  EXPECT_EQ(ErrorOf([&] { a.Delete(2); }), "Incorrect index 2");
  // Setting replaces an existing element and never extends the array. The check after it shows
  // that the refused calls changed nothing.
  EXPECT_EQ(ErrorOf([&] { a.SetNumber(5, 1); }), "Incorrect index 5");
  EXPECT_EQ(a.ToString(false), "[\"end\",true]");

  // The append and insert calls for containers return the stored element, so edits through the
  // pointer show up in the tree. The array has two nulls and becomes [null,false].
  TJsonArray* inner = a.AppendArray(2);
  inner->SetFalse(1);
  a.AppendObject()->SetNumber("k", 3);
  a.InsertObject(0)->SetNull("z");
  // Inserted at 0 as well, so it pushes the object added just before to index 1.
  a.InsertArray(0, 1);
  EXPECT_EQ(a.ToString(false), "[[null],{\"z\":null},\"end\",true,[null,false],{\"k\":3}]");
}

TEST(JsonTree, ObjectMembers) {
  TJsonObject o;
  o.SetNumber("a", 1);
  o.SetNumber("b", 2);
  o.SetNumber("c", 3);
  o.SetNumber("b", 20);  // replaces in place
  o.SetNumber("d", 4);   // appends
  EXPECT_EQ(o.ToString(false), R"({"a":1,"b":20,"c":3,"d":4})");

  // Delete moves the last member into the freed place.
  o.Delete(0);
  EXPECT_EQ(o.ToString(false), R"({"d":4,"b":20,"c":3})");
  o.Delete("c");
  // Deleting an unknown name does nothing, while an index out of range raises an error.
  o.Delete("missing");
  EXPECT_EQ(o.ToString(false), R"({"d":4,"b":20})");
  EXPECT_EQ(ErrorOf([&] { o.Delete(2); }), "Incorrect index 2");
  EXPECT_EQ(ErrorOf([&] { o.GetMemberName(-1); }), "Incorrect index -1");

  // This renames d, so b now stands at both 0 and 1, and Find returns 1.
  o.SetMemberName(0, "b");  // no duplicate test: lookups see the last
  EXPECT_EQ(o.Find("b"), 1);
  o.DeleteAll();
  EXPECT_EQ(o.MemberCount(), 0);
  EXPECT_EQ(o.ToString(false), "{}");

  // An object of a, b, c: Delete(0) leaves c, b.
  TJsonPtr abc = ParseText(R"({"a":1,"b":2,"c":3})");
  auto* p = static_cast<TJsonObject*>(abc.get());
  p->Delete(0);
  EXPECT_EQ(p->MemberName(0), "c");
  EXPECT_EQ(p->MemberName(1), "b");
}

TEST(JsonTree, NamedReads) {
  TJsonPtr v = ParseText(R"({"n":null,"f":false,"t":true,"o":{},"s":"x","a":[],"num":7})");
  struct Case {
    const char* name;
    std::function<void(const TJson&, std::string_view)> read;
    const char* okName;
    const char* message;
  };
  // Each row pairs a typed getter with the one member that suits it and the message for a member
  // of another kind.
  const Case cases[] = {
      {"null", [](const TJson& j, std::string_view n) { j.GetNullItem(n); }, "n", "Value 'null' expected"},
      {"false", [](const TJson& j, std::string_view n) { j.GetFalseItem(n); }, "f", "Value 'false' expected"},
      {"true", [](const TJson& j, std::string_view n) { j.GetTrueItem(n); }, "t", "Value 'true' expected"},
      {"object", [](const TJson& j, std::string_view n) { j.GetObjectItem(n); }, "o", "JSON object expected"},
      {"string", [](const TJson& j, std::string_view n) { j.GetStringItem(n); }, "s", "JSON string expected"},
      {"array", [](const TJson& j, std::string_view n) { j.GetArrayItem(n); }, "a", "JSON array expected"},
      {"number", [](const TJson& j, std::string_view n) { j.GetNumberItem(n); }, "num", "JSON number expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.read(*v, c.okName); }), "");
    // "n" holds null and is wrong for the other getters; the null getter is given the number
    // instead.
    std::string wrong = std::string(c.okName) == "n" ? "num" : "n";
    EXPECT_EQ(ErrorOf([&] { c.read(*v, wrong); }), c.message);
    // The text "x" does occur, but as the value of "s"; lookups go by name.
    EXPECT_EQ(ErrorOf([&] { c.read(*v, "x"); }), "Item 'x' not found");
    TJsonArray a;
    EXPECT_EQ(ErrorOf([&] { c.read(a, c.okName); }), "JSON object required");
  }

  // Values with defaults: the default only when the name is missing.
  EXPECT_EQ(v->GetStringValue("missing", "dflt"), "dflt");
  // The default does not cover a member of the wrong kind: that still raises an error.
  EXPECT_EQ(ErrorOf([&] { v->GetStringValue("num", "dflt"); }), "JSON string expected");
  EXPECT_EQ(v->GetNumberValue("missing", 1.5), 1.5);
  EXPECT_EQ(v->GetNumberValue("num", 1.5), 7);
  EXPECT_EQ(ErrorOf([&] { v->GetNumberValue("s", 0); }), "JSON number expected");
  EXPECT_TRUE(v->GetBooleanValue("missing", true));
  EXPECT_TRUE(v->GetBooleanValue("t", false));
  EXPECT_EQ(ErrorOf([&] { v->GetBooleanValue("n", false); }), "Value 'false' or 'true' expected");

  EXPECT_TRUE(v->HasItem("o"));
  EXPECT_FALSE(v->HasItem("O"));
  // Absence gives a null pointer here, while GetItem raises an error for the same name.
  EXPECT_EQ(v->GetOptionalItem("x"), nullptr);
  EXPECT_EQ(ErrorOf([&] { v->GetItem("x"); }), "Item 'x' not found");
  TJsonArray arr;
  EXPECT_EQ(ErrorOf([&] { arr.GetItem("x"); }), "JSON object required");
  EXPECT_EQ(ErrorOf([&] { arr.HasItem("x"); }), "JSON object required");
  EXPECT_EQ(ErrorOf([&] { v->ElementCount(); }), "JSON array required");
}

TEST(JsonTree, TypedValueReads) {
  struct Case {
    std::string text;
    const char* asBoolean;
    const char* asNumber;
    const char* asString;
  };
  // Matches what ErrorOf returns when nothing is raised, so allowed and refused reads share one
  // check.
  const char* ok = "";
  const Case cases[] = {
      {"true", ok, "JSON number required", "JSON string required"},
      {"false", ok, "JSON number required", "JSON string required"},
      {"null", "JSON boolean required", "JSON number required", "JSON string required"},
      {"1", "JSON boolean required", ok, "JSON string required"},
      {"\"s\"", "JSON boolean required", "JSON number required", ok},
      {"[]", "JSON boolean required", "JSON number required", "JSON string required"},
      {"{}", "JSON boolean required", "JSON number required", "JSON string required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonPtr v = ParseText(c.text);
    EXPECT_EQ(ErrorOf([&] { v->AsBoolean(); }), c.asBoolean);
    EXPECT_EQ(ErrorOf([&] { v->AsNumber(); }), c.asNumber);
    EXPECT_EQ(ErrorOf([&] { v->AsString(); }), c.asString);
    // Holds for the string row as well, since "s" is not a date-time text.
    EXPECT_EQ(ErrorOf([&] { v->AsDateTime(); }), "JSON date/time required");
    // null is a literal but not a boolean; that is the one row where these two checks differ.
    EXPECT_EQ(v->IsLiteral(), c.text == "true" || c.text == "false" || c.text == "null");
    EXPECT_EQ(v->IsBoolean(), c.text == "true" || c.text == "false");
  }
}

TEST(JsonTree, StoredValuesAreCopies) {
  TJsonArray mine;
  mine.AppendNumber(1);

  TJsonObject tree;
  // The returned pointer is the copy inside the tree. The caller keeps its own array, and
  // appending to it below must not reach the tree.
  TJson* stored = tree.SetJson("a", &mine);
  EXPECT_NE(stored, &mine);
  mine.AppendNumber(2);
  EXPECT_EQ(tree.ToString(false), R"({"a":[1]})");

  TJsonArray list;
  list.AppendJson(&mine);
  // A null pointer is stored as JSON null, so the array has no empty slot.
  list.SetJson(0, nullptr);
  // The list takes the tree as it is now; the change to the tree two lines below must not show
  // here.
  list.InsertJson(0, &tree);
  EXPECT_EQ(list.ToString(false), R"([{"a":[1]},null])");
  tree.SetMemberValue(0, nullptr);
  EXPECT_EQ(list.ToString(false), R"([{"a":[1]},null])");
  EXPECT_EQ(tree.ToString(false), R"({"a":null})");
  // The list already holds a copy of this tree. Because storing copies again, no cycle can arise.
  tree.SetItem("b", &list);
  EXPECT_EQ(tree.GetItem("b")->ElementCount(), 2);
  EXPECT_EQ(ErrorOf([&] { tree.SetAt(0, &list); }), "JSON array required");
  EXPECT_EQ(ErrorOf([&] { list.SetItem("x", &tree); }), "JSON object required");

  // Clones are deep; literals are shared.
  TJsonPtr copy = list.Clone();
  // Edits the original after cloning; a shallow clone would show the 5 too.
  list.GetObjectAt(0)->SetNumber("a", 5);
  EXPECT_EQ(copy->ToString(false), R"([{"a":[1]},null])");
  // Compares pointers, not values: the clone refers to the same shared null.
  EXPECT_EQ(copy->GetAt(1), JsonNull());
}

TEST(JsonTree, SharedLiteralsOutliveTheirTrees) {
  {
    TJsonPtr v = ParseText("[true,false,null]");
    // Pointer equality shows that parsing hands out the shared literals and creates no new ones.
    // They must survive the end of this block, when the array is destroyed.
    EXPECT_EQ(v->GetAt(0), JsonTrue());
    EXPECT_EQ(v->GetAt(1), JsonFalse());
    EXPECT_EQ(v->GetAt(2), JsonNull());
  }
  TJsonPtr t = ParseText("true");
  EXPECT_EQ(t.get(), JsonTrue());
  t.reset();  // releasing a shared literal does nothing
  // If the release above had freed the literal, this read and other trees that hold it would use
  // dead memory.
  EXPECT_TRUE(JsonTrue()->AsBoolean());
  EXPECT_EQ(JsonTrue()->ToString(), "true");
}

// ---------------------------------------------------------------------------
// Date-time members

double DateTimeOf(int y, int mo, int d, int h, int mi, int s, int ms) {
  // Days since 1899-12-30 computed independently of the code under test.
  std::tm tm{};
  // tm counts years from 1900 and months from 0.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  // Noon keeps the instant well inside the day; the floor below then takes off the half day.
  tm.tm_hour = 12;
  time_t t = timegm(&tm);
  // Traced: noon on 1970-01-01 is 43200 seconds, or 0.5 days, which floors to 0 and gives 25569,
  // the days from 1899-12-30 to that date. timegm works in UTC, so the local time zone has no
  // effect.
  double days = std::floor(static_cast<double>(t) / 86400.0) + 25569.0;
  return days + (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

TEST(JsonTree, DateTimeTexts) {
  struct Case {
    std::string text;
    bool ok;
    double value;
    int32_t offset;
  };
  // The value is the written clock time and is not shifted to UTC; the offset is kept apart in
  // minutes, so +01:30 is 90 and -23:59 is -(23 * 60 + 59) = -1439. Digits past the millisecond
  // are cut, not rounded: .1239 gives 123. An offset or Z is required, the offset needs its colon,
  // and a decimal point needs a digit after it.
  const Case cases[] = {
      {"2024-03-05T14:07:09.5+01:30", true, DateTimeOf(2024, 3, 5, 14, 7, 9, 500), 90},
      {"2024-03-05 14:07:09Z", true, DateTimeOf(2024, 3, 5, 14, 7, 9, 0), 0},
      {"2024-03-05t14:07:09z", true, DateTimeOf(2024, 3, 5, 14, 7, 9, 0), 0},
      {"2024-03-05T14:07:09.1239-05:00", true, DateTimeOf(2024, 3, 5, 14, 7, 9, 123), -300},
      {"2024-02-29T00:00:00Z", true, DateTimeOf(2024, 2, 29, 0, 0, 0, 0), 0},
      {"1899-12-30T00:00:00Z", true, 0.0, 0},
      {"2024-03-05T23:59:59-23:59", true, DateTimeOf(2024, 3, 5, 23, 59, 59, 0), -1439},
      {"2024-03-05T14:07:09", false, 0, 0},
      {"2024-03-05T24:07:09Z", false, 0, 0},
      {"2024-03-05T14:60:09Z", false, 0, 0},
      {"2024-03-05T14:07:60Z", false, 0, 0},
      {"2023-02-29T14:07:09Z", false, 0, 0},
      {"2024-13-05T14:07:09Z", false, 0, 0},
      {"2024-00-05T14:07:09Z", false, 0, 0},
      {"2024-03-00T14:07:09Z", false, 0, 0},
      {"2024-03-05X14:07:09Z", false, 0, 0},
      {"2024-03-05T14:07:09.Z", false, 0, 0},
      {"2024-03-05T14:07:09+24:00", false, 0, 0},
      {"2024-03-05T14:07:09+01:60", false, 0, 0},
      {"2024-03-05T14:07:09+0130", false, 0, 0},
      {"2024-03-05T14:07:09ZZ", false, 0, 0},
      {"24-03-05T14:07:09Z", false, 0, 0},
      {"abcdefghijklmnopqrstu", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TJsonString s(c.text);
    EXPECT_EQ(s.IsDateTime(), c.ok);
    if (c.ok) {
      // The tolerance is in days: 1e-9 is about 0.09 ms, so an error of one millisecond would
      // still be noticed.
      EXPECT_NEAR(s.DateTime(), c.value, 1e-9);
      EXPECT_EQ(s.DateTimeOffset(), c.offset);
    } else {
      // A string that is no date-time is still a valid string; the error comes when it is read as
      // one.
      EXPECT_EQ(ErrorOf([&] { s.AsDateTime(); }), "JSON date/time required");
      EXPECT_EQ(ErrorOf([&] { s.AsDateTimeOffset(); }), "JSON date/time required");
    }
  }
}

TEST(JsonTree, DateTimeWriting) {
  struct Case {
    double value;
    int32_t offset;
    std::string expect;
  };
  // The fraction is left out when it is zero and has three digits otherwise, and a zero offset is
  // written as +00:00, not Z. For -1.25 the whole part goes back one day and the fraction still
  // counts forward from midnight, giving 06:00 on the 29th. An offset of 1505 minutes is 25 hours
  // and 5 minutes, written as +01:05.
  const Case cases[] = {
      {DateTimeOf(2024, 3, 5, 14, 7, 9, 0), -300, "2024-03-05T14:07:09-05:00"},
      {DateTimeOf(2024, 3, 5, 14, 7, 9, 500), 90, "2024-03-05T14:07:09.500+01:30"},
      {DateTimeOf(2024, 3, 5, 14, 7, 9, 7), 0, "2024-03-05T14:07:09.007+00:00"},
      {DateTimeOf(1999, 12, 31, 23, 59, 59, 999), 0, "1999-12-31T23:59:59.999+00:00"},
      {0.0, 0, "1899-12-30T00:00:00+00:00"},
      {-1.25, 0, "1899-12-29T06:00:00+00:00"},
      // The offset's hours are taken modulo 24.
      {DateTimeOf(2024, 1, 1, 0, 0, 0, 0), 25 * 60 + 5, "2024-01-01T00:00:00+01:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expect);
    EXPECT_EQ(FormatIsoDateTime(c.value, c.offset), c.expect);
  }

  TJsonArray a;
  a.AppendDateTime(DateTimeOf(2024, 3, 5, 14, 7, 9, 0), -300);
  a.InsertDateTime(0, DateTimeOf(2024, 3, 5, 14, 7, 9, 500), 90);
  EXPECT_EQ(a.ToString(false), R"(["2024-03-05T14:07:09.500+01:30","2024-03-05T14:07:09-05:00"])");
  // The insert at 0 moved the appended value to index 1. Date-times are stored as strings, so the
  // offset is read back from the text.
  EXPECT_EQ(a.GetStringAt(1)->DateTimeOffset(), -300);
  TJsonObject o;
  o.SetDateTime("t", DateTimeOf(2024, 3, 5, 14, 7, 9, 0), 0);
  EXPECT_EQ(o.ToString(false), R"({"t":"2024-03-05T14:07:09+00:00"})");
  // Goes through the written text and back, hence a tolerance and not equality.
  EXPECT_NEAR(o.GetItem("t")->AsDateTime(), DateTimeOf(2024, 3, 5, 14, 7, 9, 0), 1e-9);
}

}  // namespace
