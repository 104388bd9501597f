#include "model/CompetitorRecords.h"
#include "model/TrackSections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "common/DataFolder.h"
#include "common/FileNames.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/DebugLog.h"
#include "model/Housekeeping.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/SectionBests.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"

std::string TrackMapFile;
std::string StintStartLine;
std::string StintEndLine;
TRealignmentCounters RealignmentCounters;

namespace {

// Length of the pit-lane section added when the track has none: 200 m.
constexpr double kDefaultPitLaneMiles = 0.1242742384474668;

bool TrackHasLetter(const std::string& type, char letter) { return type.find(letter) != std::string::npos; }

void ResetCrossingState(TTimeLine& line) {
  line.NewCrossing = true;
  line.LastCrossingElapsed = 0;
  line.LastCrossingTOD = 0;
  line.LastCar.clear();
  line.CrossingCount = 0;
}

bool ValidLine(int32_t index) { return index >= 0 && index < static_cast<int32_t>(TrackData.TimeLines.size()); }

// ---- Name indexes of the build -------------------------------------------
// A build looks lines and sections up by name many times for each section;
// searched one by one that cost grows with the square of the track's size,
// for every redefinition a feed sends. The build looks them up through
// these indexes instead: each gives what FindTimeLine and FindSection give
// (the first line of the name or AKS loop name; the first section of the
// name without regard to case, else of the alias). An index keeps the names
// it was made of, in list order: a build starts with it when the lists
// still hold those names (the feed moving its control line rebuilds a track
// nothing else changed), an index whose list was only put in another order
// takes the new places without being made again (Moved), and anything else
// makes it again from the list (Changed).

struct TNameIndex {
  std::unordered_map<std::string, int32_t> Names, Others;
  // Per entry of the list: lines: name, AKS loop name; sections: name, alias.
  std::vector<std::string> Made;
  bool Valid = false;
};

TNameIndex LineIndex, SectionIndex;

void LinesChanged() { LineIndex.Valid = false; }
void SectionsChanged() { SectionIndex.Valid = false; }

// Whether the index was made of exactly these names, in this order.
template <typename List, typename First, typename Second>
bool MadeOf(const TNameIndex& index, const List& list, First first, Second second) {
  if (!index.Valid || index.Made.size() != 2 * list.size()) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (index.Made[2 * i] != first(list[i]) || index.Made[2 * i + 1] != second(list[i])) return false;
  return true;
}

const std::string& TimeLineName(const TTimeLine& l) { return l.Name; }
const std::string& LoopName(const TTimeLine& l) { return l.AKSLoopName; }
const std::string& SectionName(const TSectionData& s) { return s.Name; }
const std::string& AliasName(const TSectionData& s) { return s.Alias; }

// At the start of a build: the indexes stand while their lists are as they
// were made.
void CheckIndexes() {
  if (!MadeOf(LineIndex, TrackData.TimeLines, TimeLineName, LoopName)) LinesChanged();
  if (!MadeOf(SectionIndex, TrackData.SectionList, SectionName, AliasName)) SectionsChanged();
}

void IndexLine(int32_t i) {
  const TTimeLine& line = TrackData.TimeLines[static_cast<size_t>(i)];
  LineIndex.Names.emplace(line.Name, i);
  LineIndex.Names.emplace(line.AKSLoopName, i);
  LineIndex.Made.push_back(line.Name);
  LineIndex.Made.push_back(line.AKSLoopName);
}

// The lines were put in another order, none added, renamed or dropped: the
// same names, each at its first place in the new order.
void LinesMoved() {
  if (!LineIndex.Valid) return;
  const auto& lines = TrackData.TimeLines;
  if (LineIndex.Made.size() != 2 * lines.size()) {
    LinesChanged();
    return;
  }
  for (size_t i = lines.size(); i-- > 0;) {
    const auto name = LineIndex.Names.find(lines[i].Name);
    const auto loop = LineIndex.Names.find(lines[i].AKSLoopName);
    if (name == LineIndex.Names.end() || loop == LineIndex.Names.end()) {
      LinesChanged();
      return;
    }
    loop->second = static_cast<int32_t>(i);
    name->second = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    LineIndex.Made[2 * i] = lines[i].Name;
    LineIndex.Made[2 * i + 1] = lines[i].AKSLoopName;
  }
}

// The same for the sections.
void SectionsMoved() {
  if (!SectionIndex.Valid) return;
  const auto& sections = TrackData.SectionList;
  if (SectionIndex.Made.size() != 2 * sections.size()) {
    SectionsChanged();
    return;
  }
  for (size_t i = sections.size(); i-- > 0;) {
    const auto name = SectionIndex.Names.find(UpperCase(sections[i].Name));
    const auto alias = SectionIndex.Others.find(sections[i].Alias);
    if (name == SectionIndex.Names.end() || alias == SectionIndex.Others.end()) {
      SectionsChanged();
      return;
    }
    name->second = static_cast<int32_t>(i);
    alias->second = static_cast<int32_t>(i);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    SectionIndex.Made[2 * i] = sections[i].Name;
    SectionIndex.Made[2 * i + 1] = sections[i].Alias;
  }
}

// FindTimeLine through the line index.
int32_t Line(std::string_view name, bool add) {
  if (name.empty()) return -1;
  if (!LineIndex.Valid) {
    LineIndex.Names.clear();
    LineIndex.Made.clear();
    for (size_t i = 0; i < TrackData.TimeLines.size(); ++i) IndexLine(static_cast<int32_t>(i));
    LineIndex.Valid = true;
  }
  const std::string key(name);
  const auto found = LineIndex.Names.find(key);
  if (found != LineIndex.Names.end()) return found->second;
  if (!add) return -1;
  const size_t before = TrackData.TimeLines.size();
  const int32_t added = FindTimeLine(name, true);
  if (added < 0 && TrackData.TimeLines.size() == before) return -1;  // the track holds no more lines
  if (added >= 0 && TrackData.TimeLines.size() == before + 1 && static_cast<size_t>(added) == before) {
    IndexLine(added);
  } else {
    LinesChanged();
  }
  return added;
}

// FindSection through the section index.
int32_t Section(std::string_view name) {
  const auto& sections = TrackData.SectionList;
  if (sections.empty()) return -1;
  if (!SectionIndex.Valid) {
    SectionIndex.Names.clear();
    SectionIndex.Others.clear();
    SectionIndex.Made.clear();
    for (size_t i = 0; i < sections.size(); ++i) {
      SectionIndex.Names.emplace(UpperCase(sections[i].Name), static_cast<int32_t>(i));
      SectionIndex.Others.emplace(sections[i].Alias, static_cast<int32_t>(i));
      SectionIndex.Made.push_back(sections[i].Name);
      SectionIndex.Made.push_back(sections[i].Alias);
    }
    SectionIndex.Valid = true;
  }
  const auto upper = SectionIndex.Names.find(UpperCase(name));
  if (upper != SectionIndex.Names.end()) return upper->second;
  const auto alias = SectionIndex.Others.find(std::string(name));
  return alias != SectionIndex.Others.end() ? alias->second : -1;
}

// The line's distance, or `def` when there is no such line.
double LineDistance(const std::string& name, double def) {
  const int32_t i = Line(name, false);
  return ValidLine(i) ? TrackData.TimeLines[i].LapDistance : def;
}

// The line as a track line of its own at `distance` (when given).
void MakeTrackLine(int32_t index, const double* distance) {
  if (!ValidLine(index)) return;
  TTimeLine& line = TrackData.TimeLines[index];
  line.TrackLine = line.Name;
  if (distance) line.LapDistance = *distance;
  line.Pit = false;
  ResetCrossingState(line);
}

// The name of the track line at the place of a pit line: its first "P" made "T".
std::string MatchingTrackLine(const std::string& pitLine) {
  std::string name = pitLine;
  const size_t p = name.find('P');
  if (p != std::string::npos) name[p] = 'T';
  return name;
}

bool SkippedName(const std::string& name) { return name.empty() || name == "STOPTIME"; }

// Sorts along the lap: by start distance, a shorter section first at the same
// distance; equal sections keep their order.
bool SectionBefore(const TSectionData& a, const TSectionData& b) {
  return a.StartDistance < b.StartDistance || (a.StartDistance == b.StartDistance && a.Length < b.Length);
}

std::string HexDigits(int32_t k) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(k));
  return text;
}

std::string TwoDigits(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Steps 2 and 3: the pit-lane section and the in-lap, out-lap and
// acceleration sections.
void AddStandardSections() {
  auto& sections = TrackData.SectionList;
  if (Section(PitSectionName) < 0) {
    TSectionData pit{};
    pit.Name = PitSectionName;
    pit.Alias = PitSectionName;
    pit.Length = kDefaultPitLaneMiles;
    pit.StartDistance = 0;
    pit.EndDistance = 0;
    pit.StartLine = PitInLine;
    pit.EndLine = PitOutLine;
    pit.SectionType = "LP";
    sections.push_back(std::move(pit));
    SectionsChanged();
  }
  PitSectionIndex = Section(PitSectionName);
  double pitLength = 0;
  if (PitSectionIndex >= 0) {
    PitInLine = sections[PitSectionIndex].StartLine;
    PitOutLine = sections[PitSectionIndex].EndLine;
    pitLength = sections[PitSectionIndex].Length;
  }
  PitInLineIndex = Line(PitInLine, false);
  PitOutLineIndex = Line(PitOutLine, false);

  TrackData.InLap = "IL";
  TrackData.OutLap = "OL";
  TrackData.AccelLane = "ACC";
  const double lapPart = TrackData.Length - pitLength / 2;
  const double h = lapPart * kMetresPerMile;
  const double pitInDistance = ValidLine(PitInLineIndex) ? TrackData.TimeLines[PitInLineIndex].LapDistance : h;
  const double pitOutDistance = ValidLine(PitOutLineIndex) ? TrackData.TimeLines[PitOutLineIndex].LapDistance : h;
  if (Section("IL") < 0) {
    TSectionData s{};
    s.Name = "IL";
    s.Length = lapPart;
    s.StartDistance = 0;
    s.EndDistance = pitInDistance;
    s.StartLine = TrackData.ControlLine;
    s.EndLine = PitInLine;
    s.SectionType = "LP";
    sections.push_back(std::move(s));
    SectionsChanged();
  }
  if (Section("OL") < 0) {
    TSectionData s{};
    s.Name = "OL";
    s.Length = lapPart;
    s.StartDistance = pitOutDistance;
    s.EndDistance = 0;
    s.StartLine = PitOutLine;
    s.EndLine = TrackData.ControlLine;
    s.SectionType = "LP";
    sections.push_back(std::move(s));
    SectionsChanged();
  }
  if (Section("ACC") < 0) {
    TSectionData s{};
    s.Name = "ACC";
    s.Length = 0;
    s.StartDistance = pitOutDistance;
    s.EndDistance = 0;
    s.StartLine = PitOutLine;
    s.SectionType = "SP";
    sections.push_back(std::move(s));
    SectionsChanged();
  }
}

// Step 4: the control line and the pit control line at 0 m.
void PlaceControlLines() {
  const int32_t lap = Section("LAP");
  if (lap >= 0) {
    TrackData.ControlLine = TrackData.SectionList[lap].StartLine;
    TrackData.PitControlLine = TrackData.SectionList[lap].EndLine;
  }
  const double zero = 0;
  const int32_t control = Line(TrackData.ControlLine, true);
  if (control >= 0) {
    MakeTrackLine(control, &zero);
    TrackData.ControlLineIndex = control;
  }
  const int32_t pitControl = Line(TrackData.PitControlLine, true);
  if (pitControl >= 0) {
    TTimeLine& line = TrackData.TimeLines[pitControl];
    line.TrackLine = TrackData.ControlLine;
    line.LapDistance = 0;
    line.Pit = line.Name != TrackData.ControlLine;
    ResetCrossingState(line);
    TrackData.PitControlLineIndex = pitControl;
  }
}

// Step 5: the intermediate sections laid end to end from the control line.
// The numbers n up to `most` for which the track may have a section named
// (without regard to case) or aliased "S" + n in two digits or "IM" + n: the
// others name no section, and looking each of them up costs a big track
// more than its whole build.
std::vector<int32_t> IntermediateNumbers(int32_t most) {
  std::vector<int32_t> numbers;
  auto take = [&](const std::string& text, bool anyCase) {
    auto is = [&](size_t i, char upper) {
      return i < text.size() && (text[i] == upper || (anyCase && text[i] == upper - 'A' + 'a'));
    };
    size_t digits = 0;
    if (is(0, 'S')) {
      digits = 1;
    } else if (is(0, 'I') && is(1, 'M')) {
      digits = 2;
    } else {
      return;
    }
    if (text.size() <= digits || text.size() - digits > 9) return;
    int32_t n = 0;
    for (size_t i = digits; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return;
      n = n * 10 + (text[i] - '0');
    }
    if (n < 1 || n > most) return;
    // Only the number's own way of writing it: "S" and two digits or more,
    // "IM" without leading zeros.
    size_t width = 1;
    for (int32_t rest = n; rest >= 10; rest /= 10) ++width;
    if (digits == 1) width = std::max<size_t>(width, 2);
    if (text.size() == digits + width) numbers.push_back(n);
  };
  for (const TSectionData& section : TrackData.SectionList) {
    take(section.Name, true);
    take(section.Alias, false);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

void PlaceIntermediateSections() {
  double total = 0;
  for (const int32_t n : IntermediateNumbers(TrackData.SSections)) {
    int32_t k = Section("S" + TwoDigits(n));
    if (k < 0) k = Section("IM" + std::to_string(n));
    if (k < 0 || !TrackHasLetter(TrackData.SectionList[k].SectionType, 'S')) continue;
    const std::string startLine = TrackData.SectionList[k].StartLine;
    const std::string endLine = TrackData.SectionList[k].EndLine;
    MakeTrackLine(Line(startLine, true), &total);
    total += TrackData.SectionList[k].Length * kMetresPerMile;
    TrackData.SectionList[k].EndDistance = total;
    const bool isNew = Line(endLine, false) < 0;
    MakeTrackLine(Line(endLine, true), isNew ? &total : nullptr);
  }
}

// Step 6: speed traps "SP0", "SP1" ... end where their end lines are.
void PlaceSpeedTraps() {
  int32_t k = 0;
  for (int32_t t = 0; t < TrackData.SPSections; ++t) {
    int32_t s = Section("SP" + HexDigits(k));
    while (s < 0 && k < TrackData.Sections) {
      ++k;
      s = Section("SP" + HexDigits(k));
    }
    if (s >= 0) {
      const int32_t end = Line(TrackData.SectionList[s].EndLine, false);
      if (ValidLine(end)) TrackData.SectionList[s].EndDistance = TrackData.TimeLines[end].LapDistance;
    }
    ++k;
  }
}

// Step 7: the pit sections' lines exist, as pit lines at the place of their
// track lines.
void AddPitLines() {
  if (TrackData.PitSections.empty()) {
    const int32_t pit = Section(PitSectionName);
    if (pit >= 0) TrackData.PitSections.push_back(TrackData.SectionList[pit]);
  }
  for (size_t p = 0; p < TrackData.PitSections.size(); ++p) {
    for (const std::string& name : {TrackData.PitSections[p].StartLine, TrackData.PitSections[p].EndLine}) {
      if (name.empty() || Line(name, false) >= 0) continue;
      const std::string trackLine = MatchingTrackLine(name);
      const double distance = LineDistance(trackLine, 0);
      const int32_t i = Line(name, true);
      if (!ValidLine(i)) continue;
      TTimeLine& line = TrackData.TimeLines[i];
      line.TrackLine = trackLine;
      line.Pit = true;
      line.LapDistance = distance;
      ResetCrossingState(line);
    }
  }
}

// Step 8: start and end distances of every section from its length and its
// lines, and the lines' distances from the sections.
void DeriveDistances(double lapLength) {
  for (size_t i = 0; i < TrackData.SectionList.size(); ++i) {
    TSectionData& s = TrackData.SectionList[i];
    const double lm = s.Length * kMetresPerMile;
    if (s.StartDistance < 0 && s.EndDistance >= 0 && s.EndDistance <= lm) s.StartDistance = s.EndDistance - lm;
    if (s.StartDistance >= 0 && s.Length > 0) s.EndDistance = s.StartDistance + lm;
    if (s.StartDistance <= 0) {
      const int32_t start = Line(s.StartLine, false);
      if (ValidLine(start) && TrackData.TimeLines[start].LapDistance > -1)
        s.StartDistance = TrackData.TimeLines[start].LapDistance;
    } else {
      const int32_t start = Line(s.StartLine, true);
      TSectionData& again = TrackData.SectionList[i];
      if (ValidLine(start) && TrackData.TimeLines[start].LapDistance < 0)
        TrackData.TimeLines[start].LapDistance = again.StartDistance;
    }
    TSectionData& t = TrackData.SectionList[i];
    if (t.EndDistance < 0) {
      const int32_t end = Line(t.EndLine, false);
      if (ValidLine(end) && TrackData.TimeLines[end].LapDistance > -1) {
        t.EndDistance = t.EndLine == TrackData.ControlLine ? lapLength : TrackData.TimeLines[end].LapDistance;
      } else if (t.StartDistance >= 0) {
        t.EndDistance = t.StartDistance + lm;
        const int32_t added = Line(t.EndLine, true);
        if (ValidLine(added) && TrackData.TimeLines[added].LapDistance < 0)
          TrackData.TimeLines[added].LapDistance = TrackData.SectionList[i].EndDistance;
      }
    } else {
      const int32_t end = Line(t.EndLine, true);
      if (ValidLine(end) && TrackData.TimeLines[end].LapDistance < 0)
        TrackData.TimeLines[end].LapDistance = TrackData.SectionList[i].EndDistance;
    }
  }
}

// Step 9: every section but the first takes the distance of its start line,
// and the list is sorted along the lap.
void SortSections(double lapLength) {
  auto& sections = TrackData.SectionList;
  for (size_t i = 1; i < sections.size(); ++i) {
    if (SkippedName(sections[i].Name)) continue;
    const int32_t start = Line(sections[i].StartLine, false);
    if (!ValidLine(start)) {
      sections[i].StartDistance = -1;
    } else {
      double& d = TrackData.TimeLines[start].LapDistance;
      if (lapLength > 0) {
        if (d > 2 * lapLength + 1) d = 0;
        if (d > lapLength + 1) d = std::fmod(d, lapLength);
      }
      sections[i].StartDistance = d;
    }
    TSectionData moving = std::move(sections[i]);
    size_t j = i;
    while (j > 0 && SectionBefore(moving, sections[j - 1])) {
      sections[j] = std::move(sections[j - 1]);
      --j;
    }
    sections[j] = std::move(moving);
  }
  SectionsMoved();
}

// Step 10: a pit lane whose ends are not known is centred on the control line.
void CentrePitLane() {
  if (!CustomTrackRecord.empty()) return;
  const int32_t pit = Section(PitSectionName);
  if (pit < 0) return;
  TSectionData& s = TrackData.SectionList[pit];
  const double m = s.Length;
  if (m <= 0 || s.StartDistance != s.EndDistance) return;
  s.StartDistance = (TrackData.Length - m / 2) * kMetresPerMile;
  s.EndDistance = m / 2 * kMetresPerMile;
  const double startDistance = s.StartDistance, endDistance = s.EndDistance;
  const int32_t in = Line(s.StartLine, false);
  const int32_t out = Line(TrackData.SectionList[pit].EndLine, false);
  if (ValidLine(in)) TrackData.TimeLines[in].LapDistance = startDistance;
  if (ValidLine(out)) TrackData.TimeLines[out].LapDistance = endDistance;
}

// Step 12: line distances within one lap, lines sorted along the lap with a
// pit line before a track line at the same place.
void SortTimeLines(double lapLength) {
  auto& lines = TrackData.TimeLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    double& d = lines[i].LapDistance;
    if (lapLength > 0) {
      // A distance of many laps (a track of almost no length in a damaged
      // snapshot) is folded at once.
      if (!std::isfinite(d)) d = 0;
      if (d < 0) {
        d = std::fmod(d, lapLength);
        if (d < 0) d += lapLength;
      }
      if (d > lapLength) d = std::fmod(d, lapLength);
    }
    TTimeLine moving = std::move(lines[i]);
    const bool pitName = moving.Name.find('P') != std::string::npos;
    size_t j = i;
    while (j > 0 && (lines[j - 1].LapDistance > moving.LapDistance ||
                     (pitName && lines[j - 1].LapDistance == moving.LapDistance))) {
      lines[j] = std::move(lines[j - 1]);
      --j;
    }
    lines[j] = std::move(moving);
  }
  LinesMoved();
}

// Step 13: the acceleration lane runs from the pit-out line to the next
// track line.
void PlaceAccelerationLane() {
  TrackData.AccelLaneIndex = Section(TrackData.AccelLane);
  const int32_t acc = TrackData.AccelLaneIndex;
  if (TrackData.TimeLines.size() < 2 || acc < 0) return;
  TSectionData& s = TrackData.SectionList[acc];
  if (!s.EndLine.empty()) return;
  const int32_t start = Line(s.StartLine, false);
  if (!ValidLine(start)) return;
  s.StartDistance = TrackData.TimeLines[start].LapDistance;
  for (const TTimeLine& line : TrackData.TimeLines) {
    if (line.Pit || line.LapDistance < s.StartDistance) continue;
    s.EndLine = line.Name;
    s.EndDistance = line.LapDistance;
    s.Length = (s.EndDistance - s.StartDistance) / kMetresPerMile;
    break;
  }
}

// Step 15: custom sections are measured between their lines.
void MeasureCustomSections(double lapLength) {
  for (TSectionData& s : TrackData.SectionList) {
    if (SkippedName(s.Name) || !TrackHasLetter(s.SectionType, 'C')) continue;
    const int32_t start = Line(s.StartLine, false);
    const int32_t end = Line(s.EndLine, false);
    if (!ValidLine(start) || !ValidLine(end)) continue;
    s.StartDistance = TrackData.TimeLines[start].LapDistance;
    s.EndDistance = TrackData.TimeLines[end].LapDistance;
    if (s.EndDistance == 0) s.EndDistance = lapLength;
    s.Length = (s.EndDistance - s.StartDistance) / kMetresPerMile;
    if (s.Length < 0 || s.Length > TrackData.Length) s.Length = 0;
  }
}

// Which sections of an ini file the build reads: a file that is not there,
// or lacks the name, gives the default without a read, for each of the
// hundreds of names a big track asks for.
struct TIniNames {
  const IniFile& File;
  bool Empty;
  explicit TIniNames(const IniFile& file) : File(file), Empty(file.ReadSections().empty()) {}
  bool Has(const std::string& name) const { return !Empty && File.SectionExists(name); }
};

// n entries of nothing, in the list's own storage (dropping the old entries
// costs less than overwriting every field of each).
template <typename List>
void Fresh(List& list, size_t n) {
  list.clear();
  list.resize(n);
}

// Steps 16 and 17: the minimum, yellow and default section times, aliases
// and label places, and the default times to each line.
void BuildDerivedLists() {
  const IniFile definition(TrackDefinitionFileName());
  const IniFile defaultLap(DefaultLapFileName());
  const TIniNames inDefinition(definition), inDefaultLap(defaultLap);
  const size_t count = TrackData.SectionList.size();
  const double timeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
  // Label places come only from a file of this track (its venue and name, as
  // the map's own reading of the file has it): another track's places would
  // put the labels anywhere.
  const bool sameTrack = definition.ReadString("Track", "Venue", "") == TrackData.Venue &&
                         definition.ReadString("Track", "Name", "") == TrackData.TrackName;

  Fresh(MinimumSectionTimes, count);
  Fresh(YellowLap.Sections, count);
  Fresh(DefaultLap.Sections, count);
  DefaultLap.LapTime = 0;
  std::vector<int64_t> classLapTime(ClassList.size(), 0);
  for (TClassLeader& cls : ClassList) {
    Fresh(cls.SectionTemplate.Sections, count);
    cls.SectionTemplate.LapTime = 0;
  }

  const bool hasAliases = inDefinition.Has("Alias");
  bool aliasesChanged = false;
  for (size_t i = 0; i < count; ++i) {
    TSectionData& s = TrackData.SectionList[i];
    if (SkippedName(s.Name)) continue;
    const int64_t t50 = RoundHalfEven(s.Length * timeFactor * 3600000.0 / 50.0);
    const int64_t t250 = RoundHalfEven(s.Length / (250.0 / 3600.0) * 1000.0 * timeFactor);
    MinimumSectionTimes[i].Section = s.Name;
    MinimumSectionTimes[i].SectionTime = static_cast<int32_t>(t250);
    YellowLap.Sections[i].Lap = -1;
    YellowLap.Sections[i].Section = s.Name;
    YellowLap.Sections[i].SectionTime = static_cast<int32_t>(t50);
    // A name that cannot be a section of the file (one equal to the file's
    // own "Track" would read its map offsets) reads nothing from it.
    const bool inFile = TrackDefinitionNameProblem(s.Name).empty();
    const std::string alias = s.Alias;
    if (inFile && (s.Alias.empty() || s.Alias == s.Name))
      s.Alias = hasAliases ? definition.ReadString("Alias", s.Name, s.Name) : s.Name;
    if (!inFile && s.Alias.empty()) s.Alias = s.Name;
    aliasesChanged = aliasesChanged || s.Alias != alias;
    if (sameTrack) {
      const bool labelled = inFile && inDefinition.Has(s.Name);
      s.LabelX = labelled ? definition.ReadInteger(s.Name, "X", 0) : 0;
      s.LabelY = labelled ? definition.ReadInteger(s.Name, "Y", 0) : 0;
    }

    const bool standard = s.SectionType == "S";
    const bool timed = inDefaultLap.Has(s.Name);
    TSectionTimes& entry = DefaultLap.Sections[i];
    entry.Lap = -1;
    entry.Section = s.Name;
    entry.SectionTime = static_cast<int32_t>(timed ? defaultLap.ReadInt64(s.Name, "SectionTime", t50) : t50);
    if (standard) {
      DefaultLap.LapTime += entry.SectionTime;
      entry.ElapsedTime = static_cast<int32_t>(DefaultLap.LapTime);
    }
    for (size_t c = 0; c < ClassList.size(); ++c) {
      TSectionTimes& classEntry = ClassList[c].SectionTemplate.Sections[i];
      classEntry.Section = s.Name;
      classEntry.SectionTime =
          static_cast<int32_t>(timed ? defaultLap.ReadInt64(s.Name, ClassList[c].Name, t50) : t50);
      if (standard) {
        classLapTime[c] += classEntry.SectionTime;
        classEntry.ElapsedTime = static_cast<int32_t>(classLapTime[c]);
      }
    }
  }
  for (size_t c = 0; c < ClassList.size(); ++c) ClassList[c].SectionTemplate.LapTime = classLapTime[c];
  if (aliasesChanged) SectionsChanged();  // aliases read from the definition file

  const size_t lines = TrackData.TimeLines.size();
  Fresh(DefaultLap.Crossings, lines);
  for (TClassLeader& cls : ClassList) Fresh(cls.SectionTemplate.Crossings, lines);
  for (size_t i = 0; i < lines; ++i) {
    TTimeLine& line = TrackData.TimeLines[i];
    if (inDefinition.Has(line.Name) && TrackDefinitionNameProblem(line.Name).empty()) {
      line.TempLocationX = definition.ReadInteger(line.Name, "TempLocation_X", line.TempLocationX);
      line.TempLocationY = definition.ReadInteger(line.Name, "TempLocation_Y", line.TempLocationY);
    }
    const bool timed = inDefaultLap.Has(line.Name);
    DefaultLap.Crossings[i].TimeLine = line.Name;
    DefaultLap.Crossings[i].ElapsedTime = timed ? defaultLap.ReadInt64(line.Name, "TimeToLine", 0) : 0;
    for (TClassLeader& cls : ClassList) {
      cls.SectionTemplate.Crossings[i].TimeLine = line.Name;
      cls.SectionTemplate.Crossings[i].ElapsedTime = timed ? defaultLap.ReadInt64(line.Name, cls.Name, 0) : 0;
    }
  }
}

// Step 18: the names and indexes the rest of the program looks up.
void ResolveIndexes() {
  if (Line(TrackData.ControlLine, false) < 0) TrackData.ControlLine = "T1";
  if (Line(TrackData.PitControlLine, false) < 0) TrackData.PitControlLine = "P1";
  if (Section(PitSectionName) < 0) PitSectionName = "PIT";
  TrackData.ControlLineIndex = std::max(0, Line(TrackData.ControlLine, false));
  TrackData.PitControlLineIndex = std::max(0, Line(TrackData.PitControlLine, false));
  PitInLineIndex = Line(PitInLine, false);
  PitOutLineIndex = Line(PitOutLine, false);
  PitSectionIndex = Section(PitSectionName);
  if (!StintStartLine.empty()) Line(StintStartLine, true);
  if (!StintEndLine.empty()) Line(StintEndLine, true);
  TrackData.OutLapIndex = Section("OL");
  TrackData.InLapIndex = Section("IL");
  TrackData.MinLapTime = static_cast<int32_t>(RoundHalfEven(
      TrackData.Length / 250.0 * 3600000.0 * static_cast<double>(TimeFactorOrOne(LiveSession.TimeFactor))));
}

// Step 19: whether the pit lane runs across the control line (its exit lies
// before its entry along the lap).
void CheckPitLaneCrossing() {
  if (PitSectionIndex < 0 || !ValidLine(PitInLineIndex) || !ValidLine(PitOutLineIndex)) return;
  const int32_t inMatch = Line(MatchingTrackLine(PitInLine), false);
  const int32_t outMatch = Line(MatchingTrackLine(PitOutLine), false);
  if (!ValidLine(outMatch)) {
    TrackData.PitLinesInOrder = true;
    return;
  }
  const double inDistance = ValidLine(inMatch) ? TrackData.TimeLines[inMatch].LapDistance : 0;
  TrackData.PitLinesInOrder = !(TrackData.TimeLines[outMatch].LapDistance > inDistance);
}

// A lap's crossings, one a timing line in line order, back at the places of
// their lines after the lines were put in another order (a line the feed
// added sorts in among them): a crossing read by its line's index is then the
// crossing of that line.
void RealignCrossings(std::vector<TCrossingInfo>& crossings) {
  const auto& lines = TrackData.TimeLines;
  size_t first = 0;
  while (first < crossings.size() && first < lines.size() &&
         (crossings[first].TimeLine.empty() || crossings[first].TimeLine == lines[first].Name))
    ++first;
  if (first == crossings.size() || first == lines.size()) return;
  // Crossings at their own places first: one the lap kept at a line's old
  // place gives way to the line's crossing at its present place.
  std::vector<TCrossingInfo> placed(std::max(crossings.size(), lines.size()));
  for (size_t pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < crossings.size(); ++i) {
      TCrossingInfo& x = crossings[i];
      if (x.TimeLine.empty()) continue;
      const int32_t k = Line(x.TimeLine, false);
      if (k < 0 || static_cast<size_t>(k) >= placed.size() || (static_cast<size_t>(k) == i) != (pass == 0)) continue;
      if (placed[static_cast<size_t>(k)].TimeLine.empty()) placed[static_cast<size_t>(k)] = std::move(x);
    }
  crossings = std::move(placed);
}

// The per-line crossing lists in the order of the lines.
void RealignLineCrossings() {
  const auto& lines = TrackData.TimeLines;
  bool inOrder = true;
  for (size_t i = 0; i < CrossingsByLine.size() && i < lines.size() && inOrder; ++i)
    inOrder = CrossingsByLine[i].TimeLine.empty() || CrossingsByLine[i].TimeLine == lines[i].Name;
  if (inOrder) return;
  std::vector<TLineCrossings> placed(std::max(CrossingsByLine.size(), lines.size()));
  for (TLineCrossings& list : CrossingsByLine) {
    const int32_t k = list.TimeLine.empty() ? -1 : Line(list.TimeLine, false);
    if (k >= 0 && static_cast<size_t>(k) < placed.size()) placed[static_cast<size_t>(k)] = std::move(list);
  }
  CrossingsByLine = std::move(placed);
}

// Step 21 for one car's laps: section times back at the positions of their
// sections, and the car's optimal lap worked out again from them. Every
// entry goes to the place of its own section, whatever places the entries
// had before, so realigning after several moves of the sections gives what
// realigning after each of them gives.
void RealignLaps(TCompetitorInfo& c) {
  for (TLapTimes& lap : c.LapTimes) RealignCrossings(lap.Crossings);
  for (TLapTimes* lap : {&c.BestLap, &c.BestNonTowLap, &c.BestRollingLap}) RealignCrossings(lap->Crossings);
  SectionBestsChanged(c);
  for (TSectionTimes& best : c.BestSectors.Sections) best.SectionTime = 0;
  const size_t count = TrackData.SectionList.size();
  const auto& list = TrackData.SectionList;
  for (TLapTimes& lap : c.LapTimes) {
    auto& entries = lap.Sections;
    // A lap whose entries are all at their sections' places (the usual case:
    // a redefinition that moved no section) is left as it is.
    const size_t n = std::min(count, entries.size());
    size_t first = 0;
    while (first < n && (entries[first].Section.empty() || entries[first].Section == list[first].Name)) ++first;
    ++RealignmentCounters.LapsLooked;
    if (first == n) continue;
    ++RealignmentCounters.LapsMoved;
    for (size_t i = first; i < count && i < entries.size(); ++i) {
      // Every swap puts one entry at its own place, so a lap needs at
      // most as many swaps as it has entries.
      for (size_t guard = 0; guard <= entries.size(); ++guard) {
        const std::string name = entries[i].Section;
        if (name.empty() || name == TrackData.SectionList[i].Name) break;
        const int32_t k = Section(name);
        if (k == static_cast<int32_t>(i)) break;
        // A section that moved past the end of a short list takes the list
        // with it: its time is kept, not dropped.
        if (k >= 0 && static_cast<size_t>(k) < count && static_cast<size_t>(k) >= entries.size())
          entries.resize(static_cast<size_t>(k) + 1);
        const bool beyond = k < 0 || static_cast<size_t>(k) >= entries.size();
        if (beyond || (static_cast<size_t>(k) <= i && !entries[k].Section.empty())) {
          entries[i] = TSectionTimes{};
          break;
        }
        std::swap(entries[i], entries[k]);
      }
    }
  }
  ++RealignmentCounters.CarsRescanned;
  UpdateSectionTimes(c, -1);
}

// ResolveCurrentSection for every car. A car at a line that starts a
// section (a car on the track) takes the first active section starting
// there, and its line's index, from tables made once for the field.
void ResolveCurrentSections() {
  const auto& sections = TrackData.SectionList;
  std::unordered_map<std::string_view, int32_t> starting;
  starting.reserve(sections.size());
  for (size_t i = 0; i < sections.size(); ++i)
    if (sections[i].Active) starting.emplace(sections[i].StartLine, static_cast<int32_t>(i));
  for (TCompetitorInfo& c : LiveCompetitors) {
    try {
      const std::string& line = c.Live.LastLineName;
      const auto found = line.empty() ? starting.end() : starting.find(line);
      if (found != starting.end()) {
        c.Live.LastTimeLine = Line(line, false);
        c.Live.CurrentSection = found->second;
      } else {
        ResolveCurrentSection(c);
      }
    } catch (...) {
    }
  }
}

// The section order the last build left, which the class bests follow
// (empty before the first build).
std::vector<std::string> ClassBestsOrder;

// The class bests hold one entry per section, at the section's place (their
// entries name the car, not the section): a build that moves sections moves
// each class's entries with them from the order of the last build, and drops
// those of sections that are gone. A reader that puts the sections in its
// own order before the build (the track record) moves no class best.
void RealignClassBests() {
  const auto& list = TrackData.SectionList;
  std::vector<std::string> before = std::move(ClassBestsOrder);
  ClassBestsOrder.clear();
  ClassBestsOrder.reserve(list.size());
  for (const TSectionData& s : list) ClassBestsOrder.push_back(s.Name);
  if (before.empty() || before == ClassBestsOrder) return;
  // Where each section of the old order is now (-1: gone), found once for
  // all classes.
  std::vector<int32_t> to;
  for (TClassLeader& cls : ClassList) {
    auto& entries = cls.BestSectors.Sections;
    if (entries.empty()) continue;
    if (to.empty()) {
      to.assign(before.size(), -1);
      std::vector<uint8_t> taken(list.size(), 0);
      for (size_t i = 0; i < before.size(); ++i) {
        const int32_t j = Section(before[i]);
        if (j >= 0 && static_cast<size_t>(j) < list.size() && list[j].Name == before[i] && !taken[j]) {
          to[i] = j;
          taken[j] = 1;
        }
      }
    }
    std::vector<TSectionTimes> moved(list.size());
    for (size_t i = 0; i < entries.size() && i < to.size(); ++i)
      if (to[i] >= 0) moved[to[i]] = std::move(entries[i]);
    entries = std::move(moved);
    cls.BestSectors.LapTime = OptimalLapTime(cls.BestSectors);
  }
}

// The cars whose laps wait for a realignment the feed's moves of its lines
// left for the end of the drain (BuildTrackSectionsDeferred), by index in
// LiveCompetitors.
struct TDeferredRealignment {
  bool Pending = false;
  std::vector<uint8_t> Cars;
};
TDeferredRealignment Deferred;

}  // namespace

std::string TrackDefinitionFileOf(const std::string& MapFile) {
  if (MapFile.empty()) return std::string();
  std::filesystem::path path(MapFile);
  // Only the file name: a folder whose name holds "_Pit" stays as it is.
  std::string name = path.filename().string();
  const size_t pit = name.find("_Pit");
  if (pit != std::string::npos) name.erase(pit, 4);
  path.replace_filename(name);
  return path.replace_extension(".ini").string();
}

std::string TrackDefinitionFileName() { return TrackDefinitionFileOf(TrackMapFile); }

std::string DefaultLapFileName() { return DataFolder + CleanFileName(TrackData.TrackName + "_DefaultLap.lap"); }

namespace {

void BuildTrack(bool deferLaps) {
  LiveSession.TimeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
  CheckIndexes();
  TrackData.SpeedTraps.clear();
  if (TrackData.SectionList.empty()) return;
  const double lapLength = TrackData.Length * kMetresPerMile;

  AddStandardSections();
  PlaceControlLines();
  PlaceIntermediateSections();
  PlaceSpeedTraps();
  AddPitLines();
  DeriveDistances(lapLength);
  SortSections(lapLength);
  CentrePitLane();

  for (const TSectionData& s : TrackData.SectionList)
    if (TrackHasLetter(s.SectionType, 'T')) TrackData.SpeedTraps.push_back(s);
  std::stable_sort(TrackData.SpeedTraps.begin(), TrackData.SpeedTraps.end(), SectionBefore);

  SortTimeLines(lapLength);
  PlaceAccelerationLane();

  const int32_t sectionCount = static_cast<int32_t>(TrackData.SectionList.size());
  if (TrackData.LSections < 1) TrackData.LSections = sectionCount;
  if (TrackData.SPSections == 0) TrackData.SPSections = static_cast<int32_t>(TrackData.SpeedTraps.size());
  if (TrackData.SSections == 0) TrackData.SSections = sectionCount;

  MeasureCustomSections(lapLength);
  BuildDerivedLists();
  ResolveIndexes();
  CheckPitLaneCrossing();

  if (ValidLine(FindTimeLine(TrackData.PitControlLine, false))) {
    TTimeLine& pitControl = TrackData.TimeLines[FindTimeLine(TrackData.PitControlLine, false)];
    pitControl.TrackLine = TrackData.ControlLine;
    pitControl.LapDistance = 0;
  }
  SessionBestSectors.Sections.clear();
  RealignClassBests();

  RealignLineCrossings();
  // The cars' places on the track, which every crossing reads, at once.
  ResolveCurrentSections();
  if (deferLaps) {
    // The laps wait for the end of the drain.
    Deferred.Pending = true;
    Deferred.Cars.assign(LiveCompetitors.size(), 1);
  } else {
    Deferred = TDeferredRealignment{};
    for (TCompetitorInfo& c : LiveCompetitors) {
      try {
        RealignLaps(c);
      } catch (...) {
        // One car's broken laps never stop the rebuild of the others.
      }
    }
  }
  TrackData.SectionsSaved = false;
}

}  // namespace

void BuildTrackSections(bool /*Rebuild*/) { BuildTrack(false); }

void BuildTrackSectionsDeferred() { BuildTrack(true); }

bool RealignmentDeferred() { return Deferred.Pending; }

void RealignDeferredCompetitor(TCompetitorInfo& c) {
  if (!Deferred.Pending || LiveCompetitors.empty()) return;
  const TCompetitorInfo* first = LiveCompetitors.data();
  if (&c < first || &c >= first + LiveCompetitors.size()) return;
  const size_t i = static_cast<size_t>(&c - first);
  if (i >= Deferred.Cars.size() || !Deferred.Cars[i]) return;
  Deferred.Cars[i] = 0;
  try {
    RealignLaps(c);
  } catch (...) {
  }
}

void FinishDeferredRealignment() {
  if (!Deferred.Pending) return;
  TDeferredRealignment pending = std::move(Deferred);
  Deferred = TDeferredRealignment{};
  for (size_t i = 0; i < LiveCompetitors.size() && i < pending.Cars.size(); ++i) {
    if (!pending.Cars[i]) continue;
    try {
      RealignLaps(LiveCompetitors[i]);
    } catch (...) {
    }
  }
  // The session bests as a realignment of the whole field gives them: each
  // car's bests in list order, the first of equal times kept. A car whose
  // laps were realigned earlier in the drain put its bests there first.
  SessionBestSectors.Sections.clear();
  for (TCompetitorInfo& c : LiveCompetitors)
    for (size_t s = 0; s < c.BestSectors.Sections.size() && s < TrackData.SectionList.size(); ++s)
      UpdateBestSection(c, static_cast<int32_t>(s));
  RecalcAllSectionBests();
}

void ForgetDeferredRealignment() { Deferred = TDeferredRealignment{}; }

void LoadCustomSections() {
  const std::string fileName = TrackDefinitionFileName();
  if (!fileName.empty() && std::filesystem::exists(fileName)) {
    const IniFile definition(fileName);
    const int32_t n = definition.ReadInteger("Track", "Sections", -1);
    for (int32_t i = 0; i <= n; ++i) {
      const std::string name = Trim(definition.ReadString("Sections", "Section_" + std::to_string(i), ""));
      if (name.empty()) continue;
      if (!TrackHasLetter(definition.ReadString(name, "Type", ""), 'C')) continue;
      const int32_t existing = FindSection(name);
      if (existing >= 0) {
        if (TrackHasLetter(TrackData.SectionList[existing].SectionType, 'L'))
          TrackData.SectionList[existing].SectionType = "C";
        continue;
      }
      TSectionData s{};
      s.Name = name;
      s.Alias = definition.ReadString("Alias", name, name);
      s.StartLine = definition.ReadString(name, "Start", "");
      s.EndLine = definition.ReadString(name, "End", "");
      s.SectionType = "C";
      const int32_t start = FindTimeLine(s.StartLine, false);
      const int32_t end = FindTimeLine(s.EndLine, false);
      if (ValidLine(start)) s.StartDistance = TrackData.TimeLines[start].LapDistance;
      if (ValidLine(end)) s.EndDistance = TrackData.TimeLines[end].LapDistance;
      s.Length = (s.EndDistance - s.StartDistance) / kMetresPerMile;
      if (s.EndDistance <= s.StartDistance) s.Length += TrackData.Length;
      if (s.Length < 0 || s.Length > TrackData.Length) s.Length = 0;
      TrackData.SectionList.push_back(std::move(s));
      TrackData.Sections = static_cast<int32_t>(TrackData.SectionList.size());
    }
  }
  if (TrackData.CustomDefined && !TrackData.TimeLines.empty()) return;
  try {
    BuildTrackSections(true);
  } catch (...) {
    DebugLog("Error sort track in LoadCustomSections");
  }
}

namespace {

// The lap whose times make the default lap: the team car's best lap when it
// has a time and one crossing per line, else the leader's best lap, else the
// current default lap.
const TLapTimes& ChooseDefaultLap() {
  const size_t lines = TrackData.TimeLines.size();
  if (!TeamCarNumbers.empty() && TeamCarIndex >= 0 && TeamCarInfo.BestLap.LapTime > 0 &&
      TeamCarInfo.BestLap.Crossings.size() == lines)
    return TeamCarInfo.BestLap;
  if (PositionOrder.size() > 1) {
    const int32_t leader = PositionOrder[1].CompetitorIndex;
    if (leader >= 0 && leader < static_cast<int32_t>(LiveCompetitors.size()) &&
        LiveCompetitors[leader].BestLap.LapTime > 0)
      return LiveCompetitors[leader].BestLap;
  }
  return DefaultLap;
}

// The class leader's best lap, or null when the class has no valid leader.
const TLapTimes* LeaderBestLap(const TClassLeader& cls) {
  if (cls.LeaderIndex < 0 || cls.LeaderIndex >= static_cast<int32_t>(LiveCompetitors.size())) return nullptr;
  return &LiveCompetitors[cls.LeaderIndex].BestLap;
}

// Time from the lap's start to the crossing.
int32_t TimeToLine(const TLapTimes& lap, const TCrossingInfo& crossing) {
  return static_cast<int32_t>(crossing.ElapsedTime - lap.ElapsedTime + lap.LapTime);
}

}  // namespace

void SaveDefaultLapFile() {
  const TLapTimes& lap = ChooseDefaultLap();
  IniFile file(DefaultLapFileName());
  const size_t sectionCount = TrackData.SectionList.size();
  for (size_t i = 0; i < lap.Sections.size() && i < sectionCount; ++i) {
    const TSectionTimes& entry = lap.Sections[i];
    if (entry.SectionTime <= 0) continue;
    file.WriteString(entry.Section, "Name", entry.Section);
    file.WriteFloat(entry.Section, "Length", TrackData.SectionList[i].Length);
    file.WriteInteger(entry.Section, "SectionTime", entry.SectionTime);
    file.WriteInteger(entry.Section, "Lap", entry.Lap);
    for (const TClassLeader& cls : ClassList) {
      const TLapTimes* best = LeaderBestLap(cls);
      if (best && i < best->Sections.size() && best->Sections[i].SectionTime > 0)
        file.WriteInteger(entry.Section, cls.Name, best->Sections[i].SectionTime);
    }
  }
  for (size_t i = 0; i < TrackData.TimeLines.size() && i < lap.Crossings.size(); ++i) {
    if (lap.Crossings[i].ElapsedTime <= 0) continue;
    const std::string& name = TrackData.TimeLines[i].Name;
    file.WriteString(name, "Name", name);
    file.WriteInteger(name, "TimeToLine", TimeToLine(lap, lap.Crossings[i]));
    for (const TClassLeader& cls : ClassList) {
      const TLapTimes* best = LeaderBestLap(cls);
      if (best && i < best->Crossings.size() && best->Crossings[i].ElapsedTime > 0)
        file.WriteInteger(name, cls.Name, TimeToLine(*best, best->Crossings[i]));
    }
  }
  file.UpdateFile();
}
