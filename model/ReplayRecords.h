#pragma once
// The replay copy of the model.

#include "model/ClassRecords.h"
#include "model/CompetitorRecords.h"
#include "model/LapRecords.h"
#include "model/OrderRecords.h"
#include "model/SessionRecords.h"

// The frozen copy of the model that windows show while a replay is
// positioned; the nine orders stand in the order of the live orders.
struct TReplayState {
  bool Active = false;               // a replay is positioned: windows show this copy
  TSessionInfo Session;              // session at the replay time
  ArrayOfCompetitors Competitors;    // competitors at the replay time
  TCompetitorInfo TeamCar;           // team car at the replay time
  TArrayOfScoreboard PositionOrder;  // overall order
  TArrayOfScoreboard BestLapOrder;   // best-lap order
  TArrayOfScoreboard QRollingOrder;  // qualifying rolling-average order
  TArrayOfScoreboard NonTowOrder;    // non-tow order
  TArrayOfScoreboard ClassOrder;     // class order
  TArrayOfScoreboard StatusOrder;    // status order
  TArrayOfScoreboard TrackOrder;     // track order
  TArrayOfScoreboard PitOrder;       // pit-lane order
  TArrayOfScoreboard CombinedOrder;  // combined order
  ArrayOfLeaders ClassList;          // copy of the class list
  ArrayOfLeaders ClassLeaders;       // second class list of the copy
  TLapTimes LapRecordA;              // lap record carried with the copy
  TLapTimes LapRecordB;              // lap record carried with the copy
  TLapTimes LapRecordC;              // lap record carried with the copy
};
