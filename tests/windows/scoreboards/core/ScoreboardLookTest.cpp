// The scoreboard's cell looks headless: row shading, team and car colours,
// the position markers by session and clock, tyre, push-to-pass, status and
// laps-down colours, the title texts and sort triangles.
#include <gtest/gtest.h>

#include "windows/scoreboards/core/ScoreboardLook.h"

namespace {

constexpr TColor kBlack = 0x000000, kWhite = 0xFFFFFF, kSilver = 0xC0C0C0, kRed = 0x0000FF, kLime = 0x00FF00,
                 kYellow = 0x00FFFF, kBlue = 0xFF0000, kTeam = 0x00A5FF, kHighlight = 0x808000, kGrid = 0xFFFFFE;

class ScoreboardLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    X.TeamCarColor = kTeam;
    X.HighlightColor = kHighlight;
    X.GridColor = kGrid;
    X.DefaultCarColor = 0x123456;
    X.ShadedColor = kSilver;
    X.RunType = "R";
    X.OrderLength = 10;
    X.HoldTime = 5000;
    Car.Number = "7";
    Car.CarColor = X.DefaultCarColor;
    Car.ClassColor = 0x00AA00;
    Car.Status = "Active";
    Car.TrackStatus = "G";
    Car.LapTime = 90000;
  }
  TScoreboardLook Look(const std::string& Title, const std::string& Text, int Row = 1, bool WithCar = true) const {
    return ScoreboardCellLook(Title, Row, Text, 60, 20, WithCar ? &Car : nullptr, X);
  }
  static std::vector<TCellShapeKind> Kinds(const TScoreboardLook& L) {
    std::vector<TCellShapeKind> K;
    for (const TCellShape& S : L.Look.Shapes) K.push_back(S.Kind);
    return K;
  }
  TScoreboardLookContext X;
  TScoreboardLookCar Car;
};

TEST_F(ScoreboardLookTest, RowsAreShadedInGroupsOfRowsToShade) {
  X.RowsToShade = 2;
  const bool Shaded[] = {false, false, true, true, false, false};
  for (int Row = 1; Row <= 6; ++Row)
    EXPECT_EQ(Look("Laps", "3", Row, false).Look.Background, Shaded[Row - 1] ? kSilver : kGrid) << Row;
  X.ShadeRows = false;
  for (int Row = 1; Row <= 6; ++Row) EXPECT_EQ(Look("Laps", "3", Row, false).Look.Background, kGrid);
}

TEST_F(ScoreboardLookTest, TeamCarsHighlightedCarsAndOwnColours) {
  X.TeamCars = "7,12";
  struct Case {
    std::string Number;
    TColor OwnColour;
    TColor Row, Nr;
  } Cases[] = {
      {"7", X.DefaultCarColor, kTeam, kTeam},
      {"12", X.DefaultCarColor, kTeam, kHighlight},
      {"12", 0x4080C0, 0x4080C0, kHighlight},
      {"3", X.DefaultCarColor, kGrid, 0x00AA00},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Number);
    Car.Number = C.Number;
    Car.CarColor = C.OwnColour;
    EXPECT_EQ(Look("Laps", "3").Look.Background, C.Row);
    for (const char* T : {"Nr", "CLASS", "PIC"}) EXPECT_EQ(Look(T, C.Number).Look.Background, C.Nr) << T;
  }
  // A "*" before the first name highlights the car.
  Car.Number = "3";
  Car.FirstName = "*Ann";
  EXPECT_EQ(Look("Laps", "3").Look.Background, kHighlight);
  // Oval qualifying: the car on its run is yellow over its own colours.
  X.RunName = "Qualifying";
  X.Oval = true;
  X.LastCrossingCar = "3";
  Car.CarColor = 0x4080C0;
  EXPECT_EQ(Look("Laps", "3").Look.Background, kYellow);
}

TEST_F(ScoreboardLookTest, PositionMarkersFollowTheSessionAndTheClock) {
  struct Case {
    const char* Name;
    std::string RunType;
    std::string Text;
    std::string Flag;
    int64_t Elapsed;
    double Now;
    std::vector<TCellShapeKind> Shapes;
    std::optional<TColor> Brush;
  } Cases[] = {
      // Race: crossed since the leader, by its flag.
      {"dot green", "R", "7", "G", 200000, 201, {TCellShapeKind::Ellipse}, kLime},
      {"dot black", "R", "7", "K", 200000, 201, {TCellShapeKind::Ellipse}, kBlack},
      {"dot yellow", "R", "7", "Y", 200000, 201, {TCellShapeKind::Ellipse}, kYellow},
      {"arrow", "R", "*7", "K", 200000, 201, {TCellShapeKind::Polygon}, kBlack},
      // Not crossed since the leader: overdue squares after 1.5 and 2 laps.
      {"in time", "R", "7", "G", 100000, 200, {}, std::nullopt},
      {"silver", "R", "7", "G", 100000, 236, {TCellShapeKind::Rectangle}, kSilver},
      {"black", "R", "7", "G", 100000, 281, {TCellShapeKind::Rectangle}, kBlack},
      // Practice: only within the hold time.
      {"held", "P", "7", "G", 100000, 103, {TCellShapeKind::Ellipse}, kLime},
      {"gone", "P", "7", "G", 100000, 106, {}, std::nullopt},
  };
  X.LeaderElapsed = 150000;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    X.RunType = C.RunType;
    X.ElapsedSeconds = C.Now;
    Car.TrackStatus = C.Flag;
    Car.ElapsedTime = C.Elapsed;
    const TScoreboardLook L = Look("P", C.Text);
    EXPECT_EQ(L.Look.Text, "7");
    EXPECT_EQ(L.Look.Alignment, TScoreboardAlign::Right);
    EXPECT_EQ(Kinds(L), C.Shapes);
    if (C.Brush) {
      EXPECT_EQ(L.Look.Shapes[0].Brush, C.Brush);
    }
  }
  // In pit, in any case: the blue "P" marker.
  Car.Status = "In Pit";
  X.RunType = "P";
  X.ElapsedSeconds = 0;
  const TScoreboardLook Pit = Look("P", "7");
  ASSERT_EQ(Kinds(Pit), (std::vector<TCellShapeKind>{TCellShapeKind::Ellipse, TCellShapeKind::Text}));
  EXPECT_EQ(Pit.Look.Shapes[0].Brush, kBlue);
  EXPECT_EQ(Pit.Look.Shapes[1].Text, "P");
  EXPECT_EQ(Pit.Look.Shapes[1].Pen, kWhite);
  // A row whose car is not found: the default rule, no markers.
  EXPECT_TRUE(Look("P", "*7", 1, false).Look.Shapes.empty());
  EXPECT_EQ(Look("P", "*7", 1, false).Look.Text, "*7");
}

TEST_F(ScoreboardLookTest, ColumnColoursByTheirTexts) {
  X.AlternateTireColor = 0x0080FF;
  struct Case {
    std::string Title, Text;
    TColor Background, TextColor;
    std::string Shown;
  } Cases[] = {
      {"Tire", "A", 0x0080FF, kBlack, "A"},
      {"Tire", "P", kBlack, kWhite, "P"},
      {"Tire", "W", kBlue, kWhite, "W"},
      {"Tire", "S", kWhite, kBlack, "S"},
      {"Status", "In Pit", kRed, kWhite, "In Pit"},
      // Silver, made readable on the white grid.
      {"Status", "Retired", kGrid, ContrastColor(kGrid, kSilver), "Retired"},
      {"LD", "1", kYellow, kBlack, "1"},
      {"LD", "0", kGrid, kBlack, "0"},
      {"LapsDown", "", kGrid, kBlack, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Title + " " + C.Text);
    const TScoreboardLook L = Look(C.Title, C.Text);
    EXPECT_EQ(L.Look.Background, C.Background);
    EXPECT_EQ(L.Look.TextColor, C.TextColor);
    EXPECT_EQ(L.Look.Text, C.Shown);
  }
  // Push-to-pass engaged: count and the rounded time left on lime.
  Car.PushToPassActive = true;
  Car.PushToPassCount = 3;
  Car.PushToPassTime = 41.6;
  EXPECT_EQ(Look("P2P", "").Look.Text, "3/42");
  EXPECT_EQ(Look("P2P", "").Look.Background, kLime);
  Car.PushToPassCount = 0;
  EXPECT_EQ(Look("OT", "").Look.Text, "42");
  // Engine pictures are left to the caller.
  EXPECT_EQ(Look("Engine", "V8").EnginePicture, "V8");
}

TEST_F(ScoreboardLookTest, TitlesTheirTextsAndSortTriangles) {
  EXPECT_EQ(Look("OR", "", 0).Look.Text, "P");
  EXPECT_EQ(Look("QRank", "", 0).Look.Text, "P");
  EXPECT_EQ(Look("QLaps", "", 0).Look.Text, "NL");
  EXPECT_EQ(Look("QTotal", "", 0).Look.Text, "QTotal");
  X.ShowAsSpeed = true;
  EXPECT_EQ(Look("QTotal", "", 0).Look.Text, "Avg. SPD");
  struct Case {
    std::string Sort, Title;
    bool Triangle;
    int FirstY;  // the first point's height: 2 up, s + 2 down
  } Cases[] = {{"Laps", "Laps", true, 2},  {"Laps DESC", "Laps", true, 10}, {"P", "POS", true, 2},
               {"P DESC", "POS", true, 10}, {"Laps", "Name", false, 0}};
  for (const Case& C : Cases) {
    X.SortIndexName = C.Sort;
    const TScoreboardLook L = Look(C.Title, "", 0);
    ASSERT_EQ(L.Look.Shapes.size(), C.Triangle ? 1u : 0u) << C.Sort;
    if (C.Triangle) {
      EXPECT_EQ(L.Look.Shapes[0].Points[0].second, C.FirstY) << C.Sort;
    }
  }
  // Without an "Nr" column only the title row is drawn.
  X.HasCarColumn = false;
  EXPECT_TRUE(Look("Laps", "", 0).Draw);
  EXPECT_FALSE(Look("Laps", "3", 1).Draw);
}

}  // namespace
