// zlib streams, the parts of a download address, file-dialog type lists and
// the program's text unscrambling.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/MemoryStream.h"

class EZCompressionError : public std::runtime_error {
 public:
  explicit EZCompressionError(const std::string& message) : std::runtime_error(message) {}
};

// Compressed data that is corrupt, truncated, or would unpack to more than
// the allowed size.
class EZDecompressionError : public std::runtime_error {
 public:
  explicit EZDecompressionError(const std::string& message) : std::runtime_error(message) {}
};

// A "%" in an address that is not followed by two hexadecimal digits.
class EUrlDecodeError : public std::invalid_argument {
 public:
  explicit EUrlDecodeError(const std::string& message) : std::invalid_argument(message) {}
};

// The most DecompressStream unpacks unless told otherwise (session snapshots
// of a long race stay far below it).
constexpr int64_t kMaxDecompressedSize = int64_t(1) << 30;

// Compresses the whole of Source (from its start) into the zlib format at
// level 9 and writes it to Dest at Dest's position. Source's position is
// left at its end.
void CompressStream(TMemoryStream& Source, TStream& Dest);

// Inflates the bytes from Source's position to its end and writes them to
// Dest at Dest's position; Dest's position is then 0 in every case (nothing
// is written when Source has no bytes left). Corrupt or truncated data, or
// data that would unpack to more than MaxSize bytes, raises
// EZDecompressionError and leaves Dest as it was.
void DecompressStream(TStream& Source, TMemoryStream& Dest, int64_t MaxSize = kMaxDecompressedSize);

// "%xx" becomes the character with that code (0 to 255; escaped UTF-8
// sequences are not combined), "+" a blank; raises EUrlDecodeError for a
// "%" without two hexadecimal digits after it.
std::string DecodeUrl(std::string_view Text);

// The decoded address up to and including its last delimiter (any character
// of Delimiters), or "" when it has none.
std::string UrlPath(std::string_view Address, std::string_view Delimiters);

// The file name of an address: the decoded address after its last
// delimiter, or the whole decoded address when it has none. The address is
// decoded before it is cut and "/" and "\" always cut too, so the result is
// one plain name that cannot leave the folder it is saved in; NUL
// characters are dropped, and "." and ".." give "".
std::string UrlFileName(std::string_view Address, std::string_view Delimiters);

// One entry of a file dialog's type list.
struct TFileType {
  std::string DisplayName;
  std::string FileMask;
};

// Replaces List with the pairs of "name|mask|name|mask...":
// "CSV Files|*.csv|All Files|*.*" gives two entries.
void FillFileTypes(std::vector<TFileType>& List, std::string Text);

// Undoes the program's text scrambling over Alphabet (the built-in alphabet
// when empty). Characters are UTF-8 code points.
std::string ScrambleText(std::string_view Text, std::string_view Alphabet = {});

// The built-in alphabet of ScrambleText.
std::string_view ScrambleAlphabet();
