#include <gtest/gtest.h>

#include <clocale>

#include "tests/support/ScriptedPrompts.h"
#include "windows/graphs/core/ChartInteraction.h"
#include "windows/graphs/core/ChartOutput.h"
#include "windows/graphs/core/GraphCore.h"
#include "model/CompetitorRecords.h"

namespace {

TChartSeries& OutputSeries(TChartModel& Chart, const std::string& Title, std::vector<std::pair<double, double>> Points,
                           TSeriesKind Kind = TSeriesKind::Line) {
  TChartSeries& S = Chart.AddSeries(Kind);
  S.Title = Title;
  for (const auto& [X, Y] : Points) S.Add(X, Y);
  return S;
}

// A core over a chart and the creation menu, with a car list to look up.
struct TOutputFixture {
  TChartModel Chart;
  TMenuModel Menus;
  std::vector<TCompetitorInfo> Cars;
  std::unique_ptr<TGraphCore> Core;
  TScriptedPrompts Prompts;
  TOutputFixture() {
    Menus.AddRoot("ppmChart", ChartMenuRows());
    TGraphSession S;
    S.Locked = [](const std::function<void()>& Work) { Work(); };
    S.View = [this]() -> const std::vector<TCompetitorInfo>& { return Cars; };
    Core = std::make_unique<TGraphCore>(Chart, Menus, S);
  }
  void AddCar(const std::string& Number, int32_t Width, int32_t Size) {
    TCompetitorInfo C;
    C.Number = Number;
    C.GraphWidth = Width;
    C.GraphSize = Size;
    Cars.push_back(C);
  }
};

TEST(ChartOutputText, ValuesRoundToSixDigitsThenTheDecimals) {
  std::setlocale(LC_NUMERIC, "C");
  const struct {
    double Value;
    int32_t Decimals;
    const char* Want;
  } Cases[] = {{1.5, 3, "1.500"}, {83.4567891, 3, "83.457"},  {12345.678, 3, "12345.700"}, {-0.25, 1, "-0.2"},
               {2, 0, "2"},       {1234567, 3, "1.23457E+06"}};
  for (const auto& C : Cases) EXPECT_EQ(ChartValueText(C.Value, C.Decimals), C.Want) << C.Value;
}

TEST(ChartOutputText, ClipboardAndCsvOfALapAxis) {
  TChartModel Chart;
  OutputSeries(Chart, "12-Smith", {{0, 80.5}, {1, 81}, {2, 79.25}, {3, 78}});
  OutputSeries(Chart, "7 \"Van\"", {{0, 90}, {1.4, 91}});
  // A row per X of the points, each value beside its own X.
  EXPECT_EQ(ChartClipboardText(Chart, 2),
            "#\t\"12-Smith\"\t\"7 \"Van\"\"\t\r"
            "0\t80.50\t90.00\t\r"
            "1\t81.00\t \t\r"
            "1.4\t \t91.00\t\r"
            "2\t79.25\t \t\r"
            "3\t78.00\t \t\r");
  EXPECT_EQ(ChartCsvText(Chart, 1),
            "#,\"12-Smith\",\"7 \"\"Van\"\"\",\r\n"
            "0,80.5,90.0,\r\n"
            "1,81.0, ,\r\n"
            "1.4, ,91.0,\r\n"
            "2,79.2, ,\r\n"
            "3,78.0, ,\r\n");
  // A title that a spreadsheet would run stays text: the guard goes inside
  // the quotes; a title that only looks like one inside a quote is kept.
  const struct {
    const char* Title;
    const char* Head;
  } Titles[] = {{"=1+2", "#,\"'=1+2\",\r\n"},
                {"=HYPERLINK(\"http://x\")", "#,\"'=HYPERLINK(\"\"http://x\"\")\",\r\n"},
                {"@SUM(A1)", "#,\"'@SUM(A1)\",\r\n"},
                {"+cmd", "#,\"'+cmd\",\r\n"},
                {"7-=x", "#,\"7-=x\",\r\n"}};
  for (const auto& C : Titles) {
    TChartModel Formula;
    OutputSeries(Formula, C.Title, {{0, 1}});
    const std::string Csv = ChartCsvText(Formula, 0);
    EXPECT_EQ(Csv.substr(0, Csv.find('\n') + 1), C.Head) << C.Title;
  }
  TChartModel Empty;
  EXPECT_EQ(ChartClipboardText(Empty, 3), "#\t\r");
}

// Every point is written, beside its own X: points between whole numbers,
// points held newest first, two points at one X, points below 0.
TEST(ChartOutputText, EveryPointIsARowOfItsOwnX) {
  const struct {
    std::vector<std::pair<double, double>> Points;
    const char* Want;
  } Cases[] = {
      {{{0, 0}, {0.3, 102.602}, {1.2, 5}}, "#,\"1\",\r\n0,0.000,\r\n0.3,102.602,\r\n1.2,5.000,\r\n"},
      {{{3, 9}, {2.2, 8}, {2, 7}}, "#,\"1\",\r\n2,7.000,\r\n2.2,8.000,\r\n3,9.000,\r\n"},
      {{{1, 4}, {1, 5}}, "#,\"1\",\r\n1,4.000,\r\n1,5.000,\r\n"},
      {{{-1, 4}, {0, 5}}, "#,\"1\",\r\n-1,4.000,\r\n0,5.000,\r\n"},
  };
  for (const auto& C : Cases) {
    TChartModel Chart;
    OutputSeries(Chart, "1", C.Points);
    EXPECT_EQ(ChartCsvText(Chart, 3), C.Want);
  }
}

TEST(ChartOutputText, ADateTimeAxisWritesARowPerTime) {
  TChartModel Chart;
  Chart.Axis(TAxisSide::Bottom).DateTime = true;
  OutputSeries(Chart, "1", {{0.5, 1}, {0.5 + 90.0 / 86400, 2}});
  OutputSeries(Chart, "2", {{0.5, 3}});
  EXPECT_EQ(ChartCsvText(Chart, 0), "#,\"1\",\"2\",\r\n12:00:00,1,3,\r\n12:01:30,2, ,\r\n");
}

TEST(ChartLook, LineWidthAndPointSize) {
  TChartModel Chart;
  OutputSeries(Chart, "12-Smith", {});
  OutputSeries(Chart, "12-Lap 4", {});
  OutputSeries(Chart, "7", {}, TSeriesKind::Bar).LineWidth = 0;
  ApplyLineWidth(Chart, 3);
  EXPECT_EQ(Chart.Series(0).LineWidth, 6);
  EXPECT_EQ(Chart.Series(1).LineWidth, 3);
  EXPECT_EQ(Chart.Series(2).LineWidth, 0);
  ApplyLineWidth(Chart, 0);
  for (size_t I = 0; I < 3; ++I) EXPECT_EQ(Chart.Series(I).Transparency, 100);
  ApplyPointSize(Chart, 5);
  EXPECT_EQ(Chart.Series(0).PointWidth, 5);
  EXPECT_EQ(Chart.Series(2).PointWidth, 3);
}

TEST(ChartLook, SetMinMaxByChartTypeAndItsResets) {
  std::setlocale(LC_NUMERIC, "C");
  TOutputFixture F;
  TChartAxis& A = F.Chart.Axis(TAxisSide::Left);
  // The automatic axis offers the ends it shows: its data's with the margin
  // beyond each end.
  OutputSeries(F.Chart, "1", {{1, 60}, {2, 120}});
  F.Prompts.Expect({TPromptAnswer::Input("0"), TPromptAnswer::Input("70")});
  ASSERT_TRUE(SetLeftAxisLimits(*F.Core, &F.Prompts));
  EXPECT_EQ(F.Prompts.Asked()[0].Text, "Maximum LapTime to Display (>58.2), 0 to reset.");
  EXPECT_EQ(F.Prompts.Asked()[0].Shown, "121.8");
  EXPECT_EQ(F.Prompts.Asked()[1].Shown, "58.2");
  EXPECT_TRUE(A.AutomaticMaximum);
  EXPECT_FALSE(A.AutomaticMinimum);
  EXPECT_EQ(A.Minimum(), 70);
  // Gap with the leader on top: the first box is the minimum.
  SetChecked(F.Menus, "mnuGapAnalysis", true);
  SetChecked(F.Menus, "mnuLeaderOnTop", true);
  A.SetMinMax(-10, 50);
  F.Prompts.Expect({TPromptAnswer::Input("-5"), TPromptAnswer::Input("40")});
  ASSERT_TRUE(SetLeftAxisLimits(*F.Core, &F.Prompts));
  EXPECT_EQ(F.Prompts.Asked()[2].Caption, "Maximum Gap to Display");
  EXPECT_EQ(F.Prompts.Asked()[2].Shown, "-10");
  EXPECT_EQ(A.Minimum(), -5);
  EXPECT_EQ(A.Maximum(), 40);
  // Not a number: nothing changes.
  F.Prompts.Expect(TPromptAnswer::Input("x"));
  EXPECT_FALSE(SetLeftAxisLimits(*F.Core, &F.Prompts));
  EXPECT_EQ(A.Maximum(), 40);
}

TEST(ChartMouse, BottomAxisPromptsAndTheLockScale) {
  std::setlocale(LC_NUMERIC, "C");
  TOutputFixture F;
  OutputSeries(F.Chart, "1", {{1, 1}, {30, 2}});
  TChartAxis& B = F.Chart.Axis(TAxisSide::Bottom);
  B.SetMinMax(1, 30);
  const struct {
    const char* Min;
    const char* Max;
    double WantMin, WantMax;
    bool Locked, Auto;
  } Cases[] = {
      {"0", "20", 1, 20, true, false},                                   // the minimum fixed at its old value
      {"5", "0", 1, 30, false, true},                                    // a maximum of 0 frees both ends
      {"5", "50", 1, 30, false, true},                                   // beyond the current maximum: the same
      {"5", "25", 5, 25, true, false}, {"x", "25", 1, 30, false, true},  // unreadable: ends with the axis automatic
  };
  for (const auto& C : Cases) {
    B.SetMinMax(1, 30);
    SetChecked(F.Menus, "mnuLockScale", false);
    F.Prompts.Expect(TPromptAnswer::Input(C.Min));
    if (std::string(C.Min) != "x") F.Prompts.Expect(TPromptAnswer::Input(C.Max));
    BottomAxisPrompts(*F.Core, &F.Prompts);
    if (!C.Auto) {  // automatic ends take the data's range at the next draw
      EXPECT_EQ(B.Minimum(), C.WantMin) << C.Min << " " << C.Max;
      EXPECT_EQ(B.Maximum(), C.WantMax) << C.Min << " " << C.Max;
    }
    EXPECT_EQ(IsChecked(F.Menus, "mnuLockScale"), C.Locked) << C.Min << " " << C.Max;
    EXPECT_EQ(B.Automatic, C.Auto) << C.Min << " " << C.Max;
  }
  EXPECT_EQ(F.Prompts.Asked()[0].Text, "Minimum Lap to Display (<30)");
  EXPECT_EQ(F.Prompts.Asked()[1].Text, "Maximum Lap to Display (>0)");
  EXPECT_TRUE(F.Prompts.AllAnswered());
}

TEST(ChartMouse, HighlightAndShiftClicks) {
  TOutputFixture F;
  F.Core->GraphLineWidth = 2;
  F.Core->GraphPointSize = 3;
  F.AddCar("12", -1, 6);
  OutputSeries(F.Chart, "12-Van Dam", {{1, 1}});
  OutputSeries(F.Chart, "7", {{1, 2}});
  EXPECT_EQ(HighlightSeries(*F.Core, 0, false, "(1,1)"), "#12-Van Dam (1,1)");
  EXPECT_EQ(F.Chart.Series(0).LineWidth, 8);
  EXPECT_EQ(F.Chart.Series(0).PointWidth, 6);
  EXPECT_EQ(F.Core->HighlightedCar, "12-Van Dam");
  EXPECT_EQ(CarOfHighlight(F.Core->HighlightedCar), "12");
  // A plain click elsewhere resets the first to its car's look.
  HighlightSeries(*F.Core, 1, false, "");
  EXPECT_EQ(F.Chart.Series(0).LineWidth, 4);   // "-" in the title: twice the width
  EXPECT_EQ(F.Chart.Series(0).PointWidth, 6);  // the car's own size
  EXPECT_EQ(F.Chart.Series(1).LineWidth, 8);
  // Shift on the highlighted one: back to normal, the hint cleared.
  EXPECT_EQ(HighlightSeries(*F.Core, 1, true, ""), "");
  EXPECT_EQ(F.Chart.Series(1).LineWidth, 2);
  EXPECT_EQ(F.Chart.Series(1).PointWidth, 3);
  EXPECT_TRUE(F.Core->HighlightedCar.empty());
  EXPECT_EQ(LegendRowAt(35, 10, 40, 2), 1);
  EXPECT_EQ(LegendRowAt(15, 10, 40, 2), 0);
}

// The cars of the series are read from the session's lists, which the feed
// threads write: every read of a highlight happens inside the model's lock.
TEST(ChartMouse, HighlightReadsTheCarsUnderTheLock) {
  TOutputFixture F;
  F.AddCar("12", -1, 6);
  F.AddCar("7", 3, -1);
  bool Held = false;
  int Outside = 0, Inside = 0;
  TGraphSession S;
  S.Locked = [&](const std::function<void()>& Work) {
    Held = true;
    Work();
    Held = false;
  };
  S.View = [&]() -> const std::vector<TCompetitorInfo>& {
    ++(Held ? Inside : Outside);
    return F.Cars;
  };
  S.Searched = S.View;
  F.Core = std::make_unique<TGraphCore>(F.Chart, F.Menus, S);
  OutputSeries(F.Chart, "12-Van Dam", {{1, 1}});
  OutputSeries(F.Chart, "7", {{1, 2}});
  const struct {
    size_t Series;
    bool Shift;
  } Clicks[] = {{0, false}, {1, false}, {1, true}, {0, true}};
  for (const auto& C : Clicks) HighlightSeries(*F.Core, C.Series, C.Shift, "");
  EXPECT_GT(Inside, 0);
  EXPECT_EQ(Outside, 0);
}

TEST(ChartMouse, WheelZoomByATenth) {
  const struct {
    double P;
    int32_t Delta;
    double WantMin, WantMax;
  } Cases[] = {
      {50, 120, 5, 95},     // centre: both ends in by half a tenth
      {5, 120, 9.5, 100},   // top tenth: only the minimum moves
      {95, 120, 0, 90.5},   // bottom tenth: only the maximum moves
      {50, -120, -5, 105},  // backward widens
  };
  for (const auto& C : Cases) {
    TChartAxis A;
    A.SetMinMax(0, 100);
    WheelZoom(A, C.P, 100, C.Delta);
    EXPECT_DOUBLE_EQ(A.Minimum(), C.WantMin) << C.P << " " << C.Delta;
    EXPECT_DOUBLE_EQ(A.Maximum(), C.WantMax) << C.P << " " << C.Delta;
  }
}

TEST(ChartMouse, PointTextsSharingAColumnKeepTheFirst) {
  EXPECT_EQ(ThinAxisLabels({{100, 20}, {100, 20}, {130, 20}, {115, 12}}),
            (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(ThinAxisLabels({{10, 10}, {20, 10}}), (std::vector<bool>{true, true}));
}

}  // namespace
