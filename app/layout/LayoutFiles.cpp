/*
 * Derives the settings file names for the template items, and reads and writes the grid columns
 * and points stored in such files. File choice goes through TemplateLookupOrder and a caller's
 * Checked function, with the first checked item winning. Column and points keys are numbered, and
 * reading stops at the first missing number, which is why the column writer clears old keys first.
 */
#include "app/layout/LayoutFiles.h"

#include <algorithm>
#include <filesystem>

#include "common/StringHelpers.h"
#include "generated/MenuNames.h"
#include "platform/ini/IniFile.h"

// The table is a function static, so the pointers FindTemplateItem hands out stay valid. Each pair
// of run type and track kind occurs once, which makes AutoTemplateItem's first match the only one.
const std::vector<TTemplateItem>& TemplateItems() {
  static const std::vector<TTemplateItem> Items = {
      {mnu::RaceOval, "Race Oval", "R", true},
      {mnu::RaceRoad, "Race Road", "R", false},
      {mnu::PracticeOval, "Practice Oval", "P", true},
      {mnu::PracticeRoad, "Practice Road", "P", false},
      {mnu::QualifyingOval, "Qualifying Oval", "Q", true},
      {mnu::QualifyingRoad, "Qualifying Road", "Q", false},
  };
  return Items;
}

const std::vector<std::string>& TemplateLookupOrder() {
  static const std::vector<std::string> Order = {mnu::RaceOval, mnu::PracticeOval, mnu::QualifyingOval,
                                                 mnu::RaceRoad, mnu::PracticeRoad, mnu::QualifyingRoad};
  return Order;
}

const TTemplateItem* FindTemplateItem(const std::string& Name) {
  for (const TTemplateItem& I : TemplateItems())
    if (Name == I.Name) return &I;
  return nullptr;
}

std::string ReplaceExtension(const std::string& Path, const std::string& NewExtension) {
  const size_t Slash = Path.find_last_of('/');
  const size_t Dot = Path.find_last_of('.');
  // A dot inside a folder name is no extension: "/a.b/set" becomes "/a.b/set.ini", while
  // "/a/set.cfg" becomes "/a/set.ini".
  const bool HasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
  return (HasExtension ? Path.substr(0, Dot) : Path) + NewExtension;
}

std::string MainSettingsFile(const std::string& SettingsBase) { return ReplaceExtension(SettingsBase, ".ini"); }

namespace {

// "mnuRaceOval" gives "_RaceOval.ini".
std::string ItemSuffix(const std::string& ItemName) {
  std::string Name = ItemName;
  if (const size_t P = Name.find("mnu"); P != std::string::npos) Name.erase(P, 3);
  return "_" + Name + ".ini";
}

bool IsFile(const std::string& Path) {
  // The error code overload reports a failed lookup as false instead of throwing.
  std::error_code E;
  return !Path.empty() && std::filesystem::is_regular_file(Path, E);
}

}  // namespace

std::string TemplateFileOf(const std::string& SettingsBase, const std::string& ItemName) {
  return ReplaceExtension(SettingsBase, ItemSuffix(ItemName));
}

std::string CurrentTemplateFile(const std::string& SettingsBase,
                                const std::function<bool(const std::string&)>& Checked) {
  for (const std::string& Item : TemplateLookupOrder())
    if (Checked && Checked(Item)) return TemplateFileOf(SettingsBase, Item);
  return MainSettingsFile(SettingsBase);
}

std::string SettingsFileForReading(const std::string& SettingsBase, const std::string& ExecutablePath) {
  const std::string Own = MainSettingsFile(SettingsBase);
  if (IsFile(Own) || ExecutablePath.empty()) return Own;
  const std::string Beside = ReplaceExtension(ExecutablePath, ".ini");
  return IsFile(Beside) ? Beside : Own;
}

// The suffix goes onto whichever file was found, so settings read beside the executable as
// "/opt/app.ini" lead to "/opt/app_RaceOval.ini". CurrentTemplateFile, in contrast, starts from
// SettingsBase. Whether the suffixed file exists is not checked here.
std::string ScoreboardSettingsFile(const std::string& SettingsBase, const std::string& ExecutablePath,
                                   const std::function<bool(const std::string&)>& Checked) {
  const std::string File = SettingsFileForReading(SettingsBase, ExecutablePath);
  for (const std::string& Item : TemplateLookupOrder())
    if (Checked && Checked(Item)) return ReplaceExtension(File, ItemSuffix(Item));
  return File;
}

std::string AutoTemplateItem(const std::string& RunType, bool Oval) {
  for (const TTemplateItem& I : TemplateItems())
    if (RunType == I.RunType && Oval == I.Oval) return I.Name;
  return {};
}

namespace {

std::string TitleKey(size_t N) { return "ColumnTitle_" + std::to_string(N); }
std::string WidthKey(size_t N) { return "ColumnWidth_" + std::to_string(N); }

}  // namespace

TResultsColumnsLoad TemplateResultsColumns(const IniFile& Ini, const std::vector<TLayoutColumn>& Current) {
  static const char* const S = "SessionResults";
  TResultsColumnsLoad R;
  std::vector<TLayoutColumn> Grid = Current;
  // N counts the file's columns and K the kept ones. Titles "Pos", "" and "Nr" leave two columns,
  // with "Nr" in slot 1 and NrCol 1.
  size_t K = 0;
  for (size_t N = 0; Ini.ValueExists(S, WidthKey(N)); ++N) {
    // Defaults come from Current by file position, because after a dropped column the slots of
    // Grid no longer line up with N.
    const TLayoutColumn Now = N < Current.size() ? Current[N] : TLayoutColumn{};
    std::string Title = Ini.ReadString(S, TitleKey(N), Now.Title);
    if (Title.empty()) continue;
    if (Title == "LastTime") Title = "LapTime";
    if (Grid.size() <= K) Grid.resize(K + 1);
    Grid[K].Width = Ini.ReadInteger(S, WidthKey(N), Now.Width);
    Grid[K].Title = Title;
    if (Title == "Nr") R.NrCol = static_cast<int32_t>(K);
    ++K;
  }
  if (K == 0) {
    R.Defaults = true;
    return R;
  }
  // Also cuts surplus columns: with 3 kept and 8 current ones, slots 3 and 4 stay current and the
  // rest go.
  Grid.resize(std::max<size_t>(K, 5));
  R.Columns = std::move(Grid);
  return R;
}

// No column is dropped here, so file number and slot agree and Grid[N] still holds the current
// values when it serves as the default. Without any width key the current columns come back,
// resized to 12.
std::vector<TLayoutColumn> TemplateLiveSectionsColumns(const IniFile& Ini, const std::vector<TLayoutColumn>& Current) {
  static const char* const S = "LiveSections";
  std::vector<TLayoutColumn> Grid = Current;
  size_t N = 0;
  for (; Ini.ValueExists(S, WidthKey(N)); ++N) {
    if (Grid.size() <= N) Grid.resize(N + 1);
    Grid[N].Width = Ini.ReadInteger(S, WidthKey(N), Grid[N].Width);
    Grid[N].Title = Ini.ReadString(S, TitleKey(N), Grid[N].Title);
    if (Grid[N].Title == "Laps") Grid[N].Title = "Lap";
  }
  Grid.resize(std::max<size_t>(N, 12));
  return Grid;
}

void WriteTemplateColumns(IniFile& Ini, const std::string& Section, const std::vector<TLayoutColumn>& Columns) {
  // Leftover keys would be read as further columns: 5 columns written over 8 would otherwise leave
  // numbers 5 to 7 in place.
  for (const std::string& Key : Ini.ReadSection(Section))
    if (StartsText("ColumnTitle_", Key) || StartsText("ColumnWidth_", Key)) Ini.DeleteKey(Section, Key);
  for (size_t I = 0; I < Columns.size(); ++I) {
    Ini.WriteString(Section, TitleKey(I), Columns[I].Title);
    Ini.WriteInteger(Section, WidthKey(I), Columns[I].Width);
  }
}

TPointsTable ReadPointsTable(const std::string& FileName) {
  const IniFile Ini(FileName);
  TPointsTable T;
  // Slot 0 is a filler that makes the index equal the position. P1, P2 and P4 give slots 0 to 2,
  // as the gap ends the loop.
  T.PositionPoints.push_back(0);
  for (int N = 1; Ini.ValueExists("Points", "P" + std::to_string(N)); ++N)
    T.PositionPoints.push_back(Ini.ReadInteger("Points", "P" + std::to_string(N), 0));
  // Without a "P1" the filler goes too, so check the size before indexing, even for slot 0.
  if (T.PositionPoints.size() == 1) T.PositionPoints.clear();
  T.LapLedPoints = Ini.ReadInteger("Points", "LapLed", 0);
  T.MostLedPoints = Ini.ReadInteger("Points", "MostLed", 0);
  return T;
}
