/*
 * Reduces runs of separators to single commas, the form in which the membership test can match
 * whole entries.
 */
#include "model/TeamCars.h"

#include "common/StringHelpers.h"

namespace {
// Without the cast, UTF-8 bytes above 127 could be negative and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32 || c == ','; }
}  // namespace

std::string NormaliseTeamCars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingComma = false;
  for (char c : text) {
    if (IsBlank(c)) {
      // The comma waits for the next character, so trailing blanks leave none.
      pendingComma = !out.empty();
      continue;
    }
    if (pendingComma) out += ',';
    pendingComma = false;
    out += c;
  }
  return out;
}

std::string TeamCarNumber(std::string_view list) { return Trim(list.substr(0, list.find(','))); }

bool IsTeamCarNumber(std::string_view list, std::string_view number) {
  if (number.empty()) return false;
  const std::string haystack = "," + std::string(list) + ",";
  return haystack.find("," + std::string(number) + ",") != std::string::npos;
}
