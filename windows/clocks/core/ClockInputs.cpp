// The copy a clock's tick takes of the model: only what its type reads, so
// a tick costs the same however long the race runs (the view list is
// walked by "Most Improved" alone).
#include "model/LiveFlags.h"
#include "model/LiveSessionRecord.h"
#include "model/ModelView.h"
#include "windows/clocks/core/ClockFaces.h"

namespace {

// Fields without a source in the competitor keep the defaults of TClockCar. The function reads
// nothing beyond the competitor passed in, so it serves the team car, the view's entry and the
// leader alike.
TClockCar CarOf(const TCompetitorInfo& C) {
  TClockCar Car;
  Car.Number = C.Number;
  Car.Rank = C.Rank;
  Car.Laps = C.Laps;
  Car.CurrentLap = C.CurrentLap;
  Car.ProjectedLaps = C.ProjectedLaps;
  Car.ElapsedTime = C.ElapsedTime;
  Car.FastTime = C.FastTime;
  Car.StartPosition = C.StartPosition;
  Car.RollingAverage = C.RollingAverage;
  Car.AverageLapOverride = C.AverageLapOverride;
  Car.Status = C.Status;
  Car.FuelCapacity = C.FuelCapacity;
  // Lap times are indexed by the lap number itself: a car with Laps at 5 needs at least six
  // entries. A negative or too high count leaves LastLapFuelUsed at its default.
  if (C.Laps >= 0 && static_cast<size_t>(C.Laps) < C.LapTimes.size())
    Car.LastLapFuelUsed = C.LapTimes[static_cast<size_t>(C.Laps)].FuelUsed;
  Car.HasPitStop = !C.PitStopList.empty();
  // Calling back() on an empty list is undefined, so HasPitStop tells readers whether LastPitStop
  // was filled.
  if (Car.HasPitStop) Car.LastPitStop = C.PitStopList.back();
  Car.EstimatedDistance = C.Live.EstimatedDistance;
  Car.CurrentSection = C.Live.CurrentSection;
  Car.LastLineName = C.Live.LastLineName;
  return Car;
}

}  // namespace

TClockInputs CopyClockInputs(const TModelView& View, TClockType Type, const TClockSettings& Settings) {
  TClockInputs In;
  In.View = View.ViewSession();
  In.Live = View.LiveSession();
  // The view's time factor is 1 when the session gives none.
  if (In.View.TimeFactor == 0) In.View.TimeFactor = 1;
  if (In.Live.TimeFactor == 0) In.Live.TimeFactor = 1;
  In.Team = CarOf(View.TeamCar());
  // Without an entry for the team car in the view, TeamEntry and TeamSectionName keep their
  // defaults, while Team is filled regardless.
  if (const TCompetitorInfo* E = View.ViewCar(View.TeamCarIndex())) {
    In.TeamEntry = CarOf(*E);
    const auto& Sections = View.Track().SectionList;
    const int32_t S = E->Live.CurrentSection;
    if (S >= 0 && static_cast<size_t>(S) < Sections.size()) In.TeamSectionName = Sections[static_cast<size_t>(S)].Name;
  }
  const TArrayOfScoreboard& Order = View.ViewOrder();
  In.OrderSize = Order.size();
  // Index 1 is taken as the leader, so a list of one entry has none and Leader stays at its
  // default.
  if (Order.size() >= 2)
    if (const TCompetitorInfo* L = View.ViewCarAt(Order, 1)) {
      In.Leader = CarOf(*L);
      In.LeaderValue = Order[1].Value;
    }
  const TArrayOfScoreboard& Best = View.BestLapOrder();
  In.BestLapP1Valid = Best.size() > 1 && View.ViewCarAt(Best, 1) != nullptr;
  if (Type == TClockType::MostImproved)
    for (const TCompetitorInfo& C : View.ViewCompetitors()) {
      // Three fields are filled here; the rest of each car stays at its default, so code that
      // reads Cars must not expect laps or times.
      TClockCar Car;
      Car.Number = C.Number;
      Car.Rank = C.Rank;
      Car.StartPosition = C.StartPosition;
      In.Cars.push_back(std::move(Car));
    }
  In.FlagPeriodCount = FlagPeriods.size();
  if (FlagPeriods.size() >= 2) {
    // The last entry is the current period and the one before it the previous: of three periods,
    // index 1 gives PreviousFlag and index 2 gives LastFlagStart.
    const TFlagInfo& Previous = FlagPeriods[FlagPeriods.size() - 2];
    In.PreviousFlag = Previous.TrackStatus;
    In.PreviousFlagStart = Previous.ElapsedTime;
    In.LastFlagStart = FlagPeriods.back().ElapsedTime;
  }
  if (Type == TClockType::BioMetric) {
    const int32_t I = View.FindLiveCar("37");
    In.BioMetricCarFound = I >= 0 && static_cast<size_t>(I) < View.ViewCompetitors().size();
  }
  In.LeaderAverageLapTime = ProjectionLapTime;
  In.PitStopTime = Settings.PitStopTime;
  In.FuelFlowRate = Settings.FuelFlowRate;
  In.ResultsDigits = Settings.ResultsDigits;
  return In;
}
