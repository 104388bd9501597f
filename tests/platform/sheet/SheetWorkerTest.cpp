// The spreadsheet link's own thread: work that ends within the wait is the
// caller's at once; work held past it goes on, its ending comes from the
// worker's thread, and the next work is refused until it ended.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sheet/SheetWorker.h"

namespace {

// Work that waits until the test opens it.
struct TGate {
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Open = false;
  void Wait() {
    std::unique_lock<std::mutex> Lock(Mutex);
    Wake.wait(Lock, [&] { return Open; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> Lock(Mutex);
      Open = true;
    }
    Wake.notify_all();
  }
};

TEST(SheetWorkerTest, QuickWorkIsDoneWithinTheWaitAndHeldWorkEndsLater) {
  TSheetWorker Worker(10000);
  std::vector<int> Order;
  EXPECT_EQ(Worker.Run([&] { Order.push_back(1); }, [&] { Order.push_back(-1); }), TSheetWorker::TStart::Done);
  EXPECT_EQ(Order, std::vector<int>{1});  // no ending for work done in time
  EXPECT_FALSE(Worker.Busy());

  // Work calls made on the worker's own thread run in place.
  bool Inner = false;
  Worker.Run([&] { EXPECT_EQ(Worker.Run([&] { Inner = Worker.OnWorker(); }, nullptr), TSheetWorker::TStart::Done); },
             nullptr);
  EXPECT_TRUE(Inner);
}

TEST(SheetWorkerTest, WorkHeldPastTheWaitGoesOnAndRefusesTheNext) {
  TSheetWorker Worker(20);
  TGate Gate;
  std::atomic<int> Endings{0};
  std::atomic<bool> EndedOnWorker{false};
  std::atomic<bool> Worked{false};
  EXPECT_EQ(Worker.Run(
                [&] {
                  Gate.Wait();
                  Worked = true;
                },
                [&] {
                  EndedOnWorker = Worker.OnWorker();
                  ++Endings;
                }),
            TSheetWorker::TStart::Running);
  EXPECT_TRUE(Worker.Busy());
  bool Second = false;
  EXPECT_EQ(Worker.Run([&] { Second = true; }, nullptr), TSheetWorker::TStart::Busy);
  Gate.Release();
  // The end of the link waits for the held work and then runs its own.
  bool Last = false;
  EXPECT_TRUE(Worker.RunLast([&] { Last = Worked.load(); }, 60000));
  EXPECT_TRUE(Last);
  EXPECT_EQ(Endings, 1);
  EXPECT_TRUE(EndedOnWorker);
  EXPECT_FALSE(Second);
  EXPECT_FALSE(Worker.Busy());
  EXPECT_EQ(Worker.Run([&] { Second = true; }, nullptr), TSheetWorker::TStart::Done);
  EXPECT_TRUE(Second);
}

// The link's end waits only so long for work held by a silent application:
// its last work queues behind the held work, the caller goes on when the
// limit ends, and the last work still runs, after the held work, once that
// ends; nothing else starts in between.
TEST(SheetWorkerTest, TheLastWorkWaitsALimitedTimeAndRunsAfterTheHeldWork) {
  TGate Gate;
  std::mutex Mutex;
  std::vector<std::string> Order;
  auto Note = [&](const std::string& What) {
    std::lock_guard<std::mutex> Lock(Mutex);
    Order.push_back(What);
  };
  {
    TSheetWorker Worker(20);
    ASSERT_EQ(Worker.Run(
                  [&] {
                    Gate.Wait();
                    Note("held");
                  },
                  nullptr),
              TSheetWorker::TStart::Running);
    EXPECT_FALSE(Worker.RunLast([&] { Note("last"); }, 30));
    Note("caller went on");
    EXPECT_TRUE(Worker.Busy());
    EXPECT_EQ(Worker.Run([&] { Note("refused"); }, nullptr), TSheetWorker::TStart::Busy);
    Gate.Release();
    // The destructor waits for the queued last work.
  }
  EXPECT_EQ(Order, (std::vector<std::string>{"caller went on", "held", "last"}));
}

}  // namespace
