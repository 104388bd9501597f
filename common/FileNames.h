#pragma once
// File names, component identifiers and UTF-16 text files. Stateless; safe
// on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text trimmed of blanks and control characters at both ends, with every
// character a file name cannot hold (" * / : < > ? \ |) and every control
// character inside it replaced by "_". Other characters, non-ASCII ones
// included, are kept.
std::string CleanFileName(std::string_view text);

// The text (not trimmed) with "/" replaced by "_" and each of \ : * ? " < > |
// and blank replaced by "-".
std::string SafeFileName(std::string_view text);

// Whether `c` may stand at 1-based `position` of an identifier: an ASCII
// letter or "_" anywhere, an ASCII digit from position 2 on.
bool IsValidIdentChar(int position, char32_t c);
// Each character (code point) that may not stand at its position becomes "_";
// the number of characters is kept.
std::string MakeValidIdentifier(std::string_view text);

// Reads a UTF-16 text file (little-endian, or big-endian with its byte-order
// mark; a little-endian mark is skipped) into UTF-8 lines split at CR LF, LF
// or CR. The text ends at the first zero unit. On failure `lines` is left as
// it was, false is returned and `error` (when given) says why.
bool LoadUnicodeTextFile(const std::string& fileName, std::vector<std::string>& lines, std::string* error = nullptr);
