// The clocks in the program: each clock of the registry's clock list is a
// TfrmCustomWindow made by the list's factory with its tag, registered in
// the settings save while it lives and taken out of the list when it goes
// first; the clocks' service moves a linked one with the track map.
#include "windows/clocks/ClocksModule.h"

#include <QAction>
#include <QPointer>

#include <memory>
#include <vector>

#include "platform/ui/Dock.h"
#include "windows/clocks/ClockWindow.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/MainGrids.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/ClocksFollowMap.h"
#include "windows/frame/host/services/TrackMaps.h"

namespace {

// Null when the entry is no TLayoutWidget, holds no widget or holds another kind of widget, so
// callers must test the result.
TfrmCustomWindow* ClockOf(ILayoutWindow& W) {
  auto* L = dynamic_cast<TLayoutWidget*>(&W);
  return L ? dynamic_cast<TfrmCustomWindow*>(L->Widget()) : nullptr;
}

class TClocks : public IClocksFollowMap {
 public:
  explicit TClocks(IWindowHost& Host) : FHost(Host) {}

  ILayoutWindow* NewClock(int32_t Tag) {
    // The hooks below capture this pointer and not `this`, so they need the host to live but not
    // the TClocks object.
    IWindowHost* Host = &FHost;
    TfrmCustomWindow::THooks H;
    H.Prompts = &FHost.Prompts();
    H.MapImage = [Host]() -> std::optional<TfrmCustomWindow::TMapImage> {
      // The service is looked up at each call, so a map that appears or goes after the clock was
      // made is noticed; without service or place the hook answers none.
      ITrackMaps* Maps = Host->Services().Find<ITrackMaps>();
      const std::optional<ITrackMaps::TMapImagePlace> P = Maps ? Maps->PrimaryMapImage() : std::nullopt;
      if (!P) return std::nullopt;
      return TfrmCustomWindow::TMapImage{QPoint(P->X, P->Y), P->Shown};
    };
    H.DockParent = [Host]() -> QWidget* {
      if (auto* Map = dynamic_cast<TLayoutWidget*>(Host->Registry().Window("PrimaryTrackMap")))
        if (Map->Widget() && Map->Widget()->isVisible()) return Map->Widget();
      return Host->Panel("pnlTrackMap");
    };
    H.DockSiteAt = [Host](const QPoint& Global) -> QWidget* {
      if (Host->DockingLocked()) return nullptr;
      // The map's slot comes before the panel's, so where both contain the point the clock docks
      // on the map.
      QWidget* Sites[] = {nullptr, Host->Panel("pnlTrackMap")};
      if (auto* Map = dynamic_cast<TLayoutWidget*>(Host->Registry().Window("PrimaryTrackMap")))
        if (Map->Widget() && Map->Widget()->isVisible()) Sites[0] = Map->Widget();
      for (QWidget* S : Sites)
        if (S && S->isVisible() && QRect(S->mapToGlobal(QPoint(0, 0)), S->size()).contains(Global)) return S;
      return nullptr;
    };
    const TAnalysisHooks A = FHost.AnalysisHooks();
    H.SettingsBase = A.SettingsBase;
    H.ExecutableIni = A.ExecutableIni;
    // Settings are read afresh at each call. The pit stop time loses its fraction in the cast, and
    // ResultsDigits keeps its default while the grids supply no function for it.
    H.Settings = [Host] {
      const THostSettings S = Host->Settings();
      TClockSettings C;
      C.PitStopTime = static_cast<int32_t>(S.PitStopTime);
      C.FuelFlowRate = S.FuelFlowRate;
      if (Host->Grids().ResultsDigits) C.ResultsDigits = Host->Grids().ResultsDigits();
      return C;
    };
    H.TeamCarColor = [Host] { return Host->Settings().TeamCarColor; };
    H.OverrideAverageLap = [Host] {
      if (QAction* A = Host->Item("mnuOverRideAverageLaptime")) A->trigger();
    };
    auto* W = new TfrmCustomWindow(Tag, std::move(H));
    // The guarded pointer turns null when the window is destroyed; the callbacks below test it
    // because their holders may still call them then.
    QPointer<TfrmCustomWindow> P(W);
    const auto Alive = FreedWithHost(FHost, P);
    TLayoutWidget& L = LayoutWidgetOf(*W);
    L.Load = [P](const IniFile& Ini, const std::string&, const std::string& File) {
      if (P) P->LoadSettings(&Ini, File);
    };
    L.Save = [P](IniFile& Ini, const std::string&, const std::string& File) {
      if (P) P->SaveSettings(&Ini, File);
    };
    L.StopTimers = [P] {
      if (P) P->tmrDisplay->stop();
    };
    // The settings save: visible clocks numbered from 0 in list order.
    TSaveParticipant S;
    S.Visible = [P] { return P && IsOpenWindow(*P); };
    S.Save = [P](IniFile& Content, const std::string& Section) {
      if (!P) return;
      // The save gives the clock a new number: "Clock_3" is cut after the underscore and yields
      // tag 3. The tag must be set before SaveSettings, since Section() is built from it. The part
      // after the underscore must be a number, or std::stoi throws.
      P->SetTag(std::stoi(Section.substr(Section.find('_') + 1)));
      P->SaveSettings(&Content, "");
    };
    const int Id = FHost.SaveParticipants().Add(TSaveSlot::ClockWindow, std::move(S));
    ILayoutWindow* Entry = &L;
    // At this signal the window's derived parts are already destroyed, so Entry is only compared,
    // never dereferenced. The flag is read first because the host may not be used once it is
    // cleared. The slot is set to null and not erased, which keeps the other entries' positions;
    // readers of the list must skip nulls, as FormCreateAll does.
    QObject::connect(W, &QObject::destroyed, [Host, Entry, Alive, Id] {
      if (!*Alive) return;
      Host->SaveParticipants().Remove(Id);
      for (ILayoutWindow*& E : Host->Registry().List(TWindowList::Clocks))
        if (E == Entry) E = nullptr;
    });
    return Entry;
  }

  void MoveWithTrackMap(ILayoutWindow& Clock) override {
    if (TfrmCustomWindow* C = ClockOf(Clock)) C->MoveWithTrackMap();
  }

  // "Load Settings": every clock's creation work again (the hidden types).
  void FormCreateAll() {
    for (ILayoutWindow* W : FHost.Registry().List(TWindowList::Clocks))
      if (TfrmCustomWindow* C = W ? ClockOf(*W) : nullptr) C->FormCreate();
  }

 private:
  IWindowHost& FHost;
};

}  // namespace

TWindowModule ClocksModule() {
  TWindowModule M;
  M.Name = "clocks";
  M.Classes = {"TfrmCustomWindow"};
  M.ToggleItems = {"mnuAddCustom"};
  // Create and ReloadSettings share this slot. It holds a weak pointer, so the reload does not
  // keep the clocks' object alive, and a reload before Create or after the object's end does
  // nothing.
  auto Made = std::make_shared<std::weak_ptr<TClocks>>();
  M.Create = [Made](IWindowHost& Host) {
    auto Clocks = std::make_shared<TClocks>(Host);
    *Made = Clocks;
    // The factory's copy of the shared pointer keeps the TClocks object alive as long as the
    // registry holds the factory.
    Host.Registry().SetFactory(TWindowList::Clocks,
                               [Clocks](int32_t Tag) -> ILayoutWindow* { return Clocks->NewClock(Tag); });
    ProvideForHostLife<IClocksFollowMap>(Host, Clocks);
  };
  M.ReloadSettings = [Made](const IniFile&, const std::string&) {
    if (std::shared_ptr<TClocks> C = Made->lock()) C->FormCreateAll();
  };
  return M;
}
