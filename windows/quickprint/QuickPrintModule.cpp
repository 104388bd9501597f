/*
 * Builds the descriptor through which the window frame creates, registers and reloads the quick
 * print dialog. Create wires the dialog's hooks to the host, so the dialog reaches prompts, other
 * windows, menu items and maps without knowing the host itself. Later calls share one guarded
 * pointer to the dialog, which turns null by itself once the dialog is deleted. Either the host's
 * lifetime object or the dialog can go first, and a shared flag tells the two handlers which case
 * applies.
 */
#include "windows/quickprint/QuickPrintModule.h"

#include <QAction>
#include <QPointer>

#include <memory>

#include "generated/MenuNames.h"
#include "model/ModelView.h"
#include "platform/ini/IniFile.h"
#include "windows/frame/AnalysisHooks.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/quickprint/QuickPrintWindow.h"

namespace {

// Gives null both for a class with no registered window and for a layout window that is not a
// TLayoutWidget; callers take null as "no window".
QWidget* WidgetOf(ILayoutWindow* W) {
  auto* L = dynamic_cast<TLayoutWidget*>(W);
  return L ? L->Widget() : nullptr;
}

}  // namespace

TWindowModule QuickPrintModule() {
  TWindowModule M;
  M.Name = "quickprint";
  M.Classes = {windowclass::TfrmQuickPrint};
  M.ToggleItems = {mnu::QuickPrint};
  auto Made = std::make_shared<QPointer<TfrmQuickPrint>>();
  M.Create = [Made](IWindowHost& Host) {
    IWindowHost* P = &Host;
    const TAnalysisHooks A = Host.AnalysisHooks();
    TfrmQuickPrint::THooks H;
    H.Prompts = &Host.Prompts();
    H.Owner = [P] { return &P->MainWindow(); };
    H.Window = [P](const std::string& Class) { return WidgetOf(P->Registry().Window(Class)); };
    H.MakeMap = [P](const std::string& Class) -> QWidget* {
      const char* Item = Class == "BestLap" ? mnu::BestLapMap : mnu::FastestSplitsMap;
      // The map window comes from its menu item's action. With the item absent or disabled nothing
      // is triggered, and the lookup below returns null unless the window is already registered.
      if (QAction* I = P->Item(Item); I && I->isEnabled()) I->trigger();
      return WidgetOf(P->Registry().Window(Class));
    };
    H.DrawMap = [P](const std::string& Class, TPrintJob& Job, int32_t X, int32_t Y, int32_t W, int32_t Ht) {
      ITrackMapPicture* Maps = P->Services().Find<ITrackMapPicture>();
      // Handing back Y unchanged tells the caller that nothing was drawn, so its position on the
      // page does not move.
      if (!Maps) return Y;
      return Class == "PrimaryTrackMap" ? Maps->DrawPrintPage(Job, X, Y, W, Ht)
                                        : Maps->DrawPrintPageOf(Class, Job, X, Y, W, Ht);
    };
    H.PrintMap = [P](const std::string& Class, TPrintJob& Job) {
      ITrackMapPicture* Maps = P->Services().Find<ITrackMapPicture>();
      return Maps && Maps->PrintMapPageOf(Class, Job);
    };
    H.MapsAvailable = [P] { return P->Services().Find<ITrackMapPicture>() != nullptr; };
    H.EventAndTrack = [] {
      TModelReadGuard Guard;
      const TSessionInfo& S = Guard.View().LiveSession();
      // The pair copies both names while the guard is held, so the caller keeps no reference into
      // the model.
      return std::pair<std::string, std::string>(S.EventName, S.TrackName);
    };
    H.SettingsBase = A.SettingsBase;
    H.ExecutableIni = A.ExecutableIni;
    // Owned by the application: freed with the window management.
    auto* W = new TfrmQuickPrint(std::move(H));
    *Made = W;
    auto Alive = std::make_shared<bool>(true);
    // The flag must drop before the delete: deleting the dialog fires its destroyed handler below,
    // which would otherwise use the registry while the host is going away. If the dialog is
    // already gone, the pointer is null and the delete does nothing.
    QObject::connect(&Host.Lifetime(), &QObject::destroyed, [Made, Alive] {
      *Alive = false;
      delete Made->data();
    });
    W->FormCreate();
    Host.Registry().SetWindow(windowclass::TfrmQuickPrint, &LayoutWidgetOf(*W));
    QObject::connect(W, &QObject::destroyed, [P, Alive] {
      if (*Alive) P->Registry().SetWindow(windowclass::TfrmQuickPrint, nullptr);
    });
  };
  M.ReloadSettings = [Made](const IniFile&, const std::string&) {
    if (*Made) (*Made)->FormCreate();
  };
  return M;
}
