// The updater in the program. At the start-up's end (the data folder, the
// settings file and the version are known) the updater window is made as a
// child of the main window, over the update server and key of the main
// settings file; once the event loop runs it checks once for a newer
// version, which the host announces. "About" shows and raises the window;
// the shut-down aborts a running transfer, so it never waits for a server.
#include "windows/updater/UpdaterModule.h"

#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <string>

#include "common/DataFolder.h"
#include "generated/MenuNames.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/SystemFacts.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/updater/UpdaterWindow.h"

namespace {

// What the updater reads: the program, the server and key of the settings
// file ("Application"), the folders it downloads into and this computer.
TUpdaterSettings ReadUpdaterSettings(IWindowHost& Host) {
  const IniFile Ini(Host.MainSettingsFile());
  TUpdaterSettings U;
  U.ExePath = Host.ExecutablePath();
  U.CurrentVersion = Host.ProgramVersion();
  U.UpdateServer = Ini.ReadString("Application", "UpdateServer", "");
  U.PublicKeyPem = Ini.ReadString("Application", "UpdatePublicKey", "");
  // A key kept on one line in the settings file has "\n" for its line ends.
  for (size_t At = U.PublicKeyPem.find("\\n"); At != std::string::npos; At = U.PublicKeyPem.find("\\n", At + 1))
    U.PublicKeyPem.replace(At, 2, "\n");
  U.CacheFolder = KnownFolderPath(TKnownFolder::InternetCache);
  U.DownloadFolder = KnownFolderPath(TKnownFolder::Downloads);
  if (U.CacheFolder.empty()) U.CacheFolder = DataFolder + "Cache";
  if (U.DownloadFolder.empty()) U.DownloadFolder = DataFolder + "Downloads";
  U.StagingParent = U.CacheFolder;
  U.ComputerName = ComputerName();
  U.UserName = UserName();
  return U;
}

TRestartHooks RestartHooks(IWindowHost& Host) {
  TRestartHooks Hooks;
  Hooks.SaveBeforeRestart = [&Host] { Host.SaveBeforeRestart(); };
  Hooks.StartProgram = [](const std::string& Path, const std::string& Params, const std::string& Folder) {
    QProcess::startDetached(QString::fromStdString(Path), {QString::fromStdString(Params)},
                            QString::fromStdString(Folder));
  };
  Hooks.Terminate = [&Host] {
    Host.MainWindow().close();
    QCoreApplication::exit(0);
  };
  return Hooks;
}

// The updater window the module made (null before the start-up's end and
// after the main window released it).
using TUpdaterSlot = std::shared_ptr<QPointer<TZDWUpdater>>;

void MakeUpdater(IWindowHost& Host, const TUpdaterSlot& Slot) {
  QWidget& Main = Host.MainWindow();
  auto* Updater = new TZDWUpdater(ReadUpdaterSettings(Host), Host.Prompts(), RestartHooks(Host), &Main);
  *Slot = Updater;
  // At the first show, the check once; a newer version is announced.
  QTimer::singleShot(0, &Main, [&Host, Slot] {
    if (!*Slot) return;
    (*Slot)->NeedUpdate([&Host, Slot](bool Newer) {
      if (!Newer || !*Slot) return;
      TUpdaterCore& C = (*Slot)->Core();
      // The date in the user's short date format.
      const QDate Day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(C.updatedate)));
      Host.ShowUpdateNotice(QLocale().toString(Day, QLocale::ShortFormat).toStdString(), C.updateversion,
                            C.currentversion);
    });
  });
  // "About" after the host's own work of the item (the alert window hidden).
  Host.BindItem(mnu::About, [Slot] {
    if (!*Slot) return;
    (*Slot)->show();
    (*Slot)->raise();
  });
}

}  // namespace

TWindowModule UpdaterModule() {
  TWindowModule M;
  M.Name = "updater";
  M.ToggleItems = {mnu::About};
  auto Slot = std::make_shared<QPointer<TZDWUpdater>>();
  M.Started = [Slot](IWindowHost& Host) { MakeUpdater(Host, Slot); };
  M.ShutDown = [Slot] {
    if (*Slot) (*Slot)->Stop();
  };
  return M;
}
