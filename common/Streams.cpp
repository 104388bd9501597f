/*
 * Moves data between streams through zlib and splits a bar-separated list into name and mask
 * pairs. Both stream functions build their whole result in a local buffer and write to Dest in one
 * call after zlib has succeeded. A zlib error or an exceeded size limit therefore throws before
 * Dest has been touched.
 */
#include "common/Streams.h"

#include "common/Tokens.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

// ---------------------------------------------------------------------------
// zlib

void CompressStream(TMemoryStream& Source, TStream& Dest) {
  const uLong sourceSize = static_cast<uLong>(Source.Size());
  // The bound covers the worst case, so incompressible data still fits. compress2 then overwrites
  // packedSize with the real length, and only that many bytes are written.
  uLongf packedSize = compressBound(sourceSize);
  std::vector<uint8_t> packed(packedSize);
  // compress2 wants a valid pointer even for an empty input.
  static const Bytef empty = 0;
  const Bytef* input = sourceSize > 0 ? Source.Memory() : &empty;
  int rc = compress2(packed.data(), &packedSize, input, sourceSize, 9);
  if (rc != Z_OK) throw EZCompressionError(std::string("Compression failed: ") + zError(rc));
  Source.SetPosition(Source.Size());
  Dest.WriteBuffer(packed.data(), static_cast<int64_t>(packedSize));
}

void DecompressStream(TStream& Source, TMemoryStream& Dest, int64_t MaxSize) {
  const int64_t count = std::max<int64_t>(Source.Size() - Source.Position(), 0);
  if (count == 0) {
    Dest.SetPosition(0);
    return;
  }
  std::vector<uint8_t> input(static_cast<size_t>(count));
  Source.ReadBuffer(input.data(), count);

  // Its destructor ends the zlib state on every throw below.
  TZInflate inflater;
  z_stream& zs = inflater.zs;

  const int64_t limit = std::max<int64_t>(MaxSize, 0);
  std::vector<uint8_t> output;
  // The first guess is four times the input, at least 64 KiB and at most the limit: 1000 bytes in
  // start with 65536 out, 100000 with 400000.
  output.resize(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count * 4, 64 * 1024), limit)));
  int64_t produced = 0;
  int64_t consumed = 0;
  for (;;) {
    if (produced == static_cast<int64_t>(output.size())) {
      if (produced >= limit)
        throw EZDecompressionError("Compressed data unpacks to more than " + std::to_string(limit) + " bytes");
      output.resize(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(produced * 2, 1), limit)));
    }
    // zlib counts in 32 bits: feed and drain in slices it can hold.
    constexpr int64_t kSlice = std::numeric_limits<uInt>::max() / 2;
    const int64_t inSlice = std::min<int64_t>(count - consumed, kSlice);
    const int64_t outSlice = std::min<int64_t>(static_cast<int64_t>(output.size()) - produced, kSlice);
    zs.next_in = input.data() + consumed;
    zs.avail_in = static_cast<uInt>(inSlice);
    zs.next_out = output.data() + produced;
    zs.avail_out = static_cast<uInt>(outSlice);
    int rc = inflate(&zs, Z_NO_FLUSH);
    // avail_in and avail_out now hold what was left over, so the differences are what this call
    // used and made.
    consumed += inSlice - static_cast<int64_t>(zs.avail_in);
    produced += outSlice - static_cast<int64_t>(zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      // No progress: either the output is full (grow and go on) or the
      // input ran out before the end of the compressed data.
      if (produced == static_cast<int64_t>(output.size())) continue;
      throw EZDecompressionError("Compressed data is truncated");
    }
    if (rc == Z_MEM_ERROR) throw EZDecompressionError("Not enough memory to decompress");
    // zlib may leave msg null, as for a stream that needs a preset dictionary.
    std::string detail = zs.msg ? zs.msg : zError(rc);
    throw EZDecompressionError("Compressed data is corrupt: " + detail);
  }
  Dest.WriteBuffer(output.data(), produced);
  Dest.SetPosition(0);
}

// ---------------------------------------------------------------------------
// File-dialog type lists

void FillFileTypes(std::vector<TFileType>& List, std::string Text) {
  // The loop relies on NextToken removing each part from Text, here the function's own copy.
  List.clear();
  while (!Text.empty()) {
    TFileType item;
    item.DisplayName = NextToken(Text, "|");
    item.FileMask = NextToken(Text, "|");
    List.push_back(std::move(item));
  }
}
