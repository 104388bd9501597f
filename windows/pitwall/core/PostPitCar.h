#pragma once
// The post-pit car window's texts and rules without a window: the team car's
// post-pit marker time and range, the second marker's fields, the team car
// itself, and one car's custom fuel figures with their cross-computations.
//
// In metric mode every fuel box shows and accepts litres, litres per 100 km
// and litres per lap; values are converted at each read and write. Handlers
// run on the main thread; model writes take FeedBufferLock for the write only.

#include <array>
#include <string>
#include <string_view>
#include <vector>

class IUserPrompts;

enum class TPostPitField {
  PostPitStart,
  PostPitRange,
  PostPitEnd,
  PostPit2Car,
  PostPit2Start,
  PostPit2Range,
  PostPit2End,
  PostPitCar,
  CarNumber,  // cbxCarNumber's text
  CustomFuelCapacity,
  CustomFuelUsed,
  CustomFuelAvailable,
  CustomGreenEconomy,
  CustomGreenPerLap,
  CustomGreenPerTank,
  CustomYellowEconomy,
  CustomYellowPerLap,
  CustomYellowPerTank,
  Count,
};

struct TPostPitCar {
  std::array<std::string, size_t(TPostPitField::Count)> Fields = [] {
    std::array<std::string, size_t(TPostPitField::Count)> f;
    f[size_t(TPostPitField::CarNumber)] = "Select Car";
    for (auto i : {TPostPitField::CustomGreenPerLap, TPostPitField::CustomYellowPerLap}) f[size_t(i)] = "0.000";
    for (auto i : {TPostPitField::CustomGreenPerTank, TPostPitField::CustomYellowPerTank}) f[size_t(i)] = "00.00";
    return f;
  }();
  std::string& operator[](TPostPitField F) { return Fields[size_t(F)]; }
  const std::string& operator[](TPostPitField F) const { return Fields[size_t(F)]; }
  std::string labMPG = "mpg", labGPL = "gal/Lap", labLPT = "Laps/Tank";
};

// The team car list with `Number` (trimmed) taken out wherever it stands and
// put in front: "5,12,7" with 12 gives "12,5,7".
std::string TeamCarsWithFirst(std::string_view List, std::string_view Number);

// Showing the window: the marker times, the team car, the unit labels, and the
// selected car's figures.
void PostPitFormShow(TPostPitCar& W, IUserPrompts& Prompts);
// Leaving a marker box or the team car box. For the team car box, returns the
// new team car list to hand to setTeamCar (empty for the other boxes).
std::string PostPitUpdateSettings(TPostPitCar& W, TPostPitField Sender);
// The car numbers of the live list in list order (the car choice's items).
std::vector<std::string> PostPitCarNumbers();
// Shows the figures of the car in CarNumber.
void PostPitSelectCar(TPostPitCar& W, IUserPrompts& Prompts);
// Capacity or used left: available = capacity - used; available left: used =
// capacity - available. False (with the conversion error shown) when a box
// does not read as a number.
bool SetCustomFuelAvailable(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts);
// An economy, per-lap or per-tank box left: the other two of its flag.
void setCustomGreenEconomy(TPostPitCar& W, TPostPitField Sender, IUserPrompts& Prompts);
// Apply: the car's capacity, used fuel and economies into the live car and
// into its own section of "FuelEconomy.ini" (so the page refill that follows
// keeps them). False when no car is chosen or a box does not read as a
// number (the conversion error is then shown).
bool PostPitApply(TPostPitCar& W, IUserPrompts& Prompts);
