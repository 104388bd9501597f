#pragma once
// The track the map window tests draw on: a straight track of 300 metres,
// one pixel a metre along row 100 from x 50 (no pit lane), and the hooks
// every test window takes (its data folder, its clock, whether it is the
// primary map, a 1920 x 1080 desktop).

#include <QRect>

#include <functional>
#include <string>

#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "windows/maps/window/TrackMapWindow.h"

inline void BuildStraightMapTrack() {
  TrackPoints.clear();
  PitPoints.clear();
  for (int i = 0; i < 300; ++i) TrackPoints.push_back(TTrackArray{double(i), double(50 + i), 100, 0, 0});
  TrackData.Length = 300 / 1609.344;
  TrackData.MapLapLength = 299;
}

// The one timing line, "SF", at the start of the straight.
inline void AddStraightMapStartLine() {
  TTimeLine SF{};
  SF.Name = "SF";
  TrackData.TimeLines = {SF};
}

inline TfrmCarTracker::THooks StraightMapHooks(const std::string& DataDir, std::function<TDateTime()> Clock,
                                               bool Primary) {
  TfrmCarTracker::THooks H;
  H.DataFolder = [Folder = DataDir + "/"] { return Folder; };
  H.Clock = std::move(Clock);
  H.IsPrimary = [Primary](const TfrmCarTracker&) { return Primary; };
  H.PrimaryExists = [] { return true; };
  H.Desktop = [] { return QRect(0, 0, 1920, 1080); };
  return H;
}
