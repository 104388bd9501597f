/*
 * Drives SetupDataFolder and CleanVersionRegistrations in a temporary folder, with an ini file as
 * registry, scripted answers to the questions and program starts that are only recorded. A test
 * plants version entries with Register, describes the running program with SetupFor, makes the
 * call and then compares files, registry entries, prompts and starts. SetupDataFolder also sets
 * the global DataFolder, so the fixture saves it before a test and puts it back afterwards.
 * Answers have to be queued before the call that asks for them.
 */
#include "platform/sys/DataFolderSetup.h"

#include "SysFixture.h"
#include "common/DataFolder.h"
#include "platform/sys/Registry.h"
#include "tests/support/ScriptedPrompts.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used both for the key the tests write to and for the setup's AppTitle, so planted entries are
// found by the code under test.
const std::string kTitle = "Korvane V&K Analysis Module (ORVA Vestral)";

class DataFolderSetupTest : public TSysTest {
 protected:
  void SetUp() override {
    // The base goes first: it empties and creates Dir, where the registry file is to be written.
    TSysTest::SetUp();
    Registry = std::make_unique<TRegistry>(Dir + "/registry.ini");
    Versions = VersionsKey(kTitle);
    SavedDataFolder = DataFolder;
  }
  void TearDown() override {
    DataFolder = SavedDataFolder;
    // Fails a test whose queued answer was not used, so a question that silently stopped being
    // asked is noticed.
    EXPECT_TRUE(Prompts.AllAnswered());
    TSysTest::TearDown();
  }
  // A setup for a program file at Path (made when missing) of version V.
  TDataFolderSetup SetupFor(const std::string& Path, const std::string& V = "2.0.0.0") {
    // A program file the test has already written keeps its text. The version in the text lets a
    // test tell which copy ended up where.
    if (!std::filesystem::exists(Path)) WriteFile(Path, "program " + V);
    TDataFolderSetup S;
    S.ExePath = Path;
    S.VersionText = V;
    S.AppTitle = kTitle;
    S.AppDataFolder = Dir + "/appdata";
    // The setup holds plain pointers to fixture members, and its callbacks capture the fixture, so
    // it must not outlive the test.
    S.Registry = Registry.get();
    S.Prompts = &Prompts;
    // Reports success without running anything, since the program files here are plain text.
    S.StartProgram = [this](const std::string& P) {
      Started.push_back(P);
      return true;
    };
    // Only counts and returns, so SetupDataFolder runs to its end and its result can still be
    // checked.
    S.Terminate = [this] { ++Terminated; };
    return S;
  }
  void Register(const std::string& V, const std::string& Location) {
    Registry->WriteString(Versions + "\\" + V, "FileLocation", Location);
  }
  std::string Location(const std::string& V) { return Registry->ReadString(Versions + "\\" + V, "FileLocation"); }

  TScriptedPrompts Prompts;
  std::unique_ptr<TRegistry> Registry;
  std::string Versions;
  std::string SavedDataFolder;
  std::vector<std::string> Started;
  int Terminated = 0;
};

TEST_F(DataFolderSetupTest, DataFolderFollowsTheProgramsPlace) {
  const std::string App = Dir + "/appdata/korvane/";
  // Root may write anywhere, so a folder of a read-only file system stands
  // for the read-only program folder there.
  std::string ReadOnly = Dir + "/ro";
  if (::geteuid() == 0) ReadOnly = "/proc";
  // Only a program lying directly on the Desktop is moved to the application data folder with a
  // warning. A subfolder of it keeps its data beside the program, and so does DesktopX, which a
  // bare comparison of the path's beginning would mistake for the Desktop.
  const struct {
    std::string Exe;
    std::string Data;
    bool Told;
  } Cases[] = {
      {Dir + "/Desktop/korvane", App, true},
      {Dir + "/Desktop/sub/korvane", Dir + "/Desktop/sub/", false},
      {Dir + "/DesktopX/korvane", Dir + "/DesktopX/", false},
      {Dir + "/opt/korvane", Dir + "/opt/", false},
      {ReadOnly + "/korvane", App, false},
  };
  std::filesystem::create_directories(Dir + "/ro");
  for (const auto& C : Cases) {
    // Removed for each case, so that the folder found afterwards was created by this case's call.
    std::filesystem::remove_all(Dir + "/appdata");
    Prompts.Clear();
    // SetupFor writes the program file, which cannot be done in /proc. It therefore gets a
    // writable path, and ExePath is replaced afterwards.
    TDataFolderSetup S = SetupFor(Dir + "/opt/korvane");
    S.ExePath = C.Exe;
    std::filesystem::create_directories(std::filesystem::path(C.Exe).parent_path());
    ::chmod((Dir + "/ro").c_str(), 0555);
    const TDataFolderResult R = SetupDataFolder(S);
    ::chmod((Dir + "/ro").c_str(), 0755);
    EXPECT_TRUE(R.GoOn) << C.Exe;
    EXPECT_EQ(R.DataFolder, C.Data) << C.Exe;
    EXPECT_EQ(DataFolder, C.Data);
    // The settings base is the data folder plus the program's file name, without an extension.
    EXPECT_EQ(R.SettingsBase, C.Data + "korvane") << C.Exe;
    EXPECT_TRUE(std::filesystem::is_directory(C.Data)) << C.Exe;
    EXPECT_FALSE(std::filesystem::exists(C.Data + "testfile.tmp"));
    // A folder that cannot be written is said (the main window announces it).
    if (C.Exe.rfind(ReadOnly, 0) == 0)
      EXPECT_EQ(R.Notice, "The program's folder " + ReadOnly + "/ cannot be written: the data files are kept in " + App +
                              ", with new settings");
    else
      EXPECT_EQ(R.Notice, "") << C.Exe;
    const std::vector<std::string> Told = Prompts.Messages();
    if (C.Told) {
      // Must be an ASSERT: with no message, Told[0] below would read past the end.
      ASSERT_EQ(Told.size(), 1u) << C.Exe;
      EXPECT_EQ(Told[0], "Running " + C.Exe + " from Desktop is not recommended. Please consider moving " + C.Exe +
                             " to a different location.\r\nSaving data files to " + App);
    } else {
      EXPECT_TRUE(Told.empty()) << C.Exe;
    }
  }
}

// Two ways to start without a question: the older version is registered at the very path now
// running, so there is no other copy to replace, or the running version already has its own entry.
TEST_F(DataFolderSetupTest, RegisteredVersionsAskNothing) {
  const std::string Exe = Dir + "/opt/korvane";
  const TDataFolderSetup S = SetupFor(Exe);
  // First start of a new version from the path of an older one.
  Register("1.0.0.0", Exe);
  EXPECT_TRUE(SetupDataFolder(S).GoOn);
  EXPECT_EQ(Location("2.0.0.0"), Exe);
  const double First = Registry->ReadDateTime(Versions + "\\2.0.0.0", "LastUsed");
  EXPECT_GT(First, 0);
  // Second start: only LastUsed changes.
  Register("1.5.0.0", Dir + "/other/korvane");
  WriteFile(Dir + "/other/korvane", "old");
  EXPECT_TRUE(SetupDataFolder(S).GoOn);
  // Not strictly greater, because both starts may fall on the same clock reading.
  EXPECT_GE(Registry->ReadDateTime(Versions + "\\2.0.0.0", "LastUsed"), First);
  // Prompts is not cleared in between, so this covers both starts.
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_TRUE(Started.empty());
}

// No leaves the old copy and its file alone; the new version is registered where it runs, and the
// start goes on.
TEST_F(DataFolderSetupTest, AnsweringNoRegistersHereAndGoesOn) {
  const std::string Old = Dir + "/old/korvane";
  WriteFile(Old, "old program");
  Register("1.0.0.0", Old);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  const TDataFolderSetup S = SetupFor(Dir + "/new/korvane");
  EXPECT_TRUE(SetupDataFolder(S).GoOn);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text,
            "First time running this version (2.0.0.0).\r\nWould you like to replace version "
            "1.0.0.0 found at: " +
                Old + "?\r\nYes to update, No to register software in current location.");
  EXPECT_EQ(Prompts.Asked()[0].Buttons, TButtonSet::YesNo);
  EXPECT_EQ(Location("2.0.0.0"), Dir + "/new/korvane");
  EXPECT_EQ(ReadFile(Old), "old program");
}

// Yes moves the old file to a name with _V and its version, copies the running program to the old
// path, and points both entries at the files' new places. The copy at the old path is then started
// and the running one ends, hence GoOn is false.
TEST_F(DataFolderSetupTest, AnsweringYesReplacesTheOldCopyAndStartsTheNewOne) {
  const std::string Old = Dir + "/old/korvane";
  WriteFile(Old, "old program");
  Register("1.0.0.0", Old);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  const TDataFolderSetup S = SetupFor(Dir + "/new/korvane");
  ::chmod(S.ExePath.c_str(), 0755);
  EXPECT_FALSE(SetupDataFolder(S).GoOn);
  EXPECT_EQ(ReadFile(Dir + "/old/korvane_V1.0.0.0"), "old program");
  EXPECT_EQ(ReadFile(Old), "program 2.0.0.0");
  struct stat St {};
  ::stat(Old.c_str(), &St);
  // WriteFile creates files without execute permission, so 0755 here shows that the copy took over
  // the mode of the running program.
  EXPECT_EQ(St.st_mode & 0777, 0755u);
  EXPECT_EQ(Location("1.0.0.0"), Dir + "/old/korvane_V1.0.0.0");
  EXPECT_EQ(Location("2.0.0.0"), Old);
  EXPECT_EQ(Started, std::vector<std::string>{Old});
  EXPECT_EQ(Terminated, 1);
  EXPECT_EQ(Prompts.Messages(),
            std::vector<std::string>{"Update complete. The program will close and the updated version will launch."});
}

// FileLocation is only a text in the registry and may name anything. The four cases each fail one
// condition for a replacement, and then nothing is asked, the entry stays as it was and the start
// goes on.
TEST_F(DataFolderSetupTest, OnlyARegularFileOfTheProgramsNameIsEverReplaced) {
  WriteFile(Dir + "/etc/passwd", "precious");
  WriteFile(Dir + "/real/korvane", "real old");
  std::filesystem::create_directories(Dir + "/link");
  // The link has the right name and leads to a regular file, so only its being a link rules it
  // out. The target is compared at the end to show that it was not followed.
  std::filesystem::create_symlink(Dir + "/real/korvane", Dir + "/link/korvane");
  std::filesystem::create_directories(Dir + "/folder/korvane");
  const struct {
    const char* What;
    std::string Location;
  } Cases[] = {
      {"another file name", Dir + "/etc/passwd"},
      {"a link", Dir + "/link/korvane"},
      {"a folder", Dir + "/folder/korvane"},
      {"missing", Dir + "/gone/korvane"},
  };
  for (const auto& C : Cases) {
    // The previous case's call may have registered 2.0.0.0. With that entry left, no question
    // would come whatever the location is, and the case would prove nothing.
    Registry->DeleteKey(Versions);
    Register("1.0.0.0", C.Location);
    Prompts.Clear();
    EXPECT_TRUE(SetupDataFolder(SetupFor(Dir + "/new/korvane")).GoOn) << C.What;
    EXPECT_TRUE(Prompts.Asked().empty()) << C.What;
    EXPECT_EQ(Location("1.0.0.0"), C.Location) << C.What;
  }
  EXPECT_EQ(ReadFile(Dir + "/etc/passwd"), "precious");
  EXPECT_EQ(ReadFile(Dir + "/real/korvane"), "real old");
  EXPECT_TRUE(Started.empty());
}

// A folder standing at the path a step has to write makes that step fail. The backup goes to the
// _V name; the copy is first written to korvane.new~ beside the old file, which is why blocking
// that name stops it.
TEST_F(DataFolderSetupTest, FailedBackupOrCopyEndsTheStartWithAMessage) {
  const struct {
    const char* What;
    std::string Blocker;  // a folder where the step must write
    std::string Message;
  } Cases[] = {
      {"backup", Dir + "/old/korvane_V1.0.0.0", "Error backing up old version " + Dir + "/old/korvane"},
      {"copy", Dir + "/old/korvane.new~", "Error copying new version to " + Dir + "/old/korvane"},
  };
  for (const auto& C : Cases) {
    // Clears the blocker and any backup left by the previous case, so that both cases start from
    // one old program file.
    std::filesystem::remove_all(Dir + "/old");
    WriteFile(Dir + "/old/korvane", "old program");
    // The inner folder keeps the blocker from being empty, so a plain remove of that path fails
    // too.
    std::filesystem::create_directories(C.Blocker + "/x");
    Registry->DeleteKey(Versions);
    Register("1.0.0.0", Dir + "/old/korvane");
    Prompts.Clear();
    // Only Yes leads to the backup and copy steps.
    Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
    EXPECT_FALSE(SetupDataFolder(SetupFor(Dir + "/new/korvane")).GoOn) << C.What;
    ASSERT_EQ(Prompts.Messages().size(), 1u) << C.What;
    EXPECT_EQ(Prompts.Messages()[0],
              C.Message + "\r\nMake sure you are not running the old copy of the software. Please try again.");
    EXPECT_TRUE(Started.empty());
  }
}

// With true, program files of other versions are deleted along with their entries. An entry naming
// some other file, such as notes.txt, goes while the file stays; the running version and the
// Application key, which is no version, are kept.
TEST_F(DataFolderSetupTest, CleaningErasesVersionsButApplicationAndSparesTheRunningCopy) {
  const std::string Exe = Dir + "/new/korvane";
  WriteFile(Dir + "/a/korvane", "a");
  WriteFile(Dir + "/b/notes.txt", "b");
  Register("1.0.0.0", Dir + "/a/korvane");
  Register("1.1.0.0", Dir + "/b/notes.txt");
  Registry->WriteString(Versions + "\\Application", "MapPath", "/maps");
  const TDataFolderSetup S = SetupFor(Exe);
  Register("2.0.0.0", Exe);
  EXPECT_TRUE(CleanVersionRegistrations(S, true));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/a/korvane"));
  EXPECT_TRUE(std::filesystem::exists(Dir + "/b/notes.txt")) << "not a program file";
  EXPECT_TRUE(std::filesystem::exists(Exe));
  EXPECT_EQ(Registry->SubKeys(Versions), (std::vector<std::string>{"2.0.0.0", "Application"}));
  EXPECT_EQ(Location("2.0.0.0"), Exe);
  EXPECT_EQ(Registry->ReadString(Versions + "\\Application", "MapPath"), "/maps");
}

// The "_V" backup that replacing a version kept is that version's program
// file too: cleaning with Yes deletes it. A "_V" file of another version's
// number is no backup of that entry and stays; a backup that cannot be
// deleted keeps its entry.
TEST_F(DataFolderSetupTest, CleaningDeletesTheBackupsOfReplacedVersions) {
  const std::string Exe = Dir + "/new/korvane";
  WriteFile(Dir + "/a/korvane_V1.0.0.0", "backup 1.0");
  WriteFile(Dir + "/b/korvane_V9.9.9.9", "not this entry's backup");
  WriteFile(Dir + "/c/korvane", "copy 1.2");
  Register("1.0.0.0", Dir + "/a/korvane_V1.0.0.0");
  Register("1.1.0.0", Dir + "/b/korvane_V9.9.9.9");
  Register("1.2.0.0", Dir + "/c/korvane");
  const bool CanSeal = ::geteuid() != 0;  // root deletes in a read-only folder
  if (CanSeal) {
    // Deleting a file needs write permission on its folder, so mode 0500 on the folder makes this
    // backup undeletable.
    WriteFile(Dir + "/d/korvane_V1.3.0.0", "backup 1.3");
    Register("1.3.0.0", Dir + "/d/korvane_V1.3.0.0");
    ::chmod((Dir + "/d").c_str(), 0500);
  }
  const TDataFolderSetup S = SetupFor(Exe);
  Register("2.0.0.0", Exe);
  // The result is true even when the sealed backup could not be deleted; the kept entry is what
  // shows it.
  EXPECT_TRUE(CleanVersionRegistrations(S, true));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/a/korvane_V1.0.0.0"));
  EXPECT_TRUE(std::filesystem::exists(Dir + "/b/korvane_V9.9.9.9"));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/c/korvane"));
  std::vector<std::string> Kept{"2.0.0.0"};
  // The folder is opened again because TearDown restores only the permissions of Dir itself, and
  // could not empty a sealed subfolder.
  if (CanSeal) {
    ::chmod((Dir + "/d").c_str(), 0700);
    EXPECT_TRUE(std::filesystem::exists(Dir + "/d/korvane_V1.3.0.0"));
    Kept = {"1.3.0.0", "2.0.0.0"};
  }
  EXPECT_EQ(Registry->SubKeys(Versions), Kept);
  // Answered No: the backups stay, and so the entries go.
  WriteFile(Dir + "/a/korvane_V1.0.0.0", "backup 1.0");
  // The first cleaning removed both the file and the entry, so both are set up again for the
  // second answer.
  Register("1.0.0.0", Dir + "/a/korvane_V1.0.0.0");
  EXPECT_TRUE(CleanVersionRegistrations(S, false));
  EXPECT_TRUE(std::filesystem::exists(Dir + "/a/korvane_V1.0.0.0"));
  EXPECT_EQ(Registry->SubKeys(Versions), std::vector<std::string>{"2.0.0.0"});
}

}  // namespace
