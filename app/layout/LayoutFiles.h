#pragma once
// The files of the layout templates and the values they carry besides the
// windows: the six template items and their files, the run type letter of
// each, the item the feed dispatch chooses, the grid columns of the results
// and live sections grids, and the data folder's points table.
//
// Files: a template item's file is SettingsBase with its extension (if any)
// replaced by "_" + the item's name without "mnu" + ".ini"; the main
// settings file is SettingsBase with ".ini".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IniFile;

struct TTemplateItem {
  const char* Name;     // "mnuRaceOval"
  const char* Caption;  // "Race Oval"
  const char* RunType;  // "R", "P" or "Q"
  bool Oval;
};

// The six items in menu order.
const std::vector<TTemplateItem>& TemplateItems();
// The order in which the checked item is looked for (ovals first).
const std::vector<std::string>& TemplateLookupOrder();
const TTemplateItem* FindTemplateItem(const std::string& Name);

// Path with its extension (after the last "." of the file name) replaced.
std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension);
std::string MainSettingsFile(const std::string& SettingsBase);
std::string TemplateFileOf(const std::string& SettingsBase, const std::string& ItemName);
// The main settings file with no item checked, else the checked item's file.
std::string CurrentTemplateFile(const std::string& SettingsBase,
                                const std::function<bool(const std::string&)>& Checked);
// The main settings file when it exists, else the executable's own ".ini"
// (ExecutablePath with its extension replaced) when that exists, else the
// main settings file. The executable's file is only ever read: its folder
// may be read-only.
std::string SettingsFileForReading(const std::string& SettingsBase, const std::string& ExecutablePath);
// The file a scoreboard's section is read from: SettingsFileForReading,
// and with a template item checked (looked for in TemplateLookupOrder) that
// file's extension replaced by the item's suffix ("_RaceOval.ini" ...).
std::string ScoreboardSettingsFile(const std::string& SettingsBase, const std::string& ExecutablePath,
                                   const std::function<bool(const std::string&)>& Checked);
// The item the feed dispatch loads for a session: run type "P", "Q" or "R"
// and the track kind; "" for any other run type.
std::string AutoTemplateItem(const std::string& RunType, bool Oval);

// ---- Grid columns ---------------------------------------------------------
struct TLayoutColumn {
  std::string Title;
  int32_t Width = 0;
  bool operator==(const TLayoutColumn&) const = default;
};

struct TResultsColumnsLoad {
  std::vector<TLayoutColumn> Columns;  // empty when Defaults
  bool Defaults = false;               // no column kept: the default column set goes in
  int32_t NrCol = -1;                  // the kept column titled "Nr", -1 none
};
// "SessionResults": columns while "ColumnWidth_"n exists, an empty title
// dropping its column, "LastTime" shown as "LapTime", at least 5 columns
// (the ones past the template's keep the grid's current ones).
TResultsColumnsLoad TemplateResultsColumns(const IniFile& Ini, const std::vector<TLayoutColumn>& Current);
// "LiveSections": column n from "ColumnWidth_"n / "ColumnTitle_"n, "Laps"
// shown as "Lap", at least 12 columns.
std::vector<TLayoutColumn> TemplateLiveSectionsColumns(const IniFile& Ini, const std::vector<TLayoutColumn>& Current);
// Removes every "ColumnTitle_"n / "ColumnWidth_"n key of the section, then
// writes the columns from 0.
void WriteTemplateColumns(IniFile& Ini, const std::string& Section, const std::vector<TLayoutColumn>& Columns);

// ---- Points table ("Points.txt") ----------------------------------------
struct TPointsTable {
  std::vector<int32_t> PositionPoints;  // slot n: points for position n; slot 0 stays 0
  int32_t LapLedPoints = 0;
  int32_t MostLedPoints = 0;
};
// Section "Points": "P1", "P2", ... up to the last consecutive key, "LapLed"
// and "MostLed". A missing file gives an empty table.
TPointsTable ReadPointsTable(const std::string& FileName);
