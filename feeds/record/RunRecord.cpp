// Run record "$B": run number and description, and from a new description
// the series, run name, run type letter and sequence number.

#include "common/StringHelpers.h"
#include "feeds/record/ReaderHelpers.h"
#include "feeds/record/RecordDecoder.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "common/Numeric.h"
#include "common/Tokens.h"

namespace {

// Takes the run number and description from a run record and, when the record differs from the
// last one, derives the series, run name, type letter and sequence number again. The keyword table
// is tried first, and the last word of the description decides when no keyword matches.
// LastRunPacket is the memory that separates a repeat from a new run, so it is compared before it
// is overwritten near the end. With "OverRide Session" on, the derived fields stay as they are,
// but the run number, event name and session info row are still updated.
struct RunKeyword {
  const char* Keyword;
  const char* RunName;
  const char* Sequence;  // sequence text when no blank follows the keyword
};

// Tested in this order; a later match wins.
const RunKeyword kRunKeywords[] = {
    {"TEST", "Test", "1"},     {"GRID", "Race", "1"},       {"WARMUP", "Warmup", "1"}, {"WARM-UP", "Warmup", "1"},
    {"PRAC", "Practice", "1"}, {"QUAL", "Qualifying", "1"}, {"RACE", "Race", ""},
};

}  // namespace

void TRMON::ReadRunRecord(const std::string& record) {
  // The line end becomes part of LastRunPacket, so both sides of the comparison below carry it.
  const std::string text = record + rmon::kCrLf;
  std::string_view line = text;
  NextToken(line, delimiter);
  const std::string runText = NextToken(line, delimiter);
  int32_t runNr = 0;
  if (!rmon::ReadInt(runText, runNr)) {
    // An unreadable run number keeps the run number known so far.
    runNr = RunNr;
    FeedMessage += "INVALID RunNr:" + Trim(line) + rmon::kCrLf;
  }
  const std::string description = rmon::RemoveQuotes(Trim(NextToken(line, delimiter)));
  // Leaves before the run number or any session field is touched.
  if (description.empty()) return;

  if (RunNr == 0) RunNr = runNr;
  LiveSession.RunDescription = description;

  if (!Filter(BoxOverrideSession) && text != LastRunPacket) {
    // The first run record after start has no predecessor and clears nothing; run number 95 also
    // keeps the cars.
    if (!LastRunPacket.empty() && runNr != 95) {
      FreeCompetitorObjects();
      ResetSessionInfo();
    }
    TrackData.TrackChanged = false;
    LiveSession.Series = "Series";

    const std::string upper = UpperCase(description);
    if (upper.find("PELTRA") != std::string::npos) LiveSession.Series = "PELTRA";
    if (upper.find("HALVARD") != std::string::npos) LiveSession.Series = "HALVARD SERIES";
    if (upper.find("QUILLON") != std::string::npos) LiveSession.Series = "QUILLON";
    // No known series name was found, so the class names stand in: "GT" and "LMP" give "GT_LMP_".
    // If all names are blank, "Series" remains.
    if (LiveSession.Series == "Series" && !ClassList.empty()) {
      std::string word;
      for (const TClassLeader& c : ClassList) {
        const std::string name = Trim(c.Name);
        if (!name.empty()) word += name + "_";
      }
      if (!word.empty()) LiveSession.Series = word;
    }

    std::string runName = "Unknown";
    std::string sequence;
    for (const RunKeyword& k : kRunKeywords) {
      const size_t at = upper.find(k.Keyword);
      if (at == std::string::npos) continue;
      runName = k.RunName;
      // The position was found in the upper-case copy, so this relies on UpperCase leaving each
      // character in its place.
      const std::string tail = description.substr(at);
      const size_t blank = tail.find(' ');
      // "Qualifying 2 Group A" leaves "2 Group A" here, which is cut to "2" after the loop.
      // "PRACTICE3" has no blank after the keyword and takes "1" from the table.
      sequence = blank == std::string::npos ? std::string(k.Sequence) : Trim(tail.substr(blank));
    }
    const size_t blank = sequence.find(' ');
    if (blank != std::string::npos) sequence = Trim(sequence.substr(0, blank));

    if (runName == "Unknown") {
      // The last word of the description decides.
      std::string word = Trim(description);
      const size_t lastBlank = word.rfind(' ');
      if (lastBlank != std::string::npos) word = Trim(word.substr(lastBlank + 1));
      if (!word.empty()) {
        // "Session Q2" matches no keyword; its last word "Q2" gives "Qualifying" and sequence 2.
        // The test is case-sensitive, so "q2" becomes "Test".
        switch (word[0]) {
          case 'P':
            runName = "Practice";
            break;
          case 'Q':
            runName = "Qualifying";
            break;
          case 'R':
            // A reconnaissance word keeps the name "Unknown".
            if (!ContainsText(word, "RECON")) runName = "Race";
            break;
          default:
            runName = "Test";
            break;
        }
        if (word.size() > 1) sequence = word.substr(1);
      }
    }

    LiveSession.RunName = runName;
    // "Lap Rank" forces the race letter whatever the run name, matching what ToggleFilters does
    // when the box is switched on.
    LiveSession.RunType = Filter(BoxLapRank) ? std::string("R") : runName.substr(0, 1);
    int32_t seq = 0;
    LiveSession.RunSequence = rmon::ReadInt(Trim(sequence), seq) ? seq : 1;

    // Comes after the derivation above so that its "Race" replaces the name found there.
    if (ContainsText(description, "StartRank")) {
      LiveSession.StatusText = "Waiting to Begin";
      LiveSession.TrackStatus = "UNFLAGGED";
      LiveSession.ElapsedSeconds = 0;
      LiveSession.RaceTime = "0";
      LiveSession.RunName = "Race";
    }
  }

  if (!Filter(BoxOverrideSession)) LiveSession.SessionCode = "RMON";
  RunNr = runNr;
  LiveSession.RunNr = runNr;
  // Also stored while "OverRide Session" is on, so a repeat of the same record after switching it
  // off counts as known.
  LastRunPacket = text;
  LiveSession.EventName = description;

  // Each column its own value: the stored-session loader reads RunType back
  // as the type letter and RunName as the run name.
  TSessionInfoRow row;
  row.RunType = LiveSession.RunType;
  row.RunName = LiveSession.RunName;
  row.RunNr = LiveSession.RunNr;
  rmon::PostSessionInfoRow(std::move(row), "Run Posting Error");
}
