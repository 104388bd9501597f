/*
 * Decides which outside names may become section or key names of a settings file, and turns other
 * names into keys that survive being written and read back. The checks build on each other:
 * TrackDefinitionNameProblem passes a fixed list to the two-argument IniNameProblem, which runs
 * the plain check first and hands on its reason, an empty string meaning no objection. Escaping
 * and unescaping share HexPairAt, so both agree on which "%" starts an escape.
 */
#include "platform/ini/IniNames.h"

#include <cstdio>

namespace {


bool AllDigits(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (c < '0' || c > '9') return false;
  return true;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as below 32.
bool Control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

}  // namespace

bool IniNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Subtracting 32 maps 'a' (97) to 'A' (65). Bytes outside a to z stay as they are, so accented
    // letters match only in the same case.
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
  // With the prefix "CustomLabel_", the name "customlabel_12" is refused, while "CustomLabel_"
  // alone and "CustomLabel_x" pass.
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

namespace {
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}
bool HexPairAt(std::string_view S, size_t I) {
  return I + 2 < S.size() && HexValue(S[I + 1]) >= 0 && HexValue(S[I + 2]) >= 0;
}
}  // namespace

std::string IniEscapeKey(std::string_view Name) {
  static const char* const Hex = "0123456789ABCDEF";
  std::string Out;
  Out.reserve(Name.size());
  for (size_t I = 0; I < Name.size(); ++I) {
    const auto C = static_cast<unsigned char>(Name[I]);
    const bool Leading = I == 0 && (C == '[' || C == ';' || C == '#');
    const bool EdgeBlank = C == ' ' && (I == 0 || I + 1 == Name.size());
    // A "%" is escaped only where the reader would take it for an escape: "50%" stays as it is,
    // but "%41" becomes "%2541" and reads back as "%41".
    const bool Escape = C == '=' || C < 32 || C == 127 || Leading || EdgeBlank || (C == '%' && HexPairAt(Name, I));
    if (Escape) {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    } else {
      Out += static_cast<char>(C);
    }
  }
  return Out;
}

std::string IniUnescapeKey(std::string_view Key) {
  std::string Out;
  Out.reserve(Key.size());
  for (size_t I = 0; I < Key.size(); ++I) {
    if (Key[I] == '%' && HexPairAt(Key, I)) {
      Out += static_cast<char>(HexValue(Key[I + 1]) * 16 + HexValue(Key[I + 2]));
      // Steps over the two digits, so a decoded byte is not scanned again: "%2541" gives "%41",
      // not "A".
      I += 2;
    } else {
      Out += Key[I];
    }
  }
  return Out;
}
