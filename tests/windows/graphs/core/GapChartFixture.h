/*
 * Sets up the globals a gap chart reads and drives the graph core through callbacks that answer
 * from the fixture's own members. A test adds cars, adjusts them, calls BuildOrders to derive the
 * orders from their laps, chooses cars and menu items, then calls Refresh and reads the drawn
 * series back. The orders hold copies, so a lap changed after BuildOrders reaches them only
 * through another call.
 */
#pragma once
// A graph core over a hand-made race: the view list (which the car search
// also searches and grows), the per-lap order, the running order, the
// classes and the session's units, each put back when the test ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "SeriesValues.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "windows/graphs/core/GapCharts.h"
#include "windows/graphs/core/LapCharts.h"

struct TGapChartFixture : ::testing::Test {
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  // A separate copy, not an entry of Cars: a test assigns it after setting the car's class.
  TCompetitorInfo Team;
  std::vector<uint32_t> Colors = {0x111111, 0x222222, 0x333333};
  // Declared after the members its callbacks reach, so it is destroyed before them.
  std::unique_ptr<TGraphCore> Core;
  TArrayOfScoreboard Scoreboard;

  // These initialisers run before the constructor body, so they capture the globals before it
  // resets them.
  TSessionInfo SavedSession = LiveSession;
  TSessionInfo SavedView = ViewSession;
  TTrackData SavedTrack = TrackData;
  std::vector<std::vector<TLapInfo>> SavedOrder = PerLapOrder;
  TArrayOfScoreboard* SavedScoreboard = ViewScoreboard;
  TArrayOfScoreboard SavedBest = BestLapOrder;
  ArrayOfLeaders SavedClasses = ClassList;
  int32_t SavedTeamIndex = TeamCarIndex;
  uint8_t SavedExclude = ExcludeOtherClasses;

  TGapChartFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    TGraphSession S;
    // Runs the work at once on the calling thread, taking no lock.
    S.Locked = [](const std::function<void()>& Work) { Work(); };
    // The explicit reference return type matters: a deduced one would copy Cars on every call.
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    S.Searched = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    // Searches from the back, so of two cars with the same number the later one is found. Adding
    // may reallocate Cars, which invalidates references obtained from Car.
    S.FindOrAdd = [this](const std::string& Number) {
      for (size_t I = Cars.size(); I-- > 0;)
        if (Cars[I].Number == Number) return int32_t(I);
      TCompetitorInfo C;
      C.Number = C.CarNumber = Number;
      C.ClassIndex = -1;
      C.Status = "IN PIT";
      C.GraphColor = C.GraphShape = C.GraphSize = C.GraphWidth = -1;
      Cars.push_back(C);
      return int32_t(Cars.size() - 1);
    };
    S.TeamCar = [this]() -> const TCompetitorInfo& { return Team; };
    // Reads ClassList when called, so classes a test adds after construction are counted.
    S.ClassCount = [] { return int32_t(ClassList.size()); };
    S.DefaultCarColor = [] { return 32768u; };
    S.Colors = [this]() -> const std::vector<uint32_t>& { return Colors; };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    RegisterGapCharts(*Core);
    SetChecked(Menus, "mnuCustomCarList", true);
    LiveSession = TSessionInfo{};
    LiveSession.TimeFactor = 1;
    LiveSession.RunType = "R";
    LiveSession.Decimals = 3;
    // Copied once the race values are set; later changes to LiveSession do not reach it.
    ViewSession = LiveSession;
    TrackData = TTrackData{};
    PerLapOrder.clear();
    ViewScoreboard = &Scoreboard;
    BestLapOrder.clear();
    ClassList.clear();
    TeamCarIndex = -1;
    ExcludeOtherClasses = 0;
  }
  ~TGapChartFixture() override {
    LiveSession = SavedSession;
    ViewSession = SavedView;
    TrackData = SavedTrack;
    PerLapOrder = SavedOrder;
    // Scoreboard dies with the fixture, so the global pointer must stop referring to it here.
    ViewScoreboard = SavedScoreboard;
    BestLapOrder = SavedBest;
    ClassList = SavedClasses;
    TeamCarIndex = SavedTeamIndex;
    ExcludeOtherClasses = SavedExclude;
  }

  // A running car whose lap b ends at Elapsed[b - 1] (ms from the start),
  // green track laps, the leader's and class leader's lap the lap itself,
  // time of day 10:00:00 + elapsed; its rolling average is its last lap.
  int32_t AddCar(const std::string& Number, const std::vector<int64_t>& Elapsed) {
    TCompetitorInfo C;
    C.Number = C.CarNumber = Number;
    C.LastName = "Driver" + Number;
    C.Engine = "Make" + Number;
    C.Status = "Active";
    C.ClassIndex = -1;
    C.GraphColor = C.GraphShape = C.GraphSize = C.GraphWidth = -1;
    // One extra entry, so that lap b sits at index b; index 0 is no lap.
    C.LapTimes.resize(Elapsed.size() + 1);
    int64_t Before = 0;
    for (size_t I = 0; I < Elapsed.size(); ++I) {
      TLapTimes& L = C.LapTimes[I + 1];
      L.Lap = int32_t(I + 1);
      // Ends of 90000, 180000 and 275000 give lap times of 90000, 90000 and 95000.
      L.LapTime = Elapsed[I] - Before;
      L.ElapsedTime = Elapsed[I];
      L.TOD = 36000000 + Elapsed[I];
      L.LapStatus = "T";
      L.TrackStatus = "G";
      L.LeaderLap = L.ClassLeaderLap = int32_t(I + 1);
      Before = Elapsed[I];
    }
    C.Laps = int32_t(Elapsed.size());
    C.ElapsedTime = Elapsed.empty() ? 0 : Elapsed.back();
    C.LapTime = Elapsed.empty() ? 0 : C.LapTimes[Elapsed.size()].LapTime;
    C.RollingAverage = int32_t(C.LapTime);
    Cars.push_back(C);
    return int32_t(Cars.size() - 1);
  }
  // Laps of Each ms from 0.
  static std::vector<int64_t> Steady(int Laps, int64_t Each, int64_t Start = 0) {
    // Start falls wholly into the first lap: Steady(3, 90000, 2000) gives 92000, 182000, 272000.
    std::vector<int64_t> E;
    for (int I = 1; I <= Laps; ++I) E.push_back(Start + I * Each);
    return E;
  }
  TCompetitorInfo& Car(const std::string& Number) {
    for (TCompetitorInfo& C : Cars)
      if (C.Number == Number) return C;
    // Throws instead of adding, so a mistyped number fails the test.
    throw std::runtime_error("no car " + Number);
  }
  // The per-lap order by elapsed time and the running order by laps, then
  // elapsed time, from the cars' laps.
  void BuildOrders() {
    PerLapOrder.clear();
    size_t Longest = 0;
    for (const TCompetitorInfo& C : Cars) Longest = std::max(Longest, C.LapTimes.size());
    PerLapOrder.resize(Longest);
    for (size_t B = 1; B < Longest; ++B) {
      // These pointers into Cars hold because Cars does not change during the build.
      std::vector<const TCompetitorInfo*> On;
      for (const TCompetitorInfo& C : Cars)
        if (B < C.LapTimes.size() && int32_t(B) <= C.Laps) On.push_back(&C);
      // Stable, so cars with equal times keep the order in which they were added.
      std::stable_sort(On.begin(), On.end(), [B](const TCompetitorInfo* A, const TCompetitorInfo* Z) {
        return A->LapTimes[B].ElapsedTime < Z->LapTimes[B].ElapsedTime;
      });
      std::vector<TLapInfo>& Order = PerLapOrder[B];
      // Entry 0 is a filler, which puts the lap's first car at index 1.
      Order.resize(1);
      for (const TCompetitorInfo* C : On) {
        TLapInfo I;
        I.Number = C->Number;
        I.TrackStatus = C->LapTimes[B].TrackStatus;
        I.ElapsedTime = int32_t(C->LapTimes[B].ElapsedTime);
        Order.push_back(I);
      }
    }
    std::vector<int32_t> Running;
    for (size_t I = 0; I < Cars.size(); ++I) Running.push_back(int32_t(I));
    std::stable_sort(Running.begin(), Running.end(), [this](int32_t A, int32_t Z) {
      const TCompetitorInfo &X = Cars[size_t(A)], &Y = Cars[size_t(Z)];
      // Five laps in 460000 ms rank ahead of four in 360000; time decides only between equal lap
      // counts.
      return X.Laps != Y.Laps ? X.Laps > Y.Laps : X.ElapsedTime < Y.ElapsedTime;
    });
    Scoreboard.assign(1, TScoreboard{});
    // Each entry carries the car's index in Cars, again after a filler at 0.
    for (int32_t I : Running) Scoreboard.push_back(TScoreboard{I, 0});
    // Overwrites any leader a test set earlier, so set a different one after BuildOrders. With no
    // cars the leader stays as it was.
    if (!Running.empty()) LiveSession.Leader = Cars[size_t(Running[0])].Number;
  }
  void On(const std::string& Item, bool Checked = true) { SetChecked(Menus, Item, Checked); }
  void Graph(std::vector<std::string> L) { Core->CarList = std::move(L); }
  void Refresh() { Core->RefreshChart("Chart"); }
  // Reads what the last Refresh drew; S counts series from 0 in drawing order.
  std::vector<double> Ys(size_t S) const { return SeriesYs(Chart, S); }
  std::vector<double> Xs(size_t S) const { return SeriesXs(Chart, S); }
  std::vector<std::string> Titles() const { return SeriesTitles(Chart); }
  const TChartAxis& BottomAxis() const { return Chart.Axis(TAxisSide::Bottom); }
};
