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
#include "windows/live/TimeLineAuditWindow.h"
#include "windows/live/TelemetryTableWindow.h"
#include "common/DateTime.h"
#include "model/ColorSettings.h"
#include "platform/ui/Dock.h"
#include "platform/ui/ShownBy.h"
#include <QAction>
#include <QEvent>
#include <QTimer>
#include "common/Numeric.h"
#include "engine/input/MainCore.h"
#include "model/ModelView.h"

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
  QPointer<TfrmFlagTimes> P(W);
  Host.SetDisplayStep("UpdateFlagTimes", [P] {
    if (P) P->FollowRace();
  });
}

// The time line audit of this run (the module's clear and shut-down reach it).
struct TAuditRef {
  QPointer<TfrmTimeLineAudit> Window;
};

TColor MainColorSetting(IWindowHost& Host, const char* Key, TColor Default) {
  int64_t V = 0;
  return TryStrToInt64(Host.MainSetting("Colors", Key), V) ? static_cast<TColor>(V) : Default;
}

bool AuditRefreshDue(const TfrmTimeLineAudit* W) {
  if (!W || !W->isVisible()) return false;
  TModelReadGuard G;
  return G.View().Track().Sections > 1 && !G.View().Track().TimeLines.empty();
}

void CreateTimeLineAudit(IWindowHost& Host, const std::shared_ptr<TAuditRef>& Ref) {
  TfrmTimeLineAudit::TLooks Looks;
  IWindowHost* H = &Host;
  Looks.TeamCarColor = [H] { return H->Settings().TeamCarColor; };
  Looks.TitleColor = [H] { return MainColorSetting(*H, "Title", 0x00C0C0C0); };
  Looks.WindowColor = [H] { return H->Settings().ApplicationColor; };
  auto* W = new TfrmTimeLineAudit(Host.AnalysisHooks(), std::move(Looks));
  Ref->Window = W;
  TLayoutWidget& L = RegisterAnalysisWindow(Host, "TfrmTimeLineAudit", *W, TSaveSlot::TimeLineAudit);
  // A template that shows it reads its monitors from the main settings file.
  QPointer<TfrmTimeLineAudit> P(W);
  L.Load = [P](const IniFile&, const std::string&, const std::string&) {
    if (P) P->LoadLayout();
  };
  W->TAnalysisWindow::LoadSettings(nullptr, "");
  W->LoadLayout();
  Host.Core().RegisterRefresh(TRefreshGroup::Crossings, [P] {
    if (AuditRefreshDue(P)) P->UpdateTimeLineButtons();
  });
  // Injected records: the core calls the hook when the track has lines.
  std::function<void()> Before = Host.Core().Hooks.UpdateTimeLineButtons;
  Host.Core().Hooks.UpdateTimeLineButtons = [Before, P] {
    if (Before) Before();
    if (P && P->isVisible()) P->UpdateTimeLineButtons();
  };
}

int32_t MainIntSetting(IWindowHost& Host, const char* Section, const char* Key, int32_t Default) {
  int64_t V = 0;
  return TryStrToInt64(Host.MainSetting(Section, Key), V) ? static_cast<int32_t>(V) : Default;
}

// The telemetry table saves its settings when a drag leaves it floating.
class TFloatSave : public QObject {
 public:
  explicit TFloatSave(TfrmTelemetryTable& W) : QObject(&W), FWindow(W) { W.installEventFilter(this); }
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &FWindow && Event->type() == QEvent::ParentChange) {
      const bool Floating = FWindow.isWindow();
      if (Floating && FWasDocked) FWindow.SaveSettings(nullptr, "");
      FWasDocked = !Floating;
    }
    return false;
  }
  bool FWasDocked = false;

 private:
  TfrmTelemetryTable& FWindow;
};

// The table made at start-up and whether its settings want it shown.
struct TTelemetryRef {
  QPointer<TfrmTelemetryTable> Window;
  bool Shown = false;
};

void CreateTelemetry(IWindowHost& Host, TTelemetryRef& Ref) {
  IWindowHost* H = &Host;
  auto Looks = [H] {
    TTelemetryHostLooks L;
    const THostSettings S = H->Settings();
    L.TeamCars = S.TeamCars;
    L.TeamCarColor = S.TeamCarColor;
    L.HighlightColor = S.HighlightColor;
    L.WindowColor = S.ApplicationColor;
    L.ShadedColor = MainColorSetting(*H, "Shaded", 0x00C0C0C0);
    L.RowsToShade = std::max(1, MainIntSetting(*H, "Layout", "RowsToShade", 1));
    L.GrowFont = MainIntSetting(*H, "Team", "GrowFont", 0);
    const std::string Bold = H->MainSetting("Team", "BoldFont");
    L.BoldFont = Bold == "1" || Bold == "true" || Bold == "True";
    L.AlternateTireColor = AlternateTireColor;
    const QAction* Enabled = H->Item("mnuTelemetryEnabled");
    L.TelemetryEnabled = Enabled && Enabled->isChecked();
    L.Now = Now();
    return L;
  };
  auto* W = new TfrmTelemetryTable(Host.AnalysisHooks(), Looks);
  TLayoutWidget& L = RegisterAnalysisWindow(Host, "TfrmTelemetryTable", *W);
  // Only its creation reads its settings: templates and "Load Settings" pass it by.
  L.Load = [](const IniFile&, const std::string&, const std::string&) {};
  L.Save = [](IniFile&, const std::string&, const std::string&) {};
  Ref.Window = W;
}

// The rest of the table's creation, once the start-up knows the settings
// file (the families are made before the data folder is chosen): its
// settings, its place and whether it is shown.
void StartTelemetry(IWindowHost& Host, TTelemetryRef& Ref) {
  TfrmTelemetryTable* W = Ref.Window.data();
  if (!W) return;
  W->FormCreate();
  const IniFile Ini(Host.MainSettingsFile());
  auto* Saver = new TFloatSave(*W);
  Ref.Shown = Ini.ReadBool("frmTelemetryTable", "Visible", false);
  if (!Ini.ValueExists("frmTelemetryTable", "Docked")) {
    // A new user's table sits, hidden, among the main window's live pages.
    DockWindow(*W, Host.SavedSite("pgMain"), true);
    W->setVisible(Ref.Shown);
  }
  Saver->FWasDocked = !W->isWindow();
  // Its menu is hidden: the window manager lists the table while it is hidden
  // and brings it up as "Table" does.
  if (QAction* Table = Host.Item("mnuTelemetryTable")) SetShownBy(*W, *Table);
}

}  // namespace

TWindowModule LiveModule() {
  TWindowModule M;
  M.Name = "live";
  M.Classes = {"TfrmTelemetryTable", "TfrmAlert", "TfrmFlagTimes", "TfrmTimeLineAudit"};
  M.ToggleItems = {"mnuFlagTimes", "mnuLineAudit", "mnuTelemetryTable"};
  M.Refresh = {TModuleRefresh::Crossings};
  auto Audit = std::make_shared<TAuditRef>();
  auto Telemetry = std::make_shared<TTelemetryRef>();
  M.Create = [Audit, Telemetry](IWindowHost& Host) {
    CreateTelemetry(Host, *Telemetry);
    CreateAlert(Host);
    CreateTimeLineAudit(Host, Audit);
    CreateFlagTimes(Host);
  };
  // The table takes its settings at the start-up's end; one its settings
  // show comes up once the start-up is over (its commands wired), as
  // "Table" brings it up: floating, or on its page among the live pages.
  M.Started = [Telemetry](IWindowHost& Host) {
    StartTelemetry(Host, *Telemetry);
    if (!Telemetry->Shown || !Telemetry->Window) return;
    IWindowHost* H = &Host;
    QTimer::singleShot(0, Telemetry->Window.data(), [H, Telemetry] {
      if (!Telemetry->Window || Telemetry->Window->isVisible()) return;
      if (QAction* Table = H->Item("mnuTelemetryTable")) Table->trigger();
    });
  };
  // A new session: the audit's tables emptied and read again from the
  // first crossing, then the monitor of the last press removed.
  M.ClearAfter = [Audit](bool) {
    if (!Audit->Window) return;
    Audit->Window->ClearData(true);
    Audit->Window->DeleteMonitor();
  };
  return M;
}
