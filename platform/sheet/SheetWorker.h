#pragma once
// The spreadsheet link's own thread: every call into the spreadsheet
// application runs there, so a call that hangs (an application stopped or
// starting) never holds the caller. The caller hands over one piece of work
// at a time and waits a bounded time for it: work done within the limit is
// finished by the caller at once, as if it had made the calls itself; work
// still running when the limit ends goes on, and its Finished runs on the
// worker's thread when it ends (a Qt caller posts it to its own thread).
// While one piece runs, the next is refused. The link's end waits a
// bounded time too: its last work queues behind what runs and is done when
// the worker gets to it, whether or not the caller still waits.
//
//   TSheetWorker Worker(100);
//   auto Start = Worker.Run([&] { Book->Sheet(1)->SetText(1, 1, "x"); },
//                           [] { /* worker thread: post the ending */ });
//   if (Start == TSheetWorker::TStart::Done) ...  // ended within 100 ms

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TSheetWorker {
 public:
  explicit TSheetWorker(int32_t WaitMs);
  // Waits for the running work (if any) and every queued ending, then
  // stops the thread.
  ~TSheetWorker();
  TSheetWorker(const TSheetWorker&) = delete;
  TSheetWorker& operator=(const TSheetWorker&) = delete;

  enum class TStart {
    Done,     // ended within the wait; Finished is not called
    Running,  // still running; Finished follows on the worker's thread
    Busy,     // earlier work still runs; this one was not started
  };
  TStart Run(std::function<void()> Work, std::function<void()> Finished);
  // Runs Last on the worker after whatever runs now, and waits for it at
  // most LimitMs (the link's end: storing the workbooks, ending the
  // application). True when Last ended within the limit; otherwise it
  // still runs once the work before it ended, and a caller that cannot
  // wait for that leaves the worker to the end of the process rather than
  // destroying it (the destructor waits for everything).
  bool RunLast(std::function<void()> Last, int32_t LimitMs);
  bool Busy() const;
  // Whether the calling thread is the worker's, and the worker's thread.
  bool OnWorker() const;
  std::thread::id ThreadId() const { return FThread.get_id(); }
  int32_t WaitMs() const { return FWaitMs; }
  // The longest time a caller of Run waited, in microseconds.
  int64_t LongestWaitUs() const;

 private:
  struct TJob;
  void Loop();

  const int32_t FWaitMs;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::shared_ptr<TJob> FJob;  // the work running or about to run
  std::deque<std::shared_ptr<TJob>> FLast;  // last work queued behind it
  bool FStop = false;
  int64_t FLongestWaitUs = 0;
  std::thread FThread;
};
