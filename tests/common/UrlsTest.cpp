/*
 * Checks how web addresses are decoded and split into a folder part and a file name. Each test
 * runs a table of inputs through one loop, with the input as trace text. The path keeps everything
 * up to and including the last delimiter, while the file name is what follows, decoded and
 * stripped of whatever could lead out of a target folder.
 */
#include "common/Urls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  // A percent sign needs two hex digits after it, or the whole text is refused. In "%%41" the
  // first sign is followed by another one, so the valid escape behind it does not help.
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
  // Names are cut after decoding: "..%2F..%2Fetc%2Fpasswd" becomes "../../etc/passwd", which
  // leaves "passwd". In "..%00" the zero byte is dropped and the remaining ".." counts as no name.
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

}  // namespace
