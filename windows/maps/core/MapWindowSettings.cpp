/*
 * Loads and saves a map window's settings by walking one table of keys, so that a setting's
 * section, type, default and limits stand together in one row. A load goes step by step: placement
 * first, then "TrackMap", then, for a map other than the primary, the window's own section over
 * it. All steps write through one pair of references, and later steps build on what earlier ones
 * left there. A save rebuilds the name section and follows a separate list that fixes the order of
 * the keys. Recolouring the live cars is a call of its own, fed by the old and new default colour.
 */
#include "windows/maps/core/MapWindowSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include "common/StringHelpers.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "platform/ini/IniFile.h"

namespace {

constexpr const char* kTrackMap = "TrackMap";
// Marks a row whose default is the value already held. It must be tested with isnan, as ReadRow
// does: NaN is unequal even to itself, so a comparison with == would never find it.
constexpr double kCurrent = std::numeric_limits<double>::quiet_NaN();

using R = TMapReadFrom;
using Wr = TMapWriteTo;
using St = TMapReadStep;
using T = TMapSettingType;
using C = TMapClamp;

// The unary plus turns the lambda, which captures nothing, into a plain function pointer that a
// row can hold. The member's type is lost in the void pointer, so the row's Type has to name it
// correctly.
#define WFIELD(member) (+[](TMapValues& V) -> void* { return &V.W.member; })
#define SFIELD(member) (+[](TMapValues& V) -> void* { return &V.S.member; })

// Order matters within a step: TeamCarColor must stand before PostPitCarColor, whose default is
// taken from it. Members left out of a row mean a default of 0, an empty text and no clamp, so a
// missing RegNr1 is read as empty rather than kept.
const TMapSettingRow kRows[] = {
    // Placement, from the section the load is given.
    {"Top", R::Own, Wr::NameSection, St::Placement, T::Integer, WFIELD(Top), kCurrent},
    {"Left", R::Own, Wr::NameSection, St::Placement, T::Integer, WFIELD(Left), kCurrent},
    {"Width", R::Own, Wr::NameSection, St::Placement, T::Integer, WFIELD(Width), kCurrent},
    {"Height", R::Own, Wr::NameSection, St::Placement, T::Integer, WFIELD(Height), kCurrent},
    {"RegNr1", R::Own, Wr::Map, St::Names, T::Text, WFIELD(RegNr1)},
    {"RegNr2", R::Own, Wr::Map, St::Names, T::Text, WFIELD(RegNr2)},
    {"Path", R::TrackMap, Wr::PrimaryOnly, St::Names, T::Text, SFIELD(MapsFolder)},
    // "TrackMap", then a map's own section over it.
    {"SmoothFactor", R::TrackMap, Wr::Map, St::Colors, T::Integer, WFIELD(SmoothFactor), 10, "", C::SmoothFactor},
    {"TrackColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(TrackColor), 12632256},
    {"PitColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, SFIELD(PitColor), 16711680},
    {"LabelColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(LabelColor), 16711680},
    {"BGColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(BGColor), kCurrent},
    {"LeaderColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(LeaderColor), 65280},
    {"SlowColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(SlowColor), 65535},
    {"TeamCarColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(TeamCarColor), 42495},
    // Its default is the team car colour just read.
    {"PostPitCarColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(PostPitCarColor), kCurrent},
    {"CarColor", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, SFIELD(DefaultCarColor), 32768},
    {"AlternateTireColor", R::TrackMap, Wr::PrimaryOnly, St::Colors, T::Color, SFIELD(AlternateTireColor), 255},
    {"Caution", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(CautionColor), 65535},
    {"Top6", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(Top6Color), 32768},
    {"NonTop6", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(NonTop6Color), 65535},
    {"Bump", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(BumpColor), 65280},
    {"ProjP1", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Color, WFIELD(ProjP1Color), 16777215},
    {"CarAlpha", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(CarAlpha), 191, "", C::Byte},
    {"PostPitSize", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(PostPitSize), 5},
    {"GapThreshold", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(GapThreshold), 500},
    {"FlagLeft", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(FlagLeft), kCurrent},
    {"FlagTop", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(FlagTop), kCurrent},
    {"EdgeWidth", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(EdgeWidth), 1},
    {"GPSSize", R::TrackMapThenOwn, Wr::Map, St::Colors, T::Integer, WFIELD(GPSSize), 8},
    {"GPSSpeedThreshold", R::TrackMap, Wr::PrimaryOnly, St::Colors, T::Float, WFIELD(GPSSpeedThreshold), 0},
    // Fonts: the prefix of their four keys.
    {"", R::TrackMapThenOwn, Wr::Map, St::Fonts, T::Font, WFIELD(MapFont)},
    {"Custom", R::TrackMapThenOwn, Wr::Map, St::Fonts, T::Font, WFIELD(CustomFont)},
    {"Temperature", R::TrackMapThenOwn, Wr::Map, St::Fonts, T::Font, WFIELD(TemperatureFont)},
    {"Car", R::TrackMapThenOwn, Wr::Map, St::Fonts, T::Font, WFIELD(CarFont)},
    {"MinSpacing", R::TrackMapThenOwn, Wr::Map, St::Spacing, T::Float, WFIELD(MinSpacing), 0},
    {"SlowTheshold", R::TrackMap, Wr::Never, St::Spacing, T::Float, WFIELD(SlowThreshold), 1.5},
    // Docking, from the window's name section.
    {"Docked", R::NameSection, Wr::NameSection, St::Dock, T::Boolean, WFIELD(Docked)},
    {"DockSite", R::NameSection, Wr::NameSection, St::Dock, T::Text, WFIELD(DockSite)},
    {"Visible", R::NameSection, Wr::NameSection, St::Dock, T::Boolean, WFIELD(Visible), 0},
    {"RefreshInterval", R::TrackMap, Wr::Map, St::View, T::Integer, WFIELD(RefreshInterval), kCurrent, "",
     C::PositiveOr100},
    {"PiOffset", R::TrackMap, Wr::Map, St::View, T::Float, WFIELD(PiOffset), kCurrent},
    {"Angle", R::TrackMap, Wr::Map, St::View, T::Float, WFIELD(Angle), kCurrent},
    {"filename", R::TrackMap, Wr::PrimaryOnly, St::File, T::Text, SFIELD(MapFileName), 0, "map.csv"},
    {"HidePitCars", R::TrackMap, Wr::Map, St::Track, T::Boolean, WFIELD(HidePitCars), 0},
    {"CautionSpeed", R::TrackMap, Wr::Map, St::Track, T::Float, WFIELD(CautionSpeed), 50, "", C::ZeroIsDefault},
    {"TrackWidth", R::TrackMap, Wr::Map, St::Track, T::Integer, WFIELD(TrackWidth), 5, "", C::ZeroIsDefault},
    {"BackgroundImage", R::TrackMap, Wr::Never, St::Background, T::Text, WFIELD(BackgroundImage)},
    {"TowTimeLines", R::TrackMap, Wr::Map, St::Tow, T::Text, SFIELD(TowTimeLines), kCurrent},
    {"Spacing", R::Never, Wr::Map, St::None, T::Boolean, WFIELD(Spacing)},
};

// A new row is saved only when its key is listed here too; SaveMapSettings writes the placement
// and docking keys separately. The entries "", "Custom", "Temperature" and "Car" are font prefixes
// and stand for four keys each in the file.
const char* const kWriteOrder[] = {
    "", "Custom", "Temperature", "Car", "MinSpacing", "RefreshInterval", "PiOffset", "Angle", "Path", "filename",
    "TrackWidth", "EdgeWidth", "PostPitSize", "Spacing", "HidePitCars", "CautionSpeed", "TrackColor", "PitColor",
    "LabelColor", "BGColor", "LeaderColor", "SlowColor", "TeamCarColor", "PostPitCarColor", "CarColor",
    "AlternateTireColor", "Caution", "TowTimeLines", "Top6", "NonTop6", "Bump", "ProjP1", "GapThreshold",
    "FlagLeft", "FlagTop", "RegNr1", "RegNr2", "SmoothFactor", "CarAlpha", "GPSSize", "GPSSpeedThreshold",
};

template <typename V>
V& As(const TMapSettingRow& Row, TMapValues& Values) {
  // V must be the member's exact type: int32_t for Integer, uint32_t for Color,
  // std::optional<TLabelFont> for Font. The cast checks nothing, so a row whose Type disagrees
  // with its member would read and write memory as the wrong type.
  return *static_cast<V*>(Row.Field(Values));
}

// "Car" and "Size" give "CarFontSize"; the empty prefix gives plain "FontSize".
std::string FontKey(const TMapSettingRow& Row, const char* Part) { return std::string(Row.Key) + "Font" + Part; }

// Each part falls back on what the font already holds, so a section that names only a size changes
// only the size. That lets the loader lay a window's own section over "TrackMap" with the same
// function.
void ReadFontKeys(const IniFile& Ini, std::string_view Section, const TMapSettingRow& Row, TLabelFont& Font) {
  Font.Name = Ini.ReadString(Section, FontKey(Row, "Name"), Font.Name);
  Font.Size = Ini.ReadInteger(Section, FontKey(Row, "Size"), Font.Size);
  Font.Color = static_cast<uint32_t>(Ini.ReadInteger(Section, FontKey(Row, "Color"), static_cast<int32_t>(Font.Color)));
  // Only the four low bits of the style are kept: a stored 19 (binary 10011) becomes 3.
  Font.Style = Ini.ReadInteger(Section, FontKey(Row, "Style"), Font.Style) & 15;
}

// One row from one section; the value held is the default where the row says so.
void ReadRow(const IniFile& Ini, std::string_view Section, const TMapSettingRow& Row, TMapValues& V, bool KeepHeld) {
  // The held value is the default in two cases: the row asks for it with NaN, or the caller lays a
  // second section over values already read, where a missing key must not bring the table's
  // default back. The test also keeps the casts below away from NaN, whose conversion to an
  // integer is undefined.
  const bool Held = KeepHeld || std::isnan(Row.Default);
  switch (Row.Type) {
    case T::Text: {
      std::string& Value = As<std::string>(Row, V);
      Value = Ini.ReadString(Section, Row.Key, Held ? std::string_view(Value) : std::string_view(Row.TextDefault));
      break;
    }
    case T::Integer: {
      int32_t& Value = As<int32_t>(Row, V);
      Value = Ini.ReadInteger(Section, Row.Key, Held ? Value : static_cast<int32_t>(Row.Default));
      break;
    }
    case T::Color: {
      uint32_t& Value = As<uint32_t>(Row, V);
      // Colours are stored as signed integers, so the value passes through int32_t both ways; one
      // above 0x7FFFFFFF stands in the file as a negative number and comes back with the same
      // bits.
      Value = static_cast<uint32_t>(
          Ini.ReadInteger(Section, Row.Key, static_cast<int32_t>(Held ? Value : static_cast<uint32_t>(Row.Default))));
      break;
    }
    case T::Boolean: {
      bool& Value = As<bool>(Row, V);
      Value = Ini.ReadBool(Section, Row.Key, Held ? Value : Row.Default != 0);
      break;
    }
    case T::Float: {
      double& Value = As<double>(Row, V);
      Value = Ini.ReadFloat(Section, Row.Key, Held ? Value : Row.Default);
      break;
    }
    case T::Font:
      break;  // the loader reads fonts itself
  }
  // Limits come after the read, so they also correct a default or a held value. SmoothFactor,
  // PositiveOr100 and Byte access an int32_t without looking at Type and belong on Integer rows
  // only.
  switch (Row.Clamp) {
    case C::None:
      break;
    case C::SmoothFactor:
      As<int32_t>(Row, V) = std::max(As<int32_t>(Row, V), 10);
      break;
    case C::ZeroIsDefault:
      // A stored TrackWidth of 0 becomes 5 and a CautionSpeed of 0 becomes 50, while a negative
      // value passes unchanged.
      if (Row.Type == T::Integer && As<int32_t>(Row, V) == 0) As<int32_t>(Row, V) = static_cast<int32_t>(Row.Default);
      if (Row.Type == T::Float && As<double>(Row, V) == 0) As<double>(Row, V) = Row.Default;
      break;
    case C::PositiveOr100:
      if (As<int32_t>(Row, V) <= 0) As<int32_t>(Row, V) = 100;
      break;
    case C::Byte:
      As<int32_t>(Row, V) = std::clamp(As<int32_t>(Row, V), 0, 255);
      break;
  }
}

void WriteRow(IniFile& Ini, std::string_view Section, const TMapSettingRow& Row, TMapValues& V) {
  switch (Row.Type) {
    case T::Text:
      Ini.WriteString(Section, Row.Key, As<std::string>(Row, V));
      break;
    case T::Integer:
      Ini.WriteInteger(Section, Row.Key, As<int32_t>(Row, V));
      break;
    case T::Color:
      Ini.WriteInteger(Section, Row.Key, static_cast<int32_t>(As<uint32_t>(Row, V)));
      break;
    case T::Boolean:
      Ini.WriteBool(Section, Row.Key, As<bool>(Row, V));
      break;
    case T::Float:
      Ini.WriteFloat(Section, Row.Key, As<double>(Row, V));
      break;
    case T::Font: {
      const auto& Font = As<std::optional<TLabelFont>>(Row, V);
      // A font the window does not have yet leaves its four keys in the section untouched.
      if (!Font) break;
      Ini.WriteString(Section, FontKey(Row, "Name"), Font->Name);
      Ini.WriteInteger(Section, FontKey(Row, "Size"), Font->Size);
      Ini.WriteInteger(Section, FontKey(Row, "Color"), static_cast<int32_t>(Font->Color));
      Ini.WriteInteger(Section, FontKey(Row, "Style"), Font->Style);
      break;
    }
  }
}

// Makes only the first pass: TrackMapThenOwn rows are read from "TrackMap" alone, and
// LoadMapSettings lays the own section over them later. That function also handles Colors, Fonts,
// Dock and File itself, since their defaults depend on values known only during the load.
void ReadStep(const IniFile& Ini, std::string_view Section, std::string_view Name, TMapReadStep Step, TMapValues& V) {
  for (const TMapSettingRow& Row : kRows) {
    if (Row.Step != Step) continue;
    switch (Row.ReadFrom) {
      case R::Own:
        ReadRow(Ini, Section, Row, V, false);
        break;
      case R::NameSection:
        ReadRow(Ini, Name, Row, V, false);
        break;
      case R::TrackMap:
      case R::TrackMapThenOwn:
        ReadRow(Ini, kTrackMap, Row, V, false);
        break;
      case R::Never:
        break;
    }
  }
}

std::string FileNamePart(const std::string& Path) {
  const size_t Slash = Path.find_last_of("/\\");
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

std::span<const TMapSettingRow> MapSettingsRows() { return kRows; }

const TMapSettingRow* FindMapSettingRow(std::string_view Key) {
  // The first match wins. The empty key is not a miss: it finds the row of the map font.
  for (const TMapSettingRow& Row : kRows)
    if (SameText(Row.Key, Key)) return &Row;
  return nullptr;
}

std::span<const char* const> MapSettingsWriteOrder() { return kWriteOrder; }

int32_t KeepOnDesktop(int32_t Value, int32_t Size, int32_t Start, int32_t Extent) {
  // The far edge is applied last and wins. On a desktop from 0 to 1920 a window 933 wide at 1800
  // moves to 1920 - 933 = 987; one 2000 wide lands at -80, so its right edge is the one that stays
  // on the desktop.
  return std::min(std::max(Value, Start), Start + Extent - Size);
}

TMapLoadResult LoadMapSettings(const IniFile& Ini, std::string_view Section, std::string_view Name,
                               const TMapLoadContext& Context, TMapWindowSettings& W, TMapSharedSettings& S) {
  if (Section.empty()) Section = Name;
  TMapValues V{W, S};
  TMapLoadResult Result;

  ReadStep(Ini, Section, Name, St::Placement, V);
  // W keeps the placement as it was read; the corrected position reaches the window only through
  // the result.
  Result.RestoreLeft = W.Left;
  Result.RestoreTop = W.Top;
  if (Context.DesktopWidth > 0) {
    Result.RestoreLeft = KeepOnDesktop(W.Left, W.Width, Context.DesktopLeft, Context.DesktopWidth);
    Result.RestoreTop = KeepOnDesktop(W.Top, W.Height, Context.DesktopTop, Context.DesktopHeight);
  }
  ReadStep(Ini, Section, Name, St::Names, V);
  // Without a FolderExists callback a folder that is not empty is accepted as it stands.
  auto FolderOk = [&] {
    return !S.MapsFolder.empty() && (!Context.FolderExists || Context.FolderExists(S.MapsFolder));
  };
  if (!FolderOk() && Context.FallbackMapsFolder) S.MapsFolder = Context.FallbackMapsFolder();

  // Must be taken before the colours are read, because the CarColor row overwrites the shared
  // value.
  Result.OldDefaultCarColor = S.DefaultCarColor;
  // Walks the rows here instead of calling ReadStep, so that PostPitCarColor can receive the team
  // car colour just before its own row is read. If the file has TeamCarColor 255 and no
  // PostPitCarColor, both end up as 255.
  for (const TMapSettingRow& Row : kRows) {
    if (Row.Step != St::Colors) continue;
    if (std::string_view(Row.Key) == "PostPitCarColor") W.PostPitCarColor = W.TeamCarColor;
    ReadRow(Ini, kTrackMap, Row, V, false);
  }

  // Fonts: the label fonts only when the window has none yet, the car font
  // at every load.
  for (const TMapSettingRow& Row : kRows) {
    if (Row.Type != T::Font) continue;
    auto& Font = As<std::optional<TLabelFont>>(Row, V);
    const bool Car = std::string_view(Row.Key) == "Car";
    if (Font && !Car) continue;
    // A missing font starts as a copy of the window's own, and the keys found then replace its
    // parts. After this loop all four fonts are set.
    if (!Font) Font = Context.WindowFont;
    ReadFontKeys(Ini, kTrackMap, Row, *Font);
  }
  ReadStep(Ini, Section, Name, St::Spacing, V);

  // The second pass must follow the Colors, Fonts and Spacing steps, because a key missing from
  // the own section keeps the value "TrackMap" gave. PitColor and CarColor live in the shared
  // settings, so an own value for them replaces the one held for all windows.
  if (!Context.Primary) {
    for (const TMapSettingRow& Row : kRows) {
      if (Row.ReadFrom != R::TrackMapThenOwn) continue;
      if (Row.Type == T::Font) {
        auto& Font = As<std::optional<TLabelFont>>(Row, V);
        if (Font) ReadFontKeys(Ini, Section, Row, *Font);
      } else {
        // An own TeamCarColor does not carry over to PostPitCarColor here; that keeps its
        // "TrackMap" value unless the section names it too.
        ReadRow(Ini, Section, Row, V, true);
      }
    }
  }

  // Read without the table because the defaults come from the context. A floating window gets an
  // empty dock site whatever the file holds.
  W.Docked = Ini.ReadBool(Name, "Docked", Context.DefaultDocked);
  W.DockSite = W.Docked ? Ini.ReadString(Name, "DockSite", Context.DefaultDockSite) : std::string();
  W.Visible = Ini.ReadBool(Name, "Visible", false);

  ReadStep(Ini, Section, Name, St::View, V);
  if (!FolderOk() && Context.FallbackMapsFolder) S.MapsFolder = Context.FallbackMapsFolder();
  // The settings are asked for a name only when none is held yet, so a map file already set stays
  // in force.
  if (S.MapFileName.empty()) S.MapFileName = Ini.ReadString(kTrackMap, "filename", "map.csv");
  // A name not found as it stands is moved into the maps folder: with the folder "D:/Maps",
  // "old/Road.csv" becomes "D:/Maps/Road.csv". Without a FileExists callback this is done in every
  // case.
  if (!Context.FileExists || !Context.FileExists(S.MapFileName)) {
    std::string Folder = S.MapsFolder;
    if (!Folder.empty() && Folder.back() != '/' && Folder.back() != '\\') Folder += '/';
    S.MapFileName = Folder + FileNamePart(S.MapFileName);
  }
  ReadStep(Ini, Section, Name, St::Track, V);
  ReadStep(Ini, Section, Name, St::Background, V);
  // The image is dropped only when the callback reports it missing; without a callback the name is
  // kept.
  if (!W.BackgroundImage.empty() && Context.FileExists && !Context.FileExists(W.BackgroundImage))
    W.BackgroundImage.clear();
  ReadStep(Ini, Section, Name, St::Tow, V);

  // Compared only now because the own section may have set CarColor a second time.
  Result.DefaultCarColorChanged = S.DefaultCarColor != Result.OldDefaultCarColor;
  return Result;
}

void SaveMapSettings(IniFile& Ini, std::string_view Name, bool Primary, const TMapWindowSettings& WIn,
                     const TMapSharedSettings& SIn, bool HasFlag) {
  // The rows reach the values through mutable references; nothing is changed.
  TMapWindowSettings W = WIn;
  TMapSharedSettings S = SIn;
  TMapValues V{W, S};
  // Erasing first removes keys that this save will not write, such as the DockSite of a window
  // that now floats. The primary's values in "TrackMap" are overwritten key by key instead, so
  // keys the saver leaves out, BackgroundImage among them, survive there.
  if (Ini.SectionExists(Name)) Ini.EraseSection(Name);

  // Docked follows from the dock site and not from W.Docked, so the two keys cannot disagree in
  // the file.
  Ini.WriteBool(Name, "Docked", !W.DockSite.empty());
  if (!W.DockSite.empty()) Ini.WriteString(Name, "DockSite", W.DockSite);
  Ini.WriteBool(Name, "Visible", W.Visible);
  // The pointer is used unchecked, so these four keys must stay in the table.
  for (const char* Key : {"Top", "Left", "Width", "Height"}) WriteRow(Ini, Name, *FindMapSettingRow(Key), V);

  const std::string_view MapSection = Primary ? std::string_view(kTrackMap) : Name;
  for (const char* Key : kWriteOrder) {
    const TMapSettingRow* Row = nullptr;
    // Matched with exact case, unlike FindMapSettingRow; a listed key that has no row is skipped.
    for (const TMapSettingRow& Candidate : kRows)
      if (std::string_view(Candidate.Key) == Key) Row = &Candidate;
    if (!Row) continue;
    if (Row->WriteTo == Wr::PrimaryOnly && !Primary) continue;
    // Left unwritten, the flag position of a map other than the primary comes from "TrackMap" at
    // the next load.
    if (!HasFlag && (std::string_view(Key) == "FlagLeft" || std::string_view(Key) == "FlagTop")) continue;
    // Only the bare name is stored. The folder stands under Path, and the loader joins the two
    // again.
    if (std::string_view(Key) == "filename") {
      Ini.WriteString(MapSection, Key, FileNamePart(S.MapFileName));
      continue;
    }
    WriteRow(Ini, MapSection, *Row, V);
  }
}

int32_t RecolourDefaultCars(uint32_t OldColor, uint32_t NewColor) {
  // The mutex is recursive, so a caller that already holds it on this thread may call this.
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  int32_t Count = 0;
  if (OldColor != NewColor) {
    for (TCompetitorInfo& Car : LiveCompetitors) {
      // Cars are matched by colour alone: one whose own colour happens to equal the old default
      // changes too.
      if (Car.CarColor != OldColor) continue;
      Car.CarColor = NewColor;
      ++Count;
    }
  }
  // Set even when both colours are equal and the loop was skipped.
  DefaultCarColor = NewColor;
  return Count;
}
