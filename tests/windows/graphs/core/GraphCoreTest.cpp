/*
 * Drives the graph window's core without a window: settings storage, series styling, refreshes,
 * car lists, virtual cars and menu state. The fixture owns the chart, the menu and two car lists,
 * and hands them to the core through session and host callbacks. A typical test adds cars, ticks
 * menu items, registers a builder, calls RefreshChart and then reads the series and title back
 * from the chart model. Builders have to be registered and items ticked before the refresh that
 * should show them. The settings, naming and colour tests call free functions and need no fixture.
 */
#include <gtest/gtest.h>

#include "platform/ini/IniFile.h"
#include "tests/support/ScriptedPrompts.h"
#include "windows/graphs/core/GraphCore.h"
#include "model/CompetitorRecords.h"

namespace {

// A graph window's core over its own chart, menu and a small session.
struct TFixture {
  // Chart and Menus stand before Core because the core is built over them. Members are destroyed
  // in reverse order, so the core goes first.
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  std::vector<TCompetitorInfo> Live;  // FindOrAdd searches and grows this list
  TCompetitorInfo Team;
  int32_t Classes = 0;
  // AddCar gives each car this same colour, so a car counts as uncoloured and its series colour
  // comes from Colors until a test says otherwise.
  uint32_t DefaultColor = 32768;
  std::vector<uint32_t> Colors = {0x111111, 0x222222, 0x333333};
  std::vector<std::string> Locks;
  std::unique_ptr<TGraphCore> Core;
  std::string Caption = "Graphing Analysis";
  int Replots = 0;
  bool Visible = true;

  // The callbacks capture this, so a fixture has to stay where it was constructed; a copied or
  // moved one would leave them pointing at the old object.
  TFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    TGraphSession S;
    // The work runs between the two entries, so the log shows whether a refresh began and ended
    // under the lock.
    S.Locked = [this](const std::function<void()>& Work) {
      Locks.push_back("lock");
      Work();
      Locks.push_back("unlock");
    };
    // The return type is spelled out because a deduced one would be a value, and the caller would
    // then hold a reference to a temporary copy of the list.
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    S.FindOrAdd = [this](const std::string& Number) {
      for (size_t I = Live.size(); I-- > 0;)
        if (Live[I].Number == Number) return int32_t(I);
      // An empty number is never added; -1 tells the core that there is no such car.
      if (Number.empty()) return -1;
      TCompetitorInfo C;
      C.Number = Number;
      Live.push_back(C);
      return int32_t(Live.size() - 1);
    };
    S.TeamCar = [this]() -> const TCompetitorInfo& { return Team; };
    S.ClassCount = [this] { return Classes; };
    S.DefaultCarColor = [this] { return DefaultColor; };
    S.Colors = [this]() -> const std::vector<uint32_t>& { return Colors; };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
    Core->Host.CanDraw = [this] { return Visible; };
    Core->Host.Caption = [this] { return Caption; };
    Core->Host.SetCaption = [this](const std::string& C) { Caption = C; };
    Core->Host.Replot = [this] { ++Replots; };
  }
  // Puts separate copies into the view and live lists and returns the view's copy. Changes through
  // the reference don't reach Live, and the next AddCar may reallocate Cars, so finish with one
  // reference before adding another car.
  TCompetitorInfo& AddCar(const std::string& Number, const std::string& Class = "GT", bool Selected = true) {
    TCompetitorInfo C;
    C.Number = Number;
    C.ClassName = Class;
    C.ClassIndex = Class.empty() ? -1 : 0;
    C.Selected = Selected;
    C.Status = "Active";
    C.CarColor = DefaultColor;
    // -1 means the car has no value of its own, so the window's or the computed style applies.
    // Zero would not do, since 0 is a valid graph colour.
    C.GraphColor = C.GraphShape = C.GraphSize = C.GraphWidth = -1;
    Cars.push_back(C);
    Live.push_back(C);
    return Cars.back();
  }
  void Check(const std::string& Item) { SetChecked(Menus, Item, true); }
  // A builder that draws one line series per car of the list, Y = its index.
  void LineBuilder(const std::string& Name = "BuildLapTimeAnalysis") {
    // Shows the order a builder keeps: sweep the chart to line series, then for each car take the
    // next series, fill it and finish it. C and S are used during the call; the stored function
    // captures just the fixture.
    Core->SetBuilder(Name, [this](TRefreshContext& C) {
      C.Window->SweepToLineSeries();
      C.Window->ForEachCar(C, [&](const TCompetitorInfo& Car) {
        TChartSeries& S = C.Window->NextSeries(C, TSeriesKind::Line, Car);
        S.Title = Car.Number;
        S.Add(1, C.CarIndex, "1", C.PointColor);
        C.Window->FinishSeries(C, S);
      });
    });
  }
};

// The bare name is tried first and then the suffixes from _1 upwards, so gaps are filled: with the
// bare name, _1 and _3 taken, the result is _2.
TEST(GraphNames, TheFirstFreeNameIsTaken) {
  struct Case {
    std::vector<std::string> Taken;
    const char* Want;
  } Cases[] = {
      {{}, "frmGraphAnalysis"},
      {{"frmGraphAnalysis"}, "frmGraphAnalysis_1"},
      {{"frmGraphAnalysis", "frmGraphAnalysis_1", "frmGraphAnalysis_3"}, "frmGraphAnalysis_2"},
      {{"frmGraphAnalysis_1"}, "frmGraphAnalysis"},
  };
  for (const Case& C : Cases) EXPECT_EQ(GraphWindowName(C.Taken), C.Want);
}

// Width, height and the lap limit fall back to the values passed in as Current, while the other
// settings checked here fall back to fixed defaults.
TEST(GraphSettings, AMissingFileGivesTheDefaults) {
  const IniFile Empty;
  TGraphSettings Current;
  Current.Width = 600;
  Current.Height = 500;
  Current.MaxLapsToGraph = 40;
  const TGraphSettings S = ReadGraphSettings(Empty, "frmGraphAnalysis", Current);
  EXPECT_EQ(S.Left, 0);
  EXPECT_EQ(S.Top, 0);
  EXPECT_EQ(S.Width, 600);
  EXPECT_EQ(S.Height, 500);
  EXPECT_EQ(S.GraphLineWidth, 1);
  EXPECT_EQ(S.GraphPointSize, 3);
  EXPECT_EQ(S.MaxLapsToGraph, 40);
  EXPECT_EQ(S.BaseLapColor, 8421504u);
  EXPECT_EQ(S.TelemetryDisplayDuration, 300000);
  EXPECT_EQ(S.TelemetryLaps, 2);
  EXPECT_FALSE(S.Docked);
  EXPECT_FALSE(S.Visible);
}

// Position, docking and line width are kept per window, but the base lap colour and telemetry laps
// are shared. B is written last, so A reads back 65535 and 7 instead of its own 255 and 5.
TEST(GraphSettings, TheSharedSectionsFollowTheWindowSavedLast) {
  IniFile Ini;
  TGraphSettings A, B;
  A.Docked = true;
  A.DockSite = "pgMaster";
  A.BaseLapColor = 255;
  A.TelemetryLaps = 5;
  B.Left = 40;
  B.Top = 50;
  B.BaseLapColor = 65535;
  B.TelemetryLaps = 7;
  B.GraphLineWidth = 2;
  WriteGraphSettings(Ini, "frmGraphAnalysis", A);
  WriteGraphSettings(Ini, "frmGraphAnalysis_1", B);
  const TGraphSettings RA = ReadGraphSettings(Ini, "frmGraphAnalysis", {});
  const TGraphSettings RB = ReadGraphSettings(Ini, "frmGraphAnalysis_1", {});
  EXPECT_TRUE(RA.Docked);
  EXPECT_EQ(RA.DockSite, "pgMaster");
  // A docked window stores no position of its own, so the key must be absent and not merely zero.
  EXPECT_FALSE(Ini.ValueExists("frmGraphAnalysis", "Left"));
  EXPECT_EQ(RB.Left, 40);
  EXPECT_EQ(RB.GraphLineWidth, 2);
  for (const TGraphSettings* S : {&RA, &RB}) {
    EXPECT_EQ(S->BaseLapColor, 65535u);
    EXPECT_EQ(S->TelemetryLaps, 7);
  }
}

TEST(GraphStyle, PointStylesRunThroughNineShapes) {
  const TPointShape Want[] = {TPointShape::Circle,        TPointShape::Triangle, TPointShape::DownTriangle,
                              TPointShape::LeftTriangle,  TPointShape::RightTriangle, TPointShape::Diamond,
                              TPointShape::Rectangle,     TPointShape::Hexagon,  TPointShape::Donut};
  // Three full rounds of nine check the wrap: index 9 is a circle again and index 26 a donut.
  for (int32_t N = 0; N < 27; ++N) EXPECT_EQ(PointStyleForIndex(N), Want[N % 9]) << N;
}

// The car's graph colour wins when it is not negative, and black, 0, counts as set. Next comes a
// car colour that differs from the default. Otherwise the transponder picks from the list: 4
// modulo 3 is 1, giving 20, and -1 wraps to the last entry, 30.
TEST(GraphStyle, TheColourOfACarsSeries) {
  const std::vector<uint32_t> List = {10, 20, 30};
  struct Case {
    const char* What;
    int32_t GraphColor;
    uint32_t CarColor;
    int32_t Transponder;
    uint32_t Default;
    uint32_t Want;
  } Cases[] = {
      {"graph colour", 255, 99, 4, 32768, 255},
      {"graph colour black", 0, 99, 4, 32768, 0},
      {"own car colour", -1, 99, 4, 32768, 99},
      {"default car colour: the list by transponder", -1, 32768, 4, 32768, 20},
      {"another default makes the car coloured", -1, 32768, 4, 99, 32768},
      {"negative transponder", -1, 32768, -1, 32768, 30},
  };
  for (const Case& C : Cases) {
    TCompetitorInfo Car;
    Car.GraphColor = C.GraphColor;
    Car.CarColor = C.CarColor;
    Car.TransponderID = C.Transponder;
    EXPECT_EQ(GraphSeriesColor(Car, C.Default, List), C.Want) << C.What;
  }
  TCompetitorInfo Car;
  Car.GraphColor = -1;
  Car.CarColor = 32768;
  // With no colours there is no size to take the transponder modulo, so the fixed series colour is
  // returned.
  EXPECT_EQ(GraphSeriesColor(Car, 32768, {}), kSeriesColor) << "an empty colour list";
}

TEST(GraphRefresh, PausedWithoutSenderMarksTheCaptionOnceAndDrawsNothing) {
  TFixture F;
  F.AddCar("12");
  F.LineBuilder();
  F.Check("mnuPause");
  EXPECT_FALSE(F.Core->RefreshChart(""));
  // The second call checks that the suffix is not appended again to a caption that already has it.
  EXPECT_FALSE(F.Core->RefreshChart(""));
  EXPECT_EQ(F.Caption, "Graphing Analysis (PAUSED)");
  EXPECT_EQ(F.Chart.SeriesCount(), 0u);
  EXPECT_EQ(F.Replots, 0);
  // A named sender draws even while paused. The series count stays at 1 because each refresh
  // reuses the series of the one before.
  for (const char* Sender : {"tmrUpdate", "mnuLapTimeAnalysis", "Checkmark", "FormShow"}) {
    EXPECT_TRUE(F.Core->RefreshChart(Sender)) << Sender;
    EXPECT_EQ(F.Chart.SeriesCount(), 1u) << Sender;
  }
  EXPECT_EQ(F.Replots, 4);
  // Hidden: nothing, whoever asks.
  F.Visible = false;
  EXPECT_FALSE(F.Core->RefreshChart("tmrUpdate"));
  EXPECT_EQ(F.Replots, 4);
}

TEST(GraphRefresh, AnEmptyListTitlesTheChartByItsType) {
  struct Case {
    const char* Item;
    const char* Title;
  } Cases[] = {{"mnuLapTimeAnalysis", "Lap Time Analysis - no cars selected."},
               {"mnuGapAnalysis", "Gap Analysis - no cars selected."},
               {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - no cars selected."},
               {"mnuWeather", "Weather"},
               {"mnuAverageLaptimes", "No cars selected."}};
  for (const Case& C : Cases) {
    TFixture F;
    // The car is in the view but unselected, so the list to chart is empty although the session
    // has a car.
    F.AddCar("12", "GT", false);
    // A leftover from an earlier chart, which the refresh has to remove even when there is nothing
    // to draw.
    F.Chart.AddSeries(TSeriesKind::Line);
    F.Check(C.Item);
    F.Core->RefreshChart("");
    EXPECT_EQ(F.Chart.TitleText(), C.Title) << C.Item;
    EXPECT_EQ(F.Chart.SeriesCount(), 0u) << C.Item;
  }
}

TEST(GraphRefresh, WeatherOverlaysDrawAlsoWithoutCars) {
  TFixture F;
  F.Check("mnuvsTimeOfDay");
  F.Check("mnuAmbientTemp");
  F.Check("mnuTrackTemp");
  std::vector<std::string> Ran;
  for (const char* Item : {"mnuAmbientTemp", "mnuTrackTemp", "mnuHumidity"})
    F.Core->SetOverlay(Item, [&, Item](TRefreshContext& C) {
      // Item is captured by value because the overlay runs after the loop that registered it has
      // ended. The order of Ran also shows that the unticked humidity overlay is skipped.
      Ran.push_back(Item);
      C.Window->Chart().ReplaceSeries(size_t(C.SeriesCount), TSeriesKind::Line).Title = Item;
      // Claims the slot just filled. Without this step the second overlay would replace the first
      // one's series at position 0.
      ++C.SeriesCount;
    });
  F.Core->RefreshChart("");
  EXPECT_EQ(Ran, (std::vector<std::string>{"mnuAmbientTemp", "mnuTrackTemp"}));
  EXPECT_EQ(F.Chart.TitleText(), "Lap Time Analysis - no cars selected.");
  EXPECT_EQ(F.Chart.SeriesCount(), 2u);
}

TEST(GraphRefresh, ATypeWithoutBuilderDrawsNothingAndKeepsItsTitle) {
  TFixture F;
  F.AddCar("12");
  F.LineBuilder();
  F.Core->RefreshChart("");
  ASSERT_EQ(F.Chart.SeriesCount(), 1u);
  F.Chart.SetTitle("kept");
  // This type has no builder here: the series of the previous chart go, but the title is left as
  // it was.
  F.Check("mnuTelemetry");
  F.Core->RefreshChart("");
  EXPECT_EQ(F.Chart.SeriesCount(), 0u);
  EXPECT_EQ(F.Chart.TitleText(), "kept");
}

TEST(GraphRefresh, SeriesAreReusedByPositionAndSurplusOnesRemoved) {
  TFixture F;
  F.AddCar("12");
  F.AddCar("7");
  F.AddCar("3");
  F.LineBuilder();
  F.Chart.AddSeries(TSeriesKind::Bar);  // swept: builders of lines keep lines only
  F.Core->RefreshChart("");
  ASSERT_EQ(F.Chart.SeriesCount(), 3u);
  const TChartSeries* First = &F.Chart.Series(0);
  EXPECT_EQ(First->Title, "12");
  // Unselects the car in the view list alone; the live copy stays selected, so the drop to two
  // series shows that the view decides.
  F.Cars[2].Selected = false;
  F.Core->RefreshChart("");
  ASSERT_EQ(F.Chart.SeriesCount(), 2u);
  // The same address means that the series object was reused, not recreated. Its point count of 1
  // below shows that the old points were cleared before the new one was added.
  EXPECT_EQ(&F.Chart.Series(0), First);
  EXPECT_EQ(F.Chart.Series(1).Title, "7");
  EXPECT_EQ(F.Chart.Series(0).Count(), 1u);
  // The model is read under its lock, once per refresh (the car loop nests).
  EXPECT_EQ(F.Locks.front(), "lock");
  EXPECT_EQ(F.Locks.back(), "unlock");
}

TEST(GraphRefresh, CarsOutsideTheViewTakeNoSlotAndUnknownCarsAreAdded) {
  TFixture F;
  F.AddCar("12");
  F.LineBuilder();
  F.Check("mnuCustomCarList");
  // 99 is appended to the live list at index 1, beyond the view's single car, and the empty number
  // finds no car. Neither may use up a series position, so 12 still lands in series 0.
  F.Core->CarList = {"99", "12", ""};  // 99 is no car of the view list
  F.Core->RefreshChart("mnuCustomCarList");
  ASSERT_EQ(F.Chart.SeriesCount(), 1u);
  EXPECT_EQ(F.Chart.Series(0).Title, "12");
  ASSERT_EQ(F.Live.size(), 2u);  // 99 added to the live list; outside the view list of one car
  EXPECT_EQ(F.Live[1].Number, "99");
}

TEST(GraphRefresh, SeriesAreStyledFromTheCarAndTheWindow) {
  TFixture F;
  TCompetitorInfo& A = F.AddCar("12");
  // Transponder 2 picks the third colour, 0x333333. It is set before the next AddCar, which may
  // invalidate A.
  A.TransponderID = 2;
  TCompetitorInfo& B = F.AddCar("7");
  B.GraphColor = 255;
  // A car's own shape is taken as the shape itself, not as a position in the nine-shape cycle,
  // where 14 % 9 = 5 would give a diamond.
  B.GraphShape = 14;
  B.GraphSize = 6;
  B.GraphWidth = 3;
  F.Core->GraphPointSize = 4;
  F.LineBuilder();
  F.Core->RefreshChart("");
  ASSERT_EQ(F.Chart.SeriesCount(), 2u);
  const TChartSeries& S0 = F.Chart.Series(0);
  EXPECT_EQ(S0.Color, 0x333333u);
  EXPECT_EQ(S0.PointShape, TPointShape::Circle);
  EXPECT_EQ(S0.PointWidth, 4);
  EXPECT_EQ(S0.LineWidth, 1);
  EXPECT_EQ(S0.Transparency, 0);
  const TChartSeries& S1 = F.Chart.Series(1);
  EXPECT_EQ(S1.Color, 255u);
  EXPECT_EQ(S1.PointShape, TPointShape::Donut);
  EXPECT_EQ(S1.PointWidth, 6);
  EXPECT_EQ(S1.LineWidth, 3);
  // Line width 0 hides new series (lines and points).
  TFixture G;
  G.AddCar("12");
  G.Core->GraphLineWidth = 0;
  G.LineBuilder();
  G.Core->RefreshChart("");
  EXPECT_EQ(G.Chart.Series(0).Transparency, 100);
}

// Car 0 has no class and SC is in a class of its own; selecting all cars leaves out both. Cars on
// track go by status, which keeps SC and drops 0 and 9. My class needs a team car and otherwise
// falls back to the synchronised list, here just the selected 12.
TEST(GraphCarLists, TheModesChooseTheirCars) {
  struct Case {
    const char* Mode;
    bool TeamCar;
    std::vector<std::string> Want;
    const char* CheckedAfter;
  } Cases[] = {
      {"mnuSelectAllCars", false, {"12", "7", "9"}, "mnuSelectAllCars"},
      {"mnuMyClass", true, {"12", "9"}, "mnuMyClass"},
      {"mnuMyClass", false, {"12"}, "mnuSynchronizeCarList"},
      {"mnuCarsOnTrack", false, {"12", "7", "SC"}, "mnuCarsOnTrack"},
      {"mnuSynchronizeCarList", false, {"12"}, "mnuSynchronizeCarList"},
      {"mnuCustomCarList", false, {"12"}, "mnuSynchronizeCarList"},  // empty custom list
  };
  for (const Case& C : Cases) {
    // A fresh fixture for each case, since a fallback changes which menu item is checked.
    TFixture F;
    F.Classes = 3;
    F.AddCar("12", "GT", true);
    F.AddCar("7", "P", false).ClassIndex = 1;
    F.AddCar("SC", "Safety", false).ClassIndex = 2;
    F.AddCar("0", "", false);
    F.AddCar("9", "GT", false).Status = "IN PIT";
    F.Cars[3].Status = "IN PIT";
    if (C.TeamCar) {
      F.Team.Number = "12";
      F.Team.ClassIndex = 0;
    }
    F.Check(C.Mode);
    F.Core->RebuildCarList();
    EXPECT_EQ(F.Core->CarList, C.Want) << C.Mode;
    EXPECT_TRUE(IsChecked(F.Menus, C.CheckedAfter)) << C.Mode;
  }
}

TEST(GraphCarLists, ATypedListKeepsItsOrderAndDuplicates) {
  TFixture F;
  TScriptedPrompts Prompts;
  F.Core->Host.Prompts = &Prompts;
  F.AddCar("5");
  // Commas and blanks both separate, and empty pieces are dropped. The answer has to be queued
  // before EditCarList asks for it.
  Prompts.Expect(TPromptAnswer::Input("12, 7 3,,12"));
  F.Core->EditCarList("mnuCustomCarList");
  EXPECT_TRUE(IsChecked(F.Menus, "mnuCustomCarList"));
  EXPECT_EQ(F.Core->CarList, (std::vector<std::string>{"12", "7", "3", "12"}));
  EXPECT_EQ(Prompts.Asked().back().Caption, "Edit List of Cars to Graph");
  EXPECT_EQ(Prompts.Asked().back().Shown, "");
  // An emptied list falls back to the synchronised one.
  Prompts.Expect(TPromptAnswer::Input(" , "));
  F.Core->EditCarList("mnuCustomCarList");
  EXPECT_EQ(F.Core->CarList, std::vector<std::string>{"5"});
  EXPECT_TRUE(IsChecked(F.Menus, "mnuSynchronizeCarList"));
  EXPECT_TRUE(Prompts.AllAnswered());
}

TEST(GraphCarLists, AddCarToListAddsOnceAndTrims) {
  TFixture F;
  F.Core->CarList = {"12"};
  F.Chart.AddSeries(TSeriesKind::Line);
  F.Chart.AddSeries(TSeriesKind::Line);
  F.Core->AddCarToList("7");
  F.Core->AddCarToList("12");
  EXPECT_EQ(F.Core->CarList, (std::vector<std::string>{"12", "7"}));
  EXPECT_EQ(F.Chart.SeriesCount(), 1u);
}

// All steps share one fixture, so each starts from the list the last one left. A number adds an
// entry even if it is already there, L adds one without an offset, and 0 or an empty answer
// removes the car's entries. Entries stand in character order: 123G2 precedes 12G1.5 because 3
// sorts before G.
TEST(GraphVirtualCars, OffsetsAddRemoveAndIgnoreText) {
  TFixture F;
  struct Step {
    const char* Car;
    const char* Answer;
    std::vector<std::string> Want;
  } Steps[] = {
      {"12", "1.5", {"12G1.5"}},
      {"12", "1.5", {"12G1.5", "12G1.5"}},
      {"123", "2", {"123G2", "12G1.5", "12G1.5"}},
      {"12", "L", {"123G2", "12G1.5", "12G1.5", "12L"}},
      {"12", "abc", {"123G2", "12G1.5", "12G1.5", "12L"}},
      {"12", "0", {"123G2"}},
      {"123", "", {}},
  };
  for (const Step& S : Steps) {
    F.Core->ApplyVirtualCarAnswer(S.Car, S.Answer);
    EXPECT_EQ(F.Core->VirtualCars, S.Want) << S.Car << " " << S.Answer;
  }
}

// A blank ends the name before a hyphen does: 12-Lap 4 gives 12-Lap, while 12-Smith, without a
// blank, gives 12.
TEST(GraphVirtualCars, TheHighlightedSeriesNamesTheCar) {
  struct Case {
    const char* Highlighted;
    const char* Want;
  } Cases[] = {{"12-Smith", "12"}, {"12 (best)", "12"}, {"12-Lap 4", "12-Lap"}, {"7", "7"}};
  for (const Case& C : Cases) EXPECT_EQ(CarOfHighlight(C.Highlighted), C.Want) << C.Highlighted;
  TFixture F;
  TScriptedPrompts Prompts;
  F.Core->Host.Prompts = &Prompts;
  F.Core->HighlightedCar = "12-Lap 4";  // a car with "-": nothing asked
  F.Core->AddVirtualCar("mnuAddVirtualCar");
  F.Core->HighlightedCar = "12-Smith";
  Prompts.Expect(TPromptAnswer::Input("2.5"));
  F.Core->AddVirtualCar("mnuAddVirtualCar");
  EXPECT_EQ(F.Core->VirtualCars, std::vector<std::string>{"12G2.5"});
  // One prompt for two calls proves that the first call asked nothing.
  ASSERT_EQ(Prompts.Asked().size(), 1u);
  EXPECT_EQ(Prompts.Asked()[0].Caption, "Virtual Car Offset to #12");
  EXPECT_EQ(Prompts.Asked()[0].Shown, "0");
  EXPECT_TRUE(Prompts.AllAnswered());
}

// With no item ticked the lap time builder is the default. Telemetry and weather name no builder,
// so their result is empty.
TEST(GraphMenus, TheChartTypeNamesItsBuilder) {
  struct Case {
    std::vector<const char*> Checks;
    const char* Want;
  } Cases[] = {
      {{}, "BuildLapTimeAnalysis"},
      {{"mnuvsLSP"}, "BuildLapTimeVsLSP"},
      {{"mnuGapToClassLeaderAnalysis"}, "BuildGapToLeader"},
      {{"mnuP2PUsed"}, "BuildP2PUsed"},
      {{"mnuTelemetry"}, ""},
      {{"mnuWeather"}, ""},
  };
  for (const Case& C : Cases) {
    TMenuModel M;
    M.AddRoot("ppmChart", ChartMenuRows());
    for (const char* I : C.Checks) SetChecked(M, I, true);
    EXPECT_EQ(ChartTypeBuilder(M), C.Want);
  }
  // A new window shows and hides what its creation says.
  TMenuModel M;
  M.AddRoot("ppmChart", ChartMenuRows());
  ApplyCreationMenuState(M);
  EXPECT_TRUE(M.Visible(M.Find("mnuMyClass")));
  EXPECT_TRUE(M.Enabled(M.Find("mnuMyClass")));
  EXPECT_FALSE(M.Visible(M.Find("mnuWeather")));
  EXPECT_FALSE(M.Enabled(M.Find("mnuTowAnalysis")));
  EXPECT_FALSE(M.Visible(M.Find("mnuTelemetryChannels")));
  // Commands not built yet are disabled, never silent; the built ones stay.
  for (const char* N : {"mnuPrint", "CopyImageToClipboard1", "mnuClearAllCars", "mnuSetMinMax",
                        "mnuCopyDatatoClipboard", "mnuSaveCSV", "mnuLineWidth", "mnuSaveChartSettings",
                        "mnuLoadChartSettings", "mnuChartEditor"})
    EXPECT_TRUE(M.Enabled(M.Find(N))) << N;
}

}  // namespace
