// The telemetry table's texts, refresh rate, cell looks and audit report.
#include "windows/live/core/TelemetryCells.h"

#include <gtest/gtest.h>

namespace {

// Pins the telemetry table's behaviour through plain functions, without opening a window. The text
// tests put values in a car's live block and read back the string for a column title. The look
// tests feed such strings, with a cell rectangle, to TelemetryLook and compare colours, shapes and
// shown text, so the texts are the link between the two halves. The rest covers the refresh rate
// answer, the row bands and the audit report. Colours keep red in the lowest byte, so 0x000000FF
// is red and 0x00800000 is navy.
constexpr TColor kTelRed = 0x000000FF, kTelYellow = 0x0000FFFF, kTelLime = 0x0000FF00, kTelGreen = 0x00008000,
                 kTelWhite = 0x00FFFFFF, kTelBlack = 0, kTelSilver = 0x00C0C0C0, kTelNavy = 0x00800000;

// Source decides whether the live values are shown at all, so each test picks it explicitly.
TCompetitorInfo TelemetryCar(const std::string& Source) {
  TCompetitorInfo C;
  C.Number = "7";
  C.Rank = 3;
  C.Live.Source = Source;
  return C;
}

TEST(TelemetryTexts, TitleListsAndTheirCommaText) {
  EXPECT_EQ(TelemetryTitles(kTelemetryDefaultTitles).size(), 29u);
  const std::vector<std::string> Short = TelemetryTitles(kTelemetryShortTitles);
  EXPECT_EQ(Short, (std::vector<std::string>{"P", "Car", "Lat", "Long", "TOD", "Freq."}));
  EXPECT_EQ(TelemetryTitleList(Short), kTelemetryShortTitles);
  // A space separates titles just as a comma does; quotes keep a space inside one title.
  EXPECT_EQ(TelemetryTitles("P Car,\"A B\""), (std::vector<std::string>{"P", "Car", "A B"}));
}

TEST(TelemetryTexts, EachColumnFromTheCarsLiveBlock) {
  TCompetitorInfo C = TelemetryCar("X2");
  C.PlacesGained = 5;
  C.Live.Speed = 132.4;
  C.Live.Steering = 0.25;
  C.Live.Gear = 4;
  C.Live.TirePressureFL = 1.9;
  // 85.25 lies exactly between two one-decimal values and is expected to print as 85.2, not 85.3.
  C.Live.TireTempRR = 85.25;
  C.Live.PushToPassTime = 120;
  C.Live.PushToPassValue = 3;
  // Litres: 37.854118 divided by 3.7854118 gives the 10.00 US gallons expected while Metric is
  // off.
  C.Live.FuelUsed = 37.854118;
  C.Live.Latitude = 27.4501234;
  // Milliseconds: 83456 is 1 minute, 23 seconds and 456 thousandths, shown as 1:23.456.
  C.Live.SampleTOD = 83456;
  C.Live.PositionStatus = 2;
  C.Live.TireCompound = "Primary";
  // 40 samples over the ten seconds up to O.Now give the expected rate of 4.0. Times count in
  // days, hence the division by 86400 below.
  C.Live.SampleCount = 40;
  C.Live.FirstSampleTime = 1.0;
  TTelemetryTextOptions O;
  O.Now = 1.0 + 10.0 / 86400.0;  // ten seconds after the first sample
  const struct {
    const char* Title;
    const char* Text;
  } Cases[] = {
      {"P", "3"},          {"P+", "5"},          {"Car", "7"},          {"Speed", "132"},
      {"Steering", "0.250"}, {"Gear", "4"},       {"FL", "1.90"},        {"RRT", "85.2"},
      {"P2P", "120"},      {"FuelUsed", "10.00"}, {"Lat", "27.4501234"}, {"TOD", "1:23.456"},
      {"Status", "X2"},    {"Tire", "Primary"},  {"Freq.", "4.0"},
  };
  for (const auto& K : Cases) EXPECT_EQ(TelemetryText(K.Title, C, O), std::string(K.Text)) << K.Title;
  // An unknown title yields no value at all, which differs from the "-" of a known column without
  // data.
  EXPECT_EQ(TelemetryText("Nothing", C, O), std::nullopt);
  O.Metric = true;
  // Tyre pressures are held in bar: 1.9 times 14.5038 is 27.56, shown with one decimal as 27.6.
  O.Psi = true;
  EXPECT_EQ(TelemetryText("FuelUsed", C, O), "37.85");
  EXPECT_EQ(TelemetryText("FL", C, O), "27.6");
  // While push-to-pass is on, the cell reads value/time; while off, it reads the time alone. The
  // look test relies on this form to colour the cell red.
  C.Live.PushToPassOn = true;
  EXPECT_EQ(TelemetryText("P2P", C, O), "3/120");
  // For this source the Status column shows the PositionStatus number, where "X2" showed the
  // source's own name.
  C.Live.Source = "Ostra";
  EXPECT_EQ(TelemetryText("Status", C, O), "2");
  // No first sample, or one in the future: no rate.
  C.Live.FirstSampleTime = O.Now;
  // Both times are equal here, so no time has elapsed to divide the 40 samples by.
  EXPECT_EQ(TelemetryText("Freq.", C, O), "-");
}

TEST(TelemetryTexts, ACarWithoutAKnownSourceShowsItsNumberAndDashes) {
  // Source names are matched by case: "x2" counts as unknown although "X2" is known.
  for (const char* Source : {"", "GPS", "x2"}) {
    SCOPED_TRACE(Source);
    const TCompetitorInfo C = TelemetryCar(Source);
    EXPECT_EQ(TelemetryText("Car", C, {}), "7");
    EXPECT_EQ(TelemetryText("Speed", C, {}), "-");
    EXPECT_EQ(TelemetryText("Lat", C, {}), "-");
    // Without a known source the two maximum columns are left unpainted, while Speed is still
    // painted and shows its dash.
    EXPECT_FALSE(TelemetryCellPainted("MaxSpeed", C));
    EXPECT_FALSE(TelemetryCellPainted("MaxRPM", C));
    EXPECT_TRUE(TelemetryCellPainted("Speed", C));
  }
  EXPECT_TRUE(TelemetryCellPainted("MaxSpeed", TelemetryCar("LoA")));
}

// The answer is a rate per second and the result a period in milliseconds: 1000 / 2.5 is 400, and
// 1000 / 3 becomes 333. Surrounding blanks are ignored; zero, negative, empty and non-numeric
// answers give no period.
TEST(TelemetryTexts, TheRefreshRateAnswer) {
  const struct {
    const char* Answer;
    std::optional<int32_t> Period;
  } Cases[] = {{"4", 250}, {"3", 333}, {"0", std::nullopt}, {"-2", std::nullopt}, {"fast", std::nullopt},
               {"2.5", 400}, {" 10 ", 100}, {"", std::nullopt}};
  for (const auto& C : Cases) EXPECT_EQ(TelemetryRefreshPeriod(C.Answer), C.Period) << C.Answer;
}

TTelemetryLookInput LookOf(const char* Title, const std::string& Text, const char* Status = "Active") {
  TTelemetryLookInput In;
  In.Title = Title;
  In.Text = Text;
  In.Number = "7";
  In.Status = Status;
  In.Left = 100;
  In.Top = 20;
  In.Width = 80;
  In.Height = 16;
  return In;
}

// The cases sit on both sides of each limit: speed turns at 10 and 50, RPM at 1000 and 3000, and
// pressures of exactly 1.00 and 4.00 still count as normal. A stationary car in the pits or
// retired gets a suffix instead of a warning, but RPM has no such exception. A dash never warns,
// whereas unreadable text such as "low" does.
TEST(TelemetryLooks, WarningColoursOfSpeedRpmPressuresAndPositions) {
  const TColor Band = kTelWhite;
  const struct {
    const char* Title;
    const char* Text;
    const char* Status;
    TColor Background;
    const char* Shown;
  } Cases[] = {
      {"Speed", "9", "Active", kTelRed, "9"},       {"Speed", "10", "Active", kTelYellow, "10"},
      {"Speed", "49", "Active", kTelYellow, "49"},  {"Speed", "50", "Active", Band, "50"},
      {"Speed", "0", "IN PIT", Band, "0 P"},        {"Speed", "0", "In Pit", Band, "0 P"},
      {"Speed", "0", "Retired", Band, "0R"},        {"Speed", "-", "IN PIT", Band, "-"},        {"RPM", "999", "IN PIT", kTelRed, "999"},
      {"RPM", "1000", "Active", kTelYellow, "1000"}, {"RPM", "2999", "Active", kTelYellow, "2999"},
      {"RPM", "3000", "Active", Band, "3000"},      {"FL", "1.00", "", Band, "1.00"},
      {"FL", "4.00", "", Band, "4.00"},             {"FL", "0.99", "", kTelRed, "0.99"},
      {"RR", "4.01", "", kTelYellow, "4.01"},       {"FR", "-", "", Band, "-"},
      {"FR", "low", "", kTelRed, "low"},            {"Lat", "0.0000000", "", kTelRed, "0.0000000"},
      {"Lat", "-", "", Band, "-"},                  {"Long", "-81.3", "", Band, "-81.3"},
      {"P2P", "3/120", "", kTelRed, "3/120"},       {"Car", "7", "", Band, "7"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Title) + " " + C.Text + " " + C.Status);
    const TTelemetryLook L = TelemetryLook(LookOf(C.Title, C.Text, C.Status));
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.Text, C.Shown);
    EXPECT_EQ(L.TextColor, ContrastColor(C.Background, 0));
    EXPECT_EQ(L.RightAligned, std::string(C.Title) != "Car");
  }
}

TEST(TelemetryLooks, BarsAndTheSteeringTriangle) {
  const struct {
    const char* Title;
    const char* Text;
    TColor Colour;
    // Throttle grows from the left edge: 51 percent is 40.8 pixels, so the right end rounds to
    // 141. Brake grows from the right edge: 180 - 40.8 rounds to 139. At 150 percent the brake bar
    // stops at the left edge, while the throttle bar runs on to 220.
    int32_t BarLeft, BarRight;
  } Bars[] = {
      {"Throttle", "50", kTelGreen, 100, 140}, {"Throttle", "51", kTelLime, 100, 141},
      {"Throttle", "100", kTelLime, 100, 180}, {"Throttle", "150", kTelLime, 100, 220},
      {"Brake", "10", kTelWhite, 172, 180},     {"Brake", "11", kTelYellow, 171, 180},
      {"Brake", "51", kTelRed, 139, 180},       {"Brake", "150", kTelRed, 100, 180},
  };
  for (const auto& B : Bars) {
    SCOPED_TRACE(std::string(B.Title) + " " + B.Text);
    const TTelemetryLook L = TelemetryLook(LookOf(B.Title, B.Text));
    EXPECT_EQ(L.Shape, TTelemetryShape::Bar);
    EXPECT_EQ(L.ShapeColor, B.Colour);
    EXPECT_EQ(L.BarLeft, B.BarLeft);
    EXPECT_EQ(L.BarRight, B.BarRight);
    EXPECT_EQ(L.Text, B.Text);
  }
  const struct {
    const char* Text;
    const char* Shown;
    TColor Colour;
    int32_t PointOffset;  // from the centre line, negative to the left
  } Steering[] = {{"0.250", "25", kTelLime, -10}, {"-0.500", "-50", kTelRed, 20}, {"0.000", "0", kTelWhite, 0}};
  // The text is the value times 100, and the point moves by that share of the half width, against
  // the sign: 0.250 of 40 pixels is 10 to the left.
  for (const auto& S : Steering) {
    SCOPED_TRACE(S.Text);
    const TTelemetryLook L = TelemetryLook(LookOf("Steering", S.Text));
    EXPECT_EQ(L.Shape, TTelemetryShape::Triangle);
    EXPECT_EQ(L.Text, S.Shown);
    EXPECT_EQ(L.ShapeColor, S.Colour);
    EXPECT_EQ(L.CentreX, 140);
    EXPECT_EQ(L.PointX - L.CentreX, S.PointOffset);  // an eighth, a quarter of the width
  }
}

TEST(TelemetryLooks, TyresStatusesTeamCarsAndBands) {
  const struct {
    const char* Title;
    const char* Text;
    TColor Background, TextColor;
  } Cases[] = {
      {"Tire", "Wet", kTelSilver, kTelBlack},   {"Tire", "wet", kTelWhite, kTelBlack},
      {"Tire", "Primary", kTelBlack, kTelWhite}, {"Tire", "Alternate", 0x000000FF, ContrastColor(0x000000FF, kTelWhite)},
      {"Status", "12", kTelWhite, kTelBlack},   {"Status", "X2", kTelBlack, kTelWhite},
      {"Status", "LoA", kTelNavy, kTelWhite},
  };
  // Compound names are matched by case, so "Wet" is silver but "wet" gets the white of an
  // unrecognised compound.
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Title) + " " + C.Text);
    TTelemetryLookInput In = LookOf(C.Title, C.Text);
    In.Row = 2;  // a shaded row: these keep their own colours
    const TTelemetryLook L = TelemetryLook(In);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.TextColor, C.TextColor);
  }
  // An empty tyre cell takes the band.
  TTelemetryLookInput Empty = LookOf("Tire", "");
  Empty.Row = 2;
  EXPECT_EQ(TelemetryLook(Empty).Background, Empty.ShadedColor);
  // Team cars 12,7: 12 grown on the team colour, 7 highlighted, 1 and 72 plain.
  const struct {
    const char* Number;
    TColor Background;
    int32_t Grow;
    bool Bold;
  } Team[] = {{"12", 0x00112233, 2, true}, {"7", 0x00445566, 0, false}, {"1", kTelWhite, 0, false},
              {"72", kTelWhite, 0, false}};
  // The list is compared by whole entries: "1" and "72" share digits with "12,7" but must stay
  // plain. Growth and bold go to the first entry only.
  for (const auto& T : Team) {
    TTelemetryLookInput In = LookOf("Car", T.Number);
    In.Number = T.Number;
    In.TeamCars = "12,7";
    In.TeamCarColor = 0x00112233;
    In.HighlightColor = 0x00445566;
    In.GrowFont = 2;
    In.BoldFont = true;
    const TTelemetryLook L = TelemetryLook(In);
    EXPECT_EQ(L.Background, T.Background) << T.Number;
    EXPECT_EQ(L.FontGrow, T.Grow) << T.Number;
    EXPECT_EQ(L.Bold, T.Bold) << T.Number;
  }
  // Bands in groups of RowsToShade.
  const TColor Grid = kTelWhite, Shaded = kTelSilver;
  const TColor Expect[] = {Grid, Grid, Shaded, Shaded, Grid};
  // Rows count from 1, with row 0 left for the titles. (Row - 1) / 2 gives 0, 0, 1, 1, 2, and odd
  // groups are shaded.
  for (int32_t Row = 1; Row <= 5; ++Row) EXPECT_EQ(TelemetryBandColor(Row, 2, Grid, Shaded), Expect[Row - 1]) << Row;
  const double Limits[4] = {1, 1.5, 2, 2.25};
  EXPECT_EQ(TirePressureCaption("Minimum", Limits), "Minimum Tire Pressure (1.000/1.500/2.000/2.250)");
}

TEST(TelemetryAudit, ACarWithoutLapsAndOneWithSamples) {
  TCompetitorInfo C = TelemetryCar("X2");
  C.FirstName = "Ann";
  C.LastName = "Lee";
  // With no lap entries, the best, current and last lap lines must still appear, each reporting
  // lap 0 without records.
  EXPECT_EQ(TelemetryAuditText(C, 0),
            "#7-Ann Lee \r\n0/0 laps with valid telemetry data.\r\nBest Lap: Lap 0 : NO records.\r\n"
            "Current Lap: Lap 0 : NO records.\r\nLast Lap: Lap 0 : NO records.\r\n");
  C.LapTimes.resize(3);
  // Only entry 2 gets a sample list; entries 0 and 1 keep a null pointer, which the report must
  // count as no records.
  C.LapTimes[2].Telemetry = std::make_shared<TTelemetrySampleList>();
  C.LapTimes[2].Telemetry->Samples.resize(3);
  C.Laps = 2;
  C.CurrentLap = 3;
  // Shares the list of lap 2 rather than copying it, so the last lap line reports the same 3
  // records.
  C.LastLapTelemetry = C.LapTimes[2].Telemetry;
  const std::string T = TelemetryAuditText(C, 4);
  // One of the three entries holds samples, hence 1/3. The match also fixes the order: the lap
  // lines come before the count.
  EXPECT_NE(T.find("Lap 0 : NO records.\r\nLap 1 : NO records.\r\nLap 2 : 3 records.\r\n1/3 laps"), std::string::npos)
      << T;
  EXPECT_NE(T.find("Last Lap: Lap 2 : 3 records."), std::string::npos);
}

}  // namespace
