#pragma once
// Fuel economy: every car's green and yellow economy and tank capacity, the
// file "FuelEconomy.ini" that keeps them with the program-wide defaults, the
// fuel economy CSV files, the laps at which a car is planned to stop and the
// fuel it has used along its laps.
//
// Inside, economy is in miles per US gallon, fuel in US gallons and length in
// miles; TFuelUnits converts to what the windows show in metric mode. Number
// texts follow the user's locale decimal separator (LocaleDecimalSeparator).
// Plain C++: the file and the CSV go through IniFile and std streams.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/RecordsFwd.h"

class IniFile;

// ---- Number texts in the user's locale ----------------------------------

// Fixed-point text rounded to `precision` significant digits and shown with
// `digits` decimals (exponent form when the whole part has more digits than
// the precision).
std::string FuelFixedText(double value, int precision, int digits);
// The shortest text with up to 15 significant digits.
std::string FuelGeneralText(double value);
// A number text with the locale's separator (blanks around allowed).
bool TryReadFuelNumber(std::string_view text, double& value);

// ---- Units ---------------------------------------------------------------

inline constexpr double kEconomyFactor = 235.21458432752723;  // L/100 km = factor / mpg
inline constexpr double kLitresPerGallon = 3.7854118;
inline constexpr double kKmPerMile = 1.609344;

// The units the windows show: gallons, mpg and miles, or in metric mode
// litres, litres per 100 km and kilometres. Shown() turns an inside value
// into the shown unit, Inside() a shown value back. An economy of 0 (not
// set) stays 0 both ways.
struct TFuelUnits {
  bool Metric = false;
  double EconomyShown(double mpg) const { return Metric && mpg != 0 ? kEconomyFactor / mpg : mpg; }
  double EconomyInside(double shown) const { return Metric && shown != 0 ? kEconomyFactor / shown : shown; }
  double FuelShown(double gallons) const { return Metric ? gallons * kLitresPerGallon : gallons; }
  double FuelInside(double shown) const { return Metric ? shown / kLitresPerGallon : shown; }
  double LengthShown(double miles) const { return Metric ? miles * kKmPerMile : miles; }
  double LengthInside(double shown) const { return Metric ? shown / kKmPerMile : shown; }
};

// ---- The file ------------------------------------------------------------

std::string FuelEconomyFilePath();                        // "FuelEconomy.ini" in the data folder
std::string FuelEconomyBackupFilePath();                  // "FuelEconomy.bak"
std::string FuelEconomySection(std::string_view number);  // "Car_" + number

struct TFuelValues {
  double Green = 0;     // mpg
  double Yellow = 0;    // mpg
  double Capacity = 0;  // gallons
};

// The car's three values as a new car gets them: its own section, else the
// "FuelEconomy" defaults, else 3.25, 7 and the default capacity.
TFuelValues ReadCarFuelValues(const IniFile& Ini, std::string_view number);

// ---- Plans ---------------------------------------------------------------

// Rebuilds PitWindowLaps: one stop every trunc(C x G / L) laps counted back
// from lap N, trunc((N + P) / (C / (L / G))) of them. Inputs that are not above
// 0 give an empty plan; the plan never holds more stops than N + P.
void PlanPitLaps(TCompetitorInfo& Car, double TrackLength, int32_t SessionLaps, int32_t PaceLaps);

// Which caller recomputes a car's stint fuel: the page's save works on the
// live car, getFuelEconomy on a copy for the pit windows.
enum class TStintFuelVariant { Save, Copy };

// Recomputes FuelUsed along the car's laps since its last stop from its
// economy, capacity and the laps' flags; lap 0 holds the pace laps' fuel.
void ComputeStintFuel(TCompetitorInfo& Car, double TrackLength, int32_t PaceLaps, TStintFuelVariant Variant);

// A copy of the car with its fuel values read from the file and its plan and
// stint fuel recomputed; with no track length the copy comes back as it was.
// The live car is not changed.
TCompetitorInfo getFuelEconomy(const TCompetitorInfo& Competitor);
// The same into a copy the caller keeps from pass to pass: its lap list's
// storage is reused, where a fresh copy of a long race costs a new block.
void getFuelEconomy(const TCompetitorInfo& Competitor, TCompetitorInfo& Copy);
// What getFuelEconomy does to its copy, done to the car itself with the
// file's content given: the car ends as the copy would.
void ApplyFuelEconomy(TCompetitorInfo& Car, const IniFile& File);

// "FuelEconomy.ini" for a reader that asks again and again (the pit windows
// on every pass): the file's bytes are read at each Current, and parsed
// again only when they or the file's name changed.
class TFuelEconomyFile {
 public:
  TFuelEconomyFile();
  ~TFuelEconomyFile();
  const IniFile& Current();

 private:
  std::string FPath;
  std::string FText;
  bool FRead = false;
  std::unique_ptr<IniFile> FIni;
};

// ---- CSV -----------------------------------------------------------------

inline constexpr const char* kFuelCsvFilter = "CSV Files (*.csv *.txt);;All Files (*)";

// Splits a line at ","; a field may be enclosed in double quotes (a doubled
// quote inside stands for one).
std::vector<std::string> SplitFuelCsvLine(std::string_view line);

// The export: the six grid titles and every data row's six cell texts, as
// 8-bit text with CR LF line ends. The economy titles become "GREEN(MPG)" and
// "YELLOW(MPG)" (metric "Green(L/100KM)" and "Yellow(L/100KM)"). A field that
// holds a "," (a comma decimal separator) is written in quotes so that it
// reads back as one field.
std::string FuelCsvText(const std::vector<std::vector<std::string>>& Rows);

struct TFuelCsvResult {
  bool Ok = true;
  std::string Error;  // the reason a file could not be read or written
  int32_t Lines = 0;  // data lines that named a car
};

// Reads the CSV (8-bit text) into the live cars and the file's car sections:
// each car is found or added, takes the driver and class it lacks and the
// three values (-1 where a value is missing), and values above 0 are written
// to its section. The caller holds FeedBufferLock and writes the file.
TFuelCsvResult ImportFuelCsvText(std::string_view Bytes, IniFile& Ini);
