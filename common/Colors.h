#pragma once
// Colour arithmetic on Windows colour values (0x00BBGGRR: red in the low
// byte). Symbolic system colours carry 0x80 in the top byte and the index of
// the theme colour in the low byte; only ContrastColor resolves them, every
// other routine expects a plain red-green-blue value. All routines are
// stateless and safe on any thread.

#include <cstdint>
#include <string_view>

using TColor = uint32_t;

// Symbolic theme colours (the indexes of the classic system colour table).
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;

constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// Resolves a symbolic theme colour to its current red-green-blue value; a
// plain colour is returned without its fourth byte. The window layer installs
// a resolver that reads the active theme; until then a light default theme is
// used (window white, button face 0xF0F0F0, texts black).
using SystemColorResolver = TColor (*)(int index);
void SetSystemColorResolver(SystemColorResolver resolver);  // nullptr restores the default
TColor ColorToRGB(TColor color);

struct THsv {
  double Hue = 0;         // degrees, 0 to under 360
  double Saturation = 0;  // percent, 0..100
  double Value = 0;       // percent, 0..100: the brightness measure below
};

// Hue in degrees (0..360), saturation as a fraction (0..1), value in percent
// (0..100). Hues outside 0..360 are wrapped into that range.
TColor HsvToColor(double hue, double saturation, double value);
// The value is the weighted brightness (red + 2 x green + blue) / 4 on a
// 0..100 scale, not the largest channel; a grey has saturation 0, hue 300.
THsv RgbToHsv(uint8_t red, uint8_t green, uint8_t blue);
THsv ColorToHsv(TColor color);
// Hue, saturation and lightness as fractions 0..1.
TColor HslToColor(float hue, float saturation, float lightness);

// Six hexadecimal digits, red first ("FF8000" is orange), without "#".
// False when the text is shorter or a pair is not hexadecimal.
bool TryHtmlColorToColor(std::string_view text, TColor& color);
TColor HtmlColorToColor(std::string_view text, TColor fallback);

// Each channel c becomes c + pct% of c (black stays black), capped at 255.
TColor LightenColor(TColor color, int percent);
// Each channel is raised by pct% of full scale (lifts black too), capped at 255.
TColor AddBrightness(TColor color, int percent);
// Each channel c becomes c - pct% of c, not below 0.
TColor DarkenColor(TColor color, int percent);

// (red + 2 x green + blue) / 4 on a 0..100 scale.
double ColorBrightness(TColor color);

// The text colour to draw on `background`: the proposed colour when its
// brightness differs from the background's by 51 or more; else, on a dark
// background (brightness below 50), black becomes white and other colours are
// lightened by 25%; on a light one, white becomes black and other colours are
// darkened by 25%. Both colours may be symbolic; the result is a plain value.
TColor ContrastColor(TColor background, TColor proposed);
