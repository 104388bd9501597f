/*
 * Checks how template settings are read from ini files and written back. The flag given to the
 * reader separates the main file, which also sets fonts, colours and limits, from other templates,
 * which leave those alone. Several tests fill the settings before reading, so a kept value can be
 * told from a default. The last test sends a full set of values through a real file, and that
 * depends on saving the ini object before another one opens the file.
 */
#include "app/layout/TemplateSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/ini/IniFile.h"
#include "tests/support/TestEnvironment.h"
#include "IniText.h"

namespace {

// Each colour has its own number, so two swapped keys would show. RowsToShade and MapWidth are
// deliberately too small, to reach the lower limits.
const char* const kColoured =
    "[Colors]\nTeamCar=1\nHighlight=2\nTitle=3\nFlash=4\nLappedCar=5\nShaded=6\nWarn=7\nAlert=8\n"
    "[PitStops]\nWarningTheshold=40\nAlertTheshold=44\nDigits=2\nMinimumTime=9000\n"
    "[Layout]\nRowsToShade=0\nMapWidth=30\n"
    "[Application]\nFontName=Serif\nFontSize=12\nFontStyle=3\nRowSpace=4\n"
    "[SessionResults]\nMaxLapTime=99\n";

}  // namespace

TEST(TemplateSettingsTest, FontsColoursAndLimitsComeFromTheMainFileOnly) {
  const IniFile Ini = IniOf(kColoured);
  TTemplateSettings Main;
  Main.ResultsFont = {"Sans", 9, 0, 0};
  // The last argument scales the default for the track time: 2 gives 360000.
  ReadTemplateSettings(Ini, true, 2, Main);
  EXPECT_EQ(Main.TeamCarColor, 1u);
  EXPECT_EQ(Main.AlertColor, 8u);
  EXPECT_EQ(Main.WarningThreshold, 40);
  EXPECT_EQ(Main.AlertThreshold, 44);
  EXPECT_EQ(Main.RowsToShade, 1);  // 0 becomes 1
  EXPECT_EQ(Main.MaxLapTime, 99);
  EXPECT_EQ(Main.MaxTrackTime, 2 * 180000);  // the time factor's default
  EXPECT_EQ(Main.ResultsFont, (TTemplateFont{"Serif", 12, 3, 0}));
  EXPECT_EQ(Main.LiveSectionsFont, Main.ResultsFont);  // its defaults are the results font

  TTemplateSettings Template;
  // Set beforehand to values the ini text does not contain, so that any overwriting by the
  // template read is noticed.
  Template.RowsToShade = 3;
  Template.TeamCarColor = 77;
  ReadTemplateSettings(Ini, false, 1, Template);
  EXPECT_EQ(Template.RowsToShade, 3);
  EXPECT_EQ(Template.TeamCarColor, 77u);
  // The text says 40, but a read without the main file flag does not take it.
  EXPECT_EQ(Template.WarningThreshold, 32);
  EXPECT_EQ(Template.ResultsFont, TTemplateFont{});
  // What every template sets.
  EXPECT_EQ(Template.RowSpace, 4);
  EXPECT_EQ(Template.PitStopsDigits, 2);
  EXPECT_EQ(Template.PitMinimumTime, 9000);
  // The width of 30 in the text is raised to the panel's minimum.
  EXPECT_EQ(Template.MapWidth, kMapPanelMinWidth);
}

TEST(TemplateSettingsTest, MissingKeysKeepTheCurrentValuesOrTheirDefaults) {
  TTemplateSettings S;
  S.HoldTime = 1234;
  S.TowThreshold = 5;
  S.LTRThreshold = 0.7;
  S.DiffThreshold = 3;
  S.TopHeight = 210;
  S.MapWidth = 250;
  S.RowSpace = 8;
  // An empty ini splits the settings into two groups. Hold time, tow threshold, top height and map
  // width keep what was set, while the two ratio thresholds and the row space go to fixed
  // defaults, so the 0.7, 3 and 8 set above are lost.
  ReadTemplateSettings(IniFile(), false, 1, S);
  EXPECT_EQ(S.HoldTime, 1234);
  EXPECT_EQ(S.TowThreshold, 5);
  EXPECT_EQ(S.LTRThreshold, 0.1);
  EXPECT_EQ(S.DiffThreshold, 1.05);
  EXPECT_EQ(S.RowSpace, -2);
  EXPECT_EQ(S.TopHeight, 210);
  EXPECT_EQ(S.MapWidth, 250);
}

TEST(TemplateSettingsTest, MapsFolderFallsBackToTheRegistryAndTheMapFileToTheFolder) {
  const std::string Dir = TestRootFolder() + "/template_maps";
  std::filesystem::create_directories(Dir + "/Maps");
  std::filesystem::create_directories(Dir + "/Elsewhere");
  // The only map file that exists; the cases differ in whether a path leads to it.
  std::ofstream(Dir + "/Maps/Road.zip") << "map";
  const std::string Registry = Dir + "/Elsewhere";
  const struct {
    const char* What;
    std::string Ini;
    std::string MapFileBefore;
    std::string Folder, File;
  } Cases[] = {
      {"an existing folder", "[TrackMap]\nPath=" + Dir + "/Maps\nfilename=/gone/Road.zip\n", "", Dir + "/Maps/",
       Dir + "/Maps/Road.zip"},
      {"a missing folder", "[TrackMap]\nPath=" + Dir + "/Gone\nfilename=" + Dir + "/Maps/Road.zip\n", "",
       Registry + "/", Dir + "/Maps/Road.zip"},
      {"a map file already set is kept when it exists", "[TrackMap]\nPath=" + Dir + "/Maps\nfilename=x.zip\n",
       Dir + "/Maps/Road.zip", Dir + "/Maps/", Dir + "/Maps/Road.zip"},
      {"a missing map file is looked for by name", "[TrackMap]\nPath=" + Dir + "/Maps\n", "/old/Oval.zip",
       Dir + "/Maps/", Dir + "/Maps/Oval.zip"},
  };
  for (const auto& C : Cases) {
    TTemplateSettings S;
    S.TrackMapFile = C.MapFileBefore;
    // In the first case /gone/Road.zip does not exist, so its bare name is looked up in the maps
    // folder. In the second the folder is missing and the registry's takes its place, yet the map
    // file exists and keeps its full path.
    ReadTemplateMapFiles(IniOf(C.Ini), [&] { return Registry; }, S);
    EXPECT_EQ(S.MapsFolder, C.Folder) << C.What;
    // The last case expects Maps/Oval.zip although there is no such file: the path is rebuilt from
    // folder and name even when nothing is found there.
    EXPECT_EQ(S.TrackMapFile, C.File) << C.What;
  }
  std::filesystem::remove_all(Dir);
}

TEST(TemplateSettingsTest, AWrittenTemplateReadsBackTheSameValues) {
  const std::string File = TestRootFolder() + "/template_values.ini";
  TTemplateSettings S;
  S.ResultsFont = {"Serif", 11, 1, 0x123456};
  S.LiveSectionsFont = {"Mono", 8, 2, 0x654321};
  S.TeamCarColor = 0x11;
  S.HighlightColor = 0x22;
  S.TitleColor = 0x33;
  S.FlashColor = 0x44;
  S.WarnColor = 0x55;
  S.AlertColor = 0x66;
  S.AnnouncementColor = 0x77;
  S.ApplicationColor = 0x88;
  S.WarningThreshold = 20;
  S.AlertThreshold = 25;
  S.RowsToShade = 4;
  S.MaxLapTime = 150000;
  // The fraction shows that the hold time is not cut to a whole number on its way through the
  // file.
  S.HoldTime = 2500.5;
  S.TowThreshold = 800;
  S.LiveSectionsDigits = 3;
  S.ReportsDigits = 2;
  S.PitMinimumTime = 7000;
  S.MinimumRequiredTime = 30000;
  S.PitBoxToPitOutTime = 12000;
  S.TopHeight = 222;
  S.MapWidth = 333;
  S.ResultsWidth = 444;
  S.MainPageTabIndex = 2;
  S.QRankLap = 6;
  S.LapFactor = 3;
  S.ResultsDigits = 2;
  S.BrakeThreshold = 0.25;
  {
    IniFile Ini(File);
    // An entry the writer knows nothing about, to show that saving changes the file's contents
    // instead of replacing them.
    Ini.WriteString("Other", "Kept", "yes");
    WriteTemplateSettings(Ini, S, true);
    // Nothing below makes sense unless the values reached the disk, so a failed save ends the
    // test.
    ASSERT_TRUE(Ini.UpdateFile());
  }
  const IniFile Back(File);
  EXPECT_EQ(Back.ReadString("Other", "Kept", ""), "yes");
  // Spelled so in the file format; the lapped car and shaded colours are not written.
  EXPECT_EQ(Back.ReadInteger("PitStops", "WarningTheshold", 0), 20);
  EXPECT_FALSE(Back.ValueExists("Colors", "LappedCar"));
  EXPECT_FALSE(Back.ValueExists("Colors", "Shaded"));
  EXPECT_EQ(Back.ReadInteger("Colors", "Announcement", 0), 0x77);
  EXPECT_EQ(Back.ReadInteger("Colors", "Application", 0), 0x88);
  EXPECT_EQ(Back.ReadInteger("Layout", "ResultsWidth", 0), 444);
  EXPECT_EQ(Back.ReadInteger("Layout", "MainPageTabIndex", 0), 2);
  EXPECT_EQ(Back.ReadInteger("QRank", "Lap", 0), 6);
  EXPECT_EQ(Back.ReadInteger("SessionResults", "LapFactor", 0), 3);
  EXPECT_EQ(Back.ReadInteger("SessionResults", "Digits", 0), 2);
  EXPECT_EQ(Back.ReadFloat("Telemetry", "BrakeThreshold", 0), 0.25);
  TTemplateSettings R;
  // Read as the main file, since otherwise the fonts, colours and limits would not be taken from
  // it.
  ReadTemplateSettings(Back, true, 1, R);
  EXPECT_EQ(R.ResultsFont, S.ResultsFont);
  EXPECT_EQ(R.LiveSectionsFont, S.LiveSectionsFont);
  // Pointers to members let one line compare many fields. A list like this needs a single member
  // type, so the colours and the integers have a loop each and the floating-point hold time is
  // compared alone.
  for (auto Field : {&TTemplateSettings::TeamCarColor, &TTemplateSettings::HighlightColor,
                     &TTemplateSettings::TitleColor, &TTemplateSettings::FlashColor, &TTemplateSettings::WarnColor,
                     &TTemplateSettings::AlertColor})
    EXPECT_EQ(R.*Field, S.*Field);
  for (auto Field : {&TTemplateSettings::WarningThreshold, &TTemplateSettings::AlertThreshold,
                     &TTemplateSettings::RowsToShade, &TTemplateSettings::MaxLapTime, &TTemplateSettings::TowThreshold,
                     &TTemplateSettings::LiveSectionsDigits, &TTemplateSettings::ReportsDigits,
                     &TTemplateSettings::PitMinimumTime, &TTemplateSettings::MinimumRequiredTime,
                     &TTemplateSettings::PitBoxToPitOutTime, &TTemplateSettings::TopHeight,
                     &TTemplateSettings::MapWidth})
    EXPECT_EQ(R.*Field, S.*Field);
  EXPECT_EQ(R.HoldTime, S.HoldTime);

  // Any save but the shut-down's leaves the fonts alone.
  {
    IniFile Ini(File);
    S.ResultsFont.Name = "Changed";
    WriteTemplateSettings(Ini, S, false);
    ASSERT_TRUE(Ini.UpdateFile());
  }
  // The settings now say "Changed", but with the flag off the font name from the first save has to
  // remain in the file.
  EXPECT_EQ(IniFile(File).ReadString("Application", "FontName", ""), "Serif");
  std::filesystem::remove(File);
}
