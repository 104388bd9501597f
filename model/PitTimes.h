#pragma once
// A pit stop's pit-in and pit-out times as session elapsed times (ms in the
// session's time units, 1/(1000 k) s), whatever made the stop entry.
//
// A stop's StartElapsed and EndElapsed hold a time of day for a live
// record-feed crossing and an elapsed time for a stop rebuilt from stored
// crossings or set by the supplier's pit events, so neither is read here:
//   pit-in:  StartDateTime less the session's StartDateTime when both are
//            set; else, for a completed stop, its ElapsedTime (the elapsed
//            time at the pit-out) less its SectionTime; else the car's
//            last-line elapsed time (the car stands in the lane);
//   pit-out: EndDateTime less the session's StartDateTime when both are
//            set; else its ElapsedTime (0 while the car is in the lane).
//
//   const TPitTimes T = StopPitTimes(Car, Car.PitStopList.back(), LiveSession);

#include <cstdint>

struct TCompetitorInfo;
struct TSectionTimes;
struct TSessionInfo;

struct TPitTimes {
  int64_t PitIn = 0;
  int64_t PitOut = 0;
};

// The stop has both its pit-in and its pit-out.
bool StopCompleted(const TSectionTimes& Stop);
int64_t StopPitIn(const TCompetitorInfo& Car, const TSectionTimes& Stop, const TSessionInfo& Session);
int64_t StopPitOut(const TSectionTimes& Stop, const TSessionInfo& Session);
TPitTimes StopPitTimes(const TCompetitorInfo& Car, const TSectionTimes& Stop, const TSessionInfo& Session);
