#pragma once
// The texts of a printed map page: the title line that names the comparison
// the map shows (one row of a table per display type and option), the line
// with the event, track, session and clock, the print job's title, and the
// lap times in them.
//
// They read the session through the view (ViewCompetitors, ViewScoreboard,
// ViewSession, BestLapOrder, ClassList, SessionBestSectors, TeamCarInfo);
// the caller holds FeedBufferLock. Cars are found without being added.

#include <cstdint>
#include <string>

#include "model/LapRecords.h"

// The display type a page prints, the first checked of the window's.
enum class TPrintDisplay { Default, Telemetry, VsBestLap, Compare2Laps, VsBestSplits, VsBestRollingLap, Other };

struct TPrintTitleInput {
  TPrintDisplay Display = TPrintDisplay::Default;
  bool Compare2Cars = false;             // "Compare 2 cars"
  bool VsP1 = false;                     // "vs P1"
  std::string CompareCar1, CompareCar2;  // the numbers typed for the comparisons
  TLapTimes CompareLap1, CompareLap2;    // the two laps "Compare 2 Laps" drew
};

// A lap time t as the page shows it: t / 1000 / the session's time factor
// seconds, rounded to 6 significant digits, with the session's decimals.
std::string PrintedLapTime(int64_t Time);

// The title line; empty for the display types without one (and for a
// compared car that is not in the view's list).
std::string PrintedMapTitle(const TPrintTitleInput& In);

// EventName + "-" + TrackName + " [" + SessionCode + "] Printed at: " +
// TimeOfDay + " SessionTime:" + the compact elapsed time with 3 decimals.
std::string PrintedSessionLine();

// The print job's title: "Car #" + number + " - " + first + " " + last name
// + " (" + event + " " + session code + ")"; Number is the typed car 1 with
// "Compare 2 cars", else the team car's number.
std::string PrintedJobTitle(const std::string& Number, const std::string& FirstName, const std::string& LastName);

// The index in ViewCompetitors of a compared car, -1 when it is not there
// (never added).
int32_t PrintedCompareCar(const std::string& Number);
