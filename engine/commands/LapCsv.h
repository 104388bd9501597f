// The lap export: every lap of every live car with its lap, session and
// section times as a CSV file (Windows-1252, CR LF, "," between values).
#pragma once

#include <string>

#include "common/DateTime.h"

class IUserPrompts;

// The flag and location words of a lap: by the first letter of the lap's
// track status ("G" "Green", "Y" "Yellow", "R" "Red", "U" "Unflagged", "K"
// "Finish") and lap status ("T" "Track", "P" "Pit"); another status is
// written as it is, an empty one as "Unknown".
std::string CsvFlagText(const std::string& TrackStatus);
std::string CsvLocationText(const std::string& LapStatus);

// The whole CSV text (UTF-8; the file gets it in Windows-1252) of the live
// model: the header line and one line per lap with a lap time above 0, from
// lap 1 to the next-to-last entry of each car's list. With Basic only the
// sections whose type holds "S" are exported; a section named "LAP" never
// is. A lap whose section list is shorter or longer than the track's is
// resized to it first (the model changes). Takes FeedBufferLock.
std::string LapCsvText(bool Basic);

// LogFolder + the event, run name, run type and the day as "yyyy-mm-dd",
// made usable as a file name, + ".csv".
std::string DefaultCsvFileName(const std::string& LogFolder, TDateTime Day);

// Writes the lap CSV. With Prompts the save dialog offers the default name
// in LogFolder and a cancel writes nothing (the result is then empty);
// without (the session close) the default name is used. The file is written
// to a temporary name and renamed into place; a file that cannot be written
// throws EFileStreamError. The result is the path written.
std::string SaveCSV(IUserPrompts* Prompts, const std::string& LogFolder, bool Basic);
