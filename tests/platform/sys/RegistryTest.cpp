/*
 * Checks the ini-file registry and the functions that report facts about the system, such as file
 * dates, version texts, the command line and known folders. Registry contents are written through
 * one TRegistry and read through another, so what is compared has passed through the file. Both
 * suites use the plain TSysTest fixture, whose private folders also make the expected
 * configuration and data paths predictable.
 */
#include "platform/sys/Registry.h"
#include "platform/sys/SystemFacts.h"

#include "SysFixture.h"
#include "common/DateTime.h"

#include <sys/stat.h>

#include <thread>

namespace {

using RegistryTest = TSysTest;

TEST_F(RegistryTest, KeysAndValuesSurviveAReopenInAPrivateFile) {
  const std::string File = Dir + "/registry.ini";
  const std::string Versions = VersionsKey("Korvane");
  {
    // The block ends this object before the file is opened again below.
    TRegistry Reg(File);
    ASSERT_TRUE(Reg.WriteString(Versions + "\\1.10.0.0", "FileLocation", "/opt/a/korvane")) << Reg.LastError();
    ASSERT_TRUE(Reg.WriteDateTime(Versions + "\\1.10.0.0", "LastUsed", 45000.25));
    ASSERT_TRUE(Reg.WriteString(Versions + "\\1.9.0.0", "FileLocation", "/opt/b/korvane"));
    ASSERT_TRUE(Reg.WriteString(Versions + "\\Application", "MapPath", "/maps"));
    // A key inside a version's key: it must not appear among the direct subkeys of Versions, and
    // must go when its parent is deleted.
    ASSERT_TRUE(Reg.WriteString(Versions + "\\1.9.0.0\\Deep", "X", "1"));
  }
  struct stat St {};
  ASSERT_EQ(::stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  TRegistry Reg(File);
  EXPECT_EQ(Reg.SubKeys(Versions), (std::vector<std::string>{"1.10.0.0", "1.9.0.0", "Application"}));
  // No value was written directly in this key or in Korvane; a key counts as present when
  // something lies beneath it.
  EXPECT_EQ(Reg.SubKeys("software\\nuvelo"), std::vector<std::string>{"Korvane"});
  EXPECT_EQ(Reg.ReadString(Versions + "\\1.9.0.0", "FileLocation"), "/opt/b/korvane");
  // Dates count days, so .25 is 06:00. The fraction is exact in binary, and a loss in the file's
  // text form would show.
  EXPECT_DOUBLE_EQ(Reg.ReadDateTime(Versions + "\\1.10.0.0", "LastUsed"), 45000.25);
  EXPECT_TRUE(Reg.KeyExists(Versions));
  ASSERT_TRUE(Reg.DeleteKey(Versions + "\\1.9.0.0"));
  EXPECT_FALSE(Reg.KeyExists(Versions + "\\1.9.0.0\\Deep"));
  // A fresh object sees the deletion while Reg is still open, so it was written to the file at
  // once.
  EXPECT_EQ(TRegistry(File).SubKeys(Versions), (std::vector<std::string>{"1.10.0.0", "Application"}));
}

// The folder is not created for the file. Construction still works, and the failure shows at the
// first write, with the file named in LastError.
TEST_F(RegistryTest, AFileThatCannotBeWrittenIsReported) {
  TRegistry Reg(Dir + "/missing/registry.ini");
  EXPECT_FALSE(Reg.WriteString("K", "V", "x"));
  EXPECT_NE(Reg.LastError().find("registry.ini"), std::string::npos);
}

TEST_F(RegistryTest, DefaultFilesLiveInThePrivateConfigFolder) {
  const std::string Folder = UserConfigFolder();
  // The path ends in a slash, so file names can be appended directly, as the checks below do.
  EXPECT_EQ(Folder, TestRootFolder() + "/config/Korvane/");
  struct stat St {};
  ASSERT_EQ(::stat(Folder.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_EQ(RegistryFile(), Folder + "registry.ini");
  EXPECT_EQ(ProtectedTextKeyFile(), Folder + "protect.key");
}

using SystemFactsTest = TSysTest;

TEST_F(SystemFactsTest, FileDateIsTheWriteTimeToTwoSecondsAndNowForMissingFiles) {
  const std::string File = Dir + "/a.txt";
  WriteFile(File, "x");
  const double Before = Now();
  const struct {
    std::string Path;
    // A missing file and a folder both yield the current time instead of an error.
    bool IsNow;
  } Cases[] = {{File, false}, {Dir + "/missing", true}, {Dir, true}};
  for (const auto& C : Cases) {
    const double D = FileDate(C.Path);
    // Three seconds, as a fraction of a day, leave room for the two-second rounding and the time
    // the test takes.
    EXPECT_NEAR(D, Before, 3.0 / 86400) << C.Path;
    int Y, Mo, Da, H, Mi, S, Ms;
    DecodeDateTime(D, Y, Mo, Da, H, Mi, S, Ms);
    // Only a real file's date is rounded; the current time may well have odd seconds and
    // milliseconds.
    if (!C.IsNow) {
      EXPECT_EQ(S % 2, 0);
      EXPECT_EQ(Ms, 0);
    }
  }
}

TEST_F(SystemFactsTest, VersionTextIsCompiledInAndFoundInProgramFilesOnly) {
  const std::string Own = ProgramVersionText();
  EXPECT_EQ(Own, "0.1.0.0");
  // The running test program carries the mark; a text file does not.
  EXPECT_EQ(FileVersionText(QCoreApplication::applicationFilePath().toStdString()), Own);
  // Holds the same digits as the version, so finding the number alone is not enough: the mark has
  // to be there.
  WriteFile(Dir + "/plain.txt", "0.1.0.0 is no version mark");
  EXPECT_EQ(FileVersionText(Dir + "/plain.txt"), "");
  EXPECT_EQ(FileVersionText(Dir + "/missing"), "");
  // The old entry shows that the list is replaced, as the first line must then be the size.
  std::vector<std::string> List{"old"};
  ASSERT_TRUE(GetVersionInfoList(List));
  ASSERT_GE(List.size(), 5u);
  EXPECT_EQ(List[0].rfind("Size = ", 0), 0u);
  EXPECT_EQ(List[1], "Company Name = Korvane");
  EXPECT_NE(std::find(List.begin(), List.end(), "File Version = 0.1.0.0"), List.end());
  EXPECT_NE(std::find(List.begin(), List.end(), "Copyright = Copyright (C) Korvane developers"), List.end());
  for (const std::string& L : List) {
    // A line with an empty value would end in the space after the equals sign.
    EXPECT_NE(L.back(), ' ') << L << ": empty values are left out";
    EXPECT_EQ(L.rfind("Comments", 0), std::string::npos) << "empty values are left out";
  }
}

TEST_F(SystemFactsTest, CommandLineTextIgnoresCaseAndTheProgramPath) {
  SetCommandLine({"/opt/UPDATING/korvane", "-offline", "x"});
  EXPECT_FALSE(HasCmdLineText("UPDATING"));
  EXPECT_TRUE(HasCmdLineText("-OFFLINE"));
  // Part of an argument is enough for a match, in either case of letters.
  SetCommandLine({"/opt/korvane", "was-updating-now"});
  EXPECT_TRUE(HasCmdLineText("UPDATING"));
  // The command line is shared by the whole process, so it is emptied for the tests that follow.
  SetCommandLine({});
}

TEST_F(SystemFactsTest, NamesAddressesAndKnownFolders) {
  EXPECT_FALSE(ComputerName().empty());
  EXPECT_FALSE(UserName().empty());
  // The list may be empty on a machine without a network; whatever it holds must be a dotted IPv4
  // address outside 127.
  for (const std::string& A : LocalIpAddresses()) {
    EXPECT_EQ(A.rfind("127.", 0), std::string::npos);
    EXPECT_EQ(std::count(A.begin(), A.end(), '.'), 3);
  }
  EXPECT_EQ(KnownFolderPath(TKnownFolder::AppData), TestRootFolder() + "/data");
  EXPECT_EQ(KnownFolderPath(TKnownFolder::Config), TestRootFolder() + "/config");
  EXPECT_FALSE(KnownFolderPath(TKnownFolder::Desktop).empty());
}

}  // namespace
