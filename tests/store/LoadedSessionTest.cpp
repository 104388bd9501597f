// A recorded session and two generated races decoded into a session database,
// then loaded back with LoadSession into an empty model (the track kept, as
// the venue's track definition would keep it), with a team car chosen. The
// loaded model is compared part by part (cars, laps, section times,
// crossings, stints, bests and pit stops, orders) with what an earlier build
// of the load gave for the same databases (fixtures/LoadedSession.txt: per
// feed and part the count of entries and a digest of their texts). A change
// to how the load reads its rows must leave the model as it was.
//
// With KORVANE_WRITE_LOADED_SESSION set to a file name the test writes the
// lines it finds there instead of comparing (to make the fixture).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "feeds/record/LogDecoder.h"
#include "feeds/record/RecordDecoder.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LapOrder.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"
#include "tests/support/FileText.h"
#include "tests/support/FixtureLines.h"
#include "tools/feed-sim/RaceGenerator.h"

namespace {

std::string LoadedSessionFeedText(const std::string& name) { return ReadFile(std::string(KORVANE_FEEDS_DIR) + "/" + name); }

// A short race of 20 cars on 10 lines and 20 sections, every car stopping
// (and changing drivers) every 8 laps, so that pit stops, stints and the
// section bests of several classes are all loaded.
std::string LoadedSessionGeneratedRace() {
  TRaceOptions options;
  options.Seed = 7;
  options.Laps = 26;
  options.Cars = 20;
  options.Lines = 10;
  options.Sections = 20;
  options.PitEvery = 8;
  return RaceLogText(options);
}

// A long race of 3 cars: each car has thousands of section and crossing rows.
std::string LoadedSessionLongRace() {
  TRaceOptions options;
  options.Seed = 11;
  options.Laps = 260;
  options.Cars = 3;
  options.Lines = 10;
  options.Sections = 20;
  options.PitEvery = 40;
  return RaceLogText(options);
}

// Collects the texts of one part of the model: one value at a time, the
// entries counted; FNV-1a over the texts.
class TLoadedSessionPart {
 public:
  TLoadedSessionPart& operator<<(const std::string& text) {
    for (unsigned char c : text) Mix(c);
    Mix(0xff);  // the end of one value
    return *this;
  }
  TLoadedSessionPart& operator<<(const char* text) { return *this << std::string(text); }
  TLoadedSessionPart& operator<<(int64_t value) { return *this << std::to_string(value); }
  TLoadedSessionPart& operator<<(int32_t value) { return *this << std::to_string(value); }
  TLoadedSessionPart& operator<<(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return *this << std::string(text);
  }
  void EndEntry() { ++entries_; }
  std::string Line(const std::string& feed, const std::string& part) const {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value_));
    return feed + " " + part + " " + std::to_string(entries_) + " " + hex;
  }

 private:
  void Mix(unsigned char c) {
    value_ ^= c;
    value_ *= 1099511628211ull;
  }
  uint64_t value_ = 1469598103934665603ull;
  int entries_ = 0;
};

void LoadedSessionSection(TLoadedSessionPart& part, const TSectionTimes& s) {
  part << s.Lap << s.Section << s.SectionTime << s.ElapsedTime << s.TOD << s.Status << s.TrackStatus << s.GapOnTrack
       << s.PriorCar;
  part.EndEntry();
}

void LoadedSessionLap(TLoadedSessionPart& part, const TLapTimes& l) {
  part << l.Lap << l.Rank << l.ClassRank << l.LapTime << l.ElapsedTime << l.TOD << l.LapStatus << l.TrackStatus
       << l.Driver << l.GapOnTrack << l.MinimumGap << l.MinGapOnStraights << l.PriorCar << l.LeaderLap << l.TrackTemp
       << l.AmbTemp << l.Humidity << l.Pressure << l.WindSpeed << l.WindDirection << l.WindChill << l.RainToday
       << l.RainYesterday << static_cast<int64_t>(l.Sections.size()) << static_cast<int64_t>(l.Crossings.size());
  part.EndEntry();
}

// "feed part entries digest" for the parts of the loaded model.
std::vector<std::string> LoadedSessionParts(const std::string& feed) {
  TLoadedSessionPart cars, laps, sections, crossings, stints, bests, stops, orders;
  for (const TCompetitorInfo& c : LiveCompetitors) {
    cars << c.Number << c.FirstName << c.LastName << c.ClassName << c.ClassIndex << c.Laps << c.Rank << c.ElapsedTime
         << c.TOD << c.TrackStatus << c.LapTime << c.FastTime << c.FastLap << c.LastSpeed << c.BestSpeed
         << c.OverallRank << c.OverallBestTime << c.OverallBestLap << c.Status << c.PitStops << c.LastPitLap
         << c.StartPosition << c.BestPosition << c.WorstPosition << c.LapsLed << c.GapToLeader << c.GapToAhead
         << c.NonTowFastTime << c.NonTowFastLap << c.AverageLapTime << c.SecondBestLap << c.SecondBestTime;
    cars.EndEntry();
    for (const TLapTimes& l : c.LapTimes) {
      LoadedSessionLap(laps, l);
      for (const TSectionTimes& s : l.Sections) LoadedSessionSection(sections, s);
      for (const TCrossingInfo& x : l.Crossings) {
        crossings << x.Lap << x.Car << x.ElapsedTime << x.TOD << x.TrackStatus << x.CrossingStatus << x.GapOnTrack
                  << x.TimeLine;
        crossings.EndEntry();
      }
    }
    for (const TStint& s : c.Stints) {
      stints << s.SessionCode << s.Number << s.TransponderID << s.DriverName << s.StartLap << s.EndLap << s.StartTOD
             << s.EndTOD << s.StartTime << s.EndTime << s.Duration << s.Status << s.StartRank << s.EndRank;
      stints.EndEntry();
    }
    bests << c.Number << c.BestSectors.LapTime;
    bests.EndEntry();
    for (const TSectionTimes& s : c.BestSectors.Sections) LoadedSessionSection(bests, s);
    LoadedSessionLap(bests, c.BestLap);
    LoadedSessionLap(bests, c.BestNonTowLap);
    for (size_t place = 0; place < c.LapsByTime.size(); ++place) {
      bests << LapAtPlace(c.LapsByTime, c.LapTimes, place).Lap << c.LapsByTime.TimeAt(place);
      bests.EndEntry();
    }
    for (const TSectionTimes& s : c.PitStopList) LoadedSessionSection(stops, s);
  }
  for (const TSectionTimes& s : SessionBestSectors.Sections) LoadedSessionSection(bests, s);
  for (const TClassLeader& leader : ClassList) {
    bests << leader.Name;
    bests.EndEntry();
    for (const TSectionTimes& s : leader.BestSectors.Sections) LoadedSessionSection(bests, s);
  }
  bests << LiveSession.NonTowBestCar << LiveSession.NonTowBestTime << LiveSession.ElapsedSeconds
        << LiveSession.TrackStatus << TeamCarIndex << TeamCarInfo.Number << TeamCarInfo.Laps;
  bests.EndEntry();
  for (const TScoreboard& slot : PositionOrder) {
    orders << slot.CompetitorIndex << slot.Value;
    orders.EndEntry();
  }
  for (size_t lap = 0; lap < PerLapOrder.size(); ++lap) {
    orders << static_cast<int64_t>(lap) << static_cast<int64_t>(PerLapOrder[lap].size());
    orders.EndEntry();
  }
  return {cars.Line(feed, "cars"),   laps.Line(feed, "laps"),     sections.Line(feed, "sections"),
          crossings.Line(feed, "crossings"), stints.Line(feed, "stints"), bests.Line(feed, "bests"),
          stops.Line(feed, "pitstops"), orders.Line(feed, "orders")};
}

void LoadedSessionEmptyModel() {
  std::lock_guard<std::recursive_mutex> lock(FeedBufferLock);
  ResetLiveModel();
  ResetSessionInfo();
  LiveSession.TimeFactor = 1;
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard{});
}

// The feed decoded into a fresh model and a new session database, then
// loaded back from that database; the parts of the loaded model.
std::vector<std::string> LoadedSessionOf(const std::string& feed, const std::string& text, size_t teamCar) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvane_loaded_session_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "Loaded_Session.abs").string();
  const std::string savedDatabases = DatabasesFolder;
  const std::string savedTeamCars = TeamCarNumbers;
  CloseSessionDatabase();
  LoadedSessionEmptyModel();
  DatabasesFolder = folder.string() + "/";
  std::string why;
  EXPECT_TRUE(DbDatabase::CreateDatabaseFile(file, &why)) << why;
  EXPECT_TRUE(OpenExactSessionDatabase(file, true, &why)) << why;
  TRMON decoder;
  decoder.CreateFilters(std::string());
  const TLogDecodeResult result = DecodeLogText(decoder, text);
  EXPECT_FALSE(result.DatabaseFailed) << result.Message;
  EXPECT_GT(LiveCompetitors.size(), teamCar);
  const std::string team = teamCar < LiveCompetitors.size() ? LiveCompetitors[teamCar].Number : std::string();
  CloseSessionDatabase();

  const TTrackData track = TrackData;
  LoadedSessionEmptyModel();
  TrackData = track;
  TeamCarNumbers = team;
  EXPECT_TRUE(OpenExactSessionDatabase(file, false, &why)) << why;
  LoadSession(nullptr);
  std::vector<std::string> lines = LoadedSessionParts(feed);

  CloseSessionDatabase();
  LoadedSessionEmptyModel();
  TeamCarNumbers = savedTeamCars;
  TeamCarIndex = -1;
  TeamCarInfo = TCompetitorInfo();
  DatabasesFolder = savedDatabases;
  std::filesystem::remove_all(folder);
  return lines;
}

std::vector<std::string> LoadedSessionFixture() { return FixtureLines("tests/store/fixtures/LoadedSession.txt"); }

TEST(LoadedSession, LoadedModelIsTheOneOfTheFixture) {
  struct TCase {
    const char* Feed;
    std::string Text;
    size_t TeamCar;  // the car chosen as team car, by its place in the decoded list
  };
  const TCase cases[] = {
      {"sebring4", LoadedSessionFeedText("2009_Sebring_ALMS_Session_4.txt"), 3},
      {"generated", LoadedSessionGeneratedRace(), 5},
      {"long", LoadedSessionLongRace(), 1},
  };
  std::vector<std::string> found;
  for (const TCase& c : cases) {
    ASSERT_FALSE(c.Text.empty()) << c.Feed;
    for (std::string& line : LoadedSessionOf(c.Feed, c.Text, c.TeamCar)) found.push_back(std::move(line));
  }
  if (const char* out = std::getenv("KORVANE_WRITE_LOADED_SESSION")) {
    WriteFixtureLines(out, "feed part entries digest", found);
    GTEST_SKIP() << "fixture written to " << out;
  }
  const std::vector<std::string> expected = LoadedSessionFixture();
  ASSERT_FALSE(expected.empty()) << "no fixture";
  EXPECT_EQ(expected, found);
}

}  // namespace
