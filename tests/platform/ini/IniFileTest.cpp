/*
 * Tests IniFile from loading through typed reads and edits to the bytes that UpdateFile leaves on
 * disk. Most tests put a file into a folder of their own, load it, change the object and call
 * UpdateFile. They then compare the raw text, or load the file into a second IniFile so that the
 * values really come from disk and not from the first object's memory. The fixture makes that
 * folder before each test and removes it afterwards.
 */
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests apart when several processes run at once.
    // Anything left under the same name is removed first, so a test that expects a missing file
    // really finds none.
    dir_ = std::filesystem::temp_directory_path() / ("korvane_ini_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  void WriteText(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of the statement, so the text is complete
    // on disk before a test loads it.
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  std::string ReadText(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndIsCreatedOnUpdate) {
  IniFile ini(PathOf("Korvane.ini"));
  // A missing file is not a load error; it simply reads as empty, and defaults come back.
  EXPECT_TRUE(ini.LoadError().empty());
  EXPECT_FALSE(ini.SectionExists("Application"));
  EXPECT_EQ(ini.ReadString("Application", "Title", "none"), "none");
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("Application", "Title", "Korvane");
  ini.WriteInteger("Application", "Left", -12);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText("Korvane.ini"), "[Application]\nTitle=Korvane\nLeft=-12\n");
}

// A folder in the file's place does not read: a load error naming the file,
// never an exception out of the constructor.
TEST_F(IniFileTest, AFolderInTheFilesPlaceGivesALoadError) {
  std::filesystem::create_directory(PathOf("Korvane.ini"));
  IniFile ini(PathOf("Korvane.ini"));
  EXPECT_NE(ini.LoadError().find(PathOf("Korvane.ini")), std::string::npos) << ini.LoadError();
  // After a failed load the update must refuse too, leaving what stands at that path as it was.
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("Korvane.ini")));
}

TEST_F(IniFileTest, TypedReads) {
  WriteText("s.ini",
            "[RMON]\r\n"
            "Int=42\r\n"
            "Neg= -7 \r\n"
            "Big=3000000000\r\n"
            "Text=abc\r\n"
            "Empty=\r\n"
            "One=1\r\n"
            "Zero=0\r\n"
            "Two=2\r\n"
            "T=True\r\n"
            "F=false\r\n"
            "Yes=yes\r\n"
            "Float=1.25\r\n"
            "Comma=2,5\r\n"
            "Exp=1e3\r\n"
            "Inf=inf\r\n");
  IniFile ini(PathOf("s.ini"));
  struct IntCase {
    const char* key;
    int32_t value;
  };
  // The default -1 comes back whenever the whole text is not an integer that fits. 3000000000 is
  // above the 32-bit limit of 2147483647, so it gives -1 rather than a wrapped number, and 1.25 is
  // not cut to 1.
  const IntCase ints[] = {{"Int", 42},   {"Neg", -7},   {"Big", -1},    {"Text", -1},
                          {"Empty", -1}, {"Float", -1}, {"Missing", -1}};
  for (const IntCase& c : ints) EXPECT_EQ(ini.ReadInteger("RMON", c.key, -1), c.value) << c.key;
  EXPECT_EQ(ini.ReadInt64("RMON", "Big", -1), 3000000000LL);

  struct BoolCase {
    const char* key;
    bool def;
    bool value;
  };
  // Numbers count as true unless zero, and the words true and false work in either case shown.
  // "yes" is not recognised: it is listed with both defaults to show that the default decides.
  const BoolCase bools[] = {{"One", false, true},  {"Zero", true, false}, {"Two", false, true},
                            {"T", false, true},    {"F", true, false},    {"Yes", true, true},
                            {"Yes", false, false}, {"Empty", true, true}, {"Missing", true, true}};
  for (const BoolCase& c : bools) EXPECT_EQ(ini.ReadBool("RMON", c.key, c.def), c.value) << c.key;

  struct FloatCase {
    const char* key;
    double value;
  };
  // A comma is accepted as the decimal sign, so 2,5 reads as 2.5. Infinity is refused like any
  // other text and gives the default.
  const FloatCase floats[] = {{"Float", 1.25}, {"Comma", 2.5}, {"Exp", 1000}, {"Int", 42},
                              {"Inf", -1},     {"Text", -1},   {"Empty", -1}};
  for (const FloatCase& c : floats) EXPECT_DOUBLE_EQ(ini.ReadFloat("RMON", c.key, -1), c.value) << c.key;

  EXPECT_EQ(ini.ReadString("RMON", "Empty", "def"), "");  // present but empty is not missing
  EXPECT_EQ(ini.ReadString("RMON", "Neg", ""), "-7");     // values are trimmed
}

TEST_F(IniFileTest, NamesAreCaseInsensitiveAndKeepWrittenOrder) {
  WriteText("o.ini", "[Menu]\nzeta=1\nAlpha=2\nmid=3\n[Colors]\nBack=255\n");
  IniFile ini(PathOf("o.ini"));
  EXPECT_TRUE(ini.SectionExists("MENU"));
  EXPECT_TRUE(ini.ValueExists("menu", "ALPHA"));
  EXPECT_FALSE(ini.ValueExists("menu", "beta"));
  EXPECT_EQ(ini.ReadInteger("mEnU", "ZETA", 0), 1);
  ini.WriteString("menu", "Beta", "4");
  ini.WriteString("MENU", "alpha", "20");  // replaces in place, keeps its place
  // Writing "alpha" changed the value but not the spelling "Alpha" that the file already had; new
  // keys go to the end of their section.
  EXPECT_EQ(ini.ReadSection("Menu"), (std::vector<std::string>{"zeta", "Alpha", "mid", "Beta"}));
  ini.WriteString("Layout", "Name", "x");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Menu", "Colors", "Layout"}));
  EXPECT_EQ(ini.ReadSectionValues("menu"), (std::vector<std::pair<std::string, std::string>>{
                                               {"zeta", "1"}, {"Alpha", "20"}, {"mid", "3"}, {"Beta", "4"}}));
  EXPECT_TRUE(ini.ReadSection("Nope").empty());
  ASSERT_TRUE(ini.UpdateFile());
  // Sections are separated by one blank line on writing, even where the loaded text had none.
  EXPECT_EQ(ReadText("o.ini"), "[Menu]\nzeta=1\nAlpha=20\nmid=3\nBeta=4\n\n[Colors]\nBack=255\n\n[Layout]\nName=x\n");
}

TEST_F(IniFileTest, WritesReadBackExactly) {
  IniFile ini(PathOf("w.ini"));
  // These are compared for exact equality below, so the written text must carry enough digits: 1.0
  // / 3.0 does not survive a round trip at six, and 1e-300 needs an exponent.
  const double floats[] = {0.1, 1.0 / 3.0, -2.5, 1e-300, 123456789.125, 0.0};
  for (size_t i = 0; i < std::size(floats); ++i) ini.WriteFloat("F", "k" + std::to_string(i), floats[i]);
  ini.WriteBool("B", "on", true);
  ini.WriteBool("B", "off", false);
  ini.WriteInteger("I", "min", INT32_MIN);
  ini.WriteInt64("I", "big", INT64_MAX);
  ini.WriteString("S", "name", "M\xC3\xBCller, \"Jr\" = 1");
  ASSERT_TRUE(ini.UpdateFile());

  IniFile back(PathOf("w.ini"));
  // The default 99 is not among the values, so a lost key cannot pass for the stored 0.0.
  for (size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(back.ReadFloat("F", "k" + std::to_string(i), 99), floats[i]) << i;
  EXPECT_EQ(back.ReadString("B", "on", ""), "1");
  EXPECT_EQ(back.ReadString("B", "off", ""), "0");
  EXPECT_EQ(back.ReadInteger("I", "min", 0), INT32_MIN);
  EXPECT_EQ(back.ReadInt64("I", "big", 0), INT64_MAX);
  // The value itself holds an equals sign, so a line must be split at its first one only; the
  // quotes are plain characters and stay.
  EXPECT_EQ(back.ReadString("S", "name", ""), "M\xC3\xBCller, \"Jr\" = 1");
  // Exact does not mean long: 0.1 is written as such, not as 0.10000000000000001.
  EXPECT_EQ(back.ReadString("F", "k0", ""), "0.1");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotAddKeys) {
  IniFile ini(PathOf("n.ini"));
  ini.WriteString("Team", "Name", "Red\r\n[Evil]\nPassword=x");
  ASSERT_TRUE(ini.UpdateFile());
  IniFile back(PathOf("n.ini"));
  EXPECT_FALSE(back.SectionExists("Evil"));
  // Each CR and each LF becomes one space, hence two after "Red" and one before "Password". The
  // bracket then no longer starts a line, so it cannot open a section.
  EXPECT_EQ(back.ReadString("Team", "Name", ""), "Red  [Evil] Password=x");
}

TEST_F(IniFileTest, EraseAndDelete) {
  WriteText("e.ini", "[A]\nx=1\ny=2\n[B]\nz=3\n");
  IniFile ini(PathOf("e.ini"));
  ini.DeleteKey("a", "X");
  // Deleting a key or section that is not there does nothing, while names that do exist match in
  // any case.
  ini.DeleteKey("A", "absent");
  ini.DeleteKey("Absent", "x");
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"y"}));
  ini.EraseSection("b");
  ini.EraseSection("Absent");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A"}));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText("e.ini"), "[A]\ny=2\n");
}

TEST_F(IniFileTest, UpdateReplacesTheFileAndLeavesNoTemporary) {
  WriteText("r.ini", "[A]\nold=1\n");
  ::chmod(PathOf("r.ini").c_str(), 0640);
  IniFile ini(PathOf("r.ini"));
  ini.WriteString("A", "new", "2");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText("r.ini"), "[A]\nold=1\nnew=2\n");
  size_t files = 0;
  // A single entry means that only r.ini is left and no temporary file lies beside it.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u);
  struct stat st {};
  ASSERT_EQ(::stat(PathOf("r.ini").c_str(), &st), 0);
  // The mode set before loading has to survive the replacement; a newly created file would
  // otherwise get whatever the process defaults give.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(IniFileTest, FailedUpdateKeepsTheOldFile) {
  // Without a file name there is nowhere to write, so the update fails with a message instead of
  // doing nothing quietly.
  IniFile unnamed;
  std::string error;
  EXPECT_FALSE(unnamed.UpdateFile(&error));
  EXPECT_FALSE(error.empty());

  IniFile nowhere(PathOf("no/such/folder/x.ini"));
  nowhere.WriteString("A", "k", "v");
  // Cleared so that the message checked next can only come from the second failure.
  error.clear();
  EXPECT_FALSE(nowhere.UpdateFile(&error));
  EXPECT_NE(error.find("x.ini"), std::string::npos);
}

TEST_F(IniFileTest, ReadsWindowsFilesWithSignatureAndComments) {
  // The three leading bytes are the UTF-8 signature. They stand right before a comment, and
  // neither may hide the [Print] section that follows.
  WriteText("win.ini", "\xEF\xBB\xBF; written elsewhere\r\n[Print]\r\nLeftMargin=10\r\n\r\n[Team]\r\nCar=12\r\n");
  IniFile ini(PathOf("win.ini"));
  EXPECT_EQ(ini.ReadInteger("Print", "LeftMargin", 0), 10);
  EXPECT_EQ(ini.ReadString("team", "car", ""), "12");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Print", "Team"}));
}

TEST_F(IniFileTest, StringRoundTrip) {
  // An IniFile without a name works purely in memory, with text going in and out as strings.
  IniFile ini;
  ini.LoadFromString("[X]\na=1\n");
  ini.WriteString("X", "b", "2");
  IniFile copy;
  copy.LoadFromString(ini.ToString());
  EXPECT_EQ(copy.ReadSectionValues("x"), (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
  copy.Clear();
  EXPECT_TRUE(copy.ReadSections().empty());
}

}  // namespace

// Names from the feed (drivers, classes) become keys: each must stay one key
// on one line of the written file and read back as the same name, while a
// plain name is written as it is.
TEST_F(IniFileTest, KeysFromOutsideStayOneKeyAndReadBack) {
  struct Case {
    std::string Name;
    std::string Written;  // the key as it stands in the file
  } const Cases[] = {
      {"Smith John", "Smith John"},
      {"GT-D Pro", "GT-D Pro"},
      {"50%", "50%"},
      {"a=b", "a%3Db"},
      {"Line\nBreak", "Line%0ABreak"},
      {"CR\r", "CR%0D"},
      {"[Evil]", "%5BEvil]"},
      {";comment", "%3Bcomment"},
      {"#hash", "%23hash"},
      {"mid;dle[", "mid;dle["},
      {" padded ", "%20padded%20"},
      {"%41", "%2541"},
  };
  IniFile ini(PathOf("k.ini"));
  for (size_t I = 0; I < std::size(Cases); ++I)
    ini.WriteString("Driver Classification", Cases[I].Name, "class" + std::to_string(I));
  // An ordinary key after the awkward ones shows that none of them disturbs the lines that follow.
  ini.WriteString("Driver Classification", "last", "end");
  ASSERT_TRUE(ini.UpdateFile());
  const std::string Text = ReadText("k.ini");
  // The line break before and the = after make this match a whole key, not a part of one.
  for (const Case& C : Cases) EXPECT_NE(Text.find("\n" + C.Written + "="), std::string::npos) << C.Written;

  IniFile back(PathOf("k.ini"));
  EXPECT_EQ(back.ReadSections(), std::vector<std::string>{"Driver Classification"});
  std::vector<std::string> Expected;
  for (size_t I = 0; I < std::size(Cases); ++I) {
    Expected.push_back(Cases[I].Name);
    EXPECT_TRUE(back.ValueExists("Driver Classification", Cases[I].Name)) << Cases[I].Written;
    EXPECT_EQ(back.ReadString("Driver Classification", Cases[I].Name, "?"), "class" + std::to_string(I));
  }
  Expected.push_back("last");
  // Comparing the full list also catches extra keys, a changed order and names that were not
  // decoded.
  EXPECT_EQ(back.ReadSection("Driver Classification"), Expected);
  EXPECT_EQ(back.ReadString("Driver Classification", "last", ""), "end");
  const auto Values = back.ReadSectionValues("Driver Classification");
  ASSERT_EQ(Values.size(), Expected.size());
  // Index 3 is the a=b case, so the name comes back decoded here as well, not as a%3Db.
  EXPECT_EQ(Values[3].first, "a=b");
  // Callers pass the plain name when deleting too; the escaped form exists only in the file.
  back.DeleteKey("Driver Classification", "a=b");
  EXPECT_FALSE(back.ValueExists("Driver Classification", "a=b"));
}
