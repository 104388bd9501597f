// The live sections tab's two grids offscreen over a recorded session: the
// columns built from the track, a row for every car with its section times,
// both grids painted, and the fastest splits grid's double click.

#include "windows/livesections/LiveSectionsView.h"
#include "windows/results/core/RecordedSweep.h"
#include "feeds/record/DecoderTest.h"
#include "model/CompetitorRecords.h"
#include "model/LiveLaps.h"
#include "platform/ui/Controls.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/WidgetFixture.h"

namespace {

class LiveSectionsViewTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    EnsureWidgetApp();
    Feed(ReadRecordedFeed("2009_Sebring_ALMS_Session_4.txt").substr(0, 400000));
  }
};

TEST_F(LiveSectionsViewTest, SebringSessionFillsBothGrids) {
  ASSERT_GT(TrackData.Sections, 0);
  ASSERT_GE(LiveCompetitors.size(), 5u);
  TStringGrid Splits, Live;
  TScriptedPrompts Prompts;
  TLiveSectionsView View(Live, Splits, Prompts);
  View.Paint.TeamCars = LiveCompetitors[0].Number;
  TeamCarInfo.Number = LiveCompetitors[0].Number;
  for (bool Speed : {false, true}) {
    SCOPED_TRACE(Speed ? "as speed" : "as time");
    View.Hooks.Checked = [Speed](const std::string& Item) {
      if (Item == "mnuAllAsSpeed") return Speed;
      if (Item == "mnuHideDeltas" || Item == "mnuBasicFieldsOnly") return false;
      return Item == "mnuShowAllLiveSections" || Item == "mnuVsBL" || Item == "mnuClearSectionsonNewLap" ||
             Item == "mnuSnTn" || Item == "mnuPn" || Item == "mnuResetonNewSession";
    };
    View.InitColumns();
    View.RefreshLiveSections();
    Live.resize(1600, 900);
    Splits.resize(1600, 120);
    Live.show();
    Splits.show();
    (void)Live.Viewport()->grab();
    (void)Splits.Viewport()->grab();

    // Every section has its column after "Rolling"; both grids have them.
    const int32_t Rolling = View.LiveModel().Find(Speed ? "Rolling*" : "Rolling");
    ASSERT_GE(Rolling, 0);
    const std::string First = TrackData.SectionList[0].Name + (Speed ? "*" : "");
    EXPECT_GT(View.LiveModel().Find(First), Rolling);
    EXPECT_EQ(Splits.ColCount(), Live.ColCount());
    EXPECT_EQ(Splits.Cell(2, 0), "FASTEST");
    // The track's pit sections are shown (their option is on).
    EXPECT_GT(Live.ColWidth(View.LiveModel().Find(First)), 0);
    // A row per car of the scoreboard, with its number and name.
    int32_t Rows = 0;
    for (int R = 1; R < Live.RowCount(); ++R)
      if (!Live.Cell(1, R).empty() && !Live.Cell(2, R).empty()) ++Rows;
    EXPECT_GE(Rows, 5);
  }
}

// A repaint works each row's car out once for all its cells: what it paints
// is what the look of each cell says, the team car's row in the team colour
// and the other rows in theirs.
TEST_F(LiveSectionsViewTest, RepaintShowsEachRowsLook) {
  ASSERT_GE(LiveCompetitors.size(), 5u);
  TStringGrid Splits, Live;
  TScriptedPrompts Prompts;
  TLiveSectionsView View(Live, Splits, Prompts);
  View.Paint.TeamCars = LiveCompetitors[2].Number + "," + LiveCompetitors[3].Number;
  View.Paint.TeamCarColor = 0x00FF00FF;
  View.Paint.HighlightColor = 0x0000FFFF;
  View.Hooks.Checked = [](const std::string& Item) {
    return Item == "mnuShowAllLiveSections" || Item == "mnuVsBL" || Item == "mnuSnTn";
  };
  View.InitColumns();
  View.RefreshLiveSections();
  Live.resize(1600, 900);
  Live.show();
  QImage Image(Live.Viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  Live.Viewport()->render(&Image);
  const int32_t Name = View.LiveModel().Find("Name");
  ASSERT_GE(Name, 0);
  int Team = 0, Highlight = 0, Rows = 0;
  for (int R = 1; R < Live.RowCount(); ++R) {
    const QRect Cell = Live.CellRect(Name, R);
    if (Cell.isEmpty() || Live.Cell(Name, R).empty()) continue;
    SCOPED_TRACE(R);
    const TColor Look = Live.CellLook(Name, R).Background;
    // The cell's last pixel column: clear of its left-aligned text.
    EXPECT_EQ(Image.pixelColor(Cell.right(), Cell.top() + 1), ToQColor(Look));
    Team += Look == 0x00FF00FF;
    Highlight += Look == 0x0000FFFF;
    ++Rows;
  }
  EXPECT_GE(Rows, 5);
  EXPECT_EQ(Team, 1);
  EXPECT_EQ(Highlight, 1);
}

TEST_F(LiveSectionsViewTest, FastestSplitsDoubleClick) {
  TStringGrid Splits, Live;
  TScriptedPrompts Prompts;
  TLiveSectionsView View(Live, Splits, Prompts);
  View.Hooks.Checked = [](const std::string& Item) { return Item == "mnuShowAllLiveSections" || Item == "mnuPn"; };
  int Refreshes = 0;
  View.Hooks.RefreshWindows = [&] { ++Refreshes; };
  View.InitColumns();
  View.RefreshLiveSections();
  View.setMinimumSectionTime(2, 1);
  View.setMinimumSectionTime(2, 3);
  EXPECT_EQ(Prompts.Messages(), (std::vector<std::string>{"Session and Class Optimal Lap updated.",
                                                          "All Competitor, Session and Class Optimal Laps updated."}));
  // A section column: "abc" changes and refreshes nothing, Cancel stores
  // the preset again and refreshes.
  MinimumSectionTimes.resize(TrackData.SectionList.size());
  MinimumSectionTimes[0].Section = TrackData.SectionList[0].Name;
  MinimumSectionTimes[0].SectionTime = 12000;
  const int32_t Col = View.SplitsModel().Find(TrackData.SectionList[0].Name);
  ASSERT_GT(Col, 3);
  Prompts.Expect(TPromptAnswer::Input("abc"));
  View.setMinimumSectionTime(Col, 1);
  EXPECT_EQ(MinimumSectionTimes[0].SectionTime, 12000);
  EXPECT_EQ(Refreshes, 0);
  TPromptAnswer Cancel = TPromptAnswer::Input("");
  Cancel.Accept = false;
  Prompts.Expect(Cancel);
  View.setMinimumSectionTime(Col, 1);
  EXPECT_EQ(MinimumSectionTimes[0].SectionTime, 12000);
  EXPECT_EQ(Refreshes, 1);
  ASSERT_FALSE(Prompts.Asked(TPromptKind::InputBox).empty());
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Shown, "12.000");
}

}  // namespace
