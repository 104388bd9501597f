#pragma once
// A window's setup port as a table: its fields read and written by name,
// its operations by name, and the window whose items the dialog clicks. A
// family fills one for the window whose options the setup dialog mirrors
// and hands it out through the window's registry adapter:
//
//   auto Port = std::make_shared<TSetupPortTable>(*W);
//   Port->Operations["RefreshPitStops"] = [W] { if (W) W->RefreshPitStops(); };
//   HandSetupPort(Adapter, *W, Port);

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/services/SetupPort.h"

class TSetupPortTable : public ISetupPort {
 public:
  explicit TSetupPortTable(QWidget& Window) : FWindow(&Window) {}
  std::map<std::string, std::function<std::string()>> Getters;
  // A setter answers false when the text is no value of the field.
  std::map<std::string, std::function<bool(const std::string&)>> Setters;
  std::map<std::string, std::function<void()>> Operations;

  bool Field(const std::string& Name, std::string& Value) override {
    const auto G = Getters.find(Name);
    if (G == Getters.end()) return false;
    Value = G->second();
    return true;
  }
  bool SetField(const std::string& Name, const std::string& Value) override {
    const auto S = Setters.find(Name);
    return S != Setters.end() && S->second(Value);
  }
  void PaintField(const std::string&, unsigned) override {}
  bool Run(const std::string& Operation) override {
    const auto O = Operations.find(Operation);
    if (O == Operations.end()) return false;
    O->second();
    return true;
  }
  QWidget* Page(const std::string&) override { return nullptr; }
  void ShowPage(const std::string&) override {}
  QWidget* Window() override { return FWindow; }

 private:
  QPointer<QWidget> FWindow;
};

// The port handed out by the adapter for as long as the window lives.
inline void HandSetupPort(TLayoutWidget& Adapter, QWidget& Window, std::shared_ptr<ISetupPort> Port) {
  Adapter.Port = Port.get();
  auto* Keep = new QObject(&Window);
  QObject::connect(Keep, &QObject::destroyed, [Port] {});
}
