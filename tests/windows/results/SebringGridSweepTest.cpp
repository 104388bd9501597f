// A recorded session decoded into the live model and every column of every
// car written into a results grid offscreen, as the grid's row update walks
// its titles: fixed keys first, then the title forms with the track's own
// section names.

#include "windows/results/ResultColumns.h"
#include "windows/results/core/RecordedSweep.h"
#include "feeds/record/DecoderTest.h"
#include "tests/support/WidgetFixture.h"
#include "model/CompetitorRecords.h"

namespace {

std::vector<std::string> AllTitles() {
  std::vector<std::string> titles;
  for (const TResultColumnKey& key : ResultColumnKeys()) titles.emplace_back(key.Key);
  for (const std::string& form : FormTitlesOfTrack()) titles.push_back(form);
  return titles;
}

// One row per car, every column, as the row update does it.
void WriteRows(TStringGrid& grid, const std::vector<std::string>& titles, const TResultColumnOptions& options) {
  for (size_t i = 0; i < LiveCompetitors.size(); ++i) {
    const TCompetitorInfo car = LiveCompetitors[i];
    const int32_t row = int32_t(i) + 1;
    for (size_t col = 0; col < titles.size(); ++col) {
      if (const TResultColumnKey* key = FindResultColumnKey(titles[col])) {
        RenderResultColumn(*key, int32_t(col), row, car, LiveSession, &grid, options);
      } else {
        RenderResultColumnForm(MatchResultColumnForm(titles[col]), int32_t(col), row, car, LiveSession, &grid, options);
      }
    }
  }
}

}  // namespace

using SebringGridSweepTest = DecoderTest;

TEST_F(SebringGridSweepTest, EveryColumnOfEveryCarIntoTheGrid) {
  EnsureWidgetApp();
  Feed(ReadRecordedFeed("2009_Sebring_ALMS_Session_4.txt").substr(0, 400000));
  ASSERT_GE(LiveCompetitors.size(), 5u);
  ASSERT_FALSE(TrackData.SectionList.empty());
  TeamCarIndex = 0;
  TeamCarInfo = LiveCompetitors[0];

  const std::vector<std::string> titles = AllTitles();
  for (bool defaultDrawing : {true, false}) {
    TStringGrid grid;
    grid.SetColCount(int(titles.size()));
    // With default drawing the writers store but never add rows.
    grid.SetRowCount(defaultDrawing ? int(LiveCompetitors.size()) + 1 : 2);
    for (size_t col = 0; col < titles.size(); ++col) grid.SetCell(int(col), 0, titles[col]);
    SetGridDefaultDrawing(grid, defaultDrawing);
    grid.SetDrawCellHandler(
        [&grid](int c, int r, const TCellState&, TCellLook& look) { ApplyGridCellPaint(grid, c, r, look); });
    grid.resize(1200, 800);
    grid.show();
    TResultColumnOptions options;
    WriteRows(grid, titles, options);
    options.ShowAsSpeed = options.FullName = options.LiveGapOnTrack = options.IncludeTowCar = true;
    options.LTRMode = 4;
    WriteRows(grid, titles, options);
    (void)grid.Viewport()->grab();  // every look painted once

    SCOPED_TRACE(defaultDrawing ? "default drawing" : "program drawing");
    // A row for every car (grown by the writers without default drawing);
    // the titles stayed.
    EXPECT_EQ(grid.RowCount(), int(LiveCompetitors.size()) + 1);
    for (size_t col = 0; col < titles.size(); ++col) EXPECT_EQ(grid.Cell(int(col), 0), titles[col]);
    const int nr = 2;  // "Nr" is the third key
    ASSERT_EQ(titles[nr], "Nr");
    const std::string number = LiveCompetitors[0].Number;
    EXPECT_NE(grid.Cell(nr, 1).find(number), std::string::npos);
  }
}
