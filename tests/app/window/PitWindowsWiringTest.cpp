// The pit windows in the real main window: made at start-up and registered,
// "Pit Windows" toggles it, the main display refresh leaves the pass to the
// window's own timer while that runs, and a tick of that timer fills the
// table. In a generated race the chart's stints take the tyre letters of
// the laps before their stops.
#include "MainWindowFixture.h"
#include "PitWallFixture.h"

#include <QAction>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "model/DriverRecords.h"
#include "platform/ui/StringGrid.h"
#include "windows/pitwall/PitWindowsWindow.h"

namespace {

class PitWindowsWiringTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmPitWindows* Window() {
    auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitWindows"));
    return L ? dynamic_cast<TfrmPitWindows*>(L->Widget()) : nullptr;
  }
};

TEST_F(PitWindowsWiringTest, MadeAtStartUpToggledByItsItemAndFilledByItsTimer) {
  Seed("");
  Start({"-offline"});
  TfrmPitWindows* W = Window();
  ASSERT_NE(W, nullptr);
  QAction* Item = Action("mnuPitWindows");
  ASSERT_NE(Item, nullptr);
  EXPECT_TRUE(Item->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuPitWindows").empty());
  const std::function<void()> RefreshPitStops = Main->DisplayStep("RefreshPitStops");
  ASSERT_TRUE(RefreshPitStops);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    LiveSession.TrackLength = 2.5;
    LiveSession.RunType = "R";
    TCompetitorInfo C;
    C.Number = "7";
    C.Rank = 1;
    C.Laps = 3;
    C.Status = "Active";
    C.FuelEconomyGreen = 3.25;
    C.FuelCapacity = 18.5;
    C.LapTimes.resize(4);
    LiveCompetitors.push_back(C);
    PositionOrder = {TScoreboard(), {static_cast<int32_t>(LiveCompetitors.size()) - 1, 0}};
    ViewSession = LiveSession;
  }
  if (!W->isVisible()) Item->trigger();
  ASSERT_TRUE(W->isVisible());
  // The display refresh does nothing while the window's timer runs.
  RefreshPitStops();
  EXPECT_EQ(W->sgdPitStops->Cell(1, 1), "");
  ASSERT_TRUE(QMetaObject::invokeMethod(&W->tmrDisplay, "timeout", Qt::DirectConnection));
  EXPECT_EQ(W->sgdPitStops->Cell(1, 1), "7");
  Item->trigger();
  EXPECT_FALSE(W->isVisible());
}

class PitWindowsTyreTest : public TPitWallTest {
 protected:
  TfrmPitWindows* Window() { return Registered<TfrmPitWindows>("TfrmPitWindows"); }
  // The chart's stint requests of one car, one per stop in stop order.
  static std::vector<std::string> StopLetters(TfrmPitWindows& W, const std::string& Number) {
    std::vector<std::string> Out;
    for (const TPitWindowRequest& R : W.Core().Chart().Requests)
      if (R.RegNr == Number && R.EndLap < 0 && R.CurrentLap < 0) Out.push_back(R.tiretype);
    return Out;
  }
};

// A generated race with a stop every 4 laps. The car's tyre type, as a
// session taken over from a file carries it, changes after each stop; the
// feed's stint routines copy it into each stint. Each stop's stint shows
// the letter of the tyres the car ran before it: "A" alternate, "W" wet,
// else "P". A lap whose own record names its tyres wins over its stint.
TEST_F(PitWindowsTyreTest, EachStopsStintShowsTheTyresOfTheLapsBeforeIt) {
  struct TStint {
    const char* Tyres;   // the car's tyre type through the stint
    const char* Letter;  // what the stop that ends it shows
  };
  const TStint Stints[] = {{"Alternate", "A"}, {"Wet", "W"}, {"Hard", "P"}};
  TRaceOptions O;
  O.Cars = 6;
  O.Laps = 16;
  O.PitEvery = 4;
  TRaceGenerator Race(O);
  Seed("");
  Start({"-offline"});
  TfrmPitWindows* W = Window();
  ASSERT_NE(W, nullptr);
  Action("mnuPitWindows")->trigger();
  ASSERT_TRUE(W->isVisible());
  ASSERT_TRUE(W->Core().Checked("mnuDrawAllPitStops"));
  ASSERT_TRUE(FeedUntil(Race, [] { return !LiveCompetitors.empty() && !LiveCompetitors[0].Number.empty(); }));
  std::string Number;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Number = LiveCompetitors[0].Number;
  }
  const auto Car = [&Number]() -> TCompetitorInfo& {
    for (TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return C;
    return LiveCompetitors[0];
  };
  // Out of the pit lane after stop k.
  const auto LeftStop = [&Car](size_t K) {
    const TCompetitorInfo& C = Car();
    return C.PitStopList.size() >= K && C.PitStopList[K - 1].EndElapsed > 0 && C.Status == "Active";
  };
  for (size_t K = 0; K < std::size(Stints); ++K) {
    SCOPED_TRACE(Stints[K].Tyres);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Car().TireType = Stints[K].Tyres;
    }
    ASSERT_TRUE(FeedUntil(Race, [&] { return LeftStop(K + 1); }));
  }
  ASSERT_TRUE(QMetaObject::invokeMethod(&W->tmrDisplay, "timeout", Qt::DirectConnection));
  std::vector<std::string> Expected;
  for (const TStint& S : Stints) Expected.push_back(S.Letter);
  EXPECT_EQ(StopLetters(*W, Number), Expected);
  // The first stop's lap before it names wet tyres in its own record.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& C = Car();
    const int32_t L = C.PitStopList[0].Lap;
    ASSERT_GE(L, 1);
    C.LapTimes[size_t(L - 1)].StopInfo = "Wet";
  }
  ASSERT_TRUE(QMetaObject::invokeMethod(&W->tmrDisplay, "timeout", Qt::DirectConnection));
  Expected[0] = "W";
  EXPECT_EQ(StopLetters(*W, Number), Expected);
}

}  // namespace
