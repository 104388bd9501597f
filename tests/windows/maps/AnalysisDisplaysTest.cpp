// The analysis displays of the track layer and the printed comparison map,
// drawn offscreen over a model of three cars on a straight 300 m track.

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include "model/Classes.h"
#include "model/ColorSettings.h"
#include "model/CompetitorRecords.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/Settings.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/windows/maps/MapRenderFixture.h"
#include "windows/maps/AnalysisDisplays.h"

namespace {

// Section order of the model: three standard/custom sections, one across the
// control line, three traps.
enum : size_t { kS1, kS2, kX1, kS3, kT3, kP, kPI, kSectionCount };

// Builds a section from its end and length alone. End is in metres from the control line, while
// Length is stored in miles, hence the division by 1609.344. StartDistance stays 0, so a section's
// start follows from end minus length: S2 ends at 200 and is 100 long, so it covers metres 100 to
// 200.
TSectionData AnalysisSection(const std::string& Name, const std::string& Type, double End, double Metres) {
  TSectionData S{};
  S.Name = S.Alias = Name;
  S.SectionType = Type;
  S.EndDistance = End;
  S.Length = Metres / 1609.344;
  return S;
}

// Times are in thousandths of a second and must follow the section order of the enum, because the
// sum relies on the track sections coming first. Car 7 gives 30300 + 20100 + 4000 + 10000 = 64400,
// shown as 64.400 in the captions; the three trap times after them are stored but not added.
TLapTimes AnalysisLap(const std::vector<int32_t>& Times, int32_t Lap = 0) {
  TLapTimes L;
  L.Lap = Lap;
  for (size_t i = 0; i < Times.size(); ++i) {
    TSectionTimes S;
    S.SectionTime = Times[i];
    L.Sections.push_back(S);
    // The lap time is the sum of the first four (track) sections.
    if (i < 4) L.LapTime += Times[i];
  }
  return L;
}

// Holds the shared scene. Car 12 leads, car 7 is the team car in second place and car 3 is third.
// Every display is off after SetUp, so a test switches on the ones it wants, calls Redraw or
// prints, and then reads band colours, labels and captions.
class AnalysisMapTest : public MapRenderTest {
 protected:
  void SetUp() override {
    MapRenderTest::SetUp();
    // The track runs along image row 150 from column 50, one pixel per metre. The pixel positions
    // in the tests below depend on these numbers.
    TrackPoints = StraightPoints(300, 50, 150);
    Fit();
    TrackData.Length = MilesOf(300);
    TrackData.SectionList = {
        AnalysisSection("S1", "S", 100, 100), AnalysisSection("S2", "S", 200, 100), AnalysisSection("X1", "I", 30, 60),
        AnalysisSection("S3", "C", 0, 100),   AnalysisSection("T3", "T", 170, 20),  AnalysisSection("P", "T", 50, 40),
        AnalysisSection("PI", "T", 240, 30),
    };
    // Labels stand high above the track (image row 20), clear of the bands.
    for (TSectionData& S : TrackData.SectionList) {
      // S3 has an end of 0, meaning the control line, so the full 300 m stand in for it. Its label
      // is then centred at 50 + 300 - 50 = 300.
      const double End = S.EndDistance > 0 ? S.EndDistance : 300;
      S.LabelX = 50 + static_cast<int32_t>(End - S.Length * 1609.344 / 2);
      S.LabelY = 280;
    }
    // Filled after the loop so that the traps carry their label places too.
    TrackData.SpeedTraps = {TrackData.SectionList[kT3], TrackData.SectionList[kP], TrackData.SectionList[kPI]};
    ViewSession.Decimals = 3;
    ViewSession.RunType = "P";
    LiveSession.RunType = "P";
    // Car 7 (the team car) loses 300 in S1, 100 in S2, 150 in P and 500 in PI.
    AddAnalysisCar("7", "GT", {30300, 20100, 4000, 10000, 3000, 2150, 2500}, "Seven");
    AddAnalysisCar("12", "P", {30000, 20000, 4000, 10000, 3000, 2000, 2000}, "Twelve");
    AddAnalysisCar("3", "GT", {30500, 20500, 4100, 10100, 3100, 2100, 2100}, "Three");
    // Entry 0 is a placeholder, so the index equals the position. The first value is an index into
    // LiveCompetitors: position 1 is index 1 (car 12), position 2 is index 0 (car 7).
    PositionOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}, TScoreboard{2, 0}};
    // A separate copy of car 7: a test that changes the team car's laps here leaves the entry in
    // LiveCompetitors as it was.
    TeamCarInfo = LiveCompetitors[0];
    TeamCarInfo.Rank = 2;
    // The optimal lap is quicker than any car's in S1 only (29000), which makes its total 63000
    // and lets the captions tell it from car 12's 64.000.
    SessionBestSectors = AnalysisLap({29000, 20000, 4000, 10000, 3000, 2000, 2000});
    R->LayerOptions.Default = false;
    R->LayerOptions.StandardSections = R->LayerOptions.CustomSections = R->LayerOptions.IntermediateSections = true;
    R->Look.TrackColor = 0xC0C0C0;
    R->Analysis.ReportDigits = 3;
  }
  void TearDown() override {
    // These are shared with other tests and outlive the fixture, so they are emptied here.
    TeamCarNumbers.clear();
    SessionBestSectors = TLapTimes{};
    MapRenderTest::TearDown();
  }

  void AddAnalysisCar(const std::string& Number, const std::string& Class, const std::vector<int32_t>& Times,
                      const std::string& LastName) {
    // The car is added first and the reference taken afterwards, since growing the list could
    // invalidate an earlier reference.
    const size_t i = AddCar(Number, 0);
    TCompetitorInfo& C = LiveCompetitors[i];
    C.ClassName = Class;
    C.LastName = LastName;
    C.BestLap = C.BestSectors = C.BestRollingLap = AnalysisLap(Times, 5);
    // Six entries make 5 the highest valid lap number. Laps 0 to 4 stay empty, which the lap
    // comparison test uses for its fallback cases.
    C.LapTimes.resize(6);
    C.LapTimes[5] = C.BestLap;
  }

  // The label controls the displays use (the renderer's own list here) and
  // their removal, as a window's rebuild of its labels does.
  std::vector<QLabel*>& AnalysisLabels() { return *R->MapLabels; }
  std::string AnalysisLabelText(size_t n) { return AnalysisLabels().at(n)->text().toStdString(); }
  // The widgets are deleted before the list is cleared, as the list holds the only pointers used
  // here. The next Redraw then has to create and place the labels afresh.
  void DropAnalysisLabels() {
    for (QLabel* L : AnalysisLabels()) delete L;
    AnalysisLabels().clear();
  }

  // The colour of the band at track metre k.
  TColor BandAt(int k) { return PixelOf(R->TrackLayer, 50 + k, 150); }
  // Needs at least one caption, so call it only after something was drawn.
  const std::string& LastCaption() { return Captions.back(); }
};

}  // namespace

TEST_F(AnalysisMapTest, VsBestLapColoursEachSectionByTheLossToTheLeader) {
  R->LayerOptions.VsBestLap = true;
  Redraw();
  // Metre 5 lies before trap "P", which covers 10 to 50, so S1 shows through. X1 reaches over this
  // spot as well, from 30 m before the line to 30 m after it, yet leaves no band.
  EXPECT_EQ(BandAt(5), DeltaR1);    // S1: the biggest loss of the track sections
  EXPECT_EQ(BandAt(110), DeltaR2);  // S2: the second
  // Metre 260 is inside S3 but past "PI", which ends at 240.
  EXPECT_EQ(BandAt(260), DeltaG);   // S3: equal times
  EXPECT_EQ(BandAt(20), DeltaR);    // trap "P" lost time: drawn over S1
  // Car 7 loses 500 in this trap, so a drawn "PI" would show a loss colour; the colour of S3
  // underneath proves that it was skipped.
  EXPECT_EQ(BandAt(220), DeltaG);   // trap "PI" is not drawn
  EXPECT_EQ(LastCaption(), "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
  KeepOnFailure(R->TrackLayer, "vsbestlap");
}

TEST_F(AnalysisMapTest, ASectionAcrossTheControlLineIsLabelledButNotBanded) {
  R->LayerOptions.VsBestLap = true;
  R->LayerOptions.StandardSections = R->LayerOptions.CustomSections = false;
  R->LayerOptions.HideSpeedTraps = true;
  // A place of 0, 0 stands for a label not yet placed, so the redraw has to work one out.
  TrackData.SectionList[kX1].LabelX = TrackData.SectionList[kX1].LabelY = 0;
  Redraw();
  // Metre 10 is inside X1, and with the other section kinds off nothing else could colour it;
  // black is the empty layer.
  EXPECT_EQ(BandAt(10), 0x000000u);
  ASSERT_EQ(AnalysisLabels().size(), 1u);
  EXPECT_EQ(AnalysisLabelText(0), "X1");
  // The Tag links the label to its index in SectionList, not to its place among the labels.
  EXPECT_EQ(AnalysisLabels()[0]->property("Tag").toInt(), static_cast<int>(kX1));
  // Its first placement is kept with the section.
  EXPECT_NE(TrackData.SectionList[kX1].LabelX, 0);
  EXPECT_NE(TrackData.SectionList[kX1].LabelY, 0);
  KeepOnFailure(R->TrackLayer, "acrossline");
}

TEST_F(AnalysisMapTest, LabelsAreKeptInsideTheImage) {
  R->LayerOptions.VsBestLap = true;
  R->LayerOptions.HideSpeedTraps = true;
  // Map Y counts upwards from the bottom edge while label positions count down from the top. A
  // label is taken as two text lines high, so one held 5 pixels above the bottom starts at kHeight
  // - 2 * H - 5.
  const int H = QFontMetrics(R->Look.MapFont).height();
  // Stored map places of S3's label and where it ends up (none: not moved
  // that way; for the right edge only that it was pulled inside).
  struct Case {
    int32_t MapX, MapY;
    std::optional<int32_t> Left, Top;
  } Cases[] = {
      {395, 100, std::nullopt, std::nullopt},          // past the right edge
      {-80, 100, 0, std::nullopt},                     // left of the image: at the offset
      {300, -100, std::nullopt, kHeight - 2 * H - 5},  // below: ends 5 pixels above the bottom
      {300, 400, std::nullopt, 0},                     // above: at the offset
  };
  for (const Case& C : Cases) {
    TrackData.SectionList[kS3].LabelX = C.MapX;
    TrackData.SectionList[kS3].LabelY = C.MapY;
    // Without this the labels placed for the previous case would still be there.
    DropAnalysisLabels();
    Redraw();
    // With the traps hidden, the labels are S1, S2, X1 and S3, in section order.
    ASSERT_EQ(AnalysisLabels().size(), 4u);
    const QLabel& L = *AnalysisLabels()[3];
    EXPECT_EQ(L.text().toStdString(), "S3");
    if (C.Left) {
      EXPECT_EQ(L.x(), *C.Left) << C.MapX << "," << C.MapY;
    }
    if (C.Top) {
      EXPECT_EQ(L.y(), *C.Top) << C.MapX << "," << C.MapY;
    }
    // The exact column depends on the width of the text in the current font, so only a range is
    // checked.
    if (C.MapX == 395) {
      EXPECT_LT(L.x(), 395);
      EXPECT_GT(L.x(), 250);
    }
  }
}

// An empty or blank number is rejected with a message and the default map is shown. An unknown
// number such as 99 is accepted: it gains an entry without laps, hence the time 0.000 and the
// fourth car.
TEST_F(AnalysisMapTest, CompareTwoCarsChecksBothNumbers) {
  R->LayerOptions.VsBestLap = true;
  struct Case {
    const char* First;
    const char* Second;
    std::vector<std::string> Messages;
    size_t Cars;
    const char* Caption;
  } Cases[] = {
      {"", "12", {"Car #1: not valid for comparison"}, 3, "Track Map"},
      {"7", " ", {"Car #2:  not valid for comparison"}, 3, "Track Map"},
      {"99", "12", {}, 4, "Best LapTimes: Car #99 (0.000) vs. Car #12 (64.000)"},
      {"7", "12", {}, 3, "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)"},
  };
  for (const Case& C : Cases) {
    // Removes the entry that the case with car 99 adds, so that the counts start from three each
    // time.
    LiveCompetitors.resize(3);
    R->LayerOptions.Default = true;  // the window's default display type as well
    // Set again for each case, because a rejected number switches the comparison off.
    R->Analysis.Compare2Cars = true;
    R->Analysis.RegNr1 = C.First;
    R->Analysis.RegNr2 = C.Second;
    Captions.clear();
    Redraw();
    TScriptedPrompts Prompts;
    // Redraw only collects the messages; this call shows them through the prompts and empties the
    // pending list.
    ShowAnalysisMessages(R->Analysis, Prompts);
    EXPECT_EQ(Prompts.Messages(), C.Messages) << C.First << "/" << C.Second;
    EXPECT_EQ(R->Analysis.Compare2Cars, C.Messages.empty());
    EXPECT_EQ(LiveCompetitors.size(), C.Cars);
    EXPECT_EQ(LastCaption(), C.Caption);
    EXPECT_TRUE(R->Analysis.PendingMessages.empty());
  }
}

// A lap may be given as a number, as BL for the car's best lap or as OPT for the optimal lap,
// which needs no valid car number. A car may also be given by position: P1 finds car 12. Lap 0,
// lap 6 (one past the last), text that is no number and an empty string all fall back to the
// default display.
TEST_F(AnalysisMapTest, CompareTwoLapsFindsTheLapsOrFallsBack) {
  R->LayerOptions.Compare2Laps = true;
  R->LayerOptions.Default = true;
  struct Case {
    const char* Car1;
    const char* Lap1;
    const char* Car2;
    const char* Lap2;
    bool Compared;
    const char* Caption;
  } Cases[] = {
      {"7", "5", "X", "OPT", true, "Compare 2 Laps: Car #7 Lap 5 (64.400) vs. Car #X Lap 0 (63.000)"},
      {"7", "BL", "P1", "BL", true, "Compare 2 Laps: Car #7 Lap 5 (64.400) vs. Car #P1 Lap 5 (64.000)"},
      {"7", "0", "12", "BL", false, nullptr},
      {"7", "6", "12", "BL", false, nullptr},
      {"7", "abc", "12", "BL", false, nullptr},
      {"7", "", "12", "BL", false, nullptr},
  };
  for (const Case& C : Cases) {
    R->Analysis.RegNr1 = C.Car1;
    R->Analysis.CompareLap1 = C.Lap1;
    R->Analysis.RegNr2 = C.Car2;
    R->Analysis.CompareLap2 = C.Lap2;
    // Cleared so that no case starts with the laps found by the one before.
    R->Analysis.CompareLapA = R->Analysis.CompareLapB = TLapTimes{};
    Redraw();
    // Compared: S1 is a loss (red shade); otherwise the default track band.
    EXPECT_EQ(BandAt(10) == R->Look.TrackColor, !C.Compared) << C.Lap1;
    // The fallback cases have no caption to compare; the band colour alone decides them.
    if (C.Caption) {
      EXPECT_EQ(LastCaption(), C.Caption);
    }
    KeepOnFailure(R->TrackLayer, std::string("c2l_") + C.Lap1);
  }
}

TEST_F(AnalysisMapTest, DockedWindowsShowTheShortCaptions) {
  R->Analysis.Docked = true;
  struct Case {
    bool TTrackLayerOptions::*Type;
    const char* Caption;
  } Cases[] = {{&TTrackLayerOptions::VsBestLap, "Best LapTimes"},
               {&TTrackLayerOptions::VsBestSplits, "Best Splits"},
               {&TTrackLayerOptions::VsBestRollingLap, "Best Rolling Lap"},
               {&TTrackLayerOptions::Compare2Laps, "Compare Map"}};
  for (const Case& C : Cases) {
    // The flags keep their values between cases, so all four are cleared before one is set through
    // the member pointer.
    R->LayerOptions.VsBestLap = R->LayerOptions.VsBestSplits = R->LayerOptions.VsBestRollingLap = false;
    R->LayerOptions.Compare2Laps = false;
    R->LayerOptions.*C.Type = true;
    Redraw();
    EXPECT_EQ(LastCaption(), C.Caption);
  }
}

TEST_F(AnalysisMapTest, TeamCarWithoutALapShowsTheDefaultDisplay) {
  // Only the team car's copy loses its laps. The fallback must draw the track even though the
  // Default option is off.
  TeamCarInfo.BestLap = TeamCarInfo.BestSectors = TeamCarInfo.BestRollingLap = TLapTimes{};
  struct Case {
    bool TTrackLayerOptions::*Type;
    const char* Caption;
  } Cases[] = {{&TTrackLayerOptions::VsBestLap, "Best LapTimes: Car #7 data not available."},
               {&TTrackLayerOptions::VsBestSplits, "Best Splits: Car #7 data not available."},
               {&TTrackLayerOptions::VsBestRollingLap, "Best Rolling Lap: Car #7 data not available."}};
  for (const Case& C : Cases) {
    R->LayerOptions.VsBestLap = R->LayerOptions.VsBestSplits = R->LayerOptions.VsBestRollingLap = false;
    R->LayerOptions.*C.Type = true;
    Redraw();
    EXPECT_EQ(LastCaption(), C.Caption);
    EXPECT_EQ(BandAt(10), R->Look.TrackColor);
  }
}

TEST_F(AnalysisMapTest, VsBestSplitsComparesWithTheOptimalLapOrTheLeader) {
  R->LayerOptions.VsBestSplits = true;
  Redraw();
  EXPECT_EQ(LastCaption(), "Best Splits: Car #7 (64.400) vs. Optimal Lap (63.000)");
  // The same display now takes the car in position 1 of PositionOrder as its reference instead of
  // SessionBestSectors.
  R->Analysis.VsP1 = true;
  Redraw();
  EXPECT_EQ(LastCaption(), "Best Splits: Car #7 (64.400) vs. P1 - #12 (64.000)");
}

TEST_F(AnalysisMapTest, SummaryWithOnlyTheOptimalLapDrawsTheTrackColour) {
  R->LayerOptions.Summary = true;
  // Leaves just the placeholder entry, so there is no car in the order to summarise.
  PositionOrder.resize(1);
  Redraw();
  EXPECT_EQ(Captions.front(), "Summary");
  EXPECT_EQ(BandAt(10), R->Look.TrackColor);
  KeepOnFailure(R->TrackLayer, "summary_only");
}

TEST_F(AnalysisMapTest, SummaryReportsTablesWhoseLabelIsMissing) {
  R->LayerOptions.Summary = true;
  R->LayerOptions.HideSpeedTraps = true;
  TeamCarNumbers = "7,12";  // 12 is the reference as well
  Redraw();
  // X1 starts before the line: no label, so S3's table finds X1's place taken.
  ASSERT_FALSE(Captions.empty());
  EXPECT_NE(std::find(Captions.begin(), Captions.end(), "Error drawing Analysis Data, label count does not match"),
            Captions.end());
  // S3 is section 3 but label 2, because X1 received no label; this shift is what the error
  // caption reports.
  ASSERT_EQ(AnalysisLabels().size(), 3u);
  EXPECT_EQ(AnalysisLabelText(2), "S3");
  EXPECT_EQ(Captions.front(), "Summary vs Best Lap");
  // The bands show the first team car (7) against the reference (12).
  EXPECT_EQ(BandAt(10), DeltaR1);
  KeepOnFailure(R->TrackLayer, "summary");
}

TEST_F(AnalysisMapTest, SummaryWithExactlyTwoLapsIsAgainstTheBestSplits) {
  R->LayerOptions.Summary = true;
  // The summary's caption must come first even with a second display switched on.
  R->LayerOptions.VsBestLap = true;
  Redraw();
  EXPECT_EQ(Captions.front(), "Summary vs Best Splits");
}

// The printed map.
class PrintedAnalysisMapTest : public AnalysisMapTest {
 protected:
  // The page map into a 600 dpi page image.
  QImage PrintPage() {
    // The page has the pixel size of the screen image, so the tests can use the same coordinates
    // on paper as on screen.
    TImagePrintJob Job(QSize(kWidth, kHeight), 600);
    Job.BeginDoc("map");
    QPainter& C = Job.Canvas();
    C.setFont(R->Look.MapFont);
    DrawComparisonMap(*R, C, 0, 0, kWidth, kHeight);
    Job.EndDoc();
    return Job.Pages().empty() ? QImage() : Job.Pages().front();
  }
  // How many rows of column x are of the colour, around the track row.
  static int Thickness(const QImage& Page, int x, TColor Color) {
    int n = 0;
    for (int y = 120; y < 180; ++y)
      if (FromQColor(Page.pixelColor(x, y)) == Color) ++n;
    return n;
  }
};

TEST_F(PrintedAnalysisMapTest, WhiteTrackPrintsBlackWithAScaledPen) {
  R->LayerOptions.Default = true;
  R->Look.TrackColor = 0xFFFFFF;
  R->Look.TrackWidth = 5;
  const QImage Page = PrintPage();
  ASSERT_FALSE(Page.isNull());
  // Black is used for the print only; the screen's colour has to be back afterwards.
  EXPECT_EQ(R->Look.TrackColor, 0xFFFFFFu);
  EXPECT_FALSE(View.Resizing);
  EXPECT_GT(Thickness(Page, 150, 0x000000), 5);
  KeepOnFailure(Page, "white");
}

TEST_F(PrintedAnalysisMapTest, NothingToDrawOrNowhereToDraw) {
  R->LayerOptions.Default = true;
  R->TargetImage = nullptr;
  PrintPage();
  EXPECT_EQ(LastCaption(), "No where to draw.");
  R->TargetImage = &Target;
  View.TrackScreenPoints.clear();
  const QImage Page = PrintPage();
  EXPECT_EQ(Thickness(Page, 150, 0xC0C0C0), 0);
  // Fit runs again after the points were cleared above, so that the Resizing flag and not an empty
  // track is what stops the drawing.
  View.Resizing = true;  // a screen redraw in progress
  Fit();
  EXPECT_EQ(Thickness(PrintPage(), 150, 0xC0C0C0), 0);
}

TEST_F(PrintedAnalysisMapTest, SectionsAreColouredAndANegativeEndIsRepairedForTheNextPrint) {
  R->LayerOptions.VsBestLap = true;
  TrackData.TimeLines = {TimingLine("L2", 200, false)};
  // A negative end marks a distance still to be resolved. The print skips S2 but takes the end
  // from timing line L2 at 200 and sets the start to 200 - 100 = 100, ready for the next one.
  TrackData.SectionList[kS2].EndDistance = -5;
  TrackData.SectionList[kS2].EndLine = "L2";
  const QImage Page = PrintPage();
  EXPECT_GT(Thickness(Page, 50 + 5, DeltaR1), 0);    // S1
  EXPECT_EQ(Thickness(Page, 50 + 110, DeltaR2), 0);  // S2 is left out this time
  EXPECT_DOUBLE_EQ(TrackData.SectionList[kS2].EndDistance, 200);
  // Compared with a tolerance because the length passes through miles and back.
  EXPECT_NEAR(TrackData.SectionList[kS2].StartDistance, 100, 1e-9);
  EXPECT_EQ(LastCaption(), "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
  KeepOnFailure(Page, "sections");
}

TEST_F(PrintedAnalysisMapTest, CompareTwoCarsWithTowFilterUsesTheNonTowCaption) {
  R->LayerOptions.VsBestLap = true;
  R->Analysis.Compare2Cars = true;
  R->Analysis.RegNr1 = "7";
  R->Analysis.RegNr2 = "12";
  TowFilter = 1;
  PrintPage();
  // Put back at once, since the filter is shared with the tests that follow.
  TowFilter = 0;
  EXPECT_EQ(LastCaption(), "Best Non-Tow LapTimes: Car #7 (64.400) vs. Car #12 (64.000)");
}

TEST_F(PrintedAnalysisMapTest, RollingLapWithAShortOrderComparesWithTheFirstCar) {
  R->LayerOptions.VsBestRollingLap = true;
  // Only position 1 remains, pointing at car 12, yet the reference becomes the first entry of the
  // car list, which is car 7 itself.
  PositionOrder.resize(2);
  PrintPage();
  EXPECT_EQ(LastCaption(), "Best Rolling Lap: Car #7 (64.400) vs. P1 - Car #7 (64.400)");
}

TEST_F(PrintedAnalysisMapTest, PrintsIntoARealPdf) {
  QTemporaryDir Dir;
  const QString File = Dir.filePath("map.pdf");
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setResolution(600);
  Printer.setOutputFileName(File);
  R->LayerOptions.VsBestSplits = true;
  {
    // The inner scope ends the job before the file is read and before the printer it uses goes
    // away.
    TPrinterJob Job(Printer);
    ASSERT_TRUE(Job.BeginDoc("map"));
    QPainter& C = Job.Canvas();
    C.setFont(R->Look.MapFont);
    DrawComparisonMap(*R, C, 0, 0, kWidth, kHeight);
    EXPECT_TRUE(Job.EndDoc());
  }
  QFile Pdf(File);
  ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(Pdf.read(4) == "%PDF");
  EXPECT_EQ(LastCaption(), "Best Splits: Car #7 (64.400) vs. Optimal Lap (63.000)");
}

// The best-lap order deliberately disagrees with the lap times and with PositionOrder, so the car
// in the caption reveals which order was used. Run type R follows BestLapOrder and P follows
// PositionOrder; excluding other classes takes the first car of the team car's class from that
// order.
TEST_F(AnalysisMapTest, VsBestLapReferenceByRunTypeAndClass) {
  R->LayerOptions.VsBestLap = true;
  // Best-lap order: 3 (index 2) ahead of 12 (index 1).
  BestLapOrder = {TScoreboard{}, TScoreboard{2, 0}, TScoreboard{1, 0}, TScoreboard{0, 0}};
  struct Case {
    const char* RunType;
    bool Exclude;
    int32_t OverallRank;
    const char* Caption;
  } Cases[] = {
      {"R", false, 3, "Best LapTimes: Car #7 (64.400) vs. Car #3 (65.200)"},
      {"R", false, 1, "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)"},  // the team car leads: position 2
      {"R", true, 3, "Best LapTimes: Car #7 (64.400) vs. Car #3 (65.200)"},    // the first GT car
      {"P", false, 3, "Best LapTimes: Car #7 (64.400) vs. Car #12 (64.000)"},  // the overall order
      {"P", true, 3, "Best LapTimes: Car #7 (64.400) vs. Car #7 (64.400)"},    // its own class's first: itself
  };
  ClassList.resize(1);
  ClassList[0].Name = "GT";
  for (const Case& C : Cases) {
    ViewSession.RunType = C.RunType;
    ExcludeOtherClasses = C.Exclude;
    // Points at the GT entry of ClassList, the class of cars 7 and 3 but not of car 12.
    TeamCarInfo.ClassIndex = 0;
    TeamCarInfo.OverallRank = C.OverallRank;
    Redraw();
    EXPECT_EQ(LastCaption(), C.Caption) << C.RunType << C.Exclude << C.OverallRank;
  }
  ExcludeOtherClasses = 0;
}

TEST_F(AnalysisMapTest, SummaryRepairsANegativeEndFromItsEndLine) {
  R->LayerOptions.Summary = true;
  TrackData.TimeLines = {TimingLine("L2", 200, false)};
  TrackData.SectionList[kS2].EndDistance = -5;
  TrackData.SectionList[kS2].EndLine = "L2";
  Redraw();
  EXPECT_EQ(BandAt(110), 0x000000u);  // no band this time
  EXPECT_DOUBLE_EQ(TrackData.SectionList[kS2].EndDistance, 200);
  EXPECT_NEAR(TrackData.SectionList[kS2].StartDistance, 100, 1e-9);
  // The second redraw starts from the repaired distances, so S2 now covers metre 110.
  Redraw();
  EXPECT_NE(BandAt(110), 0x000000u);
}
