// The entry list writer: the "|" line, the ini keys, the class files and
// their names, the backups, and that it never writes over the program's own
// files; what it writes is read back by the model's import.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/FileText.h"
#include "engine/commands/EntryLists.h"
#include "common/DataFolder.h"
#include "common/StringHelpers.h"
#include "model/CompetitorRecords.h"
#include "model/EntryList.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "platform/ini/IniFile.h"
#include "store/SessionDatabase.h"
#include "support/ScriptedPrompts.h"

namespace {

// Fills the live class and car lists by hand, writes entry lists into a temporary folder, and
// checks the results as exact text, as ini keys and as a sorted list of file names. WriteEntryList
// takes the path and the time stamp, so a fixed time allows whole files to be compared;
// SaveEntryList picks the path itself or asks for it, then writes. Classes are added before cars
// because a car refers to its class by position. The last test reads the written list back through
// the model's import.
std::vector<std::string> Files(const std::string& Folder) {
  std::vector<std::string> Out;
  for (const auto& E : std::filesystem::directory_iterator(Folder)) Out.push_back(E.path().filename().string());
  std::sort(Out.begin(), Out.end());
  return Out;
}

// A line with n bars has n + 1 fields, since no bar follows the last one.
size_t Fields(const std::string& Line) { return static_cast<size_t>(std::count(Line.begin(), Line.end(), '|')) + 1; }

// The arguments follow the order in which the writer puts out a driver's four fields.
TTeamDriver Driver(const std::string& Name, const std::string& Town, const std::string& Nation, const std::string& G) {
  TTeamDriver D;
  D.DisplayName = Name;
  D.Hometown = Town;
  D.Nationality = Nation;
  D.Grade = G;
  return D;
}

// Each test starts with empty live lists and its own folder. DataFolder points there because
// SaveEntryList without a dialog writes EntryList.txt into it.
class EntryListWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLiveModel();
    char Pattern[] = "/tmp/korvane_entry_XXXXXX";
    Folder = std::string(mkdtemp(Pattern)) + "/";
    DataFolder = Folder;
    SettingsBase = Folder + "Korvane";
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  // The first class added has index 0, the next 1; AddCar expects these indexes.
  void AddClass(const std::string& Name) {
    TClassLeader L;
    L.Name = Name;
    ClassList.push_back(L);
  }
  // The tests finish changing the returned car before they add the next one, because push_back may
  // move the elements and leave the reference dangling.
  TCompetitorInfo& AddCar(const std::string& Number, int32_t Class) {
    TCompetitorInfo C;
    C.Number = Number;
    C.ClassIndex = Class;
    C.FirstName = "Ann";
    C.LastName = "Lee";
    // The trailing blank is there to be trimmed: the line has "Ann Lee,Leeds" followed directly by
    // the bar.
    C.HomeTown = "Leeds ";
    C.TeamName = "Team " + Number;
    C.Make = "Audi";
    C.Sponsor = "Acme";
    LiveCompetitors.push_back(C);
    return LiveCompetitors.back();
  }
  std::string Folder;
};

TEST_F(EntryListWriterTest, NoClassesGivesOnlyTheMainFiles) {
  // Class index -1 means no class. The class field is then empty, seen as the two bars after the
  // 7, and no class files appear.
  AddCar("7", -1);
  EXPECT_EQ(SaveEntryList(nullptr), Folder + "EntryList.txt");  // no dialog from the supplier feed
  EXPECT_EQ(Files(Folder), (std::vector<std::string>{"EntryList.ini", "EntryList.txt"}));
  const std::string Text = ReadFile(Folder + "EntryList.txt");
  EXPECT_EQ(Text.substr(0, Text.find("\r\n")), "7||Ann Lee,Leeds|Team 7|Audi|Acme|0");
  // The closing line is 20 characters of text, 19 of date and time and 2 of line end, 41 in all.
  // It therefore starts just before size - 40, where the backward search begins.
  EXPECT_EQ(Text.rfind("Entry List saved at ", Text.size() - 40) != std::string::npos, true) << Text;
  EXPECT_EQ(Text.substr(Text.size() - 2), "\r\n");
}

TEST_F(EntryListWriterTest, LinesKeysAndClassFiles) {
  // Both names hold a character that is changed for the file name, the blank to "-" and the slash
  // to "_". Inside the files the class name stays as it is.
  AddClass("GT Pro");
  AddClass("LMP/2");
  TCompetitorInfo& Two = AddCar("12", 0);
  Two.Drivers = {Driver("A. Lee", "Leeds", "GBR", "Gold"), Driver("B. Roe", "Lyon", "FRA", "Silver")};
  TCompetitorInfo& Joined = AddCar("3", 1);
  // For this car the third field is the hometown text alone, trimmed to "Leeds;Lyon", without "Ann
  // Lee/Roe" in front.
  Joined.LastName = "Lee/Roe";
  Joined.HomeTown = " Leeds;Lyon ";
  AddCar("", 1);  // written nowhere

  WriteEntryList(Folder + "Field.txt", EncodeDate(2009, 3, 21) + EncodeTime(14, 5, 9, 0));
  EXPECT_EQ(Files(Folder),
            (std::vector<std::string>{"Field.ini", "Field.txt", "GT-Pro.ini", "GT-Pro.txt", "LMP_2.ini", "LMP_2.txt"}));
  const std::string Main = ReadFile(Folder + "Field.txt");
  EXPECT_EQ(Main,
            "12|GT Pro|Ann Lee,Leeds|Team 12|Audi|Acme|2|A. Lee|Leeds|GBR|Gold|B. Roe|Lyon|FRA|Silver\r\n"
            "3|LMP/2|Leeds;Lyon|Team 3|Audi|Acme|0\r\n"
            "Entry List saved at 2009-03-21 14:05:09\r\n");
  // Seven fixed fields plus four for each of the two drivers. The seventh is the driver count,
  // which tells a reader how many groups follow.
  EXPECT_EQ(Fields(Main.substr(0, Main.find("\r\n"))), 7u + 8u);
  EXPECT_EQ(ReadFile(Folder + "LMP_2.txt"),
            "3|LMP/2|Leeds;Lyon|Team 3|Audi|Acme|0\r\nEntry List saved at 2009-03-21 14:05:09\r\n");

  IniFile Ini(Folder + "Field.ini");
  EXPECT_EQ(Ini.ReadSections(), (std::vector<std::string>{"12", "3"}));
  // The keys are compared in file order. Drivers are numbered from 0, so NumDrivers = 2 goes with
  // Driver0 and Driver1.
  EXPECT_EQ(
      Ini.ReadSection("12"),
      (std::vector<std::string>{"ClassName", "Residence", "Driver", "Team", "Make", "Sponsor", "NumDrivers",
                                "Driver0_DisplayName", "Driver0_Hometown", "Driver0_Nationality", "Driver0_Grade",
                                "Driver1_DisplayName", "Driver1_Hometown", "Driver1_Nationality", "Driver1_Grade"}));
  EXPECT_EQ(Ini.ReadString("12", "Residence", "?"), "Leeds");
  EXPECT_EQ(Ini.ReadString("12", "Driver1_Grade", "?"), "Silver");
  EXPECT_EQ(IniFile(Folder + "GT-Pro.ini").ReadSections(), (std::vector<std::string>{"12"}));
}

TEST_F(EntryListWriterTest, BackupsKeepTheFirstCopyOfASecondAndTheMainIniIsWrittenInto) {
  AddClass("GT");
  AddCar("7", 0);
  {
    // Section 99 belongs to no live car. It must outlive three writes, which shows that the main
    // ini is updated and not replaced.
    IniFile Old(Folder + "EntryList.ini");
    Old.WriteString("99", "Team", "Gone Racing");
    ASSERT_TRUE(Old.UpdateFile());
  }
  const TDateTime At = EncodeDate(2009, 3, 21) + EncodeTime(14, 5, 9, 0);
  // All three writes carry the same second, so they share one backup name. The second write saves
  // the first text under it; the third finds the name taken and leaves it, so the backup still
  // equals First and not the "Renamed" version.
  WriteEntryList(Folder + "EntryList.txt", At);
  const std::string First = ReadFile(Folder + "EntryList.txt");
  LiveCompetitors[0].TeamName = "Renamed";
  WriteEntryList(Folder + "EntryList.txt", At);
  LiveCompetitors[0].TeamName = "Third";
  WriteEntryList(Folder + "EntryList.txt", At);
  EXPECT_EQ(ReadFile(Folder + "EntryList_2009-03-21_140509.bak"), First);
  EXPECT_NE(ReadFile(Folder + "EntryList.txt").find("|Third|"), std::string::npos);
  EXPECT_EQ(IniFile(Folder + "EntryList.ini").ReadString("99", "Team", "?"), "Gone Racing");
  EXPECT_TRUE(std::filesystem::exists(Folder + "GT_2009-03-21_140509.bak"));
  EXPECT_EQ(IniFile(Folder + "GT.ini").ReadString("7", "Team", "?"), "Third");
}

TEST_F(EntryListWriterTest, TheProgramsOwnFilesAreNeverWritten) {
  // As class names these two would lead to ClassColors.ini and korvane.ini, files the program
  // keeps for itself. The second differs from Korvane.ini only in case.
  AddClass("ClassColors");
  AddClass("korvane");  // the main settings file is Korvane.ini
  AddCar("7", 0);
  AddCar("8", 1);
  { std::ofstream(Folder + "ClassColors.ini") << "[GT]\nColor=255\n"; }
  WriteEntryList(Folder + "EntryList.txt", Now());
  EXPECT_EQ(ReadFile(Folder + "ClassColors.ini"), "[GT]\nColor=255\n");
  EXPECT_FALSE(std::filesystem::exists(Folder + "korvane.ini"));
  // A class with a reserved name loses its text file too, not just the ini.
  EXPECT_FALSE(std::filesystem::exists(Folder + "ClassColors.txt"));
  // Case does not matter, as carcolors.ini shows, but the extension does: CarColors.txt is free to
  // use.
  for (const char* Name : {"logging.config", "Korvane.ini", "CarColorsR.ini", "carcolors.ini", "FuelEconomy.ini"})
    EXPECT_TRUE(IsProgramFile(Name)) << Name;
  for (const char* Name : {"GT.ini", "EntryList.ini", "CarColors.txt"}) EXPECT_FALSE(IsProgramFile(Name)) << Name;
}

TEST_F(EntryListWriterTest, TheSaveDialogAndWhatTheImportReadsBack) {
  AddClass("GT");
  TCompetitorInfo& C = AddCar("7", 0);
  C.Drivers = {Driver("A. Lee", "Leeds", "GBR", "Gold")};
  TScriptedPrompts Prompts;
  // Cancelling gives an empty name and must leave the folder empty.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::SaveFile));
  EXPECT_EQ(SaveEntryList(&Prompts), "");
  EXPECT_TRUE(Files(Folder).empty());
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "");  // an empty file name to start with

  WriteEntryList(Folder + "EntryList.txt", Now());
  // Fresh starts with only its numbers and class, so the team and sponsor checked below can come
  // only from the files just written.
  TCompetitorInfo Fresh;
  Fresh.Number = "7";
  Fresh.CarNumber = "7";
  Fresh.ClassIndex = 0;
  ImportEntryList(Fresh);
  EXPECT_EQ(Fresh.TeamName, "Team 7");
  EXPECT_EQ(Fresh.Sponsor, "Acme");
}

}  // namespace
