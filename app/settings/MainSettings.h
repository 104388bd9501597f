#pragma once
// The program-wide settings of the main settings file: one object with every
// value, the tables of its sections and keys (type, default, clamp, whether
// the start-up reads it and whether the save writes it), the reader and the
// writer that walk those tables, and the link to the settings block of the
// session model that the model, the decoders and the feed input read.
//
// The main controller owns one TMainSettings and hands it to the code that
// reads it; tests make their own. Window-owned values (panel sizes, fonts,
// column lists, socket addresses) are kept here between the file and the
// window: the window fills them before a read (they are the defaults of
// their keys) and before a save (through the save hooks).
//
// Files: the own settings file is SettingsBase + ".ini" (SettingsBase is the
// executable's path in the data folder, without an extension); it is read
// when it exists, else the executable's ".ini" when that exists, else the
// own one. The save always writes the own file.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include "engine/input/RelayDefaults.h"
#include "model/HeatMapRecords.h"

class IniFile;
struct TInputSettings;

struct TGridColumn {
  std::string Title;
  int32_t Width = 0;
  bool operator==(const TGridColumn&) const = default;
};

struct TMainSettings {
  // "Application"
  std::string VersionText;
  uint8_t Doublebuffered = 1;
  int32_t PrintOrientation = -1;  // the printer's: 0 portrait, 1 landscape; -1 no printer
  int32_t WindowState = 0;        // 0 normal, 1 minimised, 2 maximised
  std::string ResultsFontName = "DejaVu Sans";
  int32_t ResultsFontSize = 9;
  int32_t ResultsFontStyle = 0;  // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
  uint32_t ResultsFontColor = 0;
  uint8_t UseSectionTime = 0;
  // "Colors" (0x00BBGGRR)
  uint32_t ApplicationColor = 0x00F0F0F0;  // the main window's colour
  uint32_t TeamCarColor = 0x0000A5FF;
  uint32_t HighlightColor = 0x0000A5FF;
  uint32_t AnnouncementColor = 0x00FFFF00;
  uint32_t TitleColor = 0x00C0C0C0;
  uint32_t FlashColor = 0x000000FF;
  uint32_t LappedCarColor = 0x00C0C0C0;
  uint32_t ShadedColor = 0x00C0C0C0;
  uint32_t DeltaR1Color = 0x000000FF;
  uint32_t DeltaR2Color = 0x000045FF;
  uint32_t DeltaR3Color = 0x0000A5FF;
  uint32_t DeltaRColor = 0x00CBC0FF;
  uint32_t DeltaGColor = 0x00008000;
  uint32_t SessionBestColor = 0x00800080;
  uint32_t PersonalBestColor = 0x0000FF00;
  uint32_t WarnColor = 0x0000A5FF;
  uint32_t AlertColor = 0x000000FF;
  // "Layout" (pixels)
  int32_t TopHeight = 300;
  int32_t ResultsWidth = 600;
  int32_t MapWidth = 300;
  int32_t MainPageTabIndex = 0;
  int32_t RowsToShade = 1;
  // "Team"
  std::string TeamCars;
  int32_t TeamGrowFont = 0;
  uint8_t TeamBoldFont = 0;
  // "Options"
  int32_t FastLapMargin = 0;
  // "PitStops" (times in time units)
  int32_t PitStopTime = 15000;
  int32_t PitStopRange = 0;
  double FuelFlowRate = 0;
  int32_t WarningThreshold = 32;  // held by LiveSession while the program runs
  int32_t AlertThreshold = 34;    // held by LiveSession while the program runs
  double FuelCapacity = 18.5;
  int32_t PitMinimumTime = 0;
  int32_t PitStopsDigits = 4;
  // "SessionResults"
  std::vector<TGridColumn> ResultsColumns;
  int32_t MaxLapTime = 120000;
  int32_t MaxTrackTime = 180000;
  int32_t LapFactor = 5;
  int32_t ResultsDigits = 4;
  double HoldTime = 5000;
  int32_t TowThreshold = 70000;
  double LTRThreshold = 0;   // read by the layout reader only
  double DiffThreshold = 0;  // read by the layout reader only
  // "LiveSections"
  int32_t LiveSectionsDigits = 4;
  std::string LiveSectionsFontName = "DejaVu Sans";
  int32_t LiveSectionsFontSize = 9;
  int32_t LiveSectionsFontStyle = 0;
  uint32_t LiveSectionsFontColor = 0;
  std::vector<TGridColumn> LiveSectionsColumns;
  // "QRank", "Reports"
  int32_t QRankLap = -1;
  int32_t ReportsDigits = 4;
  // "RelayServer", "ClientSocket"
  std::string RelayAddress = "0.0.0.0";
  std::string RelayPort = "9000";
  std::string RelayAllowedPeers = kRelayAllowedPeers;  // addresses and ranges served
  std::string ClientAddr = "127.0.0.1";
  std::string ClientPort = "10030";
  // "Playback", "Log", "Database" (folders end with "/")
  std::string ReplayFolder;
  double PlaybackSpeed = 1;
  std::string LogFolder;
  std::string DatabasesFolder;  // held by the session store while the program runs
  std::string SessionLoadFolder;
  // "Print" (inches)
  double PrintTopMargin = 0;
  double PrintBottomMargin = 0;
  double PrintLeftMargin = 0;
  double PrintRightMargin = 0;
  // "Announcements"
  std::string AnnouncementsFontName = "DejaVu Sans";
  int32_t AnnouncementsFontSize = 9;
  int32_t AnnouncementsFontStyle = 0;
  uint32_t AnnouncementsFontColor = 0;
  int32_t AnnouncementsHeight = 100;
  // "Application" counts of the window lists, set by the save
  int32_t TimingWindows = 0;
  int32_t Maps = 0;
  int32_t Graphs = 0;
  // Copies of the main window's options (1 = checked), set by the option
  // handler.
  uint8_t ShowMinutes = 1;
  uint8_t TowFilter = 0;
  uint8_t HideInactive = 0;
  uint8_t UseAlternateSectionNames = 0;
  uint8_t SectionRankByPercent = 0;
  uint8_t ExcludeOtherClasses = 1;
  uint8_t DeltaPercentage = 0;
  uint8_t Metric = 0;
};

// ---- The section tables -----------------------------------------------

enum class TSettingType { Text, Integer, Boolean, Float, Color, Columns };

// What the start-up does with a key.
enum class TStartRead {
  NotRead,  // left to another reader (the layout reader, the store, the updater)
  Read,     // read with the row's default, then the row's clamp
  Fixed,    // not read: the value is set to the row's default
  Layout,   // set to the row's default, then read by the grid layout reader
};

// When the save writes a key.
enum class TSaveWrite {
  No,
  Settings,      // with the program-wide keys, in table order
  ClientSocket,  // at the end, after the window lists
  WindowCounts,  // by the steps that save the window lists
};

enum class TDefaultKind {
  Fixed,            // Number or Text
  Current,          // the value the object holds before the read
  TimesTimeFactor,  // Number times the session's time factor
};

enum class TClamp {
  None,
  AtLeastOne,          // below 1 becomes 1
  FuelTank,            // 2 or less becomes the default
  PositiveOrOne,       // 0 or less becomes 1
  MapMinimum,          // below the map panel's minimum width becomes the minimum
  PageIndex,           // outside the pages becomes 0
  TeamList,            // normalised team car list
  LogFolderRule,       // the folder rule with the "Logfiles/" fallback
  DatabaseFolderRule,  // the folder rule with the "databases/" fallback
  ExistingFolder,      // a folder that does not exist becomes DataFolder
  Printer,             // read and written only through the printer, inside a guard
};

using TTextField = std::string& (*)(TMainSettings&);
using TIntField = int32_t& (*)(TMainSettings&);
using TFloatField = double& (*)(TMainSettings&);
using TColorField = uint32_t& (*)(TMainSettings&);
using TByteField = uint8_t& (*)(TMainSettings&);
using TColumnsField = std::vector<TGridColumn>& (*)(TMainSettings&);
// std::monostate: a key that only another reader uses; the row records it.
using TSettingField =
    std::variant<std::monostate, TTextField, TIntField, TFloatField, TColorField, TByteField, TColumnsField>;

struct TSettingRow {
  const char* Section;
  const char* Key;  // a Columns row: the key prefixes are "ColumnTitle_" and "ColumnWidth_"
  TSettingType Type;
  TStartRead Start;
  TSaveWrite Save;
  TSettingField Field;
  TDefaultKind DefaultKind = TDefaultKind::Fixed;
  double Number = 0;
  const char* Text = "";
  TClamp Clamp = TClamp::None;
  bool WidthFirst = false;  // a Columns row writing "ColumnWidth_" before "ColumnTitle_"
  // The save puts the main window into the normal state before this row:
  // the rows from here on are taken from the window in that state.
  bool NormalWindowFirst = false;
};

// Every key of the main file that the program-wide reader and writer know, in
// the order the save writes them (keys it does not write sit with their
// section).
std::span<const TSettingRow> MainSettingsRows();
// The row of a key (section and key without regard to case); nullptr when none.
const TSettingRow* FindSettingRow(std::string_view Section, std::string_view Key);

// What the reader needs of the window beyond the current values.
struct TLayoutLimits {
  int32_t MapMinWidth = 0;  // the map panel's minimum width
  int32_t PageCount = 1;    // pages of the live sections page control
};

// Reads every row marked Read (and sets every row marked Fixed) from the
// file's content into Settings. TimeFactor is the session's (below 1 counts as 1).
void ReadMainSettings(const IniFile& Ini, TMainSettings& Settings, const TLayoutLimits& Limits, int32_t TimeFactor = 1);

// Writes the rows of one save group in table order. A Columns row first
// removes every "ColumnTitle_" + n and "ColumnWidth_" + n key of its section.
// PrinterOrientation gives the printer's orientation and may throw; a throw
// (or no function) leaves the key out.
// BeforeRow runs before each row is written.
void WriteMainSettings(IniFile& Ini, const TMainSettings& Settings, TSaveWrite Group,
                       const std::function<int32_t()>& PrinterOrientation = {},
                       const std::function<void(const TSettingRow& Row)>& BeforeRow = {});

// Writes one row (the window-count rows are written one by one).
void WriteSettingRow(IniFile& Ini, const TMainSettings& Settings, const TSettingRow& Row);

// One row's value as the settings file holds it ("" for a column list or a key
// another reader keeps).
std::string SettingRowText(const TMainSettings& Settings, const TSettingRow& Row);
// Sets one row from a text as the start-up reads it from the file, the row's
// clamp included. A text that is no value of the row's type (or a column list,
// or a key another reader keeps) changes nothing and gives false.
bool SetSettingRowText(TMainSettings& Settings, const TSettingRow& Row, std::string_view Text,
                       const TLayoutLimits& Limits);

// The grid layout reader's part of the file: the rows marked Layout, each
// keeping its value when the key is missing.
void ReadLayoutRows(const IniFile& Ini, TMainSettings& Settings);

// Removes every "ColumnTitle_" + n and "ColumnWidth_" + n key of a section.
void EraseColumnKeys(IniFile& Ini, std::string_view Section);

// The file the program-wide settings are read from, and the one the save writes.
std::string OwnSettingsFile(const std::string& SettingsBase);
std::string MainSettingsFileForReading(const std::string& SettingsBase, const std::string& ExecutableBase);

// ---- The link to the model and the feed input ------------------------

// Copies the settings the session model reads into its settings block
// (MaxLapTime, TimeDecimals, the colours, TeamCarNumbers, the option copies,
// LiveSession's pit-stop thresholds, the store's DatabasesFolder ...), with
// FeedBufferLock held.
void ApplySettingsToModel(const TMainSettings& Settings);
// Only the option copies (ShowMinutes ... DeltaPercentage, LiveSession.Metric).
void ApplyOptionCopiesToModel(const TMainSettings& Settings);
// Takes back the values the model and the store hold while the program runs
// and may have changed on their own: LiveSession's pit-stop thresholds and
// the store's DatabasesFolder.
void CaptureModelSettings(TMainSettings& Settings);
// The feed input's folders: the log folder and the data folder.
void ApplySettingsToInput(const TMainSettings& Settings, TInputSettings& Input);

// The 14 rows of the delta colour scale, set into HeatMap at every start.
const ArrayOfHeatMap& FixedHeatMap();

// ---- Captions that show a setting ------------------------------------

std::string TeamCarCaption(const std::string& TeamCars);  // "Set Team Car [12,7]"
std::string RelayServerCaption(const std::string& Port);  // "Relay Server (9000)"
std::string PlaybackSpeedCaption(double Speed);           // "Speed [1.5x]"
// The shortest decimal text that reads back as the same double, with ".".
std::string ShortestNumberText(double Value);
