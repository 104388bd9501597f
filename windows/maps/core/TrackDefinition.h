#pragma once
// The track definition file beside every map point file
// (TrackDefinitionFileName, model/TrackSections.h): the track's names and
// length, its special lines, its sections with types, distances and label
// places, the lines of a user-defined track, the map view, the GPS
// calibration and the custom labels.
//
// A UTF-8 ini text; floating-point values are written in the user's number
// format and read with "." or ",", so a file from a machine with the other
// separator keeps its values. Section and line names become section and key
// names of the file: a name that cannot be one (TrackDefinitionNameProblem,
// platform/ini/IniNames.h) is not written and not read, with one line in the
// diagnostic log.
//
// Main thread; the model is read and written with FeedBufferLock held, which
// neither routine holds while it asks or injects.

#include <string>

#include "windows/maps/core/TrackMapData.h"

// The question asked when the file holds a track definition record.
inline constexpr const char* kUseTrackDefinitionQuestion = "Track Definition found. Use supplied track definition?";

// Writes the file for TrackMapFile from TrackData, the line globals, the GPS
// calibration and the window's scale, offsets and custom labels; keys and
// sections it does not write stay in the file. Nothing is written when the
// map file does not exist. A file that exists but cannot be read is not
// written (it would lose what it holds). False when the file was not
// written; the reason goes to the diagnostic log.
bool SaveTrackDefinition(const TMapViewState& View);
// The same, with the reason as a message naming the file (empty when the
// file was written or there is no map file).
std::string SaveTrackDefinitionProblem(const TMapViewState& View);
// The save of a user's command: a file not written is said through
// TrackMapHooks.ShowMessage. Never with FeedBufferLock held.
bool SaveTrackDefinitionOrSay(const TMapViewState& View);

// Reads the file into TrackData, the line globals, the calibration and the
// window; the primary map also takes the track's special lines and writes
// back the ones it resets. A track definition record in the file is applied
// only when the user answers Yes (TrackMapHooks.AskYesNo).
void LoadTrackDefinition(TMapViewState& View);

// Whether a text is one "$T," record: it begins "$T,", holds no other "$"
// (where the decoder would cut another record) and no line break.
bool IsOneTrackRecord(const std::string& Text);

// A float as the user's number format writes it: the shortest text that
// reads back as the same value, with the locale's decimal separator.
std::string LocaleFloatText(double Value);
