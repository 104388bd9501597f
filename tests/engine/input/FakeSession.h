// A session lifecycle for tests: a plain record of the session texts and a
// journal of what the input thread asked of the model and the main thread.
#pragma once

#include "engine/input/InputSession.h"
#include "model/RefreshFlags.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// Answers the input thread from plain fields: what the setters, ResetForNewRun and ApplyRun store
// is what the getters return next, and the lists keep the calls in order for a test to compare. M
// is not recursive, so no override may call another while holding it. CloseSession,
// ForwardToRelay, ShowMessage and Announce also check that they run on the application's thread.
class TFakeSession : public ISessionLifecycle {
 public:
  std::mutex M;  // guards everything below (the tests read it while the thread runs)
  TInputSessionText Text;
  int32_t RunNr = 0;
  std::vector<std::string> Classes;
  std::vector<TRunApply> Applied;
  std::vector<std::string> Journal;  // "close", "reset", "apply", "post"
  std::vector<std::string> Relayed;
  std::vector<std::string> Messages;
  std::vector<std::string> Announcements;
  std::string FeedMessage;
  bool CloseThrows = false;
  bool PostFails = false;
  std::atomic<bool> Relay{false};
  // Once set it stays set; atomic because it is written before M is taken.
  std::atomic<bool> WrongThread{false};

  TInputSessionText SessionText() override {
    std::lock_guard<std::mutex> L(M);
    return Text;
  }
  void SetTrackStatus(const std::string& S) override {
    std::lock_guard<std::mutex> L(M);
    Text.TrackStatus = S;
  }
  int32_t ParserRunNr() override {
    std::lock_guard<std::mutex> L(M);
    return RunNr;
  }
  void SetParserRunNr(int32_t N) override {
    std::lock_guard<std::mutex> L(M);
    RunNr = N;
  }
  std::vector<std::string> ClassNames() override {
    std::lock_guard<std::mutex> L(M);
    return Classes;
  }
  // The event, run and series names and RunNr outlast the reset until ApplyRun replaces them.
  void ResetForNewRun() override {
    std::lock_guard<std::mutex> L(M);
    Journal.push_back("reset");
    Classes.clear();
    Text.SessionCode.clear();
    Text.TrackStatus = "U";
  }
  void ApplyRun(const TRunApply& R) override {
    std::lock_guard<std::mutex> L(M);
    Journal.push_back("apply");
    Applied.push_back(R);
    Text.EventName = R.EventName;
    Text.RunName = R.RunName;
    Text.Series = R.Series;
    Text.SessionCode = R.SessionCode;
    // Without a valid number the old one stays: RunNr 11 is still 11 after such a run.
    if (R.RunNrValid) RunNr = R.RunNr;
  }
  bool PostRunRow(const TRunApply&, int32_t) override {
    std::lock_guard<std::mutex> L(M);
    // Journaled even when PostFails is set, so "post" marks an attempt, not a success.
    Journal.push_back("post");
    return !PostFails;
  }
  void AppendFeedMessage(const std::string& T) override {
    std::lock_guard<std::mutex> L(M);
    // Joined without a separator: "a" then "b" gives "ab".
    FeedMessage += T;
  }
  void SetFeedMessage(const std::string& T) override {
    std::lock_guard<std::mutex> L(M);
    FeedMessage = T;
  }
  void CloseSession(bool) override {
    OnMainThread();
    std::lock_guard<std::mutex> L(M);
    Journal.push_back("close");
    // Thrown after the journal entry, so a failed close still shows as "close"; unwinding releases
    // M.
    if (CloseThrows) throw std::runtime_error("upload failed");
  }
  void ForwardToRelay(const std::string& Line) override {
    OnMainThread();
    std::lock_guard<std::mutex> L(M);
    Relayed.push_back(Line);
  }
  void ShowMessage(const std::string& T) override {
    OnMainThread();
    std::lock_guard<std::mutex> L(M);
    Messages.push_back(T);
  }
  void Announce(const std::string& T) override {
    OnMainThread();
    std::lock_guard<std::mutex> L(M);
    Announcements.push_back(T);
  }
  bool RelayActive() override { return Relay.load(); }

 private:
  // Records a wrong thread instead of throwing, so the call still completes; needs a living
  // QCoreApplication.
  void OnMainThread() {
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) WrongThread = true;
  }
};
