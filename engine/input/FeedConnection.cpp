#include "engine/input/FeedConnection.h"

#include "engine/input/InputSettings.h"
#include "engine/input/MainCore.h"

#include <exception>
#include <utility>

namespace {

// A host name, an address or a port number never holds a control character;
// an answer with one would put a line break into the settings file and into
// every status record of the replay log.
bool HasControlCharacter(const std::string& Text) {
  for (const unsigned char C : Text)
    if (C < 32 || C == 127) return true;
  return false;
}

}  // namespace

TFeedConnection::TFeedConnection(TfrmMain& Main, TFeedConnectionConfig Config)
    : FMain(Main), FConfig(std::move(Config)) {}

TFeedConnection::~TFeedConnection() {
  if (!FThread) return;
  FThread->Stop();
  ReleaseThread();
}

// ---------------------------------------------------------------- commands

void TFeedConnection::ConnectMenuClick() {
  FConnectChecked = !FConnectChecked;
  ConnectToTimingScoring(true);
}

void TFeedConnection::ConnectToTimingScoring(bool FromMenu) {
  // The checked state is read when the command runs, so a command put off
  // behind a running one follows the last click.
  Run([this, FromMenu] {
    if (FConnectChecked)
      Connect(FromMenu);
    else
      Disconnect();
  });
}

void TFeedConnection::RestartInputThread1Click() {
  Run([this] { Restart(); });
}

void TFeedConnection::CreateInputThread() {
  Run([this] { EnsureThread(); });
}

void TFeedConnection::Run(std::function<void()> Command) {
  if (FBusy) {
    // Called from the events served while the running command waits for the
    // thread or for the user: the thread must not be replaced under it.
    FPending.push_back(std::move(Command));
    return;
  }
  FBusy = true;
  for (;;) {
    try {
      Command();
    } catch (const std::exception& E) {
      Diagnostic(std::string("*** Error in ConnectToTimingScoring: ") + E.what());
    } catch (...) {
      Diagnostic("*** Error in ConnectToTimingScoring");
    }
    if (FPending.empty()) break;
    Command = std::move(FPending.front());
    FPending.pop_front();
  }
  FBusy = false;
}

// ---------------------------------------------------------------- steps

void TFeedConnection::Connect(bool FromMenu) {
  EnsureThread();
  TInputThread* Thread = FThread.get();
  if (Thread->SocketConnected()) return;
  if (FromMenu || Thread->SocketAddr().empty() || Thread->SocketPort().empty()) {
    const std::string Addr = Ask(AddressPrompt, Thread->SocketAddr());
    Thread->SetSocketAddress(Addr, Thread->SocketPort());
    const std::string Port = Ask(PortPrompt, Thread->SocketPort());
    Thread->SetSocketAddress(Addr, Port);
  }
  StoreAddresses();
  ToggleRelay();
  if (FThread && !FThread->Stopping() && FThread->Held()) FThread->Resume();
}

void TFeedConnection::Disconnect() {
  if (!FThread) return;
  // The socket belongs to the input thread and is closed there as the thread
  // ends; the wait serves the calls the thread hands to this thread and
  // holds no lock. Nothing is appended to the buffer once the thread ended.
  const bool WasConnected = FThread->SocketConnected();
  FThread->Stop();
  if (WasConnected && !FThread->SocketConnected()) {
    std::lock_guard<std::recursive_mutex> Lock(*FConfig.Shared.BufferLock);
    FConfig.Shared.Buffer->clear();
  }
  std::string Addr = FThread->SocketAddr();
  ReleaseThread();
  FDisconnectedAddress = std::move(Addr);
  FDisconnected = true;
}

void TFeedConnection::Restart() {
  if (FThread) {
    FThread->Stop();
    ReleaseThread();
  }
  EnsureThread();
}

void TFeedConnection::EnsureThread() {
  if (FThread) return;
  FDisconnectedAddress.clear();
  FDisconnected = false;
  TInputSettings Settings = FConfig.Defaults;
  if (!FConfig.SettingsBase.empty())
    ReadInputSettings(InputSettingsFile(FConfig.SettingsBase, FConfig.ExecutableBase), Settings);
  FThread = std::make_unique<TInputThread>(Settings, FConfig.Shared, FConfig.Session);
  FMain.InputThread = FThread.get();
  ToggleRelay();
}

void TFeedConnection::ReleaseThread() {
  // A log folder the thread fell back to serves the next thread too.
  FConfig.Defaults.LogFolder = FThread->LogFolder();
  FMain.InputThread = nullptr;
  FThread.reset();
}

std::string TFeedConnection::Ask(const char* Prompt, const std::string& Shown) {
  IUserPrompts* Prompts = FMain.Prompts;
  if (!Prompts) return Shown;
  std::string Value = Shown;
  if (!Prompts->InputQuery(PromptCaption, Prompt, Value)) return Shown;
  if (HasControlCharacter(Value)) {
    Diagnostic(std::string("*** Connect: answer to \"") + Prompt + "\" holds control characters; kept " + Shown);
    return Shown;
  }
  return Value;
}

void TFeedConnection::Readdress(const std::string& Addr, const std::string& Port) {
  if (!FThread) return;
  FThread->RequestReaddress(Addr, Port);
  StoreAddresses();
}

void TFeedConnection::StoreAddresses() {
  const TServerAddresses Addresses = FThread->SaveServerAddresses();
  if (FConfig.SettingsBase.empty()) return;
  std::string Error;
  if (!WriteServerAddresses(FConfig.SettingsBase, Addresses, &Error)) {
    Diagnostic("*** Error in SaveServerAddresses: " + FConfig.SettingsBase + ".ini not written");
    // The address is used all the same; the user learns it is not kept.
    FMain.AddAnnouncement("ERROR: The feed server " + Addresses.PrimaryAddr + ":" + Addresses.PrimaryPort +
                          " is used but not saved: " + FConfig.SettingsBase + ".ini cannot be written" +
                          (Error.empty() ? std::string() : " (" + Error + ")"));
  }
}

void TFeedConnection::ToggleRelay() {
  if (!toggleRelayServer) return;
  try {
    toggleRelayServer();
  } catch (...) {
    // The relay server's own trouble does not keep the feed from connecting.
    Diagnostic("*** Error in toggleRelayServer");
  }
}

void TFeedConnection::Diagnostic(const std::string& Line) {
  if (!FConfig.Shared.DebugLog) return;
  try {
    if (FConfig.Shared.LogWriteLock) {
      std::lock_guard<std::recursive_mutex> Lock(*FConfig.Shared.LogWriteLock);
      FConfig.Shared.DebugLog(Line);
    } else {
      FConfig.Shared.DebugLog(Line);
    }
  } catch (...) {
  }
}
