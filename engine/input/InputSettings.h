// The feed input's settings in the main settings file: the idle time-out
// (section "Application", key "Idletimeout") and the primary and previous
// feed server addresses (sections "Primary" and "Secondary", keys "Addr" and
// "Port").
#pragma once

#include "engine/input/InputThread.h"

#include <string>

// The settings file the input thread reads: SettingsBase + ".ini" when it
// exists, else ExecutableBase + ".ini" when that exists, else
// SettingsBase + ".ini", which is then written at once so that it exists.
std::string InputSettingsFile(const std::string& SettingsBase, const std::string& ExecutableBase);

// Reads the time-out and the server addresses into Settings; the primary
// address keeps its value in Settings when the file has none.
void ReadInputSettings(const std::string& File, TInputSettings& Settings);

// Writes both address pairs to SettingsBase + ".ini"; false when the file
// could not be saved.
// False (and why, in Error) when the settings file cannot be written.
bool WriteServerAddresses(const std::string& SettingsBase, const TServerAddresses& Addresses,
                          std::string* Error = nullptr);
