#pragma once
// A fixture of result lines kept in the source tree: read without its
// comment lines, or written anew (with a header comment) when a test is
// asked to record today's results.

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

// The lines of the fixture at Path (from the source folder), empty lines and
// lines starting with '#' left out.
inline std::vector<std::string> FixtureLines(const std::string& Path) {
  std::ifstream In(std::string(KORVANE_SOURCE_DIR) + "/" + Path);
  std::vector<std::string> Lines;
  for (std::string Line; std::getline(In, Line);)
    if (!Line.empty() && Line[0] != '#') Lines.push_back(Line);
  return Lines;
}

// Writes the lines to File under the comment Header.
inline void WriteFixtureLines(const std::string& File, const std::string& Header,
                              const std::vector<std::string>& Lines) {
  std::ofstream Out(File);
  Out << "# " << Header << "\n";
  for (const std::string& Line : Lines) Out << Line << "\n";
}
