/*
 * Builds the comparison captions and prompts and normalises typed answers, without checking that a
 * car or lap exists.
 */
#include "windows/maps/core/CompareCommands.h"

#include "common/StringHelpers.h"

std::string Compare2CarsCaption(const std::string& Car1, const std::string& Car2) {
  return "Compare 2 Cars [" + Car1 + " vs " + Car2 + "]";
}

std::string CompareLapsCarPrompt(bool Second) {
  return std::string("Enter CarNr of ") + (Second ? "second" : "first") +
         " car. P1=P1, X=Session Optimal. Blank to abort.";
}

std::string CompareLapsLapPrompt(const std::string& Car) {
  return "Enter Lap to compare (use BL=BestLap, OPT=Optimal Lap, RL=Best Rolling Lap) for #" + Car;
}

std::string CompareLapsLapDefault(const std::string& Current) { return Current.empty() ? "OPT" : Current; }

// Case is kept, unlike in lap answers, and a blank answer stays empty, which the prompt offers as
// the way to abort.
std::string CompareLapsCarAnswer(const std::string& Answer) { return Trim(Answer); }

std::string CompareLapsLapAnswer(const std::string& Answer) {
  const std::string Lap = UpperCase(Trim(Answer));
  // Tested after trimming, so an answer of spaces also becomes "OPT".
  return Lap.empty() ? "OPT" : Lap;
}
