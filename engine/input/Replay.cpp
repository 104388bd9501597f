/*
 * Plays a recorded feed log back through the program's own decoding, at a chosen speed or as a
 * jump to a stop point. A loaded file, or a log unpacked from a zip archive, is read line by line
 * into FeedBuffer; playback then lets the ordinary processing consume it, while a jump decodes
 * each line on the spot with the pump paused. One single-shot timer drives both loops in slices of
 * about SliceMs, so the event loop keeps running between them. The caption of "mnuPlay" is the
 * play or pause state that the loops and commands share. FeedBufferLock is held wherever
 * FeedBuffer or LiveSession is touched, and released before a message is shown.
 */
#include "engine/input/Replay.h"

#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "engine/input/ReplayLog.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "common/TimeText.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cstring>
#include <stdlib.h>

#include <filesystem>
#include <mutex>

namespace {

// The items that need a loaded file, switched together by SetReplayCommands. ReplayMenuRows
// creates these same items disabled, so the two lists must be kept in step.
const char* const kReplayCommands[] = {"mnuPlay", "mnuCloseFile", "mnuPlayUntil", "mnuJumpTo", "mnuDisableDB"};

constexpr const char* kSpeedPrompt =
    "Rate to playback replay files:\r\n>20, fast as possible\r\n>39, update 1/second\r\n>49 update 1/5 seconds.";
constexpr const char* kStopPrompt =
    "Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), Lap (n), or flag ('G','Y','K','R','C') to pause "
    "replay.";
constexpr const char* kJumpPrompt =
    "Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), or flag ('G','Y','K','R','C') to start "
    "replay.\r\nNOTE: Jump To ignores any data skipped.";

// Keeps exactly one slash at the end: "/logs/a.zip" gives "/logs/", "/a.zip" gives "/", and a bare
// "a.zip" gives an empty string.
std::string FolderOf(const std::string& Path) {
  const std::string Folder = std::filesystem::path(Path).parent_path().string();
  return Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
}

// What the stop tests read of the live session (FeedBufferLock held).
TStopView LiveStopView() {
  TStopView V;
  V.LeaderLap = LiveSession.LeaderLap;
  V.ElapsedSeconds = LiveSession.ElapsedSeconds;
  V.TrackStatus = LiveSession.TrackStatus;
  V.FeedTimeOfDay = LiveSession.FeedTimeOfDay;
  V.TimeFactor = LiveSession.TimeFactor;
  return V;
}

// Reads the speed typed by the user: a plain decimal number, "." or the
// locale's separator before the fraction.
bool ReadSpeed(const std::string& Text, double& Speed) {
  // The point is tried first, so the locale's separator only matters for text that cannot be read
  // with a point. When both fail, setPlaybackSpeed leaves the speed as it was.
  const std::string T = Trim(Text);
  return TryStrToFloat(T, Speed, '.') || TryStrToFloat(T, Speed, LocaleDecimalSeparator());
}

}  // namespace

const std::vector<TMenuRow>& ReplayMenuRows() {
  // Built once, at the first call; later calls return the same rows.
  static const std::vector<TMenuRow> Rows = [] {
    std::vector<TMenuRow> R;
    auto Add = [&R](const char* Parent, int Position, const char* Name, const char* Caption, const char* Shortcut,
                    const char* Hint, bool Enabled, bool Checkable) {
      R.push_back(MenuRow(Parent, Position, Name, Caption, Shortcut, Hint, Enabled, Checkable));
    };
    Add("", 0, "mnuReplay", "Replay", "", "", true, false);
    Add("mnuReplay", 0, "mnuLoadFile", "Load File", "Ctrl+Shift+L", "", true, false);
    Add("mnuReplay", 1, "mnuPlay", "Play", "Ctrl+Shift+P", "", false, false);
    Add("mnuReplay", 2, "mnuPlaybackSpeed", "Speed", "Ctrl+Shift+S", "", true, false);
    Add("mnuReplay", 3, "mnuCloseFile", "Close File", "", "", false, false);
    // The literal is split because a hex escape swallows every hex digit after it, and the "e" of
    // "eta" is one.
    Add("mnuReplay", 4, "mnuRemoteControl",
        "Remote Control (\xCE\xB2"
        "eta)",
        "Ctrl+Shift+R", "", true, false);
    Add("mnuReplay", 5, "mnuPlayUntil", "Play Until", "Ctrl+Shift+G", "Process replay file up to defined point.", false,
        false);
    Add("mnuReplay", 6, "mnuJumpTo", "Jump To...", "Ctrl+Shift+J", "Skip processing of file up to defined point.",
        false, false);
    Add("mnuReplay", 7, "mnuDisableDB", "Disable DB", "",
        "Speeds up replay function by not logging results to session ABS file.", false, true);
    Add("mnuReplay", 8, "mnuIgnoreNewSessionPrompt", "Ignore New Session Prompt", "", "", true, true);
    Add("mnuHelp", 50, "mnuInsertMessage", "Insert Message", "Ctrl+Alt+I", "", true, false);
    Add("mnuNew", 50, "mnuNewLogfile", "Logfile", "", "", true, false);
    return R;
  }();
  return Rows;
}

// The timer serves both loops, and FJumping decides at each firing which one runs. The rows are
// added only when "mnuPlay" is absent, which stands for the whole set.
TReplay::TReplay(TfrmMain& Main, TMenuItemStates& Items, QObject* Parent)
    : QObject(Parent), FMain(Main), FItems(Items) {
  FStepTimer.setSingleShot(true);
  QObject::connect(&FStepTimer, &QTimer::timeout, this, [this] {
    if (FJumping)
      JumpStep();
    else
      RunPending();
  });
  if (!FItems.Has("mnuPlay")) FItems.Add(ReplayMenuRows());
}

// The timer stops first so that no step can start during the teardown. EndRun gives back the input
// thread's hold, and CloseFile deletes an unpacked log's folder. Both use FMain or the menu items,
// so these must outlive this object.
TReplay::~TReplay() {
  FStepTimer.stop();
  if (FJumping) {
    JumpingFlag = 0;
    FJumpPause.reset();
  }
  EndRun();
  CloseFile();
}

// ---------------------------------------------------------------- state

bool TReplay::Playing() const {
  // There is no separate playing flag: whatever sets this caption to "Play" pauses the replay, and
  // the loop notices at its next test.
  const std::string C = FItems.Caption("mnuPlay");
  return C == "&Pause" || C == "Pause";
}

void TReplay::SetReplaySpeed(double Speed) {
  // Zero and negative speeds become 1, so FSpeed stays positive for such input.
  FSpeed = Speed <= 0 ? 1 : Speed;
  UpdateMainFlags();
}

// Milliseconds from an arbitrary start, the first call unless SteadyMs supplies the time. Only
// differences between two readings mean anything.
int64_t TReplay::Steady() const {
  if (SteadyMs) return SteadyMs();
  static QElapsedTimer Clock = [] {
    QElapsedTimer T;
    T.start();
    return T;
  }();
  return Clock.elapsed();
}

std::string TReplay::SessionCaption(bool Replaying) const {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  return std::string(Replaying ? "[Replay] " : "") + FMain.AppTitle + " - Korvane " + TrackData.Venue + " " +
         LiveSession.RunName + " (" + LiveSession.SessionCode + ")";
}

void TReplay::SetReplayCommands(bool Enabled) {
  for (const char* Name : kReplayCommands) FItems.SetEnabled(Name, Enabled);
  UpdateMainFlags();
}

// Copies the state into FMain, so it must run after a change of speed, of the open file or of the
// enabled commands. ReplayPlaying follows whether Play is enabled, not whether the loop runs: it
// is true for a loaded but paused file. FastReplay needs a speed of exactly 99.
void TReplay::UpdateMainFlags() {
  FMain.ReplayPlaying = FItems.Enabled("mnuPlay");
  FMain.FastReplay = FileOpen() && FSpeed == 99;
}

void TReplay::Diagnostic(const std::string& Line) {
  std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
  DebugLog(Line);
}

// ---------------------------------------------------------------- file

bool TReplay::OpenFile(const std::string& Name) {
  // An earlier file must be closed first, since FFile is simply overwritten. On failure the
  // members keep their values. A size that cannot be read becomes 0 and does not stop the file
  // from opening.
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (!F) return false;
  std::error_code Ec;
  const auto Size = std::filesystem::file_size(Name, Ec);
  FFile = F;
  FFileName = Name;
  FFileSize = Ec ? 0 : uint64_t(Size);
  FBytesRead = 0;
  FLines = 0;
  return true;
}

// May be called with no file open. The file is closed before the folder it was unpacked in is
// removed. Captions and enabled commands are left to the caller.
void TReplay::CloseFile() {
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
  FFileName.clear();
  FFileSize = 0;
  FBytesRead = 0;
  RemoveExtracted();
  UpdateMainFlags();
}

void TReplay::RemoveExtracted() {
  if (FExtracted.empty()) return;
  std::error_code Ec;
  std::filesystem::remove_all(FExtracted, Ec);
  FExtracted.clear();
}

// One line of the log without its line end. A line longer than any record
// (a log cut off by a crash often ends in a long run of zero bytes) is
// dropped up to its line end with one diagnostic line, as the input thread
// drops it, and the next line is read: it is neither held whole in memory nor
// sent to the relay clients.
bool TReplay::ReadLine(std::string& Line) {
  Line.clear();
  if (!FFile) return false;
  const size_t Longest = TInputThread::kMaxUnfinishedLine;
  for (;;) {
    int C = 0;
    bool Any = false, TooLong = false;
    // The unlocked read avoids taking the stream's lock for each character, and therefore needs
    // FFile to be used by one thread at a time.
    while ((C = getc_unlocked(FFile)) != EOF) {
      Any = true;
      ++FBytesRead;
      if (C == '\n') break;
      // Tested only when a further character arrives, so a line of exactly Longest characters is
      // kept. A carriage return counts as a character here: with a limit of 10, ten characters and
      // "\n" pass, ten and "\r\n" are too long.
      if (Line.size() >= Longest) {
        TooLong = true;
        break;
      }
      Line.push_back(char(C));
    }
    // False only when nothing at all was read. An empty line still returns true, and so does a
    // last line without a line end.
    if (!Any) return false;
    if (!TooLong) {
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      ++FLines;
      return true;
    }
    // The rest of the long line is skipped a block at a time.
    uint64_t Dropped = Line.size() + 1;
    Line.clear();
    Line.shrink_to_fit();
    bool Ended = false;
    char Block[65536];
    while (!Ended) {
      const size_t N = std::fread(Block, 1, sizeof Block, FFile);
      if (N == 0) break;
      const void* End = std::memchr(Block, '\n', N);
      const size_t Used = End ? static_cast<size_t>(static_cast<const char*>(End) - Block) + 1 : N;
      if (End) {
        Ended = true;
        // The block usually reaches past the line end, so the file is moved back to the byte after
        // it. With 65536 bytes read and the "\n" at index 99, Used is 100 and the position goes
        // back 65436 bytes.
        if (Used < N && ::fseeko(FFile, -static_cast<off_t>(N - Used), SEEK_CUR) != 0) return false;
      }
      FBytesRead += Used;
      Dropped += Used;
    }
    Diagnostic("*** Replay line of " + std::to_string(Dropped) + " bytes dropped: longer than any record");
    // The file ended inside the long line, so there is no next line to read.
    if (!Ended) return false;
  }
}

// Returns the path of the unpacked log, or Archive itself when there is no log or unpacking
// failed; LoadFile compares the two to tell. Extracted is set only on success, and the caller then
// has to remove that folder.
std::string TReplay::ChooseFromArchive(const std::string& Archive, std::string& Extracted) {
  TZipReader Zip;
  std::string Error;
  if (!Zip.Open(Archive, &Error)) {
    Diagnostic("*** Replay archive " + Archive + ": " + Error);
    return Archive;
  }
  // The log must be a plain file with a safe name; an entry that is not is
  // passed over.
  const TZipEntry* Chosen = nullptr;
  // The masks form the outer loop, so a ".log" anywhere in the archive is preferred to a ".txt"
  // listed before it.
  for (const char* Mask : {"*.log", "*.txt"}) {
    for (const TZipEntry& E : Zip.Entries()) {
      if (E.IsFolder || E.IsLink || E.IsSpecial || !IsSafeEntryName(E.Name) || !MatchesFileMask(E.Name, Mask)) continue;
      const size_t Slash = E.Name.find_last_of("/\\");
      if (!MatchesFileMask(Slash == std::string::npos ? E.Name : E.Name.substr(Slash + 1), Mask)) continue;
      Chosen = &E;
      break;
    }
    if (Chosen) break;
  }
  if (!Chosen) return Archive;
  // Only the chosen log is unpacked, into a folder of its own that no other
  // user can enter: nothing beside the archive is written or replaced.
  std::error_code Ec;
  std::string Parent = ExtractFolder;
  if (Parent.empty()) Parent = std::filesystem::temp_directory_path(Ec).string();
  while (Parent.size() > 1 && Parent.back() == '/') Parent.pop_back();
  std::string Folder = Parent + "/korvane-replay-XXXXXX";
  // mkdtemp writes the unique name over the X's in Folder's own buffer, so from here Folder is the
  // real path.
  if (!::mkdtemp(Folder.data())) {
    Diagnostic("*** Replay archive " + Archive + ": no folder to unpack it in below " + Parent);
    return Archive;
  }
  // An entry "logs\day.log" becomes "logs/day.log": "day.log" is passed to ExtractAll as the mask,
  // and the result is looked for at Folder + "/logs/day.log". A report without an error is not
  // enough; the file must exist there.
  std::string Entry = Chosen->Name;
  for (char& C : Entry)
    if (C == '\\') C = '/';
  const size_t Slash = Entry.find_last_of('/');
  const TExtractReport Report = Zip.ExtractAll(Folder, Slash == std::string::npos ? Entry : Entry.substr(Slash + 1));
  for (const std::string& R : Report.Refused) Diagnostic("*** Replay archive " + Archive + " entry refused: " + R);
  const std::string Path = Folder + "/" + Entry;
  if (!Report.Ok() || !std::filesystem::is_regular_file(Path, Ec)) {
    Diagnostic("*** Replay archive " + Archive + ": " + (Report.Ok() ? Entry + " was not unpacked" : Report.Error));
    std::filesystem::remove_all(Folder, Ec);
    return Archive;
  }
  Extracted = Folder;
  return Path;
}

// ---------------------------------------------------------------- commands

void TReplay::LoadFile() {
  // Nothing changes until a file has been picked, so cancelling the dialog leaves a running replay
  // alone.
  if (!FMain.Prompts) return;
  TFileRequest Request;
  Request.Caption = "Open Replay File";
  Request.Filter = kReplayFileFilter;
  Request.Folder = ReplayFolder;
  std::string Name, Picked, Extracted;
  for (;;) {
    if (!FMain.Prompts->OpenFileDialog(Request, Name)) return;
    Picked = Name;
    if (std::filesystem::path(Name).extension().string() != ".zip") break;
    const std::string Chosen = ChooseFromArchive(Name, Extracted);
    if (Chosen != Name) {
      Name = Chosen;
      break;
    }
    // Neither a ".log" nor a ".txt": the dialog again.
  }
  FItems.SetCaption("mnuPlay", "Play");
  // The dialog starts next time where the user picked the file (the
  // archive's folder, not the one it was unpacked in).
  ReplayFolder = FolderOf(Picked);
  // The old file must be closed before FExtracted is set below: CloseFile deletes the folder
  // FExtracted names, which would otherwise be the new log's, and the old one would stay behind.
  if (FileOpen()) {
    CloseFile();
    SetReplayCommands(false);
    WriteToDatabase = 1;
  }
  FExtracted = Extracted;
  if (!OpenFile(Name)) {
    RemoveExtracted();
    FMain.Prompts->ShowMessage("Unable to open file:" + Name, TMessageKind::Error);
    return;
  }
  SetReplayCommands(true);
  if (Hooks.ConnectChecked && Hooks.ConnectChecked() && Hooks.ClickConnect) Hooks.ClickConnect();
  FMain.SetCaption(SessionCaption(true));
  if (FItems.Enabled("mnuPlay") && FMain.InputThread && !FMain.InputThread->Held())
    FMain.InputThread->HoldUntilConnected();
  if (Hooks.FocusMain) Hooks.FocusMain();
}

void TReplay::ApplyDatabaseSwitch() { WriteToDatabase = FItems.Checked("mnuDisableDB") ? 0 : 1; }

// A toggle. Pausing only changes the caption and the map speed; the loop ends its run when it next
// tests Playing. Starting again goes on from the current place in the file.
void TReplay::replay() {
  ApplyDatabaseSwitch();
  if (Playing()) {
    FItems.SetCaption("mnuPlay", "Play");
    if (Hooks.SetMapReplaySpeed) Hooks.SetMapReplaySpeed(1);
    return;
  }
  if (!FileOpen()) return;
  FItems.SetCaption("mnuPlay", "&Pause");
  if (Hooks.SetMapReplaySpeed) Hooks.SetMapReplaySpeed(FSpeed);
  // Zero means the replay has not started yet. Later resumes keep the first start, so the time
  // reported at the end includes the pauses. FMark, in contrast, restarts at each resume.
  if (FReplayStart == 0) FReplayStart = Clock();
  FMark = Steady();
  BeginRun();
  // A wait already running goes on; else the loop starts from the event loop.
  if (!FStepTimer.isActive()) {
    FPending = TPending::None;
    Schedule(0);
  }
}

void TReplay::BeginRun() {
  // A quick pause and resume can arrive while the old run still stands; a second hold must not be
  // taken, as EndRun releases only one.
  if (FRunning) return;
  FRunning = true;
  if (FMain.InputThread) {
    FMain.InputThread->AddHold();
    FHeldThread = FMain.InputThread->Serial();
  }
  if (FSpeed > 30 && Hooks.StopMapTimer) Hooks.StopMapTimer();
}

// May be called when nothing runs, as several paths do. The map timer is started whether or not
// BeginRun stopped it, because the speed may have changed since.
void TReplay::EndRun() {
  if (!FRunning) return;
  FRunning = false;
  FStepTimer.stop();
  FPending = TPending::None;
  FWaitMs = 0;
  // The hold goes back to the thread that took it; a thread created since
  // (a restart) never had it.
  if (FHeldThread != 0 && FMain.InputThread && FMain.InputThread->Serial() == FHeldThread)
    FMain.InputThread->ReleaseHold();
  FHeldThread = 0;
  if (Hooks.StartMapTimer) Hooks.StartMapTimer();
  if (Hooks.SetMapReplaySpeed) Hooks.SetMapReplaySpeed(1);
}

void TReplay::Schedule(int Ms) { FStepTimer.start(Ms); }

// FPending says why the timer was set: None goes straight to the next step, AfterWait restarts the
// mark and tests the stops, StopTest only tests them. It is cleared before acting, so a new reason
// set meanwhile is not lost.
void TReplay::RunPending() {
  const TPending P = FPending;
  FPending = TPending::None;
  FWaitMs = 0;
  if (!FileOpen() || !Playing()) {
    EndRun();
    if (!Playing()) FItems.SetCaption("mnuPlay", "Play");
    return;
  }
  if (P == TPending::AfterWait) FMark = Steady();
  if (P != TPending::None) {
    StopTest();
    if (!Playing()) {
      EndRun();
      return;
    }
  }
  Step();
}

void TReplay::Step() {
  // A message box or hook that runs the event loop can let the timer fire while a step is still on
  // the stack. The inner call returns, and the outer loop goes on with its own next test.
  if (FInStep) return;
  FInStep = true;
  // The destructor clears FInStep on each return below, and also when a call throws.
  struct TLeave {
    bool& Flag;
    ~TLeave() { Flag = false; }
  } Leave{FInStep};
  const int64_t Started = Steady();
  std::string Line;
  for (;;) {
    if (!FileOpen() || !Playing()) {
      EndRun();
      return;
    }
    if (!ReadLine(Line)) {
      EndOfFile();
      return;
    }
    size_t Buffered = 0;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      // ReadLine removed the line end, so it is put back as CR LF even if the log had a bare "\n".
      // Buffered is measured under the same lock and tells ReplayPacing how much still waits to be
      // processed.
      FeedBuffer += Line;
      FeedBuffer += "\r\n";
      Buffered = FeedBuffer.size();
    }
    if (Hooks.RelayLine) Hooks.RelayLine(Line + "\r\n");
    if (FMain.Options.UseThread) {
      if (!FMain.ProcessInputThreadActive()) FMain.StartProcessInputThread();
    } else {
      FMain.ProcessInString();
    }
    const int64_t Now = Steady();
    const TPacing P = ReplayPacing(FSpeed, Now - FMark, Line.find("$F") != std::string::npos, Buffered);
    if (P.StopTest) {
      if (P.Progress) FItems.SetCaption("mnuReplay", ReplayProgressCaption(FBytesRead, FFileSize));
      if (P.WaitTicks > 0) {
        // A tick is 10 ms, so 25 ticks wait 250 ms. The step returns during the wait, and
        // RunPending takes up the stop test afterwards.
        FWaitMs = P.WaitTicks * 10;
        FPending = TPending::AfterWait;
        Schedule(FWaitMs);
        return;
      }
      if (P.ResetMark) FMark = Now;
      // The stop test is put off by one turn of the event loop, so that events already queued are
      // handled first.
      if (P.Messages) {
        FPending = TPending::StopTest;
        Schedule(0);
        return;
      }
      StopTest();
      if (!Playing()) {
        EndRun();
        return;
      }
    }
    // However fast the replay, the event loop gets its turn.
    if (Steady() - Started >= SliceMs) {
      Schedule(0);
      return;
    }
  }
}

// The texts are collected under the lock and shown after its release, so an open box does not
// block threads that need the feed buffer. The replay is paused before the box appears; Playing is
// tested first because replay() would otherwise start it.
void TReplay::StopTest() {
  std::vector<std::string> Messages;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Messages = TestStops(Stops, LiveStopView(), DurationHmsz(Steady() - FMark), false);
  }
  if (Messages.empty()) return;
  if (Playing()) replay();
  if (FMain.Prompts)
    for (const std::string& M : Messages) FMain.Prompts->ShowMessage(M);
}

// Everything is reset before the message, which comes last. Clock() counts in days, hence the
// factor: 0.01 day is 864 seconds.
void TReplay::EndOfFile() {
  CloseFile();
  EndRun();
  FItems.SetCaption("mnuReplay", "Replay");
  FItems.SetCaption("mnuPlay", "Play");
  SetReplayCommands(false);
  WriteToDatabase = 1;
  const double Seconds = FReplayStart == 0 ? 0 : (Clock() - FReplayStart) * 86400.0;
  FReplayStart = 0;
  if (FMain.Prompts) FMain.Prompts->ShowMessage("Replay took: " + FormatSeconds(Seconds, true, 0));
}

void TReplay::setPlaybackSpeed() {
  if (!FMain.Prompts) return;
  const std::string Answer = FMain.Prompts->InputBox("Playback Speed", kSpeedPrompt, ShortestNumber(FSpeed));
  double S = 0;
  if (!ReadSpeed(Answer, S)) return;
  SetReplaySpeed(S);
  // The caption shows the speed in force, not the one typed: an answer of 0 is shown as 1.
  FItems.SetCaption("mnuPlaybackSpeed", "Speed [" + ShortestNumber(FSpeed) + "x]");
  if (Hooks.SetMapReplaySpeed) Hooks.SetMapReplaySpeed(FSpeed);
}

// Stops is shared with JumpTo, so a point entered in either command is the other's suggested text.
void TReplay::SetReplayStopPoint() {
  if (!FMain.Prompts) return;
  const std::string Answer = FMain.Prompts->InputBox("Set Replay Stop Point", kStopPrompt, StopPointText(Stops));
  ReadStopPoint(Answer, Stops);
}

// The search runs forward from the current place in the file; it does not go back to the start. An
// empty answer leaves the replay as it is.
void TReplay::JumpTo() {
  if (!FMain.Prompts || FJumping) return;
  const std::string Answer = FMain.Prompts->InputBox("Jump to Point", kJumpPrompt, StopPointText(Stops));
  if (Answer.empty()) return;
  const TStopKind Kind = ReadStopPoint(Answer, Stops);
  // The jump runs paused. The paused loop's step never comes (its timer
  // stops below), so its run ends here: the map's timer runs again.
  if (Playing()) replay();
  EndRun();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    // The field that the stop is tested against is cleared, so a value from before the jump does
    // not count as arrival: a jump to flag G may begin while the track is already G. LeaderLap is
    // left alone.
    switch (Kind) {
      case TStopKind::Flag:
        LiveSession.TrackStatus = "U";
        break;
      case TStopKind::Elapsed:
        LiveSession.ElapsedSeconds = 0;
        break;
      case TStopKind::TimeOfDay:
        LiveSession.FeedTimeOfDay = 0;
        break;
      case TStopKind::Lap:
        break;
    }
  }
  // The pump drains nothing while the jump runs: its lines are decoded here
  // and never dispatched.
  FJumpPause = std::make_unique<TPumpPause>(FMain);
  JumpingFlag = 1;
  FJumping = true;
  FJumpMark = Steady();
  FStepTimer.stop();
  Schedule(0);
}

// Unlike Step, this neither paces the lines nor hands them to the relay hook, and it decodes them
// itself under the lock.
void TReplay::JumpStep() {
  const int64_t Started = Steady();
  std::string Line;
  for (;;) {
    if (!FileOpen()) {
      EndJump();
      return;
    }
    if (!ReadLine(Line)) {
      // The file stays open at its end. If Play is chosen next, its first read fails and EndOfFile
      // closes it.
      EndJump();
      if (FMain.Prompts)
        FMain.Prompts->ShowMessage("Jump To Point not found. " + DurationHmsz(Steady() - FJumpMark) + ".");
      return;
    }
    int32_t Result = -1;
    std::vector<std::string> Messages;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer += Line;
      FeedBuffer += "\r\n";
      try {
        // With no decoder, or when decoding throws, Result is -1: the stops are not tested for
        // this line and the jump goes on with the next.
        Result = FMain.Decoder() ? FMain.Decoder()->ProcessInput(FeedBuffer) : -1;
      } catch (...) {
        FMain.SetCaption("Error in ProcessInput");
        Diagnostic("*** Error in ProcessInput");
        Result = -1;
      }
      if (Result == 0) {
        Messages = TestStops(Stops, LiveStopView(), DurationHmsz(Steady() - FJumpMark), true);
      }
    }
    // The jump is ended before the message is shown, so the pump is not held while the box is
    // open. The replay stays paused at this place until Play is chosen.
    if (!Messages.empty()) {
      EndJump();
      if (FMain.Prompts) FMain.Prompts->ShowMessage(Messages.front());
      return;
    }
    if (Steady() - Started >= SliceMs) {
      Schedule(0);
      return;
    }
  }
}

// The flag is cleared before the pause is lifted, so the pump does not resume with JumpingFlag
// still set.
void TReplay::EndJump() {
  JumpingFlag = 0;
  FJumping = false;
  FJumpPause.reset();
}

// SetReplayCommands updates the main flags while the file is still open; CloseFile updates them
// again, and only then does FastReplay go false.
void TReplay::ClosePlaybackFile() {
  FItems.SetCaption("mnuPlay", "Play");
  SetReplayCommands(false);
  WriteToDatabase = 1;
  if (FJumping) EndJump();
  // The loop ends at its next test: it finds no file.
  CloseFile();
  FStepTimer.stop();
  EndRun();
  FMain.SetCaption(SessionCaption(false));
}

void TReplay::mnuDisableDBClick() { ApplyDatabaseSwitch(); }

// The text is asked for before WithLog is entered, so the log is not kept busy while the user
// types. With no log open, the comment is dropped.
void TReplay::mnuInsertMessageClick() {
  TInputThread* Thread = FMain.InputThread;
  if (!Thread || !FMain.Prompts) return;
  const std::string Text = FMain.Prompts->InputBox("Add Comment", "Insert Message in Logfile", "");
  const std::string Line = "*** Comment - " + Text + " @" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Clock()) + " ***";
  Thread->WithLog([&](TReplayLog& Log, std::string&) {
    if (Log.IsOpen()) Log.WriteLine(Line);
  });
}

// The closing line goes into the old log before the session and then the log are closed. An
// exception on the way is swallowed, so NewSession is still tried. The log is entered in separate
// short calls, leaving CloseSession and FeedBufferLock outside them.
void TReplay::mnuNewLogfileClick() {
  TInputThread* Thread = FMain.InputThread;
  if (!Thread) return;
  try {
    bool Open = false;
    Thread->WithLog([&](TReplayLog& Log, std::string&) { Open = Log.IsOpen(); });
    if (Open) {
      std::string Line;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        Line = "*** CloseFile in NewLogFile - " + LiveSession.EventName + " (" + LiveSession.SessionCode +
               ") Track:" + LiveSession.TrackStatus;
      }
      Line +=
          " " + FMain.AppTitle + " " + Thread->VersionText() + " @" + FormatDateTime("yyyy-mm-dd hh:nn:ss", Clock());
      Thread->WithLog([&](TReplayLog& Log, std::string&) { Log.WriteLine(Line); });
      if (FMain.Hooks.CloseSession) FMain.Hooks.CloseSession(true);
      Thread->WithLog([&](TReplayLog& Log, std::string&) { Log.Close(); });
    }
  } catch (...) {
  }
  try {
    Thread->NewSession();
  } catch (...) {
  }
}
