/*
 * Checks DisplayTimeCard against in-memory fakes: which time card windows a pass rebuilds, which
 * pending car numbers it takes, and when it asks the user for a car. The fake cards and the
 * fixture's actions append to one shared Log, so a test can compare the exact order of effects. A
 * test lists cards in the registry, calls DisplayTimeCard with a sender, a pending vector and the
 * actions, and then looks at Log, at what is left in the vector and at the cards.
 */
#include "app/layout/TimeCards.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "tests/app/layout/FakeWindows.h"
#include "windows/frame/host/services/TimeCards.h"

namespace {

struct TFakeTimeCard : TQuietWindow<ITimeCardWindow> {
  TFakeTimeCard(std::vector<std::string> Cars, std::vector<std::string>* L) : Cars(std::move(Cars)), Log(L) {}
  std::string Name() const override { return "frmTimeCard"; }
  bool Visible() const override { return IsVisible; }
  void Show() override { IsVisible = true; }
  void Close() override { IsVisible = false; }
  bool Rebuilding() const override { return IsRebuilding; }
  std::vector<std::string> CarNumbers() const override { return Cars; }
  bool LiveUpdate() const override { return Live; }
  void SetLiveUpdate(bool On) override { Live = On; }
  bool ShowAllCars() const override { return ShowAll; }
  void RefreshTimeCard() override { Log->push_back("refresh all"); }
  void Rebuild() override { Log->push_back("rebuild"); }
  void Compare2Laps() override { Log->push_back("compare"); }

  std::vector<std::string> Cars;
  // Borrowed from the fixture, so entries of the cards and of the actions stand in one list in
  // call order.
  std::vector<std::string>* Log;
  bool IsVisible = true;
  bool IsRebuilding = false;
  bool Live = true;
  bool ShowAll = false;
};

struct TimeCardsTest : ::testing::Test {
  TWindowRegistry R;
  std::vector<std::unique_ptr<TFakeTimeCard>> Cards;
  std::vector<std::string> Log;
  TTimeCardActions A;
  std::string Answer;  // "" = the box is cancelled
  bool ShowFails = false;

  void SetUp() override {
    A.TimeCardQuery = [this] { Log.push_back("query"); };
    A.TeamCarNumber = [] { return std::string("7"); };
    A.AskCarNumber = [this](const std::string& Offered) {
      Log.push_back("ask " + Offered);
      // An empty Answer gives back the offered number, so cancelling ends like accepting the team
      // car: "ask 7" is followed by "show 7".
      return Answer.empty() ? Offered : Answer;
    };
    A.ShowTimeCard = [this](const std::string& Cars) {
      // Thrown before the log entry, so a failed opening leaves no "show" line.
      if (ShowFails) throw std::runtime_error("no grid");
      Log.push_back("show " + Cars);
      // The opened card is listed in the registry, so the code under test can find it right after
      // this call returns.
      Card({Cars});
    };
    A.Announce = [this](const std::string& Line) { Log.push_back("announce " + Line); };
  }
  TFakeTimeCard& Card(std::vector<std::string> Cars) {
    Cards.push_back(std::make_unique<TFakeTimeCard>(std::move(Cars), &Log));
    // The registry holds a plain pointer while Cards owns the object. The returned reference
    // survives growth of Cards, because only the unique_ptr moves.
    R.List(TWindowList::TimeCards).push_back(Cards.back().get());
    return *Cards.back();
  }
};

}  // namespace

TEST_F(TimeCardsTest, ADisplayUpdateTakesOnePendingCarPerWindow) {
  Card({"12", "7"});
  std::vector<std::string> Pending = {"7", "12"};
  // The card names 12 first, but the queue starts with 7 and 7 is taken: the order of Pending
  // decides, not the order in the window.
  EXPECT_EQ(DisplayTimeCard(R, TTimeCardSender::Display, Pending, A), 1);
  EXPECT_EQ(Pending, (std::vector<std::string>{"12"}));
  EXPECT_EQ(Log, (std::vector<std::string>{"query", "rebuild"}));
  EXPECT_EQ(DisplayTimeCard(R, TTimeCardSender::Display, Pending, A), 1);
  EXPECT_TRUE(Pending.empty());
  // Nothing left: the window stays as it is.
  Log.clear();
  EXPECT_EQ(DisplayTimeCard(R, TTimeCardSender::Display, Pending, A), 0);
  EXPECT_EQ(Log, (std::vector<std::string>{"query"}));
}

TEST_F(TimeCardsTest, WhichWindowsAPassRebuilds) {
  // Every row starts with a card for car 5 and Pending {"5", "3"}. A rebuild takes 5 and leaves 3,
  // a refresh of all cars empties the queue, and a skipped window leaves both and does not even
  // cause the query.
  const struct {
    const char* What;
    bool Visible, Rebuilding, Live, ShowAll;
    TTimeCardSender Sender;
    std::vector<std::string> Log;
    std::vector<std::string> PendingAfter;
  } Cases[] = {
      {"a live window", true, false, true, false, TTimeCardSender::Display, {"query", "rebuild"}, {"3"}},
      {"show all cars", true, false, true, true, TTimeCardSender::Display, {"query", "refresh all"}, {}},
      {"not live", true, false, false, false, TTimeCardSender::Display, {}, {"5", "3"}},
      {"not live, from the menu", true, false, false, false, TTimeCardSender::TimeCard, {"query", "rebuild"}, {"3"}},
      {"hidden", false, false, true, false, TTimeCardSender::Display, {}, {"5", "3"}},
      {"rebuilding", true, true, true, false, TTimeCardSender::Display, {}, {"5", "3"}},
  };
  for (const auto& C : Cases) {
    // Both lists are cleared together, since the registry would otherwise keep pointers to
    // destroyed cards.
    Cards.clear();
    R.List(TWindowList::TimeCards).clear();
    Log.clear();
    TFakeTimeCard& W = Card({"5"});
    W.IsVisible = C.Visible;
    W.IsRebuilding = C.Rebuilding;
    W.Live = C.Live;
    W.ShowAll = C.ShowAll;
    std::vector<std::string> Pending = {"5", "3"};
    DisplayTimeCard(R, C.Sender, Pending, A);
    EXPECT_EQ(Log, C.Log) << C.What;
    EXPECT_EQ(Pending, C.PendingAfter) << C.What;
  }
}

TEST_F(TimeCardsTest, TimeCardAsksForACarWhenNoneIsShown) {
  std::vector<std::string> Pending;
  // No window: the box offers the team car; a cancelled box opens it.
  DisplayTimeCard(R, TTimeCardSender::TimeCard, Pending, A);
  EXPECT_EQ(Log, (std::vector<std::string>{"ask 7", "show 7"}));
  // The window is hidden: asked again, the answer opened.
  Cards.back()->IsVisible = false;
  Log.clear();
  Answer = "44";
  DisplayTimeCard(R, TTimeCardSender::TimeCard, Pending, A);
  EXPECT_EQ(Log, (std::vector<std::string>{"ask 7", "show 44"}));
  // A failure to open it is announced.
  R.List(TWindowList::TimeCards).clear();
  Log.clear();
  ShowFails = true;
  DisplayTimeCard(R, TTimeCardSender::TimeCard, Pending, A);
  EXPECT_EQ(Log, (std::vector<std::string>{"ask 7", "announce Error Adding TimeCard. Please try again"}));
}

TEST_F(TimeCardsTest, CompareTwoLapsUsesTheLastTimeCard) {
  std::vector<std::string> Pending;
  DisplayTimeCard(R, TTimeCardSender::Compare2Laps, Pending, A);
  ASSERT_EQ(Cards.size(), 1u);
  // With no time card listed, the command opens one for "X", switches its live update off and
  // compares in it.
  EXPECT_EQ(Cards[0]->Cars, (std::vector<std::string>{"X"}));
  EXPECT_FALSE(Cards[0]->Live);
  EXPECT_EQ(Log.back(), "compare");
  TFakeTimeCard& Second = Card({"9"});
  DisplayTimeCard(R, TTimeCardSender::Compare2Laps, Pending, A);
  EXPECT_FALSE(Second.Live);
  // Still two: the second call used the card listed last and opened no third one.
  EXPECT_EQ(Cards.size(), 2u);
}
