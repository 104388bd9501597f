/*
 * Gives the setup dialog access by name to the pit windows: menu checks, the table's font, two
 * commands and the fuel economy group. Names that start with "mnu" go to the window's menu items;
 * a name or operation it doesn't know returns false. A check is held both by the menu item and by
 * the core, and SetField writes both.
 */
#include "windows/pitwall/PitWindowsSetupPort.h"

#include <QAction>
#include <QObject>
#include <QSignalBlocker>

#include "platform/ui/Controls.h"
#include "platform/ui/StringGrid.h"
#include "windows/frame/host/services/SetupPort.h"
#include "windows/pitwall/FuelEconomyGroup.h"
#include "windows/pitwall/PitWindowsWindow.h"
#include "windows/pitwall/core/PitWindows.h"

namespace {

class TPitWindowsSetupPort : public ISetupPort {
 public:
  TPitWindowsSetupPort(TfrmPitWindows& W, std::function<TFuelEconomyGroup*()> Group)
      : FW(&W), FGroup(std::move(Group)) {}

  bool Field(const std::string& Name, std::string& Value) override {
    if (!FW) return false;
    if (Name.rfind("mnu", 0) == 0) {
      QAction* A = FW->Item(Name);
      if (!A) return false;
      Value = A->isChecked() ? "1" : "0";
      return true;
    }
    if (Name == "Font") {
      // Name, size, colour.
      const QFont F = FW->sgdPitStops->font();
      const QColor C = FW->sgdPitStops->palette().color(QPalette::Text);
      // The colour is one decimal number with red in the low byte: red 255, green 128 and blue 0
      // give 255 + 128 * 256 = 33023.
      Value = F.family().toStdString() + "," + std::to_string(F.pointSize()) + "," +
              std::to_string(static_cast<unsigned>(C.red() | (C.green() << 8) | (C.blue() << 16)));
      return true;
    }
    return false;
  }
  bool SetField(const std::string& Name, const std::string& Value) override {
    if (!FW || Name.rfind("mnu", 0) != 0) return false;
    QAction* A = FW->Item(Name);
    if (!A) return false;
    // The check alone, in the window's item and its core's copy; the next
    // refresh draws with it.
    const QSignalBlocker Block(A);
    A->setChecked(Value == "1");
    // The blocked item sends no signal that could carry the change on, so the core is set here by
    // hand. Any value but "1" clears the check.
    FW->Core().SetChecked(Name, Value == "1");
    return true;
  }
  void PaintField(const std::string&, unsigned) override {}
  bool Run(const std::string& Operation) override {
    if (!FW) return false;
    if (Operation == "SetFont") {
      FW->SetFont();
      return true;
    }
    if (Operation == "SetMinimumPitStopTime") {
      // Without asking: every stop judged again against the new time.
      FW->Core().SetMinimumPitStopTime(false);
      return true;
    }
    return false;
  }
  QWidget* Page(const std::string& Name) override {
    // The group is asked for at each call, not kept, and may be null; so may the page.
    return Name == "tabPitStops" && FGroup ? static_cast<QWidget*>(FGroup()) : nullptr;
  }
  void ShowPage(const std::string& Name) override {
    if (Name != "tabPitStops" || !FGroup) return;
    if (TFuelEconomyGroup* G = FGroup()) G->tabPitStopsShow();
  }

 private:
  // Turns null by itself when the window is destroyed, which is why the methods test it first.
  QPointer<TfrmPitWindows> FW;
  std::function<TFuelEconomyGroup*()> FGroup;
};

}  // namespace

ISetupPort* PitWindowsSetupPort(TfrmPitWindows& Window, std::function<TFuelEconomyGroup*()> Group) {
  auto* Port = new TPitWindowsSetupPort(Window, std::move(Group));
  // The window's end deletes the port, so a caller must neither delete it nor keep the pointer
  // longer than the window.
  QObject::connect(&Window, &QObject::destroyed, [Port] { delete Port; });
  return Port;
}
