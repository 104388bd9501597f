/*
 * Plays a stored log into the feed client, with the button's caption as the only state. A click
 * opens the file and arms a zero-interval timer; each timer step reads lines, hands them to the
 * dispatcher and arms the timer again when its time is used up. Pausing and aborting work by
 * changing the caption, which the step checks before every line. The file stays open while paused,
 * so resuming goes on at the next unread line.
 */
#include "engine/input/AKSReplay.h"

#include "engine/input/AKSFeed.h"
#include "common/Numeric.h"
#include "common/StringHelpers.h"
#include "platform/prompts/UserPrompts.h"

#include <chrono>

static_assert(kAKSMaxLine == TfrmAKS::kMaxIncompleteLine, "the replay holds its lines to the client's limit");

std::string AKSReplayProgress(uint64_t Position, uint64_t Size) {
  // Position 64000 of 256000 gives "500/2000 (25.00%)"; an empty file counts as 0 percent instead
  // of dividing by zero.
  const double Share = Size ? double(Position) * 100.0 / double(Size) : 0.0;
  return std::to_string(Position / 128) + "/" + std::to_string(Size / 128) + " (" + FormatFixed(Share, 2) + "%)";
}

TAKSReplay::TAKSReplay(TfrmAKS& AKS, QObject* Parent) : QObject(Parent), FAKS(AKS) {
  // Single shot: a turn runs only when Schedule asked for it, so a paused replay costs nothing.
  FStepTimer.setSingleShot(true);
  FStepTimer.setInterval(0);
  QObject::connect(&FStepTimer, &QTimer::timeout, this, [this] { Step(); });
}

TAKSReplay::~TAKSReplay() { CloseFile(); }

bool TAKSReplay::Active() const { return UpperCase(FCaption) != "REPLAY"; }

void TAKSReplay::SetCaption(const std::string& Caption) {
  FCaption = Caption;
  if (CaptionChanged) CaptionChanged(FCaption);
}

bool TAKSReplay::OpenFile(const std::string& Name) {
  CloseFile();
  FFile = std::fopen(Name.c_str(), "rb");
  if (!FFile) return false;
  std::fseek(FFile, 0, SEEK_END);
  const long End = std::ftell(FFile);
  std::fseek(FFile, 0, SEEK_SET);
  // A failed ftell returns -1 and counts as size 0; this affects only the progress text, since
  // reading stops at EOF.
  FSize = End > 0 ? uint64_t(End) : 0;
  FPosition = 0;
  FLines = 0;
  return true;
}

void TAKSReplay::CloseFile() {
  FStepTimer.stop();
  if (FFile) std::fclose(FFile);
  FFile = nullptr;
}

void TAKSReplay::Replay() {
  const std::string State = UpperCase(FCaption);
  if (State == "REPLAY") {
    if (!Prompts) return;
    TFileRequest Request;
    Request.Caption = kAKSReplayTitle;
    // The raw logs are written to the client's log folder.
    Request.Folder = Folder.empty() ? FAKS.LogFolder : Folder;
    Request.Filter = kAKSReplayFilter;
    Request.DefaultExt = "log";
    std::string Name;
    if (!Prompts->OpenFileDialog(Request, Name)) return;
    if (!OpenFile(Name)) {
      Prompts->ShowMessage("Could not open the replay file " + Name, TMessageKind::Error);
      return;
    }
    FAKS.OpenReplayLogs();
    SetCaption("PAUSE");
    Schedule();
  } else if (State == "PAUSE") {
    // A step still pending is left to fire: it finds the caption changed and returns without
    // reading.
    SetCaption("RESUME");
  } else if (State == "RESUME") {
    SetCaption("PAUSE");
    Schedule();
  } else if (State == "STOPPING") {
    // A paused replay that was aborted ends at this click.
    CloseFile();
    SetCaption("Replay");
  }
}

void TAKSReplay::btnReplayMouseDown() {
  if (!Active() || FCaption == "STOPPING" || !Prompts) return;
  if (Prompts->Confirm("", "Abort Replay?", TButtonSet::YesNo) != TPromptResult::Yes) return;
  SetCaption("STOPPING");
  // A running replay ends at once.
  if (!FStepTimer.isActive()) return;
  CloseFile();
  SetCaption("Replay");
}

void TAKSReplay::Schedule() {
  if (!FStepTimer.isActive()) FStepTimer.start();
}

// Lines end at LF, CR or CR LF: "A\r\nB" gives "A" and "B" with FPosition at 4. A last line
// without an ending is still returned; false means that nothing was left to read.
bool TAKSReplay::ReadLine(std::string& Line) {
  Line.clear();
  FOverlong = 0;
  // The unlocked read skips the stream's lock for speed, so FFile must stay with one thread.
  int C = getc_unlocked(FFile);
  if (C == EOF) return false;
  while (C != EOF) {
    ++FPosition;
    if (C == '\n') break;
    if (C == '\r') {
      const int Next = getc_unlocked(FFile);
      if (Next == '\n')
        ++FPosition;
      else if (Next != EOF)
        ungetc(Next, FFile);
      break;
    }
    // A line past the client's limit is read to its end but not kept.
    if (Line.size() < MaxLine)
      Line.push_back(char(C));
    else
      ++FOverlong;
    C = getc_unlocked(FFile);
  }
  return true;
}

void TAKSReplay::Step() {
  if (!FFile) return;
  const auto Start = std::chrono::steady_clock::now();
  std::string Line;
  while (FCaption == "PAUSE") {
    if (!ReadLine(Line)) {
      CloseFile();
      SetCaption("Replay");
      return;
    }
    ++FLines;
    // With MaxLine 10, a line of 12 characters leaves 10 in Line and 2 in FOverlong, and is
    // reported as 12.
    if (FOverlong) {
      FAKS.WriteErrorLog("Replayed line of " + std::to_string(Line.size() + FOverlong) +
                         " characters dropped: longer than " + std::to_string(MaxLine) + " characters");
      continue;
    }
    const bool Ok = FAKS.DispatchReplayLine(Line);
    if (StatusPanel) {
      StatusPanel(0, std::to_string(FAKS.incount.load()));
      StatusPanel(2, AKSReplayProgress(FPosition, FSize));
    }
    if (!Ok && Memo) Memo("*** ERROR ProcessPacket *** " + Line);
    // The time is checked after the dispatch, so a turn gets through at least one line even when
    // SliceMs is 0.
    const auto Spent = std::chrono::steady_clock::now() - Start;
    if (std::chrono::duration_cast<std::chrono::milliseconds>(Spent).count() >= SliceMs) {
      // Back to the event loop: clicks, painting and the feed go on.
      Schedule();
      return;
    }
  }
  if (FCaption == "STOPPING") {
    CloseFile();
    SetCaption("Replay");
  }
}
