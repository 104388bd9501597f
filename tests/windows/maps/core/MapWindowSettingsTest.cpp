/*
 * Checks how a map window's settings pass between an ini file and two records: one for the window
 * itself and one shared by all maps. A load takes values from sections that depend on whether the
 * map is the primary one, corrects bad values and reports where to restore the window. A save
 * erases the section and writes its keys in a fixed order. The tests write keys to an in-memory
 * ini, load or save, and compare the records or the remaining keys. Both records persist between
 * loads within a test, and some rules depend on what they already hold.
 */
#include <cmath>

#include "MapCoreFixture.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "windows/maps/core/MapWindowSettings.h"

namespace {

class MapWindowSettingsTest : public MapCoreTest {
 protected:
  // The primary map reads its settings from "TrackMap" and its docking from "frmCarTracker",
  // whatever Name says; an extra map uses its own name for both. The results go into W and S,
  // which are not cleared here.
  TMapLoadResult Load(const std::string& Name, bool Primary) {
    TMapLoadContext C;
    C.Primary = Primary;
    C.DefaultDocked = Primary;
    C.DefaultDockSite = Primary ? "pnlTrackMap" : "";
    C.DesktopWidth = 1920;
    C.DesktopHeight = 1080;
    C.FallbackMapsFolder = [] { return std::string("/opt/korvane/Maps/"); };
    return LoadMapSettings(Ini, Primary ? "TrackMap" : Name, Primary ? "frmCarTracker" : Name, C, W, S);
  }
  IniFile Ini;
  TMapWindowSettings W;
  TMapSharedSettings S;
};

TEST_F(MapWindowSettingsTest, StoredValuesAreCorrectedAsTheyAreRead) {
  struct Case {
    const char* Key;
    const char* Stored;
    double Expected;
    double (*Get)(const TMapWindowSettings&);
  };
  // Each row stores a single key and reads back a single field. Too small a smoothing factor is
  // raised to 10 and too large an alpha is lowered to 255, whereas a zero speed, width or interval
  // is replaced by its default. Valid values pass unchanged.
  const Case Cases[] = {
      {"SmoothFactor", "4", 10, [](const TMapWindowSettings& w) { return double(w.SmoothFactor); }},
      {"SmoothFactor", "10", 10, [](const TMapWindowSettings& w) { return double(w.SmoothFactor); }},
      {"SmoothFactor", "25", 25, [](const TMapWindowSettings& w) { return double(w.SmoothFactor); }},
      {"CautionSpeed", "0", 50, [](const TMapWindowSettings& w) { return w.CautionSpeed; }},
      {"CautionSpeed", "35.5", 35.5, [](const TMapWindowSettings& w) { return w.CautionSpeed; }},
      {"TrackWidth", "0", 5, [](const TMapWindowSettings& w) { return double(w.TrackWidth); }},
      {"TrackWidth", "9", 9, [](const TMapWindowSettings& w) { return double(w.TrackWidth); }},
      {"RefreshInterval", "0", 100, [](const TMapWindowSettings& w) { return double(w.RefreshInterval); }},
      {"RefreshInterval", "-5", 100, [](const TMapWindowSettings& w) { return double(w.RefreshInterval); }},
      {"RefreshInterval", "250", 250, [](const TMapWindowSettings& w) { return double(w.RefreshInterval); }},
      {"CarAlpha", "300", 255, [](const TMapWindowSettings& w) { return double(w.CarAlpha); }},
      {"SlowTheshold", "2.25", 2.25, [](const TMapWindowSettings& w) { return w.SlowThreshold; }},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(std::string(c.Key) + "=" + c.Stored);
    Ini.Clear();
    Ini.WriteString("TrackMap", c.Key, c.Stored);
    // A load can keep what the record already holds, so without this a value from the previous row
    // could remain.
    W = {};
    Load("frmCarTracker", true);
    EXPECT_DOUBLE_EQ(c.Get(W), c.Expected);
  }
}

TEST_F(MapWindowSettingsTest, AnEmptyFileGivesTheDefaults) {
  // This colour has no fixed default: a missing key leaves the value that was in the record before
  // the load.
  W.BGColor = 0x123456;  // the window's colour
  Load("Map_0", false);
  EXPECT_DOUBLE_EQ(W.SlowThreshold, 1.5);
  EXPECT_EQ(W.CarAlpha, 191);
  EXPECT_EQ(W.TrackColor, 12632256u);
  EXPECT_EQ(W.BGColor, 0x123456u);
  EXPECT_EQ(W.PostPitCarColor, W.TeamCarColor);
  EXPECT_EQ(W.GPSSize, 8);
  EXPECT_EQ(W.GapThreshold, 500);
  EXPECT_EQ(S.PitColor, 16711680u);
  EXPECT_EQ(S.DefaultCarColor, 32768u);
  EXPECT_EQ(S.MapsFolder, "/opt/korvane/Maps/");
  // With no stored folder the fallback is used, and the default file name is joined to it.
  EXPECT_EQ(S.MapFileName, "/opt/korvane/Maps/map.csv");
  EXPECT_FALSE(W.Docked);
  ASSERT_TRUE(W.CarFont.has_value());
  EXPECT_EQ(W.CarFont->Size, 8);
}

TEST_F(MapWindowSettingsTest, PostPitColourDefaultsToTheTeamCarColourJustRead) {
  // The post-pit colour is missing from the file, so its default is 77, not the default team
  // colour. This requires the team colour to be read first.
  Ini.WriteInteger("TrackMap", "TeamCarColor", 77);
  Load("frmCarTracker", true);
  EXPECT_EQ(W.PostPitCarColor, 77u);
}

TEST_F(MapWindowSettingsTest, AnExtraMapReadsItsOwnSectionOverTrackMapThePrimaryDoesNot) {
  Ini.WriteInteger("TrackMap", "TrackColor", 100);
  Ini.WriteInteger("TrackMap", "PitColor", 200);
  Ini.WriteInteger("Map_0", "TrackColor", 111);
  Ini.WriteInteger("Map_0", "PitColor", 222);
  Ini.WriteInteger("Map_0", "SmoothFactor", 40);  // read from "TrackMap" only
  // Must have no effect: the primary's colours come from "TrackMap", and this section supplies its
  // docking.
  Ini.WriteInteger("frmCarTracker", "TrackColor", 333);

  Load("frmCarTracker", true);
  EXPECT_EQ(W.TrackColor, 100u);
  EXPECT_EQ(S.PitColor, 200u);

  // Only the window's record is cleared. S keeps the primary's 200, which the extra map's load
  // then replaces with 222.
  W = {};
  Load("Map_0", false);
  EXPECT_EQ(W.TrackColor, 111u);
  EXPECT_EQ(S.PitColor, 222u);  // shared: every map's pit lane takes it
  // The 40 in the map's own section is ignored, and "TrackMap" has no such key, so the default
  // remains.
  EXPECT_EQ(W.SmoothFactor, 10);
}

TEST_F(MapWindowSettingsTest, LabelFontsAreReadOnceTheCarFontAtEveryLoad) {
  Ini.WriteString("TrackMap", "FontName", "Serif");
  Ini.WriteString("TrackMap", "CarFontName", "Mono");
  Load("frmCarTracker", true);
  ASSERT_TRUE(W.MapFont && W.CarFont);
  EXPECT_EQ(W.MapFont->Name, "Serif");
  EXPECT_EQ(W.CarFont->Name, "Mono");
  // W is deliberately not reset before the second load. The label font already has a value and is
  // left alone; an empty record would read "Other" here as well.
  Ini.WriteString("TrackMap", "FontName", "Other");
  Ini.WriteString("TrackMap", "CarFontName", "Other");
  Load("frmCarTracker", true);
  EXPECT_EQ(W.MapFont->Name, "Serif");
  EXPECT_EQ(W.CarFont->Name, "Other");
}

TEST_F(MapWindowSettingsTest, PlacementIsKeptOnTheDesktop) {
  struct Case {
    int32_t Left, Top, ExpectedLeft, ExpectedTop;
  };
  // A window too far right or down is moved back until it fits: 1920 - 933 = 987 and 1080 - 413 =
  // 667. Negative positions become 0. Each axis is corrected separately, so the first case keeps
  // its top of 10.
  for (const Case& c : {Case{3000, 10, 1920 - 933, 10}, Case{-50, -8, 0, 0}, Case{100, 2000, 100, 1080 - 413}}) {
    Ini.Clear();
    Ini.WriteInteger("Map_1", "Left", c.Left);
    Ini.WriteInteger("Map_1", "Top", c.Top);
    Ini.WriteInteger("Map_1", "Width", 933);
    Ini.WriteInteger("Map_1", "Height", 413);
    const TMapLoadResult R = Load("Map_1", false);
    EXPECT_EQ(R.RestoreLeft, c.ExpectedLeft) << c.Left;
    EXPECT_EQ(R.RestoreTop, c.ExpectedTop) << c.Top;
    EXPECT_EQ(W.Left, c.Left);  // the floating rectangle keeps what was read
  }
}

TEST_F(MapWindowSettingsTest, DockingComesFromTheNameSection) {
  // Nothing is stored yet, so the docked state and site come from the load context. The extra
  // map's context says floating, and its own section overrides that.
  Load("frmCarTracker", true);
  EXPECT_TRUE(W.Docked);
  EXPECT_EQ(W.DockSite, "pnlTrackMap");
  Ini.WriteBool("Map_0", "Docked", true);
  Ini.WriteString("Map_0", "DockSite", "pgMain");
  Load("Map_0", false);
  EXPECT_TRUE(W.Docked);
  EXPECT_EQ(W.DockSite, "pgMain");
}

TEST_F(MapWindowSettingsTest, ASaveErasesKeysItDoesNotWriteAndWritesInItsOrder) {
  Ini.WriteString("Map_0", "Stale", "1");
  Ini.WriteString("Map_0", "SlowTheshold", "9");
  W.MapFont = TLabelFont{};
  SaveMapSettings(Ini, "Map_0", false, W, S);
  EXPECT_FALSE(Ini.ValueExists("Map_0", "Stale"));
  // A load reads this key but a save does not write it, so a value entered by hand is lost with
  // the erased section.
  EXPECT_FALSE(Ini.ValueExists("Map_0", "SlowTheshold"));
  EXPECT_FALSE(Ini.ValueExists("Map_0", "AlternateTireColor"));  // the primary's only
  EXPECT_FALSE(Ini.ValueExists("Map_0", "Path"));
  EXPECT_FALSE(Ini.ValueExists("Map_0", "DockSite"));  // floating
  const std::vector<std::string> Keys = Ini.ReadSection("Map_0");
  // A missing key gets the position after the last one, so the comparisons below also fail when
  // their left key was not written.
  auto At = [&](const std::string& k) { return std::find(Keys.begin(), Keys.end(), k) - Keys.begin(); };
  EXPECT_LT(At("Docked"), At("Top"));
  EXPECT_LT(At("FontName"), At("MinSpacing"));
  EXPECT_LT(At("TrackWidth"), At("TrackColor"));
  EXPECT_LT(At("ProjP1"), At("GPSSize"));
  EXPECT_EQ(Keys.back(), "GPSSize");
}

TEST_F(MapWindowSettingsTest, APrimarySaveWritesTrackMapAndLoadsBackTheSameValues) {
  W.Top6Color = 1;
  W.NonTop6Color = 2;
  W.BumpColor = 3;
  W.ProjP1Color = 4;
  W.Angle = 12.5;
  W.RefreshInterval = 250;
  W.DockSite = "pgMain";
  W.CarFont = TLabelFont{"Mono", 11, 0xFF, 3};
  S.MapsFolder = "/srv/maps/";
  S.MapFileName = S.MapsFolder + "sebring.csv";
  S.AlternateTireColor = 99;
  SaveMapSettings(Ini, "frmCarTracker", true, W, S);
  // The file name is stored without its folder; the load joins the two again.
  EXPECT_EQ(Ini.ReadString("TrackMap", "filename", ""), "sebring.csv");
  EXPECT_EQ(Ini.ReadString("frmCarTracker", "DockSite", ""), "pgMain");

  // Copies are kept and both records emptied, so the values compared below can only have come from
  // the file.
  const TMapWindowSettings Saved = W;
  const TMapSharedSettings SavedShared = S;
  W = {};
  S = {};
  TMapLoadContext C;
  C.Primary = true;
  // Both checks answer yes, so the stored folder is accepted without existing on the test machine.
  C.FolderExists = [](const std::string&) { return true; };
  C.FileExists = [](const std::string&) { return true; };
  LoadMapSettings(Ini, "TrackMap", "frmCarTracker", C, W, S);
  EXPECT_EQ(W.Top6Color, 1u);
  EXPECT_EQ(W.NonTop6Color, 2u);
  EXPECT_EQ(W.BumpColor, 3u);
  EXPECT_EQ(W.ProjP1Color, 4u);
  EXPECT_DOUBLE_EQ(W.Angle, 12.5);
  EXPECT_EQ(W.RefreshInterval, 250);
  EXPECT_EQ(W.CarFont, Saved.CarFont);
  EXPECT_EQ(W.DockSite, "pgMain");
  EXPECT_EQ(S.AlternateTireColor, 99u);
  EXPECT_EQ(S.MapsFolder, SavedShared.MapsFolder);
}

TEST_F(MapWindowSettingsTest, ANewDefaultCarColourRecoloursExactlyTheCarsThatHadTheOldOne) {
  LiveCompetitors.resize(3);
  LiveCompetitors[0].CarColor = 32768;
  LiveCompetitors[1].CarColor = 555;
  LiveCompetitors[2].CarColor = 32768;
  // The old default is 32768, the value S holds before the load. Cars are matched by that colour
  // alone, so the first and third change and the one with 555 keeps its own.
  Ini.WriteInteger("TrackMap", "CarColor", 4242);
  const TMapLoadResult R = Load("frmCarTracker", true);
  ASSERT_TRUE(R.DefaultCarColorChanged);
  // Has to follow the load, which supplies both the old colour and the new one; the result is the
  // number of cars changed.
  EXPECT_EQ(RecolourDefaultCars(R.OldDefaultCarColor, S.DefaultCarColor), 2);
  EXPECT_EQ(LiveCompetitors[0].CarColor, 4242u);
  EXPECT_EQ(LiveCompetitors[1].CarColor, 555u);
  EXPECT_EQ(LiveCompetitors[2].CarColor, 4242u);
  EXPECT_EQ(DefaultCarColor, 4242u);
}

// Guards against a key being added to the write order without a row that loads it again. "Spacing"
// is exempt from the second check, so it may be written without being read back, but it still
// needs a row.
TEST_F(MapWindowSettingsTest, EveryWrittenKeyHasARowThatReadsIt) {
  for (const char* Key : MapSettingsWriteOrder()) {
    const TMapSettingRow* Row = FindMapSettingRow(Key);
    ASSERT_NE(Row, nullptr) << Key;
    if (std::string_view(Key) != "Spacing") {
      EXPECT_NE(Row->ReadFrom, TMapReadFrom::Never) << Key;
    }
  }
}

}  // namespace
