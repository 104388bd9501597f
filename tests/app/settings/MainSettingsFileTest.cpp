// The main settings file read at start-up: which file, every key with its
// default and clamp, hand-made Windows files, and what reaches the model.

#include <cmath>
#include <functional>

#include "ShellFixture.h"
#include "engine/input/InputThread.h"

namespace {

// One row of the key table. The getter turns its field into text, so numbers, colours and strings
// share one Expected column and one comparison. A new key needs only a new row.
struct TExpect {
  const char* Section;
  const char* Key;
  const char* FileText;  // the value in the hand-made file
  // Takes the settings as a parameter instead of capturing them, so a row can be built once and
  // later run on whatever copy a test has loaded.
  std::function<std::string(const TMainSettings&)> Value;
  const char* Expected;  // the value read, as text
};

// Goes through ShortestNumberText because std::to_string would give "22.500000" for 22.5, which
// would not match the "22.5" in the table.
std::string N(double V) { return ShortestNumberText(V); }
// Widens to 64 bits so that signed counts and 32-bit unsigned colours both keep their value: -1
// stays "-1", and a colour with its top bit set does not turn negative.
std::string I(int64_t V) { return std::to_string(V); }

// Every key the start-up reads, each with a value other than its default.
const std::vector<TExpect>& ReadKeys() {
  // Rows of one section stand together because the test writes a header when the section differs
  // from the row before. "Team" comes up twice, at the top and again for GrowFont and BoldFont, so
  // the file gets two [Team] headers and the keys under both have to be found. Keys must match the
  // reader letter for letter. Values must also pass the clamps: a tab index of 2 survives the
  // limit of 3, and a MapWidth of 250 lies above the minimum of 100.
  static const std::vector<TExpect> Keys = {
      {"Team", "TeamCars", "12,7", [](auto& S) { return S.TeamCars; }, "12,7"},
      {"Layout", "TopHeight", "411", [](auto& S) { return I(S.TopHeight); }, "411"},
      {"Layout", "MapWidth", "250", [](auto& S) { return I(S.MapWidth); }, "250"},
      {"Layout", "MainPageTabIndex", "2", [](auto& S) { return I(S.MainPageTabIndex); }, "2"},
      {"Layout", "RowsToShade", "3", [](auto& S) { return I(S.RowsToShade); }, "3"},
      {"PitStops", "FuelCapacity", "22.5", [](auto& S) { return N(S.FuelCapacity); }, "22.5"},
      {"PitStops", "Time", "21000", [](auto& S) { return I(S.PitStopTime); }, "21000"},
      {"PitStops", "PitStopRange", "4000", [](auto& S) { return I(S.PitStopRange); }, "4000"},
      {"PitStops", "FuelFlowRate", "0.75", [](auto& S) { return N(S.FuelFlowRate); }, "0.75"},
      {"PitStops", "WarningTheshold", "30", [](auto& S) { return I(S.WarningThreshold); }, "30"},
      {"PitStops", "AlertTheshold", "33", [](auto& S) { return I(S.AlertThreshold); }, "33"},
      {"QRank", "Lap", "6", [](auto& S) { return I(S.QRankLap); }, "6"},
      {"RelayServer", "Address", "10.1.1.1", [](auto& S) { return S.RelayAddress; }, "10.1.1.1"},
      {"RelayServer", "Port", "9100", [](auto& S) { return S.RelayPort; }, "9100"},
      {"RelayServer", "AllowedPeers", "10.1.1.0/24", [](auto& S) { return S.RelayAllowedPeers; }, "10.1.1.0/24"},
      {"ClientSocket", "Addr", "timing.local", [](auto& S) { return S.ClientAddr; }, "timing.local"},
      {"ClientSocket", "Port", "10031", [](auto& S) { return S.ClientPort; }, "10031"},
      {"SessionResults", "MaxLapTime", "100000", [](auto& S) { return I(S.MaxLapTime); }, "100000"},
      {"SessionResults", "MaxTrackTime", "200000", [](auto& S) { return I(S.MaxTrackTime); }, "200000"},
      {"SessionResults", "LapFactor", "3", [](auto& S) { return I(S.LapFactor); }, "3"},
      {"SessionResults", "Digits", "2", [](auto& S) { return I(S.ResultsDigits); }, "2"},
      {"LiveSections", "Digits", "1", [](auto& S) { return I(S.LiveSectionsDigits); }, "1"},
      {"Reports", "Digits", "2", [](auto& S) { return I(S.ReportsDigits); }, "2"},
      {"Playback", "Speed", "2.5", [](auto& S) { return N(S.PlaybackSpeed); }, "2.5"},
      {"Print", "Top Margin", "0.5", [](auto& S) { return N(S.PrintTopMargin); }, "0.5"},
      {"Print", "Bottom Margin", "0.25", [](auto& S) { return N(S.PrintBottomMargin); }, "0.25"},
      {"Print", "Left Margin", "0.75", [](auto& S) { return N(S.PrintLeftMargin); }, "0.75"},
      {"Print", "Righ Margin", "1.5", [](auto& S) { return N(S.PrintRightMargin); }, "1.5"},
      {"Announcements", "FontName", "Courier", [](auto& S) { return S.AnnouncementsFontName; }, "Courier"},
      {"Announcements", "FontSize", "14", [](auto& S) { return I(S.AnnouncementsFontSize); }, "14"},
      {"Announcements", "FontStyle", "3", [](auto& S) { return I(S.AnnouncementsFontStyle); }, "3"},
      {"Announcements", "WindowHeight", "140", [](auto& S) { return I(S.AnnouncementsHeight); }, "140"},
      {"Colors", "Application", "65793", [](auto& S) { return I(S.ApplicationColor); }, "65793"},
      {"Colors", "TeamCar", "1", [](auto& S) { return I(S.TeamCarColor); }, "1"},
      {"Colors", "Highlight", "2", [](auto& S) { return I(S.HighlightColor); }, "2"},
      {"Colors", "Announcement", "3", [](auto& S) { return I(S.AnnouncementColor); }, "3"},
      {"Colors", "Title", "4", [](auto& S) { return I(S.TitleColor); }, "4"},
      {"Colors", "Flash", "5", [](auto& S) { return I(S.FlashColor); }, "5"},
      {"Colors", "LappedCar", "6", [](auto& S) { return I(S.LappedCarColor); }, "6"},
      {"Colors", "Shaded", "7", [](auto& S) { return I(S.ShadedColor); }, "7"},
      {"Colors", "DeltaR1", "8", [](auto& S) { return I(S.DeltaR1Color); }, "8"},
      {"Colors", "DeltaR2", "9", [](auto& S) { return I(S.DeltaR2Color); }, "9"},
      {"Colors", "DeltaR3", "10", [](auto& S) { return I(S.DeltaR3Color); }, "10"},
      {"Colors", "DeltaR", "11", [](auto& S) { return I(S.DeltaRColor); }, "11"},
      {"Colors", "DeltaG", "12", [](auto& S) { return I(S.DeltaGColor); }, "12"},
      {"Colors", "SessionBest", "13", [](auto& S) { return I(S.SessionBestColor); }, "13"},
      {"Colors", "PersonalBest", "14", [](auto& S) { return I(S.PersonalBestColor); }, "14"},
      {"Colors", "Warn", "15", [](auto& S) { return I(S.WarnColor); }, "15"},
      {"Colors", "Alert", "16", [](auto& S) { return I(S.AlertColor); }, "16"},
      {"Application", "Doublebuffered", "0", [](auto& S) { return I(S.Doublebuffered); }, "0"},
      {"Application", "UseSectionTime", "1", [](auto& S) { return I(S.UseSectionTime); }, "1"},
      {"Application", "PrintOrientation", "1", [](auto& S) { return I(S.PrintOrientation); }, "1"},
      {"Team", "GrowFont", "2", [](auto& S) { return I(S.TeamGrowFont); }, "2"},
      {"Team", "BoldFont", "1", [](auto& S) { return I(S.TeamBoldFont); }, "1"},
      {"Options", "FastLapMargin", "150", [](auto& S) { return I(S.FastLapMargin); }, "150"},
  };
  return Keys;
}

// Adds one helper to the shell fixture: write the own file, preset the printer, load, and hand the
// result back. Tests that need a missing file, another preset or the executable's file call
// LoadProgramSettings themselves.
class MainSettingsFileTest : public ShellTest {
 protected:
  // The settings as the window presets them, then read from the own file.
  TMainSettings ReadFile(const std::string& Text, TLayoutLimits Limits = {100, 3}) {
    // The text has to be on disk before the load. Tests that call this more than once count on the
    // new text replacing the old.
    WriteWholeFile(OwnFile(), Text);
    // With -1 here the load would skip the PrintOrientation key, and the table row that expects
    // "1" would fail.
    Main.Settings.PrintOrientation = 0;  // a printer that reports portrait
    // The default limits {100, 3} are the smallest map width and the number of main pages: a
    // MapWidth of 40 is raised to 100, and tab index 3 is out of range while 2 is kept.
    Main.LoadProgramSettings(Limits);
    // Returned by value, so a test's copy stays as it was even when a later load changes
    // Main.Settings.
    return Main.Settings;
  }
};

}  // namespace

// Builds one file from the whole table and loads it once, so a key that overwrote another key's
// field would show up as well as one that is not read.
TEST_F(MainSettingsFileTest, AWindowsFileSetsEveryKeyTheStartUpReads) {
  std::vector<std::string> Lines;
  std::string Section;
  for (const TExpect& E : ReadKeys()) {
    // Assigns and uses the section name in one go. Section starts empty, so the first row gets a
    // header; after that TopHeight, MapWidth and the other Layout rows share a single [Layout]
    // line.
    if (Section != E.Section) Lines.push_back("[" + (Section = E.Section) + "]");
    Lines.push_back(std::string(E.Key) + "=" + E.FileText);
  }
  const TMainSettings S = ReadFile(WindowsText(Lines));
  // Walks the same table again, so what was written and what is expected cannot drift apart. The
  // message names the row, since the failing line is the same for all of them.
  for (const TExpect& E : ReadKeys()) EXPECT_EQ(E.Value(S), E.Expected) << E.Section << " " << E.Key;
}

TEST_F(MainSettingsFileTest, WithNoFileEveryDefaultApplies) {
  // Odd values that no built-in default is likely to share. If the load put a fixed number in
  // place of the window's size, the two checks below would fail.
  Main.Settings.TopHeight = 321;  // the window's own sizes are the defaults of its keys
  Main.Settings.AnnouncementsHeight = 77;
  Main.LoadProgramSettings({100, 3});
  const TMainSettings& S = Main.Settings;
  EXPECT_EQ(S.TopHeight, 321);
  EXPECT_EQ(S.AnnouncementsHeight, 77);
  EXPECT_EQ(S.TeamCars, "");
  EXPECT_EQ(S.RowsToShade, 1);
  // An exact comparison of doubles works here because 18.5 can be held in binary without rounding.
  EXPECT_EQ(S.FuelCapacity, 18.5);
  EXPECT_EQ(S.PitStopTime, 15000);
  EXPECT_EQ(S.PitStopRange, 0);
  EXPECT_EQ(S.WarningThreshold, 32);
  EXPECT_EQ(S.AlertThreshold, 34);
  // This limit and the next are the defaults for a time factor of 1. TimeLimitsFollowTheTimeFactor
  // shows how they scale.
  EXPECT_EQ(S.MaxLapTime, 120000);
  EXPECT_EQ(S.MaxTrackTime, 180000);
  EXPECT_EQ(S.LapFactor, 5);
  EXPECT_EQ(S.ResultsDigits, 4);
  EXPECT_EQ(S.LiveSectionsDigits, 4);
  EXPECT_EQ(S.ReportsDigits, 4);
  EXPECT_EQ(S.PitStopsDigits, 4);
  EXPECT_EQ(S.HoldTime, 5000);
  EXPECT_EQ(S.QRankLap, -1);
  EXPECT_EQ(S.RelayAddress, "0.0.0.0");
  EXPECT_EQ(S.RelayPort, "9000");
  EXPECT_EQ(S.RelayAllowedPeers, kRelayAllowedPeers);
  EXPECT_EQ(S.ClientPort, "10030");
  EXPECT_EQ(S.PlaybackSpeed, 1);
  EXPECT_EQ(S.Doublebuffered, 1);
  // 0x0000A5FF is 42495 in decimal, the text ValuesOutOfRangeAreClamped expects when TeamCar holds
  // a word instead of a number.
  EXPECT_EQ(S.TeamCarColor, 0x0000A5FFu);
  EXPECT_EQ(S.DeltaR2Color, 0x000045FFu);
  EXPECT_EQ(S.AnnouncementColor, 0x00FFFF00u);
  EXPECT_EQ(S.SessionBestColor, 0x00800080u);
  // Replay and session loading default to the data folder itself, while logs and databases get
  // subfolders of it. DataFolder already ends with a separator, as the subfolder names are
  // appended to it directly.
  EXPECT_EQ(S.ReplayFolder, DataFolder);
  EXPECT_EQ(S.SessionLoadFolder, DataFolder);
  EXPECT_EQ(S.LogFolder, DataFolder + "Logfiles/");
  EXPECT_EQ(S.DatabasesFolder, DataFolder + "databases/");
  // Loading has a side effect on disk: the log folder is made even when no settings file exists.
  EXPECT_TRUE(std::filesystem::is_directory(S.LogFolder));
  // The load also writes menu captions. An empty team list leaves empty brackets rather than
  // dropping them.
  EXPECT_EQ(Menu.Caption(Item("mnuSetTeamCar")), "Set Team Car []");
  EXPECT_EQ(Menu.Caption(Item("mnuRelayServer")), "Relay Server (9000)");
  EXPECT_EQ(Menu.Caption(Item("mnuPlaybackSpeed")), "Speed [1x]");
  EXPECT_FALSE(std::filesystem::exists(OwnFile())) << "reading creates no file";
}

TEST_F(MainSettingsFileTest, TimeLimitsFollowTheTimeFactor) {
  // The factor multiplies the default limits: 10 x 120000 gives 1200000 for a lap, and 10 x 180000
  // gives 1800000 for the track time.
  LiveSession.TimeFactor = 10;
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.MaxLapTime, 1200000);
  EXPECT_EQ(Main.Settings.MaxTrackTime, 1800000);
  LiveSession.TimeFactor = 0;  // counts as 1, and is set to it
  // Settings still holds 1200000 from the first load. Getting 120000 back shows that this default
  // is worked out from the factor at each load and not taken from the value already there, as
  // TopHeight's is.
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.MaxLapTime, 120000);
  EXPECT_EQ(LiveSession.TimeFactor, 1);
}

// Loads one key at a time with a text at or beyond its limit, or one that cannot be read as that
// kind of value, and checks what ends up in the settings.
TEST_F(MainSettingsFileTest, ValuesOutOfRangeAreClamped) {
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Text;
    std::function<std::string(const TMainSettings&)> Value;
    const char* Expected;
  };
  // Two kinds of correction appear here. FuelCapacity must be above 2: a 2 or -4 goes back to the
  // default 18.5, not to the limit, while 2.5 is kept. MapWidth is raised to its limit instead, so
  // 40 becomes 100. The fuel text "1O.5" holds a letter O, so it is no number. In the team list
  // blanks and commas both separate, and a run of them counts once: " 12  7 " becomes "12,7".
  const TCase Cases[] = {
      {"PitStops", "FuelCapacity", "2", [](auto& S) { return N(S.FuelCapacity); }, "18.5"},
      {"PitStops", "FuelCapacity", "2.5", [](auto& S) { return N(S.FuelCapacity); }, "2.5"},
      {"PitStops", "FuelCapacity", "-4", [](auto& S) { return N(S.FuelCapacity); }, "18.5"},
      {"Layout", "RowsToShade", "0", [](auto& S) { return I(S.RowsToShade); }, "1"},
      {"Layout", "RowsToShade", "-3", [](auto& S) { return I(S.RowsToShade); }, "1"},
      {"Playback", "Speed", "-1", [](auto& S) { return N(S.PlaybackSpeed); }, "1"},
      {"Playback", "Speed", "0", [](auto& S) { return N(S.PlaybackSpeed); }, "1"},
      {"Layout", "MainPageTabIndex", "3", [](auto& S) { return I(S.MainPageTabIndex); }, "0"},
      {"Layout", "MainPageTabIndex", "-1", [](auto& S) { return I(S.MainPageTabIndex); }, "0"},
      {"Layout", "MainPageTabIndex", "2", [](auto& S) { return I(S.MainPageTabIndex); }, "2"},
      {"Layout", "MapWidth", "40", [](auto& S) { return I(S.MapWidth); }, "100"},
      {"Layout", "MapWidth", "100", [](auto& S) { return I(S.MapWidth); }, "100"},
      // Texts that are no numbers give the defaults.
      {"PitStops", "Time", "fifteen", [](auto& S) { return I(S.PitStopTime); }, "15000"},
      {"PitStops", "FuelCapacity", "1O.5", [](auto& S) { return N(S.FuelCapacity); }, "18.5"},
      {"SessionResults", "LapFactor", "5.5", [](auto& S) { return I(S.LapFactor); }, "5"},
      {"Colors", "TeamCar", "clRed", [](auto& S) { return I(S.TeamCarColor); }, "42495"},
      // The team list in its normal form.
      {"Team", "TeamCars", " 12  7 ", [](auto& S) { return S.TeamCars; }, "12,7"},
      {"Team", "TeamCars", "12 , 7", [](auto& S) { return S.TeamCars; }, "12,7"},
      {"Team", "TeamCars", "12, 7 ,3", [](auto& S) { return S.TeamCars; }, "12,7,3"},
  };
  for (const TCase& C : Cases) {
    // Several rows share a section and key, so the trace includes the text to tell them apart.
    SCOPED_TRACE(std::string(C.Section) + " " + C.Key + "=" + C.Text);
    // Some keys use the value already in Settings as their default, so each case starts from fresh
    // settings and nothing carries over from the row before.
    Main.Settings = TMainSettings{};
    const TMainSettings S =
        ReadFile(WindowsText({"[" + std::string(C.Section) + "]", C.Key + std::string("=") + C.Text}));
    EXPECT_EQ(C.Value(S), C.Expected);
  }
  // Depends on the last row of the table, the list "12, 7 ,3". A row added after it changes the
  // caption: with no TeamCars key of its own, the list would be empty again.
  EXPECT_EQ(Menu.Caption(Item("mnuSetTeamCar")), "Set Team Car [12,7,3]");
}

TEST_F(MainSettingsFileTest, ThePlaybackSpeedCaptionShowsTheShortestNumber) {
  // The caption is built from the corrected speed: the file says -1, the load makes it 1, and the
  // menu must show 1 as well.
  ReadFile("[Playback]\nSpeed=-1\n");
  EXPECT_EQ(Menu.Caption(Item("mnuPlaybackSpeed")), "Speed [1x]");
  // The second file changes two captions in one load, and the speed keeps its decimals: 0.25 is
  // not rounded to a whole number.
  ReadFile("[Playback]\nSpeed=0.25\n[RelayServer]\nPort=9050\n");
  EXPECT_EQ(Menu.Caption(Item("mnuPlaybackSpeed")), "Speed [0.25x]");
  EXPECT_EQ(Menu.Caption(Item("mnuRelayServer")), "Relay Server (9050)");
}

// Guards the spelling of the keys. Existing files use these exact names, so a key renamed in the
// reader would silently drop the user's value back to its default.
TEST_F(MainSettingsFileTest, OnlyTheKeysAsSpelledHereAreRead) {
  // The section name appears twice in different case, and the time stands under the second one, so
  // the lookup has to reach past the first [PitStops] block to find 17000.
  const TMainSettings S = ReadFile(WindowsText({"[Print]", "Right Margin=2", "[PitStops]", "WarningThreshold=10",
                                                "AlertThreshold=11", "[pitstops]", "time=17000"}));
  EXPECT_EQ(S.PrintRightMargin, 0) << "\"Right Margin\" is not the key";
  // The file says 10 and 11 under the other spelling. The defaults 32 and 34 show that those lines
  // had no effect.
  EXPECT_EQ(S.WarningThreshold, 32);
  EXPECT_EQ(S.AlertThreshold, 34);
  EXPECT_EQ(S.PitStopTime, 17000) << "sections and keys without regard to case";
}

TEST_F(MainSettingsFileTest, ThePrinterOrientationIsReadOnlyWhenAPrinterReportsOne) {
  WriteWholeFile(OwnFile(), "[Application]\nPrintOrientation=1\n");
  // The orientation held before the load decides whether the key is read: -1 is left alone, while
  // 0 lets the file's 1 through. The file is the same for both loads.
  Main.Settings.PrintOrientation = -1;  // no printer
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.PrintOrientation, -1);
  Main.Settings.PrintOrientation = 0;
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.PrintOrientation, 1);
}

TEST_F(MainSettingsFileTest, FoldersFollowTheFolderRule) {
  // Three levels deep with none of them present, so making only the last folder would fail.
  const std::string Nested = Folder.File("logs/2024/feeds");
  // This path runs through a regular file, so no folder can be made there whatever rights the user
  // running the test has.
  const std::string Blocked = Folder.File("a-file/sub");
  WriteWholeFile(Folder.File("a-file"), "not a folder");
  // Four paths as written in the file, then the four expected after the load in the same order.
  // The initialisers go by position, so both halves must keep the order log, database, replay,
  // load.
  struct TCase {
    std::string Log, Database, Playback, LoadPath;
    std::string WantLog, WantDatabase, WantPlayback, WantLoadPath;
  } Cases[] = {
      // Missing folders are made, with their parents, and end with "/".
      {Nested, Folder.File("db"), Folder.File("bin"), Folder.File("bin/"), Nested + "/", Folder.File("db/"),
       Folder.File("bin"), Folder.File("bin/")},
      // Folders that cannot be made fall back to the data folder's own; a
      // replay or load folder that does not exist becomes the data folder.
      {Blocked, Blocked, Folder.File("missing"), Folder.File("missing"), DataFolder + "Logfiles/",
       DataFolder + "databases/", DataFolder, DataFolder},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Log);
    // All four paths are loaded together. Log and database folders gain a closing "/", while
    // replay and load folders come back as written: "bin" stays "bin" and "bin/" stays "bin/".
    const TMainSettings S = ReadFile("[Log]\nPath=" + C.Log + "\n[Database]\nPath=" + C.Database +
                                     "\nLoadPath=" + C.LoadPath + "\n[Playback]\nPath=" + C.Playback + "\n");
    EXPECT_EQ(S.LogFolder, C.WantLog);
    EXPECT_EQ(S.DatabasesFolder, C.WantDatabase);
    EXPECT_EQ(S.ReplayFolder, C.WantPlayback);
    EXPECT_EQ(S.SessionLoadFolder, C.WantLoadPath);
    // Holds for the fallback case too: the data folder's own log and database folders must exist
    // after the load, not merely be named.
    EXPECT_TRUE(std::filesystem::is_directory(S.LogFolder));
    EXPECT_TRUE(std::filesystem::is_directory(S.DatabasesFolder));
  }
}

TEST_F(MainSettingsFileTest, TheExecutablesFileIsReadOnlyWhileTheOwnFileIsMissing) {
  // At this point the own file does not exist, so 18000 can come only from the file beside the
  // executable.
  WriteWholeFile(ExeFile(), "[PitStops]\r\nTime=18000\r\n");
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.PitStopTime, 18000);
  // Both files now exist with different times. Getting 19000 shows that the own file takes over,
  // although the executable's file is still there.
  WriteWholeFile(OwnFile(), "[PitStops]\r\nTime=19000\r\n");
  Main.LoadProgramSettings({});
  EXPECT_EQ(Main.Settings.PitStopTime, 19000);
}

TEST_F(MainSettingsFileTest, AMenuSectionSetsTheChecksBeforeTheWindowsOwn) {
  // mnuMetric stands in both sections with opposite values, which shows which section has the last
  // word. The other items stand only under [Menu] and so show that it is read at all.
  ReadFile(WindowsText(
      {"[Menu]", "mnuShadeRows=0", "mnuTowFilter=1", "mnuMetric=1", "mnuDistanceRace=1", "[frmMain]", "mnuMetric=0"}));
  EXPECT_FALSE(IsOn("mnuShadeRows"));
  EXPECT_TRUE(IsOn("mnuTowFilter"));
  EXPECT_FALSE(IsOn("mnuMetric")) << "frmMain wins over Menu";
  EXPECT_TRUE(IsOn("mnuDistanceRace"));
  EXPECT_FALSE(IsOn("mnuTimeDistanceRace")) << "a radio item checked unchecks its group";
  EXPECT_TRUE(IsOn("mnuShowMinutes")) << "a missing key keeps the item's check";
  EXPECT_EQ(TowFilter, 1) << "the option copies follow the checks";
  EXPECT_FALSE(LiveSession.Metric);
}

// Checks the step after reading: the values must leave Main.Settings and arrive in the names the
// model uses. A key could be read correctly and still fail here.
TEST_F(MainSettingsFileTest, TheModelReadsTheSettingsItNeeds) {
  // Set before the load to a folder the file does not mention. The check further down makes sure
  // the load does not replace it with the default databases folder.
  DatabasesFolder = Folder.File("store/");
  ReadFile(WindowsText({"[SessionResults]",
                        "MaxLapTime=99000",
                        "MaxTrackTime=150000",
                        "LapFactor=4",
                        "Digits=2",
                        "[Layout]",
                        "RowsToShade=2",
                        "[Team]",
                        "TeamCars=7 12",
                        "GrowFont=3",
                        "BoldFont=1",
                        "[Options]",
                        "FastLapMargin=120",
                        "[PitStops]",
                        "PitStopRange=2500",
                        "Time=21000",
                        "FuelFlowRate=0.75",
                        "FuelCapacity=20",
                        "WarningTheshold=28",
                        "AlertTheshold=31",
                        "[Colors]",
                        "Shaded=255",
                        "Title=254",
                        "LappedCar=253",
                        "Warn=252",
                        "Alert=251",
                        "SessionBest=250",
                        "[Application]",
                        "UseSectionTime=1"}));
  EXPECT_EQ(MaxLapTime, 99000);
  EXPECT_EQ(MaxTrackTime, 150000);
  EXPECT_EQ(LapFactor, 4);
  // Digits under [SessionResults] reaches the model as TimeDecimals. The Digits keys of other
  // sections have fields of their own.
  EXPECT_EQ(TimeDecimals, 2);
  EXPECT_EQ(RowsToShade, 2);
  // The model gets the list in its normal form: "7 12" in the file arrives as "7,12".
  EXPECT_EQ(TeamCarNumbers, "7,12");
  EXPECT_EQ(GrowFont, 3);
  EXPECT_EQ(BoldFont, 1);
  EXPECT_EQ(FastLapMargin, 120);
  EXPECT_EQ(PitStopRange, 2500);
  EXPECT_EQ(PitStopTime, 21000);
  EXPECT_EQ(FuelFlowRate, 0.75);
  EXPECT_EQ(FuelCapacity, 20);
  // The two fuel thresholds go to the live session, unlike the pit stop values above.
  EXPECT_EQ(LiveSession.WarningThreshold, 28);
  EXPECT_EQ(LiveSession.AlertThreshold, 31);
  // The colours run from 255 down to 250, each with its own number, so two colours passed on in
  // the wrong order would be noticed.
  EXPECT_EQ(Shaded, 255u);
  EXPECT_EQ(Title, 254u);
  EXPECT_EQ(LappedCar, 253u);
  EXPECT_EQ(Warn, 252u);
  EXPECT_EQ(Alert, 251u);
  EXPECT_EQ(SessionBest, 250u);
  EXPECT_EQ(UseSectionTime, 1);
  EXPECT_EQ(DatabasesFolder, Folder.File("store/"));
  TInputSettings Input;
  // The input settings are a separate object filled by their own call. It has to come after the
  // load, because it copies the folders from Main.Settings.
  ApplySettingsToInput(Main.Settings, Input);
  EXPECT_EQ(Input.LogFolder, DataFolder + "Logfiles/");
  EXPECT_EQ(Input.DataFolder, DataFolder);
}

TEST_F(MainSettingsFileTest, TheDeltaScaleHasItsFourteenFixedRows) {
  // Emptied first so that the rows counted below come from this load and not from an earlier one.
  HeatMap.clear();
  Main.LoadProgramSettings({});
  // Thresholds rise from -100 to 100, and the order is part of the check because rows are compared
  // by position.
  const std::pair<double, uint32_t> Want[] = {
      {-100, 0x000000FF}, {-10, 0x000045FF},   {-5, 0x00008CFF}, {-2, 0x0000A5FF},  {-1, 0x0000D7FF},
      {-0.5, 0x0000FFFF}, {-1e-7, 0x00800080}, {0, 0x0098FB98},  {0.5, 0x0032CD32}, {1, 0x0000FF00},
      {2, 0x007FFF00},    {5, 0x009AFA00},     {10, 0x00008000}, {100, 0x00006400},
  };
  // Stops the test when the sizes differ, since the loop runs over HeatMap and would otherwise
  // read past the end of Want.
  ASSERT_EQ(HeatMap.size(), std::size(Want));
  for (size_t R = 0; R < HeatMap.size(); ++R) {
    EXPECT_DOUBLE_EQ(HeatMap[R].Threshold, Want[R].first) << R;
    EXPECT_EQ(HeatMap[R].Color, Want[R].second) << R;
  }
  // Row 6 is the tiny -1e-7 just before the row at 0. If it were rounded to 0, two rows would
  // share a threshold and the smallest negative deltas would lose their own colour.
  EXPECT_LT(HeatMap[6].Threshold, 0.0);
}

TEST_F(MainSettingsFileTest, ResultsColumnsAreReadWhileAWidthKeyExists) {
  // Columns 0, 1, 2 and 4 are given and 3 is left out. Reading stops at the first number without a
  // width key, so "Gap" is not reached. Column 1 has an empty title and width 0 but still counts,
  // because what matters is that the key exists, not its value.
  const TMainSettings S = ReadFile(
      WindowsText({"[SessionResults]", "ColumnTitle_0=Pos", "ColumnWidth_0=30", "ColumnTitle_1=", "ColumnWidth_1=0",
                   "ColumnTitle_2=Nr", "ColumnWidth_2=40", "ColumnTitle_4=Gap", "ColumnWidth_4=60"}));
  const std::vector<TGridColumn> Want = {{"Pos", 30}, {"", 0}, {"Nr", 40}};
  EXPECT_EQ(S.ResultsColumns, Want);
}
