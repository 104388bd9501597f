// The renderers on a real grid: the columns that do not simply write their
// text ("Status", "MNT", "Engine", "Make"), the key table's call of each
// renderer with the grid's options, and the title forms' cells.

#include "windows/results/ResultColumns.h"

#include "windows/frame/grids/CellPictures.h"
#include "windows/results/core/ResultText.h"
#include "tests/support/WidgetFixture.h"
#include "model/CompetitorRecords.h"

#include <QFile>

#include <filesystem>
#include <fstream>

namespace {

// Feeds made-up cars to the column renderers and reads back what a shown grid holds: the stored
// cell text and, for pictures, the look recorded for painting. The renderers are reached by three
// ways, directly by name, through the key table, and through the title forms such as "LAP_2", and
// the results are compared. Session, competitors, position order and the picture cache are
// globals, so the fixture sets them before a test and clears the cars and the cache after it.
// Pictures are real files written below the test's data folder.
class ResultColumnsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ClearCellPictureCache();
    LiveCompetitors.clear();
    // Index 0 is a filler, so that positions count from 1: the first car pushed afterwards stands
    // at index 1.
    PositionOrder.assign(1, TScoreboard{});
    TeamCarIndex = -1;
    LiveSession = TSessionInfo{};
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    LiveSession.ElapsedSeconds = 100;
    Images = DataDir + "/images/";
    std::filesystem::create_directories(Images);
  }
  void TearDown() override {
    ClearCellPictureCache();
    LiveCompetitors.clear();
    TWidgetTest::TearDown();
  }

  // A results grid drawn by the program, 12 columns x 60 rows, shown.
  void Prepare(TStringGrid& Grid) {
    Grid.SetColCount(12);
    Grid.SetRowCount(60);
    SetGridDefaultDrawing(Grid, false);
    // The handler carries pictures and title texts from the renderers to the cell's look; without
    // it CellLook would show the plain stored text and no picture.
    Grid.SetDrawCellHandler(
        [&Grid](int Col, int Row, const TCellState&, TCellLook& Look) { ApplyGridCellPaint(Grid, Col, Row, Look); });
    Show(Grid);
  }

  void SavePicture(const std::string& Name, int Width, int Height) {
    QImage I(Width, Height, QImage::Format_ARGB32);
    I.fill(Qt::darkGreen);
    // A failed ASSERT leaves this helper only, not the test that called it; the test then goes on
    // without the picture.
    ASSERT_TRUE(I.save(QString::fromStdString(Images + Name), "PNG"));
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before a caller sets its time.
  void SaveBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

  static TCompetitorInfo Car() {
    TCompetitorInfo c{};
    c.Number = "7";
    c.Status = "Active";
    c.ElapsedTime = -1;
    c.ClassIndex = -1;
    return c;
  }

  std::string Images;
};

TEST_F(ResultColumnsTest, EntryPicturesOrTheirTexts) {
  SavePicture("Ford.png", 50, 20);
  SavePicture("Judd.png", 30, 20);
  SaveBytes(Images + "Broken.png", "not a picture at all");
  // The file really exists in the data folder, so when "../Outside" shows as text, the reason is
  // not a missing picture.
  SavePicture("../Outside.png", 30, 20);  // beside the images folder
  struct Case {
    const char* note;
    bool engine;
    const char* text;
    int pictureWidth;  // 0: the text shows
    const char* shown;
  };
  const Case cases[] = {
      {"make with a picture", false, "Ford", 50, ""},
      {"engine with a picture", true, "Judd", 30, ""},
      {"a trailing blank names another file", false, "Ford ", 0, "Ford"},
      {"no such picture", true, " Cosworth ", 0, "Cosworth"},
      {"make whose picture cannot be loaded", false, "Broken", 0, "Broken"},
      {"engine whose picture cannot be loaded", true, "Broken", 0, "Broken"},
      {"a path out of the images folder", false, "../Outside", 0, "../Outside"},
  };
  for (const Case& c : cases) {
    // A new grid for each case keeps a picture or a widened column from reaching the next one.
    TStringGrid Grid;
    Prepare(Grid);
    // The old text shows that the cell was really written: a picture has to empty it, a fallback
    // has to replace it.
    Grid.SetCell(5, 3, "old");
    TCompetitorInfo car = Car();
    (c.engine ? car.Engine : car.Make) = c.text;
    if (c.engine)
      ResultColumnEngine(5, 3, car, LiveSession, &Grid);
    else
      ResultColumnMake(5, 3, car, LiveSession, &Grid);
    const TCellLook Look = Grid.CellLook(5, 3);
    // A null image has width 0, so the one number also checks that no picture was set.
    EXPECT_EQ(Look.Picture.width(), c.pictureWidth) << c.note;
    EXPECT_EQ(Grid.Cell(5, 3), c.shown) << c.note;
  }
}

TEST_F(ResultColumnsTest, PictureFilesAreReadOnlyWhenTheyChange) {
  SavePicture("Ford.png", 50, 20);
  const std::string Path = Images + "Ford.png";
  ASSERT_EQ(LoadCellPicture(Path).Image.width(), 50);

  // Same name, size and time: the loaded picture stands, the file is not
  // read again.
  const auto Stamp = std::filesystem::last_write_time(Path);
  const auto Size = std::filesystem::file_size(Path);
  // The new bytes are no picture, so "Loaded" can only come from the cache; reading the file again
  // would give "Unreadable".
  SaveBytes(Path, std::string(Size, 'x'));
  std::filesystem::last_write_time(Path, Stamp);
  EXPECT_EQ(LoadCellPicture(Path).State, TCellPictureState::Loaded);

  // A new version shows at once.
  SavePicture("Ford.png", 70, 20);
  // The time is set by hand, so the change is seen even where the file system keeps coarse times
  // and the test runs fast.
  std::filesystem::last_write_time(Path, Stamp + std::chrono::seconds(2));
  TCellPicture Picture = LoadCellPicture(Path);
  ASSERT_EQ(Picture.State, TCellPictureState::Loaded);
  EXPECT_EQ(Picture.Image.width(), 70);
  // The file was saved from plain ARGB32; the loader hands it out in the premultiplied format.
  EXPECT_EQ(Picture.Image.format(), QImage::Format_ARGB32_Premultiplied);

  // A broken version is remembered as broken; a removed file is missing.
  SaveBytes(Path, "broken");
  std::filesystem::last_write_time(Path, Stamp + std::chrono::seconds(4));
  EXPECT_EQ(LoadCellPicture(Path).State, TCellPictureState::Unreadable);
  std::filesystem::remove(Path);
  EXPECT_EQ(LoadCellPicture(Path).State, TCellPictureState::Missing);
}

TEST_F(ResultColumnsTest, AGridOfDefaultDrawingShowsTheText) {
  SavePicture("Ford.png", 50, 20);
  TStringGrid Grid;
  Grid.SetColCount(12);
  Grid.SetRowCount(60);
  Show(Grid);
  TCompetitorInfo car = Car();
  car.Make = "Ford";
  // The picture file exists and could be loaded; the grid's drawing mode alone decides for the
  // text.
  ResultColumnMake(5, 3, car, LiveSession, &Grid);
  EXPECT_EQ(Grid.Cell(5, 3), "Ford");
}

TEST_F(ResultColumnsTest, StatusIsStoredOutOfViewAndMntKeepsItsCell) {
  TStringGrid Grid;
  Prepare(Grid);
  TCompetitorInfo car = Car();
  car.Status = "In Pit";
  for (const char* title : {"Status", "MNT", "Laps"}) {
    Grid.SetCell(2, 50, "old");
    // The result of the lookup is used without a check, so a title put into this loop has to be in
    // the key table.
    RenderResultColumn(*FindResultColumnKey(title), 2, 50, car, LiveSession, &Grid, {});
    // Row 50 is out of view: only "Status" is written there.
    EXPECT_EQ(Grid.Cell(2, 50), std::string(title) == "Status" ? "In Pit" : "old") << title;
  }
  // Row 5 is in view, so here it is not the scrolling that keeps the text: "MNT" writes nothing.
  Grid.SetCell(2, 5, "kept");
  ResultColumnMNT(2, 5, car, LiveSession, &Grid);
  EXPECT_EQ(Grid.Cell(2, 5), "kept");
  // Row 75 lies past the 60 rows: the grid grows to 75 + 1 = 76 rows and the text is stored
  // although the new row is out of view.
  ResultColumnStatus(2, 75, car, LiveSession, &Grid);
  EXPECT_EQ(Grid.RowCount(), 76);
  EXPECT_EQ(Grid.Cell(2, 75), "In Pit");
}

TEST_F(ResultColumnsTest, TheKeyTableHandsEachRendererItsOption) {
  // Each pair writes one cell through the table with the grid's options and
  // the neighbouring cell through the named renderer: the texts agree.
  TCompetitorInfo car = Car();
  car.FirstName = "Anna";
  car.LastName = "Berg";
  car.DriverName = "Anna Berg (SWE)";
  car.Rank = 2;
  car.LapTime = 91000;
  car.Pace = 1.25;
  car.RollingAverage = 90000;
  car.ElapsedTime = 18000;
  // "Tow FL" looks up the fastest lap by this number: lap 1 has a gap of 800, shown as 0.800, and
  // the tow status "12" follows in brackets. LapTimes therefore needs two entries, index 0 and 1.
  car.FastLap = 1;
  car.Laps = 1;
  car.LapTimes.resize(2);
  car.LapTimes[1].MinimumGap = 800;
  car.LapTimes[1].TowStatus = "12";
  TCompetitorInfo p1 = Car();
  p1.Number = "1";
  LiveCompetitors.push_back(p1);
  // Position 1 is LiveCompetitors[0], the car "1"; the car under test has rank 2 and is not in the
  // list itself.
  PositionOrder.push_back(TScoreboard{0, 0});

  TResultColumnOptions options;
  options.FullName = true;
  options.ShowAsSpeed = true;
  options.IncludeTowCar = true;
  options.LTRThreshold = 0.1;
  options.LTRMode = 0;
  LiveSession.TrackLength = 2.5;

  TStringGrid Grid;
  Prepare(Grid);
  struct Case {
    const char* title;
    // A plain function pointer: the lambdas can capture nothing, so grid, car and options come in
    // as parameters.
    void (*named)(TStringGrid&, const TCompetitorInfo&, const TResultColumnOptions&);
    const char* text;
  };
  const Case cases[] = {
      {"Name",
       [](TStringGrid& g, const TCompetitorInfo& c, const TResultColumnOptions& o) {
         ResultColumnName(1, 2, c, LiveSession, &g, o.FullName);
       },
       "Anna Berg (SWE)"},
      {"Pace",
       [](TStringGrid& g, const TCompetitorInfo& c, const TResultColumnOptions& o) {
         ResultColumnPace(1, 2, c, LiveSession, &g, o.ShowAsSpeed);
       },
       "1.250"},
      {"Tow FL",
       [](TStringGrid& g, const TCompetitorInfo& c, const TResultColumnOptions& o) {
         ResultColumnTowFL(1, 2, c, LiveSession, &g, o.IncludeTowCar);
       },
       "0.800 [12]"},
      {"LTR",
       [](TStringGrid& g, const TCompetitorInfo& c, const TResultColumnOptions& o) {
         ResultColumnLTR(1, 2, c, LiveSession, &g, o.LTRThreshold, o.LTRMode);
       },
       "*8"},
  };
  for (const Case& c : cases) {
    RenderResultColumn(*FindResultColumnKey(c.title), 0, 2, car, LiveSession, &Grid, options);
    c.named(Grid, car, options);
    EXPECT_EQ(Grid.Cell(0, 2), c.text) << c.title;
    EXPECT_EQ(Grid.Cell(1, 2), c.text) << c.title;
  }
}

TEST_F(ResultColumnsTest, TitleFormCells) {
  TCompetitorInfo car = Car();
  // Four entries make lap 2 a valid index; its 90500 shows as "90.500".
  car.LapTimes.resize(4);
  car.LapTimes[2].LapTime = 90500;
  TStringGrid Grid;
  Prepare(Grid);
  struct Case {
    const char* title;
    const char* text;
  };
  // The three titles that yield no value still have to clear the cell, or "old" would stay.
  for (const Case& c : {Case{"LAP_2", "90.500"}, Case{"LAP_x", ""}, Case{"Nothing", ""}, Case{"TOP_1", ""}}) {
    Grid.SetCell(4, 3, "old");
    RenderResultColumnForm(MatchResultColumnForm(c.title), 4, 3, car, LiveSession, &Grid, {});
    EXPECT_EQ(Grid.Cell(4, 3), c.text) << c.title;
  }
  // The cell is empty after "TOP_1", so the text checked next comes from this call.
  ResultColumnLapN(4, 3, car, LiveSession, &Grid, 2, false);
  EXPECT_EQ(Grid.Cell(4, 3), "90.500");
}

}  // namespace
