#pragma once
// The program's title as the logs name it: the tests spell it out, so that a
// changed title shows as a changed log name.

#include <string>

inline const std::string ProgramTitle = "Korvane V&K Analysis Module (ORVA Vestral)";
