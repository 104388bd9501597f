#include "model/Competitors.h"

#include <cstring>
#include <fstream>
#include <unordered_set>

#include "common/FileNames.h"
#include "common/StringHelpers.h"
#include "model/CarPicture.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/DataFiles.h"
#include "model/EntryList.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "model/DebugLog.h"

void (*CarPictureMessage)(const std::string& text) = nullptr;

bool ReadCarPictureFile(const std::string& fileName, TCarPicture& picture) {
  std::string ext;
  if (auto dot = fileName.find_last_of('.'); dot != std::string::npos) ext = LowerCase(fileName.substr(dot + 1));
  if (ext == "jpeg") ext = "jpg";
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  unsigned char head[8] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  bool ok = false;
  if (ext == "bmp")
    ok = got >= 2 && head[0] == 'B' && head[1] == 'M';
  else if (ext == "png")
    ok = got >= 8 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
  else if (ext == "jpg")
    ok = got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
  if (!ok) return false;
  picture.FileName = fileName;
  picture.Format = ext;
  return true;
}

namespace {
void ReleaseCarPictureImpl(TCompetitorInfo& c);
}  // namespace

void ReleaseCarPicture(TCompetitorInfo& c) { ReleaseCarPictureImpl(c); }

namespace {

// Car numbers are short and mostly differ in their first character: that
// test comes before the library compare.
bool SameNumber(const std::string& a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n == 0) return true;
  return a[0] == b[0] && std::memcmp(a.data() + 1, b.data() + 1, n - 1) == 0;
}

bool NumberMatches(const TCompetitorInfo& c, std::string_view number, int32_t classFilter) {
  return SameNumber(c.Number, number) && (classFilter < 0 || c.ClassIndex == -1 || c.ClassIndex == classFilter);
}

void ReleaseCarPictureImpl(TCompetitorInfo& c) {
  if (!c.CarImage) return;
  try {
    c.CarImage->Release();
  } catch (...) {
    // a picture that cannot be released is dropped all the same
  }
  c.CarImage.reset();
}

// Loads one picture file into the car's picture, creating the picture when
// the car has none. A file that cannot be read leaves the car without one.
bool LoadCarPicture(TCompetitorInfo& c, const std::string& path) {
  auto* picture = dynamic_cast<TCarPicture*>(c.CarImage.get());
  if (!picture) {
    ReleaseCarPictureImpl(c);
    auto made = std::make_shared<TCarPicture>();
    picture = made.get();
    c.CarImage = std::move(made);
  }
  TCarPicture loaded;
  if (!ReadCarPictureFile(path, loaded)) {
    ReleaseCarPictureImpl(c);
    return false;
  }
  picture->FileName = loaded.FileName;
  picture->Format = loaded.Format;
  return true;
}

// Tries the car's number picture with each extension in turn; the first file
// that exists is loaded. The number is made a plain file name first, so a
// number from the feed cannot name a file outside the pictures folder.
void LoadNumberPicture(TCompetitorInfo& c, std::initializer_list<const char*> extensions, bool hasSection) {
  const std::string name = CleanFileName(c.Number);
  if (name.empty()) return;
  for (const char* ext : extensions) {
    const std::string path = DataFilePath("CarNumbers/" + name + ext);
    if (!DataFileExists(path)) continue;
    if (!LoadCarPicture(c, path) && hasSection && std::string_view(ext) == ".jpg" && CarPictureMessage) {
      CarPictureMessage("Could not load " + path);
    }
    return;
  }
}

void LoadCarColors(TCompetitorInfo& c) {
  IniFile ini(CarColorsFilePath());
  const std::string& section = c.Number;
  if (ini.SectionExists(section)) {
    c.Selected = ini.ReadBool(section, "Selected", false);
    c.CarColor = uint32_t(ini.ReadInteger(section, "CarColor", int32_t(DefaultCarColor)));
    c.PenColor = uint32_t(ini.ReadInteger(section, "PenColor", 0));
    c.GraphColor = ini.ReadInteger(section, "GraphColor", -1);
    c.GraphShape = ini.ReadInteger(section, "GraphShape", -1);
    c.GraphSize = ini.ReadInteger(section, "GraphSize", -1);
    c.GraphWidth = ini.ReadInteger(section, "GraphWidth", -1);
    const std::string bitmap = ini.ReadString(section, "bitmap", "");
    if (!bitmap.empty()) {
      // Only the named file is tried: when it is gone the car has no picture,
      // not the one an earlier read gave it.
      if (DataFileExists(bitmap))
        LoadCarPicture(c, bitmap);
      else
        ReleaseCarPictureImpl(c);
    } else {
      LoadNumberPicture(c, {".bmp", ".png", ".jpg"}, true);
    }
  } else {
    c.CarColor = DefaultCarColor;
    c.Selected = false;
    c.GraphColor = c.GraphShape = c.GraphSize = c.GraphWidth = -1;
    c.PenColor = uint32_t(ini.ReadInteger("default", "PenColor", DefaultCarColor != 0 ? 0 : 0xFFFFFF));
    LoadNumberPicture(c, {".png", ".jpg", ".bmp"}, false);
  }
}

void LoadFuelEconomy(TCompetitorInfo& c) {
  IniFile ini(DataFilePath("FuelEconomy.ini"));
  if (LiveSession.PaceLaps == 0) LiveSession.PaceLaps = ini.ReadInteger("FuelEconomy", "PaceLaps", 2);
  const double green = ini.ReadFloat("FuelEconomy", "Green", 3.25);
  const double yellow = ini.ReadFloat("FuelEconomy", "Yellow", 7);
  const double capacity = ini.ReadFloat("FuelEconomy", "Capacity", FuelCapacity);
  const std::string section = "Car_" + c.Number;
  c.FuelEconomyGreen = ini.ReadFloat(section, "Green", green);
  c.FuelEconomyYellow = ini.ReadFloat(section, "Yellow", yellow);
  c.FuelCapacity = ini.ReadFloat(section, "Capacity", capacity);
}

// Looks the car up in one section of the points file by driver name, full
// name and number, in that order; true when one of the keys is there.
bool ReadPoints(const IniFile& ini, const std::string& section, TCompetitorInfo& c) {
  std::string keys[3];
  int n = 0;
  if (!c.DriverName.empty()) keys[n++] = c.DriverName;
  if (std::string full = Trim(c.FirstName + " " + c.LastName); !full.empty()) keys[n++] = full;
  keys[n++] = c.Number;
  for (int i = 0; i < n; ++i) {
    if (ini.ValueExists(section, keys[i])) {
      c.Points = ini.ReadInteger(section, keys[i], 0);
      return true;
    }
  }
  return false;
}

void LoadPoints(TCompetitorInfo& c) {
  IniFile ini(DataFilePath("CurrentPoints.Txt"));
  if (c.ClassIndex >= 0 && ClassList.size() > 1 && c.ClassIndex < int32_t(ClassList.size())) {
    const std::string& className = ClassList[c.ClassIndex].Name;
    if (ini.SectionExists(className) && ReadPoints(ini, className, c)) return;
  }
  if (ini.SectionExists("CurrentPoints")) ReadPoints(ini, "CurrentPoints", c);
}

void LoadCarSettings(TCompetitorInfo& c) {
  LoadCarColors(c);
  LoadFuelEconomy(c);
  {
    IniFile ini(DataFilePath("PracticeTimes.ini"));
    c.PrevBestTime = ini.ReadInt64(c.Number, "PracticeTime", 0);
  }
  LoadPoints(c);
  ImportEntryList(c);
}

}  // namespace

std::string CarColorsFilePath() {
  if (LiveSession.SessionCode.size() > 2) {
    const std::string variant = DataFilePath("CarColors" + LiveSession.RunType + ".ini");
    if (DataFileExists(variant)) return variant;
  }
  return DataFilePath("CarColors.ini");
}

namespace {

// Numbers refused while the live list was full, each logged once. The set
// is bounded too: past its limit further numbers are refused silently.
std::unordered_set<std::string>& RefusedNumbers() {
  static std::unordered_set<std::string> numbers;
  return numbers;
}

constexpr size_t kMaxRefusedNumbersLogged = 10000;

void RefuseCar(std::string_view number) {
  auto& refused = RefusedNumbers();
  if (refused.size() > kMaxRefusedNumbersLogged) return;
  if (refused.size() == kMaxRefusedNumbersLogged) {
    refused.insert(std::string());  // marks the note below as written
    DebugLog("Live cars: further car numbers refused without a note");
    return;
  }
  if (!refused.insert(std::string(number)).second) return;
  DebugLog("Live cars: car " + std::string(number) + " refused, the live list holds " + std::to_string(kMaxLiveCars) +
           " cars");
}

}  // namespace

int32_t FindCompetitor(std::string_view number, int32_t classFilter, bool add, int32_t transponderID, bool reload) {
  if (TrimView(number).empty()) return -1;
  // The last car with the number: the search runs from the end of the list.
  int32_t index = -1;
  for (size_t i = LiveCompetitors.size(); i-- > 0;) {
    if (NumberMatches(LiveCompetitors[i], number, classFilter)) {
      index = int32_t(i);
      break;
    }
  }
  bool appended = false;
  if (index < 0 && add && LiveCompetitors.size() >= kMaxLiveCars) {
    RefuseCar(number);
    return -1;
  }
  if (index < 0 && add) {
    // A list with room again (a new session): numbers refused before may be
    // noted again.
    if (!RefusedNumbers().empty()) RefusedNumbers().clear();
    TCompetitorInfo c{};
    c.CarImage.reset();
    c.Number = std::string(number);
    c.CarNumber = c.Number;
    c.TransponderID = transponderID;
    c.ClassIndex = -1;
    c.MarkerRank = -1;
    c.ElapsedTime = -1;
    c.StintMark = -1;
    c.Laps = 0;
    c.CurrentLap = 0;
    c.Status = "IN PIT";
    c.LineChartCursor = 0;
    const int32_t pitIn = FindTimeLine(PitInLine, false);
    c.Live.LastTimeLine = pitIn < 0 ? 0 : pitIn;
    c.Live.CurrentSection = FindSection(PitSectionName);
    LiveCompetitors.push_back(std::move(c));
    index = int32_t(LiveCompetitors.size()) - 1;
    appended = true;
  }
  if (index >= 0 && (reload || appended) && number != "PPS") LoadCarSettings(LiveCompetitors[index]);
  return index;
}

int32_t FindCompetitorsByNumber(std::string_view number, std::span<int32_t> indexes, int32_t classFilter) {
  int32_t matches = 0;
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    if (!NumberMatches(LiveCompetitors[i], number, classFilter)) continue;
    if (size_t(matches) < indexes.size()) indexes[matches] = int32_t(i);
    ++matches;
  }
  return matches;
}

int32_t AddDriver(std::string_view name, TCompetitorInfo& competitor) {
  auto& drivers = competitor.Drivers;
  for (size_t i = 0; i < drivers.size(); ++i) {
    if (drivers[i].DisplayName == name) return int32_t(i);
  }
  TTeamDriver d{};
  d.DisplayName = std::string(name);
  drivers.push_back(std::move(d));
  return int32_t(drivers.size()) - 1;
}

void SaveCarColors(const TCompetitorInfo& competitor) {
  if (competitor.Number.empty()) return;
  // Saved into the file the colours are read from, so they survive a
  // restart of the same kind of session.
  IniFile ini(CarColorsFilePath());
  const std::string& section = competitor.Number;
  ini.EraseSection(section);
  if (competitor.CarColor != DefaultCarColor) {
    ini.WriteInteger(section, "CarColor", int32_t(competitor.CarColor));
    ini.WriteInteger(section, "PenColor", int32_t(competitor.PenColor));
  }
  if (competitor.Selected) ini.WriteBool(section, "Selected", true);
  const std::pair<const char*, int32_t> graph[] = {{"GraphColor", competitor.GraphColor},
                                                   {"GraphShape", competitor.GraphShape},
                                                   {"GraphSize", competitor.GraphSize},
                                                   {"GraphWidth", competitor.GraphWidth}};
  for (const auto& [key, value] : graph) {
    if (value >= 0)
      ini.WriteInteger(section, key, value);
    else
      ini.DeleteKey(section, key);
  }
  ini.UpdateFile();
}
