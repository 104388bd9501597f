/*
 * Moves TTemplateSettings in and out of ini files. Many reads take the value already in the
 * settings as their default, so files read one after another into the same object build on each
 * other: the main file sets a base, and a template replaces what it names. Other keys fall back to
 * fixed numbers instead. ReadTemplateMapFiles settles the map folder and file separately, and
 * WriteTemplateSettings stores the fonts only at shutdown.
 */
#include "app/layout/TemplateSettings.h"

#include <algorithm>
#include <filesystem>

#include "platform/ini/IniFile.h"

namespace {

// Reads 64 bits because a colour may stand in the file as a signed or an unsigned 32-bit number.
// WriteColor stores 0x80000005 as -2147483643, and the cast below turns that back into 0x80000005.
// A number outside both ranges, such as 5000000000, gives the default.
uint32_t ReadColor(const IniFile& Ini, const char* Section, const char* Key, uint32_t Default) {
  const int64_t V = Ini.ReadInt64(Section, Key, Default);
  if (V < INT32_MIN || V > int64_t(UINT32_MAX)) return Default;
  return static_cast<uint32_t>(V);
}

void WriteColor(IniFile& Ini, const char* Section, const char* Key, uint32_t Value) {
  Ini.WriteInteger(Section, Key, static_cast<int32_t>(Value));
}

TTemplateFont ReadFont(const IniFile& Ini, const char* Section, const TTemplateFont& Default) {
  TTemplateFont F;
  F.Name = Ini.ReadString(Section, "FontName", Default.Name);
  F.Size = Ini.ReadInteger(Section, "FontSize", Default.Size);
  // Only the low four bits are kept, for the default as well: 0x13 becomes 0x03.
  F.Style = Ini.ReadInteger(Section, "FontStyle", Default.Style) & 0x0F;
  F.Color = ReadColor(Ini, Section, "FontColor", Default.Color);
  return F;
}

void WriteFont(IniFile& Ini, const char* Section, const TTemplateFont& F) {
  Ini.WriteString(Section, "FontName", F.Name);
  Ini.WriteInteger(Section, "FontSize", F.Size);
  Ini.WriteInteger(Section, "FontStyle", F.Style & 0x0F);
  WriteColor(Ini, Section, "FontColor", F.Color);
}

// An empty folder stays empty, since adding a slash would turn it into the root folder.
std::string WithSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

// Accepts both separators, so a path with backslashes also yields its bare file name.
std::string FileNamePart(const std::string& Path) {
  const size_t Slash = Path.find_last_of("/\\");
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool IsFolder(const std::string& Path) {
  std::error_code E;
  return !Path.empty() && std::filesystem::is_directory(Path, E);
}

bool IsExistingFile(const std::string& Path) {
  std::error_code E;
  return !Path.empty() && std::filesystem::is_regular_file(Path, E);
}

}  // namespace

// With MainFile false, the fonts, colours, pit thresholds, row shading and time limits stay as
// they are in S; only the values after the block are read.
void ReadTemplateSettings(const IniFile& Ini, bool MainFile, int32_t TimeFactor, TTemplateSettings& S) {
  // Keeps the default limits below from becoming zero or negative: a factor of 0 counts as 1 and
  // gives 120000, a factor of 10 gives 1200000.
  const int32_t Factor = std::max(1, TimeFactor);
  if (MainFile) {
    S.ResultsFont = ReadFont(Ini, "Application", S.ResultsFont);
    // Must follow the line above: its default is the results font just read, so a file that names
    // only the "Application" font sets both.
    S.LiveSectionsFont = ReadFont(Ini, "LiveSections", S.ResultsFont);
    S.TeamCarColor = ReadColor(Ini, "Colors", "TeamCar", S.TeamCarColor);
    // Falls back to a fixed colour, so a main file without this key resets the highlight, whereas
    // the team car colour above keeps its value.
    S.HighlightColor = ReadColor(Ini, "Colors", "Highlight", 0x0000A5FF);
    // The title and shaded colours of the visual style hold unless the file names its own.
    S.TitleColor = ReadColor(Ini, "Colors", "Title", S.TitleColor);
    S.FlashColor = ReadColor(Ini, "Colors", "Flash", 0x000000FF);
    S.LappedCarColor = ReadColor(Ini, "Colors", "LappedCar", 0x00C0C0C0);
    S.ShadedColor = ReadColor(Ini, "Colors", "Shaded", S.ShadedColor);
    // The key text has to stay the same here and in WriteTemplateSettings, or a saved threshold is
    // not found again.
    S.WarningThreshold = Ini.ReadInteger("PitStops", "WarningTheshold", 32);
    S.AlertThreshold = Ini.ReadInteger("PitStops", "AlertTheshold", 34);
    S.WarnColor = ReadColor(Ini, "Colors", "Warn", S.WarnColor);
    S.AlertColor = ReadColor(Ini, "Colors", "Alert", S.AlertColor);
    S.RowsToShade = std::max(1, Ini.ReadInteger("Layout", "RowsToShade", 1));
    S.MaxLapTime = Ini.ReadInteger("SessionResults", "MaxLapTime", Factor * 120000);
    S.MaxTrackTime = Ini.ReadInteger("SessionResults", "MaxTrackTime", Factor * 180000);
  }
  // From here on the values are read from either kind of file. A key missing in a template leaves
  // most of them as they were, but RowSpace, LTRThreshold and DiffThreshold go back to -2, 0.1 and
  // 1.05.
  S.RowSpace = Ini.ReadInteger("Application", "RowSpace", -2);
  S.HoldTime = Ini.ReadFloat("SessionResults", "HoldTime", S.HoldTime);
  S.LTRThreshold = Ini.ReadFloat("SessionResults", "LTRThreshold", 0.1);
  S.TowThreshold = Ini.ReadInteger("SessionResults", "TowThreshold", S.TowThreshold);
  S.DiffThreshold = Ini.ReadFloat("SessionResults", "DiffThreshold", 1.05);
  S.TopHeight = Ini.ReadInteger("Layout", "TopHeight", S.TopHeight);
  // The minimum applies to the default too, so a smaller width already in S is raised.
  S.MapWidth = std::max(kMapPanelMinWidth, Ini.ReadInteger("Layout", "MapWidth", S.MapWidth));
  S.LiveSectionsDigits = Ini.ReadInteger("LiveSections", "Digits", S.LiveSectionsDigits);
  S.ReportsDigits = Ini.ReadInteger("Reports", "Digits", S.ReportsDigits);
  S.PitStopsDigits = Ini.ReadInteger("PitStops", "Digits", S.PitStopsDigits);
  S.PitMinimumTime = Ini.ReadInteger("PitStops", "MinimumTime", S.PitMinimumTime);
  S.MinimumRequiredTime = Ini.ReadInteger("PitStops", "MinimumRequiredTime", S.MinimumRequiredTime);
  S.PitBoxToPitOutTime = Ini.ReadInteger("PitStops", "PitBoxToPitOutTime", S.PitBoxToPitOutTime);
}

void ReadTemplateMapFiles(const IniFile& Ini, const std::function<std::string()>& RegistryMapPath,
                          TTemplateSettings& S) {
  std::string Folder = Ini.ReadString("TrackMap", "Path", S.MapsFolder);
  // The registry path is asked for only when the file's folder does not exist; without a callback
  // the folder becomes empty.
  if (!IsFolder(Folder)) Folder = RegistryMapPath ? RegistryMapPath() : std::string();
  S.MapsFolder = WithSlash(Folder);
  // A map file already chosen is not replaced by the one in the ini while it exists on disk.
  if (S.TrackMapFile.empty()) S.TrackMapFile = Ini.ReadString("TrackMap", "filename", "");
  // Needs MapsFolder settled first. A stored "D:\old\oval.trk" that is not found here becomes
  // "/maps/oval.trk" with the folder "/maps/". The ini's name is preferred, and the one in S is
  // only its default.
  if (!IsExistingFile(S.TrackMapFile))
    S.TrackMapFile = S.MapsFolder + FileNamePart(Ini.ReadString("TrackMap", "filename", S.TrackMapFile));
}

void WriteTemplateSettings(IniFile& Ini, const TTemplateSettings& S, bool ShutDown) {
  WriteColor(Ini, "Colors", "TeamCar", S.TeamCarColor);
  WriteColor(Ini, "Colors", "Highlight", S.HighlightColor);
  WriteColor(Ini, "Colors", "Announcement", S.AnnouncementColor);
  WriteColor(Ini, "Colors", "Title", S.TitleColor);
  WriteColor(Ini, "Colors", "Flash", S.FlashColor);
  WriteColor(Ini, "Colors", "Application", S.ApplicationColor);
  Ini.WriteInteger("PitStops", "WarningTheshold", S.WarningThreshold);
  Ini.WriteInteger("PitStops", "AlertTheshold", S.AlertThreshold);
  WriteColor(Ini, "Colors", "Warn", S.WarnColor);
  WriteColor(Ini, "Colors", "Alert", S.AlertColor);
  Ini.WriteFloat("SessionResults", "HoldTime", S.HoldTime);
  Ini.WriteInteger("SessionResults", "MaxLapTime", S.MaxLapTime);
  Ini.WriteInteger("SessionResults", "LapFactor", S.LapFactor);
  Ini.WriteFloat("Telemetry", "BrakeThreshold", S.BrakeThreshold);
  Ini.WriteInteger("SessionResults", "Digits", S.ResultsDigits);
  Ini.WriteInteger("SessionResults", "TowThreshold", S.TowThreshold);
  Ini.WriteInteger("LiveSections", "Digits", S.LiveSectionsDigits);
  Ini.WriteInteger("Reports", "Digits", S.ReportsDigits);
  Ini.WriteInteger("PitStops", "MinimumTime", S.PitMinimumTime);
  Ini.WriteInteger("PitStops", "MinimumRequiredTime", S.MinimumRequiredTime);
  Ini.WriteInteger("PitStops", "PitBoxToPitOutTime", S.PitBoxToPitOutTime);
  Ini.WriteInteger("Layout", "TopHeight", S.TopHeight);
  Ini.WriteInteger("Layout", "ResultsWidth", S.ResultsWidth);
  Ini.WriteInteger("Layout", "MapWidth", S.MapWidth);
  Ini.WriteInteger("Layout", "MainPageTabIndex", S.MainPageTabIndex);
  Ini.WriteInteger("Layout", "RowsToShade", S.RowsToShade);
  Ini.WriteInteger("QRank", "Lap", S.QRankLap);
  // Once its keys are written, the live sections font no longer follows the results font at the
  // next read.
  if (ShutDown) {
    WriteFont(Ini, "Application", S.ResultsFont);
    WriteFont(Ini, "LiveSections", S.LiveSectionsFont);
  }
}
