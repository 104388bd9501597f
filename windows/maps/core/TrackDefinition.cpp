/*
 * Saves and loads the track definition, an ini file that belongs to the track map: sections,
 * timing lines, label places, special line names, map placement and GPS values. Both directions
 * work on the shared TrackData and settings under FeedBufferLock, in several short holds, with the
 * main file access, the log lines for bad names, the messages and the question to the user kept
 * outside them. A save starts from the existing file and changes entries in it. A load runs in a
 * fixed order, since its later steps look up names that the earlier ones have read, and a primary
 * map finally writes its control lines back.
 */
#include "windows/maps/core/TrackDefinition.h"

#include <algorithm>
#include <utility>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <numbers>

#include "common/Cp1252.h"
#include "common/Numeric.h"
#include "common/TimeText.h"
#include "common/TimeUnits.h"
#include "model/Classes.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveLaps.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "model/TrackSections.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// More entries than any track or map has: a count beyond these in a damaged
// file is cut to them rather than filling the memory (sections and lines
// are sorted by insertion, custom labels only listed).
constexpr int32_t kMaxEntries = 10000;
// Insertion sorting can cost about n * n / 2 moves: 1000 entries stay near half a million, where
// 10000 would reach fifty million.
constexpr int32_t kMaxTrackEntries = 1000;

// 250 mph as miles per second, times 1000: the divisor that turns a length
// in miles into the shortest plausible time in milliseconds.
constexpr double kMilesPerSecondAt250 = 0.06944444444444445;

// A negative count becomes 0, so the default of -1 for a missing label count means no labels.
int32_t Count(int32_t n, int32_t limit = kMaxEntries) { return std::clamp(n, 0, limit); }

bool HasLetter(const std::string& type, char letter) { return type.find(letter) != std::string::npos; }

// Only ASCII letters are folded, by hand, so the result does not depend on the locale: "section_3"
// matches "Section_".
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// The decimal number after a prefix ("Section_12" -> 12), -1 when the rest
// is not one.
int64_t NumberAfter(const std::string& text, std::string_view prefix) {
  if (!StartsWithNoCase(text, prefix) || text.size() == prefix.size()) return -1;
  int64_t n = 0;
  for (size_t i = prefix.size(); i < text.size(); ++i) {
    // The limit on n stops a long run of digits before it can overflow: n is at most 1000000 when
    // the next digit is added. A sign or a space also makes the text no number.
    if (text[i] < '0' || text[i] > '9' || n > kMaxEntries * 100) return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

void WriteLocaleFloat(IniFile& ini, std::string_view section, std::string_view key, double value) {
  ini.WriteString(section, key, LocaleFloatText(value));
}

// The names of one save or load that cannot be section names of the file,
// each logged once.
class TNameCheck {
 public:
  // The text goes into the log line after the name, as in "not read". Only the pointer is kept, so
  // it must outlive the object, as a string literal does.
  explicit TNameCheck(const char* what) : FWhat(what) {}
  // Whether the name can be used; an empty name is passed over silently.
  bool Usable(const std::string& name) {
    if (name.empty()) return false;
    const std::string problem = TrackDefinitionNameProblem(name);
    if (problem.empty()) return true;
    // The log lines are only collected here, because callers ask while they hold the lock. A name
    // used by both a section and a line is reported once.
    if (std::find(FNames.begin(), FNames.end(), name) == FNames.end()) {
      FNames.push_back(name);
      FLines.push_back(std::string("Track definition: \"") + IniNameForLog(name) + "\" " + FWhat + " (the name " +
                       problem + ")");
    }
    return false;
  }
  // Written after the lock is released.
  void Log() const {
    for (const std::string& line : FLines) DebugLog(line);
  }

 private:
  const char* FWhat;
  std::vector<std::string> FNames;
  std::vector<std::string> FLines;
};

void WriteFont(IniFile& ini, const std::string& section, const TLabelFont& font) {
  ini.WriteString(section, "FontName", font.Name);
  ini.WriteInteger(section, "FontSize", font.Size);
  // Written as a signed number and cast back in ReadFont, so a colour with its top bit set
  // survives the round trip: 0xFF000000 is stored as -16777216.
  ini.WriteInteger(section, "FontColor", static_cast<int32_t>(font.Color));
  ini.WriteInteger(section, "FontStyle", font.Style);
}

void ReadFont(const IniFile& ini, const std::string& section, TLabelFont& font) {
  // The font passed in supplies the defaults, so a missing key leaves that property as it was.
  font.Name = ini.ReadString(section, "FontName", font.Name);
  font.Size = ini.ReadInteger(section, "FontSize", font.Size);
  font.Color = static_cast<uint32_t>(ini.ReadInteger(section, "FontColor", static_cast<int32_t>(font.Color)));
  font.Style = ini.ReadInteger(section, "FontStyle", font.Style);
}

// The control line and the pit control line are not among these keys; ResetSpecialLines writes
// them after the load of a primary map.
void WriteTrackSection(IniFile& ini, const TMapViewState& View) {
  const char* T = "Track";
  ini.WriteString(T, "Venue", TrackData.Venue);
  ini.WriteString(T, "Name", TrackData.TrackName);
  ini.WriteString(T, "BlendLine", BlendLine);
  ini.WriteString(T, "BlendTrack", BlendTrack);
  ini.WriteString(T, "StintStart", StintStartLine);
  ini.WriteString(T, "StintEnd", StintEndLine);
  ini.WriteString(T, "PitInCommit", PitInCommitLine);
  ini.WriteString(T, "PitLane", PitSectionName);
  ini.WriteString(T, "InLap", TrackData.InLap);
  ini.WriteString(T, "OutLap", TrackData.OutLap);
  ini.WriteInteger(T, "Sections", TrackData.Sections);
  ini.WriteInteger(T, "LSections", TrackData.LSections);
  ini.WriteInteger(T, "SSections", TrackData.SSections);
  ini.WriteInteger(T, "SPSections", TrackData.SPSections);
  WriteLocaleFloat(ini, T, "Length", TrackData.Length);
  WriteLocaleFloat(ini, T, "Scale", View.Scale);
  ini.WriteInteger(T, "X", View.OffsetX);
  ini.WriteInteger(T, "Y", View.OffsetY);

  const char* G = "GPS";
  WriteLocaleFloat(ini, G, "SF_Longitude", SFLongitude);
  WriteLocaleFloat(ini, G, "SF_Latitude", SFLatitude);
  // A load does not read this value back: it works the scale out again from SF_Latitude.
  WriteLocaleFloat(ini, G, "LongitudeScale", LongitudeScale);
  WriteLocaleFloat(ini, G, "LatitudeScale", LatitudeScale);
  WriteLocaleFloat(ini, G, "RotationAdjustment", RotationAdjustment);
}

void WriteSections(IniFile& ini, TNameCheck& names) {
  // The custom sections are counted afresh: the ini section is emptied, filled by the loop below,
  // and its Count is set to the total at the end.
  TrackData.CustomSections = 0;
  ini.EraseSection("CustomSections");
  ini.WriteInteger("CustomSections", "Count", 0);
  const size_t count = TrackData.SectionList.size();
  for (size_t i = 0; i < count; ++i) {
    const TSectionData& s = TrackData.SectionList[i];
    const std::string key = "Section_" + std::to_string(i);
    if (!names.Usable(s.Name)) {
      // An older file's entry for this place would name another section.
      ini.DeleteKey("Sections", key);
      continue;
    }
    ini.WriteString("Sections", key, s.Name);
    // A 0 in either coordinate means that the label has no fixed place, so (120, 0) removes both
    // keys.
    if (s.LabelX != 0 && s.LabelY != 0) {
      ini.WriteInteger(s.Name, "X", s.LabelX);
      ini.WriteInteger(s.Name, "Y", s.LabelY);
    } else {
      // The map places this label itself: an older place must not come back.
      ini.DeleteKey(s.Name, "X");
      ini.DeleteKey(s.Name, "Y");
    }
    // Only values that are set are written, because ReadTrackFromFile takes the mere presence of
    // these four keys as the sign to replace what it holds.
    if (s.EndDistance > 0) WriteLocaleFloat(ini, s.Name, "LapDistance", s.EndDistance);
    if (s.Length > 0) WriteLocaleFloat(ini, s.Name, "Length", s.Length);
    if (!s.StartLine.empty()) ini.WriteString(s.Name, "Start", s.StartLine);
    if (!s.EndLine.empty()) ini.WriteString(s.Name, "End", s.EndLine);
    ini.WriteString(s.Name, "Type", s.SectionType);
    ini.WriteString("Alias", s.Name, s.Alias);
    // The letter 'C' in the type marks a custom section, which is listed a second time with its
    // alias.
    if (HasLetter(s.SectionType, 'C')) {
      ++TrackData.CustomSections;
      ini.WriteString("CustomSections", s.Name, s.Alias);
    }
  }
  // Entries of a longer list saved before are dropped (the reader would
  // ignore them, a person reading the file would not).
  for (const std::string& key : ini.ReadSection("Sections")) {
    // With 12 sections, "Section_12" goes and "Section_11" stays. Both sides of the test are
    // signed: against an unsigned count, the -1 of a key that is not of this form would compare as
    // huge and the key would be deleted.
    const int64_t n = NumberAfter(key, "Section_");
    if (n >= static_cast<int64_t>(count)) ini.DeleteKey("Sections", key);
  }
  for (const TTimeLine& line : TrackData.TimeLines) {
    if (!names.Usable(line.Name)) continue;
    ini.WriteInteger(line.Name, "TempLocation_X", line.TempLocationX);
    ini.WriteInteger(line.Name, "TempLocation_Y", line.TempLocationY);
  }
  ini.WriteInteger("CustomSections", "Count", TrackData.CustomSections);
}

void WriteCustomLabels(IniFile& ini, const TMapViewState& View) {
  // A label without a caption has no section: an older one of its index must
  // not give it a caption and place again.
  for (const std::string& section : ini.ReadSections())
    if (NumberAfter(section, "CustomLabel_") >= 0) ini.EraseSection(section);
  // The count includes labels without a caption, so that each label keeps its index and the reader
  // looks at every section number.
  ini.WriteInteger("CustomLabels", "Count", static_cast<int32_t>(View.CustomLabels.size()));
  for (size_t i = 0; i < View.CustomLabels.size(); ++i) {
    const TLabelLocations& label = View.CustomLabels[i];
    if (label.Caption.empty()) continue;
    const std::string section = "CustomLabel_" + std::to_string(i);
    ini.WriteInteger(section, "X", label.Position.X);
    ini.WriteInteger(section, "Y", label.Position.Y);
    ini.WriteString(section, "Caption", label.Caption);
    // A label with no font of its own gets no font keys, and the reader then falls back to the
    // defaults.
    if (label.Font) WriteFont(ini, section, *label.Font);
  }
}

}  // namespace

std::string LocaleFloatText(double Value) {
  // Infinity and NaN have no useful text in the file, so they are stored as 0.
  if (!std::isfinite(Value)) Value = 0;
  char buf[64];
  // to_chars writes the shortest text that reads back as the same double, with a point whatever
  // the locale. The separator is exchanged afterwards: 0.1 becomes "0,1" where the comma is used.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value);
  std::string text = ec == std::errc() ? std::string(buf, ptr) : std::string("0");
  const char separator = LocaleDecimalSeparator();
  if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

bool IsOneTrackRecord(const std::string& Text) {
  if (Text.rfind("$T,", 0) != 0) return false;
  // The search starts at 1 to skip the record's own '$'. Another '$' or a line break, even one at
  // the end, means that the text could hold more than this one record, and it is refused.
  if (Text.find('$', 1) != std::string::npos) return false;
  return Text.find_first_of("\r\n") == std::string::npos;
}

// An empty result means that the save worked or that there was nothing to save, because no map
// file is set or it does not exist. Any other result is a message fit for the user, already
// written to the log.
std::string SaveTrackDefinitionProblem(const TMapViewState& View) {
  std::string mapFile;
  {
    Lock lock(FeedBufferLock);
    mapFile = TrackMapFile;
  }
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be checked counts as
  // missing.
  if (mapFile.empty() || !std::filesystem::exists(mapFile, ec)) return {};

  const std::string fileName = TrackDefinitionFileOf(mapFile);
  // The existing file is read first and without the lock, so that a slow disk does not hold up the
  // feed. The lock is taken only to copy the values in, and is released again before UpdateFile.
  IniFile ini(fileName);
  // A file that is there but did not read would be replaced by one holding
  // only what this save writes.
  if (!ini.LoadError().empty()) {
    const std::string problem =
        "The track definition file \"" + fileName + "\" could not be read, so it is not saved: " + ini.LoadError();
    DebugLog(problem);
    return problem;
  }
  TNameCheck names("not written");
  {
    Lock lock(FeedBufferLock);
    WriteTrackSection(ini, View);
    WriteSections(ini, names);
    WriteCustomLabels(ini, View);
  }
  names.Log();
  std::string error;
  if (ini.UpdateFile(&error)) return {};
  const std::string problem = "The track definition could not be saved to \"" + fileName + "\": " + error;
  DebugLog(problem);
  return problem;
}

// True also when there was no map file and nothing was written.
bool SaveTrackDefinition(const TMapViewState& View) { return SaveTrackDefinitionProblem(View).empty(); }

bool SaveTrackDefinitionOrSay(const TMapViewState& View) {
  const std::string problem = SaveTrackDefinitionProblem(View);
  if (problem.empty()) return true;
  // Without a hook the problem is only in the log, but the caller still gets false.
  if (TrackMapHooks.ShowMessage) TrackMapHooks.ShowMessage(problem);
  return false;
}

namespace {

// Step 3: the label places of a file of this track.
void ReadLabelPlaces(const IniFile& ini, TNameCheck& names) {
  for (TSectionData& s : TrackData.SectionList) {
    if (!names.Usable(s.Name)) continue;
    // A missing key gives 0, which stands for a label without a fixed place, so an old position
    // does not survive the load.
    s.LabelX = ini.ReadInteger(s.Name, "X", 0);
    s.LabelY = ini.ReadInteger(s.Name, "Y", 0);
  }
}

// Step 4: the window's custom labels.
void ReadCustomLabels(const IniFile& ini, TMapViewState& View) {
  // Cleared before the count is read, so a file without labels leaves the window with none.
  View.CustomLabels.clear();
  const int32_t count = Count(ini.ReadInteger("CustomLabels", "Count", -1));
  View.CustomLabels.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::string section = "CustomLabel_" + std::to_string(i);
    TLabelLocations label;
    label.Position.X = ini.ReadInteger(section, "X", 0);
    label.Position.Y = ini.ReadInteger(section, "Y", 0);
    // A label saved without a caption has no section in the file, so it comes back with its index
    // as caption: label 2 reads "2".
    label.Caption = ini.ReadString(section, "Caption", std::to_string(i));
    // A default font is put in place for ReadFont to fill, so every loaded label has its own font
    // and the next save writes it out.
    label.Font.emplace();
    ReadFont(ini, section, *label.Font);
    View.CustomLabels.push_back(std::move(label));
  }
}

// Step 5: the primary map's special lines.
void ReadSpecialLines(const IniFile& ini) {
  const char* T = "Track";
  // The present names serve as defaults here, so a missing key changes nothing. StartLine,
  // BlendLine and BlendTrack are different: without a key they fall back to fixed values.
  TrackData.ControlLine = ini.ReadString(T, "ControlLine", TrackData.ControlLine);
  TrackData.PitControlLine = ini.ReadString(T, "PitControlLine", TrackData.PitControlLine);
  TrackData.StartLine = ini.ReadString(T, "StartLine", "");
  PitSectionName = ini.ReadString(T, "PitLane", PitSectionName);
  TrackData.InLap = ini.ReadString(T, "InLap", TrackData.InLap);
  TrackData.OutLap = ini.ReadString(T, "OutLap", TrackData.OutLap);
  BlendLine = ini.ReadString(T, "BlendLine", "PO");
  BlendTrack = ini.ReadString(T, "BlendTrack", "");
  StintStartLine = ini.ReadString(T, "StintStart", StintStartLine);
  StintEndLine = ini.ReadString(T, "StintEnd", StintEndLine);
  PitInCommitLine = ini.ReadString(T, "PitInCommit", PitInCommitLine);
  // The control line must be settled first, since an empty start line is then given the same name.
  if (TrackData.ControlLine.empty()) TrackData.ControlLine = "T1";
  if (TrackData.PitControlLine.empty()) TrackData.PitControlLine = "P1";
  if (TrackData.StartLine.empty()) TrackData.StartLine = TrackData.ControlLine;
}

// Step 7: the sections and lines of the file. Messages to show are added to
// `messages`.
void ReadTrackFromFile(const IniFile& ini, TNameCheck& names, std::vector<std::string>& messages) {
  const char* T = "Track";
  TrackData.TrackName = ini.ReadString(T, "Name", "");
  TrackData.Venue = ini.ReadString(T, "Venue", "");
  TrackData.Sections = Count(ini.ReadInteger(T, "Sections", 0), kMaxTrackEntries);
  TrackData.LSections = ini.ReadInteger(T, "LSections", 0);
  TrackData.SSections = ini.ReadInteger(T, "SSections", 0);
  TrackData.SPSections = ini.ReadInteger(T, "SPSections", 0);
  TrackData.Length = ini.ReadFloat(T, "Length", 0);
  // The view's session carries its own copy of the length, which has to change together with this
  // one.
  ViewSession.TrackLength = TrackData.Length;

  auto& sections = TrackData.SectionList;
  // Sections already in the list keep their contents, so a key missing from the file leaves the
  // earlier value of that field in place.
  sections.resize(static_cast<size_t>(TrackData.Sections));
  const double timeFactor = TimeFactorOrOne(LiveSession.TimeFactor);
  for (size_t i = 0; i < sections.size(); ++i) {
    TSectionData& s = sections[i];
    s.Name = ini.ReadString("Sections", "Section_" + std::to_string(i), "");
    // A section whose name cannot be used, or that has no ini section of its own, gets its name
    // and nothing more; its minimum time is not touched either.
    if (!names.Usable(s.Name) || !ini.SectionExists(s.Name)) continue;
    s.LabelX = ini.ReadInteger(s.Name, "X", 0);
    s.LabelY = ini.ReadInteger(s.Name, "Y", 0);
    if (ini.ValueExists(s.Name, "Start")) s.StartLine = ini.ReadString(s.Name, "Start", "");
    if (ini.ValueExists(s.Name, "End")) s.EndLine = ini.ReadString(s.Name, "End", "");
    s.SectionType = ini.ReadString(s.Name, "Type", s.SectionType);
    if (ini.ValueExists(s.Name, "LapDistance")) s.EndDistance = ini.ReadFloat(s.Name, "LapDistance", -1);
    if (ini.ValueExists(s.Name, "Length")) s.Length = ini.ReadFloat(s.Name, "Length", 0);
    if (s.Length == 0) {
      // The first two sections are measured from the control line.
      const double metres = i <= 1 ? s.EndDistance : s.EndDistance - sections[i - 1].EndDistance;
      s.Length = metres / kMetresPerMile;
    }
    // NaN passes a test for less than 0, so it takes the second test to catch it. The start
    // distance and the minimum time below both depend on this length.
    if (s.Length < 0 || !std::isfinite(s.Length)) s.Length = 0;
    s.StartDistance = s.EndDistance - s.Length * kMetresPerMile;
    // The list grows along with the section index and is not shortened here, so entries beyond the
    // last section may remain.
    if (MinimumSectionTimes.size() <= i) MinimumSectionTimes.resize(i + 1);
    MinimumSectionTimes[i].Section = s.Name;
    // Half a mile divided by the constant is 7.2 s, stored as 7200 with a time factor of 1 and as
    // 72000 with a factor of 10.
    MinimumSectionTimes[i].SectionTime =
        static_cast<int32_t>(RoundHalfEven(s.Length / kMilesPerSecondAt250 * 1000.0 * timeFactor));
  }
  TrackData.Sections = static_cast<int32_t>(sections.size());

  const int32_t lines = Count(ini.ReadInteger("Timelines", "number", 0), kMaxTrackEntries);
  // For a custom-defined track the file decides the list of lines, and line i goes to place i.
  // Otherwise each line is looked up by name and the list is not resized here.
  if (TrackData.CustomDefined) TrackData.TimeLines.resize(static_cast<size_t>(lines));
  bool outside = false;
  for (int32_t i = 0; i < lines; ++i) {
    const std::string name = ini.ReadString("Timelines", "Line_" + std::to_string(i), "");
    if (name.empty()) continue;
    const int32_t index = TrackData.CustomDefined ? i : FindTimeLine(name, true);
    // The lookup may give no index or one beyond the list, so it is checked before it is used.
    if (index < 0 || index >= static_cast<int32_t>(TrackData.TimeLines.size())) {
      outside = true;
      continue;
    }
    TTimeLine& line = TrackData.TimeLines[static_cast<size_t>(index)];
    // The name is kept even when it cannot be a section name of the file; the other fields then
    // stay as they were.
    line.Name = name;
    if (!names.Usable(name)) continue;
    line.TrackLine = ini.ReadString(name, "TrackLine", line.TrackLine);
    line.LapDistance = ini.ReadFloat(name, "LapDistance", line.LapDistance);
    line.Pit = ini.ReadBool(name, "Pit", line.Pit);
    line.AKSLoopIndex = ini.ReadInteger(name, "AKSLoopIndex", line.AKSLoopIndex);
    line.AKSLoopName = ini.ReadString(name, "AKSLoopName", line.AKSLoopName);
  }
  if (outside) messages.push_back("It should never get here.");
  // Looked up only now, because an index found before the sections were read could point to
  // another section.
  PitSectionIndex = FindSection(PitSectionName);
  if (TrackData.TimeLines.empty() || !TrackData.CustomDefined) {
    // An exception must not leave this function, or the remaining steps of the load would be
    // skipped.
    try {
      BuildTrackSections(true);
    } catch (...) {
      // The sections stay as read.
    }
  }
}

// Step 9: the primary map's control lines and the names it resets, written
// back into the file.
void ResetSpecialLines(const IniFile& read, const std::string& fileName) {
  // A track that is not custom-defined gets the fixed names, whatever ReadSpecialLines took from
  // the file. A line that is not found gets index 0, so the index can be used without a test for
  // -1.
  if (!TrackData.CustomDefined || TrackData.ControlLine.empty()) {
    TrackData.ControlLine = "T1";
    TrackData.ControlLineIndex = std::max(0, FindTimeLine(TrackData.ControlLine, false));
  }
  if (!TrackData.CustomDefined || TrackData.PitControlLine.empty()) {
    TrackData.PitControlLine = "P1";
    TrackData.PitControlLineIndex = std::max(0, FindTimeLine(TrackData.PitControlLine, false));
  }
  // These three are reset for custom-defined tracks too, replacing what ReadSpecialLines read, and
  // the two indexes below are found by the new names.
  PitSectionName = "PIT";
  TrackData.InLap = "IL";
  TrackData.OutLap = "OL";
  TrackData.OutLapIndex = FindSection(TrackData.OutLap);
  TrackData.InLapIndex = FindSection(TrackData.InLap);
  if (fileName.empty()) return;
  // The table points at the live strings, so the comparison and the write below see the values
  // just set, and both must run under the caller's lock.
  const std::pair<const char*, const std::string*> keys[] = {{"ControlLine", &TrackData.ControlLine},
                                                             {"PitControlLine", &TrackData.PitControlLine},
                                                             {"PitLane", &PitSectionName},
                                                             {"InLap", &TrackData.InLap},
                                                             {"OutLap", &TrackData.OutLap}};
  // A file that holds these already (every load after the first) is left
  // as it is: nothing else here writes it.
  bool same = true;
  for (const auto& [key, value] : keys)
    same = same && read.ValueExists("Track", key) && read.ReadString("Track", key, "") == *value;
  if (same) return;
  // Straight into the file as it is now (LoadCustomSections and the section
  // build read it meanwhile; nothing here is kept from the first reading).
  IniFile file(fileName);
  // Writing to a file that failed to read could lose its other contents, so the names then change
  // in memory only.
  if (!file.LoadError().empty()) {
    DebugLog("Track definition: control lines not written back, the file did not read: " + file.LoadError());
    return;
  }
  for (const auto& [key, value] : keys) file.WriteString("Track", key, *value);
  std::string error;
  if (!file.UpdateFile(&error)) DebugLog("Track definition: control lines not written back: " + error);
}

}  // namespace

// Call this without holding FeedBufferLock: the mutex is recursive, so an outer hold would stay in
// force while the question and the messages wait for the user.
void LoadTrackDefinition(TMapViewState& View) {
  std::string fileName;
  {
    Lock lock(FeedBufferLock);
    fileName = TrackDefinitionFileName();
  }
  // Without a file name the object stays empty, and the reads below give their defaults.
  IniFile ini;
  if (!fileName.empty()) ini = IniFile(fileName);

  TNameCheck names("not read");
  std::vector<std::string> messages;
  std::string record;  // a track definition record to offer
  bool readSections = false;
  {
    Lock lock(FeedBufferLock);
    const std::string venue = ini.ReadString("Track", "Venue", "");
    const std::string name = ini.ReadString("Track", "Name", "");
    TrackData.CustomDefined = ini.ReadBool("Track", "CustomDefined", false);
    // Compared before ReadTrackFromFile replaces the venue and the name. Label places of another
    // track would land on the wrong sections.
    if (venue == TrackData.Venue && name == TrackData.TrackName) ReadLabelPlaces(ini, names);
    ReadCustomLabels(ini, View);
    if (View.Primary) ReadSpecialLines(ini);
    // Built after ReadSpecialLines, so that it shows the names just read.
    View.SetSFCaption = "Set SF (" + TrackData.ControlLine + "/" + TrackData.PitControlLine + ")";
    // Kept for the last step, since the section list may have changed by then. Sections that came
    // from the feed are not replaced unless the file defines the track itself.
    readSections = TrackData.SectionList.empty() || TrackData.CustomDefined;
    if (readSections) {
      ReadTrackFromFile(ini, names, messages);
    } else {
      const std::string text = ini.ReadString("Track", "TrackDefinition", "");
      // The file holds UTF-8 and the stored record is in code page 1252, so the text is converted
      // before the comparison. A record that was already accepted is not offered again.
      if (!text.empty() && Utf8ToCp1252(text) != CustomTrackRecord) {
        if (IsOneTrackRecord(text)) {
          record = text;
        } else {
          DebugLog("Track definition: \"TrackDefinition\" of " + fileName +
                   " is not one \"$T,\" record; not applied");
        }
      }
    }
  }

  if (!record.empty()) {
    // Asked with no lock held: the box waits for the user (or its 5 s).
    const bool yes = TrackMapHooks.AskYesNo && TrackMapHooks.AskYesNo(kUseTrackDefinitionQuestion);
    if (yes) {
      {
        Lock lock(FeedBufferLock);
        // The record is stored before it is injected, so a further load finds it equal and does
        // not ask again. With the section list emptied, such a load would also read the sections
        // from the file.
        CustomTrackRecord = Utf8ToCp1252(record);
        TrackData.SectionList.clear();
      }
      if (TrackMapHooks.InjectRecord) TrackMapHooks.InjectRecord(record);
    } else {
      Lock lock(FeedBufferLock);
      // With the stored record cleared, the one in the file counts as new and is offered again at
      // the next load.
      CustomTrackRecord.clear();
    }
  }

  {
    Lock lock(FeedBufferLock);
    // Must come before ResetSpecialLines, which looks up the in-lap and out-lap sections by name
    // in the finished list.
    if (!readSections) LoadCustomSections();
    if (View.Primary) ResetSpecialLines(ini, fileName);
    // A scale already in use is kept unless the window resizes itself; the offsets are taken from
    // the file in either case.
    if (View.Scale <= 0 || View.AutoResize) View.Scale = ini.ReadFloat("Track", "Scale", View.Scale);
    View.OffsetX = ini.ReadInteger("Track", "X", View.OffsetX);
    View.OffsetY = ini.ReadInteger("Track", "Y", View.OffsetY);
    SFLongitude = ini.ReadFloat("GPS", "SF_Longitude", SFLongitude);
    SFLatitude = ini.ReadFloat("GPS", "SF_Latitude", SFLatitude);
    // Degrees of longitude shrink with the cosine of the latitude: at 60 degrees the scale is half
    // of kMetresPerDegree. The latitude therefore has to be read first.
    LongitudeScale = std::cos(SFLatitude * std::numbers::pi / 180.0) * kMetresPerDegree;
    LatitudeScale = ini.ReadFloat("GPS", "LatitudeScale", kMetresPerDegree);
    // Written as a negated test so that NaN is replaced as well as 0 and negative values.
    if (!(LatitudeScale > 0)) LatitudeScale = kMetresPerDegree;
    RotationAdjustment = ini.ReadFloat("GPS", "RotationAdjustment", 0);
    GPSReferencePoint = 0;
    TrackData.TrackDefinition.clear();
  }
  names.Log();
  // Shown last, with the lock released, because a message box may stay open for as long as the
  // user likes.
  for (const std::string& m : messages)
    if (TrackMapHooks.ShowMessage) TrackMapHooks.ShowMessage(m);
}
