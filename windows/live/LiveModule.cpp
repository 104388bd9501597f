#include "windows/live/LiveModule.h"

#include <QPointer>

#include <memory>

#include "platform/ini/IniFile.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/AlertWindow.h"
#include "windows/live/AlertWindow.h"
#include "windows/live/FlagTimesWindow.h"

namespace {

// The popup as the service: it goes with the popup (nothing shows after).
class TAlertService : public IAlertWindow {
 public:
  explicit TAlertService(TfrmAlert& W) : FWindow(&W) {}
  void SetText(const std::string& T) override {
    if (FWindow) FWindow->SetText(T);
  }
  std::string Text() const override { return FWindow ? FWindow->Text() : std::string(); }
  void SetColor(TColor C) override {
    if (FWindow) FWindow->SetColor(C);
  }
  void SetTimer(int32_t Ms) override {
    if (FWindow) FWindow->SetTimer(Ms);
  }
  int32_t TimerInterval() const override { return FWindow ? FWindow->TimerInterval() : 0; }
  bool TimerActive() const override { return FWindow && FWindow->TimerActive(); }
  void SetFontSize(int32_t P) override {
    if (FWindow) FWindow->SetFontSize(P);
  }
  int32_t FontSize() const override { return FWindow ? FWindow->FontSize() : 0; }
  void SetPictureVisible(bool V) override {
    if (FWindow) FWindow->SetPictureVisible(V);
  }
  bool PictureVisible() const override { return FWindow && FWindow->PictureVisible(); }
  void SetLabelText(const std::string& T) override {
    if (FWindow) FWindow->SetLabelText(T);
  }
  std::string LabelText() const override { return FWindow ? FWindow->LabelText() : std::string(); }
  void SetClickHides(bool H) override {
    if (FWindow) FWindow->SetClickHides(H);
  }
  void Show() override {
    if (FWindow) FWindow->Show();
  }
  void Hide() override {
    if (FWindow) FWindow->Hide();
  }
  bool Visible() const override { return FWindow && FWindow->Visible(); }

 private:
  QPointer<TfrmAlert> FWindow;
};

void CreateAlert(IWindowHost& Host) {
  auto* W = new TfrmAlert(&Host.MainWindow());
  QPointer<TfrmAlert> P(W);
  const auto Alive = FreedWithHost(Host, P);
  // "Close All Popups" shows it when hidden, then closes it: hidden, with
  // its plain look back.
  TLayoutWidget& L = LayoutWidgetOf(*W);
  RegisterWhileAlive(Host, "TfrmAlert", W, &L, Alive);
  ProvideWhileAlive<IAlertWindow>(Host, *W, std::make_shared<TAlertService>(*W));
}

void CreateFlagTimes(IWindowHost& Host) {
  auto* W = new TfrmFlagTimes(Host.AnalysisHooks());
  RegisterAnalysisWindow(Host, "TfrmFlagTimes", *W, TSaveSlot::FlagTimes);
  W->LoadSettings("");
}

}  // namespace

TWindowModule LiveModule() {
  TWindowModule M;
  M.Name = "live";
  M.Classes = {"TfrmAlert", "TfrmFlagTimes"};
  M.ToggleItems = {"mnuFlagTimes"};
  M.Create = [](IWindowHost& Host) {
    CreateAlert(Host);
    CreateFlagTimes(Host);
  };
  return M;
}
