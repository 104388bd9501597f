#pragma once
// The track map's point files and their loading: the map file (one point
// per metre of the lap: any text, lap distance, X, Y, an optional number
// and an optional "T" marking an outline point), the pit file beside it
// ("road.csv" -> "road_Pit.csv"), or a ZIP holding them; the track
// definition beside them; the section distances and the lap length derived
// from them; and the "Load Map" command that lets the user choose the file.
//
// Numbers are read with "." whatever the user's locale; fields are cut as
// NextToken cuts them (a field may be quoted). A line is read only when
// another line follows it (the stored maps were made for this rule), so a
// file's last line is read only when an empty line follows it. Empty lines
// are skipped and not counted. After a load both lists hold 3k + 1 points.
//
// Main thread. The shared point lists belong to the map windows; the track
// record and the line globals are written with FeedBufferLock held, and no
// question or message is shown while it is held.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "windows/maps/core/TrackMapData.h"

class IUserPrompts;

inline constexpr const char* kNoMapInArchive = "No mapfile in archive. Please select another file.";
inline constexpr const char* kErrorLoadingTrackMap = "Error loading track map!";
inline constexpr const char* kErrorInTrackMap = "error in trackmap:";
inline constexpr const char* kErrorInPitMap = "error in Pitmap:";
inline constexpr const char* kCouldNotFindMapFile = "Could not find map file:";
inline constexpr const char* kLoadTrackMapCaption = "Load Track Map";
inline constexpr const char* kMapFileFilter = "Map File (*.csv *.zip);;All Files (*)";

// What the map loading asks of the program around it. Every member may be
// left empty (nothing asked, nothing written).
struct TMapFileHooks {
  IUserPrompts* Prompts = nullptr;  // messages and the file dialog
  std::string* MapsFolder = nullptr;  // the main window's maps folder, ends with "/"
  // Writes the registry value "MapPath" of the program's "Application" key.
  std::function<void(const std::string& Folder)> WriteMapPath;
  // Writes "filename" and "Path" of the main settings file's "TrackMap"
  // section and saves the file.
  std::function<void(const std::string& FileName, const std::string& Folder)> SaveMapSettings;
  // The window lays out its labels and renders its track layer again after
  // the load has fitted the map (FitMapToView).
  std::function<void(TMapViewState& View)> LayoutWindow;
};

extern TMapFileHooks MapFileHooks;

// One point file read.
struct TPointFileResult {
  enum TStatus { Read, CannotOpen, BadLine } Status = Read;
  int32_t Line = 0;  // BadLine: the 1-based number of the point being read
};

// Reads a point file into Points (emptied first; point n, empty lines not
// counted, at index n). WithExtras also reads field 5 (Extra) and field 6
// (outline, exactly "T"). On a bad line Points holds the points read before it.
TPointFileResult ReadPointFile(const std::string& FileName, bool WithExtras, std::vector<TTrackArray>& Points);
// The same over a text already read.
TPointFileResult ReadPointText(std::string_view Text, bool WithExtras, std::vector<TTrackArray>& Points);

// Pads a list whose last index L is not a multiple of 3 up to index
// L - (L mod 3) + 3 with points at point L's distance and point 0's X and
// Y. An empty list stays empty.
void PadPointList(std::vector<TTrackArray>& Points);

// The pit file of a map file: its extension replaced by "_Pit.csv".
std::string PitFileOf(const std::string& MapFile);

// Loads the map FileName. The primary map reads the files into TrackPoints
// and PitPoints, reads the track definition and derives the sections'
// distances and lengths; every window then takes the lap length, the circle
// track, its fit and its start/finish point. A missing file opens "Load Map"
// instead. False only when a file could not be opened (or the map stays
// missing); a bad line is reported and leaves the lists as the message says.
bool LoadTrackFile(TMapViewState& View, std::string FileName, const TMapFileHooks& Hooks = MapFileHooks);

// "Load Map": the file dialog, the maps folder and its registry value, the
// load (once more when it fails), the main settings' map file, and the
// primary map's load when View is another window.
void LoadMap(TMapViewState& View, const TMapFileHooks& Hooks = MapFileHooks);
