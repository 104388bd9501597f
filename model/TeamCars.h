#pragma once
// The team car list (`TeamCarNumbers` and the main settings' "TeamCars"):
// car numbers separated by single commas, the first being the team car and
// the others highlighted cars. One normal form for every place that takes
// the list from the user or a file.

#include <string>
#include <string_view>

// The list in its normal form: every "," becomes a blank, blanks (and other
// characters of code 32 and below) are cut from both ends, and every run of
// them inside becomes one ",". So " 12  7 ", "12, 7" and "12 , 7" all give
// "12,7", and the list never holds an empty entry.
std::string NormaliseTeamCars(std::string_view text);

// The team car's number: the text before the first "," (all of it when there
// is none), trimmed.
std::string TeamCarNumber(std::string_view list);

// Whether the number is one of the list's: "," + number + "," occurs in
// "," + list + ",". An empty number never is.
bool IsTeamCarNumber(std::string_view list, std::string_view number);
