/*
 * Checks the functions that open track maps and list windows, using fake windows and callbacks in
 * place of the real program. The fixture's actions make maps inside its fake registry, supply the
 * team car text and the saved visibility, and record which windows were brought up. A test calls
 * an opener, often several times in a row, and then reads the fake's state, because the first call
 * creates a window and later calls must reuse it.
 */
#include "app/layout/Openers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/layout/FakeWindows.h"

namespace {

struct OpenersTest : ::testing::Test {
  TFakeRegistry F;
  TOpenerActions A;
  std::vector<std::string> BroughtUp;
  std::set<std::string> VisibleInMainFile;
  int Made = 0;

  void SetUp() override {
    // Counts the maps asked for. This counter is separate from the one in the fake registry, which
    // numbers the windows made by the list factories.
    A.NewTrackMap = [this]() -> ILayoutWindow* {
      ++Made;
      return &F.NewMap();
    };
    A.TeamCarText = [] { return std::string("7 Ann Lee"); };
    A.MainFileVisible = [this](const std::string& S) { return VisibleInMainFile.count(S) > 0; };
    // Recorded apart from the window's own log, so a test can tell being brought up from simply
    // being shown.
    A.BringUp = [this](ILayoutWindow& W) {
      BroughtUp.push_back(W.Name());
      W.Show();
    };
  }
  // The class must already be registered, as the result is dereferenced without a check.
  TFakeWindow& Map(const std::string& Class) { return static_cast<TFakeWindow&>(*F.R.Window(Class)); }
};

}  // namespace

TEST_F(OpenersTest, ABestTimeMapIsSetUpOnceAsItsKindSays) {
  const std::set<std::string> Common = {"UnDock",        "Set Cars",      "Hide Pit Cars", "Hide Car",
                                        "Hide Inactive", "Unstick Cars",  "Highlight Car", "Track Status",
                                        "Refresh Interval", "Hide All Cars"};
  const struct {
    const char* Class;
    const char* Caption;
    bool TimerRunning;
    // Compared as a whole map, so an item that was touched but is not listed fails the test as
    // well. Only the rolling lap map has a "Vs. Best Rolling Lap" entry.
    std::map<std::string, bool> Checks;
    std::set<std::string> Further;
    bool ShownByFirstClick, ShownBySecondClick;
  } Cases[] = {
      {"BestLap",
       "Best Lap Map - Car #7 Ann Lee",
       false,
       {{"Default", false}, {"Vs. Best Lap", true}, {"Vs. Best Splits", false}, {"Hide All Cars", true}},
       {"Show OverTake", "Display Type"},
       true,
       false},
      {"BestSplits",
       "Best Splits Map - Car #7 Ann Lee",
       false,
       {{"Default", false}, {"Vs. Best Lap", false}, {"Vs. Best Splits", true}, {"Hide All Cars", true}},
       {"Display Type", "Set Caution Speed", "Spacing"},
       true,
       false},
      {"BestRollingLap",
       "Best Rolling Lap Map - Car #7 Ann Lee",
       true,
       {{"Default", false},
        {"Vs. Best Lap", false},
        {"Vs. Best Splits", false},
        {"Vs. Best Rolling Lap", true},
        {"Hide All Cars", true}},
       {"Show OverTake", "Display Type", "Set Caution Speed", "Spacing"},
       true,
       true},  // a click only shows it
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Class);
    ASSERT_NE(ShowBestTimeMap(F.R, C.Class, true, A), nullptr);
    TFakeWindow& W = Map(C.Class);
    TFakeMapControls& M = *W.Map;
    // The map is made under the name frmCarTracker and must be renamed to the class it is
    // registered as.
    EXPECT_EQ(W.Name(), C.Class);
    EXPECT_EQ(M.Caption, C.Caption);
    EXPECT_EQ(M.TimerRunning, C.TimerRunning);
    EXPECT_EQ(M.Checks, C.Checks);
    std::set<std::string> Hidden = Common;
    Hidden.insert(C.Further.begin(), C.Further.end());
    EXPECT_EQ(M.Hidden, Hidden);
    // Made, then its menu checks applied.
    EXPECT_EQ(M.Log, (std::vector<std::string>{"FormCreate", "UpdateMenuItems"}));
    // The first click makes the map and shows it. The second hides it again, except for the
    // rolling lap map, which stays visible.
    EXPECT_EQ(W.IsVisible, C.ShownByFirstClick);
    // Remembered because the set-up may hide the texts more than once; from here on each call must
    // add exactly one.
    const int TextsHidden = M.TextsHidden;
    EXPECT_GT(TextsHidden, 0);
    ShowBestTimeMap(F.R, C.Class, true, A);
    EXPECT_EQ(W.IsVisible, C.ShownBySecondClick);
    // The texts are hidden at every call; the caption keeps the first team car.
    EXPECT_EQ(M.TextsHidden, TextsHidden + 1);
    A.TeamCarText = [] { return std::string("9 Bo Ek"); };
    ShowBestTimeMap(F.R, C.Class, true, A);
    EXPECT_EQ(M.Caption, C.Caption);
    // The actions are shared by all the cases, so the next map must find the first team car again.
    A.TeamCarText = [] { return std::string("7 Ann Lee"); };
  }
  // Nine calls for three classes make three maps: a registered map is used again.
  EXPECT_EQ(Made, 3);
}

TEST_F(OpenersTest, TheTemplatesCallTakesVisibilityFromTheMainSettingsFile) {
  VisibleInMainFile = {"BestSplits", "BestRollingLap"};
  for (const char* Class : {"BestLap", "BestSplits", "BestRollingLap"}) ShowBestTimeMap(F.R, Class, false, A);
  // With the menu flag off there is no toggling. The visibility saved for the class decides, and
  // BestLap is not in the saved set.
  EXPECT_FALSE(Map("BestLap").IsVisible);
  EXPECT_TRUE(Map("BestSplits").IsVisible);
  EXPECT_FALSE(Map("BestRollingLap").IsVisible);  // left as it is
  Map("BestRollingLap").IsVisible = true;
  VisibleInMainFile.clear();
  for (const char* Class : {"BestLap", "BestSplits", "BestRollingLap"}) ShowBestTimeMap(F.R, Class, false, A);
  // The saved state also hides a map that is already showing, so this call is more than a
  // first-time set-up.
  EXPECT_FALSE(Map("BestSplits").IsVisible);
  EXPECT_TRUE(Map("BestRollingLap").IsVisible);

  // The best-lap map takes "Vs. Best Lap" again; someone checked "Default" meanwhile.
  Map("BestLap").Map->Checks["Vs. Best Lap"] = false;
  ShowBestTimeMap(F.R, "BestLap", false, A);
  EXPECT_TRUE(Map("BestLap").Map->Checks["Vs. Best Lap"]);
}

TEST_F(OpenersTest, ADockedBestTimeMapIsBroughtUpNotHidden) {
  ShowBestTimeMap(F.R, "BestSplits", true, A);
  Map("BestSplits").IsDocked = true;
  Map("BestSplits").IsVisible = false;
  // Two menu clicks in a row would hide a floating map again, and the call without the menu would
  // hide it too, since the saved set is empty. While docked, each of the three calls brings it up
  // instead.
  for (bool FromMenu : {true, true, false}) {
    ShowBestTimeMap(F.R, "BestSplits", FromMenu, A);
    EXPECT_TRUE(Map("BestSplits").IsVisible);
  }
  EXPECT_EQ(BroughtUp, (std::vector<std::string>{"BestSplits", "BestSplits", "BestSplits"}));
  // No map can be made: nothing registered.
  A.NewTrackMap = [] { return nullptr; };
  EXPECT_EQ(ShowBestTimeMap(F.R, "BestLap", true, A), nullptr);
  // A failed creation must not leave a null or half-made entry behind for the class.
  EXPECT_EQ(F.R.Window("BestLap"), nullptr);
}

TEST_F(OpenersTest, ThePrimaryMapDrawsIntoTheMainWindowUnlessShownInItsOwn) {
  const struct {
    const char* What;
    bool Exists, Visible, OwnImage;
    std::vector<std::string> Log;
  } Cases[] = {
      {"made at start-up", false, false, false, {"FormCreate", "DrawMain", "FormResize"}},
      {"hidden, own image", true, false, true, {"DrawMain", "FormResize"}},
      {"visible, own image", true, true, true, {"DrawOwn", "FormResize"}},
      {"visible, main image", true, true, false, {"DrawMain", "FormResize"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    // A fresh registry for each case, so that a map made in one case is not found in the next. The
    // copied actions have to make their maps in this registry as well.
    TFakeRegistry G;
    TOpenerActions B = A;
    B.NewTrackMap = [&G]() -> ILayoutWindow* { return &G.NewMap(); };
    // The start-up case skips this and leaves the class unregistered, which makes the opener
    // create the map and log FormCreate first.
    if (C.Exists) {
      TFakeWindow& M = G.NewMap();
      M.IsVisible = C.Visible;
      M.Map->OwnImage = C.OwnImage;
      G.R.SetWindow("PrimaryTrackMap", &M);
    }
    ILayoutWindow* W = EnableTrackMap(G.R, B);
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(G.R.Window("PrimaryTrackMap"), W);
    const TFakeMapControls& M = *static_cast<TFakeWindow*>(W)->Map;
    // The map draws into its own image only if it is visible and already did so. The resize comes
    // after that choice in each case.
    EXPECT_EQ(M.Log, C.Log);
    EXPECT_EQ(M.Hidden, (std::set<std::string>{"Hide Borders"}));
  }
}

TEST_F(OpenersTest, AddListWindowReusesAHiddenWindowOrAnEmptySlot) {
  auto& Graphs = F.R.List(TWindowList::Graphs);
  EXPECT_EQ(AddListWindow(F.R, TWindowList::Graphs), 0);
  // A new window is still hidden and so counts as free; it has to be made visible before the next
  // call will add another.
  F.At(TWindowList::Graphs, 0).IsVisible = true;
  EXPECT_EQ(AddListWindow(F.R, TWindowList::Graphs), 1);
  // Window 1 is not shown yet: the next command takes it again.
  EXPECT_EQ(AddListWindow(F.R, TWindowList::Graphs), 1);
  F.At(TWindowList::Graphs, 1).IsVisible = true;
  Graphs.push_back(nullptr);
  // The empty slot is filled in place, so the list keeps its three entries and the new window's
  // tag equals its index.
  EXPECT_EQ(AddListWindow(F.R, TWindowList::Graphs), 2);
  ASSERT_EQ(Graphs.size(), 3u);
  EXPECT_EQ(F.At(TWindowList::Graphs, 2).Tag, 2);
  TWindowRegistry Bare;
  // Without a factory nothing can be made: the result is -1 and no empty slot stays behind in the
  // list.
  EXPECT_EQ(AddListWindow(Bare, TWindowList::Maps), -1);
  EXPECT_TRUE(Bare.List(TWindowList::Maps).empty());
}
