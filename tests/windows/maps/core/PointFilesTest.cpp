// The map's point files and their loading: the one-ahead reading and the
// padding, the pit file and the ZIP beside the map, the lap length and the
// section distances, the messages, and "Load Map" with a scripted dialog.
#include <sys/stat.h>
#include <zip.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "MapCoreFixture.h"
#include "model/Settings.h"
#include "tests/CommaLocale.h"
#include "tests/support/RawZip.h"
#include "tests/support/ScriptedPrompts.h"
#include "windows/maps/core/PointFiles.h"

namespace {

// n point lines "p<i>,<i>,<10 i>,<-i>" (the lap distance is the index).
std::string PointLines(int n, int from = 0) {
  std::string Text;
  // The first field is only a name, and X is ten times the index, so a test can tell points apart
  // by X alone: PointLines(5, 100) starts with "p100,100,1000,-100".
  for (int i = from; i < from + n; ++i)
    Text += "p" + std::to_string(i) + "," + std::to_string(i) + "," + std::to_string(10 * i) + "," +
            std::to_string(-i) + "\n";
  return Text;
}

// The tests call LoadTrackFile or LoadMap with Hooks in place of the real dialogs, registry and
// settings, then compare what the hooks recorded with the shared track and pit lists.
class PointFilesTest : public MapCoreTest {
 protected:
  void SetUp() override {
    MapCoreTest::SetUp();
    Folder = MapFile("");
    // Hooks keeps addresses of fixture members, not copies. A test that assigns Folder thereby
    // changes the maps folder the loader sees, and a folder the loader stores appears in Folder.
    Hooks.Prompts = &Prompts;
    Hooks.MapsFolder = &Folder;
    Hooks.WriteMapPath = [this](const std::string& F) { RegistryWrites.push_back(F); };
    Hooks.SaveMapSettings = [this](const std::string& Name, const std::string& F) {
      SavedSettings.push_back(Name + "|" + F);
    };
    Hooks.LayoutWindow = [this](TMapViewState&) { ++Layouts; };
    PrimaryMapView.ImageWidth = 800;
    PrimaryMapView.ImageHeight = 600;
  }
  void TearDown() override {
    // An answer queued with Expect but never asked for fails the test here, so a test also proves
    // that each dialog it scripted was opened.
    EXPECT_TRUE(Prompts.AllAnswered());
    MapCoreTest::TearDown();
  }
  // The result alone does not tell how a load went: it is true after a bad line and after a
  // cancelled dialog as well. The tests therefore look at the messages and the lists too.
  bool Load(const std::string& File) { return LoadTrackFile(PrimaryMapView, File, Hooks); }

  // An archive made with libzip itself, so that it can hold hostile names
  // and links.
  using TEntry = TRawZipEntry;
  std::string Zip(const std::string& Name, const std::vector<TEntry>& Entries) {
    return WriteRawZip(MapFile(Name), Entries);
  }

  TScriptedPrompts Prompts;
  TMapFileHooks Hooks;
  std::string Folder;
  std::vector<std::string> RegistryWrites;
  // Name and folder are joined with a bar so that one comparison checks both arguments and the
  // number of calls.
  std::vector<std::string> SavedSettings;
  int Layouts = 0;
};

// A line becomes a point only once something follows it, so the last line is lost unless an empty
// line comes after it: 7 lines give 6 points, and 7 lines plus an empty one give 7. Padding then
// raises the count to the next 3k + 1, so 5 becomes 7 and 2 becomes 4, while 0, 1 and 4 stay.
TEST_F(PointFilesTest, LinesAreReadOneAheadAndPaddedToThreeKPlusOne) {
  struct Case {
    const char* what;
    std::string text;
    size_t read;    // points read
    size_t padded;  // after the padding
  } cases[] = {
      {"7 lines, no empty line at the end", PointLines(7), 6, 7},
      {"7 lines, no line break at the end", PointLines(7).substr(0, PointLines(7).size() - 1), 6, 7},
      {"7 lines and a final empty line", PointLines(7) + "\n", 7, 7},
      {"5 points read (L = 4)", PointLines(6), 5, 7},
      {"1 point read", PointLines(2), 1, 1},
      {"4 points read", PointLines(5), 4, 4},
      {"empty lines are skipped and not counted", "\n" + PointLines(3) + "\n\n" + PointLines(3, 3), 5, 7},
      {"CR LF line ends", "a,0,0,0\r\nb,1,1,1\r\nc,2,2,2\r\n", 2, 4},
      {"one line: never read", "a,0,0,0\n", 0, 0},
      {"nothing", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<TTrackArray> P;
    const TPointFileResult R = ReadPointText(c.text, true, P);
    EXPECT_EQ(R.Status, TPointFileResult::Read) << c.what;
    ASSERT_EQ(P.size(), c.read) << c.what;
    PadPointList(P);
    ASSERT_EQ(P.size(), c.padded) << c.what;
    // Cases without padding stop here. This also covers the empty list, for which c.read - 1 below
    // would wrap around.
    if (c.padded <= c.read) continue;
    for (size_t i = c.read; i < c.padded; ++i) {
      // A padding point has the distance of the last point read but the position of the first one,
      // so the outline closes at its start while the distances never fall.
      EXPECT_EQ(P[i].Distance, P[c.read - 1].Distance) << c.what << " point " << i;
      EXPECT_EQ(P[i].X, P[0].X) << c.what;
      EXPECT_EQ(P[i].Y, P[0].Y) << c.what;
      EXPECT_EQ(P[i].Outline, 0) << c.what;
    }
  }
}

// The fields are name, distance, X, Y and the optional extra value and outline mark. A missing or
// non-numeric number fails the line, the fifth field included, but an outline mark other than a
// lone capital T simply counts as 0.
TEST_F(PointFilesTest, FieldsOfALine) {
  struct Case {
    const char* line;
    bool ok;
    TTrackArray point;
  } cases[] = {
      {"x,12.5,100.25,-30", true, {12.5, 100.25, -30, 0, 0}},
      {"\"a,b\",1,2,3", true, {1, 2, 3, 0, 0}},
      {"x,1,2,3,7.5", true, {1, 2, 3, 7.5, 0}},
      {"x,1,2,3,0,T", true, {1, 2, 3, 0, 1}},
      {"x,1,2,3,0,t", true, {1, 2, 3, 0, 0}},
      {"x,1,2,3,0,T,more", true, {1, 2, 3, 0, 1}},
      {"x,1,2,3,0,TT", true, {1, 2, 3, 0, 0}},
      {"x,1,2", false, {}},
      {"x,1,2,", false, {}},
      {"x,1,b,3", false, {}},
      {"x,1,2,3,e", false, {}},
      {"x,1;5,2,3", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<TTrackArray> P;
    // The "end" line is there only for the one-ahead reading: it makes the tested line count and,
    // being last, is not parsed itself. Without it the list would stay empty and bad lines would
    // go unnoticed.
    const TPointFileResult R = ReadPointText(std::string(c.line) + "\nend\n", true, P);
    EXPECT_EQ(R.Status == TPointFileResult::Read, c.ok) << c.line;
    if (!c.ok) {
      EXPECT_EQ(R.Line, 1) << c.line;
      continue;
    }
    ASSERT_EQ(P.size(), 1u) << c.line;
    // Exact comparison works because the fractions used, such as 12.5 and 100.25, have exact
    // binary forms.
    EXPECT_EQ(P[0].Distance, c.point.Distance) << c.line;
    EXPECT_EQ(P[0].X, c.point.X) << c.line;
    EXPECT_EQ(P[0].Y, c.point.Y) << c.line;
    EXPECT_EQ(P[0].Extra, c.point.Extra) << c.line;
    EXPECT_EQ(P[0].Outline, c.point.Outline) << c.line;
  }
  // The pit lane reads fields 1 to 4 only.
  std::vector<TTrackArray> P;
  // With the flag false, the "e" in field 5 that fails a track line is ignored, and the T in field
  // 6 leaves Outline at 0.
  EXPECT_EQ(ReadPointText("x,1,2,3,e,T\nend\n", false, P).Status, TPointFileResult::Read);
  ASSERT_EQ(P.size(), 1u);
  EXPECT_EQ(P[0].Outline, 0);
}

TEST_F(PointFilesTest, ABadLineIsReportedWithThePointNumber) {
  // The twelfth point is bad, with empty lines before it.
  WriteText(MapFile("road.csv"), "\n\n" + PointLines(5) + "\n" + PointLines(6, 5) + "x,1,2\n" + PointLines(3, 20));
  // The lists start with one old entry each, so finding them empty afterwards proves that the
  // failed load cleared them.
  TrackPoints = {TTrackArray{}};
  PitPoints = {TTrackArray{}};
  PrimaryMapView.PitScreenPoints = {TPoint{1, 1}};
  EXPECT_TRUE(Load(MapFile("road.csv")));
  // The number counts points, not lines of the file: 5 + 6 good points come before the bad one,
  // which gives 12, although three skipped empty lines make it the fifteenth line in the file.
  EXPECT_EQ(Prompts.Messages(),
            std::vector<std::string>{"error in trackmap:" + MapFile("road.csv") + " on line 12"});
  EXPECT_TRUE(TrackPoints.empty());
  EXPECT_TRUE(PitPoints.empty());
  EXPECT_TRUE(PrimaryMapView.PitScreenPoints.empty());
}

TEST_F(PointFilesTest, ABadPitLineKeepsTheTrackAndThePitPointsReadSoFar) {
  WriteText(MapFile("road.csv"), PointLines(11));
  WriteText(MapFile("road_Pit.csv"), PointLines(3) + "x,y\n" + PointLines(2));
  EXPECT_TRUE(Load(MapFile("road.csv")));
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"error in Pitmap:" + MapFile("road.csv") + " on line 4"});
  EXPECT_EQ(TrackPoints.size(), 10u);
  // After the bad line the pit list has as many entries as the track, 10. The three points read
  // come first, so index 2 has X 20, and index 3 has X 0, not the track's 30. The two good lines
  // after the bad one are not taken.
  ASSERT_EQ(PitPoints.size(), 10u);
  EXPECT_EQ(PitPoints[2].X, 20);
  EXPECT_EQ(PitPoints[3].X, 0);
  EXPECT_EQ(PrimaryMapView.PitScreenPoints.size(), PitPoints.size());
}

TEST_F(PointFilesTest, TheChosenFileNamesTheTrackAndItsPitLane) {
  WriteText(MapFile("road.csv"), PointLines(8));
  // Numbering from 100 gives the pit lane a first X of 1000, while a copy of the track would start
  // at 0. That is how firstPitX tells the two apart.
  WriteText(MapFile("road_Pit.csv"), PointLines(5, 100));
  WriteText(MapFile("road.ini"), "[Track]\nName=Road\n");
  WriteText(MapFile("lone.csv"), PointLines(5));
  struct Case {
    const char* chosen;
    const char* map;
    size_t track, pit;
    double firstPitX;
  } cases[] = {
      {"road_Pit.csv", "road.csv", 7, 4, 1000},
      {"road.ini", "road.csv", 7, 4, 1000},
      {"road.csv", "road.csv", 7, 4, 1000},
      {"lone.csv", "lone.csv", 4, 4, 0},  // no pit file: the pit lane copies the track
  };
  for (const Case& c : cases) {
    // Answers and messages from the case before are dropped, so the check for no messages concerns
    // this load only.
    Prompts.Clear();
    ASSERT_TRUE(Load(MapFile(c.chosen))) << c.chosen;
    EXPECT_TRUE(Prompts.Messages().empty()) << c.chosen;
    EXPECT_EQ(TrackMapFile, MapFile(c.map)) << c.chosen;
    EXPECT_EQ(TrackPoints.size(), c.track) << c.chosen;
    ASSERT_EQ(PitPoints.size(), c.pit) << c.chosen;
    EXPECT_EQ(PitPoints[0].X, c.firstPitX) << c.chosen;
    EXPECT_EQ(PrimaryMapView.TrackScreenPoints.size(), TrackPoints.size()) << c.chosen;
    EXPECT_EQ(PrimaryMapView.PitScreenPoints.size(), PitPoints.size()) << c.chosen;
    EXPECT_EQ(PrimaryMapView.StartFinishPoint, PrimaryMapView.TrackScreenPoints[0]) << c.chosen;
  }
  EXPECT_EQ(PitFileOf("/m/road.csv"), "/m/road_Pit.csv");
  // The folder alone means its "map.csv".
  WriteText(MapFile("map.csv"), PointLines(5));
  ASSERT_TRUE(Load(Folder));
  EXPECT_EQ(TrackMapFile, MapFile("map.csv"));
  EXPECT_EQ(TrackPoints.size(), 4u);
}

// A track without a length gets one from its point count, each point standing for one metre: 4,024
// lines give 4,023 points, padded to 4,024, and 4,024 / 1609.344 rounds to 2.5004 miles. The
// padding points are part of the count.
TEST_F(PointFilesTest, TheLapLengthComesFromThePointsWhenTheTrackHasNone) {
  struct Case {
    int lines;      // the file's lines: one fewer points read, then padded
    size_t points;  // after the padding
    double miles;
  } cases[] = {{4024, 4024, 2.5004}, {5001, 5002, 3.1081}};
  for (const Case& c : cases) {
    WriteText(MapFile("long.csv"), PointLines(c.lines));
    // The length must go back to 0 in each pass, or the second file would keep the length found
    // for the first.
    TrackData.Length = 0;
    ASSERT_TRUE(Load(MapFile("long.csv")));
    ASSERT_EQ(TrackPoints.size(), c.points) << c.lines;
    EXPECT_DOUBLE_EQ(TrackData.Length, c.miles) << c.lines;
    // The circle track is rebuilt from it.
    EXPECT_EQ(CircleTrackPoints.size(), static_cast<size_t>(std::llround(c.miles * kMetresPerMile))) << c.lines;
  }
  // A length the track definition gives is kept.
  WriteText(MapFile("long.ini"), "[Track]\nLength=2\n");
  // TrackData.Length still holds 3.1081 from the loop, so the 2 checked next can only come from
  // the ini file.
  ASSERT_TRUE(Load(MapFile("long.csv")));
  EXPECT_EQ(TrackData.Length, 2);
}

TEST_F(PointFilesTest, LapLengthRoundsToFourDecimals) {
  // 4,023 points make 2.4998 miles, 5,000 points 3.1069 (one ahead: a file
  // of n + 1 lines whose n points are a multiple of 3 plus 1).
  struct Case {
    int points;
    double miles;
  } cases[] = {{4023, 2.4998}, {5000, 3.1069}};
  for (const Case& c : cases) {
    // The points are all zero, since only their number matters for the length.
    std::vector<TTrackArray> P(static_cast<size_t>(c.points));
    TrackPoints = P;
    TrackData.Length = 0;
    TMapViewState Other;  // another window takes the shared lists as they are
    ASSERT_TRUE(LoadTrackFile(Other, "", Hooks));
    EXPECT_DOUBLE_EQ(TrackData.Length, c.miles) << c.points;
    // The lists are taken without padding on this path: 4,023 and 5,000 are not of the form 3k + 1
    // and stay as they are.
    EXPECT_EQ(TrackPoints.size(), static_cast<size_t>(c.points));
  }
}

TEST_F(PointFilesTest, ACommaLocaleReadsTheSamePoints) {
  WriteText(MapFile("road.csv"), "a,12.5,100.25,-30.75\nb,13.5,101.25,-31.75\nc,0,0,0\n");
  ASSERT_TRUE(Load(MapFile("road.csv")));
  const std::vector<TTrackArray> Plain = TrackPoints;
  // The name is copied into a string because a later setlocale call may overwrite the text its
  // result points to.
  const std::string Saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!UseCommaLocale()) GTEST_SKIP() << "no decimal-comma locale installed";
  ASSERT_TRUE(Load(MapFile("road.csv")));
  // The locale goes back before the comparisons, since a failing ASSERT_EQ leaves the test at once
  // and would carry the comma locale into the tests after it.
  std::setlocale(LC_NUMERIC, Saved.c_str());
  ASSERT_EQ(TrackPoints.size(), Plain.size());
  for (size_t i = 0; i < Plain.size(); ++i) {
    EXPECT_EQ(TrackPoints[i].Distance, Plain[i].Distance);
    EXPECT_EQ(TrackPoints[i].Y, Plain[i].Y);
  }
  // Under a decimal-comma locale a reader that follows the locale would stop at the point and give
  // 100. Checking the literal value also catches a fraction lost in both loads.
  EXPECT_EQ(TrackPoints[0].X, 100.25);
}

// The old lines and sections are dropped only when a control line was set before the load and
// differs from the one in force after it. An empty one counts as no change, so the data stays.
TEST_F(PointFilesTest, NewControlLinesVoidTheOldLinesAndSections) {
  WriteText(MapFile("road.csv"), PointLines(8));
  struct Case {
    const char* what;
    std::string before;  // the control line before the load
    bool voided;
  } cases[] = {
      {"another control line", "SF", true},
      {"the same control lines", "T1", false},
      {"no control line before", "", false},
  };
  for (const Case& c : cases) {
    TrackData = TTrackData{};
    TrackData.Length = 1;
    TrackData.ControlLine = c.before;
    TrackData.PitControlLine = "P1";
    TrackData.TimeLines = {Line("T1", 0), Line("T2", 500)};
    TrackData.SectionList = {Section("S1", 0.3, "T1", "T2", "S", 500)};
    // The start is set to 0 so that the reset to -1, which marks a distance not yet derived, can
    // be seen.
    TrackData.SectionList[0].StartDistance = 0;
    TrackData.Sections = 1;
    ASSERT_TRUE(Load(MapFile("road.csv"))) << c.what;
    EXPECT_EQ(TrackData.TimeLines.empty(), c.voided) << c.what;
    EXPECT_EQ(TrackData.SectionList.empty(), c.voided) << c.what;
    if (c.voided) {
      EXPECT_EQ(TrackData.Sections, 0) << c.what;
      EXPECT_EQ(TrackData.TrackDefinition, "X") << c.what;
    } else {
      EXPECT_EQ(TrackData.SectionList[0].StartDistance, -1) << c.what << ": distances are derived anew";
    }
  }
}

TEST_F(PointFilesTest, AUserDefinedTrackTakesItsSectionDistancesFromItsLines) {
  WriteText(MapFile("road.csv"), PointLines(8));
  WriteText(MapFile("road.ini"),
            "[Track]\nCustomDefined=1\nControlLine=T1\nPitControlLine=P1\nSections=2\nLength=2\n"
            "[Sections]\nSection_0=S1\nSection_1=S2\n"
            "[S1]\nStart=T1\nEnd=T2\nType=S\n[S2]\nStart=T2\nEnd=T1\nType=S\n"
            "[Timelines]\nnumber=3\nLine_0=T1\nLine_1=T2\nLine_2=P1\n"
            "[T1]\nLapDistance=0\n[T2]\nLapDistance=1609.344\n[P1]\nLapDistance=0\nPit=1\n");
  // These match the control lines in the ini file, so the load sees no change of control line and
  // keeps the lines and sections it reads.
  TrackData.ControlLine = "T1";
  TrackData.PitControlLine = "P1";
  ASSERT_TRUE(Load(MapFile("road.csv")));
  const int32_t s1 = SectionAt("S1"), s2 = SectionAt("S2");
  // SectionAt gives an index that is used directly below, so a negative result must stop the test
  // first.
  ASSERT_GE(s1, 0);
  ASSERT_GE(s2, 0);
  EXPECT_EQ(TrackData.SectionList[s1].StartDistance, 0);
  EXPECT_EQ(TrackData.SectionList[s1].EndDistance, 1609.344);
  EXPECT_DOUBLE_EQ(TrackData.SectionList[s1].Length, 1);
  // Across the control line: the lap length is added.
  EXPECT_DOUBLE_EQ(TrackData.SectionList[s2].Length, 1);
  EXPECT_EQ(TrackData.ControlLineIndex, 0);
  EXPECT_EQ(TrackData.PitControlLineIndex, 2);
}

TEST_F(PointFilesTest, ArchivesAreExtractedSafely) {
  const std::string Outside = MapFile("outside");
  std::filesystem::create_directories(Outside);
  // Hooks.MapsFolder points at Folder, so the archives now unpack into "maps/". It lies beside
  // "outside", which makes "../outside/evil.csv" lead exactly there.
  Folder = MapFile("maps/");
  std::filesystem::create_directories(Folder);
  struct Case {
    const char* what;
    std::vector<TEntry> entries;
    std::vector<std::string> messages;  // beginnings of the messages shown
    size_t points;                      // 0: the previous map stays
    const char* mapFile;                // under the maps folder
  } cases[] = {
      {"a map and its pit lane", {{"road.csv", PointLines(8)}, {"road_Pit.csv", PointLines(5, 50)}}, {}, 7, "road.csv"},
      {"no CSV", {{"readme.txt", "x"}}, {"No mapfile in archive. Please select another file."}, 0, nullptr},
      {"a name out of the folder",
       {{"../outside/evil.csv", PointLines(5)}, {"good.csv", PointLines(5)}},
       {"Entries of "},
       4,
       "good.csv"},
      {"an absolute name", {{Outside + "/abs.csv", PointLines(5)}, {"good.csv", PointLines(5)}}, {"Entries of "}, 4, "good.csv"},
      {"a link", {{"link.csv", Outside + "/target.csv", S_IFLNK | 0777}}, {"Entries of ", "No mapfile"}, 0, nullptr},
  };
  for (const Case& c : cases) {
    Prompts.Clear();
    // A single placeholder point shows whether the load touched the list: the good archives give 4
    // or 7 points, a cleared list gives 0, and 1 means the previous map stayed.
    TrackPoints = {TTrackArray{}};
    const std::string Archive = Zip("pack.zip", c.entries);
    // The result is left unchecked because the cases differ in messages and points. The road.csv
    // of the first case is not removed by the test, so the "no CSV" case also shows that only the
    // archive's own entries count as a map.
    Load(Archive);
    const std::vector<std::string> Shown = Prompts.Messages();
    ASSERT_EQ(Shown.size(), c.messages.size()) << c.what;
    // rfind with position 0 matches only at the start of the text. The rest of a message varies
    // with the path and the entry names.
    for (size_t i = 0; i < Shown.size(); ++i) EXPECT_EQ(Shown[i].rfind(c.messages[i], 0), 0u) << c.what << ": " << Shown[i];
    if (c.points == 0) {
      EXPECT_EQ(TrackPoints.size(), 1u) << c.what << ": the previous map stays";
    } else {
      EXPECT_EQ(TrackPoints.size(), c.points) << c.what;
      EXPECT_EQ(TrackMapFile, Folder + c.mapFile) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_empty(Outside)) << c.what << ": nothing is written outside the folder";
  }
  // The refused entries are named.
  Prompts.Clear();
  Load(Zip("pack.zip", {{"../outside/evil.csv", PointLines(5)}, {"good.csv", PointLines(5)}}));
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_NE(Prompts.Messages()[0].find("../outside/evil.csv"), std::string::npos) << Prompts.Messages()[0];
  Prompts.Clear();
  Load(Zip("pack.zip", {{"link.csv", "/etc/passwd", S_IFLNK | 0777}}));
  ASSERT_FALSE(Prompts.Messages().empty());
  EXPECT_NE(Prompts.Messages()[0].find("link.csv"), std::string::npos) << Prompts.Messages()[0];
  // symlink_status looks at the link itself. A plain exists on the path would follow the link and
  // miss one whose target is absent.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Folder + "link.csv")));
}

TEST_F(PointFilesTest, AFileThatCannotBeOpenedFailsTheLoad) {
  const std::string Locked = MapFile("locked.csv");
  WriteText(Locked, PointLines(5));
  std::filesystem::permissions(Locked, std::filesystem::perms::none);
  // File permissions do not stop a privileged user such as root, so the test tries the file itself
  // and skips if it opens.
  if (std::ifstream(Locked).good()) GTEST_SKIP() << "running with rights that read any file";
  TrackPoints = {TTrackArray{}};
  EXPECT_FALSE(Load(Locked));
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Error loading track map!"});
  // A file that is there but cannot be opened clears the track, whereas a missing file with a
  // cancelled dialog leaves it alone.
  EXPECT_TRUE(TrackPoints.empty());
}

TEST_F(PointFilesTest, AMissingFileOpensLoadMap) {
  TrackPoints = {TTrackArray{}};
  WriteText(MapFile("road.csv"), PointLines(8));
  // Cancelled: the previous map stays.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::OpenFile));
  EXPECT_TRUE(Load(MapFile("gone.csv")));
  EXPECT_EQ(TrackPoints.size(), 1u);
  ASSERT_EQ(Prompts.Asked(TPromptKind::OpenFile).size(), 1u);
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Caption, "Load Track Map");
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile)[0].Shown, "") << "no file proposed that does not exist";
  // Chosen: the chosen file is loaded.
  Prompts.Expect(TPromptAnswer::OpenFile(MapFile("road_Pit.csv")));
  WriteText(MapFile("road_Pit.csv"), PointLines(5));
  // The same missing name now ends with the map of the chosen pit file: 8 track lines give 7
  // points and 5 pit lines give 4.
  EXPECT_TRUE(Load(MapFile("gone.csv")));
  EXPECT_EQ(TrackMapFile, MapFile("road.csv"));
  EXPECT_EQ(TrackPoints.size(), 7u);
  EXPECT_EQ(PitPoints.size(), 4u);
}

TEST_F(PointFilesTest, LoadMapMakesTheChoiceTheNewDefault) {
  std::filesystem::create_directories(MapFile("other"));
  WriteText(MapFile("other/road.csv"), PointLines(8));
  WriteText(MapFile("other/road_Pit.csv"), PointLines(5));
  CustomTrackRecord = "$T,old";
  TrackData.SectionList = {Section("S1", 0.3, "T1", "T2", "S")};
  TrackData.SectionList[0].LabelX = 5;
  PrimaryMapView.Refreshing = false;
  Prompts.Expect(TPromptAnswer::OpenFile(MapFile("other/road_Pit.csv")));
  LoadMap(PrimaryMapView, Hooks);
  // LoadMap stores the folder of the chosen file through Hooks.MapsFolder, then reports the same
  // folder to the registry and settings hooks, once each.
  EXPECT_EQ(Folder, MapFile("other/"));
  EXPECT_EQ(RegistryWrites, std::vector<std::string>{MapFile("other/")});
  EXPECT_EQ(SavedSettings, std::vector<std::string>{"road.csv|" + MapFile("other/")});
  EXPECT_EQ(TrackMapFile, MapFile("other/road.csv"));
  EXPECT_EQ(TrackPoints.size(), 7u);
  EXPECT_EQ(PitPoints.size(), 4u);
  EXPECT_TRUE(CustomTrackRecord.empty()) << "the next definition's text is offered again";
  EXPECT_FALSE(PrimaryMapView.Refreshing);
  EXPECT_FALSE(PrimaryMapView.ResizePending);
  EXPECT_TRUE(PrimaryMapView.RedrawTrack);
  // The dialog's file name is the track's file, although the pit file was chosen.
  EXPECT_EQ(PrimaryMapView.OpenDialogFileName, MapFile("other/road.csv"));
  EXPECT_TRUE(Prompts.Messages().empty());

  // A file chosen that is gone: the load fails and says so.
  Prompts.Expect(TPromptAnswer::OpenFile(MapFile("other/none.csv")));
  LoadMap(PrimaryMapView, Hooks);
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Could not find map file:" + MapFile("other/none.csv")});
  EXPECT_TRUE(PrimaryMapView.OpenDialogFileName.empty());
  EXPECT_EQ(TrackPoints.size(), 7u);
}

TEST_F(PointFilesTest, LoadMapOfAZipExtractsItBesideTheArchive) {
  const std::string Archive = Zip("pack.zip", {{"road.csv", PointLines(11)}, {"road_Pit.csv", PointLines(5)}});
  Prompts.Expect(TPromptAnswer::OpenFile(Archive));
  LoadMap(PrimaryMapView, Hooks);
  EXPECT_EQ(TrackMapFile, MapFile("road.csv"));
  EXPECT_EQ(TrackPoints.size(), 10u);
  EXPECT_EQ(PitPoints.size(), 4u);
  // An archive without a map: the dialog again; a cancel stops.
  const std::string Empty = Zip("empty.zip", {{"x.txt", "x"}});
  Prompts.Expect({TPromptAnswer::OpenFile(Empty), TPromptAnswer::Cancelled(TPromptKind::OpenFile)});
  LoadMap(PrimaryMapView, Hooks);
  // The prompts are not cleared in between, so the count covers both calls: one dialog for the
  // good archive, then two for the one without a map.
  EXPECT_EQ(Prompts.Asked(TPromptKind::OpenFile).size(), 3u);
  EXPECT_EQ(TrackPoints.size(), 10u);
}

TEST_F(PointFilesTest, LoadMapFromAnotherWindowReloadsThePrimaryMap) {
  WriteText(MapFile("road.csv"), PointLines(8));
  TMapViewState Extra;
  Extra.ImageWidth = 400;
  Extra.ImageHeight = 300;
  Prompts.Expect(TPromptAnswer::OpenFile(MapFile("road.csv")));
  // LoadMap is given only the extra window, yet the chosen name must land in PrimaryMapView, and
  // both windows share the track and pit lists. Screen points belong to a window, so Extra needs
  // its own set with one entry per shared point.
  LoadMap(Extra, Hooks);
  EXPECT_EQ(PrimaryMapView.OpenDialogFileName, MapFile("road.csv"));
  EXPECT_EQ(TrackPoints.size(), 7u);
  EXPECT_EQ(Extra.TrackScreenPoints.size(), 7u) << "the window draws the map just read";
  EXPECT_EQ(Extra.PitScreenPoints.size(), PitPoints.size());
}

}  // namespace
