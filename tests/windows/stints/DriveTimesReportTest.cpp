// The drive times report in the real main window: "Drive Times" toggles it,
// it reports the stored Sebring session's drivers and a generated endurance
// race as it runs (its timer, the rolling window, "Filter < 90%"), its
// columns follow the options, its "Set" commands ask and keep their values,
// a Ctrl+click on a Rating cell assigns the driver's classification, the
// stint repairs change the session's stints, and it prints.
#include "tests/app/window/MainWindowFixture.h"

#include <QPrinter>
#include <QTest>

#include <fstream>
#include <map>
#include <set>

#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/DriverRecords.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveView.h"
#include "platform/db/DbQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridPrint.h"
#include "tests/support/GeneratedRace.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/stints/DriveTimesReport.h"

namespace {

class DriveTimesReportTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmDriveTimesReport& Report() {
    const auto* L = dynamic_cast<const TLayoutWidget*>(Main->Windows().Registry.Window("TfrmDriveTimesReport"));
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmDriveTimesReport*>(L->Widget());
  }
  static void Click(TfrmDriveTimesReport& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
  static std::string Caption(TfrmDriveTimesReport& W, const char* Item) {
    return W.Menus().Caption(W.Menus().Find(Item));
  }
  // The queued refresh of an option change.
  static void Settle() { QCoreApplication::processEvents(); }
  void StartWithStoredSebring() {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
    DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  }
  // The report shown with every car of every class (a new user's report
  // shows the team car's class, and there is no team car).
  TfrmDriveTimesReport& ShowEveryCar() {
    TfrmDriveTimesReport& W = Report();
    Action("mnuDriveTimes")->trigger();
    W.ppmMenuPopup();
    Click(W, "mnuExcludeOtherClasses");
    Settle();
    return W;
  }
  static int ColumnOf(TfrmDriveTimesReport& W, const std::string& Field) {
    const std::vector<TDbGridColumn> C = W.dbgResults->Columns();
    for (size_t I = 0; I < C.size(); ++I)
      if (C[I].FieldName == Field) return static_cast<int>(I);
    return -1;
  }
  static int WidthOf(TfrmDriveTimesReport& W, const std::string& Field) {
    const int C = ColumnOf(W, Field);
    return C < 0 ? -1 : W.dbgResults->Columns()[static_cast<size_t>(C)].Width;
  }
  // The report's rows by driver.
  static std::map<std::string, std::map<std::string, DbValue>> Rows(TfrmDriveTimesReport& W) {
    std::map<std::string, std::map<std::string, DbValue>> Out;
    DbTable* T = W.Core.Table();
    if (!T) return Out;
    for (T->First(); !T->Eof(); T->Next()) {
      std::map<std::string, DbValue> Row;
      for (const std::string& F : T->FieldNames()) Row[F] = T->Get(F);
      Out[Row["Driver"].AsString()] = Row;
    }
    return Out;
  }
  struct TStoredStint {
    std::string Number;
    int64_t Start = 0, End = -1;
    auto operator<=>(const TStoredStint&) const = default;
    friend void PrintTo(const TStoredStint& S, std::ostream* Out) {
      *Out << "#" << S.Number << " " << S.Start << "-" << S.End;
    }
  };
  static std::multiset<TStoredStint> TableStints() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT Number, StartTime, EndTime FROM \"Stints\"");
    Q.Open();
    std::multiset<TStoredStint> Out;
    for (Q.First(); !Q.Eof(); Q.Next())
      Out.insert({Q.FieldByName("Number").AsString(), Q.FieldByName("StartTime").AsInt64(),
                  Q.FieldByName("EndTime").IsNull() ? -1 : Q.FieldByName("EndTime").AsInt64()});
    return Out;
  }
  static std::multiset<TStoredStint> ListStints() {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::multiset<TStoredStint> Out;
    for (const TCompetitorInfo& C : LiveCompetitors)
      for (const TStint& S : C.Stints) Out.insert({C.Number, S.StartTime, S.EndTime > 0 ? S.EndTime : -1});
    return Out;
  }
  // The first share of a generated 6-hour endurance race (6 cars in its
  // classes, a driver change at every stop), into a session file.
  void StartWithRaceAt(int64_t Seconds) {
    Seed("");
    Start({"-offline"});
    ResetModel();
    LiveSession.TimeFactor = 1;
    ASSERT_TRUE(OpenSessionDatabase(PathOf("Race.abs"), true));
    TRaceOptions O = EnduranceRaceOptions(6);
    O.Cars = 6;
    O.Lines = 3;
    O.Sections = 3;
    Race = std::make_unique<TRaceGenerator>(O);
    Feed(Seconds);
  }
  // The race's next seconds of feed time, decoded as the pump decodes them.
  void Feed(int64_t Seconds) {
    std::string Text;
    for (int64_t S = 0; S < Seconds && !Race->Finished(); ++S)
      for (const std::string& L : Race->NextSecond()) Text += L + "\r\n";
    DecodeFeedText(Text, true);
  }
  std::unique_ptr<TRaceGenerator> Race;
};

TEST_F(DriveTimesReportTest, DriveTimesTogglesTheHiddenReport) {
  Seed("");
  Start({"-offline"});
  QAction* Toggle = Action("mnuDriveTimes");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  TfrmDriveTimesReport& W = Report();
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.objectName().toStdString(), "frmDriveTimesReport");
  EXPECT_EQ(Caption(W, "mnuSetDriveWindow"), "Set Drive Window (6h)");
  EXPECT_EQ(Caption(W, "mnuSetMaxInWindow"), "Set Max in Window (4h)");
  EXPECT_EQ(Caption(W, "mnuSetMaximumTime"), "Set Maximum Time");
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  EXPECT_EQ(W.windowTitle().toStdString(), "Drive Times Report");
  EXPECT_TRUE(W.tmrUpdateDisplay.isActive());
  EXPECT_EQ(W.tmrUpdateDisplay.interval(), 1000);
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
  EXPECT_FALSE(W.tmrUpdateDisplay.isActive());
  EXPECT_EQ(W.Core.Table(), nullptr);
  // "Save layout" writes its section.
  Click(W, "Savelayout1");
  const IniFile Saved(PathOf("korvane.ini"));
  EXPECT_TRUE(Saved.ValueExists("frmDriveTimesReport", "Docked"));
  EXPECT_EQ(Saved.ReadInteger("frmDriveTimesReport", "DriveTimeWindow", 0), 21600000);
  EXPECT_EQ(Saved.ReadInteger("frmDriveTimesReport", "DriveTimeMax", 0), 14400000);
}

TEST_F(DriveTimesReportTest, TheStoredSessionGivesARowPerDriverWithTheColumnsItNeeds) {
  StartWithStoredSebring();
  TfrmDriveTimesReport& W = Report();
  Action("mnuDriveTimes")->trigger();
  // A new user's report: no team car, so "Exclude Other Classes" leaves no car.
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_TRUE(Rows(W).empty());
  W.ppmMenuPopup();
  Click(W, "mnuExcludeOtherClasses");
  Settle();
  std::set<std::string> Drivers;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT DISTINCT DriverName FROM \"Stints\" WHERE DriverName IS NOT NULL");
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) Drivers.insert(Q.Field(0).AsString());
  }
  const auto Report1 = Rows(W);
  std::set<std::string> Reported;
  for (const auto& [Driver, Row] : Report1) Reported.insert(Driver);
  EXPECT_EQ(Reported, Drivers);
  EXPECT_EQ(W.dbgResults->RowCount() - 1, static_cast<int>(Drivers.size()));
  // No class limits, no session length, no "Last Window", no rating.
  for (const char* Hidden : {"TimeToMax", "TimeToMin", "TimeInWindow", "LastStint", "Rating"})
    EXPECT_EQ(WidthOf(W, Hidden), 0) << Hidden;
  for (const char* Shown : {"Car", "Driver", "TotalTime", "Stint_1_In", "Stint_2_In", "Status"})
    EXPECT_GT(WidthOf(W, Shown), 0) << Shown;
  // "Hide Previous Stints": only the latest stint keeps its width.
  Click(W, "mnuReverseStints");
  Click(W, "mnuHidePreviousStints");
  Settle();
  EXPECT_TRUE(W.Checked("mnuReverseStints"));
  EXPECT_GT(WidthOf(W, "Stint_1_Out"), 0);
  EXPECT_EQ(WidthOf(W, "Stint_2_In"), 0);
  Click(W, "mnuLastWindow");
  EXPECT_GT(WidthOf(W, "LastStint"), 0);
  // "Hide Column" is offered for any column but the last.
  W.resize(6000, 400);
  TDbGrid& G = *W.dbgResults;
  const QRect LastCell = G.CellRect(G.ColCount() - 1, 1);
  ASSERT_FALSE(LastCell.isEmpty());
  QAction* Hide = W.Menus().Action(W.Menus().Find("mnuHideColumn"));
  QTest::mousePress(G.Viewport(), Qt::RightButton, {}, LastCell.center());
  QTest::mouseRelease(G.Viewport(), Qt::RightButton, {}, LastCell.center());
  EXPECT_FALSE(Hide->isEnabled());
  EXPECT_EQ(W.ActiveColumn, -1);
  const QPoint First = G.CellRect(0, 1).center();
  QTest::mousePress(G.Viewport(), Qt::RightButton, {}, First);
  QTest::mouseRelease(G.Viewport(), Qt::RightButton, {}, First);
  EXPECT_TRUE(Hide->isEnabled());
  Hide->trigger();
  EXPECT_EQ(G.Columns()[0].Width, 0);
  Click(W, "mnuResetColumns");
  EXPECT_GT(G.Columns()[0].Width, 0);
  // A double click before a stint report exists does nothing.
  QTest::mouseDClick(G.Viewport(), Qt::LeftButton, {}, G.CellRect(1, 1).center());
  EXPECT_EQ(Rows(W).size(), Drivers.size());
  // Outside a race "Filter < 90%" is an option like the others.
  Click(W, "mnuFilter90percent");
  Settle();
  EXPECT_EQ(Rows(W).size(), Drivers.size());
  // Print to a PDF file.
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("drive.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  std::ifstream Pdf(PathOf("drive.pdf"), std::ios::binary);
  std::string Head(5, '\0');
  Pdf.read(Head.data(), 5);
  EXPECT_EQ(Head, "%PDF-");
}

// A new user's report shows the team car's class: "Set Team Car" in the
// main window changes what it shows at once, without the old class's rows.
TEST_F(DriveTimesReportTest, TheReportFollowsAChangeOfTheTeamCar) {
  StartWithStoredSebring();
  TfrmDriveTimesReport& W = Report();
  Action("mnuDriveTimes")->trigger();
  ASSERT_TRUE(Rows(W).empty());
  // Two cars of different classes, each with stints.
  std::map<std::string, std::string> ClassOf;  // car -> class
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.ClassName.empty() && !C.Stints.empty()) ClassOf[C.Number] = C.ClassName;
  }
  std::string First, Second;
  for (const auto& [Car, Class] : ClassOf) {
    if (First.empty()) First = Car;
    else if (Second.empty() && Class != ClassOf[First]) Second = Car;
  }
  ASSERT_FALSE(Second.empty());
  for (const std::string& Team : {First, Second}) {
    SCOPED_TRACE(Team);
    Prompts.Expect(TPromptAnswer::Input(Team));
    Action("mnuSetTeamCar")->trigger();
    const auto Shown = Rows(W);
    ASSERT_FALSE(Shown.empty());
    bool TeamShown = false;
    for (const auto& [Driver, Row] : Shown) {
      EXPECT_EQ(ClassOf[Row.at("Car").AsString()], ClassOf[Team]) << Driver;
      TeamShown |= Row.at("Car").AsString() == Team;
    }
    EXPECT_TRUE(TeamShown);
  }
}

TEST_F(DriveTimesReportTest, SetCommandsAskAndKeepTheirValues) {
  StartWithStoredSebring();
  const std::vector<std::string> Classes = [] {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<std::string> N;
    for (const TClassLeader& C : ClassList) N.push_back(C.Name);
    return N;
  }();
  ASSERT_FALSE(Classes.empty());
  TfrmDriveTimesReport& W = ShowEveryCar();
  EXPECT_EQ(WidthOf(W, "TimeToMax"), 0);
  Prompts.Expect(TPromptAnswer::Input("5:30:00"));
  Click(W, "mnuSetDriveWindow");
  ASSERT_FALSE(Prompts.Asked().empty());
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Drive Time Window");
  EXPECT_EQ(Prompts.Asked().back().Shown, "06:00:00.000");
  EXPECT_EQ(Caption(W, "mnuSetDriveWindow"), "Set Drive Window (5:30:00h)");
  EXPECT_EQ(IniFile(PathOf("korvane.ini")).ReadInteger("frmDriveTimesReport", "DriveTimeWindow", 0), 19800000);
  Settle();
  for (size_t I = 0; I < Classes.size(); ++I) Prompts.Expect(TPromptAnswer::Input("2:30:00"));
  Click(W, "mnuSetMaximumTime");
  EXPECT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked().back().Caption, "Set Maximum Drive Time for " + Classes.back());
  EXPECT_EQ(Caption(W, "mnuSetMaximumTime"), "Set Maximum Time (2:30:00h)");
  const IniFile Limits(PathOf("ClassColors.ini"));
  for (const std::string& C : Classes)
    if (!C.empty()) {
      EXPECT_EQ(Limits.ReadInteger("MaximumDriveTimes", C, 0), 9000000) << C;
    }
  EXPECT_GT(WidthOf(W, "TimeToMax"), 0);
  // The next refresh reads the limits back from the file: what is left of
  // 2:30:00 for every driver.
  Click(W, "mnuRefresh");
  for (const auto& [Driver, Row] : Rows(W))
    EXPECT_NEAR(Row.at("TimeToMax").AsFloat(), 9000 - Row.at("TotalTime").AsFloat(), 1e-6) << Driver;
}

TEST_F(DriveTimesReportTest, CtrlClickOnARatingAssignsTheDriversClassification) {
  StartWithStoredSebring();
  TfrmDriveTimesReport& W = ShowEveryCar();
  ASSERT_FALSE(Rows(W).empty());
  // The column shows once a rating exists; the user widened it here.
  std::vector<TDbGridColumn> Columns = W.dbgResults->Columns();
  Columns[static_cast<size_t>(ColumnOf(W, "Rating"))].Width = 80;
  W.dbgResults->SetColumns(Columns);
  W.dbgResults->Refresh();
  // The first row of a named driver.
  DbTable& T = *W.Core.Table();
  int RecNo = 1;
  for (T.SetRecNo(RecNo); T.Get("Driver").AsString().empty(); T.SetRecNo(++RecNo)) ASSERT_LT(RecNo, T.RecordCount());
  const std::string Driver = T.Get("Driver").AsString();
  W.resize(2000, 1200);
  const QPoint At = W.dbgResults->CellRect(ColumnOf(W, "Rating"), RecNo).center();
  ASSERT_FALSE(W.dbgResults->CellRect(ColumnOf(W, "Rating"), RecNo).isEmpty());
  struct Case {
    const char* Answer;
    const char* Stored;
  };
  for (const Case& C : {Case{" Gold ", "Gold"}, Case{"", ""}}) {
    SCOPED_TRACE(C.Answer);
    Prompts.Expect(TPromptAnswer::Input(C.Answer));
    QTest::mouseClick(W.dbgResults->Viewport(), Qt::LeftButton, Qt::ControlModifier, At);
    ASSERT_TRUE(Prompts.AllAnswered());
    EXPECT_EQ(Prompts.Asked().back().Caption, "Assign Driver Classification");
    EXPECT_EQ(Prompts.Asked().back().Text, Driver + " Classification");
    ASSERT_TRUE(DriverClassFile);
    EXPECT_EQ(DriverClassFile->Classification(Driver), C.Stored);
    EXPECT_EQ(Rows(W).at(Driver).at("Rating").AsString(), C.Stored);
    // Written to the file at once.
    EXPECT_TRUE(IniFile(DriverClassFile->FileName()).ValueExists("Driver Classification", Driver));
  }
  // A plain click asks nothing.
  QTest::mouseClick(W.dbgResults->Viewport(), Qt::LeftButton, {}, At);
  EXPECT_TRUE(Prompts.AllAnswered());
}

TEST_F(DriveTimesReportTest, StintRepairsChangeTheSessionsStints) {
  StartWithStoredSebring();
  TfrmDriveTimesReport& W = ShowEveryCar();
  const auto Before = TableStints();
  EXPECT_EQ(Before, ListStints());
  ASSERT_FALSE(Before.empty());
  // An empty, cancelled or unreadable red time changes nothing.
  for (TPromptAnswer A : {TPromptAnswer::Input(""), TPromptAnswer::Cancelled(TPromptKind::InputBox),
                          TPromptAnswer::Input("red")}) {
    Prompts.Expect(A);
    Click(W, "mnuExcludeRedTimes");
    EXPECT_EQ(TableStints(), Before);
  }
  EXPECT_EQ(Prompts.Asked().back().Caption, "Red Time");
  EXPECT_EQ(Prompts.Asked().back().Text, "Enter Elapsed Time of RED FLAG");
  Prompts.Expect(TPromptAnswer::Input("1:00:00"));
  Click(W, "mnuExcludeRedTimes");
  const int64_t Red = 3600000;
  const auto Listed = ListStints();
  size_t Cut = 0;
  for (const TStoredStint& S : Listed) {
    EXPECT_FALSE(S.Start < Red && S.End > Red) << S.Number << " " << S.Start;
    Cut += S.End == Red;
  }
  EXPECT_GT(Cut, 0u);
  // Every stint of the cars is in the table with its end.
  const auto Stored = TableStints();
  for (const TStoredStint& S : Listed) EXPECT_TRUE(Stored.count(S)) << S.Number << " " << S.Start;
  // "Reset Stints": the table holds the cars' stints, and only them.
  Click(W, "mnuResetStints");
  EXPECT_EQ(TableStints(), ListStints());
  // "Clean Duplicates": no car's stint starts where its previous one ended,
  // and the table is not written again from the cars' lists: a row a query
  // changed keeps the change.
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    SessionDatabase->Execute("UPDATE \"Stints\" SET DriverName = 'Z. Query' WHERE IDX = (SELECT MIN(IDX) FROM \"Stints\")");
  }
  Click(W, "mnuCleanDuplicates");
  Settle();
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase, "SELECT COUNT(*) FROM \"Stints\" WHERE DriverName = 'Z. Query'");
    Q.Open();
    EXPECT_EQ(Q.Field(0).AsInt32(), 1);
  }
  std::map<std::string, std::vector<TStoredStint>> ByCar;
  for (const TStoredStint& S : TableStints()) ByCar[S.Number].push_back(S);
  for (const auto& [Car, Stints] : ByCar)
    for (size_t I = 1; I < Stints.size(); ++I) EXPECT_NE(Stints[I].Start, Stints[I - 1].End) << Car;
  EXPECT_EQ(TableStints(), ListStints());
}

// A generated race with stops and driver changes at every stop: the
// Stints table keeps the cars' own stints (a stint ends at the pit-in line,
// the next starts at the pit-out line, as the race's crossings give them),
// and each driver's drive time is the sum of that driver's stints.
TEST_F(DriveTimesReportTest, DriveTimesAreTheSumOfTheCarsStintsEndedAtPitIn) {
  StartOverSessionFile("Race.abs");
  TRaceOptions O;
  O.Laps = 20;
  O.Cars = 6;
  O.PitEvery = 8;
  TRaceGenerator Generated(O);
  // The race's own pit crossings of each car: elapsed ms.
  std::map<std::string, std::vector<int64_t>> PitIn, PitOut;
  Generated.SetCrossingObserver([&](const TRaceGenerator& R, const TRaceGenerator::TCrossing& X) {
    const std::string& Number = R.Cars()[X.Car].Number;
    if (X.Line == R.PitIn()) PitIn[Number].push_back(X.AtMs);
    if (X.Line == R.PitOut()) PitOut[Number].push_back(X.AtMs);
  });
  DecodeGeneratedRace(Generated);
  ASSERT_FALSE(PitIn.empty());

  // The table holds the cars' stints as they are, without "Reset Stints".
  EXPECT_EQ(TableStints(), ListStints());
  std::map<std::string, double> Driven;  // seconds, from the cars' stints
  double Now = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Now = ViewSession.ElapsedSeconds;
    for (const TCompetitorInfo& C : LiveCompetitors) {
      SCOPED_TRACE(C.Number);
      const std::vector<int64_t>& In = PitIn[C.Number];
      const std::vector<int64_t>& Out = PitOut[C.Number];
      ASSERT_EQ(C.Stints.size(), Out.size() + 1);
      ASSERT_GE(In.size(), Out.size());
      for (size_t I = 0; I + 1 < C.Stints.size(); ++I) {
        EXPECT_EQ(C.Stints[I].EndTime, In[I]) << "stint " << I + 1;
        EXPECT_EQ(C.Stints[I + 1].StartTime, Out[I]) << "stint " << I + 2;
      }
      for (const TStint& S : C.Stints)
        Driven[S.DriverName] += (S.EndTime > 0 ? S.EndTime / 1000.0 : Now) - S.StartTime / 1000.0;
    }
  }
  TfrmDriveTimesReport& W = ShowEveryCar();
  const auto Reported = Rows(W);
  ASSERT_EQ(Reported.size(), Driven.size());
  for (const auto& [Driver, Row] : Reported) {
    SCOPED_TRACE(Driver);
    EXPECT_NEAR(Row.at("TotalTime").AsFloat(), Driven.at(Driver), 0.0005);
  }
  // The title row is yellow.
  for (int C = 0; C < W.dbgResults->ColCount(); ++C) {
    EXPECT_EQ(W.dbgResults->CellLook(C, 0).Background, 0x0000FFFFu) << C;
    EXPECT_EQ(W.dbgResults->CellLook(C, 0).TextColor, 0u) << C;
  }
}

TEST_F(DriveTimesReportTest, ARunningRaceIsReportedEverySecondAgainstTheDriveWindow) {
  StartWithRaceAt(3 * 3600 + 1800);
  TfrmDriveTimesReport& W = ShowEveryCar();
  // A 6-hour race outlasts a 5-hour window.
  Prompts.Expect(TPromptAnswer::Input("5h"));
  Click(W, "mnuSetDriveWindow");
  Settle();
  EXPECT_GT(WidthOf(W, "TimeInWindow"), 0);
  double Now = 0;
  std::map<std::string, double> Driven;  // the drivers' time over the session's Stints rows, seconds
  std::set<std::string> AtTheWheel;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(LiveSession.RunType, "R");
    Now = ViewSession.ElapsedSeconds;
    DbQuery Q(SessionDatabase, "SELECT DriverName, StartTime, EndTime, Status FROM \"Stints\"");
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) {
      const std::string Driver = Q.Field(0).AsString();
      const double Start = Q.Field(1).AsInt64() / 1000.0;
      if (!Q.Field(2).IsNull()) {
        Driven[Driver] += Q.Field(2).AsInt64() / 1000.0 - Start;
      } else if (Q.Field(3).AsString() == "RUNNING") {
        Driven[Driver] += Now - Start;
        AtTheWheel.insert(Driver);
      }
    }
  }
  ASSERT_FALSE(AtTheWheel.empty());
  const auto First = Rows(W);
  ASSERT_EQ(First.size(), Driven.size());
  for (const auto& [Driver, Row] : First) {
    SCOPED_TRACE(Driver);
    EXPECT_NEAR(Row.at("TotalTime").AsFloat(), Driven.at(Driver), 1.0);
    EXPECT_EQ(Row.at("Status").AsString() == "RUNNING", AtTheWheel.count(Driver) > 0);
    // Projected: at most the 4 hours allowed in any 5.
    EXPECT_GE(Row.at("TimeInWindow").AsFloat(), 0);
    EXPECT_LE(Row.at("TimeInWindow").AsFloat(), 4 * 3600);
    EXPECT_FALSE(Row.at("LastStint").IsNull());
  }
  // Ten minutes of feed later the timer's refresh has the drivers still at
  // the wheel as much further as the session clock.
  Feed(600);
  W.tmrUpdateDisplayTimer();
  double Later = 0;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Later = ViewSession.ElapsedSeconds;
  }
  ASSERT_GT(Later, Now + 300);
  size_t Running = 0;
  for (const auto& [Driver, Row] : Rows(W)) {
    if (!AtTheWheel.count(Driver) || Row.at("Status").AsString() != "RUNNING") continue;
    ++Running;
    EXPECT_NEAR(Row.at("TotalTime").AsFloat() - First.at(Driver).at("TotalTime").AsFloat(), Later - Now, 1.0) << Driver;
  }
  EXPECT_GT(Running, 0u);
  // "Filter < 90%" in a race keeps the cars driven all along, until "Show
  // All Cars" ends it.
  const std::vector<std::string> Cars = W.Cars;
  Click(W, "mnuFilter90percent");
  Settle();
  EXPECT_TRUE(W.Checked("mnuFilter90percent"));
  EXPECT_FALSE(W.Checked("mnuShowAll"));
  EXPECT_EQ(W.Cars, Cars);
  Click(W, "mnuShowAll");
  Settle();
  EXPECT_FALSE(W.Checked("mnuFilter90percent"));
}

}  // namespace
