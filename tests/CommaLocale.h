#pragma once
// Tests of texts that follow the user's locale switch LC_NUMERIC to an
// installed locale whose decimal separator is a comma.

#include <clocale>

// Switches LC_NUMERIC to the first such locale installed and returns its
// name; nullptr (and the locale unchanged) when none is installed.
inline const char* UseCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) return name;
  return nullptr;
}
