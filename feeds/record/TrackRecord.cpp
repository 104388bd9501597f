// Track definition record "$T" and status record "$STAT" / "$STATUS".

#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "common/Tokens.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DebugLog.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"

namespace {

// Section lengths arrive in inches and are kept in miles: 15840 inches become 15840 / 63360 =
// 0.25.
constexpr double kInchesPerMile = 63360.0;
constexpr double kHundredMetresInMiles = 0.0621371192237334;
// More sections than any track has: a record declaring more is not a track
// (every lap of every car keeps a slot per section).
constexpr int32_t kMaxSections = 250;

// Builds the in-lap or out-lap entry that getTrackInfo appends, taking 100 m off the lap length: a
// track of 2.5 miles gives about 2.438. TrackData.Length must already hold the new track's value.
TSectionData LapSection(const std::string& name, const std::string& start, const std::string& end) {
  TSectionData s;
  s.Name = name;
  s.Alias = name;
  s.StartLine = start;
  s.EndLine = end;
  s.Length = TrackData.Length - kHundredMetresInMiles;
  s.SectionType = "LP";
  return s;
}

}  // namespace

// Returns 0 when nothing was applied (the text is already the current definition, or its section
// count is refused) and -99 once a new definition is stored. A non-empty CustomTrackRecord
// replaces the received text, so while it stays the same, later records end at the first check.
int32_t TRMON::getTrackInfo(const std::string& record) {
  const std::string text = CustomTrackRecord.empty() ? record : Trim(Cp1252ToUtf8(CustomTrackRecord));
  if (text == TrackData.TrackDefinition) return 0;

  std::string_view line = text;
  NextToken(line, delimiter);
  const std::string name = NextToken(line, delimiter);
  const std::string venue = NextToken(line, delimiter);
  double length = 0;
  // A value that differs from itself is NaN, which would otherwise spread into the lap section
  // lengths.
  if (!TryStrToFloat(NextToken(line, delimiter), length) || !(length == length)) length = 0;
  const std::string countText = NextToken(line, delimiter);
  int32_t count = 0;
  if (!rmon::ReadInt(countText, count)) count = 0;
  if (count < 0 || count > kMaxSections) {
    // Not a track: the record is refused before it changes anything.
    FeedMessage += "INVALID Sections:" + countText + rmon::kCrLf;
    return 0;
  }
  // Stored only after the count is accepted, so a refused text is not remembered as current.
  TrackData.TrackDefinition = text;

  TrackData.TrackName = name;
  TrackData.Venue = venue;
  TrackData.Length = length;
  LiveSession.TrackName = name;

  // With CustomDefined set, the record's sections are not read; name, venue and length still
  // follow it.
  if (!TrackData.CustomDefined) {
    TrackData.Sections = count;
    TrackData.SectionList.assign(static_cast<size_t>(count), TSectionData());
    TrackData.PitSections.clear();
    TrackData.SpeedTraps.clear();
    // Emptied too: a new definition would otherwise keep the old standard
    // sections while SSections counts only the new ones.
    TrackData.StandardSections.clear();
    TrackData.SSections = 0;
    TrackData.SPSections = 0;
    for (int32_t i = 0; i < count; ++i) {
      const std::string sectionName = NextToken(line, delimiter);
      const std::string startLine = NextToken(line, delimiter);
      const std::string endLine = NextToken(line, delimiter);
      int32_t inches = 0;
      if (!rmon::ReadInt(NextToken(line, delimiter), inches)) inches = 0;

      // The reference stays valid through the loop because SectionList was sized beforehand and
      // grows only afterwards.
      TSectionData& s = TrackData.SectionList[i];
      s.Name = sectionName;
      s.Alias.clear();
      s.Length = inches / kInchesPerMile;
      s.StartDistance = -1;
      s.EndDistance = -1;
      bool pit = false;
      if (sectionName == "LAP") {
        s.SectionType = "L";
        TrackData.StartLine = startLine;
        TrackData.ControlLine = startLine;
        TrackData.PitControlLine = endLine;
      } else if (sectionName.size() == 3 && sectionName.rfind("SP", 0) == 0) {
        // Tested before the plain S case, which a name such as SP1 would also match. S1 and SP12
        // have the wrong length for both and end as type L.
        s.SectionType = "T";
        TrackData.SpeedTraps.push_back(s);
        TrackData.SPSections += 1;
      } else if (sectionName.size() == 3 && sectionName[0] == 'S') {
        s.SectionType = "S";
        TrackData.StandardSections.push_back(s);
        TrackData.SSections += 1;
      } else if (!sectionName.empty() && sectionName[0] == 'P') {
        s.SectionType = "P";
        pit = true;
        // Any name beginning with P makes a pit section, but only the exact name PIT moves the
        // lines that bound the in-lap and out-lap.
        if (sectionName == "PIT") {
          PitInLine = startLine;
          PitOutLine = endLine;
        }
      } else if (!sectionName.empty() && sectionName[0] == 'I') {
        s.SectionType = "I";
      } else {
        s.SectionType = "L";
      }
      s.StartLine = startLine;
      s.EndLine = endLine;
      s.Active = true;
      if (pit) {
        TSectionData p;
        p.Name = s.Name;
        p.Alias = s.Alias;
        p.Length = s.Length;
        p.StartLine = startLine;
        p.EndLine = endLine;
        p.SectionValue = 0;
        p.Active = true;
        p.SectionType = "P";
        p.StatusCode = "U";
        p.StartDistance = 0;
        TrackData.PitSections.push_back(p);
      }
    }
    TrackData.LSections = TrackData.SSections;
  }

  // IL runs from the control line to PitInLine and OL from PitOutLine back to the control line, so
  // both must follow the loop that sets those lines.
  if (FindSection("IL") < 0) {
    TrackData.InLap = "IL";
    TrackData.SectionList.push_back(LapSection("IL", TrackData.ControlLine, PitInLine));
  }
  if (FindSection("OL") < 0) {
    TrackData.OutLap = "OL";
    TrackData.SectionList.push_back(LapSection("OL", PitOutLine, TrackData.ControlLine));
  }
  if (CustomSectionsLoader) CustomSectionsLoader();
  DebugLog("SortTrack = getTrackInfo @ " + FormatDateTime("h:nn:ss.zzz", Now()));
  return -99;
}

// Returns the car's index; when the number is not found the result is negative and nothing is
// stored.
int32_t TRMON::ReadStatusRecord(const std::string& record) {
  std::string_view line = record;
  NextToken(line, delimiter);
  const std::string number = NextToken(line, delimiter);
  std::string status = NextToken(line, delimiter);
  const int32_t index = FindCompetitor(number, -1, true, -1, false);
  if (index >= 0) {
    const std::string upper = UpperCase(status);
    // The comparison ignores case, while other texts are stored as received: Run becomes Active,
    // Pit stays Pit.
    if (upper == "FIN" || upper == "RUN") status = "Active";
    LiveCompetitors[index].Status = status;
  }
  return index;
}
