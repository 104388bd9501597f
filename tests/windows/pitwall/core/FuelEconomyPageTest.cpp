// The fuel economy page without a window: the fill over real files, the
// checks and cross-computations of its boxes, save, reset, the grid's double
// click and cell looks, and the pre-race pit calculator.
#include "windows/pitwall/core/FuelEconomyPage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/Numeric.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "platform/ini/IniFile.h"
#include "tests/support/ScriptedPrompts.h"
#include "windows/pitwall/core/FuelEconomy.h"
#include "FuelFixture.h"

namespace {

using FF = TFuelField;

// Works the fuel economy page as plain data: boxes indexed by TFuelField, a grid of texts and a
// few result strings, with scripted prompts in place of dialogs. Fill runs the page's show
// handler, which loads the grid from the cars and the real FuelEconomy.ini and also saves, so even
// showing the page writes the file and updates LiveCompetitors. Tests then edit boxes or cells and
// call the validate, save, reset, colour or calculator function. The model, the file and the
// page's texts are all shared state, so cars and files must be set up before Fill.
// PitCalculatorTest, further down, builds on this fixture with every box filled.
class FuelPageTest : public FuelFixture {
 protected:
  TFuelEconomyPage Page;
  TScriptedPrompts Prompts;

  // Opens the file anew on each call, so a check sees what is on disk at that moment.
  IniFile File() const { return IniFile(Path("FuelEconomy.ini")); }
  void Fill() { tabPitStopsShow(Page, Prompts); }
};

TEST_F(FuelPageTest, WithoutCarsTheGridHasItsTitlesAndOneEmptyRow) {
  Fill();
  ASSERT_EQ(Page.Grid.size(), 2u);
  EXPECT_EQ(Page.Grid[0], (std::array<std::string, 6>{"CLS", "Car", "Driver", "(mpg)", "(mpg)", "Capacity"}));
  EXPECT_EQ(Page.Grid[1], (std::array<std::string, 6>{}));
  EXPECT_EQ(Page.GreenUnits, "MPG");
  EXPECT_EQ(Page.PerLapUnits, "g/Lap");
  EXPECT_EQ(Page.CapacityUnits, "Gallons");
  // The three checks saved the defaults and the pace laps; no car appeared.
  EXPECT_EQ(File().ReadString("FuelEconomy", "Green", ""), "3.2000");
  EXPECT_EQ(File().ReadString("FuelEconomy", "Yellow", ""), "8.0000");
  EXPECT_EQ(File().ReadInteger("FuelEconomy", "PaceLaps", 0), 2);
  // The general section stands alone because the empty grid row names no car.
  EXPECT_EQ(File().ReadSections(), std::vector<std::string>{"FuelEconomy"});
  EXPECT_TRUE(LiveCompetitors.empty());
  EXPECT_TRUE(Prompts.Asked().empty());
}

TEST_F(FuelPageTest, ANewCarShowsItsValuesAndThePageItsDefaults) {
  TCompetitorInfo& Car = AddCar("12");
  Car.LastName = "Lee";
  Car.ClassName = "GTD";
  LiveSession.TrackLength = 2.5;
  LiveSession.SessionLaps = 200;
  Fill();
  ASSERT_EQ(Page.Grid.size(), 2u);
  // The car shows the built-in 3.25, 7 and 18.5, while the page's own boxes below show the page
  // defaults 3.2 and 8.
  EXPECT_EQ(Page.Grid[1], (std::array<std::string, 6>{"GTD", "12", "Lee", "3.25", "7.00", "18.50"}));
  EXPECT_EQ(Page[FF::FuelEconomy_G], "3.2000");
  EXPECT_EQ(Page[FF::FuelEconomy_Y], "8.0000");
  // One lap uses 2.5 / 3.2 = 0.78125 gallons.
  EXPECT_EQ(Page[FF::PerLap_G], "0.781");
  // A full tank covers 18.5 * 3.2 / 2.5 = 23.68 laps.
  EXPECT_EQ(Page[FF::PerTank_G], "23.68");
  // 200 laps at 3.2 mpg and 2 pace laps at 8 mpg use (62.5 + 0.25) * 2.5 = 156.875 gallons, or
  // 8.48 tanks. The first tank is loaded at the start, which leaves 7.48 stops.
  EXPECT_EQ(Page.StopsRequired, "7.5 stops");
  // The save put the grid's values into the car and its section, with a plan.
  EXPECT_DOUBLE_EQ(Car.FuelEconomyGreen, 3.25);
  EXPECT_EQ(File().ReadString("Car_12", "Yellow", ""), "7");
  // The plan uses the car's own 3.25 mpg, not the page's 3.2: 24 whole laps to a tank, counted
  // back from lap 200, give stops from lap 176 down to lap 8.
  EXPECT_EQ(Car.PitWindowLaps.size(), 8u);
}

TEST_F(FuelPageTest, ACarWithoutEconomyTakesThePageDefaults) {
  TCompetitorInfo& Car = AddCar("4");
  // The zeros are set after AddCar has filled in its values, so Fill meets a car with no usable
  // economy and has to take the page defaults.
  Car.FuelEconomyGreen = 0;
  Car.FuelEconomyYellow = 0;
  Fill();
  EXPECT_EQ(Page.Grid[1][3], "3.20");
  EXPECT_EQ(Page.Grid[1][4], "8.00");
  EXPECT_DOUBLE_EQ(Car.FuelEconomyGreen, 3.2);
}

TEST_F(FuelPageTest, MetricShowsLitresWithTheOneMpgFloorOnTheDefaults) {
  // The file must exist before AddCar and Fill read it. Both the general section and the car hold
  // 0.5 mpg, so the floor can be seen to act on one and not the other.
  WriteFile("FuelEconomy.ini", "[FuelEconomy]\r\nGreen=0.5\r\nYellow=7\r\n[Car_3]\r\nGreen=0.5\r\n");
  LiveSession.Metric = true;
  AddCar("3");
  Fill();
  EXPECT_EQ(Page.Grid[0][3], "(L/100Km)");
  EXPECT_EQ(Page.GreenUnits, "L/100Km");
  EXPECT_EQ(Page.DistanceUnits, "Km");
  EXPECT_EQ(Page.FuelFlowRateUnits, "L/s");
  // The default field reads 0.5 mpg as one mpg; the car's cell does not.
  EXPECT_EQ(Page[FF::FuelEconomy_G], "235.2000");
  // 235.2146 / 0.5 is 470.43 L/100Km; the cell keeps four significant digits and pads to two
  // decimals, hence 470.40.
  EXPECT_EQ(Page.Grid[1][3], "470.40");
  // 18.5 gallons are 70.03 litres. The cell rounds to three significant digits and shows 70.00,
  // while the capacity box keeps the full figure.
  EXPECT_EQ(Page.Grid[1][5], "70.00");
  EXPECT_EQ(Page[FF::Capacity], "70.0301183");
  // The default is saved from the box's rounded text, so 235.2 turns back into slightly more than
  // one mpg.
  EXPECT_NEAR(File().ReadFloat("FuelEconomy", "Green", 0), 235.21458432752723 / 235.2, 1e-9);
}

TEST_F(FuelPageTest, PerLapAndPerTankBoxesSetTheEconomy) {
  LiveSession.TrackLength = 2.5;
  Fill();
  struct Case {
    FF box;
    const char* text;
    const char* green;
    const char* yellow;
  };
  // Economy is recomputed from distance and fuel on a 2.5 mile track. Ten laps per tank give 10 *
  // 2.5 / 18.5 = 1.3514 mpg, and half a gallon per lap gives 2.5 / 0.5 = 5 mpg. The box of the
  // other flag colour keeps its value.
  const Case cases[] = {
      {FF::PerTank_G, "10", "1.3514", "8.0000"},
      {FF::PerTank_Y, "20", "3.2000", "2.7027"},
      {FF::PerLap_G, "0.5", "5.0000", "8.0000"},
      {FF::PerLap_Y, "1", "3.2000", "2.5000"},
  };
  for (const Case& c : cases) {
    // Both economies are set again for each case, since the previous case has overwritten one of
    // them.
    Page[FF::FuelEconomy_G] = "3.2";
    Page[FF::FuelEconomy_Y] = "8";
    Page[c.box] = c.text;
    // The flag marks the box as edited by the user. Only then does the box drive the economy, and
    // the check clears the flag afterwards.
    Page.changed = true;
    validateField(Page, c.box, Prompts);
    EXPECT_EQ(Page[FF::FuelEconomy_G], c.green) << c.text;
    EXPECT_EQ(Page[FF::FuelEconomy_Y], c.yellow) << c.text;
    EXPECT_FALSE(Page.changed);
  }
  // Without an edit the per-tank box is only rewritten from the economy.
  Page[FF::PerTank_G] = "10";
  validateField(Page, FF::PerTank_G, Prompts);
  EXPECT_EQ(Page[FF::FuelEconomy_G], "3.2000");
  EXPECT_EQ(Page[FF::PerTank_G], "23.68");
}

TEST_F(FuelPageTest, BoxesThatDoNotReadAsNumbers) {
  Fill();
  const std::string Before = ReadFile("FuelEconomy.ini");
  Page[FF::TotalLaps] = "x";
  validateField(Page, FF::TotalLaps, Prompts);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Value must be numeric");
  EXPECT_EQ(Page.Focus, FF::TotalLaps);
  // This text is a number but not a whole one, so it passes the first check and fails the integer
  // one, with a different message.
  Page[FF::TotalLaps] = "2.5";
  validateField(Page, FF::TotalLaps, Prompts);
  EXPECT_EQ(Prompts.Asked().back().Text, "'2.5' is not a valid integer value");
  EXPECT_EQ(LiveSession.SessionLaps, 0);
  // Another unreadable economy box takes the focus without a message.
  Page[FF::TotalLaps] = "100";
  Page[FF::FuelEconomy_Y] = "y";
  // The focus is cleared so that the next check can be seen to set it.
  Page.Focus = FF::None;
  // Checking one box also reads the others: the lap count is now valid, but the unreadable yellow
  // economy still stops the save.
  validateField(Page, FF::TotalLaps, Prompts);
  EXPECT_EQ(Page.Focus, FF::FuelEconomy_Y);
  EXPECT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(ReadFile("FuelEconomy.ini"), Before);
}

TEST_F(FuelPageTest, SaveTakesGridCellsOrThePageDefaults) {
  AddCar("1");
  AddCar("2");
  Fill();
  // Zero and negative cells count as not given, so the save takes 3.2 and 18.5 from the page's
  // boxes, while car 2's 4.5 is kept.
  Page.Grid[1][3] = "0";
  Page.Grid[1][5] = "-3";
  Page.Grid[2][3] = "4.5";
  ASSERT_TRUE(SaveFuelEconomy(Page));
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].FuelEconomyGreen, 3.2);
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].FuelCapacity, 18.5);
  EXPECT_DOUBLE_EQ(LiveCompetitors[1].FuelEconomyGreen, 4.5);
  EXPECT_EQ(File().ReadString("Car_2", "Green", ""), "4.5");
  // An empty cell ends the save: the file keeps its contents.
  const std::string Before = ReadFile("FuelEconomy.ini");
  Page.Grid[2][4] = "";
  // The first car's new value is valid and comes before the empty cell, yet it does not reach the
  // file either: a save that fails part way writes nothing to disk.
  Page.Grid[1][3] = "9";
  EXPECT_FALSE(SaveFuelEconomy(Page));
  EXPECT_EQ(ReadFile("FuelEconomy.ini"), Before);
}

TEST_F(FuelPageTest, SaveAddsACarTheGridNamesButTheListLacks) {
  AddCar("1");
  Fill();
  // The grid's car number decides which car a row is saved to; an unknown number is added to the
  // list and gets its own section.
  Page.Grid[1][1] = "77";
  ASSERT_TRUE(SaveFuelEconomy(Page));
  EXPECT_GE(FindCompetitor("77"), 0);
  EXPECT_TRUE(File().SectionExists("Car_77"));
}

TEST_F(FuelPageTest, ResetBacksTheFileUpAndPutsTheDefaultsInTheGrid) {
  AddCar("1");
  Fill();
  // This edit is not saved, so the backup must match the file and not the grid.
  Page.Grid[1][3] = "5.00";
  const std::string Saved = ReadFile("FuelEconomy.ini");
  ResetFuelEconomy(Page);
  EXPECT_FALSE(Exists("FuelEconomy.ini"));
  EXPECT_EQ(ReadFile("FuelEconomy.bak"), Saved);
  EXPECT_EQ(Page.Grid[1][3], Page[FF::FuelEconomy_G]);
  EXPECT_EQ(Page.Grid[1][5], Page[FF::Capacity]);
  // A car added before the next save gets the built-in defaults.
  EXPECT_DOUBLE_EQ(AddCar("9").FuelEconomyGreen, 3.25);
  // Reset without a file still fills the grid.
  Page.Grid[1][4] = "1";
  // The file is already gone here, so the reset has nothing to back up.
  ResetFuelEconomy(Page);
  EXPECT_EQ(Page.Grid[1][4], Page[FF::FuelEconomy_Y]);
}

TEST_F(FuelPageTest, DoubleClickOnTheCarSetsItsColoursAndOnTheClassItsDefaults) {
  TCompetitorInfo& A = AddCar("5");
  A.ClassName = "GTD";
  AddCar("6").ClassName = "P2";
  AddCar("7").ClassName = "GTD";
  Fill();
  // Column 1 holds the car numbers and row 1 is car 5. The first dialog sets the fill colour and
  // the second the text colour.
  Page.ActiveCol = 1;
  Page.ActiveRow = 1;
  Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
  Prompts.Expect(TPromptAnswer::ColorChoice(0xFFFFFF));
  EXPECT_TRUE(setCarColor(Page, Prompts));
  EXPECT_EQ(LiveCompetitors[0].CarColor, 0x0000FFu);
  EXPECT_EQ(LiveCompetitors[0].PenColor, 0xFFFFFFu);
  EXPECT_EQ(IniFile(Path("CarColors.ini")).ReadInteger("5", "CarColor", 0), 0x0000FF);
  // Cancelling the first dialog changes nothing.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  // Just one answer is queued, so cancelling the first dialog must also keep the second from
  // opening.
  EXPECT_FALSE(setCarColor(Page, Prompts));
  EXPECT_EQ(LiveCompetitors[0].CarColor, 0x0000FFu);
  EXPECT_TRUE(Prompts.AllAnswered());

  Page.Grid[1][3] = Page.Grid[2][3] = Page.Grid[3][3] = "1.00";
  Page.ActiveCol = 0;
  // Row 3 is car 7, of class GTD. Rows 1 and 3 share that class and take the page defaults; row 2
  // is P2 and keeps its 1.00.
  Page.ActiveRow = 3;
  EXPECT_TRUE(setCarColor(Page, Prompts));
  EXPECT_EQ(Page.Grid[1][3], Page[FF::FuelEconomy_G]);
  EXPECT_EQ(Page.Grid[2][3], "1.00");
  EXPECT_EQ(Page.Grid[3][3], Page[FF::FuelEconomy_G]);
  // Row 0 holds the titles, so there is no class to act on.
  Page.ActiveRow = 0;
  EXPECT_FALSE(setCarColor(Page, Prompts));
}

TEST_F(FuelPageTest, CellLooks) {
  AddCar("5").CarColor = 0x112233;
  LiveCompetitors[0].PenColor = 0x445566;
  AddCar("6");
  Fill();
  const TColor Font = 0;
  // The arguments after the page are column, then row. Row 1 is car 5, which has its own colours;
  // row 2 is car 6, which has none.
  const TFuelCellLook Car = sgdFuelEconomyCellLook(Page, 1, 1, Font);
  EXPECT_TRUE(Car.Custom);
  EXPECT_EQ(Car.Fill, 0x112233u);
  EXPECT_EQ(Car.Text, 0x445566u);
  EXPECT_FALSE(sgdFuelEconomyCellLook(Page, 1, 2, Font).Custom) << "default car colour: usual drawing";
  EXPECT_FALSE(sgdFuelEconomyCellLook(Page, 1, 0, Font).Custom);
  const TFuelCellLook Green = sgdFuelEconomyCellLook(Page, 3, 0, Font);
  EXPECT_EQ(Green.Fill, 0x00FF00u);
  EXPECT_EQ(Green.Caption, "(mpg)");
  // Column 4 is the yellow economy. Colours keep red in the lowest byte, so 0x00FFFF is yellow.
  EXPECT_EQ(sgdFuelEconomyCellLook(Page, 4, 2, Font).Fill, 0x00FFFFu);
  EXPECT_TRUE(sgdFuelEconomyCellLook(Page, 0, 1, Font).Custom);
  EXPECT_FALSE(sgdFuelEconomyCellLook(Page, 5, 1, Font).Custom);
}

TEST_F(FuelPageTest, ExportOfTheGridReadsBackAtTheShownPrecision) {
  TCompetitorInfo& Car = AddCar("12");
  Car.ClassName = "GTD";
  Car.DriverName = "Ann";
  // The file is written after the car was added, so Fill has to take these values from the
  // section. The grid shortens them to 3.46, 6.79 and 18.40, and the import can return no more
  // than that.
  WriteFile("FuelEconomy.ini", "[Car_12]\r\nGreen=3.4567\r\nYellow=6.789\r\nCapacity=18.4444\r\n");
  for (const bool Metric : {false, true}) {
    LiveSession.Metric = Metric;
    Fill();
    const std::string Csv = FuelEconomyGridCsv(Page);
    // Clearing the model makes sure that the values checked below come from the CSV text.
    ResetSessionModel();
    LiveSession.Metric = Metric;
    IniFile Ini;
    ImportFuelCsvText(Csv, Ini);
    ASSERT_EQ(LiveCompetitors.size(), 1u);
    EXPECT_EQ(LiveCompetitors[0].ClassName, "GTD");
    // Metric values are converted and rounded on the way out and converted again on the way in, so
    // they may drift further.
    const double Tolerance = Metric ? 0.01 : 0.005;
    EXPECT_NEAR(LiveCompetitors[0].FuelEconomyGreen, 3.46, Tolerance) << Metric;
    EXPECT_NEAR(LiveCompetitors[0].FuelEconomyYellow, 6.79, Tolerance) << Metric;
    EXPECT_NEAR(LiveCompetitors[0].FuelCapacity, 18.4, 0.05) << Metric;
    Car = AddCar("12");
    LiveCompetitors[0].ClassName = "GTD";
  }
}

TEST_F(FuelPageTest, ACommaLocaleWritesTextsTheModelReadsBack) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma locale";
  AddCar("12");
  LiveSession.TrackLength = 2.5;
  Fill();
  EXPECT_EQ(Page[FF::FuelEconomy_G], "3,2000");
  EXPECT_EQ(Page[FF::FuelEconomyTrackLength], "2,500");
  EXPECT_EQ(Page.Grid[1][3], "3,25");
  Page[FF::PerTank_G] = "10";
  Page.changed = true;
  validateField(Page, FF::PerTank_G, Prompts);
  EXPECT_EQ(Page[FF::FuelEconomy_G], "1,3514");
  EXPECT_EQ(File().ReadString("FuelEconomy", "Green", ""), "1,3514");
  // A car added now reads the file's defaults as numbers.
  std::setlocale(LC_NUMERIC, "C");
  // Car 13 has no section and takes the general default just saved; car 12 has one and keeps its
  // 3.25.
  EXPECT_DOUBLE_EQ(AddCar("13").FuelEconomyGreen, 1.3514);
  EXPECT_DOUBLE_EQ(AddCar("12").FuelEconomyGreen, 3.25);
}

// ---- The calculator --------------------------------------------------------

class PitCalculatorTest : public FuelPageTest {
 protected:
  // Fills every box the calculator reads, so a test blanks just what it wants asked.
  // MessagesThatEndTheCalculation also calls this between cases to restore the boxes.
  void SetUp() override {
    FuelPageTest::SetUp();
    LiveSession.TrackLength = 2.5;
    LiveSession.PaceLaps = 2;
    Page[FF::Capacity] = "18.5";
    Page[FF::FuelEconomy_G] = "3.25";
    Page[FF::FuelEconomy_Y] = "7";
    // A duration of zero means the race is set by its laps.
    Page[FF::RaceDuration] = "0";
    Page[FF::GreenLapTime] = "45";
    Page[FF::YellowLapTime] = "75";
    Page[FF::YellowLaps] = "20";
    Page[FF::TotalLaps] = "200";
    Page[FF::PitTime] = "30";
  }
};

TEST_F(PitCalculatorTest, LapsOnly) {
  // Differs from the 200 in the box on purpose: with laps alone, the calculation leaves the
  // session's lap count as it was.
  LiveSession.SessionLaps = 150;
  calculatePitWindows(Page, Prompts);
  EXPECT_TRUE(Prompts.Asked().empty()) << "every box filled: nothing asked";
  // (200 / 3.25 + 2 / 7) * 2.5 / 18.5 is 8.35 tanks, less the one at the start.
  EXPECT_EQ(Page.StopsRequired, "7.4 stops");
  // 200 laps of 45 s take 2:30:00, and 7.4 stops round up to 8 stops of 30 s, adding 4 minutes.
  EXPECT_EQ(Page.ETAGreen, "2:34:00.000");
  // 180 green laps of 45 s and 20 yellow laps of 75 s take 2:40:00. The yellow laps save fuel, so
  // 6.9 stops round up to 7, adding 3:30.
  EXPECT_EQ(Page.ETAYellow, "2:43:30.000");
  EXPECT_EQ(Page.TotalLapswYellow, "200L (6.9 PS)");
  EXPECT_EQ(Page[FF::TotalLaps], "200");
  EXPECT_EQ(LiveSession.SessionLaps, 150);
  // The box is in seconds, the global in milliseconds.
  EXPECT_EQ(PitStopTime, 30000);
  EXPECT_DOUBLE_EQ(FuelCapacity, 18.5);
}

TEST_F(PitCalculatorTest, ATimedRaceSetsTheSessionLaps) {
  Page[FF::TotalLaps] = "0";
  // This is the green finishing time of the 200 lap race above, 9240 s or 9240000 ms, so the lap
  // count must come out close to 200.
  Page[FF::RaceDuration] = "2:34:00";
  calculatePitWindows(Page, Prompts);
  EXPECT_TRUE(Prompts.Asked().empty());
  int32_t K = 0;
  ASSERT_TRUE(TryStrToInt(Page[FF::TotalLaps], K));
  EXPECT_EQ(LiveSession.SessionLaps, K);
  // The laps and their stops fill the duration without running past it by a lap.
  const int64_t Stops = int64_t(std::ceil((K / 3.25 + 2 / 7.0) * 2.5 / 18.5 - 1));
  EXPECT_LE(int64_t(K - 1) * 45000 + Stops * 30000, 9240000);
  EXPECT_GE(int64_t(K) * 45000 + Stops * 30000, 9240000 - 45000);
  EXPECT_FALSE(Page.ETAYellow.empty());
  EXPECT_NE(Page.TotalLapswYellow.find("L ("), std::string::npos);
}

TEST_F(PitCalculatorTest, LapsAndDurationWhereTheLapsComeFirst) {
  // 200 laps finish after about 2:34, well inside five hours, so the laps decide. Unlike the race
  // with laps only, this one stores them in the session.
  Page[FF::RaceDuration] = "5:00:00";
  calculatePitWindows(Page, Prompts);
  EXPECT_EQ(Page[FF::TotalLaps], "200");
  EXPECT_EQ(Page.StopsRequired, "7.4 stops");
  EXPECT_EQ(LiveSession.SessionLaps, 200);
  EXPECT_EQ(Page.TotalLapswYellow, "200L (6.9 PS)");
}

TEST_F(PitCalculatorTest, AsksForWhatIsMissing) {
  LiveSession.TrackLength = 0;
  Page[FF::Capacity] = "0";
  Page[FF::FuelEconomy_G] = "0";
  Page[FF::TotalLaps] = "0";
  // Answers are used up in the order of the questions: track length, capacity, green economy,
  // duration, laps. The yellow economy box is still filled and is not asked for.
  Prompts.Expect(TPromptAnswer::Input("2.5"));
  Prompts.Expect(TPromptAnswer::Input("18.5"));
  Prompts.Expect(TPromptAnswer::Input("3.25"));
  Prompts.Expect(TPromptAnswer::Input("0"));
  Prompts.Expect(TPromptAnswer::Input("0"));
  calculatePitWindows(Page, Prompts);
  EXPECT_TRUE(Prompts.AllAnswered());
  const auto& A = Prompts.Asked();
  // Five questions and one message: the two zeros at the end leave neither a distance nor a
  // duration.
  ASSERT_EQ(A.size(), 6u);
  EXPECT_EQ(A[0].Caption, "Track Length");
  EXPECT_EQ(A[0].Text, "Track Length (miles)");
  EXPECT_EQ(A[1].Text, "Fuel Tank Capacity (gallons)");
  EXPECT_EQ(A[2].Text, "Green Fuel Economy (mpg)");
  EXPECT_EQ(A[3].Text, "Race Duration (hh:mm:ss)");
  EXPECT_EQ(A[4].Text, "Race Length (Laps)");
  EXPECT_EQ(A[5].Text, "Race Distance or Duration must be entered");
  EXPECT_EQ(Page.Focus, FF::TotalLaps);
  EXPECT_EQ(Page[FF::FuelEconomyTrackLength], "2.500");
  EXPECT_DOUBLE_EQ(LiveSession.TrackLength, 2.5);
  EXPECT_DOUBLE_EQ(FuelCapacity, 18.5);
}

TEST_F(PitCalculatorTest, MessagesThatEndTheCalculation) {
  struct Case {
    const char* name;
    FF box;
    const char* text;
    std::vector<std::string> answers;
    const char* message;
  };
  const Case cases[] = {
      {"green economy", FF::FuelEconomy_G, "0", {"abc"}, "Invalid Green Fuel Economy abc"},
      {"yellow economy", FF::FuelEconomy_Y, "0", {"q"}, "Invalid Yellow Fuel Economy q"},
      {"green lap time", FF::GreenLapTime, "0", {"2:00:00", "0"}, "Green Lap Time must be entered"},
      {"green lap time left empty", FF::GreenLapTime, "", {"2:00:00", ""}, "Green Lap Time must be entered"},
  };
  for (const Case& c : cases) {
    // GoogleTest has already run SetUp once; running it again undoes the box changed by the
    // previous case.
    SetUp();
    Page[c.box] = c.text;
    // The lap time is needed when the race is set by time. With no laps the duration is asked
    // first, which is why these cases queue two answers.
    if (c.box == FF::GreenLapTime) Page[FF::TotalLaps] = "0";
    for (const std::string& a : c.answers) Prompts.Expect(TPromptAnswer::Input(a));
    calculatePitWindows(Page, Prompts);
    EXPECT_EQ(Prompts.Asked().back().Text, c.message) << c.name;
    EXPECT_TRUE(Page.StopsRequired.empty()) << c.name;
    // Clears the record, so that the next case's last message cannot be one from this case.
    Prompts.Clear();
  }
}

TEST_F(PitCalculatorTest, AnUnreadableBoxEndsItSilently) {
  // Unlike an empty or zero box, a text that cannot be read is not asked for again; the
  // calculation stops before any result is set.
  Page[FF::YellowLaps] = "many";
  calculatePitWindows(Page, Prompts);
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_TRUE(Page.ETAGreen.empty());
}

TEST_F(PitCalculatorTest, MetricBoxes) {
  LiveSession.Metric = true;
  // The same race as LapsOnly in litres and L/100Km. The results must match, and FuelCapacity must
  // come back in gallons.
  Page[FF::Capacity] = FuelGeneralText(18.5 * 3.7854118);
  Page[FF::FuelEconomy_G] = FuelGeneralText(235.21458432752723 / 3.25);
  Page[FF::FuelEconomy_Y] = FuelGeneralText(235.21458432752723 / 7);
  calculatePitWindows(Page, Prompts);
  EXPECT_EQ(Page.StopsRequired, "7.4 stops");
  EXPECT_EQ(Page.TotalLapswYellow, "200L (6.9 PS)");
  EXPECT_NEAR(FuelCapacity, 18.5, 1e-9);
}

}  // namespace
