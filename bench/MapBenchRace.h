#pragma once
// The track the map benchmarks draw on: an oval-ish circuit (a stretched
// circle with a wobble, one point per metre), a straight pit lane beside it,
// 300-metre sections and evenly spaced timing lines, plus the start-up of a
// map window at 1000 x 600. Each benchmark takes the parts it measures.

#include <QApplication>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "windows/maps/window/TrackMapWindow.h"

// Fills TrackPoints with Points points and sets the track length to match.
inline void BuildMapBenchTrack(int Points) {
  TrackPoints.resize(static_cast<size_t>(Points));
  for (int i = 0; i < Points; ++i) {
    const double a = 2 * std::numbers::pi * i / Points;
    TrackPoints[static_cast<size_t>(i)] =
        TTrackArray{double(i), 1500 * std::sin(a) + 60 * std::sin(7 * a), 800 * std::cos(a), 0, 0};
  }
  TrackData.Length = Points / kMetresPerMile;
}

// A straight pit lane of Points points along the top of the oval.
inline void BuildMapBenchPitLane(int Points) {
  PitPoints.resize(static_cast<size_t>(Points));
  for (int i = 0; i < Points; ++i) PitPoints[static_cast<size_t>(i)] = TTrackArray{double(i), double(i) - 200, 760, 0, 0};
}

// Count sections "S1", "S2", ... of 300 metres each; WithAlias gives each its
// name as its alias too.
inline void AddMapBenchSections(int Count, bool WithAlias) {
  for (int s = 0; s < Count; ++s) {
    TSectionData S{};
    S.Name = "S" + std::to_string(s + 1);
    if (WithAlias) S.Alias = S.Name;
    S.SectionType = "S";
    S.Length = 300 / kMetresPerMile;
    S.EndDistance = 300.0 * (s + 1);
    TrackData.SectionList.push_back(S);
  }
}

// Count timing lines "L0", "L1", ... every 500 metres.
inline void AddMapBenchTimeLines(int Count, bool NewCrossing) {
  for (int l = 0; l < Count; ++l) {
    TTimeLine L{};
    L.Name = L.TrackLine = "L" + std::to_string(l);
    L.LapDistance = 500.0 * l;
    L.NewCrossing = NewCrossing;
    TrackData.TimeLines.push_back(L);
  }
}

// The hooks of a map window that reads Clock and is the primary map or not.
inline TfrmCarTracker::THooks MapBenchHooks(std::function<TDateTime()> Clock, bool Primary) {
  TfrmCarTracker::THooks H;
  H.Clock = std::move(Clock);
  H.IsPrimary = [Primary](const TfrmCarTracker&) { return Primary; };
  H.PrimaryExists = [] { return true; };
  return H;
}

// Shows the window at 1000 x 600 and lays it out once, as the first resize
// after it opens does.
inline void ShowMapBenchWindow(TfrmCarTracker& W) {
  W.resize(1000, 600);
  W.show();
  QApplication::processEvents();
  W.FormResize();
}
