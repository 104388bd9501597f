#pragma once
// The drive times report's texts and looks without widgets: the captions of
// its "Set" items, the column widths of Reset Columns, and each cell's
// colours and text (the limits' warnings in red, fuchsia, yellow and lime,
// a running driver in lime, a car in the pit black, odd stint columns
// darker).

#include <cstdint>
#include <optional>
#include <string>

#include "common/Colors.h"
#include "platform/db/DbValue.h"

// The caption of a "Set" item: the prefix ("Set Maximum Time ("), then the
// value as whole hours ("3h)") or as a time ("2:30:00h)"); the prefix
// without its " (" while the value is 0 or less.
std::string SetItemCaption(const std::string& Prefix, int32_t Value, double TimeFactor);
// The default of the drive window prompts: the value in seconds, full
// form, 3 decimals ("06:00:00.000").
std::string DriveTimePromptDefault(int32_t Value, double TimeFactor);
// An answer of those prompts in time units ("6h", "5:30:00"); 0 for text
// that reads as no time.
int32_t DriveTimeAnswer(const std::string& Answer, double TimeFactor);

// What Reset Columns reads of the window.
struct TDriveTimesColumnRules {
  bool TotalTimeMs = false;      // "TotalTime w/ms"
  int32_t MaxTime = 0, MinTime = 0;
  bool WindowShown = false;      // the session outlasts the window and the maximum is set
  bool LastWindow = false;       // "Last Window"
  bool HasRating = false;        // a rating was written
  bool HidePrevious = false;     // "Hide Previous Stints" and "Reverse Stints" both checked
};
// The text whose width (+ 10) a column takes; none: the column is hidden.
std::optional<std::string> DriveTimesColumnSample(const std::string& Title, const TDriveTimesColumnRules& Rules);

// What a cell's look reads of the window and the session.
struct TDriveTimesLookSettings {
  TColor WindowColor = 0x00FFFFFF;
  TColor ShadeColor = 0x00F0F0F0;
  std::string TeamCars;
  TColor TeamCarColor = 0, HighlightColor = 0;
  bool CarColorRows = false;
  TColor DefaultCarColor = 0;
  bool LastWindow = false;
  bool TimeToMinShown = false;
  bool ShowHours = false, TimesInTOD = false, TotalTimeMs = false, ShowMinutes = false;
  int32_t Decimals = 3;
  double ElapsedSeconds = 0, TimeToGoSeconds = 0;
  double StartTodSeconds = 0;  // the session's start time of day
};
// The row's car in the live list.
struct TDriveTimesRowCar {
  bool Known = false;
  std::string Number, Status;
  TColor CarColor = 0, PenColor = 0, ClassColor = 0;
};
enum class TDriveTimesAlign { Left, Center, Right };
struct TDriveTimesLook {
  TColor Background = 0x00FFFFFF;
  TColor TextColor = 0;
  std::string Text;
  TDriveTimesAlign Alignment = TDriveTimesAlign::Center;
  int Indent = 2;
};
enum class TDriveTimesKind { Text, Integer, Float };
// The cell of field Field (kind Kind, value Value) in grid column Column of
// the row of record RecNo (from 1), whose Status is RowStatus.
TDriveTimesLook DriveTimesCellLook(const TDriveTimesLookSettings& S, const std::string& Field, TDriveTimesKind Kind,
                                   const DbValue& Value, int RecNo, int Column, const std::string& RowStatus,
                                   const TDriveTimesRowCar& Car);
