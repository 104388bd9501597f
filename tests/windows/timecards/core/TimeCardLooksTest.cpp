// The time card's cell texts and looks: times as the options show them,
// the other number formats, and the colours by row band, team car, car
// colour, fastest lap, flag, status and class.
#include "windows/timecards/core/TimeCardLooks.h"

#include <gtest/gtest.h>

namespace {

// Pins down the functions that turn a time card cell into its text, colours and alignment, and a
// column into the sample text for its width. Everything goes in as plain values, so no window,
// database or live session is needed. The tests are mostly tables of cases, and a new rule is
// added as a row. The text and colour tests take their options from one base and change only what
// a case is about.
constexpr TColor kLime = RGBColor(0, 255, 0);
constexpr TColor kShade = RGBColor(200, 200, 200);
constexpr TColor kWindow = RGBColor(255, 255, 255);

TTimeCardLookSettings Settings() {
  TTimeCardLookSettings S;
  S.WindowColor = kWindow;
  S.ShadeColor = kShade;
  S.TeamCarColor = RGBColor(255, 165, 0);
  S.HighlightColor = RGBColor(0, 128, 255);
  S.DefaultCarColor = RGBColor(255, 255, 255);
  // The order counts: in the colour test the first number, 7, gets the team colour and the second,
  // 12, the highlight colour.
  S.TeamCars = "7,12";
  S.Decimals = 3;
  S.TrackLength = 3.7;
  return S;
}

TEST(TimeCardLooks, NumberTexts) {
  // Worked values: 83.456 is 1 minute and 23.456 seconds, 3723.5 is 1 hour, 2 minutes and 3.5
  // seconds, and 36000.25 is 10 hours and a quarter second.
  struct Case {
    const char* Field;
    TFieldKind Kind;
    // A zero or null number gives an empty text, but a null text gives a single space.
    DbValue Value;
    // Affects LapTime and IL but not T1, SP1 or Speed, even at the same 75.5. ElapsedTime and TOD
    // show hours and minutes without it.
    bool ShowMinutes;
    bool ShowAsSpeed;
    // Decimals is 3 throughout, yet Pressure keeps two places and WindSpeed is rounded to a whole
    // number, 12.6 to 13.
    std::string Text;
  } Cases[] = {
      {"LapTime", TFieldKind::Float, 83.456, false, false, "83.456"},
      {"LapTime", TFieldKind::Float, 83.456, true, false, "1:23.456"},
      {"LapTime", TFieldKind::Float, 83.456, true, true, "83.456"},  // "Show as Speed"
      {"ElapsedTime", TFieldKind::Float, 3723.5, false, false, "1:02:03.500"},
      {"TOD", TFieldKind::Float, 36000.25, false, false, "10:00:00.250"},
      {"Speed", TFieldKind::Float, 101.25, true, false, "101.250"},
      {"SP1", TFieldKind::Float, 150.5, true, false, "150.500"},
      {"T1", TFieldKind::Float, 75.5, true, false, "75.500"},
      {"IL", TFieldKind::Float, 75.5, true, false, "1:15.500"},
      {"FuelUsed", TFieldKind::Float, 2.5, true, false, "2.500"},
      {"Pressure", TFieldKind::Float, 29.916, false, false, "29.92"},
      {"WindSpeed", TFieldKind::Float, 12.6, false, false, "13"},
      {"LapTime", TFieldKind::Float, 0.0, false, false, ""},
      {"LapTime", TFieldKind::Float, DbValue(), false, false, ""},
      {"Driver", TFieldKind::Text, DbValue(), false, false, " "},
      {"PIC", TFieldKind::Integer, 3, false, false, "3"},
  };
  for (const Case& C : Cases) {
    // A fresh copy for each case, so that no option carries over to the next.
    TTimeCardLookSettings S = Settings();
    S.ShowMinutes = C.ShowMinutes;
    S.ShowAsSpeed = C.ShowAsSpeed;
    EXPECT_EQ(TimeCardCellText(S, C.Field, C.Kind, C.Value), C.Text) << C.Field << " " << C.Value.AsString();
  }
}

TEST(TimeCardLooks, Colours) {
  TTimeCardRowCar Car;
  Car.Known = true;
  Car.Number = "12";
  // Matches only the case whose Lap is 9. That case sits on an even row, so it also shows that the
  // fastest lap colour beats the shading.
  Car.FastLap = 9;
  Car.CarColor = RGBColor(255, 255, 255);
  Car.ClassColor = RGBColor(0, 0, 200);
  struct Case {
    const char* Name;
    const char* Field;
    TFieldKind Kind;
    DbValue Value;
    // Odd rows take the window colour and even ones the shade; the flag cases use row 2 to show
    // that their colours replace the shade.
    int RecNo;
    DbValue Lap;
    // Car 12 is in the team list in all the cases, but its highlight colour appears only when the
    // card holds two cars.
    size_t CardCars;
    TColor Background;
    std::optional<TColor> Text;
    TTimeCardAlign Align;
  } Cases[] = {
      {"odd row", "Gap", TFieldKind::Text, "1.5", 1, 3, 1, kWindow, std::nullopt, TTimeCardAlign::Center},
      {"even row", "Gap", TFieldKind::Text, "1.5", 2, 3, 1, kShade, std::nullopt, TTimeCardAlign::Center},
      {"fastest lap", "LapTime", TFieldKind::Float, 83.4, 2, 9, 1, kLime, std::nullopt, TTimeCardAlign::Right},
      {"green flag", "Flag", TFieldKind::Text, "G", 2, 3, 1, kLime, std::nullopt, TTimeCardAlign::Center},
      {"yellow flag", "Flag", TFieldKind::Text, "Y", 2, 3, 1, RGBColor(255, 255, 0), std::nullopt,
       TTimeCardAlign::Center},
      {"red flag", "Flag", TFieldKind::Text, "R", 2, 3, 1, RGBColor(255, 0, 0), RGBColor(255, 255, 255),
       TTimeCardAlign::Center},
      {"chequered", "Flag", TFieldKind::Text, "K", 2, 3, 1, RGBColor(0, 0, 0), RGBColor(255, 255, 255),
       TTimeCardAlign::Center},
      {"pit lap", "Status", TFieldKind::Text, "P", 1, 3, 1, kWindow, RGBColor(139, 0, 0), TTimeCardAlign::Center},
      {"class column", "Class", TFieldKind::Text, "GT", 1, 3, 1, RGBColor(0, 0, 200), std::nullopt,
       TTimeCardAlign::Center},
      {"class position", "PIC", TFieldKind::Integer, 2, 1, 3, 1, RGBColor(0, 0, 200), std::nullopt,
       TTimeCardAlign::Center},
      {"one car: no team colour", "Gap", TFieldKind::Text, "1.5", 1, 3, 1, kWindow, std::nullopt,
       TTimeCardAlign::Center},
      {"followed car of two", "Gap", TFieldKind::Text, "1.5", 1, 3, 2, RGBColor(0, 128, 255), std::nullopt,
       TTimeCardAlign::Center},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTimeCardLookSettings S = Settings();
    S.CardCars = C.CardCars;
    const TTimeCardLook L = TimeCardCellLook(S, C.Field, C.Kind, C.Value, C.RecNo, C.Lap, Car);
    EXPECT_EQ(L.Background, C.Background);
    // No text colour in a case means black. The wanted colour goes through ContrastColor with the
    // background, so the expected value is the adjusted one and not always the colour in the
    // table.
    EXPECT_EQ(L.TextColor, ContrastColor(L.Background, C.Text.value_or(RGBColor(0, 0, 0))));
    EXPECT_EQ(L.Alignment, C.Align);
  }
  // The team car (first of the list) of a card with two cars, and its own
  // colours with "Car Color Row".
  TTimeCardLookSettings S = Settings();
  S.CardCars = 2;
  Car.Number = "7";
  EXPECT_EQ(TimeCardCellLook(S, "Gap", TFieldKind::Text, "1", 1, 3, Car).Background, S.TeamCarColor);
  // Still car 7 on a card of two cars, so the car's own colours are shown to win over the team
  // colour.
  S.CarColorRow = true;
  Car.CarColor = RGBColor(10, 20, 30);
  Car.PenColor = RGBColor(250, 250, 0);
  const TTimeCardLook Own = TimeCardCellLook(S, "Gap", TFieldKind::Text, "1", 1, 3, Car);
  EXPECT_EQ(Own.Background, RGBColor(10, 20, 30));
  EXPECT_EQ(Own.TextColor, ContrastColor(RGBColor(10, 20, 30), RGBColor(250, 250, 0)));
  // An unknown car has no class, team or fastest-lap colour.
  TTimeCardRowCar None;
  // S still has two cars and CarColorRow on, so the plain window colour shows that neither applies
  // to an unknown car.
  EXPECT_EQ(TimeCardCellLook(S, "Class", TFieldKind::Text, "GT", 1, 9, None).Background, kWindow);
}

TEST(TimeCardLooks, WidthSamples) {
  struct Case {
    const char* Title;
    // LapTime is given room for minutes, while SP1 gets plain seconds.
    std::string Sample;
  } Cases[] = {{"LapTime", "0:00.000"}, {"Lap", "000"},         {"TOD", "00:00:00.000"},
               {"Driver", "XXXXXXXXXXXXXXX"}, {"SP1", "000.000"}, {"Class", "XXXXX"},
               {"OT_Used", HiddenSample}, {"Gap", "000.0000"}};
  for (const Case& C : Cases) EXPECT_EQ(TimeCardWidthSample(C.Title), C.Sample) << C.Title;
}

// Resetting has samples of its own: LapTime gets "000.0000" here but "0:00.000" in WidthSamples,
// and Class differs as well, so one function cannot stand in for the other.
TEST(TimeCardLooks, ResetColumnsSamples) {
  const TTimeCardResetItems None, All{true, true, true};
  struct Case {
    // The two flags decide for the sector columns: SP1 with both true gets a width, S1 with only
    // the first true is hidden. Cases that leave them out use the defaults.
    TTimeCardResetColumn Column;
    // Ambient and Engine are hidden with None and get a width with All, while Gap and Driver have
    // one even with None.
    TTimeCardResetItems Items;
    std::string Sample;
  } Cases[] = {
      {{"P", "Rank"}, None, "000"},
      {{"Car", "Car"}, None, "000"},
      {{"Status", "Status"}, None, "000"},
      {{"Flag", "Flag"}, None, "000"},
      {{"PIC", "PIC"}, None, "000"},
      {{"Lap", "Lap"}, None, "000"},
      {{"LapTime", "LapTime"}, None, "000.0000"},  // not the first build's "0:00.000"
      {{"Class", "Class"}, None, "000.0000"},
      {{"SP1", "SP1", true, true}, None, "000.0000"},
      {{"S1", "S1", true, false}, None, HiddenSample},
      {{"PitStopTime", "PitStopTime"}, None, HiddenSample},
      {{"Tire", "Tire"}, None, HiddenSample},
      {{"OT_Remain", "OT_Remain"}, None, HiddenSample},
      {{"Ambient", "Ambient"}, None, HiddenSample},
      {{"Ambient", "Ambient"}, All, "000.0000"},
      {{"Engine", "Engine"}, None, HiddenSample},
      {{"Engine", "Engine"}, All, "XXXXXXXXXXXX"},
      {{"Team", "Team"}, All, "XXXXXXXXXXXX"},
      {{"ElapsedTime", "ElapsedTime"}, None, "00:00:00.000"},
      {{"Driver", "Driver"}, None, "XXXXXXXXXXXXXXX"},
      {{"Gap", "Gap"}, None, "000.0000"},
  };
  for (const Case& C : Cases) EXPECT_EQ(TimeCardResetSample(C.Column, C.Items), C.Sample) << C.Column.Title;
}

}  // namespace
