/*
 * Puts the global live model into a small known state before and after a test, and offers static
 * helpers that write straight into it. MakeTrack fills the lines and sections, AddCar the car
 * list, while Crossing builds a record that a test passes on to the code under test. Since the
 * state is global, a test that loops over cases calls ResetModel itself between them.
 */
#pragma once
// A small hand-made session for the section, best, validity, pass and flag
// tests: a track of named lines and sections, cars, and crossings built the
// way the line-crossing reader builds them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveFlags.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

// The lines are given by name, as in TSectionData, so a section may be defined without knowing any
// line index.
struct SectionDef {
  std::string Name;
  std::string StartLine;
  std::string EndLine;
  std::string Type = "S";
};

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetModel(); }
  void TearDown() override { ResetModel(); }

  static void ResetModel() {
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.ElapsedSeconds = 100;
    LiveSession.TrackStatus = "G";
    LiveSession.RunType = "P";
    LiveSession.Decimals = 3;
    TrackData.ControlLineIndex = -1;
    // Slot 0 of an order holds no car; positions count from slot 1.
    PositionOrder.assign(1, TScoreboard{});
    BestLapOrder.assign(1, TScoreboard{});
    QRollingOrder.assign(1, TScoreboard{});
  }

  // Lines by name (a name beginning "P" is a pit-lane line), then sections.
  static void MakeTrack(const std::vector<std::string>& lines, const std::vector<SectionDef>& sections,
                        const std::string& controlLine = {}) {
    // Lines and sections are appended, so a second call without a reset adds to the first track.
    for (const auto& name : lines) {
      TTimeLine line;
      line.Name = name;
      line.AKSLoopName = name;
      line.Pit = !name.empty() && name[0] == 'P';
      TrackData.TimeLines.push_back(line);
    }
    for (const auto& def : sections) {
      TSectionData s;
      s.Name = def.Name;
      s.StartLine = def.StartLine;
      s.EndLine = def.EndLine;
      s.SectionType = def.Type;
      TrackData.SectionList.push_back(s);
    }
    TrackData.ControlLine = controlLine;
    // Looked up after the lines are in place; a name that is not among them gives -1.
    TrackData.ControlLineIndex = LineIndex(controlLine);
  }

  static int32_t LineIndex(const std::string& name) {
    for (size_t i = 0; i < TrackData.TimeLines.size(); ++i)
      if (TrackData.TimeLines[i].Name == name) return static_cast<int32_t>(i);
    return -1;
  }

  // Returns the element inside the list, so finish with the reference before adding another car.
  static TCompetitorInfo& AddCar(const std::string& number, int32_t classIndex = -1) {
    TCompetitorInfo c;
    c.Number = number;
    c.CarNumber = number;
    c.ClassIndex = classIndex;
    c.Status = "Active";
    c.ElapsedTime = -1;
    c.CurrentLap = 1;
    // Counted before the push: the first car gets rank 1, the second rank 2.
    c.Rank = static_cast<int32_t>(LiveCompetitors.size()) + 1;
    LiveCompetitors.push_back(c);
    return LiveCompetitors.back();
  }

  // A crossing as the line-crossing reader hands it on: time of day in ms.
  static TCrossingInfo Crossing(const std::string& line, int64_t tod, int64_t elapsed, const std::string& flag = "G",
                                int32_t lap = 1) {
    TCrossingInfo x;
    x.TimeLine = line;
    x.TOD = tod;
    x.ElapsedTime = elapsed;
    x.TrackStatus = flag;
    // The same naming rule as in MakeTrack: "P1" gives "P", while "T1" or an empty name gives "T".
    x.CrossingStatus = !line.empty() && line[0] == 'P' ? "P" : "T";
    x.Lap = lap;
    return x;
  }

  // A lap or section the car has no entry for reads as -1, so a test fails on the value instead of
  // indexing out of range.
  static int32_t SectionTimeOf(const TCompetitorInfo& c, int32_t lap, int32_t section) {
    if (lap < 0 || lap >= static_cast<int32_t>(c.LapTimes.size())) return -1;
    const auto& secs = c.LapTimes[lap].Sections;
    if (section < 0 || section >= static_cast<int32_t>(secs.size())) return -1;
    return secs[section].SectionTime;
  }
};
