#pragma once
// The ground of the results-column tests: a fresh live model (a practice
// session of time factor 1 and 3 decimals on a 2.5-mile track), the display
// settings at their start values, the C numeric locale, and helpers that ask
// a column for its text by its title, as the grid does.

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "windows/results/core/ResultColumnKeys.h"
#include "windows/results/core/TitleForms.h"
#include "windows/results/core/ResultText.h"
#include "model/CompetitorRecords.h"
#include "model/LapOrder.h"
#include "model/LiveModel.h"

class ColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_NUMERIC, "C");
    ResetModel();
  }
  void TearDown() override { ResetModel(); }

 public:
  static void ResetModel() {
    ResetLiveModel();  // the settings at their start values too
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    LiveSession.RunType = "P";
    LiveSession.TrackStatus = "G";
    LiveSession.TrackLength = 2.5;
    ViewSession = LiveSession;
    TrackData.Length = 2.5;
    for (TArrayOfScoreboard* order : {&PositionOrder, &BestLapOrder, &QRollingOrder, &NonTowOrder, &ClassOrder,
                                      &StatusOrder, &TrackOrder, &PitOrder, &CombinedOrder})
      order->assign(1, TScoreboard{});
    HoldTime = 0;
  }

  // A car as FindCompetitor starts it, numbered `number`, on track.
  static TCompetitorInfo Car(const std::string& number = "7") {
    TCompetitorInfo c{};
    c.Number = c.CarNumber = number;
    c.ClassIndex = -1;
    c.MarkerRank = -1;
    c.ElapsedTime = -1;
    c.StintMark = -1;
    c.Status = "Active";
    return c;
  }

  // Adds a car to LiveCompetitors and returns its index.
  static int32_t AddCar(const TCompetitorInfo& c) {
    LiveCompetitors.push_back(c);
    return int32_t(LiveCompetitors.size()) - 1;
  }

  // An order whose slot p holds the car of index indexes[p - 1].
  static TArrayOfScoreboard Order(const std::vector<int32_t>& indexes) {
    TArrayOfScoreboard order(1);
    for (int32_t i : indexes) order.push_back(TScoreboard{i, 0});
    return order;
  }

  // A track of a timed sector "S1" of a mile from line "SF" and a 0.1-mile
  // speed trap "S2" (alias "Trap") from line "T1".
  static void TwoSections() {
    TSectionData s1{};
    s1.Name = "S1";
    s1.StartLine = "SF";
    s1.SectionType = "S";
    s1.Length = 1.0;
    TSectionData s2{};
    s2.Name = "S2";
    s2.Alias = "Trap";
    s2.StartLine = "T1";
    s2.SectionType = "ST";
    s2.Length = 0.1;
    TrackData.SectionList = {s1, s2};
  }

  // A lap of these section times, run under these flags ("G" where none).
  static TLapTimes SectionLap(std::vector<int32_t> times, std::vector<const char*> flags = {}) {
    TLapTimes lap{};
    for (size_t i = 0; i < times.size(); ++i) {
      TSectionTimes s{};
      s.SectionTime = times[i];
      s.TrackStatus = i < flags.size() ? flags[i] : "G";
      lap.Sections.push_back(s);
    }
    return lap;
  }

  // Laps 0..times.size()-1 with these lap times.
  static TLapTimesArray Laps(const std::vector<int64_t>& times) {
    TLapTimesArray laps;
    for (size_t i = 0; i < times.size(); ++i) {
      TLapTimes lap{};
      lap.Lap = int32_t(i);
      lap.LapTime = times[i];
      laps.push_back(lap);
    }
    return laps;
  }

  // An order of laps by time whose places hold these times, already sorted.
  static TLapTimeOrder ByTime(const std::vector<int64_t>& times) {
    TLapTimeOrder order;
    for (size_t i = 0; i < times.size(); ++i) {
      order.Index.push_back(int32_t(i));
      order.Placed.push_back(times[i]);
    }
    return order;
  }

 protected:
  // The text of the column titled `title` for the car: a fixed key, else a
  // title form, else "" (as the grid's row update finds it).
  std::string Text(const std::string& title, const TCompetitorInfo& car) const {
    return TextIn(title, car, LiveSession);
  }
  std::string TextIn(const std::string& title, const TCompetitorInfo& car, const TSessionInfo& session) const {
    if (const TResultColumnKey* key = FindResultColumnKey(title)) return key->Text(car, session, options);
    return ResultFormText(MatchResultColumnForm(title), car, session, options);
  }

  // One case of a column table: the model and the car set up, then the text
  // the column titled Title shows.
  struct TColumnCase {
    const char* Note;
    const char* Title;
    std::function<void(TCompetitorInfo&)> Setup;
    std::string Expected;
  };
  // Runs each case on a fresh model and grid options.
  void Check(const std::vector<TColumnCase>& cases) {
    for (const TColumnCase& c : cases) {
      ResetModel();
      options = TResultColumnOptions{};
      TCompetitorInfo car = Car();
      c.Setup(car);
      EXPECT_EQ(Text(c.Title, car), c.Expected) << c.Title << ": " << c.Note;
    }
  }

  TResultColumnOptions options;
};

// A stint from its first to its last lap (0: under way) on the given tyres.
inline TStint Stint(int32_t start, int32_t end, const char* tires = "") {
  TStint s{};
  s.StartLap = start;
  s.EndLap = end;
  s.Tires = tires;
  return s;
}
