/*
 * Checks that a TMemoryStream acts as a growable byte buffer whose position moves with reads,
 * writes and seeks. The table tests build a fresh stream for each case, set the position, do one
 * operation, then compare both the bytes and the position it leaves. TLimitedStream overrides
 * Write so that WriteBuffer meets a stream that accepts less than it was given. The
 * MemoryStreamFile fixture gives its tests a folder of their own and removes it afterwards, so
 * they can count the files a save leaves behind.
 */
#include "common/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::vector<uint8_t> BytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(MemoryStream, ReadStopsAtTheEndAndReadBufferRefusesShortReads) {
  struct Case {
    const char* name;
    std::string content;
    int64_t position;
    int64_t ask;
    int64_t expectRead;
    std::string expectBytes;
    int64_t expectPosition;
  };
  const Case cases[] = {
      {"whole", "abcdef", 0, 6, 6, "abcdef", 6},
      {"middle", "abcdef", 2, 3, 3, "cde", 5},
      {"past the end is cut", "abcdef", 4, 10, 2, "ef", 6},
      {"at the end gives nothing", "abcdef", 6, 3, 0, "", 6},
      {"beyond the end gives nothing", "abcdef", 9, 3, 0, "", 9},
      {"zero count", "abcdef", 1, 0, 0, "", 1},
      {"negative count", "abcdef", 1, -5, 0, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s(BytesOf(c.content));
    s.SetPosition(c.position);
    // Sixteen bytes hold even the largest ask of 10, so a Read that wrongly delivered the full
    // count would still stay inside the buffer. The string is then cut to the expected count
    // before the bytes are compared.
    std::string out(16, '\0');
    EXPECT_EQ(s.Read(out.data(), c.ask), c.expectRead);
    out.resize(static_cast<size_t>(c.expectRead));
    EXPECT_EQ(out, c.expectBytes);
    EXPECT_EQ(s.Position(), c.expectPosition);
  }

  TMemoryStream s(BytesOf("abc"));
  char buf[4];
  s.SetPosition(1);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
  // EXPECT_THROW cannot look at the message, so the call is repeated in a try block. The position
  // is set again because the first failed call may have moved it.
  try {
    s.SetPosition(1);
    s.ReadBuffer(buf, 3);
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}

TEST(MemoryStream, WritesOverwriteExtendAndFillGapsWithZeros) {
  struct Case {
    const char* name;
    std::string content;
    int64_t position;
    std::string written;
    std::string expect;
  };
  // In the gap case the write starts at 4 in a 2-byte stream, so offsets 2 and 3 must become zeros
  // and the size 5. The expected text needs its explicit length, since a plain literal would end
  // at the first zero byte.
  const Case cases[] = {
      {"into empty", "", 0, "xyz", "xyz"},
      {"overwrite inside", "abcdef", 1, "XY", "aXYdef"},
      {"overwrite over the end", "abcdef", 4, "XYZ", "abcdXYZ"},
      {"append", "abc", 3, "de", "abcde"},
      {"after a gap", "ab", 4, "c", std::string("ab\0\0c", 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream s(BytesOf(c.content));
    s.SetPosition(c.position);
    s.WriteBuffer(c.written.data(), static_cast<int64_t>(c.written.size()));
    EXPECT_EQ(s.AsString(), c.expect);
    EXPECT_EQ(s.Position(), c.position + static_cast<int64_t>(c.written.size()));
    EXPECT_EQ(s.Size(), static_cast<int64_t>(c.expect.size()));
  }
}

TEST(MemoryStream, SeekAndSize) {
  TMemoryStream s(BytesOf("0123456789"));
  EXPECT_EQ(s.Seek(3, TSeekOrigin::soBeginning), 3);
  EXPECT_EQ(s.Seek(2, TSeekOrigin::soCurrent), 5);
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 9);
  // A position past the end is allowed: 10 + 5 = 15 while the size stays 10. Only a target below
  // zero is refused.
  EXPECT_EQ(s.Seek(5, TSeekOrigin::soEnd), 15);
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
  EXPECT_EQ(s.Position(), 15) << "a refused seek leaves the position";

  // Shrinking below the position pulls the position back to the end.
  s.SetPosition(8);
  s.SetSize(4);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.AsString(), "0123");
  // Growing fills with zero bytes and keeps the position.
  s.SetSize(6);
  EXPECT_EQ(s.AsString(), std::string("0123\0\0", 6));
  EXPECT_EQ(s.Position(), 4);
  EXPECT_THROW(s.SetSize(-1), EStreamError);

  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
}

TEST(MemoryStream, CopyFromAndLoadFromStream) {
  TMemoryStream src(BytesOf("hello world"));
  src.SetPosition(6);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 5), 5);
  EXPECT_EQ(dst.AsString(), "world");

  // A count of 0 copies the whole source from its start.
  TMemoryStream all;
  all.WriteBuffer("> ", 2);
  // The first copy left src at its end, so getting 11 bytes shows that a count of 0 rewinds the
  // source. The destination is not rewound: the text lands after the "> " already written.
  EXPECT_EQ(all.CopyFrom(src, 0), 11);
  EXPECT_EQ(all.AsString(), "> hello world");

  // Asking for more than is left raises a read error.
  src.SetPosition(8);
  TMemoryStream shortCopy;
  EXPECT_THROW(shortCopy.CopyFrom(src, 5), EReadError);

  // LoadFromStream takes the rest of the source and starts at 0.
  src.SetPosition(6);
  // Old content and a position of 2 are set up so that a load which merely wrote at the current
  // position would give "olworld" and be noticed.
  TMemoryStream rest(BytesOf("old"));
  rest.SetPosition(2);
  rest.LoadFromStream(src);
  EXPECT_EQ(rest.AsString(), "world");
  EXPECT_EQ(rest.Position(), 0);
}

// A stream that takes at most a few bytes, to show WriteBuffer's refusal.
class TLimitedStream : public TMemoryStream {
 public:
  explicit TLimitedStream(int64_t limit) : FLimit(limit) {}
  // Passes on only what still fits under FLimit and returns that smaller count, as a full device
  // would. With a limit of 3 and 2 bytes stored, "cd" has room for 1. The inner max keeps the
  // count from going negative once the size exceeds the limit.
  int64_t Write(const void* Buffer, int64_t Count) override {
    int64_t room = FLimit - GetSize();
    return TMemoryStream::Write(Buffer, std::min(Count, std::max<int64_t>(room, 0)));
  }

 private:
  int64_t FLimit;
};

TEST(MemoryStream, WriteBufferRefusesAShortWrite) {
  TLimitedStream s(3);
  s.WriteBuffer("ab", 2);
  try {
    s.WriteBuffer("cd", 2);
    FAIL() << "no error";
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

class MemoryStreamFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    // The folder is emptied before use because a run that was killed never reached TearDown, and
    // process ids come round again.
    dir = std::filesystem::temp_directory_path() / ("korvane_memstream_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(MemoryStreamFile, SaveReplacesTheFileAndLoadReadsItBack) {
  std::string name = (dir / "snap.bin").string();
  {
    std::ofstream f(name, std::ios::binary);
    f << "old content that is longer";
  }
  // The zero byte and 0xFF show that the content is treated as raw bytes. At 4 bytes it is also
  // shorter than the old file, so a save that did not truncate would leave a visible tail.
  std::string payload("a\0b\xff", 4);
  TMemoryStream out(BytesOf(payload));
  out.SaveToFile(name);

  // Only the target is left in the folder: the temporary file was renamed.
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);

  TMemoryStream in(BytesOf("xx"));
  in.SetPosition(2);
  in.LoadFromFile(name);
  EXPECT_EQ(in.AsString(), payload);
  EXPECT_EQ(in.Position(), 0);

  // An empty stream writes an empty file.
  TMemoryStream().SaveToFile(name);
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST_F(MemoryStreamFile, FailuresRaiseAndKeepOldContent) {
  TMemoryStream s(BytesOf("keep"));
  EXPECT_THROW(s.LoadFromFile((dir / "missing.bin").string()), EFileStreamError);
  EXPECT_EQ(s.AsString(), "keep");

  // A folder that does not exist cannot take the file.
  EXPECT_THROW(s.SaveToFile((dir / "nofolder" / "x.bin").string()), EFileStreamError);

  // Saving over a folder fails at the rename and leaves no temporary file.
  std::filesystem::create_directories(dir / "taken");
  EXPECT_THROW(s.SaveToFile((dir / "taken").string()), EFileStreamError);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
  // The one entry counted is the folder "taken" itself.
  EXPECT_EQ(files, 1);
}

}  // namespace
