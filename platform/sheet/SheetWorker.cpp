/*
 * Runs work on one thread through a single job slot, with a queue of last work behind it. Run
 * fills the slot, RunLast appends to the queue, and Loop runs the slot's job unlocked, marks it
 * ended and wakes the waiting caller. One mutex guards slot, queue and job flags, and one
 * condition variable signals both new work and endings.
 */
#include "platform/sheet/SheetWorker.h"

#include <chrono>

struct TSheetWorker::TJob {
  std::function<void()> Work;
  std::function<void()> Finished;
  bool Started = false;
  bool Ended = false;
  // The caller stopped waiting: the worker calls Finished at the end.
  bool Late = false;
};

TSheetWorker::TSheetWorker(int32_t WaitMs) : FWaitMs(WaitMs) { FThread = std::thread([this] { Loop(); }); }

TSheetWorker::~TSheetWorker() {
  {
    std::lock_guard<std::mutex> Lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

bool TSheetWorker::OnWorker() const { return std::this_thread::get_id() == FThread.get_id(); }

bool TSheetWorker::Busy() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FJob != nullptr || !FLast.empty();
}

int64_t TSheetWorker::LongestWaitUs() const {
  std::lock_guard<std::mutex> Lock(FMutex);
  return FLongestWaitUs;
}

TSheetWorker::TStart TSheetWorker::Run(std::function<void()> Work, std::function<void()> Finished) {
  if (OnWorker()) {
    // Work handed over from work already running here: run it in place.
    Work();
    return TStart::Done;
  }
  const auto Began = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> Lock(FMutex);
  // Queued last work refuses new work too, so nothing from Run overtakes it.
  if (FJob || !FLast.empty()) return TStart::Busy;
  auto Job = std::make_shared<TJob>();
  Job->Work = std::move(Work);
  Job->Finished = std::move(Finished);
  FJob = Job;
  // Callers and the worker wait on the same variable, so waking just one could miss the worker.
  FWake.notify_all();
  const bool Ended = FWake.wait_for(Lock, std::chrono::milliseconds(FWaitMs), [&] { return Job->Ended; });
  // Set under the lock that guards Ended, so the worker cannot miss it. With FWaitMs 100, work of
  // 30 ms gives Done; work of 250 ms gives Running, then Finished.
  if (!Ended) Job->Late = true;
  const int64_t Waited =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Began).count();
  if (Waited > FLongestWaitUs) FLongestWaitUs = Waited;
  return Ended ? TStart::Done : TStart::Running;
}

bool TSheetWorker::RunLast(std::function<void()> Last, int32_t LimitMs) {
  if (OnWorker()) {
    Last();
    return true;
  }
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(LimitMs);
  std::unique_lock<std::mutex> Lock(FMutex);
  auto Job = std::make_shared<TJob>();
  Job->Work = std::move(Last);
  FLast.push_back(Job);
  FWake.notify_all();
  return FWake.wait_until(Lock, Until, [&] { return Job->Ended; });
}

void TSheetWorker::Loop() {
  std::unique_lock<std::mutex> Lock(FMutex);
  for (;;) {
    FWake.wait(Lock, [&] { return FStop || (FJob && !FJob->Started) || (!FJob && !FLast.empty()); });
    if (!FJob && !FLast.empty()) {
      FJob = FLast.front();
      FLast.pop_front();
    }
    // A stop takes effect only once slot and queue are empty, so queued work still runs first.
    if (!FJob || FJob->Started) {
      if (FStop) return;
      continue;
    }
    std::shared_ptr<TJob> Job = FJob;
    Job->Started = true;
    Lock.unlock();
    try {
      Job->Work();
    } catch (...) {
      // The work catches its own failures; nothing crosses the thread.
    }
    // What the work holds ends here, on this thread.
    Job->Work = nullptr;
    Lock.lock();
    Job->Ended = true;
    // Emptied before Finished runs, so Busy can be false while Finished is still at work.
    FJob.reset();
    const bool Late = Job->Late;
    FWake.notify_all();
    if (Late && Job->Finished) {
      Lock.unlock();
      Job->Finished();
      Lock.lock();
    }
  }
}
