#pragma once
// A map window's settings as plain data, the table of their keys, and the
// loader and saver that walk it over a settings file.
//
// Every map window keeps its settings in two sections: its own name section
// ("frmCarTracker", "Map_0", "BestLap" ...) and the shared "TrackMap", which
// holds the primary map's values and everyone else's defaults. A few values
// exist once for all windows (the pit lane colour, the default car colour,
// the alternate tyre colour, the tow lines and the map file): they live in
// TMapSharedSettings.
//
//   TMapWindowSettings W;             // the window's current values
//   TMapLoadContext C{.Primary = false, .Desktop = {0, 0, 1920, 1080}};
//   LoadMapSettings(Ini, "Map_0", "Map_0", C, W, MapShared);
//
// Plain C++; the window applies the values (fonts, placement, dock site).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "windows/maps/core/TrackMapData.h"

class IniFile;

// The values kept once for all map windows.
struct TMapSharedSettings {
  std::string MapsFolder;
  std::string MapFileName;
  uint32_t PitColor = 0xFF0000;         // pit lane and pit ticker
  uint32_t DefaultCarColor = 0x008000;  // the car colour that counts as none of its own
  uint32_t AlternateTireColor = 255;
  std::string TowTimeLines = ",SF,SFT,T1,T1T,BS,T3,T3T,FS,";
};

// One map window's settings.
struct TMapWindowSettings {
  // Placement (the window's name section).
  bool Docked = false;
  std::string DockSite;
  bool Visible = false;
  int32_t Left = 0, Top = 0, Width = 933, Height = 413;
  std::string RegNr1, RegNr2;
  // The laps "Compare 2 Laps" compares: a lap number, "BL", "OPT" or "RL" (not saved).
  std::string CompareLap1, CompareLap2;

  int32_t SmoothFactor = 10;
  uint32_t TrackColor = 12632256;
  uint32_t LabelColor = 16711680;
  uint32_t BGColor = 0x004E3A3A;  // the desktop colour until the file gives one
  uint32_t LeaderColor = 65280;
  uint32_t SlowColor = 65535;
  uint32_t TeamCarColor = 42495;
  uint32_t PostPitCarColor = 42495;
  uint32_t CautionColor = 65535;
  uint32_t Top6Color = 32768;
  uint32_t NonTop6Color = 65535;
  uint32_t BumpColor = 65280;
  uint32_t ProjP1Color = 16777215;
  int32_t CarAlpha = 191;
  int32_t PostPitSize = 5;
  int32_t GapThreshold = 500;
  int32_t FlagLeft = 0, FlagTop = 0;
  int32_t EdgeWidth = 1;
  int32_t GPSSize = 8;
  double GPSSpeedThreshold = 0;
  // None: the window has no such font yet (the first load creates it).
  std::optional<TLabelFont> MapFont, CustomFont, TemperatureFont, CarFont;
  double MinSpacing = 0;
  double SlowThreshold = 1.5;
  int32_t RefreshInterval = 100;
  double PiOffset = 0;
  double Angle = 0;
  bool HidePitCars = false;
  bool Spacing = false;  // written, never read back (the menu check carries it)
  double CautionSpeed = 50;
  int32_t TrackWidth = 5;
  std::string BackgroundImage;
};

// Where a key is read from.
enum class TMapReadFrom {
  Own,              // the section the load is given
  NameSection,      // always the window's name section (placement)
  TrackMap,         // "TrackMap" only
  TrackMapThenOwn,  // "TrackMap"; a map other than the primary reads its own section again over it
  Never,
};
// Where a key is written.
enum class TMapWriteTo {
  NameSection,  // the window's name section
  Map,          // "TrackMap" for the primary, else the name section
  PrimaryOnly,  // "TrackMap", by the primary only
  Never,
};
// When the loader reads a key (its steps, in order).
enum class TMapReadStep { Placement, Names, Colors, Fonts, Spacing, Dock, View, File, Track, Background, Tow, None };
enum class TMapSettingType { Text, Integer, Boolean, Float, Color, Font };
enum class TMapClamp {
  None,
  SmoothFactor,  // 10 or less becomes 10
  ZeroIsDefault,  // 0 becomes the row's default
  PositiveOr100,  // 0 or less becomes 100
  Byte,           // kept within 0..255
};

struct TMapValues {
  TMapWindowSettings& W;
  TMapSharedSettings& S;
};
using TMapField = void* (*)(TMapValues&);

struct TMapSettingRow {
  const char* Key;  // a Font row: the prefix ("", "Custom", "Temperature", "Car")
  TMapReadFrom ReadFrom;
  TMapWriteTo WriteTo;
  TMapReadStep Step;
  TMapSettingType Type;
  TMapField Field;
  double Default = 0;  // Integer, Float, Color, Boolean; NaN: the value held before the read
  const char* TextDefault = "";
  TMapClamp Clamp = TMapClamp::None;
};

// Every key in the order the loader reads it within its step.
std::span<const TMapSettingRow> MapSettingsRows();
// The row of a key (without regard to case); nullptr when none.
const TMapSettingRow* FindMapSettingRow(std::string_view Key);
// The keys in the order the saver writes them.
std::span<const char* const> MapSettingsWriteOrder();

// What the loader needs to know of the window and the screen.
struct TMapLoadContext {
  bool Primary = false;          // the primary map (it writes "TrackMap")
  std::string DefaultDockSite;   // "pnlTrackMap" for the primary map, else empty
  bool DefaultDocked = false;    // true for the primary map
  // The desktop the window is kept on: left, top, width, height; a width of
  // 0 keeps the placement as read.
  int32_t DesktopLeft = 0, DesktopTop = 0, DesktopWidth = 0, DesktopHeight = 0;
  // The window's own font: the default of fonts that are missing.
  TLabelFont WindowFont{"DejaVu Sans", 8, 0xFFFFFF, 0};
  // A folder or file exists.
  std::function<bool(const std::string& Path)> FolderExists;
  std::function<bool(const std::string& Path)> FileExists;
  // The maps folder when the settings give none (the registry's or the
  // executable's "Maps/").
  std::function<std::string()> FallbackMapsFolder;
};

// What the load changed that the window must act on.
struct TMapLoadResult {
  int32_t RestoreLeft = 0, RestoreTop = 0;  // the placement kept on the desktop
  uint32_t OldDefaultCarColor = 0;          // before "CarColor" was read
  bool DefaultCarColorChanged = false;
};

// Reads the settings: Section is the section the load was given (a layout
// template gives "TrackMap" for the primary map), Name the window's name.
TMapLoadResult LoadMapSettings(const IniFile& Ini, std::string_view Section, std::string_view Name,
                               const TMapLoadContext& Context, TMapWindowSettings& W, TMapSharedSettings& S);

// Erases the window's name section and writes every key of the table into
// the name section or "TrackMap", in the saver's order. DockSite: the page
// control the window is docked in ("pnlTrackMap" while it draws into the
// main window); empty: floating. HasFlag: the window has its flag picture.
void SaveMapSettings(IniFile& Ini, std::string_view Name, bool Primary, const TMapWindowSettings& W,
                     const TMapSharedSettings& S, bool HasFlag = true);

// A placement kept on the desktop: the smaller of (the larger of Value and
// Start) and Start + Extent - Size.
int32_t KeepOnDesktop(int32_t Value, int32_t Size, int32_t Start, int32_t Extent);

// A new default car colour: every live car that had the old default takes
// the new one (cars with colours of their own keep them); the model's
// DefaultCarColor follows. Holds FeedBufferLock while it writes.
// Returns the number of cars recoloured.
int32_t RecolourDefaultCars(uint32_t OldColor, uint32_t NewColor);
