#include "FakeSession.h"
#include "QtTestApp.h"
#include "engine/input/InputThread.h"
#include "engine/input/LiveSession.h"
#include "engine/input/MainCore.h"
#include "FakeSession.h"
#include "QtTestApp.h"
#include "platform/db/SmallDisk.h"
#include "model/CompetitorRecords.h"
#include "model/DebugLog.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RefreshFlags.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tests/support/ScriptedPrompts.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <optional>

#include <sstream>
#include <stdexcept>

namespace {

// A decoder driven by a script: each record is "code|Field=Value|..." and
// sets the named session fields before it returns its code. "THROW" fails.
class TScriptDecoder : public IFeedDecoder {
 public:
  int Calls = 0;
  bool Filter = false;
  std::vector<bool> FilterSeen;
  std::string Stats;

  int32_t ProcessInput(std::string& Buffer) override {
    ++Calls;
    FilterSeen.push_back(Filter);
    const size_t End = Buffer.find('\n');
    if (End == std::string::npos) return -1;
    std::string Record = Buffer.substr(0, End);
    Buffer.erase(0, End + 1);
    if (!Record.empty() && Record.back() == '\r') Record.pop_back();
    if (Record == "THROW") throw std::runtime_error("bad record");
    std::stringstream In(Record);
    std::string Part;
    std::getline(In, Part, '|');
    const int32_t Code = std::stoi(Part);
    Stats.clear();
    while (std::getline(In, Part, '|')) {
      const size_t Eq = Part.find('=');
      const std::string K = Part.substr(0, Eq), V = Part.substr(Eq + 1);
      if (K == "RunNr")
        LiveSession.RunNr = std::stoi(V);
      else if (K == "Status")
        LiveSession.TrackStatus = V;
      else if (K == "RunType")
        LiveSession.RunType = V;
      else if (K == "Code")
        LiveSession.SessionCode = V;
      else if (K == "Event")
        LiveSession.EventName = V;
      else if (K == "Track")
        TrackData.TrackDefinition = V;
      else if (K == "Message")
        FeedMessage = V;
      else if (K == "Stats")
        Stats = V;
      else if (K == "Laps")
        LapsChanged = 1;
      else if (K == "Splits")
        SplitsChanged = 1;
      else if (K == "Row") {
        // A writer of the decoder: one SessionLog row per record.
        SessionLogTable->Append();
        SessionLogTable->Set("Number", V);
        SessionLogTable->Set("Driver", std::string(200, 'd'));
        SessionLogTable->Post();
      } else if (K == "Car") {
        TCompetitorInfo C;
        C.Number = C.CarNumber = V;
        LiveCompetitors.push_back(C);
      }
    }
    return Code;
  }
  size_t PendingLength(const std::string& Buffer) const override { return Buffer.size(); }
  void ReleaseBuffer(std::string&) override {}
  std::string StatsMessage() const override { return Stats; }
  bool TrackDefinitionFilter() const override { return Filter; }
  void SetTrackDefinitionFilter(bool On) override { Filter = On; }
};

class TAnswer : public TScriptedPrompts {
 public:
  bool Answer = true;
  std::vector<std::string> Asked;
  bool AskYesNo(const std::string& Text) override {
    Asked.push_back(Text);
    return Answer;
  }
};

class MainCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ResetModel();
    SetDebugLogSink([this](std::string_view L) { Debug.emplace_back(L); });
    Main.Prompts = &Prompts;
    Main.Hooks.CloseSession = [this](bool) { Journal.push_back("close"); };
    Main.Hooks.ClearData = [this] { Journal.push_back("clear"); };
    Main.Hooks.BeginDrain = [this] { Journal.push_back("begin"); };
    Main.Hooks.EndDrain = [this] { Journal.push_back("commit"); };
  }
  void TearDown() override {
    SetDebugLogSink({});
    ResetModel();
  }
  static void ResetModel() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ResetLiveModel();
    PositionOrder.assign(1, TScoreboard{});
    BestLapOrder.assign(1, TScoreboard{});
  }
  void Feed(const std::string& Records) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer += Records;
  }
  // Decodes one record in a drain of its own, so the next drain starts from
  // the state it sets; what it caused is forgotten.
  void Prime(const std::string& Record) {
    Feed(Record + "\n");
    Main.ProcessInString();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      FeedBuffer.clear();
    }
    Journal.clear();
    Debug.clear();
    Main.ClearAnnouncements();
    Decoder.Calls = 0;
  }
  bool HasDebug(const std::string& Prefix) const {
    for (const auto& D : Debug)
      if (D.rfind(Prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> Without(const std::vector<std::string>& J, const std::string& Drop) {
    std::vector<std::string> R;
    for (const auto& X : J)
      if (X != Drop) R.push_back(X);
    return R;
  }

  TScriptDecoder Decoder;
  TAnswer Prompts;
  TfrmMain Main{&Decoder};
  std::vector<std::string> Journal;
  std::vector<std::string> Debug;
};

TEST(MainCoreStore, ThePumpStoresTheModelsLogsInTheSessionDatabase) {
  EnsureQtApp();
  const TSessionLogs before = ConnectSessionLogs({});
  TScriptDecoder Decoder;
  TfrmMain Main{&Decoder};
  const TSessionLogs store = StoreSessionLogs();
  EXPECT_EQ(SessionLogs().Sections, store.Sections);
  EXPECT_EQ(SessionLogs().Stints, store.Stints);
  EXPECT_EQ(SessionLogs().Crossings, store.Crossings);
  ConnectSessionLogs(before);
}

TEST_F(MainCoreTest, PumpStartsAboveFiveCharactersAndDrainsInOneTransaction) {
  Feed("1|xy\n");  // 5 characters: no drain
  Main.ProcessInputTimer();
  EXPECT_EQ(Decoder.Calls, 0);
  Feed("1\n");  // 7: a drain, which stops when fewer than 5 remain
  Main.ProcessInputTimer();
  EXPECT_EQ(Decoder.Calls, 1);
  EXPECT_EQ(FeedBuffer, "1\n");
  Feed("1\n1\n1\n");  // 8: records are taken while 5 or more remain
  Main.ProcessInputTimer();
  EXPECT_EQ(Decoder.Calls, 3);
  EXPECT_EQ(FeedBuffer, "1\n1\n");
  EXPECT_EQ(Journal, (std::vector<std::string>{"begin", "commit", "begin", "commit"}));
  EXPECT_FALSE(Main.ProcessingInput());
}

// A long backlog: the pump's drain ends after its step of decoding (here each
// record takes a third of the step on the drain's clock), commits, and the
// rest follows in further steps from the event loop until fewer than 5
// characters remain.
TEST_F(MainCoreTest, PumpDrainsALongBacklogInStepsOfTheEventLoop) {
  Main.DrainClock = [this] { return int64_t{Decoder.Calls} * (TfrmMain::kDrainStepMs / 3); };
  std::string Backlog;
  for (int I = 0; I < 10; ++I) Backlog += "1\n";
  Feed(Backlog);
  Main.ProcessInputTimer();
  EXPECT_EQ(Decoder.Calls, 3);
  EXPECT_EQ(Journal, (std::vector<std::string>{"begin", "commit"}));
  EXPECT_FALSE(Main.ProcessingInput());
  for (QDeadlineTimer Limit(10000); Main.NextStepDue() && !Limit.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_EQ(Decoder.Calls, 8);
  EXPECT_EQ(FeedBuffer, "1\n1\n");
  // 3 steps, and the windows' refresh after the first (of the program's
  // start) in a turn of its own, since that step decoded for its whole time
  // and left records; the last step refreshes them itself.
  EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "commit"), 4);
  // A direct call (the replay's, a test's) drains the whole buffer at once.
  Feed(Backlog);
  Main.ProcessInString();
  EXPECT_EQ(FeedBuffer, "1\n1\n");
}

// While a drain goes on in steps, the pump timer's ticks leave it to its
// next step: one chain of steps, so that the other timers of the main thread
// (here a zero timer) run between any two steps.
TEST_F(MainCoreTest, ADrainInStepsIsOneChainWithOtherTimersBetweenItsSteps) {
  Main.DrainClock = [this] { return int64_t{Decoder.Calls} * (TfrmMain::kDrainStepMs / 3); };  // 3 records a step
  std::string Backlog;
  for (int I = 0; I < 30; ++I) Backlog += "1\n";
  Feed(Backlog);
  Main.ProcessInputTimer();
  EXPECT_EQ(Decoder.Calls, 3);
  EXPECT_TRUE(Main.NextStepDue());
  for (int I = 0; I < 3; ++I) Main.ProcessInputTimer();  // ticks during the drain
  EXPECT_EQ(Decoder.Calls, 3);

  std::vector<int> Seen;  // the records decoded at each run of the other timer
  QTimer Other;
  Other.setInterval(0);
  QObject::connect(&Other, &QTimer::timeout, [&] { Seen.push_back(Decoder.Calls); });
  Other.start();
  for (QDeadlineTimer Limit(10000); Main.NextStepDue() && !Limit.hasExpired();)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Other.stop();
  EXPECT_EQ(Decoder.Calls, 28);
  EXPECT_EQ(FeedBuffer, "1\n1\n");
  ASSERT_FALSE(Seen.empty());
  for (size_t I = 1; I < Seen.size(); ++I) EXPECT_LE(Seen[I] - Seen[I - 1], 3) << "at run " << I;
  // 10 steps and the turn of the first step's refresh (the last step, of
  // one record, refreshes the windows itself).
  EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "commit"), 11);
}

// A backlog decoded in steps: every step commits its records, but the
// windows that follow the drain refresh only once per kRefreshEveryMs of the
// drain's clock and after the step that takes the last record, so smaller
// steps do not multiply their work; what a step leaves to a later refresh
// (the crossings, the laps, the spreadsheet's new laps) is not lost. A chain
// of steps that loses its next step (the pump paused, the buffer emptied
// meanwhile) refreshes at the pump's next tick, inside a drain transaction.
TEST_F(MainCoreTest, ADrainInStepsRefreshesTheWindowsAsOftenAsThePumpsTickAndAfterItsLastRecord) {
  constexpr int64_t kRecordMs = TfrmMain::kDrainStepMs / 3;  // 3 records a step
  Main.DrainClock = [this] { return int64_t{Decoder.Calls} * kRecordMs; };
  int Exports = 0;
  Main.Hooks.ExcelLinkExists = [] { return true; };
  Main.Hooks.ExcelUpdateNewLaps = [&] { Journal.push_back("export " + std::to_string(Decoder.Calls)); ++Exports; };
  Main.Hooks.UpdateOverallOrder = [](bool) {};
  std::vector<int> Laps, Crossings;
  Main.RegisterRefresh(TRefreshGroup::Laps, [&] { Laps.push_back(Decoder.Calls); });
  Main.RegisterRefresh(TRefreshGroup::Crossings, [&] { Crossings.push_back(Decoder.Calls); });
  Prime("1|Car=7");
  TeamCarInfo.Number = "7";
  Laps.clear();
  Crossings.clear();
  // Each commit with the records decoded by then: a step of decoding, or a
  // turn of the windows' refresh on its own (no record decoded since).
  Main.Hooks.EndDrain = [this] { Journal.push_back("commit " + std::to_string(Decoder.Calls)); };
  const auto Commits = [this](bool Refreshes) {
    std::vector<int> Out;
    int Last = -1;
    for (const std::string& J : Journal) {
      if (J.rfind("commit ", 0) != 0) continue;
      const int At = std::stoi(J.substr(7));
      if ((At == Last) == Refreshes) Out.push_back(At);
      Last = At;
    }
    return Out;
  };
  const auto RunChain = [&] {
    Main.ProcessInputTimer();
    for (QDeadlineTimer Limit(10000); Main.NextStepDue() && !Limit.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };

  constexpr int kRecords = 90;
  std::string Backlog = "100\n";  // the team car's result: a new lap for the spreadsheet
  for (int I = 1; I < kRecords; ++I) Backlog += "1000|Laps=1\n";
  Feed(Backlog);
  RunChain();
  EXPECT_EQ(Decoder.Calls, kRecords);
  const int Steps = static_cast<int>(Commits(false).size());
  EXPECT_EQ(Steps, kRecords / 3);
  // The steps decoded for their whole time: every refresh on the way in a
  // turn of its own, each inside a transaction; the last in the last step.
  ASSERT_GE(Laps.size(), 2u);
  EXPECT_EQ(Commits(true), std::vector<int>(Laps.begin(), Laps.end() - 1));
  EXPECT_EQ(std::count(Journal.begin(), Journal.end(), "begin"), Steps + static_cast<int>(Laps.size()) - 1);
  EXPECT_LT(Laps.size(), static_cast<size_t>(Steps) / 3);
  EXPECT_EQ(Laps.back(), kRecords);  // after the last record
  for (size_t I = 1; I + 1 < Laps.size(); ++I)
    EXPECT_GE((Laps[I] - Laps[I - 1]) * kRecordMs, TfrmMain::kRefreshEveryMs) << "refresh " << I;
  EXPECT_EQ(Crossings, Laps);
  EXPECT_EQ(Exports, 1);
  EXPECT_FALSE(Main.RefreshOwed());
  // Each refresh inside a step's transaction.
  for (size_t I = 0; I < Journal.size(); ++I) {
    if (Journal[I].rfind("export", 0) == 0) {
      EXPECT_TRUE(I > 0 && Journal[I - 1] == "begin" && I + 1 < Journal.size() &&
                  Journal[I + 1].rfind("commit", 0) == 0);
    }
  }

  // The chain loses its next step: the pump is paused when it is due, and
  // the records are dropped meanwhile. Its first step left the refresh to
  // a later one (the last was less than kRefreshEveryMs ago).
  Laps.clear();
  Journal.clear();
  const int Start = Decoder.Calls;
  Backlog.clear();
  for (int I = 0; I < kRecords; ++I) Backlog += "1000|Laps=1\n";
  Feed(Backlog);
  Main.ProcessInputTimer();
  ASSERT_TRUE(Main.NextStepDue());
  ASSERT_TRUE(Main.RefreshOwed());
  EXPECT_TRUE(Laps.empty());
  {
    TPumpPause Pause(Main);
    ASSERT_TRUE(Pause.Active());
    for (QDeadlineTimer Limit(10000); Main.NextStepDue() && !Limit.hasExpired();)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer.clear();
  }
  EXPECT_EQ(Decoder.Calls - Start, 3);
  Journal.clear();
  Main.ProcessInputTimer();
  EXPECT_FALSE(Main.RefreshOwed());
  EXPECT_EQ(Laps, std::vector<int>{Start + 3});
  EXPECT_EQ(Journal, (std::vector<std::string>{"begin", "commit " + std::to_string(Start + 3)}));
  Main.ProcessInputTimer();  // nothing owed: nothing more
  EXPECT_EQ(Journal.size(), 2u);
}

// The crossing windows show the model as a step of the drain left it: one
// refresh for all the records of the step, after them; the split windows are
// left to the display update (SplitsChanged stays raised for it).
TEST_F(MainCoreTest, ABurstOfRecordsRefreshesTheCrossingWindowsOnceAndLeavesTheSplitsToTheDisplay) {
  std::vector<std::string> Seen;
  Main.RegisterRefresh(TRefreshGroup::Crossings, [&] { Seen.push_back("crossings " + std::to_string(Decoder.Calls)); });
  Main.RegisterRefresh(TRefreshGroup::Splits, [&] { Seen.push_back("splits " + std::to_string(Decoder.Calls)); });
  Main.RegisterRefresh(TRefreshGroup::Laps, [&] { Seen.push_back("laps " + std::to_string(Decoder.Calls)); });
  Main.Hooks.UpdateOverallOrder = [&](bool) { Seen.push_back("order " + std::to_string(Decoder.Calls)); };
  struct Case {
    const char* Name;
    bool FastReplay;
    const char* Records;
    std::vector<std::string> Seen;
    bool SplitsLeft;
  } Cases[] = {
      {"crossings, car results and a new order",
       false,
       "1000|Splits=1\n100\n2\n1000|Splits=1\n100|Laps=1\n1000\n1\n",
       {"order 3", "crossings 6", "laps 6"},
       true},
      {"car results alone", false, "100|Splits=1\n100|Splits=1\n1\n", {}, true},
      {"crossings at replay speed 99: only the new order", true, "1000|Splits=1\n100\n2\n1000\n1\n",
       {"order 3", "crossings 4"}, true},
      {"no split changed", false, "1000\n100\n1\n", {"crossings 2"}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetModel();
    Prime("1|Car=7");
    Seen.clear();
    SplitsChanged = 0;
    Main.FastReplay = C.FastReplay;
    Feed(C.Records);
    Main.ProcessInString();
    EXPECT_EQ(Seen, C.Seen);
    EXPECT_EQ(SplitsChanged != 0, C.SplitsLeft);
    Main.FastReplay = false;
  }
}

// A backlog of 8 MB decoded: the memory the feed buffer took goes back.
TEST_F(MainCoreTest, TheFeedBuffersMemoryGoesBackAfterABacklog) {
  std::string Backlog;
  while (Backlog.size() < (8u << 20)) Backlog += "1|Stats=" + std::string(64u << 10, 's') + "\n";
  Feed(Backlog);
  for (int Drain = 0; Drain < 1000; ++Drain) {
    Main.ProcessInString(1000000);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    if (FeedBuffer.size() < 5) break;
  }
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_LT(FeedBuffer.size(), 5u);
  EXPECT_LE(FeedBuffer.capacity(), 1u << 20);
}

TEST_F(MainCoreTest, BusyFlagKeepsASecondDrainOut) {
  Feed("1\n1\n1\n");
  ASSERT_TRUE(Main.TryBeginProcessing());
  Main.ProcessInputTimer();
  Main.ProcessInString();
  EXPECT_EQ(Decoder.Calls, 0);
  Main.EndProcessing();
  Main.ProcessInString();
  EXPECT_GT(Decoder.Calls, 0);
}

// A snapshot transfer pauses the pump; every way the transfer ends frees it,
// and the lines that arrived meanwhile are decoded afterwards.
TEST_F(MainCoreTest, SnapshotTransferPausesThePumpUntilItEndsAnyWay) {
  struct Case {
    const char* Name;
    std::function<void(std::optional<TPumpPause>& Pause)> EndTransfer;
  } Cases[] = {
      {"snapshot loaded", [](std::optional<TPumpPause>& P) { P->End(); }},
      {"connection broke off: the transfer is dropped", [](std::optional<TPumpPause>& P) { P.reset(); }},
      {"a failure while loading",
       [](std::optional<TPumpPause>& P) {
         try {
           TPumpPause Held = std::move(*P);
           throw std::runtime_error("broken snapshot");
         } catch (const std::runtime_error&) {
         }
       }},
      {"a new request replaces the old one",
       [this](std::optional<TPumpPause>& P) {
         *P = TPumpPause();  // the old request is dropped first
         TPumpPause Next(Main);
         EXPECT_TRUE(Next.Active());
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Decoder.Calls = 0;
    std::optional<TPumpPause> Pause;
    Pause.emplace(Main);
    ASSERT_TRUE(Pause->Active());
    Feed("1\n1\n1\n1\n");  // live lines arriving during the transfer
    Main.ProcessInputTimer();
    Main.ProcessInString();
    EXPECT_EQ(Decoder.Calls, 0);
    EXPECT_TRUE(Main.ProcessingInput());
    C.EndTransfer(Pause);
    EXPECT_FALSE(Main.ProcessingInput());
    Main.ProcessInputTimer();
    EXPECT_EQ(Decoder.Calls, 2);
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer.clear();
  }
}

TEST_F(MainCoreTest, EndedPauseLeavesALaterDrainsFlagAlone) {
  TPumpPause Pause(Main);
  ASSERT_TRUE(Pause.Active());
  Pause.End();
  ASSERT_TRUE(Main.TryBeginProcessing());  // a drain of the processing thread
  Pause.End();
  { TPumpPause Moved(std::move(Pause)); }
  EXPECT_TRUE(Main.ProcessingInput());
  // A request while that drain runs waits for it, then gives up.
  TPumpPause Late(Main, 20);
  EXPECT_FALSE(Late.Active());
  Late.End();
  EXPECT_TRUE(Main.ProcessingInput());
  Main.EndProcessing();
}

// Run numbers seen by the dispatch: which changes start a new session.
TEST_F(MainCoreTest, RunChangeClearsTheSession) {
  struct Case {
    const char* Name;
    const char* Before;
    const char* Records;
    std::vector<std::string> Journal;
    const char* DebugPrefix;
  } Cases[] = {
      {"7 to 8",
       "1|RunNr=7|Status=G",
       "1|RunNr=8\n1\n1\n",
       {"clear"},
       "*** new session without calling CloseSession @ "},
      {"7 to 95 is no change", "1|RunNr=7", "1|RunNr=95\n1\n1\n", {}, nullptr},
      {"0 to 7 is no change", "1|RunNr=0", "1|RunNr=7\n1\n1\n", {}, nullptr},
      {"cold at the change closes first",
       "1|RunNr=7|Status=G",
       "1|RunNr=8|Status=COLD\n1\n1\n",
       {"close", "clear"},
       "CloseSession @ "},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetModel();
    Prime(C.Before);
    Feed(C.Records);
    Main.ProcessInString();
    EXPECT_EQ(Without(Without(Journal, "begin"), "commit"), C.Journal);
    if (C.DebugPrefix) {
      EXPECT_TRUE(HasDebug(C.DebugPrefix));
    }
    const bool Announced =
        !Main.Announcements().empty() && Main.Announcements().front().rfind("Clear Data - New Session found. ", 0) == 0;
    EXPECT_EQ(Announced, !C.Journal.empty());
    EXPECT_TRUE(Main.BannerText().empty());  // the clear line is not a banner
  }
}

// A failing session close must not stop the new session from starting.
TEST_F(MainCoreTest, FailingCloseStillClearsAndGoesOn) {
  Main.Hooks.CloseSession = [this](bool) {
    Journal.push_back("close");
    throw std::runtime_error("upload failed");
  };
  Prime("1|RunNr=7|Status=G");
  Feed("1|RunNr=8|Status=COLD\n0|Stats=after\n1\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Without(Without(Journal, "begin"), "commit"), (std::vector<std::string>{"close", "clear"}));
  EXPECT_EQ(Main.Caption(), "Error in CloseSession");
  EXPECT_TRUE(HasDebug("*** Error in CloseSession"));
  EXPECT_EQ(Decoder.Calls, 2);  // the drain went on after the failure
  EXPECT_EQ(Main.Announcements().front(), "after");
  EXPECT_FALSE(Main.ProcessingInput());
}

TEST_F(MainCoreTest, ReplayRunChangeAsksTheUser) {
  struct Case {
    const char* Name;
    bool Ignore;
    bool Answer;
    bool Asked;
    std::vector<std::string> Journal;
  } Cases[] = {
      {"yes", false, true, true, {"play", "clear", "play"}},
      {"ignore prompt", true, false, false, {"play", "clear", "play"}},
      {"no", false, false, true, {"play"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetModel();
    Journal.clear();
    Prompts.Asked.clear();
    Prompts.Answer = C.Answer;
    Main.Options.IgnoreNewSessionPrompt = C.Ignore;
    Main.ReplayPlaying = true;
    Main.Hooks.TogglePlay = [this] { Journal.push_back("play"); };
    Prime("1|RunNr=7|Code=OLD");
    Feed("1|RunNr=8|Code=NEW\n1|Status=G\n1\n");
    Main.ProcessInString();
    EXPECT_EQ(Without(Without(Journal, "begin"), "commit"), C.Journal);
    ASSERT_EQ(Prompts.Asked.size(), C.Asked ? 1u : 0u);
    if (C.Asked) {
      EXPECT_EQ(Prompts.Asked[0], "New Session Starting (NEW), okay to clear previous session (OLD)?");
    }
    if (!C.Answer && !C.Ignore) {
      EXPECT_TRUE(FeedBuffer.empty());
      EXPECT_EQ(LiveSession.SessionCode, "OLD");
      EXPECT_EQ(Decoder.Calls, 1);  // the drain ended at the change
    } else {
      EXPECT_EQ(LiveSession.SessionCode, "NEW");
    }
  }
  Main.ReplayPlaying = false;
}

TEST_F(MainCoreTest, ColdTransitionsCloseTheSession) {
  struct Case {
    const char* Name;
    const char* Records;
    int Closes;
  } Cases[] = {
      {"green to COLD", "1|Status=G\n1|Status=COLD\n1\n", 1},
      {"COLD then C closes again", "1|Status=G\n1|Status=COLD\n1|Status=C\n1\n", 2},
      {"unknown to C", "1|Status=\n1|Status=C\n1\n", 0},
      {"green stays", "1|Status=G\n1|Status=G\n1\n", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetModel();
    Journal.clear();
    Debug.clear();
    // The remembered status is the one at the start of the drain.
    const std::string R = C.Records;
    Prime(R.substr(0, R.find('\n')));
    Feed(R.substr(R.find('\n') + 1) + "1\n");
    Main.ProcessInString();
    int Closes = 0;
    for (const auto& J : Journal) Closes += J == "close";
    EXPECT_EQ(Closes, C.Closes);
    EXPECT_EQ(HasDebug("CloseSession - Session COLD @ "), C.Closes > 0);
  }
}

TEST_F(MainCoreTest, AnnouncementsOfDecoderMessages) {
  struct Case {
    const char* Message;
    bool Shown;
    char16_t PitLane;
  } Cases[] = {
      {"RC->PITS ARE OPEN", true, u'O'},
      {"RC->Pits are closed", true, u'C'},
      {"RC->*internal", false, 0},
      {"RC->TEMP: 21C", false, 0},
      {"RC->", false, 0},
      {"xxCar 7 off track", true, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    ResetModel();
    Main.ClearAnnouncements();
    Feed(std::string("5|Message=") + C.Message + "\n1\n");
    Main.ProcessInString();
    EXPECT_EQ(!Main.Announcements().empty() && Main.Announcements().front() == C.Message, C.Shown);
    EXPECT_EQ(LiveSession.PitLaneOpen, C.PitLane);
    EXPECT_TRUE(FeedMessage.empty());
  }
  // The same message is not announced twice.
  ResetModel();
  Main.ClearAnnouncements();
  Feed("5|Message=RC->Flag\n5|Message=RC->Flag\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Main.Announcements().size(), 1u);
}

TEST_F(MainCoreTest, ResultCodesReachTheirWindows) {
  std::vector<std::string> Seen;
  Main.RegisterRefresh(TRefreshGroup::Crossings, [&] { Seen.push_back("crossing"); });
  Main.RegisterRefresh(TRefreshGroup::Laps, [&] { Seen.push_back("laps"); });
  Main.Hooks.UpdateOverallOrder = [&](bool) { Seen.push_back("order"); };
  Main.Hooks.UpdateLapsLed = [&] { Seen.push_back("lapsled"); };
  Main.Hooks.SetMapControlLines = [&](const std::string& A, const std::string& B) { Seen.push_back(A + "+" + B); };
  Main.Hooks.RedrawPrimaryMap = [&] { Seen.push_back("redraw"); };
  struct Case {
    const char* Name;
    const char* Records;
    std::vector<std::string> Seen;
  } Cases[] = {
      {"positions", "2\n1\n", {"order", "crossing"}},
      {"crossing", "1|Car=7\n1000\n1\n", {"crossing"}},
      {"crossing beyond the list", "1000\n1\n", {}},
      {"map redraw", "6\n1\n", {"redraw"}},
      {"control lines", "-99|Message=T1, P1\n1\n", {"T1+P1"}},
      {"control lines on a cold track", "-99|Message=T1,P1|Status=COLD\n1\n", {}},
      {"laps in a race", "1|RunType=R|Laps=1\n1\n", {"lapsled", "laps"}},
      {"laps outside a race", "1|RunType=P|Laps=1\n1\n", {"laps"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ResetModel();
    Seen.clear();
    Feed(C.Records);
    Main.ProcessInString();
    EXPECT_EQ(Seen, C.Seen);
    EXPECT_EQ(LapsChanged, 0);
  }
  // A car result queues the car's time card once.
  ResetModel();
  Main.PendingTimeCards.clear();
  Feed("1|Car=12\n100\n100\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Main.PendingTimeCards, std::vector<std::string>{"12"});
}

TEST_F(MainCoreTest, DecoderFailureEndsTheDrainOnly) {
  Feed("THROW\n1\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Main.Caption(), "Error in ProcessInput");
  EXPECT_TRUE(HasDebug("*** Error in ProcessInput"));
  EXPECT_EQ(Decoder.Calls, 1);
  EXPECT_FALSE(Main.ProcessingInput());
  Main.ProcessInString();  // the next tick goes on
  EXPECT_EQ(Decoder.Calls, 2);
}

TEST_F(MainCoreTest, TrackSwitchFailureStopsTheDrainOnce) {
  int Switches = 0;
  Main.Hooks.UpdateTrackDefinition = [&](bool) {
    ++Switches;
    throw std::runtime_error("disk full");
  };
  Feed("1|Event=Race|Track=T1,T2\n1\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Switches, 1);
  EXPECT_EQ(Main.Caption(), "Error in UpdateTrackDefintion");
  EXPECT_TRUE(HasDebug("*** Error in UpdateTrackDefinition"));
  EXPECT_EQ(Decoder.Calls, 1);
  Main.ProcessInString();
  EXPECT_EQ(Switches, 1);  // not tried again until the definition changes
}

TEST_F(MainCoreTest, InjectedRecordUsesItsOwnBufferAndTheTrackFilter) {
  Feed("1\n");
  Decoder.Filter = false;
  Main.InjectRecord("1|Stats=injected");
  EXPECT_EQ(Decoder.FilterSeen, std::vector<bool>{true});
  EXPECT_FALSE(Decoder.Filter);
  EXPECT_EQ(FeedBuffer, "1\n");
}

// With the intersession log open, checkered at the start of the drain and
// green now: the finished session is closed and its log opened.
TEST_F(MainCoreTest, CheckeredToGreenClosesWhileTheIntersessionLogIsOpen) {
  QTemporaryDir Dir;
  TInputSettings Settings;
  Settings.LogFolder = Dir.path().toStdString();
  Settings.DataFolder = Dir.path().toStdString();
  TFakeSession Fake;
  TInputThread Thread(Settings, LiveFeedShared(), &Fake);
  Thread.NewSession();  // the intersession log: the event is not known
  Main.InputThread = &Thread;
  Feed("1|Status=K\n1\n");
  Main.ProcessInString();
  Journal.clear();
  Feed("1|Status=G\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(Without(Without(Journal, "begin"), "commit"), std::vector<std::string>{"close"});
  EXPECT_TRUE(HasDebug("CloseSession - Checkered to Green @ "));
  Main.InputThread = nullptr;
}

TEST_F(MainCoreTest, StatusTimerFollowsTheTeamCar) {
  struct Case {
    const char* List;
    int32_t Index;
    const char* Number;
  } Cases[] = {{"12,7", 1, "12"}, {" 7 ", 0, "7"}, {"99,7", -1, ""}, {"", 5, "kept"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.List);
    ResetModel();
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      for (const char* N : {"7", "12"}) {
        TCompetitorInfo Car;
        Car.Number = Car.CarNumber = N;
        Car.Laps = 3;
        LiveCompetitors.push_back(Car);
      }
      TeamCarIndex = 5;
      TeamCarInfo = TCompetitorInfo{};
      TeamCarInfo.Number = "kept";
      TeamCarInfo.Laps = 9;
      TeamCarNumbers = C.List;
    }
    Main.StatusTimer();
    EXPECT_EQ(TeamCarIndex, C.Index);
    EXPECT_EQ(TeamCarInfo.Number, C.Number);
    // A car not in the list clears only the number of the copy.
    EXPECT_EQ(TeamCarInfo.Laps, C.Index >= 0 && C.Index < 5 ? 3 : 9);
  }
  TeamCarNumbers.clear();
  TeamCarIndex = -1;
}

TEST_F(MainCoreTest, StatusTimerStepsAndFailure) {
  std::vector<std::string> Seen;
  Main.Hooks.SetDecoderMergePitLane = [&](bool On) { Seen.push_back(On ? "merge" : "nomerge"); };
  Main.Hooks.FixMap = [&] { Seen.push_back("fix"); };
  Main.Hooks.ShowFeedBufferLength = [&](size_t N) { Seen.push_back(std::to_string(N)); };
  Main.Options.MergePitLane = true;
  Main.MapFixPending = true;
  Feed("1\n1\n");
  Main.StatusTimer();
  EXPECT_EQ(Seen, (std::vector<std::string>{"merge", "fix", "4"}));
  EXPECT_FALSE(Main.MapFixPending);
  Seen.clear();
  Main.Hooks.SupplierSocketText = []() -> std::string { throw std::runtime_error("socket gone"); };
  Main.MapFixPending = true;
  Main.StatusTimer();
  EXPECT_EQ(Main.Caption(), "error StatusTimer");
  EXPECT_EQ(Seen, std::vector<std::string>{"merge"});  // the later steps wait for the next tick
  EXPECT_TRUE(Main.MapFixPending);
}

TEST_F(MainCoreTest, ProcessingThreadDecodesWithoutDispatch) {
  Main.Options.UseThread = true;
  Feed("0|Stats=not shown\n1\n1\n1\n");
  Main.ProcessInputTimer();
  EXPECT_TRUE(Main.ProcessInputThreadActive());
  EXPECT_TRUE(PumpUntil(
      [&] {
        std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
        return FeedBuffer.size() < 5 && !Main.ProcessingInput();
      },
      60000));
  Main.StopProcessInputThread();
  EXPECT_TRUE(Main.Announcements().empty());
  EXPECT_TRUE(Journal.empty());  // no drain transaction: nothing was dispatched
  Main.Options.UseThread = false;
}

// Each drain is one transaction on the session database; the steps that may
// switch the database run outside it.
TEST_F(MainCoreTest, DrainIsOneTransactionAndClearRunsOutsideIt) {
  QTemporaryDir Dir;
  DatabasesFolder = Dir.path().toStdString() + "/";
  SettingsBase = Dir.path().toStdString() + "/Korvane";
  OpenSessionDatabase("drain.abs", true);
  ASSERT_NE(SessionDatabase, nullptr);
  TfrmMain Live{&Decoder};
  std::vector<int> Depth;
  Live.RegisterRefresh(TRefreshGroup::Crossings, [&] { Depth.push_back(SessionDatabase->TransactionDepth()); });
  Live.Hooks.ClearData = [&] { Depth.push_back(-SessionDatabase->TransactionDepth() - 10); };
  Live.Hooks.UpdateOverallOrder = [](bool) {};
  Feed("1|RunNr=7\n1\n");
  Live.ProcessInString();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedBuffer.clear();
  }
  Feed("2\n1|RunNr=8\n2\n1\n1\n1\n");
  Live.ProcessInString();
  // The crossing windows refresh once, after the records of the drain (the
  // new session's), inside the drain's transaction.
  EXPECT_EQ(Depth, (std::vector<int>{-10, 1}));
  EXPECT_EQ(SessionDatabase->TransactionDepth(), 0);
  CloseSessionDatabase();
}

int RefuseCommit(void* Refuse) { return *static_cast<bool*>(Refuse) ? 1 : 0; }

// The SessionLog rows of a database file as "IDX:Number", in id order.
std::vector<std::string> LapRows(const std::string& File) {
  DbDatabase Db("Check", File);
  Db.Open();
  std::vector<std::string> Rows;
  DbQuery Q(&Db, "SELECT IDX, Number FROM SessionLog ORDER BY IDX");
  for (Q.Open(); !Q.Eof(); Q.Next()) Rows.push_back(Q.Field(0).AsString() + ":" + Q.Field(1).AsString());
  return Rows;
}

int CountHaving(const std::deque<std::string>& Lines, const std::string& Text) {
  int N = 0;
  for (const auto& L : Lines) N += L.find(Text) != std::string::npos;
  return N;
}

void CountRow(void* Rows, int, const char*, const char*, sqlite3_int64) { ++*static_cast<int*>(Rows); }

// A drain whose commit fails (the commit refused, or a full disk) keeps its
// rows: the drains while it fails and the first try after the store is
// back keep and then store every row, in order, under the ids they had; the
// failure is announced once, and so is the commit that stores the kept
// rows. While it fails, the kept rows are written again once per try (every
// StoreRetryMs), not with every drain: a drain between the tries writes its
// own rows only, so the pump keeps up with the feed.
TEST_F(MainCoreTest, RowsOfAFailedCommitAreKeptUntilTheyAreStored) {
  struct Case {
    const char* Name;
    bool FullDisk;  // else the commit is refused
  } Cases[] = {{"commit refused", false}, {"full disk", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSmallDisk Disk(1 << 20);
    QTemporaryDir Dir;
    if (C.FullDisk && !Disk.Mounted()) {
      std::cout << "[ SKIPPED  ] " << C.Name << ": " << Disk.Why() << "\n";
      continue;
    }
    DatabasesFolder = C.FullDisk ? Disk.Path() : Dir.path().toStdString() + "/";
    SettingsBase = DatabasesFolder + "Korvane";
    ASSERT_TRUE(OpenSessionDatabase("drain.abs", true));
    const std::string File = SessionDatabase->FileName();
    TfrmMain Live{&Decoder};
    Live.Hooks.UpdateOverallOrder = [](bool) {};
    int64_t Clock = 1000;
    Live.StoreClockMs = [&] { return Clock; };
    ASSERT_EQ(Live.StoreRetryMs, 5000);
    int Inserted = 0;
    sqlite3_update_hook(SessionDatabase->Handle(), CountRow, &Inserted);
    bool Refuse = true;
    auto Fail = [&] {
      if (C.FullDisk)
        Disk.Fill();
      else
        sqlite3_commit_hook(SessionDatabase->Handle(), RefuseCommit, &Refuse);
    };
    auto Heal = [&] {
      if (C.FullDisk)
        Disk.FreeUp();
      else
        Refuse = false;
    };
    // The rows each drain writes, the kept ones written again included.
    auto Drain = [&](const std::string& Records) {
      Inserted = 0;
      Feed(Records);
      Live.ProcessInString();
      return Inserted;
    };
    Fail();
    EXPECT_EQ(Drain("1|Row=1\n1|Row=2\n"), 2);
    EXPECT_EQ(CountHaving(Live.Announcements(), "could not be written"), 1);
    // The first drain after the failure writes the kept rows again with its
    // own; the next ones, until the try is due, their own only.
    EXPECT_EQ(Drain("1|Row=3\n"), 3);
    for (int Row = 4; Row <= 8; ++Row) {
      Clock += 900;
      EXPECT_EQ(Drain("1|Row=" + std::to_string(Row) + "\n"), 1) << "row " << Row;
    }
    // The try at 5 s fails (the store still fails): the next drain writes
    // everything again once, and holds it.
    Clock += 1000;
    EXPECT_EQ(Drain("1|Row=9\n"), 1);
    EXPECT_EQ(Drain("1|Row=10\n"), 10);
    EXPECT_EQ(Drain("1|Row=11\n"), 1);
    EXPECT_TRUE(LapRows(File).empty());
    EXPECT_EQ(CountHaving(Live.Announcements(), "could not be written"), 1);
    Heal();
    Clock += 5000;
    EXPECT_EQ(Drain("1|Row=12\n"), 1);
    std::vector<std::string> All;
    for (int Row = 1; Row <= 12; ++Row) All.push_back(std::to_string(Row) + ":" + std::to_string(Row));
    EXPECT_EQ(LapRows(File), All);
    EXPECT_EQ(CountHaving(Live.Announcements(), "could not be written"), 1);
    EXPECT_EQ(CountHaving(Live.Announcements(), "is written again"), 1);
    EXPECT_EQ(SessionDatabase->TransactionDepth(), 0);
    // Stored again: every drain commits its own rows.
    EXPECT_EQ(Drain("1|Row=13\n"), 1);
    EXPECT_EQ(LapRows(File).size(), 13u);
    EXPECT_EQ(Live.Announcements().size(), 2u);
    sqlite3_update_hook(SessionDatabase->Handle(), nullptr, nullptr);
    CloseSessionDatabase();
  }
}

// While a user's statement writes the session file on a connection of its
// own, the drains go on: the store reads back the rows it wrote meanwhile,
// no write waits for the file's lock, and once the statement ended
// (committed or rolled back) the file holds every row once, in order, with
// nothing announced. A statement that ends while a drain runs leaves the
// rows to the next drain. A store whose writes fail is not held: the pump
// is to wait for the statement instead.
TEST_F(MainCoreTest, DrainsGoOnWhileAUserStatementWritesTheFile) {
  struct Case {
    const char* Name;
    bool Commit;
    bool DrainRuns;   // a drain runs when the statement ends
    bool StoreFails;  // the drains' commits are refused
  } Cases[] = {{"committed", true, false, false},
               {"rolled back", false, false, false},
               {"ended while a drain runs", true, true, false},
               {"a store whose writes fail", false, false, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Dir;
    DatabasesFolder = Dir.path().toStdString() + "/";
    SettingsBase = DatabasesFolder + "Korvane";
    ASSERT_TRUE(OpenSessionDatabase("held.abs", true));
    const std::string File = SessionDatabase->FileName();
    TfrmMain Live{&Decoder};
    Live.Hooks.UpdateOverallOrder = [](bool) {};
    const auto Drain = [&](int Row) {
      Feed("1|Row=" + std::to_string(Row) + "\n");
      Live.ProcessInString();
    };
    bool Refuse = C.StoreFails;
    sqlite3_commit_hook(SessionDatabase->Handle(), RefuseCommit, &Refuse);
    Drain(1);
    bool Stopped = true;
    const bool Held = Live.HoldSessionWrites([] { return true; }, &Stopped);
    EXPECT_FALSE(Stopped);
    EXPECT_EQ(Live.SessionWritesHeld(), Held);
    if (C.StoreFails) {
      EXPECT_FALSE(Held);
      sqlite3_commit_hook(SessionDatabase->Handle(), nullptr, nullptr);
      CloseSessionDatabase();
      continue;
    }
    ASSERT_TRUE(Held);
    DbDatabase User("User", File);
    User.Open();
    ASSERT_EQ(sqlite3_exec(User.Handle(), "BEGIN IMMEDIATE; CREATE TABLE Mine AS SELECT * FROM SessionLog", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (int Row = 2; Row <= 4; ++Row) Drain(Row);
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM SessionLog");
      Q.Open();
      EXPECT_EQ(Q.Field(0).AsInt64(), 4);
    }
    ASSERT_EQ(sqlite3_exec(User.Handle(), C.Commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    int Rows = 4;
    if (C.DrainRuns) {
      ASSERT_TRUE(Live.TryBeginProcessing());
      Live.ReleaseSessionWrites();
      Live.EndProcessing();
      EXPECT_EQ(LapRows(File), std::vector<std::string>{"1:1"});
      Drain(++Rows);
    } else {
      Live.ReleaseSessionWrites();
    }
    EXPECT_FALSE(Live.SessionWritesHeld());
    std::vector<std::string> All;
    for (int Row = 1; Row <= Rows; ++Row) All.push_back(std::to_string(Row) + ":" + std::to_string(Row));
    EXPECT_EQ(LapRows(File), All);
    EXPECT_EQ(User.TableExists("Mine"), C.Commit);
    EXPECT_TRUE(Live.Announcements().empty());
    CloseSessionDatabase();
  }
}

// Rows kept while the session moves on belong to their own database: a
// session database opened meanwhile gets only its own rows, the kept ones
// go to the file they were made for; a database emptied for a new session
// drops them with the rest of the old session.
TEST_F(MainCoreTest, KeptRowsGoToTheirOwnDatabase) {
  struct Case {
    const char* Name;
    const char* Next;  // the database opened after the failed drain
    bool Emptied;
    std::vector<std::string> First, Second;  // rows of drain.abs and of Next
  } Cases[] = {
      {"another database", "other.abs", false, {"1:1", "2:2"}, {"1:3"}},
      {"the same database again", "drain.abs", false, {"1:1", "2:2", "3:3"}, {"1:1", "2:2", "3:3"}},
      {"emptied for a new session", "drain.abs", true, {"1:3"}, {"1:3"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QTemporaryDir Dir;
    DatabasesFolder = Dir.path().toStdString() + "/";
    SettingsBase = DatabasesFolder + "Korvane";
    ASSERT_TRUE(OpenSessionDatabase("drain.abs", true));
    TfrmMain Live{&Decoder};
    Live.Hooks.UpdateOverallOrder = [](bool) {};
    bool Refuse = true;
    sqlite3_commit_hook(SessionDatabase->Handle(), RefuseCommit, &Refuse);
    Feed("1|Row=1\n1|Row=2\n");
    Live.ProcessInString();
    ASSERT_TRUE(OpenSessionDatabase(C.Next, C.Emptied));  // a new handle: commits work
    Feed("1|Row=3\n");
    Live.ProcessInString();
    EXPECT_EQ(LapRows(DatabasesFolder + "drain.abs"), C.First);
    EXPECT_EQ(LapRows(DatabasesFolder + C.Next), C.Second);
    CloseSessionDatabase();
  }
}

// "Sort by qualifying rank": after a drain that changed cars, each car of the
// overall order with a qualifying position takes it as its rank and its slot
// of the best-lap order, which grows to hold it.
TEST_F(MainCoreTest, SortByQualifyingRank) {
  Main.Options.SortByQRank = true;
  Main.Hooks.UpdateOverallOrder = [](bool) {};
  Main.Hooks.BiggestMover = [] { return -1; };
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const struct {
      const char* Number;
      int32_t Q;
      int32_t Laps;
    } Cars[] = {{"7", 3, 10}, {"12", 0, 11}, {"44", 1, 12}};
    for (const auto& C : Cars) {
      TCompetitorInfo Car;
      Car.Number = C.Number;
      Car.QualifyingPosition = C.Q;
      Car.Laps = C.Laps;
      Car.OverallRank = 99;
      LiveCompetitors.push_back(Car);
    }
    PositionOrder.assign(5, TScoreboard{});
    PositionOrder[1].CompetitorIndex = 2;
    PositionOrder[2].CompetitorIndex = 0;
    PositionOrder[3].CompetitorIndex = 1;
    PositionOrder[4].CompetitorIndex = 17;  // not a car: skipped
    BestLapOrder.assign(1, TScoreboard{});
  }
  Feed("2\n1\n");
  Main.ProcessInString();
  EXPECT_EQ(LiveCompetitors[0].OverallRank, 3);
  EXPECT_EQ(LiveCompetitors[1].OverallRank, 99);  // no qualifying position
  EXPECT_EQ(LiveCompetitors[2].OverallRank, 1);
  ASSERT_EQ(BestLapOrder.size(), 4u);
  EXPECT_EQ(BestLapOrder[1].CompetitorIndex, 2);
  EXPECT_EQ(BestLapOrder[1].Value, 12);
  EXPECT_EQ(BestLapOrder[3].CompetitorIndex, 0);
  EXPECT_EQ(BestLapOrder[3].Value, 10);
  Main.Options.SortByQRank = false;
}

}  // namespace
