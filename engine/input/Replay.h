// Replay of stored record-feed logs: the Replay menu's commands (Load File,
// Play / Pause, Speed, Close File, Play Until, Jump To, Disable DB) and the
// two live-log commands Insert Message and New Logfile.
//
// A replayed line goes the way of a live one: into FeedBuffer, to every relay
// client, through the feed dispatch. The play loop is a step function driven
// by the event loop: it reads lines until the pacing says "process window
// messages" or "wait" (a timer then calls the next step) and, whatever the
// speed, returns to the event loop after 250 ms of work, so the progress
// caption repaints and Pause and Close File work during a fast replay. Jump
// To runs the same way in slices, with the feed pump paused, so its lines are
// neither relayed nor dispatched. Everything runs on the main thread.
//
// The play state is the caption of "mnuPlay": "&Pause" while playing,
// "Play" while not. The items live in a TMenuItemStates table built from
// ReplayMenuRows() (the window mirrors it onto its QActions).
#pragma once

#include "engine/input/MenuItemStates.h"
#include "engine/input/ReplayStops.h"
#include "common/DateTime.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TfrmMain;
class TPumpPause;

// The rows of the replay's items: the "mnuReplay" menu with its items, the
// Help menu's "mnuInsertMessage" and File, New's "mnuNewLogfile" (parents
// "mnuHelp" and "mnuNew" come from the main menu table).
const std::vector<TMenuRow>& ReplayMenuRows();

// The replay file dialog's filter and the prompts, as the user sees them.
inline constexpr const char* kReplayFileFilter = "Replay Files (*.log *.txt);;Zipped Files (*.zip);;All Files (*.*)";

class TReplay : public QObject {
 public:
  struct THooks {
    // "Connect V&&K" is checked: opening a file clicks it, which unchecks it
    // and disconnects the record feed.
    std::function<bool()> ConnectChecked;
    std::function<void()> ClickConnect;
    // The primary track map (each only when the map exists): its replay
    // speed, and its display timer stopped for a fast replay and started
    // again with its remembered interval afterwards.
    std::function<void(double Speed)> SetMapReplaySpeed;
    std::function<void()> StopMapTimer;
    std::function<void()> StartMapTimer;
    // Sends one line (CR LF included) to every relay client, those being
    // sent a snapshot too; a client that cannot be written to is skipped.
    std::function<void(const std::string& Line)> RelayLine;
    // The main window takes the focus.
    std::function<void()> FocusMain;
  };

  TReplay(TfrmMain& Main, TMenuItemStates& Items, QObject* Parent = nullptr);
  ~TReplay() override;
  TReplay(const TReplay&) = delete;
  TReplay& operator=(const TReplay&) = delete;

  THooks Hooks;
  TReplayStops Stops;
  // Folder the open dialog starts in ("Playback" "Path").
  std::string ReplayFolder;
  // Where the log chosen from a ZIP archive is unpacked: a private folder
  // (0700) made below this one for the archive, removed when the file is
  // closed ("" = the system's temporary folder).
  std::string ExtractFolder;
  // Wall clock (local date-time) and a steady millisecond clock; tests may
  // replace them.
  std::function<TDateTime()> Clock = [] { return Now(); };
  std::function<int64_t()> SteadyMs;
  // The longest run of work before the loop returns to the event loop.
  int32_t SliceMs = 250;

  // ---- Commands
  void LoadFile();
  void replay();  // Play / Pause
  void setPlaybackSpeed();
  void SetReplayStopPoint();
  void JumpTo();
  void ClosePlaybackFile();
  void mnuDisableDBClick();  // after the click toggled the check
  void mnuInsertMessageClick();
  void mnuNewLogfileClick();

  // ---- State
  double ReplaySpeed() const { return FSpeed; }
  // "Playback" "Speed" at start-up: 0 or less becomes 1.
  void SetReplaySpeed(double Speed);
  bool FileOpen() const { return FFile != nullptr; }
  const std::string& FileName() const { return FFileName; }
  bool Playing() const;
  bool Jumping() const { return FJumping; }
  uint64_t BytesRead() const { return FBytesRead; }
  uint64_t FileSize() const { return FFileSize; }
  // The wall-clock time of the first Play after the file was opened (0 =
  // none).
  TDateTime ReplayStart() const { return FReplayStart; }
  // The wait the loop is in, in milliseconds (0 = none), for tests.
  int32_t PendingWaitMs() const { return FWaitMs; }
  // Lines replayed since the file was opened.
  uint64_t LinesRead() const { return FLines; }

  // The caption of the main window for the open session, with "[Replay] "
  // while a file is open.
  std::string SessionCaption(bool Replaying) const;

 private:
  enum class TPending { None, StopTest, AfterWait };

  bool OpenFile(const std::string& Name);
  void CloseFile();
  bool ReadLine(std::string& Line);
  void SetReplayCommands(bool Enabled);
  void UpdateMainFlags();
  int64_t Steady() const;
  void ApplyDatabaseSwitch();
  void BeginRun();
  void EndRun();
  void Schedule(int Ms);
  void Step();
  void StopTest();
  void RunPending();
  void EndOfFile();
  void JumpStep();
  void EndJump();
  // The log of a ZIP archive, unpacked into a private folder (Extracted);
  // the archive's own name when it holds none or it cannot be unpacked.
  std::string ChooseFromArchive(const std::string& Archive, std::string& Extracted);
  void RemoveExtracted();
  void Diagnostic(const std::string& Line);

  TfrmMain& FMain;
  TMenuItemStates& FItems;
  std::FILE* FFile = nullptr;
  std::string FFileName;
  std::string FExtracted;  // the private folder the open file was unpacked in
  uint64_t FFileSize = 0;
  uint64_t FBytesRead = 0;
  uint64_t FLines = 0;
  double FSpeed = 1;
  TDateTime FReplayStart = 0;
  int64_t FMark = 0;  // the pacing mark M (steady ms)
  bool FRunning = false;
  uint64_t FHeldThread = 0;  // serial of the input thread this run holds, 0 = none
  bool FInStep = false;
  TPending FPending = TPending::None;
  int32_t FWaitMs = 0;
  QTimer FStepTimer;
  bool FJumping = false;
  int64_t FJumpMark = 0;
  std::unique_ptr<TPumpPause> FJumpPause;
};
