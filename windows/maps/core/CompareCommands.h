#pragma once
// The texts of the map window's two comparison commands, as plain functions.
// "Compare 2 cars" asks for two car numbers and names them in its caption;
// "Compare 2 Laps" asks for a car and one of its laps on each side. What the
// answers mean is the analysis displays' business (LapComparison.h).

#include <string>

// The title of every question "Compare 2 cars" asks, and its two prompts.
inline constexpr const char* kCompare2CarsTitle = "Compare 2 Cars";
inline constexpr const char* kCompareCar1Prompt = "Car 1";
inline constexpr const char* kCompareCar2Prompt = "Car 2";
// The title of every question "Compare 2 Laps" asks.
inline constexpr const char* kCompare2LapsTitle = "Compare 2 Laps";

// The caption "Compare 2 cars" takes once both cars are chosen (and keeps
// after it is unchecked).
std::string Compare2CarsCaption(const std::string& Car1, const std::string& Car2);

// "Compare 2 Laps": the question for the first (Second false) or the second car.
std::string CompareLapsCarPrompt(bool Second);
// The question for the lap of the car typed as Car.
std::string CompareLapsLapPrompt(const std::string& Car);
// The lap the question proposes: the current one, "OPT" when there is none.
std::string CompareLapsLapDefault(const std::string& Current);
// A car answer as stored: without blanks around it.
std::string CompareLapsCarAnswer(const std::string& Answer);
// A lap answer as stored: without blanks around it and in upper case, so
// " bl " is "BL"; an empty answer is the optimal lap, "OPT".
std::string CompareLapsLapAnswer(const std::string& Answer);
