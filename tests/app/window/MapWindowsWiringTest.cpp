// The track map windows in the real main window: the primary map made at
// start-up drawing into the main window's map image, "Add Map" slot by slot
// with a closed map coming back with its settings read again, the best lap
// map made once, the settings save writing their sections, and the cars
// placed again at once after a reconnect of the record feed.
#include "MainWindowFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <set>

#include "windows/frame/host/LayoutWidget.h"
#include "app/popups/ShellWindows.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/GridPrint.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/services/TrackMaps.h"
#include "windows/maps/core/TrackMapData.h"
#include "windows/maps/window/TrackMapWindow.h"
#include "platform/ui/Controls.h"
#include "tools/feed-sim/Course.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "engine/input/InputThread.h"
#include "tests/engine/input/FeedServer.h"
#include "windows/maps/window/MapsModule.h"
#include "windows/maps/core/PositionEstimate.h"
#include "model/LiveCars.h"
#include "model/TrackSections.h"

namespace {

class MapWindowsWiringTest : public TMainWindowTest {
 protected:
  // The maps' shared settings last as long as the process: each test starts
  // from a new user's.
  void SetUp() override {
    TMainWindowTest::SetUp();
    MapShared = TMapSharedSettings{};
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmCarTracker* MapOf(ILayoutWindow* W) {
    auto* L = dynamic_cast<TLayoutWidget*>(W);
    return L ? dynamic_cast<TfrmCarTracker*>(L->Widget()) : nullptr;
  }
  std::vector<TfrmCarTracker*> Extra() {
    std::vector<TfrmCarTracker*> Out;
    for (ILayoutWindow* W : Main->Windows().Registry.List(TWindowList::Maps)) Out.push_back(MapOf(W));
    return Out;
  }
};

TEST_F(MapWindowsWiringTest, ThePrimaryMapDrawsIntoTheMainWindowsImage) {
  Seed("[TrackMap]\nRefreshInterval=0\n");
  Start({"-offline"});
  TfrmCarTracker* P = MapOf(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->objectName().toStdString(), "frmCarTracker");
  EXPECT_FALSE(P->isVisible());
  ASSERT_NE(P->TargetImage, nullptr);
  EXPECT_EQ(P->TargetImage->objectName().toStdString(), "imgTrackmap");
  EXPECT_FALSE(P->DrawsIntoOwnImage());
  EXPECT_EQ(P->RefreshInterval, 100);
  // The main window's image takes the map's mouse: a Ctrl drag turns the primary map.
  P->SetChecked("mnuAutoResize", false);
  P->View().Angle = 0;
  QLabel* Image = P->TargetImage;
  QTest::mousePress(Image, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
  QMouseEvent Move(QEvent::MouseMove, QPointF(20, 40), Image->mapToGlobal(QPointF(20, 40)), Qt::LeftButton,
                   Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(Image, &Move);
  QTest::mouseRelease(Image, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 40));
  EXPECT_DOUBLE_EQ(P->View().Angle, 2.0);
}

TEST_F(MapWindowsWiringTest, TheDockedPrimaryMapsPopupAndHelpFixMapReachIt) {
  Seed("[TrackMap]\nRefreshInterval=0\n");
  Start({"-offline"});
  TfrmCarTracker* P = MapOf(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(P, nullptr);
  ASSERT_FALSE(P->DrawsIntoOwnImage());
  QLabel* Image = P->TargetImage;
  // A right click on the main window's map image opens the map's popup with
  // its track commands.
  QContextMenuEvent Click(QContextMenuEvent::Mouse, QPoint(30, 30), Image->mapToGlobal(QPoint(30, 30)));
  QApplication::sendEvent(Image, &Click);
  EXPECT_TRUE(Click.isAccepted());
  EXPECT_TRUE(P->ppmMenu.isVisible());
  for (const char* Name : {"mnuCircleTrack", "mnuLoadMap", "mnuSave", "mnuValidateTrackmap"}) {
    QAction* A = P->Menu.Item(Name);
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_TRUE(A->isVisible() && A->isEnabled()) << Name;
  }
  P->ppmMenu.close();

  // Help > Fix Map is there while the primary map is, and lays its labels
  // out again.
  Main->UpdateItemAvailability();
  QAction* Fix = Action("mnuFixMap");
  ASSERT_NE(Fix, nullptr);
  ASSERT_TRUE(Fix->isEnabled());
  const std::vector<TTrackArray> KeptPoints = TrackPoints;
  TrackPoints = {TTrackArray{0, 0, 0}, TTrackArray{100, 100, 0}, TTrackArray{200, 100, 100}};
  P->View().CustomLabels = {TLabelLocations{{50, 50}, "Pit In", "", 0, std::nullopt}};
  P->View().Scale = 0;
  Fix->trigger();
  const size_t Built = P->CustomLabelControls.size();
  const double Scale = P->View().Scale;
  P->View().CustomLabels.clear();
  P->BuildMapLabels();
  TrackPoints = KeptPoints;
  EXPECT_EQ(Built, 1u);
  EXPECT_GT(Scale, 0.0);
}

TEST_F(MapWindowsWiringTest, OtherWindowsFindThePrimaryMapsPrintedPage) {
  Seed("");
  Start({"-offline"});
  ITrackMapPicture* Picture = Main->Host().Services().Find<ITrackMapPicture>();
  ASSERT_NE(Picture, nullptr);
  ASSERT_NE(Main->Windows().Registry.Window("PrimaryTrackMap"), nullptr);
  TImagePrintJob Job(QSize(850, 1100), 100);
  ASSERT_TRUE(Job.BeginDoc("quick print"));
  const int Below = Picture->DrawPrintPage(Job, 100, 500, 400, 300);
  Job.EndDoc();
  // The title line above the map's area, nothing above the area's top.
  EXPECT_GT(Below, 800);
  const QImage& Page = Job.Pages()[0];
  int Dark = 0, DarkAbove = 0;
  for (int Y = 0; Y < Page.height(); ++Y)
    for (int X = 0; X < Page.width(); ++X)
      if (qGray(Page.pixel(X, Y)) < 128) ++(Y < 495 ? DarkAbove : Dark);
  EXPECT_GT(Dark, 0);
  EXPECT_EQ(DarkAbove, 0);
}

TEST_F(MapWindowsWiringTest, AddMapReopensTheFirstClosedMapWithItsSettings) {
  Seed("[Map_0]\nTrackColor=255\n");
  Start({"-offline"});
  QAction* Add = Action("mnuAddMap");
  ASSERT_NE(Add, nullptr);
  ASSERT_TRUE(Add->isEnabled());
  Add->trigger();
  Add->trigger();
  std::vector<TfrmCarTracker*> M = Extra();
  ASSERT_EQ(M.size(), 2u);
  ASSERT_TRUE(M[0] && M[1]);
  EXPECT_EQ(M[0]->objectName().toStdString(), "Map_0");
  EXPECT_EQ(M[1]->objectName().toStdString(), "Map_1");
  EXPECT_EQ(M[1]->Caption(), "Track Map 1");
  EXPECT_EQ(M[0]->Settings.TrackColor, 255u);
  EXPECT_TRUE(M[0]->isVisible() && M[1]->isVisible());
  M[0]->Settings.TrackColor = 1;
  M[0]->close();
  Add->trigger();
  ASSERT_EQ(Extra().size(), 2u);
  EXPECT_EQ(Extra()[0], M[0]);
  EXPECT_TRUE(M[0]->isVisible());
  EXPECT_EQ(M[0]->Settings.TrackColor, 255u);  // read again
}

TEST_F(MapWindowsWiringTest, TheBestLapMapIsMadeOnceWithoutItsTimer) {
  Seed("");
  Start({"-offline"});
  QAction* Best = Action("mnuBestLapMap");
  ASSERT_NE(Best, nullptr);
  ASSERT_TRUE(Best->isEnabled());
  Best->trigger();
  TfrmCarTracker* B = MapOf(Main->Windows().Registry.Window("BestLap"));
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(B->objectName().toStdString(), "BestLap");
  EXPECT_TRUE(B->Comparison);
  EXPECT_TRUE(B->Checked("mnuHideAllCars"));
}

TEST_F(MapWindowsWiringTest, TheMapsAnalysisDisplaysFollowTheMainSettings) {
  Seed("[Reports]\nDigits=2\n");
  Start({"-offline"});
  TfrmCarTracker* P = MapOf(Main->Windows().Registry.Window("PrimaryTrackMap"));
  ASSERT_NE(P, nullptr);
  P->ApplyAnalysisOptions();
  EXPECT_EQ(P->Renderer().Analysis.ReportDigits, 2);
  EXPECT_FALSE(P->Renderer().LayerOptions.UseAlternateSectionNames);
  Main->Controller().Settings.UseAlternateSectionNames = 1;
  P->ApplyAnalysisOptions();
  EXPECT_TRUE(P->Renderer().LayerOptions.UseAlternateSectionNames);
}

// A new user's best-time maps over the simulator's course, with no team car:
// each says its team car has no data and shows the track band in the plain
// track colour, as the default display draws it.
TEST_F(MapWindowsWiringTest, TheBestTimeMapsWithoutATeamCarShowTheTrack) {
  std::string Error;
  ASSERT_TRUE(WriteCourseMap(PathOf("Maps"), Error)) << Error;
  Seed("[TrackMap]\nPath=" + PathOf("Maps/") + "\nfilename=" + PathOf("Maps/course.csv") + "\n");
  Start({"-offline"});
  {
    TRaceGenerator Race{TRaceOptions{}};
    std::string Buffer;
    for (int S = 0; S < 5; ++S)
      for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
    DecodeFeedText(std::move(Buffer));
  }
  const struct {
    const char* Item;
    const char* Class;
    const char* Caption;
  } Cases[] = {{"mnuBestLapMap", "BestLap", "Best LapTimes: Car # data not available."},
               {"mnuFastestSplitsMap", "BestSplits", "Best Splits: Car # data not available."},
               {"mnuBestRollingLapMap", "BestRollingLap", "Best Rolling Lap: Car # data not available."}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Class);
    QAction* Open = Action(C.Item);
    ASSERT_NE(Open, nullptr);
    Open->trigger();
    TfrmCarTracker* B = MapOf(Main->Windows().Registry.Window(C.Class));
    ASSERT_NE(B, nullptr);
    ASSERT_TRUE(B->isVisible());
    QApplication::processEvents();
    ASSERT_FALSE(B->View().TrackScreenPoints.empty());
    EXPECT_EQ(B->Caption(), C.Caption);
    const QImage Shown = B->TargetImage->grab().toImage();
    const QRgb Track = ToQColor(B->Settings.TrackColor).rgb();
    int Band = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
      for (int X = 0; X < Shown.width(); ++X)
        if ((Shown.pixel(X, Y) & 0xFFFFFF) == (Track & 0xFFFFFF)) ++Band;
    // The band is 5 pixels wide along a lap that spans the window.
    EXPECT_GT(Band, 5 * (Shown.width() + Shown.height()) / 2);
  }
}

// A generated race of 20 cars served on loopback, the feed ended and
// connected again with "Connect V&&K" 90 feed seconds later, the map's clock
// following the feed's. While the feed is away every car runs to the end of
// its section and waits there (the cars pile up at the timing lines); the
// feed's lap ends after the reconnect place every car again at once, each
// at its own place, the car whose lap ended first furthest round the lap,
// also when the map ticks between the joining header's lap ends and the
// feed's next clock record.
class MapReconnectTest : public TMainWindowTest {
 protected:
  // The map of a new user's program: none read yet (an earlier test's map
  // file is gone with its folder; the maps' shared settings last as long as
  // the process).
  void SetUp() override {
    TMainWindowTest::SetUp();
    MapShared = TMapSharedSettings{};
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TrackPoints.clear();
    PitPoints.clear();
    TrackMapFile.clear();
  }
  void TearDown() override {
    CloseQuietly();
    if (Server) Server->Stop();
    MapClock = [] { return Now(); };
    TrackPoints.clear();
    PitPoints.clear();
    TMainWindowTest::TearDown();
  }
  // Every line of the input thread's connection decoded.
  bool Drained(size_t Lines) {
    return QTest::qWaitFor(
        [&] {
          const TInputThread* Thread = Main->Feed().FeedInputThread();
          if (!Thread || Thread->LinesReceived() < Lines) return false;
          std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
          return FeedBuffer.empty() && !Main->Core().ProcessingInput();
        },
        30000);
  }
  // The map's clock at the feed's time of day.
  void FollowFeed() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    FeedNow = LiveSession.StartDate + (TRaceGenerator::DayStartMs() / 1000.0 + LiveSession.ElapsedSeconds) / 86400.0;
  }
  // The whole metres the map draws its active cars at, after a tick.
  std::set<int64_t> Places(TfrmCarTracker& Map) {
    Map.refreshmap();
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::set<int64_t> Out;
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.Status == "Active") Out.insert(int64_t(C.Live.DisplayDistance));
    return Out;
  }
  std::unique_ptr<TFeedServer> Server;
  double FeedNow = 0;
};

TEST_F(MapReconnectTest, EveryCarIsBackOnTheMapRightAfterAReconnect) {
  std::string Error;
  ASSERT_TRUE(WriteCourseMap(PathOf("Maps"), Error)) << Error;
  TRaceOptions O;
  O.Laps = 30;
  O.Cars = 20;
  TRaceGenerator Race(O);
  std::vector<std::string> First;
  for (int S = 0; S < 400; ++S)
    for (std::string& L : Race.NextSecond()) First.push_back(L + "\r\n");
  for (int S = 0; S < 90; ++S) Race.NextSecond();  // sent while the program is not connected
  std::vector<std::string> Header, Then;
  for (std::string& L : Race.Header()) Header.push_back(L + "\r\n");
  for (std::string& L : Race.NextSecond()) Then.push_back(L + "\r\n");
  Server = std::make_unique<TFeedServer>();
  Server->AddLines(First);
  Server->AddStallUntilClosed();
  // The joining client's header, then the feed's next second once the map
  // ticked with the header's lap ends read and the feed's clock not yet.
  Server->AddLines(Header);
  Server->AddHold();
  Server->AddLines(Then);
  Server->SetPace(200, 1);
  Server->Start();
  Seed("[Application]\nIdletimeout=100000\n[TrackMap]\nPath=" + PathOf("Maps") + "/\nfilename=" +
           PathOf("Maps/course.csv") + "\n",
       std::to_string(Server->Port()));
  Start();
  ASSERT_TRUE(Drained(First.size()));
  MapClock = [this] { return FeedNow; };
  FollowFeed();
  TfrmCarTracker* P = MapWindowOf(Main->Windows().Registry, "PrimaryTrackMap");
  ASSERT_NE(P, nullptr);
  Main->triggerUpdateDisplays();
  // The map draws once its start-up's pause is over.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        P->refreshmap();
        return P->DrawnCars == 20;
      },
      10000))
      << P->DrawnCars;

  QAction* Connect = Action("mnuConnecttoTimingScoring");
  Connect->trigger();
  ASSERT_FALSE(Connect->isChecked());
  // The map ticks on while the feed is away: the cars wait at the lines.
  for (int S = 0; S < 90; ++S) {
    FeedNow += 1.0 / 86400;
    P->refreshmap();
  }
  EXPECT_LE(Places(*P).size(), 3u);

  Prompts.Expect(TPromptAnswer::Query("127.0.0.1"));
  Prompts.Expect(TPromptAnswer::Query(std::to_string(Server->Port())));
  Connect->trigger();
  ASSERT_TRUE(Connect->isChecked());
  ASSERT_TRUE(Drained(Header.size()));
  P->refreshmap();
  Server->Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Server->Finished(); }, 30000));
  ASSERT_TRUE(Drained(Header.size() + Then.size()));
  FollowFeed();
  Main->triggerUpdateDisplays();
  // The map's next tick that draws (a redraw of the track the header's
  // records ask for may pause it first).
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        P->refreshmap();
        return P->DrawnCars > 0;
      },
      10000));
  EXPECT_EQ(P->DrawnCars, 20);
  EXPECT_EQ(Places(*P).size(), 20u);
  // Each car where its lap end puts it: round the lap from the control line,
  // in the order the laps ended.
  std::vector<std::pair<int64_t, double>> ByLapEnd;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const double Lap = TrackData.Length * kMetresPerMile;
    for (const TCompetitorInfo& C : LiveCompetitors) {
      EXPECT_GT(C.ElapsedTime, C.LastLineTime) << C.Number;  // the lap's end was not seen
      EXPECT_GT(C.Live.DisplayDistance, 0) << C.Number;
      EXPECT_LT(C.Live.DisplayDistance, Lap) << C.Number;
      ByLapEnd.emplace_back(C.ElapsedTime, C.Live.DisplayDistance);
    }
  }
  std::sort(ByLapEnd.begin(), ByLapEnd.end());
  for (size_t I = 1; I < ByLapEnd.size(); ++I) EXPECT_GT(ByLapEnd[I - 1].second, ByLapEnd[I].second) << I;
}

}  // namespace
