#pragma once
// A file's bytes as a text, and a text written as a file's bytes: the tests'
// way of reading logs and writing settings files.

#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}
