#pragma once
// The legend's layout: which sample markers and bands it shows, their
// colours, numbers and captions, and where each goes (columns when the
// window is short). The legend window draws what this plans; the text
// sizes come from its font.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/RecordsFwd.h"
#include "model/OrderRecords.h"

// What the legend reads of the primary map and the session.
struct TLegendInput {
  bool Race = false;                 // the session's run type is "R"
  bool HighlightLeaderInPQ = false;  // "Highlight Leader in PQ"
  bool HidePitCars = false;          // "Hide Pit Cars"
  bool TrackFlag = false;            // "Track Color=Flag"
  TColor BGColor = 0, LeaderColor = 0, SlowColor = 0, LabelColor = 0, TrackColor = 0;
  TColor DefaultCarColor = 0, PitColor = 0;
  TColor FontColor = 0xFFFFFF;  // the car font's colour
  int32_t TrackWidth = 5;
  // The sample numbers: the cars at positions 1 and 2 and the last car.
  std::string LeaderNumber, SecondNumber, LastNumber;
  bool HasLeader = false, HasSecond = false, HasLast = false;
  int32_t TextHeight = 0;  // of "Xg" in the font
  int32_t ClientHeight = 0;
  std::function<int32_t(const std::string&)> TextWidth;
  int32_t YellowFlagHeight = 0;  // of "YELLOW FLAG"
};

enum class TLegendShape { Diamond, Round, Square };

struct TLegendMarker {
  TLegendShape Shape = TLegendShape::Round;
  int32_t X = 0, Y = 0;  // centre
  TColor Fill = 0, Outline = 0;
  std::string Number, Caption;
  int32_t CaptionX = 0, CaptionY = 0;
  TColor CaptionColor = 0;
};

struct TLegendBand {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // the band, centred on its line
  int32_t Y = 0;                                     // the band's centre line
  TColor Fill = 0, Outline = 0;
  std::string Caption;
  int32_t CaptionX = 0, CaptionY = 0;
  TColor CaptionColor = 0;
  // The band is cut behind its caption: this stretch of it, over the band's
  // height and its outline, is cleared to the background before the text.
  int32_t GapLeft = 0, GapWidth = 0;
};

struct TLegendPlan {
  int32_t Unit = 0;
  std::vector<TLegendMarker> Markers;
  std::vector<TLegendBand> Bands;
};

// The outline (and number) colour of a sample: white on a fill darker than
// 150 on the (R 61, G 174, B 21) / 256 scale, black on a lighter one.
TColor LegendOutline(TColor Fill);

// The sample numbers from the position order: position 1, position 2 and
// the last car, each only when the order is long enough and the index is a
// car of Cars.
void LegendNumbers(const TArrayOfScoreboard& Order, const ArrayOfCompetitors& Cars, TLegendInput& In);

// A caption colour that reads on Background: the contrast colour of the
// proposed one, or white on a dark background and black on a light one when
// that is still within 96 of the background's brightness (R 61, G 174,
// B 21) / 256 (a dark blue on black).
TColor LegendCaptionColor(TColor Background, TColor Proposed);

// The whole legend for the input.
TLegendPlan PlanLegend(const TLegendInput& In);
