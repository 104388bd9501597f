#pragma once
// The fixed column keys of the results grid: each title in row 0 that is one
// of these keys (compared exactly, with case) names the column's renderer,
// the grid options it takes and how its text reaches the cell. The table is
// in the order the grid looks titles up; titles that are no key are tried
// against the title forms (TitleForms.h).
//
// The grid's row update finds the key of a title (FindResultColumnKey) and
// hands the entry to RenderResultColumn (windows/results/ResultColumns.h), or
// calls the named renderer itself.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "windows/results/core/ResultText.h"

// The grid options a renderer takes besides column, row, car, session, grid.
enum TResultColumnInput : uint8_t {
  kNoInput = 0,
  kShowAsSpeedInput = 1,     // "Show As Speed"
  kFullNameInput = 2,        // "Full Name"
  kLiveGapOnTrackInput = 4,  // "LiveGapOnTrack"
  kIncludeTowCarInput = 8,   // "Include Tow Car"
  kLTRInput = 16,            // the threshold and the mode of "LTR"
};

// How a column's text reaches its cell.
enum class TResultColumnWrite : uint8_t {
  Text,     // through SetGridCell
  Status,   // stored straight into the cell, also out of view ("Status")
  Nothing,  // the cell keeps what it holds ("MNT")
  Picture,  // a picture of the text when one exists, else the text ("Engine", "Make")
};

using TResultColumnTextFn = std::string (*)(const TCompetitorInfo& car, const TSessionInfo& session,
                                            const TResultColumnOptions& options);

struct TResultColumnKey {
  std::string_view Key;       // the column title
  std::string_view Renderer;  // the renderer's name
  uint8_t Inputs;             // TResultColumnInput flags
  TResultColumnWrite Write;
  TResultColumnTextFn Text;  // the cell's text (for Picture: the text without a picture)
  // For Picture: the entry text that names the picture.
  const std::string& (*PictureName)(const TCompetitorInfo& car);
};

// Every key, in look-up order.
std::span<const TResultColumnKey> ResultColumnKeys();

// The entry of a title that is a key; nullptr otherwise.
const TResultColumnKey* FindResultColumnKey(std::string_view title);
