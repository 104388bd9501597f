// The pit stop analysis in the real main window: "Pit Stop Analysis" is
// enabled before the window exists, its first toggle makes and shows it
// with the table of stops, the next one hides it.
#include "MainWindowFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "app/settings/MainController.h"
#include "windows/frame/host/core/SaveParticipants.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveSessionRecord.h"
#include "platform/ui/DbGrid.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"

namespace {

class PitStopAnalysisWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmPitStopAnalysis* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitStopAnalysis"));
    return L ? dynamic_cast<TfrmPitStopAnalysis*>(L->Widget()) : nullptr;
  }
};

TEST_F(PitStopAnalysisWiringTest, TheFirstToggleMakesAndShowsTheWindow) {
  Seed("");
  Start({"-offline"});
  EXPECT_EQ(Window(), nullptr) << "made at its first toggle";
  QAction* Item = Action("mnuPitStopAnalysis");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuPitStopAnalysis").empty());
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C;
    C.Number = "7";
    C.Laps = 3;
    C.LapTimes.resize(4);
    C.PitStopList.resize(1);
    C.PitStopList[0].Lap = 2;
    C.PitStopList[0].SectionTime = 25000;
    C.Selected = true;
    LiveCompetitors.push_back(C);
  }
  Item->trigger();
  TfrmPitStopAnalysis* W = Window();
  ASSERT_NE(W, nullptr);
  EXPECT_TRUE(W->isVisible());
  ASSERT_EQ(W->dbgResults->RowCount(), 2);
  EXPECT_EQ(W->dbgResults->Cell(1, 1), "7");
  // The program's settings save calls it.
  EXPECT_EQ(Main->Controller().Participants.Of(TSaveSlot::PitStopAnalysis).size(), 1u);
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

}  // namespace
