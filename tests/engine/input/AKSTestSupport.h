// The supplier-feed client under test: a core on a timer clock that never
// ticks by itself (the test runs each tick), a date-time the test sets, logs
// in a temporary folder, ports that record what the window would show, and
// the program's dispatcher, with every line it sees recorded with its
// thread.
#pragma once

#include "QtTestApp.h"
#include "engine/input/AKSFeed.h"
#include "feeds/supplier/AKSDispatch.h"
#include "model/FeedBuffer.h"
#include "tests/support/FeedLockHeld.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// A timer clock that never reaches a deadline: no timer ticks unless the
// test runs it.
class TStillClock : public TTimerClock {
 public:
  int64_t NowMs() override { return 0; }
  bool WaitUntil(std::condition_variable& Wake, std::unique_lock<std::mutex>& Lock, int64_t,
                 const std::function<bool()>& Done) override {
    Wake.wait(Lock, Done);
    return true;
  }
};

struct TSeenLine {
  std::string Line;
  bool Background = false;
  bool operator==(const TSeenLine&) const = default;
};

inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class AKSClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    Memo.clear();
    Captions.clear();
    Unchecks = 0;
    Seen.clear();
    Core = std::make_unique<TfrmAKS>(&Clock, [this] { return When; });
    Core->LogFolder = Dir.path().toStdString() + "/";
    Core->Ports.Memo = [this](const std::string& L) { Memo.push_back(L); };
    Core->Ports.Caption = [this](const std::string& C) { Captions.push_back(C); };
    Core->Ports.AKSUnchecked = [this] { ++Unchecks; };
    Core->ProcessPacket = [this](IAKSClient& C, std::string_view Line, bool background) {
      {
        std::lock_guard<std::mutex> L(SeenMutex);
        Seen.push_back({std::string(Line), background});
      }
      ::ProcessPacket(C, Line, background);
    };
    Core->WriteWaitingRows = ::WriteWaitingRows;
    Core->Settings.edtUserName = "u\"1";
    Core->Settings.edtPassword = "p";
  }
  void TearDown() override { Core.reset(); }

  std::vector<TSeenLine> SeenLines() {
    std::lock_guard<std::mutex> L(SeenMutex);
    return Seen;
  }
  // Connects with "AKS" checked, as the box's click does.
  void Connect(uint16_t Port) {
    Core->Settings.cbxAKSServer = "127.0.0.1";
    Core->Settings.edtAKSPort = std::to_string(Port);
    Core->Login();  // on the closed socket with "AKS" unchecked: the four logs open
    Core->Settings.ckAKS = true;
    Core->toggleAKS();
  }
  bool Until(const std::function<bool()>& Done) { return PumpUntil(Done, 20000); }
  // Runs the timer consumer until the buffer holds no complete line: a
  // long line the pass hands to "AKSThread" and the lines after it are
  // dispatched there, and what the thread leaves by a pass after it.
  void Drain() {
    for (int Pass = 0; Pass < 2; ++Pass) {
      Core->tmrProcessAKSTimer();
      ASSERT_TRUE(Until([&] { return Core->tmrProcessAKS.Interval() == 100; }));
      Core->WaitForThread();
    }
  }
  // Waits until the server has Count lines on connection Conn.
  bool ServerLines(const class TSupplierServer& S, int Conn, size_t Count);

  QTemporaryDir Dir;
  TStillClock Clock;
  TDateTime When = EncodeDate(2024, 5, 1) + EncodeTime(14, 20, 0, 0);
  std::unique_ptr<TfrmAKS> Core;
  std::vector<std::string> Memo;
  std::vector<std::string> Captions;
  int Unchecks = 0;
  std::mutex SeenMutex;
  std::vector<TSeenLine> Seen;
};
