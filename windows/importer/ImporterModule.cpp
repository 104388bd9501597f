// The timing CSV importer in the program: the first "Import" makes the
// dialog (a child of the main window, found again by its object name); the
// dialog starts in the replay folder and disconnects the live feed before
// it reads a file, and the feed pump and the displays are paused while it
// is open.
#include "windows/importer/ImporterModule.h"

#include <QAction>
#include <QWidget>

#include "windows/frame/host/WindowHost.h"
#include "windows/importer/CsvImporterDialog.h"

namespace {

void WireImporter(IWindowHost& Host) {
  Host.BindItem("mnuImport", [&Host] {
    QWidget& Main = Host.MainWindow();
    auto* Importer = Main.findChild<TfrmCSVImporter*>("frmCSVImporter");
    if (!Importer) {
      Importer = new TfrmCSVImporter(
          Host.Prompts(), Host.ReplayFolder(),
          [&Host] {
            if (QAction* A = Host.Item("mnuConnecttoTimingScoring"); A && A->isChecked()) A->trigger();
          },
          &Main);
      Importer->setObjectName("frmCSVImporter");
    }
    Importer->Import([&Host](bool Pause) { Host.PauseFeedAndDisplays(Pause); });
  });
}

}  // namespace

TWindowModule ImporterModule() {
  TWindowModule M;
  M.Name = "importer";
  M.ToggleItems = {"mnuImport"};
  M.Create = [](IWindowHost& Host) { WireImporter(Host); };
  return M;
}
