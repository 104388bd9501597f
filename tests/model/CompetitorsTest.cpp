/*
 * Drives FindCompetitor, which searches LiveCompetitors by number, appends a car on request and
 * loads its settings from ini, text and picture files. Those files are read when a car is added or
 * when the reload argument is set, so the cases write files first and then add or reload. Class
 * filter, session code and run type are global or per-call inputs that change which car or file is
 * chosen. The remaining cases cover saving colours, counting cars that share a number, and
 * appending drivers.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "StandingsFixture.h"
#include "model/CarPicture.h"
#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/Settings.h"

namespace {

using CompetitorsTest = StandingsTest;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
const std::string kJpg = std::string("\xFF\xD8\xFF\xE0", 4) + "rest";
// The count constructor is needed for the zero bytes; a plain literal would end at the first one.
const std::string kBmp = "BM" + std::string(20, '\0');

TEST_F(CompetitorsTest, NewCarStartsInThePitWithItsInitialValues) {
  TTimeLine sfp{};
  sfp.Name = "SFP";
  TTimeLine pip{};
  pip.Name = "PIP";
  // The pit-in line and the pit section both sit at index 1, so a result of 1 must come from a
  // name match and cannot be mistaken for the fallbacks 0 and -1 tested below.
  TrackData.TimeLines = {sfp, pip};
  PitInLine = "PIP";
  TSectionData s1{};
  s1.Name = "S1";
  TSectionData pit{};
  pit.Name = "PIT";
  TrackData.SectionList = {s1, pit};

  ASSERT_EQ(FindCompetitor("7", -1, true, 4711), 0);
  const TCompetitorInfo& c = LiveCompetitors[0];
  EXPECT_EQ(c.Number, "7");
  EXPECT_EQ(c.CarNumber, "7");
  EXPECT_EQ(c.TransponderID, 4711);
  EXPECT_EQ(c.ClassIndex, -1);
  EXPECT_EQ(c.MarkerRank, -1);
  EXPECT_EQ(c.ElapsedTime, -1);
  EXPECT_EQ(c.StintMark, -1);
  EXPECT_EQ(c.Status, "IN PIT");
  EXPECT_EQ(c.Laps, 0);
  EXPECT_EQ(c.Live.LastTimeLine, 1);
  EXPECT_EQ(c.Live.CurrentSection, 1);
  EXPECT_TRUE(c.LapTimes.empty());

  // Without the pit-in line and the pit section: line 0 and section -1.
  ResetModel();
  // The reset has emptied the list that c referred to, so from here the car is reached through the
  // list again.
  ASSERT_EQ(FindCompetitor("8", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].Live.LastTimeLine, 0);
  EXPECT_EQ(LiveCompetitors[0].Live.CurrentSection, -1);
}

TEST_F(CompetitorsTest, SearchRules) {
  // Cars in list order: 7 (class 0), 7 (class 1), 9 (no class), 7 (no class).
  const std::pair<const char*, int32_t> cars[] = {{"7", 0}, {"7", 1}, {"9", -1}, {" 7", -1}};
  for (const auto& [number, cls] : cars) {
    // The cars are pushed directly because this sets a class index and keeps the leading blank of
    // " 7", neither of which the cases could rely on after an add through FindCompetitor.
    TCompetitorInfo c{};
    c.Number = number;
    c.CarNumber = number;
    c.ClassIndex = cls;
    LiveCompetitors.push_back(c);
  }
  struct Case {
    const char* number;
    int32_t classFilter;
    int32_t index;
  };
  const Case cases[] = {
      {"7", 1, 1},                   // the class-1 car
      {"7", 0, 0},    {"7", -1, 1},  // any class: the later of the two
      {"9", 5, 2},                   // a car without class matches every filter
      {" 7", -1, 3},                 // untrimmed, exact
      {"07", -1, -1}, {"   ", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindCompetitor(c.number, c.classFilter), c.index) << c.number << " class " << c.classFilter;
  }
  EXPECT_EQ(FindCompetitor("   ", -1, true), -1) << "a blank number is never appended";
  EXPECT_EQ(LiveCompetitors.size(), 4u);

  // The value -9 is neither an index nor the "not found" result, so a slot that was left unwritten
  // would show.
  std::array<int32_t, 2> two{-9, -9};
  EXPECT_EQ(FindCompetitorsByNumber("7", two, -1), 2);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[1], 1);
  LiveCompetitors[3].Number = "7";
  // Cars 0, 1 and 3 now match, but the array holds two. The result is the number of matches, not
  // of entries written, so a caller must limit its reads to the size of its array.
  EXPECT_EQ(FindCompetitorsByNumber("7", two, -1), 3) << "counts beyond the room it has";
  EXPECT_EQ(two[1], 1);
  std::array<int32_t, 4> four{};
  // Filter 1 leaves out car 0 (class 0) and keeps car 1 (class 1) and car 3, which has no class
  // and so passes each filter.
  EXPECT_EQ(FindCompetitorsByNumber("7", four, 1), 2);
  EXPECT_EQ(four[0], 1);
  EXPECT_EQ(four[1], 3);
}

// Numbers that share their first character, or their length, stay apart; a
// renamed car is found by its new number only.
TEST_F(CompetitorsTest, NumbersAlikeAndRenamedCars) {
  // "70" appears at index 1 and again at index 5, so that the later one has to win until it is
  // renamed.
  for (const char* number : {"71", "70", "7", "170", "17", "70"}) {
    TCompetitorInfo c{};
    c.Number = number;
    c.CarNumber = number;
    c.ClassIndex = -1;
    LiveCompetitors.push_back(c);
  }
  const std::pair<const char*, int32_t> cases[] = {
      {"71", 0}, {"70", 5}, {"7", 2}, {"170", 3}, {"17", 4}, {"1", -1}, {"07", -1}, {"710", -1}, {"", -1},
  };
  for (const auto& [number, index] : cases) EXPECT_EQ(FindCompetitor(number), index) << number;
  // Number is assigned directly and nothing tells the search about it. Whatever the search may
  // remember about numbers has to be checked against the current field, or "70" would still lead
  // to index 5.
  LiveCompetitors[5].Number = "77";
  EXPECT_EQ(FindCompetitor("70"), 1) << "the earlier car once the later one is renamed";
  EXPECT_EQ(FindCompetitor("77"), 5);
  LiveCompetitors[0].Number = "77";
  EXPECT_EQ(FindCompetitor("77"), 5) << "the later of two cars renamed alike";
  EXPECT_EQ(FindCompetitor("71"), -1);
}

TEST_F(CompetitorsTest, PlainLookUpReadsNoFile) {
  ASSERT_EQ(FindCompetitor("5", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].PrevBestTime, 0);
  WriteFile("PracticeTimes.ini", "[5]\nPracticeTime=91234\n");
  EXPECT_EQ(FindCompetitor("5", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].PrevBestTime, 0) << "the files are read only on adding or reload";
  // The last argument asks for a reload: the car is found as before, but its files are read again
  // and the practice time arrives.
  EXPECT_EQ(FindCompetitor("5", -1, false, 0, true), 0);
  EXPECT_EQ(LiveCompetitors[0].PrevBestTime, 91234);
  // A reload on its own does not append; an unknown number still gives -1 and the list keeps its
  // one car.
  EXPECT_EQ(FindCompetitor("6", -1, false, 0, true), -1);
  EXPECT_TRUE(LiveCompetitors.size() == 1);
}

TEST_F(CompetitorsTest, CarColoursAndGraphStyle) {
  DefaultCarColor = 0x112233;
  // Car 12 has its own section without GraphSize, which therefore becomes -1. Car 13 has no
  // section, so it takes PenColor 99 from "default" and its body colour from DefaultCarColor.
  WriteFile("CarColors.ini",
            "[default]\nPenColor=99\n"
            "[12]\nSelected=1\nCarColor=255\nPenColor=65280\nGraphColor=3\nGraphShape=2\nGraphWidth=4\n");
  ASSERT_EQ(FindCompetitor("12", -1, true), 0);
  const TCompetitorInfo& a = LiveCompetitors[0];
  EXPECT_TRUE(a.Selected);
  EXPECT_EQ(a.CarColor, 255u);
  EXPECT_EQ(a.PenColor, 65280u);
  EXPECT_EQ(a.GraphColor, 3);
  EXPECT_EQ(a.GraphShape, 2);
  EXPECT_EQ(a.GraphSize, -1);
  EXPECT_EQ(a.GraphWidth, 4);

  ASSERT_EQ(FindCompetitor("13", -1, true), 1);
  const TCompetitorInfo& b = LiveCompetitors[1];
  EXPECT_FALSE(b.Selected);
  EXPECT_EQ(b.CarColor, 0x112233u);
  EXPECT_EQ(b.PenColor, 99u);
  EXPECT_EQ(b.GraphColor, -1);

  // The outline default of the "default" section depends on DefaultCarColor.
  WriteFile("CarColors.ini", "");
  // With no file value, a default car colour of 0 gives a white outline, and the non-zero colour 5
  // gives outline 0.
  const std::pair<uint32_t, uint32_t> pens[] = {{0, 0xFFFFFF}, {5, 0}};
  for (const auto& [carColor, pen] : pens) {
    DefaultCarColor = carColor;
    // Add and reload are both set: the first round appends car 20, and the second finds it and has
    // to work out its colours anew.
    const int32_t i = FindCompetitor("20", -1, true, 0, true);
    EXPECT_EQ(LiveCompetitors[i].PenColor, pen) << carColor;
  }
}

TEST_F(CompetitorsTest, RunTypeColourFileWinsOnlyWithASessionCode) {
  WriteFile("CarColors.ini", "[3]\nCarColor=1\n");
  WriteFile("CarColorsQ.ini", "[3]\nCarColor=2\n");
  LiveSession.RunType = "Q";
  struct Case {
    const char* code;
    uint32_t color;
  };
  // Both files hold car 3. Codes of zero and two characters still use CarColors.ini; the
  // three-character code switches to CarColorsQ.ini, named after the run type.
  const Case cases[] = {{"", 1}, {"AB", 1}, {"ABC", 2}};
  for (const auto& c : cases) {
    LiveSession.SessionCode = c.code;
    const int32_t i = FindCompetitor("3", -1, true, 0, true);
    EXPECT_EQ(LiveCompetitors[i].CarColor, c.color) << c.code;
  }
}

TEST_F(CompetitorsTest, SaveCarColorsWritesWhereTheColoursAreRead) {
  LiveSession.SessionCode = "S2026";
  LiveSession.RunType = "R";
  WriteFile("CarColorsR.ini", "[44]\nCarColor=7\nGraphWidth=3\n[45]\nCarColor=8\n");
  const int32_t i = FindCompetitor("44", -1, true);
  ASSERT_EQ(LiveCompetitors[i].CarColor, 7u);
  LiveCompetitors[i].CarColor = 0x0000FF;
  LiveCompetitors[i].PenColor = 0x00FF00;
  LiveCompetitors[i].GraphWidth = -1;
  // Zero is a real graph colour and must be written; only -1 stands for "not set" and drops the
  // key.
  LiveCompetitors[i].GraphColor = 0;
  SaveCarColors(LiveCompetitors[i]);
  EXPECT_FALSE(Exists("CarColors.ini"));

  // A restart reads the saved colour back.
  ResetModel();
  // The code and run type decide which file is read, so they are set again before the lookup;
  // otherwise the colours saved in CarColorsR.ini would not be the ones sought.
  LiveSession.SessionCode = "S2026";
  LiveSession.RunType = "R";
  const int32_t j = FindCompetitor("44", -1, true);
  EXPECT_EQ(LiveCompetitors[j].CarColor, 0x0000FFu);
  EXPECT_EQ(LiveCompetitors[j].PenColor, 0x00FF00u);
  EXPECT_EQ(LiveCompetitors[j].GraphWidth, -1) << "a width of -1 removes the key";
  EXPECT_EQ(LiveCompetitors[j].GraphColor, 0);
  const std::string text = ReadFile("CarColorsR.ini");
  EXPECT_EQ(text.find("GraphWidth"), std::string::npos) << text;
  EXPECT_NE(text.find("[45]"), std::string::npos) << "other cars are kept";
}

TEST_F(CompetitorsTest, SaveCarColorsOmitsTheDefaultColour) {
  DefaultCarColor = 0x333333;
  TCompetitorInfo c{};
  c.Number = "9";
  c.CarColor = 0x333333;
  // Selected gives the save something to write. Without it, the missing colour keys would prove
  // little, as an absent file would pass those checks too.
  c.Selected = true;
  c.GraphColor = c.GraphShape = c.GraphSize = c.GraphWidth = -1;
  SaveCarColors(c);
  const std::string text = ReadFile("CarColors.ini");
  EXPECT_EQ(text.find("CarColor"), std::string::npos) << text;
  EXPECT_EQ(text.find("PenColor"), std::string::npos) << text;
  EXPECT_NE(text.find("Selected=1"), std::string::npos) << text;
  // A car without a number has no section to go to, so saving it must leave the emptied file
  // empty.
  c.Number.clear();
  WriteFile("CarColors.ini", "");
  SaveCarColors(c);
  EXPECT_EQ(ReadFile("CarColors.ini"), "");
}

TEST_F(CompetitorsTest, FuelEconomyPracticeTimeAndPoints) {
  // Car 31 combines two sections: Green 4.5 comes from the general one, Yellow 9.25 and Capacity
  // 20 from its own. Car 32 has no section, so it gets yellow 7 and the global FuelCapacity of
  // 18.5.
  WriteFile("FuelEconomy.ini", "[FuelEconomy]\nPaceLaps=3\nGreen=4.5\n[Car_31]\nYellow=9.25\nCapacity=20\n");
  WriteFile("PracticeTimes.ini", "[31]\nPracticeTime=88500\n");
  FuelCapacity = 18.5;
  ASSERT_EQ(FindCompetitor("31", -1, true), 0);
  const TCompetitorInfo& c = LiveCompetitors[0];
  // PaceLaps belongs to the session, not the car, yet it is set as a side effect of loading a
  // car's fuel values.
  EXPECT_EQ(LiveSession.PaceLaps, 3);
  EXPECT_DOUBLE_EQ(c.FuelEconomyGreen, 4.5);
  EXPECT_DOUBLE_EQ(c.FuelEconomyYellow, 9.25);
  EXPECT_DOUBLE_EQ(c.FuelCapacity, 20);
  EXPECT_EQ(c.PrevBestTime, 88500);
  ASSERT_EQ(FindCompetitor("32", -1, true), 1);
  EXPECT_DOUBLE_EQ(LiveCompetitors[1].FuelEconomyYellow, 7);
  EXPECT_DOUBLE_EQ(LiveCompetitors[1].FuelCapacity, 18.5);
}

TEST_F(CompetitorsTest, PointsSearchClassSectionThenCurrentPoints) {
  WriteFile("CurrentPoints.Txt", "[GT]\nAnna Berg=50\n7=40\n[CurrentPoints]\nCarl=30\n7=20\n12=10\n");
  // The order of these two calls matters: PROTO becomes class 0 and GT class 1, the indexes used
  // in the table below.
  FindRaceClass("PROTO", true);
  FindRaceClass("GT", true);
  struct Case {
    const char* number;
    const char* driver;
    const char* first;
    const char* last;
    int32_t cls;
    int32_t points;
  };
  // Within a section a name beats the number: Carl gets 30 although his car 7 is listed with 20.
  // Car 99 is in neither section and ends with 0.
  const Case cases[] = {
      {"7", "", "Anna", "Berg", 1, 50},  // full name in the class section
      {"7", "", "", "", 1, 40},          // number in the class section
      {"7", "", "", "", 0, 20},          // no PROTO section: the general one
      {"7", "Carl", "", "", -1, 30},     // driver name first
      {"12", "", "", "", -1, 10},       {"99", "", "", "", 1, 0},
  };
  for (const auto& c : cases) {
    LiveCompetitors.clear();
    TCompetitorInfo car{};
    car.Number = c.number;
    car.CarNumber = c.number;
    car.DriverName = c.driver;
    car.FirstName = c.first;
    car.LastName = c.last;
    car.ClassIndex = c.cls;
    LiveCompetitors.push_back(car);
    // The car was pushed with its names and class already set, so a reload is what triggers the
    // points search; adding by number would have searched before they were known.
    FindCompetitor(c.number, -1, false, 0, true);
    EXPECT_EQ(LiveCompetitors[0].Points, c.points) << c.number << " " << c.driver << c.first;
  }
}

TEST_F(CompetitorsTest, PpsGetsNoPerCarSettings) {
  WriteFile("PracticeTimes.ini", "[PPS]\nPracticeTime=5\n");
  WriteFile("FuelEconomy.ini", "[FuelEconomy]\nPaceLaps=4\n");
  // Both files have values that would apply, so the zeros below show that this entry skips the
  // loading altogether, including the session-wide PaceLaps.
  ASSERT_EQ(FindCompetitor("PPS", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].PrevBestTime, 0);
  EXPECT_EQ(LiveSession.PaceLaps, 0);
}

TEST_F(CompetitorsTest, NumberPicturesByExtensionOrder) {
  struct Case {
    const char* name;
    bool section;
    std::vector<std::pair<std::string, std::string>> files;
    const char* expected;  // file name under CarNumbers/, "" for none
  };
  const Case cases[] = {
      {"with section: bmp first", true, {{"5.png", kPng}, {"5.bmp", kBmp}}, "5.bmp"},
      {"without section: png first", false, {{"5.jpg", kJpg}, {"5.png", kPng}, {"5.bmp", kBmp}}, "5.png"},
      {"without section: jpg before bmp", false, {{"5.jpg", kJpg}, {"5.bmp", kBmp}}, "5.jpg"},
      {"damaged png leaves no picture", false, {{"5.png", "not a picture"}, {"5.bmp", kBmp}}, ""},
      {"no file", true, {}, ""},
  };
  for (const auto& c : cases) {
    ResetModel();
    // The pictures of the previous case have to go, or a leftover 5.bmp would win in a later one.
    // remove_all accepts a folder that does not exist yet.
    std::filesystem::remove_all(dir_ / "CarNumbers");
    // Only the presence of a section for car 5 matters here: it moves bmp to the front of the
    // extension order.
    WriteFile("CarColors.ini", c.section ? "[5]\nCarColor=1\n" : "");
    for (const auto& [name, bytes] : c.files) WriteFile("CarNumbers/" + name, bytes);
    ASSERT_EQ(FindCompetitor("5", -1, true), 0);
    const TCarPicture* picture = CarPictureOf(LiveCompetitors[0]);
    // An empty expected name means no picture. In the damaged case a good 5.bmp lies beside the
    // bad 5.png, so the search ends at the first file that exists and does not fall back to the
    // next extension.
    if (*c.expected == 0) {
      EXPECT_EQ(picture, nullptr) << c.name;
    } else {
      ASSERT_NE(picture, nullptr) << c.name;
      EXPECT_EQ(picture->FileName, (dir_ / "CarNumbers" / c.expected).string()) << c.name;
    }
  }
}

TEST_F(CompetitorsTest, BitmapKeyIsTheOnlyFileTried) {
  WriteFile("CarNumbers/6.png", kPng);
  WriteFile("pics/six.bmp", kBmp);
  // Each car also has a good picture under CarNumbers/. Car 6 must still show the file named by
  // its key, and car 7, whose key names a missing file, must show nothing.
  WriteFile("CarColors.ini", "[6]\nbitmap=" + (dir_ / "pics/six.bmp").string() + "\n[7]\nbitmap=/nonexistent/x.bmp\n");
  ASSERT_EQ(FindCompetitor("6", -1, true), 0);
  ASSERT_NE(LiveCompetitors[0].CarImage, nullptr);
  EXPECT_EQ(CarPictureOf(LiveCompetitors[0])->FileName, (dir_ / "pics/six.bmp").string());
  WriteFile("CarNumbers/7.png", kPng);
  ASSERT_EQ(FindCompetitor("7", -1, true), 1);
  EXPECT_EQ(LiveCompetitors[1].CarImage, nullptr);

  // On reload, a bitmap key that now names a missing file leaves the car
  // without a picture rather than with the one loaded before.
  WriteFile("CarColors.ini", "[6]\nbitmap=" + (dir_ / "pics/gone.bmp").string() + "\n");
  ASSERT_EQ(FindCompetitor("6", -1, false, 0, true), 0);
  EXPECT_EQ(LiveCompetitors[0].CarImage, nullptr);
}

// Kept at namespace scope so that the message lambda, which captures nothing, can append to it.
std::vector<std::string> gMessages;

TEST_F(CompetitorsTest, UnreadableJpgOfACarWithColoursIsReported) {
  gMessages.clear();
  CarPictureMessage = [](const std::string& text) { gMessages.push_back(text); };
  WriteFile("CarColors.ini", "[8]\nCarColor=1\n");
  WriteFile("CarNumbers/8.jpg", "garbage");
  WriteFile("CarNumbers/9.jpg", "garbage");
  FindCompetitor("8", -1, true);
  FindCompetitor("9", -1, true);  // no colour section: silent
  // The hook is global, so it is cleared before the first ASSERT; a failure there leaves the test
  // at once and would otherwise keep the hook set for later tests.
  CarPictureMessage = nullptr;
  ASSERT_EQ(gMessages.size(), 1u);
  EXPECT_EQ(gMessages[0], "Could not load " + (dir_ / "CarNumbers/8.jpg").string());
  EXPECT_EQ(LiveCompetitors[0].CarImage, nullptr);
}

TEST_F(CompetitorsTest, PicturePathStaysInsideThePicturesFolder) {
  // A feed number that spells a path must not reach outside "CarNumbers/".
  WriteFile("secret.png", kPng);
  // secret.png lies one level above CarNumbers/, just where the raw number would lead if it were
  // joined to the folder unchanged.
  ASSERT_EQ(FindCompetitor("../secret", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].CarImage, nullptr);
  // The slash turns into an underscore, giving ".._secret.png" inside the folder. Finding it on
  // reload shows that the number is rewritten, not merely refused.
  WriteFile("CarNumbers/.._secret.png", kPng);
  ASSERT_EQ(FindCompetitor("../secret", -1, false, 0, true), 0);
  ASSERT_NE(LiveCompetitors[0].CarImage, nullptr);
  EXPECT_EQ(CarPictureOf(LiveCompetitors[0])->FileName, (dir_ / "CarNumbers/.._secret.png").string());
}

TEST_F(CompetitorsTest, ReloadImportsTheEntryListOfTheCarsClass) {
  // The driver count, 1 here, is followed by four fields for each driver: name, town, nationality
  // and grade.
  WriteFile("GT.txt", "No|a|b|Team|Make|Sponsor|Drivers\n21|x|y|Green Team|Orva|Acme|1|C. Three|Town|DE|Silver\n");
  ASSERT_EQ(FindCompetitor("21", -1, true), 0);
  EXPECT_EQ(LiveCompetitors[0].TeamName, "") << "a new car has no class yet";
  LiveCompetitors[0].ClassName = "GT";
  // The class name picks GT.txt, so the import can only happen on this reload, after ClassName has
  // been set.
  ASSERT_EQ(FindCompetitor("21", -1, false, 0, true), 0);
  EXPECT_EQ(LiveCompetitors[0].TeamName, "Green Team");
  ASSERT_EQ(LiveCompetitors[0].Drivers.size(), 1u);
  EXPECT_EQ(LiveCompetitors[0].Drivers[0].Grade, "Silver");
}

TEST_F(CompetitorsTest, AddDriverFindsOrAppends) {
  TCompetitorInfo c{};
  // The result is the driver's index in the list, whether found or appended, so a repeated name
  // returns its first index and the list does not grow.
  EXPECT_EQ(AddDriver("A. Smith", c), 0);
  EXPECT_EQ(AddDriver("B. Jones", c), 1);
  EXPECT_EQ(AddDriver("A. Smith", c), 0);
  EXPECT_EQ(AddDriver("a. smith", c), 2) << "display names match exactly";
  ASSERT_EQ(c.Drivers.size(), 3u);
  EXPECT_EQ(c.Drivers[1].DisplayName, "B. Jones");
  EXPECT_TRUE(c.Drivers[1].Grade.empty());
}

}  // namespace
