// The sector times log's rows read from the session database of the recorded
// Sebring session (decoded with the database open), its speed texts, header
// and rows on the in-memory spreadsheet.
#include <gtest/gtest.h>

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
#include "windows/spreadsheet/core/SectorTimesLog.h"

namespace {

using TLogKind = TFakeSpreadsheet::TKind;

class SectorTimesLogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ResetSessionModel();
    ConnectSessionStore();
    const std::string Folder = ::testing::TempDir() + "sector-log-db/";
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

}  // namespace
