#pragma once
// Finding and adding competitors of the live list, with the per-car settings
// of the data folder: "CarColors.ini" (or its run-type variant), the
// car-number pictures under "CarNumbers/", "FuelEconomy.ini",
// "PracticeTimes.ini", "CurrentPoints.Txt" and the class entry lists.
// Every operation here changes the live model: callers hold the feed-buffer
// lock.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/RecordsFwd.h"

// The live list holds at most this many cars: the result codes of the record
// decoder address cars 0 to 899. A number beyond them is refused (not added)
// with one line in the diagnostic log per refused number.
constexpr size_t kMaxLiveCars = 900;

// Index in `LiveCompetitors` of the car numbered number (exact text), the
// last such car when several carry it. classFilter >= 0 asks for that class
// (a car without a class matches any filter). With add, a missing car is
// appended and initialised; with reload (or when just appended) its per-car
// settings are read again. -1 for a blank number or a missing car not added
// (also when the live list is full).
int32_t FindCompetitor(std::string_view number, int32_t classFilter = -1, bool add = false, int32_t transponderID = 0,
                       bool reload = false);

// Writes the indexes of every car with that number (and class, as above) into
// indexes, as many as it holds, in list order; returns how many cars match.
int32_t FindCompetitorsByNumber(std::string_view number, std::span<int32_t> indexes, int32_t classFilter = -1);

// Index in the competitor's `Drivers` of the driver whose `DisplayName` is
// name, appending a driver when none is.
int32_t AddDriver(std::string_view name, TCompetitorInfo& competitor);

// Writes the car's colours, selection and graph style to the car colour file
// the car's settings are read from.
void SaveCarColors(const TCompetitorInfo& competitor);

// The car colour file of the current session: "CarColors" + run type + ".ini"
// when the session has a code and that file exists, else "CarColors.ini".
std::string CarColorsFilePath();

// Called with "Could not load " + path when a car's ".jpg" picture cannot be
// read; the shell shows it in a message box. Unset: nothing is shown.
extern void (*CarPictureMessage)(const std::string& text);
