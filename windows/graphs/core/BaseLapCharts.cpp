// The lap charts against one base lap: accumulated difference at every
// timing line, and the difference of every standard section.

#include <algorithm>
#include <cstdint>
#include <string>

#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "windows/graphs/core/GapCharts.h"
#include "windows/graphs/core/LapCharts.h"

namespace {

constexpr double kMetresPerMile = 1609.344;
constexpr double kKmPerMile = 1.609344;

enum class TBaseChart { Lines, Sections };

struct TBaseChoice {
  bool Chosen = false;
  bool Zero = false;
  TLapTimes Lap;
  std::string Title;
};

bool InList(int64_t I, size_t Size) { return I >= 0 && static_cast<size_t>(I) < Size; }

TBaseChoice ChooseBase(TGraphCore& W) {
  TBaseChoice B;
  const std::vector<TCompetitorInfo>& View = W.Session().View();
  const auto P1 = [&]() -> int32_t {
    if (LiveSession.RunType == "R" && BestLapOrder.size() > 1) return BestLapOrder[1].CompetitorIndex;
    if (ViewScoreboard && ViewScoreboard->size() > 1) return (*ViewScoreboard)[1].CompetitorIndex;
    return -1;
  };
  const auto FromP1 = [&](TLapTimes TCompetitorInfo::*Field, const char* Title) {
    B.Chosen = true;
    B.Title = Title;
    const int32_t I = P1();
    if (InList(I, View.size())) B.Lap = View[static_cast<size_t>(I)].*Field;
  };
  const auto FromTeam = [&](TLapTimes TCompetitorInfo::*Field, const char* Title) {
    B.Chosen = true;
    B.Title = Title;
    const TCompetitorInfo& Team = W.Session().TeamCar();
    if (!Team.Number.empty() && InList(TeamCarIndex, View.size())) B.Lap = Team.*Field;
  };
  if (W.Checked(mnu::BaseLapBestLap)) {
    FromP1(&TCompetitorInfo::BestLap, "P1 Best Lap vs. ");
  } else if (W.Checked(mnu::BaseLapOptimalLap)) {
    FromP1(&TCompetitorInfo::BestSectors, "P1 Optimal Lap vs. ");
  } else if (W.Checked(mnu::BaseLapRollingLap)) {
    FromP1(&TCompetitorInfo::BestRollingLap, "P1 Best Rolling Lap vs. ");
  } else if (W.Checked(mnu::BaseLapSpecificLap)) {
    B.Chosen = true;
    B.Title = "#" + W.BaseLapCar + " Lap " + std::to_string(W.BaseLapNumber) + " vs. ";
    if (!W.BaseLapCar.empty()) {
      // Looked up without adding: the map of numbers is the live list's.
      const std::vector<TCompetitorInfo>& Live = W.Session().Searched ? W.Session().Searched() : View;
      int32_t I = -1;
      for (size_t J = 0; J < Live.size(); ++J)
        if (Live[J].Number == W.BaseLapCar) I = static_cast<int32_t>(J);
      if (InList(I, View.size()) && W.BaseLapNumber > 0) {
        const TCompetitorInfo& Car = View[static_cast<size_t>(I)];
        if (InList(W.BaseLapNumber, Car.LapTimes.size())) B.Lap = Car.LapTimes[static_cast<size_t>(W.BaseLapNumber)];
      }
    }
  } else if (W.Checked(mnu::BaseLapTeamBestLap)) {
    FromTeam(&TCompetitorInfo::BestLap, "Team Best Lap vs. ");
  } else if (W.Checked(mnu::BaseLapTeamOptimalLap)) {
    FromTeam(&TCompetitorInfo::BestSectors, "Team Optimal Lap vs. ");
  } else if (W.Checked(mnu::BaseLapTeamRollingLap)) {
    FromTeam(&TCompetitorInfo::BestRollingLap, "Team Best Rolling Lap vs. ");
  } else if (W.Checked(mnu::BaseLapZero)) {
    B.Chosen = true;
    B.Zero = true;
    B.Lap.Crossings.resize(TrackData.TimeLines.size());
    B.Lap.Sections.resize(TrackData.SectionList.size());
  }
  return B;
}

// The compare lap's title text ("" when no compare item is checked) and its
// lap of the car (empty when the car does not have it).
bool CompareText(const TGraphCore& W, std::string& Text) {
  if (W.Checked(mnu::CompareBestLap)) return Text += " Best Lap", true;
  if (W.Checked(mnu::CompareOptimalLap)) return Text += " Optimal Lap", true;
  if (W.Checked(mnu::CompareRollingLap)) return Text += " Best Rolling Lap", true;
  if (W.Checked(mnu::CompareCurrentLap)) return Text += " Current Lap", true;
  if (W.Checked(mnu::CompareSpecificLap)) return Text += " Lap " + std::to_string(W.CompareLapNumber), true;
  return false;
}

const TLapTimes& CompareLap(const TGraphCore& W, const TCompetitorInfo& Car) {
  static const TLapTimes Empty;
  const auto Entry = [&Car](int64_t N) -> const TLapTimes& {
    return InList(N, Car.LapTimes.size()) ? Car.LapTimes[static_cast<size_t>(N)] : Empty;
  };
  if (W.Checked(mnu::CompareBestLap)) return Car.BestLap;
  if (W.Checked(mnu::CompareOptimalLap)) return Car.BestSectors;
  if (W.Checked(mnu::CompareRollingLap)) return Car.BestRollingLap;
  if (W.Checked(mnu::CompareCurrentLap)) return Entry(Car.CurrentLap);
  if (W.Checked(mnu::CompareSpecificLap)) return Entry(W.CompareLapNumber);
  return Empty;
}

// The slot of the line laps start and end at: the control line's.
size_t StartSlot() { return static_cast<size_t>(std::max<int32_t>(TrackData.ControlLineIndex, 0)); }

// The time from the lap's start to line slot I, in 32-bit time units as the
// lap records keep them; the start line's slot gives 0. That slot holds the
// start line's crossing of the lap record it arrived with: the one that
// closes the lap (nearer the lap's end) or the one that opened it (nearer
// its start, when the crossing came after the lap's record). Without one,
// the lap began its lap time before its end.
int32_t LineTime(const TLapTimes& L, size_t I) {
  const size_t Start = StartSlot();
  if (I == Start) return 0;
  const auto Units = [](int64_t T) { return static_cast<uint32_t>(static_cast<int32_t>(T)); };
  const uint32_t End = Units(L.ElapsedTime), Began = End - Units(L.LapTime);
  uint32_t Opened = Began;
  if (Start < L.Crossings.size() && L.Crossings[Start].ElapsedTime > 0) {
    const uint32_t At = Units(L.Crossings[Start].ElapsedTime);
    const auto Apart = [](uint32_t A, uint32_t B) {
      const auto D = static_cast<int32_t>(A - B);
      return D < 0 ? -static_cast<int64_t>(D) : static_cast<int64_t>(D);
    };
    Opened = Apart(At, End) < Apart(At, Began) ? At - Units(L.LapTime) : At;
  }
  return static_cast<int32_t>(Units(L.Crossings[I].ElapsedTime) - Opened);
}

double Distance(double Metres, bool Metric) {
  return Metric ? Metres * kKmPerMile / kMetresPerMile : Metres / kMetresPerMile;
}

void BuildAgainstBase(TRefreshContext& C, TBaseChart Kind) {
  TGraphCore& W = *C.Window;
  TChartModel& Chart = W.Chart();
  const bool Lines = Kind == TBaseChart::Lines;
  // The titles of the chart and its axes.
  Chart.SetTitle(Lines ? "Lap Analysis -  Lap Diff at line vs. Distance into Lap" : "Lap Analysis - Section Details");
  Chart.Axis(TAxisSide::Left).Title = Lines ? "Acculative Diff" : "Section Time/Speed";
  TChartAxis& Bottom = Chart.Axis(TAxisSide::Bottom);
  Bottom.Title = Lines ? "Lap Distance (Section/TimeLine)" : "Lap Distance (Section)";
  Bottom.Increment = 0;
  C.SeriesCount = 0;
  // The base lap.
  const TBaseChoice Base = ChooseBase(W);
  if (!Base.Chosen) {
    Chart.Title.push_back("Base Lap not selected");
    return;
  }
  // The compare lap, named after the base lap in the title.
  std::string Text = Base.Title;
  if (!CompareText(W, Text)) {
    Chart.Title.push_back("Compare Lap not selected.");
    return;
  }
  // The left axis: time or speed, as a delta to the base lap or from zero.
  const bool Speed = W.Checked(mnu::GraphAsSpeed);
  const bool Metric = LiveSession.Metric;
  if (Speed) Text += " (speed)";
  const char* Unit = Metric ? "(Kph)" : "(mph)";
  std::string Left;
  if (Lines)
    Left = Speed
               ? (Base.Zero ? "Average Speed up to timeline " : "Delta Average Speed to timeline ") + std::string(Unit)
               : (Base.Zero ? "Time to timeline (s)" : "Delta Time to timeline (s)");
  else
    Left = Speed ? (Base.Zero ? "Section Speed " : "Delta Section Speed ") + std::string(Unit)
                 : (Base.Zero ? "Section Time (s)" : "Delta Section Time (s)");
  Chart.Axis(TAxisSide::Left).Title = Left;
  // The title; a base lap without sections draws nothing.
  Chart.Title.push_back(Text);
  if (Base.Lap.Sections.empty()) {
    Chart.SetTitle("Lap Analysis - Base Lap invalid.");
    return;
  }
  // A line series per car.
  const TChartOptions M = ReadChartOptions(W.Menus());
  const double K = std::max<int32_t>(1, LiveSession.TimeFactor);
  const std::vector<TTimeLine>& TimeLines = TrackData.TimeLines;
  const std::vector<TSectionData>& Sections = TrackData.SectionList;
  const TLapTimes& BL = Base.Lap;
  W.SweepToLineSeries();
  W.ForEachCar(C, [&](const TCompetitorInfo& Car) {
    TChartSeries& S = StartCarSeries(C, TSeriesKind::Line, Car, CarSeriesTitle(M, Car));
    S.XIsDateTime = false;
    const TLapTimes& CL = CompareLap(W, Car);
    // The difference is kept unless the compare lap has a time it reaches.
    const auto Within = [&](int64_t Diff) { return CL.LapTime == 0 || Diff < CL.LapTime; };
    if (Lines) {
      // A point at each timing line both laps crossed.
      // The start line is every lap's 0, whether its slot holds the closing
      // crossing or the lap closed elsewhere (the pit lane).
      const auto Reached = [](const TLapTimes& L, size_t I) {
        return I == StartSlot() ? L.LapTime > 0 : I < L.Crossings.size() && L.Crossings[I].ElapsedTime > 0;
      };
      for (size_t I = 0; I < BL.Crossings.size() && I < TimeLines.size(); ++I) {
        if (!Reached(CL, I)) continue;
        if (!Base.Zero && !Reached(BL, I)) continue;
        const int64_t B = LineTime(BL, I), Cv = LineTime(CL, I);
        const double X = Distance(TimeLines[I].LapDistance, Metric);
        const std::string& Label = TimeLines[I].Name;
        if (!Speed) {
          if (Base.Zero || Within(Cv - B)) S.Add(X, static_cast<double>(Cv - B) / 1000.0 / K, Label);
        } else if (Base.Zero) {
          if (Cv > 0) S.Add(X, X * 3600.0 * (1.0 / static_cast<double>(Cv)) * 1000.0 * K, Label);
        } else if (Within(Cv - B) && Cv > 0 && B > 0) {
          S.Add(X, X * 3600.0 * (1.0 / static_cast<double>(B) - 1.0 / static_cast<double>(Cv)) * 1000.0 * K, Label);
        }
      }
      // The last point: the whole lap at the track's length.
      if (CL.LapTime > 0 && (Base.Zero || BL.LapTime > 0)) {
        const std::string Label = TimeLines.empty() ? std::string() : TimeLines[0].Name;
        const double X = Metric ? LiveSession.TrackLength * kKmPerMile : LiveSession.TrackLength;
        const double Factor = Metric ? 3600.0 * kKmPerMile : 3600.0;
        const double Cl = static_cast<double>(CL.LapTime), Bl = static_cast<double>(BL.LapTime);
        double Y = 0;
        if (!Speed)
          Y = (Cl - Bl) / 1000.0 / K;
        else if (Base.Zero)
          Y = LiveSession.TrackLength * Factor * 1000.0 * K / Cl;
        else
          Y = LiveSession.TrackLength * Factor * 1000.0 * K * (1.0 / Bl - 1.0 / Cl);
        S.Add(X, Y, Label);
      }
    } else {
      // A point at the end of each section named S (not SP).
      const double Factor = Metric ? 3600000.0 * kKmPerMile : 3600000.0;
      for (size_t I = 0; I < BL.Sections.size() && I < Sections.size(); ++I) {
        const TSectionData& Sec = Sections[I];
        if (Sec.Name.empty() || Sec.Name[0] != 'S' || Sec.Name.compare(0, 2, "SP") == 0) continue;
        if (I >= CL.Sections.size() || CL.Sections[I].SectionTime <= 0) continue;
        if (!Base.Zero && BL.Sections[I].SectionTime <= 0) continue;
        const int64_t B = BL.Sections[I].SectionTime, Cv = CL.Sections[I].SectionTime;
        const double X = Distance(Sec.EndDistance, Metric);
        if (!Speed) {
          if (Base.Zero || Within(Cv - B)) S.Add(X, static_cast<double>(Cv - B) / 1000.0 / K, Sec.Alias);
        } else if (Base.Zero) {
          if (Cv > 0) S.Add(X, Sec.Length * Factor * K / static_cast<double>(Cv), Sec.Alias);
        } else if (Within(Cv - B) && Cv > 0 && B > 0) {
          S.Add(X, Sec.Length * Factor * K * (1.0 / static_cast<double>(B) - 1.0 / static_cast<double>(Cv)), Sec.Alias);
        }
      }
    }
    W.FinishSeries(C, S);
  });
}

}  // namespace

void BuildLapDiffAnalysis(TRefreshContext& C) { BuildAgainstBase(C, TBaseChart::Lines); }
void BuildLapSectionAnalysis(TRefreshContext& C) { BuildAgainstBase(C, TBaseChart::Sections); }
