/*
 * Tries names for ini sections and keys against two checks, then shows what the refused names do
 * to a file. Both checks answer with a problem text, and an empty text means that the name is
 * usable. The track definition check also refuses the names that such a file uses for its own
 * sections.
 */
#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"

#include <gtest/gtest.h>

namespace {

TEST(IniNamesTest, NamesThatWouldBreakOrForgeTheFile) {
  struct Case {
    // A std::string with an explicit length keeps the byte after the NUL; a plain C string would
    // end there and test the usable name "NUL".
    std::string name;
    bool usable;
  } cases[] = {
      {"S01", true},
      {"Turn 1", true},
      {"Küche", true},
      {"Section_3", true},
      {"CustomLabel", true},
      {"CustomLabel_x", true},
      {"", false},
      {"[Track]", false},
      {"S]\n[Track", false},
      {"A=B", false},
      {"Tab\tName", false},
      {std::string("NUL\0X", 5), false},
      {"DEL\x7f", false},
      {";comment", false},
      {"#comment", false},
      {" Track", false},
      {"Track ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniNameProblem(c.name).empty(), c.usable) << IniNameForLog(c.name);
    EXPECT_EQ(TrackDefinitionNameProblem(c.name).empty(), c.usable) << IniNameForLog(c.name);
  }
}

TEST(IniNamesTest, TheTrackDefinitionFilesOwnSections) {
  // Upper and lower case count as the same here, and CustomLabel_ is refused with a number behind
  // it, while the test above accepts CustomLabel_x.
  for (const char* name : {"Track", "TRACK", "gps", "Sections", "Alias", "CustomSections", "Timelines", "TimeLines",
                           "CustomLabels", "CustomLabel_0", "customlabel_12"}) {
    EXPECT_TRUE(IniNameProblem(name).empty()) << name;
    EXPECT_FALSE(TrackDefinitionNameProblem(name).empty()) << name;
  }
}

// Each refused name, written anyway, would read back as another section or
// key: the check is what keeps the file's own keys.
TEST(IniNamesTest, RefusedNamesReallyForge) {
  for (const char* name : {"S]\n[Track", " Track", "Track"}) {
    IniFile ini;
    ini.WriteInteger("Track", "X", 3);
    ini.WriteInteger(name, "X", 99);
    IniFile back;
    back.LoadFromString(ini.ToString());
    // A missing key would read as 0 and pass too: what counts is that the 3 is lost.
    EXPECT_NE(back.ReadInteger("Track", "X", 0), 3) << IniNameForLog(name);
  }
}

TEST(IniNamesTest, LogTextShowsControlCharacters) {
  EXPECT_EQ(IniNameForLog("A\nB\x01ü"), "A\\x0AB\\x01ü");
}

}  // namespace
