// One display update: the busy guard against nested updates, the failing
// step that is reported and passed, and the replay gate at speed 99.
#include "app/core/DisplayCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

struct Recorder {
  std::vector<std::string> Ran;
  std::vector<std::string> Log;
  std::string Caption;
  bool Fast = false;
  bool TimeCards = true;
};

void Fill(TDisplayCycle& C, Recorder& R) {
  C.Steps.ComposeCaption = [] { return std::string("Korvane"); };
  C.Steps.SetCaption = [&R](const std::string& T) { R.Caption = T; };
  C.Steps.DebugLog = [&R](const std::string& L) { R.Log.push_back(L); };
  const auto Step = [&R](const char* Name) { return [&R, Name] { R.Ran.push_back(Name); }; };
  C.Steps.UpdateSessionInfo = Step("UpdateSessionInfo");
  C.Steps.UpdateScoreboard = Step("UpdateScoreboard");
  C.Steps.RefreshLiveSections = Step("RefreshLiveSections");
  C.Steps.WindowSteps = {{"RefreshPitStops", Step("RefreshPitStops")}};
  C.Steps.DisplayTimeCard = Step("DisplayTimeCard");
  C.Steps.PendingTimeCards = [&R] { return R.TimeCards; };
  C.Steps.RefreshGroups = Step("RefreshGroups");
  C.Steps.ClassMenus = Step("ClassMenus");
  C.Steps.FastReplay = [&R] { return R.Fast; };
}

TEST(DisplayCycleTest, AllStepsInOrder) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  EXPECT_TRUE(C.UpdateDisplays());
  EXPECT_EQ(R.Ran, (std::vector<std::string>{"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections",
                                             "RefreshPitStops", "DisplayTimeCard", "RefreshGroups", "ClassMenus"}));
  EXPECT_EQ(R.Caption, "Korvane");
  EXPECT_FALSE(C.DisplayBusy());
}

TEST(DisplayCycleTest, NestedUpdateKeepsTheGuard) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  bool BusyAfterNested = false;
  bool NestedDidWork = true;
  C.Steps.UpdateScoreboard = [&] {
    // An option handled while the scoreboard lets messages run.
    NestedDidWork = C.UpdateDisplays();
    BusyAfterNested = C.DisplayBusy();
    R.Ran.push_back("UpdateScoreboard");
  };
  C.UpdateDisplays();
  EXPECT_FALSE(NestedDidWork);
  EXPECT_TRUE(BusyAfterNested);  // the nested call left the flag to its owner
  EXPECT_EQ(std::count(R.Ran.begin(), R.Ran.end(), "UpdateSessionInfo"), 1);
  EXPECT_FALSE(C.DisplayBusy());
}

TEST(DisplayCycleTest, FailingStepIsReportedAndTheRestRuns) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  C.Steps.WindowSteps = {{"RefreshPitStops", [] { throw std::runtime_error("pit windows"); }}};
  C.Steps.DebugLog = [&R](const std::string& L) {
    R.Log.push_back(L);
    throw std::runtime_error("log full");  // a failing log write is ignored
  };
  EXPECT_TRUE(C.UpdateDisplays());
  EXPECT_EQ(R.Caption, "Error in RefreshPitStops");
  EXPECT_EQ(R.Log, (std::vector<std::string>{"*** Error in RefreshPitStops"}));
  EXPECT_EQ(R.Ran.back(), "ClassMenus");
  EXPECT_NE(std::find(R.Ran.begin(), R.Ran.end(), "DisplayTimeCard"), R.Ran.end());
}

TEST(DisplayCycleTest, FailureOutsideTheGuardedStepsReleasesEverything) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  C.Steps.RefreshGroups = [] { throw std::runtime_error("group"); };
  EXPECT_THROW(C.UpdateDisplays(), std::runtime_error);
  EXPECT_FALSE(C.DisplayBusy());
  EXPECT_TRUE(C.DisplayLock().try_lock());
  C.DisplayLock().unlock();
}

TEST(DisplayCycleTest, FastReplayRefreshesOnlyCaptionAndStatus) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  R.Fast = true;
  C.UpdateDisplays();
  EXPECT_EQ(R.Ran, (std::vector<std::string>{"UpdateSessionInfo"}));
  EXPECT_FALSE(C.DisplayBusy());
}

TEST(DisplayCycleTest, HiddenWindowDoesNothing) {
  TDisplayCycle C;
  Recorder R;
  Fill(C, R);
  C.Steps.Visible = [] { return false; };
  EXPECT_FALSE(C.UpdateDisplays());
  EXPECT_TRUE(R.Caption.empty());
}

}  // namespace
