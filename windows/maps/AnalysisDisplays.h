#pragma once
// The track map's analysis displays: Compare 2 Laps, Vs. Best Lap, Vs. Best
// Splits, Vs. Best Rolling Lap and the summary, which colour every section by
// how one lap compares with another and label each section with the
// difference; and the printed comparison map, which draws the same displays
// onto a print canvas.
//
// They run inside the track layer's render, with FeedBufferLock held by the
// caller: an invalid car choice is not asked about there but collected in
// PendingMessages, which the window shows once the lock is released. Their
// labels are the window's own label controls (the renderer's MapLabels).

#include <QPainter>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Colors.h"
#include "model/LapRecords.h"

class IUserPrompts;
class QLabel;
class TTrackMapRenderer;

// The analysis options and fields of one map window.
struct TAnalysisState {
  bool Compare2Cars = false;             // "Compare 2 cars"
  bool VsP1 = false;                     // "vs P1"
  bool ShowSpeed = false;                // "Show Speed"
  bool HidePercent = false;              // "Hide %"
  std::string RegNr1, RegNr2;            // the two cars typed for the comparisons
  std::string CompareLap1, CompareLap2;  // Compare 2 Laps: lap number, "BL", "OPT" or "RL"
  TLapTimes CompareLapA, CompareLapB;    // the laps Compare 2 Laps last found
  int32_t ReportDigits = 4;  // the main settings' report decimals
  bool Docked = false;       // the window has a parent: the short captions
  std::vector<std::string> PendingMessages;
};

// Shows and clears the collected messages (never while FeedBufferLock is
// held), in the order they were collected; messages a nested redraw collects
// meanwhile are shown too.
void ShowAnalysisMessages(TAnalysisState& State, const std::function<void(const std::string&)>& Show);
void ShowAnalysisMessages(TAnalysisState& State, IUserPrompts& Prompts);

// A printed map's run: the canvas, the drawing rectangle on the page and the
// scaled track pen.
struct TPrintRun {
  QPainter* Canvas = nullptr;
  int32_t X0 = 0, Y0 = 0, Width = 0, Height = 0;
  int32_t PenWidth = 1;
  TColor TrackColor = 0;  // the track colour in force (white prints black)
};

// The displays over one renderer's run, on the screen or (Print given) on a
// printed page.
class TAnalysisDisplays {
 public:
  explicit TAnalysisDisplays(TTrackMapRenderer& Renderer, TPrintRun* Print = nullptr);

  // The checked analysis display drawn into the run; false when the display
  // type is none of them.
  bool Draw();

  void DrawCompare2Laps();
  void DrawBestLapMap();
  void DrawBestSplitsMap();
  void DrawBestRollingLapMap();
  void DrawSummaryMap();
  void DrawLapComparison(TLapTimes& A, TLapTimes& B, TLapTimes& D);
  void DrawSummaryAnalysis(std::vector<TLapTimes>& L, size_t Last, TLapTimes& D);

  // The printed map's own steps.
  void DrawBezierPath();
  void DrawPrintPitLane();
  void DrawPrintDefaultMap();
  void DrawPrintLapComparison(TLapTimes& A, TLapTimes& B, TLapTimes& D);

 private:
  void DefaultMap();
  bool ValidCar(int32_t Index) const;
  bool TwoCars(int32_t& First, int32_t& Second);
  void Caption(const std::string& Text);
  void Compare(TLapTimes& A, TLapTimes& B);
  bool SectionPoints(int64_t Start, int64_t End);
  QLabel& PlaceLabel(size_t n, int32_t Section, int32_t DefaultLeft, int32_t DefaultTop, TColor Color, TColor FontColor,
                     const std::string& Caption);

  TTrackMapRenderer& R;
  TPrintRun* Print_;
  bool Printed_;
};

// The printed map: the window's display into the rectangle (X0, Y0, Width,
// Height) of a print canvas, pens scaled by the canvas's height of "X"
// against the window's own image (MapBitmap). Draws nothing while the
// window is busy.
void DrawComparisonMap(TTrackMapRenderer& Renderer, QPainter& Canvas, int32_t X0, int32_t Y0, int32_t Width,
                       int32_t Height);
