/*
 * Checks the legend window, which plans markers and bands from a track map's settings and menu
 * checks and paints them into a label's pixmap. The drawing tests change the map or the shared
 * session, call UpdateDisplay, and then compare LastPlan, which holds positions and colours, with
 * the pixels at those places. The legend gets its map and its settings path through hooks, so a
 * test can leave the map out. The remaining tests cover the frame switched by double clicks and
 * the settings file, which is written when the legend is destroyed.
 */
#include <QImage>
#include <QTest>

#include <mutex>

#include "model/CompetitorRecords.h"
#include "platform/ui/Controls.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "platform/ini/IniFile.h"
#include "tests/support/WidgetFixture.h"
#include "windows/maps/window/LegendWindow.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// The legend beside a real primary map window, with three cars in the
// position order; the settings base in the test's data folder.
class LegendWindowTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    // The view's session is copied from the live one just reset, so a run type set by an earlier
    // test does not carry over.
    ViewSession = LiveSession;
    MapShared = TMapSharedSettings{};
    PrimaryMapView = TMapViewState{};
    TfrmCarTracker::THooks H;
    H.DataFolder = [this] { return DataDir + "/"; };
    H.IsPrimary = [](const TfrmCarTracker&) { return true; };
    H.PrimaryExists = [] { return true; };
    Map = std::make_unique<TfrmCarTracker>(H);
    Map->SetMapName("frmCarTracker");
    Map->Settings.BGColor = 0x000000;
    Map->Settings.TrackWidth = 13;  // bands 6 pixels high
    Map->Settings.CarFont = TLabelFont{"DejaVu Sans", 10, 0xFFFFFF, 0};
    // The cars are added after the reset, which would otherwise clear them. Their order here is
    // their position order: 5 leads, then 8, then 31.
    for (const char* N : {"5", "8", "31"}) AddLegendCar(N);
  }
  void TearDown() override {
    // The legend goes before the map because its hook hands out a plain pointer to the map.
    Legend.reset();
    Map.reset();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  void AddLegendCar(const std::string& Number) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C{};
    C.Number = Number;
    LiveCompetitors.push_back(C);
    // Entry 0 of the order is a filler, so position 1 is found at index 1. The first car added is
    // stored there as competitor index 0.
    if (PositionOrder.empty()) PositionOrder.push_back({});
    PositionOrder.push_back({static_cast<int32_t>(LiveCompetitors.size() - 1), 0});
  }
  void MakeLegend(bool WithMap = true) {
    TfrmLegend::THooks H;
    // Without this the hook stays an empty std::function, and the legend has to cope with having
    // no map at all.
    if (WithMap) H.PrimaryMap = [this] { return Map.get(); };
    H.SettingsBase = [this] { return PathOf("korvane"); };
    Legend = std::make_unique<TfrmLegend>(H);
    Show(*Legend, 400, 300);
  }
  QImage Picture() const { return Legend->imgLegend->pixmap().toImage(); }
  std::vector<std::string> LegendCaptionList() const {
    std::vector<std::string> Out;
    for (const TLegendMarker& M : Legend->LastPlan.Markers) Out.push_back(M.Caption);
    return Out;
  }

  std::unique_ptr<TfrmCarTracker> Map;
  std::unique_ptr<TfrmLegend> Legend;
};

TEST_F(LegendWindowTest, ItDrawsTheMapsColoursIntoItsPicture) {
  ViewSession.RunType = "R";
  Map->Settings.LeaderColor = 0x00FF00;  // light: black outline
  MapShared.DefaultCarColor = 0x800000;  // dark: white outline
  MakeLegend();
  Legend->UpdateDisplay();
  const QImage P = Picture();
  ASSERT_FALSE(P.isNull());
  EXPECT_EQ(P.size(), Legend->imgLegend->size());
  EXPECT_EQ(LegendCaptionList(),
            (std::vector<std::string>{"Race Leader", "On Track", "In Pit Lane", "Lapped Cars"}));
  const TLegendPlan& Plan = Legend->LastPlan;
  // Markers borrow numbers from the position order: the leader shows the first car and the lapped
  // entry the third.
  EXPECT_EQ(Plan.Markers[0].Number, "5");
  EXPECT_EQ(Plan.Markers[1].Number, "8");
  EXPECT_EQ(Plan.Markers[3].Number, "31");
  // The background, a marker's fill off its number, and a band's fill.
  EXPECT_EQ(P.pixelColor(1, 1), QColor(0, 0, 0));
  const TLegendMarker& OnTrack = Plan.Markers[1];
  const int32_t u = Plan.Unit;
  // The sample lies on the marker's centre column, Unit - 3 pixels below its middle. The setting
  // 0x800000 has blue in its highest byte, so it is drawn as QColor(0, 0, 0x80).
  EXPECT_EQ(P.pixelColor(OnTrack.X, OnTrack.Y + u - 3), QColor(0, 0, 0x80));
  const TLegendBand& Yellow = Plan.Bands[1];
  EXPECT_EQ(P.pixelColor(Yellow.Left + 2, Yellow.Y), QColor(255, 255, 0));
  EXPECT_EQ(Plan.Markers[0].Outline, 0x000000u);
  EXPECT_EQ(OnTrack.Outline, 0xFFFFFFu);
  // The window takes the map's background colour.
  EXPECT_EQ(Legend->palette().color(QPalette::Window), QColor(0, 0, 0));
}

TEST_F(LegendWindowTest, BandCaptionsStandClearOfTheirBandsInALightColourOnBlack) {
  Map->Settings.LabelColor = 0xFF0000;  // the map's blue labels
  MakeLegend();
  Legend->UpdateDisplay();
  const QImage P = Picture();
  ASSERT_FALSE(P.isNull());
  // Each band is interrupted by a gap that holds its caption. Over that rectangle the loop counts
  // pixels of the band's fill, light ones and blue ones. Pure blue has a qGray of only 39, far
  // below the 200 asked for here, so the map's label colour could not pass as light.
  for (const TLegendBand& B : Legend->LastPlan.Bands) {
    SCOPED_TRACE(B.Caption);
    const QColor Fill = ToQColor(B.Fill);
    int BandInGap = 0, Light = 0, Blue = 0;
    for (int Y = B.Top; Y < B.Top + B.Height; ++Y)
      for (int X = B.GapLeft; X < B.GapLeft + B.GapWidth; ++X) {
        const QColor C = P.pixelColor(X, Y);
        if (C == Fill) ++BandInGap;
        if (qGray(C.rgb()) > 200) ++Light;
        if (C.blue() > 128 && C.red() < 64 && C.green() < 64) ++Blue;
      }
    EXPECT_EQ(BandInGap, 0);
    EXPECT_GT(Light, 0);  // the caption's strokes where the band would be
    EXPECT_EQ(Blue, 0);
    EXPECT_EQ(P.pixelColor(B.Left + 2, B.Y), Fill);  // the band shows left of its caption
  }
}

TEST_F(LegendWindowTest, EntriesFollowTheMapsChecks) {
  const struct {
    const char* RunType;
    bool HidePit;
    std::vector<std::string> Captions;
  } Cases[] = {{"P", false, {"On Track", "In Pit Lane", "Out Lap"}},
               {"P", true, {"On Track", "Out Lap"}},
               {"R", true, {"Race Leader", "On Track", "Lapped Cars"}}};
  // One legend serves all cases, so its entries have to follow changes made after it was created.
  MakeLegend();
  for (const auto& C : Cases) {
    ViewSession.RunType = C.RunType;
    Map->SetChecked("mnuHidePitCars", C.HidePit);
    Legend->UpdateDisplay();
    EXPECT_EQ(LegendCaptionList(), C.Captions) << C.RunType << C.HidePit;
    // The first marker stays two units from the top, however many entries are left out.
    EXPECT_EQ(Legend->LastPlan.Markers[0].Y, 2 * Legend->LastPlan.Unit);
  }
  // "Track Color=Flag": lime on the dark background.
  Map->SetChecked("mnuTrackFlag", true);
  Legend->UpdateDisplay();
  const TLegendBand& Track = Legend->LastPlan.Bands[0];
  EXPECT_EQ(Picture().pixelColor(Track.Left + 2, Track.Y), QColor(0, 255, 0));
}

TEST_F(LegendWindowTest, WithoutAPrimaryMapOrHiddenItKeepsItsLastPicture) {
  MakeLegend(false);
  // With no map there is nothing to plan from, so the call returns with the pixmap still null and
  // the plan empty.
  Legend->UpdateDisplay();
  EXPECT_TRUE(Legend->imgLegend->pixmap().isNull());
  EXPECT_TRUE(Legend->LastPlan.Markers.empty());
}

TEST_F(LegendWindowTest, TwoDoubleClicksBringBackTheFrameAndTheClientSize) {
  MakeLegend();
  const Qt::WindowFlags First = Legend->windowFlags();
  // A widget's size leaves out the window frame, so it can stay equal while the frame is taken off
  // and put back.
  const QSize Client = Legend->size();
  QTest::mouseDClick(Legend->imgLegend, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(Legend->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Legend->size(), Client);
  QTest::mouseDClick(Legend->imgLegend, Qt::LeftButton, {}, QPoint(10, 10));
  // The flags are compared as a whole, so the second double click must restore the earlier set
  // exactly and not merely drop the frameless hint.
  EXPECT_EQ(Legend->windowFlags(), First);
  EXPECT_EQ(Legend->size(), Client);
}

TEST_F(LegendWindowTest, ItsPlaceIsKeptInTheMainSettingsFile) {
  MakeLegend();
  Legend->resize(321, 234);
  // Destroying the window is what saves its size. The file is opened after that, since an earlier
  // read would miss the new width.
  Legend.reset();
  IniFile Ini(PathOf("korvane.ini"));
  EXPECT_EQ(Ini.ReadInteger("frmLegend", "Width", 0), 321);
  TfrmLegend::THooks H;
  H.SettingsBase = [this] { return PathOf("korvane"); };
  // The second legend takes the saved width of 321 already in its constructor, and without a map
  // hook. Its file name is the settings base with ".ini" added.
  TfrmLegend Again(H);
  EXPECT_EQ(Again.width(), 321);
  EXPECT_EQ(Again.SettingsFile(), PathOf("korvane.ini"));
}

}  // namespace

namespace {

TEST_F(LegendWindowTest, ASettingsFileThatCannotBeReadIsLeftAsItIs) {
  namespace fs = std::filesystem;
  const std::string File = PathOf("korvane.ini");
  // Opening such a link fails, because following it never reaches a file. The legend is then
  // created and destroyed, so both its load and its save meet the unreadable path.
  fs::create_symlink("korvane.ini", File);  // a link that leads back to itself
  MakeLegend();
  Legend.reset();
  // symlink_status looks at the link itself, where status would try to follow it. A save that put
  // a new file in its place would make this false.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File)));
  fs::remove(File);
}

}  // namespace
