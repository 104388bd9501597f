#pragma once
// Tracks for the track-section tests: sections and timing lines made by
// hand, found by name, and a data folder of the test's own (removed
// afterwards) with the live model at its start values.

#include <gtest/gtest.h>

#include <string>

#include "common/DataFolder.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackRecords.h"
#include "tests/platform/db/TempDir.h"

// The live model at its start values, with time factor 1 and every order
// cut to slot 0.
inline void ResetStoreModel() {
  ResetLiveModel();
  LiveSession.TimeFactor = 1;
  for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                    &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
    order->assign(1, TScoreboard{});
}

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDataFolder_ = DataFolder;
    DataFolder = dir_.Path() + "/";
    ResetStoreModel();
  }
  void TearDown() override {
    ResetStoreModel();
    DataFolder = savedDataFolder_;
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
  std::string savedDataFolder_;
};

inline TSectionData MakeSection(const std::string& name, double miles, const std::string& start, const std::string& end,
                                const std::string& type, double startDistance = -1, double endDistance = -1) {
  TSectionData s{};
  s.Name = name;
  s.Length = miles;
  s.StartLine = start;
  s.EndLine = end;
  s.SectionType = type;
  s.StartDistance = startDistance;
  s.EndDistance = endDistance;
  return s;
}

inline TTimeLine MakeLine(const std::string& name, double distance, bool pit = false) {
  TTimeLine l{};
  l.Name = name;
  l.TrackLine = name;
  l.LapDistance = distance;
  l.Pit = pit;
  return l;
}

// Index of the named line or section, -1 when missing.
inline int LineIndex(const std::string& name) {
  for (size_t i = 0; i < TrackData.TimeLines.size(); ++i)
    if (TrackData.TimeLines[i].Name == name) return int(i);
  return -1;
}
inline int SectionIndex(const std::string& name) {
  for (size_t i = 0; i < TrackData.SectionList.size(); ++i)
    if (TrackData.SectionList[i].Name == name) return int(i);
  return -1;
}
