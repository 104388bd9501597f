// The frame as the split analysis and trap speed windows use it, offscreen:
// the whole form state with the font of the settings, a window that takes
// one drop only, "Classes" with fewer and with more classes, the popup run
// as the window becomes active, and "Recalculate" over a decoded session.
#include "windows/frame/AnalysisWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <map>
#include <memory>

#include "app/popups/DockHost.h"
#include "generated/MenuNames.h"
#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dock.h"
#include "platform/ui/StringGrid.h"
#include "tests/support/RecordedFeed.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WidgetFixture.h"

namespace {

class SplitFrameTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    Main = std::make_unique<QWidget>();
    Main->setObjectName("frmMain");
    auto* L = new QVBoxLayout(Main.get());
    pgMaster = new QTabWidget(Main.get());
    pgMaster->setObjectName("pgMaster");
    L->addWidget(pgMaster);
    MasterSite = std::make_unique<TDockSite>(*pgMaster);
    AddDockSite(*MasterSite);
    Show(*Main, 900, 700);
  }
  void TearDown() override {
    Windows.clear();
    RemoveDockSite(*MasterSite);
    delete Host;
    MasterSite.reset();
    Main.reset();
    TWidgetTest::TearDown();
  }
  TfrmDockHost* MakeHost() {
    if (!Host) {
      Host = new TfrmDockHost([this] { return PathOf("host.ini"); }, [this] { return Locked; });
      Host->pgPageControl->setObjectName("pgPageControl");
    }
    return Host;
  }
  TAnalysisWindow::THooks Hooks() {
    TAnalysisWindow::THooks H;
    H.Prompts = &Prompts;
    H.Site = [this](TDockTarget T) -> TDockSite* {
      return T == TDockTarget::DockHost ? &MakeHost()->Site() : MasterSite.get();
    };
    H.DockingLocked = [this] { return Locked; };
    H.DockClient = [this](QWidget& T, QWidget& D) {
      return TfrmDockHost::DockClient(T, D, Host, [this] { return MakeHost(); });
    };
    H.Desktop = [] { return QRect(0, 0, 1600, 1000); };
    H.Arguments = [] { return std::vector<std::string>{"korvane"}; };
    H.SettingsBase = [this] { return PathOf("korvane"); };
    H.DataFolder = [this] { return DataDir + "/"; };
    H.Classes = [this] { return Classes; };
    return H;
  }
  // The split window's traits as its members table gives them (the trap
  // speed window differs in its drops, its popup and its font dialog).
  static TAnalysisWindow::TTraits SplitTraits(bool Splits) {
    TAnalysisWindow::TTraits T;
    T.FormName = Splits ? "F1" : "F2";
    T.Caption = Splits ? "F1 -  Split Analysis (Fastest Splits)" : "F2 - Best Traps";
    T.HasClassMenu = true;
    T.ClassMenu = Splits ? TClassMenuWindow::SplitAnalysis : TClassMenuWindow::TrapSpeeds;
    T.WritesClassChecks = true;
    T.ClassAllItem = mnu::AllClasses;
    T.RatingsSection = "BestSplits";
    T.WritesRatingChecks = Splits;
    T.RatingsShownBy = Splits ? "mnuShowbyDrivers" : "";
    T.FontDialogFromGrid = Splits;
    T.SetFontRefreshes = !Splits;
    T.LoadKeepsFloatingVisibility = true;
    T.FormStateSettings = true;
    T.SizeGridFromFont = true;
    T.DropsOnce = Splits;
    T.PopupOnActivate = Splits;
    return T;
  }
  TAnalysisWindow& Make(bool Splits = true) {
    Windows.push_back(std::make_unique<TAnalysisWindow>(SplitTraits(Splits), Hooks()));
    TAnalysisWindow& W = *Windows.back();
    auto* Grid = new TStringGrid(&W);
    Grid->setObjectName("sgdResults");
    W.SetGrid(*Grid);
    W.SetMenuRows({
        {.Name = mnu::Classes, .Caption = "Classes"},
        {.Parent = mnu::Classes, .Name = mnu::AllClasses, .Caption = "All", .Checkable = true},
        {.Name = "mnuClose", .Caption = "Close"},
    });
    W.setGeometry(100, 100, 400, 300);
    return W;
  }
  static TStringGrid& GridOf(TAnalysisWindow& W) { return *W.findChild<TStringGrid*>("sgdResults"); }
  std::vector<std::string> ClassState(TAnalysisWindow& W) {
    std::vector<std::string> Out;
    for (TMenuItem I : ClassItems(W.Menus()))
      if (W.Menus().Visible(I)) Out.push_back(W.Menus().Caption(I) + (W.Menus().Checked(I) ? "+" : "-"));
    return Out;
  }
  static void SplitClick(TAnalysisWindow& W, const std::string& Item) {
    QAction* A = W.Menus().Action(W.Menus().Find(Item));
    ASSERT_NE(A, nullptr) << Item;
    A->trigger();
  }

  std::unique_ptr<QWidget> Main;
  QTabWidget* pgMaster = nullptr;
  std::unique_ptr<TDockSite> MasterSite;
  TfrmDockHost* Host = nullptr;
  bool Locked = false;
  std::vector<std::string> Classes{"GTLM", "GT-D Pro"};
  std::vector<std::unique_ptr<TAnalysisWindow>> Windows;
};

TEST_F(SplitFrameTest, TheSettingsKeepTheFormStateAndTheFontOfWindowAndGrid) {
  TAnalysisWindow& W = Make();
  Show(W, 400, 300);
  W.setGeometry(220, 180, 500, 320);
  W.setFont(QFont("DejaVu Serif", 13));
  QApplication::processEvents();
  IniFile Ini(PathOf("korvane.ini"));
  W.SaveSettings(&Ini, "");
  EXPECT_EQ(Ini.ReadString("F1", "Font", ""), "DejaVu Serif");
  EXPECT_EQ(Ini.ReadInteger("F1", "FontSize", 0), 13);
  EXPECT_FALSE(Ini.ReadBool("F1", "Docked", true));
  EXPECT_EQ(Ini.ReadInteger("F1", "Width", 0), 500);
  // The form state's own keys are there too.
  EXPECT_TRUE(Ini.ValueExists("F1", "FormStyle"));
  EXPECT_TRUE(Ini.ValueExists("F1", "BorderStyle"));

  // A new window reads them: its font, its grid's font and the grid's
  // default sizes measured in it.
  TAnalysisWindow& Again = Make();
  Show(Again, 300, 200);
  Again.LoadSettings(&Ini, "");
  const QFont Font("DejaVu Serif", 13);
  EXPECT_EQ(Again.DialogFont().family(), "DejaVu Serif");
  EXPECT_EQ(Again.font().pointSize(), 13);
  EXPECT_EQ(GridOf(Again).font().family(), "DejaVu Serif");
  EXPECT_EQ(GridOf(Again).DefaultColWidth(), QFontMetrics(Font).horizontalAdvance("0:00.0000") + 10);
  EXPECT_EQ(GridOf(Again).DefaultRowHeight(), QFontMetrics(Font).size(0, "Xg").height());
  EXPECT_EQ(Again.size(), QSize(500, 320));

  // Without "Font" and "FontSize" the grid's font stays the font.
  TAnalysisWindow& Fresh = Make();
  GridOf(Fresh).setFont(QFont("DejaVu Sans Mono", 10));
  IniFile Empty;
  Fresh.LoadSettings(&Empty, "");
  EXPECT_EQ(Fresh.DialogFont().family(), "DejaVu Sans Mono");
  EXPECT_EQ(Fresh.font().pointSize(), 10);
}

TEST_F(SplitFrameTest, AFloatingVisibleWindowStaysVisibleADockedOneFloatsAndHides) {
  struct Case {
    bool DockedBefore;
    bool Visible;
  } const Cases[] = {{false, true}, {true, false}};
  for (const Case& C : Cases) {
    TAnalysisWindow& W = Make();
    Show(W, 300, 200);
    if (C.DockedBefore) {
      ASSERT_TRUE(DockWindow(W, *MasterSite));
    }
    IniFile Ini;
    Ini.WriteBool("F1", "Docked", false);
    Ini.WriteBool("F1", "Visible", false);
    W.LoadSettings(&Ini, "");
    EXPECT_FALSE(W.Docked());
    EXPECT_EQ(W.isVisible(), C.Visible) << C.DockedBefore;
  }
}

TEST_F(SplitFrameTest, TheSplitWindowTakesNoDropAfterItsFirst) {
  TAnalysisWindow& F1 = Make(true);
  TAnalysisWindow& F2 = Make(false);
  TAnalysisWindow& Third = Make(false);
  for (TAnalysisWindow* W : {&F1, &F2, &Third}) Show(*W, 300, 200);
  F1.FormShow();
  EXPECT_TRUE(F1.IsDockSite());
  ASSERT_TRUE(F1.CMDockClient(F2));
  EXPECT_TRUE(F1.Docked() && F2.Docked());
  F1.Undock();
  ASSERT_FALSE(F1.Docked());
  // Floating again, its refresh leaves it no dock site and a drop does nothing.
  F1.FormShow();
  EXPECT_FALSE(F1.IsDockSite());
  EXPECT_FALSE(F1.CMDockClient(Third));
  EXPECT_FALSE(Third.Docked());
  // The trap speed window becomes a dock site again at its refresh.
  F2.Undock();
  F2.FormShow();
  EXPECT_TRUE(F2.IsDockSite());
  EXPECT_TRUE(F2.CMDockClient(Third));
}

TEST_F(SplitFrameTest, ClassesFollowTheClassListWithTheirOldChecks) {
  for (bool Splits : {true, false}) {
    Classes = {"GTLM"};
    TAnalysisWindow& W = Make(Splits);
    W.ppmMenuPopup();
    EXPECT_FALSE(W.Menus().Visible(W.Menus().Find(mnu::Classes))) << Splits;
    // Two classes, no section for the window nor for "frmMain": all checked.
    Classes = {"GTLM", "GT-D Pro"};
    W.ppmMenuPopup();
    EXPECT_TRUE(W.Menus().Visible(W.Menus().Find(mnu::Classes)));
    EXPECT_TRUE(W.Menus().Visible(W.Menus().Find(mnu::AllClasses)));
    EXPECT_EQ(ClassState(W), (std::vector<std::string>{"GTLM+", "GT-D Pro+"}));
    // Unchecking the last class checks all again, "All" unchecked.
    SplitClick(W, "mnuGTLM");
    SplitClick(W, "mnuGT_DPro");
    EXPECT_EQ(ClassState(W), (std::vector<std::string>{"GTLM+", "GT-D Pro+"}));
    EXPECT_FALSE(W.Checked(mnu::AllClasses));
    // A class that leaves keeps its item hidden and comes back as it was.
    SplitClick(W, "mnuGTLM");
    Classes = {"GT-D Pro", "LMP"};
    W.ppmMenuPopup();
    EXPECT_EQ(ClassState(W), (std::vector<std::string>{"GT-D Pro+", "LMP+"}));
    Classes = {"GTLM", "GT-D Pro", "LMP"};
    W.ppmMenuPopup();
    EXPECT_EQ(ClassState(W), (std::vector<std::string>{"GTLM-", "GT-D Pro+", "LMP+"}));
    // "All" checks every class and unchecks itself; the checks are saved.
    SplitClick(W, mnu::AllClasses);
    EXPECT_EQ(ClassState(W), (std::vector<std::string>{"GTLM+", "GT-D Pro+", "LMP+"}));
    EXPECT_FALSE(W.Checked(mnu::AllClasses));
    EXPECT_TRUE(IniFile(PathOf("ClassMenus.ini")).ReadBool(Splits ? "F1" : "F2", "mnuGTLM", false));
    std::filesystem::remove(PathOf("ClassMenus.ini"));
  }
}

TEST_F(SplitFrameTest, BecomingActiveRunsThePopupOfTheSplitWindowOnly) {
  for (bool Splits : {true, false}) {
    TAnalysisWindow& W = Make(Splits);
    int Popups = 0;
    W.PopupOwnItems = [&] { ++Popups; };
    Show(W, 300, 200);
    W.activateWindow();
    QApplication::setActiveWindow(&W);
    QApplication::processEvents();
    if (Splits) {
      EXPECT_GE(Popups, 1);
    } else {
      EXPECT_EQ(Popups, 0);
    }
    QApplication::setActiveWindow(Main.get());
  }
}

TEST_F(SplitFrameTest, RecalculateRebuildsEveryCarsSectionBestsFromItsLaps) {
  ResetSessionModel();
  // The decoded laps alone: the section bests are the recompute's.
  DecodeRecordedFeed(KorvaneFeedsDir(), "2009_Sebring_ALMS_Session_4.txt");
  TAnalysisWindow& W = Make();
  int Refreshes = 0;
  W.Refresh = [&] { ++Refreshes; };
  W.mnuRecalculateClick();
  EXPECT_EQ(Refreshes, 0);  // the next refresh shows it
  std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
  size_t Bests = 0;
  std::map<size_t, int> FirstRanks;
  for (const TCompetitorInfo& C : LiveCompetitors)
    for (size_t S = 0; S < C.BestSectors.Sections.size(); ++S) {
      const TSectionTimes& B = C.BestSectors.Sections[S];
      if (B.SectionTime <= 0 || B.SectionTime >= 3599999) continue;
      ++Bests;
      // The best is the time of the lap it names, and no lap of the car
      // under green went through the section faster.
      ASSERT_GT(B.Lap, 0) << C.Number;
      ASSERT_LT(static_cast<size_t>(B.Lap), C.LapTimes.size()) << C.Number;
      ASSERT_GT(C.LapTimes[static_cast<size_t>(B.Lap)].Sections.size(), S);
      EXPECT_EQ(C.LapTimes[static_cast<size_t>(B.Lap)].Sections[S].SectionTime, B.SectionTime) << C.Number;
      FirstRanks[S] += B.SectionRank == 1;
    }
  EXPECT_GE(Bests, 5u);
  // The field is ranked again: one car is first in every section.
  for (const auto& [Section, Firsts] : FirstRanks) EXPECT_GE(Firsts, 1) << "section " << Section;
  ResetSessionModel();
}

}  // namespace
