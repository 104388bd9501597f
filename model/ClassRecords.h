#pragma once
// The race class record.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <cstdint>
#include <string>
#include <vector>

#include "model/LapRecords.h"
#include "model/OrderRecords.h"

// One race class.
struct TClassLeader {
  std::string Name;           // class name as first seen
  int32_t LeaderIndex = 0;    // competitor index of the class leader
  int32_t ClassBestTime = 0;  // best FastTime of the class (the class ranks keep the smallest above 0); 0 when added or
                              // when a class record changes its name
  int32_t SortOrder = 0;      // display order of the class; 0 when added
  uint32_t Color = 0;         // class colour
  uint32_t FontColor = 0;     // text colour
  uint32_t LightFontColor = 0;        // light-theme text colour
  uint32_t LightColor = 0;            // light-theme colour
  TLapTimes BestSectors;              // best time of every section within the class
  TLapTimes SpareLap;                 // lap record that nothing fills
  TLapTimes SectionTemplate;          // lap record whose section and crossing lists the section build sizes
  int32_t LeaderLaps = 0;             // laps of the class leader; 0 when added
  int32_t LSPThreshold = 0;           // laps-since-pit threshold
  int32_t MinDriveTime = 0;           // minimum drive time ("ClassColors.ini"; -1 for a class added by a class record)
  int32_t MaxDriveTime = 0;           // maximum drive time ("ClassColors.ini"; -1 for a class added by a class record)
  TArrayOfScoreboard ClassStandings;  // running order of the class
  TArrayOfScoreboard LiveStandings;   // order of the class kept by the supplier feed's standings
};

using ArrayOfLeaders = std::vector<TClassLeader>;
