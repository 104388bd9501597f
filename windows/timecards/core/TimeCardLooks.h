#pragma once
// How a time card's cells read and look, without widgets: the number texts
// (times as "m:ss.nnn" or seconds, speeds, fuel, weather) and the colours by
// row band, team car, car colour, fastest lap, flag, status and class. The
// window's painter and its printout read these.
//
//   TTimeCardLookSettings S;              // the main window's colours, the card's checks
//   TTimeCardLook L = TimeCardCellLook(S, "Flag", TFieldKind::Text, DbValue("Y"), 3, Lap, Car);

#include <cstdint>
#include <string>

#include "common/Colors.h"
#include "platform/db/DbValue.h"
#include "platform/export/Dataset.h"

struct TTimeCardLookSettings {
  TColor WindowColor = 0x00FFFFFF;  // odd rows (the main window's colour)
  TColor ShadeColor = 0x00C0C0C0;   // even rows
  std::string TeamCars;             // "7,12": the team car first, then the followed cars
  TColor TeamCarColor = 0x0000A5FF;
  TColor HighlightColor = 0x0000A5FF;
  TColor DefaultCarColor = 0x00FFFFFF;
  bool CarColorRow = false;   // "Car Color Row"
  bool ShowMinutes = false;   // the main option "m:ss.nnn"
  bool ShowAsSpeed = false;   // "Show as Speed"
  bool MPG = false;           // "MPG"
  bool Metric = false;        // the session shows metric units
  double TrackLength = 0;     // miles
  int32_t Decimals = 3;       // the session's decimals
  size_t CardCars = 1;        // how many cars the card shows
  TColor FontColor = 0;       // the grid font's colour ("FontColor")
};

// The car of a row as the painter knows it (Known false: no such car).
struct TTimeCardRowCar {
  bool Known = false;
  std::string Number;
  int32_t FastLap = -1;
  TColor CarColor = 0;
  TColor PenColor = 0;
  TColor ClassColor = 0;
};

// One cell's look; the window copies it into its grid's cell look.
enum class TTimeCardAlign { Left, Center, Right };
struct TTimeCardLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  TTimeCardAlign Alignment = TTimeCardAlign::Left;
  int Indent = 2;  // pixels from the aligned edge
  std::string Text;
};

// The text of a value in a field of that kind ("" for a null or 0 float).
std::string TimeCardCellText(const TTimeCardLookSettings& S, const std::string& Field, TFieldKind Kind,
                             const DbValue& Value);

// The cell's look: RecNo counts the dataset's rows from 1; Lap is the row's
// "Lap" value (null when the dataset has none).
TTimeCardLook TimeCardCellLook(const TTimeCardLookSettings& S, const std::string& Field, TFieldKind Kind,
                           const DbValue& Value, int RecNo, const DbValue& Lap, const TTimeCardRowCar& Car);

// The initial width sample of a column by its title (the table's first
// build): the widest text it is to hold; "" keeps the grid's width; a
// column that starts hidden gives HiddenSample.
extern const char* const HiddenSample;
std::string TimeCardWidthSample(const std::string& Title);

// The card's section groups ("Track Sections (Snn)" ...): whether a section
// column of these type letters is shown.
struct TTimeCardSectionGroups {
  bool Track = true;   // "S"
  bool Trap = false;   // "T"
  bool Pit = false;    // "P"
  bool Logical = false;  // "L" without "P"
  bool Intermediate = false;  // "I"
  bool Custom = false;  // "C"
};
bool TimeCardSectionShown(const std::string& SectionType, const TTimeCardSectionGroups& Groups);

// "Reset Columns": the width sample of a column by its title and field
// (HiddenSample: width 0). Section: the column is a track section's, shown
// when its group is; the weather fields show with "Weather (Temp/Humidity)",
// "Engine" and "Team" with their items.
struct TTimeCardResetColumn {
  std::string Title;
  std::string Field;
  bool Section = false;
  bool SectionShown = false;
};
struct TTimeCardResetItems {
  bool Weather = false;
  bool Engine = false;
  bool Team = false;
};
std::string TimeCardResetSample(const TTimeCardResetColumn& Column, const TTimeCardResetItems& Items);
