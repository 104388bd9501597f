/*
 * Writes, measures, reads and compares values in memory by walking TKBTypeInfo descriptions
 * instead of having code for each record type. WriteAny, SizeAny, ReadAny and CompareAny switch on
 * the representation and recurse into elements and fields, so a change to the encoding of one kind
 * has to be made in the writer, the sizer and the reader together. The KBMake functions build the
 * descriptions, and the record one also groups neighbouring plain fields into raw segments that
 * are moved in one piece. TKBDynamic is the entry point: WriteBlock puts a four-byte header with
 * the options before the value, and ReadHeader recovers those options for the ReadValue call that
 * follows.
 */
#include "common/RecordStream.h"
#include "common/Utf8.h"

#include <bit>
#include <cstring>
#include <exception>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the stream layout is little-endian and values are copied as they lie in memory");

// ---- Names and exceptions -------------------------------------------------

const char* TypeKindName(TTypeKind Kind) {
  // Indexed by the numeric value of Kind, so the order has to follow the enumeration; a value past
  // the end of the table gives "tkUnknown".
  static const char* const names[] = {
      "tkUnknown", "tkInteger",  "tkChar",    "tkEnumeration", "tkFloat",   "tkString",    "tkSet",    "tkClass",
      "tkMethod",  "tkWChar",    "tkLString", "tkWString",     "tkVariant", "tkArray",     "tkRecord", "tkInterface",
      "tkInt64",   "tkDynArray", "tkUString", "tkClassRef",    "tkPointer", "tkProcedure",
  };
  auto i = static_cast<size_t>(Kind);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "tkUnknown";
}

EKBDynamicInvalidType::EKBDynamicInvalidType(TTypeKind Kind)
    : EKBDynamic(std::string("Unsupported field type ") + TypeKindName(Kind)), FTypeKind(Kind) {}

EKBDynamicLimit::EKBDynamicLimit(int64_t Size, int64_t Max)
    : EKBDynamic("Invalid dynamic array size " + std::to_string(Size) + " (max " + std::to_string(Max) + ")") {}

namespace {
// Kept per thread, so a bound set for a read on one thread does not affect reads on another.
// ReadAny consults it for each dynamic array.
thread_local TKBReadBounds::TBound ReadBound = nullptr;
}  // namespace

// Installs Bound and remembers the one it replaces, which the destructor puts back. Instances can
// therefore nest, but they must be destroyed in the reverse order of their creation.
TKBReadBounds::TKBReadBounds(TBound Bound) : FPrevious(ReadBound) { ReadBound = Bound; }
TKBReadBounds::~TKBReadBounds() { ReadBound = FPrevious; }

// ---- UTF-8 / UTF-16 -------------------------------------------------------

namespace {

constexpr char32_t kStreamReplacement = 0xFFFD;

// Decodes one code point at s[i]; advances i. An ill-formed sequence gives
// false, U+FFFD and advances one byte.
bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int extra;
  // The smallest code point that needs this sequence length. It exposes overlong forms: C0 80
  // decodes to 0, which is below 0x80.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, min = 0x80, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, min = 0x800, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000, cp = b0 & 0x07;
  } else {
    cp = kStreamReplacement;
    ++i;
    return false;
  }
  // The last byte needed is s[i + extra], so it must lie inside the text: E2 82 at the end of s
  // has extra 2 but only one byte after the lead.
  if (i + static_cast<size_t>(extra) >= s.size()) {  // the sequence runs past the end
    cp = kStreamReplacement;
    ++i;
    return false;
  }
  char32_t v = cp;
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      cp = kStreamReplacement;
      ++i;
      return false;
    }
    v = (v << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values above the Unicode range and surrogates, which are not allowed
  // in UTF-8.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    cp = kStreamReplacement;
    ++i;
    return false;
  }
  cp = v;
  // E2 82 AC starts with cp 0x02, becomes 0x82 and then 0x20AC, and i moves on by three.
  i += static_cast<size_t>(extra) + 1;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  char32_t cp;
  while (i < s.size())
    if (!NextCodePoint(s, i, cp)) return false;
  return true;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// UTF-16 code units of a UTF-8 text (ill-formed bytes count as U+FFFD).
int64_t Utf16Length(std::string_view s) {
  // In ASCII text each byte is one code unit, so no decoding is needed.
  if (IsAscii(s)) return static_cast<int64_t>(s.size());
  int64_t n = 0;
  size_t i = 0;
  char32_t cp;
  while (i < s.size()) {
    // The result is ignored on purpose: an ill-formed byte yields U+FFFD and counts as one unit.
    // EncodeUtf16 must treat such bytes the same way, because WriteText sizes its buffer from this
    // count.
    NextCodePoint(s, i, cp);
    n += cp >= 0x10000 ? 2 : 1;
  }
  return n;
}

// Writes the UTF-16 code units of s, little-endian, to out (room for
// 2 x Utf16Length(s) bytes).
void EncodeUtf16(std::string_view s, uint8_t* out) {
  auto put = [&](char32_t u) {
    *out++ = static_cast<uint8_t>(u & 0xFF);
    *out++ = static_cast<uint8_t>(u >> 8);
  };
  size_t i = 0;
  char32_t cp;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      put(b);
      ++i;
      continue;
    }
    NextCodePoint(s, i, cp);
    if (cp >= 0x10000) {
      // A code point above 0xFFFF becomes a surrogate pair: U+1F600 leaves 0xF600, which gives
      // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
}

// UTF-16 little-endian code units to UTF-8; an unpaired surrogate gives U+FFFD.
std::string Utf16ToUtf8(const uint8_t* units, int64_t count) {
  std::string out;
  // Exact for ASCII, which the loop below copies directly; other text makes the string grow.
  out.reserve(static_cast<size_t>(count));
  int64_t k = 0;
  while (k < count && units[2 * k + 1] == 0 && units[2 * k] < 0x80) out.push_back(static_cast<char>(units[2 * k++]));
  for (; k < count; ++k) {
    char32_t u = static_cast<char32_t>(units[2 * k] | (units[2 * k + 1] << 8));
    // The next unit is consumed only if it completes the pair. Otherwise this unit alone turns
    // into U+FFFD, and the next one is decoded by itself in the following round.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < count) {
      char32_t lo = static_cast<char32_t>(units[2 * k + 2] | (units[2 * k + 3] << 8));
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++k;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = kStreamReplacement;
    AppendUtf8(out, u);
  }
  return out;
}

// ---- Option helpers -------------------------------------------------------

bool WordSize(TKBDynamicOptions o) { return (o & kdoLimitToWordSize) != 0; }
bool CpuArch(TKBDynamicOptions o) { return (o & kdoCPUArchCompatibility) != 0; }
// Text counts take two or four bytes, never eight; only array counts widen to eight, when neither
// option is set. The word-size option wins over the CPU architecture option if both are given.
// ReadCount and the MinSize tables depend on these same widths.
int TextCountWidth(TKBDynamicOptions o) { return WordSize(o) ? 2 : 4; }
int ArrayCountWidth(TKBDynamicOptions o) { return WordSize(o) ? 2 : (CpuArch(o) ? 4 : 8); }
int64_t MinSizeOf(const TKBTypeInfo& t, TKBDynamicOptions o) { return t.MinSize[WordSize(o)][CpuArch(o)]; }

// Code page written after a non-empty 8-bit text: the feed's Windows-1252.
constexpr uint16_t kAnsiCodePage = 1252;

// Plain values have a fixed size in the stream and go through PutPlain and GetPlain.
// KBMakeRecordType merges neighbouring fields of these kinds into one raw segment, so a kind may
// be listed here only if those two functions can handle it.
bool IsPlain(const TKBTypeInfo& t) {
  switch (t.Rep) {
    case TKBRep::Int32:
    case TKBRep::UInt32:
    case TKBRep::Int64:
    case TKBRep::Double:
    case TKBRep::Bool:
    case TKBRep::WChar:
    case TKBRep::RawBytes:
    case TKBRep::ObjectRef:
      return true;
    default:
      return false;
  }
}

// Plain values whose memory bytes are their stream bytes.
bool IsVerbatim(const TKBTypeInfo& t) { return IsPlain(t) && t.Rep != TKBRep::Bool && t.Rep != TKBRep::ObjectRef; }

// Fills t.Size bytes at dst, and callers step on by that amount. The one byte for Bool and the
// eight for ObjectRef match the sizes that their descriptions declare.
void PutPlain(const TKBTypeInfo& t, const void* member, uint8_t* dst) {
  switch (t.Rep) {
    case TKBRep::Bool:
      dst[0] = *static_cast<const bool*>(member) ? 1 : 0;
      break;
    case TKBRep::ObjectRef:
      std::memset(dst, 0, 8);  // never a process address
      break;
    default:
      std::memcpy(dst, member, static_cast<size_t>(t.Size));
  }
}

void GetPlain(const TKBTypeInfo& t, const uint8_t* src, void* member) {
  switch (t.Rep) {
    // A C++ bool may only hold 0 or 1, so the byte is compared instead of copied; any nonzero byte
    // reads as true.
    case TKBRep::Bool:
      *static_cast<bool*>(member) = src[0] != 0;
      break;
    case TKBRep::ObjectRef:
      t.Reset(member);  // whatever the stream holds, the handle starts empty
      break;
    default:
      std::memcpy(member, src, static_cast<size_t>(t.Size));
  }
}

// A scratch buffer for one raw span of a record.
class TSpanBuffer {
 public:
  // Spans of up to 1024 bytes use the array inside the object and avoid a heap allocation. The
  // bytes are not initialised in that case, so the caller has to fill the whole width before using
  // them.
  explicit TSpanBuffer(int64_t width) {
    if (width > static_cast<int64_t>(FSmall.size())) FLarge.resize(static_cast<size_t>(width));
    FData = FLarge.empty() ? FSmall.data() : FLarge.data();
  }
  uint8_t* Data() { return FData; }

 private:
  std::array<uint8_t, 1024> FSmall;
  std::vector<uint8_t> FLarge;
  // May point into FSmall of this same object, so a copied instance would still refer to the array
  // of the original.
  uint8_t* FData;
};

// Access takes a mutable pointer, hence the cast; the writing, sizing and comparing code only
// reads through the result. The field must have an Access function, so callers deal with empty
// slots first.
void* MemberOf(const TKBField& f, const void* record) { return f.Access(const_cast<void*>(record)); }

// The text of a text value, whatever it is held in.
const std::string& TextOf(const void* v, const TKBTypeInfo& t) {
  // Without a GetText function the value is itself a std::string.
  return t.GetText ? t.GetText(v) : *static_cast<const std::string*>(v);
}

// ---- Buffered access to the stream ------------------------------------------

// Collects the small writes of one value and hands them to the stream in
// large pieces; Flush() at the end of the value. Whatever was collected
// reaches the stream, also when the value's encoding fails part-way.
class TOut {
 public:
  explicit TOut(TStream& stream) : FStream(stream) { FBuffer.reserve(kChunk); }
  // On the way out of a failed encoding: what was collected still goes to
  // the stream (a second failure there is dropped; the first one counts).
  ~TOut() {
    // An exception must not leave a destructor, as that would end the program. After a successful
    // explicit Flush the buffer is empty and nothing happens here.
    try {
      Flush();
    } catch (...) {
    }
  }
  void WriteBuffer(const void* data, int64_t count) {
    if (count <= 0) return;
    auto n = static_cast<size_t>(count);
    // With 60000 bytes collected, another 10000 would exceed 65536, so the 60000 go out first and
    // the 10000 are then collected. A piece of a full chunk or more goes straight to the stream,
    // after the flush so that the byte order is kept.
    if (FBuffer.size() + n > kChunk) {
      Flush();
      if (n >= kChunk) {
        FStream.WriteBuffer(data, count);
        return;
      }
    }
    auto* p = static_cast<const uint8_t*>(data);
    FBuffer.insert(FBuffer.end(), p, p + n);
  }
  void Flush() {
    if (FBuffer.empty()) return;
    std::vector<uint8_t> pending;
    // The buffer is emptied before the write. If the stream throws, the destructor then finds
    // nothing to flush and does not send the same bytes twice.
    pending.swap(FBuffer);
    FBuffer.reserve(kChunk);
    FStream.WriteBuffer(pending.data(), static_cast<int64_t>(pending.size()));
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  TStream& FStream;
  std::vector<uint8_t> FBuffer;
};

// Reads ahead in large pieces; when done (or failed) the stream is put back
// at the end of what was actually consumed.
class TIn {
 public:
  explicit TIn(TStream& stream) : FStream(stream) {}
  ~TIn() {
    // Gives back what was read ahead: with FEnd at 500 and FNext at 120 the stream moves back 380
    // bytes, so that whatever follows the value can be read from the right place.
    if (FEnd > FNext) {
      try {
        FStream.Seek(-static_cast<int64_t>(FEnd - FNext), TSeekOrigin::soCurrent);
      } catch (...) {
      }
    }
  }
  void ReadBuffer(void* data, int64_t count) {
    if (count <= 0) return;
    auto n = static_cast<size_t>(count);
    auto* out = static_cast<uint8_t*>(data);
    size_t have = FEnd - FNext;
    if (have >= n) {
      std::memcpy(out, FBuffer.data() + FNext, n);
      FNext += n;
      return;
    }
    // Uses up the buffered rest first; out and n then describe only the part still missing.
    if (have > 0) std::memcpy(out, FBuffer.data() + FNext, have);
    FNext = FEnd = 0;
    out += have;
    n -= have;
    // A large remainder is read directly into the destination. The buffer stays empty, so the
    // destructor has nothing to give back.
    if (n >= kChunk) {
      FStream.ReadBuffer(out, static_cast<int64_t>(n));
      return;
    }
    if (FBuffer.size() < kChunk) FBuffer.resize(kChunk);
    // Asks for a whole chunk although only n bytes are needed. Fewer than a chunk is normal near
    // the end of the stream; fewer than n is an error.
    int64_t got = FStream.Read(FBuffer.data(), static_cast<int64_t>(kChunk));
    FEnd = got > 0 ? static_cast<size_t>(got) : 0;
    if (FEnd < n) {
      FNext = FEnd;  // all of it consumed by the failed read
      throw EReadError();
    }
    std::memcpy(out, FBuffer.data(), n);
    FNext = n;
  }
  // Bytes of the value's stream not yet consumed.
  int64_t Remaining() const {
    // Adds the bytes waiting in the buffer to those still in the stream, as the stream's own
    // position is already past the buffered ones.
    int64_t left = FStream.Size() - FStream.Position();
    return static_cast<int64_t>(FEnd - FNext) + (left > 0 ? left : 0);
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  TStream& FStream;
  std::vector<uint8_t> FBuffer;
  size_t FNext = 0, FEnd = 0;
};

// ---- Writing --------------------------------------------------------------

void WriteCount(TOut& s, int64_t count, int width) {
  // Takes the low bytes of the count, which come first in little-endian order: 300 with width 2 is
  // written as 2C 01. The count must already be known to fit the width, which is why the limit
  // checks come before this call.
  uint8_t b[8];
  std::memcpy(b, &count, 8);
  s.WriteBuffer(b, width);
}

void CheckTextLimit(int64_t count, TKBDynamicOptions o) {
  if (WordSize(o) && count > 65535) throw EKBDynamicWordLimit(count);
  // Four-byte counts are read back as signed, so this limit holds even though the field could
  // carry more.
  if (count > INT32_MAX) throw EKBDynamicLimit(count, INT32_MAX);
}

// An eight-byte count needs no limit, so nothing is checked when neither option is set.
void CheckArrayLimit(int64_t count, TKBDynamicOptions o) {
  if (WordSize(o)) {
    if (count > 65535) throw EKBDynamicWordLimit(count);
  } else if (CpuArch(o) && count > INT32_MAX) {
    throw EKBDynamicLimit(count, INT32_MAX);
  }
}

// The count is in bytes for AnsiString and UTF-8 texts but in code units for UTF-16. SizeText and
// ReadText follow the same three layouts and must be changed along with this one.
void WriteText(TOut& s, const std::string& text, const TKBTypeInfo& t, TKBDynamicOptions o) {
  const int cw = TextCountWidth(o);
  if (t.Rep == TKBRep::AnsiString) {
    auto n = static_cast<int64_t>(text.size());
    CheckTextLimit(n, o);
    WriteCount(s, n, cw);
    s.WriteBuffer(text.data(), n);
    // An empty text has no code page after it; ReadText matches this by returning as soon as it
    // sees a count of zero.
    if (n > 0 && (o & kdoAnsiStringCodePage)) {
      uint16_t cp = kAnsiCodePage;
      s.WriteBuffer(&cp, 2);
    }
    return;
  }
  if (o & kdoUTF16ToUTF8) {
    // Ill-formed text is an error in this mode, whereas the UTF-16 path below replaces the bad
    // bytes with U+FFFD.
    if (!IsValidUtf8(text)) throw EKBDynamic("UnicodeToUtf8 failed!");
    auto n = static_cast<int64_t>(text.size());
    CheckTextLimit(n, o);
    WriteCount(s, n, cw);
    s.WriteBuffer(text.data(), n);
    return;
  }
  int64_t units = Utf16Length(text);
  CheckTextLimit(units, o);
  // For U+00E9, held as two UTF-8 bytes, a four-byte count gives 01 00 00 00 followed by E9 00.
  WriteCount(s, units, cw);
  if (units == 0) return;
  TSpanBuffer bytes(units * 2);
  EncodeUtf16(text, bytes.Data());
  s.WriteBuffer(bytes.Data(), units * 2);
}

void WriteAny(TOut& s, const void* v, const TKBTypeInfo& t, TKBDynamicOptions o);

// A text slot that no member holds: always the empty text.
void WriteEmptySlot(TOut& s, TKBDynamicOptions o) { WriteCount(s, 0, TextCountWidth(o)); }

void WriteRecord(TOut& s, const void* v, const TKBTypeInfo& t, TKBDynamicOptions o) {
  for (const TKBSegment& seg : t.Segments) {
    if (seg.Raw) {
      // Packs the fields one after another, so any padding between the members in memory stays out
      // of the stream.
      TSpanBuffer buf(seg.Width);
      uint8_t* p = buf.Data();
      for (int32_t i = seg.First; i <= seg.Last; ++i) {
        const TKBField& f = t.Fields[static_cast<size_t>(i)];
        // Access needs no test here: KBMakeRecordType allows a missing member only for text
        // fields, and those are never part of a raw segment.
        PutPlain(*f.Type, MemberOf(f, v), p);
        p += f.Type->Size;
      }
      s.WriteBuffer(buf.Data(), seg.Width);
    } else {
      const TKBField& f = t.Fields[static_cast<size_t>(seg.First)];
      if (f.Access)
        WriteAny(s, MemberOf(f, v), *f.Type, o);
      else
        WriteEmptySlot(s, o);
    }
  }
}

void WriteAny(TOut& s, const void* v, const TKBTypeInfo& t, TKBDynamicOptions o) {
  switch (t.Rep) {
    case TKBRep::UString:
    case TKBRep::AnsiString:
      WriteText(s, TextOf(v, t), t, o);
      return;
    case TKBRep::DynArray: {
      int64_t n = t.Length(v);
      CheckArrayLimit(n, o);
      WriteCount(s, n, ArrayCountWidth(o));
      if (n == 0) return;
      const TKBTypeInfo& e = *t.ElementType;
      // Containers reached by index have no Data function, so this case has to come before the
      // call to t.Data.
      if (t.ConstAt) {
        for (int64_t i = 0; i < n; ++i) WriteAny(s, t.ConstAt(v, i), e, o);
        return;
      }
      auto* data = static_cast<const uint8_t*>(t.Data(const_cast<void*>(v)));
      // One block write replaces the loop. It relies on the elements lying next to each other,
      // with a Stride equal to e.Size.
      if (IsVerbatim(e)) {
        s.WriteBuffer(data, n * e.Size);
      } else {
        for (int64_t i = 0; i < n; ++i) WriteAny(s, data + i * t.Stride, e, o);
      }
      return;
    }
    case TKBRep::StaticArray: {
      // The element count is part of the type, so none is written.
      auto* data = static_cast<const uint8_t*>(t.Data(const_cast<void*>(v)));
      for (int32_t i = 0; i < t.ElementCount; ++i) WriteAny(s, data + i * t.Stride, *t.ElementType, o);
      return;
    }
    case TKBRep::Record:
      WriteRecord(s, v, t, o);
      return;
    case TKBRep::Unsupported:
      throw EKBDynamicInvalidType(t.Kind);
    default: {
      uint8_t b[16];
      PutPlain(t, v, b);
      s.WriteBuffer(b, t.Size);
      return;
    }
  }
}

// ---- Sizes ----------------------------------------------------------------

int64_t SizeAny(const void* v, const TKBTypeInfo& t, TKBDynamicOptions o);

// Mirrors WriteText, with the same limits and the same errors. An AnsiString "abc" with a
// four-byte count and the code page option takes 4 + 3 + 2 = 9 bytes.
int64_t SizeText(const std::string& text, const TKBTypeInfo& t, TKBDynamicOptions o) {
  const int cw = TextCountWidth(o);
  if (t.Rep == TKBRep::AnsiString) {
    auto n = static_cast<int64_t>(text.size());
    CheckTextLimit(n, o);
    return cw + n + ((n > 0 && (o & kdoAnsiStringCodePage)) ? 2 : 0);
  }
  if (o & kdoUTF16ToUTF8) {
    if (!IsValidUtf8(text)) throw EKBDynamic("UnicodeToUtf8 failed!");
    auto n = static_cast<int64_t>(text.size());
    CheckTextLimit(n, o);
    return cw + n;
  }
  int64_t units = Utf16Length(text);
  CheckTextLimit(units, o);
  return cw + 2 * units;
}

int64_t SizeAny(const void* v, const TKBTypeInfo& t, TKBDynamicOptions o) {
  switch (t.Rep) {
    case TKBRep::UString:
    case TKBRep::AnsiString:
      return SizeText(TextOf(v, t), t, o);
    case TKBRep::DynArray: {
      int64_t n = t.Length(v);
      CheckArrayLimit(n, o);
      int64_t size = ArrayCountWidth(o);
      const TKBTypeInfo& e = *t.ElementType;
      if (n == 0) return size;
      // Elements without managed parts all have the same encoded size, so no walk is needed: 1000
      // Int32 values with an eight-byte count take 8 + 4000 bytes.
      if (!e.Managed && e.Rep != TKBRep::Unsupported) return size + n * e.Size;
      if (t.ConstAt) {
        for (int64_t i = 0; i < n; ++i) size += SizeAny(t.ConstAt(v, i), e, o);
        return size;
      }
      auto* data = static_cast<const uint8_t*>(t.Data(const_cast<void*>(v)));
      for (int64_t i = 0; i < n; ++i) size += SizeAny(data + i * t.Stride, e, o);
      return size;
    }
    case TKBRep::StaticArray: {
      if (!t.Managed) return t.Size;
      int64_t size = 0;
      auto* data = static_cast<const uint8_t*>(t.Data(const_cast<void*>(v)));
      for (int32_t i = 0; i < t.ElementCount; ++i) size += SizeAny(data + i * t.Stride, *t.ElementType, o);
      return size;
    }
    case TKBRep::Record: {
      // Managed is set when some field is managed, so a record without it has a fixed size.
      if (!t.Managed) return t.Size;
      int64_t size = 0;
      for (const TKBSegment& seg : t.Segments) {
        if (seg.Raw) {
          size += seg.Width;
        } else {
          const TKBField& f = t.Fields[static_cast<size_t>(seg.First)];
          // A slot without a member is written as an empty text, which is just its count.
          size += f.Access ? SizeAny(MemberOf(f, v), *f.Type, o) : TextCountWidth(o);
        }
      }
      return size;
    }
    case TKBRep::Unsupported:
      throw EKBDynamicInvalidType(t.Kind);
    default:
      return t.Size;
  }
}

// ---- Reading --------------------------------------------------------------

int64_t Remaining(TStream& s) {
  int64_t left = s.Size() - s.Position();
  return left > 0 ? left : 0;
}
int64_t Remaining(TIn& s) { return s.Remaining(); }

// Two-byte counts are unsigned and reach 65535. The wider ones are signed, so damaged data can
// give a negative result, which the callers have to refuse.
int64_t ReadCount(TIn& s, int width) {
  switch (width) {
    case 2: {
      uint16_t n;
      s.ReadBuffer(&n, 2);
      return n;
    }
    case 4: {
      int32_t n;
      s.ReadBuffer(&n, 4);
      return n;
    }
    default: {
      int64_t n;
      s.ReadBuffer(&n, 8);
      return n;
    }
  }
}

// Reads a text; a length that the stream cannot hold is refused before
// anything is allocated for it.
std::string ReadText(TIn& s, const TKBTypeInfo& t, TKBDynamicOptions o) {
  int64_t n = ReadCount(s, TextCountWidth(o));
  if (n < 0) throw EKBDynamic("Invalid text length " + std::to_string(n));
  if (n == 0) return std::string();
  const bool utf16 = t.Rep == TKBRep::UString && !(o & kdoUTF16ToUTF8);
  // In UTF-16 the count is in units of two bytes. It comes from at most four bytes, so doubling it
  // cannot overflow.
  const int64_t bytes = utf16 ? 2 * n : n;
  if (bytes > Remaining(s)) throw EReadError();
  if (utf16) {
    TSpanBuffer units(bytes);
    s.ReadBuffer(units.Data(), bytes);
    return Utf16ToUtf8(units.Data(), n);
  }
  std::string text(static_cast<size_t>(n), '\0');
  s.ReadBuffer(text.data(), n);
  if (t.Rep == TKBRep::AnsiString) {
    if (o & kdoAnsiStringCodePage) {
      uint16_t cp;
      s.ReadBuffer(&cp, 2);  // the bytes are kept as they are, whatever the code page
    }
  } else if (!IsValidUtf8(text)) {
    throw EKBDynamic("Utf8ToUnicode failed!");
  }
  return text;
}

void ReadAny(TIn& s, void* v, const TKBTypeInfo& t, TKBDynamicOptions o);

void ReadRecord(TIn& s, void* v, const TKBTypeInfo& t, TKBDynamicOptions o) {
  for (const TKBSegment& seg : t.Segments) {
    if (seg.Raw) {
      TSpanBuffer buf(seg.Width);
      // The whole span is read before any field is set, so if the stream ends inside it these
      // fields keep their old values.
      s.ReadBuffer(buf.Data(), seg.Width);
      const uint8_t* p = buf.Data();
      for (int32_t i = seg.First; i <= seg.Last; ++i) {
        const TKBField& f = t.Fields[static_cast<size_t>(i)];
        GetPlain(*f.Type, p, f.Access(v));
        p += f.Type->Size;
      }
    } else {
      const TKBField& f = t.Fields[static_cast<size_t>(seg.First)];
      if (f.Access) {
        ReadAny(s, f.Access(v), *f.Type, o);
        // Runs as soon as its own field is filled, when the later segments of the record have not
        // been read yet. Fields in raw segments do not come through here.
        if (f.Read) f.Read(v);
      } else {
        (void)ReadText(s, *f.Type, o);  // a slot nothing uses: read past it
      }
    }
  }
}

void ReadAny(TIn& s, void* v, const TKBTypeInfo& t, TKBDynamicOptions o) {
  switch (t.Rep) {
    case TKBRep::UString:
    case TKBRep::AnsiString:
      if (t.SetText)
        t.SetText(v, ReadText(s, t, o));
      else
        *static_cast<std::string*>(v) = ReadText(s, t, o);
      return;
    case TKBRep::DynArray: {
      const TKBTypeInfo& e = *t.ElementType;
      int64_t n = ReadCount(s, ArrayCountWidth(o));
      // Every element takes at least its smallest encoding, so a count the
      // rest of the stream cannot hold is refused before the list is sized.
      int64_t min = MinSizeOf(e, o);
      // With 100 bytes left and Int32 elements max is 25, so a count of 26 is refused. An element
      // that can take no bytes at all counts as one, which avoids a division by zero and still
      // bounds the list.
      int64_t max = Remaining(s) / (min > 0 ? min : 1);
      if (n < 0 || n > max) throw EKBDynamicLimit(n, max);
      // An extra limit by element type, set through TKBReadBounds and tested before the list is
      // sized. A negative bound means no limit.
      if (ReadBound) {
        const char* what = "A list";
        const int64_t bound = ReadBound(e, what);
        if (bound >= 0 && n > bound)
          throw EKBDynamic(std::string(what) + " holds " + std::to_string(n) + " entries, more than " +
                           std::to_string(bound));
      }
      // Called for a count of zero as well, so that an empty list in the stream replaces what the
      // value held before.
      t.SetLength(v, n);
      if (n == 0) return;
      if (t.At) {
        for (int64_t i = 0; i < n; ++i) ReadAny(s, t.At(v, i), e, o);
        return;
      }
      auto* data = static_cast<uint8_t*>(t.Data(v));
      // Bool and object reference elements are excluded from the block read, because GetPlain has
      // to convert or reset each one.
      if (IsVerbatim(e)) {
        s.ReadBuffer(data, n * e.Size);
      } else {
        for (int64_t i = 0; i < n; ++i) ReadAny(s, data + i * t.Stride, e, o);
      }
      return;
    }
    case TKBRep::StaticArray: {
      auto* data = static_cast<uint8_t*>(t.Data(v));
      for (int32_t i = 0; i < t.ElementCount; ++i) ReadAny(s, data + i * t.Stride, *t.ElementType, o);
      return;
    }
    case TKBRep::Record:
      ReadRecord(s, v, t, o);
      return;
    case TKBRep::Unsupported:
      throw EKBDynamicInvalidType(t.Kind);
    default: {
      uint8_t b[16];
      s.ReadBuffer(b, t.Size);
      GetPlain(t, b, v);
      return;
    }
  }
}

// ---- Comparing ------------------------------------------------------------

bool CompareAny(const void* a, const void* b, const TKBTypeInfo& t) {
  switch (t.Rep) {
    case TKBRep::UString:
    case TKBRep::AnsiString:
      return a == b || TextOf(a, t) == TextOf(b, t);
    case TKBRep::DynArray: {
      if (a == b) return true;
      int64_t na = t.Length(a), nb = t.Length(b);
      if (na == 0 && nb == 0) return true;
      if (na != nb || na == 0 || nb == 0) return false;
      // As in WriteAny, indexed containers have no Data function and are compared element by
      // element.
      if (t.ConstAt) {
        for (int64_t i = 0; i < na; ++i)
          if (!CompareAny(t.ConstAt(a, i), t.ConstAt(b, i), *t.ElementType)) return false;
        return true;
      }
      auto* da = static_cast<const uint8_t*>(t.Data(const_cast<void*>(a)));
      auto* db = static_cast<const uint8_t*>(t.Data(const_cast<void*>(b)));
      const TKBTypeInfo& e = *t.ElementType;
      // All elements are compared as one block of bytes, with the same reliance on adjacent
      // elements as the block write.
      if (IsVerbatim(e)) return std::memcmp(da, db, static_cast<size_t>(na * e.Size)) == 0;
      for (int64_t i = 0; i < na; ++i)
        if (!CompareAny(da + i * t.Stride, db + i * t.Stride, e)) return false;
      return true;
    }
    case TKBRep::StaticArray: {
      auto* da = static_cast<const uint8_t*>(t.Data(const_cast<void*>(a)));
      auto* db = static_cast<const uint8_t*>(t.Data(const_cast<void*>(b)));
      for (int32_t i = 0; i < t.ElementCount; ++i)
        if (!CompareAny(da + i * t.Stride, db + i * t.Stride, *t.ElementType)) return false;
      return true;
    }
    case TKBRep::Record:
      // Goes field by field instead of comparing the whole record in memory, so padding bytes
      // cannot make equal records differ.
      for (const TKBField& f : t.Fields) {
        if (!f.Access) continue;  // slots nothing uses are always empty
        if (!CompareAny(MemberOf(f, a), MemberOf(f, b), *f.Type)) return false;
      }
      return true;
    case TKBRep::Unsupported:
      throw EKBDynamicInvalidType(t.Kind);
    case TKBRep::ObjectRef:
      // Two references are equal when they lead to the same address; the objects behind them are
      // not compared.
      return t.Target(a) == t.Target(b);
    case TKBRep::Bool:
      return *static_cast<const bool*>(a) == *static_cast<const bool*>(b);
    default:
      // Doubles are compared by their bits too: 0.0 and -0.0 differ, while two NaN values with the
      // same bits are equal.
      return std::memcmp(a, b, static_cast<size_t>(t.Size)) == 0;
  }
}

// ---- Type descriptions ----------------------------------------------------

TKBTypeInfo Plain(TKBRep rep, TTypeKind kind, const char* name, int32_t size, const std::type_info& type) {
  TKBTypeInfo t;
  t.Rep = rep;
  t.Kind = kind;
  t.Name = name;
  t.Size = size;
  t.CppType = &type;
  // The size of a plain value does not depend on the options, so all four combinations get the
  // same minimum.
  for (auto& row : t.MinSize)
    for (auto& m : row) m = size;
  return t;
}

// The size of 8 is the width of the slot in a record's declared layout, which KBMakeRecordType
// adds up; it says nothing about the text's length. The smallest encoding is the count of an empty
// text, four bytes or two with the word-size option.
TKBTypeInfo Text(TKBRep rep, TTypeKind kind, const char* name) {
  TKBTypeInfo t = Plain(rep, kind, name, 8, typeid(std::string));
  t.Managed = true;
  t.MinSize[0][0] = t.MinSize[0][1] = 4;
  t.MinSize[1][0] = t.MinSize[1][1] = 2;
  return t;
}

}  // namespace

// This description and those below are built on first use and live until the program ends, so
// other descriptions can hold pointers to them.
const TKBTypeInfo& KBTypeInt32() {
  static const TKBTypeInfo t = Plain(TKBRep::Int32, TTypeKind::tkInteger, "Integer", 4, typeid(int32_t));
  return t;
}
const TKBTypeInfo& KBTypeUInt32() {
  static const TKBTypeInfo t = Plain(TKBRep::UInt32, TTypeKind::tkInteger, "Cardinal", 4, typeid(uint32_t));
  return t;
}
const TKBTypeInfo& KBTypeInt64() {
  static const TKBTypeInfo t = Plain(TKBRep::Int64, TTypeKind::tkInt64, "Int64", 8, typeid(int64_t));
  return t;
}
const TKBTypeInfo& KBTypeDouble() {
  static const TKBTypeInfo t = Plain(TKBRep::Double, TTypeKind::tkFloat, "Double", 8, typeid(double));
  return t;
}
const TKBTypeInfo& KBTypeBool() {
  static const TKBTypeInfo t = Plain(TKBRep::Bool, TTypeKind::tkEnumeration, "Boolean", 1, typeid(bool));
  return t;
}
const TKBTypeInfo& KBTypeWChar() {
  static const TKBTypeInfo t = Plain(TKBRep::WChar, TTypeKind::tkWChar, "WideChar", 2, typeid(char16_t));
  return t;
}
const TKBTypeInfo& KBTypeUString() {
  static const TKBTypeInfo t = Text(TKBRep::UString, TTypeKind::tkUString, "string");
  return t;
}
const TKBTypeInfo& KBTypeAnsiString() {
  static const TKBTypeInfo t = Text(TKBRep::AnsiString, TTypeKind::tkLString, "AnsiString");
  return t;
}

// Copies the description of a text type and changes only how the text is reached in memory, so the
// bytes in the stream stay the same. Get and Set take the place of the direct std::string access
// in TextOf and ReadAny.
TKBTypeInfo KBMakeHeldTextType(const TKBTypeInfo& Text, const std::type_info& CppType,
                               const std::string& (*Get)(const void*), void (*Set)(void*, std::string&&)) {
  TKBTypeInfo t = Text;
  t.CppType = &CppType;
  t.GetText = Get;
  t.SetText = Set;
  return t;
}

const TKBTypeInfo& TKBTypeOf<TSharedText>::Get() {
  static const TKBTypeInfo t = KBMakeHeldTextType(
      KBTypeUString(), typeid(TSharedText),
      [](const void* v) -> const std::string& { return static_cast<const TSharedText*>(v)->str(); },
      [](void* v, std::string&& text) { *static_cast<TSharedText*>(v) = text; });
  return t;
}

// Lets a record description include a field that cannot be streamed: the size keeps the offsets
// right, and using the value throws. Managed is set so that SizeAny walks down to the field and
// throws, instead of taking the fixed-size shortcut.
TKBTypeInfo KBMakeUnsupportedType(const char* Name, TTypeKind Kind, int32_t Size, const std::type_info& CppType) {
  TKBTypeInfo t = Plain(TKBRep::Unsupported, Kind, Name, Size, CppType);
  t.Managed = true;
  return t;
}

// Treats the whole byte array as one plain value, so it is copied in a single step and can join a
// raw segment.
TKBTypeInfo KBMakeRawBytesType(int32_t Size, const std::type_info& CppType) {
  return Plain(TKBRep::RawBytes, TTypeKind::tkArray, "array of Byte", Size, CppType);
}

// A reference keeps its eight bytes in the layout, but they are written as zeros. Target serves
// comparison, and Reset is what reading does to the member.
TKBTypeInfo KBMakeObjectRefType(const std::type_info& CppType, const void* (*Target)(const void*),
                                void (*Reset)(void*)) {
  TKBTypeInfo t = Plain(TKBRep::ObjectRef, TTypeKind::tkClass, "TObject", 8, CppType);
  t.Target = Target;
  t.Reset = Reset;
  return t;
}

// Keeps the address of Element, which must therefore outlive the new description. Size is the
// eight-byte slot in a record's declared layout, while Stride is the distance between elements in
// memory.
TKBTypeInfo KBMakeDynArrayType(const TKBTypeInfo& Element, const std::type_info& CppType, int32_t Stride,
                               int64_t (*Length)(const void*), void (*SetLength)(void*, int64_t),
                               void* (*Data)(void*)) {
  TKBTypeInfo t;
  t.Rep = TKBRep::DynArray;
  t.Kind = TTypeKind::tkDynArray;
  t.Name = "array of " + Element.Name;
  t.Size = 8;
  t.CppType = &CppType;
  t.Managed = true;
  t.ElementType = &Element;
  t.Stride = Stride;
  t.Length = Length;
  t.SetLength = SetLength;
  t.Data = Data;
  // The first index is the word-size option, the second the CPU architecture option. The values
  // are the widths from ArrayCountWidth, since an empty array is only its count.
  t.MinSize[0][0] = 8;
  t.MinSize[0][1] = 4;
  t.MinSize[1][0] = t.MinSize[1][1] = 2;
  return t;
}

TKBTypeInfo KBMakeIndexedArrayType(const TKBTypeInfo& Element, const std::type_info& CppType,
                                   int64_t (*Length)(const void*), void (*SetLength)(void*, int64_t),
                                   void* (*At)(void*, int64_t), const void* (*ConstAt)(const void*, int64_t)) {
  // Data stays null and Stride zero, so code that walks arrays has to test At or ConstAt before it
  // uses either.
  TKBTypeInfo t = KBMakeDynArrayType(Element, CppType, 0, Length, SetLength, nullptr);
  t.At = At;
  t.ConstAt = ConstAt;
  return t;
}

TKBTypeInfo KBMakeStaticArrayType(const TKBTypeInfo& Element, int32_t Count, const std::type_info& CppType,
                                  int32_t Stride, void* (*Data)(void*)) {
  TKBTypeInfo t;
  t.Rep = TKBRep::StaticArray;
  t.Kind = TTypeKind::tkArray;
  t.Name = "array[" + std::to_string(Count) + "] of " + Element.Name;
  // Size is counted in stream bytes and Stride in memory bytes, and the two may differ.
  t.Size = Count * Element.Size;
  t.CppType = &CppType;
  t.Managed = Element.Managed;
  t.ElementType = &Element;
  t.ElementCount = Count;
  t.Stride = Stride;
  t.Data = Data;
  // No count is stored, so the minimum is that of the elements alone: four texts with two-byte
  // counts need at least 8 bytes.
  for (int w = 0; w < 2; ++w)
    for (int c = 0; c < 2; ++c) t.MinSize[w][c] = Count * Element.MinSize[w][c];
  return t;
}

// Checks the field list against the declared layout and throws std::logic_error on a mismatch, so
// a wrong description fails when it is built and not when data is streamed. It then sums the
// minimum sizes and splits the fields into segments.
TKBTypeInfo KBMakeRecordType(const char* Name, int32_t Size, const std::type_info& CppType,
                             std::vector<TKBField> Fields) {
  TKBTypeInfo t;
  t.Rep = TKBRep::Record;
  t.Kind = TTypeKind::tkRecord;
  t.Name = Name;
  t.Size = Size;
  t.CppType = &CppType;
  int32_t at = 0;
  for (const TKBField& f : Fields) {
    const std::string where = t.Name + "." + (*f.Name ? f.Name : "<empty slot>");
    // Each field must start where the one before it ended: an Integer at 0 puts a following text
    // at 4 and the field after that at 12.
    if (f.Offset != at)
      throw std::logic_error(where + " at offset " + std::to_string(f.Offset) + ", expected " + std::to_string(at));
    if (f.Access && f.MemberType && f.Type->CppType && *f.MemberType != *f.Type->CppType)
      throw std::logic_error(where + " is not held as " + f.Type->Name);
    // The stream code fills a slot without a member with an empty text, which has no counterpart
    // for other types.
    if (!f.Access && f.Type->Rep != TKBRep::UString && f.Type->Rep != TKBRep::AnsiString)
      throw std::logic_error(where + ": only text slots can have no member");
    at += f.Type->Size;
    if (f.Type->Managed) t.Managed = true;
    for (int w = 0; w < 2; ++w)
      for (int c = 0; c < 2; ++c) t.MinSize[w][c] += f.Type->MinSize[w][c];
  }
  if (at != Size)
    throw std::logic_error(t.Name + " fields end at " + std::to_string(at) + ", the record has " +
                           std::to_string(Size) + " bytes");
  for (size_t i = 0; i < Fields.size(); ++i) {
    const TKBTypeInfo& ft = *Fields[i].Type;
    bool raw = IsPlain(ft);
    // Int32, Double, text, Bool gives a raw segment for fields 0 to 1 with width 12, one for the
    // text, and a raw one of width 1. A field that is not plain always gets its own segment, which
    // is why the walkers look only at First there.
    if (raw && !t.Segments.empty() && t.Segments.back().Raw) {
      t.Segments.back().Last = static_cast<int32_t>(i);
      t.Segments.back().Width += ft.Size;
    } else {
      t.Segments.push_back(TKBSegment{raw, static_cast<int32_t>(i), static_cast<int32_t>(i), ft.Size});
    }
  }
  t.Fields = std::move(Fields);
  return t;
}

// ---- TKBDynamic -----------------------------------------------------------

void TKBDynamic::CheckType(const TKBTypeInfo& TypeInfo, const std::type_info& Type) {
  // Compared before the untyped pointer is used, since a wrong description would reinterpret the
  // value's memory. A description without a CppType is accepted for any value.
  if (TypeInfo.CppType && *TypeInfo.CppType != Type)
    throw EKBDynamic("Type description " + TypeInfo.Name + " does not describe this value");
}

int64_t TKBDynamic::SizeOfValue(const void* Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options) {
  return SizeAny(Value, TypeInfo, Options);
}

void TKBDynamic::WriteValue(TStream& Stream, const void* Value, const TKBTypeInfo& TypeInfo,
                            TKBDynamicOptions Options) {
  TOut out(Stream);
  WriteAny(out, Value, TypeInfo, Options);
  // Flushed explicitly so that a stream failure reaches the caller; the destructor would swallow
  // it.
  out.Flush();
}

void TKBDynamic::WriteBlock(TStream& Stream, const void* Value, const TKBTypeInfo& TypeInfo, uint16_t Version,
                            TKBDynamicOptions Options, bool PreAllocSize) {
  // Measuring first means that a value over a limit or of an unsupported type throws before any
  // byte is written. The stream then grows once, and only if it is too short; the extra 4 bytes
  // are the header.
  if (PreAllocSize) {
    int64_t pos = Stream.Position();
    int64_t need = pos + SizeAny(Value, TypeInfo, Options) + 4;
    if (Stream.Size() < need) {
      Stream.SetSize(need);
      // SetSize may move the position, so it is put back to where the block begins.
      Stream.SetPosition(pos);
    }
  }
  uint8_t header[4];
  // The first byte is 1 with four-byte array counts for CPU architecture compatibility and 2
  // without. The second collects the options: UTF-8 text together with the word-size limit gives
  // 0x07. The version follows, low byte first.
  header[0] = CpuArch(Options) ? 1 : 2;
  header[1] = 0x01;
  if (Options & kdoUTF16ToUTF8) header[1] |= 0x02;
  if (Options & kdoLimitToWordSize) header[1] |= 0x04;
  if (Options & kdoAnsiStringCodePage) header[1] |= 0x08;
  if (Options & kdoCPUArchCompatibility) header[1] |= 0x10;
  header[2] = static_cast<uint8_t>(Version & 0xFF);
  header[3] = static_cast<uint8_t>(Version >> 8);
  TOut out(Stream);
  out.WriteBuffer(header, 4);
  WriteAny(out, Value, TypeInfo, Options);
  out.Flush();
}

bool TKBDynamic::ReadHeader(TStream& Stream, uint16_t Version, bool ForceCPUArchCompatibilityOnStreamV1,
                            TKBDynamicOptions& Options) {
  // Tested before reading, so a stream that is too short raises the error with its position
  // unchanged.
  if (Remaining(Stream) < 4) throw EReadError();
  uint8_t header[4];
  Stream.ReadBuffer(header, 4);
  uint16_t userVersion = static_cast<uint16_t>(header[2] | (header[3] << 8));
  TKBDynamicOptions o = 0;
  if (header[1] & 0x02) o |= kdoUTF16ToUTF8;
  if (header[1] & 0x04) o |= kdoLimitToWordSize;
  if (header[1] & 0x08) o |= kdoAnsiStringCodePage;
  if (header[1] & 0x10) o |= kdoCPUArchCompatibility;
  // Treats a block whose first byte is 1 as compatible even if the flag 0x10 is missing, so its
  // array counts are read as four bytes unless the word-size flag is set.
  if (ForceCPUArchCompatibilityOnStreamV1 && header[0] == 1) o |= kdoCPUArchCompatibility;
  // Checked after the forced option is applied, because the expected first byte depends on it.
  const bool versionOk = CpuArch(o) ? header[0] == 1 : header[0] == 2;
  if (userVersion != Version || !versionOk) {
    // Steps back over the header, so the caller can try another version at the same place. Options
    // is left as it was.
    Stream.Seek(-4, TSeekOrigin::soCurrent);
    return false;
  }
  Options = o;
  return true;
}

// The options must be those the value was written with, as ReadHeader returns them, since they
// decide the width of every count. When the reader goes out of scope the stream stands just after
// the value. If reading fails, Value may already be partly filled.
void TKBDynamic::ReadValue(TStream& Stream, void* Value, const TKBTypeInfo& TypeInfo, TKBDynamicOptions Options) {
  TIn in(Stream);
  ReadAny(in, Value, TypeInfo, Options);
}

bool TKBDynamic::CompareValues(const void* A, const void* B, const TKBTypeInfo& TypeInfo) {
  return CompareAny(A, B, TypeInfo);
}
