// The dispatcher of received supplier lines: framing, message types, the
// routing of data members, the login reply and the slow-line note.

#include "DispatchTest.h"

#include "feeds/supplier/AKSDispatch.h"
#include "model/CompetitorRecords.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(DispatchTest, FramingCutsAtTheFirstThreeColonsOnly) {
  struct Case {
    const char* line;
    TAKSMessage want;
  };
  const Case cases[] = {
      {"JSON:12:timing:{\"a\":\"1:2:3\"}", {"JSON", "12", "timing", "{\"a\":\"1:2:3\"}"}},
      {"PING:12::", {"PING", "12", "", ""}},
      {"ACK:5", {"ACK", "5", "", ""}},
      {"NOCOLON", {"NOCOLON", "", "", ""}},
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TAKSMessage m = CutAKSMessage(c.line);
    EXPECT_EQ(m.CommandID, c.want.CommandID);
    EXPECT_EQ(m.MessageID, c.want.MessageID);
    EXPECT_EQ(m.Channel, c.want.Channel);
    EXPECT_EQ(m.Data, c.want.Data);
  }
}

TEST_F(DispatchTest, MessageTypesSetStatusMemoAndProcessingLog) {
  struct Case {
    const char* line;
    bool displayLog;
    std::vector<std::string> calls, memo, parsed;
  };
  const std::vector<Case> cases = {
      {"PING:12::", false, {}, {"UNKNOWN message type: PING:12::"}, {"*** UNKNOWN message type: PING:12::"}},
      {"JOIN:1:timing:", false, {}, {"JOIN:1:timing:"}, {"JOIN:1:timing:"}},
      {"LEAVE:1:gps:", false, {}, {"LEAVE:1:gps:"}, {"LEAVE:1:gps:"}},
      {"CMD:1:x:y", false, {}, {"CMD:1:x:y"}, {}},
      {"ERROR:3:login:bad", false, {"status ERROR"}, {"ERROR:3:login:bad"}, {"ERROR: ERROR:3:login:bad"}},
      {"ACK:4::", false, {"status ACK"}, {}, {"ACK:4::"}},
      {"ACK:4::", true, {"status ACK"}, {"ACK:4::"}, {"ACK:4::"}},
      {"Hello AKS V2:1::", false, {}, {"Hello AKS V2:1::"}, {}},
      {"json:1::{}", false, {}, {"UNKNOWN message type: json:1::{}"}, {"*** UNKNOWN message type: json:1::{}"}},
      {"", false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    aks.AKSResult.clear();
    parsed.clear();
    client.calls.clear();
    aks.Options.DisplayLog = c.displayLog;
    Packet(c.line);
    EXPECT_EQ(client.calls, c.calls);
    EXPECT_EQ(MemoLines(), c.memo);
    EXPECT_EQ(parsed, c.parsed);
    EXPECT_THAT(errors, IsEmpty());
  }
}

// A peer's line of megabytes: the processing log keeps it whole, the memo a
// bounded first part with the line's length; a line at the bound is shown
// whole, and a cut never splits a character.
TEST_F(DispatchTest, LongLinesAreBoundedInTheMemoAndWholeInTheLog) {
  struct Case {
    std::string line;
    std::string memo;
  };
  const std::string Head = "ERROR:9:login:";
  const std::string Long = Head + std::string(2 * 1024 * 1024, 'x');
  const std::string AtBound = Head + std::string(1000 - Head.size(), 'y');
  // A two-byte character across the bound.
  const std::string Accented = Head + std::string(1000 - Head.size() - 1, 'z') + "\xC3\xA9" + "tail";
  const std::vector<Case> cases = {
      {Long, Long.substr(0, 1000) + " ... (" + std::to_string(Long.size()) + " characters)"},
      {AtBound, AtBound},
      {Accented, Accented.substr(0, 999) + " ... (" + std::to_string(Accented.size()) + " characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    aks.AKSResult.clear();
    parsed.clear();
    Packet(c.line);
    ASSERT_EQ(MemoLines().size(), 1u);
    EXPECT_EQ(MemoLines()[0], c.memo);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0], "ERROR: " + c.line);
  }
}

TEST_F(DispatchTest, DataMembersAreRoutedByNameAndBox) {
  // An unknown member: its text, then its value.
  Packet(R"(JSON:1:x:{"foo":1})");
  EXPECT_THAT(client.calls, ElementsAre("status Receiving Data"));
  EXPECT_THAT(errors, ElementsAre("UNKNOW MEMBER:", "1"));

  // A failing timing member does not stop the weather after it.
  errors.clear();
  Packet(R"(JSON:2:x:{"timing":{"liveEvents":{"fl":{"participant":"7","lapNumber":"x"}}},)"
         R"("weather":{"currentData":{"dayTime":1600000000000,"humidity":45}}})");
  ASSERT_GE(errors.size(), 1u);
  EXPECT_EQ(errors[0], "ERROR processing timing.liveEvents:");
  EXPECT_DOUBLE_EQ(LiveSession.Humidity, 0.45);

  // Unchecked boxes skip their members without a word.
  errors.clear();
  client.boxes = {true, false, false, false, false, false};
  Packet(R"(JSON:3:x:{"timing":{"nothing":1},"weather":{"currentData":{"dayTime":1700000000000,"humidity":50}},)"
         R"("raceControl":5,"gps":5,"rgps":5})");
  EXPECT_THAT(errors, IsEmpty());
  EXPECT_THAT(parsed, IsEmpty());
  EXPECT_DOUBLE_EQ(LiveSession.Humidity, 0.45);

  // "Process AKS" off: no parse at all, even of text that is no JSON.
  client.boxes.ProcessAKS = false;
  client.boxes.Timing = true;
  Packet("JSON:4:x:{not json");
  EXPECT_THAT(errors, IsEmpty());

  // Malformed JSON with "Process AKS" on: one entry with the data.
  client.boxes.ProcessAKS = true;
  Packet("JSON:5:x:{not json");
  EXPECT_THAT(errors, ElementsAre("ERROR ParseUtf8:{not json"));

  // An array is dropped silently.
  errors.clear();
  Packet("JSON:6:x:[1,2]");
  EXPECT_THAT(errors, IsEmpty());
}

TEST_F(DispatchTest, RgpsFollowsItsOwnBoxOnly) {
  client.boxes = {true, false, false, false, false, true};
  Packet(R"(JSON:1:x:{"rgps":{"12":{"lat":1000000,"lon":2000000}}})");
  EXPECT_GE(Car("12"), 0);
  LiveCompetitors.clear();
  client.boxes = {true, false, false, true, false, false};
  Packet(R"(JSON:2:x:{"rgps":{"12":{"lat":1000000,"lon":2000000}}})");
  EXPECT_LT(Car("12"), 0);
}

TEST_F(DispatchTest, LoginReplySetsNameAndPingAndRejoins) {
  struct Case {
    const char* line;
    std::string name;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {R"(LOGIN:1::{"name":"x","pingRate":2.5})", "x", {"status Logged In", "login 2.500000"}},
      {R"(LOGIN:1::{"name":"y","pingRate":"5"})", "y", {"status Logged In", "login -"}},
      {R"(LOGIN:1::{"name":3})", "", {"status Logged In", "login -"}},
      {R"(LOGIN:1::[1])", "", {"status Logged In"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    client.calls.clear();
    aks.ProtocolName.clear();
    aks.AKSResult.clear();
    Packet(c.line);
    EXPECT_EQ(aks.ProtocolName, c.name);
    EXPECT_EQ(client.calls, c.calls);
    EXPECT_THAT(MemoLines(), ElementsAre(c.line));
  }
  // From the background consumer the reply's work is queued.
  client.calls.clear();
  Packet(R"(LOGIN:1::{"pingRate":1})", true);
  EXPECT_THAT(client.calls, ElementsAre("status Logged In", "login 1.000000 bg"));
}

TEST_F(DispatchTest, LoginReplyThatDoesNotParseReachesTheCaller) {
  EXPECT_THROW(Packet("LOGIN:1::{broken"), std::exception);
  EXPECT_THAT(client.calls, ElementsAre("status Logged In"));
  EXPECT_THAT(MemoLines(), ElementsAre("LOGIN:1::{broken"));
}

TEST_F(DispatchTest, SlowLineIsNotedWithItsTime) {
  client.step = 1.5 / 86400.0;  // the line takes 1.5 s by the client's clock
  Packet("JOIN:1:timing:" + std::string(60, 'd'));
  const std::vector<std::string> lines = MemoLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "JOIN:1:timing:" + std::string(50, 'd') + "... - took 1.500 s.");

  aks.AKSResult.clear();
  client.step = 0.5 / 86400.0;
  Packet("JOIN:1:timing:");
  EXPECT_EQ(MemoLines().size(), 1u);
}
