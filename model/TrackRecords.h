#pragma once
// Track records: sections, timing lines and the track.
//
// In memory these are plain C++ values: texts are UTF-8 std::string, lists are
// std::vector, times are int64_t/int32_t milliseconds, date-times are days
// since 1899-12-30. See model/RecordBasics.h for how members relate to the
// packed layout of the session snapshot (model/RecordLayouts.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/RecordBasics.h"

// One track section.
struct TSectionData {
  std::string Name;          // section name
  std::string Alias;         // alias
  double Length = 0;         // length in miles
  double StartDistance = 0;  // lap distance of the start line
  double EndDistance = 0;    // lap distance of the end line
  std::string StartLine;     // timing line where it starts
  std::string EndLine;       // timing line where it ends
  int32_t SectionValue = 0;  // set to 0 when a section is read from the stored section table; written by the track
                             // definition record and the setup's line assignment
  int32_t LabelX = 0;        // map label X (-1 = automatic)
  int32_t LabelY = 0;        // map label Y
  bool Active = false;       // section in use
  std::string SectionType;   // type letters (S, T, L, I, P, SP, LT, C ...)
  std::string StatusCode;    // "U" for the pit sections that the track definition record builds
  // +85: text slot that is always empty
  int32_t StartLineIndex = 0;  // index of the start line, written by the section build and the setup's line assignment
  int32_t EndLineIndex = 0;    // index of the end line, written by the setup's line assignment
  double SectionDistance = 0;  // distance written by the setup's line assignment
};

// One timing line.
struct TTimeLine {
  std::string Name;                 // line name
  std::string TrackLine;            // equivalent track line of a pit line
  double LapDistance = 0;           // distance from the control line in metres; -1 when added by name only
  bool Pit = false;                 // line in the pit lane
  bool NewCrossing = false;         // set when a car crossed, cleared by the displays
  int32_t LastCrossingElapsed = 0;  // elapsed time of the last crossing
  int64_t LastCrossingTOD = 0;      // time of day of the last crossing
  std::string LastCar;              // number of the last car that crossed
  int32_t CrossingCount = 0;        // set to 0 at every crossing of the line
  double MapX = 0;                  // value read by the track map when it draws the line
  double MapY = 0;                  // value read by the track map when it draws the line
  int32_t TempLocationX = 0;        // temperature label X on the map
  int32_t TempLocationY = 0;        // temperature label Y on the map
  int32_t AKSLoopIndex = 0;         // supplier timing loop index
  std::string AKSLoopName;          // alias: the supplier's loop name; "FL" for the line "T1"
  TDateTime LastPassingValue = 0;   // computer clock at the latest crossing of the line
};

// The track.
struct TTrackData {
  std::array<uint8_t, 10> Reserved0{};  // carried as raw bytes
  // +10: text slot that is always empty
  std::string SessionCode;  // session code the track belongs to
  std::string TrackName;    // track name
  std::string Venue;        // venue; "O" or "I" marks an oval
  double Length = 0;        // track length in miles
  double MapLapLength =
      0;  // lap length along the track map: the largest timing-line distance, kept by the map's control-line placement
  int32_t Sections = 0;             // number of sections
  int32_t LSections = 0;            // number of lap-line sections
  int32_t SPSections = 0;           // number of speed traps
  int32_t SSections = 0;            // number of standard sections
  int32_t CustomSections = 0;       // number of custom sections
  std::string ControlLine;          // control (start/finish) line name
  int32_t ControlLineIndex = 0;     // index of the control line in TimeLines
  std::string PitControlLine;       // pit control line name
  int32_t PitControlLineIndex = 0;  // index of the pit control line
  std::string StartLine;            // start line name
  int32_t StartLineIndex = 0;       // index of the start line; the running order reads it to find the start of the race
  int32_t MinLapTime =
      0;  // shortest valid lap time: the track length at 250 miles per hour, Round(Length / 250 × 3600000 × TimeFactor)
  std::string OutLap;                    // out-lap section name ("OL")
  std::string InLap;                     // in-lap section name ("IL")
  std::string AccelLane;                 // acceleration-lane section name ("ACC")
  int32_t OutLapIndex = 0;               // index of the out-lap section
  int32_t InLapIndex = 0;                // index of the in-lap section
  int32_t AccelLaneIndex = 0;            // index of the acceleration-lane section
  bool CustomDefined = false;            // track defined by the user's track file
  std::array<uint8_t, 1> Reserved155{};  // carried as raw bytes
  bool PitLinesInOrder = false;  // set by the section build from the lap distances of the two configured pit lines
  bool TrackChanged = false;     // set when the sections were rebuilt
  bool OvalTrack = false;        // oval rules
  std::string TrackDefinition;   // track definition text
  std::string SpareDefinition;   // text cleared with TrackDefinition when the sections are loaded; nothing sets it
  std::vector<TSectionData> SectionList;        // all sections
  std::vector<TSectionData> SpeedTraps;         // speed-trap sections
  std::vector<TSectionData> PitSections;        // pit sections
  std::vector<TSectionData> StandardSections;   // standard sections
  std::vector<TSectionData> CustomSectionList;  // custom sections
  std::vector<TTimeLine> TimeLines;             // timing lines
  // Not part of the streamed layout:
  bool SectionsSaved = false;  // the current sections are stored in the session database
};
