// Whole recorded sessions through the decoder, checked against the feed's
// own standings records.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "common/Tokens.h"
#include "feeds/record/LogDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"
#include "tests/feeds/record/TimingFixture.h"

namespace {

std::string FeedFile(const std::string& name) { return std::string(KORVANE_FEEDS_DIR) + "/" + name; }

// The last standing the feed gave every car, read from the records
// themselves.
struct TFeedStanding {
  int32_t position = 0;  // last "$H" (practice) or "$G" (race) position
  int32_t bestLap = -1;
  int64_t bestTime = -1;
  int32_t laps = 0;      // laps of the last "$G" that the race record takes
  int64_t elapsed = -1;  // its total time
  bool practiceSeen = false;
};

std::vector<std::string> Fields(std::string line) {
  std::vector<std::string> fields;
  while (!line.empty()) fields.push_back(NextToken(line, ","));
  return fields;
}

std::map<std::string, TFeedStanding> ReadStandings(const std::string& text) {
  std::map<std::string, TFeedStanding> cars;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.rfind("$H,", 0) == 0) {
      const std::vector<std::string> f = Fields(line);
      if (f.size() < 5) continue;
      TFeedStanding& car = cars[f[2]];
      car.position = StrToIntDef(f[1], 0);
      car.bestLap = StrToIntDef(f[3], 0);
      car.bestTime = TimeTextToMs(f[4], '.');
      car.practiceSeen = true;
    } else if (line.rfind("$G,", 0) == 0) {
      std::vector<std::string> f = Fields(line);
      if (f.size() < 4) continue;
      if (f.size() < 5) f.resize(5);
      TFeedStanding& car = cars[f[2]];
      const int64_t total = TimeTextToMs(f[4], '.');
      int32_t laps = 0;
      if (Trim(f[3]).empty()) {
        // A car's "null lap": no laps with the no-time total after the car
        // already has a time; the feed sends it when a car drops out of
        // the timing, and the record carries nothing.
        if (total == 3599999 && car.elapsed > 0 && car.elapsed != 3599999) continue;
      } else {
        laps = StrToIntDef(Trim(f[3]), 0);
      }
      car.laps = laps;
      car.elapsed = (laps == 0 && total == 3599999) ? -1 : total;
      if (!car.practiceSeen) car.position = StrToIntDef(f[1], 0);
    }
  }
  return cars;
}

class RecordedSessionTest : public TimingTest {
 protected:
  void SetUp() override {
    TimingTest::SetUp();
    LiveSession = TSessionInfo();
    ResetSessionInfo();
    decoder.CreateFilters(std::string());
  }

  // Drains the whole text one record at a time as the feed pump does, and
  // collects the "INVALID" notes each record left (the dispatch clears the
  // notes after every record).
  void DecodeWhole(const std::string& text) {
    std::string feed = text;
    while (decoder.PendingLength(feed) > 4) {
      const int32_t result = decoder.ProcessInput(feed);
      if (FeedMessage.find("INVALID") != std::string::npos) invalidNotes.push_back(FeedMessage);
      FeedMessage.clear();
      if (result == -1) break;
    }
  }

  std::vector<std::string> invalidNotes;
};

TEST_F(RecordedSessionTest, SebringPracticeMatchesTheLastStandings) {
  std::string text, error;
  ASSERT_TRUE(ReadLogFile(FeedFile("2009_Sebring_ALMS_Session_4.txt"), text, error)) << error;
  const std::map<std::string, TFeedStanding> feed = ReadStandings(text);
  DecodeWhole(text);

  EXPECT_NE(LiveSession.RunType, "R");
  EXPECT_TRUE(invalidNotes.empty()) << invalidNotes.front();
  ASSERT_EQ(LiveCompetitors.size(), feed.size());
  // The feed ends with the entries of the next session, given the first
  // places without a time; every car keeps the place its own last record
  // gave it, the timed cars of the session their places by best lap.
  size_t timed = 0;
  for (const auto& [number, standing] : feed) {
    SCOPED_TRACE("car " + number);
    const int32_t i = CarIndex(number);
    ASSERT_GE(i, 0);
    const TCompetitorInfo& car = LiveCompetitors[i];
    EXPECT_EQ(car.Rank, standing.position);
    if (standing.bestTime >= 1 && standing.bestTime != 3599999) ++timed;
    EXPECT_EQ(car.Laps, standing.laps);
    if (standing.bestTime >= 1) {
      EXPECT_EQ(car.FastLap, standing.bestLap);
      EXPECT_EQ(car.FastTime, standing.bestTime);
    }
  }
  EXPECT_GE(timed, 9u);
  // The line crossings put the session's start on the clock of the feed:
  // the green flag came at 07:59:59, the first passing at 08:02:23.074 was
  // 2:24.629 into the session.
  EXPECT_EQ(LiveSession.StartTime, 8 * 3600000 - 1555);
}

TEST_F(RecordedSessionTest, SebringDriverChangesBecomeStints) {
  std::string text, error;
  ASSERT_TRUE(ReadLogFile(FeedFile("2009_Sebring_ALMS_Session_4.txt"), text, error)) << error;
  DecodeWhole(text);
  // Car 45 was driven by more than one driver; each driver change is a
  // stint of its own.
  const TCompetitorInfo& car = Car("45");
  ASSERT_GE(car.Stints.size(), 2u);
  std::set<std::string> drivers;
  for (const TStint& stint : car.Stints) drivers.insert(stint.DriverName);
  EXPECT_GE(drivers.size(), 2u);
}

TEST_F(RecordedSessionTest, OrbitsRaceMatchesTheLastRaceRecords) {
  std::string text, error;
  ASSERT_TRUE(ReadLogFile(FeedFile("Orbits_Mock_Session.txt"), text, error)) << error;
  const std::map<std::string, TFeedStanding> feed = ReadStandings(text);
  DecodeWhole(text);

  EXPECT_EQ(LiveSession.RunType, "R");
  EXPECT_TRUE(invalidNotes.empty()) << invalidNotes.front();
  ASSERT_EQ(LiveCompetitors.size(), 6u);
  for (const auto& [number, standing] : feed) {
    SCOPED_TRACE("car " + number);
    const TCompetitorInfo& car = Car(number);
    EXPECT_EQ(car.Laps, standing.laps);
    EXPECT_EQ(car.ElapsedTime, standing.elapsed);
  }
  // The last "$G" of every car in the file: 3 leads on 8 laps.
  EXPECT_EQ(Car("3").Rank, 1);
  EXPECT_EQ(Car("4").Rank, 2);
  EXPECT_EQ(Car("1").Rank, 3);
  EXPECT_EQ(Car("5").Rank, 4);
  EXPECT_EQ(Car("6").Rank, 5);
  EXPECT_EQ(Car("2").Rank, 6);
  EXPECT_EQ(LiveSession.Leader, "3");
  // 3 led laps 1, 4, 6, 7 and 8; 4 took the lead on laps 2 and 5.
  EXPECT_EQ(Car("3").LapsLed, 5);
  EXPECT_EQ(Car("4").LapsLed, 3);
  EXPECT_EQ(LiveSession.LeadChanges, 4);
  // 2 finished lap 7 before the leader finished lap 8: the same lap of the
  // road, 5:07.770 + 39.560 - 5:14.808 behind.
  EXPECT_EQ(Car("2").GapToLeaderLaps, 0);
  EXPECT_EQ(Car("2").GapToLeaderTime, 32522);
  EXPECT_EQ(Car("2").GapToLeader, "32.522");
  // Every counted lap of the leader went into the lap chart at position 1.
  ASSERT_GT(PerLapOrder.size(), 8u);
  EXPECT_EQ(PerLapOrder[8][1].Number, "3");
}

TEST_F(RecordedSessionTest, SebringWithTheSessionDatabase) {
  std::string text, error;
  ASSERT_TRUE(ReadLogFile(FeedFile("2009_Sebring_ALMS_Session_4.txt"), text, error)) << error;
  OpenSessionDatabase(folder.File("sebring.abs"), true);
  ASSERT_NE(SessionLogTable, nullptr);
  ASSERT_NE(WeatherDatabase, nullptr);
  EXPECT_EQ(WeatherDatabase->FileName().rfind(folder.Path() + "/", 0), 0u) << WeatherDatabase->FileName();
  const TLogDecodeResult result = DecodeLogText(decoder, text);
  EXPECT_FALSE(result.DatabaseFailed) << result.Message;
  EXPECT_GT(result.Records, 16000);

  // One LineCrossingLog row per crossing: 529 "$L" records, two of them
  // for a transponder placeholder ("Tx4667026"), which are left out.
  LineCrossingLogTable->Open();
  EXPECT_EQ(LineCrossingLogTable->RecordCount(), 527);
  SessionTable->Open();
  EXPECT_GE(SessionTable->RecordCount(), 11);
  SessionLogTable->Open();
  EXPECT_GT(SessionLogTable->RecordCount(), 300);
  ASSERT_TRUE(SessionLogTable->Locate("Number;Laps", {DbValue("45"), DbValue(21)}));
  EXPECT_EQ(SessionLogTable->Get("FastTime").AsInt64(), 121866);
  CloseSessionDatabase();
}

TEST_F(RecordedSessionTest, LogDecoderDropsCommentLinesAndFinishesTheLastRecord) {
  Run("P");
  const std::string log =
      "*** New Session - Test (X) (127.0.0.1:10030) : Korvane @2026-01-01\r\n"
      "$H,1,\"5\",3,\"00:01:40.000\"\r\n"
      "*** $H,1,\"6\",3,\"00:01:40.000\"\r\n"
      "$H,2,\"7\",3,\"00:01:41.000\"";
  const TLogDecodeResult result = DecodeLogText(decoder, log, 8);
  EXPECT_EQ(result.Records, 2);
  EXPECT_GE(CarIndex("5"), 0);
  EXPECT_EQ(CarIndex("6"), -1);
  EXPECT_EQ(Car("7").Rank, 2);
  const std::vector<std::string> csv = OverallOrderCsv();
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[0], "1,5,,0,100000,-1");
  EXPECT_EQ(csv[1], "2,7,,0,101000,-1");
}

// The log reader hands back the file's bytes exactly, whatever their size and
// content: 8-bit text, NUL bytes, a file of several read blocks, an empty one.
TEST(LogFileReading, ReadsEveryByteOfTheFile) {
  std::string big;
  for (int i = 0; big.size() < 3 * (1 << 20) + 17; ++i) big += "$L,\"" + std::to_string(i) + "\",\"T1\"\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", std::string()},
      {"one line without a line end", "$F,9999,\"00:00:00\""},
      {"8-bit text and NUL bytes", std::string("$A,\"1\",\"Jos\xe9\"\0\xff\r\n", 17)},
      {"larger than a read block", big},
  };
  const std::string path =
      (std::filesystem::temp_directory_path() / ("korvane_readlog_" + std::to_string(::getpid()) + ".txt")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    }
    std::string text = "left over", error;
    ASSERT_TRUE(ReadLogFile(path, text, error)) << error;
    EXPECT_EQ(text.size(), c.bytes.size());
    EXPECT_TRUE(text == c.bytes);
  }
  std::filesystem::remove(path);
  std::string text, error;
  EXPECT_FALSE(ReadLogFile(path, text, error));
  EXPECT_NE(error.find(path), std::string::npos);
}

}  // namespace
