/*
 * Answers reads, writes and commands by name against one graph window. Fixed names are tried
 * first, then menu item names, and a name that fits neither gives false. A written number only
 * lands in the window's core; the matching operation, such as "setLineWidth", then puts it on the
 * chart. The port holds the window weakly and is deleted when the window is destroyed, so a caller
 * must not delete it or keep it longer than the window.
 */
#include "windows/graphs/GraphSetupPort.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include "common/Numeric.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/graphs/GraphWindow.h"

namespace {

// Captions are compared without '&' marks and without case, so "&Pit Lane" and "pit lane" match.
std::string Plain(const QAction& A) { return A.text().remove('&').toLower().toStdString(); }

class TGraphSetupPort : public ISetupPort {
 public:
  explicit TGraphSetupPort(TfrmGraphAnalysis& W) : FW(&W) {}
  bool Field(const std::string& Name, std::string& Value) override {
    if (!FW) return false;
    TGraphCore& C = FW->Core();
    if (Name == "GraphLineWidth") Value = std::to_string(C.GraphLineWidth);
    else if (Name == "GraphPointSize") Value = std::to_string(C.GraphPointSize);
    else if (Name == "MaxLapsToGraph") Value = std::to_string(C.MaxLapsToGraph);
    else if (Name == "LastActivated") Value = TfrmGraphAnalysis::LastActivated() == FW ? "1" : "0";
    else if (Name == "Sections") {
      Value.clear();
      QAction* S = FW->Item("mnuSelectSection");
      if (S && S->menu())
        for (QAction* A : S->menu()->actions()) Value += (A->isChecked() ? "1" : "0") + A->text().toStdString() + "\n";
    } else if (Name.rfind("mnu", 0) == 0) {
      // Without a dot the substr below takes the whole name and the check is read. With one, as in
      // "mnuPause.Visible", the part before it names the item and any suffix reads the visibility.
      const size_t Dot = Name.find('.');
      QAction* A = FW->Item(Name.substr(0, Dot));
      if (!A) return false;
      // Shown in the menu ("mnuX.Visible").
      if (Dot != std::string::npos) {
        Value = A->isVisible() ? "1" : "0";
      } else {
        Value = A->isChecked() ? "1" : "0";
      }
    } else
      return false;
    return true;
  }
  bool SetField(const std::string& Name, const std::string& Value) override {
    if (!FW) return false;
    int32_t V = 0;
    // Parsed before the name is looked at: text that is no integer gives false and changes
    // nothing.
    if (!TryStrToInt(Value, V)) return false;
    TGraphCore& C = FW->Core();
    if (Name == "GraphLineWidth") C.GraphLineWidth = V;
    else if (Name == "GraphPointSize") C.GraphPointSize = V;
    else if (Name == "MaxLapsToGraph") C.MaxLapsToGraph = V;
    else
      return false;
    return true;
  }
  void PaintField(const std::string&, unsigned) override {}
  bool Run(const std::string& Operation) override {
    if (!FW) return false;
    if (Operation == "Show") {
      FW->show();
      FW->raise();
    } else if (Operation == "ppmChartPopup") {
      FW->ppmChartPopup();
    } else if (Operation == "setLineWidth") {
      FW->setLineWidth("");
    } else if (Operation == "setPointSize") {
      FW->setPointSize("");
    } else if (Operation == "toggleChartMenuItem") {
      FW->toggleChartMenuItem("");
    } else if (Operation.rfind("Section:", 0) == 0) {
      // The prefix "Section:" is 8 characters long; the rest is brought to the same form as
      // Plain() gives.
      const std::string Wanted = QString::fromStdString(Operation.substr(8)).remove('&').toLower().toStdString();
      QAction* S = FW->Item("mnuSelectSection");
      if (!S || !S->menu()) return false;
      for (QAction* A : S->menu()->actions())
        if (Plain(*A) == Wanted) {
          // The first item with this caption is triggered as if clicked, so its usual handlers
          // run.
          A->trigger();
          return true;
        }
      return false;
    } else if (QAction* A = FW->Item(Operation)) {
      A->trigger();
    } else {
      return false;
    }
    return true;
  }
  QWidget* Page(const std::string&) override { return nullptr; }
  void ShowPage(const std::string&) override {}

 private:
  QPointer<TfrmGraphAnalysis> FW;
};

}  // namespace

ISetupPort* GraphSetupPort(TfrmGraphAnalysis& Window) {
  auto* Port = new TGraphSetupPort(Window);
  QObject::connect(&Window, &QObject::destroyed, [Port] { delete Port; });
  return Port;
}
