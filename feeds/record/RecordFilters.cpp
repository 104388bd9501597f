// Record filters and the decoder's settings (section "RMON").

#include <sys/stat.h>

#include <algorithm>

#include "feeds/record/RecordDecoder.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "platform/ini/IniFile.h"

// Keeps the state of the record-filter boxes and the end-of-session timeout, and moves both
// between the settings file and the decoder. CreateFilters has to run first: it stores the paths
// that SaveSettings later uses, fills InputFilters and derives the delimiter from its box. Until
// then, and again after ReleaseFilters, SetFilter and ToggleFilters find no box and do nothing.
// Captions and defaults are parallel tables indexed by FilterBox, so a new box needs an entry at
// the same place in both.
const char* const kRecordFilterCaptions[TRMON::FilterBoxCount] = {
    "$A - Names",
    "$B - Run Description",
    "$C - Class Description",
    "$D - Result Info",
    "$E - Settings",
    "$F - General Info",
    "$G - Race Info",
    "$H/$Q - Practice/Qualifying Info",
    "$I - Init/Start record",
    "$J/$JQ - Passing Info",
    "$COMP - Competitor Info",
    "Filter --- Unrelated ---",
    "OverRide Flag",
    "OverRide Session",
    "tab delimiter",
    "Lap Rank",
    "$T - Track Definition",
    "$L - Line Crossing",
};

const bool kRecordFilterDefaults[TRMON::FilterBoxCount] = {
    true,  true,  true,  true,  true, true, true, true, true, true, true, true,  // 0..11
    false, false, false, false,                                                  // 12..15
    true,  true,                                                                 // 16, 17
};

namespace {

constexpr const char* kSection = "RMON";
constexpr const char* kTimeoutKey = "EndOfSessionTimeout";
constexpr int32_t kDefaultTimeout = 600000;
constexpr int32_t kMinimumTimeout = 120000;

// A directory of that name does not count as a settings file, and an empty path is answered
// without asking the file system.
bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes 64 bits so that an oversized stored number is cut to the limit instead of wrapping: 60000
// becomes 120000 and 3000000000 becomes 2147483647.
int32_t ClampTimeout(int64_t value) {
  if (value < kMinimumTimeout) return kMinimumTimeout;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string TRMON::SettingsFileForReading() const {
  const std::string base = settingsBase_ + ".ini";
  if (FileExists(base)) return base;
  const std::string exe = executablePath_.empty() ? std::string() : executablePath_ + ".ini";
  if (FileExists(exe)) return exe;
  return base;
}

void TRMON::CreateFilters(const std::string& settingsBase, const std::string& executablePath) {
  settingsBase_ = settingsBase;
  executablePath_ = executablePath;
  OpenErrorLog(settingsBase);

  WriteToDatabase = 1;
  LiveSession.TimeFactor = 1;
  LiveSession.Decimals = 3;

  IniFile ini;
  // With both paths empty the default IniFile stays in place, so no file called just ".ini" is
  // looked up.
  if (!settingsBase.empty() || !executablePath.empty()) ini = IniFile(SettingsFileForReading());

  InputFilters.clear();
  InputFilters.resize(FilterBoxCount);
  for (int32_t i = 0; i < FilterBoxCount; ++i) {
    InputFilters[i].Caption = kRecordFilterCaptions[i];
    InputFilters[i].Checked = ini.ReadBool(kSection, kRecordFilterCaptions[i], kRecordFilterDefaults[i]);
    // The loop does not go through ToggleFilters, so the delimiter has to follow its box here.
    if (i == BoxTabDelimiter) delimiter = InputFilters[i].Checked ? "\t" : ",";
  }
  EndOfSessionTimeout = ClampTimeout(ini.ReadInt64(kSection, kTimeoutKey, kDefaultTimeout));
  ResetSession();
}

void TRMON::SetFilter(int32_t box, bool checked) {
  if (box < 0 || static_cast<size_t>(box) >= InputFilters.size()) return;
  InputFilters[box].Checked = checked;
  if (box >= 1) ToggleFilters(box);
}

void TRMON::ToggleFilters(int32_t box) {
  if (box < 0 || static_cast<size_t>(box) >= InputFilters.size()) return;
  // Works on the state already stored in the box, which is why SetFilter writes Checked before
  // calling.
  const TRecordFilter& f = InputFilters[box];
  if (f.Caption == "tab delimiter") {
    delimiter = f.Checked ? "\t" : ",";
  } else if (f.Caption == "Lap Rank") {
    if (f.Checked) {
      LiveSession.RunType = "R";
    } else if (!LiveSession.RunName.empty()) {
      // A run named "Qualifying" gets its "Q" back; without a run name the type stays as it is.
      LiveSession.RunType = LiveSession.RunName.substr(0, 1);
    }
  }
}

bool TRMON::SaveSettings() {
  if (settingsBase_.empty()) return false;
  const std::string path = settingsBase_ + ".ini";
  IniFile ini(path);  // keeps the other sections of the main settings file
  for (const TRecordFilter& f : InputFilters) ini.WriteBool(kSection, f.Caption, f.Checked);
  // Clamps the member too, so the running decoder and the file hold the same timeout.
  EndOfSessionTimeout = ClampTimeout(EndOfSessionTimeout);
  ini.WriteInteger(kSection, kTimeoutKey, EndOfSessionTimeout);
  return ini.UpdateFile();
}

void TRMON::ReleaseFilters() { InputFilters.clear(); }
