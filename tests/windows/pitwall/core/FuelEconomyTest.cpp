// The fuel economy file, plans and CSV files: planned pit laps, stint fuel,
// the values a new car reads, getFuelEconomy's copy, the number texts in
// both locales, and CSV export and import over real files.
#include "windows/pitwall/core/FuelEconomy.h"

#include <gtest/gtest.h>

#include "common/Cp1252.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "platform/ini/IniFile.h"
#include "FuelFixture.h"

namespace {

// Checks the functions beneath the fuel page: planning pit laps, adding up fuel over a stint,
// reading a car's values from FuelEconomy.ini, formatting numbers, and turning the grid into CSV
// and back. Planning and stint fuel work on a car passed in, so those tests build one by hand. The
// file and import tests go through AddCar, LiveCompetitors and real files, where a section or file
// must exist before the car that reads it is added. Economy is held in miles per gallon and
// capacity in gallons throughout, with metric figures converted on import.
class FuelEconomyTest : public FuelFixture {};

TEST_F(FuelEconomyTest, PlannedPitLaps) {
  struct Case {
    const char* name;
    double G, C, L;
    int32_t N, P;
    std::vector<int32_t> stops;
  };
  // A tank lasts 18.5 * 3.25 / 2.5 = 24.05 laps, so 24 whole ones. Counting back from lap 200
  // gives 176, 152 and so on down to 8, and another step would fall before the start. For 20 laps
  // the first step back is already below zero. A zero economy, capacity or track length gives no
  // plan.
  const Case cases[] = {
      {"every 24 laps back from the finish", 3.25, 18.5, 2.5, 200, 2, {8, 32, 56, 80, 104, 128, 152, 176}},
      {"a race shorter than a tank", 3.25, 18.5, 2.5, 20, 2, {}},
      {"no economy", 0, 18.5, 2.5, 200, 2, {}},
      {"no capacity", 3.25, 0, 2.5, 200, 2, {}},
      {"no track length", 3.25, 18.5, 0, 200, 2, {}},
  };
  for (const Case& c : cases) {
    TCompetitorInfo Car;
    Car.FuelEconomyGreen = c.G;
    Car.FuelCapacity = c.C;
    // An old plan is put in first, so the cases without stops show that it is cleared and not left
    // standing.
    Car.PitWindowLaps = {1, 2, 3};
    PlanPitLaps(Car, c.L, c.N, c.P);
    EXPECT_EQ(Car.PitWindowLaps, c.stops) << c.name;
  }
}

TEST_F(FuelEconomyTest, ATankOfAFractionOfALapPlansAtMostOneStopALap) {
  TCompetitorInfo Car;
  Car.FuelEconomyGreen = 0.001;
  Car.FuelCapacity = 1;
  // A tank here lasts 0.001 / 2.5 = 0.0004 laps. Rounded down, the step between stops would be
  // zero and the plan would never end, so it is at least one lap. The count matches the ten race
  // laps plus the two pace laps.
  PlanPitLaps(Car, 2.5, 10, 2);
  EXPECT_EQ(Car.PitWindowLaps.size(), 12u);
}

TCompetitorInfo StintCar(int32_t Laps, int64_t LastPit) {
  TCompetitorInfo Car;
  Car.FuelEconomyGreen = 3.25;
  Car.FuelEconomyYellow = 7;
  Car.FuelCapacity = 18.5;
  Car.Laps = Laps;
  Car.LastPitLap = LastPit;
  // One entry more than the laps, so that LapTimes[Laps] exists and index 0 stands for the start.
  Car.LapTimes.resize(size_t(Laps) + 1);
  return Car;
}

TEST_F(FuelEconomyTest, StintFuelAddsEachLapSinceTheStop) {
  for (TStintFuelVariant V : {TStintFuelVariant::Save, TStintFuelVariant::Copy}) {
    TCompetitorInfo Car = StintCar(23, 20);
    // A lap is charged by the flag of the entry before it: yellow on lap 20 makes lap 21 cost 2.5
    // / 7, and laps 22 and 23 cost 2.5 / 3.25 each.
    Car.LapTimes[20].TrackStatus = "Y";
    // A leftover figure on the pit lap, which must go back to zero because the stint starts there.
    Car.LapTimes[20].FuelUsed = 9;
    for (int k = 21; k <= 23; ++k) Car.LapTimes[size_t(k)].TrackStatus = "G";
    Car.LapTimes[19].FuelUsed = 17;
    ComputeStintFuel(Car, 2.5, 2, V);
    EXPECT_DOUBLE_EQ(Car.LapTimes[20].FuelUsed, 0);
    EXPECT_DOUBLE_EQ(Car.LapTimes[21].FuelUsed, 2.5 / 7);
    EXPECT_DOUBLE_EQ(Car.LapTimes[22].FuelUsed, 2.5 / 7 + 2.5 / 3.25);
    EXPECT_DOUBLE_EQ(Car.LapTimes[23].FuelUsed, 2.5 / 7 + 2 * (2.5 / 3.25));
    EXPECT_DOUBLE_EQ(Car.LapTimes[19].FuelUsed, 17) << "laps before the stop stay";
  }
}

TEST_F(FuelEconomyTest, StintFuelFromTheStartCountsThePaceLaps) {
  TCompetitorInfo Car = StintCar(2, 0);
  for (auto& L : Car.LapTimes) L.TrackStatus = "G";
  ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Save);
  // Without a stop the stint starts with the pace laps, charged at the yellow economy: 2 * 2.5 / 7
  // = 0.714 gallons, already in entry 0.
  const double Pace = 2 * 2.5 / 7;
  EXPECT_DOUBLE_EQ(Car.LapTimes[0].FuelUsed, Pace);
  EXPECT_DOUBLE_EQ(Car.LapTimes[2].FuelUsed, Pace + 2 * 2.5 / 3.25);
}

TEST_F(FuelEconomyTest, StintFuelVariantsBeforeTheFirstLapAndOnThePitLap) {
  {
    TCompetitorInfo Car = StintCar(0, 0);
    Car.LapTimes.clear();
    // With no laps recorded, Copy makes two entries and puts the pace fuel in the second, while
    // Save makes one and puts it there. Code that reads the result must know which variant filled
    // it.
    ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Copy);
    ASSERT_EQ(Car.LapTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(Car.LapTimes[1].FuelUsed, 2 * 2.5 / 7);
  }
  {
    TCompetitorInfo Car = StintCar(0, 0);
    Car.LapTimes.clear();
    ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Save);
    ASSERT_EQ(Car.LapTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(Car.LapTimes[0].FuelUsed, 2 * 2.5 / 7);
  }
  // On the lap of its stop the copy leaves the stint alone, but a figure
  // beyond the tank is cleared.
  TCompetitorInfo Car = StintCar(5, 5);
  // 40 gallons cannot fit in an 18.5 gallon tank.
  Car.LapTimes[5].FuelUsed = 40;
  ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Copy);
  EXPECT_DOUBLE_EQ(Car.LapTimes[5].FuelUsed, 0);
  // A figure within the tank is kept by both.
  Car.LapTimes[5].FuelUsed = 4;
  ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Save);
  EXPECT_DOUBLE_EQ(Car.LapTimes[5].FuelUsed, 4);
  // A lap count the list does not reach changes nothing.
  Car.Laps = 9;
  // Lap 9 would need ten entries and there are six; the function must neither read past the end
  // nor extend the list.
  ComputeStintFuel(Car, 2.5, 2, TStintFuelVariant::Save);
  EXPECT_EQ(Car.LapTimes.size(), 6u);
}

TEST_F(FuelEconomyTest, ANewCarReadsItsSectionTheDefaultsOrTheBuiltInValues) {
  // No file exists yet, so the built-in values apply.
  TCompetitorInfo& Bare = AddCar("1");
  EXPECT_DOUBLE_EQ(Bare.FuelEconomyGreen, 3.25);
  EXPECT_DOUBLE_EQ(Bare.FuelEconomyYellow, 7);
  EXPECT_DOUBLE_EQ(Bare.FuelCapacity, 18.5);
  // Names in any case; a value that is not a number counts as absent.
  WriteFile("FuelEconomy.ini",
            "[fueleconomy]\r\nGREEN=4.5\r\nYellow=x\r\nCapacity=20\r\n[car_7]\r\ngreen=5,5\r\nCAPACITY=22\r\n");
  // Each value is looked up on its own: the car's section first, then the general one, then the
  // built-in value. Car 7 has its own green, read from "5,5" as 5.5, and its own capacity. Its
  // yellow is missing, and the general "x" is not a number, so it ends at 7.
  TCompetitorInfo& Seven = AddCar("7");
  EXPECT_DOUBLE_EQ(Seven.FuelEconomyGreen, 5.5);
  EXPECT_DOUBLE_EQ(Seven.FuelEconomyYellow, 7);
  EXPECT_DOUBLE_EQ(Seven.FuelCapacity, 22);
  // Without a section of its own, car 8 takes the general values.
  TCompetitorInfo& Eight = AddCar("8");
  EXPECT_DOUBLE_EQ(Eight.FuelEconomyGreen, 4.5);
  EXPECT_DOUBLE_EQ(Eight.FuelCapacity, 20);
}

TEST_F(FuelEconomyTest, GetFuelEconomyWorksOnACopy) {
  WriteFile("FuelEconomy.ini", "[Car_5]\r\nGreen=3.25\r\nYellow=7\r\nCapacity=18.5\r\n");
  TCompetitorInfo& Live = AddCar("5");
  // Set apart from the file's 3.25, so that the result shows whether the file or the live car was
  // used.
  Live.FuelEconomyGreen = 1;
  Live.Laps = 3;
  Live.LapTimes.resize(4);
  LiveSession.SessionLaps = 200;
  LiveSession.PaceLaps = 2;
  EXPECT_TRUE(getFuelEconomy(Live).PitWindowLaps.empty()) << "no track length: returned as it came";
  EXPECT_DOUBLE_EQ(getFuelEconomy(Live).FuelEconomyGreen, 1);

  LiveSession.TrackLength = 2.5;
  const TCompetitorInfo Copy = getFuelEconomy(Live);
  EXPECT_DOUBLE_EQ(Copy.FuelEconomyGreen, 3.25);
  EXPECT_EQ(Copy.PitWindowLaps, (std::vector<int32_t>{8, 32, 56, 80, 104, 128, 152, 176}));
  EXPECT_GT(Copy.LapTimes[3].FuelUsed, 0);
  // The live car must keep its economy, plan and lap fuel; just the returned copy carries the new
  // figures.
  EXPECT_DOUBLE_EQ(Live.FuelEconomyGreen, 1);
  EXPECT_TRUE(Live.PitWindowLaps.empty());
  EXPECT_DOUBLE_EQ(Live.LapTimes[3].FuelUsed, 0);
}

TEST_F(FuelEconomyTest, NumberTextsFollowTheLocale) {
  struct Case {
    double value;
    int p, d;
    const char* fixed;
    const char* general;
  };
  // p is the number of significant digits and d the number of decimals: 235.2146 at four digits is
  // 235.2, then padded to 235.20. The general text keeps up to 15 digits and adds no zeros.
  const Case cases[] = {
      {3.25, 3, 2, "3.25", "3.25"},
      {3.2, 6, 4, "3.2000", "3.2"},
      {235.21458432752723, 4, 2, "235.20", "235.214584327527"},
      {1.351351351, 6, 4, "1.3514", "1.351351351"},
      {7.3547, 3, 1, "7.4", "7.3547"},
      {18.5, 3, 2, "18.50", "18.5"},
  };
  for (const bool Comma : {false, true}) {
    // The skip leaves the whole test, but the first pass with the decimal point has been checked
    // by then.
    if (Comma && !UseCommaLocale()) GTEST_SKIP() << "no comma locale";
    for (const Case& c : cases) {
      std::string Fixed = c.fixed, General = c.general;
      if (Comma) {
        for (std::string* S : {&Fixed, &General})
          for (char& Ch : *S)
            if (Ch == '.') Ch = ',';
      }
      EXPECT_EQ(FuelFixedText(c.value, c.p, c.d), Fixed);
      EXPECT_EQ(FuelGeneralText(c.value), General);
      double Back = 0;
      EXPECT_TRUE(TryReadFuelNumber(General, Back));
      // The tolerance is relative to the value, because 15 digits do not restore every double
      // exactly.
      EXPECT_NEAR(Back, c.value, 1e-12 * c.value);
    }
  }
}

TEST_F(FuelEconomyTest, ExportWritesTitlesAndShownTexts) {
  const std::vector<std::vector<std::string>> Imperial = {{"CLS", "Car", "Driver", "(mpg)", "(mpg)", "Capacity"},
                                                          {"GTD", "12", "Müller", "3.25", "7.00", "18.50"}};
  // Both economy columns have the title (mpg) in the grid, so the export gives them distinct names
  // that an import can tell apart. The umlaut is written as one Windows-1252 byte, not as two
  // UTF-8 bytes.
  EXPECT_EQ(FuelCsvText(Imperial),
            "CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\nGTD,12,M\xFCller,3.25,7.00,18.50\r\n");
  const std::vector<std::vector<std::string>> Metric = {{"CLS", "Car", "Driver", "(L/100Km)", "(L/100Km)", "Capacity"}};
  EXPECT_EQ(FuelCsvText(Metric), "CLS,Car,Driver,Green(L/100KM),Yellow(L/100KM),Capacity\r\n");
  // A comma decimal separator would split a value in two; such a field is quoted.
  const std::vector<std::vector<std::string>> Comma = {{"CLS", "Car", "Driver", "(mpg)", "(mpg)", "Capacity"},
                                                       {"", "3", "", "3,25", "7,00", "18,50"}};
  // An empty class and driver stay as empty fields, so the columns after them keep their places.
  EXPECT_EQ(FuelCsvText(Comma),
            "CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\n,3,,\"3,25\",\"7,00\",\"18,50\"\r\n");
}

TEST_F(FuelEconomyTest, SplittingQuotedFields) {
  // A comma inside quotes does not split, a doubled quote stands for one, and the comma at the end
  // still opens a last, empty field.
  EXPECT_EQ(SplitFuelCsvLine("a,\"b,c\",\"d\"\"e\",,"), (std::vector<std::string>{"a", "b,c", "d\"e", "", ""}));
  // An empty line gives no fields at all, not one empty field.
  EXPECT_TRUE(SplitFuelCsvLine("").empty());
}

// What a car should hold after an import; -1 stands for a value that the file did not supply.
struct TImported {
  std::string number, driver, cls;
  double green, yellow, capacity;
};

TEST_F(FuelEconomyTest, ImportReadsHeaderAliasesAndUnits) {
  struct Case {
    const char* name;
    const char* csv;
    TImported car;
  };
  // The header names decide both the column and its unit. Under Green(L/100KM), 72.37 becomes
  // 235.2146 / 72.37 = 3.25 mpg, while a plain Green is taken as mpg. Aliases and letter case do
  // not matter, and blanks around a car number are dropped.
  const Case cases[] = {
      {"exported imperial file",
       "CLS,Car,Driver,GREEN(MPG),YELLOW(MPG),Capacity\r\nGTD,12,Ann,3.25,7.00,18.50\r\n",
       {"12", "Ann", "GTD", 3.25, 7, 18.5}},
      {"lower-case header, quotes",
       "cls,car,driver,green(mpg),yellow(mpg),capacity\n\"P2\",\"12\",\"Lee, Jo\",4,8,20\n",
       {"12", "Lee, Jo", "P2", 4, 8, 20}},
      {"aliases",
       "NR,CLASS,GREENECONOMY,YELLOWECONOMY,FUELCAPACITY\r\n12,GTLM,3.5,6.5,19\r\n",
       {"12", "", "GTLM", 3.5, 6.5, 19}},
      {"plain names", "ClassName,Car,Green,Yellow,Capacity\r\n12,12,3.1,6.1,17\r\n", {"12", "", "12", 3.1, 6.1, 17}},
      {"metric file",
       "CLS,Car,Driver,Green(L/100KM),Yellow(L/100KM),Capacity\r\nGTD,12,,72.37,33.60,70.03\r\n",
       {"12", "", "GTD", 235.21458432752723 / 72.37, 235.21458432752723 / 33.60, 70.03 / 3.7854118}},
      {"missing and blank values", "Car,Green,Yellow\r\n12,,x\r\n", {"12", "", "", -1, -1, -1}},
      {"car field with a blank", "Car,Green\r\n 12,5\r\n", {"12", "", "", 5, -1, -1}},
  };
  for (const Case& c : cases) {
    ResetSessionModel();
    // Model and file are both cleared for each case; every case uses car 12, so leftovers would
    // hide a missing value.
    std::filesystem::remove(Path("FuelEconomy.ini"));
    IniFile Ini(Path("FuelEconomy.ini"));
    const TFuelCsvResult R = ImportFuelCsvText(c.csv, Ini);
    ASSERT_TRUE(R.Ok) << c.name;
    ASSERT_EQ(LiveCompetitors.size(), 1u) << c.name;
    const TCompetitorInfo& Car = LiveCompetitors[0];
    EXPECT_EQ(Car.Number, c.car.number) << c.name;
    EXPECT_EQ(Car.DriverName, c.car.driver) << c.name;
    EXPECT_EQ(Car.ClassName, c.car.cls) << c.name;
    EXPECT_NEAR(Car.FuelEconomyGreen, c.car.green, 1e-9) << c.name;
    EXPECT_NEAR(Car.FuelEconomyYellow, c.car.yellow, 1e-9) << c.name;
    EXPECT_NEAR(Car.FuelCapacity, c.car.capacity, 1e-9) << c.name;
    // Only values above 0 reach the car's section.
    EXPECT_EQ(Ini.ValueExists("Car_12", "Green"), c.car.green > 0) << c.name;
    EXPECT_EQ(Ini.ValueExists("Car_12", "Capacity"), c.car.capacity > 0) << c.name;
    if (c.car.green > 0) {
      // The section holds the converted figure, so a metric import is stored in mpg as well.
      EXPECT_NEAR(Ini.ReadFloat("Car_12", "Green", 0), c.car.green, 1e-9) << c.name;
    }
  }
}

TEST_F(FuelEconomyTest, ImportKeepsWhatTheCarAlreadyHasAndSkipsLinesWithoutACar) {
  TCompetitorInfo& Car = AddCar("12");
  Car.DriverName = "Kept";
  Car.ClassName = "GTD";
  IniFile Ini(Path("FuelEconomy.ini"));
  const TFuelCsvResult R =
      ImportFuelCsvText("Car,Driver,Class,Green\r\n12,New,P2,4\r\n,Nobody,P2,4\r\n   ,Blank,P2,4\r\n\r\n", Ini);
  // Only the line for car 12 counts; an empty car field, one of blanks and an empty line are
  // passed over.
  EXPECT_EQ(R.Lines, 1);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_EQ(LiveCompetitors[0].DriverName, "Kept");
  EXPECT_EQ(LiveCompetitors[0].ClassName, "GTD");
  // Names already set are kept, but fuel figures from the file replace the car's own.
  EXPECT_DOUBLE_EQ(LiveCompetitors[0].FuelEconomyGreen, 4);
  // No line at all imports nothing.
  EXPECT_EQ(ImportFuelCsvText("", Ini).Lines, 0);
  // A file without a car column imports nothing either.
  EXPECT_EQ(ImportFuelCsvText("Green\r\n4\r\n", Ini).Lines, 0);
}

TEST_F(FuelEconomyTest, ImportAddsClassesTheCarLacks) {
  IniFile Ini(Path("FuelEconomy.ini"));
  ImportFuelCsvText("Car,CLS\r\n3,GTD\r\n4,GTD\r\n", Ini);
  ASSERT_EQ(LiveCompetitors.size(), 2u);
  // The second car finds the class that the first one added, so both share one index.
  EXPECT_EQ(LiveCompetitors[0].ClassIndex, LiveCompetitors[1].ClassIndex);
  EXPECT_EQ(LiveCompetitors[0].ClassIndex, FindRaceClass("GTD", false));
}

}  // namespace
