/*
 * Plans the legend as sample markers and bands with their positions, colours and captions, without
 * drawing anything. LegendNumbers first fills the sample car numbers of the input, then PlanLegend
 * stacks the entries downwards and opens a new column to the right when the window's height runs
 * out. Distances derive from one unit taken from the font height, and the running right edge R
 * keeps a new column clear of the captions before it.
 */
#include "windows/maps/core/LegendLayout.h"

#include <algorithm>
#include <cstdlib>

#include "common/Numeric.h"
#include "model/CompetitorRecords.h"

namespace {

uint32_t Channel(TColor C, int Shift) { return (C >> Shift) & 0xFF; }

// The sample colours' brightness, (R 61, G 174, B 21) / 256.
int32_t Brightness(TColor C) {
  return static_cast<int32_t>((Channel(C, 0) * 61 + Channel(C, 8) * 174 + Channel(C, 16) * 21) / 256);
}

int32_t Width(const TLegendInput& In, const std::string& Text) { return In.TextWidth ? In.TextWidth(Text) : 0; }

}  // namespace

TColor LegendOutline(TColor Fill) {
  return Brightness(Fill) < 150 ? 0xFFFFFF : 0x000000;
}

void LegendNumbers(const TArrayOfScoreboard& Order, const ArrayOfCompetitors& Cars, TLegendInput& In) {
  // An unusable slot clears only the flag and leaves the old number in place, so readers must
  // check the flag first.
  auto NumberAt = [&](size_t Slot, std::string& Number, bool& Has) {
    Has = false;
    if (Slot >= Order.size()) return;
    const int32_t Index = Order[Slot].CompetitorIndex;
    if (Index < 0 || static_cast<size_t>(Index) >= Cars.size()) return;
    Number = Cars[static_cast<size_t>(Index)].Number;
    Has = true;
  };
  NumberAt(1, In.LeaderNumber, In.HasLeader);
  NumberAt(2, In.SecondNumber, In.HasSecond);
  // Slot 0 is not a position. With two entries the last car is the leader itself; with fewer there
  // is none.
  if (Order.size() >= 2) NumberAt(Order.size() - 1, In.LastNumber, In.HasLast);
  else In.HasLast = false;
}

TColor LegendCaptionColor(TColor Background, TColor Proposed) {
  const TColor Colour = ColorToRGB(ContrastColor(Background, Proposed));
  const int32_t Back = Brightness(ColorToRGB(Background));
  // The contrast colour is kept only at a brightness distance of 96 or more. Against a background
  // of 20, a caption of 100 is 80 away and gives way to white.
  if (std::abs(Back - Brightness(Colour)) >= 96) return Colour;
  return Back < 128 ? 0xFFFFFFu : 0x000000u;
}

TLegendPlan PlanLegend(const TLegendInput& In) {
  TLegendPlan Plan;
  // A text height of 16 gives a unit of 12, so the first marker is centred at 24, 24 and the next
  // one 36 lower.
  const int32_t u = static_cast<int32_t>(RoundHalfEven(0.75 * In.TextHeight));
  Plan.Unit = u;
  const TColor CaptionColor = LegendCaptionColor(In.BGColor, In.FontColor);

  // The markers, each number falling back on the one shown before it.
  struct TEntry {
    TLegendShape Shape;
    TColor Fill;
    std::string Number;
    std::string Caption;
  };
  std::vector<TEntry> Entries;
  std::string Previous;
  // Previous is still empty here, so a missing leader gives an empty number; a missing second car
  // repeats the leader's, and a missing last car the second's.
  const std::string Leader = In.HasLeader ? In.LeaderNumber : Previous;
  Previous = Leader;
  const std::string Second = In.HasSecond ? In.SecondNumber : Previous;
  Previous = Second;
  const std::string Last = In.HasLast ? In.LastNumber : Previous;
  if (In.Race || In.HighlightLeaderInPQ)
    Entries.push_back({TLegendShape::Diamond, In.LeaderColor, Leader, In.Race ? "Race Leader" : "Leader"});
  Entries.push_back({TLegendShape::Round, In.DefaultCarColor, Second, "On Track"});
  if (!In.HidePitCars) Entries.push_back({TLegendShape::Round, In.PitColor, Second, "In Pit Lane"});
  Entries.push_back({TLegendShape::Square, In.SlowColor, Last, In.Race ? "Lapped Cars" : "Out Lap"});

  int32_t x = 2 * u, y = 2 * u, R = 0;
  for (size_t i = 0; i < Entries.size(); ++i) {
    if (i > 0) {
      y += 3 * u;
      // The new column starts right of the widest caption so far, with a smaller gap if only the
      // first marker stands before it.
      if (y + u > In.ClientHeight) {
        y = 2 * u;
        x = R + (i == 1 ? 2 * u : 3 * u);
      }
    }
    const TEntry& E = Entries[i];
    TLegendMarker M;
    M.Shape = E.Shape;
    M.X = x;
    M.Y = y;
    M.Fill = E.Fill;
    M.Outline = LegendOutline(E.Fill);
    M.Number = E.Number;
    M.Caption = E.Caption;
    M.CaptionX = x + 2 * u;
    M.CaptionY = static_cast<int32_t>(RoundHalfEven(y - u / 2.0));
    M.CaptionColor = CaptionColor;
    R = std::max(R, x + 2 * u + Width(In, E.Caption));
    Plan.Markers.push_back(std::move(M));
  }

  // The bands, all as wide as the widest caption.
  const int32_t BandText = Width(In, "YELLOW FLAG");
  const TColor TrackBand = In.TrackFlag ? (ColorBrightness(In.BGColor) < 50 ? 0x00FF00 : 0x008000) : In.TrackColor;
  const std::pair<TColor, const char*> Bands[] = {
      {TrackBand, "TRACK"}, {0x00FFFF, "YELLOW FLAG"}, {0x0000FF, "RED FLAG"}, {In.PitColor, "PIT LANE"}};
  // Whole-number halving, so a track width of 5 gives 1 and a band 2 pixels high.
  const int32_t HalfHeight = ((In.TrackWidth + 1) / 2) / 2;
  const TColor BandCaptionColor = LegendCaptionColor(In.BGColor, In.LabelColor);
  for (size_t j = 0; j < std::size(Bands); ++j) {
    y += j == 0 ? 3 * u : static_cast<int32_t>(RoundHalfEven(1.5 * u));
    if (y + u > In.ClientHeight) {
      y = u;
      x = R + 3 * u;
      // R moves to the new column's own right edge, so a further break lands beside this column
      // and not on it.
      R = x + 2 * u + BandText;
    }
    TLegendBand B;
    B.Left = x - u;
    B.Width = 2 * u + BandText;
    B.Y = y;
    B.Top = y - HalfHeight;
    B.Height = 2 * HalfHeight;
    B.Fill = Bands[j].first;
    B.Outline = In.BGColor;
    B.Caption = Bands[j].second;
    B.CaptionX = x + u;
    B.CaptionY = y - In.YellowFlagHeight / 2;
    B.CaptionColor = BandCaptionColor;
    // At a unit of 12 the gap begins 3 pixels before the caption and is 6 wider than it, leaving 3
    // on each side.
    B.GapLeft = B.CaptionX - u / 4;
    B.GapWidth = Width(In, B.Caption) + u / 2;
    Plan.Bands.push_back(std::move(B));
  }
  return Plan;
}
