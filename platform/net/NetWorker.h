// Header only: the transfers themselves need no Qt, the hand-back does.
// The worker that runs network transfers off the main thread and hands
// their results back to it.
//
// API note
// - TNetWorker lives on the main thread (a QObject). Run(work, done) queues
//   `work` for the worker thread (jobs run one after another, in the order
//   given) and, when it ends, calls `done(result)` on the thread of the
//   worker object through the event loop: the main thread never waits for a
//   transfer, it goes on and the command continues in `done`.
// - `work` gets the worker's abort flag to pass on (TNetOptions::Abort).
// - An exception thrown by `work` is caught on the worker and becomes the
//   result made by `onError` (what(), or "unknown failure"), so it never
//   crosses a thread.
// - The destructor raises the abort flag, drops jobs not started, waits for
//   the running one to end and never calls their `done`.
// - Idle() is true when no job is queued, running or waiting for its `done`.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TNetWorker : public QObject {
 public:
  explicit TNetWorker(QObject* Parent = nullptr) : QObject(Parent) {}
  ~TNetWorker() override {
    FAbort = true;
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      FStop = true;
      FJobs.clear();
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }

  template <class R>
  void Run(std::function<R(const std::atomic<bool>& Abort)> Work, std::function<void(R)> Done,
           std::function<R(const std::string& Error)> OnError = {}) {
    ++FOutstanding;
    Post([this, Work = std::move(Work), Done = std::move(Done), OnError = std::move(OnError)]() mutable {
      R Result{};
      try {
        Result = Work(FAbort);
      } catch (const std::exception& E) {
        if (OnError) Result = OnError(E.what());
      } catch (...) {
        if (OnError) Result = OnError("unknown failure");
      }
      QMetaObject::invokeMethod(
          this,
          [this, Done = std::move(Done), Result = std::move(Result)]() mutable {
            --FOutstanding;
            if (Done) Done(std::move(Result));
          },
          Qt::QueuedConnection);
    });
  }

  bool Idle() const { return FOutstanding.load() == 0; }

 private:
  void Post(std::function<void()> Job) {
    {
      std::lock_guard<std::mutex> Lock(FMutex);
      if (FStop) return;
      FJobs.push_back(std::move(Job));
      if (!FThread.joinable()) FThread = std::thread([this] { Loop(); });
    }
    FWake.notify_one();
  }
  void Loop() {
    for (;;) {
      std::function<void()> Job;
      {
        std::unique_lock<std::mutex> Lock(FMutex);
        FWake.wait(Lock, [this] { return FStop || !FJobs.empty(); });
        if (FStop) return;
        Job = std::move(FJobs.front());
        FJobs.pop_front();
      }
      Job();
    }
  }

  std::atomic<bool> FAbort{false};
  std::atomic<int> FOutstanding{0};
  std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FJobs;
  bool FStop = false;
  std::thread FThread;
};
