#include "model/Classes.h"

#include "common/StringHelpers.h"
#include "model/DataFiles.h"
#include "model/LiveClasses.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "platform/ini/IniFile.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
const char* const kClassColorsFile = "ClassColors.ini";
const char* const kClassMenusFile = "ClassMenus.ini";
}  // namespace

std::array<TBuiltInClassColor, 6> BuiltInClassColors = {{
    {"PROTO", 0x0000FF},
    {"PROTO AM", 0x8080FF},
    {"GT", 0x008000},
    {"GT AM", 0x80FF80},
    {"GTA", 0x008000},
    {"GTA AM", 0x80FF80},
}};

int32_t FindRaceClass(std::string_view name, bool add) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return -1;
  const std::string key = UpperCase(trimmed);
  for (size_t i = 0; i < ClassList.size(); ++i) {
    if (UpperCase(Trim(ClassList[i].Name)) == key) return int32_t(i);
  }
  if (!add) return -1;

  // The class goes into the list before its colour is looked up: the colour
  // look-up finds classes by name itself, and must find this one rather than
  // add it a second time.
  TClassLeader entry{};
  entry.Name = trimmed;
  entry.ClassBestTime = 0;
  entry.SortOrder = 0;
  entry.LeaderLaps = 0;
  entry.LSPThreshold = ClassLspThreshold(trimmed);
  ClassList.push_back(std::move(entry));
  const int32_t index = int32_t(ClassList.size()) - 1;
  ClassesChanged = 1;
  GetClassColor(trimmed);
  return index;
}

std::string RaceClassName(int32_t index) {
  if (index < 0 || index >= int32_t(ClassList.size())) return {};
  return ClassList[index].Name;
}

uint32_t GetClassColor(std::string_view name) {
  if (Trim(name).empty()) return kWhite;
  const int32_t index = FindRaceClass(name, true);
  if (index < 0 || index >= int32_t(ClassList.size())) return kWhite;
  TClassLeader& cls = ClassList[index];
  if (cls.Color == 0) {
    IniFile ini(DataFilePath(kClassColorsFile));
    if (ini.ValueExists("ClassColors", name)) {
      cls.Color = uint32_t(ini.ReadInteger("ClassColors", name, int32_t(kWhite)));
    } else {
      cls.Color = kWhite;
      for (const auto& builtIn : BuiltInClassColors) {
        if (builtIn.Name == name) {
          cls.Color = builtIn.Color;
          break;
        }
      }
    }
    cls.MinDriveTime = ini.ReadInteger("MinimumDriveTimes", name, 0);
    cls.MaxDriveTime = ini.ReadInteger("MaximumDriveTimes", name, 0);
  }
  return cls.Color;
}

void SetClassColor(std::string_view name, uint32_t color) {
  const int32_t index = FindRaceClass(name, true);
  if (index < 0 || index >= int32_t(ClassList.size())) return;
  ClassList[index].Color = color;
  IniFile ini(DataFilePath(kClassColorsFile));
  ini.WriteInteger("ClassColors", name, int32_t(color));
  ini.UpdateFile();
}

int32_t ClassLspThreshold(std::string_view name) {
  IniFile ini(DataFilePath(kClassMenusFile));
  return ini.ReadInteger("LSP Threshold", name, 0);
}

int32_t FindSection(std::string_view name) {
  const auto& sections = TrackData.SectionList;
  if (sections.empty()) return -1;
  const std::string key = UpperCase(name);
  for (size_t i = 0; i < sections.size(); ++i) {
    if (UpperCase(sections[i].Name) == key) return int32_t(i);
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].Alias == name) return int32_t(i);
  }
  return -1;
}

int32_t FindSectionExact(std::string_view alias) {
  const auto& sections = TrackData.SectionList;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].Alias == alias) return int32_t(i);
  }
  return -1;
}

int32_t FindTimeLine(std::string_view name, bool add) {
  if (name.empty()) return -1;
  auto& lines = TrackData.TimeLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].Name == name || lines[i].AKSLoopName == name) return int32_t(i);
  }
  if (!add) return -1;
  TTimeLine line{};
  line.Name = name == "FL" ? std::string("T1") : std::string(name);
  line.AKSLoopName = name == "T1" ? std::string("FL") : std::string(name);
  line.LapDistance = -1.0;
  lines.push_back(std::move(line));
  return int32_t(lines.size()) - 1;
}
