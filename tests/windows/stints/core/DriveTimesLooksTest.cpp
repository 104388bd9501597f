// The drive times report's texts and looks: the "Set" items' captions and
// the window prompt's default, Reset Columns' widths and hidden columns, and
// each cell's colours and text.
#include "windows/stints/core/DriveTimesLooks.h"

#include <gtest/gtest.h>

namespace {

// Checks the pure functions behind the report's settings, columns and cells, with no database or
// window needed. The caption, prompt and answer functions turn a stored time limit into text and
// back, dividing or multiplying by a time factor. DriveTimesColumnSample gives the sample text a
// column is sized for, or nothing when the column is hidden. DriveTimesCellLook combines settings,
// field, value, row and car into one look, so those tests fill the settings first and then vary
// one input at a time. The tests share only these colours, whose lowest byte is red and highest
// colour byte is blue.
constexpr TColor kLooksRed = 0x000000FF, kLooksLime = 0x0000FF00, kLooksYellow = 0x0000FFFF,
                 kLooksFuchsia = 0x00FF00FF, kLooksNavy = 0x00800000, kLooksWhite = 0x00FFFFFF, kLooksBlack = 0;

// The value is in session units and TimeFactor is the number of units in a millisecond: 144000000
// at factor 10 is 14400000 ms, shown as "4h". A limit that is not whole hours is written as a
// time, so 9000000 ms becomes 2:30:00h. Zero and negative values mean no limit, and the prefix
// then loses its trailing " (" as well.
TEST(DriveTimesLooks, SetItemCaptionsShowWholeHoursOrATime) {
  struct Case {
    const char* Prefix;
    int32_t Value;
    double TimeFactor;
    const char* Caption;
  };
  const Case Cases[] = {
      {"Set Maximum Time (", 3 * 3600000, 1, "Set Maximum Time (3h)"},
      {"Set Maximum Time (", 9000000, 1, "Set Maximum Time (2:30:00h)"},
      {"Set Drive Window (", 21600000, 1, "Set Drive Window (6h)"},
      {"Set Drive Window (", 19800000, 1, "Set Drive Window (5:30:00h)"},
      {"Set Max in Window (", 144000000, 10, "Set Max in Window (4h)"},
      {"Set Minimum Time (", 0, 1, "Set Minimum Time"},
      {"Set Minimum Time (", -1, 1, "Set Minimum Time"},
  };
  for (const Case& C : Cases) EXPECT_EQ(SetItemCaption(C.Prefix, C.Value, C.TimeFactor), C.Caption) << C.Caption;
}

// The default offered and the answer read run in opposite directions through the same factor:
// 216000000 units at factor 10 are offered as six hours, and "4h" at factor 10 is read back as
// 144000000 units. An empty answer and text that is no time both give 0, which the captions show
// as no limit.
TEST(DriveTimesLooks, PromptsOfferTheFullTimeAndReadHoursOrTimes) {
  EXPECT_EQ(DriveTimePromptDefault(21600000, 1), "06:00:00.000");
  EXPECT_EQ(DriveTimePromptDefault(216000000, 10), "06:00:00.000");
  struct Case {
    const char* Answer;
    double TimeFactor;
    int32_t Units;
  };
  const Case Cases[] = {{"6h", 1, 21600000}, {"5:30:00", 1, 19800000}, {"4h", 10, 144000000}, {"", 1, 0}, {"none", 1, 0}};
  for (const Case& C : Cases) EXPECT_EQ(DriveTimeAnswer(C.Answer, C.TimeFactor), C.Units) << C.Answer;
}

TEST(DriveTimesLooks, ResetColumnsHidesWhatHasNothingToShow) {
  TDriveTimesColumnRules None;
  TDriveTimesColumnRules All;
  // Each switch set here brings back or widens a column: TotalTimeMs lengthens the TotalTime
  // sample by its milliseconds, and the others make a column appear that is hidden under None. A
  // limit of 1 is already enough for its column.
  All.TotalTimeMs = true;
  All.MaxTime = All.MinTime = 1;
  All.WindowShown = All.LastWindow = All.HasRating = true;
  TDriveTimesColumnRules Hide;
  // HidePrevious leaves the first stint's columns and drops the later ones, so Stint_1_In keeps
  // its sample while Stint_2_Out has none.
  Hide.HidePrevious = true;
  struct Case {
    const char* Title;
    const TDriveTimesColumnRules* Rules;
    std::optional<std::string> Sample;
  };
  const Case Cases[] = {
      {"Car", &None, "000"},
      {"Driver", &None, "XXXXXXXXXXXXXXXX"},
      {"Class", &None, "XXXXX"},
      {"TotalTime", &None, "00:00:00"},
      {"TotalTime", &All, "00:00:00.000"},
      {"TimeToMax", &None, std::nullopt},
      {"TimeToMax", &All, "00:00:00"},
      {"TimeToMin", &None, std::nullopt},
      {"TimeToMin", &All, "00:00:00"},
      {"TimeInWindow", &None, std::nullopt},
      {"TimeInWindow", &All, "00:00:00"},
      {"LastStint", &None, std::nullopt},
      {"LastStint", &All, "00:00:00"},
      {"Rating", &None, std::nullopt},
      {"Rating", &All, "00:00:00"},
      {"Status", &None, "00:00:00"},
      {"Stint_1_In", &Hide, "00:00:00.000"},
      {"Stint_2_Out", &Hide, std::nullopt},
      {"Stint_2_Out", &None, "00:00:00.000"},
  };
  // An empty optional means a hidden column, which differs from a column with a short sample, so
  // the whole optional is compared.
  for (const Case& C : Cases) EXPECT_EQ(DriveTimesColumnSample(C.Title, *C.Rules), C.Sample) << C.Title;
}

TEST(DriveTimesLooks, LimitColoursWarnAsTheTimeRunsOut) {
  TDriveTimesLookSettings S;
  // The TimeToMin cases below need this switch on; the other two fields are tested under the same
  // settings.
  S.TimeToMinShown = true;
  struct Case {
    const char* Field;
    double Value;
    double ToGo;
    TColor Background, Text;
  };
  // The plain background expected for row 1, which is an odd row and so unshaded. It is read from
  // the settings because their default window colour may differ from white.
  const TColor Row = S.WindowColor;
  // TimeInWindow is in seconds and tested at its edges: 1800 is still lime, 1799 is yellow, 899 is
  // fuchsia and a negative rest is red. TimeToMin is weighed against the time to go: 3600 s still
  // needed with 3000 s left cannot be reached and is red, 5000 s left is tight and yellow, 6000 s
  // left keeps the row's colour. A negative TimeToMin means the minimum has been driven and turns
  // lime.
  const Case Cases[] = {
      {"TimeInWindow", -1, 0, kLooksRed, kLooksWhite},
      {"TimeInWindow", 899, 0, kLooksFuchsia, kLooksBlack},
      {"TimeInWindow", 1799, 0, kLooksYellow, kLooksBlack},
      {"TimeInWindow", 1800, 0, kLooksLime, kLooksBlack},
      {"TimeToMax", -5, 0, kLooksRed, kLooksWhite},
      {"TimeToMin", 3600, 3000, kLooksRed, kLooksWhite},
      {"TimeToMin", 3600, 5000, kLooksYellow, kLooksBlack},
      {"TimeToMin", 3600, 6000, Row, kLooksBlack},
      {"TimeToMin", -1, 6000, kLooksLime, kLooksBlack},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Field) + " " + std::to_string(C.Value));
    S.TimeToGoSeconds = C.ToGo;
    // The row is completed and the car is left unknown, so no running or pit colour can cover the
    // limit's own colour.
    const TDriveTimesLook L = DriveTimesCellLook(S, C.Field, TDriveTimesKind::Float, C.Value, 1, 5, "COMPLETED", {});
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.TextColor, C.Text);
  }
}

TEST(DriveTimesLooks, StatusColoursFollowTheRowAndTheCar) {
  TDriveTimesLookSettings S;
  TDriveTimesRowCar InPit{.Known = true, .Number = "7", .Status = "In Pit"};
  TDriveTimesRowCar Stopped{.Known = true, .Number = "7", .Status = "Stopped"};
  TDriveTimesRowCar Active{.Known = true, .Number = "7", .Status = "Active"};
  struct Case {
    const char* Field;
    const char* RowStatus;
    TDriveTimesRowCar Car;
    TColor Background, Text;
  };
  // A running row is lime whatever its car does, even when the car is in the pit or stopped. Once
  // the row is completed the car's status decides: black for a car in the pit, navy for a stopped
  // one, and the row's own colour for an active or unknown car.
  const Case Cases[] = {
      {"TotalTime", "RUNNING", InPit, kLooksLime, kLooksBlack},
      {"Status", "RUNNING", Stopped, kLooksLime, kLooksBlack},
      {"Status", "COMPLETED", InPit, kLooksBlack, kLooksWhite},
      {"TotalTime", "COMPLETED", Stopped, kLooksNavy, kLooksWhite},
      {"TotalTime", "COMPLETED", Active, S.WindowColor, kLooksBlack},
      {"TotalTime", "COMPLETED", {}, S.WindowColor, kLooksBlack},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Field) + " " + C.RowStatus + " " + C.Car.Status);
    const TDriveTimesLook L = DriveTimesCellLook(S, C.Field, TDriveTimesKind::Text, DbValue("x"), 1, 2, C.RowStatus, C.Car);
    EXPECT_EQ(L.Background, C.Background);
    EXPECT_EQ(L.TextColor, C.Text);
  }
}

TEST(DriveTimesLooks, RowsAreShadedAndOddStintColumnsDarker) {
  TDriveTimesLookSettings S;
  S.WindowColor = 0x00C0C0C0;
  S.ShadeColor = 0x00A0A0A0;
  // S is captured by reference, so a call uses the settings as they stand at that moment. The
  // empty status and unknown car leave row shading and column darkening as the sole influences.
  const auto Bg = [&](const char* Field, int RecNo, int Column) {
    return DriveTimesCellLook(S, Field, TDriveTimesKind::Float, DbValue(60.0), RecNo, Column, "", {}).Background;
  };
  EXPECT_EQ(Bg("Stint_1_In", 1, 8), S.WindowColor);
  EXPECT_EQ(Bg("Stint_1_In", 2, 8), S.ShadeColor);
  // Darkening is applied on top of the row's colour: column 9 darkens the window colour in row 1
  // and the shade colour in row 2, while column 8 keeps both as they are.
  EXPECT_EQ(Bg("Stint_1_Out", 1, 9), DarkenColor(S.WindowColor, 25));
  EXPECT_EQ(Bg("Stint_1_Out", 2, 9), DarkenColor(S.ShadeColor, 25));
  // The car's class colour under its car, driver and class; the team cars'.
  S.TeamCars = "7,9";
  // The first number in TeamCars takes TeamCarColor and a later one takes HighlightColor, so the
  // order of the list matters. The Driver cell of car 7 still shows the class colour, which wins
  // over the team colour there.
  S.TeamCarColor = 0x00112233;
  S.HighlightColor = 0x00445566;
  TDriveTimesRowCar Seven{.Known = true, .Number = "7", .Status = "Active", .ClassColor = 0x00778899};
  TDriveTimesRowCar Nine = Seven;
  Nine.Number = "9";
  EXPECT_EQ(DriveTimesCellLook(S, "Driver", TDriveTimesKind::Text, DbValue("A"), 1, 1, "", Seven).Background, 0x00778899u);
  EXPECT_EQ(DriveTimesCellLook(S, "Rating", TDriveTimesKind::Text, DbValue("A"), 1, 3, "", Seven).Background, 0x00112233u);
  EXPECT_EQ(DriveTimesCellLook(S, "Rating", TDriveTimesKind::Text, DbValue("A"), 1, 3, "", Nine).Background, 0x00445566u);
  // "Last Window": a start still to come red, one passed lime.
  S.LastWindow = true;
  // The clock that LastStint is compared with, in seconds: a start at 2000 lies ahead of it and
  // one at 500 lies behind.
  S.ElapsedSeconds = 1000;
  EXPECT_EQ(DriveTimesCellLook(S, "LastStint", TDriveTimesKind::Float, DbValue(2000.0), 1, 8, "", {}).Background, kLooksRed);
  EXPECT_EQ(DriveTimesCellLook(S, "LastStint", TDriveTimesKind::Float, DbValue(500.0), 1, 8, "", {}).Background, kLooksLime);
}

TEST(DriveTimesLooks, CellTextsFollowTheOptions) {
  struct Case {
    const char* Name;
    const char* Field;
    TDriveTimesKind Kind;
    DbValue Value;
    // A plain function pointer, so a case can change the settings only through a lambda without
    // captures.
    void (*Set)(TDriveTimesLookSettings&);
    const char* Text;
  };
  const auto Plain = [](TDriveTimesLookSettings&) {};
  const Case Cases[] = {
      {"a text", "Driver", TDriveTimesKind::Text, DbValue("Smith"), Plain, "Smith"},
      {"a null text", "Rating", TDriveTimesKind::Text, DbValue(), Plain, " "},
      {"no stint", "Stint_2_In", TDriveTimesKind::Float, DbValue(-1.0), Plain, ""},
      {"a stint", "Stint_1_In", TDriveTimesKind::Float, DbValue(3723.5), Plain, "1:02:03.500"},
      {"a stint at its time of day", "Stint_1_In", TDriveTimesKind::Float, DbValue(7200.0),
       [](TDriveTimesLookSettings& S) {
         // The stint's 7200 s are added to the start of day: 82800 + 7200 = 90000, which passes
         // midnight and wraps by 86400 to 3600, shown as 1:00:00.
         S.TimesInTOD = true;
         S.StartTodSeconds = 82800;  // 23:00
       },
       "1:00:00.000"},
      {"a total", "TotalTime", TDriveTimesKind::Float, DbValue(3723.9), Plain, "1:02:03"},
      {"a total with ms", "TotalTime", TDriveTimesKind::Float, DbValue(3723.9),
       [](TDriveTimesLookSettings& S) { S.TotalTimeMs = true; }, "1:02:03.900"},
      {"hours", "TotalTime", TDriveTimesKind::Float, DbValue(5400.0),
       [](TDriveTimesLookSettings& S) { S.ShowHours = true; }, "1.5000"},
      {"a limit in seconds", "TimeToMax", TDriveTimesKind::Float, DbValue(90.25), Plain, "90.250"},
      {"a limit in minutes", "TimeToMax", TDriveTimesKind::Float, DbValue(90.25),
       [](TDriveTimesLookSettings& S) { S.ShowMinutes = true; }, "1:30"},
      {"nothing for 0", "TimeInWindow", TDriveTimesKind::Float, DbValue(0.0), Plain, ""},
  };
  // The texts pin down how numbers are cut: a total of 3723.9 s drops its fraction to 1:02:03 and
  // is not rounded up, 5400 s become 1.5 hours with four decimals, and 90.25 s in minutes show as
  // 1:30. A stint of -1 and a window time of 0 leave the cell empty, while a null text gives one
  // blank.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Settings are made anew for each case, so an option switched on by one case does not reach
    // the next.
    TDriveTimesLookSettings S;
    C.Set(S);
    const TDriveTimesLook L = DriveTimesCellLook(S, C.Field, C.Kind, C.Value, 1, 8, "", {});
    EXPECT_EQ(L.Text, C.Text);
    // Alignment follows the kind of the value and not its text, so an empty float cell is still
    // aligned right.
    EXPECT_EQ(L.Alignment, C.Kind == TDriveTimesKind::Float ? TDriveTimesAlign::Right : TDriveTimesAlign::Center);
  }
}

}  // namespace
