// One display update: the busy guard against nested updates, the failing
// step that is reported and passed, and the replay gate at speed 99; the
// display timer's update in turns, a step a turn.
#include "app/core/DisplayCycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// ---- The update in turns -------------------------------------------------------

// The event loop's turns, run by hand: each posted call waits for Turn().
struct Turns {
  std::vector<std::function<void()>> Posted;
  // Runs the calls posted so far; false when none was posted.
  bool Turn() {
    if (Posted.empty()) return false;
    std::vector<std::function<void()>> Now;
    Now.swap(Posted);
    for (auto& F : Now) F();
    return true;
  }
};

// A cycle whose update in turns has started: three refresh group members,
// the turns run by hand.
struct TurnsRun {
  TDisplayCycle C;
  Recorder R;
  Turns T;
  int Ended = 0;
  explicit TurnsRun(bool Fast = false) {
    Fill(C, R);
    R.Fast = Fast;
    C.Steps.Turn = [this](std::function<void()> Next) { T.Posted.push_back(std::move(Next)); };
    C.Steps.RefreshGroupParts = [this] {
      return std::vector<TDisplayStep>{{"RefreshLapWindows", [this] { R.Ran.push_back("LapsLed"); }},
                                       {"RefreshLapWindows", [this] { R.Ran.push_back("F3"); }},
                                       {"RefreshSplitWindows", [this] { R.Ran.push_back("F1"); }}};
    };
    (void)C.UpdateDisplaysInTurns([this] { ++Ended; });
  }
  int RunAll() {
    int Count = 0;
    while (T.Turn()) ++Count;
    return Count;
  }
};

TEST(DisplayCycleTest, InTurnsEveryStepRunsAtATurnOfItsOwn) {
  TurnsRun X;
  EXPECT_TRUE(X.C.InTurns());
  EXPECT_EQ(X.R.Caption, "Korvane");
  EXPECT_EQ(X.R.Ran, (std::vector<std::string>{"UpdateSessionInfo"}));
  std::vector<size_t> PerTurn;
  while (X.T.Turn()) {
    PerTurn.push_back(X.R.Ran.size());
    EXPECT_FALSE(X.C.DisplayBusy());  // an option's update may run between turns
    // No second update while this one runs.
    if (X.C.InTurns()) {
      EXPECT_FALSE(X.C.UpdateDisplaysInTurns([] {})) << "turn " << PerTurn.size();
    }
  }
  EXPECT_EQ(X.R.Ran, (std::vector<std::string>{"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections",
                                               "RefreshPitStops", "DisplayTimeCard", "LapsLed", "F3", "F1",
                                               "ClassMenus"}));
  // One step a turn.
  for (size_t K = 0; K < PerTurn.size(); ++K) EXPECT_EQ(PerTurn[K], K + 2);
  EXPECT_EQ(X.Ended, 1);
  EXPECT_FALSE(X.C.InTurns());
  // The next tick starts a new one.
  X.R.Ran.clear();
  EXPECT_TRUE(X.C.UpdateDisplaysInTurns([&X] { ++X.Ended; }));
  X.RunAll();
  EXPECT_EQ(X.R.Ran.size(), 9u);
  EXPECT_EQ(X.Ended, 2);
}

// What happens between two turns: an update at once does every step and the
// turns left end without work; a clear or a hidden window ends the update;
// a failing member ends only itself.
TEST(DisplayCycleTest, InTurnsWhatHappensBetweenTurns) {
  struct TCase {
    const char* Name;
    std::function<void(TDisplayCycle&, Recorder&)> Between;  // after the scoreboard's turn
    std::vector<std::string> After;                          // what ran after that turn
  };
  const std::vector<std::string> AtOnce = {"UpdateSessionInfo", "UpdateScoreboard", "RefreshLiveSections",
                                           "RefreshPitStops",   "DisplayTimeCard",  "RefreshGroups",
                                           "ClassMenus"};
  const std::vector<TCase> Cases = {
      {"an update at once", [](TDisplayCycle& C, Recorder&) { EXPECT_TRUE(C.UpdateDisplays()); }, AtOnce},
      {"a clear under way", [](TDisplayCycle& C, Recorder&) { C.SetDisplayBusy(true); }, {}},
      {"the window hidden", [](TDisplayCycle& C, Recorder&) { C.Steps.Visible = [] { return false; }; }, {}},
      {"a failing member",
       [](TDisplayCycle& C, Recorder& R) {
         C.Steps.RefreshGroupParts = [&R] {
           return std::vector<TDisplayStep>{{"RefreshLapWindows", [] { throw std::runtime_error("F3"); }},
                                            {"RefreshSplitWindows", [&R] { R.Ran.push_back("F1"); }}};
         };
       },
       {"RefreshLiveSections", "RefreshPitStops", "DisplayTimeCard", "F1", "ClassMenus"}},
  };
  for (const TCase& K : Cases) {
    TurnsRun X;
    ASSERT_TRUE(X.T.Turn());
    ASSERT_EQ(X.R.Ran.back(), "UpdateScoreboard") << K.Name;
    X.R.Ran.clear();
    K.Between(X.C, X.R);
    X.RunAll();
    EXPECT_EQ(X.R.Ran, K.After) << K.Name;
    EXPECT_EQ(X.Ended, 1) << K.Name;
    EXPECT_FALSE(X.C.InTurns()) << K.Name;
  }
}

TEST(DisplayCycleTest, InTurnsStoppedTurnsStayStopped) {
  TurnsRun X;
  X.C.StopTurns();  // the displays paused: the turn already posted does nothing
  EXPECT_FALSE(X.C.InTurns());
  int EndedAgain = 0;
  EXPECT_TRUE(X.C.UpdateDisplaysInTurns([&EndedAgain] { ++EndedAgain; }));
  X.R.Ran.clear();
  X.RunAll();
  // One chain of turns: each step once.
  EXPECT_EQ(std::count(X.R.Ran.begin(), X.R.Ran.end(), "UpdateScoreboard"), 1);
  EXPECT_EQ(std::count(X.R.Ran.begin(), X.R.Ran.end(), "ClassMenus"), 1);
  EXPECT_EQ(X.Ended, 0);
  EXPECT_EQ(EndedAgain, 1);
}

TEST(DisplayCycleTest, InTurnsFastReplayEndsAfterTheStatus) {
  TurnsRun X(true);
  X.RunAll();
  EXPECT_EQ(X.R.Ran, (std::vector<std::string>{"UpdateSessionInfo"}));
  EXPECT_EQ(X.Ended, 1);
}

}  // namespace
