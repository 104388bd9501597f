/*
 * Checks that a text is stored only in protected form and comes back unchanged with the same key
 * file. ProtectText makes the key file and its folder when they are missing, and its output starts
 * with a fixed prefix. UnprotectText passes on a value without that prefix as it is, and refuses a
 * damaged one or one made with another key. Each test works in its own temporary folder, where no
 * key exists at first.
 */
#include "platform/secret/ProtectedText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ProtectedTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders.
    Dir = std::filesystem::temp_directory_path() / ("korvane_secret_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    // The two folders above the key are not created here: ProtectText has to make them.
    KeyFile = (Dir / "config" / "Korvane" / "protect.key").string();
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  static mode_t ModeOf(const std::string& Path) {
    // Zeroed, so a path that does not exist gives mode 0 and fails the comparison.
    struct stat St {};
    ::lstat(Path.c_str(), &St);
    return St.st_mode & 0777;
  }
  std::filesystem::path Dir;
  std::string KeyFile;
};

TEST_F(ProtectedTextTest, RoundTripsAndNeverStoresThePlainText) {
  for (const std::string Plain :
       {std::string("s3cret!"), std::string(), std::string("p\xc3\xa4ss word,=;"), std::string(300, 'x')}) {
    std::string Stored, Back, Error;
    ASSERT_TRUE(ProtectText(Plain, KeyFile, Stored, &Error)) << Error;
    EXPECT_TRUE(IsProtectedText(Stored));
    EXPECT_EQ(Stored.rfind("KVP1:", 0), 0u);
    // Very short texts are left out: the empty one is found in every string.
    if (Plain.size() > 3) EXPECT_EQ(Stored.find(Plain), std::string::npos);
    ASSERT_TRUE(UnprotectText(Stored, KeyFile, Back, &Error)) << Error;
    EXPECT_EQ(Back, Plain);
  }
  // The same text twice gives two different stored forms (fresh nonce).
  std::string A, B;
  ASSERT_TRUE(ProtectText("same", KeyFile, A));
  ASSERT_TRUE(ProtectText("same", KeyFile, B));
  EXPECT_NE(A, B);
}

TEST_F(ProtectedTextTest, KeyFileIsPrivateToTheUser) {
  std::string Stored;
  ASSERT_TRUE(ProtectText("x", KeyFile, Stored));
  EXPECT_EQ(ModeOf(KeyFile), 0600u);
  EXPECT_EQ(ModeOf(std::filesystem::path(KeyFile).parent_path().string()), 0700u);
  EXPECT_EQ(std::filesystem::file_size(KeyFile), 32u);
}

TEST_F(ProtectedTextTest, PlainValuesOfOlderFilesAreUsedAsTheyAre) {
  std::string Plain;
  ASSERT_TRUE(UnprotectText("oldpassword", KeyFile, Plain));
  EXPECT_EQ(Plain, "oldpassword");
  EXPECT_FALSE(std::filesystem::exists(KeyFile)) << "reading a plain value makes no key";
}

TEST_F(ProtectedTextTest, DamagedOrForeignValuesAreRefusedWithAMessage) {
  std::string Stored;
  ASSERT_TRUE(ProtectText("secret", KeyFile, Stored));
  std::string Flipped = Stored;
  // Index 10 is the sixth character after the five of "KVP1:". Both A and B are base64 letters, so
  // the value still decodes and must be refused for its content.
  Flipped[10] = Flipped[10] == 'A' ? 'B' : 'A';
  const std::string OtherKey = (Dir / "other" / "protect.key").string();
  std::string Foreign;
  ASSERT_TRUE(ProtectText("secret", OtherKey, Foreign));
  const struct {
    const char* What;
    std::string Value;
  } Cases[] = {
      {"flipped byte", Flipped}, {"cut short", Stored.substr(0, 12)}, {"not base64", "KVP1:@@@@"},
      {"prefix only", "KVP1:"},  {"other user's key", Foreign},
  };
  for (const auto& C : Cases) {
    std::string Plain = "unchanged", Error;
    EXPECT_FALSE(UnprotectText(C.Value, KeyFile, Plain, &Error)) << C.What;
    EXPECT_FALSE(Error.empty()) << C.What;
    // A refusal must leave the caller's text alone.
    EXPECT_EQ(Plain, "unchanged") << C.What;
  }
}

TEST_F(ProtectedTextTest, KeyFileThatIsALinkOrReadableByOthersIsNotUsed) {
  std::string Stored, Error;
  ASSERT_TRUE(ProtectText("x", KeyFile, Stored));
  // The link leads to a good key file, so being a link is the only reason to refuse it.
  const std::string Link = (Dir / "link.key").string();
  std::filesystem::create_symlink(KeyFile, Link);
  std::string Plain;
  EXPECT_FALSE(UnprotectText(Stored, Link, Plain, &Error));
  EXPECT_FALSE(ProtectText("y", Link, Stored, &Error));
  ::chmod(KeyFile.c_str(), 0644);
  // The key itself is still the right one; only its mode has changed.
  EXPECT_FALSE(UnprotectText(Stored, KeyFile, Plain, &Error));
  EXPECT_NE(Error.find("others"), std::string::npos);
}

}  // namespace
