/*
 * Tests zlib compression between memory streams and the splitting of file-dialog type lists. The
 * stream tests follow where each call starts reading, where it writes and where it leaves both
 * positions: compression takes the whole source, while decompression starts at the source's
 * current position and rewinds the destination. Truncated, damaged or oversized input must raise
 * EZDecompressionError and leave the destination's content as it was. The last test checks that a
 * name and mask list replaces what the vector held before.
 */
#include "common/Streams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& plain) {
  TMemoryStream src(plain);
  TMemoryStream dst;
  CompressStream(src, dst);
  return dst.Bytes();
}

std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so the same seed yields the same
  // bytes on each run and platform.
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

// ---------------------------------------------------------------------------
// zlib

TEST(ZlibStreams, RoundTripGivesTheSourceBack) {
  std::vector<uint8_t> allBytes(256);
  for (int i = 0; i < 256; ++i) allBytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::string repetitive;
  // Each line is 20 bytes, so 50000 of them make 1000000 bytes.
  for (int i = 0; i < 50000; ++i) repetitive += "$J,12,00:01:23.456\r\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"every byte value", allBytes},
      {"one megabyte of feed lines", B(repetitive)},
      {"random, not compressible", RandomBytes(300000, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream src(c.data);
    src.SetPosition(1);  // the whole source is taken, whatever its position
    TMemoryStream packed;
    CompressStream(src, packed);
    EXPECT_EQ(src.Position(), src.Size());
    // An assertion, not an expectation, because the next lines index the first two bytes.
    ASSERT_GE(packed.Size(), 2);
    // zlib header of the best compression level
    EXPECT_EQ(packed.Bytes()[0], 0x78);
    EXPECT_EQ(packed.Bytes()[1], 0xDA);

    packed.SetPosition(0);
    TMemoryStream out;
    DecompressStream(packed, out);
    EXPECT_EQ(out.Position(), 0);
    EXPECT_TRUE(out.Bytes() == c.data);
  }
  // An empty source gives the zlib stream of an empty input.
  EXPECT_EQ(Compressed({}), (std::vector<uint8_t>{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(ZlibStreams, PositionsOfSourceAndDestination) {
  std::vector<uint8_t> packed = Compressed(B("payload"));

  // Compressed data is written at the destination's position.
  TMemoryStream src(B("payload"));
  TMemoryStream dst(B("HEAD"));
  // Without this the compressed bytes would start at 0 and overwrite "HEAD".
  dst.SetPosition(4);
  CompressStream(src, dst);
  EXPECT_EQ(dst.Size(), 4 + static_cast<int64_t>(packed.size()));

  // Decompression starts at the source's position and writes at the
  // destination's position, then rewinds the destination.
  std::vector<uint8_t> framed = B("SIZE:");
  // The five bytes of "SIZE:" stand before the compressed data, which is why the source is then
  // set to position 5.
  framed.insert(framed.end(), packed.begin(), packed.end());
  TMemoryStream in(framed);
  in.SetPosition(5);
  TMemoryStream out(B(">>"));
  out.SetPosition(2);
  DecompressStream(in, out);
  EXPECT_EQ(out.AsString(), ">>payload");
  EXPECT_EQ(out.Position(), 0);
  EXPECT_EQ(in.Position(), in.Size());

  // A source at its end writes nothing and still rewinds the destination.
  TMemoryStream atEnd(packed);
  // No input left is not an error, unlike input that stops partway. The truncation test below
  // therefore starts its cuts at one byte and not at zero.
  atEnd.SetPosition(atEnd.Size());
  TMemoryStream untouched(B("keep"));
  untouched.SetPosition(3);
  DecompressStream(atEnd, untouched);
  EXPECT_EQ(untouched.AsString(), "keep");
  EXPECT_EQ(untouched.Position(), 0);
}

TEST(ZlibStreams, TruncatedDataRaisesAndLeavesTheDestination) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "lap " + std::to_string(i) + ";";
  const std::vector<uint8_t> packed = Compressed(B(text));
  // Every cut short of the whole stream fails, including a cut inside the
  // trailing checksum.
  for (size_t cut = 1; cut < packed.size(); ++cut) {
    SCOPED_TRACE(cut);
    TMemoryStream in(std::vector<uint8_t>(packed.begin(), packed.begin() + static_cast<long>(cut)));
    // The destination has content and stands at position 0, so output written before the error was
    // found would replace "old".
    TMemoryStream out(B("old"));
    EXPECT_THROW(DecompressStream(in, out), EZDecompressionError);
    EXPECT_EQ(out.AsString(), "old");
  }
  // Only the last checksum byte is missing here. The data itself is complete, yet the call must
  // still report truncation and not return what it unpacked.
  TMemoryStream in(std::vector<uint8_t>(packed.begin(), packed.end() - 1));
  TMemoryStream out;
  try {
    DecompressStream(in, out);
    FAIL() << "no error";
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "Compressed data is truncated");
  }
}

TEST(ZlibStreams, CorruptDataRaises) {
  const std::vector<uint8_t> packed = Compressed(B(std::string(5000, 'x') + "tail"));
  std::vector<uint8_t> badChecksum = packed;
  // The checksum is at the end of a zlib stream, so the data still unpacks and only the final
  // comparison can fail.
  badChecksum.back() ^= 0xFF;
  std::vector<uint8_t> badHeader = packed;
  // The low four bits of the first byte name the method, 8 for deflate, so a zero byte is refused
  // before any data is unpacked.
  badHeader[0] = 0x00;
  std::vector<uint8_t> badBody = packed;
  // Index 2 is the first byte after the two-byte header, where the deflate data begins.
  badBody[2] ^= 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"not zlib at all", B("plain text, not compressed")},
      {"wrong header", badHeader},
      {"damaged deflate data", badBody},
      {"wrong checksum", badChecksum},
      {"random bytes", RandomBytes(4096, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream in(c.data);
    TMemoryStream out;
    try {
      DecompressStream(in, out);
      ADD_FAILURE() << "no error";
    } catch (const EZDecompressionError& e) {
      // Only the common start of the message is checked, since the cases may fail for different
      // reasons.
      EXPECT_NE(std::string(e.what()).find("Compressed data is"), std::string::npos) << e.what();
    }
    EXPECT_EQ(out.Size(), 0);
  }
}

TEST(ZlibStreams, OutputIsBoundedBySizeLimit) {
  // A few kilobytes that unpack to 8 MB.
  const std::vector<uint8_t> bomb = Compressed(std::vector<uint8_t>(8 << 20, 0));
  ASSERT_LT(bomb.size(), 20000u);

  TMemoryStream in(bomb);
  TMemoryStream out;
  try {
    // The limit is 1 << 20 = 1048576 bytes, the number the message must repeat, against the
    // 8388608 bytes the data unpacks to.
    DecompressStream(in, out, 1 << 20);
    FAIL() << "no error";
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "Compressed data unpacks to more than 1048576 bytes");
  }
  EXPECT_EQ(out.Size(), 0);

  // Exactly at the limit is allowed.
  in.SetPosition(0);
  // The source was rewound first because decompression reads from the current position, and the
  // failed call may have moved it.
  DecompressStream(in, out, 8 << 20);
  EXPECT_EQ(out.Size(), 8 << 20);
}

// ---------------------------------------------------------------------------
// File-dialog type lists

TEST(FileTypes, PairsOfNameAndMask) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> expect;
  };
  const Case cases[] = {
      {"CSV Files|*.csv|All Files|*.*", {{"CSV Files", "*.csv"}, {"All Files", "*.*"}}},
      {"Logs|*.txt;*.log", {{"Logs", "*.txt;*.log"}}},
      {"Only a name", {{"Only a name", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The list starts with an entry so that a fill that only appended would fail the size check,
    // also for the empty text, which must leave the list empty.
    std::vector<TFileType> list{{"old", "*.old"}};
    FillFileTypes(list, c.text);
    // Stops before the loop indexes c.expect with a count that does not match. A name without a
    // mask still counts as one entry, with an empty mask.
    ASSERT_EQ(list.size(), c.expect.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].DisplayName, c.expect[i].first);
      EXPECT_EQ(list[i].FileMask, c.expect[i].second);
    }
  }
}

}  // namespace
