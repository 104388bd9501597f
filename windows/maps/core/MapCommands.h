#pragma once
// The plain rules of the map window's menu commands: what an answer to a
// number command stores, how "Hide Car" reads its list and changes a car's
// status, how a new default car colour reaches the cars, the team colour's
// follower, the custom label count, the double click's turn, the picture
// format of "Save" > "Image", the flag picture's drag and the border a
// window takes. The window asks the questions and holds FeedBufferLock
// where the model is written; these functions only decide.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/RecordsFwd.h"
#include "windows/maps/core/TrackMapData.h"

// ---- Number commands -------------------------------------------------------

// The integer values a number command sets; each has the lowest value the
// drawing can use.
enum class TMapNumber {
  SmoothFactor,  // "Smoothing": the drawing divides by it, at least 1
  TrackWidth,    // "Track Width": a band width, at least 0
  EdgeWidth,     // the outline width of "Tire Type" and "Pass Around Eligible", at least 0
  PostPitSize,   // "> Post Pit Size" (the trimmed answer)
  CustomLabels,  // the number of custom labels, at least 0
};

// The lowest value a number command accepts.
int32_t MapNumberMinimum(TMapNumber Kind);

// The answer as the value to store: none when it is not a whole number or
// lies below the command's minimum (the value then stays as it is).
std::optional<int32_t> MapNumberAnswer(TMapNumber Kind, const std::string& Answer);

// "Set Caution Speed" and "> Minimum Spacing": a decimal number in the
// program's number format; none when the text is not one.
std::optional<double> MapDecimalAnswer(const std::string& Answer);

// The message of a caution speed that is not a number.
inline constexpr const char* kCautionSpeedMessage = "Failed to set caution speed, please enter numeric mph";

// The default texts of the two decimal commands: the caution speed as the
// number format writes it, the minimum spacing with two decimals.
std::string CautionSpeedText(double Speed);
std::string MinSpacingText(double Spacing);

// ---- Cars --------------------------------------------------------------------

// "Hide Car": blanks become ",", the text is split at ",". Empty entries
// stay in the list (they find no car).
std::vector<std::string> HideCarEntries(const std::string& Answer);

// Whether a car of this status is shown again by "Hide Car" (asked for its
// new status) rather than hidden: its status is neither exactly "Active"
// nor, upper-cased, "IN PIT".
bool HideCarAsksStatus(const std::string& Status);

// The status of a hidden car: "Active" becomes "(Active)".
std::string HiddenCarStatus(const std::string& Status);

// The prompt of the status question for a car already hidden.
std::string ChangeCarStatusPrompt(const std::string& Status);

// A new default car colour: a reset gives every car the new colour, else
// only the cars that had the old one take it. Returns how many changed.
// The caller holds FeedBufferLock.
int32_t ApplyDefaultCarColor(ArrayOfCompetitors& Cars, uint32_t OldColor, uint32_t NewColor, bool Reset);

// "Team Color": the post-pit colour follows the team colour while it was
// never set apart from it.
void ApplyTeamColor(uint32_t& TeamCarColor, uint32_t& PostPitCarColor, uint32_t NewColor);

// ---- Track -------------------------------------------------------------------

// The caption of "Set S/F" after the lines were set.
std::string SetSFCaption(const std::string& ControlLine, const std::string& PitControlLine);

// "Clear Custom Labels": the list cut to Count entries, then grown to it
// one label at a time at (0, 0) with a copy of the window's custom label
// font and the caption Caption(k) asks for (k the label's 1-based number).
// A negative count changes nothing and returns false.
bool ResizeCustomLabels(std::vector<TLabelLocations>& Labels, int32_t Count, const TLabelFont& CustomFont,
                        const std::function<std::string(int32_t Number)>& Caption);

// The caption question of a new custom label: its title and default.
std::string CustomLabelTitle(int32_t Number);

// The double click's turn: to the next multiple of 45 degrees, 0 after 315.
double NextMapAngle(double Angle);

// "Save" > "Image": a PNG picture when the name holds ".png" as typed,
// otherwise a bitmap file.
bool SavesAsPng(const std::string& FileName);

// ---- Window ------------------------------------------------------------------

// The flag picture's drag: the press remembers where it began, a move gives
// the picture's new place, the release ends it.
struct TFlagDrag {
  int32_t X = -1, Y = -1;
  void Press(int32_t MouseX, int32_t MouseY) {
    X = MouseX;
    Y = MouseY;
  }
  bool Active() const { return X != -1 && Y != -1; }
  // The picture's new top-left from its current one; none while no drag runs.
  std::optional<std::pair<int32_t, int32_t>> Move(int32_t MouseX, int32_t MouseY, int32_t Left, int32_t Top) const {
    if (!Active()) return std::nullopt;
    return std::make_pair(MouseX + Left - X, MouseY + Top - Y);
  }
  void Release() { X = Y = -1; }
};

// The border "Hide Borders" gives a window.
enum class TMapBorder { None, ToolWindow, Sizeable };
TMapBorder MapBorderFor(bool HideBorders, bool Docked);
