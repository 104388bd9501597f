// The "Live Sections" tab of the real main window, fed live through the
// loopback feed: the generated race's sections row by row as the user sees
// them, the team car of the settings in the fastest splits rows, the class
// filter of the popup, a column moved by its title, and a replay positioned
// by the remote blanking the sections not yet run at its time.
#include "MainWindowFixture.h"

#include "windows/livesections/LiveSectionsView.h"
#include "engine/input/FeedServer.h"
#include "engine/input/InputThread.h"
#include "app/settings/MainMenus.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveClasses.h"
#include "model/LiveView.h"
#include "model/ReplayCopy.h"
#include "model/ReplayRecords.h"
#include "model/ViewAccess.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

namespace {

// The first generated car's number (the team car of these tests).
std::string FirstCarNumber(const std::vector<std::string>& Lines) {
  for (const std::string& L : Lines)
    if (L.rfind("$A,\"", 0) == 0) return L.substr(4, L.find('"', 4) - 4);
  return {};
}

class LiveSectionsWindowTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    CloseQuietly();
    if (Server) Server->Stop();
    TMainWindowTest::TearDown();
  }
  // The generated race's first Seconds of feed time, served at once.
  void StartRace(int Seconds, const std::string& Settings = "") {
    TRaceOptions O;
    O.Laps = 10;
    O.Cars = 12;
    TRaceGenerator Race(O);
    for (int S = 0; S < Seconds && !Race.Finished(); ++S)
      for (std::string& L : Race.NextSecond()) Lines.push_back(L + "\r\n");
    Server = std::make_unique<TFeedServer>();
    Server->AddLines(Lines);
    Server->SetPace(200, 1);
    Server->Start();
    Seed(Settings, std::to_string(Server->Port()));
    Start();
    // Every line sent, received by the input thread and decoded: a buffer
    // that is empty only because the input thread has not read the last
    // lines yet (a busy machine) does not count.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (Server->LinesSent() < Lines.size()) return false;
          const TInputThread* Thread = Main->Feed().FeedInputThread();
          if (!Thread || Thread->LinesReceived() < Lines.size()) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty() && !Main->Core().ProcessingInput();
        },
        30000));
    Main->pgMain->setCurrentWidget(Main->tabPQ);
    Main->triggerUpdateDisplays();
  }
  // The time of section Name on the car's lap in progress, as the feed's
  // crossings gave it (time units); 0 when not run yet. Under the lock.
  static const TSectionTimes* InProgress(const TCompetitorInfo& C, const std::string& Name) {
    const int32_t J = SectionIndex(Name);
    const size_t L = size_t(C.Laps) + 1;
    if (J < 0 || L >= C.LapTimes.size() || size_t(J) >= C.LapTimes[L].Sections.size()) return nullptr;
    const TSectionTimes& T = C.LapTimes[L].Sections[size_t(J)];
    return T.SectionTime > 0 ? &T : nullptr;
  }
  static int64_t NowUnits() {
    return int64_t(LiveSession.ElapsedSeconds * 1000.0 * std::max(1, LiveSession.TimeFactor));
  }
  // The index of a section in the track's list, -1 when none.
  static int32_t SectionIndex(const std::string& Name) {
    for (size_t J = 0; J < TrackData.SectionList.size(); ++J)
      if (TrackData.SectionList[J].Name == Name) return int32_t(J);
    return -1;
  }
  TStringGrid& Live() const { return *Main->sgdLiveSections; }
  TStringGrid& Splits() const { return *Main->sgdFastestSplits; }
  static std::string Seconds3(int64_t V) {
    char B[32];
    std::snprintf(B, sizeof B, "%.3f", double(V) / 1000.0 / std::max(1, LiveSession.TimeFactor));
    return B;
  }
  // The live car of a number (under the lock).
  static const TCompetitorInfo* CarOf(const std::string& Number) {
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Number == Number) return &C;
    return nullptr;
  }
  // What the user sees in a cell: the painted text.
  std::string Shown(TStringGrid& G, int Col, int Row) const { return G.CellLook(Col, Row).Text; }

  std::vector<std::string> Lines;
  std::unique_ptr<TFeedServer> Server;
};

// The race in its third lap, under the yellow: the track's sections have their columns after
// "Rolling"; every car of the scoreboard has its row in order with its
// number and name; a section the car has run on its lap in progress shows
// the time the feed's crossings gave it, without markers.
TEST_F(LiveSectionsWindowTest, GeneratedRaceFillsTheRowsLive) {
  StartRace(300);
  std::vector<std::string> Order;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t I = PositionOrder[P].CompetitorIndex;
      if (I >= 0 && size_t(I) < LiveCompetitors.size()) Order.push_back(LiveCompetitors[size_t(I)].Number);
    }
  }
  ASSERT_EQ(Order.size(), 12u);
  const std::vector<std::string> Run = {"S01", "S02", "S03"};
  const int32_t Rolling = FindColumn(Live(), "Rolling");
  for (const std::string& S : Run) {
    ASSERT_GE(FindColumn(Live(), S), 0) << S;
    EXPECT_GT(FindColumn(Live(), S), Rolling) << S;
    EXPECT_GT(Live().ColWidth(FindColumn(Live(), S)), 0) << S;
  }
  const int32_t Nr = FindColumn(Live(), "Nr"), Name = FindColumn(Live(), "Name");
  ASSERT_GE(Nr, 0);
  ASSERT_GE(Name, 0);
  int Times = 0;
  for (size_t R = 1; R <= Order.size(); ++R) {
    SCOPED_TRACE(R);
    EXPECT_EQ(Shown(Live(), Nr, int(R)), Order[R - 1]);
    EXPECT_FALSE(Shown(Live(), Name, int(R)).empty());
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo* C = CarOf(Order[R - 1]);
    ASSERT_NE(C, nullptr);
    for (const std::string& S : Run) {
      const TSectionTimes* T = InProgress(*C, S);
      const size_t J = size_t(SectionIndex(S));
      if (!T || TrackData.SectionList[J].EndLine == TrackData.ControlLine) continue;
      EXPECT_EQ(Shown(Live(), FindColumn(Live(), S), int(R)), Seconds3(T->SectionTime)) << S;
      ++Times;
    }
  }
  EXPECT_GE(Times, 12);
  // The fastest splits grid has the same columns; its first row the
  // session's best sections, which the completed laps have set.
  EXPECT_EQ(Splits().ColCount(), Live().ColCount());
  EXPECT_EQ(Splits().Cell(Name, 0), "FASTEST");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (const std::string& S : Run) {
    const int64_t Best = SessionBestSectors.Sections[size_t(SectionIndex(S))].SectionTime;
    ASSERT_GT(Best, 0) << S;
    ASSERT_LT(Best, int64_t(std::max(1, LiveSession.TimeFactor)) * 3600000 - 1) << S;
    EXPECT_EQ(Shown(Splits(), FindColumn(Live(), S), 1), Seconds3(Best)) << S;
  }
}

// The team car of the settings file: the fastest splits grid shows its rows
// 2, 3, 5 and 6 (its name and number, its ranks of the sections it has run)
// in the team colour, and the panel shows those rows.
TEST_F(LiveSectionsWindowTest, TeamCarOfTheSettingsInTheFastestSplitsRows) {
  TRaceOptions O;
  O.Cars = 12;
  TRaceGenerator Probe(O);
  std::vector<std::string> Opening;
  for (std::string& L : Probe.NextSecond()) Opening.push_back(L);
  const std::string Team = FirstCarNumber(Opening);
  ASSERT_FALSE(Team.empty());
  StartRace(258, "[Team]\nTeamCars=" + Team + "\n[Colors]\nTeamCar=255\n");
  Main->pnlSplitsResize();
  Main->triggerUpdateDisplays();
  for (int R : {2, 3, 5, 6}) EXPECT_GT(Splits().RowHeight(R), 0) << R;
  const int32_t Nr = FindColumn(Live(), "Nr"), Name = FindColumn(Live(), "Name");
  std::string Last, S1Time;
  int32_t Rank = 0, BestLapRank = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo* C = CarOf(Team);
    ASSERT_NE(C, nullptr);
    ASSERT_GE(C->Laps, 2);
    Last = C->LastName;
    // The team car has run the first section of its third lap.
    const TSectionTimes* T = InProgress(*C, "S01");
    ASSERT_NE(T, nullptr);
    S1Time = Seconds3(T->SectionTime);
    const size_t J = size_t(SectionIndex("S01"));
    Rank = J < C->BestSectors.Sections.size() ? C->BestSectors.Sections[J].SectionRank : 0;
    BestLapRank = J < C->BestLap.Sections.size() ? C->BestLap.Sections[J].SectionRank : 0;
  }
  // Its completed laps ranked it in the section.
  EXPECT_GT(Rank, 0);
  EXPECT_GT(BestLapRank, 0);
  EXPECT_EQ(Shown(Splits(), Nr, 2), Team);
  EXPECT_EQ(Shown(Splits(), Nr, 5), Team);
  EXPECT_EQ(Shown(Splits(), Nr, 7), Team);
  EXPECT_EQ(Shown(Splits(), Name, 2), Last);
  EXPECT_EQ(Shown(Splits(), Name, 5), Last);
  EXPECT_EQ(Shown(Splits(), Name, 3), "Rank");
  EXPECT_EQ(Shown(Splits(), Name, 6), "Rank");
  EXPECT_EQ(Splits().CellLook(Nr, 2).Background, 0x000000FFu);
  EXPECT_EQ(Splits().CellLook(Nr, 5).Background, 0x000000FFu);
  // The section the team car has run on its lap: its ranks and its time.
  const int32_t S1 = FindColumn(Live(), "S01");
  EXPECT_EQ(Shown(Splits(), S1, 3), std::to_string(Rank));
  EXPECT_EQ(Shown(Splits(), S1, 6), std::to_string(BestLapRank));
  EXPECT_EQ(Shown(Splits(), S1, 7), S1Time);
}

// The popup's "Classes" sub-menu holds the race's classes, all checked; an
// unchecked class leaves the grid at once, checking it again brings it back.
TEST_F(LiveSectionsWindowTest, ClassesSubMenuFiltersTheRows) {
  StartRace(200);
  const auto Rows = [&] {
    std::set<std::string> Numbers;
    const int32_t Nr = FindColumn(Live(), "Nr");
    for (int R = 1; R < Live().RowCount(); ++R)
      if (!Live().Cell(Nr, R).empty()) Numbers.insert(Live().Cell(Nr, R));
    return Numbers;
  };
  QMenu* Classes = Main->ppmLiveSections->findChild<QMenu*>("mnuLiveSectionClasses_menu");
  ASSERT_NE(Classes, nullptr);
  emit Main->ppmLiveSections->aboutToShow();  // the popup opens
  QAction* GT = nullptr;
  std::vector<std::string> Captions;
  for (QAction* A : Classes->actions()) {
    Captions.push_back(A->text().toStdString());
    if (A->text() == "GT") GT = A;
  }
  EXPECT_EQ(Captions, (std::vector<std::string>{"My Class", "All", "P", "GT", "GTC"}));
  ASSERT_NE(GT, nullptr);
  EXPECT_TRUE(GT->isChecked());
  const std::set<std::string> All = Rows();
  EXPECT_EQ(All.size(), 12u);
  std::set<std::string> GTCars;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.ClassName == "GT") GTCars.insert(C.Number);
  }
  ASSERT_FALSE(GTCars.empty());
  GT->trigger();  // unchecks it; the option handler refreshes
  EXPECT_FALSE(GT->isChecked());
  const std::set<std::string> Without = Rows();
  EXPECT_EQ(Without.size(), All.size() - GTCars.size());
  for (const std::string& N : GTCars) EXPECT_EQ(Without.count(N), 0u) << N;
  GT->trigger();
  EXPECT_EQ(Rows(), All);
}

// A title dragged onto another column moves that column, texts and width,
// and nothing else: the next refresh writes the same cells by title, the
// fastest splits grid follows and the saved layout has the new order.
TEST_F(LiveSectionsWindowTest, ColumnMovedByItsTitleChangesOnlyItsPlace) {
  StartRace(260);
  TStringGrid& G = Live();
  const int32_t S1 = FindColumn(G, "S01"), Nr = FindColumn(G, "Nr");
  ASSERT_GT(S1, 2);
  std::vector<std::string> Texts, Numbers;
  for (int R = 1; R <= 12; ++R) {
    Texts.push_back(G.Cell(S1, R));
    Numbers.push_back(G.Cell(Nr, R));
  }
  // The first section run on the lap in progress by some cars.
  EXPECT_NE(std::count_if(Texts.begin(), Texts.end(), [](const std::string& T) { return !T.empty(); }), 0);
  const int Width = G.ColWidth(S1);
  // Drag the "S01" title onto the column right after the fixed one.
  G.SetLeftCol(1);
  const QRect From = G.CellRect(S1, 0), To = G.CellRect(2, 0);
  ASSERT_FALSE(From.isEmpty());
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, From.center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, To.center());
  EXPECT_EQ(G.Cell(2, 0), "S01");
  EXPECT_EQ(G.ColWidth(2), Width);
  EXPECT_EQ(FindColumn(G, "Name"), 3);
  EXPECT_EQ(Splits().Cell(3, 0), "FASTEST");  // the labels follow their column
  Main->triggerUpdateDisplays();
  for (int R = 1; R <= 12; ++R) {
    EXPECT_EQ(G.Cell(2, R), Texts[size_t(R - 1)]) << R;
    EXPECT_EQ(G.Cell(Nr, R), Numbers[size_t(R - 1)]) << R;
  }
  EXPECT_EQ(Splits().Cell(2, 0), "S01");
  // The layout the program settings keep follows the grid.
  TMainSettings S;
  Main->Controller().Hooks.CaptureWindowValues(S);
  ASSERT_GT(S.LiveSectionsColumns.size(), 3u);
  EXPECT_EQ(S.LiveSectionsColumns[2].Title, "S01");
  EXPECT_EQ(S.LiveSectionsColumns[3].Title, "Name");
}

// A replay positioned by the remote ("Go To") shows every car as it stood:
// the section a car ended last, after the replay's time, is blank, the
// section it ended before that time still shows; back to live, both show.
TEST_F(LiveSectionsWindowTest, ReplayPositionedByTheRemoteBlanksLaterSections) {
  StartRace(300);
  // A car that has ended the first two sections of its lap in progress, and
  // the first whole second after its first section ended: its second
  // section ends long after that (the replay may move on meanwhile).
  std::string Car;
  int64_t Target = 0;
  int32_t K = 1;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    K = std::max(1, LiveSession.TimeFactor);
    int64_t Margin = 0;
    for (const TCompetitorInfo& C : LiveCompetitors) {
      const TSectionTimes *A = InProgress(C, "S01"), *B = InProgress(C, "S02");
      if (!A || !B) continue;
      const int64_t T = (A->ElapsedTime / (1000 * K) + 1) * 1000 * K;
      if (B->ElapsedTime - T > Margin) {
        Margin = B->ElapsedTime - T;
        Car = C.Number;
        Target = T;
      }
    }
    ASSERT_GT(Margin, 10000 * K);
  }
  ASSERT_FALSE(Car.empty());
  Main->triggerUpdateDisplays();
  TStringGrid& G = Live();
  const int32_t Nr = FindColumn(G, "Nr"), S1 = FindColumn(G, "S01"), S2 = FindColumn(G, "S02");
  const auto RowOf = [&] {
    for (int R = 1; R < G.RowCount(); ++R)
      if (Shown(G, Nr, R) == Car) return R;
    return -1;
  };
  ASSERT_GT(RowOf(), 0);
  const std::string LiveS1 = Shown(G, S1, RowOf()), LiveS2 = Shown(G, S2, RowOf());
  EXPECT_FALSE(LiveS1.empty());
  EXPECT_FALSE(LiveS2.empty());
  Main->Item("mnuRemoteControl")->setEnabled(true);
  Main->Item("mnuRemoteControl")->trigger();
  ASSERT_NE(RemoteWindowOf(*Main), nullptr);
  char Text[32];
  const double Seconds = double(Target) / 1000.0 / K;
  std::snprintf(Text, sizeof Text, "%d:%02d:%06.3f", int(Seconds) / 3600, int(Seconds) / 60 % 60,
                Seconds - 60.0 * (int(Seconds) / 60));
  Prompts.Expect(TPromptAnswer::Input(Text));
  RemoteWindowOf(*Main)->btnSetTargetTime->click();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_TRUE(ReplayState.Active);
  }
  Main->triggerUpdateDisplays();
  ASSERT_GT(RowOf(), 0);
  EXPECT_EQ(Shown(G, S1, RowOf()), LiveS1);
  EXPECT_EQ(Shown(G, S2, RowOf()), "");
  RemoteWindowOf(*Main)->btnLive->click();
  Main->triggerUpdateDisplays();
  ASSERT_GT(RowOf(), 0);
  EXPECT_EQ(Shown(G, S1, RowOf()), LiveS1);
  EXPECT_EQ(Shown(G, S2, RowOf()), LiveS2);
}

}  // namespace

namespace {

// The core's layout hook (a new track without "Reset on NewSession", and
// start-up) reads the active layout into the grid: from the main settings
// file, or with a layout template checked from that template's file, which
// also makes the track an oval; the digits go to the settings.
TEST_F(LiveSectionsWindowTest, LayoutOfTheActiveFileThroughTheCoresHook) {
  Seed("[LiveSections]\nDigits=2\nColumnTitle_3=Gap\nColumnWidth_3=61\n");
  Start({"-offline"});
  ASSERT_TRUE(Main->Core().Hooks.LoadGridLayout);
  // Start-up has read the main file.
  EXPECT_EQ(Live().Cell(3, 0), "Gap");
  EXPECT_EQ(Live().ColWidth(3), 61);
  EXPECT_EQ(Main->Controller().Settings.LiveSectionsDigits, 2);
  const int Columns = Live().ColCount();
  std::ofstream(PathOf("korvane_RaceOval.ini"))
      << "[LiveSections]\nColumnTitle_3=Proj.\nColumnWidth_3=70\nColumnTitle_4=Lap\n[Reports]\nDigits=3\n";
  Action("mnuRaceOval")->setChecked(true);
  Main->Core().Hooks.LoadGridLayout();
  EXPECT_EQ(Live().Cell(3, 0), "Proj.");
  EXPECT_EQ(Live().ColWidth(3), 70);
  EXPECT_EQ(Live().Cell(4, 0), "Lap");
  EXPECT_EQ(Live().ColCount(), Columns);
  EXPECT_EQ(Main->Controller().Settings.LiveSectionsDigits, 2);  // no key: kept
  EXPECT_EQ(Main->Controller().Settings.ReportsDigits, 3);
  EXPECT_EQ(Splits().Cell(3, 0), "Proj.");  // the fastest splits columns follow
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_TRUE(TrackData.OvalTrack);
  }
  // A template whose file is missing leaves the grid as it is.
  Action("mnuRaceOval")->setChecked(false);
  Action("mnuPracticeRoad")->setChecked(true);
  Main->Core().Hooks.LoadGridLayout();
  EXPECT_EQ(Live().Cell(3, 0), "Proj.");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  EXPECT_FALSE(TrackData.OvalTrack);
}

// "vs P1 Optimal" clicked: the fastest splits columns again and the maps
// take the choice; the map's own choice checks the item without being told
// back.
TEST_F(LiveSectionsWindowTest, FastestSplitsReferenceReachesTheMaps) {
  Seed("");
  Start({"-offline"});
  std::vector<bool> Maps;
  Main->WindowHooks.SetMapsVsP1 = [&](bool VsP1) { Maps.push_back(VsP1); };
  Main->Item("mnuvsP1Optimal")->trigger();
  EXPECT_TRUE(Main->Checked("mnuvsP1Optimal"));
  EXPECT_FALSE(Main->Checked("mnuvsOptimal"));
  EXPECT_EQ(Maps, std::vector<bool>{true});
  Main->Item("mnuvsOptimal")->trigger();
  EXPECT_EQ(Maps, (std::vector<bool>{true, false}));
  Main->UpdateFastestSplitsMenus(true);  // from the map
  EXPECT_TRUE(Main->Checked("mnuvsP1Optimal"));
  // The live sections family's view, made by its module over the main window's grids.
  auto* View = dynamic_cast<TLiveSectionsView*>(Main->findChild<QObject*>("LiveSectionsView"));
  ASSERT_NE(View, nullptr);
  EXPECT_FALSE(View->Paint.VsSessionOptimal);
  EXPECT_EQ(Maps.size(), 2u);
}

}  // namespace
