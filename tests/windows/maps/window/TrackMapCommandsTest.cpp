/*
 * Triggers the map window's commands and checks what each leaves in the window's settings, the
 * view, the global model and the files it writes. A test builds its window with MakeMap, calls
 * ShowMap where layout or drawing matters, queues the answers and then triggers the menu item
 * through Click. The answers have to be queued first, because the questions are asked while the
 * item is being triggered. Hooks installed by MakeMap count track saves and clock moves and record
 * panel requests, so effects outside the window can be checked as well.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QImageReader>
#include <QTabWidget>
#include <QTest>

#include <mutex>

#include "engine/input/PeriodicTimer.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/FeedBuffer.h"
#include "model/LiveCars.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/TeamCars.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "tests/support/WidgetFixture.h"
#include "tests/windows/maps/window/StraightMapTrack.h"
#include "windows/maps/core/ViewTransform.h"
#include "windows/maps/window/TrackMapWindow.h"

namespace {

// A map window over a straight track of 300 metres whose commands ask the
// fixture's scripted prompts; Primary makes it the primary map, drawing
// into a main image of its own panel.
class MapCommandsTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    ViewSession = LiveSession;
    BuildStraightMapTrack();
    AddStraightMapStartLine();
    TrackData.SSections = 1;
    MapShared = TMapSharedSettings{};
    // The default colour is held twice, here and in MapShared. Both start equal, and the colour
    // commands are expected to change them together.
    DefaultCarColor = MapShared.DefaultCarColor;
    PrimaryMapView = TMapViewState{};
  }
  void TearDown() override {
    // The window goes before the panel, since its MainImage hook hands out a label that the panel
    // owns.
    W.reset();
    Panel.reset();
    TrackPoints.clear();
    ResetLiveModel();
    TWidgetTest::TearDown();
  }
  // The hooks are passed to the constructor, so the panel and its image must exist before the
  // window does. The command callbacks are set on the finished window instead, and tests may
  // replace them later.
  void MakeMap(bool Primary = false) {
    TfrmCarTracker::THooks H = StraightMapHooks(DataDir, [this] { return ClockNow; }, Primary);
    H.SaveTrackDefinition = [this] { ++TrackSaves; };
    H.MoveClocks = [this] { ++ClockMoves; };
    if (Primary) {
      Panel = std::make_unique<QWidget>();
      Panel->resize(300, 200);
      // Owned by the panel through Qt's parent link, so the raw pointer is never deleted here. For
      // an extra map it stays null and no MainImage hook is installed.
      MainImage = new QLabel(Panel.get());
      MainImage->resize(300, 200);
      H.MainImage = [this] { return MainImage; };
    }
    W = std::make_unique<TfrmCarTracker>(H);
    W->SetMapName(Primary ? "frmCarTracker" : "Map_0");
    W->SetChecked("mnuAutoResize", false);
    W->Commands.Prompts = &Prompts;
    W->Commands.ShowMapPanel = [this](bool Visible, const TMapWindowSettings&) {
      PanelCalls.push_back(Visible);
    };
    // Needed after Prompts is set: items that ask something are disabled without prompts, and
    // Click would then fail on them.
    W->UpdateCommandItems();
    W->View().Scale = 1;
    W->View().OffsetY = -200;
  }
  void ShowMap() {
    Show(*W, 400, 240);
    FitMapToView(W->View(), 400, 240);
    // TDateTime counts days, so this adds one second, which takes the clock past the pause that
    // follows the first layout.
    ClockNow += 1.0 / 86400;
  }
  // Returns an index rather than a reference, because adding another car may move the whole list
  // in memory. The lock is recursive, so a caller on the same thread may already hold it.
  size_t AddCar(const std::string& Number, uint32_t Colour, const std::string& Status = "Active") {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo C{};
    C.Number = Number;
    C.CarNumber = Number;
    C.Status = Status;
    C.CarColor = Colour;
    LiveCompetitors.push_back(C);
    return LiveCompetitors.size() - 1;
  }
  // Triggering a disabled action does nothing in Qt, so the enabled check turns a silent miss into
  // a failure. A failed ASSERT leaves only this helper; the calling test carries on. For a
  // checkable item the trigger also flips its check mark before the command runs.
  void Click(const char* Item) {
    QAction* A = W->Item(Item);
    ASSERT_NE(A, nullptr) << Item;
    ASSERT_TRUE(A->isEnabled()) << Item;
    A->trigger();
  }

  std::unique_ptr<QWidget> Panel;
  QLabel* MainImage = nullptr;
  std::unique_ptr<TfrmCarTracker> W;
  TDateTime ClockNow = 46000.5;
  int TrackSaves = 0, ClockMoves = 0;
  std::vector<bool> PanelCalls;
};

// Team colour 0x0000FF is taken over by the post-pit colour too. Once the post-pit colour has been
// set to 0x00FF00 by its own command, the next team colour, 0xFF0000, leaves it alone.
TEST_F(MapCommandsTest, TheTeamColourTakesThePostPitColourAlongUntilItWasSetApart) {
  MakeMap();
  Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
  Click("mnuTeamColor");
  EXPECT_EQ(W->Settings.TeamCarColor, 0x0000FFu);
  EXPECT_EQ(W->Settings.PostPitCarColor, 0x0000FFu);
  Prompts.Expect({TPromptAnswer::ColorChoice(0x00FF00), TPromptAnswer::ColorChoice(0xFF0000)});
  Click("mnuPostPitColor");
  Click("mnuTeamColor");
  EXPECT_EQ(W->Settings.TeamCarColor, 0xFF0000u);
  EXPECT_EQ(W->Settings.PostPitCarColor, 0x00FF00u);
  // The view keeps a copy of its own for drawing, so the command has to update both it and the
  // settings.
  EXPECT_EQ(W->View().PostPitCarColor, 0x00FF00u);
  // A cancelled dialog changes nothing.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::Color));
  Click("mnuTeamColor");
  EXPECT_EQ(W->Settings.TeamCarColor, 0xFF0000u);
}

// Cars 1 and 3 carry the old default 0x008000 and car 2 its own 0x123456. The default command
// recolours 1 and 3 and leaves car 2, while the reset command gives all three the chosen 0x0000FF.
TEST_F(MapCommandsTest, ResetRecoloursEveryCarDefaultOnlyThoseOfTheOldDefault) {
  MakeMap();
  const struct {
    const char* Item;
    std::vector<uint32_t> After;
  } Cases[] = {{"mnuDefaultColor", {0x0000FF, 0x123456, 0x0000FF}},
               {"mnuResetCarColors", {0x0000FF, 0x0000FF, 0x0000FF}}};
  for (const auto& C : Cases) {
    {
      // Held only for this block, so the lock is free again when the command asks its question.
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      LiveCompetitors.clear();
    }
    // The case before left 0x0000FF as the default, so the old default has to be put back for the
    // cars to match it.
    MapShared.DefaultCarColor = 0x008000;
    AddCar("1", 0x008000);
    AddCar("2", 0x123456);
    AddCar("3", 0x008000);
    Prompts.Expect(TPromptAnswer::ColorChoice(0x0000FF));
    Click(C.Item);
    ASSERT_EQ(Prompts.Asked(TPromptKind::Color).size() > 0, true);
    std::vector<uint32_t> Colours;
    for (const TCompetitorInfo& Car : LiveCompetitors) Colours.push_back(Car.CarColor);
    EXPECT_EQ(Colours, C.After) << C.Item;
    EXPECT_EQ(MapShared.DefaultCarColor, 0x0000FFu);
    EXPECT_EQ(DefaultCarColor, 0x0000FFu);
  }
}

// A hidden car keeps its status in brackets, so "Active" becomes "(Active)" and can be restored
// later. Hiding also ends the open stint at the car's present time and lap, here 600000 and 9.
// Naming a car that is already hidden leads to a status question instead.
TEST_F(MapCommandsTest, HideCarHidesActiveCarsClosingTheirStintAndAsksToShowThemAgain) {
  MakeMap();
  for (const char* N : {"12", "15"}) {
    const size_t I = AddCar(N, 0x008000);
    // Taken after AddCar has returned and dropped at the end of each pass, so it is not held when
    // the shortcut asks for the numbers.
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    TCompetitorInfo& Car = LiveCompetitors[I];
    Car.ElapsedTime = 600000;
    Car.CurrentLap = 9;
    TStint S;
    S.Status = "RUNNING";
    S.StartTime = 1000;
    Car.Stints.push_back(S);
  }
  Prompts.Expect(TPromptAnswer::Query("12 15"));
  // The shortcut is sent as a key press to the map picture, which takes the focus first. The later
  // steps use the menu item, so both ways into the command are covered.
  W->imgWTrack->setFocus();
  QTest::keyClick(W->imgWTrack, Qt::Key_H, Qt::ControlModifier);
  ASSERT_TRUE(Prompts.AllAnswered());
  for (size_t I : {0u, 1u}) {
    const TCompetitorInfo& Car = LiveCompetitors[I];
    EXPECT_EQ(Car.Status, "(Active)");
    ASSERT_EQ(Car.Stints.size(), 1u);
    EXPECT_EQ(Car.Stints[0].EndTime, 600000);
    EXPECT_EQ(Car.Stints[0].EndLap, 9);
  }
  // Car 12 again: asked, with "Active" shown; OK shows it again.
  Prompts.Clear();
  // The second query is the status question; it proposes the stored status without its brackets.
  Prompts.Expect({TPromptAnswer::Query("12"), TPromptAnswer::Query("Active")});
  Click("mnuHideCar");
  const std::vector<TAsked> Asked = Prompts.Asked(TPromptKind::InputQuery);
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[1].Caption, "Change Car Status");
  EXPECT_EQ(Asked[1].Text, "Change Car Satus ((Active))");
  EXPECT_EQ(Asked[1].Shown, "Active");
  EXPECT_EQ(LiveCompetitors[0].Status, "Active");
  EXPECT_EQ(LiveCompetitors[1].Status, "(Active)");
  // Cancelled, the status stays; an unknown number adds the car, hidden.
  Prompts.Expect({TPromptAnswer::Query("15,77"), TPromptAnswer::Cancelled(TPromptKind::InputQuery)});
  Click("mnuHideCar");
  EXPECT_EQ(LiveCompetitors[1].Status, "(Active)");
  ASSERT_EQ(LiveCompetitors.size(), 3u);
  EXPECT_EQ(LiveCompetitors[2].Number, "77");
  EXPECT_EQ(LiveCompetitors[2].Status, "(IN PIT)");
}

// The entry "7, 9" is stored and passed on as "7,9", and its first number becomes the team car. A
// number no car has, 44, is appended to the competitors, and an empty answer clears both the list
// and the team car.
TEST_F(MapCommandsTest, HighlightCarKeepsTheListNormalisedAndAddsAMissingTeamCar) {
  MakeMap();
  std::vector<std::string> Applied;
  W->Commands.TeamCars = [] { return std::string("3"); };
  W->Commands.SetTeamCars = [&](const std::string& L) { Applied.push_back(L); };
  // Car 9 is added before car 7 on purpose: the team car must come from the order of the entry,
  // not from the order of the competitors.
  AddCar("9", 0x008000);
  AddCar("7", 0x008000);
  Prompts.Expect(TPromptAnswer::Input("7, 9"));
  Click("mnuHighlightCar");
  EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Shown, "3");
  EXPECT_EQ(TeamCarNumbers, "7,9");
  EXPECT_EQ(TeamCarInfo.Number, "7");
  EXPECT_EQ(Applied, std::vector<std::string>{"7,9"});
  EXPECT_TRUE(IsTeamCarNumber(TeamCarNumbers, "9"));
  Prompts.Expect(TPromptAnswer::Input("44"));
  Click("mnuHighlightCar");
  ASSERT_EQ(LiveCompetitors.size(), 3u);
  EXPECT_EQ(LiveCompetitors[2].Number, "44");
  EXPECT_EQ(TeamCarInfo.Number, "44");
  Prompts.Expect(TPromptAnswer::Input(""));
  Click("mnuHighlightCar");
  EXPECT_EQ(TeamCarNumbers, "");
  EXPECT_EQ(TeamCarInfo.Number, "");
}

// Yes removes every label, while No asks how many to keep. Going from 3 to 5 asks for the text of
// labels 4 and 5, each proposing its own number, and puts them at the map origin. Going down to 1
// drops the labels from the end. The label controls must follow the count each time.
TEST_F(MapCommandsTest, ClearCustomLabelsGrowsAtTheOriginAndCutsTheRest) {
  MakeMap(true);
  ShowMap();
  W->SetChecked("mnuAutoResize", true);  // the resize handling rebuilds the label controls
  W->View().CustomLabels.resize(3);
  for (int i = 0; i < 3; ++i) W->View().CustomLabels[static_cast<size_t>(i)].Caption = "L" + std::to_string(i + 1);
  W->FormResize();
  ASSERT_EQ(W->CustomLabelControls.size(), 3u);
  // In order: not all labels, the new count 5, the text of label 4, the text of label 5.
  Prompts.Expect({TPromptAnswer::Button(TPromptResult::No), TPromptAnswer::Input("5"), TPromptAnswer::Input("4"),
                  TPromptAnswer::Input("Pit Out")});
  Click("mnuClearCustomLabels");
  const std::vector<TAsked> Inputs = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Inputs.size(), 3u);
  EXPECT_EQ(Inputs[0].Shown, "3");
  EXPECT_EQ(Inputs[1].Caption, "Custom Label 4");
  EXPECT_EQ(Inputs[1].Text, "Label");
  EXPECT_EQ(Inputs[1].Shown, "4");
  EXPECT_EQ(Inputs[2].Shown, "5");
  ASSERT_EQ(W->View().CustomLabels.size(), 5u);
  EXPECT_EQ(W->View().CustomLabels[3].Position, (TMapPoint{0, 0}));
  EXPECT_EQ(W->View().CustomLabels[4].Caption, "Pit Out");
  EXPECT_EQ(W->CustomLabelControls.size(), 5u);
  // The definition is saved once for the whole command, not once for each added label.
  EXPECT_EQ(TrackSaves, 1);
  // 1: labels 2 and on go; a negative count or letters keep the number.
  for (const char* Keep : {"-2", "many"}) {
    Prompts.Expect({TPromptAnswer::Button(TPromptResult::No), TPromptAnswer::Input(Keep)});
    Click("mnuClearCustomLabels");
    EXPECT_EQ(W->View().CustomLabels.size(), 5u) << Keep;
  }
  Prompts.Expect({TPromptAnswer::Button(TPromptResult::No), TPromptAnswer::Input("1")});
  Click("mnuClearCustomLabels");
  ASSERT_EQ(W->View().CustomLabels.size(), 1u);
  EXPECT_EQ(W->View().CustomLabels[0].Caption, "L1");
  EXPECT_EQ(W->CustomLabelControls.size(), 1u);
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Click("mnuClearCustomLabels");
  EXPECT_TRUE(W->View().CustomLabels.empty());
  EXPECT_TRUE(W->CustomLabelControls.empty());
}

// The ending is compared with regard to case: only "x.png" is written as PNG, while "x.PNG" and a
// name without an ending get bitmap data.
TEST_F(MapCommandsTest, SavedImagesTakeTheFormatTheNameAsksFor) {
  MakeMap();
  ShowMap();
  // Draws a frame first, so that there is a bitmap to save.
  W->refreshmap();
  const struct {
    const char* Name;
    const char* Format;
  } Cases[] = {{"x.png", "png"}, {"x.PNG", "bmp"}, {"x", "bmp"}};
  for (const auto& C : Cases) {
    const std::string Path = PathOf(C.Name);
    Prompts.Expect(TPromptAnswer::SaveFile(Path));
    Click("mnuSaveBitmap");
    QImageReader Reader(QString::fromStdString(Path));
    // Without this the reader may go by the file name, and "x.PNG" would not show that it holds
    // bitmap data.
    Reader.setDecideFormatFromContent(true);
    EXPECT_EQ(Reader.format().toStdString(), C.Format) << C.Name;
    EXPECT_EQ(Reader.size(), W->Renderer().MapBitmap.size()) << C.Name;
  }
  const TAsked Asked = Prompts.Asked(TPromptKind::SaveFile)[0];
  EXPECT_EQ(Asked.Caption, "Save");
}

// The angle goes to the next multiple of 45 above it rather than growing by 45: 40 becomes 45, 45
// becomes 90, and 350 reaches 360, which is kept as 0.
TEST_F(MapCommandsTest, DoubleClicksTurnTheMapBy45Degrees) {
  MakeMap();
  ShowMap();
  const std::pair<double, double> Cases[] = {{350, 0}, {40, 45}, {45, 90}};
  for (const auto& [From, To] : Cases) {
    W->View().Angle = From;
    QTest::mouseDClick(W->imgWTrack, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(W->View().Angle, To) << From;
  }
}

// The cases build on each other and must stay in this order: a refused answer is expected to leave
// the value the accepted one before it set. Smoothing takes 4, then keeps it on 0 and -5; the
// caution speed takes 55.5, then keeps it on "fast".
TEST_F(MapCommandsTest, NumberCommandsKeepTheValueOnAnswersTheDrawingCannotUse) {
  MakeMap();
  struct TCase {
    const char* Item;
    const char* Caption;
    const char* Answer;
    // A function rather than a pointer to a field, because some values are read from the view and
    // others from the settings.
    std::function<double(TfrmCarTracker&)> Value;
    double Expected;
  };
  const TCase Cases[] = {
      {"mnuSmoothing", "Smooth Factor", "4", [](TfrmCarTracker& M) { return M.View().SmoothFactor; }, 4},
      {"mnuSmoothing", "Smooth Factor", "0", [](TfrmCarTracker& M) { return M.View().SmoothFactor; }, 4},
      {"mnuSmoothing", "Smooth Factor", "-5", [](TfrmCarTracker& M) { return M.Settings.SmoothFactor; }, 4},
      {"mnuTrackWidth", "Track Width", "9", [](TfrmCarTracker& M) { return M.Settings.TrackWidth; }, 9},
      {"mnuTrackWidth", "Track Width", "-1", [](TfrmCarTracker& M) { return M.Settings.TrackWidth; }, 9},
      {"mnuPostPitSize", "set Post Pit Car Size", " 8 ", [](TfrmCarTracker& M) { return M.View().PostPitSize; }, 8},
      {"mnuMinimumSpacing", "Minimum Spacing", "12.5", [](TfrmCarTracker& M) { return M.View().MinSpacing; }, 12.5},
      {"mnuSetCautionSpeed", "Caution Speed", "55.5", [](TfrmCarTracker& M) { return M.View().CautionSpeed; }, 55.5},
      {"mnuSetCautionSpeed", "Caution Speed", "fast", [](TfrmCarTracker& M) { return M.View().CautionSpeed; }, 55.5},
  };
  for (const TCase& C : Cases) {
    // Empties the record of questions and messages, so the count of one below refers to this case
    // alone.
    Prompts.Clear();
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    Click(C.Item);
    ASSERT_EQ(Prompts.Asked(TPromptKind::InputBox).size(), 1u);
    EXPECT_EQ(Prompts.Asked(TPromptKind::InputBox)[0].Caption, C.Caption);
    EXPECT_EQ(C.Value(*W), C.Expected) << C.Item << " " << C.Answer;
  }
  // The record was last emptied before the final case, so this is the message for "fast"; messages
  // from earlier cases would not appear here.
  EXPECT_EQ(Prompts.Messages(), std::vector<std::string>{"Failed to set caution speed, please enter numeric mph"});
  // The outline width is asked only while "Tire Type" or "Pass Around Eligible" is checked.
  Prompts.Clear();
  W->Item("mnuTireType")->setVisible(true);
  W->SetChecked("mnuTireType", false);
  // Called directly, since with both items unchecked no click could reach it without checking one
  // of them.
  W->SetEdgeWidth();
  EXPECT_TRUE(Prompts.Asked().empty());
  // Two clicks use these answers, each asking for the colour and then the width. The first click
  // gets a cancel and -3, so the width stays 1; the second gets 0x112233 and 3.
  Prompts.Expect({TPromptAnswer::Cancelled(TPromptKind::Color), TPromptAnswer::Input("-3"),
                  TPromptAnswer::ColorChoice(0x112233), TPromptAnswer::Input("3")});
  Click("mnuPassAround");  // checked by the click: colour cancelled, width refused
  EXPECT_EQ(W->Settings.EdgeWidth, 1);
  // Unchecked in code, because the next click flips the mark and the questions come only when it
  // ends up checked.
  W->SetChecked("mnuPassAround", false);
  Click("mnuPassAround");
  EXPECT_EQ(W->Settings.EdgeWidth, 3);
  EXPECT_EQ(PassAroundColor, 0x112233u);
}

TEST_F(MapCommandsTest, SetSFNamesTheLinesInItsCaptionAndSavesTheDefinition) {
  MakeMap();
  TrackData.ControlLine = "SF";
  TrackData.PitControlLine = "PSF";
  // Set beforehand so that the check at the end means something. The save hook only counts, so it
  // is the command itself that clears the mark.
  TrackData.TrackChanged = true;
  Prompts.Expect({TPromptAnswer::Input("T1"), TPromptAnswer::Input("P1")});
  Click("mnuSetSF");
  const std::vector<TAsked> Asked = Prompts.Asked(TPromptKind::InputBox);
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].Caption + "|" + Asked[0].Text + "|" + Asked[0].Shown, "Set Track Control Line|S/F Line|SF");
  EXPECT_EQ(Asked[1].Caption + "|" + Asked[1].Text + "|" + Asked[1].Shown, "Set Pit Control Line|Pit S/F Line|PSF");
  EXPECT_EQ(W->Item("mnuSetSF")->text().toStdString(), "Set SF (T1/P1)");
  EXPECT_EQ(TrackData.ControlLine, "T1");
  EXPECT_EQ(TrackData.PitControlLine, "P1");
  EXPECT_EQ(TrackSaves, 1);
  EXPECT_FALSE(TrackData.TrackChanged);
}

// The first colour is the car's and the second its pen colour. Both go to the live car and to
// CarColors.ini, under a section named by the car number.
TEST_F(MapCommandsTest, ACustomCarColourIsWrittenToTheCarsSection) {
  MakeMap();
  AddCar("7", MapShared.DefaultCarColor);
  Prompts.Expect({TPromptAnswer::Input("7"), TPromptAnswer::ColorChoice(0x0000FF), TPromptAnswer::ColorChoice(0xFFFFFF)});
  Click("mnuSetCustomCarColor");
  EXPECT_EQ(Prompts.Asked(TPromptKind::Color).size(), 2u);
  EXPECT_EQ(LiveCompetitors[0].CarColor, 0x0000FFu);
  EXPECT_EQ(LiveCompetitors[0].PenColor, 0xFFFFFFu);
  IniFile Ini(PathOf("CarColors.ini"));
  // The fallback of -1 is no colour used here, so a missing key fails the comparison.
  EXPECT_EQ(Ini.ReadInteger("7", "CarColor", -1), 0x0000FF);
  EXPECT_EQ(Ini.ReadInteger("7", "PenColor", -1), 0xFFFFFF);
  // A number no car has: nothing asked, nothing changed.
  Prompts.Expect(TPromptAnswer::Input("99"));
  Click("mnuSetCustomCarColor");
  EXPECT_EQ(LiveCompetitors.size(), 1u);
}

// The border depends on both the check mark and the place of the window. Unchecked gives a tool
// window border when docked and a sizeable one when floating; checked gives none in either place,
// and the floating window becomes frameless too.
TEST_F(MapCommandsTest, HideBordersOnADockedAndAFloatingWindow) {
  MakeMap();
  QTabWidget Pages;
  Pages.setObjectName("pgMain");
  TDockSite Site(Pages);
  Show(Pages, 500, 300);
  ASSERT_TRUE(DockWindow(*W, Site));
  W->SetChecked("mnuHideBorders", true);
  Click("mnuHideBorders");  // the click unchecks it
  EXPECT_EQ(W->Border, TMapBorder::ToolWindow);
  Click("mnuHideBorders");
  EXPECT_EQ(W->Border, TMapBorder::None);
  EXPECT_TRUE(W->View().ResizePending);
  // The item is still checked here, so the next click unchecks it and brings the sizeable border.
  ASSERT_TRUE(UndockWindow(*W));
  Click("mnuHideBorders");
  EXPECT_EQ(W->Border, TMapBorder::Sizeable);
  EXPECT_FALSE(W->windowFlags() & Qt::FramelessWindowHint);
  Click("mnuHideBorders");
  EXPECT_EQ(W->Border, TMapBorder::None);
  EXPECT_TRUE(W->windowFlags() & Qt::FramelessWindowHint);
}

// A visible window is copied as a whole, at the window's size. Hidden, with the map drawn into the
// main image, the command takes the renderer's last frame instead.
TEST_F(MapCommandsTest, CopyToClipboardTakesTheWindowOrTheFrame) {
  MakeMap(true);
  ShowMap();
  W->refreshmap();
  Click("mnuCopyToClipboard");
  QImage Copied = QApplication::clipboard()->image();
  EXPECT_EQ(Copied.size(), W->size());
  W->hide();
  W->DrawIntoOwnImage(false);
  // A size unlike the window or the panel image, so the clipboard can only match if this very
  // frame was copied.
  W->Renderer().MapBitmap = QImage(123, 45, QImage::Format_ARGB32_Premultiplied);
  W->Renderer().MapBitmap.fill(Qt::red);
  Click("mnuCopyToClipboard");
  Copied = QApplication::clipboard()->image();
  EXPECT_EQ(Copied.size(), QSize(123, 45));
}

// One menu item toggles the place and its text names the next move: "Dock" while the map has its
// own window, "Undock" while it is in the panel. The border item is offered only in the own
// window. The clocks must move on each switch; how often is left open.
TEST_F(MapCommandsTest, ThePrimaryMapMovesBetweenThePanelAndItsOwnWindow) {
  MakeMap(true);
  W->DrawIntoOwnImage(false);
  ASSERT_FALSE(W->isVisible());
  ASSERT_EQ(W->TargetImage, MainImage);
  int Moves = ClockMoves;
  Click("mnuUnDock");
  EXPECT_GT(ClockMoves, Moves);
  EXPECT_TRUE(W->isVisible());
  EXPECT_EQ(W->TargetImage, W->imgWTrack);
  EXPECT_EQ(W->Item("mnuUnDock")->text().toStdString(), "Dock");
  EXPECT_TRUE(W->Item("mnuHideBorders")->isVisible());
  Moves = ClockMoves;
  Click("mnuUnDock");
  EXPECT_GT(ClockMoves, Moves);
  EXPECT_FALSE(W->isVisible());
  EXPECT_EQ(W->TargetImage, MainImage);
  EXPECT_EQ(W->Item("mnuUnDock")->text().toStdString(), "Undock");
  EXPECT_FALSE(W->Item("mnuHideBorders")->isVisible());
  // Undocking asks for the panel to be hidden, docking for it to be shown again.
  EXPECT_EQ(PanelCalls, (std::vector<bool>{false, true}));
  // Closed, the window is hidden, not freed, and the map goes on in the panel.
  Click("mnuUnDock");
  // The click before has undocked the map again, so closing has to bring the drawing back to the
  // panel image. The timer must go on, since the panel still shows the map.
  W->close();
  EXPECT_FALSE(W->isVisible());
  EXPECT_EQ(W->TargetImage, MainImage);
  EXPECT_TRUE(W->DisplayTimer->Enabled());
}

// An extra map has no panel to fall back on, so closing stops its refresh timer and sends no panel
// request, in contrast to the primary map.
TEST_F(MapCommandsTest, ClosingAnExtraMapHidesItAndStopsItsTimer) {
  MakeMap();
  ShowMap();
  ASSERT_TRUE(W->DisplayTimer->Enabled());
  W->close();
  EXPECT_FALSE(W->isVisible());
  EXPECT_FALSE(W->DisplayTimer->Enabled());
  EXPECT_TRUE(PanelCalls.empty());
}

// Gripped at (5,5) and moved to (15,25) in its own coordinates, the picture shifts by (10,20),
// from (10,10) to (20,30).
TEST_F(MapCommandsTest, TheFlagPictureFollowsTheMouseWhileDragged) {
  MakeMap();
  ShowMap();
  QPixmap Flag(20, 10);
  Flag.fill(Qt::green);
  W->imgFlag->setPixmap(Flag);
  W->imgFlag->adjustSize();
  W->imgFlag->move(10, 10);
  W->imgFlag->show();
  QTest::mousePress(W->imgFlag, Qt::LeftButton, {}, QPoint(5, 5));
  QMouseEvent Move(QEvent::MouseMove, QPointF(15, 25), W->imgFlag->mapToGlobal(QPointF(15, 25)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(W->imgFlag, &Move);
  EXPECT_EQ(W->imgFlag->pos(), QPoint(20, 30));
  QTest::mouseRelease(W->imgFlag, Qt::LeftButton, {}, QPoint(15, 25));
  // The same event still claims a held left button, so the drag must have ended with the release.
  // Otherwise the picture would shift by another (10,20).
  QApplication::sendEvent(W->imgFlag, &Move);
  EXPECT_EQ(W->imgFlag->pos(), QPoint(20, 30));
}

TEST_F(MapCommandsTest, WindowCommandsAreEnabledOnlyWithTheirWindows) {
  MakeMap();
  EXPECT_FALSE(W->Item("mnuLegend")->isEnabled());
  EXPECT_FALSE(W->Item("mnuPostPitSettings")->isEnabled());
  int Legend = 0, PostPit = 0;
  W->Commands.ShowLegend = [&] { ++Legend; };
  W->Commands.ShowPostPitSettings = [&] { ++PostPit; };
  // Setting a callback does not enable its item by itself; the items are brought up to date here.
  // The same holds below when the prompts are taken away.
  W->UpdateCommandItems();
  Click("mnuLegend");
  Click("mnuPostPitSettings");
  EXPECT_EQ(Legend, 1);
  EXPECT_EQ(PostPit, 1);
  // Without prompts, no command that asks can be chosen.
  W->Commands.Prompts = nullptr;
  W->UpdateCommandItems();
  EXPECT_FALSE(W->Item("mnuHideCar")->isEnabled());
  EXPECT_FALSE(W->Item("mnuTrackColor")->isEnabled());
}

}  // namespace

namespace {

// For an extra map the same item takes the window out of its dock host. The panel belongs to the
// primary map, so no panel request is expected.
TEST_F(MapCommandsTest, UnDockFloatsAnExtraMapOutOfItsHost) {
  MakeMap();
  QTabWidget Pages;
  TDockSite Site(Pages);
  Show(Pages, 500, 300);
  ASSERT_TRUE(DockWindow(*W, Site));
  W->show();
  ASSERT_NE(W->parentWidget(), nullptr);
  Click("mnuUnDock");
  // Pages is a local and is destroyed before TearDown resets W. A window still parented under it
  // would be deleted twice.
  EXPECT_EQ(W->parentWidget(), nullptr);
  EXPECT_TRUE(PanelCalls.empty());
}

TEST_F(MapCommandsTest, CounterClockwiseRunsTheCircleTrackAgain) {
  MakeMap();
  ShowMap();
  W->View().CircleTrack = true;
  W->View().CounterClockwiseVisible = true;
  W->UpdateCommandItems();
  ASSERT_TRUE(W->Item("mnuCounterClockwise")->isVisible());
  // Emptied first, so that points found after the click must come from a fresh run of the circle
  // track.
  CircleTrackPoints.clear();
  Click("mnuCounterClockwise");
  EXPECT_TRUE(W->View().CounterClockwise);
  EXPECT_FALSE(CircleTrackPoints.empty());
  Click("mnuCounterClockwise");
  EXPECT_FALSE(W->View().CounterClockwise);
  W->View().CircleTrack = false;
  // TearDown does not clear these points by name, so the test empties them for those that follow.
  CircleTrackPoints.clear();
}

}  // namespace
