// A stop's pit-in and pit-out elapsed times from each kind of stop entry:
// a live record-feed crossing (StartElapsed and EndElapsed times of day),
// a stop rebuilt from stored crossings and a supplier pit event (elapsed
// times there), with and without date-times, in the lane and completed.
#include "model/PitTimes.h"

#include <gtest/gtest.h>

#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/SessionRecords.h"

namespace {

constexpr double kDay = 86400000.0;
// 2024-05-01 12:00 as a date-time.
constexpr double kStart = 45413.5;

struct TCase {
  const char* Name;
  int32_t TimeFactor;
  double SessionStart;
  TSectionTimes Stop;
  int32_t LastLineElapsed;
  int64_t PitIn;
  int64_t PitOut;
  bool Completed;
};

TSectionTimes Stop(int32_t StartElapsed, int32_t EndElapsed, int32_t ElapsedTime, int32_t SectionTime,
                   double StartDate = 0, double EndDate = 0) {
  TSectionTimes S;
  S.StartElapsed = StartElapsed;
  S.EndElapsed = EndElapsed;
  S.ElapsedTime = ElapsedTime;
  S.SectionTime = SectionTime;
  S.StartDateTime = StartDate;
  S.EndDateTime = EndDate;
  return S;
}

TEST(PitTimesTest, EverySourceOfStops) {
  // Times of day near 14:00 for live crossings; elapsed times otherwise.
  const int32_t Tod = 14 * 3600000;
  const TCase Cases[] = {
      // A live crossing in the lane: its pit-in date-time, no pit-out yet.
      {"live in the lane", 1, kStart, Stop(Tod, 0, 0, 0, kStart + 600000 / kDay), 590000, 600000, 0, false},
      // A live stop completed: both date-times.
      {"live completed", 1, kStart, Stop(Tod, Tod + 30000, 630000, 30000, kStart + 600000 / kDay,
                                         kStart + 630000 / kDay),
       700000, 600000, 630000, true},
      // A live stop without date-times: the section's end elapsed time less
      // its section time, never its times of day.
      {"live without dates", 1, kStart, Stop(Tod, Tod + 30000, 630000, 30000), 700000, 600000, 630000, true},
      // In the lane without a date-time: the car's last line.
      {"live in the lane, no date", 1, kStart, Stop(Tod, 0, 0, 0), 598000, 598000, 0, false},
      // Rebuilt from stored crossings: elapsed times, no session date.
      {"rebuilt", 1, 0, Stop(600000, 630000, 630000, 30000), 700000, 600000, 630000, true},
      // A supplier pit event with date-times and a time factor of 10.
      {"supplier, k 10", 10, kStart, Stop(6000000, 6300000, 6300000, 300000, kStart + 600000 / kDay,
                                           kStart + 630000 / kDay),
       0, 6000000, 6300000, true},
      // A session without a start date-time ignores the stop's dates.
      {"session without date", 1, 1, Stop(600000, 630000, 630000, 30000, kStart + 1, kStart + 2), 0, 600000,
       630000, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSessionInfo S;
    S.TimeFactor = C.TimeFactor;
    S.StartDateTime = C.SessionStart;
    S.StartTime = 13 * 3600000;
    TCompetitorInfo Car;
    Car.Live.LastLineElapsed = C.LastLineElapsed;
    const TPitTimes T = StopPitTimes(Car, C.Stop, S);
    // Within one unit: the date-times carry binary fractions.
    EXPECT_NEAR(T.PitIn, C.PitIn, 1);
    EXPECT_NEAR(T.PitOut, C.PitOut, 1);
    EXPECT_EQ(StopCompleted(C.Stop), C.Completed);
  }
}

}  // namespace
