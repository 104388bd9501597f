#pragma once
// Race classes, track sections and timing lines, found by name.
//
// Classes are added on first sight with their colour and drive-time limits
// from "ClassColors.ini" and their laps-since-pit threshold from
// "ClassMenus.ini" (both in the data folder). Timing lines are added when a
// feed names a line the track does not have yet; sections are only looked up.
// All of these change the session model: callers hold the feed-buffer lock.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Class numbers beyond this are not classes: a class list grown to a
// malformed number would take the memory of the machine.
constexpr int32_t kMaxClassNumber = 9999;

// Index in `ClassList` of the class called name (trimmed, without regard to
// case), appending it when add is true and it is missing. -1 when the name is
// blank, or the class is missing and not added. Found through an index of
// the class names, so its cost does not grow with the number of classes.
int32_t FindRaceClass(std::string_view name, bool add);

// Code that changes the Name of an entry already in `ClassList` tells the
// index with ClassNameChanged; code that replaces or empties the whole list
// calls ClassListReplaced. (Entries appended at the end are found without a
// note.)
void ClassNameChanged(int32_t index);
void ClassListReplaced();

// The series word of the class list: every class name that is not empty
// after trimming, trimmed and followed by "_", in list order.
const std::string& ClassSeriesWord();

// The class's `Name`, or empty when index is outside `ClassList`.
std::string RaceClassName(int32_t index);

// The class's colour, loading it and its drive times on first use (a class
// is added when missing). 0xFFFFFF for a blank name.
uint32_t GetClassColor(std::string_view name);

// Stores the class's colour in `ClassList` and in "ClassColors.ini".
void SetClassColor(std::string_view name, uint32_t color);

// "LSP Threshold" of the class in "ClassMenus.ini", 0 when absent.
int32_t ClassLspThreshold(std::string_view name);

// Index in `TrackData.SectionList` of the section whose name equals name
// without regard to case or, failing that, whose alias equals it exactly.
int32_t FindSection(std::string_view name);

// Index of the section whose alias equals alias exactly; -1 when none.
int32_t FindSectionExact(std::string_view alias);

// A track has at most this many timing lines: a name beyond them is not
// added (the feed would otherwise size every lap's crossing list to it).
constexpr size_t kMaxTimeLines = 250;

// Index in `TrackData.TimeLines` of the line whose name or supplier loop
// name equals name exactly, appending it when add is true and it is missing
// (the supplier's "FL" is our line "T1"). -1 for an empty name, or a missing
// line that is not added (also when the track has kMaxTimeLines lines).
int32_t FindTimeLine(std::string_view name, bool add);

// The series' classes that bring a colour of their own when
// "ClassColors.ini" has none for them, matched exactly against the class
// name. The shell may replace the names; the colours stay in this order.
struct TBuiltInClassColor {
  std::string Name;
  uint32_t Color;
};
extern std::array<TBuiltInClassColor, 6> BuiltInClassColors;
