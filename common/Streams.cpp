#include "common/Streams.h"
#include "common/Utf8.h"

#include "common/Tokens.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

// ---------------------------------------------------------------------------
// zlib

void CompressStream(TMemoryStream& Source, TStream& Dest) {
  const uLong sourceSize = static_cast<uLong>(Source.Size());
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

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EZDecompressionError("Decompression could not start");
  struct Guard {
    z_stream* zs;
    ~Guard() { inflateEnd(zs); }
  } guard{&zs};

  const int64_t limit = std::max<int64_t>(MaxSize, 0);
  std::vector<uint8_t> output;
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
    std::string detail = zs.msg ? zs.msg : zError(rc);
    throw EZDecompressionError("Compressed data is corrupt: " + detail);
  }
  Dest.WriteBuffer(output.data(), produced);
  Dest.SetPosition(0);
}

// ---------------------------------------------------------------------------
// Addresses

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Code points of a UTF-8 text; a byte that starts no valid sequence counts
// as the character of its own value.
std::vector<uint32_t> CodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    if (c >= 0xC2 && c <= 0xDF)
      more = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3;
    uint32_t cp = more == 0 ? c : (c & (0x3Fu >> more));
    bool ok = i + more < s.size();
    for (size_t k = 1; ok && k <= more; ++k) {
      const unsigned char b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (!ok) {
      cp = c;
      more = 0;
    }
    out.push_back(cp);
    i += more + 1;
  }
  return out;
}

// Offset just after the last character of Text that is one of Delimiters,
// or npos when there is none.
size_t AfterLastDelimiter(std::string_view Text, std::string_view Delimiters) {
  size_t p = Text.find_last_of(Delimiters);
  return p == std::string_view::npos ? p : p + 1;
}

}  // namespace

std::string DecodeUrl(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '%') {
      int hi = i + 1 < Text.size() ? HexDigit(Text[i + 1]) : -1;
      int lo = i + 2 < Text.size() ? HexDigit(Text[i + 2]) : -1;
      if (hi < 0 || lo < 0)
        throw EUrlDecodeError("Invalid escape \"" + std::string(Text.substr(i, 3)) + "\" in address at position " +
                              std::to_string(i + 1));
      AppendUtf8(out, static_cast<char32_t>(hi * 16 + lo));
      i += 2;
    } else if (c == '+') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string UrlPath(std::string_view Address, std::string_view Delimiters) {
  std::string decoded = DecodeUrl(Address);
  size_t cut = AfterLastDelimiter(decoded, Delimiters);
  return cut == std::string::npos ? std::string() : decoded.substr(0, cut);
}

std::string UrlFileName(std::string_view Address, std::string_view Delimiters) {
  // Decode first, then cut: an escaped "/" or "\" ("%2F", "%5C") must not
  // carry folder parts into the name.
  std::string decoded = DecodeUrl(Address);
  std::string delimiters(Delimiters);
  delimiters += "/\\";
  size_t cut = AfterLastDelimiter(decoded, delimiters);
  std::string name = cut == std::string::npos ? decoded : decoded.substr(cut);
  // A "%00" would end the name early when it reaches the file system.
  name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
  if (name == "." || name == "..") return std::string();
  return name;
}

// ---------------------------------------------------------------------------
// File-dialog type lists

void FillFileTypes(std::vector<TFileType>& List, std::string Text) {
  List.clear();
  while (!Text.empty()) {
    TFileType item;
    item.DisplayName = NextToken(Text, "|");
    item.FileMask = NextToken(Text, "|");
    List.push_back(std::move(item));
  }
}

// ---------------------------------------------------------------------------
// Text unscrambling

std::string_view ScrambleAlphabet() {
  static const char kAlphabet[] = "Kx7mQ2vRb9TzL4wN0cYh6sJ1pF8gD3kV5tHqXnMaE_ZrBuWjG.dSlCeOyPfAiU-o";
  return std::string_view(kAlphabet, sizeof kAlphabet - 1);
}

std::string ScrambleText(std::string_view Text, std::string_view Alphabet) {
  const std::vector<uint32_t> alphabet = CodePoints(Alphabet.empty() ? ScrambleAlphabet() : Alphabet);
  const std::vector<uint32_t> text = CodePoints(Text);
  const int64_t length = static_cast<int64_t>(alphabet.size());
  std::vector<uint32_t> result;
  result.reserve(text.size());
  int64_t shift = length / 2;
  for (uint32_t ch : text) {
    auto it = std::find(alphabet.begin(), alphabet.end(), ch);
    const int64_t p = it == alphabet.end() ? -1 : it - alphabet.begin();
    int64_t q = p - shift;
    if (q < 0) q += length;
    // After a character outside the alphabet (shift -1) the last
    // character of the alphabet would point one past its end: wrap.
    if (q >= length) q -= length;
    result.push_back(alphabet[static_cast<size_t>(q)]);
    shift = p;
  }
  std::string out;
  out.reserve(Text.size());
  for (auto it = result.rbegin(); it != result.rend(); ++it) AppendUtf8(out, static_cast<char32_t>(*it));
  return out;
}
