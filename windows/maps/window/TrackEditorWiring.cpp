// The track editor in the program: the "Track Editor" page in its own
// "Setup" dialog, over the feed decoder's track records filter and the
// primary map's track file; it goes with the window management.
#include <QDialog>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <mutex>

#include "engine/input/MainCore.h"
#include "model/FeedBuffer.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/maps/TrackEditorTab.h"
#include "windows/maps/core/PointFiles.h"
#include "windows/maps/core/TrackDefinition.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/MapWindowsWiring.h"

void WireTrackEditor(IWindowHost& Host, TMapHostHooks& Hooks) {
  TfrmMain& Core = Host.Core();
  TTrackEditorTab::THooks H;
  H.Editor.Prompts = &Host.Prompts();
  H.Editor.TrackRecordsOn = [&Core] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return Core.Decoder() ? Core.Decoder()->TrackDefinitionFilter() : true;
  };
  H.SetTrackRecords = [&Core](bool On) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Core.Decoder()) Core.Decoder()->SetTrackDefinitionFilter(On);
  };
  H.Editor.SaveTrackDefinition = [] { return SaveTrackDefinitionProblem(PrimaryMapView); };
  H.Editor.LoadMap = [] { LoadMap(PrimaryMapView); };

  QPointer<QDialog> Dialog(new QDialog);
  Dialog->setObjectName("frmSetup");
  Dialog->setWindowTitle("Setup");
  auto* Pages = new QTabWidget(Dialog);
  Pages->setObjectName("pgSetup");
  auto* Tab = new TTrackEditorTab(std::move(H), Pages);
  Pages->addTab(Tab, "Track Editor");
  auto* Layout = new QVBoxLayout(Dialog);
  Layout->addWidget(Pages);
  QPointer<TTrackEditorTab> Page(Tab);

  const auto Alive = FreedWithHost(Host, Dialog);
  TLayoutWidget& L = LayoutWidgetOf(*Dialog);
  RegisterWhileAlive(Host, "TfrmSetup", Dialog, &L, Alive);
  Hooks.ShowTrackEditorPage = [Pages = QPointer<QTabWidget>(Pages), Page] {
    if (!Pages || !Page) return;
    Pages->setCurrentWidget(Page);
    Page->tabTrackEditorShow(true);
  };
  Core.Hooks.RefreshTrackEditor = [Dialog, Page] {
    if (Dialog && Page && Dialog->isVisible()) Page->tabTrackEditorShow(false);
  };
}
