/*
 * Edits a column layout held in memory, a vector of titles and widths plus the index of the column
 * titled "Nr". Code that shifts columns passes the new indexes to RefreshNrCol so that the index
 * follows its column. Text from the field editor goes through ResultsFieldTitle before it is
 * stored, and saving and loading share the numbered keys made by Key. The section functions also
 * depend on the global TrackData, so their result follows the track loaded at the time of the
 * call.
 */
#include "windows/frame/grids/core/ResultsLayout.h"

#include <algorithm>
#include <array>

#include "common/StringHelpers.h"
#include "model/Classes.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"

namespace {

constexpr std::array<std::string_view, 60> kFields = {
    "P",        "Nr",           "Name",        "Laps",    "LapTime",     "LastSpeed", "Pace",        "FL",
    "FastTime", "BestSpeed",    "ElapsedTime", "Gap",     "Diff",        "Gap2Us",    "LapsDown",    "Status",
    "St",       "Led",          "MaxL",        "L2G",     "TrackGap2Us", "BehindUs",  "AheadUs",     "LLR",
    "Pits",     "LPit",         "LSP",         "LSP_MAX", "LSP_LAST",    "TSP",       "Outing Laps", "MSP",
    "ThisPit",  "LastPit",      "Line",        "RollAvg", "GapOnTrack",  "GapToNext", "Proj.",       "P+",
    "LP+",      "Optimal",      "BRollLap",    "LTR",     "CLASS",       "PIC",       "CLSDiff",     "CLSGap",
    "DriverFL", "DriverFLTime", "Team",        "Engine",  "Sponsor",     "Make",      "CK",          "TopSpeed",
    "LastTrap", "2ndFTime",     "3rdFTime",    "Imp",
};

// Sets the index on an exact, case-sensitive match and never clears it; with two "Nr" columns the
// one refreshed last wins.
void RefreshNrCol(TColumnLayout& L, int32_t C) {
  if (L.Columns[size_t(C)].Title == "Nr") L.NrCol = C;
}

std::string Key(const char* Prefix, size_t N) { return Prefix + std::to_string(N); }

bool Contains(std::string_view Text, char C) { return Text.find(C) != std::string_view::npos; }

}  // namespace

int32_t InsertColumn(TColumnLayout& L, int32_t At) {
  L.Columns.push_back({});
  const int32_t Last = int32_t(L.Columns.size()) - 1;
  if (At < 0 || At > Last) return Last;
  // Runs from the back so that each column is copied before it is overwritten. With four columns
  // and At = 1 the copies are 3 to 4, 2 to 3 and 1 to 2.
  for (int32_t C = Last; C > At; --C) {
    L.Columns[size_t(C)] = L.Columns[size_t(C - 1)];
    RefreshNrCol(L, C);
  }
  // After a move the new column keeps the width of the column that stood here, as only the title
  // is cleared.
  L.Columns[size_t(At)].Title.clear();
  return At;
}

void DeleteColumn(TColumnLayout& L, int32_t At) {
  if (At < 0 || size_t(At) >= L.Columns.size()) return;
  for (size_t C = size_t(At); C + 1 < L.Columns.size(); ++C) {
    L.Columns[C] = L.Columns[C + 1];
    RefreshNrCol(L, int32_t(C));
  }
  L.Columns.pop_back();
}

std::span<const std::string_view> ResultsFieldList() { return kFields; }

std::vector<std::string> ResultsFieldItems(bool Sorted) {
  std::vector<std::string> Out(kFields.begin(), kFields.end());
  if (Sorted)
    std::sort(Out.begin(), Out.end(), [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  return Out;
}

std::string ResultsFieldTitle(std::string_view Text) {
  for (std::string_view F : kFields)
    if (SameText(F, Text)) return std::string(F);
  return std::string(Text);
}

void ChangeResultsField(TColumnLayout& L, int32_t At, std::string_view Text) {
  if (At < 0 || size_t(At) >= L.Columns.size()) return;
  if (Text.empty()) {
    DeleteColumn(L, At);
    return;
  }
  L.Columns[size_t(At)].Title = ResultsFieldTitle(Text);
}

std::optional<std::string> ColumnSampleText(std::string_view T) {
  auto Any = [T](std::initializer_list<std::string_view> Titles) {
    return std::find(Titles.begin(), Titles.end(), T) != Titles.end();
  };
  if (T == "CK") return "X";
  if (Any({"P", "St", "PIC"})) return "00";
  if (T == "Nr") return "XXX";
  if (T == "Name") return std::string(20, 'X');
  if (Any({"FL", "Laps", "Pits", "LSP", "LSP_MAX", "LSP_LAST", "P2P"})) return "000";
  if (T == "Tire") return "XX";
  if (Any({"\xC2\xB1 FLT", "Gap"})) return "0:00.000";
  if (T == "TOD") return "00:00:00.000";
  if (T == "PTS") return "0000";
  if (T == "CLASS") return "XXXXX";
  return std::nullopt;
}

std::string DefaultColumnSample(int32_t ResultsDigits) {
  std::string S = "0:00.";
  while (int32_t(S.size()) < ResultsDigits + 5) S += '0';
  return S;
}

void WriteColumnLayout(IniFile& Ini, std::string_view Section, const TColumnLayout& L) {
  // Clears the old keys first, or a layout that shrank from 12 to 9 columns would have columns 9
  // to 11 read back. The scan ends at the first number that has neither key.
  for (size_t N = 0;; ++N) {
    const bool Title = Ini.ValueExists(Section, Key("ColumnTitle_", N));
    const bool Width = Ini.ValueExists(Section, Key("ColumnWidth_", N));
    if (!Title && !Width) break;
    Ini.DeleteKey(Section, Key("ColumnTitle_", N));
    Ini.DeleteKey(Section, Key("ColumnWidth_", N));
  }
  for (size_t N = 0; N < L.Columns.size(); ++N) {
    Ini.WriteString(Section, Key("ColumnTitle_", N), L.Columns[N].Title);
    Ini.WriteInteger(Section, Key("ColumnWidth_", N), L.Columns[N].Width);
  }
}

TColumnLayout ReadColumnLayout(const IniFile& Ini, std::string_view Section) {
  TColumnLayout L;
  // N counts saved keys, not columns made: an empty title is skipped without leaving a gap, so
  // later columns can get an index below their key number.
  for (size_t N = 0; Ini.ValueExists(Section, Key("ColumnWidth_", N)); ++N) {
    std::string Title = Ini.ReadString(Section, Key("ColumnTitle_", N), "");
    if (Title.empty()) continue;
    if (Title == "LastTime") Title = "LapTime";
    L.Columns.push_back({Title, Ini.ReadInteger(Section, Key("ColumnWidth_", N), 0)});
    RefreshNrCol(L, int32_t(L.Columns.size()) - 1);
  }
  return L;
}

std::string SectionTimeSample(int32_t Digits) {
  switch (Digits) {
    case 0:
      return "0:00";
    case 1:
      return "0:00.0";
    case 2:
      return "0:00.00";
    case 3:
      return "0:00.000";
    default:
      return "0:00.0000";
  }
}

void ResetSectionColumns(TColumnLayout& L, const TSectionColumnOptions& O, int32_t TimeWidth) {
  // C moves on only when nothing was erased, because erasing brings the next column to the same
  // index. The loop also ends at one column, so this pass does not remove the last one.
  for (size_t C = 0; C < L.Columns.size() && L.Columns.size() > 1;) {
    std::string T = L.Columns[C].Title;
    // Reduces a title to the section name it was built from: "S1*" and "DS1" both become "S1".
    const size_t Star = T.find('*');
    if (Star != std::string::npos) T.erase(Star, 1);
    if (!T.empty() && T[0] == 'D') T.erase(0, 1);
    if (T != "Lap" && FindSection(T) >= 0)
      L.Columns.erase(L.Columns.begin() + std::ptrdiff_t(C));
    else
      ++C;
  }
  for (const TSectionData& Sec : TrackData.SectionList) {
    const std::string& Type = Sec.SectionType;
    const bool NoP = !Contains(Type, 'P');
    // A type can carry several letters. A 'P' switches off the 'T' and 'L' tests, so a "TP"
    // section follows the pit option and not the speed option.
    const std::pair<bool, bool> Tests[] = {
        {Contains(Type, 'S'), O.TrackSections},          {Contains(Type, 'T') && NoP, O.SpeedSections},
        {Contains(Type, 'L') && NoP, O.LogicalSections}, {!NoP, O.PitSections},
        {Contains(Type, 'I'), O.Intermediates},          {Contains(Type, 'C'), O.CustomSections},
    };
    // One checked option is enough for the time column, but one unchecked option hides the delta
    // column. Type "SI" with TrackSections on and Intermediates off makes both flags true: the
    // time can show, the delta gets width 0. A type with none of the letters leaves both false,
    // which hides only the time.
    bool Shown = false, Failed = false;
    for (const auto& [Applies, Checked] : Tests) {
      if (!Applies) continue;
      Shown = Shown || Checked;
      Failed = Failed || !Checked;
    }
    const bool TimeShown = !O.OnlyDeltas && Sec.Name != "STOP" && Sec.Name != "LAP" && Shown;
    L.Columns.push_back({Sec.Name + (O.AllAsSpeed ? "*" : ""), TimeShown ? TimeWidth + 5 : 0});
    L.Columns.push_back({"D" + Sec.Name, O.HideDeltas || Failed ? 0 : TimeWidth + 5});
  }
  // The erasing above shifted columns without refreshing the index, so it is found again from
  // scratch.
  L.NrCol = -1;
  for (size_t C = 0; C < L.Columns.size(); ++C) RefreshNrCol(L, int32_t(C));
}

std::string ShowAsSpeedTitle(std::string_view Title) {
  static constexpr std::string_view kFixed[] = {"P",   "P+",  "Nr",           "Name",        "FL",
                                                "Lap", "Gap", "\xC2\xB1 FLT", "\xC2\xB1 P1", "\xC2\xB1 P6"};
  if (std::find(std::begin(kFixed), std::end(kFixed), Title) != std::end(kFixed)) return std::string(Title);
  if (!Title.empty() && Title[0] == 'D') return std::string(Title);
  std::string Plain(Title);
  if (const size_t Star = Plain.find('*'); Star != std::string::npos) Plain.erase(Star, 1);
  const int32_t Sec = FindSection(Plain);
  if (Sec >= 0 && size_t(Sec) < TrackData.SectionList.size() &&
      Contains(TrackData.SectionList[size_t(Sec)].SectionType, 'T'))
    return std::string(Title);
  std::string T(Title);
  // Named speed titles first take their starred form, so one toggle of the star serves them all:
  // "LapSpeed" becomes "Time*" and then "Time", while "Time" becomes "Time*" and then "LapSpeed".
  // "S1" simply becomes "S1*".
  if (T == "LapSpeed") T = "Time*";
  if (T == "FastSpeed") T = "FastTime*";
  if (const size_t Star = T.find('*'); Star == std::string::npos)
    T += "*";
  else
    T.erase(Star, 1);
  if (T == "Time*") T = "LapSpeed";
  if (T == "FastTime*") T = "FastSpeed";
  return T;
}

bool IsSpeedColumnTitle(std::string_view Title) {
  // The search for "Speed" starts at the second character, so "LapSpeed" matches but a leading
  // "Speed" does not.
  return Title.find('*') != std::string_view::npos || Title.find("Speed", 1) != std::string_view::npos;
}

std::string FreezeColumnsCaption(int32_t Count) { return "Freeze Columns [" + std::to_string(Count) + "]"; }
