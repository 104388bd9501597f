#pragma once
// The self-updater without its window: the check against the update
// server, the download with its detached signature, and the install that
// puts a verified new program in place of the running one, keeping the old
// one as its "_V" backup.
//
// API note
// - TUpdaterCore runs each step as one blocking call (CheckUpdate,
//   NeedUpdate, DownloadUpdate, Install): the window runs them on its net
//   worker, never on the main thread. What a step says goes to the
//   IUpdaterOutput (log lines, messages for a dialog, the connection label),
//   called on the thread of the step.
// - Only https servers are asked; the certificate and host name are
//   verified (platform/net).
// - A download is installed only after its signature ("<address>.sig",
//   fetched with the download) has been checked with the public key of the
//   settings; the check and the unpacking run on a copy in a private 0700
//   staging folder, and only the program's own entry of a ZIP archive is
//   ever unpacked. Without a key or a signature, or with a bad one, nothing
//   is unpacked, started or replaced.
// - Every request ends within RequestTimeoutMs and takes at most its size
//   cap; SetAbort's flag ends a running one at once (shut-down).
// - Install answers how the step ended; FinishInstall (main thread) then
//   saves what the shut-down saves, starts the new program and ends this
//   one through the hooks. When the program folder cannot be written the
//   install ends with a message and the program runs on as it was: no
//   elevated copy is started (it would not find this user's download,
//   settings and key).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/net/NetTransfer.h"

class IUpdaterOutput {
 public:
  virtual ~IUpdaterOutput() = default;
  virtual void Log(const std::string& Line) = 0;
  // The whole log becomes Text.
  virtual void ReplaceLog(const std::string& Text) = 0;
  // A message the user acknowledges (a dialog in the window).
  virtual void Message(const std::string& Text) = 0;
  // The connection label (download progress).
  virtual void Status(const std::string& Text) = 0;
};

struct TUpdaterSettings {
  std::string ExePath;         // the running program
  std::string CurrentVersion;  // its version text
  std::string UpdateServer;    // "Application" "UpdateServer": "https://host[:port]"
  std::string PublicKeyPem;    // "Application" "UpdatePublicKey"
  std::string CacheFolder;     // receives the local copy of the version file
  std::string DownloadFolder;  // the first download folder
  std::string StagingParent;   // where the private staging folders are made
  std::string ComputerName;
  std::string UserName;
  TNetOptions Net;
  // Renames a file (::rename semantics: 0, or -1 with errno); empty =
  // ::rename. Tests give one that refuses, as a read-only folder would.
  std::function<int(const char* From, const char* To)> Rename;
  // Every request ends within this time, whatever the server does.
  long RequestTimeoutMs = 30000;
  // The largest answers taken: the registration and the version file, the
  // signature, and the download itself.
  int64_t MaxVersionFileBytes = 64 * 1024;
  int64_t MaxSignatureBytes = 64 * 1024;
  int64_t MaxDownloadBytes = int64_t(512) << 20;
};

// The state of the transfer, for the status label.
enum class TClientState {
  Ready,
  NotConnected,
  Connected,
  DnsLookup,
  DnsLookupDone,
  WaitingHeader,
  WaitingBody,
  BodyReceived,
  WaitingProxyConnect,
  Closing,
  Aborting
};
// The label's text for a state, padded to 19 characters; "" for
// WaitingBody (the label keeps the download progress).
std::string ClientStateText(TClientState State);

// How an install ended: nothing more to do, or the new program is in
// place and this one restarts. A program folder that this user cannot write
// ends the install with a message: no elevated copy is started here.
enum class TInstallEnd { Ended, Restart };

class TUpdaterCore {
 public:
  TUpdaterCore(TUpdaterSettings Settings, IUpdaterOutput& Output);

  // The check. False when it did not read a version file to its end; an
  // error (a date that is not "mm/dd/yyyy", a file that cannot be written)
  // never escapes: with ReportErrors it is also given as a message.
  bool CheckUpdate(bool ReportErrors = true);
  // The check, then whether the offered version is newer.
  bool NeedUpdate();
  // The download of updateurl with its signature. True when the complete
  // file is in place.
  bool DownloadUpdate();
  TInstallEnd Install(bool Elevated);

  // The flag that ends a running request (the window's worker raises it
  // when the updater stops); null = the settings' own.
  void SetAbort(const std::atomic<bool>* Abort) { FAbort = Abort; }

  // The transfer's header lines and body blocks (called during a request).
  void HeaderLine(std::string_view Line);
  void DocData(size_t Length);

  // The name of the download: the decoded text after the last "/" of
  // updateurl.
  std::string DownloadName() const;
  const TUpdaterSettings& Settings() const { return FSettings; }
  IUpdaterOutput& Output() { return FOut; }

  int64_t bytesin = 0;
  int64_t bytestotal = 0;
  std::string currentversion;
  std::string checkurl;
  std::string updateversion;
  std::string updateurl;
  double updatedate = 0;
  std::string downloadpath;

  // What the window shows after a step.
  bool DownloadEnabled = false;
  bool InstallEnabled = false;
  bool NewVersionOffered = false;  // the "Download" button green, the version label red
  std::string VersionLabel;
  std::atomic<TClientState> ClientState{TClientState::Ready};

 private:
  bool BuildCheckUrl();
  void CompleteDownloadPath();
  TNetResult Get(const std::string& Url, const std::string& File, bool Progress, int64_t MaxBytes);
  std::string Query() const;

  TUpdaterSettings FSettings;
  IUpdaterOutput& FOut;
  std::atomic<const std::atomic<bool>*> FAbort{nullptr};
};

struct TRestartHooks {
  // The shut-down's saving steps without asking (the session snapshot when a
  // session was seen, the settings), the threads stopped.
  std::function<void()> SaveBeforeRestart;
  // Starts Path with Params in Folder (a failure is ignored).
  std::function<void(const std::string& Path, const std::string& Params, const std::string& Folder)> StartProgram;
  // Ends this program.
  std::function<void()> Terminate;
};

// The end of an install, on the main thread.
void FinishInstall(TInstallEnd End, TUpdaterCore& Core, const TRestartHooks& Hooks);
