/*
 * Carries out the save and load commands for session and telemetry files and builds the menu rows
 * that offer them. A command takes its path from a dialog or, for an automatic save, from a
 * generated name, and hands it to the store's function. The result's announcements are passed on
 * first, and only then is its error handled. A load error is shown and ends the command before the
 * refresh callbacks run, while a save error goes to the diagnostic log without a dialog.
 */
#include "engine/input/SessionFiles.h"

#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "model/DebugLog.h"

#include <mutex>
#include "store/SnapshotFiles.h"

// The rows are built on the first call and the same vector is returned afterwards, so the
// reference stays valid.
const std::vector<TMenuRow>& SessionFileMenuRows() {
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    auto Add = [&R](const char* Parent, int Position, const char* Name, const char* Caption, const char* Shortcut) {
      R.push_back(MenuRow(Parent, Position, Name, Caption, Shortcut));
    };
    Add("mnuFile", 30, "mnuLoadStream", "Load Session", "Ctrl+L");
    Add("mnuSave", 30, "mnuSaveStream", "Save Session", "Ctrl+S");
    Add("mnuTelemetry", 30, "mnuLoadTelemetry", "Load Telemetry", "");
    Add("mnuTelemetry", 31, "mnuSaveTelemetry", "Save Telemetry", "");
    return R;
  }();
  return Rows;
}

void TSessionFiles::Announce(const std::vector<std::string>& Lines) {
  for (const std::string& L : Lines) FMain.AddAnnouncement(L);
}

bool TSessionFiles::SaveSessionStream(bool FromMenu) {
  std::string File;
  if (FromMenu) {
    if (!FMain.Prompts) return false;
    TFileRequest Request;
    Request.Caption = "Save Session";
    Request.DefaultExt = "bin";
    Request.Filter = kSessionFileFilter;
    Request.FileName = ProposedSessionFileName();
    if (!FMain.Prompts->SaveFileDialog(Request, File)) return false;
  } else {
    // This branch uses no Prompts, so an automatic save also works when none is set.
    File = AutomaticSessionFileName();
  }
  const TSessionFileResult R = SaveSessionFile(File);
  Announce(R.Announcements);
  // A failed save is announced only: it may run at a session's close.
  if (!R.Error.empty()) {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** Save Session " + File + ": " + R.Error);
  }
  if (!R.Ok) return false;
  if (ScrollAnnouncements) ScrollAnnouncements();
  // Reached only after a successful save; a cancelled dialog or a failed save leaves SessionSeen
  // as it was.
  FMain.SessionSeen = false;
  return true;
}

void TSessionFiles::LoadSessionStream() {
  if (!FMain.Prompts) return;
  TFileRequest Request;
  Request.Caption = "Load Session";
  Request.Filter = kSessionFileFilter;
  Request.FileName = ProposedSessionFileName();
  std::string File;
  if (!FMain.Prompts->OpenFileDialog(Request, File)) return;
  FMain.SetCaption("Load Session");
  const TSessionFileResult R = LoadSessionFile(File, LoadUi);
  Announce(R.Announcements);
  if (!R.Error.empty()) {
    FMain.Prompts->ShowMessage(R.Error, TMessageKind::Error);
    return;
  }
  if (R.Ok && setTeamCar) setTeamCar();
  // The class menus are refreshed even when R.Ok is false without an error text; only the team car
  // step depends on R.Ok.
  if (FMain.Hooks.FillClassesSubMenus) FMain.Hooks.FillClassesSubMenus();
  if (RebuildClassMenus) RebuildClassMenus();
}

void TSessionFiles::mnuLoadTelemetryClick() {
  if (!FMain.Prompts) return;
  TFileRequest Request;
  Request.Caption = "Load Telemetry";
  Request.FileName = FLastTelemetry;
  std::string File;
  if (!FMain.Prompts->OpenFileDialog(Request, File)) return;
  // Remembered before the load, so a file that fails to load is still proposed the next time.
  FLastTelemetry = File;
  const TSessionFileResult R = LoadTelemetryFile(File);
  Announce(R.Announcements);
  if (!R.Error.empty()) {
    FMain.Prompts->ShowMessage(R.Error, TMessageKind::Error);
    return;
  }
  if (setTeamCar) setTeamCar();
}
