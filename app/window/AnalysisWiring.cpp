/*
 * Keeps a list of analysis windows to which menu refreshes and option changes are passed on, and
 * builds the hooks such a window uses to reach the shell and the session data. The hooks hold
 * Windows and Prompts by address, so both must outlive any window using them. Session data is
 * handed out as copies made under the model's lock.
 */
#include "app/window/AnalysisWiring.h"

#include <QWidget>

#include <mutex>

#include "app/popups/DockHost.h"
#include "app/popups/ShellWindows.h"
#include "common/DataFolder.h"
#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ui/Dock.h"
#include "store/SessionDatabase.h"

// Held as a QPointer, so a destroyed window turns null and the loops below skip it; the list does
// not own its windows.
void TAnalysisWindows::Add(TAnalysisWindow& Window) { FWindows.emplace_back(&Window); }

void TAnalysisWindows::FillClassesSubMenus() {
  for (const QPointer<TAnalysisWindow>& W : FWindows)
    if (W) W->ppmMenuPopup();
}

void TAnalysisWindows::CopyOptions(const TAnalysisOptions& Options) {
  for (const QPointer<TAnalysisWindow>& W : FWindows)
    if (W) W->TakeOptions(Options);
}

TAnalysisWindow::THooks AnalysisWindowHooks(TShellWindows& Windows, IUserPrompts& Prompts, QWidget* Main,
                                            std::function<std::string()> ExecutableIni) {
  TAnalysisWindow::THooks H;
  H.Prompts = &Prompts;
  // Master, like any value without a case of its own, falls through to the master site.
  H.Site = [&Windows](TDockTarget T) -> TDockSite* {
    switch (T) {
      case TDockTarget::LiveSections:
        return &Windows.MainSite();
      case TDockTarget::DockHost:
        return &Windows.EnsureDockHost().Site();
      case TDockTarget::Master:
        break;
    }
    return &Windows.MasterSite();
  };
  H.DockingLocked = [&Windows] { return Windows.DockingLocked(); };
  H.DockClient = [&Windows](QWidget& Target, QWidget& Dropped) {
    if (Windows.DockingLocked()) return false;
    // EnsureDockHost is passed as a callback, so a host is requested only if DockClient calls for
    // one; DockHost() gives it the current one.
    return TfrmDockHost::DockClient(Target, Dropped, Windows.DockHost(), [&Windows] { return &Windows.EnsureDockHost(); });
  };
  QPointer<QWidget> M(Main);
  H.FocusMain = [M] {
    if (M && M->isVisible()) M->setFocus();
  };
  H.SettingsBase = [] { return ::SettingsBase; };
  H.ExecutableIni = std::move(ExecutableIni);
  H.DataFolder = [] { return ::DataFolder; };
  // The session's names and classes, read under the model's lock.
  H.EventAndTrack = [] {
    // make_pair copies both strings before the lock is released, so the names match each other and
    // stay valid afterwards.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return std::make_pair(LiveSession.EventName, LiveSession.TrackName);
  };
  H.Classes = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> Names;
    for (const auto& C : ClassList) Names.push_back(C.Name);
    return Names;
  };
  H.TeamClassName = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return TeamCarInfo.ClassName;
  };
  H.ViewEventAndTrack = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return std::make_pair(ViewSession.EventName, ViewSession.TrackName);
  };
  // Names and Aliases run in parallel: index 2 in both is the third section of SectionList, so an
  // empty alias must still be pushed.
  H.TrackSections = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TTrackSectionNames S;
    for (const TSectionData& D : TrackData.SectionList) {
      S.Names.push_back(D.Name);
      S.Aliases.push_back(D.Alias);
    }
    return S;
  };
  return H;
}
