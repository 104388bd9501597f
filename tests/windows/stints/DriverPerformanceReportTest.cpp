// The driver performance report in the real main window: "Driver
// Performance Report" toggles it; over the stored Sebring session it
// reports one row per driver and car with the figures of the driver's laps,
// showing what it works on in its caption; the counts are asked and titled,
// "Update Car List" keeps a typed list until an option is clicked, the
// ratings filter the drivers, a Ctrl+click on a Rating cell assigns the
// driver's classification, the laps refresh group follows the session, the
// setup dialog reaches its counts through the setup port, and its settings
// keep the counts.
#include "tests/app/window/MainWindowFixture.h"

#include <QPrinter>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <map>
#include <set>

#include "model/Classes.h"
#include "model/CompetitorRecords.h"
#include "model/Competitors.h"
#include "model/LiveCars.h"
#include "model/LiveClasses.h"
#include "model/LiveView.h"
#include "platform/db/DbQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridPrint.h"
#include "windows/frame/core/DriverClassFile.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/frame/host/services/SetupPort.h"
#include "tests/support/GeneratedRace.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/stints/DriverPerformanceReport.h"

namespace {

// A row of the report: its values by field.
using TPerformanceRow = std::map<std::string, DbValue>;

class DriverPerformanceReportTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TLayoutWidget* Adapter() {
    return dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmDriverPerformance"));
  }
  TfrmDriverPerformance& Report() {
    TLayoutWidget* L = Adapter();
    EXPECT_NE(L, nullptr);
    return *static_cast<TfrmDriverPerformance*>(L->Widget());
  }
  static void Click(TfrmDriverPerformance& W, const char* Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }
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
  TfrmDriverPerformance& ShowEveryCar() {
    TfrmDriverPerformance& W = Report();
    Action("mnuDriverPerformanceReport")->trigger();
    W.ppmMenuPopup();
    Click(W, "mnuExcludeOtherClasses");
    return W;
  }
  static int ColumnOf(TfrmDriverPerformance& W, const std::string& Field) {
    const std::vector<TDbGridColumn> C = W.dbgResults->Columns();
    for (size_t I = 0; I < C.size(); ++I)
      if (C[I].FieldName == Field) return static_cast<int>(I);
    return -1;
  }
  static int WidthOf(TfrmDriverPerformance& W, const std::string& Field) {
    const int C = ColumnOf(W, Field);
    return C < 0 ? -1 : W.dbgResults->Columns()[static_cast<size_t>(C)].Width;
  }
  static std::string TitleOf(TfrmDriverPerformance& W, const std::string& Field) {
    const int C = ColumnOf(W, Field);
    return C < 0 ? std::string() : W.dbgResults->Cell(C, 0);
  }
  // The report's rows by driver and car.
  static std::map<std::pair<std::string, std::string>, TPerformanceRow> Rows(TfrmDriverPerformance& W) {
    std::map<std::pair<std::string, std::string>, TPerformanceRow> Out;
    DbTable* T = W.Core.Table();
    if (!T) return Out;
    for (T->First(); !T->Eof(); T->Next()) {
      TPerformanceRow Row;
      for (const std::string& F : T->FieldNames()) Row[F] = T->Get(F);
      Out[{Row["Driver"].AsString(), Row["Car"].AsString()}] = Row;
    }
    return Out;
  }
  // The drivers with a stint and a timed lap in each car, from the stored
  // stints and the decoded laps.
  static std::set<std::pair<std::string, std::string>> TimedDrivers(const std::set<std::string>& Cars = {}) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::set<std::pair<std::string, std::string>> Stints;
    DbQuery Q(SessionDatabase, "SELECT DISTINCT DriverName, Number FROM \"Stints\" WHERE DriverName <> ''");
    Q.Open();
    for (Q.First(); !Q.Eof(); Q.Next()) Stints.insert({Q.Field(0).AsString(), Q.Field(1).AsString()});
    std::set<std::pair<std::string, std::string>> Out;
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (!Cars.empty() && !Cars.count(C.Number)) continue;
      for (const TLapTimes& L : C.LapTimes)
        if (!L.Driver.empty() && L.LapTime > 0 && Stints.count({L.Driver, C.Number})) Out.insert({L.Driver, C.Number});
    }
    return Out;
  }
  // The timed laps of a driver in a car, fastest first (ms).
  static std::vector<int64_t> TimedLaps(const std::string& Driver, const std::string& Car) {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    std::vector<int64_t> Out;
    const int32_t I = FindCompetitor(Car);
    if (I < 0) return Out;
    for (const TLapTimes& L : LiveCompetitors[static_cast<size_t>(I)].LapTimes)
      if (L.Driver == Driver && L.LapTime > 0) Out.push_back(L.LapTime);
    std::sort(Out.begin(), Out.end());
    return Out;
  }
  static double Average(const std::vector<int64_t>& Laps, size_t N) {
    if (N == 0 || Laps.size() < N) return 0;
    int64_t Sum = 0;
    for (size_t I = 0; I < N; ++I) Sum += Laps[I];
    return static_cast<double>(Sum) / static_cast<double>(N) / 1000.0;
  }
};

TEST_F(DriverPerformanceReportTest, TheItemTogglesTheHiddenReport) {
  Seed("");
  Start({"-offline"});
  QAction* Toggle = Action("mnuDriverPerformanceReport");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  EXPECT_TRUE(Main->MissingWindowOf("mnuDriverPerformanceReport").empty());
  TfrmDriverPerformance& W = Report();
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.objectName().toStdString(), "frmDriverPerformance");
  // A new user's window and counts.
  EXPECT_EQ(W.width(), 640);
  EXPECT_EQ(W.height(), 480);
  EXPECT_DOUBLE_EQ(W.CountA, 3);
  EXPECT_DOUBLE_EQ(W.CountB, 10);
  EXPECT_TRUE(W.Checked("mnuExcludeOtherClasses"));
  EXPECT_TRUE(W.Checked("mnuAllRatings"));
  EXPECT_FALSE(W.Checked("mnuShowAll"));
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  EXPECT_EQ(W.windowTitle().toStdString(), "Driver Performance");
  ASSERT_NE(W.Core.Table(), nullptr);
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
  // "Save layout" writes its section with the counts.
  Click(W, "Savelayout1");
  const IniFile Saved(PathOf("korvane.ini"));
  EXPECT_TRUE(Saved.ValueExists("frmDriverPerformance", "Docked"));
  EXPECT_DOUBLE_EQ(Saved.ReadFloat("frmDriverPerformance", "CountA", 0), 3);
  EXPECT_DOUBLE_EQ(Saved.ReadFloat("frmDriverPerformance", "CountB", 0), 10);
  EXPECT_TRUE(std::filesystem::exists(PathOf("DriverPerformanceReport.dbg")));
}

TEST_F(DriverPerformanceReportTest, TheStoredSessionGivesARowPerDriverAndCar) {
  StartWithStoredSebring();
  TfrmDriverPerformance& W = Report();
  Action("mnuDriverPerformanceReport")->trigger();
  // A new user's report: no team car, so "Exclude Other Classes" leaves no
  // car and "Show All Cars" becomes checked.
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_TRUE(Rows(W).empty());
  // The first calculation makes the "Rating" column 0 wide: no rating item
  // exists yet when the widths are set.
  EXPECT_EQ(WidthOf(W, "Rating"), 0);
  W.ppmMenuPopup();
  QSignalSpy Titles(&W, &QWidget::windowTitleChanged);
  Click(W, "mnuExcludeOtherClasses");
  const auto Report1 = Rows(W);
  std::set<std::pair<std::string, std::string>> Reported;
  for (const auto& [Key, Row] : Report1) Reported.insert(Key);
  EXPECT_EQ(Reported, TimedDrivers());
  EXPECT_EQ(W.dbgResults->RowCount() - 1, static_cast<int>(Reported.size()));
  // A driver of two cars gets two rows; a car of several drivers a row each.
  std::map<std::string, int> PerCar;
  for (const auto& [Key, Row] : Report1) ++PerCar[Key.second];
  EXPECT_GT(std::count_if(PerCar.begin(), PerCar.end(), [](const auto& P) { return P.second > 1; }), 0);
  // The caption named each driver and car, then settled.
  std::vector<std::string> Seen;
  for (const QList<QVariant>& T : Titles) Seen.push_back(T.at(0).toString().toStdString());
  ASSERT_FALSE(Seen.empty());
  EXPECT_EQ(Seen.back(), "Driver Performance");
  const auto& [FirstKey, FirstRow] = *Report1.begin();
  EXPECT_NE(std::find(Seen.begin(), Seen.end(),
                      "Driver Performance - calculating Car#" + FirstKey.second + " - " + FirstKey.first),
            Seen.end());
  EXPECT_NE(std::find(Seen.begin(), Seen.end(), "Driver Performance - calculating"), Seen.end());
  // The figures: laps, fastest lap and the averages of the best 3 and 10.
  for (const auto& [Key, Row] : Report1) {
    SCOPED_TRACE(Key.first + " in " + Key.second);
    const std::vector<int64_t> Laps = TimedLaps(Key.first, Key.second);
    ASSERT_FALSE(Laps.empty());
    EXPECT_DOUBLE_EQ(Row.at("FastTime").AsFloat(), Laps[0] / 1000.0);
    EXPECT_NEAR(Row.at("Top_A").AsFloat(), Average(Laps, 3), 1e-9);
    EXPECT_NEAR(Row.at("Top_B").AsFloat(), Average(Laps, 10), 1e-9);
    EXPECT_GE(Row.at("Laps").AsInt32(), static_cast<int32_t>(Laps.size()));
    EXPECT_LE(Row.at("GL").AsInt32(), Row.at("Laps").AsInt32());
    EXPECT_TRUE(Row.at("Rating").AsString().empty());
  }
  // The unrated drivers made the rating item with an empty caption.
  const TMenuItem Ratings = W.Menus().Find("mnuRatings");
  ASSERT_EQ(W.Menus().Children(Ratings).size(), 2u);
  EXPECT_EQ(W.Menus().Caption(W.Menus().Children(Ratings)[1]), "");
  // The column titles of the counts; a driver short of 10 laps shows an
  // empty cell.
  EXPECT_EQ(TitleOf(W, "Top_A"), "Top 3");
  EXPECT_EQ(TitleOf(W, "Top_B"), "Top 10");
  EXPECT_EQ(TitleOf(W, "FastTime"), "FastTime");
  // The rating column is still 0 wide until the columns are reset.
  EXPECT_EQ(WidthOf(W, "Rating"), 0);
  Click(W, "mnuResetColumns");
  EXPECT_GT(WidthOf(W, "Rating"), 0);
  // Print to a PDF file.
  QPrinter& Printer = CurrentPrinter();
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(PathOf("performance.pdf")));
  Prompts.Expect(TPromptAnswer::Print());
  Click(W, "mnuPrint");
  std::ifstream Pdf(PathOf("performance.pdf"), std::ios::binary);
  std::string Head(5, '\0');
  Pdf.read(Head.data(), 5);
  EXPECT_EQ(Head, "%PDF-");
}

TEST_F(DriverPerformanceReportTest, TheCountsAreAskedTitledAndKept) {
  StartWithStoredSebring();
  TfrmDriverPerformance& W = ShowEveryCar();
  ASSERT_FALSE(Rows(W).empty());
  struct Case {
    const char* First;
    const char* Second;
    size_t Asked;  // questions asked
    double A, B;
    const char* TitleA;
    const char* TitleB;
  } Cases[] = {
      {"25%", "1", 2, 0.25, 1, "Top 25%", "Top 100%"},
      {"25.0", "5", 2, 0.25, 5, "Top 25%", "Top 5"},
      {"3.5", "0.5", 2, 0.035, 0.5, "Top 4%", "Top 50%"},
      // Not a number: the dialog ends, the counts stay, the report refreshes.
      {"many", "", 1, 0.035, 0.5, "Top 4%", "Top 50%"},
      {"2", "none", 2, 2, 0.5, "Top 2", "Top 50%"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.First);
    Prompts.Clear();
    const std::string ShownA = W.CountField(true), ShownB = W.CountField(false);
    Prompts.Expect(TPromptAnswer::Input(C.First));
    if (C.Asked > 1) Prompts.Expect(TPromptAnswer::Input(C.Second));
    Click(W, "mnuSetLapsToCompare");
    ASSERT_TRUE(Prompts.AllAnswered());
    ASSERT_EQ(Prompts.Asked().size(), C.Asked);
    EXPECT_EQ(Prompts.Asked()[0].Caption, "Number of Best Laps to Compare");
    EXPECT_EQ(Prompts.Asked()[0].Text, "First top number or % of laps to compare (" + ShownA + ").");
    EXPECT_EQ(Prompts.Asked()[0].Shown, ShownA);
    if (C.Asked > 1) {
      EXPECT_EQ(Prompts.Asked()[1].Shown, ShownB);
    }
    EXPECT_DOUBLE_EQ(W.CountA, C.A);
    EXPECT_DOUBLE_EQ(W.CountB, C.B);
    EXPECT_EQ(TitleOf(W, "Top_A"), C.TitleA);
    EXPECT_EQ(TitleOf(W, "Top_B"), C.TitleB);
  }
  // Half the laps: each driver's average of round-half-even(laps / 2).
  for (const auto& [Key, Row] : Rows(W)) {
    const std::vector<int64_t> Laps = TimedLaps(Key.first, Key.second);
    const int32_t All = Row.at("Laps").AsInt32();
    const size_t Half = static_cast<size_t>(BestLapsTaken(0.5, All));
    EXPECT_NEAR(Row.at("Top_B").AsFloat(), Average(Laps, Half), 1e-9) << Key.first;
  }
  // The counts are saved with the settings, not by the question.
  EXPECT_DOUBLE_EQ(IniFile(PathOf("korvane.ini")).ReadFloat("frmDriverPerformance", "CountA", 0), 3);
  Click(W, "Savelayout1");
  const IniFile Saved(PathOf("korvane.ini"));
  EXPECT_DOUBLE_EQ(Saved.ReadFloat("frmDriverPerformance", "CountA", 0), 2);
  EXPECT_DOUBLE_EQ(Saved.ReadFloat("frmDriverPerformance", "CountB", 0), 0.5);
  // Read back by the next load.
  W.CountA = W.CountB = 9;
  W.LoadSettings(nullptr, "");
  EXPECT_DOUBLE_EQ(W.CountA, 2);
  EXPECT_DOUBLE_EQ(W.CountB, 0.5);
}

TEST_F(DriverPerformanceReportTest, ATypedCarListStaysUntilAnOptionIsClicked) {
  StartWithStoredSebring();
  TfrmDriverPerformance& W = ShowEveryCar();
  const auto All = Rows(W);
  ASSERT_FALSE(All.empty());
  // Two cars with drivers.
  std::vector<std::string> Two;
  for (const auto& [Key, Row] : All)
    if (std::find(Two.begin(), Two.end(), Key.second) == Two.end() && Two.size() < 2) Two.push_back(Key.second);
  ASSERT_EQ(Two.size(), 2u);
  QSignalSpy Titles(&W, &QWidget::windowTitleChanged);
  Prompts.Expect(TPromptAnswer::Input(Two[0] + ", " + Two[1] + ",," + Two[0]));
  Click(W, "mnuUpdateCarList");
  ASSERT_TRUE(Prompts.AllAnswered());
  EXPECT_EQ(Prompts.Asked().back().Caption, "Driver Performance Report");
  EXPECT_EQ(Prompts.Asked().back().Text,
            "Cars to display (blank=all cars, CLASS=<ClassName> to include all cars from <ClassName>)");
  EXPECT_FALSE(W.Checked("mnuShowAll"));
  EXPECT_EQ(W.Cars, Two);
  // The floating window's caption told the session before the refresh.
  std::string Session;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Session = LiveSession.EventName + "-" + LiveSession.TrackName + " " + LiveSession.SessionCode + " at ";
  }
  bool Told = false;
  for (const QList<QVariant>& T : Titles)
    Told |= T.at(0).toString().toStdString().rfind("Driver Performance Report [" + Session, 0) == 0;
  EXPECT_TRUE(Told);
  EXPECT_EQ(W.windowTitle().toStdString(), "Driver Performance");
  // The table was made anew for the two cars.
  const auto Typed = Rows(W);
  std::set<std::pair<std::string, std::string>> Keys;
  for (const auto& [Key, Row] : Typed) Keys.insert(Key);
  EXPECT_EQ(Keys, TimedDrivers({Two[0], Two[1]}));
  // The laps refresh keeps the typed list.
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(W.Cars, Two);
  EXPECT_EQ(Rows(W).size(), Typed.size());
  // The question proposes the list as comma text.
  Prompts.Expect(TPromptAnswer::Cancelled(TPromptKind::InputBox));
  Click(W, "mnuUpdateCarList");
  EXPECT_EQ(Prompts.Asked().back().Shown, Two[0] + "," + Two[1]);
  EXPECT_EQ(W.Cars, Two);
  // "Show All Cars" clicked: every car of the checked classes again.
  Click(W, "mnuShowAll");
  Click(W, "mnuShowAll");
  EXPECT_TRUE(W.Checked("mnuShowAll"));
  EXPECT_EQ(Rows(W).size(), All.size());
  // A class by name: its cars.
  std::string Class;
  std::set<std::string> ClassCars;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    Class = LiveCompetitors[static_cast<size_t>(FindCompetitor(Two[0]))].ClassName;
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (C.ClassName == Class) ClassCars.insert(C.Number);
  }
  Prompts.Expect(TPromptAnswer::Input("class=" + Class));
  Click(W, "mnuUpdateCarList");
  EXPECT_EQ(std::set<std::string>(W.Cars.begin(), W.Cars.end()), ClassCars);
}

TEST_F(DriverPerformanceReportTest, RatingsFilterTheDriversAndACtrlClickAssignsOne) {
  // Two team cars of two drivers each: the report shows their drivers.
  Seed("[Team]\nTeamCars=15,40\n");
  Start({"-offline"});
  ResetModel();
  LiveSession.TimeFactor = 1;
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Sebring.abs"), true));
  DecodeFeedFile(std::string(KorvaneFeedsDir()) + "/2009_Sebring_ALMS_Session_4.txt");
  TfrmDriverPerformance& W = Report();
  Action("mnuDriverPerformanceReport")->trigger();
  EXPECT_FALSE(W.Checked("mnuShowAll"));
  EXPECT_EQ(std::set<std::string>(W.Cars.begin(), W.Cars.end()), (std::set<std::string>{"15", "40"}));
  const auto All = Rows(W);
  ASSERT_GT(All.size(), 2u);
  // The cells: the team car's rows in the team car's colour, the other
  // team car's in the highlight colour, the driver on the class colour,
  // the position the row's number, times with the session's decimals.
  for (int Row = 1; Row <= static_cast<int>(All.size()); ++Row) {
    SCOPED_TRACE(Row);
    const std::string Car = W.dbgResults->CellLook(ColumnOf(W, "Car"), Row).Text;
    ASSERT_TRUE(Car == "15" || Car == "40") << Car;
    EXPECT_EQ(W.dbgResults->CellLook(ColumnOf(W, "Laps"), Row).Background,
              Car == "15" ? W.Options.Paint.TeamCarColor : W.Options.Paint.HighlightColor);
    std::string Class;
    {
      std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
      Class = LiveCompetitors[static_cast<size_t>(FindCompetitor(Car))].ClassName;
    }
    EXPECT_EQ(W.dbgResults->CellLook(ColumnOf(W, "Driver"), Row).Background, GetClassColor(Class));
    EXPECT_EQ(W.dbgResults->CellLook(ColumnOf(W, "P"), Row).Text, std::to_string(Row));
    const TCellLook Fast = W.dbgResults->CellLook(ColumnOf(W, "FastTime"), Row);
    EXPECT_EQ(Fast.Alignment, TCellAlign::Right);
    EXPECT_NE(Fast.Text.find('.'), std::string::npos) << Fast.Text;
  }
  Click(W, "mnuResetColumns");
  W.resize(2000, 1200);
  // The first row's driver.
  DbTable& T = *W.Core.Table();
  T.SetRecNo(1);
  const std::string Driver = T.Get("Driver").AsString();
  const std::string Car = T.Get("Car").AsString();
  const QRect Cell = W.dbgResults->CellRect(ColumnOf(W, "Rating"), 1);
  ASSERT_FALSE(Cell.isEmpty());
  struct Case {
    TPromptAnswer Answer;
    const char* Stored;
  } Cases[] = {
      {TPromptAnswer::Input(" Gold "), "Gold"},
      // Cancelling keeps the rating.
      {TPromptAnswer::Cancelled(TPromptKind::InputBox), "Gold"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Stored);
    Prompts.Expect(C.Answer);
    QTest::mouseClick(W.dbgResults->Viewport(), Qt::LeftButton, Qt::ControlModifier, Cell.center());
    ASSERT_TRUE(Prompts.AllAnswered());
    EXPECT_EQ(Prompts.Asked().back().Caption, "Assign Driver Classification");
    EXPECT_EQ(Prompts.Asked().back().Text, Driver + " Classification");
    ASSERT_TRUE(DriverClassFile);
    EXPECT_EQ(DriverClassFile->Classification(Driver), C.Stored);
    EXPECT_EQ(Rows(W).at({Driver, Car}).at("Rating").AsString(), C.Stored);
  }
  // A plain click asks nothing.
  QTest::mouseClick(W.dbgResults->Viewport(), Qt::LeftButton, {}, Cell.center());
  EXPECT_TRUE(Prompts.AllAnswered());
  // The next calculation meets the rating: its item, checked.
  Click(W, "mnuRefresh");
  const TMenuItem Gold = RatingItem(W.Menus(), "Gold", DriverClassFile.get(), "frmDriverPerformance");
  ASSERT_NE(Gold, NoMenuItem);
  EXPECT_EQ(W.Menus().Name(Gold), "mnuGold");
  EXPECT_TRUE(W.Menus().Checked(Gold));
  // Only the rated drivers: "All" and the unrated item unchecked.
  Click(W, "mnuAllRatings");
  for (TMenuItem I : RatingItems(W.Menus()))
    if (W.Menus().Caption(I).empty()) W.Menus().Action(I)->trigger();
  for (const auto& [Key, Row] : Rows(W)) EXPECT_EQ(Key.first, Driver);
  EXPECT_FALSE(Rows(W).empty());
  // The checks are kept in the classification store.
  EXPECT_FALSE(DriverClassFile->RatingChecked("frmDriverPerformance", "mnuAllRatings"));
  EXPECT_TRUE(DriverClassFile->RatingChecked("frmDriverPerformance", "mnuGold"));
  // A rating whose name is taken gets a numbered item of its own.
  const TMenuItem Other = RatingItem(W.Menus(), "G-old", DriverClassFile.get(), "frmDriverPerformance");
  const TMenuItem Again = RatingItem(W.Menus(), "Go ld", DriverClassFile.get(), "frmDriverPerformance");
  EXPECT_EQ(W.Menus().Name(Other), "mnuG_old");
  EXPECT_EQ(W.Menus().Name(Again), "mnuGold_1");
  EXPECT_NE(Again, Gold);
}

// A generated race decoded into its session: each driver's Laps are the
// driver's laps in the car as the session database holds them; the start
// before lap 1 is no lap of the starting driver's. The title row is yellow.
TEST_F(DriverPerformanceReportTest, LapsAreTheDriversLapsInTheSessionDatabase) {
  StartOverSessionFile("Race.abs");
  TRaceOptions O;
  O.Laps = 12;
  O.Cars = 6;
  O.PitEvery = 5;
  TRaceGenerator Race(O);
  DecodeGeneratedRace(Race);
  TfrmDriverPerformance& W = ShowEveryCar();
  const auto Reported = Rows(W);
  ASSERT_GT(Reported.size(), O.Cars);  // drivers changed at the stops
  for (const auto& [Key, Row] : Reported) {
    const auto& [Driver, Car] = Key;
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    DbQuery Q(SessionDatabase,
              "SELECT COUNT(DISTINCT Laps) FROM SessionLog WHERE Number = ?1 AND Driver = ?2 AND Laps >= 1");
    Q.SetParams({DbValue(Car), DbValue(Driver)});
    Q.Open();
    EXPECT_EQ(Row.at("Laps").AsInt32(), Q.Field(0).AsInt32()) << Driver << " in car " << Car;
  }
  for (int C = 0; C < W.dbgResults->ColCount(); ++C) {
    EXPECT_EQ(W.dbgResults->CellLook(C, 0).Background, 0x0000FFFFu) << C;
    EXPECT_EQ(W.dbgResults->CellLook(C, 0).TextColor, 0u) << C;
  }
}

TEST_F(DriverPerformanceReportTest, TheLapsRefreshFollowsTheSessionAndTheSetupPortReachesTheCounts) {
  // A generated endurance race (a driver change at every stop), fed in
  // three parts.
  Seed("");
  Start({"-offline"});
  ResetModel();
  LiveSession.TimeFactor = 1;
  ASSERT_TRUE(OpenSessionDatabase(PathOf("Race.abs"), true));
  TRaceOptions O = EnduranceRaceOptions(6);
  O.Cars = 6;
  O.Lines = 3;
  O.Sections = 3;
  TRaceGenerator Race(O);
  const auto Feed = [&Race](int64_t Seconds) {
    std::string Text;
    for (int64_t S = 0; S < Seconds && !Race.Finished(); ++S)
      for (const std::string& L : Race.NextSecond()) Text += L + "\r\n";
    DecodeFeedText(Text, true);
  };
  Feed(3 * 3600);
  TfrmDriverPerformance& W = ShowEveryCar();
  const auto Early = Rows(W);
  ASSERT_FALSE(Early.empty());
  const auto MoreLaps = [](const auto& Now, const auto& Then) {
    int Grew = 0;
    for (const auto& [Key, Row] : Now) {
      const auto E = Then.find(Key);
      if (E == Then.end() || Row.at("Laps").AsInt32() > E->second.at("Laps").AsInt32()) ++Grew;
    }
    return Grew;
  };
  // Shown, the laps refresh group brings it up to the session.
  Feed(3600);
  Main->Core().RefreshLapWindows();
  const auto Mid = Rows(W);
  EXPECT_GE(Mid.size(), Early.size());
  EXPECT_GT(MoreLaps(Mid, Early), 0);
  // Hidden, it is not refreshed; shown again, it is.
  W.hide();
  Feed(3600);
  Main->Core().RefreshLapWindows();
  EXPECT_EQ(MoreLaps(Rows(W), Mid), 0);
  W.show();
  EXPECT_GT(MoreLaps(Rows(W), Mid), 0);

  // The setup dialog's page: the counts as numbers, written back and
  // shown by the report's refresh; an option's check it set applied.
  ISetupPort* Port = Adapter()->SetupPort();
  ASSERT_NE(Port, nullptr);
  std::string Value;
  ASSERT_TRUE(Port->Field("CountA", Value));
  EXPECT_EQ(Value, "3");
  ASSERT_TRUE(Port->Field("CountB", Value));
  EXPECT_EQ(Value, "10");
  EXPECT_TRUE(Port->SetField("CountA", "0.25"));
  EXPECT_FALSE(Port->SetField("CountB", "lots"));
  EXPECT_TRUE(Port->Run("FormShow"));
  EXPECT_DOUBLE_EQ(W.CountA, 0.25);
  EXPECT_DOUBLE_EQ(W.CountB, 10);
  ASSERT_TRUE(Port->Field("CountA", Value));
  EXPECT_EQ(Value, "0.25");
  EXPECT_EQ(TitleOf(W, "Top_A"), "Top 25%");
  EXPECT_TRUE(Port->Run("ppmMenuPopup"));
  const size_t Shown = Rows(W).size();
  W.Menus().SetChecked(W.Menus().Find("mnuExcludeOtherClasses"), true);
  EXPECT_TRUE(Port->Run("toggleMenuItem"));
  // No team car: the team car's class leaves no car.
  EXPECT_LT(Rows(W).size(), Shown);
  EXPECT_TRUE(Rows(W).empty());
  EXPECT_FALSE(Port->Field("Nothing", Value));
  EXPECT_FALSE(Port->Run("Nothing"));
}

}  // namespace
