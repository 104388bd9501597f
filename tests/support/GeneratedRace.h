// A generated race's feed decoded into the model as the pump decodes it.
#pragma once

#include <functional>
#include <string>

#include "tests/support/RecordedFeed.h"
#include "tools/feed-sim/RaceGenerator.h"

// The race's seconds up to its end, or up to the first second before which
// Stop says so, decoded in one pass.
inline void DecodeGeneratedRace(TRaceGenerator& Race, const std::function<bool()>& Stop = {}) {
  std::string Text;
  while (!Race.Finished() && !(Stop && Stop()))
    for (const std::string& L : Race.NextSecond()) Text += L + "\r\n";
  DecodeFeedText(Text, true);
}
