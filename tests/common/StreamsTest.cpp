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
  dst.SetPosition(4);
  CompressStream(src, dst);
  EXPECT_EQ(dst.Size(), 4 + static_cast<int64_t>(packed.size()));

  // Decompression starts at the source's position and writes at the
  // destination's position, then rewinds the destination.
  std::vector<uint8_t> framed = B("SIZE:");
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
    TMemoryStream out(B("old"));
    EXPECT_THROW(DecompressStream(in, out), EZDecompressionError);
    EXPECT_EQ(out.AsString(), "old");
  }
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
  badChecksum.back() ^= 0xFF;
  std::vector<uint8_t> badHeader = packed;
  badHeader[0] = 0x00;
  std::vector<uint8_t> badBody = packed;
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
    DecompressStream(in, out, 1 << 20);
    FAIL() << "no error";
  } catch (const EZDecompressionError& e) {
    EXPECT_STREQ(e.what(), "Compressed data unpacks to more than 1048576 bytes");
  }
  EXPECT_EQ(out.Size(), 0);

  // Exactly at the limit is allowed.
  in.SetPosition(0);
  DecompressStream(in, out, 8 << 20);
  EXPECT_EQ(out.Size(), 8 << 20);
}

// ---------------------------------------------------------------------------
// Addresses

TEST(Urls, DecodeUrl) {
  struct Case {
    std::string text;
    std::string expect;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a%20b", "a b"},
      {"a+b", "a b"},
      {"%2B", "+"},
      {"%41%62%7e", "Ab~"},
      {"100%25", "100%"},
      // Each escape is one character: escaped UTF-8 is not combined.
      {"%C3%A9", "\xC3\x83\xC2\xA9"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeUrl(c.text), c.expect);
  }
  for (const char* bad : {"%", "%2", "a%2", "%zz", "%2g", "50%", "%%41"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(DecodeUrl(bad), EUrlDecodeError);
  }
}

TEST(Urls, PathAndFileName) {
  struct Case {
    std::string address;
    std::string path;
    std::string file;
  };
  const Case cases[] = {
      {"http://host/dir/entry%20list.csv", "http://host/dir/", "entry list.csv"},
      {"http://host/dir/", "http://host/dir/", ""},
      {"entry+list.csv", "", "entry list.csv"},
      {"http://host/a/b/c.zip", "http://host/a/b/", "c.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UrlPath(c.address, "/"), c.path);
    EXPECT_EQ(UrlFileName(c.address, "/"), c.file);
  }
  EXPECT_EQ(UrlPath("a|b|c", "|"), "a|b|");
  EXPECT_EQ(UrlFileName("a|b|c", "|"), "c");
  EXPECT_THROW(UrlFileName("http://host/bad%", "/"), EUrlDecodeError);
}

TEST(Urls, FileNameCannotLeaveTheTargetFolder) {
  struct Case {
    std::string address;
    std::string file;
  };
  const Case cases[] = {
      {"http://host/x/..%2F..%2Fetc%2Fpasswd", "passwd"},
      {"http://host/x/..%2f..%2f.bashrc", ".bashrc"},
      {"http://host/x/..%5C..%5Cwin.ini", "win.ini"},
      {"http://host/x/a\\..\\b.txt", "b.txt"},
      {"http://host/x/..", ""},
      {"http://host/x/.", ""},
      {"http://host/x/%2E%2E", ""},
      {"http://host/x/%2e", ""},
      {"%2E%2E%2F", ""},
      {"..", ""},
      {"...", "..."},
      {"http://host/x/..name", "..name"},
      {"http://host/x/..%00", ""},
      {"http://host/x/a%00b.csv", "ab.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UrlFileName(c.address, "/"), c.file);
  }
}

// ---------------------------------------------------------------------------
// File types and text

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
    std::vector<TFileType> list{{"old", "*.old"}};
    FillFileTypes(list, c.text);
    ASSERT_EQ(list.size(), c.expect.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].DisplayName, c.expect[i].first);
      EXPECT_EQ(list[i].FileMask, c.expect[i].second);
    }
  }
}

// The scrambling that ScrambleText undoes, written out for the test.
std::string Scramble(const std::string& plain, const std::string& alphabet) {
  const int64_t n = static_cast<int64_t>(alphabet.size());
  int64_t previous = n / 2;
  std::string out;
  for (auto it = plain.rbegin(); it != plain.rend(); ++it) {
    int64_t p = (static_cast<int64_t>(alphabet.find(*it)) + previous) % n;
    out += alphabet[static_cast<size_t>(p)];
    previous = p;
  }
  return out;
}

TEST(ScrambleText, UndoesTheScrambling) {
  struct Case {
    std::string text;
    std::string alphabet;
    std::string expect;
  };
  const Case cases[] = {
      {"", "ABCD", ""},
      {"ABCD", "ABCD", "BBBC"},
      {"A", "ABCD", "C"},
      // A character outside the alphabet, then the alphabet's last one.
      {"xD", "ABCD", "AB"},
      {"\xC3\xA9"
       "A",
       "\xC3\xA9"
       "ABC",
       "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ScrambleText(c.text, c.alphabet), c.expect);
  }

  const std::string builtIn(ScrambleAlphabet());
  for (const std::string plain : {"secret", "Password_1", "a.b-c"}) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(ScrambleText(Scramble(plain, builtIn)), plain);
    EXPECT_EQ(ScrambleText(Scramble(plain, "0123456789abcdefghijklmnopqrstuvwxyz_.-PSw"),
                           "0123456789abcdefghijklmnopqrstuvwxyz_.-PSw"),
              plain);
  }
}

}  // namespace
