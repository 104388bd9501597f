// The live sections and fastest splits grids without a screen: the column
// set, the row texts with their markers, the cell looks and the fastest
// splits rows, on a small model of two sections.

#include <gtest/gtest.h>

#include <clocale>

#include "windows/livesections/core/LiveSections.h"
#include "model/DerivedState.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveLaps.h"
#include "model/LiveModel.h"
#include "model/LiveOrders.h"
#include "model/LiveSessionRecord.h"
#include "model/LiveTrack.h"
#include "model/LiveView.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"

namespace {

const char* const kFLT = "\xC2\xB1 FLT";
const char* const kP1 = "\xC2\xB1 P1";

int32_t Width(std::string_view T) { return int32_t(T.size()) * 6; }

class LiveSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_NUMERIC, "C");
    ResetLiveModel();
    LiveSession.TimeFactor = 1;
    LiveSession.Decimals = 3;
    LiveSession.RunType = "P";
    LiveSession.TrackStatus = "G";
    LiveSession.TrackLength = 2.5;
    LiveSession.ElapsedSeconds = 600;
    TrackData.Length = 2.5;
    TrackData.ControlLine = "SF";
    for (TArrayOfScoreboard* O : {&PositionOrder, &BestLapOrder, &ClassOrder, &CombinedOrder}) O->assign(1, {});
    O.Columns.HideDeltas = false;
    O.BasicFieldsOnly = false;
  }
  void TearDown() override { ResetLiveModel(); }

  void Sections(bool Any = true) {
    TrackData.SectionList.clear();
    if (Any) {
      TSectionData S1{};
      S1.Name = "S1";
      S1.SectionType = "S";
      S1.Length = 1.0;
      S1.EndLine = "I1";
      S1.EndDistance = 1600;
      TSectionData S2 = S1;
      S2.Name = "S2";
      S2.EndLine = "SF";
      S2.EndDistance = 4023;
      S2.Length = 1.5;
      TrackData.SectionList = {S1, S2};
    }
    TrackData.Sections = int32_t(TrackData.SectionList.size());
  }
  // Rebuild and size as start-up does.
  void Build() {
    SetupLiveSectionsColumns(G, true, O);
    SizeLiveSectionsColumns(G, TSizeSender::None, O, Width, 13);
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> T;
    for (const auto& C : G.Layout.Columns) T.push_back(C.Title);
    return T;
  }
  int32_t WidthOf(const char* Title) const { return G.ColWidth(G.Find(Title)); }
  std::string Text(const char* Title, int32_t Row = 1) const { return G.Cell(G.Find(Title), Row); }

  // A car on lap 3 (2 completed) with section times on laps 1 to 3.
  static TCompetitorInfo Car(const std::string& Number = "7") {
    TCompetitorInfo C{};
    C.Number = C.CarNumber = Number;
    C.ClassIndex = -1;
    C.Status = "Active";
    C.Rank = 1;
    C.Laps = 2;
    C.LapTimes.resize(4);
    for (int L = 1; L <= 3; ++L) C.LapTimes[size_t(L)].Sections.resize(2);
    return C;
  }
  static void SetSection(TCompetitorInfo& C, int Lap, int J, int32_t Time, int32_t End) {
    auto& S = C.LapTimes[size_t(Lap)].Sections[size_t(J)];
    S.SectionTime = Time;
    S.ElapsedTime = End;
  }

  TLiveSectionsOptions O;
  TLiveGrid G;
};

// ---- Columns ---------------------------------------------------------------

TEST_F(LiveSectionsTest, DefaultColumnSetPerSession) {
  struct Case {
    bool Sections;
    bool Oval;
    std::string RunType;
    std::vector<std::string> Expected;
  };
  const std::vector<std::string> Head = {"P",  "Nr",  "Name", "Time",     "Proj.", "P+",
                                         kFLT, "Gap", "FL",   "FastTime", "Lap",   kP1};
  const auto With = [&](std::vector<std::string> Tail) {
    std::vector<std::string> T = Head;
    T.insert(T.end(), Tail.begin(), Tail.end());
    return T;
  };
  const Case Cases[] = {
      {false, false, "P", With({"Rolling"})},
      {false, true, "Q", With({"QTotal+", "Rolling"})},
      {false, true, "R", With({"Rolling"})},
      {true, false, "P", With({"Rolling", "S1", "DS1", "S2", "DS2"})},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.RunType + (C.Oval ? " oval" : ""));
    Sections(C.Sections);
    TrackData.OvalTrack = C.Oval;
    LiveSession.RunType = C.RunType;
    G = {};
    Build();
    EXPECT_EQ(Titles(), C.Expected);
    EXPECT_EQ(WidthOf("P+") == 0, C.RunType == "R");
  }
}

TEST_F(LiveSectionsTest, ShowAsSpeedRenamesAndRestoresTitles) {
  Sections();
  Build();
  const auto Before = Titles();
  O.Columns.AllAsSpeed = true;
  SetupLiveSectionsColumns(G, false, O);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"P", "Nr", "Name", "LapSpeed", "Proj.*", "P+", kFLT, "Gap", "FL",
                                                "FastSpeed", "Lap", kP1, "Rolling*", "S1*", "DS1", "S2*", "DS2"}));
  O.Columns.AllAsSpeed = false;
  SetupLiveSectionsColumns(G, false, O);
  EXPECT_EQ(Titles(), Before);
}

TEST_F(LiveSectionsTest, SizingRules) {
  Sections(false);
  Build();
  // An empty title from a layout disappears and the others close up.
  G.Layout.Columns.insert(G.Layout.Columns.begin() + 3, TColumnEntry{"", 40});
  SizeLiveSectionsColumns(G, TSizeSender::None, O, Width, 13);
  EXPECT_EQ(G.Title(3), "Time");
  // Basic fields only hides the lap and time columns; unchecking gives the
  // time width back.
  O.BasicFieldsOnly = true;
  SizeLiveSectionsColumns(G, TSizeSender::BasicFieldsOnly, O, Width, 13);
  for (const char* T : {"FL", "Lap", "Time", "FastTime"}) EXPECT_EQ(WidthOf(T), 0) << T;
  // So are the oval qualifying total and the speed forms.
  for (bool AsSpeed : {false, true}) {
    TLiveGrid Oval;
    TLiveSectionsOptions S = O;
    S.QualifyingOval = true;
    S.Columns.AllAsSpeed = AsSpeed;
    SetupLiveSectionsColumns(Oval, true, S);
    SizeLiveSectionsColumns(Oval, TSizeSender::BasicFieldsOnly, S, Width, 13);
    for (const char* T : AsSpeed ? std::vector<const char*>{"LapSpeed", "FastSpeed"}
                                 : std::vector<const char*>{"QTotal+", "Time", "FastTime"}) {
      ASSERT_GE(Oval.Find(T), 0) << T;
      EXPECT_EQ(Oval.ColWidth(Oval.Find(T)), 0) << T;
    }
    EXPECT_GT(Oval.ColWidth(Oval.Find("Gap")), 0);
  }
  O.BasicFieldsOnly = false;
  SizeLiveSectionsColumns(G, TSizeSender::BasicFieldsOnly, O, Width, 13);
  EXPECT_EQ(WidthOf("FL"), Width("000") + 10);
  EXPECT_EQ(WidthOf("Time"), Width("0:00.0000") + 5);
  // Decimals outside 0 to 4 size like 4.
  EXPECT_EQ(TimeWidthForDigits(7, Width), TimeWidthForDigits(4, Width));
  EXPECT_EQ(TimeWidthForDigits(1, Width), Width("0:00.0") + 5);
}

// The time columns and the columns the fastest splits grid labels above
// them are never narrower than their texts; a hidden column stays hidden.
TEST_F(LiveSectionsTest, TimeColumnsHoldTheirTexts) {
  Sections(false);
  Build();
  const int32_t Time = TimeWidthForDigits(O.Digits, Width);
  for (const char* T : {"Proj.", "Time", "FastTime", "Rolling", kFLT, kP1, "Gap"}) EXPECT_GE(WidthOf(T), Time) << T;
  EXPECT_GE(WidthOf(kP1), Width("P1 Time") + 5);
  G.Layout.Columns[size_t(G.Find("Proj."))].Width = 0;
  SizeLiveSectionsColumns(G, TSizeSender::None, O, Width, 13);
  EXPECT_EQ(WidthOf("Proj."), 0);
}

// Moving a column changes nothing but its place: title, width and cells go
// with it, the others close up, and the columns are found by title after.
TEST_F(LiveSectionsTest, MovedColumnKeepsItsTitleWidthAndCells) {
  Sections();
  Build();
  const int32_t S1 = G.Find("S1");
  G.Layout.Columns[size_t(S1)].Width = 77;
  G.Paint(S1, 1, "19.500");
  G.Paint(G.Find("Nr"), 1, "7");
  G.MoveColumn(S1, 1);
  EXPECT_EQ(G.Title(1), "S1");
  EXPECT_EQ(G.Title(2), "Nr");
  EXPECT_EQ(G.Layout.NrCol, 2);
  EXPECT_EQ(WidthOf("S1"), 77);
  EXPECT_EQ(Text("S1"), "19.500");
  EXPECT_EQ(Text("Nr"), "7");
  G.MoveColumn(1, S1);  // back again
  EXPECT_EQ(G.Find("S1"), S1);
  EXPECT_EQ(Text("S1"), "19.500");
  const auto Before = Titles();
  G.MoveColumn(-1, 2);
  G.MoveColumn(0, int32_t(Before.size()));
  EXPECT_EQ(Titles(), Before);
  // The fastest splits columns follow the live ones.
  G.MoveColumn(G.Find("Name"), 0);
  TTextGrid F;
  SetupFastestSplitsColumns(F, G, O);
  EXPECT_EQ(F.Cell(0, 0), "FASTEST");
  EXPECT_EQ(F.Cell(0, 1), "OPTIMAL LAP");
  EXPECT_EQ(F.Cell(1, 1), "SPL");  // "P" now stands second
}

// A layout file's titles and widths go onto the columns the grid has, each
// key that is missing keeping the column's value; the column count stays
// (a layout with more columns brings only as many), "Nr" is found again and
// the digits are read, each kept without its key.
TEST_F(LiveSectionsTest, LayoutFileTitlesAndWidthsOnTheExistingColumns) {
  Build();
  const auto Before = G.Layout.Columns;
  ASSERT_GT(Before.size(), 4u);
  const std::string Last = std::to_string(Before.size() - 1), Past = std::to_string(Before.size());
  IniFile Ini;
  Ini.LoadFromString("[LiveSections]\nDigits=2\nColumnTitle_0=Nr\nColumnWidth_0=31\nColumnTitle_1=P\n"
                     "ColumnWidth_2=0\nColumnTitle_" + Last + "=Pace\nColumnTitle_" + Past + "=Extra\n"
                     "ColumnWidth_" + Past + "=50\n[Reports]\nDigits=1\n");
  G.Paint(1, 1, "7");
  int32_t Live = 4, Reports = 4;
  LoadGridLayout(Ini, G, Live, Reports);
  EXPECT_EQ(Live, 2);
  EXPECT_EQ(Reports, 1);
  ASSERT_EQ(G.Layout.Columns.size(), Before.size());
  EXPECT_EQ(G.Title(0), "Nr");
  EXPECT_EQ(G.ColWidth(0), 31);
  EXPECT_EQ(G.Title(1), "P");
  EXPECT_EQ(G.ColWidth(1), Before[1].Width);  // no width key
  EXPECT_EQ(G.Title(2), Before[2].Title);     // no title key
  EXPECT_EQ(G.ColWidth(2), 0);
  EXPECT_EQ(G.Title(3), Before[3].Title);
  EXPECT_EQ(G.ColWidth(3), Before[3].Width);
  EXPECT_EQ(G.Title(int32_t(Before.size()) - 1), "Pace");
  EXPECT_EQ(G.Layout.NrCol, 0);
  // The rows are written again by the next refresh.
  EXPECT_EQ(G.At(1, 1), nullptr);
  // A file without the keys changes nothing.
  const auto Loaded = G.Layout.Columns;
  IniFile Empty;
  LoadGridLayout(Empty, G, Live, Reports);
  EXPECT_EQ(Live, 2);
  EXPECT_EQ(Reports, 1);
  EXPECT_EQ(G.Layout.Columns, Loaded);
}

// ---- Rows ------------------------------------------------------------------

class LiveRowsTest : public LiveSectionsTest {
 protected:
  void SetUp() override {
    LiveSectionsTest::SetUp();
    Sections();
    Build();
  }
  void Refresh(TCompetitorInfo& C, int32_t Row = 1) {
    ViewSession = LiveSession;
    const TLiveRowContext X = MakeLiveRowContext(ModelViewUnderLock(), O);
    RefreshLiveSectionsRow(G, C, "", Row, X);
  }
};

TEST_F(LiveRowsTest, ProjectionTextsByCarState) {
  struct Case {
    const char* Name;
    std::string Status;
    int32_t Laps;
    std::string RunType;
    double Elapsed;
    std::string Proj, Gap;
  };
  const Case Cases[] = {
      {"in pit", "In Pit", 2, "P", 600, "", "In Pit"},
      {"race start", "Active", 0, "R", 0.5, "Pace Lap", ""},
      {"practice out lap", "Active", 0, "P", 0.5, "Out Lap", ""},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    TCompetitorInfo C = Car();
    C.Status = K.Status;
    C.Laps = K.Laps;
    C.LiveGapToAhead = "x";
    if (K.Status == "Active") C.LiveGapToAhead = "";
    SetSection(C, K.Laps + 1, 0, 30000, 0);
    LiveSession.RunType = K.RunType;
    LiveSession.ElapsedSeconds = K.Elapsed;
    G.Rows.clear();
    Refresh(C);
    EXPECT_EQ(Text("Proj."), K.Proj);
    if (!K.Gap.empty()) {
      EXPECT_EQ(Text("Gap"), K.Gap);
    }
    EXPECT_EQ(Text(kFLT), "");
  }
}

TEST_F(LiveRowsTest, HoldTimeShowsLastLapWithMarkers) {
  TCompetitorInfo C = Car();
  C.BestLap.LapTime = 90000;
  C.FastTime = 90000;
  C.LapTime = 91234;
  C.ProjectedLapTime = 89000;
  C.LiveDelta = -500;
  C.ElapsedTime = 598000;
  SetSection(C, 3, 0, 30000, 590000);
  O.HoldTime = 5000;
  Refresh(C);
  EXPECT_EQ(Text("Proj."), "*91.234");
  EXPECT_EQ(Text(kFLT), "*-0.500");
  C.ElapsedTime = 500000;
  Refresh(C);
  EXPECT_EQ(Text("Proj."), "*89.000");
}

TEST_F(LiveRowsTest, SectionDeltasAgainstReferences) {
  struct Case {
    const char* Name;
    bool Percent, VsBestSplits, NoReference;
    int32_t Time, Ref, SessionBest;
    std::string S, D;
  };
  const Case Cases[] = {
      {"percent", true, false, false, 19500, 20000, 0, "*19.500", "*-2.500"},
      {"equal to reference", false, false, false, 20000, 20000, 0, "*20.000", ""},
      {"equal to session best", false, true, false, 20000, 25000, 20000, "**20.000", ""},
      {"slower", false, false, false, 21000, 20000, 0, "21.000", "1.000"},
      {"no reference", false, false, true, 19500, 20000, 0, "19.500", ""},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    O.DeltaPercentage = K.Percent;
    O.VsBestLap = !K.VsBestSplits && !K.NoReference;
    O.VsBestSplits = K.VsBestSplits;
    TCompetitorInfo C = Car();
    C.BestLap.Sections.resize(2);
    C.BestLap.Sections[0].SectionTime = K.Ref;
    SessionBestSectors.Sections.assign(2, {});
    SessionBestSectors.Sections[0].SectionTime = K.SessionBest;
    SetSection(C, 3, 0, K.Time, 599000);
    G.Rows.clear();
    Refresh(C);
    EXPECT_EQ(Text("S1"), K.S);
    EXPECT_EQ(Text("DS1"), K.D);
  }
}

TEST_F(LiveRowsTest, PositionAndLapCells) {
  TCompetitorInfo C = Car();
  C.Rank = 5;
  C.PlacesGained = 3;
  C.PPlusBase = 4;
  C.QRollingLaps = 0;
  C.Live.LastTimeLine = 2;
  LiveSession.QRollingLaps = 3;
  SetSection(C, 3, 0, 30000, 599000);
  for (const auto& [Flag, Lap] : std::vector<std::pair<std::string, std::string>>{
           {"G", "3"}, {"Y", "3"}, {"K", "3"}, {"C", "3"}, {"R", "3"}, {"W", "3"}, {"F", "2"}, {"U", "2"}}) {
    LiveSession.TrackStatus = Flag;
    Refresh(C);
    EXPECT_EQ(Text("Lap"), Lap) << Flag;
  }
  EXPECT_EQ(Text("P+"), "*4-3");
  C.PlacesGained = 0;
  Refresh(C);
  EXPECT_EQ(Text("P+"), "");
}

// The last section (ending on the control line) keeps the completed lap's
// value; the others wait blank for the new lap, with the option on or off.
TEST_F(LiveRowsTest, NewLapKeepsControlLineSection) {
  for (bool Clear : {true, false}) {
    SCOPED_TRACE(Clear);
    O.ClearSectionsOnNewLap = Clear;
    TCompetitorInfo C = Car();
    C.FastTime = 90000;
    C.ElapsedTime = 599000;
    SetSection(C, 2, 0, 30000, 560000);
    SetSection(C, 2, 1, 60000, 599000);
    G.Rows.clear();
    G.Paint(G.Find("S1"), 1, "old");
    Refresh(C);
    EXPECT_EQ(Text("S1"), "");
    EXPECT_EQ(Text("S2"), "60.000");
    const TLiveCell* Cell = G.At(G.Find("S2"), 1);
    ASSERT_NE(Cell, nullptr);
    EXPECT_EQ(Cell->Bar, !Clear);
  }
}

// "Hide Sections" with more than two sections blanks the section cells the
// row showed before; the car's own cells are written again.
TEST_F(LiveRowsTest, HideSectionsBlanksTheSectionStrip) {
  TSectionData S3 = TrackData.SectionList[0];
  S3.Name = "S3";
  S3.EndLine = "I2";
  TrackData.SectionList.insert(TrackData.SectionList.begin() + 1, S3);
  TrackData.Sections = 3;
  Build();
  TCompetitorInfo C = Car();
  for (auto& L : C.LapTimes) L.Sections.resize(3);
  SetSection(C, 3, 0, 30000, 599000);
  Refresh(C);
  EXPECT_EQ(Text("S1"), "30.000");
  O.HideSections = true;
  Refresh(C);
  EXPECT_EQ(Text("S1"), "");
  EXPECT_EQ(Text("Nr"), "7");
  EXPECT_EQ(Text("P"), "1");
}

// ---- Painting --------------------------------------------------------------

TEST_F(LiveRowsTest, CellLooks) {
  LiveCompetitors.push_back(Car("12"));
  TGridPaintSettings S;
  S.GridColor = 0x00FFFFFF;
  S.GridFontColor = 0;
  struct Case {
    const char* Title;
    std::string Text, RunType;
    TColor Background, Font;
    std::string Shown;
  };
  const Case Cases[] = {
      {kP1, "-0.500", "P", S.SessionBestColor, 0x00FFFFFF, "-0.500"},
      {kP1, "0.500", "P", S.GridColor, 0, "0.500"},
      {"Proj.", "*89.000", "P", S.PersonalBestColor, 0, "89.000"},
      {"Proj.", "**89.000", "P", S.PersonalBestColor, 0x000000FF, "89.000"},
      {"Proj.", "*+89.000", "P", S.SessionBestColor, 0x00FFFFFF, "89.000"},
      {"S1", "Y*19.500", "P", 0x0000FFFF, 0x000000FF, "19.500"},
      {"S1", "**19.500", "P", S.SessionBestColor, 0x00FFFFFF, "19.500"},
      {"Gap", "**1.2", "R", 0x00E6E0B0, 0, "1.2"},
      {"Gap", "*1.2", "R", S.LappedCarColor, 0, "1.2"},
      {"Gap", "**1.2", "P", S.SessionBestColor, 0x00FFFFFF, "1.2"},
      {"Lap", "**3", "R", 0x00E6E0B0, 0, "3"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(std::string(K.Title) + " " + K.Text);
    LiveSession.RunType = K.RunType;
    TLivePaintInput In;
    In.Cells = &G;
    In.Col = G.Find(K.Title);
    In.Row = 1;
    In.Text = K.Text;
    In.CarNumber = "12";
    const TGridCellStyle L = PaintLiveSectionsCell(In, S);
    EXPECT_EQ(L.Background, K.Background);
    EXPECT_EQ(L.TextColor, K.Font);
    EXPECT_EQ(L.Text, K.Shown);
  }
  // A number with the flag letter: white on black without the letter.
  TLivePaintInput In;
  In.Cells = &G;
  In.Col = G.Find("Nr");
  In.Row = 1;
  In.Text = "12K";
  In.CarNumber = "12";
  TGridCellStyle L = PaintLiveSectionsCell(In, S);
  EXPECT_EQ(L.Text, "12");
  EXPECT_EQ(L.Background, 0x00000000u);
  EXPECT_EQ(L.TextColor, 0x00FFFFFFu);
  // Title cells of hidden columns are not painted.
  In.Row = 0;
  In.Col = G.Find("P+");
  G.Layout.Columns[size_t(In.Col)].Width = 0;
  EXPECT_FALSE(PaintLiveSectionsCell(In, S).Draw);
}

// ---- Fastest splits --------------------------------------------------------

class FastestSplitsTest : public LiveRowsTest {
 protected:
  // The feed drain's derived state, then the window's refresh.
  void Refresh() {
    UpdateDerivedState(O.TeamCars);
    SetupFastestSplitsColumns(F, G, O);
    RefreshFastestSplitsGrid(ModelViewUnderLock(), F, G, O);
  }
  std::string At(const char* Title, int32_t Row) const { return F.Cell(G.Find(Title), Row); }
  TTextGrid F;
};

TEST_F(FastestSplitsTest, GapThresholdReferences) {
  TCompetitorInfo P1 = Car("1");
  P1.BestLap.LapTime = 100000;
  LiveCompetitors.push_back(P1);
  PositionOrder = {{}, {0, 0}};
  struct Case {
    double Threshold;
    std::string Title, Row4, Row5;
  };
  const Case Cases[] = {
      {1.05, "105%", "105.000", "5.000"},
      {10, "Threshold", "10.000", "-90.000"},
      {0.9, "90%", "", ""},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Threshold);
    O.DiffThreshold = K.Threshold;
    Refresh();
    EXPECT_EQ(At("Gap", 0), K.Title);
    EXPECT_EQ(At("Gap", 4), K.Row4);
    EXPECT_EQ(At("Gap", 5), K.Row5);
  }
}

TEST_F(FastestSplitsTest, RaceP1IsTheBestLapNotTheLeader) {
  TCompetitorInfo Leader = Car("1"), Fast = Car("2");
  Leader.BestLap.Driver = "LEADER";
  Fast.BestLap.Driver = "FASTEST";
  LiveCompetitors = {Leader, Fast};
  PositionOrder = {{}, {0, 0}, {1, 0}};
  BestLapOrder = {{}, {1, 0}, {0, 0}};
  for (const auto& [RunType, Driver] :
       std::vector<std::pair<std::string, std::string>>{{"R", "FASTEST"}, {"P", "LEADER"}}) {
    LiveSession.RunType = RunType;
    Refresh();
    EXPECT_EQ(At("Name", 4), Driver) << RunType;
  }
  // With "Exclude Other Classes" and the team car's class known, P1 is that
  // class's leader.
  TCompetitorInfo ClassLeader = Car("3"), Team = Car("4");
  ClassLeader.BestLap.Driver = "CLASS";
  ClassLeader.ClassIndex = Team.ClassIndex = 0;
  LiveCompetitors.push_back(ClassLeader);
  LiveCompetitors.push_back(Team);
  ClassList.assign(1, {});
  ClassList[0].LeaderIndex = 2;
  O.TeamCars = "4";
  LiveSession.RunType = "R";
  ExcludeOtherClasses = 1;
  Refresh();
  EXPECT_EQ(At("Name", 4), "CLASS");
  ExcludeOtherClasses = 0;
  Refresh();
  EXPECT_EQ(At("Name", 4), "FASTEST");
}

TEST_F(FastestSplitsTest, TeamCarRows) {
  SessionBestSectors.Sections.assign(2, {});
  SessionBestSectors.Sections[0].SectionTime = 20000;
  SessionBestSectors.Sections[1].SectionTime = 60000;
  // No team car: only the references, "P" row 7 reads 0.
  Refresh();
  EXPECT_EQ(At("S1", 1), "20.000");
  for (int R : {2, 3, 5, 6, 7}) EXPECT_EQ(At("S1", R), "") << R;
  EXPECT_EQ(At("P", 7), "0");
  // A team car on lap 3 that has run S1 but not S2; S2 of lap 2 ended long ago.
  TCompetitorInfo T = Car("7");
  T.FastTime = T.LapTime = 90000;
  T.BestSectors.Sections.assign(2, {});
  T.BestSectors.Sections[0].SectionTime = 20000;
  T.BestSectors.Sections[0].SectionRank = 2;
  T.BestSectors.Sections[1].SectionTime = 61000;
  SetSection(T, 3, 0, 20500, 599000);
  SetSection(T, 2, 1, 61000, 500000);
  LiveCompetitors.push_back(T);
  TeamCarInfo.Number = "7";
  O.Columns.HideDeltas = true;
  Refresh();
  EXPECT_EQ(At("S1", 2), "");  // equal to the optimal reference
  EXPECT_EQ(At("S1", 3), "2");
  EXPECT_EQ(At("S1", 7), "20.500");
  EXPECT_EQ(At("S2", 1), "60.000");
  for (int R : {2, 3, 5, 6, 7}) EXPECT_EQ(At("S2", R), "") << R;
  EXPECT_EQ(At("P", 7), "1");
}

// A team car of the settings list that was not in the field when the list
// was taken up is found by the refresh once it runs.
TEST_F(FastestSplitsTest, TeamCarOfTheListFoundOnceItRuns) {
  SessionBestSectors.Sections.assign(2, {});
  SessionBestSectors.Sections[0].SectionTime = 20000;
  O.TeamCars = "7,12";
  Refresh();
  EXPECT_EQ(TeamCarIndex, -1);
  EXPECT_EQ(At("Nr", 2), "");
  TCompetitorInfo T = Car("7");
  T.LastName = "Team";
  T.BestSectors.Sections.assign(2, {});
  T.BestSectors.Sections[0].SectionTime = 20400;
  T.BestSectors.Sections[0].SectionRank = 3;
  SetSection(T, 3, 0, 20500, 599000);
  LiveCompetitors.push_back(Car("1"));
  LiveCompetitors.push_back(T);
  Refresh();
  EXPECT_EQ(TeamCarIndex, 1);
  EXPECT_EQ(TeamCarInfo.Number, "7");
  EXPECT_EQ(At("Nr", 2), "7");
  EXPECT_EQ(At("Name", 2), "Team");
  EXPECT_EQ(At("S1", 3), "3");
  EXPECT_EQ(At("S1", 7), "20.500");
}

// The window's refresh reads the team car the feed drain left and writes
// nothing of the model: a refresh alone leaves TeamCarIndex and TeamCarInfo
// as they were and a car without its gap text without one; the drain's
// derived state sets the team car, and the next refresh shows it. With the
// team car's class known, the class bests are filled by the drain, not by
// the refresh.
TEST_F(FastestSplitsTest, RefreshLeavesTheModelToTheDrain) {
  SessionBestSectors.Sections.assign(2, {});
  SessionBestSectors.Sections[0].SectionTime = 20000;
  TCompetitorInfo Leader = Car("1"), T = Car("7");
  T.LastName = "Team";
  Leader.ClassIndex = T.ClassIndex = 0;
  for (TCompetitorInfo* C : {&Leader, &T}) {
    C->BestSectors.Sections.assign(2, {});
    C->BestSectors.Sections[0].SectionTime = 20400;
    C->BestSectors.Sections[1].SectionTime = 60400;
    C->BestSectors.LapTime = 80800;
  }
  SetSection(T, 3, 0, 20500, 599000);
  LiveCompetitors = {Leader, T};
  PositionOrder = {{}, {0, 0}, {1, 0}};
  ClassList.assign(1, {});
  ClassList[0].LeaderIndex = 0;
  ExcludeOtherClasses = 1;
  O.TeamCars = "7";
  TLiveGrid Live = G;
  SetupFastestSplitsColumns(F, G, O);
  const auto WindowRefresh = [&] {
    RefreshFastestSplitsGrid(ModelViewUnderLock(), F, G, O);
    ::Refresh(ModelViewUnderLock(), Live, F, O);
  };
  WindowRefresh();
  EXPECT_EQ(TeamCarIndex, -1);
  EXPECT_EQ(TeamCarInfo.Number, "");
  EXPECT_EQ(ClassList[0].BestSectors.LapTime, 0);
  EXPECT_EQ(LiveCompetitors[1].LiveGapToAhead, "");
  EXPECT_EQ(LiveCompetitors[1].LapTimes.size(), T.LapTimes.size());
  EXPECT_EQ(At("Nr", 2), "");
  UpdateDerivedState(O.TeamCars);
  EXPECT_EQ(TeamCarIndex, 1);
  EXPECT_EQ(TeamCarInfo.Number, "7");
  EXPECT_GT(ClassList[0].BestSectors.LapTime, 0);
  const TCompetitorInfo Copy = TeamCarInfo;
  WindowRefresh();
  EXPECT_EQ(TeamCarIndex, 1);
  EXPECT_EQ(TeamCarInfo.Number, Copy.Number);
  EXPECT_EQ(TeamCarInfo.LapTimes.size(), Copy.LapTimes.size());
  EXPECT_EQ(At("Nr", 2), "7");
  EXPECT_EQ(At("Name", 2), "Team");
  EXPECT_EQ(At("S1", 7), "20.500");
}

// A section without a best holds the one-hour mark: its rows stay empty
// under "m:ss.nnn" as well, instead of reading "1:00:00.000".
TEST_F(FastestSplitsTest, NoBestSectionStaysEmptyUnderMinutes) {
  ShowMinutes = 1;
  SessionBestSectors.Sections.assign(2, {});
  SessionBestSectors.Sections[0].SectionTime = 3600000;
  SessionBestSectors.Sections[1].SectionTime = 62500;
  Refresh();
  EXPECT_EQ(At("S1", 1), "");
  EXPECT_EQ(At("S1", 4), "");
  EXPECT_EQ(At("S2", 1), "1:02.500");
  ShowMinutes = 0;
}

TEST_F(FastestSplitsTest, SpeedColumnWithoutLengthShowsTimes) {
  TrackData.SectionList[0].SectionType = "T";
  TrackData.SectionList[0].Length = 0;
  SessionBestSectors.Sections.assign(2, {});
  SessionBestSectors.Sections[0].SectionTime = 20000;
  Refresh();
  EXPECT_EQ(At("S1", 1), "20.000");
  TrackData.SectionList[0].Length = 1;
  Refresh();
  EXPECT_EQ(At("S1", 1), "180.000");
}

TEST_F(FastestSplitsTest, DoubleClickCommands) {
  EXPECT_EQ(RecomputeOptimalLaps(1), "Session and Class Optimal Lap updated.");
  EXPECT_EQ(RecomputeOptimalLaps(3), "All Competitor, Session and Class Optimal Laps updated.");
  MinimumSectionTimes.assign(2, {});
  MinimumSectionTimes[0].Section = "S1";
  MinimumSectionTimes[0].SectionTime = 10000;
  Refresh();
  EXPECT_FALSE(MinimumTimePrompt(F, 2, 1));
  const auto P = MinimumTimePrompt(F, G.Find("S1"), 1);
  ASSERT_TRUE(P);
  EXPECT_EQ(P->Caption, "Set Section Minimum Time for:S1");
  EXPECT_EQ(P->Prompt, "Minimum Section Time for S1");
  EXPECT_EQ(P->Preset, "10.000");
  EXPECT_FALSE(ApplyMinimumTime(*P, "abc"));
  EXPECT_EQ(MinimumSectionTimes[0].SectionTime, 10000);
  EXPECT_TRUE(ApplyMinimumTime(*P, "12.5"));
  EXPECT_EQ(MinimumSectionTimes[0].SectionTime, 12500);
}

}  // namespace
