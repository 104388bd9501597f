// The cars' places between crossings: the speed each car is moved at, the
// bounds of its section and lap, the pit lane, the chain of cars that keeps
// each behind the car ahead, the replay's interpolation, and a race from
// tables stepped at 10 Hz.
#include <algorithm>
#include <map>

#include "MapCoreFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "model/ReplayRecords.h"
#include "model/TelemetryRecords.h"
#include "windows/maps/core/PositionEstimate.h"

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kStart = 46000.5;            // a date-time
constexpr double kLap = 2 * kMetresPerMile;   // a 2-mile lap
constexpr double kCaution = 50 * kMetresPerMile / 3600000;  // 50 mph in m/ms

// Date-times hold a millisecond to about 1e-5 ms, so distances moved over
// a second compare to 1e-4 m.
TDateTime At(double Ms) { return kStart + Ms / kMsPerDay; }

class PositionEstimateTest : public MapCoreTest {
 protected:
  void SetUp() override {
    MapCoreTest::SetUp();
    TrackData.Length = 2;
    TrackPoints.assign(3219, TTrackArray{});  // one per metre: PointMax = TrackMax = 3218
    PitPoints.assign(3219, TTrackArray{});
    View.TrackScreenPoints.assign(TrackPoints.size(), TPoint{});
    View.PitScreenPoints.assign(PitPoints.size(), TPoint{});
    View.Scale = 1;
    ViewSession.TrackStatus = "G";
    ViewSession.SessionState = "G";
    MapClock = [this] { return Clock; };
  }
  void TearDown() override {
    MapClock = [] { return Now(); };
    MapCoreTest::TearDown();
  }

  // A car stamped at time 0 at distance E.
  static TCompetitorInfo Car(const std::string& Number, double E, const std::string& Status = "Active") {
    TCompetitorInfo c;
    c.Number = Number;
    c.Status = Status;
    c.Live.CurrentSection = -1;
    c.Live.LastTimeLine = 0;
    c.Live.EstimatedDistance = E;
    c.Live.EstimateTime = At(0);
    c.Live.Speed = -1;
    return c;
  }
  // How far the car moves in Ms.
  double Moved(TCompetitorInfo c, double Ms, double Limit = 0) {
    const double E0 = c.Live.EstimatedDistance;
    EstimateTrackPosition(View, c, Limit, At(Ms));
    return c.Live.EstimatedDistance - E0;
  }
  // Sections of 600 m from the control line; lines T0... at their starts.
  void Sections(int n) {
    for (int i = 0; i <= n; ++i) TrackData.TimeLines.push_back(Line("T" + std::to_string(i), 600.0 * i));
    for (int i = 0; i < n; ++i) {
      TSectionData s = Section("S" + std::to_string(i), 600 / kMetresPerMile, "T" + std::to_string(i),
                               "T" + std::to_string(i + 1), "S", 600.0 * (i + 1));
      s.StartDistance = 600.0 * i;
      s.Active = true;
      TrackData.SectionList.push_back(s);
    }
  }
  TArrayOfScoreboard Order(std::initializer_list<int32_t> Indexes) {
    TArrayOfScoreboard o(1);
    for (int32_t i : Indexes) {
      TScoreboard e{};
      e.CompetitorIndex = i;
      o.push_back(e);
    }
    return o;
  }

  TMapViewState View;
  TDateTime Clock = At(0);
};

TEST_F(PositionEstimateTest, SpeedOfACar) {
  struct Case {
    const char* what;
    std::function<void(TCompetitorInfo&)> setUp;
    double speed;  // m/ms
  } cases[] = {
      {"no section: the best lap when the last is over 10 % slower",
       [](TCompetitorInfo& c) { c.FastTime = 80000, c.LapTime = 95000; }, kLap / 80000},
      {"no section: else the last lap", [](TCompetitorInfo& c) { c.FastTime = 80000, c.LapTime = 85000; },
       kLap / 85000},
      {"no section, no best lap: the rolling lap", [](TCompetitorInfo& c) { c.RollingLapTime = 100000; },
       kLap / 100000},
      {"no pace at all: the caution speed", [](TCompetitorInfo&) {}, kCaution},
      {"over 300 mph is cut", [](TCompetitorInfo& c) { c.FastTime = c.LapTime = 10000; }, kMaxEstimateSpeed},
      {"a car not \"Active\": at most the caution speed",
       [](TCompetitorInfo& c) { c.FastTime = c.LapTime = 80000, c.Status = "Stationed"; }, 0},
      {"telemetry 200 s old, last lap 70 s: fresh",
       [](TCompetitorInfo& c) {
         c.FastTime = c.LapTime = 70000;
         c.Live.Speed = 100;
         c.Live.SampleTime = At(-200000);
       },
       100 * kMetresPerMile / 3600000},
      {"telemetry 200 s old, last lap 50 s: stale",
       [](TCompetitorInfo& c) {
         c.FastTime = c.LapTime = 50000;
         c.Live.Speed = 100;
         c.Live.SampleTime = At(-200000);
       },
       kLap / 50000},
      {"fresh telemetry is not cut",
       [](TCompetitorInfo& c) {
         c.Live.Speed = 400;
         c.Live.SampleTime = At(-1000);
       },
       400 * kMetresPerMile / 3600000},
      {"fresh telemetry moves a car not \"Active\"",
       [](TCompetitorInfo& c) {
         c.Status = "Stationed";
         c.Live.Speed = 80;
         c.Live.SampleTime = At(-1000);
       },
       80 * kMetresPerMile / 3600000},
  };
  View.Options.TelemetryCarSpeed = true;
  for (const Case& c : cases) {
    TCompetitorInfo car = Car("7", 100);
    c.setUp(car);
    const double expected = c.speed == 0 ? kCaution : c.speed;
    EXPECT_NEAR(Moved(car, 1000), expected * 1000, 1e-4) << c.what;
  }
  // Without "Telemetry Car Speed" only a speed under the GPS threshold counts.
  View.Options.TelemetryCarSpeed = false;
  View.GPSSpeedThreshold = 30;
  TCompetitorInfo car = Car("7", 100);
  car.Live.SampleTime = At(-1000);
  car.Live.Speed = 20;
  EXPECT_NEAR(Moved(car, 1000), 20 * kMetresPerMile / 3600, 1e-4);
  car.Live.Speed = 40;
  EXPECT_NEAR(Moved(car, 1000), kCaution * 1000, 1e-4);
}

TEST_F(PositionEstimateTest, SectionPaces) {
  Sections(5);
  DefaultLap.Sections.resize(5);
  YellowLap.Sections.resize(5);
  DefaultLap.Sections[1].SectionTime = 20000;  // 0.03 m/ms
  YellowLap.Sections[1].SectionTime = 40000;
  struct Case {
    const char* what;
    const char* flag;
    int32_t ownPace;
    double speed;
  } cases[] = {
      {"green: the field's pace", "G", 0, 600.0 / 20000},
      {"green: the car's own pace", "G", 15000, 600.0 / 15000},
      {"green: an own pace slower than caution runs at caution", "G", 60000, kCaution},
      {"yellow: the caution pace", "Y", 15000, 600.0 / 40000},
      {"caution with the session green: green running", "C", 0, 600.0 / 20000},
  };
  for (const Case& c : cases) {
    ViewSession.TrackStatus = c.flag;
    TCompetitorInfo car = Car("7", 700);
    car.Live.CurrentSection = 1;
    car.ProjectionLap.Sections.resize(2);
    car.ProjectionLap.Sections[1].SectionTime = c.ownPace;
    EXPECT_NEAR(Moved(car, 1000), c.speed * 1000, 1e-4) << c.what;
  }
  // A yellow section without a caution time: the caution speed.
  ViewSession.TrackStatus = "Y";
  YellowLap.Sections[1].SectionTime = 0;
  TCompetitorInfo car = Car("7", 700);
  car.Live.CurrentSection = 1;
  EXPECT_NEAR(Moved(car, 1000), kCaution * 1000, 1e-4);
}

TEST_F(PositionEstimateTest, PlaybackSpeedAndTheFirstCall) {
  TCompetitorInfo car = Car("7", 100);
  car.FastTime = car.LapTime = 80000;
  const double Normal = Moved(car, 1000);
  View.PlaybackSpeed = 10;
  EXPECT_NEAR(Moved(car, 1000), 10 * Normal, 1e-4);
  // Never stamped: only stamped.
  car.Live.EstimateTime = 0;
  EXPECT_EQ(Moved(car, 1000), 0);
  EstimateTrackPosition(View, car, 0, At(1000));
  EXPECT_EQ(car.Live.EstimateTime, At(1000));
}

TEST_F(PositionEstimateTest, BoundsOfTheSectionAndTheLap) {
  Sections(5);
  View.Options.TelemetryCarSpeed = true;
  struct Case {
    const char* what;
    int32_t section, line;
    double from, ms;
    double telemetryMph;  // -1: none
    double expected;
  } cases[] = {
      {"waits at the end of its section", 1, 1, 1190, 60000, -1, 1200},
      {"a section's start is its floor", 1, 1, 500, 0, -1, 600},
      {"no section: the lap's end", -1, 0, 3200, 60000, -1, 3218},
      {"beyond the last point: the last point", -1, 0, 5000, 0, -1, 3218},
      {"never backwards between the lap's lines", 1, 2, 900, 1000, -0.5, 900},
  };
  for (const Case& c : cases) {
    TCompetitorInfo car = Car("7", c.from);
    car.FastTime = car.LapTime = 80000;
    car.Live.CurrentSection = c.section;
    car.Live.LastTimeLine = c.line;
    car.Live.Speed = c.telemetryMph;
    car.Live.SampleTime = At(0);
    EstimateTrackPosition(View, car, 0, At(c.ms));
    EXPECT_NEAR(car.Live.EstimatedDistance, c.expected, 1e-9) << c.what;
    EXPECT_EQ(car.Live.DisplayDistance, car.Live.EstimatedDistance) << c.what;
  }
}

TEST_F(PositionEstimateTest, TheCarAheadLimitsTheDrawing) {
  struct Case {
    const char* what;
    const char* flag;
    bool freeFlow;
    const char* number;
    double display, result;
  } cases[] = {
      {"held behind the limit", "G", false, "7", 500, 500},
      {"free flow passes it", "G", true, "7", 540, 540},
      {"free flow not under yellow", "Y", true, "7", 500, 500},
      {"a car with an E passes the limit on", "G", false, "E7", 500, 500},
      {"a car with an E further back", "G", false, "7E", 500, 500},
  };
  for (const Case& c : cases) {
    ViewSession.TrackStatus = c.flag;
    View.Options.FreeFlow = c.freeFlow;
    TCompetitorInfo car = Car(c.number, 540);
    car.Live.EstimateTime = At(0);
    EXPECT_EQ(EstimateTrackPosition(View, car, 500, At(0)), c.result) << c.what;
    EXPECT_EQ(car.Live.DisplayDistance, c.display) << c.what;
    EXPECT_EQ(car.Live.EstimatedDistance, 540) << c.what;
  }
}

TEST_F(PositionEstimateTest, ThePassChainsTheCarsWithSpacing) {
  View.Options.Spacing = true;
  View.MinSpacing = 10;
  struct Case {
    const char* what;
    double first, second;
    double firstDrawn, secondDrawn;
  } cases[] = {
      {"2 m apart: 10 m apart", 500, 498, 500, 490},
      {"the first at 4 m: the limit wraps", 4, 3217, 4, 4 - 10 + 3218},
  };
  for (const Case& c : cases) {
    LiveCompetitors = {Car("1", c.first), Car("2", c.second)};
    UpdateCarPositions(View, Order({0, 1}));
    EXPECT_EQ(LiveCompetitors[0].Live.DisplayDistance, c.firstDrawn) << c.what;
    EXPECT_EQ(LiveCompetitors[1].Live.DisplayDistance, c.secondDrawn) << c.what;
  }
  // Automatic spacing: the width of "XX" in the car font, a third side by side.
  View.MinSpacing = 0;
  View.Scale = 2;
  View.CarTextWidth = [](const std::string& Text) { return Text == "XX" ? 24 : 36; };
  struct Auto {
    bool sideBySide;
    double gap;
  } autos[] = {{false, 12}, {true, 4}};
  for (const Auto& a : autos) {
    View.Options.SideBySide = a.sideBySide;
    LiveCompetitors = {Car("1", 500), Car("2", 499)};
    UpdateCarPositions(View, Order({0, 1}));
    EXPECT_EQ(LiveCompetitors[1].Live.DisplayDistance, 500 - a.gap) << a.sideBySide;
  }
}

TEST_F(PositionEstimateTest, WhoThePassMoves) {
  struct Case {
    const char* flag;
    const char* number;
    bool moves;
  } cases[] = {{"G", "SC", false}, {"G", "E1", false}, {"Y", "SC", true}, {"Y", "E1", true}, {"G", "7", true}};
  for (const Case& c : cases) {
    ViewSession.TrackStatus = c.flag;
    LiveCompetitors = {Car(c.number, 100)};
    Clock = At(1000);
    UpdateCarPositions(View, Order({0, 5, -1}));  // indexes outside the list are passed over
    EXPECT_EQ(LiveCompetitors[0].Live.EstimatedDistance > 100, c.moves) << c.flag << " " << c.number;
  }
}

TEST_F(PositionEstimateTest, PitLane) {
  Sections(5);
  TrackData.TimeLines.push_back(Line("PI", 3000, true));
  TrackData.TimeLines.push_back(Line("PO", 200, true));
  PitInLineIndex = 6;
  PitOutLineIndex = 7;
  PitInLine = "PI";
  // Hidden pit cars: the estimate runs on, the drawing stays.
  View.Options.HidePitCars = true;
  TCompetitorInfo car = Car("7", 100, "IN PIT");
  car.Live.DisplayDistance = 42;
  EXPECT_EQ(EstimateTrackPosition(View, car, 0, At(1000)), 100);
  EXPECT_NEAR(car.Live.EstimatedDistance, 100 + kCaution * 1000, 1e-4);
  EXPECT_EQ(car.Live.DisplayDistance, 42);
  // Shown: it takes the pit-in line as its last line and its lap bounds.
  View.Options.HidePitCars = false;
  car = Car("7", 100, "IN PIT");
  car.Live.LastTimeLine = 2;
  EstimateTrackPosition(View, car, 0, At(1000));
  EXPECT_EQ(car.Live.LastTimeLine, 6);
  EXPECT_EQ(car.Live.LastLineName, "PI");
  EXPECT_NEAR(car.Live.DisplayDistance, 100 + kCaution * 1000, 1e-4);
  // "In Pit" waits at the pit-out line once past the pit-in line: the lane
  // crosses the control line here (pit-in 3000, pit-out 200).
  car = Car("7", 150, "In Pit");
  car.Live.LastTimeLine = 6;
  EstimateTrackPosition(View, car, 0, At(10000));
  EXPECT_EQ(car.Live.EstimatedDistance, 200);
  // The pass keeps pit cars apart by the pit spacing.
  TrackData.SectionList.push_back(Section("PIT", 300 / kMetresPerMile, "PI", "PO", "P", 200));
  PitOrder = Order({0, 1});  // three slots: 300 m / 3 = 100 m, or "XXX" = 30 m
  View.CarTextWidth = [](const std::string&) { return 30; };
  LiveCompetitors = {Car("1", 150, "IN PIT"), Car("2", 140, "IN PIT")};
  UpdateCarPositions(View, Order({0, 1}));
  EXPECT_EQ(LiveCompetitors[0].Live.DisplayDistance, 150);
  EXPECT_EQ(LiveCompetitors[1].Live.DisplayDistance, 120);

  // A car just out of the pit lane is not held back and holds no one back;
  // it runs to the first line after the pit-out line (T1 at 600 m).
  LiveCompetitors = {Car("1", 500), Car("2", 590), Car("3", 520)};
  LiveCompetitors[1].Live.LastTimeLine = 7;
  Clock = At(10000);
  UpdateCarPositions(View, Order({0, 1, 2}));
  EXPECT_EQ(LiveCompetitors[1].Live.DisplayDistance, 600);
  EXPECT_EQ(LiveCompetitors[2].Live.DisplayDistance, LiveCompetitors[0].Live.DisplayDistance);
}

TEST_F(PositionEstimateTest, APositionedReplayInterpolatesTheRecordedSection) {
  Sections(5);
  ReplayState.Active = true;
  TCompetitorInfo car = Car("7", 0);
  car.Live.CurrentSection = 2;  // 1200 to 1800
  car.CurrentLap = 3;
  car.LapTimes.resize(4);
  car.LapTimes[3].Sections.resize(3);
  car.LapTimes[3].Sections[2].SectionTime = 60000;
  car.LastLineTime = 100000;
  ViewSession.ElapsedSeconds = 130;
  EXPECT_EQ(EstimateTrackPosition(View, car, 0, At(5)), 1500);
  EXPECT_EQ(car.Live.DisplayDistance, 1500);
  EXPECT_EQ(car.Live.EstimateTime, At(5));
  // No recorded time: nothing changes.
  car.LapTimes[3].Sections[2].SectionTime = 0;
  car.Live.DisplayDistance = 7;
  EXPECT_EQ(EstimateTrackPosition(View, car, 0, At(6)), 0);
  EXPECT_EQ(car.Live.DisplayDistance, 7);
}

TEST_F(PositionEstimateTest, TheMenuFillsTheOptionsByItemName) {
  struct Case {
    const char* item;
    bool TMapOptions::*option;
  } cases[] = {
      {"mnuTelemetryCarSpeed", &TMapOptions::TelemetryCarSpeed}, {"mnuFreeFlow", &TMapOptions::FreeFlow},
      {"mnuHidePitCars", &TMapOptions::HidePitCars},             {"mnuPitEntryOrder", &TMapOptions::PitEntryOrder},
      {"mnuSpacing", &TMapOptions::Spacing},                     {"mnuSideBySide", &TMapOptions::SideBySide},
      {"mnuDisplayPostPitCar", &TMapOptions::DisplayPostPitCar},
  };
  for (const Case& c : cases) {
    const TMapOptions O = MapOptionsFrom([&](const std::string& Name) { return Name == c.item; });
    TMapOptions Expected;
    Expected.*c.option = true;
    EXPECT_EQ(O, Expected) << c.item;
  }
  EXPECT_EQ(MapOptionsFrom(nullptr), TMapOptions{});
}

// A race from two tables: the timing lines, and the cars with their lap
// times and gaps at the start. Every car crosses each line when its own lap
// time says; between crossings the pass runs at 10 Hz over the track order
// (furthest along the lap first).
TEST_F(PositionEstimateTest, ARaceFromTablesSteppedAtTenHertz) {
  struct TLine {
    const char* name;
    double distance;
  } lines[] = {{"SF", 0}, {"T1", 500}, {"T2", 1100}, {"T3", 1700}, {"T4", 2300}, {"T5", 2800}};
  struct TCar {
    const char* number;
    double lapMs;  // the car's real lap time
    double gapMs;  // behind the first car at the start
  } cars[] = {{"1", 80000, 0},     {"2", 80400, 700},   {"3", 80900, 1300},  {"4", 81200, 2100},  {"5", 81500, 2600},
              {"6", 79800, 3400},  {"7", 82000, 4000},  {"8", 82300, 4900},  {"9", 82700, 5500},  {"10", 83000, 6100},
              {"11", 83300, 7000}, {"12", 83600, 7400}, {"13", 84000, 8200}, {"14", 84400, 9000}, {"15", 85000, 9500},
              {"16", 85500, 10300}, {"17", 86000, 11000}, {"18", 86500, 11600}, {"19", 87000, 12500},
              {"20", 78000, 13000}};
  const size_t nLines = std::size(lines);
  for (const TLine& l : lines) TrackData.TimeLines.push_back(Line(l.name, l.distance));
  for (size_t i = 0; i < nLines; ++i) {
    const double start = lines[i].distance;
    const double end = i + 1 < nLines ? lines[i + 1].distance : kLap;
    TSectionData s = Section("S" + std::to_string(i), (end - start) / kMetresPerMile, lines[i].name,
                             i + 1 < nLines ? lines[i + 1].name : "SF", "S", end);
    s.StartDistance = start;
    s.Active = true;
    TrackData.SectionList.push_back(s);
  }
  // The field's pace: an 80 s lap, so the slow cars reach their section
  // ends early and wait, the fast ones are caught by their next crossing.
  DefaultLap.Sections.resize(nLines);
  for (size_t i = 0; i < nLines; ++i)
    DefaultLap.Sections[i].SectionTime = static_cast<int32_t>(TrackData.SectionList[i].Length * kMetresPerMile / kLap * 80000);
  for (const TCar& c : cars) {
    TCompetitorInfo car = Car(c.number, 0);
    car.Live.EstimateTime = 0;
    LiveCompetitors.push_back(car);
  }
  // When each car crosses which line (ms since the start), in time order.
  struct TCrossing {
    double ms;
    size_t car, line;
  };
  std::vector<TCrossing> crossings;
  const double raceMs = 3 * 80000;
  for (size_t c = 0; c < std::size(cars); ++c)
    for (int lap = 0; lap < 4; ++lap)
      for (size_t l = 0; l < nLines; ++l) {
        const double ms = cars[c].gapMs + lap * cars[c].lapMs + lines[l].distance / kLap * cars[c].lapMs;
        if (ms <= raceMs) crossings.push_back({ms, c, l});
      }
  std::sort(crossings.begin(), crossings.end(), [](const TCrossing& a, const TCrossing& b) { return a.ms < b.ms; });

  std::vector<double> crossedAt(std::size(cars), -1);
  std::vector<double> drawn(std::size(cars), 0);
  size_t next = 0;
  int ticks = 0, held = 0;
  for (double now = 0; now <= raceMs; now += 100, ++ticks) {
    Clock = At(now);
    std::vector<bool> crossed(std::size(cars), false);
    for (; next < crossings.size() && crossings[next].ms <= now; ++next) {
      const TCrossing& x = crossings[next];
      TTelemetryData& t = LiveCompetitors[x.car].Live;
      t.LastTimeLine = static_cast<int32_t>(x.line);
      t.LastLineName = lines[x.line].name;
      t.CurrentSection = static_cast<int32_t>(x.line);
      t.EstimatedDistance = lines[x.line].distance;
      t.EstimateTime = At(x.ms);
      crossedAt[x.car] = x.ms;
      crossed[x.car] = true;
    }
    // The track order: the furthest line first, the earlier crossing first.
    std::vector<int32_t> order;
    for (size_t c = 0; c < std::size(cars); ++c)
      if (crossedAt[c] >= 0) order.push_back(static_cast<int32_t>(c));
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const int32_t la = LiveCompetitors[a].Live.LastTimeLine, lb = LiveCompetitors[b].Live.LastTimeLine;
      return la != lb ? la > lb : crossedAt[a] < crossedAt[b];
    });
    TArrayOfScoreboard board(1);
    for (int32_t c : order) board.push_back(TScoreboard{.CompetitorIndex = c});
    UpdateCarPositions(View, board);

    double ahead = 1e9;
    for (int32_t c : order) {
      const TTelemetryData& t = LiveCompetitors[c].Live;
      const TSectionData& s = TrackData.SectionList[t.CurrentSection];
      ASSERT_LE(t.DisplayDistance, ahead) << "car " << cars[c].number << " drawn past the car ahead at " << now;
      ASSERT_LE(t.EstimatedDistance, s.EndDistance) << "car " << cars[c].number << " beyond its section at " << now;
      ASSERT_GE(t.EstimatedDistance, s.StartDistance) << "car " << cars[c].number << " at " << now;
      if (!crossed[c]) {
        ASSERT_GE(t.DisplayDistance, drawn[c]) << "car " << cars[c].number << " moved backwards at " << now;
      }
      held += t.EstimatedDistance == s.EndDistance;
      drawn[c] = t.DisplayDistance;
      ahead = t.DisplayDistance;
    }
  }
  EXPECT_EQ(next, crossings.size());
  EXPECT_GT(held, 0) << "some car waited at its section's end";
  EXPECT_EQ(ticks, 2401);
}

}  // namespace
