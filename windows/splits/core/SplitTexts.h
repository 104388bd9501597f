#pragma once
// Text helpers the split analysis and trap speed cores share.

#include <algorithm>
#include <cstdio>
#include <string>

namespace splits {

// The text without blanks and tabs at either end.
inline std::string Trimmed(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  const size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

inline bool StartsWith(const std::string& S, const char* P) { return S.rfind(P, 0) == 0; }

// V with Decimals fraction digits (0 to 9), in the process's number format.
inline std::string Fixed(double V, int Decimals) {
  char Buf[64];
  std::snprintf(Buf, sizeof Buf, "%.*f", std::clamp(Decimals, 0, 9), V);
  return Buf;
}

}  // namespace splits
