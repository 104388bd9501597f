// The split analysis and trap speed windows in the real main window: they
// follow a race fed second by second through the main window's own drain
// and display cycle (after every display cycle each shows what its
// "Refresh", F5, would show), and they take the main window's colour.
#include "tests/app/window/PitWallFixture.h"
#include "tests/windows/splits/SplitsFixture.h"

#include <QApplication>
#include <QLayout>

#include <mutex>
#include <tuple>

#include "common/DataFolder.h"
#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "platform/ui/StringGrid.h"
#include "store/SessionDatabase.h"
#include "tests/windows/splits/TrapRace.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/splits/SplitAnalysisWindow.h"
#include "windows/splits/TrapSpeedsWindow.h"

namespace {

std::vector<std::vector<std::string>> Texts(const TStringGrid& G) {
  std::vector<std::vector<std::string>> Out;
  for (int R = 0; R < G.RowCount(); ++R) {
    std::vector<std::string> Row;
    for (int C = 0; C < G.ColCount(); ++C) Row.push_back(G.Cell(C, R));
    Out.push_back(Row);
  }
  return Out;
}

class SplitsFollowTheRaceTest : public TSplitWindowsTest {
 protected:
  // Feeds the race of O second by second with F1 and F2 open from before
  // the first record (after Settings, the start and a click on each of
  // F1Items): after each display cycle both show what their "Refresh"
  // shows. Returns the most rows F1 had.
  size_t FollowRace(const TRaceOptions& O, const std::string& Settings,
                    const std::vector<const char*>& F1Items = {}) {
    Seed(Settings);
    Start({"-offline"});
    OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
    TF1& F1 = Window<TF1>("TF1");
    TF2& F2 = Window<TF2>("TF2");
    Action("mnuFastestSplits")->trigger();
    Action("mnuTrapSpeeds")->trigger();
    EXPECT_TRUE(F1.isVisible());
    EXPECT_TRUE(F2.isVisible());
    for (const char* Item : F1Items) {
      F1.Menus().Action(F1.Menus().Find(Item))->trigger();
      EXPECT_TRUE(F1.Checked(Item)) << Item;
    }
    TRaceGenerator Race(O);
    int Stale = 0, Seconds = 0;
    size_t Rows = 0;
    for (; !Race.Finished() && Stale < 6; ++Seconds) {
      std::string Kinds;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        for (const std::string& L : Race.NextSecond()) {
          FeedBuffer += WithSpeedTrap(L) + "\r\n";
          Kinds += L.substr(0, L.find(',')) + " ";
        }
      }
      Main->Core().ProcessInString();
      if (InTurns) {
        // The display timer's tick, its steps at turns of their own.
        EXPECT_TRUE(QMetaObject::invokeMethod(Main->tmrDisplay, "timeout", Qt::DirectConnection));
        EXPECT_TRUE(Main->Cycle().InTurns());
        for (int Turn = 0; Turn < 1000 && Main->Cycle().InTurns(); ++Turn) QApplication::processEvents();
        EXPECT_FALSE(Main->Cycle().InTurns());
      } else {
        Main->Cycle().UpdateDisplays();
      }
      QApplication::processEvents();
      const auto Shown1 = Texts(*F1.sgdResults), Shown2 = Texts(*F2.sgdResults);
      F1.MenuClick("mnuRefresh");
      F2.MenuClick("mnuRefresh");
      const auto Fresh1 = Texts(*F1.sgdResults), Fresh2 = Texts(*F2.sgdResults);
      Rows = std::max(Rows, Fresh1.size());
      for (const auto& [Name, Shown, Fresh] :
           {std::tuple{"F1", &Shown1, &Fresh1}, std::tuple{"F2", &Shown2, &Fresh2}}) {
        if (*Shown == *Fresh) continue;
        ++Stale;
        std::string What = std::string(Name) + " at second " + std::to_string(Seconds) + " after " + Kinds + ":";
        if (Shown->size() != Fresh->size())
          What += " " + std::to_string(Shown->size()) + " rows, refreshed " + std::to_string(Fresh->size());
        for (size_t R = 0; R < std::min(Shown->size(), Fresh->size()); ++R)
          for (size_t C = 0; C < std::min((*Shown)[R].size(), (*Fresh)[R].size()); ++C)
            if ((*Shown)[R][C] != (*Fresh)[R][C])
              What += " [" + (*Fresh)[0][C] + " row " + std::to_string(R) + ": " + (*Shown)[R][C] + ", refreshed " +
                      (*Fresh)[R][C] + "]";
        ADD_FAILURE() << What;
      }
    }
    EXPECT_TRUE(Race.Finished()) << "stopped after " << Seconds << " seconds";
    return Rows;
  }
  bool InTurns = false;
  static TRaceOptions Options() {
    TRaceOptions O;
    O.Laps = 6;
    O.Cars = 10;
    O.PitEvery = 3;
    return O;
  }
};

// The race brings every kind of change the windows show: rows for the cars'
// first laps, positions swapped by passings, best laps and driver changes
// without a new best section, and timing lines the track learns from the
// crossings.
TEST_F(SplitsFollowTheRaceTest, EachDisplayCycleLeavesWhatRefreshWouldShow) {
  EXPECT_EQ(FollowRace(Options(), ""), 11u) << "every car made a row";
}

// The same through the display timer's turns: F1 and F2 each at a turn of
// its own.
TEST_F(SplitsFollowTheRaceTest, TheDisplayTimersTurnsLeaveWhatRefreshWouldShow) {
  InTurns = true;
  EXPECT_EQ(FollowRace(Options(), ""), 11u);
}

// With a team car "Exclude Other Classes" (on for a new user) keeps its
// class, and the positions shown are the class positions.
TEST_F(SplitsFollowTheRaceTest, WithATeamCarTheClassPositionsFollowToo) {
  const TRaceOptions O = Options();
  const std::string Team = TRaceGenerator(O).Cars().front().Number;
  const size_t Rows = FollowRace(O, "[Team]\nTeamCars=" + Team + "\n");
  EXPECT_GT(Rows, 2u);
  EXPECT_LT(Rows, 11u) << "one class of three";
}

// "Show by Drivers": a row per car and driver, from the laps themselves; a
// driver's best in a section that is not the car's best shows too, and the
// trap speeds read every lap with "Include Invalidated Laps".
TEST_F(SplitsFollowTheRaceTest, TheDriversRowsFollowEveryLap) {
  EXPECT_GT(FollowRace(Options(), "", {"mnuShowbyDrivers"}), 11u) << "the cars' second drivers made rows";
}

// A main window coloured teal: each window, its grid's empty room and its
// unshaded rows show that colour.
TEST_F(SplitsFollowTheRaceTest, BothWindowsTakeTheMainWindowsColour) {
  const TColor Teal = 0x00808000;
  Seed("[Colors]\nApplication=" + std::to_string(Teal) + "\n");
  Start({"-offline"});
  OpenSessionDatabase(DatabasesFolder + "Race.abs", true);
  TRaceOptions O;
  O.Laps = 4;
  O.Cars = 6;
  DecodeFeedText(TrapRaceText(O), true);
  struct Case {
    const char* Toggle;
    TAnalysisWindow* Window;
    TStringGrid* Grid;
    int Col;  // a column outside the section groups
  } Cases[] = {{"mnuFastestSplits", &Window<TF1>("TF1"), Window<TF1>("TF1").sgdResults, 6},
               {"mnuTrapSpeeds", &Window<TF2>("TF2"), Window<TF2>("TF2").sgdResults, 5}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Toggle);
    Action(C.Toggle)->trigger();
    ASSERT_TRUE(C.Window->isVisible());
    ASSERT_GT(C.Grid->RowCount(), 2);
    EXPECT_EQ(C.Window->palette().color(QPalette::Window).rgb(), ScreenRgb(Teal));
    EXPECT_EQ(C.Grid->CellLook(C.Col, 1).Background, Teal) << "the first band is not shaded";
    // Room below and right of the cells, drawn at once (a display cycle
    // would fit the window to its grid again).
    C.Window->resize(C.Window->width() + 150, C.Window->height() + 150);
    if (C.Window->layout()) C.Window->layout()->activate();
    const QImage Picture = C.Window->grab().toImage();
    QWidget* Cells = C.Grid->Viewport();
    ASSERT_GT(Cells->height(), C.Grid->CellRect(0, C.Grid->RowCount() - 1).bottom() + 8);
    const QPoint Corner = Cells->mapTo(C.Window, QPoint(Cells->width() - 4, Cells->height() - 4));
    EXPECT_EQ(Picture.pixel(Corner) | 0xFF000000u, ScreenRgb(Teal));
    Action(C.Toggle)->trigger();
  }
}

}  // namespace
