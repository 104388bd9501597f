// The split analysis window in the real main window, offscreen: made by its
// module at start-up, toggled by "Best Splits", filled from a generated race,
// its title sorts, its double click onto a real time card and its options
// through the scripted prompts.
#include "tests/app/window/MainWindowFixture.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <map>
#include <mutex>

#include "common/DataFolder.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "common/TimeText.h"
#include "common/StringHelpers.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/core/MenuItems.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/splits/SplitAnalysisWindow.h"

namespace {

class SplitsWindowTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TF1& Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TF1"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TF1*>(L->Widget());
  }
  // A generated race, stored as a run stores it: the bests and the
  // section log agree.
  static void DecodeRace() {
    OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
    TRaceOptions O;
    O.Laps = 8;
    O.Cars = 8;
    O.PitEvery = 3;
    DecodeFeedText(RaceLogText(O), true);
  }
  static std::vector<std::string> Column(TF1& W, int Col) {
    std::vector<std::string> Out;
    for (int R = 1; R < W.sgdResults->RowCount(); ++R) Out.push_back(W.sgdResults->Cell(Col, R));
    return Out;
  }
  static int SplitColumn(TF1& W, const std::string& Title) {
    for (int C = 0; C < W.sgdResults->ColCount(); ++C)
      if (Trim(W.sgdResults->Cell(C, 0)) == Title) return C;
    return -1;
  }
  static void DoubleClick(TF1& W, int Col, int Row) {
    const QRect R = W.sgdResults->CellRect(Col, Row);
    ASSERT_FALSE(R.isEmpty());
    QTest::mouseDClick(W.sgdResults->Viewport(), Qt::LeftButton, {}, R.center());
  }
  void Click(TF1& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
};

TEST_F(SplitsWindowTest, BestSplitsTogglesTheWindowWhichShowsEveryCar) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  EXPECT_EQ(W.objectName(), "F1");
  EXPECT_EQ(W.sgdResults->objectName(), "sgdResults");
  EXPECT_FALSE(W.isVisible());
  QAction* Toggle = Action("mnuFastestSplits");
  ASSERT_NE(Toggle, nullptr);
  ASSERT_TRUE(Toggle->isEnabled());
  Toggle->trigger();
  ASSERT_TRUE(W.isVisible());
  // No car is selected for a new user: "Show All Competitors" was checked.
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_EQ(W.sgdResults->RowCount(), 9);
  EXPECT_EQ(W.sgdResults->Cell(1, 0), "Pos");
  EXPECT_EQ(W.sgdResults->Cell(5, 0), "Theoretical");
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F1 - Best Splits Analysis", 0), 0u);
  EXPECT_TRUE(W.Menus().Enabled(W.Menus().Find("mnuUseDatabase")));
  EXPECT_TRUE(W.Menus().Enabled(W.Menus().Find("mnuAverageTimes")));
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

// The popup's "Recalculate" rebuilds the cars' section bests from their
// laps; "Close" answers F1.
TEST_F(SplitsWindowTest, RecalculateIsInThePopupAndF1Closes) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  ASSERT_TRUE(W.isVisible());
  const TMenuItem Recalculate = W.Menus().Find("mnuRecalculate");
  ASSERT_NE(Recalculate, NoMenuItem);
  EXPECT_EQ(W.Menus().Caption(Recalculate), "Recalculate");
  std::vector<int64_t> Bests;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (TSectionTimes& B : LiveCompetitors[0].BestSectors.Sections) {
      Bests.push_back(B.SectionTime);
      B.SectionTime = 0;
    }
  }
  ASSERT_FALSE(Bests.empty());
  Click(W, "mnuRecalculate");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<int64_t> Again;
    for (const TSectionTimes& B : LiveCompetitors[0].BestSectors.Sections) Again.push_back(B.SectionTime);
    EXPECT_EQ(Again, Bests);
  }
  QAction* Close = W.Menus().Action(W.Menus().Find("mnuClose"));
  ASSERT_NE(Close, nullptr);
  EXPECT_EQ(Close->shortcut(), QKeySequence("F1"));
  Close->trigger();
  EXPECT_FALSE(W.isVisible());
}

TEST_F(SplitsWindowTest, TitleDoubleClicksSortAndARowOpensItsTimeCard) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  Show(W, 1200, 500);
  // "Exclude Other Classes" has no team car to follow: every car shows.
  std::vector<std::string> Ranks = Column(W, 1);
  ASSERT_EQ(Ranks.size(), 8u);
  W.sgdResultsMouseUp(1, 0);
  W.sgdResultsDblClick();  // "Rank": already so, now descending
  std::vector<int> Desc;
  for (const std::string& R : Column(W, 1)) Desc.push_back(std::stoi(R));
  EXPECT_TRUE(std::is_sorted(Desc.rbegin(), Desc.rend()));
  W.sgdResultsMouseUp(7, 0);
  W.sgdResultsDblClick();  // "FL-OL": nothing
  std::vector<int> Same;
  for (const std::string& R : Column(W, 1)) Same.push_back(std::stoi(R));
  EXPECT_EQ(Same, Desc);
  const size_t Cards = Main->Windows().Registry.List(TWindowList::TimeCards).size();
  DoubleClick(W, 5, 1);
  EXPECT_EQ(Main->Windows().Registry.List(TWindowList::TimeCards).size(), Cards + 1);
}

TEST_F(SplitsWindowTest, VsCarAsksForTheCarAndHideSectionTimesHidesTheGroups) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  const std::string Car = W.sgdResults->Cell(2, 2);
  Prompts.Expect(TPromptAnswer::Input(Car));
  Click(W, "mnuVsCar");
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Compare vs Specific Car");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Enter Car to compare with");
  EXPECT_EQ(W.Core.CompareCarText, Car);
  EXPECT_GE(W.Core.CompareCarIndex, 0);
  // The car entered is the reference: its own section deltas are zero.
  int Checked = 0;
  for (int R = 1; R < W.sgdResults->RowCount(); ++R) {
    if (W.sgdResults->Cell(2, R) != Car) continue;
    for (int C = 8; C + 1 < W.sgdResults->ColCount(); C += 6) {
      if (W.sgdResults->Cell(C, R).empty()) continue;
      EXPECT_EQ(W.sgdResults->Cell(C + 1, R), "0.000") << W.sgdResults->Cell(C, 0);
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 0);

  Click(W, "mnuHideSectionTimes");
  for (int C = 8; C < W.sgdResults->ColCount(); ++C) {
    const std::string T = W.sgdResults->Cell(C, 0);
    if (T == "Rating" || T == "Engine") continue;
    EXPECT_EQ(W.sgdResults->ColWidth(C), 0) << T;
  }
  for (int C = 1; C <= 7; ++C) EXPECT_GT(W.sgdResults->ColWidth(C), 0) << C;
}

// "Average Times" asks for the count: a percentage is stored as a fraction
// and offered back, a negative answer turns the option off; the averages
// leave out the lap columns and their items. The database mode lists the
// cars the session database holds, with its progress captions.
TEST_F(SplitsWindowTest, AverageTimesAskForTheCountAndTheDatabaseModeListsItsCars) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  Prompts.Expect(TPromptAnswer::Input("50%"));
  Click(W, "mnuAverageTimes");
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Average Section Times");
  EXPECT_EQ(Prompts.Asked()[0].Text, "Number of top section times to use (or %).");
  EXPECT_DOUBLE_EQ(W.Core.AverageCount, 0.5);
  EXPECT_TRUE(W.Checked("mnuAverageTimes"));
  EXPECT_EQ(W.Core.SectionColumns, 7);
  EXPECT_EQ(W.sgdResults->RowCount(), 9);
  EXPECT_FALSE(W.Menus().Action(W.Menus().Find("mnuIncludeLap"))->isVisible());
  // Checking "Best Rolling Lap" unchecks the averages and shows the items again.
  Click(W, "mnuBestRollingLap");
  EXPECT_FALSE(W.Checked("mnuAverageTimes"));
  EXPECT_TRUE(W.Menus().Action(W.Menus().Find("mnuIncludeLap"))->isVisible());
  Click(W, "mnuBestRollingLap");

  struct Answer {
    const char* Text;
    const char* Offered;
    double Count;
    bool On;
  } Answers[] = {{"3", "50%", 3, true}, {"abc", "3", 3, true}, {"-2", "3", 1, false}};
  for (const Answer& A : Answers) {
    SCOPED_TRACE(A.Text);
    if (W.Checked("mnuAverageTimes")) Click(W, "mnuAverageTimes");  // off: no prompt
    Prompts.Expect(TPromptAnswer::Input(A.Text));
    const size_t Asked = Prompts.Asked().size();
    Click(W, "mnuAverageTimes");
    ASSERT_EQ(Prompts.Asked().size(), Asked + 1);
    EXPECT_EQ(Prompts.Asked().back().Shown, A.Offered);
    EXPECT_DOUBLE_EQ(W.Core.AverageCount, A.Count);
    EXPECT_EQ(W.Checked("mnuAverageTimes"), A.On);
  }

  Click(W, "mnuUseDatabase");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !W.DatabaseReading(); }));
  ASSERT_FALSE(W.Progress().empty());
  EXPECT_EQ(W.Progress().front(), "Updating using database...");
  EXPECT_EQ(W.Progress().size(), static_cast<size_t>(W.sgdResults->RowCount() - 1) + 1);
  EXPECT_EQ(W.sgdResults->RowCount(), 9) << "the race's eight cars";
  EXPECT_EQ(W.windowTitle().toStdString().rfind("F1 - Best Splits Analysis", 0), 0u);
}

// The database mode reads a car an event-loop turn: its caption names the
// car being read while the rest of the program runs, and the refresh's own
// caption follows the last car. A refresh asked for meanwhile (a display
// cycle's) reads again after it.
TEST_F(SplitsWindowTest, TheDatabaseModeShowsItsProgressWhileItReads) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  Click(W, "mnuUseDatabase");
  ASSERT_TRUE(W.DatabaseReading());
  EXPECT_EQ(W.windowTitle().toStdString(), "Updating using database...");
  std::vector<std::string> Shown{W.windowTitle().toStdString()};
  int OtherEvents = 0;
  bool AskedAgain = false;
  while (W.DatabaseReading() && Shown.back().rfind("F1 - ", 0) != 0) {
    QTimer::singleShot(0, [&OtherEvents] { ++OtherEvents; });
    QApplication::processEvents();
    const std::string T = W.windowTitle().toStdString();
    if (T != Shown.back()) Shown.push_back(T);
    if (!AskedAgain && Shown.size() == 3) {
      Main->Core().RefreshSplitWindows();
      AskedAgain = true;
    }
  }
  ASSERT_GE(Shown.size(), 3u);
  EXPECT_EQ(Shown.back().rfind("F1 - Best Splits Analysis", 0), 0u) << Shown.back();
  Shown.pop_back();
  ASSERT_EQ(Shown.size(), 9u) << "the opening caption and one per car";
  EXPECT_EQ(Shown[1].rfind("Updating ", 0), 0u);
  EXPECT_NE(Shown[1].find(" Car "), std::string::npos);
  EXPECT_NE(Shown[1].find(" using database..."), std::string::npos);
  EXPECT_GT(OtherEvents, 8) << "the event loop ran between the cars";
  // The refresh asked for meanwhile reads the database once more.
  EXPECT_TRUE(W.DatabaseReading());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !W.DatabaseReading(); }));
  EXPECT_EQ(W.Progress().size(), 9u);
  EXPECT_EQ(W.sgdResults->RowCount(), 9);
}

// "Average Times" answered with 0 averages the user's "Laps To Average"
// count, as the setup dialog set it.
TEST_F(SplitsWindowTest, AverageTimesWithoutACountTakeTheUsersLapsToAverage) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LapsToAverage = 5;
  }
  Prompts.Expect(TPromptAnswer::Input("0"));
  Click(W, "mnuAverageTimes");
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "0");
  EXPECT_TRUE(W.Checked("mnuAverageTimes"));
  EXPECT_DOUBLE_EQ(W.Core.AverageCount, 5);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  LapsToAverage = 3;
}

// Every shown column holds its widest text whole, with the pit sections and
// the per-section order on as with the defaults, hidden columns stay hidden,
// and the floating window shows the whole grid.
TEST_F(SplitsWindowTest, EveryShownColumnHoldsItsWidestText) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  TF1& W = Window();
  Action("mnuFastestSplits")->trigger();
  const auto Check = [&](const char* Options) {
    SCOPED_TRACE(Options);
    TStringGrid& G = *W.sgdResults;
    const QFontMetrics M(G.font());
    int Shown = 0;
    for (int C = 0; C < G.ColCount(); ++C) {
      if (G.ColWidth(C) <= 0) continue;
      ++Shown;
      for (int R = 0; R < G.RowCount(); ++R)
        EXPECT_LE(M.horizontalAdvance(QString::fromStdString(G.Cell(C, R))) + 4, G.ColWidth(C))
            << "\"" << G.Cell(C, R) << "\" in column " << C;
    }
    EXPECT_GT(Shown, 5);
    EXPECT_EQ(G.ColWidth(0), 0) << "the untitled column stays hidden";
    // The floating window shows the whole grid (no scroll bar is needed) as
    // far as its screen has room, and stays on the screen.
    ASSERT_TRUE(W.isWindow());
    QApplication::processEvents();
    int Width = 0, Height = 0;
    for (int C = 0; C < G.ColCount(); ++C) Width += G.ColWidth(C);
    for (int R = 0; R < G.RowCount(); ++R) Height += G.RowHeight(R);
    ASSERT_NE(W.screen(), nullptr);
    const QRect Free = W.screen()->availableGeometry();
    EXPECT_TRUE(Free.contains(W.frameGeometry())) << W.frameGeometry().width() << " px on " << Free.width();
    if (Width + (W.frameGeometry().width() - G.Viewport()->width()) <= Free.width()) {
      EXPECT_LE(Width, G.Viewport()->width());
    } else {
      EXPECT_EQ(W.frameGeometry().width(), Free.width()) << "as wide as the screen";
    }
    EXPECT_LE(Height, G.Viewport()->height());
  };
  Check("defaults");
  Click(W, "mnuPitSections");
  Click(W, "mnuSortbyIndividualSections");
  ASSERT_TRUE(W.Checked("mnuPitSections"));
  ASSERT_TRUE(W.Checked("mnuSortbyIndividualSections"));
  Check("pit sections, sorted by section");
}

// A race whose grid comes before the green, fed through the program's own
// drain and display cycle with F1 open: whether the field's start crossings
// are sent or each car's first crossing ends lap 1, every first section the
// session stores is the time between its lines on the lap it was driven on,
// and F1 shows each car's fastest. The race is followed up to the first
// stop in the pit lane.
TEST_F(SplitsWindowTest, FirstSectionsFromTheFirstLap) {
  struct TCase {
    const char* Name;
    bool StartCrossings;
  };
  for (const TCase& C : {TCase{"start crossings after the green", true}, TCase{"first crossing ends lap 1", false}}) {
    SCOPED_TRACE(C.Name);
    CloseQuietly();
    Main.reset();
    CloseSessionDatabase();
    ResetModel();
    Seed("");
    Start({"-offline"});
    ASSERT_TRUE(OpenSessionDatabase(DatabasesFolder + (C.StartCrossings ? "Start1.abs" : "Start0.abs"), true));
    TF1& W = Window();
    Action("mnuFastestSplits")->trigger();
    ASSERT_TRUE(W.isVisible());
    TRaceOptions O;
    O.Laps = 30;
    O.Cars = 10;
    O.StartCrossings = C.StartCrossings;
    TRaceGenerator Race(O);
    // The race's first sections (car number, lap -> ms), from its line to
    // the next, up to the first pit-in crossing.
    std::map<std::string, std::map<int, int64_t>> Truth;
    std::map<size_t, int64_t> AtLine;
    bool PitIn = false;
    Race.SetCrossingObserver([&](const TRaceGenerator& R, const TRaceGenerator::TCrossing& X) {
      const TRaceGenerator::TCar& Car = R.Cars()[X.Car];
      PitIn = PitIn || X.Line == R.PitIn();
      if (X.Line == 0) AtLine[X.Car] = X.AtMs;
      else if (X.Line == 1 && AtLine.count(X.Car) && !PitIn) Truth[Car.Number][Car.Laps + 1] = X.AtMs - AtLine[X.Car];
    });
    // Five seconds of feed a drain and display update.
    while (!Race.Finished() && !PitIn) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (int S = 0; S < 5 && !PitIn; ++S)
          for (const std::string& L : Race.NextSecond()) FeedBuffer += L + "\r\n";
      }
      Main->Core().ProcessInString();
      Main->Cycle().UpdateDisplays();
      QApplication::processEvents();
    }
    ASSERT_EQ(Truth.size(), 10u);
    std::map<std::string, std::map<int, int64_t>> Stored;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      DbQuery Q(SessionDatabase, "SELECT Number, Lap, SectionTime FROM SectionLog WHERE Section = 'S01' ORDER BY IDX");
      Q.Open();
      for (; !Q.Eof(); Q.Next()) {
        const int Lap = static_cast<int>(Q.Field(1).AsInt64());
        // The lap of the pit-in crossing is left to the pit lane.
        if (Truth[Q.Field(0).AsString()].count(Lap)) Stored[Q.Field(0).AsString()][Lap] = Q.Field(2).AsInt64();
        else if (!PitIn) ADD_FAILURE() << "car " << Q.Field(0).AsString() << " lap " << Lap << ": " << Q.Field(2).AsInt64();
      }
    }
    const int NrCol = SplitColumn(W, "Nr"), S01Col = SplitColumn(W, "S01");
    ASSERT_GE(NrCol, 0);
    ASSERT_GE(S01Col, 0);
    for (const auto& [Number, Laps] : Truth) {
      SCOPED_TRACE("car " + Number);
      ASSERT_FALSE(Laps.empty());
      EXPECT_EQ(Laps.begin()->first, C.StartCrossings ? 1 : 2) << "the first lap that starts at the line";
      EXPECT_EQ(Stored[Number], Laps);
      int64_t Best = 0;
      for (const auto& L : Laps) Best = Best == 0 ? L.second : std::min(Best, L.second);
      std::string Shown;
      for (int R = 1; R < W.sgdResults->RowCount(); ++R)
        if (Trim(W.sgdResults->Cell(NrCol, R)) == Number) Shown = W.sgdResults->Cell(S01Col, R);
      EXPECT_EQ(Shown, FormatSeconds(static_cast<double>(Best) / 1000.0, true, 3)) << "F1's S01";
    }
  }
}

}  // namespace
