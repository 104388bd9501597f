#include "model/Classes.h"

#include "common/StringHelpers.h"
#include <set>
#include <unordered_map>
#include <vector>
#include "common/Numeric.h"
#include "model/DataFiles.h"
#include "model/LiveClasses.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "platform/ini/IniFile.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
const char* const kClassColorsFile = "ClassColors.ini";
const char* const kClassMenusFile = "ClassMenus.ini";

// A name without the blanks and control characters around it.
std::string_view TrimmedView(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

// The class list by name, and the series word, kept in step with the list:
// entries appended since the last look are taken in as they are found, a
// shorter list is indexed again, and a name changed in place is reported
// through ClassNameChanged. Finding a class by name and changing one name
// then cost the same however many classes there are.
class ClassNameIndex {
 public:
  // Index of the first class whose trimmed name equals key (trimmed,
  // upper-cased) without regard to case; -1 when none.
  int32_t Find(const std::string& key) {
    Sync();
    const auto it = byKey_.find(key);
    if (it != byKey_.end() && !it->second.empty()) {
      const int32_t index = *it->second.begin();
      if (Matches(index, key)) return index;
      // The list changed behind the index: look again from scratch.
      Rebuild();
      const auto again = byKey_.find(key);
      return again != byKey_.end() && !again->second.empty() ? *again->second.begin() : -1;
    }
    // Not indexed: a name written in place without a note may still hold it.
    for (size_t i = 0; i < ClassList.size(); ++i) {
      if (!Matches(static_cast<int32_t>(i), key)) continue;
      Rebuild();
      return static_cast<int32_t>(i);
    }
    return -1;
  }

  void Changed(int32_t index) {
    Sync();
    if (index < 0 || static_cast<size_t>(index) >= keys_.size()) return;
    const TClassLeader& cls = ClassList[index];
    std::string key = KeyOf(cls.Name);
    if (key != keys_[index]) {
      Unlink(index);
      keys_[index] = std::move(key);
      Link(index);
    }
    std::string piece = PieceOf(cls.Name);
    if (piece != pieces_[index]) {
      const int64_t offset = Prefix(static_cast<size_t>(index));
      word_.replace(static_cast<size_t>(offset), pieces_[index].size(), piece);
      Add(static_cast<size_t>(index), static_cast<int64_t>(piece.size()) - static_cast<int64_t>(pieces_[index].size()));
      pieces_[index] = std::move(piece);
    }
  }

  const std::string& Word() {
    Sync();
    return word_;
  }

  void Invalidate() { stale_ = true; }

 private:
  static std::string KeyOf(std::string_view name) { return UpperCase(TrimmedView(name)); }

  static std::string PieceOf(std::string_view name) {
    const std::string_view trimmed = TrimmedView(name);
    return trimmed.empty() ? std::string() : std::string(trimmed) + "_";
  }

  bool Matches(int32_t index, const std::string& key) const {
    if (index < 0 || static_cast<size_t>(index) >= ClassList.size()) return false;
    return !key.empty() && SameText(TrimmedView(ClassList[index].Name), key);
  }

  void Link(int32_t index) {
    if (!keys_[index].empty()) byKey_[keys_[index]].insert(index);
  }

  void Unlink(int32_t index) {
    const auto it = byKey_.find(keys_[index]);
    if (it == byKey_.end()) return;
    it->second.erase(index);
    if (it->second.empty()) byKey_.erase(it);
  }

  // Sum of the piece lengths of the entries before index.
  int64_t Prefix(size_t index) const {
    int64_t sum = 0;
    for (size_t i = index; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

  void Add(size_t index, int64_t delta) {
    for (size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }

  // Takes in entry keys_.size() of the list, at the end.
  void Append() {
    const size_t index = keys_.size();
    const TClassLeader& cls = ClassList[index];
    keys_.push_back(KeyOf(cls.Name));
    pieces_.push_back(PieceOf(cls.Name));
    Link(static_cast<int32_t>(index));
    word_ += pieces_.back();
    // Node index + 1 covers the entries (index + 1 - lowbit, index].
    const size_t node = index + 1;
    const size_t low = node & (~node + 1);
    tree_.push_back(static_cast<int64_t>(pieces_.back().size()) + Prefix(index) - Prefix(node - low));
  }

  void Rebuild() {
    byKey_.clear();
    keys_.clear();
    pieces_.clear();
    word_.clear();
    tree_.assign(1, 0);
    stale_ = false;
    while (keys_.size() < ClassList.size()) Append();
  }

  void Sync() {
    if (stale_ || ClassList.size() < keys_.size() || tree_.empty()) {
      Rebuild();
      return;
    }
    while (keys_.size() < ClassList.size()) Append();
  }

  std::unordered_map<std::string, std::set<int32_t>> byKey_;
  std::vector<std::string> keys_;    // key of each entry as indexed
  std::vector<std::string> pieces_;  // the entry's part of the series word
  std::vector<int64_t> tree_;        // piece lengths, summed by position (tree_[0] unused)
  std::string word_;
  bool stale_ = true;
};

ClassNameIndex& NameIndex() {
  static ClassNameIndex index;
  return index;
}

}  // namespace

void ClassNameChanged(int32_t index) { NameIndex().Changed(index); }

void ClassListReplaced() { NameIndex().Invalidate(); }

const std::string& ClassSeriesWord() { return NameIndex().Word(); }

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
  const int32_t found = NameIndex().Find(UpperCase(trimmed));
  if (found >= 0 || !add) return found;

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
  if (!add || lines.size() >= kMaxTimeLines) return -1;
  TTimeLine line{};
  line.Name = name == "FL" ? std::string("T1") : std::string(name);
  line.AKSLoopName = name == "T1" ? std::string("FL") : std::string(name);
  line.LapDistance = -1.0;
  lines.push_back(std::move(line));
  return int32_t(lines.size()) - 1;
}
