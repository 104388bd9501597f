/*
 * Adapts an analysis window to the host's layout and settings machinery through callbacks.
 * AnalysisLayoutOf fills the load, save and float callbacks, and RegisterAnalysisWindow adds the
 * registration and the optional save slot around it. The callbacks hold guarded pointers, since
 * they can outlive the window.
 */
#include "windows/frame/AnalysisHost.h"

#include <QPointer>

#include "platform/ini/IniFile.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/host/HostWindows.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/WindowHost.h"

TLayoutWidget& AnalysisLayoutOf(TAnalysisWindow& Window) {
  TLayoutWidget& L = LayoutWidgetOf(Window);
  QPointer<TAnalysisWindow> W(&Window);
  // A template names the window's section as the window does (its form
  // name); the file name tells where a file the window opens itself lies.
  L.Load = [W](const IniFile& Ini, const std::string&, const std::string& FileName) {
    if (W) W->LoadSettings(&Ini, FileName);
  };
  L.Save = [W](IniFile& Ini, const std::string&, const std::string& FileName) {
    if (W) W->SaveSettings(&Ini, FileName);
  };
  L.Float = [W] {
    if (W) W->Undock();
  };
  return L;
}

TLayoutWidget& RegisterAnalysisWindow(IWindowHost& Host, const std::string& Class, TAnalysisWindow& Window,
                                      std::optional<TSaveSlot> Slot) {
  QPointer<TAnalysisWindow> W(&Window);
  // This flag is shared with the registration and the destroyed handler.
  const auto Alive = FreedWithHost(Host, W);
  TLayoutWidget& L = AnalysisLayoutOf(Window);
  RegisterWhileAlive(Host, Class, &Window, &L, Alive);
  Host.AddAnalysisWindow(Window);
  if (Slot) {
    TSaveParticipants& Participants = Host.SaveParticipants();
    const int Id = Participants.Add(*Slot, {{}, [W](IniFile& Content, const std::string&) {
                                              if (W) W->SaveSettings(&Content, "");
                                            }});
    // The handler holds a reference to the host's participants, so it touches them only while the
    // flag says that they still exist.
    QObject::connect(&Window, &QObject::destroyed, [&Participants, Id, Alive] {
      if (*Alive) Participants.Remove(Id);
    });
  }
  return L;
}
