// The recorded feeds drained through the decoder: every record gives a
// result code the dispatch knows, and a whole file in one buffer decodes to
// the same model as the same file fed line by line; the section ranks and
// differences that the crossings keep up to date pass by pass equal those of
// a full pass at every crossing.

#include <fstream>
#include <sstream>

#include "DecoderTest.h"
#include "common/DateTime.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "tests/support/SectionBestsText.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "model/RefreshFlags.h"

namespace {

std::string ReadFeed(const std::string& name) {
  std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool KnownResult(int32_t r) {
  return r == -1 || r == 0 || r == 1 || r == 2 || r == 4 || r == 9 || (r >= 100 && r <= 1999);
}

struct Summary {
  size_t cars = 0;
  std::string trackName, runName, runType, trackStatus, timeOfDay, series;
  double trackLength = 0;
  int32_t runNr = 0, numYellows = 0, incount = 0;
  size_t classes = 0, periods = 0;
  std::vector<std::string> numbers;
  bool operator==(const Summary&) const = default;
};

Summary Summarise(const TRMON& d) {
  Summary s;
  s.cars = LiveCompetitors.size();
  for (const TCompetitorInfo& c : LiveCompetitors)
    s.numbers.push_back(c.Number + "/" + c.DriverName + "/" + c.ClassName);
  s.trackName = LiveSession.TrackName;
  s.runName = LiveSession.RunName;
  s.runType = LiveSession.RunType;
  s.trackStatus = LiveSession.TrackStatus;
  s.timeOfDay = LiveSession.TimeOfDay;
  s.series = LiveSession.Series;
  s.trackLength = LiveSession.TrackLength;
  s.runNr = LiveSession.RunNr;
  s.numYellows = LiveSession.NumYellows;
  s.classes = ClassList.size();
  s.periods = FlagPeriods.size();
  s.incount = d.incount;
  return s;
}

// The field's section bests after every crossing of the recorded session,
// decoded with the refresh kept up (or starting afresh at every record).
std::vector<std::vector<std::string>> DecodeCrossings(const std::string& text, bool afresh) {
  ResetDecoderModel();
  TRMON d;
  d.CreateFilters(std::string());
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (afresh) ForgetSectionBests();
    std::string feed = line + "\n";
    int32_t result = 0;
    while (feed.size() > 4 && result != -1) result = d.ProcessInput(feed);
    FeedMessage.clear();
    if (line.rfind("$L,", 0) == 0) out.push_back(FieldSectionBestsText());
  }
  return out;
}

}  // namespace

using RecordedFeedTest = DecoderTest;

TEST_F(RecordedFeedTest, WholeBufferAndLineByLineAgree) {
  const char* files[] = {"2009_Sebring_ALMS_Session_4.txt", "Orbits_Mock_Session.txt", "club_endurance_start.txt",
                         "club_weekend_session_changes.txt"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string text = ReadFeed(file);
    ASSERT_FALSE(text.empty());

    ResetDecoderModel();
    TRMON whole;
    whole.CreateFilters(std::string());
    std::string b = text;
    int32_t result = 0;
    size_t calls = 0;
    while (whole.PendingLength(b) > 4 && result != -1) {
      result = whole.ProcessInput(b);
      ASSERT_TRUE(KnownResult(result)) << result;
      ++calls;
      FeedMessage.clear();
    }
    EXPECT_EQ(b, "");
    const Summary first = Summarise(whole);

    ResetDecoderModel();
    TRMON lines;
    lines.CreateFilters(std::string());
    std::string feed;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      feed += line + "\n";
      result = 0;
      while (feed.size() > 4 && result != -1) result = lines.ProcessInput(feed);
      FeedMessage.clear();
    }
    EXPECT_EQ(Summarise(lines), first);
    EXPECT_GT(first.incount, 500);
    EXPECT_EQ(static_cast<size_t>(first.incount), calls - (result == -1 ? 1 : 0));
  }
}

TEST_F(RecordedFeedTest, SebringSession) {
  std::string b = ReadFeed("2009_Sebring_ALMS_Session_4.txt");
  std::vector<std::string> messages;
  int32_t result = 0;
  while (decoder.PendingLength(b) > 4 && result != -1) {
    result = decoder.ProcessInput(b);
    if (result == 0 && !decoder.StatsMessage.empty()) messages.push_back(decoder.StatsMessage);
  }
  EXPECT_EQ(LiveSession.TrackName, "Sebring International Raceway");
  EXPECT_DOUBLE_EQ(LiveSession.TrackLength, 3.7);
  EXPECT_EQ(LiveSession.RunNr, 95);  // the session ends with run 95 records
  EXPECT_EQ(LiveSession.RunName, "Test");
  EXPECT_EQ(LiveSession.SessionCode, "RMON");
  EXPECT_GE(LiveCompetitors.size(), 20u);
  EXPECT_EQ(LiveSession.StartDate, static_cast<int32_t>(EncodeDate(2009, 1, 27)));
  // The green at the start is posted from the waiting state.
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages[0].find("Green Flag at: 00:00:00"), std::string::npos) << messages[0];
  ASSERT_FALSE(FlagPeriods.empty());
  EXPECT_EQ(FlagPeriods[0].TrackStatus, "Green");
  // The passings pin the start to the finish line: 07:59:58.445.
  EXPECT_EQ(LiveSession.StartTime, 28798445);
}

TEST_F(RecordedFeedTest, SectionBestsKeptUpAtCrossingsEqualAFullPassAtEachCrossing) {
  const std::string text = ReadFeed("2009_Sebring_ALMS_Session_4.txt");
  ASSERT_FALSE(text.empty());
  struct Case {
    const char* name;
    bool excludeOtherClasses;
    bool byPercent;
  } cases[] = {{"session bests", false, false}, {"class of the team car", true, false}, {"by percent", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExcludeOtherClasses = c.excludeOtherClasses;
    SectionRankByPercent = c.byPercent;
    TeamCarInfo.ClassIndex = 0;  // counts once the session has classes
    const auto kept = DecodeCrossings(text, false);
    TeamCarInfo.ClassIndex = 0;
    const auto full = DecodeCrossings(text, true);
    ASSERT_EQ(kept.size(), full.size());
    EXPECT_GT(kept.size(), 500u);
    for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], full[i]) << "crossing " << i + 1;
  }
  ExcludeOtherClasses = 0;
  SectionRankByPercent = 0;
}
