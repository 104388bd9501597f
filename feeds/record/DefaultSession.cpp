// Default session and track, and the elapsed-time update of every car.

#include <cmath>

#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "feeds/record/RecordDecoder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"

// Supplies defaults for the session and a one-section track, and turns cars' last crossings into
// time since the session start. Session defaults go in only while the status or code is empty, but
// the track layout is rebuilt on every call. The elapsed-time update does nothing until the
// session has a positive start time.
void TRMON::ResetSession() {
  if (LiveSession.TrackStatus.empty()) {
    LiveSession.StatusText = "Waiting to Begin";
    // ApplyFlagChange compares first letters only, so a "U" flag after this counts as no change.
    LiveSession.TrackStatus = "UNFLAGGED";
    LiveSession.ElapsedSeconds = 0;
    LiveSession.RaceTime = "0";
    LiveSession.LeaderLap = 0;
  }
  if (LiveSession.SessionCode.empty()) {
    LiveSession.SessionCode = "ORVA";
    LiveSession.RunName = "Unknown";
    LiveSession.RunType = "U";
  }
  if (Filter(BoxLapRank)) LiveSession.RunType = "R";

  // The minimal layout the section and crossing code needs: one line, one lap.
  TrackData.TrackDefinition.clear();
  TrackData.Sections = 1;
  TrackData.TimeLines.resize(1);
  TrackData.TimeLines[0].Name = "T1";
  TrackData.TimeLines[0].LapDistance = 0;
  TrackData.LSections = 0;
  TrackData.SPSections = 0;
  TrackData.SSections = 0;
  TrackData.SectionList.resize(1);
  TSectionData& lap = TrackData.SectionList[0];
  lap.Name = "LAP";
  lap.StartLine = "T1";
  lap.EndLine = "T1";
  TrackData.Length = LiveSession.TrackLength;
  lap.Length = LiveSession.TrackLength;
  TrackData.TrackChanged = false;
}

void TRMON::UpdateElapsedTime() {
  if (!(LiveSession.StartDateTime > 0)) return;
  const double factor = TimeFactorOrOne(LiveSession.TimeFactor);
  for (TCompetitorInfo& car : LiveCompetitors) {
    try {
      const double crossing = car.Live.LastCrossingDateTime;
      // The negated tests also skip NaN; a crossing before the start passes and gives a negative
      // value.
      if (!(crossing > 0) || !(crossing - LiveSession.StartDateTime < 365)) continue;
      const double units = (crossing - LiveSession.StartDateTime) * 86400000.0 * factor;
      const int64_t value = Trunc(units);
      // With factor 1, a crossing 30 days after the start gives 2592000000, stored as 2147483647.
      car.Live.LastLineElapsed =
          static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : (value < INT32_MIN ? INT32_MIN : value));
      if (value < 0) car.CurrentLap = 0;
      // While its lap time is below 1, a car on lap 5 goes back to lap 1.
      if (car.LapTime < 1 && car.CurrentLap > 1) car.CurrentLap = 1;
      if (value >= 0 && car.CurrentLap < 1) car.CurrentLap = 1;
    } catch (...) {
      StatsMessage = "Error UpdateElapsedTime: " + car.Number;
    }
  }
}
