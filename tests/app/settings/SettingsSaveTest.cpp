// The save of the program settings: what reaches the file, in which order,
// what stays as it was, the windows' own sections and the captions.

#include <stdexcept>

#include "ShellFixture.h"

namespace {

class SettingsSaveTest : public ShellTest {
 protected:
  // A window that writes one key into its section and moves the clock.
  TSaveParticipant Window(const std::string& Section, int Id, bool Visible = true, double Takes = 0) {
    // The flag is copied into the first callable, so a window's visibility is fixed when it is
    // registered. The second callable is the window's save.
    return {[Visible] { return Visible; },
            [this, Section, Id, Takes](IniFile& Content, const std::string& Given) {
              // An empty Given means the save assigned no section, so the window uses its own;
              // numbered windows and the scoreboard are handed one, such as "TimingWindow_0" or
              // "F7".
              Content.WriteInteger(Given.empty() ? Section : Given, "Id", Id);
              // Moving the clock inside the save makes this window's duration show up in the
              // captions.
              Now += Takes;
              Calls.push_back("save " + std::to_string(Id) + (Given.empty() ? "" : " as " + Given));
            }};
  }

  // Builds a new IniFile at each call, so a check after a second save has to call it again rather
  // than use an earlier copy.
  IniFile Saved() const { return IniFile(OwnFile()); }
};

}  // namespace

TEST_F(SettingsSaveTest, TheFirstSaveCreatesTheOwnFileAndLeavesTheExecutablesAsItWas) {
  const std::string ExeText = "[PitStops]\r\nTime=18000\r\n[Colors]\r\nTeamCar=255\r\n";
  WriteWholeFile(ExeFile(), ExeText);
  // Only the executable's file exists at this point, so 18000 can only have come from there.
  Main.LoadProgramSettings({});
  ASSERT_EQ(Main.Settings.PitStopTime, 18000);
  Main.saveProgramSettings();
  // Compares the raw bytes, so even a rewrite with the same values but other line ends would fail.
  EXPECT_EQ(ReadWholeFile(ExeFile()), ExeText);
  const IniFile Own = Saved();
  EXPECT_EQ(Own.ReadInteger("PitStops", "Time", 0), 18000);
  EXPECT_EQ(Own.ReadInteger("Colors", "TeamCar", 0), 255);
  // From now on the own file is the one read.
  WriteWholeFile(ExeFile(), "[PitStops]\r\nTime=1\r\n");
  // The two files now disagree, 1 against 18000, and the loaded value tells which of them was
  // read.
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.PitStopTime, 18000);
}

TEST_F(SettingsSaveTest, AFirstSaveWritesTheSectionsInTheirOrder) {
  Main.LoadProgramSettings({});
  Main.saveProgramSettings();
  // ReadSections returns the names in file order, so the comparison fails on a moved section as
  // well as on a missing or an extra one.
  const std::vector<std::string> Want = {"frmMain",      "Application", "Team",    "Layout",      "PitStops",
                                         "LiveSections", "QRank",       "Reports", "RelayServer", "SessionResults",
                                         "Playback",     "Print",       "Log",     "Database",    "Announcements",
                                         "Colors",       "Clock",       "ClientSocket"};
  EXPECT_EQ(Saved().ReadSections(), Want);
  const std::vector<std::string> PitStops = {"FuelCapacity", "Time",   "PitStopRange",    "MinimumTime",
                                             "FuelFlowRate", "Digits", "WarningTheshold", "AlertTheshold"};
  EXPECT_EQ(Saved().ReadSection("PitStops"), PitStops);
  // The raw text is searched because reading through IniFile would hide spaces around the equals
  // sign. The match also needs a bare line feed right after the value.
  const std::string Text = ReadWholeFile(OwnFile());
  EXPECT_NE(Text.find("Righ Margin=0\n"), std::string::npos) << "key=value without spaces";
  // The key name in the file is "Righ Margin"; writing the other spelling would put the value
  // under a key that files already saved do not have.
  EXPECT_EQ(Text.find("Right Margin"), std::string::npos);
}

TEST_F(SettingsSaveTest, KeysTheSaveDoesNotWriteStayAsTheyWere) {
  // The file starts with more columns than will be saved, at indexes 0 and 7 or 0 and 9, mixed
  // with keys the save does not write. The first must be replaced as a whole, the second must
  // survive.
  WriteWholeFile(OwnFile(), WindowsText({"[SessionResults]",
                                         "MaxTrackTime=222000",
                                         "LTRThreshold=1.5",
                                         "DiffThreshold=0.25",
                                         "ColumnTitle_0=Old",
                                         "ColumnWidth_0=1",
                                         "ColumnTitle_7=Old7",
                                         "ColumnWidth_7=7",
                                         "[LiveSections]",
                                         "ColumnWidth_0=5",
                                         "ColumnTitle_0=S1",
                                         "ColumnWidth_9=9",
                                         "ColumnTitle_9=X",
                                         "[Team]",
                                         "GrowFont=2",
                                         "[Application]",
                                         "Doublebuffered=0",
                                         "UpdateServer=u",
                                         "RowSpace=4",
                                         "[Database]",
                                         "InMemory=1",
                                         "[PitStops]",
                                         "MinimumRequiredTime=9",
                                         "[RMON]",
                                         "EndOfSessionTimeout=300000",
                                         "[TimingWindow_5]",
                                         "Id=5"}));
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.MaxTrackTime, 222000) << "a hand-written MaxTrackTime is used";
  // Three columns take the indexes 0 to 2, so ColumnTitle_7 and ColumnWidth_7 are left over from
  // the old list and must go.
  Main.Settings.ResultsColumns = {{"Pos", 30}, {"Nr", 40}, {"Name", 120}};
  Main.Settings.LiveSectionsColumns = {{"Nr", 30}, {"S1", 50}};
  Main.saveProgramSettings();

  const IniFile F = Saved();
  // The three keys that were in front of the columns keep their place, the columns follow with
  // title before width, and keys new to the section come last.
  const std::vector<std::string> Results = {"MaxTrackTime",  "LTRThreshold",  "DiffThreshold", "ColumnTitle_0",
                                            "ColumnWidth_0", "ColumnTitle_1", "ColumnWidth_1", "ColumnTitle_2",
                                            "ColumnWidth_2", "HoldTime",      "MaxLapTime",    "LapFactor",
                                            "Digits",        "TowThreshold"};
  EXPECT_EQ(F.ReadSection("SessionResults"), Results);
  EXPECT_EQ(F.ReadString("SessionResults", "MaxTrackTime", ""), "222000");
  EXPECT_EQ(F.ReadString("SessionResults", "LTRThreshold", ""), "1.5");
  EXPECT_EQ(F.ReadString("SessionResults", "DiffThreshold", ""), "0.25");
  EXPECT_EQ(F.ReadString("SessionResults", "ColumnTitle_2", ""), "Name");
  // Two columns use the indexes 0 and 1. A leftover index 9 would belong to no column of the
  // present list.
  EXPECT_FALSE(F.ValueExists("LiveSections", "ColumnWidth_9"));
  EXPECT_EQ(F.ReadString("LiveSections", "ColumnTitle_1", ""), "S1");
  EXPECT_EQ(F.ReadInteger("LiveSections", "ColumnWidth_1", 0), 50);
  // The default "missing" differs from each expected value, so a key that was dropped fails and
  // its name is printed.
  for (const auto& [Section, Key, Value] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"Team", "GrowFont", "2"},
           {"Application", "Doublebuffered", "0"},
           {"Application", "UpdateServer", "u"},
           {"Application", "RowSpace", "4"},
           {"Database", "InMemory", "1"},
           {"PitStops", "MinimumRequiredTime", "9"},
           {"RMON", "EndOfSessionTimeout", "300000"},
       })
    EXPECT_EQ(F.ReadString(Section, Key, "missing"), Value) << Section << " " << Key;
  EXPECT_TRUE(F.SectionExists("TimingWindow_5")) << "sections of other windows stay";
}

TEST_F(SettingsSaveTest, ValuesAreWrittenSoTheyReadBackTheSame) {
  Main.LoadProgramSettings({});
  TMainSettings& S = Main.Settings;
  S.FuelCapacity = 22.75;
  S.HoldTime = 2500.5;
  // 0.1 and 0.3 have no exact binary form. The text must be short in the file and still give the
  // identical double when read, since the checks below compare without a tolerance.
  S.PlaybackSpeed = 0.1;
  S.PrintRightMargin = 0.3;
  // The comma is part of the value and must come back in one piece.
  S.TeamCars = "12,7";
  S.ApplicationColor = 0x80000005;  // a system colour: negative as a Windows colour value
  S.VersionText = "1.2.3.4";
  Main.saveProgramSettings();
  const std::string Text = ReadWholeFile(OwnFile());
  EXPECT_NE(Text.find("FuelCapacity=22.75\n"), std::string::npos);
  EXPECT_NE(Text.find("Speed=0.1\n"), std::string::npos);
  EXPECT_NE(Text.find("Righ Margin=0.3\n"), std::string::npos);
  EXPECT_NE(Text.find("Version=1.2.3.4\n"), std::string::npos);
  // The 32 bits are written as a signed number: 0x80000005 is 2147483653, and less 4294967296 that
  // gives -2147483643. Reading must turn it back into the unsigned value.
  EXPECT_NE(Text.find("Application=-2147483643\n"), std::string::npos);
  // A fresh record is filled straight from the file, so no value can be left over from the
  // settings that were saved.
  TMainSettings Back;
  ReadMainSettings(IniFile(OwnFile()), Back, {});
  EXPECT_EQ(Back.FuelCapacity, 22.75);
  EXPECT_EQ(Back.PlaybackSpeed, 0.1);
  EXPECT_EQ(Back.PrintRightMargin, 0.3);
  EXPECT_EQ(Back.TeamCars, "12,7");
  EXPECT_EQ(Back.ApplicationColor, 0x80000005u);
  EXPECT_EQ(IniFile(OwnFile()).ReadFloat("SessionResults", "HoldTime", 0), 2500.5);
}

TEST_F(SettingsSaveTest, MenuChecksOfAnOldMenuSectionReachTheWindowsSection) {
  // Only the old section exists, with one item off and two on, so the values expected under
  // frmMain must have passed through the load.
  WriteWholeFile(OwnFile(), WindowsText({"[Menu]", "mnuShadeRows=0", "mnuCarColorRows=1", "mnuVsP1=1"}));
  Main.LoadProgramSettings({});
  Main.saveProgramSettings();
  const IniFile F = Saved();
  EXPECT_EQ(F.ReadString("frmMain", "mnuShadeRows", ""), "0");
  EXPECT_EQ(F.ReadString("frmMain", "mnuCarColorRows", ""), "1");
  EXPECT_EQ(F.ReadString("frmMain", "mnuVsP1", ""), "1");
  // These two items are not in the old section, yet the save writes them too, one off and one on.
  EXPECT_EQ(F.ReadString("frmMain", "mnuVsBL", ""), "0");
  EXPECT_EQ(F.ReadString("frmMain", "mnuShowMinutes", ""), "1");
  EXPECT_EQ(F.ReadSectionValues("Menu").size(), 3u) << "the old section is kept and never written";
}

TEST_F(SettingsSaveTest, ScoreboardsSaveWhenVisibleUnderTheirCount) {
  Main.LoadProgramSettings({});
  // Shown windows are numbered without gaps: of the windows 1, 2 and 3 the hidden 2 uses up no
  // number, so 3 is saved as TimingWindow_1 and the count is 2.
  Main.Participants.Add(TSaveSlot::TimingWindow, Window("", 1));
  // Add returns the handle that Remove needs later on.
  const int Hidden = Main.Participants.Add(TSaveSlot::TimingWindow, Window("", 2, false));
  Main.Participants.Add(TSaveSlot::TimingWindow, Window("", 3));
  Main.Participants.Add(TSaveSlot::MapWindow, Window("MapWindow_A", 4));
  Main.Participants.Add(TSaveSlot::MapWindow, Window("MapWindow_B", 5, false));
  Main.Participants.Add(TSaveSlot::GraphWindow, Window("Graph_A", 6, false));  // graphs save whether shown or not
  Main.saveProgramSettings();
  const IniFile F = Saved();
  EXPECT_EQ(F.ReadInteger("TimingWindow_0", "Id", 0), 1);
  EXPECT_EQ(F.ReadInteger("TimingWindow_1", "Id", 0), 3);
  EXPECT_FALSE(F.SectionExists("TimingWindow_2"));
  // The default -1 tells a key that is absent from a count of zero.
  EXPECT_EQ(F.ReadInteger("Application", "TimingWindows", -1), 2);
  EXPECT_EQ(F.ReadInteger("MapWindow_A", "Id", 0), 4);
  EXPECT_FALSE(F.SectionExists("MapWindow_B"));
  // Maps keep the section names of their own and only the shown one is counted, while the hidden
  // graph below is both saved and counted.
  EXPECT_EQ(F.ReadInteger("Application", "Maps", -1), 1);
  EXPECT_EQ(F.ReadInteger("Graph_A", "Id", 0), 6);
  EXPECT_EQ(F.ReadInteger("Application", "Graphs", -1), 1);
  EXPECT_FALSE(F.SectionExists("TimingWindows")) << "the counts are keys of Application";
  EXPECT_FALSE(F.SectionExists("Maps"));

  // With the hidden window gone and 7 added, the shown ones are 1, 3 and 7. They take the numbers
  // 0, 1 and 2, which makes the count 3.
  Main.Participants.Remove(Hidden);
  Main.Participants.Add(TSaveSlot::TimingWindow, Window("", 7));
  Main.saveProgramSettings();
  EXPECT_EQ(Saved().ReadInteger("Application", "TimingWindows", -1), 3);
  EXPECT_EQ(Saved().ReadInteger("TimingWindow_2", "Id", 0), 7);
}

TEST_F(SettingsSaveTest, CaptionsReportEveryStepWithItsSeconds) {
  Main.LoadProgramSettings({});
  // The durations are sums of powers of two, so the clock adds them exactly and the three decimals
  // need no rounding.
  Main.Hooks.SaveInputSettings = [this] { Now += 0.125; };
  Main.Participants.Add(TSaveSlot::Scoreboard, Window("", 1, true, 0.5));
  Main.Participants.Add(TSaveSlot::PrimaryMap, Window("PrimaryMap", 2, true, 0.25));
  Main.Participants.Add(TSaveSlot::TimingWindow, Window("", 3, true, 1));
  Main.Participants.Add(TSaveSlot::GraphWindow, Window("Graph", 4, true, 2));
  Main.saveProgramSettings();
  // The first number is the time since the save began, the one in brackets the step's own: the map
  // ends at 0.125 + 0.25 = 0.375, the scoreboard at 0.375 + 0.5 = 0.875. Single windows that are
  // not registered, such as the lap chart, get no caption, but Maps is reported even with none
  // open.
  const std::vector<std::string> Want = {
      "Saved Input Settings: 0.125.",
      "Saved Input Settings: 0.125. Saving Car Color Settings.",
      "Saved Car Color Settings: 0.125 (0.000).",
      "Saved Car Color Settings: 0.125 (0.000). Saving Primary Map Settings.",
      "Saved Primary Map Settings: 0.375 (0.250).",
      "Saved Primary Map Settings: 0.375 (0.250). Saving Scoreboard Settings.",
      "Saved Scoreboard Settings: 0.875 (0.500)",
      "Saved Form Settings: 0.875 (0.000)",
      "Saved Form Settings: 0.875 (0.000) Saving Application Configuration Settings.",
      "Saved Application Configuration Settings: 0.875 (0.000)",
      "Saved Application Configuration Settings: 0.875 (0.000) Saving TimingWindows Settings.",
      "Saved TimingWindows Settings: 1.875 (1.000)",
      "Saved TimingWindows Settings: 1.875 (1.000) Saving Maps Settings.",
      "Saved Maps Settings: 1.875 (0.000)",
      "Saved Maps Settings: 1.875 (0.000) Saving Graphs Settings.",
      "Saved Settings: 3.875 (2.000)",
  };
  // The whole list is compared, so the load before the save must not set a caption either.
  EXPECT_EQ(Captions, Want);
  EXPECT_EQ(Main.Caption(), Want.back());
  EXPECT_EQ(Saved().ReadInteger("F7", "Id", 0), 1) << "the scoreboard saves under F7";
}

TEST_F(SettingsSaveTest, TheSingleWindowsSaveInTheirOrder) {
  Main.LoadProgramSettings({});
  // Registered in another order than the one they save in.
  Main.Participants.Add(TSaveSlot::RunningOrder, Window("RunningOrder", 9));
  Main.Participants.Add(TSaveSlot::LapChart, Window("LapChart", 8));
  Main.Participants.Add(TSaveSlot::PitStopAnalysis, Window("PitStops", 6));
  Main.Participants.Add(TSaveSlot::GraphAnalysis, Window("Graph", 5));
  Main.Participants.Add(TSaveSlot::BestRollingLapMap, Window("BRL", 4));
  Main.Participants.Add(TSaveSlot::BestSplitsMap, Window("BS", 3));
  Main.Participants.Add(TSaveSlot::BestLapMap, Window("BL", 2));
  Main.Participants.Add(TSaveSlot::PrimaryMap, Window("PM", 1));
  Main.Participants.Add(TSaveSlot::Scoreboard, Window("", 7));
  Main.Hooks.SaveFormState = [this](IniFile&) { Calls.push_back("form state"); };
  // Drops what the load recorded, so that only calls of the save are compared.
  TakeCalls();
  Main.saveProgramSettings();
  const std::vector<std::string> Want = {"save 1", "save 2",       "save 3", "save 4", "save 5",
                                         "save 6", "save 7 as F7", "save 8", "save 9", "form state"};
  EXPECT_EQ(TakeCalls(), Want);
  std::vector<std::string> Names;
  // Keeps the captions of finished steps and skips those that also announce the next one. "Saved "
  // has 6 characters, so "Saved Form Settings: 0.875 (0.000)" with its colon at 19 gives the 13
  // characters "Form Settings".
  for (const std::string& C : Captions)
    if (C.rfind("Saved ", 0) == 0 && C.find(" Saving ") == std::string::npos)
      Names.push_back(C.substr(6, C.find(':') - 6));
  const std::vector<std::string> WantNames = {"Input Settings",
                                              "Car Color Settings",
                                              "Primary Map Settings",
                                              "BestLap Map Settings",
                                              "BestSplits Map Settings",
                                              "BestRollingLap Map Settings",
                                              "Graph Analysis Settings",
                                              "Pit Stop Analysis Settings",
                                              "Scoreboard Settings",
                                              "LapChart Settings",
                                              "RunningOrder Settings",
                                              "Form Settings",
                                              "Application Configuration Settings",
                                              "TimingWindows Settings",
                                              "Maps Settings",
                                              "Settings"};
  EXPECT_EQ(Names, WantNames);
}

TEST_F(SettingsSaveTest, WindowValuesAreTakenInTheNormalStateFromTheMiddleOfTheSave) {
  Main.LoadProgramSettings({});
  bool Normal = false;
  Main.Hooks.NormalWindowState = [&] {
    Normal = true;
    Calls.push_back("normal");
  };
  Main.Hooks.RestoreWindowState = [&] {
    Normal = false;
    Calls.push_back("restore");
  };
  // Each state yields its own numbers, so a value in the file shows which of the two captures it
  // came from.
  Main.Hooks.CaptureWindowValues = [&](TMainSettings& S) {
    S.TopHeight = Normal ? 200 : 900;
    S.AnnouncementsHeight = Normal ? 80 : 300;
    Calls.push_back(Normal ? "capture normal" : "capture");
  };
  TakeCalls();
  Main.saveProgramSettings();
  const std::vector<std::string> Want = {"capture", "normal", "capture normal", "restore"};
  EXPECT_EQ(TakeCalls(), Want);
  // Layout is written before the switch to the normal state and keeps 900, although the second
  // capture sets 200. Announcements is written after it and gets 80.
  EXPECT_EQ(Saved().ReadInteger("Layout", "TopHeight", 0), 900);
  EXPECT_EQ(Saved().ReadInteger("Announcements", "WindowHeight", 0), 80);
}

TEST_F(SettingsSaveTest, APrinterThatFailsOnlyLeavesItsKeyOut) {
  Main.LoadProgramSettings({});
  // The exception must be caught within the save: the call below has no guard, and Colors, which
  // comes after Application in the file, must still be written.
  Main.Hooks.PrinterOrientation = []() -> int32_t { throw std::runtime_error("no printer"); };
  Main.saveProgramSettings();
  EXPECT_FALSE(Saved().ValueExists("Application", "PrintOrientation"));
  EXPECT_TRUE(Saved().ValueExists("Colors", "Alert"));
  // The next save asks the printer again, so one failure does not keep the key out for good.
  Main.Hooks.PrinterOrientation = [] { return 1; };
  Main.saveProgramSettings();
  EXPECT_EQ(Saved().ReadInteger("Application", "PrintOrientation", -1), 1);
}

TEST_F(SettingsSaveTest, AFailingWindowLeavesTheFileAsItWas) {
  Main.LoadProgramSettings({});
  Main.saveProgramSettings();
  const std::string Before = ReadWholeFile(OwnFile());
  // A changed setting makes an early write visible: if the file were written before the windows
  // have saved, it would hold 1234.
  Main.Settings.PitStopTime = 1234;
  // The visibility callable is left empty, and the window must still be asked to save, or nothing
  // would throw.
  Main.Participants.Add(TSaveSlot::TimingWindow,
                        {{}, [](IniFile&, const std::string&) { throw std::runtime_error("window gone"); }});
  EXPECT_THROW(Main.saveProgramSettings(), std::runtime_error);
  EXPECT_EQ(ReadWholeFile(OwnFile()), Before);
}

TEST_F(SettingsSaveTest, AFileThatCannotBeWrittenIsReportedNotAnnouncedAsSaved) {
  Main.LoadProgramSettings({});
  // The path is changed only after the load, so the failure comes from the writing alone: the
  // folder in it does not exist.
  Main.SettingsBase = Folder.File("no-such-folder/korvane");
  // Without this the last caption could be one from before the save.
  Captions.clear();
  EXPECT_THROW(Main.saveProgramSettings(), std::runtime_error);
  ASSERT_FALSE(Captions.empty());
  // Searching backwards from position 0 matches only at the start of the text. "Saved Settings"
  // opens the caption of a completed save, so it must not be the last one here.
  EXPECT_EQ(Captions.back().rfind("Saved Settings", 0), std::string::npos) << Captions.back();
}

TEST_F(SettingsSaveTest, CarColoursAreSavedPerCar) {
  Main.LoadProgramSettings({});
  Main.saveProgramSettings();
  // With no cars the step creates no file, but it is still reported in the captions.
  EXPECT_FALSE(std::filesystem::exists(Folder.File("CarColors.ini"))) << "no car, nothing written";
  EXPECT_NE(std::find(Captions.begin(), Captions.end(), "Saved Car Color Settings: 0.000 (0.000)."), Captions.end());
  AddCar("12").CarColor = 0x0000FF;
  AddCar("7").CarColor = 0x00FF00;
  Main.saveProgramSettings();
  const IniFile Colors(Folder.File("CarColors.ini"));
  // The car number is the section name in the colour file.
  EXPECT_TRUE(Colors.SectionExists("12"));
  EXPECT_TRUE(Colors.SectionExists("7"));
}

TEST_F(SettingsSaveTest, ValuesTheModelHoldsAreSavedAsItHoldsThem) {
  Main.LoadProgramSettings({});
  // These globals are set after the load, so the file can only get the values by the save reading
  // them at that moment.
  LiveSession.WarningThreshold = 27;
  LiveSession.AlertThreshold = 29;
  DatabasesFolder = Folder.File("fallback/");
  Main.saveProgramSettings();
  EXPECT_EQ(Saved().ReadInteger("PitStops", "WarningTheshold", 0), 27);
  EXPECT_EQ(Saved().ReadInteger("PitStops", "AlertTheshold", 0), 29);
  EXPECT_EQ(Saved().ReadString("Database", "Path", ""), Folder.File("fallback/"));
}
