// Cutting records out of the buffer, the dispatch and its result codes, the
// delimiter switch, the buffer bound, the error log and the user messages.

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"

namespace {

// A complete flag record without its line end, so a test can leave it unfinished or add the end it
// needs. Its clock, 07:59:36, is the sign most tests use to tell that it was decoded; the blank
// flag starts no period.
const std::string kHeartbeat = "$F,9999,\"00:00:00\",\"07:59:36\",\"00:59:59\",\"      \"";

// Opened in binary mode so that line ends arrive unchanged and can be compared exactly. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

using FrameTest = DecoderTest;

// ---- Cutting ----------------------------------------------------------

struct CutCase {
  const char* name;
  std::string buffer;
  // Result of the single call: -1 means that no complete record was found, 0 or more that one was
  // taken out of the buffer.
  int32_t result;
  std::string bufferAfter;
  std::string timeOfDay;  // LiveSession.TimeOfDay after the call ("" = unchanged default)
};

TEST_F(FrameTest, CutsOneRecordPerCall) {
  // A record runs from the last "$" before the line feed. In the interrupted row this drops the
  // half "$A" record and keeps the heartbeat that follows it.
  const CutCase cases[] = {
      {"no dollar leaves the buffer", "noise without a record", -1, "noise without a record", ""},
      {"noise before an incomplete record is dropped", "xx" + kHeartbeat, -1, kHeartbeat, ""},
      {"a lone dollar is skipped", "$\r\n", 0, "", ""},
      {"complete record", kHeartbeat + "\r\n", 0, "", "07:59:36"},
      {"LF line end", kHeartbeat + "\n", 0, "", "07:59:36"},
      {"interrupted record keeps the last dollar", "$A,\"12\",\"12\",1234,\"Jo" + kHeartbeat + "\r\n", 0, "",
       "07:59:36"},
      {"second record stays", kHeartbeat + "\r\n$F,9999", 0, "$F,9999", "07:59:36"},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    // Read after the reset, so rows that expect no decoding are compared with the default clock
    // text.
    const std::string before = LiveSession.TimeOfDay;
    std::string b = c.buffer;
    EXPECT_EQ(d.ProcessInput(b), c.result);
    // Compacted whenever the rest is 4 characters or fewer or -1 is returned.
    d.ReleaseBuffer(b);
    EXPECT_EQ(b, c.bufferAfter);
    EXPECT_EQ(LiveSession.TimeOfDay, c.timeOfDay.empty() ? before : c.timeOfDay);
    // Guards the interrupted row above all: the cut-off "$A" must not leave a car behind.
    EXPECT_EQ(LiveCompetitors.size(), 0u);
  }
}

TEST_F(FrameTest, IncompleteRecordWaitsForItsLineFeed) {
  // Feed returns one result per call of the drain. The line end in front of the record is dropped
  // as noise, the record itself waits in the buffer, and the clock keeps its default.
  EXPECT_EQ(Feed("\r\n" + kHeartbeat), (std::vector<int32_t>{-1}));
  EXPECT_EQ(buffer, kHeartbeat);
  EXPECT_EQ(LiveSession.TimeOfDay, "0:00:00");
  // The drain ends when no more than 4 characters wait.
  EXPECT_EQ(Feed("\r\n"), (std::vector<int32_t>{0}));
  EXPECT_EQ(LiveSession.TimeOfDay, "07:59:36");
  EXPECT_EQ(buffer, "");
}

TEST_F(FrameTest, UnreadableLinesAreSkippedAndTheDrainGoesOn) {
  // A line of a lone "$" (blanks around it or not) and a record longer than
  // the record bound cost no extra drain: the records after them are
  // decoded in the same drain.
  struct Case {
    const char* name;
    std::string line;
    // Number of log lines the skipped line may cause: none for a lone dollar, one for a record
    // that is too long.
    size_t debugLines;
  };
  const Case cases[] = {
      {"lone dollar", "$", 0},
      {"lone dollar with blanks", "  $ \t", 0},
      {"record over the bound", "$A,\"" + std::string(TRMON::kMaxRecordLength, 'x') + "\"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLiveModel();
    debugLines.clear();
    buffer.clear();
    const std::string later = "$F,9999,\"00:00:00\",\"08:00:01\",\"00:59:59\",\"      \"";
    // Four calls: the heartbeat, the skipped line, the later record, and -1 for the tail. The tail
    // has 7 characters, more than the 4 at which a drain ends, so it is tried once and stays in
    // the buffer.
    EXPECT_EQ(Feed(kHeartbeat + "\r\n" + c.line + "\r\n" + later + "\r\n$F,9999"), (std::vector<int32_t>{0, 0, 0, -1}));
    // 08:00:01 is the clock of the later record, so decoding went on past the skipped line in the
    // same drain.
    EXPECT_EQ(LiveSession.TimeOfDay, "08:00:01");
    EXPECT_EQ(buffer, "$F,9999");
    EXPECT_EQ(debugLines.size(), c.debugLines);
    if (c.debugLines) {
      EXPECT_NE(debugLines[0].find("Record feed: dropped a record of"), std::string::npos);
    }
    EXPECT_TRUE(LiveCompetitors.empty());
  }
  // A record at the bound is still decoded.
  const std::string longest = "$A,\"12\",\"12\",12,\"" + std::string(TRMON::kMaxRecordLength - 40, 'x');
  buffer = longest + "\",\"B\",\"\",1\r\n";
  ASSERT_LE(buffer.size(), TRMON::kMaxRecordLength);
  EXPECT_EQ(decoder.ProcessInput(buffer), 1);
  EXPECT_EQ(LiveCompetitors.size(), 1u);
}

TEST_F(FrameTest, ShortRecords) {
  // Two to four characters are processed (and their note cleared); one is
  // skipped with its note.
  std::string b = "$\r\n";
  EXPECT_EQ(decoder.ProcessInput(b), 0);
  EXPECT_EQ(decoder.StatsMessage, "malformed packet:$");
  // incount counts the records that reach the dispatch. The lone dollar does not, while "$ZZ" does
  // even though its command is unknown.
  EXPECT_EQ(decoder.incount, 0);
  b = "$ZZ\r\n";
  EXPECT_EQ(decoder.ProcessInput(b), 0);
  EXPECT_EQ(decoder.StatsMessage, "");
  EXPECT_EQ(decoder.incount, 1);
  b = "nothing";
  EXPECT_EQ(decoder.ProcessInput(b), -1);
  // Without a record the note has nothing after its colon.
  EXPECT_EQ(decoder.StatsMessage, "malformed packet:");
}

TEST_F(FrameTest, DrainingABigBufferMatchesRecordByRecord) {
  // The read position inside the buffer must give the same records, in the
  // same order, as cutting each one from the front.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    // Seven class numbers are used again and again, so each class ends with the name from its last
    // record. That makes the final list depend on the order of decoding.
    text += "$C," + std::to_string(i % 7) + ",\"Class " + std::to_string(i) + "\"\r\n";
    // The noise falls between two records and has to be dropped without a result of its own.
    if (i % 5 == 0) text += "noise";
  }
  std::vector<int32_t> results = Feed(text + "$C,1,\"tail");
  // 3000 complete records give 4 each, and the unfinished tail adds one last -1.
  ASSERT_EQ(results.size(), 3001u);
  for (size_t i = 0; i < 3000; ++i) ASSERT_EQ(results[i], 4) << i;
  EXPECT_EQ(results.back(), -1);
  EXPECT_EQ(buffer, "$C,1,\"tail");
  // Equal lengths mean that no consumed text is left in front of the tail.
  EXPECT_EQ(decoder.PendingLength(buffer), buffer.size());
  ASSERT_EQ(ClassList.size(), 7u);
  // 2999 = 7 * 428 + 3 is the last i with remainder 3. In the same way 2995 leaves 6 and 2996
  // leaves 0.
  EXPECT_EQ(ClassList[3].Name, "Class 2999");
  EXPECT_EQ(ClassList[6].Name, "Class 2995");
  EXPECT_EQ(ClassList[0].Name, "Class 2996");
}

TEST_F(FrameTest, AppendingDuringADrainKeepsTheOrder) {
  buffer = "$C,0,\"A\"\r\n$C,1,\"B\"\r\n$C,2,\"C\"\r\n";
  EXPECT_EQ(decoder.ProcessInput(buffer), 4);
  // Two records still wait, so the read position may stand inside the buffer when more text is
  // appended. Text may only be added at the end at this point; a change in front of the position
  // would shift what is read next.
  EXPECT_GT(decoder.PendingLength(buffer), 4u);
  buffer += "$C,3,\"D\"\r\n";  // the input thread appends between two calls
  // An empty Feed adds nothing and only drains: B, C and the appended D, in that order.
  EXPECT_EQ(Feed(""), (std::vector<int32_t>{4, 4, 4}));
  ASSERT_EQ(ClassList.size(), 4u);
  EXPECT_EQ(ClassList[3].Name, "D");
  EXPECT_EQ(buffer, "");
}

// ---- Buffer bound -----------------------------------------------------

TEST_F(FrameTest, StaleTextIsBounded) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;
  };
  // Ten characters over the bound, so each row below is too long whatever stands around it.
  const std::string big(TRMON::kMaxStaleText + 10, 'x');
  // What survives is the text from the last "$", if that is itself short enough. In the second row
  // the only "$" has the whole oversized text behind it, so nothing is kept.
  const Case cases[] = {
      {"noise without a dollar", big, ""},
      {"a dollar never followed by a line feed", "$" + big, ""},
      {"the last record start is kept", "$A," + big + kHeartbeat, kHeartbeat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debugLines.clear();
    buffer = c.text;
    EXPECT_EQ(decoder.ProcessInput(buffer), -1);
    // The caller's own string is shortened, not just skipped over, so memory stays bounded on a
    // feed without line ends.
    EXPECT_EQ(buffer, c.kept);
    ASSERT_EQ(debugLines.size(), 1u);
    EXPECT_NE(debugLines[0].find("Record feed: dropped"), std::string::npos);
  }
  // Under the bound nothing is dropped.
  debugLines.clear();
  // Short text is kept even without a "$" in it; only the bound makes the decoder drop it.
  buffer = std::string(1000, 'x');
  EXPECT_EQ(decoder.ProcessInput(buffer), -1);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_TRUE(debugLines.empty());
  // And decoding goes on after a drop.
  buffer = "$" + big;
  EXPECT_EQ(decoder.ProcessInput(buffer), -1);
  EXPECT_EQ(Feed(kHeartbeat + "\r\n"), (std::vector<int32_t>{0}));
  EXPECT_EQ(LiveSession.TimeOfDay, "07:59:36");
}

// ---- Dispatch and result codes ---------------------------------------

struct DispatchCase {
  // A plain pointer. The heartbeat row points into kHeartbeat, which lives as long as the program.
  const char* record;
  int32_t result;
};

TEST_F(FrameTest, ResultCodes) {
  // The rows share one decoder and run in order. The timing records find car 12 at index 0 because
  // earlier rows added it, so they give 100 + 0, and the repeated "$L" gives 1 only because the
  // row before it gave 1000.
  const DispatchCase cases[] = {
      {"$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1", 1},
      {"$COMP,\"12\",\"12\",1,\"Jo\",\"Smith\",\"\",\"\"", 1},
      {"$B,3,\"Friday Practice 2\"", 0},
      {"$C,1,\"GT\"", 4},
      {"$E,\"TRACKNAME\",\"Sebring\"", 0},
      {"$D,\"12\",\"12\",1,5,\"00:10:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\"", 100},
      {kHeartbeat.c_str(), 0},
      {"$I,\"10:03:08\",\"27 Jan 09\"", 9},
      {"$T,\"Sebring\",\"Sebring\",3.7,0", 2},
      {"$STAT,\"12\",\"RUN\"", 0},
      {"$STATUS,\"12\",\"RUN\"", 0},
      // Timing records name car 12, at index 0.
      {"$G,1,\"12\",5,\"00:10:00.000\"", 100},
      {"$H,1,\"12\",3,\"00:01:40.000\"", 100},
      {"$Q,1,\"12\",3,\"00:01:40.000\"", 100},
      {"$J,\"12\",\"00:01:40.000\",\"00:10:00.000\"", 2},
      {"$JQ,\"12\",\"00:01:40.000\",\"00:10:00.000\"", 2},
      {"$L,\"12\",\"P2\",\"POP\",\"01/27/2009\",\"08:00:05.894\"", 1000},
      {"$L,\"12\",\"P2\",\"POP\",\"01/27/2009\",\"08:00:05.894\"", 1},  // the same crossing again
      // Unknown commands are ignored and not counted.
      {"$X,1,2", 0},
      {"$Cx,1,\"GT\"", 0},
      {"$a,1", 0},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.record);
    const int32_t count = decoder.count;
    EXPECT_EQ(Decode(c.record), c.result);
    // A flag record that was read sets count back to 0. The other records, unknown commands
    // included, must leave it as it was.
    EXPECT_EQ(decoder.count, std::string(c.record).rfind("$F", 0) == 0 ? 0 : count);
  }
  // incount goes up for each row, also for unknown commands, which is how it differs from count.
  EXPECT_EQ(decoder.incount, static_cast<int32_t>(std::size(cases)));
}

TEST_F(FrameTest, ResultRecordNamesTheCar) {
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(10 + i);
    // The result is 100 plus the index of the car in the list: car 10 is at index 0 and gives 100,
    // car 17 is at index 7 and gives 107.
    EXPECT_EQ(Decode("$D,\"" + n + "\",\"" + n + "\",1,5,\"00:10:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""),
              100 + i);
  }
  // A second record for car 17 finds the existing entry, so the result is 107 again and not 108.
  EXPECT_EQ(Decode("$D,\"17\",\"17\",1,6,\"00:11:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""), 107);
  // A car that cannot be found or added gives 2.
  EXPECT_EQ(Decode("$D,\"\",\"17\",1,6,\"00:11:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""), 2);
  EXPECT_EQ(Decode("$D,\"Tx1\",\"17\",1,6,\"00:11:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""), 2);
}

TEST_F(FrameTest, BoxesOffSkipRecords) {
  struct Case {
    int32_t box;
    const char* record;
  };
  const Case cases[] = {
      {TRMON::BoxNames, "$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1"},
      {TRMON::BoxCompetitorInfo, "$COMP,\"12\",\"12\",1,\"Jo\",\"Smith\",\"\",\"\""},
      {TRMON::BoxResultInfo, "$D,\"12\",\"12\",1,5,\"00:10:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""},
      {TRMON::BoxClassDescription, "$C,1,\"GT\""},
      {TRMON::BoxLapRank, "$STAT,\"12\",\"RUN\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ResetDecoderModel();
    decoder.SetFilter(c.box, false);
    // Result 0 alone would not prove the skip, since several readers also return 0. The empty
    // lists and the unchanged count below do.
    EXPECT_EQ(Decode(c.record), 0);
    EXPECT_TRUE(LiveCompetitors.empty());
    EXPECT_TRUE(ClassList.empty());
    EXPECT_EQ(decoder.count, 0);
    // Puts the box back to its default, so the next row tests its own box alone.
    decoder.SetFilter(c.box, kRecordFilterDefaults[c.box]);
  }
}

TEST_F(FrameTest, StatusRecordsNeedLapRank) {
  ASSERT_EQ(Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1"), 1);
  decoder.SetFilter(TRMON::BoxLapRank, true);
  // The result is 0 with the box on or off, so the effect can only be seen in the car's status,
  // where "fin" is stored as "Active".
  EXPECT_EQ(Decode("$STAT,\"12\",\"fin\""), 0);
  EXPECT_EQ(LiveCompetitors[0].Status, "Active");
}

TEST_F(FrameTest, WhileJumpingOnlyFlagAndClassRecordsAct) {
  JumpingFlag = 1;
  EXPECT_EQ(Decode("$A,\"12\",\"12\",1234,\"Jo\",\"Smith\",\"\",1"), 0);
  EXPECT_EQ(Decode("$D,\"12\",\"12\",1,5,\"00:10:00.000\",\"T\",3,\"01:40.000\",4,\"01:41.000\""), 0);
  EXPECT_EQ(Decode("$B,3,\"Friday Practice 2\""), 0);
  EXPECT_EQ(Decode("$E,\"TRACKNAME\",\"Sebring\""), 0);
  EXPECT_EQ(Decode("$L,\"12\",\"P2\",\"POP\",\"01/27/2009\",\"08:00:05.894\""), 0);
  EXPECT_EQ(Decode("$I,\"10:03:08\",\"27 Jan 09\""), 0);
  EXPECT_TRUE(LiveCompetitors.empty());
  // "Unknown" is the default, so the "$B" record above did not get through.
  EXPECT_EQ(LiveSession.RunName, "Unknown");
  EXPECT_EQ(LiveSession.TrackName, "");
  EXPECT_EQ(LiveSession.StartDate, 0);
  EXPECT_EQ(Decode("$C,1,\"GT\""), 4);
  EXPECT_EQ(Decode(kHeartbeat), 0);
  // The class number is the index in the list, so a first record for class 1 makes a list of two
  // and entry 0 is there only to fill the gap.
  ASSERT_EQ(ClassList.size(), 2u);
  EXPECT_EQ(ClassList[1].Name, "GT");
  EXPECT_EQ(LiveSession.TimeOfDay, "07:59:36");
}

TEST_F(FrameTest, DelimiterFollowsTheFeed) {
  struct Case {
    const char* name;
    bool tabBox;
    bool flagBox;
    std::string record;
    // The delimiter expected after the sixth record; until then the old one must stay.
    std::string delimiterAfter;
  };
  const Case cases[] = {
      {"comma feed read with TAB", true, true, kHeartbeat, ","},
      {"TAB feed read with comma", false, true, "$F\t9999\t\"00:00:00\"\t\"07:59:36\"\t\"00:59:59\"\t\"  \"", "\t"},
      {"flag box off", false, false, kHeartbeat, "\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    // A new decoder per row, because the delimiter, the boxes and count are all decoder state.
    TRMON d;
    d.CreateFilters(std::string());
    d.SetFilter(TRMON::BoxTabDelimiter, c.tabBox);
    d.SetFilter(TRMON::BoxGeneralInfo, c.flagBox);
    const std::string delimiterBefore = d.delimiter;
    for (int i = 1; i <= 6; ++i) {
      std::string b = c.record + "\r\n";
      EXPECT_EQ(d.ProcessInput(b), 0);
      // count rises with each record that could not be read and returns to 0 with the sixth, when
      // the delimiter changes. A threshold other than six has to be changed here and in the line
      // below.
      EXPECT_EQ(d.count, i < 6 ? i : 0);
      EXPECT_EQ(d.delimiter, i < 6 ? delimiterBefore : c.delimiterAfter) << i;
    }
    // The box follows the delimiter, so a setting shown or stored from it agrees with what the
    // decoder uses.
    EXPECT_EQ(d.Filter(TRMON::BoxTabDelimiter), c.delimiterAfter == "\t");
    // None of the six records was decoded, not even the one that triggered the switch.
    EXPECT_EQ(LiveSession.TimeOfDay, "0:00:00");
    if (c.flagBox) {
      // Decoding resumes with the next record.
      std::string b = c.record + "\r\n";
      EXPECT_EQ(d.ProcessInput(b), 0);
      EXPECT_EQ(LiveSession.TimeOfDay, "07:59:36");
      EXPECT_EQ(d.count, 0);
    }
  }
}

TEST_F(FrameTest, StatusMessageCarriesTheTimeOfDay) {
  Decode("$F,14,\"00:12:45\",\"13:34:23\",\"00:09:47\",\"Green \"");
  // The prefix is the time of day of the same record, so the clock is updated before the message
  // is built. 9:47 is the time since 0 spent unflagged.
  EXPECT_EQ(decoder.StatsMessage, "13:34:23 - Green Flag at: 00:09:47 (9:47 U time)");
  Decode("$C,1,\"GT\"");
  // The next record clears the message, so a reader has to pick it up between two calls.
  EXPECT_EQ(decoder.StatsMessage, "");
}

TEST_F(FrameTest, TrackWithALengthGetsItsDefaultLine) {
  Decode("$E,\"TRACKLENGTH\",\"1.5\"");
  // Both lists are emptied by hand, leaving a known length without any line or section.
  TrackData.TimeLines.clear();
  TrackData.SectionList.clear();
  std::string empty;
  // Even a call without input restores the defaults before it returns -1. The single section then
  // takes the whole track length.
  EXPECT_EQ(decoder.ProcessInput(empty), -1);
  ASSERT_EQ(TrackData.TimeLines.size(), 1u);
  EXPECT_EQ(TrackData.TimeLines[0].Name, "T1");
  ASSERT_EQ(TrackData.SectionList.size(), 1u);
  EXPECT_EQ(TrackData.SectionList[0].Name, "LAP");
  EXPECT_DOUBLE_EQ(TrackData.SectionList[0].Length, 1.5);
  EXPECT_DOUBLE_EQ(TrackData.Length, 1.5);
}

// ---- Failures ---------------------------------------------------------

TEST_F(FrameTest, ReaderFailureIsCountedAndLogged) {
  TempFolder settings;
  // Uses its own decoder, since this one needs a settings path to write its error log to.
  TRMON d;
  d.CreateFilters(settings.File("Korvane"));
  ASSERT_FALSE(d.ErrorLogPath().empty());
  // Only the beginning and the ending of the name are checked; what stands between them is not
  // fixed by this test.
  EXPECT_EQ(d.ErrorLogPath().rfind(settings.File("Korvane_ErrorLog_"), 0), 0u);
  EXPECT_EQ(d.ErrorLogPath().substr(d.ErrorLogPath().size() - 4), ".log");
  // A track record whose custom sections cannot be loaded fails in its
  // reader.
  d.CustomSectionsLoader = [] { throw std::runtime_error("no custom sections"); };
  const std::string bad = "$T,\"Sebring\",\"Sebring\",3.7,0";
  std::string b = bad + "\r\n";
  // The exception does not reach the caller: the result is 0 instead of the 2 of a good "$T", and
  // the record counts as unread.
  EXPECT_EQ(d.ProcessInput(b), 0);
  EXPECT_EQ(d.count, 1);
  // The log holds the record without its own line end, followed by a single line feed.
  EXPECT_EQ(ReadFile(d.ErrorLogPath()), bad + "\n");
  // What the reader changed before it failed stays.
  EXPECT_EQ(TrackData.TrackName, "Sebring");
}

TEST_F(FrameTest, UserMessagesAreQueuedOncePerText) {
  decoder.PostUserMessage("first");
  decoder.PostUserMessage("second");
  decoder.PostUserMessage("first");
  EXPECT_EQ(decoder.TakeUserMessages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(decoder.TakeUserMessages().empty());
  decoder.PostUserMessage("first");
  // Taking the messages empties the queue but not the memory of the texts already posted, so the
  // same text is not shown again by this decoder.
  EXPECT_TRUE(decoder.TakeUserMessages().empty());
}

TEST_F(FrameTest, RecordsAreDecodedFromWindows1252) {
  // "Müller" in the feed's 8-bit text.
  Decode("$A,\"12\",\"12\",1234,\"Jo\",\"M\xfcller\",\"\",1");
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  // Byte FC is U+00FC in Windows-1252 and becomes C3 BC in UTF-8. The hex escape ends here only
  // because "l" is not a hex digit; a name with a letter from a to f in that place needs the
  // literal split.
  EXPECT_EQ(LiveCompetitors[0].LastName, "M\xc3\xbcller");
}
