#pragma once
// What the families' modules do alike with the windows they make: a window
// goes with the window management, and a window that reads and writes the
// settings file itself gets a layout adapter over its own routines.
//
//   QPointer<TfrmLinearMap> W(new TfrmLinearMap(...));
//   const auto Alive = FreedWithHost(Host, W);
//   TLayoutWidget& L = OwnSettingsAdapter(W, &TfrmLinearMap::tmrRefreshDisplay);

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

#include "platform/ini/IniFile.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"

// A window the module made goes with the window management; the flag it
// returns turns false then, so the window's own end does not unregister it
// from a registry that is going too.
template <class TWindow>
std::shared_ptr<bool> FreedWithHost(IWindowHost& Host, const QPointer<TWindow>& W) {
  auto Alive = std::make_shared<bool>(true);
  QObject::connect(&Host.Lifetime(), &QObject::destroyed, [W, Alive] {
    *Alive = false;
    delete W.data();
  });
  return Alive;
}

// The window is registered under Class until it is destroyed (while the
// window management, whose end Alive tells, still lives).
inline void RegisterWhileAlive(IWindowHost& Host, const std::string& Class, QObject* Window, ILayoutWindow* Layout,
                               std::shared_ptr<bool> Alive) {
  Host.Registry().SetWindow(Class, Layout);
  QObject::connect(Window, &QObject::destroyed, [&Host, Class, Alive = std::move(Alive)] {
    if (*Alive) Host.Registry().SetWindow(Class, nullptr);
  });
}

// The layout adapter of a window whose settings are its own reading (of a
// copy of the file, which the window state routines may change) and writing
// of the file.
template <class TWindow>
TLayoutWidget& OwnSettingsAdapter(const QPointer<TWindow>& W) {
  TLayoutWidget& L = LayoutWidgetOf(*W);
  L.Load = [W](const IniFile& Ini, const std::string&, const std::string&) {
    if (!W) return;
    IniFile Copy;
    Copy.LoadFromString(Ini.ToString());
    W->LoadSettings(Copy);
  };
  L.Save = [W](IniFile& Ini, const std::string&, const std::string&) {
    if (W) W->SaveSettings(Ini);
  };
  return L;
}

// The same, for a window whose timer stops before it is freed.
template <class TWindow, class TTimer>
TLayoutWidget& OwnSettingsAdapter(const QPointer<TWindow>& W, TTimer TWindow::*Timer) {
  TLayoutWidget& L = OwnSettingsAdapter(W);
  L.StopTimers = [W, Timer] {
    if (W) ((*W).*Timer).stop();
  };
  return L;
}
