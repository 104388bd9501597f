#include "engine/input/MainCore.h"

#include <QTimer>

#include "engine/input/InputText.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "common/Cp1252.h"
#include "common/DateTime.h"
#include "common/StringHelpers.h"
#include "common/Numeric.h"
#include "common/Tokens.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DerivedState.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/SectionTimes.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "model/Settings.h"
#include "model/TrackOrder.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"

#include <QDateTime>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

using namespace InputText;

namespace {

// The session as one pass of the dispatch sees it, read under the lock.
struct TNow {
  std::string SessionCode, RunType, TrackStatus, EventName, RunName, Series, TrackDefinition;
  int32_t RunNr = 0;
  bool OvalTrack = false;
  int32_t SectionSum = 0;
  size_t Classes = 0;
};

TNow ReadNow() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TNow N;
  N.SessionCode = LiveSession.SessionCode;
  N.RunType = LiveSession.RunType;
  N.TrackStatus = LiveSession.TrackStatus;
  N.EventName = LiveSession.EventName;
  N.RunName = LiveSession.RunName;
  N.Series = LiveSession.Series;
  N.RunNr = LiveSession.RunNr;
  N.TrackDefinition = TrackData.TrackDefinition;
  N.OvalTrack = TrackData.OvalTrack;
  N.SectionSum = TrackData.LSections + TrackData.SPSections + TrackData.SSections;
  N.Classes = ClassList.size();
  return N;
}

// The track went cold: to "COLD" from any other known status, or to "C" (the
// input thread's silent-feed status) from any other known status.
bool WentCold(const std::string& Was, const std::string& Now) {
  return (!Was.empty() && Was != "COLD" && Now == "COLD") || (!Was.empty() && Was != "C" && Now == "C");
}

// The announcement text of a decoder message: what follows its first "->",
// or the message from its third character when it has none.
std::string MessageText(const std::string& Message) {
  const size_t Arrow = Message.find("->");
  const size_t From = Arrow == std::string::npos ? 2 : Arrow + 2;
  return From < Message.size() ? Message.substr(From) : std::string();
}

bool StartsWithAny(const std::string& S, const char* Letters) {
  return !S.empty() && std::string(Letters).find(S[0]) != std::string::npos;
}

}  // namespace

struct TfrmMain::TStart {
  std::string SessionCode, RunType, TrackDefinition, TrackStatus;
  int32_t RunNr = 0;
  bool OvalTrack = false;
  int32_t SectionSum = 0;
  size_t Classes = 0;
};

// Writes of drains whose commit failed, by the database they belong to.
struct TfrmMain::TKeptWrites {
  struct TLog {
    DbWriteLog Log;
    std::string File;
    uint64_t Opening = 0;  // SessionDatabaseOpening() when they were made
  };
  TLog Current;                 // of the open database: the drain's own, after what earlier drains kept
  std::vector<TLog> Elsewhere;  // of databases the session has left since
  bool ReplayFailed = false;    // the kept writes could not be made again in this drain
  bool Announced = false;       // the failure was announced; the first success is announced too
  int64_t NextTryMs = 0;        // while failing: when the kept writes are next tried
  uint64_t FailedOpening = 0;   // the opening of the database whose commit failed last
  bool Holding = false;         // the drain transaction is kept open until then
  int64_t ElsewhereTryMs = 0;   // when the writes of the databases left are next tried
  size_t Pending() const {
    size_t n = Current.Log.Size();
    for (const TLog& L : Elsewhere) n += L.Log.Size();
    return n;
  }
};

namespace {

std::string AnnouncedAt() { return " @ " + FormatDateTime("yyyy-mm-dd h:nn:ss", Now()); }

}  // namespace

TfrmMain::TfrmMain(IFeedDecoder* Decoder, QObject* Parent)
    : QObject(Parent), tmrProcessInput(this), FDecoder(Decoder), FKept(std::make_unique<TKeptWrites>()) {
  ConnectSessionStore();  // what the pump decodes is stored in the session database
  FPreviousStoreAnnouncements = SetStoreAnnouncementSink([this](const std::string& Text) { AddAnnouncement(Text); });
  tmrProcessInput.SetInterval(125);
  tmrProcessInput.SetThreadPriority(TSVATimer::TThreadPriority::Higher);
  tmrProcessInput.SetOnTimer([this](TSVATimer*) { ProcessInputTimer(); });
  // A real timer, not a posted call (as a zero timer is), since posted calls
  // one after another keep the timers waiting.
  FNextStep.setSingleShot(true);
  FNextStep.setTimerType(Qt::PreciseTimer);
  FNextStep.setInterval(1);
  connect(&FNextStep, &QTimer::timeout, this, [this] { ProcessInputTimer(); });
  Hooks.BiggestMover = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return ::BiggestMover();
  };
  Hooks.UpdateOverallOrder = [](bool MergePitLane) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateTrackOrder(MergePitLane);
  };
  // The session database is used by one thread at a time, under
  // FeedBufferLock, like the model: the input thread posts its run rows
  // under it too.
  Hooks.BeginDrain = [this] { BeginDrainTransaction(); };
  Hooks.EndDrain = [this] { EndDrainTransaction(!FDrainEnds); };
}

TfrmMain::~TfrmMain() {
  tmrProcessInput.SetEnabled(false);
  StopProcessInputThread();
  if (FDrainTx) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    try {
      EndDrainTransaction();
    } catch (...) {
    }
    FDrainTx.reset();
  }
  if (FHeld.Active) EndHeldWrites(true);
  if (const size_t Lost = FKept->Pending()) {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** " + std::to_string(Lost) + " writes to the session database were never stored");
  }
  SetStoreAnnouncementSink(std::move(FPreviousStoreAnnouncements));
}

int64_t TfrmMain::StoreNowMs() const {
  if (StoreClockMs) return StoreClockMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TfrmMain::BeginDrainTransaction() {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  TKeptWrites& K = *FKept;
  if (FHeld.ReleaseDue && !FDrainTx) EndHeldWrites(false);
  if (FDrainTx && K.Holding) {
    // The transaction kept open since a drain while the store fails: this
    // drain's writes join it, unless the database was closed meanwhile.
    K.Holding = false;
    if (FDrainTx->Active() && SessionDatabase && SessionDatabase->IsOpen() &&
        SessionDatabase->TransactionDepth() >= 1 && K.Current.Opening == SessionDatabaseOpening()) {
      SessionDatabase->SetWriteLog(&K.Current.Log);
      return;
    }
    FDrainTx.reset();
    K.ReplayFailed = false;
  }
  if (FDrainTx || !SessionDatabase || !SessionDatabase->IsOpen()) return;
  const std::string File = SessionDatabase->FileName();
  const uint64_t Opening = SessionDatabaseOpening();
  if (!K.Current.Log.Empty() && K.Current.Opening != Opening) {
    // The session database was opened again since the writes were kept.
    // Opened with its rows, the same file takes them in this drain.
    if (K.Current.File != File) {
      K.Elsewhere.push_back(std::move(K.Current));
      K.Current = TKeptWrites::TLog{};
      K.ElsewhereTryMs = 0;  // tried at once, then as the retries go
    } else if (SessionDatabaseOpenedEmptied()) {
      {
        std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
        DebugLog("*** " + std::to_string(K.Current.Log.Size()) + " kept writes to " + File +
                 " dropped: the database was emptied for a new session");
      }
      K.Current = TKeptWrites::TLog{};
      K.Announced = K.Pending() > 0;
    }
  }
  // Writes kept for databases the session has left go to their own files
  // (while the store fails, when a try is due).
  const bool TryDue = StoreNowMs() >= K.ElsewhereTryMs;
  for (auto It = K.Elsewhere.begin(); TryDue && It != K.Elsewhere.end();) {
    try {
      DbDatabase Other("Kept", It->File);
      Other.Open(DbOpenMode::Shared);
      DbTransaction Tx(Other);
      Other.ReplayWrites(It->Log);
      Tx.Commit();
      It = K.Elsewhere.erase(It);
    } catch (...) {
      K.ElsewhereTryMs = StoreNowMs() + StoreRetryMs;
      ++It;
    }
  }
  DbWriteLog Pending = std::move(K.Current.Log);
  K.Current.Log.Clear();
  K.Current.File = File;
  K.Current.Opening = Opening;
  K.ReplayFailed = false;
  // While the store fails the transaction holds every kept row until its
  // commit: no page of it goes to the disk before (a full disk refuses it).
  if (K.Announced && K.FailedOpening == Opening) {
    try {
      SessionDatabase->Execute("PRAGMA cache_spill=OFF");
    } catch (...) {
    }
  }
  FDrainTx = std::make_unique<DbTransaction>(*SessionDatabase);
  SessionDatabase->SetWriteLog(&K.Current.Log);
  if (Pending.Empty()) return;
  try {
    SessionDatabase->ReplayWrites(Pending);
  } catch (...) {
    // Not all kept writes could be made: this drain is rolled back at its
    // end, and everything is kept, in order, for the next one.
    SessionDatabase->SetWriteLog(nullptr);
    FDrainTx.reset();
    K.Current.Log = std::move(Pending);
    K.ReplayFailed = true;
    FDrainTx = std::make_unique<DbTransaction>(*SessionDatabase);
    SessionDatabase->SetWriteLog(&K.Current.Log);
  }
}

void TfrmMain::EndDrainTransaction(bool Force) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (!FDrainTx) return;
  TKeptWrites& K = *FKept;
  if (!Force && K.Announced && !K.ReplayFailed && K.FailedOpening == K.Current.Opening &&
      K.Current.Opening == SessionDatabaseOpening() && StoreNowMs() < K.NextTryMs && FDrainTx->Active()) {
    // The store failed lately: the rows stay in the open transaction, and
    // the next drain adds its own to them, until a try is due.
    // Writes made between the drains (the input thread's run rows) join
    // the log too.
    K.Holding = true;
    return;
  }
  K.Holding = false;
  std::unique_ptr<DbTransaction> Tx = std::move(FDrainTx);
  const std::string File = K.Current.File;
  if (SessionDatabase) SessionDatabase->SetWriteLog(nullptr);
  std::string Failure;
  try {
    if (K.ReplayFailed) throw DbError("the rows kept from earlier could not be written again");
    Tx->Commit();
    K.Current.Log.Clear();
  } catch (const std::exception& E) {
    Failure = E.what();
  }
  if (!Failure.empty()) {
    try {
      Tx->Rollback();
    } catch (...) {
    }
    K.NextTryMs = StoreNowMs() + StoreRetryMs;
    K.FailedOpening = K.Current.Opening;
    if (!K.Announced) {
      K.Announced = true;
      {
        std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
        DebugLog("*** Session database " + File + " could not be written: " + Failure);
      }
      AddAnnouncement("ERROR: Session database " + File + " could not be written (" + Failure +
                      "): its rows are kept and written again every " + std::to_string(StoreRetryMs / 1000) +
                      " s until they are stored" + AnnouncedAt());
    }
    return;
  }
  if (K.Announced && K.Pending() == 0) {
    K.Announced = false;
    {
      std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
      DebugLog("*** Session database " + File + " written again: the kept rows are stored");
    }
    AddAnnouncement("Session database " + File + " is written again: the kept rows are stored" + AnnouncedAt());
    // Large transactions may spill their pages to the disk again.
    try {
      if (SessionDatabase && SessionDatabase->IsOpen()) SessionDatabase->Execute("PRAGMA cache_spill=ON");
    } catch (...) {
    }
  }
}

void TfrmMain::OutsideDrain(const char* Step, const std::function<void()>& Work) {
  if (FInDrain && Hooks.EndDrain) Guard("EndDrain", Hooks.EndDrain);
  Guard(Step, Work);
  if (FInDrain && Hooks.BeginDrain) Guard("BeginDrain", Hooks.BeginDrain);
}

bool TfrmMain::TryBeginProcessing() {
  bool Expected = false;
  return FProcessingInput.compare_exchange_strong(Expected, true);
}

void TfrmMain::EndProcessing() { FProcessingInput.store(false); }

bool TfrmMain::HoldSessionWrites(const std::function<bool()>& Turn, bool* Stopped) {
  if (Stopped) *Stopped = false;
  const auto Usable = [this] {
    const TKeptWrites& K = *FKept;
    return !FHeld.Active && SessionDatabase && SessionDatabase->IsOpen() && K.Pending() == 0 && !K.Announced &&
           !K.Holding;
  };
  // The copy's pages, a megabyte at a time, between the drains: what
  // the store writes meanwhile follows into the pages copied.
  constexpr int kPagesPerStep = 256;
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (!Usable() || !SessionDatabase->StepHoldCopy(kPagesPerStep)) {
        if (SessionDatabase) SessionDatabase->DropHoldCopy();
        return false;
      }
      const int Left = SessionDatabase->HoldCopyLeft();
      if (Left >= 0 && Left <= kPagesPerStep) break;
    }
    if (!Turn()) {
      if (Stopped) *Stopped = true;
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      if (SessionDatabase) SessionDatabase->DropHoldCopy();
      return false;
    }
  }
  // The last pages with no drain between them and the store's move.
  TPumpPause Pause(*this);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (!Pause.Active() || FDrainTx || !Usable() || !SessionDatabase->HoldWrites()) {
    if (SessionDatabase) SessionDatabase->DropHoldCopy();
    return false;
  }
  FHeld.Active = true;
  FHeld.ReleaseDue = false;
  FHeld.File = SessionDatabase->FileName();
  FHeld.Opening = SessionDatabaseOpening();
  return true;
}

void TfrmMain::ReleaseSessionWrites() {
  if (!FHeld.Active) return;
  TPumpPause Pause(*this);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  if (Pause.Active() && !FDrainTx) {
    EndHeldWrites(true);
  } else {
    // A drain runs on the copy: the next one's start, or the status
    // timer's next turn, writes the file.
    FHeld.ReleaseDue = true;
  }
}

void TfrmMain::EndHeldWrites(bool WriteNow) {
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FHeld.Active = false;
  FHeld.ReleaseDue = false;
  bool Closed = false;
  DbWriteLog Held = SessionDatabase ? SessionDatabase->EndHold(&Closed) : DbWriteLog();
  if (Held.Empty()) return;
  TKeptWrites& K = *FKept;
  const bool Here = SessionDatabase && SessionDatabase->IsOpen() && SessionDatabase->FileName() == FHeld.File;
  if (Here && Closed && SessionDatabaseOpening() != FHeld.Opening && SessionDatabaseOpenedEmptied()) {
    std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
    DebugLog("*** " + std::to_string(Held.Size()) + " held writes to " + FHeld.File +
             " dropped: the database was emptied for a new session");
    return;
  }
  if (!Here) {
    // Written into their own file with the writes kept for databases the
    // session has left.
    K.Elsewhere.push_back(TKeptWrites::TLog{std::move(Held), FHeld.File, FHeld.Opening});
    K.ElsewhereTryMs = 0;
    return;
  }
  if (!Closed && K.Current.Log.Empty()) {
    // Into the file at once. A write the statement left no place for (it
    // dropped a table the store writes, say) is left out; the rest go in.
    try {
      DbTransaction Tx(*SessionDatabase);
      const size_t Skipped = SessionDatabase->ReplayWrites(Held, true);
      Tx.Commit();
      if (Skipped) {
        std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
        DebugLog("*** " + std::to_string(Skipped) + " writes to " + FHeld.File +
                 " left out: the statement run meanwhile changed what they write");
      }
      return;
    } catch (...) {
      // Kept below, as the rows of a drain whose commit failed.
    }
  }
  // Before what the store kept since (a drain of the reopened file whose
  // commit failed), as the kept writes of the open database.
  Held.Append(K.Current.Log);
  K.Current.Log = std::move(Held);
  K.Current.File = FHeld.File;
  K.Current.Opening = SessionDatabaseOpening();
  if (!WriteNow) return;
  try {
    BeginDrainTransaction();
    EndDrainTransaction();
  } catch (...) {
    // Kept: the next drain writes them.
  }
}

TPumpPause::TPumpPause(TfrmMain& Main, int WaitMs) {
  const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  for (;;) {
    if (Main.TryBeginProcessing()) {
      FMain = &Main;
      return;
    }
    if (std::chrono::steady_clock::now() >= Until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TPumpPause& TPumpPause::operator=(TPumpPause&& Other) noexcept {
  if (this != &Other) {
    End();
    FMain = Other.FMain;
    Other.FMain = nullptr;
  }
  return *this;
}

void TPumpPause::End() {
  if (!FMain) return;
  TfrmMain* Main = FMain;
  FMain = nullptr;
  Main->EndProcessing();
}

bool TfrmMain::Guard(const char* Step, const std::function<void()>& Work) {
  try {
    if (StepScope)
      StepScope(Step, Work);
    else
      Work();
    return true;
  } catch (...) {
    FCaption = std::string("Error in ") + Step;
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog(std::string("*** Error in ") + Step);
    return false;
  }
}

void TfrmMain::AddAnnouncement(const std::string& Text, bool Banner) {
  FAnnouncements.push_front(Text);
  if (Banner) FBanner = Text;
  if (OnAnnouncement) OnAnnouncement(Text, Banner);
}

// ---------------------------------------------------------------- pump

void TfrmMain::ProcessInputTimer() {
  // A drain already goes on in steps: a second chain of steps would run its
  // steps in the same turns of the event loop as the first, and the other
  // timers and the window events would wait for all of them.
  if (FNextStep.isActive()) return;
  try {
    const auto Pending = [this] {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      return FDecoder->PendingLength(FeedBuffer);
    };
    // The windows' refresh that a step of decoding left to a turn of its
    // own, or that a drain in steps still owes after losing its next step
    // (the pump was paused, the buffer emptied meanwhile).
    const auto RefreshOwedNow = [this] {
      if (!FRefreshOwed || !TryBeginProcessing()) return;
      if (Hooks.BeginDrain) Guard("BeginDrain", Hooks.BeginDrain);
      FInDrain = true;
      EndProcessing();
      EndDrainStep(false, true);
    };
    if (FRefreshNext) {
      FRefreshNext = false;
      RefreshOwedNow();
      // The decoding goes on in the next turn.
      if (Pending() > 5 && !Options.UseThread) FNextStep.start();
      return;
    }
    if (Pending() > 5 && !ProcessingInput()) {
      if (Options.UseThread) {
        if (!ProcessInputThreadActive()) StartProcessInputThread();
      } else {
        ProcessInString(kDrainStepMs);
      }
    } else {
      RefreshOwedNow();
    }
  } catch (...) {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** Error in ProcessingInString");
  }
}

int32_t TfrmMain::Decode() {
  try {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    return FDecoder->ProcessInput(FeedBuffer);
  } catch (...) {
    FCaption = "Error in ProcessInput";
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** Error in ProcessInput");
    return -1;
  }
}

int64_t TfrmMain::DrainNow() const {
  if (DrainClock) return DrainClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TfrmMain::ProcessInString(int64_t StepMs) {
  if (!TryBeginProcessing()) return;
  // The busy flag is cleared on every way out, a failure included, and only
  // once: after the drain has freed it, another drain (the processing
  // thread's, a snapshot request) may hold it.
  struct TClear {
    TfrmMain* M;
    ~TClear() {
      if (M) M->EndProcessing();
    }
  } ClearOnExit{this};

  const auto Started = std::chrono::steady_clock::now();
  const int64_t StepStart = DrainNow();
  const TNow First = ReadNow();
  TStart S;
  S.SessionCode = First.SessionCode;
  S.RunNr = First.RunNr;
  S.RunType = First.RunType;
  S.TrackDefinition = First.TrackDefinition;
  S.TrackStatus = First.TrackStatus;
  S.OvalTrack = First.OvalTrack;
  S.SectionSum = First.SectionSum;
  S.Classes = First.Classes;
  if (!FRefreshOwed) {
    // What the refresh after this drain compares with: a step that left the
    // refresh to a later one keeps what its drain began with.
    ExcelExportPending = false;
    FRefreshClasses = First.Classes;
  }
  bool Cleared = false, CarsChanged = false;

  if (Hooks.BeginDrain) Guard("BeginDrain", Hooks.BeginDrain);
  FInDrain = true;
  int32_t Code = -1;
  bool More = false;  // the step ended with records left
  for (;;) {
    if (StepScope)
      StepScope("Decode", [&] { Code = Decode(); });
    else
      Code = Decode();
    bool EndLoop = false;
    Guard("NewSession", [&] { RunChangeStep(S, Cleared, EndLoop); });
    if (EndLoop) break;
    Guard("AutoTemplate", [&] { AutoTemplateStep(S); });
    TrackDefinitionStep(S, Cleared, Code);
    {
      const TNow N = ReadNow();
      if (!SessionSeen && StartsWithAny(N.TrackStatus, "GY")) SessionSeen = true;
    }
    Guard("CheckeredToGreen", [&] { CheckeredToGreenStep(S); });
    Guard("SessionCold", [&] { ColdStep(S); });
    const int32_t Act = Code;
    Guard("ProcessResult", [&] { ActOnCode(Act, CarsChanged); });
    if (Code == -1) break;
    size_t Pending = 0;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Pending = FDecoder->PendingLength(FeedBuffer);
    }
    if (Pending < 5) break;
    if (StepMs > 0 && DrainNow() - StepStart >= StepMs) {
      More = true;
      break;
    }
  }
  ClearOnExit.M = nullptr;
  EndProcessing();
  // The windows follow the last records of the drain, in the step that
  // took them (once the buffer is taken up, the windows show it); while a
  // backlog lasts they follow it as often as the pump's tick, not after
  // every step, and after a step that took most of its time in a turn of
  // their own.
  const int64_t Ended = DrainNow();
  const bool RefreshDue = !More || !FRefreshedOnce || Ended - FRefreshedMs >= kRefreshEveryMs;
  FRefreshNext = More && RefreshDue && 2 * (Ended - StepStart) >= StepMs;
  // The rest after the events and timers that waited for this step.
  if (More || FRefreshNext) FNextStep.start();
  EndDrainStep(CarsChanged, RefreshDue && !FRefreshNext);

  ++FDrains;
  const int64_t Us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Started).count();
  FLongestDrainUs = std::max(FLongestDrainUs, Us);
}

void TfrmMain::EndDrainStep(bool CarsChanged, bool Refresh) {
  // The derived state every window reads, once for all of them.
  Guard("DerivedState", [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateDerivedState(TeamCarNumbers);
  });

  Guard("SortByQRank", [&] {
    if (!CarsChanged || !Options.SortByQRank) return;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t Index = PositionOrder[P].CompetitorIndex;
      if (Index < 0 || static_cast<size_t>(Index) >= LiveCompetitors.size()) continue;
      TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(Index)];
      const int32_t Q = Car.QualifyingPosition;
      if (Q <= 0) continue;
      Car.OverallRank = Q;
      if (BestLapOrder.size() < static_cast<size_t>(Q) + 1) BestLapOrder.resize(static_cast<size_t>(Q) + 1);
      BestLapOrder[static_cast<size_t>(Q)].CompetitorIndex = Index;
      BestLapOrder[static_cast<size_t>(Q)].Value = Car.Laps;
    }
  });
  if (Refresh)
    RefreshAfterDrain();
  else
    FRefreshOwed = true;
  Guard("SectionLogFailures", [&] { AnnounceSectionLogFailures(); });
  FInDrain = false;
  FDrainEnds = true;
  if (Hooks.EndDrain) Guard("EndDrain", Hooks.EndDrain);
  FDrainEnds = false;
  {
    // A backlog decoded: the memory it took goes back.
    constexpr size_t kKeptCapacity = 1u << 20;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (FeedBuffer.capacity() > kKeptCapacity && FDecoder->PendingLength(FeedBuffer) == FeedBuffer.size() &&
        FeedBuffer.size() < kKeptCapacity / 4)
      FeedBuffer.shrink_to_fit();
  }
}

void TfrmMain::RefreshAfterDrain() {
  FRefreshOwed = false;
  FRefreshedOnce = true;
  FRefreshedMs = DrainNow();
  // The windows that follow the crossings, once for all the records since
  // they last refreshed: what they show is the model as the drain left it.
  // The split windows (a rebuild of their whole tables) follow SplitsChanged
  // at the display update.
  Guard("RefreshCrossingWindows", [&] {
    if (!FCrossingsPending) return;
    FCrossingsPending = false;
    RefreshCrossingWindows();
  });
  Guard("FillClassesSubMenu", [&] {
    if (ReadNow().Classes != FRefreshClasses && Hooks.FillClassesSubMenus) Hooks.FillClassesSubMenus();
  });
  Guard("RefreshLapWindows", [&] {
    if (!LapsChanged) return;
    const TNow N = ReadNow();
    if (Options.CalculateQRollingLapAverage && N.RunType != "Q" && N.RunType != "R" && N.OvalTrack &&
        Hooks.RecalculateQRollingLapAverage)
      Hooks.RecalculateQRollingLapAverage();
    RefreshLapWindows();
  });
  Guard("RefreshBestLapWindows", [&] {
    if (BestLapsChanged && !FastReplay) RefreshBestLapWindows();
  });
  Guard("ExcelExport", [&] {
    if (!ExcelExportPending.exchange(false)) return;
    if (Hooks.ExcelUpdateNewLaps) Hooks.ExcelUpdateNewLaps();
  });
  if (Hooks.ShowInCount) Guard("ShowInCount", [&] { Hooks.ShowInCount(FDecoder->InCount()); });
}

// ---------------------------------------------------------------- session watch

std::string TfrmMain::SessionTail() {
  const TNow N = ReadNow();
  const QDateTime Now = QDateTime::currentDateTime();
  return TimeHmsz(Now) + " - Session Finished - " + N.EventName + " - " + N.RunName + " (" + N.SessionCode + ") @" +
         DateTimeIso(Now);
}

void TfrmMain::WriteSessionFinished(const std::string& RememberedStatus) {
  if (!InputThread) return;
  const TNow N = ReadNow();
  const std::string Line = "*** Session Finished - " + N.EventName + " - " + N.RunName + " (" + N.SessionCode + ") @" +
                           DateTimeIso(QDateTime::currentDateTime()) + " " + RememberedStatus + " to COLD ***";
  InputThread->WithLog([&](TReplayLog& Log, std::string&) { Log.WriteLine(Line); });
}

void TfrmMain::NewInputLog() {
  if (InputThread) InputThread->NewSession();
}

void TfrmMain::RunChangeStep(TStart& S, bool& Cleared, bool& EndLoop) {
  const TNow N = ReadNow();
  const std::string ClearLine = "Clear Data - New Session found. ";
  if (S.RunNr > 0 && N.RunNr != 95 && N.RunNr != S.RunNr) {
    if (ReplayPlaying) {
      if (Hooks.TogglePlay) Guard("Pause", Hooks.TogglePlay);
      if (Hooks.HideMapsForPrompt) Guard("HideMaps", Hooks.HideMapsForPrompt);
      const bool Yes = Options.IgnoreNewSessionPrompt ||
                       (Prompts && Prompts->AskYesNo("New Session Starting (" + N.SessionCode +
                                                     "), okay to clear previous session (" + S.SessionCode + ")?"));
      if (!Yes) {
        // Keep the old session: drop what is left of the new one.
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        FDecoder->ReleaseBuffer(FeedBuffer);
        FeedBuffer.clear();
        LiveSession.SessionCode = S.SessionCode;
        EndLoop = true;
        return;
      }
      Cleared = true;
      AddAnnouncement(ClearLine + TimeHmsz(QDateTime::currentDateTime()), false);
      if (Hooks.ClearData) OutsideDrain("ClearData", Hooks.ClearData);
      if (Hooks.TogglePlay) Guard("Resume", Hooks.TogglePlay);
      if (Hooks.RestoreMapsAfterPrompt) Guard("RestoreMaps", Hooks.RestoreMapsAfterPrompt);
      return;
    }
    // Live: each step is guarded on its own, so a failing close (an upload
    // that cannot connect, a full disk) still lets the new session start.
    Cleared = true;
    if (WentCold(S.TrackStatus, N.TrackStatus)) {
      Guard("SessionFinished", [&] { WriteSessionFinished(S.TrackStatus); });
      S.TrackStatus = N.TrackStatus;
      {
        std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
        DebugLog("CloseSession @ " + SessionTail() + " " + S.TrackStatus + " to COLD ***");
      }
      if (Hooks.CloseSession) OutsideDrain("CloseSession", [&] { Hooks.CloseSession(false); });
    } else {
      std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
      DebugLog("*** new session without calling CloseSession @ " + SessionTail() + " " + S.TrackStatus +
               " to COLD ***");
    }
    Guard("NewSession", [&] { NewInputLog(); });
    AddAnnouncement(ClearLine + TimeHmsz(QDateTime::currentDateTime()), false);
    if (Hooks.ClearData) OutsideDrain("ClearData", Hooks.ClearData);
    return;
  }
  if (InputThread && InputThread->NewSessionFound()) {
    AddAnnouncement(ClearLine + TimeHmsz(QDateTime::currentDateTime()), false);
    InputThread->SetNewSessionFound(false);
    if (Hooks.ClearData) OutsideDrain("ClearData", Hooks.ClearData);
  }
}

void TfrmMain::AutoTemplateStep(TStart& S) {
  const TNow N = ReadNow();
  if (Options.AutoTemplate && ((!N.RunType.empty() && N.RunType != S.RunType) || N.OvalTrack != S.OvalTrack)) {
    std::string Item;
    const char Kind = N.RunType.empty() ? ' ' : N.RunType[0];
    if (N.OvalTrack) {
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        if (LiveSession.Series == "PRO")
          LiveSession.QRollingLaps = 2;
        else if (LiveSession.Series == "INDY")
          LiveSession.QRollingLaps = 4;
      }
      if (Kind == 'P')
        Item = mnu::PracticeOval;
      else if (Kind == 'Q')
        Item = mnu::QualifyingOval;
      else if (Kind == 'R')
        Item = mnu::RaceOval;
    } else {
      if (Kind == 'P')
        Item = mnu::PracticeRoad;
      else if (Kind == 'Q')
        Item = mnu::QualifyingRoad;
      else if (Kind == 'R')
        Item = mnu::RaceRoad;
    }
    if (!Item.empty() && !(Hooks.TemplateChecked && Hooks.TemplateChecked(Item)) && Hooks.LoadTemplate)
      Hooks.LoadTemplate(Item);
  }
  S.SessionCode = N.SessionCode;
  S.RunNr = N.RunNr;
  S.RunType = N.RunType;
}

void TfrmMain::TrackDefinitionStep(TStart& S, bool Cleared, int32_t& Code) {
  const TNow N = ReadNow();
  if (N.TrackDefinition == S.TrackDefinition || N.EventName.empty()) return;
  const bool Saved = Hooks.SectionsSaved ? Hooks.SectionsSaved() : false;
  if (N.SectionSum == S.SectionSum && Saved) return;
  try {
    if (Hooks.UpdateTrackDefinition) {
      // The switch may open the new session's database file.
      if (FInDrain && Hooks.EndDrain) Guard("EndDrain", Hooks.EndDrain);
      struct TResume {
        TfrmMain* M;
        ~TResume() {
          if (M->FInDrain && M->Hooks.BeginDrain) M->Guard("BeginDrain", M->Hooks.BeginDrain);
        }
      } Resume{this};
      Hooks.UpdateTrackDefinition(Cleared);
    }
    if (Hooks.RedrawPrimaryMap) Hooks.RedrawPrimaryMap();
  } catch (...) {
    Code = -1;
    FCaption = "Error in UpdateTrackDefintion";
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** Error in UpdateTrackDefinition");
  }
  // The switch is not tried again until the definition changes once more.
  S.TrackDefinition = N.TrackDefinition;
  S.SectionSum = N.SectionSum;
  if (Hooks.RebuildScoreboards) Guard("RebuildScoreboards", Hooks.RebuildScoreboards);
  if (Hooks.RefreshTrackEditor) Guard("RefreshTrackEditor", Hooks.RefreshTrackEditor);
}

void TfrmMain::CheckeredToGreenStep(TStart& S) {
  const TNow N = ReadNow();
  const std::string LogName = InputThread ? InputThread->CurrentLogName() : std::string();
  if (LogName.find(AppTitle) == std::string::npos || N.TrackStatus.empty() || S.TrackStatus != "K" ||
      !StartsWithAny(N.TrackStatus, "GRY"))
    return;
  {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("CloseSession - Checkered to Green @ " + SessionTail() + " " + S.TrackStatus + " to COLD ***");
  }
  if (Hooks.CloseSession) OutsideDrain("CloseSession", [&] { Hooks.CloseSession(false); });
  Guard("NewSession", [&] { NewInputLog(); });
  // One transition closes one session: the status now counts as seen, else
  // every further record of this drain would close the session again while
  // the log stays the intersession log.
  S.TrackStatus = N.TrackStatus;
}

void TfrmMain::ColdStep(TStart& S) {
  const TNow N = ReadNow();
  if (!WentCold(S.TrackStatus, N.TrackStatus)) return;
  Guard("SessionFinished", [&] { WriteSessionFinished(S.TrackStatus); });
  S.TrackStatus = N.TrackStatus;
  {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("CloseSession - Session COLD @ " + SessionTail() + " " + S.TrackStatus + " to COLD ***");
  }
  if (Hooks.CloseSession) OutsideDrain("CloseSession", [&] { Hooks.CloseSession(false); });
}

// ---------------------------------------------------------------- result codes

void TfrmMain::ActOnCode(int32_t Code, bool& CarsChanged) {
  auto AnnounceStats = [this] {
    const std::string Stats = FDecoder->StatsMessage();
    if (!Stats.empty()) AddAnnouncement(Stats);
  };
  if (Code == -99) {
    const TNow N = ReadNow();
    const std::string MapFile = Hooks.TrackMapFile ? Hooks.TrackMapFile() : std::string();
    if (N.TrackStatus == "COLD" || MapFile.find("_PQ") != std::string::npos) return;
    std::string First, Second;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      First = Trim(NextToken(FeedMessage, ","));
      Second = Trim(NextToken(FeedMessage, ","));
    }
    if (First.empty() || Second.empty()) return;
    if (Hooks.SetMapControlLines) Hooks.SetMapControlLines(First, Second);
    if (Options.ResetOnNewSession && Hooks.SetLiveSectionsColumns) Hooks.SetLiveSectionsColumns(12);
    MapFixPending = true;
  } else if (Code == 0) {
    AnnounceStats();
  } else if (Code == 2) {
    if (Hooks.BiggestMover) BiggestMoverIndex = Hooks.BiggestMover();
    CarsChanged = true;
    if (Hooks.UpdateOverallOrder) Hooks.UpdateOverallOrder(Options.MergePitLane);
    FCrossingsPending = true;
    AnnounceStats();
  } else if (Code == 5) {
    AnnounceFeedMessage();
  } else if (Code == 6) {
    if (Hooks.RedrawPrimaryMap) Hooks.RedrawPrimaryMap();
  } else if (Code >= 100 && Code <= 999) {
    CarResult(Code - 100, CarsChanged);
  } else if (Code >= 1000 && Code <= 1999) {
    LineCrossing(Code - 1000);
  }
}

void TfrmMain::AnnounceSectionLogFailures() {
  std::string Text;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TSectionLogFailures& F = SectionLogFailures();
    if (F.Rows == 0 || F.Told) return;
    F.Told = true;
    Text = "ERROR: the SectionLog row of car " + F.Number + " could not be written (" + F.Error +
           "): section rows are not stored until the table can be written again";
  }
  {
    std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
    DebugLog("*** " + Text);
  }
  AddAnnouncement(Text + AnnouncedAt());
}

void TfrmMain::AnnounceFeedMessage() {
  std::string Message;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Message = FeedMessage;
    FeedMessage.clear();
  }
  const std::string T = MessageText(Message);
  if (T.empty() || std::find(FAnnouncements.begin(), FAnnouncements.end(), Message) != FAnnouncements.end() ||
      T.find("TEMP:") != std::string::npos || T[0] == '*')
    return;
  const std::string Upper = UpperCase(Message);
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Upper.find("PITS ARE OPEN") != std::string::npos)
      LiveSession.PitLaneOpen = u'O';
    else if (Upper.find("PITS ARE CLOSED") != std::string::npos)
      LiveSession.PitLaneOpen = u'C';
  }
  AddAnnouncement(Message);
  if (Hooks.ShowMapBanner) Hooks.ShowMapBanner(Message);
}

void TfrmMain::CarResult(int32_t Index, bool& CarsChanged) {
  if (FastReplay) return;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Index >= 0 && static_cast<size_t>(Index) < LiveCompetitors.size()) {
      const TCompetitorInfo& Car = LiveCompetitors[static_cast<size_t>(Index)];
      if (std::find(PendingTimeCards.begin(), PendingTimeCards.end(), Car.CarNumber) == PendingTimeCards.end())
        PendingTimeCards.push_back(Car.CarNumber);
      if (Hooks.ExcelLinkExists && Hooks.ExcelLinkExists() && !ExcelExportPending) {
        if (Car.Number == TeamCarInfo.Number ||
            (Hooks.ExcelGapAhead && Hooks.ExcelGapAhead() && Car.ClassName == TeamCarInfo.ClassName &&
             Car.ClassRank == TeamCarInfo.ClassRank + 1))
          ExcelExportPending = true;
      }
    }
  }
  if (Hooks.BiggestMover) BiggestMoverIndex = Hooks.BiggestMover();
  CarsChanged = true;
}

void TfrmMain::LineCrossing(int32_t Index) {
  const std::string Stats = FDecoder->StatsMessage();
  if (!Stats.empty()) AddAnnouncement(Stats);
  std::string Message;
  bool InRange = false;
  std::string LastLine;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    InRange = Index >= 0 && static_cast<size_t>(Index) < LiveCompetitors.size();
    if (InRange) LastLine = LiveCompetitors[static_cast<size_t>(Index)].Live.LastLineName;
    Message = FeedMessage;
  }
  if (!FastReplay && InRange) {
    if (LastLine == PitInLine && Hooks.MovePittingCarToEnd)
      Hooks.MovePittingCarToEnd(Index);
    else if (LastLine == BlendLine && Hooks.BlendCar)
      Hooks.BlendCar(Index);
    FCrossingsPending = true;
    const std::string T = MessageText(Message);
    if (Options.MonitorSteering && !T.empty() &&
        std::find(FAnnouncements.begin(), FAnnouncements.end(), Message) == FAnnouncements.end())
      AddAnnouncement(Message);
  }
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  FeedMessage.clear();
}

// ---------------------------------------------------------------- injection

void TfrmMain::InjectRecord(const std::string& Line) {
  // A private buffer: the record never mixes with the feed.
  std::string Own = Utf8ToCp1252(Line) + "\r\n";
  bool Lines = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const bool Was = FDecoder->TrackDefinitionFilter();
    FDecoder->SetTrackDefinitionFilter(true);
    try {
      FDecoder->ProcessInput(Own);
    } catch (...) {
      std::lock_guard<std::recursive_mutex> LogLock(LogWriteLock);
      DebugLog("*** Error in InjectRecord");
    }
    FDecoder->SetTrackDefinitionFilter(Was);
    Lines = TrackData.Sections > 1 && !TrackData.TimeLines.empty();
  }
  if (Lines && Hooks.UpdateTimeLineButtons) Guard("UpdateTimeLineButtons", Hooks.UpdateTimeLineButtons);
}

// ---------------------------------------------------------------- refresh groups

void TfrmMain::RegisterRefresh(TRefreshGroup Group, std::function<void()> Member) {
  FGroups[static_cast<int>(Group)].push_back(std::move(Member));
}

std::vector<std::function<void()>> TfrmMain::RefreshParts(TRefreshGroup Group) {
  std::vector<std::function<void()>> Parts;
  switch (Group) {
    case TRefreshGroup::Laps:
      Parts.push_back([this] {
        LapsChanged = 0;
        if (ReadNow().RunType == "R" && Hooks.UpdateLapsLed) {
          try {
            Hooks.UpdateLapsLed();
          } catch (...) {
            // Laps led stay as they were; the windows still refresh.
          }
        }
      });
      break;
    case TRefreshGroup::BestLaps:
      Parts.push_back([] { BestLapsChanged = 0; });
      break;
    case TRefreshGroup::Splits:
      Parts.push_back([] { SplitsChanged = 0; });
      break;
    default:
      break;
  }
  const auto& Members = FGroups[static_cast<int>(Group)];
  Parts.insert(Parts.end(), Members.begin(), Members.end());
  return Parts;
}

void TfrmMain::RefreshLapWindows() {
  for (const auto& P : RefreshParts(TRefreshGroup::Laps)) P();
}

void TfrmMain::RefreshBestLapWindows() {
  for (const auto& P : RefreshParts(TRefreshGroup::BestLaps)) P();
}

void TfrmMain::RefreshSplitWindows() {
  for (const auto& P : RefreshParts(TRefreshGroup::Splits)) P();
}

void TfrmMain::RefreshCrossingWindows() {
  for (const auto& M : FGroups[static_cast<int>(TRefreshGroup::Crossings)]) M();
}

void TfrmMain::RefreshTeamCarWindows() {
  for (const auto& M : FGroups[static_cast<int>(TRefreshGroup::TeamCar)]) M();
}

// ---------------------------------------------------------------- processing thread

void TfrmMain::StartProcessInputThread() {
  if (FProcessThread.joinable()) return;
  FProcessThreadStop.store(false);
  FProcessThread = std::thread([this] {
    while (!FProcessThreadStop.load()) ProcessInputThreadRun();
  });
}

void TfrmMain::StopProcessInputThread() {
  FProcessThreadStop.store(true);
  if (FProcessThread.joinable()) FProcessThread.join();
}

void TfrmMain::ProcessInputThreadRun() {
  bool Empty = false;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Empty = FDecoder->PendingLength(FeedBuffer) == 0;
  }
  if (Empty || !TryBeginProcessing()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return;
  }
  int32_t Code = -1;
  size_t Pending = 0;
  do {
    try {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Code = FDecoder->ProcessInput(FeedBuffer);
      Pending = FDecoder->PendingLength(FeedBuffer);
    } catch (...) {
      Code = -1;
      QMetaObject::invokeMethod(
          this, [this] { FCaption = "Error in ProcessInput"; }, Qt::QueuedConnection);
      std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
      DebugLog("*** Error in ProcessInput");
    }
  } while (Pending >= 5 && Code != -1 && !FProcessThreadStop.load());
  // The derived state every window reads, once after the thread's drain.
  try {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    UpdateDerivedState(TeamCarNumbers);
  } catch (...) {
    std::lock_guard<std::recursive_mutex> Lock(LogWriteLock);
    DebugLog("*** Error in DerivedState");
  }
  EndProcessing();
}

// ---------------------------------------------------------------- status timer

void TfrmMain::StatusTimer() {
  if (FHeld.ReleaseDue) {
    // A user's statement ended while a drain ran, and no drain came since.
    TPumpPause Pause(*this, 0);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (Pause.Active() && !FDrainTx && FHeld.ReleaseDue) EndHeldWrites(true);
  }
  try {
    // Team car: the first number of the team car list.
    const std::string List = Trim(TeamCarNumbers);
    if (!List.empty()) {
      const std::string First = Trim(List.substr(0, List.find(',')));
      std::string Number;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        TeamCarIndex = FindCompetitor(First);
        if (TeamCarIndex == -1)
          TeamCarInfo.Number.clear();
        else
          TeamCarInfo = LiveCompetitors[static_cast<size_t>(TeamCarIndex)];
        Number = TeamCarInfo.Number;
      }
      if (Hooks.ShowPostPitCar) Hooks.ShowPostPitCar(Number);
    }
    if (Hooks.SetDecoderMergePitLane) Hooks.SetDecoderMergePitLane(Options.MergePitLane);
    if (Hooks.SupplierSocketText) FCaption += Hooks.SupplierSocketText();
    if (MapFixPending) {
      MapFixPending = false;
      if (Hooks.FixMap) Hooks.FixMap();
    }
    if (Hooks.ShowFeedBufferLength) {
      size_t Length = 0;
      {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        Length = FDecoder->PendingLength(FeedBuffer);
      }
      Hooks.ShowFeedBufferLength(Length);
    }
  } catch (...) {
    FCaption = "error StatusTimer";
  }
}
