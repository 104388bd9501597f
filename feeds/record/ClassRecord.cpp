// Class record "$C" and setting record "$E" (track length and track name).

#include <limits>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/EntryList.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"

namespace {}  // namespace

// Applies two kinds of feed record to the live model: one names a slot of ClassList, the other
// gives the track's length or name. A class number or length that is unreadable or out of range
// adds a line to FeedMessage and changes nothing. A new class name is carried on to the cars whose
// ClassIndex points at that slot, and a length or name for the track ends with a session row
// posted from TrackData.
void TRMON::ReadClassRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string classText = NextToken(line, delimiter);
  int32_t classNr = 0;
  if (!rmon::ReadInt(classText, classNr) || classNr < 0 || classNr > kMaxClassNumber) {
    FeedMessage += "INVALID ClassNr:" + classText + rmon::kCrLf;
    return;
  }
  // Holds the text the catch block reports: the class number at first, then the description once
  // that has been read.
  std::string reading = classText;
  try {
    const bool added = static_cast<size_t>(classNr) >= ClassList.size();
    if (added) {
      // The class number is the list index, so the list grows to reach it: number 5 on a list of 3
      // makes 6 entries. Only entry 5 gets the -1 drive times here, not the skipped 3 and 4.
      ClassList.resize(static_cast<size_t>(classNr) + 1);
      ClassList[classNr].MinDriveTime = -1;
      ClassList[classNr].MaxDriveTime = -1;
      ClassesChanged = 1;
    }
    const std::string description = rmon::RemoveQuotes(NextToken(line, delimiter));
    reading = description;
    if (description != ClassList[classNr].Name) {
      ClassList[classNr].Name = description;
      ClassNameChanged(classNr);
      ClassList[classNr].LeaderIndex = -1;
      const int32_t found = FindRaceClass(description, true);
      if (found >= 0 && static_cast<size_t>(found) < ClassList.size())
        ClassList[classNr].SortOrder = ClassList[found].SortOrder;
      // Looking up the colour also reads drive times from the colour file;
      // a class added by this record keeps its -1 (none) instead.
      const int32_t minDrive = ClassList[classNr].MinDriveTime;
      const int32_t maxDrive = ClassList[classNr].MaxDriveTime;
      const uint32_t color = GetClassColor(description);
      if (static_cast<size_t>(classNr) < ClassList.size()) {
        ClassList[classNr].Color = color;
        if (added) {
          ClassList[classNr].MinDriveTime = minDrive;
          ClassList[classNr].MaxDriveTime = maxDrive;
        }
      }
      // Cars refer to their class by number, so the new name is copied to each of them before its
      // entry-list data is imported again.
      for (TCompetitorInfo& car : LiveCompetitors) {
        if (car.ClassIndex != classNr) continue;
        car.ClassName = description;
        ImportEntryList(car);
      }
    }

    const std::string& series = LiveSession.Series;
    if (series != "HALVARD SERIES" && series != "QUILLON" && series != "PELTRA") LiveSession.Series = ClassSeriesWord();
  } catch (...) {
    FeedMessage += "INVALID ClassNr:" + reading + rmon::kCrLf;
  }
}

void TRMON::ReadSettingRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string name = NextToken(line, delimiter);
  const std::string value = NextToken(line, delimiter);

  if (SameText(name, "TRACKLENGTH")) {
    double length = 0;
    bool readable;
    // A decimal point decides the unit: "2.54" is taken as it stands, while "2540" counts
    // thousandths and also gives 2.54.
    if (value.find('.') != std::string::npos) {
      readable = TryStrToFloat(value, length);
    } else {
      int32_t thousandths = 0;
      readable = rmon::ReadInt(value, thousandths);
      length = thousandths / 1000.0;
    }
    // The self-comparison is false only for NaN, which the two range tests would let through.
    if (!readable || !(length == length) || length > 1e6 || length < -1e6) {
      FeedMessage += "INVALID TrackLength:" + value + rmon::kCrLf;
      return;
    }
    LiveSession.TrackLength = length;
    // Only a length of 0 is filled in, here and in the sections. With 2.5 already in TrackData, a
    // record of 2.54 changes LiveSession alone and the posted row still carries 2.5.
    if (TrackData.Length == 0) TrackData.Length = length;
    for (TSectionData& s : TrackData.SectionList)
      if (s.Length == 0) s.Length = length;
    TSessionInfoRow row;
    row.TrackLength = TrackData.Length;
    row.Sections = TrackData.Sections;
    rmon::PostSessionInfoRow(std::move(row), "Error Posting Track");
  } else if (SameText(name, "TRACKNAME")) {
    LiveSession.TrackName = value;
    TrackData.TrackName = value;
    TrackData.Venue = value;
    TSessionInfoRow row;
    row.EventName = TrackData.TrackName;
    row.EventShortName = TrackData.TrackName;
    row.TrackName = TrackData.TrackName;
    row.Venue = TrackData.Venue;
    rmon::PostSessionInfoRow(std::move(row), "Error posting SessionInfo");
  }
}
