// The replay remote family in the program: the first "Remote Control" makes
// the replay remote over the feed pump and its window (a tool window of the
// main window), registered under its class so that "Close All Popups"
// reaches it; every "Remote Control" shows and raises the window.
#include "windows/replay/ReplayModule.h"

#include <QObject>
#include <QPointer>

#include <memory>

#include "engine/input/ReplayRemote.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/replay/ReplayRemoteWindow.h"

namespace {

// The remote and its window; the window goes before the remote it drives.
struct TRemoteParts {
  std::unique_ptr<TReplayRemote> Remote;
  QPointer<TfrmReplayRemote> Window;
  ~TRemoteParts() {
    delete Window.data();
    Remote.reset();
  }
};

void WireReplayRemote(IWindowHost& Host) {
  auto Parts = std::make_shared<TRemoteParts>();
  auto Alive = std::make_shared<bool>(true);
  // The window management's end frees the window and the remote.
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [Parts, Alive]() mutable {
    *Alive = false;
    Parts.reset();
  });
  std::weak_ptr<TRemoteParts> Weak = Parts;
  Host.BindItem("mnuRemoteControl", [&Host, Weak, Alive] {
    const std::shared_ptr<TRemoteParts> P = Weak.lock();
    if (!P || !*Alive) return;
    if (!P->Remote) {
      P->Remote = std::make_unique<TReplayRemote>(Host.Core());
      P->Window = new TfrmReplayRemote(*P->Remote, &Host.MainWindow());
      RegisterWhileAlive(Host, "TfrmReplayRemote", P->Window, &LayoutWidgetOf(*P->Window), Alive);
    }
    if (!P->Window) return;
    P->Window->show();
    P->Window->raise();
  });
}

}  // namespace

TWindowModule ReplayModule() {
  TWindowModule M;
  M.Name = "replay";
  M.Classes = {"TfrmReplayRemote"};
  M.ToggleItems = {"mnuRemoteControl"};
  M.Create = [](IWindowHost& Host) { WireReplayRemote(Host); };
  return M;
}
