// The track map family in the program: the classes its windows register
// under, the items that show them, and its creation: the track map core's
// hooks, the linear map, the
// map windows with the legend, the maps' part in the feed's hooks and the
// track editor page, all through the host interface; what the main window
// asks of the maps is offered last, as the track maps' service.
#include "windows/maps/window/MapsModule.h"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

#include "engine/commands/HelpCommands.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/core/WindowRegistry.h"

#include "generated/MenuNames.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/maps/window/MapWindowsWiring.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// One map window as the Help menu's commands see it, over the image it
// draws into now (its own or the main window's map image).
class TMapViewOf : public IMapView {
 public:
  explicit TMapViewOf(TfrmCarTracker& W) : FW(&W) {}
  bool DrawsIntoOwnImage() const override { return !FW || FW->DrawsIntoOwnImage(); }
  int ImageWidth() const override { return FW && FW->TargetImage ? FW->TargetImage->width() : 0; }
  int ImageHeight() const override { return FW && FW->TargetImage ? FW->TargetImage->height() : 0; }
  void BuildMapLabels(int Width, int Height) override {
    if (FW && FW->TargetImage) FW->BuildMapLabels(Width, Height);
  }

 private:
  QPointer<TfrmCarTracker> FW;
};

// The track maps' service over the hooks the wiring filled.
class TTrackMaps : public ITrackMaps {
 public:
  TTrackMaps(TMapHostHooks Hooks, TWindowRegistry& Registry) : H(std::move(Hooks)), FRegistry(Registry) {}
  ILayoutWindow* NewTrackMap() override { return H.NewTrackMap ? H.NewTrackMap() : nullptr; }
  bool PrimaryMapInMain() override { return H.PrimaryMapInMain && H.PrimaryMapInMain(); }
  void SetReplaySpeed(double Speed) override {
    if (H.SetReplaySpeed) H.SetReplaySpeed(Speed);
  }
  void StopTimer() override {
    if (H.StopTimer) H.StopTimer();
  }
  void StartTimer() override {
    if (H.StartTimer) H.StartTimer();
  }
  void SetVsP1(bool VsP1) override {
    if (H.SetVsP1) H.SetVsP1(VsP1);
  }
  void SetHideInactive(bool Checked) override {
    if (H.SetHideInactive) H.SetHideInactive(Checked);
  }
  ISetupPort* TrackEditorPort() override { return H.TrackEditorPort ? H.TrackEditorPort() : nullptr; }
  std::optional<bool> DockOnto(QWidget& Target, QWidget& Dropped) override {
    return H.DockOnto ? H.DockOnto(Target, Dropped) : std::nullopt;
  }
  std::optional<TMapImagePlace> PrimaryMapImage() override {
    const TfrmCarTracker* M = MapWindowOf(FRegistry, "PrimaryTrackMap");
    if (!M || !M->TargetImage) return std::nullopt;
    const QPoint Origin = M->TargetImage->mapToGlobal(QPoint(0, 0));
    TMapImagePlace P;
    P.X = Origin.x();
    P.Y = Origin.y();
    // A hidden widget's children are not visible either: the parent's own
    // visibility covers every ancestor above it.
    const QWidget* Parent = M->TargetImage->parentWidget();
    P.Shown = Parent && Parent->isVisible();
    return P;
  }
  IMapView* PrimaryMapView() override {
    TfrmCarTracker* M = MapWindowOf(FRegistry, "PrimaryTrackMap");
    FPrimaryView = M ? std::make_unique<TMapViewOf>(*M) : nullptr;
    return FPrimaryView.get();
  }
  std::vector<IMapView*> ExtraMapViews() override {
    FExtraViews.clear();
    std::vector<IMapView*> Views;
    for (ILayoutWindow* W : FRegistry.List(TWindowList::Maps)) {
      auto* L = dynamic_cast<TLayoutWidget*>(W);
      auto* M = L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
      if (!M) continue;
      FExtraViews.push_back(std::make_unique<TMapViewOf>(*M));
      Views.push_back(FExtraViews.back().get());
    }
    return Views;
  }

 private:
  TMapHostHooks H;
  TWindowRegistry& FRegistry;
  std::unique_ptr<TMapViewOf> FPrimaryView;
  std::vector<std::unique_ptr<TMapViewOf>> FExtraViews;
};

// The primary map's picture and printed page for the other windows.
class TTrackMapPicture : public ITrackMapPicture {
 public:
  explicit TTrackMapPicture(TWindowRegistry& Registry) : FRegistry(Registry) {}
  QImage Picture() override {
    const TfrmCarTracker* M = MapWindowOf(FRegistry, "PrimaryTrackMap");
    return M ? M->Picture() : QImage();
  }
  int32_t DrawPrintPage(TPrintJob& Job, int32_t X, int32_t Y, int32_t Width, int32_t Height) override {
    TfrmCarTracker* M = MapWindowOf(FRegistry, "PrimaryTrackMap");
    return M ? M->DrawPrintPage(Job, X, Y, Width, Height) : Y;
  }
  int32_t DrawPrintPageOf(const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t Width,
                          int32_t Height) override {
    TfrmCarTracker* M = MapWindowOf(FRegistry, Class);
    return M ? M->DrawPrintPage(Job, X, Y, Width, Height) : Y;
  }
  bool PrintMapPageOf(const std::string& Class, TPrintJob& Job) override {
    TfrmCarTracker* M = MapWindowOf(FRegistry, Class);
    return M && M->PrintMapPage(Job);
  }

 private:
  TWindowRegistry& FRegistry;
};

}  // namespace

TWindowModule MapsModule() {
  TWindowModule M;
  M.Name = "maps";
  M.Classes = {"PrimaryTrackMap", "BestLap", "BestSplits", "BestRollingLap", "TfrmLegend", "TfrmLinearMap"};
  M.ToggleItems = {mnu::AddMap,    mnu::BestLapMap, mnu::FastestSplitsMap, mnu::BestRollingLapMap,
                   mnu::MapLegend, mnu::LinearMap,  mnu::TrackEditor};
  M.Refresh = {TModuleRefresh::Crossings, TModuleRefresh::DisplayTick};
  M.Create = [](IWindowHost& Host) {
    TMapHostHooks Hooks;
    WireTrackMapCore(Host);
    WireLinearMap(Host);
    WireMapWindows(Host, Hooks);
    WireMapHooks(Host);
    WireTrackEditor(Host, Hooks);
    ProvideForHostLife<ITrackMaps>(Host, std::make_shared<TTrackMaps>(std::move(Hooks), Host.Registry()));
    ProvideForHostLife<ITrackMapPicture>(Host, std::make_shared<TTrackMapPicture>(Host.Registry()));
  };
  return M;
}
