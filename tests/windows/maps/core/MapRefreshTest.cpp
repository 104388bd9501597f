/*
 * Checks the rules behind a map window's refresh: when ticks pause, when a flag picture changes,
 * what captions and the pit ticker say, and in which order cars are drawn. The plain rules are
 * called with literal values. The drawing tests build a small car list and running order, hand
 * both to PlanCarDrawing and compare its steps as one line of text. Tests of the second projection
 * and of the model's ticker fill the shared live model instead, so they depend on global lists
 * and, for the ticker, on the feed lock.
 */
#include <future>
#include <thread>

#include "MapCoreFixture.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveView.h"
#include "windows/maps/core/MapRefresh.h"

namespace {

// One millisecond as a fraction of a day, since the view's times count days: 24 x 60 x 60 x 1000 =
// 86400000.
constexpr double kMsDays = 1.0 / 86400000.0;

// ResizePauseHolds changes the view as well as answering: the first call after the pause has run
// out clears ResizePending. The last call therefore gets false even though its time equals
// ResizeTime.
TEST(MapRefreshRules, AResizeHoldsTicksFor250Ms) {
  TMapViewState View;
  View.ResizePending = true;
  View.ResizeTime = 1000;
  EXPECT_TRUE(ResizePauseHolds(View, 1000 + 100 * kMsDays));
  EXPECT_TRUE(ResizePauseHolds(View, 1000 + 249 * kMsDays));
  EXPECT_TRUE(View.ResizePending);
  EXPECT_FALSE(ResizePauseHolds(View, 1000 + 260 * kMsDays));
  EXPECT_FALSE(View.ResizePending);
  EXPECT_FALSE(ResizePauseHolds(View, 1000));  // cleared: no pause any more
}

TEST(MapRefreshRules, FlagReloads) {
  struct Case {
    const char* Status;
    char16_t Pit;
    const char* LastStatus;
    char16_t LastPit;
    bool Reload;
  };
  // A difference in either letter is enough to reload: the second row changes the status alone,
  // the third the pit letter alone. An empty status counts as equal to "G" when the last one was
  // "G", so a missing flag keeps the picture.
  const Case Cases[] = {
      {"G", u'C', "G", u'C', false}, {"Y", u'C', "G", u'C', true},  {"G", u'O', "G", u'C', true},
      {"", u'C', "G", u'C', false},  {"G", u'C', "X", 88, true},
  };
  for (const Case& c : Cases)
    EXPECT_EQ(FlagNeedsReload(c.Status, c.Pit, c.LastStatus, c.LastPit), c.Reload) << c.Status << " " << c.LastStatus;
}

TEST(MapRefreshRules, FlagPictures) {
  // "C" and "K" share the checkered picture. An empty status and letters without a picture of
  // their own, such as "F", fall back to the unflagged one.
  const std::pair<const char*, const char*> Cases[] = {
      {"G", "images/flag_green.png"},   {"Y", "images/flag_yellow.png"},    {"R", "images/flag_red.png"},
      {"C", "images/flag_checker.png"}, {"K", "images/flag_checker.png"},   {"W", "images/flag_white.png"},
      {"", "images/flag_unflagged.png"}, {"U", "images/flag_unflagged.png"}, {"F", "images/flag_unflagged.png"},
  };
  for (const auto& [Letter, File] : Cases) EXPECT_EQ(FlagImageFile(Letter), File) << Letter;
}

TEST(MapRefreshRules, PitTicker) {
  // The safety car is left out of the list, and the bracketed count appears only above zero. In
  // the third case "12345" is dropped for its five characters and "x9" for its letter, which
  // leaves 1234.
  EXPECT_EQ(CarsInPitText({"7", "12", "45", "SC"}, 22), "IN PIT: 7,12,45 [22 cars on track]");
  EXPECT_EQ(CarsInPitText({"7", "12", "45", "SC"}, 0), "IN PIT: 7,12,45");
  EXPECT_EQ(CarsInPitText({"12345", "1234", "x9"}, 1), "IN PIT: 1234 [1 cars on track]");
  EXPECT_EQ(CarsInPitText({}, 0), "IN PIT: ");
}

TEST(MapRefreshRules, CaptionsAndPeriods) {
  EXPECT_EQ(RefreshIntervalCaption(250), "Refresh (250 ms)");
  EXPECT_EQ(TrackMapCaption("Sebring", 3.74, false), "Sebring (3.740 miles)");
  // 3.74 miles x 1.609344 = 6.0189 km, shown with three decimals. A length of 0 replaces the whole
  // caption, track name included.
  EXPECT_EQ(TrackMapCaption("Sebring", 3.74, true), "Sebring (6.019 Km)");
  EXPECT_EQ(TrackMapCaption("Sebring", 0, false), "(Track Map)");
  // Below a speed of 50 the period is the interval, with 100 in place of zero or a negative one.
  // From 50 on it is 100 x speed whatever the interval: 50 gives 5000 although the interval is
  // 250.
  const std::tuple<double, int32_t, int32_t> Periods[] = {
      {1.0, 100, 100}, {49.0, 250, 250}, {50.0, 250, 5000}, {62.5, 100, 6250}, {1.0, 0, 100}, {1.0, -3, 100},
  };
  for (const auto& [Speed, Interval, Period] : Periods)
    EXPECT_EQ(DisplayTimerInterval(Speed, Interval), Period) << Speed << " " << Interval;
}

// Turns a drawing plan into text such as "9 team:7", so that a test can compare the whole sequence
// at once. In points at the fixture's own List and Order, so changes made after Cars() still reach
// the next Plan().
class MapDrawPlanTest : public MapCoreTest {
 protected:
  void Cars(std::initializer_list<std::pair<const char*, const char*>> NumberStatus) {
    for (const auto& [Number, Status] : NumberStatus) {
      TCompetitorInfo c{};
      c.Number = Number;
      c.Status = Status;
      List.push_back(c);
    }
    // Entry 0 is a blank, so positions count from 1 and each later entry holds an index into List.
    Order.assign(1, TScoreboard{});
    for (size_t i = 0; i < List.size(); ++i) Order.push_back({static_cast<int32_t>(i), 0});
    In.Order = &Order;
    In.Cars = &List;
  }
  std::string Plan() {
    std::string Out;
    for (const TCarDrawStep& s : PlanCarDrawing(In)) {
      // Indexed by the step's Kind, so the words must stay in the order of that enum's values. A
      // plain car has no prefix, and a step with a negative Index, such as "second", prints no
      // number.
      static const char* Kinds[] = {"", "remember:", "skip:", "team:", "project:", "second"};
      Out += std::string(Out.empty() ? "" : " ") + Kinds[s.Kind] + (s.Index >= 0 ? List[s.Index].Number : "");
    }
    return Out;
  }
  std::vector<TCompetitorInfo> List;
  TArrayOfScoreboard Order;
  TCarDrawInput In;
};

// The order is walked from the last position to the first, so the leader is painted over the
// others. The status is compared with its case: "IN PIT" drops car 2, while "In Pit" still draws
// car 3.
TEST_F(MapDrawPlanTest, BackToFrontSkippingInPitAndHiddenCars) {
  Cars({{"1", "Active"}, {"2", "IN PIT"}, {"3", "In Pit"}, {"4", "Active"}});
  List[3].Hidden = true;
  EXPECT_EQ(Plan(), "3 1");
}

// At its own turn the team car is only remembered; it is painted after the others, followed by its
// projection. Under "Y" or "U" the safety car gets a further step at the very end, in addition to
// its normal turn.
TEST_F(MapDrawPlanTest, TheTeamCarComesLastWithItsProjectionAndTheSafetyCarOnTop) {
  Cars({{"SC", "Active"}, {"7", "Active"}, {"9", "Active"}});
  In.TeamCarNumber = "7";
  In.DisplayPostPitCar = true;
  In.FlagLetter = "G";
  EXPECT_EQ(Plan(), "9 remember:7 SC team:7 project:7 second");
  In.FlagLetter = "Y";
  EXPECT_EQ(Plan(), "9 remember:7 SC team:7 project:7 second SC");
  In.FlagLetter = "U";
  EXPECT_EQ(Plan(), "9 remember:7 SC team:7 project:7 second SC");
  // The second row is projected without a team car too, and only with the item.
  In.TeamCarNumber = "4";
  EXPECT_EQ(Plan(), "9 7 SC second SC");
  In.DisplayPostPitCar = false;
  EXPECT_EQ(Plan(), "9 7 SC SC");
}

// The track status as the model holds it: the decoder's letters and the
// words a new session or a run waiting for its start leaves ("UNFLAGGED");
// its first letter decides.
TEST_F(MapDrawPlanTest, TheSafetyCarIsOnTopByTheStatussFirstLetter) {
  Cars({{"SC", "Active"}, {"7", "Active"}});
  const struct {
    const char* Status;
    bool OnTop;
  } Cases[] = {{"Y", true}, {"U", true}, {"UNFLAGGED", true}, {"YELLOW", true}, {"G", false},
               {"GREEN", false}, {"C", false}, {"", false}};
  for (const auto& C : Cases) {
    In.FlagLetter = C.Status;
    EXPECT_EQ(Plan(), C.OnTop ? "7 SC SC" : "7 SC") << '"' << C.Status << '"';
  }
}

// Cars 8 and 9 are skipped at their turn and drawn later in the same back-to-front order, just
// before the team car. Car 7 is in the list too but keeps its team car steps. Side by side removes
// the skipping, yet the team car still comes last.
TEST_F(MapDrawPlanTest, FollowCarsAreDrawnAfterTheOthersUnlessSideBySide) {
  Cars({{"7", "Active"}, {"8", "Active"}, {"9", "Active"}, {"5", "Active"}});
  In.TeamCarNumber = "7";
  In.TeamCarList = "7,8,9";
  In.HighlightFollowCars = true;
  EXPECT_EQ(Plan(), "5 skip:9 skip:8 remember:7 9 8 team:7");
  In.SideBySide = true;
  EXPECT_EQ(Plan(), "5 9 8 remember:7 team:7");
}

TEST_F(MapDrawPlanTest, ARaceOrderWithAnInPitCarDrawsItTwice) {
  Cars({{"4", "In Pit"}, {"5", "Active"}});
  Order.push_back({0, 0});  // combined order: the track order, then the pit order
  EXPECT_EQ(Plan(), "4 5 4");
}

TEST_F(MapDrawPlanTest, SecondProjectionCars) {
  LiveCompetitors.resize(4);
  LiveCompetitors[0].Number = "7";
  LiveCompetitors[1].Number = "3";
  LiveCompetitors[2].Number = "11";
  LiveCompetitors[3].Number = "21";
  LiveCompetitors[0].ClassIndex = 1;
  // Position 1 holds index 1, so "P1" means car 3. "CP1" goes through the team car's class: car 7
  // is in class 1, whose leader is index 2, car 11. Without a team car there is no class to look
  // up.
  PositionOrder = {{}, {1, 0}, {0, 0}};
  ClassList.resize(2);
  ClassList[1].LeaderIndex = 2;
  TeamCarIndex = 0;
  EXPECT_EQ(SecondProjectionCar("P1"), "3");
  EXPECT_EQ(SecondProjectionCar("CP1"), "11");
  EXPECT_EQ(SecondProjectionCar(" 21 "), "21");
  TeamCarIndex = -1;
  EXPECT_EQ(SecondProjectionCar("CP1"), "");
  PositionOrder = {{}};
  EXPECT_EQ(SecondProjectionCar("P1"), "");
}

// The second row's texts as the map projects them: seconds to ms through
// the session's time factor (truncated), the car as SecondProjectionCar
// finds it, nothing for an empty or unknown leader, a throw for a text
// that is not a number.
TEST_F(MapDrawPlanTest, TheSecondRowsTimesAndCar) {
  LiveCompetitors.resize(2);
  LiveCompetitors[0].Number = "7";
  LiveCompetitors[1].Number = "3";
  PositionOrder = {{}, {1, 0}};
  struct Case {
    const char *Car, *Start, *Range;
    double Factor;
    const char* Number;  // "" : nothing projected
    int32_t Loss, Range2;
  };
  for (const Case& c : {Case{"7", "20.5", "4", 1, "7", 20500, 4000}, Case{" P1 ", "30", "-2.5", 1, "3", 30000, -2500},
                        Case{"12", "1.0009", "0", 1, "12", 1000, 0}, Case{"7", "10", "1", 0.5, "7", 5000, 500},
                        Case{"  ", "10", "1", 1, "", 0, 0}}) {
    const auto P = SecondProjectionOf(c.Car, c.Start, c.Range, c.Factor);
    if (std::string(c.Number).empty()) {
      EXPECT_FALSE(P) << c.Car;
      continue;
    }
    ASSERT_TRUE(P) << c.Car;
    EXPECT_EQ(P->Number, c.Number);
    EXPECT_EQ(P->Loss, c.Loss) << c.Start;
    EXPECT_EQ(P->Range, c.Range2) << c.Range;
  }
  PositionOrder = {{}};
  EXPECT_FALSE(SecondProjectionOf("P1", "10", "1", 1));  // no leader: not the team car either
  EXPECT_THROW(SecondProjectionOf("7", "ten", "1", 1), std::invalid_argument);
  EXPECT_THROW(SecondProjectionOf("7", "10", "", 1), std::invalid_argument);
  // 9e12 seconds is far beyond a 32-bit count of milliseconds; such a text throws the same
  // exception as one that is no number.
  EXPECT_THROW(SecondProjectionOf("7", "9e12", "1", 1), std::invalid_argument);
}

TEST_F(MapDrawPlanTest, TickerFromTheModel) {
  Cars({{"7", "In Pit"}, {"SC", "In Pit"}, {"12", "Active"}, {"40", "Active"}});
  List[3].ClassName = "Safety";
  ViewCompetitors = &List;
  PitOrder = {{}, {0, 0}, {1, 0}};
  TArrayOfScoreboard Board = Order;
  ViewScoreboard = &Board;
  // Only car 12 counts as on track: 7 and SC are in the pit, and 40 is active but belongs to the
  // class "Safety".
  EXPECT_EQ(CarsInPitTicker(), "IN PIT: 7 [1 cars on track]");
  // While the feed holds the model the ticker keeps its text.
  std::promise<void> Held, Done;
  // The lock is recursive, so it has to be held by another thread to refuse this one. Held ensures
  // that the lock is taken before the ticker is asked, and Done must be set before the join or
  // both threads would wait forever.
  std::thread Feed([&] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Held.set_value();
    Done.get_future().wait();
  });
  Held.get_future().wait();
  EXPECT_FALSE(CarsInPitTicker().has_value());
  Done.set_value();
  Feed.join();
  // The shared pointers refer to the fixture's List and the local Board, which end with this test.
  ViewCompetitors = nullptr;
  ViewScoreboard = nullptr;
}

}  // namespace
