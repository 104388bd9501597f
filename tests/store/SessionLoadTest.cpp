#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <utility>
#include <thread>

#include "LoadFixture.h"
#include "SampleSession.h"
#include "SessionRows.h"
#include "common/RecordStream.h"
#include "model/FeedBuffer.h"
#include "model/LapRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/RecordBasics.h"
#include "model/RecordLayouts.h"
#include "model/Settings.h"
#include "store/SessionDatabase.h"
#include "store/SessionLoad.h"

namespace {

// Collects the progress texts; can abort after a number of texts and notes
// whether another thread could take FeedBufferLock while they were shown.
class TProgressUi : public TSessionLoadUi {
 public:
  void ShowProgress(const std::string& text) override { texts.push_back(text); }
  bool OneLineProgress() const override { return oneLine; }
  void ProcessMessages() override {
    ++pumps;
    if (onPump) onPump();
    if (abortAfter > 0 && pumps >= abortAfter) AbortSessionLoad = true;
    if (checkLock && pumps == 3) {
      std::atomic<bool> free{false};
      std::thread other([&] {
        if (FeedBufferLock.try_lock()) {
          free = true;
          FeedBufferLock.unlock();
        }
      });
      other.join();
      lockFreeDuringPhase = free;
    }
  }
  void HideProgressForm() override { hidden = true; }

  std::function<void()> onPump;
  std::vector<std::string> texts;
  bool oneLine = false, hidden = false, checkLock = false, lockFreeDuringPhase = true;
  int pumps = 0, abortAfter = 0;
};

class SessionLoadTest : public LoadTest {
 protected:
  void TearDown() override {
    SessionLoadClock = {};
    SessionLoadStepMs = 25;
    LoadTest::TearDown();
  }
  // The load's clock: every reading is Tick ms after the one before; a step
  // is StepMs.
  void StepClock(int64_t Tick, int64_t StepMs) {
    clock_ = 0;
    SessionLoadClock = [this, Tick] { return clock_ += Tick; };
    SessionLoadStepMs = StepMs;
  }
  // The "(n of m)" counts of the progress lines while a table's rows are
  // read, in the order shown.
  static std::vector<std::pair<int64_t, int64_t>> ReadCounts(const TProgressUi& ui, const std::string& what) {
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (const std::string& text : ui.texts) {
      const size_t at = text.find("Reading " + what + " rows: ");
      if (at == std::string::npos) continue;
      const size_t open = text.find('(', at), of = text.find(" of ", at), close = text.find(')', at);
      counts.emplace_back(std::stoll(text.substr(open + 1, of - open - 1)),
                          std::stoll(text.substr(of + 4, close - of - 4)));
    }
    return counts;
  }
  int64_t clock_ = 0;
  void OpenDatabase(const std::string& name = "Load_Test_Session.abs") {
    OpenSessionDatabase(DatabasesFolder + name, true);
  }
  // Writes the sample session to a fresh database and empties the model,
  // keeping the track (as the track definition of the venue would).
  void StoreSample(const TSampleOptions& o = {}) {
    BuildSampleSession(o);
    OpenDatabase();
    WriteSessionRows();
    stored_ = LiveCompetitors;
    ResetStoreModel();
  }
  // The entry of the named section in a lap record, null when none.
  static const TSectionTimes* Entry(const TLapTimes& lap, const std::string& name) {
    for (const TSectionTimes& e : lap.Sections)
      if (e.Section == name) return &e;
    return nullptr;
  }
  int Car(const std::string& number) const {
    for (size_t i = 0; i < LiveCompetitors.size(); ++i)
      if (LiveCompetitors[i].Number == number) return int(i);
    return -1;
  }
  ArrayOfCompetitors stored_;
};

TEST_F(SessionLoadTest, StoredSessionComesBack) {
  StoreSample();
  TimeDecimals = 3;
  LiveSession.Decimals = 3;
  TProgressUi ui;
  LoadSession(&ui);
  ASSERT_EQ(LiveCompetitors.size(), stored_.size());
  EXPECT_EQ(LiveSession.SessionCode, "R1");
  EXPECT_EQ(LiveSession.RunType, "R");
  for (const TCompetitorInfo& want : stored_) {
    SCOPED_TRACE(want.Number);
    const int i = Car(want.Number);
    ASSERT_GE(i, 0);
    const TCompetitorInfo& got = LiveCompetitors[i];
    EXPECT_EQ(got.TeamName, want.TeamName);
    EXPECT_EQ(got.ClassName, want.ClassName);
    ASSERT_GE(got.ClassIndex, 0);
    EXPECT_EQ(ClassList[got.ClassIndex].Name, want.ClassName);
    EXPECT_EQ(got.Laps, want.Laps);
    EXPECT_EQ(got.Rank, want.Rank);
    EXPECT_EQ(got.FastTime, want.FastTime);
    EXPECT_EQ(got.FastLap, want.FastLap);
    EXPECT_EQ(got.BestLap.LapTime, want.FastTime);
    ASSERT_EQ(got.LapTimes.size(), want.LapTimes.size());
    for (size_t l = 1; l < want.LapTimes.size(); ++l) {
      EXPECT_EQ(got.LapTimes[l].LapTime, want.LapTimes[l].LapTime);
      EXPECT_EQ(got.LapTimes[l].ElapsedTime, want.LapTimes[l].ElapsedTime);
      EXPECT_EQ(got.LapTimes[l].TrackStatus, want.LapTimes[l].TrackStatus);
      for (const TSectionTimes& e : want.LapTimes[l].Sections) {
        if (e.Section.empty()) continue;
        const TSectionTimes* loaded = Entry(got.LapTimes[l], e.Section);
        ASSERT_NE(loaded, nullptr) << e.Section;
        EXPECT_EQ(loaded->SectionTime, e.SectionTime) << e.Section;
      }
      for (const TCrossingInfo& x : want.LapTimes[l].Crossings) {
        const int i = LineIndex(x.TimeLine);
        if (i < 0) continue;  // a line the stored track does not have
        ASSERT_LT(size_t(i), got.LapTimes[l].Crossings.size());
        EXPECT_EQ(got.LapTimes[l].Crossings[i].ElapsedTime, x.ElapsedTime) << x.TimeLine;
      }
    }
    ASSERT_EQ(got.Stints.size(), 1u);
    EXPECT_EQ(got.Stints[0].EndTime, want.Stints[0].EndTime);
    EXPECT_EQ(got.Stints[0].Duration, want.Stints[0].EndTime);
    // Optimal lap: the sum of the best standard sections.
    int64_t optimal = 0;
    for (const TSectionData& sec : TrackData.SectionList) {
      if (sec.SectionType.find('S') == std::string::npos) continue;
      int64_t best = 0;
      for (size_t l = 1; l < want.LapTimes.size(); ++l) {
        const TSectionTimes* e = Entry(want.LapTimes[l], sec.Name);
        if (e && e->SectionTime > 0 && (best == 0 || e->SectionTime < best)) best = e->SectionTime;
      }
      optimal += best;
    }
    EXPECT_EQ(got.BestSectors.LapTime, optimal);
    // Second best: the slowest-but-one ordering of the sorted list.
    ASSERT_EQ(got.LapsByTime.size(), got.LapTimes.size());
    // The loaded car orders its laps anew: every lap once, by lap time (a lap
    // without a time last), each place reporting the lap's own time.
    std::vector<int> seen(got.LapTimes.size(), 0);
    for (size_t p = 0; p < got.LapsByTime.size(); ++p) {
      const TLapTimes& lap = LapAtPlace(got.LapsByTime, got.LapTimes, p);
      ++seen[size_t(got.LapsByTime.Index[p])];
      EXPECT_EQ(got.LapsByTime.TimeAt(p), lap.LapTime);
      if (p > 0) {
        auto key = [](int64_t t) { return t == 0 ? int64_t{3599999} : t; };
        EXPECT_LE(key(got.LapsByTime.TimeAt(p - 1)), key(lap.LapTime)) << "place " << p;
      }
    }
    for (int n : seen) EXPECT_EQ(n, 1);
    EXPECT_GT(got.SecondBestTime, got.FastTime);
  }
  ASSERT_EQ(PositionOrder.size(), stored_.size() + 1);
  for (size_t p = 1; p < PositionOrder.size(); ++p)
    EXPECT_EQ(LiveCompetitors[PositionOrder[p].CompetitorIndex].Rank, int(p));
  EXPECT_EQ(LiveCompetitors[Car("2")].GapToLeader, "1.500");
  ASSERT_FALSE(ui.texts.empty());
  EXPECT_EQ(ui.texts.back().rfind("Loaded Session \r\nLoad Test Session\r\n Load Time: ", 0), 0u) << ui.texts.back();
}

// A session whose rows take many steps to read: while a table is read in
// one pass, the progress text of each step says how many of its rows are
// read, in order; the phases' texts follow.
TEST_F(SessionLoadTest, ProgressIsShownWhileTheRowsAreRead) {
  StoreSample({4, 1500});
  StepClock(1, 1000);
  TProgressUi ui;
  LoadSession(&ui);
  ASSERT_EQ(LiveCompetitors.size(), 4u);
  const auto laps = ReadCounts(ui, "lap");
  ASSERT_GE(laps.size(), 2u);
  for (size_t i = 0; i < laps.size(); ++i) {
    EXPECT_EQ(laps[i].second, 6000);
    if (i > 0) {
      EXPECT_GT(laps[i].first, laps[i - 1].first);
    }
  }
  EXPECT_GE(ReadCounts(ui, "section").size(), 2u);
  // The texts while the lap rows are read come before the first lap's.
  size_t firstLap = 0, lastRead = 0;
  for (size_t i = 0; i < ui.texts.size(); ++i) {
    if (ui.texts[i].find("Reading lap rows") != std::string::npos) lastRead = i;
    if (!firstLap && ui.texts[i].find("Phase 2 - Restore LapTimes") != std::string::npos) firstLap = i;
  }
  EXPECT_LT(lastRead, firstLap);
}

// A step ends when its time is used, however little it did: on a clock
// where each piece of work uses a whole step, every row read is a step of
// its own, and so is each car's lap check and each lap's order at the end
// (the event loop's turns come between them, not after the last one). The
// model loaded is the one a load without steps gives.
TEST_F(SessionLoadTest, EveryStepEndsWhenItsTimeIsUsed) {
  StoreSample({4, 50});
  const auto Model = [] {
    std::vector<std::string> facts;
    for (const TCompetitorInfo& car : LiveCompetitors) {
      facts.push_back(car.Number + " laps " + std::to_string(car.Laps) + " best " + std::to_string(car.FastTime) +
                      " optimal " + std::to_string(car.BestSectors.LapTime) + " stops " +
                      std::to_string(car.PitStops));
      for (size_t lap = 0; lap < car.LapTimes.size(); ++lap) {
        const TLapTimes& l = std::as_const(car.LapTimes)[lap];
        facts.push_back(std::to_string(lap) + ": " + std::to_string(l.LapTime) + " rank " + std::to_string(l.Rank) +
                        " class " + std::to_string(l.ClassRank) + " gap " + std::to_string(l.MinimumGap) +
                        " sections " + std::to_string(l.Sections.size()));
      }
    }
    for (size_t lap = 0; lap < PerLapOrder.size(); ++lap)
      for (const TLapInfo& slot : PerLapOrder[lap]) facts.push_back("order " + std::to_string(lap) + " " + slot.Number);
    facts.push_back("session optimal " + std::to_string(SessionBestSectors.LapTime));
    return facts;
  };
  LoadSession(nullptr);
  const std::vector<std::string> whole = Model();
  ASSERT_FALSE(PerLapOrder.empty());

  // Opened again as File > Restore Session opens it: the same file, its
  // first connection let go of on the closer's thread.
  ResetStoreModel();
  ASSERT_TRUE(OpenSessionDatabaseToLoad(DatabasesFolder + "Load_Test_Session.abs"));
  StepClock(10, 10);
  TProgressUi ui;
  std::vector<size_t> textsAtTurn;
  ui.onPump = [&] { textsAtTurn.push_back(ui.texts.size()); };
  LoadSession(&ui);
  EXPECT_EQ(Model(), whole);
  const auto laps = ReadCounts(ui, "lap");
  ASSERT_EQ(laps.size(), 200u);
  for (size_t i = 0; i < laps.size(); ++i) EXPECT_EQ(laps[i], std::make_pair(int64_t(i + 1), int64_t(200)));
  // The turns between the laps' texts and the first section text: one for
  // each lap of the order by elapsed time and each lap's class ranks.
  const auto TurnsBefore = [&](size_t text) {
    return static_cast<size_t>(std::count(textsAtTurn.begin(), textsAtTurn.end(), text));
  };
  size_t firstSections = 0;
  for (size_t i = 0; i < ui.texts.size(); ++i)
    if (ui.texts[i].find("Phase 2 - Restore LapTimes") != std::string::npos) firstSections = i + 1;
  while (firstSections < ui.texts.size() && ui.texts[firstSections].find("Restoring Session") == std::string::npos)
    ++firstSections;
  ASSERT_LT(firstSections, ui.texts.size());
  EXPECT_GE(TurnsBefore(firstSections), 2 * PerLapOrder.size() - 1);
  // The turns after the last section text and before "Loaded Session": one
  // for each car's lap check.
  ASSERT_EQ(ui.texts.back().rfind("Loaded Session", 0), 0u);
  EXPECT_GE(TurnsBefore(ui.texts.size() - 1), LiveCompetitors.size());
}

TEST_F(SessionLoadTest, OnlyTheChosenSessionOfAFileIsLoaded) {
  // Two sessions with the same cars in one file: qualifying, then the race.
  BuildSampleSession({2, 3, "Q1"});
  OpenDatabase();
  WriteSessionRows(46000.25);
  ResetStoreModel();
  BuildSampleSession({2, 5, "R1"});
  LiveCompetitors[0].Rank = 2;
  LiveCompetitors[1].Rank = 1;
  WriteSessionRows(46000.75);
  const TTrackData track = TrackData;

  struct Case {
    TDateTime start;
    const char* code;
    int laps;
  } cases[] = {{46000.25, "Q1", 3}, {46000.75, "R1", 5}, {0, "R1", 5}, {12345, "R1", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ResetStoreModel();
    TrackData = track;
    LoadSession(nullptr, false, c.start);
    EXPECT_EQ(LiveSession.SessionCode, c.code);
    ASSERT_EQ(LiveCompetitors.size(), 2u);
    for (const TCompetitorInfo& car : LiveCompetitors) {
      EXPECT_EQ(car.Laps, c.laps);
      EXPECT_EQ(static_cast<int>(car.LapTimes.size()), c.laps + 1);
      ASSERT_EQ(car.Stints.size(), 1u);
      EXPECT_EQ(car.Stints[0].SessionCode, c.code);
    }
    EXPECT_EQ(LiveCompetitors[Car("1")].Rank, std::string(c.code) == "Q1" ? 1 : 2);
  }
}

TEST_F(SessionLoadTest, CarWithoutStandingStillGetsItsLapsAndStints) {
  StoreSample({2, 3});
  // Car 2's standing row is missing, car 1's has no rank.
  SessionTable->First();
  while (!SessionTable->Eof()) SessionTable->Delete();
  SessionTable->Insert();
  SessionTable->Set("SessionCode", "R1");
  SessionTable->Set("Number", "1");
  SessionTable->Set("Laps", 99);
  SessionTable->Post();
  LoadSession(nullptr);
  for (const char* number : {"1", "2"}) {
    SCOPED_TRACE(number);
    const int i = Car(number);
    ASSERT_GE(i, 0);
    EXPECT_EQ(LiveCompetitors[i].TeamName, std::string("Team Ü ") + number);
    EXPECT_EQ(LiveCompetitors[i].Stints.size(), 1u);
    EXPECT_EQ(LiveCompetitors[i].LapTimes.size(), 4u);
    EXPECT_NE(LiveCompetitors[i].Laps, 99);
  }
}

TEST_F(SessionLoadTest, TeamCarGoesFirstAndAMissingOneIsAdded) {
  StoreSample({3, 2});
  struct Case {
    const char* numbers;
    const char* teamCar;
    size_t cars;
    size_t teamLaps;
  } cases[] = {{"2, 5", "2", 3, 3}, {" 77 ,1", "77", 4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    const TTrackData track = TrackData;
    ResetStoreModel();
    TrackData = track;
    TeamCarNumbers = c.numbers;
    TProgressUi ui;
    LoadSession(&ui);
    ASSERT_EQ(LiveCompetitors.size(), c.cars);
    ASSERT_GE(TeamCarIndex, 0);
    EXPECT_EQ(LiveCompetitors[TeamCarIndex].Number, c.teamCar);
    EXPECT_EQ(TeamCarInfo.Number, c.teamCar);
    EXPECT_EQ(TeamCarInfo.LapTimes.size(), c.teamLaps);
    // Every other car still has its laps.
    for (const TCompetitorInfo& car : LiveCompetitors)
      if (car.Number != c.teamCar) {
        EXPECT_EQ(car.LapTimes.size(), 3u) << car.Number;
      }
  }
}

TEST_F(SessionLoadTest, NoTeamCarSetLeavesNoCarOut) {
  StoreSample({2, 2});
  // A team car of an earlier session is still in TeamCarInfo.
  TeamCarInfo.Number = "1";
  TeamCarIndex = -1;
  LoadSession(nullptr);
  EXPECT_EQ(LiveCompetitors[Car("1")].LapTimes.size(), 3u);
  ASSERT_FALSE(LiveCompetitors[Car("1")].LapTimes[1].Sections.empty());
  EXPECT_GT(LiveCompetitors[Car("1")].LapTimes[1].Sections[0].SectionTime +
                LiveCompetitors[Car("1")].LapTimes[1].Sections.back().SectionTime,
            0);
}

TEST_F(SessionLoadTest, LapRowsAsStored) {
  StoreSample({1, 1});
  LiveSession.StartTime = 0;
  SessionInfoTable->First();
  SessionInfoTable->Edit();
  SessionInfoTable->Set("StartTime", 50000000);
  SessionInfoTable->Post();
  struct Row {
    DbValue laps;
    DbValue tod;
    int32_t elapsed;
  } rows[] = {{DbValue(), DbValue(), 1000}, {2, DbValue(), 200000}, {3, int64_t(77), 300000}};
  for (const Row& r : rows) {
    SessionLogTable->Insert();
    SessionLogTable->Set("SessionCode", "R1");
    SessionLogTable->Set("Number", "1");
    SessionLogTable->Set("Laps", r.laps);
    SessionLogTable->Set("TOD", r.tod);
    SessionLogTable->Set("ElapsedTime", r.elapsed);
    SessionLogTable->Set("LapTime", 100000);
    SessionLogTable->Post();
  }
  TProgressUi ui;
  LoadSession(&ui);
  const TCompetitorInfo& car = LiveCompetitors[Car("1")];
  ASSERT_EQ(car.LapTimes.size(), 4u);
  EXPECT_EQ(car.LapTimes[2].TOD, 200000 + 50000000);  // no TOD: elapsed + session start
  EXPECT_EQ(car.LapTimes[3].TOD, 77);
  int phase2 = 0;
  for (const std::string& t : ui.texts)
    if (t.find("Phase 2") != std::string::npos || t.rfind("Loading Session \r\n", 0) == 0) ++phase2;
  // Phase 1 shows one text per car, phase 2 one per row with a lap number
  // (three of the four rows).
  EXPECT_EQ(phase2, 1 + 3);
}

TEST_F(SessionLoadTest, PitStopsAndSectionBests) {
  StoreSample({2, 3});
  struct Row {
    int lap;
    const char* section;
    int32_t time;
  } rows[] = {{1, "PIT", 40000}, {2, "PIT", 41000}, {2, "S01", 20000}, {3, "S01", 25000}};
  for (const Row& r : rows) {
    SectionLogTable->Insert();
    SectionLogTable->Set("SessionCode", "R1");
    SectionLogTable->Set("Number", "1");
    SectionLogTable->Set("Section", r.section);
    SectionLogTable->Set("Lap", r.lap);
    SectionLogTable->Set("SectionTime", r.time);
    SectionLogTable->Post();
  }
  // Lap 1 was the checkered lap: its pit time is no stop; lap 2 is not a
  // track lap, so with the option on it gives no best of the car.
  SessionLogTable->First();
  while (!SessionLogTable->Eof()) {
    const int lap = SessionLogTable->Get("Laps").AsInt32();
    if (SessionLogTable->Get("Number").AsString() == "1" && (lap == 1 || lap == 2)) {
      SessionLogTable->Edit();
      SessionLogTable->Set(lap == 1 ? "TrackStatus" : "LapStatus", lap == 1 ? "K" : "P");
      SessionLogTable->Post();
    }
    SessionLogTable->Next();
  }
  IgnoreInLapSectionTimes = 1;
  LoadSession(nullptr);
  IgnoreInLapSectionTimes = 0;
  const TCompetitorInfo& car = LiveCompetitors[Car("1")];
  ASSERT_EQ(car.PitStopList.size(), 1u);
  EXPECT_EQ(car.PitStopList[0].Lap, 2);
  EXPECT_EQ(car.PitStopList[0].SectionTime, 41000);
  EXPECT_EQ(car.PitStops, 1);
  EXPECT_EQ(car.LastPitLap, 2);
  const int s1 = SectionIndex("S01");
  // Lap 2 is no track lap: its 20 s do not count for the car.
  EXPECT_EQ(car.BestSectors.Sections[s1].SectionTime, 25000);
  EXPECT_EQ(car.LapTimes[2].Sections[s1].SectionTime, 20000);
}

TEST_F(SessionLoadTest, ProgressTexts) {
  struct Case {
    bool oneLine;
    int laps;
  } cases[] = {{false, 0}, {true, 0}, {false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laps);
    ResetStoreModel();
    StoreSample({1, c.laps});
    TProgressUi ui;
    ui.oneLine = c.oneLine;
    LoadSession(&ui, true);
    EXPECT_TRUE(ui.hidden);
    ASSERT_FALSE(ui.texts.empty());
    EXPECT_EQ(ui.texts.front(), c.oneLine ? "Loading Session  - Load Test Session - 0.00%"
                                          : "Loading Session \r\nLoad Test Session\r\n0.00%");
    if (c.oneLine) {
      for (const std::string& t : ui.texts) EXPECT_EQ(t.find("\r\n"), std::string::npos) << t;
    }
    if (c.laps == 0) {
      // No laps: phase 3 restores lap 0 at 0 %.
      EXPECT_NE(std::find(ui.texts.begin(), ui.texts.end(),
                          c.oneLine ? "Restoring Session Load Test Session 0.00%"
                                    : "Restoring Session Load Test Session 0.00%"),
                ui.texts.end());
    } else {
      bool phase3 = false;
      for (const std::string& t : ui.texts) phase3 |= t.find("Phase 3 - section times") != std::string::npos;
      EXPECT_TRUE(phase3);
    }
  }
}

TEST_F(SessionLoadTest, AbortKeepsWhatWasRead) {
  StoreSample({3, 4});
  TProgressUi ui;
  ui.abortAfter = 1;  // at the first progress text
  LoadSession(&ui);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_TRUE(LiveCompetitors[0].LapTimes.size() <= 5u);
  EXPECT_EQ(ui.texts.back().rfind("Loaded Session ", 0), 0u);
  EXPECT_TRUE(AbortSessionLoad);
  // The next load starts afresh.
  ResetStoreModel();
  StoreSample({3, 4});
  LoadSession(nullptr);
  EXPECT_FALSE(AbortSessionLoad);
  EXPECT_EQ(LiveCompetitors.size(), 3u);
}

TEST_F(SessionLoadTest, PhaseWritesHoldTheFeedLock) {
  StoreSample({2, 3});
  TProgressUi ui;
  ui.checkLock = true;
  LoadSession(&ui);
  EXPECT_GE(ui.pumps, 3);
  EXPECT_FALSE(ui.lockFreeDuringPhase);
}

TEST_F(SessionLoadTest, GlobalHandlesKeepTheirState) {
  StoreSample({2, 3});
  SessionLogTable->SetIndexName("Rank");
  SessionLogTable->SetFilter({DbEq("Number", "2")});
  SessionLogTable->SetFiltered(true);
  SessionLogTable->First();
  SessionLogTable->Next();
  const int recNo = SessionLogTable->RecNo();
  LoadSession(nullptr);
  EXPECT_EQ(SessionLogTable->IndexName(), "Rank");
  EXPECT_TRUE(SessionLogTable->Filtered());
  EXPECT_EQ(SessionLogTable->RecNo(), recNo);
  EXPECT_EQ(SessionLogTable->RecordCount(), 3);
}

TEST_F(SessionLoadTest, DamagedNumbersAreNotUsedAsPositions) {
  StoreSample({1, 1});
  SessionTable->First();
  SessionTable->Edit();
  SessionTable->Set("Rank", 2000000000);
  SessionTable->Set("FastLap", 2000000000);
  SessionTable->Post();
  struct Row {
    int32_t laps;
  } rows[] = {{-3}, {2000000000}};
  for (const Row& r : rows) {
    SessionLogTable->Insert();
    SessionLogTable->Set("SessionCode", "R1");
    SessionLogTable->Set("Number", "1");
    SessionLogTable->Set("Laps", r.laps);
    SessionLogTable->Post();
  }
  CompetitorsTable->First();
  CompetitorsTable->Edit();
  CompetitorsTable->Set("ClassNr", 2000000000);
  CompetitorsTable->Post();
  LoadSession(nullptr);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  EXPECT_LE(LiveCompetitors[0].LapTimes.size(), 2u);
  EXPECT_LE(PositionOrder.size(), 2u);
  EXPECT_LE(ClassList.size(), 2u);
}

}  // namespace

namespace {

// Rows of other sessions and of numbers that are no car, written between the
// rows of the cars, stay out of every car; a later row of the same car and
// lap overwrites the earlier one; a fractional lap number of a section or
// crossing row is no lap.
TEST_F(SessionLoadTest, InterleavedRowsStayWithTheirCar) {
  StoreSample({3, 2});
  struct Row {
    const char* code;
    const char* number;
    DbValue lap;
    int32_t time;
  } rows[] = {{"Q1", "1", 1, 1}, {"R1", "11", 1, 2},  {"R1", "1 ", 1, 3}, {"R1", "2", 1, 99999},
              {"Q1", "3", 2, 4}, {"R1", "3", 1.5, 5}, {"", "1", 2, 6},    {"R1", "22", 2, 7}};
  for (const Row& r : rows) {
    if (r.lap.Type() == DbValueType::Integer) {
      SessionLogTable->Insert();
      SessionLogTable->Set("SessionCode", r.code);
      SessionLogTable->Set("Number", r.number);
      SessionLogTable->Set("Laps", r.lap);
      SessionLogTable->Set("LapTime", r.time);
      SessionLogTable->Post();
    }
    SectionLogTable->Insert();
    SectionLogTable->Set("SessionCode", r.code);
    SectionLogTable->Set("Number", r.number);
    SectionLogTable->Set("Lap", r.lap);
    SectionLogTable->Set("Section", "S01");
    SectionLogTable->Set("SectionTime", r.time);
    SectionLogTable->Post();
    LineCrossingLogTable->Insert();
    LineCrossingLogTable->Set("SessionCode", r.code);
    LineCrossingLogTable->Set("Number", r.number);
    LineCrossingLogTable->Set("Lap", r.lap);
    LineCrossingLogTable->Set("TimeLine", "T1");
    LineCrossingLogTable->Set("ElapsedTime", r.time);
    LineCrossingLogTable->Post();
  }
  LoadSession(nullptr);
  ASSERT_EQ(LiveCompetitors.size(), 3u);
  const int s1 = SectionIndex("S01"), t1 = LineIndex("T1");
  ASSERT_GE(s1, 0);
  ASSERT_GE(t1, 0);
  for (const TCompetitorInfo& want : stored_) {
    SCOPED_TRACE(want.Number);
    const TCompetitorInfo& got = LiveCompetitors[Car(want.Number)];
    ASSERT_EQ(got.LapTimes.size(), 3u);
    for (int l = 1; l <= 2; ++l) {
      SCOPED_TRACE(l);
      const bool overwritten = want.Number == "2" && l == 1;
      EXPECT_EQ(got.LapTimes[l].LapTime, overwritten ? 99999 : want.LapTimes[l].LapTime);
      ASSERT_GT(got.LapTimes[l].Sections.size(), size_t(s1));
      EXPECT_EQ(got.LapTimes[l].Sections[s1].SectionTime,
                overwritten ? 99999 : want.LapTimes[l].Sections[s1].SectionTime);
      int64_t crossed = -1;
      for (const TCrossingInfo& x : want.LapTimes[l].Crossings)
        if (x.TimeLine == "T1") crossed = x.ElapsedTime;
      ASSERT_GT(got.LapTimes[l].Crossings.size(), size_t(t1));
      EXPECT_EQ(got.LapTimes[l].Crossings[t1].ElapsedTime, overwritten ? 99999 : crossed);
    }
  }
}

}  // namespace

namespace {

// The section and crossing rows of the whole session are read in one pass
// and handed to each car in lap order: a car's rows are those of its number
// and of laps 0 to its laps, within a lap in stored order (a later row of a
// lap overwrites an earlier one), in the order the cars are loaded (a tie
// for the session's best section stays with the row read first). The same
// rows in a file whose Number column holds a number as a number are read
// car by car, as SQL compares them: a car's number as a text does not equal
// a number.
TEST_F(SessionLoadTest, SectionAndCrossingRowsInLapOrderPerCar) {
  struct Row {
    const char* code;
    DbValue number;
    DbValue lap;
    int32_t time;
    int32_t elapsed;
  };
  const std::vector<Row> rows = {
      {"R1", "1", 2.0, 300, 1002},  // stored first, lap 2 as a real number
      {"R1", "2", 2, 300, 2002},
      {"R1", "1", 1, 500, 1001},
      {"R1", "2", 1, 500, 2001},
      {"R1", "1", 1, 450, 1011},    // overwrites car 1's lap 1
      {"Q1", "1", 1, 1, 9001},      // another session
      {"R1", "9", 1, 2, 9002},      // no such car
      {"R1", "3", "x", 3, 9003},    // a lap that is no number
      {"R1", "3", 7, 4, 9004},      // beyond the car's laps
      {"R1", "3", 1, 600, 3001},    // car 3 has no rows of lap 2
  };
  struct Case {
    const char* name;
    bool numbersAsNumbers;  // car 3's rows hold its number as a number
  } cases[] = {{"texts", false}, {"numbers", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession({3, 2});
    OpenDatabase(std::string("Rows_") + c.name + ".abs");
    ASSERT_TRUE(SessionDatabaseStored()) << SessionStoreProblem();
    WriteSessionRows();
    ResetStoreModel();
    DbDatabase& db = *SessionDatabase;
    const char* numberType = c.numbersAsNumbers ? "" : " TEXT(4)";
    for (const char* table : {"SectionLog", "LineCrossingLog"}) {
      db.Execute(std::string("DROP TABLE ") + table);
      db.Execute(std::string("CREATE TABLE ") + table + " (IDX INTEGER PRIMARY KEY, SessionCode TEXT(4), Number" +
                 numberType + ", Section TEXT(5), TimeLine TEXT(6), SectionTime INT32, ElapsedTime INT32, Lap INT32)");
    }
    for (const Row& r : rows) {
      DbValue number = r.number;
      if (c.numbersAsNumbers && number == DbValue("3")) number = 3;
      db.Execute("INSERT INTO SectionLog (SessionCode, Number, Section, SectionTime, ElapsedTime, Lap) "
                 "VALUES (?1, ?2, 'S01', ?3, ?4, ?5)",
                 {r.code, number, r.time, r.elapsed, r.lap});
      db.Execute("INSERT INTO LineCrossingLog (SessionCode, Number, TimeLine, ElapsedTime, Lap) "
                 "VALUES (?1, ?2, 'T1', ?3, ?4)",
                 {r.code, number, r.elapsed, r.lap});
    }
    // Each car's fast lap is read with its standing, before its other laps.
    db.Execute("UPDATE Session SET FastLap = 1 WHERE Number = '1'");
    db.Execute("UPDATE Session SET FastLap = 2 WHERE Number = '2'");
    LoadSession(nullptr);
    ASSERT_EQ(LiveCompetitors.size(), 3u);
    const int s1 = SectionIndex("S01"), t1 = LineIndex("T1");
    ASSERT_GE(s1, 0);
    ASSERT_GE(t1, 0);
    struct Want {
      const char* number;
      int lap;
      int32_t time;     // 0: no section time
      int32_t elapsed;  // of the crossing; 0: none
    } wants[] = {{"1", 1, 450, 1011}, {"1", 2, 300, 1002}, {"2", 1, 500, 2001}, {"2", 2, 300, 2002},
                 {"3", 1, c.numbersAsNumbers ? 0 : 600, c.numbersAsNumbers ? 0 : 3001}, {"3", 2, 0, 0}};
    for (const Want& w : wants) {
      SCOPED_TRACE(std::string(w.number) + " lap " + std::to_string(w.lap));
      const TCompetitorInfo& car = LiveCompetitors[Car(w.number)];
      ASSERT_GT(car.LapTimes.size(), size_t(w.lap));
      const TLapTimes& lap = car.LapTimes[w.lap];
      EXPECT_EQ(lap.Sections.size() > size_t(s1) ? lap.Sections[s1].SectionTime : 0, w.time);
      EXPECT_EQ(lap.Crossings.size() > size_t(t1) ? lap.Crossings[t1].ElapsedTime : 0, w.elapsed);
    }
    EXPECT_LE(LiveCompetitors[Car("3")].LapTimes.size(), 3u);  // lap 7 is past the car's laps
  }
}

}  // namespace

namespace {

// A car's standing is its first Session row of the session in stored order,
// its stints are its Stints rows of the session in the order of the index
// "Car" (number, start, end). The same rows in a file whose Number columns
// hold car 3's number as a number are read car by car, as SQL compares
// them: a car's number as a text does not equal a number.
TEST_F(SessionLoadTest, StandingAndStintRowsPerCar) {
  struct Standing {
    const char* code;
    DbValue number;
    int32_t rank;
    int32_t laps;
  };
  const std::vector<Standing> standings = {
      {"Q1", "1", 9, 9},  // another session
      {"R1", "2", 1, 2},
      {"R1", "1", 2, 2},
      {"R1", "1", 3, 1},  // a later row of car 1
      {"R1", "3", 3, 1},
  };
  struct Stint {
    const char* code;
    DbValue number;
    const char* driver;
    int32_t start, end;
  };
  const std::vector<Stint> stints = {
      {"R1", "1", "B", 5000, 9000}, {"R1", "2", "C", 0, 9000}, {"R1", "1", "A", 0, 5000},
      {"Q1", "1", "Q", 0, 1000},    {"R1", "3", "D", 0, 9000},
  };
  struct Case {
    const char* name;
    bool numbersAsNumbers;  // car 3's rows hold its number as a number
  } cases[] = {{"texts", false}, {"numbers", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStoreModel();
    BuildSampleSession({3, 2});
    OpenDatabase(std::string("Standings_") + c.name + ".abs");
    ASSERT_TRUE(SessionDatabaseStored()) << SessionStoreProblem();
    WriteSessionRows();
    ResetStoreModel();
    DbDatabase& db = *SessionDatabase;
    const char* numberType = c.numbersAsNumbers ? "" : " TEXT(4)";
    db.Execute("DROP TABLE Session");
    db.Execute(std::string("CREATE TABLE Session (IDX INTEGER PRIMARY KEY, SessionCode TEXT(4), Number") + numberType +
               ", Rank INT32, Laps INT32)");
    db.Execute("DROP TABLE Stints");
    db.Execute(std::string("CREATE TABLE Stints (IDX INTEGER PRIMARY KEY, SessionCode TEXT(4), Number") + numberType +
               ", DriverName TEXT(50), StartTime INT32, EndTime INT32)");
    db.Execute("CREATE INDEX \"Stints:Car\" ON Stints (Number, StartTime, EndTime)");
    auto numberOf = [&](const DbValue& number) {
      return c.numbersAsNumbers && number == DbValue("3") ? DbValue(3) : number;
    };
    for (const Standing& s : standings)
      db.Execute("INSERT INTO Session (SessionCode, Number, Rank, Laps) VALUES (?1, ?2, ?3, ?4)",
                 {s.code, numberOf(s.number), s.rank, s.laps});
    for (const Stint& s : stints)
      db.Execute("INSERT INTO Stints (SessionCode, Number, DriverName, StartTime, EndTime) VALUES (?1, ?2, ?3, ?4, ?5)",
                 {s.code, numberOf(s.number), s.driver, s.start, s.end});
    LoadSession(nullptr);
    ASSERT_EQ(LiveCompetitors.size(), 3u);
    struct Want {
      const char* number;
      int32_t rank, laps;
      const char* drivers;  // the stints' drivers in order
    } wants[] = {{"1", 2, 2, "AB"}, {"2", 1, 2, "C"}, {"3", c.numbersAsNumbers ? 0 : 3, c.numbersAsNumbers ? 0 : 1,
                                                      c.numbersAsNumbers ? "" : "D"}};
    for (const Want& w : wants) {
      SCOPED_TRACE(w.number);
      const TCompetitorInfo& car = LiveCompetitors[Car(w.number)];
      EXPECT_EQ(car.Rank, w.rank);
      EXPECT_EQ(car.Laps, w.laps);
      std::string drivers;
      for (const TStint& s : car.Stints) drivers += s.DriverName;
      EXPECT_EQ(drivers, w.drivers);
    }
    ASSERT_EQ(PositionOrder.size(), c.numbersAsNumbers ? 3u : 4u);
    EXPECT_EQ(PositionOrder[1].CompetitorIndex, Car("2"));
    EXPECT_EQ(PositionOrder[2].CompetitorIndex, Car("1"));
  }
}

}  // namespace

namespace {

// Stored values reach the model exactly: negative and 64-bit whole numbers,
// real numbers and an empty text (which is a value, unlike a null).
TEST_F(SessionLoadTest, StoredValuesReachTheModelExactly) {
  StoreSample({1, 2});
  DbDatabase& db = *SessionDatabase;
  db.Execute("UPDATE SessionLog SET GapOnTrack = -7, TrackTemp = -12.25, TOD = 9007199254740993, Driver = '' "
             "WHERE Number = '1' AND Laps = 1");
  db.Execute("UPDATE SectionLog SET GapOnTrack = -2147483648, TOD = -1, PriorCar = '' "
             "WHERE Number = '1' AND Lap = 1 AND Section = 'S01'");
  db.Execute("UPDATE LineCrossingLog SET GapOnTrack = 4000000000, TOD = 86400000123 WHERE Number = '1' AND Lap = 1");
  LoadSession(nullptr);
  ASSERT_EQ(LiveCompetitors.size(), 1u);
  const TCompetitorInfo& car = LiveCompetitors[0];
  ASSERT_GE(car.LapTimes.size(), 3u);
  const TLapTimes& lap = car.LapTimes[1];
  EXPECT_EQ(lap.GapOnTrack, -7);
  EXPECT_EQ(lap.TrackTemp, -12.25);
  EXPECT_EQ(lap.TOD, 9007199254740993);
  EXPECT_EQ(lap.Driver, "");
  const int s1 = SectionIndex("S01");
  ASSERT_GE(s1, 0);
  ASSERT_GT(lap.Sections.size(), size_t(s1));
  EXPECT_EQ(lap.Sections[s1].GapOnTrack, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(lap.Sections[s1].TOD, -1);
  EXPECT_EQ(lap.Sections[s1].PriorCar, "");
  bool crossed = false;
  for (const TCrossingInfo& x : lap.Crossings) {
    if (x.TimeLine.empty()) continue;
    crossed = true;
    EXPECT_EQ(x.GapOnTrack, 4000000000);
    EXPECT_EQ(x.TOD, 86400000123);
  }
  EXPECT_TRUE(crossed);
}

}  // namespace
