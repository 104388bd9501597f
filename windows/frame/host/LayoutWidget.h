#pragma once
// A widget as a window of the registry: visibility, docking and the tag
// from the widget, settings by the window's own routines (default: the
// window state routines in its section). The windows of later subsystems
// register through it or implement ILayoutWindow themselves.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "windows/frame/host/core/WindowRegistry.h"

class TLayoutWidget : public ILayoutWindow {
 public:
  explicit TLayoutWidget(QWidget& Window) : FWindow(&Window) {}
  QWidget* Widget() const { return FWindow; }

  std::function<void(const IniFile&, const std::string& Section, const std::string& FileName)> Load;
  std::function<void(IniFile&, const std::string& Section, const std::string& FileName)> Save;
  // Stops the window's timers before it is freed.
  std::function<void()> StopTimers;
  // The window's own floating (default: back to its last floating place).
  std::function<void()> Float;
  // Set by a track map window: what the openers change inside it.
  ITrackMapControls* Map = nullptr;
  // Set by a window whose options the setup dialog mirrors.
  ISetupPort* Port = nullptr;

  std::string Name() const override;
  bool Visible() const override;
  bool Open() const override;
  bool Docked() const override;
  void SetTag(int32_t Tag) override;
  void SetName(const std::string& Name) override;
  void Show() override;
  void Close() override;
  void Undock() override;
  void LoadSettings(const IniFile& Ini, const std::string& Section, const std::string& FileName) override;
  void SaveSettings(IniFile& Ini, const std::string& Section, const std::string& FileName) override;
  // Hidden, its timers stopped, freed from the event loop; the adapter
  // itself goes with the widget.
  void Release() override;
  ITrackMapControls* MapControls() override { return Map; }
  ISetupPort* SetupPort() override { return Port; }

 private:
  QPointer<QWidget> FWindow;
};

// The widget's adapter, made on first use and freed with the widget.
TLayoutWidget& LayoutWidgetOf(QWidget& Window);
