#pragma once
// The values a layout template carries besides its windows and grid
// columns: fonts, colours and limits (taken from the main settings file
// only), the thresholds, digits and pit times that every template sets, the
// panel sizes, and the maps folder and map file. The main window fills a
// TTemplateSettings with its current values (the defaults of missing keys),
// the reader changes it, the main window applies it; the writer puts the
// same values back into a template.
//
// Keys: "Colors" ("TeamCar", "Highlight", "Title", "Flash", "LappedCar",
// "Shaded", "Warn", "Alert"; the writer adds "Announcement" and
// "Application"), "PitStops" ("WarningTheshold" and "AlertTheshold",
// spelled so in the file format), "Layout", "SessionResults",
// "LiveSections", "Reports", "QRank", "Telemetry", "TrackMap".

#include <cstdint>
#include <functional>
#include <string>

class IniFile;

struct TTemplateFont {
  std::string Name;
  int32_t Size = 9;
  int32_t Style = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  uint32_t Color = 0;
  bool operator==(const TTemplateFont&) const = default;
};

struct TTemplateSettings {
  // Main settings file only.
  TTemplateFont ResultsFont;
  TTemplateFont LiveSectionsFont;  // its keys default to the results font
  uint32_t TeamCarColor = 0x0000A5FF;
  uint32_t HighlightColor = 0x0000A5FF;
  uint32_t TitleColor = 0x00C0C0C0;
  uint32_t FlashColor = 0x000000FF;
  uint32_t LappedCarColor = 0x00C0C0C0;
  uint32_t ShadedColor = 0x00C0C0C0;
  uint32_t WarnColor = 0x0000A5FF;
  uint32_t AlertColor = 0x000000FF;
  int32_t WarningThreshold = 32;
  int32_t AlertThreshold = 34;
  int32_t RowsToShade = 1;
  int32_t MaxLapTime = 120000;
  int32_t MaxTrackTime = 180000;
  // Every template.
  int32_t RowSpace = -2;
  double HoldTime = 5000;
  double LTRThreshold = 0.1;
  int32_t TowThreshold = 70000;
  double DiffThreshold = 1.05;
  int32_t LiveSectionsDigits = 4;
  int32_t ReportsDigits = 4;
  int32_t PitStopsDigits = 4;
  int32_t PitMinimumTime = 0;
  int32_t MinimumRequiredTime = 0;
  int32_t PitBoxToPitOutTime = 0;
  int32_t TopHeight = 300;
  int32_t MapWidth = 300;
  // Written only.
  uint32_t AnnouncementColor = 0x00FFFF00;
  uint32_t ApplicationColor = 0x00F0F0F0;
  int32_t LapFactor = 5;
  int32_t ResultsDigits = 4;
  int32_t ResultsWidth = 600;
  int32_t MainPageTabIndex = 0;
  int32_t QRankLap = -1;
  double BrakeThreshold = 0;
  // The maps folder (ends with "/") and the map file.
  std::string MapsFolder;
  std::string TrackMapFile;
};

// The map panel's smallest width.
constexpr int32_t kMapPanelMinWidth = 80;

// Reads the template into S. MainFile: the main settings file loaded as the
// layout, the only case in which the fonts, colours and limits are read.
// TimeFactor scales the default "MaxLapTime" and "MaxTrackTime".
void ReadTemplateSettings(const IniFile& Ini, bool MainFile, int32_t TimeFactor, TTemplateSettings& S);

// The maps folder and the map file: "TrackMap" "Path" when it is an existing
// folder, else RegistryMapPath() (the registry's "MapPath", whose default is
// the "Maps" folder beside the executable); a map file that does not exist
// is looked for in the maps folder by its file name.
void ReadTemplateMapFiles(const IniFile& Ini, const std::function<std::string()>& RegistryMapPath,
                          TTemplateSettings& S);

// Writes the values in the order a template save does, up to the layout
// panel keys and "QRank" "Lap". ShutDown: the fonts too.
void WriteTemplateSettings(IniFile& Ini, const TTemplateSettings& S, bool ShutDown);
