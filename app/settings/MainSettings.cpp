/*
 * One table of rows describes the program's settings keys, and the functions here walk that table
 * to read, save, show and edit them, so a new key needs a row and no code of its own. Each row
 * names a section and key, a function that reaches the field, a default, a clamp, and how start-up
 * and save treat it. ReadMainSettings comes first and ReadLayoutRows then lays the file's layout
 * values over its result. The Apply functions copy the finished settings to the model's globals
 * and to the input settings. CaptureModelSettings brings back three values from the model, and
 * WriteMainSettings writes one group of rows per call.
 */
#include "app/settings/MainSettings.h"

#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/input/InputThread.h"
#include "common/DataFolder.h"
#include "common/Numeric.h"
#include "common/TimeUnits.h"
#include "model/TeamCars.h"
#include "common/StringHelpers.h"
#include "model/ColorSettings.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "store/SessionDatabase.h"

namespace {

using T = TSettingType;
using S = TStartRead;
using W = TSaveWrite;
using D = TDefaultKind;
using C = TClamp;

// A field of the settings object as a plain function returning a reference.
#define FIELD(member) (+[](TMainSettings& Settings) -> decltype(auto) { return (Settings.member); })

// The braces fill TSettingRow by position, so the argument order here has to stay in step with the
// order of its members.
TSettingRow Row(const char* Section, const char* Key, T Type, S Start, W Save, TSettingField Field,
                D DefaultKind = D::Fixed, double Number = 0, const char* Text = "", C Clamp = C::None) {
  return TSettingRow{Section, Key, Type, Start, Save, Field, DefaultKind, Number, Text, Clamp};
}
// Number is what the field takes when the file lacks the key, whatever the field held before;
// RowsToShade becomes 1, for example.
TSettingRow Fixed(const char* Section, const char* Key, T Type, S Start, W Save, TSettingField Field, double Number,
                  C Clamp = C::None) {
  return Row(Section, Key, Type, Start, Save, Field, D::Fixed, Number, "", Clamp);
}
TSettingRow FixedText(const char* Section, const char* Key, S Start, W Save, TSettingField Field, const char* Text,
                      C Clamp = C::None) {
  return Row(Section, Key, T::Text, Start, Save, Field, D::Fixed, 0, Text, Clamp);
}
// The default is whatever the field holds when the row is read, so the settings object has to be
// filled with sensible values before the read.
TSettingRow Current(const char* Section, const char* Key, T Type, S Start, W Save, TSettingField Field,
                    C Clamp = C::None) {
  return Row(Section, Key, Type, Start, Save, Field, D::Current, 0, "", Clamp);
}
// The default travels as a double in the row. A double holds each 32-bit unsigned value exactly,
// so the cast back in ReadRow loses nothing.
TSettingRow Color(const char* Key, TColorField Field, uint32_t Default) {
  return Fixed("Colors", Key, T::Color, S::Read, W::Settings, Field, Default);
}
// The key stays empty because one row stands for a whole run of numbered keys, whose names
// ColumnKey builds.
TSettingRow Columns(const char* Section, S Start, TColumnsField Field, bool WidthFirst) {
  TSettingRow R = Row(Section, "", T::Columns, Start, W::Settings, Field);
  R.WidthFirst = WidthFirst;
  return R;
}
TSettingRow NormalFirst(TSettingRow R) {
  R.NormalWindowFirst = true;
  return R;
}
// With no field behind it, such a row is skipped by ReadRow and WriteSettingRow and refused by
// SetSettingRowText. It still makes the key known to FindSettingRow.
TSettingRow Other(const char* Section, const char* Key, T Type) {
  return Row(Section, Key, Type, S::NotRead, W::No, std::monostate{});
}

// The order of the rows is behaviour: reading runs through them from top to bottom, and the save
// writes its group in the same order.
std::vector<TSettingRow> BuildRows() {
  // The colour rows take their defaults from a freshly constructed object, so a colour changed in
  // TMainSettings changes here too.
  const TMainSettings Defaults;
  return {
      // The program-wide keys in the order the save writes them.
      Current("Application", "Version", T::Text, S::NotRead, W::Settings, FIELD(VersionText)),
      FixedText("Team", "TeamCars", S::Read, W::Settings, FIELD(TeamCars), "", C::TeamList),
      Current("Layout", "TopHeight", T::Integer, S::Read, W::Settings, FIELD(TopHeight)),
      Current("Layout", "ResultsWidth", T::Integer, S::NotRead, W::Settings, FIELD(ResultsWidth)),
      Current("Layout", "MapWidth", T::Integer, S::Read, W::Settings, FIELD(MapWidth), C::MapMinimum),
      Fixed("Layout", "MainPageTabIndex", T::Integer, S::Read, W::Settings, FIELD(MainPageTabIndex), 0, C::PageIndex),
      Fixed("Layout", "RowsToShade", T::Integer, S::Read, W::Settings, FIELD(RowsToShade), 1, C::AtLeastOne),
      Fixed("PitStops", "FuelCapacity", T::Float, S::Read, W::Settings, FIELD(FuelCapacity), 18.5, C::FuelTank),
      Fixed("PitStops", "Time", T::Integer, S::Read, W::Settings, FIELD(PitStopTime), 15000),
      Fixed("PitStops", "PitStopRange", T::Integer, S::Read, W::Settings, FIELD(PitStopRange), 0),
      Current("PitStops", "MinimumTime", T::Integer, S::NotRead, W::Settings, FIELD(PitMinimumTime)),
      Fixed("PitStops", "FuelFlowRate", T::Float, S::Read, W::Settings, FIELD(FuelFlowRate), 0),
      Current("Application", "WindowState", T::Integer, S::NotRead, W::Settings, FIELD(WindowState)),
      Current("Application", "FontName", T::Text, S::NotRead, W::Settings, FIELD(ResultsFontName)),
      Current("Application", "FontSize", T::Integer, S::NotRead, W::Settings, FIELD(ResultsFontSize)),
      Current("Application", "FontStyle", T::Integer, S::NotRead, W::Settings, FIELD(ResultsFontStyle)),
      Current("Application", "FontColor", T::Color, S::NotRead, W::Settings, FIELD(ResultsFontColor)),
      Fixed("PitStops", "Digits", T::Integer, S::Fixed, W::Settings, FIELD(PitStopsDigits), 4),
      Fixed("LiveSections", "Digits", T::Integer, S::Layout, W::Settings, FIELD(LiveSectionsDigits), 4),
      Current("LiveSections", "FontName", T::Text, S::NotRead, W::Settings, FIELD(LiveSectionsFontName)),
      Current("LiveSections", "FontSize", T::Integer, S::NotRead, W::Settings, FIELD(LiveSectionsFontSize)),
      Current("LiveSections", "FontStyle", T::Integer, S::NotRead, W::Settings, FIELD(LiveSectionsFontStyle)),
      Current("LiveSections", "FontColor", T::Color, S::NotRead, W::Settings, FIELD(LiveSectionsFontColor)),
      Fixed("QRank", "Lap", T::Integer, S::Read, W::Settings, FIELD(QRankLap), -1),
      Fixed("Reports", "Digits", T::Integer, S::Layout, W::Settings, FIELD(ReportsDigits), 4),
      FixedText("RelayServer", "Address", S::Read, W::Settings, FIELD(RelayAddress), "0.0.0.0"),
      FixedText("RelayServer", "Port", S::Read, W::Settings, FIELD(RelayPort), "9000"),
      FixedText("RelayServer", "AllowedPeers", S::Read, W::Settings, FIELD(RelayAllowedPeers), kRelayAllowedPeers),
      Columns("LiveSections", S::NotRead, FIELD(LiveSectionsColumns), true),
      Columns("SessionResults", S::Read, FIELD(ResultsColumns), false),
      Fixed("SessionResults", "HoldTime", T::Float, S::Layout, W::Settings, FIELD(HoldTime), 5000),
      Row("SessionResults", "MaxLapTime", T::Integer, S::Read, W::Settings, FIELD(MaxLapTime), D::TimesTimeFactor,
          120000),
      Fixed("SessionResults", "LapFactor", T::Integer, S::Read, W::Settings, FIELD(LapFactor), 5),
      Fixed("SessionResults", "Digits", T::Integer, S::Read, W::Settings, FIELD(ResultsDigits), 4),
      Current("SessionResults", "TowThreshold", T::Integer, S::NotRead, W::Settings, FIELD(TowThreshold)),
      Row("SessionResults", "MaxTrackTime", T::Integer, S::Read, W::No, FIELD(MaxTrackTime), D::TimesTimeFactor,
          180000),
      Current("SessionResults", "LTRThreshold", T::Float, S::NotRead, W::No, FIELD(LTRThreshold)),
      Current("SessionResults", "DiffThreshold", T::Float, S::NotRead, W::No, FIELD(DiffThreshold)),
      NormalFirst(
          Fixed("Playback", "Speed", T::Float, S::Read, W::Settings, FIELD(PlaybackSpeed), 1, C::PositiveOrOne)),
      Fixed("Print", "Top Margin", T::Float, S::Read, W::Settings, FIELD(PrintTopMargin), 0),
      Fixed("Print", "Bottom Margin", T::Float, S::Read, W::Settings, FIELD(PrintBottomMargin), 0),
      Fixed("Print", "Left Margin", T::Float, S::Read, W::Settings, FIELD(PrintLeftMargin), 0),
      Fixed("Print", "Righ Margin", T::Float, S::Read, W::Settings, FIELD(PrintRightMargin), 0),
      FixedText("Playback", "Path", S::Read, W::Settings, FIELD(ReplayFolder), "", C::ExistingFolder),
      Current("Log", "Path", T::Text, S::Read, W::Settings, FIELD(LogFolder), C::LogFolderRule),
      Current("Database", "Path", T::Text, S::Read, W::Settings, FIELD(DatabasesFolder), C::DatabaseFolderRule),
      Current("Database", "LoadPath", T::Text, S::Read, W::Settings, FIELD(SessionLoadFolder), C::ExistingFolder),
      Other("Database", "InMemory", T::Boolean),
      Current("Announcements", "FontName", T::Text, S::Read, W::Settings, FIELD(AnnouncementsFontName)),
      Current("Announcements", "FontSize", T::Integer, S::Read, W::Settings, FIELD(AnnouncementsFontSize)),
      Current("Announcements", "FontStyle", T::Integer, S::Read, W::Settings, FIELD(AnnouncementsFontStyle)),
      Current("Announcements", "FontColor", T::Color, S::NotRead, W::Settings, FIELD(AnnouncementsFontColor)),
      Current("Announcements", "WindowHeight", T::Integer, S::Read, W::Settings, FIELD(AnnouncementsHeight)),
      Current("Application", "PrintOrientation", T::Integer, S::Read, W::Settings, FIELD(PrintOrientation), C::Printer),
      Current("Colors", "Application", T::Color, S::Read, W::Settings, FIELD(ApplicationColor)),
      Color("SessionBest", FIELD(SessionBestColor), Defaults.SessionBestColor),
      Color("PersonalBest", FIELD(PersonalBestColor), Defaults.PersonalBestColor),
      Color("TeamCar", FIELD(TeamCarColor), Defaults.TeamCarColor),
      Color("Highlight", FIELD(HighlightColor), Defaults.HighlightColor),
      Color("Announcement", FIELD(AnnouncementColor), Defaults.AnnouncementColor),
      Color("Title", FIELD(TitleColor), Defaults.TitleColor),
      Color("Flash", FIELD(FlashColor), Defaults.FlashColor),
      Color("LappedCar", FIELD(LappedCarColor), Defaults.LappedCarColor),
      Color("Shaded", FIELD(ShadedColor), Defaults.ShadedColor),
      Color("DeltaR1", FIELD(DeltaR1Color), Defaults.DeltaR1Color),
      Color("DeltaR2", FIELD(DeltaR2Color), Defaults.DeltaR2Color),
      Color("DeltaR3", FIELD(DeltaR3Color), Defaults.DeltaR3Color),
      Color("DeltaR", FIELD(DeltaRColor), Defaults.DeltaRColor),
      Color("DeltaG", FIELD(DeltaGColor), Defaults.DeltaGColor),
      Fixed("PitStops", "WarningTheshold", T::Integer, S::Read, W::Settings, FIELD(WarningThreshold), 32),
      Fixed("PitStops", "AlertTheshold", T::Integer, S::Read, W::Settings, FIELD(AlertThreshold), 34),
      Color("Warn", FIELD(WarnColor), Defaults.WarnColor),
      Color("Alert", FIELD(AlertColor), Defaults.AlertColor),
      // Keys the start-up reads and the save leaves as they are.
      Fixed("Application", "Doublebuffered", T::Boolean, S::Read, W::No, FIELD(Doublebuffered), 1),
      Fixed("Application", "UseSectionTime", T::Boolean, S::Read, W::No, FIELD(UseSectionTime), 0),
      Fixed("Team", "GrowFont", T::Integer, S::Read, W::No, FIELD(TeamGrowFont), 0),
      Fixed("Team", "BoldFont", T::Boolean, S::Read, W::No, FIELD(TeamBoldFont), 0),
      Fixed("Options", "FastLapMargin", T::Integer, S::Read, W::No, FIELD(FastLapMargin), 0),
      // Keys of other readers: the updater, the layout reader.
      Other("Application", "UpdateServer", T::Text),
      Other("Application", "RowSpace", T::Integer),
      Other("PitStops", "MinimumRequiredTime", T::Integer),
      Other("PitStops", "PitBoxToPitOutTime", T::Integer),
      // The counts of the saved window lists.
      Current("Application", "TimingWindows", T::Integer, S::NotRead, W::WindowCounts, FIELD(TimingWindows)),
      Current("Application", "Maps", T::Integer, S::NotRead, W::WindowCounts, FIELD(Maps)),
      Current("Application", "Graphs", T::Integer, S::NotRead, W::WindowCounts, FIELD(Graphs)),
      // Written last.
      FixedText("ClientSocket", "Addr", S::Read, W::ClientSocket, FIELD(ClientAddr), "127.0.0.1"),
      FixedText("ClientSocket", "Port", S::Read, W::ClientSocket, FIELD(ClientPort), "10030"),
  };
}

#undef FIELD

// The error_code overload keeps a bad path or denied access from throwing; such a path simply
// counts as no folder.
bool IsFolder(const std::string& Path) {
  std::error_code Ec;
  return !Path.empty() && std::filesystem::is_directory(Path, Ec);
}

// Success is judged by looking at the folder again, because create_directories also returns false
// when it had nothing new to create.
bool MakeFolder(const std::string& Path) {
  if (Path.empty()) return false;
  if (IsFolder(Path)) return true;
  std::error_code Ec;
  std::filesystem::create_directories(Path, Ec);
  return IsFolder(Path);
}

// An empty path stays empty, since adding the separator would turn it into the file system's root.
std::string WithTrailingSeparator(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

// The folder named by the file, made when missing; else the data folder's
// own subfolder, made the same way; else the data folder.
std::string FolderRule(const std::string& Text, const char* Fallback) {
  // An empty text stays empty here, MakeFolder refuses it, and the fallback below is used.
  const std::string Folder = WithTrailingSeparator(Text);
  if (MakeFolder(Folder)) return Folder;
  // The separator is needed for the joining below: "/data" and "Logfiles/" must give
  // "/data/Logfiles/", not "/dataLogfiles/".
  const std::string Data = WithTrailingSeparator(DataFolder);
  if (MakeFolder(Data + Fallback)) return Data + Fallback;
  return DataFolder;
}

// Numbering starts at 0, so the first column's width is under "ColumnWidth_0".
std::string ColumnKey(const char* Prefix, size_t N) { return Prefix + std::to_string(N); }

// The width keys decide the count and the first missing one ends the list: with widths 0, 1 and 3
// in the file, two columns are read. A missing title gives an empty one. The old list is dropped
// first, so a section without widths leaves no columns.
void ReadColumns(const IniFile& Ini, const char* Section, std::vector<TGridColumn>& Columns) {
  Columns.clear();
  for (size_t N = 0; Ini.ValueExists(Section, ColumnKey("ColumnWidth_", N)); ++N)
    Columns.push_back({Ini.ReadString(Section, ColumnKey("ColumnTitle_", N), ""),
                       Ini.ReadInteger(Section, ColumnKey("ColumnWidth_", N), 0)});
}

// The save writes colours as signed 32-bit numbers, so 0xFF000005 is in the file as -16777211.
// Reading 64 bits wide lets both that form and the unsigned 4278190085 arrive at the same colour.
uint32_t ReadColor(const IniFile& Ini, const char* Section, const char* Key, uint32_t Default) {
  const int64_t V = Ini.ReadInt64(Section, Key, Default);
  // Values outside both 32-bit ranges take the default instead of wrapping; 4294967296 would
  // otherwise become 0.
  if (V < INT32_MIN || V > int64_t(UINT32_MAX)) return Default;
  return static_cast<uint32_t>(V);
}

// One row read into the settings, Default being the value it takes when the
// key is missing or not a number.
void ReadRow(const IniFile& Ini, TMainSettings& Settings, const TSettingRow& R, const TLayoutLimits& Limits,
             int32_t TimeFactor, bool FromFile) {
  // Only the default is scaled, never a value from the file. With a factor of 10, a missing
  // MaxLapTime becomes 120000 * 10 = 1200000, while a stored 90000 stays 90000.
  const double Number = R.DefaultKind == D::TimesTimeFactor ? R.Number * TimeFactor : R.Number;
  const bool Current = R.DefaultKind == D::Current;
  // The branch is chosen by the type of the field function, not by R.Type, so the two have to
  // agree in the table. The if constexpr chain is needed because each branch compiles only for its
  // own field type.
  std::visit(
      [&](auto Field) {
        using F = decltype(Field);
        if constexpr (std::is_same_v<F, std::monostate>) {
        } else if constexpr (std::is_same_v<F, TColumnsField>) {
          // Column lists have no default in the row, so without the file the present list is kept.
          if (FromFile) ReadColumns(Ini, R.Section, Field(Settings));
        } else if constexpr (std::is_same_v<F, TTextField>) {
          std::string& V = Field(Settings);
          // V refers to the field itself, so its present value is copied out before the assignment
          // below replaces it.
          const std::string Def = Current ? V : std::string(R.Text);
          V = FromFile ? Ini.ReadString(R.Section, R.Key, Def) : Def;
        } else if constexpr (std::is_same_v<F, TFloatField>) {
          double& V = Field(Settings);
          const double Def = Current ? V : Number;
          V = FromFile ? Ini.ReadFloat(R.Section, R.Key, Def) : Def;
        } else if constexpr (std::is_same_v<F, TColorField>) {
          uint32_t& V = Field(Settings);
          const uint32_t Def = Current ? V : static_cast<uint32_t>(Number);
          V = FromFile ? ReadColor(Ini, R.Section, R.Key, Def) : Def;
        } else if constexpr (std::is_same_v<F, TByteField>) {
          uint8_t& V = Field(Settings);
          const bool Def = Current ? V != 0 : Number != 0;
          // The byte ends up as exactly 0 or 1, even if the field held some other nonzero value.
          V = (FromFile ? Ini.ReadBool(R.Section, R.Key, Def) : Def) ? 1 : 0;
        } else {
          int32_t& V = Field(Settings);
          const int32_t Def = Current ? V : static_cast<int32_t>(Number);
          V = FromFile ? Ini.ReadInteger(R.Section, R.Key, Def) : Def;
        }
      },
      R.Field);

  // The clamps run on defaults as well as on values from the file. std::get throws when the field
  // is of another type, so a clamp may only be put on a row of the kind it handles.
  switch (R.Clamp) {
    case C::None:
    // The printer rule limits no value; ReadMainSettings and WriteMainSettings act on it when they
    // decide whether to touch the key.
    case C::Printer:
      break;
    case C::AtLeastOne: {
      int32_t& V = std::get<TIntField>(R.Field)(Settings);
      if (V < 1) V = 1;
      break;
    }
    case C::FuelTank: {
      double& V = std::get<TFloatField>(R.Field)(Settings);
      // A capacity of 2 or less is replaced by the row's own default rather than raised to a
      // minimum: 2 becomes 18.5, while 2.5 stays.
      if (V <= 2) V = R.Number;
      break;
    }
    case C::PositiveOrOne: {
      double& V = std::get<TFloatField>(R.Field)(Settings);
      // Written as a negation so that a NaN, which fails each comparison, becomes 1 together with
      // zero and negative speeds.
      if (!(V > 0)) V = 1;
      break;
    }
    case C::MapMinimum: {
      int32_t& V = std::get<TIntField>(R.Field)(Settings);
      if (V < Limits.MapMinWidth) V = Limits.MapMinWidth;
      break;
    }
    case C::PageIndex: {
      int32_t& V = std::get<TIntField>(R.Field)(Settings);
      // Valid indexes run from 0 to PageCount - 1. With three pages a stored 3 goes back to the
      // first page, not to the last.
      if (V < 0 || V >= Limits.PageCount) V = 0;
      break;
    }
    case C::TeamList: {
      std::string& V = std::get<TTextField>(R.Field)(Settings);
      V = NormaliseTeamCars(V);
      break;
    }
    case C::LogFolderRule: {
      std::string& V = std::get<TTextField>(R.Field)(Settings);
      // This touches the disk: reading the settings, or setting this row's text, can create the
      // folder.
      V = FolderRule(V, "Logfiles/");
      break;
    }
    case C::DatabaseFolderRule: {
      std::string& V = std::get<TTextField>(R.Field)(Settings);
      V = FolderRule(V, "databases/");
      break;
    }
    case C::ExistingFolder: {
      std::string& V = std::get<TTextField>(R.Field)(Settings);
      // Unlike the two rules above, this one creates nothing. The empty default of the playback
      // path also ends here and becomes the data folder.
      if (!IsFolder(V)) V = DataFolder;
      break;
    }
  }
}

}  // namespace

// The table is built on the first call and never changed, so the span, and the row pointers
// FindSettingRow hands out, stay valid while the program runs.
std::span<const TSettingRow> MainSettingsRows() {
  static const std::vector<TSettingRow> Rows = BuildRows();
  return Rows;
}

// The first match wins, and an unknown key gives nullptr, which the caller has to check. Column
// rows are listed under an empty key.
const TSettingRow* FindSettingRow(std::string_view Section, std::string_view Key) {
  for (const TSettingRow& R : MainSettingsRows())
    if (SameText(R.Section, Section) && SameText(R.Key, Key)) return &R;
  return nullptr;
}

// Several defaults and the printer rule use what Settings already holds, so the caller fills it
// before this call. Rows marked NotRead leave their fields as they were.
void ReadMainSettings(const IniFile& Ini, TMainSettings& Settings, const TLayoutLimits& Limits, int32_t TimeFactor) {
  TimeFactor = TimeFactorOrOne(TimeFactor);
  for (const TSettingRow& R : MainSettingsRows()) {
    switch (R.Start) {
      case S::NotRead:
        break;
      // PrintOrientation must already hold the printer's answer here. A 0 or 1 may be replaced
      // from the file; another value is kept and the key is ignored.
      case S::Read:
        // The orientation is read only when a printer reports one.
        if (R.Clamp == C::Printer && Settings.PrintOrientation != 0 && Settings.PrintOrientation != 1) break;
        ReadRow(Ini, Settings, R, Limits, TimeFactor, true);
        break;
      case S::Fixed:
      // Layout rows get only their default in this pass, even when the file has the key;
      // ReadLayoutRows fetches the stored value later.
      case S::Layout:
        ReadRow(Ini, Settings, R, Limits, TimeFactor, false);
        break;
    }
  }
}

// Has to run after ReadMainSettings, which would otherwise put the defaults back over the values
// read here.
void ReadLayoutRows(const IniFile& Ini, TMainSettings& Settings) {
  for (const TSettingRow& R : MainSettingsRows()) {
    if (R.Start != S::Layout) continue;
    // The table is shared and constant, so the changed default goes into a copy of the row.
    TSettingRow Keep = R;
    // A missing key now keeps the value in use instead of going back to the row's fixed default.
    Keep.DefaultKind = D::Current;
    // The empty limits and the factor of 1 have no effect, because no layout row has a clamp and
    // the default is no longer computed from a number. A layout row with a limit would need the
    // real limits passed in.
    ReadRow(Ini, Settings, Keep, TLayoutLimits{}, 1, true);
  }
}

// Other keys of the section, such as "Digits" or "HoldTime", are left alone.
void EraseColumnKeys(IniFile& Ini, std::string_view Section) {
  for (const std::string& Key : Ini.ReadSection(Section))
    if (StartsText("ColumnTitle_", Key) || StartsText("ColumnWidth_", Key)) Ini.DeleteKey(Section, Key);
}

void WriteSettingRow(IniFile& Ini, const TMainSettings& Settings, const TSettingRow& R) {
  // The field functions take a non-const reference so that one function can serve both reading and
  // writing. Nothing below may assign through Source.
  TMainSettings& Source = const_cast<TMainSettings&>(Settings);  // the fields only read here
  std::visit(
      [&](auto Field) {
        using F = decltype(Field);
        if constexpr (std::is_same_v<F, std::monostate>) {
        } else if constexpr (std::is_same_v<F, TColumnsField>) {
          // Old keys go first because ReadColumns continues until a width is missing. Saving three
          // columns over five would otherwise leave widths 3 and 4 behind, and the next read would
          // find five again.
          EraseColumnKeys(Ini, R.Section);
          const std::vector<TGridColumn>& Cols = Field(Source);
          for (size_t N = 0; N < Cols.size(); ++N) {
            // The title goes either before or after its width, depending on the section, so that
            // each section keeps its own key order.
            if (!R.WidthFirst) Ini.WriteString(R.Section, ColumnKey("ColumnTitle_", N), Cols[N].Title);
            Ini.WriteInteger(R.Section, ColumnKey("ColumnWidth_", N), Cols[N].Width);
            if (R.WidthFirst) Ini.WriteString(R.Section, ColumnKey("ColumnTitle_", N), Cols[N].Title);
          }
        } else if constexpr (std::is_same_v<F, TTextField>) {
          Ini.WriteString(R.Section, R.Key, Field(Source));
        } else if constexpr (std::is_same_v<F, TFloatField>) {
          Ini.WriteFloat(R.Section, R.Key, Field(Source));
        } else if constexpr (std::is_same_v<F, TColorField>) {
          // The signed form is what ReadColor expects back: colours from 0x80000000 up are written
          // as negative numbers.
          Ini.WriteInteger(R.Section, R.Key, static_cast<int32_t>(Field(Source)));
        } else if constexpr (std::is_same_v<F, TByteField>) {
          Ini.WriteBool(R.Section, R.Key, Field(Source) != 0);
        } else {
          Ini.WriteInteger(R.Section, R.Key, Field(Source));
        }
      },
      R.Field);
}

// The value goes through an empty IniFile in memory, so the text matches what the save would
// write. Column rows span many keys and fieldless rows have no value, so both give an empty text.
std::string SettingRowText(const TMainSettings& Settings, const TSettingRow& R) {
  if (R.Type == TSettingType::Columns || std::holds_alternative<std::monostate>(R.Field)) return {};
  IniFile Ini;
  WriteSettingRow(Ini, Settings, R);
  return Ini.ReadString(R.Section, R.Key, "");
}

// A refused text returns false and leaves the settings untouched. An accepted one still passes the
// row's clamp, so "0" for RowsToShade returns true but stores 1.
bool SetSettingRowText(TMainSettings& Settings, const TSettingRow& R, std::string_view Text,
                       const TLayoutLimits& Limits) {
  if (R.Type == TSettingType::Columns || std::holds_alternative<std::monostate>(R.Field)) return false;
  IniFile Ini;
  Ini.WriteString(R.Section, R.Key, Text);
  // A text the reader takes as a value reads the same whatever the default is.
  bool Readable = true;
  // Each text is read with two different defaults. "abc" as an integer gives 0 and then 1, so it
  // is refused; "7" gives 7 both times. Text fields are not tested and take whatever is given.
  std::visit(
      [&](auto Field) {
        using F = decltype(Field);
        if constexpr (std::is_same_v<F, TFloatField>) {
          Readable = Ini.ReadFloat(R.Section, R.Key, 0) == Ini.ReadFloat(R.Section, R.Key, 1);
        } else if constexpr (std::is_same_v<F, TByteField>) {
          Readable = Ini.ReadBool(R.Section, R.Key, false) == Ini.ReadBool(R.Section, R.Key, true);
        } else if constexpr (std::is_same_v<F, TIntField>) {
          Readable = Ini.ReadInteger(R.Section, R.Key, 0) == Ini.ReadInteger(R.Section, R.Key, 1);
        } else if constexpr (std::is_same_v<F, TColorField>) {
          Readable = ReadColor(Ini, R.Section, R.Key, 0) == ReadColor(Ini, R.Section, R.Key, 1);
        }
      },
      R.Field);
  if (!Readable) return false;
  // The time factor scales only defaults, and a readable text never falls back to one, so 1 will
  // do.
  ReadRow(Ini, Settings, R, Limits, 1, true);
  return true;
}

// One call writes the rows of a single group, so the settings, the window counts and the client
// socket need separate calls. Rows of other groups keep their keys in the file.
void WriteMainSettings(IniFile& Ini, const TMainSettings& Settings, TSaveWrite Group,
                       const std::function<int32_t()>& PrinterOrientation,
                       const std::function<void(const TSettingRow& Row)>& BeforeRow) {
  for (const TSettingRow& R : MainSettingsRows()) {
    if (R.Save != Group) continue;
    // Runs before the printer test, so the callback also sees the orientation row when that key is
    // then left out.
    if (BeforeRow) BeforeRow(R);
    if (R.Clamp == C::Printer) {
      // Any failure of the printer leaves the key out.
      if (!PrinterOrientation) continue;
      try {
        // The orientation comes from the callback and not from Settings. It is asked before
        // anything is written, so an exception leaves an earlier value in the file as it was.
        Ini.WriteInteger(R.Section, R.Key, PrinterOrientation());
      } catch (...) {
      }
      continue;
    }
    WriteSettingRow(Ini, Settings, R);
  }
}

std::string OwnSettingsFile(const std::string& SettingsBase) { return SettingsBase + ".ini"; }

// The program's own file wins whenever it exists. The one beside the executable is considered only
// without it, and only if ExecutableBase is not empty.
std::string MainSettingsFileForReading(const std::string& SettingsBase, const std::string& ExecutableBase) {
  const std::string Own = OwnSettingsFile(SettingsBase);
  std::error_code Ec;
  if (std::filesystem::is_regular_file(Own, Ec)) return Own;
  if (!ExecutableBase.empty()) {
    const std::string Beside = ExecutableBase + ".ini";
    if (std::filesystem::is_regular_file(Beside, Ec)) return Beside;
  }
  // With neither file present the result names a file that does not exist, so the caller must be
  // ready for that.
  return Own;
}

// Can be called alone after an option changes. The lock is recursive because ApplySettingsToModel
// calls this while already holding it.
void ApplyOptionCopiesToModel(const TMainSettings& S) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  ::ShowMinutes = S.ShowMinutes;
  ::TowFilter = S.TowFilter;
  ::HideInactive = S.HideInactive;
  ::SectionRankByPercent = S.SectionRankByPercent;
  ::ExcludeOtherClasses = S.ExcludeOtherClasses;
  LiveSession.Metric = S.Metric != 0;
}

void ApplySettingsToModel(const TMainSettings& S) {
  // Held over the whole copy, so a thread that takes the same lock sees either the old settings or
  // the new ones, not a mixture. The leading :: picks the model's globals.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TeamCarNumbers = S.TeamCars;
  ::Shaded = S.ShadedColor;
  ::Title = S.TitleColor;
  ::LappedCar = S.LappedCarColor;
  ::DeltaR1 = S.DeltaR1Color;
  ::DeltaR2 = S.DeltaR2Color;
  ::DeltaR3 = S.DeltaR3Color;
  ::DeltaR = S.DeltaRColor;
  ::DeltaG = S.DeltaGColor;
  ::SessionBest = S.SessionBestColor;
  ::PersonalBest = S.PersonalBestColor;
  ::Warn = S.WarnColor;
  ::Alert = S.AlertColor;
  ::GrowFont = S.TeamGrowFont;
  ::BoldFont = S.TeamBoldFont;
  ::UseSectionTime = S.UseSectionTime;
  ::FastLapMargin = S.FastLapMargin;
  ::RowsToShade = S.RowsToShade;
  ::PitStopTime = S.PitStopTime;
  ::PitStopRange = S.PitStopRange;
  ::FuelFlowRate = S.FuelFlowRate;
  ::FuelCapacity = S.FuelCapacity;
  ::MinimumPitStopTime = S.PitMinimumTime;
  ::MaxLapTime = S.MaxLapTime;
  ::MaxTrackTime = S.MaxTrackTime;
  ::LapFactor = S.LapFactor;
  ::TimeDecimals = S.ResultsDigits;
  ::TowThreshold = S.TowThreshold;
  LiveSession.WarningThreshold = S.WarningThreshold;
  LiveSession.AlertThreshold = S.AlertThreshold;
  ::DatabasesFolder = S.DatabasesFolder;
  ApplyOptionCopiesToModel(S);
}

// The reverse of ApplySettingsToModel for just these three values. It has to run before
// WriteMainSettings if values changed in the model are to reach the file.
void CaptureModelSettings(TMainSettings& S) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  S.WarningThreshold = LiveSession.WarningThreshold;
  S.AlertThreshold = LiveSession.AlertThreshold;
  S.DatabasesFolder = ::DatabasesFolder;
}

void ApplySettingsToInput(const TMainSettings& S, TInputSettings& Input) {
  Input.LogFolder = S.LogFolder;
  // The separator is added to the copy only; the global DataFolder keeps its own form.
  Input.DataFolder = WithTrailingSeparator(DataFolder);
}

// The table is built once on first use and shared by reference. Its thresholds rise strictly from
// -100 to 100, with a row of its own just below zero, so a new row belongs at its place in that
// order.
const ArrayOfHeatMap& FixedHeatMap() {
  static const ArrayOfHeatMap Rows = [] {
    const std::pair<double, uint32_t> Scale[] = {
        {-100, 0x000000FF}, {-10, 0x000045FF},        {-5, 0x00008CFF}, {-2, 0x0000A5FF},  {-1, 0x0000D7FF},
        {-0.5, 0x0000FFFF}, {-0.0000001, 0x00800080}, {0, 0x0098FB98},  {0.5, 0x0032CD32}, {1, 0x0000FF00},
        {2, 0x007FFF00},    {5, 0x009AFA00},          {10, 0x00008000}, {100, 0x00006400},
    };
    ArrayOfHeatMap Out;
    for (const auto& [Threshold, Color] : Scale) {
      THeatMap H;
      H.Threshold = Threshold;
      H.Color = Color;
      Out.push_back(H);
    }
    return Out;
  }();
  return Rows;
}

std::string ShortestNumberText(double Value) {
  char Buffer[64];
  const auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  // to_chars writes no terminating zero, so the string is cut at End.
  return Ec == std::errc() ? std::string(Buffer, End) : std::string("0");
}

std::string TeamCarCaption(const std::string& TeamCars) { return "Set Team Car [" + TeamCars + "]"; }
std::string RelayServerCaption(const std::string& Port) { return "Relay Server (" + Port + ")"; }
// A speed of 2.0 shows as "Speed [2x]" and 0.5 as "Speed [0.5x]".
std::string PlaybackSpeedCaption(double Speed) { return "Speed [" + ShortestNumberText(Speed) + "x]"; }
