#pragma once
// The rules of the setup dialog's "Track map" and "GPS Map" pages as plain
// code: the opacity conversions, the option boxes and colour labels with
// the map window's items they mirror, the number texts in the user's
// notation, and the GPS commit and nudges over the calibration values.
//
//   TMapWindowAlpha A = WindowAlphaOfPercent(50);   // {128, true}
//   TGpsValues G{...};
//   NudgeGps(G, "edtGPSRotationAdjustment", TNudgeKey::Up, true, true);  // +0.1 rad

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ---- Opacity ----------------------------------------------------------------
struct TMapWindowAlpha {
  int32_t Alpha = 255;
  bool Blend = false;  // off at 0 and 255: the window stays fully visible
  bool operator==(const TMapWindowAlpha&) const = default;
};
// "Window Opacity" percent: alpha Round(p x 255 / 100), blending on only
// strictly between 0 and 255.
TMapWindowAlpha WindowAlphaOfPercent(int32_t Percent);
// The percent an alpha shows: alpha x 100 div 255.
int32_t WindowOpacityOfAlpha(int32_t Alpha);
// "Car Opacity" percent: CarAlpha Round(p / 100 x 255), shown back as
// Round(CarAlpha / 255 x 100).
int32_t CarAlphaOfPercent(double Percent);
int32_t CarOpacityOfAlpha(int32_t CarAlpha);

// ---- Number texts --------------------------------------------------------------
// The user's decimal separator (the locale's).
char UserDecimalSeparator();
// A real or whole number typed by the user (blanks around allowed).
bool ReadUserReal(const std::string& Text, double& Value);
bool ReadUserWhole(const std::string& Text, int32_t& Value);
// General number format (shortest form of 15 significant digits), and fixed
// notation with Decimals decimals, in the user's notation.
std::string UserGeneralText(double Value);
std::string UserFixedText(double Value, int32_t Decimals);
// The program's own notation, as the windows hand their values over.
bool ReadPortReal(const std::string& Text, double& Value);
std::string PortRealText(double Value);

// ---- Track map page ---------------------------------------------------------
struct TMapOptionRow {
  const char* Box;
  const char* Caption;
  const char* Item;     // the map window's item
  bool Loaded;          // false: the box is disabled and never loaded
  bool KeepHandler;     // loaded with its click handler attached
};
// In the order the boxes are copied into their items.
const std::vector<TMapOptionRow>& MapOptionRows();

struct TMapLabelRow {
  const char* Label;
  const char* Caption;
  const char* Command;  // the map window's item the double click runs
  const char* Color;    // the map's colour field ("" none; "Delta:n" the program's delta colour n)
  const char* Font;     // the map's font field ("" none)
};
const std::vector<TMapLabelRow>& MapLabelRows();
// "Default Car Color": Yes resets every car, No only the default ones.
const char* DefaultColorCommand(bool ResetAll);

// The numeric edits of the page and the map values they write.
enum class TMapEditKind { Interval, Real, Opacity, CarOpacity, TrackWidth };
struct TMapEditRow {
  const char* Edit;
  const char* Caption;
  const char* Field;    // the map window's settings key
  TMapEditKind Kind;
  int32_t Decimals;     // shown with these decimals; -1 general format
};
const std::vector<TMapEditRow>& MapEditRows();
// What one edit's text writes: the fields and values, in order, and the
// operations the map runs then. Empty when the text is not read (nothing
// changes); "Refresh Interval" with an empty text does nothing either.
struct TMapWrite {
  std::vector<std::pair<std::string, std::string>> Fields;
  std::vector<std::string> Operations;
};
std::optional<TMapWrite> MapEditWrite(const TMapEditRow& Row, const std::string& Text);
// The text an edit shows for the map's field value (program notation).
std::string MapEditText(const TMapEditRow& Row, const std::string& FieldValue);
// The refresh item's caption for an interval.
std::string RefreshIntervalText(int32_t Interval);

// ---- GPS Map page ------------------------------------------------------------
struct TGpsValues {
  double SFLongitude = 0;
  double SFLatitude = 0;
  double LongitudeScale = 0;
  double LatitudeScale = 111320;
  double RotationAdjustment = 0;  // radians
};
struct TGpsEdit {
  const char* Edit;
  const char* Caption;
  const char* Field;  // the map port's field
};
// The six edits in page order ("Map Rotation" is the map's "Angle").
const std::vector<TGpsEdit>& GpsEdits();
constexpr double kDefaultLatitudeScale = 111320;
// The text an edit shows (the rotation adjustment in degrees).
std::string GpsEditText(const TGpsValues& G, double Angle, const std::string& Edit);
// The commit on leaving a GPS edit: the four values read in order, each
// stored as read; a latitude scale of 0 or below becomes 111320 (its edit
// then shows "111320"); the rotation adjustment read in degrees; the map
// rotation read into Angle. An unreadable text of the first five ends the
// reading there; an unreadable map rotation leaves Angle.
struct TGpsTexts {
  std::string SFLongitude, SFLatitude, LongitudeScale, LatitudeScale, RotationAdjustment, MapRotation;
};
void CommitGps(TGpsValues& G, double& Angle, TGpsTexts& Texts);
// A key in a GPS edit: only with Ctrl, by 10 with Shift. The edit whose
// value changed ("" none).
enum class TNudgeKey { Left, Right, Up, Down };
std::string NudgeGps(TGpsValues& G, const std::string& Edit, TNudgeKey Key, bool Ctrl, bool Shift);
