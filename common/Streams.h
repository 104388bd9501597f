// zlib streams and file-dialog type lists.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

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

// The most DecompressStream unpacks unless told otherwise (session snapshots
// of a long race stay far below it).
constexpr int64_t kMaxDecompressedSize = int64_t(1) << 30;

// A zlib inflate state, started on construction (EZDecompressionError when
// it cannot start) and ended when it goes out of scope.
struct TZInflate {
  z_stream zs{};
  TZInflate() {
    if (inflateInit(&zs) != Z_OK) throw EZDecompressionError("Decompression could not start");
  }
  ~TZInflate() { inflateEnd(&zs); }
  TZInflate(const TZInflate&) = delete;
  TZInflate& operator=(const TZInflate&) = delete;
};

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

// One entry of a file dialog's type list.
struct TFileType {
  std::string DisplayName;
  std::string FileMask;
};

// Replaces List with the pairs of "name|mask|name|mask...":
// "CSV Files|*.csv|All Files|*.*" gives two entries.
void FillFileTypes(std::vector<TFileType>& List, std::string Text);
