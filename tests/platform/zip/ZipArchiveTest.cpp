/*
 * Round-trips archives through TZipWriter and TZipReader and checks which entries extraction
 * writes, refuses or caps. Every test works in a scratch folder of its own, made before it and
 * deleted after it. Archives come either from the writer, which must be closed before a reader can
 * open the result, or from WriteRawZip, which takes names and Unix modes directly. Extraction
 * results are judged twice: by the TExtractReport and by what is then found on disk.
 */
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/RawZip.h"

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string ReadFile(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running side by side out of each other's
    // folders.
    Dir = std::filesystem::temp_directory_path() / ("korvane_zip_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run skips TearDown, and process ids are reused, so leftovers are cleared before the
    // folder is made.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir / "out");
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // The file name is fixed, so a test has one raw archive at a time.
  std::string MakeRaw(const std::vector<TRawZipEntry>& Entries) {
    return WriteRawZip((Dir / "raw.zip").string(), Entries);
  }

  std::filesystem::path Dir;
};

TEST_F(ZipArchiveTest, WritesAtHighestCompressionAndReadsBack) {
  const std::string Text(20000, 'a');
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // AddFile reads it.
  std::ofstream(Dir / "map.csv") << "1,2\n3,4\n";
  TZipWriter W;
  std::string Error;
  const std::string Path = (Dir / "track.zip").string();
  ASSERT_TRUE(W.Create(Path, &Error)) << Error;
  ASSERT_TRUE(W.AddData("logs/a.log", Text, &Error)) << Error;
  ASSERT_TRUE(W.AddFile((Dir / "map.csv").string(), "Track_Pit.csv", &Error)) << Error;
  ASSERT_TRUE(W.AddFolder("empty", &Error)) << Error;
  ASSERT_TRUE(W.AddData("none.txt", "", &Error)) << Error;
  EXPECT_FALSE(std::filesystem::exists(Path)) << "the archive appears only when it is complete";
  ASSERT_TRUE(W.Close(&Error)) << Error;

  TZipReader R;
  ASSERT_TRUE(R.Open(Path, &Error)) << Error;
  ASSERT_EQ(R.Entries().size(), 4u);
  // Entries keep the order they were added in, so index 0 is logs/a.log. Its 20000 equal bytes
  // must shrink below 200, under one percent.
  EXPECT_EQ(R.Entries()[0].Size, Text.size());
  EXPECT_LT(R.Entries()[0].CompressedSize, 200u);
  std::string Bytes;
  ASSERT_TRUE(R.Read("logs/a.log", Bytes, &Error));
  EXPECT_EQ(Bytes, Text);

  // A mask without a folder is matched against the last part of the name: "?.log" finds logs/a.log
  // although "?" stands for one character. Case is ignored, and a folder entry such as "empty" is
  // not found.
  const struct {
    const char* Mask;
    const char* Found;  // nullptr: none
  } Finds[] = {{"*_pit.csv", "Track_Pit.csv"},
               {"a.log", "logs/a.log"},
               {"*.txt", "none.txt"},
               {"*.doc", nullptr},
               {"empty", nullptr},
               {"?.log", "logs/a.log"}};
  for (const auto& F : Finds) {
    const TZipEntry* E = R.Find(F.Mask);
    // Both null cases become "(none)", since neither a null entry nor a null string may be read.
    EXPECT_EQ(E ? E->Name : std::string("(none)"), F.Found ? F.Found : "(none)") << F.Mask;
  }

  const TExtractReport Rep = R.ExtractAll((Dir / "out").string());
  EXPECT_TRUE(Rep.Ok()) << Rep.Error;
  EXPECT_TRUE(Rep.Refused.empty());
  EXPECT_EQ(ReadFile(Dir / "out" / "logs" / "a.log"), Text);
  EXPECT_EQ(ReadFile(Dir / "out" / "Track_Pit.csv"), "1,2\n3,4\n");
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "out" / "empty"));
  EXPECT_EQ(ReadFile(Dir / "out" / "none.txt"), "");
}

TEST_F(ZipArchiveTest, HostileEntriesAreReportedAndOnlyTheSafeFileIsWritten) {
  // The absolute path points into the scratch folder, so even a wrongly written file would be
  // removed by TearDown.
  const std::string Abs = (Dir / "abs.txt").string();
  const std::string Path = MakeRaw({
      {"../x", "up"},
      {Abs, "absolute"},
      {"link", "/etc/passwd", S_IFLNK | 0777},
      {"sub/../../y", "up again"},
      {"C:/win.txt", "drive"},
      {"fifo", "-", S_IFIFO | 0644},
      {"a.log", "fine"},
  });
  TZipReader R;
  std::string Error;
  ASSERT_TRUE(R.Open(Path, &Error)) << Error;
  const TExtractReport Rep = R.ExtractAll((Dir / "out").string());
  // A refused entry is not an error: extraction goes on to the entries after it and Ok stays true.
  EXPECT_TRUE(Rep.Ok());
  EXPECT_EQ(Rep.Written, std::vector<std::string>{"a.log"});
  ASSERT_EQ(Rep.Refused.size(), 6u);
  // rfind with position 0 tests for a prefix: the message starts with the entry's name.
  EXPECT_EQ(Rep.Refused[0].rfind("../x: ", 0), 0u);
  EXPECT_EQ(ReadFile(Dir / "out" / "a.log"), "fine");
  // Seen from out, both "../x" and "sub/../../y" resolve to the scratch folder itself, so that is
  // where x and y would turn up.
  EXPECT_FALSE(std::filesystem::exists(Dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(Abs));
  EXPECT_FALSE(std::filesystem::exists(Dir / "y"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "out" / "link"));
  EXPECT_EQ(R.Find("link"), nullptr);
}

// Entries whose Unix attributes carry permissions but no file type (mode
// 0600, as many writers store them) are plain files; links, devices and
// pipes stay refused.
TEST_F(ZipArchiveTest, EntriesWithoutFileTypeBitsArePlainFiles) {
  const std::string Path = MakeRaw({
      {"plain.log", "no type", 0600},
      {"sub/also.txt", "no type either", 0644},
      {"link", "/etc/passwd", S_IFLNK | 0600},
      {"dev", "-", S_IFCHR | 0600},
      {"fifo", "-", S_IFIFO | 0600},
  });
  TZipReader R;
  std::string Error;
  ASSERT_TRUE(R.Open(Path, &Error)) << Error;
  ASSERT_NE(R.Find("plain.log"), nullptr);
  EXPECT_TRUE(IsPlainFileEntry(*R.Find("plain.log")));
  const TExtractReport Rep = R.ExtractAll((Dir / "out").string());
  EXPECT_EQ(Rep.Written, (std::vector<std::string>{"plain.log", "sub/also.txt"}));
  EXPECT_EQ(Rep.Refused.size(), 3u);
  EXPECT_EQ(ReadFile(Dir / "out" / "plain.log"), "no type");
  EXPECT_EQ(ReadFile(Dir / "out" / "sub" / "also.txt"), "no type either");
  for (const char* N : {"link", "dev", "fifo"}) EXPECT_FALSE(std::filesystem::exists(Dir / "out" / N)) << N;
}

// Each use caps what an archive may unpack: an entry past its cap is
// refused with its partial file removed, the total and the count of entries
// are capped too, and Read refuses an entry larger than its cap.
TEST_F(ZipArchiveTest, CapsRefuseOversizedEntriesAsTheyInflate) {
  TZipWriter W;
  const std::string Path = (Dir / "bomb.zip").string();
  ASSERT_TRUE(W.Create(Path));
  ASSERT_TRUE(W.AddData("a.log", std::string(400, 'a')));
  ASSERT_TRUE(W.AddData("zeros.log", std::string(200000, '\0')));
  ASSERT_TRUE(W.AddData("b.log", std::string(400, 'b')));
  ASSERT_TRUE(W.AddData("c.log", std::string(400, 'c')));
  ASSERT_TRUE(W.Close());
  TZipReader R;
  ASSERT_TRUE(R.Open(Path));

  TZipLimits Limits;
  Limits.MaxEntryBytes = 1000;
  Limits.MaxTotalBytes = 1000;
  // a.log brings the total to 400, zeros.log is over the entry cap, b.log makes 800, and c.log
  // would make 1200. A refused entry must not count towards the total, or b.log would be refused
  // too.
  const TExtractReport Rep = R.ExtractAll((Dir / "out").string(), "*", Limits);
  EXPECT_TRUE(Rep.Ok()) << Rep.Error;
  EXPECT_EQ(Rep.Written, (std::vector<std::string>{"a.log", "b.log"}));
  ASSERT_EQ(Rep.Refused.size(), 2u);
  EXPECT_EQ(Rep.Refused[0].rfind("zeros.log: it unpacks to", 0), 0u) << Rep.Refused[0];
  EXPECT_EQ(Rep.Refused[1].rfind("c.log: it unpacks to", 0), 0u) << "past the total";
  for (const char* N : {"zeros.log", "zeros.log.part~", "c.log", "c.log.part~"})
    EXPECT_FALSE(std::filesystem::exists(Dir / "out" / N)) << N;

  // Fresh limits leave only the entry count lowered. Passing that cap fails the whole extraction,
  // unlike a size refusal, but the two files already written stay in the report.
  Limits = TZipLimits{};
  Limits.MaxEntries = 2;
  const TExtractReport Many = R.ExtractAll((Dir / "many").string(), "*", Limits);
  EXPECT_FALSE(Many.Ok());
  EXPECT_EQ(Many.Written.size(), 2u);

  // A failed Read leaves the caller's buffer as it was. The cap is inclusive: 200000 bytes pass a
  // cap of 200000.
  std::string Bytes = "untouched", Error;
  EXPECT_FALSE(R.Read("zeros.log", Bytes, &Error, 1000));
  EXPECT_EQ(Bytes, "untouched");
  EXPECT_NE(Error.find("more than 1000 bytes"), std::string::npos) << Error;
  EXPECT_TRUE(R.Read("zeros.log", Bytes, &Error, 200000));
  EXPECT_EQ(Bytes.size(), 200000u);
}

TEST_F(ZipArchiveTest, ALinkAlreadyInTheTargetFolderIsNotFollowed) {
  std::filesystem::create_directories(Dir / "elsewhere");
  std::filesystem::create_directory_symlink(Dir / "elsewhere", Dir / "out" / "sub");
  // This link dangles: writing through it would create elsewhere/t.txt, which the final is_empty
  // check would notice.
  std::filesystem::create_symlink(Dir / "elsewhere" / "t.txt", Dir / "out" / "t.txt");
  const std::string Path = MakeRaw({{"sub/a.txt", "through link"}, {"t.txt", "over link"}, {"b.txt", "ok"}});
  TZipReader R;
  ASSERT_TRUE(R.Open(Path));
  const TExtractReport Rep = R.ExtractAll((Dir / "out").string());
  EXPECT_EQ(Rep.Written, std::vector<std::string>{"b.txt"});
  EXPECT_EQ(Rep.Refused.size(), 2u);
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "elsewhere"));
}

TEST_F(ZipArchiveTest, EntryNamesAndMasks) {
  // Backslashes count as separators, and ".." is rejected only as a whole path part, so "a..b" and
  // "..a" pass.
  const struct {
    const char* Name;
    bool Safe;
  } Names[] = {{"a.log", true},   {"logs/a.log", true}, {"logs\\a.log", true}, {"../a", false},
               {"a/../b", false}, {"/etc/x", false},    {"\\etc\\x", false},   {"C:x", false},
               {"./a", false},    {"", false},          {"a..b", true},        {"..a", true}};
  for (const auto& N : Names) EXPECT_EQ(IsSafeEntryName(N.Name), N.Safe) << N.Name;
  // A mask must cover the whole name, "*" may match nothing, and "?" needs exactly one character.
  const struct {
    const char* Name;
    const char* Mask;
    bool Match;
  } Masks[] = {{"map.csv", "*.csv", true},
               {"MAP.CSV", "map.csv", true},
               {"map.csv.bak", "*.csv", false},
               {"a_Pit.csv", "*_pit.csv", true},
               {"ab", "a?", true},
               {"a", "a?", false},
               {"", "*", true}};
  for (const auto& M : Masks) EXPECT_EQ(MatchesFileMask(M.Name, M.Mask), M.Match) << M.Name << " " << M.Mask;
}

TEST_F(ZipArchiveTest, DamagedOrMissingArchivesGiveAMessage) {
  std::ofstream(Dir / "bad.zip") << "PK\x03\x04 not really a zip";
  for (const std::string Name : {"bad.zip", "missing.zip"}) {
    TZipReader R;
    std::string Error;
    EXPECT_FALSE(R.Open((Dir / Name).string(), &Error)) << Name;
    EXPECT_NE(Error.find(Name), std::string::npos) << Error;
    // Extracting after a failed Open must report failure through Ok.
    EXPECT_FALSE(R.ExtractAll((Dir / "out").string()).Ok());
  }
  TZipWriter W;
  std::string Error;
  // The failure may come from Create or only from Close. Close runs only if Create succeeded, and
  // either way Error must be filled.
  EXPECT_FALSE(W.Create((Dir / "no" / "such" / "x.zip").string(), &Error) && W.Close(&Error));
  EXPECT_FALSE(Error.empty());
}

}  // namespace
