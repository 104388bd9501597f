// A family of analysis windows built only into this test program and
// registered the way the real ones are: through IWindowHost alone its module
// makes an analysis window with a grid under the split analysis' class and
// section ("TF1", "F1", toggled by "Best Splits"), and, when asked, provides
// the time cards as a recorder. The real main window then reaches the window
// with its layout templates, "Undock All", "Close All Popups", its class
// sub-menu rebuild and its option changes, and the results grid and the pit
// stop analysis reach the time cards. The recorder stands in front of the
// program's own time cards; asked to, the family withdraws every provider
// of the time cards instead, as a program without them would run.
#include "MainWindowFixture.h"

#include <QTabWidget>
#include <QTest>

#include "generated/MenuNames.h"
#include "model/Classes.h"
#include "model/LiveClasses.h"
#include "platform/ui/Dock.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "model/Settings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "windows/frame/AnalysisHost.h"
#include "windows/frame/AnalysisWindow.h"
#include "windows/frame/grids/core/ResultsColouring.h"
#include "windows/frame/host/HostServices.h"
#include "windows/frame/host/WindowHost.h"
#include "windows/frame/host/core/WindowModule.h"
#include "windows/frame/host/services/TimeCards.h"
#include "windows/pitwall/PitStopAnalysisWindow.h"

namespace {

// The family's window: a grid, the "Classes" sub-menu whose choices it
// keeps in "ClassMenus.ini", "Close" hides it; as it hides it writes its
// section to the settings file (as the lap times window does).
class TTestReport : public TAnalysisWindow {
 public:
  static TTraits ReportTraits() {
    TTraits T;
    T.FormName = "F1";
    T.Caption = "Test Report";
    T.HasClassMenu = true;
    T.ClassMenu = TClassMenuWindow::BestLap;
    T.CloseHidesWhenDocked = true;
    T.WritesClassChecks = true;
    return T;
  }
  explicit TTestReport(TAnalysisHooks Hooks) : TAnalysisWindow(ReportTraits(), std::move(Hooks)) {
    Grid = new TStringGrid(this);
    Grid->setObjectName("sgdResults");
    Grid->SetColCount(3);
    Grid->SetRowCount(4);
    SetGrip(*Grid);
    SetMenuRows({{.Name = mnu::Classes, .Caption = "Classes"},
                 {.Parent = mnu::Classes, .Name = mnu::AllClasses, .Caption = "All Classes"},
                 {.Name = "mnuClose", .Caption = "Close"}});
    Refresh = [this] { ++Refreshes; };
    MenuClick = [this](const std::string& Item) {
      if (Item == "mnuClose") mnuCloseClick();
    };
  }
  TStringGrid* Grid = nullptr;
  int Refreshes = 0;

 protected:
  void hideEvent(QHideEvent* Event) override {
    TAnalysisWindow::hideEvent(Event);
    SaveSettings(nullptr, "");
  }
};

// What the family does, and what the test reads of it.
struct TFamily {
  bool ProvideTimeCards = false;
  bool WithdrawTimeCards = false;
  struct TCards : ITimeCards {
    std::vector<std::string> Shown;
    int Queries = 0;
    void ShowTimeCard(const std::string& CarList) override { Shown.push_back(CarList); }
    bool AddCars(const std::string&) override { return false; }
    void TimeCardQuery() override { ++Queries; }
  };
  std::shared_ptr<TCards> Cards = std::make_shared<TCards>();
  QPointer<TTestReport> Window;
};

TFamily Family;

TWindowModule TestReportModule() {
  TWindowModule M;
  M.Name = "testreport";
  M.Classes = {"TF1"};
  M.ToggleItems = {"mnuFastestSplits"};
  M.Create = [](IWindowHost& Host) {
    auto* W = new TTestReport(Host.AnalysisHooks());
    RegisterAnalysisWindow(Host, "TF1", *W, TSaveSlot::SplitAnalysis);
    W->LoadSettings(nullptr, "");
    Family.Window = W;
    if (Family.ProvideTimeCards) ProvideForHostLife<ITimeCards>(Host, Family.Cards);
    if (Family.WithdrawTimeCards)
      while (ITimeCards* Cards = Host.Services().Find<ITimeCards>()) Host.Services().Withdraw<ITimeCards>(*Cards);
  };
  return M;
}

class AnalysisHostTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    Family = TFamily();
    ProgramWindowModules() = {TestReportModule};
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
    ProgramWindowModules().clear();
    Family = TFamily();
  }
  TTestReport& Report() { return *Family.Window; }
  static QTabWidget* PagesOf(QWidget& W) {
    for (QWidget* P = W.parentWidget(); P; P = P->parentWidget())
      if (auto* T = qobject_cast<QTabWidget*>(P)) return T;
    return nullptr;
  }
  void UnlockDocking() {
    QAction* Lock = Action("mnuDisableDocking");
    ASSERT_NE(Lock, nullptr);
    if (Lock->isChecked()) Lock->trigger();
    ASSERT_FALSE(Lock->isChecked());
  }
  // Docks the window where a saved "DockSite" names, as a user's drop on
  // the page control would leave it.
  void DockInto(const std::string& Site) {
    IniFile Ini;
    Ini.WriteBool("F1", "Docked", true);
    Ini.WriteString("F1", "DockSite", Site);
    Report().LoadSettings(&Ini, "");
  }
};

TEST_F(AnalysisHostTest, TheFamilysWindowIsRegisteredAndToggledByItsItem) {
  Seed("[Reports]\nDigits=2\n");
  Start({"-offline"});
  ASSERT_TRUE(Family.Window);
  auto* Layout = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TF1"));
  ASSERT_NE(Layout, nullptr);
  EXPECT_EQ(Layout->Widget(), &Report());
  // The host handed it the main window's options as it joined the list.
  EXPECT_EQ(Report().Options.ReportsDigits, 2);
  QAction* Toggle = Action("mnuFastestSplits");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  EXPECT_FALSE(Report().isVisible());
  Toggle->trigger();
  EXPECT_TRUE(Report().isVisible());
  Toggle->trigger();
  EXPECT_FALSE(Report().isVisible());
}

TEST_F(AnalysisHostTest, ALayoutTemplateRestoresItsPlaceAndItsDockSite) {
  Seed("");
  Start({"-offline"});
  UnlockDocking();
  TShellWindows& S = Main->Windows();
  const std::string Template = PathOf("Race.ini");
  const auto SaveTemplate = [&] {
    Prompts.Expect(TPromptAnswer::SaveFile(Template));
    Action("mnuSaveTemplate")->trigger();
  };
  // A load locks the docking before it places the windows.
  const auto LoadTemplate = [&] {
    Prompts.Expect(TPromptAnswer::OpenFile(Template));
    Action("mnuLoadTemplate")->trigger();
    EXPECT_TRUE(Action("mnuDisableDocking")->isChecked());
  };
  // Floating: the template keeps its place.
  Report().show();
  Report().setGeometry(210, 160, 420, 300);
  QApplication::processEvents();
  SaveTemplate();
  EXPECT_TRUE(IniFile(Template).ReadBool("F1", "Visible", false));
  Report().hide();
  Report().setGeometry(50, 60, 300, 200);
  LoadTemplate();
  EXPECT_TRUE(Report().isVisible());
  EXPECT_FALSE(Report().Docked());
  EXPECT_EQ(Report().geometry(), QRect(210, 160, 420, 300));
  // Docked in the master page control: the template docks it there again.
  UnlockDocking();
  DockInto("pgMaster");
  ASSERT_TRUE(Report().Docked());
  SaveTemplate();
  EXPECT_EQ(IniFile(Template).ReadString("F1", "DockSite", ""), "pgMaster");
  Report().Undock();
  Report().hide();
  ASSERT_FALSE(Report().Docked());
  LoadTemplate();
  EXPECT_TRUE(Report().Docked());
  EXPECT_EQ(PagesOf(Report()), S.MasterSite().Pages());
}

TEST_F(AnalysisHostTest, UndockAllFloatsItAndCloseAllPopupsHidesItWithItsSectionSaved) {
  Seed("");
  Start({"-offline"});
  UnlockDocking();
  Report().show();
  Report().setGeometry(230, 170, 400, 280);
  QApplication::processEvents();
  DockInto("pgMain");
  ASSERT_TRUE(Report().Docked());
  Action("mnuUndockAll")->trigger();
  EXPECT_FALSE(Report().Docked());
  EXPECT_EQ(Report().geometry(), QRect(230, 170, 400, 280));
  Report().show();
  Action("mnuCloseAllPopups")->trigger();
  EXPECT_FALSE(Report().isVisible());
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_FALSE(Ini.ReadBool("F1", "Docked", true));
  EXPECT_FALSE(Ini.ReadBool("F1", "Visible", true));
  EXPECT_EQ(Ini.ReadInteger("F1", "Left", 0), 230);
  EXPECT_EQ(Ini.ReadInteger("F1", "Width", 0), 400);
}

TEST_F(AnalysisHostTest, TheSettingsSaveWritesItsSection) {
  Seed("");
  Start({"-offline"});
  Report().show();
  Report().setGeometry(240, 180, 410, 290);
  QApplication::processEvents();
  // Shut down with "Save Settings": the window is in the file as it was.
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_EQ(Ini.ReadInteger("F1", "Left", 0), 240);
  EXPECT_EQ(Ini.ReadInteger("F1", "Height", 0), 290);
}

TEST_F(AnalysisHostTest, ItsClassSubMenuFollowsTheSessionsClasses) {
  Seed("");
  Start({"-offline"});
  const std::vector<std::string> Expected = DecodeSebringClasses();
  ASSERT_GE(Expected.size(), 2u);
  EXPECT_TRUE(ClassItems(Report().Menus()).empty());
  ASSERT_TRUE(Main->Core().Hooks.FillClassesSubMenus);
  Main->Core().Hooks.FillClassesSubMenus();
  std::vector<std::string> Captions;
  for (TMenuItem I : ClassItems(Report().Menus())) Captions.push_back(Report().Menus().Caption(I));
  EXPECT_EQ(Captions, Expected);
}

TEST_F(AnalysisHostTest, ItsClassChecksAreKeptAndNoneCheckedMeansAll) {
  Seed("");
  Start({"-offline"});
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  Main->Core().Hooks.FillClassesSubMenus();
  const auto Checks = [this] {
    std::vector<std::pair<std::string, bool>> Out;
    for (TMenuItem I : ClassItems(Report().Menus()))
      Out.emplace_back(Report().Menus().Name(I), Report().Menus().Checked(I));
    return Out;
  };
  const auto Click = [this](const std::string& Item) {
    QAction* A = Report().Menus().Action(Report().Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  };
  const auto Classes = Checks();
  ASSERT_GE(Classes.size(), 2u);
  for (const auto& [Name, On] : Classes) EXPECT_TRUE(On) << Name;
  // Unchecking the first class: the file keeps the window's choices.
  const std::string First = Classes[0].first;
  Click(First);
  EXPECT_FALSE(IniFile(PathOf("ClassMenus.ini")).ReadBool("F1", First, true));
  // Unchecking every other class too: none left means all of them.
  for (size_t I = 1; I < Classes.size(); ++I) Click(Classes[I].first);
  for (const auto& [Name, On] : Checks()) EXPECT_TRUE(On) << Name;
  EXPECT_TRUE(IniFile(PathOf("ClassMenus.ini")).ReadBool("F1", First, false));
  EXPECT_FALSE(Report().Checked(mnu::AllClasses));

  // The choices read back after a restart.
  Click(First);
  CloseQuietly();
  Main.reset();
  ResetModel();
  Start({"-offline"});
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  Main->Core().Hooks.FillClassesSubMenus();
  const auto After = Checks();
  ASSERT_EQ(After.size(), Classes.size());
  EXPECT_EQ(After[0], std::make_pair(First, false));
  for (size_t I = 1; I < After.size(); ++I) EXPECT_TRUE(After[I].second) << After[I].first;
}

TEST_F(AnalysisHostTest, ItTakesTheMainWindowsOptionsAfterAnOptionChange) {
  Seed("[Reports]\nDigits=3\n");
  Start({"-offline"});
  EXPECT_EQ(Report().Options.ReportsDigits, 3);
  EXPECT_FALSE(Report().Options.UseAlternateSectionNames);
  QAction* Alternate = Action("mnuUseAlternateSectionNames");
  ASSERT_NE(Alternate, nullptr);
  Alternate->trigger();
  ASSERT_TRUE(Alternate->isChecked());
  ASSERT_TRUE(Main->WindowHooks.UpdateScoreboard);
  Main->WindowHooks.UpdateScoreboard();
  EXPECT_TRUE(Report().Options.UseAlternateSectionNames);
  EXPECT_TRUE(Report().Options.Paint.UseAlternateSectionNames);
  EXPECT_EQ(Report().Options.ReportsDigits, 3);
}

TEST_F(AnalysisHostTest, WithoutATimeCardProviderTheTimeCardItemsAreDisabled) {
  Family.WithdrawTimeCards = true;
  Seed("");
  Start({"-offline"});
  for (const char* Name : {"mnuTimeCard", "mnuCompare2Laps"}) {
    QAction* A = Action(Name);
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_FALSE(A->isEnabled()) << Name;
  }
}

TEST_F(AnalysisHostTest, DoubleClicksOnAResultsRowAndAPitStopRowOpenTheCarsTimeCard) {
  Family.ProvideTimeCards = true;
  Seed("");
  Start({"-offline"});
  for (const char* Name : {"mnuTimeCard", "mnuCompare2Laps"}) EXPECT_TRUE(Action(Name)->isEnabled()) << Name;
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  // A car that stopped in the pits becomes the team car, whose stops the
  // pit stop analysis lists.
  std::string Stopped;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors)
      if (!C.PitStopList.empty() && !C.Number.empty()) {
        Stopped = C.Number;
        break;
      }
  }
  ASSERT_FALSE(Stopped.empty());
  Main->Host().SetTeamCars(Stopped);

  // The results grid: the row's car.
  ASSERT_TRUE(Main->WindowHooks.UpdateScoreboard);
  Main->WindowHooks.UpdateScoreboard();
  auto* Results = Main->findChild<TStringGrid*>("sgdSessionResults");
  ASSERT_NE(Results, nullptr);
  const int Nr = FindColumn(*Results, "Nr");
  const int Status = FindColumn(*Results, "Status");
  ASSERT_GE(Nr, 0);
  ASSERT_GE(Results->RowCount(), 3);
  int Col = 1;
  while (Col == Status || Col == Nr) ++Col;
  const std::string Car = Results->Cell(Nr, 2);
  ASSERT_FALSE(Car.empty());
  const QPoint At = Results->CellRect(Col, 2).center();
  QTest::mousePress(Results->Viewport(), Qt::LeftButton, {}, At);
  QTest::mouseRelease(Results->Viewport(), Qt::LeftButton, {}, At);
  QTest::mouseDClick(Results->Viewport(), Qt::LeftButton, {}, At);
  ASSERT_EQ(Family.Cards->Shown.size(), 1u);
  EXPECT_EQ(Family.Cards->Shown[0], CarNumberOfCell(Car));
  EXPECT_GE(Family.Cards->Queries, 1);

  // The pit stop analysis: the stop's car.
  Action("mnuPitStopAnalysis")->trigger();
  auto* L = dynamic_cast<TLayoutWidget*>(Main->Windows().Registry.Window("TfrmPitStopAnalysis"));
  ASSERT_NE(L, nullptr);
  auto* Stops = dynamic_cast<TfrmPitStopAnalysis*>(L->Widget());
  ASSERT_NE(Stops, nullptr);
  ASSERT_GE(Stops->dbgResults->RowCount(), 2);
  int CarCol = -1;
  for (int C = 0; C < Stops->dbgResults->ColCount(); ++C)
    if (Stops->dbgResults->Cell(C, 0) == "Car") CarCol = C;
  ASSERT_GE(CarCol, 0);
  QTest::mouseDClick(Stops->dbgResults->Viewport(), Qt::LeftButton, {},
                     Stops->dbgResults->CellRect(CarCol, 1).center());
  ASSERT_EQ(Family.Cards->Shown.size(), 2u);
  EXPECT_EQ(Family.Cards->Shown[1], Stopped);
}

}  // namespace

// A window reads and writes one main setting by section and key: a write is
// applied to the model at once and is what the settings save writes.
TEST_F(AnalysisHostTest, AMainSettingWrittenByAWindowReachesTheModelAndTheSave) {
  Seed("[SessionResults]\nMaxLapTime=300000\n");
  Start({"-offline"});
  IWindowHost& Host = Main->Host();
  EXPECT_EQ(Host.MainSetting("SessionResults", "MaxLapTime"), "300000");
  EXPECT_EQ(Host.MainSetting("sessionresults", "maxlaptime"), "300000");
  EXPECT_EQ(Host.MainSetting("SessionResults", "NoSuchKey"), "");

  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
    bool Taken;
    const char* After;  // the setting's text afterwards
  };
  const TCase Cases[] = {
      {"SessionResults", "MaxLapTime", "240000", true, "240000"},
      {"SessionResults", "MaxLapTime", "fast", false, "240000"},
      {"SessionResults", "MaxLapTime", "", false, "240000"},
      {"SessionResults", "NoSuchKey", "1", false, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Key) + "=" + C.Value);
    EXPECT_EQ(Host.SetMainSetting(C.Section, C.Key, C.Value), C.Taken);
    EXPECT_EQ(Host.MainSetting(C.Section, C.Key), C.After);
  }
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    EXPECT_EQ(::MaxLapTime, 240000);
  }
  // Shut down with "Save Settings".
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Prompts.Expect(TPromptAnswer::Button(TPromptResult::Yes));
  Main->close();
  const IniFile Ini(PathOf("korvane.ini"));
  EXPECT_EQ(Ini.ReadInteger("SessionResults", "MaxLapTime", 0), 240000);
}
