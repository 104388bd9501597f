// The feed input's view of the live program: the shared feed buffer with its
// locks and the diagnostic log, and the session lifecycle over the live
// session model. The main-thread steps (session close, relay, messages) are
// hooks that the main window core fills in.
#pragma once

#include "engine/input/InputSession.h"

#include <functional>
#include <mutex>
#include <string>

// Serialises every write to the replay log and to the diagnostic log, and
// every open, close and rename of the replay log, from any thread. Taken
// after FeedBufferLock, never before it.
extern std::recursive_mutex LogWriteLock;

// FeedBuffer, FeedBufferLock, LogWriteLock and DebugLog of the live program.
TFeedShared LiveFeedShared();

// The program's diagnostic log, opened at start-up: DebugLog's lines are
// appended to Folder + "DebugLog.txt" (made when missing), each flushed at
// once under LogWriteLock. False when the file cannot be opened (the lines
// are then dropped). CloseDebugLogFile drops the lines again.
inline constexpr const char* kDebugLogFile = "DebugLog.txt";
bool OpenDebugLogFile(const std::string& Folder);
void CloseDebugLogFile();

class TLiveSessionModel : public ISessionLifecycle {
 public:
  // The decoder's run number and field separator; they point at the feed
  // parser's own fields once it exists, else at fields of this object.
  int32_t* ParserRunNrField = &FOwnRunNr;
  const std::string* ParserDelimiterField = &FOwnDelimiter;

  // Posts the run into the session information table; true when posted or
  // when there is no table to post to.
  std::function<bool(const TRunApply& Run, int32_t RunNr)> PostRun;
  // Main-thread steps.
  std::function<void(bool AddRunTime)> OnCloseSession;
  std::function<void(const std::string& Line)> OnForwardToRelay;
  std::function<void(const std::string& Text)> OnShowMessage;
  std::function<void(const std::string& Text)> OnAnnounce;  // the main window's announcements
  std::function<bool()> OnRelayActive;

  TInputSessionText SessionText() override;
  void SetTrackStatus(const std::string& Status) override;
  char FeedDelimiter() override;
  int32_t ParserRunNr() override { return *ParserRunNrField; }
  void SetParserRunNr(int32_t RunNr) override { *ParserRunNrField = RunNr; }
  std::vector<std::string> ClassNames() override;
  void ResetForNewRun() override;
  void ApplyRun(const TRunApply& Run) override;
  bool PostRunRow(const TRunApply& Run, int32_t RunNr) override;
  void AppendFeedMessage(const std::string& Text) override;
  void SetFeedMessage(const std::string& Text) override;
  void CloseSession(bool AddRunTime) override;
  void ForwardToRelay(const std::string& Line) override;
  void ShowMessage(const std::string& Text) override;
  void Announce(const std::string& Text) override;
  bool RelayActive() override;

 private:
  int32_t FOwnRunNr = 0;
  std::string FOwnDelimiter = ",";
};
