// The running order without a window: the orders built from hand-made views
// of the model, the grid texts with their markers, the cell looks, the
// column-list file, and the order rebuilt at every crossing of a recorded
// session.
#include "windows/pitwall/core/RunningOrder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "feeds/record/RecordDecoder.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveView.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPaths.h"
#include "PitwallColours.h"

namespace {


// Times and gaps are in milliseconds. Status "T" stands for a crossing on track and "P" for one in
// the pit lane, which adds a "P" to the line name in a frozen order.
TCrossingInfo Crossing(const char* Car, int64_t Elapsed, const char* Flag, const char* Status = "T", int32_t Lap = 0,
                       int64_t Gap = 0) {
  TCrossingInfo X;
  X.Car = Car;
  X.ElapsedTime = Elapsed;
  X.TrackStatus = Flag;
  X.CrossingStatus = Status;
  X.Lap = Lap;
  X.GapOnTrack = Gap;
  return X;
}

// Binary mode keeps CR LF pairs and single-byte characters as they are on disk, which the
// column-list checks depend on. A file that does not open gives an empty string.
std::string ReadBytes(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class RunningOrderTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again to start each one from an empty model, a fresh
  // directory and a new TRunningOrder.
  void SetUp() override {
    ResetSessionModel();
    // AddCar returns references into this vector. The reserve keeps them valid while further cars
    // are added, up to 64; past that a push_back may move the elements and leave the references
    // dangling.
    LiveCompetitors.reserve(64);
    // Entry 0 is a placeholder, so the first car has position 1 and an order of size 1 holds no
    // car.
    CombinedOrder.assign(1, TScoreboard());
    TrackOrder.assign(1, TScoreboard());
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = TestRootFolder() + "/ro_" + Info->name();
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    RO = std::make_unique<TRunningOrder>(Grid, Dir + "/RunningOrder.fields");
    // The host callbacks stand in for the window: the caption lives in the fixture, and the date
    // is fixed so that the name of a file moved aside can be predicted.
    RO->Host.Caption = [this] { return Caption; };
    RO->Host.SetCaption = [this](const std::string& C) { Caption = C; };
    RO->Host.Visible = [] { return true; };
    RO->Host.Today = [] { return std::string("2024-05-01"); };
    // This fills the title row, which ColOf searches; before it runs no column can be found by its
    // title.
    RO->UpdateTitles(false);
  }
  void TearDown() override {
    RO.reset();
    ResetSessionModel();
    // The overload with an error code does not throw when the directory cannot be removed, so
    // cleaning up cannot fail a test.
    std::error_code Ec;
    std::filesystem::remove_all(Dir, Ec);
  }

  // A car at the end of CombinedOrder (and of TrackOrder while "Active").
  TCompetitorInfo& AddCar(const std::string& Nr, const std::string& Status = "Active", int32_t Gap = 1000,
                          const std::string& Class = "") {
    TCompetitorInfo C;
    C.Number = Nr;
    C.Status = Status;
    C.GapOnTrack = Gap;
    C.ClassName = Class;
    // -1 ties the car to no entry of ClassList, even when a class name is given; a test that wants
    // class colours sets the index itself.
    C.ClassIndex = -1;
    C.Live.LastLineName = Status == "Active" ? "SF" : "PI";
    // This flag shows as a "G" in front of the number under caution, as in "GSC1". Tests that
    // compare plain number texts or looks clear it.
    C.Live.LastLineFlag = "G";
    LiveCompetitors.push_back(C);
    const int32_t I = static_cast<int32_t>(LiveCompetitors.size()) - 1;
    CombinedOrder.push_back({I, 0});
    // TrackPosition is the car's index in CombinedOrder, so the car ahead of it is found at
    // TrackPosition - 1. BlendCar is tried against this.
    LiveCompetitors.back().TrackPosition = static_cast<int32_t>(CombinedOrder.size()) - 1;
    if (Status == "Active") TrackOrder.push_back({I, 0});
    return LiveCompetitors.back();
  }
  void AddClass(const std::string& Name) {
    TClassLeader K;
    K.Name = Name;
    // Adding the index gives each class its own colour, so a look painted with the wrong class
    // would show.
    K.Color = 0x123456 + static_cast<TColor>(ClassList.size());
    ClassList.push_back(K);
  }
  // The placeholder in entry 0 is skipped; an array without even that gives an empty list.
  std::vector<std::string> Order(const TRunningOrderArray& O) const {
    std::vector<std::string> Out;
    for (size_t I = 1; I < O.size(); ++I) Out.push_back(O[I].Nr);
    return Out;
  }
  // Builds a reference order by hand, with the placeholder first and each car on track at the
  // start line. A test that needs a car in the pit lane changes Line and Status afterwards.
  static TRunningOrderArray Rows(std::initializer_list<const char*> Numbers) {
    TRunningOrderArray O(1);
    for (const char* N : Numbers) {
      TRunningOrderDetail D;
      D.Nr = N;
      D.Line = "SF";
      D.Status = "T";
      O.push_back(D);
    }
    return O;
  }
  int ColOf(const std::string& Title) const {
    for (int C = 0; C < Grid.ColCount(); ++C)
      if (Grid.Cell(C, 0) == Title) return C;
    return -1;
  }
  std::string Cell(const std::string& Title, int Row) const { return Grid.Cell(ColOf(Title), Row); }
  // The look is worked out from the text already in the grid, so a marker written by the update
  // has to be understood by the drawing code, which strips it from the text it paints.
  TOrderCellLook Look(const std::string& Title, int Row) const {
    return sgdResultsDrawCell(RO->Paint(), Grid, ColOf(Title), Row, Cell(Title, Row));
  }

  std::string Dir;
  std::string Caption = "Running Order";
  // TRunningOrder writes into this grid. Members are destroyed in reverse order, so declaring the
  // grid first keeps it alive for as long as RO.
  TOrderTextGrid Grid;
  std::unique_ptr<TRunningOrder> RO;
};

// ---- Orders ---------------------------------------------------------------

TEST_F(RunningOrderTest, EmptyCombinedOrderLeavesTheGridUntouched) {
  // CombinedOrder holds just its placeholder here. The update has to stop before it clears rows or
  // sets the caption, both while running and while paused, so the last good picture stays up.
  for (bool Pause : {false, true}) {
    RO->SetChecked("mnuPause", Pause);
    Grid.SetRowCount(3);
    Grid.SetCell(ColOf("Nr"), 1, "keep");
    RO->UpdateRunningOrder();
    EXPECT_EQ(Cell("Nr", 1), "keep") << "Pause " << Pause;
    EXPECT_EQ(Caption, "Running Order") << "Pause " << Pause;
  }
}

TEST_F(RunningOrderTest, CautionWrapsTheFieldAtTheSafetyCar) {
  LiveSession.RunType = ViewSession.RunType = "R";
  ViewSession.TrackStatus = "Y";
  std::vector<std::string> Active17, Active16, NotActive;
  // SC1 sits at position 7 and heads the list under caution. The active cars from 7 to 20 come
  // first, those from 1 to 6 wrap round behind them, and the two in the pits, 103 and 115, close
  // the order wherever they stood before.
  for (int P = 1; P <= 20; ++P) {
    const std::string Nr = P == 7 ? "SC1" : std::to_string(100 + P);
    const bool Pitted = P == 3 || P == 15;
    AddCar(Nr, Pitted ? "IN PIT" : "Active");
    if (Pitted)
      NotActive.push_back(Nr);
    else if (P >= 7)
      Active17.push_back(Nr);
    else
      Active16.push_back(Nr);
  }
  RO->UpdateRunningOrder();
  std::vector<std::string> Want = Active17;
  Want.insert(Want.end(), Active16.begin(), Active16.end());
  Want.insert(Want.end(), NotActive.begin(), NotActive.end());
  EXPECT_EQ(Order(RO->LiveOrder), Want);
  EXPECT_EQ(Cell("Nr", 1), "GSC1");
}

TEST_F(RunningOrderTest, SafetyAndEmergencyCarsAreLeftOutUnderGreen) {
  const struct {
    const char* Status;
    std::vector<std::string> Want;
  } Cases[] = {{"G", {"1", "2"}}, {"Y", {"1", "SC", "2", "E9"}}, {"U", {"1", "SC", "2", "E9"}}};
  // Under "Y" and "U" the safety car and the "E" car keep their places; under "G" both drop out
  // and the others close up.
  for (const auto& C : Cases) {
    SetUp();
    ViewSession.RunType = "P";
    ViewSession.TrackStatus = C.Status;
    AddCar("1");
    AddCar("SC");
    AddCar("2");
    AddCar("E9");
    RO->UpdateRunningOrder();
    EXPECT_EQ(Order(RO->LiveOrder), C.Want) << C.Status;
  }
}

TEST_F(RunningOrderTest, ExcludeOtherClassesAddsTheSkippedGaps) {
  TeamCarInfo.Number = "1";
  TeamCarInfo.ClassName = "A";
  ViewSession.TrackStatus = "G";
  AddCar("1", "Active", 1000, "A");
  AddCar("2", "Active", 500, "B");
  AddCar("3", "Active", 300, "B");
  AddCar("4", "Active", 700, "A");
  AddCar("5", "Active", 200, "B");
  RO->SetChecked("mnuExcludeOtherClasses", true);
  RO->UpdateRunningOrder();
  ASSERT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "4"}));
  // Gaps are to the car ahead, so a shown car takes over the gaps of those left out in front of
  // it: car 4 gets 500 + 300 + 700 = 1500. Without that its distance to car 1 would read 700.
  EXPECT_EQ(RO->LiveOrder[1].Gap, 1000);
  EXPECT_EQ(RO->LiveOrder[2].Gap, 1500);
  // Class leaders stay with "Include Class Leaders".
  LiveCompetitors[2].ClassRank = 1;
  RO->SetChecked("mnuIncludeClassLeaders", true);
  RO->UpdateRunningOrder();
  ASSERT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "3", "4"}));
  // Car 3 now stays in as a class leader and takes car 2's gap, 500 + 300 = 800. The sum starts
  // again behind it, so car 4 is back to its own 700.
  EXPECT_EQ(RO->LiveOrder[2].Gap, 800);
  EXPECT_EQ(RO->LiveOrder[3].Gap, 700);
}

TEST_F(RunningOrderTest, AnUncheckedClassItemFiltersOnlyWithTwoClasses) {
  ViewSession.TrackStatus = "G";
  AddClass("A");
  AddCar("1", "Active", 1000, "A");
  AddCar("2", "Active", 1000, "B");
  AddCar("3", "Active", 1000, "A");
  // One class: no filter, no "Classes".
  RO->ppmMenuPopup();
  // The popup builds the class items from ClassList, so it has to run again after a class is added
  // and before the filter can follow.
  EXPECT_FALSE(RO->ClassesVisible);
  RO->UpdateRunningOrder();
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "2", "3"}));
  // Two classes, "B" unchecked.
  AddClass("B");
  // The default is asked by menu item name, "mnuB", and decides whether a newly made item starts
  // out checked.
  RO->ClassItemDefault = [](const std::string& Name) { return Name != "mnuB"; };
  RO->ppmMenuPopup();
  EXPECT_TRUE(RO->ClassesVisible);
  RO->UpdateRunningOrder();
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "3"}));
  // "All" checks every class item again.
  RO->SetChecked("mnuAllClasses", true);
  // ToggleMenuItem handles a click whose check mark is already set, hence SetChecked first. "All"
  // acts as a button: it clears its own mark and refreshes the order without a separate update
  // call.
  RO->ToggleMenuItem("mnuAllClasses");
  EXPECT_FALSE(RO->Checked("mnuAllClasses"));
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(RunningOrderTest, ChangeCountsAgainstTheReferenceOrder) {
  ViewSession.TrackStatus = "G";
  AddCar("1");
  AddCar("2");
  AddCar("3");
  AddCar("9");
  RO->FrozenOrder = Rows({"2", "1", "3"});
  RO->UpdateRunningOrder();
  ASSERT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "2", "3", "9"}));
  // Change is the row now minus the row in the reference, so a gained place is negative: car 1
  // went from row 2 to row 1 and shows -1.
  EXPECT_EQ(RO->LiveOrder[1].Change, 1 - 2);
  EXPECT_EQ(RO->LiveOrder[2].Change, 2 - 1);
  EXPECT_EQ(RO->LiveOrder[3].Change, 0);
  EXPECT_EQ(RO->LiveOrder[4].Change, 0) << "not in the reference";
  // A safety car in row 1 takes one off.
  LiveCompetitors[0].ClassName = "Safety";
  RO->UpdateRunningOrder();
  // The safety car fills row 1 without being a rival, so car 2 in row 2 counts as first: 2 - 1 - 1
  // = 0.
  EXPECT_EQ(RO->LiveOrder[2].Change, 2 - 1 - 1);
  EXPECT_EQ(Cell("\xC2\xB1", 2), "0");
}

TEST_F(RunningOrderTest, BlendLineOrderFollowsPitInAndSetLeader) {
  ViewSession.TrackStatus = "G";
  TCompetitorInfo& A = AddCar("A");
  A.Laps = 10;
  AddCar("B").Laps = 12;
  AddCar("C").Laps = 11;
  AddCar("D").Laps = 11;
  RO->UpdateRunningOrder();
  // Switching the item on copies the live order into BlendOrder. From then on the pit and leader
  // calls change that copy, whatever the lap counts say at the start.
  RO->SetChecked("mnuBlendLine", true);
  RO->ToggleMenuItem("mnuBlendLine");
  ASSERT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_NE(Caption.find(" BlendLine included"), std::string::npos);
  RO->MovePittingCarToEnd(LiveCompetitors[0]);
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"B", "C", "D", "A"}));
  // A number that is not there: round once, as it was.
  RO->SetLeader("77");
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"B", "C", "D", "A"}));
  // The order is turned, not sorted: B, C, D, A rotates until D is in front and gives D, A, B, C,
  // so the neighbours stay together. The number is trimmed before the search.
  RO->SetLeader(" D ");
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"D", "A", "B", "C"}));
  // The blend line puts a car behind the car ahead of it on track.
  LiveCompetitors[1].TrackPosition = 5;  // B behind D
  RO->BlendCar(LiveCompetitors[1]);
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"D", "B", "A", "C"}));
  // A car whose car ahead is not in the order leaves it as it was.
  TCompetitorInfo Stranger = AddCar("X");
  Stranger.TrackPosition = 3;  // behind B
  RO->BlendOrder.erase(RO->BlendOrder.begin() + 2);  // B gone
  RO->BlendCar(Stranger);
  EXPECT_EQ(Caption, "Could not find prior Car");
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"D", "A", "C"}));
}

TEST_F(RunningOrderTest, StartGridBeforeTheClockRunsShowsTheLiveOrder) {
  ViewSession.TrackStatus = "G";
  // With the clock at zero there is no start to show yet. GridLap stays at -1, the live order
  // stands in, and the one-second timer keeps looking for the start.
  ViewSession.ElapsedSeconds = 0;
  AddCar("1");
  AddCar("2");
  TLapDetails Lap;
  Lap.Lines.resize(1);
  Lap.Lines[0].TimeLine = "SF";
  Lap.Lines[0].Crossings = {Crossing("2", 100, "G")};
  LineCrossingOrder = {Lap};
  RO->SetChecked("mnuStartGrid", true);
  RO->ToggleMenuItem("mnuStartGrid");
  EXPECT_EQ(RO->GridLap, -1);
  EXPECT_EQ(RO->TimerInterval(), 1000);
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "2"}));
  // Once it runs, the first green crossing list of the start line.
  ViewSession.ElapsedSeconds = 5;
  RO->UpdateRunningOrder();
  EXPECT_EQ(RO->GridLap, 0);
  // The grid is built from the crossings alone, so car 1, which has none, is missing. The caption
  // turns the 100 ms crossing into 0.1000 seconds.
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Caption, "Start of Race:SF at: 0.1000");
}

TEST_F(RunningOrderTest, HidingACarDropsItEverywhere) {
  ViewSession.TrackStatus = "G";
  AddCar("1");
  AddCar("2");
  AddCar("3");
  RO->FrozenOrder = Rows({"1", "2", "3"});
  RO->BlendOrder = Rows({"2", "3", "1"});
  // The car is taken out of the frozen and blend orders at once, while the live order drops it at
  // the next update. Its status goes into brackets, so the earlier text is still there to be read.
  RO->HideCar("2");
  EXPECT_EQ(Order(RO->FrozenOrder), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Order(RO->BlendOrder), (std::vector<std::string>{"3", "1"}));
  EXPECT_EQ(LiveCompetitors[1].Status, "(Active)");
  RO->UpdateRunningOrder();
  EXPECT_EQ(Order(RO->LiveOrder), (std::vector<std::string>{"1", "3"}));
  // Undo clears more than the hidden list: the frozen order goes as well.
  RO->Undo();
  EXPECT_TRUE(RO->HiddenCars.empty());
  EXPECT_TRUE(RO->FrozenOrder.empty());
}

TEST_F(RunningOrderTest, FreezeAtACrossingBuildsTheFrozenOrder) {
  ViewSession.TrackStatus = "G";
  AddCar("1");
  AddCar("2");
  TLineCrossings L;
  L.TimeLine = "T1";
  // The safety car between the two is left out under green. Car 1 crosses in the pit lane, so its
  // line reads "T1P", and its gap is taken from the crossing.
  L.Crossings = {Crossing("2", 60000, "G", "T", 3), Crossing("SC", 60500, "G", "T", 3),
                 Crossing("1", 61000, "G", "P", 3, 1000)};
  RO->FreezeAtCrossing(L, 65000, 3, 1);
  ASSERT_EQ(Order(RO->FrozenOrder), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(RO->FrozenOrder[2].Line, "T1P");
  EXPECT_EQ(RO->FrozenOrder[2].Gap, 1000);
  // Laps are counted from 0 in the call and from 1 in the caption, so 3 shows as Lap 4; 65000 ms
  // shows as 1:05.0000.
  EXPECT_EQ(Caption, "Freeze @ Lap 4 Line:T1 at: 1:05.0000");
  EXPECT_EQ(RO->TimerInterval(), 1000);
  // The frozen columns show; the frozen list is not in the store: the
  // timer drops the indices.
  RO->UpdateRunningOrder();
  EXPECT_GT(Grid.ColWidth(ColOf("P-")), 0);
  EXPECT_EQ(Cell("Nr-", 2), "P1");
  RO->OnTimer();
  EXPECT_EQ(RO->FreezeLap, -1);
  // Clearing the freeze stops the timer as well as restoring the caption; the lost indices alone
  // do neither.
  RO->ClearFreeze();
  EXPECT_EQ(RO->TimerInterval(), 0);
  EXPECT_EQ(Caption, "Running Order");
}

// ---- Grid texts and looks ---------------------------------------------------

TEST_F(RunningOrderTest, GapColoursFollowTheThresholds) {
  // With a caution threshold set, the sense turns round under "Y": a large gap is the one marked,
  // 12000 against 10000 in red and 7000 in fuchsia. With that threshold at 0 the green rule
  // applies under "Y" too, where small gaps are marked. A gap of 0 gets no marker.
  const struct {
    const char* Status;
    int32_t Caution;
    int32_t Gap;
    const char* Marker;
    TColor Back;
  } Cases[] = {
      {"G", 0, 1500, "R", kRed},          {"G", 0, 3000, "Y", kYellow},       {"G", 0, 4500, "", kWhite},
      {"Y", 10000, 12000, "R", kRed},     {"Y", 10000, 7000, "O", kFuchsia},  {"Y", 10000, 4000, "", kWhite},
      {"Y", 0, 1500, "R", kRed},          {"Y", 0, 3000, "Y", kYellow},       {"G", 0, 0, "", kWhite},
  };
  for (const auto& C : Cases) {
    SetUp();
    ViewSession.TrackStatus = C.Status;
    // A known window colour and no shaded rows leave white as the only background for an unmarked
    // cell.
    RO->WindowColor = kWhite;
    RO->SetChecked("mnuShadedRows", false);
    RO->GapThreshold = 2000;
    RO->CautionGapThreshold = C.Caution;
    AddCar("1", "Active", C.Gap).Live.LastLineFlag = "";
    RO->UpdateRunningOrder();
    const std::string Text = Cell("Gap", 1);
    // The marker is whatever stands before the first digit; the painted text checked below must
    // have lost it.
    EXPECT_EQ(Text.substr(0, Text.find_first_of("0123456789")), C.Marker) << C.Status << " " << C.Gap;
    EXPECT_EQ(Look("Gap", 1).Background, C.Back) << C.Status << " " << C.Gap;
    EXPECT_EQ(Look("Gap", 1).Text.find_first_not_of("0123456789."), std::string::npos) << Look("Gap", 1).Text;
  }
}

TEST_F(RunningOrderTest, PitMarkersAgainstTheFrozenOrder) {
  ViewSession.TrackStatus = "G";
  RO->SetChecked("mnuShadedRows", false);
  AddCar("1").Live.LastLineFlag = "";
  AddCar("2", "IN PIT").Live.LastLineFlag = "";  // pitted since the freeze
  AddCar("3", "IN PIT").Live.LastLineFlag = "";  // already in the pit lane then
  RO->FrozenOrder = Rows({"1", "2", "3"});
  // Car 3 was in the pit lane when the order was frozen, car 2 was on track. Both are in the pits
  // now, so the star goes to car 2 alone. Rows made both track cars, hence the change here.
  RO->FrozenOrder[3].Line = "SFP";
  RO->FrozenOrder[3].Status = "P";
  RO->UpdateRunningOrder();
  EXPECT_EQ(Cell("Nr", 1), "1");
  EXPECT_EQ(Cell("Nr", 2), "*P2");
  EXPECT_EQ(Cell("Nr", 3), "P3");
  EXPECT_EQ(Cell("Nr-", 3), "P3");
  const TOrderCellLook Since = Look("Nr", 2);
  // The star separates the two in the grid text, but it is stripped from the look: both paint blue
  // with a frame of 2, and the car on track has no frame.
  EXPECT_EQ(Since.Background, kBlue);
  EXPECT_EQ(Since.TextColor, kWhite);
  EXPECT_EQ(Since.Text, "2");
  EXPECT_EQ(Since.FrameWidth, 2);
  const TOrderCellLook Before = Look("Nr", 3);
  EXPECT_EQ(Before.Background, kBlue);
  EXPECT_EQ(Before.Text, "3");
  EXPECT_EQ(Before.FrameWidth, 2);
  EXPECT_EQ(Look("Nr", 1).FrameWidth, 0);
}

TEST_F(RunningOrderTest, PostPitRejoinMarkersAroundTheTeamCar) {
  ViewSession.TrackStatus = "G";
  for (const char* Nr : {"1", "2", "7", "4", "5", "6"}) AddCar(Nr).Live.LastLineFlag = "";
  LiveCompetitors[2].LapTime = 100000;
  TeamCarIndex = 2;
  // TeamCarInfo is a copy, so the lap time has to be set on the model car before this line.
  TeamCarInfo = LiveCompetitors[2];
  RO->Host.Settings = [] {
    TRunningOrderSettings S;
    S.PitTime = 2500;
    return S;
  };
  RO->SetChecked("mnuGap2Us", true);
  RO->SetChecked("mnuPostPitCar", true);
  RO->SetChecked("mnuShadedRows", false);
  RO->UpdateTitles(false);
  RO->UpdateRunningOrder();
  const struct {
    int Row;
    const char* Gap2Us;
    // Each gap is one second, so cars ahead count -1.000 and -2.000. Behind us they are a lap less
    // that gap: 100 - 2 = 98 seconds. A 2.5 second stop falls between the cars at 2.000 and 3.000,
    // so the last one inside it gets "+" and the first one beyond gets "--".
    const char* BehindUs;
  } Rows[] = {{1, "-2.000", "98.000"}, {2, "-1.000", "99.000"}, {3, "-.---", "-.---"},
              {4, "1.000", "1.000"},   {5, "+2.000", "+2.000"}, {6, "--3.000", "--3.000"}};
  for (const auto& R : Rows) {
    EXPECT_EQ(Cell("Gap2Us", R.Row), R.Gap2Us) << R.Row;
    EXPECT_EQ(Cell("BehindUs", R.Row), R.BehindUs) << R.Row;
  }
  EXPECT_EQ(Look("Gap2Us", 6).Background, kRed);
  EXPECT_EQ(Look("Gap2Us", 6).Text, "3.000");
  EXPECT_EQ(Look("BehindUs", 5).Background, kLime);
  EXPECT_EQ(Look("BehindUs", 5).Text, "2.000");
}

TEST_F(RunningOrderTest, SafetyCarInRowOneMovesTheFrozenColumnsDown) {
  ViewSession.TrackStatus = "Y";
  AddCar("SC", "Active", 0, "Safety");
  AddCar("5");
  AddCar("6");
  RO->FrozenOrder = Rows({"5", "6"});
  RO->UpdateTitles(false);
  RO->UpdateRunningOrder();
  // The frozen order has no safety car, so its rows move down by one. Each car then stands beside
  // its own live row; without the shift, 5 would be next to SC and 6 next to 5.
  EXPECT_EQ(Cell("Nr-", 1), "");
  EXPECT_EQ(Cell("Nr-", 2), "5");
  EXPECT_EQ(Cell("Nr-", 3), "6");
  EXPECT_EQ(Cell("Nr", 2), "G5");
}

TEST_F(RunningOrderTest, ClassLooksAndTexts) {
  ViewSession.TrackStatus = "G";
  AddClass("GTLM");
  AddClass("P2");
  TCompetitorInfo& A = AddCar("1", "Active", 1000, "GTLM");
  // The colour comes from ClassList through this index, not from the class name.
  A.ClassIndex = 0;
  A.ClassRank = 2;
  AddCar("SC9", "Active", 1000, "P2").ClassRank = 2;
  RO->SetChecked("mnuShadedRows", false);
  RO->ClassItemDefault = [](const std::string&) { return true; };
  RO->ppmMenuPopup();
  // Under green SC9 would be left out of the order and row 2 would be empty.
  ViewSession.TrackStatus = "Y";
  RO->UpdateRunningOrder();
  EXPECT_EQ(Cell("CLS", 1), "GTLM");
  // The grid keeps the full class name, and the drawing shortens it for display.
  EXPECT_EQ(Look("CLS", 1).Text, "GT");
  EXPECT_EQ(Look("CLS", 1).Background, ClassList[0].Color);
  EXPECT_EQ(Look("Nr", 1).Background, ClassList[0].Color);
  // A safety car number: red with a yellow font.
  EXPECT_EQ(Look("Lap", 2).Background, kRed);
  EXPECT_EQ(Look("Lap", 2).TextColor, kYellow);
  // The title row in the title colour, rows beyond the order left alone.
  EXPECT_EQ(Look("Nr", 0).Background, Title);
  EXPECT_TRUE(Look("Nr", 3).Default);
}

TEST_F(RunningOrderTest, ClassItemNames) {
  const struct {
    const char* Class;
    const char* Item;
    const char* Lsp;
  } Cases[] = {{"GT-D Pro", "mnuGT_DPro", "mnuLSP_GT_DPro"}, {"LMP2", "mnuLMP2", "mnuLSP_LMP2"}};
  // A hyphen becomes an underscore and a space is dropped, which turns a class name into a usable
  // menu item name: "GT-D Pro" gives "GT_DPro" behind the prefix.
  for (const auto& C : Cases) {
    EXPECT_EQ(ClassMenuItemName(C.Class), C.Item);
    EXPECT_EQ(ClassLspItemName(C.Class), C.Lsp);
  }
}

// ---- Column list ----------------------------------------------------------------

TEST_F(RunningOrderTest, AFieldsFileWithoutLastLapGetsIt) {
  std::vector<std::string> Titles = RunningOrderTitles();
  Titles.pop_back();  // no "LastLap"
  std::ofstream(Dir + "/RunningOrder.fields", std::ios::binary) << ColumnListBytes(Titles);
  RO->UpdateTitles(false);
  // The missing title is added as the last of 22, at index 21 counting from 0, and the file is
  // saved again so that it holds the full list next time.
  EXPECT_EQ(Grid.Cell(21, 0), "LastLap");
  std::vector<std::string> Saved;
  ASSERT_TRUE(ParseColumnList(ReadBytes(Dir + "/RunningOrder.fields"), Saved));
  EXPECT_EQ(Saved.back(), "LastLap");
  // On disk: Windows-1252 ("±" one byte), CR LF.
  EXPECT_NE(ReadBytes(Dir + "/RunningOrder.fields").find("Driver\r\n\xB1\r\n"), std::string::npos);
}

TEST_F(RunningOrderTest, ResetColumnsWritesTheDefaultTitles) {
  // The list has the full 22 entries, so it is taken as it stands, and the later reset has
  // something visible to replace.
  std::vector<std::string> Titles(22, "X");
  std::ofstream(Dir + "/RunningOrder.fields", std::ios::binary) << ColumnListBytes(Titles);
  RO->UpdateTitles(false);
  EXPECT_EQ(Grid.Cell(7, 0), "X");
  RO->UpdateTitles(true);
  EXPECT_EQ(Grid.Cell(7, 0), "Nr");
  EXPECT_EQ(ReadBytes(Dir + "/RunningOrder.fields"), ColumnListBytes(RunningOrderTitles()));
}

TEST_F(RunningOrderTest, AnUnreadableFieldsFileIsMovedAside) {
  const std::string File = Dir + "/RunningOrder.fields";
  std::filesystem::remove(File);
  // A directory at the file's path exists but cannot be read as a file, which forces the read
  // error on any system. The marker inside it shows afterwards where it was moved.
  std::filesystem::create_directories(File + "/x");  // exists, does not read
  const std::vector<std::string> Before = {Grid.Cell(7, 0), Grid.Cell(8, 0)};
  RO->UpdateTitles(false);
  EXPECT_TRUE(std::filesystem::exists(Dir + "/RunningOrder_2024-05-01.fields/x"));
  // The titles on screen survive the failed read.
  EXPECT_EQ(Grid.Cell(7, 0), Before[0]);
  EXPECT_EQ(Grid.Cell(8, 0), Before[1]);
  // A second unreadable file does not replace the dated one.
  std::filesystem::remove(File);
  // The path has to be free before a second unreadable directory can take it. The marker is now
  // "y", which tells it apart from the one already moved.
  std::filesystem::create_directories(File + "/y");
  TColumnList L(File, RunningOrderTitles());
  std::vector<std::string> T(3, "keep");
  // The dated name is taken, so nothing is moved and the first copy is kept. Read reports false
  // and leaves the caller's titles untouched.
  EXPECT_FALSE(L.Read(T, "2024-05-01"));
  EXPECT_EQ(T[0], "keep");
  EXPECT_TRUE(std::filesystem::exists(File + "/y"));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/RunningOrder_2024-05-01.fields/y"));
}

// Whatever the bytes on disk, the lines come out as UTF-8: the single byte B1 becomes C2 B1. A
// closing line break adds no empty line, and a last line without one still counts.
TEST(ColumnListTest, ReadsEveryEncoding) {
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"ANSI", std::string("#\r\n\xB1\r\nNr\r\n")},
      {"UTF-8 BOM", std::string("\xEF\xBB\xBF#\r\n\xC2\xB1\r\nNr\r\n")},
      {"UTF-16 LE BOM", std::string("\xFF\xFE#\0\r\0\n\0\xB1\0\r\0\n\0N\0r\0\r\0\n\0", 22)},
      {"UTF-16 BE BOM", std::string("\xFE\xFF\0#\0\r\0\n\0\xB1\0\r\0\n\0N\0r\0\r\0\n", 22)},
      {"LF only", std::string("#\n\xB1\nNr")},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Lines;
    ASSERT_TRUE(ParseColumnList(C.Bytes, Lines)) << C.Name;
    EXPECT_EQ(Lines, (std::vector<std::string>{"#", "\xC2\xB1", "Nr"})) << C.Name;
  }
  std::vector<std::string> Lines;
  // One byte after the mark is half a UTF-16 unit, so the list is refused. The length is passed
  // explicitly here and above because a zero byte would otherwise end the string early.
  EXPECT_FALSE(ParseColumnList(std::string("\xFF\xFE#", 3), Lines));
  EXPECT_EQ(DatedColumnListName("/d/RunningOrder.fields", "2024-05-01"), "/d/RunningOrder_2024-05-01.fields");
}

// ---- The recorded session ------------------------------------------------------

TEST_F(RunningOrderTest, RecordedSessionRebuiltAtEveryCrossing) {
  // SetUp has put placeholders into the orders; the decoder is to start from a plain reset model
  // instead.
  ResetSessionModel();
  std::ifstream In(std::string(KORVANE_FEEDS_DIR) + "/2009_Sebring_ALMS_Session_4.txt", std::ios::binary);
  ASSERT_TRUE(In) << "the recorded feed is missing";
  std::stringstream S;
  S << In.rdbuf();
  std::string Buffer = S.str();
  TRMON Decoder;
  Decoder.CreateFilters(std::string());
  // Cars that are not running have to stay in the list, because the expected order below keeps
  // them.
  RO->SetChecked("mnuHideInactive", false);
  RO->ClassItemDefault = [](const std::string&) { return true; };
  int32_t Result = 0, Crossings = 0;
  size_t MostRows = 0;
  while (Decoder.PendingLength(Buffer) > 4 && Result != -1) {
    Result = Decoder.ProcessInput(Buffer);
    // Results from 1000 to 1999 mark a crossing; after other records the order is not rebuilt or
    // compared.
    if (Result < 1000 || Result > 1999) continue;
    ++Crossings;
    // The running order works from the view, so the decoded session has to be copied there first.
    // The popup comes next, so that classes seen for the first time have their items, all checked,
    // before the filter runs.
    ViewSession = LiveSession;
    RO->ppmMenuPopup();
    RO->UpdateRunningOrder();
    // Against CombinedOrder: every placed car in its order, the safety and
    // emergency cars left out under green.
    std::vector<std::string> Want;
    for (size_t P = 1; P < CombinedOrder.size(); ++P) {
      const int32_t I = CombinedOrder[P].CompetitorIndex;
      // An entry without a valid index stands for no car and is skipped, which also guards the
      // lookup below.
      if (I < 0 || static_cast<size_t>(I) >= LiveCompetitors.size()) continue;
      const std::string& Nr = LiveCompetitors[static_cast<size_t>(I)].Number;
      if (ViewSession.TrackStatus.starts_with("G") && (Nr.starts_with("SC") || Nr.starts_with("E"))) continue;
      Want.push_back(Nr);
    }
    // With no car placed the update leaves the previous order in place, so there is nothing to
    // compare.
    if (CombinedOrder.size() > 1) {
      ASSERT_EQ(Order(RO->LiveOrder), Want) << "crossing " << Crossings;
      // The cell may carry markers in front of the number, so the number is looked for inside the
      // text.
      for (size_t R = 1; R < RO->LiveOrder.size(); ++R)
        ASSERT_EQ(Cell("Nr", static_cast<int>(R)).find(RO->LiveOrder[R].Nr) != std::string::npos, true);
    }
    // This size includes the placeholder, so the 12 asked for below means at least 11 cars in one
    // order.
    MostRows = std::max(MostRows, RO->LiveOrder.size());
  }
  // The session's "$L" crossings, and the cars placed on track and in the
  // pit lane at its busiest.
  EXPECT_EQ(LiveCompetitors.size(), 24u);
  // A feed that stopped decoding early would pass the comparisons above by making few of them;
  // this count rules that out.
  EXPECT_GT(Crossings, 500);
  EXPECT_GE(MostRows, 12u);
}

}  // namespace
