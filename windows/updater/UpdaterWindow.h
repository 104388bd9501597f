// The updater window, "About: <product> version <version>": the program's
// version texts, the log of the update steps and the buttons "Check
// Update", "Download" and "Install Update". A thin view over TUpdaterCore:
// each step runs on the window's net worker, the log lines, messages and the
// connection label come back through the event loop.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "engine/updater/Updater.h"

class IUserPrompts;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TNetWorker;

class TZDWUpdater : public QWidget {
 public:
  TZDWUpdater(TUpdaterSettings Settings, IUserPrompts& Prompts, TRestartHooks Hooks, QWidget* Parent = nullptr);
  ~TZDWUpdater() override;

  QLabel* labApplicationName = nullptr;
  QLabel* labApplicationTItle = nullptr;
  QLabel* labApplicationExe = nullptr;
  QLabel* labApplicationVersion = nullptr;
  QLabel* labDeveloper = nullptr;
  QLabel* labCopyright = nullptr;
  QLabel* labConnectionState = nullptr;
  QPushButton* btnCheckUpdate = nullptr;
  QPushButton* btnDownloadUpdate = nullptr;
  QPushButton* btnInstallUpdate = nullptr;
  QPlainTextEdit* mmoUpdate = nullptr;
  QTimer* tmrUpdate = nullptr;

  // The check at start-up: Done(true) when a newer version is offered; a
  // failed check answers false and shows nothing.
  void NeedUpdate(std::function<void(bool Newer)> Done);
  void CheckUpdate();
  void DownloadUpdate();
  void btnInstallUpdateClick();
  // In a copy started with "INSTALLING": check, then install what lies
  // downloaded.
  void ContinueInstall();
  void tmrUpdateTimer();

  TUpdaterCore& Core() { return *FCore; }
  // No step is running.
  bool Idle() const;
  // Ends a running step (its request is aborted) and waits for it; no step
  // runs afterwards. The shut-down calls it, so it never waits for a server.
  void Stop();

 protected:
  void showEvent(QShowEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  class TOutput;
  void FormCreate();
  void FillVersionTexts();
  void Step(std::function<int()> Work, std::function<void(int)> Done);
  void ShowState();

  std::unique_ptr<TOutput> FOutput;
  std::unique_ptr<TUpdaterCore> FCore;
  std::unique_ptr<TNetWorker> FWorker;
  IUserPrompts& FPrompts;
  TRestartHooks FHooks;
  bool FBusy = false;
  bool FContinueArmed = false;
};
