/*
 * Places a car in a track section from the timing line it crossed last, sorts laps and integers in
 * place, fills the shared chart colours and looks up a driver's grade. These jobs do not call one
 * another. Section resolution reads the track's section list and writes its result into the car's
 * record. ColorList is replaced as a whole on each build, so references to its entries do not
 * outlast a rebuild.
 */
#include "model/Housekeeping.h"

#include <algorithm>
#include <cmath>

#include "common/Colors.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LapRecords.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"
#include "model/ViewAccess.h"

std::vector<uint32_t> ColorList;

void ResolveCurrentSection(TCompetitorInfo& c) {
  // A copy, because LastLineName is overwritten further down while the last loop still compares
  // against the line really crossed.
  const std::string line = c.Live.LastLineName;
  if (line.empty()) {
    c.Live.CurrentSection = FindSection(PitSectionName);
    return;
  }
  c.Live.LastTimeLine = FindTimeLine(line, false);
  const auto& sections = TrackData.SectionList;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].Active && sections[i].StartLine == line) {
      c.Live.CurrentSection = int32_t(i);
      return;
    }
  }
  size_t ended = sections.size();
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].Active && sections[i].EndLine == line) {
      ended = i;
      break;
    }
  }
  // A line that neither starts nor ends an active section leaves the current section as it was.
  if (ended == sections.size()) return;
  c.Live.LastLineName = sections[ended].StartLine;
  if (c.CurrentLap >= 0 && size_t(c.CurrentLap) < c.LapTimes.size()) {
    const auto& times = c.LapTimes[c.CurrentLap].Sections;
    if (ended < times.size()) {
      // The lap's entry of that section: at the section's place, unless the
      // laps still wait for their realignment to a new section order.
      const std::string& name = sections[ended].Name;
      const TSectionTimes* entry = &times[ended];
      if (!entry->Section.empty() && entry->Section != name) {
        static const TSectionTimes none{};
        entry = &none;
        for (const TSectionTimes& e : times)
          if (e.Section == name) {
            entry = &e;
            break;
          }
      }
      // The section's start time is its end time less its duration: elapsed 50000 with a section
      // time of 20000 gives 30000.
      c.LastLineTime = int64_t(entry->ElapsedTime) - entry->SectionTime;
    }
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    // Skips sections ending at the crossed line, or the car would be put back into the one it just
    // finished. With L1 to P and L1 to L2 active and none starting at P, a crossing of P steps
    // back to L1 and picks L1 to L2.
    if (sections[i].Active && sections[i].StartLine == c.Live.LastLineName && sections[i].EndLine != line) {
      c.Live.CurrentSection = int32_t(i);
      return;
    }
  }
}

namespace {
// The sort key of a lap: a lap without a time counts as the longest lap.
int64_t LapKey(const TLapTimes& lap) { return lap.LapTime == 0 ? kNoTime : lap.LapTime; }
}  // namespace

void QuickSortLapsByTime(TLapTimesArray& laps, int32_t lo, int32_t hi) {
  if (lo < 0 || hi >= int32_t(laps.size()) || lo >= hi) return;
  int32_t i = lo, j = hi;
  // The key is held by value since swaps may move the pivot lap. Both scans stop on equal keys,
  // which keeps them inside the range; laps with equal times may change order.
  const int64_t pivot = LapKey(laps[size_t(lo + hi) / 2]);
  while (i <= j) {
    while (LapKey(laps[i]) < pivot) ++i;
    while (pivot < LapKey(laps[j])) --j;
    if (i <= j) {
      std::swap(laps[i], laps[j]);
      ++i;
      --j;
    }
  }
  if (lo < j) QuickSortLapsByTime(laps, lo, j);
  if (i < hi) QuickSortLapsByTime(laps, i, hi);
}

void SortLapsByTime(TLapTimesArray& laps) {
  if (laps.size() < 2) return;
  QuickSortLapsByTime(laps, 0, int32_t(laps.size()) - 1);
}

void QuickSortIntegers(std::vector<int32_t>& values, int32_t lo, int32_t hi) {
  if (lo < 0 || hi >= int32_t(values.size()) || lo >= hi) return;
  int32_t i = lo, j = hi;
  const int32_t pivot = values[size_t(lo + hi) / 2];
  while (i <= j) {
    while (values[i] < pivot) ++i;
    while (pivot < values[j]) --j;
    if (i <= j) {
      std::swap(values[i], values[j]);
      ++i;
      --j;
    }
  }
  if (lo < j) QuickSortIntegers(values, lo, j);
  if (i < hi) QuickSortIntegers(values, i, hi);
}

void SortIntegers(std::vector<int32_t>& values, int32_t high) {
  if (high < 1) return;
  // high is an inclusive index, cut to the last entry; an empty list gives -1, which the sort
  // ignores.
  high = std::min<int32_t>(high, int32_t(values.size()) - 1);
  QuickSortIntegers(values, 0, high);
}

void BuildColorList(int32_t n, double hue, double lightness, double saturation) {
  static constexpr double kLightness[] = {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.55, 0.45, 0.65, 0.35};
  ColorList.assign(size_t(std::max(n, 0)), 0);
  for (int32_t i = 0; i < n; ++i) {
    float h = float(hue);
    if (hue == 0) {
      const double x = (i + 1) * 0.618033988749895;
      // Keeps the fractional part, so hues run 0.618, 0.236, 0.854 and neighbouring entries lie
      // far apart.
      h = float(x - std::floor(x));
    }
    float l = float(lightness);
    if (lightness == 0) {
      // Entries 0 to 12 get lightness 0.3, 13 to 25 get 0.4; from entry 130 on it stays 0.5.
      const int32_t block = i / 13;
      l = float(block < 10 ? kLightness[block] : 0.5);
    }
    ColorList[i] = HslToColor(h, float(saturation), l);
  }
}

void BuildCarColorList() { BuildColorList(99, 0, 0, 1.0); }

std::string DriverLicenseText(std::string_view name, const TCompetitorInfo& c) {
  // The driver look-up of AddDriver without adding: an unknown driver would
  // be appended with an empty grade, so its text is empty.
  for (const auto& driver : c.Drivers) {
    if (driver.DisplayName == name) return driver.Grade;
  }
  return {};
}
