#pragma once
// Replay of a stored raw supplier-feed log through the dispatcher, on the
// main thread. The state is the caption of the window's "Replay" button:
// "Replay" (idle) -> "PAUSE" (running) <-> "RESUME" (paused); "PAUSE" or
// "RESUME" -> "STOPPING" (abort asked) -> "Replay"; "PAUSE" -> "Replay" at
// the end of the file.
//
// The play loop is an event-loop step: each turn reads and dispatches lines
// for about SliceMs and then returns to the event loop, so the button's
// clicks reach the running replay; no nested loop runs. The replay reads
// the file itself, line by line, and never touches the socket's input
// buffer, so a replay while connected does not mix the two feeds. Its lines
// are neither relayed nor written to the raw log.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

class TfrmAKS;
class IUserPrompts;

// The client's line limit (TfrmAKS::kMaxIncompleteLine).
inline constexpr size_t kAKSMaxLine = 16u << 20;

inline constexpr const char* kAKSReplayTitle = "Open AKS replay file";
inline constexpr const char* kAKSReplayFilter = "Log Files (*.log);;All Files (*.*)";

// The last status panel during a replay: Position "/" Size (both in whole
// blocks of 128 bytes), " (", the share read with 2 decimals, "%)".
std::string AKSReplayProgress(uint64_t Position, uint64_t Size);

class TAKSReplay : public QObject {
 public:
  explicit TAKSReplay(TfrmAKS& AKS, QObject* Parent = nullptr);
  ~TAKSReplay() override;
  TAKSReplay(const TAKSReplay&) = delete;
  TAKSReplay& operator=(const TAKSReplay&) = delete;

  IUserPrompts* Prompts = nullptr;  // the file dialog and "Abort Replay?"
  std::string Folder;               // where the file dialog starts
  int32_t SliceMs = 20;             // work of one turn before the event loop runs
  // The longest line dispatched; a longer one is dropped with an error-log
  // line, as the client drops one it receives.
  size_t MaxLine = kAKSMaxLine;
  // Window ports (main thread): the button's caption, a status panel, the
  // Log memo.
  std::function<void(const std::string& Caption)> CaptionChanged;
  std::function<void(int Panel, const std::string& Text)> StatusPanel;
  std::function<void(const std::string& Line)> Memo;

  // The button's click and its right mouse button.
  void Replay();
  void btnReplayMouseDown();

  const std::string& Caption() const { return FCaption; }
  // The caption, in upper case, is not "REPLAY".
  bool Active() const;
  bool FileOpen() const { return FFile != nullptr; }
  uint64_t LinesRead() const { return FLines; }

 private:
  void SetCaption(const std::string& Caption);
  bool OpenFile(const std::string& Name);
  void CloseFile();
  void Schedule();
  void Step();
  bool ReadLine(std::string& Line);

  TfrmAKS& FAKS;
  std::string FCaption = "Replay";
  std::FILE* FFile = nullptr;
  uint64_t FSize = 0;
  uint64_t FPosition = 0;
  uint64_t FLines = 0;
  size_t FOverlong = 0;  // characters of the line just read past MaxLine
  QTimer FStepTimer;
};
