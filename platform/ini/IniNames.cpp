#include "platform/ini/IniNames.h"

#include <cstdio>

namespace {


bool AllDigits(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  return true;
}

bool Control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}


std::string IniNameProblem(std::string_view Name) {
  if (Name.empty()) return "empty name";
  for (char c : Name) {
    if (c == '[' || c == ']') return "holds a bracket";
    if (c == '=') return "holds \"=\"";
    if (Control(c)) return "holds a control character";
  }
  if (Name.front() == ';' || Name.front() == '#') return "begins with a comment mark";
  // The file's reader trims blanks around names, so " Track" reads as "Track".
  if (Name.front() == ' ' || Name.back() == ' ') return "begins or ends with a blank";
  return {};
}

std::string IniNameProblem(std::string_view Name, const TIniReservedNames& Reserved) {
  std::string Problem = IniNameProblem(Name);
  if (!Problem.empty()) return Problem;
  for (std::string_view Section : Reserved.Sections)
    if (IniNamesEqual(Name, Section)) return "is a section of the file itself";
  for (std::string_view Prefix : Reserved.NumberedPrefixes)
    if (Name.size() > Prefix.size() && IniNamesEqual(Name.substr(0, Prefix.size()), Prefix) &&
        AllDigits(Name.substr(Prefix.size())))
      return "is a section of the file itself";
  return {};
}

const TIniReservedNames& TrackDefinitionSections() {
  static const TIniReservedNames Names{
      {"Track", "GPS", "Sections", "Alias", "CustomSections", "Timelines", "CustomLabels"}, {"CustomLabel_"}};
  return Names;
}

std::string TrackDefinitionNameProblem(std::string_view Name) {
  return IniNameProblem(Name, TrackDefinitionSections());
}

std::string IniNameForLog(std::string_view Name) {
  std::string Out;
  Out.reserve(Name.size());
  for (char c : Name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02X", u);
      Out += Hex;
    } else {
      Out.push_back(c);
    }
  }
  return Out;
}
