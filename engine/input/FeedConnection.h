// The record feed's connection as the main window drives it: the one feed
// input thread (none, or one created held), the "Connect V&&K" command that
// starts or ends the connection, and the restart that replaces the thread by
// a new, held one. Everything here runs on the main thread.
#pragma once

#include "engine/input/InputSession.h"
#include "engine/input/InputThread.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class TfrmMain;

struct TFeedConnectionConfig {
  // Values of every new thread that the settings file does not hold: log and
  // data folders, title, version, the default feed server address, the pass
  // length. The time-out and the server addresses are read from the settings
  // file each time a thread is created.
  TInputSettings Defaults;
  // The main settings file is SettingsBase + ".ini"; the executable's own
  // ".ini" (ExecutableBase + ".ini") is read when that one does not exist.
  std::string SettingsBase;
  std::string ExecutableBase;
  TFeedShared Shared;
  ISessionLifecycle* Session = nullptr;
};

class TFeedConnection {
 public:
  // Main and Config.Session must outlive this object.
  TFeedConnection(TfrmMain& Main, TFeedConnectionConfig Config);
  // Stops and releases the thread (serving its hand-offs while it ends).
  ~TFeedConnection();

  TFeedConnection(const TFeedConnection&) = delete;
  TFeedConnection& operator=(const TFeedConnection&) = delete;

  // The checked state of "Connect V&&K" (mnuConnecttoTimingScoring). Setting
  // it does not connect; the command does.
  bool ConnectChecked() const { return FConnectChecked; }
  void SetConnectChecked(bool Checked) { FConnectChecked = Checked; }

  // A click of "Connect V&&K": the item checks or unchecks itself, then runs
  // the command as a menu command (the address and port are asked).
  void ConnectMenuClick();
  // The connect command. Checked: creates the thread when there is none and,
  // unless its socket is connected, asks for the address and port (from the
  // menu, or when either is empty), stores them and starts the thread.
  // Unchecked: closes the feed, empties the feed buffer when the feed was
  // connected, and stops and releases the thread.
  void ConnectToTimingScoring(bool FromMenu);
  // Stops and releases the thread when there is one and creates a new, held
  // one; it runs after the next connect.
  void RestartInputThread1Click();
  // The setup dialog's new server: the running input thread takes the pair
  // as its primary one (both pairs saved) and connects it on its next
  // round. Nothing without an input thread.
  void Readdress(const std::string& Addr, const std::string& Port);
  // Creates the thread, held, when there is none (start-up).
  void CreateInputThread();

  // FeedInputThread: the one input thread, or null. TfrmMain::InputThread
  // always points at it too.
  TInputThread* FeedInputThread() const { return FThread.get(); }
  // Unchecking "Connect V&&K" ended a thread and none replaced it yet: the
  // feed is not connected as surely as after a failed connect, and the
  // window says so with the ended thread's address.
  bool Disconnected() const { return FDisconnected; }
  const std::string& DisconnectedAddress() const { return FDisconnectedAddress; }

  // The relay server command with no sender: applies its checked state. Run
  // when a thread is created and after the feed address was stored; may be
  // left empty.
  std::function<void()> toggleRelayServer;

  // Captions and texts of the two connect prompts.
  static constexpr const char* PromptCaption = "Timing and Scoring Server";
  static constexpr const char* AddressPrompt = "Please enter the Timing and Scoring IP Address.";
  static constexpr const char* PortPrompt = "Please enter the Timing and Scoring Port Number";

 private:
  // Runs a command now, or after the running one when called while that one
  // waits for the thread to end (the wait serves the main thread's events, a
  // second click included).
  void Run(std::function<void()> Command);
  void Connect(bool FromMenu);
  void Disconnect();
  void Restart();
  void EnsureThread();
  void ReleaseThread();
  std::string Ask(const char* Prompt, const std::string& Shown);
  void StoreAddresses();
  void ToggleRelay();
  void Diagnostic(const std::string& Line);

  TfrmMain& FMain;
  TFeedConnectionConfig FConfig;
  std::unique_ptr<TInputThread> FThread;
  std::string FDisconnectedAddress;
  bool FDisconnected = false;
  bool FConnectChecked = false;
  bool FBusy = false;
  std::deque<std::function<void()>> FPending;
};
