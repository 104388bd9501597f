// A feed whose every crossing moves the start/finish line ends with the
// model the fixture holds (fixtures/MovingLine.txt: the track's section
// order, every car's laps and section entries, the field's section bests and
// the overall order, made by decoding the same feeds one move at a time).
// With KORVANE_WRITE_MOVING_LINE set to a file name the test writes the
// lines it finds there instead of comparing (to make the fixture).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DecoderTest.h"
#include "feeds/record/LogDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/ClassRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveTrack.h"
#include "model/ModelView.h"
#include "model/TrackSections.h"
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

// A control line that moves with every crossing writes its first resets
// to the diagnostic log, then a line at each power of ten of their count:
// the log grows with the logarithm of the moves, not with the feed.
TEST_F(MovingLineTest, TheDiagnosticLogOfAMovingLineIsBounded) {
  ResetDecoderModel();
  TRMON feed;
  feed.CreateFilters(std::string());
  debugLines.clear();
  const TLogDecodeResult result = DecodeLogText(feed, MovingLineFeed(10, 11, 3000, false), 64 * 1024);
  ASSERT_GE(result.Records, 3000);
  int Resets = 0, Counted = 0, Further = 0;
  for (const std::string& line : debugLines) {
    if (line.rfind("SortTrack = getLineCrossing, SFT Reset @", 0) == 0) ++Resets;
    if (line.rfind("SortTrack = getLineCrossing, SFT Reset 100 times @", 0) == 0 ||
        line.rfind("SortTrack = getLineCrossing, SFT Reset 1000 times @", 0) == 0)
      ++Counted;
    if (line == "SortTrack = getLineCrossing, SFT keeps moving: its further resets are counted, not written") ++Further;
  }
  EXPECT_EQ(Resets, 10);
  EXPECT_EQ(Further, 1);
  EXPECT_EQ(Counted, 2);
  EXPECT_LE(debugLines.size(), 40u);
  // A new decoder writes its own first resets again.
  ResetDecoderModel();
  TRMON again;
  again.CreateFilters(std::string());
  debugLines.clear();
  DecodeLogText(again, MovingLineFeed(10, 11, 20, false), 64 * 1024);
  Resets = 0;
  for (const std::string& line : debugLines) Resets += line.rfind("SortTrack = getLineCrossing, SFT Reset @", 0) == 0;
  EXPECT_GT(Resets, 0);
}

}  // namespace

namespace {

// A small green race: the cars of two classes go round a ring of timing
// lines T1 ... Tn (a section between each line and the next, T1 the
// start/finish line) for some laps, each car at its own pace so that the
// classes hold different bests. Then, after `moves`, each an "$L" of car 1
// naming the next line in the list as "SFT", and last one lap more of every
// car with T1 named as the start/finish line again when `back`.
struct TMovingRace {
  int Sections = 6, Laps = 3;
  std::vector<std::string> Moves;
  // When above 0: car 2 names this line as "SFT" at every crossing of it,
  // and the next crossing of T1 names T1 again, lap after lap.
  int FlappingLine = 0;
  // The track record once more at the end, its sections listed the other
  // way round.
  bool TrackAgainReversed = false;
};

std::string MovingRaceFeed(const TMovingRace& race) {
  std::string log = "$I,\"14:00:00\",\"24 May 26\"\r\n$B,1,\"Moving Race\"\r\n";
  auto track = [&race](bool reversed) {
    std::string t = "$T,\"Ring\",\"Ring\",3.0," + std::to_string(race.Sections);
    for (int k = 0; k < race.Sections; ++k) {
      const int i = reversed ? race.Sections - 1 - k : k;
      char section[64];
      std::snprintf(section, sizeof section, ",\"S%03d\",\"T%d\",\"T%d\",1000", i + 1, i + 1,
                    (i + 1) % race.Sections + 1);
      t += section;
    }
    return t + "\r\n";
  };
  log += track(false);
  log += "$C,1,\"GT\"\r\n$C,2,\"P\"\r\n";
  const int cars = 4;
  for (int c = 1; c <= cars; ++c)
    log += "$A,\"" + std::to_string(c) + "\",\"" + std::to_string(c) + "\"," + std::to_string(9000000 + c) +
           ",\"First\",\"Last" + std::to_string(c) + "\",\"Car\"," + std::to_string(c <= 2 ? 1 : 2) + "\r\n";
  log += "$F,9999,\"00:00:00\",\"14:00:00\",\"00:00:00\",\"Green \"\r\n";
  auto clock = [](int64_t ms) {
    const int64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60), static_cast<int>(ms % 1000));
    return std::string(text);
  };
  auto crossing = [&clock](int car, const std::string& line, const std::string& type, int64_t ms) {
    return "$L,\"" + std::to_string(car) + "\",\"" + line + "\",\"" + type + "\",\"05/24/2026\",\"" +
           clock(14 * 3600000 + ms) + "\"\r\n";
  };
  // The lap and race time of a car at the start/finish line, as the timing
  // system sends them after the crossing.
  auto lapEnd = [&clock](int car, int laps, int64_t lapMs, int64_t ms) {
    const std::string number = "\"" + std::to_string(car) + "\"";
    return "$J," + number + ",\"" + clock(lapMs) + "\",\"" + clock(ms) + "\"\r\n$G," + std::to_string(car) + "," +
           number + "," + std::to_string(laps) + ",\"" + clock(ms) + "\"\r\n";
  };
  // Car c takes 20 s + c x 700 ms + 37 ms x the section's number for a
  // section, one section of each lap a little faster in turn, so that each
  // section has its own best car and times of its own.
  std::vector<int64_t> at(cars + 1, 1000), lapStart(cars + 1, 0);
  for (int lap = 0; lap <= race.Laps; ++lap)
    for (int line = 1; line <= race.Sections && (lap < race.Laps || line == 1); ++line)
      for (int c = 1; c <= cars; ++c) {
        const std::string name = "T" + std::to_string(line);
        const bool moves = line == 1 || (c == 2 && line == race.FlappingLine);
        log += crossing(c, name, moves ? "SFT" : name, at[c]);
        if (line == 1) {
          log += lapEnd(c, lap, at[c] - lapStart[c], at[c]);
          lapStart[c] = at[c];
        }
        at[c] += 20000 + c * 700 + line * 37 - ((line + c + lap) % race.Sections == 0 ? 1500 : 0);
      }
  for (const std::string& line : race.Moves) {
    log += crossing(1, line, "SFT", at[1]);
    at[1] += 20700;
  }
  if (race.TrackAgainReversed) log += track(true);
  return log;
}

// Each class's best of a section, at that section's place, is a time one
// of its cars drove in that section (the pace gives every section times of
// its own), and none of its cars holds a better best of it (among those
// the section's length allows). "" when so, else what differs.
std::string ClassBestsAgainstCars() {
  for (size_t k = 0; k < TrackData.SectionList.size(); ++k) {
    const std::string& name = TrackData.SectionList[k].Name;
    const int64_t minimum = k < MinimumSectionTimes.size() ? MinimumSectionTimes[k].SectionTime : 0;
    for (size_t cls = 0; cls < ClassList.size(); ++cls) {
      const auto& entries = ClassList[cls].BestSectors.Sections;
      const int64_t held = k < entries.size() ? entries[k].SectionTime : 0;
      const bool timed = held > 0 && held < 3600000;
      bool driven = false;
      for (const TCompetitorInfo& car : LiveCompetitors) {
        if (car.ClassIndex != static_cast<int32_t>(cls)) continue;
        const int64_t best = k < car.BestSectors.Sections.size() ? car.BestSectors.Sections[k].SectionTime : 0;
        // One hour stands for no time.
        if (best > minimum && best > 0 && best < 3600000 && (held == 0 || best < held))
          return "class " + ClassList[cls].Name + " section " + name + ": " + std::to_string(held) +
                 " against car " + car.Number + "'s " + std::to_string(best);
        for (const TLapTimes& lap : car.LapTimes)
          for (const TSectionTimes& e : lap.Sections) driven = driven || (e.Section == name && e.SectionTime == held);
      }
      if (timed && !driven)
        return "class " + ClassList[cls].Name + " section " + name + ": " + std::to_string(held) + " driven elsewhere";
    }
  }
  return "";
}

std::string SectionOrder() {
  std::string order;
  for (const TSectionData& s : TrackData.SectionList) order += s.Name + " ";
  return order;
}

class MovingLineBestsTest : public DecoderTest {};

TEST_F(MovingLineBestsTest, ClassBestsStayWithTheirSectionsWhenTheControlLineMoves) {
  struct Case {
    const char* Name;
    std::vector<std::string> Moves;
    size_t BlockBytes;
    bool TrackAgainReversed = false;
  };
  const Case cases[] = {
      {"no move", {}, 64 * 1024},
      {"one move", {"T3"}, 64 * 1024},
      {"a move and back", {"T4", "T1"}, 64 * 1024},
      {"several moves in one drain", {"T2", "T5", "T3"}, 64 * 1024},
      {"several moves, a record a drain", {"T2", "T5", "T3"}, 1},
      {"a move, then the track record listing its sections the other way round", {"T3"}, 64 * 1024, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetDecoderModel();
    TRMON feed;
    feed.CreateFilters(std::string());
    TMovingRace race;
    race.Moves = c.Moves;
    race.TrackAgainReversed = c.TrackAgainReversed;
    TMovingRace still = race;
    still.Moves.clear();
    still.TrackAgainReversed = false;
    DecodeLogText(feed, MovingRaceFeed(still), c.BlockBytes);
    const std::string before = SectionOrder();
    ASSERT_EQ(ClassBestsAgainstCars(), "");

    ResetDecoderModel();
    TRMON moved;
    moved.CreateFilters(std::string());
    // A changed track record builds the track, as the program's track step does.
    moved.CustomSectionsLoader = [] { LoadCustomSections(); };
    DecodeLogText(moved, MovingRaceFeed(race), c.BlockBytes);
    ASSERT_EQ(ClassList.size(), 3u);
    bool timed = false;
    for (const TClassLeader& cls : ClassList)
      for (const TSectionTimes& e : cls.BestSectors.Sections)
        timed = timed || (e.SectionTime > 0 && e.SectionTime < 3600000);
    ASSERT_TRUE(timed) << "the classes hold section times";
    // A move that leaves the sections where they were proves nothing here.
    if (!c.Moves.empty() && c.Moves.back() != "T1") {
      EXPECT_NE(SectionOrder(), before);
    }
    EXPECT_EQ(ClassBestsAgainstCars(), "");
  }
}

// Laps whose entries all stand at their sections' places.
bool LapsAligned() {
  for (const TCompetitorInfo& car : LiveCompetitors)
    for (const TLapTimes& lap : car.LapTimes)
      for (size_t k = 0; k < lap.Sections.size() && k < TrackData.SectionList.size(); ++k)
        if (!lap.Sections[k].Section.empty() && lap.Sections[k].Section != TrackData.SectionList[k].Name) return false;
  return true;
}

// The class bests as text, for comparing two decodings.
std::vector<std::string> ClassBestsText() {
  std::vector<std::string> out;
  for (const TClassLeader& cls : ClassList) {
    std::string line = cls.Name + " " + std::to_string(cls.BestSectors.LapTime) + ":";
    for (const TSectionTimes& e : cls.BestSectors.Sections)
      line += " " + e.Section + "=" + std::to_string(e.SectionTime);
    out.push_back(line);
  }
  return out;
}

TEST_F(MovingLineBestsTest, DrainsOfManyMovesEndWithTheModelOfDrainsOfOne) {
  // Moves among the other records of a race: laps, positions and the other
  // cars' crossings. Drains of one record realign at every move; bigger
  // drains realign once at their end, and the model must not tell them apart.
  struct Case {
    const char* Name;
    TMovingRace Race;
  };
  TMovingRace flapping;
  flapping.FlappingLine = 4;
  TMovingRace both = flapping;
  both.Moves = {"T2", "T3", "T5"};
  const Case cases[] = {{"a line named back and forth every lap", flapping}, {"and moves at the end", both}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> single;
    for (const size_t block : {size_t{1}, size_t{700}, size_t{64 * 1024}}) {
      SCOPED_TRACE(block);
      ResetDecoderModel();
      TRMON feed;
      feed.CreateFilters(std::string());
      DecodeLogText(feed, MovingRaceFeed(c.Race), block);
      std::vector<std::string> found = MovingLineModelText();
      for (const std::string& line : ClassBestsText()) found.push_back(line);
      EXPECT_TRUE(LapsAligned());
      if (single.empty()) {
        single = found;
        continue;
      }
      ASSERT_EQ(found.size(), single.size());
      for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], single[i]) << "line " << i;
    }
  }
}

TEST_F(MovingLineBestsTest, AReadInTheMiddleOfADrainFindsTheLapsRealigned) {
  // The pump's thread lets the lock go between records: a window reading
  // then must not find laps at the places of an earlier section order.
  TMovingRace race;
  Feed(MovingRaceFeed(race));
  const std::string before = SectionOrder();
  TMovingRace moved = race;
  moved.Moves = {"T3", "T5", "T2", "T4"};
  const std::string all = MovingRaceFeed(moved);
  const std::string moves = all.substr(MovingRaceFeed(race).size());
  // The moves and one record more stay in the buffer: the drain is not over.
  buffer += moves + "$F,9999,\"00:00:00\",\"14:10:00\",\"00:10:00\",\"Green \"\r\n";
  for (size_t i = 0; i < moved.Moves.size(); ++i) ASSERT_GE(decoder.ProcessInput(buffer), 0);
  ASSERT_GT(decoder.PendingLength(buffer), 4u);
  {
    TModelReadGuard read;
    EXPECT_NE(SectionOrder(), before);
    EXPECT_TRUE(LapsAligned());
    EXPECT_EQ(ClassBestsAgainstCars(), "");
  }
  Feed("");
  EXPECT_TRUE(LapsAligned());
}

TEST_F(MovingLineBestsTest, ADrainOfMovesRealignsEachCarOnceAndTheMovingCarBeforeItsCrossings) {
  TMovingRace race;
  Feed(MovingRaceFeed(race));
  TMovingRace moved = race;
  for (int i = 0; i < 24; ++i) moved.Moves.push_back("T" + std::to_string(i % race.Sections + 1));
  const std::string moves = MovingRaceFeed(moved).substr(MovingRaceFeed(race).size());
  RealignmentCounters = TRealignmentCounters{};
  Feed(moves);
  const uint64_t cars = LiveCompetitors.size();
  // Every move naming another line rebuilt the track; one car crossed.
  EXPECT_LE(RealignmentCounters.CarsRescanned, moved.Moves.size() + cars);
  EXPECT_GE(RealignmentCounters.CarsRescanned, cars);
  EXPECT_TRUE(LapsAligned());
  EXPECT_EQ(ClassBestsAgainstCars(), "");
}

}  // namespace
