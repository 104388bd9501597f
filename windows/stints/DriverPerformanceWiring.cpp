/*
 * Creates the driver performance window and ties it to its host: the main window's colour, the
 * saved settings, the setup dialog and two refresh groups. The port turns the dialog's named
 * fields and operations into reads, writes and calls on the window. The port and both refresh
 * callbacks hold the window through a QPointer, so they do nothing once it is destroyed.
 */
#include "windows/stints/DriverPerformanceWiring.h"

#include <QObject>
#include <QPointer>

#include <charconv>
#include <cmath>
#include <memory>

#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "engine/input/MainCore.h"
#include "generated/MenuNames.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/stints/DriverPerformanceReport.h"

namespace {

// The report as the setup dialog's page reaches it: the counts "CountA"
// and "CountB" as numbers (a share of 1 or less, else laps: "3", "0.25"),
// and the operations "FormShow", "ppmMenuPopup" and "toggleMenuItem"
// (after the page set an option's check).
class TDriverPerformancePort : public ISetupPort {
 public:
  explicit TDriverPerformancePort(TfrmDriverPerformance& W) : FWindow(&W) {}
  bool Field(const std::string& Name, std::string& Value) override {
    if (!FWindow || (Name != "CountA" && Name != "CountB")) return false;
    const double V = Name == "CountA" ? FWindow->CountA : FWindow->CountB;
    char Buf[64];
    // to_chars writes the shortest text that reads back as the same number, whatever the locale,
    // and adds no closing zero, so the end comes from R.ptr: 0.25 gives "0.25" and 3 gives "3".
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
    Value.assign(Buf, R.ptr);
    return true;
  }
  bool SetField(const std::string& Name, const std::string& Value) override {
    if (!FWindow || (Name != "CountA" && Name != "CountB")) return false;
    double V = 0;
    // Text that is no number, or is infinite or NaN, is refused and the count keeps its old value.
    if (!TryStrToFloat(Trim(Value), V) || !std::isfinite(V)) return false;
    (Name == "CountA" ? FWindow->CountA : FWindow->CountB) = V;
    return true;
  }
  void PaintField(const std::string&, unsigned) override {}
  bool Run(const std::string& Operation) override {
    if (!FWindow) return false;
    if (Operation == "FormShow") FWindow->FormShow();
    else if (Operation == "ppmMenuPopup") FWindow->ppmMenuPopup();
    else if (Operation == "toggleMenuItem") FWindow->toggleMenuItem("");
    else return false;
    return true;
  }
  QWidget* Page(const std::string&) override { return nullptr; }
  void ShowPage(const std::string&) override {}

 private:
  QPointer<TfrmDriverPerformance> FWindow;
};

}  // namespace

void MakeDriverPerformanceReport(IWindowHost& Host) {
  TfrmDriverPerformance::TReportHooks H;
  IWindowHost* P = &Host;
  H.MainColor = [P] { return P->Settings().ApplicationColor; };
  auto* W = new TfrmDriverPerformance(Host.AnalysisHooks(), std::move(H));
  TLayoutWidget& Adapter = RegisterAnalysisWindow(Host, windowclass::TfrmDriverPerformance, *W);
  // The port lives as long as the window.
  auto Port = std::make_shared<TDriverPerformancePort>(*W);
  Adapter.Port = Port.get();
  // Port.get() passes no ownership, so the lambda's copy of Port keeps the object alive until
  // Keep, a child of the window, is deleted with it.
  auto* Keep = new QObject(W);
  QObject::connect(Keep, &QObject::destroyed, [Port] {});
  W->LoadSettings(nullptr, "");
  QPointer<TfrmDriverPerformance> R(W);
  Host.Core().RegisterRefresh(TRefreshGroup::Laps, [R] {
    if (R && R->isVisible()) R->FormShow();
  });
  Host.Core().RegisterRefresh(TRefreshGroup::TeamCar, [R] {
    if (R) R->TeamCarChanged();
  });
}
