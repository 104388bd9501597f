// The services pool the window families meet in: a user finds the newest
// provider of an interface, nothing once it is withdrawn, and a user made
// before its provider is served as the provider comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/frame/host/core/ServicePool.h"

namespace {

struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string Name() const = 0;
};
struct ICounter {
  virtual ~ICounter() = default;
  virtual int Count() const = 0;
};
struct TGreeter : IGreeter {
  explicit TGreeter(std::string N) : N(std::move(N)) {}
  std::string Name() const override { return N; }
  std::string N;
};
struct TCounter : ICounter {
  int Count() const override { return 7; }
};

TEST(ServicePoolTest, FindsTheNewestProviderOfEachInterfaceUntilItIsWithdrawn) {
  TServicePool Pool;
  EXPECT_EQ(Pool.Find<IGreeter>(), nullptr);
  TGreeter First("first"), Second("second");
  TCounter Counter;
  Pool.Provide<IGreeter>(First);
  Pool.Provide<ICounter>(Counter);
  ASSERT_NE(Pool.Find<IGreeter>(), nullptr);
  EXPECT_EQ(Pool.Find<IGreeter>()->Name(), "first");
  EXPECT_EQ(Pool.Find<ICounter>()->Count(), 7);
  // A second provider stands in front of the first until it goes.
  Pool.Provide<IGreeter>(Second);
  EXPECT_EQ(Pool.Find<IGreeter>()->Name(), "second");
  Pool.Withdraw<IGreeter>(Second);
  EXPECT_EQ(Pool.Find<IGreeter>()->Name(), "first");
  // A withdrawal of what was never provided, or of another interface's
  // provider, changes nothing.
  Pool.Withdraw<IGreeter>(Second);
  EXPECT_EQ(Pool.Find<IGreeter>()->Name(), "first");
  Pool.Withdraw<IGreeter>(First);
  EXPECT_EQ(Pool.Find<IGreeter>(), nullptr);
  EXPECT_NE(Pool.Find<ICounter>(), nullptr);
}

TEST(ServicePoolTest, UsersAreServedWhateverOrderTheModulesAreMadeIn) {
  TServicePool Pool;
  TGreeter Early("early"), Late("late");
  std::vector<std::string> Served;
  // Made before any provider: served at each provide of its interface.
  Pool.WhenProvided<IGreeter>([&Served](IGreeter& G) { Served.push_back("A:" + G.Name()); });
  TCounter Counter;
  Pool.Provide<ICounter>(Counter);
  EXPECT_TRUE(Served.empty());
  Pool.Provide<IGreeter>(Early);
  // Made after the provider: served at once.
  Pool.WhenProvided<IGreeter>([&Served](IGreeter& G) { Served.push_back("B:" + G.Name()); });
  Pool.Provide<IGreeter>(Late);
  EXPECT_EQ(Served, (std::vector<std::string>{"A:early", "B:early", "A:late", "B:late"}));
}

TEST(ServicePoolTest, ListenersHearEveryProvideAndWithdrawal) {
  TServicePool Pool;
  std::vector<bool> Seen;
  Pool.AddListener([&] { Seen.push_back(Pool.Find<IGreeter>() != nullptr); });
  TGreeter G("g");
  Pool.Provide<IGreeter>(G);
  Pool.Withdraw<IGreeter>(G);
  Pool.Withdraw<IGreeter>(G);  // nothing to withdraw: no change to hear
  EXPECT_EQ(Seen, (std::vector<bool>{true, false}));
}

}  // namespace
