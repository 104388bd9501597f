// The team car's copy through drains of a recorded session: whatever the
// drains' sizes, after each drain the copy equals the team car as the drain
// left it (but its lap lists), and within a drain, where the crossings
// refresh only the copy's values, it holds the car's number, class and best
// lap, which the model reads of it.

#include <fstream>
#include <sstream>

#include "DecoderTest.h"
#include "common/RecordStream.h"
#include "model/RecordLayouts.h"

namespace {

std::string TeamCopyFeed(const std::string& name) {
  std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a whole copy of the car holds: the car without its lap lists.
TCompetitorInfo TeamCopyOf(TCompetitorInfo car) {
  car.LapTimes.clear();
  car.LapsByTime.clear();
  car.QRollingLapList.clear();
  return car;
}

}  // namespace

using TeamCarCopyTest = DecoderTest;

TEST_F(TeamCarCopyTest, CopyEqualsTheTeamCarAfterEveryDrain) {
  const std::string text = TeamCopyFeed("2009_Sebring_ALMS_Session_4.txt");
  ASSERT_FALSE(text.empty());
  struct Case {
    const char* name;
    size_t blockBytes;  // 0: line by line
    bool blankLine;     // each drain ends with an empty line
  } cases[] = {{"drains of 64 KB", 65536, false},
               {"drains of 4 KB", 4096, false},
               {"one line per drain", 0, false},
               {"drains of 4 KB ending with an empty line", 4096, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoderModel();
    TRMON d;
    d.CreateFilters(std::string());
    std::string feed;
    size_t at = 0, compared = 0, crossings = 0;
    while (at < text.size()) {
      size_t end = c.blockBytes ? std::min(text.size(), at + c.blockBytes) : text.size();
      if (c.blockBytes == 0) {
        const size_t lf = text.find('\n', at);
        end = lf == std::string::npos ? text.size() : lf + 1;
      }
      const size_t lf = text.rfind('\n', end - 1);
      if (end < text.size() && lf != std::string::npos && lf >= at) end = lf + 1;
      feed.append(text, at, end - at);
      if (c.blankLine) feed += "\r\n";
      at = end;
      int32_t result = 0;
      while (d.PendingLength(feed) > 4 && result != -1) {
        const size_t next = feed.find('$', feed.size() - d.PendingLength(feed));
        const bool crossing = next != std::string::npos && feed.compare(next, 3, "$L,") == 0;
        result = d.ProcessInput(feed);
        if (!crossing || result < 0 || TeamCarIndex < 0) continue;
        ++crossings;
        // Within the drain the copy holds what the model reads of it.
        const TCompetitorInfo& team = LiveCompetitors[size_t(TeamCarIndex)];
        ASSERT_EQ(TeamCarInfo.Number, team.Number);
        ASSERT_EQ(TeamCarInfo.ClassIndex, team.ClassIndex);
        ASSERT_EQ(TeamCarInfo.ClassName, team.ClassName);
        ASSERT_EQ(TeamCarInfo.BestLap.LapTime, team.BestLap.LapTime);
        ASSERT_EQ(TeamCarInfo.BestLap.Crossings.size(), team.BestLap.Crossings.size());
      }
      FeedMessage.clear();
      // The team car is set once it is in the field, as the status tick sets it.
      if (TeamCarIndex < 0 && CarIndex("40") >= 0) {
        TeamCarIndex = CarIndex("40");
        TeamCarInfo = TeamCopyOf(LiveCompetitors[size_t(TeamCarIndex)]);
      }
      if (TeamCarIndex < 0) continue;
      ASSERT_TRUE(TKBDynamic::Compare(TeamCarInfo, TeamCopyOf(LiveCompetitors[size_t(TeamCarIndex)]),
                                      KBTypeOf<TCompetitorInfo>()))
          << "after the drain ending at byte " << at;
      ++compared;
    }
    EXPECT_GT(crossings, 400u);
    EXPECT_GT(compared, 5u);
    EXPECT_GT(TeamCarInfo.BestLap.LapTime, 0);
    EXPECT_FALSE(TeamCarInfo.BestSectorsDelta.Sections.empty());
  }
  TeamCarIndex = -1;
}
