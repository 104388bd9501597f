// The "Live Sections" tab of the real main window, fed live through the
// loopback feed: the generated race's sections row by row as the user sees
// them, the team car of the settings in the fastest splits rows, the class
// filter of the popup, a column moved by its title, and a replay positioned
// by the remote blanking the sections not yet run at its time.
#include "MainWindowFixture.h"

#include "app/displays/LiveSectionsView.h"
#include "app/input/FeedServer.h"
#include "app/shell/settings/MainMenus.h"
#include "model/LiveCars.h"
#include "model/LiveView.h"
#include "model/ReplayCopy.h"
#include "model/ViewAccess.h"
#include "platform/ui/StringGrid.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/replay/ReplayRemoteWindow.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cmath>
#include <cstdio>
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
    O.Laps = 6;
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (Server->LinesSent() < Lines.size()) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty();
        },
        30000));
    Main->pgMain->setCurrentWidget(Main->tabPQ);
    Main->triggerUpdateDisplays();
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

// The race half way through its third lap: the track's sections have their
// columns after "Rolling"; every car of the scoreboard has its row in order
// with its number and name; a section run on the lap in progress shows its
// time, without markers, as the model holds it.
TEST_F(LiveSectionsWindowTest, GeneratedRaceFillsTheRowsLive) {
  StartRace(260);
  std::vector<std::string> Sections, Order;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TSectionData& S : TrackData.SectionList) Sections.push_back(S.Name);
    for (size_t P = 1; P < PositionOrder.size(); ++P) {
      const int32_t I = PositionOrder[P].CompetitorIndex;
      if (I >= 0 && size_t(I) < LiveCompetitors.size()) Order.push_back(LiveCompetitors[size_t(I)].Number);
    }
  }
  ASSERT_EQ(Sections, (std::vector<std::string>{"S1", "S2", "S3"}));
  ASSERT_EQ(Order.size(), 12u);
  const int32_t Rolling = FindColumn(Live(), "Rolling");
  ASSERT_GE(Rolling, 0);
  for (const std::string& S : Sections) {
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
    const size_t L = size_t(C->Laps) + 1;
    for (size_t J = 0; J < Sections.size(); ++J) {
      const int32_t Col = FindColumn(Live(), Sections[J]);
      if (L >= C->LapTimes.size() || J >= C->LapTimes[L].Sections.size()) continue;
      const int64_t T = C->LapTimes[L].Sections[J].SectionTime;
      if (T <= 0 || TrackData.SectionList[J].EndLine == TrackData.ControlLine) continue;
      EXPECT_EQ(Shown(Live(), Col, int(R)), Seconds3(T)) << Sections[J];
      ++Times;
    }
  }
  EXPECT_GT(Times, 0);
  // The fastest splits grid has the same columns; its first row the
  // session's best sections.
  EXPECT_EQ(Splits().ColCount(), Live().ColCount());
  EXPECT_EQ(Splits().Cell(Name, 0), "FASTEST");
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  for (size_t J = 0; J < Sections.size(); ++J)
    EXPECT_EQ(Shown(Splits(), FindColumn(Live(), Sections[J]), 1), Seconds3(SessionBestSectors.Sections[J].SectionTime))
        << Sections[J];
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
  StartRace(330, "[Team]\nTeamCars=" + Team + "\n[Colors]\nTeamCar=255\n");
  Main->pnlSplitsResize();
  Main->triggerUpdateDisplays();
  for (int R : {2, 3, 5, 6}) EXPECT_GT(Splits().RowHeight(R), 0) << R;
  const int32_t Nr = FindColumn(Live(), "Nr"), Name = FindColumn(Live(), "Name");
  std::string Last;
  std::vector<int32_t> Ranks, BestLapRanks;
  std::vector<bool> Run;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo* C = CarOf(Team);
    ASSERT_NE(C, nullptr);
    Last = C->LastName;
    const size_t L = size_t(C->Laps) + 1;
    for (size_t J = 0; J < TrackData.SectionList.size(); ++J) {
      Ranks.push_back(J < C->BestSectors.Sections.size() ? C->BestSectors.Sections[J].SectionRank : 0);
      BestLapRanks.push_back(J < C->BestLap.Sections.size() ? C->BestLap.Sections[J].SectionRank : 0);
      Run.push_back(L < C->LapTimes.size() && J < C->LapTimes[L].Sections.size() &&
                    C->LapTimes[L].Sections[J].SectionTime > 0);
    }
  }
  EXPECT_EQ(Shown(Splits(), Nr, 2), Team);
  EXPECT_EQ(Shown(Splits(), Nr, 5), Team);
  EXPECT_EQ(Shown(Splits(), Name, 2), Last);
  EXPECT_EQ(Shown(Splits(), Name, 5), Last);
  EXPECT_EQ(Shown(Splits(), Name, 3), "Rank");
  EXPECT_EQ(Splits().CellLook(Nr, 2).Background, 0x000000FFu);
  EXPECT_EQ(Splits().CellLook(Nr, 5).Background, 0x000000FFu);
  int Shows = 0;
  for (size_t J = 0; J < Run.size(); ++J) {
    if (!Run[J]) continue;
    const int32_t Col = FindColumn(Live(), "S" + std::to_string(J + 1));
    EXPECT_EQ(Shown(Splits(), Col, 3), Ranks[J] ? std::to_string(Ranks[J]) : "") << J;
    EXPECT_EQ(Shown(Splits(), Col, 6), BestLapRanks[J] ? std::to_string(BestLapRanks[J]) : "") << J;
    ++Shows;
  }
  EXPECT_GT(Shows, 0);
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
  QAction* GT = nullptr;
  std::vector<std::string> Captions;
  for (QAction* A : Classes->actions()) {
    Captions.push_back(A->text().toStdString());
    if (A->text() == "GT") GT = A;
  }
  // Opening the popup rebuilt the sub-menu when the classes came.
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
  const int32_t S1 = FindColumn(G, "S1"), Nr = FindColumn(G, "Nr");
  ASSERT_GT(S1, 2);
  std::vector<std::string> Texts, Numbers;
  for (int R = 1; R <= 12; ++R) {
    Texts.push_back(G.Cell(S1, R));
    Numbers.push_back(G.Cell(Nr, R));
  }
  const int Width = G.ColWidth(S1);
  // Drag the "S1" title onto the column right after the fixed one.
  G.SetLeftCol(1);
  const QRect From = G.CellRect(S1, 0), To = G.CellRect(2, 0);
  ASSERT_FALSE(From.isEmpty());
  QTest::mousePress(G.Viewport(), Qt::LeftButton, {}, From.center());
  QTest::mouseRelease(G.Viewport(), Qt::LeftButton, {}, To.center());
  EXPECT_EQ(G.Cell(2, 0), "S1");
  EXPECT_EQ(G.ColWidth(2), Width);
  EXPECT_EQ(FindColumn(G, "Name"), 3);
  EXPECT_EQ(Splits().Cell(3, 0), "FASTEST");  // the labels follow their column
  Main->triggerUpdateDisplays();
  for (int R = 1; R <= 12; ++R) {
    EXPECT_EQ(G.Cell(2, R), Texts[size_t(R - 1)]) << R;
    EXPECT_EQ(G.Cell(Nr, R), Numbers[size_t(R - 1)]) << R;
  }
  EXPECT_EQ(Splits().Cell(2, 0), "S1");
  // The layout the program settings keep follows the grid.
  TMainSettings S;
  Main->Controller().Hooks.CaptureWindowValues(S);
  ASSERT_GT(S.LiveSectionsColumns.size(), 3u);
  EXPECT_EQ(S.LiveSectionsColumns[2].Title, "S1");
  EXPECT_EQ(S.LiveSectionsColumns[3].Title, "Name");
}

// A replay positioned by the remote ("Go To") shows every car as it stood:
// a section that ended at or after the replay's time is blank, the sections
// run before it are shown from the live car's laps.
TEST_F(LiveSectionsWindowTest, ReplayPositionedByTheRemoteBlanksLaterSections) {
  StartRace(330);
  Main->Item("mnuRemoteControl")->setEnabled(true);
  Main->Item("mnuRemoteControl")->trigger();
  ASSERT_NE(Main->RemoteWindow(), nullptr);
  Prompts.Expect(TPromptAnswer::Input("0:04:40"));
  Main->RemoteWindow()->btnSetTargetTime->click();
  int64_t Target = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    ASSERT_TRUE(ReplayState.Active);
    Target = int64_t(std::llround(ViewSession.ElapsedSeconds * 1000.0 * std::max(1, LiveSession.TimeFactor)));
  }
  Main->triggerUpdateDisplays();
  TStringGrid& G = Live();
  const int32_t Nr = FindColumn(G, "Nr");
  int Shown = 0, Blanked = 0;
  for (int R = 1; R < G.RowCount(); ++R) {
    const std::string Number = G.Cell(Nr, R);
    if (Number.empty()) continue;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo* C = CarOf(Number);
    ASSERT_NE(C, nullptr);
    const int32_t Laps = ViewList()[size_t(C - LiveCompetitors.data())].Laps;
    for (size_t J = 0; J < TrackData.SectionList.size(); ++J) {
      const int32_t Col = FindColumn(G, TrackData.SectionList[J].Name);
      const bool OnLine = TrackData.SectionList[J].EndLine == TrackData.ControlLine;
      const size_t K = size_t(Laps) + (OnLine ? 0 : 1);
      if (K >= C->LapTimes.size() || J >= C->LapTimes[K].Sections.size()) continue;
      const TSectionTimes& E = C->LapTimes[K].Sections[J];
      if (E.SectionTime <= 0) continue;
      if (E.ElapsedTime >= Target) {
        EXPECT_EQ(G.Cell(Col, R), "") << Number << " " << TrackData.SectionList[J].Name;
        ++Blanked;
      } else if (!OnLine) {
        EXPECT_EQ(G.CellLook(Col, R).Text, Seconds3(E.SectionTime)) << Number << " " << TrackData.SectionList[J].Name;
        ++Shown;
      }
    }
  }
  EXPECT_GT(Shown, 0);
  EXPECT_GT(Blanked, 0);
  Main->RemoteWindow()->btnLive->click();
}

}  // namespace
