#pragma once
// A hand-made live session for the load and snapshot tests: a 2-mile track
// with three sections, cars with laps, section times, crossings and stints,
// and flag periods.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveFlags.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/TrackSections.h"

struct TSampleOptions {
  int Cars = 3;
  int Laps = 5;
  std::string SessionCode = "R1";
};

inline void BuildSampleTrack() {
  TrackData.TrackName = "Sample Raceway";
  TrackData.Venue = "Sample";
  TrackData.SessionCode = "R1";
  TrackData.Length = 2;
  TrackData.SSections = 3;
  TSectionData s1{}, s2{}, s3{};
  s1.Name = "S01", s1.Length = 0.5, s1.StartLine = "T1", s1.EndLine = "T2", s1.SectionType = "S";
  s2.Name = "S02", s2.Length = 0.75, s2.StartLine = "T2", s2.EndLine = "T3", s2.SectionType = "S";
  s3.Name = "S03", s3.Length = 0.75, s3.StartLine = "T3", s3.EndLine = "T1", s3.SectionType = "S";
  for (TSectionData* s : {&s1, &s2, &s3}) s->StartDistance = s->EndDistance = -1;
  TrackData.SectionList = {s1, s2, s3};
  TrackData.Sections = 3;
  // The pit lane runs beside the last section, from P3 to P2 across the line.
  TrackData.ControlLine = "T1";
  TrackData.PitControlLine = "P1";
  PitInLine = "P3";
  PitOutLine = "P2";
  // Each build starts from the lists the last one left (the first names the
  // pit control line "P1", the next adds it, the acceleration lane gets its
  // end line...): build until the order of sections and lines holds.
  auto order = [] {
    std::string names;
    for (const TSectionData& s : TrackData.SectionList) names += s.Name + ",";
    for (const TTimeLine& l : TrackData.TimeLines) names += l.Name + ",";
    return names;
  };
  for (int i = 0; i < 8; ++i) {
    const std::string before = order();
    BuildTrackSections(true);
    if (order() == before) break;
  }
}

// Lap time of car c on lap l: every car a little slower, lap 3 the fastest.
inline int64_t SampleLapTime(int c, int l) { return 90000 + c * 700 + (l == 3 ? -1500 : l * 37); }

inline void BuildSampleSession(const TSampleOptions& o = {}) {
  LiveSession.SessionCode = o.SessionCode;
  LiveSession.EventName = "Twelve Hours";
  LiveSession.RunName = "Race";
  LiveSession.RunType = "R";
  LiveSession.TrackName = TrackData.TrackName;
  LiveSession.TrackLength = TrackData.Length;
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;
  LiveSession.TrackStatus = "G";
  BuildSampleTrack();
  const int sections = static_cast<int>(TrackData.SectionList.size());
  const std::vector<std::string> classes{"GTP", "GTD"};
  for (int c = 0; c < o.Cars; ++c) {
    TCompetitorInfo car{};
    car.Number = std::to_string(c + 1);
    car.CarNumber = car.Number;
    car.FirstName = "First" + car.Number;
    car.LastName = "Last " + car.Number;
    car.TeamName = "Team Ü " + car.Number;
    car.ClassName = classes[c % 2];
    car.ClassIndex = -1;
    car.Laps = o.Laps;
    car.Rank = c + 1;
    car.StartPosition = c + 1;
    car.Status = "Active";
    car.TrackStatus = "G";
    int64_t elapsed = 0;
    car.LapTimes.resize(o.Laps + 1);
    for (int l = 1; l <= o.Laps; ++l) {
      TLapTimes& lap = car.LapTimes[l];
      lap.Lap = l;
      lap.LapTime = SampleLapTime(c, l);
      elapsed += lap.LapTime;
      lap.ElapsedTime = elapsed;
      lap.TOD = 36000000 + elapsed;
      lap.Rank = c + 1;
      lap.LapStatus = "T";
      lap.TrackStatus = l == 2 ? "Y" : "G";
      lap.Driver = "Driver " + car.Number;
      lap.Sections.resize(sections);
      for (int s = 0; s < sections; ++s) {
        const TSectionData& sec = TrackData.SectionList[s];
        // Standard sections, and the acceleration lane ("SP").
        if (sec.SectionType.find('S') == std::string::npos) continue;
        TSectionTimes& st = lap.Sections[s];
        st.Lap = l;
        st.Section = sec.Name;
        st.SectionTime = static_cast<int32_t>(lap.LapTime / 3 + s);
        st.ElapsedTime = static_cast<int32_t>(elapsed);
        st.TrackStatus = lap.TrackStatus;
      }
      for (size_t t = 0; t < TrackData.TimeLines.size(); ++t) {
        TCrossingInfo x{};
        x.Car = car.Number;
        x.TimeLine = TrackData.TimeLines[t].Name;
        x.Lap = l;
        x.ElapsedTime = elapsed - 1000 * static_cast<int64_t>(t);
        x.TOD = 36000000 + x.ElapsedTime;
        x.CrossingStatus = "T";
        x.TrackStatus = lap.TrackStatus;
        lap.Crossings.push_back(x);
      }
    }
    car.ElapsedTime = elapsed;
    car.LapTime = car.LapTimes[o.Laps].LapTime;
    car.FastLap = o.Laps >= 3 ? 3 : 1;
    car.FastTime = o.Laps >= 1 ? car.LapTimes[car.FastLap].LapTime : 0;
    if (o.Laps >= 1) car.BestLap = car.LapTimes[car.FastLap];
    TStint stint{};
    stint.SessionCode = o.SessionCode;
    stint.Number = car.Number;
    stint.DriverName = "Driver " + car.Number;
    stint.StartLap = 0;
    stint.EndLap = o.Laps;
    stint.StartTime = 0;
    stint.EndTime = static_cast<int32_t>(elapsed);
    stint.Duration = stint.EndTime;
    stint.Status = "COMPLETED";
    car.Stints.push_back(stint);
    LiveCompetitors.push_back(std::move(car));
  }
  PositionOrder.assign(1, TScoreboard{});
  for (int c = 0; c < o.Cars; ++c) PositionOrder.push_back(TScoreboard{c, o.Laps});
  TFlagInfo green{}, yellow{};
  green.TrackStatus = "G";
  green.ElapsedTime = 0;
  green.Comment = "Start";
  yellow.TrackStatus = "Y";
  yellow.ElapsedTime = 180000;
  yellow.Leader = "1";
  FlagPeriods = {green, yellow};
}

// Whether two lap lists hold the same stored laps: times, flags, drivers,
// section times and crossings (the derived gap minima are left out: lap
// validity recomputes them after every load).
inline bool SameStoredLaps(const TLapTimesArray& a, const TLapTimesArray& b) {
  if (a.size() != b.size()) return false;
  for (size_t l = 0; l < a.size(); ++l) {
    const TLapTimes &x = a[l], &y = b[l];
    if (x.Lap != y.Lap || x.LapTime != y.LapTime || x.ElapsedTime != y.ElapsedTime || x.TOD != y.TOD ||
        x.LapStatus != y.LapStatus || x.TrackStatus != y.TrackStatus || x.Driver != y.Driver ||
        x.Sections.size() != y.Sections.size() || x.Crossings.size() != y.Crossings.size())
      return false;
    for (size_t s = 0; s < x.Sections.size(); ++s)
      if (x.Sections[s].Section != y.Sections[s].Section || x.Sections[s].SectionTime != y.Sections[s].SectionTime)
        return false;
    // Each crossing at the place of its line in the track of its model (a
    // loaded track may order its lines otherwise): the same crossings by line.
    const auto byLine = [](const TLapTimes& lap) {
      std::vector<std::pair<std::string, int64_t>> out;
      for (const TCrossingInfo& c : lap.Crossings)
        if (!c.TimeLine.empty()) out.emplace_back(c.TimeLine, c.ElapsedTime);
      std::sort(out.begin(), out.end());
      return out;
    };
    if (byLine(x) != byLine(y)) return false;
  }
  return true;
}
