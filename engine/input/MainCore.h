// The non-window part of the main window: the feed pump that drains the feed
// buffer through the record decoder every 125 ms, the dispatch of the
// decoder's result codes, the session watch around each record (run change,
// automatic layout template, track switch, checkered-to-green and cold
// closes), record injection and the four refresh groups. Windows and the
// session store plug in through hooks; questions to the user go through
// IUserPrompts.
#pragma once

#include "engine/input/PeriodicTimer.h"
#include "platform/prompts/UserPrompts.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TInputThread;
class DbTransaction;

// The record decoder as the pump drives it. Called with FeedBufferLock held.
class IFeedDecoder {
 public:
  virtual ~IFeedDecoder() = default;
  virtual int32_t ProcessInput(std::string& Buffer) = 0;
  // Characters of the buffer not decoded yet.
  virtual size_t PendingLength(const std::string& Buffer) const = 0;
  // Drops decoded text from the front of the buffer (before the buffer is
  // changed other than by appending).
  virtual void ReleaseBuffer(std::string& Buffer) = 0;
  virtual std::string StatsMessage() const = 0;
  virtual int32_t InCount() const { return 0; }
  // "Reset Input": the received-records counter back to 0.
  virtual void ResetInCount() {}
  // The "$T - Track Definition" record filter.
  virtual bool TrackDefinitionFilter() const = 0;
  virtual void SetTrackDefinitionFilter(bool On) = 0;
  // Forgets the last run record, so that the next one counts as new even
  // when its text is the same (a cleared session starts over).
  virtual void ForgetLastRun() {}
};

enum class TRefreshGroup { Laps, BestLaps, Splits, Crossings, TeamCar };

// Checked states of the main window's options that the pump reads.
struct TPumpOptions {
  bool UseThread = false;     // "Use ProcessInputThread"
  bool MergePitLane = false;  // "Merge Pit Lane"
  bool AutoTemplate = false;  // automatic layout template
  bool SortByQRank = false;
  bool MonitorSteering = false;
  bool IgnoreNewSessionPrompt = false;  // "Ignore New Session Prompt"
  bool CalculateQRollingLapAverage = false;
  bool ResetOnNewSession = false;  // "Reset on NewSession"
};

// What the pump asks of the rest of the program. Every hook may be left
// empty; a hook may throw, which the guarded step reports and survives.
struct TMainHooks {
  // Session lifecycle (main thread).
  std::function<void(bool AddRunTime)> CloseSession;
  std::function<void()> ClearData;
  // The windows' part of a session clear: before the model is cleared (the
  // primary map holds its drawing, graph windows drop their cars) and after
  // it (the grids are emptied, the primary map reloads its track file when
  // asked and redraws, the analysis windows drop their tables and crossings).
  std::function<void()> ClearWindowsBefore;
  std::function<void(bool ReloadTrackFile)> ClearWindowsAfter;
  std::function<void(bool NewSession)> UpdateTrackDefinition;
  std::function<bool()> SectionsSaved;
  // Layout templates: the menu item names "mnuRaceOval", "mnuPracticeRoad" ...
  std::function<bool(const std::string& Item)> TemplateChecked;
  std::function<void(const std::string& Item)> LoadTemplate;
  // Orders of the model.
  std::function<int32_t()> BiggestMover;
  std::function<void(bool MergePitLane)> UpdateOverallOrder;
  std::function<void()> UpdateLapsLed;
  std::function<void()> RecalculateQRollingLapAverage;
  // Windows.
  std::function<std::string()> TrackMapFile;
  std::function<void(const std::string& ControlLine, const std::string& SecondLine)> SetMapControlLines;
  std::function<void(int Columns)> SetLiveSectionsColumns;
  std::function<int()> LiveSectionsColumns;  // the live sections grid's column count
  std::function<void(bool WithApplication)> SetupLiveSectionsColumns;
  std::function<void()> SizeLiveSectionsColumns;
  std::function<void()> LoadGridLayout;
  std::function<void()> SaveTrackDefinition;  // the primary track map's track file
  std::function<void()> RedrawPrimaryMap;
  std::function<void()> RebuildScoreboards;
  std::function<void()> RefreshTrackEditor;     // the setup dialog's track editor page, when shown
  std::function<void()> UpdateTimeLineButtons;  // the time line audit window, when shown
  std::function<void()> FillClassesSubMenus;
  std::function<void(int32_t CarIndex)> MovePittingCarToEnd;
  std::function<void(int32_t CarIndex)> BlendCar;
  std::function<bool()> ExcelLinkExists;
  std::function<bool()> ExcelGapAhead;
  std::function<void()> ExcelUpdateNewLaps;
  std::function<void(int32_t InCount)> ShowInCount;
  std::function<void(const std::string& Text)> ShowMapBanner;
  // Replay (main thread): pause/resume by the Play command, and the window
  // juggling around the new-session question.
  std::function<void()> TogglePlay;
  std::function<void()> HideMapsForPrompt;
  std::function<void()> RestoreMapsAfterPrompt;
  // Status timer.
  std::function<void(bool MergePitLane)> SetDecoderMergePitLane;
  std::function<std::string()> SupplierSocketText;  // caption text of the supplier socket, "" when connected
  std::function<void()> FixMap;
  std::function<void(size_t Length)> ShowFeedBufferLength;
  std::function<void(const std::string& Number)> ShowPostPitCar;  // when its box has no focus
  // One session-database transaction per drain; by default a transaction on
  // the session database. The steps that may switch or close the database
  // (session close, clear, track switch) run between two transactions. A
  // drain whose commit fails keeps its writes: the next drain makes them
  // again (in the database they were made for), so no row is lost while the
  // disk is full; the failure is announced once, and so is the first
  // commit that stores the kept rows.
  std::function<void()> BeginDrain;
  std::function<void()> EndDrain;
};

class TfrmMain;

// Keeps the feed pump from draining FeedBuffer while a session snapshot is
// requested and loaded; the live lines that arrive meanwhile wait in the
// buffer and are decoded on top of the loaded snapshot afterwards. However the
// transfer ends (loaded, aborted, the connection closed before the snapshot
// was complete, a failure, the transfer's owner destroyed) ending or
// destroying the pause frees the pump, exactly once: a drain begun after the
// pause ended keeps its own busy flag.
class TPumpPause {
 public:
  TPumpPause() = default;
  // Takes the pump's busy flag, waiting up to WaitMs for a drain that runs on
  // the processing thread; Active() is false when that drain did not end.
  explicit TPumpPause(TfrmMain& Main, int WaitMs = 2000);
  TPumpPause(TPumpPause&& Other) noexcept : FMain(Other.FMain) { Other.FMain = nullptr; }
  TPumpPause& operator=(TPumpPause&& Other) noexcept;
  TPumpPause(const TPumpPause&) = delete;
  TPumpPause& operator=(const TPumpPause&) = delete;
  ~TPumpPause() { End(); }

  bool Active() const { return FMain != nullptr; }
  void End();

 private:
  TfrmMain* FMain = nullptr;
};

class TfrmMain : public QObject {
 public:
  explicit TfrmMain(IFeedDecoder* Decoder, QObject* Parent = nullptr);
  ~TfrmMain() override;

  TMainHooks Hooks;
  TPumpOptions Options;
  // While the session database cannot be written, the rows kept so far are
  // written again once per StoreRetryMs (by StoreClockMs, a steady clock
  // unless a test sets one), not with every drain: between the tries a
  // drain adds only its own rows to the transaction that holds them.
  int64_t StoreRetryMs = 5000;
  std::function<int64_t()> StoreClockMs;
  IUserPrompts* Prompts = nullptr;
  TInputThread* InputThread = nullptr;  // the feed input thread, when one exists
  std::string AppTitle = "Korvane V&K Analysis Module (ORVA Vestral)";

  // Replay state the dispatch reads.
  bool ReplayPlaying = false;  // the Play command is enabled
  bool FastReplay = false;     // a file is open and the speed is 99

  // The feed pump timer, 125 ms.
  TSVATimer tmrProcessInput;

  void ProcessInputTimer();
  // The dispatch. With StepMs above 0 it ends once it has decoded for that
  // long, commits what it decoded and, when the buffer still holds a record,
  // runs again from the event loop: a fast feed never keeps the main thread
  // from its other work. The windows that follow the drain refresh after the
  // step that empties the buffer and, while a backlog lasts, once per
  // kRefreshEveryMs, not after every step. 0 drains the whole buffer.
  void ProcessInString(int64_t StepMs = 0);
  // The pump timer's step for the dispatch: its decoding per turn of the
  // event loop. A refresh due after a step that decoded for most of it and
  // left records runs in the next turn, on its own.
  static constexpr int64_t kDrainStepMs = 12;
  // While a backlog is decoded in steps, the drain's windows refresh at most
  // this often (by DrainClock), as the pump timer's tick refreshes them.
  static constexpr int64_t kRefreshEveryMs = 125;
  // A step that ended with records left: the next one is due (one at a
  // time; the pump timer's tick leaves it to that step).
  bool NextStepDue() const { return FNextStep.isActive(); }
  // The windows' refresh waits for a later step of the drain.
  bool RefreshOwed() const { return FRefreshOwed; }
  // The dispatch's clock for its step and its refreshes, in milliseconds
  // (empty: the steady clock).
  std::function<int64_t()> DrainClock;
  void InjectRecord(const std::string& Line);
  // The status timer's work, once a second.
  void StatusTimer();

  // The optional processing thread: decodes only, dispatches nothing.
  void StartProcessInputThread();
  void StopProcessInputThread();
  bool ProcessInputThreadActive() const { return FProcessThread.joinable(); }
  void ProcessInputThreadRun();  // one run of its loop
  IFeedDecoder* Decoder() const { return FDecoder; }

  // Refresh groups: windows register what they do; a group runs its members
  // in registration order.
  void RegisterRefresh(TRefreshGroup Group, std::function<void()> Member);
  // A group's refresh as parts for a caller that runs them one a turn (the
  // display timer): the first takes down the group's flag (and, in a race,
  // updates the laps led of the lap group), then one part a member. The
  // Refresh...Windows calls below run the same parts at once.
  std::vector<std::function<void()>> RefreshParts(TRefreshGroup Group);
  void RefreshLapWindows();
  void RefreshBestLapWindows();
  void RefreshSplitWindows();
  void RefreshCrossingWindows();
  // The team car changed: the windows that follow it take the new one.
  void RefreshTeamCarWindows();

  // While a user's statement writes the session database's file on a
  // connection of its own (SQLite lets one connection write at a time), the
  // pump goes on decoding and the store writes on a copy of the file in
  // memory. HoldSessionWrites makes the copy in steps, with Turn between
  // them (false stops it: Stopped is set), and puts the store on it, the
  // pump paused for the last step only; false when the store cannot be held
  // (its writes fail and are kept, the database has no file, the pump does
  // not stop). ReleaseSessionWrites writes what the store wrote meanwhile
  // into the file, in order, at once, or at the start of the next drain
  // while one runs.
  bool HoldSessionWrites(const std::function<bool()>& Turn, bool* Stopped = nullptr);
  void ReleaseSessionWrites();
  bool SessionWritesHeld() const { return FHeld.Active; }

  // The dispatch busy flag, tested and set in one step.
  bool ProcessingInput() const { return FProcessingInput.load(); }
  bool TryBeginProcessing();
  void EndProcessing();

  // Announcements, newest first, and the banner.
  void AddAnnouncement(const std::string& Text, bool Banner = true);
  const std::deque<std::string>& Announcements() const { return FAnnouncements; }
  void ClearAnnouncements() {
    FAnnouncements.clear();
    if (OnAnnouncementsCleared) OnAnnouncementsCleared();
  }
  // The main window's list follows the lines (main thread).
  std::function<void(const std::string& Text, bool Banner)> OnAnnouncement;
  std::function<void()> OnAnnouncementsCleared;
  const std::string& BannerText() const { return FBanner; }
  // The banner alone (state texts of the session transfer).
  void SetBannerText(const std::string& Text) { FBanner = Text; }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Text) { FCaption = Text; }

  bool SessionSeen = false;
  bool MapFixPending = false;
  int32_t BiggestMoverIndex = -1;
  std::vector<std::string> PendingTimeCards;

  // Figures of the last drains (for the benchmark): decoded records and the
  // longest drain in microseconds.
  uint64_t DrainCount() const { return FDrains; }
  int64_t LongestDrainUs() const { return FLongestDrainUs; }
  // Runs around each guarded step of the dispatch and each decode (it calls
  // the work it is given once) with the step's name: a measuring tool's hook.
  std::function<void(const char* Step, const std::function<void()>& Work)> StepScope;

 private:
  struct TStart;
  bool Guard(const char* Step, const std::function<void()>& Work);
  int32_t Decode();
  void RunChangeStep(TStart& S, bool& Cleared, bool& EndLoop);
  void AutoTemplateStep(TStart& S);
  void TrackDefinitionStep(TStart& S, bool Cleared, int32_t& Code);
  void CheckeredToGreenStep(TStart& S);
  void ColdStep(TStart& S);
  void ActOnCode(int32_t Code, bool& CarsChanged);
  int64_t DrainNow() const;
  // The end of a drain's step, after its last record: the derived state and
  // the order by qualifying rank, the windows' refresh when Refresh, the
  // failure announcements and the commit.
  void EndDrainStep(bool CarsChanged, bool Refresh);
  // What follows the drain in the windows: the crossing and lap windows, the
  // best laps, the classes' menus, the spreadsheet's new laps, the count.
  void RefreshAfterDrain();
  void AnnounceFeedMessage();
  // A run of SectionLog rows that could not be written, told once.
  void AnnounceSectionLogFailures();
  void CarResult(int32_t Index, bool& CarsChanged);
  void LineCrossing(int32_t Index);
  void WriteSessionFinished(const std::string& RememberedStatus);
  std::string SessionTail();
  void NewInputLog();
  // Runs Work outside the drain's transaction.
  void OutsideDrain(const char* Step, const std::function<void()>& Work);
  void BeginDrainTransaction();
  // Force: commit now (the drain's transaction ends, as before a session
  // change or at the end); else a drain while the store fails keeps its
  // transaction open until the next try is due.
  void EndDrainTransaction(bool Force = true);
  int64_t StoreNowMs() const;
  // The store back on the file and its held writes written into it; where
  // that fails they are kept like the rows of a failed commit, for this
  // drain's transaction, or written at once (WriteNow).
  void EndHeldWrites(bool WriteNow);
  struct THeld {
    bool Active = false;
    bool ReleaseDue = false;  // the statement ended while a drain ran
    std::string File;
    uint64_t Opening = 0;
  } FHeld;
  bool FDrainEnds = false;  // the pump's own end of a drain is running

  IFeedDecoder* FDecoder;
  std::unique_ptr<DbTransaction> FDrainTx;
  struct TKeptWrites;
  std::unique_ptr<TKeptWrites> FKept;
  bool FInDrain = false;
  std::thread FProcessThread;
  std::atomic<bool> FProcessThreadStop{false};
  std::atomic<bool> FProcessingInput{false};
  // The next step of a drain that stopped with records left.
  QTimer FNextStep;
  // Crossings decoded since their windows last refreshed: they refresh once
  // for all of them.
  bool FCrossingsPending = false;
  // Since the windows last refreshed after a drain: a step left their
  // refresh to a later one, when it last ran (DrainNow), and the class count
  // at the start of the drain that refreshes next.
  bool FRefreshOwed = false;
  bool FRefreshNext = false;  // the next turn of FNextStep refreshes them
  bool FRefreshedOnce = false;
  int64_t FRefreshedMs = 0;
  size_t FRefreshClasses = 0;
  std::deque<std::string> FAnnouncements;
  std::string FBanner;
  std::string FCaption;
  std::function<void(const std::string&)> FPreviousStoreAnnouncements;
  std::vector<std::function<void()>> FGroups[5];
  uint64_t FDrains = 0;
  int64_t FLongestDrainUs = 0;
};
