// One running copy while a new version installs or updates itself: a lock
// file named after the application title in the user's runtime folder, and
// a local socket server of that name through which a second copy asks the
// first to raise its main window.
//
// API note
// - TSingleInstance(title): TryLock() takes the lock (false when another
//   live copy holds it; a lock left by a dead process is taken over);
//   Listen() serves "raise" requests, emitting raiseRequested() on the main
//   thread; SendRaise() asks the holder to raise its window.
// - SingleInstanceCheck(instance, options): the start-up rule. With
//   "UPDATING" or "INSTALLING" on the command line the lock is tried again
//   (Retries times, RetryWaitMs each); true when this copy holds the lock
//   and may go on; otherwise the holder is asked to raise its window and
//   Options.Exit is called (by default the process ends at once).
// The window layer connects raiseRequested to BringWindowToFront
// (platform/ui/FormState.h).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLockFile;
class QLocalServer;

// The user's runtime folder (XDG_RUNTIME_DIR when it is a private folder of
// the user's, else a private folder under the temporary folder), with "/".
std::string UserRuntimeFolder();

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit TSingleInstance(const std::string& AppTitle, QObject* Parent = nullptr);
  ~TSingleInstance() override;

  // The name the lock file and the server use (the title made a file name).
  const std::string& Name() const { return FName; }
  std::string LockFileName() const;
  std::string ServerName() const;

  bool TryLock(int WaitMs = 0);
  bool Locked() const;
  // The last TryLock failed because another live copy holds the lock (not
  // because the lock file could not be made).
  bool LockRefused() const;
  void Unlock();
  // Starts serving "raise" requests (only while holding the lock).
  bool Listen();
  // Sends "raise" to the copy that holds the lock; false when none answers.
  bool SendRaise(const std::string& WindowClass = "TfrmMain", int TimeoutMs = 2000);

 signals:
  void raiseRequested(const QString& WindowClass);

 private:
  std::string FName;
  std::unique_ptr<QLockFile> FLock;
  QLocalServer* FServer = nullptr;
};

struct TSingleInstanceOptions {
  int Retries = 30;
  int RetryWaitMs = 1000;
  std::string WindowClass = "TfrmMain";
  // Called when another copy goes on; by default the process ends at once.
  std::function<void()> Exit;
  // Called after each retry that did not get the lock, with its number (1 on).
  std::function<void(int Attempt)> Retried;
};

bool SingleInstanceCheck(TSingleInstance& Instance, const TSingleInstanceOptions& Options = {});
