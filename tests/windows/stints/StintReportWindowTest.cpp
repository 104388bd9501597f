// The stint report in the real main window over the stored Sebring
// session: "Stint Report" toggles the first window, "Include All Cars"
// lists every stint of the classed cars, the drive times report's double
// click opens a window per car (reusing a hidden one or the one showing
// that car), a double click on a Car cell opens its time card, and the
// editing commands are there and enabled.
#include "tests/app/window/MainWindowFixture.h"

#include <QTest>

#include <set>

#include "model/CompetitorRecords.h"
#include "model/LiveCars.h"
#include "platform/ui/DbGrid.h"
#include "windows/frame/host/LayoutWidget.h"
#include "windows/stints/DriveTimesReport.h"
#include "windows/stints/StintReportWindow.h"

namespace {

class StintReportWindowTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    ProgramWindowModules().clear();
  }
  void TearDown() override {
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  template <class T>
  T& Registered(const char* Class) {
    const auto* L = dynamic_cast<const TLayoutWidget*>(Main->Windows().Registry.Window(Class));
    EXPECT_NE(L, nullptr) << Class;
    return *static_cast<T*>(L->Widget());
  }
  static void Click(TAnalysisWindow& W, const char* Item) {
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
  static std::vector<TfrmStintReport*> CarWindows() {
    std::vector<TfrmStintReport*> Out;
    for (QWidget* W : QApplication::allWidgets())
      if (auto* S = dynamic_cast<TfrmStintReport*>(W); S && !S->First) Out.push_back(S);
    std::sort(Out.begin(), Out.end(), [](auto* A, auto* B) { return A->Tag < B->Tag; });
    return Out;
  }
  static std::multiset<std::string> CarsOfRows(TfrmStintReport& W) {
    std::multiset<std::string> Out;
    DbTable* T = W.Core.Table();
    if (!T) return Out;
    for (T->First(); !T->Eof(); T->Next()) Out.insert(T->Get("Car").AsString());
    return Out;
  }
  // The drive times report's double click on the first row of a car.
  static void DoubleClickCar(TfrmDriveTimesReport& D, const std::string& Car) {
    DbTable* T = D.Core.Table();
    ASSERT_NE(T, nullptr);
    for (int R = 1; R <= T->RecordCount(); ++R) {
      T->SetRecNo(R);
      if (T->Get("Car").AsString() == Car) return D.dbgResultsDblClick(R);
    }
    FAIL() << "no row of car " << Car;
  }
};

TEST_F(StintReportWindowTest, StintReportTogglesTheFirstWindowAndListsEveryClassedCar) {
  StartWithStoredSebring();
  QAction* Toggle = Action("mnuStintReport");
  ASSERT_NE(Toggle, nullptr);
  EXPECT_TRUE(Toggle->isEnabled());
  auto& W = Registered<TfrmStintReport>("TfrmStintReport");
  EXPECT_FALSE(W.isVisible());
  EXPECT_EQ(W.objectName().toStdString(), "frmStintReport");
  Toggle->trigger();
  EXPECT_TRUE(W.isVisible());
  EXPECT_EQ(W.windowTitle().toStdString(), "Stint Times Report");
  // No team car: nothing listed until "Include All Cars".
  EXPECT_TRUE(CarsOfRows(W).empty());
  Click(W, "mnuIncludeAllCars");
  std::multiset<std::string> Expected;
  {
    std::lock_guard<std::recursive_mutex> Lock(FeedBufferLock);
    for (const TCompetitorInfo& C : LiveCompetitors) {
      if (C.ClassName.empty()) continue;
      std::set<int32_t> Laps;
      for (const TStint& S : C.Stints) Laps.insert(S.StartLap);
      for (size_t I = 0; I < Laps.size(); ++I) Expected.insert(C.Number);
    }
  }
  ASSERT_FALSE(Expected.empty());
  EXPECT_EQ(CarsOfRows(W), Expected);
  EXPECT_EQ(W.dbgResults->RowCount() - 1, static_cast<int>(Expected.size()));
  for (const char* I : {"mnuDeleteEmptyPitStops", "mnuDeleteStint", "mnuEditStint", "mnuInsertStint"})
    EXPECT_TRUE(W.Menus().Action(W.Menus().Find(I))->isEnabled()) << I;
  Toggle->trigger();
  EXPECT_FALSE(W.isVisible());
}

TEST_F(StintReportWindowTest, TheDriveTimesDoubleClickOpensAWindowPerCar) {
  StartWithStoredSebring();
  auto& D = Registered<TfrmDriveTimesReport>("TfrmDriveTimesReport");
  Action("mnuDriveTimes")->trigger();
  D.ppmMenuPopup();
  Click(D, "mnuExcludeOtherClasses");
  QCoreApplication::processEvents();
  std::vector<std::string> Cars;
  {
    DbTable* T = D.Core.Table();
    ASSERT_NE(T, nullptr);
    for (T->First(); !T->Eof(); T->Next())
      if (Cars.empty() || Cars.back() != T->Get("Car").AsString()) Cars.push_back(T->Get("Car").AsString());
    std::sort(Cars.begin(), Cars.end());
    Cars.erase(std::unique(Cars.begin(), Cars.end()), Cars.end());
  }
  ASSERT_GE(Cars.size(), 3u);
  DoubleClickCar(D, Cars[0]);
  ASSERT_EQ(CarWindows().size(), 1u);
  TfrmStintReport& A = *CarWindows()[0];
  EXPECT_TRUE(A.isVisible());
  EXPECT_EQ(A.objectName().toStdString(), "StintReport_0");
  EXPECT_EQ(A.CarList, Cars[0]);
  ASSERT_FALSE(CarsOfRows(A).empty());
  EXPECT_EQ(CarsOfRows(A).count(Cars[0]), CarsOfRows(A).size());
  // The same car again: the same window; another car while it shows: a new one.
  DoubleClickCar(D, Cars[0]);
  EXPECT_EQ(CarWindows().size(), 1u);
  DoubleClickCar(D, Cars[1]);
  ASSERT_EQ(CarWindows().size(), 2u);
  EXPECT_EQ(CarWindows()[1]->objectName().toStdString(), "StintReport_1");
  EXPECT_EQ(CarWindows()[1]->CarList, Cars[1]);
  // A hidden one is reused for the next car, which it then shows.
  A.hide();
  DoubleClickCar(D, Cars[2]);
  EXPECT_EQ(CarWindows().size(), 2u);
  EXPECT_TRUE(A.isVisible());
  EXPECT_EQ(A.CarList, Cars[2]);
  // A double click on its Car cell opens that car's time card.
  TDbGrid& G = *A.dbgResults;
  A.resize(1600, 600);
  const QPoint At = G.CellRect(0, 1).center();
  QTest::mouseClick(G.Viewport(), Qt::LeftButton, {}, At);
  QTest::mouseDClick(G.Viewport(), Qt::LeftButton, {}, At);
  const auto& Cards = Main->Windows().Registry.List(TWindowList::TimeCards);
  ASSERT_EQ(Cards.size(), 1u);
}

}  // namespace
