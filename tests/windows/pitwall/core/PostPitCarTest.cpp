// The post-pit car settings without a window: the marker times, the team car
// put in front of the list, the car's fuel figures with their
// cross-computations, and Apply over a real "FuelEconomy.ini" followed by the
// fuel page's refill.
#include "windows/pitwall/core/PostPitCar.h"

#include <gtest/gtest.h>

#include "model/CompetitorRecords.h"
#include "model/LiveTrack.h"
#include "platform/ini/IniFile.h"
#include "tests/support/ScriptedPrompts.h"
#include "windows/pitwall/core/FuelEconomyPage.h"
#include "FuelFixture.h"

namespace {

using PF = TPostPitField;

class PostPitCarTest : public FuelFixture {
 protected:
  void SetUp() override {
    FuelFixture::SetUp();
    // The fuel figures below rest on this 2.5 mile lap: gallons a lap are 2.5 / mpg, and laps a
    // tank are capacity / gallons a lap.
    TrackData.Length = 2.5;
  }
  // GoogleTest builds a new fixture object for each test, so the boxes and the recorded prompts
  // start fresh there. Within one test they pile up, and later checks lean on what earlier steps
  // left behind.
  TPostPitCar W;
  TScriptedPrompts Prompts;
};

// The boxes hold seconds and the model holds milliseconds. The field passed in says which box was
// left: leaving the range box stores 5000 and fills the end with 30 + 5 = 35, while the start
// reaches PitStopTime when its own box is passed.
TEST_F(PostPitCarTest, MarkerTimes) {
  W[PF::PostPitStart] = "30";
  W[PF::PostPitRange] = "5";
  PostPitUpdateSettings(W, PF::PostPitRange);
  EXPECT_EQ(PitStopRange, 5000);
  EXPECT_EQ(W[PF::PostPitEnd], "35");
  PostPitUpdateSettings(W, PF::PostPitStart);
  EXPECT_EQ(PitStopTime, 30000);

  // An edited end works backwards into the range text, 40 - 30 = 10, without touching the stored
  // PitStopRange.
  W[PF::PostPitEnd] = "40";
  PostPitUpdateSettings(W, PF::PostPitEnd);
  EXPECT_EQ(W[PF::PostPitRange], "10");
  EXPECT_EQ(PitStopRange, 5000) << "the stored range follows when the range box is left";

  // The second marker follows the same sums with fractions: 20.5 + 4 = 24.5 forwards, then 30 -
  // 20.5 = 9.5 backwards.
  W[PF::PostPit2Start] = "20.5";
  W[PF::PostPit2Range] = "4";
  PostPitUpdateSettings(W, PF::PostPit2Range);
  EXPECT_EQ(W[PF::PostPit2End], "24.5");
  W[PF::PostPit2End] = "30";
  PostPitUpdateSettings(W, PF::PostPit2End);
  EXPECT_EQ(W[PF::PostPit2Range], "9.5");

  // A box that does not read as a number changes nothing.
  W[PF::PostPitStart] = "soon";
  PostPitUpdateSettings(W, PF::PostPitStart);
  EXPECT_EQ(PitStopTime, 30000);
  EXPECT_EQ(W[PF::PostPitEnd], "40");
}

TEST_F(PostPitCarTest, FormShowTakesTheCurrentValues) {
  PitStopTime = 25000;
  PitStopRange = 2500;
  // The team car's number selects the car whose figures fill the fuel boxes, so a competitor with
  // that number has to be in the model before the form shows.
  TeamCarInfo.Number = "12";
  TCompetitorInfo& Car = AddCar("12");
  Car.FuelCapacity = 18.5;
  PostPitFormShow(W, Prompts);
  EXPECT_EQ(W[PF::PostPitStart], "25");
  EXPECT_EQ(W[PF::PostPitRange], "2.5");
  EXPECT_EQ(W[PF::PostPitEnd], "27.5");
  EXPECT_EQ(W[PF::PostPitCar], "12");
  EXPECT_EQ(W[PF::CarNumber], "12");
  EXPECT_EQ(W.labMPG, "mpg");
  EXPECT_EQ(W.labGPL, "gal/Lap");
  EXPECT_EQ(W[PF::CustomFuelCapacity], "18.500");
  // At 3.25 mpg a lap takes 2.5 / 3.25 = 0.769 gallons, and 18.5 gallons last 18.5 * 3.25 / 2.5 =
  // 24.05 laps.
  EXPECT_EQ(W[PF::CustomGreenEconomy], "3.250");
  EXPECT_EQ(W[PF::CustomGreenPerLap], "0.769");
  EXPECT_EQ(W[PF::CustomGreenPerTank], "24.050");
  EXPECT_TRUE(Prompts.Asked().empty());
}

TEST_F(PostPitCarTest, TheTeamCarGoesInFront) {
  struct Case {
    const char* list;
    const char* number;
    const char* result;
  };
  // Numbers are compared whole and trimmed: "12" does not match inside "112", and " 12 " still
  // finds its entry. A number missing from the list is added, and an empty number leaves the list
  // alone.
  const Case cases[] = {{"5,12,7", "12", "12,5,7"}, {"12,7", "12", "12,7"},     {"5,12", " 12 ", "12,5"},
                        {"", "12", "12"},           {"112,12", "12", "12,112"}, {"5", "", "5"}};
  for (const Case& c : cases) EXPECT_EQ(TeamCarsWithFirst(c.list, c.number), c.result) << c.list;
  TeamCarNumbers = "5,12,7";
  W[PF::PostPitCar] = "12";
  // The reordered list comes back as the return value for the team car box; leaving the start box
  // returns an empty string.
  EXPECT_EQ(PostPitUpdateSettings(W, PF::PostPitCar), "12,5,7");
  EXPECT_EQ(PostPitUpdateSettings(W, PF::PostPitStart), "");
}

TEST_F(PostPitCarTest, FuelCrossComputations) {
  W[PF::CustomFuelCapacity] = "18.5";
  struct Case {
    PF box;
    const char* text;
    PF a;
    const char* aText;
    PF b;
    const char* bText;
  };
  // Each row edits one box and names the two that must follow. Ten laps on 18.5 gallons give 18.5
  // / 10 = 1.85 gallons a lap and 2.5 / 1.85 = 1.351 mpg. The rows share W, so this green economy
  // is still in its box after the loop.
  const Case cases[] = {
      {PF::CustomGreenEconomy, "3.25", PF::CustomGreenPerLap, "0.769", PF::CustomGreenPerTank, "24.050"},
      {PF::CustomGreenPerLap, "0.5", PF::CustomGreenEconomy, "5.000", PF::CustomGreenPerTank, "37.000"},
      {PF::CustomGreenPerTank, "10", PF::CustomGreenEconomy, "1.351", PF::CustomGreenPerLap, "1.850"},
      {PF::CustomYellowEconomy, "7", PF::CustomYellowPerLap, "0.357", PF::CustomYellowPerTank, "51.800"},
      {PF::CustomYellowPerTank, "37", PF::CustomYellowEconomy, "5.000", PF::CustomYellowPerLap, "0.500"},
  };
  for (const Case& c : cases) {
    W[c.box] = c.text;
    setCustomGreenEconomy(W, c.box, Prompts);
    EXPECT_EQ(W[c.a], c.aText) << c.text;
    EXPECT_EQ(W[c.b], c.bText) << c.text;
  }
  // Texts that are not numbers, and zeros, leave the boxes.
  W[PF::CustomGreenPerLap] = "0";
  // A zero cannot serve as a divisor, so the economy stays at 1.351 and no prompt appears. An
  // empty capacity, in contrast, is reported to the user.
  setCustomGreenEconomy(W, PF::CustomGreenPerLap, Prompts);
  EXPECT_EQ(W[PF::CustomGreenEconomy], "1.351");
  EXPECT_TRUE(Prompts.Asked().empty());
  W[PF::CustomFuelCapacity] = "";
  setCustomGreenEconomy(W, PF::CustomGreenEconomy, Prompts);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "Enter Fuel Capacity.");
}

TEST_F(PostPitCarTest, MetricBoxesShowAndTakeLitres) {
  LiveSession.Metric = true;
  W[PF::CustomFuelCapacity] = FuelFixedText(18.5 * kLitresPerGallon, 12, 3);  // 70.030
  // Metric economy is litres per 100 km, so it falls as mpg rises: about 235.215 / 72.374 = 3.25
  // mpg. Litres a lap are 0.769 gallons times 3.785, or 2.912, while laps a tank have no unit and
  // stay at 24.050.
  W[PF::CustomGreenEconomy] = "72.374";                                       // 3.25 mpg
  setCustomGreenEconomy(W, PF::CustomGreenEconomy, Prompts);
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Text, "72.374L/100Km=3.250mpg");
  EXPECT_EQ(W[PF::CustomGreenPerLap], "2.912");  // litres a lap
  EXPECT_EQ(W[PF::CustomGreenPerTank], "24.050");
  // 1.352 is already rounded, so the way back gives slightly less than 7 mpg and the text reads
  // 33.604, where exactly 7 mpg would give 33.602.
  W[PF::CustomYellowPerLap] = "1.352";
  setCustomGreenEconomy(W, PF::CustomYellowPerLap, Prompts);
  EXPECT_EQ(W[PF::CustomYellowEconomy], "33.604");  // 7 mpg
}

TEST_F(PostPitCarTest, AvailableAndUsed) {
  W[PF::CustomFuelCapacity] = "18.5";
  W[PF::CustomFuelUsed] = "4.5";
  // Used and available add up to the capacity: 18.5 - 4.5 = 14, then 18.5 - 10 = 8.5 the other
  // way. A text that does not parse returns false, prompts, and leaves the partner box as it was.
  EXPECT_TRUE(SetCustomFuelAvailable(W, PF::CustomFuelUsed, Prompts));
  EXPECT_EQ(W[PF::CustomFuelAvailable], "14.000");
  W[PF::CustomFuelAvailable] = "10";
  EXPECT_TRUE(SetCustomFuelAvailable(W, PF::CustomFuelAvailable, Prompts));
  EXPECT_EQ(W[PF::CustomFuelUsed], "8.500");
  W[PF::CustomFuelAvailable] = "lots";
  EXPECT_FALSE(SetCustomFuelAvailable(W, PF::CustomFuelAvailable, Prompts));
  EXPECT_EQ(Prompts.Asked().back().Text, "'lots' is not a valid floating point value");
  EXPECT_EQ(W[PF::CustomFuelUsed], "8.500");
}

TEST_F(PostPitCarTest, ACarWithoutALapEntryKeepsUsedAndApplyStoresNone) {
  TCompetitorInfo& Car = AddCar("7");
  Car.Laps = 5;
  // With Laps at 5 the fuel entry sought is LapTimes[5], which a vector of three does not have.
  // Selecting the car then keeps the typed 2.000, and Apply must succeed without writing to
  // another lap.
  Car.LapTimes.resize(3);
  W[PF::CustomFuelUsed] = "2.000";
  W[PF::CarNumber] = "7";
  PostPitSelectCar(W, Prompts);
  EXPECT_EQ(W[PF::CustomFuelUsed], "2.000");
  EXPECT_EQ(W[PF::CustomFuelAvailable], "16.500");
  ASSERT_TRUE(PostPitApply(W, Prompts));
  for (const TLapTimes& L : LiveCompetitors[0].LapTimes) EXPECT_EQ(L.FuelUsed, 0);
  // With the lap there, Apply stores it.
  LiveCompetitors[0].LapTimes.resize(6);
  ASSERT_TRUE(PostPitApply(W, Prompts));
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].LapTimes[5].FuelUsed, 2);
  // No such car: nothing happens.
  W[PF::CarNumber] = "99";
  EXPECT_FALSE(PostPitApply(W, Prompts));
}

TEST_F(PostPitCarTest, ApplyHoldsThroughThePageRefill) {
  // The refill runs once without an ini file and once with a section holding other values (4, 9
  // and 20). In both runs the applied figures must win in the model and in the file, or showing
  // the page would undo Apply.
  for (const bool OwnSection : {false, true}) {
    ResetSessionModel();
    std::filesystem::remove(Path("FuelEconomy.ini"));
    if (OwnSection) WriteFile("FuelEconomy.ini", "[Car_3]\r\nGreen=4\r\nYellow=9\r\nCapacity=20\r\n");
    AddCar("3");
    W = TPostPitCar();
    W[PF::CarNumber] = "3";
    W[PF::CustomFuelCapacity] = "17.5";
    // An empty used box counts as zero, and Apply writes it back as "0.00".
    W[PF::CustomFuelUsed] = "";
    W[PF::CustomGreenEconomy] = "3.75";
    W[PF::CustomYellowEconomy] = "6.5";
    ASSERT_TRUE(PostPitApply(W, Prompts));
    EXPECT_EQ(W[PF::CustomFuelUsed], "0.00");
    TFuelEconomyPage Page;
    tabPitStopsShow(Page, Prompts);
    const TCompetitorInfo& Car = LiveCompetitors[0];
    EXPECT_DOUBLE_EQ(Car.FuelCapacity, 17.5) << OwnSection;
    EXPECT_DOUBLE_EQ(Car.FuelEconomyGreen, 3.75) << OwnSection;
    EXPECT_DOUBLE_EQ(Car.FuelEconomyYellow, 6.5) << OwnSection;
    const IniFile Ini(Path("FuelEconomy.ini"));
    EXPECT_EQ(Ini.ReadString("Car_3", "Green", ""), "3.75") << OwnSection;
    EXPECT_EQ(Ini.ReadString("Car_3", "Capacity", ""), "17.5") << OwnSection;
  }
}

}  // namespace
