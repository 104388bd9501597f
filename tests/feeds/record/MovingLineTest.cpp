// A feed whose every crossing moves the start/finish line ends with the
// model the fixture holds (fixtures/MovingLine.txt: the track's section
// order, every car's laps and section entries, the field's section bests and
// the overall order, made by decoding the same feeds one move at a time).
// With KORVANE_WRITE_MOVING_LINE set to a file name the test writes the
// lines it finds there instead of comparing (to make the fixture).

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DecoderTest.h"
#include "feeds/record/LogDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "tests/support/MovingLineFeed.h"
#include "tests/support/SectionBestsText.h"

namespace {

// A 64-bit FNV-1a digest of a text: the long lines of the section bests
// are kept in the fixture by their digest.
std::string Digest(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return std::to_string(h);
}

// What the moves leave of the model, as text lines.
std::vector<std::string> MovingLineModelText() {
  std::vector<std::string> out;
  std::string track = "control " + TrackData.ControlLine + " sections:";
  for (const TSectionData& s : TrackData.SectionList) track += " " + s.Name + "/" + s.StartLine + "-" + s.EndLine;
  out.push_back(track);
  for (const TCompetitorInfo& c : LiveCompetitors) {
    out.push_back(c.Number + " laps " + std::to_string(c.Laps) + " current " + std::to_string(c.CurrentLap) +
                  " section " + std::to_string(c.Live.CurrentSection) + " line " + c.Live.LastLineName + " track " +
                  std::to_string(c.TrackPosition));
    const TLapTimesArray& laps = c.LapTimes;
    for (size_t n = 0; n < laps.size(); ++n) {
      const TLapTimes& lap = laps[n];
      std::string line;
      for (size_t s = 0; s < lap.Sections.size(); ++s)
        if (!lap.Sections[s].Section.empty())
          line += " " + std::to_string(s) + ":" + lap.Sections[s].Section + "=" +
                  std::to_string(lap.Sections[s].SectionTime) + "/" + std::to_string(lap.Sections[s].SectionRank);
      std::string crossed;
      for (const TCrossingInfo& x : lap.Crossings)
        if (!x.TimeLine.empty()) crossed += " " + x.TimeLine + "@" + std::to_string(x.ElapsedTime);
      if (!line.empty() || !crossed.empty())
        out.push_back(c.Number + " lap " + std::to_string(n) + " sections" + line + " crossings" + crossed);
    }
  }
  for (const std::string& line : FieldSectionBestsText())
    out.push_back(line.substr(0, line.find(':')) + " " + Digest(line));
  std::string session = "session bests:";
  for (const TSectionTimes& e : SessionBestSectors.Sections)
    session += " " + e.Section + "=" + std::to_string(e.SectionTime);
  out.push_back(session);
  for (const std::string& line : OverallOrderCsv()) out.push_back("order " + line);
  return out;
}

std::vector<std::string> MovingLineFixture() {
  std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/tests/feeds/record/fixtures/MovingLine.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class MovingLineTest : public DecoderTest {};

TEST_F(MovingLineTest, EveryCrossingMovingTheControlLineEndsWithTheModelOfTheFixture) {
  struct Case {
    const char* Name;
    int Sections, Cars, Crossings;
    size_t BlockBytes;  // the bytes a drain takes in
    bool Green;
  };
  // Sixty cars that never cross two neighbouring lines one after the other,
  // one car that crosses every line in turn, and eleven cars on ten lines,
  // each crossing the line after its last; unflagged and green; drains of
  // many moves and of one.
  const Case cases[] = {
      {"sixty cars on 250 lines", 250, 60, 600, 64 * 1024, false},
      {"sixty cars on 250 lines, a move a drain", 250, 60, 150, 1, false},
      {"sixty cars on 250 lines, green", 250, 60, 400, 64 * 1024, true},
      {"one car crossing every line, green", 12, 1, 100, 64 * 1024, true},
      {"eleven cars on ten lines", 10, 11, 400, 64 * 1024, false},
      {"eleven cars on ten lines, green, small drains", 10, 11, 400, 512, true},
  };
  std::vector<std::string> found;
  for (const Case& c : cases) {
    ResetDecoderModel();
    TRMON feed;
    feed.CreateFilters(std::string());
    const TLogDecodeResult result = DecodeLogText(feed, MovingLineFeed(c.Sections, c.Cars, c.Crossings, c.Green), c.BlockBytes);
    ASSERT_GE(result.Records, c.Crossings) << c.Name;
    found.push_back(std::string("case ") + c.Name);
    for (const std::string& line : MovingLineModelText()) found.push_back(line);
  }
  if (const char* out = std::getenv("KORVANE_WRITE_MOVING_LINE")) {
    std::ofstream file(out);
    for (const std::string& line : found) file << line << "\n";
    GTEST_SKIP() << "fixture written to " << out;
  }
  const std::vector<std::string> expected = MovingLineFixture();
  ASSERT_FALSE(expected.empty()) << "no fixture";
  for (size_t i = 0; i < std::min(found.size(), expected.size()); ++i) ASSERT_EQ(found[i], expected[i]) << "line " << i;
  EXPECT_EQ(found.size(), expected.size());
}

}  // namespace
