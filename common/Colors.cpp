/*
 * Converts colours between packed channels, hue-based models and six-digit hexadecimal text, and
 * picks a text colour that stands off from a background. The arithmetic splits a colour into
 * bytes, works in floating point and packs the result with RGBColor, which leaves the top byte
 * zero. ContrastColor joins the parts: it resolves both colours through ColorToRGB, compares their
 * brightness and falls back on LightenColor or DarkenColor. The one shared state is the atomic
 * resolver pointer.
 */
#include "common/Colors.h"

#include <atomic>
#include <cmath>

#include "common/Numeric.h"

namespace {

// A light theme's values of the classic system colour table.
TColor DefaultSystemColor(int index) {
  switch (index) {
    case 5:   // window background
    case 14:  // highlighted text
      return 0xFFFFFF;
    case 13:  // highlight
      return RGBColor(0, 120, 215);
    case 15:  // button face
      return 0xF0F0F0;
    case 8:   // window text
    case 18:  // button text
    case 7:   // menu text
      return 0x000000;
    case 4:  // menu
      return 0xF0F0F0;
    case 16:  // button shadow
      return 0xA0A0A0;
    case 17:  // grey text
      return 0x6D6D6D;
    default:
      return 0xFFFFFF;
  }
}

std::atomic<SystemColorResolver> gResolver{nullptr};

// Takes the wide integer so that the limit applies before narrowing; a bare cast would turn 275
// into 19.
uint8_t ClampChannel(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

float HueToChannel(float m1, float m2, float x) {
  // HslToColor passes the hue plus or minus a third, so it can leave 0..1; subtracting the floor
  // brings -0.2 back to 0.8.
  x = x - std::floor(x);
  if (6.0f * x < 1.0f) return m1 + (m2 - m1) * 6.0f * x;
  if (2.0f * x < 1.0f) return m2;
  if (3.0f * x < 2.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - x) * 6.0f;
  return m1;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetSystemColorResolver(SystemColorResolver resolver) { gResolver.store(resolver); }

TColor ColorToRGB(TColor color) {
  if ((color & 0xFF000000u) == clSystemColor) {
    // Loaded once, so the null test and the call see the same pointer even if another thread swaps
    // the resolver in between.
    SystemColorResolver r = gResolver.load();
    const int index = static_cast<int>(color & 0xFF);
    return (r ? r(index) : DefaultSystemColor(index)) & 0xFFFFFFu;
  }
  return color & 0xFFFFFFu;
}

TColor HsvToColor(double hue, double saturation, double value) {
  double r, g, b;
  if (saturation == 0) {
    r = g = b = value;
  } else {
    if (std::isnan(hue)) hue = 0;
    // The inner fmod keeps the sign of a negative hue, hence the added turn and the second fmod:
    // -30 becomes 330.
    if (hue < 0 || hue > 360) hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    // Exactly 360 passes the range test above; left alone it would be sector 6, fall into the
    // default case and turn red into magenta.
    if (hue == 360) hue = 0;
    const double sector = hue / 60.0;
    const int64_t i = Trunc(sector);
    const double f = sector - static_cast<double>(i);
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (i) {
      case 0:
        r = value, g = t, b = p;
        break;
      case 1:
        r = q, g = value, b = p;
        break;
      case 2:
        r = p, g = value, b = t;
        break;
      case 3:
        r = p, g = q, b = value;
        break;
      case 4:
        r = t, g = p, b = value;
        break;
      // Sector 5, hues from 300 to under 360. Being the default, it also makes sure r, g and b are
      // set on every path.
      default:
        r = value, g = p, b = q;
        break;
    }
  }
  auto channel = [](double c) { return static_cast<uint8_t>(Trunc(c / 100.0 * 255.0) & 0xFF); };
  return RGBColor(channel(r), channel(g), channel(b));
}

// The result does not feed straight back into HsvToColor: saturation is a percentage here and a
// fraction there, and Value is not the largest channel.
THsv RgbToHsv(uint8_t red, uint8_t green, uint8_t blue) {
  const double r = red, g = green, b = blue;
  const double mx = std::fmax(r, std::fmax(g, b));
  const double mn = std::fmin(r, std::fmin(g, b));
  const double delta = mx - mn;
  const double sat = mx == 0 ? 0 : delta * 255.0 / mx;
  double hue;
  // A grey has delta 0, which the other branches would divide by. Its -1 becomes -60 below and
  // then 300.
  if (sat == 0)
    hue = -1;
  else if (r == mx)
    hue = (g - b) / delta;
  else if (g == mx)
    hue = (b - r) / delta + 2;
  else
    hue = (r - g) / delta + 4;
  hue *= 60;
  // Reds leaning to blue come out negative: (255, 0, 128) gives about -30, stored as 330.
  if (hue < 0) hue += 360;
  THsv out;
  out.Hue = hue;
  out.Saturation = sat * 100.0 / 255.0;
  // Green counts twice, so pure green has the value 50 and pure red or blue 25.
  out.Value = ((r + b + 2 * g) / 4.0) * 100.0 / 255.0;
  return out;
}

THsv ColorToHsv(TColor color) { return RgbToHsv(RedOf(color), GreenOf(color), BlueOf(color)); }

TColor HslToColor(float hue, float saturation, float lightness) {
  if (saturation == 0) {
    const auto v = static_cast<uint8_t>(RoundHalfEven(lightness * 255.0f) & 0xFF);
    return RGBColor(v, v, v);
  }
  // m2 is the highest and m1 the lowest level a channel can take; HueToChannel ramps between them.
  const float m2 = lightness <= 0.5f ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const float m1 = 2 * lightness - m2;
  auto channel = [&](float x) { return static_cast<uint8_t>(RoundHalfEven(HueToChannel(m1, m2, x) * 255.0f) & 0xFF); };
  return RGBColor(channel(hue + 1.0f / 3.0f), channel(hue), channel(hue - 1.0f / 3.0f));
}

bool TryHtmlColorToColor(std::string_view text, TColor& color) {
  if (text.size() < 6) return false;
  int v[3];
  for (int k = 0; k < 3; ++k) {
    const int hi = HexDigit(text[2 * k]);
    const int lo = HexDigit(text[2 * k + 1]);
    if (hi < 0 || lo < 0) return false;
    v[k] = hi * 16 + lo;
  }
  // Written only once all three pairs have parsed, so a failure leaves the caller's colour as it
  // was.
  color = RGBColor(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]));
  return true;
}

TColor HtmlColorToColor(std::string_view text, TColor fallback) {
  TColor c = 0;
  return TryHtmlColorToColor(text, c) ? c : fallback;
}

TColor LightenColor(TColor color, int percent) {
  auto ch = [percent](uint8_t c) { return ClampChannel(RoundHalfEven(c + percent * static_cast<double>(c) / 100.0)); };
  return RGBColor(ch(RedOf(color)), ch(GreenOf(color)), ch(BlueOf(color)));
}

TColor AddBrightness(TColor color, int percent) {
  auto ch = [percent](uint8_t c) { return ClampChannel(RoundHalfEven(c + percent / 100.0 * 255.0)); };
  return RGBColor(ch(RedOf(color)), ch(GreenOf(color)), ch(BlueOf(color)));
}

TColor DarkenColor(TColor color, int percent) {
  auto ch = [percent](uint8_t c) { return ClampChannel(RoundHalfEven(c - percent * static_cast<double>(c) / 100.0)); };
  return RGBColor(ch(RedOf(color)), ch(GreenOf(color)), ch(BlueOf(color)));
}

double ColorBrightness(TColor color) { return ColorToHsv(color).Value; }

TColor ContrastColor(TColor background, TColor proposed) {
  const TColor bg = ColorToRGB(background);
  const TColor fg = ColorToRGB(proposed);
  const double bgBrightness = ColorBrightness(bg);
  if (std::fabs(bgBrightness - ColorBrightness(fg)) >= 51) return fg;
  // Example: grey 100 on black has brightness 39.2, a gap below 51, so it is lightened to grey
  // 125.
  if (bgBrightness < 50) return fg == 0x000000 ? 0xFFFFFFu : LightenColor(fg, 25);
  return fg == 0xFFFFFF ? 0x000000u : DarkenColor(fg, 25);
}
