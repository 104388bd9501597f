/*
 * Translates between what the user types on the map pages and the values behind them. Typed
 * numbers use the user's decimal separator, while field values travel as text with a "." and
 * enough digits to be read back exactly. An edit of the track map page becomes a TMapWrite, a list
 * of field values and operation names for the caller to carry out, and MapEditText makes the way
 * back. The GPS functions instead change the caller's values directly, from all texts at once or
 * by one key press.
 */
#include "windows/setup/core/MapPages.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"

// ---- Opacity ----------------------------------------------------------------

TMapWindowAlpha WindowAlphaOfPercent(int32_t Percent) {
  // 50 percent is 127.5, which rounds to the even 128. Blend is off at both ends, alpha 0 and
  // alpha 255.
  const int32_t Alpha = static_cast<int32_t>(RoundHalfEven(Percent * 255.0 / 100.0));
  return {Alpha, Alpha != 0 && Alpha != 255};
}

// Integer division cuts the fraction: 128 gives 12800 / 255 = 50, and 252 gives 98.
int32_t WindowOpacityOfAlpha(int32_t Alpha) { return Alpha * 100 / 255; }

// Takes a fraction of a percent, unlike the window's opacity, and rounds half to even: 50 gives
// 128.
int32_t CarAlphaOfPercent(double Percent) { return static_cast<int32_t>(RoundHalfEven(Percent / 100.0 * 255.0)); }

// Rounds where WindowOpacityOfAlpha cuts, so 252 gives 99 here.
int32_t CarOpacityOfAlpha(int32_t CarAlpha) { return static_cast<int32_t>(RoundHalfEven(CarAlpha / 255.0 * 100.0)); }

// ---- Number texts --------------------------------------------------------------

char UserDecimalSeparator() { return LocaleDecimalSeparator(); }

// Value is written only on success, so a caller keeps its old number when the text is refused.
// Infinities and NaN count as unreadable.
bool ReadUserReal(const std::string& Text, double& Value) {
  double V = 0;
  if (!TryStrToFloat(Trim(Text), V, UserDecimalSeparator()) || !std::isfinite(V)) return false;
  Value = V;
  return true;
}

bool ReadUserWhole(const std::string& Text, int32_t& Value) { return TryStrToInt(Trim(Text), Value); }

namespace {

// Replaces only ".", so Text must arrive with that as its decimal mark.
std::string WithSeparator(std::string Text, char Separator) {
  if (Separator != '.')
    for (char& C : Text)
      if (C == '.') C = Separator;
  return Text;
}

}  // namespace

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. Trailing zeros
// are dropped, and very large or small values take an exponent.
std::string UserGeneralText(double Value) {
  char Buffer[40];
  std::snprintf(Buffer, sizeof Buffer, "%.15G", Value);
  return WithSeparator(Buffer, UserDecimalSeparator());
}

// A negative Decimals is treated as 0 here; the general form is chosen by the caller, as
// MapEditText does.
std::string UserFixedText(double Value, int32_t Decimals) {
  return FormatFixed(Value, Decimals < 0 ? 0 : Decimals, UserDecimalSeparator());
}

bool ReadPortReal(const std::string& Text, double& Value) { return TryStrToFloat(Trim(Text), Value); }

// Seventeen significant digits are enough to restore any double exactly, so 0.1 is written as
// 0.10000000000000001. This form is for fields, not for showing.
std::string PortRealText(double Value) {
  char Buffer[40];
  std::snprintf(Buffer, sizeof Buffer, "%.17g", Value);
  return Buffer;
}

// ---- Track map page ---------------------------------------------------------

const std::vector<TMapOptionRow>& MapOptionRows() {
  static const std::vector<TMapOptionRow> Rows = {
      {"ckHideInactive", "Hide Inactive", "mnuHideInactive", true, false},
      {"ckHideSpeedTraps", "Hide Speed Traps", "mnuHideSpeedTraps", true, false},
      {"ckHidePitCars", "Hide Pit Cars", "mnuHidePitCars", true, false},
      {"ckShowOverTake", "Show OverTake", "mnuShowOverTake", true, false},
      {"ckFlashTeamCar", "Highlight Team Car", "mnuFlashTeamCar", true, false},
      {"ckFlashLeader", "Flash Leader Under Caution", "mnuFlashLeaderUnderCaution", true, false},
      {"ckSideBySide", "Side By Side", "mnuSideBySide", true, false},
      {"ckFreeFlow", "Free Flow", "mnuFreeFlow", true, false},
      {"ckSpacing", "Spacing", "mnuSpacing", true, false},
      {"ckPostPitCar", "Post Pit Car", "mnuDisplayPostPitCar", true, false},
      {"ckPaceCars", "Pace Cars", "mnuShowPaceCars", true, false},
      {"ckTrackFlag", "Track=Flag Color", "mnuTrackFlag", true, false},
      {"ckTrackData", "Track Data Points", "mnuTrackDataPoints", false, false},
      {"ckHighlightSlowCars", "Highlight Slow Cars", "mnuHighlightSlowCars", true, false},
      {"ckHighlightSlowCarsInSection", "Highlight Slow Cars in Section", "mnuHighlightSlowCarsinSection", true, false},
      {"ckTelemetryLapDistance", "Telemetry Lapdistance", "mnuTelemetryLapDistance", false, false},
      {"ckTelemetrySpeed", "Telemetry Speed", "mnuTelemetryCarSpeed", false, false},
      {"ckHighlightYellowPitStops", "Highlight Yellow Pit Stops", "mnuHighlightYellowPitStop", true, false},
      {"ckLeaderOnTrack", "Leader On Track", "mnuLeaderOnTrack", true, false},
      {"ckSectionLabels", "Section Labels", "mnuSectionLabels", true, true},
      {"ckTimelineLabels", "Timeline Labels", "mnuTimeLineLabels", true, true},
      {"ckTrackTemperatures", "Track Temperatures", "mnuTrackTemperatures", true, false},
  };
  return Rows;
}

// Each row fills just one of its last two columns: a colour or a font. The number after "Delta:"
// runs from 0 to 4 over the five delta rows. labDefaultColor names no item of its own.
const std::vector<TMapLabelRow>& MapLabelRows() {
  static const std::vector<TMapLabelRow> Rows = {
      {"labMapFont", "Map Font", "mnuMapFont", "", "MapFont"},
      {"labCarFont", "Car Font", "mnuSetCarFont", "", "CarFont"},
      {"labCustomFont", "Custom Label Font", "mnuCustomLabelFont", "", "CustomFont"},
      {"labTrackTemperature", "Track Temperature Font", "mnuTrackTemperatureFont", "", "TemperatureFont"},
      {"labDefaultColor", "Default Car Color", "", "DefaultCarColor", ""},
      {"labLeaderColor", "Leader Color", "mnuLeaderColor", "LeaderColor", ""},
      {"labSlowColor", "Lapped Car Color", "mnuSlowColor", "SlowColor", ""},
      {"labTeamCarColor", "Team Car Color", "mnuTeamColor", "TeamCarColor", ""},
      {"labBackgroundColor", "Track Background", "mnuBackgroundColor", "BGColor", ""},
      {"labLabelColor", "Label Color", "mnuLabelColor", "LabelColor", ""},
      {"labSetTrackColor", "Track Color", "mnuTrackColor", "TrackColor", ""},
      {"labPitColor", "Pit Color", "mnuPitColor", "PitColor", ""},
      {"labPPSCarColor", "Post Pit Color", "mnuPostPitColor", "PostPitCarColor", ""},
      {"labDeltaR1Color", "Delta R1 Color", "mnuDeltaR1", "Delta:0", ""},
      {"labDeltaR2Color", "Delta R2 Color", "mnuDeltaR2", "Delta:1", ""},
      {"labDeltaR3Color", "Delta R3 Color", "mnuDeltaR3", "Delta:2", ""},
      {"labDeltaRColor", "Delta R Color", "mnuDeltaR", "Delta:3", ""},
      {"labDeltaGColor", "Delta G Color", "mnuDeltaG", "Delta:4", ""},
  };
  return Rows;
}

const char* DefaultColorCommand(bool ResetAll) { return ResetAll ? "mnuResetCarColors" : "mnuDefaultColor"; }

// The last column is the count of decimals and matters only to the Real kind, where -1 asks for
// the general form. Field names go into the write exactly as spelled here, "SlowTheshold"
// included, so respelling one changes which field is addressed.
const std::vector<TMapEditRow>& MapEditRows() {
  static const std::vector<TMapEditRow> Rows = {
      {"edtMapRefreshInterval", "Refresh Interval", "RefreshInterval", TMapEditKind::Interval, 0},
      {"edtCautionSpeed", "Caution Speed", "CautionSpeed", TMapEditKind::Real, 1},
      {"edtMapTransparency", "Window Opacity", "WindowAlpha", TMapEditKind::Opacity, 0},
      {"edtCarTransparency", "Car Opacity", "CarAlpha", TMapEditKind::CarOpacity, 0},
      {"edtMinimumSpacing", "Minimum Spacing", "MinSpacing", TMapEditKind::Real, 2},
      {"edtTrackWidth", "Track Width", "TrackWidth", TMapEditKind::TrackWidth, 0},
      {"edtSlowThreshold", "Slow Threshold", "SlowTheshold", TMapEditKind::Real, -1},
  };
  return Rows;
}

// An empty result means the text was refused and nothing is to be written. Otherwise Fields holds
// names with values in the "." form, and Operations the names of the actions that go with them.
std::optional<TMapWrite> MapEditWrite(const TMapEditRow& Row, const std::string& Text) {
  TMapWrite W;
  switch (Row.Kind) {
    // Fractions are accepted and rounded half to even, so 250.5 becomes 250. The limit of 2.0e9
    // keeps the rounded number within 32 bits.
    case TMapEditKind::Interval: {
      double V = 0;
      if (Trim(Text).empty() || !ReadUserReal(Text, V) || std::fabs(V) > 2.0e9) return std::nullopt;
      W.Fields.push_back({Row.Field, std::to_string(RoundHalfEven(V))});
      W.Operations.push_back("RefreshInterval");
      return W;
    }
    // Changes only the notation: with "," as the user's separator, "2,5" is written as "2.5".
    case TMapEditKind::Real: {
      double V = 0;
      if (!ReadUserReal(Text, V)) return std::nullopt;
      W.Fields.push_back({Row.Field, PortRealText(V)});
      return W;
    }
    // One number sets two fields that must agree: "50" writes WindowAlpha 128 and AlphaBlend 1,
    // "100" writes 255 and 0. The range check keeps the scaled value far inside 32 bits.
    case TMapEditKind::Opacity: {
      int32_t P = 0;
      if (!ReadUserWhole(Text, P) || P < -1000000 || P > 1000000) return std::nullopt;
      const TMapWindowAlpha A = WindowAlphaOfPercent(P);
      W.Fields.push_back({"WindowAlpha", std::to_string(A.Alpha)});
      W.Fields.push_back({"AlphaBlend", A.Blend ? "1" : "0"});
      W.Operations.push_back("ApplyWindowAlpha");
      return W;
    }
    // The limit comes before the conversion because casting a double outside the int32_t range is
    // undefined. "40" writes 102.
    case TMapEditKind::CarOpacity: {
      double P = 0;
      if (!ReadUserReal(Text, P) || std::fabs(P) > 1.0e6) return std::nullopt;
      W.Fields.push_back({Row.Field, std::to_string(CarAlphaOfPercent(P))});
      return W;
    }
    // The redraw is requested with each accepted width, even an unchanged one.
    case TMapEditKind::TrackWidth: {
      int32_t V = 0;
      if (!ReadUserWhole(Text, V)) return std::nullopt;
      W.Fields.push_back({Row.Field, std::to_string(V)});
      W.Operations.push_back("DrawTrackMap");
      return W;
    }
  }
  return std::nullopt;
}

// The inverse of MapEditWrite, reading the field's "." form and giving the user's. An unreadable
// field shows as an empty edit. Opacity, interval and width drop any fraction before they are
// shown, so an interval of "249.9" gives 249.
std::string MapEditText(const TMapEditRow& Row, const std::string& FieldValue) {
  double V = 0;
  if (!ReadPortReal(FieldValue, V)) return "";
  switch (Row.Kind) {
    case TMapEditKind::Opacity:
      return std::to_string(WindowOpacityOfAlpha(static_cast<int32_t>(V)));
    case TMapEditKind::CarOpacity:
      return std::to_string(CarOpacityOfAlpha(static_cast<int32_t>(V)));
    case TMapEditKind::Interval:
    case TMapEditKind::TrackWidth:
      return std::to_string(static_cast<int64_t>(V));
    case TMapEditKind::Real:
      // For 2.5, Decimals 2 gives 2.50 and -1 gives 2.5, each with the user's separator.
      return Row.Decimals < 0 ? UserGeneralText(V) : UserFixedText(V, Row.Decimals);
  }
  return "";
}

std::string RefreshIntervalText(int32_t Interval) { return "Refresh (" + std::to_string(Interval) + " ms)"; }

// ---- GPS Map page ------------------------------------------------------------

const std::vector<TGpsEdit>& GpsEdits() {
  // GpsEditText and NudgeGps compare against these edit names as literals, so a renamed edit has
  // to be changed there too.
  static const std::vector<TGpsEdit> Edits = {
      {"edtSFLongitude", "SF Longitude", "SF_Longitude"},
      {"edtSFLatitude", "SF Latitude", "SF_Latitude"},
      {"edtLongitudeScale", "Longitude Scale", "LongitudeScale"},
      {"edtLatitudeScale", "Latitude Scale", "LatitudeScale"},
      {"edtGPSRotationAdjustment", "Rotation Adjustment", "RotationAdjustment"},
      {"edtMapRotation", "Map Rotation", "Angle"},
  };
  return Edits;
}

// The rotation adjustment is held in radians and shown in degrees, so pi / 2 shows as 90; Angle is
// shown unconverted. An unknown name gives an empty text.
std::string GpsEditText(const TGpsValues& G, double Angle, const std::string& Edit) {
  if (Edit == "edtSFLongitude") return UserGeneralText(G.SFLongitude);
  if (Edit == "edtSFLatitude") return UserGeneralText(G.SFLatitude);
  if (Edit == "edtLongitudeScale") return UserGeneralText(G.LongitudeScale);
  if (Edit == "edtLatitudeScale") return UserGeneralText(G.LatitudeScale);
  if (Edit == "edtGPSRotationAdjustment") return UserGeneralText(G.RotationAdjustment * 180.0 / std::numbers::pi);
  if (Edit == "edtMapRotation") return UserGeneralText(Angle);
  return "";
}

// Texts are taken in a fixed order and the first unreadable one ends the commit. If LongitudeScale
// cannot be read, the two SF values are already stored, while both scales, the rotation and Angle
// keep their old values.
void CommitGps(TGpsValues& G, double& Angle, TGpsTexts& Texts) {
  double V = 0;
  if (!ReadUserReal(Texts.SFLongitude, V)) return;
  G.SFLongitude = V;
  if (!ReadUserReal(Texts.SFLatitude, V)) return;
  G.SFLatitude = V;
  if (!ReadUserReal(Texts.LongitudeScale, V)) return;
  G.LongitudeScale = V;
  if (!ReadUserReal(Texts.LatitudeScale, V)) return;
  G.LatitudeScale = V;
  // The text is rewritten along with the value, so the edit shows the default that was really
  // stored.
  if (G.LatitudeScale <= 0) {
    G.LatitudeScale = kDefaultLatitudeScale;
    Texts.LatitudeScale = UserFixedText(kDefaultLatitudeScale, 0);
  }
  if (!ReadUserReal(Texts.RotationAdjustment, V)) return;
  // Degrees back to radians: 90 is stored as about 1.5708.
  G.RotationAdjustment = V / 180.0 * std::numbers::pi;
  if (ReadUserReal(Texts.MapRotation, V)) Angle = V;
}

// Returns the name of the edit whose value changed, so the caller knows which text to renew; an
// empty name means the key did nothing. Without Ctrl no key acts, and Shift makes the step ten
// times larger.
std::string NudgeGps(TGpsValues& G, const std::string& Edit, TNudgeKey Key, bool Ctrl, bool Shift) {
  if (!Ctrl) return "";
  const double F = Shift ? 10.0 : 1.0;
  // The step is in radians: 0.01 appears in the edit as about 0.573 degrees, or 5.73 with Shift.
  // Left and Right do nothing here.
  if (Edit == "edtGPSRotationAdjustment") {
    if (Key == TNudgeKey::Up) G.RotationAdjustment += F / 100.0;
    else if (Key == TNudgeKey::Down) G.RotationAdjustment -= F / 100.0;
    else return "";
    return "edtGPSRotationAdjustment";
  }
  // The key picks the axis, not the edit the user is in: Up in edtLongitudeScale raises
  // LatitudeScale and returns "edtLatitudeScale". A step is 100, or 1000 with Shift.
  if (Edit == "edtLongitudeScale" || Edit == "edtLatitudeScale") {
    switch (Key) {
      case TNudgeKey::Left: G.LongitudeScale -= 100.0 * F; return "edtLongitudeScale";
      case TNudgeKey::Right: G.LongitudeScale += 100.0 * F; return "edtLongitudeScale";
      case TNudgeKey::Up: G.LatitudeScale += 100.0 * F; return "edtLatitudeScale";
      case TNudgeKey::Down: G.LatitudeScale -= 100.0 * F; return "edtLatitudeScale";
    }
  }
  // Same pairing of keys and axes at a much finer step: Ctrl+Right takes a longitude of -86.234567
  // to -86.234566, and Shift moves it by 0.00001.
  if (Edit == "edtSFLongitude" || Edit == "edtSFLatitude") {
    switch (Key) {
      case TNudgeKey::Left: G.SFLongitude -= F / 1000000.0; return "edtSFLongitude";
      case TNudgeKey::Right: G.SFLongitude += F / 1000000.0; return "edtSFLongitude";
      case TNudgeKey::Up: G.SFLatitude += F / 1000000.0; return "edtSFLatitude";
      case TNudgeKey::Down: G.SFLatitude -= F / 1000000.0; return "edtSFLatitude";
    }
  }
  // edtMapRotation ends here, as it has no nudge keys.
  return "";
}
