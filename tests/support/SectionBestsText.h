// The field's section bests as text lines, car by car: the best, optimal and
// rolling laps and their difference records with each section's time and
// rank, for comparing what two ways of keeping the bests wrote.
#pragma once

#include <string>
#include <vector>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"

inline std::vector<std::string> FieldSectionBestsText() {
  std::vector<std::string> out;
  auto add = [&out](const TCompetitorInfo& c, const char* name, const TLapTimes& lap) {
    std::string line =
        c.Number + " " + name + " lap " + std::to_string(lap.LapTime) + " rank " + std::to_string(lap.Rank) + ":";
    for (const TSectionTimes& e : lap.Sections)
      line += " " + e.Section + "=" + std::to_string(e.SectionTime) + "/" + std::to_string(e.SectionRank);
    out.push_back(line);
  };
  for (const TCompetitorInfo& c : LiveCompetitors) {
    add(c, "best", c.BestLap);
    add(c, "optimal", c.BestSectors);
    add(c, "rolling", c.BestRollingLap);
    add(c, "best-delta", c.BestLapDelta);
    add(c, "optimal-delta", c.BestSectorsDelta);
    add(c, "class-delta", c.BestSectorsClassDelta);
    add(c, "rolling-delta", c.BestRollingLapDelta);
  }
  return out;
}
