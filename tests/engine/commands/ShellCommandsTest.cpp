// The appearance, settings archive and Help commands without their windows:
// the dark theme's colours and settings, the colour list picture, real
// archives (hostile ones included) and the registry cleaning.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tests/support/FileText.h"
#include "engine/commands/Appearance.h"
#include "engine/commands/HelpCommands.h"
#include "engine/commands/SettingsArchive.h"
#include "common/Colors.h"
#include "common/DateTime.h"
#include "model/Housekeeping.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/DataFolderSetup.h"
#include "platform/sys/Registry.h"
#include "platform/zip/ZipArchive.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Tests the theme, colour list, settings archive, registry and map commands without opening a
// window. Files go into a private folder for each test, archives are built with the zip writer and
// then imported, the registry is an ini file, and small fakes stand in for the map and clock
// windows. The colour list is a global that the theme commands change, so tests that use it
// rebuild it first. This function makes the one Qt application of the process on its first call,
// after the private folders are set; the arguments are static because Qt keeps referring to them.
QGuiApplication* App() {
  static int Argc = 1;
  static char Name[] = "test_engine_commands";
  static char* Argv[] = {Name, nullptr};
  static QGuiApplication* A = [] {
    UsePrivateTestFolders();
    return new QGuiApplication(Argc, Argv);
  }();
  return A;
}

// Creates the folders above the file, so a test can write straight into data/ or old/. Binary mode
// keeps the bytes as given, line ends included.
void WriteAll(const std::string& Path, const std::string& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// The folder is named after the running test and emptied first, so files left by an earlier run
// cannot affect the result.
class ShellCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // App has to come before TestRootFolder, since it is what switches to the private test
    // folders.
    App();
    Dir = TestRootFolder() + "/commands/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  std::string Dir;
};

TEST(ThemeTest, LightAndDark) {
  EXPECT_EQ(ThemeOf(true).Style, "Windows10 Dark");
  EXPECT_EQ(ThemeOf(true).WindowColor, 0x00000000u);
  // ToggledTheme(true) returns 0x00202020 for this colour, as the next test shows, so the two
  // functions cannot stand in for each other when dark.
  EXPECT_EQ(ThemeOf(true).ShadedColor, 0x00696969u);
  EXPECT_EQ(ThemeOf(false).ShadedColor, 0x00C0C0C0u);
  EXPECT_EQ(ThemeOf(false).TitleColor, 0x00808080u);
}

TEST_F(ShellCommandsTest, DarkThemeLightensTheRebuiltListOnce) {
  BuildCarColorList();
  // Taken right after the rebuild, this is the list before any lightening, against which both
  // directions are compared.
  const std::vector<uint32_t> Plain = ColorList;
  const TTheme On = ToggledTheme(true);
  EXPECT_EQ(On.WindowColor, 0x00000000u);
  EXPECT_EQ(On.ShadedColor, 0x00202020u);
  EXPECT_EQ(On.TitleColor, 0x00000000u);
  const TTheme Off = ToggledTheme(false);
  // Switching the dark theme off restores the exact list. Dividing the lightened values back could
  // not, because capped channels have lost their old value.
  EXPECT_EQ(ColorList, Plain);
  EXPECT_EQ(Off.ShadedColor, 0x00C0C0C0u);
  EXPECT_EQ(Off.TitleColor, 0x00808080u);
  // The second switch must start again from the plain list. Lightening an already lightened one
  // would turn a channel of 100 into 225 instead of 150.
  ToggledTheme(true);
  ASSERT_EQ(ColorList.size(), 99u);
  for (size_t I = 0; I < Plain.size(); ++I) EXPECT_EQ(ColorList[I], LightenColor(Plain[I], 50)) << I;
  // A channel of 200 becomes 255 (300 capped), 0 stays 0.
  EXPECT_EQ(LightenColor(0x0000C800, 50), 0x0000FF00u);
  // 0x64 is 100, and 50 percent more is 150 or 0x96; the other two channels stay 0.
  EXPECT_EQ(LightenColor(0x00640000, 50), 0x00960000u);
}

TEST_F(ShellCommandsTest, ThemeSettingsAreWritten) {
  const std::string File = Dir + "Korvane.ini";
  // Title is set beforehand to show that saving leaves it alone: it is still 5 afterwards,
  // although the theme has a title colour of its own.
  WriteAll(File, "[Colors]\r\nTitle=5\r\n");
  ASSERT_TRUE(SaveThemeSettings(File, ToggledTheme(true), true, true));
  IniFile Ini(File);
  EXPECT_EQ(Ini.ReadInteger("Colors", "Application", -1), 0);
  EXPECT_EQ(Ini.ReadInteger("Colors", "Shaded", -1), 0x00202020);
  EXPECT_TRUE(Ini.ReadBool("frmMain", "mnuDarkTheme", false));
  EXPECT_EQ(Ini.ReadInteger("Colors", "Title", -1), 5);
  // Without a menu sender the check is not written.
  ASSERT_TRUE(SaveThemeSettings(File, ToggledTheme(false), false, false));
  // Still true from the first save. The second call passed false for the check but also false for
  // the menu sender, so the key was not touched.
  EXPECT_TRUE(IniFile(File).ReadBool("frmMain", "mnuDarkTheme", false));
  EXPECT_EQ(IniFile(File).ReadInteger("Colors", "Application", -1), 0x00FFFFFF);
}

TEST_F(ShellCommandsTest, ColorListPicture) {
  BuildCarColorList();
  const std::string File = Dir + "ColorList.bmp";
  ASSERT_TRUE(RenderColorList(ColorList, File));
  // BMP files begin with the letters "BM", so this shows that the picture really has the format
  // its name promises.
  EXPECT_EQ(ReadFile(File).substr(0, 2), "BM");
  const QImage Image(QString::fromStdString(File));
  // The size and the points below fit 99 cells of 15 by 50 pixels, filled downwards in columns of
  // three. Entry 7 is 2 * 3 + 1, so column 2 and row 1, which starts at x 30 and y 50.
  EXPECT_EQ(Image.width(), 495);
  EXPECT_EQ(Image.height(), 150);
  // Inside entry 7's rectangle its colour (0x00BBGGRR), its outline black.
  const uint32_t C = ColorList[7];
  // Red is the lowest byte of the stored colour, so the bytes are taken apart from the low end for
  // QColor.
  EXPECT_EQ(Image.pixelColor(37, 70), QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
  EXPECT_EQ(Image.pixelColor(35, 70), QColor(Qt::black));
}

TEST_F(ShellCommandsTest, ExportTakesOnlyTheSettingsFiles) {
  const std::string Data = Dir + "data/";
  // Four of the six have an extension that is exported; notes.txt and prog have not. The ini file
  // in the subfolder must stay out too, as only the folder itself is read.
  for (const char* Name : {"Korvane.ini", "Race.tee", "grid.fields", "a.dbg", "notes.txt", "prog"})
    WriteAll(Data + Name, std::string("content of ") + Name);
  WriteAll(Data + "sub/deep.ini", "deep");
  // An extension such as .exe is dropped before the ending is added, so both forms give the same
  // name.
  EXPECT_EQ(DefaultSettingsArchiveName("/d/Korvane"), "/d/Korvane_Settings.zip");
  EXPECT_EQ(DefaultSettingsArchiveName("/d/Korvane.exe"), "/d/Korvane_Settings.zip");
  const std::string Zip = Dir + "out/Korvane_Settings.zip";
  fs::create_directories(Dir + "out");
  const TSettingsArchiveResult R = ExportSettingsArchive(Data, Zip);  // no ".config" at all
  ASSERT_TRUE(R.Ok()) << R.Error;
  TZipReader Reader;
  ASSERT_TRUE(Reader.Open(Zip));
  std::vector<std::string> Names;
  for (const TZipEntry& E : Reader.Entries()) Names.push_back(E.Name);
  // The entries are in byte order, where capitals come before small letters, and carry no folder.
  EXPECT_EQ(Names, (std::vector<std::string>{"Korvane.ini", "Race.tee", "a.dbg", "grid.fields"}));
  std::string Bytes;
  ASSERT_TRUE(Reader.Read("Race.tee", Bytes));
  EXPECT_EQ(Bytes, "content of Race.tee");
}

TEST_F(ShellCommandsTest, ImportWritesOnlyPlainSettingsNames) {
  const std::string Data = Dir + "data/";
  // Two files are there beforehand: x.ini should be replaced by the archive, prog should not.
  WriteAll(Data + "x.ini", "old x");
  WriteAll(Data + "prog", "the program");
  const std::string Zip = Dir + "hostile.zip";
  {
    // The writer sits in a block of its own, so it is closed and gone before the import opens the
    // archive.
    TZipWriter W;
    ASSERT_TRUE(W.Create(Zip));
    ASSERT_TRUE(W.AddData("x.ini", "[A]\r\nB=1\r\n"));
    // Three entries are refused for different reasons: a path leading out of the folder, a path
    // into a subfolder, and a name without a settings extension.
    ASSERT_TRUE(W.AddData("../y.ini", "escaped"));
    ASSERT_TRUE(W.AddData("sub/z.ini", "in a folder"));
    ASSERT_TRUE(W.AddData("prog", "replaced program"));
    ASSERT_TRUE(W.AddData("Race.config", "config"));
    ASSERT_TRUE(W.Close());
  }
  const TSettingsArchiveResult R = ImportSettingsArchive(Zip, Data);
  ASSERT_TRUE(R.Ok()) << R.Error;
  // Refused entries do not make the import fail. They are listed in archive order beside the
  // written ones, and the rest goes through.
  EXPECT_EQ(R.Written, (std::vector<std::string>{"x.ini", "Race.config"}));
  EXPECT_EQ(R.Skipped, (std::vector<std::string>{"../y.ini", "sub/z.ini", "prog"}));
  EXPECT_EQ(ReadFile(Data + "x.ini"), "[A]\r\nB=1\r\n");
  EXPECT_EQ(ReadFile(Data + "prog"), "the program");
  // Followed literally, ../y.ini would have landed here, one level above the data folder.
  EXPECT_FALSE(fs::exists(Dir + "y.ini"));
  EXPECT_FALSE(fs::exists(Data + "sub"));
  // One line for the files written, one for those left out, and a closing reminder about
  // passwords.
  EXPECT_EQ(
      ImportAnnouncement(R),
      (std::vector<std::string>{"Imported settings: x.ini, Race.config", "Not imported: ../y.ini, sub/z.ini, prog",
                                "Passwords saved on another computer cannot be read here: please enter them again."}));
  // No temporary file is left behind.
  std::vector<std::string> Left;
  for (const auto& E : fs::directory_iterator(Data)) Left.push_back(E.path().filename().string());
  std::sort(Left.begin(), Left.end());
  EXPECT_EQ(Left, (std::vector<std::string>{"Race.config", "prog", "x.ini"}));
}

TEST_F(ShellCommandsTest, ImportOfABrokenArchiveChangesNothing) {
  const std::string Data = Dir + "data/";
  WriteAll(Data + "x.ini", "old x");
  // The first four bytes are the signature of a zip entry, but no valid archive follows.
  WriteAll(Dir + "broken.zip", "PK\x03\x04 not really");
  const TSettingsArchiveResult R = ImportSettingsArchive(Dir + "broken.zip", Data);
  EXPECT_FALSE(R.Ok());
  // After a failure there is a single line, without the password reminder.
  EXPECT_EQ(ImportAnnouncement(R).size(), 1u);
  EXPECT_EQ(ReadFile(Data + "x.ini"), "old x");
}

// An archive past one of its caps (one file, all files, entries) ends in an
// error without an exception and replaces no file, however far it would
// unpack.
TEST_F(ShellCommandsTest, ImportPastACapChangesNothing) {
  const std::string Data = Dir + "data/";
  // Small limits let a few hundred bytes reach each cap, where the default limits would need large
  // archives.
  TSettingsArchiveLimits Small;
  Small.MaxEntryBytes = 1000;
  Small.MaxTotalBytes = 1500;
  Small.MaxEntries = 3;
  // In the second case a.ini uses 900 of the 1500 bytes allowed in total, so the message for x.ini
  // names the 600 left over. The entry that goes too far comes last each time, after files that
  // fit, so an import writing as it reads would already have replaced a.ini.
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, size_t>> Entries;  // name, bytes
    const char* Says;
  } Cases[] = {
      {"one file too large", {{"a.ini", 10}, {"x.ini", 5000}}, "more than 1000 bytes"},
      {"all files too large", {{"a.ini", 900}, {"x.ini", 900}}, "more than 600 bytes"},
      {"too many entries", {{"a.ini", 1}, {"b.ini", 1}, {"c.ini", 1}, {"x.ini", 1}}, "more than 3 entries"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both files are written anew for each case, so one case cannot influence the next.
    WriteAll(Data + "a.ini", "old a");
    WriteAll(Data + "x.ini", "old x");
    const std::string Zip = Dir + "big.zip";
    {
      TZipWriter W;
      ASSERT_TRUE(W.Create(Zip));
      // Zero bytes pack very small. The caps therefore have to work on the unpacked size and not
      // on the size of the archive.
      for (const auto& [Name, Size] : C.Entries) ASSERT_TRUE(W.AddData(Name, std::string(Size, '\0')));
      ASSERT_TRUE(W.Close());
    }
    const TSettingsArchiveResult R = ImportSettingsArchive(Zip, Data, Small);
    EXPECT_FALSE(R.Ok());
    EXPECT_NE(R.Error.find(C.Says), std::string::npos) << R.Error;
    EXPECT_TRUE(R.Written.empty());
    EXPECT_EQ(ReadFile(Data + "a.ini"), "old a");
    EXPECT_EQ(ReadFile(Data + "x.ini"), "old x");
  }
}

// The updater's server and signing key are never taken from an archive: the
// local values stay and the keys are listed as not imported.
TEST_F(ShellCommandsTest, ImportNeverTakesTheUpdaterServerOrKey) {
  const std::string Data = Dir + "data/";
  // The local file has a server but no key, which covers both a value to be kept and one that must
  // not appear.
  WriteAll(Data + "Korvane.ini", "[Application]\r\nUpdateServer=https://ours.example\r\nTheme=1\r\n");
  const std::string Zip = Dir + "settings.zip";
  {
    TZipWriter W;
    ASSERT_TRUE(W.Create(Zip));
    ASSERT_TRUE(W.AddData("Korvane.ini",
                          "[Application]\r\nUpdateServer=https://theirs.example\r\nUpdatePublicKey=THEIR KEY\r\n"
                          "Theme=2\r\n[Other]\r\nUpdateServer=kept\r\n"));
    ASSERT_TRUE(W.AddData("Plain.ini", "[Application]\r\nTheme=3\r\n"));
    ASSERT_TRUE(W.Close());
  }
  const TSettingsArchiveResult R = ImportSettingsArchive(Zip, Data);
  ASSERT_TRUE(R.Ok()) << R.Error;
  // Korvane.ini counts as written although two of its keys were held back; those are listed under
  // Skipped as file name and key.
  EXPECT_EQ(R.Written, (std::vector<std::string>{"Korvane.ini", "Plain.ini"}));
  EXPECT_EQ(R.Skipped, (std::vector<std::string>{"Korvane.ini UpdateServer", "Korvane.ini UpdatePublicKey"}));
  const IniFile Main(Data + "Korvane.ini");
  EXPECT_EQ(Main.ReadString("Application", "UpdateServer", "(none)"), "https://ours.example");
  // No key was set locally, so it stays absent and the archive's value is not used to fill the
  // gap.
  EXPECT_EQ(Main.ReadString("Application", "UpdatePublicKey", "(none)"), "(none)");
  EXPECT_EQ(Main.ReadString("Application", "Theme", ""), "2");
  // Only the [Application] section is guarded; the same key name in another section is imported
  // like any other.
  EXPECT_EQ(Main.ReadString("Other", "UpdateServer", ""), "kept");
  EXPECT_EQ(ReadFile(Data + "Plain.ini"), "[Application]\r\nTheme=3\r\n") << "a file without the keys is written as it came";
  EXPECT_EQ(ImportAnnouncement(R)[1], "Not imported: Korvane.ini UpdateServer, Korvane.ini UpdatePublicKey");
}

TEST_F(ShellCommandsTest, CleanRegistryKeepsFilesOnNo) {
  // The registry is kept in an ini file inside the test folder, so no real settings are touched.
  TRegistry Registry(Dir + "registry.ini");
  const std::string Title = "Korvane Test";
  const std::string Versions = VersionsKey(Title);
  const std::string Exe = Dir + "new/korvane";
  WriteAll(Exe, "running");
  WriteAll(Dir + "old/korvane", "old");
  TDataFolderSetup S;
  S.ExePath = Exe;
  S.VersionText = "2.0.0.0";
  S.AppTitle = Title;
  S.Registry = &Registry;
  // "No" has to run first, because "Yes" deletes the old program file, which is created just once
  // above the loop.
  const struct {
    const char* Name;
    TPromptResult Answer;
    bool OldFileKept;
  } Cases[] = {{"No", TPromptResult::No, true}, {"Yes", TPromptResult::Yes, false}};
  for (const auto& C : Cases) {
    // Written again for each case, because cleaning removes the entry of the old version.
    Registry.WriteString(Versions + "\\1.0.0.0", "FileLocation", Dir + "old/korvane");
    Registry.WriteString(Versions + "\\2.0.0.0", "FileLocation", Exe);
    // 1.0 is a date far in the past, so a recent LastUsed afterwards can only come from the
    // cleaning.
    Registry.WriteDateTime(Versions + "\\2.0.0.0", "LastUsed", 1.0);
    TScriptedPrompts Prompts;
    Prompts.Expect(TPromptAnswer::Button(C.Answer));
    CleanRegistry(S, Prompts);
    EXPECT_TRUE(Prompts.AllAnswered()) << C.Name;
    EXPECT_EQ(Prompts.Asked().at(0).Text, "Delete Old Versions?") << C.Name;
    // The entry of the old version goes with either answer; the question decides only about the
    // file on disk.
    EXPECT_EQ(Registry.SubKeys(Versions), (std::vector<std::string>{"2.0.0.0"})) << C.Name;
    // A 24th of a day is one hour, ample room for the time the test takes.
    EXPECT_GT(Registry.ReadDateTime(Versions + "\\2.0.0.0", "LastUsed"), Now() - 1.0 / 24) << C.Name;
    EXPECT_EQ(fs::exists(Dir + "old/korvane"), C.OldFileKept) << C.Name;
    EXPECT_TRUE(fs::exists(Exe)) << C.Name;
  }
}

// Stands in for a track map and records the size of each label rebuild, so a test sees how often
// it was asked and with which numbers.
struct TFakeMap : IMapView {
  bool Own = false;
  int W = 640, H = 480;
  std::vector<std::pair<int, int>> Built;
  bool DrawsIntoOwnImage() const override { return Own; }
  int ImageWidth() const override { return W; }
  int ImageHeight() const override { return H; }
  void BuildMapLabels(int Width, int Height) override { Built.emplace_back(Width, Height); }
};

// Stands in for a custom window and counts how often it was told to move.
struct TFakeClock : ICustomWindowView {
  bool Visible = true;
  int Moved = 0;
  bool IsVisible() const override { return Visible; }
  void MoveWithTrackMap() override { ++Moved; }
};

TEST_F(ShellCommandsTest, TestAndFixMapOnlyActWhenTheirWindowsAreThere) {
  TFakeMap Primary, Extra;
  Extra.W = 300;
  Extra.H = 200;
  TFakeClock Shown, Hidden;
  Hidden.Visible = false;
  // The windows move only when the timer runs, a map exists and that map does not draw into its
  // own image. The first three cases each break one of these conditions.
  const struct {
    const char* Name;
    bool Timer;
    bool HasMap;
    bool OwnImage;
    int Moves;
  } Cases[] = {{"timer stopped", false, true, false, 0},
               {"no map", true, false, false, 0},
               {"own image", true, true, true, 0},
               {"shared image", true, true, false, 1}};
  for (const auto& C : Cases) {
    Shown.Moved = Hidden.Moved = 0;
    Primary.Own = C.OwnImage;
    // The list also holds a hidden window and a null pointer: the hidden one must not move, and
    // the null one has to be passed over.
    MoveCustomWindowsWithMap(C.Timer, C.HasMap ? &Primary : nullptr, {&Shown, &Hidden, nullptr});
    EXPECT_EQ(Shown.Moved, C.Moves) << C.Name;
    EXPECT_EQ(Hidden.Moved, 0) << C.Name;
  }
  // Without a primary map nothing is rebuilt, not even the extra map that is present.
  FixMap(nullptr, {&Extra});
  EXPECT_TRUE(Extra.Built.empty());
  FixMap(&Primary, {&Extra, nullptr});
  // Each map is rebuilt once with the size of its own image, so the extra map gets 300 by 200 and
  // not the primary's size.
  EXPECT_EQ(Primary.Built, (std::vector<std::pair<int, int>>{{640, 480}}));
  EXPECT_EQ(Extra.Built, (std::vector<std::pair<int, int>>{{300, 200}}));
}

}  // namespace
