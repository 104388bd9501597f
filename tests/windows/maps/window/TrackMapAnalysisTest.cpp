// The map window's side of the analysis displays, through the real window
// offscreen: the options it hands the displays at every render, the label
// controls they share with it, the messages shown once FeedBufferLock is
// let go, and the commands "Compare 2 cars" and "Compare 2 Laps" with
// scripted prompts.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <future>
#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "platform/ui/Controls.h"
#include "tests/support/WidgetFixture.h"
#include "tests/windows/maps/window/StraightMapTrack.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// Whether another thread could take FeedBufferLock now.
bool AnalysisFeedLockFree() {
  return std::async(std::launch::async,
                    [] {
                      std::unique_lock<std::recursive_mutex> Lock(FeedBufferLock, std::try_to_lock);
                      return Lock.owns_lock();
                    })
      .get();
}

TLapTimes AnalysisWindowLap(int32_t S1, int32_t S2, int32_t S3) {
  TLapTimes L;
  L.Lap = 5;
  for (int32_t T : {S1, S2, S3}) {
    TSectionTimes S;
    S.SectionTime = T;
    L.Sections.push_back(S);
    L.LapTime += T;
  }
  return L;
}

// An extra map window ("Map_0") over a straight track of 300 metres (one
// pixel a metre, track row 100) with three standard sections S1 to S3 and
// three cars: 7, the team car (64.400), 12 in the lead (64.000) and 3
// (64.500). Every question goes to the scripted prompts; each records
// whether the refresh timer ran and whether the feed could take the lock.
class MapAnalysisWindowTest : public TWidgetTest {
 protected:
  // The primary map instead of an extra one.
  virtual bool MakePrimary() const { return false; }
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    LiveSession.RunType = "P";
    ViewSession = LiveSession;
    BuildStraightMapTrack();
    AddStraightMapStartLine();
    for (const auto& [Name, End] : {std::pair{"S1", 100.0}, {"S2", 200.0}, {"S3", 299.0}}) {
      TSectionData S{};
      S.Name = Name;
      S.Alias = std::string("Alias ") + Name;
      S.SectionType = "S";
      S.EndDistance = End;
      S.Length = 100 / 1609.344;
      TrackData.SectionList.push_back(S);
    }
    TrackData.SSections = 3;
    AddAnalysisWindowCar("7", AnalysisWindowLap(30300, 20100, 14000));
    AddAnalysisWindowCar("12", AnalysisWindowLap(30000, 20000, 14000));
    AddAnalysisWindowCar("3", AnalysisWindowLap(30500, 20500, 13500));
    PositionOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}, TScoreboard{2, 0}};
    TeamCarInfo = LiveCompetitors[0];
    TeamCarInfo.Rank = 2;
    SessionBestSectors = AnalysisWindowLap(30000, 20000, 13500);
    MapShared = TMapSharedSettings{};
    TfrmCarTracker::THooks H = StraightMapHooks(DataDir, [this] { return ClockNow; }, MakePrimary());
    MainImage = std::make_unique<QLabel>();
    MainImage->resize(400, 240);
    H.MainImage = [this] { return MainImage.get(); };
    H.InputBox = [this](const std::string& C, const std::string& P, const std::string& D) {
      TimerRanWhileAsked = TimerRanWhileAsked || W->DisplayTimer->Enabled();
      LockHeldWhileAsked = LockHeldWhileAsked || !AnalysisFeedLockFree();
      return Prompts.InputBox(C, P, D);
    };
    H.ShowMessage = [this](const std::string& T) {
      LockHeldWhileAsked = LockHeldWhileAsked || !AnalysisFeedLockFree();
      Prompts.ShowMessage(T);
    };
    W = std::make_unique<TfrmCarTracker>(H);
    W->SetMapName(MakePrimary() ? "frmCarTracker" : "Map_0");
    W->SetChecked("mnuAutoResize", false);
    W->View().Scale = 1;
    W->View().OffsetY = -200;
  }
  void TearDown() override {
    EXPECT_FALSE(LockHeldWhileAsked) << "a question was asked while FeedBufferLock was held";
    W.reset();
    MainImage.reset();
    TrackPoints.clear();
    SessionBestSectors = TLapTimes{};
    ResetLiveModel();
    TWidgetTest::TearDown();
  }

  void AddAnalysisWindowCar(const std::string& Number, const TLapTimes& Lap) {
    TCompetitorInfo C{};
    C.Number = C.CarNumber = Number;
    C.Status = "Active";
    C.LastName = "Driver " + Number;
    C.BestLap = C.BestSectors = C.BestRollingLap = Lap;
    C.LapTimes.resize(6);
    C.LapTimes[5] = Lap;
    LiveCompetitors.push_back(C);
  }

  void ShowAnalysisMap() {
    Show(*W, 400, 240);
    FitMapToView(W->View(), 400, 240);
    ClockNow += 1.0 / 86400;  // past the pause of the first layout
  }
  // A display type chosen from the menu, then one tick.
  void Choose(const char* Item) {
    W->Item(Item)->trigger();
    Tick();
  }
  void Tick() {
    W->View().RedrawTrack = true;
    W->refreshmap();
  }
  std::string WindowCaption() const { return W->Caption(); }
  // The colour of the layer's band at track metre k.
  TColor LayerBandAt(int k) const { return FromQColor(W->Renderer().TrackLayer.pixelColor(50 + k, 100)); }
  std::vector<std::string> LabelCaptions() const {
    std::vector<std::string> Out;
    for (const QLabel* L : W->MapLabels) Out.push_back(L ? L->text().toStdString() : "(none)");
    return Out;
  }

  std::unique_ptr<TfrmCarTracker> W;
  std::unique_ptr<QLabel> MainImage;  // the main window's map image
  TDateTime ClockNow = 46000.5;
  bool TimerRanWhileAsked = false;
  bool LockHeldWhileAsked = false;
};

TEST_F(MapAnalysisWindowTest, EveryRenderFollowsTheWindowsOptions) {
  ShowAnalysisMap();
  Choose("mnuDisplayTypeVsBestLap");
  ASSERT_EQ(WindowCaption(), "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
  // One option changed at a time (set, ticked, set back), with what the
  // next render shows.
  struct Case {
    const char* Name;
    std::function<void()> Set, Reset;
    std::function<void()> Check;
  } Cases[] = {
      {"Show Speed", [&] { W->SetChecked("mnuShowSpeed", true); }, [&] { W->SetChecked("mnuShowSpeed", false); },
       [&] { EXPECT_EQ(WindowCaption().rfind("Best Lap Speeds: Car #7 (", 0), 0u) << WindowCaption(); }},
      {"Compare 2 cars",
       [&] {
         W->Settings.RegNr1 = "3";
         W->Settings.RegNr2 = "12";
         W->SetChecked("mnuCompare2Cars", true);
       },
       [&] { W->SetChecked("mnuCompare2Cars", false); },
       [&] { EXPECT_EQ(WindowCaption(), "Best LapTimes: Car #3 (64.500) vs. Car #12 (64.000)"); }},
      {"drawn into the main window's map", [&] { W->DrawIntoOwnImage(false); }, [&] { W->DrawIntoOwnImage(true); },
       [&] { EXPECT_EQ(WindowCaption(), "Best LapTimes"); }},
      {"Hide %", [&] { W->SetChecked("mnuHidePercent", true); }, [&] { W->SetChecked("mnuHidePercent", false); },
       [&] { EXPECT_TRUE(W->Renderer().Analysis.HidePercent); }},
      {"the main settings",
       [&] { W->AnalysisMainSettings = [] {
               return TfrmCarTracker::TAnalysisMainSettings{2, true};
             }; },
       [&] { W->AnalysisMainSettings = [] { return TfrmCarTracker::TAnalysisMainSettings{}; }; },
       [&] {
         EXPECT_EQ(W->Renderer().Analysis.ReportDigits, 2);
         EXPECT_EQ(LabelCaptions(), (std::vector<std::string>{"Alias S1", "Alias S2", "Alias S3"}));
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Set();
    Tick();
    C.Check();
    C.Reset();
    Tick();
    EXPECT_EQ(WindowCaption(), "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
    EXPECT_FALSE(W->Renderer().Analysis.HidePercent);
    EXPECT_EQ(LabelCaptions(), (std::vector<std::string>{"S1", "S2", "S3"}));
  }
  // "vs P1" of Vs. Best Splits: against the leader instead of the optimal lap.
  Choose("mnuDisplayTypeVsBestSplits");
  EXPECT_EQ(WindowCaption(), "Best Splits: Car #7 (64.400) vs. Optimal Lap (63.500)");
  W->SetChecked("mnuVsP1", true);
  Tick();
  EXPECT_EQ(WindowCaption(), "Best Splits: Car #7 (64.400) vs. P1 - #12 (64.000)");
}

TEST_F(MapAnalysisWindowTest, TheDisplaysCaptionAndPlaceTheWindowsOwnLabelControls) {
  ShowAnalysisMap();
  Choose("mnuDisplayTypeVsBestLap");
  ASSERT_EQ(LabelCaptions(), (std::vector<std::string>{"S1", "S2", "S3"}));
  const std::vector<QLabel*> First = W->MapLabels;
  for (size_t i = 0; i < First.size(); ++i) {
    const QLabel& L = *First[i];
    EXPECT_EQ(L.parentWidget(), W->imgWTrack);
    EXPECT_TRUE(L.isVisible());
    EXPECT_EQ(L.property("Tag").toInt(), static_cast<int>(i));
    // The first placement is kept with the section, in map metres.
    const TSectionData& S = TrackData.SectionList[i];
    EXPECT_EQ((TMapPoint{S.LabelX, S.LabelY}), ScreenToMap(W->View(), TPoint{L.x(), L.y()})) << S.Name;
  }
  // The user's place of a label is kept, and the box is drawn there.
  QLabel& S2 = *First[1];
  S2.move(250, 10);
  Tick();
  EXPECT_EQ(W->MapLabels, First);
  EXPECT_EQ(S2.pos(), QPoint(250, 10));
  const QImage& Layer = W->Renderer().TrackLayer;
  const QColor Background = Layer.pixelColor(5, 5);
  const int H = QFontMetrics(W->Renderer().Look.MapFont).height();
  int Boxed = 0, Pixels = 0;
  for (int y = 10; y < 10 + 2 * H; ++y)
    for (int x = 250; x < 270; ++x, ++Pixels) Boxed += Layer.pixelColor(x, y) != Background ? 1 : 0;
  EXPECT_GT(Boxed, Pixels * 3 / 4);
  // The window's own rebuild of its labels hands the displays new controls:
  // they are used, at the places the sections keep.
  W->BuildMapLabels(400, 240);
  const std::vector<QLabel*> Rebuilt = W->MapLabels;
  ASSERT_EQ(Rebuilt.size(), 3u);
  Tick();
  EXPECT_EQ(W->MapLabels, Rebuilt);
  EXPECT_EQ(LabelCaptions(), (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_TRUE(W->imgWTrack->findChildren<QLabel*>("lblAnalysis").isEmpty());
}

TEST_F(MapAnalysisWindowTest, CompareTwoCarsAsksForBothCarsTheSecondClickOnlyRedraws) {
  ShowAnalysisMap();
  Choose("mnuDisplayTypeVsBestLap");
  QAction* Item = W->Item("mnuCompare2Cars");
  ASSERT_TRUE(Item->isVisible() && Item->isEnabled());
  EXPECT_EQ(Item->text().toStdString(), "Compare 2 cars");
  Prompts.Expect({TPromptAnswer::Input("3"), TPromptAnswer::Input("12")});
  Item->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Prompts.Asked()[i].Kind, TPromptKind::InputBox);
    EXPECT_EQ(Prompts.Asked()[i].Caption, "Compare 2 Cars");
    EXPECT_EQ(Prompts.Asked()[i].Text, i == 0 ? "Car 1" : "Car 2");
    EXPECT_EQ(Prompts.Asked()[i].Shown, "");
  }
  EXPECT_FALSE(TimerRanWhileAsked);
  EXPECT_TRUE(W->DisplayTimer->Enabled());
  EXPECT_TRUE(Item->isChecked());
  EXPECT_EQ(W->Settings.RegNr1, "3");
  EXPECT_EQ(W->Settings.RegNr2, "12");
  EXPECT_EQ(Item->text().toStdString(), "Compare 2 Cars [3 vs 12]");
  // Drawn afresh at once, before the next tick.
  EXPECT_EQ(WindowCaption(), "Best LapTimes: Car #3 (64.500) vs. Car #12 (64.000)");
  // The second click asks nothing (the scripted prompts fail on a question),
  // keeps the caption and redraws.
  Prompts.Clear();
  Item->trigger();
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_FALSE(Item->isChecked());
  EXPECT_EQ(Item->text().toStdString(), "Compare 2 Cars [3 vs 12]");
  EXPECT_EQ(WindowCaption(), "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
  EXPECT_TRUE(W->DisplayTimer->Enabled());
  // Checked again: the last cars are proposed.
  Prompts.Expect({TPromptAnswer::Cancelled(TPromptKind::InputBox), TPromptAnswer::Input("7")});
  Item->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 2u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "3");
  EXPECT_EQ(Prompts.Asked()[1].Shown, "12");
  EXPECT_EQ(Item->text().toStdString(), "Compare 2 Cars [3 vs 7]");
  EXPECT_EQ(WindowCaption(), "Best LapTimes: Car #3 (64.500) vs. Car #7 (64.400)");
}

TEST_F(MapAnalysisWindowTest, AnInvalidComparedCarIsReportedOnceTheLockIsLetGo) {
  ShowAnalysisMap();
  Choose("mnuDisplayTypeVsBestSplits");
  // Through the command: a blank first car.
  Prompts.Expect({TPromptAnswer::Input(" "), TPromptAnswer::Input("12")});
  W->Item("mnuCompare2Cars")->trigger();
  EXPECT_EQ(Prompts.Messages(), (std::vector<std::string>{"Car #1:  not valid for comparison"}));
  EXPECT_FALSE(W->Checked("mnuCompare2Cars"));
  EXPECT_EQ(LiveCompetitors.size(), 3u);  // nothing added for a blank number
  // The next tick compares the team car again and asks nothing.
  Prompts.Clear();
  Tick();
  EXPECT_TRUE(Prompts.Asked().empty());
  EXPECT_EQ(WindowCaption(), "Best Splits: Car #7 (64.400) vs. Optimal Lap (63.500)");
  // Through a tick: a check loaded with the settings over two blank cars.
  W->Settings.RegNr1 = W->Settings.RegNr2 = "";
  W->SetChecked("mnuCompare2Cars", true);
  Tick();
  EXPECT_EQ(Prompts.Messages(),
            (std::vector<std::string>{"Car #1: not valid for comparison", "Car #2: not valid for comparison"}));
  EXPECT_FALSE(W->Checked("mnuCompare2Cars"));
  EXPECT_TRUE(W->Renderer().Analysis.PendingMessages.empty());
}

TEST_F(MapAnalysisWindowTest, CompareTwoLapsAsksForCarsAndLapsAndDrawsThem) {
  ShowAnalysisMap();
  QAction* Item = W->Item("mnuCompare2Laps");
  ASSERT_TRUE(Item && Item->isEnabled() && Item->isVisible());
  EXPECT_TRUE(W->Menu.SubMenu("mnuDisplayType")->actions().contains(Item));
  Prompts.Expect({TPromptAnswer::Input(" 7 "), TPromptAnswer::Input(" bl "), TPromptAnswer::Input("12"),
                  TPromptAnswer::Input("")});
  Item->trigger();
  const char* Lap = "Enter Lap to compare (use BL=BestLap, OPT=Optimal Lap, RL=Best Rolling Lap) for #";
  struct Asked {
    std::string Text, Shown;
  };
  const std::vector<Asked> Expected = {
      {"Enter CarNr of first car. P1=P1, X=Session Optimal. Blank to abort.", ""},
      {Lap + std::string("7"), "OPT"},
      {"Enter CarNr of second car. P1=P1, X=Session Optimal. Blank to abort.", ""},
      {Lap + std::string("12"), "OPT"},
  };
  ASSERT_EQ(Prompts.Asked().size(), Expected.size());
  for (size_t i = 0; i < Expected.size(); ++i) {
    EXPECT_EQ(Prompts.Asked()[i].Caption, "Compare 2 Laps") << i;
    EXPECT_EQ(Prompts.Asked()[i].Text, Expected[i].Text) << i;
    EXPECT_EQ(Prompts.Asked()[i].Shown, Expected[i].Shown) << i;
  }
  EXPECT_FALSE(TimerRanWhileAsked);
  EXPECT_TRUE(W->DisplayTimer->Enabled());
  EXPECT_TRUE(Item->isChecked());
  EXPECT_FALSE(W->Checked("mnuDisplayTypeDefault"));
  EXPECT_EQ(W->Settings.RegNr1, "7");
  EXPECT_EQ(W->Settings.CompareLap1, "BL");
  EXPECT_EQ(W->Settings.RegNr2, "12");
  EXPECT_EQ(W->Settings.CompareLap2, "OPT");
  EXPECT_EQ(WindowCaption(), "Compare 2 Laps: Car #7 Lap 5 (64.400) vs. Car #12 Lap 5 (64.000)");
  EXPECT_EQ(LabelCaptions(), (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_EQ(LayerBandAt(10), DeltaR1);  // S1: 7 loses most against 12
  // Chosen again: the last answers are proposed; cancelled questions keep them.
  Prompts.Clear();
  for (int i = 0; i < 3; ++i) Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  Prompts.Expect(TPromptAnswer::Input("9"));  // car 12 has no lap 9
  Item->trigger();
  ASSERT_EQ(Prompts.Asked().size(), 4u);
  EXPECT_EQ(Prompts.Asked()[0].Shown, "7");
  EXPECT_EQ(Prompts.Asked()[1].Shown, "BL");
  EXPECT_EQ(Prompts.Asked()[2].Shown, "12");
  EXPECT_EQ(Prompts.Asked()[3].Shown, "OPT");
  EXPECT_EQ(W->Settings.CompareLap2, "9");
  EXPECT_TRUE(Item->isChecked());
  // The default display, under the caption of the laps last found.
  EXPECT_EQ(LayerBandAt(10), W->Settings.TrackColor);
  EXPECT_EQ(WindowCaption(), "Compare 2 Laps: Car #7 Lap 5 (64.400) vs. Car #12 Lap 5 (64.000)");
}

}  // namespace

// The primary map keeps no section label controls of its own (its labels are
// the custom ones): the displays make theirs, and the user drags them there
// as on any map, the place kept with the section.
class MapAnalysisPrimaryTest : public MapAnalysisWindowTest {
 protected:
  bool MakePrimary() const override { return true; }
};

TEST_F(MapAnalysisPrimaryTest, TheDisplaysSectionLabelsAreDraggedOnThePrimaryMap) {
  ShowAnalysisMap();
  Choose("mnuDisplayTypeVsBestLap");
  ASSERT_EQ(LabelCaptions(), (std::vector<std::string>{"S1", "S2", "S3"}));
  QLabel* L = W->MapLabels[1];
  ASSERT_EQ(L->objectName().toStdString(), "lblAnalysis");
  L->resize(41, L->height());
  const QPoint Grip(5, 4);
  QTest::mousePress(L, Qt::LeftButton, Qt::NoModifier, Grip);
  QMouseEvent Move(QEvent::MouseMove, QPointF(Grip + QPoint(100 - L->x(), 0)),
                   L->mapToGlobal(QPointF(Grip + QPoint(100 - L->x(), 0))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(L, &Move);
  ASSERT_EQ(L->x(), 100);
  const int CentreY = L->y() + L->height() / 2;
  QTest::mouseRelease(L, Qt::LeftButton, Qt::NoModifier, Grip);
  QApplication::processEvents();
  const TMapPoint Expected = ScreenToMap(W->View(), TPoint{120, CentreY});
  EXPECT_EQ(TrackData.SectionList[1].LabelX, Expected.X);
  EXPECT_EQ(TrackData.SectionList[1].LabelY, Expected.Y);
  EXPECT_EQ(W->DraggedLabel, nullptr);
}
