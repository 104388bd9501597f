#pragma once
// What the sweeps over a recorded session share: the feed's text and the
// titles of the title forms for the decoded track (each section by name and
// behind each prefix), with a few titles that match no form.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/LiveTrack.h"

inline std::string ReadRecordedFeed(const std::string& name) {
  std::ifstream in(std::string(KORVANE_FEEDS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::string> FormTitlesOfTrack() {
  std::vector<std::string> titles = {"1stFTime", "3rdFTime", "12thFTime", "LAP_0",   "LAP_5", "LAP_99999",
                                     "LRank_1",  "LRank_40", "QRank_0",   "QRank_3", "TOP_3", "TOP_10%",
                                     "TOP_100%", "TOP_0",    "LAP_x",     "Nothing"};
  for (const TSectionData& section : TrackData.SectionList)
    for (const char* prefix : {"", "BL_", "BLD_", "BS_", "BSD_"}) titles.push_back(prefix + section.Name);
  return titles;
}
