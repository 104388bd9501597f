#pragma once
// A session's flag list as the supplier sends it: Records flag records in
// time order, one every 4 s from Start (feed milliseconds), and the whole
// "timing.session.flags" message line around it (about 1 MB at 20,000).
#include <cstdint>
#include <string>

inline std::string SupplierFlagList(int Records, int64_t Start) {
  static const char* kinds[] = {"GREEN", "YELLOW", "GREEN", "FULL_YELLOW", "SAFETY_CAR", "RED"};
  std::string list = "{";
  for (int i = 0; i < Records; ++i) {
    if (i > 0) list += ",";
    list += "\"" + std::to_string(i) + "\": {\"type\": \"" + kinds[i % 6] + "\", \"time\": " +
            std::to_string(Start + int64_t(i) * 4000 + 1000) + ", \"info\": \"flag " + std::to_string(i) + "\"}";
  }
  return list + "}";
}

// The message line without its line end.
inline std::string SupplierFlagsLine(const std::string& List) {
  return "JSON:1:timing.session.flags:{\"timing\": {\"session\": {\"flags\": " + List + "}}}";
}
