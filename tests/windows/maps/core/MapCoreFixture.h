#pragma once
// A track map of the test's own: a temporary folder holding the map point
// file "track.csv" (its definition file "track.ini" beside it), the live
// model at its start values, the map core's shared state emptied, and the
// windows' hooks recording what they were asked. Every hook also notes
// whether FeedBufferLock was held by the thread that called it (another
// thread tries the lock), since no question or layout may wait under it.

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "common/DataFolder.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "tests/platform/db/TempDir.h"
#include "tests/support/FeedLockHeld.h"
#include "tests/windows/maps/core/MapGeometryReset.h"
#include "windows/maps/core/TrackMapData.h"

class MapCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDataFolder_ = DataFolder;
    DataFolder = dir_.Path() + "/";
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    ResetMapGeometry();
    BlendTrack.clear();
    PrimaryMapView = TMapViewState{};
    PrimaryMapView.Primary = true;
    TrackMapFile = MapFile("track.csv");
    WriteText(TrackMapFile, "0,0,0\n");
    TrackMapHooks = TTrackMapHooks{};
    TrackMapHooks.ShowMessage = [this](const std::string& Text) {
      Shown.push_back(Text);
      LockHeldInHook |= FeedLockHeldElsewhere();
    };
    TrackMapHooks.LayoutMaps = [this] {
      ++Layouts;
      LockHeldInHook |= FeedLockHeldElsewhere();
    };
    oldSink_ = SetDebugLogSink([this](std::string_view Line) { Debug.emplace_back(Line); });
  }
  void TearDown() override {
    SetDebugLogSink(oldSink_);
    TrackMapHooks = TTrackMapHooks{};
    ResetLiveModel();
    TrackPoints.clear();
    PitPoints.clear();
    DataFolder = savedDataFolder_;
  }

  std::string MapFile(const std::string& name) const { return dir_.File(name); }
  std::string DefinitionFile() const { return dir_.File("track.ini"); }
  static void WriteText(const std::string& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  static std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  IniFile Definition() const { return IniFile(DefinitionFile()); }
  size_t DebugLines(const std::string& part) const {
    size_t n = 0;
    for (const std::string& l : Debug) n += l.find(part) != std::string::npos;
    return n;
  }

  std::vector<std::string> Shown;
  std::vector<std::string> Debug;
  int Layouts = 0;
  bool LockHeldInHook = false;

 private:
  TempDir dir_;
  std::string savedDataFolder_;
  TDebugLogSink oldSink_;
};

inline TSectionData Section(const std::string& name, double miles, const std::string& start, const std::string& end,
                            const std::string& type, double endDistance = -1) {
  TSectionData s{};
  s.Name = name;
  s.Alias = name;
  s.Length = miles;
  s.StartLine = start;
  s.EndLine = end;
  s.SectionType = type;
  s.StartDistance = -1;
  s.EndDistance = endDistance;
  return s;
}

inline TTimeLine Line(const std::string& name, double distance, bool pit = false) {
  TTimeLine l{};
  l.Name = name;
  l.TrackLine = name;
  l.AKSLoopName = name;
  l.LapDistance = distance;
  l.Pit = pit;
  return l;
}

inline int32_t SectionAt(const std::string& name) {
  for (size_t i = 0; i < TrackData.SectionList.size(); ++i)
    if (TrackData.SectionList[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}
