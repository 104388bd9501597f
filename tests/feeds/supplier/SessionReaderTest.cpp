// The session object's router, the session information and the status.

#include "SupplierTest.h"
#include "common/DateTime.h"
#include "feeds/supplier/JsonValues.h"

using ::testing::ElementsAre;

namespace {

// 2024-06-01 14:30:15.250 UTC.
constexpr int64_t kJuneFirst = 1717252215250;

}  // namespace

using SessionReaderTest = SupplierTest;

// Were the members applied in the order they are sent, the date would come last and leave
// StartDateTime filled, because it sets both the time of day and the date-time. The zero below
// therefore proves the fixed order.
TEST_F(SessionReaderTest, InfoIsAppliedBeforeStatusWhateverTheirOrder) {
  Session(R"({"status": {"sessionStartTime": null}, "info": {"date": 1717252215250}})");
  // The info's date set the start time; the status, read after it, cleared
  // the start date-time.
  EXPECT_EQ(LiveSession.StartTime, 52215250);
  EXPECT_EQ(LiveSession.StartDateTime, 0);
  // The channel names the member handled last, a second sign that status came after info.
  EXPECT_EQ(aks.AKSProcessingChannel, "status");
}

TEST_F(SessionReaderTest, InfoThatIsNoObjectIsLoggedTwiceAndStillCached) {
  LiveSession.RunName = "Before";
  Session(R"({"info": 5})");
  EXPECT_THAT(parsed, ElementsAre("->\"5\"", "->\"5\""));
  EXPECT_EQ(LiveSession.RunName, "Before");
  // What is cached is the text of the whole message, including a member that could not be used.
  EXPECT_EQ(aks.Caches.sessioncache, R"({"info": 5})");

  // The cache keeps the first message's DATA.
  Session(R"({"info": {"type": "RACE"}})");
  // An older cached text does not hold back the newer message: its type is applied all the same,
  // as the next line shows.
  EXPECT_EQ(aks.Caches.sessioncache, R"({"info": 5})");
  EXPECT_EQ(LiveSession.RunName, "RACE");
}

TEST_F(SessionReaderTest, TypeGivesRunNameAndRunType) {
  struct Case {
    const char* type;
    const char* runType;
  };
  // Matching is by upper-case words anywhere in the text: "Qualifying" falls through to T, while
  // "QUALIFYING 2" gives Q. PRACTICE is stronger than RACE, so "PRACTICE RACE" gives P. A text
  // without a known word gives T.
  const Case cases[] = {
      {"Sunday RACE", "R"},     {"Qualifying", "T"}, {"QUALIFYING 2", "Q"},
      {"FREE PRACTICE 1", "P"}, {"Warm up", "T"},    {"PRACTICE RACE", "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Session(std::string(R"({"info": {"type": ")") + c.type + "\"}}");
    EXPECT_EQ(LiveSession.RunType, c.runType);
    EXPECT_EQ(LiveSession.RunName, c.type);
    EXPECT_EQ(LiveSession.RunDescription, c.type);  // the session type field
  }
}

TEST_F(SessionReaderTest, InfoMembersFillTheSession) {
  // Set to something other than zero, so that a kept offset can be told from one that was reset.
  LiveSession.UtcOffset = 2;
  Session(R"({"info": {"champName": "ORVA \"Pro\"", "eventName": "Spring", "closed": true, "utcOffset": "x",
              "activeClassification": "a", "session_ORVA_SessionId": 7}})");
  EXPECT_EQ(LiveSession.UtcOffset, 2);  // unreadable: kept, and the rest applies
  // The value is taken from its JSON text, where an inner quote is written as a backslash and a
  // quote. Removing the quotes leaves the backslashes behind.
  EXPECT_EQ(LiveSession.Series, "ORVA \\Pro\\");  // every quote removed from the JSON text
  EXPECT_EQ(LiveSession.EventName, "Spring");
  EXPECT_EQ(LiveSession.StatusText, "COLD");
  // Neither the two members without a use here nor the unreadable offset leaves a line in the log.
  EXPECT_TRUE(parsed.empty());
}

TEST_F(SessionReaderTest, DateIsLocalWithTheOffset) {
  Session(R"({"info": {"utcOffset": -5, "date": 1717252215250}})");
  EXPECT_EQ(LiveSession.UtcOffset, -5);
  EXPECT_EQ(LiveSession.StartTime, 34215250);  // 09:30:15.250
  // Days are counted from 1899-12-30: 19875 whole days since 1970-01-01 plus 25569 make 45444.
  // Five hours less than 14:30 is still the same day.
  EXPECT_EQ(LiveSession.StartDate, 45444);     // 2024-06-01
  // The tolerance is in days; 1e-9 of a day is about 0.09 ms, so a millisecond of error would
  // show.
  EXPECT_NEAR(LiveSession.StartDateTime, EncodeDate(2024, 6, 1) + EncodeTime(9, 30, 15, 250), 1e-9);

  // An offset beyond a day is damage: refused like an unreadable one.
  Session(R"({"info": {"utcOffset": 100000000}})");
  EXPECT_EQ(LiveSession.UtcOffset, -5);
}

TEST_F(SessionReaderTest, UnreadableDateIsReportedAndTheOtherMembersGoOn) {
  Session(R"({"info": {"date": "soon"}, "classes": {"c": {"name": "GTD"}}})");
  ASSERT_EQ(parsed.size(), 1u);
  // The report quotes the failing member as indented JSON with CR LF line ends, so a change to the
  // writer's layout changes this text too.
  EXPECT_EQ(parsed[0], "Error processing Session Info message:info - {\r\n  \"date\": \"soon\"\r\n}");
  // Index 0 means that GTD is the first class in the list: the router went on to classes after
  // info had failed.
  EXPECT_EQ(FindRaceClass("GTD", false), 0);
}

TEST_F(SessionReaderTest, InfoWritesOneSessionInfoRowPerEventRunAndSeries) {
  OpenDatabase();
  // No track message is sent here, so the name that the row copies is set by hand.
  TrackData.TrackName = "Road Course";
  Session(R"({"info": {"champName": "ORVA", "eventName": "Spring", "type": "RACE", "date": 1717252215250}})");
  // Same event, run and series, so the row of the first message is used again instead of a second
  // one being added.
  Session(R"({"info": {"champName": "ORVA", "eventName": "Spring", "type": "RACE", "utcOffset": 1}})");
  const auto rows = Rows(*SessionInfoTable);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("SessionCode"), "AKS1");
  EXPECT_EQ(rows[0].at("EventName"), "Spring");
  EXPECT_EQ(rows[0].at("EventShortName"), "Spring");
  EXPECT_EQ(rows[0].at("RunName"), "RACE");
  EXPECT_EQ(rows[0].at("RunType"), "R");
  EXPECT_EQ(rows[0].at("Series"), "ORVA");
  // The second message changes the offset but has no date, so the start time worked out with the
  // first message stays and is not shifted by an hour.
  EXPECT_EQ(rows[0].at("StartTime"), "52215250");
  EXPECT_EQ(rows[0].at("TrackName"), "Road Course");

  // Only the run differs from the row above, which is enough for a row of its own.
  Session(R"({"info": {"champName": "ORVA", "eventName": "Spring", "type": "QUALIFYING"}})");
  EXPECT_EQ(Rows(*SessionInfoTable).size(), 2u);
}

TEST_F(SessionReaderTest, CurrentFlagBecomesTheTrackStatus) {
  struct Case {
    const char* flag;
    const char* status;
  };
  // Blanks around the flag are trimmed, and "FULL_" is taken out once, wherever it stands:
  // "SC_FULL_FULL_" loses one of its two and keeps the other. An empty flag gives an empty status.
  const Case cases[] = {
      {"FULL_YELLOW", "YELLOW"},         {"FULL_CODE60", "CODE60"}, {"GREEN", "GREEN"},
      {" RED ", "RED"},                  {"SC_FULL_FULL_", "SC_FULL_"}, {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    Session(std::string(R"({"status": {"currentFlag": ")") + c.flag + "\"}}");
    EXPECT_EQ(LiveSession.TrackStatus, c.status);
  }
}

TEST_F(SessionReaderTest, CurrentLapCountsTheLapsToGo) {
  struct Case {
    const char* lap;
    int32_t leaderLap;
    int32_t lapsToGo;
  };
  // The count is finalLaps - currentLap + 1, so lap 10 of 12 leaves 3. From the final lap on, and
  // for null, the old count stays, although null sets the leader's lap to 0. The last case would
  // give 12 + 2147483647 + 1 = 2147483660, which does not fit 32 bits and is held at 2147483647.
  const Case cases[] = {{"10", 10, 3}, {"12", 12, 7}, {"13", 13, 7}, {"null", 0, 7}, {"-2147483647", -2147483647, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lap);
    // Set again for each case, so that 7 afterwards means "not written".
    LiveSession.LapsToGo = 7;
    Session(std::string(R"({"status": {"finalLaps": 12, "currentLap": )") + c.lap + "}}");
    EXPECT_EQ(LiveSession.SessionLaps, 12);
    EXPECT_EQ(LiveSession.LeaderLap, c.leaderLap);
    EXPECT_EQ(LiveSession.LapsToGo, c.lapsToGo);
  }
}

TEST_F(SessionReaderTest, StatusTimesAndStates) {
  Session(R"({"status": {"stoppedMilliseconds": 90500, "stoppedSeconds": 80, "isClosed": true,
                         "isSessionRunning": true, "finalTime": 3600, "finalLaps": null}})");
  EXPECT_DOUBLE_EQ(LiveSession.RedTime, 90.5);  // milliseconds are read after seconds
  // A running session outweighs isClosed in the same message.
  EXPECT_EQ(LiveSession.StatusText, "In Progress");
  EXPECT_DOUBLE_EQ(LiveSession.SessionDuration, 3600);
  // A null finalLaps is stored as 0, not refused.
  EXPECT_EQ(LiveSession.SessionLaps, 0);

  // The text "true" counts as true. A finished session outweighs a closed one and also sets the
  // track status.
  Session(R"({"status": {"isFinished": "true", "isClosed": true}})");
  EXPECT_EQ(LiveSession.TrackStatus, "CHECKERED");
  EXPECT_EQ(LiveSession.StatusText, "Finished");
}

TEST_F(SessionReaderTest, FlagTimeIsSecondsFromTheSessionStart) {
  LiveSession.UtcOffset = -5;
  Session(R"({"status": {"sessionStartTime": 1717252215250, "currentFlagTime": 1717252305250}})");
  // Near 45444 neighbouring doubles lie about 7e-12 apart, so this tolerance asks for the very
  // same value.
  EXPECT_NEAR(LiveSession.StartDateTime, aks::FeedTimeToLocal(kJuneFirst, -5), 1e-12);
  // The two feed times are 90000 ms apart.
  EXPECT_NEAR(LiveSession.FlagStart, 90, 1e-3);
  Session(R"({"status": {"currentFlagTime": null}})");
  EXPECT_EQ(LiveSession.FlagStart, 0);
}

TEST_F(SessionReaderTest, StatusFailureStopsThereAndReachesTheCaller) {
  LiveSession.SessionLaps = 5;
  // A null finalTime cannot be read as a number. Unlike a failure in info, which is reported and
  // passed over, this one leaves the router as an exception, so the caller has to be ready for it.
  EXPECT_THROW(Session(R"({"status": {"sessionStartTime": null, "finalTime": null, "finalLaps": 30},
                          "bestResults": {"a": 1}})"),
               ESupplierConvertError);
  LiveSession.StartDateTime = 0;
  EXPECT_EQ(LiveSession.SessionLaps, 5);  // after the failing member: not read
  EXPECT_TRUE(parsed.empty());            // the later members are skipped too
}

TEST_F(SessionReaderTest, StatusThatIsNoObjectDoesNothing) {
  Session(R"({"status": [1]})");
  EXPECT_TRUE(parsed.empty());
  // The channel still reads "session", so the status reader was not entered. An info of the wrong
  // kind, by contrast, is logged.
  EXPECT_EQ(aks.AKSProcessingChannel, "session");
}

TEST_F(SessionReaderTest, UnknownMembersAreLoggedByTheirStructure) {
  struct Case {
    bool background;
    bool displayLog;
    bool verbose;
    std::vector<std::string> parsed;
    std::vector<std::string> memo;
  };
  // A member inside an object gives its path and then its value, an array element or a plain
  // member of the session only its value. The value is JSON text in quotes, so the string x shows
  // two pairs.
  const std::vector<std::string> full = {"session.foo..a", "->\"1\"", "session.foo..b", "->\"\"x\"\"", "->\"2\""};
  // The parsed log does not depend on the two options; the memo needs both of them and no
  // background run. In the background the values inside foo are left out, while the plain member
  // laps still gives its value.
  const Case cases[] = {
      {false, false, false, full, {}},
      {false, true, false, full, {}},
      {false, true, true, full, full},
      {true, true, true, {"session.foo..a", "session.foo..b", "->\"2\""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.background) + std::to_string(c.displayLog) + std::to_string(c.verbose));
    parsed.clear();
    memo.clear();
    aks.Background = c.background;
    aks.Options.DisplayLog = c.displayLog;
    aks.Options.VerboseLog = c.verbose;
    Session(R"({"foo": {"a": 1, "b": ["x"]}, "laps": 2})");
    EXPECT_EQ(parsed, c.parsed);
    EXPECT_EQ(memo, c.memo);
  }
}

TEST_F(SessionReaderTest, ArraysAndOtherKindsInTheSessionObject) {
  Session(R"({"laps": [1, [2]], "bestResults": {"x": null}})");
  // Nested arrays are flattened, with neither index nor path, and a null is written as the word
  // null.
  EXPECT_THAT(parsed, ElementsAre("->\"1\"", "->\"2\"", "session.bestResults..x", "->\"null\""));

  parsed.clear();
  Session(R"([1, 2])");  // the session itself is no object
  EXPECT_THAT(parsed, ElementsAre("->\"1\"", "->\"2\""));

  parsed.clear();
  aks.Background = true;
  Session(R"({"laps": [1, 2]})");  // the worker writes nothing for an array
  EXPECT_TRUE(parsed.empty());
}

TEST_F(SessionReaderTest, FixedMembersAreGuardedEachOnItsOwn) {
  Session(R"({"track": {"info": {"length": "long"}}, "classes": {"c": {"name": "GTD"}},
              "entry": {"1": {"number": "7"}}})");
  ASSERT_EQ(parsed.size(), 1u);
  // rfind with position 0 looks only at the start of the string, so this tests the prefix and
  // leaves the quoted JSON open.
  EXPECT_EQ(parsed[0].rfind("Error processing Session Track message:track - {", 0), 0u) << parsed[0];
  EXPECT_EQ(FindRaceClass("GTD", false), 0);
  EXPECT_GE(Car("7"), 0);
  EXPECT_TRUE(aks.NewEntryList);
}

TEST_F(SessionReaderTest, ReadingFunctions) {
  struct Case {
    const char* json;
    const char* text;
    bool textInt;
    bool jsonInt;
  };
  // TextOf drops the quotes and JsonInt64 reads the text with them, so "12" in quotes is a number
  // for the first kind of read and refused by the second. Blanks around the digits are accepted; a
  // fraction, null and true are refused by both.
  const Case cases[] = {
      {"12", "12", true, true},   {"\"12\"", "12", true, false}, {"null", "null", false, false},
      {"1.5", "1.5", false, false}, {"true", "true", false, false}, {"\" 7 \"", " 7 ", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const TJson* v = Json(c.json);
    EXPECT_EQ(aks::TextOf(v), c.text);
    if (c.textInt) {
      EXPECT_NO_THROW(aks::TextInt32(v));
    } else {
      EXPECT_THROW(aks::TextInt32(v), ESupplierConvertError);
    }
    if (c.jsonInt) {
      EXPECT_NO_THROW(aks::JsonInt64(v));
    } else {
      EXPECT_THROW(aks::JsonInt64(v), ESupplierConvertError);
    }
  }
  EXPECT_THROW(aks::TextInt32(Json("3000000000")), ESupplierConvertError);  // beyond 32 bits
  EXPECT_EQ(aks::TextInt64(Json("3000000000")), 3000000000);
  EXPECT_EQ(aks::FeedTimeOfDay(kJuneFirst, -5), 34215250);
  // Twelve hours on, 14:30 passes midnight, and the remainder 9015250 is 02:30:15.250.
  EXPECT_EQ(aks::FeedTimeOfDay(kJuneFirst, 12), (52215250 + 12 * 3600000) % 86400000);
  // One millisecond before 1970 is the last one of a day. A plain C++ remainder would give -1
  // here.
  EXPECT_EQ(aks::FeedTimeOfDay(-1, 0), 86399999);
  // 25569 is the day number of 1970-01-01 when counting from 1899-12-30.
  EXPECT_DOUBLE_EQ(aks::msecstodatetime(0), 25569);
}

// Whole numbers and plain strings are read without writing their JSON text
// first: the values and the refusals are those of the text, also at the
// edges of 32 and 64 bits and where the writer turns to an exponent.
TEST_F(SessionReaderTest, DirectReadsEqualTheReadsOfTheText) {
  // The pairs straddle the limits: 2147483647 and 2147483648, their negative counterparts, and
  // 999999999999999 beside 1e15. The strings with an escape check that the direct read keeps the
  // backslash, as the text does.
  const char* const values[] = {"0",          "-0",         "-5",      "2147483647", "2147483648",
                                "-2147483648", "-2147483649", "999999999999999", "1e15", "-1e15",
                                "1e16",       "2.5",        "1E3",     "\"12\"",   "\" 12 \"",
                                "\"1\\\"2\"", "\"a\\nb\"", "\"\"", "null", "true"};
  for (const char* json : values) {
    SCOPED_TRACE(json);
    const TJson* v = Json(json);
    const std::string jsonText = v->ToString(true, false, 2);
    std::string text;
    // Builds the expected text by the plain rule, dropping each quote and nothing else; the JSON
    // string 1\"2 becomes 1\2.
    for (char c : jsonText)
      if (c != '"') text += c;
    EXPECT_EQ(aks::JsonText(v), jsonText);
    EXPECT_EQ(aks::TextOf(v), text);
    // Turns a result or a refusal into a string, so that both ways must agree on the value and,
    // where they refuse, on the wording as well. Another kind of exception is not caught and fails
    // the test.
    auto same = [](auto direct, auto ofText) {
      std::string a, b;
      try {
        a = std::to_string(direct());
      } catch (const ESupplierConvertError& e) {
        a = std::string("refused: ") + e.what();
      }
      try {
        b = std::to_string(ofText());
      } catch (const ESupplierConvertError& e) {
        b = std::string("refused: ") + e.what();
      }
      EXPECT_EQ(a, b);
    };
    // The Text reads are held against the text without quotes, the Json reads against the text
    // that still has them.
    same([&] { return aks::TextInt32(v); }, [&] { return aks::ToInt32(text); });
    same([&] { return aks::TextInt64(v); }, [&] { return aks::ToInt64(text); });
    same([&] { return aks::JsonInt32(v); }, [&] { return aks::ToInt32(jsonText); });
    same([&] { return aks::JsonInt64(v); }, [&] { return aks::ToInt64(jsonText); });
  }
}
