/*
 * Orders dotted version texts numerically, derives file names from other names, and parses
 * month/day/year dates. IsNewerVersion compares the four numbers VersionParts reads, while
 * ChangeExtension and BackupName both cut at the extension FileExtension finds. Nothing here keeps
 * state, and malformed versions and dates are reported by false rather than by an exception.
 */
#include "engine/updater/UpdateVersions.h"

#include "common/DateTime.h"
#include "common/StringHelpers.h"

bool VersionParts(std::string_view Text, std::array<int64_t, 4>& Parts) {
  Parts = {0, 0, 0, 0};
  size_t From = 0;
  for (int I = 0; I < 4; ++I) {
    if (From >= Text.size()) break;  // no text left: this part and the rest are 0
    size_t Dot = Text.find('.', From);
    if (Dot == std::string_view::npos) Dot = Text.size();
    const std::string_view Part = TrimView(Text.substr(From, Dot - From));
    const bool Last = Dot >= Text.size();
    if (Part.empty()) return false;  // "2..1", or blanks only
    int64_t Value = 0;
    size_t At = 0;
    bool Negative = false;
    if (Part[0] == '+' || Part[0] == '-') {
      Negative = Part[0] == '-';
      At = 1;
    }
    // A lone sign is refused, and at most 18 digits are taken, so Value stays below 10^18 and
    // cannot overflow int64_t.
    if (At >= Part.size() || Part.size() - At > 18) return false;
    for (; At < Part.size(); ++At) {
      if (Part[At] < '0' || Part[At] > '9') return false;
      Value = Value * 10 + (Part[At] - '0');
    }
    Parts[I] = Negative ? -Value : Value;
    if (Last) break;
    // After a trailing dot From equals the text size, so "2." ends the loop on the next pass and
    // gives {2, 0, 0, 0} instead of failing.
    From = Dot + 1;
  }
  return true;
}

bool IsNewerVersion(std::string_view Offered, std::string_view Current) {
  std::array<int64_t, 4> A{}, B{};
  if (!VersionParts(Offered, A) || !VersionParts(Current, B)) return false;
  return A > B;
}

std::string FileExtension(std::string_view Name) {
  const size_t Slash = Name.rfind('/');
  const size_t Dot = Name.rfind('.');
  if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash)) return {};
  if (Dot == (Slash == std::string_view::npos ? 0 : Slash + 1)) return {};  // ".hidden" is a name
  return std::string(Name.substr(Dot));
}

std::string ChangeExtension(std::string_view Name, std::string_view Ext) {
  const std::string Old = FileExtension(Name);
  return std::string(Name.substr(0, Name.size() - Old.size())) + std::string(Ext);
}

std::string BackupName(std::string_view Path, std::string_view Version) {
  const std::string Ext = FileExtension(Path);
  return std::string(Path.substr(0, Path.size() - Ext.size())) + "_V" + std::string(Version) + Ext;
}

namespace {
bool Digits(std::string_view Text, size_t Min, size_t Max, int& Value) {
  if (Text.size() < Min || Text.size() > Max) return false;
  Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + (C - '0');
  }
  return true;
}
}  // namespace

// Date is written only on success. A third "/" ends up in the year text and fails there, as it is
// no digit.
bool ParseUpdateDate(std::string_view Text, double& Date) {
  const std::string_view T = TrimView(Text);
  const size_t A = T.find('/');
  const size_t B = A == std::string_view::npos ? A : T.find('/', A + 1);
  if (B == std::string_view::npos) return false;
  int Month = 0, Day = 0, Year = 0;
  if (!Digits(T.substr(0, A), 1, 2, Month) || !Digits(T.substr(A + 1, B - A - 1), 1, 2, Day) ||
      !Digits(T.substr(B + 1), 4, 4, Year))
    return false;
  TDateTime Value = 0;
  if (!TryEncodeDate(Year, Month, Day, Value)) return false;
  Date = Value;
  return true;
}
