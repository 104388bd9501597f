// The setup dialog's "Graphing" page in the real main window over a graph
// window made by "Add Graph": the groups loaded from the window's items,
// the controls that follow the analysis type, the boxes and edits clicking
// the window's own items, and the page without any graph window.
#include "MainWindowFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "windows/frame/host/WindowHost.h"
#include "model/CompetitorRecords.h"
#include "model/LiveTrack.h"
#include "tools/feed-sim/RaceGenerator.h"
#include "windows/graphs/GraphWindow.h"
#include "windows/setup/GraphingPage.h"
#include "windows/setup/SetupWindow.h"

namespace {

class SetupGraphingPageTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    if (QWidget* D = Main ? Main->findChild<QWidget*>("frmSetup") : nullptr) D->hide();
    CloseQuietly();
    TMainWindowTest::TearDown();
  }
  TfrmGraphAnalysis* Graph() {
    const auto& L = Main->Windows().Registry.List(TWindowList::Graphs);
    auto* W = L.empty() ? nullptr : dynamic_cast<TLayoutWidget*>(L.front());
    return W ? dynamic_cast<TfrmGraphAnalysis*>(W->Widget()) : nullptr;
  }
  TGraphingPage* Open() {
    Action("mnuConfiguration")->trigger();
    auto* D = Main->findChild<TfrmSetup*>("frmSetup");
    if (!D || !D->SelectPage("tabGraphing")) return nullptr;
    return dynamic_cast<TGraphingPage*>(D->pgMain->currentWidget());
  }
  static bool Shown(TGraphingPage& P, const char* Name) { return P.Control(Name)->isVisibleTo(&P); }
  // A generated race of ten cars decoded as the feed pump drains it.
  static void DecodeRace() {
    TRaceOptions O;
    O.Laps = 6;
    O.Cars = 10;
    TRaceGenerator Race(O);
    std::string Buffer;
    while (!Race.Finished())
      for (const std::string& L : Race.NextSecond()) Buffer += L + "\r\n";
    DecodeFeedText(std::move(Buffer));
  }
};

TEST_F(SetupGraphingPageTest, TheGroupsBoxesAndEditsDriveTheWindow) {
  Seed("");
  Start({"-offline"});
  DecodeRace();
  Action("mnuAddGraph")->trigger();
  TfrmGraphAnalysis* G = Graph();
  ASSERT_NE(G, nullptr);
  // The window compares the current lap.
  G->Item("mnuCompareCurrentLap")->trigger();
  TGraphingPage* P = Open();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Group("rdoCompareLap")->checkedId(), 3);

  // "Gap Analysis" shows its base lap group and "Add Virtual Car"; another type hides them.
  P->Group("rdoGraphType")->button(1)->click();
  EXPECT_TRUE(G->Checked("mnuGapAnalysis"));
  EXPECT_TRUE(Shown(*P, "rdoGapAnalysisBaseLap"));
  EXPECT_TRUE(Shown(*P, "btnAddVirtualCar"));
  P->Group("rdoGraphType")->button(0)->click();
  EXPECT_TRUE(G->Checked("mnuLapTimeAnalysis"));
  EXPECT_FALSE(Shown(*P, "rdoGapAnalysisBaseLap"));
  EXPECT_FALSE(Shown(*P, "btnAddVirtualCar"));

  // A box clicks its item, which flips itself; "Leader On Top" does nothing.
  const bool Driver = G->Checked("mnuChartDriverName");
  static_cast<QCheckBox*>(P->Control("ckDriverName"))->click();
  EXPECT_EQ(G->Checked("mnuChartDriverName"), !Driver);
  const bool Top = G->Checked("mnuLeaderOnTop");
  static_cast<QCheckBox*>(P->Control("ckLeaderOnTop"))->click();
  EXPECT_EQ(G->Checked("mnuLeaderOnTop"), Top);

  // "Max Laps" with "abc" changes nothing; a number is taken.
  auto* Max = static_cast<QLineEdit*>(P->Control("edtMaxLaps"));
  const int32_t Before = G->Core().MaxLapsToGraph;
  Max->setText("abc");
  QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Max, &Out);
  EXPECT_EQ(G->Core().MaxLapsToGraph, Before);
  auto* Width = static_cast<QLineEdit*>(P->Control("edtLineWidth"));
  Width->setText("4");
  QApplication::sendEvent(Width, &Out);
  EXPECT_EQ(G->Core().GraphLineWidth, 4);

  // "Section Analysis": the list without pit sections and traps; a second
  // section unchecks the first.
  P->Group("rdoGraphType")->button(6)->click();
  P->tabGraphingShow();
  EXPECT_TRUE(Shown(*P, "SectionList"));
  QListWidget* List = P->SectionList;
  ASSERT_GE(List->count(), 2);
  for (int I = 0; I < List->count(); ++I) {
    const std::string A = List->item(I)->text().toStdString();
    EXPECT_NE(A.rfind("SP", 0), 0u) << A;
    EXPECT_NE(A, "PI");
  }
  P->selectSection(0);
  P->selectSection(1);
  EXPECT_EQ(List->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(List->item(1)->checkState(), Qt::Checked);
}

TEST_F(SetupGraphingPageTest, WithoutAGraphWindowOnlyTheTypeIsReset) {
  Seed("");
  Start({"-offline"});
  TGraphingPage* P = Open();
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(P->Group("rdoGraphType")->checkedId(), 0);
  P->Group("rdoGraphType")->button(2)->click();
  static_cast<QPushButton*>(P->Control("btnPrint"))->click();
  static_cast<QCheckBox*>(P->Control("ckYellowLaps"))->click();
  EXPECT_TRUE(Main->Windows().Registry.List(TWindowList::Graphs).empty());
  P->tabGraphingShow();
  EXPECT_EQ(P->Group("rdoGraphType")->checkedId(), 0);
  EXPECT_TRUE(Prompts.Asked().empty());
}

}  // namespace
