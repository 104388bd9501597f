// What the feed input thread needs of the rest of the program: the shared
// feed buffer with its locks and the diagnostic log, and the session
// lifecycle (model reads and resets, session close, relay, messages). The main
// window core wires these to the live model; tests wire them to fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "model/DebugLog.h"

// The feed buffer and the two locks every writer of the buffer, the model and
// the logs shares. Lock order: BufferLock, then LogWriteLock, never reverse.
struct TFeedShared {
  std::string* Buffer = nullptr;                 // 8-bit feed text
  std::recursive_mutex* BufferLock = nullptr;    // also guards the session model
  std::recursive_mutex* LogWriteLock = nullptr;  // replay log and diagnostic log
  // One diagnostic line, written and flushed by the owner of the diagnostic
  // log; called with LogWriteLock held. A failed write must not throw.
  std::function<void(const std::string& Line)> DebugLog;
};

// Session texts the input thread quotes in log names and log lines.
struct TInputSessionText {
  std::string EventName;
  std::string TrackName;
  std::string RunName;
  std::string Series;
  std::string SessionCode;
  std::string TrackStatus;
  std::string SessionState;
};

// Values the run-change handler stores in the live session.
struct TRunApply {
  std::string Venue;  // the run description
  std::string Series;
  std::string RunName;
  std::string RunType;
  int32_t GridSession = 1;
  bool StartRank = false;   // also: status "Waiting to Begin", track "UNFLAGGED", clock 0
  std::string SessionCode;  // "RMON"
  bool RunNrValid = false;  // when false the run numbers are left as they are
  int32_t RunNr = 0;
  std::string EventName;  // the run description
};

class ISessionLifecycle {
 public:
  virtual ~ISessionLifecycle() = default;

  // ---- Called on the input thread with the buffer lock held.
  virtual TInputSessionText SessionText() = 0;
  virtual void SetTrackStatus(const std::string& Status) = 0;
  // Field separator of the record decoder ("," or TAB).
  virtual char FeedDelimiter() { return ','; }
  // Run number the decoder holds (0 when none yet) and its setter.
  virtual int32_t ParserRunNr() = 0;
  virtual void SetParserRunNr(int32_t RunNr) = 0;
  // Names of the known classes, in list order.
  virtual std::vector<std::string> ClassNames() = 0;
  // Frees the competitors' objects and resets the session record; the track's
  // sections count as not saved.
  virtual void ResetForNewRun() = 0;
  // Stores the new run in the session record and the decoder.
  virtual void ApplyRun(const TRunApply& Run) = 0;
  // Posts the run into the session information table (when the session is
  // written to a database): session code, run name, run type letter, event
  // name and run number, each in its own column; false when the post failed.
  virtual bool PostRunRow(const TRunApply& Run, int32_t RunNr) = 0;
  virtual void AppendFeedMessage(const std::string& Text) = 0;
  virtual void SetFeedMessage(const std::string& Text) = 0;

  // ---- Called on the main thread (handed over and awaited by the input thread).
  // Closes the running session; may throw (a failed upload, a full disk).
  virtual void CloseSession(bool AddRunTime) = 0;
  // Sends one feed line to the relay clients that are not receiving a snapshot.
  virtual void ForwardToRelay(const std::string& Line) { (void)Line; }
  // Shows a message to the user (not awaited).
  virtual void ShowMessage(const std::string& Text) { (void)Text; }
  // Adds an announcement of the main window (not awaited).
  virtual void Announce(const std::string& Text) { (void)Text; }

  // ---- Any thread: cheap test whether the relay has clients to forward to.
  virtual bool RelayActive() { return false; }
};
