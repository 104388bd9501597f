// The supplier-feed client's plain texts: the LOGIN line, a typed LOGIN as
// logs show it, the feed's millisecond stamps, log names and headers, the
// consumer caption's buffer size, the channel colours and the panels.
#include "engine/input/AKSTexts.h"
#include "common/Json.h"

#include <gtest/gtest.h>

namespace {

// Date and time are added because a TDateTime counts days, with the time of day as the fraction;
// the ages below are therefore seconds divided by 86400.
TDateTime At(int Y, int Mo, int D, int H, int Mi, int S, int Ms = 0) {
  return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, Ms);
}

}  // namespace

TEST(AKSTexts, LoginLineEscapesUserAndPassword) {
  EXPECT_EQ(AKSLoginLine("u\"1", "p"),
            "LOGIN:::{\"user\":\"u\\\"1\",\"password\":\"p\",\"app\":\"Korvane\",\"app_ver\":\"0.0.1\","
            "\"protocol\":\"AKS V2 Protocol\",\"protocol_ver\":\"1.0.5\"}");
  // Backslashes and control characters still give one valid object.
  const std::string Line = AKSLoginLine("a\\b\r\n", "p\"\t\x01");
  // The first eight characters, "LOGIN:::", are skipped so that only the JSON object is parsed.
  TJsonPtr Data = TJsonParser().Parse(std::string_view(Line).substr(8));
  // This has to hold before the cast below, which checks nothing itself.
  ASSERT_TRUE(Data && Data->IsObject());
  const auto* O = static_cast<const TJsonObject*>(Data.get());
  EXPECT_EQ(O->GetStringValue("user", ""), "a\\b\r\n");
  EXPECT_EQ(O->GetStringValue("password", ""), "p\"\t\x01");
  // The feed is split into lines at LF, so a raw one from the user name would cut the command in
  // two.
  EXPECT_EQ(Line.find('\n'), std::string::npos);
}

TEST(AKSTexts, TypedLoginIsShownWithoutData) {
  // The keyword matches in either case, a short LOGIN is padded to its three colons before the
  // mask ("LOGIN:1" gives "LOGIN:1::***"), and other commands come back unchanged.
  const std::pair<const char*, const char*> Cases[] = {
      {"LOGIN:::{\"password\":\"x\"}", "LOGIN:::***"},
      {"login:7:ch:{\"password\":\"x\"}", "login:7:ch:***"},
      {"LOGIN", "LOGIN:::***"},
      {"LOGIN:1", "LOGIN:1::***"},
      {"JOIN:1000:timing.session:", "JOIN:1000:timing.session:"},
      {"PING:3::", "PING:3::"},
  };
  for (const auto& [Typed, Shown] : Cases) EXPECT_EQ(AKSMaskedCommand(Typed), Shown) << Typed;
}

TEST(AKSTexts, MillisecondStamps) {
  // Day 25569 is 1 January 1970 counted from 30 December 1899, so millisecond zero lands on it
  // exactly.
  EXPECT_DOUBLE_EQ(AKSMsecsToDateTime(0), 25569.0);
  // 1717252215250 ms is 14:30:15.250 in UTC; no time zone shift is applied.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", AKSMsecsToDateTime(1717252215250)), "2024-06-01 14:30:15.250");
}

// Only the raw log's name carries the hour, so its name changes hourly while the other three keep
// theirs for the day.
TEST(AKSTexts, LogNamesAndHeaders) {
  const TDateTime When = At(2024, 5, 1, 14, 7, 9);
  const struct {
    TAKSLogKind Kind;
    const char* Name;
    const char* Header;
  } Cases[] = {
      {TAKSLogKind::Raw, "AKSv2_2024-05-01_14.log", "--- AKS v2 Log --- 2024-05-01 14:07:09"},
      {TAKSLogKind::Error, "AKSv2_2024-05-01_Error.log", "--- AKS v2 ErrorFile Log --- 2024-05-01 14:07:09"},
      {TAKSLogKind::Parsed, "AKSv2_2024-05-01_parsed.log", "--- AKS v2 processing output --- 2024-05-01 14:07:09"},
      {TAKSLogKind::Activity, "AKSv2_2024-05-01_Activity.log", "--- AKS v2 Activity Log --- 2024-05-01 14:07:09"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(AKSLogFileName(C.Kind, When), C.Name);
    EXPECT_EQ(AKSLogHeader(C.Kind, When), C.Header);
  }
  // The third argument changes only the error header's wording, from "Log" to "output".
  EXPECT_EQ(AKSLogHeader(TAKSLogKind::Error, When, true), "--- AKS v2 ErrorFile output --- 2024-05-01 14:07:09");
  EXPECT_EQ(AKSLogFileName(TAKSLogKind::Raw, At(2024, 5, 1, 3, 0, 0)), "AKSv2_2024-05-01_03.log");
}

// Only the background caption scales its size, and only above each limit: 1024 stays in bytes,
// 1025 / 1024 shows as 1.001 KB, and 1048576 is still 1024.000 KB. The timer's caption stays in
// bytes even at 3 MB.
TEST(AKSTexts, ConsumerCaptionSizes) {
  const struct {
    bool Background;
    size_t Waiting;
    const char* Caption;
  } Cases[] = {
      {true, 1024, "AKSThread - Idle (buffer: 1024 bytes) timing"},
      {true, 1025, "AKSThread - Idle (buffer: 1.001 KB) timing"},
      {true, 1048576, "AKSThread - Idle (buffer: 1024.000 KB) timing"},
      {true, 1048577, "AKSThread - Idle (buffer: 1.000 MB) timing"},
      {false, 3u << 20, "AKS - Idle (buffer: 3145728 bytes) timing"},
      {false, 0, "AKS - Idle (buffer: 0 bytes) timing"},
  };
  for (const auto& C : Cases) EXPECT_EQ(AKSConsumerCaption(C.Background, "Idle", C.Waiting, "timing"), C.Caption);
}

TEST(AKSTexts, StampColoursAndPanels) {
  const TDateTime Now = At(2024, 5, 1, 14, 0, 0);
  const struct {
    double Age;
    uint32_t Colour;
  } Cases[] = {{0, kAKSLime}, {4.9, kAKSLime}, {5.1, kAKSYellow}, {29.9, kAKSYellow}, {30.1, kAKSRed}};
  // Ages are in seconds: the colour turns yellow between 4.9 and 5.1, and red between 29.9 and
  // 30.1.
  for (const auto& C : Cases) EXPECT_EQ(AKSStampColor(Now - C.Age / 86400, Now), C.Colour) << C.Age;
  EXPECT_EQ(AKSStampColor(0, Now), kAKSRed);
  // With a zero stamp the panel shows the bare count, without an age.
  EXPECT_EQ(AKSProcessedPanel(12, 0, Now), "12");
  EXPECT_EQ(AKSProcessedPanel(12, Now - 2.5 / 86400, Now), "12(2.5s)");
  EXPECT_EQ(AKSLastChunkPanel(Now - 75.0 / 86400, Now), "13:58:45.000 (1:15s)");
  // The surrounding blanks and the CR LF are dropped, the data after the opening brace becomes
  // "...", and 0.0126 rounds to 0.013.
  EXPECT_EQ(AKSChunkActivityLine(Now, "  JSON:1:timing.session:{\"abcdefgh\"}\r\n", 0.0126),
            "14:00:00.000 - JSON:1:timing.session:{... - 0.013");
}

TEST(AKSTexts, JsonTreeNodes) {
  TJsonPtr Message = TJsonParser().Parse(R"({"a":[1,"x",null],"b":{"c":true}})");
  // Object points into Message, which must stay alive while the nodes are built.
  const auto* Object = static_cast<const TJsonObject*>(Message.get());
  const TAKSJsonNode A = AKSJsonNode(Object->GetMemberName(0), Object->GetMemberValue(0));
  const TAKSJsonNode B = AKSJsonNode(Object->GetMemberName(1), Object->GetMemberValue(1));
  // Array elements are labelled by index, and strings keep their quotes, which tells "x" from a
  // bare null or number.
  EXPECT_EQ(A, (TAKSJsonNode{"a[]", {{"[0] 1", {}}, {"[1] \"x\"", {}}, {"[2] null", {}}}}));
  EXPECT_EQ(B, (TAKSJsonNode{"b{}", {{"c: true", {}}}}));

  const std::pair<double, const char*> Numbers[] = {
      {1, "1"},         {-2.5, "-2.5"},           {0.1, "0.1"},     {1.0 / 3, "0.333333333333333"},
      {1e20, "1E20"},   {1.5e-7, "1.5E-7"},       {123456789012345.0, "123456789012345"},
  };
  // Numbers keep up to fifteen significant digits, so 123456789012345 stays plain while 1E20 takes
  // an exponent, written without a plus sign or padding.
  for (const auto& [Value, Text] : Numbers) EXPECT_EQ(AKSJsonNumberText(Value), Text) << Value;
}
