// The sector times log's rows read from the session database of the recorded
// Sebring session (decoded with the database open), its speed texts, header
// and rows on the in-memory spreadsheet.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>

#include "model/ModelView.h"
#include "platform/sheet/FakeSpreadsheet.h"
#include "store/SessionDatabase.h"
#include "store/SessionLogs.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "platform/db/DbTable.h"
#include "windows/spreadsheet/core/SectorAverages.h"
#include "windows/spreadsheet/core/SectorTimesLog.h"

namespace {

using TLogKind = TFakeSpreadsheet::TKind;

class SectorTimesLogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSessionModel();
    ConnectSessionStore();
    // A folder of this process's own: the sanitizer stage runs the shards
    // of this program beside each other and beside the main build's.
    const std::string Folder = ::testing::TempDir() + "sector-log-db-" + std::to_string(::getpid()) + "/";
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    ASSERT_TRUE(OpenSessionDatabase(Folder + "Sebring.abs", true));
    TRaceOptions Race;
    Race.Laps = 12;
    Race.Cars = 12;
    Race.Lines = 4;
    Race.Sections = 5;
    DecodeFeedText(RaceLogText(Race), true);
    TModelReadGuard G;
    Model = new TReportModel(CopyReportModel(G.View()));
  }
  static void TearDownTestSuite() {
    ResetSessionModel();
    delete Model;
    Model = nullptr;
  }
  void SetUp() override {
    Calc.AddFile("/w/report.ods", {"Report"});
    Calc.Connect();
    Sheet = Calc.Open("/w/report.ods")->Sheet(1);
  }
  const TFakeSpreadsheet::TCell& At(int32_t Row, int32_t Column) {
    return Calc.Book("/w/report.ods").Sheets[0].At(Row, Column);
  }
  // The first section of the track whose name the session's log holds.
  static const TReportSection& LoggedSection() {
    for (const TReportSection& S : Model->Sections)
      if (Rows(S.Name).size() > 10) return S;
    throw std::runtime_error("no logged section");
  }
  static std::vector<TSectorLogRow> Rows(const std::string& Section) {
    TModelReadGuard G;
    return ReadSectorLogRows(*SessionDatabase, Section);
  }

  static TReportModel* Model;
  TFakeSpreadsheet Calc;
  std::shared_ptr<ISheet> Sheet;
  TReportLooks Looks;
};
TReportModel* SectorTimesLogTest::Model = nullptr;

TEST(SectorTimesLogText, SpeedTextsAndCaptions) {
  struct TCase {
    double Miles;
    std::optional<int64_t> Time;
    char Separator;
    const char* Text;
  } Cases[] = {
      {2.5, 45500, '.', "197.802"},   // a 2.5-mile lap in 45.5 s
      {2.5, 45500, ',', "197,802"},   // the locale's separator
      {0.5, 10000, '.', "180.000"},   // 3 decimals always
      {3.7, 2000, '.', "6660.000"},   // 6 significant digits, then padded
      {0, 45500, '.', ""},            // no length
      {2.5, 0, '.', ""},              // no time
      {2.5, std::nullopt, '.', ""},   // a missing time
  };
  for (const auto& C : Cases)
    EXPECT_EQ(SectorLogSpeedText(C.Miles, C.Time, 1, C.Separator), C.Text) << C.Miles << " " << C.Text;
  EXPECT_EQ(SectorLogSectionCaption("S1"), "Excel Interface - Exporting Sector Times Log Report - S1.");
  EXPECT_EQ(SectorLogRowCaption("S1", 3, 120), "Excel Interface - Exporting Sector Times Log Report - S1-3/120.");
}

TEST_F(SectorTimesLogTest, RowsAreTheSectionsTimesWithTheirLapRowFastestFirst) {
  const TReportSection& S = LoggedSection();
  const auto Got = Rows(S.Name);
  // The laps the session log holds, and the section's times above 0.
  std::set<std::pair<std::string, int64_t>> LapRows;
  size_t Timed = 0, WithoutLapRow = 0;
  {
    TModelReadGuard G;
    DbQuery Laps(SessionDatabase, "SELECT \"Number\", \"Laps\" FROM \"SessionLog\"");
    Laps.ForEachRow([&](const DbRowView& R) { LapRows.insert({R.Field(0).AsString(), R.Field(1).AsInt64()}); });
    DbQuery Times(SessionDatabase,
                  "SELECT \"Number\", \"Lap\" FROM \"SectionLog\" WHERE \"Section\" = ?1 AND \"SectionTime\" > 0 "
                  "AND \"Lap\" > 0");
    Times.SetParam(1, DbValue(S.Name));
    Times.ForEachRow([&](const DbRowView& R) {
      ++Timed;
      WithoutLapRow += LapRows.count({R.Field(0).AsString(), R.Field(1).AsInt64()}) == 0;
    });
  }
  EXPECT_EQ(Got.size(), Timed - WithoutLapRow);
  for (size_t I = 0; I < Got.size(); ++I) {
    ASSERT_TRUE(Got[I].SectionTime && Got[I].Lap);
    EXPECT_GT(*Got[I].SectionTime, 0);
    EXPECT_EQ(LapRows.count({Got[I].Number, *Got[I].Lap}), 1u) << Got[I].Number << " lap " << *Got[I].Lap;
    if (I > 0) {
      EXPECT_LE(*Got[I - 1].SectionTime, *Got[I].SectionTime);
    }
    EXPECT_TRUE(Got[I].LapTime.has_value());
  }
  // A lap whose row the session log lacks takes its section times with it.
  const TSectorLogRow Fastest = Got[0];
  {
    TModelReadGuard G;
    DbQuery Drop(SessionDatabase, "DELETE FROM \"SessionLog\" WHERE \"Number\" = ?1 AND \"Laps\" = ?2");
    Drop.SetParams({DbValue(Fastest.Number), DbValue(*Fastest.Lap)});
    ASSERT_GT(Drop.ExecSQL(), 0);
  }
  const auto Without = Rows(S.Name);
  EXPECT_EQ(Without.size(), Got.size() - 1);
  for (const TSectorLogRow& R : Without) EXPECT_FALSE(R.Number == Fastest.Number && R.Lap == Fastest.Lap);
  // The section name is a bound value: a name made of SQL matches nothing.
  EXPECT_TRUE(Rows(S.Name + "' OR '1'='1").empty());
  EXPECT_TRUE(Rows("NoSuchSection").empty());
}

TEST_F(SectorTimesLogTest, HeaderFromC5WithAndWithoutEngine) {
  const TReportSection& S = LoggedSection();
  Looks.TitleColor = 0xC0C0C0;
  for (const bool Engine : {false, true}) {
    SCOPED_TRACE(Engine);
    Calc = TFakeSpreadsheet();
    SetUp();
    const TSheetOps Ops = SectorLogHeader(S, Engine, Looks, *ParseStartCell("C5"));
    ASSERT_EQ(PlaySheetOps(*Sheet, Ops), Ops.size());
    const std::string Headers[] = {"Car", "Lap", "Driver", "Tow", "LapTime", "MPH", S.Name, "MPH", "Tow"};
    for (int32_t K = 0; K < 9; ++K) EXPECT_EQ(At(5, 3 + K).Text, Headers[K]) << K;
    EXPECT_EQ(At(5, 12).Text, Engine ? "Engine" : "");
    // Column L (the engine's) is 8 wide either way; the fill ends at the last column.
    const auto& Widths = Calc.Book("/w/report.ods").Sheets[0].ColumnWidths;
    EXPECT_EQ(Widths.at(12), 8);
    EXPECT_EQ(Widths.at(5), 15);
    EXPECT_EQ(At(5, 11).Fill, 0xC0C0C0u);
    EXPECT_EQ(At(5, 12).Fill, Engine ? 0xC0C0C0u : 0xFFFFFFFFu);
    EXPECT_EQ(At(6, 3).Kind, TLogKind::Empty);
  }
}

TEST_F(SectorTimesLogTest, RowsTakeTheirCellsAndTheFollowedCarsFills) {
  const TReportSection& S = LoggedSection();
  const auto Got = Rows(S.Name);
  ASSERT_FALSE(Got.empty());
  Looks.TeamCarColor = 0x0000FF;
  Looks.FollowCarsColor = 0x00FF00;
  const TStartCell Start = *ParseStartCell("A1");
  // The fastest time in row 2, its cells of their kinds.
  ASSERT_EQ(PlaySheetOps(*Sheet, SectorLogRowOps(Got[0], 1, S, *Model, true, Looks, Start)), 2u - 1u);
  EXPECT_EQ(At(2, 1).Kind, TLogKind::Text);
  EXPECT_EQ(At(2, 1).Text, Got[0].Number);
  EXPECT_EQ(At(2, 2).Integer, *Got[0].Lap);
  EXPECT_EQ(At(2, 3).Text, Got[0].Driver);
  EXPECT_DOUBLE_EQ(At(2, 5).Real, double(*Got[0].LapTime) / 1000.0);
  EXPECT_EQ(At(2, 6).Text, SectorLogSpeedText(Model->TrackDataLength, Got[0].LapTime, 1, '.'));
  EXPECT_FALSE(At(2, 6).Text.empty());
  EXPECT_DOUBLE_EQ(At(2, 7).Real, double(*Got[0].SectionTime) / 1000.0);
  EXPECT_EQ(At(2, 10).Kind, TLogKind::Text);
  EXPECT_EQ(At(2, 10).Text, Got[0].Engine);
  // Followed cars 7,12: 7 the team car's colour, 12 the followed colour,
  // 71 and 17 none; metric units change no speed.
  TReportModel Metric = *Model;
  Metric.Metric = true;
  Looks.FollowCars = "7,12";
  struct TCase {
    const char* Number;
    uint32_t Fill;
  } Cases[] = {{"7", 0x0000FF}, {"12", 0x00FF00}, {"71", 0xFFFFFFFF}, {"17", 0xFFFFFFFF}};
  int32_t P = 2;
  for (const auto& C : Cases) {
    TSectorLogRow Row = Got[0];
    Row.Number = C.Number;
    Row.LapTime = 45500;
    ASSERT_EQ(PlaySheetOps(*Sheet, SectorLogRowOps(Row, P, S, Metric, false, Looks, Start)),
              C.Fill == 0xFFFFFFFF ? 1u : 2u);
    EXPECT_EQ(At(1 + P, 1).Fill, C.Fill) << C.Number;
    EXPECT_EQ(At(1 + P, 9).Fill, C.Fill) << C.Number;
    EXPECT_EQ(At(1 + P, 10).Fill, 0xFFFFFFFFu) << C.Number;
    EXPECT_EQ(At(1 + P, 10).Kind, TLogKind::Empty);
    EXPECT_EQ(At(1 + P, 6).Text, SectorLogSpeedText(Model->TrackDataLength, 45500, 1, '.'));
    ++P;
  }
  // A section of length 0: its speed cell holds the empty text, the lap's
  // speed stays.
  TReportSection Flat = S;
  Flat.Length = 0;
  TSectorLogRow Row = Got[0];
  Row.Tow.reset();
  PlaySheetOps(*Sheet, SectorLogRowOps(Row, 10, Flat, *Model, false, Looks, Start));
  EXPECT_EQ(At(11, 8).Text, "");
  EXPECT_FALSE(At(11, 6).Text.empty());
  EXPECT_EQ(At(11, 9).Kind, TLogKind::Empty);  // a missing gap leaves its cell
}


TEST(SectorAveragesText, LapCountsAndHeaders) {
  struct TCase {
    const char* Text;
    size_t Times;
    char Separator;
    int32_t N;
  } Cases[] = {
      {"10", 4, '.', 10},     // the laps; a car with fewer averages all it has
      {" 10 ", 4, '.', 10},   //
      {"ten", 4, '.', 1},     // no number: the best time alone
      {"25%", 10, '.', 2},    // 2.5 to the even 2
      {"25%", 14, '.', 4},    // 3.5 to the even 4
      {"25%", 1, '.', 0},     // no average
      {"%25%", 10, '.', 2},   // every "%" goes
      {"12,5%", 16, ',', 2},  // the locale's separator
      {"12.5%", 16, ',', 1},  // not a number there
      {"x%", 16, '.', 1},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AverageLapCount(C.Text, C.Times, C.Separator), C.N) << C.Text << " of " << C.Times;
  EXPECT_EQ(AverageHeader("10", "S1"), "10L S1");
  EXPECT_EQ(AverageHeader(" 25% ", "S1"), "25% S1");
  EXPECT_EQ(AverageTableName(4242), "T4242_ExcelExport");
}

class SectorAveragesTest : public SectorTimesLogTest {
 protected:
  TAverageResult Run(const TAverageOptions& O, const std::string& Cell, const TReportModel& M) {
    TModelReadGuard G;
    return SectorAveragesReport(*SessionDatabase, Table, "T77_ExcelExport", M, O, Looks, *ParseStartCell(Cell),
                                [](const std::string&, const std::string& Number) -> std::optional<std::string> {
                                  return "E" + Number;
                                });
  }
  void Play(const TAverageResult& R) {
    for (const TSheetOps& B : R.Blocks) ASSERT_EQ(PlaySheetOps(*Sheet, B), B.size());
  }
  static TAverageOptions Physical() {
    TAverageOptions O;
    O.Types.Sn = true;
    return O;
  }
  // The race's timed sections alone ("S01" ...; the pit lane's "ACC" is of
  // a type with "S" too but holds no times).
  static const TReportModel& Timed() {
    static const TReportModel M = [] {
      TReportModel Copy = *Model;
      std::erase_if(Copy.Sections, [](const TReportSection& S) { return S.Name.rfind("S0", 0) != 0; });
      return Copy;
    }();
    return M;
  }
  // The sections the "Physical" box takes, in track order.
  static std::vector<std::string> PhysicalSections() {
    std::vector<std::string> N;
    for (const auto& S : Timed().Sections)
      if (S.Type.find('S') != std::string::npos) N.push_back(S.Name);
    return N;
  }
  static int64_t BestGreenTime(const std::string& Number, const std::string& Section) {
    TModelReadGuard G;
    DbQuery Q(SessionDatabase,
              "SELECT MIN(\"SectionTime\") FROM \"SectionLog\" WHERE \"Number\" = ?1 AND \"Section\" = ?2 AND "
              "\"SectionTime\" > 0 AND \"Lap\" IS NOT NULL AND \"TrackStatus\" = 'G'");
    Q.SetParams({DbValue(Number), DbValue(Section)});
    Q.Open();
    return Q.Field(0).IsNull() ? 0 : Q.Field(0).AsInt64();
  }
  int32_t DataRows(int32_t HeaderRow, int32_t Column) {
    int32_t N = 0;
    while (At(HeaderRow + N + 1, Column).Kind != TLogKind::Empty) ++N;
    return N;
  }
  std::shared_ptr<DbTable> Table;
};

TEST_F(SectorAveragesTest, BlocksFromB3SideBySideRankedByTheAverage) {
  Looks.TitleColor = 0xC0C0C0;
  TAverageOptions O = Physical();
  O.LapsText = "ten";  // read as 1: each car's best green time
  const TAverageResult R = Run(O, "B3", Timed());
  ASSERT_FALSE(R.Failed);
  const auto Sections = PhysicalSections();
  ASSERT_EQ(R.Blocks.size(), Sections.size());
  Play(R);
  // B to G: "P", "Car", "Driver", the average, "Diff", the separator.
  const char* Headers[] = {"P", "Car", "Driver"};
  for (int32_t K = 0; K < 3; ++K) EXPECT_EQ(At(3, 2 + K).Text, Headers[K]);
  EXPECT_EQ(At(3, 5).Text, "tenL " + Sections[0]);
  EXPECT_EQ(At(3, 6).Text, "Diff");
  EXPECT_EQ(At(3, 6).Fill, 0xC0C0C0u);
  EXPECT_EQ(At(3, 7).Fill, 0u);
  EXPECT_EQ(At(3 + int32_t(Model->Cars.size()), 7).Fill, 0u);
  EXPECT_EQ(Calc.Book("/w/report.ods").Sheets[0].ColumnWidths.at(7), 1);
  EXPECT_EQ(At(4, 6).Text, "=E4-E$4");
  EXPECT_EQ(At(6, 6).Text, "=E6-E$4");
  EXPECT_EQ(At(3, 8).Text, "P");  // the next block from H
  EXPECT_EQ(At(3, 11).Text, "tenL " + Sections[1]);
  // One row per car, ranked ascending, each the car's best green time.
  const int32_t N = DataRows(3, 2);
  EXPECT_EQ(N, int32_t(Model->Cars.size()));
  for (int32_t P = 1; P <= N; ++P) {
    EXPECT_EQ(At(3 + P, 2).Integer, P);
    EXPECT_EQ(At(3 + P, 3).Kind, TLogKind::Text);
    ASSERT_EQ(At(3 + P, 5).Kind, TLogKind::Real) << P;
    EXPECT_DOUBLE_EQ(At(3 + P, 5).Real, double(BestGreenTime(At(3 + P, 3).Text, Sections[0])) / 1000.0);
    if (P > 1) {
      EXPECT_LE(At(2 + P, 5).Real, At(3 + P, 5).Real);
    }
  }
  // The working table holds each car's place and difference to the best.
  TModelReadGuard G;
  const size_t First = 0;
  DbQuery Q(SessionDatabase, "SELECT \"Delta" + std::to_string(First) + "\" FROM \"T77_ExcelExport\" WHERE \"SR" +
                                 std::to_string(First) + "\" = 1");
  Q.Open();
  ASSERT_EQ(Q.RecordCount(), 1);
  EXPECT_EQ(Q.Field(0).AsInt64(), 0);
}

TEST_F(SectorAveragesTest, EngineAndTodMakeEightColumnsAndDriversGetTheirOwnRows) {
  TAverageOptions O = Physical();
  O.Types.Engine = true;
  O.Types.TOD = true;
  O.Types.ClearCells = true;
  const TAverageResult R = Run(O, "A1", Timed());
  Play(R);
  const char* Headers[] = {"P", "Car", "Driver", "Engine"};
  for (int32_t K = 0; K < 4; ++K) EXPECT_EQ(At(1, 1 + K).Text, Headers[K]);
  EXPECT_EQ(At(1, 5).Text, "10L " + PhysicalSections()[0]);
  EXPECT_EQ(At(1, 6).Text, "Diff");
  EXPECT_EQ(At(1, 7).Kind, TLogKind::Empty);  // the empty column
  EXPECT_EQ(At(1, 8).Fill, 0u);               // the separator
  EXPECT_EQ(At(1, 9).Text, "P");
  EXPECT_EQ(At(2, 4).Text, "E" + At(2, 2).Text);
  const auto Write = std::find_if(Calc.Calls.begin(), Calc.Calls.end(), [](const std::string& C) {
    return C.rfind("Clear", 0) == 0 || C.rfind("SetBlock", 0) == 0;
  });
  ASSERT_NE(Write, Calc.Calls.end());
  EXPECT_EQ(Write->rfind("Clear", 0), 0u) << *Write;  // the block cleared before its header
  const int32_t Cars = DataRows(1, 1);
  // By driver: the car that changed drivers has a row per driver.
  Calc = TFakeSpreadsheet();
  SetUp();
  O.ByDriver = true;
  Play(Run(O, "A1", Timed()));
  EXPECT_GT(DataRows(1, 1), Cars);
}

TEST_F(SectorAveragesTest, SpeedSectionsShowTextsAndFollowedCarsTheirFills) {
  TReportModel M = Timed();
  const auto Sections = PhysicalSections();
  // The first section a trap of half a mile, the only one of type "T".
  for (auto& S : M.Sections)
    if (S.Name == Sections[0]) {
      S.Type = "T";
      S.Length = 0.5;
    }
  TAverageOptions O;
  O.Types.Tn = true;
  O.LapsText = "1";
  Looks.ReportsDigits = 3;
  Looks.FollowCars = "6,8";  // cars of the race
  Looks.TeamCarColor = 0x0000FF;
  Looks.FollowCarsColor = 0x00FF00;
  Play(Run(O, "A1", M));
  ASSERT_EQ(At(1, 4).Text, "1L " + Sections[0]);
  ASSERT_EQ(At(2, 4).Kind, TLogKind::Text);
  TReportSection Trap = M.Sections[0];
  Trap.Name = Sections[0];
  Trap.Length = 0.5;
  Trap.Type = "T";
  const int64_t Best = BestGreenTime(At(2, 2).Text, Sections[0]);
  EXPECT_EQ(At(2, 4).Text, *SectionSpeedText(Trap, int32_t(Best), M, Looks));
  int Followed = 0;
  for (int32_t P = 1; P <= DataRows(1, 1); ++P) {
    Followed += At(1 + P, 2).Text == "6" || At(1 + P, 2).Text == "8";
    const std::string Car = At(1 + P, 2).Text;
    const uint32_t Fill = Car == "6" ? 0x0000FFu : Car == "8" ? 0x00FF00u : 0xFFFFFFFFu;
    EXPECT_EQ(At(1 + P, 1).Fill, Fill) << Car;
    EXPECT_EQ(At(1 + P, 5).Fill, Fill) << Car;
    EXPECT_EQ(At(1 + P, 6).Fill, 0u) << Car;  // the separator
  }
  EXPECT_EQ(Followed, 2);
}

TEST_F(SectorAveragesTest, ASecondRunReplacesTheWorkingTableAndNoTypeBoxWritesNothing) {
  Play(Run(Physical(), "A1", *Model));
  // The first block is the pit lane's "ACC", without a time: every car's
  // average empty, its difference formula still there.
  EXPECT_EQ(At(1, 4).Text, "10L ACC");
  EXPECT_EQ(At(2, 4).Kind, TLogKind::Text);
  EXPECT_EQ(At(2, 4).Text, "");
  EXPECT_EQ(At(3, 5).Text, "=D3-D$2");
  const TAverageResult Again = Run(Physical(), "A1", *Model);
  EXPECT_FALSE(Again.Failed);
  EXPECT_EQ(Again.Blocks.size(), PhysicalSections().size() + 1);
  EXPECT_TRUE(Run(TAverageOptions{}, "A1", *Model).Blocks.empty());
}

}  // namespace
