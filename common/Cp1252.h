#pragma once
// Windows-1252 <-> UTF-8. The record feed and the replay logs are 8-bit
// Windows-1252 text; they are decoded to UTF-8 once, where a record is cut,
// and everything past that point works on UTF-8.

#include <string>
#include <string_view>

// Every byte maps to one code point. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same
// value, as the Windows converter does, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view text);

// Code points that Windows-1252 cannot hold, and bytes that are not valid
// UTF-8, become "?" (one per code point or per invalid byte).
std::string Utf8ToCp1252(std::string_view text);
