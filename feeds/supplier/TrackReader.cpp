// The track: name, length, sectors, timing loops and sections; and the
// section, loop-sector and sector times of a car's lap.

#include <cstdint>
#include <exception>
#include <string>

#include "common/Json.h"
#include "common/Numeric.h"
#include "feeds/supplier/JsonValues.h"
#include "feeds/supplier/ReaderSupport.h"
#include "feeds/supplier/SessionReaders.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/Limits.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/TrackSections.h"
#include "store/SessionDatabase.h"
#include "store/SessionInfo.h"

using namespace aks;

namespace {

// Turns the supplier's track and sector messages into the shared track model (TrackData) and into
// section times on a car's lap. ProcessTrackInfo fills the track from the top down: length first,
// then sectors, timing loops and sections, because later steps divide the length and read the loop
// names set earlier. The lap readers look a section up by name and use its position in
// TrackData.SectionList as the index into the lap's own section list, so the two lists must stay
// aligned. The sector readers add sections they don't find and rebuild the list once the whole
// message is read. The exported Process functions hold FeedBufferLock throughout.
constexpr double kKilometresPerMile = 1.609344;

// The track has a definition of its own (a definition file or the record
// feed's), not one the supplier builds ("X").
bool HasTrackDefinition() { return !TrackData.TrackDefinition.empty() && TrackData.TrackDefinition != "X"; }

// The sections are the user's own: the supplier does not rebuild them.
bool KeepsOwnSections() { return TrackData.CustomDefined && !TrackData.TimeLines.empty(); }

// The session information is stored while the session is.
void SaveInfo() {
  if (WriteToDatabase && SessionDatabaseStored()) SaveSessionInfo();
}

// A new section at the end of the list; refused past the track's bound.
TSectionData& AppendSection(const std::string& name) {
  auto& sections = TrackData.SectionList;
  // Checked before the append, so a refused name leaves the list as it was. Callers finish with
  // the returned reference before they append again, since growth may move the elements.
  if (sections.size() >= static_cast<size_t>(kMaxTrackSections)) {
    throw ESupplierConvertError("'" + name + "' is beyond the " + std::to_string(kMaxTrackSections) +
                                " sections of a track");
  }
  sections.emplace_back();
  sections.back().Name = name;
  return sections.back();
}

// The lap's section list holds entry idx.
TSectionTimes& SectionEntry(TLapTimes& lap, int32_t idx) {
  // Only ever lengthens: index 4 on an empty list makes five entries, the first four still at
  // their defaults. The lap number is stamped on the entry asked for, not on those filled in
  // before it.
  if (lap.Sections.size() < static_cast<size_t>(idx) + 1) lap.Sections.resize(static_cast<size_t>(idx) + 1);
  TSectionTimes& entry = lap.Sections[static_cast<size_t>(idx)];
  entry.Lap = lap.Lap;
  return entry;
}

// The member's position in its record (from 0), -1 when absent.
int32_t PositionOf(const TJsonObject& record, const char* name) { return record.Find(name); }

// The car's lap in progress, its lap list lengthened to hold it; nullptr for
// a car that is not in the live list or a lap beyond a session.
TLapTimes* LapInProgress(const TJson* value) {
  const TJsonObject* live = AsObject(value);
  if (!live) return nullptr;
  const TJson* participant = Member(*live, "participant");
  if (!participant) return nullptr;
  const int32_t idx = FindCompetitor(TextOf(participant), -1, false, -1, false);
  if (idx < 0 || static_cast<size_t>(idx) >= LiveCompetitors.size()) return nullptr;
  TCompetitorInfo& car = LiveCompetitors[static_cast<size_t>(idx)];
  // The bound is checked before the resize below because CurrentLap sets the size of the list:
  // without it a stray lap number would allocate that many entries.
  if (car.CurrentLap < 0 || car.CurrentLap > kMaxSessionLaps) return nullptr;
  const size_t lap = static_cast<size_t>(car.CurrentLap);
  // The lap in progress sits at index CurrentLap, so a car on lap 12 needs 13 entries. The
  // returned pointer is good only until the lap list grows again, which is why callers take the
  // model lock first and keep it while they use the lap.
  if (car.LapTimes.size() < lap + 1) car.LapTimes.resize(lap + 1);
  return &car.LapTimes[lap];
}

}  // namespace

// Pads to two characters without parsing: "3" gives "S03", "12" gives "S12" and "123" gives
// "S123". Every reader here that works from a sector number builds the name this way, so the same
// sector finds the same section.
std::string SectorName(std::string_view number) {
  std::string name(number);
  if (name.size() < 2) name.insert(0, 2 - name.size(), '0');
  return "S" + name;
}

void ProcessTrackInfo(TAKSContext& aks, const TJson* value) {
  // The readers called from here take the same lock again on the same thread, so it has to be one
  // its holder can re-enter.
  TModelLock lock(FeedBufferLock);
  const TJsonObject* track = AsObject(value);
  if (!track) {
    LogUnhandledJSON(aks, "Track Object NOT TJSONObject. >", value);
    return;
  }
  // Filled only while empty, so a later track message does not replace the one already kept.
  if (aks.Caches.trackcache.empty()) aks.Caches.trackcache = aks.Data;

  if (const TJsonObject* info = AsObject(Member(*track, "info"))) {
    if (const TJson* v = Member(*info, "name")) TrackData.TrackName = TextOf(v);
    if (const TJson* v = Member(*info, "shortName")) TrackData.Venue = TextOf(v);
    if (const TJson* v = Member(*info, "length")) {
      // The sent length is divided into miles: 8.04672 becomes 5. It is set ahead of the sector
      // and section steps because they derive their lengths from TrackData.Length.
      const double miles = ToDecimal(JsonText(v)) / kKilometresPerMile;
      TrackData.Length = miles;
      LiveSession.TrackLength = miles;
    }

    if (const TJson* v = Member(*info, "numberOfSectors")) {
      int32_t n = 0;
      const std::string text = TextOf(v);
      // Text that is not an integer skips the sector step and the message goes on; an integer
      // outside the range raises instead, which ends the whole message before the rebuild at the
      // bottom.
      if (TryStrToInt(text, n)) {
        if (n < 0 || n > kMaxTrackSections) n = ToInt32Within(text, 0, kMaxTrackSections);  // refused: raises
        TrackData.LSections = n;
        for (int32_t i = 1; i <= n; ++i) {
          const std::string name = aks.Options.AKSPriority ? std::string() : SectorName(std::to_string(i));
          // A section already in the list keeps its lines and length, so a repeated track message
          // adds no duplicates.
          if (FindSection(name) >= 0) continue;
          TSectionData& section = AppendSection(name);
          section.SectionType = "L";
          if (i == 1) {
            section.StartLine = TrackData.ControlLine;
            section.StartDistance = 0;
            section.EndDistance = 0;
          } else {
            // Sectors are chained by their intermediate lines: sector 3 starts at IM2, the line
            // numbered after the sector before it.
            section.StartLine = "IM" + std::to_string(i - 1);
          }
          section.EndLine = i == TrackData.SSections ? TrackData.ControlLine : "IM" + std::to_string(i);
          if (TrackData.SSections > 0) section.Length = TrackData.Length / TrackData.LSections;
        }
      }
    }

    if (aks.Options.TimingLoops) {
      if (const TJson* v = Member(*info, "numberOfTimingLoops")) {
        int32_t m = 0;
        const std::string text = TextOf(v);
        if (TryStrToInt(text, m)) {
          if (m < 0 || m > kMaxTrackTimeLines) m = ToInt32Within(text, 0, kMaxTrackTimeLines);  // refused: raises
          // Lines up to the new count keep their names, and those beyond it are dropped. The
          // distance of each remaining line is then set to -1; ProcessTimingLoops puts 0 on the
          // lines it places by index.
          TrackData.TimeLines.resize(static_cast<size_t>(m));
          for (TTimeLine& line : TrackData.TimeLines) line.LapDistance = -1;
        }
      }
      // Must run before the sections below, which take their start and end lines from the
      // AKSLoopName values it writes.
      if (const TJson* v = Member(*info, "timingLoops")) ProcessTimingLoops(aks, v);
    }

    if (const TJson* v = Member(*info, "sections")) {
      ProcessTrackSections(aks, v);
    } else if (TrackData.TimeLines.size() > 2) {
      const auto& lines = TrackData.TimeLines;
      const int32_t k = static_cast<int32_t>(lines.size());
      TrackData.SSections = k;
      for (int32_t i = 1; i <= k; ++i) {
        // Set ahead of the duplicate check, so the control line becomes FL even when all the
        // sections exist already.
        TrackData.ControlLine = "FL";
        const std::string name = SectorName(std::to_string(i));
        if (FindSection(name) >= 0) continue;
        // Read the loop names before the append: they are copied, not kept.
        const std::string start = i == 1 ? std::string("FL") : lines[static_cast<size_t>(i - 1)].AKSLoopName;
        const std::string end = i == k ? std::string("FL") : lines[static_cast<size_t>(i)].AKSLoopName;
        TSectionData& section = AppendSection(name);
        section.SectionType = "S";
        section.StartLine = start;
        if (i == 1) {
          section.StartDistance = 0;
          section.EndDistance = 0;
        }
        section.EndLine = end;
        section.Length = TrackData.Length / k;
      }
    }
  }

  // Reached even when the message has no "info". Sections of the user's own are neither rebuilt
  // nor stored from here.
  if (!KeepsOwnSections()) {
    BuildTrackSections(true);
    SaveInfo();
  }
}

// Ties each supplier loop to a timing line in one of two ways. A track with its own definition, or
// a loop without an index, is matched by name and keeps its line's name and distance; otherwise
// the loop's index decides the position and the line takes the loop's name.
void ProcessTimingLoops(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* loops = AsObject(value);
  if (!loops) return;
  aks.AKSProcessingChannel = "timingLoops";
  for (int32_t i = 0; i < loops->MemberCount(); ++i) {
    const TJsonObject* loop = AsObject(loops->GetMemberValue(i));
    if (!loop) continue;
    const TJson* nameValue = Member(*loop, "name");
    if (!nameValue) continue;
    const std::string s = TextOf(nameValue);
    int32_t a = -1;
    // A missing index stays -1, which selects the match by name. The upper limit keeps the resize
    // below within kMaxTrackTimeLines entries.
    if (const TJson* index = Member(*loop, "index")) a = ToInt32Within(TextOf(index), -1, kMaxTrackTimeLines - 1);

    auto& lines = TrackData.TimeLines;
    int32_t b = -1;
    if (HasTrackDefinition() || a == -1) {
      // "FL" goes to the control line by its index, whatever name the track definition gives that
      // line.
      b = s == "FL" ? TrackData.ControlLineIndex : FindTimeLine(s, true);
    } else {
      if (lines.size() < static_cast<size_t>(a) + 1) lines.resize(static_cast<size_t>(a) + 1);
      TTimeLine& line = lines[static_cast<size_t>(a)];
      line.Name = s;
      line.TrackLine = s;
      line.LapDistance = 0;
      b = a;
    }
    if (b < 0 || static_cast<size_t>(b) >= lines.size()) continue;  // no control line
    lines[static_cast<size_t>(b)].AKSLoopName = s;
    // Stays -1 for a loop sent without an index, even though a line was found by name.
    lines[static_cast<size_t>(b)].AKSLoopIndex = a;
  }
}

void ProcessTrackSections(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  const TJsonObject* sections = AsObject(value);
  if (!sections) return;
  aks.AKSProcessingChannel = "trackSections";
  for (int32_t i = 0; i < sections->MemberCount(); ++i) {
    const TJsonObject* record = AsObject(sections->GetMemberValue(i));
    if (!record) continue;
    const TJson* nameValue = Member(*record, "name");
    if (!nameValue) continue;
    const std::string name = TextOf(nameValue);
    int32_t idx = FindSection(name);
    // Adds the section when the name is new, and otherwise updates the one found. The type becomes
    // "L" in both cases, while a record without a length leaves the earlier length in place.
    if (idx < 0) {
      AppendSection(name);
      idx = static_cast<int32_t>(TrackData.SectionList.size()) - 1;
    }
    TSectionData& section = TrackData.SectionList[static_cast<size_t>(idx)];
    section.Name = name;
    section.SectionType = "L";
    // Stored as sent: the supplier's unit of section lengths is its own.
    if (const TJson* length = Member(*record, "length")) section.Length = ToDecimal(TextOf(length));
  }
}

// Marks the lap's entries with lap number and section name only; no time is read here. Names that
// are not in the track's list are skipped, not added, so the list never needs a rebuild
// afterwards.
void ProcessSections(TAKSContext& aks, TLapTimes& lap, const TJson* sections) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "sections";
  const TJsonObject* list = AsObject(sections);
  if (!list) return;
  for (int32_t i = 0; i < list->MemberCount(); ++i) {
    const TJsonObject* record = AsObject(list->GetMemberValue(i));
    if (!record) continue;
    const TJson* nameValue = Member(*record, "name");
    if (!nameValue) continue;
    const std::string name = TextOf(nameValue);
    const int32_t idx = FindSection(name);
    if (idx < 0 || static_cast<size_t>(idx) >= TrackData.SectionList.size()) continue;
    // Grows to the full section list at once, so the later sections of the same message need no
    // further resize.
    if (lap.Sections.size() < static_cast<size_t>(idx) + 1) lap.Sections.resize(TrackData.SectionList.size());
    TSectionTimes& entry = lap.Sections[static_cast<size_t>(idx)];
    entry.Lap = lap.Lap;
    entry.Section = name;
  }
}

// Each step of a record has its own try block, so an unreadable time is reported and the day time
// of the same record is still taken.
void ProcessLoopSectors(TAKSContext& aks, TLapTimes& lap, const TJson* loopSectors) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "loopSectors";
  // Running loop time of this message. Times of 30500, 62100 and 95000 give sections of 30500,
  // 31600 and 32900.
  int64_t previous = 0;
  bool made = false;
  if (const TJsonObject* list = AsObject(loopSectors)) {
    for (int32_t i = 0; i < list->MemberCount(); ++i) {
      const TJsonObject* record = AsObject(list->GetMemberValue(i));
      if (!record) continue;
      // One line per failed step: the record's position, the value's
      // position in the record and the value.
      auto report = [&](const char* message, const char* member) {
        const int32_t at = PositionOf(*record, member);
        aks.WriteError(std::string(message) + std::to_string(i) + " : " + std::to_string(at) + ") " +
                       JsonText(Member(*record, member)));
      };
      const TJson* number = Member(*record, "number");
      if (!number) continue;
      std::string name;
      try {
        name = SectorName(JsonText(number));
      } catch (const std::exception&) {
        report("Error processing participant LoopSectors - number (", "number");
        continue;
      }
      int32_t idx = -1;
      try {
        idx = FindSection(name);
        if (idx < 0) {
          TSectionData& section = AppendSection(name);
          section.SectionType = "S";
          section.Length = TrackData.Length / 3;
          made = true;
          idx = static_cast<int32_t>(TrackData.SectionList.size()) - 1;
        }
      } catch (const std::exception&) {
        report("Error processing participant LoopSectors - sectorID (", "number");
        continue;
      }
      TSectionTimes& entry = SectionEntry(lap, idx);
      // Named, so that a rebuild of the sections moves the time with its
      // section instead of leaving it at the old position.
      entry.Section = TrackData.SectionList[static_cast<size_t>(idx)].Name;
      if (const TJson* time = Member(*record, "time")) {
        try {
          const int32_t t = TextInt32(time);
          // Loop times count from the start of the lap: the section is the
          // difference to the loop before it in the message.
          const int64_t difference = int64_t(t) - previous;
          entry.SectionTime = static_cast<int32_t>(difference);
          // Moved on only after a time was read. If the 62100 above were missing or unreadable,
          // the third section would get 64500, the span since the last good loop.
          previous = t;
        } catch (const std::exception&) {
          report("Error processing participant LoopSectors - time (", "time");
        }
      }
      if (const TJson* dayTime = Member(*record, "dayTime")) {
        try {
          const int64_t d = TextInt64(dayTime);
          // The remainder takes the sign of d, so a negative stamp needs a day added: -3600000
          // becomes 82800000, which is 23:00.
          int64_t day = d % kMsPerDay;
          if (day < 0) day += kMsPerDay;
          entry.LoopTime = FeedTimeToLocal(d, LiveSession.UtcOffset);
          // With an offset of 2 hours, 23:00 gives 82800000 + 7200000 = 90000000, past the
          // 86400000 of one day.
          entry.TOD = day + int64_t(LiveSession.UtcOffset) * 3600000;  // not wrapped into a day
          // The session clock only moves forward here; a late message with an older loop time
          // leaves it alone.
          if (entry.LoopTime > LiveSession.CurrentDateTime) LiveSession.CurrentDateTime = entry.LoopTime;
        } catch (const std::exception&) {
          report("Error processing participant LoopSectors - dayTime (", "dayTime");
        }
      }
    }
  }
  // Left until the loop is done because a rebuild may reorder the sections, and the positions
  // found for the records must hold while their entries are written.
  if (made && !KeepsOwnSections()) BuildTrackSections(true);
  aks.RaiseNewCrossing(-1);
}

void ProcessSectors(TAKSContext& aks, TLapTimes& lap, const TJson* sectors) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "sectors";
  bool made = false;
  if (const TJsonObject* list = AsObject(sectors)) {
    for (int32_t i = 0; i < list->MemberCount(); ++i) {
      const TJsonObject* record = AsObject(list->GetMemberValue(i));
      if (!record) continue;
      // One try per record: a failure drops the rest of that sector only, and the sectors after it
      // are still read.
      try {
        const TJson* number = Member(*record, "number");
        if (!number) continue;
        const std::string numberText = JsonText(number);
        const std::string name = SectorName(numberText);
        int32_t idx = FindSection(name);
        if (idx < 0) {
          TSectionData& section = AppendSection(name);
          // Set after the append succeeded, so a refused section does not cause a rebuild.
          made = true;
          section.SectionType = "I";
          idx = static_cast<int32_t>(TrackData.SectionList.size()) - 1;
          int32_t n = 0;
          // The lap gets no entry for this sector from this message; a later one finds the section
          // by name and goes on to its time.
          if (!TryStrToInt(numberText, n)) continue;  // the section keeps its name and type only
          // In a list of three, sector 1 runs from the control line to IM1, sector 2 from IM1 to
          // IM2, and sector 3 from IM2 to the control line. The subtraction is done in 64 bits so
          // that the lowest 32-bit number cannot overflow.
          section.StartLine = n == 1 ? TrackData.ControlLine : "IM" + std::to_string(int64_t(n) - 1);
          section.StartDistance = 0;
          section.EndDistance = 0;
          section.EndLine = n == list->MemberCount() ? TrackData.ControlLine : "IM" + std::to_string(n);
          section.Length = TrackData.Length / 3;
        }
        TSectionTimes& entry = SectionEntry(lap, idx);
        if (const TJson* time = Member(*record, "time")) {
          int32_t t = 0;
          // Text that is not an integer leaves the time already in the entry.
          if (TryStrToInt(TextOf(time), t)) entry.SectionTime = t;
        }
        if (const TJson* flag = Member(*record, "flag")) entry.TrackStatus = WithoutFirstFull(TextOf(flag));
        entry.Section = TrackData.SectionList[static_cast<size_t>(idx)].Name;
      } catch (const std::exception&) {
        // A sector that cannot be placed is passed over.
      }
    }
  }
  if (made) {
    // Only the rebuild depends on whose sections they are; the session information is stored
    // either way, since the list has grown.
    if (!KeepsOwnSections()) BuildTrackSections(true);
    SaveInfo();
  }
  aks.RaiseNewCrossing(-1);
}

void ProcessLiveSector(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "liveSector";
  // The whole message is passed on as the sector list; members that are not objects, such as a
  // plain participant number, are skipped there. When no lap is found, nothing is recorded and no
  // crossing is raised.
  if (TLapTimes* lap = LapInProgress(value)) ProcessSectors(aks, *lap, value);
}

void ProcessLiveSection(TAKSContext& aks, const TJson* value) {
  TModelLock lock(FeedBufferLock);
  aks.AKSProcessingChannel = "liveSection";
  // ProcessSections raises no crossing, so a live section only labels the entries of the lap in
  // progress.
  if (TLapTimes* lap = LapInProgress(value)) ProcessSections(aks, *lap, value);
}
