/*
 * Pins the colour conversions with tables of inputs and expected results. A TColor holds blue,
 * green and red from high to low byte, so red is 0x0000FF. Scales differ between the functions:
 * HsvToColor takes saturation 0 to 1 and value 0 to 100, RgbToHsv returns both as 0 to 100, and
 * HslToColor takes all three as fractions. The contrast tests depend on the process-wide system
 * colour resolver, which the last test replaces and puts back.
 */
#include "common/Colors.h"

#include <gtest/gtest.h>

namespace {

TEST(Colors, HsvToColor) {
  struct Case {
    double h, s, v;
    TColor color;
  };
  const Case cases[] = {
      {0, 1, 100, 0x0000FF},                             // red
      {120, 1, 100, 0x00FF00},                           // green
      {240, 1, 100, 0xFF0000},                           // blue
      {360, 1, 100, 0x0000FF},                           // 360 counts as 0
      {30, 1, 100, 0x007FFF},                            // channels are truncated: 127.5 -> 127
      {300, 1, 100, 0xFF00FF},   {77, 0, 50, 0x7F7F7F},  // no saturation: a grey of the value
      {240, 0.5, 100, 0xFF7F7F}, {0, 1, 0, 0x000000},   {-120, 1, 100, 0xFF0000},  // hues outside 0..360 wrap round
      {480, 1, 100, 0x00FF00},
  };
  for (const Case& c : cases) EXPECT_EQ(HsvToColor(c.h, c.s, c.v), c.color) << c.h << "/" << c.s << "/" << c.v;
}

TEST(Colors, RgbToHsvWeightsGreenDouble) {
  struct Case {
    uint8_t r, g, b;
    double hue, sat, value;
  };
  // Value is the weighted mean (r + 2g + b) / 4 as a percentage of 255: for 255, 128, 0 that is
  // 511 / 4 = 127.75. This is why pure green reaches 50 and pure red only 25.
  const Case cases[] = {
      {255, 0, 0, 0, 100, 25},
      {0, 255, 0, 120, 100, 50},
      {0, 0, 255, 240, 100, 25},
      {255, 0, 255, 300, 100, 50},
      {255, 255, 255, 300, 0, 100},  // any grey: saturation 0, hue 300
      {128, 128, 128, 300, 0, 128 * 100.0 / 255},
      {0, 0, 0, 300, 0, 0},
      {255, 128, 0, 128 * 60.0 / 255, 100, 127.75 * 100 / 255},
      {0, 128, 255, 240 - 128 * 60.0 / 255, 100, 127.75 * 100 / 255},
  };
  for (const Case& c : cases) {
    const THsv hsv = RgbToHsv(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.Hue, c.hue, 1e-9) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(hsv.Saturation, c.sat, 1e-9);
    EXPECT_NEAR(hsv.Value, c.value, 1e-9);
    // Bits set above the three colour bytes must not change the value.
    EXPECT_NEAR(ColorToHsv(RGBColor(c.r, c.g, c.b) | 0x7F000000u).Value, c.value, 1e-9);
  }
}

TEST(Colors, Brightness) {
  struct Case {
    TColor color;
    double brightness;
  };
  const Case cases[] = {{0x00FF00, 50}, {0x0000FF, 25}, {0xFF0000, 25}, {0xFFFFFF, 100}, {0x000000, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ColorBrightness(c.color), c.brightness) << std::hex << c.color;
}

TEST(Colors, HslToColor) {
  struct Case {
    float h, s, l;
    TColor color;
  };
  // Channels are rounded here, not truncated as in HsvToColor. Lightness 0.75 with saturation 0.5
  // puts the channels 0.125 either side of 0.75: 0.875 * 255 gives 223 and 0.625 * 255 gives 159.
  const Case cases[] = {
      {0, 1, 0.5f, 0x0000FF}, {1.0f / 3, 1, 0.5f, 0x00FF00}, {2.0f / 3, 1, 0.5f, 0xFF0000},
      {0, 0, 0.5f, 0x808080},                                                             // grey: round(127.5) = 128
      {0, 0, 1, 0xFFFFFF},    {0, 1, 0.25f, 0x000080},       {0, 0.5f, 0.75f, 0x9F9FDF},  // 223, 159, 159
      {1, 1, 0.5f, 0x0000FF},                                                             // hue 1 is hue 0
  };
  for (const Case& c : cases) EXPECT_EQ(HslToColor(c.h, c.s, c.l), c.color) << c.h << "/" << c.s << "/" << c.l;
}

TEST(Colors, HtmlColorText) {
  struct Case {
    const char* text;
    bool ok;
    TColor color;
  };
  // Text is in red, green, blue order, so FF8000 turns into 0x0080FF. Digits seven and eight are
  // accepted and ignored, but five digits or a leading # or space are refused.
  const Case cases[] = {
      {"FF8000", true, 0x0080FF},   {"ff8000", true, 0x0080FF}, {"000000", true, 0}, {"0000FF", true, 0xFF0000},
      {"FF8000AA", true, 0x0080FF}, {"FF800", false, 0},        {"", false, 0},      {"GG0000", false, 0},
      {"#FF8000", false, 0},        {" F8000", false, 0},
  };
  for (const Case& c : cases) {
    TColor got = 0x123456;
    EXPECT_EQ(TryHtmlColorToColor(c.text, got), c.ok) << c.text;
    EXPECT_EQ(HtmlColorToColor(c.text, 0xABCDEF), c.ok ? c.color : 0xABCDEFu) << c.text;
  }
}

TEST(Colors, LightenAddBrightnessDarken) {
  struct Case {
    TColor color;
    int pct;
    TColor lighten, add, darken;
  };
  // Lighten and darken scale each channel, while AddBrightness adds a share of 255. For 10 at 25
  // percent, 12.5 goes to 12, 10 + 63.75 to 74, and 7.5 to 8. Results are held within 0 to 255, as
  // 200 at 150 percent shows.
  const Case cases[] = {
      {0x808080, 25, 0xA0A0A0, 0xC0C0C0, 0x606060},  // add: 128 + 63.75 -> 192
      {0x000000, 20, 0x000000, 0x333333, 0x000000},  // only AddBrightness lifts black: 51 each
      {RGBColor(200, 10, 1), 50, RGBColor(255, 15, 2), RGBColor(255, 138, 128), RGBColor(100, 5, 0)},
      {RGBColor(2, 6, 10), 25, RGBColor(2, 8, 12), RGBColor(66, 70, 74), RGBColor(2, 4, 8)},  // halves to even
      {0xFF123456, 0, 0x123456, 0x123456, 0x123456},  // the fourth byte is dropped
      {RGBColor(200, 100, 0), 150, RGBColor(255, 250, 0), 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LightenColor(c.color, c.pct), c.lighten) << std::hex << c.color << " " << std::dec << c.pct;
    EXPECT_EQ(AddBrightness(c.color, c.pct), c.add) << std::hex << c.color << " " << std::dec << c.pct;
    EXPECT_EQ(DarkenColor(c.color, c.pct), c.darken) << std::hex << c.color << " " << std::dec << c.pct;
  }
}

TEST(Colors, ContrastColorKeepsTextReadable) {
  struct Case {
    const char* what;
    TColor background, proposed, result;
  };
  // Adjusted colours are a 25 percent step: 128 becomes 160 or 96, and 10 becomes 12. Black stays
  // black when scaled up, so on navy the answer is white instead.
  const Case cases[] = {
      {"black on white is kept", 0xFFFFFF, 0x000000, 0x000000},
      {"black on navy becomes white", 0x800000, 0x000000, 0xFFFFFF},
      {"white on yellow becomes black", 0x00FFFF, 0xFFFFFF, 0x000000},
      {"grey on a darker mid grey is lightened", 0x7F7F7F, 0x808080, 0xA0A0A0},
      {"grey on mid grey is darkened", 0x808080, 0x808080, 0x606060},
      {"olive on dark red is lightened", RGBColor(128, 0, 0), RGBColor(100, 100, 0), RGBColor(125, 125, 0)},
      {"difference just above 51 keeps", RGBColor(0, 0, 0), RGBColor(0, 255, 11), RGBColor(0, 255, 11)},
      {"difference just below 51 lightens", RGBColor(0, 0, 0), RGBColor(0, 255, 10), RGBColor(0, 255, 12)},
      {"theme window text on window", clWindow, clWindowText, 0x000000},
      {"white on button face becomes black", clBtnFace, 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) EXPECT_EQ(ContrastColor(c.background, c.proposed), c.result) << c.what;
}

// Index 5 is the one clWindow resolves through; clWindowText comes out black and so needs
// correcting on that background.
TColor DarkTheme(int index) { return index == 5 ? 0x202020 : 0x000000; }

TEST(Colors, ContrastColorUsesTheInstalledTheme) {
  SetSystemColorResolver(&DarkTheme);
  EXPECT_EQ(ColorToRGB(clWindow), 0x202020u);
  EXPECT_EQ(ContrastColor(clWindow, clWindowText), 0xFFFFFFu);
  // The resolver outlives this test, so it has to be reset or later tests in the process would see
  // the dark window colour.
  SetSystemColorResolver(nullptr);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(0x12345678), 0x345678u);
}

}  // namespace
