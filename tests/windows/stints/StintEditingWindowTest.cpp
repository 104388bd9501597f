// The stint corrections in the real main window over the stored Sebring
// session: a double click on the Driver cell asks every box of "Edit
// Stint", one on Lap_IN only the start's, Shift with a double click
// inserts a stint that splits the selected one, "Delete Stint" asks first
// and merges it back, and "Exclude empty PITLANE stops" leaves no empty stop
// and the Stints table as it was; after each the car's stints, the Stints
// table and the report's rows agree.
#include "tests/app/window/MainWindowFixture.h"

#include <QTest>

#include "common/TimeText.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "platform/db/DbQuery.h"
#include "platform/ui/DbGrid.h"
#include "windows/frame/host/LayoutWidget.h"
#include "tests/support/GeneratedRace.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/stints/StintReportWindow.h"

namespace {

struct TStintEditRow {
  std::string Driver;
  int32_t StartLap = 0, EndLap = 0;
  int64_t Start = 0, End = 0;
  bool operator==(const TStintEditRow&) const = default;
};

class StintEditingWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmStintReport& Report() {
    const auto* L = dynamic_cast<const TLayoutWidget*>(Main->Windows().Registry.Window("TfrmStintReport"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmStintReport*>(L->Widget());
  }
  static void Click(TAnalysisWindow& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  // The stored session in the first window, every classed car listed.
  void OpenReport() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
    Action("mnuStintReport")->trigger();
    Click(Report(), "mnuIncludeAllCars");
    Report().resize(1800, 700);
  }
  // A car with at least three stints of distinct start laps.
  static std::string CarWithStints() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.ClassName.empty() || C.Stints.size() < 3) continue;
      bool Distinct = true;
      for (size_t I = 1; I < C.Stints.size(); ++I) Distinct &= C.Stints[I].StartLap > C.Stints[I - 1].StartLap;
      if (Distinct && C.Stints[1].StartLap > 0) return C.Number;
    }
    return {};
  }
  static std::vector<TStintEditRow> ListOf(const std::string& Car) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<TStintEditRow> Out;
    const int32_t I = FindCompetitor(Car);
    if (I >= 0)
      for (const TStint& S : LiveCompetitors[static_cast<size_t>(I)].Stints)
        Out.push_back({S.DriverName, S.StartLap, S.EndLap, S.StartTime, S.EndTime});
    return Out;
  }
  static std::vector<TStintEditRow> TableOf(const std::string& Car) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase,
              "SELECT DriverName, StartLap, EndLap, StartTime, EndTime FROM \"Stints\" WHERE Number = ?1 "
              "ORDER BY StartTime");
    Q.SetParam(1, Car);
    Q.Open();
    std::vector<TStintEditRow> Out;
    const auto Int = [&Q](const char* F) { return Q.FieldByName(F).IsNull() ? 0 : Q.FieldByName(F).AsInt64(); };
    for (Q.First(); !Q.Eof(); Q.Next())
      Out.push_back({Q.FieldByName("DriverName").AsString(), static_cast<int32_t>(Int("StartLap")),
                     static_cast<int32_t>(Int("EndLap")), Int("StartTime"), Int("EndTime")});
    return Out;
  }
  // The report's row of the car's stint from StartLap: its record number.
  int RowOf(const std::string& Car, int32_t StartLap) {
    DbTable* T = Report().Core.Table();
    if (!T) return 0;
    for (int R = 1; R <= T->RecordCount(); ++R) {
      T->SetRecNo(R);
      if (T->Get("Car").AsString() == Car && T->Get("Lap_IN").AsInt32() == StartLap) return R;
    }
    return 0;
  }
  std::string DriverOfRow(int R) {
    DbTable* T = Report().Core.Table();
    T->SetRecNo(R);
    return T->Get("Driver").AsString();
  }
  int ColumnOf(const std::string& Field) {
    const auto& Columns = Report().dbgResults->Columns();
    for (size_t C = 0; C < Columns.size(); ++C)
      if (Columns[C].FieldName == Field) return static_cast<int>(C);
    return -1;
  }
  // A double click on the row's cell of the field, as the user makes it.
  void DoubleClick(int Row, const std::string& Field, Qt::KeyboardModifiers Keys = {}) {
    TDbGrid& G = *Report().dbgResults;
    const int Col = ColumnOf(Field);
    ASSERT_GE(Col, 0) << Field;
    G.SetCurrent(Col, Row);
    const QPoint At = G.CellRect(Col, Row).center();
    QTest::mouseClick(G.Viewport(), Qt::LeftButton, Keys, At);
    QTest::mouseDClick(G.Viewport(), Qt::LeftButton, Keys, At);
  }
  void Select(int Row) { Report().dbgResults->SetCurrent(ColumnOf("Car"), Row); }
  static int64_t PitInOf(const std::string& Car, int32_t Lap) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const TCompetitorInfo& C = LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))];
    if (PitInLineIndex < 0 || Lap < 0 || static_cast<size_t>(Lap) >= C.LapTimes.size()) return 0;
    const auto& X = C.LapTimes[static_cast<size_t>(Lap)].Crossings;
    return static_cast<size_t>(PitInLineIndex) < X.size() ? std::max<int64_t>(0, X[PitInLineIndex].ElapsedTime) : 0;
  }
  // A time of day as the boxes read it.
  static std::string TodText(int64_t Elapsed) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    const double TF = LiveSession.TimeFactor > 0 ? LiveSession.TimeFactor : 1;
    return FormatSeconds(static_cast<double>(LiveSession.StartTime + Elapsed) / 1000.0 / TF, false, 3);
  }
  std::vector<std::string> PromptsAsked(size_t From) const {
    std::vector<std::string> Out;
    for (size_t I = From; I < Prompts.Asked().size(); ++I)
      Out.push_back(Prompts.Asked()[I].Caption + ": " + Prompts.Asked()[I].Text);
    return Out;
  }
};

TEST_F(StintEditingWindowTest, EditInsertAndDeleteChangeTheCarsStintsAndTheStintsTable) {
  OpenReport();
  const std::string Car = CarWithStints();
  ASSERT_FALSE(Car.empty());
  const std::vector<TStintEditRow> Before = ListOf(Car);
  ASSERT_EQ(TableOf(Car).size(), Before.size());
  const TStintEditRow Middle = Before[1];

  // Every box from the Driver cell; only the driver answered.
  int Row = RowOf(Car, Middle.StartLap);
  ASSERT_GT(Row, 0);
  const auto Cancel = TPromptAnswer::Cancelled(TPromptKind::InputBox);
  Prompts.Expect({Cancel, Cancel, TPromptAnswer::Input("Tester"), Cancel, Cancel});
  size_t Asked = Prompts.Asked().size();
  DoubleClick(Row, "Driver");
  EXPECT_TRUE(Prompts.AllAnswered());
  const std::vector<std::string> All = PromptsAsked(Asked);
  ASSERT_EQ(All.size(), 5u);
  EXPECT_EQ(All[0], "Edit Stint: StartLap");
  EXPECT_EQ(All[1], "Edit Stint: TOD Start Time (Pit Out for Lap " + std::to_string(Middle.StartLap) + ")");
  EXPECT_EQ(All[2], "Edit Stint: Driver");
  EXPECT_EQ(All[3], "Edit Stint: EndLap");
  EXPECT_EQ(All[4], "Edit Stint: TOD End Time (Pit In for Lap " + std::to_string(Middle.EndLap) + ")");
  EXPECT_EQ(Prompts.Asked()[Asked + 1].Shown, TodText(Middle.Start));
  std::vector<TStintEditRow> After = ListOf(Car);
  ASSERT_EQ(After.size(), Before.size());
  EXPECT_EQ(After[1].Driver, "Tester");
  EXPECT_EQ(After[1].Start, Middle.Start);
  EXPECT_EQ(TableOf(Car), After);
  Row = RowOf(Car, Middle.StartLap);
  ASSERT_GT(Row, 0);
  EXPECT_EQ(DriverOfRow(Row), "Tester");

  // The Lap_IN cell asks only the start's boxes.
  Prompts.Expect({Cancel, Cancel});
  Asked = Prompts.Asked().size();
  DoubleClick(Row, "Lap_IN");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(PromptsAsked(Asked).size(), 2u);
  EXPECT_EQ(ListOf(Car)[1].Start, After[1].Start);

  // Shift with a double click: a stint split off from five laps and a
  // minute in.
  const int32_t Split = Middle.StartLap + 5;
  const int64_t SplitTime = Middle.Start + 60000 * std::max(1, LiveSession.TimeFactor);
  Prompts.Expect({TPromptAnswer::Input(std::to_string(Split)), TPromptAnswer::Input(TodText(SplitTime)),
                  TPromptAnswer::Input("Inserted"), Cancel, Cancel});
  Asked = Prompts.Asked().size();
  DoubleClick(Row, "Average", Qt::ShiftModifier);
  EXPECT_TRUE(Prompts.AllAnswered());
  ASSERT_EQ(PromptsAsked(Asked).size(), 5u);
  EXPECT_EQ(PromptsAsked(Asked)[0], "Insert Stint: StartLap (>" + std::to_string(Middle.StartLap) + ")");
  After = ListOf(Car);
  ASSERT_EQ(After.size(), Before.size() + 1);
  EXPECT_EQ(After[1].EndLap, Split - 1);
  EXPECT_EQ(After[2].Driver, "Inserted");
  EXPECT_EQ(After[2].StartLap, Split);
  EXPECT_EQ(After[2].End, Middle.End);
  // The selected stint ends at the new one's start, or at the pit-in
  // crossing of its new end lap when that lap has one.
  EXPECT_EQ(After[1].End, PitInOf(Car, Split - 1) > 0 ? PitInOf(Car, Split - 1) : SplitTime);
  EXPECT_EQ(TableOf(Car), After);
  ASSERT_GT(RowOf(Car, Split), 0);
  EXPECT_EQ(DriverOfRow(RowOf(Car, Split)), "Inserted");

  // "Delete Stint" asks first; No keeps it, Yes merges it into the stint before.
  Select(RowOf(Car, Split));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::No));
  Click(Report(), "mnuDeleteStint");
  EXPECT_EQ(Prompts.Asked().back().Text, "Delete Stint for Car #" + Car + " from Lap " + std::to_string(Split) +
                                             " to Lap " + std::to_string(Middle.EndLap) + ".");
  EXPECT_EQ(ListOf(Car), After);
  Select(RowOf(Car, Split));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Click(Report(), "mnuDeleteStint");
  EXPECT_TRUE(Prompts.AllAnswered());
  After = ListOf(Car);
  ASSERT_EQ(After.size(), Before.size());
  EXPECT_EQ(After[1].StartLap, Middle.StartLap);
  EXPECT_EQ(After[1].EndLap, Middle.EndLap);
  EXPECT_EQ(After[1].End, Middle.End);
  EXPECT_EQ(After[1].Driver, "Inserted");
  EXPECT_EQ(TableOf(Car), After);
  EXPECT_EQ(RowOf(Car, Split), 0);
}

// A generated race nine laps in: the car drives its running stint. A stint
// inserted two laps into the running stint cuts it there; the new stint is
// the car's one running stint, in the list and in the table.
TEST_F(StintEditingWindowTest, InsertIntoTheRunningStintLeavesOneRunningStint) {
  StartOverSessionFile("Race.abs");
  TRaceOptions O;
  O.Laps = 12;
  O.Cars = 6;
  TRaceGenerator Race(O);
  DecodeGeneratedRace(Race, [&Race] { return !Race.Cars().empty() && Race.Cars()[0].Laps >= 9; });
  Action("mnuStintReport")->trigger();
  Click(Report(), "mnuIncludeAllCars");
  Report().resize(1800, 700);
  const std::string Car = Race.Cars()[0].Number;
  const std::vector<TStintEditRow> Before = ListOf(Car);
  ASSERT_FALSE(Before.empty());
  const TStintEditRow Running = Before.back();
  ASSERT_EQ(Running.End, 0);
  const int Row = RowOf(Car, Running.StartLap);
  ASSERT_GT(Row, 0);
  const int32_t Split = Running.StartLap + 2;
  const int64_t SplitTime = Running.Start + 200000;
  const auto Cancel = TPromptAnswer::Cancelled(TPromptKind::InputBox);
  Prompts.Expect({TPromptAnswer::Input(std::to_string(Split)), TPromptAnswer::Input(TodText(SplitTime)),
                  TPromptAnswer::Input("Inserted"), Cancel, Cancel});
  DoubleClick(Row, "Average", Qt::ShiftModifier);
  EXPECT_TRUE(Prompts.AllAnswered());
  const std::vector<TStintEditRow> After = ListOf(Car);
  ASSERT_EQ(After.size(), Before.size() + 1);
  const TStintEditRow& Cut = After[After.size() - 2];
  EXPECT_EQ(Cut.StartLap, Running.StartLap);
  EXPECT_EQ(Cut.EndLap, Split - 1);
  EXPECT_EQ(Cut.End, PitInOf(Car, Split - 1) > 0 ? PitInOf(Car, Split - 1) : SplitTime);
  EXPECT_EQ(After.back().Driver, "Inserted");
  EXPECT_EQ(After.back().StartLap, Split);
  EXPECT_EQ(After.back().Start, SplitTime);
  EXPECT_EQ(After.back().End, 0);
  EXPECT_EQ(TableOf(Car), After);
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM \"Stints\" WHERE Number = ?1 AND Status = 'RUNNING'");
  Q.SetParam(1, Car);
  Q.Open();
  EXPECT_EQ(Q.Field(0).AsInt32(), 1);
}

TEST_F(StintEditingWindowTest, ExcludeEmptyPitlaneStopsLeavesTheStintsAlone) {
  OpenReport();
  const std::string Car = CarWithStints();
  const std::vector<TStintEditRow> Table = TableOf(Car);
  size_t Empty = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      for (const TSectionTimes& S : C.PitStopList) Empty += S.SectionTime == 0;
  }
  ASSERT_GT(Empty, 0u);
  const int Rows = Report().Core.Table()->RecordCount();
  Click(Report(), "mnuDeleteEmptyPitStops");
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      EXPECT_EQ(C.PitStops, static_cast<int64_t>(C.PitStopList.size())) << C.Number;
      for (const TSectionTimes& S : C.PitStopList) EXPECT_NE(S.SectionTime, 0) << C.Number;
    }
  }
  EXPECT_EQ(TableOf(Car), Table);
  ASSERT_NE(Report().Core.Table(), nullptr);
  EXPECT_EQ(Report().Core.Table()->RecordCount(), Rows);
}

}  // namespace
