#pragma once
// Paths of the shared files of the data folder: the colour, class, points,
// fuel and practice-time settings, the entry lists and the car-number
// pictures. Every path is built from `DataFolder`, so tests point the model
// at a folder of their own.

#include <string>
#include <string_view>

#include "common/DataFolder.h"

// `DataFolder` + name; a folder without a trailing separator gets one.
std::string DataFilePath(std::string_view name);

// True when path names an existing regular file.
bool DataFileExists(const std::string& path);
