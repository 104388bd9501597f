#pragma once
// The fuel economy page's texts and rules without a window: the default
// economies with their fuel per lap and laps per tank, the capacity, track
// length and race laps, the per-car grid, and the pre-race pit calculator.
// The view copies its edit boxes into TFuelEconomyPage, calls the handler and
// copies the texts back (and gives the focus to Focus when one is named).
//
// Every handler runs on the main thread. Model writes take FeedBufferLock for
// the write only; no prompt is shown while it is held.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Colors.h"

class IUserPrompts;

enum class TFuelField {
  FuelEconomy_G,
  FuelEconomy_Y,
  PerLap_G,
  PerLap_Y,
  PerTank_G,
  PerTank_Y,
  Capacity,
  FuelEconomyTrackLength,
  TotalLaps,
  PaceLaps,
  YellowLaps,
  RaceDuration,
  PitTime,
  AverageLapTime,
  GreenLapTime,
  YellowLapTime,
  WarnThreshold,
  AlertThreshold,
  None,
};
inline constexpr int kFuelFieldCount = int(TFuelField::None);

// The edit box's name on the form ("edtFuelEconomy_G" ...).
const char* FuelFieldName(TFuelField Field);

inline constexpr int kFuelGridColumns = 6;

struct TFuelEconomyPage {
  std::array<std::string, kFuelFieldCount> Fields;
  std::string& operator[](TFuelField F) { return Fields[size_t(F)]; }
  const std::string& operator[](TFuelField F) const { return Fields[size_t(F)]; }

  // Outputs of the calculator and the checks.
  std::string StopsRequired, ETAGreen, ETAYellow, TotalLapswYellow;
  // Unit texts.
  std::string GreenUnits, YellowUnits, PerLapUnits, DistanceUnits, CapacityUnits, FuelFlowRateUnits;
  bool UseIndividualMaxLaps = false;
  TColor WarnLabelColor = 0, AlertLabelColor = 0;

  // sgdFuelEconomy: row 0 the titles, then one row per live car (at least one).
  std::vector<std::array<std::string, kFuelGridColumns>> Grid;

  bool changed = false;  // an economy, per-lap or per-tank box was edited
  int32_t ActiveCol = -1, ActiveRow = -1;
  TFuelField Focus = TFuelField::None;  // the box that should get the focus
};

// The column titled "Car" / "CLS" in row 0, -1 when none.
int FuelGridColumn(const TFuelEconomyPage& Page, const char* Title);

// Fills the page from the file, the session and the live cars, then checks the
// green, yellow and capacity boxes (each check ends in a save).
void tabPitStopsShow(TFuelEconomyPage& Page, IUserPrompts& Prompts);
// Leaving a box: checks it, cross-computes the economies, then saves.
void validateField(TFuelEconomyPage& Page, TFuelField Sender, IUserPrompts& Prompts);
void validateAllFields(TFuelEconomyPage& Page, IUserPrompts& Prompts);
// Applies the page to the model and writes the file; false when a text did
// not read as a number (the file then keeps its former contents) or the
// file could not be written.
bool SaveFuelEconomy(TFuelEconomyPage& Page);
// Backs the file up to "FuelEconomy.bak", removes it, and puts the page
// defaults into every grid row.
void ResetFuelEconomy(TFuelEconomyPage& Page);
// Double click on the grid: car colours (two colour dialogs) on the car
// column, the page defaults for the whole class on the class column. True
// when the grid should be repainted.
bool setCarColor(TFuelEconomyPage& Page, IUserPrompts& Prompts);

// How one grid cell is painted: Custom false means the grid's usual drawing.
struct TFuelCellLook {
  bool Custom = false;
  TColor Fill = 0;
  TColor Text = 0;
  std::string Caption;
};
TFuelCellLook sgdFuelEconomyCellLook(const TFuelEconomyPage& Page, int Col, int Row, TColor FontColor);

// The CSV export text of the grid (FuelCsvText over its rows).
std::string FuelEconomyGridCsv(const TFuelEconomyPage& Page);

// The pre-race pit calculator ("Calc"): asks for what is missing, then
// writes the laps, stops and running times into the page.
void calculatePitWindows(TFuelEconomyPage& Page, IUserPrompts& Prompts);
