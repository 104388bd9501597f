#pragma once
// The generated race with a quarter-mile speed trap "SP1" over the lines of
// its second section: the track record gains the trap, every other record
// stays as the simulator wrote it.
#include <sstream>
#include <string>
#include <vector>

#include "tools/feed-sim/RaceGenerator.h"

// One record with the trap added when it is the track record.
inline std::string WithSpeedTrap(std::string Line) {
  if (Line.rfind("$T,", 0) != 0) return Line;
  std::vector<std::string> F;
  std::string Cur;
  for (char C : Line + ",") {
    if (C == ',') {
      F.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  for (size_t G = 5; G + 3 < F.size(); G += 4)
    if (F[G] == "\"S02\"") Line += ",\"SP1\"," + F[G + 1] + "," + F[G + 2] + ",15840";
  const std::string Count = F[4];
  const size_t At = Line.find("," + Count + ",", Line.find("3.0"));
  Line.replace(At, Count.size() + 2, "," + std::to_string(std::stoi(Count) + 1) + ",");
  return Line;
}

// The whole race of Options as a log text with the trap.
inline std::string TrapRaceText(const TRaceOptions& Options) {
  std::istringstream In(RaceLogText(Options));
  std::string Out, Line;
  while (std::getline(In, Line)) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Out += WithSpeedTrap(Line) + "\r\n";
  }
  return Out;
}
