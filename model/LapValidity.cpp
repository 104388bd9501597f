#include "model/CompetitorRecords.h"
#include "model/LapValidity.h"

#include <algorithm>
#include <string>

#include "common/TimeUnits.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackOrder.h"
#include "model/LiveView.h"
#include "model/Orders.h"
#include "model/SectionBests.h"
#include "model/Settings.h"

namespace {

bool OnStraight(const std::string& lineName) {
  return StraightLines.empty() || StraightLines.find("," + lineName + ",") != std::string::npos;
}

// Lowers a minimum gap by a positive gap (a minimum of 0 is no minimum yet).
void Lower(int32_t& minimum, int64_t gap) {
  if (gap > 0 && (minimum == 0 || minimum > gap)) minimum = static_cast<int32_t>(gap);
}

std::string LineName(size_t index, const TCrossingInfo& crossing) {
  return index < TrackData.TimeLines.size() ? TrackData.TimeLines[index].Name : crossing.TimeLine.str();
}

void CheckCar(TCompetitorInfo& C, size_t N, int64_t noTime) {
  SectionBestsChanged(C);
  C.NonTowFastTime = 9999999;
  C.NonTowFastLap = -1;
  C.NonTowRank = 0;
  C.BestNonTowLap = TLapTimes{};
  C.BestNonTowLap.Sections.resize(N);
  C.BestNonTowLap.Crossings.resize(TrackData.TimeLines.size());
  for (auto& e : C.BestNonTowLap.Sections) e.SectionTime = static_cast<int32_t>(noTime);
  if (C.BestSectors.Sections.size() < N) C.BestSectors.Sections.resize(N);
  for (auto& e : C.BestSectors.Sections) e.SectionTime = static_cast<int32_t>(noTime);

  const int32_t last = std::min<int32_t>(C.Laps, static_cast<int32_t>(C.LapTimes.size()) - 1);
  const int32_t control = TrackData.ControlLineIndex;
  for (int32_t j = 1; j <= last; ++j) {
    TLapTimes& lap = C.LapTimes[j];
    lap.MinimumGap = lap.GapOnTrack != 0 ? lap.GapOnTrack : static_cast<int32_t>(C.LapTime);
    lap.MinGapOnStraights = static_cast<int32_t>(C.LapTime);

    for (size_t s = 0; s < lap.Sections.size(); ++s) {
      const TSectionTimes& e = lap.Sections[s];
      if (e.GapOnTrack > 0 && e.GapOnTrack < lap.MinimumGap) lap.MinimumGap = e.GapOnTrack;
      if (TowFilter && (e.GapOnTrack <= 0 || e.GapOnTrack <= TowThreshold)) continue;
      if (IgnoreInLapSectionTimes && lap.LapStatus != "T") continue;
      if (s >= C.BestSectors.Sections.size()) continue;
      if (e.SectionTime <= 0 || e.SectionTime >= C.BestSectors.Sections[s].SectionTime) continue;
      if (s >= MinimumSectionTimes.size()) continue;
      // A time faster than the section allows at 250 mph is a timing fault.
      const int32_t minimum = MinimumSectionTimes[s].SectionTime;
      if (minimum < 1 || e.SectionTime >= minimum) C.BestSectors.Sections[s] = e;
    }

    for (size_t l = 0; l < lap.Crossings.size(); ++l) {
      const TCrossingInfo& x = lap.Crossings[l];
      Lower(lap.MinimumGap, x.GapOnTrack);
      if (OnStraight(LineName(l, x))) Lower(lap.MinGapOnStraights, x.GapOnTrack);
    }
    // The control-line crossing that ends lap j is stored with lap j + 1.
    if (control >= 0 && OnStraight(TrackData.ControlLine) && j + 1 < static_cast<int32_t>(C.LapTimes.size()) &&
        control < static_cast<int32_t>(C.LapTimes[j + 1].Crossings.size()))
      Lower(lap.MinGapOnStraights, C.LapTimes[j + 1].Crossings[control].GapOnTrack);

    // The best non-tow lap: the fastest lap not driven in a tow nor marked by
    // the user. Its time must be plausible: longer than the track allows at
    // 250 mph, and not faster than the car's best lap unless it is a track
    // lap faster than the stored best lap. Time, lap number and the copy of
    // the lap always describe the same lap.
    const bool marked = lap.LapStatus == "INVALIDATED" || lap.LapStatus == "TOWLAP";
    const bool noTow = lap.MinGapOnStraights > TowThreshold;
    const bool plausible = lap.LapTime > TrackData.MinLapTime &&
                           (lap.LapTime >= C.FastTime || (lap.LapStatus == "T" && lap.LapTime < C.BestLap.LapTime));
    if (lap.LapTime > 0 && !marked && noTow && plausible &&
        (C.NonTowFastTime == 0 || C.NonTowFastTime >= lap.LapTime)) {
      C.NonTowFastTime = static_cast<int32_t>(lap.LapTime);
      C.NonTowFastLap = j;
      C.BestNonTowLap = lap;
      C.BestNonTowLap.Lap = j;
    }
  }

  if (C.NonTowFastTime == 9999999) {
    C.NonTowFastTime = 0;
    C.NonTowFastLap = 0;
    if (TowFilter) {
      C.BestLap.Lap = 0;
      C.FastTime = 0;
    }
  }
  if (C.BestLap.Lap > 0 && C.BestLap.Lap < static_cast<int32_t>(C.LapTimes.size()))
    C.BestLap = C.LapTimes[C.BestLap.Lap];

  // Sections without a best hold the one-hour filler: no optimal lap yet.
  C.BestSectors.LapTime = OptimalLapTime(C.BestSectors);
  for (size_t s = 0; s < N; ++s) {
    const TSectionTimes& best = C.BestSectors.Sections[s];
    TSectionTimes& sess = SessionBestSectors.Sections[s];
    if (best.SectionTime >= 1 && best.SectionTime < sess.SectionTime) {
      sess = best;
      sess.Section = C.Number;
    }
  }

  if (C.FastLap > 0 && C.FastLap < static_cast<int32_t>(C.LapTimes.size())) C.BestLap = C.LapTimes[C.FastLap];
  if (C.Number == TeamCarInfo.Number) RefreshTeamCarInfo(C);
}

}  // namespace

void CheckLapValidity() { CheckLapValidity(nullptr); }

void CheckLapValidity(const std::function<void()>& BetweenCars) {
  const size_t N = TrackData.SectionList.size();
  const int64_t k = TimeFactorOrOne(LiveSession.TimeFactor);
  const int64_t noTime = k * 3600000;
  SessionBestSectors.Sections.assign(N, TSectionTimes{});
  for (auto& e : SessionBestSectors.Sections) e.SectionTime = static_cast<int32_t>(noTime);

  ArrayOfCompetitors& view = ViewCompetitors ? *ViewCompetitors : LiveCompetitors;
  for (auto& car : view) {
    CheckCar(car, N, noTime);
    if (BetweenCars) BetweenCars();
  }

  SessionBestSectors.LapTime = OptimalLapTime(SessionBestSectors);
  BuildNonTowOrder();
}

void SetMinimumSectionTime(size_t Entry, int32_t Time) {
  if (Entry >= MinimumSectionTimes.size()) return;
  MinimumSectionTimes[Entry].SectionTime = Time;
  CheckLapValidity();
}
