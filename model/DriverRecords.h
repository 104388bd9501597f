#pragma once
// The records of a car's drivers and driver stints, apart from the car record
// (model/CompetitorRecords.h), so that the stint table and the driver lists
// rebuild only when these change. Members relate to the packed layout of the
// session snapshot as model/RecordBasics.h describes.

#include <array>
#include <cstdint>
#include <string>

#include "model/RecordBasics.h"

// One driver of an entry.
struct TTeamDriver {
  int32_t DriverID = 0;      // driver id (supplier feed)
  int32_t DriverNumber = 0;  // driver number within the entry
  std::string FirstName;     // first name
  // +16: text slot that is always empty
  std::string LastName;     // last name
  std::string ShortName;    // short name
  std::string DisplayName;  // display name; the key by which AddDriver finds the driver
  std::string Hometown;     // home town
  std::string Nationality;  // nationality
  std::string Grade;        // grade or licence
  int32_t FastTime = 0;     // the driver's best lap time in this entry; 0 until the first lap
  int32_t FastLap = 0;      // lap number (Laps + 1 at that moment) of that best lap
  int32_t Laps = 0;  // number of laps on which the driver set a new FastTime (the passing record counts only those)
  std::array<uint8_t, 8> Reserved84{};  // carried as raw bytes
};

// One driver stint of a car; a row of the Stints table.
struct TStint {
  std::string SessionCode;    // session code
  std::string Number;         // car number
  int32_t TransponderID = 0;  // transponder
  std::string DriverName;     // driver
  int32_t StartLap = 0;       // first lap
  int32_t EndLap = 0;         // last lap
  TDateTime StartTOD = 0;     // start time of day
  TDateTime EndTOD = 0;       // end time of day
  int32_t StartTime = 0;      // elapsed time at start
  int32_t EndTime = 0;        // elapsed time at end
  int32_t Duration = 0;       // EndTime minus StartTime
  std::string Status;         // "RUNNING" while the stint runs, "COMPLETED" once it has an end
  int32_t StartRank = 0;      // position at start
  int32_t EndRank = 0;        // position at end
  int32_t GreenLaps = 0;      // green laps of the stint
  int32_t YellowLaps = 0;     // yellow laps of the stint
  int32_t FastLap = 0;        // lap number of the stint's fastest lap
  double AverageLapTime = 0;  // average lap time
  double GreenLapTime = 0;    // average green lap time
  double YellowLapTime = 0;   // average yellow lap time
  double FastLapTime = 0;     // fastest lap time of the stint
                              // +124: text slot that is always empty
  // Not part of the stored record:
  std::string Tires;  // tyre type of the stint (the car's tyre type when the stint was written)
};
