/*
 * Saves a track's definition to its ini file, loads it again and checks both the file's text and
 * the live model. Most tests fill the global track data as a feed would or write an ini file by
 * hand, then call the save or load and look at what changed. Loading into the primary map resets
 * the special lines of a feed track and writes them back, while an extra window leaves the file
 * alone. A saved track record goes through two hooks, one that asks the user and one that injects
 * the record into the decoder. The model is global, so values left from a save must be cleared or
 * overwritten before a load can prove that it read them.
 */
#include <clocale>

#include "MapCoreFixture.h"
#include "model/Classes.h"
#include "model/LiveLaps.h"
#include "model/LiveView.h"
#include "engine/input/DecoderAdapter.h"
#include "engine/input/MainCore.h"
#include "engine/input/QtTestApp.h"
#include "common/Cp1252.h"
#include "feeds/record/RecordDecoder.h"
#include "platform/ini/IniNames.h"
#include "tests/CommaLocale.h"
#include "windows/maps/core/TrackDefinition.h"

namespace {

// FeedTrack assigns whole lists and does not append, so loops can call it again to undo what the
// last save or load did to the track. S01 and S02 make up the 3.7 mile lap, while HAIR is a type
// "C" section lying over part of S02.
class TrackDefinitionTest : public MapCoreTest {
 protected:
  // A track from the feed: lap, two standard sections, a custom one, lines.
  void FeedTrack() {
    TrackData.TrackName = "Sebring";
    TrackData.Venue = "R";
    TrackData.Length = 3.7;
    TrackData.ControlLine = "SF";
    TrackData.PitControlLine = "SFP";
    TrackData.SectionList = {Section("S01", 1.0, "SF", "T1", "S", 1609.344),
                             Section("S02", 2.7, "T1", "SF", "S", 5954.57),
                             Section("HAIR", 0.5, "T1", "T2", "C", 2413.0)};
    TrackData.SectionList[0].LabelX = 120;
    TrackData.SectionList[0].LabelY = -40;
    TrackData.SectionList[1].Alias = "Back straight";
    TrackData.SectionList[2].Alias = "Hairpin";
    TrackData.Sections = 3;
    TrackData.SSections = 2;
    TrackData.TimeLines = {Line("SF", 0), Line("T1", 1609.344), Line("T2", 2413.0)};
    TrackData.TimeLines[1].TempLocationX = 7;
    TrackData.TimeLines[1].TempLocationY = 8;
  }
};

// What the file holds after a save, read by this reader's own model and by
// the section build and custom-section loader of the session store.
TEST_F(TrackDefinitionTest, SavedFileReadsBackThroughTheStoreAndTheReader) {
  FeedTrack();
  BlendLine = "BL";
  BlendTrack = "BT";
  StintStartLine = "SS";
  SFLongitude = -81.35;
  SFLatitude = 27.45;
  LatitudeScale = 110900;
  RotationAdjustment = 0.25;
  PrimaryMapView.Scale = 1.5;
  PrimaryMapView.OffsetX = 30;
  PrimaryMapView.OffsetY = -12;
  // The second label is given no font, which is why its section must lack a FontName key while the
  // first label has one.
  PrimaryMapView.CustomLabels.resize(2);
  PrimaryMapView.CustomLabels[0].Caption = "Pits";
  PrimaryMapView.CustomLabels[0].Position = {11, -22};
  // The two style bits, 1 and 4, are stored as one number and come back as 5.
  PrimaryMapView.CustomLabels[0].Font = TLabelFont{"Liberation Sans", 14, 255, 1 | 4};
  PrimaryMapView.CustomLabels[1].Caption = "Bridge";
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));

  const IniFile ini = Definition();
  // This pins the order of the keys as well as their names. ControlLine and PitControlLine are
  // absent although the track has both: the save leaves them out, and they enter the file when the
  // primary map loads.
  EXPECT_EQ(ini.ReadSection("Track"),
            (std::vector<std::string>{"Venue", "Name", "BlendLine", "BlendTrack", "StintStart", "StintEnd",
                                      "PitInCommit", "PitLane", "InLap", "OutLap", "Sections", "LSections",
                                      "SSections", "SPSections", "Length", "Scale", "X", "Y"}));
  EXPECT_EQ(ini.ReadSection("GPS"), (std::vector<std::string>{"SF_Longitude", "SF_Latitude", "LongitudeScale",
                                                              "LatitudeScale", "RotationAdjustment"}));
  EXPECT_EQ(ini.ReadString("Sections", "Section_2", ""), "HAIR");
  EXPECT_EQ(ini.ReadString("S01", "X", ""), "120");
  EXPECT_EQ(ini.ReadString("Alias", "S02", ""), "Back straight");
  EXPECT_EQ(ini.ReadSectionValues("CustomSections"),
            (std::vector<std::pair<std::string, std::string>>{{"Count", "1"}, {"HAIR", "Hairpin"}}));
  EXPECT_EQ(TrackData.CustomSections, 1);
  EXPECT_EQ(ini.ReadString("T1", "TempLocation_X", ""), "7");
  EXPECT_EQ(ini.ReadString("CustomLabel_0", "FontName", ""), "Liberation Sans");
  EXPECT_FALSE(ini.ValueExists("CustomLabel_1", "FontName"));

  // The session store's readers: the aliases, label places and line labels.
  BuildTrackSections(true);
  EXPECT_EQ(TrackData.SectionList[SectionAt("S02")].Alias, "Back straight");
  EXPECT_EQ(TrackData.SectionList[SectionAt("S01")].LabelX, 120);
  EXPECT_EQ(TrackData.TimeLines[FindTimeLine("T1", false)].TempLocationY, 8);

  // A fresh program reads it all back.
  ResetLiveModel();
  // The path is set again after the reset, because the definition file's name is derived from the
  // map file.
  TrackMapFile = MapFile("track.csv");
  // These are cleared by hand so that the longitude and rotation checked below can come only from
  // the file.
  SFLongitude = SFLatitude = RotationAdjustment = 0;
  TMapViewState extra;
  LoadTrackDefinition(extra);
  EXPECT_EQ(TrackData.TrackName, "Sebring");
  EXPECT_DOUBLE_EQ(TrackData.Length, 3.7);
  // Loading also hands the length to the view session, so the two copies have to agree.
  EXPECT_DOUBLE_EQ(ViewSession.TrackLength, 3.7);
  ASSERT_GE(SectionAt("HAIR"), 0);
  EXPECT_EQ(TrackData.SectionList[SectionAt("HAIR")].StartLine, "T1");
  EXPECT_EQ(TrackData.SectionList[SectionAt("S01")].LabelY, -40);
  EXPECT_DOUBLE_EQ(extra.Scale, 1.5);
  EXPECT_EQ(extra.OffsetX, 30);
  EXPECT_EQ(extra.OffsetY, -12);
  ASSERT_EQ(extra.CustomLabels.size(), 2u);
  EXPECT_EQ(extra.CustomLabels[0].Position, (TMapPoint{11, -22}));
  EXPECT_EQ(*extra.CustomLabels[0].Font, (TLabelFont{"Liberation Sans", 14, 255, 5}));
  EXPECT_EQ(extra.CustomLabels[1].Caption, "Bridge");
  EXPECT_DOUBLE_EQ(SFLongitude, -81.35);
  EXPECT_DOUBLE_EQ(LatitudeScale, 110900);
  EXPECT_DOUBLE_EQ(RotationAdjustment, 0.25);
  // An extra window takes none of the track's special lines.
  EXPECT_EQ(BlendLine, "");
  EXPECT_TRUE(Shown.empty());
}

TEST_F(TrackDefinitionTest, NothingIsWrittenWithoutTheMapFile) {
  FeedTrack();
  std::filesystem::remove(TrackMapFile);
  // True does not mean that a file was written: with no map file the save succeeds and leaves the
  // disk untouched.
  EXPECT_TRUE(SaveTrackDefinition(PrimaryMapView));
  EXPECT_FALSE(std::filesystem::exists(DefinitionFile()));
}

// A pit-lane point file shares its track's definition file for reading and
// for writing, so labels and calibration saved on it are not lost.
TEST_F(TrackDefinitionTest, OneDefinitionFileForTrackAndPitLane) {
  struct Case {
    const char* map;
    const char* definition;
  } cases[] = {
      {"/maps/track.csv", "/maps/track.ini"},
      {"/maps/track_Pit.csv", "/maps/track.ini"},
      {"/maps/track_Pit.zip", "/maps/track.ini"},
      {"/maps/track_pit.csv", "/maps/track_pit.ini"},          // exact case only
      {"/maps/a_Pit_Pit.csv", "/maps/a_Pit.ini"},              // the first one only
      {"/maps/Old_Pits/track.csv", "/maps/Old_Pits/track.ini"},  // not in a folder's name
      {"", ""},
  };
  // Only the file's own name is edited: its first "_Pit" goes and the extension, csv or zip,
  // becomes ini. An empty path stays empty and does not turn into a bare ".ini".
  for (const Case& c : cases) EXPECT_EQ(TrackDefinitionFileOf(c.map), c.definition) << c.map;

  TrackMapFile = MapFile("track_Pit.csv");
  // The map file has to exist, since a save without one writes nothing.
  WriteText(TrackMapFile, "0,0,0\n");
  SFLatitude = 51.5;
  PrimaryMapView.CustomLabels.resize(1);
  PrimaryMapView.CustomLabels[0].Caption = "Exit";
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
  EXPECT_FALSE(std::filesystem::exists(MapFile("track_Pit.ini")));
  SFLatitude = 0;
  TMapViewState view;
  // An extra view is enough here, as labels and GPS calibration are read for any window and not
  // just the primary one.
  LoadTrackDefinition(view);
  ASSERT_EQ(view.CustomLabels.size(), 1u);
  EXPECT_EQ(view.CustomLabels[0].Caption, "Exit");
  EXPECT_DOUBLE_EQ(SFLatitude, 51.5);
}

// A label at (0, 0) or on an axis is placed by the map: no place is written,
// an older one is removed, and after loading the map places it again.
TEST_F(TrackDefinitionTest, LabelsOnAnAxisAreLeftToTheMap) {
  struct Case {
    int32_t x, y;
    bool written;
  } cases[] = {{0, 0, false}, {0, 35, false}, {35, 0, false}, {-5, 35, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    FeedTrack();
    // The old place of 99, 98 shows whether the save really removes the keys. If it merely skipped
    // writing them, the label would return to the old place on the next load.
    WriteText(DefinitionFile(), "[S02]\nX=99\nY=98\n");
    TrackData.SectionList[1].LabelX = c.x;
    TrackData.SectionList[1].LabelY = c.y;
    ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
    EXPECT_EQ(Definition().ValueExists("S02", "X"), c.written);
    EXPECT_EQ(Definition().ValueExists("S02", "Y"), c.written);
    // The value 1234 is neither the saved place nor 0, so a load that left the label alone would
    // be noticed. For a label on an axis the load must actively set 0, 0.
    TrackData.SectionList[1].LabelX = TrackData.SectionList[1].LabelY = 1234;
    TMapViewState view;
    LoadTrackDefinition(view);
    const TSectionData& s = TrackData.SectionList[SectionAt("S02")];
    EXPECT_EQ(s.LabelX, c.written ? c.x : 0);
    EXPECT_EQ(s.LabelY, c.written ? c.y : 0);
  }
}

// The count includes the label without a caption, so the labels after it keep their index. Its own
// section is not written, so its position of 40, 50 is lost and it comes back captioned "1", after
// its index, at 0, 0. Old label sections have to go too, both the one at index 1 and the one at
// index 7 beyond the new count.
TEST_F(TrackDefinitionTest, CaptionlessCustomLabelCountsButHasNoSection) {
  PrimaryMapView.CustomLabels.resize(3);
  PrimaryMapView.CustomLabels[0].Caption = "A";
  PrimaryMapView.CustomLabels[1].Position = {40, 50};  // no caption
  PrimaryMapView.CustomLabels[2].Caption = "C";
  // An older file had a label at index 1.
  WriteText(DefinitionFile(), "[CustomLabel_1]\nX=1\nY=2\nCaption=Old\n[CustomLabel_7]\nCaption=Gone\n");
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
  const IniFile ini = Definition();
  EXPECT_EQ(ini.ReadInteger("CustomLabels", "Count", 0), 3);
  EXPECT_FALSE(ini.SectionExists("CustomLabel_1"));
  EXPECT_FALSE(ini.SectionExists("CustomLabel_7"));
  TMapViewState view;
  LoadTrackDefinition(view);
  ASSERT_EQ(view.CustomLabels.size(), 3u);
  EXPECT_EQ(view.CustomLabels[1].Caption, "1");
  EXPECT_EQ(view.CustomLabels[1].Position, (TMapPoint{0, 0}));
  EXPECT_EQ(view.CustomLabels[2].Caption, "C");
  // Each label read gets a font of its own.
  EXPECT_TRUE(view.CustomLabels[1].Font.has_value());
}

TEST_F(TrackDefinitionTest, LabelPlacesOnlyFromAFileOfThisTrack) {
  struct Case {
    const char* venue;
    const char* name;
    bool read;
  } cases[] = {{"R", "Sebring", true}, {"O", "Sebring", false}, {"R", "Daytona", false}, {"r", "Sebring", false}};
  // Venue and name must both match, and the venue's case counts. When either differs, the places
  // already in memory stay as they were and are not cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.venue) + "/" + c.name);
    FeedTrack();
    WriteText(DefinitionFile(), std::string("[Track]\nVenue=") + c.venue + "\nName=" + c.name +
                                    "\n[S02]\nX=300\nY=400\n");
    TrackData.SectionList[1].LabelX = 5;
    TrackData.SectionList[1].LabelY = 6;
    LoadTrackDefinition(PrimaryMapView);
    const TSectionData& s = TrackData.SectionList[SectionAt("S02")];
    EXPECT_EQ(s.LabelX, c.read ? 300 : 5);
    EXPECT_EQ(s.LabelY, c.read ? 400 : 6);
  }
}

// A track defined by hand: "TimeLines" in mixed case, comma decimals, an
// empty line name; the lines keep their places and the section build does
// not run.
TEST_F(TrackDefinitionTest, HandWrittenCustomTrack) {
  // The file mixes what a hand-written one may hold: both decimal signs in one file, a Length of
  // 0, an entry beyond the count and a line without a name. Section_7 is past Sections=3 and must
  // not be loaded.
  WriteText(DefinitionFile(),
            "[Track]\n"
            "CustomDefined=1\nName=Club\nVenue=R\nSections=3\nLength=1,5\n"
            "ControlLine=SF\nPitControlLine=SFP\n"
            "[Sections]\nSection_0=S01\nSection_1=S02\nSection_2=S03\nSection_7=STALE\n"
            "[S01]\nLapDistance=1609,344\nType=S\nStart=SF\nEnd=A\n"
            "[S02]\nLapDistance=2000.5\nLength=0\nType=S\n"
            "[S03]\nLapDistance=2414,016\nType=S\n"
            "[TimeLines]\nnumber=3\nLine_0=SF\nLine_1=\nLine_2=A\n"
            "[A]\nLapDistance=1609,344\nPit=1\nAKSLoopIndex=4\nAKSLoopName=L4\nTrackLine=AT\n");
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_TRUE(TrackData.CustomDefined);
  EXPECT_DOUBLE_EQ(TrackData.Length, 1.5);
  ASSERT_EQ(TrackData.SectionList.size(), 3u);  // no standard sections added: no build
  // The section build would have added "IL", as it does for a feed track, so its absence shows
  // that the build did not run.
  EXPECT_EQ(SectionAt("IL"), -1);
  const auto& s = TrackData.SectionList;
  // Lengths come from the LapDistance values in metres, turned into miles. The last entry is
  // measured from the one before it: 2414.016 - 2000.5 = 413.516 m, about 0.257 miles.
  EXPECT_DOUBLE_EQ(s[0].Length, 1.0);
  EXPECT_DOUBLE_EQ(s[0].StartDistance, 0);
  // Entry 1 is measured from the control line, not from entry 0.
  EXPECT_DOUBLE_EQ(s[1].Length, 2000.5 / kMetresPerMile);
  EXPECT_DOUBLE_EQ(s[2].Length, (2414.016 - 2000.5) / kMetresPerMile);
  // The shortest believable time follows from the length: 3600 s / 250 = 14.4 s for one mile, kept
  // in milliseconds.
  EXPECT_EQ(MinimumSectionTimes[0].SectionTime, 14400);  // one mile at 250 mph
  EXPECT_EQ(MinimumSectionTimes[0].Section, "S01");
  ASSERT_EQ(TrackData.TimeLines.size(), 3u);
  EXPECT_EQ(TrackData.TimeLines[0].Name, "SF");
  // The empty name still takes up index 1; dropping it would move "A" away from index 2.
  EXPECT_EQ(TrackData.TimeLines[1].Name, "");
  const TTimeLine& a = TrackData.TimeLines[2];
  EXPECT_EQ(a.Name, "A");
  EXPECT_DOUBLE_EQ(a.LapDistance, 1609.344);
  EXPECT_TRUE(a.Pit);
  EXPECT_EQ(a.AKSLoopIndex, 4);
  EXPECT_EQ(a.AKSLoopName, "L4");
  EXPECT_EQ(a.TrackLine, "AT");
  // A custom track keeps its own control lines.
  EXPECT_EQ(TrackData.ControlLine, "SF");
  EXPECT_EQ(PrimaryMapView.SetSFCaption, "Set SF (SF/SFP)");
  // The write-back that replaces a feed track's control line must leave a custom track's file
  // alone.
  EXPECT_EQ(Definition().ReadString("Track", "ControlLine", ""), "SF");
}

TEST_F(TrackDefinitionTest, FeedTrackResetsAndWritesBackItsSpecialLines) {
  FeedTrack();
  WriteText(DefinitionFile(),
            "[Track]\nControlLine=SF\nPitControlLine=SFP\nPitLane=PITLANE\nInLap=IN\nOutLap=OUT\nBlendTrack=T9\n"
            "StartLine=\n");
  LoadTrackDefinition(PrimaryMapView);
  // The caption holds SF and SFP, the names in force before the reset, although the model ends up
  // with T1 and P1. Building the caption after the reset would change the text.
  EXPECT_EQ(PrimaryMapView.SetSFCaption, "Set SF (SF/SFP)");
  // A BlendTrack found in the file is kept, while the BlendLine missing from it becomes "PO". The
  // empty StartLine does not stay empty either but ends up as "SF".
  EXPECT_EQ(BlendTrack, "T9");
  EXPECT_EQ(BlendLine, "PO");
  EXPECT_EQ(TrackData.StartLine, "SF");
  EXPECT_EQ(TrackData.ControlLine, "T1");
  EXPECT_EQ(TrackData.PitControlLine, "P1");
  EXPECT_EQ(PitSectionName, "PIT");
  // The index is compared with a fresh search, because the section build moves sections and a
  // fixed number would say little.
  EXPECT_EQ(TrackData.InLapIndex, FindSection("IL"));
  const IniFile ini = Definition();
  EXPECT_EQ(ini.ReadString("Track", "ControlLine", ""), "T1");
  EXPECT_EQ(ini.ReadString("Track", "PitControlLine", ""), "P1");
  EXPECT_EQ(ini.ReadString("Track", "PitLane", ""), "PIT");
  EXPECT_EQ(ini.ReadString("Track", "InLap", ""), "IL");
  EXPECT_EQ(ini.ReadString("Track", "OutLap", ""), "OL");
  EXPECT_EQ(ini.ReadString("Track", "BlendTrack", ""), "T9");  // other keys kept
  EXPECT_TRUE(TrackData.TrackDefinition.empty());
}

TEST_F(TrackDefinitionTest, MissingFileCreatedByThePrimaryWriteBack) {
  FeedTrack();
  // No definition file exists yet, so the load creates one that holds just the five names it
  // resets, not a full save.
  LoadTrackDefinition(PrimaryMapView);
  const IniFile ini = Definition();
  EXPECT_EQ(ini.ReadSection("Track"),
            (std::vector<std::string>{"ControlLine", "PitControlLine", "PitLane", "InLap", "OutLap"}));
  // An extra window writes nothing back.
  std::filesystem::remove(DefinitionFile());
  TMapViewState extra;
  LoadTrackDefinition(extra);
  EXPECT_FALSE(std::filesystem::exists(DefinitionFile()));
}

// Once the file holds the names the primary map resets, later loads leave
// the file as it is.
TEST_F(TrackDefinitionTest, WriteBackOnlyWhatDiffers) {
  FeedTrack();
  // The blank lines and the foreign section would probably not survive a rewrite unchanged, so
  // comparing the whole text shows whether the file was touched.
  const std::string text =
      "[Track]\nControlLine=T1\nPitControlLine=P1\nPitLane=PIT\nInLap=IL\nOutLap=OL\n\n\n\n[Other]\nA=1\n";
  WriteText(DefinitionFile(), text);
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_EQ(ReadText(DefinitionFile()), text);
  // OutLap is left out here. A missing key counts as different, so this load has to write.
  WriteText(DefinitionFile(), "[Track]\nControlLine=T1\nPitControlLine=P1\nPitLane=PIT\nInLap=IL\n");
  // The first load put the reset names into the model, so the feed's track is set up again to give
  // the second load the same start.
  FeedTrack();
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_EQ(Definition().ReadString("Track", "OutLap", ""), "OL");
}

// The longitude scale is worked out from the latitude and the file's own value is ignored: 111320
// * cos(60 degrees) = 55660, not 12345. It starts from 111320 even when the file gives a latitude
// scale of 111000. A latitude scale that is zero, negative or not a number falls back to 111320.
TEST_F(TrackDefinitionTest, GpsCalibration) {
  struct Case {
    const char* gps;
    double longitudeScale;
    double latitudeScale;
  } cases[] = {
      {"SF_Latitude=60\nLongitudeScale=12345\nLatitudeScale=111000\n", 55660, 111000},
      {"SF_Latitude=60,0\nLatitudeScale=0\n", 55660, 111320},
      {"SF_Latitude=0\nLatitudeScale=-3\n", 111320, 111320},
      {"LatitudeScale=abc\n", 111320, 111320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gps);
    WriteText(DefinitionFile(), std::string("[GPS]\n") + c.gps);
    // The last case names no latitude, so without this it would inherit 60 from an earlier case
    // and expect the wrong scale.
    SFLatitude = 0;
    // Any value but 0 will do; the load must put the reference point back to 0.
    GPSReferencePoint = 7;
    LoadTrackDefinition(PrimaryMapView);
    EXPECT_NEAR(LongitudeScale, c.longitudeScale, 1e-9);
    EXPECT_DOUBLE_EQ(LatitudeScale, c.latitudeScale);
    EXPECT_EQ(GPSReferencePoint, 0);
  }
}

TEST_F(TrackDefinitionTest, ScaleReadOnlyWhenUnsetOrAutoResized) {
  struct Case {
    double scale;
    bool autoResize;
    double after;
  } cases[] = {{0, false, 2.25}, {-1, false, 2.25}, {3, true, 2.25}, {3, false, 3}};
  for (const Case& c : cases) {
    WriteText(DefinitionFile(), "[Track]\nScale=2,25\nX=4\nY=5\n");
    // Scale and offsets follow different rules. A view with a positive scale and no automatic
    // resizing keeps its scale, yet takes X and Y from the file in all four cases.
    TMapViewState view;
    view.Scale = c.scale;
    view.AutoResize = c.autoResize;
    LoadTrackDefinition(view);
    EXPECT_DOUBLE_EQ(view.Scale, c.after) << c.scale << " " << c.autoResize;
    EXPECT_EQ(view.OffsetX, 4);
    EXPECT_EQ(view.OffsetY, 5);
  }
}

// Names from the feed that would break the file or overwrite its own keys
// are neither written nor read, each with one diagnostic line; the other
// sections are saved as usual.
TEST_F(TrackDefinitionTest, ForgedNamesAreNotWritten) {
  // Two kinds of name are listed: those that clash with the file's own sections, in any case of
  // letters as "gps" shows, and those whose brackets, line break, equals sign, control character
  // or leading space would damage the format.
  const std::string forged[] = {"Track", "gps", "CustomLabel_0", "Alias", "S]\n[Track", "A=B", "X\x01", " Track",
                                "[Sections]"};
  for (const std::string& name : forged) {
    SCOPED_TRACE(IniNameForLog(name));
    FeedTrack();
    WriteText(DefinitionFile(), "");
    Debug.clear();
    TSectionData bad = Section(name, 0.2, "T1", "T2", "C", 500);
    bad.LabelX = 666;
    bad.LabelY = 777;
    // The same name is given to a section and to a time line, yet one diagnostic line is expected
    // and not two.
    TrackData.SectionList.push_back(bad);
    TrackData.TimeLines.push_back(Line(name, 10));
    // The map's offset is stored as "X" in the Track section, the same key a section uses for its
    // label. A section named "Track" would overwrite this 3 with 666 on saving, or take it as its
    // label place on loading.
    PrimaryMapView.OffsetX = 3;
    PrimaryMapView.CustomLabels.assign(1, TLabelLocations{});
    PrimaryMapView.CustomLabels[0].Caption = "Label";
    ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
    const IniFile ini = Definition();
    EXPECT_EQ(ini.ReadInteger("Track", "X", 0), 3);
    EXPECT_FALSE(ini.ValueExists("Track", "Type"));
    EXPECT_FALSE(ini.ValueExists("Track", "TempLocation_X"));
    EXPECT_EQ(ini.ReadString("CustomLabel_0", "Caption", ""), "Label");
    // The rejected section leaves no gap: HAIR keeps index 2, nothing gets index 3, and the custom
    // count stays 1 although the rejected one is of type "C" as well.
    EXPECT_FALSE(ini.ValueExists("Sections", "Section_3"));
    EXPECT_EQ(ini.ReadString("Sections", "Section_2", ""), "HAIR");
    EXPECT_EQ(ini.ReadInteger("CustomSections", "Count", 0), 1);
    EXPECT_EQ(DebugLines("not written"), 1u);
    // The raw text is searched only for names that are malformed in themselves. A name like
    // "Track" is well formed and its section rightly stands in the file.
    if (!IniNameProblem(name).empty()) {
      EXPECT_EQ(ReadText(DefinitionFile()).find("[" + name), std::string::npos);
    }
    // Reading: the forged section takes nothing from the file's own sections
    // (the "Track" section's "X" is 3), here nor in the section build.
    Debug.clear();
    LoadTrackDefinition(PrimaryMapView);
    ASSERT_GE(SectionAt(name), 0);
    // The label had 666 in memory, so 0 shows that the load cleared it and did not pick up the 3
    // of the Track section.
    EXPECT_EQ(TrackData.SectionList[SectionAt(name)].LabelX, 0);
    EXPECT_EQ(DebugLines("not read"), 1u);
  }
}

// The track definition record of a file is applied only on Yes, and then
// through the real decoder; the question is asked with no lock held.
class TrackRecordTest : public TrackDefinitionTest {
 protected:
  void SetUp() override {
    TrackDefinitionTest::SetUp();
    TrackMapHooks.AskYesNo = [this](const std::string& Question) {
      Asked.push_back(Question);
      // The result is or-ed in so that one question asked under the lock stays recorded even if a
      // later one is asked without it.
      LockHeldInHook |= FeedLockHeldElsewhere();
      return Answer;
    };
    // By default the record is just collected, so a test can check what would be injected without
    // running a decoder.
    TrackMapHooks.InjectRecord = [this](const std::string& Record) { Injected.push_back(Record); };
  }
  // The file also brings its own custom section, HAIR, so a test can remove it from the feed's
  // list and see whether the file's sections were loaded.
  void WriteFile(const std::string& record) {
    WriteText(DefinitionFile(), "[Track]\nTrackDefinition=" + record +
                                    "\nSections=1\n[Sections]\nSection_0=HAIR\n[HAIR]\nType=C\nStart=T1\nEnd=T2\n");
  }
  // False stands for a No and for a question that timed out; the loader cannot tell them apart.
  bool Answer = false;
  std::vector<std::string> Asked;
  std::vector<std::string> Injected;
};

TEST_F(TrackRecordTest, TimedOutQuestionAppliesNothing) {
  FeedTrack();
  TrackData.SectionList.pop_back();  // the custom section comes from the file
  WriteFile("$T,\"Mine\",\"R\",2.0,0");
  // An older record is in use at first, so the check below shows that declining clears it and does
  // not merely leave it unset.
  CustomTrackRecord = "$T,older";
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_EQ(Asked, std::vector<std::string>{kUseTrackDefinitionQuestion});
  EXPECT_TRUE(Injected.empty());
  EXPECT_TRUE(CustomTrackRecord.empty());
  EXPECT_EQ(TrackData.TrackName, "Sebring");
  EXPECT_GE(SectionAt("HAIR"), 0);  // LoadCustomSections ran
  EXPECT_FALSE(LockHeldInHook);
}

TEST_F(TrackRecordTest, RecordsThatAreNotOneTrackRecordAreNotOffered) {
  struct Case {
    const char* text;
    bool offered;
  } cases[] = {
      {"$T,\"Mine\",\"R\",2.0,0", true},
      {"$T,\"Mine\",\"R\",2.0,0$J,\"1\",\"00:01:00\"", false},
      {"$J,\"1\",\"00:01:00\",\"00:10:00\"", false},
      {"$TX,\"Mine\"", false},
      {"T,\"Mine\",\"R\",2.0,0", false},
  };
  // A record has to begin with exactly "$T," and be the only one in the text. One with a "$J"
  // record behind it is refused as a whole, and is not cut down to its first part. Since the
  // answer stays No, nothing is injected even for the record that is offered.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsOneTrackRecord(c.text), c.offered);
    FeedTrack();
    Asked.clear();
    Debug.clear();
    WriteFile(c.text);
    LoadTrackDefinition(PrimaryMapView);
    EXPECT_EQ(Asked.size(), c.offered ? 1u : 0u);
    EXPECT_EQ(DebugLines("is not one \"$T,\" record"), c.offered ? 0u : 1u);
    EXPECT_TRUE(Injected.empty());
  }
  // The record already in use is not offered again.
  Asked.clear();
  // The stored record equals the one in the file, so the load neither asks again nor clears it.
  CustomTrackRecord = "$T,\"Mine\",\"R\",2.0,0";
  WriteFile(CustomTrackRecord);
  FeedTrack();
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(CustomTrackRecord, "$T,\"Mine\",\"R\",2.0,0");
}

// With no sections or a track defined by hand the record is not read at all.
TEST_F(TrackRecordTest, OnlyOfferedOverTheFeedsSections) {
  // FeedTrack is left out on purpose: with no sections in the model there is nothing for the
  // record to replace, so no question appears.
  WriteFile("$T,\"Mine\",\"R\",2.0,0");
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_TRUE(Asked.empty());
}

// On Yes the record goes through the real decoder, 8-bit as the feed's.
TEST_F(TrackRecordTest, YesAppliesTheRecordThroughTheDecoder) {
  EnsureQtApp();
  TRMON Rmon;
  Rmon.CreateFilters(std::string());
  TDecoderAdapter<TRMON> Decoder(Rmon);
  TfrmMain Main(&Decoder);
  // This replaces the hook from SetUp. It still notes the record but also passes it on, and the
  // decoder has to exist before the load calls it.
  TrackMapHooks.InjectRecord = [&](const std::string& Record) {
    Injected.push_back(Record);
    Main.InjectRecord(Record);
  };
  Answer = true;
  FeedTrack();
  TrackData.SectionList.pop_back();
  const std::string record =
      "$T,\"Mine \u00fc\",\"R\",2.0,2,\"LAP\",\"T1\",\"P1\",126720,\"S01\",\"T1\",\"T2\",63360";
  WriteFile(record);
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Injected, std::vector<std::string>{record});
  // The file holds the name in UTF-8, where the u umlaut takes two bytes, and the record kept for
  // comparison is its 8-bit form with one. The decoded track name is UTF-8 again, so both
  // conversions are covered.
  EXPECT_EQ(CustomTrackRecord, Utf8ToCp1252(record));
  EXPECT_EQ(TrackData.TrackName, "Mine \u00fc");
  EXPECT_DOUBLE_EQ(TrackData.Length, 2.0);
  EXPECT_GE(SectionAt("S01"), 0);
  // Order matters here: the record first replaces the feed's sections, and the file's custom
  // sections are added afterwards. The other way round, HAIR would be lost with the rest.
  EXPECT_EQ(SectionAt("S02"), -1);  // the feed's sections were replaced
  EXPECT_GE(SectionAt("HAIR"), 0);  // and the file's custom sections added
  EXPECT_TRUE(TrackData.TrackDefinition.empty());
  EXPECT_FALSE(LockHeldInHook);
}

// Floats follow the user's number format and are read in either.
class TrackDefinitionLocaleTest : public TrackDefinitionTest {
 protected:
  void SetUp() override {
    TrackDefinitionTest::SetUp();
    // The name is copied into a string because the pointer from setlocale may become invalid with
    // the next call. It is taken before the possible skip, as TearDown runs after a skip too and
    // restores this value.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  void TearDown() override {
    // The numeric locale belongs to the whole process, so leaving the comma in force would break
    // later tests such as PointWrittenInTheCLocale.
    std::setlocale(LC_NUMERIC, saved_.c_str());
    TrackDefinitionTest::TearDown();
  }

 private:
  std::string saved_ = "C";
};

TEST_F(TrackDefinitionLocaleTest, CommaWrittenAndEitherRead) {
  FeedTrack();
  TrackData.Length = 2.5;
  SFLongitude = -81.25;
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
  EXPECT_EQ(Definition().ReadString("Track", "Length", ""), "2,5");
  EXPECT_EQ(Definition().ReadString("GPS", "SF_Longitude", ""), "-81,25");
  EXPECT_EQ(Definition().ReadString("S01", "LapDistance", ""), "1609,344");
  for (const char* length : {"2,5", "2.5"}) {
    WriteText(DefinitionFile(), std::string("[Track]\nLength=") + length + "\n");
    // The saved length is also 2.5, so the model is emptied to make sure that the value comes from
    // the file.
    TrackData = TTrackData{};
    LoadTrackDefinition(PrimaryMapView);
    EXPECT_DOUBLE_EQ(TrackData.Length, 2.5) << length;
  }
}

TEST_F(TrackDefinitionTest, PointWrittenInTheCLocale) {
  TrackData.Length = 2.5;
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
  EXPECT_EQ(Definition().ReadString("Track", "Length", ""), "2.5");
}

// A damaged file's counts do not fill the memory.
TEST_F(TrackDefinitionTest, HugeCountsAreCut) {
  // Section and label counts are cut to a limit and the load carries on. The sections get a margin
  // of 10 above their 1000 for those the section build adds itself.
  WriteText(DefinitionFile(), "[Track]\nSections=2000000000\n[CustomLabels]\nCount=2147483647\n"
                              "[Timelines]\nnumber=2147483647\n");
  LoadTrackDefinition(PrimaryMapView);
  EXPECT_LE(PrimaryMapView.CustomLabels.size(), 10000u);
  EXPECT_LE(TrackData.SectionList.size(), 1000u + 10u);
}

// Section entries of a longer list saved before are dropped.
TEST_F(TrackDefinitionTest, StaleSectionEntriesDropped) {
  // Section_0 is overwritten where it stands, so it remains ahead of "Other", while the new
  // entries 1 and 2 go to the end. Entries 3 and 10 lie beyond the three sections saved and are
  // removed, two-digit numbers included; a key that is no section entry stays.
  WriteText(DefinitionFile(), "[Sections]\nSection_0=OLD\nSection_3=OLD3\nSection_10=OLD10\nOther=kept\n");
  FeedTrack();
  ASSERT_TRUE(SaveTrackDefinition(PrimaryMapView));
  EXPECT_EQ(Definition().ReadSectionValues("Sections"),
            (std::vector<std::pair<std::string, std::string>>{
                {"Section_0", "S01"}, {"Other", "kept"}, {"Section_1", "S02"}, {"Section_2", "HAIR"}}));
}

}  // namespace
